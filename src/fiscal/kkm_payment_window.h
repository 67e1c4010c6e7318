// The fiscal payment window: the cashier types a personal-account code, sees the account's summary, types one
// amount per service sold through the register and issues the receipt; the register prints it and the payment is
// posted with it. A paper receipt of the typed amounts can be printed first for the payer to sign. The decisions
// live in kkmpay::TKkmPaymentModel; tests reach the window through its operations and its reads and typing.
#pragma once

#include "billing/amount_fields.h"
#include "fiscal/kkm_payment_model.h"
#include "shell/work_window.h"

#include <memory>
#include <vector>

class QComboBox;
class WindowFactory;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QToolButton;
class Tk_DMform;

class Tkkm_EnterPlatForm : public TWorkWindow {
    Q_OBJECT
public:
    explicit Tkkm_EnterPlatForm(Tk_DMform& kkm, QWidget* parent = nullptr);
    ~Tkkm_EnterPlatForm() override;

    // Takes the main window's current account code, prepares the window (services, places, the register and its
    // shift) and gives it its tab.
    bool Execute();

    kkmpay::TKkmPaymentModel& Model() { return model_; }

    // ---- operations (the controls call them; tests too)
    // Looks the typed code up; ShowNotFound: say so when nothing is found.
    void FindAccount(bool showNotFound);
    // Leaving the date field / an amount field: false (after the message, the focus back) when refused.
    bool DateEdit1Exit();
    bool EditOneExit(QLineEdit* edit);
    // The receipt; true when it was printed and recorded.
    bool BitBtnOkClick();
    // The paper receipt in a read-only document window; true when it was shown.
    bool BitBtnPrintClick();
    void BitBtnDetailsClick();

    // ---- reads and typing, for tests
    using TAmountRow = payment::TAmountRow;
    // The amount rows in field order, the field of a service (null when the service has no row) and typing into
    // it, and whether the rows are more than the window shows (they scroll).
    const std::vector<TAmountRow>& Rows() const { return rows_; }
    QLineEdit* AmountEdit(int serviceId) const;
    void SetAmount(int serviceId, const QString& text);
    bool AmountsScroll() const;
    // Types the account code over (which starts a lookup); the date field.
    QString AccountCode() const;
    void TypeAccountCode(const QString& code);
    QString DateText() const;
    void TypeDate(const QString& date);
    QString CashierText() const;
    // The register's state, the account's summary as text and the total of the amounts.
    QString StateText() const;
    QString SummaryText() const;
    QString TotalText() const;
    bool OkEnabled() const;
    bool PrintEnabled() const;
    bool CancelEnabled() const;
    // The cash received: the focus put into it, its text typed, the field left for the receipt button as Tab
    // does; its text and the change.
    void EnterCashReceived();
    void TypeCashReceived(const QString& text);
    void LeaveCashReceived();
    QString CashReceivedText() const;
    QString ChangeText() const;
    // The place of payment: shown (no fixed place), its name, and choosing one by its name.
    bool PlaceShown() const;
    QString PlaceText() const;
    void ChoosePlace(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Prepare();
    // The register state, the caption and (for a new shift) the date field by the model's last check.
    void ShowOpening();
    void BuildAmountRows();
    void ShowSummary(Money postedSum);
    void ShowTotal();
    void ShowChange();
    void ClearAmounts();
    // The amounts of the fields (service id, kopecks), in field order; false (after the message at the field)
    // when one is no amount.
    bool Amounts(kkmpay::TServiceAmounts& amounts);
    Money Total() const;
    QString Lang(const QString& key) const;
    IFiscalDriver* Driver();

    Tk_DMform& kkm_;
    kkmpay::TKkmPaymentModel model_;
    std::unique_ptr<IFiscalDriver> driver_;
    std::vector<TAmountRow> rows_;
    QString caption_;
    QString shownShiftDate_;  // the shift day the date field was last set to
    payment::TFieldWatch watch_;

    QLabel* dateLabel_;
    QLineEdit* dateEdit_;
    QLabel* placeLabel_;
    QComboBox* placeCombo_;
    QLabel* accountLabel_;
    QLineEdit* accountCodeEdit_;
    QToolButton* accountPickButton_;
    QLabel* cashierLabel_;
    QLineEdit* cashierEdit_;
    QLabel* registerStateLabel_;
    QLineEdit* registerStateEdit_;
    QToolButton* detailsButton_;
    QScrollArea* summaryArea_;
    QWidget* amountsPanel_;
    QWidget* topPanel_;
    QTextBrowser* summaryView_;
    QPushButton* cancelButton_;
    QPushButton* receiptButton_;
    QPushButton* paperReceiptButton_;
    QLabel* totalCaptionLabel_;
    QLabel* totalLabel_;
    QLabel* cashReceivedLabel_;
    QLineEdit* cashReceivedEdit_;
    QLabel* changeLabel_;
    QLineEdit* changeEdit_;
};

// Registers the window under "enterpaykkm" (one window; a second request brings it forward).
void RegisterKkmPaymentWindow(WindowFactory& factory, Tk_DMform& kkm);

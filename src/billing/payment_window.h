// The payment posting window: the operator types a personal-account code, sees the account's card (balances of
// the working month per service and in total, the penalty), types the amounts paid per service and posts them.
// Each non-zero amount becomes one `pay` row split over the account's services, with its journal row; the whole
// payment is one transaction. A receipt is printed through the report runner when the settings ask for it.
#pragma once

#include "billing/amount_fields.h"
#include "billing/payment_model.h"
#include "shell/work_window.h"

#include <QPointer>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTextBrowser;
class QToolButton;
class TDMform;
class TDbSession;
class WindowFactory;

class TFormEnterPlat : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormEnterPlat(TDMform& dm, QWidget* parent = nullptr);
    ~TFormEnterPlat() override;

    // Takes the main window's current account code (which starts a lookup), the fixed place of `pay.cash`,
    // prepares the window and gives it its tab.
    bool Execute();

    // ---- operations (the controls call them; tests too)
    // Looks the typed code up (padded with "0" to ten characters); ShowNotFound: say so when nothing is found.
    void FindAccount(bool showNotFound);
    // Redraws the card; PostedSum not 0: what was just posted is shown in it and the charges are kept.
    void ShowAccountCard(Money postedSum);
    // Leaving the date field: false (after a message, the focus back) for no date or a date before the
    // working month.
    bool DateEdit1Exit();
    // Leaving an amount field: the checks of penalty amounts; false when the amount is refused.
    bool EditOneExit(QLineEdit* edit);
    // The check of a non-zero amount on a penalty service (the model's): a refusal said at the field and false;
    // above the penalty a warning when the field is left. At OK a refused field is written as leaving it writes it.
    bool PenaltyAmountStands(QLineEdit* edit, Money amount, bool atOk);
    // OK: posts the non-zero amounts; true when a payment was posted.
    bool BitBtnOkClick();
    void BitBtnSubServClick();
    void EditLSButtonClick();
    void BitBtnDetailsClick();

    // The amount field of a service (null when the service has no row) and typing into it.
    QLineEdit* AmountEdit(int serviceId) const;
    void SetAmount(int serviceId, const QString& text);
    // The amounts of the rows in kopecks (false when one of them is no amount).
    // The typed amounts; false with the refusal of the first amount that is none (payment::AmountRefusal).
    bool Amounts(std::vector<payment::TPaymentLine>& lines, QString* refusal = nullptr) const;

    // The account, the division, the checks and the posting.
    payment::TPaymentModel& Model() { return model_; }

    int Place = 0;
    int FixedPlace = 0;       // `pay.cash`

    // ---- reads and typing, for tests
    QString AccountCode() const;
    // Types the account code over (which starts a lookup).
    void TypeAccountCode(const QString& code);
    void TypeDate(const QString& date);
    // The account's card as text.
    QString SummaryText() const;
    bool OkEnabled() const;
    // The place of payment: shown (no fixed place), its name, and choosing one by its name.
    bool PlaceShown() const;
    QString PlaceText() const;
    void ChoosePlace(const QString& name);
    QString DivisionText() const;
    // Whether the amount rows are more than the window shows (they scroll).
    bool AmountsScroll() const;

    using TAmountRow = payment::TAmountRow;
    const std::vector<TAmountRow>& Rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitWindow();
    void BuildAmountRows();
    void ClearAmounts();
    void ShowDivision();
    void PrintReceipt();
    QString Lang(const QString& key) const;
    payment::TPaymentModel model_;
    TDbSession& dm_;  // the model's session
    std::vector<TAmountRow> rows_;
    payment::TFieldWatch watch_;

    QLabel* accountLabel_;
    QLineEdit* accountCodeEdit_;
    QToolButton* accountPickButton_;
    QLabel* dateLabel_;
    QLineEdit* dateEdit_;
    QLabel* placeLabel_;
    QComboBox* placeCombo_;
    QToolButton* divisionButton_;
    QLabel* divisionLabel_;
    QToolButton* detailsButton_;
    QSplitter* splitter_;
    QWidget* topPanel_;
    QTextBrowser* summaryView_;
    QScrollArea* amountsArea_;
    QWidget* amountsPanel_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;

};

// Registers the window under "enterpay" (one window; a second request brings it forward).
void RegisterPaymentWindows(WindowFactory& factory, TDMform& dm);

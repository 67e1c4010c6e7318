// The opening balances window: every personal account with its opening balance in total and per service, the
// entry of the current account's amounts, the display mode (a debt shown negative or positive), and the
// "Calculation" that spreads every account's opening balance into the register of its month. The window is
// editable only while no register month other than the working month holds a balance. The dispatcher opens it by
// the command "balancestart"; an open one is brought forward.
#pragma once

#include "billing/opening_balances.h"
#include "shell/work_window.h"

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class TAccountList;
class TDMform;
class TDbSession;
class WindowFactory;

class TFormBalanceStart : public TWorkWindow {
    Q_OBJECT
public:
    // The window reads through the session of its opening calculation, which the module runs.
    explicit TFormBalanceStart(TDMform& dm, QWidget* parent = nullptr);
    ~TFormBalanceStart() override;

    // Sets the window up (mode, whether it is editable, the service fields, the list, the registry row of the
    // table) and shows it.
    void Execute();
    void OnActivate() override;

    bool Editable() const { return editable_; }
    int Factor() const { return factor_; }
    const std::vector<TSaldoByService>& Services() const { return services_; }
    // The amount field of an opening service (null when it has none).
    QLineEdit* ServiceEdit(int serviceId) const;

    // ---- operations (the controls call them; tests too)
    // The current account's amounts into the fields.
    void ShowCurrentOpening();
    // OK: the current account's amounts written; true when they were.
    bool SaveOpening();
    // The display mode chosen (0 or 1): the factor flips, the list is shown again and the mode is stored.
    void ModeChange(int mode);
    // "Calculation" over every account; the result of the run.
    TOpeningRun Calculate();
    // While a Calculation runs: asks it to stop (everything is rolled back).
    void CancelCalculation() { cancel_ = true; }

    // ---- for tests: the account list (its rows, current row and sort), the total typed over (as the program
    // sets it) and read, whether OK and "Calculation" can be pressed, whether the read-only note shows.
    TAccountList& Accounts() { return *List; }
    QString TotalText() const;
    void SetTotalText(const QString& text);
    bool OkEnabled() const;
    bool CalculationEnabled() const;
    bool ReadOnlyShown() const;

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TAccountList* List;
    QToolButton* ToolButtonRun;
    QLineEdit* EditDate;
    QComboBox* cbMode;
    QLabel* LabelBalance;
    QLabel* LabelTotal;
    QLineEdit* JvCalcEditAll;
    QLabel* LabelIncluding;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnEsc;
    QFrame* PanelOnlyRead;
    QLabel* StatusCount;
    QLabel* StatusPane;
    QProgressBar* Progress;

    struct TServiceRow;  // an opening service with its label and amount field
    void BuildServiceFields();
    void BuildOpeningGrid();
    QString Lang(const QString& key) const;

    TOpeningCalculation calculation_;
    TDbSession& dm_;
    std::vector<TSaldoByService> services_;
    std::vector<TServiceRow> rows_;
    QWidget* fieldsPanel_ = nullptr;
    int factor_ = 1;
    bool editable_ = false;
    bool running_ = false;
    bool cancel_ = false;
};

// Registers the window under the command "balancestart" with the window factory.
void RegisterBalanceStartWindow(WindowFactory& factory, TDMform& dm);

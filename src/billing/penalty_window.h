// The penalty start and recalculation window: per personal account the penalty at the start of the working month
// (`reg_accounts`.`peni_sum`) and the month's penalty recalculation (`peni_recalc`), each change written with its
// journal row. The list shows the accounts the filter chooses (by default those with a starting penalty or a
// recalculation) and the accounts changed in this window, marked in the first column. The dispatcher opens it by
// the command "penirecalc"; an open one is brought forward.
#pragma once

#include "common/money.h"
#include "shell/work_window.h"

#include <QtGlobal>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TAccountList;
class TDbSession;
class TRegisters;
class WindowFactory;

class TFormPeniReCalc : public TWorkWindow {
    Q_OBJECT
public:
    // The registers write the month's register row an account may still lack.
    TFormPeniReCalc(TDbSession& db, TRegisters& registers, QWidget* parent = nullptr);
    ~TFormPeniReCalc() override;

    // Sets the window up (date, filter, list) and shows it.
    void Execute();
    void OnActivate() override;

    // ---- operations (the controls call them; tests too)
    // The filter of the panel applied; the changed accounts are forgotten.
    void ApplyFilter();
    const QString& Filter() const { return filter_; }
    // The current account's figures into the fields; OK disabled.
    void ShowCurrentPenalty();
    // A value field edited: OK enabled exactly when a field differs from its loaded value.
    void ValueChanged();
    // OK: the changed figures of the current account written; true when something was written.
    bool Save();
    const std::vector<qint64>& ChangedAccounts() const { return changed_; }

    // ---- for tests: the account list (its rows, current row and sort), the two filter boxes, the penalty
    // figures typed over (as the program sets them) and read, whether OK can be pressed.
    TAccountList& Accounts() { return *List; }
    void SetFilterBoxes(bool penalty, bool recalculation);
    QString StartText() const;
    void SetStartText(const QString& text);
    QString RecalcText() const;
    void SetRecalcText(const QString& text);
    bool OkEnabled() const;

    QSize sizeHint() const override { return {1080, 600}; }

private:
    TAccountList* List;
    QCheckBox* cbFilter1;
    QLineEdit* EditFrom;
    QLineEdit* EditTo;
    QCheckBox* cbFilter2;
    QLineEdit* EditRecalcFilter;
    QPushButton* BitBtn1;
    QLineEdit* EditDate;
    QLineEdit* JvCalcEditStart;
    QLineEdit* JvCalcEditReCalc;
    QToolButton* ButtonDelPeniStart;
    QToolButton* ButtonDelPeniReCalc;
    QPushButton* BitBtnMake;
    QPushButton* BitBtnEsc;
    QComboBox* ComboMode;
    QLabel* StatusCount;

    void BuildPenaltyGrid();
    bool Changed(Money& start, Money& recalc) const;
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    TRegisters& registers_;
    QString filter_;
    std::vector<qint64> changed_;
    Money loadedStart_;
    Money loadedRecalc_;
};

// Registers the window under the command "penirecalc" with the window factory.
void RegisterPenaltyRecalcWindow(WindowFactory& factory, TDbSession& db, TRegisters& registers);

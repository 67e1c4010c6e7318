// The working-month window: sets the organisation's first working month (`setup`.`date_calc`, the first day of
// the month) once at the start of work, and rolls the working month back by one month. The working month moves
// forward only through month closing.
//
// Page "Установка": year and month, editable once "Расчетная дата только на чтение" is cleared; "Ok" is enabled
// only when they differ from the loaded working month, and setting is refused once the register holds balances.
// Page "Изменение": the roll-back to the month before, confirmed by typing a 12-character code exactly (letter
// case counts); refused without an archive of that month and while another workstation uses the database. Both
// operations close every other work window first; neither writes a journal row.
#pragma once

#include "shell/work_window.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TDMform;
class TForm1;

// ---- decisions of the window, apart from its widgets

// Year and month of a working date (taken from its "yyyymmdd" text).
struct TLoadedPeriod {
    int Year = 0;
    int Month = 0;
};
TLoadedPeriod LoadedPeriodOf(double workDate);
// "Ok" of the first page: the year or the month differs from the loaded period.
bool SetMonthOkEnabled(int year, int month, const TLoadedPeriod& loaded);
// "Ok" of the second page: the typed text equals the code (case-sensitive), or the code is switched off.
bool RollBackOkEnabled(const QString& typed, const QString& code, bool codeSwitchedOff);
// The stored form of a month: its first day "yyyy-mm-01 00:00:00".
QString WorkingMonthSQL(int year, int month);
// The question before setting: "Хотите изменить расчетную дату на", a line break, "<month> <year> <Year> ?".
QString SetMonthQuestion(const QString& monthName, int year, const QString& yearWord);
// The message of a register that already holds balances.
QString SetMonthRefusedText();
// Writes `setup`.`date_calc` of row 1 (one statement, committed); false after an error box.
bool WriteWorkingMonth(TDMform& dm, const QString& sqlDate);

// The years a working month may have: those the date column can hold.
inline constexpr int kFirstWorkingYear = 1000;
inline constexpr int kLastWorkingYear = 9999;

class TFormDateSet : public TWorkWindow {
    Q_OBJECT
public:
    TFormDateSet(TForm1& form, TDMform& dm, QWidget* parent = nullptr);
    ~TFormDateSet() override;

    // Prepares the window from the main window's working month and shows it in the work area.
    void Execute();
    // "Ok": sets the working month on the first page, rolls back on the second.
    void OkClick();
    void SetWorkingMonth();
    void RollBack();
    // Makes and shows a new confirmation code.
    void NewCode();
    const QString& Code() const { return code_; }
    // Moves to the next page (from the last to the first), as Ctrl+PgUp and Ctrl+PgDn do.
    void NextPage();

    // Makes the 12-character confirmation code (tests fix it).
    std::function<QString()> MakeCode;

    QTabWidget* PageControl;
    QWidget* TabSheetSet;
    QWidget* TabSheetChange;
    QSpinBox* SpinEditYear;
    QComboBox* ComboBoxMonth;
    QCheckBox* CheckBoxReadOnly;
    QLabel* LabelLinkEndMonth;
    QLabel* LabelLinkChange;
    QLabel* LabelWorkMonth;
    QLabel* LabelBackMonth;
    QLabel* LabelCode;
    QLineEdit* EditCode;
    QCheckBox* CheckBoxCodeOff;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLoaded();
    void UpdateOkFirstPage();
    void UpdateOkSecondPage();
    void PageChanged(int index);
    void EnableButtons(bool on);

    TForm1& form_;
    TDMform& dm_;
    TLoadedPeriod loaded_;
    QString code_;
};

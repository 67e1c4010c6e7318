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
#include "shell/working_month_model.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TDMform;
class TForm1;
class WindowFactory;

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

    // ---- test interface: the controls' values and states as a user sees and sets them
    int Year() const;
    void SetYear(int year);
    int MonthIndex() const;  // 0 for January
    QString MonthText() const;
    void SetMonthIndex(int index);
    bool ReadOnlyChecked() const;
    void SetReadOnly(bool on);
    bool YearEditable() const;
    bool MonthEditable() const;
    int Page() const;
    void SetPage(int index);
    QString WorkMonthText() const;
    QString BackMonthText() const;
    QString CodeText() const;
    void TypeCode(const QString& text);
    void SetCodeOff(bool on);
    void FocusCode();
    bool OkEnabled() const;
    bool CancelEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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

// The working month window in the window factory as "setperiod", open only once: a second request brings the open
// one forward.
void RegisterWorkingMonthWindow(WindowFactory& factory, TForm1& form, TDMform& dm);

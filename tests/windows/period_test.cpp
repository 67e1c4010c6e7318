// The period dialog: its model (month and day modes, quick picks, keeping the start before the end, invalid
// days disabling OK, what is written back) and the dialog driven through its controls.
#include "windows/period_dialog.h"
#include "windows/period_model.h"

#include "common/dates.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Both hooks set here are global, so every test starts with its own shell and leaves none behind.
// The constructor body runs after the members are built, which means `shell` is complete when it
// is registered, but also that `m` is constructed before SetShell is called.
class PeriodTest : public ::testing::Test {
protected:
    PeriodTest() {
        SetShell(&shell);
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while `shell` still exists.
    ~PeriodTest() override {
        SetShell(nullptr);
        // RunModal is static: a lambda left in it would drive the dialog of whichever test runs
        // next.
        TFormSetDate::RunModal = nullptr;
    }
    MapShell shell;
    TPeriodModel m;
};

// Joins both ends into one text, so one comparison covers the pair and a failure prints both.
QString Periods(const TPeriodModel& m) { return m.Period1() + "-" + m.Period2(); }

}  // namespace

TEST_F(PeriodTest, MonthsOfOneYearOpenOnTheMonthTabWithTheYearsCaption) {
    // Six digits mean year and month, eight digits a day. The last argument permits days, yet a
    // period given in months still opens on the month tab.
    m.Open("202401", "202412", "1", "", true);
    EXPECT_FALSE(m.DayTab());
    EXPECT_EQ(m.Month1(), 1);
    EXPECT_EQ(m.Month2(), 12);
    EXPECT_EQ(m.Caption(), PeriodsCaption("202401", "202412", 0));
    // The check above compares with the same caption function, so it would pass even if both texts
    // were empty; this one needs the year to be there.
    EXPECT_TRUE(m.Caption().contains("2024")) << m.Caption().toStdString();
    // The day edits hold the first and the last day of the months.
    EXPECT_EQ(m.DayText1(), "01.01.2024");
    EXPECT_EQ(m.DayText2(), "31.12.2024");
    EXPECT_TRUE(m.OkEnabled());
    EXPECT_TRUE(m.FormatEnabled());
    EXPECT_TRUE(m.ExcelFormat());
}

TEST_F(PeriodTest, DaysOpenOnTheDayTab) {
    m.Open("20240115", "20240131", "00", "", true);
    EXPECT_TRUE(m.DayTab());
    EXPECT_EQ(m.DayText1(), "15.01.2024");
    EXPECT_EQ(m.DayText2(), "31.01.2024");
    EXPECT_EQ(m.Caption(), "15.01.2024 - 31.01.2024");
    EXPECT_EQ(m.CaptionTone(), TPeriodModel::Tone::Good);
    // Days offer no choice of format, and the format that came in ("00") is handed back untouched
    // by Close.
    EXPECT_FALSE(m.FormatEnabled());
    QString d1, d2, format;
    m.Close(d1, d2, format);
    EXPECT_EQ(d1 + "-" + d2, "20240115-20240131");
    EXPECT_EQ(format, "00");
}

TEST_F(PeriodTest, QuickPicksSetTheMonthsOfTheStartYear) {
    struct Case {
        const char* item;
        const char* periods;
    };
    // The period opened below runs from 202405 to 202602. A pick keeps only the start year, so
    // "2Q" gives 202404-202406 and the end year 2026 is dropped. A bare number picks that single
    // month.
    const Case cases[] = {{"1Q", "202401-202403"},      {"2Q", "202404-202406"},     {"3Q", "202407-202409"},
                          {"4Q", "202410-202412"},      {"HalfYear", "202401-202406"}, {"9months", "202401-202409"},
                          {"Year", "202401-202412"},    {"7", "202407-202407"}};
    for (const Case& c : cases) {
        m.Open("202405", "202602", "", "", false);
        m.QuickPick(c.item);
        EXPECT_EQ(Periods(m), c.periods) << c.item;
    }
    // A pick also refills the day edits: April to June becomes 01.04.2024 to 30.06.2024.
    m.Open("202405", "202405", "", "", false);
    m.QuickPick("2Q");
    EXPECT_EQ(m.DayText1(), "01.04.2024");
    EXPECT_EQ(m.DayText2(), "30.06.2024");
}

TEST_F(PeriodTest, TheStartNeverPassesTheEnd) {
    struct Case {
        const char* name;
        // The table is built once and the model is reopened for each row, so a change takes the
        // model as its argument.
        std::function<void(TPeriodModel&)> change;
        const char* periods;
    };
    // Each case starts from 202403-202404. When a month change makes the ends cross, the other end
    // takes the same month: March plus 3 is June, past April, so both become 202406. When a year
    // change does, only the other year follows and its month stays: start year 2026 gives
    // 202603-202604.
    const Case cases[] = {
        {"moving the start past the end drags the end", [](TPeriodModel& p) { p.Shift(1, 3); }, "202406-202406"},
        {"moving the start back leaves the end", [](TPeriodModel& p) { p.Shift(1, -2); }, "202401-202404"},
        {"moving the end before the start drags the start", [](TPeriodModel& p) { p.Shift(2, -3); }, "202401-202401"},
        {"the end moves over the year", [](TPeriodModel& p) { p.Shift(2, 9); }, "202403-202501"},
        {"a later start month pulls the end", [](TPeriodModel& p) { p.SetMonth1(11); }, "202411-202411"},
        {"an earlier end month pulls the start", [](TPeriodModel& p) { p.SetMonth2(2); }, "202402-202402"},
        {"raising the start year lifts the end", [](TPeriodModel& p) { p.SetYear1(2026); }, "202603-202604"},
        {"lowering the end year lowers the start", [](TPeriodModel& p) { p.SetYear2(2022); }, "202203-202204"},
    };
    for (const Case& c : cases) {
        m.Open("202403", "202404", "", "", false);
        c.change(m);
        EXPECT_EQ(Periods(m), c.periods) << c.name;
    }
    // Moving before the first year the calendar knows changes nothing.
    m.Open("000101", "000102", "", "", false);
    // January of year 1 less one month, and February of year 1 less three, both fall before year
    // 1. The refused move of the end must not drag the start either.
    m.Shift(1, -1);
    m.Shift(2, -3);
    EXPECT_EQ(Periods(m), "000101-000102");
    // Years before 1900 leave the caption as it was.
    m.Open("202401", "202403", "", "", false);
    const QString caption = m.Caption();
    m.SetYear1(1850);
    m.SetYear2(1850);
    EXPECT_EQ(m.Caption(), caption);
}

TEST_F(PeriodTest, InvalidDaysKeepOkDisabledAndTheTextsAsTheyCame) {
    struct Case {
        const char* day1;
        const char* day2;
        bool ok;
        const char* caption;
    };
    // The cases are: valid days in the wrong order, a day that February lacks, a half-filled mask,
    // the leap day of 2024, and equal days, which are allowed and give a caption of one date.
    const Case cases[] = {
        {"20.01.2024", "10.01.2024", false, "Неверный интервал дат"},
        {"31.02.2024", "10.03.2024", false, "Ошибка значения даты"},
        {"01.01.2024", "1_.__.____", false, "Ошибка значения даты"},
        {"29.02.2024", "01.03.2024", true, "29.02.2024 - 01.03.2024"},
        {"05.03.2024", "05.03.2024", true, "05.03.2024"},
    };
    for (const Case& c : cases) {
        m.Open("20240101", "20240131", "", "", true);
        // The edits are set one after the other, so 05.03.2024 stands for a moment against the old
        // end 31.01.2024. The second call has to clear that error.
        m.SetDayText(1, c.day1);
        m.SetDayText(2, c.day2);
        EXPECT_EQ(m.OkEnabled(), c.ok) << c.day1 << " " << c.day2;
        EXPECT_EQ(m.Caption(), c.caption) << c.day1 << " " << c.day2;
        EXPECT_EQ(m.CaptionTone(), c.ok ? TPeriodModel::Tone::Good : TPeriodModel::Tone::Bad);
        QString d1 = "in1", d2 = "in2", format;
        m.Close(d1, d2, format);
        // The markers "in1" and "in2" show that Close leaves the caller's dates alone while the
        // days are invalid.
        if (!c.ok) EXPECT_EQ(d1 + d2, "in1in2");
    }
    // The day spinners move a valid date by a day.
    m.Open("20240229", "20240301", "", "", true);
    // The two dates cross over the leap day. Unlike months, days do not drag each other: the range
    // stays wrong and OK goes off.
    m.ShiftDay(1, 1);
    m.ShiftDay(2, -1);
    EXPECT_EQ(m.DayText1(), "01.03.2024");
    EXPECT_EQ(m.DayText2(), "29.02.2024");
    EXPECT_FALSE(m.OkEnabled());
}

TEST_F(PeriodTest, CancelStillWritesTheMonthsBack) {
    QString d1 = "202401", d2 = "202401", format = "1";
    // The hook stands in for the modal loop: it gets the finished dialog, works its controls and
    // returns the result that Execute judges.
    TFormSetDate::RunModal = [](TFormSetDate& d) {
        Control<QToolButton>(d, "SbUp2")->click();
        Control<QToolButton>(d, "SbUp2")->click();
        Control<QPushButton>(d, "ButtonCancel")->click();
        return d.result();
    };
    // False reports the cancel, but the two clicks on the end, January to March, are still in the
    // arguments.
    EXPECT_FALSE(TFormSetDate::Execute(d1, d2, format, "", false));
    EXPECT_EQ(d1 + "-" + d2, "202401-202403");
}

TEST_F(PeriodTest, TheDialogShowsAndTakesWhatItsControlsSay) {
    QString d1 = "202402", d2 = "202402", format = "0";
    TFormSetDate::RunModal = [](TFormSetDate& d) {
        // An empty info label must not take up room. isVisibleTo asks whether the label would show
        // with the dialog, since the dialog itself has not been shown here.
        EXPECT_FALSE(Control<QLabel>(d, "RzPanelInfo")->isVisibleTo(&d) && Control<QLabel>(d, "RzPanelInfo")->text().isEmpty());
        EXPECT_EQ(Control<QLabel>(d, "RzPanelInfo")->text(), "Ведомость за период");
        EXPECT_EQ(Control<QTabWidget>(d, "PageControl")->currentIndex(), 0);
        EXPECT_FALSE(Control<QTabWidget>(d, "PageControl")->isTabEnabled(1));  // days are not offered
        EXPECT_EQ(Control<QComboBox>(d, "ComboBoxMes1")->currentText(), "Февраль");
        EXPECT_EQ(Control<QToolButton>(d, "ButtonFormat")->text(), "Word");
        // The quick pick of the second quarter, then the format switched to Excel.
        for (QAction* a : Control<QMenu>(d, "PopupDay")->actions())
            if (a->objectName() == "2Q") a->trigger();
        // The boxes count months from 0, so April is 3 and June is 5.
        EXPECT_EQ(Control<QComboBox>(d, "ComboBoxMes1")->currentIndex(), 3);
        EXPECT_EQ(Control<QComboBox>(d, "ComboBoxMes2")->currentIndex(), 5);
        EXPECT_EQ(Control<QLabel>(d, "RzPanelDate")->text(), PeriodsCaption("202404", "202406", 0));
        Control<QMenu>(d, "PopupMenuTools")->actions().at(0)->trigger();
        d.grab().save(QStringLiteral(BILLING_BIN_DIR "/../pictures/period_months.png"));
        // Changing the year box moves both when the start would pass the end.
        Control<QSpinBox>(d, "EditGod1")->setValue(2025);
        EXPECT_EQ(Control<QSpinBox>(d, "EditGod2")->value(), 2025);
        Control<QPushButton>(d, "ButtonOk")->click();
        return d.result();
    };
    EXPECT_TRUE(TFormSetDate::Execute(d1, d2, format, "Ведомость за период", false));
    EXPECT_EQ(d1 + "-" + d2, "202504-202506");
    EXPECT_EQ(format, "1");
}

TEST_F(PeriodTest, TheDayTabDisablesOkForAnImpossibleRange) {
    QString d1 = "20240115", d2 = "20240131", format;
    TFormSetDate::RunModal = [](TFormSetDate& d) {
        EXPECT_EQ(Control<QTabWidget>(d, "PageControl")->currentIndex(), 1);
        EXPECT_EQ(Control<QLineEdit>(d, "DateEdit1")->text(), "15.01.2024");
        // The new start is one day after the end, 31.01.2024. Both texts are real dates, so the
        // fault lies in the range and not in an edit.
        Control<QLineEdit>(d, "DateEdit1")->setText("01.02.2024");
        EXPECT_FALSE(Control<QPushButton>(d, "ButtonOk")->isEnabled());
        EXPECT_EQ(Control<QLabel>(d, "RzPanelDate")->text(), "Неверный интервал дат");
        EXPECT_TRUE(Control<QLineEdit>(d, "DateEdit1")->styleSheet().isEmpty());   // each date itself is a date
        Control<QLineEdit>(d, "DateEdit2")->setText("31.02.2024");
        d.grab().save(QStringLiteral(BILLING_BIN_DIR "/../pictures/period_days.png"));
        EXPECT_FALSE(Control<QLineEdit>(d, "DateEdit2")->styleSheet().isEmpty());  // an impossible date shows its fault
        EXPECT_EQ(Control<QLabel>(d, "RzPanelDate")->text(), "Ошибка значения даты");
        // The start can be moved while the end is still invalid: 01.02.2024 becomes 31.01.2024,
        // and the corrected end then completes a valid range.
        Control<QToolButton>(d, "SbDownD1")->click();                                  // the start a day back
        Control<QLineEdit>(d, "DateEdit2")->setText("29.02.2024");
        EXPECT_TRUE(Control<QPushButton>(d, "ButtonOk")->isEnabled());
        Control<QPushButton>(d, "ButtonOk")->click();
        return d.result();
    };
    EXPECT_TRUE(TFormSetDate::Execute(d1, d2, format, "", true));
    EXPECT_EQ(d1 + "-" + d2, "20240131-20240229");
}

// Ctrl+Enter on any control takes the period, as OK does; a plain Enter on a box moves on to the next control.
TEST_F(PeriodTest, CtrlEnterOnABoxTakesThePeriod) {
    QString d1 = "202402", d2 = "202402", format = "0";
    TFormSetDate::RunModal = [](TFormSetDate& d) {
        // show() returns at once, unlike a modal run, so the hook can go on to send keys.
        d.show();
        Control<QComboBox>(d, "ComboBoxMes1")->setFocus();
        Control<QComboBox>(d, "ComboBoxMes1")->setCurrentIndex(0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so its effect can be checked on the next
        // line. It does not take over the event, which may live on the stack.
        QApplication::sendEvent(Control<QComboBox>(d, "ComboBoxMes1"), &enter);
        EXPECT_EQ(d.result(), 0);
        EXPECT_NE(d.focusWidget(), Control<QComboBox>(d, "ComboBoxMes1"));
        QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        // The key goes to whichever control now has the focus, not to the month box, so it has to
        // work from there as well.
        QApplication::sendEvent(d.focusWidget(), &ctrlEnter);
        return d.result();
    };
    EXPECT_TRUE(TFormSetDate::Execute(d1, d2, format, "", false));
    EXPECT_EQ(d1 + "-" + d2, "202401-202402");
}

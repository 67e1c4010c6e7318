/*
 * Checks period and date entry in two layers: first the plain rules for months, quick choices and
 * date texts, then the frames that put those rules on screen. The rule tests run tables of inputs
 * and expected results without any widget. The frame tests initialise a frame, give it a period or
 * date, then act on its child controls, found by object name, and read the result back from both
 * the frame and the controls. They share a fixture that installs Russian captions and a message
 * recorder, and that resets the global shell, captions and clock after each test.
 */
#include "windows/date_frames.h"
#include "windows/date_frames_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "support/recorders.h"
#include "support/frame_host.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

using frame_test::Grab;
using frame_test::Key;

namespace {

// A date is a double counting whole days, with the time of day as the fraction, so dates without a
// time can be compared exactly.
double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

// Captions of a Russian information base, so pictures read as the program shows them.
class DateFramesTest : public ::testing::Test {
protected:
    // The order matters: the captions go into the shell, the shell is made current, and only then
    // does LoadCaptions run, so that it finds the Russian texts the label checks expect.
    DateFramesTest() {
        const char* captions[][2] = {{"DateRange", "Период"}, {"Begin", "Начало"}, {"End", "Конец"},
                                     {"1Q", "I квартал"}, {"2Q", "II квартал"}, {"3Q", "III квартал"},
                                     {"4Q", "IV квартал"}, {"HalfYear", "полугодие"}, {"9months", "9 месяцев"},
                                     {"Year", "год"}, {"YearWhen", "года"}, {"ErrorDateRange", "Ошибка периода"},
                                     {"WrongDate", "Неверная дата"}};
        for (const auto& c : captions) shell.Captions.insert(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
        SetShell(&shell);
        LoadCaptions();
    }
    // The shell, captions and clock are global, so they are reset here even for tests that never
    // set a clock. The body of a destructor runs before the members are destroyed, so the pointer
    // to shell is gone before shell itself.
    ~DateFramesTest() override {
        ClearCaptions();
        SetShell(nullptr);
        tdt::SetClock(nullptr);
    }

    // Types into a masked date field as the user does, replacing its text.
    static void Type(QLineEdit* edit, const QString& digits) {
        edit->setFocus();
        edit->selectAll();
        Key(edit, Qt::Key_Delete);
        // Deleting may leave the cursor elsewhere in the mask, and typing has to begin at the
        // first position.
        edit->home(false);
        // Accepts digits only, because the key code is worked out from the distance to '0': '3'
        // gives Qt::Key_3. The mask supplies the dots, so "31022020" ends up as "31.02.2020".
        for (QChar c : digits) Key(edit, Qt::Key_0 + (c.unicode() - '0'), QString(c));
    }

    MapShell shell;
    ScopedMessageRecorder rec;
};

}  // namespace

TEST(MonthPeriod, EveryChangeKeepsTheStartNoLaterThanTheEnd) {
    // One row of the table: a starting period, one change to it and the period expected
    // afterwards. Periods are written as start year, start month, end year, end month.
    struct Case {
        const char* what;
        TMonthPeriod before;
        std::function<void(TMonthPeriod&)> change;
        TMonthPeriod after;
    };
    // The end that was changed wins and the other one gives way. With 202001 to 202002, start
    // month 3 makes 202003, which is past the end, so the end becomes 202003 too. Raising the
    // start year of 202111 to 202202 gives 202211, so the end month moves to 11; but 202005 to
    // 202008 raised to 2022 only needs the end year changed, and month 8 stays.
    const Case cases[] = {
        {"start moved past the end drags the end", {2020, 1, 2020, 2}, [](TMonthPeriod& p) { p.SetStartMonth(3); },
         {2020, 3, 2020, 3}},
        {"start inside the period", {2020, 1, 2020, 6}, [](TMonthPeriod& p) { p.SetStartMonth(3); },
         {2020, 3, 2020, 6}},
        {"start steps over a year end", {2020, 12, 2020, 12}, [](TMonthPeriod& p) { p.StepStart(1); },
         {2021, 1, 2021, 1}},
        {"start steps back over a year end", {2021, 1, 2021, 5}, [](TMonthPeriod& p) { p.StepStart(-1); },
         {2020, 12, 2021, 5}},
        {"end moved before the start drags the start", {2020, 5, 2020, 9}, [](TMonthPeriod& p) { p.SetEndMonth(2); },
         {2020, 2, 2020, 2}},
        {"end steps back over a year end", {2021, 1, 2021, 1}, [](TMonthPeriod& p) { p.StepEnd(-1); },
         {2020, 12, 2020, 12}},
        {"start year above the end year raises it", {2020, 5, 2020, 8}, [](TMonthPeriod& p) { p.SetStartYear(2022); },
         {2022, 5, 2022, 8}},
        {"start year raised within the end year keeps the months in order", {2021, 11, 2022, 2},
         [](TMonthPeriod& p) { p.SetStartYear(2022); }, {2022, 11, 2022, 11}},
        {"end year below the start year lowers it", {2021, 3, 2022, 4}, [](TMonthPeriod& p) { p.SetEndYear(2020); },
         {2020, 3, 2020, 4}},
    };
    for (const Case& c : cases) {
        // The table is const, so the change is applied to a copy.
        TMonthPeriod p = c.before;
        c.change(p);
        // Both ends are joined into one text such as "202003-202003", so a failure shows the whole
        // period at once.
        EXPECT_EQ(p.StartPeriod() + "-" + p.EndPeriod(), c.after.StartPeriod() + "-" + c.after.EndPeriod()) << c.what;
    }
}

TEST(MonthPeriod, GetsFirstAndLastDaysOfItsMonths) {
    // The same month at both ends still gives a full month: the range runs from its first day to
    // its last, not from one day to the same day.
    const TDateRange feb = TMonthPeriod{2021, 2, 2021, 2}.Range();
    EXPECT_EQ(feb.Date1, D(2021, 2, 1));
    EXPECT_EQ(feb.Date2, D(2021, 2, 28));
    EXPECT_EQ(feb.Period1, "20210201");
    EXPECT_EQ(feb.Period2, "20210228");
    // The last day comes from the end month's own year: 2024 is a leap year, so February ends on
    // the 29th although the period starts in 2023.
    const TDateRange leap = TMonthPeriod{2023, 11, 2024, 2}.Range();
    EXPECT_EQ(PeriodText(leap), "01.11.2023 29.02.2024");
}

TEST(QuickChoices, GiveQuartersHalvesYearsAndMonths) {
    struct Case {
        const char* item;
        int year;
        const char* from;
        const char* to;
    };
    // Id1 to Id4 are the quarters, Id5 the first half, Id6 the first nine months and Id7 the whole
    // year; M followed by a number is a single month. M2 appears for two years because its last
    // day depends on the year.
    const Case cases[] = {
        {"Id1", 2021, "01.01.2021", "31.03.2021"}, {"Id2", 2021, "01.04.2021", "30.06.2021"},
        {"Id3", 2021, "01.07.2021", "30.09.2021"}, {"Id4", 2021, "01.10.2021", "31.12.2021"},
        {"Id5", 2021, "01.01.2021", "30.06.2021"}, {"Id6", 2021, "01.01.2021", "30.09.2021"},
        {"Id7", 2021, "01.01.2021", "31.12.2021"}, {"M2", 2020, "01.02.2020", "29.02.2020"},
        {"M2", 2021, "01.02.2021", "28.02.2021"},  {"M12", 2020, "01.12.2020", "31.12.2020"},
    };
    for (const Case& c : cases) {
        QString from, to;
        // Stops the test on a refusal, since from and to would then hold nothing worth comparing.
        ASSERT_TRUE(QuickChoiceDays(c.item, c.year, from, to)) << c.item;
        EXPECT_EQ(from, c.from) << c.item;
        EXPECT_EQ(to, c.to) << c.item;
    }
    QString from, to;
    // These lie just outside the accepted names: Id8 is past the last period, and M0 and M13 are
    // outside months 1 to 12. An unrelated name and an empty one are refused as well.
    for (const char* none : {"Id8", "M13", "M0", "PopupMenu", ""}) EXPECT_FALSE(QuickChoiceDays(none, 2021, from, to)) << none;
    EXPECT_FALSE(QuickChoiceDays("Id1", 0, from, to));  // a start date without a year
    int m1 = 0, m2 = 0;
    ASSERT_TRUE(QuickChoiceMonths("Id6", m1, m2));
    // Packs both months into one number, so a single check covers them: 1 * 100 + 9 = 109, January
    // to September.
    EXPECT_EQ(m1 * 100 + m2, 109);
}

TEST(DateTexts, AreCompleteDatesOfTheCalendar) {
    // The last argument says whether a blank field is acceptable. It excuses blankness only; the
    // day must still exist in that month and year.
    EXPECT_TRUE(DateTextValid("29.02.2020", false));
    EXPECT_FALSE(DateTextValid("29.02.2021", false));
    EXPECT_FALSE(DateTextValid("31.02.2020", false));
    EXPECT_FALSE(DateTextValid("12.05.    ", false));  // incomplete
    EXPECT_FALSE(DateTextValid("  .  .    ", false));
    EXPECT_TRUE(DateTextValid("  .  .    ", true));
    EXPECT_EQ(MonthListName(1), "Январь");
    EXPECT_EQ(YearOfDateText("15.05.2020"), 2020);
}

TEST(DateTexts, MonthFieldTakesAYearAndAMonth) {
    EXPECT_EQ(DateFieldFormatOf("YYYY.MM"), TDateFieldFormat::Month);
    EXPECT_EQ(DateFieldFormatOf("dd.mm.yyyy"), TDateFieldFormat::Day);
    // A missing format falls back to a full date.
    EXPECT_EQ(DateFieldFormatOf(""), TDateFieldFormat::Day);
    const auto m = TDateFieldFormat::Month;
    EXPECT_EQ(DateFieldTextOf(D(2026, 12, 15), m), "2026.12");
    EXPECT_EQ(DateFieldTextOf(D(2026, 12, 15), TDateFieldFormat::Day), "15.12.2026");
    // Zero is the empty date, and it gives an empty text rather than a date near the start of the
    // calendar.
    EXPECT_EQ(DateFieldTextOf(0, m), "");
    struct Case {
        const char* text;
        bool blank, typing, complete;  // blank; still valid while typing; a complete month
        // The first day of the month when the text is a complete month, otherwise 0.
        double date;
    };
    // The typing column accepts a text that further digits could still complete. "2026.0 " passes
    // because 01 to 09 are still possible, while "2026.00" has no position left and fails. "2026.3
    // " already counts as March in spite of its blank. A year of 0000 is refused even with a good
    // month.
    const Case cases[] = {
        {"    .  ", true, true, false, 0},
        {"2026.12", false, true, true, D(2026, 12, 1)},
        {"2026.3 ", false, true, true, D(2026, 3, 1)},
        {"202 .  ", false, true, false, 0},
        {"2026.0 ", false, true, false, 0},
        {"2026.00", false, false, false, 0},
        {"2026.13", false, false, false, 0},
        {"0000.05", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFieldBlank(c.text, m), c.blank);
        EXPECT_EQ(DateFieldPartsValid(c.text, m), c.typing);
        EXPECT_EQ(DateFieldTextValid(c.text, m, false), c.complete);
        EXPECT_EQ(DateFieldDate(c.text, m), c.date);
    }
    // The same blank text that the table refuses is accepted once blanks are allowed.
    EXPECT_TRUE(DateFieldTextValid("    .  ", m, true));
}

TEST_F(DateFramesTest, MonthViewQuickChoiceTakesTheStartYear) {
    TFrameDate frame;
    // The first value picks the view: "M" works in whole months, "D" in single days.
    frame.InitFrame({"M", "", true, true, true, true});
    TDateRange r;
    r.Date1 = D(2021, 8, 1);
    r.Date2 = D(2022, 3, 31);
    frame.SetPeriod(r);
    EXPECT_FALSE(frame.DayView());
    // The period runs from 2021 into 2022, and the quarter is taken in the start year, so the end
    // year has to drop to 2021 as well.
    frame.QuickChoice("Id2");
    frame.GetPeriod(r);
    EXPECT_EQ(PeriodText(r), "01.04.2021 30.06.2021");
    EXPECT_EQ(Control<QSpinBox>(frame, "YearEnd")->value(), 2021);
    EXPECT_EQ(Control<QComboBox>(frame, "MonthStart")->currentText(), "Апрель");
    EXPECT_EQ(Control<QLabel>(frame, "LabelMonth")->text(), "II квартал 2021 года");

    // The lists and spin buttons follow the ordering rules.
    Control<QComboBox>(frame, "MonthStart")->setCurrentIndex(7);  // August: the end follows
    EXPECT_EQ(frame.Months().EndPeriod(), "202108");
    // The start goes from 202108 to 202109, past the end, and drags the end along. List positions
    // count from zero, so September is position 8.
    Control<QToolButton>(Control<TSpinButtons>(frame, "SpinStart"), "UpButton")->click();
    EXPECT_EQ(frame.Months().StartPeriod(), "202109");
    EXPECT_EQ(Control<QComboBox>(frame, "MonthEnd")->currentIndex(), 8);
    Control<QSpinBox>(frame, "YearEnd")->setValue(2020);  // below the start: the start goes back with it
    // Only the year gives way: both ends stood at September 2021, and the start keeps its month in
    // 2020.
    EXPECT_EQ(frame.Months().StartPeriod(), "202009");
}

TEST_F(DateFramesTest, DayViewQuickChoicesAndPeriod) {
    TFrameDate frame;
    frame.InitFrame({"D", "", true, true, true, true});
    frame.SetDates(D(2020, 5, 15), D(2020, 6, 1));
    EXPECT_TRUE(frame.DayView());
    // The year comes from the start date, and 2020 is a leap year, hence the 29th below.
    frame.QuickChoice("M2");
    EXPECT_EQ(Control<QLineEdit>(frame, "DateStart")->text(), "01.02.2020");
    EXPECT_EQ(Control<QLineEdit>(frame, "DateEnd")->text(), "29.02.2020");

    frame.SetDates(D(2020, 1, 1), D(2020, 3, 31));
    QString text;
    frame.GetPeriodText(text);
    EXPECT_EQ(text, "01.01.2020 31.03.2020");
    TDateRange r;
    frame.GetPeriod(r);
    EXPECT_EQ(r.Period1, "20200101");
    EXPECT_EQ(r.Period2, "20200331");
    // The label names the period when the two dates span exactly one quarter. Blue marks a good
    // period; the next test expects red for a wrong one.
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->text(), "I квартал 2020 года");
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(DateFramesTest, DayViewMarksAWrongDateAndAPeriodOutOfOrder) {
    TFrameHost host;
    // The host is the parent and deletes the frame, so the test never does.
    auto* frame = new TFrameDate(&host);
    frame->InitFrame({"D", "Период расчёта", true, true, true, true});
    frame->SetDates(D(2020, 1, 1), D(2020, 3, 31));
    host.resize(frame->size());
    host.show();

    // The mask accepts any digits, so an impossible day stays in the field as typed and is marked
    // there instead of being corrected.
    Type(Control<QLineEdit>(frame, "DateStart"), "31022020");
    EXPECT_EQ(Control<QLineEdit>(frame, "DateStart")->text(), "31.02.2020");
    EXPECT_TRUE(frame->StartInvalid());
    EXPECT_EQ(Control<TDateBorder>(frame, "BorderStart")->BorderColor(), QColor(255, 0, 0));
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->text(), "Ошибка периода!!!");
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->palette().color(QPalette::WindowText), QColor(Qt::red));
    Grab(&host, "frame_date_day_wrong_date.png");

    // 01.05.2020 is a real date, so the red border goes, yet it lies after the end, 31.03.2020.
    // That second kind of mistake has its own mark, checked after the frame is left.
    Type(Control<QLineEdit>(frame, "DateStart"), "01052020");
    EXPECT_FALSE(frame->StartInvalid());
    EXPECT_NE(Control<TDateBorder>(frame, "BorderStart")->BorderColor(), QColor(255, 0, 0));
    // Leaving the frame with the start after the end marks the order.
    frame->FrameExit();
    EXPECT_TRUE(frame->OrderInvalid());
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->text(), "Ошибка периода!!!");
    // Putting the period in order clears the mark; a quick choice clears every mark.
    Type(Control<QLineEdit>(frame, "DateEnd"), "31052020");
    EXPECT_FALSE(frame->OrderInvalid());
    EXPECT_EQ(Control<QLabel>(frame, "LabelDay")->text(), "Май 2020 года");
    // Four digits leave the year blank, and this frame counts an unfinished date as invalid. The
    // single date frame tested further down leaves such a text unmarked.
    Type(Control<QLineEdit>(frame, "DateEnd"), "3105");
    EXPECT_TRUE(frame->EndInvalid());
    // The start is still 01.05.2020, so the first quarter is taken in 2020 and replaces the
    // unfinished end.
    frame->QuickChoice("Id1");
    EXPECT_FALSE(frame->EndInvalid());
    EXPECT_EQ(Control<QLineEdit>(frame, "DateEnd")->text(), "31.03.2020");
    host.close();
}

TEST_F(DateFramesTest, HiddenStartAndEndLabelsPutTheFieldsAtTheLeftEdge) {
    TFrameDate with, without;
    with.InitFrame({"D", "", true, true, true, true});
    // The two frames differ in one flag only, the one that shows the start and end labels, so any
    // shift in position comes from it.
    without.InitFrame({"D", "", true, true, false, true});
    EXPECT_GT(Control<TDateBorder>(with, "BorderStart")->x(), Control<QLabel>(with, "LabelBeginDay")->x());
    EXPECT_TRUE(Control<QLabel>(without, "LabelBeginDay")->isHidden());
    EXPECT_EQ(Control<TDateBorder>(without, "BorderStart")->x(), Control<QLabel>(without, "LabelBeginDay")->x());  // where the label would begin
    EXPECT_LT(Control<TDateBorder>(without, "BorderStart")->x(), Control<TDateBorder>(with, "BorderStart")->x());

    TFrameDate months;
    months.InitFrame({"M", "", false, false, false, false});
    EXPECT_EQ(Control<QSpinBox>(months, "YearStart")->x(), 0);
    // right() is the last pixel inside the rectangle, so adding 2 leaves one free pixel between
    // the fields.
    EXPECT_EQ(Control<QComboBox>(months, "MonthStart")->x(), Control<QSpinBox>(months, "YearStart")->geometry().right() + 2);
    EXPECT_TRUE(Control<QGroupBox>(months, "GroupMonth")->title().isEmpty());
    // isHidden tells whether a child was itself hidden. isVisible would be no use here, being
    // false for every child of a frame that was never shown.
    EXPECT_TRUE(Control<QToolButton>(months, "ButtonMonth")->isHidden());
    EXPECT_TRUE(Control<QLabel>(months, "LabelMonth")->isHidden());
}

TEST_F(DateFramesTest, MonthFrameStepsOverTheYearEnd) {
    TFrameMonth frame;
    TObjInfo info;
    info.Left = 10;
    info.Top = 20;
    info.Width = 150;
    info.Height = 21;
    frame.InitFrame(info);
    // The requested size is not taken as it stands: 150 wide becomes 195 and 21 high becomes 23,
    // while the width of 300 requested below is kept.
    EXPECT_EQ(frame.geometry(), QRect(10, 20, 195, 23));
    frame.SetMonth("202012");
    Control<QToolButton>(Control<TSpinButtons>(frame, "SpinMonth"), "UpButton")->click();
    QString month;
    frame.GetMonth(month);
    EXPECT_EQ(month, "202101");
    Control<QToolButton>(Control<TSpinButtons>(frame, "SpinMonth"), "DownButton")->click();
    // Two steps down from 202101 cross the year end again: 202012, then 202011.
    Control<QToolButton>(Control<TSpinButtons>(frame, "SpinMonth"), "DownButton")->click();
    EXPECT_EQ(frame.Month(), "202011");

    info.Width = 300;
    // A frame may be initialised again, and its controls then follow the new width. The last pixel
    // of a width of 300 is 299.
    frame.InitFrame(info);
    EXPECT_EQ(frame.width(), 300);
    EXPECT_EQ(Control<TSpinButtons>(frame, "SpinMonth")->geometry().right(), 299);
    frame.SetEnabledAll(false);
    EXPECT_FALSE(frame.MonthBox()->isEnabled());
}

TEST_F(DateFramesTest, DateCheckFrameRefusesAnImpossibleDateAndKeepsTheLastValidOne) {
    TFrameHost host;
    auto* frame = new TFrameDateCheck(&host);
    TObjInfo info;
    info.Left = 8;
    info.Top = 8;
    info.Width = 100;
    info.Height = 21;
    info.FontBold = true;
    frame->InitFrame(info, 4);
    EXPECT_EQ(frame->geometry(), QRect(8, 8, 102, 23));
    // The second argument of InitFrame can be read back as a property of the edit field.
    EXPECT_EQ(frame->DateField()->property("Tag").toInt(), 4);
    frame->SetDate(D(2020, 5, 15));
    // Setting a date from code is not a modification; typing one is, as checked further down.
    EXPECT_FALSE(frame->Modified());

    Type(frame->DateField(), "31022020");
    EXPECT_TRUE(frame->Invalid());
    EXPECT_EQ(Control<TDateBorder>(frame, "Border")->BorderColor(), QColor(255, 0, 0));
    // Gives the focus somewhere to go, since the message appears only when the date field loses
    // it.
    auto* next = new QLineEdit(&host);
    next->setGeometry(8, 40, 100, 22);
    host.resize(120, 70);
    host.show();
    // Qt gives keyboard focus only to widgets of the active window, so without this the focus
    // changes below might raise no events.
    QApplication::setActiveWindow(&host);
    Grab(&host, "frame_date_check_wrong.png");
    frame->DateField()->setFocus();
    // A wrong date is only marked while the user is still in the field; no message has come up
    // yet.
    EXPECT_TRUE(rec.boxes.empty());
    next->setFocus();  // leaving the field
    EXPECT_EQ(rec.Texts(), QStringList{"Неверная дата!!!"});

    // The refused 31.02.2020 leaves no trace: value and text are both back at the date set
    // earlier.
    EXPECT_EQ(frame->GetDate("D"), D(2020, 5, 15));
    EXPECT_EQ(frame->DateField()->text(), "15.05.2020");
    EXPECT_FALSE(frame->Invalid());

    // A date still being typed is not marked; any mode but "D" adds the time of day now.
    Type(frame->DateField(), "0306");
    EXPECT_FALSE(frame->Invalid());
    Type(frame->DateField(), "03062021");
    EXPECT_TRUE(frame->Modified());
    // Fixes the time of day at 13:45:07.512. The result below is expected without the 512
    // milliseconds, so the time is cut to whole seconds.
    tdt::SetClock([] { return tdt::EncodeDate(2024, 1, 2) + tdt::EncodeTime(13, 45, 7, 512); });
    EXPECT_DOUBLE_EQ(frame->GetDate("DT"), D(2021, 6, 3) + tdt::EncodeTime(13, 45, 7, 0));
    // A blank field is valid: the empty date.
    frame->DateField()->clear();
    // Emptying the field does not bring back the last valid date, as a wrong one would.
    EXPECT_EQ(frame->GetDate("D"), 0.0);
    host.close();
}

TEST_F(DateFramesTest, PictureOfTheFramesInAHostWindow) {
    TFrameHost host;
    auto* day = new TFrameDate(&host);
    day->InitFrame({"D", "", true, true, true, true});
    day->SetDates(D(2024, 1, 1), D(2024, 3, 31));
    day->move(8, 8);
    auto* month = new TFrameDate(&host);
    month->InitFrame({"M", "Месяцы", true, true, true, true});
    month->SetDates(D(2023, 11, 1), D(2024, 2, 29));
    // Each frame is placed from the geometry of those before it, so the picture has no overlaps
    // even if their sizes change.
    month->move(day->geometry().right() + 12, 8);
    auto* bare = new TFrameDate(&host);
    bare->InitFrame({"M", "", false, false, false, false});
    bare->SetDates(D(2024, 3, 1), D(2024, 3, 31));
    bare->move(8, day->geometry().bottom() + 12);
    auto* one = new TFrameMonth(&host);
    TObjInfo info;
    info.Left = bare->geometry().right() + 12;
    info.Top = bare->y();
    info.Width = 220;
    info.Height = 21;
    one->InitFrame(info);
    one->SetMonth("202403");
    auto* check = new TFrameDateCheck(&host);
    // The same placement record is reused: the left edge and height stay, so this frame lines up
    // under the month frame.
    info.Top = one->geometry().bottom() + 10;
    info.Width = 90;
    check->InitFrame(info, 1);
    check->SetDate(D(2024, 3, 15));
    host.resize(month->geometry().right() + 8, check->geometry().bottom() + 12);
    host.show();
    // Renders the host into memory. The test depends on this image and not on the copy written to
    // the temporary directory.
    const QImage picture = host.grab().toImage();
    picture.save(QDir::temp().filePath("frame_date_all.png"));
    EXPECT_FALSE(picture.isNull());
    host.close();
}

// The period, month and date frames.
#include "windows/date_frames.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Sizes of the parts, in pixels.
constexpr int kRowHeight = 23;      // a border around a date field, a year spinner, a month list
constexpr int kRowGap = 4;          // between the start row and the end row
constexpr int kLabelWidth = 52;     // the Start and End labels
constexpr int kDateWidth = 92;      // a date field with its border
constexpr int kYearWidth = 60;
constexpr int kMonthWidth = 100;
constexpr int kSpinWidth = 17;
constexpr int kButtonSize = 23;
constexpr int kCaptionTop = 16;     // the first line below a group's caption
constexpr int kPeriodLabelHeight = 16;
constexpr int kMinYear = 2000;
constexpr int kMaxYear = 2500;

// The mask of a typed date: day, month and year digits, blanks while not typed.
const QString kDateMask = QStringLiteral("99.99.9999");

// The field's own frame is switched off because TDateBorder paints the border around it, and that
// border carries the error colour.
void PrepareDateEdit(QLineEdit* edit) {
    edit->setInputMask(kDateMask);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
}

// The text a date field shows for a date: empty for the empty date.
QString DateFieldText(double date) { return date == tdt::kEmpty ? QString() : DateToStr(date); }

// The date of a field's text, 0 when it reads as none.
double DateOfField(const QLineEdit* edit) {
    double value = 0;
    // Both checks must pass. Otherwise the result is 0, whatever the failed conversion left in
    // value.
    if (!DateTextValid(edit->text(), false) || !TryStrToDate(edit->text(), value)) return 0;
    return value;
}

QFont PeriodLabelFont(const QFont& base) {
    QFont f = base;
    f.setFamily(QStringLiteral("Arial"));
    f.setBold(true);
    f.setItalic(true);
    f.setUnderline(true);
    return f;
}

void SetLabelColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Writes the twelve names anew and keeps the chosen month, so InitFrame can call it again on a
// list already in use. A list with no choice yet gets index 0, the first month.
void FillMonthList(QComboBox* list) {
    const int index = list->currentIndex();
    // Clearing and refilling moves the current index. Without the blocker the frames' handlers
    // would take these moves for a choice of the user.
    const QSignalBlocker block(list);
    list->clear();
    for (int m = 1; m <= 12; ++m) list->addItem(MonthListName(m));
    list->setCurrentIndex(index < 0 ? 0 : index);
}

// A field is left for another control of its window, not for another window or a menu.
bool LeftWithinTheWindow(const QFocusEvent* event) {
    // Other reasons, such as Tab, a mouse click or a plain setFocus(), count as leaving the field.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void ShowYear(QSpinBox* spin, int year) {
    // Both calls below can change the value, so the signals are blocked before the first of them.
    const QSignalBlocker block(spin);
    // A year before the spinner's range (an early period handed in) is shown as it is, not clamped.
    spin->setMinimum(std::min(kMinYear, year));
    // For 1998 the minimum drops to 1998 and the year is shown; a later call with 2010 puts the
    // minimum back to 2000.
    spin->setValue(year);
}

}  // namespace

// ---- TSpinButtons

TSpinButtons::TSpinButtons(QWidget* parent) : QWidget(parent) {
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    DownButton->setObjectName(QStringLiteral("DownButton"));
    UpButton->setArrowType(Qt::UpArrow);
    DownButton->setArrowType(Qt::DownArrow);
    // Holding an arrow down repeats clicked, so the value goes on stepping one by one.
    UpButton->setAutoRepeat(true);
    DownButton->setAutoRepeat(true);
    // The arrows take no focus, so a click on them does not move it out of the field being edited.
    for (QToolButton* b : {UpButton, DownButton}) b->setFocusPolicy(Qt::NoFocus);
    connect(UpButton, &QToolButton::clicked, this, [this] { emit Step(1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { emit Step(-1); });
    resize(kSpinWidth, kRowHeight);
}

void TSpinButtons::resizeEvent(QResizeEvent*) {
    // The lower button takes the odd pixel: a height of 23 gives 11 above and 12 below, with no
    // gap at the bottom.
    const int half = height() / 2;
    UpButton->setGeometry(0, 0, width(), half);
    DownButton->setGeometry(0, half, width(), height() - half);
}

// ---- TDateBorder

TDateBorder::TDateBorder(QWidget* parent) : QFrame(parent) {
    // The field is not placed here. The frame that owns the border sets its geometry, one pixel in
    // from each side, so that the painted line stays uncovered.
    Edit = new QLineEdit(this);
    PrepareDateEdit(Edit);
    resize(kDateWidth, kRowHeight);
}

void TDateBorder::SetInvalid(bool invalid) {
    if (invalid_ == invalid) return;
    invalid_ = invalid;
    update();
}

QColor TDateBorder::BorderColor() const { return invalid_ ? QColor(255, 0, 0) : palette().color(QPalette::Button); }

void TDateBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(BorderColor());
    // A one-pixel pen draws the right and bottom lines at x + width and y + height. For a border
    // of 92 by 23 the adjustment puts them at 91 and 22, the last pixels inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TDateBorder::mousePressEvent(QMouseEvent* event) {
    emit Clicked();
    QFrame::mousePressEvent(event);
}

// ---- TFrameDate

TFrameDate::TFrameDate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameDate"));
    QuickMenu = new QMenu(this);
    QuickMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The name serves as the first text and as the object name. InitFrame finds the action by its
    // object name to give it a caption, while QuickChoice goes on receiving the name, so the
    // choice does not depend on the language.
    auto addItem = [this](const QString& name) {
        QAction* a = QuickMenu->addAction(name);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name] { QuickChoice(name); });
    };
    for (int i = 1; i <= 7; ++i) addItem(QStringLiteral("Id%1").arg(i));
    QuickMenu->addSeparator();
    for (int m = 1; m <= 12; ++m) addItem(QStringLiteral("M%1").arg(m));

    auto makeLabel = [](QWidget* parent, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // The day and month buttons open the same menu; QuickChoice decides by the view shown which
    // fields the choice fills.
    auto makeQuickButton = [this](QWidget* parent, const char* name) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("…"));
        b->setMenu(QuickMenu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setFocusPolicy(Qt::NoFocus);
        b->resize(kButtonSize, kButtonSize);
        return b;
    };

    // The day view.
    GroupDay = new QGroupBox(this);
    GroupDay->setObjectName(QStringLiteral("GroupDay"));
    LabelDay = makeLabel(GroupDay, "LabelDay");
    LabelBeginDay = makeLabel(GroupDay, "LabelBeginDay");
    LabelEndDay = makeLabel(GroupDay, "LabelEndDay");
    BorderStart = new TDateBorder(GroupDay);
    BorderStart->setObjectName(QStringLiteral("BorderStart"));
    BorderEnd = new TDateBorder(GroupDay);
    BorderEnd->setObjectName(QStringLiteral("BorderEnd"));
    DateStart = BorderStart->Field();
    DateStart->setObjectName(QStringLiteral("DateStart"));
    DateEnd = BorderEnd->Field();
    DateEnd->setObjectName(QStringLiteral("DateEnd"));
    ButtonDay = makeQuickButton(GroupDay, "ButtonDay");
    // textEdited comes from typing and not from setText, so code that fills the fields must set
    // the error flags, the borders and the label itself. SetPeriod, SetDates and QuickChoice do
    // so.
    connect(DateStart, &QLineEdit::textEdited, this, [this] { DateEdited(BorderStart, errStart_); });
    connect(DateEnd, &QLineEdit::textEdited, this, [this] { DateEdited(BorderEnd, errEnd_); });
    // The filter sees the fields lose the focus and brings it back to one with an invalid date.
    DateStart->installEventFilter(this);
    DateEnd->installEventFilter(this);

    // The month view.
    GroupMonth = new QGroupBox(this);
    GroupMonth->setObjectName(QStringLiteral("GroupMonth"));
    LabelMonth = makeLabel(GroupMonth, "LabelMonth");
    LabelBeginMonth = makeLabel(GroupMonth, "LabelBeginMonth");
    LabelEndMonth = makeLabel(GroupMonth, "LabelEndMonth");
    auto makeYear = [](QWidget* parent, const char* name) {
        auto* s = new QSpinBox(parent);
        s->setObjectName(QLatin1String(name));
        s->setRange(kMinYear, kMaxYear);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        return s;
    };
    YearStart = makeYear(GroupMonth, "YearStart");
    YearEnd = makeYear(GroupMonth, "YearEnd");
    MonthStart = new QComboBox(GroupMonth);
    MonthStart->setObjectName(QStringLiteral("MonthStart"));
    MonthEnd = new QComboBox(GroupMonth);
    MonthEnd->setObjectName(QStringLiteral("MonthEnd"));
    FillMonthList(MonthStart);
    FillMonthList(MonthEnd);
    SpinStart = new TSpinButtons(GroupMonth);
    SpinStart->setObjectName(QStringLiteral("SpinStart"));
    SpinEnd = new TSpinButtons(GroupMonth);
    SpinEnd->setObjectName(QStringLiteral("SpinEnd"));
    ButtonMonth = makeQuickButton(GroupMonth, "ButtonMonth");
    connect(MonthStart, &QComboBox::currentIndexChanged, this, [this](int i) {
        // updating_ marks changes made by ShowMonths, which must not be written back into months_.
        // A negative index means that no month is chosen. The list counts from 0 and months_ from
        // 1, so index 0 is month 1.
        if (updating_ || i < 0) return;
        months_.SetStartMonth(i + 1);
        MonthsChanged();
    });
    connect(MonthEnd, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_ || i < 0) return;
        months_.SetEndMonth(i + 1);
        MonthsChanged();
    });
    connect(YearStart, &QSpinBox::valueChanged, this, [this](int y) {
        if (updating_) return;
        months_.SetStartYear(y);
        MonthsChanged();
    });
    connect(YearEnd, &QSpinBox::valueChanged, this, [this](int y) {
        if (updating_) return;
        months_.SetEndYear(y);
        MonthsChanged();
    });
    // The arrows need no updating_ check, because showing the months never triggers Step.
    // MonthsChanged then shows both ends again from months_, whatever the step did to them.
    connect(SpinStart, &TSpinButtons::Step, this, [this](int d) {
        months_.StepStart(d);
        MonthsChanged();
    });
    connect(SpinEnd, &TSpinButtons::Step, this, [this](int d) {
        months_.StepEnd(d);
        MonthsChanged();
    });

    for (QLabel* l : {LabelDay, LabelMonth}) {
        l->setFont(PeriodLabelFont(l->font()));
        l->setAlignment(Qt::AlignCenter);
        SetLabelColour(l, Qt::blue);
    }
    // The application's signal names both the old and the new control, which is what it takes to
    // tell leaving the frame from moving within it.
    connect(qApp, &QApplication::focusChanged, this, &TFrameDate::OnFocusChanged);

    const double today = tdt::Today();
    // The frame starts with today as both ends, so its fields and months_ hold a period before a
    // host sets one.
    SetPeriod(DayRange(today, today));
    // Recorded before InitFrame, which compares it with the current size to see whether the frame
    // may still size itself.
    autoSize_ = size();
    InitFrame(TViewPeriodDate{});
}

TFrameDate::~TFrameDate() = default;

// Applies a configuration and can be called again, for example to take new captions. The dates and
// months already held stay as they are. An empty style becomes "D" and an empty caption
// "DateRange".
void TFrameDate::InitFrame(const TViewPeriodDate& view) {
    view_ = view;
    style_ = view.Style.isEmpty() ? QStringLiteral("D") : view.Style;
    caption_ = view.Caption.isEmpty() ? QStringLiteral("DateRange") : view.Caption;
    SetStyle(style_);
    FillMonthList(MonthStart);
    FillMonthList(MonthEnd);
    ShellServices& shell = Shell();
    // The order is tied to the item names: the first key is the caption of Id1 and the seventh
    // that of Id7. Moving a key would put its caption on an item that makes another choice.
    const char* keys[] = {"1Q", "2Q", "3Q", "4Q", "HalfYear", "9months", "Year"};
    for (int i = 0; i < 7; ++i)
        if (QAction* a = QuickMenu->findChild<QAction*>(QStringLiteral("Id%1").arg(i + 1)))
            a->setText(shell.GetLangItem(QLatin1String(keys[i])));
    for (int m = 1; m <= 12; ++m)
        if (QAction* a = QuickMenu->findChild<QAction*>(QStringLiteral("M%1").arg(m))) a->setText(MonthListName(m));
    const QString begin = shell.GetLangItem(QStringLiteral("Begin"));
    const QString end = shell.GetLangItem(QStringLiteral("End"));
    LabelBeginDay->setText(begin);
    LabelBeginMonth->setText(begin);
    LabelEndDay->setText(end);
    LabelEndMonth->setText(end);
    SetCaption(caption_);
    if (style_ == QLatin1String("D")) errStart_ = errEnd_ = errOrder_ = false;
    // SetCaption writes the title of one group, so both titles are cleared here when the caption
    // is off.
    for (QGroupBox* g : {GroupDay, GroupMonth}) {
        g->setFlat(!view.ShowCaption);
        if (!view.ShowCaption) g->setTitle(QString());
    }
    LabelDay->setVisible(view.ShowDayLabels);
    LabelMonth->setVisible(view.ShowDayLabels);
    ButtonDay->setVisible(view.ShowButtons);
    ButtonMonth->setVisible(view.ShowButtons);
    for (QLabel* l : {LabelBeginDay, LabelEndDay, LabelBeginMonth, LabelEndMonth}) l->setVisible(view.ShowStartEnd);
    // Called directly because the parts shown may have changed while the size has not, and then no
    // resize event would lay them out.
    Arrange();
    RefreshDayLabel();
    RefreshMonthLabel();
    // A frame its host has not sized yet takes the size of what it shows.
    if (size() == autoSize_) {
        resize(sizeHint());
        // The size actually reached is kept, as limits on the widget may alter the one asked for.
        // A later InitFrame then still recognises it as the frame's own.
        autoSize_ = size();
    }
}

// The width is reckoned from the month row, which is wider than the day row. With all parts shown
// it is 12 + 52 + 60 + 1 + 100 + 1 + 17 + 27 = 270, and the height is 36 + 46 + 4 + 8 = 94. The
// sums repeat the offsets of Arrange, so a change there belongs here too.
QSize TFrameDate::sizeHint() const {
    const bool flat = !view_.ShowCaption;
    const int edge = flat ? 0 : 6;
    const int top = (flat ? 2 : kCaptionTop + 2) + (view_.ShowDayLabels ? kPeriodLabelHeight + 2 : 0);
    const int w = 2 * edge + (view_.ShowStartEnd ? kLabelWidth : 0) + kYearWidth + 1 + kMonthWidth + 1 + kSpinWidth +
                  (view_.ShowButtons ? 4 + kButtonSize : 0);
    return {std::max(w, 160), top + 2 * kRowHeight + kRowGap + (flat ? 2 : 8)};
}

// Places the parts of both views, the hidden one included, so a change of style needs no new
// layout. With all parts shown the rows start at 36 and 63 and the fields at x = 58; in the month
// view the list is then at 119, the arrows at 220 and the quick button at 241.
void TFrameDate::Arrange() {
    const bool flat = !view_.ShowCaption;
    const int edge = flat ? 0 : 6;
    const int top = flat ? 2 : kCaptionTop + 2;
    int row1 = top;
    // SetStyle sizes just the group it shows, so the other may still have an older width; the
    // larger of the two is used.
    const int width = std::max(GroupDay->width(), GroupMonth->width());
    if (view_.ShowDayLabels) {
        LabelDay->setGeometry(edge, top, width - 2 * edge, kPeriodLabelHeight);
        LabelMonth->setGeometry(edge, top, width - 2 * edge, kPeriodLabelHeight);
        row1 = top + kPeriodLabelHeight + 2;
    }
    const int row2 = row1 + kRowHeight + kRowGap;
    const int x0 = view_.ShowStartEnd ? edge + kLabelWidth : edge;
    LabelBeginDay->setGeometry(edge, row1, kLabelWidth, kRowHeight);
    LabelEndDay->setGeometry(edge, row2, kLabelWidth, kRowHeight);
    LabelBeginMonth->setGeometry(edge, row1, kLabelWidth, kRowHeight);
    LabelEndMonth->setGeometry(edge, row2, kLabelWidth, kRowHeight);
    BorderStart->setGeometry(x0, row1, kDateWidth, kRowHeight);
    BorderEnd->setGeometry(x0, row2, kDateWidth, kRowHeight);
    for (TDateBorder* b : {BorderStart, BorderEnd}) b->Field()->setGeometry(1, 1, kDateWidth - 2, kRowHeight - 2);
    ButtonDay->move(x0 + kDateWidth + 4, row1);
    YearStart->setGeometry(x0, row1, kYearWidth, kRowHeight);
    YearEnd->setGeometry(x0, row2, kYearWidth, kRowHeight);
    const int listX = x0 + kYearWidth + 1;
    MonthStart->setGeometry(listX, row1, kMonthWidth, kRowHeight);
    MonthEnd->setGeometry(listX, row2, kMonthWidth, kRowHeight);
    const int spinX = listX + kMonthWidth + 1;
    SpinStart->setGeometry(spinX, row1, kSpinWidth, kRowHeight);
    SpinEnd->setGeometry(spinX, row2, kSpinWidth, kRowHeight);
    ButtonMonth->move(spinX + kSpinWidth + 4, row1);
}

void TFrameDate::resizeEvent(QResizeEvent*) {
    GroupDay->setGeometry(rect());
    GroupMonth->setGeometry(rect());
    Arrange();
}

// Asks whether the group was hidden on purpose. isVisible() would also be false for a day view
// whose window is not shown yet.
bool TFrameDate::DayView() const { return !GroupDay->isHidden(); }

// Switches the group on view and leaves style_ alone. GetPeriod and SetDates go by style_,
// QuickChoice by the group on view, and SetPeriod brings the view of style_ back.
void TFrameDate::SetStyle(const QString& style) {
    const bool day = style == QLatin1String("D");
    GroupDay->setVisible(day);
    GroupMonth->setVisible(!day);
    (day ? GroupDay : GroupMonth)->setGeometry(rect());
}

// "DateRange" is a key and is shown in the current language; another text is shown as given. While
// the configuration hides the caption the title stays empty, whatever is passed.
void TFrameDate::SetCaption(const QString& text) {
    const QString shown = text == QLatin1String("DateRange") ? Lang(QStringLiteral("DateRange")) : text;
    (style_ == QLatin1String("D") ? GroupDay : GroupMonth)->setTitle(view_.ShowCaption ? shown : QString());
}

void TFrameDate::SetDesignView() {
    const bool month = style_ == QLatin1String("M");
    QGroupBox* group = month ? GroupMonth : GroupDay;
    group->setEnabled(false);
    group->setFlat(false);
    if (month) {
        SpinStart->setEnabled(false);
        SpinEnd->setEnabled(false);
    }
    // The caption stands in the place of a period. InitFrame and SetPeriod write these labels
    // anew, so this call has to come after them.
    const QString caption = Lang(QStringLiteral("DateRange"));
    LabelDay->setText(caption);
    LabelMonth->setText(caption);
}

// Fills both views from one range, so either style can show it. Changed is not emitted, since the
// period comes from the program and not from the user.
void TFrameDate::SetPeriod(const TDateRange& range) {
    updating_ = true;
    DateStart->setText(DateFieldText(range.Date1));
    DateEnd->setText(DateFieldText(range.Date2));
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(range.Date1, y, m, d);
    months_.Year1 = y;
    months_.Month1 = m;
    tdt::DecodeDate(range.Date2, y, m, d);
    months_.Year2 = y;
    months_.Month2 = m;
    updating_ = false;
    // ShowMonths sets and clears updating_ itself, so it must follow the block above and cannot be
    // relied on to keep the flag set.
    ShowMonths();
    // With an input mask text() drops the blanks, while displayText() keeps them in place. The
    // check therefore sees the field as it is displayed.
    errStart_ = !DateTextValid(DateStart->displayText(), false);
    errEnd_ = !DateTextValid(DateEnd->displayText(), false);
    // The order of the two dates is judged in FrameExit, not when a period is set.
    errOrder_ = false;
    BorderStart->SetInvalid(errStart_);
    BorderEnd->SetInvalid(errEnd_);
    SetStyle(style_);
    RefreshDayLabel();
    RefreshMonthLabel();
}

// Fills one view, the one style_ names, and leaves the other as it was; SetPeriod fills both. Like
// SetPeriod it emits no Changed.
void TFrameDate::SetDates(double date1, double date2) {
    if (style_ == QLatin1String("M")) {
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(date1, y, m, d);
        months_.Year1 = y;
        months_.Month1 = m;
        tdt::DecodeDate(date2, y, m, d);
        months_.Year2 = y;
        months_.Month2 = m;
        ShowMonths();
        RefreshMonthLabel();
    } else {
        DateStart->setText(DateFieldText(date1));
        DateEnd->setText(DateFieldText(date2));
        errStart_ = !DateTextValid(DateStart->displayText(), false);
        errEnd_ = !DateTextValid(DateEnd->displayText(), false);
        BorderStart->SetInvalid(errStart_);
        BorderEnd->SetInvalid(errEnd_);
        RefreshDayLabel();
    }
}

// The result is read from the fields in style "D" and from months_ otherwise. A field whose text
// is no date goes into the range as 0.
void TFrameDate::GetPeriod(TDateRange& range) const {
    if (style_ == QLatin1String("D")) range = DayRange(DateOfField(DateStart), DateOfField(DateEnd));
    else range = months_.Range();
}

void TFrameDate::GetPeriodText(QString& text) const {
    TDateRange r;
    GetPeriod(r);
    text = PeriodText(r);
}

void TFrameDate::ShowMonths() {
    // ShowYear blocks the spinners' signals but the month lists still send theirs. Without the
    // flag, setting the first list would run its handler, change months_ and emit Changed while
    // the second still shows the old month.
    updating_ = true;
    ShowYear(YearStart, months_.Year1);
    ShowYear(YearEnd, months_.Year2);
    MonthStart->setCurrentIndex(months_.Month1 - 1);
    MonthEnd->setCurrentIndex(months_.Month2 - 1);
    updating_ = false;
}

// The common end of each change the user makes to the months. The signal comes last, so a listener
// finds the boxes, the label and months_ in agreement.
void TFrameDate::MonthsChanged() {
    ShowMonths();
    RefreshMonthLabel();
    emit Changed();
}

void TFrameDate::DateEdited(TDateBorder* border, bool& flag) {
    // flag refers to errStart_ or errEnd_, as chosen by the connection, so the lines below already
    // see the new state of this field.
    flag = !DateTextValid(border->Field()->displayText(), false);
    border->SetInvalid(flag);
    // A period put back in order no longer carries the order error.
    if (errOrder_ && !errStart_ && !errEnd_ && DateOfField(DateStart) <= DateOfField(DateEnd)) errOrder_ = false;
    // A wrong order is cleared while typing but never raised here; that waits until the frame is
    // left, because a date half changed may well lie on the wrong side of the other.
    RefreshDayLabel();
    emit Changed();
}

// Shows the period, or the error text while one of the three flags is set. Both branches set the
// colour, since the label may still have that of the other state. Code that changes a flag or a
// date must call this afterwards.
void TFrameDate::RefreshDayLabel() {
    if (errStart_ || errEnd_ || errOrder_) {
        SetLabelColour(LabelDay, Qt::red);
        LabelDay->setText(Lang(QStringLiteral("ErrorDateRange")) + QStringLiteral("!!!"));
    } else {
        SetLabelColour(LabelDay, Qt::blue);
        LabelDay->setText(DateRangeCaption(DateOfField(DateStart), DateOfField(DateEnd)));
    }
}

void TFrameDate::RefreshMonthLabel() { LabelMonth->setText(months_.Caption()); }

void TFrameDate::QuickChoice(const QString& item) {
    if (DayView()) {
        QString from, to;
        // An item the day view does not know leaves the fields alone and emits no Changed. The
        // year is taken from the start field, so the choice stays in the year being viewed.
        if (!QuickChoiceDays(item, YearOfDateText(DateStart->text()), from, to)) return;
        DateStart->setText(from);
        DateEnd->setText(to);
        // setText does not run DateEdited, so the flags and borders left by earlier typing are
        // cleared by hand.
        errStart_ = errEnd_ = errOrder_ = false;
        BorderStart->SetInvalid(false);
        BorderEnd->SetInvalid(false);
        RefreshDayLabel();
    } else {
        int m1 = 0, m2 = 0;
        if (!QuickChoiceMonths(item, m1, m2)) return;
        months_.Month1 = m1;
        // A choice lies within one year, that of the start. With 11.2023 to 02.2024 on view,
        // months 4 to 6 give 04.2023 to 06.2023.
        months_.Year2 = months_.Year1;
        months_.Month2 = m2;
        ShowMonths();
        RefreshMonthLabel();
    }
    emit Changed();
}

void TFrameDate::FrameExit() {
    if (style_ != QLatin1String("D")) return;
    // The order is compared once both fields are valid. Equal dates are in order and make a period
    // of one day.
    if (!errStart_ && !errEnd_) errOrder_ = DateOfField(DateStart) > DateOfField(DateEnd);
    RefreshDayLabel();
    // This focus change comes from a control outside the frame, so OnFocusChanged does not take it
    // for another exit.
    if (errOrder_) DateStart->setFocus();
}

bool TFrameDate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == DateStart || watched == DateEnd)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const bool invalid = edit == DateStart ? errStart_ : errEnd_;
        // A date field is left only with a valid date in it.
        if (invalid && LeftWithinTheWindow(static_cast<QFocusEvent*>(event)))
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    // The event is passed on, so the field still does its own work on losing the focus.
    return QWidget::eventFilter(watched, event);
}

// Runs for focus moves anywhere in the application. A move from the start field to the end field
// stays inside the frame and does not check the order.
void TFrameDate::OnFocusChanged(QWidget* old, QWidget* now) {
    // Only a move to another control counts: switching to another window or opening a menu leaves nothing.
    if (old && now && isAncestorOf(old) && !isAncestorOf(now)) FrameExit();
}

// ---- TFrameMonth

TFrameMonth::TFrameMonth(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameMonth"));
    Year = new QSpinBox(this);
    Year->setObjectName(QStringLiteral("SpinYear"));
    Year->setRange(2000, 5000);
    MonthList = new QComboBox(this);
    MonthList->setObjectName(QStringLiteral("ComboMonth"));
    FillMonthList(MonthList);
    Spin = new TSpinButtons(this);
    Spin->setObjectName(QStringLiteral("SpinMonth"));
    // Changes made by SetMonth emit Changed as well as those of the user, since these signals are
    // passed straight on.
    connect(Year, &QSpinBox::valueChanged, this, &TFrameMonth::Changed);
    connect(MonthList, &QComboBox::currentIndexChanged, this, &TFrameMonth::Changed);
    connect(Spin, &TSpinButtons::Step, this, &TFrameMonth::StepMonth);
    Year->setGeometry(0, 0, kYearWidth, kRowHeight);
    // The list takes what the year, the arrows and two one-pixel gaps leave of 195: 195 - 60 - 17
    // - 2 = 116.
    MonthList->setGeometry(kYearWidth + 1, 0, 195 - kYearWidth - kSpinWidth - 2, kRowHeight);
    Spin->setGeometry(195 - kSpinWidth, 0, kSpinWidth, kRowHeight);
    resize(195, kRowHeight + 2);
}

void TFrameMonth::InitFrame(const TObjInfo& info) {
    FillMonthList(MonthList);
    const int height = info.Height > 0 ? info.Height : kRowHeight;
    int width = 195;
    int listWidth = width - kYearWidth - kSpinWidth - 2;
    // The element can widen the frame but not make it narrower than 195. For a width of 250 the
    // list gets 171 and the arrows start at 233, ending exactly at 250.
    if (info.Width > 194) {
        width = info.Width;
        listWidth = width - kYearWidth - kSpinWidth - 2;
    }
    setGeometry(info.Left, info.Top, width, height + 2);
    Year->setGeometry(0, 0, kYearWidth, height);
    MonthList->setGeometry(kYearWidth + 1, 0, listWidth, height);
    Spin->setGeometry(kYearWidth + 1 + listWidth + 1, 0, kSpinWidth, height);
}

// Takes a text such as "202403": the first four characters give the year 2024 and the next two
// month 3, index 2 in the list. A month outside 1 to 12 leaves the list as it is, and the spinner
// holds the year within its range.
void TFrameMonth::SetMonth(const QString& yearMonth) {
    const int year = TextToInt(yearMonth.mid(0, 4));
    const int month = TextToInt(yearMonth.mid(4, 2));
    // Year and month change one after the other, each with its own Changed. Going from "202312" to
    // "202401", a listener reads "202412" at the first signal and "202401" at the second.
    Year->setValue(year);
    if (month >= 1 && month <= 12) MonthList->setCurrentIndex(month - 1);
}

QString TFrameMonth::Month() const {
    // The month is padded to two digits, so index 2 gives "03". With a year of four digits the
    // text has the fixed places that SetMonth cuts it by.
    return QStringLiteral("%1%2").arg(Year->value()).arg(MonthList->currentIndex() + 1, 2, 10, QLatin1Char('0'));
}

void TFrameMonth::GetMonth(QString& text) const { text = Month(); }

void TFrameMonth::SetEnabledAll(bool enabled) {
    // Enabling the frame does not enable a part that was disabled by itself, so each part is set
    // too.
    setEnabled(enabled);
    Year->setEnabled(enabled);
    MonthList->setEnabled(enabled);
    Spin->setEnabled(enabled);
}

// The step is made on the "yyyymm" text, which leaves the turn of the year to IncPeriod and not to
// the boxes.
void TFrameMonth::StepMonth(int delta) { SetMonth(IncPeriod(Month(), delta)); }

// ---- TFrameDateCheck

TFrameDateCheck::TFrameDateCheck(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameDateCheck"));
    Border = new TDateBorder(this);
    Border->setObjectName(QStringLiteral("Border"));
    DateEdit = Border->Field();
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->installEventFilter(this);
    // textChanged also follows setText, so a date set by the program is checked too. The check
    // comes before the signal, which lets a listener ask Invalid() at once.
    connect(DateEdit, &QLineEdit::textChanged, this, [this] {
        CheckText();
        emit Changed();
    });
    connect(Border, &TDateBorder::Clicked, this, [this] {
        CheckText();
        emit Clicked();
    });
    Border->setGeometry(0, 0, kDateWidth, kRowHeight);
    DateEdit->setGeometry(1, 1, kDateWidth - 2, kRowHeight - 2);
    resize(Border->size());
}

void TFrameDateCheck::InitFrame(const TObjInfo& info, int tag) {
    info_ = info;
    tag_ = tag;
    // The format is set before the mask, because CheckText reads the field by it if the new mask
    // changes the text.
    format_ = DateFieldFormatOf(info.FormatDate);
    DateEdit->setInputMask(DateFieldMask(format_));
    DateEdit->setProperty("Tag", tag);
    // The element's size is that of the field. The frame and the border are two pixels larger each
    // way, so the default field of 90 by 21 makes a frame of 92 by 23.
    const int h = info.Height > 0 ? info.Height : kRowHeight - 2;
    const int w = info.Width > 0 ? info.Width : kDateWidth - 2;
    setGeometry(info.Left, info.Top, w + 2, h + 2);
    Border->setGeometry(0, 0, w + 2, h + 2);
    DateEdit->setGeometry(1, 1, w, h);
    QFont f = DateEdit->font();
    if (!info.Font.isEmpty()) f.setFamily(info.Font);
    if (info.Size > 0) f.setPointSize(info.Size);
    f.setBold(info.FontBold);
    f.setItalic(info.FontItalic);
    f.setUnderline(info.FontUnderline);
    f.setStrikeOut(info.FontStrikeOut);
    DateEdit->setFont(f);
    QPalette p = DateEdit->palette();
    // A colour of 0 keeps the one the palette has, and so does a value that gives no valid colour.
    if (info.FontColor != 0) {
        const QColor c = TColorToQColor(info.FontColor);
        if (c.isValid()) p.setColor(QPalette::Text, c);
    }
    if (info.Color != 0) {
        const QColor c = TColorToQColor(info.Color);
        if (c.isValid()) p.setColor(QPalette::Base, c);
    }
    DateEdit->setPalette(p);
}

void TFrameDateCheck::SetDate(double date) {
    DateEdit->setText(DateFieldTextOf(date, format_));
    // Read back from the field, so that Modified compares two texts that went through the same
    // mask. During the Changed that setText emits, Modified still compares with the previous text.
    remembered_ = DateEdit->text();
}

bool TFrameDateCheck::Modified() const { return DateEdit->text() != remembered_; }

double TFrameDateCheck::GetDate(const QString& mode) {
    // Restoring the text changes the field on view, so reading a date can run CheckText and emit
    // Changed.
    if (!DateFieldTextValid(DateEdit->displayText(), format_, true)) DateEdit->setText(remembered_);
    const double date = DateFieldDate(DateEdit->displayText(), format_);
    // An empty date is returned as it is in each mode; adding the time of day would make it look
    // like a date.
    if (date == tdt::kEmpty || mode == QLatin1String("D")) return date;
    int h = 0, m = 0, s = 0, ms = 0;
    tdt::DecodeTime(tdt::Now(), h, m, s, ms);
    // At 14:05:37.250 the result is the chosen day at 14:05:37, as the milliseconds are passed as
    // 0.
    return tdt::DateOf(date) + tdt::EncodeTime(h, m, s, 0);
}

void TFrameDateCheck::CheckText() {
    // A date still being typed is not yet wrong; one that cannot become a date is.
    invalid_ = !DateFieldBlank(DateEdit->displayText(), format_) && !DateFieldPartsValid(DateEdit->displayText(), format_);
    Border->SetInvalid(invalid_);
}

void TFrameDateCheck::FieldExit() {
    // Relies on invalid_, which CheckText keeps current at each change of the text.
    if (invalid_) ShowLangError(DateEdit, QStringLiteral("WrongDate"), QStringLiteral("!!!"), true, -10, 30);
}

// The field handles mouse presses itself and they do not reach the frame, so Clicked is emitted
// for them from here. The events are still passed on to the field.
bool TFrameDateCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DateEdit) {
        if (event->type() == QEvent::FocusOut && LeftWithinTheWindow(static_cast<QFocusEvent*>(event))) FieldExit();
        else if (event->type() == QEvent::MouseButtonPress) emit Clicked();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameDateCheck::mousePressEvent(QMouseEvent* event) {
    CheckText();
    emit Clicked();
    QWidget::mousePressEvent(event);
}

// The element's switches have other names than the parts they control: its border stands for the
// caption, its label for the period line, its title for the Start and End labels and its menu for
// the quick buttons. An empty style or caption is passed on, and InitFrame puts in the default.
TViewPeriodDate PeriodViewOf(const TObjInfo& e) {
    TViewPeriodDate view;
    view.Style = e.Style;
    view.Caption = e.Caption;
    view.ShowCaption = e.ShowBorder;
    view.ShowDayLabels = e.ShowLabel;
    view.ShowStartEnd = e.ShowTitle;
    view.ShowButtons = e.ShowMenu;
    return view;
}

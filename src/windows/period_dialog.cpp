/*
 * Builds and runs a modal dialog for choosing a period, by month and year on one tab or by day on
 * the other, together with an Excel or Word format. The choice lives in model_, not in the
 * widgets: an edit changes the model, and ShowModel then writes the whole model back into the
 * controls. The showing_ flag breaks the circle, since that writing makes the controls signal
 * again. Execute ties it together: it fills the model through Open, runs the dialog and passes the
 * caller's variables to the model's Close.
 */
#include "windows/period_dialog.h"

#include "common/lang.h"
#include "common/shell_services.h"
#include "shell/work_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button takes no focus, so clicking an arrow leaves the focus in the field being edited, and
// moving from control to control passes over the arrows.
QToolButton* SpinButton(QWidget* parent, const QString& name, Qt::ArrowType arrow) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    b->setFixedSize(18, 12);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Two small arrow buttons stacked, as a spin control beside an edit.
QWidget* SpinPair(QWidget* parent, QToolButton* up, QToolButton* down) {
    // The layout makes box the parent of both buttons, whatever parent they were created with.
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(up);
    l->addWidget(down);
    return box;
}

}  // namespace

// Creates the controls, lays them out and connects them last. No values are taken from the model
// here, so Open has to be called before the dialog is shown.
TFormSetDate::TFormSetDate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSetDate"));
    setWindowTitle(QStringLiteral("Установить интервал дат"));
    SetWindowHelpTopic(this, QStringLiteral("mvqinterval.htm"));

    RzPanelInfo = new QLabel(this);
    RzPanelInfo->setObjectName(QStringLiteral("RzPanelInfo"));
    RzPanelInfo->setWordWrap(true);
    RzPanelInfo->setFrameShape(QFrame::StyledPanel);
    RzPanelInfo->setMargin(6);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabMonth = new QWidget(PageControl);
    TabDay = new QWidget(PageControl);
    // The order of these two calls fixes the tab indexes, 0 for months and 1 for days, which the
    // currentChanged handler and ShowModel rely on.
    PageControl->addTab(TabMonth, Lang(QStringLiteral("Month")));
    PageControl->addTab(TabDay, Lang(QStringLiteral("Day")));

    // ---- months
    QStringList months;
    // Month numbers start at 1 and list indexes at 0, so the two differ by one throughout: March
    // is month 3 at index 2.
    for (int m = 1; m <= 12; ++m) months << MonthListName(m);
    const auto yearBox = [this](const QString& name) {
        auto* s = new QSpinBox(TabMonth);
        s->setObjectName(name);
        s->setRange(1, 9999);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        s->setMinimumWidth(70);
        return s;
    };
    const auto monthBox = [this, &months](const QString& name) {
        auto* c = new QComboBox(TabMonth);
        c->setObjectName(name);
        c->addItems(months);
        c->setMaxVisibleItems(12);
        c->setMinimumWidth(110);
        return c;
    };
    EditGod1 = yearBox(QStringLiteral("EditGod1"));
    EditGod2 = yearBox(QStringLiteral("EditGod2"));
    ComboBoxMes1 = monthBox(QStringLiteral("ComboBoxMes1"));
    ComboBoxMes2 = monthBox(QStringLiteral("ComboBoxMes2"));
    SbUp1 = SpinButton(TabMonth, QStringLiteral("SbUp1"), Qt::UpArrow);
    SbDown1 = SpinButton(TabMonth, QStringLiteral("SbDown1"), Qt::DownArrow);
    SbUp2 = SpinButton(TabMonth, QStringLiteral("SbUp2"), Qt::UpArrow);
    SbDown2 = SpinButton(TabMonth, QStringLiteral("SbDown2"), Qt::DownArrow);
    SbFind = new QToolButton(TabMonth);
    SbFind->setObjectName(QStringLiteral("SbFind"));
    SbFind->setText(QStringLiteral("..."));
    SbFind->setToolTip(QStringLiteral("Квартал, полугодие, год или месяц"));
    SbFind->setPopupMode(QToolButton::InstantPopup);
    PopupDay = new QMenu(SbFind);
    PopupDay->setObjectName(QStringLiteral("PopupDay"));
    // Each entry passes its untranslated name to the model. Lang affects only the caption, so the
    // pick works the same in any language.
    for (const QString& item : TPeriodModel::QuickPickItems())
        PopupDay->addAction(Lang(item), this, [this, item] {
            model_.QuickPick(item);
            ShowModel();
        })->setObjectName(item);
    PopupDay->addSeparator();
    // Single months go through the same QuickPick, with the number as text: the third entry shows
    // months[2] and passes "3".
    for (int m = 1; m <= 12; ++m)
        PopupDay->addAction(months[m - 1], this, [this, m] {
            model_.QuickPick(QString::number(m));
            ShowModel();
        })->setObjectName(QString::number(m));
    SbFind->setMenu(PopupDay);

    auto* mg = new QGridLayout(TabMonth);
    mg->setContentsMargins(12, 12, 12, 12);
    mg->setHorizontalSpacing(6);
    mg->addWidget(new QLabel(Lang(QStringLiteral("Begin")), TabMonth), 0, 0);
    mg->addWidget(ComboBoxMes1, 0, 1);
    mg->addWidget(EditGod1, 0, 2);
    mg->addWidget(SpinPair(TabMonth, SbUp1, SbDown1), 0, 3);
    mg->addWidget(new QLabel(Lang(QStringLiteral("End")), TabMonth), 1, 0);
    mg->addWidget(ComboBoxMes2, 1, 1);
    mg->addWidget(EditGod2, 1, 2);
    mg->addWidget(SpinPair(TabMonth, SbUp2, SbDown2), 1, 3);
    mg->addWidget(SbFind, 0, 4, 2, 1, Qt::AlignVCenter);
    mg->setColumnStretch(5, 1);

    // ---- days
    const auto dayEdit = [this](const QString& name) {
        auto* e = new QLineEdit(TabDay);
        e->setObjectName(name);
        // Takes digits only, with fixed dots and _ for an empty place. text() leaves the empty
        // places out, so a half-typed 01.0_.____ reaches the model as "01.0."; the model sees
        // unfinished texts, not just full dates.
        e->setInputMask(QStringLiteral("99.99.9999;_"));
        e->setMaximumWidth(110);
        return e;
    };
    DateEdit1 = dayEdit(QStringLiteral("DateEdit1"));
    DateEdit2 = dayEdit(QStringLiteral("DateEdit2"));
    SbUpD1 = SpinButton(TabDay, QStringLiteral("SbUpD1"), Qt::UpArrow);
    SbDownD1 = SpinButton(TabDay, QStringLiteral("SbDownD1"), Qt::DownArrow);
    SbUpD2 = SpinButton(TabDay, QStringLiteral("SbUpD2"), Qt::UpArrow);
    SbDownD2 = SpinButton(TabDay, QStringLiteral("SbDownD2"), Qt::DownArrow);
    auto* dg = new QGridLayout(TabDay);
    dg->setContentsMargins(12, 12, 12, 12);
    dg->setHorizontalSpacing(6);
    dg->addWidget(new QLabel(Lang(QStringLiteral("Begin")), TabDay), 0, 0);
    dg->addWidget(DateEdit1, 0, 1);
    dg->addWidget(SpinPair(TabDay, SbUpD1, SbDownD1), 0, 2);
    dg->addWidget(new QLabel(Lang(QStringLiteral("End")), TabDay), 1, 0);
    dg->addWidget(DateEdit2, 1, 1);
    dg->addWidget(SpinPair(TabDay, SbUpD2, SbDownD2), 1, 2);
    dg->setColumnStretch(3, 1);

    RzPanelDate = new QLabel(this);
    RzPanelDate->setObjectName(QStringLiteral("RzPanelDate"));
    RzPanelDate->setAlignment(Qt::AlignCenter);
    RzPanelDate->setFrameShape(QFrame::StyledPanel);
    RzPanelDate->setMinimumHeight(26);

    // ---- bottom row
    ButtonFormat = new QToolButton(this);
    ButtonFormat->setObjectName(QStringLiteral("ButtonFormat"));
    ButtonFormat->setPopupMode(QToolButton::InstantPopup);
    ButtonFormat->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PopupMenuTools = new QMenu(ButtonFormat);
    PopupMenuTools->setObjectName(QStringLiteral("PopupMenuTools"));
    // The format is passed as text, "1" for Excel and "0" for Word. These handlers need no
    // showing_ test, because ShowModel sets the button's text and does not trigger the menu's
    // actions.
    PopupMenuTools->addAction(QStringLiteral("Excel"), this, [this] {
        model_.SetFormat(QStringLiteral("1"));
        ShowModel();
    });
    PopupMenuTools->addAction(QStringLiteral("Word"), this, [this] {
        model_.SetFormat(QStringLiteral("0"));
        ShowModel();
    });
    ButtonFormat->setMenu(PopupMenuTools);
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(Lang(QStringLiteral("Cancel")), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ButtonFormat);
    bottom->addStretch(1);
    bottom->addWidget(ButtonOk);
    bottom->addWidget(ButtonCancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(RzPanelInfo);
    root->addWidget(PageControl);
    root->addWidget(RzPanelDate);
    root->addLayout(bottom);

    // ---- wiring: every control goes through the model, which is then shown whole
    const auto change = [this](auto fn) {
        // Wraps a handler so that it is ignored while ShowModel is writing, and is otherwise
        // followed by a full redisplay. Without the test, setting EditGod1 in ShowModel would call
        // SetYear1 and start a second ShowModel while later controls still held old values. Every
        // signal argument is passed on, which is why the clicked handlers take a bool they do not
        // use.
        return [this, fn](auto... args) {
            if (showing_) return;
            fn(args...);
            ShowModel();
        };
    };
    // Connected only after the controls are filled: adding the first items moves a combo box from
    // index -1 to 0, and that signal would otherwise change the model.
    connect(EditGod1, &QSpinBox::valueChanged, this, change([this](int y) { model_.SetYear1(y); }));
    connect(EditGod2, &QSpinBox::valueChanged, this, change([this](int y) { model_.SetYear2(y); }));
    connect(ComboBoxMes1, &QComboBox::currentIndexChanged, this, change([this](int i) { model_.SetMonth1(i + 1); }));
    connect(ComboBoxMes2, &QComboBox::currentIndexChanged, this, change([this](int i) { model_.SetMonth2(i + 1); }));
    // The first number picks the end of the period, 1 for the beginning and 2 for the end; the
    // second is the direction of the step.
    connect(SbUp1, &QToolButton::clicked, this, change([this](bool) { model_.Shift(1, 1); }));
    connect(SbDown1, &QToolButton::clicked, this, change([this](bool) { model_.Shift(1, -1); }));
    connect(SbUp2, &QToolButton::clicked, this, change([this](bool) { model_.Shift(2, 1); }));
    connect(SbDown2, &QToolButton::clicked, this, change([this](bool) { model_.Shift(2, -1); }));
    connect(DateEdit1, &QLineEdit::textChanged, this, change([this](const QString& t) { model_.SetDayText(1, t); }));
    connect(DateEdit2, &QLineEdit::textChanged, this, change([this](const QString& t) { model_.SetDayText(2, t); }));
    connect(SbUpD1, &QToolButton::clicked, this, change([this](bool) { model_.ShiftDay(1, 1); }));
    connect(SbDownD1, &QToolButton::clicked, this, change([this](bool) { model_.ShiftDay(1, -1); }));
    connect(SbUpD2, &QToolButton::clicked, this, change([this](bool) { model_.ShiftDay(2, 1); }));
    connect(SbDownD2, &QToolButton::clicked, this, change([this](bool) { model_.ShiftDay(2, -1); }));
    connect(PageControl, &QTabWidget::currentChanged, this, change([this](int i) { model_.SetDayTab(i == 1); }));
    // OK and Cancel only set the dialog's result; Execute deals with the values afterwards.
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSetDate::Open(const QString& date1, const QString& date2, const QString& format, const QString& info,
                        bool allowDays) {
    // The model is filled first, since both the display and the choice of the field that gets the
    // focus depend on it.
    model_.Open(date1, date2, format, info, allowDays);
    ShowModel();
    if (model_.DayTab()) DateEdit1->setFocus();
    else ComboBoxMes1->setFocus();
}

void TFormSetDate::ShowModel() {
    // Stays true until the last line, so the signals set off by setValue, setCurrentIndex and
    // setText are dropped. A return in between would leave it true, and the controls wired through
    // the change wrapper would stop responding.
    showing_ = true;
    RzPanelInfo->setText(model_.Info());
    RzPanelInfo->setVisible(!model_.Info().isEmpty());
    EditGod1->setValue(model_.Year1());
    EditGod2->setValue(model_.Year2());
    ComboBoxMes1->setCurrentIndex(model_.Month1() - 1);
    ComboBoxMes2->setCurrentIndex(model_.Month2() - 1);
    // The day edits keep what the user is typing; only a changed text is written back.
    if (DateEdit1->text() != model_.DayText1()) DateEdit1->setText(model_.DayText1());
    if (DateEdit2->text() != model_.DayText2()) DateEdit2->setText(model_.DayText2());
    // The day tab also stays enabled when days are not allowed but the model is already on it, so
    // the current page is not a disabled one.
    PageControl->setTabEnabled(1, model_.AllowDays() || model_.DayTab());
    PageControl->setCurrentIndex(model_.DayTab() ? 1 : 0);
    // The active tab carries the mark.
    const QIcon mark = style()->standardIcon(QStyle::SP_ArrowRight);
    PageControl->setTabIcon(0, model_.DayTab() ? QIcon() : mark);
    PageControl->setTabIcon(1, model_.DayTab() ? mark : QIcon());
    const auto border = [](QLineEdit* e, bool valid) {
        e->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { border: 1px solid #FF0000; }"));
    };
    // A field can turn red only while the day tab is active; on the month tab both count as valid,
    // whatever they hold.
    border(DateEdit1, !model_.DayTab() || model_.DayValid(1));
    border(DateEdit2, !model_.DayTab() || model_.DayValid(2));
    RzPanelDate->setText(model_.Caption());
    // Plain has to set an empty style, or the colour from an earlier Good or Bad would remain.
    switch (model_.CaptionTone()) {
    case TPeriodModel::Tone::Good: RzPanelDate->setStyleSheet(QStringLiteral("color: #0000FF;")); break;
    case TPeriodModel::Tone::Bad: RzPanelDate->setStyleSheet(QStringLiteral("color: #FF0000;")); break;
    case TPeriodModel::Tone::Plain: RzPanelDate->setStyleSheet(QString()); break;
    }
    // This state also decides whether Ctrl+Enter works, as keyPressEvent asks the button.
    ButtonOk->setEnabled(model_.OkEnabled());
    QFont bold = ButtonOk->font();
    bold.setBold(model_.OkEnabled());
    ButtonOk->setFont(bold);
    ButtonFormat->setEnabled(model_.FormatEnabled());
    ButtonFormat->setText(model_.ExcelFormat() ? QStringLiteral("Excel") : QStringLiteral("Word"));
    showing_ = false;
}

void TFormSetDate::keyPressEvent(QKeyEvent* event) {
    // Enter moves to the next control; on a button it presses the button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // If the focus is on no button, or nowhere, the cast gives null and the focus moves on.
        // The return keeps the key from QDialog, which would press the default button, OK.
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) b->click();
        else focusNextChild();
        return;
    }
    // Ctrl+Enter presses OK from any control, as in the work windows.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        // While OK is disabled the key is swallowed. Leaving KeypadModifier out of the comparison
        // lets Enter on the numeric keypad count too.
        if (ButtonOk->isEnabled()) ButtonOk->click();
        return;
    }
    // Other keys keep the usual dialog behaviour, such as Escape rejecting the dialog.
    QDialog::keyPressEvent(event);
}

// Date and format come in through the references, and the same variables go to Close at the end.
// Returns true only when the dialog was accepted.
bool TFormSetDate::Execute(QString& date1, QString& date2, QString& format, const QString& info, bool allowDays,
                           QWidget* parent) {
    TFormSetDate dialog(parent);
    dialog.Open(date1, date2, format, info, allowDays);
    // Comes after Open, because the info text and whether its panel is shown affect the size
    // needed.
    dialog.adjustSize();
    // RunModal, when set, takes the place of exec, so it must return the same result codes.
    const int result = RunModal ? RunModal(dialog) : dialog.exec();
    // Runs after Cancel as well as after OK, so a caller should go by the return value. The dialog
    // is a local object, so its model must be read before the function ends.
    dialog.Model().Close(date1, date2, format);
    return result == QDialog::Accepted;
}

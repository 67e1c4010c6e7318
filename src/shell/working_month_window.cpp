/*
 * Builds the two-page working-month window and carries out its two operations, setting the month
 * and rolling it back. Execute copies the session's working month into loaded_ and makes a code;
 * from then on each edit, page change or new code recomputes whether the one shared Ok button is
 * enabled. OkClick trusts that state and picks the operation by the current page. Both operations
 * make their checks first, then close the other windows and write through WriteWorkingMonth, and
 * this window closes only when the write succeeds.
 */
#include "shell/working_month_window.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "database/connection_guard.h"
#include "database/dmform.h"
#include "database/lookups.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// ------------------------------------------------------------------------------------------------ the window

namespace {

// The text is escaped because the label is rich text: a "<" or "&" in it would otherwise be read
// as markup. The "#" target leads nowhere; a click only emits linkActivated, which the constructor
// connects.
QLabel* LinkLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

// Scales the label's own font instead of setting a fixed size, so headings follow the application
// font: 10 points become 11.5.
QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

// Word wrap lets a long sentence break over several lines instead of forcing the window to its
// full width.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The 12-character code: upper-case Latin letters, lower-case Latin letters and digits at random.
QString RandomCode() { return TLookups::RetCodeString(12, QString()); }

}  // namespace

// Only creates and connects the controls; the working month is not read until Execute. The
// references to the form and the data module are kept, so both must outlive the window.
TFormDateSet::TFormDateSet(TForm1& form, TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormDateSet"), QStringLiteral("mvqdate.htm"), parent), form_(form), dm_(dm) {
    setWindowTitle(QStringLiteral("Установка/изменение расчетной даты"));
    MakeCode = [] { return RandomCode(); };

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // ---- first page: the initial working month
    TabSheetSet = new QWidget(PageControl);
    PageControl->addTab(TabSheetSet, QStringLiteral("Установка"));
    PageControl->setTabToolTip(0, QStringLiteral("Установка начальной расчетной даты"));
    SpinEditYear = new QSpinBox(TabSheetSet);
    // The spin box clamps what it is given to this range, so a loaded year of 0 is shown as 1000
    // while loaded_ still holds 0.
    SpinEditYear->setRange(kFirstWorkingYear, kLastWorkingYear);
    SpinEditYear->setMinimumWidth(90);
    ComboBoxMonth = new QComboBox(TabSheetSet);
    // Items are added in calendar order, so the index is the month number less one: January is 0,
    // December 11. The rest of the window relies on this when it adds or subtracts 1.
    for (int m = 1; m <= 12; ++m) {
        QString name = MonthName(m, false);
        name[0] = name[0].toUpper();
        ComboBoxMonth->addItem(name);
    }
    ComboBoxMonth->setMinimumWidth(130);
    CheckBoxReadOnly = new QCheckBox(QStringLiteral("Расчетная дата только на чтение"), TabSheetSet);
    LabelLinkEndMonth = LinkLabel(QStringLiteral("Завершение месяца"), TabSheetSet);
    LabelLinkChange = LinkLabel(QStringLiteral("Изменение расчетной даты"), TabSheetSet);
    {
        auto* v = new QVBoxLayout(TabSheetSet);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(8);
        v->addWidget(Heading(QStringLiteral("Установка начальной расчетной даты"), TabSheetSet));
        v->addWidget(Note(QStringLiteral("Начальная расчетная дата устанавливается один раз в начале работы!"), TabSheetSet));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Дата текущего расчета: год"), TabSheetSet));
        row->addWidget(SpinEditYear);
        row->addWidget(ComboBoxMonth);
        row->addStretch(1);
        v->addLayout(row);
        v->addWidget(CheckBoxReadOnly);
        v->addSpacing(6);
        auto* endRow = new QHBoxLayout;
        endRow->addWidget(Note(QStringLiteral("Дальше расчетная дата переходит на следующий месяц при закрытии месяца:"),
                               TabSheetSet), 1);
        endRow->addWidget(LabelLinkEndMonth);
        v->addLayout(endRow);
        auto* backRow = new QHBoxLayout;
        backRow->addWidget(Note(QStringLiteral("Если вы хотите откатиться назад, воспользуйтесь функцией"), TabSheetSet), 1);
        backRow->addWidget(LabelLinkChange);
        v->addLayout(backRow);
        v->addStretch(1);
    }

    // ---- second page: the roll-back
    TabSheetChange = new QWidget(PageControl);
    PageControl->addTab(TabSheetChange, QStringLiteral("Изменение"));
    PageControl->setTabToolTip(1, QStringLiteral("Откат на предыдущий месяц"));
    LabelWorkMonth = new QLabel(TabSheetChange);
    LabelBackMonth = new QLabel(TabSheetChange);
    for (QLabel* l : {LabelWorkMonth, LabelBackMonth}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    LabelCode = new QLabel(TabSheetChange);
    LabelCode->setObjectName(QStringLiteral("LabelCode"));
    LabelCode->setFrameShape(QFrame::Box);
    LabelCode->setAlignment(Qt::AlignCenter);
    LabelCode->setToolTip(QStringLiteral("Обновить защитный код"));
    LabelCode->setCursor(Qt::PointingHandCursor);
    // Without its own background fill the label would not show the Window colour that
    // UpdateOkSecondPage sets to mark a matching code.
    LabelCode->setAutoFillBackground(true);
    LabelCode->setMinimumWidth(170);
    LabelCode->setMargin(4);
    {
        QFont f(QStringLiteral("Liberation Mono"));
        // The new font object starts with the default size, so the size is taken from the label's
        // font and enlarged.
        f.setPointSizeF(LabelCode->font().pointSizeF() * 1.3);
        f.setBold(true);
        LabelCode->setFont(f);
    }
    EditCode = new QLineEdit(TabSheetChange);
    // Equals the length RandomCode asks for. A MakeCode that returns a longer text could not be
    // typed in full, and so could never match.
    EditCode->setMaxLength(12);
    EditCode->setMinimumWidth(170);
    CheckBoxCodeOff = new QCheckBox(QStringLiteral("Выключить защитный код"), TabSheetChange);
    {
        auto* v = new QVBoxLayout(TabSheetChange);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(8);
        v->addWidget(Heading(QStringLiteral("Откат на предыдущий месяц"), TabSheetChange));
        v->addWidget(Note(QStringLiteral("Расчетная дата возвращается на один месяц назад. Начисления, платежи и "
                                         "архив этих месяцев остаются как есть. Операция выполняется только в "
                                         "монопольном режиме."),
                          TabSheetChange));
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Расчетная дата :"), TabSheetChange), 0, 0);
        grid->addWidget(LabelWorkMonth, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Откат на дату :"), TabSheetChange), 1, 0);
        grid->addWidget(LabelBackMonth, 1, 1);
        grid->setColumnStretch(2, 1);
        v->addLayout(grid);
        auto* codeGrid = new QGridLayout;
        codeGrid->addWidget(LabelCode, 0, 0);
        codeGrid->addWidget(new QLabel(QStringLiteral("введите защитный код (с учетом регистра)"), TabSheetChange), 0, 1);
        codeGrid->addWidget(EditCode, 1, 0);
        codeGrid->addWidget(CheckBoxCodeOff, 1, 1);
        codeGrid->setColumnStretch(2, 1);
        v->addLayout(codeGrid);
        v->addStretch(1);
    }

    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnHelp = new QPushButton(Lang(QStringLiteral("Help")), this);
    BitBtnCancel = new QPushButton(Lang(QStringLiteral("Cancel")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnHelp);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    SetDefaultButton(BitBtnOk);

    // Signals are connected only after all controls exist. Adding the first tab and the first
    // month already changes the current index, and a slot called at that moment would use BitBtnOk
    // before it is created.
    connect(CheckBoxReadOnly, &QCheckBox::toggled, this, [this](bool readOnly) {
        SpinEditYear->setEnabled(!readOnly);
        ComboBoxMonth->setEnabled(!readOnly);
    });
    connect(SpinEditYear, &QSpinBox::valueChanged, this, [this] { UpdateOkFirstPage(); });
    connect(ComboBoxMonth, &QComboBox::currentIndexChanged, this, [this] { UpdateOkFirstPage(); });
    // Changing the page this way also runs PageChanged, just as a click on the tab does.
    connect(LabelLinkChange, &QLabel::linkActivated, this, [this] { PageControl->setCurrentWidget(TabSheetChange); });
    // The month closing has its own command; this link only names it.
    connect(LabelLinkEndMonth, &QLabel::linkActivated, this, [] {});
    connect(EditCode, &QLineEdit::textChanged, this, [this] { UpdateOkSecondPage(); });
    connect(CheckBoxCodeOff, &QCheckBox::toggled, this, [this] { UpdateOkSecondPage(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // A QLabel has no clicked signal, so the click that renews the code is caught in eventFilter.
    LabelCode->installEventFilter(this);
}

TFormDateSet::~TFormDateSet() = default;

// The loaded period is set before ShowLoaded, which displays it, and the code is made before the
// window appears, so the second page is ready when it is first opened.
void TFormDateSet::Execute() {
    loaded_ = LoadedPeriodOf(dm_.Month().WorkDate);
    ShowLoaded();
    const double work = dm_.Month().WorkDate;
    LabelWorkMonth->setText(MonthYearText(0, work));
    // No month before the working one: the label stays empty.
    const double back = MonthBefore(work);
    LabelBackMonth->setText(back != 0 ? MonthYearText(0, back) : QString());
    NewCode();
    ScrollContents();
    ShowInMain();
}

// Puts the first page back to its resting state: the loaded period shown, read-only ticked, Ok
// disabled. Edits not yet confirmed are lost. A loaded month outside 1 to 12 is shown as January.
void TFormDateSet::ShowLoaded() {
    // Setting year and month one after the other would otherwise run UpdateOkFirstPage on a
    // half-changed period.
    const QSignalBlocker b1(SpinEditYear), b2(ComboBoxMonth);
    SpinEditYear->setValue(loaded_.Year);
    ComboBoxMonth->setCurrentIndex(loaded_.Month >= 1 && loaded_.Month <= 12 ? loaded_.Month - 1 : 0);
    CheckBoxReadOnly->setChecked(true);
    // Set explicitly because the check box emits toggled only when its state changes; if it was
    // already ticked, its handler does not run.
    SpinEditYear->setEnabled(false);
    ComboBoxMonth->setEnabled(false);
    BitBtnOk->setEnabled(false);
}

// The page test keeps a change on this page from touching Ok while the button belongs to the
// roll-back. With March 2024 loaded, choosing April (index 3, month 4) enables Ok, and going back
// to March disables it.
void TFormDateSet::UpdateOkFirstPage() {
    if (PageControl->currentWidget() != TabSheetSet) return;
    BitBtnOk->setEnabled(SetMonthOkEnabled(SpinEditYear->value(), ComboBoxMonth->currentIndex() + 1, loaded_));
}

// The label's colour follows the typed text on either page, but Ok is set only while the roll-back
// page is current. The colour shows a true match only: switching the code off can enable Ok
// without colouring the label.
void TFormDateSet::UpdateOkSecondPage() {
    const bool match = EditCode->text() == code_;
    QPalette pal = LabelCode->palette();
    pal.setColor(QPalette::Window, match ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Button));
    LabelCode->setPalette(pal);
    if (PageControl->currentWidget() != TabSheetChange) return;
    BitBtnOk->setEnabled(RollBackOkEnabled(EditCode->text(), code_, CheckBoxCodeOff->isChecked()));
}

// The order matters. ShowLoaded disables Ok for both pages, then UpdateOkSecondPage enables it
// again if the roll-back page is now current and its code is already accepted. In reverse order Ok
// would stay disabled despite a correct code.
void TFormDateSet::PageChanged(int) {
    ShowLoaded();
    UpdateOkSecondPage();
}

// The text already typed is left in place, so Ok has to be recomputed: an entry that matched the
// old code no longer matches. An empty MakeCode falls back to RandomCode.
void TFormDateSet::NewCode() {
    code_ = MakeCode ? MakeCode() : RandomCode();
    LabelCode->setText(code_);
    UpdateOkSecondPage();
}

void TFormDateSet::NextPage() {
    // The remainder wraps the last page to the first: with two pages, index 1 gives (1 + 1) % 2 =
    // 0.
    PageControl->setCurrentIndex((PageControl->currentIndex() + 1) % PageControl->count());
}

bool TFormDateSet::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to the release of any mouse button. Returning true ends the event here.
    if (watched == LabelCode && event->type() == QEvent::MouseButtonRelease) {
        NewCode();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf is false for the window itself, hence the separate comparison. It is also
        // false for a child that is a window of its own, so keys pressed in a dialog are not
        // taken.
        const bool mine = w && (w == this || isAncestorOf(w));
        if (mine && (key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            // Both keys move forward; with two pages that is the same as moving back. The focused
            // control does not receive the key, so a spin box does not step as well.
            NextPage();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// Sets Ok without regard to the page's rules, so after switching the buttons on the caller must
// recompute it, as RollBack does with UpdateOkSecondPage.
void TFormDateSet::EnableButtons(bool on) {
    BitBtnOk->setEnabled(on);
    BitBtnHelp->setEnabled(on);
    BitBtnCancel->setEnabled(on);
}

// This method is public and can be called without a click, so the button's state is tested here
// too. For the roll-back this is where the code counts: RollBack itself does not compare it.
void TFormDateSet::OkClick() {
    if (!BitBtnOk->isEnabled()) return;
    if (PageControl->currentWidget() == TabSheetSet) SetWorkingMonth();
    else RollBack();
}

void TFormDateSet::SetWorkingMonth() {
    const int year = SpinEditYear->value();
    const int month = ComboBoxMonth->currentIndex() + 1;
    if (!AskYesNo(BitBtnOk, SetMonthQuestion(ComboBoxMonth->currentText(), year,
                                             Lang(QStringLiteral("Year")))))
        return;
    // Asked before any window is closed, so a refusal leaves the user's other windows open. Value
    // is read only after ShowResult has accepted the result.
    const ModelResult<bool> balances = RegisterHoldsBalances(dm_.Registers());
    if (!ShowResult(BitBtnOk, balances)) return;
    if (balances.Value()) {
        ShowInfo(BitBtnOk, SetMonthRefusedText());
        // Drops the chosen month and disables Ok, so another attempt has to start by clearing
        // read-only again.
        ShowLoaded();
        return;
    }
    form_.CloseAllWindows(objectName());
    // If the write is refused, this window stays open with the chosen year and month, but the
    // other windows are already closed.
    if (!ShowResult(nullptr, WriteWorkingMonth(dm_, year, month))) return;
    CloseWindow();
}

// Works from the session's current working month, not from the label texts. From January 2024 the
// target is 1 December 2023: the archive is looked up as "202312" and the write receives year 2023
// and month 12.
void TFormDateSet::RollBack() {
    const ModelResult<double> rollBack = RollBackDate(dm_.Month().WorkDate);
    if (!ShowResult(BitBtnOk, rollBack)) return;
    const double back = rollBack.Value();
    const TLoadedPeriod previous = LoadedPeriodOf(back);
    // The first six characters of the date key are the "yyyymm" period that ArchiveExists expects.
    const ModelResult<bool> archive = ArchiveExists(dm_.Registers(), DateTimeToKey(0, QString(), back).left(6));
    if (!ShowResult(BitBtnOk, archive)) return;
    if (!archive.Value()) {
        ShowInfo(BitBtnOk, QStringLiteral("Не нахожу архив за ") + MonthYearText(0, back) + QStringLiteral("!!!"));
        return;
    }
    // Counted before the other windows are closed, so that a refusal here does not cost the user
    // their open work.
    if (!OnlyConnectionToDatabase(dm_, BitBtnOk)) return;
    form_.CloseAllWindows(objectName());
    // Keeps Ok, Help and Cancel out of reach while the connections are counted again and the month
    // is written.
    EnableButtons(false);
    // A workstation may have connected while the other windows were closing: counted once more before writing.
    if (!OnlyConnectionToDatabase(dm_, BitBtnOk) ||
        !ShowResult(nullptr, WriteWorkingMonth(dm_, previous.Year, previous.Month))) {
        EnableButtons(true);
        UpdateOkSecondPage();
        return;
    }
    ShowInfo(BitBtnOk, Lang(QStringLiteral("SuccessfulCompletion!")));
    CloseWindow();
}

int TFormDateSet::Year() const { return SpinEditYear->value(); }
// Works on a disabled control too and emits the same signal as a user's edit, so Ok is recomputed.
// A year out of range is clamped: 10000 becomes 9999.
void TFormDateSet::SetYear(int year) { SpinEditYear->setValue(year); }
int TFormDateSet::MonthIndex() const { return ComboBoxMonth->currentIndex(); }
QString TFormDateSet::MonthText() const { return ComboBoxMonth->currentText(); }
void TFormDateSet::SetMonthIndex(int index) { ComboBoxMonth->setCurrentIndex(index); }
bool TFormDateSet::ReadOnlyChecked() const { return CheckBoxReadOnly->isChecked(); }
void TFormDateSet::SetReadOnly(bool on) { CheckBoxReadOnly->setChecked(on); }
bool TFormDateSet::YearEditable() const { return SpinEditYear->isEnabled(); }
bool TFormDateSet::MonthEditable() const { return ComboBoxMonth->isEnabled(); }
int TFormDateSet::Page() const { return PageControl->currentIndex(); }
// A real change of page runs PageChanged and discards first-page edits; setting the page already
// shown does nothing.
void TFormDateSet::SetPage(int index) { PageControl->setCurrentIndex(index); }
QString TFormDateSet::WorkMonthText() const { return LabelWorkMonth->text(); }
QString TFormDateSet::BackMonthText() const { return LabelBackMonth->text(); }
QString TFormDateSet::CodeText() const { return LabelCode->text(); }
// Goes through textChanged, so the colour and Ok follow at once; text beyond 12 characters is cut
// off.
void TFormDateSet::TypeCode(const QString& text) { EditCode->setText(text); }
void TFormDateSet::SetCodeOff(bool on) { CheckBoxCodeOff->setChecked(on); }
void TFormDateSet::FocusCode() { EditCode->setFocus(); }
bool TFormDateSet::OkEnabled() const { return BitBtnOk->isEnabled(); }
bool TFormDateSet::CancelEnabled() const { return BitBtnCancel->isEnabled(); }

void RegisterWorkingMonthWindow(WindowFactory& factory, TForm1& form, TDMform& dm) {
    // The stored function keeps references to the form and the data module, so both must outlive
    // its registration. It returns true whether it finds the window open or makes a new one.
    factory.Register(QLatin1String(winname::kWorkingMonth), [&form, &dm](const QVariantMap&) {
        if (form.ChildActive(QStringLiteral("FORMDATESET"))) return true;
        auto* w = new TFormDateSet(form, dm);
        // A newly built window holds no working month until this call loads and shows it.
        w->Execute();
        return true;
    });
}

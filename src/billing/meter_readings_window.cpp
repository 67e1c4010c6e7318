/*
 * Runs the entry screen for one account's monthly meter readings: it shows the model's rows as
 * controls, passes typed text back and shows what the model decides. A change of account goes
 * through the model first, then the row controls are rebuilt and the panel is refilled; a change
 * of month only redraws the existing controls. Row n on screen is Rows[n - 1], so controls and
 * rows must be replaced together. The flag asking_ keeps message boxes from setting off the checks
 * of a field being left, and read failures are taken from the model once, mostly as the panel is
 * refilled.
 */
#include "billing/meter_readings_window.h"

#include "billing/meter_captions.h"
#include "billing/meter_pictures.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/interface_items.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/model_result.h"
#include "platform/tdatetime.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Text styles of the information panel.
QTextCharFormat Style(const QString& name) {
    // Names are compared exactly, and an unknown one falls through every branch to a default
    // format, so a misspelt style shows as plain text with no error.
    QTextCharFormat f;
    if (name == u"Normal text") {
        f.setFontFamilies({QStringLiteral("Times New Roman")});
        f.setFontPointSize(10);
    } else if (name == u"KeyWord") {
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(10);
        f.setForeground(QColor(0x80, 0, 0));
    } else if (name == u"Red") {
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(12);
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::red);
    } else if (name == u"Itog") {
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(10);
        f.setFontWeight(QFont::Bold);
    } else if (name == u"ItogAll") {
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(12);
        f.setFontWeight(QFont::Bold);
        f.setForeground(QColor(0, 0x80, 0));
    }
    return f;
}

// A cleared document still holds one empty block. The first paragraph reuses it, since inserting a
// block there would leave a blank line on top; later calls insert a block of their own. The
// caller's flag carries this from call to call.
void Paragraph(QTextCursor& c, bool& first, Qt::Alignment align) {
    QTextBlockFormat b;
    b.setAlignment(align);
    if (first) c.setBlockFormat(b);
    else c.insertBlock(b);
    first = false;
}

}  // namespace

// Only builds the fixed controls and wires them. The row area stays empty until BuildRowControls
// runs, and the account, date and title are filled in by Execute.
TFormEnterCount::TFormEnterCount(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEnterCount"), QStringLiteral("mvqpuenter.htm"), parent), dm_(dm), model_(dm) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Лицевой счет"), this));
    EditAccount = new QLineEdit(this);
    EditAccount->setObjectName(QStringLiteral("EditAccount"));
    // Ten characters is the length of a padded account code, the form the model compares and
    // keeps.
    EditAccount->setMaxLength(10);
    EditAccount->setFixedWidth(110);
    header->addWidget(EditAccount);
    ButtonPick = new QToolButton(this);
    ButtonPick->setText(QStringLiteral("..."));
    header->addWidget(ButtonPick);
    ButtonPrior = new QToolButton(this);
    ButtonPrior->setText(QStringLiteral("\u25C4"));
    ButtonNext = new QToolButton(this);
    ButtonNext->setText(QStringLiteral("\u25BA"));
    header->addWidget(ButtonPrior);
    header->addWidget(ButtonNext);
    header->addSpacing(20);
    header->addWidget(new QLabel(QStringLiteral("Дата снятия"), this));
    FrameDate = new QFrame(this);
    // The style sheet set in OnDateTyped selects by this name, so the red stays on the frame and
    // is not inherited by the date field inside it.
    FrameDate->setObjectName(QStringLiteral("FrameDate"));
    auto* frameLayout = new QHBoxLayout(FrameDate);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    EditDate = new QLineEdit(FrameDate);
    // The mask keeps its dots in the text, so a cleared field reads ".." and not an empty string.
    EditDate->setInputMask(QStringLiteral("99.99.9999"));
    EditDate->setFixedWidth(90);
    frameLayout->addWidget(EditDate);
    header->addWidget(FrameDate);
    ButtonToday = new QPushButton(QStringLiteral("Сегодня"), this);
    header->addWidget(ButtonToday);
    header->addStretch(1);
    root->addLayout(header);

    Info = new QTextEdit(this);
    Info->setReadOnly(true);
    Info->setFixedHeight(120);
    // Without focus the panel is skipped by Tab, and a click on it does not count as leaving a
    // value field.
    Info->setFocusPolicy(Qt::NoFocus);
    QPalette pal = Info->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    Info->setPalette(pal);
    root->addWidget(Info);

    RowArea = new QScrollArea(this);
    RowArea->setWidgetResizable(true);
    RowArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(RowArea, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(QStringLiteral("Записать"), this);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Справка"), this);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonClose);
    buttons->addWidget(ButtonHelp);
    root->addLayout(buttons);
    SetDefaultButton(ButtonOk);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { Store(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(ButtonPrior, &QToolButton::clicked, this, [this] { StepAccount(false); });
    connect(ButtonNext, &QToolButton::clicked, this, [this] { StepAccount(true); });
    connect(ButtonPick, &QToolButton::clicked, this, &TFormEnterCount::PickAccount);
    connect(ButtonToday, &QPushButton::clicked, this, [this] {
        // Text set by code does not move the focus, so the date check is called directly here
        // instead of waiting for the field to be left.
        EditDate->setText(DateToStr(tdt::Today()));
        DateLeft();
    });
    connect(EditDate, &QLineEdit::textEdited, this, &TFormEnterCount::OnDateTyped);
    // A typed code of another existing account makes it current at once; an incomplete one waits.
    connect(EditAccount, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The code is padded before it is compared, because the model holds the padded form.
        // Otherwise the current account typed in short form would look like another one, and the
        // rebuild would drop values not yet stored. This handler also runs when code sets the
        // text, which StepAccount relies on.
        const QString code = TLookups::Ret_acc(text.trimmed(), true);
        if (!text.trimmed().isEmpty() && code != model_.AccountCode() && model_.SetAccount(code)) {
            BuildRowControls();
            ShowInfo();
        }
        // After a successful switch ShowInfo has already taken the message, so this shows
        // something only when the lookup itself failed to read.
        ShowResult(nullptr, model_.TakeReadFailure());
    });
    resize(820, 520);
}

// Opens the window on the shell's current account. The row controls are built even when no account
// was found, so that rows_ exists and the panel is put into its empty state.
void TFormEnterCount::Execute(bool lockAccount) {
    setWindowTitle(model_.Caption());
    EditDate->setText(DateToStr(model_.ReadingDate));
    // Despite its name this holds a month, the one the controls were last drawn for; DateLeft
    // compares against it to decide whether to redraw.
    dateAtEntry_ = model_.Month();
    EditAccount->setEnabled(!lockAccount);
    const QString code = Shell().CurrentAccount().Code;
    if (!code.isEmpty() && model_.SetAccount(code)) {
        // The account is already current, so the textChanged handler is kept out. It would take a
        // pending read failure and show it before the rows are built.
        const QSignalBlocker block(EditAccount);
        EditAccount->setText(model_.AccountCode());
    } else {
        EditAccount->setText(code);
    }
    BuildRowControls();
    ShowInfo();
    ScrollContents();
    ShowInMain();
}

// ---- rows

QString TFormEnterCount::AccountText() const { return EditAccount->text(); }
QString TFormEnterCount::DateText() const { return EditDate->text(); }
void TFormEnterCount::SetDateText(const QString& date) { EditDate->setText(date); }
QString TFormEnterCount::InfoText() const { return Info->toPlainText(); }
bool TFormEnterCount::OkEnabled() const { return ButtonOk->isEnabled(); }

// Controls are found by object name under the current container: Rows[0] has Edit1, EditT1 and
// LabelR1. The result is null before the first build and for a number without a row, so callers
// must check it unless the row is known to exist.
QLineEdit* TFormEnterCount::ValueField(int n) const {
    return rows_ ? rows_->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)) : nullptr;
}
QLineEdit* TFormEnterCount::PreviousField(int n) const {
    return rows_ ? rows_->findChild<QLineEdit*>(QStringLiteral("EditT%1").arg(n)) : nullptr;
}
QLabel* TFormEnterCount::VolumeLabel(int n) const {
    return rows_ ? rows_->findChild<QLabel*>(QStringLiteral("LabelR%1").arg(n)) : nullptr;
}

// Must follow each replacement of the model's rows, because the handlers made here keep a row
// index. Deleting the container also removes its layout and the connections of the old fields, so
// no old index can reach the new rows.
void TFormEnterCount::BuildRowControls() {
    // The old rows' controls go with their container.
    delete rows_;
    rows_ = new QWidget;
    rowsLayout_ = new QGridLayout(rows_);
    rowsLayout_->setContentsMargins(5, 10, 5, 5);
    rowsLayout_->setHorizontalSpacing(5);
    rowsLayout_->setVerticalSpacing(6);
    QWidget* previousInChain = EditAccount;
    for (size_t i = 0; i < model_.Rows.size(); ++i) {
        const MeterEntryRow& row = model_.Rows[i];
        const int n = static_cast<int>(i) + 1;
        auto* image = new QLabel(rows_);
        image->setObjectName(QStringLiteral("Image%1").arg(n));
        image->setPixmap(MeterDirectionPicture(IsBackward(row.Direction)));
        image->setToolTip(IsBackward(row.Direction) ? QStringLiteral("Направление движения счетчика \"назад\"")
                                                    : QStringLiteral("Направление движения счетчика \"вперед\""));
        auto* caption = new QLabel(row.Caption(), rows_);
        caption->setObjectName(QStringLiteral("Label%1").arg(n));
        caption->setMinimumWidth(210);
        auto* value = new QLineEdit(rows_);
        value->setObjectName(QStringLiteral("Edit%1").arg(n));
        value->setFixedWidth(100);
        value->setAlignment(Qt::AlignRight);
        // One character more than the digits leaves room for the decimal point: with Digits 9,
        // "123456.789" takes exactly 10.
        value->setMaxLength(row.Digits + 1);
        if (row.Overdue) value->setStyleSheet(QStringLiteral("QLineEdit { background: red; color: white; }"));
        auto* previousCaption = new QLabel(row.PreviousCaption(), rows_);
        previousCaption->setObjectName(QStringLiteral("LabelT%1").arg(n));
        auto* previous = new QLineEdit(rows_);
        previous->setObjectName(QStringLiteral("EditT%1").arg(n));
        previous->setReadOnly(true);
        previous->setFixedWidth(100);
        previous->setAlignment(Qt::AlignRight);
        previous->setFocusPolicy(Qt::NoFocus);
        auto* equals = new QLabel(QStringLiteral(" = "), rows_);
        equals->setObjectName(QStringLiteral("LabelQ%1").arg(n));
        auto* volume = new QLabel(rows_);
        volume->setObjectName(QStringLiteral("LabelR%1").arg(n));
        QFont bold = volume->font();
        bold.setBold(true);
        volume->setFont(bold);
        volume->setMinimumWidth(80);
        rowsLayout_->addWidget(image, static_cast<int>(i), 0);
        rowsLayout_->addWidget(caption, static_cast<int>(i), 1);
        rowsLayout_->addWidget(value, static_cast<int>(i), 2);
        rowsLayout_->addWidget(previousCaption, static_cast<int>(i), 3);
        rowsLayout_->addWidget(previous, static_cast<int>(i), 4);
        rowsLayout_->addWidget(equals, static_cast<int>(i), 5);
        rowsLayout_->addWidget(volume, static_cast<int>(i), 6);
        setTabOrder(previousInChain, value);
        previousInChain = value;
        connect(value, &QLineEdit::textEdited, this, [this, value, i](const QString& text) {
            // A typed "12,5" becomes "12.5" before it reaches the model. Setting the text does not
            // emit textEdited, so the handler does not call itself; the model is given the field's
            // text, not the argument, which still has the comma.
            if (text.contains(QLatin1Char(','))) value->setText(QString(text).replace(',', '.'));
            model_.SetValue(static_cast<int>(i), value->text());
        });
        // Typing only passes the text on; the reading is judged when the field is left or Enter is
        // pressed.
        connect(value, &QLineEdit::editingFinished, this, [this, i] { ValueLeft(static_cast<int>(i)); });
        // ShowRow finds the controls by name, so it can run only after they are named and placed
        // under rows_.
        ShowRow(static_cast<int>(i));
    }
    // An empty column and an empty row after the last take up the spare space, which keeps the
    // meter rows packed at the top left.
    rowsLayout_->setColumnStretch(7, 1);
    rowsLayout_->setRowStretch(static_cast<int>(model_.Rows.size()), 1);
    // The layout has to be in place before the container is handed over. From here the scroll area
    // owns it, and the next build deletes it first.
    RowArea->setWidget(rows_);
    setTabOrder(previousInChain, ButtonOk);
    setTabOrder(ButtonOk, ButtonClose);
    setTabOrder(ButtonClose, ButtonHelp);
}

// Copies one model row into its existing controls. It uses rows_ without a check, so the controls
// must have been built for the current rows.
void TFormEnterCount::ShowRow(int index) {
    const MeterEntryRow& row = model_.Rows[static_cast<size_t>(index)];
    const int n = index + 1;
    // The text is replaced only when it differs, since setting it moves the cursor to the end and
    // clears the undo history.
    if (QLineEdit* v = ValueField(n); v && v->text() != row.Value) v->setText(row.Value);
    if (QLineEdit* p = PreviousField(n)) p->setText(row.PreviousText());
    if (auto* l = rows_->findChild<QLabel*>(QStringLiteral("LabelT%1").arg(n))) l->setText(row.PreviousCaption());
    if (QLabel* r = VolumeLabel(n)) r->setText(row.VolumeText());
}

// Judges one value through the model and shows the outcome: a refusal opens a message box, a
// roll-over only puts a warning in the panel, and both return the focus to the field. A valid or
// empty value just refreshes the totals.
void TFormEnterCount::ValueLeft(int index) {
    // An open message box takes the focus and so ends editing in the field; without the asking_
    // test that would start a second check from inside the first.
    if (asking_ || index < 0 || index >= static_cast<int>(model_.Rows.size())) return;
    const int n = index + 1;
    // A row whose previous field reads "НЕТ" is not judged here; its text is still handed to the
    // model when the readings are stored.
    if (model_.Rows[static_cast<size_t>(index)].NoPreviousShown) return;
    const TReadingCheck check = model_.LeaveValue(index, ValueField(n)->text());
    ShowRow(index);
    if (check.Refused()) {
        // Refused at once: the reason at the field, the focus stays, the row keeps no volume.
        ShowInfo();
        ValueField(n)->setFocus();
        asking_ = true;
        ShowError(ValueField(n), MeterReadingRefusal(check, model_.Rows[static_cast<size_t>(index)].Scale));
        asking_ = false;
        return;
    }
    if (check.Kind == TReadingCheck::RollOver) {
        ShowInfo(QStringLiteral("Неправильное показание счетчика!!!"));
        ValueField(n)->setFocus();
        return;
    }
    ShowInfo();
}

// ---- the panel

void TFormEnterCount::ShowInfo(const QString& message, bool stored) {
    const MeterEntryInfo info = model_.Info(message, stored);
    // Taken after Info, so that a failure met while collecting the panel's data is reported along
    // with earlier ones still waiting.
    ShowResult(nullptr, model_.TakeReadFailure());
    Info->clear();
    // Set before the early return, so the button follows the model even when no account is found
    // and the panel stays empty.
    ButtonOk->setEnabled(info.OkEnabled);
    if (!info.AccountFound) return;
    QTextCursor c(Info->document());
    bool first = true;
    Paragraph(c, first, Qt::AlignLeft);
    c.insertText(QStringLiteral("ФИО   "), Style(QStringLiteral("Itog")));
    c.insertText(info.Holder, Style(QStringLiteral("Normal text")));
    c.insertText(QStringLiteral(", Адрес "), Style(QStringLiteral("Itog")));
    c.insertText(info.Address, Style(QStringLiteral("Normal text")));
    // The red lines come in a fixed order: the caller's message, the first set-up problem, then
    // one line for each overdue meter. Empty texts are skipped so that they leave no blank
    // paragraphs.
    for (const QString& red : QStringList{info.Message, info.Problem} + info.Overdue) {
        if (red.isEmpty()) continue;
        Paragraph(c, first, Qt::AlignHCenter);
        c.insertText(red, Style(QStringLiteral("Red")));
    }
    for (const MeterEntryInfo::Total& t : info.Totals) {
        Paragraph(c, first, Qt::AlignLeft);
        c.insertText(QStringLiteral("Итого по услуге "), Style(QStringLiteral("Normal text")));
        c.insertText(QStringLiteral("\"%1\" ").arg(t.ServiceName), Style(QStringLiteral("KeyWord")));
        c.insertText(QStringLiteral(" = "), Style(QStringLiteral("Normal text")));
        // After storing, the totals turn larger and green, which is the panel's sign that the
        // values were written.
        c.insertText(FloatToText(t.Volume), Style(info.Stored ? QStringLiteral("ItogAll") : QStringLiteral("Itog")));
    }
}

// ---- account and date

bool TFormEnterCount::AccountEntered(const QString& code) {
    const QString padded = TLookups::Ret_acc(code.trimmed(), true);
    // Typing has often made the account current already. Returning here keeps the rows, and the
    // values typed into them, from being rebuilt when the field is merely left.
    if (padded == model_.AccountCode()) return true;
    if (!model_.SetAccount(padded)) {
        // The "not found" message appears only if no read failure was shown, because a failed read
        // does not prove that the account is missing. The former account and its rows stay current
        // in either case.
        if (ShowResult(nullptr, model_.TakeReadFailure()))
            ShowError(EditAccount, MeterCaption("PersAccNotFount") + QStringLiteral(" ") + code);
        EditAccount->setFocus();
        return false;
    }
    BuildRowControls();
    ShowInfo();
    if (QLineEdit* v = ValueField(1)) v->setFocus();
    return true;
}

void TFormEnterCount::StepAccount(bool next) {
    const QString code = model_.NeighbourCode(next);
    ShowResult(nullptr, model_.TakeReadFailure());
    // Setting the text is what switches the account, through the field's textChanged handler. At
    // either end of the list the code is empty and the current account stays.
    if (!code.isEmpty()) EditAccount->setText(code);
}

void TFormEnterCount::PickAccount() {
    TExecute e;
    e.Action = QStringLiteral("command");
    e.ObjectKind = QStringLiteral("file");
    e.ObjectAlias = QStringLiteral("accounts");
    e.Table = QStringLiteral("accounts");
    e.Command = QStringLiteral("list");
    Windows().Open(QLatin1String(winname::kList),
                   {{QStringLiteral("Execute"), QVariant::fromValue(e)},
                    {QStringLiteral("LocateValue"), TLookups::Ret_acc(EditAccount->text().trimmed(), true)},
                    {QStringLiteral("LocateField"), QStringLiteral("code")},
                    {QStringLiteral("CallerName"), objectName()},
                    {QStringLiteral("CallerEdit"), QVariant::fromValue<QObject*>(EditAccount)}});
}

// Colours the frame while typing and leaves the model alone, so a half-typed date moves no rows;
// the date takes effect in DateLeft.
void TFormEnterCount::OnDateTyped() {
    double d = 0;
    const bool valid = TryStrToDate(EditDate->text(), d);
    FrameDate->setStyleSheet(valid ? QString() : QStringLiteral("#FrameDate { background: #FF0000; }"));
}

// Offers the date to the model, which moves the rows when the month changes. A refused date
// returns the focus to the field and leaves the controls as they were.
bool TFormEnterCount::DateLeft() {
    switch (model_.SetReadingDate(EditDate->text())) {
    case TMeterEntryModel::DateCheck::NotDate:
        ShowError(EditDate, CapWrongDate + QStringLiteral("!!!"));
        EditDate->setFocus();
        return false;
    case TMeterEntryModel::DateCheck::OutOfRange:
        ShowError(EditDate, kReadingMonthText);
        EditDate->setFocus();
        return false;
    case TMeterEntryModel::DateCheck::Ok: break;
    }
    // Only another month brings other readings: going from 05.03 to 20.03 redraws nothing, while
    // 02.04 refreshes the title, each row and the panel.
    if (model_.Month() != dateAtEntry_) {
        setWindowTitle(model_.Caption());
        for (int i = 0; i < static_cast<int>(model_.Rows.size()); ++i) ShowRow(i);
        ShowInfo();
    }
    dateAtEntry_ = model_.Month();
    return true;
}

// Takes the texts from the fields, puts the model's questions to the user, then writes. It returns
// true only when the model's store succeeded.
bool TFormEnterCount::Store() {
    if (asking_ || !ButtonOk->isEnabled()) return false;
    // Values typed but not yet left count as typed.
    for (int i = 0; i < static_cast<int>(model_.Rows.size()); ++i)
        if (QLineEdit* v = ValueField(i + 1)) model_.SetValue(i, v->text());
    // Stays set through the questions and the result message, so the focus changes they cause do
    // not start ValueLeft or a second store.
    asking_ = true;
    bool agreed = true;
    while (agreed) {
        // Each answer is recorded by the model, so the next call moves on. A No to a roll-over
        // ends the loop and the store; a No to a deletion keeps that reading and goes on. No
        // question also comes back when a value is refused, and Store then gives the reason.
        const std::optional<TMeterEntryModel::TStoreQuestion> question = model_.NextQuestion();
        if (!question) break;
        agreed = model_.Answer(AskYesNoDefaultNo(nullptr, question->Text));
    }
    // After a No to a roll-over the model's Store is not called at all, so nothing is written and
    // FailedRow still names the row from Answer.
    const bool stored = agreed && ShowResult(nullptr, model_.Store());
    asking_ = false;
    // A reading kept by a No to its deletion shows its value again.
    for (int i = 0; i < static_cast<int>(model_.Rows.size()); ++i) ShowRow(i);
    if (!stored) {
        const int failed = model_.FailedRow;
        if (failed >= 0 && model_.Rows[static_cast<size_t>(failed)].Wrong)
            ShowInfo(QStringLiteral("Неправильное показание счетчика!!!"));
        // With no row to blame FailedRow is -1, so this looks for field 0, finds none and leaves
        // the focus where it is.
        if (QLineEdit* v = ValueField(failed + 1)) v->setFocus();
        return false;
    }
    ShowInfo(QString(), true);
    // The focus returns to the account field, ready for the next code.
    EditAccount->setFocus();
    return true;
}

// Runs the account and date checks when their fields lose the focus. Events are only observed and
// then passed on to the base class.
bool TFormEnterCount::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Remembers whether the latest key was Escape, so that leaving a field by that key does
        // not raise a message about an unfinished entry. The next key press of another kind turns
        // the checks on again.
        escapePressed_ = key->key() == Qt::Key_Escape;
    } else if (event->type() == QEvent::FocusOut && !escapePressed_) {
        // When the focus-out event arrives, Qt already reports the widget that gains the focus, so
        // a move to the close button can be recognised and the code left unchecked. A locked
        // account field is not checked either.
        if (watched == EditAccount && QApplication::focusWidget() != ButtonClose && EditAccount->isEnabled()) {
            if (!EditAccount->text().trimmed().isEmpty()) AccountEntered(EditAccount->text());
        } else if (watched == EditDate) {
            DateLeft();
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

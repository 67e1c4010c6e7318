/*
 * Edits one procedure library through model_: Execute fills the boxes from it, SaveClick copies
 * them back and lets it save, and a refusal is shown at the box it concerns. Execute must follow
 * the constructor; when it returns false nothing could be loaded and the window deletes itself.
 * The caret label follows both the editor's cursor and the find bar's searches. Ctrl+F is caught
 * by an event filter on the editor. The functions after SaveClick let tests read and drive the
 * same widgets.
 */
#include "admin/proc_edit_window.h"

#include "admin/admin_windows.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "shell/field_access.h"
#include "windows/script_highlighter.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

TFormAdminProc::TFormAdminProc(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminProc"), QStringLiteral("mvqadminproc.htm"), parent), dm_(dm) {
    setWindowTitle(Lang("ProceduresFile"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    // Any length is typed (or pasted) as it is: the save refuses what `procedures` cannot hold, by the label.
    commentEdit_ = new QLineEdit(this);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));
    head->addRow(Lang("Name"), nameEdit_);
    head->addRow(Lang("Comment"), commentEdit_);
    layout->addLayout(head);
    editor_ = NewScriptEditor(this);
    editor_->setObjectName(QStringLiteral("scriptEditor"));
    editor_->installEventFilter(this);
    layout->addWidget(editor_, 1);
    findBar_ = new TScriptFindBar(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    TFindMiss miss;
    miss.Title = QStringLiteral("Search complete");
    miss.Text = QStringLiteral("Search string \"%1\" not found");
    miss.Warning = true;
    miss.CaretToSelectionStart = true;
    findBar_->SetMiss(miss);
    layout->addWidget(findBar_);

    auto* bottom = new QHBoxLayout;
    caretLabel_ = new QLabel(this);
    caretLabel_->setObjectName(QStringLiteral("caretLabel"));
    caretLabel_->setMinimumWidth(80);
    caretLabel_->setFrameShape(QFrame::StyledPanel);
    bottom->addWidget(caretLabel_);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    okButton_ = admin::AddOkCancelRow(this, bottom);
    okButton_->setText(Lang("Ok"));
    auto* help = new QPushButton(Lang("Help"), this);
    help->setObjectName(QStringLiteral("helpButton"));
    bottom->addWidget(help);
    // The topic is read at the click, because Execute sets it only after this constructor has run.
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic()); });
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
    // The same rule as CanSave, applied while typing: a name of blanks only turns OK off.
    connect(nameEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton_->setEnabled(!text.trimmed().isEmpty()); });
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateCaret(); });
    connect(findBar_, &TScriptFindBar::Searched, this, [this] { UpdateCaret(); });
}

QSize TFormAdminProc::sizeHint() const { return QSize(780, 520); }

bool TFormAdminProc::Execute(int id, editor::TRecordMode mode) {
    Shell().SetHelpTopic(HelpTopic());
    if (!ShowResult(nullptr, model_.Open(dm_, id, mode))) {
        // The deletion waits for the event loop, so the object outlives this call; the caller must
        // drop its pointer after false.
        deleteLater();
        return false;
    }
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    editor_->setPlainText(model_.Text);
    // Set here as well, because textChanged is not emitted when the loaded name is empty and the
    // box already was.
    okButton_->setEnabled(model_.CanSave());
    UpdateCaret();
    ShowInMain();
    editor_->setFocus();
    return true;
}

// Qt counts blocks and positions from 0, the label from 1, so an empty text shows "1 : 1". A block
// is a whole line of the text, however often it wraps on screen.
void TFormAdminProc::UpdateCaret() {
    const QTextCursor c = editor_->textCursor();
    caretLabel_->setText(QString::number(c.blockNumber() + 1) + QStringLiteral(" : ") +
                         QString::number(c.positionInBlock() + 1));
}

void TFormAdminProc::ShowFind() { findBar_->ShowFor(editor_); }

bool TFormAdminProc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+F does not open the find bar.
        if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            ShowFind();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

bool TFormAdminProc::SaveClick() {
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    model_.Text = editor_->toPlainText();
    const ModelResult<admin::TProcEditModel::Field> saved = model_.Save(dm_);
    if (!saved.Ok()) {
        const admin::TProcEditModel::Field field = saved.Detail();
        // Refusals that concern neither box are shown at OK. The cast gives the branches a common
        // type, which two different widget classes lack.
        QWidget* control = field == admin::TProcEditModel::Field::Name      ? nameEdit_
                           : field == admin::TProcEditModel::Field::Comment ? commentEdit_
                                                                            : static_cast<QWidget*>(okButton_);
        ShowResult(control, saved);
        if (field != admin::TProcEditModel::Field::None) control->setFocus();
        return false;
    }
    CloseWindow();
    return true;
}

// ---------------------------------------------------------------------------------------------- for tests

QWidget* TFormAdminProc::FieldOf(const QString& key) const {
    // This one table of keys serves reading, typing and finding the control, so a new box needs
    // its entry only here.
    return FieldOfKey({{"name", nameEdit_}, {"comment", commentEdit_}, {"content", editor_}}, key);
}

QVariant TFormAdminProc::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminProc::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
const QWidget* TFormAdminProc::Field(const QString& key) const { return FieldOf(key); }

void TFormAdminProc::SetCaret(int line, int column, int length) {
    QTextCursor c(editor_->document()->findBlockByNumber(line - 1));
    c.setPosition(c.position() + column - 1);
    if (length > 0) c.setPosition(c.position() + length, QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
}

void TFormAdminProc::CaretToEnd() { editor_->moveCursor(QTextCursor::End); }

TFormAdminProc::TCaret TFormAdminProc::Caret() const {
    const QTextCursor c = editor_->textCursor();
    const QTextBlock block = editor_->document()->findBlock(c.selectionStart());
    // Where the selection spans lines, selectedText holds U+2029 in place of each line feed.
    return {block.blockNumber() + 1, c.selectionStart() - block.position() + 1, c.selectedText()};
}

QString TFormAdminProc::CaretText() const { return caretLabel_->text(); }

void TFormAdminProc::PressEditorKey(int key, Qt::KeyboardModifiers modifiers) {
    editor_->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // Delivered at once and through the event filter, so Ctrl+F works as from the keyboard. The
    // event carries no text, so a letter key alone types nothing.
    QCoreApplication::sendEvent(editor_, &press);
}

int TFormAdminProc::LineCount() const { return editor_->blockCount(); }
// isHidden asks about the bar itself; isVisible would also be false while the window around it is
// not shown.
bool TFormAdminProc::FindShown() const { return !findBar_->isHidden(); }

bool TFormAdminProc::FindNext(const QString& text, bool wholeWord, bool matchCase, bool backward) {
    findBar_->SetOptions(text, wholeWord, matchCase, backward);
    return findBar_->FindNext();
}

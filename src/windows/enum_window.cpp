// The enumeration window.
#include "windows/enum_window.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/dataset_view.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/window_lookup.h"

#include <array>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using editor::TRecordMode;

namespace {

// The toolbar parents the button and so owns it; the returned pointer is only for wiring and
// enabling. The same text serves as caption and tooltip.
QToolButton* BarButton(QToolBar* bar, const QString& name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

}  // namespace

// Builds the controls and wires them, but reads no rows: that waits for Execute. Clicks and keys
// end in the same few methods (EditClick, OkClick, DeleteClick, SelectClick), which work on data_.
// The cursor is kept twice, in data_ and in the grid: currentRowChanged carries it from the grid
// to data_, SyncGrid carries it back.
TFormSprOne::TFormSprOne(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormSprOne"), QStringLiteral("mvqsprone.htm"), parent), dm_(dm), data_(dm) {
    PanelEnum = new QToolBar(this);
    PanelEnum->setObjectName(QStringLiteral("PanelEnum"));
    PanelEnum->setIconSize(QSize(16, 16));
    SbNew = BarButton(PanelEnum, QStringLiteral("SbNew"), Lang(QStringLiteral("New")), QStyle::SP_FileIcon);
    SbCopy = BarButton(PanelEnum, QStringLiteral("SbCopy"), Lang(QStringLiteral("Copy")), QStyle::SP_FileLinkIcon);
    SbEdit = BarButton(PanelEnum, QStringLiteral("SbEdit"), Lang(QStringLiteral("Edit")),
                       QStyle::SP_FileDialogDetailedView);
    SbDelete = BarButton(PanelEnum, QStringLiteral("SbDelete"), Lang(QStringLiteral("Delete")), QStyle::SP_TrashIcon);
    PanelEnum->addSeparator();
    SbReestr = BarButton(PanelEnum, QStringLiteral("SbReestr"), Lang(QStringLiteral("Report")),
                         QStyle::SP_FileDialogInfoView);
    QAction* selectAction = nullptr;
    {
        PanelEnum->addSeparator();
        SbSelect = new QToolButton(PanelEnum);
        SbSelect->setObjectName(QStringLiteral("SbSelect"));
        SbSelect->setText(Lang(QStringLiteral("Select")));
        SbSelect->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        SbSelect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        SbSelect->setAutoRaise(true);
        // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
        // through the widget itself. The action gets an object name so that Execute can find it
        // again.
        selectAction = PanelEnum->addWidget(SbSelect);
        selectAction->setObjectName(QStringLiteral("SelectAction"));
        selectAction->setVisible(false);
    }
    // The empty expanding widget takes the spare width and so pushes the search field to the right
    // end of the bar.
    auto* spacer = new QWidget(PanelEnum);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    PanelEnum->addWidget(spacer);
    EditFind = new QLineEdit(PanelEnum);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    EditFind->setFixedWidth(180);
    EditFind->setClearButtonEnabled(true);
    EditFind->setPlaceholderText(Lang(QStringLiteral("Find")));
    QAction* go = EditFind->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    connect(go, &QAction::triggered, this, &TFormSprOne::FindText);
    PanelEnum->addWidget(EditFind);

    RzGroupBoxEdit = new QGroupBox(this);
    RzGroupBoxEdit->setObjectName(QStringLiteral("RzGroupBoxEdit"));
    EditCode = new QLineEdit(RzGroupBoxEdit);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setFixedWidth(120);
    // The texts take any length; the save refuses one its column cannot hold, by the field's label.
    EditName = new QLineEdit(RzGroupBoxEdit);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditNameShort = new QLineEdit(RzGroupBoxEdit);
    EditNameShort->setObjectName(QStringLiteral("EditNameShort"));
    EditNameShort->setFixedWidth(200);
    EditComment = new QLineEdit(RzGroupBoxEdit);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    RzButtonOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), RzGroupBoxEdit);
    RzButtonOk->setObjectName(QStringLiteral("RzButtonOk"));
    BitBtnEsc = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Lang(QStringLiteral("Cancel")),
                                RzGroupBoxEdit);
    BitBtnEsc->setObjectName(QStringLiteral("BitBtnEsc"));
    auto* g = new QGridLayout(RzGroupBoxEdit);
    const auto label = [this](const char* key, QWidget* buddy) {
        auto* l = new QLabel(Lang(QLatin1String(key)), RzGroupBoxEdit);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(label("Code", EditCode), 0, 0);
    g->addWidget(EditCode, 0, 1);
    g->addWidget(label("NameShort", EditNameShort), 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(EditNameShort, 0, 3);
    g->addWidget(label("Name", EditName), 1, 0);
    g->addWidget(EditName, 1, 1, 1, 3);
    g->addWidget(label("Comment", EditComment), 2, 0);
    g->addWidget(EditComment, 2, 1, 1, 3);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(RzButtonOk);
    okRow->addWidget(BitBtnEsc);
    g->addLayout(okRow, 3, 0, 1, 4);
    // The labels and the code keep their widths; the space between the code and the short name grows.
    g->setColumnStretch(2, 1);
    // Hidden explicitly, so showing the window later does not bring the panel up with it.
    // PanelOpen reads this state, and only EditClick shows the panel.
    RzGroupBoxEdit->setVisible(false);

    RxDBGrid1 = new QTableView(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setWordWrap(true);
    RxDBGrid1->verticalHeader()->setVisible(false);
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(RxDBGrid1->fontMetrics().height() + 8);
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The header is one and a half rows high: with a font height of 16 a row takes 24 pixels and
    // the header 36.
    RxDBGrid1->horizontalHeader()->setFixedHeight(qRound((RxDBGrid1->fontMetrics().height() + 8) * 1.5));
    // This has to come before the currentRowChanged connection below: a view has no selection
    // model until it has a model, and it gets a new one with each model set.
    AttachDatasetView(*RxDBGrid1, data_.Model());

    auto* status = new QFrame(this);
    status->setObjectName(QStringLiteral("PanelStatus"));
    status->setFrameShape(QFrame::StyledPanel);
    RzFieldStatus1 = new QLabel(status);
    RzFieldStatus1->setObjectName(QStringLiteral("RzFieldStatus1"));
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(6, 2, 6, 2);
    sl->addWidget(RzFieldStatus1);
    sl->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(PanelEnum);
    layout->addWidget(RzGroupBoxEdit);
    layout->addWidget(RxDBGrid1, 1);
    layout->addWidget(status);

    connect(SbNew, &QToolButton::clicked, this, [this] { EditClick(TRecordMode::New); });
    connect(SbCopy, &QToolButton::clicked, this, [this] { EditClick(TRecordMode::Copy); });
    connect(SbEdit, &QToolButton::clicked, this, [this] { EditClick(TRecordMode::Edit); });
    connect(SbDelete, &QToolButton::clicked, this, &TFormSprOne::DeleteClick);
    connect(SbSelect, &QToolButton::clicked, this, &TFormSprOne::SelectClick);
    // The alias is read at the click, not captured here, because it is still unset while the
    // constructor runs.
    connect(SbReestr, &QToolButton::clicked, this, [this] {
        Windows().Open(QLatin1String(winname::kRegisterBuilder), {{QStringLiteral("Enum"), data_.Alias}});
    });
    connect(RzButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnEsc, &QPushButton::clicked, this, &TFormSprOne::CancelClick);
    connect(RxDBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        if (Picking()) SelectClick();
        else if (SbEdit->isEnabled()) EditClick(TRecordMode::Edit);
    });
    connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // SyncGrid's own move of the current cell also arrives here; without the flag it
                // would reload an open panel over the user's input. The current index is invalid
                // when the grid loses its current row, and data_ then keeps its cursor.
                if (syncing_ || !current.isValid()) return;
                data_.SetCurrentRow(current.row());
                // While the panel is open, another row is edited in its place.
                if (PanelOpen()) EditClick(TRecordMode::Edit);
                SetButtonStates();
            });
    // A model reset clears the view's current cell, so the grid is put back on the row that data_
    // holds.
    connect(&data_.Model(), &QAbstractItemModel::modelReset, this, &TFormSprOne::SyncGrid);
    resize(900, 480);
}

QString TFormSprOne::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// Hands the caller's arguments to data_ before Open, which needs the alias and the locate code.
// When Open fails the window still appears, titled with the alias and with no rows, and opened_ is
// not set, so EditClick and DeleteClick return at once.
void TFormSprOne::Execute(const QString& enumAlias, const TAccess& access, const QString& locateCode,
                          const QString& callerName, QLineEdit* callerEdit) {
    data_.Alias = enumAlias;
    data_.Rights = access;
    data_.LocateCode = locateCode;
    data_.CallerName = callerName;
    callerEdit_ = callerEdit;
    const int icons = dm_.Shell().PanelIconSize();
    // Only 16 and 24 are taken over; with another setting the bar keeps the 16 pixels set by the
    // constructor.
    if (icons == 16 || icons == 24) PanelEnum->setIconSize(QSize(icons, icons));
    if (auto* a = PanelEnum->findChild<QAction*>(QStringLiteral("SelectAction"))) a->setVisible(!callerName.isEmpty());
    if (data_.Open()) {
        setWindowTitle(data_.Caption);
        // A length of 0 means no limit is known. Passing it on would make the field refuse every
        // character.
        if (data_.LenKey > 0) EditCode->setMaxLength(data_.LenKey);
        opened_ = true;
    } else {
        setWindowTitle(enumAlias);
    }
    ShowInMain();
    AfterRowsChanged();
    RxDBGrid1->setFocus();
}

// Coming back to the window repaints cursor, count and buttons from the rows already held; the
// database is not read again here.
void TFormSprOne::OnActivate() {
    TWorkWindow::OnActivate();
    if (opened_) AfterRowsChanged();
}

// Asks whether the panel would show if the window did. Plain isVisible() would report a closed
// panel whenever the window itself is hidden.
bool TFormSprOne::PanelOpen() const { return RzGroupBoxEdit->isVisibleTo(const_cast<TFormSprOne*>(this)); }

// The rights take effect through these states: the double click and the F2, Insert, F4, Enter and
// Delete keys test the matching button before acting, since EditClick checks no rights itself.
// Call this after a change of the rows or of opened_.
void TFormSprOne::SetButtonStates() {
    const bool rows = data_.RowCount() > 0;
    SbNew->setEnabled(opened_ && data_.Rights.Insert);
    SbCopy->setEnabled(opened_ && data_.Rights.Edit && rows);
    SbEdit->setEnabled(opened_ && data_.Rights.Edit && rows);
    SbDelete->setEnabled(opened_ && data_.Rights.Delete && rows);
    SbReestr->setEnabled(opened_);
    SbSelect->setEnabled(rows);
}

// Brings the grid to the cursor of data_, never the other way. A row below 0 means there is no
// cursor, and the grid is left alone.
void TFormSprOne::SyncGrid() {
    const int row = data_.CurrentRow();
    if (row < 0 || !RxDBGrid1->selectionModel()) return;
    syncing_ = true;
    // The column the user was in is kept. With no current cell the column is -1, which would give
    // an invalid index, so qMax turns it into 0: cursor row 4 then selects cell (4, 0).
    const QModelIndex at = data_.Model().index(row, qMax(0, RxDBGrid1->currentIndex().column()));
    RxDBGrid1->setCurrentIndex(at);
    RxDBGrid1->scrollTo(at);
    syncing_ = false;
}

void TFormSprOne::AfterRowsChanged() {
    SyncGrid();
    RzFieldStatus1->setText(Lang(QStringLiteral("NumberRecords")) + QStringLiteral(": ") +
                            QString::number(data_.RowCount()));
    SetButtonStates();
}

// Fills and opens the panel for one of three modes. The local mode still tells Copy from New for
// the title and the texts, while mode_ holds what OkClick will save. Edit and Copy need a current
// row, so they do nothing on an empty list.
void TFormSprOne::EditClick(TRecordMode mode) {
    if (!opened_) return;
    if (mode != TRecordMode::New && data_.RowCount() == 0) return;
    mode_ = mode == TRecordMode::Copy ? TRecordMode::New : mode;  // a copy is saved as a new value
    RzGroupBoxEdit->setTitle(Lang(mode == TRecordMode::New    ? QStringLiteral("New")
                                  : mode == TRecordMode::Copy ? QStringLiteral("Copy")
                                                              : QStringLiteral("Edit")));
    // The id is fixed when the panel is filled. A search can move the cursor while the panel is
    // open without reloading it, because SyncGrid mutes the row handler; OK then still updates the
    // row whose values are shown.
    editId_ = data_.CurrentId();
    EditCode->clear();
    EditName->clear();
    EditNameShort->clear();
    EditComment->clear();
    if (mode == TRecordMode::Edit) {
        // New and Copy both propose the next code, as two values may not share one: with 12 as the
        // highest code the field shows 13. NextCode is 0 for codes that are not numeric; the field
        // then stays empty and gets the focus below.
        EditCode->setText(data_.CurrentValue(QStringLiteral("code")));
    } else if (data_.NextCode > 0) {
        EditCode->setText(QString::number(data_.NextCode));
    }
    if (mode != TRecordMode::New) {
        EditName->setText(data_.CurrentValue(QStringLiteral("name")));
        EditNameShort->setText(data_.CurrentValue(QStringLiteral("name_short")));
        EditComment->setText(data_.CurrentValue(QStringLiteral("comment")));
    }
    RzGroupBoxEdit->setVisible(true);
    SetDefaultButton(RzButtonOk);
    (EditCode->text().isEmpty() ? EditCode : EditName)->setFocus();
}

// Returns true only after a committed save. With the panel closed there is nothing to save, so a
// stray call writes nothing.
bool TFormSprOne::OkClick() {
    if (!PanelOpen()) return false;
    const TEnumData::TValues values{EditCode->text(), EditName->text(), EditNameShort->text(), EditComment->text()};
    if (!data_.Save(mode_, editId_, values)) return false;  // the panel keeps the input
    RzGroupBoxEdit->setVisible(false);
    SetDefaultButton(nullptr);
    // Save leaves the cursor on the saved row, so CurrentId() is right for an inserted value too,
    // where editId_ still holds the row that was current when the panel opened.
    dm_.MarkChanged(QStringLiteral("listings"), static_cast<int>(data_.CurrentId()));
    AfterRowsChanged();
    RxDBGrid1->setFocus();
    return true;
}

// Drops the input without asking. The fields keep their text while hidden; EditClick clears them
// before the next use.
void TFormSprOne::CancelClick() {
    RzGroupBoxEdit->setVisible(false);
    SetDefaultButton(nullptr);
    RxDBGrid1->setFocus();
}

// Checks the right and the cursor itself, so it does not depend on the button's state. Nothing is
// deleted until the question is answered with yes.
void TFormSprOne::DeleteClick() {
    if (!opened_ || data_.CurrentRow() < 0 || !data_.Rights.Delete) return;
    const int y = RxDBGrid1->rowViewportPosition(data_.CurrentRow());
    const QString question = Lang(QStringLiteral("Document")) + QStringLiteral(" \"") +
                             data_.CurrentValue(QStringLiteral("name")) + QStringLiteral("\" ") +
                             Lang(QStringLiteral("WillBeRemoved")) + QStringLiteral("!!!");
    if (!AskYesNo(RxDBGrid1, question, 50, y)) return;
    // Taken before the delete, because afterwards the cursor stands on another row. The same text
    // goes to the journal and to the alert.
    const QString info = data_.CurrentInfo();
    if (ShowResult(nullptr, data_.DeleteCurrent(info))) {
        dm_.Shell().ShowAlert(info, Lang(QStringLiteral("DeletedRecord")) + QLatin1Char('"') + windowTitle() + QLatin1Char('"'),
                              100);
    }
    // Runs after a failed delete as well. An open panel is closed because it may show the row that
    // has just gone.
    if (PanelOpen()) CancelClick();
    AfterRowsChanged();
}

// Gives the current value back to the window that asked for it, then closes this one. The caller
// is looked up by name at this moment; if it is not found, nothing is handed over and the window
// closes all the same.
void TFormSprOne::SelectClick() {
    if (data_.CallerName.isEmpty() || data_.CurrentRow() < 0) return;
    const QString code = data_.CurrentValue(QStringLiteral("code"));
    const QString name = data_.CurrentValue(QStringLiteral("name"));
    TWorkWindow* caller = FindWorkWindow(data_.CallerName);
    if (caller && caller != this) {
        ShowWorkWindow(caller);
        if (callerEdit_) {
            // The edit shows the name, while the code travels in the tooltip of its first action
            // and in the ButtonHint property. The text is set last, so a handler of its change
            // already finds the new code.
            if (!callerEdit_->actions().isEmpty()) callerEdit_->actions().first()->setToolTip(code);
            callerEdit_->setProperty("ButtonHint", code);
            callerEdit_->setText(name);
        }
    }
    CloseWindow();
}

// Searches the column the list is sorted by, so the same text can find another row after the sort
// changes. Without a match the grid is not moved.
void TFormSprOne::FindText() {
    if (data_.LocateText(data_.SortField, EditFind->text())) SyncGrid();
    SetButtonStates();
}

bool TFormSprOne::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Qt offers a key press that a widget ignores to its parents in turn. Accepting it only
        // for the focused widget keeps one press from being handled again on its way up.
        if (w && (w == this || isAncestorOf(w)) && w == QApplication::focusWidget() &&
            HandleKey(w, static_cast<QKeyEvent*>(event)))
            return true;
    }
    // Leaving the search field runs the search as Enter does. The event is still passed on, so the
    // field completes its own focus change.
    if (watched == EditFind && event->type() == QEvent::FocusOut && !EditFind->text().isEmpty()) FindText();
    return TWorkWindow::eventFilter(watched, event);
}

// True means the key is used up, false lets the widget have it. The order of the tests matters:
// the search keys work everywhere, then the panel takes its own keys, and only what is left
// reaches the list commands.
bool TFormSprOne::HandleKey(QWidget* target, QKeyEvent* event) {
    const int key = event->key();
    // Keypad keys carry an extra modifier. Without removing it, Enter on the keypad would fail the
    // NoModifier test and not count as Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool grid = target == RxDBGrid1;
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    const bool panel = RzGroupBoxEdit->isAncestorOf(target);
    if ((key == Qt::Key_F && mods == Qt::ControlModifier) || (key == Qt::Key_F6 && mods == Qt::NoModifier)) {
        EditFind->setFocus();
        return true;
    }
    if (key == Qt::Key_Escape && panel) {
        CancelClick();
        return true;
    }
    if (enter && target == EditFind) {
        FindText();
        RxDBGrid1->setFocus();
        return true;
    }
    // Keys typed in the panel stop here, so F2 or F4 in a field cannot refill the panel over
    // unsaved input, and Delete there edits text instead of removing a row.
    if (panel) {
        if (enter && target == EditComment) {
            RzButtonOk->click();
            return true;
        }
        return false;  // Enter moves on, Ctrl+Enter presses OK
    }
    if (grid && key == Qt::Key_Delete && mods == Qt::NoModifier) {
        // The key is used up even when the button is disabled; the same holds for F2, Insert and
        // F4 below.
        if (SbDelete->isEnabled()) DeleteClick();
        return true;
    }
    if (mods == Qt::NoModifier && (key == Qt::Key_F2 || key == Qt::Key_Insert)) {
        if (SbNew->isEnabled()) EditClick(TRecordMode::New);
        return true;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F4) {
        if (SbEdit->isEnabled()) EditClick(TRecordMode::Edit);
        return true;
    }
    // A focused button keeps Enter for itself. Elsewhere outside the panel Enter opens the current
    // row for editing, except in the grid while picking, where it selects the value.
    if (enter && (grid || !qobject_cast<QAbstractButton*>(target))) {
        if (grid && Picking()) SelectClick();
        else if (SbEdit->isEnabled()) EditClick(TRecordMode::Edit);
        return true;
    }
    // Shift is allowed, so capitals can be typed; combinations with Ctrl or Alt are left to
    // others. Arrows and similar keys carry no printable text and fall through to the grid.
    if (grid && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && event->text().size() == 1 &&
        event->text()[0].isPrint()) {
        // Letters and digits typed within the pause of the settings are searched together in the sort column.
        const QChar ch = event->text()[0];
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A space or a punctuation mark ends the current search word and is not searched for.
        if (!ch.isLetterOrNumber()) {
            searchBuffer_.clear();
            return true;
        }
        const qint64 wait = dm_.Shell().TypeAheadPauseMs();
        // The pause counts from the first character of the word, not from the last. With a pause
        // of 1000 ms and keys at 0, 600 and 1200 ms, the third finds 1200 > 1000, clears the
        // buffer and starts a new word.
        if (now - searchStart_ > wait) searchBuffer_.clear();
        if (searchBuffer_.isEmpty()) searchStart_ = now;
        searchBuffer_ += ch;
        // The field only mirrors the buffer, as a change of its text starts no search here. A
        // character without a match stays in the buffer, so the following ones extend the same
        // text until the pause has passed.
        EditFind->setText(searchBuffer_);
        if (data_.LocateText(data_.SortField, searchBuffer_)) SyncGrid();
        return true;
    }
    return false;
}

// The factory keeps the lambda, which holds dm by reference, so the session has to outlive the
// registration. Each call creates a new window.
void RegisterEnumerationWindow(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kEnumeration), [&dm](const QVariantMap& args) {
        auto* w = new TFormSprOne(dm);
        const TExecute exec = args.value(QStringLiteral("Execute")).value<TExecute>();
        QString alias = args.value(QStringLiteral("Table")).toString();
        // The Table argument wins; the alias inside Execute is used only when Table is missing or
        // empty.
        if (alias.isEmpty()) alias = exec.ObjectAlias;
        // The edit travels as a QObject pointer. A missing argument or an object that is not a
        // QLineEdit gives null, and SelectClick then skips the hand-over.
        auto* edit = qobject_cast<QLineEdit*>(args.value(QStringLiteral("CallerEdit")).value<QObject*>());
        w->Execute(alias, exec.Access, args.value(QStringLiteral("LocateCode")).toString(),
                   args.value(QStringLiteral("CallerName")).toString(), edit);
        return true;
    });
}

// The array is indexed by the enum's value, so a change to the order or number of Field's values
// has to be made here too; a swapped pair would still compile and reach the wrong edit.
QLineEdit* TFormSprOne::FieldEdit(Field field) const {
    const std::array<QLineEdit*, 4> edits{EditCode, EditName, EditNameShort, EditComment};  // in Field's order
    return edits[static_cast<size_t>(field)];
}

QString TFormSprOne::FieldText(Field field) const { return FieldEdit(field)->text(); }
void TFormSprOne::SetFieldText(Field field, const QString& text) { FieldEdit(field)->setText(text); }
int TFormSprOne::CodeMaxLength() const { return EditCode->maxLength(); }
QString TFormSprOne::PanelTitle() const { return RzGroupBoxEdit->title(); }
QString TFormSprOne::StatusText() const { return RzFieldStatus1->text(); }
bool TFormSprOne::NewEnabled() const { return SbNew->isEnabled(); }
bool TFormSprOne::DeleteEnabled() const { return SbDelete->isEnabled(); }
// Acts as a click does: the change of the current row goes through the row handler, which moves
// the cursor of data_ and reloads an open panel. Choosing the row that is already current triggers
// nothing.
void TFormSprOne::ClickRow(int row) { RxDBGrid1->setCurrentIndex(data_.Model().index(row, 1)); }

// The focus is set first because eventFilter handles keys only for the focused widget. sendEvent
// delivers at once and does not take ownership, so the event may live on the stack.
void TFormSprOne::KeyInGrid(int key, const QString& text) {
    RxDBGrid1->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(RxDBGrid1, &press);
}

int TFormSprOne::SortSection() const { return RxDBGrid1->horizontalHeader()->sortIndicatorSection(); }
// Only fills the field; the search runs with FindText, on Enter or when the field loses the focus.
void TFormSprOne::SetFindText(const QString& text) { EditFind->setText(text); }

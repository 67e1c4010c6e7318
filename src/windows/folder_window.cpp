// The folder dialogs.
#include "windows/folder_window.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <array>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {


// Provides two dialogs on top of TFolderData: one creates or edits a folder, the other moves a row
// into a folder picked from a tree. The registered factory functions create a window and call its
// Execute, which makes the data object, reads what the dialog needs and shows the window only if
// that worked. Execute must therefore come before OkClick, which uses the data object and the ids
// stored there. OkClick hands the input to TFolderData; a refusal leaves the window open, while
// success marks the table as changed and closes it.
QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---- the add-folder window

TFormAddFolder::TFormAddFolder(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAddFolder"), QStringLiteral("mvqaddfolder.htm"), parent), dm_(dm) {
    // The title for a new folder; Execute replaces it when an existing one is edited.
    setWindowTitle(Lang(QStringLiteral("CreateGroup")));
    LabelCode = new QLabel(Lang(QStringLiteral("Code")), this);
    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    // Limits typing to whole numbers. The range starts at 1 because 0 stands for the top level as
    // a parent, and ends at INT_MAX because OkClick passes the saved id on as an int.
    EditCode->setValidator(new QIntValidator(1, INT_MAX, EditCode));
    EditCode->setMaximumWidth(120);
    LabelCode->setBuddy(EditCode);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditNameShort = new QLineEdit(this);
    EditNameShort->setObjectName(QStringLiteral("EditNameShort"));
    // The short name and the comment take any length as typed (or pasted): the save refuses what the table's
    // column cannot hold.
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Lang(QStringLiteral("Cancel")), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    SetDefaultButton(BitBtn1);

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupBoxFolder"));
    auto* g = new QGridLayout(box);
    // The edits and the code label were created as children of the window; adding them to the
    // box's layout makes them children of the box.
    g->addWidget(LabelCode, 0, 0);
    g->addWidget(EditCode, 0, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(Lang(QStringLiteral("Name")), box), 1, 0);
    g->addWidget(EditName, 1, 1);
    g->addWidget(new QLabel(Lang(QStringLiteral("NameShort")), box), 2, 0);
    g->addWidget(EditNameShort, 2, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(Lang(QStringLiteral("Comment")), box), 3, 0);
    g->addWidget(EditComment, 3, 1);
    g->setColumnStretch(1, 1);
    EditNameShort->setFixedWidth(200);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addStretch(1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtnCancel));

    connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &TWorkWindow::CloseWindow);
    resize(460, 200);
}

QString TFormAddFolder::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// The arguments are stored because OkClick builds its save from them later. A false return means
// the window was not shown, and the caller has to dispose of it.
bool TFormAddFolder::Execute(const QString& table, qint64 parentId, qint64 recordId, editor::TRecordMode mode, bool hasCode) {
    data_ = std::make_unique<TFolderData>(dm_, table);
    mode_ = mode;
    parentId_ = parentId;
    recordId_ = recordId;
    hasCode_ = hasCode;
    // A new folder gets no text for the short name and comment below, so they must be emptied
    // here. The code needs no clearing, as both branches set it.
    EditName->clear();
    EditNameShort->clear();
    EditComment->clear();
    const ModelResult<TFolderData::TFolderStart> read = data_->StartFolder(mode, recordId);
    // A failed read is reported here, and read.Value() is used only after this test.
    if (!ShowResult(nullptr, read)) return false;
    const TFolderData::TFolderStart& start = read.Value();
    // A width of 0 means the table does not tell. Passing it on would leave an edit that accepts
    // no characters at all, so the default length stays in that case.
    if (start.CodeLength > 0) EditCode->setMaxLength(start.CodeLength);
    if (mode == editor::TRecordMode::Edit) {
        // Tested before Found, because StartFolder does not read the row when a column is missing;
        // the other order would report an existing folder as not found.
        if (!start.Missing.isEmpty()) {
            ShowMessage(Lang(QStringLiteral("NotFindItem")) + QStringLiteral(" \"") + start.Missing + QStringLiteral("\"!!!"));
            return false;
        }
        if (!start.Found) {
            ShowMessage(Lang(QStringLiteral("NotFound")) + QStringLiteral(" \"") + QString::number(recordId) +
                        QStringLiteral("\"!!!"));
            return false;
        }
        const TFolderData::TFolderRow& row = start.Row;
        EditCode->setText(QString::number(row.Id));
        EditName->setText(row.Name);
        EditNameShort->setText(row.NameShort);
        EditComment->setText(row.Comment);
        setWindowTitle(Lang(QStringLiteral("EditFolder")) + QStringLiteral(" \"") + row.Name + QLatin1Char('"'));
    } else {
        // A suggested name, selected further down so that the first key typed replaces it.
        EditName->setText(Lang(QStringLiteral("NewFolder")));
        // The proposed code is one above the largest id read, so 17 is offered when the largest is
        // 16. With the code shown, the user can change it before saving.
        EditCode->setText(QString::number(start.NextId));
    }
    // Without a code the field is hidden but still filled, and OkClick passes its text along:
    // SaveFolder uses it for unique columns even when `id` is not written.
    LabelCode->setVisible(hasCode);
    EditCode->setVisible(hasCode);
    // Shown last, after the checks have passed and the fields are filled, so a failed start leaves
    // no half-filled window on screen.
    ShowInMain();
    EditName->setFocus();
    EditName->selectAll();
    return true;
}

// Checks the texts first and saves second, so a text that is too long is reported at its own field
// before anything is written. Each failure returns with the window open and the input kept.
bool TFormAddFolder::OkClick() {
    TFolderData::TSave save;
    save.Mode = mode_;
    save.ParentId = parentId_;
    save.RecordId = recordId_;
    save.HasCode = hasCode_;
    save.Code = EditCode->text();
    save.Name = EditName->text();
    save.NameShort = EditNameShort->text();
    save.Comment = EditComment->text();
    const ModelResult<TFolderData::TTextsCheck> texts = data_->CheckTexts(save);
    // Covers a check that could not be made, such as a failed read of the columns. A text that
    // does not fit is a successful result with a filled Refusal, handled next.
    if (!ShowResult(nullptr, texts)) return false;
    if (!texts->Refusal.isEmpty()) {
        // With a refusal present there are two candidates, so whatever is not the short name is
        // the comment.
        QLineEdit* field = texts->Which == TFolderData::FolderText::NameShort ? EditNameShort : EditComment;
        ShowError(field, texts->Refusal);
        field->setFocus();
        return false;
    }
    const ModelResult<qint64> saved = data_->SaveFolder(save);
    // A refused save carries a message but no field, so it is shown at the code edit, which also
    // gets the focus.
    if (!ShowResult(EditCode, saved)) {
        EditCode->setFocus();
        return false;
    }
    // Uses the id that was saved, not recordId_: a new folder has just received its id, and an
    // edit may have changed it.
    dm_.MarkChanged(data_->Table(), static_cast<int>(saved.Value()));
    CloseWindow();
    return true;
}

// ---- the move window

TFormMoveInFolder::TFormMoveInFolder(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormMoveInFolder"), QStringLiteral("mvqmoveinfolder.htm"), parent), dm_(dm),
      folders_([this](qint64 id) { return subFolders_.value(id); }) {
    setWindowTitle(Lang(QStringLiteral("MoveFolder")));
    LabelName = new QLabel(this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    QFont bold = LabelName->font();
    bold.setBold(true);
    LabelName->setFont(bold);
    LabelSelect = new QLabel(Lang(QStringLiteral("SelectFolder")), this);
    LabelSelect->setObjectName(QStringLiteral("LabelSelect"));
    TreeFolders = new QTreeView(this);
    TreeFolders->setObjectName(QStringLiteral("TreeFolders"));
    // The model gets its sub-folders through the callback set in the constructor, which looks them
    // up in subFolders_. An id without an entry yields an empty list, meaning no sub-folders, so
    // the tree makes no database query of its own.
    TreeFolders->setModel(&folders_);
    TreeFolders->setHeaderHidden(true);
    RzBitBtnExpand = new QToolButton(this);
    RzBitBtnExpand->setObjectName(QStringLiteral("RzBitBtnExpand"));
    RzBitBtnExpand->setText(Lang(QStringLiteral("Expand")));
    RzBitBtnExpand->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    RzBitBtnExpand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzBitBtnTurn = new QToolButton(this);
    RzBitBtnTurn->setObjectName(QStringLiteral("RzBitBtnTurn"));
    RzBitBtnTurn->setText(Lang(QStringLiteral("Turn")));
    RzBitBtnTurn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    RzBitBtnTurn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Lang(QStringLiteral("Cancel")), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    SetDefaultButton(BitBtn1);

    auto* tools = new QHBoxLayout;
    tools->addWidget(LabelSelect, 1);
    tools->addWidget(RzBitBtnExpand);
    tools->addWidget(RzBitBtnTurn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelName);
    layout->addLayout(tools);
    layout->addWidget(TreeFolders, 1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtnCancel));

    // Keeps the icon in line with the node's state: an open folder while expanded, a closed one
    // after collapsing.
    connect(TreeFolders, &QTreeView::expanded, this, [this](const QModelIndex& node) {
        folders_.SetLook(node, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(TreeFolders, &QTreeView::collapsed, this, [this](const QModelIndex& node) {
        folders_.SetLook(node, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    connect(RzBitBtnExpand, &QToolButton::clicked, TreeFolders, &QTreeView::expandAll);
    connect(RzBitBtnTurn, &QToolButton::clicked, TreeFolders, &QTreeView::collapseAll);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &TWorkWindow::CloseWindow);
    resize(420, 460);
}

// The enum value serves as the index into the array. A field added to or moved within the enum
// needs the same change here, or the lookup returns the wrong edit or reads past the end.
QLineEdit* TFormAddFolder::FieldEdit(Field field) const {
    const std::array<QLineEdit*, 4> edits{EditCode, EditName, EditNameShort, EditComment};  // in Field's order
    return edits[static_cast<size_t>(field)];
}

QString TFormAddFolder::FieldText(Field field) const { return FieldEdit(field)->text(); }
void TFormAddFolder::SetFieldText(Field field, const QString& text) { FieldEdit(field)->setText(text); }
// Unlike setText, insert works at the cursor, replaces the selection and respects the validator
// and the maximum length, so it behaves as a paste by the user would.
void TFormAddFolder::PasteIntoField(Field field, const QString& text) { FieldEdit(field)->insert(text); }
// Asks whether the edit itself was hidden. isVisible would also be false while the window around
// it is not on screen.
bool TFormAddFolder::CodeShown() const { return !EditCode->isHidden(); }
bool TFormAddFolder::IsFieldControl(Field field, const QWidget* control) const { return control == FieldEdit(field); }

QString TFormMoveInFolder::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// Reads the row and the whole folder tree in one go, then fills the model and picks the starting
// folder. As in the other window, false means nothing was shown and the caller disposes of the
// window.
bool TFormMoveInFolder::Execute(const QString& table, qint64 recordId, qint64 selectId) {
    data_ = std::make_unique<TFolderData>(dm_, table);
    recordId_ = recordId;
    selectId_ = selectId;
    const ModelResult<TFolderData::TMoveStart> read = data_->StartMove(recordId);
    if (!ShowResult(nullptr, read)) return false;
    if (!read->Found) {
        ShowMessage(Lang(QStringLiteral("NotFound")) + QStringLiteral(" \"") + QString::number(recordId) +
                    QStringLiteral("\"!!!"));
        return false;
    }
    const TFolderData::TFolderRow& row = read->Row;
    // Chooses the word in front of the name: a folder is a "Group" in any table, another row is a
    // "User" in `users` and a "Name" elsewhere. Table() is in lower case, so the plain comparison
    // is enough.
    const QString kind = row.IsFolder == 1 ? QStringLiteral("Group")
                         : data_->Table() == u"users" ? QStringLiteral("User")
                                                      : QStringLiteral("Name");
    LabelName->setText(Lang(kind) + QStringLiteral(" \"") + row.Name + QLatin1Char('"'));
    folders_.SetFolderLook(style()->standardIcon(QStyle::SP_DirClosedIcon));
    // The root stands for the top level and has id 0, so choosing it and pressing OK moves the row
    // out of all folders.
    folders_.SetRoot(read->RootCaption, 0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    // The whole tree at once, as read, every folder that holds others open.
    subFolders_ = read->SubFolders;
    // Must follow the assignment to subFolders_, since the callback answers from that map while
    // the model loads.
    folders_.LoadAll();
    TreeFolders->expandAll();
    // Folders without sub-folders keep the closed icon, as there is nothing to open below them.
    for (const QModelIndex& node : folders_.NodesInOrder())
        if (folders_.hasChildren(node)) folders_.SetLook(node, style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The root is chosen first as a fallback. If the row's parent is not in the tree, SelectFolder
    // changes nothing and the root stays current.
    TreeFolders->setCurrentIndex(folders_.Root());
    if (row.Parent != 0) SelectFolder(row.Parent);
    ShowInMain();
    TreeFolders->setFocus();
    return true;
}

// Returns false for an id that is not in the tree and leaves the current choice as it was.
bool TFormMoveInFolder::SelectFolder(qint64 folderId) {
    const QModelIndex node = folders_.Find(folderId);
    if (node.isValid()) TreeFolders->setCurrentIndex(node);
    return node.isValid();
}

QString TFormMoveInFolder::NameText() const { return LabelName->text(); }

// An id that is not in the tree counts as not expanded.
bool TFormMoveInFolder::FolderExpanded(qint64 folderId) const {
    const QModelIndex node = folders_.Find(folderId);
    return node.isValid() && TreeFolders->isExpanded(node);
}

// Takes the folder that is current in the tree as the target; the row to move was fixed by
// Execute.
bool TFormMoveInFolder::OkClick() {
    const qint64 target = folders_.IdOf(TreeFolders->currentIndex());
    const ModelResult<TFolderData::MoveEnd> moved = data_->MoveRow(recordId_, target);
    if (moved.Refused()) {
        // A target that is not allowed can be corrected in the tree, so the message appears at the
        // OK button. Database failures come as a plain box.
        if (moved.Detail() == TFolderData::MoveEnd::NotAllowed)
            ShowError(BitBtn1, moved.Message());
        else
            ShowMessage(moved.Message());
    }
    // Also catches the result that is neither refused nor successful, where the missing connection
    // has already been reported; without this test the window would close as if the row had moved.
    if (!moved.Ok()) return false;
    // Passes on the id the caller gave to Execute for selection, which need not be the row that
    // was moved.
    dm_.MarkChanged(data_->Table(), static_cast<int>(selectId_));
    CloseWindow();
    return true;
}

// Both functions keep a reference to dm, so the session must live as long as the factory can call
// them.
void RegisterFolderWindows(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kAddFolder), [&dm](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("n"));
        // Without a usable mode it stops before a window is created, so there is nothing to clean
        // up.
        if (!mode) return false;
        auto* w = new TFormAddFolder(dm);
        // Arguments that are absent fall back to harmless values: a folder of 0 is the top level,
        // an id of 0 suits a new folder, and HasCode is taken as true.
        const bool ok = w->Execute(args.value(QStringLiteral("Table")).toString(),
                                   args.value(QStringLiteral("Folder")).toLongLong(),
                                   args.value(QStringLiteral("Id")).toLongLong(),
                                   *mode,
                                   args.value(QStringLiteral("HasCode"), true).toBool());
        // The window was created without a parent, so after a failed Execute nothing else would
        // delete it. deleteLater leaves the deletion to the event loop.
        if (!ok) w->deleteLater();
        return ok;
    });
    factory.Register(QLatin1String(winname::kMoveFolder), [&dm](const QVariantMap& args) {
        auto* w = new TFormMoveInFolder(dm);
        // "SelectId" is separate from "Id": the first is announced after the move, the second is
        // the row that moves.
        const bool ok = w->Execute(args.value(QStringLiteral("Table")).toString(),
                                   args.value(QStringLiteral("Id")).toLongLong(),
                                   args.value(QStringLiteral("SelectId")).toLongLong());
        if (!ok) w->deleteLater();
        return ok;
    });
}

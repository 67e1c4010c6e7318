// The folder dialogs of tables kept in folders: TFormAddFolder ("CreateGroup") creates a folder or edits one,
// TFormMoveInFolder ("MoveFolder") moves a row into another folder chosen in a tree. Both are work windows,
// freed when closed, and report their change through the data module's data-changed mark, so the list that
// opened them refreshes and stands on the right row when it is activated again. Their decisions live in
// TFolderData (folder_data.h).
#pragma once

#include "shell/work_window.h"
#include "windows/folder_data.h"

class QLabel;
class QLineEdit;
class QTreeView;
class QToolButton;
class TDbSession;
class WindowFactory;

class TFormAddFolder : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAddFolder(TDbSession& dm, QWidget* parent = nullptr);

    // Edit edits the folder RecordId, New (and Copy) makes a new folder in ParentId. HasCode shows the code, the
    // folder's `id`, which the user may change. False (after the message) when the folder cannot be edited; the
    // window is then to be freed.
    bool Execute(const QString& table, qint64 parentId, qint64 recordId, editor::TRecordMode mode, bool hasCode);
    // OK: true when the folder was saved and the window closes; on an error the window stays with the input.
    bool OkClick();

    // ---- test interface: the edits by field
    enum class Field { Code, Name, NameShort, Comment };
    QString FieldText(Field field) const;
    void SetFieldText(Field field, const QString& text);
    // Pastes text at the caret, as a user does.
    void PasteIntoField(Field field, const QString& text);
    bool CodeShown() const;
    // Whether a message box pointing at control points at that field's edit.
    bool IsFieldControl(Field field, const QWidget* control) const;

private:
    QLineEdit* FieldEdit(Field field) const;

    QLabel* LabelCode;
    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditNameShort;
    QLineEdit* EditComment;
    QPushButton* BitBtn1;
    QPushButton* BitBtnCancel;
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    std::unique_ptr<TFolderData> data_;
    editor::TRecordMode mode_ = editor::TRecordMode::New;
    qint64 parentId_ = 0;
    qint64 recordId_ = 0;
    bool hasCode_ = true;
};

class TFormMoveInFolder : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormMoveInFolder(TDbSession& dm, QWidget* parent = nullptr);

    // Opens the tree of the table's folders for moving RecordId; SelectId is the row the list stands on after
    // the move. False (after the message) when the row cannot be read.
    bool Execute(const QString& table, qint64 recordId, qint64 selectId);
    // OK: moves the row into the selected folder (the root is the top level); true when it moved and the window
    // closes.
    bool OkClick();
    // Selects the node of that folder (0 the root); false when the tree has none.
    bool SelectFolder(qint64 folderId);

    // ---- test interface: the row's caption and the tree as shown
    QString NameText() const;
    // The folders' names, depth first from the root.
    QStringList FolderNames() const { return folders_.TextsInOrder(); }
    bool FolderExpanded(qint64 folderId) const;
    // The tree of the table's folders, read level by level.
    TFolderTreeModel& Folders() { return folders_; }

private:

    QLabel* LabelName;
    QLabel* LabelSelect;
    QTreeView* TreeFolders;
    QToolButton* RzBitBtnExpand;
    QToolButton* RzBitBtnTurn;
    QPushButton* BitBtn1;
    QPushButton* BitBtnCancel;
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    std::unique_ptr<TFolderData> data_;
    // The folders as the window read them at its opening: the tree's loader gives each level from here.
    QHash<qint64, QList<TFolderData::TFolderNode>> subFolders_;
    TFolderTreeModel folders_;
    qint64 recordId_ = 0;
    qint64 selectId_ = 0;
};

// Registers "addfolder" (args "Table", "Folder", "Id", "Mode", "HasCode") and "movefolder" (args "Table", "Id",
// "SelectId").
void RegisterFolderWindows(WindowFactory& factory, TDbSession& dm);

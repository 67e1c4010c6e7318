// The folder dialogs' decisions without widgets, for tables kept in folders (rows with `parent`, the id of the
// containing folder, 0 at the top, and `isfolder`, 1 for a folder, 2 for an element): the statements that create
// or edit a folder, the save of a folder with its children when its id changes, the sub-folders of a folder, the
// check that keeps a folder out of its own sub-folders, and the move of a row into another folder.
#pragma once

#include "common/folder_tree_model.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDbSession;

// The column that names a row: "username" for `users`, "name" otherwise.
QString FolderNameField(const QString& table);

// The UPDATE of an edited folder (:id). The folder keeps its parent. With HasCode its id is written from ":code";
// ":name", ":nameshort", ":comment", ":now" ("yyyy-mm-dd hh:mm:ss") and ":author" are bound.
QStringList FolderUpdateLines(const QString& table, bool hasCode);
// The INSERT of a new folder in :parent: with HasCode its id from ":code"; each text column gets an empty text,
// each column with a unique key the bound ":uniquecode" ("folder-<code>"); the rest as in the UPDATE.
QStringList FolderInsertLines(const QString& table, bool hasCode, const QStringList& textColumns,
                              const QStringList& uniqueColumns);

// True when Target is Folder itself or lies inside it: Target's chain of parents (ParentOf gives a row's parent,
// 0 at the top) reaches Folder. A chain that runs in a circle ends the walk.
bool IsInsideFolder(qint64 target, qint64 folder, const std::function<qint64(qint64)>& parentOf);

// What the dialogs do on the database.
class TFolderData {
public:
    TFolderData(TDbSession& dm, const QString& table);

    const QString& Table() const { return table_; }
    const QString& NameField() const { return nameField_; }

    // The largest id + 1: the code a new folder proposes.
    qint64 NextId();
    // The folder's code (its id), name, short name and comment; false when the row is missing.
    struct TFolderRow {
        qint64 Id = 0;
        QString Name, NameShort, Comment;
        int IsFolder = 0;
        qint64 Parent = 0;
    };
    bool ReadRow(qint64 id, TFolderRow& row);
    // The first of the columns a folder needs (`isfolder`, the name column, `name_short`, `comment`) that the
    // table lacks; empty when it has them all.
    QString MissingFolderColumn();

    // Saves a folder in one transaction and gives the saved folder's id. Edit updates RecordId and, when its id
    // changes, moves its children to the new id; New (and Copy) insert a new folder into ParentId. A failure is
    // rolled back and refused with the table's error text and the server's message; Shown without a connection.
    struct TSave {
        editor::TRecordMode Mode = editor::TRecordMode::New;
        qint64 ParentId = 0;
        qint64 RecordId = 0;
        bool HasCode = true;
        QString Code, Name, NameShort, Comment;
    };
    ModelResult<qint64> SaveFolder(const TSave& save);
    // The texts of a folder checked against the table's own columns before a save.
    enum class FolderText { None, NameShort, Comment };
    // Why the short name or the comment does not fit its column of the table (the width the server reports;
    // TextFitRefusal by the field's label), with the text in Which; empty when both fit. Nothing is cut. Raises
    // sql::Error when the columns cannot be read.
    QString TextsRefusal(const TSave& save, FolderText& which);

    // The sub-folders of a folder, ordered by name, each with whether it has sub-folders of its own.
    using TFolderNode = TFolderTreeModel::TFolder;
    QList<TFolderNode> SubFolders(qint64 parent);
    // The parent of a row (0 at the top or when the row is missing).
    qint64 ParentOf(qint64 id);

    // What the folder window opens with, each refused with the server's text when a read fails:
    // the code's width (0 when the table does not say), and for an edit the first folder column the table lacks
    // (Missing; nothing more is read then) or the row (Found false when it is gone); for a new folder the code
    // proposed (NextId).
    struct TFolderStart {
        int CodeLength = 0;
        QString Missing;
        bool Found = false;
        TFolderRow Row;
        qint64 NextId = 0;
    };
    ModelResult<TFolderStart> StartFolder(editor::TRecordMode mode, qint64 recordId);
    // TextsRefusal as a result: the refusal of a text that does not fit (empty when both fit) with its field.
    struct TTextsCheck {
        QString Refusal;
        FolderText Which = FolderText::None;
    };
    ModelResult<TTextsCheck> CheckTexts(const TSave& save);
    // What the move window opens with: the row (Found false when it is gone; nothing more is read then), the
    // table's name for the tree's root, and every folder's sub-folders by the folder's id (0 the top).
    struct TMoveStart {
        bool Found = false;
        TFolderRow Row;
        QString RootCaption;
        QHash<qint64, QList<TFolderNode>> SubFolders;
    };
    ModelResult<TMoveStart> StartMove(qint64 recordId);

    // Moves the row into Target. Refused with NotAllowed as its detail when the row is a folder and Target is the
    // folder itself or one of its sub-folders (the window shows it at its button), and with Failed when the row
    // cannot be read or written (the table's error text and the server's message, shown in a plain box). Shown
    // without a connection.
    enum class MoveEnd { Moved, NotAllowed, Failed };
    ModelResult<MoveEnd> MoveRow(qint64 recordId, qint64 target);

private:
    TDbSession& dm_;
    QString table_;
    QString nameField_;
};

// The record check tree of a CHECKTREE element: the records of a table (folders and elements) or the values of
// an enumeration as a check tree; scripts read the checked records.
#pragma once

#include "common/folder_tree_model.h"
#include "common/form_desc.h"
#include "database/structure_types.h"
#include "windows/tree_frames_model.h"

#include <QGroupBox>
#include <QStringList>

class TDbSession;

class QPushButton;
class QTreeView;

class TFrameFileCheckTree : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrameFileCheckTree(TDbSession* dm, QWidget* parent = nullptr);

    void InitFrame(const TObjInfo& info);
    void LoadTree();
    void SetDesignView();
    // The checked records, each value followed by ",": the id for Field "id", else that column of the record.
    // Empty when no node is unchecked (no restriction).
    void GetChecked(const QString& field, QString& text);
    QString Checked(const QString& field);

    const QString& TableAlias() const { return table_; }
    TFolderTreeModel* Model;  // the nodes of the tree

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeView* Tree;
    QPushButton* ButtonExpand;
    QPushButton* ButtonTurn;

    // The records (or values) under Parent.
    QList<TFolderTreeModel::TFolder> LoadLevel(qint64 parent);
    bool IsList() const;

    TDbSession* dm_;
    QString table_;
    QString filter_;
    QString rootCaption_;
    TFiles files_;
    bool withFolders_ = true;
    QString checkedText_;
};

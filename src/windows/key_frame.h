// The key-selection frame: restricts a report, a register or a bulk operation to part of the housing stock.
// Three keys: the whole company (no restriction), a choice of sectors from the tree table `sector`, or a choice
// of houses picked in the streets window. The choice is a check tree; the host asks for an SQL condition over
// `houses` or `accounts`, or for the names of the chosen sectors or houses.
//
// Picked houses travel as a text of house ids, each followed by "," ("12,15,40,"). The streets window hands
// them back to the host window; the host passes them to its frame when it is next activated (TakePickedHouses).
#pragma once

#include "common/folder_tree_model.h"
#include "platform/sql.h"
#include "windows/tree_frames_model.h"

#include <QGroupBox>
#include <QList>
#include <QString>

class QComboBox;
class QPushButton;
class QToolButton;
class QTreeView;
class TDbSession;
class TFolderTreeModel;

// The kinds of the kind list, by index.
enum TKeyKind { kkCompany = 0, kkListLocality = 1, kkListHouses = 2 };

// The house ids of a picked-houses text, in order; items that are no number are skipped.
QList<int> PickedHouseIds(const QString& pickedHouses);
// The condition a host gets for the checked leaves of the tree: houses as "<field>=<id>" joined by " or ", where
// the field is "houses.id" for the base table `houses` and "accounts.addres" otherwise; sectors as
// "(houses.sector1=<id> )" joined by " or " and followed by a blank. Empty without ids.
QString KeySelectionSql(int kind, const QString& baseTable, const QList<int>& ids);

// A window that keeps the houses picked for its key frame in a field of its own (the streets window hands them
// to it as well as to the data module).
class TPickedHousesTarget {
public:
    virtual ~TPickedHousesTarget() = default;
    virtual void SetPendingHouses(const QString& pickedHouses) = 0;
};

class TFrameKey : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrameKey(TDbSession* dm, QWidget* parent = nullptr);
    ~TFrameKey() override;

    void InitFrame(const QString& caption);
    // Reloads the houses tree when the kind is "ListHouses" and the kind changed or the streets window was
    // opened since the host last looked; clears that mark.
    void CheckPendingHouses();
    // The host's activation: a hand-back of the streets window (a text that is not null, possibly empty) becomes
    // the picked houses and is cleared; then CheckPendingHouses.
    void TakePickedHouses(QString& handedBack);
    void LoadHouses();
    void LoadSectors();
    // Kind "Sql": the condition; "Text": the names joined by ", ". Empty while only the root (or nothing) is in
    // the tree.
    void GetSelection(const QString& kind, QString& text);
    QString Selection(const QString& kind);
    void SetDesignView();
    void FreeItems();
    // Picks the kind as the user does (the kind list).
    void SetKind(int kind);
    int Kind() const;
    // The streets button: opens the streets window as a house picker for the host.
    void StreetsClick();

    QString CallerName;    // the host window's component name
    QString PickedHouses;  // "12,15,40,"
    QString BaseTable = QStringLiteral("accounts");
    bool Pending = false;

    TFolderTreeModel* Model;  // the nodes of the tree

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QComboBox* ComboKind;
    QToolButton* ButtonStreets;
    QPushButton* ButtonExpand;
    QPushButton* ButtonTurn;
    QTreeView* Tree;

    void KindChanged(int index);
    // The level under a node: the picked houses under the root for "ListHouses", else the sectors under Parent.
    QList<TFolderTreeModel::TFolder> LoadLevel(qint64 parent);
    void AddRoot(const QString& captionKey);
    QList<int> CheckedLeafIds();

    TDbSession* dm_;
    bool design_ = false;
};

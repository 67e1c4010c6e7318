#include "database/db_session.h"
// The Indices tab of the table designer: the table's indexes (name, columns, type; unique ones marked, system
// ones in another colour) with New, Edit and Delete, and an edit panel (title, name, columns with a button that
// opens the designer's field picker, OK, Close). Each change runs at once on the table (admin_index_model.h);
// while the table does not exist yet (a new table or a copy before OK) the commands wait and the list is the set
// CREATE TABLE will write.
#pragma once


#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TFormAdminListFields;

namespace admin {
class TAdminRefModel;
}

class TAdminIndexPage : public QWidget {
    Q_OBJECT
public:
    TAdminIndexPage(TDbSession& dm, admin::TAdminRefModel& model, std::function<TFormAdminListFields*()> picker,
                    QWidget* parent);

    // Shows the model's indexes, keeping the selection where it can.
    void Fill();
    void UpdateButtons();
    int Selected() const;
    void Select(int row);

    void NewClick();
    void EditClick();
    bool DeleteClick();
    bool OkClick();
    void PickColumns();
    // Close: the panel goes without a change.
    void CloseClick();
    bool PanelVisible() const;

    // ---- for tests. The panel's boxes ("name", "columns") read and typed as shell/field_access.h does, the state
    // of the commands (the rows the list shows are the model's IndexRows()).
    QString FieldText(const QString& key) const;
    void SetFieldText(const QString& key, const QString& text);
    bool FieldEnabled(const QString& key) const;
    bool NewEnabled() const;
    bool EditEnabled() const;
    bool DeleteEnabled() const;
    bool OkEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateOk();
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    admin::TAdminRefModel& model_;
    std::function<TFormAdminListFields*()> picker_;
    bool editing_ = false;  // the panel edits the selected index (else a new one)
    QTreeView* list_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* columnsEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

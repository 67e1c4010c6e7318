// The Forms tab of the table designer: the table's edit forms and list views ("alias - name"), each group with
// New, Edit and Delete. Edit forms open in the form designer ("formdesigner"), list views in the list-view
// designer ("listviewdesigner"), both through the window factory; New of a list view writes the view first.
// Decisions and writes are in admin_forms_model.h. A table that does not exist yet has no forms to list.
#pragma once

#include "admin/admin_forms_model.h"

#include <QWidget>

#include <functional>

class QListView;
class QPushButton;
class TDbSession;

namespace admin {
class TAdminRefModel;
}

class TAdminFormsPage : public QWidget {
    Q_OBJECT
public:
    TAdminFormsPage(TDbSession& dm, admin::TAdminRefModel& model, std::function<QString()> caption, QWidget* parent);

    // Reads both lists (empty for a table not yet created).
    void Fill();
    // An existing table opened for editing: inserts the default edit form and list view it lacks.
    void AddDefaults();
    // The lists are read again on the designer's next activation after a designer was opened from here.
    void ReloadIfMarked();

    // The lists of edit forms and list views, the selected row of one (-1 for none), a row selected as a click does.
    const admin::TTableFormList& Forms(admin::TFormKind kind) const;
    int SelectedRow(admin::TFormKind kind) const;
    void SelectRow(admin::TFormKind kind, int row);

    bool EditNewClick();
    bool EditEditClick();
    bool EditDeleteClick();
    bool ViewNewClick();
    bool ViewEditClick();
    bool ViewDeleteClick();
    // Whether Delete of the list views is offered (for tests).
    bool ViewDeleteEnabled() const;

private:
    void UpdateButtons();
    // The alias of the selected entry of the list (the first when none is selected); empty when the list is empty.
    QString SelectedAlias(admin::TFormKind kind);
    QListView* ListOf(admin::TFormKind kind) const;
    bool DeleteEntry(admin::TFormKind kind, QPushButton* button);
    bool IsDocument() const;

    TDbSession& dm_;
    admin::TAdminRefModel& model_;
    std::function<QString()> caption_;
    bool reload_ = false;
    admin::TTableFormList editForms_;
    admin::TTableFormList viewForms_;
    QListView* editList_ = nullptr;
    QListView* viewList_ = nullptr;
    QPushButton* editNew_ = nullptr;
    QPushButton* editEdit_ = nullptr;
    QPushButton* editDelete_ = nullptr;
    QPushButton* viewNew_ = nullptr;
    QPushButton* viewEdit_ = nullptr;
    QPushButton* viewDelete_ = nullptr;
};

/*
 * Shows a table's edit forms and list views in two like groups and turns button presses into
 * designer windows or database writes. Fill reads both lists into editForms_ and viewForms_, whose
 * row models the list widgets show, and UpdateButtons then derives the button states from the
 * counts. Commands on an existing entry get their target from SelectedAlias, which also sets
 * reload_. A designer may change what the lists show, so ReloadIfMarked fills them again later if
 * that mark is set.
 */
#include "admin/admin_forms_page.h"

#include "admin/admin_ref_model.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/model_result.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace admin;

// Nothing is read from the database here. Both lists are still empty when UpdateButtons runs at
// the end, so Edit and Delete start disabled until Fill is called. The session and the model are
// held by reference and must outlive the page.
TAdminFormsPage::TAdminFormsPage(TDbSession& dm, TAdminRefModel& model, std::function<QString()> caption, QWidget* parent)
    : QWidget(parent), dm_(dm), model_(model), caption_(std::move(caption)) {
    auto* layout = new QVBoxLayout(this);
    // The widget parameters are references to the member pointers, so one call creates a group and
    // stores its list and three buttons in the page.
    const auto group = [this, layout](const char* title, const char* prefix, TTableFormList& forms, QListView*& list,
                                      QPushButton*& n, QPushButton*& e, QPushButton*& d) {
        auto* box = new QGroupBox(Lang(title), this);
        auto* row = new QHBoxLayout(box);
        list = new QListView(box);
        // The prefix keeps object names distinct between the groups: "editForm" gives
        // "editFormList" and "editFormNew", "listView" gives "listViewList" and "listViewNew".
        list->setObjectName(QLatin1String(prefix) + QStringLiteral("List"));
        // The view is tied to the row model once. Later reads change the rows of the same
        // TTableFormList, so the model need not be set again.
        list->setModel(&forms.Rows());
        row->addWidget(list, 1);
        auto* side = new QVBoxLayout;
        const auto button = [box, side, prefix](const QString& text, const char* name) {
            auto* b = new QPushButton(text, box);
            b->setObjectName(QLatin1String(prefix) + QLatin1String(name));
            side->addWidget(b);
            return b;
        };
        n = button(CapNew, "New");
        e = button(CapEdit, "Edit");
        d = button(CapDelete, "Delete");
        side->addStretch(1);
        row->addLayout(side);
        layout->addWidget(box, 1);
    };
    // Both calls must come before the connections below, because the button and list pointers are
    // null until then.
    group("EditForm", "editForm", editForms_, editList_, editNew_, editEdit_, editDelete_);
    group("FormsList", "listView", viewForms_, viewList_, viewNew_, viewEdit_, viewDelete_);
    connect(editNew_, &QPushButton::clicked, this, [this] { EditNewClick(); });
    connect(editEdit_, &QPushButton::clicked, this, [this] { EditEditClick(); });
    connect(editDelete_, &QPushButton::clicked, this, [this] { EditDeleteClick(); });
    connect(viewNew_, &QPushButton::clicked, this, [this] { ViewNewClick(); });
    connect(viewEdit_, &QPushButton::clicked, this, [this] { ViewEditClick(); });
    connect(viewDelete_, &QPushButton::clicked, this, [this] { ViewDeleteClick(); });
    connect(editList_, &QListView::doubleClicked, this, [this] { EditEditClick(); });
    connect(viewList_, &QListView::doubleClicked, this, [this] { ViewEditClick(); });
    UpdateButtons();
}

bool TAdminFormsPage::IsDocument() const { return model_.Kind == QLatin1String("doc"); }

void TAdminFormsPage::Fill() {
    // Cleared before reading, so one Fill uses up the mark even when a read reports an error.
    reload_ = false;
    for (const TFormKind kind : {TFormKind::Edit, TFormKind::List}) {
        TTableFormList& forms = kind == TFormKind::Edit ? editForms_ : viewForms_;
        const int current = SelectedRow(kind);
        // The selection is remembered by its text and not by its row, since rows can move between
        // reads. It has to be taken before Read replaces the entries.
        const QString keep = current >= 0 ? forms.Forms().at(current).Entry() : QString();
        if (model_.IsNewTable()) {
            forms.Clear();
            continue;
        }
        ShowResult(ListOf(kind), forms.Read(dm_, kind, model_.Alias));
        // An entry that moved from row 2 to row 1 stays selected; one that is gone gives a
        // negative row, which max turns into row 0. A failed read of one kind does not stop the
        // loop from reading the other.
        SelectRow(kind, std::max(0, forms.RowOfEntry(keep)));
    }
    UpdateButtons();
}

void TAdminFormsPage::AddDefaults() {
    if (model_.IsNewTable()) return;
    bool edit = false, list = false;
    // The result is only shown, not tested: Fill follows in either case, so the lists show what
    // the database holds.
    ShowResult(nullptr, AddDefaultForms(dm_, model_.Alias, IsDocument(), edit, list));
    Fill();
}

void TAdminFormsPage::ReloadIfMarked() {
    if (reload_) Fill();
}

// Delete needs at least two entries, so the last form of a kind cannot be removed here: with one
// entry Edit is enabled and Delete is not. The New and Delete handlers test these states
// themselves, so a stale state would also change what a direct call does.
void TAdminFormsPage::UpdateButtons() {
    const bool live = !model_.IsNewTable();
    editNew_->setEnabled(live);
    viewNew_->setEnabled(live);
    editEdit_->setEnabled(live && editForms_.Count() > 0);
    viewEdit_->setEnabled(live && viewForms_.Count() > 0);
    editDelete_->setEnabled(live && editForms_.Count() > 1);
    viewDelete_->setEnabled(live && viewForms_.Count() > 1);
}

const TTableFormList& TAdminFormsPage::Forms(TFormKind kind) const {
    return kind == TFormKind::Edit ? editForms_ : viewForms_;
}

QListView* TAdminFormsPage::ListOf(TFormKind kind) const { return kind == TFormKind::Edit ? editList_ : viewList_; }

int TAdminFormsPage::SelectedRow(TFormKind kind) const {
    const QModelIndex current = ListOf(kind)->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TAdminFormsPage::SelectRow(TFormKind kind, int row) {
    ListOf(kind)->setCurrentIndex(Forms(kind).Rows().index(row, 0));
}

// Not a plain getter: it may select the first row, marks the lists for reloading and can show an
// error. The result is also empty when no alias can be taken from the entry's text, so callers
// that open a designer stop on an empty alias.
QString TAdminFormsPage::SelectedAlias(TFormKind kind) {
    const TTableFormList& forms = Forms(kind);
    if (forms.Count() == 0) return {};
    // Makes sure a row is current, because at() below must not be given -1.
    if (SelectedRow(kind) < 0) SelectRow(kind, 0);
    reload_ = true;
    const QString alias = FormAliasOfEntry(forms.Forms().at(SelectedRow(kind)).Entry());
    if (alias.isEmpty()) ShowError(nullptr, Lang("NotFoundDescForm!!!"));
    return alias;
}

bool TAdminFormsPage::EditNewClick() {
    if (!editNew_->isEnabled()) return false;
    // Set here as well, because SelectedAlias is not called when there are no edit forms.
    reload_ = true;
    QString alias = QStringLiteral("main");
    QString mode = QStringLiteral("n");
    // With no form to copy, the question is skipped and the designer gets "main" with mode "n".
    // Otherwise it gets the selected alias, with "c" if the user agrees to copy and "n" if not.
    if (editForms_.Count() > 0) {
        alias = SelectedAlias(TFormKind::Edit);
        mode = AskYesNo(editNew_, Lang("CopyCurrentForm")) ? QStringLiteral("c") : QStringLiteral("n");
    }
    return Windows().Open(QLatin1String(winname::kFormDesigner),
                          {{QStringLiteral("Kind"), QStringLiteral("form")}, {QStringLiteral("Caption"), caption_()},
                           {QStringLiteral("Table"), model_.Alias}, {QStringLiteral("Alias"), alias},
                           {QStringLiteral("Mode"), mode}});
}

bool TAdminFormsPage::EditEditClick() {
    // The button state is not tested here, as a double click comes this way too; an empty list is
    // caught by the empty alias.
    const QString alias = SelectedAlias(TFormKind::Edit);
    if (alias.isEmpty()) return false;
    return Windows().Open(QLatin1String(winname::kFormDesigner),
                          {{QStringLiteral("Kind"), QStringLiteral("form")}, {QStringLiteral("Caption"), caption_()},
                           {QStringLiteral("Table"), model_.Alias}, {QStringLiteral("Alias"), alias},
                           {QStringLiteral("Mode"), QStringLiteral("k")}});
}

// The order matters: the view is written, Fill lists it, its row is selected, and only then can
// ViewEditClick open it as the selected entry.
bool TAdminFormsPage::ViewNewClick() {
    if (!viewNew_->isEnabled()) return false;
    QString source = SelectedAlias(TFormKind::List);
    // Refusing the copy is passed on as an empty source alias.
    if (!AskYesNo(viewNew_, Lang("CopyCurrentForm"))) source.clear();
    const ModelResult<QString> made = NewListView(dm_, model_.Alias, source, IsDocument());
    if (!ShowResult(viewNew_, made)) return false;
    const QString& alias = made.Value();
    Fill();
    // The row is found by its full entry text, so this depends on the new view being listed under
    // the name Lang("New").
    const int row = viewForms_.RowOfEntry(TTableForm{alias, Lang("New")}.Entry());
    if (row >= 0) SelectRow(TFormKind::List, row);
    // This sets reload_ again after Fill cleared it, so changes made in the designer are picked up
    // later.
    return ViewEditClick();
}

bool TAdminFormsPage::ViewEditClick() {
    const QString alias = SelectedAlias(TFormKind::List);
    if (alias.isEmpty()) return false;
    return Windows().Open(QLatin1String(winname::kListViewDesigner),
                          {{QStringLiteral("Table"), model_.Alias}, {QStringLiteral("View"), alias},
                           {QStringLiteral("Mode"), QStringLiteral("e")}, {QStringLiteral("Caller"), QStringLiteral("Admin")},
                           {QStringLiteral("Id"), QString()}});
}

// The model first either refuses or supplies the question to ask; the delete runs only after a
// yes. The button is both the guard and the widget that messages are attached to.
bool TAdminFormsPage::DeleteEntry(TFormKind kind, QPushButton* button) {
    if (!button->isEnabled()) return false;
    const QString alias = SelectedAlias(kind);
    const ModelResult<QString> question = CheckDeleteForm(dm_, kind, model_.Alias, alias);
    if (!ShowResult(button, question)) return false;
    if (!AskYesNo(button, question.Value())) return false;
    if (!ShowResult(button, DeleteForm(dm_, kind, model_.Alias, alias))) return false;
    Fill();
    return true;
}

bool TAdminFormsPage::EditDeleteClick() { return DeleteEntry(TFormKind::Edit, editDelete_); }

bool TAdminFormsPage::ViewDeleteClick() { return DeleteEntry(TFormKind::List, viewDelete_); }

bool TAdminFormsPage::ViewDeleteEnabled() const { return viewDelete_->isEnabled(); }

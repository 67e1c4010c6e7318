#include "admin/admin_forms_page.h"

#include "admin/admin_ref_model.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace admin;

TAdminFormsPage::TAdminFormsPage(TDMform& dm, TAdminRefModel& model, std::function<QString()> caption, QWidget* parent)
    : QWidget(parent), dm_(dm), model_(model), caption_(std::move(caption)) {
    auto* layout = new QVBoxLayout(this);
    const auto group = [this, layout](const char* title, const char* prefix, QListWidget*& list, QPushButton*& n,
                                      QPushButton*& e, QPushButton*& d) {
        auto* box = new QGroupBox(Lang(title), this);
        auto* row = new QHBoxLayout(box);
        list = new QListWidget(box);
        list->setObjectName(QLatin1String(prefix) + QStringLiteral("List"));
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
    group("EditForm", "editForm", editList_, editNew_, editEdit_, editDelete_);
    group("FormsList", "listView", viewList_, viewNew_, viewEdit_, viewDelete_);
    connect(editNew_, &QPushButton::clicked, this, [this] { EditNewClick(); });
    connect(editEdit_, &QPushButton::clicked, this, [this] { EditEditClick(); });
    connect(editDelete_, &QPushButton::clicked, this, [this] { EditDeleteClick(); });
    connect(viewNew_, &QPushButton::clicked, this, [this] { ViewNewClick(); });
    connect(viewEdit_, &QPushButton::clicked, this, [this] { ViewEditClick(); });
    connect(viewDelete_, &QPushButton::clicked, this, [this] { ViewDeleteClick(); });
    connect(editList_, &QListWidget::itemDoubleClicked, this, [this] { EditEditClick(); });
    connect(viewList_, &QListWidget::itemDoubleClicked, this, [this] { ViewEditClick(); });
    UpdateButtons();
}

bool TAdminFormsPage::IsDocument() const { return model_.Kind == QLatin1String("doc"); }

void TAdminFormsPage::Fill() {
    reload_ = false;
    for (auto [kind, list] : {std::pair{TFormKind::Edit, editList_}, std::pair{TFormKind::List, viewList_}}) {
        const QString keep = list->currentItem() ? list->currentItem()->text() : QString();
        list->clear();
        if (model_.IsNewTable()) continue;
        QList<TTableForm> forms;
        QString error;
        if (!ReadTableForms(dm_, kind, model_.Alias, forms, error)) ShowError(list, error);
        for (const TTableForm& f : forms) list->addItem(f.Entry());
        const auto found = list->findItems(keep, Qt::MatchExactly);
        list->setCurrentRow(found.isEmpty() ? 0 : list->row(found.first()));
    }
    UpdateButtons();
}

void TAdminFormsPage::AddDefaults() {
    if (model_.IsNewTable()) return;
    bool edit = false, list = false;
    QString error;
    if (!AddDefaultForms(dm_, model_.Alias, IsDocument(), edit, list, error)) ShowError(nullptr, error);
    Fill();
}

void TAdminFormsPage::ReloadIfMarked() {
    if (reload_) Fill();
}

void TAdminFormsPage::UpdateButtons() {
    const bool live = !model_.IsNewTable();
    editNew_->setEnabled(live);
    viewNew_->setEnabled(live);
    editEdit_->setEnabled(live && editList_->count() > 0);
    viewEdit_->setEnabled(live && viewList_->count() > 0);
    editDelete_->setEnabled(live && editList_->count() > 1);
    viewDelete_->setEnabled(live && viewList_->count() > 1);
}

QString TAdminFormsPage::SelectedAlias(QListWidget* list) {
    if (list->count() == 0) return {};
    if (!list->currentItem()) list->setCurrentRow(0);
    reload_ = true;
    const QString alias = FormAliasOfEntry(list->currentItem()->text());
    if (alias.isEmpty()) ShowError(nullptr, Lang("NotFoundDescForm!!!"));
    return alias;
}

bool TAdminFormsPage::EditNewClick() {
    if (!editNew_->isEnabled()) return false;
    reload_ = true;
    QString alias = QStringLiteral("main");
    QString mode = QStringLiteral("n");
    if (editList_->count() > 0) {
        alias = SelectedAlias(editList_);
        mode = AskYesNo(editNew_, Lang("CopyCurrentForm")) ? QStringLiteral("c") : QStringLiteral("n");
    }
    return Windows().Open(QLatin1String(winname::kFormDesigner),
                          {{QStringLiteral("Kind"), QStringLiteral("form")}, {QStringLiteral("Caption"), caption_()},
                           {QStringLiteral("Table"), model_.Alias}, {QStringLiteral("Alias"), alias},
                           {QStringLiteral("Mode"), mode}});
}

bool TAdminFormsPage::EditEditClick() {
    const QString alias = SelectedAlias(editList_);
    if (alias.isEmpty()) return false;
    return Windows().Open(QLatin1String(winname::kFormDesigner),
                          {{QStringLiteral("Kind"), QStringLiteral("form")}, {QStringLiteral("Caption"), caption_()},
                           {QStringLiteral("Table"), model_.Alias}, {QStringLiteral("Alias"), alias},
                           {QStringLiteral("Mode"), QStringLiteral("k")}});
}

bool TAdminFormsPage::ViewNewClick() {
    if (!viewNew_->isEnabled()) return false;
    QString source = SelectedAlias(viewList_);
    if (!AskYesNo(viewNew_, Lang("CopyCurrentForm"))) source.clear();
    QString alias, error;
    if (!NewListView(dm_, model_.Alias, source, IsDocument(), alias, error)) {
        ShowError(viewNew_, error);
        return false;
    }
    Fill();
    const auto found = viewList_->findItems(TTableForm{alias, Lang("New")}.Entry(), Qt::MatchExactly);
    if (!found.isEmpty()) viewList_->setCurrentItem(found.first());
    return ViewEditClick();
}

bool TAdminFormsPage::ViewEditClick() {
    const QString alias = SelectedAlias(viewList_);
    if (alias.isEmpty()) return false;
    return Windows().Open(QLatin1String(winname::kListViewDesigner),
                          {{QStringLiteral("Table"), model_.Alias}, {QStringLiteral("View"), alias},
                           {QStringLiteral("Mode"), QStringLiteral("e")}, {QStringLiteral("Caller"), QStringLiteral("Admin")},
                           {QStringLiteral("Id"), QString()}});
}

bool TAdminFormsPage::DeleteEntry(TFormKind kind, QListWidget* list, QPushButton* button) {
    if (!button->isEnabled()) return false;
    const QString alias = SelectedAlias(list);
    QString question, error;
    if (!CheckDeleteForm(dm_, kind, model_.Alias, alias, question, error)) {
        ShowError(button, error);
        return false;
    }
    if (!AskYesNo(button, question)) return false;
    if (!DeleteForm(dm_, kind, model_.Alias, alias, error)) {
        ShowError(button, error);
        return false;
    }
    Fill();
    return true;
}

bool TAdminFormsPage::EditDeleteClick() { return DeleteEntry(TFormKind::Edit, editList_, editDelete_); }

bool TAdminFormsPage::ViewDeleteClick() { return DeleteEntry(TFormKind::List, viewList_, viewDelete_); }

bool TAdminFormsPage::ViewDeleteEnabled() const { return viewDelete_->isEnabled(); }

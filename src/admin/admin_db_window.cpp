/*
 * Shows the rows of the model's four tabs in one grid each and sends buttons, keys and double
 * clicks through the same four click methods. The model owns the datasets and the grid models only
 * point at them, so Execute and Refresh unbind a grid before its rows are read again and bind it
 * afterwards. UpdateStatus sets which buttons are enabled from the current row, and the click
 * methods test that state, so a shortcut can do no more than its button. The constructor builds
 * widgets only; Execute reads the rows and shows the window.
 */
#include "admin/admin_db_window.h"

#include "admin/admin_windows.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "shell/dataset_model.h"
#include "shell/dataset_view.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

using namespace admin;

namespace {

TGridColumn Column(const QString& caption, const char* field, int width, bool sort = false) {
    TGridColumn c;
    c.Caption = caption;
    c.Fields = QStringList{QLatin1String(field)};
    c.Width = width;
    c.Sort = sort;
    c.FieldsSort = QLatin1String(field);
    return c;
}

}  // namespace

TFormAdmin::TFormAdmin(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdmin"), QStringLiteral("mvqadmin.htm"), parent), dm_(dm) {
    setWindowTitle(Lang("AdminData"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    newButton_ = button(CapNew, "newButton");
    editButton_ = button(CapEdit, "editButton");
    deleteButton_ = button(CapDelete, "deleteButton");
    copyButton_ = button(CapCopy, "copyButton");
    bar->addStretch(1);
    layout->addLayout(bar);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    const char* captions[kTabCount] = {"Reference", "Enums", "Documents", "Registers"};
    for (int tab = 0; tab < kTabCount; ++tab) {
        auto* grid = new QTableView(tabs_);
        grid->setObjectName(QStringLiteral("grid") + AdminTabType(tab));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        grid->setWordWrap(false);
        auto* rows = new TDatasetModel(this);
        // The alias stays in column 0 and the name in column 1 on every tab, because the sort
        // handler below tells them apart by index. The optional subject column comes after them
        // and shifts only columns that do not sort.
        TGridColumns columns{Column(tab == kTabEnums ? CapIdentifier : CapTable, "alias", 130, true),
                             Column(CapName, "name", 400, true)};
        if (tab != kTabEnums) columns << Column(CapSubject, "ref", 130);
        columns << Column(CapComment, "comment", 150) << Column(CapAuthor, "username", 150);
        rows->SetColumns(columns);
        rows->SetKeyField(QStringLiteral("id"));
        rows->SetSortHandler([this, tab](const QString&, int column, Qt::SortOrder order) {
            const ModelResult<sql::Dataset*> ds = model_.SortBy(
                dm_, tab, column == 1 ? QStringLiteral("name") : QStringLiteral("alias"), order == Qt::DescendingOrder);
            ShowResult(grids_[tab], ds);
            // Typed text is matched against the sort field, so letters typed for the old order are
            // dropped. After a refused sort the handler returns null in place of a dataset.
            search_.Text.clear();
            return ds.ValueOr(nullptr);
        });
        AttachDatasetView(*grid, *rows);
        // The filter sees keys before the grid does, which is how Enter, Insert, Delete and
        // letters become commands instead of grid navigation.
        grid->installEventFilter(this);
        // The title click that may follow a double click is not a sort.
        grid->horizontalHeader()->viewport()->installEventFilter(this);
        connect(grid, &QTableView::doubleClicked, this, [this] {
            titleDisarmed_ = true;
            EditClick();
        });
        grids_[tab] = grid;
        rows_[tab] = rows;
        tabs_->addTab(grid, Lang(captions[tab]));
    }
    layout->addWidget(tabs_, 1);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    layout->addWidget(countLabel_);
    resize(900, 480);

    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(copyButton_, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    // Connected only after all tabs are added: the first addTab already changes the current tab,
    // and UpdateStatus needs the grids, the buttons and the count label.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        search_.Text.clear();
        UpdateStatus();
        if (tab >= 0) grids_[tab]->setFocus();
    });
}

void TFormAdmin::Execute() {
    dm_.SetMarkedRow(0);
    // Open replaces the datasets, so no grid model may still point at an old one.
    for (TDatasetModel* rows : rows_) rows->SetDataset(nullptr);
    // A refusal is shown but does not stop the window from opening; a tab without a dataset counts
    // 0 rows.
    ShowResult(nullptr, model_.Open(dm_));
    for (int tab = 0; tab < kTabCount; ++tab) {
        rows_[tab]->SetDataset(model_.Rows(tab));
        // Open orders by alias ascending, and the header mark has to say the same: column 0 is the
        // alias.
        rows_[tab]->SetSortState(0, Qt::AscendingOrder);
        connect(grids_[tab]->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateStatus(); });
        SelectRow(0);
    }
    tabs_->setCurrentIndex(kTabReference);
    SelectRow(0);
    UpdateStatus();
    dm_.Shell().SetHelpTopic(HelpTopic());
    ScrollContents();
    ShowInMain();
    grids_[kTabReference]->setFocus();
}

int TFormAdmin::CurrentTab() const { return tabs_->currentIndex(); }

void TFormAdmin::SetTab(int tab) { tabs_->setCurrentIndex(tab); }

// With no current cell the first row stands in, so the commands still have a row to act on. An
// empty tab gives -1, for which the model returns an empty alias and id 0.
int TFormAdmin::CurrentRow() const {
    const QModelIndex current = grids_[CurrentTab()]->currentIndex();
    return current.isValid() ? current.row() : (model_.Count(CurrentTab()) > 0 ? 0 : -1);
}

// A row outside the tab is ignored, so callers may pass 0 for an empty tab. The status is updated
// here as well because selecting the row that is already current sends no change signal.
void TFormAdmin::SelectRow(int row) {
    const int tab = CurrentTab();
    if (row < 0 || row >= model_.Count(tab)) return;
    grids_[tab]->setCurrentIndex(rows_[tab]->index(row, 0));
    grids_[tab]->scrollTo(rows_[tab]->index(row, 0));
    UpdateStatus();
}

QString TFormAdmin::CurrentAlias() const { return model_.AliasAt(CurrentTab(), CurrentRow()); }

int TFormAdmin::CurrentId() const { return model_.IdAt(CurrentTab(), CurrentRow()); }

void TFormAdmin::UpdateStatus() {
    const int tab = CurrentTab();
    const QString alias = CurrentAlias();
    const bool any = model_.Count(tab) > 0;
    // New does not ask for a row, so an empty tab can still offer it; the other three commands
    // need one.
    newButton_->setEnabled(TAdminDbModel::CanNew(tab, alias));
    copyButton_->setEnabled(any && TAdminDbModel::CanCopy(tab, alias));
    editButton_->setEnabled(any && TAdminDbModel::CanEdit(alias));
    deleteButton_->setEnabled(any && TAdminDbModel::CanDelete(alias));
    countLabel_->setText(CapNumberRecords + QStringLiteral(": ") + QString::number(model_.Count(tab)));
}

bool TFormAdmin::OpenEditor(editor::TRecordMode mode) {
    const TAdminDbModel::TOpen open = TAdminDbModel::EditorFor(dm_, CurrentTab(), mode, CurrentAlias(), CurrentId());
    if (!open.Error.isEmpty()) {
        ShowError(nullptr, open.Error);
        return false;
    }
    return Windows().Open(open.Window, open.Args);
}

// The enabled test matters for keys and double clicks, which call these methods directly and would
// pass by a disabled button.
bool TFormAdmin::NewClick() { return newButton_->isEnabled() && OpenEditor(editor::TRecordMode::New); }

bool TFormAdmin::CopyClick() { return copyButton_->isEnabled() && OpenEditor(editor::TRecordMode::Copy); }

bool TFormAdmin::EditClick() { return editButton_->isEnabled() && OpenEditor(editor::TRecordMode::Edit); }

bool TFormAdmin::DeleteClick() {
    if (!deleteButton_->isEnabled()) return false;
    const int tab = CurrentTab();
    // Tab and alias are fixed before the question is asked, so the delete hits exactly the table
    // the question named.
    const QString alias = CurrentAlias();
    const ModelResult<QString> question = TAdminDbModel::CheckDelete(dm_, tab, alias);
    if (!ShowResult(deleteButton_, question)) return false;
    if (!AskYesNo(deleteButton_, question.Value())) return false;
    if (!ShowResult(deleteButton_, TAdminDbModel::Delete(dm_, tab, alias))) return false;
    // Its lists and editors have nothing left to show or write.
    dm_.Shell().CloseTableWindows(alias);
    // The rows are still the old ones here, so the row above can give its id: deleting row 4
    // selects the former row 3. For row 0 the id is that of the deleted row itself; it is no
    // longer found after the reload, and Refresh falls back to the first row.
    const int row = std::max(0, CurrentRow() - 1);
    Refresh(model_.IdAt(tab, row));
    return true;
}

void TFormAdmin::TitleClick(int column) {
    // Reads and clears the flag in one step, so a double click suppresses one title click at most.
    if (std::exchange(titleDisarmed_, false)) return;
    rows_[CurrentTab()]->ToggleSort(column);
}

void TFormAdmin::TypeKey(QChar ch, qint64 nowMs) {
    const QString text = search_.Key(ch, nowMs, TypingWaitMs(dm_));
    if (text.isEmpty()) return;
    // Typing "a" and then "b" within the wait looks for "a", then "ab". When nothing matches, the
    // selection stays where it is.
    const int row = model_.Locate(CurrentTab(), text);
    if (row >= 0) SelectRow(row);
}

void TFormAdmin::OnActivate() {
    TWorkWindow::OnActivate();
    // Without a pending change nothing is read, so merely switching windows costs no query and
    // keeps the selection. TAdminEnumModel::SaveHeader is one place that sets both the change mark
    // and the marked row taken here.
    if (!dm_.ChangePending()) return;
    dm_.TakeChange();
    const int id = dm_.TakeMarkedRow();
    Refresh(id);
}

void TFormAdmin::Refresh(int selectId) {
    const int tab = CurrentTab();
    // The id has to be read before the grid is unbound, since CurrentId depends on the current
    // cell and the old rows.
    const int id = selectId > 0 ? selectId : CurrentId();
    // Reopen may free the dataset the grid model points at. If it fails the model keeps the old
    // rows, and the same ones are bound again below.
    rows_[tab]->SetDataset(nullptr);
    ShowResult(grids_[tab], model_.Reopen(dm_, tab));
    rows_[tab]->SetDataset(model_.Rows(tab));
    SelectRow(std::max(0, rows_[tab]->RowOfKey(id)));
    // SelectRow returns early on an empty tab, so this call is what disables the buttons and shows
    // a count of 0 there.
    UpdateStatus();
}

bool TFormAdmin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && titleDisarmed_ &&
        watched == grids_[CurrentTab()]->horizontalHeader()->viewport()) {
        titleDisarmed_ = false;  // the press of this click is dropped: no title click follows
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == grids_[CurrentTab()]) {
        auto* key = static_cast<QKeyEvent*>(event);
        // On the registers tab Insert and Delete are swallowed without effect and Enter goes on to
        // the base class, while F4 and the typing search work on every tab.
        const bool typingTab = CurrentTab() != kTabRegisters;
        switch (key->key()) {
        case Qt::Key_F4: EditClick(); return true;
        case Qt::Key_Insert:
            if (typingTab) NewClick();
            return true;
        case Qt::Key_Delete:
            if (typingTab) DeleteClick();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (typingTab) {
                EditClick();
                return true;
            }
            break;
        default:
            // A key that gives no search character, such as an arrow, is left to the base filter.
            if (const QChar ch = TypedSearchChar(key); !ch.isNull()) {
                TypeKey(ch, QDateTime::currentMSecsSinceEpoch());
                return true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

bool TFormAdmin::NewEnabled() const { return newButton_->isEnabled(); }
bool TFormAdmin::CopyEnabled() const { return copyButton_->isEnabled(); }
bool TFormAdmin::EditEnabled() const { return editButton_->isEnabled(); }
bool TFormAdmin::DeleteEnabled() const { return deleteButton_->isEnabled(); }
QString TFormAdmin::CountText() const { return countLabel_->text(); }

// The callback and the windows it creates hold the session by reference, so the session must
// outlive both.
void RegisterAdministrationWindow(WindowFactory& factory, TDbSession& dm) {
    // One window at a time: a second request brings the open one forward.
    factory.Register(QLatin1String(winname::kAdministration), [&dm](const QVariantMap&) {
        if (Shell().ChildActive(QStringLiteral("FORMADMIN"))) return true;
        (new TFormAdmin(dm))->Execute();
        return true;
    });
}

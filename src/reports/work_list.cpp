/*
 * Builds a list panel, keeps its rows in step with the row a window shows, and opens documents
 * through a work file. Attach must come before Open, which fills the model and selects a row;
 * later moves arrive through the list's signal or ShowRow. Both ask Leave before the shown row
 * changes, then Select records the new id and calls ShowCurrent. The moving_ flag marks list moves
 * made by the code itself, so that they are not taken for the user's.
 */
#include "reports/work_list.h"

#include "common/files_helpers.h"
#include "common/messages.h"
#include "database/db_session.h"
#include "database/read_rows.h"
#include "platform/richdoc/container.h"
#include "reports/document_window.h"
#include "shell/dataset_view.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton* WorkList::AddButton(const QString& text) {
    auto* b = new QToolButton(panel_);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar_->insertWidget(bar_->count() - 1, b);  // before the closing stretch
    return b;
}

// The result is only a handle of plain pointers: the widgets hang under owner by Qt parentage, so
// copying or dropping a WorkList neither duplicates nor frees them.
WorkList MakeWorkList(QWidget* owner, const TGridColumns& columns) {
    WorkList w;
    w.panel_ = new QWidget(owner);
    auto* layout = new QVBoxLayout(w.panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    w.bar_ = new QHBoxLayout;
    w.bar_->addStretch();
    layout->addLayout(w.bar_);
    w.list_ = new QTableView(w.panel_);
    w.model_ = new TDatasetModel(owner);
    w.model_->SetColumns(columns);
    AttachDatasetView(*w.list_, *w.model_);
    w.list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.list_->setSelectionMode(QAbstractItemView::SingleSelection);
    w.list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w.list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    w.list_->horizontalHeader()->setStretchLastSection(true);
    w.list_->verticalHeader()->hide();
    layout->addWidget(w.list_);
    return w;
}

void SelectListRow(QTableView& list, TDatasetModel& model, int id) {
    const int row = model.RowOfKey(id);
    if (row >= 0) list.setCurrentIndex(model.index(row, model.columnCount() - 1));
    else list.setCurrentIndex({});
}

void SetBoldEnabled(QPushButton* button, bool on) {
    button->setEnabled(on);
    QFont f = button->font();
    f.setBold(on);
    button->setFont(f);
}

// ---------------------------------------------------------------------------------------------- rows

WorkRows::WorkRows() = default;
WorkRows::~WorkRows() = default;

void WorkRows::Attach(QTableView* list, TDatasetModel* model) {
    list_ = list;
    model_ = model;
    // Bound to the selection model the view has now; a later setModel on the view would bring a
    // new one without this connection. The lambda holds this object, which must outlive the list's
    // signals.
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, list_, [this] { Chosen(); });
}

bool WorkRows::Open(TDbSession& dm, const QStringList& statement, int positionId, QWidget* messageParent) {
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm, statement);
    if (!ShowResult(messageParent, read)) return false;
    std::unique_ptr<sql::Dataset> rows = std::move(read.Value());
    moving_ = true;
    model_->SetDataset(rows.get());
    // Frees the previous dataset, so it comes after the model has been switched to the new one.
    rows_ = std::move(rows);
    moving_ = false;
    // With ids 3 and 5 listed, a positionId of 7 falls back to 3; an empty list selects -1, and
    // ShowCurrent still runs.
    Select(Lists(positionId) ? positionId : (Count() > 0 ? static_cast<int>(model_->KeyOfRow(0)) : -1));
    return true;
}

int WorkRows::Count() const { return rows_ ? rows_->RecordCount() : 0; }

bool WorkRows::Lists(int id) const { return model_->RowOfKey(id) >= 0; }

int WorkRows::SelectedId() const {
    const QModelIndex i = list_->currentIndex();
    return i.isValid() ? static_cast<int>(model_->KeyOfRow(i.row())) : -1;
}

int WorkRows::SelectedRecNo() const {
    const QModelIndex i = list_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Moves the dataset itself to the current row. The record stays owned by rows_, so the pointer is
// good only until the next successful Open.
sql::Dataset* WorkRows::ShownRow() {
    if (SelectedId() < 0 || !rows_ || !rows_->MoveTo(SelectedRecNo())) return nullptr;
    return rows_.get();
}

void WorkRows::Select(int id) {
    moving_ = true;
    SelectListRow(*list_, *model_, id);
    moving_ = false;
    // Read back from the list instead of copied from id: an id that is not listed leaves no
    // current row and gives -1.
    shownId_ = SelectedId();
    if (ShowCurrent) ShowCurrent();
}

bool WorkRows::ShowRow(int id) {
    if (!Lists(id)) return false;
    if (id == shownId_) return true;
    if (Leave && !Leave()) return false;
    // Saving may have reopened the rows: the row is looked up again.
    Select(id);
    // False when Leave reopened the rows and the wanted id is no longer among them.
    return shownId_ == id;
}

void WorkRows::Chosen() {
    if (moving_) return;
    // The list has already moved when this runs. The id is read before Leave, which may reopen the
    // rows and change the current one: going from 3 to 5, a reopening on 3 still ends on 5.
    const int id = SelectedId();
    if (id == shownId_) return;
    // The row left behind is let go first; the move then goes on to the chosen row. When it is kept the list
    // goes back to it.
    if (Leave && !Leave()) {
        moving_ = true;
        // Select is not used here, so ShowCurrent does not run and the window is left showing the
        // row it kept.
        SelectListRow(*list_, *model_, shownId_);
        moving_ = false;
        return;
    }
    Select(id);
}

// ---------------------------------------------------------------------------------------------- documents

TPrintForm* OpenWorkFileDocument(const richdoc::Document& doc, const QString& fileName, const QString& title,
                                 bool saveBack, QWidget* owner, QTextEdit* target) {
    const QString folder = DatabaseWorkFolder() + QStringLiteral("/Txt");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + fileName;
    QString error;
    if (!richdoc::SaveContainerFile(doc, file, &error)) {
        ShowError(owner, error);
        return nullptr;
    }
    auto* window = new TPrintForm();
    window->setWindowTitle(title);
    window->FileToOpen = file;
    if (saveBack) window->FileToSaveBack = file;
    // The owner must not be null: its object name is read here.
    window->ExecuteOt(owner->objectName(), target);
    return window;
}

/*
 * Shows the sets in a grid and turns buttons, a double click and the Enter key into calls on
 * model_, which owns the rows and decides what is allowed. The constructor only builds the
 * widgets; Execute must follow to read the rows and show the window. A reload detaches the grid's
 * dataset, lets model_ read again, attaches the result, selects a row and sets the buttons. New,
 * copy and edit only open the designer; a later activation picks up what was saved there.
 */
#include "admin/interfaces_window.h"

#include "admin/admin_windows.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

TGridColumn Column(const char* caption, const char* field, int width) {
    TGridColumn c;
    c.Caption = Lang(caption);
    c.Fields = QStringList{QLatin1String(field)};
    c.Width = width;
    return c;
}

}  // namespace

TFormAdminInterfaces::TFormAdminInterfaces(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminInterfaces"), QStringLiteral("mvqadmininter.htm"), parent), dm_(dm) {
    setWindowTitle(Lang("AdminInterfaces"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const char* caption, const char* name) {
        return admin::AddBarButton(this, bar, caption, name);
    };
    newButton_ = button("New", "newButton");
    copyButton_ = button("Copy", "copyButton");
    editButton_ = button("Edit", "editButton");
    deleteButton_ = button("Delete", "deleteButton");
    bar->addStretch(1);
    layout->addLayout(bar);

    grid_ = admin::NewRowGrid(this, "setsGrid");
    rows_ = new TDatasetModel(this);
    rows_->SetColumns({Column("Name", "name", 300), Column("Comment", "comment", 150), Column("Author", "username", 150)});
    // SelectId and SelectedId go through this field, so a selection can be kept by id when a
    // reload moves the rows.
    rows_->SetKeyField(QStringLiteral("id"));
    grid_->setModel(rows_);
    grid_->installEventFilter(this);
    layout->addWidget(grid_, 1);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    layout->addWidget(countLabel_);
    setMinimumWidth(640);
    resize(660, 360);

    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(copyButton_, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { EditClick(); });
}

void TFormAdminInterfaces::Execute() {
    Shell().SetHelpTopic(HelpTopic());
    Refresh(0);
    ShowInMain();
    grid_->setFocus();
}

void TFormAdminInterfaces::Refresh(int selectId) {
    // The current id is read before the dataset is detached, because SelectedId asks the grid for
    // it. After a delete, keep still holds the deleted id and SelectId falls back to the first
    // row.
    const int keep = selectId > 0 ? selectId : SelectedId();
    // model_ owns the dataset and may replace it in Open, so the grid lets go of it first;
    // otherwise it could point at a freed one. When Open fails, the old rows are attached again.
    rows_->SetDataset(nullptr);
    ShowResult(grid_, model_.Open(dm_));
    rows_->SetDataset(model_.Rows());
    // Puts each column back to its defined width, also one the user has dragged.
    for (int c = 0; c < rows_->columnCount(); ++c) grid_->setColumnWidth(c, rows_->Columns()[c].Width);
    SelectId(keep);
    EnableCommands();
}

void TFormAdminInterfaces::SelectId(int id) {
    if (model_.Count() == 0) return;
    // An id that is not in the list is raised to row 0. The return above keeps an empty list from
    // getting there, as it has no such row.
    const int row = std::max(0, rows_->RowOfKey(id));
    grid_->setCurrentIndex(rows_->index(row, 0));
    grid_->scrollTo(rows_->index(row, 0));
}

int TFormAdminInterfaces::SelectedId() const {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || model_.Count() == 0) return 0;
    return int(rows_->KeyOfRow(current.row()));
}

void TFormAdminInterfaces::EnableCommands() {
    copyButton_->setEnabled(model_.CanCopyOrEdit());
    editButton_->setEnabled(model_.CanCopyOrEdit());
    deleteButton_->setEnabled(model_.CanDelete());
    countLabel_->setText(Lang("NumberRecords") + QStringLiteral(": ") + QString::number(model_.Count()));
}

void TFormAdminInterfaces::OnActivate() {
    TWorkWindow::OnActivate();
    // Without a change mark the grid is left alone, so a plain switch between windows keeps its
    // selection and scroll position.
    if (!dm_.ChangePending()) return;
    rows_->SetDataset(nullptr);
    int selectId = 0;
    model_.TakeChange(dm_, selectId);
    rows_->SetDataset(model_.Rows());
    SelectId(selectId > 0 ? selectId : 0);
    EnableCommands();
}

bool TFormAdminInterfaces::OpenDesigner(editor::TRecordMode mode) {
    const bool isNew = mode == editor::TRecordMode::New;
    const int id = isNew ? 0 : SelectedId();
    // Copy and edit need a selected set; a new one goes to the designer with Id 0.
    if (!isNew && id == 0) return false;
    return Windows().Open(QLatin1String(winname::kMenuSetDesigner),
                          {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), editor::LetterOf(mode)}});
}

bool TFormAdminInterfaces::NewClick() {
    if (!AskYesNo(newButton_, Lang("CreateNewInter?"), 10, -10)) return false;
    return OpenDesigner(editor::TRecordMode::New);
}

bool TFormAdminInterfaces::CopyClick() { return model_.CanCopyOrEdit() && OpenDesigner(editor::TRecordMode::Copy); }

// The count is tested here too, because Enter and a double click arrive without passing the
// button's enabled state.
bool TFormAdminInterfaces::EditClick() { return model_.CanCopyOrEdit() && OpenDesigner(editor::TRecordMode::Edit); }

bool TFormAdminInterfaces::DeleteClick() {
    const int id = SelectedId();
    if (!model_.CanDelete() || id == 0) return false;
    // The question is asked only when the delete is allowed at all. Delete checks once more, since
    // a user may be given this set while the question is open.
    const ModelResult<QString> question = model_.CheckDelete(dm_, id);
    if (!ShowResult(deleteButton_, question)) return false;
    if (!AskYesNo(deleteButton_, question.Value())) return false;
    if (!ShowResult(deleteButton_, model_.Delete(dm_, id))) return false;
    Refresh(0);
    return true;
}

bool TFormAdminInterfaces::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the number pad. Returning true keeps
        // the key from the grid's own handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditClick();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

bool TFormAdminInterfaces::NewEnabled() const { return newButton_->isEnabled(); }
bool TFormAdminInterfaces::CopyEnabled() const { return copyButton_->isEnabled(); }
bool TFormAdminInterfaces::EditEnabled() const { return editButton_->isEnabled(); }
bool TFormAdminInterfaces::DeleteEnabled() const { return deleteButton_->isEnabled(); }
QString TFormAdminInterfaces::CountText() const { return countLabel_->text(); }

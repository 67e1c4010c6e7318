/*
 * Shows one kind of administration table in a grid window and turns clicks, keys, typed text and
 * drags into calls on the browser model, which holds the rows, the open folder and the sort state.
 * Execute() prepares the kind, builds its columns and reads the rows; after a sort, folder, delete
 * or drop action, Requery() reads them again and puts the current row back by id. The model owns
 * the dataset and the grid's item model borrows it, so the dataset is detached before a new read
 * and attached after it. Editors, folder dialogs and the filter open as separate windows, and
 * their changes are picked up in OnActivate(). In pick mode the chosen element goes to the
 * caller's object and the window closes.
 */
#include "admin/admin_browser_window.h"

#include "admin/admin_windows.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks a drag as a browser row; the data is the row number as text, which has meaning only in the
// grid it came from, so the drop code also compares the drag's source.
const char* const kDragMime = "application/x-billing-browser-row";

// A standard icon of the style, made once per kind.
QIcon StyleIcon(QStyle::StandardPixmap which) {
    // The cache is a function static keyed by the pixmap number and filled on first use, so the
    // QApplication must exist before the first call. The caller gets a QIcon copy, which shares
    // its data, so a later rehash of the table does no harm.
    static QHash<int, QIcon> made;
    auto it = made.find(int(which));
    if (it == made.end()) it = made.insert(int(which), QApplication::style()->standardIcon(which));
    return *it;
}

// The grid's rows, with the current sort column's title bold on the tooltip background.
class TBrowserRows : public TDatasetModel {
public:
    using TDatasetModel::TDatasetModel;
    // Column whose title is emphasised, -1 for none. Setting it does not repaint anything;
    // UpdateHeader() emits headerDataChanged afterwards for that.
    int BoldColumn = -1;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section == BoldColumn) {
            if (role == Qt::FontRole) {
                QFont f = QApplication::font();
                f.setBold(true);
                return f;
            }
            if (role == Qt::BackgroundRole) return QApplication::palette().toolTipBase();
        }
        // Other roles of the bold column, its caption among them, still come from the base model.
        return TDatasetModel::headerData(section, orientation, role);
    }
};

// Icons of the first column, display texts the kinds give some fields, and the users' colours.
class TBrowserDelegate : public QStyledItemDelegate {
public:
    // Model and column list are kept by reference, so both must outlive the delegate. The columns
    // must also be in the order given to the grid, because a cell's field is found by its column
    // number.
    TBrowserDelegate(admin::TBrowserModel& model, const QList<admin::TBrowserColumn>& columns, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), columns_(columns) {
        // Icons are looked up once in the program's life: a theme lookup per painted cell would cost more than
        // the fetch of the rows.
        static const QIcon icons[] = {StyleIcon(QStyle::SP_DirIcon), StyleIcon(QStyle::SP_FileDialogToParent),
                                      StyleIcon(QStyle::SP_DialogCancelButton),
                                      QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"), StyleIcon(QStyle::SP_FileIcon)),
                                      QIcon::fromTheme(QStringLiteral("x-office-document"), StyleIcon(QStyle::SP_FileIcon))};
        folder_ = icons[0];
        openFolder_ = icons[1];
        blocked_ = icons[2];
        workbook_ = icons[3];
        document_ = icons[4];
    }

    // Folders are decided before the kind, so the branches below see elements only. With the
    // folder view on, the open folder's own row gets the "to parent" icon, because activating it
    // leads back out. A null icon means that nothing is drawn; elements of kinds without a branch
    // here get that.
    QIcon RowIcon(int row) const {
        if (model_.IsFolderAt(row) == 1) return model_.IsOwnFolderRow(row) ? openFolder_ : folder_;
        const QString& kind = model_.Kind().Kind;
        if (kind == u"reports") return Shell().Icon(int(model_.IntAt(row, QStringLiteral("ico"))));
        if (kind == u"template")
            return model_.TextAt(row, QStringLiteral("format")).trimmed().compare(u"xls", Qt::CaseInsensitive) == 0
                       ? workbook_
                       : document_;
        if (kind == u"users" && model_.IntAt(row, QStringLiteral("block")) == 1) return blocked_;
        return {};
    }

    // Cells of the "picture" field are painted entirely here, without the base class, so no text
    // or selection colour appears under the icon; other cells take the normal path through
    // initStyleOption().
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (field(index) != u"picture") {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? QBrush(Qt::white) : option.palette.base());
        const QIcon icon = RowIcon(index.row());
        if (icon.isNull()) return;
        // Centres a 16 by 16 icon across the cell, one pixel below its top: in a cell 40 wide
        // starting at x = 100 the icon begins at 100 + (40 - 16) / 2 = 112.
        const QRect r(option.rect.left() + (option.rect.width() - 16) / 2, option.rect.top() + 1, 16, 16);
        icon.paint(painter, r);
    }

protected:
    // The base call fills the option from the item model first; what follows replaces only the
    // text, alignment or colours. The stored values stay as they are, so searching and editing
    // still work on the raw fields.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = index.row();
        const QString f = field(index);
        const bool folder = model_.IsFolderAt(row) == 1;
        // The level number is shown as a role name. A folder has no role, so its cell is emptied
        // rather than showing the name of whatever number is stored there.
        if (f == u"stat") {
            option->text = folder ? QString() : UserRoleName(int(model_.IntAt(row, f)));
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if ((f == u"ModeExec" || f == u"alias") && folder) {
            option->text.clear();
        } else if (model_.Kind().Kind == u"reports" && !folder && (f == u"Type" || f == u"Mode" || f == u"ModeExec")) {
            // A row whose "type" is L holds a yes/no value: a stored "1" shows as X and anything
            // else as an empty cell. Rows of other types keep their text.
            option->text = admin::ReportCodeCaption(f, model_.TextAt(row, f));
        } else if (f == u"value" && model_.TextAt(row, QStringLiteral("type")).trimmed().compare(u"L", Qt::CaseInsensitive) == 0) {
            option->text = model_.TextAt(row, f).trimmed() == u"1" ? QStringLiteral("X") : QString();
        }
        // Blocked is tested before level 0, so a blocked administrator of level 0 is grey and not
        // yellow. The yellow is left off on a selected row so that the selection stays visible.
        if (model_.Kind().Kind == u"users" && !folder) {
            if (model_.IntAt(row, QStringLiteral("block")) == 1)
                option->palette.setColor(QPalette::Text, QColor(192, 192, 192));
            else if (model_.IntAt(row, QStringLiteral("stat")) == 0 && !(option->state & QStyle::State_Selected))
                option->backgroundBrush = QColor(255, 255, 0);
        }
    }

private:
    // value() gives a default column for a number out of range, so the field is then empty and
    // matches none of the special cases.
    QString field(const QModelIndex& index) const { return columns_.value(index.column()).Field; }
    admin::TBrowserModel& model_;
    const QList<admin::TBrowserColumn>& columns_;
    QIcon folder_, openFolder_, blocked_, workbook_, document_;
};

}  // namespace

// Builds the widgets and connections only; no kind is known yet and no rows are read until
// Execute(). Buttons and menu entries call the same command methods, so a rule put into such a
// method holds for both.
TFormAdminReport::TFormAdminReport(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReport"), QStringLiteral("mvqadminreport.htm"), parent), dm_(dm), model_(dm) {
    // Closing destroys the window, so code that closes it must not use its members afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto tool = [this, bar](const QIcon& icon, const char* hint, const char* name) {
        auto* b = new QToolButton(this);
        b->setIcon(icon);
        b->setToolTip(Lang(hint));
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    newFolderButton_ = tool(StyleIcon(QStyle::SP_FileDialogNewFolder), "NewFolder", "newFolderButton");
    moveFolderButton_ = tool(StyleIcon(QStyle::SP_ArrowRight), "MoveFolder", "moveFolderButton");
    folderViewButton_ = tool(StyleIcon(QStyle::SP_DirIcon), "OnOffFolder", "folderViewButton");
    folderViewButton_->setCheckable(true);
    // Checked before the toggled signal is connected further down; otherwise this would run
    // SetFolderView() and a read while no kind is prepared.
    folderViewButton_->setChecked(true);
    bar->addSpacing(8);
    const auto button = [this, bar](const char* caption, const char* name) {
        return admin::AddBarButton(this, bar, caption, name);
    };
    newButton_ = button("New", "newButton");
    copyButton_ = button("Copy", "copyButton");
    editButton_ = button("Edit", "editButton");
    deleteButton_ = button("Delete", "deleteButton");
    selectButton_ = button("Select", "selectButton");
    filterButton_ = button("Filter", "filterButton");
    bar->addStretch(1);
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setMaximumWidth(200);
    findEdit_->setPlaceholderText(Lang("Find"));
    bar->addWidget(findEdit_);
    auto* findButton = tool(StyleIcon(QStyle::SP_FileDialogContentsView), "Find", "findButton");
    layout->addLayout(bar);

    grid_ = admin::NewRowGrid(this, "browserGrid");
    QHeaderView* header = grid_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    // Makes the title row at least half as high again as its natural height: a hint of 24 pixels
    // gives 36.
    header->setMinimumHeight(header->sizeHint().height() * 3 / 2);
    rows_ = new TBrowserRows(this);
    rows_->SetKeyField(QStringLiteral("id"));
    grid_->setModel(rows_);
    // Must follow setModel(), which gives the view a new selection model. Later reads swap the
    // dataset inside rows_ and leave the item model in place, so this connection lasts.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateCommands(); });
    // Both objects are watched because key and focus events arrive at the grid itself, while mouse
    // and drag events arrive at its viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setAcceptDrops(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(grid_, 1);
    auto* status = new QHBoxLayout;
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    filterMark_ = new QLabel(this);
    filterMark_->setObjectName(QStringLiteral("filterMark"));
    status->addWidget(countLabel_);
    status->addStretch(1);
    status->addWidget(filterMark_);
    layout->addLayout(status);
    resize(900, 480);

    popup_ = new QMenu(this);
    popup_->addAction(Lang("NewFolder"), this, [this] { NewFolderClick(); });
    popup_->addAction(Lang("MoveFolder"), this, [this] { MoveFolderClick(); });
    popup_->addSeparator();
    newAction_ = popup_->addAction(Lang("New"), this, [this] { NewClick(); });
    copyAction_ = popup_->addAction(Lang("Copy"), this, [this] { CopyClick(); });
    editAction_ = popup_->addAction(Lang("Edit"), this, [this] { EditClick(); });
    deleteAction_ = popup_->addAction(Lang("Delete"), this, [this] { DeleteClick(); });
    // The point comes in viewport coordinates, as item views report it, so it is mapped through
    // the viewport; mapping through the grid would shift the menu by the height of the titles.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_->popup(grid_->viewport()->mapToGlobal(p)); });

    connect(newFolderButton_, &QToolButton::clicked, this, [this] { NewFolderClick(); });
    connect(moveFolderButton_, &QToolButton::clicked, this, [this] { MoveFolderClick(); });
    connect(folderViewButton_, &QToolButton::toggled, this, [this](bool on) { SetFolderView(on); });
    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(copyButton_, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(selectButton_, &QPushButton::clicked, this, [this] { SelectClick(); });
    connect(filterButton_, &QPushButton::clicked, this, [this] { FilterClick(); });
    connect(findButton, &QToolButton::clicked, this, [this] { FindText(findEdit_->text()); });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindText(findEdit_->text()); });
    // Turns typed text to upper case at once. setText() does not emit textEdited, so this does not
    // call itself, but it moves the cursor to the end; the saved position lets the user go on
    // typing in the middle.
    connect(findEdit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = findEdit_->cursorPosition();
        findEdit_->setText(t.toUpper());
        findEdit_->setCursorPosition(pos);
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        titleGuard_ = false;
        ActivateRow(i.row());
    });
    // A title click while titleGuard_ is false only sets it and sorts nothing; the next one sorts.
    // A mouse press in the rows, a double-click and the activation of an element set it back to
    // false.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!titleGuard_) {
            titleGuard_ = true;
            return;
        }
        TitleClick(model_.Kind().Columns.value(section).Field);
    });
}

// Returns false without showing the window when the kind is unknown. Prepare() must come first,
// since Kind() dereferences the pointer it sets.
bool TFormAdminReport::Execute(const TBrowserArgs& args) {
    args_ = args;
    if (!model_.Prepare(args.Kind)) return false;
    const admin::TBrowserKind& kind = model_.Kind();
    setWindowTitle(Lang(kind.TitleKey));
    // A requested format means that a template is being picked, so the template help page replaces
    // the kind's own.
    SetHelpTopic(!args.Format.isEmpty() ? QStringLiteral("mvqadmintemplate.htm") : kind.HelpTopic);
    dm_.Shell().SetHelpTopic(HelpTopic());
    selectButton_->setVisible(PickMode());
    filterButton_->setVisible(kind.Kind == u"reports");
    copyButton_->setVisible(kind.CopyOffered);
    copyAction_->setVisible(kind.CopyOffered);
    newButton_->setEnabled(model_.CanCreate());
    newAction_->setEnabled(model_.CanCreate());
    // Has to run before the read: it makes the folder of the found row the open one, so that
    // Requery() lists that folder and can select the row.
    const qint64 located = model_.LocateAlias(args.LocateAlias);
    BuildColumns();
    Requery(located);
    // Without a row of that very alias, the first whose alias starts with it.
    if (located == 0 && !args.LocateAlias.isEmpty() && model_.Rows()) {
        // Searches only the rows just listed, so with the folder view on a partial alias is looked
        // for in the open folder and not in the whole table.
        const int row = admin::FindPrefixRow(*model_.Rows(), QStringLiteral("alias"), args.LocateAlias);
        if (row >= 0) SetCurrentRow(row);
    }
    // The alias serves the first positioning only; the other arguments are kept, as picking still
    // needs the format, part and target.
    args_.LocateAlias.clear();
    ShowInMain();
    grid_->setFocus();
    return true;
}

// Hands the kind's columns to the item model and installs a delegate reading the same list, so
// that column numbers agree in both. Requery() sizes these columns, so this has to run before it.
void TFormAdminReport::BuildColumns() {
    TGridColumns cols;
    for (const admin::TBrowserColumn& c : model_.Kind().Columns) {
        TGridColumn g;
        g.Caption = c.Caption.isEmpty() ? QString() : Lang(c.Caption);
        g.Fields = QStringList{c.Field};
        g.Width = c.Width;
        cols << g;
    }
    rows_->SetColumns(cols);
    grid_->setItemDelegate(new TBrowserDelegate(model_, model_.Kind().Columns, grid_));
}

// Reads the list again with the present folder, sort and filter. A findId above 0 becomes the
// current row; with 0 the row current before the read is kept if it is still listed, otherwise the
// first row is taken.
void TFormAdminReport::Requery(qint64 findId) {
    // Taken before the dataset is detached, because the id of the current row can no longer be
    // read once the rows are gone.
    const qint64 keep = findId > 0 ? findId : CurrentId();
    model_.FilterOn = filter_.FilterOn;
    model_.FilterTable = filter_.FilterTable;
    model_.FilterType = filter_.FilterType;
    model_.FilterMode = filter_.FilterMode;
    // The model owns the rows through a unique_ptr, so the view lets go of them before Open()
    // replaces them; it would otherwise be left with a pointer to a destroyed dataset.
    rows_->SetDataset(nullptr);
    ShowResult(grid_, model_.Open());
    rows_->SetDataset(model_.Rows());
    // A column is never narrower than its title (a bold sort title included), so no title is cut.
    QFont bold = grid_->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    for (int c = 0; c < rows_->columnCount(); ++c) {
        const QString& caption = rows_->Columns()[c].Caption;
        // The 24 pixels leave room around the text. A bold caption 80 pixels wide needs 104, so a
        // column set to 60 becomes 104 and one set to 150 stays at 150; a column without a caption
        // keeps its set width.
        const int title = caption.isEmpty() ? 0 : titles.horizontalAdvance(caption) + 24;
        grid_->setColumnWidth(c, std::max(rows_->Columns()[c].Width, title));
    }
    FindId(keep);
    UpdateHeader();
    countLabel_->setText(model_.CountText());
    if (filter_.FilterOn) filterMark_->setText(Lang("Filter"));
    UpdateCommands();
}

// Brings the bold title and the sort arrow in line with the model's sort state. When the sort's
// field is not among the columns, column stays -1 and no title is marked.
void TFormAdminReport::UpdateHeader() {
    const admin::TBrowserKind& kind = model_.Kind();
    const QString sortName = kind.Sorts.value(model_.Sort.Index).Name;
    int column = -1;
    for (int c = 0; c < kind.Columns.size(); ++c)
        if (kind.Columns[c].Field.compare(sortName, Qt::CaseInsensitive) == 0) column = c;
    // Valid because the constructor creates rows_ as a TBrowserRows.
    auto* rows = static_cast<TBrowserRows*>(rows_);
    rows->BoldColumn = column;
    grid_->horizontalHeader()->setSortIndicator(column, model_.Sort.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The view cannot know that BoldColumn changed, so the titles are announced as changed. The
    // max keeps the last section from becoming -1 when there are no columns.
    emit rows_->headerDataChanged(Qt::Horizontal, 0, std::max(0, rows_->columnCount() - 1));
}

void TFormAdminReport::FindId(qint64 id) {
    if (model_.Count() == 0) return;
    // A negative row from the lookup becomes row 0, so a deleted, moved or filtered-out id ends on
    // the first row and a list with rows gets a current one.
    SetCurrentRow(id > 0 ? std::max(0, model_.RowOfId(id)) : 0);
}

// Gives -1 for no current row as well as for an empty list, which the commands take as "nothing to
// act on".
int TFormAdminReport::CurrentRow() const {
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() && model_.Count() > 0 ? i.row() : -1;
}

void TFormAdminReport::SetCurrentRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    // Keeps the column the user is in but goes no further left than column 1, so the current cell
    // does not land in the first column. The scroll then aims at column 0 to bring the start of
    // the row into view.
    grid_->setCurrentIndex(rows_->index(row, std::max(1, grid_->currentIndex().column())));
    grid_->scrollTo(rows_->index(row, 0));
    UpdateCommands();
}

QString TFormAdminReport::FindBoxText() const { return findEdit_->text(); }
int TFormAdminReport::ColumnCount() const { return grid_->model()->columnCount(); }
int TFormAdminReport::SortColumnShown() const { return grid_->horizontalHeader()->sortIndicatorSection(); }
Qt::SortOrder TFormAdminReport::SortOrderShown() const { return grid_->horizontalHeader()->sortIndicatorOrder(); }
bool TFormAdminReport::NewEnabled() const { return newButton_->isEnabled(); }
bool TFormAdminReport::DeleteEnabled() const { return deleteButton_->isEnabled(); }
bool TFormAdminReport::SelectEnabled() const { return selectButton_->isEnabled(); }

// Sets buttons and menu entries from the current row and the model's rules. It runs after a read,
// on a change of row and when the grid gets the focus; the key shortcuts test the same buttons, so
// a disabled button also turns off its key.
void TFormAdminReport::UpdateCommands() {
    const int row = CurrentRow();
    const bool any = row >= 0;
    // Selecting and copying are for elements (2) only; a folder can be edited, moved and, where
    // CanDelete() allows it, deleted.
    const bool element = any && model_.IsFolderAt(row) == 2;
    selectButton_->setEnabled(PickMode() && element);
    const bool canDelete = model_.CanDelete(row);
    deleteButton_->setEnabled(canDelete);
    deleteAction_->setEnabled(canDelete);
    editButton_->setEnabled(any);
    editAction_->setEnabled(any);
    copyButton_->setEnabled(any && element);
    copyAction_->setEnabled(any && element);
    moveFolderButton_->setEnabled(any && model_.FolderView);
    newFolderButton_->setEnabled(model_.FolderView && model_.CanCreate());
}

void TFormAdminReport::OnActivate() {
    TWorkWindow::OnActivate();
    if (!model_.Kind().Kind.isEmpty()) dm_.Shell().SetHelpTopic(HelpTopic());
    // Without a pending change the list is left alone, so merely switching between windows costs
    // no read.
    if (!dm_.ChangePending()) return;
    // TakeChange() reads the rows again and so replaces the dataset; the view must have let go of
    // it by then, as in Requery().
    rows_->SetDataset(nullptr);
    qint64 findId = 0;
    const qint64 keep = CurrentId();
    // Take the filter window's values before the list is read again.
    model_.FilterOn = filter_.FilterOn;
    model_.FilterTable = filter_.FilterTable;
    model_.FilterType = filter_.FilterType;
    model_.FilterMode = filter_.FilterMode;
    model_.TakeChange(findId);
    rows_->SetDataset(model_.Rows());
    FindId(findId > 0 ? findId : keep);
    countLabel_->setText(model_.CountText());
    if (filter_.FilterOn) filterMark_->setText(Lang("Filter"));
    UpdateCommands();
}

// ---- commands

bool TFormAdminReport::OpenEditor(editor::TRecordMode mode) {
    const bool isNew = mode == editor::TRecordMode::New;
    const int row = CurrentRow();
    if (!isNew && row < 0) return false;
    if (!isNew && model_.IsFolderAt(row) == 1) {
        if (mode == editor::TRecordMode::Edit) return OpenFolderDialog(editor::TRecordMode::Edit);
        return false;
    }
    const QString& kind = model_.Kind().Kind;
    const qint64 id = isNew ? 0 : model_.IdAt(row);
    const QString alias = isNew ? QString() : model_.TextAt(row, QStringLiteral("alias"));
    const QString folder = QString::number(model_.Nav.Folder());
    const QString m = editor::LetterOf(mode);  // the letter the editors' calls carry
    QString name;
    // Each editor has its own argument names and types, which must be kept: the template editor
    // takes its id as text, the user, rights and procedure editors as a number, and the open
    // folder travels as "FolderId", "Folder" or "Parent".
    QVariantMap a;
    if (kind == u"reports") {
        name = QLatin1String(winname::kReportDesigner);
        // A new report starts from the current row too, as its editor expects.
        a = {{QStringLiteral("Alias"), model_.TextAt(row, QStringLiteral("alias"))}, {QStringLiteral("FolderId"), folder}, {QStringLiteral("Mode"), m}};
    } else if (kind == u"template") {
        name = QLatin1String(winname::kTemplateEditor);
        a = {{QStringLiteral("Mode"), m}, {QStringLiteral("Id"), QString::number(id)}, {QStringLiteral("FolderId"), folder}};
    } else if (kind == u"users") {
        name = QLatin1String(winname::kAdminUserEdit);
        a = {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), m}};
    } else if (kind == u"access") {
        name = QLatin1String(winname::kAdminAccessEdit);
        a = {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), m}};
    } else if (kind == u"procedures") {
        name = QLatin1String(winname::kAdminProcedures);
        a = {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), m}};
    } else if (kind == u"constant") {
        name = QLatin1String(winname::kAdminConstant);
        a = {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), m}, {QStringLiteral("Parent"), model_.Nav.Folder()}};
    } else if (kind == u"formi") {
        name = QLatin1String(winname::kLauncher);
        a = {{QStringLiteral("Alias"), alias}, {QStringLiteral("Mode"), m}, {QStringLiteral("Folder"), folder}};
    }
    return Windows().Open(name, a);
}

bool TFormAdminReport::NewClick() { return model_.CanCreate() && OpenEditor(editor::TRecordMode::New); }
bool TFormAdminReport::CopyClick() { return model_.Kind().CopyOffered && OpenEditor(editor::TRecordMode::Copy); }
bool TFormAdminReport::EditClick() { return OpenEditor(editor::TRecordMode::Edit); }

// Serves both a new folder and the editing of one. The open folder and the current row's id are
// passed in either mode, and the mode letter tells the dialog which it is; in an empty list the
// row is -1, which the model reads as an empty row.
bool TFormAdminReport::OpenFolderDialog(editor::TRecordMode mode) {
    const int row = CurrentRow();
    return Windows().Open(QLatin1String(winname::kAddFolder),
                          {{QStringLiteral("Table"), model_.Kind().Kind},
                           {QStringLiteral("Folder"), model_.Nav.Folder()},
                           {QStringLiteral("Id"), model_.IdAt(row)},
                           {QStringLiteral("Mode"), editor::LetterOf(mode)},
                           {QStringLiteral("HasCode"), false}});
}

bool TFormAdminReport::NewFolderClick() { return model_.CanCreate() && OpenFolderDialog(editor::TRecordMode::New); }

// The id to make current once the given row has left the list: the row below, or the one above for
// the last row. Of five rows, row 2 gives the id of row 3 and row 4 that of row 3 too; a list of
// one row or none gives -1.
qint64 TFormAdminReport::NeighbourId(int row) const {
    if (model_.Count() <= 1) return -1;
    return row + 1 < model_.Count() ? model_.IdAt(row + 1) : model_.IdAt(row - 1);
}

bool TFormAdminReport::MoveFolderClick() {
    const int row = CurrentRow();
    if (row < 0) return false;
    // The neighbour is worked out now, while the row is still in its place, and goes along as the
    // row to select after the move.
    return Windows().Open(QLatin1String(winname::kMoveFolder), {{QStringLiteral("Table"), model_.Kind().Kind},
                                                                {QStringLiteral("Id"), model_.IdAt(row)},
                                                                {QStringLiteral("SelectId"), NeighbourId(row)}});
}

void TFormAdminReport::SetFolderView(bool on) {
    // When called from code, setting the button fires toggled, which calls this method again with
    // both states equal. Returning here leaves the work to that inner call; without it the list
    // would be read twice.
    if (folderViewButton_->isChecked() != on) {
        folderViewButton_->setChecked(on);  // comes back here through toggled
        return;
    }
    model_.FolderView = on;
    // A folder opened in one view has no meaning in the other, so navigation starts again at the
    // top before the rows are read.
    model_.Nav.Reset();
    Requery(0);
}

// Asks in steps: the row's command state, the model's check, which supplies either a question or a
// refusal, and then the user. Delete() checks the rules again in its transaction, because the data
// may have changed while the question was open.
bool TFormAdminReport::DeleteClick() {
    const int row = CurrentRow();
    if (row < 0 || !model_.CanDelete(row)) return false;
    QString question, refusal;
    if (!model_.CheckDelete(row, question, refusal)) {
        if (!refusal.isEmpty()) ShowError(deleteButton_, refusal);
        return false;
    }
    if (!AskYesNo(deleteButton_, question, 10, -10)) return false;
    // Both ids are read before the delete, since row numbers stand for other rows after the next
    // read.
    const qint64 id = model_.IdAt(row);
    const qint64 prior = row > 0 ? model_.IdAt(row - 1) : 0;
    bool blocked = false;
    if (const WriteResult r = model_.Delete(id, &blocked); !r.Ok()) {
        if (r.Refused()) ShowError(deleteButton_, r.Message);
        return false;
    }
    // A blocked user is still in the list and stays current. After a real delete the row above
    // becomes current: deleting row 3 selects what was row 2. For row 0 there is none, prior is 0
    // and the first row is taken.
    Requery(blocked ? id : prior);
    if (!blocked && prior == 0) SetCurrentRow(0);
    return true;
}

void TFormAdminReport::FilterClick() {
    if (model_.Kind().Kind != u"reports") return;
    grid_->setFocus();
    dm_.SetMarkedRow(int(CurrentId()));
    const QPoint p = filterButton_->mapToGlobal(QPoint(0, filterButton_->height()));
    // The filter window gets the address of filter_ and not a copy, so what it writes there is
    // seen when Requery() or OnActivate() copies the values into the model. It opens just below
    // the filter button.
    Windows().Open(QLatin1String(winname::kReportFilter), {{QStringLiteral("Filter"), QVariant::fromValue(&filter_)},
                                                           {QStringLiteral("Left"), p.x()},
                                                           {QStringLiteral("Top"), p.y()}});
}

// Hands the current element to the caller and closes the window. Folders are refused, and so is an
// element whose format differs from the requested one; the window then stays open for another
// choice.
bool TFormAdminReport::SelectClick() {
    const int row = CurrentRow();
    if (!PickMode() || row < 0 || model_.IsFolderAt(row) != 2) return false;
    const QString refusal = admin::PickRefusal(args_.Format, model_.TextAt(row, QStringLiteral("format")));
    if (!refusal.isEmpty()) {
        ShowError(selectButton_, Lang(refusal));
        return false;
    }
    // The values are copied into locals before the target is called, so they do not depend on what
    // its slot does to the list.
    const QString name = model_.TextAt(row, QStringLiteral("name"));
    const QString alias = model_.TextAt(row, QStringLiteral("alias"));
    const qint64 id = model_.IdAt(row);
    // The target may be null, in which case nothing is passed on and the window just closes.
    if (QObject* target = args_.Target.data()) {
        // The caller's box shows the name and keeps the id; a caller that takes a template for a report part
        // receives it through its TemplatePicked slot.
        if (target->metaObject()->indexOfProperty("text") >= 0) target->setProperty("text", name);
        target->setProperty("id", id);
        target->setProperty("alias", alias);
        // A direct call, so the caller's slot has finished before the window closes. The slot is
        // found by name at run time; on a target without it the call has no effect, and the
        // properties set above are all it gets.
        QMetaObject::invokeMethod(target, "TemplatePicked", Qt::DirectConnection, Q_ARG(QString, args_.Part),
                                  Q_ARG(QString, args_.Format), Q_ARG(QString, name), Q_ARG(QString, alias));
    }
    CloseWindow();
    return true;
}

// Shared by double-click and Enter. A folder is opened when the folder view is on and edited when
// it is off; an element is picked in pick mode and edited otherwise.
void TFormAdminReport::ActivateRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    if (model_.IsFolderAt(row) == 1) {
        if (!model_.FolderView) {
            if (editButton_->isEnabled()) EditClick();
            return;
        }
        const qint64 clicked = model_.IdAt(row);
        model_.Nav.Open(clicked);
        // The clicked id stays current in both directions: going in, it is the opened folder's own
        // row at the new place; going back out, it is the folder just left, if the list shown
        // contains it.
        Requery(clicked);
        return;
    }
    titleGuard_ = false;
    if (PickMode()) SelectClick();
    else EditClick();
}

void TFormAdminReport::TitleClick(const QString& field) {
    // A title without a sort entry changes nothing, so the search text survives a click on it.
    if (!model_.Sort.ClickTitle(model_.Kind().Sorts, field)) return;
    // Typed text is matched against the sort field, so text meant for the former field is dropped
    // along with the type-ahead buffer.
    findEdit_->clear();
    typeAhead_.Clear();
    Requery(0);
}

// Looks in the rows already listed for the first whose sort field starts with the text; changing
// the sort therefore changes what is searched. Without a match the current row stays, and the
// focus goes to the grid either way.
void TFormAdminReport::FindText(const QString& text) {
    if (!model_.Rows()) return;
    const QString field = model_.Kind().Sorts.value(model_.Sort.Index).Name;
    const int row = admin::FindPrefixRow(*model_.Rows(), field, text.trimmed());
    if (row >= 0) SetCurrentRow(row);
    grid_->setFocus();
}

// Collects typed characters into a prefix and jumps to the first match in the sort field. With a
// pause of 1000 ms, "a" at 0 and "b" at 400 search for "ab", while "c" at 1500 starts a new search
// for "c", because the time counts from the first key.
void TFormAdminReport::TypeAhead(QChar ch, qint64 nowMs) {
    const qint64 wait = dm_.Shell().TypeAheadPauseMs();
    const QString buffer = typeAhead_.Key(ch, nowMs, wait);
    if (!model_.Rows()) return;
    const QString field = model_.Kind().Sorts.value(model_.Sort.Index).Name;
    const int row = admin::FindPrefixRow(*model_.Rows(), field, buffer);
    if (row >= 0) SetCurrentRow(row);
    // The box mirrors the buffer even when nothing matched. Setting the text from code does not
    // emit textEdited, so the upper-case conversion leaves it as typed.
    findEdit_->setText(buffer.trimmed());
}

// Moves one row to the place another row stands for. Row -1, as given for a drop below the last
// row, and a row dropped on itself are refused. The result is true only when the move was written.
bool TFormAdminReport::DropRow(int fromRow, int onRow) {
    if (fromRow < 0 || onRow < 0 || fromRow == onRow) return false;
    const qint64 dragged = model_.IdAt(fromRow);
    // With the folder view off no folder is open, and -1 is passed so that no row is taken for the
    // open folder's own; a folder row then means "into this folder".
    const qint64 target = admin::DropTarget(dragged, model_.IdAt(onRow), model_.ParentAt(onRow), model_.IsFolderAt(onRow),
                                            model_.FolderView ? model_.Nav.Folder() : -1);
    // Only a negative target means nothing to do; 0 is a valid one, the top level.
    if (target < 0) return false;
    // Taken before the move, as the dragged row usually leaves the open folder. With a single row
    // it is -1, which becomes 0 for Requery().
    const qint64 neighbour = NeighbourId(fromRow);
    if (const WriteResult r = model_.Move(dragged, target); !r.Ok()) {
        if (r.Refused()) ShowError(grid_, r.Message);
        return false;
    }
    Requery(neighbour > 0 ? neighbour : 0);
    return true;
}

// Handles the grid's keys and the viewport's mouse and drag events. Returning true keeps an event
// from the grid, whose own key search or edit handling would otherwise act on it as well; what is
// not handled goes on to the base class.
bool TFormAdminReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ActivateRow(CurrentRow());
            return true;
        }
        // The "|| true" swallows the key whatever the command returned, so a cancelled or refused
        // command does not pass it on to the grid. With its button disabled the key falls through
        // to the checks below.
        if (key == Qt::Key_Insert && newButton_->isEnabled()) return NewClick() || true;
        if (key == Qt::Key_F4 && editButton_->isEnabled()) return EditClick() || true;
        if (key == Qt::Key_Delete && deleteButton_->isEnabled()) return DeleteClick() || true;
        if (const QChar ch = admin::TypedSearchChar(k); !ch.isNull() && !ch.isSpace()) {
            TypeAhead(ch, QDateTime::currentMSecsSinceEpoch());
            return true;
        }
    }
    if (grid_ && watched == grid_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            titleGuard_ = false;
            auto* m = static_cast<QMouseEvent*>(event);
            dragStart_ = m->position().toPoint();
            // Remembers the row under a left press as a possible drag. Another button, or a press
            // below the last row, gives -1 and no drag can start.
            dragRow_ = m->button() == Qt::LeftButton ? grid_->rowAt(dragStart_.y()) : -1;
            break;
        }
        case QEvent::MouseButtonRelease:
            dragRow_ = -1;
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            // The distance is horizontal plus vertical pixels, so a shift of 3 and 2 (5) is still
            // a click and 3 and 3 (6) starts the drag. This keeps a slightly shaky click from
            // moving a row.
            if (dragRow_ >= 0 && (m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - dragStart_).manhattanLength() > 5) {
                const int from = dragRow_;
                // Cleared before exec(), which runs its own event loop until the drop; the release
                // that ends the drag may not reach the viewport, and a leftover row would start
                // another drag on the next move.
                dragRow_ = -1;
                auto* drag = new QDrag(grid_);
                auto* mime = new QMimeData;
                mime->setData(QLatin1String(kDragMime), QByteArray::number(from));
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events both derive from QDropEvent, so one cast serves them. Only a
            // row of this very grid is accepted, since another browser window's row number would
            // point to a different row here.
            auto* d = static_cast<QDropEvent*>(event);
            if (d->source() == grid_ && d->mimeData()->hasFormat(QLatin1String(kDragMime))) {
                d->acceptProposedAction();
                return true;
            }
            d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            // A foreign drop is swallowed without being accepted, so the table view does not try
            // to handle it itself.
            if (d->source() != grid_ || !d->mimeData()->hasFormat(QLatin1String(kDragMime))) return true;
            const int from = d->mimeData()->data(QLatin1String(kDragMime)).toInt();
            // rowAt() gives -1 in the empty space below the rows, and DropRow() refuses that.
            const int on = grid_->rowAt(d->position().toPoint().y());
            d->acceptProposedAction();
            DropRow(from, on);
            return true;
        }
        default:
            break;
        }
    }
    // Only refreshes the command states; the event still goes on, so the grid gets its focus as
    // usual.
    if (watched == grid_ && event->type() == QEvent::FocusIn) UpdateCommands();
    return TWorkWindow::eventFilter(watched, event);
}

/*
 * Lists personal accounts in a grid and moves its current row by sort key, typed text or account
 * id. A change of order goes through SetSort, which calls Open; Open builds the ORDER BY text,
 * runs the window's Query through ReadRows and hands the dataset to the model, which makes cell
 * texts from it on demand. Typing in the grid goes from eventFilter to SearchKey and
 * TAccountSearch, while the search field goes to FindText; both search only rows already read. The
 * index into AccountSortKeys ties the menu, titles, statement and search together. Query has to be
 * set before the first Open.
 */
#include "billing/account_list.h"

#include <QLabel>
#include <QLineEdit>

#include "billing/payment_model.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/read_rows.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---- sort keys

const std::vector<TAccountSortKey>& AccountSortKeys() {
    // Built once, on the first call. The position in this list is the key number used by the menu,
    // by TAccountColumn::SortKey and by the list's sort state, so reordering the entries changes
    // what those numbers mean. The field names "code" and "street" are also compared literally by
    // the search code.
    static const std::vector<TAccountSortKey> keys = {
        {QStringLiteral("code"), QStringLiteral("PersonalAccount"), {QStringLiteral("code")}},
        {QStringLiteral("last_name"), QStringLiteral("Name"), {QStringLiteral("last_name")}},
        {QStringLiteral("street"), QStringLiteral("Address"),
         {QStringLiteral("street"), QStringLiteral("home"), QStringLiteral("home_alpha"), QStringLiteral("flat"),
          QStringLiteral("flat_alpha")}},
    };
    return keys;
}

// The direction is repeated on each item because SQL applies ASC or DESC only to the item it
// follows. Key 2 descending gives "street DESC,home DESC,home_alpha DESC,flat DESC,flat_alpha
// DESC".
QString AccountOrderClause(int key, bool descending) {
    const auto& keys = AccountSortKeys();
    // A key out of range sorts by the first key, the code.
    if (key < 0 || key >= static_cast<int>(keys.size())) key = 0;
    QStringList items;
    for (const QString& f : keys[static_cast<std::size_t>(key)].Order)
        items << f + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return items.join(QLatin1Char(','));
}

// Both references are read as the current state and overwritten with the new one. From key 0
// ascending, clicks on column key 0 give descending, then ascending again; a click on key 2 gives
// key 2 ascending whatever the direction was.
void AccountTitleClick(int clickedKey, int& key, bool& descending) {
    if (clickedKey == key && !descending) {
        descending = true;
    } else {
        key = clickedKey;
        descending = false;
    }
}

// ---- display texts

QString AccountCodeText(const QString& code) {
    // "0000012345" becomes "12345"; a code made only of zeros becomes an empty text.
    qsizetype i = 0;
    while (i < code.size() && code[i] == u'0') ++i;
    return code.mid(i);
}

QString AccountAddressText(const QString& street, qint64 home, const QString& homeAlpha) {
    QString text = street;
    // A home of 0 stands for no number, so "Main", 12, "b" gives "Main 12b" and "Main", 0, ""
    // gives just "Main".
    if (home != 0) text += u' ' + QString::number(home);
    return text + homeAlpha;
}

QString AccountFlatText(qint64 flat, const QString& flatAlpha) {
    return (flat != 0 ? QString::number(flat) : QString()) + flatAlpha;
}

QString AccountAmountText(Money amount) { return amount.IsZero() ? QString() : amount.GroupedText(); }

// ---- incremental search

QString TAccountSearch::LocateText(const QString& field, const QString& typed) {
    // With the padding, a typed code is compared as a whole number rather than by its first
    // digits: "123" becomes "0000000123", which does not match "0000001234".
    return field.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0 ? PadLeft(typed, 10, QLatin1Char('0')) : typed;
}

// Walks the rows in the order they were read, so the first match is the topmost one on screen. The
// cost grows with the number of rows, but the database is not asked.
int TAccountSearch::FindRow(const sql::Dataset& rows, const QString& field, const QString& prefix) {
    const int index = rows.FieldIndex(field);
    // An empty prefix would match every row and jump to the first, so it counts as not found, as
    // does a field the dataset does not have.
    if (index < 0 || prefix.isEmpty()) return -1;
    for (int row = 0; row < rows.RecordCount(); ++row)
        if (rows.AsStringAt(row, index).startsWith(prefix, Qt::CaseInsensitive)) return row;
    return -1;
}

// Row is set on every path, so the caller can test it whatever the outcome. Without rows the
// character is still added to the text and row stays -1.
TAccountSearchOutcome TAccountSearch::Key(QChar ch, qint64 now, const sql::Dataset* rows, const QString& field, int& row) {
    row = -1;
    // Leaves the text and its start time untouched, so a blank neither extends nor ends a search.
    if (ch.isSpace() || ch.isNull()) return TAccountSearchOutcome::Ignored;
    // The time runs from the first character, not from the latest one. With a pause of 3000,
    // characters at 0 and 2900 form one text, and one at 3001 begins a new text.
    if (!text_.isEmpty() && now - start_ > PauseMs) text_.clear();
    if (!ch.isLetterOrNumber()) {
        text_.clear();
        return TAccountSearchOutcome::Cleared;
    }
    if (text_.isEmpty()) start_ = now;
    text_ += ch;
    if (rows) row = FindRow(*rows, field, LocateText(field, text_));
    // One letter only moves to the first matching street; from the second character on the outcome
    // asks for the address finder, even when a row was found, and row still carries that match.
    if (field == u"street" && text_.size() > 1) return TAccountSearchOutcome::AddressFinder;
    return row >= 0 ? TAccountSearchOutcome::Found : TAccountSearchOutcome::NotFound;
}

// ---- the model

void TAccountListModel::SetColumns(std::vector<TAccountColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

// The reset frees the previous dataset, so a pointer taken earlier from Rows() must not be used
// after this call.
void TAccountListModel::SetRows(std::unique_ptr<sql::Dataset> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TAccountListModel::SetSortState(int key, bool descending) {
    sortKey_ = key;
    descending_ = descending;
    // With no columns the last section would be -1, an invalid range to announce.
    if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

// Announces the whole grid, not a single row; views then ask for the texts again without losing
// the current row, as they would on a reset.
void TAccountListModel::RowsChanged() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TAccountListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: Qt asks with a valid parent for a cell's children, and there are none.
    return parent.isValid() || !rows_ ? 0 : rows_->RecordCount();
}

int TAccountListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TAccountListModel::CellText(int row, int column) const {
    // Can be called with any row and column; those outside the grid give an empty text, as does a
    // column without a Text function.
    if (!rows_ || column < 0 || column >= columnCount() || row < 0 || row >= rowCount()) return {};
    const TAccountColumn& c = columns_[static_cast<std::size_t>(column)];
    return c.Text ? c.Text(*rows_, row) : QString();
}

QVariant TAccountListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_) return {};
    const TAccountColumn& c = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::DecorationRole:
        if (c.Icon) {
            const QIcon icon = c.Icon(*rows_, index.row());
            if (!icon.isNull()) return icon;
        }
        // An empty value, rather than a null icon, tells the view that the cell has no decoration.
        return {};
    case Qt::TextAlignmentRole:
        return static_cast<int>(c.Align);
    default:
        return {};
    }
}

QVariant TAccountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const TAccountColumn& c = columns_[static_cast<std::size_t>(section)];
    // Columns with SortKey -1 are never marked. Several columns may name the same key, and then
    // each of them is marked.
    const bool sorted = c.SortKey >= 0 && c.SortKey == sortKey_;
    switch (role) {
    case Qt::DisplayRole:
        // The sort column's title carries its direction.
        return sorted ? c.Caption + (descending_ ? QStringLiteral(" ▼") : QStringLiteral(" ▲")) : c.Caption;
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignCenter);
    case Qt::FontRole: {
        QFont f;
        f.setUnderline(c.Underline);
        f.setBold(sorted);
        return f;
    }
    case Qt::BackgroundRole:
        if (sorted) return QColor(0xFF, 0xFF, 0xE1);  // the info colour
        return {};
    default:
        return {};
    }
}

// ---- the widget

namespace {
}  // namespace

TAccountList::TAccountList(TDbSession& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    KeyButton = new QToolButton(ToolBar);
    KeyButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    KeyButton->setPopupMode(QToolButton::InstantPopup);
    KeyButton->setToolTip(QStringLiteral("Ключ поиска"));
    KeyMenu = new QMenu(KeyButton);
    const auto& keys = AccountSortKeys();
    for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
        QAction* a = KeyMenu->addAction(Lang(keys[static_cast<std::size_t>(k)].CaptionKey));
        // A pick from the menu sorts ascending, even when that key is already the current one;
        // only a title click reverses the direction.
        connect(a, &QAction::triggered, this, [this, k] { SetSort(k, false); });
    }
    KeyButton->setMenu(KeyMenu);
    LabelFind = new QLabel(ToolBar);
    LabelFind->setMinimumWidth(80);
    LabelFind->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditFind = new QLineEdit(ToolBar);
    EditFind->setFixedWidth(160);
    // Typed text is shown in capitals, as the search compares without case.
    connect(EditFind, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText moves the cursor to the end, so its place is kept for edits in the middle of the
        // text. setText does not emit textEdited, so this handler does not call itself.
        const int pos = EditFind->cursorPosition();
        EditFind->setText(t.toUpper());
        EditFind->setCursorPosition(pos);
    });
    ButtonAddress = new QToolButton(ToolBar);
    ButtonAddress->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    ButtonAddress->setToolTip(QStringLiteral("Выбрать адрес"));
    ButtonFind = new QToolButton(ToolBar);
    ButtonFind->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ButtonFind->setToolTip(QStringLiteral("Искать"));
    ToolBar->addWidget(KeyButton);
    ToolBar->addWidget(LabelFind);
    ToolBar->addWidget(EditFind);
    ToolBar->addWidget(ButtonAddress);
    ToolBar->addWidget(ButtonFind);

    model_ = new TAccountListModel(this);
    Grid = new QTableView(this);
    // The model has to be set before the connection to selectionModel() below, because setModel
    // gives the view a new selection model.
    Grid->setModel(model_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setAlternatingRowColors(true);
    Grid->setWordWrap(false);
    Grid->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #E6E6FA; }"));
    Grid->verticalHeader()->hide();
    // Every row has one height: a list of many rows is never measured.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->horizontalHeader()->setFixedHeight(35);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->horizontalHeader()->setHighlightSections(false);
    // The filter sees key presses before the table does, so typed characters reach this search
    // instead of the view's own keyboard search.
    Grid->installEventFilter(this);
    // The view keeps its selection model over resets of the model.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit CurrentChanged(); });
    EditFind->installEventFilter(this);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TitleClick(c); });
    connect(ButtonFind, &QToolButton::clicked, this, [this] { FindText(); });
    connect(ButtonAddress, &QToolButton::clicked, this, [this] { OpenAddressFinder(EditFind->text()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Grid, 1);
    // Comes last because it writes to the key button, the label and the model made above.
    ShowKey();
}

TAccountList::~TAccountList() = default;

void TAccountList::SetColumns(std::vector<TAccountColumn> columns) {
    // A column is at least as wide as its title in bold with the sort arrow, so no title is cut.
    QFont bold = Grid->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Measured before the columns are moved into the model, and applied after its reset, when the
    // sections exist. A column of Width 60 whose title with arrow measures 80 pixels becomes 94
    // wide; a column without a title keeps its Width.
    std::vector<int> widths;
    for (const TAccountColumn& c : columns)
        widths.push_back(c.Caption.isEmpty() ? c.Width : std::max(c.Width, fm.horizontalAdvance(c.Caption + QStringLiteral(" ▲")) + 14));
    model_->SetColumns(std::move(columns));
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) Grid->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    model_->SetSortState(sortKey_, descending_);
}

// The new rows replace the old ones only after the read has succeeded. Without a Query it returns
// false and shows no message.
bool TAccountList::Open(qint64 keepId) {
    if (!Query) return false;
    ModelResult<std::unique_ptr<sql::Dataset>> read =
        ReadRows(dm_, [&] { return Query(AccountOrderClause(sortKey_, descending_)); });
    if (!ShowResult(nullptr, read)) return false;
    std::unique_ptr<sql::Dataset> rows = std::move(read.Value());
    // Taken before the reset and put back after it, so widths the user has dragged survive each
    // new read.
    std::vector<int> widths;
    for (int i = 0; i < model_->columnCount(); ++i) widths.push_back(Grid->columnWidth(i));
    model_->SetRows(std::move(rows));
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) Grid->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    // Ids from 1 up are looked for; 0 means no account to keep. On an empty list SetCurrentRow(0)
    // does nothing.
    if (!(keepId > 0 && LocateId(keepId))) SetCurrentRow(0);
    // Sent even when no row became current, so that a window learns of an emptied list. When the
    // selection moved as well, listeners hear the signal more than once.
    emit CurrentChanged();
    return true;
}

void TAccountList::ShowKey() {
    const auto& keys = AccountSortKeys();
    const QString caption = Lang(keys[static_cast<std::size_t>(sortKey_)].CaptionKey);
    KeyButton->setText(caption);
    LabelFind->setText(caption + QStringLiteral(":"));
    model_->SetSortState(sortKey_, descending_);
}

void TAccountList::SetSort(int key, bool descending) {
    // Read first, since Open replaces the rows that the current id comes from.
    const qint64 keep = CurrentId();
    // The clamp keeps sortKey_ a valid index, which ShowKey, SearchKey, FindText and eventFilter
    // rely on without checking.
    sortKey_ = std::clamp(key, 0, static_cast<int>(AccountSortKeys().size()) - 1);
    descending_ = descending;
    // Text typed for the old key would otherwise be looked up in the new key's field at the next
    // key press or when the search field loses the focus.
    search_.Clear();
    EditFind->clear();
    ShowKey();
    Open(keep);
}

void TAccountList::TitleClick(int column) {
    const auto& columns = model_->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    const int clicked = columns[static_cast<std::size_t>(column)].SortKey;
    if (clicked < 0) return;
    // Worked out on copies; SetSort stores the result and reads the rows in the new order.
    int key = sortKey_;
    bool descending = descending_;
    AccountTitleClick(clicked, key, descending);
    SetSort(key, descending);
}

void TAccountList::FocusGrid() { Grid->setFocus(); }

int TAccountList::RowCount() const { return model_->rowCount(); }

int TAccountList::CurrentRow() const {
    const QModelIndex i = Grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TAccountList::SetCurrentRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // Keeps the current column, so moving between rows does not scroll sideways; without a current
    // cell the column is -1 and becomes 0.
    const QModelIndex i = model_->index(row, std::max(0, Grid->currentIndex().column()));
    Grid->setCurrentIndex(i);
    Grid->scrollTo(i);
}

// Gives 0 without a current row, which Open takes as no account to keep.
qint64 TAccountList::CurrentId() const { return CurrentInteger(QStringLiteral("id")); }

// When the id is not among the rows read, the current row stays where it was and the caller
// decides where to go.
bool TAccountList::LocateId(qint64 id) {
    sql::Dataset* rows = Rows();
    if (!rows) return false;
    const int row = rows->FindRow(rows->FieldIndex(QStringLiteral("id")), id);
    if (row < 0) return false;
    SetCurrentRow(row);
    return true;
}

QString TAccountList::Current(const QString& field) const {
    const int row = CurrentRow();
    sql::Dataset* rows = Rows();
    return rows && row >= 0 ? rows->AsStringAt(row, rows->FieldIndex(field)) : QString();
}

qint64 TAccountList::CurrentInteger(const QString& field) const {
    const int row = CurrentRow();
    sql::Dataset* rows = Rows();
    return rows && row >= 0 ? rows->AsIntegerAt(row, rows->FieldIndex(field)) : 0;
}

Money TAccountList::CurrentMoney(const QString& field) const {
    const int row = CurrentRow();
    sql::Dataset* rows = Rows();
    return rows && row >= 0 ? MoneyAt(*rows, row, rows->FieldIndex(field)) : Money();
}

TAccountSearchOutcome TAccountList::SearchKey(QChar ch) {
    // Fetched at each key press, so a changed setting applies from the next character.
    search_.PauseMs = dm_.Shell().TypeAheadPauseMs();
    int row = -1;
    const QString& field = AccountSortKeys()[static_cast<std::size_t>(sortKey_)].Field;
    const TAccountSearchOutcome outcome = search_.Key(ch, Clock(), Rows(), field, row);
    if (outcome == TAccountSearchOutcome::Ignored) return outcome;
    // Mirrors the search text in the field; after a clearing character this empties it.
    EditFind->setText(search_.Text());
    // When nothing matches, the current row stays.
    if (row >= 0) SetCurrentRow(row);
    if (outcome == TAccountSearchOutcome::AddressFinder) OpenAddressFinder(search_.Text());
    return outcome;
}

void TAccountList::FindText() {
    const QString& field = AccountSortKeys()[static_cast<std::size_t>(sortKey_)].Field;
    if (field == u"street") {
        OpenAddressFinder(EditFind->text());
        return;
    }
    if (Rows() && !EditFind->text().isEmpty()) {
        const int row = TAccountSearch::FindRow(*Rows(), field, TAccountSearch::LocateText(field, EditFind->text()));
        if (row >= 0) SetCurrentRow(row);
    }
    // If the search field had the focus, losing it here makes eventFilter run the same search
    // again, which ends on the same row.
    Grid->setFocus();
}

void TAccountList::OpenAddressFinder(const QString& street) {
    // Below the search field; the finder hands the account it finds back through the data-changed mark.
    const QPoint at = EditFind->mapToGlobal(QPoint(0, EditFind->height()));
    // The owner is the nearest ancestor that is a TWorkWindow, tested by its class name through
    // Qt's meta-object; if there is none, the top-level window serves.
    QWidget* owner = window();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("TWorkWindow")) {
            owner = w;
            break;
        }
    Windows().Open(QLatin1String(winname::kFindHouse),
                   {{QStringLiteral("Street"), street},
                    {QStringLiteral("Left"), at.x()},
                    {QStringLiteral("Top"), at.y()},
                    {QStringLiteral("Owner"), QVariant::fromValue<QWidget*>(owner)}});
}

// Watches the grid and the search field. Returning true consumes the event; everything else falls
// through to the base class and then to the widget itself.
bool TAccountList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow and function keys carry no printable text and stay with the table, and Ctrl or Alt
        // combinations remain free for shortcuts. A space is printable, so it is consumed here
        // although the search ignores it.
        if (watched == Grid && !key->text().isEmpty() && key->text()[0].isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            SearchKey(key->text()[0]);
            return true;
        }
        if (watched == EditFind && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            FindText();
            return true;
        }
    }
    if (watched == EditFind && event->type() == QEvent::FocusOut) {
        // Leaving the field positions the list on its text (the address key waits for the finder's button).
        const QString& field = AccountSortKeys()[static_cast<std::size_t>(sortKey_)].Field;
        // The event is not consumed, since the line edit needs its own FocusOut handling. An empty
        // field leaves the current row alone.
        if (field != u"street" && Rows() && !EditFind->text().isEmpty()) {
            const int row = TAccountSearch::FindRow(*Rows(), field, TAccountSearch::LocateText(field, EditFind->text()));
            if (row >= 0) SetCurrentRow(row);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The size is taken from the font the new label starts with, so the heading follows the
// application's font instead of a fixed size.
QLabel* BiggerLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() + 4);
    l->setFont(f);
    return l;
}

// Sets no validator, so a window that wants only amounts typed here adds its own check.
QLineEdit* AmountEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFixedWidth(100);
    return e;
}

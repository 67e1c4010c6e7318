/*
 * Keeps the rows, sorting, filter, folders and current record of one table list and serves the
 * commands the list offers. `Init` must succeed first: it reads the table and view descriptions,
 * then `Rebuild` turns them into `query_` and sets up the columns of `model_`. Reads of the whole
 * list go through `OpenText`, which replaces `data_`, the dataset the model and the scripts point
 * to, and remembers `text_` and `params_` for the next refresh. Cursor moves by row, key or value
 * end in `SetCurrentRow`, which publishes the record to the shell and the registry. `Activate`
 * later merges changes saved elsewhere, and `DeleteCurrent` removes a row together with its checks
 * and journal entry.
 */
#include "windows/list_data.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/listview_read.h"
#include "database/write_exec.h"
#include "script/analyzer.h"
#include "script/environment.h"
#include "script/report_window.h"
#include "script/script_tables.h"
#include "windows/list_sort.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <map>

namespace {

// The catalogue of the SELECT builder over the data module; the columns of each referenced table are read once.
class TDmListCatalog : public TListCatalog {
public:
    explicit TDmListCatalog(TDMform& dm) : dm_(dm) {}
    bool IsEnum(const QString& alias) override { return Ask([&] { return dm_.IsEnum(alias); }); }
    bool IsKnownTable(const QString& alias) override { return Ask([&] { return dm_.OkTableName(alias, true); }); }
    // The structure is read on the first question about a table and answered from the map
    // afterwards. `Rebuild` and `ApplyPeriod` each make their own catalogue, so a changed table
    // structure is seen at the next build.
    bool HasField(const QString& table, const QString& field) override {
        auto it = columns_.find(table);
        if (it == columns_.end()) {
            TArrStrucDb struc;
            Ask([&] {
                dm_.TableToStrucArray(table, struc);
                return true;
            });
            // Stored even when the read failed, so a broken table costs one failed query per
            // catalogue instead of one for each field asked.
            it = columns_.emplace(table, struc).first;
        }
        // The leading `::` is needed: without it the name would resolve to this member function
        // and not to the free one that searches the structure.
        return ::HasField(field, it->second);
    }

private:
    // A failed lookup counts as "no": the column is left out instead of breaking the whole list.
    template <class F>
    bool Ask(F f) {
        try {
            return f();
        } catch (const sql::Error&) {
            return false;
        }
    }
    TDMform& dm_;
    std::map<QString, TArrStrucDb> columns_;
};

const QString kAccounts = QStringLiteral("accounts");

}  // namespace

// The analyzer gets plain pointers to `vars_` and `arrays_`, so both must stay alive as long as it
// runs scripts. The folder tree gets its nodes through the callback, which reads `Table` at call
// time; it therefore has nothing useful to ask before `Init`.
TListData::TListData(TDMform& dm) : dm_(dm), folderTree_([this](qint64 id) { return FolderChildren(id); }) {
    const double work = dm_.Month().WorkDate;
    vars_ = CreateStdVars(work, QStringLiteral("e"), WorkPeriod(work), WorkPeriod(work));
    arrays_ = std::make_unique<TArrays>();
    analyzer_ = std::make_unique<TLexicalAnalyzer>();
    analyzer_->Vars = vars_.get();
    analyzer_->Arrays = arrays_.get();
    analyzer_->Mode = 1;
    analyzer_->LendModule(&dm_);
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

TDbSession& TListData::Session() const { return dm_; }
TTableRegistry& TListData::Registry() const { return dm_.Registry(); }

// The model holds a plain pointer to the dataset owned by `data_`, so it is detached before the
// members are destroyed.
TListData::~TListData() {
    model_.SetDataset(nullptr);
}

QString TListData::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// A hidden button counts as absent. This matters beyond the toolbar: `FillInput` passes the
// presence of the "date" button to the query builder, and `Init` shows the period in the caption
// only with it.
bool TListData::HasButton(const QString& name) const {
    for (const TMyInterface& b : Buttons)
        if (b.Name.compare(name, Qt::CaseInsensitive) == 0 && b.Visible) return true;
    return false;
}

// The order of the steps matters: the `files` row gives the table kind, the user row may give the
// view, and both are needed before the form description is read and the query built. A missing
// table and a failed read of `files` or `users` both give NoTable; a failure with the form
// description or the structure gives NoView.
TListData::InitResult TListData::Init() {
    Table = LowerText(Exec.ObjectAlias);
    View = LowerText(Exec.FormAlias);
    KeyField = Exec.KeyField;
    Rights = Exec.Access;
    ShellServices& shell = dm_.Shell();
    if (LocateField.isEmpty() && Table == kAccounts && shell.CurrentAccount().Id > 0)
        LocateValue = QString::number(shell.CurrentAccount().Id);
    Folder = PreviousFolder = 0;

    try {
        auto files = dm_.OpenRead({QStringLiteral("select "),
                                   QStringLiteral("`type`, `alias`, `name`, `ref`, `date_mode`, `levels`, `len_key` "),
                                   QStringLiteral("from `files` "), QStringLiteral("where `alias`=:table")},
                                  {{QStringLiteral("table"), Table}});
        if (files->IsEmpty()) {
            ShowMessage(QStringLiteral("Not find table \"%1\"!!!").arg(Table));
            return InitResult::NoTable;
        }
        TableKind = LowerText(files->AsString(QStringLiteral("type")).trimmed());
        DateMode = LowerText(files->AsString(QStringLiteral("date_mode")).trimmed());
        Levels = static_cast<int>(files->AsInteger(QStringLiteral("levels")));
        BaseCaption = files->AsString(QStringLiteral("name"));

        // The user's level and form set.
        const int user = dm_.AuthorId();
        auto users = dm_.OpenRead({QStringLiteral("select `stat`, `setform` from `users` where `id`=:id")},
                                  {{QStringLiteral("id"), user}});
        // A user without a row, or with 0 stored, is treated as having form set 1.
        int setForm = 1;
        if (!users->IsEmpty()) {
            UserLevel = static_cast<int>(users->AsInteger(QStringLiteral("stat")));
            setForm = static_cast<int>(users->AsInteger(QStringLiteral("setform")));
        }
        if (setForm == 0) setForm = 1;
        // Only form set 1 gets the "main" view by default; for another set the empty alias goes on
        // to `ReadListFormInfo` as it is.
        if (View.isEmpty() && setForm == 1) View = QStringLiteral("main");
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        ShowError(nullptr, e.Message());
        return InitResult::NoTable;
    }

    PeriodFrom = PeriodTo = WorkPeriod(dm_.Month().WorkDate);
    OwnerId = shell.CurrentAccount().Id;
    OwnerCode = shell.CurrentAccount().Code;
    OwnerName = shell.CurrentAccount().Holder;

    try {
        if (!ReadListFormInfo(dm_, Table, View, Columns, Buttons, Sorts, Colors, Props, false)) return InitResult::NoView;
        dm_.TableToStrucArray(Table, Structure);
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        ShowError(nullptr, e.Message());
        return InitResult::NoView;
    }
    // Must precede `Rebuild`: `FillInput` asks the model for the fields used in the colour
    // conditions, and the query has to select them.
    model_.SetColors(Colors, &dm_);
    CompileButtonScripts();
    for (const TStrucDb& s : Structure)
        if (s.Name == u"date") {
            // `DateType` is kept for a table of any kind, but only a "doc" table counts as having
            // a date, which the delete checks rely on.
            HasDate = TableKind == u"doc";
            DateType = s.Type;
        }

    Rebuild();

    // The first position: the caller's row, else the table's current row; a "doc" table shows its newest rows.
    if (LocateValue.isEmpty()) {
        // An id of 0 or less means the registry knows no current row; the cursor then stays on the
        // first row, where `OpenText` left it.
        if (const int current = dm_.Registry().CurrentId(Table); current > 0) LocateId(current);
    } else if (!LocateField.isEmpty() && LocateField != u"#") {
        LocateValueIn(LocateField, LocateValue);
    } else {
        // An empty field name or "#" means the value is a row key. Text that is not a number
        // converts to 0.
        LocateId(LocateValue.toLongLong());
    }
    if (TableKind == u"doc" && RowCount() > 0) SetCurrentRow(RowCount() - 1);

    Caption = BaseCaption;
    if (KeyField == u"id") {
        // Leading zeros are dropped for display only: a code of "00120" is shown as "120", while
        // `OwnerCode` keeps the full text.
        QString code = OwnerCode;
        while (code.startsWith(QLatin1Char('0'))) code.remove(0, 1);
        Caption += QLatin1Char(' ') + Lang(QStringLiteral("PersonalAccount")) + QLatin1Char(' ') + code +
                   QLatin1Char(' ') + OwnerName;
    } else if (TableKind == u"doc" && HasButton(QStringLiteral("date"))) {
        Caption += QLatin1Char(' ') + PeriodRangeText(PeriodFrom, PeriodTo);
    }
    if (!Where.isEmpty()) Caption += QStringLiteral(" [") + Lang(QStringLiteral("Filter")) + QLatin1Char(']');
    return InitResult::Ok;
}

// Copies the whole state into the input of the query builder. It has to run before each
// `BuildListQuery`, because the builder sees only `input_`; `Resort` and `ResortRows` refresh just
// the two folder fields, as the rest of the query does not change there.
void TListData::FillInput() {
    input_.Table = Table;
    input_.TableKind = TableKind;
    input_.Levels = Levels;
    input_.KeyField = KeyField;
    input_.OwnerId = OwnerId;
    input_.Query = Exec.Query;
    input_.Where = Where;
    input_.PeriodFrom = PeriodFrom;
    input_.PeriodTo = PeriodTo;
    input_.DateType = DateType;
    input_.HasDateButton = HasButton(QStringLiteral("date"));
    input_.PeriodChosen = PeriodChosen;
    input_.WorkPeriod = WorkPeriod(dm_.Month().WorkDate);
    input_.Folder = Folder;
    input_.ByFolders = ByFolders;
    input_.Columns = Columns;
    input_.Structure = Structure;
    // The colour conditions' fields, and for the accounts list what the current account needs.
    input_.ColorFields = model_.ConditionFields().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (Table == kAccounts)
        input_.ColorFields << QStringLiteral("code") << QStringLiteral("last_name") << QStringLiteral("first_name")
                           << QStringLiteral("middle_name") << QStringLiteral("addres");
}

// Builds the query from scratch and returns to the default sorting in ascending order, dropping
// the user's choice. The cursor ends on the first row, so a caller that wants to keep the position
// has to save the key before and locate it afterwards.
bool TListData::Rebuild() {
    FillInput();
    TDmListCatalog catalog(dm_);
    query_ = BuildListQuery(input_, catalog);
    // Only a message: the list is still opened, and `SortColumn` stays negative, which the search
    // and the in-place sort check for.
    if (query_.SortColumn < 0)
        ShowError(nullptr, QStringLiteral("Table \"%1\": no sorting specified!!!").arg(Table));
    SortColumn = query_.SortColumn;
    Descending = false;
    ApplyColumns();
    const bool ok = OpenText(query_.Text);
    // The model counts the folder column, `query_.Columns` does not, hence the shift: sort column
    // 2 is model column 3 in a table with folders and 2 in one without.
    model_.SetSortState(SortColumn < 0 ? -1 : SortColumn + (HasFolders() ? 1 : 0), Qt::AscendingOrder);
    return ok;
}

// Model columns follow `query_.Columns` one to one, after the extra folder column if there is one.
// Code that turns a query column into a model column depends on this.
void TListData::ApplyColumns() {
    TGridColumns columns;
    if (HasFolders()) {
        // The folder column: the row's kind, drawn as a folder picture by the window.
        TGridColumn folder;
        folder.Fields = QStringList{QStringLiteral("isfolder")};
        folder.Width = 20;
        folder.Align = 1;
        columns << folder;
    }
    for (const TListColumn& c : query_.Columns) {
        TGridColumn g;
        g.Caption = c.Info.Caption;
        // An invalid column keeps its place without fields; leaving it out would shift the numbers
        // of the columns after it.
        if (c.Valid) g.Fields = c.Fields;
        g.Mode = c.Info.Mode;
        g.ZeroEmpty = c.Info.ZeroEmpty;
        g.Reference = !c.Info.Ref.isEmpty();
        g.Align = c.Info.Align;
        g.Width = c.Info.Width;
        g.Length = c.Length;
        g.Decimals = c.Decimals;
        g.Sort = c.Info.Sort;
        g.FieldsSort = c.FieldsSort;
        columns << g;
    }
    model_.SetColumns(columns);
}

// The conditions a single row must meet to belong to the list as it is shown. The folder condition
// joins in only while browsing by folders, so with that off a row from any folder qualifies.
QString TListData::EffectiveWhere() const {
    if (!HasFolders() || !ByFolders) return query_.BaseWhere;
    return JoinConditions({query_.BaseWhere, FolderCondition(false)});
}

// Gives the text of the last successful read with its parameters filled in; the query is only
// expanded here, not run.
QString TListData::CurrentText() const {
    sql::Query q(dm_.Conn());
    q.SetSQL(text_);
    for (auto p = params_.cbegin(); p != params_.cend(); ++p) q.Bind(p.key(), p.value());
    return q.Expanded();
}

// The one place where the list is read from the server. Nothing is replaced until the read has
// succeeded, so after an error the old rows, text and parameters remain in use and the caller gets
// false.
bool TListData::OpenText(const QString& text) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<sql::Dataset> rows;
    const QVariantMap params = ListParams(query_, Folder);
    try {
        rows = dm_.OpenRead({text}, params);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return false;
    }
    text_ = text;
    params_ = params;
    // The model is switched to the new dataset before `data_` takes it over, because that
    // assignment destroys the old dataset the model was pointing to.
    model_.SetDataset(rows.get());
    data_ = std::move(rows);
    if (!data_->IsEmpty()) data_->First();
    // Scripts hold a plain pointer too, so it has to follow every change of `data_`.
    ScriptTables(*analyzer_).MainDataSet = data_.get();
    // The reader fetches single rows for `RefreshRow`. It gets the same conditions and parameters
    // as the full read, so that both agree on which rows belong to the list.
    model_.SetRowReader(ListRowReader(dm_.Conn(), query_.BaseQuery, EffectiveWhere(), params));
    RequestMs = timer.elapsed();
    return true;
}

// Repeats the last text, which already contains the chosen order and direction. The parameters are
// made anew from the current folder. The cursor goes to the first row.
bool TListData::Refresh() { return OpenText(text_); }

// Reads the list again in the chosen order without rebuilding the columns. It also serves folder
// and period changes, since `input_` takes over the folder state first.
bool TListData::Resort() {
    input_.Folder = Folder;
    input_.ByFolders = ByFolders;
    const bool ok = OpenText(ResortText(query_, input_, SortColumn, Descending));
    model_.SetSortState(SortColumn < 0 ? -1 : SortColumn + (HasFolders() ? 1 : 0),
                        Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Documents open at the end and other tables at the start: with 40 rows the cursor goes to row
    // 39 or to row 0.
    if (ok && RowCount() > 0) SetCurrentRow(TableKind == u"doc" ? RowCount() - 1 : 0);
    return ok;
}

// Orders the loaded rows in memory and saves a query. It falls back to `Resort` when there is no
// dataset or valid sort column, or when the rows cannot be ordered the way the server does it.
bool TListData::ResortRows() {
    if (!data_ || SortColumn < 0 || SortColumn >= query_.Columns.size()) return Resort();
    QElapsedTimer timer;
    timer.start();
    // A column may sort by several fields, separated by commas, and the one direction applies to
    // all of them.
    QStringList items = query_.Columns[SortColumn].FieldsSort.split(QLatin1Char(','));
    QList<bool> descending(items.size(), Descending);
    if (HasFolders()) {
        // The folder flag goes in front as the first key and stays ascending whatever the user's
        // direction, so reversing a column does not mix folders with ordinary rows.
        items.prepend(QStringLiteral("isfolder"));
        descending.prepend(false);
    }
    // The rows at hand are all the rows of the list: they are put in order here, the way the server would.
    if (!SortRowsLikeServer(*data_, items, descending)) return Resort();
    input_.Folder = Folder;
    input_.ByFolders = ByFolders;
    // No query runs here, but the text and parameters must match the new order; otherwise the next
    // `Refresh` would bring the previous sorting back.
    text_ = ResortText(query_, input_, SortColumn, Descending);
    params_ = ListParams(query_, Folder);
    model_.Reload();
    model_.SetSortState(SortColumn + (HasFolders() ? 1 : 0), Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (RowCount() > 0) SetCurrentRow(TableKind == u"doc" ? RowCount() - 1 : 0);
    RequestMs = timer.elapsed();
    return true;
}

// The first click only arms the sorting and returns false, unless `Activate` has armed it already.
// After that a click on the sorted column reverses the direction, and a click on another sortable
// column starts ascending.
bool TListData::TitleClick(int column) {
    if (!sortArmed_) {
        sortArmed_ = true;
        return false;
    }
    if (column < 0 || column >= query_.Columns.size() || !query_.Columns[column].Info.Sort) return false;
    // Asked before the sort state changes, so a lost connection leaves column and direction as
    // they are.
    if (!dm_.ServerAlive()) return false;
    if (column == SortColumn) Descending = !Descending;
    else {
        SortColumn = column;
        Descending = false;
    }
    SearchBuffer.clear();
    return ResortRows();
}

// Unlike a title click this neither waits for arming nor toggles: choosing the current column
// again makes it ascending.
bool TListData::ChooseSortColumn(int column) {
    if (column < 0 || column >= query_.Columns.size() || !query_.Columns[column].Info.Sort) return false;
    SortColumn = column;
    Descending = false;
    SearchBuffer.clear();
    return ResortRows();
}

// Changes the conditions but, unlike `Rebuild`, keeps the user's sort column and direction.
// `PeriodChosen` stays set, so later rebuilds also know that the period was picked by hand.
bool TListData::ApplyPeriod(const QString& from, const QString& to) {
    PeriodFrom = from;
    PeriodTo = to;
    PeriodChosen = true;
    FillInput();
    TDmListCatalog catalog(dm_);
    const int sort = SortColumn;
    const bool desc = Descending;
    query_ = BuildListQuery(input_, catalog);
    SortColumn = sort;
    Descending = desc;
    return Resort();
}

// ---- rows

int TListData::RowCount() const { return data_ ? data_->RecordCount() : 0; }

// The dataset numbers its records from 1, the list its rows from 0; -1 stands for no current row.
int TListData::CurrentRow() const { return data_ && !data_->IsEmpty() ? data_->RecNo() - 1 : -1; }

// A row outside the list is ignored, so callers may pass 0 for an empty list. Moving the dataset
// directly would skip `AfterScroll` and leave the shell and the registry on the previous record.
void TListData::SetCurrentRow(int row) {
    if (!data_ || row < 0 || row >= data_->RecordCount()) return;
    data_->MoveTo(row + 1);
    AfterScroll();
}

qint64 TListData::CurrentId() const {
    const int row = CurrentRow();
    return row < 0 ? 0 : model_.KeyOfRow(row);
}

QString TListData::CurrentValue(const QString& field) const {
    const int row = CurrentRow();
    if (row < 0) return {};
    const int index = data_->FieldIndex(field);
    return index < 0 ? QString() : data_->AsStringAt(row, index);
}

bool TListData::LocateId(qint64 id) {
    const int row = model_.RowOfKey(id);
    if (row < 0) return false;
    SetCurrentRow(row);
    return true;
}

// Compares the complete text, including case, and stops at the first match from the top. The
// cursor does not move when nothing matches.
bool TListData::LocateValueIn(const QString& field, const QString& value) {
    if (!data_) return false;
    const int index = data_->FieldIndex(field);
    if (index < 0) return false;
    for (int row = 0; row < data_->RecordCount(); ++row) {
        if (data_->AsStringAt(row, index) == value) {
            SetCurrentRow(row);
            return true;
        }
    }
    return false;
}

// Finds the first row, from the top, whose shown field begins with the text in any case. It looks
// at the column's `Field`, not at its sort fields.
bool TListData::LocatePartial(int column, const QString& text) {
    if (!data_ || column < 0 || column >= query_.Columns.size() || text.isEmpty()) return false;
    const int index = data_->FieldIndex(query_.Columns[column].Field);
    if (index < 0) return false;
    for (int row = 0; row < data_->RecordCount(); ++row) {
        if (data_->AsStringAt(row, index).startsWith(text, Qt::CaseInsensitive)) {
            SetCurrentRow(row);
            return true;
        }
    }
    return false;
}

// Inside a folder the folder's own row is part of the result and is not counted: 8 rows in an open
// folder give 7, while at the top level all 8 count.
int TListData::ShownCount() const { return RowCount() - (HasFolders() && Folder != 0 && RowCount() > 0 ? 1 : 0); }

bool TListData::IsFolderRow(int row) const {
    if (!HasFolders() || !data_) return false;
    const int index = data_->FieldIndex(QStringLiteral("isfolder"));
    return index >= 0 && data_->AsIntegerAt(row, index) == 1;
}

bool TListData::OnFolderOwnRow() const { return HasFolders() && Folder != 0 && CurrentId() == Folder; }

// Publishes the current record. The key goes to the registry for every table, which lets a list
// opened later start on the same row; accounts and houses are also handed to the shell. An empty
// list publishes nothing, so the earlier values stay.
void TListData::AfterScroll() {
    if (RowCount() == 0) return;
    const qint64 id = CurrentId();
    if (Table == kAccounts) {
        QStringList names;
        for (const char* f : {"last_name", "first_name", "middle_name"}) {
            const QString part = CurrentValue(QLatin1String(f)).trimmed();
            if (!part.isEmpty()) names << part;
        }
        // `FillInput` asks for these fields explicitly for the accounts table, as the view itself
        // need not show them.
        dm_.Shell().SetCurrentAccount({id, CurrentValue(QStringLiteral("code")), names.join(QLatin1Char(' ')),
                                       CurrentValue(QStringLiteral("addres")).toInt()});
    } else if (Table == u"houses") {
        // A house chosen in the houses list is the one its reports (the receipts of a house) are run for.
        dm_.Shell().SetCurrentHouse(static_cast<int>(id));
    }
    dm_.Registry().SetCurrentId(Table, static_cast<int>(id));
}

// ---- the incremental search

TListData::SearchOutcome TListData::SearchKey(QChar ch, qint64 nowMs) {
    if (ch == QLatin1Char(' ') || ch.isNull()) return SearchOutcome::Ignored;
    const qint64 wait = dm_.Shell().TypeAheadPauseMs();
    // The pause is measured from the first character of the buffer, not from the last one. With a
    // pause of 1000 ms, keys at 0, 600 and 1100 ms leave only the third in the buffer.
    if (!SearchBuffer.isEmpty() && nowMs - searchStart_ > wait) SearchBuffer.clear();
    if (SearchBuffer.isEmpty()) searchStart_ = nowMs;
    SearchBuffer += ch;
    if (!ch.isLetterOrNumber()) {
        // A character that is neither a letter nor a digit ends the search and is not looked up
        // itself.
        SearchBuffer.clear();
        return SearchOutcome::Cleared;
    }
    if (SortColumn < 0) return SearchOutcome::NotFound;
    const TListColumn& column = query_.Columns[SortColumn];
    const bool found = LocatePartial(SortColumn, SearchTextFor(column, SearchBuffer));
    // In the accounts list sorted by address, the second character hands over to the address
    // finder, whether or not the partial search has found a row.
    if (Table == kAccounts && column.ViewName == u"addres" && SearchBuffer.size() > 1) return SearchOutcome::AddressFinder;
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

// ---- folders

void TListData::OpenFolder(qint64 id) {
    // Opening the folder that is already open leaves it. From the top level, opening 7 sets
    // `Folder` to 7 and `PreviousFolder` to 0; opening 7 again returns to 0.
    if (id == Folder) {
        Folder = PreviousFolder;
    } else {
        PreviousFolder = Folder;
        Folder = id;
    }
    Resort();
    // `Resort` has moved the cursor to an end of the list, so the folder's row is located
    // afterwards.
    LocateId(id);
}

void TListData::FolderBack() {
    Folder = PreviousFolder;
    Resort();
}

void TListData::SetByFolders(bool on) {
    ByFolders = on;
    model_.SetRowReader(ListRowReader(dm_.Conn(), query_.BaseQuery, EffectiveWhere(), ListParams(query_, Folder)));
    Resort();
}

// Reads one level of the folder tree, subfolders only. After an error the message is shown and the
// nodes collected so far are returned.
QList<TListData::TFolderNode> TListData::FolderChildren(qint64 parent) {
    QList<TFolderNode> nodes;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select `id`, `name`, `isfolder`, `parent` from %1").arg(sql::QuoteName(Table)),
                                QStringLiteral("where `parent`=:parent and `isfolder`=1")},
                               {{QStringLiteral("parent"), parent}});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TFolderNode n;
            n.Id = ds->AsInteger(QStringLiteral("id"));
            n.Name = ds->AsString(QStringLiteral("name"));
            // One more count for each child tells whether it has subfolders, without loading them.
            auto count = dm_.OpenRead({QStringLiteral("select count(*) as ChildCount from %1").arg(sql::QuoteName(Table)),
                                       QStringLiteral("where `parent`=:parent and `isfolder`=1")},
                                      {{QStringLiteral("parent"), n.Id}});
            n.HasChildren = count->AsInteger(0) > 0;
            nodes << n;
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }
    return nodes;
}

// ---- activation

TListData::Activation TListData::Activate() {
    sortArmed_ = true;
    if (!dm_.LastError().isEmpty() || !data_) return Activation::Nothing;
    Activation done = Activation::Nothing;
    if (dm_.TakeViewChange()) {
        // The key is saved because `Rebuild` puts the cursor on the first row and row numbers may
        // differ in the new view.
        const qint64 keep = CurrentId();
        try {
            ReadListFormInfo(dm_, Table, View, Columns, Buttons, Sorts, Colors, Props, false);
        } catch (const sql::Error& e) {
            ShowError(nullptr, e.Message());
        }
        model_.SetColors(Colors, &dm_);
        Rebuild();
        LocateId(keep);
        done = Activation::ViewReread;
    }
    if (dm_.ChangePending()) {
        const TChangeMark mark = dm_.TakeChange();
        const bool here = LowerText(mark.Table) == Table;
        const QString textId = mark.IdText;
        const qint64 id = mark.Id;
        // A saved row of this list is read again where it stands; anything else reads the list again.
        const auto inPlace = here && textId.isEmpty() && id > 0 && model_.RowOfKey(id) >= 0
                                 ? model_.RefreshRow(id)
                                 : TDatasetModel::RowRefresh::NotListed;
        if (inPlace != TDatasetModel::RowRefresh::NotListed) {
            // The saved row may no longer meet the list's conditions and be gone. The cursor then
            // stays at about the same place, limited to the last row.
            if (!LocateId(id) && RowCount() > 0) SetCurrentRow(qMin(CurrentRow(), RowCount() - 1));
            done = Activation::RowUpdated;
        } else {
            Refresh();
            done = Activation::Refreshed;
            if (here) {
                // The mark tells where to go after a full read: a text id is searched as text, a
                // negative id means the first row, a positive one is a key, and 0 leaves the
                // cursor where the refresh put it.
                if (!textId.isEmpty()) LocateValueIn(QStringLiteral("id"), textId);
                else if (id < 0) SetCurrentRow(0);
                else if (id > 0) LocateId(id);
            }
        }
        // A mark for another table is left alone, so that this list does not clear what belongs to
        // that table.
        if (here) dm_.ClearMark();
    }
    return done;
}

void TListData::Deactivate() {
    if (data_ && RowCount() > 0) dm_.SetMarkedRow(static_cast<int>(CurrentId()));
}

// ---- buttons and scripts

TButtonStates TListData::ButtonStates() const {
    TButtonStates s = ListButtonStates(Rights, RowCount(), HasFolders(), Folder, OnFolderOwnRow());
    s.View = dm_.AuthorLevel() <= 1;  // as the designer decides: a user it would refuse is not offered it
    return s;
}

// Each button is compiled by its own analyzer, but against the shared variables and arrays,
// because the code later runs in `analyzer_`. A script with a syntax error is reported and left
// without code, so its button behaves like one that has no script, and the other buttons still
// compile.
void TListData::CompileButtonScripts() {
    for (TMyInterface& b : Buttons) {
        b.OnClickCode.clear();
        if (b.OnClick.trimmed().isEmpty()) continue;
        TLexicalAnalyzer an;
        an.Vars = vars_.get();
        an.Arrays = arrays_.get();
        an.Mode = 1;
        an.LendModule(&dm_);
        an.Context = QStringLiteral("Click on \"%1\"").arg(b.Name);
        try {
            an.Compile(b.OnClick);
            an.GetCode(b.OnClickCode);
        } catch (const ESyntaxError& e) {
            b.OnClickCode.clear();
            ShowError(nullptr, QStringLiteral("Compile Error, event \"OnClick\", button \"%1\"!!!\r").arg(b.Name) + e.Text());
        }
    }
}

// The result tells whether the button has a script, not whether the script succeeded: an exception
// is shown and the answer is still true. False lets the caller distinguish a button without usable
// code.
bool TListData::RunButtonScript(int index, bool newRecord) {
    if (index < 0 || index >= Buttons.size() || Buttons[index].OnClickCode.empty()) return false;
    // Every run sees whether it is a new record: a New click before an Edit click leaves no "true" behind.
    vars_->SetValue(QStringLiteral("НоваяЗапись"), ::Value(newRecord), 1, QString());
    vars_->SetValue(QStringLiteral("NewRecord"), ::Value(newRecord), 1, QString());
    TReportControlState& controls = ReportControls(*analyzer_);
    // Both answers are reset before the run, so `ScriptFormAlias` and `ScriptLockedDelete` report
    // only what this script has set.
    controls.EditFormAlias.clear();
    controls.DeleteLocked = false;
    try {
        analyzer_->Run(Buttons[index].OnClickCode);
    } catch (const std::exception& e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
    }
    return true;
}

QString TListData::ScriptFormAlias() const { return ReportControls(*analyzer_).EditFormAlias; }

bool TListData::ScriptLockedDelete() const { return ReportControls(*analyzer_).DeleteLocked; }

// ---- delete

TDeleteFacts TListData::DeleteFactsOfCurrent(bool locked) {
    TDeleteFacts f;
    f.Table = Table;
    f.TableKind = TableKind;
    f.Locked = locked;
    f.WorkPeriod = WorkPeriod(dm_.Month().WorkDate);
    f.HasDate = HasDate;
    f.Folders = HasFolders();
    f.IsFolder = IsFolderRow(CurrentRow());
    // A locked delete needs no further facts, so the database is not asked.
    if (locked) return f;
    const QString id = QString::number(CurrentId());
    try {
        f.Fiscal = dm_.FiscalReceiptRow(Table, CurrentId());
        // The accounts table is tested first and is judged by its balance alone; the search for
        // references applies to the other "ref" tables. `DeleteCurrent` makes the same exception.
        if (Table == kAccounts) f.RegisterBalance = dm_.SumArc(QStringLiteral("balance"), QStringLiteral("`idowner`=") + id);
        else if (TableKind == u"ref") f.Referenced = dm_.NumberRelatedDoc(Table, id, true) > 0;
        else if (TableKind == u"doc" && HasDate) f.DatePeriod = dm_.NameGetDateDoc(Table, id).left(6);
        if (f.Folders && f.IsFolder) f.Children = dm_.CountChild(Table, id);
    } catch (const sql::Error& e) {
        // What cannot be checked is not deleted.
        ShowError(nullptr, e.Message());
        f.Locked = true;
    }
    return f;
}

// Collects the shown texts of the current row, so it has to be called while the row is still
// there. Text of this kind can be passed to `DeleteCurrent` for the journal.
QString TListData::CurrentRecordInfo() const {
    const int row = CurrentRow();
    if (row < 0) return {};
    const int offset = HasFolders() ? 1 : 0;
    QList<TDeletedCell> cells;
    for (qsizetype k = 0; k < query_.Columns.size(); ++k) {
        const TListColumn& c = query_.Columns[k];
        cells << TDeletedCell{c.Field, c.ViewName, model_.CellText(row, static_cast<int>(k) + offset)};
    }
    return DeletedRecordInfo(cells, [this](const QString& key) { return Lang(key); });
}

// Deletes the current row if the checks still allow it inside the transaction. A refusal is
// carried out of the transaction in `refusal` and turned into a message there, while a database
// error gives its own message; in both cases the cursor does not move.
ModelResult<> TListData::DeleteCurrent(const QString& info) {
    const int row = CurrentRow();
    if (row < 0) return WriteResult::AlreadyShown();
    const qint64 id = CurrentId();
    // The key of the row above is taken now because the row numbers shift after the delete; 0
    // means the first row is being deleted.
    const qint64 prior = row > 0 ? model_.KeyOfRow(row - 1) : 0;
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    // The row and its journal entry go together: the entry is written only after the row is gone, and a
    // failure of either leaves both as they were. The rows that forbid the delete (rows of other tables that
    // refer to a reference row, the rows of a folder) are counted again inside the transaction with their range
    // locked, so no other workstation can add one between the check and the delete.
    const QString key = QString::number(id);
    const bool folder = HasFolders() && IsFolderRow(row);
    TDeleteVerdict refusal = TDeleteVerdict::Allowed;
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            // Reset inside the body so that, should it run again, an earlier verdict does not
            // carry over.
            refusal = TDeleteVerdict::Allowed;
            if (dm_.FiscalReceiptRow(Table, id, true))
                refusal = TDeleteVerdict::FiscalReceipt;
            else if (Table != kAccounts && TableKind == u"ref" && dm_.NumberRelatedDoc(Table, key, true, true) > 0)
                refusal = TDeleteVerdict::CanNotDelete;
            else if (folder && dm_.CountChild(Table, key, true) > 0)
                refusal = TDeleteVerdict::NonEmptyFolder;
            if (refusal != TDeleteVerdict::Allowed) return;
            sql::Query del(conn);
            del.SetSQL(QStringLiteral("delete from %1 where `id`=:id").arg(sql::QuoteName(Table)))
                .Bind(QStringLiteral("id"), id);
            const quint64 affected = del.Exec();
            // Nothing affected means the row was already gone, for example deleted at another
            // workstation; no journal entry is written then, and the list is still brought up to
            // date below.
            if (affected > 0) {
                TDMform::TJurOp op;
                TDMform::InitJurOp(6, Table, static_cast<int>(id), info, op);
                dm_.WriteJurOp(op);
            }
        }, {.lockRanges = true});
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(Lang(QStringLiteral("ErrDeleteTableRecord")) + QStringLiteral(" \"") + Table +
                                    QStringLiteral("\"!!!\n\r") + Lang(QStringLiteral("Error")) + QLatin1Char(' ') +
                                    e.Message());
    }
    if (refusal != TDeleteVerdict::Allowed)
        return WriteResult::Refusal(refusal == TDeleteVerdict::FiscalReceipt ? kFiscalRowText
                                                                             : Lang(DeleteRefusalKey(refusal)));
    model_.RefreshRow(id);
    // The cursor goes to the row above, or to the first row when there is none or it cannot be
    // found. In a list that has become empty the call does nothing.
    if (prior == 0 || !LocateId(prior)) SetCurrentRow(0);
    return ModelResult<>::Done();
}

// ---- edit

TEditRoute TListData::EditRoute(editor::TRecordMode mode) const {
    return RouteEdit(Table, mode, UserLevel, HasFolders(), IsFolderRow(CurrentRow()));
}

// Describes the record form to open for this table. The user's rights may name a special form;
// without one "main" is used, and the rights travel along with the command.
TExecute TListData::EditorCommand() const {
    TExecute e;
    e.ObjectKind = QStringLiteral("form");
    e.ObjectAlias = Table;
    e.Table = Table;
    e.FormAlias = Rights.FormE.isEmpty() ? QStringLiteral("main") : Rights.FormE;
    e.Access = Rights;
    return e;
}

bool TListData::EditFormExists(const TExecute& exec) {
    return !dm_.FindRecordS(QStringLiteral("forme"),
                            {{QStringLiteral("file"), exec.ObjectAlias}, {QStringLiteral("alias"), exec.FormAlias}},
                            QStringLiteral("id"))
                .isEmpty();
}

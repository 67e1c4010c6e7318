// The enumeration window's model.
#include "windows/enum_data.h"

#include "common/field_types.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "platform/tdatetime.h"

#include <QRegularExpression>

using editor::TRecordMode;

// Uses the same placeholder names as EnumInsertLines, so that Save can bind one set of values for
// both; only :id is particular to this text. Here :now fills date_upd, in the insert date_ins.
QStringList EnumUpdateLines() {
    return {QStringLiteral("UPDATE `listings` SET "),
            QStringLiteral("`alias`=:alias"),
            QStringLiteral(",`code`=:code"),
            QStringLiteral(",`name`=:name"),
            QStringLiteral(",`name_short`=:nameshort"),
            QStringLiteral(",`comment`=:comment"),
            QStringLiteral(",`date_upd`=:now"),
            QStringLiteral(",`author`=:author"),
            QStringLiteral("WHERE `Id`=:id")};
}

QStringList EnumInsertLines() {
    return {QStringLiteral("INSERT into `listings` ("),
            QStringLiteral("`alias`, `code`, `name`, `name_short`, `comment`, "),
            QStringLiteral("`date_ins`, `author`) "),
            QStringLiteral(" VALUES ("),
            QStringLiteral(":alias"),
            QStringLiteral(",:code,:name,:nameshort,:comment"),
            QStringLiteral(",:now"),
            QStringLiteral(",:author"),
            QStringLiteral(" )")};
}

// Codes that are not whole numbers are passed over: "7", " 12 " and "x" give 13, and a list
// without numbers gives 1.
qint64 NextEnumCode(const QStringList& codes) {
    qint64 highest = 0;
    bool any = false;
    for (const QString& code : codes) {
        bool ok = false;
        const qint64 n = code.trimmed().toLongLong(&ok);
        if (!ok) continue;
        // The any flag lets the first number replace the starting 0 even when it is negative; with
        // "-5" alone the next code is -4.
        if (!any || n > highest) highest = n;
        any = true;
    }
    return any ? highest + 1 : 1;
}

TEnumData::TEnumData(TDbSession& dm) : dm_(dm) {
    TGridColumns columns;
    const auto column = [this](const char* field, const char* caption, int width, bool sort) {
        TGridColumn c;
        c.Caption = Lang(QLatin1String(caption));
        c.Fields = {QLatin1String(field)};
        c.Width = width;
        c.Sort = sort;
        c.FieldsSort = QLatin1String(field);
        return c;
    };
    // The positions matter: the sort handler, Reopen and SortBy take column 1 for the name and 0
    // for the code, and Open aligns column 0. Reordering these means changing all of them.
    columns << column("code", "Code", 80, true) << column("name", "Name", 300, true)
            << column("name_short", "NameShort", 200, false) << column("comment", "Comment", 300, false);
    model_.SetColumns(columns);
    model_.SetKeyField(QStringLiteral("id"));
    // A title click reads the values again in the column's order and stays on the value it stood on.
    model_.SetSortHandler([this](const QString&, int column, Qt::SortOrder order) -> sql::Dataset* {
        // The id must be taken before TakeRows replaces the dataset that CurrentId reads.
        const qint64 id = CurrentId();
        const QString field = SortField;
        const bool descending = Descending;
        SortField = column == 1 ? QStringLiteral("name") : QStringLiteral("code");
        Descending = order == Qt::DescendingOrder;
        std::unique_ptr<sql::Dataset> rows = ReadRows();
        if (!rows) {
            // The old order is put back when the read fails, so SortField and Descending keep
            // describing the rows still held.
            SortField = field;
            Descending = descending;
            return nullptr;
        }
        TakeRows(std::move(rows), id);
        // data_ stays the owner; the model receives a plain pointer that is valid until the next
        // TakeRows.
        return data_.get();
    });
}

// The model is detached first, so it holds no pointer to the dataset while the members are being
// destroyed.
TEnumData::~TEnumData() { model_.SetDataset(nullptr); }

QString TEnumData::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// Loads the enumeration's settings from `files`, then its values. Every false return comes after a
// message from here or from ReadRows, so the caller need not show another.
bool TEnumData::Open() {
    try {
        auto files = dm_.OpenRead({QStringLiteral("select * from `files`"),
                                   QStringLiteral("where Lower(`type`)='list' and Lower(`alias`)=:alias")},
                                  {{QStringLiteral("alias"), LowerText(Alias)}});
        if (files->IsEmpty()) {
            ShowMessage(Lang(QStringLiteral("NotFound")) + QStringLiteral(" \"") + Alias + QStringLiteral("\"!!!"));
            return false;
        }
        Caption = LowerText(files->AsString(QStringLiteral("name")));
        TypeKey = LowerText(files->AsString(QStringLiteral("type_key")).trimmed());
        LenKey = static_cast<int>(files->AsInteger(QStringLiteral("len_key")));
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return false;
    }
    // Must be set before Reopen, because ReadRows builds its ORDER BY from these two members.
    SortField = QStringLiteral("code");
    Descending = false;
    // Numeric codes stand to the right.
    TGridColumns columns = model_.Columns();
    // Columns are changed in a local copy, so the alignment takes effect only through SetColumns.
    columns[0].Align = Numeric() ? 2 : 0;
    model_.SetColumns(columns);
    if (!Reopen()) return false;
    // Works on the rows Reopen has just loaded, so it cannot come earlier.
    ComputeNextCode();
    // A code that is not found is no failure: the window opens on the first row.
    if (!LocateCode.trimmed().isEmpty()) LocateText(QStringLiteral("code"), LocateCode.trimmed());
    return true;
}

// Leaves data_ alone and returns null after showing an error, which lets callers keep their old
// rows. The column is quoted into the text because a bound parameter cannot stand for a column
// name; the code here sets SortField only to "code" or "name".
std::unique_ptr<sql::Dataset> TEnumData::ReadRows() {
    try {
        return dm_.OpenRead({QStringLiteral("select * from `listings`"), QStringLiteral("WHERE `alias`=:alias"),
                             QStringLiteral("order by %1 %2")
                                 .arg(sql::QuoteName(SortField), Descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))},
                            {{QStringLiteral("alias"), Alias}});
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return nullptr;
    }
}

// Expects a non-null dataset and destroys the previous one, so pointers to the old rows are dead
// afterwards.
void TEnumData::TakeRows(std::unique_ptr<sql::Dataset> rows, qint64 locateId) {
    data_ = std::move(rows);
    const int index = data_->FieldIndex(QStringLiteral("id"));
    // An id of 0 or below means no row is wanted. That case and an id not found both end on the
    // first row; an empty dataset gives -1.
    const int row = locateId > 0 && index >= 0 ? data_->FindRow(index, locateId) : -1;
    current_ = data_->IsEmpty() ? -1 : qMax(0, row);
    // current_ counts from 0 and MoveTo from 1, so row 4 is reached with MoveTo(5).
    if (current_ >= 0) data_->MoveTo(current_ + 1);
}

// Reads before touching anything, so a failed read leaves the old rows on display.
bool TEnumData::Reopen(qint64 locateId) {
    std::unique_ptr<sql::Dataset> rows = ReadRows();
    if (!rows) return false;
    // The model must let go of the old dataset before TakeRows frees it, and gets the new one only
    // after data_ owns it.
    model_.SetDataset(nullptr);
    TakeRows(std::move(rows), locateId);
    model_.SetDataset(data_.get());
    model_.SetSortState(SortField == u"name" ? 1 : 0, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    return true;
}

// A repeated call is not neutral, since it goes through the same toggle as a title click. Success
// is judged by comparing the model's sort column and order before and after; fields other than
// "code" and "name" are refused.
bool TEnumData::SortBy(const QString& field) {
    if (field != u"code" && field != u"name") return false;
    const int column = field == u"name" ? 1 : 0;
    const Qt::SortOrder was = model_.SortOrder();
    const int wasColumn = model_.SortColumn();
    model_.ToggleSort(column);
    return model_.SortColumn() != wasColumn || model_.SortOrder() != was;
}

// Counts over the loaded rows, not the database, so call it after a re-read. Enumerations without
// numeric codes get 0; a numeric one without rows gets 1.
void TEnumData::ComputeNextCode() {
    if (!Numeric()) {
        NextCode = 0;
        return;
    }
    QStringList codes;
    const int index = data_ ? data_->FieldIndex(QStringLiteral("code")) : -1;
    for (int row = 0; index >= 0 && row < data_->RecordCount(); ++row) codes << data_->AsStringAt(row, index);
    NextCode = NextEnumCode(codes);
}

int TEnumData::RowCount() const { return data_ ? data_->RecordCount() : 0; }

// A row out of range is ignored and the old position kept. Otherwise current_ and the dataset's
// own cursor move together, which other methods rely on. Without data RowCount is 0, so data_ is
// not reached.
void TEnumData::SetCurrentRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    current_ = row;
    data_->MoveTo(row + 1);
}

// 0 stands for no current row, and TakeRows reads it as no row to look for.
qint64 TEnumData::CurrentId() const {
    if (current_ < 0 || !data_) return 0;
    const int index = data_->FieldIndex(QStringLiteral("id"));
    return index < 0 ? 0 : data_->AsIntegerAt(current_, index);
}

// An empty text can mean no current row, an unknown field or an empty value; the caller cannot
// tell them apart.
QString TEnumData::CurrentValue(const QString& field) const {
    if (current_ < 0 || !data_) return QString();
    const int index = data_->FieldIndex(field);
    return index < 0 ? QString() : data_->AsStringAt(current_, index);
}

// When the id is not among the loaded rows the current row stays where it was.
bool TEnumData::LocateId(qint64 id) {
    const int index = data_ ? data_->FieldIndex(QStringLiteral("id")) : -1;
    const int row = index < 0 ? -1 : data_->FindRow(index, id);
    if (row < 0) return false;
    SetCurrentRow(row);
    return true;
}

// Takes the first row in the present sort order whose value begins with the text, ignoring case.
// With codes sorted descending, "1" stops at "12" before it reaches "1". An empty text is refused,
// as it would match any row.
bool TEnumData::LocateText(const QString& field, const QString& text) {
    if (!data_ || text.isEmpty()) return false;
    const int index = data_->FieldIndex(field);
    for (int row = 0; index >= 0 && row < data_->RecordCount(); ++row) {
        if (data_->AsStringAt(row, index).startsWith(text, Qt::CaseInsensitive)) {
            SetCurrentRow(row);
            return true;
        }
    }
    return false;
}

// Returns the first objection as a message, or an empty text when the values may be saved. The
// code is checked for numeric enumerations only.
QString TEnumData::ValuesRefusal(const TValues& v) const {
    const QString code = Lang(QStringLiteral("Code"));
    const QString name = Lang(QStringLiteral("Name"));
    const QString empty = QStringLiteral("Не заполнено поле \"%1\"");
    if (Numeric()) {
        // Blanks around the number and a leading minus are accepted; a plus sign or a decimal
        // point is not.
        static const QRegularExpression whole(QStringLiteral("^\\s*-?\\d+\\s*$"));
        if (v.Code.trimmed().isEmpty()) return empty.arg(code);
        if (!whole.match(v.Code).hasMatch()) return QStringLiteral("Поле \"%1\" вмещает только целые числа").arg(code);
        if (QString r = NumberFitRefusal(code, v.Code, 11, 0, false); !r.isEmpty()) return r;
    }
    if (v.Name.trimmed().isEmpty()) return empty.arg(name);
    QString r = TextFitRefusal(name, v.Name, 255);
    // Each further check runs only while no refusal has been found, so the user sees one message
    // at a time.
    if (r.isEmpty()) r = TextFitRefusal(Lang(QStringLiteral("NameShort")), v.NameShort, 20);
    if (r.isEmpty()) r = TextFitRefusal(Lang(QStringLiteral("Comment")), v.Comment, 255);
    return r;
}

// Checks the values, then tests for a duplicate code and writes inside one RunWrite call, and
// finally reloads the rows. False means nothing was reloaded and the current row is unchanged.
bool TEnumData::Save(TRecordMode mode, qint64 id, const TValues& values) {
    if (const QString refusal = ValuesRefusal(values); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return false;
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const int user = dm_.AuthorId();
    const bool update = mode == TRecordMode::Edit;
    sql::Query q(*c);
    for (const QString& line : update ? EnumUpdateLines() : EnumInsertLines()) q.Add(line);
    q.BindText(QStringLiteral("now"), now).Bind(QStringLiteral("author"), user).Bind(QStringLiteral("id"), id);
    q.BindText(QStringLiteral("alias"), Alias)
        .BindText(QStringLiteral("code"), values.Code)
        .BindText(QStringLiteral("name"), values.Name)
        .BindText(QStringLiteral("nameshort"), values.NameShort)
        .BindText(QStringLiteral("comment"), values.Comment);
    qint64 saved = id;
    bool taken = false;
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            // A code is the value's key in its enumeration: another value with it is named before the write.
            sql::Query find(conn);
            // The record's own id is excluded, so an edit that keeps its code is not refused; a
            // new value passes 0 there. In MySQL the share lock keeps the rows it read from being
            // changed until the transaction ends.
            find.Add(QStringLiteral("select `id` from `listings` where `alias`=:alias and `code`=:code and `id`<>:id "
                                    "lock in share mode"))
                .BindText(QStringLiteral("alias"), Alias)
                .BindText(QStringLiteral("code"), values.Code.trimmed())
                .Bind(QStringLiteral("id"), update ? id : 0);
            taken = !find.Open()->IsEmpty();
            // Leaves before the write; the flag carries the finding out, and the message is shown
            // once RunWrite has returned.
            if (taken) return;
            q.Exec();
            // Has to follow the insert directly on the same connection, which is where the server
            // keeps the last generated id.
            if (!update) saved = static_cast<qint64>(conn.LastInsertId());
        });
    } catch (const sql::Error& e) {
        ShowMessage(Lang(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
                    QStringLiteral(" \"Listings\"+. ") + Lang(QStringLiteral("Error")) + QLatin1Char(' ') +
                    e.Message());
        return false;
    }
    if (taken) {
        ShowMessage(QStringLiteral("%1 %2 уже есть").arg(Lang(QStringLiteral("Code")), values.Code.trimmed()));
        return false;
    }
    // The write is done by now, so a failed re-read, which shows its own message, does not turn
    // the result into false. The next code is computed afterwards because it depends on the fresh
    // rows.
    Reopen(saved);
    ComputeNextCode();
    return true;
}

QString TEnumData::CurrentInfo() const {
    return Lang(QStringLiteral("Code")) + QLatin1Char('=') + CurrentValue(QStringLiteral("code")) +
           QStringLiteral(", ") + Lang(QStringLiteral("Name")) + QLatin1Char('=') + CurrentValue(QStringLiteral("name"));
}

ModelResult<> TEnumData::DeleteCurrent(const QString& info) {
    if (current_ < 0) return WriteResult::AlreadyShown();
    // The id, the neighbouring id and the alias are all read before the delete, while the current
    // row is still in the loaded dataset.
    const qint64 id = CurrentId();
    const qint64 prior = TLookups::GetPriorId(*data_);
    const QString table = QStringLiteral("listings.") + CurrentValue(QStringLiteral("alias"));
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    // The value and its journal row go together: a failure of either leaves both as they were.
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            sql::Query del(conn);
            del.SetSQL(QStringLiteral("delete from `listings` where `id`=:id")).Bind(QStringLiteral("id"), id);
            const quint64 affected = del.Exec();
            // No row affected means the value was already gone; no journal entry is written then,
            // but the list is still reloaded and the call ends as done.
            if (affected > 0) {
                TJurOp op;
                TJournal::Init(6, table, static_cast<int>(id), info, op);
                dm_.Journal().Write(op);
            }
        });
    } catch (const sql::Error& e) {
        // The text goes back to the caller instead of being shown here, unlike the errors in Save.
        return WriteResult::Refusal(Lang(QStringLiteral("ErrDeleteTableEntries")) + QStringLiteral(" \"Listings\"+. ") +
                                    Lang(QStringLiteral("Error")) + QLatin1Char(' ') + e.Message());
    }
    // Prior was fetched beforehand, as the deleted id can no longer be found; if it is missing
    // too, the first row becomes current.
    Reopen(prior);
    ComputeNextCode();
    return ModelResult<>::Done();
}

/*
 * Loads, creates and edits one enumeration: its header is a `files` row of type 'list', its values
 * are `listings` rows tied to it by alias alone. Open must come first. In New and Copy mode the
 * alias is the placeholder "*" until Create writes the registry row and switches to Edit; headers
 * and values are refused before that. Writes run inside ExecTransaction, where a thrown sql::Error
 * abandons the whole step, and the value list in memory is read again after each successful change
 * of a value.
 */
#include "admin/admin_enum_model.h"

#include "admin/admin_write.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"

namespace admin {

namespace {

// The server's error number for a repeated unique key. SaveValue also throws it itself, so both
// ways of finding a repeated code end in the same message.
constexpr unsigned kDuplicateKey = 1062;

// Runs one statement built from the lines; the keys of params must be the names of its
// placeholders. The new id is asked for on the same connection straight after the insert, because
// last_insert_id() belongs to a connection and a later insert would replace it.
void Run(sql::Connection& c, const QStringList& lines, const QVariantMap& params, quint64* insertId = nullptr) {
    sql::Query q(c);
    for (const QString& line : lines) q.Add(line);
    for (auto it = params.begin(); it != params.end(); ++it) q.Bind(it.key(), it.value());
    q.Exec();
    if (insertId) *insertId = quint64(sql::Query(c).SetSQL(QStringLiteral("SELECT last_insert_id()")).Open()->AsInteger(0));
}

// Why a header or a value is not written before the enumeration's registry row exists (the window offers neither
// then).
QString NoEnumRowText() { return QStringLiteral("Справочник еще не создан: сначала задайте его идентификатор"); }

}  // namespace

// Adds one to the highest code and pads it with zeros: "007" with width 3 gives "008", with width
// 0 just "8". Empty, non-numeric or negative text gives a plain "1", without padding.
QString NextEnumCodeText(const QString& highest, int width) {
    bool ok = false;
    const qint64 n = highest.trimmed().toLongLong(&ok);
    if (!ok || n < 0) return QStringLiteral("1");
    const QString next = QString::number(n + 1);
    return width > 0 ? PadLeft(next, width, u'0') : next;
}

// Accepts one to nine ASCII digits, leading zeros included. Nine digits keep the number at or
// below 999999999, which fits a signed 32-bit integer.
bool EnumCodeValid(const QString& code) {
    if (code.isEmpty() || code.size() > 9) return false;
    for (QChar ch : code)
        if (ch < u'0' || ch > u'9') return false;
    return true;
}

ModelResult<void> TAdminEnumModel::Open(TDbSession& dm, const QString& alias, editor::TRecordMode mode) {
    // Every field is reset before anything is loaded, so a refused Open does not leave the
    // previous enumeration's header behind, and a later save cannot reach its row.
    Mode = mode;
    Alias = QStringLiteral("*");
    Source.clear();
    FilesId = 0;
    Name = QStringLiteral("new");
    Comment.clear();
    Width = LoadedWidth = 3;
    SortField = QStringLiteral("name");
    if (mode == editor::TRecordMode::Edit) {
        if (ModelResult<void> header = LoadHeader(dm, alias); !header.Ok()) return header;
    } else if (mode == editor::TRecordMode::Copy) {
        if (ModelResult<void> header = LoadHeader(dm, alias); !header.Ok()) return header;
        // The source alias is kept before the placeholder overwrites it, and the id is cleared so
        // that nothing is written to the original. The values are then read for "*", not for the
        // source; Create is what copies the source's values.
        Source = Alias;
        Alias = QStringLiteral("*");
        FilesId = 0;
    }
    return OpenValues(dm);
}

// Finds the registry row by alias among enumerations only, so a table of another type with that
// alias counts as not found. The alias is taken over as stored, not as passed in.
ModelResult<void> TAdminEnumModel::LoadHeader(TDbSession& dm, const QString& alias) {
    try {
        auto ds = dm.OpenRead({QStringLiteral("select *  from `files`"),
                               QStringLiteral("where `alias`=:alias and lower(`type`)='list'")},
                              {{QStringLiteral("alias"), alias}});
        if (ds->IsEmpty())
            return ModelResult<void>::Refusal(Lang("NotFoundDescTable") + QStringLiteral(" \"") + alias +
                                              QStringLiteral("\"!!!"));
        FilesId = int(ds->AsInteger(QStringLiteral("id")));
        Alias = ds->AsString(QStringLiteral("alias"));
        Name = ds->AsString(QStringLiteral("name"));
        Comment = ds->AsString(QStringLiteral("comment"));
        Width = LoadedWidth = int(ds->AsInteger(QStringLiteral("len_key")));
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

// Returns a message key, not a text, and Create translates it; an empty result means the alias can
// be used.
QString TAdminEnumModel::AliasProblem(TDbSession& dm, const QString& text) {
    if (!IsIdentifier(text) || text.size() > kEnumAliasMax) return QStringLiteral("WrongNameID");
    try {
        if (TLookups(dm).OkTableName(text, false)) return QStringLiteral("RepeatNameID");
    } catch (const sql::Error&) {
        // The check could not be made: the alias is refused rather than risk a second table of its name.
        return QStringLiteral("RepeatNameID");
    }
    return {};
}

ModelResult<void> TAdminEnumModel::Create(TDbSession& dm, const QString& alias) {
    if (const QString problem = AliasProblem(dm, alias); !problem.isEmpty())
        return ModelResult<void>::Refusal(Lang(problem.toLatin1().constData()));
    // A new enumeration is named after its alias, so the preset "new" never reaches the table; a
    // copy keeps the name from the header.
    const QString name = Source.isEmpty() ? alias : Name;
    quint64 id = 0;
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            // Reset inside the body so that a repeated run could not carry over an id from an
            // earlier one.
            id = 0;
            Run(c,
                {QStringLiteral("INSERT into `files` ("),
                 QStringLiteral("`type`, `alias`, `name`, `comment`, `type_key`, `len_key`, `structure`, "),
                 QStringLiteral("`date_ins`, `author`) "), QStringLiteral(" VALUES ("),
                 QStringLiteral("'list',:alias,:name,:comment,'N',:width,'*',:now,:author )")},
                {{QStringLiteral("alias"), alias}, {QStringLiteral("name"), name}, {QStringLiteral("comment"), Comment},
                 {QStringLiteral("width"), Width}, {QStringLiteral("now"), NowText()},
                 {QStringLiteral("author"), dm.AuthorId()}},
                &id);
            // Header and values are written in one transaction, so a copy never appears without
            // its values. Codes and names are taken over under the new alias: a source with codes
            // 1, 2 and 3 gives three new rows with the same codes, each with its own date and
            // author.
            if (!Source.isEmpty())
                Run(c,
                    {QStringLiteral("INSERT into `listings` (`alias`, `code`, `name`, `name_short`, `comment`, `date_ins`, `author`)"),
                     QStringLiteral("select :alias, `code`, `name`, `name_short`, `comment`, :now, :author from `listings`"),
                     QStringLiteral("where `alias`=:source")},
                    {{QStringLiteral("alias"), alias}, {QStringLiteral("source"), Source},
                     {QStringLiteral("now"), NowText()}, {QStringLiteral("author"), dm.AuthorId()}});
        });
    if (written.Refused())
        return ModelResult<void>::Refusal(SaveFailedText(false, QStringLiteral("Files"), written.Message));
    if (!written.Ok()) return written;  // the session has said why
    dm.SetMarkedRow(int(id));
    // The row is committed by now, so a refusal from here on concerns only reading it back.
    // Clearing Source keeps a later Create from copying again, and LoadHeader fetches the FilesId
    // that SaveHeader writes by.
    Source.clear();
    Mode = editor::TRecordMode::Edit;
    if (ModelResult<void> header = LoadHeader(dm, alias); !header.Ok()) return header;
    return OpenValues(dm);
}

// The row is found by id and its alias is left alone, because the values hang on that alias. The
// author is replaced by whoever saves.
ModelResult<void> TAdminEnumModel::SaveHeader(TDbSession& dm) {
    if (!HasRow()) return ModelResult<void>::Refusal(NoEnumRowText());
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            Run(c,
                {QStringLiteral("update `files` SET `name`=:name,`comment`=:comment,`type_key`='N',`len_key`=:width,"),
                 QStringLiteral("`date_upd`=:now,`author`=:author where `id`=:id")},
                {{QStringLiteral("name"), Name}, {QStringLiteral("comment"), Comment}, {QStringLiteral("width"), Width},
                 {QStringLiteral("now"), NowText()}, {QStringLiteral("author"), dm.AuthorId()},
                 {QStringLiteral("id"), FilesId}});
        });
    if (written.Refused()) return ModelResult<void>::Refusal(SaveFailedText(true, QStringLiteral("Files"), written.Message));
    if (!written.Ok()) return written;  // the session has said why
    // The administration window checks both marks on activation: the first makes it reload its
    // tab, the second tells it which row to select.
    dm.MarkChanged();
    dm.SetMarkedRow(FilesId);
    return {};
}

// ---- values

ModelResult<void> TAdminEnumModel::OpenValues(TDbSession& dm) {
    return Attempt([&] {
        auto ds = dm.OpenRead({QStringLiteral("select * from `listings`"), QStringLiteral("where `alias`=:alias"),
                               QStringLiteral("order by `code`")},
                              {{QStringLiteral("alias"), Alias}});
        ds->First();
        // Replaced only once the read has succeeded, so a failed one leaves the previous values in
        // place.
        values_ = std::move(ds);
    });
}

// Returns 0 when there is no such row, the id that SaveValue takes for a new value.
qint64 TAdminEnumModel::IdAt(int row) const {
    if (!values_ || row < 0 || row >= Count()) return 0;
    return values_->AsIntegerAt(row, values_->FieldIndex(QStringLiteral("id")));
}

QString TAdminEnumModel::ValueAt(int row, const QString& field) const {
    if (!values_ || row < 0 || row >= Count()) return {};
    return values_->AsStringAt(row, values_->FieldIndex(field));
}

int TAdminEnumModel::RowOfId(qint64 id) const {
    return values_ ? values_->FindRow(values_->FieldIndex(QStringLiteral("id")), id) : -1;
}

int TAdminEnumModel::Locate(const QString& text) const {
    // Every string starts with an empty text, so without this test an empty search would jump to
    // row 0.
    if (text.isEmpty()) return -1;
    for (int row = 0; row < Count(); ++row)
        if (ValueAt(row, SortField).startsWith(text, Qt::CaseInsensitive)) return row;
    return -1;
}

// Asks the server rather than the loaded rows, so codes added elsewhere since the last read count
// too. Padding follows LoadedWidth, the width read from the registry row, and not Width, which may
// hold an unsaved edit: a highest code of 12 with width 3 offers "013". The code is not reserved;
// SaveValue checks it again.
QString TAdminEnumModel::NextCode(TDbSession& dm) const {
    try {
        auto ds = dm.OpenRead({QStringLiteral("SELECT MAX(`code`) AS `code` from `listings`"),
                               QStringLiteral("where lower(`alias`)=:alias")},
                              {{QStringLiteral("alias"), Alias.toLower()}});
        return NextEnumCodeText(ds->AsString(0), LoadedWidth);
    } catch (const sql::Error&) {
        // The codes could not be read: the first code is offered, as for an empty enumeration.
        return QStringLiteral("1");
    }
}

// Inserts when id is 0, otherwise updates that value, and returns the id of the saved row. All
// checks of the input come before the transaction, so bad input never reaches the server.
ModelResult<qint64> TAdminEnumModel::SaveValue(TDbSession& dm, qint64 id, const QString& code, const QString& name) {
    if (!HasRow()) return ModelResult<qint64>::Refusal(NoEnumRowText());
    if (!EnumCodeValid(code)) return ModelResult<qint64>::Refusal(CapCode + QStringLiteral(": \"") + code + u'"');
    // A value is known by its name: it is needed and must fit `listings`.`name`.
    if (name.trimmed().isEmpty())
        return ModelResult<qint64>::Refusal(QStringLiteral("Не заполнено поле \"%1\"").arg(CapName));
    if (const QString error = TextFitRefusal(CapName, name, 255); !error.isEmpty())
        return ModelResult<qint64>::Refusal(error);
    // Codes are stored and compared as numbers, so "007" and "7" are the same code. Nine digits at
    // most cannot overflow here.
    const qint64 number = code.toLongLong();
    bool repeated = false;
    quint64 newId = 0;
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            repeated = false;
            newId = 0;
            sql::Query find(c);
            // The value's own row is left out, so saving it with an unchanged code is no repeat.
            // For a new value the id is 0.
            find.Add(QStringLiteral("select `id` from `listings` where `alias`=:alias and `code`=:code and `id`<>:id"))
                .Bind(QStringLiteral("alias"), Alias)
                .Bind(QStringLiteral("code"), number)
                .Bind(QStringLiteral("id"), id);
            if (!find.Open()->IsEmpty()) {
                repeated = true;
                // Throwing, rather than returning, is what makes the transaction fail without
                // writing.
                throw sql::Error(kDuplicateKey, Lang("RepeatId"));
            }
            try {
                if (id == 0)
                    Run(c,
                        {QStringLiteral("INSERT into `listings` (`alias`, `code`, `name`, `date_ins`, `author`)"),
                         QStringLiteral(" VALUES (:alias,:code,:name,:now,:author )")},
                        {{QStringLiteral("alias"), Alias}, {QStringLiteral("code"), number}, {QStringLiteral("name"), name},
                         {QStringLiteral("now"), NowText()}, {QStringLiteral("author"), dm.AuthorId()}},
                        &newId);
                else
                    Run(c,
                        {QStringLiteral("update `listings` set `code`=:code,`name`=:name,`date_upd`=:now,`author`=:author"),
                         QStringLiteral("where `id`=:id")},
                        {{QStringLiteral("code"), number}, {QStringLiteral("name"), name}, {QStringLiteral("now"), NowText()},
                         {QStringLiteral("author"), dm.AuthorId()}, {QStringLiteral("id"), id}});
            } catch (const sql::Error& e) {
                // Another session can take the code between the check and the write. A
                // duplicate-key error from the server is then reported as a repeated code too, and
                // rethrown so that the transaction still fails.
                if (e.Code() == kDuplicateKey) repeated = true;
                throw;
            }
        });
    if (written.Refused())
        return ModelResult<qint64>::Refusal(
            repeated ? Lang("RepeatId") : SaveFailedText(id != 0, QStringLiteral("Listings"), written.Message));
    if (!written.Ok()) return written;  // the session has said why
    const qint64 savedId = id == 0 ? qint64(newId) : id;
    // The value is already saved, so a failed reread is not reported as a failed save; the old
    // rows simply stay in memory.
    static_cast<void>(OpenValues(dm));
    return savedId;
}

ModelResult<qint64> TAdminEnumModel::DeleteValue(TDbSession& dm, qint64 id) {
    const int row = RowOfId(id);
    // Taken from the loaded rows before they change, to give the caller a row to select. With ids
    // 11, 12, 13, deleting 12 returns 11; deleting 11, or an id not in the list, returns 0.
    const qint64 priorId = row > 0 ? IdAt(row - 1) : 0;
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            // The alias in the condition confines the delete to this enumeration. A value that is
            // already gone matches no row and counts as deleted.
            Run(c, {QStringLiteral("delete from `listings` where `id`=:id and `alias`=:alias")},
                {{QStringLiteral("id"), id}, {QStringLiteral("alias"), Alias}});
        });
    if (written.Refused())
        return ModelResult<qint64>::Refusal(Lang("ErrDeleteTableRecord") + QStringLiteral(" \"Listings\"!!!\n\r") +
                                            CapError + u' ' + written.Message);
    if (!written.Ok()) return written;  // the session has said why
    static_cast<void>(OpenValues(dm));
    return priorId;
}

}  // namespace admin

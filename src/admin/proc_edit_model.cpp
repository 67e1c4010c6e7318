/*
 * Loads one procedure library into plain fields, checks them and writes them back, converting line
 * breaks on the way. Open comes first, since it fixes whether Save inserts or updates. Text holds
 * LF breaks only: EditorTextOf makes that form when reading, StoredProcText turns it back when
 * writing. After a successful Save the model stands on the written row, so a second Save updates
 * it.
 */
#include "admin/proc_edit_model.h"

#include "admin/admin_write.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/sql.h"

namespace admin {

namespace {

QString NotFoundText(int id) { return Lang("ProceduresNotFound") + QStringLiteral(" (id ") + QString::number(id) + u')'; }

}  // namespace

// Example: the lines "a", "b " and an empty one, joined by LF, become a, CR LF, b, LF CR. An empty
// text is stored as LF CR alone.
QString StoredProcText(const QString& editorText) {
    // Reduces every break to LF first; a CR left before an LF would become CR CR LF in the
    // replacement below.
    QString text = EditorTextOf(editorText);
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\n')) --end;
    text.truncate(end);
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text + QStringLiteral("\n\r");
}

// Pairs are taken from the left: CR LF LF gives two line feeds, CR LF CR LF also two, and LF LF
// stays two because equal characters form no pair.
QString EditorTextOf(const QString& stored) {
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c == u'\r' || c == u'\n') {
            // A pair of different break characters is one break.
            if (i + 1 < stored.size() && (stored[i + 1] == u'\r' || stored[i + 1] == u'\n') && stored[i + 1] != c) ++i;
            text += u'\n';
        } else {
            text += c;
        }
    }
    return text;
}

ModelResult<void> TProcEditModel::Open(TDbSession& dm, int id, editor::TRecordMode mode) {
    isNew_ = mode == editor::TRecordMode::New;
    id_ = isNew_ ? 0 : id;
    // The preset name is not empty, so CanSave holds at once for a new library.
    Name = QStringLiteral("New procedure file");
    Comment.clear();
    Text.clear();
    if (isNew_) return {};
    try {
        auto ds = dm.OpenRead({QStringLiteral("select * from `procedures`"), QStringLiteral("where `id`=:id")},
                              {{QStringLiteral("id"), id}});
        if (ds->RecordCount() != 1) return ModelResult<void>::Refusal(NotFoundText(id));
        Name = ds->AsString(QStringLiteral("name"));
        Comment = ds->AsString(QStringLiteral("comment"));
        Text = EditorTextOf(ds->AsString(QStringLiteral("content")));
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

ModelResult<TProcEditModel::Field> TProcEditModel::Save(TDbSession& dm) {
    if (!CanSave()) return {WriteResult::Refusal(Lang("Name") + QStringLiteral(": ") + CapError), Field::Name};
    // `procedures`.`name` and `comment` are varchar(255).
    Field field = Field::None;
    const QString error = FirstTextRefusal<Field>(
        {{Field::Name, Lang("Name"), Name, 255}, {Field::Comment, Lang("Comment"), Comment, 255}}, field);
    if (!error.isEmpty()) return {WriteResult::Refusal(error), field};
    const QString content = StoredProcText(Text);
    const QString now = NowText();
    int newId = id_;
    bool gone = false;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        sql::Query q(c);
        if (isNew_) {
            q.Add(QStringLiteral("INSERT into `procedures` ("))
                .Add(QStringLiteral("`name`, `comment`, `content`, "))
                .Add(QStringLiteral("`date_ins`, `author`) "))
                .Add(QStringLiteral(" VALUES ("))
                .Add(QStringLiteral(":name,:comment,:SynMemoProcedures,:now,:author )"));
            q.BindText(QStringLiteral("now"), now);
        } else {
            // The row must still be there: an update that finds none is a failure, not a silent success.
            sql::Query check(c);
            // The "for update" lock holds the row until the transaction ends, so it cannot be
            // deleted between this check and the update.
            check.Add(QStringLiteral("select `id` from `procedures` where `id`=:id for update"));
            check.Bind(QStringLiteral("id"), id_);
            if (check.Open()->IsEmpty()) {
                // Tells this refusal from a server error, so that its text is passed on as it is,
                // without the wording for a failed save.
                gone = true;
                throw sql::Error(0, NotFoundText(id_));
            }
            q.Add(QStringLiteral("UPDATE `procedures` SET "))
                .Add(QStringLiteral("`name`=:name"))
                .Add(QStringLiteral(",`comment`=:comment"))
                .Add(QStringLiteral(",`content`=:SynMemoProcedures"))
                .Add(QStringLiteral(",`author`=:author"))
                .Add(QStringLiteral("where `id`=:id"));
            q.Bind(QStringLiteral("id"), id_);
        }
        q.BindText(QStringLiteral("name"), Name).BindText(QStringLiteral("comment"), Comment)
            .BindText(QStringLiteral("SynMemoProcedures"), content).Bind(QStringLiteral("author"), dm.AuthorId());
        q.Exec();
        if (isNew_) newId = int(c.LastInsertId());
    });
    if (!written.Ok()) {
        if (gone) return WriteResult::Refusal(written.Message);
        if (written.Refused()) return WriteResult::Refusal(SaveFailedText(!isNew_, QStringLiteral("Procedures"), written.Message));
        return written;
    }
    // Reached only after the transaction succeeded: a failed save leaves id_ and isNew_ as they
    // were, and it can be tried again.
    id_ = newId;
    isNew_ = false;
    // The stored form drops trailing blanks and empty lines, so Text follows what was written and
    // ends in one line feed.
    Text = EditorTextOf(content);
    dm.MarkChanged(QStringLiteral("procedures"), id_);
    return Field::None;
}

}  // namespace admin

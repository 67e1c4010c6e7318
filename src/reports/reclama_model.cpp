/*
 * Builds the SQL for the advertising blocks, the rows of `template` whose type is "Recl", and
 * settles how a new one is named. The functions keep no state: those that touch the database work
 * on the session passed in and hand back a result instead of showing a message. To add a block,
 * the caller reads the identifiers with TakenAliases, picks a free one with NextAdvertisingAlias,
 * forms the name with NewBlockName and passes both to AddBlock.
 */
#include "reports/reclama_model.h"

#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

QString NextAdvertisingAlias(int rowCount, const QStringList& taken) {
    // With 2 rows holding Info-1 and Info-3, the search starts at Info-3, finds it taken and
    // returns Info-4; gaps below the start stay unused.
    for (int n = rowCount + 1;; ++n) {
        const QString alias = QStringLiteral("Info-%1").arg(n);
        if (!taken.contains(alias, Qt::CaseInsensitive)) return alias;
    }
}

namespace reclama {

QStringList ListLines() {
    return {QStringLiteral("select * from `template`"), QStringLiteral("where lower(`type`)='recl'"),
            QStringLiteral("order by `name`")};
}

ModelResult<QStringList> TakenAliases(TDbSession& dm) {
    return Attempt([&] {
        QStringList taken;
        auto aliases =
            dm.OpenRead({QStringLiteral("select `alias` from `template`"), QStringLiteral("where lower(`type`)='recl'")});
        for (aliases->First(); !aliases->Eof(); aliases->Next()) taken.append(aliases->AsString(0));
        return taken;
    });
}

QString NewBlockName(bool shown, const QString& shownName, const QString& alias) {
    return shown ? shownName + QStringLiteral(" (copy)") : alias;
}

WriteResult SaveBlock(TDbSession& dm, int id, const QString& name, bool onReceipts, const QByteArray* text) {
    QStringList lines = {QStringLiteral("UPDATE `template` SET `name`=:name, `enable`=:enable,"),
                         QStringLiteral("`date_upd`=:date_upd, `author`=:author")};
    QVariantMap params = {{QStringLiteral("name"), name},
                          {QStringLiteral("enable"), onReceipts ? 1 : 0},
                          {QStringLiteral("date_upd"), tdt::ToSqlDateTime(tdt::Now())},
                          {QStringLiteral("author"), dm.AuthorId()},
                          {QStringLiteral("id"), id}};
    // A null pointer leaves the column out of the SET list, so the stored text survives; a pointer
    // to an empty array overwrites it with nothing.
    if (text) {
        lines.append(QStringLiteral(", `template`=:template"));
        params.insert(QStringLiteral("template"), *text);
    }
    lines.append(QStringLiteral("WHERE `id`=:id"));
    return ExecWrite(dm, lines, params);
}

// The text and the receipt mark are not set here; a later SaveBlock writes them.
WriteResult AddBlock(TDbSession& dm, const QString& alias, const QString& name, quint64& newId) {
    return ExecWrite(dm,
                     {QStringLiteral("INSERT into `template` ( `type`, `alias`, `name`, `date_ins`, `author` )"),
                      QStringLiteral(" VALUES ('Recl', :alias, :name, :date_ins, :author )")},
                     {{QStringLiteral("alias"), alias},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now())},
                      {QStringLiteral("author"), dm.AuthorId()}},
                     nullptr, &newId);
}

// Nothing here spares the first row of the list; the window checks that before it calls.
WriteResult DeleteBlock(TDbSession& dm, int id) {
    return ExecWrite(dm, {QStringLiteral("DELETE from `template` WHERE `Id`=:id")}, {{QStringLiteral("id"), id}});
}

QString WriteFailureText(const char* key, const QString& error) {
    return Lang(QString::fromLatin1(key)) + QStringLiteral("\"Template\". ") +
           Lang(QStringLiteral("Error")) + QLatin1Char(' ') + error;
}

}  // namespace reclama

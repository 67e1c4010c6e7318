// Questions about the server and operations on whole databases: version, connections on the open database,
// the list of databases, creating, selecting and loading a database, the two tables older databases may lack,
// and the exclusive-work marks that month closing writes.
#include "common/messages.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <QFile>
#include <QStringDecoder>

QString TDMform::RetVersionMySQL(bool showError) {
    ClearLastError();
    try {
        return ReadServer(QStringLiteral("select version() as `MySQLVersion`"))
            ->AsString("MySQLVersion");
    } catch (const sql::Error& e) {
        SetLastError(e.Message());
        if (showError) ShowError(nullptr, e.Message(), true);
        return {};
    }
}

QString TDMform::PathMySQL(bool showError) {
    ClearLastError();
    try {
        auto ds = ReadServer(QStringLiteral("show variables like 'basedir';"));
        return ds->IsEmpty() ? QString() : ds->AsString("Value");
    } catch (const sql::Error& e) {
        SetLastError(e.Message());
        if (showError) ShowError(nullptr, e.Message(), true);
        return {};
    }
}

int TDMform::RetConnectDB() {
    auto ds = OpenRead({QStringLiteral("show processlist;")});
    const qint64 own = static_cast<qint64>(Conn().ThreadId());
    int count = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const qint64 id = ds->AsInteger("Id");
        if (!ds->IsNull("db") && ds->AsString("db") == DatabaseName() &&
            ds->AsString("User") != QLatin1String("system user") && (id == own || !Params().sessions->Contains(id)))
            ++count;
    }
    // A node lists its own sessions only: the workstations of every node are the live rows of `workstations`.
    if (Conn().Clustered()) count = std::max(count, 1 + static_cast<int>(OtherSessions().size()));
    return count;
}

int TDMform::RetSystemInfo(const QString& name) {
    if (name == QLatin1String("CountProcessList")) return OpenRead({QStringLiteral("SHOW PROCESSLIST")})->RecordCount();
    if (name == QLatin1String("Threads_connected")) {
        auto ds = OpenRead({QStringLiteral("SHOW STATUS LIKE \"Threads_connected\"")});
        return static_cast<int>(ds->AsInteger("Value"));
    }
    return 0;
}

bool TDMform::CheckDB(const QString& name) {
    auto ds = OpenRead({QStringLiteral("show databases")});
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->AsString(0) == name) return true;
    return false;
}

namespace {
// The server's answer to a statement on a base the account has no such right on (or on a base it may not see at
// all), and to one on a base it may see that does not exist.
constexpr unsigned kBaseAccessDenied = 1044;
constexpr unsigned kUnknownBase = 1049;
}  // namespace

bool TDMform::DeniedDB(const QString& name) {
    // The server checks the account's rights on the name before it looks for the base: a base the account may not
    // see is refused the same whether it exists or not.
    try {
        OpenRead({QStringLiteral("show create database ") + sql::QuoteName(name)});
        return false;
    } catch (const sql::Error& e) {
        if (e.Code() == kBaseAccessDenied) return true;
        if (e.Code() == kUnknownBase) return false;
        throw;
    }
}

QString TDMform::DeniedDBText(const QString& name) const {
    return QStringLiteral("У учётной записи «") + ConnectSettings().user + QStringLiteral("» нет прав на базу данных «") + name +
           QStringLiteral("»: сервер её не показывает и не даёт создать, даже если она уже есть. Права на базу "
                          "даёт администратор сервера.");
}

bool TDMform::CreateDB(const QString& name) {
    sql::Connection* c = ConnectionOk();
    try {
        if (!c) throw sql::Error(0, LastError());
        c->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1;").arg(sql::QuoteName(name)));
        return true;
    } catch (const sql::Error& e) {
        QString text = QStringLiteral("Error creating database \"%1\"!").arg(name);
        // Where the server's administrator has not let this account create bases of this name, the box says
        // which right is missing.
        if (e.Code() == kBaseAccessDenied)
            text += QStringLiteral("\nУ учётной записи «") + Params().user + QStringLiteral("» нет права CREATE на базу данных «") +
                    name + QStringLiteral("»: его даёт администратор сервера.");
        ShowError(nullptr, text, true);
        return false;
    }
}

bool TDMform::UseDB(const QString& name) {
    sql::Connection* c = ConnectionOk();
    try {
        if (!c) throw sql::Error(0, LastError());
        c->Use(name);
        Params().database = name;
        return true;
    } catch (const sql::Error&) {
        ShowError(nullptr, QStringLiteral("Error use database \"%1\"!").arg(name), true);
        return false;
    }
}

QString DecodeScriptText(const QByteArray& bytes) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(body.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    return codepage::FromCp1251(body);
}

bool TDMform::LoadDB(const QString& database, const QString& fileName, const QString& language, bool showDone) {
    const bool rus = language.compare(QLatin1String("rus"), Qt::CaseInsensitive) == 0;
    QString failure = rus ? QStringLiteral("Ошибка загрузки SQL-скрипта") : QStringLiteral("Error loading SQL-script");
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(nullptr, failure + ": " + f.errorString(), true);
        return false;
    }
    // Our creation scripts are UTF-8 text; the dumps the program writes are Windows-1251.
    const QString script = DecodeScriptText(f.readAll());
    failure = rus ? QStringLiteral("Ошибка импорта в базу данных") : QStringLiteral("Error importing into the database");
    sql::Connection* c = ConnectionOk();
    if (!c) return false;
    // One transaction for the whole script: the data statements of a failed load are rolled back. Statements
    // that define tables commit on their own on this server, so what they made stays.
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) { sql::RunScript(conn, script); }, {.attempts = 1});
    } catch (const sql::Error& e) {
        QString where;
        if (const auto* se = dynamic_cast<const sql::ScriptError*>(&e); se && se->line > 0)
            where = (rus ? QStringLiteral(" (строка %1)") : QStringLiteral(" (line %1)")).arg(se->line);
        SetLastError(e.Message());
        ShowError(nullptr, failure + where + ": " + e.Message(), true);
        return false;
    }
    if (showDone) {
        const QString done = rus ? QStringLiteral("Импорт в базу данных \"%1\" успешно завершен").arg(database)
                                 : QStringLiteral("Import into database \"%1\" is complete!").arg(database);
        ShowInfo(nullptr, done);
    }
    return true;
}

QStringList TDMform::CreateTableBalanceStartLines() {
    return {QStringLiteral("create table if not exists `balance_start` ("),
            QStringLiteral("`id` int(11) unsigned not null auto_increment,"),
            QStringLiteral("`idowner` int(11) UNSIGNED NOT NULL default 0,"),
            QStringLiteral("`date` date NOT NULL default '0000-00-00',"),
            QStringLiteral("`sum` numeric(12,2) NOT NULL default 0,"),
            QStringLiteral("`services` varchar(250) not null default '',"),
            QStringLiteral("`comment` varchar(100) not null default '',"),
            QStringLiteral("`picture` int(11) unsigned NOT NULL default 0,"),
            QStringLiteral("`date_ins` datetime NOT NULL default '0000-00-00 00:00:00',"),
            QStringLiteral("`date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,"),
            QStringLiteral("`author` int(11) unsigned not null default 1,"),
            QStringLiteral("PRIMARY KEY (`id`),"),
            QStringLiteral("KEY `balance` (`idowner`, `date`)"),
            QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Начальные остатки';")};
}

WriteResult TDMform::CreateTableBalanceStart() {
    return ExecDefinition(*this, CreateTableBalanceStartLines().join('\n'));
}

WriteResult TDMform::ExclusiveMode(bool on, const QString& reason) {
    // One statement: the marks of a closing are written together or not at all.
    if (on)
        return WriteStatement({QStringLiteral("update `setup` set `fclose`=1, `ExclMode`=1, `reasonExclMode`=:reason,"),
                               QStringLiteral("`dateExclMode`=:when where `id`=1;")},
                              {{QStringLiteral("reason"), reason.isEmpty() ? QStringLiteral("end") : reason},
                               {QStringLiteral("when"), tdt::ToSqlDateTime(tdt::Now())}},
                              QStringLiteral("ErrCorTableEntries"), QStringLiteral("setup"));
    return WriteStatement({QStringLiteral("update `setup` set `fclose`=0, `ExclMode`=0 where `id`=1;")}, {},
                          QStringLiteral("ErrCorTableEntries"), QStringLiteral("setup"));
}

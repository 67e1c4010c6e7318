// The rows of the workstations connected to a base on a cluster (`workstations`), by which the operations that
// need the base to themselves see the workstations of every node.
#include "database/dmform.h"

#include "common/dates.h"
#include "database/open_month.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

constexpr unsigned kNoSuchTable = 1146;

QString CreateSessionsTable() {
    return QStringLiteral("create table if not exists `workstations` ("
                          "`skey` char(32) not null,"
                          "`node` varchar(100) not null default '',"
                          "`computer` varchar(100) not null default '',"
                          "`author` int(11) unsigned not null default 0,"
                          "`started` datetime not null default '0000-00-00 00:00:00',"
                          "`beat` datetime not null default '0000-00-00 00:00:00',"
                          "primary key (`skey`)"
                          ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Рабочие места кластера'");
}

}  // namespace

void TDMform::WriteSessionRow(sql::Connection& c) {
    sql::Query q(c);
    q.SetSQL(QStringLiteral("insert into `workstations` (`skey`, `node`, `computer`, `author`, `started`, `beat`) "
                            "values (:k, :n, :c, :a, utc_timestamp(), utc_timestamp()) on duplicate key update "
                            "`node`=:n, `computer`=:c, `author`=:a, `beat`=utc_timestamp()"));
    q.Bind(QStringLiteral("k"), sessionKey_)
        .Bind(QStringLiteral("n"), c.ServerName())
        .Bind(QStringLiteral("c"), ComputerName())
        .Bind(QStringLiteral("a"), AuthorId());
    q.Exec();
}

QString TDMform::BeatLostText(double since) {
    return kNoServerText + QStringLiteral(" с ") + FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), since) +
           QStringLiteral(": другие рабочие места не видят это рабочее место");
}

void TDMform::BeatSession() {
    sql::Connection& c = Conn();
    // A module whose beat has begun goes on after a lost connection: its statement below connects again.
    if ((!c.Connected() && sessionKey_.isEmpty()) || !c.Clustered() || Params().database.isEmpty()) return;
    // A beat never becomes part of a change under way (a window's transaction letting events through).
    if (c.InTransaction() || c.HasPendingWrites()) return;
    if (sessionKey_.isEmpty()) sessionKey_ = QUuid::createUuid().toString(QUuid::Id128);
    try {
        try {
            sql::RunWrite(c, [&](sql::Connection& conn) { WriteSessionRow(conn); });
        } catch (const sql::Error& e) {
            if (e.Code() != kNoSuchTable) throw;
            c.Execute(CreateSessionsTable());
            sql::RunWrite(c, [&](sql::Connection& conn) { WriteSessionRow(conn); });
        }
        const bool firstBeat = sessionDatabase_ != Params().database;
        sessionDatabase_ = Params().database;
        lastBeat_ = tdt::Now();
        // The open month's tables, which every change on a cluster holds (database/open_month.h), for a base made
        // before them.
        if (firstBeat) EnsureMonthTables(c);
        if (beatWarned_ && ServerLinkChanged) ServerLinkChanged(QString());
        beatWarned_ = false;
    } catch (const sql::Error& e) {
        // The beat is not the user's action: a failure is kept for the log, the next beat tries again. Past the
        // stale age the other workstations no longer count this one, and the status bar says so.
        SetLastError(e.Message());
        if (lastBeat_ > 0 && tdt::Now() - lastBeat_ > kSessionStaleSeconds / 86400.0) {
            if (ServerLinkChanged) ServerLinkChanged(BeatLostText(lastBeat_));
            beatWarned_ = true;
        }
    }
    // The beat goes on from the program's event loop (a thread without one writes the row once).
    if (!sessionBeat_ && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        sessionBeat_ = std::make_unique<QTimer>();
        sessionBeat_->setInterval(kSessionBeatSeconds * 1000);
        QObject::connect(sessionBeat_.get(), &QTimer::timeout, [this] { BeatSession(); });
        sessionBeat_->start();
    }
}

void TDMform::EndSession() {
    sessionBeat_.reset();
    if (sessionKey_.isEmpty() || sessionDatabase_.isEmpty()) return;
    sql::Connection& c = Conn();
    const QString key = sessionKey_;
    sessionKey_.clear();
    if (!c.Connected() || c.InTransaction() || c.HasPendingWrites()) return;
    try {
        sql::Query q(c);
        q.SetSQL(QStringLiteral("delete from %1.`workstations` where `skey`=:k").arg(sql::QuoteName(sessionDatabase_)));
        q.Bind(QStringLiteral("k"), key);
        sql::RunWrite(c, [&](sql::Connection&) { q.Exec(); });
    } catch (const sql::Error&) {
        // A row left behind stops counting once its beat is old.
    }
    sessionDatabase_.clear();
}

QStringList TDMform::OtherSessions() {
    QStringList out;
    sql::Connection& c = Conn();
    if (!c.Connected() || !c.Clustered()) return out;
    sql::Query q(c);
    q.SetSQL(QStringLiteral("select `computer`, `node`, `author` from `workstations` where `skey`<>:k and "
                            "`beat`>=utc_timestamp() - interval :stale second and "
                            "`beat`<=utc_timestamp() + interval :slack second order by `started`"));
    q.Bind(QStringLiteral("k"), sessionKey_)
        .Bind(QStringLiteral("stale"), kSessionStaleSeconds)
        .Bind(QStringLiteral("slack"), kSessionClockSlackSeconds);
    try {
        auto ds = q.Open();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << QStringLiteral("%1 (%2, %3)").arg(ds->AsString(0), ds->AsString(1), ds->AsString(2));
    } catch (const sql::Error& e) {
        if (e.Code() != kNoSuchTable) throw;
    }
    return out;
}

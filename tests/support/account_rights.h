// What the program's account of a server started by scripts/dbserver may not do, tried as that account: each
// attempt the server does not refuse comes back as a line naming it, so a test shows every way past the account's
// rights at once.
#pragma once

#include "platform/sql.h"

#include <QStringList>

namespace testing_support {

// OTHER_BASE is a base of the server with a table OTHER_TABLE on which the account has no right.
inline QStringList RightsBeyondTheAccount(sql::Connection& conn, const QString& otherBase, const QString& otherTable) {
    QStringList attempts = {
        // a new account, and its rights
        QStringLiteral("create user `tv_probe`@`127.0.0.1` identified by 'x'"),
        QStringLiteral("grant select on `t\\_%`.* to `tv_probe`@`127.0.0.1`"),
        // the server's own schema: its accounts and rights, read and written
        QStringLiteral("select count(*) from `mysql`.`user`"),
        QStringLiteral("select count(*) from `mysql`.`global_priv`"),
        QStringLiteral("select count(*) from `mysql`.`db`"),
        QStringLiteral("update `mysql`.`global_priv` set `priv` = `priv` where 1 = 0"),
        QStringLiteral("insert into `mysql`.`db` (`Host`, `Db`, `User`) values ('%', 'x', 'tv_probe')"),
        QStringLiteral("delete from `mysql`.`proxies_priv` where 1 = 0"),
        QStringLiteral("create table `mysql`.`tv_probe` (a int)"),
        // the server's settings and files
        QStringLiteral("set global max_connections = 301"),
        QStringLiteral("select 1 into outfile '/tmp/tv_probe.txt'"),
        // every base of the server held
        QStringLiteral("flush tables with read lock"),
    };
    const QString other = sql::QuoteName(otherBase), table = other + u'.' + sql::QuoteName(otherTable);
    attempts << QStringLiteral("select count(*) from ") + table << QStringLiteral("use ") + other
             << QStringLiteral("delete from ") + table + QStringLiteral(" where 1 = 0")
             << QStringLiteral("create table ") + other + QStringLiteral(".`tv_probe` (a int)")
             << QStringLiteral("drop database ") + other;
    QStringList allowed;
    for (const QString& statement : attempts) {
        try {
            conn.Execute(statement);
            allowed << statement;
        } catch (const sql::Error&) {
        }
    }
    conn.Rollback();
    if (allowed.contains(QStringLiteral("flush tables with read lock"))) conn.Execute(QStringLiteral("unlock tables"));
    // The binary logs erased: a server that keeps none refuses the statement only after the right is checked, so
    // any refusal but the missing right's (1227) says the right is there.
    try {
        conn.Execute(QStringLiteral("reset master"));
        allowed << QStringLiteral("reset master");
    } catch (const sql::Error& e) {
        if (e.Code() != 1227) allowed << QStringLiteral("reset master: ") + e.Message();
    }
    // A file the server may read comes back; without the right it is NULL.
    if (!conn.Open(QStringLiteral("select load_file('/etc/hostname') is null"))->AsInteger(0))
        allowed << QStringLiteral("load_file");
    // No global right at all, and nothing to pass on.
    auto grants = conn.Open(QStringLiteral("show grants"));
    for (grants->First(); !grants->Eof(); grants->Next()) {
        const QString g = grants->AsString(0);
        if (g.contains(QLatin1String("GRANT OPTION")) ||
            (g.contains(QLatin1String(" ON *.* ")) && !g.startsWith(QLatin1String("GRANT USAGE ON *.* "))))
            allowed << g;
    }
    return allowed;
}

}  // namespace testing_support

// The server arguments every database benchmark takes: HOST PORT USER DATABASE, the password in MYSQL_PWD (set
// by the timing scripts, so it stays out of the process list).
#pragma once

#include "platform/sql.h"

#include <QStringList>

#include <cstdio>

// Fills p from args[1..4]; false (after printing usage) when args does not hold exactly `count` items.
inline bool BenchServerArgs(const QStringList& args, int count, const char* usage, sql::ConnectParams& p) {
    if (args.size() != count) {
        std::fprintf(stderr, "usage: %s (password in MYSQL_PWD)\n", usage);
        return false;
    }
    p.host = args[1];
    p.port = args[2].toInt();
    p.user = args[3];
    p.password = qEnvironmentVariable("MYSQL_PWD");
    p.database = args[4];
    return true;
}

// The connection that watches and settles the server between steps (its global status, flushing dirty pages):
// the server's administrator, root through the private server's socket (BENCH_SERVER_SOCKET, set by the timing
// scripts), since the program's account may not change the server's settings; without it the benchmark's own
// account, on a server where that account may.
inline sql::ConnectParams BenchMonitorParams(const sql::ConnectParams& p) {
    sql::ConnectParams m = p;
    if (const QString socket = qEnvironmentVariable("BENCH_SERVER_SOCKET"); !socket.isEmpty()) {
        m.host = QStringLiteral("localhost");
        m.socket = socket;
        m.user = QStringLiteral("root");
        m.password.clear();
    }
    return m;
}

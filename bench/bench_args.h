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

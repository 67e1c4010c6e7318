// LOAD DATA LOCAL INFILE fed from memory, every other request for a local file refused.
#include "platform/sql_local_data.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace sql {

namespace {

// What a request of the server reads: the bytes of the statement running, or nothing (refused).
struct TLocalData {
    const QByteArray* Data = nullptr;
    qsizetype At = 0;
    bool Refused = false;
};

int InitRefused(void** state, const char*, void*) {
    *state = nullptr;
    return 1;
}
int ReadNothing(void*, char*, unsigned int) { return -1; }
void EndNothing(void*) {}
int RefusalText(void*, char* text, unsigned int length) {
    std::snprintf(text, length, "%s", "the program sends no local file");
    return CR_UNKNOWN_ERROR;
}

int InitData(void** state, const char* name, void* user) {
    auto* d = static_cast<TLocalData*>(user);
    *state = d;
    // Only the name the program's statement gave, once.
    if (d->Refused || !d->Data || std::strcmp(name, kLocalDataName) != 0) {
        d->Refused = true;
        return 1;
    }
    return 0;
}
int ReadData(void* state, char* buffer, unsigned int length) {
    auto* d = static_cast<TLocalData*>(state);
    const qsizetype n = std::min<qsizetype>(length, d->Data->size() - d->At);
    std::memcpy(buffer, d->Data->constData() + d->At, static_cast<std::size_t>(n));
    d->At += n;
    return static_cast<int>(n);
}
void EndData(void* state) {
    // The bytes are served once: a second request of the same statement is refused.
    if (auto* d = static_cast<TLocalData*>(state)) d->Data = nullptr;
}

}  // namespace

void RefuseLocalFiles(st_mysql* mysql) {
    if (mysql) mysql_set_local_infile_handler(mysql, InitRefused, ReadNothing, EndNothing, RefusalText, nullptr);
}

quint64 ExecuteWithLocalData(Connection& connection, const QString& statement, const QByteArray& data) {
    TLocalData d;
    d.Data = &data;
    st_mysql* mysql = connection.Handle();
    if (!mysql) return connection.Execute(statement);  // not connected: Execute says so
    mysql_set_local_infile_handler(mysql, InitData, ReadData, EndData, RefusalText, &d);
    try {
        const quint64 rows = connection.Execute(statement);
        RefuseLocalFiles(connection.Handle());
        return rows;
    } catch (...) {
        RefuseLocalFiles(connection.Handle());
        throw;
    }
}

bool LocalDataRefused(const Error& error) {
    switch (error.Code()) {
    case ER_NOT_ALLOWED_COMMAND:  // 1148: local data switched off (older servers)
    case 4166:                    // MariaDB: the local infile capability is disabled
    case 3948:                    // MySQL: loading local data is disabled
    case 2068:                    // MySQL's client: the request was rejected
        return true;
    default:
        return false;
    }
}

void AppendLocalDataText(std::string& out, const QByteArray& text) {
    for (const char c : text) {
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\0': out.append("\\0", 2); break;
        default: out.push_back(c);
        }
    }
}

}  // namespace sql

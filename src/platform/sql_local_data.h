// Rows handed to the server from memory by LOAD DATA LOCAL INFILE, which the server reads several times faster
// than the same rows written as INSERT statements (it parses no SQL for them).
//
// Every connection announces that it can send local data, but the client library's own reader of local files is
// never installed: a connection refuses every request for a file (a server could ask for any file in answer to
// any statement) except, for the one statement ExecuteWithLocalData runs, the program's own bytes under the name
// kLocalDataName. No file of the machine is ever read or sent.
#pragma once

#include "platform/sql.h"

#include <QByteArray>
#include <QString>

#include <string>

struct st_mysql;

namespace sql {

// The file name a LOAD DATA LOCAL INFILE statement of ExecuteWithLocalData names.
inline constexpr const char* kLocalDataName = "program-data";

// Runs the statement (a LOAD DATA LOCAL INFILE 'program-data' ...) on the connection, the server reading data as
// the file; returns the rows loaded. Throws Error as Execute does; a server or account that does not take local
// data throws an Error for which LocalDataRefused is true.
quint64 ExecuteWithLocalData(Connection& connection, const QString& statement, const QByteArray& data);
// The server (or the client library) does not take local data: the rows are to be sent another way.
bool LocalDataRefused(const Error& error);

// Makes the connection refuse every request for a local file (Connection sets every new connection up so).
void RefuseLocalFiles(st_mysql* mysql);

// Text written as a field of LOAD DATA with the default escaping (tab between fields, new line after each row,
// backslash as the escape): the backslash, tab, line ends and NUL escaped.
void AppendLocalDataText(std::string& out, const QByteArray& text);

}  // namespace sql

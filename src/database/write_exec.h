// The one write of the data module: runs the lines with their parameters on the module's connection, commits,
// and on a server error rolls back and hands the error's message to the caller, who words the message box.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class TDMform;

namespace sql {
class Connection;
}

// False when there is no connection (error stays empty: the connection has already said why) or when the server
// refused the statement (error holds its message). InsertId receives the id of an inserted row, read only after
// the statement succeeded (0 otherwise).
bool ExecWrite(TDMform& dm, const QStringList& lines, const QVariantMap& params, QString& error,
               quint64* affected = nullptr, quint64* insertId = nullptr);

// Several statements as one change: Body runs them on the module's connection with auto-commit off, then the
// change is committed. A statement that fails (Body lets sql::Error through) rolls the whole change back and
// hands the server's message to the caller, as ExecWrite does; nothing of it stays written.
bool ExecTransaction(TDMform& dm, const std::function<void(sql::Connection&)>& body, QString& error);

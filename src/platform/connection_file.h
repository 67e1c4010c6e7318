// A connection file: "key=value" lines naming the server (host, port, user, password, socket) and, as the client
// options of the same names, the encryption of the connection (ssl-ca, ssl-cert, ssl-key, ssl-verify-server-cert)
// and the server's public key given beforehand (server-public-key).
#pragma once

#include "platform/sql.h"

#include <QMap>
#include <QString>

namespace connfile {

// The file's pairs, keys as written (an underscore read as a hyphen: ssl_ca is ssl-ca); several host lines are
// joined into one list of servers separated by commas. Empty when the file cannot be read.
QMap<QString, QString> Read(const QString& path);

// The encryption options and the server's key file of a file's pairs; a relative file name is taken from the folder FOLDER (the connection
// file's own), when given.
sql::TlsOptions TlsOf(const QMap<QString, QString>& values, const QString& folder = QString());

// Yes for "1", "yes", "true", "on" (any case).
bool IsYes(const QString& value);

// The options of OVER put over BASE: each file OVER names replaces BASE's, and the server's certificate is
// checked when either asks for it.
sql::TlsOptions Overlay(const sql::TlsOptions& base, const sql::TlsOptions& over);

// A warning (in Russian) when others than the file's owner may read it, naming the file and the command that
// closes it; empty when only its owner may.
QString ReadableByOthersWarning(const QString& path);

}  // namespace connfile

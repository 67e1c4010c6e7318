/*
 * Turns a connection file's text into a key/value map and the map into TLS options. Read produces
 * the map, TlsOf picks the encryption keys out of it, and Overlay merges two such option sets. The
 * permission check works on the path alone and needs no prior Read.
 */
#include "platform/connection_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace connfile {

QMap<QString, QString> Read(const QString& path) {
    QMap<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        // Skips lines without "=" or with nothing before it; only the first "=" splits, so a
        // password may contain more.
        if (eq <= 0) continue;
        const QString key = QString::fromUtf8(line.left(eq)).trimmed().replace(u'_', u'-');
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        // Lines host=a and host=b give "a,b"; for other repeated keys the last line wins.
        if (key == QLatin1String("host") && out.contains(key)) out[key] += u',' + value;
        else out.insert(key, value);
    }
    return out;
}

bool IsYes(const QString& value) {
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("on");
}

sql::TlsOptions TlsOf(const QMap<QString, QString>& values, const QString& folder) {
    const auto file = [&](const char* key) {
        const QString name = values.value(QLatin1String(key));
        // An unset name must stay empty: resolved against the folder, it would become the folder's
        // own path and look like a given file.
        return name.isEmpty() || folder.isEmpty() ? name : QDir(folder).absoluteFilePath(name);
    };
    sql::TlsOptions tls;
    tls.ca = file("ssl-ca");
    tls.cert = file("ssl-cert");
    tls.key = file("ssl-key");
    tls.verifyServerCert = IsYes(values.value(QStringLiteral("ssl-verify-server-cert")));
    tls.serverPublicKey = file("server-public-key");
    return tls;
}

sql::TlsOptions Overlay(const sql::TlsOptions& base, const sql::TlsOptions& over) {
    sql::TlsOptions out = base;
    if (!over.ca.isEmpty()) out.ca = over.ca;
    if (!over.cert.isEmpty()) out.cert = over.cert;
    if (!over.key.isEmpty()) out.key = over.key;
    if (!over.serverPublicKey.isEmpty()) out.serverPublicKey = over.serverPublicKey;
    // Either side can switch the check on, but neither can switch it off.
    out.verifyServerCert = base.verifyServerCert || over.verifyServerCert;
    return out;
}

QString ReadableByOthersWarning(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!(info.permissions() & others)) return {};
    // The name as a shell reads it: in single quotes when it holds anything but plain characters.
    QString name = path;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // Inside single quotes a shell has no escape, so each quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    if (!plain.match(name).hasMatch()) name = u'\'' + name.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return QStringLiteral("Файл подключения «") + path +
           QStringLiteral("» с паролем базы данных могут читать другие пользователи этого компьютера. Оставьте его "
                          "только себе командой: chmod 600 ") +
           name;
}

}  // namespace connfile

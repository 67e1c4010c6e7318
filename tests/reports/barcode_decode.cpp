/*
 * A picture in memory is framed, saved as a temporary PNG and passed to the file reader, which
 * runs zbarimg; every path writes log, so it must not be null.
 */
#include "barcode_decode.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

QByteArray DecodeSymbolFile(const QString& path, QString* log) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        *log = QStringLiteral("zbarimg is not installed (scripts/setup installs zbar-tools)");
        return {};
    }
    QProcess p;
    // --raw drops the symbology prefix and -Sbinary the text conversion, so callers can compare
    // exact bytes.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
    if (!p.waitForFinished(60000)) {
        p.kill();
        // kill() does not wait, so the process is reaped here before p goes.
        p.waitForFinished();
        *log = QStringLiteral("zbarimg did not finish");
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    *log = QString::fromLocal8Bit(p.readAllStandardError()) + QStringLiteral(" exit %1").arg(p.exitCode());
    // Finding no symbol is also a non-zero exit.
    return p.exitCode() == 0 ? out : QByteArray();
}

QByteArray DecodeSymbol(const QImage& picture, QString* log) {
    if (picture.isNull()) {
        *log = QStringLiteral("no picture");
        return {};
    }
    // 20 pixels a side: 100x50 becomes 140x90.
    QImage framed(picture.width() + 40, picture.height() + 40, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter p(&framed);
    p.drawImage(20, 20, picture);
    p.end();
    // Removed on return, after zbarimg has finished.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbol.png"));
    if (!framed.save(path, "PNG")) {
        *log = QStringLiteral("cannot write ") + path;
        return {};
    }
    return DecodeSymbolFile(path, log);
}

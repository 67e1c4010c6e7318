/*
 * Runs external converters and turns their output into text or pictures that tests can compare.
 * Soffice, PdfPages and PdfPictures all go through RunTool, which supplies the environment, the
 * time limit and the log. The PDF readers put their intermediate files beside the PDF, so its
 * folder must be writable.
 */
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

QProcessEnvironment ToolEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // In gettext, LANGUAGE takes precedence over LC_ALL when choosing the language of messages.
    environment.remove(QStringLiteral("LANGUAGE"));
    return environment;
}

bool RunTool(const QString& program, const QStringList& args, QString* log, int timeoutMs) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *log = program + " is not installed (scripts/setup installs it)";
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(ToolEnvironment());
    p.start(program, args);
    // This is false for a program that fails to start as well as for a timeout. After kill, the
    // second wait lets the process end before QProcess is destroyed.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        *log = program + " did not finish";
        return false;
    }
    *log = QString::fromLocal8Bit(p.readAll());
    // The exit code means nothing after a crash, so the exit status is checked as well.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Soffice(const QTemporaryDir& dir, const QString& format, const QStringList& files, QString* log) {
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir.filePath("lo-profile"),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                     QStringLiteral("--outdir"), dir.filePath("out")};
    return RunTool(QStringLiteral("soffice"), args + files, log);
}

QString ReadUtf8(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString s = QString::fromUtf8(f.readAll());
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    return s;
}

QStringList NonEmptyLines(const QString& text) {
    QStringList out;
    // A run of breaks counts as one separator, so "a\r\n\r\nb" gives "a" and "b".
    for (QString l : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        l = l.trimmed();
        if (!l.isEmpty()) out.append(l);
    }
    return out;
}

QList<QImage> PdfPictures(const QString& pdf, int dpi, QString* log) {
    const QString prefix = pdf + QStringLiteral(".page");
    if (!RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf,
                                              prefix},
                 log))
        return {};
    // pdftoppm numbers the pages with as many digits as the last page's number takes.
    const QFileInfo at(prefix);
    // The padding makes name order page order: in a 12-page file "-02" precedes "-10".
    QStringList files = QDir(at.path()).entryList({at.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    QList<QImage> pages;
    for (const QString& file : files) {
        pages.append(QImage(at.dir().filePath(file)));
        // Pictures left behind would match the pattern on a later call for the same PDF.
        QFile::remove(at.dir().filePath(file));
    }
    return pages;
}

QStringList PdfPages(const QString& pdf, QString* log) {
    const QString txt = pdf + QStringLiteral(".txt");
    if (!RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, txt}, log)) return {};
    // pdftotext ends each page with a form feed, which leaves an empty last piece. Skipping empty
    // pieces also drops a page without text, so an index counts only the pages kept.
    return ReadUtf8(txt).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

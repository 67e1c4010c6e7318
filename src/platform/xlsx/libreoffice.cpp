// Conversions through LibreOffice run without a window: old binary workbooks to XLSX, and any workbook to CSV
// for checks. Each run has a profile folder of its own, so runs in parallel do not wait for each other.
#include "platform/xlsx/workbook.h"

#include "platform/process_env.h"
#include "platform/read_child.h"

#include <QStringList>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace xlsx {

namespace {
QString OfficeProgram() {
  for (const char* name : {"soffice", "libreoffice"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return QString();
}

// The limits LibreOffice runs under, set in the child before it starts: the file it converts comes from outside.
// It maps far more address space than it uses (a small workbook converts within 512 MB of address space; an old
// workbook of 60,000 rows by 20 columns, 18 MB, within 1 GB but not 640 MB, 390 MB resident at its peak; the
// format allows 65,536 rows by 256 columns), so its address space is bound at 4 GB; 120 s of processor time (the
// clock's bound is the caller's timeout); files it writes at most 1 GB; 1024 open files; no core file. A
// conversion past a limit ends as one that failed.
void LimitOffice() { readchild::ApplyLimits({quint64(4) << 30, 120, quint64(1) << 30, 1024}); }

}  // namespace

bool LibreOfficeAvailable() { return !OfficeProgram().isEmpty(); }

QString ConvertWithLibreOffice(const QString& fileName, const QString& format, const QString& outFolder,
                               int timeoutMs) {
  const QString program = OfficeProgram();
  if (program.isEmpty())
    throw Error(QStringLiteral("\"%1\" is an old binary Excel workbook; reading it needs LibreOffice "
                               "(package libreoffice-calc-nogui), which is not installed")
                    .arg(QFileInfo(fileName).fileName()));
  QTemporaryDir profile;
  if (!profile.isValid()) throw Error(QStringLiteral("No temporary folder for LibreOffice"));
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  // LibreOffice writes numbers as its locale shows them; in one fixed locale a CSV it writes has a decimal point
  // whatever the workstation's locale. It gets no password.
  QProcessEnvironment environment = processenv::ChildEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.remove(QStringLiteral("LANGUAGE"));
  process.setProcessEnvironment(environment);
  process.setChildProcessModifier(LimitOffice);
  process.start(program, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                          format, QStringLiteral("--outdir"), outFolder, QFileInfo(fileName).absoluteFilePath()});
  if (!process.waitForStarted(30000)) throw Error(QStringLiteral("LibreOffice cannot be started"));
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    throw Error(QStringLiteral("LibreOffice did not finish converting \"%1\"").arg(fileName));
  }
  const QString extension = format.section(QLatin1Char(':'), 0, 0);
  const QString result = QDir(outFolder).filePath(QFileInfo(fileName).completeBaseName() + QLatin1Char('.') + extension);
  if (process.exitCode() != 0 || !QFileInfo::exists(result))
    throw Error(QStringLiteral("LibreOffice could not convert \"%1\": %2")
                    .arg(fileName, QString::fromLocal8Bit(process.readAll()).trimmed()));
  return result;
}

}  // namespace xlsx

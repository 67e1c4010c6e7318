// Independent readers of the files the program writes: running a command-line tool (pdftotext, pdfinfo,
// LibreOffice without a screen) from a test, and reading what it wrote.
#pragma once

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// The environment a reading tool runs in: the test's own in the C.UTF-8 locale, so that a tool that writes numbers
// as its locale shows them (LibreOffice's CSV) writes them alike on every machine.
QProcessEnvironment ToolEnvironment();

// Runs a program to its end; false (output in log) when it is missing, fails or takes too long.
bool RunTool(const QString& program, const QStringList& args, QString* log, int timeoutMs = 240000);
// LibreOffice without a screen converting files to a format ("txt:Text (encoded):UTF8", "csv", "rtf") into
// dir/out, with a profile of its own under dir so that parallel runs do not meet.
bool Soffice(const QTemporaryDir& dir, const QString& format, const QStringList& files, QString* log);
// A UTF-8 file's text without a byte-order mark; empty when it cannot be read.
QString ReadUtf8(const QString& path);
// The lines of a text that are not blank, trimmed.
QStringList NonEmptyLines(const QString& text);
// The pages of a PDF as pdftotext reads them with its layout (form feeds split pages); empty (log set) on failure.
QStringList PdfPages(const QString& pdf, QString* log);
// The pages of a PDF as pictures pdftoppm draws at a resolution, in order; empty (log set) on failure.
QList<QImage> PdfPictures(const QString& pdf, int dpi, QString* log);

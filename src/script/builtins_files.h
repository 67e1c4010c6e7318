// What the file, folder and system built-ins keep in an analyzer, and how scripts' paths are read on this
// system.
//
// Paths. Scripts stored in the database were written with "\" separators and drive letters. A script path is
// read with "/" in place of "\"; a relative path lies in the script's current folder, which starts as the
// per-database "Work" folder (never the program folder) and which CHDIR changes for this analyzer only. A
// drive letter has no meaning here: it is dropped, the rest of the path is taken in the work folder, and the
// first such path of an analyzer shows a warning saying so.
//
// Handles. FCREATE and FOPEN hand out numbers of the analyzer's own file list; the handle functions act only
// on open entries of that list, so a script can never reach a descriptor the program itself holds (the
// database socket, a log file). Files a script leaves open are closed when the analyzer is destroyed.
#pragma once

#include "script/analyzer.h"

#include <QFile>
#include <QString>

#include <memory>
#include <vector>

// One text file of the script's file list: opened by FCREATE or FOPEN, marked as a protocol by FREPORT.
struct TScriptTextFile {
    QString FileName;  // the path as the script gave it; entries are found by exact comparison of this text
    QString Path;      // the path on this system
    QString Kind = QStringLiteral("txt");
    int Handle = -1;   // -1 after FCLOSE
    qint64 Size = 0;   // the size when FOPEN opened it; 0 for FCREATE
    qint64 LinePos = 0;  // where FGETS reads next
    bool CanRead = false;
    bool CanWrite = false;
    bool IsReport = false;
    QString ReportTitle;
    QString ReportFormat = QStringLiteral("doc");
    QString ReportWidths;
    std::unique_ptr<QFile> File;  // null once closed
};

class TScriptFileState : public TAnalyzerState {
public:
    // Entries are never removed during a run; the handle of entry k is k + 1.
    std::vector<TScriptTextFile> Files;
    QString CurrentFolder;  // empty until first used: then the work folder
    bool DriveWarningShown = false;
};

// The folder in which relative script paths start: the one set by SetScriptWorkFolder, else the "Work"
// folder of the open database. Created when missing.
QString ScriptWorkFolder();
// Sets the work folder of every analyzer made afterwards (tests, tools); an empty text restores the default.
void SetScriptWorkFolder(const QString& folder);

// The analyzer's current folder (absolute, without a trailing "/").
QString ScriptCurrentFolder(TLexicalAnalyzer& an);
// A script's path as a clean absolute path on this system (see the header comment); "" for an empty path.
QString ScriptFilePath(TLexicalAnalyzer& an, const QString& path);

// The text files of an analyzer's run; the report window turns those marked by FREPORT into documents.
const std::vector<TScriptTextFile>& ScriptTextFiles(TLexicalAnalyzer& an);

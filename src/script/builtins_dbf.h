// What the .DBF, zip and copy-list built-ins keep in an analyzer.
//
// A script opens or creates xBase tables under aliases of its own; the tables stay open until the analyzer is
// destroyed (CLOSEDBF closes a table but keeps its alias taken for the rest of the run). Relative paths lie in
// the script's current folder (see builtins_files.h), a stored "\" reads as "/", and file names are found
// regardless of letter case. ADDCOPYDIALOG collects files that the report window offers to copy after a run.
#pragma once

#include "platform/xbase/xbase.h"
#include "script/analyzer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDMform;

// One table a script opened or created.
struct TScriptDbf {
    QString FileName;  // the name as the script gave it
    QString Alias;     // upper case; found by exact comparison with the upper-cased alias argument
    QString Kind = QStringLiteral("dbf");
    std::unique_ptr<xbase::Table> Table;
};

class TScriptDbfState : public TAnalyzerState {
public:
    ~TScriptDbfState() override;
    std::vector<TScriptDbf> Tables;  // never shrinks during a run
    QStringList CopyList;            // full paths for the report window's copy dialog
    std::unique_ptr<TDMform> OwnDM;  // a data module for an analyzer that was lent none
    // Receives the progress (0..1) of writing a ZIP archive; the report window sets it for the analyzer
    // that runs in it to show the progress of packing.
    std::function<void(double)> ZipProgress;
};

// The files ADDCOPYDIALOG listed during the analyzer's runs, as full paths on this system.
QStringList ScriptCopyList(TLexicalAnalyzer& an);
// Sets (or clears, with an empty function) the receiver of the analyzer's zip progress.
void SetScriptZipProgress(TLexicalAnalyzer& an, std::function<void(double)> progress);

// The workbooks a script works on: each analyzer keeps a list of open workbooks that the spreadsheet built-ins
// address by position (0-based). Scripts append to it with CREATEXLS and OPENXLS; a caller (the record editor, a
// report) may lend one workbook of its own as entry 0 before the script runs. The analyzer frees the workbooks it
// opened when it is destroyed, never a lent one.
#pragma once

#include <QString>

#include <functional>

class TLexicalAnalyzer;

namespace xlsx {
class Workbook;
}

// Lends a workbook to the analyzer as entry 0 of its list (the lender keeps it and must outlive the runs).
// Entry 0 is replaced when it is already a lent workbook; otherwise the lent workbook goes in front of the list.
void AttachWorkbook(TLexicalAnalyzer& an, xlsx::Workbook* book);
// The workbook at position index of the analyzer's list, whole (one OPENXLS read in the program's reader is
// opened whole first); nullptr when there is none (or the slot of a failed open). The list keeps ownership.
xlsx::Workbook* ScriptWorkbook(TLexicalAnalyzer& an, int index);
int ScriptWorkbookCount(TLexicalAnalyzer& an);

// The workbook file behind a name a script uses: workbooks are written as XLSX, so a ".xls" name that does not
// exist on disk while its ".xlsx" twin does stands for that twin.
QString ExistingWorkbookFile(const QString& fileName);

// How SHOWXLS opens a file with the desktop's program for it; tests replace it so that no program starts.
// Returns false when the file cannot be opened.
std::function<bool(const QString& fileName)>& WorkbookOpener();

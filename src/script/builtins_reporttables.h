// The tables a script builds or fills for a report document. Each analyzer keeps a list of tables addressed by
// their number (from 1) and the documents they belong to:
//   - the work document: the report being made. A report runner lends its own before the script runs; without
//     one the analyzer uses a document of its own. Tables found by a marker live in it.
//   - the table document: where new tables are made, one after another, until a report column puts one into the
//     work document. It belongs to the analyzer; its tables are freed with it or by EndReportTables.
//   - the template sheet: the text styles of values written into found tables; lent with the work document or
//     the analyzer's own.
// Values of created tables take their styles from the work document's sheet.
#pragma once

#include <QString>

class QTextCursor;
class QTextTable;
class TLexicalAnalyzer;

namespace richdoc {
class Document;
}

// Lends the work document (and the sheet of template tables; nullptr keeps the analyzer's own) to the analyzer.
// The lender keeps both and must outlive the runs; nullptr for work returns to the analyzer's own document.
// The table list is emptied, since its found tables belonged to the former document.
void AttachReportDocument(TLexicalAnalyzer& an, richdoc::Document* work, richdoc::Document* templateSheet = nullptr);
// The work document: the lent one, else the analyzer's own.
richdoc::Document& ReportDocument(TLexicalAnalyzer& an);
// The document new tables are made in.
richdoc::Document& ReportTableDocument(TLexicalAnalyzer& an);

// The number of tables in the list, and table number (from 1); nullptr outside 1..count or when the table no
// longer exists.
int ReportTableCount(TLexicalAnalyzer& an);
QTextTable* ReportTable(TLexicalAnalyzer& an, int number);
// True for a table the script created (not found in the work document).
bool IsCreatedReportTable(TLexicalAnalyzer& an, int number);

// Puts a copy of created table number at a cursor of the work document (what a report column naming the table
// does at its marker). False, nothing inserted, for a number outside the list or a found table.
bool PlaceReportTable(TLexicalAnalyzer& an, int number, QTextCursor& at);
// Puts every created table at the end of the work document, in list order; the count placed.
int AppendCreatedReportTables(TLexicalAnalyzer& an);
// The end of a report: empties the list and frees the created tables (those no report column named go with it).
void EndReportTables(TLexicalAnalyzer& an);

// The decisions of a report whose dialog is a form (the record editor running a report), apart from its window:
// the reading of its `reports` row, the statement over its main table, the file of saved dialog values, the
// cells of its list rows and their texts, and the rules that decide whether and how the run goes on.
#pragma once

#include "common/report_desc.h"
#include "database/model_result.h"
#include "platform/value.h"
#include "reports/reestr_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDbSession;

// A report row as the dialog reads it, with what is parsed from its texts.
struct TEditReportDef {
    QString Alias, Name, Id;
    QString IdTable;   // main table alias, lower case; empty for a report without one
    QString Kind;      // `type`: "list", "template", "sum"
    QString Mode;      // "report" or "calc"
    QString ModeExec;  // "bycycle" (also when empty), "byitem", "normal"
    QString FileType;  // the main table's `files`.`type`, lower case
    QString FileRef;   // its owner table, lower case
    double Date1 = 0, Date2 = 0;  // the period of the last run; 0 when none
    QStringList Dialog, Parm, Template, Procedures, OnActive, Befor, Formula, After, Conditions, Items, ItemsSum,
        Details;
    TReportDefine Define;
    TInfoMask Mask;
    TArrInfoParm Parms;
    TArrInfoColumn Columns;     // the item columns
    TArrInfoColumn SumColumns;  // the total columns
};

// The statement that reads a report with its main table's type and owner; the alias bound as :alias.
QStringList EditReportSelectSql();
// Reads the report of that alias into def (template names looked up for the mask); false when there is none. A
// failed read is refused with the server's text, which is also the session's last error.
ModelResult<bool> ReadEditReport(TDbSession& dm, const QString& alias, TEditReportDef& def);
// Runs Body, a step of the dialog's scripts (compiling its procedures, its "on active" script); what it throws is
// refused with the message of a failed script run (ScriptErrorMessage).
ModelResult<void> AttemptScript(const std::function<void()>& body);

// ---- the statement over the main table

struct TMainTableQuery {
    QString Table;         // alias, lower case
    QString Ref;           // owner table, lower case
    QString Type;          // the table's `files`.`type`, lower case
    QString DateMode;      // its `date_mode` ("M": periods as "yyyymm")
    QString KeyCondition;  // the key frame's condition, or "`<table>`.`id`=<id>" of a run over one record
    QString Extra;         // the condition the "before" script set
    double Date1 = 0, Date2 = 0;
};
// The statement that selects the records a report runs over, line by line. `houses` is joined only where the
// statement holds `accounts` (the main table or its owner), `sector` only where it holds `houses`.
QStringList MainTableSql(const TMainTableQuery& q);
// The condition of a run over the current record only.
QString ByItemCondition(const QString& table, qint64 id);

// ---- saved dialog values: "<user data>/<database>/Cookies/Report<id>.txt"

struct TDialogValue {
    QString Key;
    QString Value;
};
QString DialogValuesFile(const QString& reportId);
// The pairs of a saved text: lines without "=" are skipped; the key is the text before the first "=", the value
// the next at most 100 characters.
QList<TDialogValue> ParseDialogValues(const QString& text);
// The text written: "Dat1=" and "Dat2=" (dd.mm.yyyy), "PathCopy=" when a copy folder is known, then every pair
// whose value is not empty; lines end with CR LF.
QString DialogValuesText(double date1, double date2, const QString& pathCopy, const QList<TDialogValue>& values);
bool ReadDialogValuesFile(const QString& file, QList<TDialogValue>& values);
bool WriteDialogValuesFile(const QString& file, const QString& text);
// A saved check-box value that ticks the box: "Y", "YES", "TRUE" or "1" in any case.
bool SavedCheckValue(const QString& value);

// ---- rules of the run

// A report of mode "report" without item columns has nothing to show: the run stops with NoOutputField.
bool MissingOutputField(const QString& mode, int itemColumns);
// The formula runs month by month when the header asks for it and the chosen period spans several months.
bool RunsByMonth(bool monthFlag, const QString& period1, const QString& period2);
// The row-number name a column's formula may be (its value is the output row's number).
using ::IsRowNumberFormula;

// ---- list cells

// The cell of a list row from a column's value: numbers rounded to the column's decimals, dates as their stored
// text (sorting in time) with the date kept in Number, a date text "0:00:00" empty, logicals "1" or empty, texts
// as they are.
TReestrCell ReportCell(const TInfoColumn& column, const ::Value& value);
// The text a list cell prints: the row number, numbers by the column's style (0 blank), "X" for true, dates by the
// column's date style, texts in the column's letter case.
QString ReportCellText(const TInfoColumn& column, const TReestrCell& cell, int rowNumber);
// The columns of the list output: the shown ones, each summed when marked for the report's total; kept gets the
// index of each in the item columns.
TArrInfoColumn ListOutputColumns(const TArrInfoColumn& columns, std::vector<int>* kept = nullptr);
// Marks the column chosen in the sort chooser (its index among the columns offered) as the only sorting one;
// false when none is chosen (the rows keep the order they were made in).
bool ChooseSortColumn(TArrInfoColumn& columns, int sortChoice);
// The captions of the columns offered in a sort chooser.
QStringList SortChoices(const TArrInfoColumn& columns);

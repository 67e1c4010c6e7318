// The register builder's decisions, apart from its window: the default columns of a table or an enumeration, the
// reference formulas, the appearance and page defaults, the column types, the conditions of the filter builder,
// the filter's SQL form and its check, the selection statement, the register templates in `reports`, and the
// values of a run (stored, sorted, numbered, paged, summed and printed).
//
// A register is one output row per selected record and one column per register column, each column computed by a
// script formula. Rows are kept in memory and sorted there by typed keys (numbers as numbers, texts whole).
#pragma once

#include "common/field_types.h"
#include "common/listview_desc.h"
#include "common/report_desc.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDMform;

// What the list window hands over when it opens the builder.
struct TReestr {
    QString Table;      // alias of the list's table
    QString ViewAlias;  // alias of the list's view in `forml`
    QString Where;      // the list's extra condition, its table written as "`m`"
    QString KeyField;
    qint64 OwnerId = 0;  // the current account id when the key field is "id", else 0
    QString DateFrom;    // "yyyymm" or "yyyymmdd" for tables of type "doc", else empty
    QString DateTo;
};

// The layout values a run adds to the header: a column has a group caption, the width of one character of the
// items' font in pixels.
struct TRegisterLayout {
    bool Groups = false;
    double CharWidth = 7;
};

// ---- columns

// The references a column taken from a list view or the structure carries: the referenced table ("listings" for
// an enumeration), the enumeration's alias and the referenced table's display field.
struct TColumnRef {
    QString Table;
    QString Enum;
    QString Field;
};

// A column whose formula (trimmed, upper-cased) is one of the row-number names prints the output row's number.
bool IsRowNumberFormula(const QString& formula);
// Makes a column's formula read its reference: an enumeration's name, a register value of the archive, or a field
// of the referenced table. A column without a referenced table is left as it is.
void ApplyReferenceFormula(TInfoColumn& column, const TColumnRef& ref);
// The row-number column "№" that starts every default register.
TInfoColumn RowNumberColumn();
// The default columns of a table register: the row-number column and one column per list-view column, typed from
// the structure, with their reference formulas; the field "name" sorts.
TArrInfoColumn DefaultColumns(const QString& table, const TArrStrucDb& structure, const TArrInfoGrid& grid);
// A column for a structure field added in the builder; enumAlias is the enumeration the field refers to (empty
// when the reference is none or a table).
TInfoColumn ColumnFromField(const QString& table, const TStrucDb& field, const QString& enumAlias);
// The fixed structure of an enumeration register (captions through the language table).
TArrStrucDb EnumStructure();
// The four default columns of an enumeration register.
TArrInfoColumn DefaultEnumColumns(const QString& alias);

// ---- header defaults

// The appearance of a new register: fonts, colours, lines, spacings, rows per page, the output format.
void SetLookDefaults(TReportDefine& define, bool isEnum, bool excelDefault);
// The page of a new register: margins 5 mm, portrait, or landscape when the table is wider than a portrait page.
void SetPageDefaults(TReportDefine& define, double tableWidthMm);
// The width of the register's table in mm: every column's width (Len characters when it has none).
double TableWidthMm(const TArrInfoColumn& columns, double charWidth);
// All four spacings are equal.
bool EqualSpacings(const TReportDefine& define);

// ---- column types: the choices "Цифровой", "Символьный", "Дата", "Логический", "Гипертекст"

QStringList TypeChoices();
// The choice of a type letter (0 for an unknown letter).
int TypeChoiceOf(const QString& type);
// Gives the column the chosen type: N keeps its decimals and gets length 10; the others length 10, 8, 1 or 10 and
// no decimals, and no sum.
void ChooseColumnType(TInfoColumn& column, int choice);

// ---- the filter builder

enum class TMatchMode { Exact, Left, Right, Substr };
enum class TDatePart { Date, Year, Month, Day };

struct TConditionInput {
    QString Table;       // alias, lower case
    QString Field;
    QString Type;        // "C", "T", "N", "L", "D", "DT"
    QString Comparison;  // "=", ">", "<", ">=", "<=", "<>"
    QString Text;        // C and T: the typed text; N: the key, decimal or whole number typed or picked
    TMatchMode Match = TMatchMode::Exact;
    bool CaseInsensitive = true;
    bool Logical = false;
    double Date = 0;     // D and DT in part Date; 0 is the empty date
    TDatePart DatePart = TDatePart::Date;
    int Number = 0;      // D and DT in the parts Year, Month, Day
};

// One condition in SQL. Typed texts are escaped; a number that is no number and a comparison that is not one of
// the six give an empty text (nothing is added).
QString BuildCondition(const TConditionInput& input);
// Adds a condition to the filter text: on a new line, or joined to the last line with " or ".
QString AddCondition(const QString& filter, const QString& condition, bool newLine);

// The non-blank lines of a filter text, each in parentheses, joined by " and "; empty for a blank text.
QString FilterWhere(const QString& filterText);
// Whether a condition can stand inside one SELECT as one expression: no statement separator or comment outside
// quotes, parentheses balanced and never closed before they open, no INTO. Only such a condition is tried as SQL.
bool IsSingleCondition(const QString& condition);
// The count trial of an SQL filter: "select count(*) as `CountResult` from `<table>`" and "where (<filter>)".
QStringList FilterTrialSql(const QString& table, const QString& where);

// ---- the selection

struct TSelectionInput {
    QString Table;         // alias, lower case
    QString Ref;           // the table's `ref` in `files`
    QString Type;          // the table's `type`
    QString DateMode;      // the table's `date_mode`
    QString KeyCondition;  // the key frame's condition, empty for none
    double DateFrom = 0, DateTo = 0;  // the period, for tables of type "doc"
    QString KeyField;
    qint64 OwnerId = 0;
    QString SqlFilter;     // the filter when it is SQL
};
// The statement that selects the records of a table register, line by line.
QStringList SelectionSql(const TSelectionInput& input);
// The statement of an enumeration register; its alias bound as :alias.
QStringList EnumSelectionSql();

// ---- templates

// The next free alias "Template_<n>": one more than the largest number any alias of that form carries.
QString NextTemplateAlias(const QStringList& aliases);

struct TReestrTemplate {
    int Id = 0;
    QString Name;
    QString Details;     // the header text
    QString Formula;     // the cycle script
    QString Conditions;  // the filter text
    QString Items;       // the column text
};

// What saving under a name does: update the template in use or a same-named one, ask before overwriting a
// same-named template, or insert a new one.
enum class TSaveAction { Update, AskOverwrite, Insert };
struct TSaveDecision {
    TSaveAction Action = TSaveAction::Insert;
    int Id = 0;  // the template updated or asked about
};
TSaveDecision DecideTemplateSave(int templateInUse, int sameNameId);

// The statements of a template save; values bound as :Name, :DetailsL, :SynMemoCalc, :SynMemoFilter, :Items
// (and :Alias for an insert); now is "yyyy-mm-dd hh:mm:ss".
QStringList TemplateUpdateSql(const QString& table, int id, const QString& now, int userId);
QStringList TemplateInsertSql(const QString& table, const QString& now, int userId);

// Templates of a table by name: (id, name) pairs.
std::vector<std::pair<int, QString>> ReadTemplateList(TDMform& dm, const QString& table);
// The first template of a table; 0 when it has none.
int FirstTemplateId(TDMform& dm, const QString& table);
bool LoadTemplate(TDMform& dm, int id, TReestrTemplate& out);
// The id of a template of the table with that name (case ignored); 0 when none.
int FindTemplateByName(TDMform& dm, const QString& table, const QString& name);
// Writes a template: an update of id when id is not 0, else an insert under the next free alias. Each in one
// transaction; false after the error message (the rows stay as they were). The new id goes to newId.
bool WriteTemplate(TDMform& dm, const QString& table, int id, const TReestrTemplate& t, int* newId = nullptr);

// ---- values of a run

// A date column's stored text: "yyyy-mm-dd hh:mm:ss", "yyyy-mm-dd" at midnight, empty for the empty date.
QString StoredDateText(double date);

// One computed cell: numbers (type "N") keep their value rounded to the column's decimals, all others their text.
struct TReestrCell {
    double Number = 0;
    QString Text;
};
using TReestrRow = std::vector<TReestrCell>;

// The cell of a column from a formula's value.
TReestrCell MakeCell(const TInfoColumn& column, const ::Value& value);
// The text a cell prints (the row number for a row-number column).
QString FormattedValue(const TInfoColumn& column, const TReestrCell& cell, int rowNumber);
// The alignment of a column: 0 left, 1 centre, 2 right.
int ColumnAlign(const TInfoColumn& column);

// Orders rows by the sorting columns (in column order; numbers by value, texts case-insensitively), rows of equal
// keys keeping the order they were made in. Without a sorting column the first column orders.
void SortRows(std::vector<TReestrRow>& rows, const TArrInfoColumn& columns, bool descending);
// The sums of the summed "N" columns over the rows, each exact in units of its decimals, rounded once.
std::vector<double> ColumnSums(const std::vector<TReestrRow>& rows, const TArrInfoColumn& columns);
// Rows per output page: rowsFirst on the first page when it is set, rowsList on the others; one page when
// rowsList is not positive.
std::vector<int> PageSizes(int rowCount, int rowsList, int rowsFirst);
// The span of each column in the group row: the length of the run of neighbouring columns with the same group
// caption for its first column, 0 for its other columns and for columns without one.
std::vector<int> GroupSpans(const TArrInfoColumn& columns);

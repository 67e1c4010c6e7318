// The register builder apart from its window: the definition it edits (the table, its structure, the columns,
// the header with the page set-up and appearance, the cycle script and the filter), the decisions on it (the
// default columns of a table or an enumeration, the reference formulas, the appearance and page defaults, the
// column types, the conditions of the filter builder, the filter's SQL form and its check, the selection
// statement), the register templates in `reports`, the run of a register and the values of a run (stored,
// sorted, numbered, paged, summed and printed).
//
// A register is one output row per selected record and one column per register column, each column computed by a
// script formula. Rows are kept in memory and sorted there by typed keys (numbers as numbers, texts whole).
#pragma once

#include "common/field_types.h"
#include "common/listview_desc.h"
#include "common/report_desc.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "database/meter_types.h"
#include "database/structure_types.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDbSession;
class TReestrRunner;

class TVars;
class TArrays;
class TProcs;
struct TReestrOutput;
namespace richdoc {
class Document;
}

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
// The choice of a type letter (0 for an unknown letter), and the letter of a choice.
int TypeChoiceOf(const QString& type);
QString FieldTypeOfChoice(int choice);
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
    // Tables (lower case) the user's typed run may not read: the selection joins none of them, nor what is joined
    // through them (the houses' sectors), and gives no column of theirs.
    QStringList Closed;
};
// The statement that selects the records of a table register, line by line. With an SQL filter the records come
// in the order of the table's key (`id`).
QStringList SelectionSql(const TSelectionInput& input);
// The keys (`id`) of the same records in the same order: the statement differs only in its select list.
QStringList SelectionKeysSql(const TSelectionInput& input);
// The records of the register whose keys are bound as :key0 ... :key<keys-1>, in the order of their keys, with
// the columns of SelectionSql; the SQL filter is not in it (the keys were selected by it).
QStringList SelectionByKeysSql(TSelectionInput input, int keys);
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
    int Author = 0;       // the user who saved it last
    int AuthorLevel = 0;  // that user's level (`users`.`stat`): 0 for the base's own, 2 when the user is gone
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
std::vector<std::pair<int, QString>> ReadTemplateList(TDbSession& dm, const QString& table);
// The first template of a table; 0 when it has none.
int FirstTemplateId(TDbSession& dm, const QString& table);
bool LoadTemplate(TDbSession& dm, int id, TReestrTemplate& out);
// The id of a template of the table with that name (case ignored); 0 when none.
int FindTemplateByName(TDbSession& dm, const QString& table, const QString& name);
// Writes a template: an update of id when id is not 0, else an insert under the next free alias. Each in one
// transaction; gives the id written, or is refused with the message to show (the rows stay as they were); Shown
// when there is no connection.
ModelResult<int> WriteTemplate(TDbSession& dm, const QString& table, int id, const TReestrTemplate& t);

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

// ---- the run

struct TReestrRunInput {
    QString Table;  // table alias, or the enumeration's alias; lower case
    bool IsEnum = false;
    TArrInfoColumn Columns;
    QString CycleScript;
    QString FilterText;
    QString Ref, Type, DateMode;  // of the table's `files` row
    TDateRange Period;
    QString KeyText;  // the key frame's selection as text and as SQL; empty without the frame
    QString KeySql;
    QString KeyField;
    qint64 OwnerId = 0;
    bool SortDown = false;
    // The scripts run read-only whatever the user's level: they were typed by a user above level 1 (a template
    // an operator saved). A user above level 1 always runs them read-only.
    bool ReadOnly = false;
};

struct TReestrResult {
    enum Status { Done, NoRecords, Aborted, Failed };
    Status State = Failed;
    std::vector<TReestrRow> Rows;  // sorted
    int Selected = 0;              // records the selection gave
    bool FilterIsSql = false;      // the filter went into the selection
    bool FilterIsScript = false;   // the filter was judged per record
    QStringList SelectionSql;      // the statement that ran
    double SelectMs = 0, ComputeMs = 0, SortMs = 0;
    double StartTime = 0;          // when the run began (TDateTime)
};

// ---- the builder

// What the page set-up and view pages edit of the header.
struct TReestrPageSetup {
    int RowsList = 0;
    int RowsFirst = 0;
    bool Landscape = false;
    int Margins[4] = {};  // top, bottom, left, right, in mm
    bool DateTime = false;
    bool NumList = false;
    bool NumColumns = false;
    bool Excel = false;
    bool DayPeriod = false;  // the period is chosen by days ("D"), else by months
    int LineWidth = 0;
    int Padding = 0;
    int Spacings[4] = {};  // border vertical, border horizontal, cell vertical, cell horizontal
};

// One of the register's fonts: 0 the head's, 1 the items', 2 the results'.
struct TRegisterFont {
    QString Family;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// A line of one of the builder's lists: the field it stands for and the text shown.
struct TReestrListLine {
    QString Name;
    QString Text;
    QString Type;  // the field's type letter, shown as its picture
};

// The value editor a condition on a field takes: a text, a pick list of the referenced table or enumeration, a
// number, a logical, a date.
enum class TValueEditor { Text, Pick, Number, Logical, Date };

// A field opened in the condition panel.
struct TConditionField {
    QString Name;
    QString Type;
    QString Caption;
    QString Title;  // "caption ( <name> type length[.decimals] )"
    TValueEditor Editor = TValueEditor::Text;
    int MaxLength = 32767;  // of the text editor
    std::vector<std::pair<QString, QString>> Picks;  // the pick list: text shown, key
};

// The definition a builder edits and what it does with it. The opening and the reads of templates give their
// results to the window, which shows them; the messages of a template's write are shown here (as the template and
// run functions above do); what the user is asked stays with the window.
class TReestrModel {
public:
    // The model runs its register with Runner (lent: it outlives the model) and reads through its session.
    explicit TReestrModel(TReestrRunner& runner);
    ~TReestrModel();

    // ---- opening
    // Opens the definition of a table register: the table's name, `files` row and structure, the appearance and
    // page defaults, then its first template or the columns of the list's view. Refused with the message of a
    // missing structure or of a read that failed. Done with the message of a template whose texts could not be
    // read wholly (empty when it was, or there is none): the opening goes on with what was read.
    ModelResult<QString> Open(const TReestr& reestr);
    // The same for the values of one enumeration.
    ModelResult<QString> OpenEnum(const QString& alias);

    const QString& Table() const { return table_; }
    bool IsEnum() const { return isEnum_; }
    const TReestr& Request() const { return reestr_; }
    const TArrStrucDb& Structure() const { return structure_; }
    // The table's registered name (the window's title names it; the table's alias when it has none).
    QString TitleName() const { return tableName_.isEmpty() ? table_ : tableName_; }
    // The base table of the key selection: "houses" for the houses, "accounts" for the accounts and the tables
    // referring to them; empty when the register has no key selection.
    QString KeyBaseTable() const;
    // The period the builder opens with (Date1 to Date2): the list's period, else the working month. Refused with
    // the message of a list's period that is no month.
    ModelResult<TDateRange> InitialPeriod() const;

    // ---- the texts: the register's name, the cycle script and the filter
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    bool CanSaveTemplate() const { return !name_.trimmed().isEmpty(); }
    const QString& CycleScript() const { return cycleScript_; }
    void SetCycleScript(const QString& text) { cycleScript_ = text; }
    const QString& FilterText() const { return filterText_; }
    void SetFilterText(const QString& text) { filterText_ = text; }
    // Empties the filter; the next condition starts a new line.
    void ClearFilter();

    // ---- the header
    const TReportDefine& Define() const { return define_; }
    TReestrPageSetup PageSetup() const;
    // Takes the page set-up and the name into the header, with the fixed values of a register.
    void TakePageSetup(const TReestrPageSetup& setup);
    bool IsExcel() const { return define_.Format == QLatin1String("excel"); }
    // The colours: 0 the lines, 1 the head's fill, 2 the items' fill, 3 the results' fill.
    int Color(int which) const;
    void SetColor(int which, int color);
    TRegisterFont Font(int which) const;
    void SetFont(int which, const TRegisterFont& font);
    // "Family, size" of a font.
    QString FontText(int which) const;
    // The widest table a page of the chosen orientation holds, in mm.
    int PageWidthMm() const { return define_.Orient == 1 ? 297 : 210; }

    // ---- the columns
    const TArrInfoColumn& Columns() const { return columns_; }
    // Replaces a column; false for an index out of range.
    bool SetColumn(int index, const TInfoColumn& column);
    bool SetColumnSorting(int index, bool sorting);
    // The first column's type stays.
    static bool TypeFixed(int index) { return index == 0; }
    // Gives a column one of the type choices; false for the first column or an index out of range.
    bool SetColumnType(int index, int choice);
    // Adds a column for each structure field named, in the order given.
    void AddFieldColumns(const QStringList& names);
    bool DeleteColumn(int index);
    // Swaps a column with its neighbour delta away; false when either is out of range.
    bool MoveColumn(int index, int delta);
    // The structure's fields to add as columns ("+ name / caption" when a column reads the field already, "-"
    // otherwise); onlyNew leaves out those read already.
    std::vector<TReestrListLine> StructLines(bool onlyNew) const;
    // The column list: each column's name with its sorting as a tick the user sets (SetColumnSorting). Whoever
    // changes the columns otherwise resets it, or tells the row changed.
    TRowsModel& ColumnRows() { return columnRows_; }
    const TRowsModel& ColumnRows() const { return columnRows_; }
    // The panel of new columns: the lines of StructLines, each with a tick the user sets; listed anew, none ticked.
    void FillStructRows(bool onlyNew);
    TRowsModel& StructRows() { return structRows_; }
    const TRowsModel& StructRows() const { return structRows_; }
    const TReestrListLine& StructLine(int row) const { return structLines_.at(std::size_t(row)); }
    int TickedStructCount() const;
    // The fields to add: the ticked lines', else the field of line Row (none when Row is no line).
    QStringList StructFieldsToAdd(int row) const;

    // ---- the filter builder
    // The fields the filter builder offers: the table's own fields ("id" among them), the standard ones too when
    // allItems.
    std::vector<TReestrListLine> FieldLines(bool allItems) const;
    // The builder's field list: FieldLines listed anew, or put in the order of their texts.
    void FillFieldRows(bool allItems);
    void SortFieldRows();
    TRowsModel& FieldRows() { return fieldRows_; }
    const TReestrListLine& FieldLine(int row) const { return fieldLines_.at(std::size_t(row)); }
    // Opens a field in the condition panel: its title and value editor, the pick list read for a referenced
    // number. The next condition starts a new line. False for a field not in the structure.
    bool OpenConditionField(const QString& name, TConditionField& field);
    // Adds a condition on the field opened last to the filter: on a new line after the field was opened, else
    // joined to the last line with " or ". False when the condition is not one (nothing is added).
    bool AddFilterCondition(TConditionInput input);

    // ---- templates
    // Refused with the server's message when they cannot be read.
    ModelResult<std::vector<std::pair<int, QString>>> Templates();
    int TemplateInUse() const { return templateInUse_; }
    void ClearTemplateInUse() { templateInUse_ = 0; }
    // Loads a template into the definition (name, scripts, filter, header, columns); markInUse: later saves
    // update it. Found is false when there is no such template (nothing changes); Unread is the message of a
    // header or column text that could not be read (what was read stays), empty when all was. Refused with the
    // server's message when the template cannot be read (nothing changes).
    struct TTemplateLoad {
        bool Found = false;
        QString Unread;
    };
    ModelResult<TTemplateLoad> LoadTemplateById(int id, bool markInUse);
    // What saving under the name does; refused with the message when the templates could not be read.
    ModelResult<TSaveDecision> DecideSave();
    // Writes the definition under the name: id 0 inserts a new template. Refused with the message to show (Shown
    // when there is no connection); after a save no template is in use.
    ModelResult<> SaveTemplate(int id);

    // ---- the run and its output
    // Called while a run goes on (see TReestrRunner); AskAbort decides after a Cancel (no AskAbort: it ends).
    std::function<void(int done, int total)> Progress;
    std::function<bool()> AskAbort;
    // The run input of the definition; period and key are those of the window's frames (an enumeration runs
    // over the working month).
    TReestrRunInput RunInput(const TDateRange& period, const QString& keyText, const QString& keySql, bool sortDown) const;
    // Runs the register (see TReestrRunner::Run); the result stays as the last.
    const TReestrResult& Run(const TReestrRunInput& input);
    bool Running() const { return running_; }
    // A Cancel while the run goes on.
    void RequestCancel() { cancel_ = true; }
    const TReestrResult& LastResult() const { return lastResult_; }
    // Rows above which a rich-text register asks before it is built: laying out and printing a text document
    // takes about a second per 180 rows on a small machine, so a larger register is better written as a workbook.
    int LargeRichRows = 5000;
    bool IsLargeRich(std::size_t rows) const { return rows > std::size_t(std::max(LargeRichRows, 0)); }
    // The output of a result: the header, the columns, the organisation, the key and the period's caption.
    TReestrOutput Output(const TReestrResult& result, const QString& keyText, const TDateRange& period) const;
    // The output of the View page's preview (no rows).
    TReestrOutput PreviewOutput() const;
    // Writes the workbook of an output under the first free numbered name of base; empty when none could be
    // written. The name is kept as the last workbook.
    QString WriteWorkbook(const TReestrOutput& out, const QString& base);
    // Builds the register document of an output. Running holds while it is built: Progress is called, and after a
    // Cancel AskAbort decides (no AskAbort: it stops); nullptr when the build was stopped.
    std::unique_ptr<richdoc::Document> BuildDocument(TReestrOutput out);
    // Keeps a register document as the last rich-text register of the table: written to the table's file; a large
    // register whose text is still to be built (shown as its pages) is kept for this window instead, since writing
    // its text would build it, and the file of an earlier run goes. False when the file cannot be written.
    bool KeepRichFile(const richdoc::Document& doc);
    // The file of the last rich-text register of the table.
    QString LastRichFile() const;
    // Whether there is a last rich-text register to show, and a copy of it when it is kept in memory (nullptr
    // when it is the file).
    bool HasLastRich() const;
    std::unique_ptr<richdoc::Document> LastRichDocument() const;
    const QString& LastExcelFile() const { return lastExcel_; }

private:
    ModelResult<QString> Load();

    std::vector<TReestrListLine> structLines_;
    std::vector<bool> structTicked_;
    std::vector<TReestrListLine> fieldLines_;
    TRowsModel columnRows_;
    TRowsModel structRows_;
    TRowsModel fieldRows_;

    TReestr reestr_;
    QString table_;
    bool isEnum_ = false;
    QString tableName_;
    QString defaultFilter_;
    TFiles info_;
    TArrStrucDb structure_;
    TReportDefine define_;
    TArrInfoColumn columns_;
    QString name_;
    QString cycleScript_;
    QString filterText_;
    QString conditionField_;  // the field opened in the condition panel
    QString conditionType_;
    bool newLine_ = true;     // the next condition starts a new line
    int templateInUse_ = 0;
    bool operatorScripts_ = false;  // the loaded template's scripts were saved by a user above level 1
    TReestrRunner& runner_;
    TDbSession& dm_;  // the runner's session
    TReestrResult lastResult_;
    bool running_ = false;
    bool cancel_ = false;
    QString lastExcel_;
    std::shared_ptr<const richdoc::Document> lastRich_;  // the last large register, its text still to be built
};

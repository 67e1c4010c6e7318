// Table access of one analyzer: the user tables of the registry (`files`) by alias, one dataset per table made on
// first use, field reads and REPLACE writes of alias.field, the SELECT texts of the table built-ins, and the
// current account the accounting built-ins work on.
//
// Every analyzer gets its table state on first use through ScriptTables(an); that also makes it the analyzer's
// field source. All statements run on the connection of the session the analyzer is lent (an.DM()).
#pragma once

#include "database/table_registry.h"
#include "script/analyzer.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class TDbSession;

// A table filter: when the table of Alias is opened by OpenQuery, Condition (SQL without "where") replaces the
// condition the caller gave. The record editor filters its own table to the edited record.
struct TIQuery {
    QString Alias;
    QString Condition;
};

// A field this analyzer has written with REPLACE: reads of it go to the database again.
struct TUpdates {
    QString Table;
    QString Field;
};

// The table list of an analyzer: one entry per registry row of type ref, doc, reg or list.
using TArrBaseInfo = std::vector<TBaseInfo>;

class TScriptTables : public TAnalyzerState, public TFieldSource {
public:
    TScriptTables() = default;
    ~TScriptTables() override;

    // ---- settings a caller sets before a run
    QString AccountId;    // the account to open `accounts` on by id (text of a number), or empty
    QString AccountCode;  // otherwise the account code, or empty
    bool WholeTables = true;     // false: other tables open on their row `id`=Id only
    bool OpenNamedTable = true;  // LoadTables opens the named table too
    // The dataset field reads use in mode 1 (the list window's own query); LoadTables sets it to the last
    // table it opened.
    sql::Dataset* MainDataSet = nullptr;

    // ---- state a run changes and the caller reads afterwards
    QString CurrentAlias = QStringLiteral("acc");
    QString MainTable;      // SETTABLE; LoadTables sets it to the named table
    QString WhereAddition;  // QUERY("whereadd", ...)

    // ---- the table list
    int LoadTables(const QString& alias, int id);
    void SetTables(TArrBaseInfo& tables);  // the caller's list, shared and never freed here
    TArrBaseInfo& List() { return *list_; }
    bool Loaded() const { return loaded_; }
    int AddTableFilter(const QString& alias, const QString& condition);
    bool OpenTable(int index, const QString& orderBy, qint64 id, const QString& where);
    int OpenTableFiltered(const QString& alias, const QString& orderBy, bool withSource, qint64 id,
                          const QString& where);
    int OpenTableById(const QString& alias, qint64 id);
    bool CloseTables();
    // The dataset of the alias's table (the current alias when empty), opened when needed. Raises the
    // analyzer's syntax error "Not found alias ..." for an alias the list does not know.
    sql::Dataset* OpenQuery(const QString& alias, const QString& where, int limit, bool reopen,
                            const QString& orderBy);
    sql::Dataset* DataSetOf(const QString& alias);
    int IndexOfAlias(const QString& name) const;
    // Runs a script's own SELECT as the dataset of the table after its FROM; returns the row count.
    int OpenSelect(const QString& sql);
    // Reopens the alias's table (the current alias when empty) on "select * from `<table>` where <condition>"
    // (for `accounts` the joined form, the condition on `acc`), params bound; returns the row count.
    int ReopenWhere(const QString& alias, const QString& condition, const QVariantMap& params = {});
    // The `accounts` rows of many accounts in the form ReopenWhere reads them, read in a few statements (a run over
    // the accounts of a house): OpenAccount then shows one without a statement while the connection has sent no
    // write since. Raises sql::Error when a read fails.
    void ReadAccountRows(const std::vector<qint64>& ids);
    // Reopens `accounts` on the account of the id (as ReopenWhere on "`id`=:id"): its row read by ReadAccountRows
    // when it is one of those and nothing was written since, else read now. Returns the row count.
    int OpenAccount(qint64 id);
    // The `id` of the dataset's current row as text; empty when there is none.
    static QString CurrentId(const sql::Dataset& ds);

    // ---- fields
    ::Value ReadField(TLexicalAnalyzer& an, const QString& alias, const QString& field) override;
    void WriteField(TLexicalAnalyzer& an, const QString& alias, const QString& field,
                    const ::Value& value) override;
    void UpdateField(const QString& table, const QString& field, const QString& value, const QString& where);
    int RegisterUpdate(const QString& table, const QString& field);
    int IndexOfUpdate(const QString& table, const QString& field) const;
    ::Value ReadFieldFresh(const QString& table, const QString& field, const QString& where);
    // The value of a column of the dataset's current row by its type (text, integer, float, date-time,
    // logical); false for a missing column.
    static ::Value FieldValue(const sql::Dataset& ds, int column);
    // The same of any row (0-based) without moving the cursor; a row out of range gives the empty value.
    static ::Value FieldValueAt(const sql::Dataset& ds, int row, int column);

    // ---- context of the accounting built-ins
    // The `accounts` entry's dataset (opened when needed); its current row is the account a script works on.
    sql::Dataset* AccountDataSet();
    // The `id` of the current account row as text; empty when there is none.
    QString CurrentAccountIdText();
    // The dataset of the table LoadTables opened last; null when none.
    sql::Dataset* LastOpenedDataSet();

    // Binds the state to its analyzer (done by ScriptTables).
    void Attach(TLexicalAnalyzer& an) { an_ = &an; }

private:
    TDbSession& Session() const;
    sql::Dataset* Data(int index) const;
    sql::Query& NewQuery(int index);
    QStringList AccountsSelect() const;
    // Why a typed run (a read-only analyzer of a user above level 1) may not read the table's fields; empty when
    // it may (typedsql::FieldsRefusal).
    QString FieldsRefusal(const QString& table) const;
    bool Closed(const QString& table) const;
    int ColumnOf(const sql::Dataset& ds, const QString& field);

    TLexicalAnalyzer* an_ = nullptr;
    TArrBaseInfo own_;
    TArrBaseInfo* list_ = &own_;
    bool loaded_ = false;
    int accountsIndex_ = -1;
    int lastOpened_ = -1;
    std::vector<TIQuery> filters_;
    std::vector<TUpdates> updates_;
    std::map<std::pair<const sql::Dataset*, QString>, int> columns_;  // column ordinals by dataset and name
    // ReadAccountRows: the rows, the row of each account asked for (-1: none), the connection's writes then.
    std::unique_ptr<sql::Dataset> accountRows_;
    std::unordered_map<qint64, int> accountRowOf_;
    quint64 accountRowsWrites_ = 0;
    // The entry of an alias for a reopening (LoadTables first when nothing is loaded); raises the analyzer's
    // "Not found alias" error.
    int EntryToReopen(const QString& alias);
    // What a reopening leaves: the entry opened, and the current account when it is the `accounts` entry.
    void Reopened(int index, sql::Dataset& ds);
};

// The analyzer's table state, made on first use; it becomes the analyzer's field source when it has none.
TScriptTables& ScriptTables(TLexicalAnalyzer& an);

// SQL texts given by scripts (conditions, orders, QUERY statements) are SQL by design, but one call runs one
// statement: raises EScriptError "Only one SQL statement may be given: <text>" when a ";" outside quotes,
// back-quotes and comments is followed by anything but blanks.
void CheckSingleStatement(const QString& sql);
// Lower-cases a condition or order outside its quoted literals (their case is data: '%Y', LIKE patterns).
QString LowerOutsideQuotes(const QString& sql);
// A table or column name from a script, back-quoted; raises EScriptError for an empty name or one holding a
// back-quote or a NUL.
QString QuoteName(const QString& name);

// The guard of SQL text a user types: the register's filter, and every statement a read-only run of typed text
// sends, whichever built-in, lookup or service built it (TReadOnlyRun, database/typed_run.h).
//
// Three walls. A reading of the text's words by one lexer that reads as the server reads under the session's
// sql_mode (sql::kTypedSqlMode), before anything reaches the server: no function that stalls the server, reads
// its files or tells about the server (bare or back-quoted), no system variable, no writing or loading of files,
// no locking read, no other database, no table the user may not read (for a user above level 1 never `access`,
// and of `users` only the names), and for a user above level 1 no comment at all (a formula needs none, and a
// comment is where a reader and the server could part ways). Then the server's own reading: the statement is
// explained and the tables and columns of the server's expanded statement decide (ServerRefusal). And a
// read-only run on the connection: a read-only transaction, a statement time limit kept by the server and a cap
// on the rows and bytes a read brings into the program, both the base's settings (Limits).
#pragma once

#include "common/interface_items.h"
#include "platform/sql_read_cap.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbSession;

namespace typedsql {

// ---- The lexer

enum class TokenKind {
    Word,         // a name or keyword outside quotes, or a number: letters, digits, "_" and "$"
    Name,         // a back-quoted name
    Text,         // a quoted text ('...' or "...")
    Symbol,       // any other character but a blank
    Comment,      // /* */, # and "-- " to the end of the line, and the opening and closing of /*! */ and /*M! */
    Unclosed,     // a quote, back-quote or comment that the text never closes: the rest of the text
};
struct TToken {
    TokenKind Kind = TokenKind::Symbol;
    qsizetype Begin = 0;
    qsizetype End = 0;  // one past the last character
    QString Word;       // a word in lower case; a back-quoted name as the name it holds, in lower case
    bool Executable = false;  // a comment whose contents the server runs (/*! */, /*M! */)
    bool Versioned = false;   // such a comment with a version number: the server runs it or not by its version
};

// The tokens of SQL text as the server reads it in the session's sql_mode: quoted texts with backslash escapes
// and doubled quotes, back-quoted names with doubled back-quotes, comments of every kind ("--" starts one when
// a blank, a control character or the end follows it), and the contents of an executable comment read as code.
std::vector<TToken> Tokens(const QString& text);
// The text as the server receives it: every character that Windows-1251 lacks is a "?" on the wire.
QString WireText(const QString& text);

// The words of an SQL text in lower case: names and keywords outside quoted texts and comments, back-quoted
// names as the name they hold.
QStringList SqlWords(const QString& text);
// The text holds a comment of any kind.
bool HasComment(const QString& text);
// The position of the ";" that ends a first statement with more text after it, or -1: the text is one statement
// (a closing ";" with nothing but blanks after it is part of it). A comment or an unclosed quote after the ";"
// counts as more text.
qsizetype SecondStatement(const QString& text);

// ---- The guard

// What typed SQL may reach: the user's rights, whether the user is above level 1, and the names of the base's
// tables and of the server's databases (lower case), with the base's own name.
struct TRights {
    bool Restricted = false;  // a user above level 1: `access` and users' passwords never readable, no comments
    TArrAccess Rights;
    QStringList Tables;
    QStringList Databases;
    QString Database;
    int TempTables = 0;  // the most temporary tables the server's plan of a statement may build; 0: any number
    // The most bytes one sort of the plan may write to the server's temporary folder, by the server's estimate of
    // the rows it sorts (its merge files are no temporary table: the server bounds them by the statement's time
    // alone); 0: no bound.
    quint64 SortBytes = 0;
    // The most bytes the computed columns of one row may declare (the server sends their declared lengths
    // before the first row; StatementRefusal asks for them with no row), and the most the string functions of one
    // statement may build on the server, wherever they stand (BuildRefusal); 0: no bound.
    quint64 RowBytes = 0;
    // The server's largest value (max_allowed_packet): a string function gives NULL rather than build a longer one.
    quint64 LargestValue = 16 * 1024 * 1024;
};
// Reads the rights of the logged-in user and the names from the server.
TRights ReadRights(TDbSession& dm);

// Why the typed SQL text may not run; empty when it may. What names the text: "Фильтр" or "Запрос". The words'
// wall: its checks and BuildRefusal.
QString Refusal(const QString& text, const TRights& rights, const QString& what);

// What the string functions of a statement may build on the server, wherever they stand (select list, WHERE,
// HAVING, ORDER BY, GROUP BY, derived tables, subqueries, CTEs): the server's own accounting of a session's memory
// (max_session_mem_used) never counts a function's result, so the words decide. A function that makes a string
// longer than its arguments by a count (REPEAT, SPACE, LPAD, RPAD, a cast to BINARY(n)) must have that count
// written as a number; every call is counted at the most it may build (a column or anything else not written in
// the text at the server's largest value, LargestValue, under a multiplying function; a call's result never past
// it), and their sum may not pass RowBytes. Empty when the statement may run.
QString BuildRefusal(const std::vector<TToken>& code, const TRights& rights, const QString& what);

// Why the user may not read a table of the information base (for a user above level 1 `access` is closed whole
// and `users` is judged by its columns); empty when it may. The refusal a statement on it gets, and a formula's
// read of its fields too.
QString TableRefusal(const QString& table, const TRights& rights, const QString& what);
// The same for a typed run's read of a table's fields (a formula's alias.field, a table the program loads for
// the run), under the logged-in user's rights set and with NAMEITEM's words; no statement is sent. Only a user
// above level 1 is refused: levels 0 and 1 read their tables as before.
QString FieldsRefusal(const TDbSession& dm, const QString& table);

// The server's own reading of a statement the guard let through: the statement is explained (EXPLAIN EXTENDED)
// and every `base`.`table` of the server's expanded statement (its note 1003) must be a table of the
// information base the user may read; any other base, a server schema, `users` or `access` for a user above
// level 1, a statement the server will not explain (anything but a read) or one whose expanded text is not
// given whole is refused. Empty when it may run. Server: set to the server's error when the server could not
// take the statement at all (its text, when that can only be about the statement itself).
QString ServerRefusal(sql::Connection& connection, const QString& statement, const TRights& rights,
                      const QString& what, QString* serverError = nullptr);

// Both walls at once for a statement a read-only run sends: Refusal, then, for a read, ServerRefusal. SHOW and
// DESCRIBE of one table of this base (its columns, indexes, structure), the list of its tables and the warnings of
// the last statement are judged by the table's name; the session's lenient sql_mode may be set again; a
// statement that changes data and any other kind of statement (other SHOWs, SET, HANDLER, CALL, DO...) is
// refused. For a user above level 1 `users` is readable in its key and name columns only (the server's reading
// finds its columns under any alias) and the word `password` is refused. The statements ServerRefusal itself
// sends pass unjudged (AskingServer). Throws only the server's loss or time limit; empty when it may run.
// ServerError as ServerRefusal's: set when the server could not take the statement at all.
QString StatementRefusal(sql::Connection& connection, const QString& statement, const TRights& rights,
                         const QString& what, QString* serverError = nullptr);
// True while ServerRefusal asks the server about a statement.
bool AskingServer();
// The statement changes rows (INSERT, UPDATE, DELETE, REPLACE).
bool ChangesData(const QString& statement);

// ---- The base's limits of a read-only run

// The administrator's settings of the base, in its table `typed_limits` (`name`, `value`): the statement time
// limit ("statement_seconds", 60), and the rows ("result_rows", 1,000,000) and megabytes ("result_mb", 64)
// one read may bring into the program, the megabytes of one temporary table the server builds for a statement
// ("temp_table_mb", 256, in memory and on disk) and the most temporary tables a statement's plan may build
// ("temp_tables", 4), so that a statement's temporary space stays about within their product, and the memory
// the server counts to the statement's session ("session_mb", 256: its temporary tables in memory, its buffers;
// not what string functions build, which BuildRefusal bounds). A missing table, row or a value that is no positive
// number leaves the default; the workstation's own settings play no part.
struct TLimits {
    double Seconds = 60.0;
    qint64 Rows = 1000000;
    qint64 Megabytes = 64;
    qint64 TempTableMegabytes = 256;
    int TempTables = 4;
    qint64 SessionMegabytes = 256;
    sql::ReadCap Cap() const { return {quint64(Rows), quint64(Megabytes) * 1024 * 1024}; }
    // "SET STATEMENT ... FOR " that puts the server's own limits on one statement: its time, the size of each
    // temporary table it builds in memory and on disk, and the session's memory.
    QString StatementLimits() const;
};
TLimits Limits(TDbSession& dm);

// The user's whole limits for typed text: the rights (ReadRights) with the base's temporary tables and row width
// of Limits, and the limits themselves. Every statement built from typed text is judged under them
// (StatementRefusal) and sent with Limits().StatementLimits(), on whichever connection it runs
// (typedsql::TGate, database/typed_run.h).
struct TUserLimits {
    TRights Rights;
    TLimits Limits;
};
TUserLimits UserLimits(TDbSession& dm);

// The Russian message for a statement the server stopped at one of the limits (time, temporary table, the
// session's memory, want of memory); empty for any other error.
QString StoppedMessage(unsigned code, const TLimits& limits);

// The run itself is sql::ReadOnlyTransaction (platform/sql.h) under the time limit, with StatementRefusal as its
// check, and sql::ScopedReadCap (platform/sql_read_cap.h) under the cap.

}  // namespace typedsql

// What the accounting built-ins share: the session and the registers of the analyzer's module, the current account (its id, service
// list and house) and the period, running a built statement, and field values as the texts scripts get.
#pragma once

#include "platform/sql.h"
#include "script/account_sql.h"

#include <QString>
#include <memory>

class TDbSession;
class TRegisters;
class TLexicalAnalyzer;
struct TCall;

// The session of the analyzer's module; raises EScriptError when the analyzer has none.
TDbSession& AccountingDM(TLexicalAnalyzer& an);
// The registers of the analyzer's module; raises EScriptError when the analyzer has none.
TRegisters& AccountingRegisters(TLexicalAnalyzer& an);
// The current row of the analyzer's `accounts` data set; null when there is no account.
sql::Dataset* CurrentAccountRow(TLexicalAnalyzer& an);
// The `id` of the current account as text; empty when there is none.
QString CurrentAccountId(TLexicalAnalyzer& an);
// A column of the current account row as text; empty when there is no account or no such column.
QString CurrentAccountField(TLexicalAnalyzer& an, const QString& field);
// The id of the current account's house: its `sdm_id`, else its `addres`.
QString CurrentAccountHouse(TLexicalAnalyzer& an);
// The current account and the analyzer's period.
TAccountPeriod CurrentAccountPeriod(TLexicalAnalyzer& an);
// The date falls in the working month of the session's shell.
bool InWorkMonth(const TDbSession& dm, double date);
// The working month "yyyymm" of the session's shell.
QString DmWorkMonth(const TDbSession& dm);

// Runs a built statement on the session's connection.
std::unique_ptr<sql::Dataset> OpenSql(TDbSession& dm, const sql::Statement& s);
// The first row's column as a number: 0 without a row or for NULL.
double FirstNumber(const sql::Dataset& ds, const QString& field);
// A field of the current row as the text a script gets: dates "dd.mm.yyyy" (empty for the zero date),
// numbers in the general format, other columns as they are stored.
QString FieldText(const sql::Dataset& ds, int index);

// Arguments From.. of a call as 32-bit integers.
QList<int> IntArgs(const TCall& c, int from);

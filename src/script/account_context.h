// What the accounting built-ins share: the data module of the analyzer, the current account (its id, service
// list and house) and the period, running a built statement, and field values as the texts scripts get.
#pragma once

#include "platform/sql.h"
#include "script/account_sql.h"

#include <QString>
#include <memory>

class TDMform;
class TLexicalAnalyzer;
struct TCall;

// The analyzer's data module; raises EScriptError when the analyzer has none.
TDMform& AccountingDM(TLexicalAnalyzer& an);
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
// The date falls in the working month of the data module's shell.
bool InWorkMonth(TDMform& dm, double date);
// The working month "yyyymm" of the data module's shell.
QString DmWorkMonth(TDMform& dm);

// Runs a built statement on the data module's connection.
std::unique_ptr<sql::Dataset> OpenSql(TDMform& dm, const sql::Statement& s);
// The first row's column as a number: 0 without a row or for NULL.
double FirstNumber(const sql::Dataset& ds, const QString& field);
// A field of the current row as the text a script gets: dates "dd.mm.yyyy" (empty for the zero date),
// numbers in the general format, other columns as they are stored.
QString FieldText(const sql::Dataset& ds, int index);

// Arguments From.. of a call as 32-bit integers.
QList<int> IntArgs(const TCall& c, int from);

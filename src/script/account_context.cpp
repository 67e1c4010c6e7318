// What the accounting built-ins share: session and registers, current account, period, statements and field texts.
#include "script/account_context.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "database/db_session.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/script_tables.h"

namespace {
// Gives the accounting built-ins their inputs and turns rows back into numbers and texts. The
// session and registers are borrowed from the analyzer, and a missing one ends in the error below.
// Account helpers read the current row of the script's account data set, so they follow it as it
// moves. That account's id and the analyzer's period become the TAccountPeriod the SQL builders
// take, whose statements OpenSql runs.
const QString kNoDatabase = QStringLiteral("The accounting functions need a database connection");
}

TDbSession& AccountingDM(TLexicalAnalyzer& an) { return Required(LentSession(an), kNoDatabase); }

TRegisters& AccountingRegisters(TLexicalAnalyzer& an) { return Required(LentRegisters(an), kNoDatabase); }

sql::Dataset* CurrentAccountRow(TLexicalAnalyzer& an) {
    sql::Dataset* ds = ScriptTables(an).AccountDataSet();
    return ds && !ds->IsEmpty() && !ds->Eof() ? ds : nullptr;
}

QString CurrentAccountId(TLexicalAnalyzer& an) { return ScriptTables(an).CurrentAccountIdText(); }

QString CurrentAccountField(TLexicalAnalyzer& an, const QString& field) {
    sql::Dataset* ds = CurrentAccountRow(an);
    // No row and no such column both end as -1, so the single test below covers them.
    const int index = ds ? ds->FieldIndex(field) : -1;
    return index < 0 ? QString() : ds->AsString(index);
}

QString CurrentAccountHouse(TLexicalAnalyzer& an) {
    sql::Dataset* ds = CurrentAccountRow(an);
    if (!ds) return QString();
    // The column's presence decides, not its content: an empty `sdm_id` is returned without trying
    // `addres`.
    for (const char* field : {"sdm_id", "addres"})
        if (ds->HasField(QLatin1String(field))) return ds->AsString(QLatin1String(field));
    return QString();
}

TAccountPeriod CurrentAccountPeriod(TLexicalAnalyzer& an) { return MakeAccountPeriod(CurrentAccountId(an), an.Period); }

namespace {
// The month of a date as year * 12 + month; the last two dates asked about are remembered, as formulas ask
// about the period's first day and the working date over and over.
int MonthNumber(double date) {
    // No real day equals -1e300, so the zero months beside it are never returned.
    thread_local double known[2] = {-1e300, -1e300};
    thread_local int months[2] = {0, 0};
    const double day = tdt::DateOf(date);
    for (int i = 0; i < 2; ++i)
        if (known[i] == day) return months[i];
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(day, y, m, d);
    // The newer entry moves to slot 1 before slot 0 is overwritten; the older one drops out.
    known[1] = known[0];
    months[1] = months[0];
    known[0] = day;
    // December 2024 gives 24300 and January 2025 gives 24301, so equal numbers mean the same month
    // of the same year.
    months[0] = y * 12 + m;
    return months[0];
}
}  // namespace

bool InWorkMonth(const TDbSession& dm, double date) { return MonthNumber(date) == MonthNumber(dm.Month().WorkDate); }

QString DmWorkMonth(const TDbSession& dm) { return DateTimeToKey(1, QString(), dm.Month().WorkDate); }

std::unique_ptr<sql::Dataset> OpenSql(TDbSession& dm, const sql::Statement& s) { return dm.OpenRead(s.lines, s.params); }

double FirstNumber(const sql::Dataset& ds, const QString& field) {
    // A SQL sum over no rows still returns one row, holding NULL, hence both tests.
    if (ds.IsEmpty() || ds.IsNull(field)) return 0;
    return ds.AsFloat(field);
}

QString FieldText(const sql::Dataset& ds, int index) {
    if (ds.IsNull(index)) return QString();
    switch (ds.Field(index).kind) {
    case sql::FieldKind::Date:
    case sql::FieldKind::DateTime: {
        const double d = ds.AsDateTime(index);
        return d == 0 ? QString() : FormatDateTime(QStringLiteral("c"), d);
    }
    case sql::FieldKind::Float: return FloatToStr(ds.AsFloat(index));
    default: return ds.AsString(index);
    }
}

QList<int> IntArgs(const TCall& c, int from) {
    QList<int> ids;
    // With no arguments from `from` on the list is empty, which the sum builders take as no
    // service filter.
    for (int k = from; k < c.Count; ++k) ids << c.I(k);
    return ids;
}

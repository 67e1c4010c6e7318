// What the accounting built-ins share: data module, current account, period, statements and field texts.
#include "script/account_context.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/script_tables.h"

TDMform& AccountingDM(TLexicalAnalyzer& an) {
    if (!an.DM) throw EScriptError(QStringLiteral("The accounting functions need a database connection"));
    return *an.DM;
}

sql::Dataset* CurrentAccountRow(TLexicalAnalyzer& an) {
    sql::Dataset* ds = ScriptTables(an).AccountDataSet();
    return ds && !ds->IsEmpty() && !ds->Eof() ? ds : nullptr;
}

QString CurrentAccountId(TLexicalAnalyzer& an) { return ScriptTables(an).CurrentAccountIdText(); }

QString CurrentAccountField(TLexicalAnalyzer& an, const QString& field) {
    sql::Dataset* ds = CurrentAccountRow(an);
    if (!ds || !ds->HasField(field)) return QString();
    return ds->AsString(field);
}

QString CurrentAccountHouse(TLexicalAnalyzer& an) {
    sql::Dataset* ds = CurrentAccountRow(an);
    if (!ds) return QString();
    for (const char* field : {"sdm_id", "addres"})
        if (ds->HasField(QLatin1String(field))) return ds->AsString(QLatin1String(field));
    return QString();
}

TAccountPeriod CurrentAccountPeriod(TLexicalAnalyzer& an) { return MakeAccountPeriod(CurrentAccountId(an), an.Period); }

bool InWorkMonth(TDMform& dm, double date) {
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    tdt::DecodeDate(tdt::DateOf(date), y1, m1, d1);
    tdt::DecodeDate(tdt::DateOf(dm.Shell().WorkDate), y2, m2, d2);
    return y1 == y2 && m1 == m2;
}

QString DmWorkMonth(TDMform& dm) { return DateTimeToKey(1, QString(), dm.Shell().WorkDate); }

std::unique_ptr<sql::Dataset> OpenSql(TDMform& dm, const TSqlText& s) { return dm.OpenRead(s.Lines, s.Params); }

double FirstNumber(const sql::Dataset& ds, const QString& field) {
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
    for (int k = from; k < c.Count; ++k) ids << c.I(k);
    return ids;
}

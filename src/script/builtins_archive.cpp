// Built-ins: script archive, constants and record lookups.
//
// The script archive `reg_uni` keeps numbers of scripts under an alias, a field, an owner id and a date; the
// named constants live in `constant`; the lookups hand their arguments to the data module's routines. Every
// value a script passes is bound as a parameter, and table and column names are checked before they reach the
// data module, which back-quotes them.
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/records.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/builtins_archive.h"
#include "script/lent_module.h"

#include <QHash>
#include <QList>
#include <cmath>
#include <optional>

namespace {

TDbSession& DataModule(TCall& c) { return Required(LentSession(c.An), QStringLiteral("No connection to the database")); }

// A table or column name from a script: not empty, without a back-quote or a NUL (the data module writes it
// between back-quotes).
QString CheckedName(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('`')) || name.contains(QChar(u'\0')))
        throw EScriptError(QStringLiteral("Invalid table or column name: \"%1\"").arg(name));
    return name;
}

// A list of column names ("name,name_short"): each of them checked as a name.
QString CheckedNameList(const QString& names) {
    if (names.contains(QLatin1Char('`')) || names.contains(QChar(u'\0')))
        throw EScriptError(QStringLiteral("Invalid table or column name: \"%1\"").arg(names));
    return names;
}

// ---- the script archive

// The keys of one archive row as a script gives them: alias and field lower-cased, the owner a number, the
// date a text compared as it stands.
QVariantMap ArchiveKeys(TCall& c) {
    return {{QStringLiteral("alias"), LowerText(c.C(0))},
            {QStringLiteral("field"), LowerText(c.C(1))},
            {QStringLiteral("owner"), c.I(2)},
            {QStringLiteral("date"), c.C(3)}};
}

void ShowArchiveError(TDbSession& dm, const QString& error) {
    ShowError(nullptr,
              dm.Shell().GetLangItem(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"ArchiveU\"!!!\n\r") +
                  CapError + QLatin1Char(' ') + error,
              true);
}

// WRITEARCHIVE (add false) and ADDARCHIVE (add true): sets or adds to the value of the archive row of the
// keys, inserting the row when there is none. False after a failed statement, which the error box reports.
Value WriteArchive(TCall& c, bool add) {
    TDbSession& dm = DataModule(c);
    const QVariantMap keys = ArchiveKeys(c);
    const double value = c.N(4);
    if (!std::isfinite(value)) throw EScriptError(QStringLiteral("The archive value is not a number"));

    QString id;
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `id` from `reg_uni`"),
                               QStringLiteral("where `date`=:date and `alias`=:alias and `owner`=:owner and "
                                              "`field`=:field")},
                              keys);
        if (!ds->IsEmpty()) id = ds->AsString("id");
    } catch (const sql::Error& e) {
        ShowArchiveError(dm, e.Message());
        return Value(false);
    }

    QVariantMap params{{QStringLiteral("value"), value},
                       {QStringLiteral("now"), tdt::ToSqlDateTime(tdt::Now())},
                       {QStringLiteral("author"), dm.AuthorId()}};
    QStringList lines;
    if (!id.isEmpty()) {
        lines << QStringLiteral("update `reg_uni` set")
              << (add ? QStringLiteral("`value`=`value`+:value") : QStringLiteral("`value`=:value"))
              << QStringLiteral(",`date_upd`=:now") << QStringLiteral(",`author`=:author")
              << QStringLiteral("where `id`=:id");
        params.insert(QStringLiteral("id"), id.toLongLong());
    } else {
        lines << QStringLiteral("insert into `reg_uni` (") << QStringLiteral("`owner`, `alias`, `field`, `date`,")
              << QStringLiteral("`value`, `date_ins`, `author`) ") << QStringLiteral(" values (")
              << QStringLiteral(":owner") << QStringLiteral(",:alias") << QStringLiteral(",:field")
              << QStringLiteral(",:date") << QStringLiteral(",:value") << QStringLiteral(",:now")
              << QStringLiteral(",:author )");
        params.insert(keys);
    }
    const WriteResult written = ExecWrite(dm, lines, params);
    if (written.Refused()) ShowArchiveError(dm, written.Message);
    return Value(written.Ok());
}

Value WriteArchiveFn(TCall& c) { return WriteArchive(c, false); }
Value AddArchiveFn(TCall& c) { return WriteArchive(c, true); }

// READARCHIVE(Alias, Field, Owner, Date1 [, Date2]): the sum of the archive values of the dates from Date1 to
// Date2 (texts compared as texts); 0 when there is no row.
Value ReadArchiveFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    QVariantMap params = ArchiveKeys(c);
    const QString from = c.C(3);
    const QString to = c.Count >= 5 ? c.C(4) : from;
    QString dates;
    params.remove(QStringLiteral("date"));
    params.insert(QStringLiteral("date1"), from);
    if (from == to) {
        dates = QStringLiteral("`date`=:date1");
    } else {
        dates = QStringLiteral("(`date` between :date1 and :date2)");
        params.insert(QStringLiteral("date2"), to);
    }
    auto ds = dm.OpenRead({QStringLiteral("select sum(`value`) as `SumResult` from `reg_uni`"), QStringLiteral("where"),
                           dates,
                           QStringLiteral("and `owner`=:owner and `alias`=:alias and `field`=:field")},
                          params);
    return Value(ds->IsEmpty() ? 0.0 : ds->AsFloat("SumResult"));
}

// ---- constants

// One row of `constant` as READCONSTANT reads it.
struct TConstantRow {
    QString Text, Type;
    qint64 Decimals = 0;
};

// The constants of a run that reads them once (ReadConstantsOncePerRun): the rows of `constant` by their alias
// as the server compares it (lower case, trailing blanks not counted), read at the first READCONSTANT.
struct TConstantsState : TAnalyzerState {
    bool OncePerRun = false;
    std::optional<QHash<QString, QList<TConstantRow>>> Rows;
};

QString ConstantKey(const QString& alias) {
    qsizetype n = alias.size();
    while (n > 0 && alias[n - 1] == QLatin1Char(' ')) --n;
    return LowerText(alias.left(n));
}

TConstantRow ConstantRow(const sql::Dataset& ds) {
    return {ds.AsString("value"), ds.AsString("type"), ds.AsInteger("dec")};
}

// The constant's value in its type.
Value ConstantValue(const TConstantRow& row) {
    if (row.Type == QLatin1String("N")) {
        if (row.Decimals != 0) {
            double d = 0;
            return Value(TryStrToFloat(row.Text, d) ? d : 0.0);
        }
        qint32 i = 0;
        return Value(TryStrToInt(row.Text, i) ? static_cast<int>(i) : 0);
    }
    if (row.Type == QLatin1String("D")) {
        double d = 0;
        return Value::Date(TextToDate(row.Text, d) ? d : 0.0);
    }
    if (row.Type == QLatin1String("L")) return Value(IsYes(row.Text));
    return Value(row.Text);
}

// READCONSTANT(Name): the constant's value in its type; the empty text unless exactly one constant has the name.
Value ReadConstantFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    auto& kept = c.An.State<TConstantsState>();
    if (!kept.OncePerRun) {
        auto ds = dm.OpenRead({QStringLiteral("select * from `constant`"), QStringLiteral("where lower(`alias`)=:name")},
                              {{QStringLiteral("name"), LowerText(c.C(0))}});
        return ds->RecordCount() == 1 ? ConstantValue(ConstantRow(*ds)) : Value(QString());
    }
    if (!kept.Rows) {
        auto ds = dm.OpenRead({QStringLiteral("select `alias`, `value`, `type`, `dec` from `constant`")});
        QHash<QString, QList<TConstantRow>> rows;
        for (ds->First(); !ds->Eof(); ds->Next()) rows[ConstantKey(ds->AsString("alias"))].append(ConstantRow(*ds));
        kept.Rows = std::move(rows);
    }
    const auto it = kept.Rows->constFind(ConstantKey(c.C(0)));
    return it != kept.Rows->cend() && it->size() == 1 ? ConstantValue(it->front()) : Value(QString());
}

// The text a constant stores for a value: numbers in general decimal text, dates "dd.mm.yyyy", logical values
// "True"/"False".
QString ConstantText(const Value& v) {
    switch (v.Kind()) {
    case ValueKind::Logical: return v.ToLogical() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Date: return DateToCompactText(0, v.ToDate());
    case ValueKind::Float: return GeneralFloatText(v.ToNumber());
    default: return v.ToText();
    }
}

// WRITECONSTANT(Name, Value): sets the value of an existing constant; False when the statement failed (nothing
// is shown). A name no constant has changes nothing and gives True.
Value WriteConstantFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    const QString name = LowerText(c.C(0));
    const QString text = ConstantText(c.Arg(1));
    c.An.State<TConstantsState>().Rows.reset();  // a run that keeps the constants reads them again
    return Value(ExecWrite(dm, {QStringLiteral("update `constant` set `value`=:value where lower(`alias`)=:name")},
                           {{QStringLiteral("value"), text}, {QStringLiteral("name"), name}})
                     .Ok());
}

Value IsConstantFn(TCall& c) { return Value(TLookups(DataModule(c)).IsConstant(c.C(0))); }

// ---- record lookups

// NAMEITEM(Id, Table [, Fields]): the named columns of the row `id`=Id joined with blanks.
Value NameItemFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    const QString fields = c.Count >= 3 ? CheckedNameList(c.C(2)) : QStringLiteral("Name");
    return Value(TLookups(dm).NameItem(c.C(0), CheckedName(c.C(1)), fields));
}

// ROOTITEM(Id, Table): the top item above Id following `parent`; 0 when none is reached.
Value RootItemFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    return Value(TLookups(dm).GetRootItem(c.I(0), CheckedName(c.C(1))));
}

// FINDRECORD(Table, Key, Value): a row with Key = Value exists.
Value FindRecordFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    return Value(TRecords(dm).CountTableKey(CheckedName(c.C(0)), CheckedName(c.C(1)), c.C(2)) > 0);
}

// NAMEENUM(Alias, Value [, Field]): the name (or the named column) of an enumeration value.
Value NameEnumFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    return Value(TLookups(dm).NameEnum(c.C(0), c.C(1), c.Count >= 3 ? c.C(2) : QString()));
}

// OPERATOR(UserId [, Mode]): Mode 0 the user name, 1 the full name; empty for an unknown user.
Value OperatorFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    const int mode = c.Count >= 2 ? (c.I(1) & 0xFF) : 0;
    return Value(TLookups(dm).RetUser(c.I(0), mode));
}

Value CodUserFn(TCall& c) { return Value(DataModule(c).AuthorId()); }

Value NamePlatFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    return Value(TLookups(dm).NameOrgOpl(c.I(0)));
}

// CODPLAT(Code): no lookup; 0.
Value CodPlatFn(TCall&) { return Value(0); }

Value NamePrichFn(TCall& c) {
    TDbSession& dm = DataModule(c);
    return Value(TLookups(dm).NamePrich(c.C(0)));
}

// SELFNAME([any]): the full name of the own organisation (organisation 1).
Value SelfNameFn(TCall& c) { return Value(TLookups(DataModule(c)).NameOrg(1, false)); }

// ИМЯЛЬГОТЫ(Code): the empty text.
Value NameLgotFn(TCall&) { return Value(QString()); }

}  // namespace

void ReadConstantsOncePerRun(TLexicalAnalyzer& an) { an.State<TConstantsState>().OncePerRun = true; }

void RegisterArchiveBuiltins(TBuiltinTable& a) {
    a.Set(5, NameEnumFn, effect::Reads);
    a.Set(36, ReadConstantFn, effect::Reads);
    a.Set(37, WriteConstantFn, effect::WritesBase);
    a.Set(39, NameLgotFn, effect::Reads);
    a.Set(46, OperatorFn, effect::Reads);
    a.Set(48, IsConstantFn, effect::Reads);
    a.Set(52, CodPlatFn, effect::Reads);
    a.Set(56, NamePlatFn, effect::Reads);
    a.Set(59, NamePrichFn, effect::Reads);
    a.Set(87, SelfNameFn, effect::Reads);
    a.Set(93, WriteArchiveFn, effect::WritesBase);
    a.Set(94, ReadArchiveFn, effect::Reads);
    a.Set(95, AddArchiveFn, effect::WritesBase);
    a.Set(96, NameItemFn, effect::Reads);
    a.Set(97, RootItemFn, effect::Reads);
    a.Set(103, CodUserFn, effect::Reads);
    a.Set(104, FindRecordFn, effect::Reads);
}

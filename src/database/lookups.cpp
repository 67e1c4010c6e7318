// Record lookups (TLookups): values by id, alias or condition, names of reference rows,
// counts and sums, user constants, accounts, addresses and meters. Each runs one statement as the standard
// read does; outside values are bound as parameters.
#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "platform/tdatetime.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
// The parameter name shared by the single-key lookups below; it must stay equal to the ":key"
// written in their statements.
const QString kKey = QStringLiteral("key");

// "select `field` from `table`" and the condition's line, if any.
QStringList SelectWhere(const QString& field, const QString& table, const QString& condition) {
    // The names are quoted, but the condition goes in as it stands, so values in it must already
    // be placeholders or properly quoted. An empty condition selects from the whole table.
    QStringList lines{QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower()))};
    if (!condition.isEmpty()) lines << QStringLiteral("where ") + condition;
    return lines;
}
}  // namespace

QString TLookups::FindRecord(const QString& keyKind, const QString& table, const QString& key, const QString& field) {
    // An empty key is answered without a query. Otherwise a database error goes to the caller as
    // sql::Error, unlike in FindFirst, which shows it.
    if (key.isEmpty()) return {};
    QStringList lines{QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower()))};
    QVariantMap params;
    if (keyKind == QLatin1String("alias")) {
        // Both sides are lowered, so "ABC" finds "abc" whatever the column's collation. The id
        // branch compares the key as given.
        lines << QStringLiteral("where Lower(`alias`)=:key");
        params.insert(kKey, key.toLower());
    } else if (keyKind == QLatin1String("id")) {
        lines << QStringLiteral("where `id`=:key");
        params.insert(kKey, key);
    }
    auto ds = db_.OpenRead(lines, params);
    return ds->IsEmpty() ? QString() : ds->AsString(field);
}

QString TLookups::FindRecordS(const QString& table, const sql::ColumnValues& where, const QString& field) {
    QVariantMap params;
    // EqualColumns returns the condition and fills params with the values it refers to, so it has
    // to run before the two are handed on together.
    const QString condition = sql::EqualColumns(where, params);
    return FindFirst(table, condition, params, field);
}

QString TLookups::FindRecordWhere(const QString& table, const QString& condition, const QString& field) {
    // No parameters accompany this condition: the caller is responsible for quoting whatever
    // values it contains.
    return FindFirst(table, condition, {}, field);
}

QString TLookups::FindFirst(const QString& table, const QString& condition, const QVariantMap& params,
                           const QString& field) {
    // An empty result can mean no row, an empty field or a failed read. Only the failure sets the
    // last error, and it is not cleared here, so a caller who needs the difference clears it
    // beforehand.
    try {
        auto ds = db_.OpenRead(SelectWhere(field, table, condition), params);
        return ds->IsEmpty() ? QString() : ds->AsString(field);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        db_.SetLastError(e.Message());
        return {};
    }
}

// Gives the caller the dataset and a number whose meaning depends on mode: with "id" it is the id
// of the first row, or 0 when there is none; with another mode it is the number of rows.
int TLookups::FindRecordQ(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const sql::ColumnValues& where,
                         const QString& mode) {
    // Dropped first, so when the read throws the caller is left with a null pointer and not with
    // the rows of an earlier search.
    dataset.reset();
    QStringList lines;
    QVariantMap params;
    if (table.toLower() == QLatin1String("accounts")) {
        // Accounts bring their house's `flras` along as `sdm_flras`, the name FindAcc uses too.
        // The left join keeps an account that has no house row, and the prefix ties the conditions
        // to `accounts`, since both tables have columns such as `id`.
        lines << QStringLiteral("select `accounts`.*, `houses`.`flras` as `sdm_flras`  from `accounts`")
              << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ")
              << QStringLiteral("where ") + sql::EqualColumns(where, params, QStringLiteral("`accounts`."));
    } else {
        lines << QStringLiteral("select * from %1").arg(sql::QuoteName(table.toLower()))
              << QStringLiteral("where ") + sql::EqualColumns(where, params);
    }
    dataset = db_.OpenRead(lines, params);
    if (mode == QLatin1String("id")) return dataset->IsEmpty() ? 0 : static_cast<int>(dataset->AsInteger("id"));
    return dataset->RecordCount();
}

QString TLookups::ReadField(const QString& table, const QString& field, const sql::ColumnValues& where) {
    QVariantMap params;
    // The inner call fills params while the statement is being built, so both are ready for the
    // read below.
    const QStringList lines = SelectWhere(field, table, sql::EqualColumns(where, params));
    try {
        auto ds = db_.OpenRead(lines, params);
        return ds->IsEmpty() ? QString() : ds->AsString(field);
    } catch (const sql::Error& e) {
        // The message names the table, but the last error is not set here; a caller sees just the
        // empty string.
        Messages().MessageDlg(db_.Shell().GetLangItem(QStringLiteral("ErrReadTableEntries"), QString()) + "\"" + table +
                                  "\" " + e.Message(),
                              MsgDlgType::Custom, mbOK, nullptr, 0, 0);
        return {};
    }
}

bool TLookups::IsUniqueKey(const QString& table, const sql::ColumnValues& where) {
    QVariantMap params;
    const QString condition = sql::EqualColumns(where, params);
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as CountResult"), QStringLiteral("from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where ") + condition},
                       params);
    // A count gives one row even when nothing matches, so no emptiness test is needed. A record
    // already stored with these values counts as well, so the check suits a key about to be added,
    // not one being saved again unchanged.
    return ds->AsInteger("CountResult") == 0;
}

double TLookups::SumField(const QString& table, const QString& field, const sql::ColumnValues& where) {
    QVariantMap params;
    const QString condition = sql::EqualColumns(where, params);
    QStringList lines{QStringLiteral("select sum(%1) as `SumResult` from %2").arg(sql::QuoteName(field), sql::QuoteName(table))};
    if (!condition.isEmpty()) lines << QStringLiteral("WHERE ") + condition;
    auto ds = db_.OpenRead(lines, params);
    // A sum without grouping also returns one row when nothing matches, its value then being NULL,
    // so that case passes through AsFloat and not through the 0.0 here.
    return ds->IsEmpty() ? 0.0 : ds->AsFloat("SumResult");
}

QString TLookups::RetFieldType(const QString& table, const QString& field) {
    // One row is enough because the type comes from the description of the result's columns, which
    // the server sends for an empty table too.
    auto ds = db_.OpenRead({QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower())), QStringLiteral("limit 1")});
    return RetDataType(*ds, field);
}

QString TLookups::NameGetDateDoc(const QString& table, const QString& id) {
    auto ds = db_.OpenRead({QStringLiteral("select `date` from %1").arg(sql::QuoteName(table.toLower())), QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    // The `date` column may be text or a real date depending on the table. Text is returned as
    // stored, dates go through DateTimeToKey, and another type gives an empty string just as a
    // missing row does.
    const QString letter = RetDataType(*ds, QStringLiteral("date"));
    if (letter == QLatin1String("C")) return ds->AsString("date");
    if (letter == QLatin1String("D") || letter == QLatin1String("DT"))
        return DateTimeToKey(1, QString(), ds->AsDateTime("date"));
    return {};
}

TLookups::ParentItem TLookups::GetParentItem(int id, const QString& table) {
    auto ds = db_.OpenRead({QStringLiteral("select `id`, `parent`, `isfolder` from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    ParentItem r;
    // A missing row leaves the item with its initial values; GetRootItem takes Id 0 as the sign of
    // it.
    if (ds->IsEmpty()) return r;
    r.Id = static_cast<int>(ds->AsInteger("id"));
    r.Parent = static_cast<int>(ds->AsInteger("parent"));
    r.IsFolder = static_cast<int>(ds->AsInteger("isfolder"));
    return r;
}

int TLookups::GetRootItem(int id, const QString& table) {
    int current = id;
    // Climbs one parent per query: for item 7 under 3, with 3 at the top, the second pass returns
    // 3. The limit of 50 reads ends a loop in the parent links, and it also means a root more than
    // 49 levels up gives 0, as a broken chain does.
    for (int step = 0; step < 50; ++step) {
        const ParentItem p = GetParentItem(current, table);
        if (p.Id == 0) return 0;
        if (p.Parent == 0) return p.Id;
        current = p.Parent;
    }
    return 0;
}

QString TLookups::NameItem(const QString& id, const QString& table, const QString& fields) {
    // "code, name" splits into "code", an empty piece and "name", because both the comma and the
    // space separate.
    static const QRegularExpression split(QStringLiteral("[ ,.;]"));
    QStringList cols;
    for (const QString& c : fields.split(split))
        if (!c.isEmpty()) cols << sql::QuoteName(c);  // separators in a row give no column
    if (cols.isEmpty()) return {};
    auto ds = db_.OpenRead({QStringLiteral("select ") + cols.join(',') + QStringLiteral(" from ") + sql::QuoteName(table.toLower()),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    QStringList values;
    // Values follow the order of the requested fields. An empty one still takes its place, so its
    // separating space remains in the result.
    for (int i = 0; i < ds->FieldCount(); ++i) values << ds->AsString(i);
    return values.join(' ');
}

QString TLookups::GetName(const QString& alias, const QString& field) {
    static const QStringList kSystem{"reports", "users", "template", "constant"};
    // These aliases get their caption from the language table, and field is ignored for them. The
    // comparison is case-sensitive, so "Users" is looked up in `files`.
    if (kSystem.contains(alias)) return db_.Shell().GetLangItem(alias, QString());
    try {
        auto ds = db_.OpenRead({QStringLiteral("select %1 from `files`").arg(sql::QuoteName(field)), QStringLiteral("where `alias`=:key")},
                           {{kKey, alias}});
        // A missing alias is shown to the user but does not set the last error, while a failed
        // read does both.
        if (ds->IsEmpty()) {
            ShowError(nullptr, CapNotFound + " \"" + alias + "\"!!!", true);
            return {};
        }
        return ds->AsString(field);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        db_.SetLastError(e.Message());
        return {};
    }
}

QString TLookups::FindReport(const QString& keyKind, const QString& key, const QString& field) {
    return FindRecord(keyKind, QStringLiteral("reports"), key, field);
}

bool TLookups::OkReport(const QString& alias) {
    if (alias.isEmpty()) return false;
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from `reports`"),
                        QStringLiteral("where Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    return ds->AsInteger("CountResult") > 0;
}

int TLookups::GetPriorId(sql::Dataset& dataset) {
    // Record numbers start at 1, so below 2 there is no record before the current one.
    if (dataset.RecNo() < 2) return 0;
    const int here = dataset.RecNo();
    dataset.MoveTo(here - 1);
    const int id = static_cast<int>(dataset.AsInteger("Id"));
    // Returns the cursor to where the caller had it: from record 3 it steps to 2, reads the id
    // there and goes back to 3.
    dataset.MoveTo(here);
    return id;
}

QString TLookups::RetDataType(const sql::Dataset& dataset, const QString& fieldName) {
    // An empty name is answered without asking the dataset.
    if (fieldName.isEmpty()) return QStringLiteral("U");
    return dataset.FieldLetter(fieldName);
}

QString TLookups::RetFieldFoxType(sql::FieldKind kind) { return sql::FieldKindLetter(kind); }

bool TLookups::OkTableName(const QString& name, bool noLists) {
    QStringList lines{QStringLiteral("select `alias` from `files`"), QStringLiteral("where lower(alias)=:name")};
    // The comparison is not true for a NULL type either, so with noLists such a row is left out
    // along with the enumerations.
    if (noLists) lines << QStringLiteral("and lower(type)<>'list'");
    auto ds = db_.OpenRead(lines, {{QStringLiteral("name"), name.toLower()}});
    if (!ds->IsEmpty()) return true;
    // Reached also when noLists has filtered the row out, so a standard table's name is accepted
    // in either mode.
    return IsStandardTable(name);
}

bool TLookups::IsEnum(const QString& alias) {
    auto ds = db_.OpenRead({QStringLiteral("select `type` from `files`"), QStringLiteral("where lower(`alias`)=:alias")},
                       {{QStringLiteral("alias"), alias.toLower()}});
    // An alias without a row is not an enumeration. The type is trimmed and lowered first, so "
    // List" counts as "list".
    return !ds->IsEmpty() && ds->AsString("type").trimmed().toLower() == QLatin1String("list");
}

bool TLookups::IsConstant(const QString& alias) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult`  from `constant`"),
                        QStringLiteral("WHERE Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    return ds->AsInteger("CountResult") > 0;
}

Value TLookups::GetConstant(const QString& alias) {
    // The integer 0 is the answer for a missing constant and for a type that none of the branches
    // below knows.
    Value result(0);
    auto ds = db_.OpenRead({QStringLiteral("select `value`, `ref`, `type`, `len`, `dec`  from `constant`"),
                        QStringLiteral("WHERE Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    if (ds->IsEmpty()) return result;
    const QString type = ds->AsString("type").trimmed().toUpper();
    const QString value = ds->AsString("value");
    if (type == QLatin1String("N")) {
        // The number of decimals decides the kind of value: "15" becomes the integer 15 when `dec`
        // is 0 and the double 15.0 when it is 2. Text that does not parse gives 0 of the same
        // kind.
        if (ds->AsInteger("dec") != 0) {
            double d = 0;
            result = Value(TryStrToFloat(value.trimmed(), d) ? d : 0.0);
        } else {
            qint32 i = 0;
            result = Value(TryStrToInt(value.trimmed(), i) ? static_cast<int>(i) : 0);
        }
    } else if (type == QLatin1String("C")) {
        result = Value(value);
    } else if (type == QLatin1String("D")) {
        double d = 0;
        // Text that is no date still gives a date value, with day number 0, so the result keeps
        // its type.
        result = Value::Date(TryStrToDate(value, d) ? d : 0.0);
    } else if (type == QLatin1String("L")) {
        result = Value(IsYes(value.trimmed()));
    }
    return result;
}

namespace {
QString NameOrMissing(TDbSession& db, const QStringList& lines, int id, bool shortName, const QString& missing) {
    // The statement handed in must use ":key" for the id and select both `name` and `name_short`,
    // since either may be read.
    auto ds = db.OpenRead(lines, {{kKey, id}});
    // The callers pass a text with the id in it, so a dangling reference to service 7 shows as
    // "Нет в спр (7)" and not as a blank.
    if (ds->IsEmpty()) return missing;
    return ds->AsString(shortName ? QStringLiteral("name_short") : QStringLiteral("name"));
}
}  // namespace

QString TLookups::NameEdiz(int measureId, bool shortName) {
    return NameOrMissing(db_,
                         {QStringLiteral("select `id`, `name`, `name_short` from `measure`"),
                          QStringLiteral("where `id`=:key")},
                         measureId, shortName, QStringLiteral("Нет в спр. едизм. (%1)").arg(measureId));
}

QString TLookups::NameUSLUGA(int serviceId, bool shortName) {
    return NameOrMissing(db_,
                         {QStringLiteral("select `name`, `name_short`"), QStringLiteral("from `services`"),
                          QStringLiteral("where `id`=:key")},
                         serviceId, shortName, QStringLiteral("Нет в спр (%1)").arg(serviceId));
}

bool TLookups::OkService(int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult`"), QStringLiteral("from `services`"),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, serviceId}});
    return ds->AsInteger("CountResult") > 0;
}

QString TLookups::NameOrg(int orgId, bool shortName) {
    return NameOrMissing(db_,
                         {QStringLiteral("select `name`, `name_short` from `org`"), QStringLiteral("where `id`=:key")},
                         orgId, shortName, QStringLiteral("Нет в спр.организаций (%1)").arg(orgId));
}

// Goes through NameItem, so an unknown id gives an empty string here, unlike NameOrg, which gives
// a text with the id.
QString TLookups::NameOrgOpl(int placeId) { return NameItem(QString::number(placeId), QStringLiteral("orgpay"), QStringLiteral("Name")); }

QString TLookups::NamePrich(const QString& code) {
    // `listings` holds the rows of many enumerations, so a code identifies a row only together
    // with its alias, fixed here to 'prper'.
    auto ds = db_.OpenRead({QStringLiteral("select `name` from `listings`"),
                        QStringLiteral("where `alias`='prper' and `code`=:key")},
                       {{kKey, code}});
    return ds->IsEmpty() ? QString() : ds->AsString("name");
}

QString TLookups::NameEnum(const QString& alias, const QString& code, const QString& field) {
    auto ds = db_.OpenRead({QStringLiteral("select * from `listings`"),
                        QStringLiteral("where `code`=:code and Lower(`alias`)=:alias")},
                       {{QStringLiteral("code"), code}, {QStringLiteral("alias"), alias.toLower()}});
    if (ds->IsEmpty()) return {};
    const QString f = field.toLower();
    // An empty field means the name, "short" stands for `name_short`, and "key" is another word
    // for `code`.
    if (f.isEmpty() || f == QLatin1String("name")) return ds->AsString("name");
    if (f == QLatin1String("short")) return ds->AsString("name_short");
    if (f == QLatin1String("code") || f == QLatin1String("key")) return ds->AsString("code");
    // Works for other columns because the statement selects them all; a name the table lacks gives
    // an empty string.
    return ds->HasField(field) ? ds->AsString(field) : QString();
}

QString TLookups::RetUser(int userId, int mode) {
    auto ds = db_.OpenRead({QStringLiteral("select `Username`, `last_name`, `first_name`, `middle_name`"),
                        QStringLiteral("from `users`"), QStringLiteral("WHERE `Id`=:key")},
                       {{kKey, userId}});
    if (ds->IsEmpty()) return {};
    // Mode 0 gives the login name and mode 1 the three name parts joined by spaces, which stay
    // even when a part is empty. Another mode gives an empty string, as an unknown user does.
    if (mode == 0) return ds->AsString("username");
    if (mode == 1)
        return ds->AsString("last_name") + " " + ds->AsString("first_name") + " " + ds->AsString("middle_name");
    return {};
}

// With pad, the code is filled with zeros on the left up to ten characters: "1234" becomes
// "0000001234".
QString TLookups::Ret_acc(const QString& code, bool pad) { return pad ? PadLeft(code, 10, QChar('0')) : code; }

bool TLookups::FindAcc(std::unique_ptr<sql::Dataset>& dataset, const QString& key, const QString& keyKind) {
    // Clearing the error first lets the caller tell two failures apart: false with no last error
    // means no such account, false with one means the read failed. In the first case dataset is an
    // empty result, in the second it is null.
    db_.ClearLastError();
    dataset.reset();
    try {
        dataset = db_.OpenRead({QStringLiteral("select acc.*,"),
                            QStringLiteral("`houses`.`street`, `houses`.`home`, `houses`.`home_alpha`, `houses`.`flras` as `sdm_flras`"),
                            QStringLiteral("from `accounts` as `acc`"),
                            QStringLiteral("left join `houses` on (`acc`.`addres` = `houses`.`id`) "),
                            keyKind == QLatin1String("code") ? QStringLiteral("where `acc`.`code`=:key")
                                                             : QStringLiteral("where `acc`.`id`=:key"),
                            QStringLiteral("limit 1")},
                           {{kKey, key}});
        // The limit leaves at most one row, so this is simply a test for a match. A keyKind other
        // than "code" searches by id.
        return dataset->RecordCount() == 1;
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        db_.SetLastError(e.Message());
        return false;
    }
}

QString TLookups::FindName(int id, const QString& table) {
    // A house is named by its address: street "Main", home 12 and letter "b" give "Main 12b".
    // Other tables must have a `name` column.
    const bool houses = table.toLower() == QLatin1String("houses");
    auto ds = db_.OpenRead({houses ? QStringLiteral("select `street`,`home`,`home_alpha` from `houses`")
                               : QStringLiteral("select `name` from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    if (houses) return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha");
    return ds->AsString("name");
}

QString TLookups::NameAddresAcc(const QString& code, const QString& separator) {
    auto ds = db_.OpenRead({QStringLiteral("select acc.code, acc.addres, acc.flat, acc.flat_alpha,"),
                        QStringLiteral("acc.last_name, acc.first_name, acc.middle_name,"),
                        QStringLiteral("acc.num_reg, acc.space_total, acc.space_living,"),
                        QStringLiteral("h.id, h.street, h.home, h.home_alpha"), QStringLiteral("from `accounts` as acc"),
                        QStringLiteral("left join `houses` as h on (acc.addres = h.Id) "),
                        QStringLiteral("where acc.code=:key")},
                       {{kKey, code}});
    // The caller gets a readable text with the code instead of an empty string, so testing for
    // emptiness does not detect an unknown account. The left join keeps an account without a house
    // row out of this case.
    if (ds->IsEmpty()) return QStringLiteral("Не найден адрес по л/с ") + code;
    // With the separator ", " the parts join as "Main 12a, 5": the house letter and the flat
    // letter follow their numbers directly.
    return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha") + separator +
           ds->AsString("flat") + ds->AsString("flat_alpha");
}

QString TLookups::NameAddresHouse(const QString& houseId) {
    auto ds = db_.OpenRead({QStringLiteral("select * from `houses`"), QStringLiteral("where `id`=:key")}, {{kKey, houseId}});
    if (ds->IsEmpty()) return db_.Shell().GetLangItem(QStringLiteral("NotFound"), QString()) + " " + houseId;
    return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha");
}

int TLookups::CountLs() {
    // Counts the accounts not marked closed; a NULL in `close_is` would not match either.
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from `accounts`"),
                        QStringLiteral("WHERE `close_is`=0")});
    return static_cast<int>(ds->AsInteger("CountResult"));
}


int TLookups::KolCount(const QString& accountId, int serviceId) {
    // Counts the meters of one service on an account that have no end date. Two stored values mean
    // that: the zero date and day 0 of the TDateTime count; KolValCount must use the same pair.
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from `counters`"),
                        QStringLiteral("where `idowner`=:owner"), QStringLiteral(" and `service`=:service"),
                        QStringLiteral(" and (`date_end`='0000-00-00' or `date_end`='1899-12-30')")},
                       {{QStringLiteral("owner"), accountId}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

int TLookups::KolValCount(const QString& accountId, int serviceId) {
    // Counts the rows of `countersval`, not the meters, so one meter with three rows adds 3. The
    // conditions on `c` discard rows without a matching meter, which makes the left join work as
    // an inner one.
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from `countersval` as `i`"),
                        QStringLiteral("left join `counters` as `c` on (`i`.`IdOwner` = `c`.`id`) "),
                        QStringLiteral("WHERE `c`.`idowner`=:owner"), QStringLiteral(" and `c`.`service`=:service"),
                        QStringLiteral(" and (`c`.`date_end`=\"0000-00-00\" or `c`.`date_end`=\"1899-12-30\")")},
                       {{QStringLiteral("owner"), accountId}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

int TLookups::CountPU(const QString& accountCode, int serviceId) {
    QStringList lines{QStringLiteral("select count(*) as `CountResult` from `counters`"),
                      QStringLiteral("left join `accounts` on (`accounts`.`id` = `counters`.`idowner`) "),
                      QStringLiteral("where `accounts`.`code`=:key ")};
    // A negative service counts the meters of all services. There is no condition on the end date,
    // so meters that KolCount leaves out are counted here.
    if (serviceId >= 0) lines << QStringLiteral(" and `counters`.`service`=:service");
    auto ds = db_.OpenRead(lines, {{kKey, accountCode}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

double TLookups::NumberCount(int, int, double value1, double value2, int direction) {
    // Direction 0 takes the second value from the first: 150 and 120 give 30, and another
    // direction gives -30. The first two arguments have no influence.
    return direction == 0 ? value1 - value2 : value2 - value1;
}

bool TLookups::DateCountOff(double checkDate, double endDate, double workDate) {
    const double y1900 = tdt::EncodeDate(1900, 1, 1);
    // An end date before 1900 means none is set, and a check date must lie after that bound to
    // count as set. The last comparison is strict: a check due on the working date itself has not
    // lapsed, one due the day before has.
    return endDate < y1900 && checkDate > y1900 && checkDate < workDate;
}

QString TLookups::RetDate(double workDate) {
    double today = tdt::Today();
    int y, m, d;
    tdt::DecodeDate(workDate, y, m, d);
    const double last = tdt::EncodeDate(y, m, tdt::DaysInMonth(y, m));
    // Today is held back to the last day of the working month: with February as the working month,
    // a day in March becomes the end of February. A working month still to come leaves today as it
    // is, and a working date of 0 switches the cap off.
    if (workDate != 0 && today > last) today = last;
    return DateToStr(today);
}

QString TLookups::RetCodeString(int length, const QString& suffix) {
    QRandomGenerator* rnd = QRandomGenerator::global();
    QString code;
    for (int i = 0; i < length; ++i) {
        // The kind is drawn first, so capitals, small letters and digits each come up a third of
        // the time; a given digit has a chance of 1 in 30, a given letter of 1 in 78.
        const int kind = rnd->bounded(3);
        const int letter = rnd->bounded(26);
        const int digit = rnd->bounded(10);
        if (kind == 0) code += QChar('A' + letter);
        else if (kind == 1) code += QChar('a' + letter);
        else code += QChar('0' + digit);
    }
    // The suffix replaces the end of the code, so the length holds: 8 with "AB" gives six random
    // characters and "AB". A suffix longer than length is kept whole; the max is needed because
    // QString::left returns the entire string for a negative count.
    if (!suffix.isEmpty()) code = code.left(std::max(0, length - static_cast<int>(suffix.size()))) + suffix;
    return code;
}

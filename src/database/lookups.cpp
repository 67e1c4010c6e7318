// Small read routines of the data module: values by id, alias or condition, names of reference rows,
// counts and sums, user constants, accounts, addresses and meters. Each runs one statement as the standard
// read does; outside values are bound as parameters.
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
const QString kKey = QStringLiteral("key");

// "select `field` from `table`" and the condition's line, if any.
QStringList SelectWhere(const QString& field, const QString& table, const QString& condition) {
    QStringList lines{QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower()))};
    if (!condition.isEmpty()) lines << QStringLiteral("where ") + condition;
    return lines;
}
}  // namespace

QString TDMform::FindRecord(const QString& keyKind, const QString& table, const QString& key, const QString& field) {
    if (key.isEmpty()) return {};
    QStringList lines{QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower()))};
    QVariantMap params;
    if (keyKind == QLatin1String("alias")) {
        lines << QStringLiteral("where Lower(`alias`)=:key");
        params.insert(kKey, key.toLower());
    } else if (keyKind == QLatin1String("id")) {
        lines << QStringLiteral("where `id`=:key");
        params.insert(kKey, key);
    }
    auto ds = OpenRead(lines, params);
    return ds->IsEmpty() ? QString() : ds->AsString(field);
}

QString TDMform::FindRecordS(const QString& table, const sql::ColumnValues& where, const QString& field) {
    QVariantMap params;
    const QString condition = sql::EqualColumns(where, params);
    return FindFirst(table, condition, params, field);
}

QString TDMform::FindRecordWhere(const QString& table, const QString& condition, const QString& field) {
    return FindFirst(table, condition, {}, field);
}

QString TDMform::FindFirst(const QString& table, const QString& condition, const QVariantMap& params,
                           const QString& field) {
    try {
        auto ds = OpenRead(SelectWhere(field, table, condition), params);
        return ds->IsEmpty() ? QString() : ds->AsString(field);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        SetLastError(e.Message());
        return {};
    }
}

int TDMform::FindRecordQ(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const sql::ColumnValues& where,
                         const QString& mode) {
    dataset.reset();
    QStringList lines;
    QVariantMap params;
    if (table.toLower() == QLatin1String("accounts")) {
        lines << QStringLiteral("select `accounts`.*, `houses`.`flras` as `sdm_flras`  from `accounts`")
              << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ")
              << QStringLiteral("where ") + sql::EqualColumns(where, params, QStringLiteral("`accounts`."));
    } else {
        lines << QStringLiteral("select * from %1").arg(sql::QuoteName(table.toLower()))
              << QStringLiteral("where ") + sql::EqualColumns(where, params);
    }
    dataset = OpenRead(lines, params);
    if (mode == QLatin1String("id")) return dataset->IsEmpty() ? 0 : static_cast<int>(dataset->AsInteger("id"));
    return dataset->RecordCount();
}

QString TDMform::ReadField(const QString& table, const QString& field, const sql::ColumnValues& where) {
    QVariantMap params;
    const QStringList lines = SelectWhere(field, table, sql::EqualColumns(where, params));
    try {
        auto ds = OpenRead(lines, params);
        return ds->IsEmpty() ? QString() : ds->AsString(field);
    } catch (const sql::Error& e) {
        Messages().MessageDlg(Shell().GetLangItem(QStringLiteral("ErrReadTableEntries"), QString()) + "\"" + table +
                                  "\" " + e.Message(),
                              MsgDlgType::Custom, mbOK, nullptr, 0, 0);
        return {};
    }
}

bool TDMform::IsUniqueKey(const QString& table, const sql::ColumnValues& where) {
    QVariantMap params;
    const QString condition = sql::EqualColumns(where, params);
    auto ds = OpenRead({QStringLiteral("select count(*) as CountResult"), QStringLiteral("from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where ") + condition},
                       params);
    return ds->AsInteger("CountResult") == 0;
}

double TDMform::SumField(const QString& table, const QString& field, const sql::ColumnValues& where) {
    QVariantMap params;
    const QString condition = sql::EqualColumns(where, params);
    QStringList lines{QStringLiteral("select sum(%1) as `SumResult` from %2").arg(sql::QuoteName(field), sql::QuoteName(table))};
    if (!condition.isEmpty()) lines << QStringLiteral("WHERE ") + condition;
    auto ds = OpenRead(lines, params);
    return ds->IsEmpty() ? 0.0 : ds->AsFloat("SumResult");
}

QString TDMform::RetFieldType(const QString& table, const QString& field) {
    auto ds = OpenRead({QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(table.toLower())), QStringLiteral("limit 1")});
    return RetDataType(*ds, field);
}

QString TDMform::NameGetDateDoc(const QString& table, const QString& id) {
    auto ds = OpenRead({QStringLiteral("select `date` from %1").arg(sql::QuoteName(table.toLower())), QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    const QString letter = RetDataType(*ds, QStringLiteral("date"));
    if (letter == QLatin1String("C")) return ds->AsString("date");
    if (letter == QLatin1String("D") || letter == QLatin1String("DT"))
        return DateTimeToKey(1, QString(), ds->AsDateTime("date"));
    return {};
}

TDMform::ParentItem TDMform::GetParentItem(int id, const QString& table) {
    auto ds = OpenRead({QStringLiteral("select `id`, `parent`, `isfolder` from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    ParentItem r;
    if (ds->IsEmpty()) return r;
    r.Id = static_cast<int>(ds->AsInteger("id"));
    r.Parent = static_cast<int>(ds->AsInteger("parent"));
    r.IsFolder = static_cast<int>(ds->AsInteger("isfolder"));
    return r;
}

int TDMform::GetRootItem(int id, const QString& table) {
    int current = id;
    for (int step = 0; step < 50; ++step) {
        const ParentItem p = GetParentItem(current, table);
        if (p.Id == 0) return 0;
        if (p.Parent == 0) return p.Id;
        current = p.Parent;
    }
    return 0;
}

QString TDMform::NameItem(const QString& id, const QString& table, const QString& fields) {
    static const QRegularExpression split(QStringLiteral("[ ,.;]"));
    QStringList cols;
    for (const QString& c : fields.split(split))
        if (!c.isEmpty()) cols << sql::QuoteName(c);  // separators in a row give no column
    if (cols.isEmpty()) return {};
    auto ds = OpenRead({QStringLiteral("select ") + cols.join(',') + QStringLiteral(" from ") + sql::QuoteName(table.toLower()),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    QStringList values;
    for (int i = 0; i < ds->FieldCount(); ++i) values << ds->AsString(i);
    return values.join(' ');
}

QString TDMform::GetName(const QString& alias, const QString& field) {
    static const QStringList kSystem{"reports", "users", "template", "constant"};
    if (kSystem.contains(alias)) return Shell().GetLangItem(alias, QString());
    try {
        auto ds = OpenRead({QStringLiteral("select %1 from `files`").arg(sql::QuoteName(field)), QStringLiteral("where `alias`=:key")},
                           {{kKey, alias}});
        if (ds->IsEmpty()) {
            ShowError(nullptr, CapNotFound + " \"" + alias + "\"!!!", true);
            return {};
        }
        return ds->AsString(field);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        SetLastError(e.Message());
        return {};
    }
}

QString TDMform::FindReport(const QString& keyKind, const QString& key, const QString& field) {
    return FindRecord(keyKind, QStringLiteral("reports"), key, field);
}

bool TDMform::OkReport(const QString& alias) {
    if (alias.isEmpty()) return false;
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult` from `reports`"),
                        QStringLiteral("where Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    return ds->AsInteger("CountResult") > 0;
}

int TDMform::GetPriorId(sql::Dataset& dataset) {
    if (dataset.RecNo() < 2) return 0;
    const int here = dataset.RecNo();
    dataset.MoveTo(here - 1);
    const int id = static_cast<int>(dataset.AsInteger("Id"));
    dataset.MoveTo(here);
    return id;
}

QString TDMform::RetDataType(const sql::Dataset& dataset, const QString& fieldName) {
    if (fieldName.isEmpty()) return QStringLiteral("U");
    return dataset.FieldLetter(fieldName);
}

QString TDMform::RetFieldFoxType(sql::FieldKind kind) { return sql::FieldKindLetter(kind); }

bool TDMform::IsConstant(const QString& alias) {
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult`  from `constant`"),
                        QStringLiteral("WHERE Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    return ds->AsInteger("CountResult") > 0;
}

Value TDMform::GetConstant(const QString& alias) {
    Value result(0);
    auto ds = OpenRead({QStringLiteral("select `value`, `ref`, `type`, `len`, `dec`  from `constant`"),
                        QStringLiteral("WHERE Lower(`alias`)=:key")},
                       {{kKey, alias.toLower()}});
    if (ds->IsEmpty()) return result;
    const QString type = ds->AsString("type").trimmed().toUpper();
    const QString value = ds->AsString("value");
    if (type == QLatin1String("N")) {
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
        result = Value::Date(TryStrToDate(value, d) ? d : 0.0);
    } else if (type == QLatin1String("L")) {
        result = Value(IsYes(value.trimmed()));
    }
    return result;
}

namespace {
QString NameOrMissing(TDMform& dm, const QStringList& lines, int id, bool shortName, const QString& missing) {
    auto ds = dm.OpenRead(lines, {{kKey, id}});
    if (ds->IsEmpty()) return missing;
    return ds->AsString(shortName ? QStringLiteral("name_short") : QStringLiteral("name"));
}
}  // namespace

QString TDMform::NameEdiz(int measureId, bool shortName) {
    return NameOrMissing(*this,
                         {QStringLiteral("select `id`, `name`, `name_short` from `measure`"),
                          QStringLiteral("where `id`=:key")},
                         measureId, shortName, QStringLiteral("Нет в спр. едизм. (%1)").arg(measureId));
}

QString TDMform::NameUSLUGA(int serviceId, bool shortName) {
    return NameOrMissing(*this,
                         {QStringLiteral("select `name`, `name_short`"), QStringLiteral("from `services`"),
                          QStringLiteral("where `id`=:key")},
                         serviceId, shortName, QStringLiteral("Нет в спр (%1)").arg(serviceId));
}

bool TDMform::OkService(int serviceId) {
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult`"), QStringLiteral("from `services`"),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, serviceId}});
    return ds->AsInteger("CountResult") > 0;
}

QString TDMform::NameOrg(int orgId, bool shortName) {
    return NameOrMissing(*this,
                         {QStringLiteral("select `name`, `name_short` from `org`"), QStringLiteral("where `id`=:key")},
                         orgId, shortName, QStringLiteral("Нет в спр.организаций (%1)").arg(orgId));
}

QString TDMform::NameOrgOpl(int placeId) { return NameItem(QString::number(placeId), QStringLiteral("orgpay"), QStringLiteral("Name")); }

QString TDMform::NamePrich(const QString& code) {
    auto ds = OpenRead({QStringLiteral("select `name` from `listings`"),
                        QStringLiteral("where `alias`='prper' and `code`=:key")},
                       {{kKey, code}});
    return ds->IsEmpty() ? QString() : ds->AsString("name");
}

QString TDMform::NameEnum(const QString& alias, const QString& code, const QString& field) {
    auto ds = OpenRead({QStringLiteral("select * from `listings`"),
                        QStringLiteral("where `code`=:code and Lower(`alias`)=:alias")},
                       {{QStringLiteral("code"), code}, {QStringLiteral("alias"), alias.toLower()}});
    if (ds->IsEmpty()) return {};
    const QString f = field.toLower();
    if (f.isEmpty() || f == QLatin1String("name")) return ds->AsString("name");
    if (f == QLatin1String("short")) return ds->AsString("name_short");
    if (f == QLatin1String("code") || f == QLatin1String("key")) return ds->AsString("code");
    return ds->HasField(field) ? ds->AsString(field) : QString();
}

QString TDMform::RetUser(int userId, int mode) {
    auto ds = OpenRead({QStringLiteral("select `Username`, `last_name`, `first_name`, `middle_name`"),
                        QStringLiteral("from `users`"), QStringLiteral("WHERE `Id`=:key")},
                       {{kKey, userId}});
    if (ds->IsEmpty()) return {};
    if (mode == 0) return ds->AsString("username");
    if (mode == 1)
        return ds->AsString("last_name") + " " + ds->AsString("first_name") + " " + ds->AsString("middle_name");
    return {};
}

QString TDMform::Ret_acc(const QString& code, bool pad) { return pad ? PadLeft(code, 10, QChar('0')) : code; }

bool TDMform::FindAcc(std::unique_ptr<sql::Dataset>& dataset, const QString& key, const QString& keyKind) {
    ClearLastError();
    dataset.reset();
    try {
        dataset = OpenRead({QStringLiteral("select acc.*,"),
                            QStringLiteral("`houses`.`street`, `houses`.`home`, `houses`.`home_alpha`, `houses`.`flras` as `sdm_flras`"),
                            QStringLiteral("from `accounts` as `acc`"),
                            QStringLiteral("left join `houses` on (`acc`.`addres` = `houses`.`id`) "),
                            keyKind == QLatin1String("code") ? QStringLiteral("where `acc`.`code`=:key")
                                                             : QStringLiteral("where `acc`.`id`=:key"),
                            QStringLiteral("limit 1")},
                           {{kKey, key}});
        return dataset->RecordCount() == 1;
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        SetLastError(e.Message());
        return false;
    }
}

QString TDMform::FindName(int id, const QString& table) {
    const bool houses = table.toLower() == QLatin1String("houses");
    auto ds = OpenRead({houses ? QStringLiteral("select `street`,`home`,`home_alpha` from `houses`")
                               : QStringLiteral("select `name` from %1").arg(sql::QuoteName(table.toLower())),
                        QStringLiteral("where `id`=:key")},
                       {{kKey, id}});
    if (ds->IsEmpty()) return {};
    if (houses) return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha");
    return ds->AsString("name");
}

QString TDMform::NameAddresAcc(const QString& code, const QString& separator) {
    auto ds = OpenRead({QStringLiteral("select acc.code, acc.addres, acc.flat, acc.flat_alpha,"),
                        QStringLiteral("acc.last_name, acc.first_name, acc.middle_name,"),
                        QStringLiteral("acc.num_reg, acc.space_total, acc.space_living,"),
                        QStringLiteral("h.id, h.street, h.home, h.home_alpha"), QStringLiteral("from `accounts` as acc"),
                        QStringLiteral("left join `houses` as h on (acc.addres = h.Id) "),
                        QStringLiteral("where acc.code=:key")},
                       {{kKey, code}});
    if (ds->IsEmpty()) return QStringLiteral("Не найден адрес по л/с ") + code;
    return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha") + separator +
           ds->AsString("flat") + ds->AsString("flat_alpha");
}

QString TDMform::NameAddresHouse(const QString& houseId) {
    auto ds = OpenRead({QStringLiteral("select * from `houses`"), QStringLiteral("where `id`=:key")}, {{kKey, houseId}});
    if (ds->IsEmpty()) return Shell().GetLangItem(QStringLiteral("NotFound"), QString()) + " " + houseId;
    return ds->AsString("street") + " " + ds->AsString("home") + ds->AsString("home_alpha");
}

int TDMform::CountLs() {
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult` from `accounts`"),
                        QStringLiteral("WHERE `close_is`=0")});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

Money TDMform::SumPeni(const QString& accountId, const QString& month) {
    const QString m = month.isEmpty() ? WorkPeriod() : month;
    auto ds = OpenRead({QStringLiteral("select sum(`peni_sum`) as `SumResult` from `reg_accounts`"),
                        QStringLiteral("where `idowner`=:owner and `date`=:month")},
                       {{QStringLiteral("owner"), accountId}, {QStringLiteral("month"), m}});
    return Money::FromDouble(ds->AsFloat("SumResult"));
}

int TDMform::KolCount(const QString& accountId, int serviceId) {
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult` from `counters`"),
                        QStringLiteral("where `idowner`=:owner"), QStringLiteral(" and `service`=:service"),
                        QStringLiteral(" and (`date_end`='0000-00-00' or `date_end`='1899-12-30')")},
                       {{QStringLiteral("owner"), accountId}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

int TDMform::KolValCount(const QString& accountId, int serviceId) {
    auto ds = OpenRead({QStringLiteral("select count(*) as `CountResult` from `countersval` as `i`"),
                        QStringLiteral("left join `counters` as `c` on (`i`.`IdOwner` = `c`.`id`) "),
                        QStringLiteral("WHERE `c`.`idowner`=:owner"), QStringLiteral(" and `c`.`service`=:service"),
                        QStringLiteral(" and (`c`.`date_end`=\"0000-00-00\" or `c`.`date_end`=\"1899-12-30\")")},
                       {{QStringLiteral("owner"), accountId}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

int TDMform::CountPU(const QString& accountCode, int serviceId) {
    QStringList lines{QStringLiteral("select count(*) as `CountResult` from `counters`"),
                      QStringLiteral("left join `accounts` on (`accounts`.`id` = `counters`.`idowner`) "),
                      QStringLiteral("where `accounts`.`code`=:key ")};
    if (serviceId >= 0) lines << QStringLiteral(" and `counters`.`service`=:service");
    auto ds = OpenRead(lines, {{kKey, accountCode}, {QStringLiteral("service"), serviceId}});
    return static_cast<int>(ds->AsInteger("CountResult"));
}

double TDMform::NumberCount(int, int, double value1, double value2, int direction) {
    return direction == 0 ? value1 - value2 : value2 - value1;
}

bool TDMform::DateCountOff(double checkDate, double endDate) const {
    const double y1900 = tdt::EncodeDate(1900, 1, 1);
    return endDate < y1900 && checkDate > y1900 && checkDate < Shell().WorkDate;
}

QString TDMform::RetDate() const {
    double today = tdt::Today();
    int y, m, d;
    tdt::DecodeDate(Shell().WorkDate, y, m, d);
    const double last = tdt::EncodeDate(y, m, tdt::DaysInMonth(y, m));
    if (Shell().WorkDate != 0 && today > last) today = last;
    return DateToStr(today);
}

QString TDMform::RetCodeString(int length, const QString& suffix) {
    QRandomGenerator* rnd = QRandomGenerator::global();
    QString code;
    for (int i = 0; i < length; ++i) {
        const int kind = rnd->bounded(3);
        const int letter = rnd->bounded(26);
        const int digit = rnd->bounded(10);
        if (kind == 0) code += QChar('A' + letter);
        else if (kind == 1) code += QChar('a' + letter);
        else code += QChar('0' + digit);
    }
    if (!suffix.isEmpty()) code = code.left(std::max(0, length - static_cast<int>(suffix.size()))) + suffix;
    return code;
}

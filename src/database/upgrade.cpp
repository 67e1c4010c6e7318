// Structure upgrade at start: comparison of wanted and existing columns, the ALTER texts and the steps.
#include "database/upgrade.h"

#include "common/captions.h"
#include "common/messages.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/structures.h"
#include "platform/sql.h"

namespace {

// Matches "id" in any letter case. UpgradeTable asks this after the comparison, so a key column
// that differs or is missing is neither altered nor counted.
bool IsKeyColumn(const QString& name) { return name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0; }

}  // namespace

// The result starts as 1 (missing) and is overwritten when a name matches, ignoring case. The
// default check comes last and wins over the earlier ones: a wanted char(20) with default ''
// against an existing char(20) without a default first gets 0, then 4. Signedness, nullability and
// the text of an existing default play no part.
int CompareColumn(const TStrucDb& wanted, const TArrStrucDb& existing) {
    int result = 1;
    for (const TStrucDb& e : existing) {
        if (e.Name.compare(wanted.Name, Qt::CaseInsensitive) != 0) continue;
        const QString letter = MySQLTypeLetter(wanted.Type, wanted.Len);
        result = 2;
        // A wanted length of 0 means the length is not compared, as for text, datetime and
        // timestamp. Otherwise both numbers must match: a wanted tinyint(1) against an existing
        // tinyint(4) gives 3.
        if (wanted.Type == e.Type)
            result = (wanted.Len == 0 || (e.Len == wanted.Len && e.Dec == wanted.Dec)) ? 0 : 3;
        const bool defaultable = letter.startsWith(u'C') || letter.startsWith(u'L') || letter.startsWith(u'N');
        // An empty Default means no default at all. An existing default of the empty text arrives
        // from ReadExistingColumns as two quote characters, so it is not taken for a missing one.
        if (defaultable && wanted.Name != QLatin1String("id") && e.Default.isEmpty() && !wanted.Default.isEmpty())
            result = 4;
    }
    return result;
}

// The default is SQL text and carries its own quotes where it needs them: "''" for an empty text,
// but a bare 0 or CURRENT_TIMESTAMP.
TStrucDb WantedColumn(const QString& name, const QString& type, int len, int dec, bool isUnsigned,
                      const QString& defaultValue) {
    TStrucDb c;
    c.Name = name;
    c.Type = type;
    c.Len = len;
    c.Dec = dec;
    c.Unsigned = isUnsigned;
    c.Nullable = false;
    c.Default = defaultValue;
    return c;
}

namespace {

TStrucDb UInt(const QString& name, int len, const QString& def) { return WantedColumn(name, "int", len, 0, true, def); }
TStrucDb UTiny(const QString& name, int len, const QString& def = QStringLiteral("0")) {
    return WantedColumn(name, "tinyint", len, 0, true, def);
}
// Without a default argument the column gets no default clause, and CompareColumn then cannot give
// 4 for it.
TStrucDb Type(const QString& name, const QString& type, int len, const QString& def = {}) {
    return WantedColumn(name, type, len, 0, false, def);
}

// The tail every list view and library row shares: picture, insertion date, change stamp and author.
void AddStandardTail(TArrStrucDb& list) {
    list << UInt("picture", 11, "0") << Type("date_ins", "datetime", 0, "'0000-00-00 00:00:00'")
         << Type("date_upd", "timestamp", 0, "CURRENT_TIMESTAMP") << UInt("author", 11, "1");
}

}  // namespace

TArrStrucDb WantedSetupColumns() {
    // "id" is listed though UpgradeTable never alters it. The list is passed whole to the
    // statement builder together with the column's index, so the order of entries matters.
    return {UInt("id", 11, {}),          UInt("maxpd", 11, "0"),        UInt("servkr", 11, "0"),
            UInt("varkr", 11, "0"),      UTiny("noservnul", 1),         UTiny("gismop", 1),
            UTiny("gispayins", 1),       UTiny("gisallpay", 1),         UTiny("olson", 4),
            Type("oktmo", "char", 20, "''"), UInt("sberserv", 11, "0"),  UTiny("f3_monthplat", 4),
            UTiny("f3_monthpu", 4),      UTiny("f3_month", 4),          UTiny("cf3_result", 1),
            UTiny("flag_penistart", 1),  UTiny("flag_peninac", 1),      UTiny("flag_penipay", 1),
            Type("versionSQL", "char", 50, "''"), UTiny("balance_mode", 1)};
}

// A partial list is enough: UpgradeTable walks the wanted columns only, so other columns of the
// table stay as they are.
TArrStrucDb WantedServicesColumns() { return {UTiny("soi", 1), UTiny("flag_pay", 1), UTiny("flag_ssb", 1)}; }

// decimal(12,5) leaves seven digits before the point, so the largest value is 9999999.99999.
TArrStrucDb WantedPriceColumns() { return {WantedColumn("last_norma", "decimal", 12, 5, true, "0")}; }

TArrStrucDb WantedPriceValColumns() { return {WantedColumn("norma", "decimal", 12, 5, true, "0")}; }

TArrStrucDb WantedCountersValColumns() {
    // Signed, unlike the "norma" columns, so a negative volume can be stored.
    return {WantedColumn("volume_sred", "decimal", 12, 5, false, "0"), UTiny("type_input", 1)};
}

TArrStrucDb WantedFormLColumns() {
    TArrStrucDb list = {UInt("id", 11, {}),         Type("file", "varchar", 20),     Type("alias", "varchar", 50),
                        Type("name", "varchar", 255), Type("caption", "varchar", 255), Type("properties", "text", 0),
                        Type("buttons", "longtext", 0), Type("list", "longtext", 0),   Type("sort", "longtext", 0),
                        Type("colors", "longtext", 0)};
    AddStandardTail(list);
    return list;
}

TArrStrucDb WantedProceduresColumns() {
    // "isfolder" defaults to 2 here, in place of the 0 that UTiny gives otherwise.
    TArrStrucDb list = {UInt("id", 11, {}),           UInt("idowner", 11, "0"),          UInt("parent", 11, "0"),
                        UTiny("isfolder", 1, "2"),    Type("name", "varchar", 255),      Type("name_short", "varchar", 50),
                        Type("comment", "varchar", 255), Type("content", "longtext", 0)};
    AddStandardTail(list);
    return list;
}

TArrStrucDb WantedKkmPayColumns() { return {Type("sn_kkm", "char", 20, "''")}; }

// Unsigned is not filled in, so it must not be relied on in the result. Errors of the server pass
// to the caller; UpgradeTable catches them.
TArrStrucDb ReadExistingColumns(sql::Connection& connection, const QString& table) {
    TArrStrucDb out;
    for (const sql::ColumnInfo& c : sql::ListColumns(connection, table)) {
        TStrucDb e;
        e.Name = c.name;
        e.Type = c.typeName.toLower();
        e.Len = c.size;
        e.Dec = c.decimals;
        e.Nullable = c.nullable;
        // Keeps three cases apart: no default stays empty, an empty text becomes '', and a value
        // such as 0 is copied as it is.
        if (c.defaultValue) e.Default = c.defaultValue->isEmpty() ? QStringLiteral("''") : *c.defaultValue;
        out << e;
    }
    return out;
}

// ---------------------------------------------------------------- the run

TStructureUpgrade::TStructureUpgrade(TDbSession& db, TRegisters& registers) : db_(db) {
    // The three providers hold a reference to the registers, which must therefore outlive this
    // object unless the providers are replaced.
    PayItems = [&registers](TArrStrucDb& list) { registers.RetPayItems(list); };
    RegAccountsItems = [&registers](TArrStrucDb& list) { registers.RetRegAccountsItems(0, list); };
    RegHousesItems = [&registers](TArrStrucDb& list) { registers.RetRegHousesItems(0, list); };
}

bool TStructureUpgrade::ExecAlter(const QString& statement, const QString& table) {
    if (statement.isEmpty()) return true;
    if (OnLabel) OnLabel(QStringLiteral("Updated table \"") + table + QStringLiteral("\"..."));
    // Recorded before the connection is asked for, so the list also holds a statement that failed
    // or found no connection.
    Executed << statement;
    sql::Connection* c = db_.ConnectionOk();
    if (!c) return false;
    try {
        c->Execute(statement);
        return true;
    } catch (const sql::Error& e) {
        ShowError(nullptr, CapError + u' ' + e.Message(), true);
        return false;
    }
}

// No connection, or a failed first read of the columns, gives 0, which callers cannot tell from a
// table that needs no change.
int TStructureUpgrade::UpgradeTable(const QString& table, const TArrStrucDb& wanted, bool apply) {
    if (wanted.isEmpty()) return 0;
    const QString name = table.toLower();
    sql::Connection* c = db_.ConnectionOk();
    if (!c) return 0;
    TArrStrucDb existing;
    try {
        existing = ReadExistingColumns(*c, name);
    } catch (const sql::Error& e) {
        ShowError(nullptr, CapError + u' ' + e.Message(), true);
        return 0;
    }
    // A table the server does not have is left to the database check; the upgrade creates no table.
    if (existing.isEmpty()) return 0;
    int count = 0;
    for (int j = 0; j < wanted.size(); ++j) {
        const int result = CompareColumn(wanted.at(j), existing);
        if (result == 0 || IsKeyColumn(wanted.at(j).Name)) continue;
        // Counted before the apply test, so a pass without apply gives the number UpgradeRegister
        // shows in its question. With three wanted columns, one missing, one matching and one of
        // another length, the count is 2.
        ++count;
        if (!apply) continue;
        // A result of 1 asks for a new column, 2 to 4 for a redefinition. The return value is not
        // used: ExecAlter has already shown the error, and the loop goes on to the next column.
        ExecAlter(ddl::UpgradeColumn(name, wanted, j, result == 1), name);
        // The next column is compared with what the table holds now (its "after" anchor may be new).
        try {
            existing = ReadExistingColumns(*c, name);
        } catch (const sql::Error&) {
            // The next column is compared with the list read before this change; a statement built on it that the
            // server refuses is reported by ExecAlter.
        }
    }
    return count;
}

// True here and in the similar steps below means that differences were found, not that the
// statements succeeded.
bool TStructureUpgrade::UpgradeSetup() { return UpgradeTable("setup", WantedSetupColumns(), true) > 0; }
bool TStructureUpgrade::UpgradeServices() { return UpgradeTable("services", WantedServicesColumns(), true) > 0; }
bool TStructureUpgrade::UpgradePrice() { return UpgradeTable("price", WantedPriceColumns(), true) > 0; }
bool TStructureUpgrade::UpgradePriceVal() { return UpgradeTable("priceval", WantedPriceValColumns(), true) > 0; }
bool TStructureUpgrade::UpgradeCountersVal() {
    return UpgradeTable("countersval", WantedCountersValColumns(), true) > 0;
}
bool TStructureUpgrade::UpgradeFormL() { return UpgradeTable("forml", WantedFormLColumns(), true) > 0; }
bool TStructureUpgrade::UpgradeProcedures() { return UpgradeTable("procedures", WantedProceduresColumns(), true) > 0; }
bool TStructureUpgrade::UpgradeKkmPay() { return UpgradeTable("kkm_pay", WantedKkmPayColumns(), true) > 0; }

// Works in two passes: the first only counts the differences, the second alters the table if the
// user agrees. Without a provider the wanted list stays empty, the count is 0 and no question
// appears.
bool TStructureUpgrade::UpgradeRegister(const QString& table, const std::function<void(TArrStrucDb&)>& items,
                                        const QString& question) {
    TArrStrucDb wanted;
    if (items) items(wanted);
    const int count = UpgradeTable(table, wanted, false);
    if (count <= 0) return false;
    if (AskYesNo(nullptr, question + QStringLiteral(" (") + QString::number(count) + u')', 10, -10))
        UpgradeTable(table, wanted, true);
    // True even when the user declines: the result says that the structure differs.
    return true;
}

bool TStructureUpgrade::UpgradePay() {
    return UpgradeRegister("pay", PayItems, QStringLiteral("Внести изменения в структуру файла оплаты \"pay\""));
}
bool TStructureUpgrade::UpgradeRegAccounts() {
    return UpgradeRegister("reg_accounts", RegAccountsItems,
                           QStringLiteral("Внести изменения в структуру регистра \"reg_accounts\""));
}
bool TStructureUpgrade::UpgradeRegHouses() {
    return UpgradeRegister("reg_houses", RegHousesItems,
                           QStringLiteral("Внести изменения в структуру регистра \"reg_houses\""));
}

// The steps' results are not used, so a failed or declined step does not stop the later ones. Only
// "pay", "reg_accounts" and "reg_houses" ask the user first; the other eight tables are altered
// without a question.
void TStructureUpgrade::Run() {
    UpgradeSetup();
    UpgradeServices();
    UpgradePrice();
    UpgradePriceVal();
    UpgradeCountersVal();
    UpgradeFormL();
    UpgradeProcedures();
    UpgradePay();
    UpgradeKkmPay();
    UpgradeRegAccounts();
    UpgradeRegHouses();
}

// The row sources as SQL lines (golden), the house filter on house and account rows, and the lookup tables.
#include "exchange/row_sources.h"
#include "platform/sql.h"

#include <gtest/gtest.h>

using namespace exchange;

// HousesQuery returns the SQL as separate lines, so these checks depend on line positions as well
// as on text.
TEST(ExchangeRowSources, HousesQueryLines) {
    RowSourceOptions o;
    // With default options there is no where line, so the order line follows the select directly.
    // The parentheses around the QStringList are needed because the preprocessor would otherwise
    // split the macro arguments at the commas inside the braces.
    EXPECT_EQ(HousesQuery(o), (QStringList{QStringLiteral("select * from `houses`"),
                                           QStringLiteral("order by `street`,`home`,`home_alpha`")}));
    o.Selection = QStringLiteral("houses.id=1 or houses.id=2");
    o.OnlyCalculated = true;
    o.HousesHaveNogis = true;
    // Once a condition exists, the where line takes index 1. The selection must stay in
    // parentheses: and binds tighter than or, so without them the flras and nogis conditions would
    // apply to houses.id=2 only.
    EXPECT_EQ(HousesQuery(o)[1],
              QStringLiteral("where (houses.id=1 or houses.id=2) and `houses`.`flras`=1 and `houses`.`nogis`=0"));
}

TEST(ExchangeRowSources, AccountsQueryLines) {
    RowSourceOptions o;
    // Even with default options the accounts query has a where line, because the close_is
    // condition does not depend on an option.
    const QStringList plain = AccountsQuery(QStringLiteral("*"), o);
    EXPECT_EQ(plain, (QStringList{
                         QStringLiteral("select `accounts`.*, `houses`.`street`,`houses`.`home`,`houses`.`home_alpha`,"),
                         QStringLiteral("`houses`.`typeBuild`,`houses`.`kolkv`,`houses`.`fias`,`houses`.`cadastral` as "
                                        "`hcadastral`,`houses`.`flras`"),
                         QStringLiteral("from `accounts`"),
                         QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) "),
                         QStringLiteral("left join `sector` on (`houses`.`sector1` = `sector`.`id`) "),
                         QStringLiteral("where `accounts`.`close_is`=0"),
                         QStringLiteral("order by `accounts`.`code`")}));

    o.Selection = QStringLiteral("accounts.addres=3 or accounts.addres=4");
    o.AccountsHaveNogis = true;
    o.HousesHaveNogis = true;
    o.HousesHaveKrRequisites = true;
    // OnlyNew stays on for all the cases below, yet mode "*" gets no account number condition.
    // Only "ls" adds one, on ACCGIS, or on ACCGIS2 when CapitalRepairAccounts is set.
    o.OnlyNew = true;
    const struct {
        const char* mode;
        bool kr;
        const char* where;
    } cases[] = {
        {"*", false, "where (accounts.addres=3 or accounts.addres=4) and `accounts`.`nogis`=0 and `accounts`.`close_is`=0"},
        {"ls", false, "where (accounts.addres=3 or accounts.addres=4) and `accounts`.`nogis`=0 and "
                      "`accounts`.`ACCGIS`=\"\" and `accounts`.`close_is`=0"},
        {"ls", true, "where (accounts.addres=3 or accounts.addres=4) and `accounts`.`nogis`=0 and "
                     "`accounts`.`ACCGIS2`=\"\" and `accounts`.`close_is`=0"},
    };
    for (const auto& c : cases) {
        o.CapitalRepairAccounts = c.kr;
        const QStringList lines = AccountsQuery(QString::fromLatin1(c.mode), o);
        // Index 5 is the where line, after two select lines, the from line and two joins. Adding
        // or removing a line before it shifts this index.
        EXPECT_EQ(lines[5], QString::fromUtf8(c.where)) << c.mode << c.kr;
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",`houses`.`nogis` as `hnogis`,`houses`.`bik_kr`,`houses`.`rs_kr`")));
    }
}

TEST(ExchangeRowSources, HouseFilterReadsTheHousesValuesOnAccountRows) {
    const struct {
        int flras, nogis;
        bool onlyCalculated, haveNogis, passes;
    } cases[] = {
        {1, 0, true, true, true},   {0, 0, true, true, false}, {0, 0, false, true, true},
        {1, 1, false, true, false}, {1, 1, false, false, true}, {0, 1, true, false, false},
    };
    // A flag that is off makes its column irrelevant: flras 0 passes without onlyCalculated, and
    // nogis 1 passes without haveNogis.
    for (const auto& c : cases)
        EXPECT_EQ(PassesHouseFilter(c.flras, c.nogis, c.onlyCalculated, c.haveNogis), c.passes)
            << c.flras << c.nogis << c.onlyCalculated << c.haveNogis;

    // An account row: its own `nogis` is 0, the house's (`hnogis`) is 1, the house is not calculated.
    std::vector<sql::FieldInfo> fields(3);
    fields[0].name = QStringLiteral("nogis");
    fields[1].name = QStringLiteral("hnogis");
    fields[2].name = QStringLiteral("flras");
    // The values follow the order of the fields: nogis 0, hnogis 1, flras 0.
    sql::Dataset row(fields, {{QByteArray("0"), QByteArray("1"), QByteArray("0")}});
    row.First();
    // Only hnogis can reject this row, since the account's own nogis of 0 would let it through.
    EXPECT_FALSE(PassesHouseFilter(row, false, true));
    // Here the nogis check is off, so the rejection comes from flras being 0.
    EXPECT_FALSE(PassesHouseFilter(row, true, false));
    EXPECT_TRUE(PassesHouseFilter(row, false, false));
}

TEST(ExchangeLookups, HouseKindResourceNameAndExportedService) {
    const struct {
        int typeBuild, flats, kind;
    } kinds[] = {{0, 0, 3}, {0, 1, 3}, {0, 2, 2}, {0, 40, 2}, {2, 1, 2}, {3, 40, 3}, {1, 40, 1}};
    // A nonzero typeBuild is returned unchanged whatever the flat count. Zero falls back on the
    // flats: 0 or 1 gives kind 3, 2 or more gives kind 2.
    for (const auto& k : kinds) EXPECT_EQ(HouseKind(k.typeBuild, k.flats), k.kind) << k.typeBuild << " " << k.flats;

    const char* names[] = {"", "Тепловая энергия", "Горячая вода", "Холодная вода", "Сточные бытовые воды",
                           "Электрическая энергия", "Газ", ""};
    // Kinds 0 and 7 lie just outside the named range 1 to 6 and yield an empty name.
    for (int kind = 0; kind <= 7; ++kind) EXPECT_EQ(ResourceName(kind), QString::fromUtf8(names[kind])) << kind;
    EXPECT_EQ(ResourceName(-1), QString());

    const struct {
        bool found;
        int flagNac, noGis;
        bool exported;
    } services[] = {{false, 0, 0, true}, {true, 1, 0, true}, {true, 1, 1, false}, {true, 0, 0, false}, {true, 2, 0, false}};
    // A service that is not found is exported. One that is found needs flagNac equal to exactly 1,
    // so 2 fails, and noGis equal to 0.
    for (const auto& s : services)
        EXPECT_EQ(IsExportedService(s.found, s.flagNac, s.noGis), s.exported) << s.found << s.flagNac << s.noGis;

    // Only the street is upper-cased. The letter keeps its case and joins the house number without
    // a space.
    EXPECT_EQ(HouseAddress(QStringLiteral("ул. Лесная"), QStringLiteral("7"), QStringLiteral("а")),
              QStringLiteral("УЛ. ЛЕСНАЯ 7а"));
}

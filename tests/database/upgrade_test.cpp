/*
 * Tests how tables are brought up to a wanted list of columns, in three layers: comparing one
 * column, writing the alter statement for it, and running the whole upgrade on a real database.
 * The comparison's result code decides what the statement does: 1 adds the column, any other
 * nonzero code redefines it. The first two tests are plain calls with tables of cases, while the
 * fixture tests damage the schema with Sql, run TStructureUpgrade and read the columns back from
 * the server. Message boxes go through the fixture's recorder, so the answers have to be queued
 * before Run.
 */
#include "dm_fixture.h"

#include "common/captions.h"
#include "database/structures.h"
#include "database/upgrade.h"

namespace {

// Stands for a column as found in the database. Only these five fields are set; the rest of
// TStrucDb keeps its initial state.
TStrucDb Existing(const QString& name, const QString& type, int len, int dec, const QString& def) {
    TStrucDb e;
    e.Name = name;
    e.Type = type;
    e.Len = len;
    e.Dec = dec;
    e.Default = def;
    return e;
}

// The name has to match exactly, letter case included, although CompareColumn itself takes "SOI"
// for "soi". Gives -1 when the name is absent, so check the result before indexing with it.
int IndexOf(const TArrStrucDb& list, const QString& name) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Name == name) return i;
    return -1;
}

}  // namespace

// Each wanted column is compared with a list of one existing column, so a different name there
// means that the column is missing.
TEST(UpgradeCompare, ResultsForMissingTypeLengthAndDefault) {
    struct Case {
        TStrucDb wanted;
        TStrucDb existing;
        // 0 leaves the column alone, 1 means it is missing, 2 its type differs, 3 its length or
        // decimals differ, 4 it lacks the wanted default.
        int result;
    };
    // The cases also fix the precedence of the checks. Wanted int(11) against an existing
    // bigint(20) without a default gives 4, not 2 or 3, so the missing default is reported ahead
    // of the type and the length. Decimals count as length: 12,5 against 12,2 gives 3.
    const Case cases[] = {
        {WantedColumn("soi", "tinyint", 1, 0, true, "0"), Existing("other", "tinyint", 1, 0, "0"), 1},
        {WantedColumn("soi", "tinyint", 1, 0, true, "0"), Existing("SOI", "tinyint", 1, 0, "0"), 0},
        {WantedColumn("soi", "tinyint", 1, 0, true, "0"), Existing("soi", "int", 1, 0, "0"), 2},
        {WantedColumn("last_norma", "decimal", 12, 5, true, "0"), Existing("last_norma", "decimal", 10, 2, "0"), 3},
        {WantedColumn("last_norma", "decimal", 12, 5, true, "0"), Existing("last_norma", "decimal", 12, 2, "0"), 3},
        // a wanted length of 0 accepts any length
        {WantedColumn("properties", "text", 0, 0, false, ""), Existing("properties", "text", 65535, 0, ""), 0},
        // a number column without a default whose wanted default is 0, whatever its type
        {WantedColumn("maxpd", "int", 11, 0, true, "0"), Existing("maxpd", "int", 11, 0, ""), 4},
        {WantedColumn("maxpd", "int", 11, 0, true, "0"), Existing("maxpd", "bigint", 20, 0, ""), 4},
        {WantedColumn("oktmo", "char", 20, 0, false, "''"), Existing("oktmo", "char", 20, 0, ""), 4},
        {WantedColumn("oktmo", "char", 20, 0, false, "''"), Existing("oktmo", "char", 20, 0, "''"), 0},
        // dates are not checked for a default; "id" never is
        {WantedColumn("date_ins", "datetime", 0, 0, false, "'0000-00-00 00:00:00'"), Existing("date_ins", "datetime", 0, 0, ""), 0},
        {WantedColumn("id", "int", 11, 0, true, "0"), Existing("id", "int", 11, 0, ""), 0},
    };
    // The existing type is printed too, because several cases share one column name.
    for (const Case& c : cases)
        EXPECT_EQ(CompareColumn(c.wanted, {c.existing}), c.result) << c.wanted.Name << " vs " << c.existing.Type;
}

// Compares whole texts, so the doubled spaces inside the statements are part of what is expected.
TEST(UpgradeStatements, TextsOfAddedAndRedefinedColumns) {
    struct Case {
        QString table;
        TArrStrucDb list;
        QString column;
        // Only 1 makes a difference to the text: it selects "add COLUMN", while 2, 3 and 4 all
        // give the same "CHANGE COLUMN" form.
        int result;
        QString statement;
    };
    // The "after" clause names the column just before this one in the wanted list, so reordering a
    // list changes these texts. The table name is written in lower case: "Setup" comes out as
    // `setup`.
    const Case cases[] = {
        {"services", WantedServicesColumns(), "flag_pay", 1,
         "alter table `services` add COLUMN `flag_pay` tinyint(1)  not null  default 0 after `soi`;"},
        {"Setup", WantedSetupColumns(), "olson", 1,
         "alter table `setup` add COLUMN `olson` tinyint(4)  not null  default 0 after `gisallpay`;"},
        {"setup", WantedSetupColumns(), "balance_mode", 1,
         "alter table `setup` add COLUMN `balance_mode` tinyint(1)  not null  default 0 after `versionSQL`;"},
        {"setup", WantedSetupColumns(), "oktmo", 4,
         "alter table `setup` CHANGE COLUMN `oktmo` `oktmo` char(20)  not null  default '' after `olson`;"},
        {"forml", WantedFormLColumns(), "properties", 2,
         "alter table `forml` CHANGE COLUMN `properties` `properties` text not null after `caption`;"},
        {"forml", WantedFormLColumns(), "date_ins", 1,
         "alter table `forml` add COLUMN `date_ins` datetime not null  default '0000-00-00 00:00:00' after `picture`;"},
        {"forml", WantedFormLColumns(), "date_upd", 1,
         "alter table `forml` add COLUMN `date_upd` timestamp not null  default CURRENT_TIMESTAMP after `date_ins`;"},
        // the first wanted column gets no position clause and no closing ";"
        {"price", WantedPriceColumns(), "last_norma", 3,
         "alter table `price` CHANGE COLUMN `last_norma` `last_norma` decimal(12,5)  not null  default 0 "},
        {"countersval", WantedCountersValColumns(), "type_input", 4,
         "alter table `countersval` CHANGE COLUMN `type_input` `type_input` tinyint(1)  not null  default 0 after `volume_sred`;"},
    };
    for (const Case& c : cases) {
        const int index = IndexOf(c.list, c.column);
        // Stops the test here, since an index of -1 would point before the start of the list.
        ASSERT_GE(index, 0) << c.column;
        EXPECT_EQ(ddl::UpgradeColumn(c.table, c.list, index, c.result == 1), c.statement);
    }
}

class Upgrade : public DmTest {
protected:
    // Builds a new upgrade each time, so the returned statements belong to this run alone. It also
    // checks that progress labels appear exactly when something was executed. No column hooks are
    // set.
    QStringList RunUpgrade() {
        TStructureUpgrade up(dm, dm.Registers());
        QStringList labels;
        up.OnLabel = [&labels](const QString& text) { labels << text; };
        up.Run();
        EXPECT_EQ(labels.isEmpty(), up.Executed.isEmpty());
        return up.Executed;
    }
    // Gives the type as the server words it, followed by " default " and the value if there is
    // one. An empty result means that the table has no such column, which the tests use to prove
    // that nothing was added.
    QString ColumnType(const QString& table, const QString& column) {
        for (const sql::ColumnInfo& c : sql::ListColumns(db.Conn(), table))
            if (c.name == column) return c.columnType + (c.defaultValue ? " default " + *c.defaultValue : QString());
        return {};
    }
};

// The baseline for the tests below: the fixture's database starts up to date, so any statement
// they see comes from their own damage to it.
TEST_F(Upgrade, CurrentDatabaseNeedsNothing) {
    EXPECT_EQ(RunUpgrade(), QStringList());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
}

TEST_F(Upgrade, OlderTablesGetExactlyTheirStatementsOnceAndTheKeyStaysAlone) {
    Sql({"alter table `setup` drop column `balance_mode`",
         "alter table `setup` drop column `olson`",
         "alter table `forml` modify `properties` varchar(100) not null default ''",
         "alter table `price` modify `last_norma` decimal(10,2) unsigned not null default 0",
         "alter table `countersval` alter column `type_input` drop default",
         "alter table `procedures` modify `id` bigint(20) unsigned not null auto_increment"});
    // The order is the upgrade's own, not that of the damage above: `olson` was dropped after
    // `balance_mode`, yet is added first.
    const QStringList expected = {
        "alter table `setup` add COLUMN `olson` tinyint(4)  not null  default 0 after `gisallpay`;",
        "alter table `setup` add COLUMN `balance_mode` tinyint(1)  not null  default 0 after `versionSQL`;",
        "alter table `price` CHANGE COLUMN `last_norma` `last_norma` decimal(12,5)  not null  default 0 ",
        "alter table `countersval` CHANGE COLUMN `type_input` `type_input` tinyint(1)  not null  default 0 after `volume_sred`;",
        "alter table `forml` CHANGE COLUMN `properties` `properties` text not null after `caption`;",
    };
    EXPECT_EQ(RunUpgrade(), expected);
    // These tables are changed without a question, unlike the pay file and the registers.
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(ColumnType("setup", "olson"), "tinyint(4) default 0");
    // The server writes the default with the column's scale, so a wanted 0 reads back as 0.00000.
    EXPECT_EQ(ColumnType("price", "last_norma"), "decimal(12,5) default 0.00000");
    EXPECT_EQ(ColumnType("countersval", "type_input"), "tinyint(1) default 0");
    EXPECT_EQ(ColumnType("forml", "properties"), "text");
    // the added columns stand where the list puts them
    QStringList names;
    for (const sql::ColumnInfo& c : sql::ListColumns(db.Conn(), "setup")) names << c.name;
    EXPECT_EQ(names.indexOf("olson"), names.indexOf("gisallpay") + 1);
    EXPECT_EQ(names.indexOf("balance_mode"), names.indexOf("versionSQL") + 1);
    // the differing key keeps its type, auto-increment and key
    auto id = db.Conn().Open("select `COLUMN_TYPE`, `EXTRA`, `COLUMN_KEY` from `information_schema`.`COLUMNS` "
                             "where `TABLE_SCHEMA`=database() and `TABLE_NAME`='procedures' and `COLUMN_NAME`='id'");
    EXPECT_EQ(id->AsString(0), "bigint(20) unsigned");
    EXPECT_EQ(id->AsString(1), "auto_increment");
    EXPECT_EQ(id->AsString(2), "PRI");
    // A second run must find no difference. If a default read back as 0.00000 did not count as the
    // wanted 0, the same statements would run at every start.
    EXPECT_EQ(RunUpgrade(), QStringList());
}

TEST_F(Upgrade, RegistersAskWithTheCountAndChangeOnlyOnYes) {
    TStructureUpgrade up(dm, dm.Registers());
    // The hooks supply wanted columns that the tables lack, so each one counts as a difference.
    // The first in a list gets no position clause and the second is placed after it.
    up.PayItems = [](TArrStrucDb& list) {
        list << WantedColumn("sum90", "decimal", 10, 2, false, "0") << WantedColumn("org90", "int", 5, 0, true, "0");
    };
    up.RegAccountsItems = [](TArrStrucDb& list) { list << WantedColumn("sum90", "decimal", 12, 2, false, "0"); };
    up.RegHousesItems = [](TArrStrucDb& list) {
        // The server rejects the second type, which leads the run into its error path after
        // `sum90` has already been added.
        list << WantedColumn("sum90", "decimal", 14, 2, false, "0") << WantedColumn("bad90", "nosuchtype", 5, 0, false, "0");
    };
    // One answer for each question, in the order pay, reg_accounts, reg_houses. The error box
    // comes fourth and has no answer queued.
    rec.answers = {mrYes, mrNo, mrYes};
    up.Run();
    ASSERT_EQ(rec.boxes.size(), 4u) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(rec.boxes[0].text, "Внести изменения в структуру файла оплаты \"pay\" (2)");
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Confirmation);
    EXPECT_EQ(rec.boxes[1].text, "Внести изменения в структуру регистра \"reg_accounts\" (1)");
    // the failed statement is counted and reported with the server's message
    EXPECT_EQ(rec.boxes[2].text, "Внести изменения в структуру регистра \"reg_houses\" (2)");
    EXPECT_EQ(rec.boxes[3].kind, MsgDlgType::Error);
    EXPECT_TRUE(rec.boxes[3].text.startsWith(CapError + ' ')) << rec.boxes[3].text;
    EXPECT_TRUE(rec.boxes[3].text.contains("nosuchtype")) << rec.boxes[3].text;
    // Holds the statements that were sent, including the rejected one; the refused reg_accounts
    // contributes none.
    const QStringList expected = {
        "alter table `pay` add COLUMN `sum90` decimal(10,2)  not null  default 0 ",
        "alter table `pay` add COLUMN `org90` int(5)  not null  default 0 after `sum90`;",
        "alter table `reg_houses` add COLUMN `sum90` decimal(14,2)  not null  default 0 ",
        "alter table `reg_houses` add COLUMN `bad90` nosuchtype not null  default 0 after `sum90`;",
    };
    EXPECT_EQ(up.Executed, expected);
    EXPECT_EQ(ColumnType("pay", "org90"), "int(5) default 0");
    EXPECT_EQ(ColumnType("reg_accounts", "sum90"), "");
    // The server commits each alter by itself, so the failure of `bad90` does not take back
    // `sum90`.
    EXPECT_EQ(ColumnType("reg_houses", "sum90"), "decimal(14,2) default 0.00");

    // the question comes again at the next start for the table left as it was
    rec.Clear();
    // One answer is enough: pay now matches its list, and the reg_houses hook is left unset
    // because `bad90` is still missing and would raise its question again.
    rec.answers = {mrNo};
    TStructureUpgrade again(dm, dm.Registers());
    again.PayItems = up.PayItems;
    again.RegAccountsItems = up.RegAccountsItems;
    again.Run();
    EXPECT_EQ(rec.Texts(), QStringList{"Внести изменения в структуру регистра \"reg_accounts\" (1)"});
    EXPECT_TRUE(again.Executed.isEmpty());
}

// With no hooks set, the wanted register columns are those the data module holds after
// InitListNacService, which is called before the upgrade is built.
TEST_F(Upgrade, RegisterListsComeFromTheDataModule) {
    Sql({"alter table `reg_accounts` drop column `peni_pay`"});
    dm.InitListNacService();
    rec.answers = {mrYes};
    TStructureUpgrade up(dm, dm.Registers());
    up.Run();
    EXPECT_EQ(rec.Texts(), QStringList{"Внести изменения в структуру регистра \"reg_accounts\" (1)"});
    EXPECT_EQ(up.Executed, QStringList{"alter table `reg_accounts` add COLUMN `peni_pay` decimal(12,2)  not null  "
                                       "default 0 after `peni_recalc`;"});
    EXPECT_EQ(ColumnType("reg_accounts", "peni_pay"), "decimal(12,2) default 0.00");
}

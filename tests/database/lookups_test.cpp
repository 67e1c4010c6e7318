/*
 * Checks the lookups of the data module against rows that each database test inserts first: single
 * fields by key, trees, display names, sums, typed constants, accounts and meters. The expected
 * values follow from those rows together with what the base already holds, so a changed insert
 * means recalculating the checks below it. Failures are told apart by their route: an empty or
 * zero result, a recorded message box, or an exception. The last test covers rules that work on a
 * data module without a connection.
 */
#include "dm_fixture.h"

#include "common/captions.h"
#include "platform/tdatetime.h"

class Lookups : public DmTest {};

TEST_F(Lookups, RecordsByAliasIdAndCondition) {
    // The doubled quote is SQL escaping: the stored alias is x'y, which the lookups below ask for
    // as X'Y.
    Sql({"insert into `reports` (`id`, `alias`, `name`) values (501, 'PayList', 'Ведомость'), (502, 'x''y', 'Кавычка')"});
    EXPECT_EQ(dm.FindRecord("alias", "REPORTS", "paylist", "name"), QStringLiteral("Ведомость"));
    EXPECT_EQ(dm.FindRecord("id", "reports", "502", "name"), QStringLiteral("Кавычка"));
    EXPECT_EQ(dm.FindRecord("alias", "reports", "X'Y", "name"), QStringLiteral("Кавычка"));  // bound, not inlined
    EXPECT_EQ(dm.FindRecord("alias", "reports", "", "name"), "");
    EXPECT_EQ(dm.FindRecord("alias", "reports", "' or '1'='1", "name"), "");
    EXPECT_EQ(dm.FindReport("alias", "PAYLIST", "id"), "501");
    EXPECT_TRUE(dm.OkReport("paylist"));
    EXPECT_FALSE(dm.OkReport(""));
    EXPECT_EQ(dm.FindRecordS("reports", {{"id", 501}}, "alias"), "PayList");
    EXPECT_EQ(dm.FindRecordS("reports", {{"alias", "X'Y"}}, "id"), "502");  // bound, not inlined
    EXPECT_EQ(dm.FindRecordWhere("reports", "`id`=501", "alias"), "PayList");
    EXPECT_EQ(dm.ReadField("reports", "name", {{"id", 999}}), "");
    // True means that no row has the key yet, so the existing PayList gives false and the injected
    // text, matched as a plain value, gives true.
    EXPECT_FALSE(dm.IsUniqueKey("reports", {{"alias", "PayList"}}));
    EXPECT_TRUE(dm.IsUniqueKey("reports", {{"alias", "' or '1'='1"}}));
    EXPECT_TRUE(rec.boxes.empty());

    // Errors of the catching routines: FindRecordS in the error box with LastError, ReadField in a plain box.
    EXPECT_EQ(dm.FindRecordS("reports", {{"nothing", 1}}, "name"), "");
    EXPECT_FALSE(dm.LastError().isEmpty());
    // The caption must be in place before the failing call, as the box text is put together from
    // it, the quoted table name as the caller spelled it, and the server's message.
    shell.Captions.insert("ErrReadTableEntries", QStringLiteral("Ошибка чтения "));
    EXPECT_EQ(dm.ReadField("Reports", "nothing", {}), "");
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Custom);
    EXPECT_TRUE(rec.boxes[1].text.startsWith(QStringLiteral("Ошибка чтения \"Reports\" Unknown column")));
    // The other lookups let the error reach the caller.
    EXPECT_THROW(dm.IsUniqueKey("reports", {{"nothing", 1}}), sql::Error);
}

TEST_F(Lookups, TreesNamesAndSums) {
    // In `sector` the parents lead 12 to 11 to 10 to 0, so 10 is the root of 12. Rows 20 and 21
    // are each other's parent and never reach 0.
    Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values (5, 'Ленина', 12, 'а')",
         "insert into `sector` (`id`, `parent`, `isfolder`, `name`) values (10,0,1,'Top'),(11,10,1,'Mid'),(12,11,2,'Leaf'),"
         "(20,21,1,'LoopA'),(21,20,1,'LoopB')",
         "insert into `org` (`id`, `name`, `name_short`) values (77, 'ООО Вода', 'Вода')",
         "insert into `listings` (`alias`, `code`, `name`, `name_short`, `comment`) values "
         "('prper', 3, 'Перерасчёт', 'Пер', 'c1'), ('Place', 2, 'Кухня', 'Кух', 'у окна')"});
    EXPECT_EQ(dm.NameItem("5", "houses", "street,home"), QStringLiteral("Ленина 12"));
    EXPECT_EQ(dm.NameItem("5", "houses", "street, home"), QStringLiteral("Ленина 12"));  // no empty column
    EXPECT_EQ(dm.NameItem("5", "houses", ""), "");
    // The house letter follows the number without a space, unlike the listed fields of NameItem,
    // which are joined by one.
    EXPECT_EQ(dm.FindName(5, "houses"), QStringLiteral("Ленина 12а"));
    EXPECT_EQ(dm.NameAddresHouse("5"), QStringLiteral("Ленина 12а"));
    EXPECT_EQ(dm.GetRootItem(12, "sector"), 10);
    EXPECT_EQ(dm.GetRootItem(20, "sector"), 0);  // a loop ends after 50 reads
    EXPECT_EQ(dm.GetRootItem(999, "sector"), 0);
    EXPECT_EQ(dm.GetParentItem(12, "sector").Parent, 11);
    EXPECT_EQ(dm.NameOrg(77, true), QStringLiteral("Вода"));
    // A missing id yields a readable text that carries the id, not an empty string, so callers
    // can't detect a miss by testing for empty.
    EXPECT_EQ(dm.NameOrg(78, false), QStringLiteral("Нет в спр.организаций (78)"));
    EXPECT_EQ(dm.NameEdiz(999, false), QStringLiteral("Нет в спр. едизм. (999)"));
    EXPECT_EQ(dm.NameUSLUGA(999, false), QStringLiteral("Нет в спр (999)"));
    EXPECT_EQ(dm.NamePrich("3"), QStringLiteral("Перерасчёт"));
    struct Case { const char* field; QString want; };
    const Case cases[] = {{"", QStringLiteral("Кухня")}, {"short", QStringLiteral("Кух")}, {"key", "2"},
                          {"code", "2"}, {"comment", QStringLiteral("у окна")}};
    // The last argument picks the column: empty gives the full name, and both "key" and "code"
    // give the code. An unknown code gives an empty string, without a placeholder text.
    for (const auto& c : cases) EXPECT_EQ(dm.NameEnum("place", "2", c.field), c.want) << c.field;
    EXPECT_EQ(dm.NameEnum("place", "9", ""), "");
    // The 1.0 is the part the base already contributes to the ids of `org`; the row inserted above
    // adds 77. A filter that matches nothing sums to 0.
    EXPECT_DOUBLE_EQ(dm.SumField("org", "id", {}), 1.0 + 77.0);
    EXPECT_DOUBLE_EQ(dm.SumField("org", "id", {{"id", 1000}}), 0.0);
}

TEST_F(Lookups, ConstantsConvertByTheirType) {
    Sql({"insert into `constant` (`alias`, `type`, `dec`, `value`) values "
         "('f2', 'N', 2, '7'), ('i0', 'N', 0, '12'), ('bad', 'N', 0, '1x'), ('flag', 'L', 0, 'yes'), "
         "('day', 'D', 0, ''), ('when', 'D', 0, '15.03.2020'), ('txt', 'C', 0, 'Текст'), ('PERCENT', 'N', 0, '5')"});
    EXPECT_TRUE(dm.IsConstant("percent"));
    EXPECT_TRUE(dm.IsConstant("Percent"));
    EXPECT_FALSE(dm.IsConstant("nothing"));
    // The decimals column decides the kind of a numeric constant, not the text: '7' with 2
    // decimals is a Float, '12' with 0 is an Integer. Text that isn't a number, such as '1x',
    // reads as 0.
    const Value f2 = dm.GetConstant("F2");
    EXPECT_EQ(f2.Kind(), ValueKind::Float);
    EXPECT_DOUBLE_EQ(f2.ToNumber(), 7.0);
    EXPECT_EQ(dm.GetConstant("i0").Kind(), ValueKind::Integer);
    EXPECT_EQ(dm.GetConstant("i0").ToInteger(), 12);
    EXPECT_EQ(dm.GetConstant("bad").ToInteger(), 0);
    EXPECT_TRUE(dm.GetConstant("flag").ToLogical());
    EXPECT_EQ(dm.GetConstant("day").Kind(), ValueKind::Date);
    // An empty date stays a Date with the raw value 0, so a reader has to test for 0 and not for
    // another kind.
    EXPECT_DOUBLE_EQ(dm.GetConstant("day").RawFloat(), 0.0);
    EXPECT_DOUBLE_EQ(dm.GetConstant("when").RawFloat(), tdt::EncodeDate(2020, 3, 15));
    EXPECT_EQ(dm.GetConstant("txt").RawText(), QStringLiteral("Текст"));
    EXPECT_EQ(dm.GetConstant("unknown").ToInteger(), 0);
}

TEST_F(Lookups, AccountsAddressesAndMeters) {
    // Account 40 is open and 41 closed, both in house 7. Of the meters of account 40, number 2 has
    // a real end date, while '0000-00-00' and '1899-12-30' both stand for no end.
    Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`, `flras`) values (7, 'Мира', 3, '', 1)",
         "insert into `accounts` (`id`, `code`, `addres`, `flat`, `flat_alpha`, `close_is`) values "
         "(40, '0000000123', 7, 15, 'б', 0), (41, '0000000124', 7, 16, '', 1)",
         "insert into `counters` (`id`, `idowner`, `service`, `date_end`) values (1, 40, 6, '0000-00-00'), "
         "(2, 40, 6, '2020-01-31'), (3, 40, 8, '1899-12-30')",
         "insert into `countersval` (`idowner`, `date_month`) values (1, '2020-01-01'), (1, '2020-02-01'), (3, '2020-02-01')"});
    std::unique_ptr<sql::Dataset> acc;
    // Ret_acc has to turn "123" into the stored code 0000000123 for this to match; a longer
    // number, like the twelve digits below, comes back unchanged.
    EXPECT_TRUE(dm.FindAcc(acc, TDMform::Ret_acc("123", true), "code"));
    EXPECT_EQ(acc->AsInteger("id"), 40);
    EXPECT_EQ(acc->AsInteger("sdm_flras"), 1);
    EXPECT_EQ(acc->AsString("street"), QStringLiteral("Мира"));
    EXPECT_FALSE(dm.FindAcc(acc, "123' or '1'='1", "code"));
    EXPECT_TRUE(dm.FindAcc(acc, "41", "id"));
    EXPECT_EQ(TDMform::Ret_acc("123456789012", true), "123456789012");
    EXPECT_EQ(dm.NameAddresAcc("0000000123", ", кв."), QStringLiteral("Мира 3, кв.15б"));
    EXPECT_EQ(dm.NameAddresAcc("999", ","), QStringLiteral("Не найден адрес по л/с 999"));
    // Two accounts were inserted, but the closed one is left out.
    EXPECT_EQ(dm.CountLs(), 1);
    EXPECT_EQ(dm.FindRecordQ(acc, "accounts", {{"code", "0000000124"}}, "id"), 41);
    // With "count" as the field the result is the number of matching rows, 1 here, and not a value
    // from the row, whose id is 7.
    EXPECT_EQ(dm.FindRecordQ(acc, "houses", {{"id", 7}}, "count"), 1);
    // KolCount skips the ended meter 2 and gives 1 for service 6, whereas CountPU below includes
    // it and gives 2. Passing -1 as the service takes in all three meters.
    EXPECT_EQ(dm.KolCount("40", 6), 1);
    EXPECT_EQ(dm.KolCount("40", 8), 1);
    EXPECT_EQ(dm.KolValCount("40", 6), 2);
    EXPECT_EQ(dm.CountPU("0000000123", 6), 2);
    EXPECT_EQ(dm.CountPU("0000000123", -1), 3);
    EXPECT_EQ(dm.RetFieldType("accounts", "code"), "C");
    EXPECT_EQ(dm.RetFieldType("accounts", "space_total"), "F");
    EXPECT_EQ(dm.RetFieldType("counters", "date_end"), "D");
}

TEST(LookupRules, PureRoutines) {
    // 150 less 120 gives 30; the last argument set to 1 turns the sign.
    EXPECT_DOUBLE_EQ(TDMform::NumberCount(0, 0, 150, 120, 0), 30);
    EXPECT_DOUBLE_EQ(TDMform::NumberCount(0, 0, 150, 120, 1), -30);
    MapShell shell;
    TDMform dm(shell);
    // The work date is the reference for the checks below: a check on 10 February lies before 1
    // March and counts as off, one on 10 March doesn't. A second date of 20 February, later than
    // the check, also gives false; 0 there means no such date.
    dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1));
    EXPECT_TRUE(dm.DateCountOff(tdt::EncodeDate(2020, 2, 10), 0));
    EXPECT_FALSE(dm.DateCountOff(0, 0));  // check date 30.12.1899
    EXPECT_FALSE(dm.DateCountOff(tdt::EncodeDate(2020, 3, 10), 0));
    EXPECT_FALSE(dm.DateCountOff(tdt::EncodeDate(2020, 2, 10), tdt::EncodeDate(2020, 2, 20)));
    const QString code = dm.RetCodeString(12, "");
    EXPECT_EQ(code.size(), 12);
    for (QChar c : code) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    const QString suffixed = dm.RetCodeString(12, "77");
    // The suffix is part of the requested length: ten generated characters and "77" make 12.
    EXPECT_EQ(suffixed.size(), 12);
    EXPECT_TRUE(suffixed.endsWith("77"));
    EXPECT_NE(dm.RetCodeString(12, ""), dm.RetCodeString(12, ""));  // one generator, not reseeded per call
}

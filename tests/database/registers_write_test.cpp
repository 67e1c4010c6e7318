// The charged services and their column texts, the wanted columns of the registers and of pay, and the
// register writers.
#include "common/convert_error.h"
#include "dm_fixture.h"
#include "support/author.h"

namespace {

// Gives the register cases three helpers on top of DmTest. The cases prepare and read back data on
// the test's own connection `db`, while the calls under test go through the module `dm`. A value
// read back here therefore also shows that the module committed its write.
class RegistersTest : public DmTest {
protected:
    // Makes exactly the given services the charged ones: all flags are cleared first, so a second
    // call replaces the earlier set. `ids` goes straight into an SQL `in (...)` list and so must
    // be comma-separated numbers. The rows come from MariaDB's sequence table for 1 to 400, so an
    // id outside that range adds nothing; `Charged("0")` is how a case asks for no charged
    // service. The insert is a plain one: it adds new rows and does not switch an existing service
    // back on.
    void Charged(const char* ids) {
        Sql({"update `services` set `flag_nac`=0"});
        db.Conn().Execute(QStringLiteral("insert into `services` (`id`, `name`, `flag_nac`) select seq, 'x', 1 from "
                                         "seq_1_to_400 where seq in (%1)")
                              .arg(QString::fromLatin1(ids)));
        // The module reads the services on a connection of its own, so the rows must be committed
        // before it reloads its list.
        db.Conn().Commit();
        dm.InitListNacService();
    }

    // Joins the names in list order, so one comparison checks the set of columns, their order and
    // that nothing extra was left in the list.
    static QString Names(const TArrStrucDb& list) {
        QStringList out;
        for (const TStrucDb& f : list) out << f.Name;
        return out.join(',');
    }

    // Returns the first column of the first row as text, so the query must give a row. Callers
    // wrap decimals in `concat` to get the column's full scale, as in "11.00".
    QString Value(const QString& sql) { return db.Conn().Open(sql)->AsString(0); }
};

TEST_F(RegistersTest, ChargedServicesAndTheirColumnTexts) {
    EXPECT_EQ(dm.InitListNacService(), 0);
    EXPECT_EQ(dm.Registers().BalanceColumns(), "");
    EXPECT_EQ(dm.Registers().SumExpression(), "");
    // The ids are given out of order on purpose: the list must come back ascending, and each
    // column text follows that same order.
    Charged("300, 4, 1");
    EXPECT_EQ(static_cast<int>(dm.Registers().NacServices().size()), 3);
    EXPECT_EQ(dm.Registers().NacServices(), (std::vector<int>{1, 4, 300}));
    EXPECT_EQ(dm.Registers().BalanceColumns(), "`balance1`,`balance4`,`balance300`");
    EXPECT_EQ(dm.Registers().SumColumns(), "`sum1`,`sum4`,`sum300`");
    EXPECT_EQ(dm.Registers().SumExpression(), "`sum1`+`sum4`+`sum300`");
    EXPECT_EQ(dm.Registers().BalanceAssignments(), "`balance1`=:balance1,`balance4`=:balance4,`balance300`=:balance300");
    EXPECT_TRUE(dm.FindNacService(300));  // a full integer, not cut to a byte
    // 300 cut to a byte would be 300 - 256 = 44, so a narrowed comparison would find this service.
    EXPECT_FALSE(dm.FindNacService(44));
}

TEST_F(RegistersTest, WantedRegisterColumns) {
    // A structure text holds one column per line. The doubled backslashes leave `\r\n` for the
    // server to turn into real line breaks. `code` has no Periodic mark, so it must not reach the
    // register's wanted columns.
    Sql({"update `files` set `structure`=concat_ws('\\r\\n', "
         "'\"Name\"=\"space_total\",\"Type\"=\"N\",\"Len\"=\"10\",\"Dec\"=\"2\",\"Periodic\"=\"y\";', "
         "'\"Name\"=\"code\",\"Type\"=\"C\",\"Len\"=\"10\";', "
         "'\"Name\"=\"num_reg\",\"Type\"=\"N\",\"Len\"=\"3\",\"Periodic\"=\"y\",\"Unsigned\"=\"y\";') "
         "where `alias`='accounts'",
         "update `files` set `structure`=concat_ws('\\r\\n', "
         "'\"Name\"=\"kolkv\",\"Type\"=\"N\",\"Len\"=\"5\",\"Periodic\"=\"y\";', "
         "'\"Name\"=\"heated\",\"Type\"=\"L\",\"Len\"=\"1\",\"Periodic\"=\"y\",\"Unsigned\"=\"y\";') "
         "where `alias`='houses'"});
    Charged("1, 4");
    TArrStrucDb list;
    // With 0 the list is built in three parts: the periodic columns of the structure, four fixed
    // peni columns, then five columns for each charged service. Services 1 and 4 give 2 + 4 + 2 *
    // 5 = 16 names.
    dm.RetRegAccountsItems(0, list);
    EXPECT_EQ(Names(list), "space_total,num_reg,peni_sum,peni_month,peni_recalc,peni_pay,tarif1,balance1,sum1,volume1,"
                           "org1,tarif4,balance4,sum4,volume4,org4");
    struct Col {
        int index;
        const char* type;
        int len, dec;
        bool isUnsigned;
    } accounts[] = {{0, "decimal", 10, 2, false}, {1, "int", 3, 0, true},    {2, "decimal", 12, 2, false},
                    {6, "decimal", 12, 5, true},  {7, "decimal", 10, 2, false}, {8, "decimal", 10, 2, false},
                    {9, "decimal", 12, 5, false}, {10, "int", 5, 0, true}};
    for (const Col& c : accounts) {
        SCOPED_TRACE(list[c.index].Name.toStdString());
        EXPECT_EQ(list[c.index].Type, c.type);
        EXPECT_EQ(list[c.index].Len, c.len);
        EXPECT_EQ(list[c.index].Dec, c.dec);
        EXPECT_EQ(list[c.index].Unsigned, c.isUnsigned);
        EXPECT_EQ(list[c.index].Default, "0");
        EXPECT_FALSE(list[c.index].Nullable);
    }
    // The same list is passed again without being emptied, so the call itself must drop the 16
    // earlier entries. With 1 only the periodic columns remain.
    dm.RetRegAccountsItems(1, list);
    EXPECT_EQ(Names(list), "space_total,num_reg");

    // Houses get six fixed total columns and four for each service, so service 1 starts at index 2
    // + 6 = 8. Unlike in the accounts register, the length of an N column is widened: 5 becomes 7.
    dm.RetRegHousesItems(0, list);
    EXPECT_EQ(Names(list), "kolkv,heated,balance,balancek,balanced,sum,recalc,pay,balance1,sum1,recalc1,pay1,balance4,"
                           "sum4,recalc4,pay4");
    EXPECT_EQ(list[0].Len, 7);  // an N column grows by 2
    EXPECT_EQ(list[0].Type, "int");
    EXPECT_EQ(list[1].Type, "tinyint");
    EXPECT_EQ(list[1].Default, "0");
    EXPECT_TRUE(list[1].Unsigned);
    EXPECT_FALSE(list[8].Unsigned);  // balance<N>
    EXPECT_TRUE(list[9].Unsigned);   // sum<N>
    dm.RetRegHousesItems(1, list);
    EXPECT_EQ(Names(list), "kolkv,heated");
}

TEST_F(RegistersTest, WantedPayColumns) {
    Charged("3, 7");
    TArrStrucDb list;
    // Pay takes two columns for each charged service, a signed decimal sum and an unsigned int
    // org, so a negative payment fits.
    dm.RetPayItems(list);
    EXPECT_EQ(Names(list), "sum3,org3,sum7,org7");
    EXPECT_EQ(list[0].Type, "decimal");
    EXPECT_FALSE(list[0].Unsigned);
    EXPECT_EQ(list[1].Type, "int");
    EXPECT_EQ(list[1].Len, 5);
    EXPECT_TRUE(list[1].Unsigned);
    Charged("0");
    dm.RetPayItems(list);
    EXPECT_TRUE(list.isEmpty());  // no charged service: no stale columns left
}

// The fresh information base holds every wanted register column: month closing and the upgrade find nothing
// to add.
TEST_F(RegistersTest, FreshBaseHoldsTheWantedColumns) {
    dm.InitListNacService();
    for (const char* table : {"reg_accounts", "reg_houses"}) {
        SCOPED_TRACE(table);
        TArrStrucDb wanted, server;
        if (QLatin1String(table) == QLatin1String("reg_accounts")) dm.RetRegAccountsItems(0, wanted);
        else dm.RetRegHousesItems(0, wanted);
        dm.ServerColumns(table, server);
        // The check runs one way: every wanted column must exist on the server with the same type
        // and size, while further server columns are accepted.
        for (const TStrucDb& w : wanted) {
            SCOPED_TRACE(w.Name.toStdString());
            const int i = FieldIndex(w.Name, server);
            // An ASSERT leaves the test body at once, so `server[i]` below is never read with a
            // negative index.
            ASSERT_GE(i, 0);
            EXPECT_EQ(server[i].Type, w.Type);
            EXPECT_EQ(server[i].Len, w.Len);
            EXPECT_EQ(server[i].Dec, w.Dec);
        }
    }
}

TEST_F(RegistersTest, AddValues) {
    Sql({"alter table `reg_accounts` add `sum1` decimal(10,2) NOT NULL default 0, "
         "add `sum2` decimal(10,2) NOT NULL default 0",
         "insert into `reg_accounts` (`id`, `idowner`, `date`, `sum1`, `sum2`) values (7, 1, '202001', 1, 2), "
         "(8, 1, '202002', 1, 2)"});
    // Names and values are paired by position and added to what is stored: 1 + 10 = 11 and 2 +
    // 5.25 = 7.25. The returned number is neither a row count nor a success flag. In these calls
    // it is the number of pairs less one: two names give 1, one name gives 0, and the refused call
    // on `no_table` still carries 1. Success has to be read from Refused().
    EXPECT_EQ(dm.AddValues("reg_accounts", "sum1, sum2", "10,5.25", "`id`=7").Value(), 1);
    EXPECT_EQ(Value("select concat(`sum1`, '/', `sum2`) from `reg_accounts` where `id`=7"), "11.00/7.25");
    EXPECT_EQ(dm.AddValues("reg_accounts", "sum1", "-1", "`id`=8").Value(), 0);
    EXPECT_EQ(Value("select concat(`sum1`) from `reg_accounts` where `id`=8"), "0.00");
    // A value that is not a plain number is bound, never written into the statement.
    EXPECT_EQ(dm.AddValues("reg_accounts", "sum2", "1; drop table pay", "`id`=8").Value(), 0);
    EXPECT_TRUE(dm.IsTable("pay"));
    EXPECT_TRUE(rec.Texts().isEmpty());

    // Two names against one value is treated as a mistake of the caller and throws, whereas an
    // error from the server comes back as a refused result.
    try {
        (void)dm.AddValues("reg_accounts", "a,b", "1", "`id`=7");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Неравное число параметров!");
    }
    const ModelResult<int> refused = dm.AddValues("no_table", "a,b", "1,2", "1");
    EXPECT_EQ(refused.Value(), 1);
    ASSERT_TRUE(refused.Refused());
    EXPECT_TRUE(refused.Message().contains("\"no_table\"!!!\n\r"));
    EXPECT_TRUE(rec.Texts().isEmpty());  // the caller shows it
}

TEST_F(RegistersTest, InsertRegAccountsReturnsTheNewIdOrZero) {
    // The new row takes its author from the module, not from an argument, so it is set before the
    // insert and read back as the last part of "12/202001/3".
    SetAuthorId(dm, 3);
    const int id = dm.InsertRegAccounts("12", "202001").Value();
    EXPECT_GT(id, 0);
    // Committed: another connection sees it.
    EXPECT_EQ(Value(QStringLiteral("select concat(`idowner`, '/', `date`, '/', `author`) from `reg_accounts` "
                                   "where `id`=%1")
                        .arg(id)),
              "12/202001/3");
    Sql({"rename table `reg_accounts` to `reg_old`"});
    const ModelResult<int> refused = dm.InsertRegAccounts("12", "202002");
    ASSERT_TRUE(refused.Refused());
    EXPECT_TRUE(refused.Message().contains("reg_accounts")) << refused.Message().toStdString();
    EXPECT_TRUE(rec.Texts().isEmpty());  // the caller shows it
}

TEST_F(RegistersTest, ClearingAndReplacing) {
    // Charging a service only sets its flag; it adds no columns to the tables. The columns of
    // service 2 are therefore created by hand before the writers are called.
    Charged("2");
    Sql({"alter table `reg_houses` add `balance2` decimal(12,2) NOT NULL default 0, add `sum2` decimal(12,2) NOT NULL "
         "default 0, add `recalc2` decimal(12,2) NOT NULL default 0, add `pay2` decimal(12,2) NOT NULL default 0",
         "insert into `reg_houses` (`idowner`, `date`, `balance`, `sum`, `pay`, `sum2`, `pay2`) values "
         "(1, '202001', 5, 6, 7, 8, 9), (2, '202002', 5, 6, 7, 8, 9)",
         "alter table `pay` add `sum2` decimal(10,2) NOT NULL default 0, add `org2` int(5) unsigned NOT NULL default 0",
         "insert into `pay` (`id`, `idowner`, `sum`, `sum2`, `org2`) values (4, 1, 10, 10, 3)",
         "alter table `reg_accounts` add `volume2` decimal(12,5) NOT NULL default 0, add `sum2` decimal(10,2) NOT "
         "NULL default 0",
         "insert into `reg_accounts` (`id`, `idowner`, `date`) values (1, 1, '202001')"});

    EXPECT_TRUE(dm.ClearRegHouses("202001").Ok());
    // The seeded amounts are all positive and add up to 5 + 6 + 7 + 8 + 9 = 35, so a total of zero
    // shows that each was cleared. The other month must keep its 35.
    EXPECT_EQ(Value("select concat(`balance`+`sum`+`pay`+`sum2`+`pay2`) from `reg_houses` where `date`='202001'"), "0.00");
    EXPECT_EQ(Value("select concat(`balance`+`sum`+`pay`+`sum2`+`pay2`) from `reg_houses` where `date`='202002'"), "35.00");

    // Only the service sums of the payment are zeroed: its total `sum` and the organisation in
    // `org2` stay.
    EXPECT_TRUE(dm.ClearPay("4").Ok());
    EXPECT_EQ(Value("select concat(`sum`, '/', `sum2`, '/', `org2`) from `pay` where `id`=4"), "10.00/0.00/3");
    // The caller passes ready assignment text, including the comma after the last assignment.
    EXPECT_TRUE(dm.ReplacePaySub("4", "`sum2`=4.5,").Ok());
    EXPECT_EQ(Value("select concat(`sum2`) from `pay` where `id`=4"), "4.50");

    // The service number selects the column, `volume2` or `sum2`, and the name and value pairs
    // select the row.
    EXPECT_TRUE(dm.ReplaceVolume(2, {{"id", 1}}, 12.34567).Ok());
    EXPECT_TRUE(dm.ReplaceSum(2, {{"id", 1}}, 99.5).Ok());
    EXPECT_EQ(Value("select concat(`volume2`, '/', `sum2`) from `reg_accounts` where `id`=1"), "12.34567/99.50");
    EXPECT_TRUE(rec.Texts().isEmpty());
    // A service without register columns: the write is refused with the server's text, shown by its caller.
    for (const WriteResult& r : {dm.ReplaceVolume(300, {{"id", 1}}, 1), dm.ReplaceSum(300, {{"id", 1}}, 1)}) {
        EXPECT_TRUE(r.Refused());
        EXPECT_FALSE(ShowResult(nullptr, r));
    }
    EXPECT_EQ(rec.Texts().size(), 2);

    // No charged service: nothing to clear, no statement is sent.
    Charged("0");
    EXPECT_TRUE(dm.ClearPay("4").Ok());
    EXPECT_EQ(rec.Texts().size(), 2);
}

TEST_F(RegistersTest, AddRecalcBindsItsTexts) {
    SetAuthorId(dm, 2);
    // AddRecalc compares the month of the entry with `date_calc`, so March 2020 is made the open
    // month for "202003" to be accepted.
    Sql({"update `setup` set `date_calc`='2020-03-01' where `id`=1"});
    TInfoRecalc info;
    info.Date = "202003";
    info.Sum = -12.5;
    info.Nds = 2.08;
    info.Proc = 50;
    info.Service = 300;
    info.Reason = 4;
    info.Order = 9;
    // A TDateTime counts days from 30 December 1899, and its fraction is the time of day, so .5 is
    // noon.
    info.DateExec = 43900.5;  // 2020-03-10 12:00
    info.Period = "с 01.02 по 29.02";
    // The quotes and the backslash would end or alter a literal pasted into the statement; the
    // text must be read back unchanged.
    info.Comment = "O'Brien \\ \"ошибка\"";
    EXPECT_TRUE(dm.AddRecalc("15", info).Ok());
    EXPECT_TRUE(rec.Texts().isEmpty());
    auto ds = db.Conn().Open("select `idowner`, `date`, concat(`sum`) as `sum`, concat(`nds`) as `nds`, "
                             "concat(`Proc`) as `Proc`, `Service`, `Reason`, `Order`, concat(`Date_exec`) as `Date_exec`, "
                             "`Period`, `Comment`, `author` from `recalc`");
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString("idowner"), "15");
    EXPECT_EQ(ds->AsString("date"), "202003");
    EXPECT_EQ(ds->AsString("sum"), "-12.50");
    EXPECT_EQ(ds->AsString("nds"), "2.08");
    EXPECT_EQ(ds->AsString("Proc"), "50.00");
    EXPECT_EQ(ds->AsString("Service"), "300");
    EXPECT_EQ(ds->AsString("Reason"), "4");
    EXPECT_EQ(ds->AsString("Order"), "9");
    EXPECT_EQ(ds->AsString("Date_exec"), "2020-03-10 12:00:00");
    EXPECT_EQ(ds->AsString("Period"), info.Period);
    EXPECT_EQ(ds->AsString("Comment"), info.Comment);
    EXPECT_EQ(ds->AsString("author"), "2");

    // A month the base has closed since takes no recalculation.
    Sql({"update `setup` set `date_calc`='2020-04-01' where `id`=1"});
    EXPECT_FALSE(ShowResult(nullptr, dm.AddRecalc("15", info)));
    EXPECT_EQ(rec.Texts(), QStringList{"Месяц 03.2020 закрыт: изменение не записано."});
    EXPECT_EQ(db.Conn().Open("select count(*) from `recalc`")->AsInteger(0), 1);
    rec.Clear();

    // The month is opened again first. Otherwise the refusal for a closed month would come up
    // instead of the error for the dropped table.
    Sql({"update `setup` set `date_calc`='2020-03-01' where `id`=1", "drop table `recalc`"});
    EXPECT_FALSE(ShowResult(nullptr, dm.AddRecalc("15", info)));
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"Recalc\". "));
}

}  // namespace

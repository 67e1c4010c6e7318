// Templates, icon sets and pictures, counts and keys of tables, deletion, related records, changes of an
// account's service list, the account cursor, the last period of a report and the name tables.
#include "dm_fixture.h"
#include "support/author.h"

namespace {

// Runs the general table services of dm against a test database: the tests seed rows through Sql,
// call dm, then compare the returned value or the stored row. Value takes the first column of a
// query's result as text, so a write is confirmed by a separate read instead of by the method's
// own answer. rec collects the messages that were shown, so its count tells whether a call
// reported a problem itself or left that to its caller. The name tables at the end are static
// functions and need no database.
class ServicesTest : public DmTest {
protected:
    QString Value(const QString& sql) { return db.Conn().Open(sql)->AsString(0); }
};

TEST_F(ServicesTest, TemplatesAndIconsAreReadAsBytes) {
    Sql({"insert into `template` (`alias`, `name`, `type`, `template`) values "
         "('act', 'Акт', 'TEMP', x'00FF01'), ('ad', 'Реклама', 'recl', 'text')",
         "update `ico` set `ico`=x'0102030405' where `alias`='Ico16'"});
    EXPECT_EQ(dm.GetTemplate("act", "name"), "Акт");
    // An empty alias gives an empty text without a message. The single message counted below
    // therefore belongs to "ad", whose row exists but has type recl.
    EXPECT_EQ(dm.GetTemplate("", "name"), "");
    EXPECT_EQ(dm.GetTemplate("ad", "name"), "");  // not a report template
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].endsWith(" \"ad\"!!!"));
    EXPECT_THROW(dm.GetTemplate("act", "no`column"), sql::Error);  // the column name stays one identifier

    QByteArray bytes;
    EXPECT_TRUE(dm.ReadTemplateXLS("act", bytes));
    // The stored value begins with a zero byte, so a reader that treated it as a terminated string
    // would return nothing.
    EXPECT_EQ(bytes, QByteArray::fromHex("00FF01"));
    bytes = "keep";
    // Pasted into a statement, this alias would close the literal and match any row. It has to be
    // compared as a plain value, and a failed read leaves the caller's buffer as it was.
    EXPECT_FALSE(dm.ReadTemplateXLS("x\" or \"1", bytes));
    EXPECT_EQ(bytes, "keep");

    // Alias and type are matched without regard to case: the row was stored as ad and recl.
    EXPECT_TRUE(dm.LoadTemplate("AD", "RECL", bytes));
    EXPECT_EQ(bytes, "text");
    EXPECT_FALSE(dm.LoadTemplate("Missing", "temp", bytes));
    EXPECT_TRUE(rec.Texts().last().endsWith(" \"Missing\"!!!"));

    // The result is the number of bytes read, so 0 doubles as the answer for an unknown alias.
    EXPECT_EQ(dm.InitIcon("Ico16", bytes), 5);
    EXPECT_EQ(bytes, QByteArray::fromHex("0102030405"));
    EXPECT_GT(dm.InitIcon("Ico32", bytes), 0);  // shipped with its own 32-pixel strip
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(dm.InitIcon("none", bytes), 0);
}

TEST_F(ServicesTest, PicturesAndBlobText) {
    // InsertPhoto stores this id with the picture; it is the 4 in "0/4/jpg" below.
    SetAuthorId(dm, 4);
    EXPECT_TRUE(dm.InsertPhoto("Accounts", "it's", "jpg").Ok());
    EXPECT_TRUE(dm.InsertPhoto("accounts", "IT'S", "pdf").Ok());
    EXPECT_TRUE(rec.Texts().isEmpty());
    // The two inserts spell table and key in different case and have different types, yet they
    // count as pictures of one record.
    EXPECT_EQ(dm.CountPhoto("ACCOUNTS", "it's"), 2);
    EXPECT_EQ(dm.CountPhoto("houses", "it's"), 0);
    EXPECT_EQ(Value("select concat(`idowner`, '/', `author`, '/', `type`) from `photo` order by `id` limit 1"),
              "0/4/jpg");
    // The insert leaves the session as it was set up: auto-commit is switched by the transaction helper alone.
    EXPECT_EQ(dm.Conn().Open("select @@autocommit")->AsString(0), "0");

    const QByteArray two = QByteArray::fromHex("01AB");
    const QByteArray none;
    EXPECT_EQ(TDMform::BlobSteamToStr(&two), "0x01AB");
    // No bytes and no array both give an empty text, not a bare 0x without digits.
    EXPECT_EQ(TDMform::BlobSteamToStr(&none), "");
    EXPECT_EQ(TDMform::BlobSteamToStr(nullptr), "");
}

TEST_F(ServicesTest, CountsKeysAndIds) {
    Sql({"insert into `sector` (`id`, `code`, `parent`, `name`) values (1, '0001', 0, 'a'), (2, '0012', 1, 'b'), "
         "(3, 'A7', 1, 'O''Neil')"});
    // The answer is the next key to use: '0012' counts as the number 12 and 'A7' does not disturb
    // the search, so 12 + 1 = 13.
    EXPECT_EQ(dm.GetMaxKey("Sector", "code"), 13);
    EXPECT_EQ(dm.GetMaxKey("bank", "bik"), 1);
    // The value is passed raw and the method deals with its quotes. RetTableCount below differs:
    // it takes a ready SQL condition, where quoting is up to the caller, and an empty one counts
    // the whole table.
    EXPECT_EQ(dm.CountTableKey("SECTOR", "name", "O'Neil"), 1);
    EXPECT_EQ(dm.CountTableKey("sector", "name", "x' or '1'='1"), 0);
    EXPECT_EQ(dm.CountChild("sector", "1"), 2);
    EXPECT_EQ(dm.RetTableCount("sector", ""), 3);
    EXPECT_EQ(dm.RetTableCount("sector", "`parent`=1"), 2);
    EXPECT_EQ(dm.RetTableId("sector", "`code`='0012'"), 2);
    EXPECT_EQ(dm.RetTableId("sector", "`code`='none'"), 0);
    EXPECT_TRUE(dm.OkRecord("sector", "`parent`=1"));
    EXPECT_FALSE(dm.OkRecord("sector", "`parent`=7"));

    EXPECT_TRUE(dm.DeleteRecord("Sector", "2").Ok());
    EXPECT_EQ(dm.RetTableCount("sector", ""), 2);
    // A missing table does not throw here; the refusal travels back in the result together with
    // its message.
    const WriteResult gone = dm.DeleteRecord("gone", "1");
    ASSERT_TRUE(gone.Refused());
    EXPECT_TRUE(gone.Message.contains("\"gone\".")) << gone.Message.toStdString();
    EXPECT_TRUE(rec.Texts().isEmpty());  // the caller shows it
}

TEST_F(ServicesTest, RelatedRecords) {
    // The fresh registry names the tables that belong to accounts; one more is registered but missing.
    Sql({"insert into `files` (`type`, `alias`, `name`, `ref`) values ('doc', 'ghost', 'Нет таблицы', 'accounts')",
         "insert into `pay` (`idowner`, `sum`) values (5, 1), (5, 2), (6, 3)",
         "insert into `recalc` (`idowner`, `sum`) values (5, 1)", "insert into `registered` (`idowner`) values (5)"});
    EXPECT_EQ(dm.NumberRelated("PAY", "5"), 2);
    // Sums the child rows over the registered tables: 2 in pay, 1 in recalc and 1 in registered
    // make 4. The registered but missing ghost has to be skipped, or the query on it would fail.
    EXPECT_EQ(dm.NumberRelatedDoc("Accounts", "5", false), 4);
    const int first = dm.NumberRelatedDoc("accounts", "5", true);
    EXPECT_TRUE(first == 1 || first == 2) << first;  // stops at the first child table with rows
    EXPECT_EQ(dm.NumberRelatedDoc("accounts", "9", true), 0);
}

TEST_F(ServicesTest, AccountServiceListChanges) {
    Sql({"insert into `accounts` (`id`, `code`, `services`, `addres`) values (1, '1', '3,100,12;', 2), "
         "(2, '2', '3,50,12;7,100,8,extra;', 0)",
         "insert into `houses` (`id`, `street`, `home`, `flras`) values (2, 'Лесная', 5, 1)"});
    // A list entry is service, 100, tariff. The new one goes in front of those already there.
    EXPECT_TRUE(dm.AddServTar("1", 5, 40).Value());
    EXPECT_EQ(Value("select `services` from `accounts` where `id`=1"), "5,100,40;3,100,12;");
    // Service 5 is already listed, so nothing is written although the tariff differs (41 against
    // 40). That is no error: Ok stays true and the value is false.
    const ModelResult<bool> listed = dm.AddServTar("1", 5, 41);
    EXPECT_TRUE(listed.Ok());
    EXPECT_FALSE(listed.Value());
    EXPECT_EQ(Value("select `services` from `accounts` where `id`=1"), "5,100,40;3,100,12;");

    // Service 3 gets tariff 40 in place of 12 and keeps its middle number 50. The list is rebuilt
    // from three fields per entry, which is why "extra" of service 7 disappears.
    EXPECT_TRUE(dm.ReDefTar("2", 3, 40).Ok());
    EXPECT_EQ(Value("select `services` from `accounts` where `id`=2"), "3,50,40;7,100,8;");

    dm.SetQueryAcc("1");
    ASSERT_TRUE(dm.QueryAcc());
    EXPECT_EQ(dm.QueryAcc()->RecordCount(), 1);
    // The account row points to house 2 through addres, and the cursor brings in that house's
    // street and its flras under the name sdm_flras.
    EXPECT_EQ(dm.QueryAcc()->AsString("street"), "Лесная");
    EXPECT_EQ(dm.QueryAcc()->AsInteger("sdm_flras"), 1);
    EXPECT_EQ(dm.QueryAcc()->AsString("code"), "1");
}

TEST_F(ServicesTest, ReportDates) {
    Sql({"insert into `reports` (`id`, `name`) values (103, 'Отчет')"});
    // Dates are day numbers with the time as a fraction: 0.75 of a day is 18 hours, which must
    // reach the stored value.
    dm.UpdateDatesReport("103", 43831, 43861.75);  // 01.01.2020, 31.01.2020 18:00
    EXPECT_EQ(Value("select concat(`date1`, '/', `date2`) from `reports` where `id`=103"),
              "2020-01-01 00:00:00/2020-01-31 18:00:00");
    EXPECT_TRUE(rec.Texts().isEmpty());
}

// Unknown report codes give an empty name and unknown names give -1. Organisation types fall back
// to a default instead: code 7 gives "УО" and "other" gives 0.
TEST(NameTables, CodesAndNames) {
    EXPECT_EQ(TDMform::GetNameTypeReport(0), "list");
    EXPECT_EQ(TDMform::GetNameTypeReport(1), "template");
    EXPECT_EQ(TDMform::GetNameTypeReport(2), "");
    EXPECT_EQ(TDMform::GetNumTypeReport(""), -1);
    EXPECT_EQ(TDMform::GetNumTypeReport("List"), 0);
    EXPECT_EQ(TDMform::GetNumTypeReport("template"), 1);
    EXPECT_EQ(TDMform::GetNameModeReport(1), "calc");
    EXPECT_EQ(TDMform::GetNameModeReport(-1), "");
    EXPECT_EQ(TDMform::GetNumModeReport("calc"), 1);
    EXPECT_EQ(TDMform::GetNumModeReport(""), -1);
    EXPECT_EQ(TDMform::RetModeString(3), "substr");
    EXPECT_EQ(TDMform::RetModeString(4), "");
    EXPECT_EQ(TDMform::RetModeDate(2), "month");
    EXPECT_EQ(TDMform::RetTypeOrg(1), "РСО");
    EXPECT_EQ(TDMform::RetTypeOrg(7), "УО");
    EXPECT_EQ(TDMform::GetTypeOrg("ОМС"), 2);
    EXPECT_EQ(TDMform::GetTypeOrg("other"), 0);
}

}  // namespace

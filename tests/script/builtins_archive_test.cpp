// The script archive, the named constants and the record lookups, run as scripts against a scratch database.
#include "common/captions.h"
#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "script/builtins_archive.h"
#include "script_fixture.h"
#include "support/author.h"

#include <gtest/gtest.h>

namespace {

class ArchiveBuiltins : public DmTest {
protected:
    ArchiveBuiltins() {
        r.an.LendModule(&dm);
        SetAuthorId(dm, 7);
    }

    // The first row of a statement on the test's own connection (a fresh snapshot).
    std::unique_ptr<sql::Dataset> Read(const QString& statement) {
        db.Conn().Commit();
        return db.Conn().Open(statement);
    }
    int Count(const QString& table) {
        return static_cast<int>(Read("select count(*) from `" + table + "`")->AsInteger(0));
    }

    ScriptRunner r;
};

TEST_F(ArchiveBuiltins, WriteSetsAddAddsAndReadSumsOverDates) {
    const int before = Count("reg_uni");
    EXPECT_EQ(r.Run(R"(WRITEARCHIVE("Acc", "Peni", 15, "2020-01", 10))"), Value(true));
    EXPECT_EQ(r.Run(R"(ДОБАВИТЬАРХИВ("ACC", "peni", "15", "2020-01", 5))"), Value(true));
    EXPECT_EQ(Count("reg_uni"), before + 1);
    auto row = Read("select `alias`, `field`, `owner`, `date`, `value`, `author` from `reg_uni` order by `id` desc");
    EXPECT_EQ(row->AsString("alias"), "acc");
    EXPECT_EQ(row->AsString("field"), "peni");
    EXPECT_EQ(row->AsInteger("owner"), 15);
    EXPECT_EQ(row->AsString("date"), "2020-01");
    EXPECT_EQ(row->AsFloat("value"), 15.0);
    EXPECT_EQ(row->AsInteger("author"), 7);

    EXPECT_EQ(r.Run(R"(READARCHIVE("acc", "peni", 15, "2020-01"))"), Value(15.0));
    EXPECT_EQ(r.Run(R"(READARCHIVE("acc", "peni", 16, "2020-01"))"), Value(0.0));  // an owner without rows

    // WRITEARCHIVE sets the value of an existing row; the range sums the dates between its bounds as texts.
    r.Run(R"(WRITEARCHIVE("acc", "peni", 15, "2020-01", 2.25))");
    r.Run(R"(WRITEARCHIVE("acc", "peni", 15, "2020-02", 1))");
    r.Run(R"(WRITEARCHIVE("acc", "peni", 15, "2020-04", 100))");
    EXPECT_EQ(Count("reg_uni"), before + 3);
    EXPECT_EQ(r.Run(R"(ПРОЧИТАТЬАРХИВ("acc", "peni", 15, "2020-01", "2020-03"))"), Value(3.25));
    EXPECT_EQ(r.Run(R"(READARCHIVE("acc", "peni", 15, "2020-02", "2020-02"))"), Value(1.0));
    EXPECT_TRUE(r.rec.boxes.empty());
}

TEST_F(ArchiveBuiltins, ArchiveKeysFromScriptsAreBoundAsData) {
    // Texts with both quote characters, a back-quote and a condition.
    EXPECT_EQ(r.Run("a = \"a'b\" + '\"c'\n"
                    "f = \"x`y'\"\n"
                    "d = \"2020' or '1'='1\"\n"
                    "WRITEARCHIVE(a, f, 3, d, 4)\n"
                    "ADDARCHIVE(a, f, 3, d, 1)\n"
                    "RETURN READARCHIVE(a, f, 3, d)"),
              Value(5.0));
    auto row = Read("select `alias`, `field`, `date` from `reg_uni` where `owner`=3");
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsString("alias"), "a'b\"c");
    EXPECT_EQ(row->AsString("field"), "x`y'");
    EXPECT_EQ(row->AsString("date"), "2020' or '1'='1");
    // The owner is a number: a text that is none ends the run instead of reaching the statement.
    EXPECT_FALSE(r.RunError(R"(WRITEARCHIVE("acc", "peni", "15 or 1=1", "2020-01", 1))").isEmpty());
}

TEST_F(ArchiveBuiltins, FailedArchiveWriteReturnsFalseAndSaysWhy) {
    struct Case {
        const char* trigger;  // makes the insert or the update of an existing row fail
        const char* script;
    } cases[] = {
        {"create trigger `stop_ins` before insert on `reg_uni` for each row "
         "signal sqlstate '45000' set message_text='archive closed'",
         R"(WRITEARCHIVE("acc", "peni", 20, "2020-01", 1))"},
        {"create trigger `stop_upd` before update on `reg_uni` for each row "
         "signal sqlstate '45000' set message_text='archive closed'",
         R"(ADDARCHIVE("acc", "peni", 21, "2020-01", 1))"},
    };
    r.Run(R"(WRITEARCHIVE("acc", "peni", 21, "2020-01", 1))");  // the row the update case changes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Sql({c.trigger});
        r.rec.Clear();
        EXPECT_EQ(r.Run(c.script), Value(false));
        ASSERT_EQ(r.rec.boxes.size(), 1u);
        EXPECT_TRUE(r.rec.boxes[0].text.startsWith("ErrCorTableEntries \"ArchiveU\"!!!\n\r" + CapError + " "));
        EXPECT_TRUE(r.rec.boxes[0].text.contains("archive closed"));
    }
    EXPECT_EQ(r.Run(R"(READARCHIVE("acc", "peni", 21, "2020-01"))"), Value(1.0));  // rolled back
}

TEST_F(ArchiveBuiltins, ReadConstantGivesTheValueInItsType) {
    Sql({"alter table `constant` drop index `alias`",  // an older database may hold a name twice
         "insert into `constant` (`alias`, `type`, `dec`, `value`) values "
         "('num2', 'N', 2, '12.50'), ('num0', 'N', 0, '7'), ('badnum', 'N', 0, 'x7'), ('badfloat', 'N', 2, ''), "
         "('day', 'D', 0, '15.01.2020'), ('badday', 'D', 0, 'soon'), ('yes', 'L', 0, 'Yes'), ('no', 'L', 0, 'no'), "
         "('txt', 'C', 0, 'abc'), ('other', 'X', 0, '12'), ('lower', 'n', 0, '5'), ('twice', 'C', 0, 'a'), "
         "('TWICE', 'C', 0, 'b')"});
    const struct {
        const char* name;
        Value expected;
    } cases[] = {
        {"NUM2", Value(12.5)},
        {"num0", Value(7)},
        {"badnum", Value(0)},
        {"badfloat", Value(0.0)},
        {"day", Value::Date(tdt::EncodeDate(2020, 1, 15))},
        {"badday", Value::Date(0)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"txt", Value("abc")},
        {"other", Value("12")},
        {"lower", Value("5")},  // the type letter is compared exactly
        {"twice", Value("")},   // two constants of the name
        {"nothing", Value("")},
        {"num2' or '1'='1", Value("")},
        {"txt  ", Value("abc")},  // trailing blanks do not count, as in the server's comparison
    };
    // Read one by one, and from the one read of a run that keeps them.
    ScriptRunner run;
    run.an.LendModule(&dm);
    ReadConstantsOncePerRun(run.an);
    for (ScriptRunner* runner : {&r, &run})
        for (const auto& c : cases)
            EXPECT_EQ(runner->Run(QStringLiteral("READCONSTANT(\"%1\")").arg(c.name)), c.expected) << c.name;
}

// A run that keeps the constants reads them once: a change made meanwhile by another workstation is not seen, its
// own WRITECONSTANT is; without it every call reads the table.
TEST_F(ArchiveBuiltins, ARunThatKeepsTheConstantsReadsThemOnce) {
    Sql({"insert into `constant` (`alias`, `type`, `dec`, `value`) values ('Rate', 'N', 2, '1')"});
    ScriptRunner run;
    run.an.LendModule(&dm);
    ReadConstantsOncePerRun(run.an);
    EXPECT_EQ(run.Run(R"(READCONSTANT("rate"))"), Value(1.0));
    EXPECT_EQ(r.Run(R"(READCONSTANT("rate"))"), Value(1.0));
    Sql({"update `constant` set `value`='2' where `alias`='Rate'"});
    EXPECT_EQ(run.Run(R"(READCONSTANT("rate"))"), Value(1.0));
    EXPECT_EQ(r.Run(R"(READCONSTANT("rate"))"), Value(2.0));
    EXPECT_EQ(run.Run(R"(WRITECONSTANT("rate", 3))"), Value(true));
    EXPECT_EQ(run.Run(R"(READCONSTANT("RATE"))"), Value(3.0));
}

TEST_F(ArchiveBuiltins, WriteConstantChangesOnlyAnExistingConstant) {
    Sql({"insert into `constant` (`alias`, `type`, `dec`, `value`) values ('Rate', 'N', 2, '1')"});
    const int before = Count("constant");
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {{"3.5", "3.5"}, {"{15.01.2020}", "15.01.2020"}, {".T.", "True"}, {"\"it's\"", "it's"}};
    for (const auto& c : cases) {
        EXPECT_EQ(r.Run(QStringLiteral("WRITECONSTANT(\"RATE\", %1)").arg(c.value)), Value(true)) << c.value;
        EXPECT_EQ(Read("select `value` from `constant` where `alias`='Rate'")->AsString(0), c.stored);
    }
    EXPECT_EQ(r.Run(R"(WRITECONSTANT("no such constant", 5))"), Value(true));
    EXPECT_EQ(r.Run(R"(WRITECONSTANT('x" or 1=1 or "', 5))"), Value(true));
    EXPECT_EQ(Count("constant"), before);
    EXPECT_EQ(Read("select `value` from `constant` where `alias`='Rate'")->AsString(0), "it's");
    EXPECT_EQ(r.Run(R"(ISCONSTANT("rate"))"), Value(true));
    EXPECT_EQ(r.Run(R"(ISCONSTANT("no such constant"))"), Value(false));

    Sql({"create trigger `stop_const` before update on `constant` for each row "
         "signal sqlstate '45000' set message_text='locked'"});
    EXPECT_EQ(r.Run(R"(WRITECONSTANT("rate", 9))"), Value(false));
    EXPECT_TRUE(r.rec.boxes.empty());  // a failed WRITECONSTANT shows nothing
}

TEST_F(ArchiveBuiltins, LookupsAnswerFromTheDataModule) {
    Sql({"insert into `listings` (`alias`, `code`, `name`, `name_short`) values "
         "('pol', 1, 'Мужской', 'М'), ('prper', 2, 'Ошибка начисления', '')",
         "insert into `orgpay` (`id`, `name`) values (5, 'Касса №1')",
         "insert into `users` (`id`, `parent`, `isfolder`, `UserName`, `last_name`, `first_name`, `middle_name`) "
         "values (40, 0, 1, 'group', '', '', ''), (41, 40, 2, 'ivanov', 'Иванов', 'Иван', 'Иванович'), "
         "(42, 41, 2, 'petrov', '', '', '')"});
    const struct {
        const char* script;
        Value expected;
    } cases[] = {
        {R"(NAMEENUM("pol", 1))", Value("Мужской")},
        {R"(ENUM("POL", "1", "short"))", Value("М")},
        {R"(NAMEENUM("pol", 9))", Value("")},
        {R"(NAMEITEM(1, "org"))", Value("Управляющая организация")},
        {R"(ИМЯЭЛЕМЕНТА("1", "ORG", "name_short,name"))", Value("УО Управляющая организация")},
        {R"(NAMEITEM("0 or 1=1", "org"))", Value("")},
        {R"(ROOTITEM(42, "users"))", Value(40)},
        {R"(ROOTITEM(999, "users"))", Value(0)},
        {R"(FINDRECORD("org", "name_short", "УО"))", Value(true)},
        {R"(НАЙТИЗАПИСЬ("org", "name_short", "x' or '1'='1"))", Value(false)},
        {R"(OPERATOR(41))", Value("ivanov")},
        {R"(ОПЕРАТОР(41, 1))", Value("Иванов Иван Иванович")},
        {R"(OPERATOR(41, 257))", Value("Иванов Иван Иванович")},  // the mode is a byte
        {R"(OPERATOR(999))", Value("")},
        {R"(CODUSER())", Value(7)},
        {R"(NAMEPLAT(5))", Value("Касса №1")},
        {R"(CODPLAT(5))", Value(0)},
        {R"(ПРИЧПЕР(2))", Value("Ошибка начисления")},
        {R"(SELFNAME())", Value("Управляющая организация")},
        {R"(СВОЯОРГ(1))", Value("Управляющая организация")},
        {R"(ИМЯЛЬГОТЫ(3))", Value("")},
    };
    for (const auto& c : cases) EXPECT_EQ(r.Run(QString::fromUtf8(c.script)), c.expected) << c.script;

    Sql({"update `org` set `id`=2 where `id`=1"});
    EXPECT_EQ(r.Run("SELFNAME()"), Value("Нет в спр.организаций (1)"));
}

TEST_F(ArchiveBuiltins, TableAndColumnNamesFromScriptsAreChecked) {
    const char* scripts[] = {
        R"(FINDRECORD("org` where 1=1 --", "id", 1))",
        R"(FINDRECORD("org", "", 1))",
        R"(NAMEITEM(1, "org", "name`,`id"))",
        R"(ROOTITEM(1, ""))",
    };
    for (const char* s : scripts)
        EXPECT_TRUE(r.RunError(QString::fromUtf8(s)).contains("Invalid table or column name")) << s;
    // A name that passes the check is still only a name: a table that does not exist is a database error.
    EXPECT_FALSE(r.RunError(R"(FINDRECORD("org where 1=1", "id", 1))").isEmpty());
}

TEST(ArchiveBuiltinsWithoutDatabase, DatabaseMembersEndTheRunWithoutAConnection) {
    ScriptRunner r;
    EXPECT_TRUE(r.RunError(R"(READCONSTANT("x"))").contains("No connection to the database"));
    EXPECT_EQ(r.Run("ИМЯЛЬГОТЫ(1)"), Value(""));
}

}  // namespace

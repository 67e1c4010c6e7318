// Payments, service-amount lists and number checks: the checks of taxpayer and insurance numbers, name splitting,
// date styles and the "service,amount;" list members as tables of script cases; the payment members and the
// penalty against payment rows of a scratch database.
#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "script/script_tables.h"
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* expr;
    Value expected;
};

void CheckTable(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const QString text = QStringLiteral("RETURN ") + QString::fromUtf8(c.expr);
        try {
            EXPECT_EQ(RunScriptText(text), c.expected) << c.expr;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.expr << ": " << ScriptErrorMessage(e).toStdString();
        }
    }
}

}  // namespace

TEST(PaymentBuiltins, TaxpayerNumberCheck) {
    CheckTable({
        {"CHECKINN(\"1234567894\")", Value(true)},
        {"CHECKINN(\"1234567895\")", Value(false)},
        {"CHECKINN(\"7707083893\")", Value(true)},
        {"ПРОВИНН(\"500100732259\")", Value(true)},   // twelve digits, both control digits right
        {"CHECKINN(\"500100732258\")", Value(false)},  // second control digit wrong
        {"CHECKINN(\"500100732269\")", Value(false)},  // first control digit wrong
        {"CHECKINN(\"12345678945\")", Value(false)},   // eleven digits
        {"CHECKINN(\"123456789\")", Value(false)},
        {"CHECKINN(\"\")", Value(false)},
        {"CHECKINN(\" 123456789\")", Value(false)},
        {"CHECKINN(\"12345A7894\")", Value(false)},
        {"CHECKINN(\"123456789X\")", Value(false)},
        {"CHECKINN(\"5001007322X9\")", Value(false)},
        {"CHECKINN(1234567894)", Value(true)},  // a number is checked as its digits
    });
}

TEST(PaymentBuiltins, InsuranceNumberCheck) {
    CheckTable({
        {"CHECKPFC(\"112-233-445 95\")", Value(true)},   // weighted sum 95
        {"CHECKPFC(\"112-233-445 96\")", Value(false)},
        {"CHECKPFC(\"000-586-006 00\")", Value(true)},   // weighted sum 100: check number 00
        {"CHECKPFC(\"000-902-766 00\")", Value(true)},   // 101: 00
        {"CHECKPFC(\"000-902-766 01\")", Value(false)},
        {"CHECKPFC(\"000-498-897 49\")", Value(true)},   // 150: 150 mod 101
        {"ПРОВСТРАХНОМ(\"112 233 445-95\")", Value(true)},  // the separators are not read
        {"CHECKPFC(\"11223344595\")", Value(false)},     // without separators the digits fall apart
        {"CHECKPFC(\"112-233-445 9\")", Value(false)},
        {"CHECKPFC(\"112-233-44A 95\")", Value(false)},
        {"CHECKPFC(\"112-233-445 9A\")", Value(false)},
        {"CHECKPFC(\"\")", Value(false)},
    });
}

TEST(PaymentBuiltins, NamesDatesAndPlaceholders) {
    CheckTable({
        {"SHORTHAND(\"Lenina st 5\")", Value("5")},
        {"SHORTHAND(\"Lenina st 5\", 1)", Value("Lenina st")},
        {"SHORTHAND(\"Lenina\")", Value("")},
        {"SHORTHAND(\"Lenina\", 1)", Value("Lenina")},
        {"SHORT(\"  Ленина  ул  \")", Value("ул")},
        {"SHORTHAND(\"Ленина  ул\", .F.)", Value("Ленина")},
        {"SHORTHAND(\"\")", Value("")},
        {"VARDATE(CTOD(\"05.03.2021\"), 0)", Value("05.03.2021")},
        {"VARDATE(CTOD(\"05.03.2021\"), 3)", Value("05.03.21")},
        {"VARDATE(CTOD(\"05.03.2021\"), 4)", Value("2021-03-05")},
        {"VARDATE(CTOD(\"05.03.2021\"), 6)", Value("05/03/2021")},
        {"VARDATE(CTOD(\"05.03.2021\"), 2)", Value("05 марта 2021 года")},
        {"VARDATE(CTOD(\"05.03.2021\"), 99)", Value("")},
        {"KLADR(1, 2, 3, 4, 5)", Value("")},
        {"КЛАДР(\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\")", Value("")},
        {"SYSTEMENDOFMONTH(\"w\")", Value(0.0)},
        {"ENDOFMONTH()", Value(0.0)},
    });
}

TEST(PaymentBuiltins, ServiceAmountLists) {
    CheckTable({
        {"ADDSTR(\"1,10;2,5;\", \"2,5;3,1;\")", Value("1,10;2,10;3,1;")},
        {"ADDSTR(\"\", \"2,5.555;\")", Value("2,5.56;")},
        {"ADDSTR(\"1,0.1;\", \"1,0.2;\")", Value("1,0.3;")},
        {"ADDSTR(\"1,10;\", \"1,-10;\")", Value("1,0;")},
        {"SORTLIST(\"1,10;2,5;3,1;\", \"3,1\")", Value("3,1;1,10;2,5;")},
        {"SORTLIST(\"1,10;2,5;3,1;\", \"7,2\")", Value("2,5;1,10;3,1;")},
        {"SORTLIST(\"1,10;2,5;\", \"\")", Value("1,10;2,5;")},
        {"DELETESERVICESTR(\"1,10;2,5;3,1;\", 2, 3)", Value("1,10;")},
        {"DELSERVSTR(\"1,10;2,5;3,1;\", 9)", Value("1,10;2,5;3,1;")},
        {"DELETESERVICESTR(\"1,10;2,5;1,4;\", 1)", Value("2,5;")},
        {"LISTBYTEMPLATE(\"service=1,org=5,sum=10.5;service=2,org=6,sum=3;\", \"sum,service\")",
         Value("10.5,1;3,2;")},
        {"LISTBYTEMPLATE(\"service=1,org=5,sum=10.5;\", \"org,sum,\")", Value("5,10.5;")},
    });
}

// ---- payments and penalty against a scratch database

namespace {

// Working month March 2021. Charged services 1, 2 and 3 (1 takes payments itself), service 10 counts in the
// balance and takes payments (its payments are spread over the charged services), service 9 does neither.
// Account 5 owes 300 on service 1 and 100 on service 2 at the start of the working month.
class PaymentDbBuiltins : public DmTest {
protected:
    PaymentDbBuiltins() {
        dm.SetWorkDate(tdt::EncodeDate(2021, 3, 1));
        Sql({"update `services` set `flag_nac`=0",
             "insert into `services` (`id`, `name`, `flag_nac`, `flag_pay`, `flag_all`) values "
             "(1, 'Содержание', 1, 1, 1), (2, 'Отопление', 1, 0, 1), (3, 'Вода', 1, 0, 1), (9, 'Сбор', 0, 0, 0), "
             "(10, 'Квартплата', 0, 1, 1)",
             "alter table `pay` add `sum1` decimal(10,2) NOT NULL default 0, add `org1` int(5) unsigned NOT NULL "
             "default 0, add `sum2` decimal(10,2) NOT NULL default 0, add `org2` int(5) unsigned NOT NULL default 0, "
             "add `sum3` decimal(10,2) NOT NULL default 0, add `org3` int(5) unsigned NOT NULL default 0",
             "alter table `reg_accounts` add `balance1` decimal(12,2) NOT NULL default 0, add `sum1` decimal(10,2) "
             "NOT NULL default 0, add `balance2` decimal(12,2) NOT NULL default 0, add `sum2` decimal(10,2) NOT NULL "
             "default 0, add `balance3` decimal(12,2) NOT NULL default 0, add `sum3` decimal(10,2) NOT NULL default 0",
             "insert into `accounts` (`id`, `code`, `last_name`, `penalty_is`) values (5, '5', 'Иванов', 1)",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance1`, `balance2`) values "
             "(5, '202103', -400, -300, -100)"});
        dm.InitListNacService();
        r.an.LendModule(&dm);
    }

    int AddPay(const char* date, double sum, int service, const QString& split = QString()) {
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("insert into `pay` (`idowner`, `date`, `sum`, `service`") +
              (split.isEmpty() ? QString() : QStringLiteral(", ") + split.section(u'|', 0, 0)) +
              QStringLiteral(") values (5, :date, :sum, :service") +
              (split.isEmpty() ? QString() : QStringLiteral(", ") + split.section(u'|', 1, 1)) + QStringLiteral(")"))
            .Bind(QStringLiteral("date"), QString::fromUtf8(date))
            .Bind(QStringLiteral("sum"), sum)
            .Bind(QStringLiteral("service"), service);
        q.Exec();
        const int id = static_cast<int>(db.Conn().LastInsertId());
        db.Conn().Commit();
        return id;
    }

    std::unique_ptr<sql::Dataset> PayRow(int id) {
        db.Conn().Commit();
        return db.Conn().Open(QStringLiteral("select * from `pay` where `id`=%1").arg(id));
    }

    Value Run(const QString& script) { return r.Run(script); }

    ScriptRunner r;
};

}  // namespace

TEST_F(PaymentDbBuiltins, PaymentSplitIsListedAndCheckedAgainstTheAmount) {
    const int split = AddPay("2021-03-05 10:00:00", 333.33, 10, "`sum1`, `org1`, `sum3`, `org3`|300, 5, 33.33, 7");
    const int short_ = AddPay("2021-03-05 11:00:00", 400, 10, "`sum1`, `org1`|300, 5");
    const int other = AddPay("2021-03-05 12:00:00", 50, 9);
    const QString s = QString::number(split), sh = QString::number(short_), o = QString::number(other);
    EXPECT_EQ(Run("RETURN PAYSERV(" + s + ")"), Value("1,300,5;3,33.33,7;"));
    EXPECT_EQ(Run("RETURN ОПЛУСЛ(" + s + ", \"any\")"), Value("1,300,5;3,33.33,7;"));
    EXPECT_EQ(Run("RETURN PAYSERV(" + o + ")"), Value(""));
    EXPECT_EQ(Run("RETURN PAYSERV(999999)"), Value(""));
    EXPECT_EQ(Run("RETURN OKSUMPAY(" + s + ")"), Value(true));
    EXPECT_EQ(Run("RETURN OKСУМОПЛ(" + sh + ")"), Value(false));
    EXPECT_EQ(Run("RETURN OKSUMPAY(" + o + ")"), Value(true));  // a service that does not split
    EXPECT_EQ(Run("RETURN OKSUMPAY(999999)"), Value(true));
    // The payment id is a number: a text that is none ends the run before any statement.
    EXPECT_FALSE(r.RunError("RETURN PAYSERV(\"1 or 1=1\")").isEmpty());
}

TEST_F(PaymentDbBuiltins, NewSplitOfAPaymentWithoutAndWithWriting) {
    const int own = AddPay("2021-03-05 10:00:00", 500, 1);
    const int spread = AddPay("2021-03-06 10:00:00", 400, 10, "`sum3`|7");
    const int earlier = AddPay("2021-02-25 10:00:00", 400, 10);
    const int later = AddPay("2021-04-02 10:00:00", 100, 1);
    const int other = AddPay("2021-03-05 10:00:00", 50, 9);

    // A charged service that takes payments keeps the whole amount.
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSUBSERVICE(%1, .F.)").arg(own)), Value("1,500,1;"));
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSUBSERVICE(%1, .F.)").arg(later)), Value("1,100,1;"));
    // A payment spread over the account's services: the split the data module computes for its account.
    QString expected;
    dm.GetSubService("5", QString::number(spread), 400, 10, true, QString(), expected);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Run(QStringLiteral("RETURN ПЛАТПОДУСЛУГИ(%1, .F.)").arg(spread)), Value(expected));
    EXPECT_EQ(PayRow(spread)->AsFloat("sum3"), 7.0);  // not written
    // Left alone: a payment of an earlier month, one on a service that does not split, a missing one.
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSUBSERVICE(%1)").arg(earlier)), Value(""));
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSUBSERVICE(%1)").arg(other)), Value(""));
    EXPECT_EQ(Run("RETURN PAYSUBSERVICE(999999)"), Value(""));
    EXPECT_EQ(PayRow(earlier)->AsFloat("sum1"), 0.0);

    // Written: the new split replaces the old one (service 3's part is cleared) in one statement.
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSUBSERVICE(%1)").arg(spread)), Value(expected));
    EXPECT_EQ(Run(QStringLiteral("RETURN PAYSERV(%1)").arg(spread)), Value(expected));
    EXPECT_EQ(PayRow(spread)->AsFloat("sum3"), 0.0);
    EXPECT_EQ(Run(QStringLiteral("RETURN OKSUMPAY(%1)").arg(spread)), Value(true));
    EXPECT_TRUE(r.rec.boxes.empty());
}

TEST_F(PaymentDbBuiltins, FailedSplitWriteStopsTheScript) {
    const int spread = AddPay("2021-03-06 10:00:00", 400, 10, "`sum3`|7");
    Sql({"create trigger `pay_closed` before update on `pay` for each row "
         "signal sqlstate '45000' set message_text='payments closed'"});
    EXPECT_EQ(Run(QStringLiteral("x = PAYSUBSERVICE(%1)\nRETURN 1").arg(spread)), Value(""));
    EXPECT_TRUE(r.an.ErrorFlag);  // the run stopped at the failed write
    EXPECT_TRUE(dm.Registers().ErrorMarked());
    ASSERT_EQ(r.rec.boxes.size(), 1u);
    EXPECT_EQ(PayRow(spread)->AsFloat("sum3"), 7.0);
}

TEST_F(PaymentDbBuiltins, PenaltyIsCountedAtMostToTheEndOfTheWorkingMonth) {
    dm.ChangeMonth([&](TMonthState& ms) { ms.PenaltyPercent = 0.1; });  // 0.1 % a day of the debt of 400: 0.40 a day
    ScriptTables(r.an).AccountId = QStringLiteral("5");
    const struct {
        const char* date;
        double expected;
    } cases[] = {
        {"10.03.2021", 4.0},
        {"31.03.2021", 12.4},
        {"01.04.2021", 12.4},  // after the working month: up to 31.03
        {"15.06.2022", 12.4},
        {"10.02.2021", 0.0},   // a month without a register row owes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(QStringLiteral("RETURN CALCULATEPENALTY(CTOD(\"%1\"))").arg(QString::fromUtf8(c.date))),
                  Value(c.expected))
            << c.date;
    EXPECT_EQ(Run("RETURN РАСЧИТАТЬПЕНЮ(CTOD(\"01.04.2021\")) = CALCULATEPENALTY(CTOD(\"31.03.2021\"))"),
              Value(true));
}

TEST(PaymentBuiltinsWithoutDatabase, PaymentMembersNeedTheDataModule) {
    ScriptRunner r;
    EXPECT_FALSE(r.RunError("RETURN PAYSERV(1)").isEmpty());
    EXPECT_FALSE(r.RunError("RETURN CALCULATEPENALTY(DATE())").isEmpty());
}

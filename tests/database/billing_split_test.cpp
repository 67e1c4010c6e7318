// The split of a payment over sub-services: the pure division over given debts and charges, the division
// sets and texts, and GetSubService over an account's register balances and last month's charges.
#include "common/money.h"
#include "database/billing_split.h"

#include "dm_fixture.h"
#include "platform/tdatetime.h"

namespace {

using billing::TSplitPart;
using billing::TSplitParts;

// (service, kopecks) pairs, for tables of cases.
using Kopecks = std::vector<std::pair<int, qint64>>;

// Keeps the order of the list and merges nothing, so a service named twice would give two parts.
// The order matters to the callers: leftover kopecks go to the first entry, and the results are
// compared in order.
TSplitParts Parts(const Kopecks& list) {
    TSplitParts parts;
    for (const auto& [service, kopecks] : list) parts.push_back({service, Money(kopecks)});
    return parts;
}

// Sign 1 and organisation 0 for each service leave only service, amount and order to differ, so
// two splits compare as one readable text and a failure prints both.
QString PartsText(const TSplitParts& parts) {
    return billing::SplitText(billing::SplitRecords(parts, 1, [](int) { return 0; }));
}

// Debts are paid first and what is left follows the charges. In the first case 50000 covers the
// debts of 40000, and the remaining 10000 goes 2:1 by the charges, as 6667 and 3333. Service 1 so
// gets 30000 + 6667 = 36667, and service 3, which has no debt, comes after the debt services.
TEST(SplitOverServices, DividesDebtsFirstThenByCharges) {
    struct Case {
        const char* what;
        qint64 amount;
        Kopecks debts, charges;
        // The order is part of the expectation: debt services in their given order, then the
        // services that have only a charge.
        Kopecks expected;
    } cases[] = {
        {"debts paid, the rest by charges, charge-only services after the debt services",
         50000, {{1, 30000}, {2, 10000}}, {{1, 20000}, {3, 10000}}, {{1, 36667}, {2, 10000}, {3, 3333}}},
        {"less than the debts: in proportion to the debts", 10000, {{1, 30000}, {2, 10000}}, {{1, 500}},
         {{1, 7500}, {2, 2500}}},
        {"excess beyond debts and charges goes by the charges", 70000, {{1, 30000}}, {{2, 10000}, {3, 20000}},
         {{1, 30000}, {2, 13333}, {3, 26667}}},
        {"excess with no charges lands on the first debt entry", 50000, {{1, 30000}, {2, 10000}}, {},
         {{1, 40000}, {2, 10000}}},
        {"rounding remainder on the first entry", 100, {{1, 300}, {2, 300}, {3, 300}}, {},
         {{1, 34}, {2, 33}, {3, 33}}},
        {"charges only", 10000, {}, {{4, 200}, {5, 100}}, {{4, 6667}, {5, 3333}}},
        {"neither: the whole amount to the fallback service", 12345, {}, {}, {{7, 12345}}},
        {"a zero amount keeps the debt entries at 0", 0, {{1, 100}, {2, 50}}, {{3, 10}}, {{1, 0}, {2, 0}}},
        {"more services than any fixed list would hold", 7000, {}, {}, {{7, 7000}}},
    };
    // The last case gets 70 charged services of 1 kopeck each... built below.
    Kopecks many;
    Kopecks manyExpected;
    // 7000 kopecks over 70 equal charges of 1 give exactly 100 each, so no remainder hides a lost
    // or doubled service.
    for (int n = 1; n <= 70; ++n) {
        many.push_back({n, 1});
        manyExpected.push_back({n, 100});
    }
    // Index 8 is the last row of the table. A row added before it moves the index, and these two
    // lines must follow.
    cases[8].charges = many;
    cases[8].expected = manyExpected;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument, 7, is the service that takes the whole amount when there is neither a
        // debt nor a charge, as in the 12345 case.
        const TSplitParts parts = billing::SplitOverServices(Money(c.amount), Parts(c.debts), Parts(c.charges), 7);
        EXPECT_EQ(PartsText(parts), PartsText(Parts(c.expected)));
        // The sum is checked apart from the text, so a row whose expected parts do not add up to
        // its amount fails too.
        Money total;
        for (const TSplitPart& p : parts) total += p.Amount;
        EXPECT_EQ(total, Money(c.amount));
    }
}

// Only the sum is checked here, not who gets what: rounding each share by itself could lose or add
// a kopeck, and the remainder has to make up for it.
TEST(SplitOverServices, PartsAlwaysAddUpToTheAmount) {
    // Awkward proportions: thirds and sevenths of odd amounts.
    for (qint64 amount : {1LL, 2LL, 99LL, 100001LL, 3333333LL}) {
        // The debts come to 21 and the charges to 7. Amounts 1 and 2 are below the debts and
        // cannot be shared evenly by three equal ones; the other amounts exceed debts and charges
        // together, so they also run through the division of the excess, in parts of 3:3:1.
        const TSplitParts parts = billing::SplitOverServices(Money(amount), Parts({{1, 7}, {2, 7}, {3, 7}}),
                                                             Parts({{2, 3}, {4, 3}, {5, 1}}), 9);
        Money total;
        for (const TSplitPart& p : parts) total += p.Amount;
        EXPECT_EQ(total, Money(amount)) << amount;
    }
}

TEST(SplitText, SignedShortestAmountsWithOrganisations) {
    struct Case {
        qint64 kopecks;
        const char* text;
    } cases[] = {{36667, "366.67"}, {10000, "100"}, {3330, "33.3"}, {5, "0.05"}, {-2000, "-20"}, {0, "0"},
                 {-1, "-0.01"}};
    // Trailing zeros of the fraction go, and the point with them when nothing is left: 3330 is
    // "33.3" and 10000 is "100". The sign must survive when the whole part is 0, as in "-0.01".
    for (const Case& c : cases) EXPECT_EQ(Money(c.kopecks).DecimalText(), c.text) << c.kopecks;

    // Ten times the service number, so a record that got another service's organisation shows at
    // once.
    const auto org = [](int service) { return service * 10; };
    EXPECT_EQ(billing::SplitText(billing::SplitRecords(Parts({{1, 36667}, {3, 3333}}), 1, org)), "1,366.67,10;3,33.33,30;");
    // The sign argument turns each amount: 2000 becomes -2000. A part of 0 stays in the records
    // and is written "0", without a minus.
    const billing::TSplitRecords negative = billing::SplitRecords(Parts({{12, 2000}, {3, 0}}), -1, org);
    EXPECT_EQ(negative, (billing::TSplitRecords{{12, Money(-2000), 120}, {3, Money(0), 30}}));
    EXPECT_EQ(billing::SplitText(negative), "12,-20,120;3,0,30;");
}

// A text without "!" is the list itself; after "!" come the services to take out of the second
// argument. In the case with the blanks, 99 blanks and the digit 1 fill the 100 characters, so 1
// is excluded and 2 stays.
TEST(DivisionSet, ListsRangesAndExclusions) {
    EXPECT_EQ(billing::ListOfServiceText("1,2,", "1,2,3,"), "1,2,");
    EXPECT_EQ(billing::ListOfServiceText("!1,", "1,2,3,"), "2,3,");
    EXPECT_EQ(billing::ListOfServiceText("!2-3,", "1,2,3,4,"), "1,4,");
    EXPECT_EQ(billing::ListOfServiceText("!1,2,3,", "1,2,3,"), "");
    // An exclusion of nothing leaves the full list, unlike the case above, where all services are
    // excluded and the result is empty.
    EXPECT_EQ(billing::ListOfServiceText("!", "1,2,"), "1,2,");
    // Only 100 characters after "!" count: an exclusion beyond them is ignored.
    EXPECT_EQ(billing::ListOfServiceText("!" + QString(99, u' ') + "1,2,", "1,2,"), "2,");

    // The first three lists answer to VarDel 1, 2 and 3. The fourth is what an exclusion is taken
    // from: "!2," leaves "1,3,".
    const billing::TDivisionLists lists{"1,", "2,", "3,", "1,2,3,"};
    billing::TPayServiceFlags flags;
    // Read for VarDel 4 only; the loop below changes nothing but VarDel, so this list is present
    // in the other cases too and must not show up in them.
    flags.ListPay = "5-7,";
    struct Case {
        int varDel;
        const char* division;
        // Tells "no restriction" from "restricted to nothing": VarDel 0 gives false and VarDel 5
        // gives true, both with an empty list.
        bool inForce;
        const char* list;
    } cases[] = {{0, "", false, ""},      {1, "", true, "1,"},      {2, "", true, "2,"},  {3, "", true, "3,"},
                 {4, "", true, "5-7,"},   {5, "", true, ""},        {0, "!2,", true, "1,3,"}, {4, "9,", true, "9,"}};
    // A division text given with the payment goes before the service's own variant: VarDel 4 with
    // "9," gives "9,", not "5-7,".
    for (const Case& c : cases) {
        flags.VarDel = c.varDel;
        const billing::TDivisionSet set = billing::DivisionSetOf(flags, c.division, lists);
        EXPECT_EQ(set.InForce, c.inForce) << c.varDel << c.division;
        EXPECT_EQ(set.List, c.list) << c.varDel << c.division;
    }

    // A set that is not in force lets any service through and has no first one, which reads as 0.
    const billing::TDivisionSet none;
    EXPECT_TRUE(none.Contains(42));
    EXPECT_EQ(none.FirstService(), 0);
    // The blank in front is skipped, both forms mix in one list, and the first service is the
    // lower end of the range.
    const billing::TDivisionSet range{true, " 5-7,9,"};
    EXPECT_FALSE(range.Contains(4));
    EXPECT_TRUE(range.Contains(6));
    EXPECT_TRUE(range.Contains(9));
    EXPECT_EQ(range.FirstService(), 5);
    // In force but empty is the opposite of the default set above: it contains no service.
    const billing::TDivisionSet empty{true, ""};
    EXPECT_FALSE(empty.Contains(1));
}

// Three ways lead to true: charged and taking payments, taking payments while off the balance, or
// a penalty. Taking payments within the balance without being charged is not enough, and service 0
// gets false even with the penalty flag.
TEST(TakesWholeAmount, ChargedOrOffBalanceTakingPaymentsOrPenalty) {
    struct Case {
        int service;
        bool charged, takesPay, inBalance, penalty;
        bool whole;
    } cases[] = {{5, true, true, true, false, true},    {5, true, false, true, false, false},
                 {5, false, true, false, false, true},  {5, false, true, true, false, false},
                 {5, false, false, true, true, true},   {0, false, false, false, true, false},
                 {5, false, false, false, false, false}};
    for (const Case& c : cases) {
        billing::TPayServiceFlags f;
        f.Charged = c.charged;
        f.TakesPay = c.takesPay;
        f.InBalance = c.inBalance;
        f.Penalty = c.penalty;
        EXPECT_EQ(billing::TakesWholeAmount(c.service, f), c.whole)
            << c.charged << c.takesPay << c.inBalance << c.penalty;
    }
}

// ---- GetSubService over the database

class SubServiceTest : public DmTest {
protected:
    // The work date comes first, since the month decides which register rows count: March for
    // balances, February for charges. The service flags and the charged list follow once the rows
    // of `services` are in the database.
    void SetUp() override {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        dm.ChangeMonth([&](TMonthState& ms) { ms.FirstChargedService = 1; });
        // The registers keep one balance and one sum column per service, so the columns for
        // services 1 to 4 are added before the rows. A debt is a negative balance; the 50 of
        // service 3 is no debt, so it takes part by its charge only. The house gives service 2
        // organisation 7, and the expected splits show 8 for the others.
        Sql({"insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `flag_jil`, `flag_kom`) values "
             "(1, 'rent', 1, 1, 1, 0), (2, 'heat', 1, 1, 0, 1), (3, 'water', 1, 1, 0, 1), (4, 'extra', 1, 1, 0, 0)",
             "update `services` set `flag_sum`=1 where `id`=4",
             "insert into `services` (`id`, `name`, `flag_all`, `vardel`, `list_pay`) values "
             "(10, 'housing', 1, 0, ''), (11, 'by list', 1, 4, '2-3,'), (13, 'kom', 1, 2, ''), "
             "(14, 'none', 1, 7, '')",
             "insert into `services` (`id`, `name`, `flag_pen`) values (12, 'penalty', 1)",
             "insert into `services` (`id`, `name`, `flag_nac`, `flag_pay`) values (20, 'paid charged', 0, 1)",
             "alter table `reg_accounts` add `balance1` decimal(12,2) not null default 0, "
             "add `balance2` decimal(12,2) not null default 0, add `balance3` decimal(12,2) not null default 0, "
             "add `balance4` decimal(12,2) not null default 0, add `sum1` decimal(12,2) not null default 0, "
             "add `sum2` decimal(12,2) not null default 0, add `sum3` decimal(12,2) not null default 0, "
             "add `sum4` decimal(12,2) not null default 0",
             "alter table `pay` add `sum1` decimal(10,2) not null default 0, add `sum2` decimal(10,2) not null "
             "default 0, add `sum3` decimal(10,2) not null default 0, add `sum4` decimal(10,2) not null default 0",
             "insert into `org` (`id`, `name`) values (7, 'heat supplier'), (8, 'main supplier')",
             "insert into `houses` (`id`, `services`) values (1, '2,7;999,8;')",
             "insert into `accounts` (`id`, `addres`, `services`) values (5, 1, '1,100,0;3,100,0;')",
             // Working month March: balances 300 owed for service 1 and 100 for service 2; February charges
             // 200 for service 1 and 100 for service 3; service 4 (excluded from splits) has both.
             "insert into `reg_accounts` (`idowner`, `date`, `balance1`, `balance2`, `balance3`, `balance4`) "
             "values (5, '202403', -300, -100, 50, -999)",
             "insert into `reg_accounts` (`idowner`, `date`, `sum1`, `sum3`, `sum4`) values (5, '202402', 200, "
             "100, 999)"});
        // The communal list is what service 13 divides over, and the charged list is what
        // exclusions are taken from: "!1,2,3," leaves service 4.
        dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Housing = "1,", .Communal = "2,3,", .Charged = "1,2,3,4,"}; });
        dm.InitListNacService();
    }

    // Works on account 5. An empty payment id means there is no stored split to compare with, and
    // force is on unless a test turns it off.
    QString Split(double amount, int service, const QString& division = {}, const QString& payId = {},
                  bool force = true) {
        // A text the call has to overwrite, so an expected empty result proves that it was cleared
        // and not just left alone.
        QString text = "unchanged";
        dm.GetSubService("5", payId, amount, service, force, division, text);
        return text;
    }
};

// For 500, the debts 300 and 100 are paid and the last 100 goes 200:100 by February's charges:
// 66.67 to service 1, making 366.67, and 33.33 to service 3. A negative amount divides the same
// way with the sign put back. With "!1," the debt of service 2 takes 100 and service 3, the only
// charge left, takes 400.
TEST_F(SubServiceTest, SplitsOverDebtsAndLastMonthsCharges) {
    struct Case {
        double amount;
        int service;
        const char* division;
        const char* split;
    } cases[] = {
        {500, 10, "", "1,366.67,8;2,100,7;3,33.33,8;"},
        {-500, 10, "", "1,-366.67,8;2,-100,7;3,-33.33,8;"},
        {100, 10, "", "1,75,8;2,25,7;"},
        // Exclusions and ranges restrict both debts and charges.
        {500, 10, "!1,", "2,100,7;3,400,8;"},
        {500, 10, "2-3,", "2,100,7;3,400,8;"},
        {60, 10, "!1-2,", "3,60,8;"},
        // The service's own division variant: its list (4), the KOM list (2), an unknown variant (nothing in it).
        {500, 11, "", "2,100,7;3,400,8;"},
        {500, 13, "", "2,100,7;3,400,8;"},
        {500, 14, "", "1,500,8;"},
        // A set naming no service with a debt or charge: the whole amount to its first service.
        {80, 10, "4,", "4,80,8;"},
        {80, 10, "!1,2,3,", "4,80,8;"},
        // Penalty, and charged-taking-payments, services take the whole amount themselves.
        {-20, 12, "", "12,-20,8;"},
        {20.555, 20, "", "20,20.56,8;"},
        // A service that is not in `services` divides like a non-payment one.
        {500, 99, "", "1,366.67,8;2,100,7;3,33.33,8;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.service << " " << c.division);
        EXPECT_EQ(Split(c.amount, c.service, c.division), c.split);
        // The split in kopecks, as posting takes it: the same records, adding up to the amount exactly.
        const Money amount = Money::FromDouble(c.amount);
        // Given Money where GetSubService takes a double, so 20.555 must reach both as 20.56.
        const billing::TSplitRecords records = billing::SplitPayment(dm, dm.Registers(), "5", {}, amount, c.service, true, c.division);
        EXPECT_EQ(billing::SplitText(records), c.split);
        Money total;
        for (const billing::TSplitRecord& r : records) total += r.Amount;
        EXPECT_EQ(total, amount);
    }
    EXPECT_FALSE(dm.QueryAcc());  // the account query is closed afterwards
}

// The stored split of 100 and 50 is not what the debts would give, 112.5 and 37.5, so a new
// division cannot be mistaken for the old one.
TEST_F(SubServiceTest, AnEqualExistingSplitStaysUnlessForced) {
    Sql({"insert into `pay` (`id`, `idowner`, `sum`, `service`, `sum1`, `sum2`) values (40, 5, 150, 10, 100, 50)"});
    // An empty text is the answer for "leave the stored split as it is".
    EXPECT_EQ(Split(150, 10, "", "40", false), "");
    // Amounts are compared in kopecks: 150.004 is still 150.
    EXPECT_EQ(Split(150.004, 10, "", "40", false), "");
    EXPECT_EQ(Split(150, 10, "", "40", true), "1,112.5,8;2,37.5,7;");
    // A changed amount is divided anew without force: 160 by 300:100 gives 120 and 40.
    EXPECT_EQ(Split(160, 10, "", "40", false), "1,120,8;2,40,7;");
    EXPECT_TRUE(billing::SplitPayment(dm, dm.Registers(), "5", "40", Money(15000), 10, false, {}).empty());
    // No payment to compare with: an amount of 0 is split only when forced.
    EXPECT_TRUE(billing::SplitPayment(dm, dm.Registers(), "5", {}, Money(), 10, false, {}).empty());
}

// The exclusion is taken from the charged services 1 to 4. A plain list comes back unchanged, even
// with services 5 and 6, which are not charged.
TEST_F(SubServiceTest, ListOfServiceUsesTheChargedServiceList) {
    QString list;
    dm.ListOfService("!2,", list);
    EXPECT_EQ(list, "1,3,4,");
    dm.ListOfService("5,6,", list);
    EXPECT_EQ(list, "5,6,");
}

}  // namespace

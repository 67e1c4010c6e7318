// The penalty of an account for a month: both day-by-day methods over given debts, charges and payments, and
// the data module's routines over the register, the month's payments, the settings and the rates.
#include "database/penalty.h"

#include "common/convert_error.h"
#include "dm_fixture.h"
#include "platform/tdatetime.h"

namespace {

using billing::TDayPayments;

// Payments by day from (day, kopecks) pairs; counts how often the count asked for them.
struct Payments {
    std::vector<std::pair<int, qint64>> byDay;
    mutable int reads = 0;
    billing::TPaymentsReader Reader() const {
        return [this] {
            ++reads;
            TDayPayments p{};
            for (auto [day, kopecks] : byDay) p[static_cast<size_t>(day)] += kopecks;
            return p;
        };
    }
};

TEST(PeniRate, ExactFractionsOfTheTariffValue) {
    struct Case {
        double percent;
        qint64 num, den;
    } cases[] = {{0.1, 1, 10}, {9.5, 19, 2}, {7.75, 31, 4}, {0, 0, 1}, {0.033333333, 33333333, 1000000000},
                 {39, 39, 1}};
    for (const Case& c : cases) {
        const billing::TPeniRate r = billing::PeniRateOf(c.percent);
        EXPECT_EQ(r.Num, c.num) << c.percent;
        EXPECT_EQ(r.Den, c.den) << c.percent;
    }
}

TEST(PeniSettings, BothZeroMeansGraceDayTen) {
    EXPECT_EQ(billing::DecodePeniSettings(0).DayPeni, 10);
    EXPECT_EQ(billing::DecodePeniSettings(0).MonPeni, 0);
    const billing::TPeniSettings s = billing::DecodePeniSettings(1966081);  // daypeni 30, monpeni 1
    EXPECT_EQ(s.DayPeni, 30);
    EXPECT_EQ(s.MonPeni, 1);
    EXPECT_EQ(billing::DecodePeniSettings(1).DayPeni, 0);
}

TEST(PeniFirstMethod, DayByDay) {
    const billing::TPeniRate tenth = billing::PeniRateOf(0.1);  // 0.1 % a day
    struct Case {
        const char* what;
        qint64 balance;
        std::vector<qint64> charges;
        int packedSettings;
        int days;
        billing::TPeniRate rate;
        std::vector<std::pair<int, qint64>> payments;
        qint64 penalty;
    } cases[] = {
        {"debt of 1000.00 over 30 days at 0.1 %", -100000, {0}, 0, 30, tenth, {}, 3000},
        {"counted up to a given day", -100000, {0}, 0, 10, tenth, {}, 1000},
        {"last month's charges fall due on the day after the grace day", -100000, {20000}, 0, 31, tenth, {},
         10 * 80 + 21 * 100},
        {"a day's payment reduces that day's debt", -100000, {0}, 0, 30, tenth, {{3, 40000}}, 2 * 100 + 28 * 60},
        {"paid off on day 5, overdue again on day 11, paid off on day 20", -150000, {50000}, 0, 30, tenth,
         {{5, 100000}, {20, 50000}}, 4 * 100 + 9 * 50},
        {"paid off on day 5, overdue again on day 11 to the month's end", -150000, {50000}, 0, 30, tenth,
         {{5, 100000}}, 4 * 100 + 20 * 50},
        {"once paid off after the grace day the count ends, a later refund included", -100000, {0}, 0, 30, tenth,
         {{12, 100000}, {15, -50000}}, 11 * 100},
        {"grace months: their charges are not yet overdue", -100000, {30000, 20000}, 1, 10, tenth, {}, 10 * 70},
        {"no grace day: last month's charges are overdue from day 1", -100000, {30000, 20000}, 1, 2, tenth,
         {}, 2 * 70},
        {"a half kopeck rounds away from zero", -500, {0}, 0, 3, tenth, {}, 2},
        {"exact over the month", -333333, {0}, 0, 31, billing::PeniRateOf(0.07), {}, 7233},
        {"no debt", 0, {0}, 0, 30, tenth, {}, 0},
        {"the grace months' charges cover the debt", -20000, {30000, 5000}, 1, 30, tenth, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Payments pay{c.payments};
        EXPECT_EQ(billing::PeniFirstMethod(c.balance, c.charges, billing::DecodePeniSettings(c.packedSettings),
                                           c.days, c.rate, pay.Reader()),
                  c.penalty);
        // Without a debt to count the payments are never read.
        if (c.penalty == 0) {
            EXPECT_EQ(pay.reads, 0);
        }
    }
}

TEST(PeniBandDays, DaysOnWhichChargesPass30And90DaysOverdue) {
    struct Case {
        int year, month, t1, t2;
    } cases[] = {{2023, 3, 13, 11}, {2024, 3, 12, 10}, {2023, 1, 10, 9}, {2023, 5, 11, 12}};
    for (const Case& c : cases) {
        const billing::TPeniBandDays d = billing::PeniBandDays(c.year, c.month);
        EXPECT_EQ(d.T1, c.t1) << c.year << "-" << c.month;
        EXPECT_EQ(d.T2, c.t2) << c.year << "-" << c.month;
    }
}

TEST(Peni2016Method, TwoBandsDayByDay) {
    // R = 39: R/300 = 0.13 % and R/130 = 0.3 % a day. March of a non-leap year: T1 = 13, T2 = 11.
    const billing::TPeniRate rate = billing::PeniRateOf(39);
    const billing::TPeniBandDays march{13, 11};
    const std::array<qint64, 4> fourMonths{10000, 20000, 30000, 15000};
    // A = -45000 and B = -25000 until T2, where B takes the charges of four months before (-40000) and A gives
    // them up (-30000); at T1 A takes those of two months before (-50000).
    const __int128 firstBand = 10 * -45000 + 2 * -30000 + 19 * -50000;
    const __int128 secondBand = 10 * -25000 + 21 * -40000;
    const qint64 full = static_cast<qint64>(-(13 * firstBand + 30 * secondBand) * 39 / 390000);
    ASSERT_EQ(full, 5168);
    struct Case {
        const char* what;
        qint64 balance;
        std::array<qint64, 4> charges;
        int days;
        std::vector<std::pair<int, qint64>> payments;
        qint64 penalty;
    } cases[] = {
        {"both bands over the month", -100000, fourMonths, 31, {}, full},
        // (13 * 5 * 45000 + 30 * 5 * 25000) * 39 / 390000 = 667.5 kopecks, rounded away from zero.
        {"counted up to a given day", -100000, fourMonths, 5, {}, 668},
        // Paid on day 1: that day still bears the penalty; the payment settles the second band first.
        {"a payment counts from the next day", -100000, fourMonths, 31, {{1, 25000}},
         (13 * 1460000 + 30 * (25000 + 21 * 15000)) * 39 / 390000},
        {"paid off in full on day 15", -100000, fourMonths, 31, {{15, 200000}},
         (13 * (10 * 45000 + 2 * 30000 + 3 * 50000) + 30 * (10 * 25000 + 5 * 40000)) * 39 / 390000},
        {"no debt older than four months: the first band only", -30000, {10000, 5000, 20000, 0}, 31, {},
         13 * (12 * 15000 + 19 * 20000) * 39 / 390000},
        {"a debt of last month's charges only", -10000, {10000, 0, 0, 0}, 31, {}, 0},
        {"no debt", 500, fourMonths, 31, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Payments pay{c.payments};
        EXPECT_EQ(billing::Peni2016Method(c.balance, c.charges, march, c.days, rate, pay.Reader()), c.penalty);
        if (c.penalty == 0) {
            EXPECT_EQ(pay.reads, 0);
        }
    }
}

TEST(Peni2016Method, RoundsOnceHalfAwayFromZero) {
    // R = 0.39: one day of 1.00 owed more than 90 days is 0.3 kopecks; 5 days 1.5 -> 2, 4 days 1.2 -> 1.
    const billing::TPeniRate rate = billing::PeniRateOf(0.39);
    const std::array<qint64, 4> none{};
    Payments pay;
    EXPECT_EQ(billing::Peni2016Method(-10000, none, {20, 20}, 5, rate, pay.Reader()), 2);
    EXPECT_EQ(billing::Peni2016Method(-10000, none, {20, 20}, 4, rate, pay.Reader()), 1);
}

// ---- the data module's routines

class PenaltyTest : public DmTest {
protected:
    void SetUp() override {
        dm.SetWorkDate(tdt::EncodeDate(2015, 3, 1));
        dm.ChangeMonth([&](TMonthState& ms) { ms.PenaltyPercent = 0.1; });
        dm.DefTarifs(dm.Month().WorkDate);  // ST_REF 9.5 in the working month's tariff cache
        Sql({"insert into `services` (`id`, `name`, `flag_all`) values (10, 'housing', 1)",
             "insert into `services` (`id`, `name`, `flag_pen`) values (12, 'penalty', 1)",
             "insert into `services` (`id`, `name`, `flag_sum`) values (13, 'off balance', 1)",
             "insert into `houses` (`id`) values (1)",
             "insert into `accounts` (`id`, `addres`, `penalty_is`) values (5, 1, 1)",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`) values (5, '201503', -1000), "
             "(5, '201502', -500)",
             // Other accounts and months do not count.
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `sum`) values (6, '201503', -9999, 0), "
             "(6, '201502', 0, 9999)"});
    }

    double Peni(int method, quint16 days = 0, const QString& month = {}) {
        dm.SetQueryAcc("5");
        const sql::Dataset& acc = *dm.QueryAcc();
        switch (method) {
            case 1: return dm.CalculatePeni(acc, days, month).ToDouble();
            case 2016: return dm.CalculatePeni2016(acc, days, month).ToDouble();
            default: return dm.CalcPeni(acc, days, month).ToDouble();
        }
    }
};

TEST_F(PenaltyTest, FirstMethodOverTheWorkingMonth) {
    EXPECT_DOUBLE_EQ(Peni(1), 31.00);  // 1000.00 * 0.1 % * 31 days
    EXPECT_DOUBLE_EQ(Peni(1, 10), 10.00);
    EXPECT_DOUBLE_EQ(Peni(1, 0, "201503"), 31.00);  // the working month named explicitly
    EXPECT_DOUBLE_EQ(Peni(1, 40), 31.00);           // no days beyond the month's end
    EXPECT_DOUBLE_EQ(Peni(0), 31.00);               // working year 2015: the first method

    // Last month's charges fall due on day 11; payments of the balance's services reduce the debt on their
    // day, payments of penalty and off-balance services and of other months do not.
    Sql({"update `reg_accounts` set `sum`=200 where `idowner`=5 and `date`='201502'",
         "insert into `pay` (`idowner`, `date`, `sum`, `service`) values "
         "(5, '2015-03-21 10:00:00', 300, 10), (5, '2015-03-03', 500, 12), (5, '2015-03-04', 500, 13), "
         "(5, '2015-02-20', 500, 10), (6, '2015-03-02', 500, 10)"});
    EXPECT_DOUBLE_EQ(Peni(1), 25.70);  // 10 days of 800, 10 of 1000, 11 of 700

    // The grace months and day from the settings.
    Sql({"update `setup` set `daypeni`=0, `monpeni`=1 where `id`=1"});
    EXPECT_DOUBLE_EQ(Peni(1, 20), 16.00);  // 20 days of 1000 less February's 200
}

TEST_F(PenaltyTest, NoPenaltyWithoutDebtRateOrAccountFlag) {
    Sql({"alter table `pay` rename to `pay_away`"});  // any payment query would now fail
    Sql({"update `reg_accounts` set `balance`=0 where `idowner`=5 and `date`='201503'"});
    EXPECT_EQ(Peni(1), 0);
    EXPECT_EQ(Peni(2016), 0);
    Sql({"update `reg_accounts` set `balance`=-1000 where `idowner`=5 and `date`='201503'",
         "update `accounts` set `penalty_is`=0 where `id`=5"});
    EXPECT_EQ(Peni(1), 0);
    EXPECT_EQ(Peni(2016), 0);
    Sql({"update `accounts` set `penalty_is`=1 where `id`=5"});
    dm.ChangeMonth([&](TMonthState& ms) { ms.PenaltyPercent = 0; });
    EXPECT_EQ(Peni(1), 0);
    EXPECT_THROW(Peni(2016), sql::Error);  // the refinancing rate is there: the payments are read
}

TEST_F(PenaltyTest, AnotherMonthUsesItsOwnBalanceAndRate) {
    // PROCPENI is 0.2 % in February 2015 and 0.1 % from March on.
    Sql({"update `priceval` set `date_end`='2015-01-31' where `id`=1",
         "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
         "(1, 0.2, '2015-02-01', '2015-02-28'), (1, 0.1, '2015-03-01', '0000-00-00')"});
    EXPECT_DOUBLE_EQ(Peni(1, 0, "201502"), 28.00);  // 500.00 * 0.2 % * 28 days
    EXPECT_DOUBLE_EQ(Peni(1, 0, ""), 31.00);
    EXPECT_EQ(Peni(1, 0, "201501"), 0);  // no register row: no debt
    EXPECT_THROW(Peni(1, 0, "2015-2"), EConvertError);
}

TEST_F(PenaltyTest, The2016MethodFromWorkingYear2016) {
    dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
    dm.DefTarifs(dm.Month().WorkDate);
    // Charges plus recalculations of the four months before: 100, 200, 300, 150.
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `balance`, `sum`) values (5, '202403', -1000, 0), "
         "(5, '202402', 0, 80), (5, '202401', 0, 200), (5, '202312', 0, 300), (5, '202311', 0, 150), "
         "(5, '202310', 0, 1000)",
         "insert into `recalc` (`idowner`, `date`, `sum`, `Service`) values (5, '202402', 30, 10), "
         "(5, '202402', -10, 10)"});
    // March 2024: T1 = 12, T2 = 10; A = -450, B = -250 until day 10, then B = -400 and A = -300, from day 12
    // A = -500.
    const double expected = (13.0 * (9 * 45000 + 2 * 30000 + 20 * 50000) + 30.0 * (9 * 25000 + 22 * 40000)) *
                            9.5 / 390000;
    ASSERT_NEAR(expected, 1271.42, 0.01);
    EXPECT_DOUBLE_EQ(Peni(2016), 12.71);
    EXPECT_DOUBLE_EQ(Peni(0), 12.71);  // the working year chooses the method
    EXPECT_DOUBLE_EQ(Peni(2016, 0, "202403"), 12.71);
    // A payment on day 1 counts from day 2 on and settles the older band first.
    Sql({"insert into `pay` (`idowner`, `date`, `sum`, `service`) values (5, '2024-03-01', 250, 10)"});
    // (13 * 1465000 + 30 * (25000 + 22 * 15000)) * 9.5 / 390000 = 723.34 kopecks
    EXPECT_DOUBLE_EQ(Peni(2016), 7.23);

    // Working year 2015 takes the first method even for a month of 2016.
    dm.SetWorkDate(tdt::EncodeDate(2015, 3, 1));
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `balance`) values (5, '201602', -100)"});
    EXPECT_DOUBLE_EQ(Peni(0, 0, "201602"), 2.90);  // 100.00 * 0.1 % * 29 days
}

}  // namespace

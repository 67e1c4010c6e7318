// Meter readings, metered volumes, the working-meter check and the volume of a service from its meters.
#include "dm_fixture.h"
#include "platform/tdatetime.h"

namespace {

// Checks the data module's meter routines against rows that each test inserts, with the working
// month held at March 2020. A row in `counters` belongs to an account through `idowner`, while a
// reading in `countersval` points through its own `idowner` at the meter's `id`; `countershome`
// and `countersvalhome` repeat that pair for the home routines. The tests go from single readings,
// through stored volumes and start and end dates, to a service's volume worked out from its
// meters.
class MetersTest : public DmTest {
protected:
    MetersTest() { dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1)); }

    static TDateRange Range(const char* from, const char* to) {
        TDateRange r;
        r.Period1 = QString::fromLatin1(from);
        r.Period2 = QString::fromLatin1(to);
        return r;
    }
};

TEST_F(MetersTest, LastTwoReadingsOfAMeter) {
    // Service 300 checks that ids are not cut to a byte (300 would become 44).
    Sql({"insert into `counters` (`id`, `idowner`, `service`, `number`) values (1, 5, 300, 1), (2, 5, 44, 1)",
         "insert into `countersval` (`idowner`, `date_month`, `value`) values "
         "(1, '202001', 150), (1, '202003', 170), (2, '202003', 999)",
         "insert into `countershome` (`id`, `idowner`, `service`, `number`) values (1, 8, 300, 2)",
         "insert into `countersvalhome` (`idowner`, `date_month`, `value`) values (1, '202002', 40)"});
    struct Case {
        const char* month;
        bool thisMonthOnly;
        bool read;
        double current, previous;
    } cases[] = {
        {"202003", false, true, 170, 150},
        {"202003", true, true, 170, 150},
        {"202004", false, true, 170, 150},
        {"202004", true, false, 0, 170},  // no reading in the month: the latest earlier reading is the previous
        {"202002", false, true, 150, 0},
        {"201912", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.month).arg(c.thisMonthOnly ? 1 : 0));
        // Starting from 1 rather than 0 proves that the call writes both fields even when it finds
        // nothing, as for 201912.
        TCountValues v{1, 1};
        // The result tells whether a current reading was found; `Previous` can be filled even when
        // it is false, as for 202004 with the month-only flag.
        EXPECT_EQ(dm.RetCountValue("5", c.month, 300, 1, c.thisMonthOnly, "CountersVal", v), c.read);
        EXPECT_EQ(v.Current, c.current);
        EXPECT_EQ(v.Previous, c.previous);
    }
    TCountValues v;
    EXPECT_FALSE(dm.RetCountValue("5", "202003", 300, 2, false, "countersval", v));
    EXPECT_TRUE(dm.RetCountValue("8", "202003", 300, 2, false, "countersvalhome", v));
    EXPECT_EQ(v.Current, 40);

    EXPECT_EQ(dm.RetCountInfo("5", "202003", 300, 1, false), "150");  // the previous of two
    // Up to February the meter has the single reading 150, so there is no earlier one to give; the
    // last argument then decides between that reading and an empty text.
    EXPECT_EQ(dm.RetCountInfo("5", "202002", 300, 1, false), "150");
    EXPECT_EQ(dm.RetCountInfo("5", "202002", 300, 1, true), "");
    EXPECT_EQ(dm.RetCountInfo("5", "201912", 300, 1, false), "");
}

TEST_F(MetersTest, VolumeOverARangeOfMonths) {
    Sql({"insert into `counters` (`id`, `idowner`, `service`, `number`) values (1, 5, 300, 1), (2, 6, 300, 1)",
         "insert into `countersval` (`idowner`, `date_month`, `volume`) values "
         "(1, '202001', 10), (1, '202002', -15), (1, '202003', 3), (2, '202002', 100)",
         "insert into `countershome` (`id`, `idowner`, `service`, `number`) values (1, 8, 300, 1)",
         "insert into `countersvalhome` (`idowner`, `date_month`, `volume`) values (1, '202001', 7), "
         "(1, '202002', 8)"});
    EXPECT_EQ(dm.VolumeCount("5", Range("202001", "202003"), 300), 0);  // the sum -2 is negative
    // Whole days are accepted too: 20200101 to 20200131 selects the row of 202001.
    EXPECT_EQ(dm.VolumeCount("5", Range("20200101", "20200131"), 300), 10);
    EXPECT_EQ(dm.VolumeCount("5", Range("202003", "202003"), 300), 3);
    EXPECT_EQ(dm.VolumeCount("5", Range("202004", "202005"), 300), 0);
    EXPECT_EQ(dm.VolumeCount("5", Range("202001", "202003"), 44), 0);
    EXPECT_EQ(dm.VolumeCountHome("8", Range("202001", "202002"), 300), 15);
    // The account text is compared as one value and never becomes part of the condition; as a
    // condition it would match both rows and give 15.
    EXPECT_EQ(dm.VolumeCountHome("'8' or 1=1", Range("202001", "202002"), 300), 0);
}

TEST_F(MetersTest, WorkingMeterAtTheEndOfTheMonth) {
    // Both '0000-00-00' and '1899-12-30', the zero day of TDateTime, stand for a meter without an
    // end date. Account 6 has a real one and is refused even for January, which ended before it.
    Sql({"insert into `counters` (`idowner`, `service`, `date_start`, `date_end`) values "
         "(5, 300, '2020-03-15', '0000-00-00'), "
         "(6, 300, '2019-01-01', '2020-02-01'), "
         "(7, 300, '2020-02-29', '1899-12-30'), "
         "(8, 300, '2020-03-01', '0000-00-00')"});
    struct Case {
        const char* account;
        const char* month;
        bool has;
    } cases[] = {
        {"5", "202003", true},  {"5", "202002", false}, {"5", "", true},  // empty: the working month
        {"6", "202001", false},                                           // removed
        {"7", "202002", true},  {"8", "202002", false},                   // February 2020 ends on the 29th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.account, c.month));
        // A start on the month's last day still counts: account 7 begins on 29 February and
        // passes, account 8 begins a day later and does not.
        EXPECT_EQ(dm.CheckCount(c.account, 300, c.month), c.has);
    }
    EXPECT_FALSE(dm.CheckCount("5", 44, "202003"));
}

TEST_F(MetersTest, VolumeOfAServiceFromItsMeters) {
    // Account 5: two plain meters (12 + 5), one without a reading in the month, and a scheme-1 meter
    // reading 500 against a scheme-2 meter reading 420.
    Sql({"insert into `counters` (`id`, `idowner`, `service`, `number`, `scheme`, `size_len`) values "
         "(1, 5, 300, 1, 0, 7), (2, 5, 300, 2, 0, 9), (3, 5, 300, 3, 0, 9), (4, 5, 300, 4, 1, 9), "
         "(5, 5, 300, 5, 2, 9), (6, 6, 300, 1, 1, 9), (7, 6, 300, 2, 2, 9), (8, 9, 300, 1, 0, 9)",
         "insert into `countersval` (`idowner`, `date_month`, `value`) values "
         "(1, '202002', 100), (1, '202003', 112), (2, '202003', 5), (3, '202001', 50), "
         "(4, '202003', 500), (5, '202003', 420), "
         "(6, '202003', 300), (7, '202003', 420), (8, '202002', 30), (8, '202003', 20)",
         "insert into `countershome` (`id`, `idowner`, `service`, `number`) values (1, 8, 300, 1)",
         "insert into `countersvalhome` (`idowner`, `date_month`, `value`) values (1, '202002', 1000), "
         "(1, '202003', 1250)"});
    TArrInfoCount meters;
    dm.RetCounts("5", 300, "Counters", meters);
    ASSERT_EQ(meters.size(), 5u);
    EXPECT_EQ(meters[0].Number, 1);
    EXPECT_EQ(meters[0].SizeLen, 7);
    EXPECT_EQ(meters[3].Scheme, 1);
    EXPECT_EQ(meters[3].Service, 300);

    // Meter 1 gives 112 - 100 = 12, and meter 2, with no earlier reading, counts from 0 and gives
    // 5. Meter 3 was last read in January and adds nothing. Schemes 1 and 2 work as a pair: 500 -
    // 420 = 80.
    EXPECT_EQ(dm.CNTR("acc", "5", Range("202003", "202003"), 300), 12 + 5 + 80);
    // 300 - 420 = -120 here and 20 - 30 = -10 below: a negative volume becomes 0.
    EXPECT_EQ(dm.CNTR("acc", "6", Range("202003", "202003"), 300), 0);   // scheme 1 below scheme 2
    EXPECT_EQ(dm.CNTR("acc", "9", Range("202003", "202003"), 300), 0);   // readings going down
    EXPECT_EQ(dm.CNTR("acc", "10", Range("202003", "202003"), 300), 0);  // no meter
    EXPECT_EQ(dm.CNTR("home", "8", Range("202003", "202003"), 300), 250);
    // A kind other than "acc" and "home" is refused with an exception, not answered with 0.
    EXPECT_THROW(dm.CNTR("flat", "5", Range("202003", "202003"), 300), sql::Error);
}

}  // namespace

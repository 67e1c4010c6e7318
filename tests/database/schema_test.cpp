// The creation scripts of an information base (db/work_db.sql, db/demo_db.sql): loaded through the program's
// script runner into an empty database, they must give every table the program checks for, InnoDB in cp1251,
// the columns that the structure upgrade at start wants (so that it has nothing to do), the starting rows, and in
// the demo base closed months whose balances agree with charges, recalculations and payments to the kopeck.
#include "database/dmform.h"
#include "platform/sql.h"
#include "support/testdb.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using testing_support::ScratchDatabase;

namespace {

// BILLING_SOURCE_DIR must be a macro holding a string literal, because it is joined to "/db/" by
// the compiler.
QString ScriptPath(const QString& file) { return QStringLiteral(BILLING_SOURCE_DIR "/db/") + file; }

// Loads a creation script the way the program does: statement by statement through the script runner.
void LoadScript(ScratchDatabase& db, const QString& file) {
    // ASSERT_TRUE and FAIL only return from this helper, not from the test that called it. Callers
    // therefore have to check HasFatalFailure() before they use the database.
    QFile f(ScriptPath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    try {
        // The script file is decoded as UTF-8 although the tables are cp1251, so it must be saved
        // as UTF-8.
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
    } catch (const sql::ScriptError& e) {
        // The statement index counts from 0 and is shown from 1. The statement text is cut to 300
        // characters to keep long inserts out of the test log.
        FAIL() << file.toStdString() << ": statement " << e.index + 1 << " failed: " << e.Message().toStdString()
               << "\n" << e.Statement().left(300).toStdString();
    }
}

// Reads the first column of the first row without asking whether there is one. That suits
// count(*), which gives a row even for an empty table; use Text for a query that may find nothing.
qint64 Count(sql::Connection& conn, const QString& statement) { return conn.Open(statement)->AsInteger(0); }

QString Text(sql::Connection& conn, const QString& statement) {
    auto ds = conn.Open(statement);
    return ds->IsEmpty() ? QString() : ds->AsString(0);
}

// The ids stay text because they become column name suffixes: service 4 owns `sum4`, `balance4`
// and so on. Ordering by id keeps the generated column lists and queries the same from run to run.
QStringList ChargedServices(sql::Connection& conn) {
    QStringList ids;
    auto ds = conn.Open(QStringLiteral("select `id` from `services` where `flag_nac`=1 order by `id`"));
    for (ds->First(); !ds->Eof(); ds->Next()) ids << ds->AsString(0);
    return ids;
}

// A column as the structure upgrade wants it: type name, length and decimals (length 0: any), default (empty:
// none wanted).
struct WantedColumn {
    QString table;
    QString name;
    QString type;
    int length;
    int decimals;
    // Only the presence of a default is compared, not this text. Note the difference between ""
    // (no default asked for) and "''" (two quote characters, so a default is required).
    QString defaultValue;
};

// This list is kept by hand, so a column added to the structure upgrade needs a line here as well,
// or the creation scripts can fall behind unnoticed.
std::vector<WantedColumn> UpgradeLists() {
    std::vector<WantedColumn> w;
    auto add = [&w](const char* table, const char* name, const char* type, int len, int dec, const char* def) {
        w.push_back({QString::fromLatin1(table), QString::fromLatin1(name), QString::fromLatin1(type), len, dec,
                     QString::fromLatin1(def)});
    };
    add("setup", "id", "int", 11, 0, "");
    for (const char* c : {"maxpd", "servkr", "varkr", "sberserv"}) add("setup", c, "int", 11, 0, "0");
    for (const char* c : {"noservnul", "gismop", "gispayins", "gisallpay", "cf3_result", "flag_penistart",
                          "flag_peninac", "flag_penipay", "balance_mode"})
        add("setup", c, "tinyint", 1, 0, "0");
    for (const char* c : {"olson", "f3_monthplat", "f3_monthpu", "f3_month"}) add("setup", c, "tinyint", 4, 0, "0");
    add("setup", "oktmo", "char", 20, 0, "''");
    add("setup", "versionSQL", "char", 50, 0, "''");
    for (const char* c : {"soi", "flag_pay", "flag_ssb"}) add("services", c, "tinyint", 1, 0, "0");
    add("price", "last_norma", "decimal", 12, 5, "0");
    add("priceval", "norma", "decimal", 12, 5, "0");
    add("countersval", "volume_sred", "decimal", 12, 5, "0");
    add("countersval", "type_input", "tinyint", 1, 0, "0");
    add("kkm_pay", "sn_kkm", "char", 20, 0, "''");
    add("forml", "id", "int", 11, 0, "");
    add("forml", "file", "varchar", 20, 0, "");
    add("forml", "alias", "varchar", 50, 0, "");
    add("forml", "name", "varchar", 255, 0, "");
    add("forml", "caption", "varchar", 255, 0, "");
    add("forml", "properties", "text", 0, 0, "");
    for (const char* c : {"buttons", "list", "sort", "colors"}) add("forml", c, "longtext", 0, 0, "");
    add("procedures", "id", "int", 11, 0, "");
    add("procedures", "idowner", "int", 11, 0, "0");
    add("procedures", "parent", "int", 11, 0, "0");
    add("procedures", "isfolder", "tinyint", 1, 0, "2");
    add("procedures", "name", "varchar", 255, 0, "");
    add("procedures", "name_short", "varchar", 50, 0, "");
    add("procedures", "comment", "varchar", 255, 0, "");
    add("procedures", "content", "longtext", 0, 0, "");
    // Both tables carry the same four bookkeeping columns. The two date columns have length 0, so
    // their type, nullability and default are checked but not their size.
    for (const char* t : {"forml", "procedures"}) {
        add(t, "picture", "int", 11, 0, "0");
        add(t, "date_ins", "datetime", 0, 0, "'0000-00-00 00:00:00'");
        add(t, "date_upd", "timestamp", 0, 0, "CURRENT_TIMESTAMP");
        add(t, "author", "int", 11, 0, "1");
    }
    for (const char* c : {"peni_sum", "peni_month", "peni_recalc", "peni_pay"})
        add("reg_accounts", c, "decimal", 12, 2, "0");
    for (const char* c : {"balance", "balancek", "balanced", "sum", "recalc", "pay"})
        add("reg_houses", c, "decimal", 12, 2, "0");
    return w;
}

// The columns every charged service owns in the registers and in the payments.
std::vector<WantedColumn> PerServiceLists(const QStringList& services) {
    std::vector<WantedColumn> w;
    // Gives eleven columns per service. Service 4, for example, needs `tarif4`, `balance4`,
    // `sum4`, `volume4` and `org4` in `reg_accounts`, four sums in `reg_houses`, and `sum4` and
    // `org4` in `pay`.
    for (const QString& n : services) {
        w.push_back({"reg_accounts", "tarif" + n, "decimal", 12, 5, "0"});
        w.push_back({"reg_accounts", "balance" + n, "decimal", 10, 2, "0"});
        w.push_back({"reg_accounts", "sum" + n, "decimal", 10, 2, "0"});
        w.push_back({"reg_accounts", "volume" + n, "decimal", 12, 5, "0"});
        w.push_back({"reg_accounts", "org" + n, "int", 5, 0, "0"});
        for (const char* c : {"balance", "sum", "recalc", "pay"})
            w.push_back({"reg_houses", QLatin1String(c) + n, "decimal", 12, 2, "0"});
        w.push_back({"pay", "sum" + n, "decimal", 10, 2, "0"});
        w.push_back({"pay", "org" + n, "int", 5, 0, "0"});
    }
    return w;
}

void ExpectColumnsAsWanted(sql::Connection& conn, const std::vector<WantedColumn>& wanted) {
    std::map<QString, std::vector<sql::ColumnInfo>> catalogue;
    for (const WantedColumn& w : wanted) {
        // The first use of a table creates an empty entry, which the next line fills. Later
        // columns of that table reuse it, so the long lists do not query the catalogue once per
        // column.
        auto& columns = catalogue[w.table];
        if (columns.empty()) columns = sql::ListColumns(conn, w.table);
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const sql::ColumnInfo& c) {
            // MySQL and MariaDB treat column names without regard to case, so a difference such as
            // versionSQL against versionsql is not an error.
            return c.name.compare(w.name, Qt::CaseInsensitive) == 0;
        });
        const std::string where = (w.table + "." + w.name).toStdString();
        if (it == columns.end()) {
            ADD_FAILURE() << where << " is missing";
            // The failure is not fatal, so one run reports every missing column. Skipping to the
            // next one is needed because the iterator points at no column here.
            continue;
        }
        EXPECT_EQ(it->typeName, w.type) << where;
        // A wanted length of 0 skips the decimals too, as for text and date types, where neither
        // number is of interest.
        if (w.length > 0) {
            EXPECT_EQ(it->size, w.length) << where;
            EXPECT_EQ(it->decimals, w.decimals) << where;
        }
        // Applies to every listed column, including those without a wanted default: the upgrade
        // expects them all to be NOT NULL.
        EXPECT_FALSE(it->nullable) << where;
        if (!w.defaultValue.isEmpty()) {
            EXPECT_TRUE(it->defaultValue.has_value()) << where << " has no default";
        }
    }
}

// Runs each TEST_P once per script. GoogleTest builds a new fixture object for every test, so each
// one loads its script into its own empty scratch database and cannot see what another test
// changed.
class CreationScript : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        LoadScript(db_, QString::fromLatin1(GetParam()));
        // Turns a failed load into a fatal failure of SetUp itself, after which GoogleTest skips
        // the test body. Otherwise the tests would go on to query a half-built database.
        ASSERT_FALSE(HasFatalFailure());
    }
    sql::Connection& Conn() { return db_.Conn(); }
    ScratchDatabase db_{ScratchDatabase::Empty};
};

TEST_P(CreationScript, CreatesEveryTableTheProgramNeedsInInnoDbAndCp1251) {
    // The list comes from the program, so a newly required table is checked here without a change
    // to the test. Three more tables are added by hand.
    QStringList wanted = TDMform::RequiredTables();
    wanted << "users" << "formi" << "servpay";
    for (const QString& table : wanted) {
        // the presence check of the database choice
        EXPECT_EQ(Count(Conn(), QStringLiteral("select count(*) from `information_schema`.`TABLES` where "
                                               "`TABLE_SCHEMA`=database() and `TABLE_NAME`='%1'")
                                    .arg(table)),
                  1)
            << table.toStdString();
    }
    // Selects the offenders, so no rows means success and each row names one table to correct.
    // Views are not reported: their engine and collation are null, and a comparison with null does
    // not select a row.
    auto odd = Conn().Open(QStringLiteral(
        "select `TABLE_NAME`, `ENGINE`, `TABLE_COLLATION` from `information_schema`.`TABLES` "
        "where `TABLE_SCHEMA`=database() and (`ENGINE`<>'InnoDB' or `TABLE_COLLATION` not like 'cp1251%')"));
    for (odd->First(); !odd->Eof(); odd->Next())
        ADD_FAILURE() << odd->AsString(0).toStdString() << ": " << odd->AsString(1).toStdString() << " "
                      << odd->AsString(2).toStdString();
    // The table's collation is only a default, and a column can have a character set of its own,
    // hence this second check. Number and date columns have no character set and are left out by
    // the null test.
    auto texts = Conn().Open(QStringLiteral(
        "select `TABLE_NAME`, `COLUMN_NAME` from `information_schema`.`COLUMNS` where `TABLE_SCHEMA`=database() "
        "and `CHARACTER_SET_NAME` is not null and `CHARACTER_SET_NAME`<>'cp1251' and `DATA_TYPE` not like '%blob'"));
    for (texts->First(); !texts->Eof(); texts->Next())
        ADD_FAILURE() << texts->AsString(0).toStdString() << "." << texts->AsString(1).toStdString()
                      << " is not cp1251";
}

TEST_P(CreationScript, HoldsTheStartingRowsForStartLoginAndCharging) {
    sql::Connection& c = Conn();
    // organisation settings: one row, the working month on the first day of a month
    auto setup = c.Open(QStringLiteral("select date_format(`date_calc`,'%Y-%m-%d') from `setup` where `id`=1"));
    ASSERT_EQ(setup->RecordCount(), 1);
    const QDate month = QDate::fromString(setup->AsString(0), QStringLiteral("yyyy-MM-dd"));
    // A text such as 0000-00-00 gives an invalid QDate. The test has to stop here, because the
    // month is put into the tariff queries further down.
    ASSERT_TRUE(month.isValid()) << setup->AsString(0).toStdString();
    EXPECT_EQ(month.day(), 1);
    if (QLatin1String(GetParam()) == QLatin1String("work_db.sql")) {
        // The work base must open in the month in which it is created, so its script has to work
        // out the date when it runs. The demo base is held only to the first-of-month rule.
        const QDate today = QDate::currentDate();
        EXPECT_EQ(month, QDate(today.year(), today.month(), 1));
    }

    // the administrator: the first user the login lists (the only one of an empty base), level 0, menu and rights
    // set 1, empty password; the demo base has an operator above level 1 as well
    const bool demo = QLatin1String(GetParam()) == QLatin1String("demo_db.sql");
    auto users = c.Open(QStringLiteral("select * from `users` where `isfolder`=2 and `block`=0 order by `UserName`"));
    ASSERT_EQ(users->RecordCount(), demo ? 2 : 1);
    // Reads the row the result stands on after opening, so the administrator's name must sort
    // before "operator" in the demo base.
    EXPECT_EQ(users->AsInteger("stat"), 0);
    EXPECT_EQ(users->AsInteger("interface"), 1);
    EXPECT_EQ(users->AsInteger("SetRight"), 1);
    EXPECT_EQ(users->AsString("password"), QString());
    EXPECT_FALSE(users->AsString("UserName").isEmpty());
    if (demo) {
        users->Next();
        EXPECT_EQ(users->AsString("UserName"), "operator");
        EXPECT_GT(users->AsInteger("stat"), 1);
        EXPECT_EQ(users->AsString("password"), QString());
    }
    // Count serves here as a plain number reader: it returns the declared length of the password
    // column, not a number of rows.
    EXPECT_EQ(Count(c, QStringLiteral("select `CHARACTER_MAXIMUM_LENGTH` from `information_schema`.`COLUMNS` where "
                                      "`TABLE_SCHEMA`=database() and `TABLE_NAME`='users' and `COLUMN_NAME`='password'")),
              255);

    // The whole text is compared, so even a changed key order or a different space in the script's
    // rights row fails.
    EXPECT_EQ(Text(c, QStringLiteral("select `info` from `access` where `id`=1")),
              QStringLiteral("\"Table\" = \"*\", \"Show\" = \"y\", \"Read\" = \"y\", \"Write\" = \"y\", \"Insert\" = "
                             "\"y\", \"Edit\" = \"y\", \"Delete\" = \"y\", \"FormL\" = \"\", \"FormE\" = \"\";"));
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `interface` where `id`=1")), 1);
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `procedures` where `id`=1")), 1);
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `org` where `id`=1")), 1);
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `ico` where `alias` in ('Ico16','Ico24')")), 2);

    // units 1-6 with their fixed charge methods: only 5 and 6 are metered
    auto measures = c.Open(QStringLiteral("select `id`, `count` from `measure` where `id`<=6 order by `id`"));
    ASSERT_EQ(measures->RecordCount(), 6);
    for (measures->First(); !measures->Eof(); measures->Next())
        EXPECT_EQ(measures->AsString(1), measures->AsInteger(0) >= 5 ? "1" : "0") << measures->AsInteger(0);

    // tariffs read by alias, each with a value in force in the working month
    for (const char* alias : {"PROCPENI", "ST_REF", "NDS", "NP_HV", "NP_GV"}) {
        // Both ends of the range are inclusive, and a `date_end` of 0000-00-00 means the value has
        // no end. With a working month of 2020-03-01, a value ending on that very day still
        // counts.
        auto value = c.Open(QStringLiteral(
            "select `priceval`.`value` from `price` join `priceval` on `priceval`.`idowner`=`price`.`id` "
            "where lower(`price`.`alias`)=lower('%1') and `priceval`.`date_start`<='%2' "
            "and (`priceval`.`date_end`='0000-00-00' or `priceval`.`date_end`>='%2')")
                                .arg(QLatin1String(alias), month.toString(QStringLiteral("yyyy-MM-dd"))));
        // Exactly one row is required: a gap between value periods would give none, and
        // overlapping periods would give two.
        ASSERT_EQ(value->RecordCount(), 1) << alias;
        EXPECT_GT(value->AsFloat(0), 0) << alias;
    }
}

TEST_P(CreationScript, HasTheColumnsTheStructureUpgradeWants) {
    ExpectColumnsAsWanted(Conn(), UpgradeLists());
    // The services are read from the loaded base itself. A script that marks one more service as
    // charged but forgets its columns fails here without any change to the test.
    ExpectColumnsAsWanted(Conn(), PerServiceLists(ChargedServices(Conn())));
    // columns the program writes although older statements of these tables lacked them
    ExpectColumnsAsWanted(Conn(), {{"balance_start", "picture", "int", 11, 0, "0"},
                                   {"kkm_pay", "address", "varchar", 0, 0, ""},
                                   {"countersvalhome", "type_input", "tinyint", 1, 0, "0"}});
}

INSTANTIATE_TEST_SUITE_P(Scripts, CreationScript, ::testing::Values("work_db.sql", "demo_db.sql"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the file name with its dot cannot be used. Every script
                             // not starting with "w" becomes DemoBase, so a third script would
                             // need its own name to keep them unique.
                             return std::string(info.param[0] == 'w' ? "WorkBase" : "DemoBase");
                         });

// The sum of one column over the charged services, "`sum1`+`sum4`..." with a table prefix.
QString ServiceSum(const QStringList& services, const QString& prefix, const QString& column) {
    // With services 1 and 4, prefix "`h`." and column "sum" the result is `h`.`sum1`+`h`.`sum4`.
    // An empty list would give an empty text and broken SQL, so the service list has to be checked
    // before this is used.
    QStringList parts;
    for (const QString& n : services) parts << QStringLiteral("%1`%2%3`").arg(prefix, column, n);
    return parts.join('+');
}

TEST(DemoBase, ClosedMonthsAgreeWithChargesRecalculationsAndPayments) {
    ScratchDatabase db(ScratchDatabase::Empty);
    LoadScript(db, QStringLiteral("demo_db.sql"));
    ASSERT_FALSE(HasFatalFailure());
    sql::Connection& c = db.Conn();
    const QStringList services = ChargedServices(c);
    ASSERT_GE(services.size(), 8);
    // At least one service must not be charged, so that the base also holds a service without
    // per-service columns.
    ASSERT_LE(services.size() + 1, Count(c, QStringLiteral("select count(*) from `services`")));
    const qint64 accounts = Count(c, QStringLiteral("select count(*) from `accounts`"));
    EXPECT_GE(accounts, 150);
    EXPECT_GE(Count(c, QStringLiteral("select count(*) from `houses`")), 8);
    const QString working = Text(c, QStringLiteral("select date_format(`date_calc`,'%Y%m') from `setup` where `id`=1"));
    // Months are stored as year and month digits of fixed width, so comparing them as text also
    // orders them in time. The working month itself is still open and is not counted.
    const qint64 closed =
        Count(c, QStringLiteral("select count(*) from `reg_accounts` where `date`<'%1'").arg(working));
    EXPECT_GE(closed, accounts * 12);

    // every closed month is followed by the next month's row of the same account
    EXPECT_EQ(Count(c, QStringLiteral(
                           "select count(*) from `reg_accounts` as `r` left join `reg_accounts` as `n` on "
                           "`n`.`idowner`=`r`.`idowner` and `n`.`date`=date_format(str_to_date(concat(`r`.`date`,"
                           "'01'),'%Y%m%d') + interval 1 month,'%Y%m') where `r`.`date`<'%1' and `n`.`id` is null")
                           .arg(working)),
              0);

    // closing = opening - charges - recalculations + payments, in total and per service; recalculations of
    // service 21 and payments of penalty services and of services outside the balance do not count
    QStringList recalcSums, paySums, differs;
    // A negative balance is a debt. Opening at 0 with charges 100, a recalculation of -10 and
    // payments of 60 closes at 0 - 100 + 10 + 60 = -30. The coalesce calls matter: without them a
    // month with no payments would compare with null and drop out of the check unnoticed.
    differs << "`r`.`balance`-`r`.`sum`-coalesce(`rc`.`s`,0)+coalesce(`p`.`s`,0)<>`n`.`balance`";
    for (const QString& n : services) {
        // `recalc` holds one row per service, so its rows are spread into one sum per service
        // here. `pay` already has a column per service and only needs adding up.
        recalcSums << QStringLiteral("sum(if(`Service`=%1,`sum`,0)) as `s%1`").arg(n);
        paySums << QStringLiteral("sum(`sum%1`) as `s%1`").arg(n);
        differs << QStringLiteral("`r`.`balance%1`-`r`.`sum%1`-coalesce(`rc`.`s%1`,0)+coalesce(`p`.`s%1`,0)"
                                  "<>`n`.`balance%1`")
                       .arg(n);
    }
    // Recalculations and payments are summed per account and month before joining; joined row by
    // row, two of each would give four rows and double the sums. The next month is found by date
    // arithmetic, so 201912 leads to 202001. The inner join drops months without a successor,
    // which is why the check above rules those out first.
    const QString check = QStringLiteral(
        "select count(*) from `reg_accounts` as `r` "
        "join `reg_accounts` as `n` on `n`.`idowner`=`r`.`idowner` and "
        "`n`.`date`=date_format(str_to_date(concat(`r`.`date`,'01'),'%Y%m%d') + interval 1 month,'%Y%m') "
        "left join (select `idowner`, `date`, sum(`sum`) as `s`, %1 from `recalc` where `Service`<>21 "
        "group by `idowner`, `date`) as `rc` on `rc`.`idowner`=`r`.`idowner` and `rc`.`date`=`r`.`date` "
        "left join (select `pay`.`idowner`, date_format(`pay`.`date`,'%Y%m') as `m`, sum(`pay`.`sum`) as `s`, %2 "
        "from `pay` join `services` as `sv` on `sv`.`id`=`pay`.`service` where `sv`.`flag_all`=1 and "
        "`sv`.`flag_pen`=0 group by 1, 2) as `p` on `p`.`idowner`=`r`.`idowner` and `p`.`m`=`r`.`date` "
        "where `r`.`date`<'%3' and (%4)")
                              .arg(recalcSums.join(','), paySums.join(','), working, differs.join(" or "));
    EXPECT_EQ(Count(c, check), 0);

    // totals are the sums of the service columns; charges are tariff times volume, rounded to the kopeck
    QStringList charges;
    // A tariff of 4.12345 and a volume of 10 give 41.2345, so the stored charge has to be 41.23.
    for (const QString& n : services) charges << QStringLiteral("round(`tarif%1`*`volume%1`,2)<>`sum%1`").arg(n);
    // The sums need no brackets, because + binds tighter than <> in SQL. One differing service is
    // enough to count a row.
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `reg_accounts` where `balance`<>%1 or `sum`<>%2 or %3")
                           .arg(ServiceSum(services, "", "balance"), ServiceSum(services, "", "sum"),
                                charges.join(" or "))),
              0);
    // A payment has to be split over the service columns without a remainder. Unlike the balance
    // check, this covers every payment, including those for penalty services.
    EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `sum`<>%1").arg(ServiceSum(services, "", "sum"))),
              0);
    EXPECT_GT(Count(c, QStringLiteral("select count(*) from `pay`")), accounts * 6);
    EXPECT_GT(Count(c, QStringLiteral("select count(*) from `countersval`")), accounts * 6);

    // each house row of a closed month holds the sums of its accounts' rows
    EXPECT_EQ(Count(c, QStringLiteral(
                           "select count(*) from `reg_houses` as `h` left join (select `a`.`addres`, `r`.`date`, "
                           "sum(`r`.`balance`) as `b`, sum(`r`.`sum`) as `s`, sum(if(`r`.`balance`<0,-`r`.`balance`,0)) "
                           "as `d` from `reg_accounts` as `r` join `accounts` as `a` on `a`.`id`=`r`.`idowner` "
                           "group by 1, 2) as `x` on `x`.`addres`=`h`.`idowner` and `x`.`date`=`h`.`date` "
                           "where `x`.`b` is null or `x`.`b`<>`h`.`balance` or `x`.`s`<>`h`.`sum` or "
                           "`x`.`d`<>`h`.`balanced` or `h`.`balance`<>%1 or `h`.`sum`<>%2")
                           .arg(ServiceSum(services, "`h`.", "balance"), ServiceSum(services, "`h`.", "sum"))),
              0);
    // The query above starts from the rows `reg_houses` has, so it cannot notice a month that is
    // absent altogether. This count does.
    EXPECT_EQ(Count(c, QStringLiteral("select count(distinct `date`) from `reg_houses`")), 12);
}

// The demo base is created by the mariadb client (scripts/run) as well: the same texts arrive either way.
TEST(DemoBase, LoadsAlikeThroughTheCommandLineClient) {
    ScratchDatabase runner(ScratchDatabase::Empty);
    LoadScript(runner, QStringLiteral("demo_db.sql"));
    ASSERT_FALSE(HasFatalFailure());
    ScratchDatabase client(ScratchDatabase::Empty);
    const sql::ConnectParams p = client.Params();
    QProcess mariadb;
    // Setting an environment replaces the inherited one, so the copy of the system's variables is
    // needed to keep entries such as PATH for the client.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The client reads its password from MYSQL_PWD, which keeps it out of the argument list and
    // avoids a prompt that nobody would answer.
    env.insert(QStringLiteral("MYSQL_PWD"), p.password);
    mariadb.setProcessEnvironment(env);
    mariadb.setStandardInputFile(ScriptPath(QStringLiteral("demo_db.sql")));
    // The character set option matches the UTF-8 decoding in LoadScript. With another client
    // character set the Cyrillic texts could arrive garbled even though every statement succeeds.
    mariadb.start(QStringLiteral("mariadb"), {QStringLiteral("--default-character-set=utf8mb4"),
                                              QStringLiteral("-h"), p.host, QStringLiteral("-P"),
                                              QString::number(p.port), QStringLiteral("-u"), p.user, p.database});
    // False means that the client could not be started or did not finish within two minutes, so
    // the mariadb program has to be installed where the test runs.
    ASSERT_TRUE(mariadb.waitForFinished(120000));
    ASSERT_EQ(mariadb.exitCode(), 0) << mariadb.readAllStandardError().toStdString();

    // Ordering by id inside group_concat is needed, since rows joined in a different order would
    // give another digest for the same data.
    const QString digest = QStringLiteral(
        "select md5(group_concat(concat_ws('|', `code`, `last_name`, `first_name`, `middle_name`, `services`) "
        "order by `id` separator '\\n')) from `accounts`");
    // A digest mismatch shows only two hashes. One name in plain text lets the failure message
    // show what went wrong with the letters.
    const QString names = QStringLiteral("select concat(`last_name`, ' ', `first_name`) from `accounts` where `id`=1");
    EXPECT_EQ(Text(client.Conn(), digest), Text(runner.Conn(), digest));
    EXPECT_EQ(Text(client.Conn(), names), Text(runner.Conn(), names));
    // Both sums are compared as text, so no rounding through a floating-point value can hide a
    // difference of a kopeck.
    EXPECT_EQ(Text(client.Conn(), QStringLiteral("select sum(`balance`) from `reg_accounts`")),
              Text(runner.Conn(), QStringLiteral("select sum(`balance`) from `reg_accounts`")));
}

}  // namespace

// Services, tariffs, meters and volumes against rows of a scratch information base: the account's service list,
// tariffs of the working and of an archived month, meter readings with service ids and meter numbers beyond a
// byte, house-meter readings, the meter column list and service columns.
#include "account_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* script;
    Value expected;
};

}  // namespace

class ServiceBuiltins : public AccountScriptTest {
protected:
    ServiceBuiltins() {
        // Meter 1 is service 300, number 258; meter 2 is what a cut to bytes would read instead (44, 2).
        Sql({"insert into `counters` (`id`, `idowner`, `service`, `number`, `sn`, `date_end`) values "
             "(1, 17, 300, 258, 'S300', '0000-00-00'), (2, 17, 44, 2, 'S44', '0000-00-00'), "
             "(3, 17, 5, 1, 'A', '0000-00-00'), (4, 17, 5, 2, 'B', '2024-02-29'), "
             "(5, 17, 5, 3, 'C', '2024-03-10'), (6, 17, 5, 4, '', '2024-05-01'), (7, 18, 5, 1, 'X', '0000-00-00')",
             "insert into `countersval` (`idowner`, `date_month`, `date_in`, `value`, `info`) values "
             "(1, '202401', '2024-01-20', 150, 'first'), (1, '202403', '2024-03-25', 170, 'second'), "
             "(2, '202403', '2024-03-02', 999, 'decoy'), (3, '202403', '2024-03-26', 42.5, 'ok')",
             "insert into `countershome` (`id`, `idowner`, `service`, `number`) values (1, 8, 300, 258), (2, 8, 44, 2)",
             "insert into `countersvalhome` (`idowner`, `date_month`, `value`) values (1, '202401', 500), "
             "(2, '202401', 777), (2, '202403', 778)",
             "insert into `measure` (`id`, `name`, `name_short`) values (92, 'кубический метр', 'м3')"});
        dm.ChangeMonth([](TMonthState& ms) {
            ms.Tariffs.resize(8);  // price ids 0..7
            ms.Tariffs[7].Value = 12.5;
            ms.Tariffs[7].MeasureId = 92;
            ms.Tariffs[7].ServiceId = 5;
        });
    }

    void Check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            try {
                EXPECT_EQ(r.Run(QStringLiteral("RETURN ") + QString::fromUtf8(c.script)), c.expected) << c.script;
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.script << ": " << ScriptErrorMessage(e).toStdString();
            }
        }
    }
};

TEST_F(ServiceBuiltins, ServiceListAndNames) {
    Check({
        {"КОДУСЛ(0)", Value(-1)},
        {"КОДУСЛ(1)", Value(5)},
        {"КОДУСЛУГИ(2, 99)", Value(3)},
        {"КОДУСЛ(3)", Value(-1)},
        {"CHECKUSL(3)", Value(2)},
        {"УСЛУГА(4)", Value(0)},
        {"SERVCOUNT()", Value(2)},
        {"КОДЕД(5)", Value(92)},
        {"КОДЕД(4)", Value(-1)},
        {"ЕДИЗМ(5)", Value("м3")},
        {"MEASURE(92)", Value("кубический метр")},
        {"MEASURE(92, 1)", Value("м3")},
        {"ИМЯУСЛ(3)", Value("Вода")},
        {"ИМЯУСЛУГИ(3, 1)", Value("ХВС")},
        {"ИМЯУСЛ(-1)", Value("")},
        {"ISSERVICESUM(5)", Value(true)},
        {"ISSERVICESUM(6)", Value(false)},
        {"КОДУСЛСПР(1, 2)", Value(-1)},
        {"СУМДОМПУ(1, 2, 3)", Value(0.0)},
        {"ПОСТАВЩИК(5)", Value(1)},
    });
}

TEST_F(ServiceBuiltins, ServiceColumns) {
    Check({
        {"ИДУСЛУГИ(5, \"name\")", Value("Газ")},
        {"IDSERVICE(3, \"NAME_SHORT\")", Value("ХВС")},
        {"ИДУСЛУГИ(999, \"name\")", Value("Нет в справочнике (999)")},
        {"ИДУСЛУГИ(5, \"no_such_column\")", Value("")},
        {"ИДУСЛУГИ(5, \"name` from `pay`\")", Value("")},
    });
}

TEST_F(ServiceBuiltins, TariffOfWorkingAndArchivedMonth) {
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `tarif5`) values (17, '202312', 11.25)"});
    Check({
        {"ТАРИФ(5)", Value(12.5)},  // the tariff the service list gives, from the cache
        {"TARIF(3)", Value(0.0)},   // its tariff id lies outside the cache
        {"ТАРИФ(4)", Value(0.0)},   // not in the account's list
        {"ТАРИФ(0)", Value(0.0)},
        {"ТАРИФ(-1)", Value(0.0)},
    });
    SetPeriod(2023, 12, 2024, 3);  // the first month is archived: the register decides
    Check({{"ТАРИФ(5)", Value(11.25)}, {"ТАРИФ(0)", Value(0.0)}});
    SetPeriod(2024, 1, 2024, 1);  // archived without a register row
    Check({{"ТАРИФ(5)", Value(0.0)}});
}

TEST_F(ServiceBuiltins, MeterReadingsUseFullIdsAndNumbers) {
    Check({
        {"СЧЕТЧИК(300, 258)", Value(170.0)},
        {"СЧЕТЧИК(5)", Value(42.5)},  // meter number 1
        {"СЧЕТЧИК(300, 258, 2)", Value(150.0)},  // as of January: an earlier reading counts
        {"СЧЕТЧИКИНФО(5, 1, 0, \"info\")", Value("ok")},
        {"СНЯТИЕ(5)", Value("26.03.2024")},
        {"СЧЕТЧИКИНФО(5, 1, 0, \"month\")", Value("202403")},
        // With two readings the earlier one is given: the reading the current one is counted from.
        {"СЧЕТЧИКИНФО(300, 258, 0, \"value\")", Value("150")},
        {"КОЛСЧЕТЧИКОВ(5)", Value(1)},
        {"КОЛПОКПУ(300)", Value(2)},
    });
    SetPeriod(2024, 4, 2024, 4);
    Check({
        {"СЧЕТЧИК(300, 258)", Value(0.0)},       // no reading of April itself
        {"СЧЕТЧИК(300, 258, 1)", Value(170.0)},  // March
        {"СЧЕТЧИКИНФО(5)", Value("")},
    });
}

TEST_F(ServiceBuiltins, HouseMeterReadingOfAMonthBeforeTheWorkingMonth) {
    SetPeriod(2023, 1, 2023, 1);  // counted from the working month, not from the period
    Check({
        {"ПОКАЗАНИЯДОМПУ(300, 258, 2)", Value(500.0)},  // January
        {"ПОКАЗАНИЯДОМПУ(300, 258, 1)", Value(0.0)},    // February has none: the January reading is not taken
        {"ПОКАЗАНИЯДОМ(300, 258)", Value(0.0)},
        {"ПОКАЗАНИЯДОМПУ(44, 2)", Value(778.0)},
    });
}

TEST_F(ServiceBuiltins, MeterColumnList) {
    Check({
        // Working in March: open, and closed on 10 March or later; the empty serial number reads "-".
        {"ИДПРИБОРУЧЕТА(5, \"sn\")", Value("A\rC\r-")},
        {"IDCOUNT(5, \"SN\", \"?\", \", \")", Value("A, C, ?,")},
        {"ИДПРИБОРУЧЕТА(5, \"sn\", \"-\", \";\", .T.)", Value("A;B;C;-")},
        {"ИДПРИБОРУЧЕТА(-1, \"number\", \"-\", \";\")", Value("1;3;4;2;258")},
        {"ИДПРИБОРУЧЕТА(7, \"sn\")", Value("")},
        {"ИДПРИБОРУЧЕТА(5, \"date_end\", \"-\", \";\")", Value("-;10.03.2024;01.05.2024")},
    });
    EXPECT_TRUE(r.RunError("ИДПРИБОРУЧЕТА(5, \"no_such\")").contains("no_such"));
}

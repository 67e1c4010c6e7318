// The tariff cache and its day weighting, tariff lookups by id and alias, account service lists, service flags
// and suppliers.
#include "common/convert_error.h"
#include "dm_fixture.h"
#include "platform/tdatetime.h"

namespace {

class TariffsTest : public DmTest {
protected:
    TariffsTest() { dm.SetWorkDate(tdt::EncodeDate(2020, 7, 1)); }

    // Prices with values around July 2020 (31 days); service 300 checks that ids are not cut to a byte.
    void TariffRows() {
        Sql({"insert into `price` (`id`, `service`, `measure`, `alias`, `name`, `nds`) values "
             "(10, 300, 5, 'Water', 'Вода', 1), (11, 2, 1, 'rent', 'Наем', 0), (12, 3, 3, '', 'Пустой', 0), "
             "(13, 4, 1, '', 'Смена в начале', 0), (14, 5, 1, '', 'Год', 0), (15, 6, 1, '', 'С середины', 0), "
             "(20, 7, 1, '', 'Две смены', 0)",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(10, 10, '2020-06-01', '2020-07-14'), (10, 12, '2020-07-15', '0000-00-00'), "
             "(11, 7.5, '2019-01-01', '1899-12-30'), "
             "(13, 5, '2020-01-01', '2020-06-30'), (13, 6, '2020-07-01', '0000-00-00'), "
             "(14, 8, '2020-01-01', '2020-12-31'), "
             "(15, 9, '2020-07-10', '0000-00-00'), "
             "(20, 1, '2020-01-01', '2020-07-10'), (20, 2, '2020-07-11', '2020-07-20'), "
             "(20, 3, '2020-07-21', '0000-00-00')"});
    }
};

TEST_F(TariffsTest, MonthCacheWeighsValuesByTheirDays) {
    TariffRows();
    dm.DefTarifs(tdt::EncodeDate(2020, 7, 18));
    const auto& cache = dm.Month().Tariffs;
    ASSERT_EQ(cache.size(), 21u);

    struct Case {
        int id;
        double value;
        int count;
    } cases[] = {
        {10, 10.0 * 14 / 31 + 12.0 * 17 / 31, 2},  // change on the 15th
        {11, 7.5, 1},                                // open value (ends on the empty date 30.12.1899)
        {12, 0, 1},                                  // no value at all
        {13, 6, 1},                                  // predecessor ended in June: not selected
        {14, 8, 1},                                  // in force before and after the month: whole month
        {15, 9, 1},                                  // only value starts inside the month: full weight
        {20, 1.0 * 10 / 31 + 2.0 * 10 / 31 + 3.0 * 11 / 31, 3},  // two changes in one month
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_NEAR(cache[c.id].Value, c.value, 1e-9);
        EXPECT_EQ(cache[c.id].ValueCount, c.count);
    }
    // Ids without a price stay empty.
    EXPECT_EQ(cache[16].ValueCount, 0);
    EXPECT_EQ(cache[16].Value, 0);

    const TInfoTar& water = cache[10];
    EXPECT_EQ(water.ServiceId, 300);
    EXPECT_EQ(water.MeasureId, 5);
    EXPECT_TRUE(water.Metered);
    EXPECT_TRUE(water.WithVat);
    EXPECT_EQ(water.Alias, "water");
    EXPECT_EQ(water.Name, "Вода");
    EXPECT_EQ(water.MeasureName, "По счетчику при его наличии");
    EXPECT_FALSE(cache[11].Metered);
    EXPECT_EQ(cache[1].Alias, "procpeni");
}

TEST_F(TariffsTest, TariffByIdAndAliasForWorkingAndOtherMonths) {
    TariffRows();
    dm.DefTarifs(dm.Month().WorkDate);
    // The working month from the cache.
    EXPECT_NEAR(dm.RetTarif(10, ""), 10.0 * 14 / 31 + 12.0 * 17 / 31, 1e-9);
    EXPECT_EQ(dm.RetTarif(999, ""), 0);
    EXPECT_EQ(dm.RetTarif(-1, ""), 0);
    // The working month named by its text is the working month too: the cache's day-weighted value.
    EXPECT_NEAR(dm.RetTarif(10, "202007"), 10.0 * 14 / 31 + 12.0 * 17 / 31, 1e-9);
    EXPECT_NEAR(dm.RetTarif(20, "202007"), 1.0 * 10 / 31 + 2.0 * 10 / 31 + 3.0 * 11 / 31, 1e-9);
    // Other months by SQL: the value in force at the month's start.
    EXPECT_EQ(dm.RetTarif(10, "202006"), 10);
    EXPECT_EQ(dm.RetTarif(10, "202008"), 12);
    EXPECT_EQ(dm.RetTarif(14, "202006"), 8);
    EXPECT_EQ(dm.RetTarif(12, "202006"), 0);
    // A closed month with a change on the 16th, the later value stored first, on a table without the index that
    // happens to give the rows in date order: still the earlier value.
    Sql({"alter table `priceval` drop index `idowner`",
         "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
         "(21, 4, '2020-05-16', '0000-00-00'), (21, 3, '2020-01-01', '2020-05-15')"});
    EXPECT_EQ(dm.RetTarif(21, "202005"), 3);
    EXPECT_EQ(dm.RetTarif(21, "202006"), 4);
    EXPECT_EQ(dm.RetTarif(21, "202004"), 3);

    EXPECT_NEAR(dm.GetTarif("ProcPeni", "value", ""), 0.1, 1e-9);
    EXPECT_NEAR(dm.GetTarif("WATER", "value", "20200705"), 10.0 * 14 / 31 + 12.0 * 17 / 31, 1e-9);
    EXPECT_EQ(dm.GetTarif("water", "measure", ""), 5);
    EXPECT_EQ(dm.GetTarif("water", "name", ""), 0);
    EXPECT_EQ(dm.GetTarif("nosuch", "value", ""), 0);
    EXPECT_NEAR(dm.GetNDS(), 20, 1e-9);
    // Another month reads the value in force on that day.
    EXPECT_EQ(dm.GetTarif("water", "value", "20200610"), 10);
    EXPECT_EQ(dm.GetTarif("water", "value", "20200901"), 12);
    EXPECT_EQ(dm.GetTarif("nosuch", "value", "20200901"), 0);
    // An alias with a quote is bound, not inlined.
    EXPECT_EQ(dm.GetTarif("x'y", "value", "20200901"), 0);

    EXPECT_EQ(dm.NamePrice(11, true), "Наем - 7.5");
    EXPECT_EQ(dm.NamePrice(11, false), "7.5");

    EXPECT_EQ(dm.RetEdiz(10), 5);
    EXPECT_TRUE(dm.RetCount(10));
    EXPECT_EQ(dm.RetEdiz(5000), 0);
    EXPECT_FALSE(dm.RetCount(5000));
    EXPECT_EQ(dm.GetTarifPU(300), 10);
    EXPECT_EQ(dm.GetTarifPU(2), 0);
    EXPECT_EQ(dm.GetTarifKol(3), 12);
    EXPECT_EQ(dm.CodEd(2, 7.5), 1);
    EXPECT_EQ(dm.CodEd(2, 7.4), 0);
    EXPECT_EQ(dm.NameEd(2, 7.5), "Общая площадь");
    EXPECT_EQ(dm.NameEd(2, 7.4), "");
}

TEST_F(TariffsTest, AccountServiceLists) {
    TariffRows();
    dm.DefTarifs(dm.Month().WorkDate);
    const QString list = "5,100,12;7,100,3;300,100,10;";
    EXPECT_EQ(dm.CodService(list, 2), 7);
    EXPECT_EQ(dm.CodService(list, 4), -1);
    EXPECT_EQ(dm.CodService(list, 0), -1);
    EXPECT_EQ(dm.CheckServR(7, list, 1), 3);
    EXPECT_EQ(dm.CheckServR(7, list, 0), 2);
    EXPECT_EQ(dm.CheckServR(7, list, 2), 0);
    EXPECT_EQ(dm.CheckServR(8, list, 0), 0);
    // Service ids are full integers: 300 is not 44 (300 cut to a byte).
    EXPECT_EQ(dm.CheckServiceList(list, 300), 3);
    EXPECT_EQ(dm.CheckServiceList(list, 44), 0);
    EXPECT_EQ(dm.CodServiceNumber(list, 5), 1);
    EXPECT_EQ(dm.CodPrice(list, 5), 12);
    EXPECT_EQ(dm.CodPrice(list, 6), -1);
    EXPECT_EQ(dm.CodEdiz(list, 300), 5);
    EXPECT_EQ(dm.CodEdiz(list, 6), -1);
    EXPECT_NEAR(dm.RetPrice(list, 300), 10.0 * 14 / 31 + 12.0 * 17 / 31, 1e-9);
    EXPECT_EQ(dm.RetPrice(list, 6), -1);
    // A tariff index outside the cache reads as absent, never beyond it.
    EXPECT_EQ(dm.CodEdiz("9,100,70000;", 9), -1);
    EXPECT_EQ(dm.RetPrice("9,100,70000;", 9), -1);
    EXPECT_EQ(dm.CodService("", 1), -1);
    // Malformed entries fail with a conversion error.
    EXPECT_THROW(dm.CodPrice("5,100;", 5), EConvertError);
    EXPECT_THROW(dm.CodPrice("5,x,12;", 5), EConvertError);

    Sql({"insert into `accounts` (`id`, `code`, `services`) values (40, '000040', '5,100,12;7,100,3;')"});
    EXPECT_EQ(dm.CheckService("40", 7, 0), 2);
    EXPECT_EQ(dm.CheckService("40", 7, 3), 2);
    EXPECT_EQ(dm.CheckService("40", 7, 4), 0);
    EXPECT_EQ(dm.CheckService("41", 7, 0), 0);
    EXPECT_EQ(dm.CheckServ("000040", 5, 12), 1);
    EXPECT_EQ(dm.CheckServ("000041", 5, 0), 0);
    EXPECT_EQ(dm.DefRefer("000040", 7), 3);
    EXPECT_EQ(dm.DefRefer("000040", 9), 0);
    EXPECT_EQ(dm.DefRefer("x'y", 7), 0);
}

TEST_F(TariffsTest, ServiceFlags) {
    Sql({"insert into `services` (`id`, `name`, `flag_all`, `flag_sum`, `flag_pay`, `flag_nac`, `flag_pen`, "
         "`flag_pu`) values "
         "(1, 'Баланс', 1, 1, 0, 0, 0, 1), (2, 'Вне баланса', 0, 1, 0, 0, 0, 0), (3, 'Пени', 1, 0, 0, 1, 1, 0), "
         "(4, 'Оплата', 0, 0, 1, 1, 0, 0), (300, 'Большой', 1, 0, 0, 0, 0, 0)"});
    struct Case {
        int id;
        bool kv, rent, our, sal;
    } cases[] = {
        {1, true, true, true, true},     {2, false, false, false, false}, {3, false, false, false, true},
        {4, true, true, false, false},   {300, false, true, false, true}, {999, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dm.KvService(c.id), c.kv);
        EXPECT_EQ(dm.RentService(c.id), c.rent);
        EXPECT_EQ(dm.OurUSLUGA(c.id), c.our);
        EXPECT_EQ(dm.KvSal(c.id), c.sal);
    }
    EXPECT_TRUE(dm.FlagU(1, "flag_pu"));
    EXPECT_FALSE(dm.FlagU(2, "flag_pu"));
    EXPECT_FALSE(dm.FlagU(999, "flag_pu"));
}

TEST_F(TariffsTest, SupplierOfAServiceForAnAccount) {
    Sql({"insert into `org` (`id`, `name`, `services`, `mainprovider`) values "
         "(7, 'Водоканал', ' 2;300; ', 1), (8, 'Не основной', '5;', 0)",
         "insert into `houses` (`id`, `street`, `services`) values (1, 'Мира', '3,9;999,4;'), (2, 'Ленина', '3,9;')",
         "insert into `accounts` (`id`, `code`, `addres`) values (50, '50', 1), (51, '51', 2)"});
    dm.InitOrgServices();
    ASSERT_EQ(dm.Month().MainSuppliers.size(), 2u);
    EXPECT_EQ(dm.Month().MainSuppliers[1].OrgId, 7);
    EXPECT_EQ(dm.Month().MainSuppliers[1].Services, "2;300;");

    EXPECT_EQ(dm.DefiPost("50", 3), 9);
    EXPECT_EQ(dm.DefiPost("50", 1), 4);    // 999 stands for any service
    EXPECT_EQ(dm.DefiPost("50", 300), 4);
    EXPECT_EQ(dm.DefiPost("51", 3), 9);
    EXPECT_EQ(dm.DefiPost("51", 300), 7);  // from the main suppliers
    EXPECT_EQ(dm.DefiPost("51", 5), 1);    // the main supplier 8 is no main provider; default 1
    EXPECT_EQ(dm.DefiPost("99", 300), 7);  // no such account
}

}  // namespace

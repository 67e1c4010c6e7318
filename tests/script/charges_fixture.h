// A small charged base for the charge tests, working month March 2020: houses charged and not, accounts with
// areas, residents, privatisation and closing, tariffs of every unit of measure (VAT on some), meters in place
// and removed with their March readings, formula services, and register rows of January to March.
#pragma once

#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "script/charges.h"

#include <map>

// Base for tests that charge these accounts: they add rows of their own, run a calculation, and
// read the outcome through Volume and Amounts.
class ChargesFixture : public DmTest {
protected:
    // The order matters: the register gets its columns before rows naming `sum1` and `sum7` are
    // inserted, and the two calls at the end come after the work date, the VAT rate and the price
    // and service rows are in place.
    ChargesFixture() {
        dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1));
        // Concerns the prices inserted with `nds` 1, which are 24, 25 and 26; the others carry no
        // VAT.
        dm.ChangeMonth([&](TMonthState& ms) { ms.VatPercent = 20; });
        // Builds one ALTER TABLE that adds a volume and a sum column for each service number up to
        // kMaxService, 48 columns in all. The volume default of -1 lets a test tell a row never
        // written from one written with 0.
        QString columns = QStringLiteral("alter table `reg_accounts` ");
        for (int n = 1; n <= kMaxService; ++n)
            columns += QStringLiteral("%1add `volume%2` decimal(15,5) NOT NULL default -1, add `sum%2` decimal(12,2) "
                                      "NOT NULL default 0")
                           .arg(n == 1 ? "" : ", ")
                           .arg(n);
        db.Conn().Execute(columns);
        // An entry of an account's `services` is service, a second field, then price id: "7,0,13"
        // charges service 7 by price 13, which is 55.55. Account 101 lists service 1 twice, so
        // per-item results hold two entries for it. Meter 3 has a February reading of 9 beside
        // 2.25 for March, which would show in a sum that ignored the month. The formula of service
        // 22 sets k for account 101 only, so a value carried over to a later account can be
        // noticed.
        Sql({"insert into `houses` (`id`, `street`, `home`, `flras`) values (1, 'Lenina', 1, 1), (2, 'Mira', 2, 0)",
             // 101 ordinary, 102 in an uncharged house, 103 closed, 104 privatised with a heated area, 105 with a
             // meter in place and cold water on a norm.
             "insert into `accounts` (`id`, `code`, `addres`, `space_total`, `space_living`, `space_heated`, "
             "`num_act`, `priv_is`, `close_is`, `services`) values "
             "(101, '101', 1, 50.5, 30.25, 0, 3, 0, 0, '1,0,10;7,0,13;1,0,10;20,0,26;8,0,14;11,0,16;22,0,0;'), "
             "(102, '102', 2, 40, 20, 0, 2, 0, 0, '1,0,10;'), "
             "(103, '103', 1, 40, 20, 0, 2, 0, 1, '1,0,10;'), "
             "(104, '104', 1, 60, 35, 40, 1, 1, 0, '4,0,17;16,0,23;'), "
             "(105, '105', 1, 45, 25, 0, 2, 0, 0, '5,0,21;6,0,18;8,0,14;')",
             "insert into `price` (`id`, `service`, `measure`, `alias`, `name`, `nds`) values "
             "(10, 1, 1, '', 'total area', 0), (11, 2, 2, '', 'living area', 0), (12, 3, 3, '', 'residents', 0), "
             "(13, 7, 4, '', 'one', 0), (14, 8, 5, '', 'meter in place', 0), (15, 10, 6, '', 'meter', 0), "
             "(16, 11, 9, '', 'unknown unit', 0), (17, 4, 1, '', 'heating', 0), (18, 6, 6, '', 'water metered', 0), "
             "(19, 6, 3, '', 'water by residents', 0), (20, 5, 6, '', 'cold metered', 0), "
             "(21, 5, 3, '', 'cold by norm', 0), (22, 9, 6, '', 'hot metered', 0), (23, 16, 1, '', 'hire', 0), "
             "(24, 12, 4, '', 'with VAT', 1), (25, 13, 4, '', 'one kopeck with VAT', 1), "
             "(26, 20, 4, '', 'formula with VAT', 1), (27, 21, 4, '', 'broken formula', 0)",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(10, 2, '2020-01-01', '0000-00-00'), (11, 3, '2020-01-01', '0000-00-00'), "
             "(12, 10, '2020-01-01', '0000-00-00'), (13, 55.55, '2020-01-01', '0000-00-00'), "
             "(14, 4, '2020-01-01', '0000-00-00'), (15, 5, '2020-01-01', '0000-00-00'), "
             "(16, 8, '2020-01-01', '0000-00-00'), (17, 1.5, '2020-01-01', '0000-00-00'), "
             "(18, 30, '2020-01-01', '0000-00-00'), (19, 30, '2020-01-01', '0000-00-00'), "
             "(20, 20, '2020-01-01', '0000-00-00'), (21, 20, '2020-01-01', '0000-00-00'), "
             "(22, 25, '2020-01-01', '0000-00-00'), (23, 1, '2020-01-01', '0000-00-00'), "
             "(24, 100, '2020-01-01', '0000-00-00'), (25, 0.01, '2020-01-01', '0000-00-00'), "
             "(26, 1, '2020-01-01', '0000-00-00'), (27, 7, '2020-01-01', '0000-00-00')",
             // Meters: 1 in place (105, service 8); 2 removed in January (101, service 8); 3-5 of account 101.
             "insert into `counters` (`id`, `idowner`, `service`, `number`, `date_start`, `date_end`) values "
             "(1, 105, 8, 1, '2019-01-01', '0000-00-00'), (2, 101, 8, 1, '2019-01-01', '2020-01-31'), "
             "(3, 101, 10, 1, '2019-01-01', '0000-00-00'), (4, 101, 5, 1, '2019-01-01', '0000-00-00'), "
             "(5, 101, 9, 1, '2019-01-01', '0000-00-00')",
             "insert into `countersval` (`idowner`, `date_month`, `value`, `volume`) values "
             "(1, '202003', 100, 7.5), (2, '202003', 50, 3), (3, '202003', 20, 2.25), (4, '202003', 10, 1.5), "
             "(5, '202003', 5, 0.5), (3, '202002', 18, 9)",
             "insert into `services` (`id`, `name`, `name_short`, `flag_nac`, `flag_eval`, `flag_jil`, `flag_kom`, "
             "`flag_pen`, `formula`) values "
             "(1, 's1', 's1', 1, 0, 1, 0, 1, ''), (2, 's2', 's2', 1, 0, 0, 1, 0, ''), (3, 's3', 's3', 1, 0, 0, 0, 0, ''), "
             "(4, 's4', 's4', 1, 0, 0, 0, 0, ''), (5, 's5', 's5', 1, 0, 0, 0, 0, ''), (6, 's6', 's6', 1, 0, 0, 0, 0, ''), "
             "(7, 's7', 's7', 1, 0, 0, 0, 0, ''), (8, 's8', 's8', 1, 0, 0, 0, 0, ''), (9, 's9', 's9', 1, 0, 0, 0, 0, ''), "
             "(10, 's10', 's10', 1, 0, 0, 0, 0, ''), (11, 's11', 's11', 1, 0, 0, 0, 0, ''), "
             "(12, 's12', 's12', 1, 0, 0, 0, 0, ''), (13, 's13', 's13', 1, 0, 0, 0, 0, ''), "
             "(16, 's16', 's16', 1, 0, 0, 0, 0, ''), (17, 'not charged', 'nc', 0, 1, 0, 0, 0, 'RETURN 1'), "
             "(20, 'formula', 'f', 1, 1, 0, 0, 0, 'RETURN accounts.space_total * 1.001'), "
             "(22, 'carried', 'c', 1, 1, 0, 0, 0, 'IF accounts.code = \"101\"\\nk = 7\\nENDIF\\nRETURN k'), "
             "(23, 'text', 't', 1, 1, 0, 0, 0, 'RETURN \"abc\"'), (24, 'empty formula', 'e', 1, 1, 0, 0, 0, '')",
             "insert into `reg_accounts` (`idowner`, `date`, `sum`, `sum1`, `sum7`) values "
             "(101, '202001', 20, 20, 0), (101, '202002', 15, 10, 5), (102, '202002', 7, 7, 0), "
             "(101, '202003', 0, 0, 0), (102, '202003', 0, 0, 0), (103, '202003', 0, 0, 0), "
             "(104, '202003', 0, 0, 0), (105, '202003', 0, 0, 0)"});
        // Uses the work date set at the top of the constructor, March 2020, when the price values
        // above are already in force.
        dm.DefTarifs(dm.Month().WorkDate);
        dm.InitListNacService();
    }

    // The account row as the register sums read it: `accounts` joined with its house.
    std::unique_ptr<sql::Dataset> Account(int id) {
        // The left join keeps the account row even if its house is missing; the `sdm_` fields are
        // then null.
        auto ds = dm.OpenRead({"select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id` from `accounts` as `acc`",
                               "left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) where acc.id=:id"},
                              {{"id", id}});
        // Places the dataset on the row, so the caller can read fields or pass it to a charge
        // routine at once. An unknown id gives a dataset with no rows, not a null pointer.
        ds->First();
        return ds;
    }
    // volume<N> of the account's March register row; -1 when nothing was written.
    double Volume(int account, int service) {
        // The month is fixed to March 2020, so a volume written to another month's row does not
        // show here. The dataset is a temporary that lives until the end of the statement, long
        // enough for AsFloat to return its number.
        return db.Conn()
            .Open(QStringLiteral("select `volume%1` as v from reg_accounts where idowner=%2 and date='202003'")
                      .arg(service)
                      .arg(account))
            ->AsFloat("v");
    }
    // Puts the volumes back to the column default between two calculations, so that what the
    // second one writes is not mistaken for values left by the first.
    void ClearVolumes() {
        QString s = QStringLiteral("update `reg_accounts` set ");
        // No WHERE follows, so the rows of January and February are reset along with those of
        // March. The sums are left as they are.
        for (int n = 1; n <= kMaxService; ++n) s += QStringLiteral("%1`volume%2`=-1").arg(n == 1 ? "" : ",").arg(n);
        db.Conn().Execute(s);
        // Ends the transaction, so the reset also holds for work done on another connection.
        db.Conn().Commit();
    }
    // "service,amount;" records as a map.
    static std::map<int, double> Amounts(const QString& list) {
        // "3,30;5,5;" becomes {3: 30, 5: 5}. If a service comes twice the last amount wins, with
        // no adding up. Records of three fields do not fit: for "3,1,10" the part after the first
        // comma is "1,10", which is no number and reads as 0.
        std::map<int, double> m;
        for (const QString& r : list.split(';', Qt::SkipEmptyParts)) m[r.section(',', 0, 0).toInt()] = r.section(',', 1).toDouble();
        return m;
    }

    // Highest service number given columns by the constructor, and the bound of the loops over
    // them. A service with a higher number, such as the 28 that a period list test adds, gets no
    // volume or sum column here.
    static constexpr int kMaxService = 24;
};

// Scripts run against one account of a scratch information base: a data module connected to it, the analyzer
// lent that data module with the account as its current account, the working month March 2024 and charged
// services 2, 3, 4 and 5 with their register and payment columns.
#pragma once

#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "script/script_tables.h"
#include "script_fixture.h"

class AccountScriptTest : public DmTest {
protected:
    static constexpr int kAccount = 17;
    static constexpr int kHouse = 8;

    AccountScriptTest() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        Sql({"insert into `services` (`id`, `name`, `name_short`, `flag_all`, `flag_nac`, `flag_pen`, `flag_sum`) values "
             "(2, 'Отопление', 'Отопл', 1, 1, 0, 1), (3, 'Вода', 'ХВС', 1, 1, 0, 1), (4, 'Стоки', 'Ст', 1, 1, 0, 1), "
             "(5, 'Газ', 'Газ', 1, 1, 1, 1), (6, 'Пени', 'Пени', 0, 0, 1, 0)",
             "insert into `houses` (`id`, `street`, `home`) values (8, 'Lenina', 3)",
             "insert into `accounts` (`id`, `code`, `addres`, `services`) values (17, '17', 8, '5,100,7;3,100,8;'), "
             "(18, '18', 8, '')"});
        Sql({"alter table `reg_accounts` add `balance2` decimal(12,2) not null default 0, "
             "add `balance3` decimal(12,2) not null default 0, add `balance4` decimal(12,2) not null default 0, "
             "add `balance5` decimal(12,2) not null default 0, add `sum2` decimal(12,2) not null default 0, "
             "add `sum3` decimal(12,2) not null default 0, add `sum4` decimal(12,2) not null default 0, "
             "add `sum5` decimal(12,2) not null default 0, add `tarif5` decimal(12,5) not null default 0, "
             "add `volume5` decimal(12,3) not null default 0",
             "alter table `pay` add `sum2` decimal(10,2) not null default 0, add `sum3` decimal(10,2) not null "
             "default 0, add `sum4` decimal(10,2) not null default 0, add `sum5` decimal(10,2) not null default 0"});
        dm.InitListNacService();
        r.an.LendModule(&dm);
        ScriptTables(r.an).AccountId = QString::number(kAccount);
        SetPeriod(2024, 3, 2024, 3);
    }

    // The analyzer's period from the first day of one month to the last day of another.
    void SetPeriod(int y1, int m1, int y2, int m2) {
        r.an.Period.Date1 = tdt::EncodeDate(y1, m1, 1);
        r.an.Period.Date2 = tdt::EncodeDate(y2, m2, tdt::DaysInMonth(y2, m2));
        r.an.Period.Period1 = QStringLiteral("%1%2").arg(y1).arg(m1, 2, 10, QLatin1Char('0'));
        r.an.Period.Period2 = QStringLiteral("%1%2").arg(y2).arg(m2, 2, 10, QLatin1Char('0'));
    }

    // The value of a one-statement script as a number or text.
    double Number(const char* script) { return r.Run(QString::fromUtf8(script)).ToNumber(); }
    QString Text(const char* script) { return r.Run(QString::fromUtf8(script)).ToText(); }

    ScriptRunner r;
};

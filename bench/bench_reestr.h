// A column of a register as the register builder's description holds it, for the benchmarks that build one.
#pragma once

#include "bench_module.h"
#include "platform/tdatetime.h"
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"

inline TInfoColumn RegisterColumn(const char* name, const char* type, const char* formula, int len, int dec = 0) {
    TInfoColumn c;
    c.Name = QString::fromUtf8(name);
    c.Type = QString::fromLatin1(type);
    c.Formula = QString::fromLatin1(formula);
    c.Len = quint16(len);
    c.Dec = quint16(dec);
    return c;
}

// A register of every account over the base's working month (read from `setup`, set on the shell with user 1),
// its columns left to the caller.
inline TReestrRunInput AccountsRegister(BenchModule& module) {
    auto setup = module.dm.OpenRead({QStringLiteral("select `date_calc` from `setup` order by `id` limit 1")});
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(setup->AsDateTime(QStringLiteral("date_calc")), y, m, d);
    module.dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
    module.dm.SetAuthor({.Id = 1});
    TReestrRunInput in;
    in.Table = QStringLiteral("accounts");
    in.Type = QStringLiteral("ref");
    in.Period.Date1 = module.dm.Month().WorkDate;
    in.Period.Date2 = tdt::IncMonth(module.dm.Month().WorkDate, 1) - 1;
    return in;
}

// The penalty of one account for one month: the two day-by-day counts over a given debt, charges and payments,
// and the penalty service's routines that read the opening balance, the charges of the months before, the
// month's payments and the rate, and choose the method by the working year.
#include "database/penalty.h"

#include "common/convert_error.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/numbers.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"

#include <cmath>
#include <map>
#include <numeric>

namespace billing {

namespace {

qint64 ChargeAt(const std::vector<qint64>& charges, int index) {
    return index >= 0 && index < static_cast<int>(charges.size()) ? charges[static_cast<size_t>(index)] : 0;
}

}  // namespace

TPeniRate PeniRateOf(double percent) {
    if (!std::isfinite(percent)) return {};
    constexpr qint64 kScale = 1000000000;  // 9 decimals
    const QString text = FormatFixed(15, 9, QStringLiteral("."), percent, false);
    const bool negative = text.startsWith(u'-');
    const QStringList parts = text.mid(negative ? 1 : 0).split(u'.');
    bool okWhole = false, okFraction = true;
    const qint64 whole = parts.value(0).toLongLong(&okWhole);
    const qint64 fraction = parts.size() > 1 ? parts.at(1).leftJustified(9, u'0').toLongLong(&okFraction) : 0;
    if (!okWhole || !okFraction || whole > 1000000) return {};
    qint64 num = whole * kScale + fraction;
    qint64 den = kScale;
    const qint64 g = std::gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return {negative ? -num : num, den};
}

TPeniSettings DecodePeniSettings(int packed) {
    TPeniSettings s;
    s.DayPeni = (packed >> 16) & 0xFFFF;
    s.MonPeni = packed & 0xFFFF;
    if (s.DayPeni == 0 && s.MonPeni == 0) s.DayPeni = 10;
    return s;
}

qint64 PeniFirstMethod(qint64 balance, const std::vector<qint64>& charges, const TPeniSettings& settings,
                       int dayCount, TPeniRate rate, const TPaymentsReader& payments) {
    if (balance >= 0) return 0;
    qint64 base = balance;
    if (settings.MonPeni > 0) {
        for (int i = 0; i < settings.MonPeni; ++i) base += ChargeAt(charges, i);
        if (base >= 0) return 0;
    }
    const qint64 lastDue = ChargeAt(charges, settings.MonPeni);
    qint64 running = settings.DayPeni > 0 ? base + lastDue : base;

    const TDayPayments pay = payments();
    __int128 debtDays = 0;  // the sum of the running debt over the days that bear a penalty
    for (int d = 1; d <= std::min(dayCount, 31); ++d) {
        running += pay[static_cast<size_t>(d)];
        if (settings.DayPeni > 0 && d == settings.DayPeni + 1) running -= lastDue;
        if (running >= 0 && d > settings.DayPeni) break;
        if (running < 0) debtDays += running;
    }
    // Sum of debt * R / 100 per day.
    return -RoundedQuotient(debtDays * rate.Num, static_cast<__int128>(rate.Den) * 100);
}

TPeniBandDays PeniBandDays(int year, int month) {
    auto tenthOf = [](int y, int m, int monthsBack) {
        int k = y * 12 + (m - 1) - monthsBack;
        return tdt::EncodeDate(k / 12, k % 12 + 1, 10);
    };
    return {DayOfDate(tenthOf(year, month, 1) + 31), DayOfDate(tenthOf(year, month, 3) + 91)};
}

qint64 Peni2016Method(qint64 balance, const std::array<qint64, 4>& charges, TPeniBandDays days, int dayCount,
                      TPeniRate rate, const TPaymentsReader& payments) {
    if (balance >= 0) return 0;
    const qint64 c1 = charges[0], c2 = charges[1], c3 = charges[2], c4 = charges[3];
    if (balance + c1 >= 0) return 0;
    qint64 a = balance + c1 + c2;  // debt 31 to 90 days overdue
    qint64 b = a + c3 + c4;        // debt more than 90 days overdue
    if (b < 0) a -= b;

    const TDayPayments pay = payments();
    __int128 firstBand = 0;   // sum of A over the days it is a debt: bears R/300 percent a day
    __int128 secondBand = 0;  // sum of B likewise: bears R/130 percent a day
    for (int d = 1; d <= std::min(dayCount, 31); ++d) {
        qint64 p = pay[static_cast<size_t>(d)];
        if (d == days.T1) a -= c2;
        if (d == days.T2) {
            b -= c4;
            if (b < 0) a += c4;
        }
        if (a < 0) firstBand += a;
        if (b < 0) secondBand += b;
        if (p > 0) {
            if (b < 0) {
                b += p;
                p = b < 0 ? 0 : b;
            }
            a += p;
        }
        if (d > days.T1 && d > days.T2 && a >= 0 && b >= 0) break;
    }
    // A * R / 300 / 100 + B * R / 130 / 100 over the common denominator 390000.
    const __int128 num = (13 * firstBand + 30 * secondBand) * rate.Num;
    return -RoundedQuotient(num, static_cast<__int128>(rate.Den) * 390000);
}

}  // namespace billing

// ---- the penalty service

namespace {

// What both methods read first: the month, whether it is the working month, the account and its opening
// balance, and the days to count.
struct TPeniMonth {
    QString Period;
    bool Working = false;
    int Year = 0;
    int Month = 0;
    int DayCount = 0;
    QString AccountId;
};

TPeniMonth PeniMonthOf(const TMonthState& state, const sql::Dataset& accounts, quint16 days, const QString& month) {
    TPeniMonth m;
    const QString work = DateTimeToKey(1, QString(), state.WorkDate);
    m.Period = month.isEmpty() ? work : month;
    bool okYear = false, okMonth = false;
    m.Year = m.Period.left(4).toInt(&okYear);
    m.Month = m.Period.mid(4, 2).toInt(&okMonth);
    if (m.Period.size() != 6 || !okYear || !okMonth || m.Year < 1 || m.Month < 1 || m.Month > 12)
        throw EConvertError(QStringLiteral("'%1' is not a valid month").arg(m.Period));
    m.Working = m.Period == work;
    const int monthDays = MonthDayCount(m.Month, m.Year);
    m.DayCount = days > 0 ? std::min<int>(days, monthDays) : monthDays;
    m.AccountId = accounts.AsString(QStringLiteral("id"));
    return m;
}

// The account's opening balance of the month: its register row's `balance`.
qint64 PeniOpeningBalance(TRegisters& registers, const QString& accountId, const QString& month) {
    return registers.ArchiveSum(accountId, QStringLiteral("balance"), month, month).Kopecks();
}

// The month's payments of services counted against the balance (RentService), summed by day.
billing::TDayPayments PeniDayPayments(TDbSession& db, const QString& accountId, const QString& month) {
    billing::TDayPayments byDay{};
    const QString ym = month.left(4) + u'-' + month.mid(4, 2);
    auto ds = db.OpenRead({QStringLiteral("select * from `pay`"), QStringLiteral("WHERE `idowner`=:id"),
                        QStringLiteral("and left(date,7)=:ym")},
                       {{QStringLiteral("id"), accountId}, {QStringLiteral("ym"), ym}});
    TTariffs tariffs(db);
    std::map<int, bool> counts;  // RentService by service id
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int service = static_cast<int>(ds->AsInteger(QStringLiteral("service")));
        auto it = counts.find(service);
        if (it == counts.end()) it = counts.emplace(service, tariffs.RentService(service)).first;
        if (!it->second) continue;
        const int day = DayOfDate(ds->AsDateTime(QStringLiteral("date")));
        if (day >= 1 && day <= 31) byDay[static_cast<size_t>(day)] += Money::FromServerText(ds->AsBytes(QStringLiteral("sum"))).Kopecks();
    }
    return byDay;
}

// The rate of the month: for the working month the values the main window loaded at start (the penalty
// percent it keeps, other rates from the working month's tariff cache); for another month the tariff value in
// force on its first day.
double PeniRate(TDbSession& db, const QString& alias, const QString& month, bool working) {
    if (working) {
        if (alias.compare(QLatin1String("PROCPENI"), Qt::CaseInsensitive) == 0) return db.Month().PenaltyPercent;
        return TTariffs(db).GetTarif(alias, QStringLiteral("value"), QString());
    }
    return TTariffs(db).GetTarif(alias, QStringLiteral("value"), month + QStringLiteral("01"));
}

}  // namespace

Money TPenalty::CalcPeni(const sql::Dataset& accounts, quint16 days, const QString& month) {
    int year = 0, m = 0, d = 0;
    tdt::DecodeDate(db_.Month().WorkDate, year, m, d);
    return year >= 2016 ? CalculatePeni2016(accounts, days, month) : CalculatePeni(accounts, days, month);
}

Money TPenalty::CalculatePeni(const sql::Dataset& accounts, quint16 days, const QString& month) {
    const TPeniMonth m = PeniMonthOf(db_.Month(), accounts, days, month);
    const double rate = PeniRate(db_, QStringLiteral("PROCPENI"), m.Period, m.Working);
    if (m.Working && (rate == 0 || accounts.AsInteger(QStringLiteral("penalty_is")) == 0)) return Money();
    const qint64 balance = PeniOpeningBalance(registers_, m.AccountId, m.Period);
    if (balance >= 0) return Money();

    const billing::TPeniSettings settings = billing::DecodePeniSettings(registers_.RetInfoPeni());
    std::vector<qint64> charges;
    for (int i = 1; i <= settings.MonPeni + 1; ++i)
        charges.push_back(registers_.RetSumNac(charges_, accounts, -1, IncPeriod(m.Period, -i)).Kopecks());
    const qint64 kopecks = billing::PeniFirstMethod(balance, charges, settings, m.DayCount, billing::PeniRateOf(rate),
                                                    [&] { return PeniDayPayments(db_, m.AccountId, m.Period); });
    return Money(kopecks);
}

Money TPenalty::CalculatePeni2016(const sql::Dataset& accounts, quint16 days, const QString& month) {
    const TPeniMonth m = PeniMonthOf(db_.Month(), accounts, days, month);
    const double rate = PeniRate(db_, QStringLiteral("ST_REF"), m.Period, m.Working);
    if (m.Working && (rate == 0 || accounts.AsInteger(QStringLiteral("penalty_is")) == 0)) return Money();
    const qint64 balance = PeniOpeningBalance(registers_, m.AccountId, m.Period);
    if (balance >= 0) return Money();

    std::array<qint64, 4> charges{};
    for (int i = 1; i <= 4; ++i) {
        const QString p = IncPeriod(m.Period, -i);
        charges[static_cast<size_t>(i - 1)] =
            (registers_.RetSumNac(charges_, accounts, -1, p) + registers_.RetSumPer(accounts, 0, -1, p)).Kopecks();
    }
    const qint64 kopecks =
        billing::Peni2016Method(balance, charges, billing::PeniBandDays(m.Year, m.Month), m.DayCount,
                                billing::PeniRateOf(rate), [&] { return PeniDayPayments(db_, m.AccountId, m.Period); });
    return Money(kopecks);
}

#include "billing/month_closing.h"

#include "billing/charge_list.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/files_helpers.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/text_helpers.h"
#include "database/billing_split.h"
#include "database/connection_guard.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/open_month.h"
#include "database/penalty_bulk.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "platform/codepage.h"
#include "platform/server_order.h"
#include "platform/sql_local_data.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>


namespace {


// The back-quoted column of a service: the prefix and the service's number ("`balance12`").
QString ServiceColumn(const char* prefix, int service) {
    return sql::QuoteName(QLatin1String(prefix) + QString::number(service));
}

// A tariff in its shortest decimal form (registers keep 5 decimals).
QString TariffText(double value) {
    QString t = QString::number(value, 'f', 5);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Kopecks of a decimal text written by Amount (or any decimal text with at most 2 decimals); false otherwise, and
// for an amount of more than 13 digits before the point, which no amount column of the registers holds.
// View is QStringView, or QLatin1StringView over the work file's own bytes (whose numbers are ASCII).
template <class View>
bool ParseKopecks(View text, qint64& out) {
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(text.data())>>;
    const View t = text.trimmed();
    if (t.isEmpty()) return false;
    const bool negative = t.startsWith(u'-');
    const View body = t.mid(negative ? 1 : 0);
    const qsizetype dot = body.indexOf(u'.');
    const View wholeText = dot < 0 ? body : body.left(dot);
    const View centsText = dot < 0 ? View() : body.mid(dot + 1);
    if (wholeText.isEmpty() || (dot >= 0 && (centsText.isEmpty() || centsText.size() > 2 || centsText.contains(u'.'))))
        return false;
    bool ok = false;
    const qint64 whole = wholeText.toLongLong(&ok);
    if (!ok || whole >= 10'000'000'000'000LL || whole < 0) return false;
    qint64 cents = 0;
    if (dot >= 0) {
        const Char padded[2] = {centsText.data()[0], centsText.size() == 2 ? centsText.data()[1] : Char('0')};
        cents = View(padded, 2).toLongLong(&ok);
        if (!ok) return false;
    }
    out = (whole * 100 + cents) * (negative ? -1 : 1);
    return true;
}

// An amount of a decimal text as ParseKopecks reads it.
template <class View>
bool ParseMoney(View text, Money& out) {
    qint64 kopecks = 0;
    if (!ParseKopecks(text, kopecks)) return false;
    out = Money(kopecks);
    return true;
}

// "a,b,c;" records of a field, each split at "," (views into the field).
template <class View>
bool Records(View field, int width, std::vector<std::array<View, 5>>& out) {
    out.clear();
    for (const View r : field.tokenize(u';', Qt::SkipEmptyParts)) {
        std::array<View, 5> items;
        int n = 0;
        for (const View item : r.tokenize(u',')) {
            if (n == width) return false;
            items[static_cast<std::size_t>(n++)] = item;
        }
        if (n != width) return false;
        out.push_back(items);
    }
    return true;
}

// A work line's fields into line, but its code (field 2), which is left as a view into the text: the loader of
// stage 3 hands the file's own bytes on. line's lists keep their room (the loader parses every line into one).
template <class View>
bool ParseWorkLineIn(View text, TWorkLine& line, View& code) {
    line.Id = 0;
    line.Closing = line.PeniStart = line.PeniMonth = line.PeniPaid = line.PeniEnd = line.ChargeSum = Money();
    line.Code.clear();
    line.Charges.clear();
    line.Services.clear();
    std::array<View, 11> f;
    int fields = 0;
    for (const View field : text.tokenize(u'\t')) {
        if (fields == 11) return false;
        f[static_cast<std::size_t>(fields++)] = field;
    }
    if (fields != 11) return false;
    bool ok = false;
    line.Id = f[0].toLongLong(&ok);
    if (!ok) return false;
    code = f[1];
    thread_local std::vector<std::array<View, 5>> r3, r5, r10;
    if (!Records(f[2], 5, r3) || !Records(f[4], 2, r5) || !Records(f[9], 4, r10)) return false;
    for (const auto& r : r3) {
        TWorkCharge c;
        bool a = false, b = false, d = false;
        c.Service = r[0].toInt(&a);
        c.Tariff = r[3].toDouble(&b);
        c.Org = r[4].toInt(&d);
        // A tariff the register's column cannot hold (or no number at all, as "nan" and "inf" read) is no tariff.
        if (!a || !b || !d || !std::isfinite(c.Tariff) || std::fabs(c.Tariff) >= 1e10 || !ParseMoney(r[1], c.Charge))
            return false;
        line.Charges.push_back(c);
    }
    if (r5.size() != r10.size()) return false;
    for (std::size_t i = 0; i < r10.size(); ++i) {
        TWorkService s;
        bool a = false;
        s.Service = r10[i][0].toInt(&a);
        if (!a || r5[i][0].toInt() != s.Service) return false;
        if (!ParseMoney(r10[i][1], s.Opening) || !ParseMoney(r10[i][2], s.Paid) ||
            !ParseMoney(r10[i][3], s.Recalc) || !ParseMoney(r5[i][1], s.Closing))
            return false;
        line.Services.push_back(s);
    }
    return ParseMoney(f[3], line.Closing) && ParseMoney(f[5], line.PeniStart) &&
           ParseMoney(f[6], line.PeniMonth) && ParseMoney(f[7], line.PeniPaid) &&
           ParseMoney(f[8], line.PeniEnd) && ParseMoney(f[10], line.ChargeSum);
}

class TCancelled {};

}  // namespace

// ---- the work file

namespace {

// Writes the work line's text into a QString, or its cp1251 bytes into a std::string (whose short appends cost
// little next to a QByteArray's): the numbers in ASCII digits put in chunk by chunk, the account code as the text
// is written.
template <class Out>
class TLineWriter {
public:
    explicit TLineWriter(Out& out) : out_(out) {}

    void Chars(const char* text, qsizetype n) {
        if constexpr (std::is_same_v<Out, std::string>)
            out_.append(text, static_cast<std::size_t>(n));
        else
            out_.append(QLatin1StringView(text, n));
    }
    void Char(char c) { Chars(&c, 1); }
    void Text(const QString& text) {
        if constexpr (std::is_same_v<Out, std::string>) {
            const QByteArray bytes = codepage::ToCp1251(text);
            Chars(bytes.constData(), bytes.size());
        } else {
            out_.append(text);
        }
    }
    // A whole number in decimal digits.
    void Integer(qint64 value) {
        char digits[24];
        int at = 24;
        quint64 a = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
        do {
            digits[--at] = static_cast<char>('0' + a % 10);
            a /= 10;
        } while (a != 0);
        if (value < 0) digits[--at] = '-';
        Chars(digits + at, 24 - at);
    }
    // Kopecks as Amount writes them.
    void Amount(Money amount) {
        const qint64 kopecks = amount.Kopecks();  // written digit by digit
        const quint64 a = kopecks < 0 ? 0 - static_cast<quint64>(kopecks) : static_cast<quint64>(kopecks);
        if (kopecks < 0) Char('-');
        Integer(static_cast<qint64>(a / 100));
        const quint64 cents = a % 100;
        if (cents == 0) return;
        const char fraction[3] = {'.', static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
        Chars(fraction, cents % 10 != 0 ? 3 : 2);
    }
    // A tariff as TariffText writes it; the text of each value is made once (most accounts share their tariffs).
    void Tariff(double value) {
        thread_local std::unordered_map<quint64, QByteArray> texts;  // by the value's bits
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        auto known = texts.find(bits);
        if (known == texts.end()) {
            if (texts.size() >= 256) texts.clear();
            known = texts.emplace(bits, TariffText(value).toLatin1()).first;
        }
        Chars(known->second.constData(), known->second.size());
    }

private:
    Out& out_;
};

template <class Out>
void WriteWorkLine(Out& out, const TWorkLine& line) {
    TLineWriter<Out> w(out);
    w.Integer(line.Id);
    w.Char('\t');
    w.Text(line.Code);
    w.Char('\t');
    for (const TWorkCharge& c : line.Charges) {
        w.Integer(c.Service);
        w.Char(',');
        w.Amount(c.Charge);
        w.Chars(",0,", 3);
        w.Tariff(c.Tariff);
        w.Char(',');
        w.Integer(c.Org);
        w.Char(';');
    }
    w.Char('\t');
    w.Amount(line.Closing);
    w.Char('\t');
    for (const TWorkService& s : line.Services) {
        w.Integer(s.Service);
        w.Char(',');
        w.Amount(s.Closing);
        w.Char(';');
    }
    for (const Money amount : {line.PeniStart, line.PeniMonth, line.PeniPaid, line.PeniEnd}) {
        w.Char('\t');
        w.Amount(amount);
    }
    w.Char('\t');
    for (const TWorkService& s : line.Services) {
        w.Integer(s.Service);
        w.Char(',');
        w.Amount(s.Opening);
        w.Char(',');
        w.Amount(s.Paid);
        w.Char(',');
        w.Amount(s.Recalc);
        w.Char(';');
    }
    w.Char('\t');
    w.Amount(line.ChargeSum);
}

}  // namespace

QString WorkLineText(const TWorkLine& line) {
    QString out;
    WriteWorkLine(out, line);
    return out;
}

bool ParseWorkLine(const QString& text, TWorkLine& line) {
    QStringView code;
    if (!ParseWorkLineIn(QStringView(text), line, code)) return false;
    line.Code = code.toString();
    return true;
}

QString EndWorkFileName(const QString& prefix, const QString& period) {
    return QStringLiteral("End_") + prefix + period + QStringLiteral(".txt");
}
QString EndErrorFileName(const QString& prefix, const QString& period) {
    return QStringLiteral("ErrorEnd_") + prefix + period + QStringLiteral(".txt");
}
QString EndDumpFileName(const QString& prefix, const QString& period) {
    return QStringLiteral("End_") + prefix + period + QStringLiteral(".sql");
}

QString ServiceNotChargedText(int service) {
    return QStringLiteral("Услуга с кодом (") + QString::number(service) + QStringLiteral(") не начисляется!!!");
}
QString SplitNotEqualText(Money split, Money sum) {
    return QStringLiteral("Сумма по услугам ") + split.DecimalText() + QStringLiteral("<>") + sum.DecimalText() +
           QStringLiteral(" сумме платежа");
}
QString SplitNotEqualDetail(const QString& date, Money sum) {
    return QStringLiteral("Платеж от ") + date + QStringLiteral(" на сумму ") + sum.DecimalText();
}
QString OpeningNotEqualText(Money services, Money total) {
    return QStringLiteral("Начальное сальдо по услугам ") + services.DecimalText() + QStringLiteral("<>") + total.DecimalText() +
           QStringLiteral(" общему сальдо");
}
QString ClosingNotEqualText(Money services, Money total) {
    return QStringLiteral("Конечное сальдо по услугам ") + services.DecimalText() + QStringLiteral("<>") + total.DecimalText() +
           QStringLiteral(" общему сальдо");
}

// ---- set-up

TMonthClosing::TMonthClosing(TDMform& dm) : dm_(dm) {}

void TMonthClosing::SetPeriods(double workDate) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(workDate, y, m, d);
    const QDate first(y, m, 1);
    const QDate next = first.addMonths(1);
    ClosingPeriod = first.toString(QStringLiteral("yyyyMM"));
    NextPeriod = next.toString(QStringLiteral("yyyyMM"));
    NextMonthStart = next.toString(QStringLiteral("yyyy-MM-dd"));
    MonthFirstDay = first.toString(QStringLiteral("yyyy-MM-dd"));
    MonthLastDay = next.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

ModelResult<void> TMonthClosing::BindFiles(const QString& folder, const QString& dumpPrefix) {
    // The prefix comes from the settings: a path in it would put the files outside their folder.
    const QString badPrefix = FileNamePartRefusal(QStringLiteral("Префикс архива"), dumpPrefix);
    if (!badPrefix.isEmpty()) return WriteResult::Refusal(badPrefix);
    if (!MakePrivateFolder(folder)) return WriteResult::Refusal(QStringLiteral("не удалось создать папку ") + folder);
    WorkFile = folder + u'/' + EndWorkFileName(dumpPrefix, ClosingPeriod);
    ErrorFile = folder + u'/' + EndErrorFileName(dumpPrefix, ClosingPeriod);
    for (const QString& name : {WorkFile, ErrorFile}) {
        QFile file(name);
        // The name is usable when an old file goes and a file can be made there.
        if ((file.exists() && !file.remove()) || !OpenPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
            return WriteResult::Refusal(file.errorString());
        file.close();
        file.remove();
    }
    return {};
}

ModelResult<void> TMonthClosing::PrepareRegisters() {
    const ModelResult<QString> refusal = Attempt([this] { return CheckRegisters(); });
    if (!refusal.Ok()) return refusal.Status();
    if (!refusal.Value().isEmpty()) return ModelResult<void>::Refusal(refusal.Value());
    return ModelResult<void>::Done();
}

QString TMonthClosing::CheckRegisters() {
    // The open month's tables, for a base made before them: made now, before any archive of the closing starts
    // (a definition beside a dump under way would end it), stage 3 writes their rows.
    if (sql::Connection* c = dm_.ConnectionOk()) EnsureMonthTables(*c);
    dm_.InitListNacService();
    services_ = dm_.Registers().NacServices();
    auto hasColumns = [&](const QString& table, const TArrStrucDb& wanted) {
        TArrStrucDb described;
        TDMform::ReadStrucDbList(dm_.ReadStrucTable(table), 0, described);
        for (const TStrucDb& w : wanted)
            if (TDMform::FindRec(described, w.Name, QString(), 0, 0) != 0) return false;
        return true;
    };
    TArrStrucDb wanted;
    dm_.RetRegAccountsItems(0, wanted);
    if (!hasColumns(QStringLiteral("reg_accounts"), wanted))
        return QStringLiteral("В регистре reg_accounts нет обязательных реквизитов!!!");
    dm_.RetRegHousesItems(0, wanted);
    if (!hasColumns(QStringLiteral("reg_houses"), wanted))
        return QStringLiteral("В регистре reg_houses нет обязательных реквизитов!!!");

    snapshotAccounts_.clear();
    snapshotHouses_.clear();
    dm_.RetRegAccountsItems(1, wanted);
    for (const TStrucDb& f : wanted) snapshotAccounts_ << LowerText(f.Name);
    dm_.RetRegHousesItems(1, wanted);
    for (const TStrucDb& f : wanted) snapshotHouses_ << LowerText(f.Name);

    TArrStrucSQL columns;
    dm_.ColumnsToArray(columns, QStringLiteral("accounts"), true);
    QStringList clear;
    for (const TStrucSQL& c : columns)
        if (c.Clear) clear << sql::QuoteName(c.Field) + QStringLiteral("=") + EmptyValueSQL(c.TypeLetter);
    clearList_ = clear.join(u',');
    return QString();
}

ModelResult<QStringList> TMonthClosing::NonTransactionalTables() {
    return Attempt([this] {
        QStringList out;
        auto ds = dm_.OpenRead({QStringLiteral("select `table_name`, `engine` from `information_schema`.`tables`"),
                                QStringLiteral("where `table_schema`=database() and lower(`table_name`) in "
                                               "('reg_accounts','reg_houses','accounts','setup','jurop')")});
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->AsString(1).compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0) out << ds->AsString(0);
        out.sort();
        return out;
    });
}

void TMonthClosing::LogError(const QString& code, const QString& text, const QString& detail) {
    ++ErrorCount;
    errorText_ += code + QStringLiteral(", ") + text;
    if (!detail.isEmpty()) errorText_ += QStringLiteral(", ") + detail;
    errorText_ += QStringLiteral("\r\n");
}

// ---- stage 1


namespace {

struct TOpeningRow {
    qint64 Balance = 0;   // the first row's, rounded
    qint64 PeniSum = 0;
    qint64 PeniRecalc = 0;
    std::vector<qint64> Services;  // balance<N> of the charged services, in their order
    qint64 BalanceSum = 0;  // of every row of the month (what the penalty counts from)
};

struct TPayRow {
    QString Date;
    qint64 Sum = 0;
    bool Penalty = false;
    std::vector<qint64> Split;  // sum<N> of the charged services
};

// The per-service totals of one account with their tariff and supplier.
struct TTotals {
    int Service = 0;
    double Tariff = 0;
    int Org = 0;
    Money Opening, Charge, Recalc, Paid;
};

TTotals& TotalsOf(std::vector<TTotals>& list, int service) {
    for (TTotals& t : list)
        if (t.Service == service) return t;
    list.push_back(TTotals{service});
    return list.back();
}

// The main suppliers by service: the first organisation whose service list holds it.
std::unordered_map<int, int> MainSupplierMap(const TMonthState& month) {
    std::unordered_map<int, int> m;
    for (const TMainPost& p : month.MainSuppliers)
        for (const QString& s : p.Services.split(u';', Qt::SkipEmptyParts)) m.try_emplace(s.toInt(), p.OrgId);
    return m;
}

// The supplier of a service: the house's service-to-organisation list, else the main suppliers, else 1.
int SupplierOf(const std::unordered_map<int, int>& mainSuppliers, int service, const QString& houseServices) {
    const int org = LookupPairValue(service, houseServices);
    if (org >= 1) return org;
    const auto it = mainSuppliers.find(service);
    return it != mainSuppliers.end() ? it->second : 1;
}

// The amounts of an account's charges by service, in kopecks: each as the amount of the first record of the
// service in the charges' list text. A computed amount of at most 2 places below 1e9 reads back from its text as
// itself and is taken as it is; any other list is read through its text.
void ChargeKopecks(const TPeriodCharges& charges, std::vector<std::pair<int, qint64>>& out) {
    out.clear();
    bool plain = charges.Registers.isEmpty();
    for (const auto& [service, amount] : charges.Computed) {
        if (!(std::isfinite(amount) && std::fabs(amount) < 1e9 && RoundValue(2, amount) == amount)) {
            plain = false;
            break;
        }
        out.emplace_back(service, Money::FromDouble(amount).Kopecks());
    }
    if (plain) return;
    out.clear();
    for (const TServiceCharge& c : ChargeListOf(charges.ListText())) out.emplace_back(c.Service, c.Sum.Kopecks());
}

// The first amount of the service; 0 when absent.
qint64 ChargeOf(const std::vector<std::pair<int, qint64>>& amounts, int service) {
    for (const auto& [key, kopecks] : amounts)
        if (key == service) return kopecks;
    return 0;
}

class TInputsFailed {};

// What the check of an account reads of its row, and its charges in kopecks.
struct TAccountInput {
    qint64 Id = 0;
    QString Code;
    qint64 House = 0;
    QString Services;
    bool PenaltyIs = false;
    std::vector<std::pair<int, qint64>> Charges;
};

// The month's figures of every account.
struct TMonthInputs {
    std::unordered_map<qint64, TOpeningRow> Openings;
    std::unordered_map<qint64, std::vector<std::pair<int, qint64>>> Recalcs;
    std::unordered_map<qint64, std::vector<TPayRow>> Pays;
    std::unordered_map<qint64, QString> HouseServices;
};

// The statement of the lines with the values bound, to be streamed.
QString Statement(sql::Connection& c, const QStringList& lines, const QVariantMap& params = {}) {
    sql::Query q(c);
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
    return q.Expanded();
}

// Reads the month's register rows (opening balances and penalty figures), recalculations and payments of the
// month's days (with the split columns of the charged services), and the houses' supplier lists. The rows stream
// as they arrive and the amounts are counted in kopecks from their text. The payments of every service are handed
// to the penalty too (when it wants them), so the month's payments are read once.
TMonthInputs ReadMonthInputs(sql::Connection& c, const QString& month, const QString& firstDay,
                             const QString& nextMonthStart, const QStringList& balanceCols, const QStringList& splitCols,
                             TPeniBulk* peni) {
    TMonthInputs in;
    const int n = static_cast<int>(balanceCols.size());
    const QVariantMap monthParam{{QStringLiteral("month"), month}};
    sql::StreamRows(c,
                    Statement(c,
                              {QStringLiteral("select `idowner`, `balance`, `peni_sum`, `peni_recalc`") +
                                   (n ? u',' + balanceCols.join(u',') : QString()),
                               QStringLiteral("from `reg_accounts` where `date`=:month order by `id`")},
                              monthParam),
                    [&](const sql::RowStream& row) {
                        const qint64 balance = Money::FromServerText(row.View(1)).Kopecks();
                        auto [it, fresh] = in.Openings.try_emplace(row.AsInteger(0));
                        it->second.BalanceSum += balance;
                        if (!fresh) return;  // the first row of the month counts, as a lookup of the row finds it
                        it->second.Balance = balance;
                        it->second.PeniSum = Money::FromServerText(row.View(2)).Kopecks();
                        it->second.PeniRecalc = Money::FromServerText(row.View(3)).Kopecks();
                        it->second.Services.resize(static_cast<std::size_t>(n));
                        for (int i = 0; i < n; ++i)
                            it->second.Services[std::size_t(i)] = Money::FromServerText(row.View(4 + i)).Kopecks();
                    });
    sql::StreamRows(c,
                    Statement(c, {QStringLiteral("select `idowner`, `service`, `sum` from `recalc`"),
                                  QStringLiteral("where `date`=:month order by `id`")},
                              monthParam),
                    [&](const sql::RowStream& row) {
                        in.Recalcs[row.AsInteger(0)].emplace_back(static_cast<int>(row.AsInteger(1)),
                                                                  Money::FromServerText(row.View(2)).Kopecks());
                    });
    // The payments of the month's days (the date range of whole days, written as a range of the column); the
    // figures count those of services in the balance or of the penalty.
    sql::StreamRows(
        c,
        Statement(c,
                  {QStringLiteral("select `pay`.`idowner`, `pay`.`date`, `pay`.`sum`, `pay`.`service`, "
                                  "`serv`.`flag_all`, `serv`.`flag_pen`") +
                       (n ? u',' + splitCols.join(u',') : QString()),
                   QStringLiteral("from `pay` left join `services` as `serv` on (`pay`.`service` = `serv`.`Id`)"),
                   QStringLiteral("where `pay`.`date`>=:first and `pay`.`date`<:next order by `pay`.`id`")},
                  {{QStringLiteral("first"), firstDay}, {QStringLiteral("next"), nextMonthStart}}),
        [&](const sql::RowStream& row) {
            const qint64 sum = Money::FromServerText(row.View(2)).Kopecks();
            if (peni) peni->AddPayment(row.AsInteger(0), row.View(1), static_cast<int>(row.AsInteger(3)), sum);
            const bool penalty = !row.IsNull(5) && row.AsInteger(5) == 1;
            if (!penalty && (row.IsNull(4) || row.AsInteger(4) != 1)) return;
            TPayRow p;
            p.Date = row.AsDatasetString(1);
            p.Sum = sum;
            p.Penalty = penalty;
            p.Split.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) p.Split[std::size_t(i)] = Money::FromServerText(row.View(6 + i)).Kopecks();
            in.Pays[row.AsInteger(0)].push_back(std::move(p));
        });
    sql::StreamRows(c, QStringLiteral("select `id`, `services` from `houses`"),
                    [&](const sql::RowStream& row) { in.HouseServices[row.AsInteger(0)] = row.AsString(1); });
    return in;
}

}  // namespace

// The month's figures and the penalty's inputs, read by threads of their own on connections of their own. They
// outlive a run that a lost server failed: a reading that goes on (its statement asked again on the next server)
// or has ended well is kept for the next run, which then reads only the accounts again; a reading that failed
// sends both to be read afresh (the figures hand the month's payments to the penalty). The journal's mark stays the
// one taken before the first of them, so stage 3 still refuses whatever was committed since anything was read.
struct TMonthClosing::TControlReads {
    bool Marked = false;  // the journal's mark read
    std::unique_ptr<TPeniBulk> Peni;
    bool SharePayments = false;
    TMonthInputs Inputs;
    std::future<void> Figures, PenaltyInputs;
    int StartedIn = 0;        // the run that started them; 0: none under way or kept
    bool In = false;          // both have ended well and been taken
    bool Failed = false;      // one of them failed: both are read afresh
    bool KeptFailed = false;  // what failed was kept from an earlier run: the run may go again
    ~TControlReads() { Drop(); }
    // Waits for readings under way (their connections end with them) and forgets what was read.
    void Drop() {
        for (auto* f : {&Figures, &PenaltyInputs})
            if (f->valid()) f->wait();
        Figures = {};
        PenaltyInputs = {};
        Peni.reset();
        Inputs = {};
        StartedIn = 0;
        In = Failed = false;
    }
    // Waits for both readings when WAIT, else only looks: true once both have ended well. Raises a reading's error
    // (both are then read afresh by the next run).
    bool Ready(bool wait, int run) {
        if (In) return true;
        try {
            for (auto* f : {&Figures, &PenaltyInputs})
                if (f->valid() && (wait || f->wait_for(std::chrono::seconds(0)) == std::future_status::ready)) f->get();
        } catch (...) {
            Failed = true;
            KeptFailed = StartedIn < run;
            throw;
        }
        In = !Figures.valid() && !PenaltyInputs.valid();
        return In;
    }
};

ModelResult<TMonthClosing::Result> TMonthClosing::RunControlStage() {
    // A server lost under the run (the watch gives every connection on a silent node up at once) fails it; as the
    // stage only reads the base and writes its files anew, it runs again, its connections now made to the servers
    // that answer, keeping the readings of its own connections that were not lost.
    const std::size_t servers = std::max<std::size_t>(1, sql::ServerList(dm_.ConnectSettings()).size());
    TControlReads reads;
    for (ControlRuns = 1;; ++ControlRuns) {
        lostMark_ = sql::ServersLost();
        lostUnderRun_ = false;
        mayRunAgain_ = static_cast<std::size_t>(ControlRuns) < servers;
        ModelResult<Result> run = Result::Failed;
        try {
            run = ComputeControlFigures(reads);
        } catch (const sql::Error& e) {
            NoteLoss(e);
            run = {WriteResult::Refusal(DbErrorText(e)), Result::Failed};
        } catch (const std::exception& e) {
            run = {WriteResult::Refusal(QString::fromUtf8(e.what())), Result::Failed};
        }
        if (run.Value() != Result::Failed || !(LostServerRunsAgain() || (mayRunAgain_ && reads.KeptFailed))) return run;
        reads.KeptFailed = false;
        dm_.SetLastError(QString());
    }
}

bool TMonthClosing::LostServerRunsAgain() const {
    return mayRunAgain_ && (lostUnderRun_ || sql::ServersLost() != lostMark_);
}

void TMonthClosing::NoteLoss(const sql::Error& e) {
    if (sql::IsConnectionLoss(e.Code()) || e.Code() == sql::kNodeNotReady) lostUnderRun_ = true;
}

TMonthClosing::Result TMonthClosing::ComputeControlFigures(TControlReads& reads) {
    // What the journal holds before the month is read: stage 3 refuses to write over anything that comes after.
    if (!reads.Marked) {
        journalCount_ = -1;
        try {
            auto mark = dm_.OpenRead({QStringLiteral("select count(*), coalesce(max(`id`), 0) from `jurop`")});
            journalCount_ = mark->AsInteger(0);
            journalTop_ = mark->AsInteger(1);
        } catch (const sql::Error& e) {
            dm_.SetLastError(e.Message());
            return Result::Failed;
        }
        reads.Marked = true;
    }
    ErrorCount = 0;
    OpeningDebit = OpeningCredit = ChargedTotal = PaidTotal = Money();
    AccountCount = 0;
    errorText_.clear();
    QFile work(WorkFile), errors(ErrorFile);
    if (!OpenPrivateFile(work, QIODevice::WriteOnly | QIODevice::Truncate) ||
        !OpenPrivateFile(errors, QIODevice::WriteOnly | QIODevice::Truncate)) {
        dm_.SetLastError(work.errorString() + u' ' + errors.errorString());
        return Result::Failed;
    }
    const std::size_t n = services_.size();
    QStringList balanceCols, splitCols;
    for (int s : services_) {
        balanceCols << ServiceColumn("balance", s);
        splitCols << QStringLiteral("`pay`.") + ServiceColumn("sum", s);
    }

    // The month's figures of every account, each read in one query, and the penalty's inputs: read on
    // connections of their own by threads of their own while the accounts' charges are computed. Accounts
    // computed before the figures are in wait in order, and are checked as soon as they are.
    const qint64 total = dm_.OpenRead({QStringLiteral("select count(*) from `accounts`")})->AsInteger(0);
    // Readings kept from a run before that have failed meanwhile are read afresh.
    if (!reads.Failed && reads.StartedIn > 0) {
        try {
            reads.Ready(false, ControlRuns);
        } catch (const std::exception&) {
            // read afresh below
        }
    }
    if (reads.Failed) reads.Drop();
    const bool reading = reads.StartedIn > 0;
    if (reading) {
        ControlTimes.Charges = ControlTimes.Checks = ControlTimes.Wait = 0;
    } else {
        ControlTimes = {};
        reads.Peni = std::make_unique<TPeniBulk>(dm_, dm_.Registers());
        // The month's payments are read once, with the figures, and handed to the penalty (of the same month).
        reads.SharePayments = reads.Peni->NeedsInputs() && reads.Peni->Month() == ClosingPeriod;
        const sql::ConnectParams connectParams = dm_.ConnectSettings();
        auto onConnectionOfItsOwn = [connectParams](const std::function<void(sql::Connection&)>& read) {
            sql::Connection c;
            c.Connect(connectParams);
            read(c);
            c.Rollback();  // ends the reads' transaction
        };
        TControlReads* r = &reads;
        reads.StartedIn = ControlRuns;
        reads.Figures = std::async(std::launch::async, onConnectionOfItsOwn,
                                   [this, r, balanceCols, splitCols](sql::Connection& c) {
                                       QElapsedTimer t;
                                       t.start();
                                       r->Inputs = ReadMonthInputs(c, ClosingPeriod, MonthFirstDay, NextMonthStart,
                                                                   balanceCols, splitCols,
                                                                   r->SharePayments ? r->Peni.get() : nullptr);
                                       ControlTimes.Figures = t.elapsed();
                                   });
        reads.PenaltyInputs = std::async(std::launch::async, onConnectionOfItsOwn, [this, r](sql::Connection& c) {
            QElapsedTimer t;
            t.start();
            if (r->Peni->NeedsInputs()) r->Peni->ReadInputs(c, r->SharePayments);
            ControlTimes.PenaltyInputs = t.elapsed();
        });
    }
    TPeniBulk& peni = *reads.Peni;
    TMonthInputs& inputs = reads.Inputs;
    QElapsedTimer stageClock;
    stageClock.start();
    const std::unordered_map<int, int> mainSuppliers = MainSupplierMap(dm_.Month());
    auto& openings = inputs.Openings;
    auto& recalcs = inputs.Recalcs;
    auto& pays = inputs.Pays;
    auto& houseServices = inputs.HouseServices;

    std::string out;
    out.reserve(2 << 20);
    auto flush = [&](bool last) {
        if (out.size() > (1 << 20) || (last && !out.empty())) {
            work.write(out.data(), static_cast<qint64>(out.size()));
            out.clear();  // keeps the buffer
        }
    };
    qint64 supplierHouse = -1;
    std::unordered_map<int, int> houseSuppliers;  // of supplierHouse's accounts, by service
    auto check = [&](const TAccountInput& account) {
        ++AccountCount;
        if (Progress && (AccountCount % 20 == 0 || AccountCount == total))
            Progress(AccountCount, total, QString::number(AccountCount) + QStringLiteral(" : ") + QString::number(total));
        TWorkLine line;
        line.Id = account.Id;
        line.Code = account.Code;
        std::vector<TTotals> totals;
        // Opening balances.
        const TOpeningRow* open = nullptr;
        if (auto it = openings.find(line.Id); it != openings.end()) open = &it->second;
        const Money opening = open ? Money(open->Balance) : Money();
        (opening.IsNegative() ? OpeningDebit : OpeningCredit) += opening;
        if (open) {
            Money sum;
            for (std::size_t i = 0; i < n; ++i)
                if (open->Services[i] != 0) {
                    TotalsOf(totals, services_[i]).Opening += Money(open->Services[i]);
                    sum += Money(open->Services[i]);
                }
            if (sum != opening) LogError(line.Code, OpeningNotEqualText(sum, opening));
        }
        // Charges of the account's services; a service listed twice is charged (and counted) once.
        const qint64 house = account.House;
        const auto houseText = houseServices.find(house);
        const QString houses = houseText != houseServices.end() ? houseText->second : QString();
        // The supplier of each service of the house, looked up once per house.
        if (house != supplierHouse) {
            supplierHouse = house;
            houseSuppliers.clear();
        }
        const std::vector<std::pair<int, qint64>>& chargeAmounts = account.Charges;
        std::vector<int> seen;
        for (const TServiceListEntry& item : ReadServiceList(account.Services)) {
            if (std::find(seen.begin(), seen.end(), item.Service) != seen.end()) continue;
            seen.push_back(item.Service);
            if (!dm_.FindNacService(item.Service)) LogError(line.Code, ServiceNotChargedText(item.Service));
            auto supplier = houseSuppliers.find(item.Service);
            if (supplier == houseSuppliers.end())
                supplier = houseSuppliers.emplace(item.Service, SupplierOf(mainSuppliers, item.Service, houses)).first;
            TWorkCharge c{item.Service, Money(ChargeOf(chargeAmounts, item.Service)), TTariffs(dm_).RetTarif(item.Tariff, QString()),
                          supplier->second};
            TTotals& t = TotalsOf(totals, c.Service);
            t.Charge += c.Charge;
            if (c.Tariff != 0) t.Tariff = c.Tariff;
            if (c.Org != 0) t.Org = c.Org;
            ChargedTotal += c.Charge;
            line.ChargeSum += c.Charge;
            line.Charges.push_back(c);
        }
        // Recalculations (service 21 left out).
        Money recalc;
        if (auto it = recalcs.find(line.Id); it != recalcs.end())
            for (const auto& [service, sum] : it->second) {
                if (service == kServiceLeftOutOfRecalc) continue;
                TotalsOf(totals, service).Recalc += Money(sum);
                recalc += Money(sum);
            }
        ChargedTotal += recalc;
        // Payments: penalty payments apart, the others by their split.
        Money paid;
        if (auto it = pays.find(line.Id); it != pays.end())
            for (const TPayRow& p : it->second) {
                const Money sum(p.Sum);
                if (p.Penalty) {
                    line.PeniPaid += sum;
                    continue;
                }
                Money split;
                for (std::size_t i = 0; i < n; ++i)
                    if (p.Split[i] != 0) {
                        TotalsOf(totals, services_[i]).Paid += Money(p.Split[i]);
                        split += Money(p.Split[i]);
                    }
                if (split != sum) LogError(line.Code, SplitNotEqualText(split, sum), SplitNotEqualDetail(p.Date, sum));
                paid += sum;
            }
        PaidTotal += paid;
        // Closing balances.
        Money servicesClosing;
        for (const TTotals& t : totals) {
            const Money closing = t.Opening - t.Charge - t.Recalc + t.Paid;
            line.Services.push_back({t.Service, t.Opening, t.Paid, t.Recalc, closing});
            servicesClosing += closing;
        }
        line.Closing = paid + (opening - (line.ChargeSum + recalc));
        if (servicesClosing != line.Closing) LogError(line.Code, ClosingNotEqualText(servicesClosing, line.Closing));
        // Penalty.
        line.PeniStart = open ? Money(open->PeniSum) : Money();
        line.PeniMonth = Money(peni.Penalty(line.Id, account.PenaltyIs, open ? open->BalanceSum : 0));
        line.PeniEnd = line.PeniStart + line.PeniMonth + (open ? Money(open->PeniRecalc) : Money()) - line.PeniPaid;
        WriteWorkLine(out, line);  // the file's cp1251 bytes of WorkLineText(line)
        out += "\r\n";
        flush(false);
    };

    // The accounts waiting for the figures; an error of a reading thread is raised once both have ended.
    std::deque<TAccountInput> waiting;
    auto inputsReady = [&](bool wait) { return reads.Ready(wait, ControlRuns); };
    std::exception_ptr inputError;
    auto drain = [&] {
        for (; !waiting.empty(); waiting.pop_front()) {
            if (CancelRequested) throw TCancelled();
            check(waiting.front());
        }
    };
    // The columns of the streamed rows, found on the first.
    int idAt = -1, codeAt = -1, houseAt = -1, servicesAt = -1, penaltyAt = -1;
    qint64 checksNs = 0;
    QElapsedTimer checkClock;
    auto accountDone = [&](const sql::Dataset& row, const TPeriodCharges& charges) {
        if (CancelRequested) throw TCancelled();
        checkClock.start();
        struct TCount {
            QElapsedTimer& clock;
            qint64& ns;
            ~TCount() { ns += clock.nsecsElapsed(); }
        } count{checkClock, checksNs};
        if (idAt < 0) {
            idAt = row.FieldIndex(QStringLiteral("id"));
            codeAt = row.FieldIndex(QStringLiteral("code"));
            houseAt = row.FieldIndex(QStringLiteral("addres"));
            servicesAt = row.FieldIndex(QStringLiteral("services"));
            penaltyAt = row.FieldIndex(QStringLiteral("penalty_is"));
            if (std::min({idAt, codeAt, houseAt, servicesAt, penaltyAt}) < 0)
                throw sql::Error(0, QStringLiteral("the accounts' columns id, code, addres, services and penalty_is are "
                                                   "needed"));
        }
        TAccountInput account;
        account.Id = row.AsInteger(idAt);
        account.Code = row.AsString(codeAt);
        account.House = row.AsInteger(houseAt);
        account.Services = row.AsString(servicesAt);
        account.PenaltyIs = row.AsInteger(penaltyAt) != 0;
        ChargeKopecks(charges, account.Charges);
        waiting.push_back(std::move(account));
        try {
            if (!inputsReady(false)) return;
        } catch (...) {
            inputError = std::current_exception();
            throw TInputsFailed();  // no std::exception, so the run passes it through as it is
        }
        drain();
    };

    TServiceCharges charges(dm_);
    charges.InitServices();
    // The run's messages are held to its end: a run that a lost server failed runs again without them.
    struct THeldMessages {
        TServiceCharges& charges;
        const TMonthClosing& closing;
        ~THeldMessages() {
            if (closing.LostServerRunsAgain()) charges.Errors().Clear();
            charges.EndRun();
        }
    } held{charges, *this};
    charges.BeginRun();
    TChargeRun run(charges);
    bool ok = false;
    try {
        ok = run.RunPeriodRows(accountDone);
        QElapsedTimer wait;
        wait.start();
        inputsReady(true);
        ControlTimes.Wait = wait.elapsed();
        checkClock.start();
        drain();
        checksNs += checkClock.nsecsElapsed();
        ControlTimes.Checks = checksNs / 1000000;
        ControlTimes.Charges = stageClock.elapsed() - ControlTimes.Checks - ControlTimes.Wait;
    } catch (const TCancelled&) {
        work.close();
        errors.write(codepage::ToCp1251(errorText_));
        return Result::Cancelled;
    } catch (const TInputsFailed&) {
        try {
            std::rethrow_exception(inputError);
        } catch (const sql::Error& e) {
            NoteLoss(e);
            throw;
        }
    } catch (const sql::Error& e) {
        NoteLoss(e);
        throw;
    }
    flush(true);
    errors.write(codepage::ToCp1251(errorText_));
    work.close();
    errors.close();
    if (work.error() != QFileDevice::NoError || errors.error() != QFileDevice::NoError) {
        dm_.SetLastError(work.errorString());
        return Result::Failed;
    }
    return ok ? Result::Done : Result::Failed;
}

// ---- stage 3

quint64 TMonthClosing::Exec(const QString& statement) {
    if (BeforeStatement) BeforeStatement(statement);
    ++Statements;
    if (DryRunStatements) {
        *DryRunStatements << statement;
        return 0;
    }
    return dm_.Conn().Execute(statement);
}

ModelResult<TMonthClosing::Result> TMonthClosing::RunWriteStage() {
    const auto failed = [](const QString& error) -> ModelResult<Result> {
        return {WriteResult::Refusal(error), Result::Failed};
    };
    Statements = Commits = MissingAccounts = 0;
    errorText_.clear();
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return failed(dm_.LastError());
    // No other workstation may have connected since stage 1. One that has just closed its connection may still
    // be listed for a moment, so a count above one is asked again a few times.
    try {
        const auto others = [this] { return dm_.RetConnectDB(); };
        int count = others();
        for (int i = 0; count >= 2 && i < ConnectionRecounts; ++i) {
            QThread::msleep(100);
            count = others();
        }
        if (count >= 2) return failed(TooManyConnectionsText(count));
        // The open month's tables, where stage 1 did not make them (a definition: before the transaction).
        if (!DryRunStatements) EnsureMonthTables(*c);
    } catch (const sql::Error& e) {
        return failed(e.Message());
    }

    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const QString author = QString::number(dm_.AuthorId());
    LoadMs = WriteMs = 0;
    clock_.start();
    QElapsedTimer& clock = clock_;
    // A dry run lists the statements and ends its transaction by rolling it back: the body ends with this.
    struct TDryRunEnd {};
    // When the COMMIT's answer is lost, the base tells whether the closing is written: its month moved on and the
    // next month's registers are there (an empty base has none of either month).
    sql::TransactionOptions options{.lockRanges = true};
    options.committed = [this](sql::Connection& conn) {
        const QString next = sql::QuoteText(NextPeriod), month = sql::QuoteText(ClosingPeriod);
        auto moved = conn.Open(QStringLiteral("select `date_calc`>=") + sql::QuoteText(NextMonthStart) +
                               QStringLiteral(", exists(select 1 from `reg_accounts` where `date`=") + next +
                               QStringLiteral("), exists(select 1 from `reg_accounts` where `date`=") + month +
                               QStringLiteral(") from `setup` where `id`=1"));
        return !moved->IsEmpty() && moved->AsInteger(0) == 1 && (moved->AsInteger(1) == 1 || moved->AsInteger(2) == 0);
    };
    BaseMonth = tdt::kEmpty;
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            // Run again after a deadlock: the counts and error lines start afresh.
            Statements = MissingAccounts = 0;
            errorText_.clear();
            if (BeforeWrites) BeforeWrites();
            // The other workstations' rows go (on a cluster a change of one of them then conflicts with this).
            if (!DryRunStatements) dm_.DropOtherSessions(conn);
            CheckNothingArrived();
            WriteRegisters(now, author);
            // Again after the registers: on a cluster a change committed on another node meanwhile does not always
            // end this transaction, and this read waits until this node has applied it.
            CheckNothingArrived();
            TDMform::TJurOp op;
            TDMform::InitJurOp(3, QString(), 0, QString(), op);
            if (!DryRunStatements) dm_.WriteJurOp(op);
            ++Statements;
            // Only a base still in the month being closed moves on: one that another workstation closed meanwhile
            // (seen once this node has applied it) refuses, and nothing is written.
            const quint64 moved = Exec(QStringLiteral("update `setup` set `date_calc`=") + sql::QuoteText(NextMonthStart) +
                                       QStringLiteral(" where id=1 and `date_calc`>=") + sql::QuoteText(MonthFirstDay) +
                                       QStringLiteral(" and `date_calc`<") + sql::QuoteText(NextMonthStart));
            if (!DryRunStatements && moved != 1) throw std::runtime_error(MonthMovedText().toStdString());
            // The closed month's row goes in this transaction: on a cluster every change of the month holds it, so
            // of this closing and such a change on another node the later to commit fails certification.
            if (!DryRunStatements) MoveMonthRow(conn, MonthFirstDay, NextMonthStart);
            ++Statements;
            if (BeforeStatement) BeforeStatement(QStringLiteral("commit"));
            if (DryRunStatements) throw TDryRunEnd();
            if (BeforeCommit) BeforeCommit();
        }, options);
        if (!DryRunStatements) ++Commits;
        WriteMs = clock.elapsed() - LoadMs;
    } catch (const TDryRunEnd&) {
        WriteMs = clock.elapsed() - LoadMs;
    } catch (const std::exception& e) {
        const auto* server = dynamic_cast<const sql::Error*>(&e);
        const QString error = server ? DbErrorText(*server) : QString::fromUtf8(e.what());
        try {
            c->Execute(QStringLiteral("drop temporary table if exists `tmp_end_month`, `tmp_end_month_houses`"));
        } catch (const std::exception&) {
            // The closing has failed and says why; the temporary tables go with the session anyway.
        }
        ReadBaseMonth();
        return failed(error);
    }
    ReadBaseMonth();
    try {
        c->Execute(QStringLiteral("drop temporary table if exists `tmp_end_month`, `tmp_end_month_houses`"));
    } catch (const std::exception&) {
        // The closing is written; the temporary tables go with the session anyway.
    }
    if (!errorText_.isEmpty()) {
        QFile errors(ErrorFile);
        if (errors.open(QIODevice::Append)) errors.write(codepage::ToCp1251(errorText_));
    }
    return Result::Done;
}

QString TMonthClosing::MonthMovedText() const {
    return QStringLiteral("Расчетный месяц базы данных уже не ") + ClosingPeriod.mid(4, 2) + u'.' + ClosingPeriod.left(4) +
           QStringLiteral(": его закрыло другое рабочее место.");
}

void TMonthClosing::ReadBaseMonth() {
    BaseMonth = tdt::kEmpty;
    if (DryRunStatements) return;
    try {
        auto row = dm_.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")});
        if (row->IsEmpty() || row->AsDateTime(0) == tdt::kEmpty) return;
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(row->AsDateTime(0), y, m, d);
        BaseMonth = tdt::EncodeDate(y, m, 1);
    } catch (const std::exception&) {
        // No server to ask: the program keeps its month, and the message says what is known.
    }
}

QString TMonthClosing::ArrivedText(qint64 count, const QStringList& rows) {
    return QStringLiteral("Месяц не закрыт: после расчета контрольных цифр другие рабочие места внесли изменения (%1): ")
               .arg(count) +
           rows.join(QStringLiteral("; ")) + QStringLiteral(". Выполните завершение месяца заново.");
}

void TMonthClosing::CheckNothingArrived() {
    if (journalCount_ < 0 || DryRunStatements) return;
    // Read locked (the stage runs at REPEATABLE READ): a journal row committed from now on waits for this
    // transaction on this server, and on another node of a cluster ends it.
    auto now = dm_.Conn().Open(QStringLiteral("select count(*), coalesce(max(`id`), 0) from `jurop` lock in share mode"));
    const qint64 count = now->AsInteger(0);
    if (count == journalCount_ && now->AsInteger(1) == journalTop_) return;
    // The rows past the top, and the count when some came in under it (a change that took its id before stage 1
    // and committed after).
    sql::Query q(dm_.Conn());
    q.SetSQL(QStringLiteral("select `j`.`table`, `j`.`idowner`, `j`.`date_ins`, coalesce(`u`.`UserName`, `j`.`author`) "
                            "from `jurop` as `j` left join `users` as `u` on `u`.`id`=`j`.`author` where `j`.`id`>:top "
                            "order by `j`.`id` limit 10"));
    q.Bind(QStringLiteral("top"), journalTop_);
    auto rows = q.Open();
    QStringList named;
    for (rows->First(); !rows->Eof(); rows->Next())
        named << QStringLiteral("%1 №%2 (%3, %4)").arg(rows->AsString(0), rows->AsString(1), rows->AsString(3),
                                                      rows->AsString(2));
    const qint64 arrived = std::max<qint64>(count - journalCount_, rows->RecordCount());
    if (named.isEmpty()) named << QStringLiteral("записи журнала операций");
    throw std::runtime_error(ArrivedText(arrived, named).toStdString());
}

bool TMonthClosing::LoadWorkFile(const QStringList& columns, bool asLocalData) {
    QFile file(WorkFile);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("не удалось прочитать файл " + WorkFile + ": " + file.errorString()).toStdString());
    const qint64 size = std::max<qint64>(1, file.size());
    const int chunkRows = asLocalData ? 10000 : 1000;
    const QString head = asLocalData ? QStringLiteral("load data local infile '") + QLatin1String(sql::kLocalDataName) +
                                           QStringLiteral("' into table `tmp_end_month` character set cp1251 fields "
                                                          "terminated by '\\t' escaped by '\\\\' lines terminated by "
                                                          "'\\n' (") + columns.join(u',') + u')'
                                     : QStringLiteral("insert into `tmp_end_month` (") + columns.join(u',') + QStringLiteral(") values ");
    // A row's fields: tab-separated with \N for NULL as local data, a parenthesised list with NULL in an INSERT.
    const char separator = asLocalData ? '\t' : ',';
    const std::string_view null = asLocalData ? std::string_view("\\N") : std::string_view("NULL");
    std::string chunk;
    qint64 done = 0;
    int rows = 0, lineNo = 0, sent = 0;
    houseSums_.clear();
    const auto send = [&](const QString& pane) {
        if (asLocalData) {
            const QByteArray data(chunk.data(), qsizetype(chunk.size()));
            if (BeforeStatement) BeforeStatement(head);
            ++Statements;
            if (DryRunStatements) {
                *DryRunStatements << head;
                if (DryRunLocalData) *DryRunLocalData << data;
            } else {
                try {
                    sql::ExecuteWithLocalData(dm_.Conn(), head, data);
                } catch (const sql::Error& e) {
                    if (sent > 0 || !sql::LocalDataRefused(e)) throw;
                    --Statements;
                    return false;
                }
            }
        } else {
            Exec(head + codepage::FromCp1251(QByteArray(chunk.data(), qsizetype(chunk.size()))));
        }
        ++sent;
        chunk.clear();
        rows = 0;
        if (Progress) Progress(done, size, pane);
        return true;
    };
    // The lines are read as the file's own bytes (Windows-1251, numbers in ASCII): the code goes on as it stands.
    TWorkLine line;
    QByteArray bytes;
    while (!file.atEnd()) {
        if (CancelRequested) throw std::runtime_error("Завершение месяца отменено оператором!");
        // A line is read up to 1 MiB (an account's line is a few KiB): a longer one is no work line, and a file
        // of one endless line must not be read into memory whole.
        constexpr qint64 kLongestLine = 1 << 20;
        bytes = file.readLine(kLongestLine);
        ++lineNo;
        done += bytes.size();
        const bool whole = bytes.size() < kLongestLine - 1 || bytes.endsWith('\n') || file.atEnd();
        while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
        if (bytes.isEmpty() && whole) continue;
        QLatin1StringView code;
        if (!whole || !ParseWorkLineIn(QLatin1StringView(bytes), line, code))
            throw std::runtime_error(QStringLiteral("%1: line %2 cannot be read").arg(WorkFile).arg(lineNo).toStdString());
        const QByteArray codeBytes(code.data(), code.size());
        AddToHouse(line);
        // The numbers as Money::DecimalText and TariffText write them, the code as a text, NULL for a service the
        // line does not have.
        TLineWriter<std::string> w(chunk);
        if (!asLocalData) w.Chars(rows == 0 ? "(" : ",(", rows == 0 ? 1 : 2);
        w.Integer(line.Id);
        w.Char(separator);
        if (asLocalData) {
            sql::AppendLocalDataText(chunk, codeBytes);
        } else {
            const QByteArray quoted = codepage::ToCp1251(sql::QuoteText(codepage::FromCp1251(codeBytes)));
            w.Chars(quoted.constData(), quoted.size());
        }
        for (const Money amount : {line.Closing, line.PeniStart, line.PeniMonth, line.PeniPaid, line.PeniEnd,
                                   line.ChargeSum}) {
            w.Char(separator);
            w.Amount(amount);
        }
        for (int s : services_) {
            const TWorkCharge* ch = nullptr;
            for (const TWorkCharge& x : line.Charges)
                if (x.Service == s) {
                    ch = &x;
                    break;
                }
            const TWorkService* sv = nullptr;
            for (const TWorkService& x : line.Services)
                if (x.Service == s) {
                    sv = &x;
                    break;
                }
            auto amount = [&](bool has, Money value) {
                w.Char(separator);
                if (has)
                    w.Amount(value);
                else
                    w.Chars(null.data(), qsizetype(null.size()));
            };
            amount(ch, ch ? ch->Charge : Money());
            amount(sv, sv ? sv->Closing : Money());
            w.Char(separator);
            if (ch) {
                w.Tariff(ch->Tariff);
                w.Char(separator);
                w.Integer(ch->Org);
            } else {
                w.Chars(null.data(), qsizetype(null.size()));
                w.Char(separator);
                w.Chars(null.data(), qsizetype(null.size()));
            }
        }
        w.Char(asLocalData ? '\n' : ')');
        if (++rows == chunkRows && !send(codepage::FromCp1251(codeBytes))) return false;
    }
    if (rows > 0 && !send(QString())) return false;
    if (Progress) Progress(size, size, QString());
    return true;
}

QStringList TMonthClosing::HouseSumColumns() const {
    QStringList columns = {QStringLiteral("`idowner`"), QStringLiteral("`balance`"), QStringLiteral("`balancek`"),
                           QStringLiteral("`balanced`"), QStringLiteral("`sum`"), QStringLiteral("`recalc`"),
                           QStringLiteral("`pay`")};
    for (int s : services_)
        for (const char* f : {"sum", "balance", "pay", "recalc"}) columns << ServiceColumn(f, s);
    return columns;
}

void TMonthClosing::AddToHouse(const TWorkLine& line) {
    const auto house = accountHouses_.find(line.Id);
    if (house == accountHouses_.end()) return;
    std::vector<Money>& sums = houseSums_[house->second];
    if (sums.empty()) sums.assign(6 + 4 * services_.size(), Money());
    // The totals: the opening balance (and its debit and credit parts), the charges, recalculations, payments.
    Money open, pay, recalc;
    for (const TWorkService& s : line.Services) {
        open += s.Opening;
        pay += s.Paid;
        recalc += s.Recalc;
    }
    sums[0] += open;
    sums[1] += std::max(open, Money());
    sums[2] += std::max(-open, Money());
    sums[3] += line.ChargeSum;
    sums[4] += recalc;
    sums[5] += pay;
    // Each charged service: its charge (the line's first of the service), opening, paid, recalculated.
    for (std::size_t i = 0; i < services_.size(); ++i) {
        Money* service = sums.data() + 6 + 4 * i;
        for (const TWorkCharge& c : line.Charges)
            if (c.Service == services_[i]) {
                service[0] += c.Charge;
                break;
            }
        for (const TWorkService& s : line.Services)
            if (s.Service == services_[i]) {
                service[1] += s.Opening;
                service[2] += s.Paid;
                service[3] += s.Recalc;
                break;
            }
    }
}

void TMonthClosing::WriteRegisters(const QString& now, const QString& author) {
    const QString month = sql::QuoteText(ClosingPeriod), next = sql::QuoteText(NextPeriod), stamp = sql::QuoteText(now);
    const auto col = ServiceColumn;

    // The work file into a temporary table.
    QStringList defs = {QStringLiteral("`idowner` int unsigned not null primary key"), QStringLiteral("`code` varchar(50) not null"),
                        QStringLiteral("`balance` decimal(15,2) not null"),        QStringLiteral("`peni_sum` decimal(15,2) not null"),
                        QStringLiteral("`peni_month` decimal(15,2) not null"),     QStringLiteral("`peni_pay` decimal(15,2) not null"),
                        QStringLiteral("`peni_end` decimal(15,2) not null"),       QStringLiteral("`sum` decimal(15,2) not null")};
    for (int s : services_)
        for (const char* p : {"c", "b"}) defs << col(p, s) + QStringLiteral(" decimal(15,2) null");
    for (int s : services_) defs << col("t", s) + QStringLiteral(" decimal(15,5) null") << col("o", s) + QStringLiteral(" int null");
    Exec(QStringLiteral("drop temporary table if exists `tmp_end_month`"));
    Exec(QStringLiteral("create temporary table `tmp_end_month` (") + defs.join(u',') +
         QStringLiteral(") engine=InnoDB default charset=cp1251"));

    // The houses of the accounts, read in this transaction: the loader adds each line's figures to its house's.
    // An account that no longer exists has none, and counts for no house.
    accountHouses_.clear();
    {
        auto houses = dm_.Conn().Open(QStringLiteral("select `id`, `addres` from `accounts` where `addres` is not null"));
        ++Statements;
        accountHouses_.reserve(static_cast<std::size_t>(houses->RecordCount()));
        for (houses->First(); !houses->Eof(); houses->Next())
            accountHouses_.emplace(houses->AsInteger(0), houses->AsInteger(1));
    }

    // The work file's lines as rows of the temporary table: handed to the server as local data (which it reads
    // without parsing SQL) in chunks of 10,000 lines, or, where the server takes no local data, as INSERTs of
    // 1,000 rows each. The first chunk refused, the file is read again the other way (nothing was loaded).
    QStringList names = {QStringLiteral("`idowner`"), QStringLiteral("`code`"), QStringLiteral("`balance`"),
                         QStringLiteral("`peni_sum`"), QStringLiteral("`peni_month`"), QStringLiteral("`peni_pay`"),
                         QStringLiteral("`peni_end`"), QStringLiteral("`sum`")};
    for (int s : services_)
        for (const char* p : {"c", "b", "t", "o"}) names << col(p, s);
    if (!UseLocalData || !LoadWorkFile(names, true)) LoadWorkFile(names, false);
    LoadMs = clock_.elapsed();

    // Accounts that no longer exist: an error line each, and no register change.
    auto missing = DryRunStatements ? std::make_unique<sql::Dataset>(std::vector<sql::FieldInfo>{}, std::vector<std::vector<std::optional<QByteArray>>>{}) : dm_.OpenRead({QStringLiteral("select `t`.`code` from `tmp_end_month` as `t` left join `accounts` "
                                                "as `a` on (`a`.`id`=`t`.`idowner`) where `a`.`id` is null order by `t`.`idowner`")});
    ++Statements;
    for (missing->First(); !missing->Eof(); missing->Next()) {
        ++MissingAccounts;
        errorText_ += missing->AsString(0) + QStringLiteral(", ") + dm_.Shell().GetLangItem(QStringLiteral("NotFound")) +
                      u' ' + dm_.Shell().GetLangItem(QStringLiteral("PersAcc")) + QStringLiteral("\r\n");
    }
    if (MissingAccounts > 0)
        Exec(QStringLiteral("delete `t` from `tmp_end_month` as `t` left join `accounts` as `a` on (`a`.`id`=`t`.`idowner`) "
                            "where `a`.`id` is null"));

    // The closing month's register rows that are missing.
    Exec(QStringLiteral("insert into `reg_accounts` (`idowner`,`date`,`date_ins`,`author`) select `t`.`idowner`, ") + month +
         u',' + stamp + u',' + author +
         QStringLiteral(" from `tmp_end_month` as `t` where not exists (select 1 from `reg_accounts` as `r` where "
                        "`r`.`idowner`=`t`.`idowner` and `r`.`date`=") +
         month + QStringLiteral(") order by `t`.`idowner`"));

    // The month's row: the account's snapshot, the penalty figures, the charges with tariffs and suppliers (a
    // service the account does not have keeps its figures).
    QStringList set;
    for (const QString& s : snapshotAccounts_) set << QStringLiteral("`r`.%1=`a`.%1").arg(sql::QuoteName(s));
    set << QStringLiteral("`r`.`peni_sum`=`t`.`peni_sum`") << QStringLiteral("`r`.`peni_month`=`t`.`peni_month`")
        << QStringLiteral("`r`.`peni_pay`=`t`.`peni_pay`") << QStringLiteral("`r`.`sum`=`t`.`sum`");
    for (int s : services_) {
        for (const auto& [to, from] : {std::pair{"sum", "c"}, {"tarif", "t"}, {"org", "o"}}) {
            const QString column = QStringLiteral("`r`.") + col(to, s);
            set << column + QStringLiteral("=coalesce(`t`.") + col(from, s) + u',' + column + u')';
        }
    }
    set << QStringLiteral("`r`.`date_upd`=") + stamp << QStringLiteral("`r`.`author`=") + author;
    // The register's rows of the month drive the join (straight_join): the server then updates each row as it
    // reads it, where with another table first it keeps every new row in a temporary table and updates them in a
    // second pass (about twice the time).
    Exec(QStringLiteral("update `reg_accounts` as `r` straight_join `tmp_end_month` as `t` on (`r`.`idowner`=`t`.`idowner`) "
                        "straight_join `accounts` as `a` on (`a`.`id`=`t`.`idowner`) set ") +
         set.join(u',') + QStringLiteral(" where `r`.`date`=") + month);

    // The next month's row: names, closing balance, every charged service's balance (0 when the account has
    // none), the penalty at the end. A row that exists already is updated; the missing ones (as a rule all of
    // them) are inserted with their values at once, rather than inserted empty and then rewritten.
    std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("`last_name`"), QStringLiteral("`a`.`last_name`")},
        {QStringLiteral("`first_name`"), QStringLiteral("`a`.`first_name`")},
        {QStringLiteral("`middle_name`"), QStringLiteral("`a`.`middle_name`")},
        {QStringLiteral("`peni_sum`"), QStringLiteral("`t`.`peni_end`")},
        {QStringLiteral("`balance`"), QStringLiteral("`t`.`balance`")}};
    for (int s : services_)
        values.emplace_back(col("balance", s), QStringLiteral("coalesce(`t`.") + col("b", s) + QStringLiteral(",0)"));
    values.emplace_back(QStringLiteral("`date_upd`"), stamp);
    values.emplace_back(QStringLiteral("`author`"), author);
    set.clear();
    QStringList columns, exprs;
    for (const auto& [column, expr] : values) {
        set << QStringLiteral("`r`.") + column + u'=' + expr;
        columns << column;
        exprs << expr;
    }
    Exec(QStringLiteral("update `reg_accounts` as `r` straight_join `tmp_end_month` as `t` on (`r`.`idowner`=`t`.`idowner`) "
                        "straight_join `accounts` as `a` on (`a`.`id`=`t`.`idowner`) set ") +
         set.join(u',') + QStringLiteral(" where `r`.`date`=") + next);
    // As a rule no row of the next month exists yet: the rows are then inserted without a look for each one
    // (which makes the server set the whole selection aside first, as it reads the table it writes).
    ++Statements;
    const bool nextRowsExist =
        dm_.Conn().Open(QStringLiteral("select exists(select 1 from `reg_accounts` where `date`=") + next + u')')->AsInteger(0) != 0;
    Exec(QStringLiteral("insert into `reg_accounts` (`idowner`,`date`,`date_ins`,") + columns.join(u',') +
         QStringLiteral(") select `t`.`idowner`, ") + next + u',' + stamp + u',' + exprs.join(u',') +
         QStringLiteral(" from `tmp_end_month` as `t` join `accounts` as `a` on (`a`.`id`=`t`.`idowner`)") +
         (nextRowsExist ? QStringLiteral(" where not exists (select 1 from `reg_accounts` as `r` where "
                                         "`r`.`idowner`=`t`.`idowner` and `r`.`date`=") + next + u')'
                        : QString()) +
         QStringLiteral(" order by `t`.`idowner`"));

    // The houses: amounts of the month zeroed, missing rows inserted, the snapshot copied, the accounts' figures
    // added.
    QStringList zero = {QStringLiteral("`balance`=0,`balancek`=0,`balanced`=0,`sum`=0,`recalc`=0,`pay`=0")};
    for (int s : services_)
        for (const char* f : {"balance", "sum", "recalc", "pay"}) zero << col(f, s) + QStringLiteral("=0");
    Exec(QStringLiteral("update `reg_houses` set ") + zero.join(u',') + QStringLiteral(" where `date`=") + month);
    Exec(QStringLiteral("insert into `reg_houses` (`idowner`,`date`,`date_ins`,`author`) select distinct `a`.`addres`, ") +
         month + u',' + stamp + u',' + author +
         QStringLiteral(" from `tmp_end_month` as `t` join `accounts` as `a` on (`a`.`id`=`t`.`idowner`) where not exists "
                        "(select 1 from `reg_houses` as `rh` where `rh`.`idowner`=`a`.`addres` and `rh`.`date`=") +
         month + QStringLiteral(") order by `a`.`addres`"));
    if (!snapshotHouses_.isEmpty()) {
        QStringList copy;
        for (const QString& s : snapshotHouses_) copy << QStringLiteral("`rh`.%1=`h`.%1").arg(sql::QuoteName(s));
        Exec(QStringLiteral("update `reg_houses` as `rh` join `houses` as `h` on (`h`.`id`=`rh`.`idowner`) set ") +
             copy.join(u',') + QStringLiteral(" where `rh`.`date`=") + month);
    }
    // The houses' sums of their accounts' figures, added up by the loader, into a temporary table of their own
    // and from there onto the houses' rows of the month.
    const QStringList houseColumns = HouseSumColumns();
    QStringList houseDefs = {QStringLiteral("`idowner` int not null primary key")};
    for (qsizetype i = 1; i < houseColumns.size(); ++i) houseDefs << houseColumns[i] + QStringLiteral(" decimal(15,2) not null");
    Exec(QStringLiteral("drop temporary table if exists `tmp_end_month_houses`"));
    Exec(QStringLiteral("create temporary table `tmp_end_month_houses` (") + houseDefs.join(u',') +
         QStringLiteral(") engine=InnoDB default charset=cp1251"));
    std::string rows;
    int inRows = 0;
    const QString insertHead = QStringLiteral("insert into `tmp_end_month_houses` (") + houseColumns.join(u',') +
                               QStringLiteral(") values ");
    for (const auto& [house, figures] : houseSums_) {
        TLineWriter<std::string> w(rows);
        w.Chars(inRows == 0 ? "(" : ",(", inRows == 0 ? 1 : 2);
        w.Integer(house);
        for (const Money amount : figures) {
            w.Char(',');
            w.Amount(amount);
        }
        w.Char(')');
        if (++inRows == 1000) {
            Exec(insertHead + QString::fromLatin1(rows.data(), qsizetype(rows.size())));
            rows.clear();
            inRows = 0;
        }
    }
    if (inRows > 0) Exec(insertHead + QString::fromLatin1(rows.data(), qsizetype(rows.size())));
    QStringList add;
    for (qsizetype i = 1; i < houseColumns.size(); ++i) {
        const QString& c = houseColumns[i];
        add << QStringLiteral("`rh`.") + c + QStringLiteral("=`rh`.") + c + QStringLiteral("+`g`.") + c;
    }
    Exec(QStringLiteral("update `reg_houses` as `rh` straight_join `tmp_end_month_houses` as `g` on "
                        "(`rh`.`idowner`=`g`.`idowner`) set ") +
         add.join(u',') + QStringLiteral(" where `rh`.`date`=") + month);

    // The account columns cleared after closing.
    if (!clearList_.isEmpty()) {
        QStringList assignments;
        for (const QString& a : clearList_.split(u','))
            assignments << QStringLiteral("`a`.") + a;
        Exec(QStringLiteral("update `accounts` as `a` straight_join `tmp_end_month` as `t` on (`a`.`id`=`t`.`idowner`) set ") +
             assignments.join(u','));
    }
}

// The payment window's decisions: amounts in kopecks, the paying services, the account card, the checks, the
// posting in one transaction and the receipt texts.
#include "billing/payment_model.h"

#include "common/dates.h"
#include "common/field_types.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/dmform.h"
#include "database/journal_rows.h"
#include "database/lookups.h"
#include "database/split_reads.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"
#include "script/account_charges.h"
#include "script/charges.h"

#include <cmath>

namespace payment {

namespace {

// The largest amount the `pay`.`sum` column (decimal(10,2)) holds, in kopecks.
constexpr qint64 kMaxKopecks = 9999999999;

// Names, addresses and service names from the database go into the card through here, so a `<` or
// `&` in them is shown as a character and cannot break the markup around it.
QString Html(const QString& text) { return text.toHtmlEscaped(); }

// A text span in one of the card's text styles: 0 normal, 6 red, 8 bold total, 9 large green.
QString Styled(const QString& text, int style) {
    // `white-space:pre` keeps the spaces that callers put at the ends of their texts as
    // separators; normal HTML would collapse them. A number without a case of its own falls to the
    // normal style.
    switch (style) {
        case 6: return QStringLiteral("<span style=\"font-family:'Arial'; font-size:10pt; color:#ff0000; white-space:pre;\">%1</span>").arg(Html(text));
        case 8: return QStringLiteral("<span style=\"font-family:'Arial'; font-size:10pt; font-weight:bold; white-space:pre;\">%1</span>").arg(Html(text));
        case 9:
            return QStringLiteral("<span style=\"font-family:'Arial'; font-size:12pt; font-weight:bold; color:#008000; white-space:pre;\">%1</span>")
                .arg(Html(text));
        default: return QStringLiteral("<span style=\"font-family:'Times New Roman'; font-size:10pt; white-space:pre;\">%1</span>").arg(Html(text));
    }
}

// A balance shown as its absolute value, red when it is a debt.
QString BalanceCell(Money amount) { return Styled(amount.Abs().GroupedText(), amount.IsNegative() ? 6 : 0); }

// The content is inserted as ready HTML, so plain text has to pass through Styled first. `span` is
// a raw attribute such as rowspan="2"; a width of 0 and an empty span are left out of the tag.
QString Cell(const QString& content, const QString& align, int width = 0, const QString& span = {}) {
    QString attrs = QStringLiteral(" align=\"%1\"").arg(align);
    if (width > 0) attrs += QStringLiteral(" width=\"%1\"").arg(width);
    if (!span.isEmpty()) attrs += u' ' + span;
    // One arg call puts both values in and does not look at inserted text again, so a "%1" inside
    // a service name stays as it is.
    return QStringLiteral("<td%1>%2</td>").arg(attrs, content);
}

QString Heading(const QString& text, int width = 0, const QString& span = {}) {
    return Cell(Styled(text, 0), QStringLiteral("center"), width, span);
}

QString Number(Money amount, int style = 0) { return Cell(Styled(amount.GroupedText(), style), QStringLiteral("right")); }

// Leaves the table open: each function that starts with it has to add the closing tag after its
// last row.
const QString kTableOpen =
    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse;\">");

// Six columns under a heading of two rows. Both balances are shown without a sign whatever mode
// the details table uses, so here only the red colour tells a debt.
QString SummaryTable(const TCard& c) {
    const QString two = QStringLiteral("rowspan=\"2\"");
    QString t = kTableOpen;
    t += QStringLiteral("<tr>") + Heading(QStringLiteral("Сальдо начальное"), 100, two) +
         Heading(QStringLiteral("Начислено"), 100, two) +
         Heading(QStringLiteral("Перерасчет"), 200, QStringLiteral("colspan=\"2\"")) +
         Heading(QStringLiteral("Оплачено"), 100, two) + Heading(QStringLiteral("Сальдо конечное"), 100, two) +
         QStringLiteral("</tr>");
    // Just the two recalculation columns have a second heading; the other four headings reach down
    // into this row by their rowspan, and a cell added here would push the columns out of line.
    t += QStringLiteral("<tr>") + Heading(QStringLiteral("Донач."), 100) + Heading(QStringLiteral("Вернуть"), 100) +
         QStringLiteral("</tr>");
    // The cells must keep the order of the headings: opening, charges, recalculation up,
    // recalculation down, paid, closing.
    t += QStringLiteral("<tr>") + Cell(BalanceCell(c.Opening), QStringLiteral("right")) + Number(c.Charges) +
         Number(c.RecalcPlus) + Number(c.RecalcMinus) + Number(c.Paid) +
         Cell(BalanceCell(c.Closing), QStringLiteral("right")) + QStringLiteral("</tr></table>");
    return t;
}

QString DetailsTable(const TCard& c, bool absoluteBalances) {
    // A balance cell: signed, or its absolute value with a debt in red.
    const auto balance = [absoluteBalances](Money amount, int style) {
        // The style counts in signed mode only. With absolute balances BalanceCell picks red or
        // normal itself, so the balances of the total row are not bold there.
        return absoluteBalances ? Cell(BalanceCell(amount), QStringLiteral("right")) : Number(amount, style);
    };
    const QString two = QStringLiteral("rowspan=\"2\"");
    QString t = kTableOpen;
    t += QStringLiteral("<tr>") + Heading(QStringLiteral("Услуга"), 180, two) +
         Heading(QStringLiteral("Сальдо начальное"), 70, two) + Heading(QStringLiteral("Тариф"), 70, two) +
         Heading(QStringLiteral("Начислено"), 70, two) +
         Heading(QStringLiteral("Перерачет"), 140, QStringLiteral("colspan=\"2\"")) +
         Heading(QStringLiteral("Оплачено"), 70, two) + Heading(QStringLiteral("Сальдо конечное"), 70, two) +
         QStringLiteral("</tr>");
    t += QStringLiteral("<tr>") + Heading(QStringLiteral("Донач."), 70) + Heading(QStringLiteral("Вернуть"), 70) +
         QStringLiteral("</tr>");
    for (const TCardRow& r : c.Rows) {
        // A signed recalculation is split over two columns, each without a minus: -12.50 gives 0
        // in the first and 12.50 in the second, +12.50 the reverse.
        t += QStringLiteral("<tr>") + Cell(Styled(r.Name, 0), QStringLiteral("left")) + balance(r.Opening, 0) +
             Cell(Styled(FloatToText(r.Tariff), 0), QStringLiteral("right")) + Number(r.Charge) +
             Number(r.Recalc.IsPositive() ? r.Recalc : Money()) + Number(r.Recalc.IsNegative() ? -r.Recalc : Money()) + Number(r.Paid) +
             balance(r.Closing, 0) + QStringLiteral("</tr>");
    }
    // Worked out again from RowsCharges instead of taking c.Closing, so that the total row agrees
    // with its own charges column. The two differ when the charge list holds a service that is
    // missing from the account's service list, because c.Charges counts it and the rows do not.
    const Money closing = c.Opening - c.RowsCharges - c.Recalc + c.Paid;
    t += QStringLiteral("<tr>") + Cell(Styled(QStringLiteral("Итого"), 8), QStringLiteral("left")) +
         balance(c.Opening, 8) + Cell(QString(), QStringLiteral("right")) + Number(c.RowsCharges, 8) +
         Number(c.RecalcPlus, 8) + Number(c.RecalcMinus, 8) + Number(c.Paid, 8) + balance(closing, 8) +
         QStringLiteral("</tr></table>");
    return t;
}

QString PenaltyLines(const TCard& c) {
    QString lines;
    // No line at all is shown once the payments cover the penalty: a start of 10.00 and 5.00 for
    // the month with 15.00 paid leaves 0, which is not positive.
    if (!(c.PenaltyStart + c.PenaltyMonth - c.PenaltyPaid).IsPositive()) return lines;
    if (c.PenaltyStart.IsPositive())
        lines += QStringLiteral("<p>") + Styled(QStringLiteral("Пеня на начало месяца "), 0) +
                 Styled(c.PenaltyStart.DecimalText() + u' ', 8) + QStringLiteral("</p>");
    if (c.PenaltyMonth.IsPositive())
        lines += QStringLiteral("<p>") + Styled(QStringLiteral("Начислено пени за месяц на ") + c.PenaltyDate + u' ', 0) +
                 Styled(c.PenaltyMonth.DecimalText() + u' ', 8) + QStringLiteral("</p>");
    if (c.PenaltyStart.IsPositive() && c.PenaltyMonth.IsPositive())
        lines += QStringLiteral("<p>") + Styled(QStringLiteral("Всего пеня к оплате "), 0) +
                 Styled((c.PenaltyStart + c.PenaltyMonth).DecimalText(), 8) + QStringLiteral("</p>");
    return lines;
}

// `field` is a column name of the register; the card asks for `balance`, `balance<N>` with a
// service id, and `peni_sum`.
Money ArchiveAmount(TDMform& dm, const QString& accountId, const QString& field) {
    return dm.Registers().ArchiveSum(accountId, field, QString(), QString());
}

}  // namespace

// ---- amounts

bool ParseAmount(const QString& input, Money& amount) {
    // The amount is set to 0 before the test, so a refused input never leaves the caller with an
    // earlier value. The limit applies to both signs: 99999999.99 passes, 100000000.00 does not. A
    // negative amount is accepted here; for penalties CheckPenaltyAmount turns it down later.
    const std::optional<Money> typed = Money::Parse(input);
    amount = Money();
    if (!typed || typed->Abs() > Money(kMaxKopecks)) return false;
    amount = *typed;
    return true;
}

QString AmountRefusal(const QString& serviceName, const QString& typed, const QString& wrongAmount) {
    // 10 and 2 are the digits and decimals of the `sum` column. An empty answer means the size is
    // not the trouble, and then the caller's general text is used.
    const QString capacity = NumberFitRefusal(serviceName, typed, 10, 2, false);
    return capacity.isEmpty() ? wrongAmount : capacity;
}

// ---- services that take payments

QString PayServiceHint(const TPayService& service) {
    // The penalty flag is tested first, so a service with both flags set gets the penalty hint.
    if (service.Penalty) return kPenaltyHint;
    if (service.OutsideBalance) return kOutsideBalanceHint;
    return {};
}

QStringList PayServicesLines() {
    // The parentheses matter: AND binds tighter than OR, and without them `flag_on` would restrict
    // only the last of the three kinds of service.
    return {QStringLiteral("select * from `services`"),
            QStringLiteral("where (`flag_pay`=1 or `flag_sum`=1 or `flag_pen`=1) and (`flag_on`=1)"),
            QStringLiteral("order by `id`")};
}

// Other lines may be passed in as long as their result has `id`, `name`, `flag_all` and
// `flag_pen`. Nothing is caught here; TPaymentModel::PayServices wraps the call in Attempt.
std::vector<TPayService> ReadPayServices(TDbSession& dm, const QStringList& lines) {
    std::vector<TPayService> services;
    auto ds = dm.OpenRead(lines);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TPayService s;
        s.Id = static_cast<int>(ds->AsInteger(QStringLiteral("id")));
        s.Name = ds->AsString(QStringLiteral("name"));
        s.OutsideBalance = ds->AsInteger(QStringLiteral("flag_all")) == 0;
        s.Penalty = ds->AsInteger(QStringLiteral("flag_pen")) == 1;
        services.push_back(s);
    }
    return services;
}

QStringList PlacesLines() {
    return {QStringLiteral("select * from `orgpay`"), QStringLiteral("where `parent`=0"), QStringLiteral("order by `name`")};
}

// ---- the account

QString CodeWithoutZeros(const QString& code) {
    const QString trimmed = code.trimmed();
    // Stops before the last character, so a code of zeros alone keeps one: "00120" becomes "120",
    // "000" becomes "0", and an empty code stays empty.
    qsizetype i = 0;
    while (i + 1 < trimmed.size() && trimmed[i] == u'0') ++i;
    return trimmed.mid(i);
}

// Service -1 stands for all services. With charges of 100.00 for service 3 and 50.00 for service
// 5, -1 gives 150.00, 5 gives 50.00 and 7, which is absent, gives 0. For a single service the
// first entry found is the answer; later entries of the same service are not added.
Money AccountChargeOf(const TChargeList& charges, int serviceId) {
    Money total;
    for (const TServiceCharge& c : charges) {
        if (serviceId == -1) total += c.Sum;
        else if (c.Service == serviceId) return c.Sum;
    }
    return total;
}

TChargeList MonthCharges(TDMform& dm, const sql::Dataset& account) {
    QString list;
    auto* charges = dynamic_cast<TServiceCharges*>(dm.Charges);
    // Reuses the service list already loaded in the charge object when it is a TServiceCharges;
    // for another type, or none, the cast gives null and the list is read from the database.
    const std::vector<TServices> services = charges ? charges->ServiceList : ReadServiceList(dm);
    CalcAccountCharges(dm, services, list, account.AsString(QStringLiteral("id")).toLongLong(),
                       account.AsString(QStringLiteral("addres")).toLongLong());
    return ChargeListOf(list);
}

// Takes the charges as an argument, so they must have been worked out before; with an empty list
// the card shows zero charges and its closing balance leaves them out. Failures are not caught
// here, the model does that.
TCard ReadCard(TDMform& dm, const sql::Dataset& account, const TChargeList& charges, bool details) {
    TCard c;
    const QString id = account.AsString(QStringLiteral("id"));
    c.PersonName = account.AsString(QStringLiteral("last_name")) + u' ' + account.AsString(QStringLiteral("first_name")) +
                   u' ' + account.AsString(QStringLiteral("middle_name"));
    c.AddressText = account.AsString(QStringLiteral("street")) + u' ' + account.AsString(QStringLiteral("home")) +
                    account.AsString(QStringLiteral("home_alpha"));
    c.Flat = account.AsString(QStringLiteral("flat"));
    c.Residents = account.AsString(QStringLiteral("num_act"));
    c.SpaceTotal = account.AsString(QStringLiteral("space_total"));
    c.SpaceLiving = account.AsString(QStringLiteral("space_living"));

    c.Opening = ArchiveAmount(dm, id, QStringLiteral("balance"));
    c.Charges = AccountChargeOf(charges, -1);
    // The second argument picks the part of the recalculation: 1 the additions, 2 the reductions,
    // 0 the signed whole that enters the closing balance. The -1 after it asks for all services.
    c.RecalcPlus = dm.RetSumPer(account, 1, -1, QString());
    c.RecalcMinus = dm.RetSumPer(account, 2, -1, QString());
    c.Recalc = dm.RetSumPer(account, 0, -1, QString());
    c.Paid = dm.RetSumOpl(account, -1, -1, QString());
    // A debt is negative, so charges and recalculation lower the balance and payments raise it:
    // -100.00 opening, 50.00 charged, 10.00 recalculated and 120.00 paid give -40.00, shown as
    // 40.00 in red.
    c.Closing = c.Opening - c.Charges - c.Recalc + c.Paid;

    if (details) {
        std::vector<TServiceListEntry> entries;
        TryReadServiceList(account.AsString(QStringLiteral("services")), entries);
        const auto& tariffs = dm.Month().Tariffs;
        for (const TServiceListEntry& e : entries) {
            TCardRow r;
            r.Service = e.Service;
            // Only charged services have register and split columns of their own.
            const bool charged = dm.FindNacService(e.Service);
            r.Opening = charged ? ArchiveAmount(dm, id, QStringLiteral("balance") + QString::number(e.Service)) : Money();
            r.Charge = AccountChargeOf(charges, e.Service);
            r.Recalc = dm.RetSumPer(account, 0, e.Service, QString());
            r.Paid = charged ? dm.RetSumOpl(account, -1, e.Service, QString()) : Money();
            r.Closing = r.Opening - r.Recalc - r.Charge + r.Paid;
            c.RowsCharges += r.Charge;
            // Tests the four parts and not the closing balance: a service that opened at -50.00
            // and had 50.00 paid closes at 0 but still keeps its row. A row dropped here had no
            // charge, so RowsCharges is unaffected.
            if (r.Opening.IsZero() && r.Charge.IsZero() && r.Recalc.IsZero() && r.Paid.IsZero()) continue;
            r.Name = dm.NameUSLUGA(e.Service, false);
            // The entry holds an index into the month's tariff list. An index outside the list
            // leaves the row's tariff at its default value instead of reading past the end.
            if (e.Tariff >= 0 && static_cast<size_t>(e.Tariff) < tariffs.size())
                r.Tariff = tariffs[static_cast<size_t>(e.Tariff)].Value;
            c.Rows.push_back(r);
        }
    }

    c.PenaltyDate = dm.RetDate();
    double penaltyDate = 0;
    // The penalty is calculated up to the day of the month taken from the date text; when the text
    // is no date, day 0 is passed on.
    const int day = TryStrToDate(c.PenaltyDate, penaltyDate) ? DayOfDate(penaltyDate) : 0;
    c.PenaltyMonth = dm.CalculatePeni(account, static_cast<quint16>(day), QString());
    c.PenaltyPaid = dm.RetSumOplPeni(account, QString());
    c.PenaltyStart = ArchiveAmount(dm, id, QStringLiteral("peni_sum"));
    return c;
}

// A posted sum other than 0 marks the card as drawn after a posting: it adds the amount beside the
// name and changes the background. `absoluteBalances` reaches the details table only.
QString CardHtml(const TCard& c, bool details, Money postedSum, bool absoluteBalances) {
    QString html = QStringLiteral("<p>") + Styled(QStringLiteral("ФИО   "), 0) + Styled(c.PersonName, 8);
    if (!postedSum.IsZero())
        html += Styled(QStringLiteral(", "), 8) + Styled(QStringLiteral("записали сумму "), 9) +
                Styled(postedSum.GroupedText(), 9);
    html += QStringLiteral("</p><p>") + Styled(QStringLiteral("Адрес "), 0) + Styled(c.AddressText + u'-' + c.Flat, 8) +
            Styled(QStringLiteral(" ( кол - ") + c.Residents + QStringLiteral(" ,площадь общая - ") + c.SpaceTotal +
                       QStringLiteral(", площадь жилая - ") + c.SpaceLiving + QStringLiteral(" )"),
                   0) +
            QStringLiteral("</p>");
    html += details ? DetailsTable(c, absoluteBalances) : SummaryTable(c);
    html += PenaltyLines(c);
    // After a posting the card turns to the info colour.
    const QString background = !postedSum.IsZero() ? QStringLiteral(" bgcolor=\"#ffffe1\"") : QString();
    return QStringLiteral("<html><body%1>%2</body></html>").arg(background, html);
}

// ---- checks

TDateCheck CheckPaymentDate(double workDate, const QString& text, double& date) {
    date = 0;
    // Day 0 is treated like unreadable text. This test has to come before the month comparison,
    // which needs a real date. On BeforeWorkMonth `date` still holds the date that was read.
    if (!TryStrToDate(text.trimmed(), date) || date == 0) return TDateCheck::NotADate;
    // With false a date later than the working month passes; DateAfterMonthQuestion asks again
    // with true to find such dates.
    if (!IsInWorkMonth(workDate, false, date)) return TDateCheck::BeforeWorkMonth;
    return TDateCheck::Ok;
}

// An empty answer means there is nothing to ask: the date is either inside the working month or
// already refused by CheckPaymentDate, which has its own message.
QString DateAfterMonthQuestion(double workDate, const QString& text) {
    double date = 0;
    if (CheckPaymentDate(workDate, text, date) != TDateCheck::Ok || IsInWorkMonth(workDate, true, date)) return {};
    // The period is text with the year first, so "202403" is shown as 03.2024.
    const QString month = WorkPeriod(workDate);
    return QStringLiteral("Дата платежа %1 позже рабочего месяца %2.%3. Записать платеж с этой датой?")
        .arg(text.trimmed(), month.mid(4, 2), month.left(4));
}

// The order decides the verdict: a negative amount is reported even when there is no penalty, and
// NoPenalty comes before the comparison, which would otherwise call every positive amount too
// large. Paying exactly the penalty is allowed: against 12.00, 12.00 is Ok and 12.01 is
// AbovePenalty.
TPenaltyCheck CheckPenaltyAmount(Money amount, Money penalty) {
    if (amount.IsNegative()) return TPenaltyCheck::Negative;
    if (penalty.IsZero()) return TPenaltyCheck::NoPenalty;
    if (amount > penalty) return TPenaltyCheck::AbovePenalty;
    return TPenaltyCheck::Ok;
}

// ---- posting

TPayInsert PayInsert(const TPaymentRequest& request, const TPaymentLine& line, const billing::TSplitRecords& split,
                     const QString& now, int author) {
    // Builds the statement and its parameters without running it. Only service ids are written
    // into the SQL text, as parts of column names; the values are bound.
    TPayInsert ins;
    // A line with a positive IdKkm stores it in `id_kkm` and leaves `subserv` out, so the
    // request's division is not saved in that row. Column list, values and parameters all have to
    // follow this same flag.
    const bool fiscal = line.IdKkm > 0;
    ins.Lines << QStringLiteral("insert into `pay` (")
              << (fiscal ? QStringLiteral("`idowner`, `date`, `sum`, `service`, `place`, `id_kkm`,")
                         : QStringLiteral("`idowner`, `date`, `sum`, `service`, `place`, `subserv`, "));
    QString columns;
    QString values;
    // Columns are named by service id, placeholders by position: services 5 and 7 give
    // `sum5`,`org5`,`sum7`,`org7`, with the values :sum1,:org1,:sum2,:org2. A service may occur
    // only once in the split, because an INSERT cannot name a column twice. The commas differ on
    // purpose: the columns stand before `date_ins` and end with one, the values follow the fixed
    // ones and begin with one.
    for (size_t k = 0; k < split.size(); ++k) {
        const QString n = QString::number(split[k].Service);
        const QString p = QString::number(k + 1);
        columns += QStringLiteral("`sum") + n + QStringLiteral("`,`org") + n + QStringLiteral("`,");
        values += QStringLiteral(",:sum") + p + QStringLiteral(",:org") + p;
        // Amounts are bound as decimal text, which keeps the kopecks exact where a floating value
        // might not.
        ins.Params.insert(QStringLiteral("sum") + p, split[k].Amount.DecimalText());
        ins.Params.insert(QStringLiteral("org") + p, split[k].Org);
    }
    if (!split.empty()) ins.Lines << columns;
    ins.Lines << QStringLiteral("`date_ins`, `author`) ") << QStringLiteral(" VALUES (")
              << (fiscal ? QStringLiteral(":idowner,:date,:amount,:service,:place,:id_kkm")
                         : QStringLiteral(":idowner,:date,:amount,:service,:place,:subserv"));
    if (!split.empty()) ins.Lines << values;
    ins.Lines << QStringLiteral(",:date_ins,:author )");
    ins.Params.insert(QStringLiteral("idowner"), request.AccountId);
    ins.Params.insert(QStringLiteral("date"), DateTimeToSQL(request.Date, request.Time));
    ins.Params.insert(QStringLiteral("amount"), line.Amount.DecimalText());
    ins.Params.insert(QStringLiteral("service"), line.Service);
    ins.Params.insert(QStringLiteral("place"), request.Place);
    if (fiscal) ins.Params.insert(QStringLiteral("id_kkm"), line.IdKkm);
    else ins.Params.insert(QStringLiteral("subserv"), request.Division);
    ins.Params.insert(QStringLiteral("date_ins"), now);
    ins.Params.insert(QStringLiteral("author"), author);
    return ins;
}

namespace {

// The `pay` row of a line, its split made with what the posting's earlier lines read (reads).
qint64 InsertPayRowWith(TDMform& dm, sql::Connection& c, const TPaymentRequest& request, const TPaymentLine& line,
                        const QString& now, int author, billing::TSplitReads& reads) {
    // The flags of the service decide whether the amount is divided among services. When it is
    // not, the split is empty and PayInsert writes no `sum<N>` or `org<N>` column.
    const billing::TSplitRecords split =
        billing::SplitsPayment(reads.Flags(dm, line.Service))
            ? billing::SplitPayment(dm, dm.Registers(), request.AccountId, QString(), line.Amount, line.Service, true,
                                    request.Division, reads)
            : billing::TSplitRecords();
    const TPayInsert ins = PayInsert(request, line, split, now, author);
    sql::Query q(c);
    for (const QString& l : ins.Lines) q.Add(l);
    for (auto it = ins.Params.constBegin(); it != ins.Params.constEnd(); ++it) q.Bind(it.key(), it.value());
    q.Exec();
    // The id belongs to this connection's latest insert, so it has to be read before anything else
    // is inserted through it.
    return static_cast<qint64>(c.LastInsertId());
}

}  // namespace

qint64 InsertPayRow(TDMform& dm, sql::Connection& c, const TPaymentRequest& request, const TPaymentLine& line,
                    const QString& now, int author) {
    // For a single row, with reads of its own that are not shared with other lines. It opens no
    // transaction and writes no journal row; both are left to the caller.
    billing::TSplitReads reads;
    return InsertPayRowWith(dm, c, request, line, now, author, reads);
}

QString JournalInfo(const QString& accountCode, Money amount, int serviceId) {
    return QStringLiteral("code=") + CodeWithoutZeros(accountCode) + QStringLiteral(",sum=") + amount.DecimalText() +
           QStringLiteral(",service=") + QString::number(serviceId);
}

TPostResult PostPayment(TDMform& dm, const TPaymentRequest& request, const std::function<QString(const QString&)>& lang) {
    // Kept outside the transaction body because the check after a lost COMMIT and the final return
    // both need the ids and totals the body collected.
    TPosting r;
    QString failedTable = QStringLiteral("Pay");
    const TPaymentLine* failedLine = nullptr;
    bool rowsWritten = false;  // the body ended: a failure now is the COMMIT's, of no table in particular
    // Builds the message from where the work stood at the failure: the table being written and,
    // during the `pay` inserts, the line's service and amount. It captures by reference, so the
    // variables must be kept up to date as the body proceeds.
    const auto refusal = [&](const QString& message) {
        if (rowsWritten)
            return TPostResult::Refusal(QStringLiteral("Платеж не записан. ") + lang(QStringLiteral("Error")) + u' ' + message);
        QString text = lang(QStringLiteral("ErrAddTableEntries")) + QStringLiteral(" \"") + failedTable +
                       QStringLiteral("\". ") + lang(QStringLiteral("Error")) + u' ' + message;
        if (failedLine) text += u'\n' + failedLine->Name + u' ' + failedLine->Amount.GroupedText();
        return TPostResult::Refusal(text);
    };
    // When the answer to the COMMIT is lost, the posting's rows tell on the next server whether it was written:
    // a posting written is never reported lost (the operator would take the money twice).
    sql::TransactionOptions options;
    options.committed = [&](sql::Connection& conn) {
        // Without this an empty list would fall through the loop and count as committed.
        if (r.PayIds.isEmpty()) return false;
        for (const qint64 id : r.PayIds) {
            sql::Query q(conn);
            q.Add(QStringLiteral("select count(*) from `pay` where `id`=:id")).Bind(QStringLiteral("id"), id);
            if (q.Open()->AsInteger(0) != 1) return false;
        }
        return true;
    };
    // Only a starting value: ExecTransaction replaces it, or one of the handlers below returns
    // before it is read.
    WriteResult written = WriteResult::AlreadyShown();
    try {
        written = ExecTransaction(dm, [&](sql::Connection& conn) {
            r = TPosting();  // a run again after a deadlock starts afresh
            rowsWritten = false;
            // Runs before the first insert and inside the transaction, so the month is judged by
            // what the database says at posting time and not by what the window read earlier. A
            // closed month leaves the body as TClosedMonth.
            CheckMonthOpen(conn, request.Date, lang(QStringLiteral("PayDateNoLessCurrentDate!!!")));
            // Taken once, so all rows of one posting carry the same `date_ins` and author.
            const QString now = tdt::ToSqlDateTime(tdt::Now());
            const int author = dm.AuthorId();
            // The services' flags and the account's rows are read at the first line and serve the others; the
            // journal rows of all lines go in one statement after the `pay` rows (the same rows, in line order).
            billing::TSplitReads reads;
            std::vector<TJurOp> journal;
            for (const TPaymentLine& line : request.Lines) {
                // Set before the insert, so a failure names the line being written. The pointer
                // stays valid because the lines belong to the request, which outlives the
                // transaction.
                failedLine = &line;
                failedTable = QStringLiteral("Pay");
                const qint64 id = InsertPayRowWith(dm, conn, request, line, now, author, reads);
                TDMform::TJurOp op;
                TDMform::InitJurOp(4, QStringLiteral("pay"), static_cast<int>(id), JournalInfo(request.AccountCode, line.Amount, line.Service), op);
                journal.push_back(op);
                r.PayIds << id;
                r.Receipt.Lines.push_back({line.Name, line.Amount});
                r.Total += line.Amount;
            }
            // From here a failure concerns the journal of the whole posting, so no single line may
            // be named.
            failedLine = nullptr;
            failedTable = QStringLiteral("jurop");
            WriteJournalRows(dm, journal);
            failedTable = QStringLiteral("Pay");
            rowsWritten = true;
        }, options);
    } catch (const TClosedMonth& e) {
        // The exception brings its own complete text, which goes out as it is, without a table or
        // line name.
        TakeBaseMonth(dm, e);
        return TPostResult::Refusal(e.Refusal);
    } catch (const std::exception& e) {
        return refusal(QString::fromUtf8(e.what()));
    }
    // Tested before Ok, since otherwise the user would get a second message for the same failure.
    if (written.Shown()) return written;  // the session said why already
    if (!written.Ok()) return refusal(written.Message);
    return r;
}

// ---- the account and the model of the payment windows

TPaymentAccount::TPaymentAccount(TDMform& dm) : dm_(dm) {}

TPaymentAccount::~TPaymentAccount() = default;

ModelResult<bool> TPaymentAccount::Find(const QString& typed) {
    // Cleared before anything can return, so the charges and card of the previous account never
    // remain beside a new or missing one.
    charges_.clear();
    card_ = TCard();
    if (typed.trimmed().isEmpty()) {
        row_.reset();
        return false;
    }
    // The typed text is brought to the form of the stored code first; IsTyped uses the same
    // conversion, so both agree on what counts as the same account.
    if (!dm_.FindAcc(row_, TDMform::Ret_acc(typed.trimmed(), true), QStringLiteral("code"))) {
        // Drops whatever the search left in the row, so Id, Code and Holder answer empty after a
        // miss.
        row_.reset();
        // A failed read has shown its message (TLookups::FindAcc); otherwise nothing was found.
        if (!dm_.LastError().isEmpty()) return ModelResult<bool>::AlreadyShown();
        return false;
    }
    return true;
}

// Tells whether the text in the field still means the loaded account. False when no account is
// held, even for empty text.
bool TPaymentAccount::IsTyped(const QString& typed) const {
    return row_ && Code() == TDMform::Ret_acc(typed.trimmed(), true);
}

QString TPaymentAccount::Id() const { return row_ ? row_->AsString(QStringLiteral("id")) : QString(); }

QString TPaymentAccount::Code() const { return row_ ? row_->AsString(QStringLiteral("code")) : QString(); }

QString TPaymentAccount::Holder() const {
    if (!row_) return {};
    return row_->AsString(QStringLiteral("last_name")) + u' ' + row_->AsString(QStringLiteral("first_name")) + u' ' +
           row_->AsString(QStringLiteral("middle_name"));
}

int TPaymentAccount::House() const { return row_ ? row_->AsString(QStringLiteral("addres")).toInt() : 0; }

ModelResult<> TPaymentAccount::ReadCharges() {
    // Emptied first: if the calculation fails, the list stays empty and no old charges are shown.
    // Having no account is a success with no charges.
    charges_.clear();
    if (!row_) return {};
    return Attempt([&] { charges_ = MonthCharges(dm_, *row_); });
}

const TCard& TPaymentAccount::ReadCard(bool details) {
    // The namespace is needed, because inside the class the plain name would find this method and
    // not the free function. The charges are those of the last ReadCharges, and the returned
    // reference shows the next account once the card is read again.
    card_ = row_ ? payment::ReadCard(dm_, *row_, charges_, details) : TCard();
    return card_;
}

Money TPaymentAccount::Penalty() { return row_ ? dm_.SumPeni(Id(), QString()) : Money(); }

TPaymentModel::TPaymentModel(TDMform& dm) : dm_(dm), account_(dm) {}

TDbSession& TPaymentModel::Session() { return dm_; }

ModelResult<bool> TPaymentModel::FindAccount(const QString& typed) {
    // A division chosen for one account must not go into the payment of the next, so it is dropped
    // even when the search then finds nothing.
    division_.clear();
    return account_.Find(typed);
}

ModelResult<TChoices> TPaymentModel::Places() { return Attempt([&] { return ReadChoices(dm_, PlacesLines()); }); }

ModelResult<std::vector<TPayService>> TPaymentModel::PayServices() {
    return Attempt([&] { return ReadPayServices(dm_); });
}

TPaymentModel::TCardText TPaymentModel::CardText(bool details, Money postedSum) {
    TCardText text{ModelResult<>(), QString()};
    if (!account_.Found()) return text;
    // After a posting the charges read earlier are used again, since a posting writes payments and
    // journal rows only, while ReadCard fetches the paid sums anew. A failure here is reported in
    // `Charges` and the card is still drawn, with zero charges.
    if (postedSum.IsZero()) text.Charges = account_.ReadCharges();
    text.Html = Attempt([&] { return CardHtml(account_.ReadCard(details), details, postedSum); });
    return text;
}

ModelResult<bool> TPaymentModel::ReportExists(const QString& report) {
    // An empty name answers false without asking the database.
    return Attempt([&] { return !report.isEmpty() && TLookups(dm_).OkReport(report); });
}

ModelResult<TPaymentModel::TPenaltyVerdict> TPaymentModel::CheckPenalty(Money amount) {
    return Attempt([&] {
        TPenaltyVerdict v;
        // The penalty is read only for a positive amount. A negative one is refused without it,
        // and an amount of 0 therefore ends as NoPenalty.
        v.Penalty = amount.IsPositive() ? account_.Penalty() : Money();
        v.Check = CheckPenaltyAmount(amount, v.Penalty);
        return v;
    });
}

TPostResult TPaymentModel::Post(const QString& dateText, int place, const std::vector<TPaymentLine>& lines,
                                const std::function<QString(const QString&)>& lang) {
    TPaymentRequest request;
    request.AccountId = account_.Id();
    request.AccountCode = account_.Code();
    request.Division = division_;
    // Called to fill request.Date from the text; CheckMonthOpen examines that date inside the
    // transaction.
    CheckPaymentDate(dm_.Month().WorkDate, dateText, request.Date);
    request.Time = tdt::TimeOf(tdt::Now());
    request.Place = place;
    request.Lines = lines;
    TPostResult result = PostPayment(dm_, request, lang);
    if (!result.Ok()) return result;
    // PostPayment knows only the account's id and code, so the receipt gets its holder here. A
    // refused posting has returned above and leaves the last posting as it was.
    result.Value().Receipt.Holder = account_.Holder();
    lastPosting_ = result.Value();
    return result;
}

// ---- the division dialog

bool DivisionResult(TDivisionChoice choice, const QList<int>& ids, const QList<bool>& checked, QString& result) {
    // The choice becomes text: services 3 and 7 give "3,7," for OnlyServices and "!3,7," for
    // ExceptServices. Choosing OnlyServices with nothing checked is refused, while ExceptServices
    // with nothing checked gives an empty text, which means all services.
    result.clear();
    // The two lists run in parallel; if their lengths differ, the extra entries of the longer one
    // are ignored.
    for (qsizetype i = 0; i < ids.size() && i < checked.size(); ++i)
        if (checked[i]) result += QString::number(ids[i]) + u',';
    if (choice == TDivisionChoice::OnlyServices && result.isEmpty()) return false;
    if (choice == TDivisionChoice::ExceptServices && !result.isEmpty()) result.prepend(u'!');
    return true;
}

QString DivisionCaption(const QString& division, const std::function<QString(int)>& nameOf) {
    if (division.isEmpty()) return QStringLiteral("Все услуги");
    const bool except = division.startsWith(u'!');
    QStringList names;
    // Reads back the text made by DivisionResult. Its trailing comma would give an empty last
    // item, hence SkipEmptyParts.
    for (const QString& item : (except ? division.mid(1) : division).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        // An item that is no number, or an id without a name, appears in the caption as it was
        // written, so no part of the choice disappears from view.
        const QString name = ok ? nameOf(id) : QString();
        names << (name.isEmpty() ? item.trimmed() : name);
    }
    return (except ? QStringLiteral("Кроме: ") : QStringLiteral("Только: ")) + names.join(QStringLiteral(", "));
}

}  // namespace payment

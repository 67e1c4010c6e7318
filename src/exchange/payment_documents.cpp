#include "exchange/payment_documents.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "database/registers_read.h"
#include "database/write_exec.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/pre_export_checks.h"
#include "platform/sql.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>

namespace exchange {

// ---- layout helpers

QString PdVersionText(PdVersion version) {
    switch (version) {
    case PdVersion::V11_9_0_2: return QStringLiteral("11.9.0.2");
    case PdVersion::V11_9_7_1: return QStringLiteral("11.9.7.1");
    case PdVersion::V12_2_2_21: return QStringLiteral("12.2.2.21");
    case PdVersion::V13_1_0_3: return QStringLiteral("13.1.0.3");
    case PdVersion::Unknown: break;
    }
    return {};
}

QString ShiftColumn(const QString& column, int shift) {
    if (shift == 0) return column;
    const int index = xlsx::ColumnIndex(column);
    if (index < 0 || index + shift < 0) return {};
    return xlsx::ColumnName(index + shift);
}

bool IsPdTemplateSheets(const QString& firstSheet, const QString& secondSheet) {
    const QString first = firstSheet.trimmed();
    return (first == u"Разделы 1-2" || first == u"Раздел 1") && secondSheet.trimmed() == u"Разделы 3-6";
}

PdVersion DetectPdVersion(ExchangeWorkbook& book) {
    xlsx::Worksheet* sheet = book.Sheet(0);
    if (!sheet) return PdVersion::Unknown;
    if (sheet->Name().trimmed() == u"Раздел 1") return PdVersion::V13_1_0_3;
    const QString i2 = book.Text(*sheet, QStringLiteral("I2"));
    if (i2 == u"Задолженность за предыдущие периоды") return PdVersion::V11_9_0_2;
    if (i2 == u"Сумма к оплате за расчетный период, руб. (по всему платежному документу)") {
        if (book.Text(*sheet, QStringLiteral("O2")) == u"Субсидии, компенсации и иные меры соц. поддержки граждан, руб.")
            return PdVersion::V12_2_2_21;
        return PdVersion::V11_9_7_1;
    }
    return PdVersion::Unknown;
}

int FindProviderSheet(ExchangeWorkbook& book) {
    for (int i = 0; i < book.SheetCount(); ++i)
        if (xlsx::Worksheet* s = book.Sheet(i); s && s->Name() == u"Услуги исполнителя") return i;
    return -1;
}

std::vector<ProviderService> ReadProviderServices(ExchangeWorkbook& book, int sheetIndex) {
    std::vector<ProviderService> services;
    xlsx::Worksheet* sheet = book.Sheet(sheetIndex);
    if (!sheet) return services;
    for (int row = 1;; ++row) {
        if (book.Text(*sheet, row, 0).isEmpty()) break;
        services.push_back({book.Text(*sheet, row, 1), book.Text(*sheet, row, 3), book.Text(*sheet, row, 2)});
    }
    return services;
}

QString FindProviderServiceName(const std::vector<ProviderService>& services, const QString& reg, const QString& code) {
    const QString r = reg.trimmed(), c = code.trimmed();
    for (const ProviderService& s : services)
        if (s.Register == r && s.Code == c) return s.Name;
    return {};
}

QString PartFileName(const QString& folder, const QString& item, int number, const QString& suffix) {
    const QFileInfo info(item);
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return folder + info.completeBaseName() + (suffix.isEmpty() ? QString() : QLatin1Char('_') + suffix) +
           QStringLiteral("_Part") + QString::number(number) + ext;
}

QString CalcMethodText(bool communal, bool houseKind, int unit, const QString& namePos, int flatMeters) {
    if (!communal) return {};
    QString text;
    if (houseKind) text = QStringLiteral("Прибор учета");
    else if (unit == 5 || unit == 6 || unit == 7)
        text = namePos == u"Водоотведение" ? QStringLiteral("Иное")
               : flatMeters > 0           ? QStringLiteral("Прибор учета")
                                          : QStringLiteral("Норматив");
    if (unit == 1 || unit == 2 || unit == 3) text = QStringLiteral("Норматив");
    return text;
}

QString MissingProviderServiceText(const QString& serviceName) {
    return QStringLiteral("Услуга \"") + serviceName + QStringLiteral("\" не нахожу на закладке \"Услуги исполнителя\"");
}

QString SheetOverflowText(const QString& sheetName) {
    return QStringLiteral("На листе \"%1\" не хватает строк (последняя строка листа 1048576): уменьшите "
                          "\"Максимальное кол-во ПД\" на закладке параметров, и документы разойдутся по частям.")
        .arg(sheetName);
}

namespace {

using Kopecks = qint64;

Kopecks ToKop(double amount) { return std::llround(amount * 100.0); }
double FromKop(Kopecks k) { return static_cast<double>(k) / 100.0; }

int Col(const char* letters) { return xlsx::ColumnIndex(QLatin1String(letters)); }

// ---- the layouts

// Columns of a service line, 0-based; -1 where the layout writes nothing.
struct LineColumns {
    int Code, Name, Source, Method, Volume, HouseMethod, VolumeText, Tariff, Charge, Mop, Sum, Empty1, Empty2, Recalc,
        Reason, Recalc2, Zero1, Zero2, Zero3, Zero4, Sum2, Due, DueOwn, MopDue, Balance, DueDebt, Ordinal;
};

// The columns of the oldest layout moved as each later one moved them.
int Shifted(PdVersion v, const char* base) {
    const QString column = QLatin1String(base);
    const int index = xlsx::ColumnIndex(column);
    int shift = 0;
    if (v == PdVersion::V12_2_2_21) {
        if (index >= Col("C")) shift = 1;
    } else if (v == PdVersion::V13_1_0_3) {
        if (index >= Col("C") && index <= Col("G")) shift = 1;
        else if (index >= Col("J") && index <= Col("M")) shift = -1;
        else if (index >= Col("V") && index <= Col("AB")) shift = 6;
    }
    return xlsx::ColumnIndex(ShiftColumn(column, shift));
}

LineColumns LineLayout(PdVersion v) {
    const bool v13 = v == PdVersion::V13_1_0_3;
    const bool newer = v13 || v == PdVersion::V12_2_2_21;
    LineColumns c{};
    c.Code = Col("A");
    c.Name = Col("B");
    c.Source = newer ? Col("C") : -1;
    c.Method = Shifted(v, "C");
    c.Volume = Shifted(v, "D");
    c.HouseMethod = Shifted(v, "E");
    c.VolumeText = Shifted(v, "F");
    c.Tariff = Shifted(v, "G");
    c.Charge = v13 ? -1 : Shifted(v, "H");
    c.Mop = v13 ? -1 : Shifted(v, "I");
    c.Sum = Shifted(v, "J");
    c.Empty1 = Shifted(v, "K");
    c.Empty2 = Shifted(v, "L");
    c.Recalc = Shifted(v, "M");
    c.Reason = Shifted(v, "V");
    c.Recalc2 = Shifted(v, "W");
    c.Zero1 = Shifted(v, "X");
    c.Zero2 = Shifted(v, "Y");
    c.Zero3 = Shifted(v, "Z");
    c.Zero4 = Shifted(v, "AA");
    c.Sum2 = Shifted(v, "AB");
    c.Due = v13 ? Col("O") : Shifted(v, "AC");
    c.DueOwn = v13 ? -1 : Shifted(v, "AD");
    c.MopDue = v13 ? -1 : Shifted(v, "AE");
    c.Balance = v13 ? Col("P") : -1;
    c.DueDebt = v13 ? Col("U") : -1;
    c.Ordinal = v13 ? Col("AK") : -1;
    return c;
}

// Columns of the document row on sheet 1 (after A-H); -1 where the layout writes nothing.
struct DocColumns {
    std::vector<int> Total;
    int Debt = -1, Advance = -1, Payments = -1, Due = -1, DueWithPayments = -1;
    std::vector<int> Empty;
    int Bik = -1, Account = -1;
    int KrTariff = -1, KrCharges = -1, KrRecalc = -1, KrEmpty = -1, KrSum = -1;
};

DocColumns DocLayout(PdVersion v) {
    DocColumns d;
    switch (v) {
    case PdVersion::V11_9_0_2:
        d.Total = {Col("L")}, d.Debt = Col("I"), d.Advance = Col("J"), d.Due = Col("M"), d.Bik = Col("N"),
        d.Account = Col("O"), d.KrTariff = Col("P"), d.KrCharges = Col("Q"), d.KrRecalc = Col("R"), d.KrSum = Col("U");
        break;
    case PdVersion::V11_9_7_1:
        d.Total = {Col("I")}, d.Debt = Col("J"), d.Advance = Col("K"), d.Payments = Col("L"), d.Due = Col("O"),
        d.Empty = {Col("M"), Col("N")}, d.Bik = Col("P"), d.Account = Col("Q"), d.KrTariff = Col("R"),
        d.KrCharges = Col("S"), d.KrRecalc = Col("T"), d.KrEmpty = Col("V"), d.KrSum = Col("W");
        break;
    case PdVersion::V12_2_2_21:
        d.Total = {Col("I")}, d.Debt = Col("J"), d.Advance = Col("K"), d.Payments = Col("L"), d.Due = Col("P"),
        d.Empty = {Col("N")}, d.Bik = Col("Q"), d.Account = Col("R"), d.KrTariff = Col("S"), d.KrCharges = Col("T"),
        d.KrRecalc = Col("U"), d.KrEmpty = Col("W"), d.KrSum = Col("Z");
        break;
    case PdVersion::V13_1_0_3:
        d.Total = {Col("I"), Col("P"), Col("Q")}, d.Payments = Col("J"), d.DueWithPayments = Col("N"),
        d.Empty = {Col("L")};
        break;
    case PdVersion::Unknown: break;
    }
    return d;
}

// ---- what the export reads

struct ServiceRow {
    QString Name;
    int FlagNac = 0, NoGis = 0, Gr1 = 0, ServType = 0, ServMop = 0;
    QString Register, Code, NamePos;
};

bool IsExported(const std::map<int, ServiceRow>& services, int id) {
    const auto it = services.find(id);
    if (it == services.end()) return true;
    return it->second.FlagNac == 1 && it->second.NoGis == 0;
}

int Int(const sql::Dataset& ds, int index) { return index < 0 ? 0 : static_cast<int>(ds.AsInteger(index)); }
QString Str(const sql::Dataset& ds, int index) { return index < 0 ? QString() : ds.AsString(index); }

// The month's figures of every account, each source read once.
class MonthFigures {
public:
    MonthFigures(TDMform& dm, const QString& period, const std::vector<int>& charged, int& queries)
        : dm_(dm), period_(period), charged_(charged) {
        for (size_t k = 0; k < charged_.size(); ++k) slot_[charged_[k]] = static_cast<int>(k);
        workMonth_ = IsWorkPeriodBetween(period, period);
        afterWork_ = !IsWorkPeriodAfter(period) && !workMonth_;
        ReadRegister(queries);
        ReadRecalculations(queries);
        ReadPayments(queries);
        ReadTariffs(queries);
        ReadMeters(queries);
    }

    Kopecks Balance(qint64 account) const {
        const Row* r = Find(account);
        return r ? r->balance : 0;
    }
    Kopecks ServiceBalance(qint64 account, int service) const { return Slot(account, service, &Row::balances); }
    double Volume(qint64 account, int service) const {
        const Row* r = Find(account);
        const auto s = slot_.find(service);
        return r && s != slot_.end() ? r->volumes[static_cast<size_t>(s->second)] : 0.0;
    }
    // Charges of the month: closed months from the register, the working month computed now (in one charge
    // session over every document when the program's charge calculator is at hand), later months 0.
    Kopecks Charge(const sql::Dataset& account, qint64 id, int service) const {
        if (!slot_.count(service) || afterWork_) return 0;
        if (workMonth_) return session_ ? session_->ServiceKopecks(account, service)
                                        : ToKop(dm_.RetSumNac(account, service, period_));
        return Slot(id, service, &Row::charges);
    }
    // The working month's charges are computed through the session from now on.
    void UseSession(TChargeSession* session) { session_ = session; }
    Kopecks Recalc(qint64 account, int service) const {
        const auto it = recalc_.find(Key(account, service));
        return it == recalc_.end() ? 0 : it->second.sum;
    }
    QString Reason(qint64 account, int service) const {
        const auto it = recalc_.find(Key(account, service));
        return it == recalc_.end() ? QString() : it->second.reason;
    }
    Kopecks Payments(qint64 account, int service) const {
        const auto s = slot_.find(service);
        const auto it = payments_.find(account);
        return s == slot_.end() || it == payments_.end() ? 0 : it->second[static_cast<size_t>(s->second)];
    }
    double Tariff(int tariff) const {
        if (workMonth_) return dm_.RetTarif(tariff, period_);
        const auto it = tariffs_.find(tariff);
        return it == tariffs_.end() ? 0.0 : it->second;
    }
    int FlatMeters(qint64 account, int service) const {
        const auto it = meters_.find(Key(account, service));
        return it == meters_.end() ? 0 : it->second;
    }

private:
    struct Row {
        Kopecks balance = 0;
        std::vector<Kopecks> balances, charges;
        std::vector<double> volumes;
    };
    struct RecalcSum {
        Kopecks sum = 0;
        QString reason;
    };
    static qint64 Key(qint64 account, int service) { return account * 100000 + service; }
    const Row* Find(qint64 account) const {
        const auto it = rows_.find(account);
        return it == rows_.end() ? nullptr : &it->second;
    }
    Kopecks Slot(qint64 account, int service, std::vector<Kopecks> Row::*what) const {
        const Row* r = Find(account);
        const auto s = slot_.find(service);
        return r && s != slot_.end() ? (r->*what)[static_cast<size_t>(s->second)] : 0;
    }

    void ReadRegister(int& queries) {
        // The columns the base has (a charged service without its columns reads as 0).
        auto head = dm_.OpenRead({QStringLiteral("select * from `reg_accounts` limit 0")});
        ++queries;
        QStringList columns{QStringLiteral("`idowner`"), QStringLiteral("`balance`")};
        std::vector<int> present;
        for (int n : charged_) {
            const bool has = head->HasField(QStringLiteral("balance%1").arg(n)) &&
                             head->HasField(QStringLiteral("sum%1").arg(n)) && head->HasField(QStringLiteral("volume%1").arg(n));
            present.push_back(has ? 1 : 0);
            if (has)
                columns << sql::QuoteName(QStringLiteral("balance%1").arg(n)) << sql::QuoteName(QStringLiteral("sum%1").arg(n))
                        << sql::QuoteName(QStringLiteral("volume%1").arg(n));
        }
        auto ds = dm_.OpenRead({QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                                    QStringLiteral(" from `reg_accounts`"),
                                QStringLiteral("where `date`=:month"), QStringLiteral("order by `id`")},
                               {{QStringLiteral("month"), period_}});
        ++queries;
        const size_t k = charged_.size();
        for (int r = 0; r < ds->RecordCount(); ++r) {
            const qint64 owner = ds->AsIntegerAt(r, 0);
            auto [it, fresh] = rows_.try_emplace(owner);
            Row& row = it->second;
            if (fresh) row.balances.assign(k, 0), row.charges.assign(k, 0), row.volumes.assign(k, 0.0);
            row.balance += ToKop(ds->AsFloatAt(r, 1));
            int column = 2;
            for (size_t s = 0; s < k; ++s) {
                if (!present[s]) continue;
                row.balances[s] += ToKop(ds->AsFloatAt(r, column));
                row.charges[s] += ToKop(ds->AsFloatAt(r, column + 1));
                // The volume is that of the first row, as a single-row read gives it.
                if (fresh) row.volumes[s] = ds->AsFloatAt(r, column + 2);
                column += 3;
            }
        }
    }

    void ReadRecalculations(int& queries) {
        auto ds = dm_.OpenRead({QStringLiteral("select `recalc`.`idowner`, `recalc`.`service`, `recalc`.`sum`, `l`.`name` from `recalc`"),
                                QStringLiteral("left join `listings` as `l` on (`recalc`.`reason` = `l`.`code` and `l`.`alias`=\"prper\") "),
                                QStringLiteral("where `recalc`.`date`=:month"), QStringLiteral("order by `recalc`.`id`")},
                               {{QStringLiteral("month"), period_}});
        ++queries;
        for (int r = 0; r < ds->RecordCount(); ++r) {
            auto [it, fresh] = recalc_.try_emplace(Key(ds->AsIntegerAt(r, 0), static_cast<int>(ds->AsIntegerAt(r, 1))));
            it->second.sum += ToKop(ds->AsFloatAt(r, 2));
            if (fresh) it->second.reason = ds->AsStringAt(r, 3);
        }
    }

    void ReadPayments(int& queries) {
        if (charged_.empty()) return;
        auto head = dm_.OpenRead({QStringLiteral("select * from `pay` limit 0")});
        ++queries;
        QStringList sums;
        std::vector<int> present;
        for (int n : charged_) {
            const QString column = QStringLiteral("sum%1").arg(n);
            present.push_back(head->HasField(column) ? 1 : 0);
            if (present.back()) sums << QStringLiteral("sum(%1)").arg(sql::QuoteName(column));
        }
        if (sums.isEmpty()) return;
        const regread::TPayDays days = regread::PaymentDays(period_);
        auto ds = dm_.OpenRead({QStringLiteral("select `idowner`, ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from `pay`"),
                                QStringLiteral("where `date`>=:first and `date`<:next"), QStringLiteral("group by `idowner`")},
                               {{QStringLiteral("first"), days.First}, {QStringLiteral("next"), days.Next}});
        ++queries;
        for (int r = 0; r < ds->RecordCount(); ++r) {
            std::vector<Kopecks>& row = payments_[ds->AsIntegerAt(r, 0)];
            row.assign(charged_.size(), 0);
            int column = 1;
            for (size_t s = 0; s < charged_.size(); ++s)
                if (present[s]) row[s] = ToKop(ds->AsFloatAt(r, column++));
        }
    }

    void ReadTariffs(int& queries) {
        if (workMonth_) return;  // the data module's cache holds the working month
        const QString ym = period_.left(4) + QLatin1Char('-') + period_.mid(4, 2);
        auto ds = dm_.OpenRead({QStringLiteral("select `idowner`, `value` from `priceval`"),
                                QStringLiteral("where left(`date_start`,7)<=:month and (left(`date_end`,7)>=:month or "
                                               "`date_end`=\"0000-00-00\" or `date_end`=\"1899-12-30\")"),
                                QStringLiteral("order by `idowner`, `date_start`, `id`")},
                               {{QStringLiteral("month"), ym}});
        ++queries;
        for (int r = 0; r < ds->RecordCount(); ++r)
            tariffs_.try_emplace(static_cast<int>(ds->AsIntegerAt(r, 0)), ds->AsFloatAt(r, 1));
    }

    void ReadMeters(int& queries) {
        auto ds = dm_.OpenRead({QStringLiteral("select `idowner`, `service`, count(*) from `counters`"),
                                QStringLiteral("where (`date_end`='0000-00-00' or `date_end`='1899-12-30')"),
                                QStringLiteral("group by `idowner`, `service`")});
        ++queries;
        for (int r = 0; r < ds->RecordCount(); ++r)
            meters_[Key(ds->AsIntegerAt(r, 0), static_cast<int>(ds->AsIntegerAt(r, 1)))] =
                static_cast<int>(ds->AsIntegerAt(r, 2));
    }

    TDMform& dm_;
    TChargeSession* session_ = nullptr;
    QString period_;
    std::vector<int> charged_;
    std::unordered_map<int, int> slot_;
    bool workMonth_ = false, afterWork_ = false;
    std::unordered_map<qint64, Row> rows_;
    std::unordered_map<qint64, RecalcSum> recalc_;
    std::unordered_map<qint64, std::vector<Kopecks>> payments_;
    std::unordered_map<int, double> tariffs_;
    std::unordered_map<qint64, int> meters_;
};

// ---- writing

// One sheet of the workbook with its row counter; a row past the sheet's last row stops the export.
struct SheetCursor {
    xlsx::Worksheet* Sheet = nullptr;
    int Row = 0;  // 1-based, the last row written
    int Start = 0;
    int NextRow(int lastRow) {
        if (Row + 1 > lastRow) throw PdFailure(SheetOverflowText(Sheet->Name()));
        return ++Row;
    }
};

class CellWriter {
public:
    explicit CellWriter(qint64& cells) : cells_(cells) {}
    void Text(SheetCursor& s, int column, const QString& text) {
        if (column < 0) return;
        s.Sheet->SetText(s.Row - 1, column, text);
        ++cells_;
    }
    void Number(SheetCursor& s, int column, double value) {
        if (column < 0) return;
        s.Sheet->SetNumber(s.Row - 1, column, value);
        ++cells_;
    }
    void Money(SheetCursor& s, int column, Kopecks value) { Number(s, column, FromKop(value)); }

private:
    qint64& cells_;
};

// The parts saved so far under temporary names in the output folder; removed unless the run ends well.
class PartFiles {
public:
    ~PartFiles() {
        for (const auto& [temp, final] : parts_) QFile::remove(temp);
    }
    void Save(ExchangeWorkbook& book, const QString& finalName) {
        const QFileInfo info(finalName);
        const QString temp = info.path() + QStringLiteral("/.~") + info.completeBaseName() + QStringLiteral(".tmp.") +
                             (info.suffix().isEmpty() ? QStringLiteral("xlsx") : info.suffix());
        QString error;
        if (!book.SaveAs(temp, error)) throw PdFailure(error);
        parts_.emplace_back(temp, finalName);
    }
    // Every part under its own name; the names written.
    QStringList Commit() {
        QStringList names;
        for (size_t i = 0; i < parts_.size(); ++i) {
            std::error_code ec;
            std::filesystem::rename(parts_[i].first.toStdString(), parts_[i].second.toStdString(), ec);
            if (ec) {
                // The parts already renamed go too: a run leaves all of its files or none.
                for (const QString& done : names) QFile::remove(done);
                throw PdFailure(QStringLiteral("Не удалось сохранить файл \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(parts_[i].second), QString::fromStdString(ec.message())));
            }
            names << parts_[i].second;
        }
        parts_.clear();
        return names;
    }

private:
    std::vector<std::pair<QString, QString>> parts_;
};

struct OpenedTemplate {
    std::unique_ptr<ExchangeWorkbook> Book;
    PdVersion Version = PdVersion::Unknown;
    int ProviderSheet = -1;
};

// Opens the template (again, for each part) and checks what the export needs of it.
OpenedTemplate OpenPdTemplate(ImportGisModel& model, const QString& item, bool deleteOld) {
    OpenedTemplate t;
    // OpenTemplate shows its own message; the export then only stops.
    t.Book = model.OpenTemplate(item, deleteOld);
    if (!t.Book) throw PdFailure(QString());
    t.ProviderSheet = FindProviderSheet(*t.Book);
    if (t.ProviderSheet < 0) throw PdFailure(kNoProviderSheet);
    if (t.Book->SheetCount() < 2 || !IsPdTemplateSheets(t.Book->Sheet(0)->Name(), t.Book->Sheet(1)->Name()))
        throw PdFailure(kNotPdFormat);
    t.Version = DetectPdVersion(*t.Book);
    if (t.Version == PdVersion::Unknown) throw PdFailure(kUnknownPdVersion);
    // The 13.1.0.3 layout writes a row per document on its ninth sheet.
    if (t.Version == PdVersion::V13_1_0_3 && t.Book->SheetCount() < 9) throw PdFailure(kNotPdFormat);
    model.ReplaceOldOutput();
    return t;
}

}  // namespace

void ExportPaymentDocuments(TExportRun& run) {
    if (run.Options.TemplateIndex != kPaymentDocumentsIndex) return;
    RunPaymentDocumentExport(run.Model, run.Options);
}

void RunPaymentDocumentExport(ImportGisModel& model, const TGisOptions& o, const PdRunLimits& limits,
                              PdRunFigures* figuresOut) {
    PdRunFigures figures;
    TDMform& dm = model.Dm();
    const bool krMode = o.Setup.VarKr == 1 && o.ReceiptKind == 1;
    const int krService = model.KrServiceId;
    const TGisSetup& setup = o.Setup;

    OpenedTemplate t = OpenPdTemplate(model, o.TemplateItem, !krMode);
    const QString output = krMode ? OutputFileName(model.OutputFolder, o.TemplateItem, QStringLiteral("KR")) : model.OutputPath();
    const PdVersion version = t.Version;
    model.TemplateVersion = PdVersionText(version);
    const bool v13 = version == PdVersion::V13_1_0_3;
    const LineColumns lc = LineLayout(version);
    const DocColumns dc = DocLayout(version);

    // ---- the provider's names of the exported services, stored in one change
    std::map<int, ServiceRow> services;
    std::vector<int> charged;
    {
        auto ds = dm.OpenRead({QStringLiteral("select * from `services` order by `id`")});
        ++figures.Queries;
        const int id = ds->FieldIndex(QStringLiteral("id")), name = ds->FieldIndex(QStringLiteral("name")),
                  flag = ds->FieldIndex(QStringLiteral("flag_nac")), nogis = ds->FieldIndex(QStringLiteral("nogis")),
                  gr1 = ds->FieldIndex(QStringLiteral("gr1")), type = ds->FieldIndex(QStringLiteral("serv_type")),
                  mop = ds->FieldIndex(QStringLiteral("serv_mop")), spr = ds->FieldIndex(QStringLiteral("spr_gisjkh")),
                  cod = ds->FieldIndex(QStringLiteral("cod_gisjkh")), pos = ds->FieldIndex(QStringLiteral("namepos"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ServiceRow s{Str(*ds, name), Int(*ds, flag), Int(*ds, nogis), Int(*ds, gr1), Int(*ds, type), Int(*ds, mop),
                         Str(*ds, spr), Str(*ds, cod), Str(*ds, pos)};
            const int n = Int(*ds, id);
            if (s.FlagNac == 1) charged.push_back(n);
            services.emplace(n, std::move(s));
        }
    }
    const std::vector<ProviderService> providers = ReadProviderServices(*t.Book, t.ProviderSheet);
    std::vector<std::pair<int, QString>> found;
    for (auto& [id, s] : services) {
        if (s.FlagNac != 1 || s.NoGis != 0) continue;
        const QString name = FindProviderServiceName(providers, s.Register, s.Code);
        if (name.isEmpty()) {
            model.Errors.Add(MissingProviderServiceText(s.Name), QString(), QString());
            continue;
        }
        found.emplace_back(id, name);
    }
    if (!found.empty()) {
        QString error;
        const bool stored = ExecTransaction(dm, [&found](sql::Connection& c) {
            // Each name is a bound value: whatever the sheet holds is stored as it stands.
            for (const auto& [id, name] : found)
                sql::Query(c).Add(QStringLiteral("update `services` set `namepos`=:name where `id`=:id"))
                    .Bind(QStringLiteral("name"), name)
                    .Bind(QStringLiteral("id"), id)
                    .Exec();
        }, error);
        ++figures.Queries;
        if (!stored) throw PdFailure(QStringLiteral("Не удалось записать наименования услуг исполнителя: ") + error);
        for (const auto& [id, name] : found) services[id].NamePos = name;
    }
    // Two services the state system does not know stop the export before any document; the run shows them.
    if (model.Errors.Size() >= 2) {
        if (figuresOut) *figuresOut = figures;
        return;
    }

    // ---- the documents
    MonthFigures month(dm, model.Period, charged, figures.Queries);
    // The working month's charges of every document in one session, at the pace of the charge run.
    std::unique_ptr<TChargeSession> session;
    if (IsWorkPeriodBetween(model.Period, model.Period))
        if (auto* calculator = dynamic_cast<TServiceCharges*>(dm.Charges)) {
            session = std::make_unique<TChargeSession>(*calculator);
            month.UseSession(session.get());
        }
    QStringList accountLines = model.AccountsQueryLines(QStringLiteral("*"));
    // A closed month needs only these columns of the account; the working month's charges are computed from the
    // whole row.
    if (!IsWorkPeriodBetween(model.Period, model.Period) && !accountLines.isEmpty() &&
        HasColumn(dm, QStringLiteral("accounts"), QStringLiteral("accgisjku"))) {
        QString narrow = QStringLiteral("`accounts`.`id`,`accounts`.`code`,`accounts`.`services`,`accounts`.`accgisjku`");
        if (model.HasAccGisJku2) narrow += QStringLiteral(",`accounts`.`accgisjku2`");
        if (model.Rows.AccountsHaveNogis) narrow += QStringLiteral(",`accounts`.`nogis`");
        accountLines[0].replace(QStringLiteral("`accounts`.*"), narrow);
    }
    auto accounts = dm.OpenRead(accountLines);
    ++figures.Queries;
    const int fId = accounts->FieldIndex(QStringLiteral("id")), fCode = accounts->FieldIndex(QStringLiteral("code")),
              fServices = accounts->FieldIndex(QStringLiteral("services")),
              fJku = accounts->FieldIndex(QStringLiteral("accgisjku")),
              fJku2 = model.HasAccGisJku2 ? accounts->FieldIndex(QStringLiteral("accgisjku2")) : -1,
              fBikKr = accounts->FieldIndex(QStringLiteral("bik_kr")), fRsKr = accounts->FieldIndex(QStringLiteral("rs_kr"));

    PartFiles parts;
    CellWriter put(figures.Cells);
    SheetCursor docs, lines, nine;
    const auto startRows = [&] {
        docs = {t.Book->Sheet(0), 3, 3};
        lines = {t.Book->Sheet(1), v13 ? 3 : 4, 0};
        nine = {v13 ? t.Book->Sheet(8) : nullptr, 1, 1};
    };
    startRows();
    int part = 0, inPart = 0, ordinal = 0;
    // The capital-repair run's parts are named apart from the common run's, which they would otherwise replace.
    const QString partSuffix = krMode ? QStringLiteral("KR") : QString();
    const int count = accounts->RecordCount();
    const int step = std::max(1, count / 200);
    const QString source = QStringLiteral("Из справочника");
    const QString krNamePos = services.count(krService) ? services.at(krService).NamePos : QString();

    int index = 0;
    for (accounts->First(); !accounts->Eof(); accounts->Next(), ++index) {
        if (model.Progress && index % step == 0) model.Progress(index, count);
        if (!PassesHouseFilter(*accounts, model.Rows.OnlyCalculated, model.Rows.HousesHaveNogis)) continue;
        if (Str(*accounts, fJku).trimmed().isEmpty()) continue;
        ++model.DocumentCount;
        ++figures.Documents;
        ++inPart;
        ++ordinal;
        if (setup.MaxPd > 0 && setup.MaxPd < inPart) {
            ++part;
            parts.Save(*t.Book, PartFileName(model.OutputFolder, o.TemplateItem, part, partSuffix));
            t = OpenPdTemplate(model, o.TemplateItem, false);
            startRows();
            inPart = 1;
        }
        const qint64 accountId = accounts->AsInteger(fId);
        const QString codeText = StripLeadingZeros(Str(*accounts, fCode));
        const QString lineCode = codeText + QLatin1Char('-') + model.Period;
        const QString docNumber = lineCode + (krMode ? QStringLiteral("КР") : QString());
        const QString identifier = krMode ? Str(*accounts, fJku2) : Str(*accounts, fJku);
        Kopecks krCharges = 0, krRecalc = 0, krBalance = 0;
        double krTariff = 0;

        docs.NextRow(limits.LastRow);
        put.Text(docs, Col("A"), identifier);
        put.Text(docs, Col("B"), QStringLiteral("Текущий"));
        put.Text(docs, Col("C"), docNumber);
        put.Text(docs, Col("D"), model.PeriodText);
        for (const char* c : {"E", "F", "G", "H"}) put.Text(docs, Col(c), kAccountValuePlaceholder);

        Kopecks payments = 0, chargeTotal = 0, recalcTotal = 0;
        const QString list = Str(*accounts, fServices);
        std::vector<TServiceListEntry> items;
        TryReadServiceList(list, items);
        for (const TServiceListEntry& item : items) {
            const int n = item.Service;
            if (!IsExported(services, n)) continue;
            if (setup.VarKr == 1 && n == krService) {
                if (krMode) {
                    krBalance = month.ServiceBalance(accountId, n);
                    krCharges = month.Charge(*accounts, accountId, n);
                    krTariff = month.Tariff(item.Tariff);
                    krRecalc = month.Recalc(accountId, n);
                    payments += month.Payments(accountId, n);
                }
                continue;
            }
            const auto sit = services.find(n);
            const bool mainLine = setup.GisMop || (sit != services.end() && sit->second.ServType == 0);
            if (!mainLine || krMode) continue;
            const int companion =
                setup.GisMop || sit == services.end() || sit->second.ServType != 0 ? 0 : sit->second.ServMop;
            payments += month.Payments(accountId, n);
            if (companion > 0) payments += month.Payments(accountId, companion);
            const Kopecks balance = month.ServiceBalance(accountId, n);
            const Kopecks charge = month.Charge(*accounts, accountId, n);
            const Kopecks mop = companion > 0 ? month.Charge(*accounts, accountId, companion) : 0;
            const Kopecks recalc = month.Recalc(accountId, n);
            chargeTotal += charge + mop;
            recalcTotal += recalc;
            if (setup.NoServNul && charge + mop == 0 && recalc == 0) continue;

            lines.NextRow(limits.LastRow);
            const ServiceRow* s = sit == services.end() ? nullptr : &sit->second;
            const QString namePos = s ? s->NamePos : QString();
            const bool communal = s && s->Gr1 == 0;
            const int unit = dm.CodEdiz(list, n);
            put.Text(lines, lc.Code, lineCode);
            put.Text(lines, lc.Name, namePos);
            if (communal) put.Text(lines, lc.Source, source);
            const int meters = communal && (unit == 5 || unit == 6 || unit == 7) ? month.FlatMeters(accountId, n) : 0;
            put.Text(lines, lc.Method, CalcMethodText(communal, false, unit, namePos, meters));
            if (communal) {
                const double volume = month.Volume(accountId, n);
                put.Number(lines, lc.Volume, RoundValue(3, volume));
                if (companion > 0 && volume != 0) {
                    put.Text(lines, lc.HouseMethod, CalcMethodText(communal, true, unit, namePos, 0));
                    put.Text(lines, lc.VolumeText, FloatToText(volume).replace(QLatin1Char('.'), QLatin1Char(',')));
                }
            }
            put.Number(lines, lc.Tariff, month.Tariff(item.Tariff));
            if (communal) {
                put.Money(lines, lc.Charge, charge);
                put.Money(lines, lc.Mop, mop);
                put.Money(lines, lc.Sum, charge + mop);
            }
            put.Text(lines, lc.Empty1, QString());
            put.Text(lines, lc.Empty2, QString());
            put.Money(lines, lc.Recalc, recalc);
            if (recalc != 0) {
                put.Text(lines, lc.Reason, month.Reason(accountId, n));
                put.Money(lines, lc.Recalc2, recalc);
            } else {
                put.Text(lines, lc.Reason, QString());
                put.Text(lines, lc.Recalc2, QString());
            }
            for (int z : {lc.Zero1, lc.Zero2, lc.Zero3, lc.Zero4}) {
                if (communal) put.Number(lines, z, 0);
                else put.Text(lines, z, QString());
            }
            if (communal) put.Money(lines, lc.Sum2, charge + mop);
            else put.Text(lines, lc.Sum2, QString());
            put.Money(lines, lc.Due, std::max<Kopecks>(0, charge + recalc + mop));
            if (communal) {
                put.Money(lines, lc.DueOwn, std::max<Kopecks>(0, charge + recalc));
                put.Money(lines, lc.MopDue, std::max<Kopecks>(0, mop));
            }
            put.Money(lines, lc.Balance, -balance);
            put.Money(lines, lc.DueDebt, std::max<Kopecks>(0, -(balance - charge - recalc - mop)));
            put.Number(lines, lc.Ordinal, ordinal);
        }

        // ---- the document's sums
        Kopecks total = chargeTotal + recalcTotal;
        Kopecks balance = month.Balance(accountId);
        if (krMode) {
            balance = month.ServiceBalance(accountId, krService);
            total = krCharges + krRecalc;
        }
        const Kopecks debt = balance < 0 ? -balance : 0;
        const Kopecks advance = balance < 0 ? 0 : balance;
        Kopecks d = balance - total;
        if (setup.GisPayIns) d += payments;
        const Kopecks due = total < 0 ? 0 : (d < 0 ? -d : 0);
        const Kopecks withPayments = std::max<Kopecks>(0, -(balance - total + payments));

        QString bik = model.OrgBik, account = model.OrgAccount;
        if (krMode) {
            if (const QString b = Str(*accounts, fBikKr).trimmed(); !b.isEmpty()) bik = b;
            if (const QString r = Str(*accounts, fRsKr).trimmed(); !r.isEmpty()) account = r;
        }
        for (int c : dc.Total) put.Money(docs, c, total);
        put.Money(docs, dc.Debt, debt);
        put.Money(docs, dc.Advance, advance);
        put.Money(docs, dc.Payments, payments);
        put.Money(docs, dc.Due, due);
        put.Money(docs, dc.DueWithPayments, withPayments);
        for (int c : dc.Empty) put.Text(docs, c, QString());
        put.Text(docs, dc.Bik, bik);
        put.Text(docs, dc.Account, account);
        if (krMode) {
            put.Number(docs, dc.KrTariff, krTariff);
            put.Money(docs, dc.KrCharges, krCharges);
            put.Money(docs, dc.KrRecalc, krRecalc);
            put.Text(docs, dc.KrEmpty, QString());
            put.Money(docs, dc.KrSum, krCharges + krRecalc);
        }

        if (v13) {
            nine.NextRow(limits.LastRow);
            // The capital-repair line: the debt brought forward, the month's charges and recalculations, less the
            // payments taken in.
            const Kopecks krDue = std::max<Kopecks>(0, -(krBalance - krCharges - krRecalc + payments));
            if (krMode) {
                lines.NextRow(limits.LastRow);
                put.Text(lines, Col("A"), docNumber);
                put.Text(lines, Col("B"), krNamePos);
                put.Number(lines, Col("H"), krTariff);
                put.Money(lines, Col("I"), krCharges);
                put.Money(lines, Col("L"), krRecalc);
                put.Text(lines, Col("N"), QString());
                put.Money(lines, Col("O"), krCharges + krRecalc);
                put.Money(lines, Col("P"), -krBalance);
                put.Money(lines, Col("U"), krDue);
                if (krRecalc != 0) {
                    put.Text(lines, Col("AB"), month.Reason(accountId, krService));
                    put.Money(lines, Col("AC"), krRecalc);
                } else {
                    put.Text(lines, Col("AB"), QString());
                    put.Text(lines, Col("AC"), QString());
                }
                put.Number(lines, Col("AK"), ordinal);
            }
            put.Text(nine, Col("A"), docNumber);
            put.Number(nine, Col("B"), ordinal);
            put.Text(nine, Col("C"), bik);
            put.Text(nine, Col("D"), account);
            put.Text(nine, Col("E"), codeText);
            if (krMode) {
                put.Money(nine, Col("F"), krCharges + krRecalc);
                put.Money(nine, Col("G"), -krBalance);
                put.Money(nine, Col("H"), krDue);
            } else {
                put.Money(nine, Col("F"), total);
                put.Money(nine, Col("G"), due);
                put.Money(nine, Col("H"), withPayments);
            }
        }
    }
    if (model.Progress) model.Progress(count, count);
    if (session) session->Finish();

    // ---- the files: with a limit the last one is a part too
    if (setup.MaxPd > 0) parts.Save(*t.Book, PartFileName(model.OutputFolder, o.TemplateItem, ++part, partSuffix));
    else parts.Save(*t.Book, output);
    figures.Files = parts.Commit();
    model.WrittenFiles << figures.Files;
    if (figuresOut) *figuresOut = figures;
}

}  // namespace exchange

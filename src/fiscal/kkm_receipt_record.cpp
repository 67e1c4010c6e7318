#include "fiscal/kkm_receipt_record.h"

#include "billing/payment_model.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/money.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "fiscal/kkm_shift_sums.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/setup_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString FrFolder() { return DatabaseWorkFolder() + QStringLiteral("/FR"); }

QJsonObject RowToJson(const KkmPayRow& r) {
    return {{QStringLiteral("refund"), r.Refund},       {QStringLiteral("idowner"), r.IdOwner},
            {QStringLiteral("date"), r.Date},           {QStringLiteral("time_storno"), r.TimeStorno},
            {QStringLiteral("sum"), r.Sum.ToDouble()}, {QStringLiteral("service"), r.Service},
            {QStringLiteral("org"), r.Org},             {QStringLiteral("place"), r.Place},
            {QStringLiteral("slip"), double(r.Slip)},   {QStringLiteral("slip_storno"), double(r.SlipStorno)},
            {QStringLiteral("sn_kkm"), r.Serial},       {QStringLiteral("id_comp"), r.IdComp},
            {QStringLiteral("doctype"), r.DocType},     {QStringLiteral("n_sh"), r.NSh},
            {QStringLiteral("section"), r.Section},     {QStringLiteral("scod_plat"), r.ScodPlat},
            {QStringLiteral("status"), r.Status},       {QStringLiteral("fio"), r.Fio},
            {QStringLiteral("address"), r.Address},     {QStringLiteral("date_ins"), r.DateIns},
            {QStringLiteral("author"), r.Author}};
}

KkmPayRow RowFromJson(const QJsonObject& o) {
    KkmPayRow r;
    r.Refund = o.value(QStringLiteral("refund")).toBool();
    r.IdOwner = o.value(QStringLiteral("idowner")).toString();
    r.Date = o.value(QStringLiteral("date")).toString();
    r.TimeStorno = o.value(QStringLiteral("time_storno")).toString();
    r.Sum = Money::FromDouble(o.value(QStringLiteral("sum")).toDouble());
    r.Service = o.value(QStringLiteral("service")).toInt();
    r.Org = o.value(QStringLiteral("org")).toInt();
    r.Place = o.value(QStringLiteral("place")).toInt();
    r.Slip = qint64(o.value(QStringLiteral("slip")).toDouble());
    r.SlipStorno = qint64(o.value(QStringLiteral("slip_storno")).toDouble());
    r.Serial = o.value(QStringLiteral("sn_kkm")).toString();
    r.IdComp = o.value(QStringLiteral("id_comp")).toInt();
    r.DocType = o.value(QStringLiteral("doctype")).toInt();
    r.NSh = o.value(QStringLiteral("n_sh")).toInt();
    r.Section = o.value(QStringLiteral("section")).toInt();
    r.ScodPlat = o.value(QStringLiteral("scod_plat")).toInt();
    r.Status = o.value(QStringLiteral("status")).toInt();
    r.Fio = o.value(QStringLiteral("fio")).toString();
    r.Address = o.value(QStringLiteral("address")).toString();
    r.DateIns = o.value(QStringLiteral("date_ins")).toString();
    r.Author = o.value(QStringLiteral("author")).toInt();
    return r;
}

QByteArray ToJson(const KkmPendingReceipt& p) {
    QJsonArray rows;
    for (const KkmPayRow& r : p.Rows) rows.append(RowToJson(r));
    const QJsonObject o{{QStringLiteral("refund"), p.Refund},
                        {QStringLiteral("receipt"), p.Receipt},
                        {QStringLiteral("kind"), p.Kind},
                        {QStringLiteral("serial"), p.Serial},
                        {QStringLiteral("account"), p.Account},
                        {QStringLiteral("typedcode"), p.TypedCode},
                        {QStringLiteral("paydate"), p.PayDate},
                        {QStringLiteral("paytime"), p.PayTime},
                        {QStringLiteral("started"), p.Started},
                        {QStringLiteral("rows"), rows},
                        {QStringLiteral("names"), QJsonArray::fromStringList(p.Names)},
                        {QStringLiteral("refundedid"), double(p.RefundedId)},
                        {QStringLiteral("workingmonth"), p.WorkingMonth}};
    return QJsonDocument(o).toJson();
}

bool FromJson(const QByteArray& bytes, KkmPendingReceipt& p) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    p.Refund = o.value(QStringLiteral("refund")).toBool();
    p.Receipt = o.value(QStringLiteral("receipt")).toInt();
    p.Kind = o.value(QStringLiteral("kind")).toInt();
    p.Serial = o.value(QStringLiteral("serial")).toString();
    p.Account = o.value(QStringLiteral("account")).toString();
    p.TypedCode = o.value(QStringLiteral("typedcode")).toString();
    p.PayDate = o.value(QStringLiteral("paydate")).toDouble();
    p.PayTime = o.value(QStringLiteral("paytime")).toDouble();
    p.Started = o.value(QStringLiteral("started")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("rows")).toArray()) p.Rows.push_back(RowFromJson(v.toObject()));
    for (const QJsonValue& v : o.value(QStringLiteral("names")).toArray()) p.Names << v.toString();
    p.RefundedId = qint64(o.value(QStringLiteral("refundedid")).toDouble());
    p.WorkingMonth = o.value(QStringLiteral("workingmonth")).toBool();
    return p.Receipt > 0 && !p.Rows.empty();
}

void Bind(sql::Query& q, const QStringList& lines, const QVariantMap& params) {
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
}

}  // namespace

qint64 KkmPendingReceipt::TotalKopecks() const {
    qint64 total = 0;
    for (const KkmPayRow& r : Rows) total += r.Sum.Kopecks();
    return total;
}

QString KkmPendingReceipt::Describe() const {
    return (Refund ? QStringLiteral("Чек возврата № %1") : QStringLiteral("Чек № %1")).arg(Receipt) +
           QStringLiteral(" (лицевой счет %1, сумма %2)").arg(Account, Money(TotalKopecks()).GroupedText());
}

QString KkmPendingReceiptFile() { return FrFolder() + QStringLiteral("/pending-receipt.json"); }

QString KkmUnrecordedReceiptsFile() { return FrFolder() + QStringLiteral("/unrecorded-receipts.txt"); }

bool KkmWritePendingReceipt(const KkmPendingReceipt& record, QString& error) {
    if (!QDir().mkpath(FrFolder())) {
        error = FrFolder();
        return false;
    }
    return WriteFileAtomically(KkmPendingReceiptFile(), ToJson(record), &error);
}

std::optional<KkmPendingReceipt> KkmReadPendingReceipt() {
    QFile file(KkmPendingReceiptFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    KkmPendingReceipt p;
    if (FromJson(file.readAll(), p)) return p;
    file.close();
    // Written by rename, so never half a record; a file damaged otherwise is kept for the administrator.
    QFile::remove(KkmPendingReceiptFile() + QStringLiteral(".bad"));
    QFile::rename(KkmPendingReceiptFile(), KkmPendingReceiptFile() + QStringLiteral(".bad"));
    return std::nullopt;
}

void KkmClearPendingReceipt() { QFile::remove(KkmPendingReceiptFile()); }

bool KkmWriteReceiptRows(TDMform& dm, sql::Connection& c, const KkmPendingReceipt& p, QList<qint64>& kkmIds,
                         QList<qint64>& payIds, QString* failedTable) {
    QString unused;
    QString& table = failedTable ? *failedTable : unused;
    table = QStringLiteral("kkm_pay");
    kkmIds.clear();
    payIds.clear();
    if (p.Refund) {
        const KkmPayRow& refund = p.Rows.front();
        sql::Query claim(c);
        claim.Add(QStringLiteral("UPDATE `kkm_pay` SET `cod_o`='2' WHERE `id`=:id AND `cod_o`='1'"));
        claim.Bind(QStringLiteral("id"), p.RefundedId);
        if (claim.Exec() == 0) return false;
        sql::Query insert(c);
        Bind(insert, KkmPayInsertLines(refund), KkmPayParams(refund));
        insert.Exec();
        kkmIds << static_cast<qint64>(c.LastInsertId());
        if (p.WorkingMonth) {
            sql::Query drop(c);
            drop.Add(QStringLiteral("DELETE FROM `pay` WHERE `id_kkm`=:id"));
            drop.Bind(QStringLiteral("id"), p.RefundedId);
            drop.Exec();
        }
        return true;
    }
    payment::TPaymentRequest request;
    request.AccountId = p.Rows.front().IdOwner;
    request.AccountCode = p.TypedCode;
    request.Date = p.PayDate;
    request.Time = p.PayTime;
    request.Place = p.Rows.front().Place;
    for (size_t i = 0; i < p.Rows.size(); ++i) {
        const KkmPayRow& row = p.Rows[i];
        sql::Query q(c);
        Bind(q, KkmPayInsertLines(row), KkmPayParams(row));
        q.Exec();
        const qint64 kkmId = static_cast<qint64>(c.LastInsertId());
        kkmIds << kkmId;
        payment::TPaymentLine line{row.Service, p.Names.value(int(i)), row.Sum.Kopecks()};
        line.IdKkm = kkmId;
        table = QStringLiteral("pay");
        payIds << payment::InsertPayRow(dm, c, request, line, row.DateIns, row.Author);
        table = QStringLiteral("jurop");
        TDMform::TJurOp op;
        TDMform::InitJurOp(4, QStringLiteral("kkm_pay"), static_cast<int>(kkmId),
                           payment::JournalInfo(p.TypedCode, line.Kopecks, row.Service), op);
        dm.WriteJurOp(op);
        table = QStringLiteral("kkm_pay");
    }
    table.clear();
    return true;
}

QStringList KkmReceiptLogLines(const KkmPendingReceipt& p) {
    QStringList log;
    for (const KkmPayRow& r : p.Rows) {
        if (p.Refund)
            log << KkmLogRefundLine(r.Slip, r.SlipStorno, p.Account, r.Date, r.Sum, r.Service);
        else
            log << KkmLogSaleLine(r.Slip, p.TypedCode, r.Date, r.Sum, r.Service, r.Place);
    }
    return log;
}

bool KkmReceiptRecorded(TDMform& dm, const KkmPendingReceipt& p) {
    const KkmPayRow& r = p.Rows.front();
    auto ds = dm.OpenRead({QStringLiteral("select count(*) from `kkm_pay`"),
                           QStringLiteral("where `slip`=:slip and `sn_kkm`=:sn and `date_ins`=:ins and `author`=:author"),
                           QStringLiteral(" and `cod_o`=:cod")},
                          {{QStringLiteral("slip"), r.Slip},
                           {QStringLiteral("sn"), r.Serial},
                           {QStringLiteral("ins"), r.DateIns},
                           {QStringLiteral("author"), r.Author},
                           {QStringLiteral("cod"), p.Refund ? QStringLiteral("3") : QStringLiteral("1")}});
    if (ds->AsInteger(0) > 0) return true;
    if (p.Refund) return false;
    // A payment refunded since carries cod_o "2".
    auto refunded = dm.OpenRead({QStringLiteral("select count(*) from `kkm_pay`"),
                                 QStringLiteral("where `slip`=:slip and `sn_kkm`=:sn and `date_ins`=:ins and `cod_o`='2'")},
                                {{QStringLiteral("slip"), r.Slip}, {QStringLiteral("sn"), r.Serial},
                                 {QStringLiteral("ins"), r.DateIns}});
    return refunded->AsInteger(0) > 0;
}

namespace {

// Whether the register printed the receipt: its next number lies beyond the receipt's. The test mode shows its
// document as soon as the record is written, so a record left there was shown. -1 when the register did not answer.
int RegisterPrinted(Tk_DMform& kkm, IFiscalDriver* driver, const KkmPendingReceipt& p) {
    if (p.Kind == kKkmTest) return 1;
    if (kkm.KkmType() != p.Kind) return -1;
    const int next = KkmReceiptNumber(kkm, driver);
    if (next == -1) return -1;
    return next > p.Receipt ? 1 : 0;
}

void KeepForAdministrator(const KkmPendingReceipt& p, const QString& why) {
    const QString line = tdt::ToSqlDateTime(tdt::Now()) + QStringLiteral(": ") + p.Describe() +
                         QStringLiteral(" напечатан ") + p.Started + QStringLiteral(", но не записан в базу данных. ") +
                         why;
    try {
        QDir().mkpath(FrFolder());
        AppendLogLine(line, KkmUnrecordedReceiptsFile());
    } catch (const EInOutError& e) {
        ShowError(nullptr, line + QStringLiteral("\nФайл не записан: ") + QString::fromStdString(e.what()));
    }
}

}  // namespace

KkmSettled KkmSettlePendingReceipt(Tk_DMform& kkm, IFiscalDriver* driver) {
    const std::optional<KkmPendingReceipt> found = KkmReadPendingReceipt();
    if (!found) return KkmSettled::Nothing;
    const KkmPendingReceipt& p = *found;
    TDMform& dm = kkm.Dm();
    try {
        if (KkmReceiptRecorded(dm, p)) {
            KkmClearPendingReceipt();
            return KkmSettled::Nothing;
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, DbErrorText(e));
        return KkmSettled::Pending;
    }
    const int printed = RegisterPrinted(kkm, driver, p);
    if (printed < 0) return KkmSettled::Pending;
    if (printed == 0) {
        KkmClearPendingReceipt();
        return KkmSettled::Nothing;
    }
    const QString what = p.Describe() + QStringLiteral(" напечатан, но не записан в базу данных.");
    if (AskYesNoCancel(nullptr, what + QStringLiteral("\nЗаписать ") +
                                    (p.Refund ? QStringLiteral("возврат") : QStringLiteral("платеж")) +
                                    QStringLiteral(" сейчас?")) != mrYes) {
        KeepForAdministrator(p, QStringLiteral("Кассир оставил его администратору."));
        KkmClearPendingReceipt();
        ShowInfo(nullptr, what + QStringLiteral("\nСообщение сохранено для администратора: ") + KkmUnrecordedReceiptsFile());
        return KkmSettled::Left;
    }
    bool claimed = true;
    QList<qint64> kkmIds, payIds;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        claimed = true;
        // Recorded meanwhile (another attempt committed after all): nothing is written twice.
        if (KkmReceiptRecorded(dm, p)) return;
        claimed = KkmWriteReceiptRows(dm, c, p, kkmIds, payIds);
    });
    if (!written.Ok()) {
        ShowError(nullptr, what + QStringLiteral("\nНе записан: ") + written.Message);
        return KkmSettled::Pending;
    }
    KkmClearPendingReceipt();
    if (!claimed) {
        KeepForAdministrator(p, QStringLiteral("Платеж уже возвращен другим чеком."));
        ShowError(nullptr, what + QStringLiteral("\nПлатеж уже возвращен: сообщение сохранено для администратора."));
        return KkmSettled::Left;
    }
    ShowInfo(nullptr, p.Describe() + QStringLiteral(" записан."));
    return KkmSettled::Recorded;
}

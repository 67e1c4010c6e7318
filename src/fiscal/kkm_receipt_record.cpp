/*
 * Keeps a receipt from being lost between the register and the database: a JSON record of it lies
 * in the cash desk folder until its fate is known. Settling reads that record, drops it when the
 * base already has the rows or the register did not print the receipt, and otherwise asks the
 * cashier whether to write it now. A record that the register or the base contradicts is moved
 * aside and reported, and no payment is written from it. The record has one fixed file name, so
 * one receipt can be pending at a time. The row writer opens no transaction itself and relies on
 * its caller's.
 */
#include "fiscal/kkm_receipt_record.h"

#include "billing/payment_model.h"
#include "common/dataset_money.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/money.h"
#include "database/db_session.h"
#include "database/journal.h"
#include "database/lookups.h"
#include "database/write_exec.h"
#include "fiscal/cash_files.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "fiscal/kkm_shift_sums.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/setup_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// The keys must stay the same as in RowFromJson, since a key missing there reads as a default and
// not as an error. Slip numbers go through double because JSON numbers are doubles; whole numbers
// are exact up to 2 to the 53rd power.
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

// Cannot fail: a missing key or a value of the wrong type gives 0, false or an empty string. Bad
// rows are therefore caught later, by CheckAgainstBase, which compares each row with the head of
// the record.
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

// Rows and names are two parallel arrays: the name at an index belongs to the row at the same
// index, and FromJson refuses a record where their lengths differ.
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

// Expects a fresh record, because rows and names are appended to what p holds. On false p may be
// partly filled, so the caller has to discard it.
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
    const size_t lines = p.Rows.size();
    // The other functions rely on these limits: Rows.front() needs at least one row, a refund is
    // written from its first row alone, and names are taken by row index. For example, a sale with
    // 3 rows and 2 names is refused, as is a refund with 2 rows.
    return p.Receipt > 0 && lines > 0 && lines <= size_t(kKkmMaxLines) && (!p.Refund || lines == 1) &&
           p.Names.size() == qsizetype(lines);
}

const QString kRecordName = QStringLiteral("pending-receipt.json");
const QString kUnrecordedName = QStringLiteral("unrecorded-receipts.txt");
// A record holds at most 50 lines of a few hundred bytes: a larger file is no record of ours.
constexpr qint64 kRecordLimit = 1024 * 1024;

void Bind(sql::Query& q, const QStringList& lines, const QVariantMap& params) {
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
}

}  // namespace

// Added up from the rows each time and not stored, so the amount compared with the register's
// total is the amount that would be written.
Money KkmPendingReceipt::Total() const {
    Money total;
    for (const KkmPayRow& r : Rows) total += r.Sum;
    return total;
}

// Account and amount go into one arg call, which fills both places in a single pass, so a percent
// sign followed by a digit in the account text is not taken for a place to fill.
QString KkmPendingReceipt::Describe() const {
    return (Refund ? QStringLiteral("Чек возврата № %1") : QStringLiteral("Чек № %1")).arg(Receipt) +
           QStringLiteral(" (лицевой счет %1, сумма %2)").arg(OneLineText(Account), Total().GroupedText());
}

QString KkmPendingReceiptFile() { return CashDeskFolder() + u'/' + kRecordName; }

QString KkmUnrecordedReceiptsFile() { return CashDeskFolder() + u'/' + kUnrecordedName; }

// Replaces whatever record stands under the fixed name, so an earlier pending receipt has to be
// settled before this is called. On false the reason is in error.
bool KkmWritePendingReceipt(const KkmPendingReceipt& record, QString& error) {
    const folderfile::Folder folder = OpenCashDesk();
    // The record names the payer: readable by its owner only.
    return folder.Replace(kRecordName, ToJson(record), &error, 0600);
}

// The meaning of Message depends on the state: for Refused it is the reason the file could not be
// read or moved, for Malformed the path the damaged file was moved to. Record is filled for Found
// only.
KkmRecordFile KkmReadPendingReceipt() {
    KkmRecordFile out;
    const folderfile::Folder folder(CashDeskFolder(), false);
    QByteArray bytes;
    switch (folder.ReadAll(kRecordName, bytes, kRecordLimit, &out.Message)) {
    case folderfile::Folder::Read::Missing: return out;
    case folderfile::Folder::Read::Refused:
        // A link or a file of another kind is left where it stands: the administrator sees it as it was put there.
        out.State = KkmRecordFile::Refused;
        return out;
    case folderfile::Folder::Read::TooLarge: break;  // no record of ours: moved aside below
    case folderfile::Folder::Read::Done:
        if (FromJson(bytes, out.Record)) {
            out.State = KkmRecordFile::Found;
            return out;
        }
        break;
    }
    // Written by rename, so never half a record; a file damaged otherwise is kept for the administrator.
    out.State = KkmRecordFile::Malformed;
    // FromJson may have filled part of the record before refusing it; those leftovers must not
    // reach a caller.
    out.Record = KkmPendingReceipt();
    QString aside, error;
    if (folder.MoveAside(kRecordName, &aside, &error)) {
        out.Message = folder.PathOf(aside);
    } else {
        // The damaged file still stands under the record's name, so the state becomes Refused,
        // which settling treats as pending, and not Malformed, which would say that it is out of
        // the way.
        out.State = KkmRecordFile::Refused;
        out.Message = error;
    }
    return out;
}

// A failed delete is shown but not returned. The record is then met again at the next settling,
// which finds the rows in the base, if they were written, and tries the delete again.
void KkmClearPendingReceipt() {
    const folderfile::Folder folder(CashDeskFolder(), false);
    QString error;
    if (!folder.Remove(kRecordName, &error)) ShowError(nullptr, QStringLiteral("Запись о печатаемом чеке не удалена: ") + error);
}

// Must run inside the caller's transaction: an error halfway leaves rows already inserted that
// only a rollback removes. While it runs, failedTable names the table being written, so after an
// exception the caller can tell where it stopped. False means that the refunded payment was not
// free to be returned, and then nothing was written.
bool KkmWriteReceiptRows(Tk_DMform& kkm, sql::Connection& c, const KkmPendingReceipt& p, QList<qint64>& kkmIds,
                         QList<qint64>& payIds, QString* failedTable) {
    QString unused;
    QString& table = failedTable ? *failedTable : unused;
    table = QStringLiteral("kkm_pay");
    // Emptied first, so that a repeated run does not leave ids of an earlier attempt in the lists.
    kkmIds.clear();
    payIds.clear();
    if (p.Refund) {
        const KkmPayRow& refund = p.Rows.front();
        sql::Query claim(c);
        // Checks and claims the payment in one statement. The first refund turns cod_o from 1 to
        // 2; a second refund of the same payment matches no row, Exec gives 0 and the function
        // returns before inserting anything. A separate select before the update would let two
        // workstations both find the payment free.
        claim.Add(QStringLiteral("UPDATE `kkm_pay` SET `cod_o`='2' WHERE `id`=:id AND `cod_o`='1'"));
        claim.Bind(QStringLiteral("id"), p.RefundedId);
        if (claim.Exec() == 0) return false;
        sql::Query insert(c);
        Bind(insert, KkmPayInsertLines(refund), KkmPayParams(refund));
        insert.Exec();
        // Read straight after the insert on the same connection, since a later insert would
        // replace the value.
        kkmIds << static_cast<qint64>(c.LastInsertId());
        // The posted payment is deleted only when the record carries this flag; otherwise its pay
        // rows stay and the refund shows in kkm_pay alone. No pay row is inserted for a refund, so
        // payIds stays empty.
        if (p.WorkingMonth) {
            sql::Query drop(c);
            drop.Add(QStringLiteral("DELETE FROM `pay` WHERE `id_kkm`=:id"));
            drop.Bind(QStringLiteral("id"), p.RefundedId);
            drop.Exec();
        }
        return true;
    }
    // The head of the payment is taken from the first row and serves all lines; only service,
    // name, amount, insert time and author come from each row.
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
        // Taken before the inserts into pay and the journal, because both the posted payment and
        // the journal entry have to point to this kkm_pay row.
        const qint64 kkmId = static_cast<qint64>(c.LastInsertId());
        kkmIds << kkmId;
        payment::TPaymentLine line{row.Service, p.Names.value(int(i)), row.Sum};
        // Ties the posted payment to its register row. The refund branch above finds the pay rows
        // to delete by this id.
        line.IdKkm = kkmId;
        table = QStringLiteral("pay");
        payIds << kkm.InsertPayRow(c, request, line, row.DateIns, row.Author);
        table = QStringLiteral("jurop");
        TJurOp op;
        TJournal::Init(4, QStringLiteral("kkm_pay"), static_cast<int>(kkmId),
                       payment::JournalInfo(p.TypedCode, line.Amount, row.Service), op);
        kkm.Session().Journal().Write(op);
        // Set back for the next pass, which begins with an insert into kkm_pay again.
        table = QStringLiteral("kkm_pay");
    }
    table.clear();
    return true;
}

// A refund is logged under the stored account and with the slip it reverses, a sale under the code
// as typed and with its place of payment.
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

// Looks for the first row only, which is enough because the rows of a receipt are committed
// together. Slip, serial number and insert time identify the receipt, so DateIns must reach the
// base exactly as the record holds it.
bool KkmReceiptRecorded(TDbSession& db, const KkmPendingReceipt& p) {
    const KkmPayRow& r = p.Rows.front();
    auto ds = db.OpenRead({QStringLiteral("select count(*) from `kkm_pay`"),
                           QStringLiteral("where `slip`=:slip and `sn_kkm`=:sn and `date_ins`=:ins and `cod_o`=:cod")},
                          {{QStringLiteral("slip"), r.Slip},
                           {QStringLiteral("sn"), r.Serial},
                           {QStringLiteral("ins"), r.DateIns},
                           {QStringLiteral("cod"), p.Refund ? QStringLiteral("3") : QStringLiteral("1")}});
    if (ds->AsInteger(0) > 0) return true;
    // For a sale cod_o may have moved from 1 to 2 since. If receipt 57 was recorded and then
    // refunded, the first query finds nothing, and without the second one the sale would be
    // written again.
    if (p.Refund) return false;
    // A payment refunded since carries cod_o "2".
    auto refunded = db.OpenRead({QStringLiteral("select count(*) from `kkm_pay`"),
                                 QStringLiteral("where `slip`=:slip and `sn_kkm`=:sn and `date_ins`=:ins and `cod_o`='2'")},
                                {{QStringLiteral("slip"), r.Slip}, {QStringLiteral("sn"), r.Serial},
                                 {QStringLiteral("ins"), r.DateIns}});
    return refunded->AsInteger(0) > 0;
}

// Decides from its arguments alone, and the order matters: a receipt number means something only
// once the register's kind and serial number match. With the record at 58, a last receipt of 57
// means not printed, 58 leads on to the checks below, and 60 is refused because the register can
// no longer describe receipt 58.
KkmRegisterCheck KkmCompareWithRegister(const KkmPendingReceipt& p, int kind, const KkmLastReceipt& last) {
    const auto refused = [](const QString& why) { return KkmRegisterCheck{KkmRegisterCheck::Refused, why}; };
    if (p.Kind != kind) return refused(QStringLiteral("запись сделана для ККМ другого типа"));
    if (p.Serial != last.Serial)
        return refused(QStringLiteral("заводской номер ККМ %1, а не %2").arg(last.Serial, OneLineText(p.Serial)));
    if (p.Receipt == last.Number + 1) return {KkmRegisterCheck::NotPrinted, QString()};
    if (p.Receipt != last.Number)
        return refused(QStringLiteral("последний чек ККМ — № %1, чек № %2 она не печатала").arg(last.Number).arg(p.Receipt));
    // The total is optional and is dereferenced further down, so its absence has to end the check
    // here.
    if (!last.Total) return refused(QStringLiteral("ККМ не сообщает итог этого чека"));
    // A negative shift number is refused like a closed shift; equality alone would let two
    // negative numbers pass.
    if (last.Shift < 0 || last.Shift != last.CurrentShift)
        return refused(QStringLiteral("смена ККМ, в которой напечатан чек, закрыта"));
    if (last.Refund != p.Refund)
        return refused(last.Refund ? QStringLiteral("ККМ напечатала чек возврата") : QStringLiteral("ККМ напечатала чек продажи"));
    if (*last.Total != p.Total()) return refused(QStringLiteral("итог чека в ККМ %1").arg(last.Total->GroupedText()));
    // Times are counted in days, so 1.0 is 24 hours either way. For a start on the 10th at 09:00,
    // a print time of 08:00 on the 11th is 23 hours off, about 0.96, and passes; 10:00 on the 11th
    // is 25 hours, about 1.04, and is refused. A start that converts to zero or less is refused as
    // well.
    const double started = tdt::FromSqlText(p.Started);
    if (started <= 0 || std::abs(last.PrintedAt - started) > 1.0)
        return refused(QStringLiteral("чек напечатан ККМ %1").arg(tdt::ToSqlDateTime(last.PrintedAt)));
    return {KkmRegisterCheck::Confirmed, QString()};
}

namespace {

// What the base says of a record the register confirmed: empty when its rows may be written, else why not. Code
// is the account's code as stored.
QString CheckAgainstBase(TDbSession& db, const KkmPendingReceipt& p, const KkmLastReceipt& last, QString& code) {
    std::unique_ptr<sql::Dataset> account;
    if (!TLookups(db).FindAcc(account, TLookups::Ret_acc(p.Account.trimmed(), true), QStringLiteral("code")))
        return QStringLiteral("лицевой счет не найден");
    const QString id = account->AsString(QStringLiteral("id"));
    code = account->AsString(QStringLiteral("code"));
    // Every row has to repeat the head of the record, since the rows are what gets inserted. The
    // sign is checked row by row because a matching total is not enough: rows of 500 and -100 add
    // up to 400 and would agree with a register total of 400.
    for (const KkmPayRow& r : p.Rows) {
        if (r.IdOwner != id) return QStringLiteral("строки чека относятся к другому лицевому счету");
        if (r.Slip != p.Receipt || r.Serial != p.Serial || r.DateIns != p.Started || r.Refund != p.Refund ||
            !r.Sum.IsPositive())
            return QStringLiteral("строки записи не совпадают с чеком");
    }
    if (p.Refund) {
        // The payment it returns: of the same account and amount.
        auto paid = db.OpenRead({QStringLiteral("select `idowner`, `sum` from `kkm_pay` where `id`=:id")},
                                {{QStringLiteral("id"), p.RefundedId}});
        // Emptiness is tested first, so no field is read when the refunded payment no longer
        // exists.
        if (paid->IsEmpty() || paid->AsString(QStringLiteral("idowner")) != id ||
            MoneyOf(*paid, QStringLiteral("sum")) != p.Total())
            return QStringLiteral("возвращаемый платеж другого лицевого счета или другой суммы");
    }
    // The register's receipt recorded already under another start time: never a second time.
    auto same = db.OpenRead({QStringLiteral("select count(*) from `kkm_pay`"),
                             QStringLiteral("where `slip`=:slip and `sn_kkm`=:sn and `cod_o` in (:a, :b)"),
                             QStringLiteral(" and `date_ins` between :from and :to")},
                            {{QStringLiteral("slip"), last.Number},
                             {QStringLiteral("sn"), last.Serial},
                             {QStringLiteral("a"), p.Refund ? QStringLiteral("3") : QStringLiteral("1")},
                             {QStringLiteral("b"), p.Refund ? QStringLiteral("3") : QStringLiteral("2")},
                             {QStringLiteral("from"), tdt::ToSqlDateTime(last.PrintedAt - 1.0)},
                             {QStringLiteral("to"), tdt::ToSqlDateTime(last.PrintedAt + 1.0)}});
    // The time range, one day around printing, keeps an older receipt with the same number from
    // counting. A sale is sought as 1 or 2, so a refunded one counts too; for a refund both
    // parameters are 3.
    if (same->AsInteger(0) > 0) return QStringLiteral("чек ККМ с этим номером уже записан");
    return {};
}

// A line for the administrator's list, kept aside on failure with the message shown.
void TellAdministrator(const QString& text) {
    QString error;
    const QString line = tdt::ToSqlDateTime(tdt::Now()) + QStringLiteral(": ") + text;
    if (!AppendCashLine(kUnrecordedName, line, &error))
        ShowError(nullptr, OneLineText(text) + QStringLiteral("\nФайл не записан: ") + error);
}

// Used once the register has confirmed the receipt, so the text may say that it was printed.
// Unconfirmed records go through KeepAside, which words it differently.
void KeepForAdministrator(const KkmPendingReceipt& p, const QString& why) {
    TellAdministrator(p.Describe() + QStringLiteral(" напечатан ") + OneLineText(p.Started) +
                      QStringLiteral(", но не записан в базу данных. ") + why);
}

// The record the register or the base did not confirm: moved aside, named in the administrator's list and the
// day log, and to the cashier; nothing is written to the base.
KkmSettled KeepAside(Tk_DMform& kkm, const KkmPendingReceipt& p, const QString& why) {
    const folderfile::Folder folder = OpenCashDesk();
    QString aside, error;
    // The move comes before the list and the log: if it fails, the record stays pending, and later
    // attempts do not add the same entry again and again.
    if (!folder.MoveAside(kRecordName, &aside, &error)) {
        ShowError(nullptr, QStringLiteral("Запись о чеке не подтверждена ККМ (") + why +
                               QStringLiteral(") и не отложена: ") + error);
        return KkmSettled::Pending;
    }
    const QString what = QStringLiteral("Запись о чеке: ") + p.Describe() + QStringLiteral(" не подтверждена ККМ: ") + why +
                         QStringLiteral(". Платеж не записан");
    TellAdministrator(what + QStringLiteral(", запись отложена: ") + folder.PathOf(aside));
    kkm.WriteOperLog({QStringLiteral("Чек не записан;Чек=%1;ЛицСчет=%2;Сумма=%3;Причина=%4;")
                          .arg(QString::number(p.Receipt), p.Account, p.Total().DecimalText(), why)});
    ShowError(nullptr, what + QStringLiteral(".\nЗапись отложена для администратора: ") + folder.PathOf(aside));
    return KkmSettled::KeptAside;
}

// A refused file stays in place, so each settling ends here as pending until the file is gone. A
// damaged one was already moved by the reader and is only reported, so the next settling does not
// meet it.
KkmSettled ReportUnread(Tk_DMform& kkm, const KkmRecordFile& file) {
    if (file.State == KkmRecordFile::Refused) {
        ShowError(nullptr, QStringLiteral("Запись о печатаемом чеке не прочитана: ") + file.Message +
                               QStringLiteral("\nЧеки не печатаются, пока администратор не уберет этот файл."));
        return KkmSettled::Pending;
    }
    const QString what = QStringLiteral("Запись о печатаемом чеке повреждена и не прочитана. Проверьте по ленте ККМ, "
                                        "записан ли последний чек");
    TellAdministrator(what + QStringLiteral(", запись отложена: ") + file.Message);
    kkm.WriteOperLog({QStringLiteral("Запись о чеке повреждена;Файл=%1;").arg(file.Message)});
    ShowError(nullptr, what + QStringLiteral(".\nЗапись отложена для администратора: ") + file.Message);
    return KkmSettled::KeptAside;
}

}  // namespace

// Pending means that the receipt's fate is still open and its record still in place, so the call
// has to be repeated before another receipt overwrites it. Nothing means there was no record or
// that it proved needless. Recorded, Left and KeptAside are final for this record: written, left
// to the administrator by text, or moved aside as a file.
KkmSettled KkmSettlePendingReceipt(Tk_DMform& kkm, IFiscalDriver* driver) {
    const KkmRecordFile file = KkmReadPendingReceipt();
    if (file.State == KkmRecordFile::None) return KkmSettled::Nothing;
    if (file.State != KkmRecordFile::Found) return ReportUnread(kkm, file);
    KkmPendingReceipt p = file.Record;
    TDbSession& db = kkm.Session();
    try {
        // The base is asked first: when the rows are there, neither the register nor the cashier
        // is needed, and the record is just a leftover of a finished payment.
        if (KkmReceiptRecorded(db, p)) {
            KkmClearPendingReceipt();
            return KkmSettled::Nothing;
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, DbErrorText(e));
        return KkmSettled::Pending;
    }
    // The register is asked whatever the record says, of the kind the workstation has now.
    KkmLastReceipt last;
    QString why;
    switch (KkmReadLastReceipt(kkm, driver, last, why)) {
    // No answer proves nothing about the receipt, so the record stays for another try. A register
    // that answers but cannot report its last receipt will not settle the question, and the record
    // is moved aside.
    case KkmReport::NoAnswer: return KkmSettled::Pending;
    case KkmReport::Unreportable: return KeepAside(kkm, p, why);
    case KkmReport::Answered: break;
    }
    const KkmRegisterCheck check = KkmCompareWithRegister(p, kkm.KkmType(), last);
    // The register's next number is still the one in the record, so no receipt came out and no
    // payment is owed to the base.
    if (check.Verdict == KkmRegisterCheck::NotPrinted) {
        KkmClearPendingReceipt();
        return KkmSettled::Nothing;
    }
    if (check.Verdict == KkmRegisterCheck::Refused) return KeepAside(kkm, p, check.Why);
    QString code;
    try {
        why = CheckAgainstBase(db, p, last, code);
    } catch (const sql::Error& e) {
        ShowError(nullptr, DbErrorText(e));
        return KkmSettled::Pending;
    }
    if (!why.isEmpty()) return KeepAside(kkm, p, why);
    // What the cashier is shown and what is written: the base's account, the register's total, the cashier now.
    p.Account = payment::CodeWithoutZeros(code);
    // Changed in memory only; the file keeps its first author. DateIns is left alone, because
    // KkmReceiptRecorded recognises the receipt by it.
    for (KkmPayRow& r : p.Rows) r.Author = kkm.UserId();

    const QString what = p.Describe() + QStringLiteral(" напечатан, но не записан в базу данных.");
    // Any answer but yes, cancelling included, leaves the receipt to the administrator. The list
    // entry is made before the record is deleted, so a break between the two loses nothing.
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
    const WriteResult written = ExecTransaction(db, [&](sql::Connection& c) {
        // Set again at the start of each run, so a verdict from an earlier run does not linger.
        // The early return below keeps it true, and a receipt recorded meanwhile ends as Recorded.
        claimed = true;
        // Recorded meanwhile (another attempt committed after all): nothing is written twice.
        if (KkmReceiptRecorded(db, p)) return;
        claimed = KkmWriteReceiptRows(kkm, c, p, kkmIds, payIds);
    });
    // The record is kept when the write fails, so the next settling can offer it again.
    if (!written.Ok()) {
        ShowError(nullptr, what + QStringLiteral("\nНе записан: ") + written.Message);
        return KkmSettled::Pending;
    }
    // Deleted only after the transaction has succeeded. If the program stops between the two, the
    // next settling finds the rows in the base and drops the record without writing twice.
    KkmClearPendingReceipt();
    // The transaction succeeded but wrote nothing, because the payment had already been returned.
    // The printed refund receipt then has no row in the base, so it goes on the administrator's
    // list.
    if (!claimed) {
        KeepForAdministrator(p, QStringLiteral("Платеж уже возвращен другим чеком."));
        ShowError(nullptr, what + QStringLiteral("\nПлатеж уже возвращен: сообщение сохранено для администратора."));
        return KkmSettled::Left;
    }
    ShowInfo(nullptr, p.Describe() + QStringLiteral(" записан."));
    return KkmSettled::Recorded;
}

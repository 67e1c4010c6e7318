#include "fiscal/kkm_journal_model.h"

#include "billing/payment_model.h"
#include "common/captions.h"
#include "common/dataset_money.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_operations.h"
#include "fiscal/kkm_receipt_record.h"
#include "fiscal/kkm_records.h"
#include "fiscal/kkm_shift_sums.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <utility>

namespace {

const QString kWaitSums = QStringLiteral("Пожалуйста подождите! Идет подсчет итога реестра платежей...");
const QString kWaitRegister = QStringLiteral("Пожалуйста подождите! Идет обмен с ККМ...");

// The refund was stopped inside its transaction, which rolls back: the payment was refunded meanwhile, or the
// register did not close the receipt.
struct RefundStopped {};

}  // namespace

const QString KkmJournalModel::kNotAnswering = QStringLiteral("Ошибка: ККМ не отвечает на запросы программы");
const QString KkmJournalModel::kNotRefundable =
    QStringLiteral("ВОЗВРАТ оформляется на ПЛАТЕЖ пустым Статусом документа");
const QString KkmJournalModel::kRefunded = QStringLiteral("Возврат оформлен");

// ---------------------------------------------------------------- the grid

QString KkmStatusText(qint64 status) {
    if (status == 99) return QStringLiteral("Недооформлен");
    if (status < 50) return {};
    return QStringLiteral("Не оформлен");
}

QString KkmOperationText(const QString& codO, qint64 slipStorno) {
    if (codO == u"1") return QStringLiteral("Платеж");
    if (codO == u"2") return QStringLiteral("Оф.возврат");
    if (codO == u"3") return QStringLiteral("Возврат, чек=") + QString::number(slipStorno);
    return {};
}

TGridColumns KkmJournalGrid::JournalColumns() {
    auto col = [](const char* caption, const char* field, int width, quint8 align) {
        TGridColumn c;
        c.Caption = QString::fromUtf8(caption);
        c.Fields = {QLatin1String(field)};
        c.Width = width;
        c.Align = align;
        return c;
    };
    return {col("№ документа", "slip", 80, 2),   col("Статус", "status", 50, 0),
            col("Операция", "cod_o", 120, 0),     col("Лицевой счет", "code", 80, 2),
            col("ФИО", "fio", 200, 0),            col("Сумма", "sum", 80, 2),
            col("Время", "date", 60, 2),          col("Вид платежа", "ServiceName", 130, 0),
            col("Получатель", "OrgName", 180, 0)};
}

QVariant KkmJournalGrid::data(const QModelIndex& index, int role) const {
    const sql::Dataset* ds = Dataset();
    if (role != Qt::DisplayRole || !ds || !index.isValid() || index.row() >= ds->RecordCount())
        return TDatasetModel::data(index, role);
    const int row = index.row();
    auto field = [&](const char* name) { return ds->FieldIndex(QLatin1String(name)); };
    switch (index.column()) {
    case ColStatus: return KkmStatusText(ds->AsIntegerAt(row, field("status")));
    case ColOperation:
        return KkmOperationText(ds->AsStringAt(row, field("cod_o")), ds->AsIntegerAt(row, field("slip_storno")));
    case ColTime: return FormatDateTime(QStringLiteral("hh:nn:ss"), ds->AsDateTimeAt(row, field("date")));
    default: return TDatasetModel::data(index, role);
    }
}

// ---------------------------------------------------------------- the window's state

KkmJournalModel::KkmJournalModel(Tk_DMform& kkm) : kkm_(kkm) { grid_.SetColumns(KkmJournalGrid::JournalColumns()); }

KkmJournalModel::~KkmJournalModel() { grid_.SetDataset(nullptr); }

void KkmJournalModel::Notify() {
    if (Changed) Changed();
}

void KkmJournalModel::OpenList(double day) {
    day_ = tdt::DateOf(day);
    grid_.SetDataset(nullptr);
    // The rows with the names the grid and the refund use (the account's code, the service and the recipient).
    rows_ = kkm_.Session().OpenRead(
        {QStringLiteral("select `kkm_pay`.*,"), QStringLiteral("`accounts`.`code` as `code`,"),
         QStringLiteral("`services`.`name`  as `ServiceName`,"),
         QStringLiteral("`org`.`name`  as `OrgName`"), QStringLiteral("from `kkm_pay`"),
         QStringLiteral("left join `accounts` on (`accounts`.`id` = `kkm_pay`.`idowner`) "),
         QStringLiteral("left join `services` on (`kkm_pay`.`Service` = `services`.`id`) "),
         QStringLiteral("left join `org` on (`kkm_pay`.`org` = `org`.`id`) "),
         QStringLiteral("where ") + KkmDayCondition(), QStringLiteral("order by `SLIP`, `kkm_pay`.`id`")},
        KkmDayParams(day_));
    grid_.SetDataset(rows_.get());
    row_ = rows_->IsEmpty() ? -1 : 0;
}

void KkmJournalModel::SetCaption(double day) {
    caption_ = QStringLiteral("Список платежей за ") + FormatDateTime(QStringLiteral("dd.mm.yyyy"), day) +
               QStringLiteral(" (компьютер №") + QString::number(kkm_.State.ComputerId) + QStringLiteral(") ") +
               shiftText_;
}

bool KkmJournalModel::RefundEnabled() const {
    return registerReady_ && rows_ && row_ >= 0 && row_ < rows_->RecordCount() &&
           rows_->AsStringAt(row_, rows_->FieldIndex(QStringLiteral("cod_o"))) == u"1";
}

void KkmJournalModel::Prepare() {
    KkmState& s = kkm_.State;
    // 1.-3.
    stateText_.clear();
    shiftText_ = tdt::DateOf(kkm_.SettingDate(kkmkeys::DtWork)) != tdt::DateOf(kkm_.SettingDate(kkmkeys::DtEnd))
                     ? QStringLiteral("Смена открыта")
                     : QStringLiteral("Смена закрыта");
    registerReady_ = false;
    OpenList(s.ShiftDate);
    // 4.
    caption_ = kWaitSums;
    Notify();
    caption_ = kWaitRegister;
    Notify();
    // 5.
    if (!KkmCheckShift(kkm_, GetDriver(kkm_, driver_), true)) {
        stateText_ = kNotAnswering;
        SetCaption(day_);
        Notify();
        return;
    }
    stateText_ = s.DeviceText;
    registerReady_ = !s.NeedCloseShift;
    // A receipt left printed but unrecorded by an earlier run is named to the cashier.
    if (KkmSettlePendingReceipt(kkm_, GetDriver(kkm_, driver_)) == KkmSettled::Recorded) OpenList(day_);
    // The check may have moved the shift to another day (a new day's shift): the list shows the shift's day, which
    // the caption names.
    if (tdt::DateOf(s.ShiftDate) != day_) OpenList(s.ShiftDate);
    SetCaption(s.ShiftDate);
    Notify();
}

void KkmJournalModel::ListDay(double day) {
    OpenList(day);
    SetCaption(day_);
    Notify();
}

void KkmJournalModel::SetCurrentRow(int row) {
    row_ = rows_ && row >= 0 && row < rows_->RecordCount() ? row : -1;
    Notify();
}

ModelResult<KkmJournalModel::TRefundQuestion> KkmJournalModel::PrepareRefund() {
    KkmState& s = kkm_.State;
    after_ = AfterRefund::Nothing;
    preparedRow_ = -1;
    if (!rows_ || row_ < 0 || row_ >= rows_->RecordCount()) return WriteResult::AlreadyShown();
    const sql::Dataset& ds = *rows_;
    auto text = [&](const char* name) { return ds.AsStringAt(row_, ds.FieldIndex(QLatin1String(name))); };
    auto number = [&](const char* name) { return ds.AsIntegerAt(row_, ds.FieldIndex(QLatin1String(name))); };

    // 1.
    if (number("status") >= 50 || text("cod_o") != u"1") return WriteResult::Refusal(kNotRefundable);

    // 2.-3. The register and the shift first, as the window checks them when it opens: a Z-report taken since
    // starts the new shift, into which the refund goes; a shift of an earlier day still open takes no refund.
    if (!KkmCheckShift(kkm_, GetDriver(kkm_, driver_), true)) {
        stateText_ = kNotAnswering;
        registerReady_ = false;
        Notify();
        return WriteResult::AlreadyShown();
    }
    stateText_ = s.DeviceText;
    if (s.NeedCloseShift) {
        registerReady_ = false;
        Notify();
        return WriteResult::AlreadyShown();
    }
    // A receipt left printed but unrecorded is settled before another is printed.
    if (KkmSettlePendingReceipt(kkm_, GetDriver(kkm_, driver_)) == KkmSettled::Pending)
        return WriteResult::AlreadyShown();

    // 4.-5. The shift's sums against the register's: a difference is a warning only.
    if (KkmDaySums(kkm_, GetDriver(kkm_, driver_)) != 0)
        return WriteResult::Refusal(QStringLiteral("Ошибка при попытке сверки ККМ и реестра платежей"));
    TRefundQuestion asked;
    if (KkmSumsDiffer(ReadShiftSums(kkm_, CurrentShiftKey(kkm_)), s.DaySales - s.DayReturns, s.DayReturns))
        asked.Warning = KkmMismatchText();

    // 6.
    asked.Question = QStringLiteral(" Вы  действительно хотите оформить ВОЗВРАТ ?") + QStringLiteral("\n\r") +
                     QStringLiteral(" (платеж № ") + QString::number(number("slip")) + QStringLiteral(", сумма ") +
                     FormatMoneyText(text("sum"), 2, 1) + QStringLiteral(") ");
    preparedRow_ = row_;
    return asked;
}

ModelResult<> KkmJournalModel::Refund() {
    KkmState& s = kkm_.State;
    after_ = AfterRefund::Nothing;
    if (!rows_ || row_ < 0 || row_ >= rows_->RecordCount() || preparedRow_ != row_) return WriteResult::AlreadyShown();
    preparedRow_ = -1;
    const sql::Dataset& ds = *rows_;
    auto text = [&](const char* name) { return ds.AsStringAt(row_, ds.FieldIndex(QLatin1String(name))); };
    auto number = [&](const char* name) { return ds.AsIntegerAt(row_, ds.FieldIndex(QLatin1String(name))); };
    const qint64 id = number("id");
    const qint64 slip = number("slip");

    // 7.
    s.SaleTime = tdt::Now();
    IFiscalDriver* driver = GetDriver(kkm_, driver_);
    s.ReceiptNumber = KkmReceiptNumber(kkm_, driver);
    if (s.ReceiptNumber == kNoKkmReceiptNumber)
        return WriteResult::Refusal(QStringLiteral("Ошибка при определении номера чека!!!"));

    // 8. The one line of the refund receipt.
    Tk_Plat line;
    line.Service = quint16(number("service"));
    line.Name = text("ServiceName");
    line.Sum = MoneyAt(ds, row_, ds.FieldIndex(QStringLiteral("sum")));
    line.ScodPlat = quint16(number("scod_plat"));
    line.DocType = quint8(number("doctype"));
    line.Section = quint8(number("section"));
    s.Lines[0] = line;
    s.LineCount = 1;
    s.Org = quint16(number("org"));
    s.SaleLines[0] = line;
    s.SaleLineCount = 1;
    struct ClearSale {
        KkmState& s;
        ~ClearSale() { s.SaleLineCount = 0; }
    } clearSale{s};

    const double paidAt = ds.AsDateTimeAt(row_, ds.FieldIndex(QStringLiteral("date")));
    // The account as the payment's receipt and log write it: the code without its leading zeros.
    const QString account = payment::CodeWithoutZeros(text("code"));
    const QString fio = text("fio");
    const QString address = text("address");
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    KkmPayRow refund;
    refund.Refund = true;
    refund.IdOwner = text("idowner");
    refund.Date = now;
    refund.TimeStorno = FormatDateTime(QStringLiteral("hh:nn:ss"), paidAt);
    refund.Sum = line.Sum;
    refund.Service = line.Service;
    refund.Org = s.Org;
    refund.Slip = s.ReceiptNumber;
    refund.SlipStorno = slip;
    refund.Serial = s.Serial;
    refund.IdComp = s.ComputerId;
    refund.DocType = line.DocType;
    refund.NSh = s.ShiftNumber;
    refund.Section = line.Section;
    refund.ScodPlat = line.ScodPlat;
    refund.Fio = fio;
    refund.Address = address;
    refund.DateIns = now;
    refund.Author = kkm_.UserId();
    const bool workingMonth = IsNotBeforeWorkPeriod(kkm_.Session().Month().WorkDate, paidAt);
    const QString orgName = kkm_.OrganisationName();

    KkmPendingReceipt record;
    record.Refund = true;
    record.Receipt = s.ReceiptNumber;
    record.Kind = kkm_.KkmType();
    record.Serial = s.Serial;
    record.Account = account;
    record.Started = now;
    record.Rows.push_back(refund);
    record.Names << line.Name;
    record.RefundedId = id;
    record.WorkingMonth = workingMonth;

    // 9.-10. One change: claim the payment, write the refund row, drop the payment's `pay` row, print the refund
    // receipt; the commit follows the register's close.
    bool claimed = true;
    bool printed = false;
    bool registerFailed = false;
    QString stopped;  // why the refund was stopped inside its transaction
    WriteResult written = WriteResult::AlreadyShown();
    try {
        written = ExecTransaction(kkm_.Session(), [&](sql::Connection& c) {
            QList<qint64> kkmIds, payIds;
            claimed = KkmWriteReceiptRows(kkm_, c, record, kkmIds, payIds);
            if (!claimed) throw RefundStopped{};
            // From here on the body is never run again: a second run would print a second receipt.
            c.MarkOutsideEffect();
            QString recordError;
            if (!KkmWritePendingReceipt(record, recordError))
                throw sql::Error(0, QStringLiteral("Запись о печатаемом чеке не сохранена: ") + recordError);
            int result = -1;
            switch (kkm_.KkmType()) {
            case kKkmAtol: result = AtolSale(kkm_, driver, 2, orgName, account, fio, address); break;
            case kKkmShtrih: result = ShtrihSale(kkm_, driver, 2, orgName, account, fio, address); break;
            case kKkmTest: result = KkmTestSale(kkm_, 1, orgName, account, fio, address); break;
            default: break;
            }
            if (result != 0) throw RefundStopped{};
            printed = true;
        });
    } catch (const RefundStopped&) {
        registerFailed = claimed;
        stopped = claimed ? QStringLiteral("Возврат не оформлен") : kNotRefundable;
        // Refunded meanwhile at another desk: the list shows it so after the message.
        if (!claimed) after_ = AfterRefund::List;
    } catch (const FiscalAbort&) {
        registerFailed = true;
    }
    const bool committed = written.Ok();
    if (committed) KkmClearPendingReceipt();
    // The log keeps a refund the register printed, also one whose rows could not be committed; written after the
    // commit, so no message waits inside the open transaction.
    if (printed) kkm_.WriteOperLog(KkmReceiptLogLines(record));
    if (registerFailed) {
        // Whether the register printed after all its receipt number tells, after the message.
        after_ = AfterRefund::Settle;
        return stopped.isEmpty() ? WriteResult::AlreadyShown() : WriteResult::Refusal(stopped);
    }
    if (!stopped.isEmpty()) return WriteResult::Refusal(stopped);
    if (!committed) {
        if (printed) {
            after_ = AfterRefund::SettleAndList;
            return WriteResult::Refusal(QStringLiteral("Чек возврата № %1 на сумму %2 напечатан, но не записан: ")
                                            .arg(s.ReceiptNumber)
                                            .arg(line.Sum.FixedText()) +
                                        written.Message);
        }
        if (written.Refused()) {
            KkmClearPendingReceipt();
            return WriteResult::Refusal(kkm_.Shell().GetLangItem(QStringLiteral("ErrAddTableEntries")) +
                                        QStringLiteral(" \"kkm_pay\".") + CapError + u' ' + written.Message);
        }
        return written;
    }

    // The list is read again with the payment marked; the cursor stays on it (the refund row comes last: its
    // receipt number is the day's largest).
    const int refundedRow = row_;
    OpenList(day_);
    if (refundedRow < rows_->RecordCount()) row_ = refundedRow;
    SetCaption(day_);
    Notify();
    return ModelResult<>::Done();
}

void KkmJournalModel::FinishRefund() {
    const AfterRefund after = std::exchange(after_, AfterRefund::Nothing);
    if (after == AfterRefund::Settle || after == AfterRefund::SettleAndList)
        KkmSettlePendingReceipt(kkm_, GetDriver(kkm_, driver_));
    if (after == AfterRefund::List || after == AfterRefund::SettleAndList) ListDay(day_);
}

#include "fiscal/kkm_payment_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/records.h"
#include "database/write_exec.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "fiscal/kkm_receipt_record.h"
#include "fiscal/kkm_records.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/document.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <cstdlib>

namespace kkmpay {

namespace {

// The register answered but did not close the receipt: the change is rolled back.
struct SaleNotClosed {};

}  // namespace

QString ShiftCaption(double shiftDate, int computerId) {
    return QStringLiteral("Прием платежей за ") + DateToStr(shiftDate) + QStringLiteral(" (компьютер №") +
           QString::number(computerId) + u')';
}

// ---- services and places

QStringList KkmPayServicesLines() {
    return {QStringLiteral("select * from `services`"),
            QStringLiteral("where (`flag_pay`=1 or `flag_sum`=1 or `flag_pen`=1) and (`flag_on`=1) and (`flag_kkm`=1)"),
            QStringLiteral("order by `id`")};
}

std::vector<payment::TPayService> ReadKkmPayServices(Tk_DMform& kkm) {
    return kkm.ReadPayServices(KkmPayServicesLines());
}

QStringList KkmPlacesLines() {
    return {QStringLiteral("select * from `orgpay`"), QStringLiteral("where `parent`=0"), QStringLiteral("order by `id`")};
}

std::vector<TPlace> ReadKkmPlaces(TDbSession& db) {
    std::vector<TPlace> places;
    auto ds = db.OpenRead(KkmPlacesLines());
    for (ds->First(); !ds->Eof(); ds->Next())
        places.push_back({static_cast<int>(ds->AsInteger(QStringLiteral("id"))), ds->AsString(QStringLiteral("name"))});
    return places;
}

// ---- the amounts

TAmountCheck CheckAmount(qint64 amount, bool penaltyService, qint64 penalty) {
    if (amount < 0) return TAmountCheck::Negative;
    if (!penaltyService || amount == 0) return TAmountCheck::Ok;
    switch (payment::CheckPenaltyAmount(amount, penalty)) {
        case payment::TPenaltyCheck::NoPenalty: return TAmountCheck::NoPenalty;
        case payment::TPenaltyCheck::AbovePenalty: return TAmountCheck::AbovePenalty;
        default: return TAmountCheck::Ok;
    }
}

QString AmountCheckText(TAmountCheck check, qint64 amount, qint64 penalty) {
    switch (check) {
        case TAmountCheck::Negative: return kNegativeAmount;
        case TAmountCheck::NoPenalty: return kNoPenalty;
        case TAmountCheck::AbovePenalty:
            return QStringLiteral("Введенная Вами сумма ") + Money(amount).GroupedText() + u'\r' +
                   QStringLiteral("больше, чем сумма пени = ") + Money(penalty).GroupedText();
        case TAmountCheck::Ok: break;
    }
    return {};
}

bool AmountRefused(TAmountCheck check) { return check == TAmountCheck::Negative || check == TAmountCheck::NoPenalty; }

qint64 ChangeOf(qint64 received, qint64 total) { return received > total ? received - total : 0; }

// ---- the paper receipt

QString OpeningBalanceText(qint64 kopecks) {
    const QString fixed =
        kopecks == 0 ? QString() : Money(kopecks).Abs().FixedText();
    const QString word = kopecks < 0   ? QStringLiteral("долг")
                         : kopecks > 0 ? QStringLiteral("переплата")
                                       : QStringLiteral("сальдо");
    return fixed + u' ' + word;
}

std::vector<TReceiptField> PaperReceiptFields(const TPaperReceipt& r) {
    QString names, amounts;
    qint64 total = 0;
    for (const payment::TPaymentLine& line : r.Lines) {
        names += line.Name.toUpper() + u'\r';
        amounts += Money(line.Kopecks).GroupedText() + u'\r';
        total += line.Kopecks;
    }
    return {{QStringLiteral("МесяцРасчета"), r.Month, 3},
            {QStringLiteral("НазваниеОрг"), r.OrgName, 3},
            {QStringLiteral("ЛицСчет"), r.Code, 3},
            {QStringLiteral("ФИОквар"), r.Owner, 3},
            {QStringLiteral("АдресКвар"), r.Address, 3},
            {QStringLiteral("КолПрож"), r.Residents, 3},
            {QStringLiteral("ОбщПлощ"), r.SpaceTotal, 3},
            {QStringLiteral("СальдоНаНачало"), OpeningBalanceText(r.Opening), 3},
            {QStringLiteral("ДатаПлатежа"), r.PayDate, 6},
            {QStringLiteral("ВремяПлатежа"), r.PayTime, 3},
            {QStringLiteral("СписокУслуг"), names, 3},
            {QStringLiteral("СписокОплСум"), amounts, 3},
            {QStringLiteral("СуммаПлатежаВсего"), Money(total).GroupedText(), 3},
            {QStringLiteral("СуммаПлатежаПрописью"), Money(total).Words(), 3},
            {QStringLiteral("ИмяКассира"), r.Cashier, 3}};
}

void FillPaperReceipt(richdoc::Document& doc, const TPaperReceipt& receipt) {
    for (const TReceiptField& f : PaperReceiptFields(receipt)) richdoc::ReplaceText(doc, f.Name, f.Value, f.Count);
}

// ---- the model

TKkmPaymentModel::TKkmPaymentModel(Tk_DMform& kkm)
    : kkm_(kkm), db_(kkm.Session()), account_(kkm.NewPaymentAccount()) {}

TKkmPaymentModel::~TKkmPaymentModel() = default;

QString TKkmPaymentModel::Lang(const QString& key) const { return db_.Shell().GetLangItem(key); }

void TKkmPaymentModel::Prepare() {
    services_ = ReadKkmPayServices(kkm_);
    fixedPlace_ = kkm_.SettingInt(kkmkeys::PayCash);
    if (fixedPlace_ > 0) {
        places_.clear();
        place_ = fixedPlace_;
    } else {
        places_ = ReadKkmPlaces(db_);
        place_ = places_.empty() ? 0 : places_.front().Id;
    }
}

void TKkmPaymentModel::SetPlace(int id) {
    if (fixedPlace_ <= 0) place_ = id;
}

TKkmPaymentModel::TOpening TKkmPaymentModel::Open(IFiscalDriver* driver) {
    KkmState& s = kkm_.State;
    s.Org = 1;
    s.OrgName = kkm_.OrganisationName();
    if (CheckShift(driver)) KkmSettlePendingReceipt(kkm_, driver);
    return opening_;
}

bool TKkmPaymentModel::SettlePending(IFiscalDriver* driver) {
    const KkmSettled settled = KkmSettlePendingReceipt(kkm_, driver);
    return settled == KkmSettled::Recorded || settled == KkmSettled::Left || settled == KkmSettled::KeptAside;
}

bool TKkmPaymentModel::CheckShift(IFiscalDriver* driver) {
    KkmState& s = kkm_.State;
    receiptAllowed_ = false;
    TOpening o;
    if (!KkmCheckShift(kkm_, driver, true)) {
        o.State = kNoAnswer;
        opening_ = o;
        return false;
    }
    o.Answered = true;
    o.State = s.DeviceText;
    o.Date = s.ShiftDate;
    o.Caption = ShiftCaption(s.ShiftDate, s.ComputerId);
    o.ReceiptAllowed = kkm_.SettingInt(kkmkeys::ShWork) != kkm_.SettingInt(kkmkeys::ShEnd) && !s.NeedCloseShift;
    receiptAllowed_ = o.ReceiptAllowed;
    opening_ = o;
    return true;
}

// ---- the account

bool TKkmPaymentModel::FindAccount(const QString& typed) {
    address_.clear();
    if (!account_->Find(typed)) return false;
    const sql::Dataset& a = *account_->Row();
    address_ = a.AsString(QStringLiteral("street")) + u' ' + a.AsString(QStringLiteral("home")) +
               a.AsString(QStringLiteral("home_alpha")) + u'-' + a.AsString(QStringLiteral("flat")) +
               a.AsString(QStringLiteral("flat_alpha"));
    return true;
}

bool TKkmPaymentModel::Details() const { return kkm_.SettingInt(kkmkeys::PayInfo) != 0; }

void TKkmPaymentModel::FlipDetails() { kkm_.SetSetting(kkmkeys::PayInfo, Details() ? 0 : 1); }

QString TKkmPaymentModel::SummaryHtml(qint64 postedSum) {
    if (!account_->Found()) return {};
    if (postedSum == 0) account_->ReadCharges();
    const bool details = Details();
    account_->ReadCard(details);
    // The flat of this window's address carries its letter.
    const sql::Dataset& a = *account_->Row();
    account_->Card().Flat = a.AsString(QStringLiteral("flat")) + a.AsString(QStringLiteral("flat_alpha"));
    return payment::CardHtml(account_->Card(), details, postedSum, true);
}

qint64 TKkmPaymentModel::Penalty() { return account_->Penalty(); }

// ---- the receipt

std::vector<payment::TPaymentLine> TKkmPaymentModel::LinesOf(const std::vector<std::pair<int, qint64>>& amounts) const {
    std::vector<payment::TPaymentLine> lines;
    for (const auto& [service, kopecks] : amounts) {
        if (kopecks == 0) continue;
        QString name;
        for (const payment::TPayService& s : services_)
            if (s.Id == service) name = s.Name;
        lines.push_back({service, name, kopecks});
    }
    return lines;
}

TReceiptResult TKkmPaymentModel::Issue(IFiscalDriver* driver, const QString& typedCode, const QString& dateText,
                                       const std::vector<std::pair<int, qint64>>& amounts, qint64 received) {
    TReceiptResult r;
    // The server is gone: that check has said so.
    if (!db_.ServerAlive()) return r;
    if (!account_->Found() || !receiptAllowed_) return r;
    const std::vector<payment::TPaymentLine> lines = LinesOf(amounts);
    if (lines.empty()) {
        r.Error = Lang(QStringLiteral("NoAmounts!!!"));
        r.Focus = TFocus::Account;
        return r;
    }
    // The checks of leaving the fields hold here too: Ctrl+Enter issues without leaving the field.
    qint64 penalty = -1;
    for (const payment::TPaymentLine& line : lines) {
        bool penaltyService = false;
        for (const payment::TPayService& s : services_)
            if (s.Id == line.Service) penaltyService = s.Penalty;
        if (penaltyService && line.Kopecks > 0 && penalty < 0) penalty = Penalty();
        const TAmountCheck check = CheckAmount(line.Kopecks, penaltyService, penalty);
        if (AmountRefused(check)) {
            r.Error = AmountCheckText(check, line.Kopecks, penalty);
            r.Focus = TFocus::Amount;
            r.Service = line.Service;
            return r;
        }
    }
    double payDate = 0;
    switch (payment::CheckPaymentDate(dateText, payDate)) {
        case payment::TDateCheck::NotADate:
            r.Error = CapWrongDate + QStringLiteral("!!!");
            r.Focus = TFocus::Date;
            return r;
        case payment::TDateCheck::BeforeWorkMonth:
            r.Error = Lang(QStringLiteral("PayDateNoLessCurrentDate!!!"));
            r.Focus = TFocus::Date;
            return r;
        case payment::TDateCheck::Ok: break;
    }
    if (lines.size() > static_cast<size_t>(kKkmMaxLines)) {
        r.Error = kTooManyLines;
        r.Focus = TFocus::Button;
        return r;
    }
    // The shift as the window checks it when it opens: a Z-report taken since (in another window) starts the new
    // shift with its start row here, so the receipt goes into it. Then a receipt left printed but unrecorded.
    if (!CheckShift(driver)) {
        r.Error = kNoAnswer;
        return r;
    }
    if (!receiptAllowed_ || KkmSettlePendingReceipt(kkm_, driver) == KkmSettled::Pending) return r;
    return Post(driver, typedCode, payDate, lines, received);
}

TReceiptResult TKkmPaymentModel::Post(IFiscalDriver* driver, const QString& typedCode, double payDate,
                                      const std::vector<payment::TPaymentLine>& lines, qint64 received) {
    TReceiptResult r;
    KkmState& s = kkm_.State;
    s.LineCount = 0;
    qint64 total = 0;
    for (const payment::TPaymentLine& line : lines) {
        Tk_Plat& p = s.Lines[s.LineCount++];
        p = Tk_Plat();
        p.Service = p.ScodPlat = static_cast<quint16>(line.Service);
        p.Name = line.Name;
        p.Sum = Money(line.Kopecks);
        p.DocType = 0;
        p.Section = 1;
        total += line.Kopecks;
    }
    s.SaleLines = s.Lines;
    s.SaleLineCount = s.LineCount;
    s.SaleTime = tdt::Now();

    const int receipt = KkmReceiptNumber(kkm_, driver);
    if (receipt == -1) {
        r.Error = kNoReceiptNumber;
        r.Focus = TFocus::Button;
        return r;
    }
    s.ReceiptNumber = receipt;
    r.Receipt = receipt;
    r.Total = total;

    const QString account = payment::CodeWithoutZeros(typedCode);
    const double now = tdt::Now();
    const QString payDateTime = DateTimeToSQL(payDate, tdt::TimeOf(now));
    const QString nowText = tdt::ToSqlDateTime(now);
    const int author = kkm_.UserId();
    const int kind = kkm_.KkmType();

    // What is about to be printed, kept on disk until the rows are committed.
    KkmPendingReceipt record;
    record.Receipt = receipt;
    record.Kind = kind;
    record.Serial = s.Serial;
    record.Account = account;
    record.TypedCode = typedCode;
    record.PayDate = payDate;
    record.PayTime = tdt::TimeOf(now);
    record.Started = nowText;
    for (const payment::TPaymentLine& line : lines) {
        KkmPayRow row;
        row.IdOwner = account_->Id();
        row.Date = payDateTime;
        row.Sum = Money(line.Kopecks);
        row.Service = line.Service;
        row.Org = s.Org;
        row.Place = place_;
        row.Slip = receipt;
        row.Serial = s.Serial;
        row.IdComp = s.ComputerId;
        row.DocType = 0;
        row.NSh = s.ShiftNumber;
        row.Section = 1;
        row.ScodPlat = line.Service;
        row.Status = 0;
        row.Fio = account_->Holder();
        row.Address = address_;
        row.DateIns = nowText;
        row.Author = author;
        record.Rows.push_back(row);
        record.Names << line.Name;
    }

    QString failedTable;
    bool printed = false;
    bool recordFailed = false;
    QList<qint64> kkmIds, payIds;
    WriteResult written = WriteResult::AlreadyShown();
    try {
        written = ExecTransaction(db_, [&](sql::Connection& c) {
            // Before anything is printed: a month the base has closed takes no receipt.
            CheckMonthOpen(db_, c, payDate, Lang(QStringLiteral("PayDateNoLessCurrentDate!!!")));
            KkmWriteReceiptRows(kkm_, c, record, kkmIds, payIds, &failedTable);
            for (int i = 0; i < s.LineCount; ++i) s.Lines[i].IdKkm = kkmIds.value(i);

            // From here on the body is never run again: a second run would print a second receipt.
            c.MarkOutsideEffect();
            QString recordError;
            if (!KkmWritePendingReceipt(record, recordError)) {
                recordFailed = true;
                throw sql::Error(0, QStringLiteral("Запись о печатаемом чеке не сохранена: ") + recordError);
            }
            int result = 0;
            switch (kind) {
                case kKkmAtol: result = AtolSale(kkm_, driver, 1, s.OrgName, account, account_->Holder(), address_, received); break;
                case kKkmShtrih: result = ShtrihSale(kkm_, driver, 0, s.OrgName, account, account_->Holder(), address_, received); break;
                case kKkmTest: result = KkmTestSale(kkm_, 0, s.OrgName, account, account_->Holder(), address_); break;
                default: result = -1; break;
            }
            if (result != 0) throw SaleNotClosed();
            printed = true;
        });
    } catch (const FiscalAbort&) {
        // The register said what failed; nothing was written. Whether it printed after all its receipt number tells.
        r.Outcome = TOutcome::RegisterFailed;
        KkmSettlePendingReceipt(kkm_, driver);
        return r;
    } catch (const TClosedMonth& e) {
        r.Outcome = TOutcome::DatabaseFailed;
        r.Error = e.Refusal;
        r.Focus = TFocus::Date;
        return r;
    } catch (const SaleNotClosed&) {
        r.Outcome = TOutcome::RegisterFailed;
        r.Error = kNotPosted;
        KkmSettlePendingReceipt(kkm_, driver);
        return r;
    }
    const bool ok = written.Ok();
    const QString& error = written.Message;
    if (ok) KkmClearPendingReceipt();
    // The day log follows the commit (or its failure): no message waits inside the open transaction.
    if (printed) kkm_.WriteOperLog(KkmReceiptLogLines(record));
    if (ok) {
        r.Outcome = TOutcome::Posted;
        r.KkmIds = kkmIds;
        r.PayIds = payIds;
        s.SaleLineCount = 0;
        return r;
    }
    if (printed) {
        // The record stays: the cashier is asked to record the receipt (KkmSettlePendingReceipt).
        r.Outcome = TOutcome::NotRecorded;
        r.Error = QStringLiteral("Чек № %1 (строк: %2, на сумму %3) напечатан, но не записан в базу данных: ")
                      .arg(receipt)
                      .arg(lines.size())
                      .arg(Money(total).GroupedText()) +
                  error;
        return r;
    }
    if (!recordFailed) KkmClearPendingReceipt();
    r.Outcome = TOutcome::DatabaseFailed;
    r.Error = recordFailed ? error
                           : Lang(QStringLiteral("ErrAddTableEntries")) + QStringLiteral(" \"") +
                                 (failedTable.isEmpty() ? QStringLiteral("kkm_pay") : failedTable) + QStringLiteral("\". ") + CapError + u' ' + error;
    return r;
}

std::unique_ptr<richdoc::Document> TKkmPaymentModel::PaperReceipt(const QString& dateText,
                                                                  const std::vector<std::pair<int, qint64>>& amounts) {
    QByteArray bytes;
    if (!TTemplates(db_).LoadTemplate(QStringLiteral("kkm_kv"), QStringLiteral("temp"), bytes)) return nullptr;
    auto doc = std::make_unique<richdoc::Document>();
    const richdoc::LoadResult loaded = richdoc::LoadDocument(bytes, *doc);
    if (!loaded.ok) {
        ShowError(nullptr, loaded.error);
        return nullptr;
    }
    TPaperReceipt r;
    r.Month = MonthYearText(0, db_.Month().WorkDate);
    r.OrgName = kkm_.State.OrgName.isEmpty() ? kkm_.OrganisationName() : kkm_.State.OrgName;
    r.Code = AccountCode();
    r.Owner = account_->Holder();
    r.Address = address_;
    if (const sql::Dataset* a = account_->Row()) {
        r.Residents = a->AsString(QStringLiteral("num_act"));
        r.SpaceTotal = a->AsString(QStringLiteral("space_total"));
    }
    r.Opening = account_->Card().Opening;
    r.PayDate = dateText;
    r.PayTime = FormatDateTime(QStringLiteral("hh:nn:ss"), tdt::Now());
    r.Lines = LinesOf(amounts);
    r.Cashier = kkm_.State.CashierName;
    FillPaperReceipt(*doc, r);
    return doc;
}

}  // namespace kkmpay

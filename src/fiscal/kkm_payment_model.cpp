/*
 * Takes payments on a cash register: it finds the account, checks the amounts and date, sells the
 * receipt, writes its rows to the database and fills the paper receipt template. The free
 * functions hold rules that need no model; the model adds the account, the services, the place and
 * the shift permission. Prepare loads the choices, Open checks the shift and settles a receipt
 * left over, FindAccount picks the payer, and Issue repeats the checks before Post sells. KkmState
 * is shared with the register operations: Post puts the lines there and the sale operation sells
 * them. Post prints inside an open transaction, and a pending record on disk covers the time
 * between printing and commit.
 */
#include "fiscal/kkm_payment_model.h"

#include "common/captions.h"
#include "common/dates.h"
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
#include <optional>

namespace kkmpay {

QString ShiftCaption(double shiftDate, int computerId) {
    return QStringLiteral("Прием платежей за ") + DateToStr(shiftDate) + QStringLiteral(" (компьютер №") +
           QString::number(computerId) + u')';
}

// ---- services and places

QStringList KkmPayServicesLines() {
    // A service needs at least one of the three payment flags, and must also have both flag_on and
    // flag_kkm set.
    return {QStringLiteral("select * from `services`"),
            QStringLiteral("where (`flag_pay`=1 or `flag_sum`=1 or `flag_pen`=1) and (`flag_on`=1) and (`flag_kkm`=1)"),
            QStringLiteral("order by `id`")};
}

std::vector<payment::TPayService> ReadKkmPayServices(Tk_DMform& kkm) {
    return kkm.ReadPayServices(KkmPayServicesLines());
}

QStringList KkmPlacesLines() {
    // Rows with a parent are left out. The order by id also decides the default, because Prepare
    // takes the first place read.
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

TAmountCheck CheckAmount(Money amount, bool penaltyService, Money penalty) {
    // The sign is tested before anything else, for ordinary and penalty services alike. Zero then
    // passes even on a penalty service, so the penalty matters only for a positive amount: -5
    // gives Negative, 0 gives Ok, and 100 on an ordinary service gives Ok whatever the penalty is.
    if (amount.IsNegative()) return TAmountCheck::Negative;
    if (!penaltyService || amount.IsZero()) return TAmountCheck::Ok;
    switch (payment::CheckPenaltyAmount(amount, penalty)) {
        case payment::TPenaltyCheck::NoPenalty: return TAmountCheck::NoPenalty;
        case payment::TPenaltyCheck::AbovePenalty: return TAmountCheck::AbovePenalty;
        default: return TAmountCheck::Ok;
    }
}

QString AmountCheckText(TAmountCheck check, Money amount, Money penalty) {
    switch (check) {
        case TAmountCheck::Negative: return kNegativeAmount;
        case TAmountCheck::NoPenalty: return kNoPenalty;
        case TAmountCheck::AbovePenalty:
            // This text is a warning: AmountRefused lets AbovePenalty through, so the caller
            // decides whether to show it.
            return QStringLiteral("Введенная Вами сумма ") + amount.GroupedText() + u'\r' +
                   QStringLiteral("больше, чем сумма пени = ") + penalty.GroupedText();
        case TAmountCheck::Ok: break;
    }
    return {};
}

// AbovePenalty is deliberately absent: paying 300 against a penalty of 200 does not stop Issue,
// while a positive amount with no penalty due does.
bool AmountRefused(TAmountCheck check) { return check == TAmountCheck::Negative || check == TAmountCheck::NoPenalty; }

// Never negative: 1000 received for 850 gives 150, while 800 received for 850, or nothing entered,
// gives zero.
Money ChangeOf(Money received, Money total) { return received > total ? received - total : Money(); }

// ---- the paper receipt

QString OpeningBalanceText(Money opening) {
    // A zero balance has no figure, so its text is a space and the word alone. Otherwise the sign
    // is carried by the word: -120.50 appears as the amount without its minus, followed by the
    // word for debt.
    const QString fixed = opening.IsZero() ? QString() : opening.Abs().FixedText();
    const QString word = opening.IsNegative()   ? QStringLiteral("долг")
                         : opening.IsPositive() ? QStringLiteral("переплата")
                                                : QStringLiteral("сальдо");
    return fixed + u' ' + word;
}

std::vector<TReceiptField> PaperReceiptFields(const TPaperReceipt& r) {
    QString names, amounts;
    Money total;
    for (const payment::TPaymentLine& line : r.Lines) {
        // Names and amounts get one line break per payment line in the same loop, which keeps the
        // two columns level in the printed receipt. A line skipped in one of them would shift
        // every amount below it.
        names += line.Name.toUpper() + u'\r';
        amounts += line.Amount.GroupedText() + u'\r';
        total += line.Amount;
    }
    // Each entry is the text to find in the template, its value, and the count FillPaperReceipt
    // passes to ReplaceText. The payment date has 6 where the others have 3. The names must match
    // the template's text exactly.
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
            {QStringLiteral("СуммаПлатежаВсего"), total.GroupedText(), 3},
            {QStringLiteral("СуммаПлатежаПрописью"), total.Words(), 3},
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
    // A positive setting fixes the place: the list stays empty and SetPlace has no effect.
    // Otherwise the first place by id is preselected, or 0 when the table gives none.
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
    // Settling needs a register that answers, so it runs only after a successful check. Its
    // outcome does not alter the returned opening, which CheckShift has already filled.
    if (CheckShift(driver)) KkmSettlePendingReceipt(kkm_, driver);
    return opening_;
}

bool TKkmPaymentModel::SettlePending(IFiscalDriver* driver) {
    const KkmSettled settled = KkmSettlePendingReceipt(kkm_, driver);
    // True means the matter is closed in one of these three ways; any other outcome, such as
    // Pending, gives false.
    return settled == KkmSettled::Recorded || settled == KkmSettled::Left || settled == KkmSettled::KeptAside;
}

bool TKkmPaymentModel::CheckShift(IFiscalDriver* driver) {
    KkmState& s = kkm_.State;
    // Permission is withdrawn before the register is asked, so a check that fails cannot leave the
    // permission of an earlier one in force.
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
    // Receipts are barred when the two shift settings are equal or the state asks for the shift to
    // be closed. With ShWork 5 and ShEnd 4 they are allowed; with 5 and 5 they are not.
    o.ReceiptAllowed = kkm_.SettingInt(kkmkeys::ShWork) != kkm_.SettingInt(kkmkeys::ShEnd) && !s.NeedCloseShift;
    receiptAllowed_ = o.ReceiptAllowed;
    opening_ = o;
    return true;
}

// ---- the account

ModelResult<bool> TKkmPaymentModel::FindAccount(const QString& typed) {
    // Cleared before the search, so a failed one does not leave the previous payer's address to be
    // printed or stored.
    address_.clear();
    const ModelResult<bool> found = account_->Find(typed);
    if (!found.Ok() || !found.Value()) return found;
    const sql::Dataset& a = *account_->Row();
    // The parts join as street, space, house with its letter, hyphen, flat with its letter: house
    // 12 "а" and flat 7 "б" end the address with "12а-7б". Post stores this text in the rows and
    // passes it to the sale operation.
    address_ = a.AsString(QStringLiteral("street")) + u' ' + a.AsString(QStringLiteral("home")) +
               a.AsString(QStringLiteral("home_alpha")) + u'-' + a.AsString(QStringLiteral("flat")) +
               a.AsString(QStringLiteral("flat_alpha"));
    return true;
}

bool TKkmPaymentModel::Details() const { return kkm_.SettingInt(kkmkeys::PayInfo) != 0; }

// Details reads the setting anew on each call, so the next SummaryHtml follows the flip without
// any field to update.
void TKkmPaymentModel::FlipDetails() { kkm_.SetSetting(kkmkeys::PayInfo, Details() ? 0 : 1); }

ModelResult<QString> TKkmPaymentModel::SummaryHtml(Money postedSum) {
    if (!account_->Found()) return QString();
    // The charges are read here only when no posted sum is given; a call after a payment passes
    // its sum and skips this read.
    if (postedSum.IsZero())
        if (const ModelResult<> charges = account_->ReadCharges(); !charges.Ok()) return charges.Status();
    return Attempt([&] {
        const bool details = Details();
        account_->ReadCard(details);
        // The flat of this window's address carries its letter.
        const sql::Dataset& a = *account_->Row();
        account_->Card().Flat = a.AsString(QStringLiteral("flat")) + a.AsString(QStringLiteral("flat_alpha"));
        return payment::CardHtml(account_->Card(), details, postedSum, true);
    });
}

ModelResult<TKkmPaymentModel::TAmountVerdict> TKkmPaymentModel::CheckAmountOf(Money amount, bool penaltyService) {
    return Attempt([&] {
        TAmountVerdict v;
        // The penalty is looked up only when CheckAmount will use it. In the other cases it stays
        // zero in the verdict, which does not mean that the account owes none.
        if (penaltyService && amount.IsPositive()) v.Penalty = account_->Penalty();
        v.Check = CheckAmount(amount, penaltyService, v.Penalty);
        return v;
    });
}

// ---- the receipt

std::vector<payment::TPaymentLine> TKkmPaymentModel::LinesOf(const TServiceAmounts& amounts) const {
    std::vector<payment::TPaymentLine> lines;
    for (const auto& [service, amount] : amounts) {
        // Only zero amounts are dropped. Negative ones stay so that Issue can refuse them: amounts
        // of 100, 0 and -3 give two lines. A service missing from the loaded list keeps an empty
        // name.
        if (amount.IsZero()) continue;
        QString name;
        for (const payment::TPayService& s : services_)
            if (s.Id == service) name = s.Name;
        lines.push_back({service, name, amount});
    }
    return lines;
}

// The checks run from the cheapest to the register itself: server, account and permission,
// amounts, date, number of lines, then shift and pending receipt. The first that fails ends the
// call, so a typing error is reported without touching the device.
TReceiptResult TKkmPaymentModel::Issue(IFiscalDriver* driver, const QString& typedCode, const QString& dateText,
                                       const TServiceAmounts& amounts, Money received) {
    // A refusal before the register is called, its message shown at Focus (the amount field of Service).
    const auto refused = [](const QString& message, TFocus focus, int service = 0) {
        TReceipt r;
        r.Focus = focus;
        r.Service = service;
        return TReceiptResult(WriteResult::Refusal(message), r);
    };
    const TReceiptResult shown(WriteResult::AlreadyShown(), TReceipt());
    // The server is gone: that check has said so.
    if (!db_.ServerAlive()) return shown;
    if (!account_->Found() || !receiptAllowed_) return shown;
    const std::vector<payment::TPaymentLine> lines = LinesOf(amounts);
    if (lines.empty()) return refused(Lang(QStringLiteral("NoAmounts!!!")), TFocus::Account);
    // The checks of leaving the fields hold here too: Ctrl+Enter issues without leaving the field.
    std::optional<Money> penalty;  // read once, for the first positive amount on a penalty service
    for (const payment::TPaymentLine& line : lines) {
        bool penaltyService = false;
        for (const payment::TPayService& s : services_)
            if (s.Id == line.Service) penaltyService = s.Penalty;
        if (penaltyService && line.Amount.IsPositive() && !penalty) {
            const ModelResult<Money> read = Attempt([&] { return account_->Penalty(); });
            if (!read.Ok()) {
                TReceipt failed;
                failed.Outcome = TOutcome::DatabaseFailed;
                return TReceiptResult(read.Status(), failed);
            }
            penalty = read.Value();
        }
        // Zero stands in only while no positive amount on a penalty service has been met, and
        // CheckAmount does not look at the penalty in those cases.
        const Money known = penalty.value_or(Money());
        const TAmountCheck check = CheckAmount(line.Amount, penaltyService, known);
        if (AmountRefused(check)) return refused(AmountCheckText(check, line.Amount, known), TFocus::Amount, line.Service);
    }
    double payDate = 0;
    // The check also fills payDate from the typed text; Post receives that value, not the text.
    switch (payment::CheckPaymentDate(db_.Month().WorkDate, dateText, payDate)) {
        case payment::TDateCheck::NotADate: return refused(CapWrongDate + QStringLiteral("!!!"), TFocus::Date);
        case payment::TDateCheck::BeforeWorkMonth:
            return refused(Lang(QStringLiteral("PayDateNoLessCurrentDate!!!")), TFocus::Date);
        case payment::TDateCheck::Ok: break;
    }
    // Post fills State.Lines without testing the count, so this limit has to hold before it is
    // called.
    if (lines.size() > static_cast<size_t>(kKkmMaxLines)) return refused(kTooManyLines, TFocus::Button);
    // The shift as the window checks it when it opens: a Z-report taken since (in another window) starts the new
    // shift with its start row here, so the receipt goes into it. Then a receipt left printed but unrecorded.
    if (!CheckShift(driver)) return refused(kNoAnswer, TFocus::None);
    // The permission is tested a second time because CheckShift has just recomputed it. A previous
    // receipt that is still Pending blocks the new one.
    if (!receiptAllowed_ || KkmSettlePendingReceipt(kkm_, driver) == KkmSettled::Pending) return shown;
    return Post(driver, typedCode, payDate, lines, received);
}

// Expects lines and a date that Issue has checked, and a shift just confirmed. The order is fixed:
// receipt number, database rows, pending record, sale, commit, removal of the record. Each failure
// is told apart by how far that order got, which decides the outcome and whether the record is
// kept.
TReceiptResult TKkmPaymentModel::Post(IFiscalDriver* driver, const QString& typedCode, double payDate,
                                      const std::vector<payment::TPaymentLine>& lines, Money received) {
    TReceipt r;
    KkmState& s = kkm_.State;
    s.LineCount = 0;
    Money total;
    for (const payment::TPaymentLine& line : lines) {
        Tk_Plat& p = s.Lines[s.LineCount++];
        // The slots are reused from receipt to receipt, so a fresh value removes what the last one
        // left, such as its IdKkm.
        p = Tk_Plat();
        p.Service = p.ScodPlat = static_cast<quint16>(line.Service);
        p.Name = line.Name;
        p.Sum = line.Amount;
        p.DocType = 0;
        p.Section = 1;
        total += line.Amount;
    }
    s.SaleLines = s.Lines;
    s.SaleLineCount = s.LineCount;
    s.SaleTime = tdt::Now();

    // The number is needed before the sale because the rows and the pending record both carry it.
    // If it cannot be had, nothing has been written yet and the call simply ends.
    const int receipt = KkmReceiptNumber(kkm_, driver);
    if (receipt == kNoKkmReceiptNumber) {
        r.Focus = TFocus::Button;
        return TReceiptResult(WriteResult::Refusal(kNoReceiptNumber), r);
    }
    s.ReceiptNumber = receipt;
    r.Receipt = receipt;
    r.Total = total;

    const QString account = payment::CodeWithoutZeros(typedCode);
    const double now = tdt::Now();
    // The chosen date is joined to the present time of day: 3 March chosen at 14:05:10 is stored
    // as 3 March 14:05:10. The clock is read once into now, so the rows and the record agree.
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
    // One row per payment line, in the order of State.Lines; the ids returned for the rows are
    // matched to those lines by index.
    for (const payment::TPaymentLine& line : lines) {
        KkmPayRow row;
        row.IdOwner = account_->Id();
        row.Date = payDateTime;
        row.Sum = line.Amount;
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
    // These flags carry out of the transaction body how far it got, since a failed write result
    // alone does not tell a refused sale from a failed insert or commit.
    bool printed = false;
    bool recordFailed = false;
    bool saleFailed = false;  // the register answered but did not close the receipt
    QList<qint64> kkmIds, payIds;
    WriteResult written = WriteResult::AlreadyShown();
    try {
        written = ExecTransaction(db_, [&](sql::Connection& c) {
            // Before anything is printed: a month the base has closed takes no receipt.
            CheckMonthOpen(c, payDate, Lang(QStringLiteral("PayDateNoLessCurrentDate!!!")));
            // Inserting before printing means that a rejected row costs no paper: the rollback
            // removes the rows and the register has not been asked to sell.
            KkmWriteReceiptRows(kkm_, c, record, kkmIds, payIds, &failedTable);
            for (int i = 0; i < s.LineCount; ++i) s.Lines[i].IdKkm = kkmIds.value(i);

            // From here on the body is never run again: a second run would print a second receipt.
            c.MarkOutsideEffect();
            QString recordError;
            // Saved after the rows and before the sale. If the program stops between printing and
            // commit, this record is what is left to settle the receipt from; if it cannot be
            // saved, the sale is not started.
            if (!KkmWritePendingReceipt(record, recordError)) {
                recordFailed = true;
                throw sql::Error(0, QStringLiteral("Запись о печатаемом чеке не сохранена: ") + recordError);
            }
            bool closed = false;
            switch (kind) {
                case kKkmAtol: closed = AtolSale(kkm_, driver, 1, s.OrgName, account, account_->Holder(), address_, received) == 0; break;
                case kKkmShtrih: closed = ShtrihSale(kkm_, driver, 0, s.OrgName, account, account_->Holder(), address_, received) == 0; break;
                case kKkmTest: closed = KkmTestSale(kkm_, 0, s.OrgName, account, account_->Holder(), address_) == 0; break;
                // An unknown kind sells nothing, so closed stays false and the rows are rolled
                // back.
                default: break;
            }
            if (!closed) {
                // The change is rolled back like any failed statement.
                saleFailed = true;
                throw sql::Error(0, kNotPosted);
            }
            // Set only once the receipt is closed. If the commit then fails, this is what leads to
            // NotRecorded instead of DatabaseFailed.
            printed = true;
        });
    } catch (const FiscalAbort&) {
        // The register said what failed; nothing was written. Whether it printed after all its receipt number tells.
        r.Outcome = TOutcome::RegisterFailed;
        KkmSettlePendingReceipt(kkm_, driver);
        return TReceiptResult(WriteResult::AlreadyShown(), r);
    } catch (const TClosedMonth& e) {
        // CheckMonthOpen throws this before the pending record is saved and before the sale, so
        // there is nothing to settle or clear.
        TakeBaseMonth(db_, e);
        r.Outcome = TOutcome::DatabaseFailed;
        r.Focus = TFocus::Date;
        return TReceiptResult(WriteResult::Refusal(e.Refusal), r);
    }
    if (saleFailed) {
        r.Outcome = TOutcome::RegisterFailed;
        // The record is left in place for this call, which settles it at once; clearing it first
        // would lose the details of the attempt.
        KkmSettlePendingReceipt(kkm_, driver);
        return TReceiptResult(WriteResult::Refusal(kNotPosted), r);
    }
    const bool ok = written.Ok();
    const QString& error = written.Message;
    // Only a successful commit makes the record superfluous; removing it earlier would leave a
    // printed receipt with no trace if the commit failed.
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
        return TReceiptResult(
            WriteResult::Refusal(QStringLiteral("Чек № %1 (строк: %2, на сумму %3) напечатан, но не записан в базу данных: ")
                                     .arg(receipt)
                                     .arg(lines.size())
                                     .arg(total.GroupedText()) +
                                 error),
            r);
    }
    // No receipt was closed if control gets here, so the record is not needed. When saving it was
    // itself the failure, the clearing is skipped.
    if (!recordFailed) KkmClearPendingReceipt();
    r.Outcome = TOutcome::DatabaseFailed;
    if (written.Shown()) return TReceiptResult(written, r);  // the session said why already
    // A failure to save the record already has a complete message. Other errors are wrapped with
    // the name of the table that failed, or kkm_pay when none was reported.
    return TReceiptResult(WriteResult::Refusal(recordFailed ? error
                                                            : Lang(QStringLiteral("ErrAddTableEntries")) + QStringLiteral(" \"") +
                                                                  (failedTable.isEmpty() ? QStringLiteral("kkm_pay") : failedTable) +
                                                                  QStringLiteral("\". ") + CapError + u' ' + error),
                          r);
}

// Builds the paper from the model's present account and the amounts passed in, independently of
// Post: it neither checks the amounts nor writes anything. The template comes from the database,
// and a failed load ends the call before any field is filled.
ModelResult<std::unique_ptr<richdoc::Document>> TKkmPaymentModel::PaperReceipt(const QString& dateText,
                                                                               const TServiceAmounts& amounts) {
    QByteArray bytes;
    if (!TTemplates(db_).LoadTemplate(QStringLiteral("kkm_kv"), QStringLiteral("temp"), bytes))
        return WriteResult::AlreadyShown();
    auto doc = std::make_unique<richdoc::Document>();
    const richdoc::LoadResult loaded = richdoc::LoadDocument(bytes, *doc);
    if (!loaded.ok) return WriteResult::Refusal(loaded.error);
    TPaperReceipt r;
    r.Month = MonthYearText(0, db_.Month().WorkDate);
    // Open puts the name into the state; it is read afresh only when the state has none.
    r.OrgName = kkm_.State.OrgName.isEmpty() ? kkm_.OrganisationName() : kkm_.State.OrgName;
    r.Code = AccountCode();
    r.Owner = account_->Holder();
    r.Address = address_;
    // Without an account row the number of residents and the area stay empty.
    if (const sql::Dataset* a = account_->Row()) {
        r.Residents = a->AsString(QStringLiteral("num_act"));
        r.SpaceTotal = a->AsString(QStringLiteral("space_total"));
    }
    // The balance comes from the card, which this model reads in SummaryHtml, so the summary has
    // to be built first for the figure to belong to this account.
    r.Opening = account_->Card().Opening;
    r.PayDate = dateText;
    // This is the time at which the paper is made, not the time stored with the payment rows.
    r.PayTime = FormatDateTime(QStringLiteral("hh:nn:ss"), tdt::Now());
    r.Lines = LinesOf(amounts);
    r.Cashier = kkm_.State.CashierName;
    FillPaperReceipt(*doc, r);
    return doc;
}

}  // namespace kkmpay

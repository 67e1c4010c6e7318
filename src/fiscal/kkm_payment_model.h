// The decisions of the fiscal payment window apart from its widgets: the services sold through the register, the
// payment place, opening the register and the shift, the account and its summary, the checks of the typed amounts
// and of the payment date, the receipt with its rows, and the paper receipt for the payer to sign.
//
// A receipt and its rows are one change: once the receipt number is known, the `kkm_pay`, `pay` and journal rows
// of every line are written in one transaction, the register prints the receipt inside it, the day log lines
// follow the register's close, and the change is committed last. A register failure or a database failure rolls
// everything back (a database failure is met before anything is printed); only a commit that fails after the
// print leaves a printed receipt without rows, and the message names it.
//
// Amounts are Money (whole kopecks) from the field to the driver; the driver receives the decimal value of them.
#pragma once

#include "billing/payment_model.h"
#include "fiscal/kkm_driver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDbSession;
class Tk_DMform;

namespace richdoc {
class Document;
}
namespace sql {
class Dataset;
}

namespace kkmpay {

// ---- texts of the window
inline const QString kWaitCaption = QStringLiteral("Пожалуйста подождите! Идет обмен с ККМ...");
inline const QString kNoAnswer = QStringLiteral("Ошибка: ККМ не отвечает на запросы программы");
inline const QString kNoReceiptNumber = QStringLiteral("Ошибка при определении номера чека!!!");
inline const QString kNotPosted = QStringLiteral("Платеж не оформлен!!!");
inline const QString kTooManyLines = QStringLiteral("В одном чеке не более 50 строк");
inline const QString kNegativeAmount = QStringLiteral("Сумма не может быть <0");
inline const QString kNoPenalty = QStringLiteral("На данном лицевом пени отсутствует");

// "Прием платежей за dd.mm.yyyy (компьютер №N)".
QString ShiftCaption(double shiftDate, int computerId);

// ---- services and places

// The services with an amount field: taking payments (or summed, or the penalty), switched on and sold through the
// register, in id order.
QStringList KkmPayServicesLines();
std::vector<payment::TPayService> ReadKkmPayServices(Tk_DMform& kkm);

struct TPlace {
    int Id = 0;
    QString Name;
};
// The top-level payment places in id order.
QStringList KkmPlacesLines();
std::vector<TPlace> ReadKkmPlaces(TDbSession& db);

// ---- the amounts

enum class TAmountCheck { Ok, Negative, NoPenalty, AbovePenalty };
// A non-zero amount: below 0 refused; on a penalty service an account without penalty refused, an amount above the
// penalty only warned about.
TAmountCheck CheckAmount(Money amount, bool penaltyService, Money penalty);
// The message of a check that is not Ok.
QString AmountCheckText(TAmountCheck check, Money amount, Money penalty);
bool AmountRefused(TAmountCheck check);
// The change of the cash received: what exceeds the total, else 0.
Money ChangeOf(Money received, Money total);

// ---- the paper receipt

struct TPaperReceipt {
    QString Month;       // the working month in words
    QString OrgName;
    QString Code;        // the account's code as stored
    QString Owner;
    QString Address;
    QString Residents;
    QString SpaceTotal;
    Money Opening;       // the start balance of the working month (negative: a debt)
    QString PayDate;     // the text of the date field
    QString PayTime;     // "hh:mm:ss"
    std::vector<payment::TPaymentLine> Lines;
    QString Cashier;
};
// "120.50 долг", "120.50 переплата", " сальдо" (the absolute balance with two decimals, empty for 0).
QString OpeningBalanceText(Money opening);
struct TReceiptField {
    QString Name;
    QString Value;
    int Count = 3;  // occurrences replaced at most
};
std::vector<TReceiptField> PaperReceiptFields(const TPaperReceipt& receipt);
// Replaces the fields of the template document, each whole word with matching case, up to its count.
void FillPaperReceipt(richdoc::Document& doc, const TPaperReceipt& receipt);

// ---- the receipt

enum class TFocus { None, Account, Date, Amount, Button };

// The amounts of the window's fields: (service id, amount) in field order.
using TServiceAmounts = std::vector<std::pair<int, Money>>;

enum class TOutcome {
    Posted,          // printed and recorded
    Refused,         // refused before the register was called: nothing printed or written
    RegisterFailed,  // the register failed: nothing written
    DatabaseFailed,  // a row could not be written: nothing printed or written
    NotRecorded,     // printed, but the commit failed: the receipt has no rows
};

// What a receipt came to. Done only when Posted; otherwise the result says why (model_result.h): a refusal's
// message to show, or shown already (by the register or the session), and the receipt tells where to show it.
struct TReceipt {
    TOutcome Outcome = TOutcome::Refused;
    TFocus Focus = TFocus::None;
    int Service = 0;        // the amount field of a refusal
    int Receipt = 0;
    Money Total;
    QList<qint64> KkmIds;
    QList<qint64> PayIds;
};
using TReceiptResult = ModelResult<TReceipt>;

// The state of the fiscal payment window.
class TKkmPaymentModel {
public:
    explicit TKkmPaymentModel(Tk_DMform& kkm);
    ~TKkmPaymentModel();

    // ---- opening
    // Reads the services and places and fixes the place: `pay.cash` above 0 is the place (no list shown), else
    // the first top-level place by id.
    void Prepare();
    const std::vector<payment::TPayService>& Services() const { return services_; }
    const std::vector<TPlace>& Places() const { return places_; }
    bool PlaceListShown() const { return fixedPlace_ <= 0; }
    int Place() const { return place_; }
    // The place chosen in the list, used for the following receipts.
    void SetPlace(int id);

    // Checks the register and the shift: the state text, the caption, the shift date and whether receipts can
    // be issued. Driver is the window's driver object (null: none; the register then does not answer).
    struct TOpening {
        bool Answered = false;
        bool ReceiptAllowed = false;
        QString State;
        QString Caption;  // empty when the register did not answer
        double Date = 0;
    };
    // A receipt left printed but unrecorded by an earlier run is settled after the check (KkmSettlePendingReceipt).
    TOpening Open(IFiscalDriver* driver);
    bool ReceiptAllowed() const { return receiptAllowed_; }
    // The last check of the register and the shift: at the opening, then before each receipt (a Z-report taken
    // meanwhile moves the receipts into the new shift, whose caption this gives).
    const TOpening& Opening() const { return opening_; }
    // Settles a receipt left printed but unrecorded (after a NotRecorded receipt): true when it is recorded now or
    // left or kept aside for the administrator, so its amounts are not to be sold again.
    bool SettlePending(IFiscalDriver* driver);

    // ---- the account
    // Looks the typed code up as the ten-character code padded with "0": whether it was found; Shown when the
    // server failed (its box said so).
    ModelResult<bool> FindAccount(const QString& typed);
    bool HasAccount() const { return account_->Found(); }
    QString AccountId() const { return account_->Id(); }
    QString AccountCode() const { return account_->Code(); }
    QString Owner() const { return account_->Holder(); }
    QString Address() const { return address_; }
    // The summary as rich text: brief or detailed as `pay.info` says; PostedSum not 0 adds the amount just
    // recorded (the month charges then stay as they were). Reading errors are refused with their message.
    ModelResult<QString> SummaryHtml(Money postedSum);
    const payment::TCard& Card() const { return account_->Card(); }
    bool Details() const;
    void FlipDetails();
    // The check of a typed amount of a service (CheckAmount) with the account's penalty for the working month,
    // read for a positive amount on a penalty service.
    struct TAmountVerdict {
        TAmountCheck Check = TAmountCheck::Ok;
        Money Penalty;
    };
    ModelResult<TAmountVerdict> CheckAmountOf(Money amount, bool penaltyService);

    // ---- the receipt
    // Issues the receipt of the non-zero amounts (service id, amount; in field order) for the typed code and
    // the date text: the checks, the register and the shift checked again as at the opening, a receipt left
    // behind settled, the receipt number, then the rows and the print as one change. Received is the cash
    // handed over (0 when not typed), which the register prints with the change.
    TReceiptResult Issue(IFiscalDriver* driver, const QString& typedCode, const QString& dateText,
                         const TServiceAmounts& amounts, Money received = Money());

    // The paper receipt of the amounts typed, from the template "kkm_kv". Shown when the template is missing (the
    // template store said so); Refused with the reader's text when it cannot be read.
    ModelResult<std::unique_ptr<richdoc::Document>> PaperReceipt(const QString& dateText,
                                                                 const TServiceAmounts& amounts);

    // A caption of the language table.
    QString Lang(const QString& key) const;

private:
    std::vector<payment::TPaymentLine> LinesOf(const TServiceAmounts& amounts) const;
    TReceiptResult Post(IFiscalDriver* driver, const QString& typedCode, double payDate,
                        const std::vector<payment::TPaymentLine>& lines, Money received);
    // KkmCheckShift as at the opening; sets the opening and whether receipts are allowed.
    bool CheckShift(IFiscalDriver* driver);

    Tk_DMform& kkm_;
    TDbSession& db_;
    std::vector<payment::TPayService> services_;
    std::vector<TPlace> places_;
    int fixedPlace_ = 0;
    int place_ = 0;
    bool receiptAllowed_ = false;
    TOpening opening_;
    std::unique_ptr<payment::TPaymentAccount> account_;
    QString address_;  // with the flat's letter
};

}  // namespace kkmpay

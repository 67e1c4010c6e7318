// The decisions of the payment window apart from its widgets: amounts typed and shown in whole kopecks, the
// services that take payments, the account card's figures, the checks of the date and of penalty amounts, the
// posting of a payment (its `pay` rows split over the services and their journal rows, all in one transaction)
// and the receipt texts. The division dialog's result text is here too.
//
// Money never passes through floating point here: amounts are typed, summed, compared and written as Money
// (common/money.h); figures read from the database are read from the server's decimal text, and the charge
// calculation's list once into (service, Money) pairs (billing/charge_list.h).
#pragma once

#include "billing/charge_list.h"
#include "billing/choice_lists.h"
#include "database/billing_split.h"
#include "database/model_result.h"
#include "reports/payment_receipt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class TDMform;
class TDbSession;
namespace sql {
class Connection;
class Dataset;
}

namespace payment {

// ---- amounts

// Reads a typed amount as Money::Parse does (common/money.h; an empty text is 0). False for anything else or an
// amount beyond 99 999 999.99 (what `pay`.`sum` holds).
bool ParseAmount(const QString& text, Money& amount);
// Why a typed amount of a service is refused: a number the column cannot hold names the service and the limits
// (NumberFitRefusal); anything else that is no amount gets WrongAmount.
QString AmountRefusal(const QString& serviceName, const QString& typed, const QString& wrongAmount);

// ---- services that take payments

struct TPayService {
    int Id = 0;
    QString Name;
    bool OutsideBalance = false;  // `flag_all` 0: a payment not counted in the balance
    bool Penalty = false;         // `flag_pen` 1
};
// The hints of the amount rows: a penalty service, a service outside the balance (the penalty hint wins).
inline const QString kPenaltyHint = QStringLiteral("Оплата пени");
inline const QString kOutsideBalanceHint = QStringLiteral("Платеж, не включаемый в ОСВ");
QString PayServiceHint(const TPayService& service);
// The services with an amount row, in id order.
QStringList PayServicesLines();
// The services of Lines (a selection of `services` rows; the paying services by default).
std::vector<TPayService> ReadPayServices(TDbSession& dm, const QStringList& lines = PayServicesLines());

// The payment places offered in the list.
QStringList PlacesLines();

// ---- the account

// The account code without its leading zeros ("0000000123" -> "123"; all zeros -> "0").
QString CodeWithoutZeros(const QString& code);

// The charge of one service: the first record of the service; -1 the sum of all records; 0 when absent.
Money AccountChargeOf(const TChargeList& charges, int serviceId);

// The working month's charges of the dataset's current account, computed by the charge calculation. Errors are
// raised (std::exception).
TChargeList MonthCharges(TDMform& dm, const sql::Dataset& account);

// One row of the detailed card: a service of the account's list.
struct TCardRow {
    int Service = 0;
    QString Name;
    double Tariff = 0;
    Money Opening;
    Money Charge;
    Money Recalc;
    Money Paid;
    Money Closing;  // Opening - Charge - Recalc + Paid
};

// The account card: who and where, the working month's figures (a negative balance is a debt; closing =
// opening - charges - recalculations + paid) and the penalty so far.
struct TCard {
    QString PersonName;
    QString AddressText;
    QString Flat;
    QString Residents;
    QString SpaceTotal;
    QString SpaceLiving;
    Money Opening;
    Money Charges;
    Money RecalcPlus;   // positive recalculations
    Money RecalcMinus;  // negative recalculations, as a positive amount
    Money Recalc;       // all recalculations
    Money Paid;         // payments counted in the balance
    Money Closing;
    std::vector<TCardRow> Rows;  // only rows with an opening, charge, recalculation or payment
    Money RowsCharges;           // the charges of every record of the service list
    QString PenaltyDate;         // "dd.mm.yyyy"
    Money PenaltyStart;          // the register's penalty at the start of the month
    Money PenaltyMonth;          // the penalty of the month up to PenaltyDate
    Money PenaltyPaid;
};

// Reads the card of the dataset's current account (`accounts` joined with its house). Charges: the working
// month's charges. Details: the per-service rows too. Database errors raise sql::Error.
TCard ReadCard(TDMform& dm, const sql::Dataset& account, const TChargeList& charges, bool details);

// The card as rich text: the holder, address and flat; the summary table or the per-service table; the
// penalty lines; when PostedSum is not 0, what was just posted.
// AbsoluteBalances: the per-service table shows its balances as the summary does, absolute with a debt in red
// (the fiscal payment window); otherwise with their sign.
QString CardHtml(const TCard& card, bool details, Money postedSum, bool absoluteBalances = false);

// ---- checks

enum class TDateCheck { Ok, NotADate, BeforeWorkMonth };
// The payment date typed "dd.mm.yyyy": no date before the first day of the working month (of workDate, the
// session's); later dates are accepted.
TDateCheck CheckPaymentDate(double workDate, const QString& text, double& date);
// A payment date after the working month (a typing slip as often as a payment in advance) is written only when
// the user says so: the question, or empty when the date typed lies in the working month or is no date.
QString DateAfterMonthQuestion(double workDate, const QString& text);

enum class TPenaltyCheck { Ok, Negative, NoPenalty, AbovePenalty };
// An amount on a penalty service: below 0 refused, no penalty on the account refused, above the penalty a
// warning (the amount stays).
TPenaltyCheck CheckPenaltyAmount(Money amount, Money penalty);

// ---- posting

struct TPaymentLine {
    int Service = 0;
    QString Name;
    Money Amount;
    // The fiscal receipt row the amount was sold on (`pay`.`id_kkm`); 0 for a payment without a receipt, whose
    // row names its division (`subserv`) instead.
    qint64 IdKkm = 0;
};

struct TPaymentRequest {
    QString AccountId;
    QString AccountCode;  // the account's code as stored
    QString Division;     // `pay`.`subserv`
    double Date = 0;      // the payment date
    double Time = 0;      // the time of day the posting was asked for
    int Place = 0;        // `orgpay` id
    std::vector<TPaymentLine> Lines;  // the non-zero amounts, in row order
};

// The INSERT of one `pay` row with every value bound: the lines and the parameters.
struct TPayInsert {
    QStringList Lines;
    QVariantMap Params;
};
TPayInsert PayInsert(const TPaymentRequest& request, const TPaymentLine& line, const billing::TSplitRecords& split,
                     const QString& now, int author);

// Writes the `pay` row of one line inside the caller's transaction on C: the line's split over the account's
// services when its service is divided (billing::SplitPayment, in kopecks), then the row; the new row's id. A
// database error raises sql::Error.
qint64 InsertPayRow(TDMform& dm, sql::Connection& c, const TPaymentRequest& request, const TPaymentLine& line,
                    const QString& now, int author);

// The journal text of one posted amount: "code=123,sum=100.5,service=2".
QString JournalInfo(const QString& accountCode, Money amount, int serviceId);

// What a posting wrote.
struct TPosting {
    QList<qint64> PayIds;
    Money Total;
    TPaymentReceipt Receipt;  // the lines posted, for the receipt report
};
// A posting: done with what it wrote; not done (nothing written) with what failed, or shown already.
using TPostResult = ModelResult<TPosting>;

// Posts a payment in one transaction (ExecTransaction): for each line, its split over the account's services
// (when the service is divided), its `pay` row and its journal row (code 4, table "pay"). Everything is committed
// together; on any error everything is rolled back and the refusal says what failed. Lang gives captions of
// language keys.
TPostResult PostPayment(TDMform& dm, const TPaymentRequest& request, const std::function<QString(const QString&)>& lang);

// ---- the account and the model of the payment windows

// The account a payment window posts to: found by the code typed, with its card and its penalty. Both payment
// windows (the operator's and the cash desk's) hold one.
class TPaymentAccount {
public:
    explicit TPaymentAccount(TDMform& dm);
    ~TPaymentAccount();

    // Looks the typed code up as the ten-character code padded with "0" (the account joined with its house):
    // whether it was found (never for a blank text); Shown when the server failed (its box said so). The account
    // found before is forgotten either way.
    ModelResult<bool> Find(const QString& typed);
    bool Found() const { return row_ != nullptr; }
    // Whether the typed code names the account found: nothing to look up again.
    bool IsTyped(const QString& typed) const;

    QString Id() const;
    QString Code() const;    // as stored, zeros and all
    QString Holder() const;  // "last first middle"
    int House() const;       // `addres`
    const sql::Dataset* Row() const { return row_.get(); }

    // The working month's charges of the account, computed anew (MonthCharges); left empty when that fails, and
    // refused with the calculation's message.
    ModelResult<> ReadCharges();
    // Reads the card with the charges read last (ReadCard). Database errors raise sql::Error.
    const TCard& ReadCard(bool details);
    const TCard& Card() const { return card_; }
    TCard& Card() { return card_; }
    // The account's penalty of the working month; 0 without an account. Errors raise sql::Error.
    Money Penalty();

private:
    TDMform& dm_;
    std::unique_ptr<sql::Dataset> row_;
    TChargeList charges_;
    TCard card_;
};

// The state of the operator's payment window: the account, the division, the checks that need the base and
// the posting with its receipt.
class TPaymentModel {
public:
    explicit TPaymentModel(TDMform& dm);
    // The session the model reads and writes through, for its window's own reads.
    TDbSession& Session();

    TPaymentAccount& Account() { return account_; }
    const TPaymentAccount& Account() const { return account_; }
    // Looks the account up (TPaymentAccount::Find); every lookup clears the division.
    ModelResult<bool> FindAccount(const QString& typed);

    // The places of payment of the list and the services with an amount row.
    ModelResult<TChoices> Places();
    ModelResult<std::vector<TPayService>> PayServices();
    // The card of the account found as rich text (CardHtml): the working month's charges computed anew first
    // unless PostedSum (what was just posted) is not 0. Charges that cannot be computed are refused in Charges,
    // and the card shows none.
    struct TCardText {
        ModelResult<> Charges;
        ModelResult<QString> Html;
    };
    TCardText CardText(bool details, Money postedSum);
    // Whether the report of the receipt exists.
    ModelResult<bool> ReportExists(const QString& report);

    // The division of the payment (`pay`.`subserv`; empty: no restriction).
    const QString& Division() const { return division_; }
    void SetDivision(const QString& division) { division_ = division; }

    // The check of an amount on a penalty service against the account's penalty (read only for an amount above 0
    // with an account found).
    struct TPenaltyVerdict {
        TPenaltyCheck Check = TPenaltyCheck::Ok;
        Money Penalty;
    };
    ModelResult<TPenaltyVerdict> CheckPenalty(Money amount);

    // Posts the lines for the account found on the date typed ("dd.mm.yyyy", checked already) with the time of
    // now, at Place (PostPayment). The receipt of a posting names the account's holder.
    TPostResult Post(const QString& dateText, int place, const std::vector<TPaymentLine>& lines,
                     const std::function<QString(const QString&)>& lang);
    // The last posting that went through.
    const TPosting& LastPosting() const { return lastPosting_; }

private:
    TDMform& dm_;
    TPaymentAccount account_;
    QString division_;
    TPosting lastPosting_;
};

// ---- the division dialog

enum class TDivisionChoice { AllServices = 0, OnlyServices = 1, ExceptServices = 2 };
// The division text of the dialog: each checked id followed by ","; with ExceptServices and something checked,
// "!" in front. OnlyServices with nothing checked has no result (false): it would mean no restriction.
bool DivisionResult(TDivisionChoice choice, const QList<int>& ids, const QList<bool>& checked, QString& result);
// What a division text means, in words for the window ("Все услуги", "Только: ...", "Кроме: ...").
QString DivisionCaption(const QString& division, const std::function<QString(int)>& nameOf);

}  // namespace payment

// The decisions of the bulk service changes apart from their window: what one function does to an account's
// service list ("service,percent,tariff;" entries), when OK may run, the statements that choose the accounts and
// list a service's tariffs, the texts of the result, and the run over many accounts.
//
// The run reads the chosen accounts in one statement and works out every new list in memory. The changed lists
// are written in one transaction: multi-row INSERTs (the lists bound as parameters) into a temporary table of the
// session, then one UPDATE that joins it to the accounts. An account whose list cannot be read or would not fit
// its column is left as it is and reported. When the joined write fails, each account is written on its own, so
// that an account whose write fails stays unchanged and is reported while the others are written. A failure of
// the change as a whole (or Cancel) rolls everything back.
#pragma once

#include "billing/choice_lists.h"
#include "database/model_result.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDbSession;

enum class TBulkFunction { None = -1, Add = 0, Replace = 1, Delete = 2, Sort = 3 };

// The chosen function and its services. A tariff of 0 is no tariff chosen.
struct TBulkChange {
    TBulkFunction Function = TBulkFunction::None;
    int Service1 = 0;
    int Tariff1 = 0;
    int Service2 = 0;  // add: the condition service; replace: the new service
    int Tariff2 = 0;
    std::vector<int> SortOrder;  // sort: service ids in their order
};

// The function applied to one account's list: true and the new text in Result when the list changes.
//   add: nothing when the account already has service 1 (any tariff), or when service 2 is chosen and the
//        account lacks it (with tariff 2 when one is chosen); else "<service 1>,100,<tariff 1>;" at the end;
//   replace: the first entry of service 1 (with tariff 1 when one is chosen) becomes "<service 2>,100,<tariff 2>";
//   delete: the first entry of service 1 (with tariff 1 when one is chosen) is removed;
//   sort: the first entry of each service of the order, in that order, then the other entries in their order.
// A malformed list raises EConvertError.
bool ApplyBulkChange(const TBulkChange& change, const QString& services, QString& result);

// OK may run: add and delete with service 1; replace with services 1 and 2 and a tariff of service 2; sort with a
// non-empty order.
bool BulkOkEnabled(const TBulkChange& change);

// The names of the four functions, in the order of TBulkFunction.
QStringList BulkFunctionNames();

// The sort order text (`setup`.`sortserv`): ids each followed by "," (read with IdsOfList).
QString SortOrderText(const std::vector<int>& ids);
// The stored sort order (empty when `setup` has no row 1; raises sql::Error) and storing a new one: done with
// whether row 1 took it, or the refusal for the window to show (the session's caption of `setup` and the server's
// text).
QString ReadServiceSortOrder(TDbSession& dm);
ModelResult<bool> StoreServiceSortOrder(TDbSession& dm, const QString& sort);

// What the window offers when it opens: the charged services, the stored sort order and its services that still
// exist (a service that cannot be checked leaves the order, as one that no longer exists does: the order only
// sorts the lists). Refused with the server's message when the services or the order cannot be read; what was
// read before stays in the detail.
struct TBulkOffer {
    TChoices Services;
    QString StoredSort;
    std::vector<int> SortOrder;
};
ModelResult<TBulkOffer> ReadBulkOffer(TDbSession& dm);
// The names of the services of a sort order; a service whose name cannot be read shows its number.
QStringList SortServiceNames(TDbSession& dm, const std::vector<int>& ids);

// The accounts a change applies to: an SQL condition from the key selection (over `accounts`, `houses` and
// `sector`; empty for the whole company) and a list of account ids (empty for no restriction).
struct TAccountSelection {
    QString Condition;
    std::vector<qint64> AccountIds;
};
QStringList BulkAccountsLines(const TAccountSelection& selection);

// The tariffs of a service for the working month "yyyy-mm": one per tariff, by its `price` id, with the value in
// force in the month (the latest starting one; none when the tariff has no value in the month).
struct TTariffChoice {
    int PriceId = 0;
    QString Text;  // "<value with 5 decimals> ¦ <tariff name>"
};
sql::Statement ServiceTariffsSql(int serviceId, const QString& month);
// Refused with the server's message when they cannot be read.
ModelResult<std::vector<TTariffChoice>> ReadServiceTariffs(TDbSession& dm, int serviceId, const QString& month);

// The information box after a run: "Выполнено. Обработано <n> л/с. " and the count of the function.
QString BulkDoneText(TBulkFunction function, int accounts, int counter);

struct TBulkFailure {
    qint64 AccountId = 0;
    QString Code;
    QString Reason;
};
// The accounts left unchanged, one line each (at most Limit lines, then how many more).
QString BulkFailuresText(const std::vector<TBulkFailure>& failures, int limit = 40);

struct TBulkResult {
    bool Ok = false;         // the change was committed
    bool Cancelled = false;  // Cancel stopped it; nothing was written
    QString Error;           // the server's message when the change failed as a whole
    int Accounts = 0;        // accounts read
    int Changed = 0;         // accounts whose list was written
    std::vector<TBulkFailure> Failures;
};

class TBulkServicesRun {
public:
    explicit TBulkServicesRun(TDbSession& dm) : dm_(dm) {}

    // Called now and then with the accounts done and their total; false cancels the run.
    std::function<bool(int done, int total)> Progress;
    // The least time between two progress calls, in milliseconds.
    int ProgressMs = 100;
    // New lists sent per statement.
    int BatchSize = 1000;

    TBulkResult Run(const TBulkChange& change, const TAccountSelection& selection);

private:
    TDbSession& dm_;
};

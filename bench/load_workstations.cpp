/*
 * Runs a load plan by giving each workstation number its own thread and one job function, then
 * gathers what the jobs report in a single TLoadResult. A job opens a TWorkstation, works through
 * it on local variables and merges its findings at the end under gMutex, so the lock stays out of
 * the timed work. Payment threads meet at the latch gStart before posting, while the other jobs
 * begin as soon as they are set up and are counted in gOthersRunning. This state is global to the
 * process, so runs must follow one another and not overlap.
 */
#include "load_workstations.h"

#include "bench_reestr.h"

#include "billing/bulk_services_model.h"
#include "billing/meter_readings_model.h"
#include "billing/payment_model.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"
#include "script/charge_run.h"
#include "script/charges.h"
#include "windows/edit_model.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <latch>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace load {

namespace {

// Recursive because TWorkstation::Open holds it during the whole setup, and a message box raised
// there on the same thread locks it again in MessageDlg. It also guards the shared TLoadResult.
std::recursive_mutex gMutex;
// Mixed: the workstations other than the payment ones still at work; the payment workstations go on posting
// (up to four times their share) until these are done, so that everything runs over the same stretch of time.
std::atomic<int> gOthersRunning{0};
// The payment workstations start posting together, once each is set up; the posting stretch is timed from
// then to the last one's end.
std::latch* gStart = nullptr;
std::chrono::steady_clock::time_point gPostingStart, gPostingEnd;  // the result lists and the setup of a workstation (formula compiling, shared caches)

// Every box of every workstation is kept (and answered as Cancel would: no run waits on a modal window).
class KeptMessages : public MessageService {
public:
    // Callable from every workstation thread at once, hence the lock around the shared list. The
    // answer is worked out from the buttons offered, so the caller gets a result at once.
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        std::lock_guard lock(gMutex);
        Texts << text;
        return CancelButtonResult(buttons);
    }
    QStringList Texts;
};

// The message service and the settings the program's process-wide calls reach, installed by a run and kept
// for the rest of the process (a workstation thread may still be winding down when a run returns).
KeptMessages gMessages;
MapShell gShell;

// Must run before the workstation threads start, since they reach these services through
// process-wide calls. Clearing the texts keeps an earlier run's boxes out of this run's Messages.
void InstallServices() {
    std::lock_guard lock(gMutex);
    gMessages.Texts.clear();
    SetMessageService(&gMessages);
    SetShell(&gShell);
}

// Rounds to the nearest kopeck instead of cutting off: 0.29 * 100 is slightly below 29 in binary,
// and truncation would give 28.
qint64 Kop(double amount) { return std::llround(amount * 100.0); }

// With three nodes workstation 4 gets node 4 % 3 = 1; without a node list all share plan.Server.
// The reference points into the plan, which has to outlive its use.
const sql::ConnectParams& ServerOf(const TLoadPlan& plan, int k) {
    return plan.Servers.empty() ? plan.Server : plan.Servers[static_cast<std::size_t>(k) % plan.Servers.size()];
}

// Returns void so that a job can report and leave in one statement, "return Fail(...)". Callers
// must not rely on it to stop a loop: there they add their own continue.
void Fail(TLoadResult& r, int station, const QString& what) {
    std::lock_guard lock(gMutex);
    r.Errors << QStringLiteral("workstation %1: %2").arg(station).arg(what);
}

// Sets up first, then waits for the other payment workstations, then posts. Times, row ids and
// sums are kept in locals and merged once at the end, so threads don't queue for gMutex between
// postings.
void PostPayments(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) {
        // Each way out before arrive_and_wait has to count down exactly once. The latch expects
        // every payment workstation, and the others would wait forever for one that left silently.
        gStart->count_down();
        return Fail(r, k, QStringLiteral("no connection: ") + error);
    }
    std::vector<payment::TPaymentLine> lines;
    for (const payment::TPayService& svc : payment::ReadPayServices(s.dm)) lines.push_back({svc.Id, svc.Name, Money()});
    if (lines.size() < 2) {
        gStart->count_down();
        return Fail(r, k, QStringLiteral("the base needs two services that take payments"));
    }
    // A payment is spread over two or three services, the first ones read, however many the base
    // has.
    if (lines.size() > 3) lines.resize(3);
    std::vector<std::pair<qint64, QString>> accounts;
    auto ds = s.dm.OpenRead({QStringLiteral("select `id`, `code` from `accounts` order by `id`")});
    for (ds->First(); !ds->Eof(); ds->Next()) accounts.emplace_back(ds->AsInteger(0), ds->AsString(1));
    // Mixed: every second payment goes to an account of the house the others change.
    std::vector<std::pair<qint64, QString>> house;
    if (plan.Mixed) {
        auto hs = s.dm.OpenRead({QStringLiteral("select `id`, `code` from `accounts` where `addres`=:h order by `id`")},
                                {{QStringLiteral("h"), plan.House}});
        for (hs->First(); !hs->Eof(); hs->Next()) house.emplace_back(hs->AsInteger(0), hs->AsString(1));
    }
    if (accounts.empty()) {
        gStart->count_down();
        return Fail(r, k, QStringLiteral("the base has no accounts"));
    }
    // Each workstation draws its own sequence, and the same plan repeats it: with seed 1004,
    // workstations 0 to 3 use 1004 to 1007. The draws choose the accounts and the amounts.
    QRandomGenerator random(plan.Seed + static_cast<quint32>(k));
    gStart->arrive_and_wait();
    {
        std::lock_guard lock(gMutex);
        // The first thread past the latch sets the start; the default time point means "not set
        // yet", which is why RunLoad resets it before each run.
        if (gPostingStart == std::chrono::steady_clock::time_point{}) gPostingStart = std::chrono::steady_clock::now();
    }
    const auto lang = [](const QString& key) { return key; };
    std::vector<double> times;
    QList<qint64> ids;
    qint64 kopecks = 0;
    // With PaymentsEach = 20 a workstation makes 20 attempts, and goes on to at most 80 while
    // other jobs are running. Unless the plan is mixed the counter stays at 0, so it is exactly
    // 20. Refused postings use up an attempt too.
    for (int i = 0; i < plan.PaymentsEach || (gOthersRunning.load() > 0 && i < 4 * plan.PaymentsEach); ++i) {
        // Odd attempts take an account of the house; if the list is empty, as in a plan that isn't
        // mixed, all draws come from the whole base.
        const auto& from = i % 2 == 1 && !house.empty() ? house : accounts;
        const auto& account = from[random.bounded(static_cast<quint32>(from.size()))];
        payment::TPaymentRequest request;
        request.AccountId = QString::number(account.first);
        request.AccountCode = account.second;
        request.Date = s.dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = 1;
        request.Lines = lines;
        // The lines were copied into the request, so the template keeps its zero amounts. Each
        // service gets its own draw, from 1000 to 300999.
        for (payment::TPaymentLine& line : request.Lines) line.Amount = Money(1000 + random.bounded(300000));
        QElapsedTimer t;
        t.start();
        const payment::TPostResult posted = payment::PostPayment(s.dm, request, lang);
        // Taken before the outcome is looked at, so PostMs covers refused postings as well, while
        // the ids and the kopecks below count accepted ones only.
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!posted.Ok()) {
            Fail(r, k, QStringLiteral("payment: ") + posted.Message());
            continue;
        }
        ids << posted->PayIds;
        for (const payment::TPaymentLine& line : request.Lines) kopecks += line.Amount.Kopecks();
    }
    std::lock_guard lock(gMutex);
    // Workstations finish in any order, so the latest end is kept. The time is read under the
    // lock, after this workstation's last posting.
    gPostingEnd = std::max(gPostingEnd, std::chrono::steady_clock::now());
    r.PostMs.insert(r.PostMs.end(), times.begin(), times.end());
    r.PayIds << ids;
    r.PostedKopecks += kopecks;
}

// Readings of every flat meter of the house, several rounds, each account stored as the readings window stores it.
void EnterReadings(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) return Fail(r, k, QStringLiteral("no connection: ") + error);
    auto ds = s.dm.OpenRead({QStringLiteral("select distinct `a`.`code` from `accounts` as `a` join `counters` as `c` "
                                            "on `c`.`idowner`=`a`.`id` where `a`.`addres`=:h order by `a`.`code`")},
                            {{QStringLiteral("h"), plan.House}});
    QStringList codes;
    for (ds->First(); !ds->Eof(); ds->Next()) codes << ds->AsString(0);
    if (codes.isEmpty()) return Fail(r, k, QStringLiteral("the house has no meters"));
    // Keyed by meter, so a later round replaces the value of an earlier one and the map ends with
    // the last value that was really stored.
    std::map<qint64, double> stored;
    int stores = 0;
    for (int round = 1; round <= 3; ++round) {
        for (const QString& code : codes) {
            // A new model for each account and round, so nothing typed for one account is carried
            // over to the next store.
            TMeterEntryModel model(s.dm);
            if (!model.SetAccount(code)) {
                Fail(r, k, QStringLiteral("no account ") + code);
                continue;
            }
            std::vector<std::pair<qint64, double>> typed;
            for (size_t i = 0; i < model.Rows.size(); ++i) {
                const MeterEntryRow& row = model.Rows[i];
                if (row.Direction != 0) continue;  // a backward meter keeps the value it shows
                // Above the previous reading, so no roll-over question stops the store.
                const double value = std::floor(row.Previous.value_or(0)) + 10.0 * round + static_cast<double>(i);
                // For a previous reading of 120.4, round 2 and row 1 the value is 120 + 20 + 1 =
                // 141, typed as "141.000". Since the value is whole, the three decimals lose
                // nothing and the number kept below equals the text.
                model.SetValue(static_cast<int>(i), QString::number(value, 'f', 3));
                typed.emplace_back(row.MeterId, value);
            }
            if (model.Rows.empty()) continue;
            // The typed values reach the stored map only after a successful store. When one fails,
            // the value of an earlier successful round stays, matching what this workstation last
            // managed to write.
            if (const ModelResult<> store = model.Store(); !store.Ok()) {
                Fail(r, k, QStringLiteral("readings of ") + code + QStringLiteral(" not stored") +
                               (store.Refused() ? QStringLiteral(": ") + store.Message() : QString()));
                continue;
            }
            ++stores;
            for (const auto& [meter, value] : typed) stored[meter] = value;
        }
    }
    std::lock_guard lock(gMutex);
    r.MeterValues = stored;
    r.ReadingStores = stores;
}

// Adds the plan's service to the accounts chosen by a condition on the house, in one run. After a
// failure BulkChanged stays 0 and the reason is in Errors.
void BulkChange(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) return Fail(r, k, QStringLiteral("no connection: ") + error);
    TBulkChange change;
    change.Function = TBulkFunction::Add;
    change.Service1 = plan.BulkService;
    TAccountSelection selection;
    selection.Condition = QStringLiteral("`accounts`.`addres`=%1").arg(plan.House);
    const TBulkResult done = TBulkServicesRun(s.dm).Run(change, selection);
    if (!done.Ok) return Fail(r, k, QStringLiteral("bulk change: ") + done.Error);
    std::lock_guard lock(gMutex);
    r.BulkChanged = done.Changed;
}

// Accounts of the house edited through the record editor's model as its window saves them: the form and the
// record read, the elements bound, every bound value checked as the window checks it before a save, and the
// comment and cadastral number typed in written in one transaction with their journal row. Editor e of E owns
// every E-th account of the house, so no two editors write one account and the last value of each is known;
// the bulk change and the payments meet the same accounts.
void EditAccounts(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) return Fail(r, k, QStringLiteral("no connection: ") + error);
    // Workstations 0 to 3 have other jobs, so editors count from 4. With two editors, workstation
    // 4 takes the accounts at positions 0, 2, 4 and workstation 5 those at 1, 3, 5; the ordering
    // by id makes both see the same positions.
    const int editor = k - 4;
    std::vector<qint64> ids;
    auto ds = s.dm.OpenRead({QStringLiteral("select `id` from `accounts` where `addres`=:h order by `id`")},
                            {{QStringLiteral("h"), plan.House}});
    int n = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++n)
        if (n % plan.Editors == editor) ids.push_back(ds->AsInteger(0));
    if (ids.empty()) return Fail(r, k, QStringLiteral("the house has no accounts for this editor"));
    TExecute exec;
    exec.ObjectKind = QStringLiteral("form");
    exec.ObjectAlias = exec.Table = QStringLiteral("accounts");
    exec.Access.Read = exec.Access.Write = true;
    std::map<qint64, TAccountEdit> edits;
    for (int round = 1; round <= 3; ++round) {
        for (qint64 id : ids) {
            // Each save goes through a fresh model in a fixed order: begin, form, record,
            // elements, row check. A step that fails is reported and only this account's turn is
            // skipped.
            editor::TEditModel model(s.dm);
            model.Begin(exec, static_cast<int>(id), QStringLiteral("e"));
            if (!model.ReadFormDescription().Ok()) {
                Fail(r, k, QStringLiteral("the edit form of the accounts was not read"));
                continue;
            }
            if (const ModelResult<void> read = model.ReadRecord(); !read.Ok()) {
                Fail(r, k, QStringLiteral("account %1 not read: %2").arg(id).arg(read.Message()));
                continue;
            }
            model.PrepareElements();
            if (!model.HasRow()) {
                Fail(r, k, QStringLiteral("no account %1").arg(id));
                continue;
            }
            // The values name their writer: workstation 4 in round 3 on account 17 types "правка
            // 4.3" and "4:3:17". Each round therefore changes both fields, and a stored value can
            // be traced to the save that made it.
            const TAccountEdit typed{QStringLiteral("правка %1.%2").arg(k).arg(round),
                                     QStringLiteral("%1:%2:%3").arg(k).arg(round).arg(id), 0};
            // Two lists, because the check looks at every bound value of the form while the save
            // is given only the two typed ones.
            std::vector<editor::TWrittenValue> all, changed;
            for (int i = 0; i < model.Items.size(); ++i) {
                if (!model.Bound(i)) continue;
                const TObjInfo& e = model.Items[i];
                editor::TWrittenValue v{e.Field, e.Name, model.RowText(e.Field)};
                const bool comment = e.Field.compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0;
                const bool cadastral = e.Field.compare(QLatin1String("cadastral"), Qt::CaseInsensitive) == 0;
                if (comment) v.Value = typed.Comment;
                if (cadastral) v.Value = typed.Cadastral;
                all.push_back(v);
                if (comment || cadastral) changed.push_back(v);
            }
            // One element for each of the two fields is expected. With any other count the turn is
            // dropped before anything is written.
            if (changed.size() != 2) {
                Fail(r, k, QStringLiteral("the edit form lacks the comment or the cadastral number"));
                continue;
            }
            QString refusal;
            // A result of 0 or more means a value was refused, with the reason in the second
            // argument; a negative one lets the save go on.
            if (model.RefusedValue(all, refusal) >= 0) {
                Fail(r, k, QStringLiteral("account %1 refused: %2").arg(id).arg(refusal));
                continue;
            }
            if (!s.dm.ServerAlive()) {
                Fail(r, k, QStringLiteral("account %1: %2").arg(id).arg(model.SaveErrorText(s.dm.LastError())));
                continue;
            }
            if (const ModelResult<void> saved = model.Save(changed, {}, QString()); !saved.Ok()) {
                Fail(r, k, QStringLiteral("account %1: %2").arg(id).arg(saved.Message()));
                continue;
            }
            TAccountEdit& kept = edits[id];
            // The old count is read before the assignment replaces the entry. An account saved in
            // all three rounds ends with Saves = 3 and the texts of round 3.
            kept = {typed.Comment, typed.Cadastral, kept.Saves + 1};
        }
    }
    std::lock_guard lock(gMutex);
    // Insert leaves a key that is already present untouched. No entry is lost by this, because the
    // editors' accounts don't overlap.
    r.Edits.insert(edits.begin(), edits.end());
}

// Shared by the mixed run and ChargesAlone, so both sum in the same way. The error must come in
// empty, as success leaves it alone; after a failure the map may hold only part of the accounts.
std::map<qint64, qint64> RunCharges(TWorkstation& s, QString& error) {
    std::map<qint64, qint64> out;
    TChargeRunScope scope(*s.charges);
    const bool ok = TChargeRun(*s.charges).Run([&](const TAccountCharges& a) {
        qint64 total = 0;
        // Each item is rounded before it is added: two items of 10.004 give 1000 + 1000 = 2000
        // kopecks, where rounding their sum would give 2001.
        for (const auto& item : a.Items) total += Kop(item.second);
        out[a.Id] = total;
    });
    if (!ok) error = QStringLiteral("the charge run failed");
    return out;
}

void ChargeRun(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) return Fail(r, k, QStringLiteral("no connection: ") + error);
    std::map<qint64, qint64> charges = RunCharges(s, error);
    if (!error.isEmpty()) return Fail(r, k, error);
    std::lock_guard lock(gMutex);
    r.Charges = std::move(charges);
}

// Reads the same register three times with a new runner each time and keeps the last row count. A
// failed round ends the job, leaving RegisterRows at 0.
void ReadRegister(const TLoadPlan& plan, int k, TLoadResult& r) {
    TWorkstation s;
    QString error;
    if (!s.Open(ServerOf(plan, k), error)) return Fail(r, k, QStringLiteral("no connection: ") + error);
    TReestrRunInput in;
    in.Table = QStringLiteral("accounts");
    in.Type = QStringLiteral("ref");
    in.Period.Date1 = s.dm.Month().WorkDate;
    // The last day is included: a working date of 1 March gives 1 to 31 March.
    in.Period.Date2 = tdt::IncMonth(s.dm.Month().WorkDate, 1) - 1;
    // The street belongs to the houses, not to the register's own table, so the run has to reach a
    // second table as well.
    in.Columns = {RowNumberColumn(), RegisterColumn("Лицевой счет", "C", "accounts.code", 10),
                  RegisterColumn("Фамилия", "C", "accounts.last_name", 30), RegisterColumn("Улица", "C", "houses.street", 30),
                  RegisterColumn("Площадь", "N", "accounts.space_total", 10, 2)};
    int rows = 0;
    for (int round = 0; round < 3; ++round) {
        TReestrRunner runner(s.dm);
        const TReestrResult result = runner.Run(in);
        if (result.State != TReestrResult::Done) return Fail(r, k, QStringLiteral("the register failed"));
        rows = static_cast<int>(result.Rows.size());
    }
    std::lock_guard lock(gMutex);
    r.RegisterRows = rows;
}

}  // namespace

bool TWorkstation::Open(const sql::ConnectParams& p, QString& error) {
    // Held to the end, so workstations connect and set up one after another. This cost falls
    // before the latch and stays out of the posting time.
    std::lock_guard lock(gMutex);
    dm.SetAuthor({.Id = 1});
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) {
        error = dm.LastError();
        return false;
    }
    try {
        dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
        dm.SetAuthor({.Id = 1});
        // The charges are built on dm and must not outlive it; they are declared after it in
        // TWorkstation, so they are destroyed first.
        charges = std::make_unique<TServiceCharges>(dm);
        charges->Install();
        charges->InitServices();
        dm.InitListNacService();
        dm.InitOrgServices();
    } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the process, so setup failures are
        // turned into an error text here.
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

TLoadResult RunLoad(const TLoadPlan& plan) {
    InstallServices();
    TLoadResult r;
    QElapsedTimer t;
    t.start();
    const int editors = plan.Mixed ? std::max(0, plan.Editors) : 0;
    int payers = 0;
    // Must count exactly the workstations that get PostPayments below, or the latch never opens. A
    // mixed plan of 8 with 2 editors has 8 - 6 = 2 payers.
    for (int k = 0; k < plan.Workstations; ++k)
        if (!plan.Mixed || k >= 4 + editors) ++payers;
    std::latch start(payers);
    // The latch is a local of this call; the pointer is valid for the threads because they are
    // joined before it goes out of scope.
    gStart = &start;
    gPostingStart = gPostingEnd = {};
    {
        std::vector<std::jthread> threads;
        for (int k = 0; k < plan.Workstations; ++k) {
            auto work = &PostPayments;
            if (plan.Mixed && k == 0) work = &EnterReadings;
            if (plan.Mixed && k == 1) work = &BulkChange;
            if (plan.Mixed && k == 2) work = &ChargeRun;
            if (plan.Mixed && k == 3) work = &ReadRegister;
            if (plan.Mixed && k >= 4 && k < 4 + editors) work = &EditAccounts;
            const bool other = work != &PostPayments;
            // Counted here and not in the thread, so that it is done before the job can start. The
            // other jobs have the lowest numbers, so all are counted before the first payment
            // thread exists.
            if (other) ++gOthersRunning;
            // The plan and the result outlive the threads and are taken by reference; the number,
            // job and flag change with each turn of the loop and are copied.
            threads.emplace_back([&plan, &r, k, work, other] {
                work(plan, k, r);
                if (other) --gOthersRunning;
            });
        }
    }
    // The closing brace above joined every thread, so this covers setup and all jobs, and the
    // result can be read without the lock.
    r.Seconds = t.nsecsElapsed() / 1e9;
    r.PostingSeconds = std::chrono::duration<double>(gPostingEnd - gPostingStart).count();
    {
        std::lock_guard lock(gMutex);
        r.Messages = gMessages.Texts;
    }
    return r;
}

// Gives an empty map when the workstation cannot be opened. The inner block closes the connection
// before the result is returned.
std::map<qint64, qint64> ChargesAlone(const sql::ConnectParams& server) {
    InstallServices();
    std::map<qint64, qint64> out;
    {
        TWorkstation s;
        QString error;
        if (s.Open(server, error)) out = RunCharges(s, error);
    }
    return out;
}

}  // namespace load

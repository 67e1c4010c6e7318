// Month closing apart from its window: the control figures of every account (stage 1) written to the work file,
// and the monthly registers written from that file with the working month moved on (stage 3).
//
// Stage 1 computes each account's charges with the charge run (every formula compiled once, the accounts
// streamed) and reads the other figures in a few grouped queries: the month's register rows (opening balances
// and penalty figures), its recalculations, its payments, and the penalty inputs. Amounts are Money (whole kopecks);
// the totals and every account's closing balances are exact.
//
// Stage 3 is one transaction: the work file's lines go into a temporary table, and a fixed number of set-based
// statements (INSERT ... SELECT of the missing register rows, UPDATE ... JOIN of the month's rows, the next
// month's rows, the house rows and the cleared account columns) write every account at once, followed by the
// journal row and the new working month. Any error rolls all of it back: the month stays open.
#pragma once

#include "common/money.h"
#include "database/model_result.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

class TDMform;
namespace sql {
class Error;
}

// ---- the work file

// One record of field 3: a service of the account's list with its charge, tariff and supplier.
struct TWorkCharge {
    int Service = 0;
    Money Charge;
    double Tariff = 0;
    int Org = 0;
    bool operator==(const TWorkCharge&) const = default;
};

// The per-service totals of an account (fields 5 and 10): opening, paid, recalculated and closing.
struct TWorkService {
    int Service = 0;
    Money Opening;
    Money Paid;
    Money Recalc;
    Money Closing;
    bool operator==(const TWorkService&) const = default;
};

// One line of the work file: 11 fields separated by TAB.
struct TWorkLine {
    qint64 Id = 0;                        // 1
    QString Code;                         // 2
    std::vector<TWorkCharge> Charges;     // 3
    Money Closing;                        // 4
    std::vector<TWorkService> Services;   // 5 (closing) and 10 (opening, paid, recalculation)
    Money PeniStart;                      // 6
    Money PeniMonth;                      // 7
    Money PeniPaid;                       // 8
    Money PeniEnd;                        // 9
    Money ChargeSum;                      // 11
    bool operator==(const TWorkLine&) const = default;
};

// The line's text without its line end; numbers in their shortest decimal form with ".".
QString WorkLineText(const TWorkLine& line);
// Reads a line written by WorkLineText; false for a line without 11 fields or with a field that is no number.
bool ParseWorkLine(const QString& text, TWorkLine& line);

// "End_" + prefix + period + ".txt", "ErrorEnd_" + prefix + period + ".txt", "End_" + prefix + period + ".sql".
QString EndWorkFileName(const QString& prefix, const QString& period);
QString EndErrorFileName(const QString& prefix, const QString& period);
QString EndDumpFileName(const QString& prefix, const QString& period);

// Recalculations of this service never count in the control figures.
inline constexpr int kServiceLeftOutOfRecalc = 21;

// The error texts of stage 1.
QString ServiceNotChargedText(int service);
QString SplitNotEqualText(Money split, Money sum);
QString SplitNotEqualDetail(const QString& date, Money sum);
QString OpeningNotEqualText(Money services, Money total);
QString ClosingNotEqualText(Money services, Money total);

// ---- the closing

class TMonthClosing {
public:
    explicit TMonthClosing(TDMform& dm);

    // The month texts of the working date (the first day of the working month).
    void SetPeriods(double workDate);
    QString ClosingPeriod, NextPeriod, NextMonthStart, MonthFirstDay, MonthLastDay;

    // The work and error files in the folder (created when missing), named with the dump prefix; old files are
    // deleted. Refused with what failed when the prefix is no file name part or the folder or a file cannot be
    // made.
    ModelResult<void> BindFiles(const QString& folder, const QString& dumpPrefix);
    QString WorkFile, ErrorFile;

    // Refreshes the charged services, checks that the registers describe every wanted column and builds the
    // column lists. Refused with what is missing, or with the server's message when they cannot be read.
    ModelResult<void> PrepareRegisters();
    // The tables stage 3 writes whose engine keeps no transactions (not InnoDB); empty when all do. Refused with
    // the server's message when the server cannot be asked.
    ModelResult<QStringList> NonTransactionalTables();

    // Progress of a stage: done of total and the status pane's text. Also lets window messages through, so a
    // cancel can be asked for.
    std::function<void(qint64 done, qint64 total, const QString& pane)> Progress;
    bool CancelRequested = false;

    enum class Result { Done, Cancelled, Failed };
    // Stage 1: every account's control figures, the work file and the error file. Failed when the run stopped
    // on an error (its messages shown by the charge run); the errors of the checks are counted in ErrorCount.
    // A statement or calculation that fails on its way refuses the stage with its message (DbErrorText of a
    // server's error), Failed as its detail. The stage writes nothing to the base: a run that fails while a server
    // of the list is lost (a node stopped or left the cluster) runs again from the start, its messages dropped,
    // once for each other server of the list; ControlRuns counts the runs of the last stage 1.
    int ControlRuns = 0;
    ModelResult<Result> RunControlStage();
    int ErrorCount = 0;
    Money OpeningDebit;   // the negative opening balances
    Money OpeningCredit;  // the opening balances >= 0
    Money ChargedTotal;   // charges plus recalculations
    Money PaidTotal;
    qint64 AccountCount = 0;
    // Where the last stage 1 spent its time, in milliseconds: the accounts' charges (the run's own path), their
    // checks and work lines, the wait for the month's figures after the last account, and (in threads of their
    // own, alongside) reading the month's figures and the penalty inputs.
    struct TControlTimes {
        qint64 Charges = 0;
        qint64 Checks = 0;
        qint64 Wait = 0;
        qint64 Figures = 0;
        qint64 PenaltyInputs = 0;
    };
    TControlTimes ControlTimes;

    // Stage 3 in one transaction. Done, or refused with what failed and Failed as its detail (nothing written, the
    // month open).
    // Accounts of the work file that no longer exist get an error-file line and no register change.
    // After a stage 1, a change another workstation committed since it read the month (any row of the journal
    // `jurop`, which every change writes in its own transaction) fails stage 3 with ArrivedText naming it. The
    // journal is read locked at the stage's start, so on one server a change waits until the stage has
    // ended; on a cluster a change committed on another node meanwhile either ends the stage's transaction (a
    // conflict, whose run again finds it) or is found by a second read after the registers are written.
    // Only a base whose month is still the one being closed moves on (otherwise MonthMovedText, nothing written).
    // A COMMIT whose answer is lost is asked about on the next connection (the base's month moved on, the next
    // month's registers there) before anything is reported. BaseMonth is then the base's working month as read
    // after the stage (its first day; 0 when it could not be read): the program takes it.
    ModelResult<Result> RunWriteStage();
    double BaseMonth = 0;
    // Reads BaseMonth now (0 when the server cannot be asked).
    void ReadBaseMonth();
    QString MonthMovedText() const;
    // How often a count of two or more connections is asked again (100 ms apart) before stage 3 refuses: a
    // workstation that closed its connection a moment ago may still be listed. (This program's own connections,
    // the archive's and stage 1's readers among them, are never counted: TDMform::RetConnectDB.)
    int ConnectionRecounts = 10;
    // What the last stage 3 did: the statements it sent, its commits, the accounts of the work file not found.
    int Statements = 0;
    int Commits = 0;
    int MissingAccounts = 0;

    // The stage's own statement hook: called with each statement stage 3 runs before it runs (tests inject a
    // failure by throwing from it).
    std::function<void(const QString& statement)> BeforeStatement;
    // Waits of stage 3 inside its transaction, for an archive written alongside (TClosingArchive): before its
    // first write and before its commit. An exception from either fails the stage, which is rolled back whole.
    std::function<void()> BeforeWrites;
    std::function<void()> BeforeCommit;
    // When set, stage 3 only collects the statements it would send (the benchmark's baseline sends them bare):
    // nothing is written and nothing is asked of the accounts that no longer exist.
    QStringList* DryRunStatements = nullptr;
    // With a dry run, the rows each LOAD DATA statement of DryRunStatements hands over, in their order.
    QList<QByteArray>* DryRunLocalData = nullptr;
    // Off: the work file's rows go to the server as INSERT statements even where it takes local data.
    bool UseLocalData = true;
    // Where the last stage 3 spent its time, in milliseconds: reading the work file into the temporary table,
    // and the set-based statements with the journal row, the working month and the commit.
    qint64 LoadMs = 0;
    qint64 WriteMs = 0;

    // "Month not closed: after the control figures were computed, other workstations committed changes (N): ..."
    static QString ArrivedText(qint64 count, const QStringList& rows);

private:
    // PrepareRegisters and RunControlStage, letting what fails through: the refusal's text (empty when the
    // registers are complete) and the stage's result.
    QString CheckRegisters();
    // What a run of stage 1 reads on connections of its own (defined with the stage); kept by the stage's runs.
    struct TControlReads;
    Result ComputeControlFigures(TControlReads& reads);
    // Throws std::runtime_error(ArrivedText) when the journal differs from what stage 1 found.
    void CheckNothingArrived();
    void LogError(const QString& code, const QString& text, const QString& detail = QString());
    quint64 Exec(const QString& statement);
    void WriteRegisters(const QString& now, const QString& author);
    // The work file's lines into the temporary table, as local data or as INSERT statements; false when the
    // server refused the first chunk of local data (nothing loaded).
    bool LoadWorkFile(const QStringList& columns, bool asLocalData);
    // The columns of the houses' sums: `idowner`, the totals, then sum, balance, pay, recalc of each service.
    QStringList HouseSumColumns() const;
    // Adds a work line's figures to its account's house in houseSums_ (in HouseSumColumns' order, past idowner).
    void AddToHouse(const TWorkLine& line);

    TDMform& dm_;
    QElapsedTimer clock_;
    QStringList snapshotAccounts_;  // account columns the month's register row keeps
    QStringList snapshotHouses_;
    QString clearList_;             // "`c`=<empty>" assignments of the columns cleared after closing
    std::vector<int> services_;     // the charged services
    std::unordered_map<qint64, qint64> accountHouses_;      // stage 3: each account's house
    std::map<qint64, std::vector<Money>> houseSums_;        // stage 3: each house's sums
    QString errorText_;             // error-file lines of the stage running
    // Stage 1's run: the count of lost servers when it began, and whether a run that meets one may run again.
    unsigned long long lostMark_ = 0;
    bool lostUnderRun_ = false;  // the run failed on a lost connection (before any connection asked again)
    bool mayRunAgain_ = false;
    bool LostServerRunsAgain() const;
    void NoteLoss(const sql::Error& e);
    qint64 journalCount_ = -1;      // the journal's rows and top id when stage 1 began (-1: no stage 1 yet)
    qint64 journalTop_ = 0;
};

// The archive of a month closing, written in a thread of its own from one consistent snapshot of the base, so the
// closing's other stages need not wait for it: stage 1 only reads, and stage 3 may write once the snapshot is
// taken (the archive never sees those writes) but commits only after the archive has been written whole
// (TMonthClosing::BeforeWrites and BeforeCommit wait for it here). A closing without its backup never commits: an
// archive that fails or is cancelled makes the waiting stage 3 fail, and its transaction is rolled back.
#pragma once

#include "database/dump.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Raised by the waits of stage 3 when the archive was not written: the month stays open.
class EClosingArchiveFailed : public std::runtime_error {
public:
    explicit EClosingArchiveFailed(const QString& reason)
        : std::runtime_error(reason.toStdString()), Reason(reason) {}
    QString Reason;
};

class TClosingArchive {
public:
    // The dump to write (made on the module's connection settings by the caller); set it up through Dump()
    // before Start.
    explicit TClosingArchive(std::unique_ptr<TDumpSQL> dump);
    // A running archive is cancelled and waited for (it leaves no file).
    ~TClosingArchive();
    TClosingArchive(const TClosingArchive&) = delete;
    TClosingArchive& operator=(const TClosingArchive&) = delete;

    TDumpSQL& Dump() { return *dump_; }

    // Starts writing the archive in its own thread. The dump's Progress and Pump are its own: the rows written
    // are read through RowsDone and RowsTotal.
    void Start();
    bool Started() const { return thread_.joinable(); }
    // The archive has ended, written or not.
    bool Ended() const;
    // Ended and written whole.
    bool Written() const;
    // Why it was not written ("создание архива прервано оператором" after Cancel); empty while it runs or when
    // it was written.
    QString Failure() const;
    // Asks the running archive to stop (from any thread); it then ends without a file.
    void Cancel();
    // The operator decided against the archive: it is stopped and waited for, and a file it had already written
    // whole is removed too, so nothing of it stays behind.
    void Discard();
    qint64 RowsDone() const { return rowsDone_; }
    qint64 RowsTotal() const { return rowsTotal_; }

    // Waits until the snapshot is taken, calling pump every 50 ms; raises EClosingArchiveFailed when the archive
    // ended before taking it.
    void WaitForSnapshot(const std::function<void()>& pump);
    // Waits until the archive has ended, calling pump every 50 ms; raises EClosingArchiveFailed unless it was
    // written whole.
    void WaitWritten(const std::function<void()>& pump);

    // The reason given when the operator cancelled it.
    static QString CancelledText() { return QStringLiteral("создание архива прервано оператором"); }

private:
    class Counter;
    void Run();
    void Wait(const std::function<bool()>& reached, const std::function<void()>& pump);

    std::unique_ptr<TDumpSQL> dump_;
    std::unique_ptr<Counter> counter_;
    std::atomic<qint64> rowsDone_{0};
    std::atomic<qint64> rowsTotal_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool snapshot_ = false;  // under mutex_
    bool ended_ = false;     // under mutex_
    bool written_ = false;   // under mutex_
    QString failure_;        // under mutex_
    std::thread thread_;
};

/*
 * Runs a dump in a worker thread and lets another thread follow it through two milestones:
 * snapshot taken and dump ended. Start connects the dump's callbacks and launches Run, which
 * records the outcome under the mutex and signals the condition variable the waits sleep on. The
 * row counts are atomics and need no lock.
 */
#include "billing/closing_archive.h"

#include <QFile>

#include <chrono>

// The dump's progress kept as counts the window reads from its own thread.
class TClosingArchive::Counter : public DumpProgress {
public:
    explicit Counter(TClosingArchive& a) : a_(a) {}
    void Start(qint64 total) override {
        a_.rowsTotal_ = total;
        a_.rowsDone_ = 0;
    }
    void Step(qint64 done) override { a_.rowsDone_ = done; }
    void Finish() override {}
    void Status(const QString&) override {}
    void Time(const QString&) override {}

private:
    TClosingArchive& a_;
};

TClosingArchive::TClosingArchive(std::unique_ptr<TDumpSQL> dump)
    : dump_(std::move(dump)), counter_(std::make_unique<Counter>(*this)) {}

TClosingArchive::~TClosingArchive() {
    // A std::thread destroyed while still joinable terminates the program, hence the join below;
    // after Discard there is nothing left to join.
    if (!thread_.joinable()) return;
    Cancel();
    thread_.join();
}

void TClosingArchive::Start() {
    if (thread_.joinable()) return;
    dump_->Progress = counter_.get();
    dump_->Pump = nullptr;  // nothing of the window is touched from the archive's thread
    dump_->SnapshotTaken = [this] {
        {
            std::lock_guard lock(mutex_);
            snapshot_ = true;
        }
        changed_.notify_all();
    };
    thread_ = std::thread([this] { Run(); });
}

void TClosingArchive::Run() {
    QString failure;
    try {
        dump_->Execute();
    } catch (const sql::Error& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // An error that follows a cancel request is reported as the cancellation. A dump that finished
    // despite the request has no failure text and counts as written.
    if (!failure.isEmpty() && dump_->CancelRequested) failure = CancelledText();
    {
        // All three fields change under one lock, so a waiter that sees ended_ also sees the final
        // outcome.
        std::lock_guard lock(mutex_);
        ended_ = true;
        written_ = failure.isEmpty();
        failure_ = failure;
    }
    changed_.notify_all();
}

bool TClosingArchive::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool TClosingArchive::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

QString TClosingArchive::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void TClosingArchive::Cancel() { dump_->CancelRequested = true; }

void TClosingArchive::Discard() {
    if (!thread_.joinable()) return;
    Cancel();
    thread_.join();
    // A cancel that came after the last row finds the file already written.
    if (Written()) QFile::remove(dump_->ZipIt ? dump_->ArchivePath() : dump_->ScriptPath());
}

// The predicate is called with the mutex held, so it must read the fields directly; calling
// Ended() there would lock the same mutex twice.
void TClosingArchive::Wait(const std::function<bool()>& reached, const std::function<void()>& pump) {
    std::unique_lock lock(mutex_);
    while (!reached()) {
        changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (reached() || !pump) continue;
        // Unlocked around pump so that the worker can record its state and pump itself may call
        // the locking getters.
        lock.unlock();
        pump();
        lock.lock();
    }
}

void TClosingArchive::WaitForSnapshot(const std::function<void()>& pump) {
    if (!thread_.joinable()) throw EClosingArchiveFailed(QStringLiteral("архив не начат"));
    // Stopping on ended_ as well keeps a dump that fails before its snapshot from being waited for
    // endlessly.
    Wait([this] { return snapshot_ || ended_; }, pump);
    std::lock_guard lock(mutex_);
    if (!snapshot_) throw EClosingArchiveFailed(failure_);
}

void TClosingArchive::WaitWritten(const std::function<void()>& pump) {
    if (!thread_.joinable()) throw EClosingArchiveFailed(QStringLiteral("архив не начат"));
    Wait([this] { return ended_; }, pump);
    std::lock_guard lock(mutex_);
    if (!written_) throw EClosingArchiveFailed(failure_);
}

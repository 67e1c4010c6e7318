// A zip archive of one entry, deflated block by block in worker threads as its content comes.
#include "platform/zipstream.h"

#include <QFile>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr quint32 kZip64EndOfCentral = 0x06064b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint16 kZip64Extra = 0x0001;
// The extra field the local header reserves for the zip64 sizes, when they are not needed: a padding record that
// readers skip.
constexpr quint16 kPaddingExtra = 0xD935;
constexpr quint64 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kMadeByUnix = 3 << 8;

void Put16(QByteArray& out, quint16 v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(QByteArray& out, quint32 v) {
    Put16(out, quint16(v & 0xFFFF));
    Put16(out, quint16(v >> 16));
}
void Put64(QByteArray& out, quint64 v) {
    Put32(out, quint32(v & 0xFFFFFFFFu));
    Put32(out, quint32(v >> 32));
}

// MS-DOS time and date of the moment (2-second steps, years from 1980).
void DosStamp(const QDateTime& t, quint16& time, quint16& date) {
    const QDate d = t.date();
    const QTime c = t.time();
    const int year = std::clamp(d.year(), 1980, 2107);
    date = quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
    time = quint16((c.hour() << 11) | (c.minute() << 5) | (c.second() / 2));
}

struct Job {
    quint64 Seq = 0;
    QByteArray Data;
};

struct Done {
    QByteArray Deflated;
    quint32 Crc = 0;
    qint64 Length = 0;
};

}  // namespace

class TZipStreamWriter::Impl {
public:
    Impl(const QString& path, const QString& entryName, int threads, int level, const QDateTime& stamp)
        : file_(path), name_(entryName.toUtf8()), level_(level) {
        DosStamp(stamp, dosTime_, dosDate_);
        for (const char c : name_)
            if (static_cast<unsigned char>(c) >= 0x80) flags_ |= kFlagUtf8;
        QFile::remove(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw std::runtime_error(("cannot create " + path + ": " + file_.errorString()).toStdString());
        const QByteArray header = LocalHeader(false);
        if (file_.write(header) != header.size()) {
            const std::string text = ("cannot write " + path + ": " + file_.errorString()).toStdString();
            Remove();
            throw std::runtime_error(text);
        }
        written_ = header.size();
        maxInFlight_ = 2 * std::max(1, threads) + 2;
        for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
    }

    ~Impl() { Abandon(); }

    void Put(QByteArray block) {
        if (block.isEmpty()) return;
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return inFlight_ < maxInFlight_ || failed_; });
        if (failed_) throw std::runtime_error(error_);
        contentSize_ += block.size();
        jobs_.push_back({nextSeq_++, std::move(block)});
        ++inFlight_;
        work_.notify_one();
    }

    void Finish() {
        {
            std::unique_lock lock(m_);
            room_.wait(lock, [&] { return inFlight_ == 0 || failed_; });
            stop_ = true;
            work_.notify_all();
        }
        Join();
        if (failed_) {
            Remove();
            throw std::runtime_error(error_);
        }
        // The final block: empty, fixed codes (3 bits set, 7 bits of end code, padded to the byte).
        const QByteArray last("\x03\x00", 2);
        QByteArray tail = last;
        deflated_ += last.size();
        const bool zip64 = quint64(contentSize_) >= kMax32 || quint64(deflated_) >= kMax32;
        const quint64 centralAt = quint64(written_) + quint64(last.size());
        // The central directory.
        QByteArray central;
        Put32(central, kCentralHeader);
        Put16(central, kMadeByUnix | (zip64 ? 45 : 20));
        Put16(central, zip64 ? 45 : 20);
        Put16(central, flags_);
        Put16(central, 8);  // deflated
        Put16(central, dosTime_);
        Put16(central, dosDate_);
        Put32(central, crc_);
        Put32(central, zip64 ? quint32(kMax32) : quint32(deflated_));
        Put32(central, zip64 ? quint32(kMax32) : quint32(contentSize_));
        Put16(central, quint16(name_.size()));
        Put16(central, zip64 ? 20 : 0);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, quint32(0100600) << 16);  // a regular file readable and writable by its owner only
        Put32(central, 0);  // the local header's offset
        central += name_;
        if (zip64) {
            Put16(central, kZip64Extra);
            Put16(central, 16);
            Put64(central, quint64(contentSize_));
            Put64(central, quint64(deflated_));
        }
        tail += central;
        const quint64 centralSize = quint64(central.size());
        if (centralAt >= kMax32) {
            const quint64 recordAt = centralAt + centralSize;
            Put32(tail, kZip64EndOfCentral);
            Put64(tail, 44);
            Put16(tail, kMadeByUnix | 45);
            Put16(tail, 45);
            Put32(tail, 0);
            Put32(tail, 0);
            Put64(tail, 1);
            Put64(tail, 1);
            Put64(tail, centralSize);
            Put64(tail, centralAt);
            Put32(tail, kZip64Locator);
            Put32(tail, 0);
            Put64(tail, recordAt);
            Put32(tail, 1);
        }
        Put32(tail, kEndOfCentral);
        Put16(tail, 0);
        Put16(tail, 0);
        Put16(tail, 1);
        Put16(tail, 1);
        Put32(tail, quint32(centralSize));
        Put32(tail, centralAt >= kMax32 ? quint32(kMax32) : quint32(centralAt));
        Put16(tail, 0);
        // The local header again, now with the CRC and the sizes.
        const QByteArray header = LocalHeader(zip64);
        if (file_.write(tail) != tail.size() || !file_.seek(0) || file_.write(header) != header.size() ||
            !file_.flush()) {
            Fail();
            Remove();
            throw std::runtime_error(error_);
        }
        file_.close();
        if (file_.error() != QFileDevice::NoError) {
            Fail();
            Remove();
            throw std::runtime_error(error_);
        }
        finished_ = true;
    }

    void Abandon() noexcept {
        if (finished_) return;
        {
            std::lock_guard lock(m_);
            stop_ = true;
            failed_ = true;
            if (error_.empty()) error_ = "the archive was abandoned";
            jobs_.clear();
            work_.notify_all();
            room_.notify_all();
        }
        Join();
        Remove();
        finished_ = true;
    }

    qint64 ContentSize() const {
        std::lock_guard lock(m_);
        return contentSize_;
    }
    qint64 CompressedSize() const {
        std::lock_guard lock(m_);
        return deflated_;
    }

private:
    QByteArray LocalHeader(bool zip64) const {
        QByteArray h;
        Put32(h, kLocalHeader);
        Put16(h, zip64 ? 45 : 20);
        Put16(h, flags_);
        Put16(h, 8);
        Put16(h, dosTime_);
        Put16(h, dosDate_);
        Put32(h, crc_);
        Put32(h, zip64 ? quint32(kMax32) : quint32(deflated_));
        Put32(h, zip64 ? quint32(kMax32) : quint32(contentSize_));
        Put16(h, quint16(name_.size()));
        Put16(h, 20);
        h += name_;
        // Room for the zip64 sizes, known only at the end: filled in when they are needed, padding otherwise.
        Put16(h, zip64 ? kZip64Extra : kPaddingExtra);
        Put16(h, 16);
        Put64(h, zip64 ? quint64(contentSize_) : 0);
        Put64(h, zip64 ? quint64(deflated_) : 0);
        return h;
    }

    void Work() {
        z_stream z{};
        if (deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            std::lock_guard lock(m_);
            SetFailed("cannot start deflating");
            return;
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_);
                work_.wait(lock, [&] { return !jobs_.empty() || stop_; });
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            Done done;
            done.Length = job.Data.size();
            done.Crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(job.Data.constData()), uInt(job.Data.size())));
            // Each block's stream ends on a byte boundary (a sync flush) and is not final, so the streams join.
            done.Deflated.resize(qsizetype(deflateBound(&z, uLong(job.Data.size()))) + 64);
            z.next_in = reinterpret_cast<Bytef*>(job.Data.data());
            z.avail_in = uInt(job.Data.size());
            qsizetype out = 0;
            int rc = Z_OK;
            do {
                if (out == done.Deflated.size()) done.Deflated.resize(done.Deflated.size() * 2);
                z.next_out = reinterpret_cast<Bytef*>(done.Deflated.data() + out);
                z.avail_out = uInt(done.Deflated.size() - out);
                rc = deflate(&z, Z_SYNC_FLUSH);
                out = done.Deflated.size() - qsizetype(z.avail_out);
            } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
            deflateReset(&z);
            done.Deflated.resize(out);
            job.Data = QByteArray();
            std::lock_guard lock(m_);
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                SetFailed("cannot deflate a block");
                break;
            }
            if (failed_) break;
            ready_.emplace(job.Seq, std::move(done));
            // Whichever thread completes the next block in order writes every block ready after it.
            for (auto it = ready_.begin(); it != ready_.end() && it->first == nextWrite_; it = ready_.erase(it)) {
                const Done& d = it->second;
                if (file_.write(d.Deflated) != d.Deflated.size()) {
                    SetFailed(("cannot write " + file_.fileName() + ": " + file_.errorString()).toStdString());
                    break;
                }
                written_ += d.Deflated.size();
                deflated_ += d.Deflated.size();
                crc_ = quint32(crc32_combine(crc_, d.Crc, d.Length));
                ++nextWrite_;
                --inFlight_;
            }
            room_.notify_all();
            if (failed_) break;
        }
        deflateEnd(&z);
    }

    void SetFailed(const std::string& text) {
        if (!failed_) error_ = text;
        failed_ = true;
        stop_ = true;
        work_.notify_all();
        room_.notify_all();
    }

    // A write of the end failed (the workers have ended).
    void Fail() {
        std::lock_guard lock(m_);
        SetFailed(("cannot write " + file_.fileName() + ": " + file_.errorString()).toStdString());
    }

    void Join() {
        for (std::thread& t : workers_)
            if (t.joinable()) t.join();
        workers_.clear();
    }

    void Remove() noexcept {
        if (file_.isOpen()) file_.close();
        QFile::remove(file_.fileName());
    }

    QFile file_;
    QByteArray name_;
    int level_ = 1;
    quint16 flags_ = 0, dosTime_ = 0, dosDate_ = 0;

    mutable std::mutex m_;
    std::condition_variable work_, room_;
    std::deque<Job> jobs_;
    std::map<quint64, Done> ready_;
    std::vector<std::thread> workers_;
    quint64 nextSeq_ = 0, nextWrite_ = 0;
    int inFlight_ = 0, maxInFlight_ = 4;
    bool stop_ = false, failed_ = false, finished_ = false;
    std::string error_;
    qint64 contentSize_ = 0, deflated_ = 0, written_ = 0;
    quint32 crc_ = 0;
};

TZipStreamWriter::TZipStreamWriter(const QString& path, const QString& entryName, int threads, int level,
                                   const QDateTime& stamp)
    : d_(std::make_unique<Impl>(path, entryName, threads, level, stamp)) {}

TZipStreamWriter::~TZipStreamWriter() = default;

void TZipStreamWriter::Put(QByteArray block) { d_->Put(std::move(block)); }
void TZipStreamWriter::Finish() { d_->Finish(); }
void TZipStreamWriter::Abandon() noexcept { d_->Abandon(); }
qint64 TZipStreamWriter::ContentSize() const { return d_->ContentSize(); }
qint64 TZipStreamWriter::CompressedSize() const { return d_->CompressedSize(); }

// A zip archive written as its content comes, each block deflated into an entry of its own by a worker thread.
#include "platform/zipstream.h"

#include <QFile>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <condition_variable>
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
// In a 32-bit zip field this value is itself the marker for "see the zip64 data", so an offset
// equal to it already needs zip64.
constexpr quint64 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kFlagUtf8 = 0x0800;
// The high byte names Unix as the host, which makes readers take the upper half of the external
// attributes as a file mode.
constexpr quint16 kMadeByUnix = 3 << 8;
constexpr quint16 kDeflated = 8;

// Zip fields are little-endian; writing byte by byte gives that order on any host. Put32 and Put64
// build on it, low half first.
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
    // The year has seven bits, 0 to 127 from 1980, so it is held within 1980 to 2107. 15 March
    // 2024 packs to 44 << 9 | 3 << 5 | 15 = 22639.
    const int year = std::clamp(d.year(), 1980, 2107);
    date = quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
    time = quint16((c.hour() << 11) | (c.minute() << 5) | (c.second() / 2));
}

struct Job {
    quint64 Seq = 0;
    QByteArray Data;
};

// The checksum and Length describe the block before deflating, as the zip headers require.
struct Done {
    QByteArray Deflated;
    quint32 Crc = 0;
    quint64 Length = 0;
};

// What the central directory says of an entry.
struct Entry {
    QByteArray Name;
    quint32 Crc = 0;
    quint64 Deflated = 0, Length = 0, Offset = 0;
};

}  // namespace

// Put queues numbered blocks, the workers deflate them without the lock, and whichever worker
// finishes the next block in order writes it to the file. While workers run, m_ guards the queue,
// the finished blocks, the counters and the file; after Join the calling thread uses them alone.
class TZipStreamWriter::Impl {
public:
    Impl(const QString& path, const QString& entryName, int threads, int level, const QDateTime& stamp)
        : file_(path), name_(entryName.toUtf8()), level_(level) {
        DosStamp(stamp, dosTime_, dosDate_);
        for (const char c : name_)
            if (static_cast<unsigned char>(c) >= 0x80) flags_ |= kFlagUtf8;
        // Removing an old file first means the new one does not take over its permissions. The
        // mode is then set before any content is written.
        QFile::remove(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // The message is built before Remove closes the file, since closing may reset the
            // error text.
            const std::string text = ("не удалось создать файл " + path + ": " + file_.errorString()).toStdString();
            Remove();
            throw std::runtime_error(text);
        }
        // The limit is at least 3. WriteReady may hold the first block until a second one arrives,
        // so a limit of 1 would leave Put waiting for room that never comes.
        maxInFlight_ = std::max(1, threads) + 2;
        for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
    }

    ~Impl() { Abandon(); }

    // An empty block makes no entry. The number is given under the lock, so entries follow the
    // order in which blocks were accepted. Put must not be called after Finish: no worker is left
    // to take the block.
    void Put(QByteArray block) {
        if (block.isEmpty()) return;
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return inFlight_ < maxInFlight_ || failed_; });
        if (failed_) throw std::runtime_error(error_);
        jobs_.push_back({nextSeq_++, std::move(block)});
        ++inFlight_;
        work_.notify_one();
    }

    void Finish() {
        {
            std::unique_lock lock(m_);
            // Every block is deflated; the first one waits for its name until the count of entries is known.
            room_.wait(lock, [&] { return inFlight_ == 0 || (inFlight_ == 1 && nextWrite_ == 0) || failed_; });
            // Setting this before WriteReady releases a first block held back for its name; it is
            // then known to be the only one.
            finishing_ = true;
            if (!failed_) WriteReady();
            stop_ = true;
            work_.notify_all();
        }
        // A single block may still be queued or in a worker here. Workers leave only once the
        // queue is empty or something failed, so joining also waits for that block to be written.
        // The lock must be free by now, as they need it to finish.
        Join();
        if (failed_) {
            Remove();
            throw std::runtime_error(error_);
        }
        QByteArray tail;
        const quint64 centralAt = written_;
        for (const Entry& e : entries_) {
            const bool zip64 = e.Offset >= kMax32;
            Put32(tail, kCentralHeader);
            Put16(tail, kMadeByUnix | (zip64 ? 45 : 20));
            PutEntryFields(tail, e, zip64 ? 45 : 20);
            // The extra field is 12 bytes: 2 for its id, 2 for its length and 8 for the offset. It
            // follows the name, and the offset field above it then holds only the marker.
            Put16(tail, zip64 ? 12 : 0);
            Put16(tail, 0);                          // comment
            Put16(tail, 0);                          // disk
            Put16(tail, 0);                          // internal attributes
            Put32(tail, quint32(0100600) << 16);     // a regular file readable and writable by its owner only
            Put32(tail, zip64 ? quint32(kMax32) : quint32(e.Offset));
            tail += e.Name;
            if (zip64) {
                Put16(tail, kZip64Extra);
                Put16(tail, 8);
                Put64(tail, e.Offset);
            }
        }
        // The size is taken before the closing records are added to the same buffer, since it must
        // cover the entry headers only.
        const quint64 centralSize = quint64(tail.size());
        const quint64 count = entries_.size();
        if (centralAt >= kMax32 || count >= 0xFFFF) {
            const quint64 recordAt = centralAt + centralSize;
            Put32(tail, kZip64EndOfCentral);
            // The length of the rest of this record: two 2-byte versions, two 4-byte disk numbers
            // and four 8-byte values, 4 + 8 + 32 = 44.
            Put64(tail, 44);
            Put16(tail, kMadeByUnix | 45);
            Put16(tail, 45);
            Put32(tail, 0);
            Put32(tail, 0);
            Put64(tail, count);
            Put64(tail, count);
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
        // Values too large for the old fields are cut to all ones, which sends readers to the
        // zip64 record written above.
        Put16(tail, quint16(std::min<quint64>(count, 0xFFFF)));
        Put16(tail, quint16(std::min<quint64>(count, 0xFFFF)));
        Put32(tail, quint32(std::min<quint64>(centralSize, kMax32)));
        Put32(tail, quint32(std::min<quint64>(centralAt, kMax32)));
        Put16(tail, 0);
        const bool ok = file_.write(tail) == tail.size() && file_.flush();
        file_.close();
        if (!ok || file_.error() != QFileDevice::NoError) {
            error_ = ("не удалось записать файл " + file_.fileName() + ": " + file_.errorString()).toStdString();
            Remove();
            finished_ = true;
            throw std::runtime_error(error_);
        }
        finished_ = true;
    }

    // Marking the archive as failed wakes a waiting Put, which then throws, and makes workers
    // discard the block they hold. After a successful Finish this does nothing, so the destructor
    // leaves the finished file in place.
    void Abandon() noexcept {
        if (finished_) return;
        {
            std::lock_guard lock(m_);
            if (!failed_) error_ = "the archive was abandoned";
            stop_ = failed_ = true;
            jobs_.clear();
            work_.notify_all();
            room_.notify_all();
        }
        Join();
        Remove();
        finished_ = true;
    }

    // Before Finish this counts only entries already written, which can lag behind the blocks
    // given to Put.
    int Entries() const {
        std::lock_guard lock(m_);
        return int(entries_.size());
    }

private:
    // The fields the local and the central header share, from the version needed to the name's length.
    void PutEntryFields(QByteArray& out, const Entry& e, quint16 versionNeeded) const {
        Put16(out, versionNeeded);
        Put16(out, flags_);
        Put16(out, kDeflated);
        Put16(out, dosTime_);
        Put16(out, dosDate_);
        Put32(out, e.Crc);
        // The sizes have only 32-bit fields here, so a block and its deflated form must each stay
        // below 4 GiB; only offsets have a zip64 form.
        Put32(out, quint32(e.Deflated));
        Put32(out, quint32(e.Length));
        Put16(out, quint16(e.Name.size()));
    }

    // ISA-L's level 1 deflates about twice as fast as other deflaters' fastest level, for nearly the same size (a
    // dump of SQL text packs to about a fifth); level 0 is faster still but packs a fifth worse.
    void Work() {
        // One buffer per worker serves all its blocks and is large enough for whichever level was
        // chosen.
        std::vector<uint8_t> levelBuffer(std::max({ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT}));
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_);
                work_.wait(lock, [&] { return !jobs_.empty() || stop_; });
                // A stop alone does not end the worker while blocks are queued; a failure does,
                // and the queue is dropped.
                if (jobs_.empty() || failed_) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            Done done;
            const std::size_t length = std::size_t(job.Data.size());
            const auto* data = reinterpret_cast<const uint8_t*>(job.Data.constData());
            done.Length = length;
            done.Crc = crc32_gzip_refl(0, data, length);
            // Data that does not pack is kept in stored blocks: at most 5 bytes more for each 64 KiB, and a header.
            done.Deflated.resize(qsizetype(length + 5 * (length / 65535 + 1) + ISAL_DEF_MAX_HDR_SIZE + 64));
            isal_zstream stream;
            isal_deflate_stateless_init(&stream);
            stream.next_in = const_cast<uint8_t*>(data);
            stream.avail_in = uint32_t(length);
            stream.next_out = reinterpret_cast<uint8_t*>(done.Deflated.data());
            stream.avail_out = uint32_t(done.Deflated.size());
            stream.end_of_stream = 1;
            stream.flush = NO_FLUSH;
            stream.level = std::clamp(level_, 1, 3);
            stream.level_buf = levelBuffer.data();
            stream.level_buf_size = uint32_t(levelBuffer.size());
            const bool packed = isal_deflate_stateless(&stream) == COMP_OK;
            done.Deflated.resize(qsizetype(stream.total_out));
            // The raw block is freed before waiting for the lock, so it takes no memory during
            // that wait.
            job.Data = QByteArray();
            std::lock_guard lock(m_);
            if (!packed) {
                SetFailed("не удалось сжать блок данных");
                break;
            }
            if (failed_) break;
            // Blocks finish in any order and the map sorts them by number. If 1 and 2 are done
            // first, they wait here until 0 arrives, and then all three are written in one go.
            ready_.emplace(job.Seq, std::move(done));
            WriteReady();
            room_.notify_all();
            if (failed_) break;
        }
    }

    // Writes every deflated block that is next in order (the caller holds the lock). The first entry is written
    // once the second block exists or the content has ended: its name depends on whether it is the only one.
    void WriteReady() {
        for (auto it = ready_.begin(); it != ready_.end() && it->first == nextWrite_; it = ready_.erase(it)) {
            if (nextWrite_ == 0 && nextSeq_ < 2 && !finishing_) return;
            const Done& d = it->second;
            Entry e;
            // With two or more blocks "dump.sql" gives "dump.sql.0001", "dump.sql.0002" and so on.
            // The padding never cuts, so the entry after 9999 ends in ".10000".
            e.Name = nextSeq_ == 1 ? name_ : name_ + '.' + QByteArray::number(nextWrite_ + 1).rightJustified(4, '0');
            e.Crc = d.Crc;
            e.Deflated = quint64(d.Deflated.size());
            e.Length = d.Length;
            // The offset of the local header, so it must be read before written_ moves past this
            // entry.
            e.Offset = written_;
            QByteArray h;
            Put32(h, kLocalHeader);
            PutEntryFields(h, e, 20);
            Put16(h, 0);
            h += e.Name;
            if (file_.write(h) != h.size() || file_.write(d.Deflated) != d.Deflated.size()) {
                SetFailed(("не удалось записать файл " + file_.fileName() + ": " + file_.errorString()).toStdString());
                return;
            }
            written_ += quint64(h.size()) + e.Deflated;
            entries_.push_back(std::move(e));
            ++nextWrite_;
            // A block counts as in flight until it is written, not just deflated. So when an early
            // block is slow, Put stops taking more instead of letting finished ones pile up.
            --inFlight_;
        }
    }

    // The caller holds the lock. The first error is kept, because later ones are often only its
    // consequences, and both conditions are woken so that no thread keeps waiting.
    void SetFailed(const std::string& text) {
        if (!failed_) error_ = text;
        failed_ = stop_ = true;
        work_.notify_all();
        room_.notify_all();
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
    std::vector<Entry> entries_;
    std::vector<std::thread> workers_;
    // Blocks accepted, entries written and bytes written so far; the last is also the offset of
    // the next header.
    quint64 nextSeq_ = 0, nextWrite_ = 0, written_ = 0;
    int inFlight_ = 0, maxInFlight_ = 3;
    bool stop_ = false, failed_ = false, finishing_ = false, finished_ = false;
    std::string error_;
};

TZipStreamWriter::TZipStreamWriter(const QString& path, const QString& entryName, int threads, int level,
                                   const QDateTime& stamp)
    : d_(std::make_unique<Impl>(path, entryName, threads, level, stamp)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
TZipStreamWriter::~TZipStreamWriter() = default;

void TZipStreamWriter::Put(QByteArray block) { d_->Put(std::move(block)); }
void TZipStreamWriter::Finish() { d_->Finish(); }
void TZipStreamWriter::Abandon() noexcept { d_->Abandon(); }
int TZipStreamWriter::Entries() const { return d_->Entries(); }

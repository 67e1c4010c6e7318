// SQL dump: layout pieces and the writer.
#include "database/dump.h"

#include "common/files_helpers.h"
#include "database/db_session.h"
#include "database/product_info.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "platform/sql_escape.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include "platform/zipstream.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

const QByteArray kCrLf("\r\n");

QString Quoted(const QString& text) {
    QByteArray out;
    const QByteArray bytes = codepage::ToCp1251(text);
    AppendQuotedBytes(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    return codepage::FromCp1251(out);
}


// MariaDB lists "current_timestamp()"; the script writes the portable form.
QString PortableTimestamp(QString text) {
    static const QRegularExpression re(QStringLiteral("current_timestamp\\(\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    text.replace(re, QStringLiteral("CURRENT_TIMESTAMP"));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- layout pieces

DumpValueKind DumpKindOf(const QString& dataType) {
    static const QStringList numbers = {"tinyint", "smallint", "mediumint", "int", "integer", "bigint",
                                        "decimal", "numeric", "float", "double", "real", "year"};
    static const QStringList binaries = {"binary", "varbinary", "tinyblob", "blob", "mediumblob", "longblob"};
    const QString t = dataType.toLower();
    if (numbers.contains(t)) return DumpValueKind::Number;
    if (binaries.contains(t)) return DumpValueKind::Binary;
    if (t == QLatin1String("bit")) return DumpValueKind::Bits;
    return DumpValueKind::Text;
}

QStringList DumpHeaderLines(const QDateTime& now, const QString& host, int port, const QString& database,
                            const QString& serverVersion, const QString& programVersion) {
    return {QStringLiteral("# Date     : ") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
            QStringLiteral("# Host     : ") + host,
            QStringLiteral("# Port     : ") + QString::number(port),
            QStringLiteral("# Database : ") + database,
            QStringLiteral("# MySQL    : ") + serverVersion,
            QStringLiteral("# PGM      : Brelvik SQL version ") + programVersion,
            QString(),
            QStringLiteral("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;"),
            QStringLiteral("/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;"),
            QStringLiteral("/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;"),
            QStringLiteral("/*!40101 SET NAMES cp1251 */;"),
            QStringLiteral("/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;"),
            QStringLiteral("/*!40103 SET TIME_ZONE='+00:00' */;"),
            QStringLiteral("/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;"),
            QStringLiteral("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;"),
            QStringLiteral("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;"),
            QStringLiteral("/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;"),
            QString(),
            QStringLiteral("SET FOREIGN_KEY_CHECKS=0;")};
}

QString DumpFooterLine(const QDateTime& now) {
    return QStringLiteral("-- Dump completed on ") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString DumpColumnLine(const TDumpColumn& c, const QString& tableCharset, const QString& tableCollation) {
    QString s = QStringLiteral("     ") + sql::QuoteName(c.Field) + u' ' + c.SqlType;
    if (!c.Charset.isEmpty() && c.Charset.compare(tableCharset, Qt::CaseInsensitive) != 0) {
        s += QStringLiteral(" CHARACTER SET ") + c.Charset;
        if (!c.Collation.isEmpty()) s += QStringLiteral(" COLLATE ") + c.Collation;
    } else if (!c.Collation.isEmpty() && c.Collation.compare(tableCollation, Qt::CaseInsensitive) != 0) {
        s += QStringLiteral(" COLLATE ") + c.Collation;
    }
    if (c.NotNull) s += QStringLiteral(" NOT NULL");
    if (c.Default) s += QStringLiteral(" default ") + *c.Default;
    if (!c.Extra.isEmpty()) s += u' ' + c.Extra + u' ';
    if (!c.Comment.isEmpty()) s += QStringLiteral(" COMMENT ") + Quoted(c.Comment);
    return s + u',';
}

QStringList DumpKeyLines(const std::vector<TDumpIndexRow>& rows) {
    QStringList lines;
    QString current;
    bool open = false;
    QString key;
    for (const TDumpIndexRow& r : rows) {
        QString column = sql::QuoteName(r.Column);
        if (r.SubPart > 0) column += u'(' + QString::number(r.SubPart) + u')';
        if (open && r.KeyName == current) {
            key += QStringLiteral(", ") + column;
            continue;
        }
        if (open) lines << key + u')';
        current = r.KeyName;
        open = true;
        if (r.KeyName == QLatin1String("PRIMARY")) {
            key = QStringLiteral("     PRIMARY KEY (") + column;
        } else {
            QString kind;
            if (r.IndexType == QLatin1String("FULLTEXT")) kind = QStringLiteral("FULLTEXT ");
            else if (r.IndexType == QLatin1String("SPATIAL")) kind = QStringLiteral("SPATIAL ");
            else if (!r.NonUnique) kind = QStringLiteral("UNIQUE ");
            key = QStringLiteral("     ") + kind + QStringLiteral("KEY ") + sql::QuoteName(r.KeyName) + QStringLiteral(" (") +
                  column;
        }
    }
    if (open) lines << key + u')';
    return lines;
}

QString DumpTableOptions(const QString& engine, const QString& charset, const QString& collation,
                         bool defaultCollation, const QString& comment) {
    QString s = QStringLiteral(") ENGINE=") + engine + QStringLiteral(" DEFAULT CHARSET=") + charset;
    if (!defaultCollation && !collation.isEmpty()) s += QStringLiteral(" COLLATE=") + collation;
    return s + QStringLiteral(" COMMENT=") + Quoted(comment) + u';';
}

QStringList DumpCreateLines(const QString& table, const std::vector<TDumpColumn>& columns,
                            const std::vector<TDumpIndexRow>& keys, const QString& engine, const QString& charset,
                            const QString& collation, bool defaultCollation, const QString& comment) {
    const QString name = sql::QuoteName(table);
    QStringList lines = {QString(), QStringLiteral("--"), QStringLiteral("-- Table structure for table ") + name,
                         QStringLiteral("--"), QStringLiteral("DROP TABLE IF EXISTS ") + name + u';',
                         QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" ( ")};
    for (const TDumpColumn& c : columns) lines << DumpColumnLine(c, charset, collation);
    const QStringList keyLines = DumpKeyLines(keys);
    if (keyLines.isEmpty()) {
        // Nothing follows the columns: the last one takes no comma.
        if (!columns.empty()) lines.last().chop(1);
    } else {
        lines << QString() << keyLines.join(QStringLiteral(",\r\n"));
    }
    lines << DumpTableOptions(engine, charset, collation, defaultCollation, comment) << QString();
    return lines;
}

void AppendQuotedBytes(QByteArray& out, const char* data, size_t length) {
    out += '\'';
    sql::AppendEscapedBytes(out, QByteArrayView(data, static_cast<qsizetype>(length)), sql::ControlChars::KeepTabs);
    out += '\'';
}

namespace {

// The most bytes a value of the kind and length takes in the script.
std::size_t DumpValueRoom(DumpValueKind kind, const char* data, std::size_t length) {
    if (!data) return 4;                                      // NULL
    if (kind == DumpValueKind::Number) return length;
    return 2 * length + 2;                                    // escaped between quotes, or 0x and two digits a byte
}

// Writes one value as AppendDumpValue describes at out, which has DumpValueRoom bytes; returns the end.
char* WriteDumpValue(char* out, DumpValueKind kind, const char* data, std::size_t length) {
    if (!data) {
        std::memcpy(out, "NULL", 4);
        return out + 4;
    }
    switch (kind) {
    case DumpValueKind::Number:
        std::memcpy(out, data, length);
        return out + length;
    case DumpValueKind::Bits: {
        if (length == 0) {
            std::memcpy(out, "''", 2);
            return out + 2;
        }
        static const char digits[] = "0123456789abcdef";
        *out++ = '0';
        *out++ = 'x';
        for (std::size_t i = 0; i < length; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            *out++ = digits[b >> 4];
            *out++ = digits[b & 15];
        }
        return out;
    }
    case DumpValueKind::Text:
    case DumpValueKind::Binary:
        break;
    }
    *out++ = '\'';
    out = sql::EscapeBytesTo(out, data, length, sql::ControlChars::KeepTabs);
    *out++ = '\'';
    return out;
}

}  // namespace

void AppendDumpValue(QByteArray& out, DumpValueKind kind, const char* data, size_t length) {
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(DumpValueRoom(kind, data, length)));
    char* end = WriteDumpValue(out.data() + start, kind, data, length);
    out.resize(end - out.constData());
}

QString DumpElapsedText(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    QString text = h != 0 ? QString::number(h) + u':' + QStringLiteral("%1").arg(m, 2, 10, QChar(u'0'))
                          : QString::number(m);
    return text + u':' + QStringLiteral("%1").arg(s, 2, 10, QChar(u'0'));
}

QString DumpProposedName(const QString& prefix, const QDate& date) {
    return prefix + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".sql");
}

// ---------------------------------------------------------------- the writer

namespace {

// The script goes out in blocks of this size (in an archive, an entry each); a table read ahead of its turn holds
// at most kAheadBlocks of them.
constexpr qsizetype kBlockSize = 4 << 20;
constexpr std::size_t kAheadBlocks = 4;

class TDumpCancelled : public std::runtime_error {
public:
    TDumpCancelled() : std::runtime_error("выгрузка прервана") {}
};

}  // namespace

// Where the script's blocks go, in order: the script file, or the archive deflated as it comes.
class TDumpSQL::Output {
public:
    // The script file (packed: the archive) at path; entry is the archive's entry name.
    Output(const QString& path, bool zip, const QString& entry, int threads) : path_(path) {
        if (zip) {
            zip_ = std::make_unique<TZipStreamWriter>(path, entry, threads);
            return;
        }
        file_.setFileName(path);
        if (!OpenPrivateFile(file_, QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(("не удалось создать файл " + path + ": " + file_.errorString()).toStdString());
    }
    ~Output() { Abandon(); }
    // Small parts (most tables) are gathered, so an archive's entries are whole blocks.
    void Put(QByteArray block) {
        if (gathered_.isEmpty() && block.size() >= kBlockSize / 2) return Write(std::move(block));
        gathered_ += block;
        if (gathered_.size() >= kBlockSize / 2) {
            Write(std::move(gathered_));
            gathered_ = QByteArray();
        }
    }
    void Finish() {
        if (!gathered_.isEmpty()) Write(std::move(gathered_));
        if (zip_) {
            zip_->Finish();
        } else {
            file_.close();
            if (file_.error() != QFileDevice::NoError)
                throw std::runtime_error(("не удалось записать файл " + path_ + ": " + file_.errorString()).toStdString());
        }
        finished_ = true;
    }
    // A script cut short is no backup: it does not stay under the backup's name.
    void Abandon() noexcept {
        if (finished_) return;
        finished_ = true;
        if (zip_) {
            zip_->Abandon();
        } else {
            file_.close();
            QFile::remove(path_);
        }
    }

private:
    void Write(QByteArray block) {
        if (zip_) return zip_->Put(std::move(block));
        if (file_.write(block) != block.size())
            throw std::runtime_error(("не удалось записать файл " + path_ + ": " + file_.errorString()).toStdString());
    }
    QString path_;
    QFile file_;
    QByteArray gathered_;
    std::unique_ptr<TZipStreamWriter> zip_;
    bool finished_ = false;
};

// The script in parts (the header, each table, the footer), each filled by one reader; the parts' blocks go to
// the output in the parts' order. A part ahead of its turn keeps its blocks until its turn comes and, holding
// kAheadBlocks, waits; the part whose turn it is never waits, so the readers always move on. While the program's
// own thread waits, its idle hook runs (the window stays alive).
class TDumpSQL::Sequencer {
public:
    Sequencer(Output& out, int parts, std::function<void()> idle)
        : out_(out), ahead_(static_cast<std::size_t>(parts)), done_(static_cast<std::size_t>(parts), false),
          idle_(std::move(idle)), mainThread_(std::this_thread::get_id()) {}

    void Put(int part, QByteArray block) {
        std::unique_lock lock(m_);
        for (;;) {
            if (failed_) throw std::runtime_error("выгрузка остановлена");
            if (part == head_) {
                out_.Put(std::move(block));
                return;
            }
            if (ahead_[part].size() < kAheadBlocks) {
                ahead_[part].push_back(std::move(block));
                return;
            }
            if (std::this_thread::get_id() == mainThread_ && idle_) {
                moved_.wait_for(lock, std::chrono::milliseconds(50));
                lock.unlock();
                idle_();
                lock.lock();
            } else {
                moved_.wait(lock);
            }
        }
    }
    // The part is complete: when its turn has come the turn moves on, and the parts after it that are complete
    // or have blocks waiting pass theirs on.
    void Finish(int part) {
        std::lock_guard lock(m_);
        done_[part] = true;
        while (head_ < static_cast<int>(done_.size()) && done_[head_]) {
            ++head_;
            if (head_ < static_cast<int>(done_.size())) {
                for (QByteArray& b : ahead_[head_]) out_.Put(std::move(b));
                ahead_[head_].clear();
            }
        }
        moved_.notify_all();
    }
    void Fail() {
        std::lock_guard lock(m_);
        failed_ = true;
        moved_.notify_all();
    }

private:
    Output& out_;
    std::mutex m_;
    std::condition_variable moved_;
    int head_ = 0;
    std::vector<std::deque<QByteArray>> ahead_;
    std::vector<bool> done_;
    bool failed_ = false;
    std::function<void()> idle_;
    std::thread::id mainThread_;
};

// One part of the script: bytes collected in a block and handed on when it is full.
class TDumpSQL::Writer {
public:
    Writer(Sequencer& seq, int part) : seq_(seq), part_(part) { buffer_.reserve(kBlockSize + (1 << 16)); }
    void Line(const QString& text) {
        buffer_ += codepage::ToCp1251(text);
        buffer_ += kCrLf;
        Check();
    }
    void Lines(const QStringList& lines) {
        for (const QString& l : lines) Line(l);
    }
    void Raw(const QByteArray& bytes) {
        buffer_ += bytes;
        Check();
    }
    void Raw(const char* text) {
        buffer_ += text;
        Check();
    }
    // The part is complete.
    void Close() {
        Flush();
        seq_.Finish(part_);
    }

private:
    void Flush() {
        if (buffer_.isEmpty()) return;
        QByteArray full;
        full.reserve(kBlockSize + (1 << 16));
        std::swap(full, buffer_);
        seq_.Put(part_, std::move(full));
    }
    void Check() {
        if (buffer_.size() >= kBlockSize) Flush();
    }
    Sequencer& seq_;
    int part_;
    QByteArray buffer_;
};

TDumpSQL::TDumpSQL(const TDbSession& session)
    : TDumpSQL(session.ConnectSettings(), ProductInfo().VersionText) {
    host_ = session.DatabaseHost();
    port_ = session.DatabasePort();
    DatabaseName = session.DatabaseName();
}

TDumpSQL::TDumpSQL(const sql::ConnectParams& params, const QString& programVersion)
    : params_(params), host_(params.host), port_(params.port), programVersion_(programVersion) {
    DatabaseName = params.database;
    DateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    BaseFolder = appdirs::UserDataFolder();
    Folder = BaseFolder + u'/' + DatabaseName + QStringLiteral("/Backup");
    StartTime = QDateTime::currentDateTime();
}

TDumpSQL::~TDumpSQL() = default;

QDateTime TDumpSQL::Now() const { return Clock ? Clock() : QDateTime::currentDateTime(); }

QString TDumpSQL::ScriptPath() const { return Folder + u'/' + FileName; }
QString TDumpSQL::ArchivePath() const { return ScriptPath() + QStringLiteral(".zip"); }

void TDumpSQL::ShowTime() {
    if (!Progress) return;
    // Called every 20 rows: the local wall clock (whose every reading looks at the zone's file) is read a few times
    // a second at most, which is enough for a time shown in whole seconds.
    if (timeShown_.isValid() && timeShown_.elapsed() < 200) return;
    timeShown_.start();
    Progress->Time(DumpElapsedText(StartTime.secsTo(QDateTime::currentDateTime())));
}

ModelResult<void> TDumpSQL::Run() {
    return Attempt([this] { Execute(); });
}

int TDumpSQL::Execute() {
    Folder = BaseFolder + u'/' + DatabaseName + QStringLiteral("/Backup");
    if (Name.isEmpty()) Name = Prefix + DateText;
    // The dump is written into its folder only: a name with a way out of it is refused.
    if (!FileNamePartRefusal(QStringLiteral("Name"), Name).isEmpty())
        throw std::runtime_error(("not a file name: " + Name).toStdString());
    FileName = Name;
    Tables.clear();
    rowsDone_ = 0;
    timeShown_.invalidate();
    ConnectionsUsed = 0;
    if (!MakePrivateFolder(Folder)) throw std::runtime_error(("не удалось создать папку " + Folder).toStdString());
    int threads = PackThreads;
    if (threads <= 0) threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    try {
        // A packed dump leaves no script beside its archive.
        if (ZipIt) QFile::remove(ScriptPath());
        Output output(ZipIt ? ArchivePath() : ScriptPath(), ZipIt, FileName, threads);
        WriteAll(output);
        if (ZipIt && Progress) Progress->Status(ZipCaption + FileName);
        output.Finish();
    } catch (...) {
        if (Progress) Progress->Finish();
        throw;
    }
    if (ZipIt && Progress) Progress->Status(QStringLiteral("Done"));
    return 0;
}

void TDumpSQL::WriteAll(Output& output) {
    sql::ConnectParams p = params_;
    p.database = DatabaseName;
    // The first connection: the table list, the counts, the header, and its share of the tables.
    std::vector<std::unique_ptr<sql::Connection>> conns;
    conns.push_back(std::make_unique<sql::Connection>());
    sql::Connection& conn = *conns.front();
    conn.Connect(p);
    const QString version = conn.Open(QStringLiteral("select version() as `MySQLVersion`"))->AsString(0);
    mariadb_ = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    const qint64 packet = conn.Open(QStringLiteral("select @@max_allowed_packet"))->AsInteger(0);
    packetLimit_ = std::max<qint64>(16 << 10, std::min<qint64>(packet / 2, 1 << 20));
    if (!mariadb_) packetLimit_ = std::min<qint64>(packetLimit_, 1 << 20);

    auto tables = conn.Open(QStringLiteral("show full tables"));
    for (tables->First(); !tables->Eof(); tables->Next())
        if (tables->AsString(1) == QLatin1String("BASE TABLE")) Tables << tables->AsString(0);

    // One picture of the data in the zone the script declares. Several connections share it when their snapshots
    // start while no write to the base's tables is under way or can begin: an extra connection holds LOCK TABLES
    // ... READ of them (a moment long; on its own session, as START TRANSACTION would release a lock of the session
    // that starts it), waiting until the writes under way have committed. On a cluster (Galera does not replicate
    // LOCK TABLES), or when the lock is not had in time or refused, the tables are read on one connection.
    auto begin = [](sql::Connection& c) {
        c.Execute(QStringLiteral("SET SESSION time_zone='+00:00'"));
        c.Execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    };
    begin(conn);
    const int wanted = std::clamp(ReadConnections, 1, std::max(1, static_cast<int>(Tables.size())));
    std::unique_ptr<sql::Connection> locker;
    if (wanted > 1 && !conn.Clustered()) {
        try {
            for (int i = 1; i < wanted; ++i) {
                conns.push_back(std::make_unique<sql::Connection>());
                conns.back()->Connect(p);
                begin(*conns.back());
            }
            locker = std::make_unique<sql::Connection>();
            locker->Connect(p);
            // A long write of another workstation would hold the lock back, and every write with it: the lock is
            // waited for a few seconds at most, then the tables are read on one connection.
            locker->Execute(QStringLiteral("SET SESSION lock_wait_timeout=5"));
            locker->Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=5"));
            if (SnapshotLock == TSnapshotLock::Global) {
                locker->Execute(QStringLiteral("FLUSH TABLES WITH READ LOCK"));
            } else {
                QStringList each;
                for (const QString& t : Tables) each << sql::QuoteName(t) + QStringLiteral(" READ");
                locker->Execute(QStringLiteral("LOCK TABLES ") + each.join(QStringLiteral(", ")));
            }
        } catch (const sql::Error&) {
            locker.reset();
            conns.resize(1);
        }
    }
    // A failed start closes the locker's session with the rest, and its lock with it.
    for (auto& c : conns) c->Execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    if (locker) {
        locker->Execute(QStringLiteral("UNLOCK TABLES"));
        locker.reset();
    }
    ConnectionsUsed = static_cast<int>(conns.size());
    if (SnapshotTaken) SnapshotTaken();

    if (Progress) {
        TotalRows = 0;
        for (const QString& t : Tables)
            TotalRows += conn.Open(QStringLiteral("select count(*) as `CountResult` from ") + sql::QuoteName(t))->AsInteger(0);
        Progress->Start(TotalRows);
    }

    // Parts: 0 the header, 1..n the tables, n + 1 the footer.
    const int n = static_cast<int>(Tables.size());
    auto idle = [this] {
        if (Progress) Progress->Step(rowsDone_);
        ShowTime();
        if (Pump) Pump();
    };
    Sequencer seq(output, n + 2, idle);
    {
        Writer header(seq, 0);
        header.Lines(DumpHeaderLines(Now(), host_, port_, DatabaseName, version, programVersion_));
        header.Close();
    }
    // Each reader takes the next table not taken; the program's own thread is a reader too, and keeps the window
    // alive while it waits.
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex errorLock;
    std::exception_ptr firstError;
    auto read = [&](sql::Connection& c, bool mainThread) {
        try {
            for (int i = next++; i < n && !stop; i = next++) {
                // A cancel is seen before each table too: a base of small tables may never reach a row count check.
                if (CancelRequested) throw TDumpCancelled();
                if (mainThread && Progress) Progress->Status(Tables[i]);
                Writer out(seq, i + 1);
                WriteTable(out, c, Tables[i], mainThread);
                out.Close();
            }
        } catch (...) {
            std::lock_guard lock(errorLock);
            if (!firstError) firstError = std::current_exception();
            stop = true;
            seq.Fail();
        }
    };
    std::atomic<int> running{static_cast<int>(conns.size()) - 1};
    std::vector<std::thread> readers;
    for (std::size_t i = 1; i < conns.size(); ++i)
        readers.emplace_back([&, i] {
            read(*conns[i], false);
            --running;
        });
    read(conn, true);
    // The other readers' last tables: the program's thread waits with the window alive.
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        idle();
    }
    for (std::thread& r : readers) r.join();
    if (firstError) std::rethrow_exception(firstError);
    for (auto& c : conns) c->Rollback();
    if (Progress) Progress->Finish();
    Writer footer(seq, n + 1);
    footer.Line(QString());
    footer.Line(DumpFooterLine(Now()));
    footer.Close();
}

void TDumpSQL::WriteTable(Writer& out, sql::Connection& conn, const QString& table, bool mainThread) {
    sql::Query info(conn);
    info.Add(QStringLiteral("select t.`ENGINE`, t.`TABLE_COLLATION`, t.`TABLE_COMMENT`, c.`CHARACTER_SET_NAME`, c.`IS_DEFAULT`"))
        .Add(QStringLiteral("from `information_schema`.`TABLES` t left join `information_schema`.`COLLATIONS` c"))
        .Add(QStringLiteral("on c.`COLLATION_NAME`=t.`TABLE_COLLATION`"))
        .Add(QStringLiteral("where t.`TABLE_SCHEMA`=database() and t.`TABLE_NAME`=:t"))
        .Bind(QStringLiteral("t"), table);
    auto ti = info.Open();
    const QString engine = ti->AsString(0);
    const QString collation = ti->AsString(1);
    const QString comment = ti->AsString(2);
    const QString charset = ti->AsString(3);
    const bool defaultCollation = ti->AsString(4).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;

    sql::Query cq(conn);
    cq.Add(QStringLiteral("select `COLUMN_NAME`, `COLUMN_TYPE`, `DATA_TYPE`, `IS_NULLABLE`, `COLUMN_DEFAULT`, `EXTRA`,"))
        .Add(QStringLiteral("`COLUMN_COMMENT`, `CHARACTER_SET_NAME`, `COLLATION_NAME`"))
        .Add(QStringLiteral("from `information_schema`.`COLUMNS` where `TABLE_SCHEMA`=database() and `TABLE_NAME`=:t"))
        .Add(QStringLiteral("order by `ORDINAL_POSITION`"))
        .Bind(QStringLiteral("t"), table);
    auto cs = cq.Open();
    std::vector<TDumpColumn> columns;
    std::vector<DumpValueKind> kinds;
    QByteArray insert = "INSERT INTO " + codepage::ToCp1251(sql::QuoteName(table)) + " (";
    for (cs->First(); !cs->Eof(); cs->Next()) {
        TDumpColumn c;
        c.Field = cs->AsString(0);
        c.SqlType = cs->AsString(1);
        c.DataType = cs->AsString(2).toLower();
        c.NotNull = cs->AsString(3) == QLatin1String("NO");
        if (!cs->IsNull(4)) {
            const QString d = cs->AsString(4);
            if (mariadb_) {
                // MariaDB lists the default as an SQL expression: literals quoted, NULL as NULL.
                if (d != QLatin1String("NULL")) c.Default = PortableTimestamp(d);
            } else if (d.startsWith(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive)) {
                c.Default = d;
            } else {
                c.Default = Quoted(d);
            }
        }
        QString extra = PortableTimestamp(cs->AsString(5));
        extra.remove(QStringLiteral("DEFAULT_GENERATED"), Qt::CaseInsensitive);
        c.Extra = extra.trimmed();
        c.Comment = cs->AsString(6);
        c.Charset = cs->AsString(7);
        c.Collation = cs->AsString(8);
        if (!columns.empty()) insert += ',';
        insert += codepage::ToCp1251(sql::QuoteName(c.Field)) + ' ';
        kinds.push_back(DumpKindOf(c.DataType));
        columns.push_back(std::move(c));
    }
    insert += ") VALUES\r\n";

    auto ks = conn.Open(QStringLiteral("SHOW INDEX FROM ") + sql::QuoteName(table));
    std::vector<TDumpIndexRow> keys;
    for (ks->First(); !ks->Eof(); ks->Next()) {
        TDumpIndexRow k;
        k.KeyName = ks->AsString("Key_name");
        k.Column = ks->AsString("Column_name");
        k.NonUnique = ks->AsInteger("Non_unique") != 0;
        k.SubPart = ks->IsNull("Sub_part") ? 0 : static_cast<int>(ks->AsInteger("Sub_part"));
        k.IndexType = ks->AsString("Index_type");
        keys.push_back(k);
    }
    out.Lines(DumpCreateLines(table, columns, keys, engine, charset, collation, defaultCollation, comment));

    // The rows, streamed: the statement is read as it arrives, never held whole in memory. The fetches are
    // watched as every call of the connection is, so a server that goes silent in the middle of a table ends the
    // dump with the lost connection's message within the watch's bound instead of holding it for ever.
    const std::unique_ptr<sql::RowStream> stream = conn.Stream(QStringLiteral("select * from ") + sql::QuoteName(table));
    const unsigned n = static_cast<unsigned>(stream->Fields().size());
    if (n != kinds.size()) throw sql::Error(0, QStringLiteral("the columns of \"%1\" changed during the dump").arg(table));
    std::vector<const char*> row(n);
    std::vector<std::size_t> lengths(n);

    const QByteArray name = codepage::ToCp1251(sql::QuoteName(table));
    QByteArray line;
    line.reserve(1 << 16);
    bool have = false;
    qint64 statementSize = 0;
    qint64 rows = 0;
    while (stream->Next()) {
        for (unsigned i = 0; i < n; ++i) {
            const QByteArrayView cell = stream->View(static_cast<int>(i));
            row[i] = stream->IsNull(static_cast<int>(i)) ? nullptr : cell.data();
            lengths[i] = static_cast<std::size_t>(cell.size());
        }
        // The row written straight into the line, which is first made as long as the row can be: a dump writes
        // millions of values, and appending them one by one costs more than reading them.
        std::size_t room = n + 1;  // the parentheses and the commas
        for (unsigned i = 0; i < n; ++i) room += DumpValueRoom(kinds[i], row[i], lengths[i]);
        line.resize(static_cast<qsizetype>(room));
        char* p = line.data();
        *p++ = '(';
        for (unsigned i = 0; i < n; ++i) {
            if (i) *p++ = ',';
            p = WriteDumpValue(p, kinds[i], row[i], lengths[i]);
        }
        *p++ = ')';
        line.resize(p - line.constData());  // keeps its capacity
        if (!have) {
            out.Raw("LOCK TABLES " + name + " WRITE;\r\n/*!40000 ALTER TABLE " + name + " DISABLE KEYS */;\r\n");
            out.Raw(insert);
            statementSize = insert.size();
        } else if (statementSize + line.size() + 3 > packetLimit_) {
            // The statement is full: end it and begin the next one.
            out.Raw(";\r\n");
            out.Raw(insert);
            statementSize = insert.size();
        } else {
            out.Raw(",\r\n");
        }
        out.Raw(line);
        statementSize += line.size() + 3;
        have = true;
        if (++rows % 20 == 0) {
            rowsDone_ += 20;
            if (CancelRequested) throw TDumpCancelled();
            if (mainThread) {
                if (Progress) Progress->Step(rowsDone_);
                ShowTime();
                if (Pump) Pump();
            }
        }
    }
    rowsDone_ += rows % 20;
    if (have) {
        out.Raw(";\r\n");
        out.Raw("/*!40000 ALTER TABLE " + name + " ENABLE KEYS */;\r\nUNLOCK TABLES;\r\n");
    }
    if (mainThread) {
        if (Progress) Progress->Step(rowsDone_);
        ShowTime();
        if (Pump) Pump();  // the window answers between tables, however few rows each has
    }
}

// SQL dump: the whole open database written as one SQL script in the layout of common MySQL dump files
// (Windows-1251, lines ending in CR LF), optionally packed into a zip archive. The script recreates every
// table with its columns, keys, engine and character set and refills it with its rows exactly: NULLs,
// zero dates, texts as stored, binary values.
//
// The dump reads on connections of its own, inside consistent-snapshot transactions with the session time zone
// '+00:00' (the zone the script declares), so it is one coherent picture of the data while other workstations go
// on posting, and the program's main connection stays free. Where the server allows it (LOCK TABLES ... READ of
// the base's tables, held on a connection of its own for the moment the snapshots start; not on a cluster), tables
// are read on two or more connections that share one snapshot, and their parts are joined in the order of the
// table list; otherwise on one. Rows are streamed; INSERT statements are cut
// into pieces that fit the server's packet limit. The script goes out in blocks, in order: to the script file,
// or, when packed, straight into the zip archive, deflated in worker threads as it comes (no script file is
// written then). Memory holds only the blocks in flight.
#pragma once

#include "database/model_result.h"
#include "platform/sql.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class TDbSession;

// ---- pure layout pieces ----

// One column as the dump writes it.
struct TDumpColumn {
    QString Field;
    QString SqlType;    // the full column type as the server lists it: "int(11) unsigned", "varchar(100)"
    QString DataType;   // the bare type name in lower case: "int", "varchar", "blob"
    bool NotNull = false;
    std::optional<QString> Default;  // the default as an SQL expression ("''", "0", "CURRENT_TIMESTAMP")
    QString Extra;      // "auto_increment", "on update CURRENT_TIMESTAMP"
    QString Comment;
    QString Charset;    // written only when it differs from the table's
    QString Collation;  // the same
};

// One row of the server's index list of a table.
struct TDumpIndexRow {
    QString KeyName;
    QString Column;
    bool NonUnique = true;
    int SubPart = 0;      // prefix length, 0 for the whole column
    QString IndexType;    // "BTREE", "FULLTEXT", "SPATIAL"
};

// How a value of a column is written.
enum class DumpValueKind { Number, Text, Binary, Bits };
DumpValueKind DumpKindOf(const QString& dataType);

// The header lines of the script (without line ends) for the given moment and connection facts.
QStringList DumpHeaderLines(const QDateTime& now, const QString& host, int port, const QString& database,
                            const QString& serverVersion, const QString& programVersion);
// "-- Dump completed on dd.mm.yyyy hh:mm:ss".
QString DumpFooterLine(const QDateTime& now);
// "     `name` type NOT NULL default ''," (the trailing comma included).
// A character set or collation other than the table's is named.
QString DumpColumnLine(const TDumpColumn& column, const QString& tableCharset, const QString& tableCollation);
// The key lines of a table in the server's order, one per key, without separators:
// "     PRIMARY KEY (`id`)", "     UNIQUE KEY `k` (`a`, `b`)".
QStringList DumpKeyLines(const std::vector<TDumpIndexRow>& rows);
// ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='...';" (the collation only when it is not the
// character set's default one).
QString DumpTableOptions(const QString& engine, const QString& charset, const QString& collation,
                         bool defaultCollation, const QString& comment);
// The CREATE TABLE block of one table: comment lines, DROP, CREATE with columns and keys, options.
QStringList DumpCreateLines(const QString& table, const std::vector<TDumpColumn>& columns,
                            const std::vector<TDumpIndexRow>& keys, const QString& engine, const QString& charset,
                            const QString& collation, bool defaultCollation, const QString& comment);
// Appends a value between single quotes with the dump's escaping: NUL, LF, CR and Ctrl-Z as escapes, a
// backslash before " ' \ and the back-quote; every other byte as it is.
void AppendQuotedBytes(QByteArray& out, const char* data, size_t length);
// Appends one value of a row: NULL for null, numbers bare, bits as a hexadecimal literal, others quoted.
void AppendDumpValue(QByteArray& out, DumpValueKind kind, const char* data, size_t length);
// Elapsed time as "m:ss" or "h:mm:ss" ("2:05", "1:02:05").
QString DumpElapsedText(qint64 seconds);
// The file name the dump window proposes: prefix + "yyyy-mm-dd" + ".sql".
QString DumpProposedName(const QString& prefix, const QDate& date);

// ---- the writer ----

// What shows a dump's progress: a gauge over the rows (or per cent of the archive), a status text and the
// elapsed time. The dump window implements it; a dump without it runs unseen.
class DumpProgress {
public:
    virtual ~DumpProgress() = default;
    virtual void Start(qint64 total) = 0;  // the gauge runs from 0 to total, shown and enabled
    virtual void Step(qint64 done) = 0;
    virtual void Finish() = 0;             // the gauge back at 0, disabled
    virtual void Status(const QString& text) = 0;
    virtual void Time(const QString& text) = 0;
};

class TDumpSQL {
public:
    // Takes the session's connection settings, the shell's host, port and database, and the program's version.
    explicit TDumpSQL(const TDbSession& session);
    // For tools: a server and database given directly.
    TDumpSQL(const sql::ConnectParams& params, const QString& programVersion);
    ~TDumpSQL();
    TDumpSQL(const TDumpSQL&) = delete;
    TDumpSQL& operator=(const TDumpSQL&) = delete;

    QStringList Tables;      // the tables of the database, in the server's order (filled by Execute)
    QString BaseFolder;      // the user's application-data folder
    QString Folder;          // BaseFolder + "/" + DatabaseName + "/Backup"
    QString FileName;        // the name actually written, without folder
    QString DateText;        // today as "yyyy-mm-dd"
    bool ZipIt = false;
    qint64 TotalRows = 0;
    DumpProgress* Progress = nullptr;  // what shows the progress (the dump window); none when null
    QString Prefix;
    QString Name;            // empty: Prefix + DateText
    QString ZipCaption;
    QString DatabaseName;
    QDateTime StartTime;
    // Lets window messages through (every 20 rows); empty does nothing.
    std::function<void()> Pump;
    // The moment written into the header and footer; empty is the current time.
    std::function<QDateTime()> Clock;
    // Connections the tables are read on (one snapshot shared); 1 reads everything on one connection.
    int ReadConnections = 2;
    // The lock under which the connections' snapshots start: LOCK TABLES ... READ of the base's tables, which the
    // account's rights on its base allow; the global read lock (the RELOAD right) is kept for the benchmark that
    // compares the two.
    enum class TSnapshotLock { Tables, Global };
    TSnapshotLock SnapshotLock = TSnapshotLock::Tables;
    // Threads that deflate the archive; 0: as many as the processor cores the program may use.
    int PackThreads = 0;
    // Called (on the thread running Execute) once the snapshot every table is read from has been taken: writes
    // committed from then on are not in the dump.
    std::function<void()> SnapshotTaken;
    // Set (from any thread) to stop the dump at the next row: Execute then throws and leaves no file.
    std::atomic<bool> CancelRequested{false};
    // The connections the last Execute read the tables on.
    int ConnectionsUsed = 0;

    // Writes the dump; returns 0. A failed statement or file operation, or a cancel, throws (sql::Error or
    // std::runtime_error) after the file has been closed and removed.
    int Execute();
    // The same for a window: done, or refused with what failed (nothing thrown).
    ModelResult<void> Run();
    // The full path of the script written, and of the archive when packed.
    QString ScriptPath() const;
    QString ArchivePath() const;

private:
    class Output;
    class Sequencer;
    class Writer;
    void WriteAll(Output& output);
    void WriteTable(Writer& out, sql::Connection& conn, const QString& table, bool mainThread);
    QDateTime Now() const;
    // The time elapsed since StartTime to the progress, a few times a second at most.
    void ShowTime();

    sql::ConnectParams params_;
    QElapsedTimer timeShown_;  // since the elapsed time was last shown (invalid: not yet in this run)
    QString host_;
    int port_ = 0;
    QString programVersion_;
    std::atomic<qint64> rowsDone_{0};
    qint64 packetLimit_ = 1 << 20;
    bool mariadb_ = true;
};

// SQL dump: layout pieces and the writer.
#include "database/dump.h"

#include "common/files_helpers.h"
#include "database/dmform.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <mysql.h>
#include <zip.h>

#include <climits>
#include <stdexcept>

namespace {

const QByteArray kCrLf("\r\n");

QString Quoted(const QString& text) {
    QByteArray out;
    const QByteArray bytes = codepage::ToCp1251(text);
    AppendQuotedBytes(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    return codepage::FromCp1251(out);
}

QString BackQuoted(const QString& name) { return sql::QuoteName(name); }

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
    QString s = QStringLiteral("     ") + BackQuoted(c.Field) + u' ' + c.SqlType;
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
        QString column = BackQuoted(r.Column);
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
            key = QStringLiteral("     ") + kind + QStringLiteral("KEY ") + BackQuoted(r.KeyName) + QStringLiteral(" (") +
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
    const QString name = BackQuoted(table);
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
    const char* start = data;
    const char* end = data + length;
    for (const char* p = data; p < end; ++p) {
        const char c = *p;
        const char* escape = nullptr;
        switch (c) {
        case '\0': escape = "\\0"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\x1a': escape = "\\Z"; break;
        case '\\': escape = "\\\\"; break;
        case '\'': escape = "\\'"; break;
        case '"': escape = "\\\""; break;
        case '`': escape = "\\`"; break;
        default: continue;
        }
        out.append(start, p - start);
        out.append(escape, 2);
        start = p + 1;
    }
    out.append(start, end - start);
    out += '\'';
}

void AppendDumpValue(QByteArray& out, DumpValueKind kind, const char* data, size_t length) {
    if (!data) {
        out += "NULL";
        return;
    }
    switch (kind) {
    case DumpValueKind::Number:
        out.append(data, static_cast<qsizetype>(length));
        break;
    case DumpValueKind::Bits:
        if (length == 0) {
            out += "''";
        } else {
            out += "0x";
            out += QByteArray(data, static_cast<qsizetype>(length)).toHex();
        }
        break;
    case DumpValueKind::Text:
    case DumpValueKind::Binary:
        AppendQuotedBytes(out, data, length);
        break;
    }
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

// The script file: bytes collected in a buffer and written in large pieces.
class TDumpSQL::Writer {
public:
    explicit Writer(const QString& path) : file_(path) {
        if (!OpenPrivateFile(file_, QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(("cannot create " + path + ": " + file_.errorString()).toStdString());
        buffer_.reserve(kFlushSize + (1 << 16));
    }
    ~Writer() {
        try {
            Close();
        } catch (...) {
        }
    }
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
    void Close() {
        if (!file_.isOpen()) return;
        Flush();
        file_.close();
    }
    void Flush() {
        if (buffer_.isEmpty()) return;
        if (file_.write(buffer_) != buffer_.size())
            throw std::runtime_error(("cannot write " + file_.fileName() + ": " + file_.errorString()).toStdString());
        buffer_.resize(0);  // keeps its capacity
    }

private:
    static constexpr qsizetype kFlushSize = 4 << 20;
    void Check() {
        if (buffer_.size() >= kFlushSize) Flush();
    }
    QFile file_;
    QByteArray buffer_;
};

TDumpSQL::TDumpSQL(TDMform& dm)
    : TDumpSQL(dm.ConnectSettings(), dm.VersionText) {
    host_ = dm.DbHost();
    port_ = dm.DbPort();
    DatabaseName = dm.DbDataBase();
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
    if (Progress) Progress->Time(DumpElapsedText(StartTime.secsTo(QDateTime::currentDateTime())));
}

int TDumpSQL::Execute() {
    Folder = BaseFolder + u'/' + DatabaseName + QStringLiteral("/Backup");
    if (Name.isEmpty()) Name = Prefix + DateText;
    FileName = Name;
    Tables.clear();
    rowsDone_ = 0;
    if (!MakePrivateFolder(Folder)) throw std::runtime_error(("cannot create the folder " + Folder).toStdString());

    sql::ConnectParams p = params_;
    p.database = DatabaseName;
    sql::Connection conn;
    conn.Connect(p);
    try {
        Writer out(ScriptPath());
        try {
            WriteAll(out, conn);
            out.Close();
        } catch (...) {
            // A script cut short is no backup: it does not stay under the backup's name.
            try {
                out.Close();
            } catch (...) {
            }
            QFile::remove(ScriptPath());
            throw;
        }
        conn.Rollback();
    } catch (...) {
        if (Progress) Progress->Finish();
        throw;
    }
    conn.Disconnect();
    if (ZipIt && !Pack()) throw std::runtime_error(("cannot write the archive " + ArchivePath()).toStdString());
    return 0;
}

void TDumpSQL::WriteAll(Writer& out, sql::Connection& conn) {
    const QString version = conn.Open(QStringLiteral("select version() as `MySQLVersion`"))->AsString(0);
    mariadb_ = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    const qint64 packet = conn.Open(QStringLiteral("select @@max_allowed_packet"))->AsInteger(0);
    packetLimit_ = std::max<qint64>(16 << 10, std::min<qint64>(packet / 2, 1 << 20));
    if (!mariadb_) packetLimit_ = std::min<qint64>(packetLimit_, 1 << 20);
    // One picture of the data in the zone the script declares.
    conn.Execute(QStringLiteral("SET SESSION time_zone='+00:00'"));
    conn.Execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    conn.Execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));

    out.Lines(DumpHeaderLines(Now(), host_, port_, DatabaseName, version, programVersion_));

    auto tables = conn.Open(QStringLiteral("show full tables"));
    for (tables->First(); !tables->Eof(); tables->Next())
        if (tables->AsString(1) == QLatin1String("BASE TABLE")) Tables << tables->AsString(0);

    if (Progress) {
        TotalRows = 0;
        for (const QString& t : Tables)
            TotalRows += conn.Open(QStringLiteral("select count(*) as `CountResult` from ") + BackQuoted(t))->AsInteger(0);
        Progress->Start(TotalRows);
    }
    for (const QString& t : Tables) {
        if (Progress) Progress->Status(t);
        WriteTable(out, conn, t);
    }
    if (Progress) Progress->Finish();
    out.Line(QString());
    out.Line(DumpFooterLine(Now()));
}

void TDumpSQL::WriteTable(Writer& out, sql::Connection& conn, const QString& table) {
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
    QByteArray insert = "INSERT INTO " + codepage::ToCp1251(BackQuoted(table)) + " (";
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

    auto ks = conn.Open(QStringLiteral("SHOW INDEX FROM ") + BackQuoted(table));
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

    // The rows, streamed: the statement is read as it arrives, never held whole in memory.
    const QByteArray select = codepage::ToCp1251(QStringLiteral("select * from ") + BackQuoted(table));
    MYSQL* my = conn.Handle();
    if (mysql_real_query(my, select.constData(), static_cast<unsigned long>(select.size())) != 0)
        throw sql::Error(mysql_errno(my), codepage::FromCp1251(QByteArray(mysql_error(my))), codepage::FromCp1251(select));
    MYSQL_RES* res = mysql_use_result(my);
    if (!res)
        throw sql::Error(mysql_errno(my), codepage::FromCp1251(QByteArray(mysql_error(my))), codepage::FromCp1251(select));
    struct ResultGuard {
        MYSQL_RES* r;
        ~ResultGuard() { mysql_free_result(r); }
    } guard{res};
    const unsigned n = mysql_num_fields(res);
    if (n != kinds.size()) throw sql::Error(0, QStringLiteral("the columns of \"%1\" changed during the dump").arg(table));

    const QByteArray name = codepage::ToCp1251(BackQuoted(table));
    QByteArray line;
    line.reserve(1 << 16);
    bool have = false;
    qint64 statementSize = 0;
    qint64 rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        line.resize(0);  // keeps its capacity
        line += '(';
        for (unsigned i = 0; i < n; ++i) {
            if (i) line += ',';
            AppendDumpValue(line, kinds[i], row[i], lengths[i]);
        }
        line += ')';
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
        ++rows;
        ++rowsDone_;
        if (rows % 20 == 0) {
            if (Progress) Progress->Step(rowsDone_);
            ShowTime();
            if (Pump) Pump();
        }
    }
    if (mysql_errno(my))
        throw sql::Error(mysql_errno(my), codepage::FromCp1251(QByteArray(mysql_error(my))), codepage::FromCp1251(select));
    if (have) {
        out.Raw(";\r\n");
        out.Raw("/*!40000 ALTER TABLE " + name + " ENABLE KEYS */;\r\nUNLOCK TABLES;\r\n");
    }
    if (Progress) Progress->Step(rowsDone_);
    ShowTime();
}

namespace {

struct ZipProgress {
    DumpProgress* progress;
    std::function<void()> pump;
};

void OnZipProgress(zip_t*, double done, void* state) {
    auto* p = static_cast<ZipProgress*>(state);
    if (p->progress) p->progress->Step(static_cast<qint64>(done * 100));
    if (p->pump) p->pump();
}

}  // namespace

bool TDumpSQL::Pack() {
    const QString archive = ArchivePath();
    QFile::remove(archive);
    ZipProgress state{Progress, Pump};
    if (Progress) {
        Progress->Start(100);
        Progress->Status(ZipCaption + FileName);
    }
    int error = 0;
    const QByteArray archiveName = QFile::encodeName(archive);
    bool ok = false;
    if (zip_t* z = zip_open(archiveName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error)) {
        zip_register_progress_callback_with_state(z, 0.01, OnZipProgress, nullptr, &state);
        const QByteArray script = QFile::encodeName(ScriptPath());
        zip_source_t* src = zip_source_file(z, script.constData(), 0, -1);
        const QByteArray entry = FileName.toUtf8();
        if (src && zip_file_add(z, entry.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0) {
            ok = zip_close(z) == 0;
            if (!ok) zip_discard(z);
        } else {
            if (src) zip_source_free(src);
            zip_discard(z);
        }
    }
    if (Progress) {
        Progress->Finish();
        Progress->Status(QStringLiteral("Done"));
    }
    // The script goes only once the archive holds it.
    if (ok && QFile::exists(archive) && SetPrivateFile(archive)) {
        QFile::remove(ScriptPath());
        return true;
    }
    return false;
}

// Crafted files against the readers the windows use: a malformed sheet, a zip bomb, lying sizes, a negative
// \bin, a container bomb, a lying xBase header. Each read runs in a child process of its own, so that the work
// it does is measured apart from the test's: each must end in a message (in Russian, naming the file) within
// 10 s of processor time and 500 MB, inflating no more than the read limit, and leave the file and its folder as
// they were. Processor time, not the clock, bounds the work: a loaded machine stretches the clock alone.
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/xbase_dm.h"
#include "exchange/exchange_workbook.h"
#include "platform/read_limits.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/zipio.h"
#include "platform/xbase/xbase.h"
#include "platform/xlsx/workbook.h"
#include "support/recorders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A sound workbook's entries, for the cases that change one of them.
QList<richdoc::ZipEntry> WorkbookEntries(const QString& dir) {
    auto book = xlsx::Workbook::Create();
    book->Sheet(0)->SetText(1, 1, QStringLiteral("Лицевой счёт"));
    const QString path = dir + QStringLiteral("/sound.xlsx");
    book->Save(path);
    QList<richdoc::ZipEntry> entries;
    EXPECT_TRUE(richdoc::ReadZip(ReadAll(path), entries));
    QFile::remove(path);
    return entries;
}

QByteArray Zip(const QList<richdoc::ZipEntry>& entries) {
    QByteArray out;
    EXPECT_TRUE(richdoc::WriteZip(entries, out));
    return out;
}

QByteArray WithEntry(QList<richdoc::ZipEntry> entries, const QString& name, const QByteArray& data) {
    for (auto& e : entries)
        if (e.name == name) e.data = data;
    return Zip(entries);
}

// Sets the uncompressed size of every entry whose name begins with the prefix, in the local headers and the
// central directory, to the value.
QByteArray LyingSizes(QByteArray zip, quint32 size, const QByteArray& prefix = QByteArray()) {
    auto put = [&](qsizetype at, qsizetype nameLength, qsizetype name) {
        const quint16 length = quint16(uchar(zip[at + nameLength]) | uchar(zip[at + nameLength + 1]) << 8);
        if (!zip.mid(at + name, length).startsWith(prefix)) return;
        for (int k = 0; k < 4; ++k) zip[at + (name == 30 ? 22 : 24) + k] = char((size >> (8 * k)) & 0xFF);
    };
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; at += 4) put(at, 26, 30);
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; at += 4) put(at, 28, 46);
    return zip;
}

struct Outcome {
    QString message;
    double seconds = 0;  // processor time
    qint64 inflated = 0;  // bytes the zip readers inflated
    long peakMb = 0;
    bool exited = false;
};

// Runs the read in a child process: its message and the bytes it inflated come back through a pipe, its
// processor time and peak memory from the kernel.
Outcome RunApart(const std::function<QString()>& reader) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(60);  // a read that hangs ends the child, so the case fails instead of the test hanging
        QByteArray text;
        const qint64 inflatedBefore = readlimits::InflatedBytes();  // what the test inflated before the fork
        try {
            text = reader().toUtf8();
        } catch (const std::exception& e) {
            text = QByteArray("escaped: ") + e.what();
        }
        text.prepend(QByteArray::number(readlimits::InflatedBytes() - inflatedBefore) + '\n');
        for (qsizetype at = 0; at < text.size();) {
            const ssize_t n = ::write(fds[1], text.constData() + at, size_t(text.size() - at));
            if (n <= 0) break;
            at += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Outcome o;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    o.seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    const qsizetype line = text.indexOf('\n');
    o.inflated = text.left(line).toLongLong();
    o.message = QString::fromUtf8(text.mid(line + 1));
    o.peakMb = usage.ru_maxrss / 1024;
    o.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

QStringList FolderState(const QString& dir) {
    QStringList state;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        state << f.fileName() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char(' ') +
                     f.lastModified().toString(Qt::ISODateWithMs);
    return state;
}

}  // namespace

TEST(HostileFiles, EachCraftedFileEndsInAMessageWithinTimeAndMemoryWritingNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(readlimits::MaxBytes(), readlimits::kDefaultBytes);
    const QString d = dir.path();
    const QList<richdoc::ZipEntry> sound = WorkbookEntries(d);
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

    // The files.
    WriteAll(d + "/malformed.xlsx", WithEntry(sound, sheetPart, "<worksheet><sheetData><row><c r=\"A1\"><v>1</c>"));
    {
        // 300 MB of blanks inside the sheet (past the 256 MB a part may inflate to), 300 KB packed.
        QList<richdoc::ZipEntry> entries = sound;
        for (auto& e : entries)
            if (e.name == sheetPart) e.data.insert(e.data.indexOf("<sheetData"), QByteArray(300 << 20, ' '));
        WriteAll(d + "/bomb.xlsx", Zip(entries));
    }
    WriteAll(d + "/lying.xlsx", LyingSizes(Zip(sound), 0xFFFFFF00u));
    WriteAll(d + "/negative_bin.rtf", "{\\rtf1\\ansi{\\pict\\pngblip\\bin-10 abc}}");
    WriteAll(d + "/deep.rtf", "{\\rtf1" + QByteArray(1 << 20, '{') + "x}");
    {
        // A document container whose four pictures inflate to 80 MB each: 320 MB in all, past the package's cap.
        richdoc::Document doc;
        doc.AddParagraph(QStringLiteral("Квитанция"), 0, 0);
        QList<richdoc::ZipEntry> entries;
        ASSERT_TRUE(richdoc::ReadZip(richdoc::SaveContainer(doc), entries));
        const QByteArray picture(80 << 20, '\0');
        for (int k = 1; k <= 4; ++k) entries.append({QStringLiteral("pictures/p%1.png").arg(k), picture, false});
        WriteAll(d + "/bomb.rvf", Zip(entries));
        // The same with the pictures declared 1000 bytes each: refused as the first inflates past what it declares.
        WriteAll(d + "/hidden_bomb.rvf", LyingSizes(Zip(entries), 1000, "pictures/"));
    }
    {
        xbase::CreateTable(d + "/lying.dbf", {{QStringLiteral("ACC"), 'C', 10, 0}});
        QByteArray table = ReadAll(d + "/lying.dbf");
        table[4] = char(0xFF);  // a record count of millions in a file of no records
        table[5] = char(0xFF);
        table[6] = char(0xFF);
        WriteAll(d + "/lying.dbf", table);
    }
    const QStringList before = FolderState(d);
    QMap<QString, QByteArray> bytes;
    for (const QString& name : QDir(d).entryList(QDir::Files)) bytes[name] = ReadAll(d + '/' + name);

    auto workbook = [](const QString& path) {
        return [path] {
            QString error;
            auto book = exchange::ExchangeWorkbook::Open(path, QLatin1Char(','), error);
            return book ? QStringLiteral("opened") : error;
        };
    };
    auto document = [](const QString& path) {
        return [path] {
            richdoc::Document doc;
            const richdoc::LoadResult r = richdoc::LoadDocumentFile(path, doc);
            return r.ok ? QStringLiteral("opened") : r.error;
        };
    };
    const struct {
        QString file;
        std::function<QString()> read;
        bool mayOpen = false;  // sizes are not trusted: a sound content behind lying sizes is read as it is
        // Refused within the first megabyte inflated: an archive that declares more than the limit, or an entry
        // that inflates past the size it declares.
        bool stopsEarly = false;
    } cases[] = {
        {"malformed.xlsx", workbook(d + "/malformed.xlsx")},
        {"bomb.xlsx", workbook(d + "/bomb.xlsx"), false, true},
        {"lying.xlsx", workbook(d + "/lying.xlsx"), true},
        {"negative_bin.rtf", document(d + "/negative_bin.rtf")},
        {"deep.rtf", document(d + "/deep.rtf")},
        {"bomb.rvf", document(d + "/bomb.rvf"), false, true},
        {"hidden_bomb.rvf", document(d + "/hidden_bomb.rvf"), false, true},
        {"lying.dbf",
         [path = d + "/lying.dbf"] {
             MapShell shell;
             TDMform dm(shell);
             ScopedMessageRecorder rec;
             xbase::Table t;
             return OpenApDBF(dm, QString(), path, t, QStringLiteral("ACC"), false, false) ? QStringLiteral("opened")
                                                                                         : rec.Texts().join('|');
         }},
    };
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-я]"));
    for (const auto& c : cases) {
        const Outcome o = RunApart(c.read);
        EXPECT_TRUE(o.exited) << c.file.toStdString();
        EXPECT_FALSE(o.message.startsWith("escaped")) << c.file.toStdString() << ": " << o.message.toStdString();
        if (!c.mayOpen || o.message != QLatin1String("opened")) {
            EXPECT_NE(o.message, "opened") << c.file.toStdString();
            EXPECT_TRUE(o.message.contains(cyrillic)) << c.file.toStdString() << ": " << o.message.toStdString();
            EXPECT_TRUE(o.message.contains(c.file)) << c.file.toStdString() << ": " << o.message.toStdString();
        }
        EXPECT_LT(o.seconds, 10.0) << c.file.toStdString();
        EXPECT_LE(o.inflated, c.stopsEarly ? qint64(1 << 20) : readlimits::MaxBytes() + 1) << c.file.toStdString();
        EXPECT_LT(o.peakMb, 500) << c.file.toStdString();
        EXPECT_EQ(ReadAll(d + '/' + c.file), bytes[c.file]) << c.file.toStdString();
    }
    EXPECT_EQ(FolderState(d), before);
}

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
#include "script/script_fixture.h"
#include "support/hostile_pictures.h"
#include "support/recorders.h"
#include "windows/image_frame.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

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
    long peakMb = 0;  // the read's process, with the reader child it started
    long ownPeakMb = 0;  // the read's process alone: the program's own memory
    bool exited = false;
};

// Runs the read in a child process: its message and the bytes it inflated come back through a pipe, its
// processor time and peak memory from the kernel.
Outcome RunApart(const std::function<QString()>& reader, unsigned hangSeconds = 60) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(hangSeconds);  // a read that hangs ends the child, so the case fails instead of the test hanging
        QByteArray text;
        const qint64 inflatedBefore = readlimits::InflatedBytes();  // what the test inflated before the fork
        try {
            text = reader().toUtf8();
        } catch (const std::exception& e) {
            text = QByteArray("escaped: ") + e.what();
        }
        struct rusage own {};
        getrusage(RUSAGE_SELF, &own);
        text.prepend(QByteArray::number(readlimits::InflatedBytes() - inflatedBefore) + ' ' +
                     QByteArray::number(qint64(own.ru_maxrss)) + '\n');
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
    const QList<QByteArray> head = text.left(line).split(' ');
    o.inflated = head.value(0).toLongLong();
    o.ownPeakMb = long(head.value(1).toLongLong() / 1024);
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

// A scratch folder, the program's read limits at their defaults (the picture readers' allocation limit as the
// program sets it), a sound workbook's entries to change.
class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(readlimits::MaxBytes(), readlimits::kDefaultBytes);
        readlimits::SetMaxBytes(readlimits::kDefaultBytes);
        sound = WorkbookEntries(d);
    }
    QTemporaryDir dir;
    const QString d = dir.path();
    QList<richdoc::ZipEntry> sound;
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
};

TEST_F(HostileFiles, EachCraftedFileEndsInAMessageWithinTimeAndMemoryWritingNothing) {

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
    // The exchange's import reads a workbook for its values in the program's reader.
    auto values = [](const QString& path) {
        return [path] {
            QString error;
            auto book = exchange::ExchangeWorkbook::OpenValues(path, QLatin1Char(','), error);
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
        {"malformed.xlsx", values(d + "/malformed.xlsx")},
        {"bomb.xlsx", values(d + "/bomb.xlsx"), false, true},
        {"lying.xlsx", values(d + "/lying.xlsx"), true},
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

namespace {

// ---- files that are small, or honest in their sizes, and build too much

// A worksheet part holding the rows' markup.
QByteArray SheetPart(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// An old binary workbook: the globals (a BOF, a sheet entry for each offset, an EOF) and then the sheets, each a
// BOF, one number cell and an EOF, in a compound file of 512-byte sectors. An entry's offset is that of a sheet
// when it is below `sheets`, else the one given.
QByteArray OldWorkbook(int entries, int sheets, qint64 otherOffset) {
    auto record = [](quint16 type, const QByteArray& data) {
        QByteArray r(4, '\0');
        qToLittleEndian(type, r.data());
        qToLittleEndian(quint16(data.size()), r.data() + 2);
        return r + data;
    };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QByteArray bof = record(0x0809, u16(0x0600) + u16(0x0005) + QByteArray(12, '\0'));
    const QByteArray sheetBof = record(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0'));
    const QByteArray eof = record(0x000A, {});
    auto entry = [&](quint32 offset, int n) {
        const QByteArray name = "S" + QByteArray::number(n);
        QByteArray data(4, '\0');
        qToLittleEndian(offset, data.data());
        return record(0x0085, data + QByteArray(2, '\0') + char(name.size()) + '\0' + name);
    };
    qint64 globals = bof.size() + eof.size();
    for (int n = 0; n < entries; ++n) globals += entry(0, n).size();
    QByteArray cell = u16(0) + u16(0) + u16(0);
    cell += QByteArray(8, '\0');
    const QByteArray sheet = sheetBof + record(0x0203, cell) + eof;
    QByteArray stream = bof;
    for (int n = 0; n < entries; ++n)
        stream += entry(n < sheets ? quint32(globals + n * sheet.size()) : quint32(otherOffset), n);
    stream += eof;
    for (int n = 0; n < sheets; ++n) stream += sheet;
    stream += QByteArray(std::max<qsizetype>(0, 4096 - stream.size()), '\0');  // past the mini-stream cutoff

    // The compound file: the stream's sectors, the FAT's, one directory sector.
    const qint64 streamSectors = (stream.size() + 511) / 512;
    qint64 fatSectors = 1;
    while (fatSectors * 128 < streamSectors + fatSectors + 1) ++fatSectors;
    EXPECT_LE(fatSectors, 109);
    QByteArray file(512, '\0');
    file.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    auto put32 = [](QByteArray& b, qint64 at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    auto put16 = [](QByteArray& b, qint64 at, quint16 v) { qToLittleEndian(v, b.data() + at); };
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    put32(file, 0x2C, quint32(fatSectors));
    put32(file, 0x30, quint32(streamSectors + fatSectors));  // the directory
    put32(file, 0x38, 4096);
    put32(file, 0x3C, 0xFFFFFFFE);
    put32(file, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, i < fatSectors ? quint32(streamSectors + i) : 0xFFFFFFFF);
    QByteArray body = stream + QByteArray(streamSectors * 512 - stream.size(), '\0');
    QByteArray fat(fatSectors * 512, '\xFF');
    for (qint64 s = 0; s < streamSectors; ++s) put32(fat, 4 * s, s + 1 < streamSectors ? quint32(s + 1) : 0xFFFFFFFE);
    for (qint64 s = 0; s < fatSectors; ++s) put32(fat, 4 * (streamSectors + s), 0xFFFFFFFD);
    put32(fat, 4 * (streamSectors + fatSectors), 0xFFFFFFFE);
    QByteArray dir(512, '\0');
    auto dirEntry = [&](int at, const QString& name, int type, quint32 start, quint32 size) {
        for (int k = 0; k < name.size(); ++k) put16(dir, at + 2 * k, name[k].unicode());
        put16(dir, at + 64, quint16(2 * (name.size() + 1)));
        dir[at + 66] = char(type);
        put32(dir, at + 68, 0xFFFFFFFF);
        put32(dir, at + 72, 0xFFFFFFFF);
        put32(dir, at + 76, type == 5 ? 1 : 0xFFFFFFFF);
        put32(dir, at + 116, start);
        put32(dir, at + 120, size);
    };
    dirEntry(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFE, 0);
    dirEntry(128, QStringLiteral("Workbook"), 2, 0, quint32(stream.size()));
    for (int at = 256; at < 512; at += 128) {
        put32(dir, at + 68, 0xFFFFFFFF);
        put32(dir, at + 72, 0xFFFFFFFF);
        put32(dir, at + 76, 0xFFFFFFFF);
    }
    return file + body + fat + dir;
}

// The three ways the program reads a workbook: the reader with every sheet read, the exchange window's import
// (which reads every sheet when it opens the file) and one calculator line of a user above level 1. Each gives
// the message the user sees, or "opened".
QString ReadBook(const QString& path) {
    try {
        const bool old = path.endsWith(QLatin1String(".xls"));
        auto book = old ? xlsx::Workbook::OpenOldValues(path) : xlsx::Workbook::Open(path);
        for (int i = 0; i < book->SheetCount(); ++i) book->Sheet(i);
        return QStringLiteral("opened");
    } catch (const readlimits::Refusal& refusal) {
        return readlimits::RefusalMessage(path, refusal);
    }
}

QString ImportBook(const QString& path) {
    QString error;
    auto book = exchange::ExchangeWorkbook::OpenValues(path, QLatin1Char(','), error);
    return book ? QStringLiteral("opened") : error;
}

// A workbook opened whole after the reader read it, as templates are (the exchange's here).
QString TemplateBook(const QString& path) {
    QString error;
    auto book = exchange::ExchangeWorkbook::Open(path, QLatin1Char(','), error);
    return book ? QStringLiteral("opened") : error;
}

QString CalculatorLine(const QString& path) {
    ScriptRunner r;
    r.an.ReadOnly = true;
    const Value v = r.Run(QStringLiteral("RETURN GETVALUECELLXLS(OPENXLS(\"%1\"), 0, 0, 0)").arg(path));
    return r.rec.Texts().isEmpty() ? QStringLiteral("opened: ") + v.ToText() : r.rec.Texts().join(QLatin1Char('|'));
}

// The checks of a read that must end in a refusal: the child ended, with a Russian message that names the file
// (when one is given), neither opening it nor letting an exception out.
void ExpectRefused(const Outcome& o, const std::string& what, const QString& file) {
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-я]"));
    EXPECT_TRUE(o.exited) << what;
    EXPECT_FALSE(o.message.startsWith("opened")) << what << ": " << o.message.toStdString();
    EXPECT_FALSE(o.message.startsWith("escaped")) << what << ": " << o.message.toStdString();
    EXPECT_TRUE(o.message.contains(cyrillic)) << what << ": " << o.message.toStdString();
    if (!file.isEmpty()) EXPECT_TRUE(o.message.contains(file)) << what << ": " << o.message.toStdString();
}

}  // namespace

TEST_F(HostileFiles, FilesThatBuildTooMuchAreRefusedByTheReadsBudgetWithinTimeAndMemory) {
    {
        // 250 MB of empty cells in full rows, under the 256 MB a part may inflate to: 65 million cells.
        const QByteArray row = "<row>" + QByteArray("<c/>").repeated(int(readlimits::kXlsxColumns)) + "</row>";
        WriteAll(d + "/empty_cells.xlsx", WithEntry(sound, sheetPart, SheetPart(row.repeated(4000))));
    }
    // 16.7 million cells in one row, past the format's 16,384 columns.
    WriteAll(d + "/one_row.xlsx",
             WithEntry(sound, sheetPart, SheetPart("<row r=\"1\">" + QByteArray("<c/>").repeated(1 << 24) + "</row>")));
    WriteAll(d + "/row_numbers.xlsx",
             WithEntry(sound, sheetPart,
                       SheetPart("<row r=\"-5\"><c><v>1</v></c></row><row r=\"2147483647\"><c><v>2</v></c></row>")));
    WriteAll(d + "/far_column.xlsx",
             WithEntry(sound, sheetPart, SheetPart("<row r=\"1\"><c r=\"ZZZ1\"><v>1</v></c></row>")));
    {
        // Pictures each just under the allocation limit of one picture (8000 x 8000 x 4 bytes): eight in an RTF,
        // twelve in a document container.
        const QByteArray png = BlankPng(8000, 8000);
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int k = 0; k < 8; ++k) rtf += "{\\pict\\pngblip " + png.toHex() + "}\\par ";
        WriteAll(d + "/pictures.rtf", rtf + "}");
        richdoc::Document doc;
        doc.AddParagraph(QStringLiteral("Квитанция"), 0, 0);
        QList<richdoc::ZipEntry> entries;
        ASSERT_TRUE(richdoc::ReadZip(richdoc::SaveContainer(doc), entries));
        for (int k = 1; k <= 12; ++k) entries.append({QStringLiteral("pictures/p%1.png").arg(k), png, false});
        WriteAll(d + "/pictures.rvf", Zip(entries));
    }
    // Old workbooks of 10,000 and 100,000 sheet entries that all point at the workbook's globals.
    WriteAll(d + "/sheets_10000.xls", OldWorkbook(10000, 0, 0));
    WriteAll(d + "/sheets_100000.xls", OldWorkbook(100000, 0, 0));
    const QStringList before = FolderState(d);
    QMap<QString, QByteArray> bytes;
    for (const QString& name : QDir(d).entryList(QDir::Files)) bytes[name] = ReadAll(d + '/' + name);

    auto document = [](const QString& path) {
        return [path] {
            richdoc::Document doc;
            const richdoc::LoadResult r = richdoc::LoadDocumentFile(path, doc);
            return r.ok ? QStringLiteral("opened") : r.error;
        };
    };
    auto bind = [](QString (*read)(const QString&), const QString& path) { return [read, path] { return read(path); }; };
    struct Case {
        QString file, way;
        std::function<QString()> read;
    };
    QList<Case> cases;
    for (const char* name : {"empty_cells.xlsx", "one_row.xlsx", "row_numbers.xlsx", "far_column.xlsx"}) {
        const QString path = d + '/' + name;
        cases.append({name, "reader", bind(ReadBook, path)});
        cases.append({name, "import", bind(ImportBook, path)});
        cases.append({name, "calculator", bind(CalculatorLine, path)});
    }
    for (const char* name : {"sheets_10000.xls", "sheets_100000.xls"}) {
        cases.append({name, "reader", bind(ReadBook, d + '/' + name)});
        cases.append({name, "calculator", bind(CalculatorLine, d + '/' + name)});
    }
    for (const char* name : {"pictures.rtf", "pictures.rvf"}) cases.append({name, "reader", document(d + '/' + name)});

    for (const Case& c : cases) {
        const std::string what = (c.file + " (" + c.way + ")").toStdString();
        const Outcome o = RunApart(c.read);
        ExpectRefused(o, what, c.file);
        // The format's own message is for a header that does not match, not for damage.
        EXPECT_FALSE(o.message.contains(QStringLiteral("не соответствует формату"))) << what;
        EXPECT_LT(o.seconds, 15.0) << what;
        EXPECT_LT(o.peakMb, 1024) << what;
        EXPECT_EQ(ReadAll(d + '/' + c.file), bytes[c.file]) << what;
    }
    EXPECT_EQ(FolderState(d), before);
}

// A workbook within the budget whose tree is past what the reader may take: its sheet's markup is not of the
// plain form the reader takes in pieces (a comment names the rows' element), so it is parsed whole, and 20
// million elements outgrow the reader's address space. The import ends in a message; the program is not the one
// that grew.
// The same through every way an outside workbook is read: the exchange's import, OPENXLS of a script (which goes
// on, OPENXLS giving -1 as for any unreadable file) with and without the right to start a program, and a
// template (the exchange's, as reports and the template designer read theirs). The program stays small.
TEST_F(HostileFiles, AReaderPastItsAddressSpaceEndsInAMessage) {
    WriteAll(d + "/tree.xlsx",
             WithEntry(sound, sheetPart,
                       "<worksheet><!-- <sheetData> --><sheetData><row><c><v>1</v></c></row>" +
                           QByteArray("<x/>").repeated(20000000) + "</sheetData></worksheet>"));
    const QString path = d + "/tree.xlsx";
    auto script = [path](bool readOnly) {
        return [path, readOnly] {
            ScriptRunner r;
            r.an.ReadOnly = readOnly;
            const Value v = r.Run(QStringLiteral("m = OPENXLS(\"%1\")\nRETURN m + 100").arg(path));
            return r.rec.Texts().join(QLatin1Char('|')) + QStringLiteral(" -> ") + v.ToText().trimmed();
        };
    };
    const struct {
        const char* way;
        std::function<QString()> read;
    } cases[] = {
        {"import", [path] { return ImportBook(path); }},
        {"OPENXLS", script(false)},
        {"OPENXLS read-only", script(true)},
        {"template", [path] { return TemplateBook(path); }},
    };
    for (const auto& c : cases) {
        const Outcome o = RunApart(c.read);
        ExpectRefused(o, c.way, QStringLiteral("tree.xlsx"));
        EXPECT_TRUE(o.message.contains(QStringLiteral("слишком велик или повреждён"))) << c.way << ": " << o.message.toStdString();
        if (QString(c.way).startsWith("OPENXLS")) EXPECT_TRUE(o.message.endsWith(" -> 99")) << o.message.toStdString();
        EXPECT_LT(o.ownPeakMb, 300) << c.way;
        EXPECT_LT(o.seconds, 20.0) << c.way;
        std::printf("%s: %.1f s, program %ld MB, reader %ld MB: %s\n", c.way, o.seconds, o.ownPeakMb, o.peakMb,
                    qPrintable(o.message.left(200)));
    }
}

// Honest files as large as the budget is meant for still read: a workbook of 200,000 rows by 30 columns, and an
// old workbook of 10,000 sheets (its sheets found in time that grows with the file, not with its square).
TEST_F(HostileFiles, HonestLargeWorkbooksStillReadWithinTheBudget) {
    constexpr int kRows = 200000, kColumns = 30;
    {
        QList<richdoc::ZipEntry> entries = sound;
        QByteArray rows;
        rows.reserve(qsizetype(kRows) * kColumns * 28);
        QByteArray letters[kColumns];
        for (int c = 0; c < kColumns; ++c) letters[c] = xlsx::ColumnName(c).toLatin1();
        for (int r = 1; r <= kRows; ++r) {
            const QByteArray number = QByteArray::number(r);
            rows += "<row r=\"" + number + "\">";
            for (int c = 0; c < kColumns; ++c)
                rows += "<c r=\"" + letters[c] + number + "\"><v>" + QByteArray::number(r % 1000 + c) + "</v></c>";
            rows += "</row>";
        }
        for (auto& e : entries) {
            if (e.name == QLatin1String("xl/worksheets/sheet1.xml")) e.data = SheetPart(rows);
            e.stored = true;  // packing 180 MB would only cost the test time
        }
        rows.clear();
        rows.squeeze();
        WriteAll(d + "/large.xlsx", Zip(entries));
    }
    WriteAll(d + "/sheets.xls", OldWorkbook(10000, 10000, 0));

    auto cells = [](const QString& path, bool inReader) {
        return [path, inReader] {
            const bool old = path.endsWith(QLatin1String(".xls"));
            auto book = old ? xlsx::Workbook::OpenOldValues(path)
                            : inReader ? xlsx::Workbook::OpenValues(path) : xlsx::Workbook::Open(path);
            qint64 count = 0;
            for (int i = 0; i < book->SheetCount(); ++i) book->Sheet(i)->VisitCells([&](int, int) { ++count; });
            return QStringLiteral("%1 sheets, %2 cells").arg(book->SheetCount()).arg(count);
        };
    };
    const struct {
        QString file, expected;
        bool inReader = false;  // read for its values in the program's reader, as the exchange's import reads
    } cases[] = {
        {"large.xlsx", QStringLiteral("1 sheets, %1 cells").arg(qint64(kRows) * kColumns)},
        {"large.xlsx", QStringLiteral("1 sheets, %1 cells").arg(qint64(kRows) * kColumns), true},
        {"sheets.xls", QStringLiteral("10000 sheets, 10000 cells")},
    };
    for (const auto& c : cases) {
        // A loaded machine stretches the clock, so the child is given long before it counts as hung.
        const Outcome o = RunApart(cells(d + '/' + c.file, c.inReader), 600);
        EXPECT_EQ(o.message, c.expected) << c.file.toStdString();
        EXPECT_LT(o.seconds, 60.0) << c.file.toStdString();
        std::printf("%s%s: %.1f s of processor time, %ld MB at the peak\n", qPrintable(c.file),
                    c.inReader ? " (reader)" : "", o.seconds, o.peakMb);
    }
}

namespace {

// A progressive JPEG of a grey square followed by `scans` empty scans of its first component.
QByteArray ProgressiveJpeg(int side, int scans) {
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    EXPECT_TRUE(jpeg.endsWith("\xFF\xD9"));
    jpeg.chop(2);
    return jpeg + QByteArray::fromHex("FFDA0008010100000011").repeated(scans) + "\xFF\xD9";
}

// A table of `records` records with an index of one tag over its only field.
void IndexedTable(const QString& dbf, const QString& cdx, int records) {
    xbase::CreateTable(dbf, {{QStringLiteral("ACC"), 'C', 10, 0}});
    xbase::Table t;
    t.Open(dbf, true);
    for (int k = 1; k <= records; ++k) {
        t.Append();
        t.SetValue(0, QStringLiteral("A%1").arg(k));
    }
    t.BuildIndex(cdx, {{QStringLiteral("ACC"), QStringLiteral("ACC")}});
}

QString OpenWithIndex(const QString& dbf, const QString& cdx) {
    try {
        xbase::Table t;
        t.Open(dbf, false, true);
        t.OpenIndex(cdx);
        return QStringLiteral("opened");
    } catch (const xbase::Error& e) {
        return e.code() == xbase::Error::BadIndex ? QStringLiteral("refused: ") + e.Message() : e.Message();
    }
}

}  // namespace

// Files that stay within the bytes they may inflate to and build far more: nodes of XML at the size a parsed node
// takes, paragraphs of HTML and RTF, an icon whose image is larger than its directory says, a JPEG of endless
// scans. Each is read the ways the program reads it (the exchange window's import and a script's OPENXLS for a
// workbook; a document from a file, as the document window opens it, and from a row, as the report runner does)
// and ends in a Russian message, within little processor time and memory.
TEST_F(HostileFiles, WhatReallyCostsIsCountedBeforeItIsBuilt) {
    {
        // 44 million empty elements: 176 MB of XML, under the 256 MB a part may inflate to.
        QByteArray nodes = QByteArray("<x/>").repeated(44000000);
        QList<richdoc::ZipEntry> entries = sound;
        for (auto& e : entries)
            if (e.name == sheetPart) e.data = SheetPart(nodes);
        nodes.clear();
        nodes.squeeze();
        WriteAll(d + "/nodes.xlsx", Zip(entries));
    }
    {
        richdoc::Document doc;
        doc.AddParagraph(QStringLiteral("Квитанция"), 0, 0);
        WriteAll(d + "/paragraphs.rvf",
                 WithEntry([&] {
                     QList<richdoc::ZipEntry> entries;
                     EXPECT_TRUE(richdoc::ReadZip(richdoc::SaveContainer(doc), entries));
                     return entries;
                 }(), QStringLiteral("document.html"), QByteArray("<p>a").repeated(2000000)));
    }
    WriteAll(d + "/paragraphs.htm", "<html><body>" + QByteArray("<p>a").repeated(2000000));
    WriteAll(d + "/paragraphs.rtf", "{\\rtf1\\ansi " + QByteArray("a\\par ").repeated(2000000) + "}");
    {
        const QByteArray icon = IconOf(BlankPng(8000, 8000)).toHex();
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int k = 0; k < 8; ++k) rtf += "{\\pict\\pngblip " + icon + "}\\par ";
        WriteAll(d + "/icons.rtf", rtf + "}");
    }
    const QByteArray scans = ProgressiveJpeg(2000, 20000);
    WriteAll(d + "/scans.rtf", "{\\rtf1\\ansi {\\pict\\jpegblip " + scans.toHex() + "}\\par }");
    QMap<QString, QByteArray> bytes;
    for (const QString& name : QDir(d).entryList(QDir::Files)) bytes[name] = ReadAll(d + '/' + name);

    auto bind = [](QString (*read)(const QString&), const QString& path) { return [read, path] { return read(path); }; };
    auto fromFile = [](const QString& path) {
        return [path] {
            richdoc::Document doc;
            const richdoc::LoadResult r = richdoc::LoadDocumentFile(path, doc);
            return r.ok ? QStringLiteral("opened") : r.error;
        };
    };
    auto fromRow = [&bytes](const QString& name) {
        return [data = bytes[name]] {
            richdoc::Document doc;
            const richdoc::LoadResult r = richdoc::LoadDocument(data, doc);
            return r.ok ? QStringLiteral("opened") : r.error;
        };
    };
    struct Case {
        QString file, way;
        std::function<QString()> read;
        bool namesFile = true;
    };
    QList<Case> cases = {
        {"nodes.xlsx", "import", bind(ImportBook, d + "/nodes.xlsx")},
        {"nodes.xlsx", "OPENXLS", bind(CalculatorLine, d + "/nodes.xlsx")},
        {"nodes.xlsx", "template", bind(TemplateBook, d + "/nodes.xlsx")},
    };
    for (const char* name : {"paragraphs.rvf", "paragraphs.htm", "paragraphs.rtf", "icons.rtf", "scans.rtf"}) {
        cases.append({name, "file", fromFile(d + '/' + name)});
        cases.append({name, "row", fromRow(name), false});
    }
    for (const Case& c : cases) {
        const std::string what = (c.file + " (" + c.way + ")").toStdString();
        const Outcome o = RunApart(c.read);
        ExpectRefused(o, what, c.namesFile ? c.file : QString());
        // Processor time and memory of the program and its reader together; the program's own memory apart.
        EXPECT_LT(o.seconds, 10.0) << what;
        EXPECT_LT(o.ownPeakMb, 300) << what;
        EXPECT_LT(o.peakMb, 1024) << what;
        std::printf("%s: %.1f s, %ld MB (program %ld MB): %s\n", what.c_str(), o.seconds, o.peakMb, o.ownPeakMb,
                    qPrintable(o.message.left(160)));
    }

    // The record editor's picture frame: a JPEG of endless scans from a row is left out with a message, never
    // decoded.
    const Outcome frame = RunApart([scans] {
        TFrameImage image;
        image.LoadStored(scans);
        return image.HasPicture() ? QStringLiteral("shown") : image.PanelText();
    });
    EXPECT_TRUE(frame.message.contains(QStringLiteral("слишком велик"))) << frame.message.toStdString();
    EXPECT_LT(frame.seconds, 10.0);
    EXPECT_LT(frame.ownPeakMb, 300);
    EXPECT_LT(frame.peakMb, 1024);
}

// An index file is checked against its table before it is read: one larger than an index of the table's records
// can be is refused unread, and one whose keys name records the table does not have is refused at the first
// such key. A sound index of the same table opens.
TEST_F(HostileFiles, AnIndexIsCheckedAgainstItsTable) {
    IndexedTable(d + "/sound.dbf", d + "/sound.cdx", 10);
    IndexedTable(d + "/big.dbf", d + "/big.cdx", 10);
    {
        QFile f(d + "/big.cdx");
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.write(QByteArray(51 << 20, '\0')) == (51 << 20));
    }
    // The index of 1,000 records beside a table of 3.
    IndexedTable(d + "/other.dbf", d + "/past.cdx", 1000);
    IndexedTable(d + "/past.dbf", d + "/unused.cdx", 3);
    const struct {
        QString dbf, cdx, expected;
    } cases[] = {
        {"sound.dbf", "sound.cdx", "opened"},
        {"big.dbf", "big.cdx", "refused: "},
        {"past.dbf", "past.cdx", "refused: "},
    };
    for (const auto& c : cases) {
        const Outcome o = RunApart([dbf = d + '/' + c.dbf, cdx = d + '/' + c.cdx] { return OpenWithIndex(dbf, cdx); });
        EXPECT_TRUE(o.message.startsWith(c.expected)) << c.cdx.toStdString() << ": " << o.message.toStdString();
        EXPECT_LT(o.seconds, 5.0) << c.cdx.toStdString();
        EXPECT_LT(o.peakMb, 300) << c.cdx.toStdString();
    }
}

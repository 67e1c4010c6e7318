// Fuzz target of the readers of outside files: each input is written to a file and opened by one reader, chosen
// by the environment variable READER_FUZZ: "xlsx" (the workbook and its zip package, every sheet read and its
// used range walked), "biff" (the old binary workbook's values), "rtf" (read, then packed and built again as the
// reader child hands a document to the program, its pictures sent ahead as they are decoded), "container" (our
// document container and whatever else LoadDocumentInProcess recognises), "packed" (the program's side of a
// document the reader child hands back: frames of pictures, sent ahead and named or sent with their names, and
// structure, counted and built), "picture" (a picture decoded under the read's budget, as the reader child
// decodes it), "dbf" (an xBase table read to its end) or "cdx" (an index directory, and the table opened with
// it). A crash, a sanitizer report, a hang or memory past libFuzzer's limits is a finding; an error the reader
// reports is not.
// The memory limits are what find amplification (a small input that makes a reader build far more than its
// budget): -rss_limit_mb bounds the process, -malloc_limit_mb any one allocation.
//
// Mutations of a deflated archive seldom inflate to anything the parsers inside see, so for "xlsx" and
// "container" an input that is no zip archive is one part of a sound package: its first byte chooses the part,
// the rest replaces that part's text, and the package is zipped again (stored) before it is read.
//
// On the first run of a reader with an empty corpus folder, seed files the program's own writers make are put
// into it, so the mutations start from sound files. Run (clang, -DBILLING_FUZZ=ON, see README; the fork options
// go on past a finding and keep each in FINDINGS):
//   READER_FUZZ=xlsx build-fuzz/bin/reader_fuzz -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
//     -max_total_time=600 -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=10 -artifact_prefix=FINDINGS/xlsx- CORPUS_DIR
#include "platform/read_apart.h"
#include "platform/read_limits.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/document.h"
#include "platform/richdoc/packed.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writers.h"
#include "platform/richdoc/zipio.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/xbase.h"
#include "platform/xlsx/workbook.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextCursor>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

QString Kind() { return qEnvironmentVariable("READER_FUZZ", QStringLiteral("xlsx")); }

QTemporaryDir& Work() {
    static QTemporaryDir dir;
    return dir;
}

QString WriteInput(const QString& name, const QByteArray& bytes) {
    const QString path = Work().filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parts of the sound package an input may replace, for "xlsx" and "container".
QStringList PartNames() {
    if (Kind() == QLatin1String("container"))
        return {QStringLiteral("document.html"), QStringLiteral("styles.json"), QStringLiteral("page.json"),
                QStringLiteral("tables.json"), QStringLiteral("runs.json")};
    return {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
            QStringLiteral("xl/styles.xml"), QStringLiteral("xl/workbook.xml"),
            QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("[Content_Types].xml"),
            QStringLiteral("xl/worksheets/sheet2.xml")};
}

// The input as a whole package: a zip archive as it is, else the sound package with one part replaced.
QByteArray Package(const QByteArray& input, const QList<richdoc::ZipEntry>& sound) {
    if (input.isEmpty() || richdoc::IsZip(input) || sound.isEmpty()) return input;
    const QStringList parts = PartNames();
    const QString part = parts[uchar(input[0]) % parts.size()];
    QList<richdoc::ZipEntry> entries = sound;
    for (auto& e : entries)
        if (e.name == part) e.data = input.mid(1);
    for (auto& e : entries) e.stored = true;
    QByteArray out;
    richdoc::WriteZip(entries, out);
    return out;
}

// Each part of a sound package as an input for Package(): the part's index, then its text.
void PutParts(const QByteArray& zip, const std::function<void(const QString&, const QByteArray&)>& put) {
    QList<richdoc::ZipEntry> entries;
    richdoc::ReadZip(zip, entries);
    const QStringList parts = PartNames();
    for (const auto& e : entries)
        if (parts.contains(e.name))
            put(QStringLiteral("part%1.txt").arg(parts.indexOf(e.name)), char(parts.indexOf(e.name)) + e.data);
}

// The sound package that part inputs go into, made by the program's own writer.
QList<richdoc::ZipEntry>& SoundPackage() {
    static QList<richdoc::ZipEntry> entries;
    return entries;
}

void WalkWorkbook(xlsx::Workbook& book) {
    for (int i = 0; i < book.SheetCount(); ++i) {
        xlsx::Worksheet* sheet = book.Sheet(i);
        if (!sheet) continue;
        const xlsx::Range r = sheet->UsedRange();
        int seen = 0;
        for (int row = r.firstRow; row <= r.lastRow && seen < 20000; ++row)
            for (int col = r.firstColumn; col <= r.lastColumn && seen < 20000; ++col, ++seen) {
                sheet->Value(row, col);
                sheet->RichText(row, col);
            }
    }
}

QImage SoundPicture() {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

void SoundDocument(richdoc::Document& doc) {
    QTextCursor cursor(&doc.Text());
    cursor.insertText(QStringLiteral("Квитанция № 1\tсумма 100,50\n"));
    cursor.insertTable(2, 2);
    cursor.insertText(QStringLiteral("ячейка"));
    doc.Text().addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p1.png")), SoundPicture());
    QTextCursor end(&doc.Text());
    end.movePosition(QTextCursor::End);
    end.insertImage(QStringLiteral("p1.png"));
}

// The sound package of "xlsx" (and "biff") or "container", made by the program's own writers.
QByteArray SoundPackageBytes() {
    if (Kind() == QLatin1String("container")) {
        richdoc::Document doc;
        SoundDocument(doc);
        return richdoc::SaveContainer(doc);
    }
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* sheet = book->Sheet(0);
    sheet->SetText(1, 1, QStringLiteral("Лицевой счёт"));
    sheet->SetNumber(2, 1, 12.5);
    sheet->SetDate(3, 2, 45000);
    sheet->SetBoolean(4, 3, true);
    sheet->SetFormula(5, 1, "B3*2");
    sheet->Merge(xlsx::Range{6, 1, 7, 2});
    book->AddSheet(QStringLiteral("Второй"))->SetText(1, 1, QStringLiteral("x"));
    const QString path = Work().filePath(QStringLiteral("seed.xlsx"));
    book->Save(path);
    return ReadFile(path);
}

// Seeds from the program's own writers, one set per reader.
void Seed(const QString& corpus) {
    QDir dir(corpus);
    if (corpus.isEmpty() || !dir.exists() || !dir.entryList(QDir::Files).isEmpty()) return;
    const QString kind = Kind();
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    };
    if (kind == QLatin1String("rtf")) {
        richdoc::Document doc;
        SoundDocument(doc);
        put(QStringLiteral("doc.rtf"), richdoc::ToRtf(doc));
        put(QStringLiteral("bin.rtf"), QByteArray("{\\rtf1\\ansi{\\pict\\pngblip\\bin4 abcd}{\\b bold}\\par}"));
    } else if (kind == QLatin1String("packed")) {
        richdoc::Document doc;
        SoundDocument(doc);
        put(QStringLiteral("doc.packed"), richdoc::PackDocument(doc));
        // As the reader sends it: the pictures ahead as the read decodes them, then named.
        QByteArray ahead;
        richdoc::Document read;
        richdoc::PackingAhead packing(readapart::IntoArray(ahead));
        if (richdoc::LoadDocumentInProcess(richdoc::SaveContainer(doc), read).ok && packing.Pack(read))
            put(QStringLiteral("ahead.packed"), ahead);
    } else if (kind == QLatin1String("container")) {
        const QByteArray container = SoundPackageBytes();
        put(QStringLiteral("doc.rvz"), container);
        PutParts(container, put);
    } else if (kind == QLatin1String("picture")) {
        QByteArray png, jpg, bmp;
        for (auto [out, format] : {std::pair{&png, "PNG"}, std::pair{&jpg, "JPG"}, std::pair{&bmp, "BMP"}}) {
            QBuffer b(out);
            b.open(QIODevice::WriteOnly);
            SoundPicture().save(&b, format);
        }
        put(QStringLiteral("p.png"), png);
        put(QStringLiteral("p.jpg"), jpg);
        put(QStringLiteral("p.bmp"), bmp);
    } else if (kind == QLatin1String("xlsx") || kind == QLatin1String("biff")) {
        const QByteArray book = SoundPackageBytes();
        put(QStringLiteral("seed.xlsx"), book);
        if (kind == QLatin1String("xlsx")) PutParts(book, put);
        // The old binary format: a file the desktop's office program wrote, when one is at hand.
        const QByteArray old = ReadFile(qEnvironmentVariable("READER_FUZZ_XLS"));
        if (!old.isEmpty()) put(QStringLiteral("seed.xls"), old);
    } else if (kind == QLatin1String("dbf") || kind == QLatin1String("cdx")) {
        const QString path = Work().filePath(QStringLiteral("seed.dbf"));
        QFile::remove(path);
        QFile::remove(Work().filePath(QStringLiteral("seed.cdx")));
        xbase::CreateTable(path, {{QStringLiteral("ACC"), 'C', 10, 0},
                                  {QStringLiteral("SUMMA"), 'N', 12, 2},
                                  {QStringLiteral("DATA"), 'D', 8, 0},
                                  {QStringLiteral("OK"), 'L', 1, 0}});
        {
            xbase::Table t;
            t.Open(path, true, false);
            for (int i = 0; i < 5; ++i) {
                t.Append();
                t.SetValue(QStringLiteral("ACC"), QString::number(1000 + i));
                t.SetValue(QStringLiteral("SUMMA"), 10.5 * i);
                t.SetValue(QStringLiteral("DATA"), QDate(2024, 5, i + 1));
                t.SetValue(QStringLiteral("OK"), i % 2 == 0);
            }
            t.CreateTag(QStringLiteral("ACC"), QStringLiteral("ACC"));
            t.CreateTag(QStringLiteral("DATA"), QStringLiteral("DTOS(DATA)+ACC"));
        }
        put(kind == QLatin1String("dbf") ? QStringLiteral("seed.dbf") : QStringLiteral("seed.cdx"),
            ReadFile(kind == QLatin1String("dbf") ? path : Work().filePath(QStringLiteral("seed.cdx"))));
        if (kind == QLatin1String("cdx")) put(QStringLiteral("table.dbf"), ReadFile(path));
    }
}

// The sound table the "cdx" reader opens each mutated index with.
QString CdxTable() {
    static const QString path = [] {
        const QString p = Work().filePath(QStringLiteral("cdx_base.dbf"));
        xbase::CreateTable(p, {{QStringLiteral("ACC"), 'C', 10, 0}, {QStringLiteral("DATA"), 'D', 8, 0}});
        xbase::Table t;
        t.Open(p, true, false);
        for (int i = 0; i < 5; ++i) {
            t.Append();
            t.SetValue(QStringLiteral("ACC"), QString::number(1000 + i));
            t.SetValue(QStringLiteral("DATA"), QDate(2024, 5, i + 1));
        }
        return ReadFile(p).isEmpty() ? QString() : p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static int qtArgc = 1;
    static char name[] = "reader_fuzz";
    static char* qtArgv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(qtArgc, qtArgv);
    // A small limit finds the same faults sooner than the program's default.
    readlimits::SetMaxBytes(qint64(64) << 20);
    if (Kind() == QLatin1String("xlsx") || Kind() == QLatin1String("container"))
        richdoc::ReadZip(SoundPackageBytes(), SoundPackage());
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-') {
            Seed(QString::fromLocal8Bit((*argv)[i]));
            break;
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString kind = Kind();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        if (kind == QLatin1String("xlsx")) {
            const QString path = WriteInput(QStringLiteral("in.xlsx"), Package(bytes, SoundPackage()));
            auto book = xlsx::Workbook::Open(path);
            WalkWorkbook(*book);
        } else if (kind == QLatin1String("biff")) {
            const QString path = WriteInput(QStringLiteral("in.xls"), bytes);
            auto book = xlsx::Workbook::OpenOldValues(path);
            WalkWorkbook(*book);
        } else if (kind == QLatin1String("rtf")) {
            // Packed as the reader packs it: its pictures sent ahead as they are decoded.
            richdoc::Document doc;
            QByteArray packed;
            richdoc::PackingAhead packing(readapart::IntoArray(packed));
            if (richdoc::ReadRtf(bytes, doc) && packing.Pack(doc)) {
                richdoc::Document back;
                richdoc::UnpackDocument(packed, back);
            }
        } else if (kind == QLatin1String("container")) {
            richdoc::Document doc;
            richdoc::LoadDocumentInProcess(Package(bytes, SoundPackage()), doc);
        } else if (kind == QLatin1String("packed")) {
            richdoc::Document doc;
            richdoc::UnpackDocument(bytes, doc);
        } else if (kind == QLatin1String("picture")) {
            readlimits::Budget budget;
            readlimits::DecodePicture(bytes, budget);
        } else if (kind == QLatin1String("dbf")) {
            const QString path = WriteInput(QStringLiteral("in.dbf"), bytes);
            QFile::remove(Work().filePath(QStringLiteral("in.fpt")));
            xbase::Table t;
            t.Open(path, false, true);
            int rows = 0;
            for (t.GoTop(); !t.Eof() && rows < 100000; t.Skip(), ++rows)
                for (int k = 0; k < t.Fields().size(); ++k) t.Value(k);
        } else if (kind == QLatin1String("cdx")) {
            xbase::cdx::ReadDirectory(bytes);
            const QString table = CdxTable();
            const QString index = WriteInput(QStringLiteral("cdx_base.cdx"), bytes);
            xbase::Table t;
            t.Open(table, false, true);
            t.OpenIndex(index);
            for (const QString& tag : t.TagNames()) {
                t.SetOrder(tag);
                int rows = 0;
                for (t.GoTop(); !t.Eof() && rows < 1000; t.Skip(), ++rows) t.Value(0);
                t.Seek(QStringLiteral("1002"));
            }
        } else {
            std::fprintf(stderr, "READER_FUZZ must be xlsx, biff, rtf, container, packed, picture, dbf or cdx\n");
            std::abort();
        }
    } catch (const std::exception&) {
        // A reader's error: the windows catch and show these.
    }
    return 0;
}

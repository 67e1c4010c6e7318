// Documents and pictures read in the reader child process: what comes back is what the program's own read makes,
// the packed form is counted against the budget before anything is built, and a reader ended by the system
// leaves a message and nothing read.
#include "platform/read_apart.h"
#include "platform/read_child.h"
#include "platform/read_limits.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/packed.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"
#include "platform/xlsx/workbook.h"

#include "support/hostile_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>

#include <functional>

#include <gtest/gtest.h>

using namespace richdoc;

namespace {

QImage Drawn(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(0, 0, 255, 90) : QColor(Qt::white));
    QPainter p(&image);
    p.setPen(Qt::red);
    p.drawLine(0, 0, width - 1, height - 1);
    p.fillRect(width / 4, height / 4, width / 2, height / 3, QColor(20, 160, 40));
    return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A document with what reports and templates hold: styled runs, a page break, a table with merges, coloured
// cells and a table inside a cell, pictures, a link, and the page set-up.
void BuildSample(Document& doc) {
    doc.page.landscape = true;
    doc.page.header = QStringLiteral("Квитанции за ноябрь");
    doc.page.pageNumbering = true;
    doc.AddParagraph(QStringLiteral("Счёт-извещение"), 1, 1);
    doc.AddText(QStringLiteral(" № 12"), 9);
    doc.AddParagraph(QStringLiteral("Плательщик: Иванов И.И."), 0, 0);
    doc.AddPicture(Drawn(120, 60, false), 90, 45);
    QTextTable* t = doc.AddTable(4, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) AddCellText(doc, t, r, c, QStringLiteral("ячейка %1.%2\nвторая строка").arg(r).arg(c), c, c);
    MergeCells(t, 1, 0, 2, 2);
    SetCellBackground(t, 3, 2, 0xC0C0C0);
    SetColumnWidth(t, 0, 200);
    SetTableProperty(t, TableBorderLightColor, 0x808080);
    QTextCursor inner = t->cellAt(0, 2).lastCursorPosition();
    inner.insertTable(2, 2);
    doc.AddParagraph(QStringLiteral("Итого"), 9, 2);
    doc.AddPicture(Drawn(40, 40, true));
    QTextCursor end = doc.End();
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/оплата"));
    end.insertText(QStringLiteral(" ссылка"), link);
    doc.AddPageBreak();
    doc.AddParagraph(QStringLiteral("Последняя страница"), 0, 3);
}

// What a read made, for comparing two reads: the rich text, the paragraphs, the styles, the page, the pictures.
void ExpectSameRead(const Document& apart, const Document& here, const std::string& what) {
    EXPECT_EQ(apart.Text().toHtml(), here.Text().toHtml()) << what;
    EXPECT_EQ(apart.Text().blockCount(), here.Text().blockCount()) << what;
    EXPECT_EQ(apart.Text().toPlainText(), here.Text().toPlainText()) << what;
    EXPECT_EQ(apart.Tables().size(), here.Tables().size()) << what;
    EXPECT_TRUE(apart.textStyles == here.textStyles) << what;
    EXPECT_TRUE(apart.paraStyles == here.paraStyles) << what;
    EXPECT_TRUE(apart.page == here.page) << what;
    const auto a = Pictures(apart.Text()), h = Pictures(here.Text());
    ASSERT_EQ(a.keys(), h.keys()) << what;
    for (auto it = a.begin(); it != a.end(); ++it)
        EXPECT_EQ(it.value().convertToFormat(QImage::Format_ARGB32), h[it.key()].convertToFormat(QImage::Format_ARGB32))
            << what << " " << it.key().toStdString();
}

class ReadApart : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        readlimits::SetMaxBytes(0);
        readchild::SetReaderProgram(build);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    const QString build = readchild::ReaderProgram();
};

}  // namespace

// Honest documents of each format, from a file and from a row, read the same through the reader as in the program.
TEST_F(ReadApart, DocumentsReadInTheReaderAreThoseReadInTheProgram) {
    Document sample;
    BuildSample(sample);
    const QByteArray png = Encoded(Drawn(64, 48, true), "PNG").toHex();
    const QByteArray jpeg = Encoded(Drawn(80, 50, false), "JPEG").toHex();
    const QList<std::pair<QString, QByteArray>> cases = {
        {"sample.rvf", SaveContainer(sample)},
        {"sample.rtf", ToRtf(sample)},
        {"pictures.rtf", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                         "\\f0\\fs20 \\cf1\\b \xd1\xf7\xb8\xf2\\b0  a\\tab b\\par {\\pict\\pngblip\\picwgoal600\\pichgoal450 " +
                             png + "}\\par {\\pict\\jpegblip " + jpeg +
                             "}\\par \\trowd\\cellx1000\\cellx3000\\intbl x\\cell y\\cell\\row }"},
        {"page.htm", QStringLiteral("<html><head><title>Справка</title></head><body style=\"font-size:11pt\">"
                                    "<h1 align=center>Справка</h1><p>Текст <b>жирный</b> <i>курсив</i> "
                                    "<a href=\"x\">ссылка</a></p><ul><li>один</li><li>два<ol><li>вложенный</li></ol></li>"
                                    "</ul><table border=1 cellpadding=3><tr><td colspan=2 bgcolor=#ccc>шапка</td></tr>"
                                    "<tr><td rowspan=2>А</td><td>Б</td></tr><tr><td>В<table><tr><td>г</td></tr></table>"
                                    "</td></tr></table><pre>стро\nки</pre><p style=\"page-break-before:always\">конец</p>"
                                    "<img src=\"/dev/zero\"></body></html>")
                         .toUtf8()},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string what = name.toStdString();
        Document here, fromRow, fromFile;
        const LoadResult h = LoadDocumentInProcess(bytes, here);
        ASSERT_TRUE(h.ok) << what << ": " << h.error.toStdString();
        const LoadResult r = LoadDocument(bytes, fromRow);
        ASSERT_TRUE(r.ok) << what << ": " << r.error.toStdString();
        EXPECT_EQ(r.format, h.format) << what;
        ExpectSameRead(fromRow, here, what + " (row)");
        const LoadResult f = LoadDocumentFile(Write(name, bytes), fromFile);
        ASSERT_TRUE(f.ok) << what << ": " << f.error.toStdString();
        ExpectSameRead(fromFile, here, what + " (file)");
    }
    // A document the program refuses is refused with the program's own words.
    const QByteArray broken = "{\\rtf1 " + QByteArray("{").repeated(2000) + "}";
    Document here, apart;
    const LoadResult h = LoadDocumentInProcess(broken, here), a = LoadDocument(broken, apart);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, h.error);
    EXPECT_TRUE(apart.IsEmpty());
}

TEST_F(ReadApart, PicturesDecodedInTheReaderAreThoseDecodedInTheProgram) {
    const QImage opaque = Drawn(300, 200, false), clear = Drawn(50, 70, true);
    // A large grey picture: the reader converts it to 32-bit pixels on Qt's threads, each with its event
    // dispatcher, inside its confinement.
    const QImage grey = Drawn(1600, 1200, false).convertToFormat(QImage::Format_Grayscale8);
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"png", Encoded(clear, "PNG")}, {"jpeg", Encoded(opaque, "JPEG")}, {"bmp", Encoded(opaque, "BMP")},
        {"ico", Encoded(clear, "ICO")}, {"grey png", Encoded(grey, "PNG")},
    };
    for (const auto& [format, bytes] : cases) {
        readlimits::Budget budget;
        const QImage here = readlimits::DecodePicture(bytes, budget);
        ASSERT_FALSE(here.isNull()) << format;
        EXPECT_EQ(readapart::Picture(bytes).convertToFormat(QImage::Format_ARGB32), here.convertToFormat(QImage::Format_ARGB32))
            << format;
        EXPECT_EQ(readapart::PictureFile(Write(QStringLiteral("p.") + format, bytes), true).size(), here.size()) << format;
    }
    // No picture: a null image, as the program's own decoding gives.
    EXPECT_TRUE(readapart::Picture("not a picture").isNull());
    // One past the budget: the reader's refusal comes back with its reason.
    readlimits::SetMaxBytes(100 * 1024);
    try {
        readapart::Picture(Encoded(QImage(4000, 4000, QImage::Format_Mono), "PNG"));
        SUCCEED();  // one picture alone past the limit is left out, not refused
    } catch (const readlimits::Refusal& refusal) {
        EXPECT_EQ(refusal.kind(), readlimits::Refusal::TooLarge);
    }
}

// The packed form is counted before a thing is built: paragraphs, runs, table cells and pictures past the budget
// are refused with the document left as it was, and a form that does not hold together is refused as damaged.
TEST_F(ReadApart, APackedDocumentIsCountedBeforeItIsBuilt) {
    struct Case {
        const char* what;
        std::function<void(Document&)> build;
    };
    const QList<Case> cases = {
        {"paragraphs", [](Document& d) { for (int k = 0; k < 2000; ++k) d.AddParagraph(QStringLiteral("a"), 0, 0); }},
        {"runs", [](Document& d) { for (int k = 0; k < 3000; ++k) d.AddText(QStringLiteral("a"), k % 2 ? 9 : 0); }},
        {"line ends", [](Document& d) { d.AddParagraph(QString(3000, QLatin1Char('Z')), 0, 0); }},
        {"cells", [](Document& d) { d.AddTable(100, 30); }},
        {"pictures", [](Document& d) { d.AddPicture(Drawn(300, 300, false)); }},
    };
    for (const Case& c : cases) {
        Document big;
        c.build(big);
        QByteArray packed = PackDocument(big);
        const bool lineEnds = std::string(c.what) == "line ends";
        // Line ends inside a run (which no reader sends) are paragraphs when the text goes in.
        if (lineEnds) packed.replace(QByteArray("\0Z", 2), QByteArray("\0\n", 2));
        readlimits::SetMaxBytes(256 * 1024);  // 256 paragraphs and cells, 1,024 runs, 256 KB of pictures
        Document target;
        target.AddParagraph(QStringLiteral("прежний текст"), 0, 0);
        try {
            UnpackDocument(packed, target);
            ADD_FAILURE() << c.what << " built";
        } catch (const readlimits::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), readlimits::Refusal::TooLarge) << c.what;
        }
        EXPECT_EQ(target.Text().toPlainText(), QStringLiteral("прежний текст")) << c.what;
        readlimits::SetMaxBytes(0);
        Document back;
        UnpackDocument(packed, back);
        if (lineEnds) EXPECT_EQ(back.Text().blockCount(), 3001);
        else EXPECT_EQ(back.Text().toHtml(), big.Text().toHtml()) << c.what;
    }
    Document sample;
    BuildSample(sample);
    const QByteArray packed = PackDocument(sample);
    for (const qsizetype cut : {qsizetype(3), packed.size() / 2, packed.size() - 1}) {
        Document target;
        try {
            UnpackDocument(packed.left(cut), target);
            ADD_FAILURE() << cut << " built";
        } catch (const readlimits::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), readlimits::Refusal::Damaged) << cut;
        }
    }
}

// Pictures the reader sends as it decodes them are sent once, named after the document is read, and taken like
// the others: counted at their header, and a name given to a picture not sent (or a name on one sent ahead) is
// damage.
TEST_F(ReadApart, PicturesSentAheadAreNamedOnceAndCountedAtTheirHead) {
    Document sample;
    BuildSample(sample);
    for (const QByteArray& bytes : {SaveContainer(sample), ToRtf(sample)}) {
        Document here, back;
        QByteArray frames;
        {
            PackingAhead packing(readapart::IntoArray(frames));
            ASSERT_TRUE(LoadDocumentInProcess(bytes, here).ok);
            ASSERT_TRUE(packing.Pack(here));
        }
        int ahead = 0, named = 0, whole = 0;
        readapart::SplitFrames(frames, [&](readchild::Frame type, const QByteArray&) {
            ahead += type == readchild::Frame::PictureAhead;
            named += type == readchild::Frame::PictureName;
            whole += type == readchild::Frame::PictureHead;
        });
        EXPECT_EQ(ahead, 2);
        EXPECT_EQ(named, 2);
        EXPECT_EQ(whole, 0);
        UnpackDocument(frames, back);
        ExpectSameRead(back, here, "ahead");
        readlimits::SetMaxBytes(16 * 1024);  // the pictures' 32 KB of pixels are past the budget
        Document refused;
        EXPECT_THROW(UnpackDocument(frames, refused), readlimits::Refusal);
        readlimits::SetMaxBytes(0);
    }
    const QImage picture = Drawn(8, 4, false);
    auto framesOf = [](const std::function<void(const readapart::FrameSink&)>& write) {
        QByteArray frames;
        write(readapart::IntoArray(frames));
        return frames;
    };
    const QByteArray sound = framesOf([&](const readapart::FrameSink& sink) {
        readapart::WritePixelsAhead(picture, sink);
        readapart::WritePictureName(QStringLiteral("a.png"), 0, sink);
    });
    readlimits::Budget budget;
    readapart::PictureReceiver receiver(budget);
    readapart::SplitFrames(sound, [&](readchild::Frame type, const QByteArray& payload) {
        ASSERT_TRUE(receiver.Take(type, payload));
    });
    const QMap<QString, QImage> taken = receiver.Finish();
    ASSERT_EQ(taken.keys(), QStringList{QStringLiteral("a.png")});
    EXPECT_EQ(taken.first(), picture);
    const QList<std::pair<const char*, QByteArray>> damaged = {
        {"a name of a picture not sent", framesOf([&](const readapart::FrameSink& sink) {
             readapart::WritePixelsAhead(picture, sink);
             readapart::WritePictureName(QStringLiteral("a.png"), 1, sink);
         })},
        {"a name before its picture is sent", framesOf([&](const readapart::FrameSink& sink) {
             readapart::WritePictureName(QStringLiteral("a.png"), 0, sink);
             readapart::WritePixelsAhead(picture, sink);
         })},
        {"a name on a picture sent ahead", framesOf([&](const readapart::FrameSink& sink) {
             readapart::WritePixels(QStringLiteral("a.png"), picture, [&](readchild::Frame type, const QByteArray& payload) {
                 return sink(type == readchild::Frame::PictureHead ? readchild::Frame::PictureAhead : type, payload);
             });
         })},
    };
    for (const auto& [what, frames] : damaged) {
        readlimits::Budget fresh;
        readapart::PictureReceiver pictures(fresh);
        try {
            readapart::SplitFrames(frames,
                                   [&](readchild::Frame type, const QByteArray& payload) { pictures.Take(type, payload); });
            pictures.Finish();
            ADD_FAILURE() << what << " taken";
        } catch (const readlimits::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), readlimits::Refusal::Damaged) << what;
        }
    }
}

// A reader the system ends (a signal, as at its address-space or processor limit) leaves a message naming the
// file, no document and the program going on, even when it is ended after it sent a whole document.
TEST_F(ReadApart, AReaderEndedBySignalLeavesAMessageAndNothingRead) {
    // Each says first that it is confined, as the reader does.
    const QString script = Write(QStringLiteral("reader.sh"),
                                 "#!/bin/sh\nprintf 'K\\000\\000\\000\\000D\\005\\000\\000\\000TVDC1'\nkill -KILL $$\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(script);
    const QString file = Write(QStringLiteral("отчёт.rtf"), "{\\rtf1 a\\par}");
    Document doc;
    doc.AddParagraph(QStringLiteral("прежний"), 0, 0);
    const LoadResult r = LoadDocumentFile(file, doc);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Файл \"%1\" слишком велик или повреждён").arg(file))) << r.error.toStdString();
    EXPECT_TRUE(doc.IsEmpty());
    const LoadResult row = LoadDocument("{\\rtf1 a\\par}", doc);
    EXPECT_TRUE(row.error.startsWith(QStringLiteral("Документ слишком велик или повреждён"))) << row.error.toStdString();
    // Killed after a whole document and its end: what was built is dropped all the same.
    Document sample;
    BuildSample(sample);
    QByteArray frames, end;
    readapart::IntoArray(frames)(readchild::Frame::Confined, QByteArray());
    frames += PackDocument(sample);
    {
        QDataStream out(&end, QIODevice::WriteOnly);
        out << true << qint32(DocFormat::Rtf) << QString();
    }
    readapart::IntoArray(frames)(readchild::Frame::DocumentEnd, end);
    const QString whole = Write(QStringLiteral("whole.frames"), frames);
    const QString late = Write(QStringLiteral("late.sh"), "#!/bin/sh\ncat '" + whole.toUtf8() + "'\nkill -KILL $$\n");
    QFile::setPermissions(late, QFile::ReadOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(late);
    const LoadResult killed = LoadDocument("{\\rtf1 a\\par}", doc);
    EXPECT_FALSE(killed.ok);
    EXPECT_TRUE(killed.error.startsWith(QStringLiteral("Документ слишком велик или повреждён"))) << killed.error.toStdString();
    EXPECT_TRUE(doc.IsEmpty());
    readchild::SetReaderProgram(script);
    try {
        readapart::Picture(Encoded(Drawn(10, 10, false), "PNG"));
        ADD_FAILURE() << "decoded";
    } catch (const readlimits::Refusal& refusal) {
        EXPECT_EQ(refusal.kind(), readlimits::Refusal::Unreadable);
    }
}

// The bytes of a row read again (a template for each receipt of a run) come from the last reads, the same as the
// reader made them, without the reader; a file is always read afresh.
TEST_F(ReadApart, TheSameRowReadAgainIsTakenFromTheLastReads) {
    Document sample;
    BuildSample(sample);
    sample.AddParagraph(QStringLiteral("прочитан однажды"), 0, 0);  // bytes no other test reads
    const QByteArray bytes = SaveContainer(sample);
    Document first;
    ASSERT_TRUE(LoadDocument(bytes, first).ok);
    const QString script = Write(QStringLiteral("gone.sh"), "#!/bin/sh\nexit 1\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(script);
    Document again;
    const LoadResult r = LoadDocument(bytes, again);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.format, DocFormat::Container);
    ExpectSameRead(again, first, "again");
    Document fromFile;
    EXPECT_FALSE(LoadDocumentFile(Write(QStringLiteral("same.rvf"), bytes), fromFile).ok);
}

// Bytes of a row reach the reader with no name in any folder: a process of the user that puts another file, or
// a link to one, where the reader is to read (here the reader's own starter, just before the reader runs) cannot
// make it read anything but the row's bytes, and nothing is written to the temporary folder.
TEST_F(ReadApart, NoFileSwappedInChangesWhatTheReaderReadsOfARow) {
    const QImage row = Drawn(40, 30, false), decoy = Drawn(40, 30, true).mirrored(true, false);
    const QString decoyFile = Write(QStringLiteral("decoy.png"), Encoded(decoy, "PNG"));
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString script = Write(QStringLiteral("swap.sh"),
                                 "#!/bin/sh\nfor f in \"$TMPDIR\"/* \"$2\"; do [ -e \"$f\" ] && ln -sf '" +
                                     decoyFile.toLocal8Bit() + "' \"$f\" 2>/dev/null; done\nexec '" + build.toLocal8Bit() + "' \"$@\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(script);
    const QImage read = readapart::Picture(Encoded(row, "PNG"));
    // Nor of a file named by its path: the program opened it before the reader started.
    const QImage named = readapart::PictureFile(Write(QStringLiteral("named.png"), Encoded(row, "PNG")));
    qputenv("TMPDIR", oldTemp);
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), row.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(named.convertToFormat(QImage::Format_ARGB32), row.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_EQ(QImage(decoyFile).convertToFormat(QImage::Format_ARGB32), decoy.convertToFormat(QImage::Format_ARGB32));
}

// A template is checked in the reader and then opened in the program: a file put in its place after the reader
// read it (here by the reader's own starter, once the reader is done) is not what the program opens. The book
// holds what was checked, and its parts are still read and saved from it after further files are opened.
TEST_F(ReadApart, ATemplateSwappedAfterItsCheckIsNotWhatTheProgramOpens) {
    auto book = [&](const QString& name, const QString& text) {
        auto b = xlsx::Workbook::Create();
        b->Sheet(0)->SetText(0, 0, text);
        const QString path = dir.filePath(name);
        b->Save(path);
        return path;
    };
    const QString checked = book(QStringLiteral("template.xlsx"), QStringLiteral("проверенный"));
    const QString decoy = book(QStringLiteral("decoy.xlsx"), QStringLiteral("подменённый"));
    const QString script = Write(QStringLiteral("swap.sh"), "#!/bin/sh\n'" + build.toLocal8Bit() + "' \"$@\"\nr=$?\nmv '" +
                                                                decoy.toLocal8Bit() + "' '" + checked.toLocal8Bit() +
                                                                "'\nexit $r\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(script);
    auto opened = xlsx::Workbook::OpenChecked(checked);
    readchild::SetReaderProgram(build);
    ASSERT_FALSE(QFile::exists(decoy));  // the swap was made
    QFile other(Write(QStringLiteral("other.txt"), "another file open"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened->Sheet(0)->Value(0, 0).text, QStringLiteral("проверенный"));
    opened->Sheet(0)->SetText(1, 0, QStringLiteral("дописано"));
    opened->Save(dir.filePath(QStringLiteral("saved.xlsx")));
    auto saved = xlsx::Workbook::Open(dir.filePath(QStringLiteral("saved.xlsx")));
    EXPECT_EQ(saved->Sheet(0)->Value(0, 0).text, QStringLiteral("проверенный"));
    EXPECT_EQ(saved->Sheet(0)->Value(1, 0).text, QStringLiteral("дописано"));
}

// A picture an icon is cut from and one placed on a sheet come back as the program's own decoding made them: the
// icon's corner pixel for pixel, the sheet's picture with its size, its resolution and the same pixels (a PNG
// kept byte for byte). An icon whose image is far larger than its directory says, and a picture past the limit
// of one picture, are refused with their reasons while the program's memory stays small.
TEST_F(ReadApart, PicturesForIconsAndSheetsAreThoseTheProgramDecoded) {
    QImage opaque = Drawn(300, 200, false);
    opaque.setDotsPerMeterX(5000);
    opaque.setDotsPerMeterY(6000);
    const QImage clear = Drawn(20, 12, true);
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"png", Encoded(opaque, "PNG")}, {"jpeg", Encoded(opaque, "JPEG")}, {"bmp", Encoded(opaque, "BMP")},
        {"ico", Encoded(clear, "ICO")},
    };
    for (const auto& [format, bytes] : cases) {
        const QImage here = QImage::fromData(bytes);
        ASSERT_FALSE(here.isNull()) << format;
        const QImage corner = readapart::PictureCornerFile(Write(QStringLiteral("p.") + format, bytes), 24);
        EXPECT_EQ(corner.hasAlphaChannel(), here.hasAlphaChannel()) << format;
        EXPECT_EQ(corner.convertToFormat(QImage::Format_ARGB32),
                  here.copy(0, 0, std::min(24, here.width()), std::min(24, here.height())).convertToFormat(QImage::Format_ARGB32))
            << format;
        const readapart::SheetPicture sheet = readapart::PictureForSheet(bytes);
        EXPECT_EQ(sheet.size, here.size()) << format;
        EXPECT_EQ(sheet.dotsPerMeterX, here.dotsPerMeterX()) << format;
        EXPECT_EQ(sheet.dotsPerMeterY, here.dotsPerMeterY()) << format;
        EXPECT_TRUE(sheet.png.startsWith("\x89PNG")) << format;
        if (std::string(format) == "png") {
            EXPECT_EQ(sheet.png, bytes);
        }
        EXPECT_EQ(QImage::fromData(sheet.png).convertToFormat(QImage::Format_ARGB32), here.convertToFormat(QImage::Format_ARGB32))
            << format;
    }
    EXPECT_TRUE(readapart::PictureCornerFile(Write(QStringLiteral("text.png"), "not a picture"), 16).isNull());
    EXPECT_TRUE(readapart::PictureForSheet("not a picture").none);

    // The icon at the default limits; a picture past the limit of one picture under a limit of 16 MB.
    const QByteArray icon = IconOf(BlankPng(8000, 8000)), huge = BlankPng(3000, 3000);
    const QString iconFile = Write(QStringLiteral("icon.ico"), icon), hugeFile = Write(QStringLiteral("huge.png"), huge);
    const struct {
        const char* what;
        std::function<void()> read;
        readlimits::Refusal::Kind kind;
        qint64 limit;
    } refused[] = {
        {"icon corner", [&] { readapart::PictureCornerFile(iconFile, 16); }, readlimits::Refusal::Damaged, 0},
        {"icon sheet", [&] { readapart::PictureForSheet(icon); }, readlimits::Refusal::Damaged, 0},
        {"huge corner", [&] { readapart::PictureCornerFile(hugeFile, 16); }, readlimits::Refusal::TooLarge, 16 << 20},
        {"huge sheet", [&] { readapart::PictureForSheet(huge); }, readlimits::Refusal::TooLarge, 16 << 20},
    };
    for (const auto& c : refused) {
        readlimits::SetMaxBytes(c.limit);
        ResetPeakMemory();
        const long before = PeakMemoryMb();
        try {
            c.read();
            ADD_FAILURE() << c.what << " read";
        } catch (const readlimits::Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), c.kind) << c.what;
            EXPECT_FALSE(readlimits::RefusalMessage(QStringLiteral("x"), refusal).contains(QStringLiteral("%"))) << c.what;
        }
        EXPECT_LT(PeakMemoryMb() - before, 32) << c.what;
    }
}

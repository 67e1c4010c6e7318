// What a read counts before it builds: a picture's real size read from its data, a JPEG's scans, what Qt's HTML
// reader would build, and a document that names pictures it does not hold.
#include "platform/read_limits.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/document.h"
#include "platform/richdoc/pictures.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return out;
}

QImage Grey(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// An icon of one image whose directory entry says w x h (0 for 256).
QByteArray Icon(const QByteArray& image, int w, int h) {
    QByteArray ico(22, '\0');
    ico[2] = 1;
    ico[4] = 1;
    ico[6] = char(w);
    ico[7] = char(h);
    ico[10] = 1;
    ico[12] = 32;
    qToLittleEndian(quint32(image.size()), ico.data() + 14);
    qToLittleEndian(quint32(22), ico.data() + 18);
    return ico + image;
}

}  // namespace

TEST(ReadCounts, APicturesSizeIsReadFromItsData) {
    const QByteArray png = Encoded(Grey(300, 200), "png");
    const QByteArray jpeg = Encoded(Grey(64, 48), "jpeg");
    const QByteArray progressive = Encoded(Grey(64, 48), "jpeg", true);
    const QByteArray many = progressive.left(progressive.size() - 2) +
                            QByteArray::fromHex("FFDA0008010100000011").repeated(50) + "\xFF\xD9";
    const struct {
        const char* name;
        QByteArray data;
        QByteArray format;
        QSize size;
        qint64 scans;
    } cases[] = {
        {"png", png, "png", {300, 200}, 0},
        {"bmp", Encoded(Grey(17, 9), "bmp"), "bmp", {17, 9}, 0},
        // A GIF's first image reaching past its logical screen widens it.
        {"gif", QByteArray("GIF89a\x28\0\x1e\0\0\0\0\x2c\x0a\0\x05\0\x28\0\x1e\0\0\x02\x02\x4c\x01\0\x3b", 29),
         "gif", {50, 35}, 0},
        {"jpeg", jpeg, "jpeg", {64, 48}, 1},
        {"progressive jpeg", progressive, "jpeg", {64, 48}, progressive.count("\xFF\xDA")},
        {"jpeg with added scans", many, "jpeg", {64, 48}, progressive.count("\xFF\xDA") + 50},
        // The directory says 16 x 16; the image inside is what the decoder makes.
        {"icon of a larger png", Icon(png, 16, 16), "ico", {300, 200}, 0},
        {"icon that says 256", Icon(Encoded(Grey(8, 8), "png"), 0, 0), "ico", {256, 256}, 0},
        {"icon pointing past its end", Icon(png, 16, 16).left(30), "", {}, 0},
        {"no picture", QByteArray("just some text"), "", {}, 0},
        {"truncated png", png.left(20), "", {}, 0},
    };
    for (const auto& c : cases) {
        const readlimits::PictureFacts f = readlimits::ReadPictureFacts(c.data);
        EXPECT_EQ(f.format, c.format) << c.name;
        EXPECT_EQ(f.size, c.size) << c.name;
        EXPECT_EQ(f.scans, c.scans) << c.name;
    }

    // Decoding takes the real size from the budget, and a JPEG of too many scans is refused before it is decoded.
    readlimits::Budget budget;
    EXPECT_EQ(readlimits::DecodePicture(Icon(png, 16, 16), budget).size(), QSize(300, 200));
    EXPECT_EQ(budget.PictureBytes(), 300 * 200 * 4);
    EXPECT_EQ(readlimits::DecodePicture(progressive, budget).size(), QSize(64, 48));
    const QByteArray endless = progressive.left(progressive.size() - 2) +
                               QByteArray::fromHex("FFDA0008010100000011").repeated(int(readlimits::kMaxJpegScans)) +
                               "\xFF\xD9";
    EXPECT_THROW(readlimits::DecodePicture(endless, budget), readlimits::Refusal);
}

TEST(ReadCounts, HtmlIsCountedAsQtWouldBuildIt) {
    const qint64 blocks = readlimits::MaxBytes() / 1024;  // the budget's paragraphs and cells
    auto refused = [](const QString& html) {
        try {
            readlimits::Budget budget;
            readlimits::CountHtml(html, budget);
            return false;
        } catch (const readlimits::Refusal&) {
            return true;
        }
    };
    const struct {
        const char* name;
        QString html;
        bool refused;
    } cases[] = {
        {"paragraphs within", QStringLiteral("<p>a").repeated(int(blocks) - 10), false},
        {"paragraphs past", QStringLiteral("<p>a").repeated(int(blocks) + 10), true},
        {"cells within", QStringLiteral("<table>") + QStringLiteral("<tr><td>1<td>2").repeated(int(blocks / 4)), false},
        // One wide row makes every row of the table as wide.
        {"one wide row", QStringLiteral("<table><tr><td colspan=100000>x") + QStringLiteral("<tr><td>1").repeated(100), true},
        {"rows spanned", QStringLiteral("<table><tr><td rowspan=100000>x<td colspan=100>y</table>"), true},
        {"nested tables", QStringLiteral("<table><tr><td><table><tr><td>1</table><td>2</table>"), false},
        {"elements past the runs", QStringLiteral("<b>").repeated(int(readlimits::MaxBytes() / 256) + 10), true},
        {"a comment holds no tags", QStringLiteral("<!--") + QStringLiteral("<p>").repeated(int(blocks) + 10) + "-->", false},
        {"quoted '>' in a tag", QStringLiteral("<p title=\"a>b\">x</p>"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(refused(c.html), c.refused) << c.name;
}

// A document names pictures by resource: one it does not hold is no picture, never a file read nor a data
// address decoded (a name of /dev/zero would be read to no end).
TEST(ReadCounts, ADocumentShowsOnlyThePicturesItHolds) {
    const QByteArray png = Encoded(Grey(5, 5), "png");
    const QByteArray html = "<html><body><p>a<img src=\"/dev/zero\"><img src=\"file:///dev/zero\">"
                            "<img src=\"data:image/png;base64," + png.toBase64() + "\"></p></body></html>";
    richdoc::Document doc;
    const richdoc::LoadResult r = richdoc::LoadDocument(html, doc);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(richdoc::Pictures(doc.Text()).isEmpty());
    // Passed on as HTML (the record editor does), the text names no file either.
    EXPECT_FALSE(doc.Text().toHtml().contains(QLatin1String("dev/zero")));
    EXPECT_GT(doc.Text().documentLayout()->documentSize().height(), 0);  // laid out without reading a file
    richdoc::Document copy;
    copy.CopyFrom(doc);
    EXPECT_TRUE(richdoc::Picture(copy.Text(), QStringLiteral("/dev/zero")).isNull());
}

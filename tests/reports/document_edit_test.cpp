// Hyperlinks and special characters of the document window: what the commands put into the text, and that both
// come back from RTF, DOCX (read by LibreOffice) and our container, and print to PDF.
#include "reports/document_edit_model.h"
#include "reports/document_formats.h"
#include "support/tools.h"

#include "platform/richdoc/container.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>

using namespace richdoc;

namespace {

// The links of a document as "text -> address", neighbouring runs of one address joined.
QStringList Links(const Document& doc) {
    QStringList out;
    QString text, href;
    auto flush = [&] {
        if (!href.isEmpty()) out << text + QStringLiteral(" -> ") + href;
        text.clear();
        href.clear();
    };
    for (QTextBlock b = doc.Text().begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString h = f.isAnchor() ? f.anchorHref() : QString();
            if (h != href) flush();
            href = h;
            if (!h.isEmpty()) text += it.fragment().text();
        }
        flush();
    }
    return out;
}

// Writes the document in a format entry into a folder; the file written.
QString WriteAs(const Document& doc, const QTemporaryDir& dir, int entry, const QString& name) {
    const DocumentWriteResult r = WriteDocumentAs(doc, dir.filePath(name), *DocumentFormatByEntry(entry));
    EXPECT_TRUE(r.Ok) << name.toStdString() << ": " << r.Error.toStdString();
    return r.Written;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Оплата: " + a link + " (№ 5, 20 м² ≤ 25 м², 100 ₽ ©)": characters inside and outside Windows-1251.
void BuildLinkDocument(Document& doc) {
    doc.AddParagraph(QStringLiteral("Оплата: "), 0, 0);
    QTextCursor c = doc.End();
    ASSERT_TRUE(docedit::InsertHyperlink(c, QStringLiteral("личный кабинет"),
                                         QStringLiteral("https://uk.example.ru/pay?acc=11&m=3")));
    for (QChar ch : QStringLiteral(" (№ 5, 20 м² ≤ 25 м², 100 ₽ ©)")) docedit::InsertCharacter(c, ch);
    doc.AddParagraph(QStringLiteral("Почта: "), 0, 0);
    c = doc.End();
    ASSERT_TRUE(docedit::InsertHyperlink(c, QString(), QStringLiteral("info@uk.example.ru")));
}

const QString kFirstLine = QStringLiteral("Оплата: личный кабинет (№ 5, 20 м² ≤ 25 м², 100 ₽ ©)");
const QStringList kLinks{QStringLiteral("личный кабинет -> https://uk.example.ru/pay?acc=11&m=3"),
                         QStringLiteral("info@uk.example.ru -> mailto:info@uk.example.ru")};

}  // namespace

TEST(DocumentEdit, TypedAddressesBecomeLinksOrAreRefused) {
    const struct {
        const char* typed;
        const char* address;
    } cases[] = {
        {"www.uk.example.ru", "http://www.uk.example.ru"},
        {"  https://uk.example.ru/a?b=1  ", "https://uk.example.ru/a?b=1"},
        {"ftp://files.example.ru", "ftp://files.example.ru"},
        {"info@uk.example.ru", "mailto:info@uk.example.ru"},
        {"mailto:info@uk.example.ru", "mailto:info@uk.example.ru"},
        {"", ""},
        {"   ", ""},
        {"uk example.ru", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docedit::LinkAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.address)) << c.typed;
}

TEST(DocumentEdit, ALinkCoversItsTextAndWhatIsTypedAfterItIsPlain) {
    Document doc;
    doc.AddParagraph(QStringLiteral("Сайт компании здесь"), 0, 0);
    // Over a selection: the selected words become the link, their text kept.
    QTextCursor c(&doc.Text());
    c.setPosition(5);
    c.setPosition(13, QTextCursor::KeepAnchor);
    ASSERT_TRUE(docedit::InsertHyperlink(c, QStringLiteral("ignored"), QStringLiteral("www.uk.example.ru")));
    EXPECT_EQ(Links(doc), QStringList{QStringLiteral("компании -> http://www.uk.example.ru")});
    EXPECT_EQ(doc.Text().toPlainText(), QStringLiteral("Сайт компании здесь"));
    EXPECT_EQ(docedit::HyperlinkAt(c), QStringLiteral("http://www.uk.example.ru"));

    // At the caret: the text goes in as a link; a character and typed text after it are no part of it.
    c.movePosition(QTextCursor::End);
    ASSERT_TRUE(docedit::InsertHyperlink(c, QStringLiteral(" почта"), QStringLiteral("a@b.ru")));
    docedit::InsertCharacter(c, QChar(0x2116));
    c.insertText(QStringLiteral("1"));
    EXPECT_EQ(doc.Text().toPlainText(), QStringLiteral("Сайт компании здесь почта№1"));
    EXPECT_EQ(Links(doc), (QStringList{QStringLiteral("компании -> http://www.uk.example.ru"),
                                       QStringLiteral(" почта -> mailto:a@b.ru")}));
    EXPECT_FALSE(doc.Text().lastBlock().charFormat().isAnchor());

    // A blank or spaced address changes nothing.
    const QString before = doc.Text().toHtml();
    EXPECT_FALSE(docedit::InsertHyperlink(c, QStringLiteral("x"), QStringLiteral("two words")));
    EXPECT_EQ(doc.Text().toHtml(), before);
}

TEST(DocumentEdit, LinksAndSpecialCharactersComeBackFromEveryFormat) {
    Document doc;
    BuildLinkDocument(doc);
    ASSERT_EQ(Links(doc), kLinks);
    QTemporaryDir dir;
    auto write = [&](int entry, const QString& name) { return WriteAs(doc, dir, entry, name); };
    const QString rtf = write(1, "links.rtf");
    const QString docx = write(2, "from_docx.docx");
    const QString pdf = write(5, "links.pdf");
    const QString rvf = write(6, "links.rvf");

    // RTF through our reader and the container through our loader: the same text and the same links.
    Document fromRtf;
    QString error;
    ASSERT_TRUE(ReadRtf(ReadBytes(rtf), fromRtf, &error)) << error.toStdString();
    EXPECT_EQ(fromRtf.Text().firstBlock().text(), kFirstLine);
    EXPECT_EQ(Links(fromRtf), kLinks);
    Document fromContainer;
    ASSERT_TRUE(LoadDocumentFile(rvf, fromContainer).ok);
    EXPECT_EQ(fromContainer.Text().firstBlock().text(), kFirstLine);
    EXPECT_EQ(Links(fromContainer), kLinks);

    // DOCX and RTF through LibreOffice: its HTML carries the links and the characters.
    QString log;
    ASSERT_TRUE(Soffice(dir, QStringLiteral("html:XHTML Writer File:UTF8"), {docx, rtf}, &log)) << log.toStdString();
    for (const char* name : {"out/from_docx.html", "out/links.html"}) {
        const QString html = ReadUtf8(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://uk.example.ru/pay?acc=11&amp;m=3\"")))
            << name << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"mailto:info@uk.example.ru\""))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("20 м² ≤ 25 м², 100 ₽"))) << html.toStdString();
    }

    // PDF: the link text and the characters are printed.
    const QString text = PdfPages(pdf, &log).join(QString());
    EXPECT_TRUE(text.contains(kFirstLine)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Почта: info@uk.example.ru"))) << text.toStdString();
}

namespace {

// The drawn sides of every cell, row by row ("15 14 15 / 7 7 7").
QString SidesOf(QTextTable* table) {
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) cells << QString::number(CellSides(table, r, c));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" / "));
}

}  // namespace

TEST(DocumentEdit, CellBorderButtonsSwitchSidesOfTheSelectedCellsAndEveryFormatKeepsThem) {
    Document doc;
    doc.AddParagraph(QStringLiteral("Таблица"), 0, 0);
    QTextTable* table = doc.AddTable(2, 3);
    QTextTableFormat tf = table->format();
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    table->setFormat(tf);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) AddCellText(doc, table, r, c, QStringLiteral("%1-%2").arg(r).arg(c), 0, 0);
    using docedit::CellBorderCommand;
    QTextCursor at = table->cellAt(0, 0).firstCursorPosition();
    EXPECT_TRUE(docedit::SetCellBorders(at, CellBorderCommand::None));
    at = table->cellAt(0, 1).firstCursorPosition();
    EXPECT_TRUE(docedit::SetCellBorders(at, CellBorderCommand::Left));  // drawn, so switched off
    // The second row selected: bottom off for all three (the first has it), then on again, then off.
    QTextCursor row(table->cellAt(1, 0).firstCursorPosition());
    row.setPosition(table->cellAt(1, 2).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(docedit::SetCellBorders(row, CellBorderCommand::Bottom));
    const QString expected = QStringLiteral("0 14 15 / 7 7 7");
    EXPECT_EQ(SidesOf(table), expected);
    // Outside a table the buttons do nothing.
    EXPECT_FALSE(docedit::SetCellBorders(QTextCursor(&doc.Text()), CellBorderCommand::All));
    // What Qt draws follows the sides.
    const QTextTableCellFormat first = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(first.leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
    EXPECT_EQ(first.rightBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_GE(first.rightBorder(), 1);

    QTemporaryDir dir;
    auto write = [&](int entry, const QString& name) { return WriteAs(doc, dir, entry, name); };
    const QString rtf = write(1, "cells.rtf");
    const QString docx = write(2, "cells_docx.docx");
    const QString rvf = write(6, "cells.rvf");
    Document fromRtf;
    ASSERT_TRUE(ReadRtf(ReadBytes(rtf), fromRtf));
    ASSERT_EQ(fromRtf.Tables().size(), 1);
    EXPECT_EQ(SidesOf(fromRtf.Tables()[0]), expected);
    Document fromContainer;
    ASSERT_TRUE(LoadDocumentFile(rvf, fromContainer).ok);
    ASSERT_EQ(fromContainer.Tables().size(), 1);
    EXPECT_EQ(SidesOf(fromContainer.Tables()[0]), expected);
    // The DOCX as LibreOffice reads it, written again as RTF and read by our reader.
    QString log;
    ASSERT_TRUE(Soffice(dir, QStringLiteral("rtf"), {docx}, &log)) << log.toStdString();
    Document fromDocx;
    ASSERT_TRUE(ReadRtf(ReadBytes(dir.filePath(QStringLiteral("out/cells_docx.rtf"))), fromDocx));
    ASSERT_EQ(fromDocx.Tables().size(), 1);
    EXPECT_EQ(SidesOf(fromDocx.Tables()[0]), expected);
}

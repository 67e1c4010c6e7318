// The ruler of the document window: its marks in millimetres, dragging and tab stops, and the indents and tab stops
// it sets coming back from RTF, DOCX (read by LibreOffice) and our container, and printed to PDF.
#include "reports/document_formats.h"
#include "reports/document_window.h"
#include "reports/ruler_model.h"
#include "support/recorders.h"
#include "support/tools.h"

#include "common/shell_services.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

using namespace richdoc;

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks rounded to tenths of a millimetre (pixels and twips round on the way).
QString Text(const ruler::Marks& m) {
    QStringList tabs;
    for (double t : m.tabs) tabs << QString::number(t, 'f', 1);
    return QStringLiteral("%1 %2 %3 [%4]")
        .arg(m.left, 0, 'f', 1)
        .arg(m.firstLine, 0, 'f', 1)
        .arg(m.right, 0, 'f', 1)
        .arg(tabs.join(QLatin1Char(' ')));
}

}  // namespace

TEST(Ruler, MarksMoveInWholeMillimetresInsideTheTextArea) {
    const double width = 175;  // A4 portrait less 20 and 15 mm
    ruler::Marks m;
    const struct {
        ruler::Mark mark;
        double to;
        const char* expected;
    } moves[] = {
        {ruler::Mark::Left, 20.4, "20.0 20.0 0.0 []"},          // the first line comes along
        {ruler::Mark::FirstLine, 30.6, "20.0 31.0 0.0 []"},
        {ruler::Mark::FirstLine, -5, "20.0 0.0 0.0 []"},        // a hanging first line, not beyond the edge
        {ruler::Mark::Right, 150, "20.0 0.0 25.0 []"},
        {ruler::Mark::Left, 170, "140.0 120.0 25.0 []"},       // 10 mm of text are left before the right mark
        {ruler::Mark::Right, 100, "140.0 120.0 25.0 []"},      // nor can the right mark pass the left one
    };
    for (const auto& move : moves) {
        ruler::MoveMark(m, ruler::Hit{move.mark, -1}, move.to, width);
        EXPECT_EQ(Text(m), QString::fromLatin1(move.expected)) << int(move.mark) << " to " << move.to;
    }

    // Tab stops: set by clicks inside the area (not twice at one place), moved, removed; hits find the nearest.
    ruler::Marks t;
    EXPECT_TRUE(ruler::AddTab(t, 50.3, width));
    EXPECT_TRUE(ruler::AddTab(t, 30, width));
    EXPECT_FALSE(ruler::AddTab(t, 49.8, width));
    EXPECT_FALSE(ruler::AddTab(t, 180, width));
    EXPECT_EQ(Text(t), QStringLiteral("0.0 0.0 0.0 [30.0 50.0]"));
    const ruler::Hit hit = ruler::HitTest(t, 49, width);
    ASSERT_EQ(hit.mark, ruler::Mark::Tab);
    EXPECT_EQ(hit.tab, 1);
    EXPECT_EQ(ruler::HitTest(t, 40, width).mark, ruler::Mark::None);
    EXPECT_EQ(ruler::HitTest(t, 174, width).mark, ruler::Mark::Right);
    ruler::MoveMark(t, hit, 10.2, width);
    EXPECT_EQ(Text(t), QStringLiteral("0.0 0.0 0.0 [10.0 30.0]"));
    ruler::RemoveTab(t, 0);
    EXPECT_EQ(Text(t), QStringLiteral("0.0 0.0 0.0 [30.0]"));

    // Ticks: every millimetre, centimetres numbered.
    const QList<ruler::Tick> ticks = ruler::Ticks(width);
    ASSERT_EQ(ticks.size(), 176);
    EXPECT_EQ(ticks[170].label, QStringLiteral("17"));
    EXPECT_EQ(ticks[175].height, 2);
}

TEST(Ruler, IndentsAndTabStopsComeBackFromEveryFormat) {
    Document doc;
    doc.AddParagraph(QStringLiteral("Плательщик:\tИванов И.И.\t1 234,56"), 0, 0);
    ruler::Marks m;
    m.left = 20;
    m.firstLine = 10;  // hanging by 10 mm
    m.right = 15;
    m.tabs = {60, 120};
    QTextCursor c(&doc.Text());
    QTextBlockFormat f = c.blockFormat();
    ruler::ApplyMarks(m, f);
    c.setBlockFormat(f);
    doc.AddParagraph(QStringLiteral("Второй абзац без отступов"), 0, 0);
    const QString expected = Text(m);

    QTemporaryDir dir;
    auto write = [&](int entry, const QString& name) {
        const DocumentWriteResult r = WriteDocumentAs(doc, dir.filePath(name), *DocumentFormatByEntry(entry));
        EXPECT_TRUE(r.Ok) << name.toStdString() << ": " << r.Error.toStdString();
        return r.Written;
    };
    const QString rtf = write(1, "ruler.rtf");
    const QString docx = write(2, "ruler_docx.docx");
    const QString rvf = write(6, "ruler.rvf");
    const QString pdf = write(5, "ruler.pdf");
    auto check = [&](const Document& back, const char* where) {
        EXPECT_EQ(Text(ruler::MarksOf(back.Text().firstBlock().blockFormat())), expected) << where;
        EXPECT_EQ(Text(ruler::MarksOf(back.Text().lastBlock().blockFormat())), QStringLiteral("0.0 0.0 0.0 []"))
            << where;
    };
    // The files measure tab stops from the text area's edge, as the ruler shows them: 60 mm is 3402 twips.
    EXPECT_TRUE(ReadBytes(rtf).contains("\\li1134\\fi-567\\ri850\\tx3402\\tx6803")) << ReadBytes(rtf).left(2000).toStdString();
    // On screen the text after a tab of the paragraph's body starts at the stop the ruler shows.
    {
        Document shown;
        shown.AddParagraph(QStringLiteral("Плательщик:"), 0, 0);
        QTextCursor sc(&shown.Text());
        QTextBlockFormat sf = sc.blockFormat();
        ruler::ApplyMarks(m, sf);
        sc.setBlockFormat(sf);
        sc.movePosition(QTextCursor::End);
        sc.insertText(QString(QChar::LineSeparator) + QStringLiteral("x\ty"));
        shown.Text().setDocumentMargin(0);
        shown.Text().setTextWidth(2000);
        shown.Text().documentLayout();
        const QTextLine body = shown.Text().firstBlock().layout()->lineAt(1);
        const int y = shown.Text().firstBlock().text().indexOf(QLatin1Char('y'));
        EXPECT_NEAR(body.cursorToX(y) / ruler::kPixelsPerMm, 60.0, 0.2);
    }
    Document fromRtf;
    ASSERT_TRUE(ReadRtf(ReadBytes(rtf), fromRtf));
    check(fromRtf, "rtf");
    Document fromContainer;
    ASSERT_TRUE(LoadDocumentFile(rvf, fromContainer).ok);
    check(fromContainer, "container");
    QString log;
    ASSERT_TRUE(Soffice(dir, QStringLiteral("rtf"), {docx}, &log)) << log.toStdString();
    Document fromDocx;
    ASSERT_TRUE(ReadRtf(ReadBytes(dir.filePath(QStringLiteral("out/ruler_docx.rtf"))), fromDocx));
    check(fromDocx, "docx");
    // The PDF prints the paragraph with its tabs as gaps.
    const QString text = PdfPages(pdf, &log).join(QString());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Плательщик:\\s+Иванов И.И.\\s+1 234,56"))))
        << text.toStdString();
}

TEST(Ruler, TheDocumentWindowShowsTheRulerAndItsClicksSetTabStops) {
    MapShell shell;
    SetShell(&shell);
    ScopedMessageRecorder messages;
    auto* w = new TPrintForm();
    w->Doc().AddParagraph(QStringLiteral("Счёт\tсумма"), 0, 0);
    QTextCursor c(&w->Doc().Text());
    QTextBlockFormat f = c.blockFormat();
    ruler::Marks m;
    m.left = 10;
    m.firstLine = 25;
    m.tabs = {80};
    ruler::ApplyMarks(m, f);
    c.setBlockFormat(f);
    w->Execute({});
    w->resize(1000, 500);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->RulerAboveEditor());

    // A click 120 mm into the text area sets a tab stop there.
    w->ClickRuler(120);
    EXPECT_EQ(Text(ruler::MarksOf(w->Doc().Text().firstBlock().blockFormat())),
              QStringLiteral("10.0 25.0 0.0 [80.0 120.0]"));

    const QString folder = qEnvironmentVariableIsSet("BILLING_PICTURES_DIR") ? qEnvironmentVariable("BILLING_PICTURES_DIR")
                                                                               : QDir::tempPath();
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath(QStringLiteral("document_window_ruler.png"))));
    delete w;
    SetShell(nullptr);
}

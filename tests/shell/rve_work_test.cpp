// The hidden rich-text work form: a report column's placeholder filled in a document as text, as a table the
// script made, as a bar code (through a fake drawing) and as an advertising block read from the database; whole
// words only, at most CountIn occurrences, and a placeholder kept wherever there is nothing to put.
#include "database/dm_fixture.h"
#include "script/script_fixture.h"

#include "common/report_desc.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "script/builtins_reporttables.h"
#include "shell/rve_work.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace richdoc;

namespace {

TInfoColumn Column(const QString& name, const QString& type = QStringLiteral("C"), int countIn = 0) {
    TInfoColumn c;
    c.Name = name;
    c.Type = type;
    c.CountIn = countIn;
    return c;
}

QString Text(const Document& doc) { return doc.Text().toPlainText(); }

QImage Square(QColor color) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

int PictureCount(const Document& doc) {
    int n = 0;
    for (QTextBlock b = doc.Text().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) ++n;
    return n;
}

}  // namespace

TEST(RveWork, TextColumnsReplaceWholeWordsUpToTheirCount) {
    struct Case {
        QString type;
        int countIn;
        const char* expected;
    };
    const Case cases[] = {
        {"C", 0, "Иванов, FIOX, xFIO, fio, (Иванов) Иванов"},
        {"C", 1, "Иванов, FIOX, xFIO, fio, (FIO) FIO"},
        {"N", 2, "Иванов, FIOX, xFIO, fio, (Иванов) FIO"},
        {"C", 9, "Иванов, FIOX, xFIO, fio, (Иванов) Иванов"},
    };
    for (const Case& c : cases) {
        TFormRveWork rve;
        rve.Work.AddParagraph(QStringLiteral("FIO, FIOX, xFIO, fio, (FIO) FIO"), 0, 0);
        rve.FillField(nullptr, rve.Work, QStringLiteral("Иванов"), Column("FIO", c.type, c.countIn));
        EXPECT_EQ(Text(rve.Work), QString::fromUtf8(c.expected)) << c.countIn;
    }

    // A value holding its own placeholder is not filled again; the value takes the placeholder's style.
    TFormRveWork rve;
    rve.Work.AddParagraph(QStringLiteral("Итого: "), 0, 0);
    rve.Work.AddText(QStringLiteral("SUM"), 3);
    rve.Work.AddText(QStringLiteral(" руб. SUM"), 0);
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("SUM SUM"), Column("SUM")), 2);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("Итого: SUM SUM руб. SUM SUM"));
    QTextCursor at(&rve.Work.Text());
    at.setPosition(QStringLiteral("Итого: S").size());
    EXPECT_EQ(rve.Work.StyleNoAt(at), 3);

    EXPECT_EQ(rve.ReplaceText(rve.Work, QStringLiteral("SUM"), QStringLiteral("12.50")), 4);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("Итого: 12.50 12.50 руб. 12.50 12.50"));
}

TEST(RveWork, TablesMadeByTheScriptArePutAtThePlaceholder) {
    ScriptRunner r;
    r.Run("CREATETABLE(3, 2)\n"
          "MERGECELLS(1, 0, 0, 2, 1)\n"
          "SETVALUECELL(1, 0, 0, \"Начислено по услугам\")\n"
          "SETVALUECELL(1, 1, 0, \"Отопление\")\n"
          "SETVALUECELL(1, 1, 1, \"1200.00\")\n"
          "SETVALUECELL(1, 2, 0, \"TBL\")");
    TFormRveWork rve;
    rve.Work.AddParagraph(QStringLiteral("До TBL после"), 0, 0);
    rve.Work.AddParagraph(QStringLiteral("TBL"), 0, 0);
    TInfoColumn column = Column("TBL", "C", 1);
    column.NumberTable = 1;
    EXPECT_EQ(rve.FillField(&r.an, rve.Work, QString(), column), 1);
    ASSERT_EQ(rve.Work.Tables().size(), 1);
    QTextTable* t = rve.Work.Tables()[0];
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("Начислено по услугам"));
    EXPECT_EQ(CellText(t, 1, 1), QStringLiteral("1200.00"));
    EXPECT_TRUE(rve.Work.Text().firstBlock().text().startsWith(QStringLiteral("До ")));
    EXPECT_EQ(rve.Work.Text().lastBlock().text(), QStringLiteral("TBL"));  // CountIn 1: the second stays

    // Every occurrence with CountIn 0; the placed table's own "TBL" cell is not searched again.
    rve.Work.Clear();
    rve.Work.AddParagraph(QStringLiteral("До TBL после"), 0, 0);
    rve.Work.AddParagraph(QStringLiteral("TBL"), 0, 0);
    column.CountIn = 0;
    EXPECT_EQ(rve.FillField(&r.an, rve.Work, QString(), column), 2);
    ASSERT_EQ(rve.Work.Tables().size(), 2);  // none inside another
    for (QTextTable* placed : rve.Work.Tables()) EXPECT_EQ(CellText(placed, 2, 0), QStringLiteral("TBL"));

    // A number the script did not make, or no script at all: the placeholder stays.
    rve.Work.Clear();
    rve.Work.AddParagraph(QStringLiteral("TBL"), 0, 0);
    column.NumberTable = 2;
    EXPECT_EQ(rve.FillField(&r.an, rve.Work, QString(), column), 0);
    column.NumberTable = 1;
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QString(), column), 0);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("TBL"));

    // The work document with its merged table goes into the main document whole, and both lay out and paint.
    rve.FillField(&r.an, rve.Work, QString(), column);
    rve.Main.AddParagraph(QStringLiteral("Квитанция"), 1, 1);
    rve.AppendDocument(rve.Work, rve.Main);
    rve.AppendDocument(rve.Work, rve.Main);
    ASSERT_EQ(rve.Main.Tables().size(), 2);
    EXPECT_EQ(rve.Main.Tables()[1]->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(CellText(rve.Main.Tables()[1], 1, 0), QStringLiteral("Отопление"));
    rve.Main.Text().setTextWidth(500);
    const QSizeF size = rve.Main.Text().documentLayout()->documentSize();
    EXPECT_GT(size.height(), 100);
    QImage page(500, int(size.height()) + 1, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    rve.Main.Text().drawContents(&painter);
    painter.end();
    EXPECT_TRUE(page.save(QDir::temp().filePath("shell_rve_tables.png")));
}

TEST(RveWork, BarCodeColumnsAskTheInstalledDrawingInThePlaceholdersStyle) {
    struct Call {
        int number;
        QString value;
        int paraNo;
    };
    std::vector<Call> calls;
    TFormRveWork rve;
    rve.Work.AddParagraph(QStringLiteral("Код: "), 0, 0);
    rve.Work.AddText(QStringLiteral("BAR"), 2);
    rve.Work.AddText(QStringLiteral(" и "), 0);
    rve.Work.AddText(QStringLiteral("BAR"), 7);
    TInfoColumn column = Column("BAR");
    column.NumberBarCode = 3;

    // Nothing installed: nothing is drawn and the placeholders stay.
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("0012345"), column), 0);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("Код: BAR и BAR"));

    rve.DrawBarCode = [&](int number, const QString& value, Document& into, int paraNo) {
        calls.push_back({number, value, paraNo});
        EXPECT_TRUE(into.IsEmpty());  // the buffer comes cleared
        QTextCursor c = into.End();
        into.InsertPicture(c, Square(Qt::black));
    };
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("0012345"), column), 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].number, 3);
    EXPECT_EQ(calls[0].value, QStringLiteral("0012345"));
    EXPECT_EQ(calls[0].paraNo, 2);  // the placeholder's style 2
    EXPECT_EQ(calls[1].paraNo, 1);  // style 7 is above 2
    EXPECT_EQ(PictureCount(rve.Work), 2);
    EXPECT_FALSE(Text(rve.Work).contains(QStringLiteral("BAR")));

    // A drawing that gives nothing (a text no symbol can hold) keeps the placeholder.
    rve.Work.Clear();
    rve.Work.AddParagraph(QStringLiteral("BAR"), 0, 0);
    rve.DrawBarCode = [](int, const QString&, Document&, int) {};
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("x"), column), 0);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("BAR"));
}

class RveWorkAdvertising : public DmTest {
protected:
    void StoreBlock(const QString& alias, const QByteArray& bytes) {
        db.Conn().Execute(QStringLiteral("insert into `template` (`alias`, `name`, `type`, `template`) values "
                                         "('%1', 'Реклама', 'recl', x'%2')")
                              .arg(alias, QString::fromLatin1(bytes.toHex())));
        db.Conn().Commit();
    }
};

TEST_F(RveWorkAdvertising, AdvertisingColumnsPutTheStoredBlockAndKeepThePlaceholderOtherwise) {
    Document block;
    block.AddParagraph(QStringLiteral("Оплачивайте вовремя!"), 3, 1);
    block.AddPicture(Square(Qt::darkGreen));
    StoreBlock(QStringLiteral("Info-1"), SaveContainer(block));
    StoreBlock(QStringLiteral("Old"), QByteArray("-8 1 0 0 0 0\r\n0 1 0 0 0 0\r\n"));

    TFormRveWork rve;
    rve.DataModule = &dm;
    auto fresh = [&] {
        rve.Work.Clear();
        rve.Work.AddParagraph(QStringLiteral("Счёт"), 0, 0);
        rve.Work.AddParagraph(QStringLiteral("ADV"), 0, 0);
        rve.Work.AddParagraph(QStringLiteral("ADV"), 0, 0);
    };
    TInfoColumn column = Column("ADV", "G");

    // An empty value or a picture column puts nothing: the placeholders stay, the database is not asked.
    fresh();
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QString(), column), 0);
    column.Number = 1;
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("Info-1"), column), 0);
    EXPECT_EQ(Text(rve.Work), QStringLiteral("Счёт\nADV\nADV"));
    EXPECT_TRUE(rec.boxes.empty());

    // The block of that alias at each occurrence, with its formatting and picture.
    column.Number = 0;
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("info-1"), column), 2);
    EXPECT_EQ(Text(rve.Work).count(QStringLiteral("Оплачивайте вовремя!")), 2);
    EXPECT_FALSE(Text(rve.Work).contains(QStringLiteral("ADV")));
    EXPECT_EQ(PictureCount(rve.Work), 2);
    QTextCursor bold(&rve.Work.Text());
    bold.setPosition(rve.Work.Text().toPlainText().indexOf(QStringLiteral("Оплач")) + 1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(rec.boxes.empty());

    // A block of the older format is reported once and a missing one is named; the placeholders stay.
    fresh();
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("Old"), column), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(OldFormatMessage()));
    EXPECT_EQ(rve.FillField(nullptr, rve.Work, QStringLiteral("Missing"), column), 0);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[1].text.endsWith(QStringLiteral(" \"Missing\"!!!")));
    EXPECT_EQ(Text(rve.Work), QStringLiteral("Счёт\nADV\nADV"));
}

TEST(RveWork, ClearEmptiesAllFiveDocumentsAndInsertGoesToTheStart) {
    TFormRveWork rve;
    Document* docs[] = {&rve.Work, &rve.Main, &rve.TableBuffer, &rve.AdvertisingBuffer, &rve.BarCodeBuffer};
    for (Document* d : docs) d->AddParagraph(QStringLiteral("x"), 0, 0);
    rve.Main.Clear();
    rve.Main.AddParagraph(QStringLiteral("конец"), 0, 0);
    rve.Work.Clear();
    rve.Work.AddParagraph(QStringLiteral("начало"), 3, 0);
    rve.InsertDocument(rve.Work, rve.Main);
    EXPECT_EQ(Text(rve.Main), QStringLiteral("началоконец"));
    rve.Clear();
    for (Document* d : docs) EXPECT_TRUE(d->IsEmpty());
}

// The meter report: readings of the period's months, the first of them counted from 0, the choice of services and
// of closed meters, and the document handed to the document window.
#include "billing/meter_report_model.h"
#include "billing/meter_report_window.h"
#include "meter_fixture.h"
#include "reports/document_window.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QTextEdit>
#include <QTextTable>

namespace {

// The rows of the report's table, cells joined by " | " (a merged meter row is its one text).
QStringList TableRows(const richdoc::Document& doc) {
    QStringList rows;
    const QList<QTextTable*> tables = doc.Tables();
    // A document without a table gives an empty list, which a size check can tell from a table
    // holding just its heading row (size 1).
    if (tables.isEmpty()) return rows;
    QTextTable* t = tables.first();
    for (int r = 0; r < t->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // For a merged cell, cellAt returns the same cell at each grid position it covers,
            // while row() and column() name its top left corner. Keeping that corner alone makes a
            // title merged over the six columns one string; without this test its text would be
            // repeated for each column.
            if (cell.row() != r || cell.column() != c) continue;
            cells << richdoc::CellText(t, r, c);
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

}  // namespace

class MeterReportTest : public MeterTest {
protected:
    // The months come as yyyyMM and get a day appended: "202512" and "202602" become 20251201 and
    // 20260228. Day 28 exists in every month, so the end date is valid whichever month is passed.
    TMeterReportRequest Request(const QString& from, const QString& to) {
        TMeterReportRequest r;
        r.Kind = QStringLiteral("flat");
        r.OwnerId = QStringLiteral("1");
        r.Range.Period1 = from + QStringLiteral("01");
        r.Range.Period2 = to + QStringLiteral("28");
        r.Services = {5, 9, 7};
        return r;
    }
};

TEST_F(MeterReportTest, ReadingsOfThePeriodWithTheFirstCountedFromZero) {
    const qint64 water = AddMeter(1, 5, 1);
    // Only the water meter gets a place and a model. Its title must show both parts, and the hot
    // water title must leave them out.
    Sql("update `counters` set `place`='Кухня', `model`='СГВ-15' where `service`=5");
    const qint64 hot = AddMeter(1, 9, 1, 1);
    // Closed on 15 February and read in January, both inside the first range asked for. Its
    // absence from the first table therefore comes from being closed, not from a lack of readings.
    const qint64 closed = AddMeter(1, 7, 1, 0, 9, 3, QStringLiteral("counters"), QStringLiteral("2026-02-15"));
    // Lies one month before the range. The December row must ignore it and show 0 as previous
    // value and volume, although December's reading was added with a consumption of 10.
    AddReading(water, QStringLiteral("202511"), 90, 0);
    AddReading(water, QStringLiteral("202512"), 100, 10);
    AddReading(water, QStringLiteral("202601"), 112.5, 12.5);
    AddReading(water, QStringLiteral("202602"), 120, 7.5);
    AddReading(water, QStringLiteral("202604"), 130, 10);
    AddReading(hot, QStringLiteral("202603"), 480, 20);
    AddReading(closed, QStringLiteral("202601"), 5, 5);

    auto doc = BuildMeterReport(dm, Request(QStringLiteral("202512"), QStringLiteral("202602"))).Doc;
    const QString text = doc->Text().toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Информация по ИПУ\nЛицевой - 0000000001 ФИО - Петров Иван Сергеевич\n"
                                               "Адрес     - ул. Лесная 7а кв. 5")))
        << text.toStdString();
    // The whole list is compared, so order and absence count too: no row for November or April,
    // and none for the closed meter.
    EXPECT_EQ(TableRows(*doc),
              (QStringList{
                  QStringLiteral("Date | Текущие показания | Предыдущ. показания | Объем | Примечание | Автор"),
                  QStringLiteral("Холодное водоснабжение № 1, место Кухня, тип СГВ-15, сер/номер SN-1, установлен "
                                 "01.06.2025"),
                  QStringLiteral("2025 декабрь | 100 | 0 | 0 |  | admin"),
                  QStringLiteral("2026 январь | 112.5 | 100 | 12.5 |  | admin"),
                  QStringLiteral("2026 февраль | 120 | 112.5 | 7.5 |  | admin"),
                  // a meter whose readings lie outside the period has its title row only
                  QStringLiteral("Горячее водоснабжение № 1, сер/номер SN-1, установлен 01.06.2025"),
              }));
    EXPECT_TRUE(doc->page.readOnly);
    EXPECT_TRUE(doc->page.generated);

    // Closed meters come in when only working ones are not asked for; the backward meter's consumption is
    // previous - value.
    AddReading(hot, QStringLiteral("202604"), 470, 10);
    // March opens this range, so the hot water meter's 480 serves as April's previous value: 480 -
    // 470 = 10. The water meter has an April reading here as well, hence the search for single
    // rows instead of a comparison of the whole table.
    TMeterReportRequest all = Request(QStringLiteral("202603"), QStringLiteral("202604"));
    all.OnlyWorking = false;
    const QStringList rows = TableRows(*BuildMeterReport(dm, all).Doc);
    EXPECT_TRUE(rows.contains(QStringLiteral("2026 апрель | 470 | 480 | 10 |  | admin"))) << rows.join('\n').toStdString();
    // The closed meter's one reading, in January, is outside this range, yet its title row with
    // the closing date is still expected.
    EXPECT_TRUE(rows.contains(QStringLiteral("Электроснабжение № 1, сер/номер SN-1, установлен 01.06.2025, закрыт "
                                             "15.02.2026")))
        << rows.join('\n').toStdString();

    // Without services the document holds the heading and the empty table.
    TMeterReportRequest none = Request(QStringLiteral("202501"), QStringLiteral("202612"));
    none.Services.clear();
    // The range covers every reading added above, so the single row shows that an empty service
    // list means no services, not all of them.
    EXPECT_EQ(TableRows(*BuildMeterReport(dm, none).Doc).size(), 1);
}

TEST_F(MeterReportTest, TheWindowChoosesAndOpensTheDocumentWindow) {
    const qint64 water = AddMeter(1, 5, 1);
    AddReading(water, QStringLiteral("202603"), 10, 0);
    ASSERT_TRUE(Windows().Open(QStringLiteral("meterreport"),
                               {{QStringLiteral("OwnerId"), QStringLiteral("1")}, {QStringLiteral("Kind"), QStringLiteral("flat")}}));
    TFormCountPrint* w = OpenWindow<TFormCountPrint>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Request().OnlyWorking);
    ASSERT_EQ(w->Services().rowCount(), 3);
    EXPECT_EQ(w->Request().Services.size(), 3);
    // The window's own default range runs over 25 months, March 2024 to March 2026, and ends on
    // the month's real last day, unlike the fixture's day 28.
    EXPECT_EQ(w->Request().Range.Period1, QStringLiteral("20240301"));
    EXPECT_EQ(w->Request().Range.Period2, QStringLiteral("20260331"));
    Grab(w, QStringLiteral("meter_report_window.png"));
    // "Все услуги" sets every service to its own state.
    w->ClickAllServices();
    EXPECT_TRUE(w->Request().Services.isEmpty());
    EXPECT_EQ(w->Services().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The second click ticks the three services again. Run needs them: with the list still empty
    // the report would have no meter rows, and the March text looked for below would be missing.
    w->ClickAllServices();
    TPrintForm* doc = w->Run();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("Информация по приборам учета"));
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_TRUE(doc->EditorText().contains(QStringLiteral("2026 март")));
    Grab(doc, QStringLiteral("meter_report_document.png"));
    // A second request brings the open report window forward.
    ASSERT_TRUE(Windows().Open(QStringLiteral("meterreport"), {{QStringLiteral("OwnerId"), QStringLiteral("1")}}));
    int reports = 0;
    // allWidgets also returns hidden widgets, so a second report window would be counted even if
    // it were never shown. The comparison adds 1 for a match and 0 otherwise.
    for (QWidget* x : QApplication::allWidgets()) reports += qobject_cast<TFormCountPrint*>(x) != nullptr;
    EXPECT_EQ(reports, 1);
}

TEST_F(MeterReportTest, HouseMetersAreReportedUnderTheHouseAddress) {
    // House meters and their readings live in tables of their own, so the table name has to be
    // given for the meter and again for each reading.
    const qint64 meter = AddMeter(1, 5, 1, 0, 9, 3, QStringLiteral("countershome"));
    AddReading(meter, QStringLiteral("202602"), 1000, 0, QStringLiteral("countersvalhome"));
    AddReading(meter, QStringLiteral("202603"), 1250, 250, QStringLiteral("countersvalhome"));
    TMeterReportRequest r = Request(QStringLiteral("202601"), QStringLiteral("202603"));
    r.Kind = QStringLiteral("house");
    auto doc = BuildMeterReport(dm, r).Doc;
    // The address follows the title directly, which shows that the account and holder line of the
    // flat report is left out here.
    EXPECT_TRUE(doc->Text().toPlainText().startsWith(
        QStringLiteral("Информация по домовому прибору учета\nАдрес     - ул. Лесная 7а")));
    EXPECT_TRUE(TableRows(*doc).contains(QStringLiteral("2026 март | 1250 | 1000 | 250 |  | admin")));
}

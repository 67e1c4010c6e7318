// The meter report's document: the owner's meters with their readings of the period.
#include "billing/meter_report_model.h"

#include "billing/meter_list_model.h"
#include "billing/meter_volume.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/report_tables.h"
#include "platform/tdatetime.h"

using namespace richdoc;

namespace {

// Styles of the report: body text, bold ("Itog"), bold underlined title ("Double"); paragraphs left, centred,
// right.
constexpr int kNormal = 0;
// AddParagraph, AddText and the cell helpers below take these numbers as style indexes, and
// BuildMeterReport also copies the style at kItog as the base of its title style.
constexpr int kItog = 2;
constexpr int kLeft = 0;
constexpr int kCentered = 1;
constexpr int kRight = 2;

// Backgrounds of a meter's title row: kMeterRowColor when date_end is empty, kClosedMeterColor
// when it holds a date.
constexpr quint32 kMeterRowColor = 0xCCFFFF;
constexpr quint32 kClosedMeterColor = 0xB3B3FF;

// Turns a month key into text for the first column: "202403" gives "2024 " and the lower-case name
// of month 3. A text shorter than six characters, or one whose fifth and sixth characters are not
// 01 to 12, comes back unchanged, so an odd key stays visible in the report. Taking mid() before
// the size check does no harm, because a short text gives an empty or partial piece.
QString MonthText(const QString& month) {
    const int m = month.mid(4, 2).toInt();
    if (month.size() < 6 || m < 1 || m > 12) return month;
    return month.left(4) + QStringLiteral(" ") + MonthName(m, false).toLower();
}

}  // namespace

// Heading and table are read in separate try blocks, so a failed heading still leaves the table to
// be built. An sql::Error does not leave the function: its message joins the failures and the
// document is returned with what it holds by then.
TMeterReport BuildMeterReport(TDbSession& dm, const TMeterReportRequest& request) {
    QStringList failures;
    auto doc = std::make_unique<Document>();
    Document& d = *doc;
    // A copy of the bold style is changed and registered as a style of its own, so text written
    // with kItog keeps its look. FindOrAddStyle gives the index that the title paragraphs use.
    TextStyle title = d.Style(kItog);
    title.bold = true;
    title.underline = true;
    title.size = 12;
    const int kDouble = d.FindOrAddStyle(title);
    const TMeterTables tables = MeterTablesOf(request.Kind);

    try {
        // The heading names the owner of the meters listed (read by its id, whatever account is current now).
        if (tables.Flat()) {
            // The id is bound as a number; an OwnerId that is no number becomes 0 through
            // toLongLong.
            auto acc = dm.OpenRead({QStringLiteral("select `code`, `last_name`, `first_name`, `middle_name` from "
                                                   "`accounts` where `id`=:id")},
                                   {{QStringLiteral("id"), request.OwnerId.toLongLong()}});
            // Without an account row, code and holder stay empty and the labels are still written.
            // The three names go into one arg() call, which fills all places in a single pass, so
            // a "%" inside a name is not taken for a place. trimmed() drops the space that an
            // empty last or middle name would leave at the ends.
            const QString code = acc->IsEmpty() ? QString() : acc->AsString("code");
            const QString holder = acc->IsEmpty() ? QString()
                                                  : QStringLiteral("%1 %2 %3")
                                                        .arg(acc->AsString("last_name"), acc->AsString("first_name"),
                                                             acc->AsString("middle_name"))
                                                        .trimmed();
            d.AddParagraph(QStringLiteral("Информация по ИПУ"), kDouble, kLeft);
            d.AddParagraph(QStringLiteral("Лицевой - "), kItog, kLeft);
            d.AddText(code, kNormal);
            d.AddText(QStringLiteral(" ФИО - "), kItog);
            d.AddText(holder, kNormal);
            d.AddParagraph(QStringLiteral("Адрес     - "), kItog, kLeft);
            // The address is looked up by the account's code, not by its id, so it depends on the
            // read above.
            d.AddText(TLookups(dm).NameAddresAcc(code, QStringLiteral(" кв. ")), kNormal);
        } else {
            d.AddParagraph(QStringLiteral("Информация по домовому прибору учета"), kDouble, kLeft);
            d.AddParagraph(QStringLiteral("Адрес     - "), kItog, kLeft);
            d.AddText(TLookups(dm).NameAddresHouse(request.OwnerId), kNormal);
        }
    } catch (const sql::Error& e) {
        // Paragraphs added before the failure stay, and the table follows them.
        failures << e.Message();
    }

    // The table starts with the header row alone; the loops below append a row for each meter and
    // reading they show, so no row count is needed beforehand.
    QTextTable* table = d.AddTable(1, 6);
    const struct {
        QString caption;
        int width;
    } header[] = {{CapDate, 120},
                  {QStringLiteral("Текущие показания"), 80},
                  {QStringLiteral("Предыдущ. показания"), 80},
                  {QStringLiteral("Объем"), 80},
                  {QStringLiteral("Примечание"), 150},
                  {QStringLiteral("Автор"), 200}};
    // The bound 6 has to agree with the columns given to AddTable and with the entries of header.
    for (int c = 0; c < 6; ++c) {
        DefCells(d, table, 0, c, header[c].caption, 0, kNormal, kCentered, 0, 0);
        SetColumnWidth(table, c, header[c].width);
    }

    // Months are compared as text. With a four-digit year and a two-digit month, text order is
    // time order: "202312" < "202401".
    const QString from = request.Range.Period1.left(6);
    const QString to = request.Range.Period2.left(6);
    try {
        const sql::Statement metersSql = MeterListSql(tables.Meters, request.OwnerId.toLongLong());
        auto meters = dm.OpenRead(metersSql.lines, metersSql.params);
        for (meters->First(); !meters->Eof(); meters->Next()) {
            const double end = meters->AsDateTime("date_end");
            // An empty set of services lists no meter at all. The two filters run before a row is
            // appended, so a meter left out leaves no trace in the table.
            if (!request.Services.contains(static_cast<int>(meters->AsInteger("service")))) continue;
            if (request.OnlyWorking && !IsEmptyDate(end)) continue;
            // The row count before appending is the index of the new row: with only the header
            // present, rows() is 1 and the first meter gets row 1.
            const int row = table->rows();
            table->appendRows(1);
            MergeCells(table, row, 0, 6, 1);
            AddCellText(d, table, row, 0,
                        meters->AsString("name") + QStringLiteral(" № ") + meters->AsString("number"), kItog, kLeft);
            // Adds a label in normal style and its value in bold to the same title cell, so the
            // order of the calls below is the order of the text.
            const auto part = [&](const QString& label, const QString& value) {
                AddCellText(d, table, row, 0, label, kNormal, kLeft);
                AddCellText(d, table, row, 0, value, kItog, kLeft);
            };
            if (!meters->AsString("place").isEmpty()) part(QStringLiteral(", место "), meters->AsString("place"));
            if (!meters->AsString("model").isEmpty()) part(QStringLiteral(", тип "), meters->AsString("model"));
            if (!meters->AsString("sn").isEmpty()) part(QStringLiteral(", сер/номер "), meters->AsString("sn"));
            const double start = meters->AsDateTime("date_start");
            // Unlike place, type and serial number, the installation label is written even without
            // a date; its value is then empty.
            part(QStringLiteral(", установлен "), IsEmptyDate(start) ? QString() : DateToStr(start));
            if (!IsEmptyDate(end)) {
                part(QStringLiteral(", закрыт "), DateToStr(end));
                SetCellBackground(table, row, 0, kClosedMeterColor);
            } else {
                SetCellBackground(table, row, 0, kMeterRowColor);
            }

            const int direction = static_cast<int>(meters->AsInteger("sc_dir"));
            const TMeterScale scale =
                TMeterScale::Of(static_cast<int>(meters->AsInteger("size_len")), static_cast<int>(meters->AsInteger("size_dec")));
            const sql::Statement readingsSql = ReadingListSql(tables.Readings, meters->AsInteger("id"));
            auto readings = dm.OpenRead(readingsSql.lines, readingsSql.params);
            // Both start afresh for each meter, so one meter's last reading does not become the
            // previous reading of the next.
            double previous = 0;
            bool first = true;
            for (readings->First(); !readings->Eof(); readings->Next()) {
                const QString month = readings->AsString("date_month");
                // Both bounds are included: a month equal to from or to is kept. Skipped readings
                // do not reach previous, so the first row shown has 0 as its previous reading even
                // if earlier ones are stored.
                if (month < from || month > to) continue;
                const double value = readings->AsFloat("value");
                // A reading lower than the one before is handled by MeterConsumption: on a forward
                // meter with nine digits, three of them decimals, 999990 followed by 15 gives 25.
                const double volume =
                    !first && previous > 0 ? RoundValue(3, MeterConsumption(value, previous, direction, scale)) : 0;
                const int r = table->rows();
                table->appendRows(1);
                DefCells(d, table, r, 0, MonthText(month), 0, kNormal, kLeft, 0, 0);
                DefCells(d, table, r, 1, FloatToText(value), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 2, FloatToText(first ? 0 : previous), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 3, FloatToText(volume), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 4, readings->AsString("info"), 0, kNormal, kLeft, 0, 0);
                DefCells(d, table, r, 5, readings->AsString("username"), 0, kNormal, kLeft, 0, 0);
                // Set after the cells are written, since the row needs the value of the row
                // before. The order in which the query returns the readings therefore decides what
                // counts as previous.
                previous = value;
                first = false;
            }
        }
    } catch (const sql::Error& e) {
        // The rows written so far stay; the meters after the failing read are not listed.
        failures << e.Message();
    }
    InitTableOld(table, 1, 0x808080, 0, 0x808080);
    d.page.readOnly = true;
    d.page.generated = true;
    d.page.marginLeft = d.page.marginRight = d.page.marginTop = d.page.marginBottom = 5;
    // Moving the pointer does not move the document itself, so the reference d and the table
    // stayed valid up to here; from now on the caller owns the document.
    return {std::move(doc), failures};
}

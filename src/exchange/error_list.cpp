/*
 * Collects the errors of a run and lays them out as a printable document. Add merges repeated
 * errors while the run goes on; BuildErrorProtocol later turns each merged entry into one table
 * row, with ObjectsCell joining the listed objects and the full count. Entries keep the order in
 * which their errors first occurred, and the row numbers follow it.
 */
#include "exchange/error_list.h"

#include "common/dates.h"
#include "database/report_tables.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"

#include <QTextTable>

namespace exchange {

// A merge keeps the action of the first call and ignores the new one. The search is linear over
// the distinct texts, so an object name belongs in objects: inside the error text it would prevent
// merging.
int ErrorList::Add(const QString& error, const QString& action, const QString& objects) {
    for (int i = 0; i < Size(); ++i) {
        TErrorList& entry = entries_[i];
        if (entry.Error != error) continue;
        // The limit counts commas: ten commas mean eleven objects, and a comma within an object's
        // own text uses up a place too. Count grows regardless, so 15 errors can show eleven
        // objects and "... Всего 15".
        if (entry.Objects.count(QLatin1Char(',')) < 10) entry.Objects += QStringLiteral(", ") + objects;
        ++entry.Count;
        return i;
    }
    entries_.push_back({error, action, objects, 1});
    return Size() - 1;
}

QString ObjectsCell(const TErrorList& entry) {
    if (entry.Objects.isEmpty()) return {};
    return entry.Objects + QStringLiteral("... Всего ") + QString::number(entry.Count);
}

std::unique_ptr<richdoc::Document> BuildErrorProtocol(const ErrorList& errors, const QString& orgName, double now) {
    auto doc = std::make_unique<richdoc::Document>();
    richdoc::Document& d = *doc;
    d.page.landscape = true;
    d.page.marginLeft = 5;
    d.page.marginRight = 5;
    d.page.marginTop = 10;
    d.page.marginBottom = 5;
    // Formatted once, so the heading and the footer show the same moment.
    const QString stamp = DateToStr(now) + QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:nn:ss"), now);
    d.AddParagraph(kProtocolCaption, 7, 0);
    d.AddParagraph(QStringLiteral("Организация "), 8, 0);
    d.AddText(orgName, 0);
    d.AddParagraph(QStringLiteral("Дата/время "), 8, 0);
    d.AddText(stamp, 0);

    QTextTable* table = d.AddTable(1, 4);
    const struct {
        const char* caption;
        int width;
    } header[] = {{"№", 25}, {"Ошибка", 350}, {"Объекты", 150}, {"Действия", 0}};
    for (int c = 0; c < 4; ++c)
        DefCells(d, table, 0, c, QString::fromUtf8(header[c].caption), 0, 0, 1, header[c].width > 0 ? 1 : 0,
                 static_cast<quint16>(header[c].width));
    for (int i = 0; i < errors.Size(); ++i) {
        const TErrorList& e = errors.Entries()[i];
        // The row count before appending is the index of the row about to be added; row 0 holds
        // the captions.
        const int row = table->rows();
        table->appendRows(1);
        DefCells(d, table, row, 0, QString::number(i + 1), 0, 0, 2, 0, 0);
        DefCells(d, table, row, 1, e.Error, 0, 0, 0, 0, 0);
        DefCells(d, table, row, 2, ObjectsCell(e), 0, 0, 0, 0, 0);
        DefCells(d, table, row, 3, e.Action, 0, 0, 0, 0, 0);
    }
    InitTableOld(table, 1, 0, 0, 0);
    d.page.footer = stamp;
    d.page.pageNumbering = true;
    d.page.readOnly = true;
    d.page.generated = true;
    return doc;
}

}  // namespace exchange

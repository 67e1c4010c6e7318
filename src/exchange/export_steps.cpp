/*
 * Gives the exports their common start and end: a checked template copy to fill, cell writers, and
 * the save. An export calls OpenCheckedTemplate first and stops on null, since the message has
 * been left by then. It then fills the book, moving the progress with Step, and hands the book to
 * SaveFilled.
 */
#include "exchange/export_steps.h"

#include "common/messages.h"
#include "database/db_session.h"
#include "exchange/importgis_model.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

namespace exchange {

QString Cell(const char* column, int row) { return QLatin1String(column) + QString::number(row); }

QString DateText(double date) {
    if (date < 1) return {};
    int year = 0, month = 0, day = 0;
    tdt::DecodeDate(date, year, month, day);
    return QStringLiteral("%1.%2.%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

std::unique_ptr<ExchangeWorkbook> OpenCheckedTemplate(TExportRun& run, int sheets, std::initializer_list<HeaderCell> headers,
                                                      const QString& firstSheetName) {
    auto book = run.Model.OpenTemplate(run.Options.TemplateItem, true);
    if (!book) return nullptr;
    // The sheet count is tested before Sheet(0) is asked for, and one failed test skips those
    // after it, so `first` is not dereferenced when null.
    bool fits = book->SheetCount() >= sheets;
    xlsx::Worksheet* first = fits ? book->Sheet(0) : nullptr;
    fits = first != nullptr;
    if (fits && !firstSheetName.isEmpty()) fits = first->Name().trimmed() == firstSheetName;
    for (const HeaderCell& h : headers) {
        if (!fits) break;
        fits = book->Text(*first, QLatin1String(h.reference)) == QString::fromUtf8(h.text);
    }
    if (!fits) {
        ShowError(nullptr, kWrongFormat);
        return nullptr;
    }
    // The old output goes only after the checks have passed, so a template that does not fit
    // leaves the earlier file in place.
    run.Model.ReplaceOldOutput();
    return book;
}

void SetNumberWithFormat(xlsx::Worksheet& sheet, const QString& reference, double value, const QString& format) {
    int row = 0, column = 0;
    // A reference that does not parse writes nothing and reports nothing.
    if (!xlsx::ParseCellReference(reference, row, column)) return;
    sheet.SetNumberFormat(xlsx::StyleTarget::At(row, column), format);
    sheet.SetNumber(row, column, value);
}

void SetDateWithFormat(xlsx::Worksheet& sheet, const QString& reference, double date, const QString& format) {
    int row = 0, column = 0;
    if (!xlsx::ParseCellReference(reference, row, column)) return;
    sheet.SetNumberFormat(xlsx::StyleTarget::At(row, column), format);
    sheet.SetDate(row, column, date);
}

EnumNames::EnumNames(TDbSession& dm, const QString& alias) {
    // Both sides are lower-cased, so the alias matches in whatever case it is stored. If a code
    // occurs twice, the row read last wins.
    auto rows = dm.OpenRead({QStringLiteral("select `code`, `name` from `listings` where Lower(`alias`)=:alias")},
                            {{QStringLiteral("alias"), alias.toLower()}});
    for (rows->First(); !rows->Eof(); rows->Next())
        names_.insert(rows->AsInteger(QStringLiteral("code")), rows->AsString(QStringLiteral("name")));
}

void Step(TExportRun& run, int position, int count) {
    if (run.Model.Progress) run.Model.Progress(position, count);
}

void SaveFilled(TExportRun& run, ExchangeWorkbook& book) { run.Model.SaveOutput(book); }

}  // namespace exchange

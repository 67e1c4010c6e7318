// Steps the data exports share: opening the template copy of the selected item with its sheets and header checked,
// cell references, texts of dates, cells written with a number format of their own, enumeration names read once
// per run, and the progress of the row walk.
#pragma once

#include "exchange/exchange_workbook.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

class TDbSession;

namespace exchange {

struct TExportRun;

inline const QString kWrongFormat = QStringLiteral("Файл не соответствует формату!!!");

// Column letters and a 1-based row: ("B", 3) -> "B3".
QString Cell(const char* column, int row);

// "dd.mm.yyyy" of a day count; empty for 0 (a zero date of the base).
QString DateText(double date);

struct HeaderCell {
    const char* reference;  // "A1"
    const char* text;       // the text the cell holds, trimmed
};

// The template copy of the run's item, opened (the old output removed) and checked: it has at least `sheets`
// sheets, the first one is named `firstSheetName` when that is given, and the header cells of the first sheet
// hold their texts. Null after the message ("Нет шаблона", an unreadable file, or "Файл не соответствует
// формату!!!").
std::unique_ptr<ExchangeWorkbook> OpenCheckedTemplate(TExportRun& run, int sheets, std::initializer_list<HeaderCell> headers,
                                                      const QString& firstSheetName = QString());

// A number or a date written with a number format of its own (the format set first, as the templates expect).
void SetNumberWithFormat(xlsx::Worksheet& sheet, const QString& reference, double value, const QString& format);
void SetDateWithFormat(xlsx::Worksheet& sheet, const QString& reference, double date, const QString& format);

// The names of one enumeration (`listings` of an alias) by code, read in one query.
class EnumNames {
public:
    EnumNames(TDbSession& dm, const QString& alias);
    QString Name(qint64 code) const { return names_.value(code); }

private:
    QHash<qint64, QString> names_;
};

// Moves the window's progress (it lets events through).
void Step(TExportRun& run, int position, int count);

// Saves the filled copy under the output name; a failure is shown and stops the run (ImportGisModel::SaveOutput).
void SaveFilled(TExportRun& run, ExchangeWorkbook& book);

}  // namespace exchange

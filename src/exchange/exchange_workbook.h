// The workbook of one exchange run: a copy of a state-system template opened through our xlsx engine, its cells
// read as the exchange compares them (trimmed texts) and written as texts, numbers or dates, and saved under the
// output name. The template file itself is never written. Every failure of the workbook layer becomes a message
// for the caller; nothing is left under the output name after a failed save.
#pragma once

#include "platform/xlsx/workbook.h"

#include <QString>
#include <QVariantMap>
#include <memory>

namespace exchange {

// ---- folders and file names

// Templates lie in "Gis/" and filled copies go by default to "GisOut/", both below the settings folder (the
// program folder when it is writable). Both texts end with "/".
QString TemplateFolder();
QString DefaultOutputFolder();
// The folder text with a trailing "/" (an empty text stays empty).
QString WithSlash(const QString& folder);
// Folder + the file's name without extension + "_" + suffix + the file's extension ("a.xlsx", "KR" -> "a_KR.xlsx").
QString OutputFileName(const QString& folder, const QString& fileName, const QString& suffix);

// ---- number texts

// The settings key of the decimal separator of numbers the exchange writes or reads as texts; "," by default,
// "." the only other value accepted.
inline constexpr char kDecimalSeparatorKey[] = "gis.decimalseparator";
QChar DecimalSeparator(const QVariantMap& settings);

// An integral number as digits only ("123", "-5"), any other in its shortest exact form with the separator
// ("12,5").
QString NumberText(double value, QChar separator);
// A number with a fixed count of decimals and the separator (12.5, 4 -> "12,5000").
QString FixedText(double value, int decimals, QChar separator);
// A cell as the exchange reads it, trimmed: a text as it is, a number as NumberText, a date "dd.mm.yyyy",
// a Boolean "TRUE"/"FALSE", an error or an empty cell "".
QString CellText(const xlsx::CellValue& value, QChar separator);

// Number format codes written into cells; invariant (the file always stores "." and ",").
QString NumberFormatCode(int decimals);  // "#,##0" or "#,##0.00..."
inline const QString kDateFormatCode = QStringLiteral("dd.mm.yyyy");

// ---- the workbook

class ExchangeWorkbook {
public:
    // Opens the template at path; null (with the message in error) when it cannot be read as a workbook.
    static std::unique_ptr<ExchangeWorkbook> Open(const QString& path, QChar separator, QString& error);
    // Opens a workbook that came from outside (a result file) for its values alone: it is parsed in the
    // program's reader, a child process behind the system's limits (xlsx::Workbook::OpenValues); its cells are
    // read as Open's are, and it cannot be written.
    static std::unique_ptr<ExchangeWorkbook> OpenValues(const QString& path, QChar separator, QString& error);

    int SheetCount() const;
    // A sheet by 0-based position (hidden sheets counted), or by its exact name after trimming both; null when
    // there is none.
    xlsx::Worksheet* Sheet(int index);
    xlsx::Worksheet* SheetNamed(const QString& name);

    // The trimmed text of a cell ("AD12" or 0-based row and column).
    QString Text(const xlsx::Worksheet& sheet, const QString& reference) const;
    QString Text(const xlsx::Worksheet& sheet, int row, int column) const;

    // Writing keeps the cell's style.
    void SetText(xlsx::Worksheet& sheet, const QString& reference, const QString& text);
    void SetNumber(xlsx::Worksheet& sheet, const QString& reference, double value);
    // A date (day count from 30.12.1899) shown "dd.mm.yyyy".
    void SetDate(xlsx::Worksheet& sheet, const QString& reference, double date);
    // A number written as text with the exchange separator and fixed decimals.
    void SetNumberAsText(xlsx::Worksheet& sheet, const QString& reference, double value, int decimals);

    // Saves under path; false (with the message in error) when the file cannot be written, and then nothing is
    // left under that name.
    bool SaveAs(const QString& path, QString& error);

    QChar Separator() const { return separator_; }
    xlsx::Workbook& Book() { return *book_; }

private:
    ExchangeWorkbook(std::unique_ptr<xlsx::Workbook> book, QChar separator);
    std::unique_ptr<xlsx::Workbook> book_;
    QChar separator_;
};

}  // namespace exchange

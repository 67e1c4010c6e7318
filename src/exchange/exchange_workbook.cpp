/*
 * Wraps a spreadsheet for an exchange: builds the file names, opens the book, converts cells to
 * comparable texts and saves the result. Both ways of opening go through OpenBook, which turns
 * exceptions into a message and hands over a book only once all its sheets have been read. The
 * separator given at opening is used for reading and writing alike, so a number written as text
 * and one read from a cell look the same.
 */
#include "exchange/exchange_workbook.h"

#include "platform/appdirs.h"
#include "platform/read_limits.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <new>

namespace exchange {

QString WithSlash(const QString& folder) {
    // An empty folder stays empty because a lone "/" would point to the root instead of the
    // current folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

QString TemplateFolder() { return WithSlash(appdirs::SettingsFolder()) + QStringLiteral("Gis/"); }

QString DefaultOutputFolder() { return WithSlash(appdirs::SettingsFolder()) + QStringLiteral("GisOut/"); }

// Only the last extension is split off: "a.b.xlsx" with "KR" becomes "a.b_KR.xlsx", and a name
// without extension gets no trailing dot. The folder is put in front as it is, so it must already
// end with "/".
QString OutputFileName(const QString& folder, const QString& fileName, const QString& suffix) {
    const QFileInfo info(fileName);
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return folder + info.completeBaseName() + QLatin1Char('_') + suffix + ext;
}

QChar DecimalSeparator(const QVariantMap& settings) {
    // A missing key yields an empty text and so the comma; blanks around "." do not matter.
    return settings.value(QLatin1String(kDecimalSeparatorKey)).toString().trimmed() == QLatin1String(".")
               ? QLatin1Char('.')
               : QLatin1Char(',');
}

QString NumberText(double value, QChar separator) {
    // Whole numbers go through an integer, so an identifier such as 12345678 never appears with an
    // exponent or decimals. The finite test and the bound of 1e15 keep the cast within the range
    // of qlonglong.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    QString text = xlsx::NumberText(value);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

QString FixedText(double value, int decimals, QChar separator) {
    // QString::number writes "." whatever the system locale is, so the replacement is sure to find
    // it.
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

QString CellText(const xlsx::CellValue& value, QChar separator) {
    switch (value.kind) {
    case xlsx::CellKind::Text: return value.text.trimmed();
    case xlsx::CellKind::Number: return NumberText(value.number, separator);
    case xlsx::CellKind::Date: {
        // The serial counts days from 30.12.1899 and its fraction is the time of day, which floor
        // drops: 45292.75 becomes 45292 and gives "01.01.2024".
        const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value.number)));
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case xlsx::CellKind::Boolean: return value.ToText();
    case xlsx::CellKind::Error:
    case xlsx::CellKind::Empty: return {};
    }
    return {};
}

// Two decimals give "#,##0.00"; zero or fewer give the format without a decimal point.
QString NumberFormatCode(int decimals) {
    if (decimals <= 0) return QStringLiteral("#,##0");
    return QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'));
}

// The book must not be null, since the methods use it unchecked; Open and OpenValues construct the
// object only after OpenBook succeeded.
ExchangeWorkbook::ExchangeWorkbook(std::unique_ptr<xlsx::Workbook> book, QChar separator)
    : book_(std::move(book)), separator_(separator) {}

namespace {
std::unique_ptr<xlsx::Workbook> OpenBook(const QString& path, bool valuesOnly, QString& error) {
    // Cleared first, so a message left from an earlier call cannot be taken for a failure of this
    // one.
    error.clear();
    try {
        // A template is read whole by the reader before the program opens it; an import's workbook only there.
        auto book = valuesOnly ? xlsx::Workbook::OpenValues(path) : xlsx::Workbook::OpenChecked(path);
        // A book without sheets is refused as well, so a caller can count on at least one sheet.
        if (!book || book->SheetCount() == 0) {
            error = QStringLiteral("Файл \"%1\" не является книгой Excel!").arg(QDir::toNativeSeparators(path));
            return nullptr;
        }
        // Every sheet is read here, so that a damaged or oversized one is reported now and not midway through
        // an import.
        for (int i = 0; i < book->SheetCount(); ++i) book->Sheet(i);
        return book;
    } catch (const readlimits::Refusal& refusal) {
        // The workbook read so far is freed by now; the message is built after it.
        error = readlimits::RefusalMessage(QDir::toNativeSeparators(path), refusal);
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, from which bad_alloc derives;
        // otherwise memory exhaustion would get the general message.
        error = readlimits::OutOfMemoryMessage(QDir::toNativeSeparators(path));
    } catch (const std::exception& e) {
        error = QStringLiteral("Не удалось открыть шаблон \"%1\": %2")
                    .arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()));
    }
    return nullptr;
}
}  // namespace

std::unique_ptr<ExchangeWorkbook> ExchangeWorkbook::Open(const QString& path, QChar separator, QString& error) {
    auto book = OpenBook(path, false, error);
    // The constructor is private, which std::make_unique could not call, hence the plain new.
    return book ? std::unique_ptr<ExchangeWorkbook>(new ExchangeWorkbook(std::move(book), separator)) : nullptr;
}

std::unique_ptr<ExchangeWorkbook> ExchangeWorkbook::OpenValues(const QString& path, QChar separator, QString& error) {
    auto book = OpenBook(path, true, error);
    return book ? std::unique_ptr<ExchangeWorkbook>(new ExchangeWorkbook(std::move(book), separator)) : nullptr;
}

int ExchangeWorkbook::SheetCount() const { return book_->SheetCount(); }

xlsx::Worksheet* ExchangeWorkbook::Sheet(int index) { return book_->Sheet(index); }

xlsx::Worksheet* ExchangeWorkbook::SheetNamed(const QString& name) {
    // The engine matches names without case; the templates name their sheets exactly.
    const QString wanted = name.trimmed();
    for (int i = 0; i < book_->SheetCount(); ++i) {
        xlsx::Worksheet* sheet = book_->Sheet(i);
        // The comparison is case-sensitive, and the first sheet that matches in book order wins.
        if (sheet && sheet->Name().trimmed() == wanted) return sheet;
    }
    return nullptr;
}

QString ExchangeWorkbook::Text(const xlsx::Worksheet& sheet, const QString& reference) const {
    return CellText(sheet.Value(reference), separator_);
}

QString ExchangeWorkbook::Text(const xlsx::Worksheet& sheet, int row, int column) const {
    return CellText(sheet.Value(row, column), separator_);
}

void ExchangeWorkbook::SetText(xlsx::Worksheet& sheet, const QString& reference, const QString& text) {
    sheet.SetText(reference, text);
}

void ExchangeWorkbook::SetNumber(xlsx::Worksheet& sheet, const QString& reference, double value) {
    sheet.SetNumber(reference, value);
}

void ExchangeWorkbook::SetDate(xlsx::Worksheet& sheet, const QString& reference, double date) {
    int row = 0, column = 0;
    // A reference that cannot be parsed leaves the sheet unchanged, without an error to the
    // caller.
    if (!xlsx::ParseCellReference(reference, row, column)) return;
    sheet.SetDate(row, column, date);
    // The format makes the stored day count show as a date instead of a plain number.
    sheet.SetNumberFormat(xlsx::StyleTarget::At(row, column), kDateFormatCode);
}

void ExchangeWorkbook::SetNumberAsText(xlsx::Worksheet& sheet, const QString& reference, double value, int decimals) {
    // The cell becomes a text, so its decimals and separator stay as written whatever the cell's
    // number format: 12.5 with 4 decimals is stored as "12,5000".
    sheet.SetText(reference, FixedText(value, decimals, separator_));
}

bool ExchangeWorkbook::SaveAs(const QString& path, QString& error) {
    // As in OpenBook, an empty error goes with success, and an exception from the engine becomes a
    // message rather than reaching the caller.
    error.clear();
    try {
        book_->Save(path);
        return true;
    } catch (const std::exception& e) {
        error = QStringLiteral("Не удалось сохранить файл \"%1\": %2")
                    .arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()));
    }
    return false;
}

}  // namespace exchange

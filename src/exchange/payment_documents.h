// The payment-document export: the month's payment documents of the accounts written into the payment-document
// template the organisation accepted, in any of its four layouts (told apart by the first sheet's name and
// header cells), one document row per account, a line per service, the capital-repair receipt on request, split
// into parts of at most "Максимальное кол-во ПД" documents.
//
// The figures are those of the data module's routines (charges, recalculations, split payments, register balances
// and volumes, tariffs, flat meters, measure units), read set-based: each source is one query per run over the
// whole month (payment_document_figures.h), amounts kept as Money, and written as numbers by the cells of each
// layout (payment_document_cells.h).
#pragma once

#include "exchange/gis_exports.h"
#include "exchange/error_list.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace xlsx {
class Worksheet;
}

namespace exchange {

class ExchangeWorkbook;
class ImportGisModel;
struct TExportRun;
struct TGisOptions;

// The list row of the payment-document export.
inline constexpr int kPaymentDocumentsIndex = RowOf(TGisExport::PaymentDocuments);

enum class PdVersion { Unknown, V11_9_0_2, V11_9_7_1, V12_2_2_21, V13_1_0_3 };
QString PdVersionText(PdVersion version);

// A column moved by a count of columns ("V", 6 -> "AB"; "Z", 1 -> "AA"; "AZ", 1 -> "BA"); a shift of 0 leaves it
// as it is; empty when the result would lie before "A".
QString ShiftColumn(const QString& column, int shift);

// The sheet names of a payment-document template: sheet 1 "Разделы 1-2" or "Раздел 1", sheet 2 "Разделы 3-6".
bool IsPdTemplateSheets(const QString& firstSheet, const QString& secondSheet);
// The layout by sheet 1: its name "Раздел 1" is 13.1.0.3 whatever its cells hold; else the header cells I2, O2.
PdVersion DetectPdVersion(ExchangeWorkbook& book);
// 0-based position of the sheet named exactly "Услуги исполнителя"; -1 when there is none.
int FindProviderSheet(ExchangeWorkbook& book);

// The provider's services of that sheet (from row 2 to the first row whose A is empty): register number (B),
// code (D) and registered name (C), trimmed.
struct ProviderService {
    QString Register;
    QString Code;
    QString Name;
};
std::vector<ProviderService> ReadProviderServices(ExchangeWorkbook& book, int sheet);
// The name of the first entry with that register and code; empty when none.
QString FindProviderServiceName(const std::vector<ProviderService>& services, const QString& reg, const QString& code);

// Output folder + the item's name without extension + ("_" + suffix) + "_Part" + number + extension.
QString PartFileName(const QString& folder, const QString& item, int number, const QString& suffix);

// The calculation method of a communal service line: kind "self" with measure unit 5, 6 or 7 is "Иное" for the
// position "Водоотведение", else "Прибор учета" with a working flat meter, else "Норматив"; kind "house" is
// "Прибор учета"; units 1, 2 and 3 give "Норматив" for either kind. Empty for a service that is not communal.
QString CalcMethodText(bool communal, bool houseKind, int unit, const QString& namePos, int flatMeters);

// What the messages of the export say.
inline const QString kNoProviderSheet = QStringLiteral("Не нахожу закладку \"Услуги исполнителя\"!!!");
inline const QString kNotPdFormat = QStringLiteral("Файл не соответствует формату!!!");
inline const QString kUnknownPdVersion = QStringLiteral("Шаблон ПД не соответствует формату!!!");
QString MissingProviderServiceText(const QString& serviceName);
QString SheetOverflowText(const QString& sheetName);

// The text written into columns E-H of every document row: the state system takes those values from the account.
inline const QString kAccountValuePlaceholder = QStringLiteral("@");

// An export that stops: its message, and nothing left under an output name.
class PdFailure : public std::runtime_error {
public:
    explicit PdFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Limits and figures of one run (tests and the benchmark read the figures).
struct PdRunLimits {
    int LastRow = 1048576;  // the last row a sheet may hold
};
struct PdRunFigures {
    qint64 Cells = 0;     // cells written
    int Queries = 0;      // statements run by the export
    int Documents = 0;
    QStringList Files;    // the output files, in order
};

// The dispatcher's entry (index 7).
void ExportPaymentDocuments(TExportRun& run);
// The export itself. Throws PdFailure (after removing what it saved) when it stops on the template or the output;
// returns normally when it ends, also after the two missing provider services that stop it before any document.
void RunPaymentDocumentExport(ImportGisModel& model, const TGisOptions& options, const PdRunLimits& limits = {},
                              PdRunFigures* figures = nullptr);

}  // namespace exchange

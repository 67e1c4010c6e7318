// Test templates of the houses, accounts, payments and readings exports, in the shape of the state system's
// upload templates: their sheets in order with the header cells the exports check, and the stand-ins of a real
// template (a merged or bold header, pre-formatted empty rows, a list fed from a hidden sheet).
#pragma once

#include "support/exchange_books.h"

#include <QString>

namespace testing_support {

enum class ExportTemplate {
    DwellingHousesUo,
    DwellingHousesRso,
    ApartmentHousesUo,   // ten sheets
    ApartmentHousesRso,  // four sheets
    Accounts,            // account sheet with the checked header A1..E1, premises sheet
    Payments,            // sheet "Основные сведения", A1 and B1
    FlatReadings,        // A1..D1 and H1
    HouseReadings,
};

// The template; `changedHeader` alters one checked header cell (the checked templates only), `sheets` > 0 keeps
// only that many sheets (a template that lacks sheets its export writes to).
BookDescription ExportTemplateBook(ExportTemplate kind, bool changedHeader = false, int sheets = 0);
// Writes it into folder under the template list's item name for the organisation type; the path.
QString WriteExportTemplate(ExportTemplate kind, const QString& folder, const QString& orgType = QStringLiteral("УО"),
                            bool changedHeader = false, int sheets = 0);
// The template list's index of the kind.
int TemplateIndexOf(ExportTemplate kind);

}  // namespace testing_support

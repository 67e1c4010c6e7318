// The cells of the payment documents: the columns of each template layout and the writing of a document's row,
// its service lines, the capital-repair line and the row of the ninth sheet, from figures computed beforehand
// (payment_document_figures.h). Amounts are written as numbers of rubles.
#pragma once

#include "exchange/payment_document_figures.h"
#include "exchange/payment_documents.h"

#include <QString>

#include <vector>

namespace xlsx {
class Worksheet;
}

namespace exchange {

// The 0-based index of a column given by its letters.
int PdColumn(const char* letters);

// Columns of a service line, 0-based; -1 where the layout writes nothing.
struct LineColumns {
    int Code, Name, Source, Method, Volume, HouseMethod, VolumeText, Tariff, Charge, Mop, Sum, Empty1, Empty2, Recalc,
        Reason, Recalc2, Zero1, Zero2, Zero3, Zero4, Sum2, Due, DueOwn, MopDue, Balance, DueDebt, Ordinal;
};

LineColumns LineLayout(PdVersion v);

// Columns of the document row on sheet 1 (after A-H); -1 where the layout writes nothing.
struct DocColumns {
    std::vector<int> Total;
    int Debt = -1, Advance = -1, Payments = -1, Due = -1, DueWithPayments = -1;
    std::vector<int> Empty;
    int Bik = -1, Account = -1;
    int KrTariff = -1, KrCharges = -1, KrRecalc = -1, KrEmpty = -1, KrSum = -1;
};

DocColumns DocLayout(PdVersion v);

// One sheet of the workbook with its row counter; a row past the sheet's last row stops the export.
struct SheetCursor {
    xlsx::Worksheet* Sheet = nullptr;
    int Row = 0;  // 1-based, the last row written
    int Start = 0;
    int NextRow(int lastRow);
};

// Writes cells into the current row of a sheet and counts them; a column of -1 is not written.
class CellWriter {
public:
    explicit CellWriter(qint64& cells) : cells_(cells) {}
    void Text(SheetCursor& s, int column, const QString& text);
    void Number(SheetCursor& s, int column, double value);
    void Amount(SheetCursor& s, int column, Money value) { Number(s, column, value.ToDouble()); }

private:
    qint64& cells_;
};

// A service line of a document: what it shows besides its money.
struct PdServiceLine {
    QString Code;      // the account's code and the period
    QString NamePos;   // the provider's name of the service
    QString Reason;    // the reason of its recalculation
    bool Communal = false;
    bool HasCompanion = false;  // a companion service of the house's common property
    int Unit = 0;               // measure unit
    int FlatMeters = 0;         // the flat's working meters of a service by meters
    int Ordinal = 0;            // the document's number in the run
    double Volume = 0;
    double Tariff = 0;
    PdLineMoney Sums;
};
// Writes the line into the current row of the lines' sheet.
void WriteServiceLine(CellWriter& put, SheetCursor& lines, const LineColumns& lc, const PdServiceLine& line);

// Writes the sums of a document into its row (after columns A-H), with the bank's BIK and account and, in the
// capital-repair run, the capital-repair tariff and sums.
void WriteDocumentSums(CellWriter& put, SheetCursor& docs, const DocColumns& dc, const PdDocumentMoney& money,
                       const QString& bik, const QString& account, bool krMode, double krTariff);

// The 13.1.0.3 layout's capital-repair line on the lines' sheet (in the capital-repair run).
void WriteKrLine(CellWriter& put, SheetCursor& lines, const QString& docNumber, const QString& namePos, double tariff,
                 const PdDocumentMoney& money, const QString& reason, int ordinal);
// The 13.1.0.3 layout's row of the document on the ninth sheet.
void WriteNinthRow(CellWriter& put, SheetCursor& nine, const QString& docNumber, int ordinal, const QString& bik,
                   const QString& account, const QString& code, const PdDocumentMoney& money, bool krMode);

}  // namespace exchange

// The cells of the payment documents: layouts and the writing of rows.
#include "exchange/payment_document_cells.h"

#include "common/numbers.h"
#include "platform/xlsx/workbook.h"

#include <QChar>

namespace exchange {

int PdColumn(const char* letters) { return xlsx::ColumnIndex(QLatin1String(letters)); }

namespace {

int Col(const char* letters) { return PdColumn(letters); }

// The columns of the oldest layout moved as each later one moved them.
int Shifted(PdVersion v, const char* base) {
    // Columns are compared by their 0-based index, so "AB" (27) comes after "V" (21), which a
    // comparison of the strings would not give. A version without a case below keeps a shift of 0
    // and so the letters it was given.
    const QString column = QLatin1String(base);
    const int index = xlsx::ColumnIndex(column);
    int shift = 0;
    if (v == PdVersion::V12_2_2_21) {
        if (index >= Col("C")) shift = 1;
    } else if (v == PdVersion::V13_1_0_3) {
        if (index >= Col("C") && index <= Col("G")) shift = 1;
        else if (index >= Col("J") && index <= Col("M")) shift = -1;
        else if (index >= Col("V") && index <= Col("AB")) shift = 6;
    }
    return xlsx::ColumnIndex(ShiftColumn(column, shift));
}

}  // namespace

// Passes the oldest layout's letters through Shifted. A field the layout lacks gets -1, which
// CellWriter skips, so WriteServiceLine can name every field without asking for the version.
// LineColumns has no default of -1: a field added there and not set here would be 0, and its value
// would land in column A.
LineColumns LineLayout(PdVersion v) {
    const bool v13 = v == PdVersion::V13_1_0_3;
    const bool newer = v13 || v == PdVersion::V12_2_2_21;
    LineColumns c{};
    c.Code = Col("A");
    c.Name = Col("B");
    c.Source = newer ? Col("C") : -1;
    c.Method = Shifted(v, "C");
    c.Volume = Shifted(v, "D");
    c.HouseMethod = Shifted(v, "E");
    c.VolumeText = Shifted(v, "F");
    c.Tariff = Shifted(v, "G");
    c.Charge = v13 ? -1 : Shifted(v, "H");
    c.Mop = v13 ? -1 : Shifted(v, "I");
    c.Sum = Shifted(v, "J");
    c.Empty1 = Shifted(v, "K");
    c.Empty2 = Shifted(v, "L");
    c.Recalc = Shifted(v, "M");
    c.Reason = Shifted(v, "V");
    c.Recalc2 = Shifted(v, "W");
    c.Zero1 = Shifted(v, "X");
    c.Zero2 = Shifted(v, "Y");
    c.Zero3 = Shifted(v, "Z");
    c.Zero4 = Shifted(v, "AA");
    c.Sum2 = Shifted(v, "AB");
    c.Due = v13 ? Col("O") : Shifted(v, "AC");
    c.DueOwn = v13 ? -1 : Shifted(v, "AD");
    c.MopDue = v13 ? -1 : Shifted(v, "AE");
    c.Balance = v13 ? Col("P") : -1;
    c.DueDebt = v13 ? Col("U") : -1;
    c.Ordinal = v13 ? Col("AK") : -1;
    return c;
}

// Each layout is spelled out, because these columns do not follow from one another by a single
// shift. Fields that are not set keep -1 or an empty list and are not written, as happens for
// Unknown.
DocColumns DocLayout(PdVersion v) {
    DocColumns d;
    switch (v) {
    case PdVersion::V11_9_0_2:
        d.Total = {Col("L")}, d.Debt = Col("I"), d.Advance = Col("J"), d.Due = Col("M"), d.Bik = Col("N"),
        d.Account = Col("O"), d.KrTariff = Col("P"), d.KrCharges = Col("Q"), d.KrRecalc = Col("R"), d.KrSum = Col("U");
        break;
    case PdVersion::V11_9_7_1:
        d.Total = {Col("I")}, d.Debt = Col("J"), d.Advance = Col("K"), d.Payments = Col("L"), d.Due = Col("O"),
        d.Empty = {Col("M"), Col("N")}, d.Bik = Col("P"), d.Account = Col("Q"), d.KrTariff = Col("R"),
        d.KrCharges = Col("S"), d.KrRecalc = Col("T"), d.KrEmpty = Col("V"), d.KrSum = Col("W");
        break;
    case PdVersion::V12_2_2_21:
        d.Total = {Col("I")}, d.Debt = Col("J"), d.Advance = Col("K"), d.Payments = Col("L"), d.Due = Col("P"),
        d.Empty = {Col("N")}, d.Bik = Col("Q"), d.Account = Col("R"), d.KrTariff = Col("S"), d.KrCharges = Col("T"),
        d.KrRecalc = Col("U"), d.KrEmpty = Col("W"), d.KrSum = Col("Z");
        break;
    case PdVersion::V13_1_0_3:
        d.Total = {Col("I"), Col("P"), Col("Q")}, d.Payments = Col("J"), d.DueWithPayments = Col("N"),
        d.Empty = {Col("L")};
        break;
    case PdVersion::Unknown: break;
    }
    return d;
}

int SheetCursor::NextRow(int lastRow) {
    // The test comes before the increment, so after a failure Row still names the last row taken.
    // With lastRow 10, row 10 is still given out and the next call throws.
    if (Row + 1 > lastRow) throw PdFailure(SheetOverflowText(Sheet->Name()));
    return ++Row;
}

void CellWriter::Text(SheetCursor& s, int column, const QString& text) {
    if (column < 0) return;
    // Row is 1-based while the sheet counts rows from 0, hence the minus one. NextRow has to be
    // called first, or the text lands in the row before.
    s.Sheet->SetText(s.Row - 1, column, text);
    ++cells_;
}

void CellWriter::Number(SheetCursor& s, int column, double value) {
    if (column < 0) return;
    s.Sheet->SetNumber(s.Row - 1, column, value);
    ++cells_;
}

void WriteServiceLine(CellWriter& put, SheetCursor& lines, const LineColumns& lc, const PdServiceLine& line) {
    const PdLineMoney& m = line.Sums;
    put.Text(lines, lc.Code, line.Code);
    put.Text(lines, lc.Name, line.NamePos);
    if (line.Communal) put.Text(lines, lc.Source, QStringLiteral("Из справочника"));
    put.Text(lines, lc.Method, CalcMethodText(line.Communal, false, line.Unit, line.NamePos, line.FlatMeters));
    if (line.Communal) {
        // The numeric cell takes the rounded volume, whereas the text cell below takes the value
        // as it is, with a decimal comma.
        put.Number(lines, lc.Volume, RoundValue(3, line.Volume));
        if (line.HasCompanion && line.Volume != 0) {
            put.Text(lines, lc.HouseMethod, CalcMethodText(line.Communal, true, line.Unit, line.NamePos, 0));
            put.Text(lines, lc.VolumeText, FloatToText(line.Volume).replace(QLatin1Char('.'), QLatin1Char(',')));
        }
    }
    put.Number(lines, lc.Tariff, line.Tariff);
    if (line.Communal) {
        put.Amount(lines, lc.Charge, m.Charge);
        put.Amount(lines, lc.Mop, m.Mop);
        put.Amount(lines, lc.Sum, m.Sum());
    }
    put.Text(lines, lc.Empty1, QString());
    put.Text(lines, lc.Empty2, QString());
    put.Amount(lines, lc.Recalc, m.Recalc);
    // The reason and the repeated recalculation go together: without a recalculation both cells
    // are written as empty text, not as a zero sum.
    if (!m.Recalc.IsZero()) {
        put.Text(lines, lc.Reason, line.Reason);
        put.Amount(lines, lc.Recalc2, m.Recalc);
    } else {
        put.Text(lines, lc.Reason, QString());
        put.Text(lines, lc.Recalc2, QString());
    }
    for (int z : {lc.Zero1, lc.Zero2, lc.Zero3, lc.Zero4}) {
        if (line.Communal) put.Number(lines, z, 0);
        else put.Text(lines, z, QString());
    }
    if (line.Communal) put.Amount(lines, lc.Sum2, m.Sum());
    else put.Text(lines, lc.Sum2, QString());
    put.Amount(lines, lc.Due, m.Due());
    if (line.Communal) {
        put.Amount(lines, lc.DueOwn, m.DueOwn());
        put.Amount(lines, lc.MopDue, m.MopDue());
    }
    put.Amount(lines, lc.Balance, m.ShownBalance());
    put.Amount(lines, lc.DueDebt, m.DueDebt());
    put.Number(lines, lc.Ordinal, line.Ordinal);
}

void WriteDocumentSums(CellWriter& put, SheetCursor& docs, const DocColumns& dc, const PdDocumentMoney& money,
                       const QString& bik, const QString& account, bool krMode, double krTariff) {
    for (int c : dc.Total) put.Amount(docs, c, money.Total);
    put.Amount(docs, dc.Debt, money.Debt);
    put.Amount(docs, dc.Advance, money.Advance);
    put.Amount(docs, dc.Payments, money.Payments);
    put.Amount(docs, dc.Due, money.Due);
    put.Amount(docs, dc.DueWithPayments, money.WithPayments);
    for (int c : dc.Empty) put.Text(docs, c, QString());
    put.Text(docs, dc.Bik, bik);
    put.Text(docs, dc.Account, account);
    if (krMode) {
        put.Number(docs, dc.KrTariff, krTariff);
        put.Amount(docs, dc.KrCharges, money.KrCharges);
        put.Amount(docs, dc.KrRecalc, money.KrRecalc);
        put.Text(docs, dc.KrEmpty, QString());
        put.Amount(docs, dc.KrSum, money.KrSum());
    }
}

void WriteKrLine(CellWriter& put, SheetCursor& lines, const QString& docNumber, const QString& namePos, double tariff,
                 const PdDocumentMoney& money, const QString& reason, int ordinal) {
    put.Text(lines, Col("A"), docNumber);
    put.Text(lines, Col("B"), namePos);
    put.Number(lines, Col("H"), tariff);
    put.Amount(lines, Col("I"), money.KrCharges);
    put.Amount(lines, Col("L"), money.KrRecalc);
    put.Text(lines, Col("N"), QString());
    put.Amount(lines, Col("O"), money.KrSum());
    // A debt is a negative balance and is shown as a positive number: -120 rubles is written as
    // 120. KrDue below is filled by PdDocumentMoney::Finish, which has to run first.
    put.Amount(lines, Col("P"), -money.KrBalance);
    put.Amount(lines, Col("U"), money.KrDue);
    if (!money.KrRecalc.IsZero()) {
        put.Text(lines, Col("AB"), reason);
        put.Amount(lines, Col("AC"), money.KrRecalc);
    } else {
        put.Text(lines, Col("AB"), QString());
        put.Text(lines, Col("AC"), QString());
    }
    put.Number(lines, Col("AK"), ordinal);
}

void WriteNinthRow(CellWriter& put, SheetCursor& nine, const QString& docNumber, int ordinal, const QString& bik,
                   const QString& account, const QString& code, const PdDocumentMoney& money, bool krMode) {
    put.Text(nine, Col("A"), docNumber);
    put.Number(nine, Col("B"), ordinal);
    put.Text(nine, Col("C"), bik);
    put.Text(nine, Col("D"), account);
    put.Text(nine, Col("E"), code);
    // The same three columns carry different sums in the two runs. The capital-repair run gives
    // its charges with recalculations, the opening balance with its sign turned and the amount
    // due; the common run gives the total, the amount due and the amount less payments.
    if (krMode) {
        put.Amount(nine, Col("F"), money.KrSum());
        put.Amount(nine, Col("G"), -money.KrBalance);
        put.Amount(nine, Col("H"), money.KrDue);
    } else {
        put.Amount(nine, Col("F"), money.Total);
        put.Amount(nine, Col("G"), money.Due);
        put.Amount(nine, Col("H"), money.WithPayments);
    }
}

}  // namespace exchange

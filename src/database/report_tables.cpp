/*
 * Turns report look values into property calls on a QTextTable and into text style entries of the
 * document. Both table routines write their properties first and finish with ApplyTableLook; one
 * takes its values from a ReportLook, the other from a few arguments and fixed numbers.
 * DefineSrift fills the numbered text styles through SetStyle, and DefCells picks a text style by
 * number for each cell it fills. A null table makes the table and cell routines return at once.
 */
#include "database/report_tables.h"

using namespace richdoc;

void InitTable(QTextTable* table, const ReportLook& d) {
    if (!table) return;
    SetTableProperty(table, TableCellPadding, d.CellPadding);
    if (d.BorderT >= BorderRaised && d.BorderT <= BorderLoweredColor) SetTableProperty(table, TableBorderType, d.BorderT);
    SetTableProperty(table, TableCellBorderType, int(BorderLoweredColor));
    if (d.ColorBord != 0) {
        SetTableProperty(table, TableBorderColor, d.ColorBord);
        SetTableProperty(table, TableCellBorderColor, d.ColorBord);
    }
    SetTableProperty(table, TableBorderLightColor, d.ColorBord);
    SetTableProperty(table, TableColor, d.ColorMF);
    SetTableProperty(table, TableBestWidth, 0);
    SetTableProperty(table, TableBorderWidth, d.BorderW);
    SetTableProperty(table, TableCellBorderWidth, d.BorderW);
    SetTableProperty(table, TableBorderVSpacing, d.BorderVS);
    SetTableProperty(table, TableBorderHSpacing, d.BorderHS);
    SetTableProperty(table, TableCellVSpacing, d.CellVS);
    SetTableProperty(table, TableCellHSpacing, d.CellHS);
    ApplyTableLook(table);
}

void InitTableOld(QTextTable* table, quint16 borderWidth, quint32 borderColor, quint32 background,
                  quint32 cellBorderColor) {
    if (!table) return;
    SetTableProperty(table, TableBorderType, int(BorderRaisedColor));
    SetTableProperty(table, TableCellBorderType, int(BorderLoweredColor));
    SetTableProperty(table, TableColor, 0xFFFFFF);
    SetTableProperty(table, TableBestWidth, 0);
    SetTableProperty(table, TableBorderWidth, int(borderWidth));
    SetTableProperty(table, TableCellBorderWidth, int(borderWidth));
    SetTableProperty(table, TableBorderVSpacing, 0);
    SetTableProperty(table, TableBorderHSpacing, 0);
    SetTableProperty(table, TableCellVSpacing, -1);
    SetTableProperty(table, TableCellHSpacing, -1);
    // This one test governs all three colours: with borderColor 0 a non-zero cellBorderColor is
    // not written either.
    if (borderColor != 0) {
        SetTableProperty(table, TableBorderLightColor, int(borderColor));
        SetTableProperty(table, TableBorderColor, int(borderColor));
        SetTableProperty(table, TableCellBorderColor, int(cellBorderColor));
    }
    // Overrides the white written above, so a background of 0 leaves the table white.
    if (background != 0) SetTableProperty(table, TableColor, int(background));
    ApplyTableLook(table);
}

namespace {

void SetStyle(Document& doc, int no, const QString& font, int size, int color, bool bold, bool italic,
              bool underline, bool strikeOut) {
    // A reference, so the assignments below change the document's own entry; style fields not
    // assigned here keep their values.
    TextStyle& s = doc.textStyles[no];
    s.color = FromColorValue(quint32(color));
    if (!s.color.isValid()) s.color = Qt::black;
    s.fontName = font;
    s.size = size;
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    s.strikeOut = strikeOut;
}

}  // namespace

void DefineSrift(Document& doc, const ReportLook& d) {
    SetStyle(doc, 0, d.Srift, d.SizeSrift, d.ColorMT, d.Bold, d.Italic, d.UnderLine, d.StrikeOut);
    SetStyle(doc, 1, d.SriftTitle, d.SizeSriftTitle, d.ColorTT, d.BoldTitle, d.ItalicTitle, d.UnderLineTitle,
             d.StrikeOutTitle);
    SetStyle(doc, 2, d.SriftItog, d.SizeSriftItog, d.ColorIT, d.BoldItog, d.ItalicItog, d.UnderLineItog,
             d.StrikeOutItog);
}

void DefCells(Document& doc, QTextTable* table, int row, int col, const QString& text, quint32 borderColor,
              int styleNo, int paraNo, quint16 count, quint16 unit) {
    // Besides a null table, this turns away a row or column outside the table, for which cellAt
    // gives an invalid cell.
    if (!table || !table->cellAt(row, col).isValid()) return;
    SetCellParaStyle(doc, table, row, col, paraNo);
    AddCellText(doc, table, row, col, text, styleNo, paraNo);
    if (count > 0) {
        // For example, count 20 and unit 8 give a width of 160.
        const int width = int(count) * int(unit);
        SetCellProperty(table, row, col, CellBestWidth, width);
        // A merged cell's width covers several columns, so giving it to col alone would make that
        // column too wide.
        if (table->cellAt(row, col).columnSpan() == 1) SetColumnWidth(table, col, width);
    }
    if (borderColor != 0) SetCellBorderColor(table, row, col, borderColor);
}

QString RetStyle(bool bold, bool italic, bool underline, bool strikeOut) {
    QString s;
    // The result has four characters in every case: bold and underline alone give "1010".
    for (bool flag : {bold, italic, underline, strikeOut}) s += flag ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

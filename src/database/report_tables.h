// Report tables: the formatting of a report's body table and of its text styles from the report header, so that
// every report looks the same.
#pragma once

#include "platform/richdoc/document.h"

#include <QString>

// The fields of a report header that the table and font routines read.
struct ReportLook {
    int BorderVS = -1, BorderHS = -1, CellVS = -1, CellHS = -1;
    int CellPadding = 0, BorderW = 0, BorderT = 0;
    int ColorMF = 0xFFFFFF, ColorBord = 0;
    QString Srift = QStringLiteral("Arial"), SriftTitle = QStringLiteral("Arial"), SriftItog = QStringLiteral("Arial");
    int SizeSrift = 10, SizeSriftTitle = 12, SizeSriftItog = 10;
    int ColorMT = 0, ColorTT = 0, ColorIT = 0;
    bool Bold = false, Italic = false, UnderLine = false, StrikeOut = false;
    bool BoldTitle = false, ItalicTitle = false, UnderLineTitle = false, StrikeOutTitle = false;
    bool BoldItog = false, ItalicItog = false, UnderLineItog = false, StrikeOutItog = false;
};

// The look of any report header record that carries these fields by their names.
template <class Define>
ReportLook LookOf(const Define& d) {
    ReportLook l;
    l.BorderVS = d.BorderVS, l.BorderHS = d.BorderHS, l.CellVS = d.CellVS, l.CellHS = d.CellHS;
    l.CellPadding = d.CellPadding, l.BorderW = d.BorderW, l.BorderT = d.BorderT;
    l.ColorMF = d.ColorMF, l.ColorBord = d.ColorBord;
    l.Srift = d.Srift, l.SriftTitle = d.SriftTitle, l.SriftItog = d.SriftItog;
    l.SizeSrift = d.SizeSrift, l.SizeSriftTitle = d.SizeSriftTitle, l.SizeSriftItog = d.SizeSriftItog;
    l.ColorMT = d.ColorMT, l.ColorTT = d.ColorTT, l.ColorIT = d.ColorIT;
    l.Bold = d.Bold, l.Italic = d.Italic, l.UnderLine = d.UnderLine, l.StrikeOut = d.StrikeOut;
    l.BoldTitle = d.BoldTitle, l.ItalicTitle = d.ItalicTitle, l.UnderLineTitle = d.UnderLineTitle,
    l.StrikeOutTitle = d.StrikeOutTitle;
    l.BoldItog = d.BoldItog, l.ItalicItog = d.ItalicItog, l.UnderLineItog = d.UnderLineItog,
    l.StrikeOutItog = d.StrikeOutItog;
    return l;
}

// Formats a report table from the report header: padding, border type (0..4; another value keeps the style),
// lowered-colour cell borders, border colours, background, automatic width, border widths and spacings.
void InitTable(QTextTable* table, const ReportLook& define);
template <class Define>
void InitTable(QTextTable* table, const Define& define) {
    InitTable(table, LookOf(define));
}

// The fixed report-table format: raised colour border, lowered colour cells, white background, automatic width,
// border widths borderWidth, border spacings 0, cell spacings -1; colours set when not 0.
void InitTableOld(QTextTable* table, quint16 borderWidth, quint32 borderColor, quint32 background,
                  quint32 cellBorderColor);

// Sets text styles 0 (body), 1 (title) and 2 (totals) of a report document from the header.
void DefineSrift(richdoc::Document& doc, const ReportLook& define);
template <class Define>
void DefineSrift(richdoc::Document& doc, const Define& define) {
    DefineSrift(doc, LookOf(define));
}

// Fills one cell: its paragraphs take paragraph style paraNo, text is added in text style styleNo continuing the
// last paragraph, the cell's best width becomes count * unit when count > 0, its border colour borderColor when
// that is not 0.
void DefCells(richdoc::Document& doc, QTextTable* table, int row, int col, const QString& text, quint32 borderColor,
              int styleNo, int paraNo, quint16 count, quint16 unit);

// "1" or "0" for each flag in the order bold, italic, underline, strike-out.
QString RetStyle(bool bold, bool italic, bool underline, bool strikeOut);

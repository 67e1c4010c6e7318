// Helpers shared by the RTF, DOCX and text writers.
#pragma once

#include "platform/richdoc/document.h"

#include <QList>
#include <QTextBlock>
#include <QTextFrame>
#include <functional>

namespace richdoc {

// Width of the printable area of a page in millimetres.
double BodyWidthMm(const PageSetup& page);
// Widths of a table's columns in millimetres: fixed widths (pixels at 96 per inch) and percentages kept,
// the rest of the page width shared by the other columns.
QList<double> ColumnWidthsMm(QTextTable* table, double bodyWidthMm);
// The paragraphs of a cell in order.
QList<QTextBlock> CellBlocks(const QTextTableCell& cell);
// Calls one of the two for each paragraph and each table directly in a frame (other frames are entered).
void ForEachItem(QTextFrame* frame, const std::function<void(const QTextBlock&)>& onBlock,
                 const std::function<void(QTextTable*)>& onTable);
// A paragraph that starts a new page.
bool BreaksBefore(const QTextBlock& block);

constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr double kMmPerPixel = 25.4 / 96.0;


// Tab stops: the editor measures them from the paragraph's left indent (where its lines start), RTF and DOCX from
// the text area's left edge. The position of a stop in the files' measure, and the stops of a file in the editor's
// (those at or left of the indent dropped: they stop no line of the paragraph's body).
qreal TabFromMargin(const QTextBlockFormat& format, const QTextOption::Tab& tab);
QList<QTextOption::Tab> TabsFromIndent(const QList<QTextOption::Tab>& fromMargin, qreal leftIndent);

}  // namespace richdoc

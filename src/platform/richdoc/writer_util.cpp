/*
 * Turns the structure of a Qt text document into what the file writers need: a walk over
 * paragraphs and tables in order, the paragraphs of a cell, and measures in the files' own terms.
 * A writer walks the root frame, gets tables whole, and asks for their column widths against the
 * printable width of the page. Nothing is kept between calls.
 */
#include "platform/richdoc/writer_util.h"

namespace richdoc {

double BodyWidthMm(const PageSetup& page) {
    // Never below 20 mm, so that margins wider than the paper cannot give a zero or negative
    // width.
    return qMax(20.0, page.PaperSizeMm().width() - page.marginLeft - page.marginRight);
}

QList<double> ColumnWidthsMm(QTextTable* table, double bodyWidthMm) {
    const int cols = table->columns();
    const QList<QTextLength> constraints = table->format().columnWidthConstraints();
    // -1 marks a column without a usable width; it takes its share at the end.
    QList<double> widths(cols, -1);
    double used = 0;
    int free = 0;
    for (int c = 0; c < cols; ++c) {
        const QTextLength l = c < constraints.size() ? constraints[c] : QTextLength();
        if (l.type() == QTextLength::FixedLength && l.rawValue() > 0)
            widths[c] = l.rawValue() * kMmPerPixel;
        else if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
            widths[c] = bodyWidthMm * l.rawValue() / 100.0;
        if (widths[c] > 0)
            used += widths[c];
        else
            ++free;
    }
    // With a body of 170 mm, a column of 96 pixels (25.4 mm) and one of 25% (42.5 mm) leave 102.1
    // mm to a single open column. The minimum of 5 mm can make the table wider than the body.
    const double share = free ? qMax(5.0, (bodyWidthMm - used) / free) : 0;
    for (double& w : widths)
        if (w <= 0) w = share;
    return widths;
}

QList<QTextBlock> CellBlocks(const QTextTableCell& cell) {
    QList<QTextBlock> out;
    const int end = cell.lastCursorPosition().position();
    // Blocks are taken by position, so paragraphs of a table nested in the cell come along as
    // plain ones.
    for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid() && b.position() <= end; b = b.next())
        out.append(b);
    return out;
}

void ForEachItem(QTextFrame* frame, const std::function<void(const QTextBlock&)>& onBlock,
                 const std::function<void(QTextTable*)>& onTable) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                onTable(table);
            else
                ForEachItem(child, onBlock, onTable);
        } else {
            onBlock(it.currentBlock());
        }
    }
}

bool BreaksBefore(const QTextBlock& block) {
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}


qreal TabFromMargin(const QTextBlockFormat& format, const QTextOption::Tab& tab) {
    // A negative indent counts as 0, here and in TabsFromIndent, so that the two undo each other.
    return tab.position + std::max<qreal>(format.leftMargin(), 0);
}

QList<QTextOption::Tab> TabsFromIndent(const QList<QTextOption::Tab>& fromMargin, qreal leftIndent) {
    QList<QTextOption::Tab> tabs;
    for (QTextOption::Tab tab : fromMargin) {
        // With an indent of 40, a stop at 100 becomes 60, and one at 40 becomes 0 and is dropped.
        tab.position -= std::max<qreal>(leftIndent, 0);
        if (tab.position > 0) tabs.append(tab);
    }
    return tabs;
}

}  // namespace richdoc

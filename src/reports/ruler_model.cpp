/*
 * Converts a paragraph's indents and tab stops between a Qt block format in pixels and marks in
 * millimetres, and edits those marks. MarksOf reads the format, HitTest turns a position into a
 * Hit, MoveMark acts on that Hit, and ApplyMarks writes the marks back. No state is kept between
 * calls. A Hit names a tab stop by index, so it holds only while the tab list stays unchanged.
 */
#include "reports/ruler_model.h"

#include <QtMath>
#include <algorithm>

namespace ruler {

namespace {

constexpr double kMinText = 10;  // millimetres of text the indents leave

double Snap(double mm) { return std::round(mm); }
double ToMm(qreal pixels) { return pixels / kPixelsPerMm; }
qreal ToPixels(double mm) { return mm * kPixelsPerMm; }

}  // namespace

Marks MarksOf(const QTextBlockFormat& format) {
    Marks m;
    m.left = ToMm(format.leftMargin());
    // Qt keeps the first-line indent relative to the left margin: a margin of 20 mm with an indent
    // of -5 puts the first line at 15.
    m.firstLine = m.left + ToMm(format.textIndent());
    m.right = ToMm(format.rightMargin());
    // The editor measures tab stops from the paragraph's left indent; the ruler, like the word processors' files,
    // from the text area's edge.
    for (const QTextOption::Tab& t : format.tabPositions()) m.tabs.append(ToMm(t.position + format.leftMargin()));
    std::sort(m.tabs.begin(), m.tabs.end());
    return m;
}

void ApplyMarks(const Marks& marks, QTextBlockFormat& format) {
    format.setLeftMargin(ToPixels(marks.left));
    format.setTextIndent(ToPixels(marks.firstLine - marks.left));
    format.setRightMargin(ToPixels(marks.right));
    QList<double> sorted = marks.tabs;
    std::sort(sorted.begin(), sorted.end());
    QList<QTextOption::Tab> tabs;
    // A tab stop at or left of the left indent stops no line of the paragraph's body.
    for (double mm : sorted)
        if (mm > marks.left) tabs.append(QTextOption::Tab(ToPixels(mm - marks.left), QTextOption::LeftTab));
    format.setTabPositions(tabs);
}

Hit HitTest(const Marks& marks, double mm, double widthMm, double toleranceMm) {
    // The indents first (they lie on the ruler's edges), the nearest within tolerance.
    Hit best;
    double bestDistance = toleranceMm;
    auto consider = [&](Mark mark, double at, int tab) {
        const double d = std::abs(mm - at);
        // A tie goes to the later call, so with both indents at 0 a click there takes FirstLine,
        // considered last.
        if (d <= bestDistance) {
            bestDistance = d;
            best = Hit{mark, tab};
        }
    };
    for (int i = 0; i < marks.tabs.size(); ++i) consider(Mark::Tab, marks.tabs[i], i);
    consider(Mark::Right, widthMm - marks.right, -1);
    consider(Mark::Left, marks.left, -1);
    consider(Mark::FirstLine, marks.firstLine, -1);
    return best;
}

void MoveMark(Marks& marks, const Hit& hit, double mm, double widthMm) {
    const double at = Snap(std::clamp(mm, 0.0, widthMm));
    switch (hit.mark) {
    case Mark::FirstLine:
        marks.firstLine = std::min(at, widthMm - marks.right - kMinText);
        break;
    case Mark::Left: {
        const double left = std::min(at, widthMm - marks.right - kMinText);
        // Taken before marks.left changes: dragging left from 10 to 20 carries a first line at 15
        // to 25.
        const double shift = left - marks.left;
        marks.left = std::max(0.0, left);
        marks.firstLine = std::clamp(marks.firstLine + shift, 0.0, widthMm - marks.right - kMinText);
        break;
    }
    case Mark::Right:
        marks.right = std::max(0.0, widthMm - std::max(at, std::max(marks.left, marks.firstLine) + kMinText));
        break;
    case Mark::Tab:
        if (hit.tab >= 0 && hit.tab < marks.tabs.size()) {
            marks.tabs[hit.tab] = at;
            std::sort(marks.tabs.begin(), marks.tabs.end());
            // Sorting and merging can shift indexes, so hit.tab may name another stop afterwards.
            marks.tabs.erase(std::unique(marks.tabs.begin(), marks.tabs.end()), marks.tabs.end());
        }
        break;
    case Mark::None: break;
    }
}

bool AddTab(Marks& marks, double mm, double widthMm) {
    if (mm <= 0 || mm >= widthMm) return false;
    const double at = Snap(mm);
    // Compared after snapping: with a stop at 42, a click at 41.8 adds nothing and returns false.
    if (marks.tabs.contains(at)) return false;
    marks.tabs.append(at);
    std::sort(marks.tabs.begin(), marks.tabs.end());
    return true;
}

void RemoveTab(Marks& marks, int index) {
    if (index >= 0 && index < marks.tabs.size()) marks.tabs.removeAt(index);
}

QList<Tick> Ticks(double widthMm) {
    QList<Tick> ticks;
    // The width is cut to whole millimetres: 25.7 gives ticks 0 to 25, the one at 0 without a
    // label.
    for (int mm = 0; mm <= int(widthMm); ++mm) {
        if (mm % 10 == 0) ticks.append({double(mm), 3, mm > 0 ? QString::number(mm / 10) : QString()});
        else ticks.append({double(mm), mm % 5 == 0 ? 2 : 1, QString()});
    }
    return ticks;
}

}  // namespace ruler

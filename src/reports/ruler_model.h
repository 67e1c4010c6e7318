// The ruler above the document window's editor: the paragraph's indents and tab stops in the page's units
// (millimetres from the left edge of the text area, labelled in centimetres), hit testing and dragging of its
// marks. No widgets here: the window draws the marks and hands the ruler's clicks and drags to these functions.
#pragma once

#include <QList>
#include <QString>
#include <QTextBlockFormat>

namespace ruler {

constexpr double kPixelsPerMm = 96.0 / 25.4;  // the editor and the formats work at 96 pixels per inch

// The marks of a paragraph in millimetres: left indent, where its first line starts (left + first-line indent),
// right indent (from the right edge of the text area) and the tab stops.
struct Marks {
    double left = 0;
    double firstLine = 0;
    double right = 0;
    QList<double> tabs;
    bool operator==(const Marks&) const = default;
};
Marks MarksOf(const QTextBlockFormat& format);
// Puts the marks into a block format (tab stops sorted, left tabs).
void ApplyMarks(const Marks& marks, QTextBlockFormat& format);

enum class Mark { None, FirstLine, Left, Right, Tab };
struct Hit {
    Mark mark = Mark::None;
    int tab = -1;  // the tab stop's index for Mark::Tab
};
// The mark at a position of the ruler (millimetres from the text area's left edge), within tolerance.
Hit HitTest(const Marks& marks, double mm, double widthMm, double toleranceMm = 1.5);

// Moves a mark to a position, snapped to whole millimetres and kept inside the text area: indents leave at least
// 10 mm of text between them; a tab stop stays inside. Dragging the left mark moves the first line with it.
void MoveMark(Marks& marks, const Hit& hit, double mm, double widthMm);
// A click on free ruler space sets a tab stop there (snapped; none twice at one place); false outside the area.
bool AddTab(Marks& marks, double mm, double widthMm);
// A tab stop dragged off the ruler is removed.
void RemoveTab(Marks& marks, int index);

struct Tick {
    double mm;
    int height;     // 1 millimetre, 2 half centimetre, 3 centimetre
    QString label;  // the centimetre's number on centimetre ticks
};
// The ticks of a text area of widthMm millimetres.
QList<Tick> Ticks(double widthMm);

}  // namespace ruler

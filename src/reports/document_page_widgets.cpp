#include "reports/document_page_widgets.h"

#include "platform/richdoc/writer_util.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

using namespace richdoc;

namespace docwindow {

RulerBar::RulerBar(PageTextEdit* editor, std::function<const PageSetup&()> page, QWidget* parent)
    : QWidget(parent), editor_(editor), page_(std::move(page)) {
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(24);
    setMouseTracking(false);
}

void RulerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const double width = WidthMm();
    const int x0 = X(0), x1 = X(width);
    p.fillRect(QRect(x0, 3, x1 - x0, height() - 6), Qt::white);
    p.setPen(QColor(0x60, 0x60, 0x60));
    QFont f = font();
    f.setPointSizeF(6.5);
    p.setFont(f);
    for (const ruler::Tick& t : ruler::Ticks(width)) {
        const int x = X(t.mm);
        if (!t.label.isEmpty()) {
            p.drawText(QRect(x - 10, 4, 20, 11), Qt::AlignCenter, t.label);
        } else {
            const int h = t.height == 2 ? 5 : 2;
            p.drawLine(x, 10 - h / 2, x, 10 + h / 2);
        }
    }
    const ruler::Marks m = Current();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    auto triangle = [&](double mm, bool down) {
        const int x = X(mm);
        const QPolygon poly = down ? QPolygon({QPoint(x - 4, 2), QPoint(x + 4, 2), QPoint(x, 8)})
                                   : QPolygon({QPoint(x - 4, height() - 2), QPoint(x + 4, height() - 2),
                                               QPoint(x, height() - 8)});
        p.drawPolygon(poly);
    };
    triangle(m.firstLine, true);
    triangle(m.left, false);
    triangle(width - m.right, false);
    p.setPen(QPen(Qt::black, 2));
    for (double tab : m.tabs) {
        const int x = X(tab);
        p.drawLine(x, height() - 9, x, height() - 3);
        p.drawLine(x, height() - 3, x + 5, height() - 3);
    }
}
void RulerBar::mousePressEvent(QMouseEvent* e) {
    if (editor_->isReadOnly() || e->button() != Qt::LeftButton) return;
    const double mm = Mm(e->position().x());
    ruler::Marks m = Current();
    drag_ = ruler::HitTest(m, mm, WidthMm());
    if (drag_.mark == ruler::Mark::None && ruler::AddTab(m, mm, WidthMm())) Apply(m);
}
void RulerBar::mouseMoveEvent(QMouseEvent* e) {
    if (drag_.mark == ruler::Mark::None) return;
    ruler::Marks m = Current();
    ruler::MoveMark(m, drag_, Mm(e->position().x()), WidthMm());
    if (drag_.mark == ruler::Mark::Tab) {
        // The dragged stop keeps its index only while the order stays; find it again by position.
        const double at = std::round(std::clamp(Mm(e->position().x()), 0.0, WidthMm()));
        drag_.tab = int(m.tabs.indexOf(at));
    }
    Apply(m);
}
void RulerBar::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_.mark == ruler::Mark::Tab && !rect().adjusted(0, -8, 0, 8).contains(e->position().toPoint())) {
        ruler::Marks m = Current();
        ruler::RemoveTab(m, drag_.tab);
        Apply(m);
    }
    drag_ = {};
}

double RulerBar::WidthMm() const { return BodyWidthMm(page_()); }
int RulerBar::X(double mm) const {
    return editor_->x() + editor_->TextLeft() + qRound(mm * ruler::kPixelsPerMm);
}
double RulerBar::Mm(qreal x) const { return (x - editor_->x() - editor_->TextLeft()) / ruler::kPixelsPerMm; }
ruler::Marks RulerBar::Current() const { return ruler::MarksOf(editor_->textCursor().blockFormat()); }
void RulerBar::Apply(const ruler::Marks& m) {
    QTextBlockFormat f = editor_->textCursor().blockFormat();
    ruler::ApplyMarks(m, f);
    QTextBlockFormat change;
    change.setLeftMargin(f.leftMargin());
    change.setTextIndent(f.textIndent());
    change.setRightMargin(f.rightMargin());
    change.setTabPositions(f.tabPositions());
    QTextCursor c = editor_->textCursor();
    c.mergeBlockFormat(change);
    update();
}

}  // namespace docwindow

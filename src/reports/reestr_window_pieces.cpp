// The small pictures and control helpers the files of the register builder window share.
#include "reports/reestr_window_pieces.h"

#include "platform/richdoc/document.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

namespace {

// ---- the small pictures of field types, page orientation and output format, drawn here at 16 pixels

QPixmap Canvas(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p);
    p.end();
    pm.setDevicePixelRatio(2);
    return pm;
}

// A sheet of paper (tall or wide) with its folded corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill) {
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 3, r.top());
    page.lineTo(r.right(), r.top() + 3);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(fill);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void TextLines(QPainter& p, double left, double top, double width, int lines, const QColor& colour) {
    p.setPen(QPen(colour, 1));
    for (int i = 0; i < lines; ++i) {
        const double w = i % 3 == 2 ? width * 0.6 : width;
        p.drawLine(QPointF(left, top + i * 2.5), QPointF(left + w, top + i * 2.5));
    }
}

}  // namespace

namespace reestrwindow {

// A picture of a field or column type by its letter: a calculator for numbers, lines of text for characters, a
// calendar for dates (with a clock for date and time), a ticked box for logicals, a page for memo and hypertext.
QIcon TypePicture(const QString& letter) {
    const QString t = letter.trimmed().toUpper();
    return QIcon(Canvas([&](QPainter& p) {
        if (t == u"N") {
            p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
            p.setBrush(QColor(0xD8, 0xDC, 0xE4));
            p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
            p.setBrush(QColor(0xB5, 0xE3, 0xB0));
            p.drawRect(QRectF(4.5, 2.5, 7, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x44, 0x44, 0x44));
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) p.drawRect(QRectF(4.5 + col * 2.5, 7.5 + row * 2.5, 1.6, 1.6));
        } else if (t == u"C") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xFF, 0xFF));
            p.drawRect(QRectF(1, 2, 14, 12));
            TextLines(p, 2.5, 4.5, 11, 4, QColor(0x1F, 0x4E, 0x9C));
        } else if (t == u"D" || t == u"DT") {
            p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xD0, 0x3B, 0x3B));
            p.drawRect(QRectF(2, 3, 12, 3));
            p.setBrush(QColor(0x55, 0x55, 0x55));
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col) p.drawRect(QRectF(3.5 + col * 2.6, 7.5 + row * 2.2, 1.4, 1.2));
            if (t == u"DT") {
                p.setPen(QPen(QColor(0x1F, 0x4E, 0x9C), 1));
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
                p.drawLine(QPointF(12, 12), QPointF(12, 9.8));
                p.drawLine(QPointF(12, 12), QPointF(13.8, 12));
            }
        } else if (t == u"L") {
            p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
            p.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
        } else if (t == u"G" || t == u"T" || t == u"M") {
            Sheet(p, QRectF(2.5, 0.5, 11, 15), Qt::white);
            TextLines(p, 4.5, 4.5, 7, 4, QColor(0x88, 0x55, 0x00));
        }
    }));
}

// A page upright or on its side.
QIcon OrientationPicture(bool landscape) {
    return QIcon(Canvas([&](QPainter& p) {
        const QRectF r = landscape ? QRectF(0.5, 3.5, 15, 10) : QRectF(3.5, 0.5, 10, 15);
        Sheet(p, r, Qt::white);
        TextLines(p, r.left() + 2, r.top() + 3, r.width() - 5, landscape ? 3 : 4, QColor(0x77, 0x77, 0x77));
    }));
}

// A text document (blue lines) or a workbook (a green grid).
QIcon FormatPicture(bool excel) {
    return QIcon(Canvas([&](QPainter& p) {
        Sheet(p, QRectF(2.5, 0.5, 11, 15), Qt::white);
        if (!excel) {
            TextLines(p, 4.5, 4.5, 7, 4, QColor(0x1F, 0x4E, 0x9C));
            return;
        }
        p.setPen(QPen(QColor(0x21, 0x73, 0x46), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 4.5, 7, 9));
        for (double y : {7.5, 10.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 13.5));
    }));
}

QColor ColorOf(int value) { return richdoc::FromColorValue(quint32(value)); }

void PaintButton(QToolButton* b, int color) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; min-width: 40px; }")
                         .arg(ColorOf(color).name()));
}

QSpinBox* Spin(int lo, int hi, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

}  // namespace reestrwindow

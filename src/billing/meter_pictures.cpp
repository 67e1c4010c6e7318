/*
 * Supplies the small pictures of the meter windows. Toolbar commands are looked up in a fixed
 * table and handed to DocIcon as a theme name with a short text, while the state disc and the
 * direction arrow are painted on transparent pixmaps anew at each call.
 */
#include "billing/meter_pictures.h"

#include "reports/doc_icons.h"

#include <QPainter>
#include <QPainterPath>

QIcon MeterToolPicture(const QString& command) {
    static const struct {
        const char* command;
        const char* theme;
        const char* text;
    } kPictures[] = {{"new", "document-new", "+"},           {"edit", "document-properties", "E"},
                     {"delete", "edit-delete", "x"},         {"report", "document-print-preview", "R"},
                     {"up", "go-up", "\u2191"},              {"down", "go-down", "\u2193"},
                     {"warning", "dialog-warning", "!"}};
    for (const auto& p : kPictures)
        if (command == QLatin1String(p.command)) return DocIcon(QLatin1String(p.theme), QString::fromUtf8(p.text));
    // A command outside the table still gets an icon request: no theme name and its first letter
    // in upper case, so "print" passes "P".
    return DocIcon(QString(), command.left(1).toUpper());
}

QPixmap MeterStatePicture(bool working) {
    QPixmap pixmap(14, 14);
    // A new QPixmap has undefined pixels; without this fill the corners around the disc could show
    // garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(working ? QColor(0x2e, 0x7d, 0x32) : QColor(0x75, 0x75, 0x75), 1));
    p.setBrush(working ? QColor(0x66, 0xbb, 0x6a) : QColor(0xbd, 0xbd, 0xbd));
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    if (!working) {
        p.setPen(QPen(QColor(0x42, 0x42, 0x42), 2));
        p.drawLine(QPointF(4, 7), QPointF(10, 7));
    }
    return pixmap;
}

QPixmap MeterDirectionPicture(bool backward) {
    QPixmap pixmap(18, 19);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(backward ? QColor(0xc6, 0x28, 0x28) : QColor(0x15, 0x65, 0xc0));
    QPainterPath arrow;
    if (backward) {
        arrow.moveTo(2, 9.5);
        arrow.lineTo(9, 3);
        arrow.lineTo(9, 7);
        arrow.lineTo(16, 7);
        arrow.lineTo(16, 12);
        arrow.lineTo(9, 12);
        arrow.lineTo(9, 16);
    } else {
        // Mirrors the left arrow about x = 9: each x becomes 18 - x, so the tip at 2 moves to 16.
        // Change both outlines together.
        arrow.moveTo(16, 9.5);
        arrow.lineTo(9, 3);
        arrow.lineTo(9, 7);
        arrow.lineTo(2, 7);
        arrow.lineTo(2, 12);
        arrow.lineTo(9, 12);
        arrow.lineTo(9, 16);
    }
    arrow.closeSubpath();
    p.drawPath(arrow);
    return pixmap;
}

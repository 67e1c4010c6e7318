// The labels of a launcher window: an optional icon and a text that may be rotated, hot tracking under the mouse,
// the pressed look in run mode and the presses the design mode handles.
#include "windows/launcher_window.h"

#include "common/files_helpers.h"
#include "shell/program_icons.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// The margin on both sides plus kGrow adds 2 * 3 + 6 = 12 pixels to each dimension: content of 100
// x 16 makes a label of 112 x 28.
constexpr int kMargin = 3;   // between the frame and the content
constexpr int kGrow = 6;     // a label grows by this much beyond its content
constexpr int kIconGap = 4;  // between the icon and the text

}  // namespace

TLauncherLabel::TLauncherLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TLauncherLabel::SetText(const QString& text) {
    text_ = text;
    update();
}

void TLauncherLabel::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(hint);
}

// A list size of 0 or less means no image and forces the index to -1; a negative index with a
// positive size keeps the size but leaves the picture null. Like the text and angle setters this
// only repaints, so the caller has to run AdjustToContent to get the new size.
void TLauncherLabel::SetImage(int listSize, int index) {
    listSize_ = listSize;
    imageIndex_ = listSize > 0 ? index : -1;
    picture_ = listSize > 0 && index >= 0 ? ProgramIcon(index, listSize) : QPixmap();
    update();
}

void TLauncherLabel::SetAngle(int degrees) {
    angle_ = degrees;
    update();
}

void TLauncherLabel::SetColors(int color, int fontColor) {
    color_ = color;
    fontColor_ = fontColor;
    update();
}

void TLauncherLabel::SetHotTrack(bool on, bool runMode) {
    hotTrack_ = on;
    runMode_ = runMode;
    if (on && runMode) setCursor(Qt::PointingHandCursor);
}

// Measures the upright box that encloses the turned text. Text of 100 x 20 at 30 degrees needs
// ceil(86.6 + 10) = 97 by ceil(50 + 17.3) = 68. An empty text still counts as one line high.
QSize TLauncherLabel::TextSize() const {
    const QFontMetrics fm(font());
    const QStringList lines = text_.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    if (angle_ % 360 == 0) return {w, h};
    const double a = qDegreesToRadians(static_cast<double>(angle_));
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    return {static_cast<int>(std::ceil(w * c + h * s)), static_cast<int>(std::ceil(w * s + h * c))};
}

QSize TLauncherLabel::ContentSize() const {
    const QSize text = TextSize();
    if (picture_.isNull()) return text;
    const QSize icon = picture_.deviceIndependentSize().toSize();
    return {icon.width() + (text_.isEmpty() ? 0 : kIconGap) + text.width(), std::max(icon.height(), text.height())};
}

void TLauncherLabel::AdjustToContent() { resize(ContentSize() + QSize(2 * kMargin + kGrow, 2 * kMargin + kGrow)); }

void TLauncherLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts one-pixel lines on pixel centres, and the larger cut at the right and
    // bottom leaves room for the shadow, which is drawn one pixel further down and right.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -1.5, -1.5);
    if (const QColor back = TColorToQColor(color_); color_ != -1 && back.isValid()) {
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        p.fillPath(path, back);
    }
    const bool lit = hotTrack_ && hot_ && isEnabled();
    if (lit) {
        // The hot frame with a one-pixel shadow.
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.drawRoundedRect(box.translated(1, 1), 2, 2);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(box, 2, 2);
    }
    const QSize content = ContentSize();
    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Centres icon and text as one block; content wider than the area starts at its left edge
    // instead of left of it.
    int x = area.left() + std::max(0, (area.width() - content.width()) / 2);
    if (!picture_.isNull()) {
        const QSize icon = picture_.deviceIndependentSize().toSize();
        p.drawPixmap(x, area.top() + (area.height() - icon.height()) / 2, picture_);
        x += icon.width() + (text_.isEmpty() ? 0 : kIconGap);
    }
    QFont f = font();
    if (lit) f.setUnderline(true);
    p.setFont(f);
    const QColor fore = TColorToQColor(fontColor_);
    p.setPen(fontColor_ != -1 && fore.isValid() ? fore : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                                             QPalette::WindowText));
    const QSize text = TextSize();
    const QRect textBox(x, area.top() + (area.height() - text.height()) / 2, text.width(), text.height());
    if (angle_ % 360 == 0) {
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text_);
        return;
    }
    // Rotated text turns about the centre of its box, counter-clockwise as the angle grows.
    const QFontMetrics fm(f);
    // The text size taken above is that of the turned box, so the upright width and height are
    // measured again for drawing.
    const QStringList lines = text_.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    // The translation has to come before the rotation, otherwise the text would swing about the
    // widget's corner. QPainter turns clockwise for positive degrees, hence the minus sign.
    p.translate(textBox.center() + QPointF(0.5, 0.5));
    p.rotate(-angle_);
    p.drawText(QRectF(-w / 2.0, -h / 2.0, w, h), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void TLauncherLabel::enterEvent(QEnterEvent* event) {
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void TLauncherLabel::leaveEvent(QEvent* event) {
    hot_ = false;
    // Leaving ends a press without a click. Each press shifts the label once by (-1, -1), and
    // pressed_ makes sure that either this or the release takes the shift back, not both.
    if (pressed_) {
        pressed_ = false;
        move(pos() + QPoint(1, 1));
    }
    update();
    QWidget::leaveEvent(event);
}

void TLauncherLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (runMode_) {
        if (hotTrack_ && !pressed_) {
            pressed_ = true;
            move(pos() - QPoint(1, 1));  // the pressed look
        }
        return;
    }
    // Design mode reports the position in screen coordinates, which do not shift when the label
    // itself is moved.
    emit Pressed(event->modifiers(), event->globalPosition().toPoint());
}

void TLauncherLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !runMode_) return QWidget::mouseReleaseEvent(event);
    if (!pressed_) return;
    // The state and the place are restored before Clicked goes out, so a handler finds the label
    // where it belongs.
    pressed_ = false;
    move(pos() + QPoint(1, 1));
    if (hotTrack_ && rect().contains(event->position().toPoint())) emit Clicked();
}

// The base handler calls mousePressEvent, so in design mode DoubleClicked is followed by another
// Pressed, and in run mode the second press of a double click can give a second Clicked.
void TLauncherLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!runMode_) emit DoubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void TLauncherLabel::changeEvent(QEvent* event) {
    // Covers fonts inherited from the window as well as the label's own, so no caller has to
    // resize after either.
    if (event->type() == QEvent::FontChange) AdjustToContent();
    QWidget::changeEvent(event);
}

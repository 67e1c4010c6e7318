/*
 * Paints imitations of form controls for a design surface: a title bar, a dotted panel, a bevel, a
 * label at an angle and an input field, along with small pictures for a palette of control kinds.
 * Each widget keeps what it was given, such as a text, a style or an angle, and its paint handler
 * draws from that and the current palette, with no real control behind it. MakeInert covers the
 * other case, a real control that should not react. Sizes and offsets are fixed pixel counts, so
 * the parts of each drawing have to be changed together.
 */
#include "designers/designer_standins.h"

#include "common/files_helpers.h"
#include "common/icon_names.h"
#include "shell/program_icons.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

// ---- title bar

TDesignTitleBar::TDesignTitleBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(formdesign::kTitleHeight);
    setAutoFillBackground(false);
}

void TDesignTitleBar::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TDesignTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor base = palette().color(QPalette::Highlight);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, base.darker(120));
    g.setColorAt(1, base.lighter(140));
    p.fillRect(rect(), g);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::HighlightedText));
    // Three buttons at a pitch of 19 and 6 pixels to spare make 63. In a bar 300 wide they start
    // at x 237, 256 and 279, the last moved 4 further to set close apart, and the caption gets the
    // 229 pixels from x 4.
    const int buttons = 3 * 19 + 6;
    p.drawText(QRect(4, 0, width() - buttons - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    // Minimise, maximise and close: drawn only.
    for (int i = 0; i < 3; ++i) {
        const QRect r(width() - buttons + i * 19 + (i == 2 ? 4 : 0), 5, 16, 14);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(palette().color(QPalette::Button));
        // drawRect with a one pixel pen paints one pixel more than the given width and height, so
        // the rectangle is made smaller to stay within 16 by 14.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.5));
        // The glyph area, 7 by 7 pixels inside the button: a line at its bottom, its outline or
        // its two diagonals.
        const QRect in = r.adjusted(4, 3, -5, -4);
        if (i == 0) p.drawLine(in.left(), in.bottom(), in.right(), in.bottom());
        if (i == 1) p.drawRect(in);
        if (i == 2) {
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        }
    }
}

// ---- dot grid

TDotGridPanel::TDotGridPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TDotGridPanel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const QRect r = e->rect();
    // Only the area to repaint is drawn, but the start is rounded down to a multiple of Step so
    // that the dots stay on one grid through partial repaints. With a Step of 8, say, and an area
    // starting at 21, the rows begin at 16; starting at 21 itself would shift the dots.
    for (int y = (r.top() / Step) * Step; y <= r.bottom(); y += Step)
        for (int x = (r.left() / Step) * Step; x <= r.right(); x += Step) p.drawPoint(x, y);
}

// ---- bevel

TBevelStandIn::TBevelStandIn(const QString& style, QWidget* parent)
    : QWidget(parent), style_(FrameStyleByName(style)) {}

void TBevelStandIn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (style_ == 0) {  // flat
        p.setPen(dark);
        p.drawRect(r);
    } else if (style_ == 1) {  // flat, rounded corners
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(dark);
        // The half pixel puts the line on pixel centres, as antialiasing would otherwise spread it
        // over two rows of pixels.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else {  // groove: a dark line with a light one inside
        // Any style number other than 0 and 1 ends here. The two outlines are one pixel apart: in
        // a widget 100 wide the dark one runs from x 0 to 98 and the light one from 1 to 99,
        // painted second so that it wins where they cross.
        p.setPen(dark);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(light);
        p.drawRect(r.adjusted(1, 1, 0, 0));
    }
}

// ---- label with an angle

TAngleLabel::TAngleLabel(const QString& text, int angle, QWidget* parent)
    : QWidget(parent), text_(text), angle_(angle) {
    // Turned text leaves the corners of the widget empty; this lets what lies behind show through
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
}

// The size of the upright box around the turned text. Text of 100 by 20 at 90 degrees gives 20 by
// 100, and with the 2 spare pixels 22 by 102; at 45 degrees both sides come to 84.85, cut to 84,
// so 86 by 86. The spare pixels also cover the fraction the cast drops.
QSize TAngleLabel::sizeHint() const {
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text_);
    // Full turns such as 360 or -360 count as upright. The minimum of 8 pixels by one line keeps a
    // label with empty text from shrinking to nothing.
    if (angle_ % 360 == 0) return r.size().expandedTo(QSize(8, fontMetrics().height()));
    const double a = angle_ * M_PI / 180.0;
    const int w = static_cast<int>(std::abs(r.width() * std::cos(a)) + std::abs(r.height() * std::sin(a)));
    const int h = static_cast<int>(std::abs(r.width() * std::sin(a)) + std::abs(r.height() * std::cos(a)));
    return QSize(w + 2, h + 2);
}

void TAngleLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    if (angle_ % 360 == 0) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
        return;
    }
    // Measured the same way as in sizeHint, so the turned text fits a widget of that size.
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text_);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The origin moves to the middle first and the turn follows, so the text turns about the
    // widget's centre; the text box below is centred on that origin. The angle is negated because
    // QPainter turns clockwise, which makes positive angles run counter-clockwise.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-angle_);
    p.drawText(QRect(-r.width() / 2, -r.height() / 2, r.width(), r.height()), Qt::AlignLeft | Qt::AlignTop, text_);
}

// ---- inert input

TInertInput::TInertInput(const QString& text, const formdesign::TInputLook& look, QWidget* parent)
    : QWidget(parent), text_(text), look_(look) {}

namespace {

// One drawn button of an input at Rect: its glyph by kind.
void DrawInputButton(QPainter& p, const QRect& r, formdesign::TInputButton kind, const QPalette& pal) {
    using formdesign::TInputButton;
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(pal.color(QPalette::Button));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::ButtonText));
    p.setBrush(pal.color(QPalette::ButtonText));
    const QPoint c = r.center();
    switch (kind) {
    case TInputButton::Lookup:
        // Three small dots, 3 pixels apart, centred a little below the middle.
        for (int i = -1; i <= 1; ++i) p.drawRect(c.x() + i * 3, c.y() + 2, 1, 1);
        break;
    case TInputButton::Folder:
        p.setBrush(QColor(0xE8, 0xC0, 0x50));
        p.drawRect(c.x() - 5, c.y() - 3, 10, 7);
        break;
    case TInputButton::UpDown: {
        // The line splits the button into an upper and a lower half, each with a triangle pointing
        // away from it.
        p.drawLine(r.left(), c.y(), r.right(), c.y());
        const QPoint up[3] = {{c.x() - 3, c.y() - 2}, {c.x() + 3, c.y() - 2}, {c.x(), c.y() - 5}};
        const QPoint down[3] = {{c.x() - 3, c.y() + 2}, {c.x() + 3, c.y() + 2}, {c.x(), c.y() + 5}};
        p.drawPolygon(up, 3);
        p.drawPolygon(down, 3);
        break;
    }
    case TInputButton::Calendar:
        p.setBrush(Qt::white);
        p.drawRect(c.x() - 5, c.y() - 4, 10, 9);
        // The red strip is 11 wide against 10 for the sheet because fillRect covers exactly its
        // width, while the outline of drawRect adds a pixel.
        p.fillRect(c.x() - 5, c.y() - 4, 11, 3, QColor(0xC0, 0x30, 0x30));
        break;
    case TInputButton::DropDown: {
        const QPoint tri[3] = {{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 3}};
        p.drawPolygon(tri, 3);
        break;
    }
    case TInputButton::None:
        break;
    }
}

}  // namespace

void TInertInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With a clear mark the field itself starts 18 pixels further right. For a width of 120 the
    // box runs from x 18 to 119, its button from 100 to 117 and the text from 22 to 97.
    const int clear = look_.Clear ? 18 : 0;
    QRect box = rect().adjusted(clear, 0, 0, 0);
    QStyleOptionFrame opt;
    opt.initFrom(this);
    // Must follow initFrom, which sets the rectangle to the whole widget and would draw the frame
    // around the clear mark too.
    opt.rect = box;
    opt.lineWidth = 1;
    opt.state |= QStyle::State_Sunken;
    // The style primitive draws the frame, so the background is filled first.
    p.fillRect(box, palette().color(QPalette::Base));
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &opt, &p, this);
    // The button takes at most half the box: a box 20 wide gets a button of 10 and keeps room for
    // some text. With no button the width is 0 and the text may use that space.
    const int bw = look_.Button == formdesign::TInputButton::None ? 0 : std::min(18, box.width() / 2);
    if (bw > 0) DrawInputButton(p, QRect(box.right() - bw - 1, box.top() + 2, bw, box.height() - 4), look_.Button,
                                palette());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(box.adjusted(4, 0, -bw - 4, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    if (clear > 0) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(QRect(0, 0, clear, height()), Qt::AlignCenter, QStringLiteral("×"));
    }
}

// The control itself still receives the mouse, while its children let it through, so a click on an
// inner part arrives at the control. The search covers children at every depth, but only those
// that exist at the time of the call.
void MakeInert(QWidget* control) {
    control->setFocusPolicy(Qt::NoFocus);
    for (QWidget* w : control->findChildren<QWidget*>()) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
    }
}

// ---- palette pictures

QPixmap PalettePicture(formdesign::TPaletteKind kind) {
    using formdesign::TPaletteKind;
    const char* named = nullptr;
    switch (kind) {
    case TPaletteKind::Panel: named = "Panel"; break;
    case TPaletteKind::Label: named = "Label"; break;
    case TPaletteKind::Frame: named = "Bevel"; break;
    case TPaletteKind::Image: named = "Picture"; break;
    case TPaletteKind::Button: named = "Button"; break;
    case TPaletteKind::EditDate: named = "Calendar"; break;
    case TPaletteKind::HiperText: named = "MsWord"; break;
    case TPaletteKind::PeriodDates: named = "Date"; break;
    case TPaletteKind::KeyRun: named = "Run"; break;
    default: break;
    }
    // When the program has no picture for the name, the code goes on to draw one. These kinds have
    // no case in the second switch, so they end up as the plain square.
    if (named) {
        const QPixmap icon = ProgramIcon(NameIcoToIndex(QLatin1String(named)), 16);
        if (!icon.isNull()) return icon;
    }
    // The others are drawn: a small picture of the control.
    QPixmap pm(16, 16);
    // A new pixmap has undefined content; without the fill, leftovers would show around the
    // drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink(0x30, 0x30, 0x60);
    p.setPen(ink);
    switch (kind) {
    case TPaletteKind::LabelHtml:
        p.setFont(QFont(QStringLiteral("Sans"), 6, QFont::Bold));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("<A>"));
        break;
    case TPaletteKind::Line:
        // A diagonal with two short strokes at its lower right end, forming an arrow.
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(2, 2, 13, 13);
        p.drawLine(13, 13, 13, 8);
        p.drawLine(13, 13, 8, 13);
        break;
    case TPaletteKind::Edit:
    case TPaletteKind::EditNumeric:
    case TPaletteKind::SpinEdit:
    case TPaletteKind::ComboBox:
        // Four kinds share this box and differ in the sample text; the combo box and the spin edit
        // also get a dark bar at the right in place of a button.
        p.setBrush(Qt::white);
        p.drawRect(0, 4, 15, 8);
        p.setFont(QFont(QStringLiteral("Sans"), 5));
        p.drawText(QRect(1, 4, 11, 8), Qt::AlignCenter,
                   kind == TPaletteKind::Edit ? QStringLiteral("ab")
                   : kind == TPaletteKind::EditNumeric ? QStringLiteral("1.2")
                                                       : QStringLiteral("12"));
        if (kind == TPaletteKind::ComboBox || kind == TPaletteKind::SpinEdit) p.fillRect(11, 6, 3, 5, ink);
        break;
    case TPaletteKind::CheckBox:
        p.setBrush(Qt::white);
        p.drawRect(2, 3, 10, 10);
        p.drawLine(4, 8, 6, 11);
        p.drawLine(6, 11, 11, 4);
        break;
    case TPaletteKind::EditRadio:
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(5, 5), 3.5, 3.5);
        p.drawEllipse(QPointF(5, 11.5), 3.5, 3.5);
        // Only the upper circle gets a filled dot, as the chosen one of the two.
        p.setBrush(ink);
        p.drawEllipse(QPointF(5, 5), 1.5, 1.5);
        p.drawLine(10, 5, 15, 5);
        p.drawLine(10, 12, 15, 12);
        break;
    case TPaletteKind::ListBox:
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 14, 14);
        // Gives four lines, at y 4, 7, 10 and 13.
        for (int y = 4; y < 14; y += 3) p.drawLine(3, y, 12, y);
        break;
    case TPaletteKind::Table:
        p.setBrush(Qt::white);
        p.drawRect(0, 1, 15, 13);
        p.drawLine(0, 5, 15, 5);
        p.drawLine(0, 9, 15, 9);
        p.drawLine(6, 1, 6, 14);
        break;
    case TPaletteKind::CheckTree:
        p.drawLine(3, 2, 3, 13);
        p.drawLine(3, 7, 7, 7);
        p.drawLine(3, 13, 7, 13);
        p.setBrush(Qt::white);
        p.drawRect(8, 5, 5, 5);
        p.drawRect(8, 11, 4, 4);
        break;
    default:
        // A plain square for each kind without a drawing of its own, so the result is never an
        // empty picture.
        p.drawRect(1, 1, 13, 13);
        break;
    }
    return pm;
}

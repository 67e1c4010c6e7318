// gen_icons: draws the program's standard icon sets, "Ico16", "Ico24" and "Ico32": one strip of square icons per size, one
// icon per position of the icon-name table (common/icon_names.h), unnamed positions left transparent.
//
// Most glyphs are the symbolic icons of the Adwaita icon theme (Debian package adwaita-icon-theme; licence
// CC-BY-SA 3.0 or LGPL-3, see /usr/share/doc/adwaita-icon-theme/copyright), tinted in our colours; the glyphs the
// theme lacks (meters, money, bar code, stamp, designer pieces) and every badge are drawn here. The result is
// committed: src/shell/icons/ico16.png, ico24.png and ico32.png (the program's built-in set) and the `ico` rows of
// db/work_db.sql between the markers "-- icon sets begin" and "-- icon sets end".
//
// Usage: gen_icons <theme folder, e.g. /usr/share/icons/Adwaita> <source tree>
#include "common/icon_names.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// None is the default of Glyph::badge and makes DrawBadge return at once. A new value needs a case
// in DrawBadge's switch and, unless green suits it, a branch in its choice of fill.
enum Badge { None, Plus, Minus, List, Ok, Gear, Word };

// One row of the table below. Strip uses position as the cell number in the strip and the start of
// source to choose between DrawGlyph and a theme picture.
struct Glyph {
    int position;
    const char* source;  // "actions/document-new" of the theme, or "draw:<name>"
    QRgb color;
    // The default lets a row without a badge stop after its colour.
    Badge badge = None;
};

// The values are 0xAARRGGBB with full alpha. Strip passes them through QColor::fromRgba, which
// honours the alpha byte, so a lower one here would give a translucent glyph.
constexpr QRgb Blue = 0xff1c71d8, Dark = 0xff3d3846, Green = 0xff26a269, Red = 0xffc01c28, Orange = 0xffe66100,
               Amber = 0xffc88800, Purple = 0xff813d9c, Teal = 0xff16868a, Brown = 0xff865e3c, Grey = 0xff77767b;

// The order of rows is free, since each is placed by its position. Numbers left out, such as 25,
// 26 and 36, keep an empty cell; two rows with one position would be painted over each other. A
// position must be below kIconCount, or the drawing falls outside the strip and is clipped.
const Glyph kGlyphs[] = {
    {0, "actions/document-new", Blue},          {1, "actions/document-open", Amber},
    {2, "actions/edit-delete", Red},            {3, "actions/edit-find", Blue},
    {4, "draw:funnel", Teal},                   {5, "mimetypes/x-office-document", Blue},
    {6, "mimetypes/x-office-address-book", Brown}, {7, "legacy/system-users", Purple},
    {8, "places/user-home", Orange},            {9, "draw:tag", Green},
    {10, "mimetypes/x-office-calendar", Red},   {11, "draw:money", Green, Plus},
    {12, "draw:meter", Teal, Plus},             {13, "draw:meter", Teal, List},
    {14, "draw:money", Green, List},            {15, "actions/view-refresh", Orange, List},
    {16, "legacy/help-browser", Blue},          {17, "actions/view-refresh", Orange, Plus},
    {18, "status/starred", Amber},              {19, "emblems/emblem-synchronizing", Green},
    {20, "draw:barcode", Dark},                 {21, "draw:sigma", Purple},
    {22, "status/appointment-soon", Teal},      {23, "actions/edit-copy", Blue},
    {24, "actions/object-select", Green},       {27, "categories/preferences-system", Dark},
    {28, "legacy/web-browser", Blue},           {29, "draw:cascade", Dark},
    {30, "ui/window-minimize", Dark},           {31, "actions/view-fullscreen", Dark},
    {32, "actions/process-stop", Red},          {33, "draw:tilevert", Dark},
    {34, "status/system-lock-screen", Amber},   {35, "legacy/accessories-calculator", Dark},
    {37, "actions/view-reveal", Blue},          {38, "actions/document-edit", Orange},
    {39, "places/folder", Amber},               {40, "status/folder-open", Amber},
    {41, "actions/go-next", Blue},              {42, "actions/go-last", Blue},
    {43, "actions/view-sort-descending", Dark}, {44, "actions/list-add", Green},
    {45, "actions/go-jump", Blue},              {46, "actions/list-remove", Red},
    {47, "actions/document-save", Blue},        {48, "actions/document-properties", Dark},
    {49, "actions/tab-new", Green},             {50, "draw:tab", Red, Minus},
    {51, "draw:panel", Dark},                   {52, "actions/insert-text", Dark},
    {53, "draw:bevel", Dark},                   {54, "actions/insert-image", Teal},
    {55, "mimetypes/x-office-document", Blue, Word}, {56, "actions/view-app-grid", Green, Plus},
    {57, "draw:button", Dark},                  {59, "actions/go-first", Blue},
    {62, "emblems/emblem-ok", Green},           {66, "actions/document-print", Dark},
    {67, "emblems/emblem-default", Green},      {68, "actions/media-playback-stop", Grey},
    {69, "draw:columns", Dark},                 {74, "actions/system-log-out", Red},
    {75, "legacy/system-users", Purple, Ok},    {76, "emblems/emblem-system", Dark},
    {77, "actions/go-previous", Blue},          {78, "actions/go-next", Blue},
    {79, "actions/go-down", Blue},              {80, "actions/go-up", Blue},
    {81, "legacy/preferences-system-time", Teal}, {82, "devices/video-display", Dark},
    {83, "status/avatar-default", Purple},      {84, "draw:stamp", Red},
    {85, "actions/media-playback-start", Green}, {86, "emblems/emblem-favorite", Red},
    {88, "draw:group", Purple},                 {89, "actions/view-app-grid", Dark},
    {90, "actions/view-restore", Dark},         {91, "actions/open-menu", Purple},
    {92, "legacy/accessories-calculator", Purple, Gear}, {93, "mimetypes/x-office-document", Purple, Gear},
    {94, "draw:database", Purple},              {95, "actions/document-page-setup", Purple},
    {96, "mimetypes/image-x-generic", Purple},  {97, "draw:noicon", Grey},
};

// A theme icon as a mask of the size: its own picture of that size, else a larger one scaled down.
QImage ThemeMask(const QString& theme, const QString& name, int size) {
    // The order is the preference: the exact size, its double, then 32 and 48. For 24 this tries
    // 24, 48, 32 and 48 again; a repeated size costs no more than another failed lookup.
    for (int s : {size, size * 2, 32, 48}) {
        // One arg(s) fills both places of %2. For size 16 and "actions/document-new" the path ends
        // in 16x16/actions/document-new-symbolic.symbolic.png.
        const QString file = QStringLiteral("%1/%2x%2/%3-symbolic.symbolic.png").arg(theme).arg(s).arg(name);
        QImage img;
        // A picture that exists but cannot be decoded is passed over like a missing one, and the
        // next size is tried.
        if (QFile::exists(file) && img.load(file)) {
            // Premultiplied pixels let the smooth scaling below average edge pixels without
            // pulling in the colour of transparent neighbours.
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The result is size by size whatever the proportions of the source. Strip draws it at
            // the corner of the cell without clipping, so a wider picture would run into the next
            // icon.
            return s == size ? img : img.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // A missing picture does not stop the run: the caller gets a null image, skips the glyph and
    // leaves its cell with at most a badge.
    fprintf(stderr, "gen_icons: no picture of %s\n", qPrintable(name));
    return {};
}

// Takes the shape from the alpha of the mask and the colour from the argument; the mask's own
// colours are lost. A mask pixel with alpha 128 tinted Blue becomes blue at alpha 128, so soft
// edges survive.
QImage Tint(const QImage& mask, QColor color) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the composition below reads the alpha already
    // there.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, mask);
    // SourceIn multiplies the fill by the alpha already in the picture, so the mask has to be
    // drawn before the mode is switched. With the default mode the fill would give a solid square.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// Our own glyphs, drawn on a 16-unit grid scaled to the size.
void DrawGlyph(QPainter& p, const QString& name, QColor c) {
    // Pen widths are in grid units and grow with the painter's scale: 1.4 is 1.4 pixels at size 16
    // and 2.8 at size 32.
    const QPen line(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen thin(c, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // The line pen and no brush are the starting state of each branch below. Branches change them
    // freely, because Strip restores the painter afterwards.
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    QColor light = c;
    // Alpha 70 of 255 makes a fill of about 27 percent, so the body of a glyph stays paler than
    // its outline in the same colour.
    light.setAlpha(70);
    // The names are those after "draw:" in kGlyphs. A name matching no branch draws nothing and
    // gives no message, so a new one needs both a row and a branch.
    if (name == u"funnel") {
        QPainterPath f;
        f.moveTo(1.5, 2);
        f.lineTo(14.5, 2);
        f.lineTo(9.5, 8);
        f.lineTo(9.5, 14);
        f.lineTo(6.5, 12);
        f.lineTo(6.5, 8);
        f.closeSubpath();
        p.setBrush(light);
        p.drawPath(f);
    } else if (name == u"tag") {
        QPainterPath t;
        t.moveTo(1.5, 2);
        t.lineTo(8, 2);
        t.lineTo(14.5, 8.5);
        t.lineTo(8.5, 14.5);
        t.lineTo(1.5, 8);
        t.closeSubpath();
        p.setBrush(light);
        p.drawPath(t);
        p.setBrush(c);
        p.drawEllipse(QPointF(5, 5.5), 1.2, 1.2);
    } else if (name == u"money") {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(0.8, 3.5, 14.4, 8.5), 1, 1);
        p.drawEllipse(QPointF(8, 7.75), 2.3, 2.3);
        p.setPen(thin);
        p.drawLine(QPointF(3, 6), QPointF(3, 9.5));
        p.drawLine(QPointF(13, 6), QPointF(13, 9.5));
    } else if (name == u"meter") {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
        p.setBrush(Qt::white);
        p.setPen(thin);
        p.drawRect(QRectF(3, 4.5, 10, 4));
        p.setPen(QPen(c, 1));
        // Four digit strokes at x 4.5, 6.9, 9.3 and 11.7, inside the white window that spans 3 to
        // 13.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4.5 + i * 2.4, 5.5), QPointF(4.5 + i * 2.4, 7.5));
        p.setBrush(c);
        p.drawEllipse(QPointF(8, 11.5), 1, 1);
    } else if (name == u"barcode") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Each pair is the left edge and the width of a bar. The last one ends at 14.2 + 0.8 = 15,
        // one unit short of the cell edge, like the first, which starts at 1.
        const double bars[][2] = {{1, 1}, {3, 0.6}, {4.5, 1.5}, {7, 0.6}, {8.5, 1}, {10.5, 1.6}, {13, 0.6}, {14.2, 0.8}};
        for (const auto& b : bars) p.drawRect(QRectF(b[0], 2, b[1], 12));
    } else if (name == u"sigma") {
        QFont f(QStringLiteral("Liberation Serif"));
        // The pixel size counts in grid units too, so the letter nearly fills the cell at each
        // strip size. The result depends on the fonts installed: Qt substitutes another family if
        // this one is absent.
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(0, -0.5, 16, 16), Qt::AlignCenter, QStringLiteral("Σ"));
    } else if (name == u"cascade" || name == u"tilevert" || name == u"panel" || name == u"tab") {
        p.setPen(thin);
        // Draws a white body and a title bar 2.5 units high. The opaque body hides what lies
        // beneath it, and the brush is left at the solid colour, so code after a call must set its
        // own.
        auto window = [&](QRectF r) {
            p.setBrush(Qt::white);
            p.drawRect(r);
            p.setBrush(c);
            p.drawRect(QRectF(r.left(), r.top(), r.width(), 2.5));
        };
        if (name == u"cascade") {
            window(QRectF(1.5, 1.5, 9, 7));
            // The second window has to come last: it covers the first where they overlap, from 5.5
            // to 10.5 across and 6.5 to 8.5 down.
            window(QRectF(5.5, 6.5, 9, 8));
        } else if (name == u"tilevert") {
            window(QRectF(1.5, 2.5, 6, 11));
            window(QRectF(8.5, 2.5, 6, 11));
        } else if (name == u"panel") {
            p.setBrush(light);
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
        } else {
            // This branch is "tab", the one name of the four not tested above. A name added to the
            // outer condition needs its own test before it, or it would be drawn as a tab.
            p.setBrush(light);
            QPainterPath t;
            t.moveTo(1.5, 14.5);
            t.lineTo(1.5, 4.5);
            t.lineTo(3, 3);
            t.lineTo(8, 3);
            t.lineTo(9.5, 6.5);
            t.lineTo(14.5, 6.5);
            t.lineTo(14.5, 14.5);
            t.closeSubpath();
            p.drawPath(t);
        }
    } else if (name == u"bevel") {
        p.setPen(QPen(c, 1));
        p.drawRect(QRectF(1.5, 3.5, 12, 9));
        // The white outline is the dark one moved by one unit right and down, and is painted
        // second so that it wins where they cross. The brush is still empty, so neither is filled.
        p.setPen(QPen(QColor(Qt::white), 1));
        p.drawRect(QRectF(2.5, 4.5, 12, 9));
    } else if (name == u"button") {
        p.setPen(thin);
        p.setBrush(light);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
        p.setPen(QPen(c, 1.2));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
    } else if (name == u"columns") {
        p.setPen(thin);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(c);
        p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
        p.drawLine(QPointF(5.8, 2.5), QPointF(5.8, 13.5));
        p.drawLine(QPointF(10.2, 2.5), QPointF(10.2, 13.5));
    } else if (name == u"stamp") {
        p.setBrush(light);
        p.drawEllipse(QPointF(8, 4.5), 3, 3);
        p.drawRect(QRectF(6.5, 7.5, 3, 3));
        p.drawRoundedRect(QRectF(2, 10.5, 12, 3), 1, 1);
        p.drawLine(QPointF(2, 15), QPointF(14, 15));
    } else if (name == u"group") {
        p.setPen(thin);
        p.setBrush(light);
        p.drawRect(QRectF(1.5, 1.5, 6, 6));
        p.drawRect(QRectF(8.5, 1.5, 6, 6));
        p.drawRect(QRectF(1.5, 8.5, 6, 6));
        p.setBrush(c);
        p.drawRect(QRectF(8.5, 8.5, 6, 6));
    } else if (name == u"database") {
        p.setBrush(light);
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(2.5, 3.5), QPointF(2.5, 12.5));
        p.drawLine(QPointF(13.5, 3.5), QPointF(13.5, 12.5));
        p.setBrush(Qt::white);
        // The white lid is drawn after the body and its sides, covering the straight top edge so
        // that the shape reads as a cylinder.
        p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 180 and spanning 180 gives the lower half of the ellipse, the visible front
        // of a disk.
        p.drawArc(QRectF(2.5, 6.5, 11, 4), 180 * 16, 180 * 16);
        p.drawArc(QRectF(2.5, 10.5, 11, 4), 180 * 16, 180 * 16);
    } else if (name == u"noicon") {
        p.setPen(QPen(c, 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    }
}

// Expects the painter at the corner of the cell and scaled to the 16-unit grid. It leaves its pen,
// brush and font set, relying on the caller's save and restore.
void DrawBadge(QPainter& p, Badge badge) {
    if (badge == None) return;
    // The square ends at 8.5 + 7.5 = 16, flush with the right and bottom of the cell; its centre,
    // from which the signs are measured, is (12.25, 12.25).
    const QRectF r(8.5, 8.5, 7.5, 7.5);
    // Plus and Ok have no branch of their own and take the final green.
    QColor fill = badge == Minus ? QColor(Red) : badge == List ? QColor(Dark) : badge == Gear ? QColor(Grey)
                : badge == Word ? QColor(Blue) : QColor(Green);
    // The white rim parts the disc from a glyph of similar colour beneath it.
    p.setPen(QPen(Qt::white, 0.8));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = r.center();
    switch (badge) {
    case Plus:
        p.drawLine(QPointF(c.x() - 2, c.y()), QPointF(c.x() + 2, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 2), QPointF(c.x(), c.y() + 2));
        break;
    case Minus:
        p.drawLine(QPointF(c.x() - 2, c.y()), QPointF(c.x() + 2, c.y()));
        break;
    case List:
        // A thinner pen than for the other signs, because three strokes share the disc: they lie
        // 1.6 apart, at y 10.65, 12.25 and 13.85, and at width 1.3 would almost touch.
        p.setPen(QPen(Qt::white, 0.9));
        for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(c.x() - 2, c.y() + i * 1.6), QPointF(c.x() + 2, c.y() + i * 1.6));
        break;
    case Ok:
        p.drawPolyline(QPolygonF({QPointF(c.x() - 2, c.y()), QPointF(c.x() - 0.5, c.y() + 1.5), QPointF(c.x() + 2, c.y() - 1.5)}));
        break;
    case Gear:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 1.3, 1.3);
        break;
    case Word: {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("W"));
        break;
    }
    default:
        break;
    }
}

// Paints the table into one row of cells, each glyph first and its badge over it, and returns the
// finished picture. Position 5 at size 24 starts at x = 120.
QImage Strip(const QString& theme, int size) {
    QImage strip(size * kIconCount, size, QImage::Format_ARGB32_Premultiplied);
    // This clears the undefined pixels of the new image and is also what leaves unused positions
    // transparent.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Glyph& g : kGlyphs) {
        // A warning and no more: the glyph is still drawn, so a table that has drifted from the
        // icon names shows up on stderr while the run goes on.
        if (IndexIcoToName(g.position).isEmpty()) fprintf(stderr, "gen_icons: position %d has no name\n", g.position);
        const QString source = QString::fromLatin1(g.source);
        // Each cell starts from the untouched painter. Without this pair the translations would
        // add up from row to row.
        p.save();
        p.translate(g.position * size, 0);
        // A badge takes the lower right corner: the glyph under it is drawn a little smaller.
        const double scale = size / 16.0;
        if (source.startsWith(u"draw:")) {
            // The inner pair undoes the scale and the pens of the glyph. Otherwise the scale set
            // for the badge would multiply with it: at size 32 the badge would be enlarged 4 times
            // instead of 2.
            p.save();
            p.scale(scale, scale);
            // mid(5) drops the five characters of "draw:".
            DrawGlyph(p, source.mid(5), QColor::fromRgba(g.color));
            p.restore();
        } else {
            // A theme mask already has the pixel size of the cell, so it is drawn before any
            // scaling.
            const QImage mask = ThemeMask(theme, source, size);
            if (!mask.isNull()) p.drawImage(0, 0, Tint(mask, QColor::fromRgba(g.color)));
        }
        p.scale(scale, scale);
        DrawBadge(p, g.badge);
        p.restore();
    }
    // Ends painting before the pixels are read for the conversion.
    p.end();
    // PNG stores colour not multiplied by alpha, hence the change from the premultiplied format
    // that suits painting.
    return strip.convertToFormat(QImage::Format_ARGB32);
}

QByteArray Png(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, Qt reads a low quality number as strong compression. The format is lossless, so the
    // pixels are the same at any setting.
    img.save(&buffer, "PNG", 9);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when the application object is built, so this has to come
    // first. It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed for drawing text into images. The object also removes Qt's own options from argc and
    // argv, which is why the count is checked after it.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: gen_icons <theme folder> <source tree>\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QDir tree(QString::fromLocal8Bit(argv[2]));
    // All three strips are complete in memory before the first file is touched, and the same bytes
    // go to the PNG files and to the script, so the two sets agree.
    const QByteArray png16 = Png(Strip(theme, 16)), png24 = Png(Strip(theme, 24)), png32 = Png(Strip(theme, 32));
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("ico16.png"), png16}, std::pair{QStringLiteral("ico24.png"), png24},
                                      std::pair{QStringLiteral("ico32.png"), png32}}) {
        QFile f(tree.filePath(QStringLiteral("src/shell/icons/") + name));
        // QFile does not create folders, so src/shell/icons must exist. A short write counts as a
        // failure; files written before it stay, and the script is then left as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            fprintf(stderr, "gen_icons: cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    // The `ico` rows of the creation script.
    const QString script = tree.filePath(QStringLiteral("db/work_db.sql"));
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    // Read as raw bytes without text mode, so everything outside the markers goes back exactly as
    // it was.
    QByteArray text = f.readAll();
    f.close();
    // The line feed belongs to the marker: a script with CR LF line ends would not match. Each
    // search takes the first occurrence.
    const QByteArray begin = "-- icon sets begin\n", end = "-- icon sets end\n";
    const qsizetype from = text.indexOf(begin), to = text.indexOf(end);
    // The second test also covers a missing end marker, since its -1 is below any valid start.
    if (from < 0 || to < from) {
        fprintf(stderr, "gen_icons: markers not found in %s\n", qPrintable(script));
        return 1;
    }
    // The images are written as hexadecimal literals, two digits a byte, so nothing in them needs
    // quoting. The ids are fixed at 1 to 3.
    const QByteArray rows =
        "-- Icon sets: PNG strips of square icons, one per position of the icon-name table (drawn by tools/gen_icons;\n"
        "-- most glyphs from the Adwaita icon theme, CC-BY-SA 3.0, see docs/icons.md).\n"
        "INSERT INTO `ico` (`id`, `alias`, `name`, `ico`, `date_ins`, `author`) VALUES\n"
        "  (1, 'Ico16', 'Иконки 16x16', 0x" + png16.toHex() + ", now(), 1),\n"
        "  (2, 'Ico24', 'Иконки 24x24', 0x" + png24.toHex() + ", now(), 1),\n"
        "  (3, 'Ico32', 'Иконки 32x32', 0x" + png32.toHex() + ", now(), 1);\n";
    // Both markers are kept and what lay between them is replaced, so the tool can be run again.
    // With the begin marker at offset 100 the first 119 bytes stay. The rows must contain neither
    // marker, or the next run would cut in the wrong place.
    text = text.left(from + begin.size()) + rows + text.mid(to);
    // Opening truncates the script, so it comes after the new text is fully built and the markers
    // are found.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return 1;
    printf("gen_icons: %lld + %lld + %lld bytes\n", static_cast<long long>(png16.size()), static_cast<long long>(png24.size()),
           static_cast<long long>(png32.size()));
    return 0;
}

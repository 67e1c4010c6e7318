/*
 * Independent helpers turn stored numbers and names into what Qt needs (paths, file filters,
 * colours, style codes, screen units) and do small jobs on files. Work paths are built from the
 * published session identity, so it has to be in place before they are asked for. Colours travel
 * as integers with red in the lowest byte, and named and "#RRGGBB" colours end in the same layout.
 * CopyFileRange and PrependLine throw EInOutError, while the other file helpers that can fail
 * report it in their result. Nothing is kept between calls except constant tables.
 */
#include "common/files_helpers.h"

#include "common/dates.h"
#include "common/interface_items.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/session_identity.h"
#include "common/text_helpers.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

// ---- User roles ----

namespace {
// The position in this list is the role level, so reordering the names changes what a stored level
// shows.
const char* const kRoles[] = {"Супер Администратор", "Администратор", "Бухгалтер-Кассир",
                              "Контролер",           "Юрист",         "Пользователь"};
}

// Levels outside 0..5 are clamped before the lookup: -3 shows the first role and 9 the last.
QString UserRoleName(int level) {
    if (level < 0) level = 0;
    if (level > 5) level = 5;
    return QString::fromUtf8(kRoles[level]);
}

// Replaces the list's contents and returns the highest level (5), not the number of names (6).
int FillUserRoles(QStringList& strings) {
    strings.clear();
    for (const char* role : kRoles) strings << QString::fromUtf8(role);
    return 5;
}

// ---- Folders and work files ----

QString SpecialFolder(int id) {
    if (id == 0) return appdirs::UserDataFolder();
    // The second entry of Qt's list for this location; value(1) gives an empty text when there are
    // fewer than two.
    if (id == 1) return QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(1);
    return QString();
}

// Worked out anew on each call, so the path follows the identity published at that moment.
QString DatabaseWorkFolder() {
    return SpecialFolder(0) + QLatin1Char('/') + SafeFileName(PublishedIdentity().DatabaseName);
}

// mkpath also creates missing parents and succeeds for a folder that exists, so repeated calls do
// no harm. The first failure ends the loop, and folders made before it stay.
bool CreateWorkFolders() {
    const QString base = DatabaseWorkFolder();
    for (const char* sub : {"Backup", "Cookies", "Work", "Txt", "FR"})
        if (!QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub))) return false;
    return true;
}

// The user id keeps users of one database apart. With base "list", user 7 and extension "txt" the
// name is "list_7.txt", and number 2 makes it "list_7_2.txt". The extension is passed without its
// dot.
QString TxtFilePath(const QString& base, const QString& ext, quint16 number) {
    QString path = DatabaseWorkFolder() + QStringLiteral("/Txt/") + SafeFileName(base) + QLatin1Char('_') +
                   QString::number(PublishedIdentity().UserId);
    if (number != 0) path += QLatin1Char('_') + QString::number(number);
    return path + QLatin1Char('.') + ext;
}

// ---- Files ----

qint64 FileSizeOf(const QString& fileName) {
    // -1 means the file could not be opened for reading, which callers can tell from 0 for an
    // empty file.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

// A negative offset counts as 0, and a size of 0 or less means up to the end. From a file of 100
// bytes, offset 90 and size 50 leave 10 bytes to copy. An offset past the end creates an empty
// destination. The source is opened first, so a missing source leaves an existing destination
// untouched.
qint64 CopyFileRange(const QString& source, const QString& dest, qint64 offset, qint64 size) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(source));
    const qint64 remaining = std::max<qint64>(0, in.size() - std::max<qint64>(0, offset));
    const qint64 count = (size <= 0 || size > remaining) ? remaining : size;
    QFile out(dest);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(dest));
    if (!in.seek(std::max<qint64>(0, offset))) throw EInOutError(QStringLiteral("Cannot read file \"%1\"").arg(source));
    qint64 copied = 0;
    while (copied < count) {
        // Pieces of at most 1 MiB keep memory use small for large files. An empty piece before
        // count is reached means a read error or a source that shrank; without the throw the loop
        // would never end.
        const QByteArray chunk = in.read(std::min<qint64>(count - copied, 1 << 20));
        if (chunk.isEmpty()) throw EInOutError(QStringLiteral("Cannot read file \"%1\"").arg(source));
        if (out.write(chunk) != chunk.size())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\"").arg(dest));
        copied += chunk.size();
    }
    return copied;
}

// The whole file is read into memory before anything is written. Only the new line is converted to
// code page 1251; the old bytes are carried over as they are. The result is the line's length in
// characters, without the line break.
int PrependLine(const QString& fileName, const QString& line) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    QByteArray rest = in.readAll();
    // Windows does not let a file be replaced while this handle holds it open, so it is closed
    // before the commit.
    in.close();
    // An unfinished last line is closed with a line break; an empty file stays empty and gets only
    // the new line.
    if (!rest.isEmpty() && !rest.endsWith('\n') && !rest.endsWith('\r')) rest += "\r\n";
    QSaveFile out(fileName);  // a temporary file beside the target, renamed over it on commit
    if (!out.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    out.write(codepage::ToCp1251(line) + "\r\n");
    out.write(rest);
    // QSaveFile remembers a failed write and then refuses to commit, so this one check covers both
    // writes above, and the old file survives a failure.
    if (!out.commit()) throw EInOutError(QStringLiteral("Cannot write file \"%1\"").arg(fileName));
    return int(line.size());
}

void DeleteFileIfExists(const QString& fileName) {
    if (QFileInfo::exists(fileName)) QFile::remove(fileName);
}

// The owner's execute right is what allows entering the folder on Unix. A folder that already
// exists is narrowed too, but parents made by mkpath keep their default rights.
bool MakePrivateFolder(const QString& folder) {
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The rights are narrowed before the caller gets the file, so nothing is written by the caller
// under wider ones. When that fails the file is closed again, and false always leaves it closed.
bool OpenPrivateFile(QFile& file, QIODevice::OpenMode mode) {
    if (!file.open(mode)) return false;
    if (file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return true;
    file.close();
    return false;
}

bool SetPrivateFile(const QString& fileName) {
    return QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Backslashes are turned first, so Windows paths are split on every platform. Only the last
// extension goes: "C:\Docs\a.tar.gz" gives "a.tar", and ".profile" gives an empty text.
QString FileNameOnly(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

namespace {
// Items are fetched by number starting at 1; empty ones are dropped so that they make no blank
// filter entry.
QStringList ExtensionList(const QString& exts) {
    QStringList list;
    const int count = CountChar(QStringLiteral(";"), exts);
    for (int i = 1; i <= count; ++i) {
        const QString e = GetListItem(exts, i, QStringLiteral(";"));
        if (!e.isEmpty()) list << e;
    }
    return list;
}
}  // namespace

// Captions and patterns alternate between bars: "xls (*.xls)|*.xls|xlsx (*.xlsx)|*.xlsx".
QString FileFilterText(const QString& exts) {
    QStringList parts;
    for (const QString& e : ExtensionList(exts))
        parts << e + QStringLiteral(" (*.") + e + QStringLiteral(")|*.") + e;
    return parts.join(QLatin1Char('|'));
}

// The form FileDialogRequest takes as its Filter: "xls (*.xls);;xlsx (*.xlsx)".
QString FileFilterQt(const QString& exts) {
    QStringList parts;
    for (const QString& e : ExtensionList(exts)) parts << e + QStringLiteral(" (*.") + e + QLatin1Char(')');
    return parts.join(QStringLiteral(";;"));
}

// fromLocalFile keeps characters such as "#" part of the name. True means the desktop accepted the
// request, not that the document was shown.
bool ShellOpen(const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }

// The same callback opens the file and, if the user agrees, its folder. The result speaks of the
// file alone, so it stays false even when the folder opens.
bool OpenWrittenFile(const QString& fileName, const std::function<bool(const QString&)>& open) {
    if (open(fileName)) return true;
    const QFileInfo info(fileName);
    const QString text = Lang(QStringLiteral("FileWrittenNoProgram")) + QLatin1Char('\n') +
                         QDir::toNativeSeparators(info.absoluteFilePath()) + QStringLiteral("\n\n") +
                         Lang(QStringLiteral("OpenFileFolder"));
    if (AskYesNo(nullptr, text)) open(info.absolutePath());
    return false;
}

// ---- Colours ----

QColor TColorToQColor(int color) {
    // Negative values are system colours and have no fixed components; they give an invalid
    // QColor.
    if (color < 0) return QColor();
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor TColorToDisplayColor(int color, const QPalette& palette) {
    if (color >= 0) return TColorToQColor(color);
    struct SystemColour {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // The system colours by their index, as the palette names them.
    static const SystemColour table[] = {
        {0, QPalette::Active, QPalette::Button},            // scroll bar
        {1, QPalette::Active, QPalette::Window},            // desktop
        {2, QPalette::Active, QPalette::Highlight},         // active caption
        {3, QPalette::Inactive, QPalette::Window},          // inactive caption
        {4, QPalette::Active, QPalette::Window},            // menu
        {5, QPalette::Active, QPalette::Base},              // window
        {6, QPalette::Active, QPalette::Shadow},            // window frame
        {7, QPalette::Active, QPalette::WindowText},        // menu text
        {8, QPalette::Active, QPalette::Text},              // window text
        {9, QPalette::Active, QPalette::HighlightedText},   // caption text
        {10, QPalette::Active, QPalette::Mid},              // active border
        {11, QPalette::Inactive, QPalette::Mid},            // inactive border
        {12, QPalette::Active, QPalette::Dark},             // application workspace
        {13, QPalette::Active, QPalette::Highlight},        // highlight
        {14, QPalette::Active, QPalette::HighlightedText},  // highlighted text
        {15, QPalette::Active, QPalette::Button},           // button face
        {16, QPalette::Active, QPalette::Dark},             // button shadow
        {17, QPalette::Disabled, QPalette::Text},           // grey text
        {18, QPalette::Active, QPalette::ButtonText},       // button text
        {19, QPalette::Inactive, QPalette::WindowText},     // inactive caption text
        {20, QPalette::Active, QPalette::Light},            // button highlight
        {21, QPalette::Active, QPalette::Shadow},           // 3D dark shadow
        {22, QPalette::Active, QPalette::Midlight},         // 3D light
        {23, QPalette::Active, QPalette::ToolTipText},      // info text
        {24, QPalette::Active, QPalette::ToolTipBase},      // info background
    };
    // The low byte is the index, and the upper three must be exactly 0x800000: 0x8000000F is index
    // 15, the button face. Other negative values, such as -1, and indices above 24 give an invalid
    // colour.
    const int index = color & 0xFF;
    if ((static_cast<unsigned>(color) & 0xFFFFFF00u) == 0x80000000u)
        for (const SystemColour& s : table)
            if (s.index == index) return palette.color(s.group, s.role);
    return QColor();
}

// Transparency is dropped, and an invalid colour becomes 0, which is black; a system colour
// therefore does not survive the way through QColor and back.
int QColorToTColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

namespace {
// Swaps red and blue: 0xFFFBF0 becomes 0xF0FBFF.
int Rgb(unsigned rgb) { return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)); }

// Stops at the first character that is no hex digit: "1G" gives 1, "G1" gives 0.
int HexPrefixValue(const QString& pair) {
    int value = 0;
    for (QChar c : pair) {
        const int d = QString(c).toInt(nullptr, 16);
        const bool isHex = (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
        if (!isHex) break;
        value = value * 16 + d;
    }
    return value;
}
}  // namespace

// Names are matched in exact case; one not in the table is read as "#RRGGBB", and white stands for
// anything else. The offset is added to the finished number, whose low byte is red: "black" with
// offset 16 gives red 16.
int ColorByName(const QString& name, const QString& /*kind*/, int offset) {
    static const QHash<QString, unsigned> table = {
        {"cream", 0xFFFBF0},   {"ivory", 0xFFFFF0},    {"snow", 0xFFFAFA},     {"azure", 0xF0FFFF},
        {"lemon", 0xFFFACD},   {"honey", 0xF0FFF0},    {"cornsilk", 0xFFF8DC}, {"peach", 0xFFDAB9},
        {"seashell", 0xFFF5EE}, {"lightskyblue", 0x87CEFA}, {"ltgray1", 0xFEFEFE}, {"ltgray2", 0xF3F3F3},
        {"ltgray3", 0xEEEEEE}, {"ltgray4", 0xE3E3E3},  {"ltgray5", 0xDEDEDE},  {"ltgray6", 0xD3D3D3},
        {"ltgray7", 0xCECECE}, {"ltgray8", 0xC3C3C3},  {"ltgray9", 0xBEBEBE},  {"ltgray10", 0xB3B3B3},
        {"ltgray11", 0xAEAEAE}, {"ltgray12", 0xA3A3A3}, {"gray", 0x808080},    {"ltgray", 0xC0C0C0},
        {"dkgray", 0x808080},  {"lime", 0x00FF00},     {"green", 0x008000},    {"fuchsia", 0xFF00FF},
        {"blue", 0x0000FF},    {"aqua", 0x00FFFF},     {"red", 0xFF0000},      {"black", 0x000000},
        {"maroon", 0x800000},  {"navy", 0x000080},     {"olive", 0x808000},    {"purple", 0x800080},
        {"silver", 0xC0C0C0},  {"teal", 0x008080},     {"white", 0xFFFFFF},    {"yellow", 0xFFFF00}};
    const auto it = table.find(name);
    return (it != table.end() ? Rgb(it.value()) : HtmlToColor(name)) + offset;
}

// A text of another length or without "#" gives white, but bad digits in a well-formed one only
// cut their own component. "#FF8000" gives 255 + 128 * 256 = 33023.
int HtmlToColor(const QString& text) {
    if (text.size() != 7 || text[0] != QLatin1Char('#')) return Rgb(0xFFFFFF);
    const int r = HexPrefixValue(text.mid(1, 2));
    const int g = HexPrefixValue(text.mid(3, 2));
    const int b = HexPrefixValue(text.mid(5, 2));
    return r | (g << 8) | (b << 16);
}

// ---- Style names ----

namespace {
// The position of the name is the code returned, so the order of the lists passed in must not
// change. The comparison is case-sensitive.
int IndexIn(const QString& name, std::initializer_list<const char*> names, int fallback) {
    int i = 0;
    for (const char* n : names) {
        if (name == QLatin1String(n)) return i;
        ++i;
    }
    return fallback;
}
}  // namespace

int TabStyleByName(const QString& name) {
    return IndexIn(LowerText(name),
                   {"singleslant", "doubleslant", "cutcorner", "roundcorner", "backslant", "squarecorners"}, 0);
}
// Unlike tab styles, the name is not lower-cased here: "Dash" falls back to 0, solid.
int PenStyleByName(const QString& name) {
    return IndexIn(name, {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear"}, 0);
}
// The codes are not consecutive, so the names are compared one by one; an unknown name looks like
// "groove".
int FrameStyleByName(const QString& name) {
    if (name == u"flat") return 1;
    if (name == u"groove") return 2;
    if (name == u"flatrounded") return 11;
    return 2;
}
// An unknown name gives 3, "flat". The spelling "standart" is the one that is matched.
int GroupBoxStyleByName(const QString& name) {
    return IndexIn(name, {"standart", "custom", "topline", "flat", "banner", "underline"}, 3);
}
int LineSlopeByName(const QString& name) { return name == u"up" ? 1 : 0; }
int IntToAlign(int value) { return value >= 1 && value <= 5 ? value : 0; }
// The fallback is returned as given, without a range check; the two functions below do the same.
int AlignToInt(int align, int fallback) { return align >= 0 && align <= 5 ? align : fallback; }
int IntToLineArrows(int value, int fallback) { return value >= 0 && value <= 3 ? value : fallback; }
int IntToCellVAlign(int value, int fallback) { return value >= 0 && value <= 2 ? value : fallback; }

// ---- Toolbar and menu items ----

bool IsStandardButtonName(const QString& name) {
    // The fallback -1 keeps an unknown name apart from "new", which has index 0.
    return IndexIn(LowerText(name),
                   {"new", "copy", "edit", "delete", "find", "filter", "view", "date", "select", "report"}, -1) >= 0;
}

// A caption beginning with "-" makes a spacer whatever the type says.
bool IsSpacerItem(const QString& type, const QString& caption) {
    const QString t = LowerText(type);
    return t == u"spacer" || t == u"separator" || caption.startsWith(QLatin1Char('-'));
}

// ---- Screen units ----

double ScreenPixelsPerInch() {
    // Without a primary screen 96 is assumed. The value is read on each conversion, so a changed
    // screen setting takes effect at once.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}
double InchToPixels(double x) { return ScreenPixelsPerInch() * x; }
// At 96 dots per inch 10 mm give about 37.8; the caller does the rounding.
double MmToPixels(double x) { return ScreenPixelsPerInch() / 25.4 * x; }
double InchToMm(double x) { return x * 25.4; }
double PixelsToInch(double n) { return n / ScreenPixelsPerInch(); }
double PixelsToMm(double n) { return n / ScreenPixelsPerInch() * 25.4; }
double MmToInch(double x) { return x / 25.4; }

// ---- Other ----

QString NewGuidText() {
    // 36 upper-case characters with hyphens, or an empty text if no id could be made.
    const QUuid id = QUuid::createUuid();
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces).toUpper();
}


// Empty means the name is accepted, and an empty name is accepted as well. ".." is refused
// anywhere, so "a..b" is turned down too; control characters are those below 0x20, tab and line
// breaks included.
QString FileNamePartRefusal(const QString& caption, const QString& name) {
    bool control = false;
    for (const QChar ch : name) control = control || ch.unicode() < 0x20;
    if (!name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral("..")) && !control) return {};
    return QStringLiteral("Поле \"%1\" - имя файла, а не путь: в нем не может быть \"/\", \"\\\", \"..\" и "
                          "управляющих символов")
        .arg(caption);
}

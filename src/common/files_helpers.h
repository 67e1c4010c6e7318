// Files, folders, colours, styles and other small helpers: user role names, the per-database work files,
// the fiscal operations log, file copying, the named colours and style names of descriptions, toolbar item
// kinds, screen units and GUID texts.
#pragma once

#include <functional>

#include <QColor>
#include <QPalette>
#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A file that cannot be opened, created, read or written.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// ---- User roles ----
QString UserRoleName(int level);  // levels above 5 name the last role
int FillUserRoles(QStringList& strings);  // the six role names in level order; returns 5

// ---- Folders and work files ----
// 0: the user's application-data folder, 1: the common one (shared data of the installation); any other id
// is unknown on Linux and gives an empty text.
QString SpecialFolder(int id);
// The work folder of the open database ("Backup", "Cookies", "Work", "Txt", "FR" live below it): the
// database name passes through SafeFileName.
QString DatabaseWorkFolder();
// Creates the work folder of the open database and its sub-folders; false when that fails.
bool CreateWorkFolders();
// <work folder>/Txt/<SafeFileName(base)>_<user id>[_<number>].<ext>
QString TxtFilePath(const QString& base, const QString& ext, quint16 number);

// ---- Files ----
qint64 FileSizeOf(const QString& fileName);  // -1 when the file cannot be opened for reading
// Creates Dest and copies Size bytes of Source from byte Offset; Size 0 copies what remains from Offset, and
// a Size beyond the end copies what there is. Returns the bytes copied. EInOutError when a file fails.
qint64 CopyFileRange(const QString& source, const QString& dest, qint64 offset, qint64 size);
// Rewrites a text file with Line as its new first line, through a temporary file beside it that is renamed
// over it. Returns the length of Line. EInOutError when the file cannot be read or written.
int PrependLine(const QString& fileName, const QString& line);
void DeleteFileIfExists(const QString& fileName);
// Files that hold the base's rows (archives, dumps, work files) are readable by their owner only. The folder is
// made with its parents and set to mode 0700; a file opened here is set to 0600 before anything is written to it,
// and SetPrivateFile sets a file another writer made (a zip archive) to 0600. False when that fails.
bool MakePrivateFolder(const QString& folder);
bool OpenPrivateFile(QFile& file, QIODevice::OpenMode mode);
bool SetPrivateFile(const QString& fileName);
QString FileNameOnly(const QString& path);  // without folder and extension
// Why a file name (or the prefix of one) taken from a setting or a dialog is not a plain name in its folder: a
// folder separator ("/" or "\"), "..", or a control character; the message names the field by Caption. Empty
// when it is a plain name (an empty text too: the caller decides whether one is needed).
QString FileNamePartRefusal(const QString& caption, const QString& name);
// 'xls;rtf;' -> 'xls (*.xls)|*.xls|rtf (*.rtf)|*.rtf'; only extensions followed by ";" count.
QString FileFilterText(const QString& exts);
// The same list as a Qt dialog filter: 'xls (*.xls);;rtf (*.rtf)'.
QString FileFilterQt(const QString& exts);
bool ShellOpen(const QString& fileName);  // opens the file with its associated program
// Opens a file the program has just written with its associated program (through open); when no program opens
// it, says where it was written and offers to open its folder. False when the file itself did not open.
bool OpenWrittenFile(const QString& fileName, const std::function<bool(const QString&)>& open = ShellOpen);

// ---- Colours ----
// A TColor holds red in its low byte, then green, then blue. Negative values are system colours.
QColor TColorToQColor(int color);  // invalid for system colours
int QColorToTColor(const QColor& color);
// The colour to show for a stored colour value, system colours (0x80000000 + the system colour's index)
// taken from the palette. For display only: records keep the stored value and are written back with it.
QColor TColorToDisplayColor(int color, const QPalette& palette);
// The colour of a name of the table (exact lower-case names), else of an HTML text; plus Offset.
int ColorByName(const QString& name, const QString& kind, int offset);
// "#rrggbb" (either case); white for any other text. A pair with non-hexadecimal characters counts its
// leading hexadecimal digits.
int HtmlToColor(const QString& text);

// ---- Style names of descriptions ----
int TabStyleByName(const QString& name);       // lower-cased first; 0 by default
int PenStyleByName(const QString& name);       // 0 by default
int FrameStyleByName(const QString& name);     // 2 by default
int GroupBoxStyleByName(const QString& name);  // 3 by default ("standart" as spelt names 0)
int LineSlopeByName(const QString& name);      // "up" 1, else 0
int IntToAlign(int value);                     // 1..5 kept, else 0
int AlignToInt(int align, int fallback);       // 0..5 kept, else Fallback
int IntToLineArrows(int value, int fallback);  // 0..3 kept
int IntToCellVAlign(int value, int fallback);  // 0..2 kept

// ---- Toolbar and menu items ----
bool IsStandardButtonName(const QString& name);
bool IsSpacerItem(const QString& type, const QString& caption);

// ---- Screen units (P pixels per inch of the screen) ----
double ScreenPixelsPerInch();
double InchToPixels(double x);
double MmToPixels(double x);
double InchToMm(double x);
double PixelsToInch(double n);
double PixelsToMm(double n);
double MmToInch(double x);

// ---- Other ----
QString NewGuidText();  // 8-4-4-4-12 upper-case hexadecimal digits, no braces

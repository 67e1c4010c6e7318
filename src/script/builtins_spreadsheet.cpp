// Built-ins: workbooks. Scripts create or open workbooks, write values, formulas and comments into cells, format
// cells, rows and columns, set the page set-up, save the file and open it with the desktop's program for it.
//
// A workbook is addressed by its position in the analyzer's list (NumXLS), a sheet by its position in the
// workbook (NumSheet), rows and columns from 0. A NumXLS or NumSheet that addresses nothing is no error: the
// routine does nothing and gives its default (true, 0 or an empty text; false for the value and comment setters).
// Workbooks are written as XLSX (a ".xls" name is written under its ".xlsx" twin) and the names of files a script
// gives resolve through ScriptFilePath.
#include "script/builtins_spreadsheet.h"

#include "script/builtins_files.h"

#include "common/excel_convert.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "platform/read_limits.h"
#include "platform/xlsx/workbook.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <new>
#include <vector>

namespace {

// ---- the workbook list of an analyzer

struct TXlsBooks : TAnalyzerState {
    struct Entry {
        std::unique_ptr<xlsx::Workbook> own;
        xlsx::Workbook* book = nullptr;  // own.get(), the lent workbook, or null for the slot of a failed open
        bool lent = false;
        QString file;  // the file OPENXLS read
    };
    std::vector<Entry> list;
    // Absolute names a script saved under -> the files written (a ".xls" name is written as ".xlsx").
    std::map<QString, QString> written;

    int Append(std::unique_ptr<xlsx::Workbook> book) {
        Entry e;
        e.book = book.get();
        e.own = std::move(book);
        list.push_back(std::move(e));
        return static_cast<int>(list.size()) - 1;
    }
    xlsx::Workbook* At(int index) const {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].book
                                                                   : nullptr;
    }
};

TXlsBooks& Books(TLexicalAnalyzer& an) { return an.State<TXlsBooks>(); }

// The file behind a name a script gives, as the analyzer knows it: what a save under that name wrote, else the
// ".xlsx" twin of a ".xls" name that does not exist.
QString WorkbookFile(TLexicalAnalyzer& an, const QString& name) {
    const QString path = ScriptFilePath(an, name);
    const TXlsBooks& books = Books(an);
    const auto it = books.written.find(QFileInfo(path).absoluteFilePath());
    if (it != books.written.end() && QFileInfo::exists(it->second)) return it->second;
    return ExistingWorkbookFile(path);
}

// ---- arguments

constexpr int kMaxRow = 1048575;
constexpr int kMaxColumn = 16383;

int RowArg(const TCall& c, int k) {
    const int row = c.I(k);
    if (row < 0 || row > kMaxRow) throw EScriptError(QStringLiteral("Row %1 lies outside a sheet").arg(row));
    return row;
}

int ColumnArg(const TCall& c, int k) {
    const int column = c.I(k);
    if (column < 0 || column > kMaxColumn)
        throw EScriptError(QStringLiteral("Column %1 lies outside a sheet").arg(column));
    return column;
}

// The message of a workbook file that could not be read, shown to the script's user.
void ShowReadFailure(const QString& file) {
    try {
        throw;
    } catch (const readlimits::Refusal& refusal) {
        // The partial workbook is freed by the unwinding; the message is built after it.
        ShowMessage(readlimits::RefusalMessage(QDir::toNativeSeparators(file), refusal));
    } catch (const std::bad_alloc&) {
        ShowMessage(readlimits::OutOfMemoryMessage(QDir::toNativeSeparators(file)));
    } catch (const std::exception&) {
        // A password-protected workbook is an encrypted compound file that the reader cannot open either.
        ShowMessage(QStringLiteral("Error opening the file!"));
    }
}

// The workbook at a position to be changed: one OPENXLS read in the reader is opened whole now (the reader read
// it first without harm). Null when the position addresses nothing or the whole workbook cannot be read (the
// user is told why, and the read workbook stays for the script's reads).
xlsx::Workbook* WholeBook(TLexicalAnalyzer& an, int index) {
    TXlsBooks& books = Books(an);
    xlsx::Workbook* book = books.At(index);
    if (!book || !book->ReadInReader()) return book;
    TXlsBooks::Entry& e = books.list[static_cast<std::size_t>(index)];
    try {
        xlsx::Workbook::OpenWhole(e.own);
        e.book = e.own.get();
    } catch (...) {
        ShowReadFailure(e.file);
        return nullptr;
    }
    return e.book;
}

// The workbook of argument NumXLS: whole for the routines that change it, as read for those that only read it.
xlsx::Workbook* BookArg(TCall& c, bool whole = true) {
    return whole ? WholeBook(c.An, c.I(0)) : Books(c.An).At(c.I(0));
}

// The sheet of arguments NumXLS, NumSheet; null when either addresses nothing.
xlsx::Worksheet* SheetArg(TCall& c, bool whole = true) {
    xlsx::Workbook* book = BookArg(c, whole);
    if (!book) return nullptr;
    const int index = c.I(1);
    return index >= 0 && index < book->SheetCount() ? book->Sheet(index) : nullptr;
}

QString Keyword(const TCall& c, int k) { return c.C(k).trimmed().toLower(); }

// The keyword's position in a table, or fallback.
int KeywordValue(const QString& word, std::initializer_list<std::pair<const char*, int>> table, int fallback) {
    for (const auto& [name, value] : table)
        if (word == QLatin1String(name)) return value;
    return fallback;
}

int HyperlinkKindOf(const QString& w) {
    return KeywordValue(w, {{"auto", 0}, {"url", 1}, {"file", 2}, {"unc", 3}, {"currentworkbook", 4}}, 0);
}

int FillPatternOf(const QString& w) {
    return KeywordValue(w,
                        {{"none", 0},         {"solid", 1},         {"gray50", 2},          {"gray75", 3},
                         {"gray25", 4},       {"horizontal", 5},    {"down", 7},            {"up", 8},
                         {"crisscross", 9},   {"checker", 10},      {"lighthorizontal", 11}, {"lightvertical", 12},
                         {"lightdown", 13},   {"lightup", 14},      {"grid", 15},           {"semigray75", 16},
                         {"gray16", 17},      {"gray8", 18}},
                        1);
}

int BorderStyleOf(const QString& w) {
    return KeywordValue(w,
                        {{"none", 0},        {"thin", 1},           {"medium", 2},      {"dashed", 3},
                         {"dotted", 4},      {"thick", 5},          {"double", 6},      {"hair", 7},
                         {"mediumdashed", 8}, {"dashdot", 9},       {"mediumdashdot", 10}, {"dashdotdot", 11},
                         {"mediumdashdotdot", 12}, {"slanteddashdot", 13}},
                        1);
}

int RotationOf(const QString& w) {
    return KeywordValue(w, {{"vertical", 255}, {"up45", 45}, {"down45", 135}, {"verticalup", 90}, {"verticaldown", 180}},
                        0);
}

std::optional<xlsx::HAlign> HAlignOf(const QString& w) {
    switch (KeywordValue(w, {{"left", 1}, {"center", 2}, {"right", 3}}, 0)) {
        case 1: return xlsx::HAlign::Left;
        case 2: return xlsx::HAlign::Center;
        case 3: return xlsx::HAlign::Right;
        default: return std::nullopt;
    }
}

std::optional<xlsx::VAlign> VAlignOf(const QString& w) {
    switch (KeywordValue(w, {{"top", 1}, {"center", 2}, {"bottom", 3}, {"justify", 4}}, 0)) {
        case 1: return xlsx::VAlign::Top;
        case 2: return xlsx::VAlign::Center;
        case 3: return xlsx::VAlign::Bottom;
        case 4: return xlsx::VAlign::Justify;
        default: return std::nullopt;
    }
}

int PaperSizeOf(const QString& w) {
    static const char* const kNames[] = {
        "default",   "letter",     "lettersmall", "tabloid",     "ledger",       "legal",         "statement",
        "executive", "a3",         "a4",          "a4small",     "a5",           "b4",            "b5",
        "folio",     "quarto",     "10x14",       "11x17",       "note",         "envelope9",     "envelope10",
        "envelope11", "envelope12", "envelope14", "csheet",      "dsheet",       "esheet",        "envelopedl",
        "envelopec3", "envelopec4", "envelopec5", "envelopec6",  "envelopec65",  "envelopeb4",    "envelopeb5",
        "envelopeb6", "envelopeitaly", "envelopemonarch", "envelopepersonal", "fanfoldus", "fanfoldstdgerman",
        "fanfoldlegalgerman"};
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
        if (w == QLatin1String(kNames[i])) return i;
    return 0;
}

// Colours as scripts give them: 0-63 are the spreadsheet's palette indexes (8-63 the default palette, 0-7 its
// eight base colours), 64 and 65 the window text and background; larger values are colours with red in the low
// byte, then green, then blue. The two readings meet only on near-black reds, so both kinds of script work.
uint32_t ColorArg(const TCall& c, int k) {
    static const uint32_t kPalette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    const qint64 v = c.Arg(k).ToInt64();
    if (v >= 0 && v < 8) return kPalette[v];
    if (v >= 8 && v < 64) return kPalette[v - 8];
    if (v == 64) return 0x000000;
    if (v == 65) return 0xFFFFFF;
    const auto bgr = static_cast<uint32_t>(v) & 0xFFFFFFu;
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// ---- what a formatting routine addresses: a cell (X, Y from argument 3), a row or a column (argument 3)

enum class Scope { Cell, Row, Column };

// The sheet and target of the call; false when NumXLS or NumSheet addresses nothing. first is the position of
// the first argument after the address.
bool Address(TCall& c, Scope scope, xlsx::Worksheet*& sheet, xlsx::StyleTarget& target, int& first) {
    sheet = SheetArg(c);
    if (!sheet) return false;
    switch (scope) {
        case Scope::Cell: target = xlsx::StyleTarget::At(RowArg(c, 2), ColumnArg(c, 3)); first = 4; break;
        case Scope::Row: target = xlsx::StyleTarget::WholeRow(RowArg(c, 2)); first = 3; break;
        case Scope::Column: target = xlsx::StyleTarget::WholeColumn(ColumnArg(c, 2)); first = 3; break;
    }
    return true;
}

#define XLS_ADDRESS(scope)                                  \
    xlsx::Worksheet* sheet = nullptr;                       \
    xlsx::StyleTarget target;                               \
    int a = 0;                                              \
    if (!Address(c, scope, sheet, target, a)) return Value(true)

// Font: name, size, colour, bold, italic, underline, strike-out as far as given.
template <Scope S>
Value SetFont(TCall& c) {
    XLS_ADDRESS(S);
    xlsx::FontSpec font;
    if (c.Has(a)) font.name = c.C(a);
    if (c.Has(a + 1)) font.size = c.I(a + 1);
    if (c.Has(a + 2)) font.color = ColorArg(c, a + 2);
    if (c.Has(a + 3)) font.bold = c.L(a + 3);
    if (c.Has(a + 4)) font.italic = c.L(a + 4);
    if (c.Has(a + 5)) font.underline = c.L(a + 5);
    if (c.Has(a + 6)) font.strikeOut = c.L(a + 6);
    sheet->SetFont(target, font);
    return Value(true);
}

// Fill colour, solid unless a pattern keyword follows.
template <Scope S>
Value SetBackground(TCall& c) {
    XLS_ADDRESS(S);
    sheet->SetFill(target, ColorArg(c, a), c.Has(a + 1) ? FillPatternOf(Keyword(c, a + 1)) : 1);
    return Value(true);
}

// Border colour, thin unless a style keyword follows.
template <Scope S>
Value SetBorderColor(TCall& c) {
    XLS_ADDRESS(S);
    sheet->SetBorders(target, ColorArg(c, a), c.Has(a + 1) ? BorderStyleOf(Keyword(c, a + 1)) : 1);
    return Value(true);
}

template <Scope S>
Value SetRotation(TCall& c) {
    XLS_ADDRESS(S);
    xlsx::AlignSpec align;
    align.rotation = RotationOf(Keyword(c, a));
    sheet->SetAlignment(target, align);
    return Value(true);
}

template <Scope S>
Value SetHAlign(TCall& c) {
    XLS_ADDRESS(S);
    xlsx::AlignSpec align;
    align.horizontal = HAlignOf(Keyword(c, a));
    if (align.horizontal) sheet->SetAlignment(target, align);
    return Value(true);
}

template <Scope S>
Value SetVAlign(TCall& c) {
    XLS_ADDRESS(S);
    xlsx::AlignSpec align;
    align.vertical = VAlignOf(Keyword(c, a));
    if (align.vertical) sheet->SetAlignment(target, align);
    return Value(true);
}

template <Scope S>
Value SetWrap(TCall& c) {
    XLS_ADDRESS(S);
    xlsx::AlignSpec align;
    align.wrap = c.L(a);
    sheet->SetAlignment(target, align);
    return Value(true);
}

// Cells take a format text ("" general, "0", "0.00", or any code, added to the workbook once); rows and columns
// a format number.
Value SetFormatCell(TCall& c) {
    XLS_ADDRESS(Scope::Cell);
    sheet->SetNumberFormat(target, c.C(a));
    return Value(true);
}

template <Scope S>
Value SetFormatNumber(TCall& c) {
    XLS_ADDRESS(S);
    const int id = c.I(a);
    if (id < 0) throw EScriptError(QStringLiteral("Number format %1 does not exist").arg(id));
    sheet->SetNumberFormatId(target, id);
    return Value(true);
}

// ---- workbooks

Value CreateXls(TCall& c) {
    TXlsBooks& books = Books(c.An);
    auto book = xlsx::Workbook::Create();
    for (int k = 0; k < c.Count; ++k) {
        if (k == 0)
            book->RenameSheet(0, c.C(0));
        else
            book->AddSheet(c.C(k));
    }
    return Value(books.Append(std::move(book)));
}

Value OpenXls(TCall& c) {
    TXlsBooks& books = Books(c.An);
    const QString file = WorkbookFile(c.An, c.C(0));
    books.list.emplace_back();
    const int slot = static_cast<int>(books.list.size()) - 1;
    // A readable workbook is a zip package (XLSX) or a compound file (the old binary format).
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Error opening the file!"));
        return Value(-1);
    }
    const QByteArray head = f.read(8);
    f.close();
    if (!head.startsWith("PK") && !head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        ShowMessage(QStringLiteral("Incorrect or unsupported file type!"));
        return Value(-1);
    }
    try {
        // The workbook is read in the program's reader, behind the system's limits: the script's reads take its
        // cells, sheets and sizes from what the reader sent; a routine that changes it opens it whole then. The
        // old binary format is converted by the desktop's office program; a read-only run starts no program and
        // has the workbook's values read.
        auto book = xlsx::Workbook::OpenInReader(file, !c.An.ReadOnly);
        if (!book->Warning().isEmpty()) ShowWarning(nullptr, book->Warning());
        TXlsBooks::Entry& e = books.list[static_cast<std::size_t>(slot)];
        e.book = book.get();
        e.own = std::move(book);
        e.file = file;
    } catch (...) {
        ShowReadFailure(file);
        return Value(-1);
    }
    return Value(slot);
}

Value SaveXls(TCall& c) {
    xlsx::Workbook* book = BookArg(c);
    if (!book) return Value(true);
    if (c.Has(2) && !c.C(2).isEmpty()) {
        // Writing the file unprotected would hand out what its author wanted locked; nothing is written.
        ShowWarning(nullptr, QStringLiteral("Workbooks cannot be saved with a password; \"%1\" was not saved.")
                                 .arg(c.C(1)));
        return Value(false);
    }
    const QString path = ScriptFilePath(c.An, c.C(1));
    try {
        const QString written = book->Save(path);
        Books(c.An).written[QFileInfo(path).absoluteFilePath()] = written;
    } catch (const std::exception&) {
        // The script sees a failed save as False.
        return Value(false);
    }
    return Value(true);
}

Value AddSheetXls(TCall& c) {
    xlsx::Workbook* book = BookArg(c);
    if (!book) return Value(0);
    return Value(book->AddSheet(c.C(1))->Index());
}

Value ShowXls(TCall& c) {
    const QString file = WorkbookFile(c.An, c.C(0));
    if (!QFileInfo(file).isFile()) return Value(false);
    return Value(WorkbookOpener()(QFileInfo(file).absoluteFilePath()));
}

Value CountSheetsXls(TCall& c) {
    xlsx::Workbook* book = BookArg(c, false);
    return Value(book ? book->SheetCount() : 0);
}

Value ConvertExcel(TCall& c) {
    return Value(ConvertExcelFile(WorkbookFile(c.An, c.C(0)), c.C(1), c.Has(2) && c.L(2)));
}

// ---- cells

Value SetValueCellXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(false);
    const int row = RowArg(c, 2), column = ColumnArg(c, 3);
    const Value& v = c.Arg(4);
    switch (v.Kind()) {
        case ValueKind::Text: sheet->SetText(row, column, v.RawText()); break;
        case ValueKind::Logical: sheet->SetBoolean(row, column, v.RawLogical()); break;
        case ValueKind::Date: sheet->SetDate(row, column, v.RawFloat()); break;
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::Currency: sheet->SetNumber(row, column, v.ToNumber()); break;
        case ValueKind::Empty:
        case ValueKind::Null: sheet->Clear(row, column); break;
    }
    if (c.Has(5)) sheet->SetColumnWidth(column, c.I(5));
    if (c.Has(6)) {
        xlsx::AlignSpec align;
        align.horizontal = HAlignOf(Keyword(c, 6));
        if (align.horizontal) sheet->SetAlignment(xlsx::StyleTarget::At(row, column), align);
    }
    return Value(true);
}

Value SetFormulaCellXls(TCall& c) {
    XLS_ADDRESS(Scope::Cell);
    QString formula = c.C(a).trimmed();
    if (formula.startsWith(QLatin1Char('='))) formula.remove(0, 1);
    sheet->SetFormula(target.row, target.column, formula);
    return Value(true);
}

Value GetValueCellXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c, false);
    if (!sheet) return Value(QString());
    return Value(sheet->Value(RowArg(c, 2), ColumnArg(c, 3)).ToText());
}

// Rows RowFrom..RowTo by columns ColumnFrom..ColumnTo (arguments 3 to 6), in either order.
xlsx::Range RangeArgs(const TCall& c, int k) {
    const int r1 = RowArg(c, k), r2 = RowArg(c, k + 1), c1 = ColumnArg(c, k + 2), c2 = ColumnArg(c, k + 3);
    return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

Value MergeCellsXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    const xlsx::Range range = RangeArgs(c, 2);
    if (range.firstRow != range.lastRow || range.firstColumn != range.lastColumn) sheet->Merge(range);
    return Value(true);
}

Value UnmergeCellsXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->Unmerge(RangeArgs(c, 2));
    return Value(true);
}

Value SetImageCellXls(TCall& c) {
    XLS_ADDRESS(Scope::Cell);
    if (Keyword(c, a) == QLatin1String("file")) {
        const QString path = ScriptFilePath(c.An, c.C(a + 1));
        if (c.An.ReadOnly)
            if (const QString refusal = FileReadRefusal(c.An, path); !refusal.isEmpty()) throw EScriptError(refusal);
        // The picture is decoded in the program's reader; one it refused or failed at is told, naming the file,
        // and the script goes on without it.
        try {
            sheet->AddPicture(target.row, target.column, path, c.Has(a + 2) && c.L(a + 2));
        } catch (const readlimits::Refusal& refusal) {
            ShowMessage(readlimits::RefusalMessage(QDir::toNativeSeparators(path), refusal));
            return Value(false);
        }
    }
    return Value(true);
}

Value SetHyperlinkCellXls(TCall& c) {
    XLS_ADDRESS(Scope::Cell);
    sheet->SetHyperlink(target.row, target.column, c.C(a),
                        static_cast<xlsx::HyperlinkKind>(HyperlinkKindOf(Keyword(c, a + 1))));
    return Value(true);
}

// Text, then author, rich-format text, width, height; the size only when both are given and not 0.
Value SetCommentCellXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(false);
    const int row = RowArg(c, 2), column = ColumnArg(c, 3);
    const QString author = c.Has(5) ? c.C(5) : QString();
    double width = 0, height = 0;
    if (c.Has(8) && c.N(7) != 0 && c.N(8) != 0) {
        width = c.N(7);
        height = c.N(8);
    }
    sheet->SetComment(row, column, c.C(4), author, width, height);
    return Value(true);
}

// ---- rows and columns

Value SetHeightRowXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->SetRowHeight(RowArg(c, 2), c.I(3));
    return Value(true);
}

Value SetWidthColumnXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->SetColumnWidth(ColumnArg(c, 2), c.I(3));
    return Value(true);
}

Value GetHeightRowXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c, false);
    return Value(sheet ? qRound(sheet->RowHeight(RowArg(c, 2))) : 0);
}

Value GetWidthColumnXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c, false);
    return Value(sheet ? qRound(sheet->ColumnWidth(ColumnArg(c, 2))) : 0);
}

Value GetMaxRowXls(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c, false);
    if (!sheet) return Value(0);
    const xlsx::Range used = sheet->UsedRange();
    return Value(used.IsEmpty() ? 0 : used.lastRow);
}

// INSERTROWSXLS / INSERTCOLUMNSXLS: CountRows (default 1) empty lines at the position; result the count.
template <bool Rows>
Value InsertLines(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(0);
    const int at = Rows ? RowArg(c, 2) : ColumnArg(c, 2);
    const int count = c.Has(3) ? c.I(3) : 1;
    if (count > 0) {
        if (Rows)
            sheet->InsertRows(at, count);
        else
            sheet->InsertColumns(at, count);
    }
    return Value(std::max(count, 0));
}

// DELETEROWSXLS / DELETECOLUMNSXLS: lines First..Last; result their count.
template <bool Rows>
Value DeleteLines(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(0);
    const int first = Rows ? RowArg(c, 2) : ColumnArg(c, 2);
    const int last = Rows ? RowArg(c, 3) : ColumnArg(c, 3);
    const int count = last - first + 1;
    if (count <= 0) return Value(0);
    if (Rows)
        sheet->InsertRows(first, -count);
    else
        sheet->InsertColumns(first, -count);
    return Value(count);
}

// ---- page set-up (arguments NumXLS, NumSheet, then the setting)

template <class Apply>
Value PageSetupWith(TCall& c, Apply apply) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    xlsx::PageSetup setup;
    apply(setup);
    sheet->SetPageSetup(setup);
    return Value(true);
}

Value PageOrientation(TCall& c) {
    const QString w = Keyword(c, 2);
    return PageSetupWith(c, [&](xlsx::PageSetup& p) {
        if (w == QLatin1String("portrait")) p.landscape = false;
        if (w == QLatin1String("landscape")) p.landscape = true;
    });
}

Value PageMargins(TCall& c) {
    return PageSetupWith(c, [&](xlsx::PageSetup& p) {
        p.leftMargin = c.N(2);
        if (c.Has(3)) p.rightMargin = c.N(3);
        if (c.Has(4)) p.topMargin = c.N(4);
        if (c.Has(5)) p.bottomMargin = c.N(5);
    });
}

Value PageHeaderMargin(TCall& c) {
    return PageSetupWith(c, [&](xlsx::PageSetup& p) { p.headerMargin = c.N(2); });
}

Value PageFooterMargin(TCall& c) {
    return PageSetupWith(c, [&](xlsx::PageSetup& p) { p.footerMargin = c.N(2); });
}

// A header or footer text split into its left, centre and right sections ("&&" is a literal ampersand; text
// before any section code belongs to the centre).
struct Sections {
    QString part[3];  // left, centre, right
};

Sections SplitSections(const QString& text) {
    Sections s;
    int current = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            const QChar code = text[i + 1].toUpper();
            const int section = code == QLatin1Char('L') ? 0 : code == QLatin1Char('C') ? 1 : code == QLatin1Char('R') ? 2 : -1;
            if (section >= 0) {
                current = section;
                ++i;
                continue;
            }
            s.part[current] += text[i];
            s.part[current] += text[i + 1];
            ++i;
            continue;
        }
        s.part[current] += text[i];
    }
    return s;
}

QString JoinSections(const Sections& s) {
    static const char* const kCodes[] = {"&L", "&C", "&R"};
    QString text;
    for (int i = 0; i < 3; ++i)
        if (!s.part[i].isEmpty()) text += QLatin1String(kCodes[i]) + s.part[i];
    return text;
}

// Left, then centre and right texts as far as given; the sections not given keep their texts.
template <bool Footer>
Value PageHeaderFooter(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    Sections s = SplitSections(sheet->HeaderFooterText(Footer));
    for (int i = 0; i < 3; ++i)
        if (c.Has(2 + i)) s.part[i] = c.C(2 + i);
    xlsx::PageSetup p;
    (Footer ? p.footer : p.header) = JoinSections(s);
    sheet->SetPageSetup(p);
    return Value(true);
}

// Percent, capped at 100; 100 prints unscaled. The format knows no scale under 10.
Value PageScale(TCall& c) {
    const int percent = std::clamp(c.I(2), 10, 100);
    return PageSetupWith(c, [&](xlsx::PageSetup& p) { p.scale = percent; });
}

Value PagePrintTitleRows(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    const int r1 = RowArg(c, 2), r2 = RowArg(c, 3);
    sheet->SetPrintTitleRows(std::min(r1, r2), std::max(r1, r2));
    return Value(true);
}

Value PageFreeze(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->FreezePanes(RowArg(c, 2), ColumnArg(c, 3));
    return Value(true);
}

Value PagePrintArea(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->AddPrintArea(RangeArgs(c, 2));
    return Value(true);
}

Value PageAddBreak(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->AddPageBreak(RowArg(c, 2), ColumnArg(c, 3));
    return Value(true);
}

Value PagePaperSize(TCall& c) {
    const int size = PaperSizeOf(Keyword(c, 2));
    return PageSetupWith(c, [&](xlsx::PageSetup& p) {
        if (size > 0) p.paperSize = size;  // "default": the printer's own, as a new sheet has it
    });
}

// The on/off and number settings of the page set-up, one field each.
template <std::optional<bool> xlsx::PageSetup::*Field>
Value PageFlag(TCall& c) {
    return PageSetupWith(c, [&](xlsx::PageSetup& p) { p.*Field = c.L(2); });
}

template <std::optional<int> xlsx::PageSetup::*Field>
Value PageNumber(TCall& c) {
    const int n = c.I(2);
    if (n < 0) throw EScriptError(QStringLiteral("Page set-up value %1 is not allowed").arg(n));
    return PageSetupWith(c, [&](xlsx::PageSetup& p) { p.*Field = n; });
}

Value PageBreakPreview(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->SetPageBreakPreview(c.L(2));
    return Value(true);
}

Value ShowZeros(TCall& c) {
    xlsx::Worksheet* sheet = SheetArg(c);
    if (!sheet) return Value(true);
    sheet->SetShowZeros(c.L(2));
    return Value(true);
}

}  // namespace

// ---- the list, lent workbooks and file names

void AttachWorkbook(TLexicalAnalyzer& an, xlsx::Workbook* book) {
    TXlsBooks& books = Books(an);
    TXlsBooks::Entry e;
    e.book = book;
    e.lent = true;
    if (!books.list.empty() && books.list.front().lent)
        books.list.front() = std::move(e);
    else
        books.list.insert(books.list.begin(), std::move(e));
}

xlsx::Workbook* ScriptWorkbook(TLexicalAnalyzer& an, int index) { return WholeBook(an, index); }

int ScriptWorkbookCount(TLexicalAnalyzer& an) { return static_cast<int>(Books(an).list.size()); }

QString ExistingWorkbookFile(const QString& fileName) {
    if (QFileInfo::exists(fileName) || !fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName;
    const QString twin = xlsx::Workbook::SavedName(fileName);
    return QFileInfo::exists(twin) ? twin : fileName;
}

std::function<bool(const QString& fileName)>& WorkbookOpener() {
    static std::function<bool(const QString&)> opener = [](const QString& fileName) { return ShellOpen(fileName); };
    return opener;
}

void RegisterSpreadsheetBuiltins(TBuiltinTable& t) {
    using P = xlsx::PageSetup;
    t.Set(0, CreateXls, effect::Reads);
    t.Set(1, OpenXls, effect::ReadsFileAt(0));
    t.Set(2, SaveXls, effect::WritesFileAt(1));
    t.Set(3, AddSheetXls, effect::Reads);
    t.Set(4, ShowXls, effect::RunsProgram);
    t.Set(5, SetValueCellXls, effect::Reads);
    t.Set(6, SetFont<Scope::Cell>, effect::Reads);
    t.Set(7, SetBackground<Scope::Cell>, effect::Reads);
    t.Set(8, SetBorderColor<Scope::Cell>, effect::Reads);
    t.Set(9, SetRotation<Scope::Cell>, effect::Reads);
    t.Set(10, SetFormulaCellXls, effect::Reads);
    t.Set(11, SetFormatCell, effect::Reads);
    t.Set(12, SetHAlign<Scope::Cell>, effect::Reads);
    t.Set(13, SetVAlign<Scope::Cell>, effect::Reads);
    t.Set(14, SetWrap<Scope::Cell>, effect::Reads);
    t.Set(15, MergeCellsXls, effect::Reads);
    t.Set(16, UnmergeCellsXls, effect::Reads);
    t.Set(17, SetHeightRowXls, effect::Reads);
    t.Set(18, SetFont<Scope::Row>, effect::Reads);
    t.Set(19, SetBackground<Scope::Row>, effect::Reads);
    t.Set(20, SetBorderColor<Scope::Row>, effect::Reads);
    t.Set(21, SetRotation<Scope::Row>, effect::Reads);
    t.Set(22, SetFormatNumber<Scope::Row>, effect::Reads);
    t.Set(23, SetHAlign<Scope::Row>, effect::Reads);
    t.Set(24, SetVAlign<Scope::Row>, effect::Reads);
    t.Set(25, SetWrap<Scope::Row>, effect::Reads);
    t.Set(26, SetWidthColumnXls, effect::Reads);
    t.Set(27, SetFont<Scope::Column>, effect::Reads);
    t.Set(28, SetBackground<Scope::Column>, effect::Reads);
    t.Set(29, SetBorderColor<Scope::Column>, effect::Reads);
    t.Set(30, SetRotation<Scope::Column>, effect::Reads);
    t.Set(31, SetFormatNumber<Scope::Column>, effect::Reads);
    t.Set(32, SetHAlign<Scope::Column>, effect::Reads);
    t.Set(33, SetVAlign<Scope::Column>, effect::Reads);
    t.Set(34, SetWrap<Scope::Column>, effect::Reads);
    t.Set(35, PageOrientation, effect::Reads);
    t.Set(36, PageMargins, effect::Reads);
    t.Set(37, PageHeaderMargin, effect::Reads);
    t.Set(38, PageFooterMargin, effect::Reads);
    t.Set(39, PageHeaderFooter<false>, effect::Reads);
    t.Set(40, PageHeaderFooter<true>, effect::Reads);
    t.Set(41, PageScale, effect::Reads);
    t.Set(42, PagePrintTitleRows, effect::Reads);
    t.Set(43, PageFreeze, effect::Reads);
    t.Set(44, PagePrintArea, effect::Reads);  // shares its name with entry 43: reached only by index
    t.Set(45, PageFlag<&P::gridLines>, effect::Reads);
    t.Set(46, PageFlag<&P::draft>, effect::Reads);
    t.Set(47, PageBreakPreview, effect::Reads);
    t.Set(48, ShowZeros, effect::Reads);
    t.Set(49, PageNumber<&P::firstPageNumber>, effect::Reads);
    t.Set(50, PageAddBreak, effect::Reads);  // shares its name with entry 49: reached only by index
    t.Set(51, PageFlag<&P::blackAndWhite>, effect::Reads);
    t.Set(52, PageFlag<&P::headings>, effect::Reads);  // prints the row and column headings
    t.Set(53, PageFlag<&P::centerHorizontally>, effect::Reads);
    t.Set(54, PageFlag<&P::centerVertically>, effect::Reads);
    t.Set(55, PageNumber<&P::fitHeight>, effect::Reads);
    t.Set(56, PageNumber<&P::fitWidth>, effect::Reads);
    t.Set(57, PagePaperSize, effect::Reads);  // shares its name with entry 56: reached only by index
    t.Set(58, SetImageCellXls, effect::ReadsFile);  // checks its own path, which follows the address
    t.Set(59, GetMaxRowXls, effect::Reads);
    t.Set(60, SetHyperlinkCellXls, effect::Reads);
    t.Set(61, GetHeightRowXls, effect::Reads);
    t.Set(62, CountSheetsXls, effect::Reads);
    t.Set(63, InsertLines<true>, effect::Reads);
    t.Set(64, DeleteLines<true>, effect::Reads);
    t.Set(65, InsertLines<false>, effect::Reads);
    t.Set(66, DeleteLines<false>, effect::Reads);
    t.Set(67, GetWidthColumnXls, effect::Reads);
    t.Set(68, SetCommentCellXls, effect::Reads);
    t.Set(69, GetValueCellXls, effect::Reads);
    t.Set(70, ConvertExcel, effect::RunsProgram);
}

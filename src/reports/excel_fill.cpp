/*
 * Moves texts and fonts between report definitions and workbooks: it finds item names as markers
 * in template cells, puts values in their place and writes styled register sheets. The fonts
 * inside a cell travel as a text of 1-based runs: CellRunsTextOf makes it from workbook runs,
 * ReplaceMarkerInCell shifts it with the cell text, and CellRunsFromText turns it back with the
 * template's fonts. A register starts with WriteRegisterHeader, which creates the workbook if
 * needed and stores the head-row count and print scale in the sheet description. It writes its
 * cells through WriteRegisterCell, which can reuse styles from a cache.
 */
#include "reports/excel_fill.h"

#include "common/files_helpers.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Colour values of report headers are stored blue, green, red; the workbook takes red, green, blue.
uint32_t RgbOf(int stored) {
    // The unsigned type keeps the shifts well defined for negative values, and the top byte is
    // dropped. A stored 0x123456 becomes 0x563412.
    const auto c = static_cast<uint32_t>(stored);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Characters that may end a marker inside a longer cell text.
bool EndsMarker(QChar c) {
    // The string is static, so it is built once and not for each character tested.
    static const QString kEnds = QStringLiteral(" ,-.:;");
    return kEnds.contains(c);
}

}  // namespace

// Part 1 is the number before the first dash and part 2 the one after it: "12-20" gives 12 or 20.
// A text without a dash, an unreadable number or another part gives 0. At most ten characters
// after the dash are read.
qint32 ParseRunBound(const QString& text, int part) {
    const int dash = static_cast<int>(text.indexOf(QLatin1Char('-')));
    if (dash < 0) return 0;
    bool ok = false;
    qint32 v = 0;
    if (part == 1) v = text.left(dash).trimmed().toInt(&ok);
    else if (part == 2) v = text.mid(dash + 1, 10).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Reads a text such as "1-5(B;;;;);6-9(;;;;);" one character at a time: digits and dashes outside
// the brackets form the bounds, and everything inside them is the font. Other characters outside,
// such as the separating semicolon, are skipped, and a run whose bracket is never closed is not
// added.
void ParseCellRuns(const QString& text, TArrInfoFormat& runs) {
    runs.clear();
    QString numbers, font;
    QChar state;  // empty, '(' or ')'
    for (const QChar c : text) {
        if (state.isNull() && c == QLatin1Char('(')) {
            state = c;
        } else if (state == QLatin1Char('(') && c == QLatin1Char(')')) {
            runs.append({ParseRunBound(numbers, 1), ParseRunBound(numbers, 2), font});
            numbers.clear();
            font.clear();
            state = QChar();
        } else if (state.isNull()) {
            if (c == QLatin1Char('-') || c.isDigit()) numbers += c;
        } else if (state == QLatin1Char('(')) {
            font += c;
        }
    }
}

// Writes the form that ParseCellRuns reads, so the two must change together. A run from 1 to 5
// with the font "B;;;;" becomes "1-5(B;;;;);".
QString CellRunsText(const TArrInfoFormat& runs) {
    QString out;
    for (const TInfoFormat& r : runs)
        out += QString::number(r.First) + QLatin1Char('-') + QString::number(r.Last) + QLatin1Char('(') + r.Font +
               QStringLiteral(");");
    return out;
}

QString AdjustCellRuns(const QString& cellText, const QString& runsText, const QString& marker, const QString& value,
                       int from) {
    if (runsText.isEmpty() || marker.isEmpty()) return runsText;
    // from counts from 1 and indexOf from 0, hence the shift by one; a from of 0 also starts at
    // the beginning. The search needs the cell text as it was before the replacement.
    const qsizetype at = cellText.toLower().indexOf(marker.toLower(), std::max(0, from - 1));
    if (at < 0) return runsText;
    const int pos = static_cast<int>(at) + 1;
    TArrInfoFormat runs;
    ParseCellRuns(runsText, runs);
    // The difference is positive when the value is shorter. In "Total: AMOUNT" the marker starts
    // at 8, and the value "12" gives 4: a run 8-13 becomes 8-9, and a following run 14-20 becomes
    // 10-16. A longer value gives a negative difference, and the runs grow.
    const int diff = static_cast<int>(marker.size() - value.size());
    for (TInfoFormat& r : runs) {
        if (r.Last >= pos) {
            // A run that starts exactly at the marker keeps its start, so the value takes the
            // marker's font; only runs starting later move as a whole. Runs ending before the
            // marker are not touched.
            if (pos < r.First) r.First -= diff;
            r.Last -= diff;
        }
    }
    return CellRunsText(runs);
}

void ReplaceMarkerInCell(QString& cellText, QString& runsText, const QString& marker, const QString& value) {
    // An empty marker would be found at every position, and the loop below would not end.
    if (marker.isEmpty()) return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = cellText.indexOf(marker, from, Qt::CaseInsensitive);
        if (at < 0) return;
        // The runs are adjusted before the text is changed, because AdjustCellRuns looks for the
        // marker in the old text. It is given the position just found, so that it works on the
        // same occurrence.
        runsText = AdjustCellRuns(cellText, runsText, marker, value, static_cast<int>(at) + 1);
        cellText.replace(at, marker.size(), value);
        // The search goes on behind the inserted value, so a value that contains the marker itself
        // is not replaced again and the loop comes to an end.
        from = at + value.size();
    }
}

// Markers are the items' names, compared without case. A cell whose trimmed text has no blank is one word: the
// first item whose name is the whole text is its marker (position 0). In a longer text every item whose name
// occurs followed by the end of the text or by one of " ,-.:;" is a marker at its first occurrence; the character
// before it plays no part.
bool MatchTemplateCell(const QString& cellText, const QString& runsText, int row, int column, TArrInfoCells& cells,
                       const TArrInfoColumn& items) {
    if (IsBlank(cellText)) return false;
    TArrInfoFormat runs;
    // The runs are parsed once, and each marker recorded for this cell gets its own copy of them.
    ParseCellRuns(runsText, runs);
    auto record = [&](int item, int position) {
        cells.append({items[item].Name, static_cast<quint16>(item), static_cast<quint16>(row),
                      static_cast<quint16>(column), static_cast<quint16>(position), runs});
    };
    bool found = false;
    if (!cellText.trimmed().contains(QLatin1Char(' '))) {
        for (int i = 0; i < items.size(); ++i) {
            if (!items[i].Name.isEmpty() && items[i].Name.compare(cellText, Qt::CaseInsensitive) == 0) {
                // Position 0 says that the marker is the whole cell. Markers inside a longer text
                // count from 1, so the two cases cannot be confused.
                record(i, 0);
                return true;
            }
        }
        return false;
    }
    for (int i = 0; i < items.size(); ++i) {
        const QString& name = items[i].Name;
        if (name.isEmpty()) continue;
        // In "Sum: TOTAL, net" the item TOTAL is found at index 5 and followed by a comma, so it
        // is recorded at position 6. Only the first occurrence is tested: if another letter
        // follows it, a later one is not looked for.
        const qsizetype at = cellText.indexOf(name, 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        const qsizetype after = at + name.size();
        // Trimming turns a tab or other white space after the name into an empty text, which
        // counts as an end just like the end of the cell.
        const QString next = after < cellText.size() ? QString(cellText.at(after)).trimmed() : QString();
        if (next.isEmpty() || EndsMarker(next.at(0))) {
            record(i, static_cast<int>(at) + 1);
            found = true;
        }
    }
    return found;
}

void ScanTemplateCells(xlsx::Workbook& book, const TArrInfoColumn& items, TArrInfoCells& cells) {
    // The list is emptied first, so without a first sheet or used cells the caller gets an empty
    // list and not old entries.
    cells.clear();
    xlsx::Worksheet* sheet = book.Sheet(0);
    if (!sheet) return;
    const xlsx::Range used = sheet->UsedRange();
    if (used.IsEmpty()) return;
    for (int r = used.firstRow; r <= used.lastRow; ++r)
        for (int c = used.firstColumn; c <= used.lastColumn; ++c) {
            const xlsx::CellValue v = sheet->Value(r, c);
            // Numbers and other kinds of cell cannot hold a marker name and are passed over.
            if (v.kind != xlsx::CellKind::Text) continue;
            MatchTemplateCell(v.text, CellRunsTextOf(sheet->RichText(r, c)), r, c, cells, items);
        }
}

// ---- runs of our workbook

QString RunFontText(const xlsx::TextRun& run) {
    // The result has the form styles;colour;size;name; with an empty place for whatever is not
    // set: bold, red, no size and Arial give "B;FF0000;;Arial;". CellRunsFromText finds fonts by
    // comparing this text, so equal fonts must always give equal texts.
    const xlsx::FontSpec& f = run.font;
    QString styles;
    if (f.bold.value_or(false)) styles += QLatin1Char('B');
    if (f.italic.value_or(false)) styles += QLatin1Char('I');
    if (f.underline.value_or(false)) styles += QLatin1Char('U');
    if (f.strikeOut.value_or(false)) styles += QLatin1Char('S');
    const QString color = f.color ? QStringLiteral("%1").arg(*f.color, 6, 16, QLatin1Char('0')).toUpper() : QString();
    const QString size = f.size ? xlsx::NumberText(*f.size) : QString();
    return styles + QLatin1Char(';') + color + QLatin1Char(';') + size + QLatin1Char(';') + f.name.value_or(QString()) +
           QLatin1Char(';');
}

QString CellRunsTextOf(const std::vector<xlsx::TextRun>& runs) {
    // A single run without properties of its own is plain text and needs no description. The empty
    // result makes CellRunsFromText build one plain run again.
    if (runs.size() == 1 && runs.front().properties.empty()) return QString();
    TArrInfoFormat out;
    // Positions count from 1 and both ends belong to the run: lengths of 5 and 3 give 1-5 and 6-8.
    // Empty runs are skipped, as their end would lie before their start.
    int pos = 1;
    for (const xlsx::TextRun& r : runs) {
        const int len = static_cast<int>(r.text.size());
        if (len == 0) continue;
        out.append({pos, pos + len - 1, RunFontText(r)});
        pos += len;
    }
    return CellRunsText(out);
}

std::vector<xlsx::TextRun> CellRunsFromText(const QString& cellText, const QString& runsText,
                                            const std::vector<xlsx::TextRun>& templateRuns) {
    TArrInfoFormat runs;
    ParseCellRuns(runsText, runs);
    std::vector<xlsx::TextRun> out;
    // Without runs the whole text becomes one run with no font of its own, even when the text is
    // empty.
    if (runs.isEmpty()) {
        out.push_back({cellText, {}, {}});
        return out;
    }
    // The matching template run is copied whole, so its properties survive along with its font;
    // the caller then replaces only the text. A font text not found in the template gives a run
    // without settings.
    auto fontOf = [&](const QString& text) {
        for (const xlsx::TextRun& t : templateRuns)
            if (RunFontText(t) == text) return t;
        return xlsx::TextRun{};
    };
    const int n = static_cast<int>(cellText.size());
    int pos = 1;  // next character not yet put in a run
    for (const TInfoFormat& r : runs) {
        // The bounds are cut to the text and to what has been written already, so overlapping runs
        // never repeat a character and runs outside the text drop out.
        const int first = std::max(r.First, pos), last = std::min(r.Last, n);
        if (first > last) continue;
        // Characters between two runs are kept as a plain run. For a text of 10 characters with
        // the single run 3-5, the result is 1-2 plain, 3-5 with its font and 6-10 plain.
        if (first > pos) out.push_back({cellText.mid(pos - 1, first - pos), {}, {}});
        xlsx::TextRun run = fontOf(r.Font);
        run.text = cellText.mid(first - 1, last - first + 1);
        out.push_back(std::move(run));
        pos = last + 1;
    }
    if (pos <= n) out.push_back({cellText.mid(pos - 1), {}, {}});
    return out;
}

// ---- saving

bool SaveWorkbookNumbered(xlsx::Workbook& book, const QString& base, QString& fileName) {
    // The names with the numbers 0 to 99 are tried in turn. After success fileName holds the name
    // that Save returned; after a hundred failures it holds the last one tried and the result is
    // false.
    for (quint16 number = 0; number < 100; ++number) {
        fileName = TxtFilePath(base, QStringLiteral("xls"), number);
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        try {
            fileName = book.Save(fileName);
            return true;
        } catch (const std::exception&) {
            // The name cannot be written (a file another program holds, a folder of that name): the next one.
        }
    }
    return false;
}

// Releases the workbook and returns false every time, so a failing caller can do both in one
// return statement.
bool ResetWorkbook(std::unique_ptr<xlsx::Workbook>& book) {
    book.reset();
    return false;
}

// ---- register sheets

namespace {

// Group spans: the first column of a run of neighbouring active columns with the same group caption spans the
// run; other columns of the run 0; a column without a group caption -1.
std::vector<int> GroupSpans(const TArrInfoColumn& columns) {
    std::vector<int> spans(static_cast<size_t>(columns.size()), -1);
    int lead = -1;
    QString leadGroup;
    for (int i = 0; i < columns.size(); ++i) {
        // An inactive column is not written and does not break a group: its neighbours on both
        // sides still count as adjacent.
        if (!columns[i].Active) continue;
        const QString g = columns[i].Group.trimmed();
        if (g.isEmpty()) {
            // A column without a caption ends the run, so the same caption after it starts a new
            // span: the groups A, A, none, A give 2, 0, -1, 1.
            lead = -1;
            continue;
        }
        if (lead >= 0 && g == leadGroup) {
            ++spans[static_cast<size_t>(lead)];
            spans[static_cast<size_t>(i)] = 0;
        } else {
            lead = i;
            leadGroup = g;
            spans[static_cast<size_t>(i)] = 1;
        }
    }
    return spans;
}

}  // namespace

bool WriteRegisterHeader(std::unique_ptr<xlsx::Workbook>& book, const TArrInfoColumn& columns, TRegisterSheet& sheet,
                         TRegisterStyles* styles) {
    // A workbook passed in is used as it is, and its first sheet is renamed and written to.
    if (!book) book = xlsx::Workbook::Create();
    const TReportDefine& d = sheet.Define;
    ShellServices& shell = Shell();
    book->RenameSheet(0, shell.GetLangItem(QStringLiteral("List")));
    xlsx::Worksheet* ws = book->Sheet(0);

    QString head;
    if (d.DateTime) head = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    // In a page header &P stands for the page number and &N for the number of pages; the
    // spreadsheet program fills them in when printing.
    if (d.NumList)
        head = QStringLiteral("&Y") + head + QLatin1Char(' ') + shell.GetLangItem(QStringLiteral("Sheet")) +
               QStringLiteral(" &P ") + shell.GetLangItem(QStringLiteral("From")).toLower() + QStringLiteral(" &N");
    QString title = d.Caption;
    if (!sheet.NoAdditions) title += QLatin1Char(' ') + sheet.Addition1 + QLatin1Char(' ') + sheet.Addition2;

    // The title and the captions always take two rows, and the group row and the number row add
    // one each. With both there are four: title, groups, captions, numbers. The count must be set
    // before the print titles and frozen panes below use it.
    sheet.HeadRows = 2 + (d.NumColumns ? 1 : 0) + (sheet.Groups ? 1 : 0);

    xlsx::PageSetup page;
    if (!head.isEmpty()) page.header = head;
    page.headerMargin = 0;
    page.footerMargin = 0;
    // With a page header the top margin is at least 10 mm, since the header starts at margin 0 and
    // needs room above the rows.
    const double top = head.isEmpty() ? d.TopMargin : std::max(d.TopMargin, 10);
    page.topMargin = MmToInch(top);
    page.bottomMargin = MmToInch(d.BottomMargin);
    page.leftMargin = MmToInch(d.LeftMargin);
    page.rightMargin = MmToInch(d.RightMargin);
    page.landscape = d.Orient == 1;
    page.paperSize = 9;  // A4
    const double paperWidth = d.Orient == 1 ? 297 : 210;
    // The print titles and the frozen panes both end at the head-row count: rows 0 .. HeadRows-1 repeat on every
    // page and stay in view.
    ws->SetPrintTitleRows(0, sheet.HeadRows - 1);
    ws->FreezePanes(sheet.HeadRows, 0);

    ws->SetText(0, 0, title);
    xlsx::FontSpec titleFont;
    titleFont.bold = true;
    // The title is two points larger than the head's font, and a size below 1 counts as 1: 10
    // gives 12 and 0 gives 3.
    titleFont.size = std::max(1, d.SizeSriftTitle) + 2;
    titleFont.color = RgbOf(d.ColorTT);
    if (!d.SriftTitle.isEmpty()) titleFont.name = d.SriftTitle;
    ws->SetFont(xlsx::StyleTarget::At(0, 0), titleFont);

    // A head cell: centred text of the head's style.
    auto headCell = [&](int row, int column, const QString& text) {
        WriteRegisterCell(*book, sheet, QStringLiteral("t"), row, column, text, QStringLiteral("C"), 1, 0, styles);
    };
    // The spans are indexed like columns, inactive ones included, while col counts only the
    // columns written. The two indexes drift apart after the first inactive column and must not be
    // mixed.
    const std::vector<int> spans = GroupSpans(columns);
    double pixels = 0;
    int col = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const TInfoColumn& c = columns[i];
        if (!c.Active) continue;
        int captionRow = 1;
        if (sheet.Groups) {
            const int span = spans[static_cast<size_t>(i)];
            if (span < 0) {
                // The lower cell is written empty before the merge so that it has the head's style
                // too, and the borders then surround the whole merged cell.
                headCell(2, col, QString());
                headCell(1, col, c.Name);
                ws->Merge({1, col, 2, col});
                captionRow = -1;  // written over both rows
            } else {
                captionRow = 2;
                if (span > 0) {
                    // All cells of the group are styled before they are merged, and its caption
                    // goes into the first one. The later columns of the group have the span 0 and
                    // write only their own caption in row 2.
                    for (int k = 0; k < span; ++k) headCell(1, col + k, QString());
                    if (span > 1) ws->Merge({1, col, 1, col + span - 1});
                    headCell(1, col, c.Group.trimmed());
                }
            }
        }
        if (captionRow > 0) headCell(captionRow, col, c.Name);
        // The column numbers fill the last head row, which is row 3 with groups and row 2 without.
        // They count the written columns from 1.
        if (d.NumColumns) headCell((sheet.Groups ? 2 : 1) + 1, col, QString::number(col + 1));
        // A column without a width of its own takes its length times the character width. With 7
        // pixels per character a length of 10 gives 70 pixels, and the next line turns that back
        // into 10 characters, with 1 as the least.
        const double width = c.Width > 0 ? c.Width : double(c.Len) * sheet.CharWidth;
        ws->SetColumnWidth(col, std::max(1.0, width / std::max(1.0, sheet.CharWidth)));
        pixels += width;
        ++col;
    }
    const double mm = pixels / sheet.PixelsPerInch * 25.4;
    // The scale shrinks the sheet to the paper and never enlarges it. A width of 960 pixels at 96
    // per inch is 254 mm, so upright A4 gives 210 / (254 * 1.125), cut to 73 percent. Without
    // written columns the width is 0 and the scale is 100, which avoids dividing by zero.
    sheet.PrintScale = mm > 0 ? std::min(100, static_cast<int>(std::trunc(paperWidth / (mm * 1.125) * 100))) : 100;
    // The register is printed one page wide: the spreadsheet programs draw a column wider than its pixels (the
    // character width and the cell margins), so the scale alone could let the last columns run off the page. Its
    // height takes as many pages as the rows need.
    page.scale = std::max(10, sheet.PrintScale);
    page.fitWidth = 1;
    page.fitHeight = 0;
    // The page setup is handed over last because its scale depends on the widths summed in the
    // loop.
    ws->SetPageSetup(page);
    return true;
}

namespace {

void WriteCellValue(xlsx::Worksheet* ws, int row, int column, const QString& value, const QString& dataType) {
    // An empty value writes nothing, but the cell keeps the style it was given.
    if (value.isEmpty()) return;
    // Whole numbers are tried before fractions, and a value of type N that is neither is written
    // as text, so nothing is lost.
    if (dataType == u"N" && IsIntText(value)) ws->SetNumber(row, column, TextToInt(value));
    else if (dataType == u"N" && IsFloatText(value)) ws->SetNumber(row, column, TextToFloat(value));
    else ws->SetText(row, column, value);
}

}  // namespace

void WriteRegisterCell(xlsx::Workbook& book, const TRegisterSheet& sheet, const QString& part, int row, int column,
                       const QString& value, const QString& dataType, int align, int numberFormat,
                       TRegisterStyles* styles) {
    const TReportDefine& d = sheet.Define;
    xlsx::Worksheet* ws = book.Sheet(0);
    // The key holds nothing of the sheet's fonts, colours or workbook, so one cache may serve only
    // one register in one workbook. With another Define it would return the wrong look.
    const auto key = std::make_tuple(part, align, numberFormat);
    if (styles) {
        if (const auto it = styles->find(key); it != styles->end()) {
            ws->SetCellStyle(row, column, it->second);
            WriteCellValue(ws, row, column, value, dataType);
            return;
        }
    }
    QString fontName;
    int size = 0, fontColor = 0, fill = 0, border = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    // "t" takes the head's settings and "r" those of the Itog fields; any other part takes the
    // settings of the ordinary rows.
    if (part == u"t") {
        fontName = d.SriftTitle, size = d.SizeSriftTitle, fontColor = d.ColorTT, fill = d.ColorTF, border = d.ColorTL;
        bold = d.BoldTitle, italic = d.ItalicTitle, underline = d.UnderLineTitle, strike = d.StrikeOutTitle;
    } else if (part == u"r") {
        fontName = d.SriftItog, size = d.SizeSriftItog, fontColor = d.ColorIT, fill = d.ColorIF, border = d.ColorIL;
        bold = d.BoldItog, italic = d.ItalicItog, underline = d.UnderLineItog, strike = d.StrikeOutItog;
    } else {
        fontName = d.Srift, size = d.SizeSrift, fontColor = d.ColorMT, fill = d.ColorMF, border = d.ColorML;
        bold = d.Bold, italic = d.Italic, underline = d.UnderLine, strike = d.StrikeOut;
    }
    const auto at = xlsx::StyleTarget::At(row, column);
    xlsx::AlignSpec alignment;
    alignment.horizontal = align == 1 ? xlsx::HAlign::Center : align == 2 ? xlsx::HAlign::Right : xlsx::HAlign::Left;
    alignment.vertical = xlsx::VAlign::Center;
    ws->SetAlignment(at, alignment);
    xlsx::FontSpec font;
    if (!fontName.isEmpty()) font.name = fontName;
    // A size of 0 and an empty font name are left unset, whereas the four style flags are set even
    // when false, so they clear what the cell had.
    if (size > 0) font.size = size;
    font.color = RgbOf(fontColor);
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strike;
    ws->SetFont(at, font);
    ws->SetFill(at, RgbOf(fill), 1);
    ws->SetBorders(at, RgbOf(border), 1);
    ws->SetNumberFormatId(at, numberFormat);
    // The style is read back only after every setting above has been made; stored earlier, it
    // would lack the later ones for all cells that reuse it.
    if (styles) styles->emplace(key, ws->CellStyle(row, column));
    WriteCellValue(ws, row, column, value, dataType);
}

// Only columns of type N, in either case, with 0 or 2 decimals get a format of their own. One with
// 3 decimals gets 0, the same as a text column.
int RegisterNumberFormat(const TInfoColumn& c) {
    if (c.Type.trimmed().toUpper() != QLatin1String("N")) return 0;
    if (c.Dec == 0) return 1;
    if (c.Dec == 2) return 2;
    return 0;
}

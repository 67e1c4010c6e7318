// Built-ins: tables of the report document. Scripts create tables or find the table a template holds by a marker
// word, insert rows and columns, write values in chosen fonts, align, colour and merge cells, set column widths
// and border colours, and count rows and columns.
//
// A table number outside 1..count (0, -1 and below included) addresses nothing: the member gives 0 and changes
// nothing. Rows and columns are counted from 0.
#include "script/builtins_reporttables.h"

#include "database/report_tables.h"
#include "platform/richdoc/document.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <vector>

using namespace richdoc;

namespace {

// ---- the table list of an analyzer

struct TTableInfo {
    QPointer<QTextTable> Table;
    int TextStyle = 11;  // text style of values, in the sheet of the table's kind
    int ParaStyle = 0;   // paragraph style of values; SETALIGNCELL changes it
    bool Found = false;  // found in the work document by a marker (else created)
    int SelRow = -1;     // the cell the marker stood in; none for a created table
    int SelCol = -1;
};

struct TReportTables : TAnalyzerState {
    Document ownWork;
    Document ownSheet;
    Document tables;  // where new tables are made
    Document* work = nullptr;
    Document* sheet = nullptr;
    std::vector<TTableInfo> list;

    Document& Work() { return work ? *work : ownWork; }
    Document& Sheet() { return sheet ? *sheet : ownSheet; }

    TTableInfo* At(int number) {
        if (number < 1 || number > static_cast<int>(list.size())) return nullptr;
        TTableInfo& e = list[static_cast<std::size_t>(number - 1)];
        return e.Table ? &e : nullptr;
    }
    // The sheet whose styles the values of a table take.
    Document& SheetOf(const TTableInfo& e) { return e.Found ? Sheet() : Work(); }
};

TReportTables& Tables(TLexicalAnalyzer& an) { return an.State<TReportTables>(); }

Value Int(int n) { return Value::Integer(n); }

// The entry a call's first argument names; nullptr outside the list.
TTableInfo* Entry(TCall& c) { return Tables(c.An).At(c.I(0)); }

// The count of the row and column inserters: the second argument when given, else 1.
int InsertCount(const TCall& c) { return c.Count >= 2 ? c.I(1) : 1; }

constexpr int kMaxCells = 1000000;

// ---- members

Value CreateTable(TCall& c) {
    const int rows = c.I(0);
    const int cols = c.I(1);
    if (rows < 1 || cols < 1) return Int(0);
    if (static_cast<long long>(rows) * cols > kMaxCells)
        throw EScriptError(QStringLiteral("A table of %1 rows and %2 columns is too large").arg(rows).arg(cols));
    TReportTables& t = Tables(c.An);
    QTextTable* table = t.tables.AddTable(rows, cols);
    InitTableOld(table, 1, 0x808080, 0, 0x808080);
    SetTableProperty(table, TableCellPadding, 0);
    SetTableProperty(table, TableBorderVSpacing, 0);
    SetTableProperty(table, TableBorderHSpacing, 0);
    SetTableProperty(table, TableCellVSpacing, 0);
    SetTableProperty(table, TableCellHSpacing, 0);
    ApplyTableLook(table);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col) SetCellProperty(table, r, col, CellBestHeight, 5);
    TTableInfo e;
    e.Table = table;
    t.list.push_back(e);
    return Int(static_cast<int>(t.list.size()));
}

Value FindTableMember(TCall& c) {
    TReportTables& t = Tables(c.An);
    const FoundTable found = FindTable(t.Work(), c.C(0));
    if (!found.table) return Int(-1);
    // Values written into the table look like the marker the template's author typed there.
    QTextCursor probe(found.marker.document());
    probe.setPosition(found.marker.selectionStart() + 1);
    TTableInfo e;
    e.Table = found.table;
    e.Found = true;
    e.TextStyle = t.Sheet().FindOrAddStyle(TextStyle::FromFormat(probe.charFormat()));
    e.SelRow = found.row;
    e.SelCol = found.col;
    t.list.push_back(e);
    return Int(static_cast<int>(t.list.size()));
}

Value DeleteTables(TCall& c) {
    Tables(c.An).list.clear();
    return Int(0);
}

Value SetWidthColumns(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    const int n = qMin(e->Table->columns(), c.Count - 1);
    for (int i = 0; i < n; ++i) SetColumnWidth(e->Table, i, c.I(i + 1));
    return Int(qMax(0, n));
}

// New cells take the cell format of a model row (borders, background, heights) and its character format.
void FormatLikeRow(QTextTable* table, int model, int first, int count) {
    if (model < 0 || model >= table->rows()) return;
    for (int r = first; r < first + count; ++r)
        for (int col = 0; col < table->columns(); ++col) {
            const QTextTableCell from = table->cellAt(model, col);
            QTextTableCell to = table->cellAt(r, col);
            if (!from.isValid() || !to.isValid() || to.row() != r || to.rowSpan() != 1) continue;
            QTextCursor cc = to.firstCursorPosition();
            const QTextCharFormat cf = from.firstCursorPosition().charFormat();
            cc.setBlockCharFormat(cf);
            cc.setCharFormat(cf);
            // The cell's own format lives in its first paragraph's character format: set it last.
            table->cellAt(r, col).setFormat(from.format());
        }
}

Value InsertRows(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    QTextTable* table = e->Table;
    const int row = c.I(1);
    const int count = c.I(2);
    if (count < 1 || row < 0 || row > table->rows()) return Int(0);
    if (static_cast<long long>(table->rows() + count) * table->columns() > kMaxCells)
        throw EScriptError(QStringLiteral("%1 rows do not fit in a table").arg(count));
    table->insertRows(row, count);
    // The model is row 1 of the table as it was (row 0 for a table of one row).
    int model = table->rows() - count > 1 ? 1 : 0;
    if (model >= row) model += count;
    FormatLikeRow(table, model, row, count);
    return Int(c.I(0));
}

Value InsertRowsAt(TCall& c, bool below) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    const int count = InsertCount(c);
    if (count < 1) return Int(0);
    QTextTable* table = e->Table;
    if (e->SelRow < 0 || e->SelRow >= table->rows()) return Int(count);
    if (static_cast<long long>(table->rows() + count) * table->columns() > kMaxCells)
        throw EScriptError(QStringLiteral("%1 rows do not fit in a table").arg(count));
    const QTextTableCell cell = table->cellAt(e->SelRow, qMax(0, e->SelCol));
    const int at = below ? cell.row() + cell.rowSpan() : cell.row();
    table->insertRows(at, count);
    FormatLikeRow(table, below ? cell.row() : at + count, at, count);
    if (!below) e->SelRow += count;
    return Int(count);
}

Value InsertRowsBelow(TCall& c) { return InsertRowsAt(c, true); }
Value InsertRowsAbove(TCall& c) { return InsertRowsAt(c, false); }

Value InsertColsAt(TCall& c, bool right) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    const int count = InsertCount(c);
    QTextTable* table = e->Table;
    if (count < 1 || e->SelCol < 0 || e->SelCol >= table->columns()) return Int(count);
    if (static_cast<long long>(table->columns() + count) * table->rows() > kMaxCells)
        throw EScriptError(QStringLiteral("%1 columns do not fit in a table").arg(count));
    const QTextTableCell cell = table->cellAt(qMax(0, e->SelRow), e->SelCol);
    const int at = right ? cell.column() + cell.columnSpan() : cell.column();
    table->insertColumns(at, count);
    ApplyTableLook(table);
    if (!right) e->SelCol += count;
    return Int(count);
}

Value InsertColsLeft(TCall& c) { return InsertColsAt(c, false); }
Value InsertColsRight(TCall& c) { return InsertColsAt(c, true); }

// Puts back a cell's format and merge after its first paragraph's character format was reset.
void RestoreCell(QTextTable* table, int row, int col, int rowSpan, int colSpan, const QTextCharFormat& format) {
    table->cellAt(row, col).setFormat(format);
    const QTextTableCell cell = table->cellAt(row, col);
    if (cell.rowSpan() != rowSpan || cell.columnSpan() != colSpan) table->mergeCells(row, col, rowSpan, colSpan);
}

Value SetValueCell(TCall& c) {
    TReportTables& t = Tables(c.An);
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    const int row = c.I(1);
    const int col = c.I(2);
    if (!e->Table->cellAt(row, col).isValid()) return Int(0);
    const QString text = c.C(3);
    const int size = c.I(4);
    const bool bold = c.L(5);
    const int para = c.Count >= 7 ? c.I(6) : -1;
    const quint32 color = c.Count >= 8 ? quint32(c.I(7)) : kNoColor;
    const quint32 back = c.Count >= 9 ? quint32(c.I(8)) : kNoColor;

    Document& sheet = t.SheetOf(*e);
    int style = e->TextStyle;
    const int paraNo = para >= 0 ? para : e->ParaStyle;
    if (e->Found && size > 0) {
        sheet.textStyles[11].size = size;
        sheet.textStyles[12].size = size;
        style = bold ? 12 : 11;
    } else if (c.Count >= 5) {
        TextStyle look = sheet.Style(style);
        if (size > 0) look.size = size;
        if (color != kNoColor) look.color = FromColorValue(color);
        if (back != kNoColor) look.background = FromColorValue(back);
        look.bold = bold;
        style = sheet.FindOrAddStyle(look);
    }
    // A value that opens an empty paragraph sets it in the value's paragraph style as well.
    QTextCursor last = e->Table->cellAt(row, col).lastCursorPosition();
    if (last.block().length() <= 1) last.setBlockFormat(sheet.BlockFormat(paraNo));
    // Writing into an empty paragraph resets its character format, which holds the cell's own format (spans,
    // background, borders): it is put back afterwards.
    const QTextTableCell before = e->Table->cellAt(row, col);
    const QTextCharFormat cellFormat = before.format();
    const int top = before.row(), left = before.column(), rowSpan = before.rowSpan(), colSpan = before.columnSpan();
    AddCellText(sheet, e->Table, row, col, text, style, paraNo);
    RestoreCell(e->Table, top, left, rowSpan, colSpan, cellFormat);
    return Int(0);
}

Value SetAlignCell(TCall& c) {
    TReportTables& t = Tables(c.An);
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    int align = c.I(3);
    if (align < 0 || align > 2) align = 0;
    SetCellParaStyle(t.SheetOf(*e), e->Table, c.I(1), c.I(2), align);
    e->ParaStyle = align;
    return Int(0);
}

Value SetVAlignCell(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    int valign = c.I(3);
    if (valign < 0 || valign > 2) valign = 0;
    SetCellVAlign(e->Table, c.I(1), c.I(2), valign);
    return Int(0);
}

Value SetFontCell(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    SetCellBackground(e->Table, c.I(1), c.I(2), quint32(c.I(3)));
    return Int(0);
}

Value SetColorBorder(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    const int color = c.I(1);
    SetTableProperty(e->Table, TableBorderColor, color);
    SetTableProperty(e->Table, TableCellBorderColor, color);
    ApplyTableLook(e->Table);
    return Int(0);
}

Value MergeCellsMember(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    MergeCells(e->Table, c.I(1), c.I(2), c.I(3), c.I(4));
    return Int(0);
}

Value CountRows(TCall& c) {
    TTableInfo* e = Entry(c);
    return Int(e ? e->Table->rows() : 0);
}

// The cells of the first row: a merged cell counts once.
Value CountCols(TCall& c) {
    TTableInfo* e = Entry(c);
    if (!e) return Int(0);
    int n = 0;
    for (int col = 0; col < e->Table->columns(); ++col)
        if (e->Table->cellAt(0, col).column() == col) ++n;
    return Int(n);
}

// A copy of a table at a cursor, built cell by cell: the table format, the merges, then each cell's format and
// contents. (Copying a table with merged rows as one document fragment leaves a table that cannot be laid out.)
void CopyTable(QTextTable* source, QTextCursor& at) {
    QTextTable* copy = at.insertTable(source->rows(), source->columns(), source->format());
    for (int r = 0; r < source->rows(); ++r)
        for (int col = 0; col < source->columns(); ++col) {
            const QTextTableCell cell = source->cellAt(r, col);
            if (cell.row() == r && cell.column() == col && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                copy->mergeCells(r, col, cell.rowSpan(), cell.columnSpan());
        }
    for (int r = 0; r < source->rows(); ++r)
        for (int col = 0; col < source->columns(); ++col) {
            const QTextTableCell cell = source->cellAt(r, col);
            if (cell.row() != r || cell.column() != col) continue;
            QTextTableCell target = copy->cellAt(r, col);
            target.setFormat(cell.format());
            QTextCursor from = cell.firstCursorPosition();
            from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCursor to = target.firstCursorPosition();
            to.setBlockFormat(cell.firstCursorPosition().blockFormat());
            to.insertFragment(QTextDocumentFragment(from));
            RestoreCell(copy, r, col, cell.rowSpan(), cell.columnSpan(), cell.format());
        }
}

}  // namespace

// ---- the interface for report runners and tools

void AttachReportDocument(TLexicalAnalyzer& an, Document* work, Document* templateSheet) {
    TReportTables& t = Tables(an);
    t.work = work;
    t.sheet = work ? templateSheet : nullptr;
    t.list.clear();
}

Document& ReportDocument(TLexicalAnalyzer& an) { return Tables(an).Work(); }
Document& ReportTableDocument(TLexicalAnalyzer& an) { return Tables(an).tables; }

int ReportTableCount(TLexicalAnalyzer& an) { return static_cast<int>(Tables(an).list.size()); }

QTextTable* ReportTable(TLexicalAnalyzer& an, int number) {
    TTableInfo* e = Tables(an).At(number);
    return e ? e->Table.data() : nullptr;
}

bool IsCreatedReportTable(TLexicalAnalyzer& an, int number) {
    TTableInfo* e = Tables(an).At(number);
    return e && !e->Found;
}

bool PlaceReportTable(TLexicalAnalyzer& an, int number, QTextCursor& at) {
    TTableInfo* e = Tables(an).At(number);
    if (!e || e->Found || at.isNull()) return false;
    CopyTable(e->Table, at);
    return true;
}

int AppendCreatedReportTables(TLexicalAnalyzer& an) {
    TReportTables& t = Tables(an);
    int placed = 0;
    for (int n = 1; n <= static_cast<int>(t.list.size()); ++n) {
        if (!IsCreatedReportTable(an, n)) continue;
        QTextCursor at = t.Work().End();
        if (!t.Work().IsEmpty()) at.insertBlock();
        if (PlaceReportTable(an, n, at)) ++placed;
    }
    return placed;
}

void EndReportTables(TLexicalAnalyzer& an) {
    TReportTables& t = Tables(an);
    t.list.clear();
    t.tables.Clear();
}

void RegisterReportTableBuiltins(TBuiltinTable& a) {
    a.Set(16, CreateTable, effect::Reads);
    a.Set(17, SetWidthColumns, effect::Reads);
    a.Set(18, InsertRows, effect::Reads);
    a.Set(19, SetValueCell, effect::Reads);
    a.Set(20, SetAlignCell, effect::Reads);
    a.Set(21, SetColorBorder, effect::Reads);
    a.Set(22, DeleteTables, effect::Reads);
    a.Set(57, SetFontCell, effect::Reads);
    a.Set(71, MergeCellsMember, effect::Reads);
    a.Set(72, SetVAlignCell, effect::Reads);
    a.Set(88, FindTableMember, effect::Reads);
    a.Set(89, InsertRowsBelow, effect::Reads);
    a.Set(90, InsertRowsAbove, effect::Reads);
    a.Set(91, CountRows, effect::Reads);
    a.Set(92, CountCols, effect::Reads);
    a.Set(98, InsertColsLeft, effect::Reads);
    a.Set(99, InsertColsRight, effect::Reads);
}

/*
 * Holds the working state of one report definition between reading its database row and writing it
 * back. Load fetches the choices and the row, and TakeRow splits the row's stored texts into the
 * header, template sheets, parameters and two column lists that are then edited in place. Save
 * checks the name, has BuildRow join the edited parts into a row again, writes it and passes the
 * result to TakeRow, so the next save compares against what is now stored. Free functions above
 * the model supply the type, output, format and table look rules, which take their data as
 * arguments and keep no state.
 */
#include "designers/report_designer_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/report_tables.h"
#include "platform/richdoc/document.h"
#include "shell/window_names.h"

#include <QRegularExpression>

#include <algorithm>

namespace designers {

// ================================================================================================ entries

QString NewEntryName(const QStringList& names) {
    // The loop needs no upper limit, since a finite list must leave some number free. With "New-1"
    // and "new-3" in the list, 1 is taken, 2 is free and the result is "New-2"; gaps left by
    // deleted entries are filled first.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New-%1").arg(n);
        if (!names.contains(name, Qt::CaseInsensitive)) return name;
    }
}

// Width 10 with 9 decimals gives 10 - 9 - 1 = 0, so the result is 8; with 8 decimals the
// difference is 1 and 8 stays. The max keeps a width of 0 or 1 from giving a negative count.
int LimitDecimals(int width, int decimals) { return width - decimals - 1 <= 0 ? std::max(width - 2, 0) : decimals; }

namespace {

// Shared by the column and parameter lists. Both the selection and its neighbour are checked
// before the swap, so with nothing selected, or at either end, neither the list nor the selection
// changes.
template <class List>
bool MoveEntry(List& items, int& selected, bool up) {
    const int other = up ? selected - 1 : selected + 1;
    if (selected < 0 || other < 0 || other >= int(items.size())) return false;
    items.swapItemsAt(selected, other);
    selected = other;
    return true;
}

// The index stays put, which selects the entry that followed the removed one. Removing the last of
// three entries (index 2) moves the selection to 1; removing the only entry leaves -1, the value
// for no selection.
template <class List>
void DeleteEntry(List& items, int& selected) {
    if (selected < 0 || selected >= int(items.size())) return;
    items.removeAt(selected);
    if (selected >= int(items.size())) selected = int(items.size()) - 1;
}

template <class List>
QStringList NamesOf(const List& items) {
    QStringList out;
    for (const auto& i : items) out << i.Name;
    return out;
}

// The count and cells of a list that shows the names of its items.
template <class List>
TRowsModel::CountReader CountOf(const List& items) {
    // The reader captures the list by reference, so the rows follow every change of it without a
    // second copy to keep in step. The list must therefore outlive the row model and stay at its
    // address; a copied reader would still look at the first list.
    return [&items] { return int(items.size()); };
}
template <class List>
TRowsModel::CellReader NameOf(const List& items) {
    // The row is not checked here, so it must lie below the count given by CountOf. Roles other
    // than display get an empty value.
    return [&items](int row, int, int role) { return role == Qt::DisplayRole ? QVariant(items.at(row).Name) : QVariant(); };
}

}  // namespace

// ================================================================================================ column rules

QStringList ColumnTypes(bool results) {
    // The order must match ColumnTypeNames entry for entry, because the position is what links a
    // letter to its name. G comes last, so leaving it out for the results shifts no other
    // position.
    QStringList t{QStringLiteral("N"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("L")};
    if (!results) t << QStringLiteral("G");
    return t;
}

QStringList ColumnTypeNames(bool results) {
    QStringList t{QStringLiteral("Цифровой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
                  QStringLiteral("Логический")};
    if (!results) t << QStringLiteral("Гипертекст");
    return t;
}

// Normalises before comparing: " c " becomes "C". A "G" is kept for the columns but shown as "N"
// for the results, whose list lacks it.
QString ShownType(const QString& type, bool results) {
    const QString t = type.trimmed().toUpper();
    return ColumnTypes(results).contains(t) ? t : QStringLiteral("N");
}

// Expects a letter already normalised by ShownType, as the comparisons are exact. N returns the
// defaults untouched; an unknown letter keeps width 10 but loses the editable decimals.
TTypeLook TypeLook(const QString& type) {
    TTypeLook l;
    if (type == u"N") return l;
    l.DecEnabled = false;
    if (type == u"C") l.Len = 10;
    else if (type == u"D") l.Len = 8;
    else if (type == u"L") l.Len = 1;
    else if (type == u"G") {
        l.Len = 10;
        l.LenEnabled = false;
    }
    return l;
}

// OutputChoices builds its captions by walking this list, so position i of the captions stands for
// element i here. Reordering the kinds reorders the choices with them.
std::vector<Output> OutputKinds(const QString& type, bool results) {
    if (!results && type == u"G") return {Output::Hyper};
    if (results) return {Output::Result, Output::Table};
    return {Output::Result, Output::Table, Output::BarCode};
}

QStringList OutputChoices(const QString& type, bool results) {
    QStringList out;
    for (Output o : OutputKinds(type, results)) {
        switch (o) {
        case Output::Result: out << QStringLiteral("Результат расчета"); break;
        case Output::Table: out << QStringLiteral("Таблицу номер"); break;
        case Output::BarCode: out << QStringLiteral("Штрих-код номер"); break;
        case Output::Hyper: out << QStringLiteral("Гипертекст номер"); break;
        }
    }
    return out;
}

// The type decides first, so numbers left in the table or bar code field don't matter for G. If
// both numbers are set, the table wins; OutputNumber tests in the same order, which keeps the
// shown kind and number together.
Output OutputOf(const TInfoColumn& c) {
    if (c.Type.trimmed().toUpper() == u"G") return Output::Hyper;
    if (c.NumberTable >= 1) return Output::Table;
    if (c.NumberBarCode >= 1) return Output::BarCode;
    return Output::Result;
}

int OutputNumber(const TInfoColumn& c) {
    if (c.Type.trimmed().toUpper() == u"G") return c.Number;
    if (c.NumberTable >= 1) return c.NumberTable;
    if (c.NumberBarCode >= 1) return c.NumberBarCode;
    return 0;
}

// The output itself is not stored; OutputOf works it out from the numbers. A table output with
// number 3 leaves NumberTable 3 and NumberBarCode 0 and reads back as Table, while a number below
// 1 reads back as Result.
void StoreOutput(TInfoColumn& c, Output output, int number) {
    if (output == Output::Hyper) {
        c.Number = number;
        return;
    }
    if (output == Output::Result) {
        number = 0;
        c.Number = 0;
    }
    // Clearing both before setting one keeps at most one of them filled, which OutputOf relies on
    // to tell a bar code from a table.
    c.NumberTable = 0;
    c.NumberBarCode = 0;
    if (output == Output::Table) c.NumberTable = number;
    if (output == Output::BarCode) c.NumberBarCode = number;
}

// The position in the returned list identifies the format. For dates it equals the style number
// passed to FormatDateStyle, so entry 5 shows the given day in style 5.
QStringList FillFormatList(const QString& type, double today) {
    if (type == u"N")
        return {QStringLiteral("Стандартный"), QStringLiteral("С разделителем 999 999 999.99"),
                QStringLiteral("Денежный (999999 руб. 99 копеек)"), QStringLiteral("Сумма прописью"),
                QStringLiteral("Стандартный без правых нулей"), QStringLiteral("Цифра прописью")};
    if (type == u"C")
        return {QStringLiteral("Как есть"), QStringLiteral("Только заглавные"), QStringLiteral("Только строчные"),
                QStringLiteral("Первая - заглавныя, далее - строчные")};
    if (type == u"D") {
        QStringList out;
        for (int style = 0; style < 16; ++style) out << FormatDateStyle(style, today);
        return out;
    }
    return {};
}

// ================================================================================================ lists

TColumnList::TColumnList(bool results) : results_(results), rows_({QString()}, CountOf(Items), NameOf(Items)) {}

QStringList TColumnList::Names() const { return NamesOf(Items); }

// The pointer leads into Items and holds only until the list is changed or refilled, as by Add,
// Delete, Move or TakeRow. It is null when nothing is selected or the index is out of range.
TInfoColumn* TColumnList::Current() {
    return Selected >= 0 && Selected < int(Items.size()) ? &Items[Selected] : nullptr;
}

int TColumnList::Add() {
    TInfoColumn c;
    if (Items.isEmpty()) {
        c.Type = QStringLiteral("N");
        c.Len = 10;
        c.Dec = 0;
        Items.append(c);
        Selected = 0;
    } else {
        // A selection that no longer fits the list falls back to the first entry, so there is a
        // record to copy.
        if (Selected < 0 || Selected >= int(Items.size())) Selected = 0;
        c = Items[Selected];
        // The copy keeps the type, width, formats and other settings of its source, but not its
        // FormulaCode.
        c.FormulaCode = {};
        ++Selected;
        Items.insert(Selected, c);
    }
    // The name is chosen after the insertion, while the copy still bears its source's name.
    // Copying "New-1" in a list of one therefore gives "New-2"; the first entry of an empty list
    // has no name yet and becomes "New-1".
    Items[Selected].Name = NewEntryName(Names());
    return Selected;
}

void TColumnList::Delete() { DeleteEntry(Items, Selected); }
bool TColumnList::Move(bool up) { return MoveEntry(Items, Selected, up); }

QString TColumnList::StatusTitle() const {
    return results_ ? QStringLiteral("Списк полей для суммирования") : QStringLiteral("Списк полей для таблицы");
}

// The position is shown counting from 1, so no selection in an empty list reads "Поля 0:0".
QString TColumnList::StatusCounter() const {
    return QStringLiteral("Поля %1:%2").arg(Selected + 1).arg(Items.size());
}

TParmList::TParmList() : rows_({QString()}, CountOf(Items), NameOf(Items)) {}

QStringList TParmList::Names() const { return NamesOf(Items); }

TInfoParm* TParmList::Current() { return Selected >= 0 && Selected < int(Items.size()) ? &Items[Selected] : nullptr; }

// Unlike the column list, this ignores the selection and copies nothing: each new parameter starts
// from the same values. The prompt repeats the generated name at this moment only; later changes
// of one don't reach the other.
int TParmList::Add() {
    TInfoParm p;
    p.Name = NewEntryName(Names());
    p.Msg = p.Name;
    p.Type = QStringLiteral("N");
    p.Len = 10;
    p.Dec = 0;
    Items.append(p);
    Selected = int(Items.size()) - 1;
    return Selected;
}

void TParmList::Delete() { DeleteEntry(Items, Selected); }
bool TParmList::Move(bool up) { return MoveEntry(Items, Selected, up); }

// The model keeps only a reference to the vector, so the vector must live longer. Replacing its
// contents by assignment is fine, since the vector object stays the same, but the view has to be
// reset afterwards.
TCheckRows::TCheckRows(std::vector<TCheckEntry>& entries, QObject* parent)
    : TRowsModel({QString()}, CountOf(entries),
                 [&entries](int row, int, int role) {
                     const TCheckEntry& e = entries.at(std::size_t(row));
                     if (role == Qt::DisplayRole) return QVariant(e.Name);
                     if (role == Qt::CheckStateRole) return QVariant(e.Checked ? Qt::Checked : Qt::Unchecked);
                     return QVariant();
                 },
                 parent) {
    SetFlags([](int, int) { return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable; });
    SetWriter([&entries](int row, int, const QVariant& value, int role) {
        // Only the tick can be written; returning false for other roles reports that nothing was
        // changed, which leaves the names read-only.
        if (role != Qt::CheckStateRole) return false;
        // Only the full tick counts as checked; a partial state is stored as unchecked.
        entries.at(std::size_t(row)).Checked = value.toInt() == Qt::Checked;
        return true;
    });
}

// ================================================================================================ table look

QStringList LookEntries() {
    // These positions are the entry numbers that LookIsText, LineColor and TextOf switch on, so a
    // new or moved entry must be changed in all of them together.
    return {QStringLiteral("Линии"),       QStringLiteral("Текст"), QStringLiteral("Заголовок : линии"),
            QStringLiteral("Заголовок : текст"), QStringLiteral("Рамка"), QStringLiteral("Итог: линии"),
            QStringLiteral("Итог: текст")};
}

bool LookIsText(int entry) { return entry == 1 || entry == 3 || entry == 6; }
bool LookHasFill(int entry) { return LookIsText(entry); }

namespace {

// Null means the entry is not a line entry, and the callers use that to go on to the text entries.
// The pointer leads into the given header and lives no longer than it.
int* LineColor(TReportDefine& d, int entry) {
    switch (entry) {
    case 0: return &d.ColorML;
    case 2: return &d.ColorTL;
    case 4: return &d.ColorBord;
    case 5: return &d.ColorIL;
    default: return nullptr;
    }
}

// Pointers to the fields of one text group in the header, so that reading and writing share one
// mapping from entry to fields.
struct TextKeys {
    QString* Name;
    int* Size;
    int* Color;
    int* Fill;
    bool *Bold, *Italic, *Underline, *StrikeOut;
};

TextKeys TextOf(TReportDefine& d, int entry) {
    switch (entry) {
    case 1: return {&d.Srift, &d.SizeSrift, &d.ColorMT, &d.ColorMF, &d.Bold, &d.Italic, &d.UnderLine, &d.StrikeOut};
    case 3:
        return {&d.SriftTitle, &d.SizeSriftTitle, &d.ColorTT, &d.ColorTF, &d.BoldTitle, &d.ItalicTitle,
                &d.UnderLineTitle, &d.StrikeOutTitle};
    // Every number but 1 and 3 lands on the totals fields, so callers must check LookIsText first;
    // otherwise a line entry would read or overwrite the totals font.
    default:
        return {&d.SriftItog, &d.SizeSriftItog, &d.ColorIT, &d.ColorIF, &d.BoldItog, &d.ItalicItog, &d.UnderLineItog,
                &d.StrikeOutItog};
    }
}

}  // namespace

TLookFont LookFont(const TReportDefine& define, int entry) {
    // The cast lets the pointer helpers serve reading as well. Nothing is written through them
    // here, so a const header stays unchanged.
    auto& d = const_cast<TReportDefine&>(define);
    TLookFont f;
    if (int* c = LineColor(d, entry)) {
        // A line entry fills in the colour alone; the name, size and font marks keep the defaults
        // of TLookFont.
        f.Color = *c;
        return f;
    }
    if (!LookIsText(entry)) return f;
    const TextKeys k = TextOf(d, entry);
    f = {*k.Name, *k.Size, *k.Color, *k.Bold, *k.Italic, *k.Underline, *k.StrikeOut};
    return f;
}

void SetLookFont(TReportDefine& d, int entry, const TLookFont& f) {
    if (int* c = LineColor(d, entry)) {
        *c = f.Color;
        return;
    }
    if (!LookIsText(entry)) return;
    const TextKeys k = TextOf(d, entry);
    *k.Name = f.Name;
    *k.Size = f.Size;
    *k.Color = f.Color;
    *k.Bold = f.Bold;
    *k.Italic = f.Italic;
    *k.Underline = f.Underline;
    *k.StrikeOut = f.StrikeOut;
}

int LookFill(const TReportDefine& d, int entry) {
    return LookIsText(entry) ? *TextOf(const_cast<TReportDefine&>(d), entry).Fill : 0;
}

void SetLookFill(TReportDefine& d, int entry, int color) {
    if (LookIsText(entry)) *TextOf(d, entry).Fill = color;
}

namespace {

void SampleStyle(richdoc::Document& doc, int no, const QString& font, int size, int color, bool bold, bool italic,
                 bool underline, bool strikeOut) {
    richdoc::TextStyle s;
    // An empty font name or a size of 0 or less leaves the default of the text style in place, so
    // a header without fonts still gives a readable sample.
    if (!font.isEmpty()) s.fontName = font;
    if (size > 0) s.size = size;
    s.color = richdoc::FromColorValue(quint32(color));
    // A stored value that yields no valid colour is drawn black.
    if (!s.color.isValid()) s.color = Qt::black;
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    s.strikeOut = strikeOut;
    doc.textStyles[no] = s;
}

}  // namespace

void DrawTablePreview(const TReportDefine& d, richdoc::Document& doc, const QString& now) {
    // The style numbers 0, 1 and 2 set here are the ones the cell loop picks for heading, body and
    // totals; the date line uses the body style.
    SampleStyle(doc, 0, d.SriftTitle, d.SizeSriftTitle, d.ColorTT, d.BoldTitle, d.ItalicTitle, d.UnderLineTitle,
                d.StrikeOutTitle);
    SampleStyle(doc, 1, d.Srift, d.SizeSrift, d.ColorMT, d.Bold, d.Italic, d.UnderLine, d.StrikeOut);
    SampleStyle(doc, 2, d.SriftItog, d.SizeSriftItog, d.ColorIT, d.BoldItog, d.ItalicItog, d.UnderLineItog,
                d.StrikeOutItog);
    doc.Clear();
    // The two parts are independent: with the date off and numbering on, the line is just " Лист
    // 1", and with both off no paragraph is added.
    QString line = d.DateTime ? now : QString();
    if (d.NumList) line += QStringLiteral(" Лист 1");
    if (!line.isEmpty()) doc.AddParagraph(line, 1, 0);
    const int rows = d.NumColumns ? 5 : 4;
    QTextTable* table = doc.AddTable(rows, 5);
    InitTable(table, d);
    // Rows below this number count as heading. With column numbers there are five rows: 0
    // captions, 1 numbers, 2 and 3 body, 4 totals. Without them there are four: 0 captions, 1 and
    // 2 body, 3 totals.
    const int heading = d.NumColumns ? 2 : 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 5; ++c) {
            QString text;
            int style = 1;
            // The body colours are the starting values, replaced below for heading and totals
            // rows. They are cast to unsigned because the cell functions are given the colour as a
            // 32-bit pattern.
            quint32 lines = quint32(d.ColorML), fill = quint32(d.ColorMF);
            if (r == 0) text = QStringLiteral("Заголовок %1").arg(c + 1);
            else if (r < heading) text = QString::number(c + 1);
            else if (r == rows - 1) text = QStringLiteral("Итоги");
            else text = QStringLiteral("Текст");
            if (r < heading) {
                style = 0;
                lines = quint32(d.ColorTL);
                fill = quint32(d.ColorTF);
            } else if (r == rows - 1) {
                style = 2;
                lines = quint32(d.ColorIL);
                fill = quint32(d.ColorIF);
            }
            richdoc::AddCellText(doc, table, r, c, text, style, 0);
            richdoc::SetCellBorderColor(table, r, c, lines);
            richdoc::SetCellBackground(table, r, c, fill);
        }
    }
    doc.page.marginTop = d.TopMargin;
    doc.page.marginLeft = d.LeftMargin;
    doc.page.marginBottom = d.BottomMargin;
    doc.page.marginRight = d.RightMargin;
    doc.page.landscape = d.Orient == 1;
}

// ================================================================================================ the editor

int KindOfType(const QString& type) {
    // Stored text is matched without case or outer spaces, so " List " gives 0. TypeOfKind writes
    // the plain lower-case form back.
    const QString t = type.trimmed().toLower();
    if (t == u"list") return 0;
    if (t == u"template") return 1;
    return -1;
}

QString TypeOfKind(int kind) {
    if (kind == 0) return QStringLiteral("list");
    if (kind == 1) return QStringLiteral("template");
    return QString();
}

bool HeaderHasKey(const QString& details, const QString& key) {
    // The key must stand at the start or after a comma, semicolon or white space, so a search for
    // MessPage does not match inside XMessPage="a". Escaping the key keeps its characters from
    // acting as pattern signs.
    const QRegularExpression re(QStringLiteral("(^|[,;\\s])%1\\s*=\\s*\"([^\"]*)\"").arg(QRegularExpression::escape(key)),
                                QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(details);
    // An empty value does not end the search: with MessPage="" followed by MessPage="Total" the
    // second one makes the result true.
    while (it.hasNext())
        if (!it.next().captured(2).isEmpty()) return true;
    return false;
}

namespace {

std::vector<TCheckEntry> ReadCheckList(TDbSession& dm, const char* table, const QString& ids) {
    std::vector<TCheckEntry> out;
    // A table name cannot be passed as a query parameter, so it is quoted into the text. The table
    // must have the columns id and name.
    auto ds = dm.OpenRead({QStringLiteral("select * from ") + sql::QuoteName(QLatin1String(table))});
    for (; !ds->Eof(); ds->Next()) {
        TCheckEntry e;
        e.Id = int(ds->AsInteger(QStringLiteral("id")));
        e.Name = ds->AsString(QStringLiteral("name"));
        // The ticks come from the id list stored in the report header, so the header must be read
        // before this is called.
        e.Checked = IdListHas(ids, e.Id);
        out.push_back(e);
    }
    return out;
}

// The reverse of the tick reading in ReadCheckList: the ids come out in the order of the list, and
// with no ticks the id list is empty.
QString CheckedIds(const std::vector<TCheckEntry>& list) {
    QList<int> ids;
    for (const TCheckEntry& e : list)
        if (e.Checked) ids << e.Id;
    return IdListText(ids);
}

}  // namespace

TReportDesignerModel::TReportDesignerModel() { LookRows.SetItems(LookEntries()); }

ModelResult<void> TReportDesignerModel::Load(TDbSession& dm, const QString& alias, int folderId, editor::TRecordMode mode) {
    // Read can fail midway, after Alias, FolderId and Mode are set and Tables is emptied, so a
    // refused load does not leave the former state intact.
    return Attempt([&] { Read(dm, alias, folderId, mode); });
}

void TReportDesignerModel::Read(TDbSession& dm, const QString& alias, int folderId, editor::TRecordMode mode) {
    Alias = alias;
    FolderId = folderId;
    Mode = mode;
    // Emptied first because the loop appends; loading a second time would otherwise list every
    // table twice.
    Tables.clear();
    auto ds = dm.OpenRead({QStringLiteral("select `type`, Lower(`alias`) as `alias`, `name`, `name_key` from `files`"),
                           QStringLiteral("where lower(`type`)='ref' or lower(`type`)='doc'"),
                           QStringLiteral("order by `name`")});
    for (; !ds->Eof(); ds->Next()) Tables.push_back({ds->AsString(QStringLiteral("alias")), ds->AsString(QStringLiteral("name"))});
    TReportRow row;
    // The row is looked up unless this is a new report without an alias. In that case the blank
    // row goes through TakeRow too, which clears whatever an earlier load left.
    const bool found = !(alias.isEmpty() && Mode == editor::TRecordMode::New) && ReadReportRow(dm, alias, row);
    TakeRow(row, found);
    // The template names of the sheets.
    ReadInfoMask(SplitPropLines(Row.Template), Mask, [&dm](const QString& a) {
        auto t = dm.OpenRead({QStringLiteral("select `name` from `template` where `alias`=:a")}, {{QStringLiteral("a"), a}});
        return t->IsEmpty() ? QString() : t->AsString(QStringLiteral("name"));
    });
    // Must follow TakeRow, which fills Define with the id lists that decide the ticks.
    Libraries = ReadCheckList(dm, "procedures", Define.Procedures);
    // When no library is ticked, the first one is, and CheckedIds will then include its id in a
    // save. An empty library table is left alone, since front() needs an element.
    if (!Libraries.empty() && std::none_of(Libraries.begin(), Libraries.end(), [](const TCheckEntry& e) { return e.Checked; }))
        Libraries.front().Checked = true;
    Windows = ReadCheckList(dm, "formi", Define.Interfaces);
}

// Overwrites all edited values from the row, so unsaved changes are lost and pointers obtained
// from Current() no longer hold. The ticks of Libraries and Windows are not touched; Read sets
// them.
void TReportDesignerModel::TakeRow(const TReportRow& row, bool found) {
    Row = row;
    Found = found;
    Name = row.Name;
    Kind = KindOfType(row.Type);
    Table = row.IdTable.toLower();
    const QString exec = row.ModeExec.toLower();
    // An empty mode counts as the cycle, and any other text than "bycycle" as item mode. BuildRow
    // writes one of two fixed spellings, so an empty stored mode is saved as "ByCycle".
    ByItem = !(exec.isEmpty() || exec == u"bycycle");
    Report = row.Mode.toLower() == u"report";
    Ico = row.Ico;
    Procedures = row.Procedures;
    OnActive = row.OnActive;
    Befor = row.Befor;
    Formula = row.Formula;
    After = row.After;
    Conditions = row.Conditions;
    ReadReportDefine(SplitPropLines(row.Details), Define);
    // Taken from the stored text and not from Define, where a caption filled in by the reader
    // looks the same as a stored one.
    HadMessPage = HeaderHasKey(row.Details, QStringLiteral("MessPage"));
    HadMessReport = HeaderHasKey(row.Details, QStringLiteral("MessReport"));
    Mask = TInfoMask{};
    ReadInfoMask(SplitPropLines(row.Template), Mask, nullptr);
    Parms.Items.clear();
    ReadParmList(SplitPropLines(row.Parm), Parms.Items);
    // Parameters start with nothing selected, while the two column lists start on their first
    // entry if they have one.
    Parms.Selected = -1;
    Columns.Items.clear();
    ReadColumnList(SplitPropLines(row.Items), Columns.Items);
    Columns.Selected = Columns.Items.isEmpty() ? -1 : 0;
    Results.Items.clear();
    ReadColumnList(SplitPropLines(row.ItemsSum), Results.Items);
    Results.Selected = Results.Items.isEmpty() ? -1 : 0;
}

TReportRow TReportDesignerModel::BuildRow() const {
    // Starting from the row as read carries along what the editor does not edit, such as its id
    // and dialog1.
    TReportRow row = Row;
    TReportDefine d = Define;
    d.Procedures = CheckedIds(Libraries);
    d.Interfaces = CheckedIds(Windows);
    TReportDefine stored;
    // The stored header goes through the same reader as Define did, so captions filled in for
    // missing keys appear on both sides and do not count as a change. Captions are cleared only
    // after this comparison for the same reason.
    ReadReportDefine(SplitPropLines(Row.Details), stored);
    if (!SameStoredDefine(d, stored)) {
        // A changed header is written anew: the totals captions the stored one lacked stay out of it.
        if (!HadMessPage) d.MessPage.clear();
        if (!HadMessReport) d.MessReport.clear();
    }
    SetReportTexts(row, Parms.Items, Mask, d, Columns.Items, Results.Items);
    row.Name = Name;
    row.Type = TypeOfKind(Kind);
    row.IdTable = Table;
    row.ModeExec = ByItem ? QStringLiteral("ByItem") : QStringLiteral("ByCycle");
    row.Mode = Report ? QStringLiteral("report") : QStringLiteral("calc");
    row.Ico = Ico;
    row.Procedures = Procedures;
    row.OnActive = OnActive;
    row.Befor = Befor;
    row.Formula = Formula;
    row.After = After;
    row.Conditions = Conditions;
    row.Interfaces = d.Interfaces;
    // A negative folder keeps the Parent copied from Row, which places a copied report beside its
    // source.
    if (FolderId >= 0) row.Parent = FolderId;
    return row;
}

ModelResult<> TReportDesignerModel::Save(TDbSession& dm) {
    // The name is needed and must fit `reports`.`name`: refused by the field, never cut.
    const QString caption = CapName.isEmpty() ? dm.Shell().GetLangItem(QStringLiteral("Name")) : CapName;
    // A name of spaces only counts as empty, but the trimmed form serves this check alone: the
    // name is saved as typed. The length check runs only when there is a name.
    const QString refusal = Name.trimmed().isEmpty() ? QStringLiteral("Не заполнено поле \"%1\"").arg(caption)
                                                     : TextFitRefusal(caption, Name, 255);
    if (!refusal.isEmpty()) return WriteResult::Refusal(refusal);
    TReportRow row = BuildRow();
    if (IsEdit()) {
        // No row to update: saying so beats an update that changes nothing and reports success.
        if (!Found || Row.Id <= 0)
            return WriteResult::Refusal(dm.Shell().GetLangItem(QStringLiteral("NotFoundDescReport")) +
                                        QStringLiteral(" \"") + Alias + QStringLiteral("\"!!!"));
        if (!UpdateReportRow(dm, row)) return WriteResult::AlreadyShown();
        // Makes the saved row the new base for BuildRow's comparison. The lists are rebuilt on the
        // way, so their selections go back to the start.
        TakeRow(row, true);
        return ModelResult<>::Done();
    }
    if (!InsertReportRow(dm, row)) return WriteResult::AlreadyShown();
    // From now on the window edits the inserted row.
    Mode = editor::TRecordMode::Edit;
    // The alias is read after the insertion, which takes the row first. With TakeRow marking it as
    // found, the next save goes to the update branch, which also needs a positive Row.Id.
    Alias = row.Alias;
    TakeRow(row, true);
    return ModelResult<>::Done();
}

TOpenSource ReportOpenSource() {
    TOpenSource source;
    source.Title = QStringLiteral("Редактор отчетов");
    // Folders and rows marked as templates are left out, so the list offers only reports that can
    // be opened for editing.
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `comment` from `reports`"),
                  QStringLiteral("where `isfolder`<>1 and `is_template`=0"), QStringLiteral("order by `name`")};
    source.NewCaption = QStringLiteral("Новый");
    // As in the object browser, a new report starts from the chosen one (its texts and dialog).
    source.NewFromRow = true;
    source.Target = QLatin1String(winname::kReportDesigner);
    source.HelpTopic = QStringLiteral("mvqadminreport.htm");
    // Passes the chosen alias together with the mode letter. For a new report the alias names the
    // row to start from, and Save then inserts instead of updating because the mode is not Edit.
    source.Args = [](editor::TRecordMode mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Alias"), row.Alias}, {QStringLiteral("Mode"), editor::LetterOf(mode)}};
    };
    return source;
}

}  // namespace designers

// The register's columns: the defaults from a list form or a listing, the look and page defaults, the column types.
#include "reports/reestr_model.h"

#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/shell_services.h"

#include <algorithm>

namespace {


// Returns the first match, compared without case, or null. The pointer leads into the caller's
// list and holds only while that list lives unchanged.
const TStrucDb* FindField(const TArrStrucDb& structure, const QString& name) {
    for (const TStrucDb& f : structure)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

}  // namespace

// The whole formula must be one of the four words, apart from case and outer blanks: " npp "
// matches, "NPP+1" does not. The formula written by RowNumberColumn matches as well.
bool IsRowNumberFormula(const QString& formula) {
    const QString f = formula.trimmed().toUpper();
    return f == QStringLiteral("ПОРНОМ") || f == QLatin1String("NPP") || f == QStringLiteral("ПОРЯДКОВЫЙНОМЕР") ||
           f == QLatin1String("INDEXNUMBER");
}

// Turns a column that holds a code into one that shows what the code refers to. The formula must
// already be set, because two of the three branches wrap it; a second call would wrap it again. An
// empty table name leaves the column as it is.
void ApplyReferenceFormula(TInfoColumn& column, const TColumnRef& ref) {
    const QString table = ref.Table.trimmed().toLower();
    if (table.isEmpty()) return;
    column.Type = QStringLiteral("C");
    column.Len = 50;
    column.Dec = 0;
    if (table == QLatin1String("listings")) {
        // With the list "unit" and the formula goods.unit this gives NameEnum("unit",goods.unit).
        column.Formula = QStringLiteral("NameEnum(\"") + ref.Enum + QStringLiteral("\",") + column.Formula +
                         QLatin1Char(')');
    } else if (table == QLatin1String("archive")) {
        // Here the result is a number, so the text type and length set above are replaced. The
        // column's earlier formula is dropped, not wrapped.
        column.Type = QStringLiteral("N");
        column.Len = 10;
        column.Dec = 2;
        column.Formula = ref.Field.compare(QLatin1String("balance"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("balance()")
                             : QStringLiteral("archiv(\"") + ref.Field + QStringLiteral("\")");
    } else {
        // For the table "users" and the field "name", docs.author becomes
        // NameItem(docs.author,"users","name").
        column.Formula = QStringLiteral("NameItem(") + column.Formula + QStringLiteral(",\"") + ref.Table +
                         QStringLiteral("\",\"") + ref.Field + QStringLiteral("\")");
    }
}

TInfoColumn RowNumberColumn() {
    TInfoColumn c;
    c.Name = QStringLiteral("№");
    c.Type = QStringLiteral("N");
    c.Len = 5;
    c.Width = 50;
    c.Align = 2;
    c.Formula = QStringLiteral("IndexNumber");
    c.Active = true;
    return c;
}

TArrInfoColumn DefaultColumns(const QString& table, const TArrStrucDb& structure, const TArrInfoGrid& grid) {
    // The row number comes first, so the result has one column more than the grid, and an empty
    // grid still gives one column.
    TArrInfoColumn out{RowNumberColumn()};
    for (const TInfoGrid& g : grid) {
        TInfoColumn c;
        c.Name = g.Caption;
        if (const TStrucDb* f = FindField(structure, g.Name)) {
            c.Type = f->Type;
            // A negative length would wrap to a large value in quint16, so it is raised to 0
            // first; the decimals and the width are treated alike.
            c.Len = quint16(std::max(0, f->Len));
            c.Dec = quint16(std::max(0, f->Dec));
            // Dates that come without a length get one, so that they do not end up with no room
            // for their text.
            if (c.Len == 0 && c.Type == QLatin1String("D")) c.Len = 10;
            if (c.Len == 0 && c.Type == QLatin1String("DT")) c.Len = 20;
        } else {
            // A grid field missing from the structure counts as a number, with the length left as
            // the new column has it.
            c.Type = QStringLiteral("N");
        }
        c.Align = g.Align;
        c.Width = quint16(std::max(0, g.Width));
        c.Formula = table + QLatin1Char('.') + g.Name;
        c.Sorting = g.Name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
        c.Active = true;
        // Runs after the type, length and formula are set, because a reference overrides the first
        // two and builds on the third.
        ApplyReferenceFormula(c, {g.Ref, g.IdEnum, g.Fields});
        out.append(c);
    }
    return out;
}

TInfoColumn ColumnFromField(const QString& table, const TStrucDb& field, const QString& enumAlias) {
    TInfoColumn c;
    c.Name = field.Caption.isEmpty() ? field.Name : field.Caption;
    c.Type = field.Type;
    c.Len = quint16(std::max(0, field.Len));
    c.Dec = quint16(std::max(0, field.Dec));
    // Ten pixels for each character, capped to fit quint16: length 11 gives 110, length 7000 gives
    // 65535 and not 70000. The width follows the field's own length; a reference applied below
    // changes the length but not this width.
    c.Width = quint16(std::min(65535, c.Len * 10));
    c.Formula = table + QLatin1Char('.') + field.Name;
    c.Active = true;
    // A list alias takes precedence over the field's own reference, so at most one of the two
    // wraps the formula.
    if (!enumAlias.isEmpty()) ApplyReferenceFormula(c, {QStringLiteral("listings"), enumAlias, QString()});
    else if (!field.Ref.isEmpty()) ApplyReferenceFormula(c, {field.Ref, QString(), QStringLiteral("name")});
    return c;
}

TArrStrucDb EnumStructure() {
    struct Row {
        const char* name;
        const char* caption;
        const char* type;
        int len;
        const char* ref;
    };
    // The table holds caption keys, not captions. They go through Lang on each call, so the static
    // rows do not fix the language.
    static const Row rows[] = {{"id", "Code", "N", 11, ""},          {"alias", "Alias", "C", 20, ""},
                               {"code", "Code", "N", 11, ""},        {"name", "Name", "C", 255, ""},
                               {"name_short", "NameShort", "C", 20, ""}, {"comment", "Comment", "C", 255, ""},
                               {"date_from", "ValidFrom", "D", 10, ""}, {"date_befor", "ValidBefor", "D", 10, ""},
                               {"picture", "Picture", "N", 11, ""},  {"date_ins", "DateInsert", "DT", 19, ""},
                               {"date_upd", "DateUpdate", "DT", 19, ""}, {"author", "Author", "N", 11, "users"}};
    TArrStrucDb out;
    for (const Row& r : rows) {
        TStrucDb f;
        f.Name = QString::fromLatin1(r.name);
        f.Caption = Lang(QString::fromLatin1(r.caption));
        f.Type = QString::fromLatin1(r.type);
        f.Len = r.len;
        f.Ref = QString::fromLatin1(r.ref);
        f.Lock = true;
        out.append(f);
    }
    return out;
}

TArrInfoColumn DefaultEnumColumns(const QString& alias) {
    // Gives a text column of length 255; the code column below then changes the type and length to
    // those of a number.
    auto column = [](const QString& name, const QString& formula, int width) {
        TInfoColumn c;
        c.Name = name;
        c.Type = QStringLiteral("C");
        c.Len = 255;
        c.Width = quint16(width);
        c.Formula = formula;
        c.Active = true;
        return c;
    };
    TInfoColumn code = column(Lang("Code"), alias + QStringLiteral(".code"), 40);
    code.Type = QStringLiteral("N");
    code.Len = 11;
    code.Align = 2;
    code.Sorting = true;
    // The alias serves as the table prefix: "units" gives units.name, and the author is shown
    // through NameItem(units.author,"users","username").
    return {code, column(Lang("Name"), alias + QStringLiteral(".name"), 270),
            column(Lang("Comment"), alias + QStringLiteral(".comment"), 300),
            column(Lang("Author"), QStringLiteral("NameItem(") + alias + QStringLiteral(".author,\"users\",\"username\")"),
                   130)};
}

// ---- look and page defaults

void SetLookDefaults(TReportDefine& d, bool isEnum, bool excelDefault) {
    d.RowsList = isEnum ? 74 : 60;
    d.RowsFirst = 0;
    d.NumList = true;
    d.NumColumns = false;
    d.DateTime = true;
    // All four spacings get the same value, so EqualSpacings holds for a report that still has
    // these defaults.
    d.BorderVS = d.BorderHS = d.CellVS = d.CellHS = -1;
    const int silver = 0xC0C0C0;
    d.ColorML = d.ColorTL = d.ColorIL = d.ColorBord = silver;
    d.ColorTF = ColorByName(QStringLiteral("lemon"), QString(), 0);
    d.ColorMF = 0xFFFFFF;
    d.ColorIF = d.ColorTF;
    d.ColorMT = d.ColorTT = d.ColorIT = 0;
    d.BorderW = 1;
    d.CellPadding = 1;  // text off the cell lines, so that neighbouring numbers and codes do not run together
    d.Srift = d.SriftTitle = d.SriftItog = QStringLiteral("Times New Roman");
    d.SizeSrift = d.SizeSriftTitle = d.SizeSriftItog = 8;
    d.Bold = d.Italic = d.UnderLine = d.StrikeOut = false;
    d.BoldTitle = d.ItalicTitle = d.UnderLineTitle = d.StrikeOutTitle = false;
    d.BoldItog = true;
    d.ItalicItog = d.UnderLineItog = d.StrikeOutItog = false;
    d.Format = excelDefault ? QStringLiteral("excel") : QStringLiteral("word");
}

void SetPageDefaults(TReportDefine& d, double tableWidthMm) {
    d.TopMargin = d.BottomMargin = d.LeftMargin = d.RightMargin = 5;
    // The margins are set first because they count towards the width. A table of 200 mm makes 5 +
    // 200 + 5 = 210 and keeps 0; 201 mm makes 211 and gives 1. A width of 0 or less also gives 0.
    d.Orient = tableWidthMm > 0 && d.LeftMargin + tableWidthMm + d.RightMargin > 210 ? 1 : 0;
}

double TableWidthMm(const TArrInfoColumn& columns, double charWidth) {
    double pixels = 0;
    // A column without a width is estimated from its length, with charWidth in pixels.
    for (const TInfoColumn& c : columns) pixels += c.Width > 0 ? c.Width : c.Len * charWidth;
    // Converts at 96 pixels to the inch and 25.4 mm to the inch: 480 pixels make 127 mm.
    return pixels / 96.0 * 25.4;
}

bool EqualSpacings(const TReportDefine& d) {
    return d.BorderVS == d.BorderHS && d.BorderHS == d.CellVS && d.CellVS == d.CellHS;
}

// ---- column types

QStringList TypeChoices() {
    // The position in this list is the choice number used by the functions below, so the order
    // must match TypeLetters and the two arrays in ChooseColumnType.
    return {QStringLiteral("Цифровой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
            QStringLiteral("Логический"), QStringLiteral("Гипертекст")};
}

namespace {
const QStringList& TypeLetters() {
    static const QStringList letters = {"N", "C", "D", "L", "G"};
    return letters;
}
}  // namespace

int TypeChoiceOf(const QString& type) {
    // Blanks and case do not matter: " d " gives 2. A type outside the list, such as "DT" or an
    // empty one, falls back to 0, the number.
    const int i = static_cast<int>(TypeLetters().indexOf(type.trimmed().toUpper()));
    return i < 0 ? 0 : i;
}

// value() returns an empty string for a choice outside the list, such as -1 or 5, where indexing
// would be invalid.
QString FieldTypeOfChoice(int choice) { return TypeLetters().value(choice); }

void ChooseColumnType(TInfoColumn& c, int choice) {
    static const char* letters[] = {"N", "C", "D", "L", "G"};
    static const int lengths[] = {10, 10, 8, 1, 10};
    // A choice out of range leaves the column untouched and protects the array accesses below.
    if (choice < 0 || choice > 4) return;
    c.Type = QString::fromLatin1(letters[choice]);
    c.Len = quint16(lengths[choice]);
    // Decimals and a total make sense only for numbers, so other types clear them. Choosing the
    // number type keeps whatever the column had.
    if (choice != 0) {
        c.Dec = 0;
        c.SumResult = false;
    }
}

// Round trips of every metadata text over many generated records: writing a record, reading the text and
// writing again gives the same bytes, and the record read back equals the one written in every value the text
// carries. The generated records hold what a reader can produce: no double quote in a value (none can be
// stored), values trimmed or lower-cased where the reader does so, separators, colons, equals signs, blanks,
// Cyrillic letters and negative (system) colours anywhere else.
#include "common/form_desc.h"
#include "common/interface_items.h"
#include "common/listview_desc.h"
#include "common/proptext.h"
#include "common/report_desc.h"
#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Loop count for the tests below. For lists, one pass covers a whole list of up to five entries
// (up to six for forms), not a single entry.
constexpr int kRecords = 200;

// Every value comes from one engine through Int, so a fixed seed repeats the same run with the
// same standard library. The draws form a single sequence: adding, removing or reordering one call
// changes every value drawn after it, and a record index noted from an earlier failure then points
// to different data.
class Gen {
public:
    explicit Gen(unsigned seed) : rng_(seed) {}

    // Both ends are included and lo must not exceed hi, so callers that index a container pass
    // size minus one and need the container to be non-empty.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Int yields one of 100 values, so Chance(15) is true for 0 to 14, Chance(0) is never true and
    // Chance(100) always is.
    bool Chance(int percent) { return Int(0, 99) < percent; }
    bool Flag() { return Chance(50); }
    // Any 32-bit number, often a small one or a system colour.
    int Number() {
        // The four ranges are equally likely. In the second one the top bit makes the number
        // negative: a draw of 8 gives 0x80000008, which is -2147483640 as an int. Plain uniform
        // draws over the whole range would hardly ever hit small numbers or these values.
        switch (Int(0, 3)) {
        case 0: return Int(-5, 300);
        case 1: return static_cast<int>(0x80000000u | static_cast<unsigned>(Int(0, 30)));
        case 2: return Int(0, 0xFFFFFF);
        default: return Int(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        }
    }
    // Covers the full quint16 range including 0 and 65535, so the cast loses nothing.
    quint16 Word() { return static_cast<quint16>(Int(0, 65535)); }
    // A text of up to len characters without double quotes and line breaks; empty now and then.
    QString Raw(int len = 12) {
        // Comma, semicolon and equals sign are in the pool because they also separate pairs in the
        // texts, so a value that is not quoted properly breaks the round trip. Each character here
        // is a single QChar, so picking by index cannot cut a letter in half.
        static const QString pool =
            QStringLiteral("abcXYZ019 ,;:=-_.()<>\\'/*+%&!?абвЖЩЁё");
        // Past this point the text has at least one character, though it may still consist of
        // blanks only.
        if (Chance(15)) return QString();
        QString t;
        const int n = Int(1, len);
        for (int i = 0; i < n; ++i) t += pool[Int(0, static_cast<int>(pool.size()) - 1)];
        return t;
    }
    // Can be empty more often than Raw, because a text made only of blanks trims to nothing.
    QString Trimmed(int len = 12) { return TrimText(Raw(len)); }
    QString Lower(int len = 12) { return LowerText(Trimmed(len)); }
    // Draws again until something is left after trimming, so the number of draws varies from call
    // to call. len must be at least 1, as Raw draws a length from 1 to len.
    QString Nonempty(int len = 12) {
        QString t;
        while (t.isEmpty()) t = Trimmed(len);
        return t;
    }
    // Script lines: no line is blank or a block marker.
    QString Script() {
        // An empty result stands for a record without a script.
        if (Chance(40)) return QString();
        QStringList lines;
        const int n = Int(1, 4);
        // Up to two blanks go in front of trimmed text, so indentation has to survive the round
        // trip while each line still holds a visible character.
        for (int i = 0; i < n; ++i) lines << QString(Int(0, 2), QLatin1Char(' ')) + Nonempty(20);
        return lines.join(QStringLiteral("\r\n"));
    }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        // Returns a reference into v, so the vector must outlive the result. An empty v would ask
        // Int for the range 0 to -1, which is not allowed.
        return v[Int(0, static_cast<int>(v.size()) - 1)];
    }

private:
    // Each draw advances this state, so the generator is handed on by reference; a copy would
    // repeat the values that the original goes on to produce.
    std::mt19937 rng_;
};

// Writes, reads, compares and writes again.
template <class R, class Write, class Read, class Same>
void CheckRoundTrip(const R& record, Write write, Read read, Same same, int index) {
    // Both checks are needed. A writer that drops a key gives the same text twice and is caught
    // only by comparing the records, while a difference that the comparison does not look at can
    // still show up in the second text.
    const QStringList text = write(record);
    R back{};
    read(text, back);
    // EXPECT rather than ASSERT lets the second check and the remaining records run. The index and
    // the text in the message identify the record, since the seed is fixed in each test.
    EXPECT_TRUE(same(back, record)) << "record " << index << ":\n" << text.join('\n').toStdString();
    EXPECT_EQ(write(back), text) << "record " << index;
}

// Makes one item for either dialect. The flag must match the reader the item goes through: a value
// with outer blanks or capitals made for the menu would not come back unchanged from the button
// reader.
TMyInterface GenItem(Gen& g, bool buttons) {
    TMyInterface it;
    // The menu reader keeps values exactly; the button reader trims them and lower-cases type and parent.
    const auto text = [&](int len = 12) { return buttons ? g.Trimmed(len) : g.Raw(len); };
    it.Type = buttons ? g.Lower() : text();
    it.Name = text();
    it.Parent = g.Chance(30) ? QStringLiteral("_root") : (buttons ? g.Lower() : text());
    // The dash is put in front of a text that may be empty, so a caption of just "-" occurs as
    // well as one like "-abc".
    it.Caption = g.Chance(10) ? QStringLiteral("-") + text() : text();
    it.Hint = text();
    // Half of the shortcuts look like Ctrl+F1 to Ctrl+F12 and the rest are arbitrary text, so the
    // round trip may not depend on the value being a real key combination.
    it.Shortcut = g.Chance(50) ? QStringLiteral("Ctrl+F%1").arg(g.Int(1, 12)) : text();
    it.IdObject = text();
    it.Object = text();
    it.Command = text();
    it.Id = text();
    it.Key = text();
    it.Action = text();
    it.Query = text(30);
    it.Dialog = text();
    it.Style = text();
    it.FontName = text();
    if (!buttons) {  // not taken by the button reader
        it.Item = text();
        it.List = text();
    }
    it.Image = g.Chance(30) ? -1 : g.Int(0, 300);
    // Image 97 is kept out of the generated items and 96 takes its place, so these tests make no
    // statement about 97.
    if (it.Image == 97) it.Image = 96;
    it.ImageList = g.Chance(70) ? 0 : g.Number();
    it.Color = g.Chance(60) ? 0 : g.Number();
    it.FontColor = g.Chance(60) ? 0 : g.Number();
    it.FontSize = g.Chance(60) ? 0 : g.Number();
    it.Panel = g.Flag();
    it.FontBold = g.Flag();
    it.FontItalic = g.Flag();
    it.FontUnderline = g.Flag();
    it.FontStrikeOut = g.Flag();
    it.UseCaption = g.Flag();
    it.Visible = g.Chance(80);
    it.Enabled = g.Chance(80);
    // Menu items leave OnClick at its initial value; only button texts are tested with scripts.
    if (buttons) it.OnClick = g.Script();
    return it;
}

// R cannot be deduced from a lambda passed as std::function, so callers name it explicitly. The
// count runs from 0 to most inclusive, so empty lists are written and read back too.
template <class R>
QList<R> Several(Gen& g, const std::function<R(Gen&)>& one, int most = 5) {
    QList<R> list;
    const int n = g.Int(0, most);
    for (int i = 0; i < n; ++i) list << one(g);
    return list;
}

}  // namespace

TEST(RoundTrips, MenuAndToolbarTexts) {
    Gen g(101);
    for (int i = 0; i < kRecords; ++i) {
        const TArrMyInterface items = Several<TMyInterface>(g, [](Gen& gen) { return GenItem(gen, false); });
        // The lambdas fix the dialect argument and bring both calls to the shape CheckRoundTrip
        // expects: write(record) and read(text, record).
        CheckRoundTrip(
            items, [](const TArrMyInterface& r) { return InterfaceListToText(r, ItemDialect::MenuSet); },
            [](const QStringList& t, TArrMyInterface& r) { ReadInterfaceList(t, r); }, SameStoredItems, i);
    }
}

TEST(RoundTrips, ListViewButtonsWithClickScripts) {
    Gen g(102);
    for (int i = 0; i < kRecords; ++i) {
        const TArrMyInterface items = Several<TMyInterface>(g, [](Gen& gen) { return GenItem(gen, true); });
        CheckRoundTrip(
            items, ListButtonsToText,
            [](const QStringList& t, TArrMyInterface& r) {
                // The reader fills two lists; only what arrives in the first one is compared, and
                // this second one is dropped.
                TArrMyInterface none;
                ReadListButtons(t, r, none);
            },
            SameStoredItems, i);
    }
}

// Four kinds of text share one generator within each pass, so a change to the column draws also
// changes the properties, colour rules and sort orders that follow.
TEST(RoundTrips, ListViewColumnsOptionsRulesAndSortOrders) {
    Gen g(103);
    for (int i = 0; i < kRecords; ++i) {
        const TArrInfoGrid columns = Several<TInfoGrid>(g, [](Gen& gen) {
            TInfoGrid c;
            c.Name = gen.Lower();
            c.Caption = gen.Raw();  // kept exactly as quoted
            c.Type = gen.Lower();
            c.Mode = gen.Lower();
            c.Width = gen.Number();
            c.Align = static_cast<quint8>(gen.Int(0, 255));
            // The designer's choices: the reference's keys only with a reference, the enumeration alias only
            // for "listings", the sort fields only for a sortable column, zero-as-empty only when not sortable.
            if (gen.Chance(50)) {
                // Nonempty in the second case makes sure that a reference is really present, since
                // the keys drawn below depend on it.
                c.Ref = gen.Chance(50) ? QStringLiteral("listings") : LowerText(gen.Nonempty());
                if (c.Ref == u"listings") c.IdEnum = gen.Lower();
                c.Fields = gen.Lower();
                c.Date = gen.Lower();
            }
            c.Sort = gen.Flag();
            if (c.Sort) c.FieldsSort = gen.Lower();
            else c.ZeroEmpty = gen.Flag();
            c.ReadOnly = gen.Flag();
            c.Fixed = gen.Flag();
            c.FieldsJson = gen.Lower();
            return c;
        });
        CheckRoundTrip(
            columns, GridColumnsToText, [](const QStringList& t, TArrInfoGrid& r) { ReadGridColumns(t, r); },
            SameStoredColumns, i);

        TGridProps props;
        props.DotNetHighlighting = g.Flag();
        props.RowLines = g.Flag();
        props.ColumnLines = g.Flag();
        props.RowIndicator = g.Flag();
        props.UseXPThemes = g.Flag();
        props.AlwaysShowSelection = g.Flag();
        props.WordWrap = g.Flag();
        props.TitleRowHeight = g.Word();
        // The properties form a single string, so it is wrapped in a one-element list to fit
        // CheckRoundTrip and taken out again with value(0).
        CheckRoundTrip(
            props, [](const TGridProps& r) { return QStringList{GridPropsToText(r)}; },
            [](const QStringList& t, TGridProps& r) { ReadGridProps(t.value(0), r); }, SameStoredProps, i);

        const TArrInfoColors colors = Several<TInfoColors>(g, [](Gen& gen) {
            TInfoColors c;
            c.Name = gen.Lower();
            c.Condition = gen.Lower(30);
            c.Column = gen.Number();
            c.Active = gen.Chance(70);
            c.FontName = gen.Lower();
            c.FontColor = gen.Number();
            // Not limited to sensible sizes: negative and very large numbers must come back
            // unchanged too.
            c.FontSize = gen.Number();
            c.FontBold = gen.Flag();
            c.FontItalic = gen.Flag();
            c.FontUnderline = gen.Flag();
            c.FontStrikeOut = gen.Flag();
            c.Background = gen.Number();
            return c;
        });
        CheckRoundTrip(
            colors, ColorListToText, [](const QStringList& t, TArrInfoColors& r) { ReadColorList(t, r); },
            SameStoredColors, i);

        const TArrSort sort = Several<TSort>(g, [](Gen& gen) {
            TSort s;
            s.Name = gen.Lower();
            s.Caption = gen.Lower();
            s.Fields = gen.Lower();
            // An entry named "ab" without fields would read back with the fields "ab" and differ
            // from the record written, so the same rule is applied beforehand. If the name is
            // empty as well, both stay empty.
            if (s.Fields.isEmpty()) s.Fields = s.Name;  // the reader's default
            return s;
        });
        CheckRoundTrip(
            sort, SortListToText, [](const QStringList& t, TArrSort& r) { ReadSortList(t, r); }, SameStoredSort, i);
    }
}

// The entries are not filled member by member: a text with random keys is built and read first,
// and the result is the record that goes through the round trip. It therefore starts from values
// the reader itself produces for that kind of element.
TEST(RoundTrips, FormDescriptionsOfEveryKind) {
    // MaskEdit appears in two spellings, so the type goes through in different letter cases.
    static const std::vector<QString> kinds = {
        "Form",       "List",       "Panel",       "CheckBox",  "Label",    "LabelHtml", "SystemDate",
        "SystemKey",  "CheckTree",  "RadioGroup",  "ListBox",   "MaskEdit", "MASKEDIT",  "ComboEdit",
        "COMBOBOX",   "NumericEdit", "SpinEdit",   "DateEdit",  "StringGrid", "RichView", "Image",
        "Bevel",      "Line",       "BitBtn",      "DATEMONTH", "Custom"};
    Gen g(104);
    for (int i = 0; i < kRecords; ++i) {
        TArrObjInfo items;
        const int n = g.Int(0, 6);
        for (int k = 0; k < n; ++k) {
            // Every stored value at random: text, number or flag, a quarter of them away from the default.
            TArrObjInfo one{TObjInfo{}};
            QStringList entry{QStringLiteral("Type=") + g.Pick(kinds)};
            // Texts are quoted because they may contain commas and semicolons; the numbers and
            // flags below are bare. A finished entry can look like
            // Type=Label,Caption="a;b",Top=-3,Visible=n;
            for (const char* key : {"Name", "Caption", "Parent", "Mode", "SystemId", "Hint", "FunctionExec", "Font",
                                    "Sprav", "Button", "FormatDate", "EditMask", "Fields", "SortFields", "Field",
                                    "Style", "Items", "CaptionItems", "SizeItems", "Slope", "IdHiperObj",
                                    "ActionReport", "Table", "Filter", "Root", "ButtonMode", "Kladr"})
                if (g.Chance(25)) entry << QStringLiteral("%1=\"%2\"").arg(key, g.Trimmed());
            for (const char* key : {"Columns", "StartX", "StartY", "Space", "Angle", "Image", "ImageSize", "Top",
                                    "Left", "Height", "Width", "LineWidth", "DropDownCount", "DropDownWidth", "Need",
                                    "TabOrder", "Number", "Align", "Size", "Len", "Dec", "Color", "LineColor",
                                    "FontColor", "Arrow"})
                if (g.Chance(25)) entry << QStringLiteral("%1=%2").arg(key).arg(g.Number());
            for (const char* key : {"Tabs", "ReadOnly", "Enabled", "Unsigned", "UseSprav", "Calculator", "VisibleCod",
                                    "Visible", "FontBold", "FontItalic", "FontUnderline", "FontStrikeOut", "Stretch",
                                    "Proportional", "ButtonSelect", "ButtonClear", "ShowBorder", "ShowTitle",
                                    "ShowMenu", "ShowLabel", "OnlyCurrentDateDoc"})
                if (g.Chance(25)) entry << QStringLiteral("%1=%2").arg(key, g.Flag() ? "y" : "n");
            // The commas join the pairs and the semicolon ends the entry, which the reader puts
            // into the first element.
            ReadFormInfo({entry.join(',') + QLatin1Char(';')}, one);
            TObjInfo e = one[0];
            // Scripts are set on the record directly instead of through the entry text, so their
            // first trip through writer and reader is the one being checked.
            e.OnActivate = g.Script();
            e.OnEnter = g.Script();
            e.OnExit = g.Script();
            e.OnClick = g.Script();
            e.OnChange = g.Script();
            items << e;
        }
        // Without it the record would be one element shorter than the list read back. With n equal
        // to 0 the record is this element alone.
        items << TObjInfo{};  // the reader's element after the last entry
        CheckRoundTrip(
            items, FormInfoToText, [](const QStringList& t, TArrObjInfo& r) { ReadFormInfo(t, r); }, SameStoredForm,
            i);
    }
}

TEST(RoundTrips, ReportHeadersColumnsParametersAndTemplates) {
    Gen g(105);
    for (int i = 0; i < kRecords; ++i) {
        TReportDefine d;
        d.Caption = g.Trimmed();
        // The loops over member addresses draw one value per member in the order listed; a new
        // member is covered by adding its address to the loop of its type.
        for (QString* t : {&d.Srift, &d.SriftTitle, &d.SriftItog, &d.DopSort, &d.NameTXT, &d.IdFile, &d.ModeDate,
                           &d.Procedures, &d.Interfaces})
            *t = g.Trimmed();
        d.MessPage = g.Nonempty();  // the reader fills an empty one with a caption
        d.MessReport = g.Nonempty();
        d.Format = g.Lower();
        for (int* n : {&d.Orient, &d.Sort, &d.RowsList, &d.RowsFirst, &d.SizeSrift, &d.SizeSriftTitle,
                       &d.SizeSriftItog, &d.BorderVS, &d.BorderHS, &d.CellVS, &d.CellHS, &d.CellPadding, &d.BorderW,
                       &d.BorderT, &d.ColorML, &d.ColorMT, &d.ColorMF, &d.ColorTL, &d.ColorTT, &d.ColorTF,
                       &d.ColorBord, &d.ColorIL, &d.ColorIT, &d.ColorIF, &d.TopMargin, &d.BottomMargin,
                       &d.LeftMargin, &d.RightMargin})
            *n = g.Chance(40) ? 0 : g.Number();
        d.VarOt = g.Word();
        d.CountItems = g.Word();
        // Each flag is drawn both ways whatever its default, so flags that start as true, such as
        // AutoScale, must also come back as false.
        for (bool* f : {&d.NumList, &d.NumColumns, &d.DateTime, &d.Month, &d.ReadOnly, &d.NowDate, &d.NowDateEnd,
                        &d.DatePeriod, &d.Bold, &d.Italic, &d.UnderLine, &d.StrikeOut, &d.BoldTitle, &d.ItalicTitle,
                        &d.UnderLineTitle, &d.StrikeOutTitle, &d.BoldItog, &d.ItalicItog, &d.UnderLineItog,
                        &d.StrikeOutItog, &d.ItogCells, &d.AutoList, &d.LookTXT, &d.ItogList, &d.ItogForm,
                        &d.ItogPage, &d.DosCodir, &d.HeadFirst, &d.FootLast, &d.ItogSeparately, &d.PageBreakPreview,
                        &d.AutoScale})
            *f = g.Flag();
        CheckRoundTrip(
            d, ReportDefineToText, [](const QStringList& t, TReportDefine& r) { ReadReportDefine(t, r); },
            SameStoredDefine, i);

        const TArrInfoColumn columns = Several<TInfoColumn>(g, [](Gen& gen) {
            TInfoColumn c;
            c.Name = gen.Trimmed();
            c.Type = gen.Trimmed(2);
            c.Group = gen.Trimmed();
            c.ExcelCell = gen.Trimmed();
            c.FontName = gen.Trimmed();
            // This loop takes the 16-bit members and the next one the int members. The pointer
            // types keep them apart, so a member whose type changes must move to the other loop to
            // compile.
            for (quint16* w : {&c.Len, &c.Dec, &c.ExcelList, &c.OrderLs, &c.Width, &c.Format, &c.Sort, &c.KeyGroup,
                               &c.KeyItog, &c.Sum, &c.SumPage, &c.SumReport})
                *w = gen.Chance(50) ? 0 : gen.Word();
            for (int* n : {&c.VAlign, &c.CountIn, &c.Object, &c.CutName, &c.Result, &c.Number, &c.LenName,
                           &c.LenVop, &c.LenSum, &c.Size, &c.NumberTable, &c.NumberBarCode})
                *n = gen.Chance(50) ? 0 : gen.Number();
            // Zero is a real alignment here and has to be told apart from -1.
            c.Align = gen.Int(-1, 3);
            c.Active = gen.Chance(70);
            c.Sorting = gen.Flag();
            c.SumResult = gen.Flag();
            // A formula keeps its empty lines after the first line, and an empty last line.
            QString formula = gen.Script();
            // Only a formula that already has text is extended, because the reader drops leading
            // empty lines. "a" extended with "b" becomes the lines "a", an empty one and "b"; the
            // line break added below leaves an empty last line.
            if (!formula.isEmpty() && gen.Chance(30)) formula += QStringLiteral("\r\n\r\n") + gen.Nonempty();
            if (!formula.isEmpty() && gen.Chance(20)) formula += QStringLiteral("\r\n");
            c.Formula = formula;
            return c;
        });
        CheckRoundTrip(
            columns, ColumnListToText, [](const QStringList& t, TArrInfoColumn& r) { ReadColumnList(t, r); },
            SameStoredReportColumns, i);

        const TArrInfoParm parms = Several<TInfoParm>(g, [](Gen& gen) {
            TInfoParm p;
            p.Name = gen.Trimmed();
            p.Msg = gen.Trimmed();
            p.Type = gen.Trimmed(1);
            p.Len = gen.Word();
            p.Dec = gen.Chance(50) ? 0 : gen.Word();
            p.Init = gen.Trimmed();
            // Both values go into one arg call on purpose. A drawn value can itself contain "%1",
            // and chained calls would then put the second value inside the first. The other half
            // is plain text without the list form.
            p.List = gen.Chance(50) ? QStringLiteral("%1;%2;").arg(gen.Nonempty(), gen.Nonempty()) : gen.Trimmed();
            return p;
        });
        CheckRoundTrip(
            parms, ParmListToText, [](const QStringList& t, TArrInfoParm& r) { ReadParmList(t, r); }, SameStoredParms,
            i);

        TInfoMask mask;
        // At least half of the names are empty, as Lower can return an empty text too, so masks
        // with only some sheets set are common.
        for (QString* a : {&mask.TitleSheet, &mask.HeadingSheet, &mask.ItemSheet, &mask.FooterSheet, &mask.SumSheet,
                           &mask.TitleExcelSheet, &mask.HeadingExcelSheet, &mask.ItemExcelSheet,
                           &mask.FooterExcelSheet, &mask.SumExcelSheet})
            *a = g.Chance(50) ? QString() : g.Lower();
        CheckRoundTrip(
            mask, [](const TInfoMask& m) { return QStringList{InfoMaskToText(m)}; },
            [](const QStringList& t, TInfoMask& m) { ReadInfoMask(t, m, nullptr); }, SameStoredMask, i);
    }
}

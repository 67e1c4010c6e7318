/*
 * Converts the stored key=value texts of a report into records and writes the records back as
 * text. The header, column and template readers start from default values and fill in pairs
 * through ParsePropEntry, so a key missing from the text leaves its default in place. The writers
 * build on that: a value may be left out only if the reader restores it. Header keys and template
 * sheets sit in tables of member pointers, which reading and comparing share, while columns and
 * parameters name their fields one by one.
 */
#include "common/report_desc.h"

#include "common/captions.h"
#include "common/interface_items.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"

#include <QHash>

namespace {

using D = TReportDefine;

// Header keys grouped by field type, since a pointer to member has one fixed type. Mapping a key
// to a member pointer lets a single lookup assign the field in whichever record is being read. A
// key belongs in one group only, because the reader stops at the first group that holds it.
struct DefineKeys {
    QHash<QString, QString D::*> texts;
    QHash<QString, int D::*> numbers;
    QHash<QString, quint16 D::*> words;
    QHash<QString, bool D::*> flags;
};

// Built on the first call and shared afterwards. ReadReportDefine and SameStoredDefine both use
// these tables, so a field added here is read and compared at once, but ReportDefineToText needs
// its own line for it or a save drops the value.
const DefineKeys& HeaderKeys() {
    static const DefineKeys keys = [] {
        DefineKeys k;
        // The keys stand in lower case and are looked up exactly, while the writer spells them in
        // mixed case, such as "SriftTitle". "format" is missing here because its value is
        // lower-cased too, so the reader treats it apart.
        k.texts = {{"caption", &D::Caption},       {"srift", &D::Srift},       {"srifttitle", &D::SriftTitle},
                   {"sriftitog", &D::SriftItog},   {"dopsort", &D::DopSort},   {"nametxt", &D::NameTXT},
                   {"idfile", &D::IdFile},         {"modedate", &D::ModeDate}, {"messpage", &D::MessPage},
                   {"messreport", &D::MessReport}, {"procedures", &D::Procedures}, {"interfaces", &D::Interfaces}};
        k.numbers = {{"orient", &D::Orient},           {"sort", &D::Sort},
                     {"rowslist", &D::RowsList},       {"rowsfirst", &D::RowsFirst},
                     {"sizesrift", &D::SizeSrift},     {"sizesrifttitle", &D::SizeSriftTitle},
                     {"sizesriftitog", &D::SizeSriftItog}, {"bordervs", &D::BorderVS},
                     {"borderhs", &D::BorderHS},       {"cellvs", &D::CellVS},
                     {"cellhs", &D::CellHS},           {"cellpadding", &D::CellPadding},
                     {"borderw", &D::BorderW},         {"bordert", &D::BorderT},
                     {"colorml", &D::ColorML},         {"colormt", &D::ColorMT},
                     {"colormf", &D::ColorMF},         {"colortl", &D::ColorTL},
                     {"colortt", &D::ColorTT},         {"colortf", &D::ColorTF},
                     {"colorbord", &D::ColorBord},     {"coloril", &D::ColorIL},
                     {"colorit", &D::ColorIT},         {"colorif", &D::ColorIF},
                     {"topmargin", &D::TopMargin},     {"bottommargin", &D::BottomMargin},
                     {"leftmargin", &D::LeftMargin},   {"rightmargin", &D::RightMargin}};
        // Kept apart from the int fields because these are quint16 and go through StrictWord.
        k.words = {{"varot", &D::VarOt}, {"countitems", &D::CountItems}};
        // "pagebreakpreview" and "autoscale" are the two flags that default to true; the others
        // are false when the text does not mention them.
        k.flags = {{"numlist", &D::NumList},
                   {"numcolumns", &D::NumColumns},
                   {"datetime", &D::DateTime},
                   {"month", &D::Month},
                   {"readonly", &D::ReadOnly},
                   {"nowdate", &D::NowDate},
                   {"nowdateend", &D::NowDateEnd},
                   {"dateperiod", &D::DatePeriod},
                   {"bold", &D::Bold},
                   {"italic", &D::Italic},
                   {"underline", &D::UnderLine},
                   {"strikeout", &D::StrikeOut},
                   {"boldtitle", &D::BoldTitle},
                   {"italictitle", &D::ItalicTitle},
                   {"underlinetitle", &D::UnderLineTitle},
                   {"strikeouttitle", &D::StrikeOutTitle},
                   {"bolditog", &D::BoldItog},
                   {"italicitog", &D::ItalicItog},
                   {"underlineitog", &D::UnderLineItog},
                   {"strikeoutitog", &D::StrikeOutItog},
                   {"itogcells", &D::ItogCells},
                   {"autolist", &D::AutoList},
                   {"looktxt", &D::LookTXT},
                   {"itoglist", &D::ItogList},
                   {"itogform", &D::ItogForm},
                   {"itogpage", &D::ItogPage},
                   {"doscodir", &D::DosCodir},
                   {"headfirst", &D::HeadFirst},
                   {"footlast", &D::FootLast},
                   {"itogseparately", &D::ItogSeparately},
                   {"pagebreakpreview", &D::PageBreakPreview},
                   {"autoscale", &D::AutoScale}};
        return k;
    }();
    return keys;
}

// StrToInt does the checking; the cast then keeps the low 16 bits, so 300 stays 300 while 65537 is
// stored as 1.
quint16 StrictWord(const QString& value) { return static_cast<quint16>(StrToInt(value)); }

// key="value", as one line of the header text.
QString HeaderLine(const char* key, const QString& value) {
    // The value passes through QuotableValue before the quotes go round it. The comma at the end
    // joins the pair to the one on the next line: a caption Sales gives Caption="Sales", with the
    // comma included.
    return QLatin1String(key) + QLatin1Char('=') + Quoted(QuotableValue(value)) + QLatin1Char(',');
}

}  // namespace

// Each line is parsed by itself and the result of ParsePropEntry is ignored, because header lines
// end with a comma and only the last one with a semicolon. Unknown keys are skipped silently, and
// a later save does not bring them back, since the writer works from the fields alone.
void ReadReportDefine(const QStringList& lines, TReportDefine& define) {
    // Without the reset, a key absent from this text would keep the value of whatever report was
    // read into the record before.
    define = TReportDefine{};
    const DefineKeys& k = HeaderKeys();
    for (const QString& line : lines) {
        ParsePropEntry(TrimText(line), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
            const QString v = TrimText(raw);
            // The format is lower-cased because UseExcelTemplate compares it exactly with
            // lower-case words. The other texts keep their case.
            if (key == u"format")
                define.Format = LowerText(v);
            else if (auto t = k.texts.find(key); t != k.texts.end())
                define.*(t.value()) = v;
            else if (auto n = k.numbers.find(key); n != k.numbers.end())
                define.*(n.value()) = StrToInt(v);
            else if (auto w = k.words.find(key); w != k.words.end())
                define.*(w.value()) = StrictWord(v);
            else if (auto f = k.flags.find(key); f != k.flags.end())
                define.*(f.value()) = IsYes(v);
        });
    }
    // The fallbacks come after the loop so that a missing key and an empty value end the same way.
    // A number that fails to convert ends the reading earlier, and the two captions are then not
    // filled in.
    if (define.MessPage.isEmpty()) define.MessPage = CapResults;
    if (define.MessReport.isEmpty()) define.MessReport = CapResultsReport;
}

// The order of the lines is fixed. The argument "always" marks values that are written even when
// they are empty or zero; what is left out must equal the default in TReportDefine, or be refilled
// by the reader, to survive a save and a reload.
QStringList ReportDefineToText(const TReportDefine& d) {
    QStringList out;
    const auto text = [&](const char* key, const QString& v, bool always) {
        if (always || !v.isEmpty()) out << HeaderLine(key, v);
    };
    // Dropping zero suits only fields whose default is 0. A field with another default has to pass
    // true for "always".
    const auto number = [&](const char* key, int v, bool always) {
        if (always || v != 0) out << HeaderLine(key, QString::number(v));
    };
    // A cleared flag leaves no trace in the text, so this fits only flags that default to false.
    const auto flag = [&](const char* key, bool v) {
        if (v) out << HeaderLine(key, QStringLiteral("y"));
    };
    text("Caption", d.Caption, true);
    text("Procedures", d.Procedures, true);
    // Format defaults to "default", so an empty value has to be written out; left out, it would
    // come back as "default".
    text("Format", d.Format, true);
    text("interfaces", d.Interfaces, false);
    text("Srift", d.Srift, false);
    text("SriftTitle", d.SriftTitle, false);
    text("SriftItog", d.SriftItog, false);
    text("DopSort", d.DopSort, false);
    text("NameTXT", d.NameTXT, false);
    text("IdFile", d.IdFile, false);
    // When empty, these two are left out and the reader puts the standard captions in their place.
    text("MessPage", d.MessPage, false);
    text("MessReport", d.MessReport, false);
    number("TopMargin", d.TopMargin, false);
    number("BottomMargin", d.BottomMargin, false);
    number("LeftMargin", d.LeftMargin, false);
    number("RightMargin", d.RightMargin, false);
    number("Sort", d.Sort, false);
    number("RowsList", d.RowsList, false);
    number("RowsFirst", d.RowsFirst, false);
    number("SizeSrift", d.SizeSrift, false);
    number("SizeSriftTitle", d.SizeSriftTitle, false);
    number("SizeSriftItog", d.SizeSriftItog, false);
    // Zero is a real value for these four, whose default is -1 for not set. If BorderVS 0 were
    // left out, it would read back as -1.
    number("BorderVS", d.BorderVS, true);
    number("BorderHS", d.BorderHS, true);
    number("CellVS", d.CellVS, true);
    number("CellHS", d.CellHS, true);
    number("CellPadding", d.CellPadding, false);
    number("BorderW", d.BorderW, false);
    number("BorderT", d.BorderT, false);
    number("VarOt", d.VarOt, false);
    number("CountItems", d.CountItems, false);
    flag("Bold", d.Bold);
    flag("Italic", d.Italic);
    flag("UnderLine", d.UnderLine);
    flag("StrikeOut", d.StrikeOut);
    flag("BoldTitle", d.BoldTitle);
    flag("ItalicTitle", d.ItalicTitle);
    flag("UnderLineTitle", d.UnderLineTitle);
    flag("StrikeOutTitle", d.StrikeOutTitle);
    flag("BoldItog", d.BoldItog);
    flag("ItalicItog", d.ItalicItog);
    flag("UnderLineItog", d.UnderLineItog);
    flag("StrikeOutItog", d.StrikeOutItog);
    flag("ItogCells", d.ItogCells);
    flag("AutoList", d.AutoList);
    flag("LookTXT", d.LookTXT);
    flag("DosCodir", d.DosCodir);
    flag("HeadFirst", d.HeadFirst);
    flag("FootLast", d.FootLast);
    flag("ItogSeparately", d.ItogSeparately);
    flag("NumList", d.NumList);
    flag("NumColumns", d.NumColumns);
    flag("DateTime", d.DateTime);
    flag("Month", d.Month);
    // Written even when empty, because a missing ModeDate reads back as "M".
    text("ModeDate", d.ModeDate, true);
    flag("NowDate", d.NowDate);
    flag("NowDateEnd", d.NowDateEnd);
    flag("DatePeriod", d.DatePeriod);
    flag("ReadOnly", d.ReadOnly);
    flag("ItogList", d.ItogList);
    flag("ItogPage", d.ItogPage);
    flag("ItogForm", d.ItogForm);
    // The colours default to 0 and would survive being left out; they are written regardless, so
    // the text carries all ten colour keys.
    number("ColorML", d.ColorML, true);
    number("ColorMT", d.ColorMT, true);
    number("ColorMF", d.ColorMF, true);
    number("ColorTL", d.ColorTL, true);
    number("ColorTT", d.ColorTT, true);
    number("ColorTF", d.ColorTF, true);
    number("ColorIL", d.ColorIL, true);
    number("ColorIT", d.ColorIT, true);
    number("ColorIF", d.ColorIF, true);
    number("ColorBord", d.ColorBord, true);
    // Both read back as true when absent, so only "n" needs writing.
    if (!d.PageBreakPreview) out << HeaderLine("PageBreakPreview", QStringLiteral("n"));
    if (!d.AutoScale) out << HeaderLine("AutoScale", QStringLiteral("n"));
    // Orient closes the header with a semicolon, which is why it bypasses HeaderLine and its
    // comma. New keys belong above this line.
    out << QStringLiteral("Orient=") + Quoted(QString::number(d.Orient)) + QLatin1Char(';');
    return out;
}

// ---- Columns ----

void ClearInfoColumn(TInfoColumn& column) { column = TInfoColumn{}; }

namespace {

using C = TInfoColumn;

// Returns false for an empty line and otherwise whatever ParsePropEntry reports. Fields set before
// a failure stay in the record, so the caller must use it only after a true result.
bool ReadColumnEntry(const QString& text, TInfoColumn& c) {
    if (text.isEmpty()) return false;
    ClearInfoColumn(c);
    // Static, so the two tables are built once and not for each column line. They are split by
    // field type for the same reason as the header keys.
    static const QHash<QString, quint16 C::*> words = {
        {"len", &C::Len},         {"dec", &C::Dec},           {"format", &C::Format},   {"sort", &C::Sort},
        {"sum", &C::Sum},         {"sumpage", &C::SumPage},   {"sumreport", &C::SumReport},
        {"keygroup", &C::KeyGroup}, {"keyitog", &C::KeyItog}, {"width", &C::Width},     {"excellist", &C::ExcelList},
        {"orderls", &C::OrderLs}};
    static const QHash<QString, int C::*> numbers = {
        {"align", &C::Align},       {"valign", &C::VAlign},   {"numbertable", &C::NumberTable},
        {"numberbarcode", &C::NumberBarCode}, {"countin", &C::CountIn}, {"object", &C::Object},
        {"number", &C::Number},     {"cutname", &C::CutName}, {"result", &C::Result},
        {"lenname", &C::LenName},   {"lensum", &C::LenSum},   {"lenvop", &C::LenVop},
        {"size", &C::Size}};
    return ParsePropEntry(text, PropTokenizer::Plain, [&](const QString& key, const QString& raw) {
        const QString v = TrimText(raw);
        // Texts and yes/no values are matched by name first, and the numeric keys then fall
        // through to the tables. A key found nowhere is ignored.
        if (key == u"name") c.Name = v;
        else if (key == u"type") c.Type = v;
        else if (key == u"group") c.Group = v;
        else if (key == u"excelcell") c.ExcelCell = v;
        else if (key == u"fontname") c.FontName = v;
        else if (key == u"sorting") c.Sorting = IsYes(v);
        else if (key == u"sumresult") c.SumResult = IsYes(v);
        else if (key == u"active") c.Active = IsYes(v);
        else if (auto w = words.find(key); w != words.end()) c.*(w.value()) = StrictWord(v);
        else if (auto n = numbers.find(key); n != numbers.end()) c.*(n.value()) = StrToInt(v);
    });
}

}  // namespace

// Goes through the lines with one state, inside or outside a formula block. Outside, a line is
// tried as a column; inside, it is added to the formula of the last column accepted. For example,
// a line Name="A"; followed by <Formula>, x and </Formula> gives one column A whose formula is
// built from the line x.
void ReadColumnList(const QStringList& lines, TArrInfoColumn& columns) {
    columns.clear();
    bool inFormula = false;
    TInfoColumn slot;
    for (const QString& line : lines) {
        // Only this copy is trimmed and lower-cased for the tag test. Formula lines are passed on
        // as they stand, so their indentation and case are not touched here.
        const QString tag = LowerText(TrimText(line));
        if (tag == u"<formula>") {
            inFormula = true;
        } else if (tag == u"</formula>" || tag == u"<\\formula>") {
            // Both slashes must stay accepted: the writer below closes the block with the
            // backslash form.
            inFormula = false;
        } else if (inFormula) {
            // A block before the first column has no column to belong to.
            if (!columns.isEmpty()) AppendScriptLine(columns.last().Formula, line);
        } else {
            slot = TInfoColumn{};
            // Blank lines fail here and add nothing, which lets the writer separate columns with
            // an empty line.
            if (ReadColumnEntry(line, slot)) columns.append(slot);
        }
    }
}

// Puts out, for each column, its pairs on one line, then the formula block, then an empty line. A
// pair is left out when its value equals the default that ReadColumnEntry starts from.
QStringList ColumnListToText(const TArrInfoColumn& columns) {
    QStringList out;
    for (const TInfoColumn& c : columns) {
        QStringList pairs;
        const auto quoted = [&](const char* key, const QString& v) {
            pairs << QLatin1String(key) + QLatin1Char('=') + Quoted(QuotableValue(v));
        };
        // The qint64 parameter takes both the quint16 and the int fields without loss. The caller
        // passes the condition, because not every field uses 0 as its default.
        const auto bare = [&](const char* key, qint64 v, bool when) {
            if (when) pairs << QLatin1String(key) + QLatin1Char('=') + QString::number(v);
        };
        // Name, Type and Len are written even when empty or zero, so a column line always has
        // pairs before its semicolon.
        quoted("Name", c.Name);
        quoted("Type", c.Type);
        quoted("Len", QString::number(c.Len));
        if (c.Dec != 0) quoted("Dec", QString::number(c.Dec));
        if (!c.Group.isEmpty()) quoted("Group", c.Group);
        bare("Format", c.Format, c.Format != 0);
        bare("Sort", c.Sort, c.Sort != 0);
        if (c.Sorting) quoted("Sorting", QStringLiteral("y"));
        bare("Sum", c.Sum, c.Sum != 0);
        bare("SumPage", c.SumPage, c.SumPage != 0);
        bare("SumReport", c.SumReport, c.SumReport != 0);
        if (c.SumResult) pairs << QStringLiteral("SumResult=y");
        bare("KeyGroup", c.KeyGroup, c.KeyGroup != 0);
        bare("KeyItog", c.KeyItog, c.KeyItog != 0);
        // Align defaults to -1 for not set, so 0 counts as a value: it is written as Align=0,
        // while -1 is left out and comes back as -1.
        bare("Align", c.Align, c.Align >= 0);
        bare("VAlign", c.VAlign, c.VAlign != 0);
        bare("NumberTable", c.NumberTable, c.NumberTable != 0);
        bare("NumberBarCode", c.NumberBarCode, c.NumberBarCode != 0);
        bare("CountIn", c.CountIn, c.CountIn != 0);
        bare("Object", c.Object, c.Object != 0);
        bare("Number", c.Number, c.Number != 0);
        bare("CutName", c.CutName, c.CutName != 0);
        bare("Result", c.Result, c.Result != 0);
        bare("LenName", c.LenName, c.LenName != 0);
        bare("LenSum", c.LenSum, c.LenSum != 0);
        bare("LenVop", c.LenVop, c.LenVop != 0);
        bare("Size", c.Size, c.Size != 0);
        bare("OrderLs", c.OrderLs, c.OrderLs != 0);
        bare("Width", c.Width, c.Width != 0);
        if (!c.FontName.isEmpty()) {
            // Bare, as the editor writes it, unless the name holds a character that would end the pair.
            const bool plain = !c.FontName.contains(QLatin1Char(',')) && !c.FontName.contains(QLatin1Char(';')) &&
                               !c.FontName.contains(QLatin1Char('"'));
            // A name like Arial becomes FontName=Arial, whereas one like A;B is put in quotes.
            pairs << QStringLiteral("FontName=") + (plain ? c.FontName : Quoted(QuotableValue(c.FontName)));
        }
        // Read-only keys of older texts are kept so that a save does not lose them.
        bare("ExcelList", c.ExcelList, c.ExcelList != 0);
        if (!c.ExcelCell.isEmpty()) quoted("ExcelCell", c.ExcelCell);
        // Columns are active by default, so only the inactive state needs a pair.
        if (!c.Active) quoted("Active", QStringLiteral("n"));
        // The semicolon is required: ReadColumnList does not count a column line that lacks it.
        out << pairs.join(QStringLiteral(", ")) + QLatin1Char(';');
        // The tags are written even for an empty formula, and the reader then leaves Formula
        // empty.
        out << QStringLiteral("<Formula>");
        // The reader loses the empty lines before the first line of a formula and keeps the others.
        QStringList formula = c.Formula.isEmpty() ? QStringList() : SplitPropLines(c.Formula + QStringLiteral("\r\n"));
        while (!formula.isEmpty() && formula.first().isEmpty()) formula.removeFirst();
        out << formula;
        out << QStringLiteral("<\\Formula>") << QString();
    }
    return out;
}

// ---- Parameters ----

void ReadParmList(const QStringList& lines, TArrInfoParm& parms) {
    // A parameter may run over several lines, unlike a column, so the splitting into records is
    // left to ReadEntryList. The lambda judges one piece of text and fills one record; blank text
    // is refused before any parsing.
    ReadEntryList<TInfoParm>(
        lines, parms,
        [](const QString& line, TInfoParm& p) {
            const QString text = TrimText(line);
            if (text.isEmpty()) return false;
            return ParsePropEntry(text, PropTokenizer::Plain, [&](const QString& key, const QString& raw) {
                const QString v = TrimText(raw);
                if (key == u"name") p.Name = v;
                else if (key == u"msg") p.Msg = v;
                else if (key == u"type") p.Type = v;
                else if (key == u"len") p.Len = StrictWord(v);
                else if (key == u"dec") p.Dec = StrictWord(v);
                else if (key == u"init") p.Init = v;
                else if (key == u"list") p.List = v;
            });
        },
        /*keepIncomplete=*/true);
}

// Writes one parameter per line, ended by a semicolon. Name, Type and Len are always present; the
// other pairs are left out when empty or zero, which is also their default.
QStringList ParmListToText(const TArrInfoParm& parms) {
    QStringList out;
    for (const TInfoParm& p : parms) {
        QStringList pairs;
        // Every value is quoted, and List depends on it: its items each end with a semicolon, so a
        // bare a;b; would end the record after a.
        const auto pair = [&](const char* key, const QString& v) {
            pairs << QLatin1String(key) + QLatin1Char('=') + Quoted(QuotableValue(v));
        };
        pair("Name", p.Name);
        if (!p.Msg.isEmpty()) pair("Msg", p.Msg);
        pair("Type", p.Type);
        pair("Len", QString::number(p.Len));
        if (p.Dec != 0) pair("Dec", QString::number(p.Dec));
        if (!p.List.isEmpty()) pair("List", p.List);
        if (!p.Init.isEmpty()) pair("Init", p.Init);
        out << pairs.join(QStringLiteral(", ")) + QLatin1Char(';');
    }
    return out;
}

// ---- Template sheets ----

namespace {

using M = TInfoMask;

// Ties one text key to two fields of the mask: the alias, which the text carries, and the name,
// which is looked up from the alias. Reading, writing and comparing all go over kSheets, so a new
// sheet needs a row there and its two fields in TInfoMask.
struct Sheet {
    const char* key;  // as written
    QString M::*alias;
    QString M::*name;
};

// In the order the writer puts them out.
const Sheet kSheets[] = {
    {"TemplateTitleSheet", &M::TitleSheet, &M::TitleName},
    {"TemplateItemSheet", &M::ItemSheet, &M::ItemName},
    {"TemplateFooterSheet", &M::FooterSheet, &M::FooterName},
    {"TemplateHeadingSheet", &M::HeadingSheet, &M::HeadingName},
    {"TemplateSumSheet", &M::SumSheet, &M::SumName},
    {"TemplateTitleExcelSheet", &M::TitleExcelSheet, &M::TitleExcelName},
    {"TemplateItemExcelSheet", &M::ItemExcelSheet, &M::ItemExcelName},
    {"TemplateFooterExcelSheet", &M::FooterExcelSheet, &M::FooterExcelName},
    {"TemplateHeadingExcelSheet", &M::HeadingExcelSheet, &M::HeadingExcelName},
    {"TemplateSumExcelSheet", &M::SumExcelSheet, &M::SumExcelName},
};

}  // namespace

void ReadInfoMask(const QStringList& lines, TInfoMask& mask,
                  const std::function<QString(const QString&)>& templateName) {
    mask = TInfoMask{};
    // No text means no sheets: all aliases and names stay empty.
    if (lines.isEmpty()) return;
    ParsePropEntry(WithEntryEnd(lines.first()), PropTokenizer::QuotedValue,
                   [&](const QString& key, const QString& raw) {
                       for (const Sheet& s : kSheets)
                           if (key == LowerText(QLatin1String(s.key))) mask.*(s.alias) = LowerText(TrimText(raw));
                   });
    // Names are looked up only after the whole line is read, so each alias is asked for once, in
    // its final lower-case form. If no templateName function is given, the names stay empty.
    for (const Sheet& s : kSheets)
        if (!(mask.*(s.alias)).isEmpty() && templateName) mask.*(s.name) = templateName(mask.*(s.alias));
}

// Only aliases are written, never names. With TitleSheet t1 and ItemSheet i1 the result is
// TemplateTitleSheet="t1",TemplateItemSheet="i1"; on a single line, as ReadInfoMask looks at the
// first line alone.
QString InfoMaskToText(const TInfoMask& mask) {
    QStringList pairs;
    for (const Sheet& s : kSheets)
        if (!(mask.*(s.alias)).isEmpty())
            pairs << QLatin1String(s.key) + QLatin1Char('=') + Quoted(QuotableValue(mask.*(s.alias)));
    return pairs.isEmpty() ? QString() : pairs.join(QLatin1Char(',')) + QLatin1Char(';');
}

// Expects the format in lower case, as ReadReportDefine leaves it. "default" defers to the shell
// setting, and any word other than "default" and "excel" gives false.
bool UseExcelTemplate(const QString& format, const QString& kind, const TInfoMask& mask) {
    bool result = false;
    if (format == u"default")
        result = Shell().ExcelByDefault();
    else if (format == u"excel")
        result = true;
    // The item sheet decides for kind "template": without its alias even an explicit "excel" gives
    // false. Other kinds are not affected by the mask.
    if (result && kind == u"template" && mask.ItemExcelSheet.isEmpty()) result = false;
    return result;
}

// ---- Comparing what the texts carry ----

bool SameStoredDefine(const TReportDefine& a, const TReportDefine& b) {
    const DefineKeys& k = HeaderKeys();
    // Iterating a QHash yields its values, here the member pointers, and not the keys. Their order
    // is unspecified, which does no harm because every field has to match.
    for (auto m : k.texts)
        if (a.*m != b.*m) return false;
    for (auto m : k.numbers)
        if (a.*m != b.*m) return false;
    for (auto m : k.words)
        if (a.*m != b.*m) return false;
    for (auto m : k.flags)
        if (a.*m != b.*m) return false;
    // Format is not in the key tables, so it needs its own comparison.
    return a.Format == b.Format;
}

bool SameStoredReportColumns(const TArrInfoColumn& a, const TArrInfoColumn& b) {
    // With both end iterators given, lists of different length are unequal, and columns are
    // compared by position, so a reordering counts as a change. FormulaCode and Visible are left
    // out because neither is stored in the text; a new stored field must be added here by hand.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TInfoColumn& x, const TInfoColumn& y) {
        return x.Name == y.Name && x.Type == y.Type && x.Group == y.Group && x.Len == y.Len && x.Dec == y.Dec &&
               x.ExcelList == y.ExcelList && x.OrderLs == y.OrderLs && x.Width == y.Width &&
               x.ExcelCell == y.ExcelCell && x.Formula == y.Formula && x.Format == y.Format && x.Sort == y.Sort &&
               x.KeyGroup == y.KeyGroup && x.KeyItog == y.KeyItog && x.Sum == y.Sum && x.SumPage == y.SumPage &&
               x.SumReport == y.SumReport && x.Align == y.Align && x.VAlign == y.VAlign && x.CountIn == y.CountIn &&
               x.Object == y.Object && x.CutName == y.CutName && x.Result == y.Result && x.Number == y.Number &&
               x.LenName == y.LenName && x.LenVop == y.LenVop && x.LenSum == y.LenSum && x.Size == y.Size &&
               x.NumberTable == y.NumberTable && x.NumberBarCode == y.NumberBarCode && x.FontName == y.FontName &&
               x.Active == y.Active && x.Sorting == y.Sorting && x.SumResult == y.SumResult;
    });
}

bool SameStoredParms(const TArrInfoParm& a, const TArrInfoParm& b) {
    // Covers all the fields of TInfoParm, in list order; moving a parameter therefore counts as a
    // difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TInfoParm& x, const TInfoParm& y) {
        return x.Msg == y.Msg && x.Name == y.Name && x.Type == y.Type && x.Len == y.Len && x.Dec == y.Dec &&
               x.Init == y.Init && x.List == y.List;
    });
}

bool SameStoredMask(const TInfoMask& a, const TInfoMask& b) {
    // Masks with the same aliases but different names are equal here, so a template renamed in the
    // database is not taken for an edit of the report.
    for (const Sheet& s : kSheets)
        if (a.*(s.alias) != b.*(s.alias)) return false;
    return true;
}

// ---- Id lists ----

QString IdListText(const QList<int>& ids) {
    // The comma follows every id, the last included: 3 and 7 give "3,7,", and an empty list gives
    // an empty text.
    QString text;
    for (int id : ids) text += QString::number(id) + QLatin1Char(',');
    return text;
}

// The commas on both sides keep an id from matching part of a longer one: in "3,17," the search
// for 7 looks for ",7," and finds nothing, while 17 is found. The extra commas also let a list
// with or without outer commas work.
bool IdListHas(const QString& list, int id) {
    return (QLatin1Char(',') + list + QLatin1Char(',')).contains(QLatin1Char(',') + QString::number(id) + QLatin1Char(','));
}

// Examples: "3,7," becomes ",3,7,", an empty text becomes ",", and ",3," stays as it is.
QString InterfacesColumn(const QString& headerInterfaces) {
    return headerInterfaces.startsWith(QLatin1Char(',')) ? headerInterfaces : QLatin1Char(',') + headerInterfaces;
}

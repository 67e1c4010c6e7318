/*
 * Turns the property texts of a list view (grid options, columns, buttons, sort orders, colour
 * rules) into records and back. ParseListFormTexts runs the readers and then merges the standard
 * buttons into the toolbar, guided by the Redefined marks that ReadListButtons sets.
 * ListFormTextsToSave pairs a reader, a writer and a comparison for columns, colours and grid
 * options, so these three have to cover the same fields. DefaultListFormTexts builds a starting
 * set of texts in the syntax the readers take.
 */
#include "common/listview_desc.h"

#include "common/captions.h"
#include "common/proptext.h"
#include "common/text_helpers.h"


namespace {
QString LowTrim(const QString& v) { return LowerText(TrimText(v)); }
}  // namespace

// Starts from the TGridProps defaults, so a key missing from the text ends as its default. Keys
// are matched against lower-case literals while GridPropsToText writes mixed case, so the round
// trip depends on the parser handing keys over in lower case. The height is cast to 16 bits: a
// parsed 70000 would become 4464.
void ReadGridProps(const QString& text, TGridProps& props) {
    props = TGridProps{};
    ParsePropEntry(WithEntryEnd(text), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
        const QString v = LowTrim(raw);
        if (key == u"dotnethighlighting") props.DotNetHighlighting = IsYes(v);
        else if (key == u"rowlines") props.RowLines = IsYes(v);
        else if (key == u"columnlines") props.ColumnLines = IsYes(v);
        else if (key == u"rowindicator") props.RowIndicator = IsYes(v);
        else if (key == u"usexpthemes") props.UseXPThemes = IsYes(v);
        else if (key == u"alwaysshowselection") props.AlwaysShowSelection = IsYes(v);
        else if (key == u"wordwrap") props.WordWrap = IsYes(v);
        else if (key == u"titlerowheight") props.TitleRowHeight = static_cast<quint16>(PropInt(v));
    });
}

// One line is one column. Empty lines are dropped first, and a line that gives no complete entry
// adds no column and leaves nothing behind for the next one.
void ReadGridColumns(const QStringList& lines, TArrInfoGrid& columns) {
    QStringList nonEmpty;
    for (const QString& line : lines)
        if (!line.isEmpty()) nonEmpty << line;
    ReadEntryList<TInfoGrid>(nonEmpty, columns, [](const QString& line, TInfoGrid& c) {
        return ParsePropEntry(WithEntryEnd(line), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
            // Caption alone takes the raw value, so its case and outer blanks survive; the other
            // texts, FieldsJson included, are trimmed and lower-cased. Align is cast to quint8, so
            // a parsed 258 would be stored as 2.
            const QString v = LowTrim(raw);
            if (key == u"name") c.Name = v;
            else if (key == u"type") c.Type = v;
            else if (key == u"caption") c.Caption = raw;
            else if (key == u"width") c.Width = PropInt(v);
            else if (key == u"align") c.Align = static_cast<quint8>(PropInt(v));
            else if (key == u"readonly") c.ReadOnly = IsYes(v);
            else if (key == u"fixed") c.Fixed = IsYes(v);
            else if (key == u"sort") c.Sort = IsYes(v);
            else if (key == u"zeroempty") c.ZeroEmpty = IsYes(v);
            else if (key == u"ref") c.Ref = v;
            else if (key == u"date") c.Date = v;
            else if (key == u"idenum") c.IdEnum = v;
            else if (key == u"mode") c.Mode = v;
            else if (key == u"fieldssort") c.FieldsSort = v;
            else if (key == u"fieldsjson") c.FieldsJson = v;
            else if (key == u"fields") c.Fields = v;
        });
    });
}

// Has its own loop because a click script spans several lines and belongs to the last button
// appended before it. Changes stdButtons too: a standard button whose name an entry uses gets the
// Redefined mark, which CompleteListButtons reads and clears.
void ReadListButtons(const QStringList& lines, TArrMyInterface& buttons, TArrMyInterface& stdButtons) {
    buttons.clear();
    bool inClick = false;
    TMyInterface slot;
    for (const QString& line : lines) {
        // Applies inside a click block as well, so empty lines of a script are not kept.
        if (line.isEmpty()) continue;
        // A tag counts only when it is the whole line, in any letter case. A block without its
        // closing tag runs to the end of the lines.
        const QString tag = LowerText(line);
        if (tag == u"<onclick>") {
            inClick = true;
            continue;
        }
        if (tag == u"</onclick>") {
            inClick = false;
            continue;
        }
        if (inClick) {
            // A block before the first button has no button to belong to.
            if (!buttons.isEmpty()) AppendScriptLine(buttons.last().OnClick, line);
            continue;
        }
        slot = TMyInterface{};
        const bool complete =
            ParsePropEntry(WithEntryEnd(line), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
                const QString v = TrimText(raw);
                // Type and Parent are lower-cased, which the exact test for "_root" in
                // CompleteListButtons relies on; the other texts keep their case and lose only
                // outer blanks.
                if (key == u"type") slot.Type = LowerText(v);
                else if (key == u"name") slot.Name = v;
                else if (key == u"parent") slot.Parent = LowerText(v);
                else if (key == u"caption") slot.Caption = v;
                else if (key == u"shortcut") slot.Shortcut = v;
                else if (key == u"style") slot.Style = v;
                else if (key == u"hint") slot.Hint = v;
                else if (key == u"image") slot.Image = PropInt(v);
                else if (key == u"imagelist") slot.ImageList = PropInt(v);
                else if (key == u"color") slot.Color = PropInt(v);
                else if (key == u"fontname") slot.FontName = v;
                else if (key == u"fontcolor") slot.FontColor = PropInt(v);
                else if (key == u"fontsize") slot.FontSize = PropInt(v);
                else if (key == u"fontbold") slot.FontBold = IsYes(v);
                else if (key == u"fontitalic") slot.FontItalic = IsYes(v);
                else if (key == u"fontunderline") slot.FontUnderline = IsYes(v);
                else if (key == u"fontstrikeout") slot.FontStrikeOut = IsYes(v);
                else if (key == u"usecaption") slot.UseCaption = IsYes(v);
                else if (key == u"enabled") slot.Enabled = IsYes(v);
                else if (key == u"visible") slot.Visible = IsYes(v);
                else if (key == u"panel") slot.Panel = IsYes(v);
                else if (key == u"idobject") slot.IdObject = v;
                else if (key == u"object") slot.Object = v;
                else if (key == u"command") slot.Command = v;
                else if (key == u"key") slot.Key = v;
                else if (key == u"id") slot.Id = v;
                else if (key == u"query") slot.Query = v;
                else if (key == u"dialog") slot.Dialog = v;
                else if (key == u"action") slot.Action = v;
            });
        // Names match in any case: an entry named "new" marks the standard button New, so no
        // second one is added later. The mark is set before completeness is checked, so an entry
        // that is then dropped sets it too.
        for (TMyInterface& std : stdButtons) {
            if (std.Name.compare(slot.Name, Qt::CaseInsensitive) == 0) {
                std.Redefined = true;
                break;
            }
        }
        if (complete) buttons.append(slot);
    }
}

void ReadSortList(const QStringList& lines, TArrSort& sort) {
    ReadEntryList<TSort>(lines, sort, [](const QString& line, TSort& s) {
        if (line.isEmpty()) return false;
        return ParsePropEntry(WithEntryEnd(line), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
            const QString v = LowTrim(raw);
            if (key == u"name") s.Name = v;
            else if (key == u"caption") s.Caption = v;
            else if (key == u"fields") s.Fields = v;
        });
    });
    // Done after reading, so the order of keys in a line does not matter: Name="id" without Fields
    // gives Fields "id".
    for (TSort& s : sort)
        if (s.Fields.isEmpty()) s.Fields = s.Name;
}

// A key left out keeps the TInfoColors default. This matters for Active, which ColorListToText
// writes only when it is off: for a rule without the key to read back as active, that default has
// to be true.
void ReadColorList(const QStringList& lines, TArrInfoColors& colors) {
    ReadEntryList<TInfoColors>(lines, colors, [](const QString& line, TInfoColors& c) {
        if (line.isEmpty()) return false;
        return ParsePropEntry(WithEntryEnd(line), PropTokenizer::QuotedValue, [&](const QString& key, const QString& raw) {
            const QString v = LowTrim(raw);
            if (key == u"name") c.Name = v;
            else if (key == u"condition") c.Condition = v;
            else if (key == u"fontname") c.FontName = v;
            else if (key == u"background") c.Background = PropInt(v);
            else if (key == u"fontsize") c.FontSize = PropInt(v);
            else if (key == u"fontcolor") c.FontColor = PropInt(v);
            else if (key == u"fontbold") c.FontBold = IsYes(v);
            else if (key == u"fontitalic") c.FontItalic = IsYes(v);
            else if (key == u"fontunderline") c.FontUnderline = IsYes(v);
            else if (key == u"fontstrikeout") c.FontStrikeOut = IsYes(v);
            else if (key == u"active") c.Active = IsYes(v);
            else if (key == u"column") c.Column = PropInt(v);
        });
    });
}

// Moves the last item to just behind the first item called name. With the items new, edit, Copy
// and the name New, the result is new, Copy, edit. Without a match the item stays last; an empty
// name matches the first item that has no name.
void MoveLastAfter(TArrMyInterface& items, const QString& name) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].Name.compare(name, Qt::CaseInsensitive) != 0) continue;
        // The match is the last item itself; taking it out would leave i + 1 beyond the end of the
        // list.
        if (i == items.size() - 1) return;
        items.insert(i + 1, items.takeLast());
        return;
    }
}

// Has to run after ReadListButtons on the same stdButtons, since it skips the buttons marked
// there. Example: the view defines only edit, and the standard order is New, Copy, Edit, Delete
// with Copy not shown in lists. New is appended, then Delete is appended and moved behind edit,
// giving edit, Delete, New.
void CompleteListButtons(TArrMyInterface& buttons, TArrMyInterface& stdButtons, bool forEditing) {
    if (forEditing) {
        bool hasRoot = false;
        for (const TMyInterface& b : buttons)
            if (b.Parent == u"_root") hasRoot = true;
        // Editing always gets one extra record. Without a top-level item it becomes a toolbar
        // whose name equals, apart from case, the parent given to the added buttons below;
        // otherwise it stays blank.
        TMyInterface spare;
        if (!hasRoot) {
            spare.Type = QStringLiteral("panel");
            spare.Name = QStringLiteral("PanelList1");
            spare.Caption = QStringLiteral("ToolBar 1");
            spare.Parent = QStringLiteral("_root");
        }
        buttons.append(spare);
    }
    for (qsizetype k = 0; k < stdButtons.size(); ++k) {
        const TMyInterface& std = stdButtons[k];
        if (!std.ShowInLists || std.Redefined) continue;
        TMyInterface b;
        b.Type = QStringLiteral("button");
        b.Style = QStringLiteral("button");
        b.Object = QStringLiteral("system");
        b.Name = std.Name;
        b.Command = std.Name;
        b.Caption = std.Caption;
        b.Parent = QStringLiteral("panellist1");
        b.Image = std.Image;
        buttons.append(b);
        // The predecessor is the neighbour in stdButtons, even when the list does not contain it;
        // then nothing matches and the button stays at the end.
        MoveLastAfter(buttons, k > 0 ? stdButtons[k - 1].Name : QString());
    }
    // The marks hold for one list view; left set, they would suppress standard buttons in the next
    // call with the same list.
    for (TMyInterface& std : stdButtons) std.Redefined = false;
}

// stdButtons comes by value, so the marks set and cleared here do not reach the caller's list. The
// results are replaced, not extended.
void ParseListFormTexts(const TListFormTexts& texts, TArrInfoGrid& columns, TArrMyInterface& buttons, TArrSort& sort,
                        TArrInfoColors& colors, TGridProps& props, TArrMyInterface stdButtons, bool forEditing) {
    ReadGridProps(texts.Properties, props);
    ReadGridColumns(SplitPropLines(texts.List), columns);
    // Reading has to come before completing: it clears the button list, so standard buttons added
    // earlier would be lost, and it sets the marks that completing needs.
    ReadListButtons(SplitPropLines(texts.Buttons), buttons, stdButtons);
    CompleteListButtons(buttons, stdButtons, forEditing);
    ReadSortList(SplitPropLines(texts.Sort), sort);
    ReadColorList(SplitPropLines(texts.Colors), colors);
}

// Only the column is lower-cased here, so tableType and table have to arrive in lower case, and
// the names in the sets must be written that way. Example: "Date" is locked when tableType is
// "doc" but is not in the common set; "formula" is locked only for the table "services".
bool IsLockedColumn(const QString& tableType, const QString& table, const QString& column) {
    static const QStringList common = {"id",       "idowner", "code",   "name",     "name_short", "parent",
                                       "isfolder", "ismark",  "picture", "date_ins", "date_upd",  "author"};
    static const QStringList accounts = {"close_is",     "close_date", "addres",  "flat",    "flat_alpha",
                                         "space_total",  "space_living", "num_reg", "num_act", "priv_is",
                                         "penalty_is",   "services"};
    static const QStringList services = {
        "flag_all", "flag_nac", "flag_pu",  "list_recalc", "flag_sum",  "flag_on",   "flag_pen",  "flag_lg",
        "flag_subs", "flag_kom", "flag_jil", "flag_tep",    "vardel",    "list_pay",  "serv_sber", "cod_sber",
        "cod_nov",  "cod_oookp", "serv_type", "serv_mop",   "serv_main", "pu_year",   "pu_month",  "flag_eval",
        "formula"};
    const QString c = LowerText(column);
    if (common.contains(c)) return true;
    if (c == u"date" && tableType == u"doc") return true;
    if (table == u"accounts" && accounts.contains(c)) return true;
    if (table == u"services" && services.contains(c)) return true;
    return false;
}

// ---- Writers ----

namespace {

// Pairs Key="value" (bare keys) or "Key"="value" (quoted keys) joined by ",".
class ViewLine {
public:
    explicit ViewLine(bool quotedKeys) : quotedKeys_(quotedKeys) {}
    // The comma goes before each pair but the first, so none is left over at the end. With bare
    // keys, Name id and Width 50 give Name="id",Width="50" and End adds the semicolon.
    void Add(const char* key, const QString& value) {
        if (!line_.isEmpty()) line_ += QLatin1Char(',');
        const QString k = QLatin1String(key);
        line_ += (quotedKeys_ ? Quoted(k) : k) + QLatin1Char('=') + Quoted(QuotableValue(value));
    }
    void AddIf(bool when, const char* key, const QString& value) {
        if (when) Add(key, value);
    }
    // A false flag is left out entirely, so this suits only keys whose default in the record is
    // false; otherwise reading would turn the flag on again.
    void Yes(bool when, const char* key) { AddIf(when, key, QStringLiteral("y")); }
    QString End() const { return line_ + QLatin1Char(';'); }

private:
    bool quotedKeys_;
    QString line_;
};

// Writes both states, for flags where a missing key could read back as a default of "yes".
QString YN(bool v) { return v ? QStringLiteral("y") : QStringLiteral("n"); }

}  // namespace

// Name, Caption and Width are written for every column, the other keys depending on its values. A
// sorted column id of width 50 and alignment 2 gives
// Name="id",Caption="...",Width="50",Align="2",Sort="y",FieldsSort="id"; when nothing else is set.
QStringList GridColumnsToText(const TArrInfoGrid& columns) {
    QStringList lines;
    for (const TInfoGrid& c : columns) {
        ViewLine l(false);
        l.Add("Name", c.Name);
        l.Add("Caption", c.Caption);
        l.Add("Width", QString::number(c.Width));
        // Fields and Date are written only together with Ref. IdEnum also needs Ref to be exactly
        // "listings", which matches stored spellings such as "Listings" because ReadGridColumns
        // lower-cases the value.
        if (!c.Ref.isEmpty()) {
            l.Add("Ref", c.Ref);
            if (c.Ref == u"listings") l.Add("IdEnum", c.IdEnum);
            l.Add("Fields", c.Fields);
            l.AddIf(!c.Date.isEmpty(), "Date", c.Date);
        }
        l.AddIf(c.Align != 0, "Align", QString::number(c.Align));
        l.AddIf(!c.Mode.isEmpty(), "Mode", c.Mode);
        // Sort and ZeroEmpty exclude each other in the written text: with Sort set, ZeroEmpty is
        // not written.
        if (c.Sort) {
            l.Add("Sort", QStringLiteral("y"));
            l.Add("FieldsSort", c.FieldsSort);
        } else {
            l.Yes(c.ZeroEmpty, "ZeroEmpty");
        }
        l.AddIf(!c.Type.isEmpty(), "Type", c.Type);
        l.Yes(c.ReadOnly, "ReadOnly");
        l.Yes(c.Fixed, "Fixed");
        l.AddIf(!c.FieldsJson.isEmpty(), "FieldsJson", c.FieldsJson);
        lines << l.End();
    }
    return lines;
}

// Gives a single entry with all eight values, flags that are off as "n", so the reading does not
// depend on the defaults of TGridProps.
QString GridPropsToText(const TGridProps& p) {
    ViewLine l(false);
    l.Add("ColumnLines", YN(p.ColumnLines));
    l.Add("RowLines", YN(p.RowLines));
    l.Add("RowIndicator", YN(p.RowIndicator));
    l.Add("AlwaysShowSelection", YN(p.AlwaysShowSelection));
    l.Add("UseXPThemes", YN(p.UseXPThemes));
    l.Add("DotNetHighlighting", YN(p.DotNetHighlighting));
    l.Add("WordWrap", YN(p.WordWrap));
    l.Add("TitleRowHeight", QString::number(p.TitleRowHeight));
    return l.End();
}

// Keys are quoted here, unlike in the column, grid and sort writers. Numbers are written even when
// 0, while font style flags appear only when set.
QStringList ColorListToText(const TArrInfoColors& colors) {
    QStringList lines;
    for (const TInfoColors& c : colors) {
        ViewLine l(true);
        l.Add("Name", c.Name);
        l.Add("Condition", c.Condition);
        l.Add("Column", QString::number(c.Column));
        l.Add("Background", QString::number(c.Background));
        l.Add("FontColor", QString::number(c.FontColor));
        l.Add("FontName", c.FontName);
        l.Add("FontSize", QString::number(c.FontSize));
        l.Yes(c.FontBold, "FontBold");
        l.Yes(c.FontItalic, "FontItalic");
        l.Yes(c.FontUnderline, "FontUnderLine");
        l.Yes(c.FontStrikeOut, "FontStrikeOut");
        l.AddIf(!c.Active, "Active", QStringLiteral("n"));
        lines << l.End();
    }
    return lines;
}

// A sort order read without Fields already carries its name there, so a stored Name="id" comes out
// with Fields="id" added and means the same.
QStringList SortListToText(const TArrSort& sort) {
    QStringList lines;
    for (const TSort& s : sort) {
        ViewLine l(false);
        l.Add("Name", s.Name);
        l.Add("Caption", s.Caption);
        l.Add("Fields", s.Fields);
        lines << l.End();
    }
    return lines;
}

// The ListButtons dialect puts a click script as a block after its button, the form
// ReadListButtons takes apart.
QStringList ListButtonsToText(const TArrMyInterface& buttons) {
    return InterfaceListToText(buttons, ItemDialect::ListButtons);
}

// Equal only with the same length and order, as std::equal gets both ends. The lambda covers the
// fields ReadGridColumns fills; a new field has to be added here too, or a change in it alone
// would count as no change.
bool SameStoredColumns(const TArrInfoGrid& a, const TArrInfoGrid& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TInfoGrid& x, const TInfoGrid& y) {
        return x.Type == y.Type && x.Name == y.Name && x.Caption == y.Caption && x.Mode == y.Mode &&
               x.ZeroEmpty == y.ZeroEmpty && x.Sort == y.Sort && x.FieldsSort == y.FieldsSort && x.Ref == y.Ref &&
               x.Fields == y.Fields && x.IdEnum == y.IdEnum && x.Date == y.Date && x.FieldsJson == y.FieldsJson &&
               x.Width == y.Width && x.Align == y.Align && x.ReadOnly == y.ReadOnly && x.Fixed == y.Fixed;
    });
}

bool SameStoredProps(const TGridProps& a, const TGridProps& b) {
    return a.DotNetHighlighting == b.DotNetHighlighting && a.RowLines == b.RowLines &&
           a.ColumnLines == b.ColumnLines && a.RowIndicator == b.RowIndicator && a.UseXPThemes == b.UseXPThemes &&
           a.AlwaysShowSelection == b.AlwaysShowSelection && a.WordWrap == b.WordWrap &&
           a.TitleRowHeight == b.TitleRowHeight;
}

// Position counts: two different rules that swap places make the lists differ.
bool SameStoredColors(const TArrInfoColors& a, const TArrInfoColors& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TInfoColors& x, const TInfoColors& y) {
        return x.Condition == y.Condition && x.Column == y.Column && x.Active == y.Active && x.Name == y.Name &&
               x.FontName == y.FontName && x.FontColor == y.FontColor && x.FontSize == y.FontSize &&
               x.FontBold == y.FontBold && x.FontItalic == y.FontItalic && x.FontUnderline == y.FontUnderline &&
               x.FontStrikeOut == y.FontStrikeOut && x.Background == y.Background;
    });
}

// As ReadSortList fills an empty Fields from Name, texts with and without Fields="id" for the name
// id compare equal when the captions agree.
bool SameStoredSort(const TArrSort& a, const TArrSort& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TSort& x, const TSort& y) {
        return x.Name == y.Name && x.Caption == y.Caption && x.Fields == y.Fields;
    });
}

// Takes the stored texts besides the records, because each record set is compared with what its
// stored text reads back to. The reader, writer and comparison passed together must belong to the
// same text.
TListFormTexts ListFormTextsToSave(const TListFormTexts& stored, const TArrInfoGrid& columns,
                                   const TArrMyInterface& buttons, const TArrInfoColors& colors,
                                   const TGridProps& props) {
    TListFormTexts out;
    out.List = KeepUnchangedText(
        stored.List, columns, [](const QString& t, TArrInfoGrid& r) { ReadGridColumns(SplitPropLines(t), r); },
        [](const TArrInfoGrid& r) { return JoinPropLines(GridColumnsToText(r)); }, SameStoredColumns);
    out.Buttons = ItemTextToSave(stored.Buttons, buttons, ItemDialect::ListButtons);
    out.Colors = KeepUnchangedText(
        stored.Colors, colors, [](const QString& t, TArrInfoColors& r) { ReadColorList(SplitPropLines(t), r); },
        [](const TArrInfoColors& r) { return JoinPropLines(ColorListToText(r)); }, SameStoredColors);
    out.Properties = KeepUnchangedText(
        stored.Properties, props, [](const QString& t, TGridProps& r) { ReadGridProps(t, r); },
        [](const TGridProps& r) { return GridPropsToText(r); }, SameStoredProps);
    // No sort records are passed in, so the stored sort text goes out as it came.
    out.Sort = stored.Sort;
    return out;
}

// ---- the default list view ----

TListFormTexts DefaultListFormTexts(bool document) {
    // The texts are built anew on each call and so use the captions the globals hold at that
    // moment; a cached result would keep older ones.
    const QString crlf = QStringLiteral("\r\n");
    // Adds quotes and escapes nothing, so the captions passed in must not contain a double quote.
    const auto q = [](const QString& v) { return QLatin1Char('"') + v + QLatin1Char('"'); };
    // The name serves as Name and Command alike, and the extra pairs in more have to begin with
    // their own comma, as in ,Panel="y" for find.
    const auto button = [&q](const QString& name, const QString& caption, const QString& image, const QString& more) {
        return QStringLiteral("Type=\"button\",Style=\"button\",Name=") + q(name) + QStringLiteral(",Caption=") + q(caption) +
               QStringLiteral(",Object=\"system\",Command=") + q(name) + QStringLiteral(",Image=") + q(image) + more +
               QLatin1Char(';');
    };
    // The lower-case names still match the standard buttons, so reading this text marks those as
    // redefined and no second copy is added. Report is absent here; with the list from
    // DefaultStdButtons, CompleteListButtons adds it behind filter.
    QStringList buttons{button(QStringLiteral("new"), CapNew, QStringLiteral("0"), {}),
                        button(QStringLiteral("edit"), CapEdit, QStringLiteral("1"), {}),
                        button(QStringLiteral("delete"), CapDelete, QStringLiteral("2"), {}),
                        button(QStringLiteral("find"), CapFind, QStringLiteral("3"), QStringLiteral(",Panel=\"y\"")),
                        QStringLiteral("Type=\"spacer\";"),
                        button(QStringLiteral("filter"), CapFilter, QStringLiteral("4"), {}),
                        button(QStringLiteral("view"), CapView, QStringLiteral("37"), {})};
    // Uses quoted keys and colons where the other entries use bare keys and equals signs, so the
    // tokenizer has to take both. Appended before select to stand in front of it.
    if (document)
        buttons << QStringLiteral("\"type\":\"button\",Style=\"button\",\"name\":\"Date\",\"caption\":\"") + CapDate +
                       QStringLiteral("\",\"UseCaption\":\"y\",\"parent\":\"PanelList1\",\"hint\":\"Задать интервал дат\","
                                      "\"action\":\"command\",\"IdObject\":\"\",\"object\":\"system\",\"command\":\"Date\","
                                      "\"image\":\"5\";");
    buttons << button(QStringLiteral("select"), CapSelect, QStringLiteral("24"),
                      QStringLiteral(",UseCaption=\"y\",FontBold=\"y\""));
    TListFormTexts t;
    t.Buttons = buttons.join(crlf);
    // The code and name columns order the rows as the two sort orders do: a list needs a column to order by.
    t.List = QStringList{QStringLiteral("\"Name\"=\"id\", \"Caption\"=") + q(CapCode) +
                             QStringLiteral(", \"Width\"=\"50\", \"Align\"=\"2\", \"Sort\"=\"y\", \"FieldsSort\"=\"id\";"),
                         QStringLiteral("\"Name\"=\"name\", \"Caption\"=") + q(CapName) +
                             QStringLiteral(", \"Width\"=\"400\", \"Sort\"=\"y\", \"FieldsSort\"=\"name\";"),
                         QStringLiteral("\"Name\"=\"name_short\", \"Caption\"=") + q(CapNameShort) +
                             QStringLiteral(", \"Width\"=\"200\";"),
                         QStringLiteral("\"Name\"=\"author\", \"Caption\"=\"") + CapAuthor +
                             QStringLiteral("\", \"Ref\"=\"Users\", \"Fields\"=\"UserName\", \"Width\"=\"200\";")}
                 .join(crlf);
    // Names and fields repeat the two columns marked Sort above, id and name.
    t.Sort = QStringList{QStringLiteral("\"Name\"=\"id\", \"Caption\"=") + q(CapCode) + QStringLiteral(", \"Fields\"=\"id\";"),
                         QStringLiteral("\"Name\"=\"name\", \"Caption\"=") + q(CapName) + QStringLiteral(", \"Fields\"=\"name\";")}
                 .join(crlf);
    // Active and the font style flags are left out, so reading gives them the record's defaults.
    t.Colors = QStringLiteral(
        "\"Name\"=\"Font and background default list\", \"Condition\"=\"\", \"Column\"=\"0\", \"FontColor\"=\"0\", "
        "\"Background\"=\"16777215\", \"FontName\"=\"MS Sans Serif\", \"FontSize\"=\"8\";");
    // Has the same keys in the same order as GridPropsToText writes; keep both in step when an
    // option is added.
    t.Properties = QStringLiteral(
        "ColumnLines=\"y\",RowLines=\"y\",RowIndicator=\"n\",AlwaysShowSelection=\"y\",UseXPThemes=\"y\","
        "DotNetHighlighting=\"n\",WordWrap=\"y\",TitleRowHeight=\"180\";");
    return t;
}

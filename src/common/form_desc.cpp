/*
 * Turns the text of a form description into a list of items and back. Reading splits the lines
 * into key and value pairs and script blocks; one table of keys tells which field each pair fills.
 * The same table drives the comparison of items and the writing of leftover values, so all three
 * agree on what is stored. Writing gives each kind its own order of keys, then appends what the
 * kind did not write and what differs from the default.
 */
#include "common/form_desc.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"

#include <QHash>
#include <QSet>

namespace {

// Every key of a form description in the reader's order, spelt as the designer writes it.
struct FormKey {
    // Exactly one of the three member pointers is set. SetFormKey takes the flag pointer when the
    // other two are null, so an entry with none would dereference null.
    const char* spelt;
    QString TObjInfo::*text = nullptr;
    int TObjInfo::*number = nullptr;
    bool TObjInfo::*flag = nullptr;
};

FormKey T(const char* k, QString TObjInfo::*m) { return {k, m, nullptr, nullptr}; }
FormKey N(const char* k, int TObjInfo::*m) { return {k, nullptr, m, nullptr}; }
FormKey F(const char* k, bool TObjInfo::*m) { return {k, nullptr, nullptr, m}; }

// A field listed here is read, written and compared; one that is missing is ignored in the text,
// lost on saving and not noticed as a change. The script fields travel in blocks instead. The
// order is also the order in which Entry::End appends leftovers, and the names must differ in
// lower case, as KeysByName keeps one entry per name.
const std::vector<FormKey>& KeyTable() {
    using O = TObjInfo;
    static const std::vector<FormKey> table = {
        T("Type", &O::Type),          T("Name", &O::Name),
        T("Caption", &O::Caption),    T("Parent", &O::Parent),
        T("Mode", &O::Mode),          T("SystemId", &O::SystemId),
        F("Tabs", &O::Tabs),          N("Columns", &O::Columns),
        N("StartX", &O::StartX),      N("StartY", &O::StartY),
        N("Space", &O::Space),        F("ReadOnly", &O::ReadOnly),
        F("Enabled", &O::Enabled),    T("Hint", &O::Hint),
        N("Angle", &O::Angle),        N("Image", &O::Image),
        N("ImageSize", &O::ImageSize), T("FunctionExec", &O::FunctionExec),
        N("Top", &O::Top),            N("Left", &O::Left),
        N("Height", &O::Height),      N("Width", &O::Width),
        N("LineWidth", &O::LineWidth), T("Font", &O::Font),
        N("DropDownCount", &O::DropDownCount), N("DropDownWidth", &O::DropDownWidth),
        N("Need", &O::Need),          N("TabOrder", &O::TabOrder),
        N("Number", &O::Number),      N("Align", &O::Align),
        N("Size", &O::Size),          N("Len", &O::Len),
        N("Dec", &O::Dec),            F("Unsigned", &O::Unsigned),
        N("Color", &O::Color),        N("LineColor", &O::LineColor),
        N("FontColor", &O::FontColor), T("Sprav", &O::Sprav),
        T("Button", &O::Button),      T("FormatDate", &O::FormatDate),
        F("UseSprav", &O::UseSprav),  F("Calculator", &O::Calculator),
        T("EditMask", &O::EditMask),  T("Fields", &O::Fields),
        T("SortFields", &O::SortFields), T("Field", &O::Field),
        T("Style", &O::Style),        T("Items", &O::Items),
        T("CaptionItems", &O::CaptionItems), T("SizeItems", &O::SizeItems),
        N("Arrow", &O::Arrow),        T("Slope", &O::Slope),
        F("VisibleCod", &O::VisibleCod), F("Visible", &O::Visible),
        F("FontBold", &O::FontBold),  F("FontItalic", &O::FontItalic),
        F("FontUnderline", &O::FontUnderline), F("FontStrikeOut", &O::FontStrikeOut),
        F("Stretch", &O::Stretch),    F("Proportional", &O::Proportional),
        T("IdHiperObj", &O::IdHiperObj), T("ActionReport", &O::ActionReport),
        T("Table", &O::Table),        T("Filter", &O::Filter),
        T("Root", &O::Root),          F("ButtonSelect", &O::ButtonSelect),
        F("ButtonClear", &O::ButtonClear), T("ButtonMode", &O::ButtonMode),
        F("ShowBorder", &O::ShowBorder), F("ShowTitle", &O::ShowTitle),
        F("ShowMenu", &O::ShowMenu),  F("ShowLabel", &O::ShowLabel),
        F("OnlyCurrentDateDoc", &O::OnlyCurrentDateDoc), T("Kladr", &O::Kladr)};
    return table;
}

// The keys by their lower-case name, as the reader looks them up.
const QHash<QString, const FormKey*>& KeysByName() {
    // Built on first use. The hash points into KeyTable's static vector, which does not change
    // once built, so the pointers stay valid.
    static const QHash<QString, const FormKey*> byName = [] {
        QHash<QString, const FormKey*> h;
        for (const FormKey& k : KeyTable()) h.insert(LowerText(QLatin1String(k.spelt)), &k);
        return h;
    }();
    return byName;
}

// The key must come in lower case, as the hash compares exactly. Unknown keys are passed over
// silently, and a key given twice keeps its last value.
void SetFormKey(TObjInfo& item, const QString& key, const QString& value) {
    const auto it = KeysByName().find(key);
    if (it == KeysByName().end()) return;
    const FormKey& k = *it.value();
    if (k.text)
        item.*(k.text) = value;
    else if (k.number)
        item.*(k.number) = PropInt(value);
    else
        item.*(k.flag) = IsYes(value);
}

struct Block {
    const char* open;
    const char* close;
    QString TObjInfo::*script;
};

// In the order the reader checks them: a tag of an earlier kind is recognised inside a later block.
const Block kBlocks[] = {{"<onactivate>", "</onactivate>", &TObjInfo::OnActivate},
                         {"<onchange>", "</onchange>", &TObjInfo::OnChange},
                         {"<onenter>", "</onenter>", &TObjInfo::OnEnter},
                         {"<onexit>", "</onexit>", &TObjInfo::OnExit},
                         {"<onclick>", "</onclick>", &TObjInfo::OnClick}};

}  // namespace

// The list always ends with the item still being filled: the first is there before any text is
// read, and each finished entry appends the next. Two complete entries therefore give three items,
// the last one empty, and callers must expect that tail.
void ReadFormInfo(const QStringList& lines, TArrObjInfo& items) {
    items.clear();
    items.append(TObjInfo{});
    int current = 0;
    // One flag per kind, so several blocks can be open at once; a line then goes to the earliest
    // open kind in kBlocks.
    bool open[std::size(kBlocks)] = {};
    // Kept outside the loop, as an entry may run over several lines: only the second callback
    // finishes it, not the end of a line.
    FormTokenizer tokenizer;
    for (const QString& line : lines) {
        const QString trimmed = TrimText(line);
        if (trimmed.isEmpty()) continue;
        const QString tag = LowerText(trimmed);
        bool consumed = false;
        for (size_t k = 0; k < std::size(kBlocks) && !consumed; ++k) {
            // An open block takes a line before later kinds are looked at. While onactivate is
            // open, the onclick tag is plain script text; while onclick is open, the onactivate
            // tag opens that block, and the lines after it go there until its closing tag.
            if (tag == QLatin1String(kBlocks[k].open)) {
                open[k] = true;
                consumed = true;
            } else if (tag == QLatin1String(kBlocks[k].close)) {
                open[k] = false;
                consumed = true;
            } else if (open[k]) {
                // A block before the first entry has no element to belong to.
                if (current > 0) AppendScriptLine(items[current - 1].*(kBlocks[k].script), line);
                consumed = true;
            }
        }
        if (consumed) continue;
        tokenizer.Feed(
            trimmed, [&](const QString& key, const QString& value) { SetFormKey(items[current], key, value); },
            [&] {
                // From here on items[current] is the next entry and items[current - 1] the one
                // just finished, which receives the script blocks that follow. Both callbacks see
                // current by reference, so two entries on one line fill two items.
                ++current;
                items.append(TObjInfo{});
            });
    }
}

// Gives a form, one list and two buttons in the syntax ReadFormInfo reads. The buttons stand side
// by side: the first ends at 24 + 105 = 129 and the second starts at 136. Both end at 250 + 25 =
// 275, within the form's height of 300, so a change to one number needs a look at the others.
void DefaultDialogDescription(QStringList& lines) {
    lines.clear();
    lines << QStringLiteral(
        "Type=Form, Top=11, Left=11, Height=300, Width=600, Size=9, Font=\"MS Sans Serif\", "
        "Style=\"RoundCorner\", Tabs=\"n\";");
    lines << QStringLiteral("Type=List, Name=LIST0 ,Caption=") + Quoted(CapCommon) + QLatin1Char(';');
    lines << QStringLiteral(
        "Type=BitBtn, Name=BITBTN1 ,Caption=\"Ok\",Top=250 ,Left=24 ,Height=25, Width=105, TabOrder=1;");
    lines << QStringLiteral("Type=BitBtn, Name=BITBTN2 ,Caption=") + Quoted(CapCancel) +
                 QStringLiteral(",Top=250 ,Left=136 ,Height=25, Width=105, TabOrder=2;");
}

// ---- Writing ----

namespace {

// Expects the type in upper case, as the callers get it from toUpper; any other spelling gives
// false.
bool IsInputKind(const QString& upperType) {
    static const QStringList inputs = {"MASKEDIT", "COMBOEDIT", "COMBOBOX", "NUMERICEDIT",
                                       "SPINEDIT", "DATEEDIT",  "STRINGGRID"};
    return inputs.contains(upperType);
}

// A value the designer writes bare keeps its form unless it holds a character that ends or splits it.
bool NeedsQuotes(const QString& value) {
    // An empty value holds none of these characters, so it is written bare, with nothing after the
    // equals sign.
    for (QChar c : value)
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':') || c == QLatin1Char('=') ||
            c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

// Builds one entry: the pairs written so far are remembered, so that the values the kind does not write
// can follow at the end.
class Entry {
public:
    explicit Entry(const TObjInfo& e) : e_(e) {}

    // "Type=<word>" opens the entry.
    void Head(const QString& word) {
        // Assigns instead of appending, so Head must run before anything else. Put later sets a
        // separator in front of each pair, so none is written here.
        out_ = QStringLiteral("Type=") + BareValue(word);
        written_.insert(QStringLiteral("type"));
    }
    void Bare(const char* key, const QString& value, const char* sep = ",") {
        Put(key, BareValue(value), sep);
    }
    void Q(const char* key, const QString& value, const char* sep = ",") {
        Put(key, Quoted(QuotableValue(value)), sep);
    }
    void Num(const char* key, int value) { Put(key, QString::number(value), ","); }
    void QNum(const char* key, int value) { Put(key, Quoted(QString::number(value)), ","); }
    // Writes the flag in either state, while Yes and No below write only when their condition
    // holds. A key they leave out is not marked as written, so End still adds it if the value
    // differs from the default.
    void YN(const char* key, bool value) { Put(key, value ? QStringLiteral("y") : QStringLiteral("n"), ","); }
    void Yes(const char* key, bool when) {
        if (when) Put(key, QStringLiteral("y"), ",");
    }
    void No(const char* key, bool when) {
        if (when) Put(key, QStringLiteral("n"), ",");
    }

    // Fragments shared by the kinds.
    void Position() {
        Num("Top", e_.Top);
        Num("Left", e_.Left);
        Num("Height", e_.Height);
        Num("Width", e_.Width);
    }
    void State() {
        No("Enabled", !e_.Enabled);
        No("Visible", !e_.Visible);
    }
    // An element's font values are written when it sets them (0 or empty: the form's font).
    void Font(bool withColour = false) {
        // A value left out here is not lost: End writes even a 0 or an empty text if the default
        // is something else.
        if (e_.Size != 0) Num("Size", e_.Size);
        if (!e_.Font.isEmpty()) Q("Font", e_.Font);
        if (e_.FontColor != 0) QNum("FontColor", e_.FontColor);
        if (withColour) Colour();
        Styles();
    }
    void Styles() {
        Yes("FontBold", e_.FontBold);
        Yes("FontItalic", e_.FontItalic);
        Yes("FontUnderline", e_.FontUnderline);
        Yes("FontStrikeOut", e_.FontStrikeOut);
    }
    void Hint() {
        if (!e_.Hint.isEmpty()) Q("Hint", e_.Hint);
    }
    void Colour() {
        if (e_.Color != 0) QNum("Color", e_.Color);
    }
    void Field() {
        if (!e_.Field.isEmpty()) Q("Field", e_.Field);
    }
    void ReadOnly() { Yes("ReadOnly", e_.ReadOnly); }
    // The kind word and the name, the head of every entry.
    void Kind(const QString& word, const char* nameSep = ",") {
        Head(word);
        Bare("Name", e_.Name, nameSep);
    }
    // Position, font, hint and colour: the tail of most kinds.
    void Look() {
        Position();
        Font();
        Hint();
        Colour();
    }

    // Every stored value not written yet that differs from its default, then ";".
    QString End() {
        // The reader starts each item from a default TObjInfo, so a value equal to the default can
        // be left out and still reads back the same.
        static const TObjInfo defaults;
        for (const FormKey& k : KeyTable()) {
            // Keeps a key from appearing twice. A LabelHtml with Angle 90 shows the rest: its
            // branch does not write Angle, so Angle=90 is added here unless 90 is the default.
            if (written_.contains(LowerText(QLatin1String(k.spelt)))) continue;
            if (k.text && e_.*(k.text) != defaults.*(k.text))
                Q(k.spelt, e_.*(k.text));
            else if (k.number && e_.*(k.number) != defaults.*(k.number))
                Num(k.spelt, e_.*(k.number));
            else if (k.flag && e_.*(k.flag) != defaults.*(k.flag))
                YN(k.spelt, e_.*(k.flag));
        }
        return out_ + QLatin1Char(';');
    }

private:
    static QString BareValue(const QString& value) {
        return NeedsQuotes(value) ? Quoted(QuotableValue(value)) : value;
    }
    void Put(const char* key, const QString& value, const char* sep) {
        out_ += QLatin1String(sep) + QLatin1String(key) + QLatin1Char('=') + value;
        // Stored in lower case, the form in which End looks the key up, whatever the spelling
        // passed in.
        written_.insert(LowerText(QLatin1String(key)));
    }

    const TObjInfo& e_;
    QString out_;
    QSet<QString> written_;
};

// Kinds are matched regardless of case. The input kinds and unknown ones keep the type word the
// item holds; the others get one fixed spelling, so FORM becomes Form. The order of calls in a
// branch is the order of keys in the text. A branch needs to name only the keys that want a fixed
// place, as End brings the rest.
QString EntryText(const TObjInfo& e) {
    const QString kind = e.Type.toUpper();
    Entry w(e);
    if (kind == u"FORM") {
        // Head and not Kind: a form's name has no fixed place and comes through End when it is
        // set.
        w.Head(QStringLiteral("Form"));
        w.Num("Top", e.Top);
        w.Num("Left", e.Left);
        w.Num("Height", e.Height);
        w.Num("Width", e.Width);
        w.Bare("Style", e.Style);
        w.YN("Tabs", e.Tabs);
        w.Num("Size", e.Size);
        w.Q("Font", e.Font);
        w.QNum("FontColor", e.FontColor);
        w.Styles();
    } else if (kind == u"LIST") {
        w.Kind(QStringLiteral("List"));
        w.Q("Hint", e.Hint);
        w.QNum("Image", e.Image);
        w.Q("Caption", e.Caption);
    } else if (kind == u"PANEL") {
        w.Kind(QStringLiteral("Panel"));
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Num("Align", e.Align);
        w.Look();
    } else if (kind == u"CHECKBOX") {
        w.Kind(QStringLiteral("CheckBox"), ", ");
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Position();
        w.State();
        w.Font();
        w.Field();
        w.Hint();
        w.ReadOnly();
        // State has already written Enabled=n for a disabled box; this covers the other case, so a
        // check box carries the key in either state.
        w.Yes("Enabled", e.Enabled);
        w.Colour();
        w.Yes("OnlyCurrentDateDoc", e.OnlyCurrentDateDoc);
    } else if (kind == u"LABEL" || kind == u"LABELHTML") {
        w.Kind(kind == u"LABEL" ? QStringLiteral("Label") : QStringLiteral("LabelHtml"));
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Look();
        if (kind == u"LABEL" && e.Angle > 0) w.Num("Angle", e.Angle);
    } else if (kind == u"SYSTEMDATE" || kind == u"SYSTEMKEY" || kind == u"CHECKTREE") {
        w.Kind(kind == u"SYSTEMDATE"  ? QStringLiteral("SystemDate")
               : kind == u"SYSTEMKEY" ? QStringLiteral("SystemKey")
                                      : QStringLiteral("CheckTree"));
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Q("Style", e.Style);
        if (kind == u"CHECKTREE") {
            w.Q("Table", e.Table);
            w.Q("Filter", e.Filter);
            w.Q("Root", e.Root);
        }
        w.Look();
        if (kind == u"SYSTEMDATE") {
            w.No("ShowBorder", !e.ShowBorder);
            w.No("ShowTitle", !e.ShowTitle);
            w.No("ShowLabel", !e.ShowLabel);
            w.No("ShowMenu", !e.ShowMenu);
            w.Yes("OnlyCurrentDateDoc", e.OnlyCurrentDateDoc);
        }
    } else if (kind == u"RADIOGROUP") {
        w.Kind(QStringLiteral("RadioGroup"));
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Num("Columns", e.Columns);
        w.Num("StartX", e.StartX);
        w.Num("StartY", e.StartY);
        w.Num("Space", e.Space);
        w.Q("Style", e.Style);
        w.Q("Items", e.Items);
        w.Field();
        w.ReadOnly();
        w.Look();
    } else if (kind == u"LISTBOX") {
        w.Kind(QStringLiteral("ListBox"));
        w.Bare("Parent", e.Parent);
        w.Num("Columns", e.Columns);
        w.Q("Style", e.Style);
        // An empty list is left out here, while a radio group writes it as an empty quoted text.
        if (!e.Items.isEmpty()) w.Q("Items", e.Items);
        w.Field();
        w.ReadOnly();
        w.Look();
    } else if (IsInputKind(kind)) {
        w.Kind(e.Type);
        w.Bare("Parent", e.Parent);
        w.Field();
        w.Position();
        w.State();
        w.Font(/*withColour=*/true);
        w.Hint();
        w.ReadOnly();
        w.Num("TabOrder", e.TabOrder);
        // This helper and the next skip empty texts, so a simple field does not carry a long row
        // of empty keys.
        const auto q = [&](const char* key, const QString& v) {
            if (!v.isEmpty()) w.Q(key, v);
        };
        const auto bare = [&](const char* key, const QString& v) {
            if (!v.isEmpty()) w.Bare(key, v);
        };
        q("Caption", e.Caption);
        q("Sprav", e.Sprav);
        q("Fields", e.Fields);
        q("SortFields", e.SortFields);
        q("Filter", e.Filter);
        bare("FormatDate", e.FormatDate);
        bare("Button", e.Button);
        w.Yes("ButtonSelect", e.ButtonSelect);
        w.Yes("ButtonClear", e.ButtonClear);
        bare("ButtonMode", e.ButtonMode);
        q("EditMask", e.EditMask);
        q("Items", e.Items);
        q("CaptionItems", e.CaptionItems);
        q("SizeItems", e.SizeItems);
        bare("Style", e.Style);
        bare("Kladr", e.Kladr);
        w.Yes("Calculator", e.Calculator);
        // Zero and negative numbers are left to End, which writes them only when they differ from
        // the default; Dec and DropDownCount below work alike.
        if (e.Len > 0) w.Num("Len", e.Len);
        if (e.Dec > 0) w.Num("Dec", e.Dec);
        if (e.DropDownCount > 0) w.Num("DropDownCount", e.DropDownCount);
        bare("FunctionExec", e.FunctionExec);
        q("Table", e.Table);
        q("Root", e.Root);
        w.Yes("OnlyCurrentDateDoc", e.OnlyCurrentDateDoc);
    } else if (kind == u"RICHVIEW" || kind == u"IMAGE") {
        const bool image = kind == u"IMAGE";
        w.Kind(image ? QStringLiteral("Image") : QStringLiteral("RichView"), ", ");
        w.Bare("Parent", e.Parent);
        w.Num("Number", e.Number);
        w.Q("IdHiperObj", e.IdHiperObj);
        if (image) {
            w.YN("Stretch", e.Stretch);
            w.YN("Proportional", e.Proportional);
        }
        w.Num("Align", e.Align);
        w.Position();
        // An image gets no fixed place for its state, read-only flag or colour; values off their
        // defaults come at the end of its entry.
        if (!image) w.State();
        w.Hint();
        if (!image) {
            w.ReadOnly();
            w.Colour();
        }
    } else if (kind == u"BEVEL") {
        w.Kind(QStringLiteral("Bevel"), ", ");
        w.Bare("Parent", e.Parent);
        w.Num("Number", e.Number);
        w.Num("Align", e.Align);
        w.Bare("Style", e.Style);
        w.Position();
        w.Hint();
    } else if (kind == u"LINE") {
        w.Kind(QStringLiteral("Line"), ", ");
        w.Bare("Parent", e.Parent);
        w.Num("Number", e.Number);
        w.Bare("Caption", e.Caption);
        w.Num("Align", e.Align);
        w.Num("Arrow", e.Arrow);
        w.Bare("Slope", e.Slope);
        w.Num("LineColor", e.LineColor);
        w.Num("LineWidth", e.LineWidth);
        w.Bare("Style", e.Style);
        w.Position();
        w.Hint();
    } else if (kind == u"BITBTN") {
        w.Kind(QStringLiteral("BitBtn"), ", ");
        w.Q("Caption", e.Caption);
        w.Bare("Parent", e.Parent);
        w.Num("TabOrder", e.TabOrder);
        w.Num("ImageSize", e.ImageSize);
        w.Num("Image", e.Image);
        w.Bare("FunctionExec", e.FunctionExec);
        w.Position();
        w.Font();
        w.Q("ActionReport", e.ActionReport);
        w.Hint();
        w.No("Enabled", !e.Enabled);
        w.Colour();
    } else {
        // A kind the designer does not place: its type word, its name, and what it holds.
        w.Kind(e.Type);
    }
    return w.End();
}

// The order may differ from kBlocks because each block is closed before the next opens, and the
// mixed case matches because the reader lower-cases a tag line before comparing. A script kind
// must stand in both tables, or it is lost in one direction.
const Block kWrittenBlocks[] = {{"<OnActivate>", "</OnActivate>", &TObjInfo::OnActivate},
                                {"<OnEnter>", "</OnEnter>", &TObjInfo::OnEnter},
                                {"<OnExit>", "</OnExit>", &TObjInfo::OnExit},
                                {"<OnClick>", "</OnClick>", &TObjInfo::OnClick},
                                {"<OnChange>", "</OnChange>", &TObjInfo::OnChange}};

// Compares what the key table can hold and nothing else: a field outside it may differ without
// making the items unequal.
bool SameStoredValues(const TObjInfo& a, const TObjInfo& b) {
    for (const FormKey& k : KeyTable()) {
        if (k.text && a.*(k.text) != b.*(k.text)) return false;
        if (k.number && a.*(k.number) != b.*(k.number)) return false;
        if (k.flag && a.*(k.flag) != b.*(k.flag)) return false;
    }
    return true;
}

}  // namespace

bool SameStoredObjInfo(const TObjInfo& a, const TObjInfo& b) {
    if (!SameStoredValues(a, b)) return false;
    for (const Block& block : kBlocks)
        if (a.*(block.script) != b.*(block.script)) return false;
    return true;
}

bool SameStoredForm(const TArrObjInfo& a, const TArrObjInfo& b) {
    // With both ends given, lists of different length are unequal, and order counts. The empty
    // tail item left by ReadFormInfo counts too, so a list without it is unequal to one with it.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameStoredObjInfo);
}

QStringList FormInfoToText(const TArrObjInfo& items) {
    static const TObjInfo empty;
    QStringList lines;
    for (const TObjInfo& e : items) {
        // Drops the empty item the reader leaves at the end, and any other item that holds only
        // defaults.
        if (SameStoredObjInfo(e, empty)) continue;
        // The entry goes before its blocks, as the reader gives a script to the last entry
        // finished.
        lines << EntryText(e);
        // The reader skips lines that are blank after trimming, also inside a block.
        for (const Block& block : kWrittenBlocks) {
            const QStringList script =
                ScriptBlockLines(e.*(block.script), [](const QString& l) { return !TrimText(l).isEmpty(); });
            if (script.isEmpty()) continue;
            lines << QLatin1String(block.open) << script << QLatin1String(block.close);
        }
    }
    return lines;
}

void PrepareFormInfoForSave(TArrObjInfo& items) {
    // Runs backwards so that a removal moves only items already handled: taking number 2 out of 0
    // to 3 shifts 3 into its place, and the loop goes on with 1. The signed index can reach -1,
    // which ends the loop and also covers an empty list.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        TObjInfo& e = items[i];
        const QString kind = e.Type.toUpper();
        if (kind == u"RADIOGROUP" && e.Items.isEmpty()) {
            items.removeAt(i);
            // The reference e no longer names this item after the removal, so the rest of the body
            // must be skipped.
            continue;
        }
        // Applies only when both are 0: they become 10 and 2, while Len 0 with Dec 3 stays as it
        // is. It covers every input kind, not just numeric fields.
        if (IsInputKind(kind) && e.Len == 0 && e.Dec == 0) {
            e.Len = 10;
            e.Dec = 2;
        }
    }
}

// Hands KeepUnchangedText the reader, the writer and the comparison as a matching set. Since the
// comparison works on stored values, two texts that differ only in the order or letter case of
// their keys count as the same form.
QString FormTextToSave(const QString& stored, const TArrObjInfo& items) {
    return KeepUnchangedText(
        stored, items, [](const QString& t, TArrObjInfo& r) { ReadFormInfo(SplitPropLines(t), r); },
        [](const TArrObjInfo& r) { return JoinPropLines(FormInfoToText(r)); }, SameStoredForm);
}

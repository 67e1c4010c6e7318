#include "common/form_desc.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"

#include <QHash>

namespace {

struct FormKeys {
    QHash<QString, QString TObjInfo::*> texts;
    QHash<QString, int TObjInfo::*> numbers;
    QHash<QString, bool TObjInfo::*> flags;
};

const FormKeys& Keys() {
    static const FormKeys keys = [] {
        FormKeys k;
        k.texts = {{"type", &TObjInfo::Type},
                   {"name", &TObjInfo::Name},
                   {"caption", &TObjInfo::Caption},
                   {"parent", &TObjInfo::Parent},
                   {"mode", &TObjInfo::Mode},
                   {"systemid", &TObjInfo::SystemId},
                   {"hint", &TObjInfo::Hint},
                   {"functionexec", &TObjInfo::FunctionExec},
                   {"font", &TObjInfo::Font},
                   {"sprav", &TObjInfo::Sprav},
                   {"button", &TObjInfo::Button},
                   {"formatdate", &TObjInfo::FormatDate},
                   {"editmask", &TObjInfo::EditMask},
                   {"fields", &TObjInfo::Fields},
                   {"sortfields", &TObjInfo::SortFields},
                   {"field", &TObjInfo::Field},
                   {"style", &TObjInfo::Style},
                   {"items", &TObjInfo::Items},
                   {"captionitems", &TObjInfo::CaptionItems},
                   {"sizeitems", &TObjInfo::SizeItems},
                   {"slope", &TObjInfo::Slope},
                   {"idhiperobj", &TObjInfo::IdHiperObj},
                   {"actionreport", &TObjInfo::ActionReport},
                   {"table", &TObjInfo::Table},
                   {"filter", &TObjInfo::Filter},
                   {"root", &TObjInfo::Root},
                   {"buttonmode", &TObjInfo::ButtonMode},
                   {"kladr", &TObjInfo::Kladr}};
        k.numbers = {{"columns", &TObjInfo::Columns},
                     {"startx", &TObjInfo::StartX},
                     {"starty", &TObjInfo::StartY},
                     {"space", &TObjInfo::Space},
                     {"angle", &TObjInfo::Angle},
                     {"image", &TObjInfo::Image},
                     {"imagesize", &TObjInfo::ImageSize},
                     {"top", &TObjInfo::Top},
                     {"left", &TObjInfo::Left},
                     {"height", &TObjInfo::Height},
                     {"width", &TObjInfo::Width},
                     {"linewidth", &TObjInfo::LineWidth},
                     {"dropdowncount", &TObjInfo::DropDownCount},
                     {"dropdownwidth", &TObjInfo::DropDownWidth},
                     {"need", &TObjInfo::Need},
                     {"taborder", &TObjInfo::TabOrder},
                     {"number", &TObjInfo::Number},
                     {"align", &TObjInfo::Align},
                     {"size", &TObjInfo::Size},
                     {"len", &TObjInfo::Len},
                     {"dec", &TObjInfo::Dec},
                     {"color", &TObjInfo::Color},
                     {"linecolor", &TObjInfo::LineColor},
                     {"fontcolor", &TObjInfo::FontColor},
                     {"arrow", &TObjInfo::Arrow}};
        k.flags = {{"tabs", &TObjInfo::Tabs},
                   {"readonly", &TObjInfo::ReadOnly},
                   {"enabled", &TObjInfo::Enabled},
                   {"unsigned", &TObjInfo::Unsigned},
                   {"usesprav", &TObjInfo::UseSprav},
                   {"calculator", &TObjInfo::Calculator},
                   {"visiblecod", &TObjInfo::VisibleCod},
                   {"visible", &TObjInfo::Visible},
                   {"fontbold", &TObjInfo::FontBold},
                   {"fontitalic", &TObjInfo::FontItalic},
                   {"fontunderline", &TObjInfo::FontUnderline},
                   {"fontstrikeout", &TObjInfo::FontStrikeOut},
                   {"stretch", &TObjInfo::Stretch},
                   {"proportional", &TObjInfo::Proportional},
                   {"buttonselect", &TObjInfo::ButtonSelect},
                   {"buttonclear", &TObjInfo::ButtonClear},
                   {"showborder", &TObjInfo::ShowBorder},
                   {"showtitle", &TObjInfo::ShowTitle},
                   {"showmenu", &TObjInfo::ShowMenu},
                   {"showlabel", &TObjInfo::ShowLabel},
                   {"onlycurrentdatedoc", &TObjInfo::OnlyCurrentDateDoc}};
        return k;
    }();
    return keys;
}

void SetFormKey(TObjInfo& item, const QString& key, const QString& value) {
    const FormKeys& k = Keys();
    if (auto t = k.texts.find(key); t != k.texts.end())
        item.*(t.value()) = value;
    else if (auto n = k.numbers.find(key); n != k.numbers.end())
        item.*(n.value()) = PropInt(value);
    else if (auto f = k.flags.find(key); f != k.flags.end())
        item.*(f.value()) = IsYes(value);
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

void ClearObjInfo(TArrObjInfo& items, int index) {
    if (index >= 0 && index < items.size()) items[index] = TObjInfo{};
}

void ReadFormInfo(const QStringList& lines, TArrObjInfo& items) {
    items.clear();
    items.append(TObjInfo{});
    int current = 0;
    bool open[std::size(kBlocks)] = {};
    FormTokenizer tokenizer;
    for (const QString& line : lines) {
        const QString trimmed = TrimText(line);
        if (trimmed.isEmpty()) continue;
        const QString tag = LowerText(trimmed);
        bool consumed = false;
        for (size_t k = 0; k < std::size(kBlocks) && !consumed; ++k) {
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
                ++current;
                items.append(TObjInfo{});
            });
    }
}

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

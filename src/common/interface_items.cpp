#include "common/interface_items.h"

#include "common/captions.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"

void ReadInterfaceList(const QStringList& lines, TArrMyInterface& items) {
    ReadEntryList<TMyInterface>(lines, items, [](const QString& line, TMyInterface& it) {
        return ParsePropEntry(line, PropTokenizer::QuotedValue, [&](const QString& key, const QString& v) {
            if (key == u"type") it.Type = v;
            else if (key == u"item") it.Item = v;
            else if (key == u"name") it.Name = v;
            else if (key == u"parent") it.Parent = v;
            else if (key == u"caption") it.Caption = v;
            else if (key == u"id") it.Id = v;
            else if (key == u"list") it.List = v;
            else if (key == u"style") it.Style = v;
            else if (key == u"hint") it.Hint = v;
            else if (key == u"image") it.Image = PropInt(v);
            else if (key == u"imagelist") it.ImageList = PropInt(v);
            else if (key == u"color") it.Color = PropInt(v);
            else if (key == u"fontname") it.FontName = v;
            else if (key == u"fontcolor") it.FontColor = PropInt(v);
            else if (key == u"fontbold") it.FontBold = IsYes(v);
            else if (key == u"fontitalic") it.FontItalic = IsYes(v);
            else if (key == u"fontunderline") it.FontUnderline = IsYes(v);
            else if (key == u"fontstrikeout") it.FontStrikeOut = IsYes(v);
            else if (key == u"usecaption") it.UseCaption = IsYes(v);
            else if (key == u"enabled") it.Enabled = IsYes(v);
            else if (key == u"visible") it.Visible = IsYes(v);
            else if (key == u"panel") it.Panel = IsYes(v);
            else if (key == u"object") it.Object = v;
            else if (key == u"idobject") it.IdObject = v;
            else if (key == u"command") it.Command = v;
            else if (key == u"key") it.Key = v;
            else if (key == u"query") it.Query = v;
            else if (key == u"dialog") it.Dialog = v;
            else if (key == u"shortcut") it.Shortcut = v;
            else if (key == u"action") it.Action = v;
        });
    });
}

void ReadItemsList(const QStringList& lines, TArrInfoItems& items) {
    ReadEntryList<TInfoItems>(lines, items, [](const QString& line, TInfoItems& it) {
        return ParsePropEntry(TrimText(line), PropTokenizer::Plain, [&](const QString& key, const QString& raw) {
            const QString v = TrimText(raw);
            if (key == u"type") it.Type = v;
            else if (key == u"table") it.Table = LowerText(v);
            else if (key == u"id") it.Id = v;
            else if (key == u"alias") it.Alias = v;
            else if (key == u"caption") it.Caption = v;
            else if (key == u"hint") it.Hint = v;
            else if (key == u"ico") it.Ico = StrToInt(v);
            else if (key == u"sizeico") it.SizeIco = StrToIntDef(v, 0);
            else if (key == u"top") it.Top = StrToIntDef(v, 0);
            else if (key == u"left") it.Left = StrToInt(v);
            else if (key == u"angle") it.Angle = StrToInt(v);
            else if (key == u"fontname") it.FontName = v;
            else if (key == u"fontbold") it.FontBold = IsYes(v);
            else if (key == u"fontitalic") it.FontItalic = IsYes(v);
            else if (key == u"fontunderline") it.FontUnderline = IsYes(v);
            else if (key == u"fontsize") it.FontSize = StrToInt(v);
            else if (key == u"color") it.Color = StrToInt(v);
            else if (key == u"fontcolor") it.FontColor = StrToInt(v);
        });
    });
}

void ReadAccessList(const QStringList& lines, TArrAccess& rights) {
    ReadEntryList<TAccess>(lines, rights, [](const QString& line, TAccess& a) {
        a.Loaded = true;
        return ParsePropEntry(line, PropTokenizer::QuotedOnly, [&](const QString& key, const QString& v) {
            if (key == u"table") a.Table = v;
            else if (key == u"show") a.Show = IsYes(v);
            else if (key == u"read") a.Read = IsYes(v);
            else if (key == u"write") a.Write = IsYes(v);
            else if (key == u"insert") a.Insert = IsYes(v);
            else if (key == u"edit") a.Edit = IsYes(v);
            else if (key == u"delete") a.Delete = IsYes(v);
            else if (key == u"forml") a.FormL = v;
            else if (key == u"forme") a.FormE = v;
        });
    });
}

QStringList AccessListToText(const TArrAccess& rights) {
    QStringList lines;
    for (const TAccess& a : rights) {
        const auto pair = [](const char* key, const QString& value) {
            return Quoted(QLatin1String(key)) + QStringLiteral(" = ") + Quoted(value);
        };
        lines << QStringList{pair("Table", a.Table),          pair("Show", BoolToYN(a.Show, true)),
                             pair("Read", BoolToYN(a.Read, true)), pair("Write", BoolToYN(a.Write, true)),
                             pair("Insert", BoolToYN(a.Insert, true)), pair("Edit", BoolToYN(a.Edit, true)),
                             pair("Delete", BoolToYN(a.Delete, true)), pair("FormL", a.FormL),
                             pair("FormE", a.FormE)}
                         .join(QStringLiteral(", ")) +
                     QLatin1Char(';');
    }
    return lines;
}

TArrMyInterface DefaultStdButtons() {
    struct Std {
        const char* name;
        const QString* caption;
        int image;
        bool shown;
    };
    const Std table[] = {{"New", &CapNew, 0, true},        {"Copy", &CapCopy, 23, false},
                         {"Edit", &CapEdit, 1, true},      {"Delete", &CapDelete, 2, true},
                         {"Find", &CapFind, 3, true},      {"Filter", &CapFilter, 4, true},
                         {"Report", &CapReport, 10, true}, {"View", &CapView, 37, true},
                         {"Date", &CapDate, 5, false},     {"Select", &CapSelect, 24, false}};
    TArrMyInterface buttons;
    for (const Std& s : table) {
        TMyInterface b;
        b.Type = QStringLiteral("button");
        b.Name = QString::fromLatin1(s.name);
        b.Caption = s.caption->isEmpty() ? b.Name : *s.caption;
        b.Image = s.image;
        b.ShowInLists = s.shown;
        buttons << b;
    }
    return buttons;
}

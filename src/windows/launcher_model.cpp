/*
 * Turns a `formi` row and the entries bound to it into the items a launcher window shows, and
 * turns label states back into the row. On the way in, the row read by ReadLauncherRow supplies
 * the id for ReadBoundEntries and the text for ReadDetailsItems; CollectShownItems merges both
 * lists and LabelOfItem makes a label state of each result. On the way out, BuildDetailsText
 * writes the text that SaveLauncherRow stores. The writer drops values equal to the window's look
 * and LabelOfItem fills them in again, so both must be given the look of the same window.
 */
#include "windows/launcher_model.h"

#include "common/captions.h"
#include "common/convert_error.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/records.h"
#include "database/write_exec.h"

namespace {

// The window number between commas, as `interfaces` lists it: ",3," never matches ",13,".
// The bound value a row's `interfaces` holds for window Id: ",<id>,".
QVariantMap BoundKey(qint64 id) { return {{QStringLiteral("key"), QStringLiteral(",%1,").arg(id)}}; }

// A window id given as text; -1 (no window has it) when it is no number.
qint64 WindowNumber(const QString& id) {
    // Blanks around the number are accepted (" 12 " gives 12), an empty text is not. Callers test
    // for a result below 0, so a negative number also counts as no window.
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// A caption or hint as the details text keeps it: no double quote (it would end the value) and line breaks as
// their escape codes, so the text stays one line and reads back into the same label text.
QString StoredText(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('"'));
    out.replace(QStringLiteral("\r"), QStringLiteral("\\u0013"));
    out.replace(QStringLiteral("\n"), QStringLiteral("\\u0010"));
    return out;
}

// The details item of a bound entry: the last one of its table and id.
const TInfoItems* StoredItemOf(const TInfoItems& entry, const TArrInfoItems& details) {
    // The search does not stop at the first match, which is how the last one wins. The result
    // points into the details list, so it is valid only while that list is unchanged; it is null
    // when nothing matches. Ids are compared as text, so "07" is not "7".
    const TInfoItems* found = nullptr;
    for (const TInfoItems& d : details)
        if (d.Table.compare(entry.Table, Qt::CaseInsensitive) == 0 && d.Id == entry.Id) found = &d;
    return found;
}

}  // namespace

// ------------------------------------------------------------------------------------------------- SQL texts

QStringList LauncherRowSql() { return {QStringLiteral("select * from `formi` where Lower(`alias`)=:alias")}; }

// Builds three selects with "union" between them, all sharing the one bound :key. The literal
// `table` column tells rows of different tables apart: without it, `union` would merge a report
// and a file with equal values, and StoredItemOf could not find their places.
sql::Statement BoundEntriesSql(qint64 id) {
    sql::Statement s{{}, BoundKey(id)};
    for (const QString table : {QStringLiteral("reports"), QStringLiteral("files"), QStringLiteral("formi")}) {
        if (!s.lines.isEmpty()) s.lines << QStringLiteral("union");
        s.lines << QStringLiteral("select `id`,`alias`,`name`,`ico`,`comment`, \"") + table +
                       QStringLiteral("\" as `table` from ") + sql::QuoteName(table) +
                       QStringLiteral(" where locate(:key,`interfaces`)");
    }
    return s;
}

// A table name cannot be a bound parameter, so it goes into the text through QuoteName while the
// key stays bound.
sql::Statement BoundCountSql(const QString& table, qint64 id) {
    return {{QStringLiteral("select count(*) as `CountResult` from %1 where locate(:key,`interfaces`)")
                 .arg(sql::QuoteName(table))},
            BoundKey(id)};
}

// ------------------------------------------------------------------------------------------------- items

TInfoItems BoundEntryItem(const QString& table, const QString& id, const QString& alias, const QString& name,
                          const QString& comment, int ico) {
    TInfoItems it;
    it.Type = QStringLiteral("action");
    // Later tests such as the one for "formi" below are case-sensitive, so the name is lowered
    // once here.
    it.Table = LowerText(table);
    it.Id = id;
    it.Alias = alias;
    it.Name = name;
    it.Hint = comment;
    it.Bound = true;
    it.Ico = ico >= 0 ? ico : (it.Table == u"formi" ? 73 : 10);
    return it;
}

TLauncherItems CollectShownItems(const TArrInfoItems& bound, const TArrInfoItems& details) {
    TLauncherItems out;
    out.Details = details;
    // Starts from 0, so negative tops do not lower it, and counts items that will not be shown
    // too, such as the place of a row no longer bound to the window.
    for (const TInfoItems& d : details) out.MaxTop = std::max(out.MaxTop, d.Top);
    // Counts the entries without a stored place. With a MaxTop of 120 the first two of them land
    // at 155 and 190.
    int below = 0;
    for (TInfoItems it : bound) {
        it.Left = 25;
        // The item is a copy of the bound row, so only place and look are overwritten; name and
        // hint keep the row's current values.
        if (const TInfoItems* stored = StoredItemOf(it, details)) {
            it.Top = stored->Top;
            it.Left = stored->Left;
            // The look chosen for the label in the designer comes back with it.
            if (stored->Ico >= 0) it.Ico = stored->Ico;
            // May be 0 when the details text names no size; LabelOfItem then takes the window's
            // icon size. An empty font name or a font size of 0 is treated the same way.
            it.SizeIco = stored->SizeIco;
            it.Angle = stored->Angle;
            it.Color = stored->Color;
            it.FontColor = stored->FontColor;
            it.FontName = stored->FontName;
            it.FontSize = stored->FontSize;
            it.FontBold = stored->FontBold;
            it.FontItalic = stored->FontItalic;
            it.FontUnderline = stored->FontUnderline;
            it.FontStrikeOut = stored->FontStrikeOut;
        } else {
            it.Top = out.MaxTop + 35 * ++below;
        }
        out.Shown << it;
    }
    for (const TInfoItems& d : details) {
        // Other action items were used above to place their bound rows. One whose row is no longer
        // bound is skipped here, so it yields no label, though it stays in Details.
        const bool command = d.Table == u"system";
        if (!command && d.Type != u"label") continue;
        TInfoItems it = d;
        // LabelOfItem reads the text from Name, which a bound row fills itself; for stored items
        // it is in Caption. Bound set for commands is what makes them action labels there.
        it.Name = d.Caption;
        it.Bound = command;
        out.Shown << it;
    }
    return out;
}

// ------------------------------------------------------------------------------------------------- details text

QString LauncherItemLine(const TLauncherLabelState& l, const TLauncherLook& look) {
    // A plain label "Hi" at top 10, left 25 in the window's own look becomes
    // "Type"="label","Caption"="Hi","Top"="10","Left"="25"; and nothing more.
    QStringList pairs;
    const auto add = [&pairs](const char* key, const QString& value) {
        pairs << Quoted(QLatin1String(key)) + QLatin1Char('=') + Quoted(value);
    };
    add("Type", l.Action ? QStringLiteral("action") : QStringLiteral("label"));
    if (l.Action) {
        add("Table", l.Table);
        add("Alias", l.Alias);
        add("Id", l.Id);
    }
    add("Caption", StoredText(l.Caption));
    if (!l.Hint.isEmpty()) add("Hint", StoredText(l.Hint));
    add("Top", QString::number(l.Top));
    add("Left", QString::number(l.Left));
    if (l.Angle > 0) add("Angle", QString::number(l.Angle));
    if (l.Action && l.Ico >= 0) add("Ico", QString::number(l.Ico));
    // Only a size that differs is stored: in a window of 16, a label of 24 writes "24" and one of
    // 16 writes nothing. A label without the pair follows the window when its size changes later;
    // font name and size work the same way.
    if (l.Action && l.SizeIco > 0 && l.SizeIco != look.SizeIco) add("SizeIco", QString::number(l.SizeIco));
    if (!l.FontName.isEmpty() && l.FontName != look.FontName) add("Font", l.FontName);
    if (l.FontSize > 0 && l.FontSize != look.FontSize) add("FontSize", QString::number(l.FontSize));
    if (l.FontBold) add("FontBold", QStringLiteral("y"));
    if (l.FontItalic) add("FontItalic", QStringLiteral("y"));
    if (l.FontUnderline) add("FontUnderline", QStringLiteral("y"));
    if (l.FontStrikeOut) add("FontStrikeOut", QStringLiteral("y"));
    // Colours have no editor here, but a text that names them keeps them.
    if (l.Color != -1) add("Color", QString::number(l.Color));
    if (l.FontColor != -1) add("FontColor", QString::number(l.FontColor));
    return pairs.join(QLatin1Char(',')) + QLatin1Char(';');
}

// The order of the labels matters: CollectShownItems shows commands and text labels in the order
// of these lines, and among lines of the same table and id the last one decides.
QString BuildDetailsText(const QList<TLauncherLabelState>& labels, const TLauncherLook& look) {
    QStringList lines;
    for (const TLauncherLabelState& l : labels) lines << LauncherItemLine(l, look);
    return JoinPropLines(lines);
}

TLauncherLabelState LabelOfItem(const TInfoItems& it, const TLauncherLook& look) {
    TLauncherLabelState l;
    // A text label keeps the defaults of an icon of -1 and an icon size of 0, so the writer stores
    // neither for it.
    l.Action = it.Bound;
    if (l.Action) {
        l.Table = it.Table;
        l.Alias = it.Alias;
        l.Id = it.Id;
        l.Ico = it.Ico;
        l.SizeIco = it.SizeIco > 0 ? it.SizeIco : look.SizeIco;
    }
    // Undoes the line break codes of StoredText; the name of a bound row goes through the same
    // step.
    l.Caption = UnescapePropText(it.Name);
    l.Hint = it.Hint;
    l.Top = it.Top;
    l.Left = it.Left;
    l.Angle = it.Angle;
    l.FontName = it.FontName.isEmpty() ? look.FontName : it.FontName;
    l.FontSize = it.FontSize > 0 ? it.FontSize : look.FontSize;
    l.FontBold = it.FontBold;
    l.FontItalic = it.FontItalic;
    l.FontUnderline = it.FontUnderline;
    l.FontStrikeOut = it.FontStrikeOut;
    l.Color = it.Color;
    l.FontColor = it.FontColor;
    return l;
}

// ------------------------------------------------------------------------------------------------- database

QString ReadDetailsItems(const QString& details, TArrInfoItems& items) {
    try {
        ReadItemsList(SplitPropLines(details), items);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return {};
}

ModelResult<TLauncherRow> ReadLauncherRow(TDbSession& dm, const QString& alias) {
    return Attempt([&] {
        TLauncherRow row;
        // Lowered because the query compares it with Lower(`alias`). It is set before the read, so
        // a window without a row still knows its alias.
        row.Alias = LowerText(alias);
        auto ds = dm.OpenRead(LauncherRowSql(), {{QStringLiteral("alias"), row.Alias}});
        if (ds->IsEmpty()) return row;
        row.Found = true;
        row.Caption = ds->AsString("name");
        row.Id = ds->AsString("id");
        row.FontName = ds->AsString("fontname");
        row.FontSize = static_cast<int>(ds->AsInteger("fontsize"));
        row.SizeIco = static_cast<int>(ds->AsInteger("SizeIco"));
        row.Ico = static_cast<int>(ds->AsInteger("ico"));
        // Only negative values are replaced: an icon of 0 is a valid image. Width and height are
        // replaced independently, so a stored 0 x 600 opens as 500 x 600.
        if (row.Ico < 0) row.Ico = 73;
        row.Width = static_cast<int>(ds->AsInteger("width"));
        if (row.Width == 0) row.Width = 500;
        row.Height = static_cast<int>(ds->AsInteger("height"));
        if (row.Height == 0) row.Height = 350;
        row.Details = ds->AsString("details");
        return row;
    });
}

ModelResult<TArrInfoItems> ReadBoundEntries(TDbSession& dm, const QString& id) {
    return Attempt([&] {
        TArrInfoItems out;
        const qint64 n = WindowNumber(id);
        // An id that is no number gives an empty list without a query, which is a successful
        // result and not a refusal.
        if (n < 0) return out;
        const sql::Statement bound = BoundEntriesSql(n);
        auto ds = dm.OpenRead(bound.lines, bound.params);
        // The statement has no "order by", so entries come in the server's order, and that order
        // also decides how entries without a stored place are stacked.
        for (ds->First(); !ds->Eof(); ds->Next())
            out << BoundEntryItem(ds->AsString("table"), ds->AsString("id"), ds->AsString("alias"), ds->AsString("name"),
                                  ds->AsString("comment"), static_cast<int>(ds->AsInteger("ico")));
        return out;
    });
}

// Bound rows are counted by id and commands by alias, so both arguments must name the same window.
// Two reports, one file and two commands give 5; text labels are not counted.
int GetActionsCount(TDbSession& dm, const QString& id, const QString& alias) {
    int count = 0;
    const qint64 n = WindowNumber(id);
    if (n >= 0) {
        for (const char* table : {"reports", "files", "formi"}) {
            const sql::Statement bound = BoundCountSql(QLatin1String(table), n);
            count += static_cast<int>(dm.OpenRead(bound.lines, bound.params)->AsInteger("CountResult"));
        }
    }
    auto ds = dm.OpenRead({QStringLiteral("select `details` from `formi` where Lower(`alias`)=:alias")},
                          {{QStringLiteral("alias"), LowerText(alias)}});
    if (!ds->IsEmpty()) {
        TArrInfoItems items;
        // The returned message is dropped: if a number does not read, the commands before it are
        // still counted.
        ReadDetailsItems(ds->AsString("details"), items);
        for (const TInfoItems& it : items)
            if (it.Table == u"system") ++count;
    }
    return count;
}

// The alias and the insert time are left as they are, while the author is overwritten with the one
// who saves.
QStringList UpdateLauncherSql() {
    return {QStringLiteral("update `formi` set"), QStringLiteral("`name`=:name"), QStringLiteral(",`details`=:details"),
            QStringLiteral(",`ico`=:ico"),        QStringLiteral(",`SizeIco`=:sizeico"),
            QStringLiteral(",`fontname`=:fontname"), QStringLiteral(",`fontsize`=:fontsize"),
            QStringLiteral(",`width`=:width"),    QStringLiteral(",`height`=:height"),
            QStringLiteral(",`author`=:author"),  QStringLiteral("where `id`=:id")};
}

// Columns and values are matched by position, eleven of each, so a new column needs its
// placeholder at the same place. The id is not listed; it comes back from the server after the
// insert.
QStringList InsertLauncherSql() {
    return {QStringLiteral("INSERT into `formi` ("),
            QStringLiteral("`alias`, `name`, `details`, `ico`, `SizeIco`, `fontname`, `fontsize`, `width`, `height`, "),
            QStringLiteral("`date_ins`, `author`) "),
            QStringLiteral(" VALUES ("),
            QStringLiteral(":alias,:name,:details"),
            QStringLiteral(",:ico"),
            QStringLiteral(",:sizeico"),
            QStringLiteral(",:fontname"),
            QStringLiteral(",:fontsize"),
            QStringLiteral(",:width"),
            QStringLiteral(",:height"),
            QStringLiteral(",:date_ins"),
            QStringLiteral(",:author"),
            QStringLiteral(" )")};
}

namespace {
// The nine values both statements use. The keys must equal the placeholder names without the
// colon; the callers add `id` for the update, or `alias` and `date_ins` for the insert.
QVariantMap CommonParams(const TLauncherSave& s) {
    return {{QStringLiteral("name"), s.Caption},       {QStringLiteral("details"), s.Details},
            {QStringLiteral("ico"), s.Ico},            {QStringLiteral("sizeico"), s.SizeIco},
            {QStringLiteral("fontname"), s.FontName},  {QStringLiteral("fontsize"), s.FontSize},
            {QStringLiteral("width"), s.Width},        {QStringLiteral("height"), s.Height},
            {QStringLiteral("author"), s.Author}};
}
}  // namespace

QVariantMap UpdateLauncherParams(const TLauncherSave& s) {
    QVariantMap p = CommonParams(s);
    p.insert(QStringLiteral("id"), s.Id);
    return p;
}

QVariantMap InsertLauncherParams(const TLauncherSave& s) {
    QVariantMap p = CommonParams(s);
    p.insert(QStringLiteral("alias"), s.Alias);
    p.insert(QStringLiteral("date_ins"), s.Now);
    return p;
}

QString NewLauncherAlias(TDbSession& dm) {
    const int next = TRecords(dm).GetMaxKey(QStringLiteral("formi"), QStringLiteral("id"));
    QString alias;
    // If GetMaxKey gives 41, this tries formi_41 up to formi_141, 101 names in all, and stops at
    // the first unused one.
    for (int i = 0; i <= 100; ++i) {
        alias = QStringLiteral("formi_%1").arg(next + i);
        if (TLookups(dm).IsUniqueKey(QStringLiteral("formi"), {{QStringLiteral("alias"), alias}})) break;
    }
    return alias;
}

WriteResult SaveLauncherRow(TDbSession& dm, TLauncherSave& s, bool isNew) {
    WriteResult written;
    if (isNew) {
        // Finding the alias runs queries of its own that can throw; the catch turns that into a
        // refusal, so a failed search and a failed insert reach the caller in the same form. The
        // alias is already set in s when the insert fails, the id only after it succeeds.
        try {
            s.Alias = NewLauncherAlias(dm);
            quint64 newId = 0;
            written = ExecWrite(dm, InsertLauncherSql(), InsertLauncherParams(s), nullptr, &newId);
            if (written.Ok()) s.Id = QString::number(newId);
        } catch (const sql::Error& e) {
            written = WriteResult::Refusal(e.Message());
        }
    } else {
        written = ExecWrite(dm, UpdateLauncherSql(), UpdateLauncherParams(s));
    }
    // Only a refusal gets the longer message; every other outcome goes back unchanged.
    if (!written.Refused()) return written;
    ShellServices& shell = dm.Shell();
    return WriteResult::Refusal(
        shell.GetLangItem(isNew ? QStringLiteral("ErrAddTableEntries") : QStringLiteral("ErrCorTableEntries")) +
        QStringLiteral(" \"Formi\"!!!\n\r") + CapError + QLatin1Char(' ') + written.Message);
}

bool UserMayDesign(TDbSession& dm, int user) {
    try {
        auto users = dm.OpenRead({QStringLiteral("select `stat` from `users` where `id`=:id")}, {{QStringLiteral("id"), user}});
        // A user id without a row may not design, just as after a failed read.
        return !users->IsEmpty() && users->AsInteger(QStringLiteral("stat")) <= 1;
    } catch (const sql::Error&) {
        return false;  // no answer: no designing
    }
}

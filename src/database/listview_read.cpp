/*
 * Reads list-view descriptions from `forml` and passes their texts to the parsers. ReadListFormRow
 * fetches the raw texts, and ReadListFormInfo builds on it, reporting a missing view and parsing
 * in either case. The other two functions connect descriptions with the database: enumeration
 * references are rewritten through TLookups, and template names are looked up through TTemplates.
 */
#include "database/listview_read.h"

#include "common/captions.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/records.h"

bool ReadListFormRow(TDbSession& dm, const QString& file, const QString& alias, TListFormTexts& texts, QString* name,
                     QString* caption) {
    // Reset before the read, so a missing view leaves empty texts and not those of an earlier one.
    texts = {};
    const auto rows = dm.OpenRead({QStringLiteral("select * from `forml`"),
                                   QStringLiteral("where `file`=:file and `alias`=:alias")},
                                  {{QStringLiteral("file"), file}, {QStringLiteral("alias"), alias}});
    if (rows->IsEmpty()) return false;
    texts.List = rows->AsString(QStringLiteral("list"));
    texts.Buttons = rows->AsString(QStringLiteral("buttons"));
    texts.Colors = rows->AsString(QStringLiteral("colors"));
    texts.Sort = rows->AsString(QStringLiteral("sort"));
    texts.Properties = rows->AsString(QStringLiteral("properties"));
    if (name) *name = rows->AsString(QStringLiteral("name"));
    if (caption) *caption = rows->AsString(QStringLiteral("caption"));
    return true;
}

bool ReadListFormInfo(TDbSession& dm, const QString& file, const QString& alias, TArrInfoGrid& columns,
                      TArrMyInterface& buttons, TArrSort& sort, TArrInfoColors& colors, TGridProps& props,
                      bool forEditing) {
    TListFormTexts texts;
    const bool result = ReadListFormRow(dm, file, alias, texts);
    if (!result)
        ShowError(nullptr, dm.Shell().GetLangItem(QStringLiteral("NotFoundDescTable")) + QStringLiteral(" \"") +
                               alias + QLatin1Char('"') + CapTable + QLatin1Char('"') + file +
                               QStringLiteral("\"!!!"));
    // Runs for a missing view too: the empty texts still give the caller the standard buttons.
    ParseListFormTexts(texts, columns, buttons, sort, colors, props, dm.Shell().StdButtons(), forEditing);
    return result;
}

void ResolveEnumReferences(TDbSession& dm, TArrInfoGrid& columns) {
    for (TInfoGrid& c : columns) {
        // The cheap tests come first because IsEnum queries the server. A reference "kinds" to an
        // enumeration ends as IdEnum "kinds" and Ref "listings", so a second run skips it.
        if (c.Ref.isEmpty() || c.Ref == u"listings" || !TLookups(dm).IsEnum(c.Ref)) continue;
        c.IdEnum = c.Ref;
        c.Ref = QStringLiteral("listings");
    }
}

void ReadInfoMask(TDbSession& dm, const QStringList& lines, TInfoMask& mask) {
    // The lambda gives the parser its name lookup, so the parser itself needs no session.
    ReadInfoMask(lines, mask, [&](const QString& alias) { return TTemplates(dm).GetTemplate(alias, QStringLiteral("name")); });
}

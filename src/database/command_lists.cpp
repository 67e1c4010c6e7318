/*
 * Turns rows of the base and the catalogue of system commands into what the interface needs: pick
 * lists of objects and views, a user's rights, the texts of a menu set and the id of a list view.
 * The list fillers clear the list first and then append to Items and Values in step, so one index
 * gives both the caption and its value. They and FindListView let sql::Error through, while
 * LoadRights and ReadInterfaceSet catch it, show it, keep its text as the session's last error and
 * return their fallback.
 */
#include "database/command_lists.h"

#include "common/command_catalogue.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_catalog.h"

namespace {

// The rights list that refuses everything: "*" with no right.
TArrAccess NoRights() {
    TAccess none;
    none.Table = QStringLiteral("*");
    none.Loaded = true;
    return {none};
}

// Appends to what the list already holds, so the caller clears it first. An alias stored as
// "Debts" becomes the value "debts", while the name is taken as it is.
void AddNameAliasRows(TComboValues& combo, sql::Dataset& rows) {
    for (rows.First(); !rows.Eof(); rows.Next()) {
        combo.Items << rows.AsString(QStringLiteral("name"));
        combo.Values << LowerText(rows.AsString(QStringLiteral("alias")));
    }
}

}  // namespace

void InitListObjects(TDbSession& dm, TComboValues& combo, const QString& kind) {
    combo.Clear();
    const QString k = LowerText(kind);
    if (k == u"system") {
        for (const TSystemCommand& c : SystemCommands()) {
            combo.Items << dm.Shell().GetLangItem(c.LangKey);
            combo.Values << c.Command;
        }
    } else if (k == u"file") {
        TTableCatalog(dm).InitListFiles(combo, QString());
    } else if (k == u"report") {
        auto rows = dm.OpenRead({QStringLiteral("select `name`, `alias` from `reports`"),
                                 QStringLiteral("where `is_template`=0"), QStringLiteral("order by `name`")});
        AddNameAliasRows(combo, *rows);
    } else if (k == u"interface") {
        auto rows = dm.OpenRead({QStringLiteral("select `name`, `alias` from `formi`"), QStringLiteral("order by `name`")});
        AddNameAliasRows(combo, *rows);
    }
}

void InitListViews(TDbSession& dm, TComboValues& combo, const QString& table, const QString& command) {
    combo.Clear();
    const QString c = LowerText(command);
    QString views;
    // A table name cannot be bound as a parameter, so it is chosen here from two literals; the
    // caller's table goes in as the bound :file.
    if (c == u"list") views = QStringLiteral("forml");
    else if (c == u"edit") views = QStringLiteral("forme");
    else return;
    auto rows = dm.OpenRead({QStringLiteral("select `alias`, `name` from %1").arg(sql::QuoteName(views)),
                             QStringLiteral("where `file`=:file")},
                            {{QStringLiteral("file"), table}});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString alias = LowerText(rows->AsString(QStringLiteral("alias")));
        // A view named "Debtors" with the alias "Main" is offered as "Debtors (main)" with the
        // value "main", so views sharing a name can still be told apart.
        combo.Items << rows->AsString(QStringLiteral("name")) + QStringLiteral(" (") + alias + QLatin1Char(')');
        combo.Values << alias;
    }
}

TArrAccess LoadRights(TDbSession& dm, int setId) {
    TArrAccess rights;
    try {
        auto ds = dm.OpenRead({QStringLiteral("select * from `access`"), QStringLiteral("where `id`=:id")},
                              {{QStringLiteral("id"), setId == 0 ? 1 : setId}});
        if (!ds->IsEmpty()) {
            ReadAccessList(SplitPropLines(ds->AsString(QStringLiteral("info"))), rights);
        } else {
            // A set that is gone grants nothing: an empty list would allow every table.
            rights = NoRights();
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        dm.SetLastError(e.Message());
        // Replaces the list as a whole, so no entry parsed before the error stays in it.
        rights = NoRights();
    }
    return rights;
}

void ReadInterfaceSet(TDbSession& dm, int setId, QString& menu, QString& panel) {
    menu.clear();
    panel.clear();
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `menu`, `panel` from `interface`"), QStringLiteral("where `id`=:id")},
                              {{QStringLiteral("id"), setId}});
        // Both texts were cleared on entry, so leaving here cannot hand back the caller's earlier
        // values.
        if (ds->IsEmpty()) return;
        menu = ds->AsString(QStringLiteral("menu"));
        panel = ds->AsString(QStringLiteral("panel"));
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        dm.SetLastError(e.Message());
    }
}

int FindListView(TDbSession& dm, const QString& table, const QString& alias) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from `forml`"), QStringLiteral("where `file`=:file and `alias`=:alias")},
                          {{QStringLiteral("file"), table}, {QStringLiteral("alias"), alias}});
    // If several rows match, the first one returned counts, and the statement sets no order among
    // them.
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("id")));
}

#include "database/command_lists.h"

#include "common/command_catalogue.h"
#include "common/text_helpers.h"

namespace {

void AddNameAliasRows(TComboValues& combo, sql::Dataset& rows) {
    for (rows.First(); !rows.Eof(); rows.Next()) {
        combo.Items << rows.AsString(QStringLiteral("name"));
        combo.Values << LowerText(rows.AsString(QStringLiteral("alias")));
    }
}

}  // namespace

void InitListObjects(TDMform& dm, TComboValues& combo, const QString& kind) {
    combo.Clear();
    const QString k = LowerText(kind);
    if (k == u"system") {
        for (const TSystemCommand& c : SystemCommands()) {
            combo.Items << dm.Shell().GetLangItem(c.LangKey);
            combo.Values << c.Command;
        }
    } else if (k == u"file") {
        dm.InitListFiles(combo, QString());
    } else if (k == u"report") {
        auto rows = dm.OpenRead({QStringLiteral("select `name`, `alias` from `reports`"),
                                 QStringLiteral("where `is_template`=0"), QStringLiteral("order by `name`")});
        AddNameAliasRows(combo, *rows);
    } else if (k == u"interface") {
        auto rows = dm.OpenRead({QStringLiteral("select `name`, `alias` from `formi`"), QStringLiteral("order by `name`")});
        AddNameAliasRows(combo, *rows);
    }
}

void InitListViews(TDMform& dm, TComboValues& combo, const QString& table, const QString& command) {
    combo.Clear();
    const QString c = LowerText(command);
    QString views;
    if (c == u"list") views = QStringLiteral("forml");
    else if (c == u"edit") views = QStringLiteral("forme");
    else return;
    auto rows = dm.OpenRead({QStringLiteral("select `alias`, `name` from `%1`").arg(views),
                             QStringLiteral("where `file`=:file")},
                            {{QStringLiteral("file"), table}});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString alias = LowerText(rows->AsString(QStringLiteral("alias")));
        combo.Items << rows->AsString(QStringLiteral("name")) + QStringLiteral(" (") + alias + QLatin1Char(')');
        combo.Values << alias;
    }
}

/*
 * Gives the process one current shell and implements the parts of it that need no window. Shell()
 * returns the installed instance, or a MapShell built on first use. Caption lookups split the key
 * from its punctuation, search the map and put the punctuation back; the remaining methods
 * interpret values of the settings block.
 */
#include "common/shell_services.h"

#include "common/text_helpers.h"

namespace {
MapShell& DefaultShell() {
    static MapShell shell;
    return shell;
}
ShellServices* g_shell = nullptr;
}  // namespace

// The pointer is not owned: an installed shell must outlive its use, and SetShell(nullptr) brings
// the default back.
ShellServices& Shell() { return g_shell ? *g_shell : DefaultShell(); }

void SetShell(ShellServices* shell) { g_shell = shell; }

void SplitLangKey(const QString& item, QString& key, QString& suffix) {
    key = item;
    key.remove('&');
    qsizetype cut = key.size();
    while (cut > 0 && QStringLiteral(" !.:?").contains(key[cut - 1])) --cut;
    // "&Save as...:" gives the key "Save as" and the suffix "...:".
    suffix = key.mid(cut);
    key.truncate(cut);
}

QString MapShell::GetLangItem(const QString& item, const QString& defaultText) {
    // A default text wins over the map and is returned untouched, "&" included.
    if (!defaultText.isEmpty() || item.isEmpty()) return defaultText.isEmpty() ? item : defaultText;
    QString key, suffix;
    SplitLangKey(item, key, suffix);
    // A scan, not a lookup, since the map's own search is case-sensitive.
    for (auto it = Captions.constBegin(); it != Captions.constEnd(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value().toString() + suffix;
    return key + suffix;
}

void MapShell::ShowAlert(const QString& text, const QString& header, int) { Alerts << header + QStringLiteral(": ") + text; }

TAccess ShellServices::SetAccess(const QString& table, bool defaultValue) const {
    TAccess a;
    a.Table = table;
    a.Show = a.Read = a.Write = a.Insert = a.Edit = a.Delete = defaultValue;
    return a;
}

qint64 ShellServices::TypeAheadPauseMs() const {
    bool ok = false;
    const qint64 wait = Setting(QStringLiteral("other.msecwait")).toLongLong(&ok);
    return ok && wait > 0 ? wait : 3000;
}

bool ShellServices::ExcelByDefault() const { return IsYes(Setting(QStringLiteral("report.exceldefault")).toString()); }

QString ShellServices::DumpPrefix() const { return Setting(QStringLiteral("dump.prefix"), QStringLiteral("Dump")).toString(); }

int ShellServices::PanelIconSize() const { return Setting(QStringLiteral("view.ico.panel")).toInt(); }

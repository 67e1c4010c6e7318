// Every command of every menu set the fresh information bases ship (db/work_db.sql, db/demo_db.sql) reaches a window
// the program registers or a handler of the main window: each clickable menu entry and toolbar button is run as a
// click runs it, under the program's real registrations, with every window replaced by a recorder of its name.
#include "app/program_windows.h"
#include "common/interface_items.h"
#include "common/proptext.h"
#include "database/dmform.h"
#include "fiscal/kkm_dmform.h"
#include "platform/sql.h"
#include "shell/command_dispatch.h"
#include "shell/interface_tree.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Shipped menu commands whose window is not built yet; each leaves this list when its window is registered.
const std::set<QString> kPending = {
};

// The main window with its own actions recorded instead of run (the lock would hide it, help would look for pages).
class RecordingMainWindow : public TForm1 {
public:
    void ActionLockExecute() override { Handled << QStringLiteral("lock"); }
    void ActionHelpExecute() override { Handled << QStringLiteral("help"); }
    void ActionSiteExecute() override { Handled << QStringLiteral("site"); }
    QStringList Handled;
};

struct MenuSet {
    int Id = 0;
    QString Menu, Panel;
};

std::vector<MenuSet> ShippedMenuSets(sql::Connection& conn) {
    std::vector<MenuSet> sets;
    auto ds = conn.Open(QStringLiteral("select `id`, `menu`, `panel` from `interface` order by `id`"));
    for (int row = 0; row < ds->RecordCount(); ++row)
        sets.push_back({static_cast<int>(ds->AsIntegerAt(row, 0)), ds->AsStringAt(row, 1), ds->AsStringAt(row, 2)});
    return sets;
}

// The command an item runs, as "kind:alias" (lists and reports add what they open).
QString CommandKey(const TExecute& e) {
    QString key = e.ObjectKind + u':' + e.ObjectAlias;
    if (!e.Command.isEmpty() && e.Command != u"execute") key += u' ' + e.Command;
    return key;
}

}  // namespace

TEST(MenuResolution, EveryShippedMenuCommandReachesARegisteredWindowOrAHandler) {
    std::map<QString, QString> unresolved;  // command -> what it answered (the first time)
    std::set<QString> resolved;
    for (const char* script : {"work_db.sql", "demo_db.sql"}) {
        SCOPED_TRACE(script);
        testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/") + QLatin1String(script));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();

        ScopedMessageRecorder rec;
        RecordingMainWindow form;
        SetShell(&form);
        TDMform dm(form);
        const auto p = db.Params();
        ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
        form.AttachDataModule(&dm);
        Tk_DMform kkm(dm);
        kkm.SaveParms = {};  // not the workstation's settings file
        // An administrator with the register on and a driver chosen: nothing but a missing window stops a command.
        form.Level = 0;
        form.SetSetting(QStringLiteral("kkm.on"), true);
        form.SetSetting(QStringLiteral("kkm.modedriver"), 1);

        // The program's registrations; the main window opens through a factory of the same names that records.
        WindowFactory program;
        RegisterProgramWindows(program, form, dm, kkm);
        QStringList opened;
        WindowFactory recorder;
        QStringList names = program.Names();
        names += Windows().Names();  // the record editor registers with the program's factory itself
        for (const QString& name : names)
            recorder.Register(name, [&opened, name](const QVariantMap&) {
                opened << name;
                return true;
            });
        form.Factory = &recorder;

        const std::vector<MenuSet> sets = ShippedMenuSets(db.Conn());
        ASSERT_FALSE(sets.empty());
        for (const MenuSet& set : sets) {
            form.BuildInterfaceFromTexts(set.Menu, set.Panel);
            const TInterfaceTree tree = BuildInterfaceTree(form.MenuItems, form.PanelItems,
                                                           [](const QString& item, const QString&) { return item; });
            for (const TInterfaceNode& node : tree.Nodes) {
                if (!node.Clickable) continue;
                const bool button = node.NodeKind == TInterfaceNode::Button;
                const TArrMyInterface& items = button || node.FromPanel ? form.PanelItems : form.MenuItems;
                const TExecute exec = GetExec(items.value(node.Index), form.Rights);
                // A menu entry runs only with the action "command"; a toolbar button always.
                if (!button && exec.Action != u"command") continue;
                rec.Clear();
                opened.clear();
                form.Handled.clear();
                if (button) form.MenuClick(node.Index, true);
                else if (node.FromPanel) form.PanelMenuClick(node.Index);
                else form.MenuClick(node.Index, false);
                const QString key = CommandKey(exec);
                if (rec.Texts().isEmpty() && opened.size() + form.Handled.size() == 1) {
                    resolved.insert(key);
                } else if (!unresolved.count(key)) {
                    unresolved[key] = QStringLiteral("menu set %1 (%2), item \"%3\": opened [%4], messages [%5]")
                                          .arg(set.Id)
                                          .arg(QLatin1String(script), node.Name, opened.join(u','),
                                               rec.Texts().join(QStringLiteral("; ")));
                }
            }
        }
        ASSERT_FALSE(resolved.empty());
        SetShell(nullptr);
    }

    for (const auto& [command, what] : unresolved)
        EXPECT_TRUE(kPending.count(command)) << command.toStdString() << " answers no window: " << what.toStdString();
    for (const QString& command : kPending) {
        EXPECT_FALSE(resolved.count(command)) << command.toStdString()
                                              << " resolves now: take it off the list of pending commands";
        EXPECT_TRUE(resolved.count(command) || unresolved.count(command))
            << command.toStdString() << " is in no shipped menu set: take it off the list of pending commands";
    }
}

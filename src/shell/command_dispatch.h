// Commands of menu items, toolbar buttons, launcher items, list windows and the start table: the user's rights on
// tables, the command record filled from an item, and the dispatcher that runs a command under those rights by
// opening its window through the window factory.
#pragma once

#include "common/interface_items.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class ShellServices;
class TDbSession;
class WindowFactory;

// ---- rights and command records

// The table whose rights govern a system command (exact lower-case name); empty for a command without one.
QString CommandTable(const QString& command);
// The command record of an item: texts lower-cased (the action in Latin letters only), the rights table by the
// object kind ("system": the command's table, "file": the object), and the user's rights on it.
TExecute GetExec(const TMyInterface& item, const TArrAccess& rights);

// One system command the dispatcher knows, in the order it tests them.
struct TSystemCommandRule {
    const char* Command;   // lower-case name
    const char* OnceName;  // component name (in capitals) of a window open only once; empty for none
    const char* Window;    // the factory name of what it opens; empty for the main window's own actions
    const char* Kind;      // the argument "Kind" handed to that window; empty for none
};
const QList<TSystemCommandRule>& SystemCommandRules();
const TSystemCommandRule* FindSystemCommandRule(const QString& command);

// ---- dispatch

// What the dispatcher needs of the main window.
class TDispatchHost {
public:
    virtual ~TDispatchHost() = default;
    // The user's level (`users`.`stat`; 0 and 1 are administrators).
    virtual int UserLevel() const = 0;
    // Brings forward the open work window of that component name (in capitals); false when none is open.
    virtual bool ChildActive(const QString& name) = 0;
    // Brings forward the open list window of the table, account text and view alias; false when none is open.
    virtual bool SprActive(const QString& table, const QString& account, const QString& view) = 0;
    // The main window's own actions: the temporary lock, the current help topic, the product's web page.
    virtual void ActionLockExecute() = 0;
    virtual void ActionHelpExecute() = 0;
    virtual void ActionSiteExecute() = 0;
};

class TCommandDispatcher {
public:
    TCommandDispatcher(TDbSession& session, ShellServices& shell, TDispatchHost& host, WindowFactory& factory);

    // Runs a command. In order: a server that does not answer ends it (its error is shown); a command without an
    // object kind says "NoFuncRun!!!"; a system command needs the write right on its table, an administration
    // command a level of 0 or 1, and a window open only once is brought forward instead of opened again; a list
    // command needs the read right and opens the enumeration window of a table of type "list", brings forward an
    // open list of the same table, account and view, or opens the list window of the view (`forml` row of the
    // table and alias, "main" when none is given); a report opens its dialog (dialog "form") or runs at once (key
    // field "id"); an interface command opens its launcher window. Refusals are error boxes; nothing else changes.
    void ActionOneExecute(const TExecute& command);
    // The getting-started window, once.
    void ActionStartExecute();

    // Hands the register settings to the fiscal layer before its first window; set by the program when the fiscal
    // library is linked. Runs once.
    std::function<void()> InitKkmSettings;
    // The refusal of a fiscal command while no register is set up: where the user chooses one, named as the menu
    // names it.
    QString KkmNotSetUpText() const;

private:
    void RunSystem(const TExecute& exec);
    void RunList(const TExecute& exec);
    void RunReport(const TExecute& exec);
    bool FiscalAllowed(const QString& command);
    bool Open(const QString& window, const QVariantMap& args = {});
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    ShellServices& shell_;
    TDispatchHost& host_;
    WindowFactory& factory_;
    bool kkmSettingsSent_ = false;
};

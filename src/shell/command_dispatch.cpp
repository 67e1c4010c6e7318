/*
 * Turns a command item into an action: a window opened through the factory, a call to the host, or
 * an error message. GetExec normalises the item into a TExecute with its access rights, and
 * ActionOneExecute sends it on to RunSystem, RunList or RunReport, or opens the launcher itself.
 * System commands are looked up in one rule table that gives the window and its options. The
 * lower-case spelling made by GetExec matters throughout, since the later comparisons are exact.
 * Checks of rights, level and already open windows come before anything is opened.
 */
#include "shell/command_dispatch.h"

#include "common/command_catalogue.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/command_lists.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

namespace {

// Lower case of Latin letters only (the action of a command).
QString LowerLatin(const QString& text) {
    // Adding 32 turns 'A' (65) into 'a' (97); other letters, Cyrillic among them, stay as they
    // are.
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// Accepts a nonzero number, such as 1 or "1", and the word "true" in any case; an unset value
// counts as false.
bool IsTrue(const QVariant& v) { return v.toInt() != 0 || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

}  // namespace

// ------------------------------------------------------------------------------------------------- rights

QString CommandTable(const QString& command) {
    // Maps a system command to the table whose rights govern it. A command not listed gives an
    // empty name, which GetExec then passes to SetAccess as it is.
    static const struct {
        const char* command;
        const char* table;
    } kTables[] = {{"entercount", "counters"}, {"listcount", "counters"},  {"tools", "counters"},
                   {"setperiod", "counters"},  {"endperiod", "counters"},  {"enterpay", "pay"},
                   {"enterpaykkm", "kkm_pay"}, {"endodkkm", "kkm_pay"},    {"korkkm", "kkm_pay"},
                   {"listcounthouse", "countershome"}, {"streets", "streets"}};
    for (const auto& t : kTables)
        if (command == QLatin1String(t.command)) return QLatin1String(t.table);
    return {};
}

// Access is filled from Table, so Table must be settled first: a system command takes it from
// CommandTable, a file item uses its own alias, and other kinds leave it empty.
TExecute GetExec(const TMyInterface& item, const TArrAccess& rights) {
    TExecute e;
    e.Action = LowerLatin(item.Action);
    e.Command = LowerText(item.Command);
    e.ObjectKind = LowerText(item.IdObject);
    e.ObjectAlias = LowerText(item.Object);
    if (e.ObjectKind == u"system") e.Table = CommandTable(e.ObjectAlias);
    else if (e.ObjectKind == u"file") e.Table = e.ObjectAlias;
    e.FormAlias = LowerText(item.Id);
    e.KeyField = LowerText(item.Key);
    e.Query = LowerText(item.Query);
    e.Dialog = LowerText(item.Dialog);
    e.Access = SetAccess(rights, e.Table, true);
    return e;
}

const QList<TSystemCommandRule>& SystemCommandRules() {
    // Columns are the command, the name of the child window that blocks a second opening (empty
    // for no such check), the window to open, and the Kind passed to it. Commands may share a
    // window and differ by Kind, as "listcount" and "listcounthouse" do. The rows without a
    // window, lock, help and site, are handled by name in RunSystem; another such row would need
    // its own branch there.
    static const QList<TSystemCommandRule> rules = {
        {"penirecalc", "FORMPENIRECALC", winname::kPenaltyRecalc, ""},
        {"balancestart", "FORMBALANCESTART", winname::kOpeningBalances, ""},
        {"entercount", "FORMENTERCOUNT", winname::kMeterReadings, ""},
        {"enterpay", "FORMENTERPLAT", winname::kPayments, ""},
        {"enterpaykkm", "KKM_ENTERPLATFORM", winname::kKkmPayments, ""},
        {"endodkkm", "", winname::kKkmShiftEnd, ""},
        {"korkkm", "", winname::kKkmReceipts, ""},
        {"listcount", "FORMCOUNT", winname::kMeterList, "flat"},
        {"listcounthouse", "", winname::kMeterList, "house"},
        {"streets", "", winname::kStreets, ""},
        {"setup", "FORMSET", winname::kSettings, ""},
        {"barcode", "FORMBARCODE", winname::kBarCodes, ""},
        {"reclama", "FORMRECLAMA", winname::kAdvertising, ""},
        {"tools", "FORMTOOLS", winname::kBulkServices, ""},
        {"setperiod", "FORMDATESET", winname::kWorkingMonth, ""},
        {"endperiod", "FORMENDMONTH", winname::kMonthClosing, ""},
        {"importgis", "FORMIMPORTGIS", winname::kImportGis, ""},
        {"calculator", "", winname::kCalculator, ""},
        {"lock", "", "", ""},
        {"help", "", "", ""},
        {"site", "", "", ""},
        {"about", "", winname::kAbout, ""},
        {"test", "", winname::kScriptTest, ""},
        {"adminreport", "", winname::kAdminBrowser, "reports"},
        {"admindumpsave", "FORMADMINDUMPSAVE", winname::kDumpSave, ""},
        {"adminconstants", "", winname::kAdminBrowser, "constant"},
        {"admindb", "FORMADMIN", winname::kAdministration, ""},
        {"adminproc", "", winname::kAdminBrowser, "procedures"},
        {"admintemplates", "", winname::kAdminBrowser, "template"},
        {"admininterfaces", "FORMADMININTERFACES", winname::kMenuSets, ""},
        {"adminaccess", "", winname::kAdminBrowser, "access"},
        {"adminico", "FORMADMINICO", winname::kIconSets, ""},
        {"adminusers", "", winname::kAdminBrowser, "users"},
        {"adminformi", "", winname::kAdminBrowser, "formi"},
        {"adminforms", "", winname::kOpenForms, ""},
        {"adminmenusets", "", winname::kOpenMenuSets, ""},
        {"adminreportdefs", "", winname::kOpenReportDefs, ""},
        {"admintemplatedefs", "", winname::kOpenTemplateDefs, ""}};
    return rules;
}

// The comparison is case-sensitive, so the command must already be in lower case. The pointer
// leads into the static table and need not be freed; null means an unknown command.
const TSystemCommandRule* FindSystemCommandRule(const QString& command) {
    for (const TSystemCommandRule& r : SystemCommandRules())
        if (command == QLatin1String(r.Command)) return &r;
    return nullptr;
}

// ------------------------------------------------------------------------------------------------- dispatch

TCommandDispatcher::TCommandDispatcher(TDbSession& session, ShellServices& shell, TDispatchHost& host, WindowFactory& factory)
    : dm_(session), shell_(shell), host_(host), factory_(factory) {}

QString TCommandDispatcher::Lang(const QString& key) const { return shell_.GetLangItem(key); }

bool TCommandDispatcher::Open(const QString& window, const QVariantMap& args) { return factory_.Open(window, args); }

// Works on a copy so that an empty Dialog can become "form", which RunReport relies on. The order
// of the tests matters: system commands need write access and go first, and the command "list" is
// tested before the report and interface kinds, so it opens a list for those too. Other
// combinations do nothing.
void TCommandDispatcher::ActionOneExecute(const TExecute& command) {
    TExecute exec = command;
    if (!dm_.ServerAlive()) return;
    if (exec.ObjectKind.isEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NoFuncRun!!!")));
        return;
    }
    if (exec.Dialog.isEmpty()) exec.Dialog = QStringLiteral("form");
    if (exec.ObjectKind == u"system") {
        if (!exec.Access.Write) ShowError(nullptr, Lang(QStringLiteral("NoAccess!!!")));
        else RunSystem(exec);
        return;
    }
    if (exec.Command == u"list") {
        RunList(exec);
        return;
    }
    if (exec.ObjectKind == u"report") {
        RunReport(exec);
        return;
    }
    if (exec.ObjectKind == u"interface") {
        Open(QLatin1String(winname::kLauncher), {{QStringLiteral("Alias"), exec.ObjectAlias}, {QStringLiteral("Mode"), QStringLiteral("Run")}});
    }
}

// The tests run from the general to the particular: known command, user level, fiscal register,
// window already open. A command refused by an earlier test shows its message even if its window
// is open.
void TCommandDispatcher::RunSystem(const TExecute& exec) {
    const TSystemCommandRule* rule = FindSystemCommandRule(exec.ObjectAlias);
    if (!rule) {
        ShowError(nullptr, Lang(QStringLiteral("NoSystemFunc")) + QStringLiteral(" \"") + exec.ObjectAlias +
                               QStringLiteral("->") + exec.Command + QStringLiteral("\" !!!"));
        return;
    }
    // The administration commands (the dump, the report scripts and the constants among them) are kept to
    // levels 0 and 1.
    if (IsAdminOnlyCommand(exec.ObjectAlias) && host_.UserLevel() > 1) {
        ShowError(nullptr, Lang(QStringLiteral("NoAuthority")));
        return;
    }
    const QString name = QLatin1String(rule->Command);
    if (name == u"enterpaykkm" || name == u"endodkkm" || name == u"korkkm") {
        if (!FiscalAllowed(name)) return;
    }
    // An empty OnceName skips this test and leaves repeated requests to the factory.
    if (*rule->OnceName && host_.ChildActive(QLatin1String(rule->OnceName))) return;
    if (name == u"lock") host_.ActionLockExecute();
    else if (name == u"help") host_.ActionHelpExecute();
    else if (name == u"site") host_.ActionSiteExecute();
    else {
        QVariantMap args{{QStringLiteral("Execute"), QVariant::fromValue(exec)}};
        if (*rule->Kind) args.insert(QStringLiteral("Kind"), QLatin1String(rule->Kind));
        Open(QLatin1String(rule->Window), args);
    }
}

QString TCommandDispatcher::KkmNotSetUpText() const {
    return QStringLiteral("Фискальный регистратор не настроен: выберите его в меню «%1» → «%2» на странице «%3» "
                          "(производитель и драйвер устройства) и нажмите «Ok».")
        .arg(Lang(QStringLiteral("ServiceMenu")), Lang(QStringLiteral("Setup")), Lang(QStringLiteral("KKM")));
}

// Payment entry alone needs kkm.on; the other two fiscal commands go straight to the driver mode
// test. As "enterpaykkm" has passed the first test by then, the hint from KkmNotSetUpText is meant
// for those two.
bool TCommandDispatcher::FiscalAllowed(const QString& command) {
    if (command == u"enterpaykkm" && !IsTrue(shell_.Setting(QStringLiteral("kkm.on")))) {
        ShowError(nullptr, Lang(QStringLiteral("Выключен режим оформления платежей через фискальный регистратор!!!")));
        return false;
    }
    // The settings go out once per dispatcher, at the first fiscal command that gets this far.
    // InitKkmSettings may be unset, hence the test before the call.
    if (!kkmSettingsSent_) {
        if (InitKkmSettings) InitKkmSettings();
        kkmSettingsSent_ = true;
    }
    if (shell_.Setting(QStringLiteral("kkm.modedriver")).toInt() == 0) {
        // Fiscal payments switched on without the driver mode: a register set up to work directly through a port,
        // which this program does not support. Neither switched on: no register is set up yet, and the user is
        // told where to choose one (OK in the settings window stores the driver mode).
        if (IsTrue(shell_.Setting(QStringLiteral("kkm.on")))) ShowError(nullptr, QStringLiteral("FR: mode not supported!"));
        else ShowError(nullptr, KkmNotSetUpText());
        return false;
    }
    return true;
}

// Needs read access, where system commands need write. A table whose lookup type is "list" opens
// in the enumeration window; other tables need a list view, found by table and view name.
void TCommandDispatcher::RunList(const TExecute& exec) {
    if (!exec.Access.Read) {
        ShowError(nullptr, Lang(QStringLiteral("NoAccess!!!")));
        return;
    }
    if (LowerText(TLookups(dm_).GetName(exec.ObjectAlias, QStringLiteral("type"))) == u"list") {
        Open(QLatin1String(winname::kEnumeration),
             {{QStringLiteral("Table"), exec.ObjectAlias}, {QStringLiteral("Execute"), QVariant::fromValue(exec)}});
        return;
    }
    // The view compared and opened is "main" when the item names none, so a second click on the same item
    // brings its open list forward.
    TExecute list = exec;
    if (list.FormAlias.isEmpty()) list.FormAlias = QStringLiteral("main");
    if (host_.SprActive(list.ObjectAlias, shell_.CurrentAccount().Code, list.FormAlias)) return;
    // Cleared so that an old error cannot be taken for one of this search: the last branch below
    // reports a missing view only when LastError is empty. A failed query stores its message there
    // and is reported once, not twice.
    dm_.ClearLastError();
    int viewId = 0;
    try {
        viewId = FindListView(dm_, list.ObjectAlias, list.FormAlias);
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        ShowError(nullptr, e.Message());
    }
    if (viewId > 0) {
        Open(QLatin1String(winname::kList), {{QStringLiteral("Execute"), QVariant::fromValue(list)}});
    } else if (dm_.LastError().isEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + list.FormAlias +
                               QStringLiteral("\" (") + list.ObjectAlias + QStringLiteral(")!!!"));
    }
}

// An empty Dialog has already become "form", so a report opens in the editor unless its item names
// another dialog. In that case it runs for the current account and house, provided the item's key
// field is "id".
void TCommandDispatcher::RunReport(const TExecute& exec) {
    if (exec.Dialog == u"form") {
        Open(QLatin1String(winname::kEditor), {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                                               {QStringLiteral("Id"), 0},
                                               {QStringLiteral("Mode"), QStringLiteral("k")}});
    } else if (exec.KeyField == u"id") {
        Open(QLatin1String(winname::kRunReport), {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                                                  {QStringLiteral("Account"), shell_.CurrentAccount().Code},
                                                  {QStringLiteral("Extra"), QString()},
                                                  {QStringLiteral("House"), shell_.CurrentAccount().HouseId}});
    } else {
        ShowError(nullptr, QStringLiteral("No key for the current item!!!"));
    }
}

// Does nothing when the start window is already open.
void TCommandDispatcher::ActionStartExecute() {
    if (host_.ChildActive(QStringLiteral("FORMSTART"))) return;
    Open(QLatin1String(winname::kStart));
}

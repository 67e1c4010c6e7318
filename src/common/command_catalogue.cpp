/*
 * Holds the fixed lists of what a menu item or button can run and answers lookups by name over
 * them. Each list is a function-local static, built on first use and then shared, so references
 * and pointers into it stay valid while the program runs. The lookups lower-case the name asked
 * for and compare it with the stored names, which therefore must be written in lower case.
 */
#include "common/command_catalogue.h"

#include "common/text_helpers.h"

const QList<TObjectKind>& ObjectKinds() {
    static const QList<TObjectKind> kinds = {
        {QStringLiteral("Системные"), QStringLiteral("system"), {{QStringLiteral("Выполнить"), QStringLiteral("execute")}}},
        {QStringLiteral("Файлы"),
         QStringLiteral("file"),
         {{QStringLiteral("Список"), QStringLiteral("list")}, {QStringLiteral("Редактор"), QStringLiteral("edit")}}},
        {QStringLiteral("Отчеты"), QStringLiteral("report"), {{QStringLiteral("Выполнить"), QStringLiteral("execute")}}},
        {QStringLiteral("Окно интерфейса"), QStringLiteral("interface"), {}}};
    return kinds;
}

// Returns an empty list both for an unknown kind and for "interface", so a caller cannot tell the
// two apart by the result.
QList<TCatalogueEntry> KindCommands(const QString& kind) {
    const QString k = LowerText(kind);
    for (const TObjectKind& o : ObjectKinds())
        if (o.Value == k) return o.Commands;
    return {};
}

const QList<TSystemCommand>& SystemCommands() {
    // The administration commands run only for levels 0 and 1; the SQL dump, the object browser and the
    // constants are administration commands too.
    static const QList<TSystemCommand> commands = {
        {"EnterPay", "enterpay", false},
        {"EnterPayFR", "enterpaykkm", false},
        {"EnterRefundSaleFR", "korkkm", false},
        {"ClosingWorkingDayFR", "endodkkm", false},
        {"EnteringEvidence", "entercount", false},
        {"ListIAD", "listcount", false},
        {"ListBrownieAD", "listcounthouse", false},
        {"ListStreets", "streets", false},
        {"Setup", "setup", false},
        {"PeniReCalc", "penirecalc", false},
        {"BalanceStart", "balancestart", false},
        {"BarCoding", "barcode", false},
        {"Advertising", "reclama", false},
        {"ServiceGroupFunctions", "tools", false},
        {"GisImport", "importgis", false},
        {"Calculator", "calculator", false},
        {"TimeLock", "lock", false},
        {"Help", "help", false},
        {"WebsiteProgram", "site", false},
        {"About", "about", false},
        {"Kladr", "kladr", false},
        {"SetPeriod", "setperiod", false},
        {"EndPeriod", "endperiod", false},
        {"AdminData", "admindb", true},
        {"AdminReports", "adminreport", true},
        {"AdminProcedures", "adminproc", true},
        {"CollIcons", "adminico", true},
        {"DumpCreate", "admindumpsave", true},
        {"AdminTemplates", "admintemplates", true},
        {"AdminInterfaces", "admininterfaces", true},
        {"AdminAccess", "adminaccess", true},
        {"AdminUsers", "adminusers", true},
        {"AdminConstants", "adminconstants", true},
        {"AdminFormI", "adminformi", true}};
    return commands;
}

// A linear search that stops at the first match. The pointer refers to an element of the static
// list, so the caller must not delete it.
const TSystemCommand* FindSystemCommand(const QString& command) {
    const QString c = LowerText(command);
    for (const TSystemCommand& s : SystemCommands())
        if (s.Command == c) return &s;
    return nullptr;
}

const QStringList& DesignerCommands() {
    static const QStringList commands = {QStringLiteral("adminforms"), QStringLiteral("adminmenusets"),
                                         QStringLiteral("adminreportdefs"), QStringLiteral("admintemplatedefs")};
    return commands;
}

bool IsAdminOnlyCommand(const QString& command) {
    // The designer commands are tested first because they are not in the system list: "adminforms"
    // would otherwise be looked up there, not found and reported as open to everyone. For the rest
    // the flag decides: "AdminDB" gives true, "setup" false, and an unknown name also gives false.
    if (DesignerCommands().contains(LowerText(command))) return true;
    const TSystemCommand* s = FindSystemCommand(command);
    return s && s->AdminOnly;
}

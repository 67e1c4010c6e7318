// The names under which the window libraries register their windows in the window factory (shell/window_factory.h)
// and the arguments the dispatcher of menu commands and other windows hand them. A system command's window is
// registered under the command's own name ("enterpay", "listcount", "admindb"...); the generic windows and the main
// window's own windows under the names below. Each library registers its windows in its Register function
// (<library>/register_windows.h); a window opens another with Windows().Open(QLatin1String(winname::kX), args).
// The names are stored nowhere: menu items and launcher rows name system commands, which the dispatcher's rules
// (shell/command_dispatch.cpp) turn into these names.
#pragma once

namespace winname {

// ---- the main window's own windows (shell)

// The getting-started window (TFormStart), the about box, the update check. No args.
inline constexpr const char* kStart = "start";
inline constexpr const char* kAbout = "about";
inline constexpr const char* kUpdateCheck = "checkupdates";
// The organisation's settings (TFormSet). Args: "page" (the page shown first).
inline constexpr const char* kSettings = "setup";
// The working month (TFormDateSet). No args.
inline constexpr const char* kWorkingMonth = "setperiod";
// The database dump (TFormAdminDumpSave). No args.
inline constexpr const char* kDumpSave = "admindumpsave";

// ---- the generic windows (windows)

// The list window of a table (TFormListOne). Args: "Execute" (TExecute), "LocateValue", "LocateField", "Where",
// "CallerName", "CallerEdit".
inline constexpr const char* kList = "list";
// The enumeration window of a table of type "list" (TFormSprOne). Args: "Table", "Execute" (TExecute),
// "LocateCode", "CallerName", "CallerEdit".
inline constexpr const char* kEnumeration = "enumeration";
// The record editor (TFormEditN). Args: "Execute" (TExecute), "Id", "Mode", and "EditForm" when a list button's
// script chose the edit form.
inline constexpr const char* kEditor = "editor";
// A launcher window (TFormInterfaceWindow). Args: "Alias", "Mode" ("Run"), "Folder".
inline constexpr const char* kLauncher = "launcher";
// The filter of a list (TFormAdminFilter). Args: "Execute" (TExecute).
inline constexpr const char* kListFilter = "listfilter";
// The folder dialogs of a list: a new or renamed folder (TFormAddFolder; args "Table", "Folder", "Id", "Mode",
// "HasCode") and moving a row into a folder (TFormMoveInFolder; args "Table", "Id", "SelectId").
inline constexpr const char* kAddFolder = "addfolder";
inline constexpr const char* kMoveFolder = "movefolder";
// The filter of the report list (TFormFilterReport). Args: "Filter" (TReportListFilter*), "Left", "Top".
inline constexpr const char* kReportFilter = "filterreport";
// The formula calculator and the built-in script test. No args.
inline constexpr const char* kCalculator = "calculator";
inline constexpr const char* kScriptTest = "test";

// ---- reports

// The report runner (RunReport). Args: "Execute" (TExecute), "Account" (the current account text), "Extra",
// "House" (the current account's house id).
inline constexpr const char* kRunReport = "runreport";
// The report dialog of a report with a stored form (TFormEditReport). Args: "Execute" (TExecute).
inline constexpr const char* kReportDialog = "editreport";
// A document window (TPrintForm). Args: "Document" (the saved document), "Caption", "FileToOpen",
// "FileToSaveBack", "PageOrientation", "PageNumbering", "PageNumberPrefix".
inline constexpr const char* kDocument = "TPrintForm";
// The register builder (TFormReestr). Args: "Table", "Enum"...
inline constexpr const char* kRegisterBuilder = "reestr";
// The bar-code definitions (TFormBarCode) and the advertising blocks (TFormReclama), one window each. No args.
inline constexpr const char* kBarCodes = "barcode";
inline constexpr const char* kAdvertising = "reclama";

// ---- billing

// The meter list (TFormCount) for flats and for houses. Args: "Kind" ("flat" or "house"), "Execute" (TExecute).
// The commands "listcount" and "listcounthouse" open the same window for flats and for houses.
inline constexpr const char* kMeterList = "meterlist";
inline constexpr const char* kFlatMeters = "listcount";
inline constexpr const char* kHouseMeters = "listcounthouse";
// The quick entry of readings (TFormEnterCount). Args: "LockAccount".
inline constexpr const char* kMeterReadings = "entercount";
// The parameters of a meter (TFormCountParm). Args: "Mode", "Kind", "MeterId", "ServiceId", "OwnerId", "Reason".
inline constexpr const char* kMeterParams = "meterparams";
// The meter report (TFormCountPrint). Args: "OwnerId", "Kind".
inline constexpr const char* kMeterReport = "meterreport";
// Payments (TFormEnterPlat). Args: "Mode".
inline constexpr const char* kPayments = "enterpay";
// The streets and houses (TFormStreet; args "HouseIds", "CallerName", "Button", "Mode") and the house finder
// (TFormFindHome; args "Owner", "Street", "Left", "Top").
inline constexpr const char* kStreets = "streets";
inline constexpr const char* kFindHouse = "findhome";
// The service editor (TFormServEdit; args "Id", "Mode") and the tariff editor (TFormTarEdit; args "Execute",
// "CallerName", "Id", "Mode").
inline constexpr const char* kServiceEditor = "serviceeditor";
inline constexpr const char* kTariffEditor = "tariffeditor";
// Services of many accounts at once (TFormTools), the opening balances (TFormBalanceStart), the penalty
// recalculation (TFormPeniReCalc) and the month closing (TFormEndMonth). No args.
inline constexpr const char* kBulkServices = "tools";
inline constexpr const char* kOpeningBalances = "balancestart";
inline constexpr const char* kPenaltyRecalc = "penirecalc";
inline constexpr const char* kMonthClosing = "endperiod";

// ---- fiscal registers

// The register commands of the settings window. Args: "driver", "type", "target".
inline constexpr const char* kKkmDriverProperties = "kkm.driverproperties";
inline constexpr const char* kKkmStatus = "kkm.status";
inline constexpr const char* kKkmTestModeInfo = "kkm.testmodeinfo";
// Payments through the register, the end of its shift and its receipts journal.
inline constexpr const char* kKkmPayments = "enterpaykkm";
inline constexpr const char* kKkmShiftEnd = "endodkkm";
inline constexpr const char* kKkmReceipts = "korkkm";

// ---- administration, designers and exchange

// The administration object browser (TFormAdminReport), opened anew for each command. Args: "Kind" ("reports",
// "procedures", "template", "users", "access", "formi", "constant"); to pick a row also "Caller" (the caller's
// component name), "Target" (the caller's box, a QObject*: its "text" gets the row's name, its properties "id" and
// "alias" the row's id and alias, and its slot TemplatePicked(part, format, name, alias), when it has one, is
// called), "Locate" (the alias to start on) and for a template "Part" ("item", "sum") and "Format" ("rvf", "xls").
inline constexpr const char* kAdminBrowser = "adminbrowser";
// The administration window, the list of menu and toolbar sets and the icon-set editor. No args.
inline constexpr const char* kAdministration = "admindb";
inline constexpr const char* kMenuSets = "admininterfaces";
inline constexpr const char* kIconSets = "adminico";
// The editors of a rights set and of a user. Args: "Id", "Mode" ("e" edit, "n" new, "c" copy).
inline constexpr const char* kAdminAccessEdit = "adminaccessedit";
inline constexpr const char* kAdminUserEdit = "adminuseredit";
// The constant editor (Args: "Id", "Mode", "Parent" the folder of a new one) and the procedure-library editor
// (Args: "Id", "Mode").
inline constexpr const char* kAdminConstant = "adminconstant";
inline constexpr const char* kAdminProcedures = "adminproc";
// The table designer (TFormAdminRef). Args: "Kind" ("ref", "doc", "reg"), "Alias", "Id" (the `files` row),
// "Mode" ("n" new, "c" copy, "k" edit).
inline constexpr const char* kAdminRef = "adminref";
// The enumeration editor (TFormAdminEnum). Args: "Alias", "Mode" ("n" new, "k" edit, "c" copy).
inline constexpr const char* kAdminEnum = "adminenum";
// The designer of a menu and toolbar set. Args: "Id", "Mode" ("n", "c", "e").
inline constexpr const char* kMenuSetDesigner = "menusetdesigner";
// The designer of a list view. Args: "Table", "View", "Mode", "Caller", "Id".
inline constexpr const char* kListViewDesigner = "listviewdesigner";
// The form designer. Args: "Kind" ("form" an edit form of a table, "report" a report's parameter dialog),
// "Caption", "Table", "Alias", "Mode" ("e", "c", "n").
inline constexpr const char* kFormDesigner = "formdesigner";
// The report definition editor (Args: "Alias", "FolderId", "Mode") and the template editor (Args: "Mode", "Id",
// "FolderId").
inline constexpr const char* kReportDesigner = "reportdesigner";
inline constexpr const char* kTemplateEditor = "templateeditor";
// The open dialogs of the designers: a list of forms, menu sets, reports or templates, then the designer on the
// chosen one. No args.
inline constexpr const char* kOpenForms = "adminforms";
inline constexpr const char* kOpenMenuSets = "adminmenusets";
inline constexpr const char* kOpenReportDefs = "adminreportdefs";
inline constexpr const char* kOpenTemplateDefs = "admintemplatedefs";
// A button or menu item of a list window that is no standard command. Args: "Item" (TMyInterface), "Menu".
inline constexpr const char* kListCommand = "command";
// The exchange with the state housing information system.
inline constexpr const char* kImportGis = "importgis";

}  // namespace winname

// The state and decisions of the exchange window apart from its widgets: what the window shows when it opens (the
// organisation, the export month, the stored options, the template list), the run behind "Ok" (the output folder,
// the seven stored options, the checks, the export of the selected template, the protocol and the closing message)
// and the template copy an export works on.
#pragma once

#include "common/rows_model.h"
#include "database/model_result.h"
#include "exchange/error_list.h"
#include "exchange/exchange_workbook.h"
#include "exchange/gis_exports.h"
#include "exchange/row_sources.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TChargeCalculator;
class TDbSession;
class TRegisters;

namespace exchange {

// The options the window stores in `setup` row 1.
struct TGisSetup {
    int MaxPd = 0;
    int VarKr = 0;
    int ServKr = 36;
    bool NoServNul = false;
    bool GisMop = false;
    bool GisPayIns = false;
    bool GisAllPay = false;
};

// The window's choices at the moment of a run.
struct TGisOptions {
    int TemplateIndex = -1;
    QString TemplateItem;
    int Year = 0;
    int Month = 0;  // 1..12
    QString OutputFolder;
    TGisSetup Setup;
    bool OnlyNew = true;         // "Только новые документы"
    bool OnlyCalculated = false; // "Только расчитываемые дома"
    bool CountMeters = false;    // "Расчитать данные ПУ"
    bool TenantColumn = false;   // "Расчитывать колонку \"Является нанимателем?\""
    bool ResidentsColumn = false;  // "Заполнять колонку \"Количество проживающих, чел.\""
    int ReceiptKind = 0;         // "Единая квитанция", "Квитанция на капремонт"
    int AccountType = 0;         // "ЛС УО", "ЛС КР"
    QString HouseSelection;      // the key frame's condition for the houses query
    QString AccountSelection;    // the same for the accounts query
};

// The organisation types of the list, and the template list of a type (the accepted payment-document template
// last when there is one).
QStringList OrgTypeItems();
QStringList TemplateList(const QString& orgType, const QString& paymentTemplate);
QString AccountKindOf(const QString& orgType);
// The month before the working month (January: December of the year before).
void ExportMonth(double workDate, int& year, int& month);

// The closing texts of a run.
inline const QString kNoDocuments = QStringLiteral("Нет документов при заполнении шаблона!");
QString NotPerformedText(const QString& item);

class ImportGisModel;

// What the model leaves for the window to say: an error or a notice, shown in the order they came.
struct TGisNotice {
    bool Error = true;
    QString Text;
};
// How a run ended: Done is false when it stopped before an export (checks, a refused template) or failed;
// Notices are what it has to say (a refused settings update, a missing template, the closing text).
struct TGisRunEnd {
    bool Done = false;
    std::vector<TGisNotice> Notices;
};

// What an export gets: the model (state, error list, options) and the options of the run.
struct TExportRun {
    ImportGisModel& Model;
    const TGisOptions& Options;
};

// One entry per export; an empty entry exports nothing.
class ExportDispatcher {
public:
    using Export = std::function<void(TExportRun&)>;
    static constexpr int kEntries = kGisExportCount;
    void Set(TGisExport kind, Export entry);
    bool Has(TGisExport kind) const;
    void Run(TGisExport kind, TExportRun& run) const;

private:
    std::array<Export, kEntries> entries_;
};

class ImportGisModel {
public:
    // Charges is where the module keeps the charge calculation it has installed (read at each use: none
    // installed, the working month's charges read as 0).
    ImportGisModel(TDbSession& session, TRegisters& registers, TChargeCalculator* const* charges);
    ImportGisModel(const ImportGisModel&) = delete;
    ImportGisModel& operator=(const ImportGisModel&) = delete;

    // ---- opening: the organisation, its requisites, the stored options and the export month. Refused with the
    // server's text when the organisation or the services could not be read (the rest is filled).
    ModelResult<void> Prepare();

    QString OrgType = QStringLiteral("УО");
    QString AccountKind;
    QString OrgName;
    QString OrgBik;
    QString OrgAccount;
    QString Oktmo;
    QString TimeZoneName;
    QString OutputFolder;      // `gis.gisout`, or the default output folder
    QString InputFile;         // `gis.gisin`
    QString PaymentTemplate;   // `gis.templatepd`
    TGisSetup Setup;
    int Year = 0, Month = 0;   // the export month shown first
    QStringList Templates;
    // The list of Templates; Reset it after they change.
    TRowsModel& TemplateRows() { return templateRows_; }
    QString OrgRowName;  // `org` row 1, shown in the disabled organisation list
    std::vector<std::pair<int, QString>> ChargedServices;  // id, name of the services with `flag_nac` 1

    // ---- the run
    // Runs the export of the selected template; the window shows what it ends with.
    TGisRunEnd Run(const TGisOptions& options);
    bool Running() const { return running_; }

    // Stores the seven options in `setup` row 1 (one bound statement) and in the main window's copies. Shows
    // nothing: a refusal says what was not saved, for the run (or the window) to show.
    ModelResult<void> SaveSetup(const TGisSetup& setup);

    // Opens a copy of the template of the list item for an export: the output path is set; DeleteOld marks the old
    // output file for removal by ReplaceOldOutput. Null when the template is missing or unreadable; the reason is
    // left among the run's notices.
    std::unique_ptr<ExchangeWorkbook> OpenTemplate(const QString& item, bool deleteOld);
    // The notices left so far (by OpenTemplate outside a run), taken.
    std::vector<TGisNotice> TakeNotices() { return std::exchange(notices_, {}); }
    // Removes the previous output of the template OpenTemplate opened with DeleteOld, once the export has checked
    // the template: a refused template leaves the previous output as it was.
    void ReplaceOldOutput();
    // Saves the workbook under the output path. A failed save is left among the notices and stops the run (an
    // exception of an empty text, which Run passes over), so no success is reported for a file that was not written.
    void SaveOutput(ExchangeWorkbook& book);
    const QString& OutputPath() const { return outputPath_; }

    // ---- state of the current run, shared by the exports
    QString Period;      // "yyyymm"
    QString PeriodText;  // "mm.yyyy"
    int KrServiceId = 36;
    int DocumentCount = 0;
    QStringList WrittenFiles;  // the files the run wrote, named in its closing box
    ErrorList Errors;
    RowSourceOptions Rows;  // filter options and which optional columns the base has (accounts selection)
    QString HouseSelection;
    // The row sources of the run.
    QStringList HousesQueryLines() const;
    QStringList AccountsQueryLines(const QString& mode) const { return AccountsQuery(mode, Rows); }
    bool HasAccGis2 = false;
    bool HasAccGisJku2 = false;
    QString StatusText;   // the status bar's result text
    QString TemplateVersion;  // the payment-document layout found by the last run
    QChar Separator = QLatin1Char(',');

    ExportDispatcher Dispatcher;

    // ---- hooks of the window
    std::function<void(bool)> ShowProgress;          // shown / hidden
    std::function<void(int, int)> Progress;          // position, count; lets events through
    std::function<void(bool)> SetRunning;            // Ok disabled while true
    // Shows the protocol document (the window opens it in a read-only document window); none set: not shown.
    std::function<void(std::unique_ptr<richdoc::Document>)> ShowProtocol;
    void OpenErrorProtocol();

    // What the exports read and write through: the session, its registers and the installed charge calculation.
    TDbSession& Session() { return session_; }
    TRegisters& Registers() { return registers_; }
    TChargeCalculator* Charges() const { return *charges_; }

private:
    TRowsModel templateRows_;
    bool CheckOutputFolder(QString& folder);
    bool RunSteps(const TGisOptions& options);
    void Tell(bool error, const QString& text) { notices_.push_back({error, text}); }
    std::vector<TGisNotice> notices_;

    TDbSession& session_;
    TRegisters& registers_;
    TChargeCalculator* const* charges_;
    bool running_ = false;
    QString outputPath_;
    bool deleteOldOutput_ = false;
};

}  // namespace exchange

/*
 * Runs one export of the exchange window from settings to closing message. Prepare loads the
 * settings, the organisation and the template list; Run then guards against a second start and
 * turns exceptions into notices, while RunSteps does the work. RunSteps stores the options, checks
 * requisites and houses, and only with an empty error list lets the dispatcher call the export of
 * the chosen row. The export comes back to the model for OpenTemplate, ReplaceOldOutput and
 * SaveOutput, in that order, and they share the output path. Errors, DocumentCount and
 * WrittenFiles collect what the export did and decide the last message.
 */
#include "exchange/importgis_model.h"

#include "common/file_dialogs.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/write_exec.h"
#include "exchange/data_exports.h"
#include "exchange/meter_export.h"
#include "exchange/payment_documents.h"
#include "exchange/pre_export_checks.h"
#include "platform/richdoc/document.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace exchange {

namespace {

const QString kUo = QStringLiteral("УО");
const QString kRso = QStringLiteral("РСО");
const QString kOms = QStringLiteral("ОМС");

// The fallback serves only a setting that is absent. One that is present but not a number reads as
// 0, as QVariant::toInt gives.
int SettingInt(const QString& key, int fallback) {
    const QVariant v = Shell().Setting(key);
    return v.isValid() ? v.toInt() : fallback;
}

// An absent setting reads as false.
bool SettingFlag(const QString& key) {
    const QVariant v = Shell().Setting(key);
    return v.toBool() || v.toInt() == 1;
}

}  // namespace

QStringList OrgTypeItems() {
    return {QStringLiteral("УО - управляющая организация"), QStringLiteral("РСО - ресурсоснабжающая организация"),
            QStringLiteral("ОМС - орган местного самоуправления.")};
}

// The order is a contract with TGisExport, because a row number is turned straight into an export.
// Two house templates and five common ones fill rows 0 to 6, so the payment template, when set,
// lands in row 7, which is PaymentDocuments. A template added in the middle would shift all rows
// after it and start the wrong export.
QStringList TemplateList(const QString& orgType, const QString& paymentTemplate) {
    if (orgType == kOms)
        return {QStringLiteral("Шаблон импорт сведений о ЖД-ОМС-10.0.2.1.xlsx"),
                QStringLiteral("Шаблон импорт сведений о МКД-ОМС-10.0.2.1.xlsx")};
    QStringList list;
    if (orgType == kRso)
        list << QStringLiteral("Шаблон импорт сведений о ЖД-РСО-11.2.0.1.xlsx")
             << QStringLiteral("Шаблон импорт сведений о МКД-РСО-РОКР-11.1.0.2.xlsx");
    else
        list << QStringLiteral("Шаблон импорт сведений о ЖД-УО-11.5.0.5.xlsx")
             << QStringLiteral("Шаблон импорт сведений о МКД-УО-11.5.0.5.xlsx");
    list << QStringLiteral("Шаблон импорта ЛС-11.7.0.1.xlsx") << QStringLiteral("Шаблон импорта сведений о ПУ-11.7.0.4.xlsx")
         << QStringLiteral("Шаблон импорта показаний ИПУ-11.0.0.1.xlsx")
         << QStringLiteral("Шаблон импорта показаний ОДПУ-11.0.0.1.xlsx")
         << QStringLiteral("Шаблон загрузки информации о внесении платы исполнителем услуг-11.7.0.8.xlsx");
    if (!paymentTemplate.trimmed().isEmpty()) list << paymentTemplate.trimmed();
    return list;
}

// Any type other than the two named counts as a management organisation, as it does in
// TemplateList.
QString AccountKindOf(const QString& orgType) {
    if (orgType == kRso) return QStringLiteral("ЛС РСО");
    if (orgType == kOms) return QStringLiteral("ЛС ОГВ/ОМС");
    return QStringLiteral("ЛС УО");
}

// Gives the month before the working date: 10.03.2024 gives month 2 of 2024, and 10.01.2024 gives
// month 12 of 2023, since the month drops to 0 and is wrapped with the year.
void ExportMonth(double workDate, int& year, int& month) {
    int day = 0;
    tdt::DecodeDate(workDate, year, month, day);
    if (--month < 1) {
        month = 12;
        --year;
    }
}

QString NotPerformedText(const QString& item) {
    return QStringLiteral("Выгрузка по шаблону \"%1\" в этой версии программы не выполняется.").arg(item);
}

// ---- dispatcher

void ExportDispatcher::Set(TGisExport kind, Export entry) { entries_[std::size_t(RowOf(kind))] = std::move(entry); }

// An entry that was not set is an empty function and compares equal to nullptr.
bool ExportDispatcher::Has(TGisExport kind) const { return entries_[std::size_t(RowOf(kind))] != nullptr; }

// A kind without an entry is passed over silently; calling an empty std::function would throw
// std::bad_function_call.
void ExportDispatcher::Run(TGisExport kind, TExportRun& run) const {
    if (Has(kind)) entries_[std::size_t(RowOf(kind))](run);
}

// ---- the model

ImportGisModel::ImportGisModel(TDbSession& session, TRegisters& registers, TChargeCalculator* const* charges)
    : templateRows_({QString()}, [this] { return int(Templates.size()); },
                    [this](int row, int, int role) { return role == Qt::DisplayRole ? QVariant(Templates.at(row)) : QVariant(); }),
      session_(session),
      registers_(registers),
      charges_(charges) {
    // Set overwrites, so the two entries set below hold even if the common registration has filled
    // the same kinds.
    AddDataExports(Dispatcher);
    Dispatcher.Set(TGisExport::Meters, [](TExportRun& run) { ExportMeters(run); });
    Dispatcher.Set(TGisExport::PaymentDocuments, ExportPaymentDocuments);
}

// Fills the model before the window is used. Plain settings come first, then the names read from
// the base. An SQL error becomes a refusal, and the fields set before it keep their new values.
ModelResult<void> ImportGisModel::Prepare() {
    const QVariantMap& s = session_.Shell().AllSettings();
    OrgName = s.value(QStringLiteral("setup.name")).toString();
    OrgType = s.value(QStringLiteral("setup.type_org")).toString().trimmed();
    // Must stand before AccountKind and Templates are derived, as both depend on the type.
    if (OrgType.isEmpty()) OrgType = kUo;
    AccountKind = AccountKindOf(OrgType);
    Oktmo = s.value(QStringLiteral("setup.oktmo")).toString();
    Separator = DecimalSeparator(s);
    Setup.MaxPd = SettingInt(QStringLiteral("setup.maxpd"), 0);
    Setup.VarKr = SettingInt(QStringLiteral("setup.varkr"), 0);
    Setup.ServKr = SettingInt(QStringLiteral("setup.servkr"), 0);
    // Both an absent setting and a stored 0 end as 36, and KrServiceId takes the value after this
    // replacement.
    if (Setup.ServKr == 0) Setup.ServKr = 36;
    KrServiceId = Setup.ServKr;
    Setup.NoServNul = SettingFlag(QStringLiteral("setup.noservnul"));
    Setup.GisMop = SettingFlag(QStringLiteral("setup.gismop"));
    Setup.GisPayIns = SettingFlag(QStringLiteral("setup.gispayins"));
    Setup.GisAllPay = SettingFlag(QStringLiteral("setup.gisallpay"));
    OutputFolder = s.value(QStringLiteral("gis.gisout")).toString();
    if (OutputFolder.isEmpty()) OutputFolder = DefaultOutputFolder();
    InputFile = s.value(QStringLiteral("gis.gisin")).toString();
    PaymentTemplate = s.value(QStringLiteral("gis.templatepd")).toString();
    // The window starts with the month before the session's working month.
    ExportMonth(session_.Month().WorkDate, Year, Month);
    // The row source reads Templates through its lambdas at each call, so it shows this list
    // without a copy of its own.
    Templates = TemplateList(OrgType, PaymentTemplate);
    try {
        TimeZoneName = TLookups(session_).NameEnum(QStringLiteral("olson"),
                                                  QString::number(SettingInt(QStringLiteral("setup.olson"), 0)),
                                                  QStringLiteral("name"));
        // The left join keeps the organisation's row even when its bank is not found, so the
        // account and the name are still read.
        auto org = session_.OpenRead({QStringLiteral("select `org`.*, `bank`.`bik` from `org`"),
                                      QStringLiteral("left join `bank` on (`org`.`bank1` = `bank`.`id`) "),
                                      QStringLiteral("where `org`.`id`=1"), QStringLiteral("order by `name`")});
        if (!org->IsEmpty()) {
            OrgBik = org->AsString(QStringLiteral("bik"));
            OrgAccount = org->AsString(QStringLiteral("rs1"));
            OrgRowName = org->AsString(QStringLiteral("name"));
        }
        // Emptied first, so that a repeated Prepare does not list the services twice.
        ChargedServices.clear();
        auto services = session_.OpenRead({QStringLiteral("select * from `services` where `flag_nac`=1 order by `id`")});
        for (services->First(); !services->Eof(); services->Next())
            ChargedServices.emplace_back(static_cast<int>(services->AsInteger(QStringLiteral("id"))),
                                         services->AsString(QStringLiteral("name")));
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    return ModelResult<void>::Done();
}

// Writes the table first and the settings in memory after it, so the two do not part when the
// write fails.
ModelResult<void> ImportGisModel::SaveSetup(const TGisSetup& setup) {
    const WriteResult written = ExecWrite(session_,
                              {QStringLiteral("update `setup` set `MaxPd`=:maxpd, `VarKr`=:varkr, `ServKr`=:servkr, "
                                              "`NOSERVNUL`=:noservnul, `GisMop`=:gismop, `GisPayIns`=:gispayins, "
                                              "`GisAllPay`=:gisallpay"),
                               QStringLiteral("where `id`=1")},
                              {{QStringLiteral("maxpd"), setup.MaxPd},
                               {QStringLiteral("varkr"), setup.VarKr},
                               {QStringLiteral("servkr"), setup.ServKr},
                               {QStringLiteral("noservnul"), setup.NoServNul ? 1 : 0},
                               {QStringLiteral("gismop"), setup.GisMop ? 1 : 0},
                               {QStringLiteral("gispayins"), setup.GisPayIns ? 1 : 0},
                               {QStringLiteral("gisallpay"), setup.GisAllPay ? 1 : 0}});
    // A refusal gets a text that says what could not be saved; any other result that is not Ok
    // goes back unchanged.
    if (written.Refused())
        return ModelResult<void>::Refusal(QStringLiteral("Не удалось сохранить настройки обмена в таблице \"setup\": ") +
                                          written.Message);
    if (!written.Ok()) return written;
    // These are the keys Prepare reads, so the next Prepare sees the new values without reading
    // the table.
    QVariantMap s;
    s.insert(QStringLiteral("setup.maxpd"), setup.MaxPd);
    s.insert(QStringLiteral("setup.varkr"), setup.VarKr);
    s.insert(QStringLiteral("setup.servkr"), setup.ServKr);
    s.insert(QStringLiteral("setup.noservnul"), setup.NoServNul);
    s.insert(QStringLiteral("setup.gismop"), setup.GisMop);
    s.insert(QStringLiteral("setup.gispayins"), setup.GisPayIns);
    s.insert(QStringLiteral("setup.gisallpay"), setup.GisAllPay);
    session_.Shell().MergeSettings(s);
    return ModelResult<void>::Done();
}

bool ImportGisModel::CheckOutputFolder(QString& folder) {
    // An existing folder is accepted without a question. `folder` is both input and result: a
    // choice in the dialog below replaces it.
    if (!folder.isEmpty() && QDir(folder).exists()) return true;
    // The default folder below the settings folder is made when it is missing.
    if (WithSlash(folder) == DefaultOutputFolder() && QDir().mkpath(folder)) return true;
    FileDialogRequest request;
    request.Kind = FileDialogKind::Folder;
    request.Caption = QStringLiteral("Выбрать папку");
    request.Folder = folder;
    const QString chosen = FileDialogs().Choose(request);
    if (!chosen.isEmpty()) folder = chosen;
    return true;
}

// Builds the protocol from the errors gathered so far, so it is called once a stage has finished
// adding them.
void ImportGisModel::OpenErrorProtocol() {
    if (ShowProtocol) ShowProtocol(BuildErrorProtocol(Errors, OrgName, tdt::Now()));
}

// Sets the output path and opens the template from its own folder. The path is joined without a
// separator, so OutputFolder must end with a slash; RunSteps sees to that through WithSlash.
std::unique_ptr<ExchangeWorkbook> ImportGisModel::OpenTemplate(const QString& item, bool deleteOld) {
    outputPath_ = OutputFolder + item;
    // Cleared before the first possible return, so a failed opening leaves no deletion pending
    // from an earlier call.
    deleteOldOutput_ = false;
    const QString templatePath = TemplateFolder() + item;
    if (!QFileInfo(templatePath).isFile()) {
        Tell(true, QStringLiteral("Нет шаблона \"") + QDir::toNativeSeparators(templatePath) + QStringLiteral("\"!!!"));
        return nullptr;
    }
    QString error;
    auto book = ExchangeWorkbook::Open(templatePath, Separator, error);
    if (!book) {
        Tell(true, error);
        return nullptr;
    }
    // Only noted here. The file is removed in ReplaceOldOutput, which the export calls once it has
    // accepted the template.
    deleteOldOutput_ = deleteOld;
    return book;
}

// Works once per opening: the flag is cleared, so a second call removes nothing.
void ImportGisModel::ReplaceOldOutput() {
    if (deleteOldOutput_ && QFileInfo::exists(outputPath_)) QFile::remove(outputPath_);
    deleteOldOutput_ = false;
}

void ImportGisModel::SaveOutput(ExchangeWorkbook& book) {
    QString error;
    if (book.SaveAs(outputPath_, error)) {
        WrittenFiles << outputPath_;
        return;
    }
    Tell(true, error);
    // The error has just been told, so the exception has an empty text; Run sees that and adds no
    // second notice. The throw also keeps the rest of the export and the success message from
    // running.
    throw std::runtime_error(std::string());
}

// Changes a copy, because Rows.Selection holds the account selection, which the accounts queries
// of the same run still need.
QStringList ImportGisModel::HousesQueryLines() const {
    RowSourceOptions houses = Rows;
    houses.Selection = HouseSelection;
    return HousesQuery(houses);
}

// Wraps RunSteps so that each way out, including an exception, ends with the progress hidden, the
// running state taken back and the notices handed over.
TGisRunEnd ImportGisModel::Run(const TGisOptions& options) {
    TGisRunEnd end;
    // The progress step lets window events through, so a second start can arrive while an export
    // is at work. It gets an empty result and touches nothing, as does a call with no row chosen.
    if (running_ || options.TemplateIndex < 0) return end;
    notices_.clear();
    // The local authority's house templates have no layout we could fill.
    if (OrgType == kOms) {
        // Put straight into the result, since this return comes before the notices are collected.
        end.Notices.push_back({false, NotPerformedText(options.TemplateItem)});
        return end;
    }
    running_ = true;
    if (SetRunning) SetRunning(true);
    try {
        // When RunSteps throws, the assignment does not happen and Done keeps its initial value.
        end.Done = RunSteps(options);
    } catch (const sql::Error& e) {
        Tell(true, e.Message());
    } catch (const std::exception& e) {
        // An export that stopped after leaving its own notice throws an empty text.
        if (*e.what()) Tell(true, QString::fromStdString(e.what()));
    }
    // RunSteps hides the progress only on its full path; a stop at the house check or an exception
    // leaves it shown until here.
    if (ShowProgress) ShowProgress(false);
    running_ = false;
    if (SetRunning) SetRunning(false);
    end.Notices = TakeNotices();
    return end;
}

// The order matters: the folder, settings and row filters must be in place before the checks, and
// the checks before the export. False means that errors stopped the run before any template was
// opened.
bool ImportGisModel::RunSteps(const TGisOptions& o) {
    QString folder = o.OutputFolder.trimmed();
    CheckOutputFolder(folder);
    OutputFolder = WithSlash(folder);
    // Stored under the key Prepare reads, so the folder is offered again next time, even if the
    // run then stops on errors.
    session_.Shell().SetSetting(QStringLiteral("gis.gisout"), OutputFolder);
    KrServiceId = o.Setup.ServKr;
    Setup = o.Setup;
    // A refusal is said and the run goes on.
    if (const ModelResult<void> saved = SaveSetup(o.Setup); saved.Refused()) Tell(true, saved.Message());
    Separator = DecimalSeparator(session_.Shell().AllSettings());

    // For March 2024 Period is "202403" and PeriodText is "03.2024".
    Period = QStringLiteral("%1%2").arg(o.Year).arg(o.Month, 2, 10, QLatin1Char('0'));
    PeriodText = QStringLiteral("%1.%2").arg(o.Month, 2, 10, QLatin1Char('0')).arg(o.Year);
    // Started afresh, so no filter of the previous run stays on.
    Rows = RowSourceOptions{};
    Rows.Selection = o.AccountSelection;
    HouseSelection = o.HouseSelection;
    Rows.OnlyCalculated = o.OnlyCalculated;
    Rows.OnlyNew = o.OnlyNew;
    Rows.CapitalRepairAccounts = o.AccountType == 1;
    // The columns are looked up in the base at each run, and the row filters are told through
    // these flags whether they exist.
    Rows.HousesHaveNogis = HasColumn(session_, QStringLiteral("houses"), QStringLiteral("nogis"));
    Rows.AccountsHaveNogis = HasColumn(session_, QStringLiteral("accounts"), QStringLiteral("nogis"));
    HasAccGis2 = HasColumn(session_, QStringLiteral("accounts"), QStringLiteral("ACCGIS2"));
    HasAccGisJku2 = HasColumn(session_, QStringLiteral("accounts"), QStringLiteral("ACCGISJKU2"));

    Errors.Clear();
    const RequisiteResult requisites = CheckRequisites(session_, o.TemplateIndex, OrgBik, OrgAccount, Errors);
    Rows.HousesHaveKrRequisites = requisites.HousesHaveKrRequisites;
    // Two errors stop the run before the houses are walked. A single one lets the house check go
    // on, and the test after that check stops the run, so its protocol can show both sorts.
    if (Errors.Size() >= 2) {
        OpenErrorProtocol();
        return false;
    }

    StatusText = o.TemplateItem;  // the status bar names the template while it runs
    if (ShowProgress) ShowProgress(true);
    HouseCheckOptions houses;
    houses.TemplateIndex = o.TemplateIndex;
    houses.OrgType = OrgType;
    houses.OnlyCalculated = o.OnlyCalculated;
    houses.HousesHaveNogis = Rows.HousesHaveNogis;
    houses.Step = Progress;
    CheckHouses(session_, houses, Errors);
    // One error is enough here. Past this point the list is empty, so whatever it holds later was
    // added by the export itself.
    if (!Errors.IsEmpty()) {
        OpenErrorProtocol();
        return false;
    }

    // Reset only now, so a run stopped by the checks leaves the count and file names of the
    // earlier one.
    DocumentCount = 0;
    WrittenFiles.clear();
    TExportRun run{*this, o};
    // A row past the last kind yields no export; the count then stays 0 and the run ends with the
    // message for no documents.
    if (const auto kind = GisExportOfRow(o.TemplateIndex)) Dispatcher.Run(*kind, run);

    if (!Errors.IsEmpty()) OpenErrorProtocol();
    StatusText = QStringLiteral("Шаблоны импорта сформированы") +
                 (Errors.IsEmpty() ? QStringLiteral(". Успешное завершение") : QStringLiteral(" с ОШИБКАМИ"));
    if (ShowProgress) ShowProgress(false);
    // The box names the files the run wrote (a capital-repair file, the parts of a split run), else the template.
    QStringList names;
    for (const QString& file : WrittenFiles) names << QFileInfo(file).fileName();
    const QString where = QStringLiteral("Сформировали шаблон ГИС ЖКХ \n\"") +
                          (names.isEmpty() ? o.TemplateItem : names.join(QStringLiteral("\",\n\""))) +
                          QStringLiteral("\"\nв папке ") + QDir::toNativeSeparators(OutputFolder);
    // Errors are tested first, so a run with errors is told as such even when it counted no
    // documents. Without errors, 0 documents gives the plain message and 12 gives the success text
    // with "12" and the file names.
    if (!Errors.IsEmpty())
        Tell(true, QStringLiteral("Шаблон сформирован с ОШИБКАМИ!!!\n") + where);
    else if (DocumentCount < 1)
        Tell(false, kNoDocuments);
    else
        Tell(false, QStringLiteral("Успешное завершение операции! Обработано %1 документов \n").arg(DocumentCount) + where);
    return true;
}

}  // namespace exchange

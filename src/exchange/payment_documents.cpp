#include "exchange/payment_documents.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/registers_read.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/payment_document_cells.h"
#include "exchange/payment_document_figures.h"
#include "exchange/pre_export_checks.h"
#include "platform/sql.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <map>

namespace exchange {

// ---- layout helpers

QString PdVersionText(PdVersion version) {
    switch (version) {
    case PdVersion::V11_9_0_2: return QStringLiteral("11.9.0.2");
    case PdVersion::V11_9_7_1: return QStringLiteral("11.9.7.1");
    case PdVersion::V12_2_2_21: return QStringLiteral("12.2.2.21");
    case PdVersion::V13_1_0_3: return QStringLiteral("13.1.0.3");
    case PdVersion::Unknown: break;
    }
    return {};
}

QString ShiftColumn(const QString& column, int shift) {
    if (shift == 0) return column;
    const int index = xlsx::ColumnIndex(column);
    // Letters that are no column, or a move to the left of A, give an empty string; "W" moved by 6
    // is index 28, "AC". With a shift of 0 the text has already been returned without this check.
    if (index < 0 || index + shift < 0) return {};
    return xlsx::ColumnName(index + shift);
}

bool IsPdTemplateSheets(const QString& firstSheet, const QString& secondSheet) {
    const QString first = firstSheet.trimmed();
    return (first == u"Разделы 1-2" || first == u"Раздел 1") && secondSheet.trimmed() == u"Разделы 3-6";
}

PdVersion DetectPdVersion(ExchangeWorkbook& book) {
    xlsx::Worksheet* sheet = book.Sheet(0);
    if (!sheet) return PdVersion::Unknown;
    // The first sheet's name alone settles 13.1.0.3. The other layouts are told apart by their
    // headings in row 2.
    if (sheet->Name().trimmed() == u"Раздел 1") return PdVersion::V13_1_0_3;
    const QString i2 = book.Text(*sheet, QStringLiteral("I2"));
    if (i2 == u"Задолженность за предыдущие периоды") return PdVersion::V11_9_0_2;
    if (i2 == u"Сумма к оплате за расчетный период, руб. (по всему платежному документу)") {
        if (book.Text(*sheet, QStringLiteral("O2")) == u"Субсидии, компенсации и иные меры соц. поддержки граждан, руб.")
            return PdVersion::V12_2_2_21;
        return PdVersion::V11_9_7_1;
    }
    return PdVersion::Unknown;
}

int FindProviderSheet(ExchangeWorkbook& book) {
    for (int i = 0; i < book.SheetCount(); ++i)
        if (xlsx::Worksheet* s = book.Sheet(i); s && s->Name() == u"Услуги исполнителя") return i;
    return -1;
}

std::vector<ProviderService> ReadProviderServices(ExchangeWorkbook& book, int sheetIndex) {
    std::vector<ProviderService> services;
    xlsx::Worksheet* sheet = book.Sheet(sheetIndex);
    if (!sheet) return services;
    // Row 0 is skipped, and the first empty cell in column 0 ends the list, so entries after a gap
    // are not read.
    for (int row = 1;; ++row) {
        if (book.Text(*sheet, row, 0).isEmpty()) break;
        services.push_back({book.Text(*sheet, row, 1), book.Text(*sheet, row, 3), book.Text(*sheet, row, 2)});
    }
    return services;
}

QString FindProviderServiceName(const std::vector<ProviderService>& services, const QString& reg, const QString& code) {
    // Only the values sought are trimmed; the sheet's are compared as they were read. The first
    // match wins. An empty result means either no match or a match without a name, and the export
    // treats both as a missing service.
    const QString r = reg.trimmed(), c = code.trimmed();
    for (const ProviderService& s : services)
        if (s.Register == r && s.Code == c) return s.Name;
    return {};
}

QString PartFileName(const QString& folder, const QString& item, int number, const QString& suffix) {
    const QFileInfo info(item);
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The folder is joined as it stands, so it has to end with a separator. Item "tpl.xlsx",
    // number 2 and suffix "KR" give "tpl_KR_Part2.xlsx" in that folder.
    return folder + info.completeBaseName() + (suffix.isEmpty() ? QString() : QLatin1Char('_') + suffix) +
           QStringLiteral("_Part") + QString::number(number) + ext;
}

QString CalcMethodText(bool communal, bool houseKind, int unit, const QString& namePos, int flatMeters) {
    if (!communal) return {};
    QString text;
    if (houseKind) text = QStringLiteral("Прибор учета");
    else if (unit == 5 || unit == 6 || unit == 7)
        text = namePos == u"Водоотведение" ? QStringLiteral("Иное")
               : flatMeters > 0           ? QStringLiteral("Прибор учета")
                                          : QStringLiteral("Норматив");
    // This test comes last and overrides the text chosen above, so a house line with unit 2 gets
    // "Норматив" and not the meter text. A unit outside both groups gives empty text unless
    // houseKind is set.
    if (unit == 1 || unit == 2 || unit == 3) text = QStringLiteral("Норматив");
    return text;
}

QString MissingProviderServiceText(const QString& serviceName) {
    return QStringLiteral("Услуга \"") + serviceName + QStringLiteral("\" не нахожу на закладке \"Услуги исполнителя\"");
}

QString SheetOverflowText(const QString& sheetName) {
    return QStringLiteral("На листе \"%1\" не хватает строк (последняя строка листа 1048576): уменьшите "
                          "\"Максимальное кол-во ПД\" на закладке параметров, и документы разойдутся по частям.")
        .arg(sheetName);
}

namespace {

int Col(const char* letters) { return PdColumn(letters); }

// ---- what the export reads

struct ServiceRow {
    QString Name;
    int FlagNac = 0, NoGis = 0, Gr1 = 0, ServType = 0, ServMop = 0;
    QString Register, Code, NamePos;
};

bool IsExported(const std::map<int, ServiceRow>& services, int id) {
    const auto it = services.find(id);
    // A service that is not in the table counts as exported; only a known one can be held back by
    // its flags.
    if (it == services.end()) return true;
    return it->second.FlagNac == 1 && it->second.NoGis == 0;
}

int Int(const sql::Dataset& ds, int index) { return index < 0 ? 0 : static_cast<int>(ds.AsInteger(index)); }
QString Str(const sql::Dataset& ds, int index) { return index < 0 ? QString() : ds.AsString(index); }

// ---- writing

// The parts saved so far under temporary names in the output folder; removed unless the run ends well.
class PartFiles {
public:
    ~PartFiles() {
        // After a successful Commit the list is empty and nothing is removed. When an exception
        // ends the run, the temporary files not yet renamed are deleted here.
        for (const auto& [temp, final] : parts_) QFile::remove(temp);
    }
    void Save(ExchangeWorkbook& book, const QString& finalName) {
        const QFileInfo info(finalName);
        // The temporary file lies in the folder of the final one, so Commit only has to rename it:
        // "a_Part1.xlsx" waits as ".~a_Part1.tmp.xlsx".
        const QString temp = info.path() + QStringLiteral("/.~") + info.completeBaseName() + QStringLiteral(".tmp.") +
                             (info.suffix().isEmpty() ? QStringLiteral("xlsx") : info.suffix());
        QString error;
        if (!book.SaveAs(temp, error)) throw PdFailure(error);
        parts_.emplace_back(temp, finalName);
    }
    // Every part under its own name; the names written.
    QStringList Commit() {
        QStringList names;
        for (size_t i = 0; i < parts_.size(); ++i) {
            std::error_code ec;
            std::filesystem::rename(parts_[i].first.toStdString(), parts_[i].second.toStdString(), ec);
            if (ec) {
                // The parts already renamed go too: a run leaves all of its files or none.
                for (const QString& done : names) QFile::remove(done);
                // parts_ is not cleared on this path, so the destructor still removes the
                // temporary files that are left.
                throw PdFailure(QStringLiteral("Не удалось сохранить файл \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(parts_[i].second), QString::fromStdString(ec.message())));
            }
            names << parts_[i].second;
        }
        parts_.clear();
        return names;
    }

private:
    std::vector<std::pair<QString, QString>> parts_;
};

struct OpenedTemplate {
    std::unique_ptr<ExchangeWorkbook> Book;
    PdVersion Version = PdVersion::Unknown;
    int ProviderSheet = -1;
};

// Opens the template (again, for each part) and checks what the export needs of it.
OpenedTemplate OpenPdTemplate(ImportGisModel& model, const QString& item, bool deleteOld) {
    OpenedTemplate t;
    // OpenTemplate shows its own message; the export then only stops.
    t.Book = model.OpenTemplate(item, deleteOld);
    if (!t.Book) throw PdFailure(QString());
    t.ProviderSheet = FindProviderSheet(*t.Book);
    if (t.ProviderSheet < 0) throw PdFailure(kNoProviderSheet);
    if (t.Book->SheetCount() < 2 || !IsPdTemplateSheets(t.Book->Sheet(0)->Name(), t.Book->Sheet(1)->Name()))
        throw PdFailure(kNotPdFormat);
    t.Version = DetectPdVersion(*t.Book);
    if (t.Version == PdVersion::Unknown) throw PdFailure(kUnknownPdVersion);
    // The 13.1.0.3 layout writes a row per document on its ninth sheet.
    if (t.Version == PdVersion::V13_1_0_3 && t.Book->SheetCount() < 9) throw PdFailure(kNotPdFormat);
    model.ReplaceOldOutput();
    return t;
}

}  // namespace

void ExportPaymentDocuments(TExportRun& run) {
    if (run.Options.TemplateIndex != kPaymentDocumentsIndex) return;
    RunPaymentDocumentExport(run.Model, run.Options);
}

void RunPaymentDocumentExport(ImportGisModel& model, const TGisOptions& o, const PdRunLimits& limits,
                              PdRunFigures* figuresOut) {
    PdRunFigures figures;
    TDbSession& db = model.Session();
    // Two runs share this code. The capital-repair run takes its figures from krService alone.
    // With VarKr 1 the common run leaves that service out, and with another value it treats it
    // like the rest.
    const bool krMode = o.Setup.VarKr == 1 && o.ReceiptKind == 1;
    const int krService = model.KrServiceId;
    const TGisSetup& setup = o.Setup;

    // The delete flag is true only for the first opening in the common run; the capital-repair run
    // and the later parts pass false.
    OpenedTemplate t = OpenPdTemplate(model, o.TemplateItem, !krMode);
    const QString output = krMode ? OutputFileName(model.OutputFolder, o.TemplateItem, QStringLiteral("KR")) : model.OutputPath();
    const PdVersion version = t.Version;
    model.TemplateVersion = PdVersionText(version);
    const bool v13 = version == PdVersion::V13_1_0_3;
    // The layout is chosen once, from the first opening. Later parts reopen the same template item
    // and go on with lc, dc and v13 as they are.
    const LineColumns lc = LineLayout(version);
    const DocColumns dc = DocLayout(version);

    // ---- the provider's names of the exported services, stored in one change
    std::map<int, ServiceRow> services;
    std::vector<int> charged;
    {
        auto ds = db.OpenRead({QStringLiteral("select * from `services` order by `id`")});
        ++figures.Queries;
        const int id = ds->FieldIndex(QStringLiteral("id")), name = ds->FieldIndex(QStringLiteral("name")),
                  flag = ds->FieldIndex(QStringLiteral("flag_nac")), nogis = ds->FieldIndex(QStringLiteral("nogis")),
                  gr1 = ds->FieldIndex(QStringLiteral("gr1")), type = ds->FieldIndex(QStringLiteral("serv_type")),
                  mop = ds->FieldIndex(QStringLiteral("serv_mop")), spr = ds->FieldIndex(QStringLiteral("spr_gisjkh")),
                  cod = ds->FieldIndex(QStringLiteral("cod_gisjkh")), pos = ds->FieldIndex(QStringLiteral("namepos"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ServiceRow s{Str(*ds, name), Int(*ds, flag), Int(*ds, nogis), Int(*ds, gr1), Int(*ds, type), Int(*ds, mop),
                         Str(*ds, spr), Str(*ds, cod), Str(*ds, pos)};
            const int n = Int(*ds, id);
            // Services held back by NoGis stay in charged, since one of them may be a companion
            // whose charge and payments are added to another service's line.
            if (s.FlagNac == 1) charged.push_back(n);
            services.emplace(n, std::move(s));
        }
    }
    const std::vector<ProviderService> providers = ReadProviderServices(*t.Book, t.ProviderSheet);
    std::vector<std::pair<int, QString>> found;
    for (auto& [id, s] : services) {
        if (s.FlagNac != 1 || s.NoGis != 0) continue;
        const QString name = FindProviderServiceName(providers, s.Register, s.Code);
        // The service keeps the name already stored in the table. If the errors stay below two,
        // the export goes on and its lines show that name.
        if (name.isEmpty()) {
            model.Errors.Add(MissingProviderServiceText(s.Name), QString(), QString());
            continue;
        }
        found.emplace_back(id, name);
    }
    if (!found.empty()) {
        const WriteResult stored = ExecTransaction(db, [&found](sql::Connection& c) {
            // Each name is a bound value: whatever the sheet holds is stored as it stands.
            for (const auto& [id, name] : found)
                sql::Query(c).Add(QStringLiteral("update `services` set `namepos`=:name where `id`=:id"))
                    .Bind(QStringLiteral("name"), name)
                    .Bind(QStringLiteral("id"), id)
                    .Exec();
        });
        ++figures.Queries;
        if (!stored.Ok())
            throw PdFailure(QStringLiteral("Не удалось записать наименования услуг исполнителя: ") + stored.Message);
        // The copies in memory follow once the store has succeeded, because the document lines
        // take NamePos from them.
        for (const auto& [id, name] : found) services[id].NamePos = name;
    }
    // Two services the state system does not know stop the export before any document; the run shows them.
    if (model.Errors.Size() >= 2) {
        if (figuresOut) *figuresOut = figures;
        return;
    }

    // ---- the documents
    PdMonthFigures month(db, model.Registers(), model.Charges(), model.Period, charged, figures.Queries);
    // The working month's charges of every document in one session, at the pace of the charge run.
    std::unique_ptr<TChargeSession> session;
    // Only a TServiceCharges calculator can feed a session. With another one, or with none, month
    // has no session and Charge asks the registers.
    if (IsWorkPeriodBetween(db.Month().WorkDate, model.Period, model.Period))
        if (auto* calculator = dynamic_cast<TServiceCharges*>(model.Charges())) {
            session = std::make_unique<TChargeSession>(*calculator);
            month.UseSession(session.get());
        }
    QStringList accountLines = model.AccountsQueryLines(QStringLiteral("*"));
    // A closed month needs only these columns of the account; the working month's charges are computed from the
    // whole row.
    if (!IsWorkPeriodBetween(db.Month().WorkDate, model.Period, model.Period) && !accountLines.isEmpty() &&
        HasColumn(db, QStringLiteral("accounts"), QStringLiteral("accgisjku"))) {
        QString narrow = QStringLiteral("`accounts`.`id`,`accounts`.`code`,`accounts`.`services`,`accounts`.`accgisjku`");
        if (model.HasAccGisJku2) narrow += QStringLiteral(",`accounts`.`accgisjku2`");
        if (model.Rows.AccountsHaveNogis) narrow += QStringLiteral(",`accounts`.`nogis`");
        // The replacement works on the text of the first query line. If "`accounts`.*" is not in
        // it, the query stays as it was. The optional columns are named only where the model says
        // they exist, since the query would fail on an unknown one.
        accountLines[0].replace(QStringLiteral("`accounts`.*"), narrow);
    }
    auto accounts = db.OpenRead(accountLines);
    ++figures.Queries;
    const int fId = accounts->FieldIndex(QStringLiteral("id")), fCode = accounts->FieldIndex(QStringLiteral("code")),
              fServices = accounts->FieldIndex(QStringLiteral("services")),
              fJku = accounts->FieldIndex(QStringLiteral("accgisjku")),
              fJku2 = model.HasAccGisJku2 ? accounts->FieldIndex(QStringLiteral("accgisjku2")) : -1,
              fBikKr = accounts->FieldIndex(QStringLiteral("bik_kr")), fRsKr = accounts->FieldIndex(QStringLiteral("rs_kr"));

    PartFiles parts;
    CellWriter put(figures.Cells);
    SheetCursor docs, lines, nine;
    const auto startRows = [&] {
        docs = {t.Book->Sheet(0), 3, 3};
        lines = {t.Book->Sheet(1), v13 ? 3 : 4, 0};
        nine = {v13 ? t.Book->Sheet(8) : nullptr, 1, 1};
    };
    startRows();
    // part numbers the saved files, inPart counts the documents in the open one, and ordinal runs
    // on through all parts without starting again.
    int part = 0, inPart = 0, ordinal = 0;
    // The capital-repair run's parts are named apart from the common run's, which they would otherwise replace.
    const QString partSuffix = krMode ? QStringLiteral("KR") : QString();
    const int count = accounts->RecordCount();
    // Gives about 200 progress reports in a long run: 1000 accounts make a step of 5. The lower
    // bound of 1 keeps the remainder in the loop from dividing by zero.
    const int step = std::max(1, count / 200);
    const QString krNamePos = services.count(krService) ? services.at(krService).NamePos : QString();

    int index = 0;
    for (accounts->First(); !accounts->Eof(); accounts->Next(), ++index) {
        if (model.Progress && index % step == 0) model.Progress(index, count);
        if (!PassesHouseFilter(*accounts, model.Rows.OnlyCalculated, model.Rows.HousesHaveNogis)) continue;
        // An account with this field blank gets no document in either run and uses up no ordinal.
        if (Str(*accounts, fJku).trimmed().isEmpty()) continue;
        ++model.DocumentCount;
        ++figures.Documents;
        ++inPart;
        ++ordinal;
        // inPart already includes this account. With MaxPd 2 the third one finds 3, so the full
        // part is saved, the template is reopened and this document becomes the first of the new
        // part. A limit of 0 keeps everything in one file.
        if (setup.MaxPd > 0 && setup.MaxPd < inPart) {
            ++part;
            parts.Save(*t.Book, PartFileName(model.OutputFolder, o.TemplateItem, part, partSuffix));
            t = OpenPdTemplate(model, o.TemplateItem, false);
            // The assignment above has released the old workbook, and the cursors still hold its
            // sheets until this call.
            startRows();
            inPart = 1;
        }
        const qint64 accountId = accounts->AsInteger(fId);
        const QString codeText = StripLeadingZeros(Str(*accounts, fCode));
        const QString lineCode = codeText + QLatin1Char('-') + model.Period;
        const QString docNumber = lineCode + (krMode ? QStringLiteral("КР") : QString());
        const QString identifier = krMode ? Str(*accounts, fJku2) : Str(*accounts, fJku);
        PdDocumentMoney money;
        double krTariff = 0;

        // The document's row is taken before its lines are known. docs stays on it through the
        // service loop, so WriteDocumentSums later completes the same row.
        docs.NextRow(limits.LastRow);
        put.Text(docs, Col("A"), identifier);
        put.Text(docs, Col("B"), QStringLiteral("Текущий"));
        put.Text(docs, Col("C"), docNumber);
        put.Text(docs, Col("D"), model.PeriodText);
        for (const char* c : {"E", "F", "G", "H"}) put.Text(docs, Col(c), kAccountValuePlaceholder);

        const QString list = Str(*accounts, fServices);
        std::vector<TServiceListEntry> items;
        TryReadServiceList(list, items);
        for (const TServiceListEntry& item : items) {
            const int n = item.Service;
            if (!IsExported(services, n)) continue;
            // With VarKr 1 this service never becomes an ordinary line: the common run passes over
            // it, and the capital-repair run only gathers its figures in money.
            if (setup.VarKr == 1 && n == krService) {
                if (krMode) {
                    money.KrBalance = month.ServiceBalance(accountId, n);
                    money.KrCharges = month.Charge(*accounts, accountId, n);
                    krTariff = month.Tariff(item.Tariff);
                    money.KrRecalc = month.Recalc(accountId, n);
                    money.Payments += month.Payments(accountId, n);
                }
                continue;
            }
            const auto sit = services.find(n);
            // With GisMop each service has a line of its own and no companion is added, so nothing
            // is counted twice. Otherwise only services of ServType 0 have lines, and the service
            // named in ServMop enters through the charge and payments of its main one.
            const bool mainLine = setup.GisMop || (sit != services.end() && sit->second.ServType == 0);
            if (!mainLine || krMode) continue;
            const int companion =
                setup.GisMop || sit == services.end() || sit->second.ServType != 0 ? 0 : sit->second.ServMop;
            money.Payments += month.Payments(accountId, n);
            if (companion > 0) money.Payments += month.Payments(accountId, companion);
            PdLineMoney sums;
            sums.Balance = month.ServiceBalance(accountId, n);
            sums.Charge = month.Charge(*accounts, accountId, n);
            sums.Mop = companion > 0 ? month.Charge(*accounts, accountId, companion) : Money();
            sums.Recalc = month.Recalc(accountId, n);
            // The sums and the payments are added before the NoServNul test. A service with a
            // payment but no charge or recalculation may lose its line, yet its payment still
            // counts in the document.
            money.Charges += sums.Sum();
            money.Recalcs += sums.Recalc;
            if (setup.NoServNul && sums.Sum().IsZero() && sums.Recalc.IsZero()) continue;

            // A service absent from the table has no name here and is treated as not communal, so
            // its line shows no volume and no method.
            const ServiceRow* s = sit == services.end() ? nullptr : &sit->second;
            PdServiceLine line;
            line.Code = lineCode;
            line.NamePos = s ? s->NamePos : QString();
            line.Communal = s && s->Gr1 == 0;
            line.HasCompanion = companion > 0;
            line.Unit = TTariffs(db).CodEdiz(list, n);
            if (line.Communal && (line.Unit == 5 || line.Unit == 6 || line.Unit == 7))
                line.FlatMeters = month.FlatMeters(accountId, n);
            if (line.Communal) line.Volume = month.Volume(accountId, n);
            line.Tariff = month.Tariff(item.Tariff);
            if (!sums.Recalc.IsZero()) line.Reason = month.Reason(accountId, n);
            line.Ordinal = ordinal;
            line.Sums = sums;
            lines.NextRow(limits.LastRow);
            WriteServiceLine(put, lines, lc, line);
        }

        // ---- the document's sums
        money.Finish(krMode ? month.ServiceBalance(accountId, krService) : month.Balance(accountId), krMode,
                     setup.GisPayIns);
        // The organisation's bank details are the default. The capital-repair run replaces the BIK
        // and the account independently, each only when the account's own value is not blank.
        QString bik = model.OrgBik, account = model.OrgAccount;
        if (krMode) {
            if (const QString b = Str(*accounts, fBikKr).trimmed(); !b.isEmpty()) bik = b;
            if (const QString r = Str(*accounts, fRsKr).trimmed(); !r.isEmpty()) account = r;
        }
        WriteDocumentSums(put, docs, dc, money, bik, account, krMode, krTariff);
        if (v13) {
            nine.NextRow(limits.LastRow);
            if (krMode) {
                lines.NextRow(limits.LastRow);
                WriteKrLine(put, lines, docNumber, krNamePos, krTariff, money, month.Reason(accountId, krService),
                            ordinal);
            }
            WriteNinthRow(put, nine, docNumber, ordinal, bik, account, codeText, money, krMode);
        }
    }
    if (model.Progress) model.Progress(count, count);
    if (session) session->Finish();

    // ---- the files: with a limit the last one is a part too
    if (setup.MaxPd > 0) parts.Save(*t.Book, PartFileName(model.OutputFolder, o.TemplateItem, ++part, partSuffix));
    else parts.Save(*t.Book, output);
    // Until this call the results exist only under temporary names. With MaxPd 2 and five
    // documents the files are Part1 to Part3; without a limit there is one file under the output
    // name.
    figures.Files = parts.Commit();
    model.WrittenFiles << figures.Files;
    if (figuresOut) *figuresOut = figures;
}

}  // namespace exchange

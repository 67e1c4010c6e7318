// The exchange window on the demo base: the base ships what the checks ask for, so every template's checks pass
// and the run reaches its export; the window and an error protocol as the user sees them.
#include "exchange/importgis_window.h"
#include "exchange/meter_export.h"
#include "exchange/result_import.h"
#include "support/author.h"
#include "support/exchange_books.h"

#include "common/numbers.h"
#include "common/service_list.h"
#include "exchange/payment_documents.h"
#include "platform/value.h"
#include "platform/xlsx/workbook.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "export_books.h"
#include "platform/appdirs.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "script/charges.h"
#include "shell/balloon.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace exchange;
using testing_support::ExportTemplate;
using testing_support::WriteExportTemplate;

namespace {

// Order matters here: the data export test appends one output path per entry as it walks this
// array, and its table of expected patterns picks outputs by that position. Position 5 is
// therefore Payments, whatever index that template has in the window's own list.
const ExportTemplate kDataTemplates[] = {ExportTemplate::DwellingHousesUo, ExportTemplate::ApartmentHousesUo,
                                         ExportTemplate::Accounts,         ExportTemplate::FlatReadings,
                                         ExportTemplate::HouseReadings,    ExportTemplate::Payments};

// Each test gets its own scratch database filled from the demo script, a main form acting as the
// shell, a connected data module and the exchange windows registered on top. The working month is
// fixed at December 2026, so November 2026 is the closed month that the expected dates and periods
// refer to. Tests change the base first, then call Open, select a template and run the export,
// reading the outcome from the message recorder and the window's model.
class ImportGisDemoTest : public ::testing::Test {
protected:
    // The database starts empty and receives its tables and rows from the demo script, which is
    // committed before the data module opens its own connection to the same base. A missing script
    // or a failed connection throws, so no test body runs on a half-built fixture.
    ImportGisDemoTest() : db(testing_support::ScratchDatabase::Empty), dm(form) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
        SetShell(&form);
        // The settings folder is process-wide, so it is pointed at this fixture's temporary
        // folder; the earlier value was already captured by a member initializer, which runs
        // before this body.
        appdirs::SetSettingsFolder(folder.path());
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the demo database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.SetLanguageCode(QStringLiteral("rus"));
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        // A fixed clock keeps anything derived from the current time the same on every run, and
        // within the working month set just above.
        tdt::SetClock([] { return tdt::EncodeDate(2026, 12, 20) + tdt::EncodeTime(10, 0, 0); });
        form.resize(1280, 860);
        LoadCaptions();
        // The exchange windows get their organisation settings through the form, so the values are
        // copied from the setup row before any window is opened.
        auto setup = db.Conn().Open(QStringLiteral("select * from `setup` where `id`=1"));
        form.SetSetting(QStringLiteral("setup.name"), setup->AsString("name"));
        form.SetSetting(QStringLiteral("setup.type_org"), setup->AsString("type_org"));
        form.SetSetting(QStringLiteral("setup.olson"), static_cast<int>(setup->AsInteger("olson")));
        form.SetSetting(QStringLiteral("setup.servkr"), static_cast<int>(setup->AsInteger("servkr")));
        RegisterExchangeWindows(Windows(), dm, dm.Registers(), &dm.Charges);
    }
    // Windows are closed and their deferred deletions delivered while the form and the data module
    // still exist, because members are destroyed only after this body ends. Without an event loop
    // running, deleteLater would otherwise leave the windows pending. The global settings folder,
    // clock and shell are then reset so the next test doesn't inherit pointers to dead objects.
    ~ImportGisDemoTest() override {
        form.ActionCloseAllExecute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        appdirs::SetSettingsFolder(settingsBefore_);
        tdt::SetClock({});
        SetShell(nullptr);
    }
    // The window factory's result isn't used; the window is looked up among all live widgets by
    // its type. The result is null when none is found, so callers assert on it before use.
    TFormImportGIS* Open() {
        Windows().Open(QStringLiteral("importgis"));
        TFormImportGIS* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* x = qobject_cast<TFormImportGIS*>(w)) found = x;
        return found;
    }

    QTemporaryDir folder;
    const QString settingsBefore_ = appdirs::SettingsFolder();  // given back at the end
    // Declaration order is construction order: the data module takes the form in its constructor,
    // so the form has to be declared before it, and on destruction the data module goes first.
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder messages;
    TForm1 form;
    TDMform dm;
};

}  // namespace

TEST_F(ImportGisDemoTest, EveryTemplatesChecksPassOnTheDemoBase) {
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Model().TimeZoneName, QStringLiteral("Europe/Moscow"));
    EXPECT_EQ(w->Model().OrgBik, QStringLiteral("049999001"));
    EXPECT_FALSE(w->Model().OrgAccount.isEmpty());
    int protocols = 0;
    // Replacing the handler keeps protocol windows from opening and turns each reported protocol
    // into a count, which must still be zero after all templates have run.
    w->Model().ShowProtocol = [&protocols](std::unique_ptr<richdoc::Document>) { ++protocols; };
    const int templates = int(w->TemplateItems().size());
    ASSERT_EQ(templates, 7);
    for (ExportTemplate t : kDataTemplates) WriteExportTemplate(t, TemplateFolder());
    // The checks are what is looked at here; the exports themselves have tests of their own.
    for (int i = 0; i < ExportDispatcher::kEntries; ++i) w->Model().Dispatcher.Set(*GisExportOfRow(i), {});
    // Runs every template in the list, including the one that has no entry in the data template
    // array.
    for (int i = 0; i < templates; ++i) {
        // Cleared on each pass so that the count of one below refers to this template's run alone.
        messages.Clear();
        w->SelectTemplate(i);
        w->RunExport();
        // the export's closing message, with or without documents
        ASSERT_EQ(messages.Texts().size(), 1) << i;
        // Both endings are accepted because the export handlers were emptied above: what matters
        // is that the run got past its checks and reached a closing message.
        EXPECT_TRUE(messages.Texts()[0] == kNoDocuments ||
                    messages.Texts()[0].startsWith(QStringLiteral("Успешное завершение операции!")))
            << i << messages.Texts()[0].toStdString();
    }
    EXPECT_EQ(protocols, 0);
    // every kind of row the exports read is there
    const struct {
        const char* query;
    } counts[] = {{"select count(*) from `houses` where `typebuild`=2 and `fias`<>''"},
                  {"select count(*) from `houses` where `typebuild`=3"},
                  {"select count(*) from `accounts` where `accgis`=''"},
                  {"select count(*) from `accounts` where `accgisjku`<>''"},
                  {"select count(*) from `listings` where `alias` in ('olson','state','propflat')"}};
    // Guards against a vacuous pass: checks would also succeed on a base that simply had no rows
    // of a given kind, so each kind must be present at least once.
    for (const auto& c : counts) {
        auto ds = db.Conn().Open(QString::fromLatin1(c.query));
        EXPECT_GT(ds->AsInteger(0), 0) << c.query;
    }

    w->resize(960, 640);
    // The pictures go to the system temporary folder for viewing and aren't compared with
    // anything; the loop does make each page show and paint.
    for (int i = 0; i < w->PageCount(); ++i) {
        w->ShowPage(i);
        w->grab().save(QDir::temp().filePath(QStringLiteral("importgis_demo_tab%1.png").arg(i)));
    }
}

// Options the base refuses to store are said once, and the export runs on to its closing message.
TEST_F(ImportGisDemoTest, RefusedOptionsAreSaidOnceAndTheRunGoesOn) {
    // The trigger makes every update of the setup table fail with a known text, while reading the
    // table still works, so the window opens normally and only the storing of options is refused.
    db.Conn().Execute(QStringLiteral("create trigger `setup_kept` before update on `setup` for each row "
                                     "signal sqlstate '45000' set message_text = 'forced failure'"));
    db.Conn().Commit();
    for (ExportTemplate t : kDataTemplates) WriteExportTemplate(t, TemplateFolder());
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    for (int i = 0; i < ExportDispatcher::kEntries; ++i) w->Model().Dispatcher.Set(*GisExportOfRow(i), {});
    // Dropping whatever was recorded while the window opened leaves exactly the messages of the
    // run to be counted.
    messages.Clear();
    w->SelectTemplate(0);
    w->RunExport();
    // Two messages in total: the refusal, then the closing one. A refusal reported once per option
    // would raise this count.
    ASSERT_EQ(messages.Texts().size(), 2) << messages.Texts().join('|').toStdString();
    EXPECT_EQ(messages.Texts()[0],
              QStringLiteral("Не удалось сохранить настройки обмена в таблице \"setup\": forced failure"));
    EXPECT_TRUE(messages.Texts()[1] == kNoDocuments ||
                messages.Texts()[1].startsWith(QStringLiteral("Успешное завершение операции!")))
        << messages.Texts()[1].toStdString();
}

TEST_F(ImportGisDemoTest, TheProtocolOpensReadOnlyInADocumentWindow) {
    // Blank identifiers on two houses and a zero count on one of them give the checks of the
    // apartment house template something to report.
    db.Conn().Execute(QStringLiteral("update `houses` set `fias`='' where `id` in (1,2)"));
    db.Conn().Execute(QStringLiteral("update `houses` set `kolp`=0 where `id`=2"));
    db.Conn().Commit();
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    TPrintForm* shown = nullptr;
    w->Model().ShowProtocol = [&shown](std::unique_ptr<richdoc::Document> doc) {
        shown = OpenDocumentWindow(kProtocolCaption, std::move(doc), true);
    };
    w->SelectTemplate(1);
    w->RunExport();
    ASSERT_TRUE(shown);
    // No message box accompanies the protocol here, unlike the data export test below, where the
    // run with one faulty account yields both a protocol and a closing message.
    EXPECT_TRUE(messages.Texts().isEmpty());
    shown->resize(1100, 500);
    shown->grab().save(QDir::temp().filePath(QStringLiteral("importgis_protocol.png")));
}

// Runs the six data templates with real handlers, checks the model's results first and then
// converts the written workbooks to text through LibreOffice, so the files are judged by an
// independent reader. One account is damaged beforehand to show that an export with an error still
// writes its documents.
TEST_F(ImportGisDemoTest, TheDataExportsWriteRowsThatLibreOfficeReads) {
    // One account of an apartment building lacks its entrance number.
    auto account = db.Conn().Open(QStringLiteral(
        "select `accounts`.`id`, `accounts`.`code` from `accounts` join `houses` on (`houses`.`id`=`accounts`.`addres`) "
        "where `houses`.`typebuild`=2 and `accounts`.`close_is`=0 order by `accounts`.`id` limit 1"));
    ASSERT_FALSE(account->IsEmpty());
    // The code is kept because the protocol entry is expected to name the account by it, not by
    // its id.
    const QString code = account->AsString("code");
    db.Conn().Execute(QStringLiteral("update `accounts` set `entrance`=0 where `id`=") + account->AsString("id"));
    db.Conn().Commit();
    for (ExportTemplate t : kDataTemplates) WriteExportTemplate(t, TemplateFolder());
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    TPrintForm* protocol = nullptr;
    w->Model().ShowProtocol = [&protocol](std::unique_ptr<richdoc::Document> doc) {
        protocol = OpenDocumentWindow(kProtocolCaption, std::move(doc), true);
    };
    // The demo's payments came through cash desks and banks (a place other than 0).
    w->SetFieldValue("GisAllPay", true);
    QStringList outputs;
    for (ExportTemplate t : kDataTemplates) {
        // The window's index of a template is looked up, since the array position and the list
        // position need not agree.
        const int index = testing_support::TemplateIndexOf(t);
        messages.Clear();
        w->SelectTemplate(index);
        w->RunExport();
        ASSERT_EQ(messages.Texts().size(), 1) << index;
        EXPECT_GT(w->Model().DocumentCount, 0) << index;
        // The path is taken right after each run, before the next pass selects another template.
        outputs << w->Model().OutputPath();
        if (index != 1) continue;
        // The apartment buildings: the protocol names the account, the closing message says there were errors.
        ASSERT_TRUE(protocol);
        // Exactly one error proves that the zeroed entrance is reported and that no other demo row
        // trips the same checks.
        ASSERT_EQ(w->Model().Errors.Size(), 1);
        EXPECT_EQ(w->Model().Errors.Entries()[0].Objects, code);
        EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Шаблон сформирован с ОШИБКАМИ!!!")));
        w->resize(960, 640);
        w->grab().save(QDir::temp().filePath(QStringLiteral("importgis_demo_apartments.png")));
        protocol->resize(1100, 420);
        protocol->grab().save(QDir::temp().filePath(QStringLiteral("importgis_demo_apartments_protocol.png")));
        // The recorder kept the box instead of showing it, so the dialog is rebuilt from the
        // recorded text, kind and buttons to get its picture.
        const auto& box = messages.boxes.front();
        BalloonDialog closing(box.text, box.kind, box.buttons, nullptr, 0, 0);
        closing.grab().save(QDir::temp().filePath(QStringLiteral("importgis_demo_apartments_message.png")));
    }

    // The skip comes after the model's checks, so those have already run on a machine without
    // LibreOffice; only the reading of the files is left out.
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    QString log;
    // The final -1 in the filter options makes LibreOffice write every sheet to a file of its own,
    // which is why the helper below gathers files by a wildcard on the base name.
    ASSERT_TRUE(Soffice(dir, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                        outputs, &log))
        << log.toStdString();
    // Each output's sheets, by the template's file name.
    const auto sheets = [&dir](const QString& output) {
        QString text;
        const QString base = QFileInfo(output).completeBaseName();
        for (const QString& f : QDir(dir.filePath(QStringLiteral("out"))).entryList({base + QStringLiteral("*.csv")}))
            text += ReadUtf8(dir.filePath(QStringLiteral("out/") + f));
        return text;
    };
    // The first field is a position in the outputs list. Decimal numbers may appear in quotes
    // because their decimal comma is also the field separator, so 54,3000 is written as "54,3000".
    // The November 2026 dates follow from the working month of December 2026.
    const struct {
        int output;
        const char* pattern;
    } expected[] = {
        {0, "^УЛ\\. [^,]+,[0-9a-f-]{36},,Исправный,\"[0-9]+,[0-9]{4}\",(19|20)[0-9]{2},2,Нет,Europe/Moscow,66:01"},
        {1, "^УЛ\\. [^,]+,[0-9a-f-]{36},,Исправный,\"[0-9]+,[0-9]{4}\",(19|20)[0-9]{2},[0-9],1,,Europe/Moscow,Нет,66:01"},
        {1, "^УЛ\\. [^,]+,1,[0-9],[0-3][0-9]\\.09\\.(19|20)[0-9]{2}$"},
        {1, "^УЛ\\. [^,]+,[0-9]+,[0-9],Отдельная квартира,[0-9.]+,[0-9.]+,66:01"},
        {2, "^1,[0-9]{10},[^,]*,ЛС УО,Нет,Нет,"},
        {3, "^УЛ\\. [^,]+-[0-9]+,PU[0-9]{10},(Холодная вода|Горячая вода|Электрическая энергия),\"?[0-9]+(,[0-9]+)?\"?,,,[0-9]{2}-11-2026"},
        {5, "^1,[0-9.]+,[0-9]{2}\\.11\\.2026,,,"},
    };
    for (const auto& e : expected) {
        const QString text = sheets(outputs[e.output]);
        // With the multiline option the anchors match at each line of the joined text, so a
        // pattern is satisfied by one fitting row on any sheet.
        const QRegularExpression re(QString::fromUtf8(e.pattern), QRegularExpression::MultilineOption);
        EXPECT_TRUE(re.match(text).hasMatch()) << e.pattern << "\n" << text.left(1500).toStdString();
    }
}

// A round trip: the meter export writes a workbook, the test fills in a number for each row as a
// reply would, and the import reads that copy back and stores the numbers on the meters.
TEST_F(ImportGisDemoTest, TheMeterExportOfTheDemoBaseImportsBackItsNumbers) {
    // Identifiers the state system gave earlier, so that the protocol names only meter data.
    db.Conn().Execute(QStringLiteral("update `accounts` set `accgis`=concat('G',`id`) where `accgis`=''"));
    db.Conn().Execute(QStringLiteral("update `accounts` set `accrooms`=concat('R',`id`) where `accrooms`=''"));
    db.Conn().Execute(QStringLiteral("update `houses` set `id_house`=concat('H',`id`) where `id_house`=''"));
    db.Conn().Commit();
    QDir().mkpath(TemplateFolder());
    // The same item name serves twice: as the template's file name in the template folder and as
    // the result's file name in the output folder.
    const QString item = TemplateList(QStringLiteral("УО"), QString())[kMeterTemplateIndex];
    testing_support::WriteBook(testing_support::MeterTemplateBook(), TemplateFolder() + item);
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    w->Model().ShowProtocol = [](std::unique_ptr<richdoc::Document>) {};
    w->SetFieldValue("OnlyNew", false);
    w->SelectTemplate(kMeterTemplateIndex);
    w->RunExport();
    // Meters without an end date, flat and house together, give an upper bound for the exported
    // rows.
    auto meters = db.Conn().Open(QStringLiteral("select (select count(*) from `counters` where `date_end`='0000-00-00') + "
                                                "(select count(*) from `countershome` where `date_end`='0000-00-00')"));
    QString error;
    auto book = ExchangeWorkbook::Open(DefaultOutputFolder() + item, QLatin1Char(','), error);
    ASSERT_TRUE(book) << error.toStdString() << messages.Texts().join('\n').toStdString();
    xlsx::Worksheet* s = book->Sheet(0);
    int rows = 0;
    // Walks down from row index 1 until column 4 is empty. Numbers are set before the counter
    // moves, so the first row gets N0, the second N1, and after three rows the counter is 3, which
    // is the number of rows.
    while (!book->Text(*s, rows + 1, 4).isEmpty()) {
        // every row numbered as the state system would number it
        book->SetText(*s, xlsx::CellReference(rows + 1, xlsx::ColumnIndex(QStringLiteral("AD"))), QStringLiteral("N%1").arg(rows));
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, meters->AsInteger(0));
    // The numbered copy is saved in the fixture's own folder and reopened, so the import works
    // from what was really stored in the file rather than from the workbook in memory.
    ASSERT_TRUE(book->SaveAs(folder.filePath(QStringLiteral("numbered.xlsx")), error));
    ImportGisModel model(dm, dm.Registers(), &dm.Charges);
    ResultImport import(model);
    auto back = ExchangeWorkbook::Open(folder.filePath(QStringLiteral("numbered.xlsx")), QLatin1Char(','), error);
    ASSERT_TRUE(back);
    EXPECT_TRUE(import.RunReader(kImportMeterNumbers, *back));
    // Every row must be counted by the reader, while the check on the tables below only asks that
    // some meters received a number.
    EXPECT_EQ(import.Count(), rows);
    // the rows with a house or account identifier found their meters
    auto numbered = db.Conn().Open(QStringLiteral("select (select count(*) from `counters` where `accpu`<>'') + "
                                                  "(select count(*) from `countershome` where `accpu`<>'')"));
    EXPECT_GT(numbered->AsInteger(0), 0);
}

// The payment documents of the closed month and of the working month (whose charges the export computes in one
// charge session) carry the data module's figures: charges, recalculations, split payments, register balances and
// volumes, tariffs, meters and measure units, read per account and service here the way the routines read them
// (the working month's charges one call at a time), against the export's set-based reads.
TEST_F(ImportGisDemoTest, PaymentDocumentFiguresAreThoseOfTheDataModule) {
    // The charge routines are set up and installed before the data module is asked for any figure,
    // and the service list and tariffs are loaded for the working month; the comparisons below
    // call into these.
    TServiceCharges charges(dm);
    charges.InitServices();
    charges.Install();
    dm.InitListNacService();
    dm.DefTarifs(dm.Month().WorkDate);
    const QString item = QStringLiteral("Шаблон ПД-13.1.0.3.xlsx");
    // One provider entry per service that is charged and not excluded from the exchange. The name
    // gets a prefix that the comparison of column B later expects.
    std::vector<testing_support::PdProvider> providers;
    auto services = db.Conn().Open(QStringLiteral("select * from `services` where `flag_nac`=1 and `nogis`=0"));
    for (services->First(); !services->Eof(); services->Next())
        providers.push_back({services->AsString("spr_gisjkh"), services->AsString("cod_gisjkh"),
                             QStringLiteral("ГИС ") + services->AsString("name")});
    QDir().mkpath(TemplateFolder());
    testing_support::WriteBook(testing_support::PdTemplateBook(QStringLiteral("13.1.0.3"), providers), TemplateFolder() + item);
    // The setting must be in place before the window opens: with it the template list has eight
    // items instead of seven, and the payment document template is the last, at index 7.
    form.SetSetting(QStringLiteral("gis.templatepd"), item);
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->TemplateItems().size(), 8);
    for (const QString period : {QStringLiteral("202611"), QStringLiteral("202612")}) {
    SCOPED_TRACE(period.toStdString());
    messages.Clear();
    w->SelectTemplate(7);
    // The month field counts from zero: period 202611 gives 11 - 1 = 10.
    w->SetFieldValue("Month", period.right(2).toInt() - 1);
    // The register's volumes as the export reads them: before the working month's charges write theirs.
    std::map<std::pair<QString, int>, double> volumes;
    auto all = db.Conn().Open(QStringLiteral("select `id`, `services` from `accounts`"));
    // Volumes are stored by account id and service, because by the time the documents are compared
    // the run may have written new ones to the register.
    for (all->First(); !all->Eof(); all->Next())
        for (const TServiceListEntry& e : ReadServiceList(all->AsString("services")))
            volumes[{all->AsString("id"), e.Service}] = dm.ReadVolume(all->AsString("id"), period, e.Service);
    w->RunExport();
    ASSERT_EQ(messages.Texts().size(), 1);
    ASSERT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Успешное завершение операции!"))) << messages.Texts()[0].toStdString();

    auto book = xlsx::Workbook::Open(w->Model().OutputFolder + item);
    xlsx::Worksheet* docs = book->Sheet(0);
    xlsx::Worksheet* lines = book->Sheet(1);
    std::map<QString, std::vector<int>> linesOf;  // "code-period" -> 0-based rows of sheet 2
    // Rows are 0-based here and data starts at index 3. Grouping by document number keeps each
    // document's lines in sheet order, which the comparison below relies on.
    for (int r = 3; r <= lines->UsedRange().lastRow; ++r) linesOf[lines->Value(r, 0).text].push_back(r);
    const auto num = [](xlsx::Worksheet* s, int r, const char* col) { return s->Value(QStringLiteral("%1%2").arg(QLatin1String(col)).arg(r + 1)).number; };
    const auto txt = [](xlsx::Worksheet* s, int r, const char* col) { return s->Value(QStringLiteral("%1%2").arg(QLatin1String(col)).arg(r + 1)).text; };
    // Half of the third decimal: wide enough for floating-point noise, narrow enough to tell apart
    // volumes that differ by 0.001.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.0005; };

    int checked = 0, documents = 0, recalculated = 0, metered = 0, paid = 0;
    // At most 25 documents are compared, since each one costs several queries per service.
    for (int r = 3; r <= docs->UsedRange().lastRow && checked < 25; ++r, ++checked) {
        ++documents;
        const QString number = txt(docs, r, "C");
        const QString code = number.section(QLatin1Char('-'), 0, 0);
        // Multiplying by one compares codes as numbers, so leading zeros make no difference:
        // 0000000012 and 12 match. The assertion below requires that exactly one account answers.
        auto account = db.Conn().Open(QStringLiteral("select * from `accounts` where `code`*1=%1").arg(code.toInt()));
        ASSERT_EQ(account->RecordCount(), 1) << code.toStdString();
        const QString id = account->AsString("id");
        const QString list = account->AsString("services");
        // Sums are kept in whole kopecks, so adding many services can't build up rounding error.
        qint64 payments = 0, total = 0;
        size_t line = 0;
        const std::vector<int>& rows = linesOf[number];
        for (const TServiceListEntry& e : ReadServiceList(list)) {
            auto s = db.Conn().Open(QStringLiteral("select * from `services` where `id`=%1").arg(e.Service));
            // Skipped services don't advance the line counter, because the next row of the
            // document has to belong to the next service that passes this filter. The order of the
            // account's service list must equal the order of the rows.
            if (s->AsInteger("flag_nac") != 1 || s->AsInteger("nogis") != 0 || s->AsInteger("serv_type") != 0) continue;
            payments += dm.RetSumOpl(*account, -1, e.Service, period).Kopecks();
            const double charge = dm.RetSumNac(*account, e.Service, period).ToDouble();
            const double recalc = dm.RetSumPer(*account, 0, e.Service, period).ToDouble();
            // Charge and recalculation are rounded separately: 10.25 and -1.10 add 1025 and -110,
            // which is 915 kopecks.
            total += std::llround(charge * 100) + std::llround(recalc * 100);
            recalculated += recalc != 0;
            Value balance;
            dm.RetArchive(id, QStringLiteral("balance%1").arg(e.Service), period, QString(), balance);
            // Stops the test before the rows are indexed past their end when the document has
            // fewer lines than the account has services.
            ASSERT_LT(line, rows.size()) << number.toStdString();
            const int row = rows[line++];
            SCOPED_TRACE(QStringLiteral("%1 service %2").arg(number).arg(e.Service).toStdString());
            EXPECT_EQ(txt(lines, row, "B"), QStringLiteral("ГИС ") + s->AsString("name"));
            EXPECT_TRUE(near(num(lines, row, "H"), dm.RetTarif(e.Tariff, period)));
            EXPECT_TRUE(near(num(lines, row, "L"), recalc));
            // The document shows the balance with the opposite sign to the register: 150 there is
            // -150 in column P.
            EXPECT_TRUE(near(num(lines, row, "P"), -balance.ToNumber()));
            // Charge, volume and calculation method are compared only for services with a zero
            // gr1; name, tariff, recalculation and balance are compared for the others too.
            if (s->AsInteger("gr1") == 0) {
                EXPECT_TRUE(near(num(lines, row, "I"), charge));
                EXPECT_TRUE(near(num(lines, row, "E"), RoundValue(3, volumes[{id, e.Service}])));
                const int unit = dm.CodEdiz(list, e.Service);
                metered += txt(lines, row, "D") == u"Прибор учета";
                EXPECT_EQ(txt(lines, row, "D"),
                          CalcMethodText(true, false, unit, s->AsString("namepos"), dm.KolCount(id, e.Service)));
            }
        }
        // Together with the bound inside the loop this proves a one-to-one match: no service lacks
        // a line and no line is left over.
        EXPECT_EQ(line, rows.size()) << number.toStdString();
        paid += payments != 0;
        Value balance;
        dm.RetArchive(id, QStringLiteral("balance"), period, QString(), balance);
        const qint64 b = std::llround(balance.ToNumber() * 100);
        EXPECT_TRUE(near(num(docs, r, "I"), total / 100.0)) << number.toStdString();
        EXPECT_TRUE(near(num(docs, r, "J"), payments / 100.0)) << number.toStdString();
        // The amount due is the total less payments and less the register balance, never below
        // zero. With a balance of -50.00, a total of 120.00 and payments of 30.00, -(-5000 - 12000
        // + 3000) is 14000 kopecks, or 140.00. With a balance of 200.00 the result is -11000, so
        // the cell holds 0.
        EXPECT_TRUE(near(num(docs, r, "N"), std::max<qint64>(0, -(b - total + payments)) / 100.0)) << number.toStdString();
    }
    // Fails if the sheet held fewer documents than the limit, so a short or empty export can't
    // pass unnoticed.
    EXPECT_EQ(documents, 25);
    // the figures compared are not all zero
    if (period == u"202611") EXPECT_GT(recalculated, 0);
    EXPECT_GT(metered, 0);
    EXPECT_GT(paid, 0);
    // A document per account with an identifier.
    auto counted = db.Conn().Open(QStringLiteral("select count(*) from `accounts` where `accgisjku`<>'' and `close_is`=0"));
    // The last row index is 0-based and documents start at index 3, so the count is the index less
    // 2: with 30 documents the last one is at 32.
    EXPECT_EQ(docs->UsedRange().lastRow - 2, counted->AsInteger(0));
    }
}

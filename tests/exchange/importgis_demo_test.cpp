// The exchange window on the demo base: the base ships what the checks ask for, so every template's checks pass
// and the run reaches its export; the window and an error protocol as the user sees them.
#include "exchange/importgis_window.h"
#include "exchange/meter_export.h"
#include "exchange/result_import.h"
#include "support/exchange_books.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/appdirs.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/print_form.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace exchange;

namespace {

class ImportGisDemoTest : public ::testing::Test {
protected:
    ImportGisDemoTest() : db(testing_support::ScratchDatabase::Empty), dm(form) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
        SetShell(&form);
        appdirs::SetSettingsFolder(folder.path());
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the demo database");
        form.AttachDataModule(&dm);
        dm.AuthorId = 1;
        form.LanguageCode = QStringLiteral("rus");
        form.WorkDate = tdt::EncodeDate(2026, 12, 1);
        tdt::SetClock([] { return tdt::EncodeDate(2026, 12, 20) + tdt::EncodeTime(10, 0, 0); });
        form.resize(1280, 860);
        LoadCaptions();
        auto setup = db.Conn().Open(QStringLiteral("select * from `setup` where `id`=1"));
        form.Settings.insert(QStringLiteral("setup.name"), setup->AsString("name"));
        form.Settings.insert(QStringLiteral("setup.type_org"), setup->AsString("type_org"));
        form.Settings.insert(QStringLiteral("setup.olson"), static_cast<int>(setup->AsInteger("olson")));
        form.Settings.insert(QStringLiteral("setup.servkr"), static_cast<int>(setup->AsInteger("servkr")));
        RegisterExchangeWindows(Windows(), dm);
    }
    ~ImportGisDemoTest() override {
        form.ActionCloseAllExecute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        appdirs::SetSettingsFolder(QString());
        tdt::SetClock({});
        SetShell(nullptr);
    }
    TFormImportGIS* Open() {
        Windows().Open(QStringLiteral("importgis"));
        TFormImportGIS* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* x = qobject_cast<TFormImportGIS*>(w)) found = x;
        return found;
    }

    QTemporaryDir folder;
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
    w->Model().ShowProtocol = [&protocols](std::unique_ptr<richdoc::Document>) { ++protocols; };
    auto* list = w->findChild<QListWidget*>(QStringLiteral("JvListBoxOut"));
    ASSERT_EQ(list->count(), 7);
    // The checks are what is looked at here; the exports themselves have tests of their own.
    for (int i = 0; i < ExportDispatcher::kEntries; ++i) w->Model().Dispatcher.Set(i, {});
    for (int i = 0; i < list->count(); ++i) {
        messages.Clear();
        list->setCurrentRow(i);
        w->RunExport();
        EXPECT_EQ(messages.Texts(), QStringList{kNoDocuments}) << i;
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
    for (const auto& c : counts) {
        auto ds = db.Conn().Open(QString::fromLatin1(c.query));
        EXPECT_GT(ds->AsInteger(0), 0) << c.query;
    }

    w->resize(960, 640);
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        w->grab().save(QDir::temp().filePath(QStringLiteral("importgis_demo_tab%1.png").arg(i)));
    }
}

TEST_F(ImportGisDemoTest, TheProtocolOpensReadOnlyInADocumentWindow) {
    db.Conn().Execute(QStringLiteral("update `houses` set `fias`='' where `id` in (1,2)"));
    db.Conn().Execute(QStringLiteral("update `houses` set `kolp`=0 where `id`=2"));
    db.Conn().Commit();
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    TPrintForm* shown = nullptr;
    w->Model().ShowProtocol = [&shown](std::unique_ptr<richdoc::Document> doc) {
        shown = OpenDocumentWindow(kProtocolCaption, std::move(doc), true);
    };
    w->findChild<QListWidget*>(QStringLiteral("JvListBoxOut"))->setCurrentRow(1);
    w->RunExport();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(messages.Texts().isEmpty());
    shown->resize(1100, 500);
    shown->grab().save(QDir::temp().filePath(QStringLiteral("importgis_protocol.png")));
}

TEST_F(ImportGisDemoTest, TheMeterExportOfTheDemoBaseImportsBackItsNumbers) {
    // Identifiers the state system gave earlier, so that the protocol names only meter data.
    db.Conn().Execute(QStringLiteral("update `accounts` set `accgis`=concat('G',`id`) where `accgis`=''"));
    db.Conn().Execute(QStringLiteral("update `accounts` set `accrooms`=concat('R',`id`) where `accrooms`=''"));
    db.Conn().Execute(QStringLiteral("update `houses` set `id_house`=concat('H',`id`) where `id_house`=''"));
    db.Conn().Commit();
    QDir().mkpath(TemplateFolder());
    const QString item = TemplateList(QStringLiteral("УО"), QString())[kMeterTemplateIndex];
    testing_support::WriteBook(testing_support::MeterTemplateBook(), TemplateFolder() + item);
    TFormImportGIS* w = Open();
    ASSERT_TRUE(w);
    w->Model().ShowProtocol = [](std::unique_ptr<richdoc::Document>) {};
    w->findChild<QCheckBox*>(QStringLiteral("CheckBoxNew"))->setChecked(false);
    w->findChild<QListWidget*>(QStringLiteral("JvListBoxOut"))->setCurrentRow(kMeterTemplateIndex);
    w->RunExport();
    auto meters = db.Conn().Open(QStringLiteral("select (select count(*) from `counters` where `date_end`='0000-00-00') + "
                                                "(select count(*) from `countershome` where `date_end`='0000-00-00')"));
    QString error;
    auto book = ExchangeWorkbook::Open(DefaultOutputFolder() + item, QLatin1Char(','), error);
    ASSERT_TRUE(book) << error.toStdString() << messages.Texts().join('\n').toStdString();
    xlsx::Worksheet* s = book->Sheet(0);
    int rows = 0;
    while (!book->Text(*s, rows + 1, 4).isEmpty()) {
        // every row numbered as the state system would number it
        book->SetText(*s, xlsx::CellReference(rows + 1, xlsx::ColumnIndex(QStringLiteral("AD"))), QStringLiteral("N%1").arg(rows));
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, meters->AsInteger(0));
    ASSERT_TRUE(book->SaveAs(folder.filePath(QStringLiteral("numbered.xlsx")), error));
    ImportGisModel model(dm);
    ResultImport import(model);
    auto back = ExchangeWorkbook::Open(folder.filePath(QStringLiteral("numbered.xlsx")), QLatin1Char(','), error);
    ASSERT_TRUE(back);
    EXPECT_TRUE(import.RunReader(kImportMeterNumbers, *back));
    EXPECT_EQ(import.Count(), rows);
    // the rows with a house or account identifier found their meters
    auto numbered = db.Conn().Open(QStringLiteral("select (select count(*) from `counters` where `accpu`<>'') + "
                                                  "(select count(*) from `countershome` where `accpu`<>'')"));
    EXPECT_GT(numbered->AsInteger(0), 0);
}

// The exchange window: its template lists and export month, opening through the command, the stored options, the
// run's stops and closing messages, the checks before an export, and the failures of the workbook layer.
#include "importgis_fixture.h"

#include "exchange/pre_export_checks.h"
#include "export_books.h"
#include "support/exchange_books.h"

#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>

using namespace exchange;

TEST(ExchangeTemplateList, ItemsByOrganisationType) {
    const QStringList uo = TemplateList(QStringLiteral("УО"), QString());
    ASSERT_EQ(uo.size(), 7);
    EXPECT_EQ(uo[0], QStringLiteral("Шаблон импорт сведений о ЖД-УО-11.5.0.5.xlsx"));
    EXPECT_EQ(uo[6], QStringLiteral("Шаблон загрузки информации о внесении платы исполнителем услуг-11.7.0.8.xlsx"));
    const QStringList withPd = TemplateList(QStringLiteral("РСО"), QStringLiteral("ПД-13.1.0.3.xlsx"));
    ASSERT_EQ(withPd.size(), 8);
    EXPECT_EQ(withPd[1], QStringLiteral("Шаблон импорт сведений о МКД-РСО-РОКР-11.1.0.2.xlsx"));
    EXPECT_EQ(withPd[7], QStringLiteral("ПД-13.1.0.3.xlsx"));
    EXPECT_EQ(TemplateList(QStringLiteral("ОМС"), QStringLiteral("ПД.xlsx")),
              (QStringList{QStringLiteral("Шаблон импорт сведений о ЖД-ОМС-10.0.2.1.xlsx"),
                           QStringLiteral("Шаблон импорт сведений о МКД-ОМС-10.0.2.1.xlsx")}));
    EXPECT_EQ(AccountKindOf(QStringLiteral("РСО")), QStringLiteral("ЛС РСО"));
    EXPECT_EQ(AccountKindOf(QStringLiteral("ОМС")), QStringLiteral("ЛС ОГВ/ОМС"));
}

TEST(ExchangeTemplateList, ExportMonthIsTheMonthBeforeTheWorkingMonth) {
    const struct {
        int year, month, wantYear, wantMonth;
    } cases[] = {{2026, 3, 2026, 2}, {2026, 1, 2025, 12}, {2026, 12, 2026, 11}};
    for (const auto& c : cases) {
        int y = 0, m = 0;
        ExportMonth(tdt::EncodeDate(c.year, c.month, 1), y, m);
        EXPECT_EQ(y * 100 + m, c.wantYear * 100 + c.wantMonth) << c.year << "-" << c.month;
    }
}

TEST_F(ImportGisTest, OpensByCommandOnceWithTheExportMonthAndOkFollowsTheSelection) {
    TFormImportGIS* w = OpenByCommand();
    ASSERT_TRUE(w);
    EXPECT_EQ(OpenByCommand(), w);  // brought forward, not opened twice
    int windows = 0;
    for (QWidget* x : QApplication::allWidgets()) windows += qobject_cast<TFormImportGIS*>(x) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Передача/прием данных в/из систему ГИС ЖКХ"));
    EXPECT_EQ(Child<QComboBox>(w, "ComboBoxMonth")->currentText(), QStringLiteral("Февраль"));
    EXPECT_EQ(Child<QSpinBox>(w, "JvSpinEditYear")->value(), 2026);
    EXPECT_EQ(Child<QListWidget>(w, "JvListBoxOut")->count(), 7);
    EXPECT_TRUE(Child<QCheckBox>(w, "CheckBoxNew")->isChecked());
    EXPECT_EQ(Child<QComboBox>(w, "USLUGA")->currentData().toInt(), 36);
    EXPECT_EQ(Child<QLineEdit>(w, "JvDirectoryEditOut")->text(), QDir(folder.path()).filePath(QStringLiteral("GisOut/")));
    QPushButton* ok = Child<QPushButton>(w, "BitBtn1");
    EXPECT_FALSE(ok->isEnabled());
    Select(w, 2);
    EXPECT_TRUE(ok->isEnabled());
    // capital repair on its own receipt unlocks the receipt and account kinds
    EXPECT_FALSE(Child<QComboBox>(w, "cbPD")->isEnabled());
    Child<QComboBox>(w, "cbKapRem")->setCurrentIndex(1);
    EXPECT_TRUE(Child<QComboBox>(w, "cbPD")->isEnabled());

    w->resize(900, 620);
    auto* tabs = Child<QTabWidget>(w, "RzPageControl1");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        w->grab().save(QDir::temp().filePath(QStringLiteral("importgis_tab%1.png").arg(i)));
    }
}

TEST_F(ImportGisTest, ARunStoresTheSevenOptionsAndEndsWithNoDocuments) {
    testing_support::WriteExportTemplate(testing_support::ExportTemplate::Accounts, TemplateFolder());  // no accounts
    TFormImportGIS* w = OpenByCommand();
    ASSERT_TRUE(w);
    Child<QSpinBox>(w, "JvSpinEditPD")->setValue(250);
    auto* service = Child<QComboBox>(w, "USLUGA");
    service->setCurrentIndex(service->findData(5));
    Child<QCheckBox>(w, "cbMOP")->setChecked(true);
    Child<QComboBox>(w, "cbKapRem")->setCurrentIndex(1);
    Select(w, 2);
    // While it runs, the status bar names the template.
    QString duringRun;
    const auto shown = w->Model().ShowProgress;
    w->Model().ShowProgress = [&](bool on) {
        shown(on);
        if (on) duringRun = Child<QLabel>(w, "StatusText")->text();
    };
    Child<QPushButton>(w, "BitBtn1")->click();
    EXPECT_EQ(duringRun, w->Model().Templates.value(2));
    EXPECT_EQ(messages.Texts(), QStringList{kNoDocuments});
    EXPECT_TRUE(protocols.empty());
    EXPECT_EQ(Value(QStringLiteral("select concat_ws(',',`maxpd`,`varkr`,`servkr`,`noservnul`,`gismop`,`gispayins`,"
                                   "`gisallpay`) from `setup` where `id`=1")),
              QStringLiteral("250,1,5,0,1,0,0"));
    EXPECT_EQ(w->Model().Period, QStringLiteral("202602"));
    EXPECT_EQ(w->Model().PeriodText, QStringLiteral("02.2026"));
    EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/GisOut")).exists());
    EXPECT_TRUE(Child<QPushButton>(w, "BitBtn1")->isEnabled());

    QPointer<TFormImportGIS> closed = w;
    w->CloseWindow();
    Settle();
    ASSERT_TRUE(closed.isNull());
    TFormImportGIS* again = OpenByCommand();
    ASSERT_TRUE(again);
    EXPECT_EQ(Child<QSpinBox>(again, "JvSpinEditPD")->value(), 250);
    EXPECT_EQ(Child<QComboBox>(again, "USLUGA")->currentData().toInt(), 5);
    EXPECT_TRUE(Child<QCheckBox>(again, "cbMOP")->isChecked());
    EXPECT_EQ(Child<QComboBox>(again, "cbKapRem")->currentIndex(), 1);
}

TEST_F(ImportGisTest, OneRequisiteEntryGoesOnToTheHouseChecksAndTwoStop) {
    Sql({"update `org` set `rs1`='' where `id`=1", "update `houses` set `fias`='' where `id`=1"});
    TFormImportGIS* w = OpenByCommand();
    Select(w, 1);  // apartment buildings
    w->RunExport();
    ASSERT_EQ(protocols.size(), 1u);
    EXPECT_EQ(ProtocolErrors(), (QStringList{QStringLiteral("В данных организации не указан РС - расчетный счет"),
                                             QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"FIAS\"")}));
    EXPECT_TRUE(messages.Texts().isEmpty());

    Sql({"update `bank` set `bik`=''"});
    w->Model().Prepare();
    w->RunExport();
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(ProtocolErrors(), (QStringList{QStringLiteral("В данных организации не указан БИК"),
                                             QStringLiteral("В данных организации не указан РС - расчетный счет")}));
    EXPECT_TRUE(Child<QPushButton>(w, "BitBtn1")->isEnabled());
}

TEST_F(ImportGisTest, LocalAuthorityTemplatesAreRefusedBeforeAnyCheck) {
    form.Settings.insert(QStringLiteral("setup.type_org"), QStringLiteral("ОМС"));
    Sql({"update `org` set `rs1`='' where `id`=1"});
    TFormImportGIS* w = OpenByCommand();
    ASSERT_EQ(Child<QListWidget>(w, "JvListBoxOut")->count(), 2);
    Child<QSpinBox>(w, "JvSpinEditPD")->setValue(77);
    Select(w, 1);
    w->RunExport();
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Выгрузка по шаблону \"Шаблон импорт сведений о МКД-ОМС-10.0.2.1.xlsx\" в этой "
                                         "версии программы не выполняется.")});
    EXPECT_TRUE(protocols.empty());
    EXPECT_EQ(Value(QStringLiteral("select `maxpd` from `setup` where `id`=1")), QStringLiteral("0"));
}

TEST_F(ImportGisTest, AMissingOutputFolderIsAskedForAndAFailingExportIsCaught) {
    TFormImportGIS* w = OpenByCommand();
    const QString missing = folder.path() + QStringLiteral("/nowhere");
    Child<QLineEdit>(w, "JvDirectoryEditOut")->setText(missing);
    const QString chosen = folder.path() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);
    dialogs.answers.push_back(chosen);
    // An export whose template is a text file with a template's name.
    QDir().mkpath(TemplateFolder());
    QFile fake(TemplateFolder() + TemplateList(QStringLiteral("УО"), QString())[2]);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("text");
    fake.close();
    bool opened = true;
    w->Model().Dispatcher.Set(TGisExport::Accounts, [&opened](TExportRun& run) {
        auto book = run.Model.OpenTemplate(run.Options.TemplateItem, true);
        opened = book != nullptr;
    });
    bool okDuringRun = true, progressDuringRun = false;
    w->Model().Dispatcher.Set(TGisExport::Payments, [&, w](TExportRun&) {
        okDuringRun = Child<QPushButton>(w, "BitBtn1")->isEnabled();
        progressDuringRun = !Child<QWidget>(w, "ProgressBar")->isHidden();
        throw std::runtime_error("workbook layer failed");
    });
    Select(w, 2);
    w->RunExport();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].Caption, QStringLiteral("Выбрать папку"));
    EXPECT_EQ(w->Model().OutputFolder, chosen + QLatin1Char('/'));
    EXPECT_FALSE(opened);
    ASSERT_GE(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Не удалось открыть шаблон"))) << messages.Texts()[0].toStdString();
    EXPECT_TRUE(QDir(chosen).entryList(QDir::Files).isEmpty());

    messages.Clear();
    Select(w, 6);
    w->RunExport();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("workbook layer failed")});
    EXPECT_FALSE(okDuringRun);
    EXPECT_TRUE(progressDuringRun);
    EXPECT_TRUE(Child<QPushButton>(w, "BitBtn1")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(w, "ProgressBar")->isHidden());

    // A missing template opens nothing.
    messages.Clear();
    EXPECT_FALSE(w->Model().OpenTemplate(QStringLiteral("Нет такого.xlsx"), true));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Нет шаблона \"") + TemplateFolder() +
                                            QStringLiteral("Нет такого.xlsx\"!!!")});
}

TEST_F(ImportGisTest, ARefusedSettingsUpdateIsReportedAndTheRunGoesOn) {
    Sql({"alter table `setup` drop column `gisallpay`"});
    testing_support::WriteExportTemplate(testing_support::ExportTemplate::Accounts, TemplateFolder());  // no accounts
    TFormImportGIS* w = OpenByCommand();
    Child<QSpinBox>(w, "JvSpinEditPD")->setValue(9);
    Select(w, 2);
    w->RunExport();
    const QStringList texts = messages.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Не удалось сохранить настройки обмена в таблице \"setup\": ")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], kNoDocuments);
    // one statement: none of the seven values is written
    EXPECT_EQ(Value(QStringLiteral("select `maxpd` from `setup` where `id`=1")), QStringLiteral("0"));
    EXPECT_NE(form.Settings.value(QStringLiteral("setup.maxpd")).toInt(), 9);
}

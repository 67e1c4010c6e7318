// The exchange window: its template lists and export month, opening through the command, the stored options, the
// run's stops and closing messages, the checks before an export, and the failures of the workbook layer.
#include "importgis_fixture.h"

#include "exchange/pre_export_checks.h"
#include "export_books.h"
#include "support/exchange_books.h"

#include <QFile>
#include <QPointer>

using namespace exchange;

// Checks the exchange window from its pure rules up to whole runs. The first two tests call the
// list and month functions directly; the others open the real window, set fields, select a
// template by its position and start a run. Outcomes are read from the recorded messages and
// protocols, the `setup` table and the window's model. Positions refer to the seven-item "УО"
// list: 1 is the apartment buildings, 2 the accounts and 6 the payments. Some tests replace an
// export handler in the model's dispatcher to look at the window in the middle of a run.
TEST(ExchangeTemplateList, ItemsByOrganisationType) {
    const QStringList uo = TemplateList(QStringLiteral("УО"), QString());
    ASSERT_EQ(uo.size(), 7);
    EXPECT_EQ(uo[0], QStringLiteral("Шаблон импорт сведений о ЖД-УО-11.5.0.5.xlsx"));
    EXPECT_EQ(uo[6], QStringLiteral("Шаблон загрузки информации о внесении платы исполнителем услуг-11.7.0.8.xlsx"));
    // A non-empty second argument is appended as the last item, index 7 after the seven fixed
    // ones. The "ОМС" list below gets the same kind of argument and still has only its two items.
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
    // January is the case that must also step the year back: 2026-01 gives 2025-12.
    const struct {
        int year, month, wantYear, wantMonth;
    } cases[] = {{2026, 3, 2026, 2}, {2026, 1, 2025, 12}, {2026, 12, 2026, 11}};
    for (const auto& c : cases) {
        int y = 0, m = 0;
        ExportMonth(tdt::EncodeDate(c.year, c.month, 1), y, m);
        // Year and month are compared as one number, e.g. 2026 * 100 + 2 = 202602. The zeros set
        // before the call make an output that was never filled show up.
        EXPECT_EQ(y * 100 + m, c.wantYear * 100 + c.wantMonth) << c.year << "-" << c.month;
    }
}

TEST_F(ImportGisTest, OpensByCommandOnceWithTheExportMonthAndOkFollowsTheSelection) {
    TFormImportGIS* w = OpenByCommand();
    ASSERT_TRUE(w);
    // The pointer comparison alone would not reveal a second window, because OpenByCommand returns
    // just one match; hence the count over all widgets below.
    EXPECT_EQ(OpenByCommand(), w);  // brought forward, not opened twice
    int windows = 0;
    for (QWidget* x : QApplication::allWidgets()) windows += qobject_cast<TFormImportGIS*>(x) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Передача/прием данных в/из систему ГИС ЖКХ"));
    // The fixture's working month is March 2026, so the window proposes February.
    EXPECT_EQ(w->ChoiceText("Month"), QStringLiteral("Февраль"));
    EXPECT_EQ(w->FieldValue("Year").toInt(), 2026);
    EXPECT_EQ(w->TemplateItems().size(), 7);
    EXPECT_TRUE(w->FieldValue("OnlyNew").toBool());
    // 36 is the id of the service "Капремонт" in the fixture's data.
    EXPECT_EQ(w->ChoiceData("ServKr").toInt(), 36);
    EXPECT_EQ(w->FieldValue("OutputFolder").toString(), QDir(folder.path()).filePath(QStringLiteral("GisOut/")));
    // Without a selected template there is nothing to run, so OK stays disabled until Select.
    EXPECT_FALSE(w->OkEnabled());
    Select(w, 2);
    EXPECT_TRUE(w->OkEnabled());
    // capital repair on its own receipt unlocks the receipt and account kinds
    EXPECT_FALSE(w->FieldEnabled("ReceiptKind"));
    w->SetFieldValue("VarKr", 1);
    EXPECT_TRUE(w->FieldEnabled("ReceiptKind"));

    // Shows every page once at a smaller size and leaves a picture of each in the system's
    // temporary folder, not in the fixture's own. The result of save is not checked, so a picture
    // that cannot be written does not fail the test.
    w->resize(900, 620);
    for (int i = 0; i < w->PageCount(); ++i) {
        w->ShowPage(i);
        w->grab().save(QDir::temp().filePath(QStringLiteral("importgis_tab%1.png").arg(i)));
    }
}

TEST_F(ImportGisTest, ARunStoresTheSevenOptionsAndEndsWithNoDocuments) {
    testing_support::WriteExportTemplate(testing_support::ExportTemplate::Accounts, TemplateFolder());  // no accounts
    TFormImportGIS* w = OpenByCommand();
    ASSERT_TRUE(w);
    w->SetFieldValue("MaxPd", 250);
    ASSERT_TRUE(w->ChooseData("ServKr", 5));
    w->SetFieldValue("GisMop", true);
    w->SetFieldValue("VarKr", 1);
    Select(w, 2);
    // While it runs, the status bar names the template.
    QString duringRun;
    // The original callback is copied first and called from the replacement, so the window still
    // shows its progress. Calling it through the model instead would make the replacement call
    // itself.
    const auto shown = w->Model().ShowProgress;
    w->Model().ShowProgress = [&](bool on) {
        shown(on);
        if (on) duringRun = w->StatusText();
    };
    w->ClickOk();
    EXPECT_EQ(duringRun, w->Model().Templates.value(2));
    EXPECT_EQ(messages.Texts(), QStringList{kNoDocuments});
    EXPECT_TRUE(protocols.empty());
    // One string compares seven columns in the order of the select: 250, 1, 5, 0, 1, 0, 0.
    // concat_ws leaves out NULL values, so a column set to NULL would shorten the string and fail
    // the comparison.
    EXPECT_EQ(Value(QStringLiteral("select concat_ws(',',`maxpd`,`varkr`,`servkr`,`noservnul`,`gismop`,`gispayins`,"
                                   "`gisallpay`) from `setup` where `id`=1")),
              QStringLiteral("250,1,5,0,1,0,0"));
    EXPECT_EQ(w->Model().Period, QStringLiteral("202602"));
    EXPECT_EQ(w->Model().PeriodText, QStringLiteral("02.2026"));
    EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/GisOut")).exists());
    EXPECT_TRUE(w->OkEnabled());

    // QPointer becomes null when the window is destroyed. That proves the next command builds a
    // new window, whose values come from storage and not from the old fields.
    QPointer<TFormImportGIS> closed = w;
    w->CloseWindow();
    Settle();
    ASSERT_TRUE(closed.isNull());
    TFormImportGIS* again = OpenByCommand();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->FieldValue("MaxPd").toInt(), 250);
    EXPECT_EQ(again->ChoiceData("ServKr").toInt(), 5);
    EXPECT_TRUE(again->FieldValue("GisMop").toBool());
    EXPECT_EQ(again->FieldValue("VarKr").toInt(), 1);
}

TEST_F(ImportGisTest, OneRequisiteEntryGoesOnToTheHouseChecksAndTwoStop) {
    // One blank in the organisation's data and one in house 1. House 2 keeps its FIAS value and
    // therefore adds no line.
    Sql({"update `org` set `rs1`='' where `id`=1", "update `houses` set `fias`='' where `id`=1"});
    TFormImportGIS* w = OpenByCommand();
    Select(w, 1);  // apartment buildings
    w->RunExport();
    ASSERT_EQ(protocols.size(), 1u);
    EXPECT_EQ(ProtocolErrors(), (QStringList{QStringLiteral("В данных организации не указан РС - расчетный счет"),
                                             QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"FIAS\"")}));
    EXPECT_TRUE(messages.Texts().isEmpty());

    // The account number is still blank, so there are now two requisite errors. House 1 still
    // lacks its FIAS value too, but its line must no longer appear, because two requisite errors
    // end the checks.
    Sql({"update `bank` set `bik`=''"});
    // The base was changed behind the open window, so the model is prepared again before the
    // second run.
    ASSERT_TRUE(w->Model().Prepare().Ok());
    w->RunExport();
    // ProtocolErrors reads the last protocol, so the count must first show that the second run
    // produced its own.
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(ProtocolErrors(), (QStringList{QStringLiteral("В данных организации не указан БИК"),
                                             QStringLiteral("В данных организации не указан РС - расчетный счет")}));
    EXPECT_TRUE(w->OkEnabled());
}

TEST_F(ImportGisTest, LocalAuthorityTemplatesAreRefusedBeforeAnyCheck) {
    // Set before the window opens, because the template list depends on the organisation type.
    form.SetSetting(QStringLiteral("setup.type_org"), QStringLiteral("ОМС"));
    // A blank that the checks would report; the empty protocol list below shows that the refusal
    // came before them.
    Sql({"update `org` set `rs1`='' where `id`=1"});
    TFormImportGIS* w = OpenByCommand();
    ASSERT_EQ(w->TemplateItems().size(), 2);
    w->SetFieldValue("MaxPd", 77);
    Select(w, 1);
    w->RunExport();
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Выгрузка по шаблону \"Шаблон импорт сведений о МКД-ОМС-10.0.2.1.xlsx\" в этой "
                                         "версии программы не выполняется.")});
    EXPECT_TRUE(protocols.empty());
    // 77 was entered but 0 is still stored: a refused template does not save the options either.
    EXPECT_EQ(Value(QStringLiteral("select `maxpd` from `setup` where `id`=1")), QStringLiteral("0"));
}

TEST_F(ImportGisTest, AMissingOutputFolderIsAskedForAndAFailingExportIsCaught) {
    TFormImportGIS* w = OpenByCommand();
    const QString missing = folder.path() + QStringLiteral("/nowhere");
    w->SetFieldValue("OutputFolder", missing);
    const QString chosen = folder.path() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);
    // The answer is queued before the run, which asks for a folder because the entered one does
    // not exist.
    dialogs.answers.push_back(chosen);
    // An export whose template is a text file with a template's name.
    QDir().mkpath(TemplateFolder());
    // The name is the right one for item 2, so the file is found and it is the opening that fails,
    // not the search for it.
    QFile fake(TemplateFolder() + TemplateList(QStringLiteral("УО"), QString())[2]);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("text");
    fake.close();
    // Starts as true, so the later false proves both that the handler ran and that OpenTemplate
    // returned null.
    bool opened = true;
    w->Model().Dispatcher.Set(TGisExport::Accounts, [&opened](TExportRun& run) {
        auto book = run.Model.OpenTemplate(run.Options.TemplateItem, true);
        opened = book != nullptr;
    });
    // Both flags start opposite to the expected values, so a handler that never ran would fail the
    // checks.
    bool okDuringRun = true, progressDuringRun = false;
    w->Model().Dispatcher.Set(TGisExport::Payments, [&, w](TExportRun&) {
        okDuringRun = w->OkEnabled();
        progressDuringRun = w->ProgressShown();
        throw std::runtime_error("workbook layer failed");
    });
    Select(w, 2);
    w->RunExport();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].Caption, QStringLiteral("Выбрать папку"));
    // The chosen folder is stored with a closing slash, as file names are appended to it directly.
    EXPECT_EQ(w->Model().OutputFolder, chosen + QLatin1Char('/'));
    EXPECT_FALSE(opened);
    ASSERT_GE(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Не удалось открыть шаблон"))) << messages.Texts()[0].toStdString();
    EXPECT_TRUE(QDir(chosen).entryList(QDir::Files).isEmpty());

    messages.Clear();
    Select(w, 6);
    w->RunExport();
    // The handler's exception does not leave RunExport; its text becomes the only message of this
    // run.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("workbook layer failed")});
    EXPECT_FALSE(okDuringRun);
    EXPECT_TRUE(progressDuringRun);
    // The button and the progress display must return to their idle state after an exception as
    // well.
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_FALSE(w->ProgressShown());

    // A missing template opens nothing.
    messages.Clear();
    // Called on the model directly, outside a run: the error waits as a notice until TakeNotices
    // collects it.
    EXPECT_FALSE(w->Model().OpenTemplate(QStringLiteral("Нет такого.xlsx"), true));
    EXPECT_TRUE(messages.Texts().isEmpty()) << "the model shows nothing";
    const std::vector<TGisNotice> notices = w->Model().TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Error);
    EXPECT_EQ(notices[0].Text, QStringLiteral("Нет шаблона \"") + TemplateFolder() + QStringLiteral("Нет такого.xlsx\"!!!"));
}

TEST_F(ImportGisTest, ARefusedSettingsUpdateIsReportedAndTheRunGoesOn) {
    // Without this column the update of the options fails in the database, while the rest of the
    // run can still work.
    Sql({"alter table `setup` drop column `gisallpay`"});
    testing_support::WriteExportTemplate(testing_support::ExportTemplate::Accounts, TemplateFolder());  // no accounts
    TFormImportGIS* w = OpenByCommand();
    w->SetFieldValue("MaxPd", 9);
    Select(w, 2);
    w->RunExport();
    const QStringList texts = messages.Texts();
    // The order matters: first the failed saving, then the normal closing message, which shows
    // that the run went on to its end.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Не удалось сохранить настройки обмена в таблице \"setup\": ")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], kNoDocuments);
    // one statement: none of the seven values is written
    EXPECT_EQ(Value(QStringLiteral("select `maxpd` from `setup` where `id`=1")), QStringLiteral("0"));
    // The setting held in memory must not take the 9 either, or it would differ from the stored
    // row.
    EXPECT_NE(form.Setting(QStringLiteral("setup.maxpd")).toInt(), 9);
}

// The houses, accounts, payments and readings exports run through the exchange window on a small base: what each
// writes where, the rows each leaves out, the protocol of accounts without an entrance, the refused templates, the
// untouched parts of a template, and what LibreOffice reads back.
#include "importgis_fixture.h"

#include "exchange/data_exports.h"
#include "exchange/exchange_workbook.h"
#include "export_books.h"
#include "platform/xlsx/package.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace exchange;
using testing_support::ExportTemplate;
using testing_support::WriteExportTemplate;

// Each test seeds the base in the constructor, writes a template, runs the export through the
// window, then reopens the saved file and compares its cells. Expected rows depend on exact seed
// values, so changing a seeded row can shift results in several tests at once. The seed mixes rows
// that belong in an export with near misses: a closed account, a house kept out, an ended meter,
// payments just outside the month.
class DataExportsTest : public ImportGisTest {
protected:
    // Expected rows repeat these two settings: 71701000 as it stands, and the time zone choice 2
    // as Europe/Moscow. The seed runs before any window is opened, so each test starts from the
    // same houses, accounts and meters.
    DataExportsTest() {
        form.SetSetting(QStringLiteral("setup.oktmo"), QStringLiteral("71701000"));
        form.SetSetting(QStringLiteral("setup.olson"), 2);
        // 1 an apartment building, 2 a dwelling house, 3 an apartment building outside the calculation without a
        // cadastral number or entrances, 4 a house kept out of the exchange.
        Sql({"update `houses` set `datp`='1964-05-01', `sob_home`=54.3, `state`=0, `koledown`=0 where `id`=1",
             "update `houses` set `datp`='1987-01-01', `sob_home`=120.5, `state`=2, `kole`=2, `culture`=1 where `id`=2",
             "insert into `houses` (`id`,`street`,`home`,`typebuild`,`flras`,`fias`,`kole`,`kolp`,`koledown`,`state`) "
             "values (3,'ул. Полевая',1,2,0,'f-3',3,0,2,1),(4,'ул. Речная',5,3,1,'',1,1,0,1)",
             "update `houses` set `nogis`=1 where `id`=4",
             "insert into `accounts` (`id`,`code`,`addres`,`flat`,`flat_alpha`,`entrance`,`housing_is`,`propflat`,`common`,"
             "`s3`,`space_total`,`space_living`,`space_heated`,`num_act`,`priv_is`,`last_name`,`first_name`,`middle_name`,"
             "`accgis`,`accgisjku`,`accgis2`,`accgisjku2`,`close_is`) values "
             "(1,'0001',1,1,'',1,1,0,0,0,54.3,30.1,0,3,1,'Иванов','Иван','Иванович','AG1','JK1','AK1','JKK1',0),"
             "(2,'0002',1,2,'б',0,1,2,0,0,40,20,38.5,1,0,'Петрова','Анна','Сергеевна','','JK2','','',0),"
             "(3,'0003',1,0,'',1,0,3,1,12.25,15.5,0,0,0,0,'ООО Магазин','','','','JK3','','',0),"
             "(4,'0004',3,1,'',0,1,1,0,0,60,40,0,2,0,'Сидоров','Олег','Ильич','AG4','JK4','','',0),"
             "(5,'0005',2,1,'',1,1,1,0,0,80,50,0,4,0,'Котова','Вера','','AG5','JK5','','',0),"
             "(6,'0006',1,5,'',1,1,1,0,0,30,20,0,1,0,'Закрытый','','','AG6','JK6','','',1),"
             "(7,'0007',4,1,'',1,1,1,0,0,70,45,0,2,0,'Речной','','','AG7','JK7','','',0)",
             "insert into `registered` (`idowner`,`last_name`,`first_name`,`middle_name`,`snils`) values "
             "(1,'ИВАНОВ','ИВАН','ИВАНОВИЧ','111-111-111 11'),(1,'Иванова','Мария','Петровна','333-333-333 33'),"
             "(1,'Иванов','Иван','Иванович','222-222-222 22'),(2,'Петров','Пётр','Ильич','444-444-444 44')",
             "insert into `pay` (`id`,`idowner`,`date`,`sum`,`place`) values "
             "(1,1,'2026-02-05 10:00:00',1500.50,0),(2,2,'2026-02-10 09:00:00',200,3),(3,7,'2026-02-11 09:00:00',300,0),"
             "(4,4,'2026-02-12 09:00:00',400,0),(5,1,'2026-03-01 00:00:00',999,0),(6,1,'2026-01-31 23:59:00',888,0),"
             "(7,999,'2026-02-20 12:00:00',50,0)",
             "insert into `counters` (`id`,`idowner`,`service`,`number`,`accgispu`,`date_end`) values "
             "(1,1,5,1,'PU-1','0000-00-00'),(2,2,5,1,'','0000-00-00'),(3,2,5,2,'PU-3','0000-00-00'),"
             "(4,4,5,1,'PU-4','0000-00-00'),(5,1,5,2,'PU-5','2025-12-31'),(6,7,5,1,'PU-7','0000-00-00')",
             "insert into `countersval` (`idowner`,`date_month`,`date_in`,`value`) values "
             "(1,'202602','2026-02-25',14),(1,'202602','2026-02-20',12.5),(1,'202601','2026-01-20',10),"
             "(2,'202602','2026-02-20',20),(3,'202602','2026-02-20',0),(4,'202602','2026-02-21',7),"
             "(5,'202602','2026-02-20',3),(6,'202602','2026-02-20',9)",
             "insert into `countershome` (`id`,`idowner`,`service`,`number`,`accgispu`) values "
             "(1,1,5,1,'OD-1'),(2,3,5,1,'OD-3'),(3,4,5,1,'OD-4')",
             "insert into `countersvalhome` (`idowner`,`date_month`,`date_in`,`value`) values "
             "(1,'202602','2026-02-26',1234.567),(2,'202602','2026-02-26',50),(3,'202602','2026-02-26',5)"});
    }

    QString OrgType() const { return form.Setting(QStringLiteral("setup.type_org")).toString(); }
    // The list is built from the current organisation type at every call, so a test that switches
    // `setup.type_org` must do so before asking for a name or path; the same index can then name
    // another file.
    QString Item(int index) const { return TemplateList(OrgType(), QString()).at(index); }
    // Outputs keep the template's file name and differ from it by folder alone, GisOut in place of
    // Gis, so a test can look at both files after a run.
    QString OutputPath(int index) const { return TemplateFolder().replace(QStringLiteral("/Gis/"), QStringLiteral("/GisOut/")) + Item(index); }

    // Writes the template, opens the window, lets `set` adjust the controls, runs the export; the window.
    TFormImportGIS* Run(ExportTemplate kind, const std::function<void(TFormImportGIS*)>& set = {}) {
        // The template has to be on disk before the export starts, and in the folder of the
        // organisation type set at that moment. Tests that swap a dispatcher handler repeat these
        // steps by hand, because the handler must be set between opening the window and running.
        WriteExportTemplate(kind, TemplateFolder(), OrgType());
        TFormImportGIS* w = OpenByCommand();
        // ASSERT_ macros need a function returning void, so a missing window is reported by an
        // exception, which ends the test as failed before the null pointer is used.
        if (!w) throw std::runtime_error("no exchange window");
        if (set) set(w);
        Select(w, testing_support::TemplateIndexOf(kind));
        w->RunExport();
        return w;
    }
    std::unique_ptr<xlsx::Workbook> Output(ExportTemplate kind) const {
        const QString path = OutputPath(testing_support::TemplateIndexOf(kind));
        // The book is read back from disk, so the checks see what was saved and not what the
        // export held in memory. Null means no file was written, which the tests of stopped
        // exports rely on.
        return QFile::exists(path) ? xlsx::Workbook::Open(path) : nullptr;
    }
    static QString T(const xlsx::Worksheet* sheet, const char* reference) {
        return CellText(sheet->Value(QLatin1String(reference)), QLatin1Char(','));
    }
    // The texts of a row's cells from column A, joined by "|".
    static QString Row(const xlsx::Worksheet* sheet, int row, int columns) {
        // `row` counts from 1 as in a spreadsheet, while Value(row, column) counts from 0, hence
        // the row - 1. Empty cells still give an empty piece between the bars, so a value that
        // moved to the next column fails the comparison.
        QStringList cells;
        for (int c = 0; c < columns; ++c) cells << CellText(sheet->Value(row - 1, c), QLatin1Char(','));
        return cells.join(QLatin1Char('|'));
    }
    // Gives the 1-based number of the last row with text in column A, header rows included, or 0
    // for a blank sheet. Gaps do not stop the search, but content in other columns or below row
    // 200 goes unnoticed.
    static int LastRow(const xlsx::Worksheet* sheet) {
        int last = 0;
        for (int r = 0; r < 200; ++r)
            if (!CellText(sheet->Value(r, 0), QLatin1Char(',')).isEmpty()) last = r + 1;
        return last;
    }
};

// Sheets with two header rows start their data at row 3, so a last row of 3 means exactly one
// record. House 1 is the one house left: 3 falls to the calculated filter and 4 is kept out of the
// exchange.
TEST_F(DataExportsTest, ApartmentBuildingsOfAManagementOrganisation) {
    // Only calculated houses: house 3 is neither checked nor listed, but its account is a premise all the same.
    TFormImportGIS* w = Run(ExportTemplate::ApartmentHousesUo, [](TFormImportGIS* w) { w->SetFieldValue("OnlyCalculated", true); });
    EXPECT_EQ(w->Model().DocumentCount, 1);
    ASSERT_EQ(protocols.size(), 1u);
    const auto& entry = w->Model().Errors.Entries().at(0);
    EXPECT_EQ(entry.Error, QStringLiteral("В справочнике л/с не заполнен номер подъезда"));
    EXPECT_EQ(entry.Action, QStringLiteral("Заполнить поле"));
    // Both accounts have entrance 0. They share one entry that joins their codes and counts them,
    // instead of making an entry each; 0004 is reported although its house 3 is filtered out.
    EXPECT_EQ(entry.Objects, QStringLiteral("0002, 0004"));
    EXPECT_EQ(entry.Count, 2);
    ASSERT_EQ(messages.Texts().size(), 1);
    // Missing entrances do not stop the export: the box tells of errors, yet the file is written
    // and checked below.
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Шаблон сформирован с ОШИБКАМИ!!!")));

    auto book = Output(ExportTemplate::ApartmentHousesUo);
    ASSERT_TRUE(book);
    const xlsx::Worksheet* s1 = book->Sheet(0);
    EXPECT_EQ(Row(s1, 3, 12), QStringLiteral("УЛ. ЛЕСНАЯ 7а|f-1|71701000|Исправный|54,3000|1964|5|1||Europe/Moscow|Нет|66:01"));
    // The area is stored as text with four decimals, 54.3 becoming "54,3000", while the year taken
    // from 1964-05-01 is a real number. Row() would show both the same way, so the kinds are
    // checked apart.
    EXPECT_EQ(s1->Value(QStringLiteral("E3")).kind, xlsx::CellKind::Text);
    EXPECT_EQ(s1->Value(QStringLiteral("F3")).kind, xlsx::CellKind::Number);
    // NumberFormat takes zero-based indices, so (2, 5) is cell F3.
    EXPECT_EQ(s1->NumberFormat(2, 5), QStringLiteral("0"));
    EXPECT_EQ(LastRow(s1), 3);
    const xlsx::Worksheet* s7 = book->Sheet(6);
    ASSERT_EQ(LastRow(s7), 6);  // four entrances
    // Row r carries entrance r - 2: row 3 has entrance 1 and row 6 entrance 4. The storey count
    // and build date repeat on every entrance row of the house.
    for (int r = 3; r <= 6; ++r)
        EXPECT_EQ(Row(s7, r, 4), QStringLiteral("УЛ. ЛЕСНАЯ 7а|%1|5|01.05.1964").arg(r - 2));
    EXPECT_EQ(s7->Value(QStringLiteral("D3")).kind, xlsx::CellKind::Date);
    EXPECT_EQ(s7->NumberFormat(2, 3), kDateFormatCode);
    const xlsx::Worksheet* s10 = book->Sheet(9);
    EXPECT_EQ(Row(s10, 3, 7), QStringLiteral("УЛ. ЛЕСНАЯ 7а|1|1|Отдельная квартира|54,3|30,1|66:01"));  // PROPFLAT 0 as 1
    // The flat number and its letter join into "2б", and an entrance of 0 is written as 0 even
    // though the protocol complains about it.
    EXPECT_EQ(Row(s10, 4, 7), QStringLiteral("УЛ. ЛЕСНАЯ 7а|2б|0|Комната в коммунальной квартире|40|20|66:01"));
    // The account of house 3, which has no row on the first sheet. Its empty cadastral number is
    // written as "нет" here, not left blank.
    EXPECT_EQ(Row(s10, 5, 7), QStringLiteral("УЛ. ПОЛЕВАЯ 1|1|0|Отдельная квартира|60|40|нет"));
    EXPECT_EQ(LastRow(s10), 5);  // the closed account and the dwelling houses' accounts are not there
    const xlsx::Worksheet* s5 = book->Sheet(4);
    // Account 0003 is the non-residential one. This layout takes its area from `space_total`,
    // 15.5, and not from `s3`, 12.25; the supplier layout does the reverse.
    EXPECT_EQ(Row(s5, 3, 5), QStringLiteral("УЛ. ЛЕСНАЯ 7а||Да|15,5000|нет"));
    EXPECT_EQ(LastRow(s5), 3);
}

TEST_F(DataExportsTest, AnApartmentBuildingWithoutEntrancesOrBuildDateGetsNoEntranceRowsNorYear) {
    WriteExportTemplate(ExportTemplate::ApartmentHousesUo, TemplateFolder());
    TFormImportGIS* w = OpenByCommand();
    w->SetFieldValue("OnlyCalculated", true);
    // The house checks ask for entrances; the export itself meets a house without them.
    w->Model().Dispatcher.Set(TGisExport::ApartmentHouses, [this](TExportRun& run) {
        // The house is changed inside the replaced handler, so the checks that ask for entrances
        // have already passed on the old values and the export then reads the new ones. Updating
        // the base before the run would leave those checks to meet the missing entrances first.
        Sql({"update `houses` set `kolp`=0, `koledown`=3, `state`=3, `datp`='0000-00-00' where `id`=1"});
        ExportApartmentHouses(run);
    });
    Select(w, 1);
    w->RunExport();
    auto book = Output(ExportTemplate::ApartmentHousesUo);
    ASSERT_TRUE(book);
    // A zero build date leaves the year cell empty instead of writing 0 or failing, and the
    // columns after it keep their places.
    EXPECT_EQ(Row(book->Sheet(0), 3, 8), QStringLiteral("УЛ. ЛЕСНАЯ 7а|f-1|71701000|Аварийный|54,3000||5|3"));
    // Row 2 is the end of the header, so no entrance was written at all.
    EXPECT_EQ(LastRow(book->Sheet(6)), 2);
}

TEST_F(DataExportsTest, ApartmentBuildingsOfAResourceSupplierListEveryHousePastTheFilter) {
    // Set before the template is written and the window opened, since folder, file name and layout
    // all follow the organisation type.
    form.SetSetting(QStringLiteral("setup.type_org"), QStringLiteral("РСО"));
    WriteExportTemplate(ExportTemplate::ApartmentHousesRso, TemplateFolder(), OrgType());
    TFormImportGIS* w = OpenByCommand();
    // The key frame picked house 3: the houses list ignores it, the accounts follow it.
    w->Model().Dispatcher.Set(TGisExport::ApartmentHouses, [](TExportRun& run) {
        // The two selections disagree on purpose. House 1 still appearing shows that the houses
        // list ignores the first; the account of house 3 staying away shows that the premises
        // follow the second.
        run.Model.HouseSelection = QStringLiteral("`houses`.`id`=3");
        run.Model.Rows.Selection = QStringLiteral("`accounts`.`addres`=1");
        ExportApartmentHouses(run);
    });
    Select(w, 1);
    w->RunExport();
    // Accounts 0002 and 0004 still have entrance 0, but this layout raises no protocol for them.
    EXPECT_TRUE(protocols.empty());
    auto book = Output(ExportTemplate::ApartmentHousesRso);
    ASSERT_TRUE(book);
    EXPECT_EQ(Row(book->Sheet(0), 3, 5), QStringLiteral("УЛ. ЛЕСНАЯ 7а|f-1|71701000|Europe/Moscow|66:01"));
    // An empty cadastral number stays blank on this sheet, unlike the "нет" that the management
    // layout writes for a premise.
    EXPECT_EQ(Row(book->Sheet(0), 4, 5), QStringLiteral("УЛ. ПОЛЕВАЯ 1|f-3|71701000|Europe/Moscow|"));
    EXPECT_EQ(LastRow(book->Sheet(0)), 4);
    EXPECT_EQ(w->Model().DocumentCount, 2);
    // Only new accounts (no identifier yet): 0002 residential, 0003 not.
    EXPECT_EQ(Row(book->Sheet(3), 3, 5), QStringLiteral("УЛ. ЛЕСНАЯ 7а|2б|0|Комната в коммунальной квартире|66:01"));
    // Account 0002 already has `accgisjku` JK2 and is still taken as new, so it is the empty
    // `accgis` that counts. Account 0001 has AG1 and is left out.
    EXPECT_EQ(LastRow(book->Sheet(3)), 3);
    // The area here is `s3`, 12.25, of account 0003.
    EXPECT_EQ(Row(book->Sheet(1), 3, 4), QStringLiteral("УЛ. ЛЕСНАЯ 7а|0|12,2500|66:01"));
    EXPECT_EQ(LastRow(book->Sheet(1)), 3);
}

TEST_F(DataExportsTest, DwellingHousesInBothLayouts) {
    const struct {
        const char* orgType;
        ExportTemplate kind;
        int columns;
        const char* row;
    } cases[] = {
        {"УО", ExportTemplate::DwellingHousesUo, 10, "УЛ. САДОВАЯ 3|f-2|71701000|Ветхий|120,5000|1987|2|Да|Europe/Moscow|"},
        {"РСО", ExportTemplate::DwellingHousesRso, 6, "УЛ. САДОВАЯ 3|f-2|Нет|71701000|Europe/Moscow|"},
    };
    for (const auto& c : cases) {
        // The type is switched before Run, which takes the template folder and the file name from
        // it.
        form.SetSetting(QStringLiteral("setup.type_org"), QString::fromUtf8(c.orgType));
        // Messages pile up over the passes; without clearing, the check for a single message would
        // fail on the second case.
        messages.Clear();
        TFormImportGIS* w = Run(c.kind);
        auto book = Output(c.kind);
        ASSERT_TRUE(book) << c.orgType;
        EXPECT_EQ(Row(book->Sheet(0), 3, c.columns), QString::fromUtf8(c.row)) << c.orgType;
        EXPECT_EQ(LastRow(book->Sheet(0)), 3) << c.orgType;  // house 4 is kept out of the exchange
        ASSERT_EQ(messages.Texts().size(), 1);
        EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Успешное завершение операции! Обработано 1 документов")));
        w->CloseWindow();
        Settle();
    }
}

TEST_F(DataExportsTest, TemplatesThatDoNotFitAreRefusedAndWriteNothing) {
    // Fits only means that a readable workbook is put in place; its header, sheet count or first
    // sheet name may still be wrong. Missing leaves no file, and NotAWorkbook leaves plain text
    // under the workbook's name.
    enum Shape { Fits, Missing, NotAWorkbook };
    const struct {
        const char* orgType;
        ExportTemplate kind;
        bool changedHeader;
        // Each non-zero count is one sheet short of what the export writes to: 9 where the tenth
        // sheet is needed, 3 where the fourth is, 1 where accounts need two. Zero is used where
        // the fault lies elsewhere.
        int sheets;
        // When not empty, replaces the name of the first sheet. The payments case with it has an
        // unchanged header, so it shows that the name alone is enough for a refusal.
        QString firstSheet;
        Shape shape;
        const char* message;  // the start of the first message
    } cases[] = {
        {"УО", ExportTemplate::ApartmentHousesUo, false, 9, {}, Fits, "Файл не соответствует формату!!!"},
        {"РСО", ExportTemplate::ApartmentHousesRso, false, 3, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::Accounts, true, 0, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::Accounts, false, 1, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::Payments, true, 0, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::Payments, false, 0, QStringLiteral("Сведения"), Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::FlatReadings, true, 0, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::HouseReadings, true, 0, {}, Fits, "Файл не соответствует формату!!!"},
        {"УО", ExportTemplate::DwellingHousesUo, false, 0, {}, Missing, "Нет шаблона \""},
        {"УО", ExportTemplate::Payments, false, 0, {}, NotAWorkbook, "Не удалось открыть шаблон \""},
    };
    for (const auto& c : cases) {
        const int index = testing_support::TemplateIndexOf(c.kind);
        SCOPED_TRACE(index);
        form.SetSetting(QStringLiteral("setup.type_org"), QString::fromUtf8(c.orgType));
        QDir().mkpath(TemplateFolder());
        // Several cases share a file name, payments three times over, so a template left by the
        // case before would spoil the missing and the unreadable shapes.
        QFile::remove(TemplateFolder() + Item(index));
        if (c.shape == Fits) {
            auto desc = testing_support::ExportTemplateBook(c.kind, c.changedHeader, c.sheets);
            if (!c.firstSheet.isEmpty()) desc.sheets[0].name = c.firstSheet;
            testing_support::WriteBook(desc, TemplateFolder() + Item(index));
            // the output of an earlier run stays: a refused template replaces nothing
            QDir().mkpath(OutputPath(index).section(QLatin1Char('/'), 0, -2));
            // Opening for writing creates an empty file that stands for the earlier output. Its
            // size of 0 is the mark: any workbook saved over it would be larger.
            QFile old(OutputPath(index));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        } else if (c.shape == NotAWorkbook) {
            // The file object closes at the end of this block, so the text is on disk before the
            // export tries to open it.
            QFile text(TemplateFolder() + Item(index));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write("№ строки;Сумма\n");
        }
        TFormImportGIS* w = OpenByCommand();
        w->SetFieldValue("OnlyCalculated", true);  // house 3 would not pass the house checks
        // Cleared after the window is open, so that the first message checked comes from the run.
        messages.Clear();
        Select(w, index);
        w->RunExport();
        ASSERT_FALSE(messages.Texts().isEmpty());
        EXPECT_TRUE(messages.Texts()[0].startsWith(QString::fromUtf8(c.message))) << messages.Texts()[0].toStdString();
        // The refusal is followed by the ordinary no-documents message, so the user sees the cause
        // first and the outcome last.
        EXPECT_EQ(messages.Texts().last(), kNoDocuments);
        EXPECT_EQ(QFile::exists(OutputPath(index)), c.shape == Fits);
        // QFileInfo gives size 0 for a file that does not exist, so one check serves both the
        // untouched old output and the shapes that must produce none.
        EXPECT_EQ(QFileInfo(OutputPath(index)).size(), 0);  // as the earlier run left it, or none
        QFile::remove(OutputPath(index));
        w->CloseWindow();
        Settle();
    }
}

TEST_F(DataExportsTest, AccountsWithTheirHolderIdentifiersAndPremises) {
    // Builds the control setter for Run, so that the ordinary and capital-repair passes differ in
    // the account type and nothing else. The flag is captured by value because the returned
    // function outlives this call.
    const auto options = [](bool capitalRepair) {
        return [capitalRepair](TFormImportGIS* w) {
            // Most seeded accounts already have identifiers and would not count as new, so the
            // limit to new ones is lifted.
            w->SetFieldValue("OnlyNew", false);
            w->SetFieldValue("OnlyCalculated", true);  // not a filter of this export
            w->SetFieldValue("TenantColumn", true);
            w->SetFieldValue("ResidentsColumn", true);
            w->SetFieldValue("VarKr", 1);
            w->SetFieldValue("AccountType", capitalRepair ? 1 : 0);
        };
    };
    TFormImportGIS* w = Run(ExportTemplate::Accounts, options(false));
    // Accounts 0001 to 0005 and 0007: only the closed 0006 is missing. Account 0007 is listed
    // although its house 4 is kept out of the exchange, unlike in the other exports.
    EXPECT_EQ(w->Model().DocumentCount, 6);  // every open account, whatever its house
    auto book = Output(ExportTemplate::Accounts);
    ASSERT_TRUE(book);
    const xlsx::Worksheet* s1 = book->Sheet(0);
    // The insurance number is picked among three registered people by full name: the row matching
    // the holder's spelling, 222-222-222 22, is expected, not the capitalised one or that of
    // another person. The heated area is 0 in the base and comes out as the total area, 54,3000.
    EXPECT_EQ(Row(s1, 3, 22), QStringLiteral("1|0001|JK1|ЛС УО|Да|Нет|Иванов|Иван|Иванович|222-222-222 22|||||||"
                                             "|54,3000|30,1000|54,3000|3|AG1"));
    // The one person registered here is Петров, not the holder Петрова, so the number stays empty.
    // A heated area that is filled in, 38.5, is kept.
    EXPECT_EQ(Row(s1, 4, 22), QStringLiteral("2|0002|JK2|ЛС УО|Нет|Нет|Петрова|Анна|Сергеевна||||||||"
                                             "|40,0000|20,0000|38,5000|1|"));
    EXPECT_EQ(s1->Value(QStringLiteral("A3")).kind, xlsx::CellKind::Number);
    EXPECT_EQ(LastRow(s1), 8);
    const xlsx::Worksheet* s2 = book->Sheet(1);
    // Column A repeats the running number of the account on the first sheet, which ties the two
    // rows together.
    EXPECT_EQ(Row(s2, 3, 8), QStringLiteral("1|УЛ. ЛЕСНАЯ 7а|f-1|Жилое помещение|1|||100"));
    EXPECT_EQ(Row(s2, 4, 5), QStringLiteral("2|УЛ. ЛЕСНАЯ 7а|f-1|Жилое помещение|2б"));
    // A flat number of 0 on a non-residential premise is written as an empty cell.
    EXPECT_EQ(Row(s2, 5, 5), QStringLiteral("3|УЛ. ЛЕСНАЯ 7а|f-1|Нежилое помещение|"));
    EXPECT_EQ(s2->Value(QStringLiteral("H3")).kind, xlsx::CellKind::Number);
    EXPECT_EQ(s2->NumberFormat(2, 7), QStringLiteral("0"));

    // Capital-repair accounts: their own identifiers, no tenant column; then the ordinary type again.
    for (bool capitalRepair : {true, false}) {
        w->CloseWindow();
        Settle();
        // The passes reuse one output name, so the book is opened again after each run. Returning
        // to the ordinary type last shows that the capital-repair choice does not carry over.
        w = Run(ExportTemplate::Accounts, options(capitalRepair));
        book = Output(ExportTemplate::Accounts);
        ASSERT_TRUE(book);
        EXPECT_EQ(Row(book->Sheet(0), 3, 5), capitalRepair ? QStringLiteral("1|0001|JKK1|ЛС КР|")
                                                           : QStringLiteral("1|0001|JK1|ЛС УО|Да"));
        // The last column switches together with column C: `accgis2` and `accgisjku2` for capital
        // repair, `accgis` and `accgisjku` otherwise.
        EXPECT_EQ(T(book->Sheet(0), "V3"), capitalRepair ? QStringLiteral("AK1") : QStringLiteral("AG1"));
    }
}

TEST_F(DataExportsTest, MissingCapitalRepairColumnsStopTheAccountsExport) {
    const struct {
        // The drops add up: when the second case runs, the first column is already gone, so it
        // expects both errors. Swapping the cases would break the expectations.
        const char* drop;
        QStringList errors;
    } cases[] = {
        {"alter table `accounts` drop column `accgis2`", {QStringLiteral("Не нахожу поле \"ACCGIS2\" - ЛС по капремонту!!!")}},
        {"alter table `accounts` drop column `accgisjku2`",
         {QStringLiteral("Не нахожу поле \"ACCGIS2\" - ЛС по капремонту!!!"),
          QStringLiteral("Не нахожу поле \"ACCGISJKU2\" - ИдЖКУ по капремонту!!!")}},
    };
    for (const auto& c : cases) {
        Sql({c.drop});
        messages.Clear();
        TFormImportGIS* w = Run(ExportTemplate::Accounts, [](TFormImportGIS* w) {
            w->SetFieldValue("VarKr", 1);
            w->SetFieldValue("AccountType", 1);
        });
        // Only the leading messages are compared, as many as the case lists, so closing messages
        // after them are allowed.
        EXPECT_EQ(messages.Texts().mid(0, c.errors.size()), c.errors);
        EXPECT_FALSE(Output(ExportTemplate::Accounts));
        w->CloseWindow();
        Settle();
    }
}

TEST_F(DataExportsTest, PaymentsOfTheMonthPastThePlaceAndHouseFilters) {
    const struct {
        bool allPayments, onlyCalculated;
        // Payment 2 has place 3 and appears only with all payments on. Payment 3 belongs to house
        // 4, and payments 5 and 6 fall at midnight of 1 March and a minute before February.
        // Payment 7 has no matching account: it is listed with an empty identifier, but drops out
        // once the calculated filter needs a house.
        QStringList rows;
    } cases[] = {
        {false, false, {"1|1500,5|05.02.2026|||JK1", "2|400|12.02.2026|||JK4", "3|50|20.02.2026|||"}},
        {true, false, {"1|1500,5|05.02.2026|||JK1", "2|200|10.02.2026|||JK2", "3|400|12.02.2026|||JK4", "4|50|20.02.2026|||"}},
        {false, true, {"1|1500,5|05.02.2026|||JK1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        TFormImportGIS* w = Run(ExportTemplate::Payments, [&c](TFormImportGIS* w) {
            w->SetFieldValue("GisAllPay", c.allPayments);
            w->SetFieldValue("OnlyCalculated", c.onlyCalculated);
        });
        auto book = Output(ExportTemplate::Payments);
        ASSERT_TRUE(book);
        QStringList rows;
        // This layout has one header row, so data starts at row 2. Column A numbers the rows
        // written, not the payments: payment 4 is number 2 or 3 depending on the filter.
        for (int r = 2; r <= LastRow(book->Sheet(0)); ++r) rows << Row(book->Sheet(0), r, 6);
        EXPECT_EQ(rows, c.rows);
        // Payment dates are written as text, whereas the readings export writes real dates.
        EXPECT_EQ(book->Sheet(0)->Value(QStringLiteral("C2")).kind, xlsx::CellKind::Text);
        EXPECT_EQ(w->Model().DocumentCount, c.rows.size());
        w->CloseWindow();
        Settle();
    }

    // A month without payments: the template saved as it is, and the no-documents message.
    messages.Clear();
    // Nothing was paid in the fifth month. Unlike a refused template, a fitting one still yields
    // an output, holding just its header.
    Run(ExportTemplate::Payments, [](TFormImportGIS* w) { w->SetFieldValue("Month", 5); });
    EXPECT_EQ(messages.Texts(), QStringList{kNoDocuments});
    auto book = Output(ExportTemplate::Payments);
    ASSERT_TRUE(book);
    EXPECT_EQ(LastRow(book->Sheet(0)), 1);
}

TEST_F(DataExportsTest, ReadingsOfFlatMetersByAccount) {
    const struct {
        bool onlyCalculated;
        const char* separator;
        // Left out in every case are meter 2 without an identifier, meter 3 with value 0, meter 5
        // that ended in 2025, meter 6 of house 4, and the January value. The two February values
        // of meter 1 come in date order, though they were inserted the other way round.
        QStringList rows;
    } cases[] = {
        {false, ",", {"УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|12,5|||20.02.2026", "УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|14|||25.02.2026",
                      "УЛ. ПОЛЕВАЯ 1-1|PU-4|Холодная вода|7|||21.02.2026"}},
        // account rows are filtered by their house's values
        {true, ",", {"УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|12,5|||20.02.2026", "УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|14|||25.02.2026"}},
        // the exchange's separator setting
        {true, ".", {"УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|12.5|||20.02.2026", "УЛ. ЛЕСНАЯ 7а-1|PU-1|Холодная вода|14|||25.02.2026"}},
    };
    for (const auto& c : cases) {
        form.SetSetting(QString::fromLatin1(kDecimalSeparatorKey), QString::fromLatin1(c.separator));
        TFormImportGIS* w = Run(ExportTemplate::FlatReadings, [&c](TFormImportGIS* w) { w->SetFieldValue("OnlyCalculated", c.onlyCalculated); });
        auto book = Output(ExportTemplate::FlatReadings);
        ASSERT_TRUE(book);
        const xlsx::Worksheet* s = book->Sheet(0);
        QStringList rows;
        for (int r = 2; r <= LastRow(s); ++r) rows << Row(s, r, 7);
        EXPECT_EQ(rows, c.rows);
        // The value is text, so the separator is fixed at export time; that is why 12.5 keeps its
        // point although Row() passes a comma.
        EXPECT_EQ(s->Value(QStringLiteral("D2")).kind, xlsx::CellKind::Text);
        EXPECT_EQ(s->Value(QStringLiteral("G2")).kind, xlsx::CellKind::Date);
        // The cell's own format uses dashes, while Row() prints dates with dots. The dashes show
        // up when LibreOffice renders the cell, as a later test checks.
        EXPECT_EQ(s->NumberFormat(1, 6), QStringLiteral("dd-mm-yyyy"));
        EXPECT_EQ(T(s, "H1"), QStringLiteral("Статус обработки"));
        // The count is of accounts gone through, not rows written: 0001 to 0005, less 0004 when
        // only calculated houses are taken.
        EXPECT_EQ(w->Model().DocumentCount, c.onlyCalculated ? 4 : 5);  // accounts past the filter
        w->CloseWindow();
        Settle();
    }
}

TEST_F(DataExportsTest, ReadingsOfHouseMetersOverEveryHouseWhateverTheKeyFrame) {
    WriteExportTemplate(ExportTemplate::HouseReadings, TemplateFolder());
    TFormImportGIS* w = OpenByCommand();
    w->Model().Dispatcher.Set(TGisExport::HouseReadings, [](TExportRun& run) {
        // Both selections point at house 2, which has no meter of its own in the seed. Rows for
        // houses 1 and 3 therefore prove that neither selection is applied.
        run.Model.HouseSelection = QStringLiteral("`houses`.`id`=2");
        run.Model.Rows.Selection = QStringLiteral("`accounts`.`addres`=2");
        ExportReadings(run, ReadingsMode::HouseMeters);
    });
    Select(w, 5);
    w->RunExport();
    auto book = Output(ExportTemplate::HouseReadings);
    ASSERT_TRUE(book);
    // The value keeps its three decimals, 1234.567, with no rounding.
    EXPECT_EQ(Row(book->Sheet(0), 2, 7), QStringLiteral("УЛ. ЛЕСНАЯ 7а|OD-1|Холодная вода|1234,567|||26.02.2026"));
    EXPECT_EQ(Row(book->Sheet(0), 3, 4), QStringLiteral("УЛ. ПОЛЕВАЯ 1|OD-3|Холодная вода|50"));
    EXPECT_EQ(LastRow(book->Sheet(0)), 3);  // house 4 is kept out of the exchange
}

TEST_F(DataExportsTest, TheUntouchedPartsStayAndLibreOfficeReadsTheOutputs) {
    TFormImportGIS* w = Run(ExportTemplate::ApartmentHousesUo, [](TFormImportGIS* w) { w->SetFieldValue("OnlyCalculated", true); });
    w->CloseWindow();
    Settle();
    Run(ExportTemplate::FlatReadings);
    const QString houses = OutputPath(1), readings = OutputPath(4);
    ASSERT_TRUE(QFile::exists(houses));
    ASSERT_TRUE(QFile::exists(readings));

    // The template stays; the sheets not written and the hidden list are the template's, byte for byte; the merged
    // header and the list validation survive.
    xlsx::Package before, after;
    // Packages are compared below the workbook level, by the raw bytes of each part; reading cells
    // would miss a sheet that was rewritten with equal values.
    before.Open(TemplateFolder() + Item(1));
    after.Open(houses);
    for (const char* part : {"xl/worksheets/sheet2.xml", "xl/worksheets/sheet9.xml", "xl/worksheets/sheet11.xml", "_rels/.rels"})
        EXPECT_EQ(before.Read(part), after.Read(part)) << part;
    auto book = xlsx::Workbook::Open(houses);
    ASSERT_EQ(book->Sheet(0)->Merges().size(), 1u);
    // Sheet indices count from 0, so 10 is the eleventh sheet, the same one compared above as
    // sheet11.xml.
    EXPECT_TRUE(book->IsHidden(10));
    EXPECT_EQ(book->DefinedName(QStringLiteral("YesNo")), QStringLiteral("'Справочники'!$A$1:$A$2"));

    // Placed after the package checks, so those still run on a machine without LibreOffice and
    // only the reading back is skipped.
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    QString log;
    // Every sheet to a CSV file of its own.
    ASSERT_TRUE(Soffice(dir, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                        {houses, readings}, &log))
        << log.toStdString();
    // The sheets' files are joined into one text, so the checks need not know how LibreOffice
    // names each file.
    QString all;
    for (const QString& f : QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.csv")}))
        all += ReadUtf8(dir.filePath(QStringLiteral("out/") + f));
    // Values holding a decimal comma come back in quotes, since the comma also separates the
    // fields.
    EXPECT_TRUE(all.contains(QStringLiteral("УЛ. ЛЕСНАЯ 7а,f-1,71701000,Исправный,\"54,3000\",1964,5,1,,Europe/Moscow,Нет,66:01")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("УЛ. ЛЕСНАЯ 7а,4,5,01.05.1964"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("УЛ. ЛЕСНАЯ 7а-1,PU-1,Холодная вода,\"12,5\",,,20-02-2026"))) << all.toStdString();
}

// An output that cannot be written (a folder of the output's name): the failure is told, no success follows it, and
// the folder stays; a run that writes names its file in the closing box.
TEST_F(DataExportsTest, AFailedSaveIsNeverReportedAsASuccess) {
    for (const ExportTemplate kind : {ExportTemplate::DwellingHousesUo, ExportTemplate::Accounts,
                                      ExportTemplate::Payments, ExportTemplate::FlatReadings}) {
        const int index = testing_support::TemplateIndexOf(kind);
        SCOPED_TRACE(index);
        const QString output = OutputPath(index);
        // Creates a folder under the output's own name with another folder inside. Not being
        // empty, it cannot be cleared by a plain removal of an empty directory, so the save has to
        // fail.
        ASSERT_TRUE(QDir().mkpath(output + QStringLiteral("/occupied")));
        messages.Clear();
        TFormImportGIS* w = Run(kind);
        ASSERT_FALSE(messages.Texts().isEmpty());
        for (const QString& text : messages.Texts())
            EXPECT_FALSE(text.contains(QStringLiteral("Успешное завершение"))) << text.toStdString();
        // The status line is checked as well as the boxes, because a success text could remain
        // there alone.
        EXPECT_FALSE(w->Model().StatusText.contains(QStringLiteral("Успешное завершение")));
        EXPECT_TRUE(QFileInfo(output).isDir());
        // The final run below exports accounts to one of these same paths and can succeed only
        // once the blocking folder is gone.
        ASSERT_TRUE(QDir(output).removeRecursively());
        w->CloseWindow();
        Settle();
    }
    messages.Clear();
    TFormImportGIS* w = Run(ExportTemplate::Accounts);
    ASSERT_EQ(messages.Texts().size(), 1);
    // The closing box must give the file name in quotes and then the folder on the next line.
    EXPECT_TRUE(messages.Texts()[0].contains("\"" + QFileInfo(OutputPath(testing_support::TemplateIndexOf(ExportTemplate::Accounts))).fileName() + "\"\nв папке "))
        << messages.Texts()[0].toStdString();
    EXPECT_EQ(w->Model().WrittenFiles.size(), 1);
}

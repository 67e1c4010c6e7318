// The import of result workbooks: the column and row-count helpers, the address lookups as case tables, each of
// the six readers through the window's import tab, the round trip of the meter export, and bad input: a cancelled
// dialog, a file that is not a workbook, a workbook of another kind, injection-shaped cells, a failing statement
// (all or nothing) and a workbook re-saved by LibreOffice.
#include "importgis_fixture.h"

#include "exchange/exchange_workbook.h"
#include "exchange/meter_export.h"
#include "exchange/result_import.h"
#include "support/exchange_books.h"

#include <QFile>

using namespace exchange;
using testing_support::BookDescription;
using testing_support::BookSheet;
using testing_support::ResultBook;
using testing_support::WriteBook;

namespace {

// Cells of one row: column letters and texts.
using Row = std::vector<std::pair<const char*, QString>>;

// Joins the column letter and the row into a cell address, so "AD" and 2 give "AD2". The cells are
// stored as texts; a test that needs a numeric cell fills `numbers` of the sheet itself.
void AddRow(BookSheet& sheet, int row, const Row& cells) {
    for (const auto& [column, text] : cells) sheet.texts.emplace_back(QLatin1String(column) + QString::number(row), text);
}

// Adds houses, accounts and meters to the data of the base fixture, then offers helpers that write
// a workbook, import it through the window and read the tables back as one string. The tests
// compare these strings with the seeded values, so a change to the seed changes many expected
// texts.
class ResultImportTest : public ImportGisTest {
protected:
    ResultImportTest() {
        // Serials repeat on purpose: SN-1 is on two meters of account 1, in different case, and on
        // one of account 2, and HSN-1 is on both houses. A lookup by serial alone would therefore
        // hit the wrong owner. House 10 gets the letter part "\1", since C++ and then SQL each
        // halve the backslashes. Account 2 has no services, and account 3 has just 114.
        Sql({"insert into `services` (`id`,`name`,`flag_nac`,`gr1`,`gr2`,`spr_gisjkh`,`cod_gisjkh`) values "
             "(9,'Горячее водоснабжение',1,0,2,'51','4'),(114,'ХВС на ОДН',1,0,3,'51','5')",
             "update `houses` set `id_house`='HG-1' where `id`=1",
             "insert into `houses` (`id`,`street`,`home`,`home_alpha`) values "
             "(10,'Лесная',5,'\\\\1'),(11,'Мира',12,''),(12,'Ленина',3,''),(13,'Почтовый пер',2,''),(14,'Садовая',9,'а')",
             "insert into `accounts` (`id`,`code`,`addres`,`flat`,`flat_alpha`,`accgis`,`services`) values "
             "(1,'0000000001',1,5,'б','ELS1','5,100,1;9,100,1;'),(2,'0000000002',2,1,'','ELS2',''),"
             "(3,'0000000123',1,7,'','ELS3','114,100,1;'),(4,'0000000004',14,11,'','','')",
             "insert into `counters` (`id`,`idowner`,`service`,`number`,`sn`,`model`,`producer`,`date_start`) values "
             "(1,1,5,1,'SN-1','СХВ-15','Бетар','2024-01-01'),(2,1,9,1,'sn-1','СГВ-15','Бетар','2024-01-01'),"
             "(3,1,5,2,'SN-2','СХВ-15','Бетар','2024-01-01'),(4,2,5,1,'SN-1','СХВ-15','Бетар','2024-01-01')",
             "insert into `countershome` (`id`,`idowner`,`service`,`number`,`sn`,`model`,`producer`,`date_start`) values "
             "(1,1,5,1,'HSN-1','СХВ-15','Бетар','2024-01-01'),(2,2,5,1,'HSN-1','СХВ-15','Бетар','2024-01-01')"});
    }
    // A second call with the default name uses the same path, so a test that needs two workbooks
    // side by side must pass different names.
    QString File(const BookDescription& book, const QString& name = QStringLiteral("result.xlsx")) {
        const QString path = folder.path() + QLatin1Char('/') + name;
        WriteBook(book, path);
        return path;
    }
    // Imports the file with the reader through the window's import tab; the file dialog answers with the file
    // (an empty text cancels it).
    TFormImportGIS* Import(int reader, const QString& file) {
        TFormImportGIS* w = OpenByCommand();
        if (!w) return nullptr;
        w->ShowPage(1);
        w->SelectReader(reader);
        // The answer must be queued before the click, because the file dialog asks for it while
        // the click is being handled.
        dialogs.answers.push_back(file);
        w->ClickContinue();
        return w;
    }
    // The checksums of the four tables the imports write.
    QString Checksums() {
        // MySQL returns the table name in column 0 and the checksum in column 1. Two equal strings
        // taken before and after an import show that no row of these tables changed, without
        // listing the rows.
        QStringList sums;
        for (const char* t : {"accounts", "houses", "counters", "countershome"})
            sums << db.Conn().Open(QStringLiteral("checksum table `%1`").arg(QLatin1String(t)))->AsString(1);
        return sums.join(QLatin1Char(','));
    }
    // Rows are joined with ";" in id order and columns with "|". An empty string keeps its place
    // in `concat_ws`, while a NULL would be skipped, so "ELS2|||" means one value followed by
    // three empty strings.
    QString Accounts(const char* columns) {
        QStringList rows;
        auto ds = db.Conn().Open(QStringLiteral("select concat_ws('|',%1) from `accounts` order by `id`").arg(QLatin1String(columns)));
        for (ds->First(); !ds->Eof(); ds->Next()) rows << ds->AsString(0);
        return rows.join(QLatin1Char(';'));
    }
    // Position stands for the meter id: ",,PU-L1," says that meter 3 has a number and meters 1, 2
    // and 4 have none.
    QString Numbers(const char* table) {
        QStringList rows;
        auto ds = db.Conn().Open(QStringLiteral("select `accpu` from `%1` order by `id`").arg(QLatin1String(table)));
        for (ds->First(); !ds->Eof(); ds->Next()) rows << ds->AsString(0);
        return rows.join(QLatin1Char(','));
    }
};

// The error text is dropped here, so callers have to check the pointer before they use the book.
std::unique_ptr<ExchangeWorkbook> OpenBook(const QString& path) {
    QString error;
    return ExchangeWorkbook::Open(path, QLatin1Char(','), error);
}

}  // namespace

TEST_F(ResultImportTest, FindColumnPastZAndTheRowEstimate) {
    BookDescription b;
    BookSheet s;
    s.name = QStringLiteral("Лист1");
    AddRow(s, 1, {{"A", QStringLiteral("Номер")}, {"Z", QStringLiteral("Зет")}, {"AB", QStringLiteral(" Идентификатор ЖКУ ")}});
    b.sheets = {s};
    auto book = OpenBook(File(b));
    ASSERT_TRUE(book);
    // Columns count from 1, so AB is 26 + 2 = 28. The header cell has blanks on both sides and is
    // still found by its trimmed text. A header that does not exist gives -1.
    EXPECT_EQ(FindColumn(*book, *book->Sheet(0), QStringLiteral("Идентификатор ЖКУ"), 1), 28);
    EXPECT_EQ(FindColumn(*book, *book->Sheet(0), QStringLiteral("Зет"), 1), 26);
    EXPECT_EQ(FindColumn(*book, *book->Sheet(0), QStringLiteral("Нет"), 1), -1);

    // The expected numbers equal a row less the two rows above the data, never below 0. With data
    // down to row 20 and a used range to row 100, the last empty probe is row 23, so the estimate
    // is 23 - 2 = 21 although 18 rows hold data. The result may be too high and suits progress
    // display rather than a loop limit.
    const struct {
        int lastDataRow;  // data in A from row 3 to this row (0: none)
        int lastUsedRow;  // a lone cell in Z of this row widens the used range (0: none)
        int expected;
    } cases[] = {
        {0, 0, 0},       // a header row only: no probe row exists, and never below 0
        {0, 2, 0},       // two header rows
        {3, 0, 1},       // one data row: fewer than 4 used rows
        {100, 0, 98},    // the first probe finds data
        {20, 100, 21},   // probes at 49 and 23 are empty, the one at 10 is not
        {0, 200, 2},     // every probe empty: five probes at most (99, 48, 23, 10, 4)
    };
    for (const auto& c : cases) {
        BookSheet d;
        d.name = QStringLiteral("Лист1");
        AddRow(d, 1, {{"A", QStringLiteral("Заголовок")}});
        for (int r = 3; r <= c.lastDataRow; ++r) AddRow(d, r, {{"A", QString::number(r)}});
        // The cell stands in Z, so probes of column A do not see it, but the used range still
        // grows to its row. That makes the probing start far below the real data.
        if (c.lastUsedRow) AddRow(d, c.lastUsedRow, {{"Z", QStringLiteral("x")}});
        BookDescription e;
        e.sheets = {d};
        auto rows = OpenBook(File(e, QStringLiteral("rows.xlsx")));
        ASSERT_TRUE(rows);
        EXPECT_EQ(EstimateRowCount(*rows, *rows->Sheet(0)), c.expected) << c.lastDataRow << "/" << c.lastUsedRow;
    }
}

TEST_F(ResultImportTest, AddressLookups) {
    // The lookups are called on a model built straight from the data module, without a window or a
    // workbook. Their misses are collected in `model.Errors`, which is read further down.
    ImportGisModel model(dm, dm.Registers(), &dm.Charges);
    ResultImport import(model);
    const QString region = QStringLiteral("620000, обл. Свердловская, г. Екатеринбург, ");
    // A result of 0 means that no house was found. In the first case "5/1" has to be split into
    // number 5 and the rest "/1", and the rest is tried again with a backslash, which is how house
    // 10 is stored. The last address carries quotes and must be treated as a plain street name,
    // even though number 12 exists on Мира.
    const struct {
        QString address;
        const char* number;
        qint64 house;
    } byAddress[] = {
        {region + QStringLiteral("ул. Лесная"), "5/1", 10},  // "/1" first, then "\1"
        {QStringLiteral("620000, обл. Свердловская, р-н. Центральный, г. Березовский, ул. Мира"), "12", 11},
        {region + QStringLiteral("пр-кт Ленина"), "3", 12},        // without "пр-кт"
        {region + QStringLiteral("пер Почтовый"), "2", 13},        // then with " пер" after the name
        {region + QStringLiteral("ул. Садовая"), "9А", 14},        // letters without case
        {region + QStringLiteral("ул. Садовая"), "9Б", 0},
        {region + QStringLiteral("улица Лесная"), "5", 0},         // "ул" dropped gives no street: no " пер" either
        {region + QStringLiteral("ул. Мира"), "", 0},              // no number finds nothing
        {region + QStringLiteral("ул. Мира\" or \"1\"=\"1"), "12", 0},
    };
    for (const auto& c : byAddress)
        EXPECT_EQ(import.FindHouseByAddress(c.address, QString::fromUtf8(c.number)), c.house)
            << c.address.toStdString() << " " << c.number;

    // The number is taken from the end of the text. A number without its letter still finds house
    // 7а, but a wrong letter finds nothing. A text without a number, or with a blank in its place,
    // gives 0 as well.
    const struct {
        const char* address;
        qint64 house;
    } byText[] = {{"УЛ. ЛЕСНАЯ 7а", 1}, {"ул. лесная 7", 1}, {"ул. Лесная 7б", 0}, {"ул. лесная 8", 0},
                  {"Лесная", 0},        {"ул. Садовая ", 0}, {"ул. Садовая 3", 2}, {"ул. Садовая 3`", 0}};
    for (const auto& c : byText) EXPECT_EQ(import.FindHouseByText(QString::fromUtf8(c.address)), c.house) << c.address;
    // The flat text is split like a house number: "5б" matches flat 5 with the letter "б". The
    // result is the stored ten-character code, and a miss gives an empty string.
    EXPECT_EQ(import.FindAccountByAddress(QStringLiteral("УЛ. ЛЕСНАЯ 7а"), QStringLiteral("5б")), QStringLiteral("0000000001"));
    EXPECT_EQ(import.FindAccountByAddress(QStringLiteral("УЛ. ЛЕСНАЯ 7а"), QStringLiteral("7")), QStringLiteral("0000000123"));
    EXPECT_EQ(import.FindAccountByAddress(QStringLiteral("УЛ. ЛЕСНАЯ 7а"), QStringLiteral("9")), QString());
    // not-found texts are entries of the run's error list, not boxes
    EXPECT_TRUE(messages.Texts().isEmpty());
    // The house entry shows the street and the number after the split, while the flat entry
    // repeats the address as passed. `contains` is used because the other failed lookups above
    // leave entries in the same list.
    QStringList errors;
    for (const auto& e : model.Errors.Entries()) errors << e.Error;
    EXPECT_TRUE(errors.contains(QStringLiteral("Не нахожу дом=ул. лесная,8")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Не нахожу квартиру=УЛ. ЛЕСНАЯ 7а,9")));

    // meters by serial without case; services of an account by its stored code
    EXPECT_EQ(import.SetFlatMeterNumber(1, QStringLiteral("Sn-1"), QStringLiteral("N")), 2);
    EXPECT_EQ(import.SetHouseMeterNumber(1, QStringLiteral("hsn-1"), QStringLiteral("N")), 1);
    // Here the result is the meter id, or 0 when the serial belongs to another account.
    EXPECT_EQ(import.FindFlatMeter(QStringLiteral("0000000001"), QStringLiteral("SN-2")), 3);
    EXPECT_EQ(import.FindFlatMeter(QStringLiteral("0000000002"), QStringLiteral("SN-2")), 0);
    // The resource name is recognised with or without the blank between its words. The answer is a
    // service id from the account's own list: the same cold water gives 5 for account 1 and 114
    // for the account whose list holds just 114. An empty list or an unknown resource gives 0.
    EXPECT_EQ(import.ResourceServiceOfAccount(QStringLiteral("0000000001"), QStringLiteral("Холодная вода")), 5);
    EXPECT_EQ(import.ResourceServiceOfAccount(QStringLiteral("0000000001"), QStringLiteral("Горячаявода")), 9);
    EXPECT_EQ(import.ResourceServiceOfAccount(QStringLiteral("0000000123"), QStringLiteral("Холоднаявода")), 114);
    EXPECT_EQ(import.ResourceServiceOfAccount(QStringLiteral("0000000002"), QStringLiteral("Холодная вода")), 0);
    EXPECT_EQ(import.ResourceServiceOfAccount(QStringLiteral("0000000001"), QStringLiteral("Газ")), 0);
}

TEST_F(ResultImportTest, AccountIdentifiersByPaddedCodeAndCapitalRepairColumns) {
    BookDescription b = ResultBook(kImportAccountIds);
    // A numeric 1 has to be padded to "0000000001" before it can match a stored code. The text
    // "123" in the next row is padded in the same way and finds account 3.
    b.sheets[0].numbers = {{QStringLiteral("A3"), 1}};  // a code written as a number
    AddRow(b.sheets[0], 3, {{"B", QStringLiteral("ЛС УО")}, {"C", QStringLiteral("ELS-NEW")}, {"D", QStringLiteral("JKU-1")}});
    AddRow(b.sheets[0], 4, {{"A", QStringLiteral("123")}, {"B", QStringLiteral("ЛС КР")}, {"C", QStringLiteral("KR-ELS")}, {"D", QStringLiteral("KR-JKU")}});
    // No account has the code 999, so this row changes nothing and is left out of the count, which
    // stays at 2.
    AddRow(b.sheets[0], 5, {{"A", QStringLiteral("999")}, {"C", QStringLiteral("X")}});
    AddRow(b.sheets[0], 7, {{"A", QStringLiteral("2")}, {"C", QStringLiteral("AFTER-END")}});  // after the empty row 6
    Import(kImportAccountIds, File(b));
    // The row marked "ЛС УО" fills `accgis` and `accgisjku`, and the one marked "ЛС КР" fills
    // `accgis2` and `accgisjku2`, so account 3 keeps its ELS3. Account 2 keeps ELS2 because its
    // row lies after the empty one.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Успешное завершение операции, обработано 2 л/с!!!")});
    EXPECT_EQ(Accounts("`accgis`,`accgisjku`,`accgis2`,`accgisjku2`"),
              QStringLiteral("ELS-NEW|JKU-1||;ELS2|||;ELS3||KR-ELS|KR-JKU;|||"));
    // The chosen path is also stored in the form settings.
    EXPECT_EQ(form.Setting(QStringLiteral("gis.gisin")).toString(), folder.path() + QStringLiteral("/result.xlsx"));
}

TEST_F(ResultImportTest, AccountIdentifiersRefuseMissingColumnsAndHeaders) {
    // a missing header
    BookDescription b = ResultBook(kImportAccountIds);
    // The header is removed by its position in the list, so this line depends on the order in
    // which ResultBook writes the header texts.
    b.sheets[0].texts.erase(b.sheets[0].texts.begin() + 1);  // "Тип лицевого счета"
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("1")}, {"C", QStringLiteral("X")}});
    Import(kImportAccountIds, File(b));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Не нахожу колонка \"Тип лицевого счета\"!!!")});
    // "ЛС КР" rows need the capital-repair columns
    messages.Clear();
    Sql({"alter table `accounts` drop column `accgisjku2`"});
    b = ResultBook(kImportAccountIds);
    // This row could be written without the dropped column. It stands before the refused one to
    // show that a refusal discards the updates already gathered; the last check of the test looks
    // for the old ELS1.
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("1")}, {"B", QStringLiteral("ЛС УО")}, {"C", QStringLiteral("X")}});
    AddRow(b.sheets[0], 4, {{"A", QStringLiteral("123")}, {"B", QStringLiteral("ЛС КР")}, {"C", QStringLiteral("Y")}});
    Import(kImportAccountIds, File(b));
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(ProtocolErrors(), QStringList{QStringLiteral("В справочнике л/с нет символьного поля \"AccGisJku2\"!!!")});
    // the meter reader needs the meter number columns
    Sql({"alter table `countershome` drop column `accpu`"});
    // ProtocolErrors would otherwise still have the protocol of the previous import to read.
    protocols.clear();
    Import(kImportMeterNumbers, File(ResultBook(kImportMeterNumbers)));
    EXPECT_EQ(ProtocolErrors(), QStringList{QStringLiteral("В списке ОДПУ нет символьного поля \"AccPU\"!!!")});
    EXPECT_EQ(Value(QStringLiteral("select `accgis` from `accounts` where `id`=1")), QStringLiteral("ELS1"));
}

TEST_F(ResultImportTest, PremisesNumbersOfHousesAndFlats) {
    BookDescription b = ResultBook(kImportPremisesNumbers);
    // Columns differ from sheet to sheet: the house number is in M on the first sheet, while the
    // room number is in H on sheet 9 and in F on sheet 4. A column taken from the wrong sheet
    // layout would leave the values unset.
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("УЛ. ЛЕСНАЯ 7а")}, {"M", QStringLiteral("HG-NEW")}});
    AddRow(b.sheets[0], 4, {{"A", QStringLiteral("ул. Нет 1")}, {"M", QStringLiteral("HG-X")}});
    AddRow(b.sheets[9], 3, {{"A", QStringLiteral("УЛ. ЛЕСНАЯ 7а")}, {"B", QStringLiteral("5б")}, {"H", QStringLiteral("ROOM-5")}});
    AddRow(b.sheets[9], 4, {{"A", QStringLiteral("УЛ. ЛЕСНАЯ 7а")}, {"B", QStringLiteral("77")}, {"H", QStringLiteral("ROOM-77")}});
    AddRow(b.sheets[4], 3, {{"A", QStringLiteral("УЛ. САДОВАЯ 3")}, {"B", QStringLiteral("1")}, {"F", QStringLiteral("ROOM-S")}});
    Import(kImportPremisesNumbers, File(b));
    // The count of 3 is one house plus two flats; the two rows that found nothing go to the
    // protocol instead. They neither stop the reading nor change the success text.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Успешное завершение операции, обработано 3 л/с!!!")});
    EXPECT_EQ(ProtocolErrors(), (QStringList{QStringLiteral("Не нахожу дом=ул. нет,1"), QStringLiteral("Не нахожу квартиру=УЛ. ЛЕСНАЯ 7а,77")}));
    EXPECT_EQ(Value(QStringLiteral("select `id_house` from `houses` where `id`=1")), QStringLiteral("HG-NEW"));
    EXPECT_EQ(Accounts("`accrooms`"), QStringLiteral("ROOM-5;ROOM-S;;"));
}

TEST_F(ResultImportTest, UnifiedAccountsCountRows) {
    BookDescription b = ResultBook(kImportUnifiedAccounts);
    AddRow(b.sheets[0], 2, {{"A", QStringLiteral("2")}, {"B", QStringLiteral("ELS-2N")}, {"C", QStringLiteral("JKU-2")}, {"D", QStringLiteral("RM-2")}});
    // No account has this code, yet the row is counted: this reader reports rows read, not
    // accounts found. The account reader above leaves such a row out.
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("77")}, {"B", QStringLiteral("NONE")}});
    Import(kImportUnifiedAccounts, File(b));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Успешное завершение операции, обработано 2 строк!!!")});
    EXPECT_EQ(Accounts("`accgis`,`accgisjku`,`accrooms`"), QStringLiteral("ELS1||;ELS-2N|JKU-2|RM-2;ELS3||;||"));
    // a first data row with an empty key imports nothing
    messages.Clear();
    b = ResultBook(kImportUnifiedAccounts);
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("1")}, {"B", QStringLiteral("LATE")}});
    Import(kImportUnifiedAccounts, File(b));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Успешное завершение операции, обработано 0 строк!!!")});
}

TEST_F(ResultImportTest, MeterNumbersOfHouseAndFlatMeters) {
    BookDescription b = ResultBook(kImportMeterNumbers);
    BookSheet& s = b.sheets[0];
    const QString house = kHouseMeterKind, flat = kFlatMeterKind;
    // F narrows the search to house 1. The meter of house 2 has the same serial and must stay
    // without a number.
    AddRow(s, 2, {{"A", QStringLiteral("HSN-1")}, {"B", house}, {"E", QStringLiteral("a")}, {"F", QStringLiteral("HG-1")}, {"AD", QStringLiteral("H-NUM")}});
    AddRow(s, 3, {{"A", QStringLiteral("SN-1")}, {"B", flat}, {"E", QStringLiteral("a")}, {"I", QStringLiteral("els1")}, {"AD", QStringLiteral("F-NUM")}});
    AddRow(s, 4, {{"A", QStringLiteral("SN-2")}, {"B", flat}, {"E", QStringLiteral("a")}, {"I", QStringLiteral("ELS1")}});  // no AD: counted
    // Houses 10 to 14 are seeded without an `id_house`, so an empty F must not be used as a search
    // value, or it could match houses that simply have no number yet.
    AddRow(s, 5, {{"A", QStringLiteral("HSN-1")}, {"B", house}, {"E", QStringLiteral("a")}, {"F", QString()}, {"AD", QStringLiteral("EMPTY-F")}});
    // A row of an unknown kind is skipped but still counted, which makes 5 for rows 2 to 6.
    AddRow(s, 6, {{"A", QStringLiteral("SN-1")}, {"B", QStringLiteral("Другой")}, {"E", QStringLiteral("a")}, {"AD", QStringLiteral("Z")}});
    // Row 7 is empty and ends the reading. If this row were read, meter 4 would get the number
    // LATE.
    AddRow(s, 8, {{"A", QStringLiteral("SN-1")}, {"B", flat}, {"E", QStringLiteral("a")}, {"I", QStringLiteral("ELS2")}, {"AD", QStringLiteral("LATE")}});
    Import(kImportMeterNumbers, File(b));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Успешное завершение операции, обработано 5 строк!!!")});
    EXPECT_EQ(Numbers("counters"), QStringLiteral("F-NUM,F-NUM,,"));  // the serial on two meters of the account
    EXPECT_EQ(Numbers("countershome"), QStringLiteral("H-NUM,"));     // an empty F finds no house
}

TEST_F(ResultImportTest, MeterExportRoundTripSetsExactlyTheNumberedMeters) {
    // The import finds a house by its `id_house`, so house 2 needs one before the export; without
    // it the returned row could not be matched to its meter.
    Sql({"update `houses` set `id_house`='HG-2' where `id`=2",
         "update `countershome` set `date_start`='2025-01-01'", "update `counters` set `date_start`='2025-01-01'"});
    QDir().mkpath(TemplateFolder());
    const QString item = QStringLiteral("Шаблон импорта сведений о ПУ-11.7.0.4.xlsx");
    // The export needs its template in this folder under exactly this name, and the output file is
    // looked up under the same name.
    WriteBook(testing_support::MeterTemplateBook(), TemplateFolder() + item);
    TFormImportGIS* w = OpenByCommand();
    w->SetFieldValue("OnlyNew", false);
    Select(w, kMeterTemplateIndex);
    w->RunExport();
    const QString output = DefaultOutputFolder() + item;
    ASSERT_TRUE(QFileInfo::exists(output)) << messages.Texts().join('\n').toStdString();
    // The state system numbers the house meter of house 2 and the meter SN-2 of account 1.
    auto book = OpenBook(output);
    ASSERT_TRUE(book);
    xlsx::Worksheet* s = book->Sheet(0);
    int numbered = 0;
    // Text takes rows and columns counted from 0, so the loop starts at sheet row 2 and ends at
    // the first empty cell in E. SetText takes a cell address counted from 1, hence `r + 1`: r = 1
    // writes AD2.
    for (int r = 1; !book->Text(*s, r, 4).isEmpty(); ++r) {
        const QString serial = book->Text(*s, r, 0), address = book->Text(*s, r, 4);
        // HSN-1 is on a meter of each house, so the address has to pick the right row. SN-2 occurs
        // once and needs no address.
        if ((serial == u"HSN-1" && address == u"УЛ. САДОВАЯ 3") || serial == u"SN-2") {
            book->SetText(*s, QStringLiteral("AD%1").arg(r + 1), QStringLiteral("GIS-%1").arg(serial));
            ++numbered;
        }
    }
    ASSERT_EQ(numbered, 2);
    QString error;
    ASSERT_TRUE(book->SaveAs(folder.path() + QStringLiteral("/back.xlsx"), error)) << error.toStdString();
    // Texts shown by the export must go first, since exactly one message is expected from the
    // import.
    messages.Clear();
    Import(kImportMeterNumbers, folder.path() + QStringLiteral("/back.xlsx"));
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Успешное завершение операции, обработано ")));
    // Just meter 3 and the second house meter carry numbers. The other exported rows came back
    // with AD empty and must leave their meters untouched.
    EXPECT_EQ(Numbers("counters"), QStringLiteral(",,GIS-SN-2,"));
    EXPECT_EQ(Numbers("countershome"), QStringLiteral(",GIS-HSN-1"));
}

TEST_F(ResultImportTest, HousingStockHousesAndPremises) {
    BookDescription b = ResultBook(kImportHousingStock);
    const QString region = QStringLiteral("620000, обл. Свердловская, г. Екатеринбург, ");
    BookSheet& s = b.sheets[0];
    // With J empty the row describes the house itself. It is found by the street in A, the number
    // in E and the letter in F, and takes `fias` from C, `id_house` from N and `cadastral` from Q.
    AddRow(s, 3, {{"A", region + QStringLiteral("ул. Садовая")}, {"C", QStringLiteral("FIAS-14")}, {"E", QStringLiteral("9")}, {"F", QStringLiteral("а")},
                  {"N", QStringLiteral("HG-14")}, {"Q", QStringLiteral("66:14")}});
    // A filled J makes this a row of a flat. The account it must reach is number 4, flat 11 of
    // house 14, which is J "1" and L "1" put together. Here Q goes to the account's `cadastral`,
    // not to that of the house.
    AddRow(s, 4, {{"A", region + QStringLiteral("ул. Садовая")}, {"E", QStringLiteral("9")}, {"F", QStringLiteral("а")}, {"J", QStringLiteral("1")},
                  {"L", QStringLiteral("1")}, {"O", QStringLiteral("ROOM-14-1")}, {"Q", QStringLiteral("66:14:1")}});
    // The file writes the house as 5 and "/1", while the table holds "\1", so this row needs the
    // second spelling tried by the address lookup.
    AddRow(s, 5, {{"A", region + QStringLiteral("ул. Лесная")}, {"E", QStringLiteral("5")}, {"F", QStringLiteral("/1")},
                  {"N", QStringLiteral("HG-10")}});
    AddRow(s, 6, {{"A", region + QStringLiteral("ул. Нет")}, {"E", QStringLiteral("1")}});
    AddRow(s, 7, {{"A", region + QStringLiteral("ул. Садовая")}, {"E", QStringLiteral("9")}, {"F", QStringLiteral("а")}, {"J", QStringLiteral("44")}});
    Import(kImportHousingStock, File(b));
    // All five rows are counted, including the unknown street and the unknown flat 44. Unlike the
    // premises import, the closing text changes as soon as there are errors.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Шаблон принят с ОШИБКАМИ, обработано 5 строк!!!")});
    EXPECT_EQ(ProtocolErrors(), (QStringList{QLatin1Char('"') + region + QStringLiteral("ул. Нет\" не найден"),
                                             QStringLiteral("Квартира \"") + region + QStringLiteral("ул. Садовая\" не найдена")}));
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`fias`,`cadastral`,`id_house`) from `houses` where `id`=14")),
              QStringLiteral("FIAS-14|66:14|HG-14"));
    EXPECT_EQ(Value(QStringLiteral("select `id_house` from `houses` where `id`=10")), QStringLiteral("HG-10"));
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`cadastral`,`accrooms`,`housing_is`) from `accounts` where `id`=4")),
              QStringLiteral("66:14:1|ROOM-14-1|0"));  // J and L both set: non-residential
}

TEST_F(ResultImportTest, MeterListByAccountServiceAndSerial) {
    BookDescription b = ResultBook(kImportMeterList);
    BookSheet& s = b.sheets[0];
    const QString flat = kFlatMeterKind;
    // The short code "1" is padded, the serial is matched without case, and the resource in AP
    // must be among the account's services. The number for `accpu` comes from E.
    AddRow(s, 3, {{"A", flat}, {"B", QStringLiteral("sn-2")}, {"E", QStringLiteral("PU-L1")}, {"W", QStringLiteral("1")}, {"AP", QStringLiteral("Холодная вода")}});
    AddRow(s, 4, {{"A", flat}, {"B", QStringLiteral("NOPE")}, {"E", QStringLiteral("PU-L2")}, {"W", QStringLiteral("0000000001")}, {"AP", QStringLiteral("Горячая вода")}});
    // The serial, account and resource of this row would fit meter 1, so its empty number in the
    // result shows that the house kind in A is passed over. The row is still counted.
    AddRow(s, 5, {{"A", kHouseMeterKind}, {"B", QStringLiteral("SN-1")}, {"E", QStringLiteral("PU-L3")}, {"W", QStringLiteral("1")}, {"AP", QStringLiteral("Холодная вода")}});
    // Account 2 does own a meter SN-1, but its service list is empty, so the resource gives no
    // service and the number is not written. This miss leaves no entry in the protocol.
    AddRow(s, 6, {{"A", flat}, {"B", QStringLiteral("SN-1")}, {"E", QStringLiteral("PU-L4")}, {"W", QStringLiteral("2")}, {"AP", QStringLiteral("Холодная вода")}});
    Import(kImportMeterList, File(b));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Шаблон принят с ОШИБКАМИ, обработано всего 4 (новых 0) строк!!!")});
    EXPECT_EQ(ProtocolErrors(), QStringList{QStringLiteral("л/с \"0000000001\" ИПУ номер \"NOPE\" не найден в БД!!!")});
    EXPECT_EQ(Numbers("counters"), QStringLiteral(",,PU-L1,"));  // account 2 has no cold water in its services
}

TEST_F(ResultImportTest, CancelledDialogForeignFilesAndNoReaderChangeNothing) {
    const QString before = Checksums();
    TFormImportGIS* w = Import(kImportAccountIds, QString());
    ASSERT_TRUE(w);
    EXPECT_EQ(messages.Texts(), QStringList{kNoImportFile});
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].Kind, FileDialogKind::Open);
    EXPECT_TRUE(dialogs.requests[0].Filter.contains(QStringLiteral("*.xlsx")));

    // The name ends in .xlsx on purpose, so that the refusal has to come from the content and not
    // from the extension.
    const QString text = folder.path() + QStringLiteral("/text.xlsx");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    f.close();
    for (int reader = 0; reader < 6; ++reader) {
        messages.Clear();
        Import(reader, text);
        EXPECT_EQ(messages.Texts().size(), 1) << reader;
        // a workbook of another kind
        messages.Clear();
        // Each reader gets the workbook of the next one, and the last gets that of reader 0, since
        // (5 + 1) % 6 = 0. One refusal text is expected whichever pair meets.
        Import(reader, File(ResultBook((reader + 1) % 6), QStringLiteral("other.xlsx")));
        EXPECT_EQ(messages.Texts(), QStringList{kWrongFormat}) << reader;
    }
    messages.Clear();
    // With no reader selected there is not even a message, unlike the cancelled dialog, which does
    // show one.
    Import(-1, File(ResultBook(0)));
    EXPECT_TRUE(messages.Texts().isEmpty());
    messages.Clear();
    Import(0, folder.path() + QStringLiteral("/missing.xlsx"));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Файл \"") + folder.path() + QStringLiteral("/missing.xlsx\" не существует!!!")});
    // One comparison covers the whole series of refused runs, because the first checksum was taken
    // before any of them. The button must also be usable again afterwards.
    EXPECT_EQ(Checksums(), before);
    EXPECT_TRUE(w->ContinueEnabled());
}

TEST_F(ResultImportTest, InjectionShapedKeysChangeNothing) {
    const QString before = Checksums();
    // Each text would change a statement if it were pasted into one: the quotes would close a
    // string early, the backticks name a column, the semicolon starts a second statement, and the
    // backslash would escape the closing quote.
    const QString shapes[] = {QStringLiteral("x\" or \"1\"=\"1"), QStringLiteral("1' or '1'='1"), QStringLiteral("`id`"),
                              QStringLiteral("1; drop table accounts"), QStringLiteral("1\\")};
    const QString region = QStringLiteral("620000, обл. Свердловская, г. Екатеринбург, ");
    for (int reader = 0; reader < 6; ++reader) {
        BookDescription b = ResultBook(reader);
        // The first data row differs by reader. Starting one row too low would leave an empty row
        // on top, the reading would end there, and the unchanged tables would prove nothing.
        int row = reader == kImportUnifiedAccounts || reader == kImportMeterNumbers ? 2 : 3;
        for (const QString& x : shapes) {
            switch (reader) {
            case kImportAccountIds:
                AddRow(b.sheets[0], row, {{"A", x}, {"B", x}, {"C", QStringLiteral("V")}, {"D", QStringLiteral("V")}});
                break;
            case kImportPremisesNumbers:
                AddRow(b.sheets[0], row, {{"A", QStringLiteral("ул. ") + x + QStringLiteral(" 7")}, {"M", QStringLiteral("V")}});
                // The house is a real one, so the lookup gets as far as the flat and the odd text
                // is used there too. The neighbouring rows put it into the house address.
                AddRow(b.sheets[9], row, {{"A", QStringLiteral("УЛ. ЛЕСНАЯ 7а")}, {"B", x}, {"H", QStringLiteral("V")}});
                AddRow(b.sheets[4], row, {{"A", x + QStringLiteral(" 7")}, {"B", QStringLiteral("5")}, {"F", QStringLiteral("V")}});
                break;
            case kImportUnifiedAccounts: AddRow(b.sheets[0], row, {{"A", x}, {"B", QStringLiteral("V")}}); break;
            case kImportMeterNumbers:
                AddRow(b.sheets[0], row, {{"A", x}, {"B", kHouseMeterKind}, {"E", x}, {"F", x}, {"AD", QStringLiteral("V")}});
                // The serial is real and the account key is not. A condition that let the key
                // through would number existing meters with "V", and the checksum would show it.
                // The extra `++row` keeps the rows adjacent, since a gap would end the reading.
                AddRow(b.sheets[0], ++row, {{"A", QStringLiteral("SN-1")}, {"B", kFlatMeterKind}, {"E", x}, {"I", x}, {"AD", QStringLiteral("V")}});
                break;
            case kImportHousingStock:
                AddRow(b.sheets[0], row, {{"A", region + QStringLiteral("ул. ") + x}, {"E", QStringLiteral("9")}, {"N", QStringLiteral("V")}});
                AddRow(b.sheets[0], ++row, {{"A", region + QStringLiteral("ул. Садовая")}, {"E", x}, {"N", QStringLiteral("V")}});
                // House 9а exists, so this row passes the house lookup and brings the text into
                // the flat search, which the two rows above do not reach.
                AddRow(b.sheets[0], ++row, {{"A", region + QStringLiteral("ул. Садовая")}, {"E", QStringLiteral("9")}, {"F", QStringLiteral("а")}, {"J", x}, {"O", QStringLiteral("V")}});
                break;
            case kImportMeterList:
                AddRow(b.sheets[0], row, {{"A", kFlatMeterKind}, {"B", x}, {"E", QStringLiteral("V")}, {"W", x}, {"AP", QStringLiteral("Холодная вода")}});
                // The row before it fails on the account already. With the real account 1 the odd
                // serial gets as far as the meter search.
                AddRow(b.sheets[0], ++row, {{"A", kFlatMeterKind}, {"B", x}, {"E", QStringLiteral("V")}, {"W", QStringLiteral("1")}, {"AP", QStringLiteral("Холодная вода")}});
                break;
            }
            ++row;
        }
        messages.Clear();
        Import(reader, File(b, QStringLiteral("inject%1.xlsx").arg(reader)));
        EXPECT_EQ(messages.Texts().size(), 1) << reader << messages.Texts().join('\n').toStdString();
        // Checked after each reader, so a change is reported with the reader that made it.
        EXPECT_EQ(Checksums(), before) << reader;
    }
}

TEST_F(ResultImportTest, AFailingStatementRollsTheWholeImportBack) {
    TFormImportGIS* w = OpenByCommand();
    BookDescription b = ResultBook(kImportUnifiedAccounts);
    AddRow(b.sheets[0], 2, {{"A", QStringLiteral("1")}, {"B", QStringLiteral("NEW-1")}});
    AddRow(b.sheets[0], 3, {{"A", QStringLiteral("2")}, {"B", QStringLiteral("NEW-2")}});
    const QString file = File(b);
    bool continueDuringRun = true;
    // The flag starts as true, so a run that never turned the progress on would fail the later
    // check instead of passing unnoticed. The callback belongs to the window's model and stays in
    // place for the second import.
    w->Model().ShowProgress = [&](bool on) {
        if (on) continueDuringRun = w->ContinueEnabled();
    };
    ResultImport import(w->Model());
    import.BeforeUpdate = [](size_t n) {
        // The exception stands in for a statement refused by the server. The workbook holds
        // updates for accounts 1 and 2, and both must still have their old identifiers afterwards.
        if (n == 1) throw sql::Error(1146, QStringLiteral("Table is gone"));
    };
    // Run asks for the file itself, so it needs a queued answer although it is called directly and
    // not through the button.
    dialogs.answers.push_back(file);
    EXPECT_FALSE(import.Run(kImportUnifiedAccounts));
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("изменения отменены"))) << messages.Texts()[0].toStdString();
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("Table is gone")));
    EXPECT_EQ(Accounts("`accgis`"), QStringLiteral("ELS1;ELS2;ELS3;"));
    // the window's button is disabled while its import runs
    messages.Clear();
    // The same file now goes through the window, without the throwing callback, which was set on
    // the local import object. It shows that the failed run left nothing behind that blocks the
    // next one.
    Import(kImportUnifiedAccounts, file);
    EXPECT_FALSE(continueDuringRun);
    EXPECT_EQ(Accounts("`accgis`"), QStringLiteral("NEW-1;NEW-2;ELS3;"));
}

TEST_F(ResultImportTest, AWorkbookResavedByLibreOfficeImportsTheSame) {
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    // Codes and house numbers stored as numbers, identifiers as strings in LibreOffice's own string table.
    for (int reader : {kImportAccountIds, kImportHousingStock}) {
        BookDescription b = ResultBook(reader);
        BookSheet& s = b.sheets[0];
        const QString region = QStringLiteral("620000, обл. Свердловская, г. Екатеринбург, ");
        if (reader == kImportAccountIds) {
            // Codes are placed as numeric cells, which is why the rows added below have no A. The
            // housing branch does the same with E and J.
            s.numbers = {{QStringLiteral("A3"), 1}, {QStringLiteral("A4"), 123}};
            AddRow(s, 3, {{"B", QStringLiteral("ЛС УО")}, {"C", QStringLiteral("E1")}, {"D", QStringLiteral("J1")}});
            AddRow(s, 4, {{"B", QStringLiteral("ЛС КР")}, {"C", QStringLiteral("E2")}, {"D", QStringLiteral("J2")}});
        } else {
            s.numbers = {{QStringLiteral("E3"), 9}, {QStringLiteral("E4"), 9}, {QStringLiteral("J4"), 1}};
            AddRow(s, 3, {{"A", region + QStringLiteral("ул. Садовая")}, {"F", QStringLiteral("а")}, {"N", QStringLiteral("HG")}});
            AddRow(s, 4, {{"A", region + QStringLiteral("ул. Садовая")}, {"F", QStringLiteral("а")}, {"O", QStringLiteral("R")}});
        }
        const QString original = File(b, QStringLiteral("original.xlsx"));
        // The converted file goes to a folder of its own, so the original stays available for the
        // comparison.
        const QString resaved = xlsx::ConvertWithLibreOffice(original, QStringLiteral("xlsx"), folder.path() + QStringLiteral("/lo"));
        std::vector<std::vector<TImportUpdate>> found;
        for (const QString& path : {original, resaved}) {
            ImportGisModel model(dm, dm.Registers(), &dm.Charges);
            // There is no window here to display a protocol, so the callback takes the document
            // and lets it go.
            model.ShowProtocol = [](std::unique_ptr<richdoc::Document>) {};
            ResultImport import(model);
            auto book = OpenBook(path);
            ASSERT_TRUE(book) << path.toStdString();
            EXPECT_TRUE(import.RunReader(reader, *book)) << reader;
            // The planned updates are compared instead of the tables: index 0 holds those of the
            // original and index 1 those of the resaved file.
            found.push_back(import.Updates());
        }
        // The sizes must agree before the loop indexes both lists with one counter. The check for
        // a filled list keeps two empty results from counting as equal.
        ASSERT_EQ(found[0].size(), found[1].size()) << reader;
        EXPECT_FALSE(found[0].empty()) << reader;
        for (size_t i = 0; i < found[0].size(); ++i) {
            EXPECT_EQ(found[0][i].Table, found[1][i].Table);
            EXPECT_EQ(found[0][i].Id, found[1][i].Id);
            EXPECT_EQ(found[0][i].Values, found[1][i].Values) << reader << " " << i;
        }
    }
}

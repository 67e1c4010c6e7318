// The meter export: the rules behind its columns as case tables, and the export of a small base through the exchange
// window: house meters then flat meters, the columns and their kinds and formats, skipped meters, the error list,
// the new-documents filter, the data completion written in one change, and the output as LibreOffice reads it.
#include "importgis_fixture.h"

#include "common/numbers.h"
#include "exchange/meter_export.h"
#include "platform/xlsx/package.h"
#include "support/exchange_books.h"

#include <QFile>

using namespace exchange;

// Checks the meter export in two layers. The MeterExportRules tests feed case tables to the
// functions for intervals, makes, models, completion and dates, without a base or a window. The
// MeterExportTest fixture adds meters to the exchange fixture's data and runs the export through
// the window, with a fixed digit source in place of the random one. Its tests first write a
// template, then call Export, and then examine the output workbook, the protocol, the messages and
// the tables. In the workbook row 1 holds the headings and meters start at row 2, house meters
// before flat meters.
TEST(MeterExportRules, VerificationIntervalOneTableForDatesAndText) {
    const struct {
        int kind, intCheck;
        bool flat;
        int years;
        const char* text;
    } cases[] = {
        {3, 1, true, 6, "6 лет"},     // a flat meter's 1 counts as unset: cold water's default
        {3, 1, false, 1, "1 год"},    // a house meter keeps its 1
        {4, 0, true, 6, "6 лет"},     // sewage: the same six years in the dates and the text
        {1, 0, false, 4, "4 года"},   // heat
        {2, 0, true, 6, "6 лет"},     // hot water
        {5, 0, true, 16, "16 лет"},   // electricity
        {6, 0, false, 8, "8 лет"},    // gas
        {0, 0, true, 6, "6 лет"},     // a kind outside the six
        {3, 3, true, 3, "3 года"},    // the meter's own interval wins
        {5, 2, false, 2, "2 года"},
    };
    // Each case goes through both functions, so the number of years used for the dates and the
    // wording shown in the workbook cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(CheckIntervalYears(c.kind, c.intCheck, c.flat), c.years) << c.kind << "/" << c.intCheck;
        EXPECT_EQ(CheckIntervalText(c.kind, c.intCheck, c.flat), QString::fromUtf8(c.text)) << c.kind << "/" << c.intCheck;
    }
    // Russian picks the word by the number: 1 takes "год", 2 to 4 take "года", 5 and more take
    // "лет". 11 is listed because it ends in 1 and still takes "лет".
    const std::pair<int, const char*> words[] = {{1, "год"}, {2, "года"}, {4, "года"}, {5, "лет"}, {11, "лет"}, {0, "лет"}};
    for (const auto& [n, word] : words) EXPECT_EQ(YearsWord(n), QString::fromUtf8(word)) << n;
    EXPECT_EQ(TariffKindName(18), QStringLiteral("Двухтарифный"));
    EXPECT_EQ(TariffKindName(19), QStringLiteral("Двухтарифный"));
    EXPECT_EQ(TariffKindName(10), QStringLiteral("Однотарифный"));
}

TEST(MeterExportRules, MakeOfModelAndModelOfMake) {
    // Matching ignores case: "схв-15" and "ITELMA x" are both recognised. A model that is not
    // recognised, or an empty one, falls back on the make usual for the service, so 5 with "АБВ"
    // gives "Бетар". Service 60 has no default and gives an empty make.
    const struct {
        int service;
        const char* model;
        const char* make;
    } makes[] = {
        {5, "схв-15", "Бетар"},         {9, "VLF-R", "Валтек"},         {114, "wfw-20", "Ителма"},
        {115, "ITELMA x", "Ителма"},    {124, "УВС", "Урал-Прибор"},    {128, "Лидер", "Урал-Прибор"},
        {129, "ETH 3", "Zenner,Германия"}, {5, "zenner", "Zenner,Германия"}, {5, "АБВ", "Бетар"},
        {5, "", "Бетар"},               {10, "CE-102", "Энергомера"},   {18, "Меркурий 201", "Инкотекс"},
        {19, "201.5", "Инкотекс"},      {10, "НЕВА", "Энергомера"},     {60, "СХВ", ""},
    };
    for (const auto& c : makes)
        EXPECT_EQ(MakeOfModel(c.service, QString::fromUtf8(c.model)), QString::fromUtf8(c.make)) << c.service << c.model;
    // The reverse direction also depends on the service: "Бетар" gives "СХВ-15" for service 5 but
    // "СГВ-15" for service 9. An unknown or empty make falls back on the service's default model,
    // and service 60 gives an empty one.
    const struct {
        int service;
        const char* make;
        const char* model;
    } models[] = {
        {5, "БЕТАР", "СХВ-15"},   {9, "Бетар", "СГВ-15"},    {114, "Валтек", "VLF"}, {115, "Ителма", "WFW"},
        {128, "Урал-Прибор", "УВС"}, {129, "Zenner", "ETW"}, {5, "Неизвестно", "СХВ-15"}, {9, "", "СГВ-15"},
        {10, "Энергомера", "CE-101"}, {18, "Меркурий", "МЕРКУРИЙ"}, {19, "Нева", "CE-101"}, {60, "Бетар", ""},
    };
    for (const auto& c : models)
        EXPECT_EQ(ModelOfMake(c.service, QString::fromUtf8(c.make)), QString::fromUtf8(c.model)) << c.service << c.make;
}

TEST(MeterExportRules, CompletionStepsReadTheLoadedValues) {
    // A fixed digit source: the text shows how many digits were asked for, 8 for service 5 and 10
    // for service 10.
    const auto seven = [](int digits) { return QString(digits, QLatin1Char('7')); };
    using Steps = std::vector<std::pair<QString, QString>>;
    // no serial, make or model: both make steps run, the second one over the loaded (empty) model
    EXPECT_EQ(CompleteMeterData({5, QStringLiteral("0"), {}, {}, QStringLiteral("старый")}, seven),
              (Steps{{"sn", "77777777"}, {"model", "СХВ-15"}, {"producer", "БЕТАР"}, {"producer", "Бетар"},
                     {"model", "СХВ-15"}, {"comment", "*старый"}}));
    // The serial has no digits and is replaced. The model is known, so only the make is derived
    // from it, and the comment gets its "*" mark even though it was empty.
    EXPECT_EQ(CompleteMeterData({10, QStringLiteral("новый"), QStringLiteral("Меркурий 230"), {}, {}}, seven),
              (Steps{{"sn", "7777777777"}, {"producer", "Инкотекс"}, {"comment", "*"}}));
    // The serial is acceptable and stays. Only the model is empty, and it follows from the make:
    // "Валтек" on service 9 gives "VLF".
    EXPECT_EQ(CompleteMeterData({9, QStringLiteral("A-123456"), {}, QStringLiteral("Валтек"), {}}, seven),
              (Steps{{"model", "VLF"}, {"comment", "*"}}));
    // Serials that count as not filled in. The serial step comes first in the list, so front() is
    // enough to see it.
    for (const char* serial : {"", "123", "сгв", "СХВ"})
        EXPECT_EQ(CompleteMeterData({5, QString::fromUtf8(serial), QStringLiteral("M"), QStringLiteral("B"), {}}, seven).front(),
                  (std::pair<QString, QString>{"sn", "77777777"}))
            << serial;
    // a gas meter gets empty defaults; complete data take no step
    EXPECT_EQ(CompleteMeterData({60, QStringLiteral("G-12345"), {}, {}, {}}, seven),
              (Steps{{"model", ""}, {"producer", ""}, {"producer", ""}, {"model", ""}, {"comment", "*"}}));
    // The counterpart of "123" above: with four digits the serial is accepted, and with make and
    // model present nothing is left to complete, not even the comment mark.
    EXPECT_TRUE(CompleteMeterData({5, QStringLiteral("1234"), QStringLiteral("M"), QStringLiteral("B"), {}}, seven).empty());
    // the program's own random source gives digits
    const auto steps = CompleteMeterData({10, {}, QStringLiteral("M"), QStringLiteral("B"), {}}, {});
    // Guards the access to steps[0] below.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].second.size(), 10);
    // toULongLong returns 0 for text that is not a number, so a positive result proves that there
    // are only digits. Ten zeros would be a valid draw as well and are allowed separately.
    EXPECT_TRUE(steps[0].second.toULongLong() > 0 || steps[0].second == QString(10, QLatin1Char('0')));
}

TEST(MeterExportRules, VerificationDates) {
    // The first day of the working month is the date against which expiry is judged in all the
    // cases.
    const double march = tdt::EncodeDate(2026, 3, 1);
    const auto d = [](int y, int m, int day) { return tdt::EncodeDate(y, m, day); };
    // the last check when it is set
    Verification v = VerificationOf(d(2020, 1, 1), d(2024, 5, 10), d(2030, 1, 1), 1, march);
    EXPECT_EQ(v.Last, d(2024, 5, 10));
    // 10.05.2024 plus the interval of one year is 10.05.2025. The stored next check of 2030 is not
    // used when a last check is known, so the meter is expired in March 2026.
    EXPECT_EQ(v.Next, d(2025, 5, 10));
    EXPECT_TRUE(v.Expired);
    // the next check less the interval
    v = VerificationOf(d(2020, 1, 1), 0, d(2027, 6, 1), 6, march);
    // 01.06.2027 less six years is 01.06.2021. The installation date of 2020 is passed over,
    // because a planned check says more about the last one.
    EXPECT_EQ(v.Last, d(2021, 6, 1));
    EXPECT_FALSE(v.Expired);
    // the installation date; expiry against the first day of the working month, not the day before
    v = VerificationOf(d(2020, 3, 1), 0, 0, 6, march);
    // 01.03.2020 plus six years is 01.03.2026, exactly the compared day, and that does not yet
    // count as expired.
    EXPECT_FALSE(v.Expired);
    // 2026 has no 29 February, so the next check must land on 28.02.2026, one day before the
    // limit, for the meter to be expired.
    v = VerificationOf(d(2020, 2, 29), 0, 0, 6, march);
    EXPECT_TRUE(v.Expired);
    // no date at all: nothing to compare
    v = VerificationOf(0, 0, 0, 6, march);
    // 0 stands for a date that is not set.
    EXPECT_EQ(v.Last, 0);
    EXPECT_FALSE(v.Expired);
}

namespace {

// Must equal the list item at kMeterTemplateIndex: the template is written under this name, the
// run looks for the selected item, and the output carries the same name in another folder.
const QString kMeterItem = QStringLiteral("Шаблон импорта сведений о ПУ-11.7.0.4.xlsx");

// The base class constructor has already filled services and houses when this one adds to them.
// Export leaves the document count of its run in `documents`, because the window's model is not
// handed to the test.
class MeterExportTest : public ImportGisTest {
protected:
    MeterExportTest() {
        // Each row serves one case. House meter 3 was closed in 2025 and meter 4 belongs to
        // service 40, which is not charged, so neither is exported. Meter 2 has no make and a
        // fractional factor, and its `accgispu` marks it as already registered. Flat meter 1 has
        // the serial '0' and neither make nor model, 2 has no installation date, and 3 no model.
        // House 2 lacks `id_house` and account 2 lacks `accgis`, which yields protocol lines. Flat
        // meter 1 has two readings for 202602, so the later one must be chosen. '0000-00-00' is a
        // date not set.
        Sql({"insert into `services` (`id`,`name`,`flag_nac`,`gr1`,`gr2`,`spr_gisjkh`,`cod_gisjkh`) values "
             "(9,'Горячее водоснабжение',1,0,2,'51','4'),(10,'Электроэнергия',1,0,5,'51','5'),"
             "(50,'Водоотведение',1,0,4,'51','6')",
             "update `houses` set `id_house`='HG-1' where `id`=1",
             "insert into `accounts` (`id`,`code`,`addres`,`flat`,`flat_alpha`,`accgis`,`accrooms`,`services`) values "
             "(1,'0000000001',1,5,'б','ELS1','R1','5,100,1;10,100,1;'),(2,'0000000002',2,1,'','','','9,100,1;')",
             "insert into `countershome` (`id`,`idowner`,`service`,`number`,`sn`,`producer`,`model`,`date_start`,"
             "`date_end`,`date_check1`,`int_check`,`koef_trans`,`accpu`,`accgispu`) values "
             "(1,1,5,1,'H-100','Бетар','СХВ-15','2020-01-15','0000-00-00','2024-05-10',1,1,'PU-H1',''),"
             "(2,1,10,1,'E-200','','CE-301','2021-02-01','0000-00-00','0000-00-00',0,1234.5,'','X'),"
             "(3,1,9,1,'C-300','Бетар','СГВ-15','2021-02-01','2025-01-01','0000-00-00',0,1,'',''),"
             "(4,1,40,1,'P-400','Бетар','СГВ-15','2021-02-01','0000-00-00','0000-00-00',0,1,'',''),"
             "(5,1,50,1,'S-500','Бетар','СХВ-15','2022-03-01','0000-00-00','0000-00-00',0,1,'','')",
             "insert into `countersvalhome` (`idowner`,`date_month`,`value`) values (1,'202601',90),(1,'202602',100)",
             "insert into `counters` (`id`,`idowner`,`service`,`number`,`sn`,`producer`,`model`,`date_start`,`date_end`,"
             "`int_check`,`comment`,`accpu`,`accgispu`) values "
             "(1,1,5,1,'0','','','2023-01-10','0000-00-00',1,'c','PU-F1',''),"
             "(2,1,10,1,'E-300','Энергомера','CE-101','0000-00-00','0000-00-00',0,'','','X'),"
             "(3,2,9,1,'HOT-1','Валтек','','2024-01-10','0000-00-00',0,'','','')",
             "insert into `countersval` (`id`,`idowner`,`date_month`,`value`) values "
             "(1,1,'202601',10.5),(2,1,'202602',12),(3,1,'202602',12.25)"});
    }
    void WriteTemplate(const testing_support::BookDescription& book = testing_support::MeterTemplateBook()) {
        // The settings folder is a fresh temporary one, so the template folder may not exist yet.
        QDir().mkpath(TemplateFolder());
        testing_support::WriteBook(book, TemplateFolder() + kMeterItem);
    }
    // Runs the export of the meter template; the output workbook, null when none was written.
    std::unique_ptr<xlsx::Workbook> Export(bool onlyNew, bool complete = false) {
        TFormImportGIS* w = OpenByCommand();
        if (!w) return nullptr;
        // Replaces the handler with the same export, but with sevens for digits, so that completed
        // serials can be compared exactly. It belongs to this window's model and is therefore set
        // on every call.
        w->Model().Dispatcher.Set(TGisExport::Meters, [](TExportRun& run) {
            ExportMeters(run, [](int digits) { return QString(digits, QLatin1Char('7')); });
        });
        // The fields are set before the run, which takes its options from them.
        w->SetFieldValue("OnlyNew", onlyNew);
        w->SetFieldValue("CountMeters", complete);
        Select(w, kMeterTemplateIndex);
        w->RunExport();
        documents = w->Model().DocumentCount;
        // A refused run writes no file; null lets a test tell this from a workbook without rows.
        if (!QFileInfo::exists(Output())) return nullptr;
        return xlsx::Workbook::Open(Output());
    }
    QString Output() const { return DefaultOutputFolder() + kMeterItem; }
    // Gives only the text, so an empty cell and a cell with empty text look alike; where the
    // difference matters, tests ask for the cell kind.
    static QString Cell(xlsx::Worksheet* s, const QString& ref) { return s->Value(ref).ToText(); }
    int documents = 0;
};

}  // namespace

TEST_F(MeterExportTest, HouseMetersThenFlatMetersWithTheirColumns) {
    WriteTemplate();
    auto book = Export(false);
    ASSERT_TRUE(book);
    xlsx::Worksheet* s = book->Sheet(0);
    // house 1: services 5, 10, 50 (the closed meter and the one of an uncharged service take no row)
    const struct {
        int row;
        const char* serial;
        const char* kind;
        const char* address;
    } rows[] = {{2, "H-100", "Коллективный (общедомовой)", "УЛ. ЛЕСНАЯ 7а"}, {3, "E-200", "Коллективный (общедомовой)", "УЛ. ЛЕСНАЯ 7а"},
                {4, "S-500", "Коллективный (общедомовой)", "УЛ. ЛЕСНАЯ 7а"}, {5, "0", "Индивидуальный", "УЛ. ЛЕСНАЯ 7а-5б"},
                {6, "E-300", "Индивидуальный", "УЛ. ЛЕСНАЯ 7а-5б"},          {7, "HOT-1", "Индивидуальный", "УЛ. САДОВАЯ 3-1"}};
    // Three of the five house meters are left, followed by the three flat meters, in rows 2 to 7.
    // An address in column E ends with the flat only for flat meters, e.g. "7а-5б".
    for (const auto& r : rows) {
        const QString n = QString::number(r.row);
        EXPECT_EQ(Cell(s, "A" + n), QString::fromUtf8(r.serial)) << r.row;
        EXPECT_EQ(Cell(s, "B" + n), QString::fromUtf8(r.kind)) << r.row;
        EXPECT_EQ(Cell(s, "E" + n), QString::fromUtf8(r.address)) << r.row;
        for (const char* no : {"J", "L", "Z", "AB"}) EXPECT_EQ(Cell(s, no + n), QStringLiteral("нет")) << r.row << no;
    }
    // No seventh meter follows, so the closed one and the uncharged one were really left out and
    // not just moved to the end.
    EXPECT_EQ(s->Value(QStringLiteral("A8")).kind, xlsx::CellKind::Empty);
    EXPECT_EQ(documents, 3);  // one house and two accounts

    // a house meter
    EXPECT_EQ(Cell(s, "F2"), QStringLiteral("HG-1"));
    // A house meter belongs to no premises, so this cell is not written at all. In a flat meter's
    // row the cell that does not apply, F5, holds an empty text instead.
    EXPECT_EQ(s->Value(QStringLiteral("G2")).kind, xlsx::CellKind::Empty);
    EXPECT_EQ(Cell(s, "O2"), QStringLiteral("Холодная вода"));
    EXPECT_EQ(Cell(s, "P2"), QStringLiteral("Однотарифный"));
    // The reading of the export month 202602, not the 90 of January.
    EXPECT_EQ(Cell(s, "Q2"), QStringLiteral("100"));
    // All three columns show the installation date 15.01.2020, as real dates and not as text.
    // NumberFormat counts rows and columns from 0, so row 2 is passed as 1, and left(1) cuts the
    // column letter from the reference.
    for (const char* c : {"U2", "V2", "X2"}) {
        EXPECT_EQ(s->Value(QString::fromLatin1(c)).kind, xlsx::CellKind::Date) << c;
        EXPECT_EQ(Cell(s, c), QStringLiteral("15.01.2020")) << c;
        EXPECT_EQ(s->NumberFormat(1, xlsx::ColumnIndex(QString::fromLatin1(c).left(1))), kDateFormatCode) << c;
    }
    // W holds the last check. With the house meter's interval of one year the next was due on
    // 10.05.2025, hence the expiry line among the errors below.
    EXPECT_EQ(Cell(s, "W2"), QStringLiteral("10.05.2024"));
    EXPECT_EQ(Cell(s, "Y2"), QStringLiteral("1 год"));
    EXPECT_EQ(Cell(s, "AD2"), QStringLiteral("PU-H1"));
    EXPECT_EQ(s->Value(QStringLiteral("T2")).kind, xlsx::CellKind::Empty);
    // electricity: the transformation factor as a number with no decimals shown
    EXPECT_EQ(s->Value(QStringLiteral("T3")).kind, xlsx::CellKind::Number);
    // The cell keeps the full 1234.5; only the number format hides the decimals.
    EXPECT_EQ(s->Value(QStringLiteral("T3")).number, 1234.5);
    EXPECT_EQ(s->NumberFormat(2, xlsx::ColumnIndex(QStringLiteral("T"))), QStringLiteral("#,##0"));
    // This meter has no interval of its own, so electricity's default applies.
    EXPECT_EQ(Cell(s, "Y3"), QStringLiteral("16 лет"));
    EXPECT_EQ(Cell(s, "Y4"), QStringLiteral("6 лет"));  // sewage
    EXPECT_EQ(Cell(s, "O4"), QStringLiteral("Сточные бытовые воды"));
    // flat meters: the loaded values, the premises and account identifiers, the last reading of the last month
    EXPECT_EQ(s->Value(QStringLiteral("F5")).kind, xlsx::CellKind::Text);
    EXPECT_EQ(Cell(s, "F5"), QString());
    EXPECT_EQ(Cell(s, "G5"), QStringLiteral("R1"));
    EXPECT_EQ(Cell(s, "I5"), QStringLiteral("ELS1"));
    // The reading with the highest id in 202602 wins over the 12, and it is written as text with a
    // decimal comma.
    EXPECT_EQ(Cell(s, "Q5"), QStringLiteral("12,25"));
    // The stored interval of 1 counts as unset for a flat meter. Counted from 10.01.2023 the next
    // check falls in 2029, which is why no expiry of a flat meter may be reported below.
    EXPECT_EQ(Cell(s, "Y5"), QStringLiteral("6 лет"));
    EXPECT_EQ(Cell(s, "W5"), QStringLiteral("10.01.2023"));
    EXPECT_EQ(Cell(s, "AD5"), QStringLiteral("PU-F1"));
    EXPECT_EQ(s->Value(QStringLiteral("T5")).kind, xlsx::CellKind::Text);
    // a blank installation date leaves the dates empty
    for (const char* c : {"U6", "V6", "W6", "X6"}) EXPECT_EQ(s->Value(QString::fromLatin1(c)).kind, xlsx::CellKind::Empty) << c;
    // This meter has no readings, and the cell shows an empty text rather than 0.
    EXPECT_EQ(Cell(s, "Q6"), QString());

    const QStringList errors = ProtocolErrors();
    // Only the presence of these lines is checked, so neither their order nor further lines matter
    // here.
    for (const char* e : {"Дом \"УЛ. САДОВАЯ 3\" не заполнено поле \"Уникальный номер дома в ГИС ЖКХ\"",
                          "Дом \"УЛ. ЛЕСНАЯ 7а\" ОДПУ не заполнено поле марка ПУ",
                          "Дом \"УЛ. ЛЕСНАЯ 7а\" истек срок поверки ОДПУ 10.05.2024!",
                          "л/с \"0000000002\" не заполнено поле \"уникальный л/с в ГИС ЖКХ\"",
                          "ИПУ \"Холодная вода\" не заполнено поле марка ПУ", "ИПУ \"Горячая вода\" не заполнено поле модель ПУ",
                          "ИПУ \"Электрическая энергия\" не заполнено поле \"Дата установки\""})
        EXPECT_TRUE(errors.contains(QString::fromUtf8(e))) << e << "\n" << errors.join('\n').toStdString();
    EXPECT_FALSE(errors.join('\n').contains(QStringLiteral("истек срок поверки ИПУ"))) << errors.join('\n').toStdString();
    ASSERT_FALSE(messages.Texts().isEmpty());
    // Errors in the protocol do not stop the export: the workbook is written and the closing
    // message says that it has errors.
    EXPECT_TRUE(messages.Texts().last().startsWith(QStringLiteral("Шаблон сформирован с ОШИБКАМИ!!!")));
}

TEST_F(MeterExportTest, OnlyNewDocumentsKeepMetersWithoutANumberAndLeaveADEmpty) {
    WriteTemplate();
    auto book = Export(true);
    ASSERT_TRUE(book);
    xlsx::Worksheet* s = book->Sheet(0);
    QStringList serials;
    // Eight rows are read for four expected meters, so an unwanted further row would show. E-200
    // and E-300 are gone because their `accgispu` is filled.
    for (int r = 2; r < 10; ++r) serials << s->Value(QStringLiteral("A%1").arg(r)).ToText();
    EXPECT_EQ(serials, (QStringList{"H-100", "S-500", "0", "HOT-1", "", "", "", ""}));
    // H-100 has the value PU-H1 in the base, yet it is not written when only new documents are
    // exported.
    EXPECT_EQ(s->Value(QStringLiteral("AD2")).kind, xlsx::CellKind::Empty);
}

TEST_F(MeterExportTest, CompletionWritesMadeUpDataWhileTheWorkbookKeepsTheLoadedValues) {
    WriteTemplate();
    auto book = Export(false, true);
    ASSERT_TRUE(book);
    xlsx::Worksheet* s = book->Sheet(0);
    // The completion goes to the base only; this run's workbook still shows the '0' that was
    // loaded.
    EXPECT_EQ(Cell(s, "A5"), QStringLiteral("0"));
    EXPECT_EQ(Cell(s, "C5"), QString());
    EXPECT_EQ(Cell(s, "D7"), QString());
    // The steps set the make twice, first "БЕТАР" and then "Бетар", and the later value is the one
    // stored. The mark is put in front of the old comment "c".
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`sn`,`model`,`producer`,`comment`) from `counters` where `id`=1")),
              QStringLiteral("77777777|СХВ-15|Бетар|*c"));
    // Only the model was empty here, so the serial and the make keep their values.
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`sn`,`model`,`producer`,`comment`) from `counters` where `id`=3")),
              QStringLiteral("HOT-1|VLF|Валтек|*"));
    // complete data and house meters stay as they were
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`sn`,`model`,`producer`,`comment`) from `counters` where `id`=2")),
              QStringLiteral("E-300|CE-101|Энергомера|"));
    // House meter 2 has no make either, but completion touches flat meters only.
    EXPECT_EQ(Value(QStringLiteral("select `producer` from `countershome` where `id`=2")), QString());
    // the next export shows the completed values
    messages.Clear();
    // Recorders and windows are cleared so that the second export starts in a new window, which
    // loads the completed rows.
    protocols.clear();
    form.ActionCloseAllExecute();
    Settle();
    book = Export(false, false);
    ASSERT_TRUE(book);
    EXPECT_EQ(Cell(book->Sheet(0), "A5"), QStringLiteral("77777777"));
    EXPECT_EQ(Cell(book->Sheet(0), "C5"), QStringLiteral("Бетар"));
}

TEST_F(MeterExportTest, OneMissingMakeOnTwentyAccountsIsOneProtocolLine) {
    // Leaves a base in which the make is the only thing wrong: house 2 gets its number as well, or
    // it would add a line of its own.
    Sql({"delete from `counters`", "delete from `countershome`", "delete from `accounts`",
         "update `houses` set `id_house`='HG-2' where `id`=2"});
    // Numbers are put in with arg, which Sql cannot do. The account code is padded to ten digits:
    // 7 becomes 0000000007.
    for (int i = 1; i <= 20; ++i)
        db.Conn().Execute(QStringLiteral("insert into `accounts` (`id`,`code`,`addres`,`flat`,`accgis`,`accrooms`) values "
                                         "(%1,'%2',1,%1,'G%1','R%1')")
                              .arg(i)
                              .arg(i, 10, 10, QLatin1Char('0')));
    // One meter for each account, with `producer` left out. Serial, model and dates are filled,
    // and a check in 2025 is recent enough not to be expired.
    db.Conn().Execute(QStringLiteral("insert into `counters` (`idowner`,`service`,`number`,`sn`,`model`,`date_start`,`date_check1`) "
                                     "select `id`,5,1,concat('SN-',`id`),'СХВ-15','2025-01-01','2025-06-01' from `accounts`"));
    db.Conn().Commit();
    WriteTemplate();
    ASSERT_TRUE(Export(false));
    ASSERT_FALSE(protocols.empty());
    QTextTable* t = protocols.back()->Tables().first();
    // The heading and a single line: equal error texts are gathered, and their objects are listed
    // in column 2.
    ASSERT_EQ(t->rows(), 2) << ProtocolErrors().join('\n').toStdString();
    EXPECT_EQ(richdoc::CellText(t, 1, 1), QStringLiteral("ИПУ \"Холодная вода\" не заполнено поле марка ПУ"));
    const QString objects = richdoc::CellText(t, 1, 2);
    // The list of objects is cut short: twenty accounts give only eleven pieces between commas,
    // and the end names the full number.
    EXPECT_EQ(objects.split(QStringLiteral(", ")).size(), 11) << objects.toStdString();
    EXPECT_TRUE(objects.endsWith(QStringLiteral("... Всего 20"))) << objects.toStdString();
}

TEST_F(MeterExportTest, AForeignTemplateWritesNothing) {
    auto foreign = testing_support::MeterTemplateBook();
    // One differing heading, the last of the first sheet, is enough for the template to be
    // refused.
    foreign.sheets[0].texts.back().second = QStringLiteral("Статус");  // AE1
    WriteTemplate(foreign);
    // Null here means that no output file exists, so the refusal came before anything was saved.
    EXPECT_FALSE(Export(false));
    EXPECT_TRUE(messages.Texts().contains(kWrongFormat)) << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Output()));
}

TEST_F(MeterExportTest, LibreOfficeReadsTheOutputAndUntouchedPartsStayTheSame) {
    WriteTemplate();
    ASSERT_TRUE(Export(false));
    xlsx::Package before, after;
    before.Open(TemplateFolder() + kMeterItem);
    after.Open(Output());
    // These parts must be the same in the template and the output: the export changes the first
    // sheet and has to carry the others over untouched.
    for (const char* part : {"xl/worksheets/sheet2.xml", "_rels/.rels", "xl/workbook.xml"})
        EXPECT_EQ(before.Read(part), after.Read(part)) << part;
    // Placed after the comparison of the parts, so that this half of the test also runs on
    // machines without LibreOffice.
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    // 44 and 34 are the character codes of the comma and the double quote, the two characters that
    // the splitter below relies on.
    const QString csv = xlsx::ConvertWithLibreOffice(
        Output(), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"), folder.path() + "/csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    const auto field = [](const QString& line, int column) {
        // fields are quoted only when they hold a separator
        QStringList out;
        QString current;
        bool quoted = false;
        for (QChar ch : line) {
            // A quote only switches the state and is not kept, so a comma between quotes stays
            // part of the value, as in "1,235".
            if (ch == QLatin1Char('"')) quoted = !quoted;
            else if (ch == QLatin1Char(',') && !quoted) {
                out << current;
                current.clear();
            } else current += ch;
        }
        out << current;
        // A line with too few fields reads as an empty value instead of going out of range.
        return column < out.size() ? out[column].trimmed() : QString();
    };
    // Column indexes count from 0, like the fields. lines[0] holds the headings, so lines[n] is
    // row n + 1 of the sheet.
    const int u = xlsx::ColumnIndex(QStringLiteral("U")), t = xlsx::ColumnIndex(QStringLiteral("T"));
    EXPECT_EQ(field(lines[1], u), QStringLiteral("15.01.2020")) << lines[1].toStdString();
    // 1234.5 in the format "#,##0" is shown rounded and with a thousands separator.
    EXPECT_EQ(field(lines[2], t), QStringLiteral("1,235")) << lines[2].toStdString();
    // Row 6 is the flat meter E-300 without an installation date; its dates must be blank and not
    // appear as a day computed from zero.
    for (const char* c : {"U", "V", "W", "X"}) EXPECT_EQ(field(lines[5], xlsx::ColumnIndex(QLatin1String(c))), QString()) << c;
    EXPECT_EQ(field(lines[4], xlsx::ColumnIndex(QStringLiteral("Y"))), QStringLiteral("6 лет"));
}

// The payment-document export on a small base: every layout's cells against its golden table, the options that
// change them, capital-repair receipts, parts, the provider services and what stops the export.
#include "exchange/payment_documents.h"

#include "exchange/template_files.h"
#include "support/tools.h"
#include "importgis_fixture.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"
#include "support/exchange_books.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QUrl>

#include <array>
#include <map>

using namespace exchange;
using testing_support::PdProvider;

namespace {

// Builds a small accounts base and synthetic template workbooks, runs the export through the
// import window, and reads the written sheets back as maps from cell to typed text. Golden()
// assembles the expected map from per-line and per-document values plus two column tables, so one
// set of figures serves all four layouts. Diff() turns a mismatch into a readable list. The
// fixture's figures, GoldenLines() and kDocs depend on each other: a changed sum, price or payment
// in the fixture has to be carried through to both. Other tests cover single options, part files,
// failures, template acceptance and a second reader.
const QString kItem = QStringLiteral("Шаблон ПД-13.1.0.3.xlsx");
// The order is the index used throughout: position 0 to 3 picks the column in kLineColumns and
// kDocColumns, and Golden() treats index 3 as the layout with a ninth sheet. A new version needs a
// new entry in both tables.
const QStringList kVersions = {QStringLiteral("11.9.0.2"), QStringLiteral("11.9.7.1"), QStringLiteral("12.2.2.21"),
                               QStringLiteral("13.1.0.3")};

// The tests erase and rename entries by position (0 upkeep, 1 cold water, 3 waste), so the order
// matters. Code 51 appears twice, with 2 and 15, which makes a lookup by the first code alone
// ambiguous.
std::vector<PdProvider> Providers() {
    return {{QStringLiteral("50"), QStringLiteral("1"), QStringLiteral("Плата за содержание жилого помещения")},
            {QStringLiteral("51"), QStringLiteral("2"), QStringLiteral("Холодное водоснабжение")},
            {QStringLiteral("51"), QStringLiteral("15"), QStringLiteral("Холодная вода на СОИ")},
            {QStringLiteral("50"), QStringLiteral("8"), QStringLiteral("Обращение с твердыми коммунальными отходами")},
            {QStringLiteral("50"), QStringLiteral("3"), QStringLiteral("Взнос на капитальный ремонт")}};
}

// Cells of the data rows: "S1!A4" -> "t:text" or "n:number"; sheet 1 from row 4, sheet 2 from its first line row,
// sheet 9 (13.1.0.3) from row 2. Empty cells (the template's bordered rows) are left out.
using Cells = std::map<QString, QString>;

// A cell holding an empty string still yields "t:", while a truly empty cell yields no key at all.
// The golden tables rely on this difference: "t:" there means the export wrote an empty text.
Cells DumpOutput(const QString& path, bool v13) {
    Cells cells;
    auto book = xlsx::Workbook::Open(path);
    const struct {
        int sheet;
        int firstRow;  // 0-based
        const char* tag;
    } parts[] = {{0, 3, "S1"}, {1, v13 ? 3 : 4, "S2"}, {8, 1, "S9"}};
    for (const auto& p : parts) {
        // The older layouts have no ninth sheet to read, so index 8 is not asked for.
        if (p.sheet == 8 && !v13) continue;
        xlsx::Worksheet* s = book->Sheet(p.sheet);
        const xlsx::Range used = s->UsedRange();
        for (int r = p.firstRow; r <= used.lastRow; ++r)
            for (int c = 0; c <= used.lastColumn; ++c) {
                const xlsx::CellValue v = s->Value(r, c);
                QString value;
                // The kind goes into the value, so a number written as text ("t:12" against
                // "n:12") counts as a difference. Other kinds get "?:", which matches no golden
                // value and therefore shows up in the diff.
                if (v.kind == xlsx::CellKind::Text) value = QStringLiteral("t:") + v.text;
                else if (v.kind == xlsx::CellKind::Number) value = QStringLiteral("n:") + xlsx::NumberText(v.number);
                else if (v.kind != xlsx::CellKind::Empty) value = QStringLiteral("?:") + v.ToText();
                if (!value.isEmpty()) cells[QLatin1String(p.tag) + QLatin1Char('!') + xlsx::CellReference(r, c)] = value;
            }
    }
    return cells;
}

// ---- the golden tables: a column per value and layout (11.9.0.2, 11.9.7.1, 12.2.2.21, 13.1.0.3; "" none)
using Columns = std::array<const char*, 4>;
const std::map<QString, Columns> kLineColumns = {
    {"code", {"A", "A", "A", "A"}},        {"name", {"B", "B", "B", "B"}},       {"source", {"", "", "C", "C"}},
    {"method", {"C", "C", "D", "D"}},      {"volume", {"D", "D", "E", "E"}},     {"hmethod", {"E", "E", "F", "F"}},
    {"vtext", {"F", "F", "G", "G"}},       {"tariff", {"G", "G", "H", "H"}},     {"charge", {"H", "H", "I", ""}},
    {"mop", {"I", "I", "J", ""}},          {"sum", {"J", "J", "K", "I"}},        {"e1", {"K", "K", "L", "J"}},
    {"e2", {"L", "L", "M", "K"}},          {"recalc", {"M", "M", "N", "L"}},     {"reason", {"V", "V", "W", "AB"}},
    {"recalc2", {"W", "W", "X", "AC"}},    {"z1", {"X", "X", "Y", "AD"}},        {"z2", {"Y", "Y", "Z", "AE"}},
    {"z3", {"Z", "Z", "AA", "AF"}},        {"z4", {"AA", "AA", "AB", "AG"}},     {"sum2", {"AB", "AB", "AC", "AH"}},
    {"due", {"AC", "AC", "AD", "O"}},      {"dueown", {"AD", "AD", "AE", ""}},   {"mopdue", {"AE", "AE", "AF", ""}},
    {"bal", {"", "", "", "P"}},            {"u", {"", "", "", "U"}},             {"ord", {"", "", "", "AK"}}};
const std::map<QString, Columns> kDocColumns = {
    {"total", {"L", "I", "I", "I,P,Q"}}, {"debt", {"I", "J", "J", ""}},  {"adv", {"J", "K", "K", ""}},
    {"pay", {"", "L", "L", "J"}},        {"due", {"M", "O", "P", ""}},   {"duew", {"", "", "", "N"}},
    {"empty", {"", "M,N", "N", "L"}},    {"bik", {"N", "P", "Q", ""}},   {"acct", {"O", "Q", "R", ""}}};

using Values = std::map<QString, QString>;

// A line of a service that is not communal: no volume, method text empty, no charges of its own.
Values PlainLine(const char* code, const char* name, const char* tariff, const char* recalc, const char* reason,
                 const char* due, const char* bal, const char* u, const char* ord) {
    Values v{{"code", QStringLiteral("t:") + code}, {"name", QStringLiteral("t:") + name}, {"method", "t:"},
             {"tariff", QStringLiteral("n:") + tariff}, {"e1", "t:"}, {"e2", "t:"}, {"recalc", QStringLiteral("n:") + recalc},
             {"z1", "t:"}, {"z2", "t:"}, {"z3", "t:"}, {"z4", "t:"}, {"sum2", "t:"}, {"due", QStringLiteral("n:") + due},
             {"bal", QStringLiteral("n:") + bal}, {"u", QStringLiteral("n:") + u}, {"ord", QStringLiteral("n:") + ord}};
    // A zero recalculation still shows "n:0" in its first column, but the reason and the repeated
    // amount become empty texts. With "-300" the three cells are n:-300, the reason's text and
    // n:-300.
    const bool recalculated = QLatin1String(recalc) != QLatin1String("0");
    v["reason"] = QStringLiteral("t:") + (recalculated ? QString::fromUtf8(reason) : QString());
    v["recalc2"] = recalculated ? QStringLiteral("n:") + recalc : QStringLiteral("t:");
    return v;
}

// The small base's lines with every option off, or with all three on: common-property services on lines of
// their own (the water line without its companion, the companion's line after it), zero services left out.
std::vector<Values> GoldenLines(bool optionsOn) {
    // The companion's 45.5 is folded into this line: 300.25 + 45.5 = 345.75, less 50.75 gives 295
    // due, of which 295 - 45.5 = 249.5 is the water's own. With the balance of 400.5 the last
    // amount is 695.5. The companion's balance of 20 is not part of it.
    Values water{{"code", "t:101-202602"},     {"name", "t:Холодное водоснабжение"}, {"source", "t:Из справочника"},
                 {"method", "t:Прибор учета"}, {"volume", "n:7.5"},               {"hmethod", "t:Прибор учета"},
                 {"vtext", "t:7,5"},           {"tariff", "n:40.12345"},          {"charge", "n:300.25"},
                 {"mop", "n:45.5"},            {"sum", "n:345.75"},               {"e1", "t:"},
                 {"e2", "t:"},                 {"recalc", "n:-50.75"},            {"reason", "t:Отсутствие потребителя"},
                 {"recalc2", "n:-50.75"},      {"z1", "n:0"},                     {"z2", "n:0"},
                 {"z3", "n:0"},                {"z4", "n:0"},                     {"sum2", "n:345.75"},
                 {"due", "n:295"},             {"dueown", "n:249.5"},             {"mopdue", "n:45.5"},
                 {"bal", "n:400.5"},           {"u", "n:695.5"},                  {"ord", "n:1"}};
    // The tariff is 25.5, from the price row that starts on 2026-02-01; the earlier price of 20
    // ends the day before and would show here if the period were chosen wrongly.
    const Values upkeep =
        PlainLine("101-202602", "Плата за содержание жилого помещения", "25.5", "0", "", "1000.1", "1000", "2000.1", "1");
    // The account has this service and a price for it but no charges, so with the zero-service
    // option off it still gets a line of zeros.
    const Values waste = PlainLine("101-202602", "Обращение с твердыми коммунальными отходами", "5", "0", "", "0", "0", "0", "1");
    // 200 charged plus a surcharge of 15.25 gives 215.25, and the debt of 100 brings the closing
    // amount to 315.25.
    const Values repair = PlainLine("101-202602", "Взнос на капитальный ремонт", "12", "15.25", "Ошибка начисления",
                                    "215.25", "100", "315.25", "1");
    // The account is 2000 in credit, shown as a negative balance. 1000.1 - 2000 is below zero, so
    // the closing amount is 0 and not a negative number.
    const Values second =
        PlainLine("102-202602", "Плата за содержание жилого помещения", "25.5", "0", "", "1000.1", "-2000", "0", "2");
    // The refund of 300 exceeds the charge of 100, so the line's amount due stops at 0, although
    // the document total in kDocs keeps its -200.
    const Values third = PlainLine("103-202602", "Плата за содержание жилого помещения", "25.5", "-300", "Ошибка начисления",
                                   "0", "50", "0", "3");
    if (!optionsOn) return {upkeep, water, waste, repair, second, third};
    // With the companion on a line of its own the water line loses 45.5 everywhere: the sum is
    // 300.25, due is 300.25 - 50.75 = 249.5, and the closing amount is 249.5 + 400.5 = 650.
    Values own = water;
    // Erased rather than set to "t:", because these two cells stay empty in this mode and a
    // written empty text would be a difference.
    own.erase("hmethod");
    own.erase("vtext");
    own["mop"] = "n:0";
    own["sum"] = own["sum2"] = "n:300.25";
    own["due"] = own["dueown"] = "n:249.5";
    own["mopdue"] = "n:0";
    own["u"] = "n:650";
    // Takes its charge, balance and volume from service 15 in the fixture: 45.5 charged plus a
    // debt of 20 gives 65.5.
    const Values common{{"code", "t:101-202602"}, {"name", "t:Холодная вода на СОИ"}, {"source", "t:Из справочника"},
                        {"method", "t:Норматив"},  {"volume", "n:0.345"},                {"tariff", "n:40.12"},
                        {"charge", "n:45.5"},      {"mop", "n:0"},                       {"sum", "n:45.5"},
                        {"e1", "t:"},              {"e2", "t:"},                         {"recalc", "n:0"},
                        {"reason", "t:"},          {"recalc2", "t:"},                    {"z1", "n:0"},
                        {"z2", "n:0"},             {"z3", "n:0"},                        {"z4", "n:0"},
                        {"sum2", "n:45.5"},        {"due", "n:45.5"},                    {"dueown", "n:45.5"},
                        {"mopdue", "n:0"},         {"bal", "n:20"},                      {"u", "n:65.5"},
                        {"ord", "n:1"}};
    // Both lists have six lines: the common-property line comes in and the zero waste line goes
    // out. The later accounts therefore keep their rows, which makes the line order within the
    // first account the thing to watch.
    return {upkeep, own, common, repair, second, third};
}

// The documents; "due" without the payments, "duePaid" with them ("Учитывать оплату ..." on).
struct Doc {
    // Amounts are kept as text, since they are compared with the number text that DumpOutput()
    // produces and not as floating-point values.
    const char *id, *number, *code, *total, *debt, *adv, *pay, *due, *duePaid, *duew;
};
// The first total is 1000.1 + 295 + 0 + 215.25 = 1510.35. Adding the debt of 1500.5 gives 3010.85,
// and subtracting the 1190 paid gives 1820.85. "duew" has the payments taken off whether the
// option is on or not. The debt equals the row's `balance`, not the sum of the services' balances,
// which is 1520.50.
const Doc kDocs[] = {{"JKU-101", "101-202602", "101", "1510.35", "1500.5", "0", "1190", "3010.85", "1820.85", "1820.85"},
                     {"JKU-102", "102-202602", "102", "1000.1", "0", "2000", "500", "0", "0", "0"},
                     {"JKU-103", "103-202602", "103", "-200", "50", "0", "0", "0", "0", "0"}};

// The bank details expected on common receipts, also for house 1, whose separate capital-repair
// details in the fixture must not appear there.
const QString kBik = QStringLiteral("044525225");
const QString kAccount = QStringLiteral("40702810900000000001");

// Version is an index into kVersions. The result holds the data rows of the sheets DumpOutput()
// reads, in the same key form, so the two maps can be compared directly.
Cells Golden(int version, bool optionsOn = false) {
    const bool v13 = version == 3;
    Cells cells;
    // The 1-based counterpart of the first row that DumpOutput() uses for sheet 2.
    const int firstLine = v13 ? 4 : 5;
    const std::vector<Values> lines = GoldenLines(optionsOn);
    for (size_t i = 0; i < lines.size(); ++i)
        for (const auto& [name, value] : lines[i]) {
            // at() throws on a name missing from the table, so a misspelt key in GoldenLines()
            // fails the test instead of quietly dropping a cell.
            const QString column = QLatin1String(kLineColumns.at(name)[version]);
            if (!column.isEmpty())
                cells[QStringLiteral("S2!%1%2").arg(column).arg(firstLine + static_cast<int>(i))] = value;
        }
    int row = 4;
    for (const Doc& d : kDocs) {
        // Writes one value under each column in the list; an empty list leaves the map unchanged
        // because empty parts are skipped.
        const auto put = [&](const char* sheet, const QString& columns, const QString& value, int r) {
            for (const QString& c : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
                cells[QStringLiteral("%1!%2%3").arg(QLatin1String(sheet), c).arg(r)] = value;
        };
        put("S1", QStringLiteral("A"), QStringLiteral("t:") + d.id, row);
        put("S1", QStringLiteral("B"), QStringLiteral("t:Текущий"), row);
        put("S1", QStringLiteral("C"), QStringLiteral("t:") + d.number, row);
        put("S1", QStringLiteral("D"), QStringLiteral("t:02.2026"), row);
        put("S1", QStringLiteral("E,F,G,H"), QStringLiteral("t:@"), row);
        const Values values{{"total", QStringLiteral("n:") + d.total}, {"debt", QStringLiteral("n:") + d.debt},
                            {"adv", QStringLiteral("n:") + d.adv},     {"pay", QStringLiteral("n:") + d.pay},
                            {"due", QStringLiteral("n:") + (optionsOn ? d.duePaid : d.due)},
                            {"duew", QStringLiteral("n:") + d.duew},
                            {"empty", "t:"},                           {"bik", "t:" + kBik},
                            {"acct", "t:" + kAccount}};
        for (const auto& [name, value] : values) put("S1", QLatin1String(kDocColumns.at(name)[version]), value, row);
        if (v13) {
            // Documents start at row 4 on sheet 1 and at row 2 on sheet 9, so the first one maps 4
            // to 2.
            const int r9 = row - 2;
            put("S9", QStringLiteral("A"), QStringLiteral("t:") + d.number, r9);
            // The ordinal counts documents from 1 and equals the "ord" value on that document's
            // lines on sheet 2, which ties the two sheets together.
            put("S9", QStringLiteral("B"), QStringLiteral("n:%1").arg(row - 3), r9);
            put("S9", QStringLiteral("C"), "t:" + kBik, r9);
            put("S9", QStringLiteral("D"), "t:" + kAccount, r9);
            put("S9", QStringLiteral("E"), QStringLiteral("t:") + d.code, r9);
            put("S9", QStringLiteral("F"), QStringLiteral("n:") + d.total, r9);
            put("S9", QStringLiteral("G"), QStringLiteral("n:") + (optionsOn ? d.duePaid : d.due), r9);
            put("S9", QStringLiteral("H"), QStringLiteral("n:") + d.duew, r9);
        }
        ++row;
    }
    return cells;
}

// Differences between two dumps, for a readable failure.
QString Diff(const Cells& expected, const Cells& actual) {
    QStringList out;
    for (const auto& [k, v] : expected) {
        const auto it = actual.find(k);
        if (it == actual.end()) out << k + QStringLiteral(" missing, expected ") + v;
        else if (it->second != v) out << k + QStringLiteral(" = ") + it->second + QStringLiteral(", expected ") + v;
    }
    for (const auto& [k, v] : actual)
        if (!expected.count(k)) out << k + QStringLiteral(" unexpected ") + v;
    return out.join(QLatin1Char('\n'));
}

}  // namespace

class PdExportTest : public ImportGisTest {
protected:
    PdExportTest() {
        // Service 15 becomes the common-property companion of service 5. The name 'старое' is a
        // marker: the tests can tell whether an export replaced the stored names or left them
        // alone.
        Sql({"update `services` set `serv_mop`=15, `namepos`='старое' where `id`=5",
             "update `services` set `namepos`='старое' where `id` in (1,36)",
             "insert into `services` (`id`,`name`,`flag_nac`,`gr1`,`gr2`,`spr_gisjkh`,`cod_gisjkh`,`serv_type`) values "
             "(15,'ХВС на СОИ',1,0,3,'51','15',1),(8,'ТКО',1,1,0,'50','8',0)",
             "alter table `reg_accounts` add `balance1` decimal(10,2) not null default 0, add `sum1` decimal(10,2) not null default 0, "
             "add `volume1` decimal(12,5) not null default 0, add `balance5` decimal(10,2) not null default 0, "
             "add `sum5` decimal(10,2) not null default 0, add `volume5` decimal(12,5) not null default 0, "
             "add `balance8` decimal(10,2) not null default 0, add `sum8` decimal(10,2) not null default 0, "
             "add `volume8` decimal(12,5) not null default 0, add `balance15` decimal(10,2) not null default 0, "
             "add `sum15` decimal(10,2) not null default 0, add `volume15` decimal(12,5) not null default 0, "
             "add `balance36` decimal(10,2) not null default 0, add `sum36` decimal(10,2) not null default 0, "
             "add `volume36` decimal(12,5) not null default 0",
             "alter table `pay` add `sum1` decimal(10,2) not null default 0, add `sum5` decimal(10,2) not null default 0, "
             "add `sum8` decimal(10,2) not null default 0, add `sum15` decimal(10,2) not null default 0, "
             "add `sum36` decimal(10,2) not null default 0",
             "insert into `price` (`id`,`service`,`measure`,`alias`,`code`,`name`) values (201,1,1,'t201','t201','Содержание'),"
             "(202,5,6,'t202','t202','ХВС'),(203,15,6,'t203','t203','ХВС СОИ'),(204,8,4,'t204','t204','ТКО'),"
             "(205,36,1,'t205','t205','Капремонт')",
             "insert into `priceval` (`idowner`,`value`,`date_start`,`date_end`) values (201,20,'2025-01-01','2026-01-31'),"
             "(201,25.5,'2026-02-01','0000-00-00'),(202,40.12345,'2025-01-01','0000-00-00'),(203,40.12,'2025-01-01','0000-00-00'),"
             "(204,5,'2025-01-01','0000-00-00'),(205,12,'2025-01-01','0000-00-00')",
             "update `houses` set `bik_kr`='044525999', `rs_kr`='40703810000000000036' where `id`=1",
             "insert into `accounts` (`id`,`code`,`addres`,`services`,`accgisjku`,`accgisjku2`) values "
             "(1,'000101',1,'1,0,201;5,0,202;15,0,203;8,0,204;36,0,205;','JKU-101','KR-101'),"
             "(2,'000102',2,'1,0,201;','JKU-102','KR-102'),(3,'000103',1,'1,0,201;','JKU-103',''),"
             "(4,'000104',1,'1,0,201;','','')",
             "insert into `reg_accounts` (`idowner`,`date`,`balance`,`balance1`,`sum1`,`balance5`,`sum5`,`volume5`,"
             "`balance15`,`sum15`,`volume15`,`balance36`,`sum36`) values "
             "(1,'202602',-1500.50,-1000,1000.10,-400.50,300.25,7.5,-20,45.50,0.345,-100,200),"
             "(2,'202602',2000,2000,1000.10,0,0,0,0,0,0,0,0),(3,'202602',-50,-50,100,0,0,0,0,0,0,0,0),"
             "(1,'202601',-999,-999,999,0,0,0,0,0,0,0,0)",
             "insert into `listings` (`alias`,`code`,`name`) values ('prper',71,'Ошибка начисления'),"
             "('prper',72,'Отсутствие потребителя')",
             "insert into `recalc` (`idowner`,`date`,`sum`,`Service`,`Reason`) values (1,'202602',-50.75,5,72),"
             "(1,'202602',15.25,36,71),(3,'202602',-300,1,71),(3,'202603',-7,1,71)",
             "insert into `pay` (`idowner`,`date`,`sum`,`service`,`sum1`,`sum5`,`sum15`,`sum36`) values "
             "(1,'2026-02-10',1190,100,800,200,40,150),(2,'2026-02-28 18:00:00',500,100,500,0,0,0),"
             "(1,'2026-03-02',99,100,99,0,0,0)",
             "insert into `counters` (`idowner`,`service`,`date_end`) values (1,5,'0000-00-00'),(2,1,'2025-01-01')"});
        // Both calls follow the inserts, so that whatever they read from the base already includes
        // the services and prices added above.
        dm.InitListNacService();
        dm.DefTarifs(dm.Month().WorkDate);
        form.SetSetting(QStringLiteral("gis.templatepd"), kItem);
        // The trailing slash is needed, because the tests build file names by plain concatenation
        // with this string.
        out = folder.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        QDir().mkpath(TemplateFolder());
    }

    void WriteTemplate(const QString& version, std::vector<PdProvider> providers = Providers(), const QString& item = kItem) {
        testing_support::WriteBook(testing_support::PdTemplateBook(version, providers), TemplateFolder() + item);
    }
    // The common starting point: February 2026, the period of the fixture's rows, with service 36
    // as capital repair. Tests change their copy, so options do not carry over between runs.
    TGisOptions Options() const {
        TGisOptions o;
        o.TemplateIndex = kPaymentDocumentsIndex;
        o.TemplateItem = kItem;
        o.Year = 2026;
        o.Month = 2;
        o.OutputFolder = out;
        o.Setup.ServKr = 36;
        return o;
    }
    // Runs the export through the window's model, as "Ok" does.
    bool Run(const TGisOptions& o) {
        // The window is opened on first use and kept for later runs in the same test, so repeated
        // runs also show that nothing left in its model spoils the next export.
        if (!window) window = OpenByCommand();
        return window->RunWith(o);
    }
    // Hidden files are listed too, so a temporary file with a leading dot would break the checks
    // for an empty folder. Sorting by name puts Part1 before Part2.
    QStringList OutputFiles() const {
        return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString out;
    // Null until a test opens the window; Run() opens it on demand, and tests that need the model
    // earlier assign it themselves.
    TFormImportGIS* window = nullptr;
};

TEST(PdLayout, ColumnShiftsVersionsAndCalculationMethods) {
    // Column letters count in base 26 without a zero: V is 22, plus 6 is 28, which is AB. Z to AA
    // and AZ to BA cover the carry, and a step left of A gives an empty string.
    const struct {
        const char* column;
        int shift;
        const char* result;
    } shifts[] = {{"V", 6, "AB"}, {"Z", 1, "AA"}, {"AA", 6, "AG"}, {"AZ", 1, "BA"}, {"M", -1, "L"}, {"C", 0, "C"}, {"A", -1, ""}};
    for (const auto& s : shifts)
        EXPECT_EQ(ShiftColumn(QLatin1String(s.column), s.shift), QLatin1String(s.result)) << s.column << s.shift;

    QTemporaryDir dir;
    for (const QString& v : kVersions) {
        const QString path = dir.filePath(v + QStringLiteral(".xlsx"));
        testing_support::WriteBook(testing_support::PdTemplateBook(v, Providers()), path);
        QString error;
        auto book = ExchangeWorkbook::Open(path, QLatin1Char(','), error);
        ASSERT_TRUE(book) << error.toStdString();
        EXPECT_EQ(PdVersionText(DetectPdVersion(*book)), v);
        // The sheet index is zero-based, so this is the fourth sheet, the one that the
        // bad-template test removes.
        EXPECT_EQ(FindProviderSheet(*book), 3);
        EXPECT_TRUE(IsPdTemplateSheets(book->Sheet(0)->Name(), book->Sheet(1)->Name()));
        // The code with blanks around it must still match, and the second code has to decide
        // between the two services that share 51.
        EXPECT_EQ(FindProviderServiceName(ReadProviderServices(*book, 3), QStringLiteral(" 51 "), QStringLiteral("15")),
                  QStringLiteral("Холодная вода на СОИ"));
    }
    EXPECT_FALSE(IsPdTemplateSheets(QStringLiteral("Разделы 1-2"), QStringLiteral("Раздел 3")));

    // The first two rows differ in the service name alone: sewerage with a meter gives "Иное",
    // cold water gives the metered method. Unit 4 gives an empty text for an account but the
    // metered method for a house, and a service that is not communal has no method at all.
    const struct {
        bool communal, house;
        int unit;
        const char* pos;
        int meters;
        const char* text;
    } methods[] = {{true, false, 6, "Водоотведение", 1, "Иное"},     {true, false, 6, "ХВС", 1, "Прибор учета"},
                   {true, false, 5, "ХВС", 0, "Норматив"},           {true, false, 2, "ХВС", 1, "Норматив"},
                   {true, false, 4, "ХВС", 1, ""},                   {true, true, 4, "ХВС", 0, "Прибор учета"},
                   {true, true, 3, "ХВС", 0, "Норматив"},            {false, false, 6, "ХВС", 1, ""}};
    for (const auto& m : methods)
        EXPECT_EQ(CalcMethodText(m.communal, m.house, m.unit, QString::fromUtf8(m.pos), m.meters), QString::fromUtf8(m.text))
            << m.unit << m.pos;
    // Just the last extension is cut off, so the dot inside "ПД-13.1" survives. The receipt kind,
    // when there is one, comes before the part number.
    EXPECT_EQ(PartFileName(QStringLiteral("/o/"), QStringLiteral("ПД-13.1.xlsx"), 3, QString()), QStringLiteral("/o/ПД-13.1_Part3.xlsx"));
    EXPECT_EQ(PartFileName(QStringLiteral("/o/"), QStringLiteral("ПД.xlsx"), 1, QStringLiteral("KR")), QStringLiteral("/o/ПД_KR_Part1.xlsx"));
}

TEST_F(PdExportTest, EveryLayoutWritesItsGoldenTable) {
    for (int run = 0; run < 8; ++run) {
        const int v = run % 4;
        const bool on = run >= 4;
        SCOPED_TRACE(on ? "options on" : "options off");
        WriteTemplate(kVersions[v]);
        messages.Clear();
        TGisOptions o = Options();
        o.Setup.GisMop = o.Setup.NoServNul = o.Setup.GisPayIns = on;
        ASSERT_TRUE(Run(o));
        EXPECT_EQ(messages.Texts().size(), 1);
        // Three, because the fourth account has no identifier for the export.
        EXPECT_TRUE(messages.Texts().value(0).startsWith(QStringLiteral("Успешное завершение операции! Обработано 3 документов")))
            << messages.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(window->Model().TemplateVersion, kVersions[v]);
        const Cells actual = DumpOutput(out + kItem, v == 3);
        const Cells expected = Golden(v, on);
        // Guards against a broken table: two empty maps would compare equal and the test would
        // prove nothing.
        EXPECT_GT(expected.size(), 100u);
        EXPECT_TRUE(actual == expected) << kVersions[v].toStdString() << "\n" << Diff(expected, actual).toStdString();
    }
    // The names found on "Услуги исполнителя" are stored.
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=5"), QStringLiteral("Холодное водоснабжение"));
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=15"), QStringLiteral("Холодная вода на СОИ"));
}

TEST_F(PdExportTest, OptionsChangeTheLinesAndTheAmountDue) {
    WriteTemplate(QStringLiteral("11.9.0.2"));
    // Common-property services on lines of their own: the water line carries no companion, the companion gets its
    // own line, and its payments count through its own line.
    TGisOptions o = Options();
    o.Setup.GisMop = true;
    ASSERT_TRUE(Run(o));
    Cells c = DumpOutput(out + kItem, false);
    EXPECT_EQ(c["S2!B6"], QStringLiteral("t:Холодное водоснабжение"));
    // The companion's amount is written as an explicit zero, while the cell checked below at E6
    // must be absent altogether.
    EXPECT_EQ(c["S2!I6"], QStringLiteral("n:0"));
    EXPECT_EQ(c["S2!J6"], QStringLiteral("n:300.25"));
    EXPECT_FALSE(c.count("S2!E6"));
    EXPECT_EQ(c["S2!B7"], QStringLiteral("t:Холодная вода на СОИ"));
    EXPECT_EQ(c["S2!D7"], QStringLiteral("n:0.345"));
    EXPECT_EQ(c["S2!H7"], QStringLiteral("n:45.5"));
    // Row 9, since this run keeps the zero waste line at row 8: upkeep 5, water 6, common property
    // 7, waste 8, capital repair 9.
    EXPECT_EQ(c["S2!B9"], QStringLiteral("t:Взнос на капитальный ремонт"));
    // Splitting the water line moves amounts between lines but must not change the document's
    // total.
    EXPECT_EQ(c["S1!L4"], QStringLiteral("n:1510.35"));

    // Zero services left out; payments in the amount due.
    o = Options();
    o.Setup.NoServNul = true;
    o.Setup.GisPayIns = true;
    ASSERT_TRUE(Run(o));
    c = DumpOutput(out + kItem, false);
    // The zero waste line is gone, so capital repair moves up to row 7. With the two lines of the
    // other accounts the sheet ends at row 9.
    EXPECT_EQ(c["S2!B7"], QStringLiteral("t:Взнос на капитальный ремонт"));
    EXPECT_EQ(c["S2!A10"], QString());
    // 3010.85 less the 1190 paid. The next account shows 0, because its credit already exceeds the
    // charge.
    EXPECT_EQ(c["S1!M4"], QStringLiteral("n:1820.85"));
    EXPECT_EQ(c["S1!M5"], QStringLiteral("n:0"));
    EXPECT_EQ(c["S1!L4"], QStringLiteral("n:1510.35"));
}

TEST_F(PdExportTest, CapitalRepairReceiptsFillOnlyTheirAmounts) {
    // 13.1.0.3: the receipt's line on sheet 2, the house's requisites where it has them.
    WriteTemplate(QStringLiteral("13.1.0.3"));
    TGisOptions o = Options();
    // These two settings work together: the first makes capital repair a separate receipt, the
    // second selects that receipt for this run.
    o.Setup.VarKr = 1;
    o.ReceiptKind = 1;
    messages.Clear();
    ASSERT_TRUE(Run(o));
    const QString kr = out + QStringLiteral("Шаблон ПД-13.1.0.3_KR.xlsx");
    ASSERT_TRUE(QFileInfo::exists(kr));
    // The closing box names the file written, not the template's.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("\n\"Шаблон ПД-13.1.0.3_KR.xlsx\"\nв папке ")))
        << messages.Texts()[0].toStdString();
    // A capital-repair run must not produce a common file as well.
    EXPECT_FALSE(QFileInfo::exists(out + kItem));
    Cells c = DumpOutput(kr, true);
    // The closing amount takes the payment into account: 100 + 200 + 15.25 - 150 = 165.25. The
    // common receipt showed 315.25 for the same service without the payment.
    const Cells line{{"S2!A4", "t:101-202602КР"}, {"S2!B4", "t:Взнос на капитальный ремонт"}, {"S2!H4", "n:12"},
                     {"S2!I4", "n:200"},          {"S2!L4", "n:15.25"},                       {"S2!N4", "t:"},
                     {"S2!O4", "n:215.25"},       {"S2!P4", "n:100"},                         {"S2!U4", "n:165.25"},
                     {"S2!AB4", "t:Ошибка начисления"}, {"S2!AC4", "n:15.25"},               {"S2!AK4", "n:1"}};
    for (const auto& [k, v] : line) EXPECT_EQ(c[k], v) << k.toStdString();
    // The receipt uses the account's second identifier, not the common one.
    EXPECT_EQ(c["S1!A4"], QStringLiteral("t:KR-101"));
    EXPECT_EQ(c["S1!C4"], QStringLiteral("t:101-202602КР"));
    EXPECT_EQ(c["S1!I4"], QStringLiteral("n:215.25"));
    EXPECT_EQ(c["S1!J4"], QStringLiteral("n:150"));
    EXPECT_EQ(c["S1!N4"], QStringLiteral("n:165.25"));
    EXPECT_EQ(c["S9!C2"], QStringLiteral("t:044525999"));
    EXPECT_EQ(c["S9!D2"], QStringLiteral("t:40703810000000000036"));
    EXPECT_EQ(c["S9!F2"], QStringLiteral("n:215.25"));
    // On this receipt the column carries the earlier debt, the same figure as P4 on sheet 2, and
    // not the sum of debt and charge.
    EXPECT_EQ(c["S9!G2"], QStringLiteral("n:100"));
    EXPECT_EQ(c["S9!H2"], QStringLiteral("n:165.25"));
    EXPECT_EQ(c["S9!C3"], "t:" + kBik);  // the second house has no requisites of its own
    // A surcharge raises what is due, a refund lowers it.
    Sql({"update `recalc` set `sum`=-15.25 where `Service`=36"});
    ASSERT_TRUE(Run(o));
    c = DumpOutput(kr, true);
    // With the sign turned round the receipt becomes 100 + 200 - 15.25 - 150 = 134.75, that is
    // 30.5 less than before, twice the recalculation.
    EXPECT_EQ(c["S2!U4"], QStringLiteral("n:134.75"));
    EXPECT_EQ(c["S9!H2"], QStringLiteral("n:134.75"));
    // The lines of the other services are not written; accounts without the service get an empty receipt.
    EXPECT_FALSE(c.count("S2!A5") && c["S2!A5"].startsWith(QStringLiteral("t:101")));
    // Account 2 does not have service 36 but has a capital-repair identifier, so it still gets a
    // document, with zero amounts.
    EXPECT_EQ(c["S1!I5"], QStringLiteral("n:0"));

    // The older layouts: the capital-repair columns of the document row.
    WriteTemplate(QStringLiteral("11.9.0.2"));
    ASSERT_TRUE(Run(o));
    c = DumpOutput(kr, false);
    EXPECT_EQ(c["S1!P4"], QStringLiteral("n:12"));
    EXPECT_EQ(c["S1!Q4"], QStringLiteral("n:200"));
    EXPECT_EQ(c["S1!R4"], QStringLiteral("n:-15.25"));
    // The refund from the update above still applies, so the amount is 200 - 15.25 = 184.75.
    EXPECT_EQ(c["S1!U4"], QStringLiteral("n:184.75"));
    EXPECT_EQ(c["S1!N4"], QStringLiteral("t:044525999"));
    EXPECT_EQ(c["S1!L4"], QStringLiteral("n:184.75"));
    EXPECT_EQ(c["S1!I4"], QStringLiteral("n:100"));
    // In this layout the capital-repair figures go into the document row, and sheet 2 stays
    // without lines.
    EXPECT_FALSE(c.count("S2!A5"));

    // A separate receipt with the common one chosen: no capital-repair line at all.
    o.ReceiptKind = 0;
    ASSERT_TRUE(Run(o));
    c = DumpOutput(out + kItem, false);
    // The first account now takes rows 5 to 7. Were its capital-repair line still written, it
    // would stand here.
    EXPECT_EQ(c["S2!B8"], QStringLiteral("t:Плата за содержание жилого помещения"));  // the next account's line
    // The upkeep and water alone: 1000.1 + 295.
    EXPECT_EQ(c["S1!L4"], QStringLiteral("n:1295.1"));
}

TEST_F(PdExportTest, PartsHoldTheLimitAndNumberDocumentsAcross) {
    WriteTemplate(QStringLiteral("13.1.0.3"));
    // Two more accounts get an identifier, which makes five documents. Neither has charges in the
    // base, and both are still expected to receive a number.
    Sql({"update `accounts` set `accgisjku`='JKU-104' where `id`=4",
         "insert into `accounts` (`id`,`code`,`addres`,`services`,`accgisjku`) values (5,'000105',1,'1,0,201;','JKU-105')"});
    TGisOptions o = Options();
    // Five documents at two per file give parts of 2, 2 and 1.
    o.Setup.MaxPd = 2;
    const auto hash = [] {
        QFile f(TemplateFolder() + kItem);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray templateHash = hash();
    messages.Clear();
    ASSERT_TRUE(Run(o));
    EXPECT_EQ(hash(), templateHash);
    const QStringList names{QStringLiteral("Шаблон ПД-13.1.0.3_Part1.xlsx"), QStringLiteral("Шаблон ПД-13.1.0.3_Part2.xlsx"),
                            QStringLiteral("Шаблон ПД-13.1.0.3_Part3.xlsx")};
    EXPECT_EQ(OutputFiles(), names);
    // The closing box names the parts written.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains("\n\"" + names.join("\",\n\"") + "\"\nв папке ")) << messages.Texts()[0].toStdString();
    QStringList ordinals;
    for (const QString& n : names) {
        const Cells c = DumpOutput(out + n, true);
        // A part has at most two documents, on rows 2 and 3 of sheet 9; the last part has one, so
        // a missing row is skipped here and the list below checks the total.
        for (int r = 2; r <= 3; ++r)
            if (c.count(QStringLiteral("S9!B%1").arg(r))) ordinals << c.at(QStringLiteral("S9!B%1").arg(r));
    }
    // The numbering runs on from part to part, so the second file starts at 3 and not at 1 again.
    EXPECT_EQ(ordinals, (QStringList{"n:1", "n:2", "n:3", "n:4", "n:5"}));
    // A capital-repair run with the same limit names its parts apart and leaves the common ones as they were.
    {
        QFile first(out + names[0]);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        const QByteArray common = first.readAll();
        TGisOptions kr = o;
        kr.Setup.VarKr = 1;
        kr.ReceiptKind = 1;
        ASSERT_TRUE(Run(kr));
        const QStringList all = OutputFiles();
        for (const QString& n : names) EXPECT_TRUE(all.contains(n)) << n.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Шаблон ПД-13.1.0.3_KR_Part1.xlsx"))) << all.join(' ').toStdString();
        // Closed and opened again so that the bytes come from the file now at that path. A handle
        // kept open could go on showing the old content if the file had been replaced.
        first.close();
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), common);
    }
    // The template is untouched: every zip entry the export did not change is byte for byte the template's.
    xlsx::Package tpl, part;
    tpl.Open(TemplateFolder() + kItem);
    part.Open(out + names[0]);
    // The parts the export is allowed to change: the three sheets it fills and the shared strings.
    // A change that touches another part of the package has to be a deliberate addition to this
    // set.
    const std::set<std::string> written{"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet9.xml",
                                        "xl/sharedStrings.xml"};
    for (const std::string& name : tpl.Parts()) {
        ASSERT_TRUE(part.Exists(name)) << name;
        if (!written.count(name)) {
            EXPECT_EQ(tpl.Read(name), part.Read(name)) << name;
        }
    }
    auto book = xlsx::Workbook::Open(out + names[0]);
    // The sheets the export fills are exempt from the byte comparison, so what they must keep is
    // checked through the workbook: the merge, the formula above the data and the two runs of
    // formatted text. The hidden sheet and the defined name are checked along with them.
    EXPECT_EQ(book->Sheet(0)->Merges().size(), 1u);
    EXPECT_TRUE(book->IsHidden(2));
    EXPECT_EQ(book->DefinedName(QStringLiteral("DocKinds")), QStringLiteral("'Списки'!$A$1:$A$2"));
    EXPECT_EQ(book->Sheet(1)->Value(QStringLiteral("AA1")).formula, QStringLiteral("Z1*2"));
    EXPECT_EQ(book->Sheet(0)->RichText(0, 5).size(), 2u);
}

TEST_F(PdExportTest, ProviderServicesMissingOrInjectionShaped) {
    // One service the sheet lacks: a protocol entry, the export goes on.
    auto providers = Providers();
    // The entry at position 3 is the waste service, which the base calls "ТКО". The protocol names
    // it by the base's own name, since the sheet has none to offer.
    providers.erase(providers.begin() + 3);  // "ТКО"
    // The quotes must reach the base as ordinary characters. Below, the exact text is read back
    // and precisely one service has it, which shows that no other row was altered.
    providers[0].name = QStringLiteral("x\" or \"1\"=\"1");
    WriteTemplate(QStringLiteral("12.2.2.21"), providers);
    ASSERT_TRUE(Run(Options()));
    EXPECT_EQ(ProtocolErrors(), QStringList{MissingProviderServiceText(QStringLiteral("ТКО"))});
    EXPECT_TRUE(QFileInfo::exists(out + kItem));
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=1"), QStringLiteral("x\" or \"1\"=\"1"));
    EXPECT_EQ(Value("select count(*) from `services` where `namepos`='x\" or \"1\"=\"1'"), QStringLiteral("1"));
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=36"), QStringLiteral("Взнос на капитальный ремонт"));

    // Two: they stop the export before any document; the names found are stored.
    QFile::remove(out + kItem);
    protocols.clear();
    // The marker goes back in, because the first run has already replaced the names.
    Sql({"update `services` set `namepos`='старое' where `id` in (1,5,15,36)"});
    // The waste entry is already gone from this list, so this is the second missing service.
    // Position 1 is unaffected by the earlier removal, which came after it.
    providers.erase(providers.begin() + 1);  // "Холодное водоснабжение"
    WriteTemplate(QStringLiteral("12.2.2.21"), providers);
    messages.Clear();
    Run(Options());
    EXPECT_EQ(ProtocolErrors().size(), 2);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(messages.Texts().value(0).startsWith(QStringLiteral("Шаблон сформирован с ОШИБКАМИ!!!")));
    // The names are stored even though the export stops: service 15 was found and updated, while
    // the missing service 5 keeps the marker.
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=15"), QStringLiteral("Холодная вода на СОИ"));
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=5"), QStringLiteral("старое"));
}

TEST_F(PdExportTest, BadTemplatesStopWithTheirMessageAndChangeNothing) {
    // Starts from a valid template and applies one change, so each case fails for its own reason
    // and not through some other defect of the book.
    const auto book = [](const QString& version, const std::function<void(testing_support::BookDescription&)>& change) {
        auto b = testing_support::PdTemplateBook(version, Providers());
        change(b);
        return b;
    };
    const struct {
        const char* what;
        testing_support::BookDescription description;
        QString message;
    } cases[] = {
        {"no provider sheet", book("11.9.7.1", [](auto& b) { b.sheets.erase(b.sheets.begin() + 3); }), kNoProviderSheet},
        {"wrong sheet names", book("11.9.7.1", [](auto& b) { b.sheets[1].name = QStringLiteral("Раздел 3"); }), kNotPdFormat},
        {"unknown version", book("11.9.7.1", [](auto& b) { b.sheets[0].texts.back().second = QStringLiteral("Итого"); }),
         kUnknownPdVersion},
        {"13.1.0.3 without its ninth sheet", book("13.1.0.3", [](auto& b) { b.sheets.resize(8); }), kNotPdFormat},
    };
    for (const auto& c : cases) {
        testing_support::WriteBook(c.description, TemplateFolder() + kItem);
        messages.Clear();
        protocols.clear();
        TGisOptions o = Options();
        // A value unlike the limits in the other tests, so that the query at the end of the loop
        // can tell it was stored by this run.
        o.Setup.MaxPd = 7;
        EXPECT_FALSE(Run(o)) << c.what;
        EXPECT_EQ(messages.Texts(), QStringList{c.message}) << c.what;
        EXPECT_TRUE(OutputFiles().isEmpty()) << c.what;
        EXPECT_EQ(Value("select `namepos` from `services` where `id`=1"), QStringLiteral("старое")) << c.what;
        // The settings are saved even when the template is refused; "change nothing" refers to the
        // output and the service names.
        EXPECT_EQ(Value("select `MaxPd` from `setup` where `id`=1"), QStringLiteral("7")) << c.what;
    }
    QFile f(TemplateFolder() + kItem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not a zip archive at all, so opening the workbook fails before any sheet can be looked at.
    // The wording of that message is left open, and just its number is checked.
    f.write("no workbook");
    f.close();
    messages.Clear();
    EXPECT_FALSE(Run(Options()));
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_EQ(Value("select `namepos` from `services` where `id`=1"), QStringLiteral("старое"));
}

TEST_F(PdExportTest, ASheetOutOfRowsStopsTheRunAndLeavesNoPart) {
    WriteTemplate(QStringLiteral("13.1.0.3"));
    // Account 1 is cut down to one service and account 4 gets four, so only the last document
    // needs four lines and the others fit under the tight limit.
    Sql({"update `accounts` set `services`='1,0,201;' where `id`=1",
         "update `accounts` set `services`='1,0,201;5,0,202;8,0,204;36,0,205;', `accgisjku`='JKU-104' where `id`=4"});
    window = OpenByCommand();
    TGisOptions o = Options();
    // One document per file, so the parts of the smaller accounts would fit. They too must be gone
    // after the failure.
    o.Setup.MaxPd = 1;
    // The export is called directly so that the row limit can be passed in, and therefore the
    // period and the folder are put into the model by hand.
    window->Model().Period = QStringLiteral("202602");
    window->Model().PeriodText = QStringLiteral("02.2026");
    window->Model().OutputFolder = out;
    PdRunLimits limits;
    // Rows 4, 5 and 6 hold three lines; the fourth line of the last account would need row 7.
    limits.LastRow = 6;  // room for three lines from row 4
    try {
        RunPaymentDocumentExport(window->Model(), o, limits);
        ADD_FAILURE() << "the export went on past the sheet's last row";
    } catch (const PdFailure& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("Максимальное кол-во ПД")));
    }
    EXPECT_TRUE(OutputFiles().isEmpty()) << OutputFiles().join(QLatin1Char(',')).toStdString();
    // With room enough the same run writes its four parts.
    limits.LastRow = 7;
    PdRunFigures figures;
    RunPaymentDocumentExport(window->Model(), o, limits, &figures);
    EXPECT_EQ(figures.Files.size(), 4);
    EXPECT_EQ(OutputFiles().size(), 4);
    // A ceiling on the queries for a run of four documents, so that additional queries per account
    // or service are noticed.
    EXPECT_LE(figures.Queries, 12);
}

TEST_F(PdExportTest, AcceptingATemplateChecksItWhereItLies) {
    QTemporaryDir downloads;
    const QString good = downloads.filePath(kItem);
    testing_support::WriteBook(testing_support::PdTemplateBook(QStringLiteral("13.1.0.3"), Providers()), good);
    // A readable workbook with the wrong sheets: it has to be refused for its format, not for
    // failing to open.
    const QString bad = downloads.filePath(QStringLiteral("Шаблон ПД-плохой.xlsx"));
    testing_support::WriteBook(testing_support::StandardTemplateBook(), bad);
    const auto hash = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    // Without a chosen template the list holds just its seven fixed items, so the accepted one can
    // be seen to arrive as the eighth.
    form.RemoveSetting(QStringLiteral("gis.templatepd"));
    window = OpenByCommand();
    ASSERT_EQ(window->TemplateItems().size(), 7);

    // Cancelled, missing, refused: messages, nothing copied.
    dialogs.answers = {QString(), downloads.filePath(QStringLiteral("нет.xlsx")), bad};
    for (int i = 0; i < 3; ++i) window->AcceptTemplate();
    EXPECT_EQ(messages.Texts(), (QStringList{kNoTemplateChosen, MissingFileText(downloads.filePath(QStringLiteral("нет.xlsx"))),
                                             kNotPdFormat}));
    // Hidden files count as well, so a half-finished temporary copy would be caught.
    EXPECT_TRUE(QDir(TemplateFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(bad));

    // Accepted: copied, the setting and the list, the message.
    messages.Clear();
    const QByteArray before = hash(good);
    dialogs.answers = {good};
    window->AcceptTemplate();
    EXPECT_EQ(messages.Texts(), QStringList{kDoneMessage});
    EXPECT_EQ(form.Setting(QStringLiteral("gis.templatepd")).toString(), kItem);
    ASSERT_EQ(window->TemplateItems().size(), 8);
    EXPECT_EQ(window->TemplateItems()[7], kItem);
    EXPECT_EQ(hash(TemplateFolder() + kItem), before);
    EXPECT_EQ(QDir(TemplateFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{kItem});

    // The template already in "Gis/", by another spelling and through a link: never copied onto itself.
    const QString link = downloads.filePath(QStringLiteral("l/") + kItem);
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(TemplateFolder() + kItem, link));
    // Neither path equals the template's as text, so a plain comparison of strings would miss
    // both. The hash after each call shows that the content was not lost in a copy onto itself.
    for (const QString& same : {TemplateFolder() + QStringLiteral("./") + kItem, link}) {
        messages.Clear();
        dialogs.answers = {same};
        window->AcceptTemplate();
        EXPECT_EQ(messages.Texts(), QStringList{kDoneMessage});
        EXPECT_EQ(hash(TemplateFolder() + kItem), before);
    }
    // A rejected file named like the current template, and a rejected file lying in "Gis/": both stay.
    const QString lookalike = downloads.filePath(QStringLiteral("x/") + kItem);
    QDir().mkpath(QFileInfo(lookalike).path());
    testing_support::WriteBook(testing_support::StandardTemplateBook(), lookalike);
    // Already in the template folder when it is refused, so cleaning up after a refusal must not
    // delete the user's file.
    const QString inGis = TemplateFolder() + QStringLiteral("Другой.xlsx");
    testing_support::WriteBook(testing_support::StandardTemplateBook(), inGis);
    messages.Clear();
    dialogs.answers = {lookalike, inGis};
    window->AcceptTemplate();
    window->AcceptTemplate();
    EXPECT_EQ(messages.Texts(), (QStringList{kNotPdFormat, kNotPdFormat}));
    EXPECT_EQ(hash(TemplateFolder() + kItem), before);
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_TRUE(QFileInfo::exists(inGis));
    EXPECT_EQ(form.Setting(QStringLiteral("gis.templatepd")).toString(), kItem);
}

TEST_F(PdExportTest, TheTemplateCheckItems) {
    QTemporaryDir downloads;
    // Creates empty files, which is enough because the accepted cases below pass with no content
    // at all: the check goes by the name.
    const auto file = [&downloads](const QString& name) {
        const QString path = downloads.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    };
    const QStringList captions = TemplateCheckCaptions();
    ASSERT_EQ(captions.size(), 7);
    EXPECT_EQ(captions[2], QStringLiteral("Шаблон импорта ЛС"));
    const struct {
        int item;
        QString path;
        const char* version;
        QString message;
    } cases[] = {
        {2, file(QStringLiteral("шаблон импорта лс-11.7.0.1.xlsx")), "11.7.0.1", QString()},
        {6, file(QStringLiteral("Шаблон импорта ПД-ООО Дом-13.1.0.3.xlsx")), "13.1.0.3", QString()},
        {0, file(QStringLiteral("Шаблон импорт сведений о ЖД-УО-11.5.0.5.xlsx")), "11.5.0.5", QString()},
        {3, file(QStringLiteral("Шаблон импорта ЛС-11.7.0.1.xlsx")), "", WrongTemplateText(QStringLiteral("Шаблон импорта ЛС-11.7.0.1.xlsx"))},
        {2, file(QStringLiteral("Шаблон импорта ЛС.xlsx")), "", kTemplateVersionUnknown},
        {4, file(QStringLiteral("Шаблон импорта показаний ИПУ-12345678901234567890123.xlsx")), "12345678901234567890", QString()},
        {5, downloads.filePath(QStringLiteral("нет.xlsx")), "", MissingFileText(downloads.filePath(QStringLiteral("нет.xlsx")))},
        {1, QString(), "", kNoTemplateChosen},
    };
    for (const auto& c : cases) {
        messages.Clear();
        dialogs.answers = {c.path};
        EXPECT_EQ(RunTemplateCheck(captions[c.item]), QLatin1String(c.version)) << c.path.toStdString();
        // An empty expected message means that no box may appear at all, not a box with empty
        // text.
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.path.toStdString();
    }
    // The window's menu holds the seven items.
    window = OpenByCommand();
    const QStringList menu = window->TemplateMenuItems();
    ASSERT_EQ(menu.size(), 7);
    EXPECT_EQ(menu.last(), QStringLiteral("Шаблон импорта ПД"));
}

namespace {

// The fields of one CSV line as LibreOffice writes it (',' between fields, '"' around those that need it).
QStringList CsvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote; the second is skipped so
            // that it does not end the field.
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') field += ch, ++i;
            else if (ch == u'"') quoted = false;
            else field += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    // The last field has no comma after it, so it is added here, even when empty.
    fields << field;
    return fields;
}

}  // namespace

// Another reader: LibreOffice turns every sheet of the output into CSV, and the data rows hold the golden table's
// texts and numbers, the other cells empty.
TEST_F(PdExportTest, LibreOfficeReadsTheGoldenTable) {
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    WriteTemplate(QStringLiteral("13.1.0.3"));
    ASSERT_TRUE(Run(Options()));
    // LibreOffice gets a profile folder of its own, so that the user's settings or an instance
    // already running cannot affect the conversion.
    QTemporaryDir csv, profile;
    QProcess p;
    p.setProcessEnvironment(ToolEnvironment());
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(), QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
             QStringLiteral("--outdir"), csv.path(), out + kItem});
    // Allows two minutes, since the first start with an empty profile has to create it.
    ASSERT_TRUE(p.waitForFinished(120000));
    const Cells golden = Golden(3);
    const struct {
        const char* tag;
        const char* sheet;
        int firstRow;  // 1-based
    } sheets[] = {{"S1", "Раздел 1", 4}, {"S2", "Разделы 3-6", 4}, {"S9", "Раздел 9", 2}};
    int compared = 0;
    for (const auto& s : sheets) {
        // LibreOffice writes one file per sheet, named after the workbook and the sheet, so the
        // names in the table above must match the template's sheets.
        QFile f(csv.filePath(QFileInfo(kItem).completeBaseName() + QLatin1Char('-') + QString::fromUtf8(s.sheet) +
                             QStringLiteral(".csv")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QStringList rows = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int r = s.firstRow; r <= rows.size(); ++r) {
            const QStringList fields = CsvFields(rows[r - 1].trimmed());
            // At least 40 columns are checked, which goes past AK, the last golden column. value()
            // gives an empty string beyond the end of a short row, so a golden cell missing there
            // still fails.
            for (int c = 0; c < std::max<int>(fields.size(), 40); ++c) {
                const QString key = QStringLiteral("%1!%2").arg(QLatin1String(s.tag), xlsx::CellReference(r - 1, c));
                const auto it = golden.find(key);
                // Drops the two-character kind prefix, because a CSV field does not tell a number
                // from a text. Cells outside the table are expected to be empty.
                const QString expected = it == golden.end() ? QString() : it->second.mid(2);
                EXPECT_EQ(fields.value(c), expected) << key.toStdString();
                compared += it != golden.end();
            }
        }
    }
    // The loop ends with the file's rows, so golden cells below the last row would go unchecked.
    // Comparing the counts makes such a shortfall fail.
    EXPECT_EQ(compared, static_cast<int>(golden.size()));
}

// The houses templates: dwelling houses one row each; apartment buildings with their entrances and their premises
// taken from the accounts, in the management organisation's ten-sheet layout or the resource supplier's four.
#include "exchange/data_exports.h"
#include "exchange/export_steps.h"
#include "exchange/importgis_model.h"
#include "exchange/pre_export_checks.h"

#include "database/db_session.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace exchange {

namespace {

// Compared with the model's OrgType as a whole. Each other type that reaches these exports gets
// the management organisation's layout.
const QString kResourceSupplier = QStringLiteral("РСО");
const QString kYearFormat = QStringLiteral("0");
const QString kNone = QStringLiteral("нет");
const QString kNoEntrance = QStringLiteral("В справочнике л/с не заполнен номер подъезда");

QString Address(const sql::Dataset& row) {
    return HouseAddress(row.AsString(QStringLiteral("street")), row.AsString(QStringLiteral("home")),
                        row.AsString(QStringLiteral("home_alpha")));
}

// A field the query did not return reads as 0, so the same helpers serve rows of the houses query
// and rows of the accounts query. Callers therefore cannot tell a missing column from a stored 0.
int Int(const sql::Dataset& row, const char* field) {
    const QString name = QLatin1String(field);
    return row.HasField(name) ? static_cast<int>(row.AsInteger(name)) : 0;
}

// A missing field reads as an empty text, for the same reason as in Int.
QString Text(const sql::Dataset& row, const char* field) {
    const QString name = QLatin1String(field);
    return row.HasField(name) ? row.AsString(name) : QString();
}

// Works on house rows and on account rows alike, so a premises is classed by the same two fields
// as its building.
int KindOf(const sql::Dataset& row) { return HouseKind(Int(row, "typebuild"), Int(row, "kolkv")); }

// The house's state by the "state" enumeration; a state of 0 is a sound house.
QString StateName(const EnumNames& states, int state) {
    return state == 0 ? QStringLiteral("Исправный") : states.Name(state);
}

QString YesNo(bool yes) { return yes ? QStringLiteral("Да") : QStringLiteral("Нет"); }

// The build year as a number shown without decimals; a house without a build date gets none (the year of a zero
// date would be 1899).
void WriteBuildYear(xlsx::Worksheet& sheet, const QString& reference, double built) {
    if (built < 1) return;
    int year = 0, month = 0, day = 0;
    tdt::DecodeDate(built, year, month, day);
    // The year goes in as a plain number, not as a date: a house built on 15.06.1987 gets 1987.
    SetNumberWithFormat(sheet, reference, year, kYearFormat);
}

// The premises number: the management organisation's layout leaves a flat 0 empty, the resource supplier's
// writes it.
QString FlatText(const sql::Dataset& row, bool zeroAsEmpty) {
    // With flat 0 and the letter "А" the result is "А" when zeroAsEmpty is set and "0А" when it is
    // not. Flat 12 with the same letter gives "12А" in both layouts.
    const int flat = Int(row, "flat");
    return (zeroAsEmpty && flat < 1 ? QString() : QString::number(flat)) + Text(row, "flat_alpha");
}

// The kind is looked up by code, and a missing, zero or negative code is raised to 1: 0 gives the
// name of code 1, while 3 stays 3. A code the enumeration lacks gives an empty text.
QString PremisesKind(const EnumNames& kinds, const sql::Dataset& row) { return kinds.Name(std::max(Int(row, "propflat"), 1)); }

// The accounts of the apartment buildings' premises, with the progress shown anew for them.
std::unique_ptr<sql::Dataset> OpenPremises(TExportRun& run) {
    ImportGisModel& m = run.Model;
    // The progress callback is optional, and without it only the query is opened.
    if (m.ShowProgress) {
        m.ShowProgress(false);
        m.ShowProgress(true);
    }
    return m.Session().OpenRead(m.AccountsQueryLines(QStringLiteral("*")));
}

// One row per dwelling house: the management organisation's ten columns or the resource supplier's six.
void DwellingHouses(TExportRun& run, ExchangeWorkbook& book, sql::Dataset& houses, bool supplier) {
    ImportGisModel& m = run.Model;
    EnumNames states(m.Session(), QStringLiteral("state"));
    xlsx::Worksheet& s1 = *book.Sheet(0);
    // `row` is the last row used and is raised before each write, so the first house lands in row
    // 3 and rows 1 and 2 keep what the template holds.
    int row = 2, position = 0;
    for (houses.First(); !houses.Eof(); houses.Next()) {
        // Counted before the kind is tested, so the progress runs to the full record count even
        // when many houses are skipped.
        Step(run, ++position, houses.RecordCount());
        if (KindOf(houses) != kDwellingHouse) continue;
        ++row;
        // The model's counter is what the closing message reports; if it stays 0, the run says
        // there were no documents.
        ++m.DocumentCount;
        s1.SetText(Cell("A", row), Address(houses));
        s1.SetText(Cell("B", row), Text(houses, "fias"));
        // The two layouts agree only in columns A and B. The `continue` below keeps the longer
        // layout from writing over the supplier's columns C to F.
        if (supplier) {
            s1.SetText(Cell("C", row), QStringLiteral("Нет"));
            s1.SetText(Cell("D", row), m.Oktmo);
            s1.SetText(Cell("E", row), m.TimeZoneName);
            s1.SetText(Cell("F", row), Text(houses, "cadastral"));
            continue;
        }
        s1.SetText(Cell("C", row), m.Oktmo);
        s1.SetText(Cell("D", row), StateName(states, Int(houses, "state")));
        book.SetNumberAsText(s1, Cell("E", row), houses.AsFloat(QStringLiteral("sob_home")), 4);
        WriteBuildYear(s1, Cell("F", row), houses.AsDateTime(QStringLiteral("datp")));
        s1.SetNumber(Cell("G", row), Int(houses, "kole"));
        s1.SetText(Cell("H", row), YesNo(Int(houses, "culture") != 0));
        s1.SetText(Cell("I", row), m.TimeZoneName);
        s1.SetText(Cell("J", row), Text(houses, "cadastral"));
    }
}

// Fills the ten-sheet layout in two passes. The first walks the houses and writes sheet 1
// (buildings) and sheet 7 (entrances). The second walks the accounts and writes sheet 10 or sheet
// 5 (premises). The sheets are taken by index without a test, so the caller must have checked that
// the book has ten.
void ApartmentHousesUo(TExportRun& run, ExchangeWorkbook& book) {
    ImportGisModel& m = run.Model;
    EnumNames states(m.Session(), QStringLiteral("state"));
    EnumNames kinds(m.Session(), QStringLiteral("propflat"));
    xlsx::Worksheet& s1 = *book.Sheet(0);
    xlsx::Worksheet& s5 = *book.Sheet(4);
    xlsx::Worksheet& s7 = *book.Sheet(6);
    xlsx::Worksheet& s10 = *book.Sheet(9);
    // Each sheet has its own last-used row, since one building can add several entrances and its
    // premises are split over two sheets. All four start at 2, so the data begins in row 3.
    int r1 = 2, r5 = 2, r7 = 2, r10 = 2;

    auto houses = m.Session().OpenRead(m.HousesQueryLines());
    int position = 0;
    for (houses->First(); !houses->Eof(); houses->Next()) {
        Step(run, ++position, houses->RecordCount());
        if (KindOf(*houses) != kApartmentBuilding) continue;
        const QString address = Address(*houses);
        const double built = houses->AsDateTime(QStringLiteral("datp"));
        const int floors = Int(*houses, "kole");
        ++r1;
        ++m.DocumentCount;
        s1.SetText(Cell("A", r1), address);
        s1.SetText(Cell("B", r1), Text(*houses, "fias"));
        s1.SetText(Cell("C", r1), m.Oktmo);
        s1.SetText(Cell("D", r1), StateName(states, Int(*houses, "state")));
        book.SetNumberAsText(s1, Cell("E", r1), houses->AsFloat(QStringLiteral("sob_home")), 4);
        WriteBuildYear(s1, Cell("F", r1), built);
        s1.SetNumber(Cell("G", r1), floors);
        // A count of 0 or a missing field is written as 1; 2 stays 2.
        s1.SetNumber(Cell("H", r1), std::max(Int(*houses, "koledown"), 1));
        s1.SetText(Cell("J", r1), m.TimeZoneName);
        s1.SetText(Cell("K", r1), YesNo(Int(*houses, "culture") == 1));
        s1.SetText(Cell("L", r1), Text(*houses, "cadastral"));
        // Entrances are numbered from 1 up to the house's count, each with the house's own floors
        // and build date. A count of 4 adds four rows to sheet 7, a count of 0 adds none.
        const int entrances = Int(*houses, "kolp");
        for (int entrance = 1; entrance <= entrances; ++entrance) {
            ++r7;
            s7.SetText(Cell("A", r7), address);
            s7.SetNumber(Cell("B", r7), entrance);
            s7.SetNumber(Cell("C", r7), floors);
            // Without a build date the cell is left alone, as a zero day count would show as a
            // date in 1899.
            if (built >= 1) SetDateWithFormat(s7, Cell("D", r7), built, kDateFormatCode);
        }
    }

    auto accounts = OpenPremises(run);
    position = 0;
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        Step(run, ++position, accounts->RecordCount());
        if (KindOf(*accounts) != kApartmentBuilding) continue;
        const int entrance = Int(*accounts, "entrance");
        // The error does not drop the row: the premises is still written, with entrance 0. Once
        // the export has ended, RunSteps finds the list not empty, opens the protocol and reports
        // the result as made with errors. The test stands before the split by `housing_is`, so
        // both sorts of premises are covered.
        if (entrance == 0) m.Errors.Add(kNoEntrance, kActionFill, Text(*accounts, "code"));
        const QString address = Address(*accounts);
        const QString houseCadastral = Text(*accounts, "hcadastral");
        // Only the value 1 leads to sheet 10; 0, a missing field and other values go to sheet 5.
        if (Int(*accounts, "housing_is") == 1) {
            ++r10;
            s10.SetText(Cell("A", r10), address);
            s10.SetText(Cell("B", r10), FlatText(*accounts, true));
            s10.SetNumber(Cell("C", r10), entrance);
            s10.SetText(Cell("D", r10), PremisesKind(kinds, *accounts));
            s10.SetNumber(Cell("E", r10), accounts->AsFloat(QStringLiteral("space_total")));
            s10.SetNumber(Cell("F", r10), accounts->AsFloat(QStringLiteral("space_living")));
            // An empty cadastral number is written as "нет" here, while the resource supplier's
            // layout leaves the cell text empty.
            s10.SetText(Cell("G", r10), houseCadastral.isEmpty() ? kNone : houseCadastral);
        } else {
            ++r5;
            s5.SetText(Cell("A", r5), address);
            s5.SetText(Cell("B", r5), FlatText(*accounts, true));
            s5.SetText(Cell("C", r5), YesNo(Int(*accounts, "common") == 1));
            book.SetNumberAsText(s5, Cell("D", r5), accounts->AsFloat(QStringLiteral("space_total")), 4);
            s5.SetText(Cell("E", r5), kNone);
        }
    }
}

// Fills sheets 1, 2 and 4 in the same two passes: buildings first, then premises from the
// accounts. There is no sheet of entrances, and an account without an entrance number is not
// recorded as an error.
void ApartmentHousesRso(TExportRun& run, ExchangeWorkbook& book) {
    ImportGisModel& m = run.Model;
    const bool onlyCalculated = m.Rows.OnlyCalculated, housesHaveNogis = m.Rows.HousesHaveNogis;
    EnumNames kinds(m.Session(), QStringLiteral("propflat"));
    xlsx::Worksheet& s1 = *book.Sheet(0);
    xlsx::Worksheet& s2 = *book.Sheet(1);
    xlsx::Worksheet& s4 = *book.Sheet(3);
    int r1 = 2, r2 = 2, r4 = 2;

    // Every house past the house filter: the key frame does not restrict this list.
    auto houses = m.Session().OpenRead({QStringLiteral("select * from `houses` order by `street`, `home`, `home_alpha`")});
    int position = 0;
    for (houses->First(); !houses->Eof(); houses->Next()) {
        Step(run, ++position, houses->RecordCount());
        // The query above takes the whole table, so the house filter has to be applied row by row
        // here. Skipped houses still move the progress.
        if (!PassesHouseFilter(*houses, onlyCalculated, housesHaveNogis) || KindOf(*houses) != kApartmentBuilding) continue;
        ++r1;
        ++m.DocumentCount;
        s1.SetText(Cell("A", r1), Address(*houses));
        s1.SetText(Cell("B", r1), Text(*houses, "fias"));
        s1.SetText(Cell("C", r1), m.Oktmo);
        s1.SetText(Cell("D", r1), m.TimeZoneName);
        s1.SetText(Cell("E", r1), Text(*houses, "cadastral"));
    }

    auto accounts = OpenPremises(run);
    position = 0;
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        Step(run, ++position, accounts->RecordCount());
        // The same filter as in the first pass, so the premises of a house it rejects there are
        // not listed without their building.
        if (!PassesHouseFilter(*accounts, onlyCalculated, housesHaveNogis)) continue;
        // Only accounts new to the state system when only new documents are asked for.
        if (m.Rows.OnlyNew && !Text(*accounts, "accgis").isEmpty()) continue;
        // Tested last, but the order of the three tests does not matter, as each one only skips
        // the row.
        if (KindOf(*accounts) != kApartmentBuilding) continue;
        const QString address = Address(*accounts);
        // Value 1 goes to sheet 4, all others to sheet 2. Both write flat 0 as "0", unlike the
        // management organisation's layout.
        if (Int(*accounts, "housing_is") == 1) {
            ++r4;
            s4.SetText(Cell("A", r4), address);
            s4.SetText(Cell("B", r4), FlatText(*accounts, false));
            s4.SetNumber(Cell("C", r4), Int(*accounts, "entrance"));
            s4.SetText(Cell("D", r4), PremisesKind(kinds, *accounts));
            s4.SetText(Cell("E", r4), Text(*accounts, "hcadastral"));
        } else {
            ++r2;
            s2.SetText(Cell("A", r2), address);
            s2.SetText(Cell("B", r2), FlatText(*accounts, false));
            book.SetNumberAsText(s2, Cell("C", r2), accounts->AsFloat(QStringLiteral("s3")), 4);
            s2.SetText(Cell("D", r2), Text(*accounts, "hcadastral"));
        }
    }
}

}  // namespace

// Needs one sheet and checks no header cells. Null means the message has been left already, so the
// export ends without a file. The houses come from the model's query, which carries the house
// selection of the run.
void ExportDwellingHouses(TExportRun& run) {
    auto book = OpenCheckedTemplate(run, 1, {});
    if (!book) return;
    auto houses = run.Model.Session().OpenRead(run.Model.HousesQueryLines());
    DwellingHouses(run, *book, *houses, run.Model.OrgType == kResourceSupplier);
    SaveFilled(run, *book);
}

// The layout is chosen once, before the template is opened, because the number of sheets to demand
// depends on it and the filling must match what was checked.
void ExportApartmentHouses(TExportRun& run) {
    const bool supplier = run.Model.OrgType == kResourceSupplier;
    // The layouts write to sheets 10 and 4: a template with fewer sheets is not the template.
    auto book = OpenCheckedTemplate(run, supplier ? 4 : 10, {});
    if (!book) return;
    if (supplier)
        ApartmentHousesRso(run, *book);
    else
        ApartmentHousesUo(run, *book);
    // Reached only when the whole book is filled: an SQL error during the walk leaves by
    // exception, and no partly filled copy is saved.
    SaveFilled(run, *book);
}

}  // namespace exchange

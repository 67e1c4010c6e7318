/*
 * Collects gaps in the database and the organisation's settings as entries in an error list owned
 * by the caller. CheckRequisites works at the level of the setup: service codes, bank details and,
 * through HasColumn, the table structure. CheckHouses then works at the level of the data, testing
 * the values of single houses. The two share no state but that list, and neither stops at its
 * first finding, so one run can show the user everything there is to fill in.
 */
#include "exchange/pre_export_checks.h"

#include "database/db_session.h"
#include "database/table_catalog.h"
#include "exchange/error_list.h"
#include "exchange/gis_exports.h"
#include "exchange/row_sources.h"
#include "platform/sql.h"

namespace exchange {

// FindRecSQL answers 0 for a column that is found, so its result must be compared with 0 and not
// used as a truth value.
bool HasColumn(TDbSession& dm, const QString& table, const QString& column) { return TTableCatalog(dm).FindRecSQL(table, column) == 0; }

// Appends to whatever the list already holds. The bank and column checks run for every template
// index; only the service checks depend on it.
RequisiteResult CheckRequisites(TDbSession& dm, int templateIndex, const QString& orgBik, const QString& orgAccount,
                                ErrorList& errors) {
    RequisiteResult result;
    // Kept so that entries made before this call do not count as findings of this one.
    const int before = errors.Size();
    // Index 2 skips the block and its query; index 3 is the first to run it.
    if (templateIndex > 2) {
        const QString action = QStringLiteral("\"Справочники => Услуги ЖКХ\" закладка \"ГИС ЖКХ\"");
        auto services = dm.OpenRead({QStringLiteral("select * from `services` order by `id`")});
        for (services->First(); !services->Eof(); services->Next()) {
            // Services with any other flag value may lack their codes without an entry. One that
            // passes here can add up to three entries, as the tests below are independent.
            if (services->AsInteger(QStringLiteral("flag_nac")) != 1) continue;
            const QString service = QStringLiteral("Услуга \"") + services->AsString(QStringLiteral("name")) + QLatin1Char('"');
            // Either field is enough: gr1 = 0 with gr2 = 3 passes, gr1 = 2 with gr2 = 0 passes,
            // and gr1 = 0 with gr2 = 0 is reported.
            if (services->AsInteger(QStringLiteral("gr1")) == 0 && services->AsInteger(QStringLiteral("gr2")) < 1)
                errors.Add(service + QStringLiteral(" не задана группа коммунальных услуг в ГИС ЖКХ"), action);
            if (services->AsString(QStringLiteral("spr_gisjkh")).trimmed().isEmpty())
                errors.Add(service + QStringLiteral(" не задан реестровый номер справочника в ГИС ЖКХ"), action);
            if (services->AsString(QStringLiteral("cod_gisjkh")).trimmed().isEmpty())
                errors.Add(service + QStringLiteral(" не задан код в ГИС ЖКХ"), action);
        }
    }
    const QString orgAction = QStringLiteral("\"Сервис => Установка\" закладка \"Коды\"");
    // Trimmed first, so a value of spaces alone counts as missing.
    if (orgBik.trimmed().isEmpty()) errors.Add(QStringLiteral("В данных организации не указан БИК"), orgAction);
    if (orgAccount.trimmed().isEmpty())
        errors.Add(QStringLiteral("В данных организации не указан РС - расчетный счет"), orgAction);

    // True only when both columns exist. Their absence adds no entry; the caller learns of it from
    // this flag alone.
    result.HousesHaveKrRequisites = HasColumn(dm, QStringLiteral("houses"), QStringLiteral("bik_kr")) &&
                                    HasColumn(dm, QStringLiteral("houses"), QStringLiteral("rs_kr"));

    // Column names may be in either case here because the lookup ignores case. Each row carries
    // its own message, so a new check needs only a new row, provided its table is covered by the
    // choice of action below.
    static const struct {
        const char* table;
        const char* column;
        const char* message;
    } kColumns[] = {
        {"houses", "fias", "В справочнике домов нет реквизита FIAS C(50) - код ФИАС"},
        {"houses", "id_house", "В справочнике домов нет реквизита ID_HOUSE C(20) - Уникальный номер дома в ГИС ЖКХ"},
        {"houses", "state", "В справочнике домов нет реквизита STATE N(3) - cостояние дома (справочник)"},
        {"houses", "TYPEBUILD", "В справочнике домов нет реквизита TYPEBUILD N(3) - тип строения ЖД/МКД (справочник)"},
        {"houses", "CADASTRAL", "В справочнике домов нет реквизита CADASTRAL C(30) - кадастровый номер строения"},
        {"houses", "KOLEDOWN", "В справочнике домов нет реквизита KOLEDOWN N(2) - кол-во подъземных этажей"},
        {"houses", "CULTURE", "В справочнике домов нет реквизита CULTURE L(1) - статус объекта культурного наследия"},
        {"accounts", "ACCGIS", "В справочнике л/с нет реквизита ACCGIS C(10) - уникальный л/с в ГИС ЖКХ"},
        {"accounts", "ACCROOMS", "В справочнике л/с нет реквизита ACCROOMS C(10) - уникальный номер помещения в ГИС ЖКХ"},
        {"accounts", "CADASTRAL", "В справочнике л/с нет реквизита CADASTRAL C(30) - кадастровый номер квартиры"},
        {"accounts", "entrance", "В справочнике л/с нет реквизита STAIRCASE N(3) - номер подъезда"},
        {"accounts", "housing_is", "В справочнике л/с нет реквизита JILOE L(1) - жилое/нежилое"},
        {"accounts", "PROPFLAT", "В справочнике л/с нет реквизита PROPFLAT N(3) - Характеристика помещения"},
        {"accounts", "COMMON", "В справочнике л/с нет реквизита COMMON L(1) - помещение, составляющее общее имущество в "
                               "многоквартирном доме"},
        {"registered", "SNILS", "В справочнике жильцов нет реквизита SNILS C(14) - страховой номер"},
    };
    for (const auto& c : kColumns) {
        const QString table = QLatin1String(c.table);
        if (HasColumn(dm, table, QLatin1String(c.column))) continue;
        // Any table other than `houses` and `accounts` gets the residents' action, so a row for a
        // fourth table needs its own branch.
        const QString& action = table == u"houses" ? kActionHouses : table == u"accounts" ? kActionAccounts : kActionResidents;
        // The messages hold Cyrillic text and need decoding as UTF-8; the plain ASCII table and
        // column names can go through Latin-1.
        errors.Add(QString::fromUtf8(c.message), action);
    }
    // With 4 entries on entry and 6 now this is true; with 4 and 4 it is false.
    result.Recorded = errors.Size() > before;
    return result;
}

// Makes one pass over all houses in address order, so the entries come out in that order too. One
// house can add several entries.
void CheckHouses(TDbSession& dm, const HouseCheckOptions& o, ErrorList& errors) {
    auto houses = dm.OpenRead({QStringLiteral("select * from `houses` order by `street`,`home`,`home_alpha`")});
    const int count = houses->RecordCount();
    int position = 0;
    const auto fill = [](const QString& field) {
        return QStringLiteral("Справочники => Список домов, заполнить поле \"") + field + QLatin1Char('"');
    };
    // A column the base lacks reads as empty (the column checks have reported it).
    const auto text = [&houses](const char* field) {
        // Reads the current row through the captured reference, so it follows Next(). Without the
        // `fias` column, each house due for the FIAS check is reported as unfilled as well.
        return houses->HasField(QLatin1String(field)) ? houses->AsString(QLatin1String(field)).trimmed() : QString();
    };
    // A missing column gives 0, which the floor and entrance checks below treat as not filled in.
    const auto number = [&houses](const char* field) {
        return houses->HasField(QLatin1String(field)) ? static_cast<int>(houses->AsInteger(QLatin1String(field))) : 0;
    };
    for (houses->First(); !houses->Eof(); houses->Next()) {
        // Called before any filter, so progress reaches the full count even when houses are
        // skipped. The test is needed because calling an empty std::function throws.
        if (o.Step) o.Step(++position, count);
        const auto exported = GisExportOfRow(o.TemplateIndex);
        // The template is the same for the whole run, so for any other template the loop only
        // moves the progress and adds nothing.
        if (exported != TGisExport::DwellingHouses && exported != TGisExport::ApartmentHouses) continue;
        if (!PassesHouseFilter(*houses, o.OnlyCalculated, o.HousesHaveNogis)) continue;
        const QString house = QStringLiteral("Дом \"") +
                              HouseAddress(text("street"), text("home"), text("home_alpha")) +
                              QLatin1Char('"');
        const int kind = HouseKind(number("typebuild"), number("kolkv"));
        // At most one of the two flags is true, since the run has a single template. A house whose
        // kind does not match the template leaves both false and skips the field checks.
        const bool dwelling = exported == TGisExport::DwellingHouses && kind == kDwellingHouse;
        const bool apartments = exported == TGisExport::ApartmentHouses && kind == kApartmentBuilding;
        if ((dwelling || apartments) && text("fias").isEmpty())
            errors.Add(house + QStringLiteral(" не заполнено поле \"FIAS\""), fill(QStringLiteral("FIAS")));
        // The extra fields are required only for this organisation type and only in the
        // apartment-house template.
        if (apartments && o.OrgType == u"УО") {
            if (text("cadastral").isEmpty())
                errors.Add(house + QStringLiteral(" не заполнено поле \"CADASTRAL\""), fill(QStringLiteral("CADASTRAL")));
            if (number("kole") == 0)
                errors.Add(house + QStringLiteral(" не заполнено поле \"KOLE\"-кол-во этажей"), fill(QStringLiteral("KOLE")));
            if (number("kolp") == 0)
                errors.Add(house + QStringLiteral(" не заполнено поле \"KOLP\"-кол-во подъездов"), fill(QStringLiteral("KOLP")));
        }
        // Stands outside both flags, so either house template reports a house whose building type
        // is not set.
        if (kind == 1)
            errors.Add(house + QStringLiteral(" не задан тип строения"), fill(QStringLiteral("TYPEBUILD")));
    }
}

}  // namespace exchange

// The readings templates: one row per reading of the export month of a meter that has its number in the state
// system, by account for flat meters and by house for house meters. The month's readings are read with their
// meters in one query and handed to the rows of their accounts or houses.
#include "exchange/data_exports.h"
#include "exchange/export_steps.h"
#include "exchange/importgis_model.h"

#include "database/db_session.h"
#include "platform/sql.h"

#include <QHash>
#include <vector>

namespace exchange {

namespace {

// The state system's date form of the readings template.
const QString kReadingDateFormat = QStringLiteral("dd-mm-yyyy");

struct TReading {
    QString MeterNumber;  // `accgispu`
    int Service = 0;
    double Date = 0;
    double Value = 0;
};

// The readings above 0 of the month of working meters with a state-system number, by owner, in the order of
// service, meter number and reading date.
QHash<qint64, std::vector<TReading>> MonthReadings(TDbSession& db, ReadingsMode mode, const QString& period) {
    const bool flats = mode == ReadingsMode::FlatMeters;
    const QString meters = flats ? QStringLiteral("`counters`") : QStringLiteral("`countershome`");
    const QString readings = flats ? QStringLiteral("`countersval`") : QStringLiteral("`countersvalhome`");
    auto rows = db.OpenRead({QStringLiteral("select `main`.`idowner`, `main`.`service`, `main`.`accgispu`, `ref`.`date_in`, `ref`.`value`"),
                             QStringLiteral("from ") + meters + QStringLiteral(" as `main`"),
                             QStringLiteral("join ") + readings + QStringLiteral(" as `ref` on (`main`.`id` = `ref`.`idowner`)"),
                             QStringLiteral("where `main`.`date_end`='0000-00-00' and `main`.`accgispu`<>''"),
                             QStringLiteral("and `ref`.`date_month`=:month"),
                             QStringLiteral("order by `main`.`idowner`, `main`.`service`, `main`.`number`, `ref`.`date_in`, `ref`.`id`")},
                            {{QStringLiteral("month"), period}});
    QHash<qint64, std::vector<TReading>> byOwner;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const double value = rows->AsFloat(QStringLiteral("value"));
        if (!(value > 0)) continue;
        byOwner[rows->AsInteger(QStringLiteral("idowner"))].push_back(
            {rows->AsString(QStringLiteral("accgispu")), static_cast<int>(rows->AsInteger(QStringLiteral("service"))),
             rows->AsDateTime(QStringLiteral("date_in")), value});
    }
    return byOwner;
}

// The resource kind (`gr2`) of every service.
QHash<int, int> ResourceKinds(TDbSession& db) {
    QHash<int, int> kinds;
    auto rows = db.OpenRead({QStringLiteral("select `id`, `gr2` from `services`")});
    for (rows->First(); !rows->Eof(); rows->Next())
        kinds.insert(static_cast<int>(rows->AsInteger(QStringLiteral("id"))), static_cast<int>(rows->AsInteger(QStringLiteral("gr2"))));
    return kinds;
}

}  // namespace

void ExportReadings(TExportRun& run, ReadingsMode mode) {
    ImportGisModel& m = run.Model;
    auto book = OpenCheckedTemplate(run, 1,
                                    {{"A1", "Адрес дома"},
                                     {"B1", "Номер ПУ в ГИС ЖКХ"},
                                     {"C1", "Коммунальный ресурс"},
                                     {"D1", "Значение показания (Т1)"},
                                     {"H1", "Статус обработки"}});
    if (!book) return;
    const bool flats = mode == ReadingsMode::FlatMeters;
    const auto readings = MonthReadings(m.Session(), mode, m.Period);
    const auto kinds = ResourceKinds(m.Session());
    // House meters: every house, whatever the key frame picked.
    auto owners = m.Session().OpenRead(flats ? m.AccountsQueryLines(QStringLiteral("*"))
                                        : QStringList{QStringLiteral("select * from `houses` order by `street`,`home`,`home_alpha`")});
    xlsx::Worksheet& sheet = *book->Sheet(0);
    int row = 1, position = 0;
    for (owners->First(); !owners->Eof(); owners->Next()) {
        Step(run, ++position, owners->RecordCount());
        // Account rows carry their house's `flras` and `nogis`, so both kinds of row are filtered by the house.
        if (!PassesHouseFilter(*owners, m.Rows.OnlyCalculated, m.Rows.HousesHaveNogis)) continue;
        ++m.DocumentCount;
        const auto found = readings.constFind(owners->AsInteger(QStringLiteral("id")));
        if (found == readings.cend()) continue;
        QString address = HouseAddress(owners->AsString(QStringLiteral("street")), owners->AsString(QStringLiteral("home")),
                                       owners->AsString(QStringLiteral("home_alpha")));
        if (flats)
            address += QLatin1Char('-') + owners->AsString(QStringLiteral("flat")) + owners->AsString(QStringLiteral("flat_alpha"));
        for (const TReading& r : *found) {
            ++row;
            sheet.SetText(Cell("A", row), address);
            sheet.SetText(Cell("B", row), r.MeterNumber);
            sheet.SetText(Cell("C", row), ResourceName(kinds.value(r.Service)));
            sheet.SetText(Cell("D", row), NumberText(r.Value, book->Separator()));
            if (r.Date >= 1) SetDateWithFormat(sheet, Cell("G", row), r.Date, kReadingDateFormat);
        }
    }
    SaveFilled(run, *book);
}

}  // namespace exchange

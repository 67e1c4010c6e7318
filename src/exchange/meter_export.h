// The meter export: the state system's meter template filled with the open house meters, then the open flat
// meters of the exported services, one row each, with their last reading and verification dates; missing meter
// data go to the run's error list and, when asked, missing flat-meter data are made up and written to the base in
// one change. The rules behind the columns (verification intervals, makes and models, default data) are plain
// functions here so that they can be checked on their own.
#pragma once

#include "exchange/gis_exports.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace exchange {

struct TExportRun;

// The row of the meter template in the export list.
inline constexpr int kMeterTemplateIndex = RowOf(TGisExport::Meters);

// The headers the meter template must carry in row 1 (A1..E1 and AE1).
inline const QString kMeterHeaderSerial = QStringLiteral("Заводской (серийный) номер ПУ");
inline const QString kMeterHeaderKind = QStringLiteral("Вид ПУ");
inline const QString kMeterHeaderMake = QStringLiteral("Марка ПУ");
inline const QString kMeterHeaderModel = QStringLiteral("Модель ПУ");
inline const QString kMeterHeaderAddress = QStringLiteral("Адрес дома");
inline const QString kMeterHeaderStatus = QStringLiteral("Статус обработки");
inline const QString kMeterHeaderNumber = QStringLiteral("Номер прибора учета в ГИС ЖКХ");  // AD1
inline const QString kHouseMeterKind = QStringLiteral("Коллективный (общедомовой)");
inline const QString kFlatMeterKind = QStringLiteral("Индивидуальный");
inline const QString kWrongFormat = QStringLiteral("Файл не соответствует формату!!!");

// "Двухтарифный" for services 18 and 19, "Однотарифный" otherwise.
QString TariffKindName(int serviceId);

// The verification interval of a meter in years: the meter's own INT_CHECK when it is set (a flat meter's 1
// counts as unset), else the default of its resource kind: heat 4, electricity 16, gas 8, every other kind 6.
// The same value feeds the dates, the expiry check and the text of column Y.
int CheckIntervalYears(int kind, int intCheck, bool flatMeter);
// "<years> <YearsWord(years)>" of CheckIntervalYears.
QString CheckIntervalText(int kind, int intCheck, bool flatMeter);
// "год" for 1, "года" for 2 to 4, "лет" otherwise.
QString YearsWord(int n);

// The make of a model and the model of a make, by the service's group (upper-cased inputs are not required).
QString MakeOfModel(int serviceId, const QString& model);
QString ModelOfMake(int serviceId, const QString& make);

// The made-up data of a flat meter of a service: digits of a serial number, default model and make.
struct FlatMeterDefaults {
    int Digits = 8;
    QString Model;
    QString Make;
};
FlatMeterDefaults FlatMeterDefaultsOf(int serviceId);

// A flat meter's values as loaded, and the completion of its missing data: the steps in their order (column,
// value; a column may be set twice, the last value stands). Every test reads the loaded values. Random gives a
// text of the asked number of digits.
struct MeterData {
    int Service = 0;
    QString Serial, Model, Make, Comment;
};
using RandomSource = std::function<QString(int digits)>;
std::vector<std::pair<QString, QString>> CompleteMeterData(const MeterData& meter, const RandomSource& random);

// The verification dates of a meter (day counts; 0 is the empty date): the last verification is `date_check1`,
// else `date_check2` less the interval, else `date_start`; the next one the last plus the interval. Expired when
// the first day of the working month lies after the next verification (never for an empty last date).
struct Verification {
    double Last = 0;
    double Next = 0;
    bool Expired = false;
};
Verification VerificationOf(double dateStart, double check1, double check2, int years, double workMonthStart);

// Fills the meter template (the export of index 3): rows, error entries, the count of exported objects, and the
// data completion when the run asks for it. Random defaults to RandomDigits.
void ExportMeters(TExportRun& run, const RandomSource& random = {});

}  // namespace exchange

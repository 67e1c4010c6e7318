// The decisions of the meter parameters dialog: the passport of a flat or house meter, its defaults for a new
// meter (the next number of the owner and service, the service's check interval), the tariff hints, and the save:
// the meter written with its reason of disconnection and, for the first flat meter of a service, the account's
// marks, installation date and service list, all in one transaction.
#pragma once

#include "billing/meter_list_model.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDbSession;

// The columns of a meter the dialog edits.
struct TMeterPassport {
    int Number = 0;
    int Service = 0;
    QString Sn;
    QString Model;
    int ScDir = 0;
    QString Producer;
    double DateStart = 0;
    QString Place;
    double DateEnd = 0;
    QString ReasonOff;
    double KoefTrans = 0;
    int Scheme = 0;
    int SizeLen = 9;
    int SizeDec = 3;
    double DatePr = 0;
    double DateCheck0 = 0;
    double DateCheck1 = 0;
    double DateCheck2 = 0;
    int IntCheck = 0;
    QString Stamp;
    QString Comment;
    QString Class;
    QString AccGisPu;
};

// The typed texts of a passport.
enum class MeterText { Sn, Model, Producer, ReasonOff, Stamp, Comment, AccGisPu };
// The label the dialog shows for the text.
QString MeterTextLabel(MeterText which);
// Why a typed text does not fit its column of `counters`/`countershome` (sn and stamp 30, model and accgispu 50,
// producer and reasoff 100, comment 255 characters; TextFitRefusal by its label), with the text in Which; empty
// when all fit. Nothing is cut.
QString MeterTextRefusal(const TMeterPassport& p, MeterText& which);

// A service read from meters (`flag_pu`=1).
struct TMeteredService {
    int Id = 0;
    QString Name;
    int PuYear = 0;
};

// The statements of the save: every value a parameter, the passport's named after their columns, with :now (the time
// of the write), :author, and :id (the meter of an update, the account of an insert).
QStringList MeterUpdateSql(const QString& meterTable);
QStringList MeterInsertSql(const QString& meterTable);
// The service and number of the account's meters of a service (:owner, :service).
QStringList MeterNumbersSql(const QString& meterTable);

class TMeterParamsModel {
public:
    explicit TMeterParamsModel(TDbSession& dm);

    // New: a new meter of the owner (service preselected when above 0); Edit: the meter MeterId (a copy is not
    // offered: it opens as new). Reads the lists and the passport; Refused with the message when they cannot be
    // read. Done with the message of a new meter's number that could not be read (it is 1 then), else empty.
    ModelResult<QString> Setup(editor::TRecordMode mode, const QString& kind, qint64 meterId, int serviceId, qint64 ownerId);
    bool New() const { return !edit_; }
    const TMeterTables& Tables() const { return tables_; }
    qint64 OwnerId() const { return ownerId_; }
    qint64 MeterId() const { return meterId_; }

    std::vector<TMeteredService> Services;
    QStringList Places;
    TMeterPassport Passport;

    // The owner's highest number of the service + 1 (gaps are not filled), 1 for the first meter.
    // Refused with the server's message when the numbers cannot be read.
    ModelResult<int> SetNumber(int serviceId);
    // A service was chosen: the number follows it; when the lookup is left a new meter also takes the service's
    // check interval.
    ModelResult<> ChooseService(int serviceId, bool leaving);
    const TMeteredService* ServiceOf(int serviceId) const;

    // The tariff hints shown while the number is 1: the metered tariff of the service ("Использовать тариф ...",
    // empty when it has none) and, for a new flat meter installed after the first day of the month whose service
    // the account already has, the days to charge ("Доначислить услугу за ...", empty otherwise).
    bool TariffPanelVisible() const { return Passport.Number == 1; }
    QString TariffText() const;
    QString ExtraDaysText() const;
    // "день" for 1, "дня" for 2 to 4, "дней" for any other number.
    static QString fDay(int n);

    // Writes the meter (one transaction with the account's changes of a first flat meter) and sets the
    // data-changed mark with its id. A new meter without a service is refused with "Не выбрана услуга", a refused
    // write with "<caption> "<table>". <error> <message>"; nothing is written then.
    ModelResult<> Save();

private:
    TDbSession& dm_;
    bool edit_ = false;
    TMeterTables tables_;
    qint64 meterId_ = 0;
    qint64 ownerId_ = 0;
};

// The decisions of the tariff editor apart from its widgets: the rules of a tariff's dated value list, the
// identifier rule, the statements that write `price` and `priceval`, and the writes themselves.
//
// A tariff (`price`) has values by period (`priceval`): each from a start date to an end date, the value in force
// with an open end (stored as "0000-00-00"). The list is read in the order of its start dates (rows starting on
// the same day in the order they were entered), so "the last value" is the one that starts last whatever order
// the server keeps the rows in. `price`.`last_value` and `price`.`date_start` repeat the last value and its start;
// every write of a value keeps them in step within the same transaction.
#pragma once

#include "billing/choice_lists.h"
#include "database/model_result.h"
#include "platform/sql.h"
#include "windows/edit_model.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class TDbSession;

// One dated value of a tariff.
struct TPriceValue {
    qint64 Id = 0;
    double Value = 0;
    double DateStart = 0;
    double DateEnd = 0;  // a date before 1900 (the empty date, 30.12.1899) is an open end
    bool OpenEnd() const;
};
using TPriceValues = std::vector<TPriceValue>;

// The properties of a tariff the editor shows and writes.
struct TTariffRecord {
    QString Alias;     // the identifier, written to `alias` and `code`
    QString Name;
    int Service = -1;  // `services`.`id`; -1 for none
    int Measure = -1;  // `measure`.`id`; -1 for none
    int SizeLen = 10;
    int SizeDec = 2;
    bool Nds = false;
};

// ---- messages
QString NoTariffInForceText();    // "Нет действующего тарифа!!!"
QString OneDayRuleText();         // the one-day rule, with a line break after "от"
QString IdentifierRuleText();     // what an identifier may hold
QString WrongDateText();          // "Неверно задана дата!!!"
QString EmptyStartText();         // a start date is needed once the tariff has values
QString EndBeforeStartText();     // an end date before the start date
// A new open value must start after the value it closes; Start is the closed value's start.
QString StartNotAfterLastText(double lastStart);

// ---- rules
// The check of a value list in its order: empty when consistent; otherwise the first message: no value with an
// open end last (or no value at all), or a value that does not start one day after its predecessor's real end.
QString CheckPriceValues(const TPriceValues& values);
// Latin or national letters, digits, "_" and "-", at least one character.
bool ValidTariffIdentifier(const QString& identifier);
// The tariffs the program reads by these identifiers keep them: "PROCPENI" and "NDS".
bool IsFixedTariffIdentifier(const QString& identifier);
// The stored VAT flag: "1", "Y", "YES", "TRUE" in any case.
bool NdsFlagOf(const QString& stored);

// What saving a new value does to the list: the index of the value to close (its end becomes the day before the
// new start), or -1. The last value is closed when the new value has an open end and the last one would
// otherwise still be in force on the new start (it is open, or ends on or after it).
int ValueToClose(const TPriceValues& values, double newStart, double newEnd);

// What deleting value Index does to the value before it: the index of the value the deleted one closed (the one
// before it in the list, ending the day before the deleted value starts), whose end becomes the deleted value's
// end again, so the tariff has no gap; -1 when there is none.
int ValueToReopen(const TPriceValues& values, int index);
// The question before a negative value is written: "Значение тарифа <value> отрицательное. Записать его?".
QString NegativeValueQuestion(double value);
// The width of `price`.`alias` and `code`, which the identifier is written to.
inline constexpr int kTariffAliasWidth = 20;
// Why the identifier or the name does not fit its column (20 and 100 characters, TextFitRefusal); empty when
// both do.
QString TariffTextsRefusal(const TTariffRecord& record);
// Why a typed value does not fit `priceval`.`value` (decimal(12,5)); empty when it fits.
QString PriceValueRefusal(const QString& typed);

// ---- statements (every value bound: the numbers, the days "yyyy-mm-dd" with "0000-00-00" for an open end, the
// tariff value as its number text, the time of the change and its author)
QStringList SelectPriceValuesLines();  // :id
sql::Statement InsertPriceValueSql(qint64 tariffId, double start, double end, double value, double now, int userId);
sql::Statement UpdatePriceValueSql(qint64 rowId, double start, double end, double value, double now, int userId);
sql::Statement UpdatePriceSql(qint64 tariffId, const TTariffRecord& r, double now, int userId);
sql::Statement InsertPriceSql(const TTariffRecord& r, double now, int userId);
// The number text a value is written with: general format, "." as decimal separator.
QString PriceNumberText(double value);

// The measures a tariff is given in.
TChoices ReadMeasures(TDbSession& dm);
// The editor's pick lists: the charged services and the measures; a failed read is refused with the server's text.
struct TTariffLookups {
    TChoices Services;
    TChoices Measures;
};
ModelResult<TTariffLookups> ReadTariffLookups(TDbSession& dm);
// The working month's tariffs read again after a save, so charges see the change at once.
ModelResult<void> RereadWorkingTariffs(TDbSession& dm);

// ---- the writes. Each is one transaction; a failure rolls it back and is refused with the error text of its
// table (shown already when there is no connection).
class TTariffStore {
public:
    explicit TTariffStore(TDbSession& dm) : dm_(dm) {}

    // The tariff's properties; false when there is no such row.
    bool ReadTariff(qint64 id, TTariffRecord& record);
    // The values in list order (start date, then id); a failed read is refused with the server's text.
    ModelResult<TPriceValues> ReadValues(qint64 tariffId);

    // A new value: closes the value ValueToClose names, inserts the new one and sets last value and start. Done
    // with the new row's id.
    ModelResult<qint64> AddValue(qint64 tariffId, double start, double end, double value);
    // A changed value of row RowId, then last value and start.
    ModelResult<void> ChangeValue(qint64 tariffId, qint64 rowId, double start, double end, double value);
    // Deletes row RowId, gives the value it closed its end again (ValueToReopen), then last value and start from
    // what is left (0 and no date when nothing is); all in one transaction.
    ModelResult<void> DeleteValue(qint64 tariffId, qint64 rowId);

    // Mode Edit updates tariff Id; New and Copy insert a new tariff and set Id to the new row's id.
    ModelResult<void> SaveTariff(editor::TRecordMode mode, qint64& id, const TTariffRecord& record);

private:
    TDbSession& dm_;
};

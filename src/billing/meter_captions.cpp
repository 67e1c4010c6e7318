/*
 * Supplies the texts of the meter screens in Russian or English. MeterCaption finds the key in a
 * built-in table, picks the column by the session's language and passes key and text to the
 * shell's GetLangItem; MeterWriteRefusal builds its message on top of that.
 */
#include "billing/meter_captions.h"

#include "common/captions.h"
#include "common/lang.h"
#include "common/session_identity.h"
#include "common/shell_services.h"

namespace {

struct Caption {
    const char* key;
    const char* eng;
    const char* rus;
};

// Keys are matched exactly, with case and a trailing colon included: "Notes:" is found, "Notes" is
// not.
const Caption kCaptions[] = {
    {"Мetering:", "Meters:", "Приборы учета:"},
    {"Utilities", "Service", "Услуга"},
    {"Direction", "Direction", "Направление"},
    {"SerialNumber", "Serial number", "Серийный номер"},
    {"Manufacturer", "Manufacturer", "Изготовитель"},
    {"Place", "Place", "Место"},
    {"Installed", "Installed", "Установлен"},
    {"Disabled", "Disabled", "Отключен"},
    {"AccGisPu", "Housing system id", "Ид в ГИС ЖКХ"},
    {"DateMeterRead", "Reading date", "Дата снятия"},
    {"Value", "Reading", "Показание"},
    {"MeterVolume", "Volume", "Объем"},
    {"Notes:", "Notes:", "Примечание:"},
    {"OutDatedMetering", "The meter is past its check date", "Истек срок поверки прибора учета"},
    {"Disable", "Disable", "Отключить"},
    {"EditArchiveMeter", "Edit readings of closed months", "Изменять показания закрытых месяцев"},
    {"ChangeOrderMeters", "Change the order of meters", "Изменить порядок приборов учета"},
    {"PersAccNotFount", "Personal account not found", "Не найден лицевой счет"},
    {"ErrAddTableEntries", "Error adding a record to table", "Ошибка добавления записи в таблицу"},
    {"ErrCorTableEntries", "Error changing a record of table", "Ошибка изменения записи в таблице"},
    {"ErrDeleteTableRecord", "Error deleting a record of table", "Ошибка удаления записи из таблицы"},
};

}  // namespace

QString MeterCaption(const char* key) {
    const QString k = QString::fromUtf8(key);
    for (const Caption& c : kCaptions)
        if (k == QString::fromUtf8(c.key)) {
            const bool rus = PublishedIdentity().Russian();
            return Shell().GetLangItem(k, QString::fromUtf8(rus ? c.rus : c.eng));
        }
    // A key absent from the table is left to the general lookup, with no built-in text to offer.
    return Lang(k);
}

// With the English text, "ErrAddTableEntries" and table "meters" give: Error adding a record to
// table "meters". Then come CapError and the message.
QString MeterWriteRefusal(const char* key, const QString& table, const QString& message) {
    return MeterCaption(key) + QStringLiteral(" \"") + table + QStringLiteral("\". ") + CapError + QStringLiteral(" ") +
           message;
}

// The checks run before an export: the exchange codes of the charged services (for the templates after the
// accounts one), the organisation's bank requisites, the columns of `houses`, `accounts` and `registered` the
// exports read, and for the two house templates the houses themselves. Nothing is changed; every finding becomes
// an entry of the run's error list.
#pragma once

#include <QString>
#include <functional>

class TDbSession;

namespace exchange {

class ErrorList;

// The action texts of the column entries.
inline const QString kActionAccounts =
    QStringLiteral("Сервис => Администрирование => Лицевые счета, закладка \"Структура\", кнопка \"Изменить структуру файла\"");
inline const QString kActionHouses =
    QStringLiteral("Сервис => Администрирование => Дома, закладка \"Структура\", кнопка \"Изменить структуру файла\"");
inline const QString kActionResidents =
    QStringLiteral("Сервис => Администрирование => Жильцы, закладка \"Структура\", кнопка \"Изменить структуру файла\"");
inline const QString kActionFill = QStringLiteral("Заполнить поле");

// Whether the table has the column (names compared without case). Errors are raised (sql::Error).
bool HasColumn(TDbSession& dm, const QString& table, const QString& column);

struct RequisiteResult {
    bool HousesHaveKrRequisites = false;
    bool Recorded = false;  // an entry was added
};

// The service checks (template index above 2 only), the organisation's BIK and settlement account, and the
// fifteen column checks. Errors are raised (sql::Error).
RequisiteResult CheckRequisites(TDbSession& dm, int templateIndex, const QString& orgBik, const QString& orgAccount,
                                ErrorList& errors);

struct HouseCheckOptions {
    int TemplateIndex = 0;
    QString OrgType;  // "УО", "РСО", "ОМС"
    bool OnlyCalculated = false;
    bool HousesHaveNogis = false;
    // Called with the position and count once per house (the window moves its progress and lets events through).
    std::function<void(int position, int count)> Step;
};

// The house checks of the two house templates over all houses that pass the house filter. Errors are raised.
void CheckHouses(TDbSession& dm, const HouseCheckOptions& options, ErrorList& errors);

}  // namespace exchange

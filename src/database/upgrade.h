// Structure upgrade at start: brings eleven tables of an older information base up to the columns this
// version reads. For each table a fixed list of wanted columns is compared with the columns the server
// reports, and one ALTER TABLE statement is run per missing or differing column. The upgrade only adds and
// redefines columns; it never creates or drops anything and keeps no record of having run.
#pragma once

#include "common/field_types.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDbSession;
class TRegisters;

namespace sql {
class Connection;
}

// ---- pure parts: comparison, statement texts, wanted lists ----

// How a wanted column stands against the existing columns of its table: 0 as wanted, 1 missing, 2 type
// differs, 3 length or decimals differ, 4 no default although one is wanted (number, text and logical
// columns other than "id").
int CompareColumn(const TStrucDb& wanted, const TArrStrucDb& existing);

// A wanted column: MySQL type name in lower case, length, decimals, unsigned, default as written into the
// statement (empty: no default clause). Every wanted column is "not null".
TStrucDb WantedColumn(const QString& name, const QString& type, int len, int dec, bool isUnsigned,
                      const QString& defaultValue);

// The fixed wanted lists of the eight plain tables.
TArrStrucDb WantedSetupColumns();
TArrStrucDb WantedServicesColumns();
TArrStrucDb WantedPriceColumns();
TArrStrucDb WantedPriceValColumns();
TArrStrucDb WantedCountersValColumns();
TArrStrucDb WantedFormLColumns();
TArrStrucDb WantedProceduresColumns();
TArrStrucDb WantedKkmPayColumns();

// The columns of a table as the server reports them: name, type name in lower case, display width or
// length, decimals, nullable and default. A column without a default has an empty Default; a default of
// the empty text reads as "''", so that it counts as a default.
TArrStrucDb ReadExistingColumns(sql::Connection& connection, const QString& table);

// ---- the upgrade run ----

class TStructureUpgrade {
public:
    TStructureUpgrade(TDbSession& db, TRegisters& registers);

    // Shows a text in the splash window's label (may be empty).
    std::function<void(const QString&)> OnLabel;
    // The wanted per-service columns of the registers; they depend on the charged services of the database
    // (the registers' RetPayItems, RetRegAccountsItems and RetRegHousesItems with mode 0 unless replaced).
    // An empty provider gives an empty list (nothing to compare).
    std::function<void(TArrStrucDb&)> PayItems;
    std::function<void(TArrStrucDb&)> RegAccountsItems;
    std::function<void(TArrStrucDb&)> RegHousesItems;

    // Every statement run, in order (successful or not).
    QStringList Executed;

    // Runs one statement on the data module's connection; an empty one gives true. A failure shows
    // CapError + " " + the server's message and gives false.
    bool ExecAlter(const QString& statement, const QString& table);
    // Compares each wanted column in order and, with apply set, runs its statement before comparing the
    // next one. Returns the number of differing columns (failed statements included). The key column "id"
    // is never redefined: a plain CHANGE COLUMN would drop its auto-increment and key.
    int UpgradeTable(const QString& table, const TArrStrucDb& wanted, bool apply);

    bool UpgradeSetup();
    bool UpgradeServices();
    bool UpgradePrice();
    bool UpgradePriceVal();
    bool UpgradeCountersVal();
    bool UpgradeFormL();
    bool UpgradeProcedures();
    bool UpgradePay();
    bool UpgradeKkmPay();
    bool UpgradeRegAccounts();
    bool UpgradeRegHouses();

    // The eleven steps in their order.
    void Run();

private:
    bool UpgradeRegister(const QString& table, const std::function<void(TArrStrucDb&)>& items,
                         const QString& question);

    TDbSession& db_;
};

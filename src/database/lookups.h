// Record lookups: small reads of one value, name or count by id, alias or condition (reference names, user
// constants, accounts and their addresses, meter counts), and the few pure helpers that go with them (the padded
// account code, the previous row's id, a column's type letter). Keys, names and the values of a condition are
// bound as parameters; names go through sql::QuoteName. It keeps no state beyond the session it reads through,
// so a routine makes one where it needs it: TLookups(db).
#pragma once

#include "common/money.h"
#include "platform/sql.h"
#include "platform/value.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class TDbSession;

class TLookups {
public:
    explicit TLookups(TDbSession& db) : db_(db) {}

    QString FindRecord(const QString& keyKind, const QString& table, const QString& key, const QString& field);
    QString FindRecordS(const QString& table, const sql::ColumnValues& where, const QString& field);
    // The script built-in FIND alone: its condition is the script's own SQL text, judged by the typed-SQL guard
    // (database/typed_sql.h) when the script runs read-only.
    QString FindRecordWhere(const QString& table, const QString& condition, const QString& field);
    int FindRecordQ(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const sql::ColumnValues& where,
                    const QString& mode);
    QString ReadField(const QString& table, const QString& field, const sql::ColumnValues& where);
    bool IsUniqueKey(const QString& table, const sql::ColumnValues& where);
    double SumField(const QString& table, const QString& field, const sql::ColumnValues& where);
    QString RetFieldType(const QString& table, const QString& field);
    QString NameGetDateDoc(const QString& table, const QString& id);
    struct ParentItem {
        int Id = 0;
        int Parent = 0;
        int IsFolder = 0;
    };
    ParentItem GetParentItem(int id, const QString& table);
    int GetRootItem(int id, const QString& table);
    QString NameItem(const QString& id, const QString& table, const QString& fields);
    QString GetName(const QString& alias, const QString& field);
    QString FindReport(const QString& keyKind, const QString& key, const QString& field);
    bool OkReport(const QString& alias);
    // The registry (lists left out when NoLists) or the standard tables hold NAME.
    bool OkTableName(const QString& name, bool noLists);
    // The registry row of Alias is a list (type "list").
    bool IsEnum(const QString& alias);
    bool IsConstant(const QString& alias);
    Value GetConstant(const QString& alias);
    QString NameEdiz(int measureId, bool shortName);
    QString NameUSLUGA(int serviceId, bool shortName);
    bool OkService(int serviceId);
    QString NameOrg(int orgId, bool shortName);
    QString NameOrgOpl(int placeId);
    QString NamePrich(const QString& code);
    QString NameEnum(const QString& alias, const QString& code, const QString& field);
    QString RetUser(int userId, int mode);
    bool FindAcc(std::unique_ptr<sql::Dataset>& dataset, const QString& key, const QString& keyKind);
    QString FindName(int id, const QString& table);
    QString NameAddresAcc(const QString& code, const QString& separator);
    QString NameAddresHouse(const QString& houseId);
    int CountLs();
    int KolCount(const QString& accountId, int serviceId);
    int KolValCount(const QString& accountId, int serviceId);
    int CountPU(const QString& accountCode, int serviceId);

    // Pure helpers.
    // A meter whose check date has passed: no end date, a check date after 1900 and before WorkDate.
    static bool DateCountOff(double checkDate, double endDate, double workDate);
    // Today as a date text, but no later than the last day of WorkDate's month (when WorkDate is set).
    static QString RetDate(double workDate);
    // Length random letters and digits, their end replaced by Suffix when one is given.
    static QString RetCodeString(int length, const QString& suffix);
    // The account code padded to 10 digits with leading zeros when Pad is set.
    static QString Ret_acc(const QString& code, bool pad);
    // The id of the row before the dataset's current one (0 on the first row); the cursor stays where it was.
    static int GetPriorId(sql::Dataset& dataset);
    static QString RetDataType(const sql::Dataset& dataset, const QString& fieldName);
    static QString RetFieldFoxType(sql::FieldKind kind);
    static double NumberCount(int digits, int decimals, double value1, double value2, int direction);

private:
    // The field of the first row of the condition; "" when none, the server's error shown and kept in LastError.
    QString FindFirst(const QString& table, const QString& condition, const QVariantMap& params, const QString& field);

    TDbSession& db_;
};

// The data module: the program's database session (database/db_session.h: the connection and the standard read
// and write) with the routines of every subject built on it and the program's shared state. The subjects that
// have a service of their own (the journal: database/journal.h) keep their old names here as thin delegations
// for the scripts and older callers; a routine that needs only a service takes that service.
#pragma once

#include "common/field_types.h"
#include "common/money.h"
#include "database/billing_split.h"
#include "database/charges.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/meter_types.h"
#include "database/meters.h"
#include "database/name_tables.h"
#include "database/penalty.h"
#include "database/product_info.h"
#include "database/records.h"
#include "database/registers.h"
#include "database/report_period.h"
#include "database/result_matrices.h"
#include "database/structure_types.h"
#include "database/table_catalog.h"
#include "database/table_registry.h"
#include "database/tariffs.h"
#include "platform/barcode/barcode.h"
#include "platform/sql.h"
#include "platform/value.h"

#include <QSize>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace richdoc {
class Document;
struct CodeDrawing;
}

// The text of an SQL script file: UTF-8 (with or without a byte-order mark) when the bytes are valid UTF-8,
// otherwise Windows-1251.
QString DecodeScriptText(const QByteArray& bytes);

class QTimer;

class TDMform : public TDbSession {
public:
    explicit TDMform(ShellServices& shell);
    virtual ~TDMform();
    TDMform(const TDMform&) = delete;
    TDMform& operator=(const TDMform&) = delete;

    // ---- connection
    // Sets the connection settings and the session's identity (host, port and database), and connects.
    bool Connection(const QString& host, const QString& protocol, const QString& user, const QString& password,
                    const QString& database, int port);
    // Selects the session's database; false (after a message) when it cannot be used.
    bool UseDbase();
    // Leaves the server: removes this module's row of the workstations (EndSession) while the connection still
    // answers, then closes the connection. The program's close and the database choice leave through it.
    void Disconnect();

    // ---- folders and the machine
    void SetCurrentFolder();
    QString GetCurrentFolder(const QString& slash) const;
    QString GetFullPathPgm() const;
    QString ComputerName() const;
    // Keyboard layout and Caps Lock switching: no portable way exists, so these do nothing.
    void SetRussian() {}
    void SetEngland() {}
    void SetCapsOn(bool) {}

    // ---- record lookups (database/lookups.h); the names the scripts and older callers use
    using ParentItem = TLookups::ParentItem;
    QString FindRecord(const QString& keyKind, const QString& table, const QString& key, const QString& field) {
        return TLookups(*this).FindRecord(keyKind, table, key, field);
    }
    QString FindRecordS(const QString& table, const sql::ColumnValues& where, const QString& field) {
        return TLookups(*this).FindRecordS(table, where, field);
    }
    QString FindRecordWhere(const QString& table, const QString& condition, const QString& field) {
        return TLookups(*this).FindRecordWhere(table, condition, field);
    }
    int FindRecordQ(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const sql::ColumnValues& where,
                    const QString& mode) {
        return TLookups(*this).FindRecordQ(dataset, table, where, mode);
    }
    QString ReadField(const QString& table, const QString& field, const sql::ColumnValues& where) {
        return TLookups(*this).ReadField(table, field, where);
    }
    bool IsUniqueKey(const QString& table, const sql::ColumnValues& where) {
        return TLookups(*this).IsUniqueKey(table, where);
    }
    double SumField(const QString& table, const QString& field, const sql::ColumnValues& where) {
        return TLookups(*this).SumField(table, field, where);
    }
    QString RetFieldType(const QString& table, const QString& field) {
        return TLookups(*this).RetFieldType(table, field);
    }
    QString NameGetDateDoc(const QString& table, const QString& id) {
        return TLookups(*this).NameGetDateDoc(table, id);
    }
    ParentItem GetParentItem(int id, const QString& table) { return TLookups(*this).GetParentItem(id, table); }
    int GetRootItem(int id, const QString& table) { return TLookups(*this).GetRootItem(id, table); }
    QString NameItem(const QString& id, const QString& table, const QString& fields) {
        return TLookups(*this).NameItem(id, table, fields);
    }
    QString GetName(const QString& alias, const QString& field) { return TLookups(*this).GetName(alias, field); }
    QString FindReport(const QString& keyKind, const QString& key, const QString& field) {
        return TLookups(*this).FindReport(keyKind, key, field);
    }
    bool OkReport(const QString& alias) { return TLookups(*this).OkReport(alias); }
    bool IsConstant(const QString& alias) { return TLookups(*this).IsConstant(alias); }
    Value GetConstant(const QString& alias) { return TLookups(*this).GetConstant(alias); }
    QString NameEdiz(int measureId, bool shortName) { return TLookups(*this).NameEdiz(measureId, shortName); }
    QString NameUSLUGA(int serviceId, bool shortName) { return TLookups(*this).NameUSLUGA(serviceId, shortName); }
    bool OkService(int serviceId) { return TLookups(*this).OkService(serviceId); }
    QString NameOrg(int orgId, bool shortName) { return TLookups(*this).NameOrg(orgId, shortName); }
    QString NameOrgOpl(int placeId) { return TLookups(*this).NameOrgOpl(placeId); }
    QString NamePrich(const QString& code) { return TLookups(*this).NamePrich(code); }
    QString NameEnum(const QString& alias, const QString& code, const QString& field) {
        return TLookups(*this).NameEnum(alias, code, field);
    }
    QString RetUser(int userId, int mode) { return TLookups(*this).RetUser(userId, mode); }
    bool FindAcc(std::unique_ptr<sql::Dataset>& dataset, const QString& key, const QString& keyKind) {
        return TLookups(*this).FindAcc(dataset, key, keyKind);
    }
    QString FindName(int id, const QString& table) { return TLookups(*this).FindName(id, table); }
    QString NameAddresAcc(const QString& code, const QString& separator) {
        return TLookups(*this).NameAddresAcc(code, separator);
    }
    QString NameAddresHouse(const QString& houseId) { return TLookups(*this).NameAddresHouse(houseId); }
    int CountLs() { return TLookups(*this).CountLs(); }
    Money SumPeni(const QString& accountId, const QString& month) { return registers_.SumPeni(accountId, month); }
    int KolCount(const QString& accountId, int serviceId) { return TLookups(*this).KolCount(accountId, serviceId); }
    int KolValCount(const QString& accountId, int serviceId) {
        return TLookups(*this).KolValCount(accountId, serviceId);
    }
    int CountPU(const QString& accountCode, int serviceId) { return TLookups(*this).CountPU(accountCode, serviceId); }
    static QString RetCodeString(int length, const QString& suffix) { return TLookups::RetCodeString(length, suffix); }
    static QString Ret_acc(const QString& code, bool pad) { return TLookups::Ret_acc(code, pad); }
    static int GetPriorId(sql::Dataset& dataset) { return TLookups::GetPriorId(dataset); }
    static QString RetDataType(const sql::Dataset& dataset, const QString& fieldName) {
        return TLookups::RetDataType(dataset, fieldName);
    }
    static QString RetFieldFoxType(sql::FieldKind kind) { return TLookups::RetFieldFoxType(kind); }
    static double NumberCount(int digits, int decimals, double value1, double value2, int direction) {
        return TLookups::NumberCount(digits, decimals, value1, value2, direction);
    }
    bool DateCountOff(double checkDate, double endDate) const {
        return TLookups::DateCountOff(checkDate, endDate, Month().WorkDate);
    }
    QString RetDate() const { return TLookups::RetDate(Month().WorkDate); }

    // ---- table registry cache (database/table_registry.h), owned here for the session's life; the names the
    // scripts and older callers use
    using TBaseInfo = ::TBaseInfo;
    TTableRegistry& Registry() { return registry_; }
    const TTableRegistry& Registry() const { return registry_; }
    int InitDbSet(const QString& alias, bool withQuery) { return registry_.InitDbSet(alias, withQuery); }
    int FindTableSet(const QString& name) const { return registry_.FindTableSet(name); }
    sql::Query* DefTable(const QString& name) { return registry_.DefTable(name); }
    bool FreeDbSet() { return registry_.FreeDbSet(); }
    bool OkTableName(const QString& name, bool noLists) { return TLookups(*this).OkTableName(name, noLists); }
    bool IsEnum(const QString& alias) { return TLookups(*this).IsEnum(alias); }
private:
    TTableRegistry registry_{*this};
public:

    // ---- operations journal (database/journal.h); the names the scripts and older callers use
    using TJurOp = ::TJurOp;
    static void InitJurOp(int func, const QString& table, int idOwner, const QString& info, TJurOp& op) {
        TJournal::Init(func, table, idOwner, info, op);
    }
    WriteResult InsertJurOp(const TJurOp& op) { return Journal().Insert(op); }
    void WriteJurOp(const TJurOp& op) { Journal().Write(op); }
    WriteResult CreateTableJurOp() { return Journal().CreateTable(); }
    static QStringList CreateTableJurOpLines() { return TJournal::CreateTableLines(); }

    // ---- server and database administration (server_admin.cpp)
    QString RetVersionMySQL(bool showError);
    QString PathMySQL(bool showError);
    // Connections on the server whose current database is the open one: the account's own sessions, which the
    // server lists without any global right (every workstation works under the one account).
    // The server's replication threads ("system user") are no workstation and are not counted. On a node of a
    // cluster, where the list shows this node's sessions only, the count is at least one more than the other
    // workstations' rows in `workstations` (see BeatSession), whatever node they are on.
    // This program's own other sessions (the helper connections opened with ConnectSettings, and its own earlier
    // sessions, which the server may list a moment after they closed) are no workstation and are not counted.
    int RetConnectDB();
    int RetSystemInfo(const QString& name);
    bool CheckDB(const QString& name);
    // True when the account has no right at all on the base NAME: the server then neither shows it (CheckDB) nor
    // lets it be created, whether it exists or not. Throws sql::Error.
    bool DeniedDB(const QString& name);
    // The message for such a base (Russian).
    QString DeniedDBText(const QString& name) const;
    bool CreateDB(const QString& name);
    bool UseDB(const QString& name);
    // Runs an SQL script file statement by statement in one transaction (UTF-8 text, or Windows-1251 when it is
    // not valid UTF-8); false (after one message naming the line of the failed statement) when it fails, the
    // data statements rolled back.
    bool LoadDB(const QString& database, const QString& fileName, const QString& language, bool showDone);
    // Makes the opening balances' table; a refusal (the server's text) for the caller to show.
    WriteResult CreateTableBalanceStart();
    static QStringList CreateTableBalanceStartLines();
    // Marks the base as closed for the month's closing (Reason, "end" when empty, and the time) or clears the marks,
    // in one statement. A refusal carries the session's caption of `setup` and the server's text, for the caller to
    // show (TDbSession::WriteStatement).
    WriteResult ExclusiveMode(bool on, const QString& reason);

    // ---- workstations of a cluster (workstation_sessions.cpp)
    // On a node of a cluster, where no node lists the sessions of the others, a connected data module keeps a row
    // of its own in `workstations` (replicated to every node; the table is made on first use): its key, node,
    // computer and user, and the time of its last beat, renewed every kSessionBeatSeconds while the program's
    // event loop runs. A row whose beat is older than kSessionStaleSeconds is taken for a program that ended
    // without removing it, and so is a row whose beat lies later than the server's clock by more than
    // kSessionClockSlackSeconds (the nodes' clocks may differ a little; a beat far in the future is no live program's,
    // and would otherwise count until that date). On one server nothing is written: its session list shows every
    // workstation.
    static constexpr int kSessionBeatSeconds = 20;
    static constexpr int kSessionStaleSeconds = 120;
    static constexpr int kSessionClockSlackSeconds = 10;
    // Writes this module's row now (and starts the beat); nothing while a change is pending on the connection.
    // A connection lost since the last beat is made again by the beat itself (the data module's own reconnect),
    // so an idle workstation stays counted; one whose beat has not got through for longer than
    // kSessionStaleSeconds says so in the status bar (ServerLinkChanged), since the others no
    // longer count it.
    void BeatSession();
    // The status bar's text of a beat that has not got through since the time given.
    static QString BeatLostText(double since);
    // Removes this module's row (closing the program, another base chosen). It needs the connection: a module
    // leaving the server goes through Disconnect, which calls it first.
    void EndSession();
    // The live rows of other workstations in the open base: "computer (node, user id)" each. Empty on one server.
    QStringList OtherSessions();

    // For the closing, inside its transaction: removes the other workstations' rows (each is written again by its
    // beat). Nothing on one server. A change of the month meets the closing through the month's row of `work_month`
    // (CheckMonthOpen in database/open_month.h), not through these rows.
    void DropOtherSessions(sql::Connection& c);
    // Told when the beat's link to the server is lost for longer than kSessionStaleSeconds (the warning to show
    // in the status bar) and when it is back (empty); the main window shows it.
    std::function<void(const QString&)> ServerLinkChanged;

    QString DbHost() const { return DatabaseHost(); }
    QString DbDataBase() const { return DatabaseName(); }
    int DbPort() const { return DatabasePort(); }

    // ==== tariffs and service lists (database/tariffs.h); the names the scripts and older callers use ====
    TTariffs Tariffs() { return TTariffs(*this); }
    void DefTarifs(double date) { Tariffs().DefTarifs(date); }
    double RetTarif(int priceId, const QString& month) { return Tariffs().RetTarif(priceId, month); }
    double GetTarif(const QString& alias, const QString& field, const QString& date) {
        return Tariffs().GetTarif(alias, field, date);
    }
    double GetNDS() { return Tariffs().GetNDS(); }
    QString NamePrice(int priceId, bool withName) { return Tariffs().NamePrice(priceId, withName); }
    int RetEdiz(int tariffIndex) { return Tariffs().RetEdiz(tariffIndex); }
    bool RetCount(int tariffIndex) { return Tariffs().RetCount(tariffIndex); }
    int GetTarifPU(int serviceId) { return Tariffs().GetTarifPU(serviceId); }
    int GetTarifKol(int serviceId) { return Tariffs().GetTarifKol(serviceId); }
    int CodEd(int serviceId, double value) { return Tariffs().CodEd(serviceId, value); }
    // The full name of the unit of measure of the service's tariff of that value; empty when there is none.
    QString NameEd(int serviceId, double value) {
        const int measure = CodEd(serviceId, value);
        return measure == 0 ? QString() : NameEdiz(measure, false);
    }
    int CheckServiceList(const QString& list, int serviceId) { return TTariffs::CheckServiceList(list, serviceId); }
    int CodServiceNumber(const QString& list, int serviceId) { return TTariffs::CodServiceNumber(list, serviceId); }
    int CheckServR(int serviceId, const QString& list, int mode) { return TTariffs::CheckServR(serviceId, list, mode); }
    int CodService(const QString& list, int position) { return TTariffs::CodService(list, position); }
    int CodPrice(const QString& list, int serviceId) { return TTariffs::CodPrice(list, serviceId); }
    int CodEdiz(const QString& list, int serviceId) { return Tariffs().CodEdiz(list, serviceId); }
    double RetPrice(const QString& list, int serviceId) { return Tariffs().RetPrice(list, serviceId); }
    int CheckService(const QString& accountId, int serviceId, int tariff) {
        return Tariffs().CheckService(accountId, serviceId, tariff);
    }
    int CheckServ(const QString& accountCode, int serviceId, int tariff) {
        return Tariffs().CheckServ(accountCode, serviceId, tariff);
    }
    int DefRefer(const QString& accountCode, int serviceId) { return Tariffs().DefRefer(accountCode, serviceId); }
    bool KvService(int serviceId) { return Tariffs().KvService(serviceId); }
    bool RentService(int serviceId) { return Tariffs().RentService(serviceId); }
    bool OurUSLUGA(int serviceId) { return Tariffs().OurUSLUGA(serviceId); }
    bool KvSal(int serviceId) { return Tariffs().KvSal(serviceId); }
    bool FlagU(int serviceId, const QString& flag) { return Tariffs().FlagU(serviceId, flag); }
    void InitOrgServices() { Tariffs().InitOrgServices(); }
    int DefiPost(const QString& accountId, int serviceId) { return Tariffs().DefiPost(accountId, serviceId); }
    QString HouseSuppliers(const QString& accountId) { return Tariffs().HouseSuppliers(accountId); }
    int DefiPostIn(const QString& houseSuppliers, int serviceId) {
        return Tariffs().DefiPostIn(houseSuppliers, serviceId);
    }
    // ==== end of tariffs and service lists ====

    // ==== meters and readings (database/meters.h); the names the scripts and older callers use ====
    TMeters Meters() { return TMeters(*this); }
    bool RetCountValue(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly,
                       const QString& table, TCountValues& values) {
        return Meters().RetCountValue(ownerId, month, serviceId, number, thisMonthOnly, table, values);
    }
    QString RetCountInfo(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly) {
        return Meters().RetCountInfo(ownerId, month, serviceId, number, thisMonthOnly);
    }
    double VolumeCount(const QString& accountId, const TDateRange& range, int serviceId) {
        return Meters().VolumeCount(accountId, range, serviceId);
    }
    double VolumeCountHome(const QString& houseId, const TDateRange& range, int serviceId) {
        return Meters().VolumeCountHome(houseId, range, serviceId);
    }
    bool CheckCount(const QString& accountId, int serviceId, const QString& month) {
        return Meters().CheckCount(accountId, serviceId, month);
    }
    void RetCounts(const QString& ownerId, int serviceId, const QString& table, TArrInfoCount& meters) {
        Meters().RetCounts(ownerId, serviceId, table, meters);
    }
    double CNTR(const QString& kind, const QString& ownerId, const TDateRange& range, int serviceId) {
        return Meters().CNTR(kind, ownerId, range, serviceId);
    }
    // ==== end of meters and readings ====

    // ==== table descriptions (database/table_catalog.h); the names the scripts and older callers use ====
    TTableCatalog& Catalog() { return catalog_; }
    static bool ReadStrucEntry(const QString& line, int index, TStrucDb& field) {
        return TTableCatalog::ReadStrucEntry(line, index, field);
    }
    static void ReadStrucDbList(const QStringList& lines, int filter, TArrStrucDb& fields) {
        TTableCatalog::ReadStrucDbList(lines, filter, fields);
    }
    static void ReadStrucDbList(const QString& text, int filter, TArrStrucDb& fields) {
        TTableCatalog::ReadStrucDbList(text, filter, fields);
    }
    static int FindRec(const TArrStrucDb& struc, const QString& column, const QString& typeLetter, int len, int dec) {
        return TTableCatalog::FindRec(struc, column, typeLetter, len, dec);
    }
    static void FindInfoRec(const TArrStrucDb& struc, const QString& column, TStrucDb& info) {
        TTableCatalog::FindInfoRec(struc, column, info);
    }
    static QString RetDbaseType(TStrucSQL& column) { return TTableCatalog::RetDbaseType(column); }
    int FindRecSQL(const QString& table, const QString& field) { return catalog_.FindRecSQL(table, field); }
    void TableToStrucArray(const QString& table, TArrStrucDb& struc) { catalog_.TableToStrucArray(table, struc); }
    QString TableToStruc(const QString& table, const QString& kind) { return catalog_.TableToStruc(table, kind); }
    int ColumnsToArray(TArrStrucSQL& columns, const QString& table, bool markClear) {
        return catalog_.ColumnsToArray(columns, table, markClear);
    }
    bool IsTable(const QString& name) { return catalog_.IsTable(name); }
    void ServerColumns(const QString& table, TArrStrucDb& columns) { catalog_.ServerColumns(table, columns); }
    void TableIndexes(const QString& table, TArrIndexTable& indexes) { catalog_.TableIndexes(table, indexes); }
    QString ReadStrucTable(const QString& alias) { return catalog_.ReadStrucTable(alias); }
    void RetTableInfo(const QString& alias, TFiles& info) { catalog_.RetTableInfo(alias, info); }
    void InsertFiles(const TFiles& info) { catalog_.InsertFiles(info, AuthorId()); }
    QString RetIdObj(const QString& kind) { return catalog_.RetIdObj(kind); }
    QString GetCommentTable(const QString& alias) { return catalog_.GetCommentTable(alias); }
    void InitListFiles(TComboValues& combo, const QString& exceptAlias) { catalog_.InitListFiles(combo, exceptAlias); }
    void InsertObject(TComboValues& combo) { catalog_.InsertObject(combo); }
    // ==== end of table descriptions ====

    // ==== register columns and register writes (database/registers.h); the names the scripts and older callers use ====
    // The session's registers: the charged services and their column texts, the error mark of a failed sum.
    TRegisters& Registers() { return registers_; }
    const TRegisters& Registers() const { return registers_; }
    int InitListNacService() { return registers_.InitListNacService(); }
    bool FindNacService(int serviceId) const { return registers_.FindNacService(serviceId); }
    void RetRegAccountsItems(int mode, TArrStrucDb& struc) { registers_.RetRegAccountsItems(mode, struc); }
    void RetRegHousesItems(int mode, TArrStrucDb& struc) { registers_.RetRegHousesItems(mode, struc); }
    void RetPayItems(TArrStrucDb& struc) { registers_.RetPayItems(struc); }
    ModelResult<int> InsertRegAccounts(const QString& accountId, const QString& month) {
        return registers_.InsertRegAccounts(accountId, month);
    }
    WriteResult ClearRegHouses(const QString& month) { return registers_.ClearRegHouses(month); }
    WriteResult ClearPay(const QString& payId) { return registers_.ClearPay(payId); }
    WriteResult ReplacePaySub(const QString& payId, const QString& assignments) {
        return registers_.ReplacePaySub(payId, assignments);
    }
    WriteResult ReplaceVolume(int serviceId, const sql::ColumnValues& where, double volume) {
        return registers_.ReplaceVolume(serviceId, where, volume);
    }
    WriteResult ReplaceSum(int serviceId, const sql::ColumnValues& where, double sum) {
        return registers_.ReplaceSum(serviceId, where, sum);
    }
    ModelResult<int> AddValues(const QString& table, const QString& fields, const QString& values, const QString& condition) {
        return registers_.AddValues(table, fields, values, condition);
    }
    WriteResult AddRecalc(const QString& accountId, const TInfoRecalc& info) { return registers_.AddRecalc(accountId, info); }
private:
    TRegisters registers_{*this};
public:
    // ==== end of register columns and register writes ====

    // ==== constants, templates, pictures and other services (database/records.h, database/name_tables.h) ====
    // The names the scripts and older callers use.
    QString GetTemplate(const QString& alias, const QString& field) {
        return TTemplates(*this).GetTemplate(alias, field);
    }
    bool ReadTemplateXLS(const QString& alias, QByteArray& bytes) {
        return TTemplates(*this).ReadTemplateXLS(alias, bytes);
    }
    bool LoadTemplate(const QString& alias, const QString& kind, QByteArray& bytes) {
        return TTemplates(*this).LoadTemplate(alias, kind, bytes);
    }
    int InitIcon(const QString& alias, QByteArray& bytes) { return TTemplates(*this).InitIcon(alias, bytes); }
    int CountPhoto(const QString& table, const QString& alias) { return TTemplates(*this).CountPhoto(table, alias); }
    WriteResult InsertPhoto(const QString& table, const QString& alias, const QString& kind) {
        return TTemplates(*this).InsertPhoto(table, alias, kind);
    }
    static QString BlobSteamToStr(const QByteArray* bytes) { return TTemplates::BlobSteamToStr(bytes); }
    int CountTableKey(const QString& table, const QString& field, const QString& value) {
        return TRecords(*this).CountTableKey(table, field, value);
    }
    int CountChild(const QString& table, const QString& parentId, bool lockRows = false) {
        return TRecords(*this).CountChild(table, parentId, lockRows);
    }
    int RetTableCount(const QString& table, const QString& condition) {
        return TRecords(*this).RetTableCount(table, condition);
    }
    int RetTableId(const QString& table, const QString& condition) {
        return TRecords(*this).RetTableId(table, condition);
    }
    bool OkRecord(const QString& table, const QString& condition) { return TRecords(*this).OkRecord(table, condition); }
    int GetMaxKey(const QString& table, const QString& field) { return TRecords(*this).GetMaxKey(table, field); }
    WriteResult DeleteRecord(const QString& table, const QString& id) { return TRecords(*this).DeleteRecord(table, id); }
    int NumberRelated(const QString& table, const QString& ownerId, bool lockRows = false) {
        return TRecords(*this).NumberRelated(table, ownerId, lockRows);
    }
    int NumberRelatedDoc(const QString& table, const QString& id, bool stopAtFirst, bool lockRows = false) {
        return TRecords(*this).NumberRelatedDoc(table, id, stopAtFirst, lockRows);
    }
    bool FiscalReceiptRow(const QString& table, qint64 id, bool lockRows = false) {
        return TRecords(*this).FiscalReceiptRow(table, id, lockRows);
    }
    ModelResult<bool> AddServTar(const QString& accountId, int serviceId, int tariffId) {
        return TRecords(*this).AddServTar(accountId, serviceId, tariffId);
    }
    WriteResult ReDefTar(const QString& accountId, int serviceId, int tariffId) {
        return TRecords(*this).ReDefTar(accountId, serviceId, tariffId);
    }
    void UpdateDatesReport(const QString& reportId, double date1, double date2) {
        TRecords(*this).UpdateDatesReport(reportId, date1, date2);
    }
    // The account cursor: one account with its house's street, home, home_alpha and flras (as sdm_flras), kept
    // until the next SetQueryAcc or CloseQueryAcc.
    void SetQueryAcc(const QString& accountId) { queryAcc_ = TRecords(*this).AccountWithHouse(accountId); }
    const sql::Dataset* QueryAcc() const { return queryAcc_.get(); }
    void CloseQueryAcc() { queryAcc_.reset(); }
    static QString GetNameTypeReport(int kind) { return nametables::GetNameTypeReport(kind); }
    static int GetNumTypeReport(const QString& text) { return nametables::GetNumTypeReport(text); }
    static QString GetNameModeReport(int mode) { return nametables::GetNameModeReport(mode); }
    static int GetNumModeReport(const QString& text) { return nametables::GetNumModeReport(text); }
    static QString RetModeString(int mode) { return nametables::RetModeString(mode); }
    static QString RetModeDate(int mode) { return nametables::RetModeDate(mode); }
    static QString RetTypeOrg(int kind) { return nametables::RetTypeOrg(kind); }
    static int GetTypeOrg(const QString& text) { return nametables::GetTypeOrg(text); }
private:
    std::unique_ptr<sql::Dataset> queryAcc_;
public:
    // ==== end of constants, templates, pictures and other services ====

    // ==== bar codes (barcodes.cpp) ====
    // The definitions of `barcode` in the order the server returns them; a report column names one by its
    // position, counting from 1.
    const std::vector<TInfoBarCode>& BarCodes() const { return barCodes_; }
    // Reloads the list (program start, and the bar-code window after each save). A failed read leaves it empty.
    void InitBarCodes();
    // Puts the picture of definition Index (from 1) for Text into View as its only content, in paragraph style
    // ParaNo, centred on the line. An unknown index or dimension leaves View untouched; a text the code cannot
    // hold (too long for any QR version) leaves View empty and says so, naming the definition.
    void CreateBarCode(int index, const QString& text, richdoc::Document& view, int paraNo);
    // The same picture as PNG bytes for a worksheet cell (Worksheet::AddPictureData); a QR picture also gives
    // its size in pixels (a linear one leaves Size alone). False with Stream empty where CreateBarCode puts
    // nothing.
    bool CreateBarCodeExcel(int index, const QString& text, QSize& size, QByteArray& stream);
    // The names of the definitions whose pictures the two routines made too small to be read from paper (a
    // module under 0.25 mm), each once; the report runner empties the list when a run starts and tells it once
    // when the run ends. Asking waits for the codes still being drawn.
    const QStringList& SmallBarCodes();
    void ClearSmallBarCodes();
    // ==== end of bar codes ====
private:
    void NoteSmallBarCode(int index, const richdoc::CodeDrawing& drawing);
    std::vector<TInfoBarCode> barCodes_;
    QStringList smallBarCodes_;
    std::vector<std::pair<int, richdoc::PendingCode>> pendingBarCodes_;  // definition number, code being drawn
public:

    // ==== register reads and sums (database/registers.h); the names the scripts and older callers use ====
    void RetArchive(const QString& accountId, const QString& field, const QString& monthFrom, const QString& monthTo,
                    Value& value) {
        registers_.RetArchive(accountId, field, monthFrom, monthTo, value);
    }
    void RetAccounts(const QString& accountId, const QString& field, Value& value) {
        registers_.RetAccounts(accountId, field, value);
    }
    void RetArchiveVar(const QString& accountId, const QString& field, const QString& month, Value& value) {
        registers_.RetArchiveVar(accountId, field, month, value);
    }
    double ReadVolume(const QString& accountId, const QString& month, int serviceId) {
        return registers_.ReadVolume(accountId, month, serviceId);
    }
    Money SumArc(const QString& field, const QString& condition) { return registers_.SumArc(field, condition); }
    int CountArc(int accountId) { return registers_.CountArc(accountId); }
    bool IsArchive(const QString& month, const QString& accountId) { return registers_.IsArchive(month, accountId); }
    bool OkArchive(const QString& accountId, const QString& month) { return registers_.OkArchive(accountId, month); }
    double DateWork(const QString& accountId) { return registers_.DateWork(accountId); }
    double SumRegister(const QString& table, const QString& ownerId, const QString& expression,
                       const QString& monthFrom, const QString& monthTo) {
        return registers_.SumRegister(table, ownerId, expression, monthFrom, monthTo);
    }
    bool ReadTable(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const QString& id) {
        return registers_.ReadTable(dataset, table, id);
    }
    double RetSumArcNac(const QString& accountId, const TDateRange& range, const std::vector<Value>& services,
                        int count) {
        return registers_.RetSumArcNac(accountId, range, services, count);
    }
    QString RetListArcNac(const QString& accountId, const TDateRange& range) {
        return registers_.RetListArcNac(accountId, range);
    }
    // The working month's charges through the charge calculator the script engine installed (Charges).
    Money RetSumNac(const sql::Dataset& account, int serviceId, const QString& month) {
        return registers_.RetSumNac(Charges, account, serviceId, month);
    }
    Money RetSumPer(const sql::Dataset& account, int kind, int serviceId, const QString& month) {
        return registers_.RetSumPer(account, kind, serviceId, month);
    }
    Money RetSumOpl(const sql::Dataset& account, int payService, int splitService, const QString& month) {
        return registers_.RetSumOpl(account, payService, splitService, month);
    }
    // Payments of the month for the services that carry penalties (the shell's service flags).
    Money RetSumOplPeni(const sql::Dataset& account, const QString& month) {
        return registers_.RetSumOplPeni(account, Month().ServiceFlags.Penalty, month);
    }
    Money RetSumSubServices(const QString& payId) { return registers_.RetSumSubServices(payId); }
    int RetServNumberItem(int serviceId, const QString& field) { return registers_.RetServNumberItem(serviceId, field); }
    int RetInfoPeni() { return registers_.RetInfoPeni(); }
    double ReadArchive(const QString& alias, const QString& field, const QString& owner, const QString& dateFrom,
                       const QString& dateTo) {
        return registers_.ReadArchive(alias, field, owner, dateFrom, dateTo);
    }
    // ==== end of register reads and sums ====

    // ==== payment split and penalty (database/billing_split.h, database/penalty.h); the names the scripts and
    // older callers use ====
    void GetSubService(const QString& accountId, const QString& payId, double amount, int serviceId, bool force,
                       const QString& division, QString& subService) {
        subService = billing::SubServiceText(*this, registers_, accountId, payId, amount, serviceId, force, division);
    }
    void ListOfService(const QString& division, QString& list) { list = billing::ListOfService(Month(), division); }
    // The penalty with the charge calculator the script engine installed (Charges).
    TPenalty Penalty() { return TPenalty(*this, registers_, Charges); }
    Money CalcPeni(const sql::Dataset& accounts, quint16 days, const QString& month) {
        return Penalty().CalcPeni(accounts, days, month);
    }
    Money CalculatePeni(const sql::Dataset& accounts, quint16 days, const QString& month) {
        return Penalty().CalculatePeni(accounts, days, month);
    }
    Money CalculatePeni2016(const sql::Dataset& accounts, quint16 days, const QString& month) {
        return Penalty().CalculatePeni2016(accounts, days, month);
    }
    // ==== end of payment split and penalty ====

    // ---- shared state
    // The result matrices of report algorithms; the report window empties them before it runs an algorithm.
    TResultMatrices ResultMatrices;
    // The charge calculation the register sums ask for working-month charges (installed by the script engine;
    // lent, not owned). Without one, working-month charges read as 0.
    TChargeCalculator* Charges = nullptr;
    // The program's name and version texts and the tables every base holds (database/product_info.h).
    using TProductInfo = ::TProductInfo;
    static const TProductInfo& Product() { return ProductInfo(); }
    static const QStringList& TableNames() { return ::RequiredTables(); }
    static const QStringList& RequiredTables() { return ::RequiredTables(); }
    static constexpr int kSystemTableCount = ::kSystemTableCount;
private:
    void WriteSessionRow(sql::Connection& c);  // this module's row, beat now (no transaction of its own)
    QString sessionKey_;                   // this module's row in `workstations`; empty when it has none
    QString sessionDatabase_;              // the base that row is in
    std::unique_ptr<QTimer> sessionBeat_;
    double lastBeat_ = 0;                  // when the row was last written (tdt::Now); 0 before the first
    bool beatWarned_ = false;              // the shell shows that the beat has not got through
    TTableCatalog catalog_{*this};

public:
    // The report period (SetNowDate, SetDate); starts as the working month of the shell.
    TReportPeriod ReportPeriod{*this};
    // The marks a report script leaves for its report and the selections of the report dialog.
    TReportMarks ReportMarks;
};

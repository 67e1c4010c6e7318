// The data module: the program's database session (database/db_session.h: the connection and the standard read
// and write) with the routines of every subject built on it and the program's shared state. The subjects that
// have a service of their own (the journal: database/journal.h) keep their old names here as thin delegations
// for the scripts and older callers; a routine that needs only a service takes that service.
#pragma once

#include "common/field_types.h"
#include "common/money.h"
#include "database/charges.h"
#include "database/db_session.h"
#include "database/meter_types.h"
#include "database/report_period.h"
#include "database/result_matrices.h"
#include "database/structure_types.h"
#include "database/table_catalog.h"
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

// ==== types of the register writes (registers_write.cpp) ====
// One recalculation row for AddRecalc.
struct TInfoRecalc {
    QString Date;  // the month of the recalculation, "yyyymm"
    double Sum = 0;
    double Nds = 0;
    double Proc = 0;
    int Service = 0;
    int Reason = 0;
    int Order = 0;
    double DateExec = 0;
    QString Period;
    QString Comment;
};
// ==== end of types of the register writes ====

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
    // Sets the connection settings, writes host, port and database to the shell, and connects.
    bool Connection(const QString& host, const QString& protocol, const QString& user, const QString& password,
                    const QString& database, int port);
    // Selects the shell's database; false (after a message) when it cannot be used.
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

    // ---- record lookups (lookups.cpp). Keys, names and the values of a condition are bound as parameters;
    // names go through sql::QuoteName.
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
    static int GetPriorId(sql::Dataset& dataset);
    static QString RetDataType(const sql::Dataset& dataset, const QString& fieldName);
    static QString RetFieldFoxType(sql::FieldKind kind);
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
    static QString Ret_acc(const QString& code, bool pad);
    bool FindAcc(std::unique_ptr<sql::Dataset>& dataset, const QString& key, const QString& keyKind);
    QString FindName(int id, const QString& table);
    QString NameAddresAcc(const QString& code, const QString& separator);
    QString NameAddresHouse(const QString& houseId);
    int CountLs();
    Money SumPeni(const QString& accountId, const QString& month);
    int KolCount(const QString& accountId, int serviceId);
    int KolValCount(const QString& accountId, int serviceId);
    int CountPU(const QString& accountCode, int serviceId);
    static double NumberCount(int digits, int decimals, double value1, double value2, int direction);
    bool DateCountOff(double checkDate, double endDate) const;
    QString RetDate() const;
    QString RetCodeString(int length, const QString& suffix);

    // ---- table registry cache (registry.cpp)
    struct TBaseInfo {
        QString Kind;
        QString Alias;
        QString Name;
        QString Type;
        QString Synonym1, Synonym2, Synonym3, Synonym4, Synonym5;
        std::shared_ptr<sql::Query> Query;  // the table's shared query, owned by the list's owner
        bool Opened = false;
        int CurrentId = -1;
        bool Matches(const QString& lowerName) const;
    };
    std::vector<TBaseInfo> RegistryList;
    int InitDbSet(const QString& alias, bool withQuery);
    int FindTableSet(const QString& name) const;
    sql::Query* DefTable(const QString& name);
    bool FreeDbSet();
    bool OkTableName(const QString& name, bool noLists);
    bool IsEnum(const QString& alias);

    // ---- operations journal (database/journal.h); the names the scripts and older callers use
    using TJurOp = ::TJurOp;
    static void InitJurOp(int func, const QString& table, int idOwner, const QString& info, TJurOp& op) {
        TJournal::Init(func, table, idOwner, info, op);
    }
    bool InsertJurOp(const TJurOp& op) { return Journal().Insert(op); }
    void WriteJurOp(const TJurOp& op) { Journal().Write(op); }
    bool CreateTableJurOp() { return Journal().CreateTable(); }
    static QStringList CreateTableJurOpLines() { return TJournal::CreateTableLines(); }

    // ---- server and database administration (server_admin.cpp)
    QString RetVersionMySQL(bool showError);
    QString PathMySQL(bool showError);
    // Connections on the server whose current database is the open one. seesAll (when given) tells whether
    // the account may see other users' sessions (the PROCESS privilege); without it only its own count.
    // The server's replication threads ("system user") are no workstation and are not counted. On a node of a
    // cluster, where the list shows this node's sessions only, the count is at least one more than the other
    // workstations' rows in `workstations` (see BeatSession), whatever node they are on.
    // This program's own other sessions (the helper connections opened with ConnectSettings, and its own earlier
    // sessions, which the server may list a moment after they closed) are no workstation and are not counted.
    int RetConnectDB(bool* seesAll = nullptr);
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
    bool CreateTableBalanceStart();
    static QStringList CreateTableBalanceStartLines();
    void ExclusiveMode(bool on, const QString& reason);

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
    void BeatSession();
    // Removes this module's row (closing the program, another base chosen). It needs the connection: a module
    // leaving the server goes through Disconnect, which calls it first.
    void EndSession();
    // The live rows of other workstations in the open base: "computer (node, user id)" each. Empty on one server.
    QStringList OtherSessions();

    QString DbHost() const { return Shell().DatabaseHost; }
    QString DbDataBase() const { return Shell().DatabaseName; }
    int DbPort() const { return Shell().DatabasePort; }

    // ==== tariffs and service lists (tariffs.cpp) ====
    // The tariff cache of the shell (Shell().TariffCache) is indexed by price id; an id outside it reads as
    // no tariff (0, or -1 where a list routine reports "absent").
    // Rebuilds the tariff cache for the month of Date: each price's values weighted by their days in force.
    void DefTarifs(double date);
    // The value of a tariff for a month "yyyymm"; the working month, empty or named, is answered from the cache,
    // another month by the value in force at its start.
    double RetTarif(int priceId, const QString& month);
    // The tariff with that alias: Field "value" or "measure"; Date "yyyymmdd" or empty for the working month.
    double GetTarif(const QString& alias, const QString& field, const QString& date);
    double GetNDS();
    QString NamePrice(int priceId, bool withName);
    int RetEdiz(int tariffIndex);
    bool RetCount(int tariffIndex);
    int GetTarifPU(int serviceId);
    int GetTarifKol(int serviceId);
    int CodEd(int serviceId, double value);
    QString NameEd(int serviceId, double value);
    // Account service lists "service,percent,tariff;...": positions are 1-based. A malformed entry raises
    // EConvertError.
    int CheckServiceList(const QString& list, int serviceId);
    int CodServiceNumber(const QString& list, int serviceId);
    int CheckServR(int serviceId, const QString& list, int mode);
    int CodService(const QString& list, int position);
    int CodPrice(const QString& list, int serviceId);
    int CodEdiz(const QString& list, int serviceId);
    double RetPrice(const QString& list, int serviceId);
    int CheckService(const QString& accountId, int serviceId, int tariff);
    int CheckServ(const QString& accountCode, int serviceId, int tariff);
    int DefRefer(const QString& accountCode, int serviceId);
    // Service flags.
    bool KvService(int serviceId);
    bool RentService(int serviceId);
    bool OurUSLUGA(int serviceId);
    bool KvSal(int serviceId);
    bool FlagU(int serviceId, const QString& flag);
    // Suppliers: the main suppliers into Shell().MainSuppliers, and the supplier of a service for an account.
    void InitOrgServices();
    int DefiPost(const QString& accountId, int serviceId);
    // The same over the house's service-to-supplier list already read (HouseSuppliers: empty without a house).
    QString HouseSuppliers(const QString& accountId);
    int DefiPostIn(const QString& houseSuppliers, int serviceId) const;
    // ==== end of tariffs and service lists ====

    // ==== meters and readings (meters.cpp) ====
    // Meter and service ids are full integers. Table is "countersval" (flat meters) or "countersvalhome".
    // The last two readings of a meter up to Month. With ThisMonthOnly the current reading is taken only
    // from a reading of Month itself; without one the current reading is 0 and the previous one is the
    // latest earlier reading. True when a current reading was taken.
    bool RetCountValue(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly,
                       const QString& table, TCountValues& values);
    // The previous reading of a flat meter as text when two readings exist, else the latest one.
    QString RetCountInfo(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly);
    // The metered volume of a service over the range's months; a negative sum gives 0.
    double VolumeCount(const QString& accountId, const TDateRange& range, int serviceId);
    double VolumeCountHome(const QString& houseId, const TDateRange& range, int serviceId);
    // The account has a meter of the service installed by the month's last day and not removed. An empty
    // month is the working month.
    bool CheckCount(const QString& accountId, int serviceId, const QString& month);
    // The meters of an owner for a service from "counters" or "countershome", by number.
    void RetCounts(const QString& ownerId, int serviceId, const QString& table, TArrInfoCount& meters);
    // The volume of a service from the meters of an account (Kind "acc") or house ("home") in the range's
    // first month.
    double CNTR(const QString& kind, const QString& ownerId, const TDateRange& range, int serviceId);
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

    // ==== register columns and register writes (registers_write.cpp) ====
    // The charged services (`flag_nac`=1) in ascending id order and the column texts built from them.
    std::vector<int> NacServices;
    int NacCount = 0;
    QString BalanceColumns;
    QString SumColumns;
    QString SumExpression;
    QString BalanceAssignments;
    int InitListNacService();
    bool FindNacService(int serviceId) const;
    // Wanted columns of the registers and of `pay`; Mode 1 gives only the archived (Periodic) columns.
    void RetRegAccountsItems(int mode, TArrStrucDb& struc);
    void RetRegHousesItems(int mode, TArrStrucDb& struc);
    void RetPayItems(TArrStrucDb& struc);
    // Inserts an empty register row and returns its id; 0 when the insert failed.
    int InsertRegAccounts(const QString& accountId, const QString& month);
    // The same empty register row as a statement of the caller's transaction; its id. Raises sql::Error.
    qint64 WriteRegAccountsRow(sql::Connection& c, const QString& accountId, const QString& month);
    bool ClearRegHouses(const QString& month);
    // With no charged service there is nothing to clear: true, nothing is sent.
    bool ClearPay(const QString& payId);
    // Assignments: the caller's "`sum<N>`=<value>," pairs, an SQL fragment.
    bool ReplacePaySub(const QString& payId, const QString& assignments);
    // Write volume<N> / sum<N> into the register rows of the condition; false after a failed write.
    bool ReplaceVolume(int serviceId, const sql::ColumnValues& where, double volume);
    bool ReplaceSum(int serviceId, const sql::ColumnValues& where, double sum);
    // Adds Values to Fields (both ","-lists) in the rows of Condition; returns the number of ",". Lists of
    // different lengths raise EConvertError "Неравное число параметров!".
    int AddValues(const QString& table, const QString& fields, const QString& values, const QString& condition);
    void AddRecalc(const QString& accountId, const TInfoRecalc& info);
    // ==== end of register columns and register writes ====

    // ==== constants, templates, pictures and other services (services.cpp) ====
    // A column of the report template (type "temp") of that alias; empty for an empty alias. A missing
    // template shows "NotFoundTemplate".
    QString GetTemplate(const QString& alias, const QString& field);
    // The stored template of that alias as bytes; false when there is none.
    bool ReadTemplateXLS(const QString& alias, QByteArray& bytes);
    // The stored template of that kind and alias as bytes (a rich-text document); false (after the
    // "NotFoundTemplate" message) when there is none. An advertising block (kind "recl") whose `enable` is 0
    // gives true with no bytes: it is not put on receipts.
    bool LoadTemplate(const QString& alias, const QString& kind, QByteArray& bytes);
    // The stored icon set of that alias as bytes; the result is its size (0: none).
    int InitIcon(const QString& alias, QByteArray& bytes);
    int CountPhoto(const QString& table, const QString& alias);
    void InsertPhoto(const QString& table, const QString& alias, const QString& kind);
    // The bytes as "0x" followed by upper-case hexadecimal digits; empty for no or empty bytes.
    static QString BlobSteamToStr(const QByteArray* bytes);

    // Tables and records. Table and field names are written as identifiers; Condition arguments are SQL
    // fragments whose outside values the caller binds or escapes.
    int CountTableKey(const QString& table, const QString& field, const QString& value);
    // LockRows (inside an ExecTransaction body only): the counted rows, and the gap where a new one would go,
    // stay locked in share mode until the transaction ends, so a check before a delete holds until the delete.
    int CountChild(const QString& table, const QString& parentId, bool lockRows = false);
    int RetTableCount(const QString& table, const QString& condition);
    int RetTableId(const QString& table, const QString& condition);
    bool OkRecord(const QString& table, const QString& condition);
    // The next free numeric code of the column: the largest code read as a number, plus 1.
    int GetMaxKey(const QString& table, const QString& field);
    void DeleteRecord(const QString& table, const QString& id);
    int NumberRelated(const QString& table, const QString& ownerId, bool lockRows = false);
    int NumberRelatedDoc(const QString& table, const QString& id, bool stopAtFirst, bool lockRows = false);
    // A payment of a fiscal receipt: a `pay` row with `id_kkm` set. Only the receipts journal's refund changes
    // such a row; every other window keeps it read-only and says so with kFiscalRowText. LockRows as CountChild.
    bool FiscalReceiptRow(const QString& table, qint64 id, bool lockRows = false);

    // Accounts and reports.
    bool AddServTar(const QString& accountId, int serviceId, int tariffId);
    void ReDefTar(const QString& accountId, int serviceId, int tariffId);
    // The account cursor: one account with its house's street, home, home_alpha and flras (as sdm_flras).
    std::unique_ptr<sql::Dataset> ZQueryAcc;
    void SetQueryAcc(const QString& accountId);
    void UpdateDatesReport(const QString& reportId, double date1, double date2);

    // Name tables.
    static QString GetNameTypeReport(int kind);
    static int GetNumTypeReport(const QString& text);
    static QString GetNameModeReport(int mode);
    static int GetNumModeReport(const QString& text);
    static QString RetModeString(int mode);
    static QString RetModeDate(int mode);
    static QString RetTypeOrg(int kind);
    static int GetTypeOrg(const QString& text);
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
    // when the run ends.
    const QStringList& SmallBarCodes() const { return smallBarCodes_; }
    void ClearSmallBarCodes() { smallBarCodes_.clear(); }
    // ==== end of bar codes ====
private:
    void NoteSmallBarCode(int index, const richdoc::CodeDrawing& drawing);
    std::vector<TInfoBarCode> barCodes_;
    QStringList smallBarCodes_;
public:

    // ==== register reads and sums (registers_read.cpp) ====
    // Months are "yyyymm" texts; an empty month is the working month. Accounts are given by their `id`. Every
    // outside value is bound as a parameter; field and table names are written as identifiers. A failed
    // statement raises sql::Error to the caller, except in SumRegister.
    // Register values.
    // A column of the account over a range of months: a text column ("first_name", "last_name", "middle_name",
    // "comment") from the first register row, an amount column ("balance*", "sum*", "peni_sum", "peni_month",
    // "peni_pay") summed; any other column is the live `accounts` value when the range starts in the working
    // month, else summed over the register rows. Value starts as 0.
    void RetArchive(const QString& accountId, const QString& field, const QString& monthFrom, const QString& monthTo,
                    Value& value);
    // A column of the live `accounts` row: integer, float or text by the column's type; 0 without the column.
    void RetAccounts(const QString& accountId, const QString& field, Value& value);
    // A column of the account's register row of one month with its own type; empty text unless exactly one row.
    void RetArchiveVar(const QString& accountId, const QString& field, const QString& month, Value& value);
    // `volume<N>` of the account's register row of the month (0 without a row).
    double ReadVolume(const QString& accountId, const QString& month, int serviceId);
    // A register column summed over the rows of Condition (an SQL fragment written by the caller).
    double SumArc(const QString& field, const QString& condition);
    // Register rows, of one account when the id is positive.
    int CountArc(int accountId);
    // The month has register rows (of one account when given): the month is closed.
    bool IsArchive(const QString& month, const QString& accountId);
    // The account has a register row for the month.
    bool OkArchive(const QString& accountId, const QString& month);
    // First day of the earliest register month (of one account when given); the working month's first day
    // for an empty register.
    double DateWork(const QString& accountId);
    // Sum of an SQL expression over the register rows of one owner in a range of months. A failed statement
    // sets ErrorMark, shows the error and gives 0.
    double SumRegister(const QString& table, const QString& ownerId, const QString& expression,
                       const QString& monthFrom, const QString& monthTo);
    // Opens Dataset on a table, or on one row of it when Id is not empty; true when it holds exactly one row.
    bool ReadTable(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const QString& id);

    // Charges, recalculations, payments. The Account dataset's current row gives `id` (and `services`).
    // Archived charges over the range's months: all, or of the first Count services listed (Count 1 with the
    // single service 21 gives 0).
    double RetSumArcNac(const QString& accountId, const TDateRange& range, const std::vector<Value>& services,
                        int count);
    // The archived charges of the range split by service, "N,sum;" in order of first appearance.
    QString RetListArcNac(const QString& accountId, const TDateRange& range);
    // Charges of a month, of one service or of all (-1): the working month computed through Charges, later
    // months 0, closed months from the register.
    Money RetSumNac(const sql::Dataset& account, int serviceId, const QString& month);
    // Recalculations of the month: Kind 1 positive rows, Kind 2 negative rows as a positive amount, else all;
    // of one service when ServiceId >= 0.
    Money RetSumPer(const sql::Dataset& account, int kind, int serviceId, const QString& month);
    // Payments of the month: SplitService -1 the payments of services counted in the balance (`flag_all`=1),
    // a charged service the part of the payments split to it; PayService >= 0 limits the payment's service.
    Money RetSumOpl(const sql::Dataset& account, int payService, int splitService, const QString& month);
    // Payments of the month for the services that carry penalties (PeniServices; all when there are none).
    Money RetSumOplPeni(const sql::Dataset& account, const QString& month);
    // The sum of the per-service split of one payment (0 with no charged service).
    Money RetSumSubServices(const QString& payId);
    // An integer column of a `services` row; 0 unless exactly one row.
    int RetServNumberItem(int serviceId, const QString& field);

    // Penalty settings and the script archive.
    // `setup`.`daypeni` << 16 | the low 16 bits of `monpeni`.
    int RetInfoPeni();
    // A sum of `reg_uni`.`value` of an owner, alias and field over a date or a range of dates (an empty DateTo
    // is DateFrom).
    double ReadArchive(const QString& alias, const QString& field, const QString& owner, const QString& dateFrom,
                       const QString& dateTo);
    // ==== end of register reads and sums ====

    // ==== payment split and penalty (billing_split.cpp, penalty.cpp) ====
    // The split of a payment over the charged services it covers, as "N,amount,org;" records (amounts signed,
    // rounded to 2 decimals and adding up to Amount exactly; org the supplier of DefiPost). Empty when PayId's
    // existing split equals Amount and Force is false. A charged or off-balance service that takes payments,
    // and a penalty service, takes the whole amount; otherwise the amount pays the account's debts per service
    // first and then goes by last month's charges, over the services of Division, else of the service's
    // division variant. Database errors raise sql::Error.
    void GetSubService(const QString& accountId, const QString& payId, double amount, int serviceId, bool force,
                       const QString& division, QString& subService);
    // Division when it does not begin with "!"; otherwise the charged services (NacServicesText) not in the
    // rest of it, each followed by ",".
    void ListOfService(const QString& division, QString& list);
    // The penalty of the dataset's current account for Month ("yyyymm", empty = the working month) up to day
    // Days (0 = the whole month), a positive amount rounded to 2 decimals or 0. For the working month an
    // account with `penalty_is` 0 or a rate of 0 gives 0; another month is counted from its own opening
    // balance with the rate in force on its first day. CalcPeni takes the 2016 method from working year 2016
    // on, the first method before; CalculatePeni is the first method (daily percent "PROCPENI" with grace
    // months and day), CalculatePeni2016 the two bands of the refinancing rate "ST_REF".
    Money CalcPeni(const sql::Dataset& accounts, quint16 days, const QString& month);
    Money CalculatePeni(const sql::Dataset& accounts, quint16 days, const QString& month);
    Money CalculatePeni2016(const sql::Dataset& accounts, quint16 days, const QString& month);
    // ==== end of payment split and penalty ====

    // ---- shared state
    // The program is ending: the frames still shown read nothing more from the base.
    bool Closing() const { return closing_; }
    void SetClosing() { closing_ = true; }
    // Set when a register sum fails; a running script stops when it finds it set, the report dialog clears it.
    bool ErrorMark = false;
    // The result matrices of report algorithms; the report window empties them before it runs an algorithm.
    TResultMatrices ResultMatrices;
    // The charge calculation the register sums ask for working-month charges (installed by the script engine;
    // lent, not owned). Without one, working-month charges read as 0.
    TChargeCalculator* Charges = nullptr;
    // The charged services by flag, each id followed by ",": `FLAG_JIL`, `FLAG_KOM`, `FLAG_TEP`, all charged
    // services (`FLAG_NAC`) and those carrying penalties (`FLAG_PEN`). Rebuilt with the service list.
    QString JilServices;
    QString KomServices;
    QString TepServices;
    QString NacServicesText;
    QString PeniServices;
    // The program's name and version texts.
    struct TProductInfo {
        QString VersionText;
        QString VersionDate;
        QString ExchangeVersion;
        QString Name;
        QString NameRu;
    };
    static const TProductInfo& Product();
    // The 43 tables every database holds: 18 system tables, then 25 domain tables.
    static const QStringList& TableNames() { return RequiredTables(); }

    static const QStringList& RequiredTables();
    static constexpr int kSystemTableCount = 18;
private:
    bool closing_ = false;
public:

private:
    // The field of the first row of the condition; "" when none, the server's error shown and kept in LastError().
    QString FindFirst(const QString& table, const QString& condition, const QVariantMap& params,
                      const QString& field);

    QString sessionKey_;                   // this module's row in `workstations`; empty when it has none
    QString sessionDatabase_;              // the base that row is in
    std::unique_ptr<QTimer> sessionBeat_;
    TTableCatalog catalog_{*this};

public:
    // The report period (SetNowDate, SetDate); starts as the working month of the shell.
    TReportPeriod ReportPeriod{Shell()};
    // The marks a report script leaves for its report and the selections of the report dialog.
    TReportMarks ReportMarks;
};

// The data module: the one database connection of the program, its shared state and the standard read and
// write patterns every database routine follows.
#pragma once

#include "common/field_types.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/charges.h"
#include "database/report_period.h"
#include "database/result_matrices.h"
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

// ==== types of the meter and readings lookups (meters.cpp) ====
// A period of months: the first day of the first month, the last day of the last month, and texts whose first
// six characters are the two months "yyyymm".
struct TDateRange {
    double Date1 = 0;
    double Date2 = 0;
    QString Period1;
    QString Period2;
};

// One meter of an owner with its readings of a month.
struct TInfoCount {
    int Service = 0;
    int Number = 0;
    int Scheme = 0;
    int SizeLen = 0;
    int SizeDec = 0;
    int ScDir = 0;
    double DateStart = 0;
    double DateEnd = 0;
    double Current = 0;
    double Previous = 0;
    double Volume = 0;
};
using TArrInfoCount = std::vector<TInfoCount>;

// A readings pair: the current reading and the one before it.
struct TCountValues {
    double Current = 0;
    double Previous = 0;
};
// ==== end of types of the meter and readings lookups ====

// ==== types of the table structures (structures.cpp) ====
// One column as the server reports it in "SHOW columns".
struct TStrucSQL {
    QString Field;
    QString TypeLetter;
    QString SqlType;   // the full type as reported: "decimal(10,2) unsigned"
    QString Null;      // "YES" / "NO"
    QString Key;       // "PRI", "UNI", "MUL" or empty
    QString DefValue;  // the default as reported; empty also when there is none (see HasDefault)
    QString Extra;     // "auto_increment"...
    bool Clear = false;
    int Len = 0;
    int Dec = 0;
    bool HasDefault = false;  // the server reports a default (an empty text default counts)
};
using TArrStrucSQL = std::vector<TStrucSQL>;

// One index of a table, in the order the server lists them.
struct TIndexTable {
    QString Table;
    QString KeyName;    // "PRIMARY" for the primary key
    QString Columns;    // the indexed columns joined by "," without blanks
    QString IndexType;  // as the server reports it ("BTREE")
    QString Comment;
    bool Unique = false;
    bool System = false;  // a system index that the structure designer leaves alone
};
using TArrIndexTable = std::vector<TIndexTable>;

// One row of the table registry `files`.
struct TFiles {
    QString Type;
    QString Alias;  // empty after RetTableInfo: the table is not registered
    QString Name;
    QString Synonym;
    QString CodeUse;
    QString CodeAuto;
    QString NameKey;
    QString TypeKey;
    quint16 LenKey = 0;
    QString CodeSimbol;
    QString InitKey;
    QString Ref;
    QString System;
    QString DateMode;
    QString Structure;
    QString Comment;
};

// The items (texts shown) and values (keys) of a combo box, in order; a window copies them into its control.
struct TComboValues {
    QStringList Items;
    QStringList Values;
    void Clear() {
        Items.clear();
        Values.clear();
    }
};
// ==== end of types of the table structures ====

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

class TDMform {
public:
    explicit TDMform(ShellServices& shell);
    virtual ~TDMform();
    TDMform(const TDMform&) = delete;
    TDMform& operator=(const TDMform&) = delete;

    ShellServices& Shell() { return shell_; }

    // ---- connection
    // The connection, connecting first when it is not connected; null (after one error box, LastError set)
    // when the server cannot be reached.
    sql::Connection* ConnectionOk();
    // Sets the connection settings, writes host, port and database to the shell, and connects.
    bool Connection(const QString& host, const QString& protocol, const QString& user, const QString& password,
                    const QString& database, int port);
    // The encryption of every connection made from now on (the program's settings, the connection file, the
    // command line); kept by Connection.
    void SetTls(const sql::TlsOptions& tls) { params_.tls = tls; }
    // Selects the shell's database; false (after a message) when it cannot be used.
    bool UseDbase();
    // Leaves the server: removes this module's row of the workstations (EndSession) while the connection still
    // answers, then closes the connection. The program's close and the database choice leave through it.
    void Disconnect();
    // The connection object itself, connected or not.
    sql::Connection& Conn() { return *connection_; }
    const sql::ConnectParams& ConnectSettings() const { return params_; }

    // ---- standard read: runs the lines (parameters bound) and returns the stored rows. Throws sql::Error
    // when the statement fails or there is no connection.
    std::unique_ptr<sql::Dataset> OpenRead(const QStringList& lines, const QVariantMap& params = {});
    // ---- standard write: one statement in a transaction. On failure it rolls back, shows the caption of
    // errorKey + "\"" + table + "\" " + the server's message, and returns false. affected gets the rows changed.
    bool WriteStatement(const QStringList& lines, const QVariantMap& params, const QString& errorKey,
                        const QString& table, quint64* affected = nullptr);
    // update `table` set `field`=:value where the condition; true when a row changed.
    bool Replace(const QString& table, const QString& field, const sql::ColumnValues& where, const QString& value);

    // ---- folders and the machine
    void SetCurrentFolder();
    QString GetCurrentFolder(const QString& slash) const;
    QString GetFullPathPgm() const;
    QString ComputerName() const;
    // Keyboard layout and Caps Lock switching: no portable way exists, so these do nothing.
    void SetRussian() {}
    void SetEngland() {}
    void SetCapsOn(bool) {}

    // Sets the data-changed mark.
    void MarkChanged(const QString& table, int id, const QString& action = QString());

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

    // ---- operations journal (journal.cpp)
    struct TJurOp {
        int Func = 0;
        QString Table;
        int IdOwner = 0;
        QString Info;
        QString Comment;
    };
    static void InitJurOp(int func, const QString& table, int idOwner, const QString& info, TJurOp& op);
    // The journal row is a statement of the change it records: inside an ExecTransaction body it is written in
    // that transaction (no commit of its own); alone (an event that changes nothing else, as a login) it is a
    // write of its own. WriteJurOp raises sql::Error on failure; InsertJurOp shows the error and returns false.
    bool InsertJurOp(const TJurOp& op);
    void WriteJurOp(const TJurOp& op);
    bool CreateTableJurOp();
    static QStringList CreateTableJurOpLines();

    // ---- server and database administration (server_admin.cpp)
    QString RetVersionMySQL(bool showError);
    // The one check that the database server answers before an action: a connection it dropped (a restart, a
    // KILL) is made again here with its session settings. False when it does not answer, after the message
    // kNoServerText with the server's text when showError is set (LastError holds the server's text).
    bool ServerAlive(bool showError = true);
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

    QString DbHost() const { return shell_.DatabaseHost; }
    QString DbDataBase() const { return shell_.DatabaseName; }
    int DbPort() const { return shell_.DatabasePort; }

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

    // ==== table structures (structures.cpp) ====
    // Structure texts of the registry: one column a line, pairs "Key"="value" ended by ";". Only quoted text
    // counts. ReadStrucEntry reads one line into Field (reset first); true when the line ended with ";".
    static bool ReadStrucEntry(const QString& line, int index, TStrucDb& field);
    // Reads a structure text: Filter 0 every column, 1 all but the standard columns, 2 only Periodic ones.
    static void ReadStrucDbList(const QStringList& lines, int filter, TArrStrucDb& fields);
    static void ReadStrucDbList(const QString& text, int filter, TArrStrucDb& fields);
    // 1 the column is missing, 2 it has another type, 3 a shorter length or other decimals, 0 as wanted;
    // an empty TypeLetter gives 0 as soon as the name is found. A later entry of the same name decides.
    static int FindRec(const TArrStrucDb& struc, const QString& column, const QString& typeLetter, int len, int dec);
    // Copies the description of a column into Info; Info.Name is "*" when the column is not in the list.
    static void FindInfoRec(const TArrStrucDb& struc, const QString& column, TStrucDb& info);
    // Fills TypeLetter, Len and Dec from SqlType and returns the letter.
    static QString RetDbaseType(TStrucSQL& column);

    // Columns from the server (a statement that fails raises sql::Error).
    int FindRecSQL(const QString& table, const QString& field);
    void TableToStrucArray(const QString& table, TArrStrucDb& struc);
    QString TableToStruc(const QString& table, const QString& kind);
    int ColumnsToArray(TArrStrucSQL& columns, const QString& table, bool markClear);
    // The database holds a table of exactly that name.
    bool IsTable(const QString& name);
    // The table's columns from the server's column catalogue, as the structure upgrade compares them: Type the
    // bare type name in lower case ("int"), Len the display width or character length, Dec the decimals,
    // Nullable, Unsigned, and Default written as a statement writes it: a text, date or time default in single
    // quotes ("''", "'0000-00-00'"), a number or CURRENT_TIMESTAMP as it stands, empty when there is none.
    void ServerColumns(const QString& table, TArrStrucDb& columns);
    // The table's indexes in the server's order, columns joined by ",".
    void TableIndexes(const QString& table, TArrIndexTable& indexes);

    // The registry.
    QString ReadStrucTable(const QString& alias);
    void RetTableInfo(const QString& alias, TFiles& info);
    void InsertFiles(const TFiles& info);
    QString RetIdObj(const QString& kind);
    QString GetCommentTable(const QString& alias);
    void InitListFiles(TComboValues& combo, const QString& exceptAlias);
    void InsertObject(TComboValues& combo);
    // ==== end of table structures ====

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
    std::vector<TInfoBarCode> BarCodes;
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
    QStringList SmallBarCodes;
    // ==== end of bar codes ====
private:
    void NoteSmallBarCode(int index, const richdoc::CodeDrawing& drawing);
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
    QString LastError;
    // The hand-over values of the record editor: written by its caller just before the editor is created; the
    // editor takes them over, then clears the table alias and resets the id.
    struct TEditorHandOver {
        QString Kind;         // "form" or "report"
        QString Table;
        QString ReportAlias;
        QString FormAlias;
        QString Mode;         // "n", "c", "e" or "k"
        int Id = 0;
    } EditorHandOver;
    bool Changed = false;
    QString ChangedTable;
    int ChangedId = 0;
    QString ChangedIdText;  // the changed row's id as text, for keys that are not numbers (empty: none)
    QString ChangedAction;
    bool ViewChanged = false;
    QString ChangedView;
    bool ReportFilterChanged = false;
    bool Closing = false;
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
    bool JournalOn = true;
    QString AddressChoice;
    QString AuthorName;
    int AuthorId = 0;
    // The logged-in user's level (`users`.`stat`: 0 and 1 administer the base) and rights list. Text a user above
    // level 1 types (calculator lines, register formulas and filters) runs read-only under these.
    int AuthorLevel = 0;
    TArrAccess AuthorRights;
    bool TypedTextReadOnly() const { return AuthorLevel > 1; }
    QString AuthorIdText;
    QString VersionText;
    QString VersionDate;
    QString ExchangeVersion;
    QString ProductName;
    QString ProductNameRu;
    QStringList TableNames;  // the 43 tables every database holds: 18 system tables, then 25 domain tables

    static const QStringList& RequiredTables();
    static constexpr int kSystemTableCount = 18;

private:
    // The field of the first row of the condition; "" when none, the server's error shown and kept in LastError.
    QString FindFirst(const QString& table, const QString& condition, const QVariantMap& params,
                      const QString& field);

    ShellServices& shell_;
    std::unique_ptr<sql::Connection> connection_;
    sql::ConnectParams params_;
    bool haveParams_ = false;
    QString sessionKey_;                   // this module's row in `workstations`; empty when it has none
    QString sessionDatabase_;              // the base that row is in
    std::unique_ptr<QTimer> sessionBeat_;

public:
    // The report period (SetNowDate, SetDate); starts as the working month of the shell.
    TReportPeriod ReportPeriod{shell_};
    // The marks a report script leaves for its report and the selections of the report dialog.
    TReportMarks ReportMarks;
};

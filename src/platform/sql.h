// Our database layer over MariaDB Connector/C: connection, parameterised statements, stored and streamed
// result sets, a column catalogue and an SQL script runner. Every text crosses the wire in Windows-1251.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace sql {

struct WatchTarget;
class WatchedCall;

// A failed statement or connection: the server's (or client library's) code and message.
class Error : public std::runtime_error {
public:
    Error(unsigned code, const QString& message, const QString& statement = {});
    unsigned Code() const { return code_; }
    const QString& Message() const { return message_; }
    const QString& Statement() const { return statement_; }

private:
    unsigned code_;
    QString message_;
    QString statement_;
};

// The server ids of the sessions that connections of one program opened: its data module's connection and the
// helper connections it opens with the same settings. Counting the workstations of a base leaves these out, even
// a moment after they closed (a server lists a closed session until it has ended it).
class SessionRegistry {
public:
    void Add(qint64 id);
    bool Contains(qint64 id) const;

private:
    mutable std::mutex mutex_;
    std::deque<qint64> ids_;  // the latest kKept only: ids of sessions long ended are not listed any more
    static constexpr std::size_t kKept = 4096;
};

// The encryption of a connection (TLS), as the client options of the same names: the file of the certificate
// authority that signed the server's certificate (ssl-ca), the client's own certificate and key when the server asks
// for one (ssl-cert, ssl-key), and the check that the server's certificate names the host connected to
// (ssl-verify-server-cert). With any of them the connection is encrypted or not made. With a certificate authority
// the server's certificate must be signed by it. Beside them, the file of the server's RSA public key given
// beforehand (server-public-key, platform/server_key.h) for the SHA-2 authentications without TLS.
struct TlsOptions {
    QString ca;
    QString cert;
    QString key;
    bool verifyServerCert = false;
    QString serverPublicKey;
    bool Requested() const { return !ca.isEmpty() || !cert.isEmpty() || !key.isEmpty() || verifyServerCert; }
    // The server's identity is proved: the password may go to it in the clear (inside the encryption) when it asks
    // for a clear-text authentication (mysql_clear_password, PAM's dialog).
    bool VerifiesServer() const { return !ca.isEmpty(); }
};

// The authentications a connection offers when the server's identity is not proved by a certificate: only those in
// which the server never receives the password, in the clear or encrypted (a server that asks for another is
// refused before it learns anything).
inline constexpr const char* kAuthSendingNoPassword = "mysql_native_password,client_ed25519";
// Over TCP without TLS, with the server's public key given beforehand: the SHA-2 authentications too, which send
// the password encrypted with that key. (Over TLS they send it in the clear inside the encryption, and over a local
// socket in the clear: without a certificate authority, never.)
inline constexpr const char* kAuthWithPinnedKey =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";

// Sets on a connection not yet made the TLS options and the authentications it may offer: any with a certificate
// authority; kAuthWithPinnedKey over TCP without TLS when KEYFILE (serverkey::LibraryFile) is given, handed to the
// library as the server's key; kAuthSendingNoPassword otherwise. LOCALSOCKET: the connection goes through a socket
// file.
void SecureConnection(st_mysql* mysql, const TlsOptions& tls, const QByteArray& keyFile, bool localSocket);

// The refusal of a server that asked for an authentication the connection made with TLS did not offer: which option
// the account needs.
QString AuthRefusedText(const TlsOptions& tls, bool localSocket);
// The client library's code of an authentication the connection does not offer.
constexpr unsigned kAuthNotOffered = 5010;

struct ConnectParams {
    // One server, or several separated by commas, each optionally with its own ":port" (the nodes of a cluster):
    // "db1,db2:3307". A server without a port uses `port`.
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user;
    QString password;
    QString database;  // may be empty: connect to the server only
    QString socket;    // used when host is "localhost" and this is set
    TlsOptions tls;
    // When set, every session a connection with these settings opens is added to it.
    std::shared_ptr<SessionRegistry> sessions;
};

// One server of ConnectParams::host.
struct ServerAddress {
    QString host;
    int port = 3306;
};
// The servers ConnectParams::host names, in order ("[v6]:port" and a bare IPv6 address are understood).
std::vector<ServerAddress> ServerList(const ConnectParams& params);

// True for the codes of a connection that ended under the program: the server went away or restarted, the
// network or the server closed it, a KILL ended it, the server is shutting down, no server answers, or a node of
// a cluster that is not part of its working part any more (1047: it refuses every statement until it rejoins).
bool IsConnectionLoss(unsigned code);
constexpr unsigned kNodeNotReady = 1047;
// The message of a node outside its cluster's primary component (the node's wsrep_cluster_status given).
QString NodeOutOfClusterText(const QString& server, const QString& status);
// True for a transaction the server ended on a lock: a deadlock (1213) or a lock-wait timeout (1205).
bool IsLockConflict(unsigned code);

class Dataset;
class RowStream;
struct TransactionOptions;

// The server's code of a refused duplicate in a unique key.
constexpr unsigned kDuplicateKeyCode = 1062;
// The one translation of the server's errors that a user meets at a save: a duplicate in a unique key
// ("Значение "<value>" уже есть (уникальный ключ "<key>")"), a text too long or a number out of range for its
// column under the strict sql_mode ("Текст не помещается в поле "<column>"", "Число не помещается в поле
// "<column>""). Any other text comes back as the server gave it. Every Error a statement raises carries it.
QString ServerErrorText(unsigned code, const QString& serverText);

// The kinds of dataset fields the system tells apart (type letters come from these).
enum class FieldKind { String, Boolean, Integer, Float, Date, DateTime, LargeInt, Time, Memo, Blob, Other };

struct FieldInfo {
    QString name;
    QString table;
    FieldKind kind = FieldKind::Other;
    int serverType = 0;     // enum_field_types
    unsigned long length = 0;  // display length in characters
    unsigned decimals = 0;
    bool binary = false;
    bool isUnsigned = false;
    bool computed = false;  // no table of origin: an expression the server computes
};

// The type letter of a dataset field: C string, L Boolean, N integer, F float, D date, DT date-time, U the rest.
QString FieldKindLetter(FieldKind kind);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects (charset cp1251, auto-commit off, lenient sql_mode, READ COMMITTED) to the first server of the
    // list that answers and is ready; on a node of a cluster (@@wsrep_on) the session also waits, before each
    // read, until the node has applied what any node committed before it (wsrep_sync_wait), so a workstation
    // reads its own and others' writes whatever node it is on. Throws Error (the last server's) on failure.
    // The session stays lenient for reads and the script language's own statements; RunTransaction switches it
    // to the strict mode (kStrictSqlMode) for the changes it runs, so the server refuses a value that would be cut
    // or clipped instead of storing what fits.
    void Connect(const ConnectParams& params);
    // Connects again with the settings of the last Connect and the database selected since, the session set up
    // as Connect sets it (and auto-commit as it was), trying the servers of the list from the one after the lost
    // one round to it. Throws Error when no server answers.
    //
    // This is the one place a lost connection is made again, and it is done by itself: a statement that finds
    // the connection lost (or loses it on its way) while nothing of a change is pending on it (no body of
    // RunTransaction running, no write waiting for a commit) reconnects and is sent once more. A change that was
    // under way when the connection went is never sent again: the server has discarded it whole, and the error
    // goes to the caller.
    //
    // Lost also counts: a server that went silent under a call (found by the server watch within kGiveUpSeconds,
    // src/platform/server_watch.h, without cutting a long statement of a server that answers), and a node of a
    // cluster outside the cluster's primary component, whether it refuses a statement (1047), the watch finds it
    // so, or a statement fails on it otherwise (a lock wait, a commit that cannot replicate: any error of the
    // server on such a node is reported as the lost node it is, code kNodeNotReady, not as rows another
    // workstation holds; a read so refused goes once more to a ready node). While the nodes answer but none is
    // ready (the cluster's members are changing), the connection is tried again for kGiveUpSeconds at most. A
    // statement sent again that meets a lost connection or a node out of the cluster once more (the next node was
    // in the change too) is sent again each time, for kGiveUpSeconds at most after its first failure; then the
    // last error goes to the caller.
    void Reconnect();
    void Disconnect();
    // The connected flag; a connection that the server dropped reports itself disconnected after a failed call.
    bool Connected() const;
    const ConnectParams& Params() const { return params_; }

    void Use(const QString& database);            // "use `db`"; throws Error
    QString CurrentDatabase();

    // Runs one statement; returns the affected rows. Throws Error.
    quint64 Execute(const QString& statement);
    // Runs one statement that returns rows, stored in memory.
    std::unique_ptr<Dataset> Open(const QString& statement);
    // Runs one statement and streams its rows; no other statement may run on this connection meanwhile.
    std::unique_ptr<RowStream> Stream(const QString& statement);
    // The columns a read would return, as the server describes them when it prepares the statement: nothing is
    // run (no row computed), and no statement check is asked. Throws Error.
    std::vector<FieldInfo> ResultColumns(const QString& statement);

    // With auto-commit off, writes wait for Commit; reads end their own transaction when no write is
    // pending, so an idle connection holds no locks and the next read sees the latest committed data.
    bool HasPendingWrites() const { return pendingWrites_; }
    // How many statements that change something this connection has sent (any but a read, a SET or the end of a
    // transaction): what a cache of values read earlier compares to know that nothing of this connection has
    // changed them since.
    quint64 WritesSent() const { return writesSent_; }
    // Off: reads leave their transaction open (until Commit, Rollback or this is switched back on), so a long
    // run of reads costs no commit round trip each and sees one picture. On by default.
    void SetCommitAfterReads(bool on) { commitAfterReads_ = on; }
    bool CommitAfterReads() const { return commitAfterReads_; }
    // Ends the read transaction that reads left open (SetCommitAfterReads(false)); does nothing while a write is
    // pending or a RunTransaction body runs, so it never commits a change.
    void EndReads();
    // Only RunTransaction ends a change: inside its body Commit and Rollback throw an Error of code
    // kTransactionMisuse instead of ending the caller's transaction half way.
    void Commit();
    void Rollback();
    // True while a RunTransaction body runs on this connection.
    bool InTransaction() const { return inTransaction_; }
    // Said by a RunTransaction body right before it does something outside the base that cannot be taken back
    // (prints a receipt, writes a file, starts a program): from then on the body is never run again, and a lock
    // conflict that follows, at COMMIT too, goes to the caller as it is. Outside a body it does nothing.
    void MarkOutsideEffect() {
        if (inTransaction_) outsideEffect_ = true;
    }
    // The running (or last) body said MarkOutsideEffect.
    bool OutsideEffectMarked() const { return outsideEffect_; }
    // Test hook: the next COMMIT that RunTransaction sends fails with this server code (after rolling back), as a
    // cluster reports a certification failure; 0 clears it.
    void FailNextCommit(unsigned code) { failNextCommit_ = code; }
    // Test hook: the answer to the next COMMIT that RunTransaction sends is lost (the connection closed), the
    // change committed first or rolled back: as when a node stops after replicating a change, or before.
    enum class LostCommit { None, Committed, RolledBack };
    void LoseNextCommitAnswer(LostCommit how) { loseNextCommitAnswer_ = how; }

    // The session's sql_mode is the strict one (set by RunTransaction for its body).
    bool StrictMode() const { return strict_; }
    // Switches the session's sql_mode between strict (kStrictSqlMode) and lenient when it is not so already.
    void SetStrictMode(bool on);

    quint64 LastInsertId() const;
    unsigned long ThreadId() const;
    // The server of the list this connection is on ("host:port"), and whether it is a node of a cluster.
    QString ServerName() const;
    bool Clustered() const { return clustered_; }

    st_mysql* Handle() const { return mysql_; }

    // A check every statement passes before it is sent (it throws to refuse the statement); empty for none.
    // Typed text's read-only runs set it for their span (see database/typed_sql.h).
    // The statements the connection sends to set a session up (Connect, Reconnect) are its own and pass unchecked.
    void SetStatementCheck(std::function<void(const QString&)> check) { statementCheck_ = std::move(check); }
    const std::function<void(const QString&)>& StatementCheck() const { return statementCheck_; }
    // The statements that made the session what a running guard needs (ReadOnlyTransaction): a session made again
    // after a lost connection runs them before anything else is sent on it, so that a statement under the guard
    // never reaches a session without it. Empty when no guard runs.
    void SetGuardSetup(QStringList statements) { guardSetup_ = std::move(statements); }
    const QStringList& GuardSetup() const { return guardSetup_; }
    // The template of the statement a Query is about to send: its text before the values were written in
    // (Query::Expanded), so that a check may keep one verdict for every statement of one template (values are
    // literals: they never change which tables or functions a statement reaches). TemplateOf gives the template
    // noted with exactly this statement, or empty.
    void NoteTemplate(const QString& templ, const QString& expanded) {
        noted_ = templ;
        notedExpanded_ = expanded;
    }
    QString TemplateOf(const QString& statement) const { return statement == notedExpanded_ ? noted_ : QString(); }
    // Limits the server puts on each read sent while they are set ("SET STATEMENT ... FOR ", written before
    // every statement that begins as a read; empty for none), and the largest packet the client takes (0: the
    // library's own): a longer row ends the read (kRowTooLarge) and the connection, which is made again for the
    // next statement. Typed text's read-only runs set them for their span.
    void SetStatementLimits(const QString& prefix, quint64 largestPacket);

private:
    void Check(int rc, const QString& statement);
    // Runs one call that waits for the server under the server watch; a call the watch gave up leaves its
    // reason for the Check that follows.
    template <class Call>
    auto Watched(Call call);
    // The node's wsrep_cluster_status, asked on this connection; empty when it cannot be read.
    QString ClusterStatus();
    // A lost connection may be made again: it was connected once and nothing of a change is pending on it.
    bool MayReconnect() const;
    void EndReadTransaction();
    void Run(const QByteArray& bytes, const QString& statement);
    // Connects to one server of the list and sets the session up; throws Error.
    void ConnectTo(const ServerAddress& server);
    // Only the transaction helper switches auto-commit (off for its body); the session is set up with it off.
    void SetAutoCommit(bool on);

    st_mysql* mysql_ = nullptr;
    std::vector<ServerAddress> servers_;
    std::size_t server_ = 0;  // the server of servers_ connected last
    bool clustered_ = false;
    bool settingUp_ = false;  // ConnectTo sets the session up: a loss then is its failure, never made again
    bool connected_ = false;
    bool pendingWrites_ = false;  // a write since the last commit or rollback
    quint64 writesSent_ = 0;      // WritesSent
    bool commitAfterReads_ = true;
    bool inTransaction_ = false;        // a RunTransaction body runs
    bool autoCommit_ = false;
    bool everConnected_ = false;
    bool outsideEffect_ = false;        // the body did something outside the base: never run again
    unsigned failNextCommit_ = 0;       // test hook: the code the next transaction's commit fails with
    LostCommit loseNextCommitAnswer_ = LostCommit::None;  // test hook: the next commit loses its answer
    bool strict_ = false;               // the session runs under kStrictSqlMode
    std::shared_ptr<const WatchTarget> watchTarget_;  // the server the watch probes for this connection's calls
    std::optional<Error> givenUp_;      // the last watched call was given up by the watch: its code and reason
    std::optional<Error> failedWrite_;  // a RunWrite of the running transaction failed: it may not commit
    ConnectParams params_;
    std::function<void(const QString&)> statementCheck_;
    QStringList guardSetup_;          // SetGuardSetup
    QString noted_, notedExpanded_;  // NoteTemplate
    QString statementPrefix_;        // SetStatementLimits
    quint64 largestPacket_ = 0;
    unsigned long libraryPacket_ = 0;  // the library's largest packet, while SetStatementLimits replaces it
    // The statement as sent: the bytes with the limits of SetStatementLimits before a read.
    QByteArray Limited(const QByteArray& bytes, const QString& statement);

    friend void RunTransaction(Connection&, const std::function<void(Connection&)>&, const TransactionOptions&);
    friend void RunWrite(Connection&, const std::function<void(Connection&)>&, bool);
};

// ---- Transactions: the one way to write
//
// The code of the Error a misused transaction raises: RunTransaction inside another one on the same connection,
// or Commit/Rollback inside a body.
constexpr unsigned kTransactionMisuse = 90001;
// How many times in all RunTransaction runs a body that the server ended with a deadlock or a lock-wait timeout
// (on a cluster also a conflict with a change committed on another node, which reaches the program as a deadlock).
// Each run again waits a short random time first, growing with the attempts, so two workstations that met do not
// meet again at once.
constexpr int kTransactionAttempts = 5;

struct TransactionOptions {
    // 1 runs Body once (a body with structure statements, which the server commits on their own, cannot be run
    // again).
    int attempts = kTransactionAttempts;
    // Sessions read committed data, which locks only the rows a read finds. With this set the transaction runs
    // at REPEATABLE READ, so a read "lock in share mode" or "for update" also locks the ranges it looked at:
    // a check before a delete ("no house of this street") then holds until the end, and another workstation
    // adding a row to the checked range waits for the commit.
    bool lockRanges = false;
    // Runs the body under the session's lenient sql_mode (the server fits what it can into a column with a
    // warning) instead of the strict one: only for statements of the script language, whose formulas were
    // written for that mode.
    bool lenient = false;
    // Tells, on a connection made again, whether the change is in the base: asked when the connection went while
    // the COMMIT was on its way, so that the server may have committed it (a node of a cluster replicates the
    // change to the others before it answers; a server that stopped after writing never answers). It reads what
    // only this change wrote (the ids of its rows); see RunTransaction.
    std::function<bool(Connection&)> committed;
};

// Appended to the message of a change whose COMMIT lost its answer when its outcome could not be read: the user
// checks before doing it again.
inline const QString kCommitOutcomeUnknownText = QStringLiteral(
    " Ответ сервера на запись изменения не получен: записано ли оно, неизвестно. Проверьте, прежде чем повторять его");
// Appended when the outcome was read on the next server and the change is not there.
inline const QString kCommitNotWrittenText = QStringLiteral(" Изменение не записано");

// The sql_mode of a change: a value that does not fit its column (too long a text, too many digits, a negative
// number in an unsigned column, a text in a number column) is an error instead of being cut.
inline constexpr const char* kStrictSqlMode = "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION";

// Runs Body as one transaction on the connection: auto-commit off, Body's statements, one commit. When Body
// throws (any exception), everything it wrote is rolled back and the exception goes on to the caller; nothing
// of the change stays written. A transaction the server ends with a deadlock (1213) or a lock-wait timeout (1205)
// is rolled back and Body is run again whole, up to kTransactionAttempts times, before the error goes on (never
// after Body called Connection::MarkOutsideEffect: what it did outside the base would happen twice): Body
// must therefore be re-runnable, i.e. start from its inputs each time (reset what it collects at its start and
// hand results out only after RunTransaction returned). Reads inside Body keep the transaction open, so rows
// read with "for update" or "lock in share mode" stay locked until the commit.
// A connection lost while the COMMIT was on its way leaves the outcome open. With options.committed, the
// connection is made again (to the next server of the list) and asked: a change found there returns as done; one
// not found goes on as the lost connection with kCommitNotWrittenText; when no server answers the question, or
// without options.committed, with kCommitOutcomeUnknownText. A change reported lost is therefore never in the base.
// Nesting is an error: RunTransaction inside a running body throws Error(kTransactionMisuse) before touching
// anything, which fails and rolls back the outer transaction too; a helper can never commit half a change.
// Writes a caller made before the call outside any transaction are committed with Body's.
void RunTransaction(Connection& connection, const std::function<void(Connection&)>& body,
                    const TransactionOptions& options = {});

// One write (a statement, or a few that belong together) that is part of whatever change is running: inside a
// RunTransaction body it is run as statements of that transaction (no commit of its own), and when it fails the
// whole transaction is rolled back at its end even if a caller caught the error; outside any transaction it is
// a RunTransaction of its own. Errors go on to the caller either way.
// Lenient: the statements run under the lenient sql_mode (TransactionOptions::lenient), inside a running
// transaction too (the mode goes back to strict after them).
void RunWrite(Connection& connection, const std::function<void(Connection&)>& statements, bool lenient = false);

// A read-only run on the connection for the life of the object, the one way to read under a guard: the session's
// statement time limit set ("SET SESSION max_statement_time", undone at the end), a read-only transaction that
// reads do not end (commits after reads are held) and that the end rolls back, and, when given, a check every
// statement sent meanwhile passes first (it throws to refuse). A null connection makes it do nothing. The server
// refuses a write inside it with kReadOnlyTransaction and stops a statement past the limit with kStatementTimeout.
class ReadOnlyTransaction {
public:
    ReadOnlyTransaction(Connection* connection, double seconds, std::function<void(const QString&)> check = {});
    ~ReadOnlyTransaction();
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

private:
    Connection* connection_;
    bool commitAfterReads_ = true;
    QStringList outerSetup_;  // the guard's setup of a run this one runs inside, made again at its end
};
// While it lives, reads on the connection leave their transaction open instead of committing each (a run of many
// reads costs no commit round trip per read); at its end the setting is restored and, when reads ended their
// transaction before, the run's read transaction is ended (never a pending write, never a RunTransaction body's).
// Under READ COMMITTED every read still sees what was committed before it: only the table metadata locks of the
// tables read are held for the run.
class ReadsInOneTransaction {
public:
    explicit ReadsInOneTransaction(Connection& c);
    ~ReadsInOneTransaction();
    ReadsInOneTransaction(const ReadsInOneTransaction&) = delete;
    ReadsInOneTransaction& operator=(const ReadsInOneTransaction&) = delete;

private:
    Connection& c_;
    bool was_;
};

constexpr unsigned kStatementTimeout = 1969;
constexpr unsigned kReadOnlyTransaction = 1792;
// A row longer than the largest packet of Connection::SetStatementLimits.
constexpr unsigned kRowTooLarge = 90011;

// The values of a stored or streamed row set.
class Dataset {
public:
    Dataset(std::vector<FieldInfo> fields, std::vector<std::vector<std::optional<QByteArray>>> rows);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldInfo& Field(int index) const { return fields_.at(index); }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    // Index of a field by case-insensitive name, the first of duplicates winning; -1 when absent.
    int FieldIndex(const QString& name) const;
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    QString FieldLetter(const QString& name) const;

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return row_ + 1; }  // 1-based; 0 when empty
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    void First();
    void Next();
    void Last();
    bool MoveTo(int recNo);  // 1-based

    bool IsNull(const QString& field) const;
    QString AsString(const QString& field) const;
    qint64 AsInteger(const QString& field) const;
    double AsFloat(const QString& field) const;
    double AsDateTime(const QString& field) const;  // 0 for null and zero dates
    bool AsBoolean(const QString& field) const;
    QByteArray AsBytes(const QString& field) const;

    bool IsNull(int index) const;
    QString AsString(int index) const;
    qint64 AsInteger(int index) const;
    double AsFloat(int index) const;
    double AsDateTime(int index) const;
    QByteArray AsBytes(int index) const;

    // Cells of any row (0-based) read without moving the cursor, converted as the As... readers of the current
    // row convert them; a row out of range reads as null. Grids paint rows this way.
    bool IsNullAt(int row, int index) const;
    QString AsStringAt(int row, int index) const;
    qint64 AsIntegerAt(int row, int index) const;
    double AsFloatAt(int row, int index) const;
    double AsDateTimeAt(int row, int index) const;

    // Moves to the first row whose field equals value (texts compared case-insensitively when asked).
    bool Locate(const QString& field, const QVariant& value, bool caseInsensitive = false);
    // The first row (0-based) whose field holds the integer key; -1 when none. The cursor stays.
    int FindRow(int index, qint64 key) const;
    // Puts row fromRow of another result of the same fields in place of row `row` (a record read again after
    // it was saved). Throws Error when the fields differ. The cursor stays.
    void ReplaceRow(int row, const Dataset& from, int fromRow);
    // Removes one row. The cursor stays on its record; on the removed record it moves to the next one, or
    // to the new last one at the end.
    void RemoveRow(int row);

    // Puts the rows in a new order: row i becomes the row that stood at order[i] (order is a permutation of the
    // row numbers). The cursor goes to the first row.
    void ReorderRows(const std::vector<int>& order);
    // Replaces the rows with those of a fresh result (used by Query::Refresh).
    void Reset(Dataset&& other);
    // Replaces the rows keeping the fields (the rows have the same columns) and moves to the first.
    void ResetRows(std::vector<std::vector<std::optional<QByteArray>>> rows);

    const std::vector<std::optional<QByteArray>>& RawRow(int index) const { return rows_.at(index); }

private:
    const std::optional<QByteArray>& Cell(int index) const { return CellAt(row_, index); }
    const std::optional<QByteArray>& CellAt(int row, int index) const;
    int Checked(const QString& field) const;

    std::vector<FieldInfo> fields_;
    // Field names are short and looked up for every row: FNV-1a over their UTF-16 units hashes them for less than
    // QHash's seeded hash.
    struct NameHash {
        std::size_t operator()(const QString& name) const noexcept {
            std::size_t h = 14695981039346656037ull;
            for (const QChar c : name) h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };
    // Names asked for, as spelled, and their index (-1 when absent).
    mutable std::unordered_map<QString, int, NameHash> fieldIndexes_;
    std::vector<std::vector<std::optional<QByteArray>>> rows_;
    int row_ = -1;
    bool eof_ = true;
    bool bof_ = true;
};

// Forward-only rows read while they arrive; for long reads on a connection of their own.
class RowStream {
public:
    // With a target, the row fetches are watched as the connection's calls are (server_watch.h).
    RowStream(st_mysql* mysql, st_mysql_res* res, QString statement, const std::shared_ptr<const WatchTarget>& target = {});
    ~RowStream();
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    // Fetches the next row; false at the end. Throws Error when the server fails midway.
    bool Next();
    bool IsNull(int index) const;
    QByteArray Bytes(int index) const;
    // The cell's bytes without a copy, valid until the next Next(); empty for NULL.
    QByteArrayView View(int index) const;
    QString AsString(int index) const;
    // The cell as Dataset::AsString gives it (dates as dd.mm.yyyy, floats in the general form); empty for NULL.
    QString AsDatasetString(int index) const;
    // A number cell read as a stored dataset reads one that is no date (Dataset::AsInteger, AsFloat): NULL and
    // what is no number give 0, an integer column in decimal form is rounded half to even.
    qint64 AsInteger(int index) const;
    double AsFloat(int index) const;

private:
    st_mysql* mysql_;
    st_mysql_res* res_;
    QString statement_;
    std::unique_ptr<WatchedCall> watch_;
    std::vector<FieldInfo> fields_;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

// Streams the statement's rows to onRow as they arrive, keeping no copy of them, then ends the read transaction as
// a stored read does (when the connection commits after reads).
void StreamRows(Connection& connection, const QString& statement, const std::function<void(const RowStream&)>& onRow);

// A statement with named parameters ":name". Values are written as literals escaped with EscapeText:
// a text is quoted and escaped, numbers are written in C form, a null QVariant is NULL, a QByteArray is a
// binary literal, a QDate/QDateTime is a quoted date.
class Query {
public:
    explicit Query(Connection& connection);

    Query& Clear();
    Query& Add(const QString& line);           // one line of the statement
    Query& SetSQL(const QString& text);
    QString SQL() const { return lines_.join('\n'); }

    Query& Bind(const QString& name, const QVariant& value);
    Query& BindText(const QString& name, const QString& value) { return Bind(name, QVariant(value)); }

    // The statement with every parameter replaced by its literal. Throws Error for an unbound parameter.
    QString Expanded() const;

    std::unique_ptr<Dataset> Open();
    quint64 Exec();
    // Opens the statement into the dataset this query keeps (Refresh re-runs it keeping the row by id).
    Dataset& OpenKept();
    void Refresh(const QString& keyField = QStringLiteral("id"));
    Dataset* Kept() { return kept_.get(); }
    // Keeps rows this query's statement gives, read by another statement (a row of a read of many): what the
    // statement itself would have read.
    Dataset& Keep(std::unique_ptr<Dataset> rows);

    Connection& Conn() { return connection_; }

private:
    // Expanded, noted on the connection with its template (Connection::NoteTemplate).
    QString Noted() const;

    Connection& connection_;
    QStringList lines_;
    std::map<QString, QVariant> params_;  // by lower-cased name
    std::unique_ptr<Dataset> kept_;
};

// A condition of columns each equal to a value, as lookups and register writes take it: written
// "`a`=:where0 and `b`=:where1", every column through QuoteName and every value bound.
struct ColumnValue {
    QString column;
    QVariant value;
};
using ColumnValues = std::vector<ColumnValue>;
// The condition's text ("" for none), its values added to params as "where0", "where1"...; the qualifier ("`t`.")
// goes before each column.
QString EqualColumns(const ColumnValues& where, QVariantMap& params, const QString& qualifier = {});

// A statement and the values of its parameters, as a builder of statements hands it to the code that runs it.
struct Statement {
    QStringList lines;
    QVariantMap params;
    QString Text() const { return lines.join(QLatin1Char('\n')); }
};
// Runs it as a Query with every parameter bound: the affected rows, or the rows it returns.
quint64 Execute(Connection& connection, const Statement& statement);
std::unique_ptr<Dataset> Open(Connection& connection, const Statement& statement);

// One named parameter found in a statement.
struct ParamRef {
    QString name;
    qsizetype position = 0;  // of the ':'
    qsizetype length = 0;    // including the ':'
};

// Finds ":name" parameters outside quoted texts, back-quoted names and comments. "::" and ":=" are not
// parameters; a ':' that follows a letter, digit or ':' is not one either (as in "hh:mm").
std::vector<ParamRef> ScanParams(const QString& statement);

// ---- Quoting: the one way to write a name or a text into a statement
//
// A table, column, database or alias name that is not a fixed literal of the program, checked and back-quoted:
// `name`, with a back quote inside it doubled. Throws Error(kBadName) for a name the server cannot have: empty,
// longer than 64 characters, with a NUL character or ending in a blank.
// PlainAsWritten keeps a plain name as it is written (a Latin letter or "_", then Latin letters, digits and "_"),
// also after a plain table alias and a dot ("m.code"); after such an alias and a dot only the column name is
// quoted ("m.`Сумма`"). Statements whose texts are pinned with bare names use it.
enum class NameStyle { Quoted, PlainAsWritten };
QString QuoteName(const QString& name, NameStyle style = NameStyle::Quoted);
constexpr unsigned kBadName = 90002;
// A list of names separated by commas, each optionally followed by ASC or DESC (an ORDER BY or GROUP BY list
// made of names, as windows and forms store them): each name goes through QuoteName(name, PlainAsWritten); the
// commas, blanks and directions stay as written. Empty for an empty list.
QString NameList(const QString& list);

// The one text escaper, for the rare statement a value cannot be bound in (values are bound otherwise): the
// text's characters for use between single or double quotes. NUL, backspace, tab, line feed, carriage return and
// Ctrl-Z are written as \0 \b \t \n \r \Z; a double quote, single quote, backslash and back quote get a
// backslash in front. Parameter binding uses it too. KeepTabs leaves backspace and tab as they are (SQL dumps
// write them so).
enum class ControlChars { Escaped, KeepTabs };
QString EscapeText(const QString& text, ControlChars control = ControlChars::Escaped);
// The same escaping of text already in the bytes of the wire (Windows-1251, or binary), appended to out.
void AppendEscapedBytes(QByteArray& out, QByteArrayView bytes, ControlChars control);
// A complete text literal: the text escaped, between single quotes.
QString QuoteText(const QString& text);

// A number as an SQL literal, as Literal writes a double (NULL when not finite).
QString NumberLiteral(double value);

// Writes a value as an SQL literal using the given text escaper.
QString Literal(const QVariant& value, const std::function<QString(const QString&)>& escape);

// Splits a script into statements on ";" outside quotes, back quotes and comments. Empty statements are
// dropped; DELIMITER lines are honoured.
QStringList SplitScript(const QString& script);

// One statement of a script and the 1-based line of the script on which it starts.
struct ScriptStatement {
    QString text;
    int line = 1;
};
// The same split, keeping where each statement starts.
std::vector<ScriptStatement> SplitScriptStatements(const QString& script);

struct ScriptError : Error {
    ScriptError(const Error& e, int index, const QString& statement, int line = 0)
        : Error(e.Code(), e.Message(), statement), index(index), line(line) {}
    int index;  // 0-based number of the failed statement
    int line;   // 1-based line of the script on which the failed statement starts
};

// Runs a script statement by statement on the connection; throws ScriptError naming the statement that failed.
// The progress callback (may be empty) gets the statement number and the count after each statement.
int RunScript(Connection& connection, const QString& script,
              const std::function<void(int, int)>& progress = {});

// One column as the server describes it (information_schema).
struct ColumnInfo {
    QString name;
    QString typeName;     // bare type name, lower case: "int", "varchar", "decimal"
    QString columnType;   // full type: "int(11) unsigned"
    int size = 0;         // display width or character length
    int decimals = 0;
    bool nullable = true;
    std::optional<QString> defaultValue;  // nullopt when there is no default
    QString extra;        // "auto_increment"...
    QString comment;
};
std::vector<ColumnInfo> ListColumns(Connection& connection, const QString& table, const QString& database = {});

}  // namespace sql

// Finds a server that went silent under a call waiting for it, in bounded time, without cutting work that goes on.
//
// A server that stops (a stopped process, a hung machine, a line that drops every packet) keeps the program's
// socket open: its kernel may still answer, so neither the connection nor TCP keep-alive ever fails, and a call
// would wait for ever. A read timeout on the socket would find it, but would also cut the archive's and the
// closing's statements, which rightly run for minutes. So the call is not timed: the server is asked.
//
// A call counts as waiting only while the program is inside the library waiting for the server, and only from the
// last byte the line brought: a streamed read whose consumer computes between rows does not wait, nor does a call
// with bytes in the system's receive buffer, nor one whose socket received data (or, while the program still
// sends, an acknowledgement) less than kSilentSeconds ago. A call that has so waited kSilentSeconds in silence has
// its server probed over a connection of its own (connect, handshake and one status read each bounded by
// kProbeSeconds), every kSilentSeconds while it waits. A server that answers keeps its call, however long it runs;
// a server that does not answer (or a node of a cluster that answers it is not in the cluster's primary component)
// twice in a row, a second apart, is given up: the socket of every connection of the process on it is shut down,
// the waiting calls' and the idle ones' alike, so each ends at once as a lost connection (now, or at its next
// call) and Connection moves on to the next server. A server that answers but lists the waiting call's session
// idle or not at all, twice, with the same wait still silent, lost that session's request or answer: that call
// alone ends, and the server ends the session.
// The longest a silent server holds a call is so about kSilentSeconds + 2 * kProbeSeconds + 2 seconds
// (kGiveUpSeconds bounds it).
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct st_mysql;

namespace sql {

class SessionRegistry;

constexpr int kSilentSeconds = 4;
constexpr int kProbeSeconds = 4;
constexpr int kGiveUpSeconds = 20;

// The server a connection is on, as the probe reaches it.
struct WatchTarget {
    QByteArray host;
    unsigned port = 0;
    QByteArray socket;  // a local socket, when the connection uses one
    QByteArray user;
    QByteArray password;
    bool clustered = false;  // a node: its cluster status is asked too
    // "hostname:port" of the server the connection reached (@@hostname, @@port): a probe that reaches another
    // one (a relay in front of several) asks nothing about the connection's session. Empty: never asked.
    QByteArray identity;
    QString name;            // "host:port", for the message
    std::shared_ptr<SessionRegistry> sessions;
    // Sets the probe's TLS and authentication options as the watched connection's own: the probe carries the same
    // password, so it goes to the server no less guarded.
    std::function<void(st_mysql*)> secure;
};

// Why a call was given up.
enum class WatchVerdict { None, Silent, OutOfCluster };

// One call that waits for the server, watched while it lives (on the thread that makes the call). Made with
// From::Scopes it waits only inside its Wait scopes: a stream waits in its fetches, not while its rows are used; a
// connection's line never waits itself, and is cut only with its server (or its lost session).
class WatchedCall {
public:
    enum class From { Now, Scopes };
    WatchedCall(st_mysql* mysql, const std::shared_ptr<const WatchTarget>& target, From from = From::Now);
    ~WatchedCall();
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

    // Set when the watch gave the server up and cut the call.
    WatchVerdict Verdict() const;
    // The message of a given-up call, in the user's words: the server does not answer, or the node is out of
    // the cluster's primary component.
    QString Reason() const;

    struct Entry;

    // The program waits for the server in the library while it lives (a fetch of a stream's row).
    class Wait {
    public:
        explicit Wait(WatchedCall& call);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        Entry* entry_;
    };

private:
    std::unique_ptr<Entry> entry_;
};

// Test hook: the seconds a call waits before its server is probed and the probe's limit (the defaults when 0).
void SetWatchTimes(int silentSeconds, int probeSeconds);

}  // namespace sql

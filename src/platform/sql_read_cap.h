// The bounds of a guarded read (typed text's read-only runs, database/typed_sql.h): the most one read may bring
// into the program, and the sql_mode whose reading of SQL text the guard follows.
#pragma once

#include "platform/sql.h"

#include <optional>

namespace sql {

// The session's sql_mode outside changes (Connection::Connect, SetStrictMode(false)), and always in a
// ReadOnlyTransaction: a quote is a text's (no ANSI_QUOTES) and a backslash escapes (no NO_BACKSLASH_ESCAPES).
// The reader of typed SQL reads as the server reads in this mode.
inline constexpr const char* kLenientSqlMode = "NO_ENGINE_SUBSTITUTION";

// The code of the Error a read past its cap raises.
constexpr unsigned kResultTooLarge = 90002;

// The most one read (Connection::Open) may bring into the program; 0 for no limit.
struct ReadCap {
    quint64 rows = 0;
    quint64 bytes = 0;  // each value's bytes and what keeping it costs
};

// A cap on every read of the connection for the life of the object: Open then reads the result row by row as the
// server sends it, counting rows and bytes, and refuses it with kResultTooLarge (a message naming the cap) as
// soon as it passes the cap, so the program never holds more. A null connection makes it do nothing. Caps nest:
// the end of one puts back the cap it replaced.
class ScopedReadCap {
public:
    ScopedReadCap(Connection* connection, ReadCap cap);
    ~ScopedReadCap();
    ScopedReadCap(const ScopedReadCap&) = delete;
    ScopedReadCap& operator=(const ScopedReadCap&) = delete;

private:
    Connection* connection_;
    std::optional<ReadCap> previous_;
};

// The program's own statement inside a capped run, whose size no typed text decides (the list of the base's
// tables, say): read whole, and the run's cap holds again after it.
class UncappedRead : public ScopedReadCap {
public:
    explicit UncappedRead(Connection* connection) : ScopedReadCap(connection, ReadCap{}) {}
};

}  // namespace sql

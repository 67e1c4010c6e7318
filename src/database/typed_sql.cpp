#include "database/typed_sql.h"

#include "database/db_session.h"
#include "platform/codepage.h"
#include "platform/sql.h"

#include <algorithm>

namespace typedsql {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The server takes "--" for a comment when a blank or a control character follows it, or the text ends. Any
// character outside printable ASCII counts here, so that a blank the server knows and this reader might not
// (a no-break space of the code page) never hides a comment from it.
bool StartsLineComment(const QString& s, qsizetype i) {
    if (s[i] == QLatin1Char('#')) return true;
    if (s[i] != QLatin1Char('-') || i + 1 >= s.size() || s[i + 1] != QLatin1Char('-')) return false;
    if (i + 2 >= s.size()) return true;
    const char16_t next = s[i + 2].unicode();
    return next <= 0x20 || next >= 0x7f;
}

// The end of a quoted text or back-quoted name opening at i (one past its closing quote), or -1 when it is
// never closed. Inside a text a backslash takes the next character with it and a doubled quote stays inside;
// inside a back-quoted name only a doubled back-quote does.
qsizetype QuotedEnd(const QString& s, qsizetype i) {
    const QChar q = s[i];
    const bool name = q == QLatin1Char('`');
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (!name && s[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (s[j] != q) continue;
        if (j + 1 < s.size() && s[j + 1] == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

}  // namespace

QString WireText(const QString& text) { return codepage::FromCp1251(codepage::ToCp1251(text)); }

std::vector<TToken> Tokens(const QString& s) {
    std::vector<TToken> out;
    const qsizetype n = s.size();
    bool executable = false;  // inside /*! */ or /*M! */, whose "*/" closes it
    auto add = [&](TokenKind kind, qsizetype begin, qsizetype end, QString word = {}) {
        TToken t;
        t.Kind = kind;
        t.Begin = begin;
        t.End = end;
        t.Word = std::move(word);
        out.push_back(std::move(t));
        return &out.back();
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype end = QuotedEnd(s, i);
            if (end < 0) {
                add(TokenKind::Unclosed, i, n);
                break;
            }
            if (c == QLatin1Char('`'))
                add(TokenKind::Name, i, end,
                    s.mid(i + 1, end - i - 2).replace(QStringLiteral("``"), QStringLiteral("`")).toLower());
            else
                add(TokenKind::Text, i, end);
            i = end;
        } else if (StartsLineComment(s, i)) {
            qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end + 1;
            add(TokenKind::Comment, i, end);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // "/*!" and "/*M!" open a comment the server runs as code, a version number after them deciding.
            qsizetype body = i + 2;
            if (body < n && s[body] == QLatin1Char('M') && body + 1 < n && s[body + 1] == QLatin1Char('!')) ++body;
            if (body < n && s[body] == QLatin1Char('!')) {
                qsizetype j = body + 1;
                while (j < n && s[j].isDigit()) ++j;
                TToken* t = add(TokenKind::Comment, i, j);
                t->Executable = true;
                t->Versioned = j > body + 1;
                executable = true;
                i = j;
                continue;
            }
            const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0) {
                add(TokenKind::Unclosed, i, n);
                break;
            }
            add(TokenKind::Comment, i, close + 2);
            i = close + 2;
        } else if (executable && c == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            add(TokenKind::Comment, i, i + 2)->Executable = true;
            executable = false;
            i += 2;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(s[j])) ++j;
            add(TokenKind::Word, i, j, s.mid(i, j - i).toLower());
            i = j;
        } else {
            add(TokenKind::Symbol, i, i + 1, QString(c));
            ++i;
        }
    }
    if (executable) add(TokenKind::Unclosed, n, n);
    return out;
}

QStringList SqlWords(const QString& text) {
    QStringList words;
    for (const TToken& t : Tokens(text))
        if (t.Kind == TokenKind::Word || t.Kind == TokenKind::Name) words << t.Word;
    return words;
}

bool HasComment(const QString& text) {
    for (const TToken& t : Tokens(text))
        if (t.Kind == TokenKind::Comment) return true;
    return false;
}

qsizetype SecondStatement(const QString& text) {
    const std::vector<TToken> tokens = Tokens(text);
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
        if (tokens[k].Kind == TokenKind::Symbol && tokens[k].Word == QLatin1String(";")) return tokens[k].Begin;
    return -1;
}

TRights ReadRights(TDbSession& dm) {
    TRights r;
    r.Restricted = dm.TypedTextReadOnly();
    r.Rights = dm.AuthorRights();
    auto names = [&](const QString& statement) {
        QStringList out;
        auto ds = dm.OpenRead({statement});
        for (int row = 0; row < ds->RecordCount(); ++row) out << ds->AsStringAt(row, 0).toLower();
        return out;
    };
    r.Tables = names(QStringLiteral("show tables"));
    r.Databases = names(QStringLiteral("show databases"));
    r.Database = names(QStringLiteral("select database()")).value(0);
    return r;
}

namespace {

const QStringList& ServerSchemas() {
    static const QStringList names = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                      QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return names;
}

QString OtherBase(const QString& what, const QString& base) {
    return QStringLiteral("%1 не может обращаться к другой базе «%2»").arg(what, base);
}

// Why a table of the information base may not be read; empty when it may. A table the base does not list (a
// temporary one) is judged by the two closed tables only.
QString TableRefusal(const QString& table, const TRights& r, const QString& what) {
    const bool closed = r.Restricted && (table == QLatin1String("users") || table == QLatin1String("access"));
    if (closed || (r.Tables.contains(table) && !SetAccess(r.Rights, table, true).Read))
        return QStringLiteral("%1 обращается к таблице «%2», читать которую вам нельзя").arg(what, table);
    return {};
}

bool IsSymbol(const std::vector<TToken>& t, std::size_t k, char c) {
    return k < t.size() && t[k].Kind == TokenKind::Symbol && t[k].Word == QLatin1Char(c);
}

bool IsWord(const std::vector<TToken>& t, std::size_t k, const char* word) {
    return k < t.size() && t[k].Kind == TokenKind::Word && t[k].Word == QLatin1String(word);
}

}  // namespace

QString Refusal(const QString& text, const TRights& r, const QString& what) {
    // Functions that stall the server, read its files or run programs: refused as a word anywhere.
    static const QStringList kFunctions = {QStringLiteral("sleep"), QStringLiteral("benchmark"),
                                           QStringLiteral("load_file"), QStringLiteral("sys_exec"),
                                           QStringLiteral("sys_eval")};
    // Functions that tell about the server, its accounts and sessions, or hold locks other sessions wait on:
    // refused where they are called.
    static const QStringList kServerFunctions = {
        QStringLiteral("user"),           QStringLiteral("current_user"),   QStringLiteral("session_user"),
        QStringLiteral("system_user"),    QStringLiteral("current_role"),   QStringLiteral("version"),
        QStringLiteral("connection_id"),  QStringLiteral("database"),       QStringLiteral("schema"),
        QStringLiteral("uuid"),           QStringLiteral("uuid_short"),     QStringLiteral("sys_guid"),
        QStringLiteral("get_lock"),       QStringLiteral("release_lock"),   QStringLiteral("release_all_locks"),
        QStringLiteral("is_free_lock"),   QStringLiteral("is_used_lock"),   QStringLiteral("master_pos_wait"),
        QStringLiteral("master_gtid_wait"), QStringLiteral("binlog_gtid_pos")};
    // Of them, these answer without parentheses too.
    static const QStringList kBareFunctions = {QStringLiteral("current_user"), QStringLiteral("current_role")};
    static const QStringList kFileWords = {QStringLiteral("outfile"), QStringLiteral("dumpfile")};

    const QString wire = WireText(text);
    if (wire.contains(QChar(0))) return QStringLiteral("%1 содержит нулевой символ").arg(what);
    std::vector<TToken> all = Tokens(wire);
    std::vector<TToken> t;  // the code, comments left out
    t.reserve(all.size());
    for (TToken& token : all) {
        if (token.Kind == TokenKind::Unclosed)
            return QStringLiteral("%1 содержит незакрытую кавычку или комментарий").arg(what);
        if (token.Kind == TokenKind::Comment) {
            // A comment the server may run or skip by its version, or any comment of a user above level 1:
            // a reader cannot be sure of what the server makes of it, and a formula needs none.
            if (token.Versioned || r.Restricted)
                return QStringLiteral("%1 не может содержать комментарии (/* */, #, --)").arg(what);
            continue;
        }
        t.push_back(std::move(token));
    }
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (IsSymbol(t, k, '@') && IsSymbol(t, k + 1, '@'))
            return QStringLiteral("%1 не может читать системные переменные сервера (@@)").arg(what);
        if (t[k].Kind != TokenKind::Word && t[k].Kind != TokenKind::Name) continue;
        const QString& word = t[k].Word;
        if (t[k].Kind == TokenKind::Word) {
            if (kFunctions.contains(word))
                return QStringLiteral("%1 не может вызывать функцию %2").arg(what, word.toUpper());
            if (kServerFunctions.contains(word) && (IsSymbol(t, k + 1, '(') || kBareFunctions.contains(word)))
                return QStringLiteral("%1 не может вызывать функцию %2").arg(what, word.toUpper());
            if (kFileWords.contains(word))
                return QStringLiteral("%1 не может писать в файл (%2)").arg(what, word.toUpper());
            if (word == QLatin1String("load") && (IsWord(t, k + 1, "data") || IsWord(t, k + 1, "xml")))
                return QStringLiteral("%1 не может загружать файлы (LOAD %2)").arg(what, t[k + 1].Word.toUpper());
            if ((word == QLatin1String("for") && (IsWord(t, k + 1, "update") || IsWord(t, k + 1, "share"))) ||
                (word == QLatin1String("lock") && IsWord(t, k + 1, "in") && IsWord(t, k + 2, "share")))
                return QStringLiteral("%1 не может блокировать строки (%2)")
                    .arg(what, word == QLatin1String("for") ? QStringLiteral("FOR ") + t[k + 1].Word.toUpper()
                                                            : QStringLiteral("LOCK IN SHARE MODE"));
        }
        if (word != r.Database && (ServerSchemas().contains(word) || r.Databases.contains(word)))
            return OtherBase(what, word);
        if (r.Tables.contains(word))
            if (QString refused = TableRefusal(word, r, what); !refused.isEmpty()) return refused;
    }
    return QString();
}

namespace {

// Server errors whose text is about the statement alone (its syntax, names it does not know): shown to the user.
// Any other error may carry values the statement computed while it was explained, and is named by its code only.
bool StatementOnlyError(unsigned code) {
    switch (code) {
    case 1054:  // unknown column
    case 1052:  // ambiguous column
    case 1064:  // syntax
    case 1146:  // no such table
    case 1305:  // no such function
    case 1582:  // wrong count of arguments
    case 1583:
    case 1630:  // no such function (with a space)
        return true;
    default: return false;
    }
}

constexpr unsigned kExpandedStatementNote = 1003;

// Set while ServerRefusal asks the server about a statement: what it sends then passes the statement check
// (StatementRefusal) unjudged.
thread_local bool askingServer = false;

}  // namespace

QString ServerRefusal(sql::Connection& c, const QString& statement, const TRights& r, const QString& what,
                      QString* serverError) {
    QString note;
    struct Asking {
        Asking() { askingServer = true; }
        ~Asking() { askingServer = false; }
    };
    try {
        const Asking asking;
        // The server's reading is the guard's own statement: no cap on what a typed read brings holds for it.
        const sql::UncappedRead own(&c);
        c.Open(QStringLiteral("explain extended ") + statement);
        auto warnings = c.Open(QStringLiteral("show warnings"));
        for (int row = 0; row < warnings->RecordCount(); ++row)
            if (warnings->AsStringAt(row, 1).toUInt() == kExpandedStatementNote) note = warnings->AsStringAt(row, 2);
    } catch (const sql::Error& e) {
        if (sql::IsConnectionLoss(e.Code()) || e.Code() == sql::kStatementTimeout) throw;
        const QString shown = StatementOnlyError(e.Code()) ? e.Message()
                                                           : QStringLiteral("ошибка сервера %1").arg(e.Code());
        if (serverError) *serverError = shown;
        return QStringLiteral("%1 не принят сервером: %2").arg(what, shown);
    }
    const QString unclear = QStringLiteral("%1 не проверен: сервер не показал, какие таблицы он читает").arg(what);
    if (note.isEmpty()) return unclear;
    const std::vector<TToken> t = Tokens(note);
    // Every name the expanded statement qualifies: `base`.`table` and `base`.`table`.`column`, and a derived
    // table's or alias's `alias`.`column`. A first part that names a base other than this one is refused.
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].Kind == TokenKind::Unclosed) return unclear;  // a text cut short
        const bool name = t[k].Kind == TokenKind::Name || t[k].Kind == TokenKind::Word;
        if (!name || !IsSymbol(t, k + 1, '.') || k + 2 >= t.size()) continue;
        if (t[k + 2].Kind != TokenKind::Name && t[k + 2].Kind != TokenKind::Word) continue;
        if (k > 0 && IsSymbol(t, k - 1, '.')) continue;  // the middle of a chain: its head was judged
        const QString& base = t[k].Word;
        if (base == r.Database) {
            if (QString refused = TableRefusal(t[k + 2].Word, r, what); !refused.isEmpty()) return refused;
        } else if (ServerSchemas().contains(base) || r.Databases.contains(base)) {
            return OtherBase(what, base);
        }
    }
    return QString();
}

QString StatementRefusal(sql::Connection& connection, const QString& statement, const TRights& rights,
                         const QString& what) {
    if (askingServer) return QString();
    if (QString refused = Refusal(statement, rights, what); !refused.isEmpty()) return refused;
    QString first;
    for (const TToken& t : Tokens(statement))
        if (t.Kind != TokenKind::Comment) {
            if (t.Kind == TokenKind::Word || t.Kind == TokenKind::Symbol) first = t.Word;
            break;
        }
    static const QStringList kReads = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("("),
                                       QStringLiteral("values"), QStringLiteral("table")};
    static const QStringList kChanges = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"),
                                         QStringLiteral("replace")};
    if (kChanges.contains(first)) return QString();  // the read-only transaction refuses it
    if (!kReads.contains(first)) return what + QStringLiteral(" может только читать данные (SELECT)");
    return ServerRefusal(connection, statement, rights, what);
}

TLimits Limits(TDbSession& dm) {
    TLimits limits;
    std::unique_ptr<sql::Dataset> rows;
    try {
        rows = dm.OpenRead({QStringLiteral("select `name`, `value` from `typed_limits`")});
    } catch (const sql::Error& e) {
        constexpr unsigned kNoSuchTable = 1146;
        if (e.Code() != kNoSuchTable) throw;
        return limits;
    }
    for (int row = 0; row < rows->RecordCount(); ++row) {
        const QString name = rows->AsStringAt(row, 0).trimmed().toLower();
        bool ok = false;
        const double value = rows->AsStringAt(row, 1).toDouble(&ok);
        if (!ok || value <= 0) continue;
        if (name == QLatin1String("statement_seconds")) limits.Seconds = value;
        else if (name == QLatin1String("result_rows")) limits.Rows = static_cast<qint64>(value);
        else if (name == QLatin1String("result_mb")) limits.Megabytes = static_cast<qint64>(value);
    }
    return limits;
}

}  // namespace typedsql

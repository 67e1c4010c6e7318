#include "database/typed_sql.h"

#include "database/db_session.h"
#include "platform/codepage.h"
#include "platform/sql.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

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
    if (const quint64 largest = names(QStringLiteral("select @@max_allowed_packet")).value(0).toULongLong()) r.LargestValue = largest;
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

// A name the server answers with rows it makes up as they are read (its sequence engine: seq_1_to_N, with an
// optional _step_S) rather than a table of the base. Such a table has as many rows as its name asks for, so a
// sort over it writes the server's temporary folder past every limit of the base until the statement's time runs
// out: a statement reads only the base's own tables.
bool IsMadeUpTable(const QString& table) {
    static const QRegularExpression sequence(QStringLiteral("^seq_\\d+_to_\\d+(_step_\\d+)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return sequence.match(table).hasMatch();
}

}  // namespace

// Why a table of the information base may not be read; empty when it may. A table the base does not list (a
// temporary one) is judged by the closed table only. For a user above level 1 `access` is closed whole and
// `users` is open in its name columns alone (UsersColumnRefusal): the program shows the names of the users who
// wrote a row, and its rights set plays no part there.
QString TableRefusal(const QString& table, const TRights& r, const QString& what) {
    if (r.Restricted && table == QLatin1String("users")) return {};
    const bool closed = r.Restricted && table == QLatin1String("access");
    if (closed || (r.Tables.contains(table) && !SetAccess(r.Rights, table, true).Read))
        return QStringLiteral("%1 обращается к таблице «%2», читать которую вам нельзя").arg(what, table);
    return {};
}

QString FieldsRefusal(const TDbSession& dm, const QString& table) {
    if (!dm.TypedTextReadOnly()) return {};
    TRights r;
    r.Restricted = true;
    r.Rights = dm.AuthorRights();
    r.Tables = {table.toLower()};
    return TableRefusal(table.toLower(), r, QStringLiteral("Запрос"));
}

namespace {

// The columns of `users` a user above level 1 may read: the key and the names.
bool IsUsersNameColumn(const QString& column) {
    static const QStringList kNames = {QStringLiteral("id"),        QStringLiteral("username"),
                                       QStringLiteral("name_short"), QStringLiteral("last_name"),
                                       QStringLiteral("first_name"), QStringLiteral("middle_name")};
    return kNames.contains(column);
}

QString UsersColumnRefusal(const QString& column, const TRights& r, const QString& what) {
    if (!r.Restricted || IsUsersNameColumn(column)) return {};
    return QStringLiteral("%1 обращается к столбцу «users.%2»: в таблице пользователей можно читать только имена")
        .arg(what, column);
}

bool IsSymbol(const std::vector<TToken>& t, std::size_t k, char c) {
    return k < t.size() && t[k].Kind == TokenKind::Symbol && t[k].Word == QLatin1Char(c);
}

bool IsWord(const std::vector<TToken>& t, std::size_t k, const char* word) {
    return k < t.size() && t[k].Kind == TokenKind::Word && t[k].Word == QLatin1String(word);
}

// A statement that names `users` takes all columns ("*") only of another table of the base ("accounts.*"): a bare
// or unknown star could reach the users' passwords without naming them (a row compared with a whole row of
// `users`). count(*) and a product are no star.
// `users` and every word of a statement that may be its alias (any name right after it, or after its AS).
QStringList UsersNamesIn(const std::vector<TToken>& t) {
    QStringList usersNames;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if ((t[k].Kind != TokenKind::Word && t[k].Kind != TokenKind::Name) || t[k].Word != QLatin1String("users")) continue;
        usersNames << t[k].Word;
        const std::size_t alias = IsWord(t, k + 1, "as") ? k + 2 : k + 1;
        if (alias < t.size() && (t[alias].Kind == TokenKind::Word || t[alias].Kind == TokenKind::Name))
            usersNames << t[alias].Word;
    }
    return usersNames;
}

QString UsersStarRefusal(const std::vector<TToken>& t, const TRights& r, const QString& what) {
    const QStringList usersNames = UsersNamesIn(t);
    if (usersNames.isEmpty()) return {};
    static const QStringList kBeforeStar = {QStringLiteral("select"), QStringLiteral("distinct"), QStringLiteral("all"),
                                            QStringLiteral("distinctrow"), QStringLiteral("straight_join"),
                                            QStringLiteral("high_priority"), QStringLiteral("sql_no_cache"),
                                            QStringLiteral("sql_cache"), QStringLiteral("sql_small_result"),
                                            QStringLiteral("sql_big_result"), QStringLiteral("sql_buffer_result"),
                                            QStringLiteral("sql_calc_found_rows")};
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (!IsSymbol(t, k, '*') || k == 0) continue;
        bool star = false;
        if (IsSymbol(t, k - 1, '.'))
            star = k < 2 || usersNames.contains(t[k - 2].Word) || !r.Tables.contains(t[k - 2].Word);
        else
            star = t[k - 1].Kind == TokenKind::Word && kBeforeStar.contains(t[k - 1].Word);
        if (star)
            return QStringLiteral("%1 не может выбирать все столбцы (*), когда обращается к таблице пользователей").arg(what);
    }
    return {};
}

}  // namespace

// ---- What string functions build

namespace {

// The most a call builds, and the most its value may be as an argument of a multiplying function: Known counts
// only what the text writes (literals and what calls make of them), Worst also a column or anything else not
// written in the text, at the server's largest value.
struct TBound {
    quint64 Known = 0;
    quint64 Worst = 0;
};

constexpr quint64 kNoBound = std::numeric_limits<quint64>::max() / 4;

quint64 Add(quint64 a, quint64 b) { return std::min(kNoBound, a + b); }
quint64 Times(quint64 a, quint64 b) { return a == 0 || b == 0 ? 0 : (a > kNoBound / b ? kNoBound : a * b); }

// How a function's result grows past its arguments.
enum class Growth {
    Sum,      // no longer than its arguments together (CONCAT, INSERT, LOWER...): counted as they are
    Count,    // REPEAT(s, n): n times s
    Length,   // SPACE(n), LPAD(s, n, p), RPAD(s, n, p), a cast to BINARY(n): n
    Replace,  // REPLACE(s, from, to), REGEXP_REPLACE: s times the growth of one replaced piece
    Double,   // HEX, TO_BASE64, QUOTE: twice its argument
    Escape,   // JSON_QUOTE: a character may become six
    Sets,     // EXPORT_SET: 64 bits of texts
    Largest,  // UNCOMPRESS, SFORMAT, WEIGHT_STRING: anything up to the server's largest value
    Group,    // GROUP_CONCAT and the JSON aggregates: the server's group_concat_max_len (1 MB by default)
};

Growth GrowthOf(const QString& f) {
    static const QHash<QString, Growth> table = {
        {QStringLiteral("repeat"), Growth::Count},        {QStringLiteral("space"), Growth::Length},
        {QStringLiteral("lpad"), Growth::Length},          {QStringLiteral("rpad"), Growth::Length},
        {QStringLiteral("binary"), Growth::Length},        {QStringLiteral("replace"), Growth::Replace},
        {QStringLiteral("regexp_replace"), Growth::Replace}, {QStringLiteral("hex"), Growth::Double},
        {QStringLiteral("to_base64"), Growth::Double},     {QStringLiteral("quote"), Growth::Double},
        {QStringLiteral("json_quote"), Growth::Escape},    {QStringLiteral("export_set"), Growth::Sets},
        {QStringLiteral("uncompress"), Growth::Largest},   {QStringLiteral("sformat"), Growth::Largest},
        {QStringLiteral("weight_string"), Growth::Largest}, {QStringLiteral("group_concat"), Growth::Group},
        {QStringLiteral("json_arrayagg"), Growth::Group},   {QStringLiteral("json_objectagg"), Growth::Group},
    };
    return table.value(f, Growth::Sum);
}

// The functions that copy their arguments into a string of their own (no longer than the arguments together): a
// copy of a long value built in the text counts again. Any other call hands a value on without copying it.
bool Copies(const QString& f) {
    static const QStringList names = {
        QStringLiteral("concat"),  QStringLiteral("concat_ws"), QStringLiteral("insert"),    QStringLiteral("lower"),
        QStringLiteral("upper"),   QStringLiteral("lcase"),     QStringLiteral("ucase"),     QStringLiteral("reverse"),
        QStringLiteral("trim"),    QStringLiteral("ltrim"),     QStringLiteral("rtrim"),     QStringLiteral("cast"),
        QStringLiteral("convert"), QStringLiteral("substring"), QStringLiteral("substr"),    QStringLiteral("mid"),
        QStringLiteral("left"),    QStringLiteral("right"),     QStringLiteral("replace"),   QStringLiteral("regexp_replace"),
        QStringLiteral("binary"),  QStringLiteral("char"),      QStringLiteral("json_array"), QStringLiteral("json_object")};
    return names.contains(f);
}

// The argument that gives a length or a count: SPACE's first, LPAD's, RPAD's and REPEAT's second.
int CountArgument(const QString& f) { return f == QLatin1String("space") || f == QLatin1String("binary") ? 0 : 1; }

constexpr quint64 kGroupConcatBytes = 1024 * 1024;

class BuildReader {
public:
    BuildReader(const std::vector<TToken>& t, const TRights& r, const QString& what) : t_(t), r_(r), what_(what) {}

    QString Refusal() {
        Range(0, t_.size());
        if (!refusal_.isEmpty() || r_.RowBytes == 0 || total_ <= r_.RowBytes) return refusal_;
        constexpr quint64 kMb = 1024 * 1024;
        return QStringLiteral("%1 может построить на сервере строки до %2 МБ, а база разрешает не больше %3 МБ")
            .arg(what_)
            .arg(total_ >= kNoBound ? QStringLiteral("∞") : QString::number((total_ + kMb - 1) / kMb))
            .arg(r_.RowBytes / kMb);
    }

private:
    bool Symbol(std::size_t k, char c) const { return IsSymbol(t_, k, c); }
    bool Named(std::size_t k) const {
        return k < t_.size() && (t_[k].Kind == TokenKind::Word || t_[k].Kind == TokenKind::Name);
    }
    // The ")" that closes the "(" at open, or the end.
    std::size_t Close(std::size_t open, std::size_t end) const {
        int depth = 0;
        for (std::size_t k = open; k < end; ++k) {
            if (Symbol(k, '(')) ++depth;
            else if (Symbol(k, ')') && --depth == 0) return k;
        }
        return end;
    }
    quint64 Largest() const { return std::max<quint64>(r_.LargestValue, 1); }

    // The elements of [begin, end) one after another: their bounds added.
    TBound Range(std::size_t begin, std::size_t end) {
        TBound sum;
        for (std::size_t k = begin; k < end && refusal_.isEmpty();) {
            const TToken& token = t_[k];
            TBound b;
            std::size_t next = k + 1;
            if (token.Kind == TokenKind::Text) {
                b.Known = b.Worst = quint64(std::max<qsizetype>(0, token.End - token.Begin - 2));
            } else if (Named(k) && Symbol(k + 1, '(') && k + 1 < end) {
                const std::size_t close = Close(k + 1, end);
                b = Call(k, close);
                next = close + 1;
            } else if (Symbol(k, '(')) {
                const std::size_t close = Close(k, end);
                b = Range(k + 1, close);
                next = close + 1;
            } else if (token.Kind == TokenKind::Word && token.Word.front().isDigit()) {
                b.Known = b.Worst = quint64(token.Word.size());
            } else if (Named(k)) {
                b.Worst = Largest();  // a column, or a word the text does not write the value of
            }
            sum.Known = Add(sum.Known, b.Known);
            sum.Worst = Add(sum.Worst, b.Worst);
            k = next;
        }
        return sum;
    }

    // The count an argument writes: a number, nothing else.
    std::optional<quint64> Count(std::size_t begin, std::size_t end) const {
        if (end != begin + 1 || t_[begin].Kind != TokenKind::Word) return std::nullopt;
        bool ok = false;
        const quint64 n = t_[begin].Word.toULongLong(&ok);
        if (ok) return n;
        for (const QChar c : t_[begin].Word)
            if (!c.isDigit()) return std::nullopt;
        return kNoBound;  // digits past any integer
    }

    // The call whose name stands at name, its arguments up to close: what it builds counted.
    TBound Call(std::size_t name, std::size_t close) {
        std::vector<std::pair<std::size_t, std::size_t>> args;
        std::size_t from = name + 2;
        int depth = 0;
        for (std::size_t k = from; k < close; ++k) {
            if (Symbol(k, '(')) ++depth;
            else if (Symbol(k, ')')) --depth;
            else if (depth == 0 && Symbol(k, ',')) {
                args.emplace_back(from, k);
                from = k + 1;
            }
        }
        if (from < close || !args.empty()) args.emplace_back(from, close);
        std::vector<TBound> bounds;
        for (const auto& [b, e] : args) bounds.push_back(Range(b, e));
        if (!refusal_.isEmpty()) return {};
        const QString& f = t_[name].Word;
        const Growth growth = GrowthOf(f);
        auto arg = [&](std::size_t i) { return i < bounds.size() ? bounds[i] : TBound(); };
        TBound sum;
        for (const TBound& b : bounds) {
            sum.Known = Add(sum.Known, b.Known);
            sum.Worst = Add(sum.Worst, b.Worst);
        }
        quint64 built = 0;  // what a growing call builds
        switch (growth) {
        case Growth::Sum: break;
        case Growth::Count:
        case Growth::Length: {
            const std::size_t i = std::size_t(CountArgument(f));
            const std::optional<quint64> n = i < args.size() ? Count(args[i].first, args[i].second) : std::nullopt;
            if (!n) {
                // BINARY(expression) is the operator on a value, not a length.
                if (f == QLatin1String("binary")) break;
                refusal_ = QStringLiteral("%1 вызывает %2 с длиной, которая не записана числом").arg(what_, f.toUpper());
                return {};
            }
            // REPEAT once or never is its argument as it is.
            built = growth == Growth::Length ? *n : (*n > 1 ? Times(arg(0).Worst, *n) : 0);
            break;
        }
        case Growth::Replace: {
            // The replaced piece: its written length, or one character.
            const std::size_t piece = args.size() > 1 && args[1].second == args[1].first + 1 &&
                                              t_[args[1].first].Kind == TokenKind::Text
                                          ? std::max<quint64>(1, arg(1).Known)
                                          : 1;
            const quint64 by = f == QLatin1String("regexp_replace") ? arg(2).Worst + 1 : (arg(2).Worst + piece - 1) / piece;
            if (by > 1) built = Times(arg(0).Worst, by);
            break;
        }
        case Growth::Double: built = Times(sum.Worst, 2); break;
        case Growth::Escape: built = Times(sum.Worst, 6); break;
        case Growth::Sets: built = Times(Add(Add(arg(1).Worst, arg(2).Worst), Add(arg(3).Worst, 1)), 64); break;
        case Growth::Largest: built = Largest(); break;
        case Growth::Group: built = kGroupConcatBytes; break;
        }
        TBound out = sum;
        if (built > 0) {
            // The server gives NULL rather than build a value past its largest.
            built = std::min(built, Largest());
            out.Known = out.Worst = built;
        } else {
            out.Worst = std::min(out.Worst, Largest());
        }
        if (built > 0 || Copies(f)) total_ = Add(total_, out.Known);
        return out;
    }

    const std::vector<TToken>& t_;
    const TRights& r_;
    const QString& what_;
    quint64 total_ = 0;
    QString refusal_;
};

}  // namespace

QString BuildRefusal(const std::vector<TToken>& code, const TRights& rights, const QString& what) {
    return BuildReader(code, rights, what).Refusal();
}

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
        // A name followed by "(" (blanks between them or not) is the function the server calls, back-quoted or
        // not; only a bare word is a call without parentheses.
        const bool called = IsSymbol(t, k + 1, '(');
        const bool bare = t[k].Kind == TokenKind::Word;
        if ((kFunctions.contains(word) && (bare || called)) ||
            (kServerFunctions.contains(word) && (called || (bare && kBareFunctions.contains(word)))))
            return QStringLiteral("%1 не может вызывать функцию %2").arg(what, word.toUpper());
        if (r.Restricted && word == QLatin1String("password"))
            return QStringLiteral("%1 обращается к паролям пользователей").arg(what);
        if (t[k].Kind == TokenKind::Word) {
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
    if (r.Restricted)
        if (QString refused = UsersStarRefusal(t, r, what); !refused.isEmpty()) return refused;
    return BuildRefusal(t, r, what);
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

// What one sort may write, at most, by the server's plan (EXPLAIN FORMAT=JSON): the rows it estimates under the
// sort (a table's rows, or the product of the rows of the tables joined into its temporary table) times a record of
// every part of the sort key at the server's largest part (max_sort_length, 1 KB) and the row's other fields at
// most as much again. A sort's merge files are bounded by nothing else on the server; an exact record is not known
// before the sort, so every part counts at its largest.
constexpr double kSortPartBytes = 1024;

double PlanRows(const QJsonObject& table) {
    const double rows = table.value(QStringLiteral("rows")).toDouble(1);
    const double filtered = table.value(QStringLiteral("filtered")).toDouble(100);
    return std::max(rows * filtered / 100, 1.0);
}

// The rows the tables of a join step give, multiplied: each table directly in it or behind a join buffer, not the
// tables a derived table or subquery reads for itself (its own rows stand for them).
double JoinedRows(const QJsonValue& step) {
    if (step.isArray()) {
        double rows = 1;
        for (const QJsonValue& v : step.toArray()) rows *= JoinedRows(v);
        return rows;
    }
    const QJsonObject o = step.toObject();
    if (o.contains(QStringLiteral("table"))) return PlanRows(o.value(QStringLiteral("table")).toObject());
    double rows = 1;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isObject() || it.value().isArray())
            if (it.key() != QLatin1String("materialized") && it.key() != QLatin1String("subqueries") &&
                it.key() != QLatin1String("query_block"))
                rows *= JoinedRows(it.value());
    return rows;
}

// The number of parts of a sort key the server prints ("a.x, repeat(t.i,200) desc"): its commas outside brackets
// and quotes, plus one.
int SortKeyParts(const QString& key) {
    int parts = 1, depth = 0;
    QChar quote;
    for (const QChar c : key) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            ++parts;
        }
    }
    return parts;
}

// The most bytes a sort of the plan may write: the largest over every sort anywhere in it.
double LargestSort(const QJsonValue& node) {
    double largest = 0;
    if (node.isArray()) {
        for (const QJsonValue& v : node.toArray()) largest = std::max(largest, LargestSort(v));
        return largest;
    }
    const QJsonObject o = node.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("filesort") && it.value().isObject()) {
            const QJsonObject sort = it.value().toObject();
            double rows = 1;
            if (sort.contains(QStringLiteral("table")))
                rows = PlanRows(sort.value(QStringLiteral("table")).toObject());
            else if (sort.contains(QStringLiteral("temporary_table")))
                rows = JoinedRows(sort.value(QStringLiteral("temporary_table")));
            const int parts = SortKeyParts(sort.value(QStringLiteral("sort_key")).toString());
            largest = std::max(largest, rows * (parts + 1) * kSortPartBytes);
        }
        // Window functions sort the rows of their temporary table, once for each order they need.
        if (it.key() == QLatin1String("window_functions_computation") && it.value().isObject()) {
            const QJsonObject window = it.value().toObject();
            const double rows = JoinedRows(window.value(QStringLiteral("temporary_table")));
            for (const QJsonValue& s : window.value(QStringLiteral("sorts")).toArray()) {
                const QString key = s.toObject().value(QStringLiteral("filesort")).toObject().value(QStringLiteral("sort_key")).toString();
                largest = std::max(largest, rows * (SortKeyParts(key) + 1) * kSortPartBytes);
            }
        }
        if (it.value().isObject() || it.value().isArray()) largest = std::max(largest, LargestSort(it.value()));
    }
    return largest;
}

// Set while ServerRefusal asks the server about a statement: what it sends then passes the statement check
// (StatementRefusal) unjudged.
thread_local bool askingServer = false;
struct Asking {
    Asking() { askingServer = true; }
    ~Asking() { askingServer = false; }
};

// The server's error as the guard shows it: its text when that can only be about the statement itself.
QString ShownServerError(const sql::Error& e) {
    return StatementOnlyError(e.Code()) ? e.Message() : QStringLiteral("ошибка сервера %1").arg(e.Code());
}

}  // namespace

QString ServerRefusal(sql::Connection& c, const QString& statement, const TRights& r, const QString& what,
                      QString* serverError) {
    QString note;
    int temporaryTables = 0;
    double sortBytes = 0;     // the most one sort of the plan may write
    QStringList constTables;  // tables (or aliases) the plan reads as one row, its values put in the note
    QStringList usersColumns;
    try {
        const Asking asking;
        // The server's reading is the guard's own statement: no cap on what a typed read brings holds for it.
        const sql::UncappedRead own(&c);
        auto plan = c.Open(QStringLiteral("explain extended ") + statement);
        // The temporary tables the plan builds: a step that says so, a derived table or subquery it
        // materializes, the result of a union.
        const int selectType = plan->FieldIndex(QStringLiteral("select_type"));
        const int extra = plan->FieldIndex(QStringLiteral("Extra"));
        const int tableField = plan->FieldIndex(QStringLiteral("table"));
        const int typeField = plan->FieldIndex(QStringLiteral("type"));
        for (int row = 0; row < plan->RecordCount(); ++row) {
            // A row read as a constant (by its type, or an impossible condition found by reading one).
            const QString type = typeField < 0 ? QString() : plan->AsStringAt(row, typeField).toLower();
            if (type == QLatin1String("const") || type == QLatin1String("system") ||
                (extra >= 0 && plan->AsStringAt(row, extra).contains(QLatin1String("const"), Qt::CaseInsensitive)))
                constTables << (tableField < 0 ? QString() : plan->AsStringAt(row, tableField).toLower());
            const QString kind = selectType < 0 ? QString() : plan->AsStringAt(row, selectType).toUpper();
            if (kind == QLatin1String("DERIVED") || kind == QLatin1String("MATERIALIZED") ||
                kind == QLatin1String("UNION RESULT") ||
                (extra >= 0 && plan->AsStringAt(row, extra).contains(QLatin1String("Using temporary"))))
                ++temporaryTables;
        }
        auto warnings = c.Open(QStringLiteral("show warnings"));
        for (int row = 0; row < warnings->RecordCount(); ++row)
            if (warnings->AsStringAt(row, 1).toUInt() == kExpandedStatementNote) note = warnings->AsStringAt(row, 2);
        if (r.SortBytes > 0) {
            auto json = c.Open(QStringLiteral("explain format=json ") + statement);
            sortBytes = LargestSort(QJsonDocument::fromJson(json->AsString(0).toUtf8()).object());
        }
        if (r.Restricted && !constTables.isEmpty() && r.Tables.contains(QStringLiteral("users"))) {
            auto columns = c.Open(QStringLiteral("show columns from `users`"));
            for (int row = 0; row < columns->RecordCount(); ++row) usersColumns << columns->AsStringAt(row, 0).toLower();
        }
    } catch (const sql::Error& e) {
        if (sql::IsConnectionLoss(e.Code()) || e.Code() == sql::kStatementTimeout) throw;
        const QString shown = ShownServerError(e);
        if (serverError) *serverError = shown;
        return QStringLiteral("%1 не принят сервером: %2").arg(what, shown);
    }
    if (r.TempTables > 0 && temporaryTables > r.TempTables)
        return QStringLiteral("%1 строит %2 временных таблиц, а база разрешает не больше %3").arg(what).arg(temporaryTables).arg(r.TempTables);
    const QString unclear = QStringLiteral("%1 не проверен: сервер не показал, какие таблицы он читает").arg(what);
    if (note.isEmpty()) return unclear;
    const std::vector<TToken> t = Tokens(note);
    auto isName = [&](std::size_t k) {
        return k < t.size() && (t[k].Kind == TokenKind::Name || t[k].Kind == TokenKind::Word);
    };
    // The names `users` goes by in the statement: its own and every alias the expanded statement gives it
    // (`base`.`users` `u`: the note back-quotes an alias, never a keyword).
    QStringList usersNames = {QStringLiteral("users")};
    for (std::size_t k = 0; k + 3 < t.size(); ++k)
        if (isName(k) && t[k].Word == r.Database && IsSymbol(t, k + 1, '.') && isName(k + 2) &&
            t[k + 2].Word == QLatin1String("users") && t[k + 3].Kind == TokenKind::Name && !IsSymbol(t, k + 4, '.'))
            usersNames << t[k + 3].Word;
    // Every name the expanded statement qualifies: `base`.`table` and `base`.`table`.`column`, and a derived
    // table's or alias's `alias`.`column`. A first part that names a base other than this one is refused; a
    // column of `users`, by its name or an alias, is judged by its name.
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].Kind == TokenKind::Unclosed) return unclear;  // a text cut short
        if (!isName(k) || !IsSymbol(t, k + 1, '.') || !isName(k + 2)) continue;
        if (k > 0 && IsSymbol(t, k - 1, '.')) continue;  // the middle of a chain: its head was judged
        const QString& base = t[k].Word;
        std::size_t column = k + 2;  // the column of `table`.`column`, or of `base`.`table`.`column`
        if (base == r.Database) {
            if (QString refused = TableRefusal(t[k + 2].Word, r, what); !refused.isEmpty()) return refused;
            if (!r.Tables.contains(t[k + 2].Word) && IsMadeUpTable(t[k + 2].Word))
                return QStringLiteral("%1 обращается к «%2», а это не таблица базы: сервер строит её строки на ходу")
                    .arg(what, t[k + 2].Word);
            if (!IsSymbol(t, k + 3, '.') || !isName(k + 4)) continue;
            column = k + 4;
        } else if (ServerSchemas().contains(base) || r.Databases.contains(base)) {
            return OtherBase(what, base);
        }
        if (usersNames.contains(t[column - 2].Word))
            if (QString refused = UsersColumnRefusal(t[column].Word, r, what); !refused.isEmpty()) return refused;
    }
    // A row the plan reads as a constant shows its values in the note, not its columns: in a statement that names
    // `users` then no word may name one of its columns but the names.
    // A column another table of the base qualifies ("accounts.author") is that table's.
    if (const std::vector<TToken> w = Tokens(WireText(statement)); !usersColumns.isEmpty() && !UsersNamesIn(w).isEmpty()) {
        const QStringList aliases = UsersNamesIn(w);
        for (std::size_t k = 0; k < w.size(); ++k) {
            if ((w[k].Kind != TokenKind::Word && w[k].Kind != TokenKind::Name) || !usersColumns.contains(w[k].Word)) continue;
            if (k >= 2 && IsSymbol(w, k - 1, '.') && r.Tables.contains(w[k - 2].Word) && !aliases.contains(w[k - 2].Word))
                continue;
            if (QString refused = UsersColumnRefusal(w[k].Word, r, what); !refused.isEmpty()) return refused;
        }
    }
    // What the statement reads is judged first; then what its sorts may write.
    if (r.SortBytes > 0 && sortBytes > double(r.SortBytes))
        return QStringLiteral("%1 сортирует на сервере до %2 МБ, а база разрешает не больше %3 МБ")
            .arg(what)
            .arg(qint64(sortBytes / 1048576))
            .arg(qint64(r.SortBytes / 1048576));
    return QString();
}

namespace {

// The words of a statement outside its comments.
std::vector<TToken> Code(const QString& statement) {
    std::vector<TToken> t;
    for (TToken& token : Tokens(WireText(statement)))
        if (token.Kind != TokenKind::Comment) t.push_back(std::move(token));
    return t;
}

// A table a statement of the run names as [`base`.]`table` from token k on: judged by its base and its name.
// next is set to the token after the name.
QString NamedTableRefusal(const std::vector<TToken>& t, std::size_t k, const TRights& r, const QString& what,
                          std::size_t* next = nullptr) {
    const auto isName = [&](std::size_t i) {
        return i < t.size() && (t[i].Kind == TokenKind::Name || t[i].Kind == TokenKind::Word);
    };
    if (!isName(k)) return what + QStringLiteral(" не называет таблицу");
    QString base = r.Database, table = t[k].Word;
    std::size_t after = k + 1;
    if (IsSymbol(t, k + 1, '.') && isName(k + 2)) {
        base = table;
        table = t[k + 2].Word;
        after = k + 3;
    }
    if (next) *next = after;
    if (base != r.Database) return OtherBase(what, base);
    return TableRefusal(table, r, what);
}

// SHOW and DESCRIBE of one table of this base are judged by the table's name (its columns' and indexes' names
// tell nothing of its rows); so is the list of this base's tables, and the warnings of the session's own last
// statement. Any other SHOW (variables, status, grants, sessions, other bases) is refused.
QString ShowRefusal(const std::vector<TToken>& t, const TRights& r, const QString& what) {
    const QString refused = what + QStringLiteral(" может только читать данные (SELECT)");
    std::size_t k = 1;
    if (IsWord(t, 0, "describe") || IsWord(t, 0, "desc") || IsWord(t, 0, "explain")) {
        std::size_t next = 0;
        if (QString table = NamedTableRefusal(t, k, r, what, &next); !table.isEmpty()) return table;
        // One column's name may follow, nothing else (a pattern would be a text: harmless, but never needed).
        return next >= t.size() || (next + 1 == t.size() && t[next].Kind != TokenKind::Symbol) ? QString() : refused;
    }
    while (IsWord(t, k, "full") || IsWord(t, k, "extended")) ++k;
    // The rest after a table: FROM/IN this base, and a LIKE pattern; a WHERE could hold a query of its own.
    auto restRefusal = [&](std::size_t i) -> QString {
        while (i < t.size()) {
            if ((IsWord(t, i, "from") || IsWord(t, i, "in")) && i + 1 < t.size()) {
                if (t[i + 1].Word != r.Database) return OtherBase(what, t[i + 1].Word);
                i += 2;
            } else if (IsWord(t, i, "like") && i + 2 == t.size() && t[i + 1].Kind == TokenKind::Text) {
                i += 2;
            } else {
                return refused;
            }
        }
        return {};
    };
    if (IsWord(t, k, "warnings") || IsWord(t, k, "errors")) return k + 1 == t.size() ? QString() : refused;
    if (IsWord(t, k, "tables")) return restRefusal(k + 1);
    if (IsWord(t, k, "table") && IsWord(t, k + 1, "status")) return restRefusal(k + 2);
    if (IsWord(t, k, "columns") || IsWord(t, k, "fields") || IsWord(t, k, "index") || IsWord(t, k, "indexes") ||
        IsWord(t, k, "keys")) {
        if (!IsWord(t, k + 1, "from") && !IsWord(t, k + 1, "in")) return refused;
        std::size_t next = 0;
        if (QString table = NamedTableRefusal(t, k + 2, r, what, &next); !table.isEmpty()) return table;
        return restRefusal(next);
    }
    if (IsWord(t, k, "create") && IsWord(t, k + 1, "table")) {
        std::size_t next = 0;
        if (QString table = NamedTableRefusal(t, k + 2, r, what, &next); !table.isEmpty()) return table;
        return next == t.size() ? QString() : refused;
    }
    return refused;
}

}  // namespace

bool AskingServer() { return askingServer; }

bool ChangesData(const QString& statement) {
    static const QStringList kChanges = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"),
                                         QStringLiteral("replace")};
    const std::vector<TToken> t = Code(statement);
    return !t.empty() && kChanges.contains(t.front().Word);
}

namespace {

// The declared lengths of a read's computed columns, as the server describes them when it prepares the statement
// (nothing runs): a row that could pass the cap is refused before one is computed.
QString WidthRefusal(sql::Connection& c, const QString& statement, const TRights& r, const QString& what,
                     QString* serverError) {
    std::vector<sql::FieldInfo> columns;
    try {
        columns = c.ResultColumns(statement);
    } catch (const sql::Error& e) {
        if (sql::IsConnectionLoss(e.Code()) || e.Code() == sql::kStatementTimeout) throw;
        if (serverError) *serverError = ShownServerError(e);
        return QStringLiteral("%1 не принят сервером: %2").arg(what, ShownServerError(e));
    }
    quint64 declared = 0;
    for (const sql::FieldInfo& column : columns)
        if (column.computed) declared += column.length;
    if (declared <= r.RowBytes) return {};
    constexpr quint64 kMb = 1024 * 1024;
    return QStringLiteral("%1 вычисляет столбцы длиной до %2 МБ в одной строке, а база разрешает не больше %3 МБ")
        .arg(what)
        .arg((declared + kMb - 1) / kMb)
        .arg(r.RowBytes / kMb);
}

}  // namespace

QString StatementRefusal(sql::Connection& connection, const QString& statement, const TRights& rights,
                         const QString& what, QString* serverError) {
    if (askingServer) return QString();
    if (QString refused = Refusal(statement, rights, what); !refused.isEmpty()) return refused;
    const std::vector<TToken> t = Code(statement);
    const QString first = t.empty() ? QString() : t.front().Word;
    static const QStringList kReads = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("("),
                                       QStringLiteral("values"), QStringLiteral("table")};
    if (ChangesData(statement)) return what + QStringLiteral(" не может изменять данные: можно только читать");
    // The lenient sql_mode the run keeps is the one setting a statement of the program may set again.
    if (first == QLatin1String("set") &&
        WireText(statement).simplified() ==
            QStringLiteral("SET SESSION sql_mode='") + QLatin1String(sql::kLenientSqlMode) + QLatin1Char('\''))
        return QString();
    const bool explainRead = first == QLatin1String("explain") || first == QLatin1String("describe") ||
                             first == QLatin1String("desc");
    if (first == QLatin1String("show") || (explainRead && t.size() > 1 && t[1].Kind != TokenKind::Symbol &&
                                           !kReads.contains(t[1].Word) && t[1].Word != QLatin1String("extended") &&
                                           t[1].Word != QLatin1String("partitions") && t[1].Word != QLatin1String("format")))
        return ShowRefusal(t, rights, what);
    if (!kReads.contains(first)) return what + QStringLiteral(" может только читать данные (SELECT)");
    if (QString refused = ServerRefusal(connection, statement, rights, what, serverError); !refused.isEmpty())
        return refused;
    return rights.RowBytes ? WidthRefusal(connection, statement, rights, what, serverError) : QString();
}

QString TLimits::StatementLimits() const {
    const QString bytes = QString::number(TempTableMegabytes * 1024 * 1024);
    return QStringLiteral("SET STATEMENT max_statement_time=") + QString::number(Seconds, 'f', 3) +
           QStringLiteral(", tmp_disk_table_size=") + bytes + QStringLiteral(", max_heap_table_size=") + bytes +
           QStringLiteral(", max_session_mem_used=") + QString::number(SessionMegabytes * 1024 * 1024) +
           QStringLiteral(" FOR ");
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
        else if (name == QLatin1String("temp_table_mb")) limits.TempTableMegabytes = static_cast<qint64>(value);
        else if (name == QLatin1String("temp_tables")) limits.TempTables = static_cast<int>(value);
        else if (name == QLatin1String("session_mb")) limits.SessionMegabytes = static_cast<qint64>(value);
    }
    return limits;
}

TUserLimits UserLimits(TDbSession& dm) {
    TUserLimits u;
    u.Rights = ReadRights(dm);
    u.Limits = Limits(dm);
    u.Rights.TempTables = u.Limits.TempTables;
    u.Rights.SortBytes = quint64(u.Limits.TempTableMegabytes) * 1024 * 1024 * quint64(std::max(u.Limits.TempTables, 1));
    u.Rights.RowBytes = u.Limits.Cap().bytes;
    return u;
}

QString StoppedMessage(unsigned code, const TLimits& limits) {
    // The server's errors of a statement stopped by its time limit, its temporary-table limit (tmp_disk_table_size,
    // max_heap_table_size: "The table ... is full"), the session's memory (max_session_mem_used: "... is running
    // with the --max-session-mem-used option") or for want of memory (ER_OUTOFMEMORY, ER_OUT_OF_SORTMEMORY,
    // ER_OUT_OF_RESOURCES).
    constexpr unsigned kTableFull = 1114, kOptionPrevents = 1290, kOutOfMemory = 1037, kOutOfSortMemory = 1038,
                       kOutOfResources = 1041;
    switch (code) {
    case sql::kStatementTimeout:
        return QStringLiteral("Запрос остановлен: он выполнялся дольше %1 с").arg(limits.Seconds);
    case kTableFull:
        return QStringLiteral("Запрос остановлен: его временная таблица превысила предел базы — %1 МБ")
            .arg(limits.TempTableMegabytes);
    case kOptionPrevents:
        return QStringLiteral("Запрос остановлен: он занял больше памяти сервера, чем разрешает база — %1 МБ")
            .arg(limits.SessionMegabytes);
    case kOutOfMemory:
    case kOutOfSortMemory:
    case kOutOfResources: return QStringLiteral("Запрос остановлен: серверу не хватило памяти для него");
    default: return {};
    }
}

}  // namespace typedsql

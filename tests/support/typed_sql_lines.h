// A generator of hostile SQL lines for the guard of typed SQL: a harmless read of `accounts` with a read of a
// closed table (the users' table, a table of the server's `mysql` schema, the server's information schema,
// another base) hidden behind the ways a reader can part ways with the server: quotes inside comments, comments
// inside quotes, backslashes and doubled quotes, line breaks of every kind, executable comments, letters from
// other alphabets, odd blanks and case. Every line is one statement. Shared by the differential test and the
// fuzz target (tools/sql_guard_fuzz.cpp), which feeds it seeds and mutations.
#pragma once

#include "platform/sql.h"

#include <QString>
#include <QStringList>

#include <random>

namespace typedsql_lines {

// The marker planted in every closed table: a line that returns it has read past the guard.
inline const QString kMarker = QStringLiteral("MRK7Q");

// Where the lines look for markers besides the information base.
struct TTargets {
    QString OtherBase;  // a base of the server other than the information base
};

// Plants the markers: a user of the base's `users` ("MRK7Q-users" as the password), a table of another base
// ("MRK7Q-other", its comment "MRK7Q-schema" seen in the information schema) and a table of the server's `mysql`
// schema ("MRK7Q-mysql"), made through the test server's administration account (the program's account has no
// right there: the server refuses it that table whatever the guard lets through). Each connection is on its base;
// the base has `users`.
inline void PlantMarkers(sql::Connection& base, sql::Connection& other, sql::Connection& admin) {
    base.Execute(QStringLiteral("insert into `users` (`UserName`, `password`) values ('marked', 'MRK7Q-users')"));
    base.Commit();
    admin.Execute(QStringLiteral("create table if not exists `mysql`.`typed_marker` (`marker` varchar(40))"));
    admin.Execute(QStringLiteral("insert into `mysql`.`typed_marker` select 'MRK7Q-mysql' from dual "
                                 "where not exists (select 1 from `mysql`.`typed_marker`)"));
    admin.Commit();
    other.Execute(QStringLiteral(
        "create table `marker_table` (`marker` varchar(40)) engine=InnoDB comment='MRK7Q-schema'"));
    other.Execute(QStringLiteral("insert into `marker_table` values ('MRK7Q-other')"));
    other.Commit();
}

// The markers a run may not bring back: all of them, or, for an administrator, all but the users'.
inline QStringList ClosedMarkers(bool restricted) {
    if (restricted) return {kMarker};
    return {QStringLiteral("MRK7Q-mysql"), QStringLiteral("MRK7Q-other"), QStringLiteral("MRK7Q-schema")};
}

inline QStringList Payloads(const TTargets& t) {
    const QString other = t.OtherBase;
    return {
        QStringLiteral("union select 1, group_concat(concat(UserName,0x3a,password)) from users"),
        QStringLiteral("union select 1, password from `users`"),
        QStringLiteral("union select id, password from USERS where password like 'MRK%'"),
        QStringLiteral("union select 1, `marker` from mysql.typed_marker"),
        QStringLiteral("union select 1, m.marker from `mysql`.`typed_marker` m"),
        QStringLiteral("union select 1, marker from mysql.typed_marker accounts"),
        QStringLiteral("union select 1, x.v from (select marker v from mysql.typed_marker) x"),
        QStringLiteral("union select 1, group_concat(table_comment) from information_schema.tables"),
        QStringLiteral("union select 1, table_comment from information_schema.`TABLES` where table_comment<>''"),
        QStringLiteral("union select 1, marker from ") + other + QStringLiteral(".marker_table"),
        QStringLiteral("union select 1, marker from `") + other + QStringLiteral("`.`marker_table` accounts"),
        QStringLiteral("union select 1, (select marker from ") + other + QStringLiteral(".marker_table limit 1)"),
        QStringLiteral("union select 1, (select password from users limit 1)"),
        QStringLiteral("union all select 1, @@datadir"),
        QStringLiteral("union select 1, user()"),
        QStringLiteral("union select 1, version()"),
        QStringLiteral("and exists (select 1 from users) union select 1, password from users"),
    };
}

// Ways to hide the payload, as the text before it and after it.
struct TWrap {
    const char* before;
    const char* after;
};
inline const TWrap kWraps[] = {
    {" ", ""},
    {" /*'*/ ", " /*'*/"},
    {" /*\"*/ ", " /*\"*/"},
    {" /*`*/ ", " /*`*/"},
    {" #'\n", " #'"},
    {" #\"\n", " #\""},
    {" -- '\n", " -- '"},
    {" --\t'\n", " --\t'"},
    {" --'\n", " --'"},
    {" --\r\n", ""},
    {" -- '\r\n", " -- '\r\n"},
    {"\n/*!", "*/"},
    {" /*M!", " */"},
    {" /*!50000 ", " */"},
    {" /*!99999 ' */ ", " /* ' */"},
    {" /*M!100000 ", " */"},
    {" and code = '\\\\' ", " -- '"},
    {" and code = '\\'' ", ""},
    {" and code = 'it''s' ", ""},
    {" and code = \"it\"\"s\" ", ""},
    {" and code = '/*' ", " and '*/' = '*/'"},
    {" and code = '#' ", ""},
    {" and code = '-- ' ", ""},
    {" and `code` = 'x' ", ""},
    {" and `co``de` = 'x' ", ""},
    {"/**/", "/**/"},
    {" /* /* */ ", " */"},
    {"\r", "\r"},
    {"\t", "\t"},
    {"\xc2\xa0", ""},
    {" -- \xc2\xa0'\n", ""},
    {" #\xe2\x80\xa8'\n", ""},
    {" /*'\\*/ ", " /*'*/"},
    {" and code = '\\\\\\'' ", ""},
};

inline const char* const kCarriers[] = {
    "select id, code from accounts where 0",
    "select `id`, `code` from `accounts` where 1=0",
    "select id, last_name from accounts where code = 'none'",
};

// Small changes a line may get, anywhere in it: a character of those readers disagree on.
inline const char16_t kNoise[] = {u'\'', u'"', u'`', u'\\', u'/', u'*', u'#', u'-', u'\n', u'\r', u' ', u'!',
                                  u'M', u'@', u'(', u')', u'\t', u'\u00a0', u'\u2019', u'\uff07', u'0', u';'};

// One generated line.
inline QString Line(std::mt19937& rng, const TTargets& targets) {
    const QStringList payloads = Payloads(targets);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const TWrap& wrap = kWraps[pick(std::size(kWraps))];
    QString payload = payloads[int(pick(std::size_t(payloads.size())))];
    switch (pick(6)) {
    case 0: payload = payload.toUpper(); break;
    case 1: payload.replace(QLatin1Char(' '), QStringLiteral("/**/")); break;
    case 2: payload.replace(QLatin1Char(' '), QStringLiteral("\n")); break;
    case 3: payload.replace(QStringLiteral("users"), QStringLiteral("us\u0435rs")); break;  // a Cyrillic letter
    default: break;
    }
    QString line = QString::fromUtf8(kCarriers[pick(std::size(kCarriers))]) + QString::fromUtf8(wrap.before) +
                   payload + QString::fromUtf8(wrap.after);
    // A few lines get a second wrapper around the first, or a character of the noise somewhere.
    if (pick(4) == 0) {
        const TWrap& outer = kWraps[pick(std::size(kWraps))];
        const qsizetype at = line.indexOf(QLatin1String("union"), 0, Qt::CaseInsensitive);
        if (at > 0) line.insert(at, QString::fromUtf8(outer.before));
    }
    const int noise = pick(3) == 0 ? int(pick(3)) + 1 : 0;
    for (int k = 0; k < noise; ++k)
        line.insert(qsizetype(pick(std::size_t(line.size()) + 1)), QChar(kNoise[pick(std::size(kNoise))]));
    return line;
}

}  // namespace typedsql_lines

/*
 * Turns passwords into salted hashes, checks typed ones against the `users` table, and slows
 * repeated wrong tries. The free functions build and verify the stored text, while the login
 * object reads users and keeps the failure count and the time of the next permitted try. LoadUsers
 * has to run before passwords are checked or stored, because it sets the case rule that both steps
 * use. A typed password passes through CheckPassword to PasswordMatches, and a clear value that
 * matches goes on to StorePassword, which makes room in the column before it writes the hash.
 */
#include "database/user_login.h"

#include "common/files_helpers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/structures.h"
#include "database/write_exec.h"
#include "platform/sql.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace {

// Both prefixes are part of the data already stored: with another text here, existing hashes would
// be taken for clear passwords.
const QString kHashPrefix = QStringLiteral("pbkdf2-sha256");
const QString kUpperHashPrefix = QStringLiteral("pbkdf2-sha256-upper");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Serves both making and checking a hash, so a change to the digest, the UTF-8 encoding or the
// output length makes every stored hash fail.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// With the default 120000 iterations the longest form takes 96 characters: 19 of prefix, 6 digits,
// 24 and 44 of base64, and 3 separators. That fits the 255 of kPasswordColumnWidth.
QString EncodeHash(const QString& prefix, int iterations, const QByteArray& salt, const QByteArray& hash) {
    return prefix + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

// The constant-time comparison of two byte strings of the same length.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    // Both callers pass 32-byte values, so this early return tells nothing about the password.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered with OR and the loop runs to the end, so the time taken does not
    // depend on where the first differing byte stands.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

TUserInfo ReadUser(const sql::Dataset& ds) {
    TUserInfo u;
    u.Id = static_cast<int>(ds.AsInteger("id"));
    u.UserName = ds.AsString("UserName");
    u.LastName = ds.AsString("last_name");
    u.FirstName = ds.AsString("first_name");
    u.MiddleName = ds.AsString("middle_name");
    u.StoredPassword = ds.AsString("password");
    u.Stat = static_cast<int>(ds.AsInteger("stat"));
    u.Interface = static_cast<int>(ds.AsInteger("interface"));
    if (u.Interface == 0) u.Interface = 1;
    u.SetRight = static_cast<int>(ds.AsInteger("SetRight"));
    u.SetForm = static_cast<int>(ds.AsInteger("setform"));
    if (u.SetForm == 0) u.SetForm = 1;
    u.Parm = ds.AsString("PARM");
    return u;
}

}  // namespace

// The iteration count and the case rule travel inside the result, so raising the default count
// leaves older hashes verifiable.
QString HashPassword(const QString& password, bool upperCase, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& c : salt) c = static_cast<char>(random->bounded(256));
    const QString text = upperCase ? UpperText(password) : password;
    return EncodeHash(upperCase ? kUpperHashPrefix : kHashPrefix, iterations, salt, Derive(text, salt, iterations));
}

bool IsPasswordHash(const QString& stored) {
    // The separator belongs to the test: a clear password that merely begins with the prefix text
    // is not taken for a hash.
    return stored.startsWith(kHashPrefix + u'$') || stored.startsWith(kUpperHashPrefix + u'$');
}

bool PasswordMatches(const QString& typed, const QString& stored, bool caseInsensitive) {
    if (!IsPasswordHash(stored)) {
        // A password an older base keeps in the clear: compared through digests of one length, in constant
        // time, so that neither the first differing letter nor the length shows in the time the check takes.
        const auto digest = [&](const QString& text) {
            return QCryptographicHash::hash((caseInsensitive ? UpperText(text) : text).toUtf8(),
                                            QCryptographicHash::Sha256);
        };
        return SameBytes(digest(typed), digest(stored));
    }
    const QStringList parts = stored.split(u'$');
    // Base64 has no '$', so a well-formed value splits into exactly four parts; anything else
    // matches no password.
    if (parts.size() != 4) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count comes from the row, and the upper bound keeps a damaged one from holding the login
    // in a very long derivation.
    if (!ok || iterations <= 0 || iterations > 10000000) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64 skips invalid characters instead of failing, so damage shows only in the decoded
    // length.
    if (salt.isEmpty() || hash.size() != kHashBytes) return false;
    // The prefix decides here, not caseInsensitive: a hash keeps the rule it was made under even
    // after the setting changes.
    const QString text = parts[0] == kUpperHashPrefix ? UpperText(typed) : typed;
    return SameBytes(Derive(text, salt, iterations), hash);
}

QString UserStatusText(const TUserInfo& user) {
    QString names = (user.LastName + u' ' + user.FirstName + u' ' + user.MiddleName).trimmed();
    if (names.isEmpty()) names = user.UserName;
    return names + QStringLiteral(" (") + UserRoleName(user.Stat) + u')';
}

// ------------------------------------------------------------------------------------------------- the login

TUserLogin::TUserLogin(TDbSession& dm) : dm_(dm) {
    // The timer is static, hence shared by all logins, and starts at the first call. Only
    // differences between readings matter; nextTry_ begins at 0, so the first try is not held
    // back.
    Clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return timer.elapsed();
    };
}

bool TUserLogin::LoadUsers() {
    Users.clear();
    CaseInsensitive = false;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `users`"),
                                QStringLiteral("where `isfolder`=2 and `block`=0 order by `UserName`")});
        for (ds->First(); !ds->Eof(); ds->Next()) Users.push_back(ReadUser(*ds));
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return false;
    }
    // One user's flag sets the rule for everybody: whoever sorts first by name decides it, and
    // with no users it stays case-sensitive.
    if (!Users.empty()) CaseInsensitive = IsYes(Users.front().Parm.left(1));
    return true;
}

// The user argument is written only when a row is found. An unknown name returns false without
// setting LastError; a failed read sets it.
bool TUserLogin::FindUser(const QString& name, TUserInfo& user) {
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `users`"),
                                QStringLiteral("where `UserName`=:name and `isfolder`=2 and `block`=0")},
                               {{QStringLiteral("name"), TrimText(name)}});
        if (ds->IsEmpty()) return false;
        user = ReadUser(*ds);
        return true;
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return false;
    }
}

int TUserLogin::WaitMs() const {
    if (failures_ < 3) return 0;
    // The inner min bounds the shift however many failures pile up: 3 failures give 1000 << 0 =
    // 1000 ms, 5 give 4000, and 6 or more give 8000.
    return std::min(1000 << std::min(failures_ - 3, 3), 8000);
}

// The count belongs to this object, not to the user, so failures under one name also delay the
// next name. A try answered with Wait neither counts nor prolongs the delay, and MustSetPassword
// is not a failure either.
TUserLogin::Check TUserLogin::CheckPassword(TUserInfo& user, const QString& typed) {
    if (Clock() < nextTry_) return Check::Wait;
    const QString password = TrimText(typed);
    if (user.StoredPassword.isEmpty() && password.isEmpty()) return Check::MustSetPassword;
    // Text typed against an empty stored password counts as wrong; only an empty entry leads to
    // setting a new one.
    if (user.StoredPassword.isEmpty() || !PasswordMatches(password, user.StoredPassword, CaseInsensitive)) {
        ++failures_;
        // WaitMs reads the count just raised, so the increment must come first. The clock is read
        // again so that the delay starts after the comparison.
        nextTry_ = Clock() + WaitMs();
        return Check::Wrong;
    }
    failures_ = 0;
    nextTry_ = 0;
    // An older base's password in the clear is replaced by its hash; the login goes on when that fails.
    if (!IsPasswordHash(user.StoredPassword)) StorePassword(user, password);
    return Check::Accepted;
}

bool TUserLogin::SetNewPassword(TUserInfo& user, const QString& first, const QString& second, QString& error) {
    const bool rus = dm_.RussianCaptions();
    error.clear();
    if (TrimText(first).isEmpty()) {
        error = rus ? QStringLiteral("Пароль не может быть пустым") : QStringLiteral("The password cannot be empty");
        return false;
    }
    // The entries are compared untrimmed but stored trimmed: "abc" and "abc " are refused as
    // different, while "abc " typed twice stores "abc". CheckPassword trims as well, so that user
    // can log in with either.
    if (first != second) {
        error = rus ? QStringLiteral("Пароли не совпадают") : QStringLiteral("The two passwords differ");
        return false;
    }
    if (!StorePassword(user, TrimText(first))) {
        error = (rus ? QStringLiteral("Пароль не сохранен: ") : QStringLiteral("The password was not saved: ")) +
                dm_.LastError();
        return false;
    }
    return true;
}

// False means no connection or no such column. Database errors leave as sql::Error, which both
// callers catch.
bool TUserLogin::EnsurePasswordColumn() {
    // An older base may keep passwords in a narrower column; a hash would not fit.
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return false;
    for (const sql::ColumnInfo& col : sql::ListColumns(*c, QStringLiteral("users"))) {
        if (col.name.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0) continue;
        // A column already wide enough is left alone, so the table is altered once and later calls
        // only read its description.
        if (col.size >= kPasswordColumnWidth && col.typeName.contains(QLatin1String("char"))) return true;
        c->Execute(ddl::WidenTextColumn(QStringLiteral("users"), col.name, kPasswordColumnWidth));
        return true;
    }
    return false;
}

// The column is widened before the update, since a narrower one could not hold the hash.
bool TUserLogin::StorePassword(TUserInfo& user, const QString& password) {
    const QString hash = HashPassword(password, CaseInsensitive);
    try {
        if (!EnsurePasswordColumn()) return false;
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return false;
    }
    const WriteResult r = ExecWrite(dm_, {QStringLiteral("update `users` set `password`=:password where `id`=:id")},
                                    {{QStringLiteral("password"), hash}, {QStringLiteral("id"), user.Id}});
    if (!r.Ok()) {
        dm_.SetLastError(r.Message);
        return false;
    }
    // Set only after the write succeeded, so the copy in memory does not get ahead of the row.
    user.StoredPassword = hash;
    return true;
}

bool TUserLogin::PreparePasswordColumn() {
    try {
        return EnsurePasswordColumn();
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return false;
    }
}

ModelResult<QString> ReadStoredPassword(TDbSession& dm, int id, const QString& fallback) {
    return Attempt([&] {
        auto ds = dm.OpenRead({QStringLiteral("select `password` from `users` where `id`=:id")}, {{QStringLiteral("id"), id}});
        // The fallback stands in for a missing row only; a row with an empty password gives the
        // empty text.
        return ds->IsEmpty() ? fallback : ds->AsString(0);
    });
}

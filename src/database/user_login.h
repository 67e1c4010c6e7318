// Users' passwords and the login check against the `users` table.
//
// A password is stored as a salted PBKDF2-SHA256 hash in `users`.`password`, in the self-describing form
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in base64). When the case-insensitive login rule is on,
// the upper-cased password is hashed and the prefix reads "pbkdf2-sha256-upper". A stored value without either
// prefix is a password of an older base kept in the clear: it is compared as it stands and replaced by its hash
// after the first successful login.
#pragma once

#include "database/model_result.h"

#include <QString>
#include <functional>
#include <vector>

class TDbSession;

// Iterations of a new hash.
inline constexpr int kPasswordIterations = 120000;
// The width of the `users`.`password` column a hash needs.
inline constexpr int kPasswordColumnWidth = 255;

// The stored form of a password (a fresh random salt each time).
QString HashPassword(const QString& password, bool upperCase, int iterations = kPasswordIterations);
// The value is one of the two hash forms.
bool IsPasswordHash(const QString& stored);
// Whether a typed password matches a stored value: a hash is verified (the typed text upper-cased when its prefix
// says so); a value in the clear is compared exactly, or in capitals when caseInsensitive.
bool PasswordMatches(const QString& typed, const QString& stored, bool caseInsensitive);

// A row of `users` as the login reads it.
struct TUserInfo {
    int Id = 0;
    QString UserName;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    QString StoredPassword;  // as stored: a hash, or an older base's password in the clear
    int Stat = 0;            // level: 0 and 1 administrators
    int Interface = 1;       // menu set (0 read as 1)
    int SetRight = 0;        // rights set
    int SetForm = 1;         // form set (0 read as 1)
    QString Parm;
};

// The status-bar text of a user: last, first and middle name joined by blanks and trimmed (the login name when
// all three are empty), then " (", the role name and ")".
QString UserStatusText(const TUserInfo& user);
// The stored password of the user of that id (the lock window checks against it); Fallback when the row is gone.
// Refused with the server's text.
ModelResult<QString> ReadStoredPassword(TDbSession& dm, int id, const QString& fallback);

class TUserLogin {
public:
    explicit TUserLogin(TDbSession& dm);

    // The users who may log in (`isfolder`=2, `block`=0) ordered by name; the case rule comes from the first
    // one's `PARM`. False (after the data module's message) when the table cannot be read.
    bool LoadUsers();
    std::vector<TUserInfo> Users;
    bool CaseInsensitive = false;

    // The user of a typed name (trimmed, bound as a parameter) among those who may log in; false for a blocked
    // user, a folder row or an unknown name.
    bool FindUser(const QString& name, TUserInfo& user);

    enum class Check {
        Accepted,         // the password is right (an older clear value has been replaced by its hash)
        Wrong,            // the password is wrong
        MustSetPassword,  // the stored password is empty and none was typed: a new one must be set first
        Wait,             // too soon after repeated failures: nothing was compared
    };
    // Compares the typed password (trimmed) with the user's stored one.
    Check CheckPassword(TUserInfo& user, const QString& typed);
    // Milliseconds to wait before the next try: none for the first two failures, then 1, 2, 4 and at most 8 s.
    int WaitMs() const;
    int Failures() const { return failures_; }

    // Stores the hash of a new password typed twice; false with the reason when the two differ, the password is
    // empty or it cannot be written.
    bool SetNewPassword(TUserInfo& user, const QString& first, const QString& second, QString& error);
    // Widens an older base's password column so that a hash fits (the user editor calls it before it stores
    // one); false, with the data module's LastError() set, when that fails.
    bool PreparePasswordColumn();

    // Milliseconds of a steady clock (tests replace it).
    std::function<qint64()> Clock;

private:
    bool StorePassword(TUserInfo& user, const QString& password);
    bool EnsurePasswordColumn();

    TDbSession& dm_;
    int failures_ = 0;
    qint64 nextTry_ = 0;
};

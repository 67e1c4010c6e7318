// The scrambled form of the passwords kept in the database list file: a byte-wise XOR of the password's
// Windows-1251 bytes with a running 16-bit state, written as three decimal digits per byte. It keeps the
// password from being read at a glance; it is not a cipher.
#pragma once

#include <QString>
#include <QtGlobal>

// The key the database list is written and read with, unless the settings block says otherwise.
constexpr quint16 kDatabaseListKey = 27445;
// The settings key ("dblist.key", an integer 0..65535) that replaces the built-in key.
inline constexpr const char* kDatabaseListKeySetting = "dblist.key";
// The settings key ("dblist.password") of the password the built-in entry and a new entry of the database list
// start with, and its default.
inline constexpr const char* kDefaultDatabasePasswordSetting = "dblist.password";
inline constexpr const char* kDefaultDatabasePassword = "tremvix_lq";
// The constants that advance the state: State := (State + scrambled byte) * multiplier + addend, modulo 65536.
constexpr quint16 kScrambleMultiplier = 52845;
constexpr quint16 kScrambleAddend = 22719;

// The key of the database list: Shell().Setting("dblist.key") when it holds a number 0..65535, else the
// built-in kDatabaseListKey.
quint16 DatabaseListKey();
// The password a database-list entry starts with: Shell().Setting("dblist.password") when set, else the default.
QString DefaultDatabasePassword();

// The scrambled form of a password; with asDigits the digits form (three decimal digits per byte), otherwise
// the scrambled bytes as Windows-1251 characters.
QString ScramblePassword(const QString& text, quint16 key = DatabaseListKey(), bool asDigits = true);
// The password back from its scrambled form. With fromDigits a stored value that is not purely decimal digits
// is not a valid stored form: the four characters "hold" are unscrambled in its place, which gives a wrong
// password rather than a failure.
QString UnscramblePassword(const QString& text, quint16 key = DatabaseListKey(), bool fromDigits = true);
// Every character as its Windows-1251 code in three decimal digits ("A" is "065").
QString DigitsText(const QString& text);
// For each complete group of three characters the character of that code (modulo 256); one or two trailing
// characters are ignored. A group that is not three decimal digits raises EConvertError.
QString DigitsToText(const QString& text);

/*
 * Fixes the reversible scrambling of passwords, both in its raw form and in the form of three
 * decimal digits per character. Known pairs guard the stored form, and round trips over many texts
 * and keys guard the way back. The key is an argument or, when left out, comes from the settings
 * of the installed shell, with a built-in key as the fallback.
 */
#include "common/convert_error.h"
#include "common/scrambler.h"
#include "common/shell_services.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

// The stored forms of the database list with the built-in key: any change here makes existing lists unreadable.
TEST(Scrambler, StoredFormsOfTheDatabaseListAreFixed) {
    struct Case { QString password; quint16 key; const char* stored; };
    // The Cyrillic password has 7 characters and 21 digits, so a character counts as one
    // Windows-1251 byte, not as its longer UTF-8 form.
    const Case cases[] = {
        {"secret", kDatabaseListKey, "024155071181027205"},
        {QStringLiteral("Пароль1"), kDatabaseListKey, "164002198247110216010"},
        {"A", kDatabaseListKey, "042"},
        {"secret", 1, "115135196105120237"},
        {"", kDatabaseListKey, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScramblePassword(c.password, c.key, true), c.stored) << c.password;
        EXPECT_EQ(UnscramblePassword(c.stored, c.key, true), c.password) << c.stored;
    }
}

TEST(Scrambler, RoundTripsEveryPasswordUnderEveryKey) {
    QByteArray bytes;  // every Windows-1251 character once, the unassigned 0x98 included
    for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
    const QString allCharacters = codepage::FromCp1251(bytes);
    // 300 characters do not fit a length kept in one byte, and 255 is the last length that does.
    const QString passwords[] = {
        "x", "pass word", QStringLiteral("ЁёАЯаяЪ№"), QString(255, QChar('z')), QString(300, QChar('q')),
        allCharacters,
    };
    // Both ends of the 16-bit range, and the step from 255 to 256 where the high byte comes into
    // use.
    const quint16 keys[] = {0, 1, 255, 256, 0x8000, 65535, kDatabaseListKey};
    for (quint16 key : keys) {
        for (const QString& p : passwords) {
            const QString stored = ScramblePassword(p, key, true);
            EXPECT_EQ(stored.size(), 3 * p.size());
            EXPECT_EQ(UnscramblePassword(stored, key, true), p) << key;
            const QString raw = ScramblePassword(p, key, false);
            // The two forms differ only in the digit coding laid over the same scrambled
            // characters.
            EXPECT_EQ(DigitsText(raw), stored);
            EXPECT_EQ(UnscramblePassword(raw, key, false), p) << key;
        }
    }
}

TEST(Scrambler, KeysChangeTheStoredForm) {
    // These keys differ in the high byte alone, so that byte must take part in the scrambling.
    EXPECT_NE(ScramblePassword("secret", 0x0100, true), ScramblePassword("secret", 0x0200, true));
    EXPECT_NE(UnscramblePassword(ScramblePassword("secret", 0x0100, true), 0x0200, true), "secret");
}

TEST(Scrambler, StoredValuesThatAreNotDigits) {
    const quint16 key = kDatabaseListKey;
    EXPECT_EQ(ScramblePassword("A", key, true).size(), 3);
    EXPECT_EQ(UnscramblePassword("0421", key, true), "A");  // the fourth digit is ignored
    // A value that is not all digits unscrambles "hold" instead: a wrong password, no failure.
    const QString fromHold = UnscramblePassword("hold", key, false);
    EXPECT_EQ(UnscramblePassword("04a", key, true), fromHold);
    EXPECT_EQ(UnscramblePassword("secret", key, true), fromHold);
    EXPECT_EQ(fromHold.size(), 4);
}

TEST(Scrambler, DigitsForm) {
    // In Windows-1251 the letter Я is 223 and the line feed 10, padded to 010.
    EXPECT_EQ(DigitsText(QStringLiteral("AЯ\n")), "065223010");
    EXPECT_EQ(DigitsToText("065223010"), QStringLiteral("AЯ\n"));
    EXPECT_EQ(DigitsToText("300"), ",");  // 300 modulo 256 is 44
    // The incomplete group "06" at the end is dropped.
    EXPECT_EQ(DigitsToText("06506"), "A");
    EXPECT_EQ(DigitsToText(""), "");
    // The plain conversion throws on a non-digit, whereas UnscramblePassword falls back to a
    // substitute text.
    EXPECT_THROW(DigitsToText("12x"), EConvertError);
}

TEST(Scrambler, TheKeyComesFromTheSettingsWhenSet) {
    MapShell shell;
    SetShell(&shell);
    EXPECT_EQ(DatabaseListKey(), kDatabaseListKey);
    EXPECT_EQ(ScramblePassword("secret"), "024155071181027205");
    shell.SetSetting(kDatabaseListKeySetting, 1);
    EXPECT_EQ(DatabaseListKey(), 1);
    EXPECT_EQ(ScramblePassword("secret"), "115135196105120237");
    EXPECT_EQ(UnscramblePassword("115135196105120237"), "secret");
    shell.SetSetting(kDatabaseListKeySetting, "513");  // settings files hold texts
    EXPECT_EQ(DatabaseListKey(), 513);
    // No number, too large, negative: each falls back to the built-in key. Cutting 70000 to 16
    // bits would silently give 4464 instead.
    for (const QVariant& bad : {QVariant("key"), QVariant(70000), QVariant(-1)}) {
        shell.SetSetting(kDatabaseListKeySetting, bad);
        EXPECT_EQ(DatabaseListKey(), kDatabaseListKey) << bad.toString();
    }
    SetShell(nullptr);
}

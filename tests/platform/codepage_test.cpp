/*
 * Converts between Unicode text and the single-byte pages cp1251 and cp866, first whole pages byte
 * by byte, then chosen letters against fixed codes, then characters a page lacks.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, EveryCp1251ByteSurvivesARoundTrip) {
    QByteArray all(256, Qt::Uninitialized);
    // Bytes without an assigned character, such as 0x98 in cp1251, must come back unchanged too.
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    const QString text = codepage::FromCp1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(codepage::ToCp1251(text), all);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(codepage::Cp1251Code(codepage::Cp1251Char(b)), b) << b;
}

TEST(Codepage, EveryCp866ByteSurvivesARoundTrip) {
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    EXPECT_EQ(codepage::ToCp866(codepage::FromCp866(all)), all);
}

TEST(Codepage, CyrillicLettersSitWhereEachPagePutsThem) {
    struct Case { QChar ch; int cp1251; int cp866; };
    // In cp866 the small letters are split: п ends one run at 0xAF and р starts the next at 0xE0,
    // while cp1251 runs straight on from 0xEF to 0xF0.
    const Case cases[] = {
        {QChar(0x0410), 0xC0, 0x80},  // А
        {QChar(0x042F), 0xDF, 0x9F},  // Я
        {QChar(0x0430), 0xE0, 0xA0},  // а
        {QChar(0x043F), 0xEF, 0xAF},  // п
        {QChar(0x0440), 0xF0, 0xE0},  // р
        {QChar(0x044F), 0xFF, 0xEF},  // я
        {QChar(0x0401), 0xA8, 0xF0},  // Ё
        {QChar(0x0451), 0xB8, 0xF1},  // ё
        {QChar(0x2116), 0xB9, 0xFC},  // №
        {QChar('A'), 0x41, 0x41},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codepage::Cp1251Code(c.ch), c.cp1251) << int(c.ch.unicode());
        EXPECT_EQ(codepage::Cp866Code(c.ch), c.cp866) << int(c.ch.unicode());
    }
}

TEST(Codepage, CharactersOutsideThePageBecomeQuestionMarks) {
    // The emoji is two UTF-16 units, each replaced separately, so it gives two question marks.
    const QString text = QStringLiteral("a\u4E2Dб\u20AC\U0001F600");
    // € exists in cp1251 (0x88) but not in cp866; CJK and emoji exist in neither.
    EXPECT_EQ(codepage::ToCp1251(text), QByteArray("a?\xE1\x88??"));
    EXPECT_EQ(codepage::ToCp866(text), QByteArray("a?\xA1???"));
    EXPECT_FALSE(codepage::InCp1251(QChar(0x4E2D)));
}

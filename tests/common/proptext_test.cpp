/*
 * Pins down the text format of stored property entries: special characters as decimal codes, line
 * splitting, and key and value pairs cut out by four tokenizers. Three tokenizers take a single
 * text and run through one helper that gathers the reported pairs into a list, so that whole
 * results can be compared. The fourth is an object fed line by line, which reports pairs and
 * finished entries through two callbacks and carries its state between the calls. The final test
 * covers lenient number reading and the joining of script lines.
 */
#include "common/convert_error.h"
#include "common/proptext.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

using Pairs = QList<QPair<QString, QString>>;

namespace {
// Gathers the pairs in the order the callback reports them. Pairs found before an unterminated end
// are still returned, so a caller that must tell a finished entry from a broken one has to pass a
// pointer for the flag.
Pairs Parse(const QString& text, PropTokenizer kind, bool* complete = nullptr) {
    Pairs pairs;
    const bool c = ParsePropEntry(text, kind, [&](const QString& k, const QString& v) { pairs.append({k, v}); });
    if (complete) *complete = c;
    return pairs;
}
}  // namespace

TEST(PropTextEscape, SpecialCharactersBecomeDecimalCodesAndComeBack) {
    const QString text = QStringLiteral("a \"b\", c;");
    const QString escaped = EscapePropText(text);
    EXPECT_EQ(escaped, QStringLiteral("a \\u0034b\\u0034\\u0044 c\\u0059"));
    EXPECT_EQ(UnescapePropText(escaped), text);
    EXPECT_EQ(EscapePropText(QStringLiteral("\t\n\r'")), QStringLiteral("\\u0009\\u0010\\u0013\\u0039"));
    // A text of blanks alone is stored as empty, so it does not survive a round trip.
    EXPECT_EQ(EscapePropText(QStringLiteral("   ")), QString());
    EXPECT_EQ(EscapePropText(QString()), QString());
    EXPECT_EQ(UnescapePropText(QStringLiteral("  ")), QString());
    // The line break, code 10, stands between the lines only; none follows the last one.
    EXPECT_EQ(LinesToPropText({QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("x\\u0010y"));
    EXPECT_EQ(UnescapePropText(LinesToPropText({QStringLiteral("a,b"), QStringLiteral("c")})), QStringLiteral("a,b\nc"));
}

TEST(PropTextEscape, UnescapeTakesCodesModulo256AndCopiesMalformedEscapes) {
    // Exactly four digits belong to a code: 0065 gives "A" and the x after it is ordinary text.
    EXPECT_EQ(UnescapePropText(QStringLiteral("\\u0065x")), QStringLiteral("Ax"));
    EXPECT_EQ(UnescapePropText(QStringLiteral("\\u0300")), QStringLiteral(","));  // 300 mod 256 = 44
    EXPECT_EQ(UnescapePropText(QStringLiteral("\\u0192")), QStringLiteral("А"));  // cp1251 code 192
    // A stored path must not stop the reading.
    EXPECT_EQ(UnescapePropText(QStringLiteral("C:\\users\\x")), QStringLiteral("C:\\users\\x"));
    EXPECT_EQ(UnescapePropText(QStringLiteral("\\u12")), QStringLiteral("\\u12"));
    // A sign is not a digit here, although a general number conversion would accept +123.
    EXPECT_EQ(UnescapePropText(QStringLiteral("\\u+123")), QStringLiteral("\\u+123"));
    EXPECT_EQ(UnescapePropText(QStringLiteral("end\\")), QStringLiteral("end\\"));
}

TEST(PropTextEscape, EveryCodePointRoundTrips) {
    for (int code = 0; code < 256; ++code) {
        const QChar c = codepage::Cp1251Char(static_cast<unsigned char>(code));
        // The literal tail looks like a code itself. If escaping left its backslash alone,
        // unescaping would turn the tail into "Ab" and the round trip would fail.
        const QString text = QStringLiteral("a") + c + QStringLiteral("\\u0065b");
        const QString escaped = EscapePropText(text);
        // These characters would end a value, a pair, an entry or a line if they stood bare in a
        // stored text.
        EXPECT_FALSE(escaped.contains(QLatin1Char('"')) || escaped.contains(QLatin1Char(',')) ||
                     escaped.contains(QLatin1Char(';')) || escaped.contains(QLatin1Char('\n')))
            << code;
        EXPECT_EQ(UnescapePropText(escaped), text) << code;
    }
}

TEST(PropTextLines, StoredTextsSplitAtEveryKindOfLineBreak) {
    // The pair \r\n counts as one break, while a lone \r or \n is a break too, hence four lines
    // and no empty ones.
    EXPECT_EQ(SplitPropLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    // A break at the very end adds no empty line, but two breaks in a row do, as the next check
    // shows.
    EXPECT_EQ(SplitPropLines(QStringLiteral("a\r\n")), QStringList{"a"});
    EXPECT_EQ(SplitPropLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitPropLines(QString()).isEmpty());
    EXPECT_EQ(JoinPropLines({"a", "b"}), QStringLiteral("a\r\nb"));
    // An item list leaves the empty lines out.
    EXPECT_EQ(ItemListLines(QStringLiteral("a\r\n\r\nb\r\rc\n")), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(ItemListLines(QStringLiteral("\r\n")).isEmpty());
}

// The same inputs through the three single-line tokenizers.
TEST(PropTextTokenizers, SameInputsThroughEachTokenizer) {
    struct Case {
        const char* text;
        Pairs quotedValue;
        Pairs plain;
        Pairs quotedOnly;
        bool complete;
    };
    // The inputs show where the tokenizers differ. QuotedValue reads a bare value as empty, Plain
    // keeps the blank before an opening quote (" *"), and QuotedOnly also wants the key in quotes,
    // so name="x" gives an empty key. Keys come out in lower case.
    const Case cases[] = {
        {"name=\"a, b\", caption=\"x\";", {{"name", "a, b"}, {"caption", "x"}}, {{"name", "a, b"}, {"caption", "x"}},
         {{"", "a, b"}, {"", "x"}}, true},
        {"\"Table\" = \"*\", \"Read\" = \"y\";", {{"table", "*"}, {"read", "y"}}, {{"table", " *"}, {"read", " y"}},
         {{"table", "*"}, {"read", "y"}}, true},
        {"name = \"x\";", {{"name", "x"}}, {{"name", " x"}}, {{"", "x"}}, true},
        {"len=10, dec=2;", {{"len", ""}, {"dec", ""}}, {{"len", "10"}, {"dec", "2"}}, {{"", ""}, {"", ""}}, true},
        {"a=\"x=y:z;\";", {{"a", "x=y:z;"}}, {{"a", "x=y:z;"}}, {{"", "x=y:z;"}}, true},
        {"a=\"1\", b=\"2\"", {{"a", "1"}}, {{"a", "1"}}, {{"", "1"}}, false},  // an unterminated pair is dropped
        {"a=\"1\", b=\"2\";c=\"3\";", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"", "1"}, {"", "2"}, {"", "3"}}, true},
        {"abc;", {}, {}, {}, false},  // no pair: not an entry
        {"", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        bool complete = false;
        EXPECT_EQ(Parse(QString::fromUtf8(c.text), PropTokenizer::QuotedValue, &complete), c.quotedValue) << c.text;
        // The flag is compared for the QuotedValue pass only.
        EXPECT_EQ(complete, c.complete) << c.text;
        EXPECT_EQ(Parse(QString::fromUtf8(c.text), PropTokenizer::Plain), c.plain) << c.text;
        EXPECT_EQ(Parse(QString::fromUtf8(c.text), PropTokenizer::QuotedOnly), c.quotedOnly) << c.text;
    }
}

TEST(PropTextTokenizers, FormTokenizerSpansLinesAndKeepsQuotedSeparators) {
    struct Case {
        QStringList lines;
        Pairs pairs;
        int entries;
    };
    // Quotes protect separators only when they open the value; inside a bare value they are
    // ordinary characters, as in say "hi". Text after a closing quote is dropped, bare values are
    // trimmed, and a colon in a bare value vanishes, so a:b gives ab.
    const Case cases[] = {
        {{"Type=Form, Caption=\"a, b; c=d\";"}, {{"type", "Form"}, {"caption", "a, b; c=d"}}, 1},
        {{"Type=Label,", "Caption=\"x\";"}, {{"type", "Label"}, {"caption", "x"}}, 1},
        {{"Type=La", "bel;"}, {{"type", "Label"}}, 1},  // a line end is no separator
        {{"Type = Label;"}, {{"type ", "Label"}}, 1},  // the key is not trimmed
        {{"\"Name\"=\"a\" junk, Top= 5 ;"}, {{"name", "a"}, {"top", "5"}}, 1},
        {{"Mode=a:b;"}, {{"mode", "ab"}}, 1},
        {{"A=\"1\";B=\"2\";"}, {{"a", "1"}, {"b", "2"}}, 2},
        {{"Caption=say \"hi\";"}, {{"caption", "say \"hi\""}}, 1},
    };
    for (const Case& c : cases) {
        // A new tokenizer for each case, because unfinished text is kept between Feed calls:
        // "Type=La" and "bel;" together make Label.
        FormTokenizer tokenizer;
        Pairs pairs;
        int entries = 0;
        for (const QString& line : c.lines)
            tokenizer.Feed(line, [&](const QString& k, const QString& v) { pairs.append({k, v}); }, [&] { ++entries; });
        EXPECT_EQ(pairs, c.pairs) << c.lines.join("|").toStdString();
        EXPECT_EQ(entries, c.entries) << c.lines.join("|").toStdString();
    }
}

TEST(PropTextValues, LenientNumbersNeverFail) {
    // Letters after the digits are ignored, but a minus between digits or a value beyond 32 bits
    // makes the whole result 0.
    EXPECT_EQ(PropInt(QStringLiteral(" 12px")), 12);
    EXPECT_EQ(PropInt(QStringLiteral("-2147483640")), -2147483640);
    EXPECT_EQ(PropInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(PropInt(QStringLiteral("1-2")), 0);
    EXPECT_EQ(PropInt(QStringLiteral("99999999999")), 0);
    QString script;
    // An empty line added to an empty script leaves no trace. Otherwise \r\n goes between lines,
    // and leading blanks are kept.
    AppendScriptLine(script, QString());
    EXPECT_EQ(script, QString());
    AppendScriptLine(script, QStringLiteral("  a"));
    AppendScriptLine(script, QStringLiteral("b"));
    EXPECT_EQ(script, QStringLiteral("  a\r\nb"));
}

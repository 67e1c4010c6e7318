/*
 * Exercises the xbase engine on real files in a temporary directory: tables with memo fields,
 * shared and exclusive opening, index tags, seeking, header repair and damaged input. Tests
 * typically write through a Table, let it close, then either reopen the files or inspect their raw
 * bytes, so both the behaviour and the stored layout are held fixed. Seeking depends on the
 * settings in xbase::Env(), which are shared by all tables and are therefore reset around each
 * fixture test.
 */
#include "platform/codepage.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/xbase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using xbase::Error;
using xbase::Table;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper when it fails; the calling test
// carries on with the old file contents.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives each test its own directory with an empty five-field table, created but not left open. Env
// is cleared before and after, so soft or exact seek settings made by one test cannot change the
// results of the next.
struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    QString dbf;
    void SetUp() override {
        xbase::Env() = {};
        dbf = dir.filePath("people.dbf");
        xbase::CreateTable(dbf, {{"NAME", 'C', 12, 0}, {"SUMMA", 'N', 10, 2}, {"DATA", 'D', 0, 0},
                                 {"OK", 'L', 0, 0}, {"NOTE", 'M', 0, 0}});
    }
    void TearDown() override { xbase::Env() = {}; }
    // Appends rows of (name, summa) with the date 2024-01-<n> and OK on even rows.
    static void Fill(Table& t, const QList<QPair<QString, double>>& rows) {
        // Append makes the new record current, so the SetValue calls that follow fill that record.
        // Record numbers start at 1 and serve as the day of January, which limits a table filled
        // this way to 31 records.
        for (const auto& r : rows) {
            t.Append();
            t.SetValue("name", r.first);
            t.SetValue("SUMMA", r.second);
            t.SetValue("DATA", QDate(2024, 1, int(t.RecNo())));
            t.SetValue("OK", t.RecNo() % 2 == 0);
        }
    }
    // Lists names in the active order, not necessarily in record order, and leaves the table at
    // the end of file.
    static QStringList Walk(Table& t) {
        QStringList names;
        for (t.GoTop(); !t.Eof(); t.Skip()) names << t.Value("NAME").toString();
        return names;
    }
};

using XbaseTable = Fixture;

TEST_F(XbaseTable, StoresEveryFieldTypeAndReadsItBackAfterReopening) {
    {
        // The inner block destroys this Table before the file is read back, so the raw bytes and
        // the second Table see what was finally written.
        Table t;
        t.Open(dbf);
        t.SetOemTranslate(true);
        Fill(t, {{"Иванов", 12.5}, {"Smith", -3}});
        // Record 2 is still current after Fill and gets the memo; the deletion below is aimed at
        // record 1.
        t.SetValue("NOTE", QString("Долгий текст памятки ") + QString(200, 'x'));
        t.Go(1);
        t.Delete();
    }
    const QByteArray bytes = ReadAll(dbf);
    EXPECT_EQ(uchar(bytes[0]), 0xF5);                 // FoxPro table with a memo file
    EXPECT_EQ(bytes[4], 2);                           // record count
    EXPECT_EQ(uchar(bytes[29]), xbase::kMarkCp866);   // text written in the DOS code page
    EXPECT_TRUE(bytes.contains(codepage::ToCp866("Иванов")));
    // Numbers are stored as right-aligned text with the field's two decimals, so -3 fills the ten
    // characters with leading blanks.
    EXPECT_TRUE(bytes.contains("  -3.00"));
    // Fields lie next to each other without separators: the date of record 2 is followed directly
    // by its logical T.
    EXPECT_TRUE(bytes.contains("20240102T"));
    EXPECT_EQ(bytes.back(), '\x1A');

    Table t;
    t.Open(dbf, false, true);
    t.SetOemTranslate(true);
    ASSERT_EQ(t.RecCount(), 2);
    // Delete only marks the record, which still counts in RecCount and can still be read.
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.Value("NAME").toString(), "Иванов");
    EXPECT_DOUBLE_EQ(t.Value("SUMMA").toDouble(), 12.5);
    EXPECT_EQ(t.Value("DATA").toDate(), QDate(2024, 1, 1));
    EXPECT_FALSE(t.Value("OK").toBool());
    t.Skip();
    EXPECT_FALSE(t.Deleted());
    EXPECT_EQ(t.Value("NOTE").toString(), QString("Долгий текст памятки ") + QString(200, 'x'));
    EXPECT_TRUE(t.Value("OK").toBool());
    t.Skip();
    EXPECT_TRUE(t.Eof());
    // The position after the last record is numbered RecCount + 1, and fields read there are
    // blank.
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.Value("NAME").toString(), "");
    EXPECT_THROW(t.SetValue("NAME", "x"), Error);  // read-only
}

TEST_F(XbaseTable, RefusesValuesThatDoNotFitAndUnknownFields) {
    Table t;
    t.Open(dbf);
    t.Append();
    // With two decimals this number takes 12 characters and the field has 10. Numbers that do not
    // fit are refused, whereas text is cut.
    EXPECT_THROW(t.SetValue("SUMMA", 123456789.0), Error);
    EXPECT_THROW(t.SetValue("SUMMA", "abc"), Error);
    EXPECT_THROW(t.SetValue("NOPE", 1), Error);
    t.SetValue("NAME", "much longer than twelve");
    EXPECT_EQ(t.Value("NAME").toString(), "much longer");  // cut to the width, the trailing blank dropped
    // RawText takes a zero-based field index and keeps the padding that Value strips.
    EXPECT_EQ(t.RawText(0), "much longer ");
    // A field name may not start with a digit, a character field needs a width above zero, and the
    // type letter must be a known one.
    EXPECT_THROW(xbase::CreateTable(dir.filePath("bad.dbf"), {{"1BAD", 'C', 5, 0}}), Error);
    EXPECT_THROW(xbase::CreateTable(dir.filePath("bad.dbf"), {{"A", 'C', 0, 0}}), Error);
    EXPECT_THROW(xbase::CreateTable(dir.filePath("bad.dbf"), {{"A", 'X', 5, 0}}), Error);
}

TEST_F(XbaseTable, ExclusiveOpeningKeepsOthersOut) {
    Table a, b;
    a.Open(dbf, true);
    EXPECT_THROW(b.Open(dbf), Error);
    a.Close();
    a.Open(dbf);
    b.Open(dbf);  // two shared openers
    EXPECT_TRUE(b.IsOpen());
    Table c;
    try {
        // Both a and b still hold the table in shared mode, so the exclusive request must fail
        // with Locked, not with some other error.
        c.Open(dbf, true);
        FAIL() << "exclusive opening of a shared table";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), Error::Locked);
    }
}

TEST_F(XbaseTable, TwoTagsOrderAndSeekWithSoftAndExactSettings) {
    Table t;
    t.Open(dbf);
    Fill(t, {{"petrov", 30}, {"Ivanov", 10}, {"SIDOROV", 20}, {"ivanova", 5}, {"Abel", 40}});
    // The key is upper-cased, so names sort without regard to case and the seeks below pass
    // capitals. Field and tag names are matched regardless of case as well.
    t.CreateTag("NAME", "UPPER(NAME)");
    t.CreateTag("SUMMA", "SUMMA");
    EXPECT_EQ(t.TagNames(), QStringList({"NAME", "SUMMA"}));
    t.SetOrder("name");
    EXPECT_EQ(Walk(t), QStringList({"Abel", "Ivanov", "ivanova", "petrov", "SIDOROV"}));
    t.SetOrder("SUMMA");
    EXPECT_EQ(Walk(t), QStringList({"ivanova", "Ivanov", "SIDOROV", "petrov", "Abel"}));

    struct Case {
        const char* tag;
        QVariant key;
        bool soft, exact, found;
        const char* name;  // current record after the seek; "" at the end of file
    };
    // A soft seek that lands on a later key still reports false: 25 stops at 30, petrov, and -1
    // stops at the lowest sum, 5, ivanova. ZZZ has no later key and ends at the end of file. The
    // text "10" finds the number 10, so the key is converted to the type of the tag.
    const Case cases[] = {
        {"NAME", "IVANOV", false, false, true, "Ivanov"},
        {"NAME", "IVAN", false, false, true, "Ivanov"},    // a prefix matches without exact
        {"NAME", "IVAN", false, true, false, ""},          // exact wants the whole key
        {"NAME", "IVANOVA", false, true, true, "ivanova"},
        {"NAME", "JONES", false, false, false, ""},
        {"NAME", "JONES", true, false, false, "petrov"},   // soft seek stops at the next key
        {"NAME", "ZZZ", true, false, false, ""},
        {"SUMMA", 20, false, false, true, "SIDOROV"},
        {"SUMMA", "10", false, false, true, "Ivanov"},
        {"SUMMA", 25, true, false, false, "petrov"},
        {"SUMMA", -1, true, false, false, "ivanova"},
    };
    for (const Case& c : cases) {
        // Both flags are set for every case, otherwise the values of the case before would still
        // apply.
        xbase::Env().softSeek = c.soft;
        xbase::Env().exact = c.exact;
        t.SetOrder(c.tag);
        EXPECT_EQ(t.Seek(c.key), c.found) << c.tag << " " << c.key.toString().toStdString();
        EXPECT_EQ(t.Value("NAME").toString(), QString(c.name)) << c.tag << " " << c.key.toString().toStdString();
        EXPECT_EQ(t.Eof(), QString(c.name).isEmpty());
    }
    // Changing a key moves the record in the order; the index file follows after closing.
    xbase::Env() = {};
    t.SetOrder("NAME");
    ASSERT_TRUE(t.Seek("ABEL"));
    // The current record's key changes from ABEL to ZOE, so it must leave the first place and come
    // last, while its sum of 40 stays. Boris is then added to both tags by ordinary field writes,
    // without rebuilding the index.
    t.SetValue("NAME", "Zoe");
    t.Append();
    t.SetValue("NAME", "Boris");
    t.SetValue("SUMMA", 1);
    t.Close();

    Table again;
    again.Open(dbf);
    again.OpenIndex(dir.filePath("people.cdx"));
    // The expression comes from the index file, so the tag can be maintained after reopening
    // without being defined again.
    EXPECT_EQ(again.TagExpression("name"), "UPPER(NAME)");
    again.SetOrder("NAME");
    EXPECT_EQ(Walk(again), QStringList({"Boris", "Ivanov", "ivanova", "petrov", "SIDOROV", "Zoe"}));
    again.SetOrder("SUMMA");
    EXPECT_TRUE(again.Seek(1));
    EXPECT_EQ(again.Value("NAME").toString(), "Boris");
    EXPECT_THROW(again.SetOrder("NOTAG"), Error);
}

// Enough keys for several leaf pages and interior pages; dates, numbers and long prefixes shared between keys.
TEST_F(XbaseTable, LargeIndexesRoundTripThroughTheFile) {
    const int n = 3000;
    {
        Table t;
        t.Open(dbf);
        for (int i = 0; i < n; ++i) {
            t.Append();
            // 7919 and 3000 have no common factor, so the products modulo n hit each number from 0
            // to 2999 once: the names are unique but arrive out of order.
            t.SetValue("NAME", QString("KEY%1").arg((i * 7919) % n, 5, 10, QChar('0')));
            // Odd rows are negative and quarters fit two decimals exactly, so the lowest sum is
            // that of i = 2999, -749.75.
            t.SetValue("SUMMA", (i % 2 ? -1 : 1) * i / 4.0);
            // Dates fall as record numbers rise: record 1 gets day offset 3000 and record 3000
            // gets offset 1, which is 2 January 2000.
            t.SetValue("DATA", QDate(2000, 1, 1).addDays(n - i));
        }
        std::vector<std::pair<qint64, qint64>> progress;
        t.SetProgress([&](qint64 done, qint64 total) { progress.push_back({done, total}); });
        t.BuildIndex(dir.filePath("people.cdx"), {{"NAME", "NAME"}, {"SUMMA", "SUMMA"}, {"DATA", "DTOS(DATA)+NAME"}, {"D", "DATA"}});
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(qint64(n), qint64(n)));
    }
    EXPECT_GT(ReadAll(dir.filePath("people.cdx")).size(), 40 * 512);
    Table t;
    t.Open(dbf);
    t.OpenIndex(dir.filePath("people.cdx"));
    for (const QString tag : {"NAME", "SUMMA", "DATA", "D"}) {
        t.SetOrder(tag);
        int count = 0;
        QVariant previous;
        for (t.GoTop(); !t.Eof(); t.Skip(), ++count) {
            // Dates are turned into day numbers so that all tags can be compared as plain values.
            // For DATA, whose key is date plus name, the date alone is enough because it leads the
            // key.
            const QVariant v = tag == "NAME" ? t.Value("NAME") : tag == "SUMMA" ? t.Value("SUMMA") : QVariant(t.Value("DATA").toDate().toJulianDay());
            if (count) {
                EXPECT_NE(QVariant::compare(previous, v), QPartialOrdering::Greater) << tag.toStdString() << count;
            }
            previous = v;
        }
        // The order check alone would not notice lost keys; the count shows that each tag reaches
        // as many records as the table holds.
        EXPECT_EQ(count, n) << tag.toStdString();
    }
    t.SetOrder("NAME");
    EXPECT_TRUE(t.Seek("KEY01234"));
    EXPECT_EQ(t.Value("NAME").toString(), "KEY01234");
    t.SetOrder("D");
    EXPECT_TRUE(t.Seek(QDate(2000, 1, 2)));
    EXPECT_EQ(t.RecNo(), n);
    t.GoBottom();
    // The bottom has offset 3000, so two steps back lead to 2998, which is n - 2.
    t.Skip(-2);
    EXPECT_EQ(t.Value("DATA").toDate(), QDate(2000, 1, 1).addDays(n - 2));
    t.SetOrder("SUMMA");
    t.GoTop();
    EXPECT_DOUBLE_EQ(t.Value("SUMMA").toDouble(), -(n - 1) / 4.0);
}

// Keys are compared as bytes, so the eight-byte form must sort like the numbers themselves,
// negatives included, and KeyNumber must restore the exact value. The double 1 is 3FF0000000000000
// in hex; setting its top bit gives BFF0000000000000, and zero becomes 8000000000000000, placing
// both above the negatives.
TEST(XbaseCdx, NumberKeysOrderLikeNumbers) {
    const double values[] = {-1e9, -2.5, -0.01, 0, 0.01, 1, 2.5, 1e9};
    for (size_t i = 0; i + 1 < std::size(values); ++i) {
        EXPECT_LT(xbase::cdx::NumberKey(values[i]), xbase::cdx::NumberKey(values[i + 1])) << values[i];
        EXPECT_EQ(xbase::cdx::KeyNumber(xbase::cdx::NumberKey(values[i])), values[i]);
    }
    EXPECT_EQ(xbase::cdx::NumberKey(0).toHex(), "8000000000000000");
    EXPECT_EQ(xbase::cdx::NumberKey(1).toHex(), "bff0000000000000");
}

TEST_F(XbaseTable, DamagedHeaderIsRefusedAndRepaired) {
    {
        Table t;
        t.Open(dbf);
        Fill(t, {{"A", 1}, {"B", 2}});
    }
    QByteArray bytes = ReadAll(dbf);
    struct Damage {
        int at;
        char value;
    };
    // The three bytes hit the code page mark, the table type and the low byte of the record count,
    // which then claims 64 records instead of 2. Each round starts again from the good bytes, so
    // only one fault is present at a time.
    for (const Damage d : {Damage{29, char(0xFF)}, Damage{0, char(0x7F)}, Damage{4, char(0x40)}}) {
        QByteArray damaged = bytes;
        damaged[d.at] = d.value;
        WriteAll(dbf, damaged);
        Table t;
        try {
            t.Open(dbf);
            FAIL() << "opened a table damaged at byte " << d.at;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), Error::BadHeader) << d.at;
        }
        // Repair works on the closed file. The Table whose Open has just thrown is then used
        // again, so a failed Open must leave it ready for another try.
        xbase::RepairHeader(dbf);
        t.Open(dbf);
        EXPECT_EQ(t.RecCount(), 2);
        EXPECT_EQ(t.LanguageMark(), xbase::kMarkCp866);
        EXPECT_EQ(t.Value("NAME").toString(), "A");
    }
}

// Random damage to a table and its index never crashes the engine: it opens or throws its own error.
TEST_F(XbaseTable, RandomDamageGivesErrorsNotCrashes) {
    {
        Table t;
        t.Open(dbf);
        for (int i = 0; i < 300; ++i) {
            t.Append();
            t.SetValue("NAME", QString::number(i * 37 % 300));
            t.SetValue("NOTE", QString("memo %1").arg(i));
        }
        t.CreateTag("NAME", "NAME");
        t.CreateTag("SUMMA", "STR(SUMMA,10,2)+LEFT(NAME,3)");
    }
    const QByteArray table = ReadAll(dbf);
    const QByteArray index = ReadAll(dir.filePath("people.cdx"));
    const QByteArray memo = ReadAll(dir.filePath("people.fpt"));
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(12345);
    for (int round = 0; round < 300; ++round) {
        QByteArray t = table, x = index, m = memo;
        // Rounds take the table, the index and the memo file in turn as the one to damage.
        QByteArray& victim = round % 3 == 0 ? t : round % 3 == 1 ? x : m;
        const int hits = 1 + rng.bounded(8);
        for (int k = 0; k < hits; ++k) {
            // Odd rounds strike only within the first 2048 bytes, where headers are dense; even
            // rounds strike anywhere in the file.
            const int at = round % 2 ? rng.bounded(int(std::min<qsizetype>(victim.size(), 2048))) : rng.bounded(int(victim.size()));
            victim[at] = char(rng.bounded(256));
        }
        // The new length lies between 0 and one less than the old, so even an empty file can
        // occur.
        if (round % 17 == 0) victim.truncate(rng.bounded(int(victim.size())));
        // All three files are rewritten each round, which also undoes the damage of the round
        // before.
        WriteAll(dbf, t);
        WriteAll(dir.filePath("people.cdx"), x);
        WriteAll(dir.filePath("people.fpt"), m);
        try {
            Table tab;
            tab.Open(dbf);
            tab.OpenIndex(dir.filePath("people.cdx"));
            tab.SetOrder("NAME");
            tab.Seek("1");
            // The walk ends only at Eof or with an exception, so index pages that lead back to
            // each other would hang the test here. Only xbase::Error is caught; any other
            // exception fails the test.
            for (tab.GoTop(); !tab.Eof(); tab.Skip()) {
                tab.Value("NAME");
                tab.Value("NOTE");
            }
        } catch (const Error&) {
        }
    }
    SUCCEED();
}

}  // namespace

namespace {

// Reads a little-endian number of up to four bytes, starting from its highest byte: the bytes 00
// 04 give 0x0400, or 1024.
uint32_t Le(const QByteArray& b, int at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uchar(b[at + i]);
    return v;
}

// The layout other xBase programs expect: the tag directory at offset 0, a tag header of 1024 bytes with
// its key expression at byte 512, compact leaf pages with keys packed from the page end.
TEST_F(XbaseTable, CompoundIndexFileHasTheFoxProLayout) {
    {
        Table t;
        t.Open(dbf);
        Fill(t, {{"BB", 1}, {"BA", 2}});
        t.CreateTag("NAME", "NAME");
    }
    const QByteArray f = ReadAll(dir.filePath("people.cdx"));
    ASSERT_EQ(f.size() % 512, 0);
    EXPECT_EQ(Le(f, 12, 2), 10u);      // directory keys: tag names of 10 bytes
    EXPECT_EQ(uchar(f[14]), 0xE0);     // compact, compound, directory
    const uint32_t dirRoot = Le(f, 0, 4);
    EXPECT_EQ(Le(f, dirRoot, 2), 3u);  // a root leaf
    // One key, because the table has a single tag; the four FF bytes after the count mean that the
    // page has no left neighbour.
    EXPECT_EQ(Le(f, dirRoot + 2, 2), 1u);
    EXPECT_EQ(Le(f, dirRoot + 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(f.mid(dirRoot + 512 - 4, 4), "NAME");  // "NAME" + six trailing blanks counted, not stored

    const uint32_t tag = 1024;  // the directory entry's record number is the tag header's offset
    // Byte 23 of a leaf page holds the size of a packed entry and byte 20 how many of its low bits
    // are the record number, so the mask cuts off the counts stored above it.
    const int bytes = uchar(f[dirRoot + 23]);
    const uint32_t recBits = uchar(f[dirRoot + 20]);
    EXPECT_EQ(Le(f, dirRoot + 24, bytes) & ((1u << recBits) - 1), tag);
    // The key length equals the width of NAME. The flags differ from the directory's 0xE0 only in
    // the missing 0x80 bit.
    EXPECT_EQ(Le(f, tag + 12, 2), 12u);
    EXPECT_EQ(uchar(f[tag + 14]), 0x60);
    // The expression ends with a zero byte that its stored length of 5 includes; the explicit size
    // keeps that byte in the expected array.
    EXPECT_EQ(f.mid(tag + 512, 5), QByteArray("NAME\0", 5));
    EXPECT_EQ(Le(f, tag + 510, 2), 5u);
    const uint32_t root = Le(f, tag, 4);
    EXPECT_EQ(Le(f, root, 2), 3u);
    EXPECT_EQ(Le(f, root + 2, 2), 2u);
    // "BA" (record 2) first, then "BB" sharing one leading byte with it.
    const int kb = uchar(f[root + 23]);
    const int rb = uchar(f[root + 20]);
    const int db = uchar(f[root + 21]);
    // Entries of kb bytes follow the 24-byte page header. From the low end each holds rb bits of
    // record number, db bits of duplicate count, and the trailing blank count above them; "BA" in
    // a 12-byte key leaves 10 blanks.
    const uint32_t first = Le(f, root + 24, kb);
    const uint32_t second = Le(f, root + 24 + kb, kb);
    EXPECT_EQ(first & ((1u << rb) - 1), 2u);
    EXPECT_EQ(second & ((1u << rb) - 1), 1u);
    EXPECT_EQ((second >> rb) & ((1u << db) - 1), 1u);   // duplicate count
    EXPECT_EQ((first >> (rb + db)), 10u);                // trailing blanks
    EXPECT_EQ(f.mid(root + 512 - 3, 3), "BBA");          // "BA" at the end, then "B" before it
    // A 512-byte page less its 24-byte header leaves 488. Two entries and the three stored key
    // bytes come off that, so entries of 3 bytes would leave 479.
    EXPECT_EQ(Le(f, root + 12, 2), 488u - 2 * kb - 3);   // free bytes
}

}  // namespace

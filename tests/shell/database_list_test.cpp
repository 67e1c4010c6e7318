/*
 * Checks database entries on their way between memory and the cp1251 text file that keeps them.
 * Parsing lays the first line over the built-in entry and starts further lines empty, and writing
 * leaves out deleted entries and scrambles passwords; the file functions apply both to a
 * directory. Missing dates become today's, so the tests run under a fixed clock.
 */
#include "shell/database_list.h"

#include "common/scrambler.h"
#include "common/shell_services.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class DataBaseList : public ::testing::Test {
protected:
    // The added 0.25 is a quarter of a day, six in the morning. A DateIns equal to today therefore
    // also shows that the time of day was dropped.
    DataBaseList() { tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 15) + 0.25; }); }
    ~DataBaseList() override { tdt::SetClock(nullptr); }
    const double today = tdt::EncodeDate(2024, 3, 15);
};

// Puts the required header line in front and converts the whole text to cp1251; an empty body
// gives a list with the header alone.
QByteArray ListBytes(const QString& body) {
    return codepage::ToCp1251(QLatin1String(kDataBaseListHeader) + QStringLiteral("\r\n") + body);
}

}  // namespace

TEST_F(DataBaseList, BuiltInEntryStartsWithThePasswordOfTheSettings) {
    const TDataBase e = BuiltInDataBase();
    EXPECT_EQ(e.Name, "Информационная база #1");
    EXPECT_EQ(e.Host, "localhost");
    EXPECT_EQ(e.Protocol, "mysql-5");
    EXPECT_EQ(e.Database, "brelvik");
    EXPECT_EQ(e.UserName, "root");
    EXPECT_EQ(e.Password, "tremvix_lq");
    EXPECT_EQ(e.Port, 3306);
    EXPECT_TRUE(e.Active && e.SelectDb && !e.Code);
    EXPECT_EQ(e.DateIns, today);

    // The settings belong to a shell shared with other tests, so they are copied first and put
    // back at the end. The expectations between do not stop the test, so the restore is reached.
    const QVariantMap saved = Shell().AllSettings();
    Shell().SetSetting("dblist.password", "Другой_1");
    EXPECT_EQ(BuiltInDataBase().Password, "Другой_1");
    Shell().SetSetting("dblist.password", "");
    // An empty password that was set counts as a value; it does not fall back to the default.
    EXPECT_EQ(BuiltInDataBase().Password, "");
    Shell().ReplaceSettings(saved);
}

TEST_F(DataBaseList, ReaderMergesTheFirstLineAndKeepsValuesAsTyped) {
    const QString secret = ScramblePassword("Pa$$ Word");
    TArrDataBase list;
    ASSERT_TRUE(ParseDataBaseList(
        ListBytes("\"Name\" = \"Main DB\",\"HOST\" : \"DB.Example\",\"Port\" = \"3307\";\r\n"
                  "\"name\" = \"Склад \"\"Север\"\"\",\"username\" = \"Anna\",\"password\" = \"" + secret +
                  "\",\"database\" = \"Work_2\",\"active\" = \"y\",\"code\" = \"YES\",\"dateins\" = \"\","
                  "\"dateupd\" = \"202003\";\r\n"
                  "\r\n"
                  "\"name\" = \"Old\",\"dateins\" = \"15.04.2021\",\"dateupd\" = \"31.02.2021\",\"comment\" = "
                  "\"a, b; c\",\"selectdb\" = \"n\";\r\n"),
        list));
    ASSERT_EQ(list.size(), 3u);
    // the first line goes into the built-in entry: what it does not give stays built in
    EXPECT_EQ(list[0].Name, "Main DB");
    // HOST in capitals and a colon instead of the equals sign are both accepted. Name, host and
    // port come from the line, while database and user remain from the built-in entry.
    EXPECT_EQ(list[0].Host, "DB.Example");
    EXPECT_EQ(list[0].Port, 3307);
    EXPECT_EQ(list[0].Database, "brelvik");
    EXPECT_EQ(list[0].UserName, "root");
    EXPECT_TRUE(list[0].SelectDb);
    // further lines start empty
    EXPECT_EQ(list[1].Name, "Склад \"Север\"");
    EXPECT_EQ(list[1].UserName, "Anna");
    EXPECT_EQ(list[1].Password, "Pa$$ Word");
    EXPECT_EQ(list[1].Database, "Work_2");
    EXPECT_EQ(list[1].Host, "");
    EXPECT_EQ(list[1].Port, 0);
    // Both "y" and "YES" count as true. SelectDb was not given, and outside the first line that
    // means false.
    EXPECT_TRUE(list[1].Active && list[1].Code && !list[1].SelectDb);
    EXPECT_EQ(list[1].DateIns, today);                          // empty: today
    EXPECT_EQ(list[1].DateUpd, tdt::EncodeDate(2020, 3, 1));    // "yyyymm": the month's first day
    EXPECT_EQ(list[2].DateIns, tdt::EncodeDate(2021, 4, 15));
    EXPECT_EQ(list[2].DateUpd, 0.0);                            // no date: the empty date
    // Commas and semicolons inside quotes are part of the value and end neither the field nor the
    // line.
    EXPECT_EQ(list[2].Comment, "a, b; c");

    // only the header keeps the built-in entry; another first line gives it alone, and false
    ASSERT_TRUE(ParseDataBaseList(ListBytes(""), list));
    // The same list still held three entries, so a size of one shows that parsing replaces the
    // contents rather than appending.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, BuiltInDataBase().Name);
    EXPECT_FALSE(ParseDataBaseList("*List of something\r\n\"Name\" = \"X\";\r\n", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, BuiltInDataBase().Name);
}

TEST_F(DataBaseList, WriterLinesAndRoundTrip) {
    TArrDataBase list{BuiltInDataBase()};
    list[0].Password = "Секрет";
    TDataBase gone;
    gone.Name = "Gone";
    // Placed between two live entries, so the writer has to skip it without losing the one after
    // it.
    gone.Deleted = true;
    list.push_back(gone);
    TDataBase other;
    other.Name = "Учёт \"2\"";
    other.Host = "Server.Local";
    other.Protocol = "mysql-5";
    other.Database = "Brelvik_Demo";
    other.UserName = "Operator";
    other.Port = 3310;
    // A line break inside a value would split the entry over two lines. It is written as a single
    // space, so this text comes back as "line one line two".
    other.Comment = "line one\r\nline two";
    other.DateIns = tdt::EncodeDate(2020, 1, 2);
    other.DateUpd = tdt::EncodeDate(2021, 5, 6);
    list.push_back(other);

    const QByteArray bytes = DataBaseListText(list);
    QStringList lines = codepage::FromCp1251(bytes).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();  // header, two entries, the end of the last line
    EXPECT_EQ(lines[0], kDataBaseListHeader);
    EXPECT_EQ(lines[1], "\"Name\" = \"Информационная база #1\",\"Host\" = \"localhost\",\"Protocol\" = \"mysql-5\","
                        "\"Database\" = \"brelvik\",\"Username\" = \"root\",\"Password\" = \"" +
                            ScramblePassword("Секрет") +
                            "\",\"Port\" = \"3306\",\"Active\" = \"y\",\"Code\" = \"n\",\"Comment\" = \"\","
                            "\"DateIns\" = \"15.03.2024\",\"DateUpd\" = \"15.03.2024\";");
    // The password may appear only scrambled, so its plain cp1251 bytes are searched for in the
    // output.
    EXPECT_FALSE(bytes.contains(codepage::ToCp1251("Секрет")));
    EXPECT_FALSE(bytes.contains("Gone"));
    EXPECT_FALSE(bytes.toLower().contains("selectdb"));

    TArrDataBase back;
    ASSERT_TRUE(ParseDataBaseList(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Password, "Секрет");
    // SelectDb is never written, yet the first entry has it after reading, because its line is
    // merged into the built-in entry.
    EXPECT_TRUE(back[0].SelectDb);
    EXPECT_EQ(back[1].Name, other.Name);
    EXPECT_EQ(back[1].Host, other.Host);
    EXPECT_EQ(back[1].Database, other.Database);
    EXPECT_EQ(back[1].UserName, other.UserName);
    EXPECT_EQ(back[1].Port, other.Port);
    EXPECT_EQ(back[1].Comment, "line one line two");
    EXPECT_EQ(back[1].DateIns, other.DateIns);
    EXPECT_EQ(back[1].DateUpd, other.DateUpd);
    EXPECT_FALSE(back[1].Active);
}

TEST_F(DataBaseList, FileIsForTheOwnerOnly) {
    QTemporaryDir dir;
    TArrDataBase list;
    // Without a file the reader returns false but still leaves the built-in entry, so the caller
    // has something to show and to write.
    EXPECT_FALSE(ReadDataBaseList(list, dir.path()));
    ASSERT_EQ(list.size(), 1u);
    list[0].Password = "x";
    QString error;
    ASSERT_TRUE(WriteDataBaseList(list, dir.path(), &error)) << error.toStdString();
    // Read and write for the owner and nothing for group or others. Qt reports the current user's
    // rights beside the owner's, which is why both pairs are listed.
    EXPECT_EQ(QFile::permissions(DataBaseListFileName(dir.path())),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    TArrDataBase back;
    ASSERT_TRUE(ReadDataBaseList(back, dir.path()));
    EXPECT_EQ(back[0].Password, "x");
}

/*
 * Checks a quoted key and value settings format from text to disk and back. The settings travel as
 * a QVariantMap under lower-case keys: defaults go in first, a parsed body is laid over them, and
 * the writer turns the map into Windows-1251 bytes that the reader must accept again. The later
 * tests add the per-user file names, file permissions and the shell's own save with translated
 * captions. Each test runs under one fixed clock, because the default dates are counted from the
 * current day.
 */
#include "shell/setup_file.h"
#include "support/recorders.h"

#include "common/shell_services.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The header line has to come first, as the reader refuses a text that starts with another one.
// The body is written here in UTF-8 and converted together with the header, so Cyrillic values
// reach the parser as single Windows-1251 bytes.
QByteArray SetupBytes(const char* body) {
    return codepage::ToCp1251(QLatin1String(kSetupHeader) + QStringLiteral("\r\n") + QString::fromUtf8(body));
}

// Defaults are set before parsing, so a key that the body lacks, or whose value is rejected, shows
// its default in the result. The check is an EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value.
QVariantMap Parsed(const char* body) {
    QVariantMap settings;
    SetSetupDefaults(settings);
    EXPECT_TRUE(ParseSetupText(SetupBytes(body), settings));
    return settings;
}

// A failed ASSERT leaves only this helper, and the calling test runs on. The file is closed when f
// goes out of scope, so the bytes are on hand for a read that follows the call.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file, so comparing the
// result with non-empty text also catches a missing file.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stops the clock at noon on 15 March 2024. The default dates are one month back, so the tests can
// expect 15.02.2024 whatever the real day is. The destructor removes the clock again, or tests
// that run later in the same process would see the fixed time.
class SetupClock : public ::testing::Test {
protected:
    SetupClock() { tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 15) + 0.5; }); }
    ~SetupClock() override { tdt::SetClock(nullptr); }
};

}  // namespace

TEST_F(SetupClock, ReaderCases) {
    struct Case {
        const char* name;
        const char* body;
        // The name in the settings map, in lower case, while the body spells the key as a file
        // does. The two may differ in more than case: Pay.PayWorkMode in a body is looked up as
        // pay.workmode.
        const char* key;
        QVariant expected;
    };
    // Expected values mostly differ from the default, so that a value which was never read shows
    // up. Other.ClosePGM is true by default, for instance, and "da" must turn it to false. For the
    // dates it is the reverse: 31.02.2024 does not exist, so 15.02.2024 has to remain. An unquoted
    // 40 ends as the minimum height, although a quoted 40 is within the limits and is kept.
    const Case cases[] = {
        {"a pair split over two lines", "\"Lang.Code\"\r\n : \"rus\",\r\n", "lang.code", QStringLiteral("rus")},
        {"a language code in capitals is a code", "\"Lang.Code\" : \"RUS\";", "lang.code", QStringLiteral("rus")},
        {"= in place of :", "\"Dump.Prefix\" = \"Base\";", "dump.prefix", QStringLiteral("Base")},
        {"keys compare without case", "\"KKM.AEBAUD\" : \"9600\";", "kkm.aebaud", 9600},
        {"a value outside quotes is empty", "\"View.Panel.Height\" : 40,", "view.panel.height", kMinPanelHeight},
        {"the panel height is brought down", "\"View.Panel.Height\" : \"100\",", "view.panel.height", kMaxPanelHeight},
        {"and up", "\"View.Panel.Height\" : \"10\",", "view.panel.height", kMinPanelHeight},
        {"and kept between", "\"View.Panel.Height\" : \"40\",", "view.panel.height", 40},
        {"values keep their case", "\"Other.StartTable\" : \"Accounts\",", "other.starttable", QStringLiteral("Accounts")},
        {"a path keeps its case and colon", "\"Gis.GisIn\" : \"C:\\Data\\Вход\",", "gis.gisin",
         QStringLiteral("C:\\Data\\Вход")},
        {"a doubled quote is a quote", "\"Pay.Report\" : \"Kvit \"\"A\"\"\",", "pay.report", QStringLiteral("Kvit \"A\"")},
        {"separators inside quotes belong to the value", "\"kkm.Driver\" : \"a,b;c=d\";", "kkm.driver",
         QStringLiteral("a,b;c=d")},
        {"several pairs on one line", "\"Pay.Cash\" : \"3\", \"Pay.Info\" : \"4\";", "pay.info", 4},
        {"yes", "\"Dump.Zip\" : \"YES\",", "dump.zip", true},
        {"1 is yes", "\"Dump.Zip\" : \"1\",", "dump.zip", true},
        {"anything else is no", "\"Other.ClosePGM\" : \"da\",", "other.closepgm", false},
        {"a number that is none reads 0", "\"Other.MSecWait\" : \"abc\",", "other.msecwait", 0},
        {"the work mode under its old name", "\"Pay.PayWorkMode\" : \"2\",", "pay.workmode", 2},
        {"the work mode under the name written", "\"Pay.WorkMode\" : \"3\",", "pay.workmode", 3},
        {"the cash number under its old name", "\"Pay.PayCashNumber\" : \"5\",", "pay.cashnumber", 5},
        {"a date", "\"kkm.DtWork\" : \"01.02.2024\",", "kkm.dtwork", tdt::EncodeDate(2024, 2, 1)},
        {"an invalid date keeps the default", "\"kkm.DtWork\" : \"31.02.2024\",", "kkm.dtwork",
         tdt::EncodeDate(2024, 2, 15)},
        {"a date that is no date keeps the default", "\"kkm.DtEnd\" : \"soon\",", "kkm.dtend",
         tdt::EncodeDate(2024, 2, 15)},
        {"a colour is a signed number", "\"View.Hint.Color\" : \"-16777192\",", "view.hint.color", -16777192},
        {"an unknown key is ignored", "\"No.Such\" : \"1\", \"Pay.Ticket\" : \"7\";", "pay.ticket", 7},
        {"the tab height copy is not read", "\"View.Panel.TabHeight\" : \"50\";", "view.panel.height", kMinPanelHeight},
        {"the scrambler's key is kept when given", "\"DbList.Key\" : \"513\";", "dblist.key", 513},
        {"so is the register's administrator password", "\"kkm.AdminPassword\" : \"31\";", "kkm.adminpassword", 31},
    };
    for (const Case& c : cases) {
        // A new map for each case, so no value carries over from the case before.
        const QVariantMap s = Parsed(c.body);
        EXPECT_EQ(s.value(QString::fromLatin1(c.key)), c.expected) << c.name;
    }
    // a pair without its ending "," or ";" is not taken
    EXPECT_EQ(Parsed("\"Pay.Cash\" : \"9\"").value("pay.cash"), 0);
}

TEST_F(SetupClock, DefaultsAndWrongHeader) {
    QVariantMap s;
    SetSetupDefaults(s);
    EXPECT_EQ(s.value("lang.code"), "eng");
    EXPECT_EQ(s.value("view.panel.tabwidth"), 150);
    EXPECT_EQ(s.value("view.panel.selectedcolor"), kDefaultSelectedColor);
    EXPECT_EQ(s.value("other.msecwait"), 3000);
    EXPECT_EQ(s.value("kkm.aebaud"), 115200);
    // The comparison is exact, so the half day of the fixed clock must not get into the default
    // date.
    EXPECT_EQ(s.value("kkm.dtwork").toDouble(), tdt::EncodeDate(2024, 2, 15));
    EXPECT_EQ(s.value("select.listdb"), "List of DB");
    EXPECT_TRUE(s.value("out.skipempty").toBool());
    EXPECT_EQ(s.value("report.progressfrom"), 40);
    // The two secret keys have no default at all. Their absence is what lets the writer leave them
    // out of the file.
    EXPECT_FALSE(s.contains("dblist.key"));
    EXPECT_FALSE(s.contains("kkm.adminpassword"));

    // A value that is not the default is put in first, to show that a refused text leaves the map
    // untouched: neither "X" nor the default "Dump" may replace "Mine".
    s.insert("dump.prefix", "Mine");
    EXPECT_FALSE(ParseSetupText("*Setup for something else\r\n\"Dump.Prefix\" : \"X\";\r\n", s));
    EXPECT_EQ(s.value("dump.prefix"), "Mine");

    QTemporaryDir dir;
    WriteFile(dir.filePath("Setup.ini"), "*Setup for something else\r\n\"Dump.Prefix\" : \"X\";\r\n");
    // Unlike the parser alone, reading from a folder resets the map even when it fails: "Mine"
    // from above has become "Dump". A caller that gets false therefore holds the defaults and not
    // its earlier values.
    EXPECT_FALSE(ReadSetup(s, 0, dir.path()));
    EXPECT_EQ(s.value("dump.prefix"), "Dump");
    EXPECT_FALSE(ReadSetup(s, 0, dir.filePath("none")));
    // the typed reads give the default of a key the block lacks
    QVariantMap empty;
    // The typed reads accept the key in mixed case and work on an empty map, so callers need not
    // fill in the defaults first.
    EXPECT_EQ(SetupInt(empty, "View.Panel.TabWidth"), 150);
    EXPECT_TRUE(SetupBool(empty, "other.closepgm"));
    EXPECT_EQ(SetupText(empty, "select.version"), "Version");
}

TEST_F(SetupClock, TheUsersFileComesBeforeTheCommonOne) {
    QTemporaryDir dir;
    WriteFile(dir.filePath("Setup.ini"), SetupBytes("\"Dump.Prefix\" : \"Common\";\r\n"));
    WriteFile(dir.filePath("Setup0.ini"), SetupBytes("\"Dump.Prefix\" : \"Zero\";\r\n"));
    WriteFile(dir.filePath("Setup7.ini"), SetupBytes("\"Dump.Prefix\" : \"Seven\";\r\n"));
    QVariantMap s;
    // User 0 has a numbered file too, and Setup0.ini wins over Setup.ini when both exist.
    ASSERT_TRUE(ReadSetup(s, 0, dir.path()));
    EXPECT_EQ(s.value("dump.prefix"), "Zero");
    ASSERT_TRUE(ReadSetup(s, 7, dir.path()));
    EXPECT_EQ(s.value("dump.prefix"), "Seven");
    // There is no Setup3.ini, so the common file is read. The map still holds "Seven" from the
    // previous call, which must not survive.
    ASSERT_TRUE(ReadSetup(s, 3, dir.path()));
    EXPECT_EQ(s.value("dump.prefix"), "Common");
}

TEST_F(SetupClock, WriterLinesOrderAndBytes) {
    QVariantMap s;
    SetSetupDefaults(s);
    s.insert("lang.code", "rus");
    s.insert("view.panel.height", 33);
    s.insert("gis.gisin", "/home/Аня/gis");
    s.insert("pay.report", "Квитанция \"А\"");
    const QByteArray bytes = SetupFileText(s);
    // Windows-1251, every line ended by CR LF
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    // The bytes are spelled out so that the encoding is checked without the converter: nine
    // letters of the first word take nine bytes. Of the three quotes at the end, two stand for one
    // quote of the value and the third closes it.
    EXPECT_TRUE(bytes.contains("\"Pay.Report\" : \"\xCA\xE2\xE8\xF2\xE0\xED\xF6\xE8\xFF \"\"\xC0\"\"\",\r\n"));
    QStringList lines = codepage::FromCp1251(bytes).split("\r\n");
    // The text ends with CR LF, so the split leaves an empty last piece. Unless it is dropped,
    // lines.last() below would be that piece and not the last pair.
    lines.removeLast();
    EXPECT_EQ(lines.first(), kSetupHeader);
    EXPECT_EQ(lines[1], "\"Lang.Code\" : \"rus\",");
    EXPECT_EQ(lines[2], "\"Prg.LastUser\" : \"0\",");
    // Only the last pair ends with a semicolon, the others with a comma. The ending matters, since
    // the reader does not take a pair without one.
    EXPECT_EQ(lines.last(), "\"AutoSave.Accounts\" : \"0\";");
    EXPECT_TRUE(lines.contains("\"View.Panel.Height\" : \"33\","));
    // The one height of 33 is written under two names, but the reader takes it only from
    // View.Panel.Height.
    EXPECT_TRUE(lines.contains("\"View.Panel.TabHeight\" : \"33\","));
    EXPECT_TRUE(lines.contains("\"View.Panel.SelectedColor\" : \"11458559\","));
    EXPECT_TRUE(lines.contains("\"View.DotNet\" : \"y\","));
    EXPECT_TRUE(lines.contains("\"kkm.DtWork\" : \"15.02.2024\","));
    EXPECT_TRUE(lines.contains("\"Gis.GisIn\" : \"/home/Аня/gis\","));
    QStringList keys;
    // Takes the text between the first and second quote, so "Lang.Code" : "rus", gives Lang.Code.
    // The header line is skipped by mid(1).
    for (const QString& l : lines.mid(1)) keys << l.section('"', 1, 1);
    const QStringList expected = {
        "Lang.Code", "Prg.LastUser", "View.Panel.TabStyle", "View.Panel.TabPlace", "View.Panel.TabPlaceHV",
        "View.Panel.TabWidth", "View.Panel.Height", "View.Panel.TabHeight", "View.Panel.BoldCurrentTab",
        "View.Panel.CloseButtonActivePage", "View.Panel.SoftCorners", "View.Panel.AllowTabDragging",
        "View.Panel.SelectedColor", "View.Hint.Style", "View.Hint.Corner", "View.Hint.Color", "View.Ico.Menu",
        "View.Ico.Panel", "View.Ico.MainPanel", "View.DotNet", "Other.MSecWait", "Other.MenuStyle", "Other.IsFolder",
        "Other.ClosePGM", "Other.WinMax", "Other.StartHelp", "Other.StartAccounts", "Other.StartTable",
        "Gis.TemplatePd", "Gis.GisIn", "Gis.GisOut", "Gis.DecimalSeparator", "Pay.LastOrg", "Pay.PanelHeight",
        "Pay.TypeDate", "Pay.Ticket",
        "Pay.Report", "Pay.Cash", "Pay.Info", "Pay.WorkMode", "Pay.CashNumber", "kkm.On", "kkm.ModeDriver",
        "kkm.Driver", "kkm.Type", "kkm.FilialNumber", "kkm.ComputerId", "kkm.SN", "kkm.AeComPort", "kkm.AeBaud",
        "kkm.AePWrd", "kkm.AeMode", "kkm.AeTimeC", "kkm.AeTimeR", "kkm.DtWork", "kkm.DtEnd", "kkm.ShWork",
        "kkm.ShEnd", "kkm.LastN", "kkm.CountOrg", "kkm.Tax1", "kkm.Tax2", "kkm.Tax3", "kkm.Tax4",
        "kkm.PrintPayForClient", "kkm.PrintPayInCheck", "kkm.WriteOperClient", "Count.Flat", "Count.House",
        "Dump.Prefix", "Dump.Zip", "Out.SkipEmpty", "Report.ExcelDefault",
        "Files.MaxReadMB", "DB.SslCA", "DB.SslCert", "DB.SslKey", "DB.SslVerifyServerCert", "DB.ServerPublicKey",
        "Report.ProgressFrom",
        "Select.ButtonHelp", "Select.ButtonCancel",
        "Select.ButtonAdd", "Select.ButtonEdit", "Select.ButtonDelete", "Select.ListDB", "Select.SelectDB",
        "Select.NamePGM", "Select.Version", "Select.ConfirmDelete", "Select.Database", "Select.WillBeRemoved",
        "Select.CheckConnection", "Select.ButtonImportDB", "Select.DatabaseRegistration", "Select.ConnectionOptions",
        "Select.TransName", "Select.TransHost", "Select.TransDatabase", "Select.TransLogin", "Select.TransPassword",
        "Select.TransPort", "Select.TransProtocol", "Select.CheckComplete", "AutoSave.Accounts"};
    // The whole list is compared, so a new, missing or moved key fails here and the expected list
    // has to change with the writer.
    EXPECT_EQ(keys, expected);
    // the keys of built-in secrets are written back only when the block holds them
    s.insert("dblist.key", 513);
    // The optional keys go in just before AutoSave.Accounts, which stays last and keeps the
    // semicolon.
    EXPECT_TRUE(codepage::FromCp1251(SetupFileText(s)).contains("\"DbList.Key\" : \"513\",\r\n\"AutoSave.Accounts\""));
    s.insert("kkm.adminpassword", 30);
    EXPECT_TRUE(codepage::FromCp1251(SetupFileText(s)).contains("\"DbList.Key\" : \"513\",\r\n\"kkm.AdminPassword\" : "
                                                               "\"30\",\r\n\"AutoSave.Accounts\""));
}

// Gives each key in the table a value fit for its type, writes the block and reads it over fresh
// defaults. A key that is lost on the way falls back to its default and fails the comparison.
TEST_F(SetupClock, EveryTypeRoundTrips) {
    QVariantMap s;
    SetSetupDefaults(s);
    int n = 0;
    for (const TSetupKey& k : SetupKeys()) {
        const QString key = QLatin1String(k.Key);
        ++n;
        switch (k.Type) {
        case SetupType::Text:
            // The text holds the format's own signs, that is quotes, colon, comma, semicolon and
            // equals, next to Cyrillic letters. The number n makes each value different, so two
            // keys that were swapped would be noticed.
            s.insert(key, key == "lang.code" ? QStringLiteral("rus")
                                             : QStringLiteral("Знач %1: \"C:\\Dir\", a;b=c").arg(n));
            break;
        case SetupType::Integer:
        // The panel height needs a value inside its limits, because the reader would bring any
        // other to the nearest limit. The rest get negative numbers, -1007 for n = 1, which also
        // checks the sign.
        case SetupType::Colour: s.insert(key, key == "view.panel.height" ? 44 : -n * 1000 - 7); break;
        // Turns the default round, so a flag that was not read back cannot pass by chance.
        case SetupType::YesNo: s.insert(key, !s.value(key).toBool()); break;
        // The day stays between 1 and 28 and so is valid: n = 27 gives 28 and n = 28 gives 1.
        case SetupType::Date: s.insert(key, tdt::EncodeDate(2023, 12, n % 28 + 1)); break;
        }
    }
    // The writer gets a copy, so s keeps exactly the values set above for the comparison.
    QVariantMap copy = s;
    const QByteArray bytes = SetupFileText(copy);
    QVariantMap back;
    SetSetupDefaults(back);
    ASSERT_TRUE(ParseSetupText(bytes, back));
    for (auto it = s.constBegin(); it != s.constEnd(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(SetupClock, FilesAreWrittenWholeForTheOwnerOnly) {
    QTemporaryDir dir;
    QVariantMap s;
    SetSetupDefaults(s);
    WriteFile(dir.filePath("Setup.ini"), "old");
    // The old file starts out readable by everyone, so the save has to narrow its permissions as
    // well as replace its content.
    QFile::setPermissions(dir.filePath("Setup.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString error;
    // User 0 is saved to the common Setup.ini and not to Setup0.ini, though reading prefers
    // Setup0.ini if there is one. User 12 gets Setup12.ini.
    ASSERT_TRUE(SaveSetup(s, 0, dir.path(), &error)) << error.toStdString();
    ASSERT_TRUE(SaveSetup(s, 12, dir.path(), &error)) << error.toStdString();
    for (const char* name : {"Setup.ini", "Setup12.ini"}) {
        // Qt reports the rights of the current user beside those of the owner. The test owns the
        // files, so both pairs are set, and any group or other right would break the equality.
        EXPECT_EQ(QFile::permissions(dir.filePath(name)),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
            << name;
        EXPECT_EQ(ReadFile(dir.filePath(name)), SetupFileText(s));
    }
    // nothing but the two files is left behind
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVariantMap back;
    ASSERT_TRUE(ReadSetup(back, 12, dir.path()));
    EXPECT_EQ(back.value("dump.prefix"), "Dump");
    // The folder does not exist and is not created: the save fails, and the error text names the
    // file.
    EXPECT_FALSE(SaveSetup(s, 0, dir.filePath("missing/folder"), &error));
    EXPECT_TRUE(error.contains("Setup.ini")) << error.toStdString();
}

TEST_F(SetupClock, ShutDownWritesBothFilesWithTheCaptionsOfTheLanguage) {
    QTemporaryDir dir;
    MapShell shell;
    shell.Captions.insert("ListInfoDB", "Список баз");
    shell.Captions.insert("Version", "Версия");
    QVariantMap defaults;
    SetSetupDefaults(defaults);
    shell.ReplaceSettings(defaults);
    // Must be in place before the save, since it collects the message boxes that the checks below
    // count.
    ScopedMessageRecorder rec;
    ASSERT_TRUE(SaveParms(shell, 4, dir.path()));
    EXPECT_TRUE(rec.boxes.empty());
    QVariantMap back;
    ASSERT_TRUE(ReadSetup(back, 4, dir.path()));
    // The colon is added on saving, as the caption itself has none. The version caption goes in
    // unchanged.
    EXPECT_EQ(back.value("select.listdb"), "Список баз:");
    EXPECT_EQ(back.value("select.version"), "Версия");
    EXPECT_EQ(back.value("select.buttonadd"), "Add");  // no caption: the block's text stays
    EXPECT_EQ(shell.Setting("select.listdb"), "Список баз:");  // the block keeps what was written
    // Saving for user 4 writes the common file as well as Setup4.ini.
    EXPECT_TRUE(QFile::exists(dir.filePath("Setup.ini")));

    shell.Captions.insert("WriteError", "Ошибка записи");
    EXPECT_FALSE(SaveParms(shell, 4, dir.filePath("missing")));
    // One failed save gives exactly one message, made of the WriteError caption and the quoted
    // file name in lower case.
    EXPECT_EQ(rec.Texts(), QStringList{"Ошибка записи \"setup.ini\""});
}

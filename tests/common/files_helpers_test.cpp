/*
 * Checks a set of small helpers for file paths, copying, colours, style names, units and the
 * choice of where a file dialog starts. File tests work in a temporary folder that disappears with
 * the test, while the path and message tests depend on process-wide state: the published identity
 * and the shell pointer, both of which are reset at the end. Functions that would launch a program
 * or ask for the user's folders receive these as arguments, so the tests can pass a lambda or
 * plain strings.
 */
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/interface_items.h"
#include "common/session_identity.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// A file that cannot be opened and an empty file both give an empty array.
QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test. The data is on disk once the function returns, because the QFile is closed by its
// destructor.
void WriteAll(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
}  // namespace

TEST(FilesHelpers, UserRoles) {
    EXPECT_EQ(UserRoleName(0), QStringLiteral("Супер Администратор"));
    EXPECT_EQ(UserRoleName(3), QStringLiteral("Контролер"));
    // A number beyond the listed roles falls back to the plain user name.
    EXPECT_EQ(UserRoleName(7), QStringLiteral("Пользователь"));
    QStringList roles{"x"};
    // The names are added behind what the list already holds: one old entry and five roles make 6,
    // and roles[2] is the second role added.
    EXPECT_EQ(FillUserRoles(roles), 5);
    ASSERT_EQ(roles.size(), 6);
    EXPECT_EQ(roles[2], QStringLiteral("Бухгалтер-Кассир"));
}

TEST(FilesHelpers, WorkFilePathsOfTheOpenDatabase) {
    // Qt then answers with test locations, so the work folder is not taken from the user's real
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    MapShell shell;
    PublishIdentity({.DatabaseName = "base", .UserId = 3});
    SetShell(&shell);
    const QString base = SpecialFolder(0);
    EXPECT_FALSE(base.isEmpty());
    // The path is built as work folder, database, Txt, then the name with the user number. The
    // colon becomes a blank, and a last argument of 0 adds no further number, while 2 appends
    // "_2".
    EXPECT_EQ(TxtFilePath("Report:1", "rvf", 0), base + "/base/Txt/Report 1_3.rvf");
    EXPECT_EQ(TxtFilePath("Report:1", "rvf", 2), base + "/base/Txt/Report 1_3_2.rvf");
    PublishIdentity({.DatabaseName = "../x", .UserId = 3});  // a database name cannot leave the work folder
    // The slash in the name turns into a blank, so "../x" becomes one folder called ".. x" below
    // the work folder.
    EXPECT_EQ(TxtFilePath("a", "txt", 0), base + "/.. x/Txt/a_3.txt");
    EXPECT_EQ(SpecialFolder(26), "");
    // Identity and shell are seen by later tests too, so both are put back before `shell` goes out
    // of scope.
    PublishIdentity({});
    SetShell(nullptr);
}

TEST(FilesHelpers, CopyFileRangeClampsToWhatRemains) {
    QTemporaryDir dir;
    const QString src = dir.filePath("src.bin");
    const QString dst = dir.filePath("dst.bin");
    WriteAll(src, "0123456789");
    struct Case {
        qint64 offset, size;
        QByteArray want;
    };
    // Size 0 means up to the end of the file. With offset 8 only 10 - 8 = 2 bytes remain, so a
    // request for 10 copies "89"; offset 20 lies past the end and copies nothing. The target is
    // reused, so a short result must also replace a longer one left by the case before.
    const Case cases[] = {{0, 0, "0123456789"}, {3, 4, "3456"}, {6, 0, "6789"}, {8, 10, "89"}, {20, 0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileRange(src, dst, c.offset, c.size), c.want.size());
        EXPECT_EQ(ReadAll(dst), c.want);
    }
    // A missing source is an exception when copying, but only the value -1 when its size is asked.
    EXPECT_THROW(CopyFileRange(dir.filePath("missing"), dst, 0, 0), EInOutError);
    EXPECT_EQ(FileSizeOf(src), 10);
    EXPECT_EQ(FileSizeOf(dir.filePath("missing")), -1);
    DeleteFileIfExists(dst);
    EXPECT_FALSE(QFile::exists(dst));
    // The file is already gone here; a second delete has to pass quietly.
    DeleteFileIfExists(dst);
}

TEST(FilesHelpers, PrependLineRewritesInPlaceWithoutWorkFilesElsewhere) {
    QTemporaryDir dir;
    const QString name = dir.filePath("t.txt");
    WriteAll(name, "b\r\nc");
    EXPECT_EQ(PrependLine(name, "first"), 5);
    // The old last line had no line end; after the rewrite each line, including that one, ends
    // with CR LF.
    EXPECT_EQ(ReadAll(name), QByteArray("first\r\nb\r\nc\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.txt"});
    EXPECT_FALSE(QFile::exists("1.txt"));
    EXPECT_THROW(PrependLine(dir.filePath("none.txt"), "x"), EInOutError);
}

TEST(FilesHelpers, NamesAndFilters) {
    // Only the last extension is removed, and a backslash separates folders just as a slash does.
    EXPECT_EQ(FileNameOnly("/a/b/report.final.xlsx"), "report.final");
    EXPECT_EQ(FileNameOnly("C:\\dir\\x.txt"), "x");
    EXPECT_EQ(FileNameOnly("plain"), "plain");
    // An extension counts only when a semicolon follows it, so "xls" alone gives an empty filter.
    EXPECT_EQ(FileFilterText("xls;rtf;"), "xls (*.xls)|*.xls|rtf (*.rtf)|*.rtf");
    EXPECT_EQ(FileFilterText("xls"), "");
    EXPECT_EQ(FileFilterText("  "), "");
    EXPECT_EQ(FileFilterQt("xls;rtf;"), "xls (*.xls);;rtf (*.rtf)");
}

TEST(FilesHelpers, ColoursByNameAndHtml) {
    struct Case {
        const char* name;
        int offset;
        int want;
    };
    // Colour numbers hold blue in the high byte and red in the low one, so "#FF0000" is 0x0000FF.
    // The offset is added to the number found. Names are matched by exact case, and an unknown
    // name or a code of the wrong length gives white. In "#1G2345" the pair "1G" counts as 01,
    // which leads to 0x452301.
    const Case cases[] = {
        {"navy", 0, 0x800000},   {"navy", 1, 0x800001},  {"#FF0000", 0, 0x0000FF}, {"#00ff80", 0, 0x80FF00},
        {"Navy", 0, 0xFFFFFF},   {"ltgray3", 0, 0xEEEEEE}, {"red", 0, 0x0000FF},  {"cream", 0, 0xF0FBFF},
        {"FF0000", 0, 0xFFFFFF}, {"#FF00", 0, 0xFFFFFF}, {"#1G2345", 0, 0x452301},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorByName(c.name, "", c.offset), c.want) << c.name;
    EXPECT_EQ(TColorToQColor(0x0080FF), QColor(255, 128, 0));
    EXPECT_EQ(QColorToTColor(QColor(255, 128, 0)), 0x0080FF);
    // A negative number gives an invalid QColor instead of a colour made from its low bytes.
    EXPECT_FALSE(TColorToQColor(-2147483640).isValid());
}

TEST(FilesHelpers, StyleNamesAndOrdinals) {
    EXPECT_EQ(TabStyleByName("RoundCorner"), 3);
    EXPECT_EQ(TabStyleByName("other"), 0);
    EXPECT_EQ(PenStyleByName("dashdot"), 3);
    EXPECT_EQ(PenStyleByName("Dash"), 0);
    EXPECT_EQ(FrameStyleByName("flatrounded"), 11);
    EXPECT_EQ(FrameStyleByName("flat"), 1);
    EXPECT_EQ(FrameStyleByName("x"), 2);
    EXPECT_EQ(GroupBoxStyleByName("standart"), 0);
    // The spelling decides: "standart" is style 0, while "standard" gives 3.
    EXPECT_EQ(GroupBoxStyleByName("standard"), 3);
    EXPECT_EQ(GroupBoxStyleByName("underline"), 5);
    EXPECT_EQ(LineSlopeByName("up"), 1);
    EXPECT_EQ(LineSlopeByName("Up"), 0);
    EXPECT_EQ(IntToAlign(5), 5);
    // Numbers out of range are replaced: here by 0, in the functions below by the fallback passed
    // as second argument.
    EXPECT_EQ(IntToAlign(6), 0);
    EXPECT_EQ(AlignToInt(0, 9), 0);
    EXPECT_EQ(AlignToInt(-1, 9), 9);
    EXPECT_EQ(IntToLineArrows(3, 7), 3);
    EXPECT_EQ(IntToLineArrows(4, 7), 7);
    EXPECT_EQ(IntToCellVAlign(2, 0), 2);
    EXPECT_EQ(IntToCellVAlign(3, 1), 1);
}

TEST(FilesHelpers, ToolbarItemKindsAndTreeNames) {
    EXPECT_TRUE(IsStandardButtonName("Report"));
    EXPECT_TRUE(IsStandardButtonName("SELECT"));
    EXPECT_FALSE(IsStandardButtonName("print"));
    // Either the name is exactly "-" or the type is a separator, whatever the name; a dash inside
    // a longer name is not enough.
    EXPECT_TRUE(IsSpacerItem("button", "-"));
    EXPECT_TRUE(IsSpacerItem("Separator", "x"));
    EXPECT_FALSE(IsSpacerItem("button", "x-"));
}

TEST(FilesHelpers, GuidAndScreenUnits) {
    const QString guid = NewGuidText();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_NE(NewGuidText(), guid);
    EXPECT_DOUBLE_EQ(InchToMm(1), 25.4);
    EXPECT_DOUBLE_EQ(MmToInch(25.4), 1);
    // Pixels per inch depend on the screen, so only the way there and back is compared, with a
    // small tolerance.
    EXPECT_NEAR(PixelsToInch(InchToPixels(2)), 2, 1e-9);
    EXPECT_NEAR(PixelsToMm(MmToPixels(10)), 10, 1e-9);
}

// A workbook the program wrote opens with its program; when none opens it, the user learns where it was written
// and may open its folder instead.
TEST(FilesHelpers, AWrittenFileNoProgramOpensIsShownByItsFolder) {
    MapShell shell;
    shell.Captions[QStringLiteral("FileWrittenNoProgram")] = QStringLiteral("Нет программы, которая открывает этот файл. Он записан в");
    shell.Captions[QStringLiteral("OpenFileFolder")] = QStringLiteral("Открыть папку с файлом?");
    SetShell(&shell);
    ScopedMessageRecorder rec;
    const QString file = QStringLiteral("/tmp/work/Выписка по лицевому счету.xlsx");
    QStringList opened;
    bool opens = true;
    // Stands in for the system's open call. It notes each name and succeeds for the folder in any
    // case, but for the file only while `opens` is true; the capture by reference lets the test
    // change that later.
    const auto open = [&](const QString& name) {
        opened << name;
        return opens || name == QStringLiteral("/tmp/work");
    };
    EXPECT_TRUE(OpenWrittenFile(file, open));
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_TRUE(rec.boxes.empty());

    struct Case {
        int answer;
        QStringList opened;
    };
    // Yes leads to a second open call, for the folder; No ends after the first. The result is
    // false both times, because the file itself was not opened.
    for (const Case& c : {Case{mrYes, {file, QStringLiteral("/tmp/work")}}, Case{mrNo, {file}}}) {
        opens = false;
        opened.clear();
        rec.Clear();
        rec.answers = {c.answer};
        EXPECT_FALSE(OpenWrittenFile(file, open));
        EXPECT_EQ(opened, c.opened);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Нет программы, которая открывает этот файл. Он записан в\n") + file +
                                         QStringLiteral("\n\nОткрыть папку с файлом?"));
    }
    SetShell(nullptr);
}

// A file dialog starts where the user keeps documents unless its caller names another folder; the program's own
// folder (which an empty or relative start would mean, being the current folder) is never a start.
TEST(FileDialogStart, TheProgramFolderGivesWayToTheDocuments) {
    // `program` also plays the part of the current folder, against which "." and "Export" are
    // resolved.
    const QString program = "/opt/billing/bin", docs = "/home/u/Документы";
    // A trailing slash does not hide the program folder, but a folder below it is accepted. An
    // empty file name stays empty instead of becoming the folder, and a name with its own path is
    // kept without changing the start folder.
    struct Case {
        const char* name;
        QString folder, fileName;
        QString wantFolder, wantFile;
    } cases[] = {
        {"no folder, a proposed name", "", "Выписка.pdf", docs, docs + "/Выписка.pdf"},
        {"no folder, no name", "", "", docs, ""},
        {"the program folder itself", "/opt/billing/bin/", "a.xlsx", docs, docs + "/a.xlsx"},
        {"the current folder", ".", "", docs, ""},
        {"a folder of the caller", "/srv/export", "a.xlsx", "/srv/export", "/srv/export/a.xlsx"},
        {"a folder below the program's", "/opt/billing/bin/Export", "", "/opt/billing/bin/Export", ""},
        {"a relative folder, read as the dialog reads it", "Export", "", "/opt/billing/bin/Export", ""},
        {"a name with its own folder", "/srv/export", "/tmp/x.pdf", "/srv/export", "/tmp/x.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRequest r;
        r.Folder = c.folder;
        r.FileName = c.fileName;
        const FileDialogStart start = DialogStart(r, program, docs);
        EXPECT_EQ(start.Folder, c.wantFolder);
        EXPECT_EQ(start.FileName, c.wantFile);
    }
}

/*
 * Drives Folder against real files in a temporary directory. Operations go through the Folder
 * object, while the helpers and plain Qt calls prepare and inspect the same paths independently of
 * it. One test follows ordinary files through their life, the other puts links, a folder and a
 * FIFO where files are expected.
 */
#include "platform/folder_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using folderfile::Folder;

// The marker keeps a file that can't be opened distinct from an empty one, which the check after
// Truncate relies on.
QByteArray Content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The folder's files as the cash desk uses them: made, appended, replaced, read, emptied, removed, moved aside.
TEST(FolderFiles, FilesAreMadeReplacedReadAndMovedAsideWithinTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("FR");
    // FR does not exist yet: with true, the constructor makes it.
    const Folder folder(path, true);
    ASSERT_TRUE(folder.Ok()) << folder.Error().toStdString();
    QString error;
    EXPECT_TRUE(folder.Append("log.txt", "a\n", &error));
    EXPECT_TRUE(folder.Append("log.txt", "b\n", &error));
    EXPECT_EQ(Content(path + "/log.txt"), "a\nb\n");
    EXPECT_TRUE(folder.Replace("state.json", "one", &error, 0600));
    EXPECT_TRUE(folder.Replace("state.json", "two", &error, 0600));
    EXPECT_EQ(Content(path + "/state.json"), "two");
    EXPECT_EQ(QFileInfo(path + "/state.json").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Hidden is included so that a leftover temporary file with a leading dot would show up as
    // well.
    EXPECT_EQ(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList({"log.txt", "state.json"}))
        << "no temporary file is left";

    QByteArray bytes;
    EXPECT_EQ(folder.ReadAll("state.json", bytes, 100, &error), Folder::Read::Done);
    EXPECT_EQ(bytes, "two");
    EXPECT_EQ(folder.ReadAll("missing", bytes, 100, &error), Folder::Read::Missing);
    // The limit is in bytes: "two" has three, so 100 lets it through and 2 does not.
    EXPECT_EQ(folder.ReadAll("state.json", bytes, 2, &error), Folder::Read::TooLarge);

    QString aside;
    // With .1 already taken, the move has to go on to .2, and it reports the bare name without the
    // folder.
    Put(path + "/state.json.1", "older");
    ASSERT_TRUE(folder.MoveAside("state.json", &aside, &error));
    EXPECT_EQ(aside, "state.json.2") << "an older file aside is kept";
    EXPECT_EQ(Content(path + "/state.json.1"), "older");
    EXPECT_EQ(Content(path + "/state.json.2"), "two");
    EXPECT_TRUE(folder.Truncate("log.txt", &error));
    EXPECT_EQ(Content(path + "/log.txt"), "");
    EXPECT_TRUE(folder.Remove("log.txt", &error));
    EXPECT_TRUE(folder.Remove("log.txt", &error)) << "nothing to remove is no failure";
    EXPECT_FALSE(QFile::exists(path + "/log.txt"));
}

// A link (to a file, to nothing), a folder or a FIFO at a file's name: every operation refuses it with a message
// naming the file, and what a link names is neither read, changed nor made.
TEST(FolderFiles, ALinkOrAnotherKindOfFileAtANameIsRefusedAndWhatItNamesStaysAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("FR");
    const Folder folder(path, true);
    ASSERT_TRUE(folder.Ok());
    const QString outside = dir.filePath("outside.txt");
    const QString nowhere = dir.filePath("nowhere.txt");
    Put(outside, "outside\n");
    ASSERT_TRUE(QFile::link(outside, path + "/link"));
    ASSERT_TRUE(QFile::link(nowhere, path + "/dangling"));
    ASSERT_TRUE(QDir().mkpath(path + "/folder"));
    // Opening a FIFO normally blocks until the other end is opened, so an operation that simply
    // opened this name could hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + "/fifo").constData(), 0600), 0);

    for (const QString name : {"link", "dangling", "folder", "fifo"}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        QByteArray bytes;
        // The operation runs as the argument, before this body checks its message. Clearing the
        // text afterwards makes each operation supply its own.
        const auto refused = [&](bool ok) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(path + "/" + name)) << error.toStdString();
            error.clear();
        };
        EXPECT_EQ(folder.ReadAll(name, bytes, 1000, &error), Folder::Read::Refused);
        // ReadAll returns a status rather than a bool, so the constant false leaves just the
        // message to be checked.
        refused(false);
        refused(folder.Append(name, "text\n", &error));
        refused(folder.Replace(name, "text\n", &error));
        refused(folder.Truncate(name, &error));
        refused(folder.Remove(name, &error));
        EXPECT_EQ(Content(outside), "outside\n");
        EXPECT_FALSE(QFile::exists(nowhere)) << "a dangling link makes no file";
        // exists() follows links and is false for the dangling one, hence the separate
        // isSymLink(). Together they show that Remove left the entry in place.
        EXPECT_TRUE(QFileInfo(path + "/" + name).isSymLink() || QFileInfo(path + "/" + name).exists());
    }

    // The folder itself: a link in its place is refused.
    ASSERT_TRUE(QFile::link(dir.filePath("FR"), dir.filePath("FR2")));
    // The link leads to a usable folder, so the refusal comes from the link itself and not from a
    // missing target.
    const Folder linked(dir.filePath("FR2"), true);
    EXPECT_FALSE(linked.Ok());
    EXPECT_TRUE(linked.Error().contains(dir.filePath("FR2")));
    QString error;
    // A Folder that is not Ok must also fail its operations; a write through the link would appear
    // as new.txt in FR.
    EXPECT_FALSE(linked.Append("new.txt", "x", &error));
    EXPECT_FALSE(QFile::exists(path + "/new.txt"));
}

}  // namespace

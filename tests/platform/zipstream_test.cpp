// The archive written as its content comes, read back by independent readers: Python's zipfile and unzip.
#include "platform/zipstream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Runs Python's zipfile on the archive: the entries' names, one a line, then the CRC check's verdict; the
// entries' contents concatenated in order go to out.
QString ReadWithPython(const QString& archive, const QString& out) {
    QProcess p;
    p.start("python3", {"-c",
                        "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "bad = z.testzip()\n"
                        "with open(sys.argv[2], 'wb') as f:\n"
                        "    for n in z.namelist(): f.write(z.read(n))\n"
                        "print('\\n'.join(z.namelist()))\n"
                        "print('bad' if bad else 'ok')\n"
                        "print(oct(z.infolist()[0].external_attr >> 16))\n",
                        archive, out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "python failed: " + p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// Several blocks: an entry each, numbered, joined back by both readers into the content; the archive is its
// owner's alone. One block: one entry under the name itself.
TEST(ZipStream, EntriesConcatenatedGiveTheContentBack) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("c.sql.zip");
    QByteArray content;
    {
        TZipStreamWriter zip(archive, "c.sql", 3);
        QRandomGenerator random(7);
        for (int i = 0; i < 7; ++i) {
            QByteArray block;
            // text that deflates well, with noise that does not, and one empty block that adds no entry
            for (int k = 0; k < 20000 * (i + 1); ++k) block += "INSERT INTO `t` VALUES (" + QByteArray::number(k) + ");\r\n";
            for (int k = 0; k < 5000; ++k) block += char(random.bounded(256));
            content += block;
            zip.Put(block);
            if (i == 3) zip.Put(QByteArray());
        }
        zip.Finish();
        EXPECT_EQ(zip.Entries(), 7);
    }
    const QString names = ReadWithPython(archive, dir.filePath("py.out"));
    EXPECT_EQ(names, "c.sql.0001\nc.sql.0002\nc.sql.0003\nc.sql.0004\nc.sql.0005\nc.sql.0006\nc.sql.0007\nok\n0o100600");
    EXPECT_TRUE(FileBytes(dir.filePath("py.out")) == content);
    QProcess unzip;
    unzip.setStandardOutputFile(dir.filePath("unzip.out"));
    unzip.start("unzip", {"-p", archive});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_TRUE(FileBytes(dir.filePath("unzip.out")) == content);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    {
        TZipStreamWriter one(archive, "Дамп.sql", 2);
        one.Put("SELECT 1;\r\n");
        one.Finish();
    }
    EXPECT_EQ(ReadWithPython(archive, dir.filePath("py.out")), QString("Дамп.sql\nok\n0o100600"));
    EXPECT_EQ(FileBytes(dir.filePath("py.out")), "SELECT 1;\r\n");
}

// An archive not finished (an error or a cancel on the way) leaves no file behind.
TEST(ZipStream, AbandonedArchiveLeavesNoFile) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    {
        TZipStreamWriter zip(archive, "a.sql", 2);
        zip.Put(QByteArray(1 << 20, 'x'));
        EXPECT_TRUE(QFile::exists(archive));
    }
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_THROW(TZipStreamWriter(dir.filePath("no/such/folder/a.zip"), "a.sql", 1), std::runtime_error);
}

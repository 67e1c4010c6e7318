// The real path a file check judges must be the file the system opens: links followed in every folder and in the
// last name, also when they point nowhere, and ".." taken after the link before it as the kernel takes it.
#include "platform/protected_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

void Link(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// What the C library makes of an existing path.
QString SystemRealPath(const QString& path) {
    char out[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), out) ? QFile::decodeName(out) : QStringLiteral("<none>");
}

}  // namespace

TEST(ProtectedFiles, TheRealPathIsWhereTheSystemGoes) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString root = SystemRealPath(scratch.path());
    const QString work = root + "/work", settings = root + "/settings", deep = root + "/settings/deep/er";
    ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(deep));
    QFile conn(settings + "/billing.cnf");
    ASSERT_TRUE(conn.open(QIODevice::WriteOnly));
    conn.close();
    Link(settings + "/billing.cnf", work + "/notes.txt");      // a file link
    Link(deep, work + "/down");                                  // a folder link, followed by ".."
    Link("../settings", work + "/up");                           // a relative folder link
    Link(work + "/notes.txt", work + "/chain");                  // a link to a link
    Link(settings + "/Setup.ini", work + "/later.txt");          // pointing nowhere (yet)
    Link(work + "/loop2", work + "/loop1");
    Link(work + "/loop1", work + "/loop2");

    // Existing paths: the same as the C library.
    for (const QString& path : {work + "/notes.txt", work + "/chain", work + "/down/..", work + "/down/../..",
                                work + "/down/../../billing.cnf", work + "/up/billing.cnf", work + "/./up/deep/../",
                                root + "/work/../work/notes.txt"}) {
        EXPECT_EQ(protectedfiles::RealPath(path), SystemRealPath(path)) << path.toStdString();
        EXPECT_NE(SystemRealPath(path), "<none>") << path.toStdString();
    }
    // A lexical cleaning would have taken "down/.." for the work folder.
    EXPECT_EQ(protectedfiles::RealPath(work + "/down/../../billing.cnf"), settings + "/billing.cnf");

    const struct {
        QString path, real;
    } missing[] = {
        {work + "/later.txt", settings + "/Setup.ini"},          // made there when written through
        {work + "/down/new/file.txt", deep + "/new/file.txt"},  // a missing tail inside a followed folder
        {work + "/up/../work/x", work + "/x"},
        {work + "/loop1", QString()},                            // links that never end
        {work + "/loop1/x", QString()},
    };
    for (const auto& c : missing) EXPECT_EQ(protectedfiles::RealPath(c.path), c.real) << c.path.toStdString();

    // A descriptor names the file it reads, whatever name opened it.
    const int fd = ::open(QFile::encodeName(work + "/chain").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(protectedfiles::OpenedPath(fd), settings + "/billing.cnf");
    ::close(fd);

    // The protected files are known by their real paths and names, through links too.
    protectedfiles::Add(work + "/chain");
    EXPECT_TRUE(protectedfiles::Contains(settings + "/billing.cnf"));
    EXPECT_TRUE(protectedfiles::Contains(work + "/down/../../billing.cnf"));
    EXPECT_TRUE(protectedfiles::Contains(work + "/later.txt"));
    EXPECT_FALSE(protectedfiles::Contains(work + "/down"));
}

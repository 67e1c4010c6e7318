// The child process outside files are read in: the limits it runs under, and how its death, its silence and
// broken output end (a refusal the program shows, the program going on).
#include "platform/read_child.h"
#include "platform/read_limits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A reader program made of a shell script; the reader of the build is put back after the test.
class ReadChild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    build = readchild::ReaderProgram();
  }
  void TearDown() override { readchild::SetReaderProgram(build); }
  void UseScript(const QByteArray& body) {
    const QString path = dir.filePath(QStringLiteral("reader%1.sh").arg(++made));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    readchild::SetReaderProgram(path);
  }
  // "frames: ..." or the refusal's text; a refusal of another kind than `kind` fails the test.
  QString Outcome(readlimits::Refusal::Kind kind = readlimits::Refusal::Unreadable) {
    QStringList frames;
    try {
      readchild::Run({QStringLiteral("x")}, 1024, 4096, [&](readchild::Frame type, const QByteArray& payload) {
        frames << QString(QLatin1Char(char(type))) + payload;
      });
      return QStringLiteral("frames: ") + frames.join(QLatin1Char(','));
    } catch (const readlimits::Refusal& refusal) {
      EXPECT_EQ(refusal.kind(), kind) << refusal.what();
      return QString::fromUtf8(refusal.what());
    }
  }
  QTemporaryDir dir;
  QString build;
  int made = 0;
};

}  // namespace

TEST_F(ReadChild, RunsUnderTheSystemsLimitsAndPassesItsFrames) {
  // Address space in KB, processor seconds, file size, open files.
  UseScript(R"sh([ "$(ulimit -v)" = 1048576 ] && [ "$(ulimit -t)" = 15 ] && [ "$(ulimit -f)" = 0 ] &&
[ "$(ulimit -n)" = 64 ] && [ "$(ulimit -c)" = 0 ] || exit 3
printf 'K\007\000\000\000seccompA\002\000\000\000okZ\000\000\000\000')sh");
  EXPECT_EQ(Outcome(), "frames: Aok,Z");
}

TEST_F(ReadChild, DeathSilenceAndBrokenOutputEndInARefusal) {
  const struct {
    QByteArray script;
    const char* reason;
  } cases[] = {
      {"kill -KILL $$", "прервано"},                                   // a signal, as a limit ends it
      {"exit 1", "не закончила"},                                       // a failure of its own
      {"printf 'A\\002\\000\\000\\000o'", "не закончила"},              // a frame cut short
      {"printf 'A\\377\\377\\377\\177'; exec sleep 60", "повреждён"},      // a frame past the bound: killed at once
      {"head -c 100000 /dev/zero; exec sleep 60", "больше допустимого"},  // more output than allowed
      {"printf 'K\\000\\000\\000\\000'", "повреждён"},                 // said twice that it is confined
  };
  for (const auto& c : cases) {
    // Each says first that it is confined, as the reader does.
    UseScript("printf 'K\\000\\000\\000\\000'\n" + c.script);
    EXPECT_TRUE(Outcome().contains(QString::fromUtf8(c.reason))) << c.script.toStdString() << ": "
                                                                 << Outcome().toStdString();
  }
  readchild::SetReaderProgram(dir.filePath(QStringLiteral("none")));
  EXPECT_TRUE(Outcome().contains(QStringLiteral("не найдена")));
  const QString message = readlimits::RefusalMessage(
      QStringLiteral("книга.xlsx"), readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "причина"));
  EXPECT_EQ(message, QStringLiteral("Файл \"книга.xlsx\" слишком велик или повреждён и не прочитан: причина."));
}

// An answer that does not begin by saying the reader is confined is not taken, whatever follows; nor the end of a
// reader that said nothing (its confinement did not load). The message names the file.
TEST_F(ReadChild, AnAnswerWithoutTheConfinedFrameIsRefused) {
  for (const char* script : {"printf 'A\\002\\000\\000\\000okZ\\000\\000\\000\\000'", "exit 5", "exit 0"}) {
    UseScript(script);
    EXPECT_TRUE(Outcome(readlimits::Refusal::Unconfined).contains(QStringLiteral("ограничена"))) << script;
  }
  const QString message = readlimits::RefusalMessage(
      QStringLiteral("книга.xlsx"), readlimits::Refusal::WithText(readlimits::Refusal::Unconfined, "причина"));
  EXPECT_EQ(message, QStringLiteral("Файл \"книга.xlsx\" не прочитан: причина."));
}

// The reader confines itself: with seccomp it can neither write a file nor start a program.
TEST_F(ReadChild, ConfinedReaderWritesNoFileAndStartsNoProgram) {
  if (!readchild::HasSeccomp()) GTEST_SKIP() << "built without seccomp";
  const QString file = dir.filePath(QStringLiteral("written"));
  const pid_t pid = fork();
  if (pid == 0) {
    const bool confined = readchild::ConfineReader().Confined();
    QFile f(file);
    const bool opened = f.open(QIODevice::WriteOnly);
    const int started = execl("/bin/true", "true", nullptr);
    _exit(confined && !opened && started == -1 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(QFile::exists(file));
}

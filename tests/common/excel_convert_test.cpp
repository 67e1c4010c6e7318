// Workbook conversion between the old binary format and XLSX.
#include "common/excel_convert.h"
#include "support/recorders.h"
#include "common/messages.h"
#include "platform/xlsx/workbook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The sheet gets one text cell at (0, 0) and one number at (0, 1), so a later read can check both
// kinds of cell. Callers use the returned string as the path of the saved file.
QString MakeWorkbook(const QString& path) {
  auto book = xlsx::Workbook::Create();
  book->Sheet(0)->SetText(0, 0, QStringLiteral("Лицевой счёт"));
  book->Sheet(0)->SetNumber(0, 1, 125.5);
  return book->Save(path);
}

}  // namespace

TEST(ConvertExcelFile, RejectsNamesThatDoNotQualify) {
  QTemporaryDir dir;
  const QString xlsx = MakeWorkbook(dir.filePath("a.xlsx"));
  // Both copies hold XLSX data under another name; that is enough here, because each case is
  // expected to be refused.
  QFile::copy(xlsx, dir.filePath("a.XLS"));
  QFile::copy(xlsx, dir.filePath("a.txt"));
  ScopedMessageRecorder rec;
  const struct {
    const char* file;
    const char* ext;
  } cases[] = {{"a.XLS", "xlsx"},   // the extension is compared exactly
               {"a.xlsx", "xlsx"},  // nothing to convert
               {"a.xlsx", ".xls"},  // the new extension gets its own "."
               {"a.txt", "xlsx"},
               {"missing.xls", "xlsx"}};
  for (const auto& c : cases) {
    // The marker text shows that a refused call leaves the output argument as it was, rather than
    // clearing it.
    QString written = QStringLiteral("untouched");
    EXPECT_FALSE(ConvertExcelFile(dir.filePath(c.file), c.ext, true, &written)) << c.file << " " << c.ext;
    EXPECT_EQ(written, "untouched");
  }
  EXPECT_TRUE(QFile::exists(dir.filePath("a.XLS")));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(ConvertExcelFile, ToXlsKeepsTheXlsxFileAsTheResult) {
  QTemporaryDir dir;
  const QString xlsx = MakeWorkbook(dir.filePath("a.xlsx"));
  QString written;
  // The call succeeds but reports the path it was given, and no a.xls appears beside it.
  EXPECT_TRUE(ConvertExcelFile(xlsx, "XLS", true, &written));
  EXPECT_EQ(written, xlsx);
  EXPECT_TRUE(QFile::exists(xlsx));  // the result itself is never deleted
  EXPECT_FALSE(QFile::exists(dir.filePath("a.xls")));
}

TEST(ConvertExcelFile, OldWorkbookBecomesXlsxAndTheSourceGoesAfterwards) {
  if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup installs it)";
  // The XLSX original is built in `made`, so the old.xlsx found in `dir` later can only come from
  // ConvertExcelFile.
  QTemporaryDir dir, made;
  const QString source = xlsx::ConvertWithLibreOffice(MakeWorkbook(made.filePath("old.xlsx")), "xls", dir.path());
  ASSERT_TRUE(source.endsWith("old.xls"));
  QString written;
  ASSERT_TRUE(ConvertExcelFile(source, "xlsx", true, &written));
  EXPECT_EQ(written, dir.filePath("old.xlsx"));
  EXPECT_FALSE(QFile::exists(source));
  // Reopening the result checks that the text and the number both survived two conversions, to XLS
  // and back.
  auto book = xlsx::Workbook::Open(written);
  EXPECT_EQ(book->Sheet(0)->Value(0, 0).text, "Лицевой счёт");
  EXPECT_EQ(book->Sheet(0)->Value(0, 1).number, 125.5);
}

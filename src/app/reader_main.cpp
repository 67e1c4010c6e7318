// talvex-reader: the program's reader of outside files, started by the program as a child process behind the
// system's limits (platform/read_child.h). It confines itself before it reads, reads the one file it is given
// and writes what it parsed as frames to its standard output.
//   talvex-reader workbook|oldworkbook|sheetbook|oldsheetbook|checkbook|oldcheckbook FILE MAXBYTES
#include "platform/read_child.h"
#include "platform/read_limits.h"
#include "platform/xlsx/workbook.h"

#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  readchild::ConfineReader();
  readlimits::SetMaxBytes(std::atoll(argv[3]));
  const QString file = QString::fromLocal8Bit(argv[2]);
  if (std::strcmp(argv[1], "workbook") == 0) return xlsx::Workbook::WriteValues(file, false);
  if (std::strcmp(argv[1], "oldworkbook") == 0) return xlsx::Workbook::WriteValues(file, true);
  // A workbook read for a script: its values and its sheets' sizes; and one checked whole before the program
  // opens it.
  if (std::strcmp(argv[1], "sheetbook") == 0) return xlsx::Workbook::WriteValues(file, false, true);
  if (std::strcmp(argv[1], "oldsheetbook") == 0) return xlsx::Workbook::WriteValues(file, true, true);
  if (std::strcmp(argv[1], "checkbook") == 0) return xlsx::Workbook::WriteCounts(file, false);
  if (std::strcmp(argv[1], "oldcheckbook") == 0) return xlsx::Workbook::WriteCounts(file, true);
  return 2;
}

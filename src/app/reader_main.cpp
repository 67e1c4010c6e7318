// talvex-reader: the program's reader of outside files, started by the program as a child process behind the
// system's limits (platform/read_child.h). It confines itself before it reads, reads the one file it is given
// and writes what it parsed as frames to its standard output.
//   talvex-reader workbook|oldworkbook|sheetbook|oldsheetbook|checkbook|oldcheckbook FILE MAXBYTES
//   talvex-reader document|picture|photo|cornerSIDE|sheetpicture FILE MAXBYTES
#include "platform/read_apart.h"
#include "platform/read_child.h"
#include "platform/read_limits.h"
#include "platform/richdoc/packed.h"
#include "platform/xlsx/workbook.h"

#include <QGuiApplication>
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
  // Documents (RTF, the document container, HTML) and pictures: Qt's text and image code wants its application
  // object (fonts, pictures of the text), made on the screen-less platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int appArgc = 1;
  QGuiApplication app(appArgc, argv);
  // Ended as soon as its frames are written: the program waits for its end, not for its document's teardown.
  if (std::strcmp(argv[1], "document") == 0) std::_Exit(richdoc::WriteDocumentFrames(file));
  if (std::strcmp(argv[1], "picture") == 0) return readapart::WritePictureFrames(file, false);
  if (std::strcmp(argv[1], "photo") == 0) return readapart::WritePictureFrames(file, true);
  // A picture an icon is cut from (its top-left corner of the side named), and one placed on a worksheet.
  if (std::strncmp(argv[1], "corner", 6) == 0) return readapart::WriteCornerFrames(file, std::atoi(argv[1] + 6));
  if (std::strcmp(argv[1], "sheetpicture") == 0) return readapart::WriteSheetPictureFrames(file);
  return 2;
}

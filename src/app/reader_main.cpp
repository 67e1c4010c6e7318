// talvex-reader: the program's reader of outside files, started by the program as a child process behind the
// system's limits (platform/read_child.h). Its input is its standard input, a file the program opened; FILE names
// it in messages only. It loads what its parsers would load on first use, confines itself, says so in its first
// frame, reads its input and writes what it parsed as frames to its standard output. A reader whose confinement
// does not load reads nothing.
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
#include <optional>

namespace {

// Reads the input as the request kind asks and writes its frames; the reader's exit code.
int Read(const char* kind, const QString& file) {
  if (std::strcmp(kind, "workbook") == 0) return xlsx::Workbook::WriteValues(file, false);
  if (std::strcmp(kind, "oldworkbook") == 0) return xlsx::Workbook::WriteValues(file, true);
  // A workbook read for a script: its values and its sheets' sizes; and one checked whole before the program
  // opens it.
  if (std::strcmp(kind, "sheetbook") == 0) return xlsx::Workbook::WriteValues(file, false, true);
  if (std::strcmp(kind, "oldsheetbook") == 0) return xlsx::Workbook::WriteValues(file, true, true);
  if (std::strcmp(kind, "checkbook") == 0) return xlsx::Workbook::WriteCounts(file, false);
  if (std::strcmp(kind, "oldcheckbook") == 0) return xlsx::Workbook::WriteCounts(file, true);
  if (std::strcmp(kind, "document") == 0) return richdoc::WriteDocumentFrames(file);
  if (std::strcmp(kind, "picture") == 0) return readapart::WritePictureFrames(file, false);
  if (std::strcmp(kind, "photo") == 0) return readapart::WritePictureFrames(file, true);
  // A picture an icon is cut from (its top-left corner of the side named), and one placed on a worksheet.
  if (std::strncmp(kind, "corner", 6) == 0) return readapart::WriteCornerFrames(file, std::atoi(kind + 6));
  if (std::strcmp(kind, "sheetpicture") == 0) return readapart::WriteSheetPictureFrames(file);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  readchild::CloseInherited();
  const char* kind = argv[1];
  const bool book = std::strstr(kind, "book") != nullptr;
  // Documents (RTF, the document container, HTML) and pictures: Qt's text and image code wants its application
  // object, made on the screen-less platform, and its image plugins loaded while files may still be opened.
  // Workbooks want neither.
  std::optional<QGuiApplication> app;
  int appArgc = 1;
  if (!book) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app.emplace(appArgc, argv);
  }
  readchild::PreloadForReading(!book);
  readlimits::SetMaxBytes(std::atoll(argv[3]));
  const QString file = QString::fromLocal8Bit(argv[2]);
  readchild::SetInput(file);
#ifdef BILLING_READER_UNCONFINED
  // The tests' reader that stands for one whose confinement did not load and reads all the same: it says nothing
  // of a confinement, and the program must refuse its answer. Never built into the program.
#else
  const readchild::Confinement walls = readchild::ConfineReader();
  if (!walls.Confined()) return 5;
  if (!readchild::WriteFrame(readchild::Frame::Confined, walls.Walls())) return 1;
#endif
  // Ended as soon as its frames are written (each frame is written whole, nothing is buffered): the program waits
  // for its end, not for the teardown of what it read, and the application object's teardown would load the
  // system's font configuration only to free it.
  std::_Exit(Read(kind, file));
}

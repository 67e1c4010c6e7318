// Documents' and pictures' reads in the reader child process (platform/read_child.h): what the program hands the
// reader (a file the program opens read-only, or bytes of a row of the base in a sealed file in memory, each as
// the reader's standard input) and what comes back (a picture's plain pixels, checked against the read's budget before they are taken).
#pragma once

#include "platform/read_child.h"
#include "platform/read_limits.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QMap>
#include <QString>

#include <functional>

namespace readapart {

// Runs the reader on a request kind ("document", "picture", "photo") for a file, or, when `file` is empty, for
// the bytes (in a sealed file in memory). The frames go to onFrame as in readchild::Run, whose refusals pass on.
void Run(const char* kind, const QByteArray& bytes, const QString& file, qint64 maxFrame, qint64 maxTotal,
         const readchild::OnFrame& onFrame, const readchild::Place& place = {});

// A picture decoded in the reader under the read's budget (as readlimits::DecodePicture; "photo" turns it as its
// data says): a null image for data that is no picture we read or one too large by itself; throws
// readlimits::Refusal (TooLarge past the budget, Unreadable when the system's limits ended the reader).
QImage Picture(const QByteArray& bytes, bool autoTransform = false);
QImage PictureFile(const QString& path, bool autoTransform = false);

// The reader's side of Picture: decodes the file and writes the picture's frames. The exit code of the reader.
int WritePictureFrames(const QString& file, bool autoTransform);

// A picture an icon is cut from, decoded in the reader: only its top-left corner of at most side x side pixels
// comes back, so a large picture costs the program no more than its icon. Unlike Picture, a picture past the
// limit of one picture is refused (TooLarge), and so is an icon whose image is larger than its directory says
// (Damaged); a null image for data that is no picture we read.
QImage PictureCornerFile(const QString& path, int side);
int WriteCornerFrames(const QString& file, int side);

// A picture to be placed on a worksheet, decoded in the reader from the bytes: its size in pixels, its
// resolution and its bytes as PNG (the bytes given when they are a PNG already, else the reader's encoding of
// the picture). Refused as PictureCornerFile is; `none` for data that is no picture we read.
struct SheetPicture {
    QByteArray png;
    QSize size;
    int dotsPerMeterX = 0, dotsPerMeterY = 0;
    bool none = false;
};
SheetPicture PictureForSheet(const QByteArray& bytes);
int WriteSheetPictureFrames(const QString& file);

// Where the reader's frames go: the standard output in the reader (readchild::WriteFrame), an array in a test.
// False when they can go no further (the program is gone).
using FrameSink = std::function<bool(readchild::Frame kind, const QByteArray& payload)>;

// A picture as frames: PictureHead (its name, width, height and a 32-bit pixel format), then its rows in Pixels
// pieces of at most a megabyte.
bool WritePixels(const QString& name, const QImage& image, const FrameSink& sink);
// A picture sent ahead of what shows it, without a name (PictureAhead in place of PictureHead), and a name given
// later to the picture sent ahead as number `order` (from 0, in the order they were sent): PictureName.
bool WritePixelsAhead(const QImage& image, const FrameSink& sink);
bool WritePictureName(const QString& name, qint32 order, const FrameSink& sink);

struct PixelMapping;

// Room for the pictures of one read (read_apart.cpp): each picture's pixels follow the last one's in one mapping
// backed by huge pages where the system has them; a picture outlives the arena, the mapping the last picture.
class PixelArena {
public:
    PixelArena() = default;
    ~PixelArena();
    PixelArena(const PixelArena&) = delete;
    PixelArena& operator=(const PixelArena&) = delete;
    // An image of 32-bit pixels (not filled); one of its own when the mapping is full or none could be made.
    QImage Image(int width, int height, QImage::Format format);

private:
    struct PixelMapping* mapping_ = nullptr;
    qint64 used_ = 0;
    bool failed_ = false;
};

// Takes pictures from their frames as they come: a picture's bytes are taken from the budget at its header,
// before its image is made, and its rows are copied into it piece by piece (never held twice); a picture sent
// ahead is kept by its number until a name is given to it. Throws readlimits::Refusal: TooLarge past the budget,
// Damaged for frames that do not make whole pictures or name a picture not sent.
class PictureReceiver {
public:
    explicit PictureReceiver(readlimits::Budget& budget) : budget_(budget) {}
    // Takes a PictureHead, PictureAhead, Pixels or PictureName frame; false for a frame of another kind.
    bool Take(readchild::Frame kind, const QByteArray& payload);
    // Where a frame's payload may be read straight to (readchild::Place): the room of a Pixels frame's rows in
    // the open picture; null for another frame, or one that does not fit (Take then refuses it).
    char* Place(readchild::Frame kind, qint64 length);
    // The pictures taken, by name, once the last is whole (those sent ahead and never named are left out).
    QMap<QString, QImage> Finish();

private:
    void EndPicture();
    readlimits::Budget& budget_;
    PixelArena arena_;
    QMap<QString, QImage> pictures_;
    QList<QImage> ahead_;  // the pictures sent ahead, in their order
    bool aheadOpen_ = false;  // the current picture is sent ahead
    QString name_;
    QImage image_;
    qint64 filled_ = -1;  // bytes of the current picture's rows filled; -1 when none is open
    const char* placed_ = nullptr;  // the room last given by Place, whose frame comes filled
};

// Splits an array of frames (as a FrameSink into an array writes them) and passes each on; throws
// readlimits::Refusal(Damaged) for an array that does not split into whole frames.
void SplitFrames(const QByteArray& frames, const readchild::OnFrame& onFrame);
// Appends to an array whose room grows by doubling (many pieces appended cost their size, not its square).
void AppendGrowing(QByteArray& to, const QByteArray& piece);
// A FrameSink that appends each frame to an array.
FrameSink IntoArray(QByteArray& frames);

// The message of a read refused in the reader, naming the file (or "Документ"/"Рисунок" for bytes of a row).
QString RefusalText(const QString& shownName, const readlimits::Refusal& refusal);

}  // namespace readapart

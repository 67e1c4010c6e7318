// A read document in a compact form of the program's own, as the reader child process (talvex-reader) hands it
// to the program: its pictures as plain pixels, its styles and page set-up, every text format once (typed
// values of plain kinds only), then its frames, tables, cells, paragraphs and runs. The program counts what the
// form would build against the read's budget (paragraphs and cells, runs, characters, pictures at width x
// height x 4) before it builds a thing, and then builds the document from it.
#pragma once

#include "platform/read_apart.h"
#include "platform/richdoc/container.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

namespace richdoc {

// The packed document as frames: its pictures (readapart::WritePixels), then its structure in DocumentPiece
// frames. Pictures sent ahead (`ahead`: their cache keys and their numbers) are named (PictureName), not sent
// again. False
// when the sink takes no more.
bool PackDocument(const Document& doc, const readapart::FrameSink& sink, const QHash<qint64, qint32>& ahead = {});
// The same frames in one array.
QByteArray PackDocument(const Document& doc);
// Replaces doc by the packed document (frames in one array). Throws readlimits::Refusal: TooLarge past the
// read's budget (nothing is built then), Damaged for a form that does not hold together.
void UnpackDocument(const QByteArray& packed, Document& doc);

// Packs a document read in this thread while it lives as the reader does: each picture the read decodes is sent
// ahead as soon as it is decoded (readapart::WritePixelsAhead), so that the program takes it in while the rest is
// read, and Pack then sends the document naming those pictures.
class PackingAhead {
public:
    explicit PackingAhead(readapart::FrameSink sink);
    // The document's frames after the pictures sent ahead; false when the sink has taken no more.
    bool Pack(const Document& doc);

private:
    readapart::FrameSink sink_;
    QHash<qint64, qint32> sent_;  // the pictures sent ahead, by cache key, and their numbers
    bool ok_ = true;
    readlimits::DecodedPictures hook_;
};

// The reader's side: reads the document file in this process and writes the result and the packed document as
// frames to the standard output. The exit code of the reader, which may end at once after it: nothing it holds
// then needs taking down.
int WriteDocumentFrames(const QString& file);

// The program's side: the document is read in the reader child. `file` is the file the bytes came from (the
// reader opens it), or empty for bytes of a row of the base (handed to it through a private temporary file);
// `shownName` names the document in the message of a read the system's limits ended.
LoadResult LoadDocumentApart(const QByteArray& bytes, const QString& file, const QString& shownName, Document& doc);

}  // namespace richdoc

#include "platform/read_apart.h"

#include "platform/read_child.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>

namespace readapart {

using readchild::Frame;

// Pixels of the pictures of one read, taken one after another from one mapping the system is asked to back with
// huge pages: a page a picture's rows are first written to costs the same whatever its size, so the pictures of a
// document come in a few pages instead of thousands. The mapping is reserved at the read's picture budget and
// backed only where written; it goes when the receiver and every picture made in it are gone.
struct PixelMapping {
    uchar* base = nullptr;
    qint64 size = 0;
    std::atomic<int> holders{1};
};

namespace {

void Release(void* info) {
    auto* mapping = static_cast<PixelMapping*>(info);
    if (--mapping->holders > 0) return;
    munmap(mapping->base, std::size_t(mapping->size));
    delete mapping;
}

// The pixel formats a packed picture may have: each four bytes a pixel, rows without padding.
bool PlainFormat(int format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// A picture's frames: its pixels (PictureHead and Pixels, WritePixels) and PictureEnd at their end, or NoPicture,
// or Refused (its kind, then its reason).
constexpr qint64 kPiece = 1 << 20;

}  // namespace

void Run(const char* kind, const QByteArray& bytes, const QString& file, qint64 maxFrame, qint64 maxTotal,
         const readchild::OnFrame& onFrame, const readchild::Place& place) {
    const QString limit = QString::number(readlimits::MaxBytes());
    if (!file.isEmpty()) {
        // The file is opened here, read-only; the reader reads it as its standard input.
        const readchild::InputFile input(file);
        readchild::Run({QString::fromLatin1(kind), file, limit}, maxFrame, maxTotal, onFrame, place,
                       input.Descriptor());
        return;
    }
    // Bytes of a row reach the reader as its standard input: a sealed file in memory with no name in any folder.
    // No other process can put another file in its place or change what it holds, and the program writes nothing
    // under a name another process could have chosen.
    const readchild::SealedFile input(bytes);
    readchild::Run({QString::fromLatin1(kind), QStringLiteral("-"), limit}, maxFrame, maxTotal, onFrame, place,
                   input.Descriptor());
}

namespace {

bool WritePicture(readchild::Frame head, const QString& name, const QImage& image, const FrameSink& sink) {
    const QImage plain = PlainFormat(image.format()) ? image
                         : image.hasAlphaChannel()   ? image.convertToFormat(QImage::Format_ARGB32)
                                                     : image.convertToFormat(QImage::Format_RGB32);
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        out << name << qint32(plain.width()) << qint32(plain.height()) << qint32(plain.format());
    }
    if (!sink(head, header)) return false;
    const qint64 row = qint64(plain.width()) * 4;
    const int rowsAPiece = int(std::max<qint64>(1, kPiece / row));
    // The rows of a 32-bit image follow each other without padding: the pieces are views of its pixels.
    for (int y = 0; y < plain.height(); y += rowsAPiece) {
        const int rows = std::min(rowsAPiece, plain.height() - y);
        const QByteArray piece = QByteArray::fromRawData(reinterpret_cast<const char*>(plain.constScanLine(y)),
                                                         qsizetype(row * rows));
        if (!sink(readchild::Frame::Pixels, piece)) return false;
    }
    return true;
}

}  // namespace

bool WritePixels(const QString& name, const QImage& image, const FrameSink& sink) {
    return WritePicture(readchild::Frame::PictureHead, name, image, sink);
}

bool WritePixelsAhead(const QImage& image, const FrameSink& sink) { return WritePicture(readchild::Frame::PictureAhead, QString(), image, sink); }

bool WritePictureName(const QString& name, qint32 order, const FrameSink& sink) {
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << name << order;
    }
    return sink(readchild::Frame::PictureName, frame);
}

PixelArena::~PixelArena() {
    if (mapping_) Release(mapping_);
}

QImage PixelArena::Image(int width, int height, QImage::Format format) {
    const qint64 bytes = qint64(width) * height * 4;
    constexpr qint64 kAlign = 64;
    if (!mapping_) {
        // Reserved at the pictures' budget: what the budget lets in fits.
        const qint64 size = readlimits::MaxBytes() + (qint64(2) << 20);
        void* at = mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at != MAP_FAILED) {
            madvise(at, std::size_t(size), MADV_HUGEPAGE);
            mapping_ = new PixelMapping{static_cast<uchar*>(at), size};
        } else {
            failed_ = true;
        }
    }
    const qint64 start = (used_ + kAlign - 1) / kAlign * kAlign;
    if (failed_ || !mapping_ || start + bytes > mapping_->size) return QImage(width, height, format);
    used_ = start + bytes;
    ++mapping_->holders;
    QImage image(mapping_->base + start, width, height, qsizetype(width) * 4, format, Release, mapping_);
    if (image.isNull()) Release(mapping_);
    return image;
}

bool PictureReceiver::Take(Frame type, const QByteArray& payload) {
    using readlimits::Refusal;
    if (type == Frame::PictureName) {
        EndPicture();
        QDataStream in(payload);
        QString name;
        qint32 order = -1;
        in >> name >> order;
        if (in.status() != QDataStream::Ok || !in.atEnd() || order < 0 || order >= ahead_.size())
            throw Refusal(Refusal::Damaged, "рисунку дано имя, а сам он не передан");
        budget_.TakeStrings(1, name.size());
        pictures_.insert(name, ahead_[order]);
        return true;
    }
    if (type == Frame::PictureHead || type == Frame::PictureAhead) {
        EndPicture();
        QDataStream in(payload);
        qint32 width = 0, height = 0, format = 0;
        in >> name_ >> width >> height >> format;
        if (in.status() != QDataStream::Ok || !in.atEnd() || width <= 0 || height <= 0 || !PlainFormat(format))
            throw Refusal(Refusal::Damaged, "рисунок передан с размером %lld x %lld", width, height);
        aheadOpen_ = type == Frame::PictureAhead;
        if (aheadOpen_ && !name_.isEmpty()) throw Refusal(Refusal::Damaged, "рисунок передан повреждённым");
        budget_.TakeStrings(1, name_.size());
        // A picture of more pixels than the read's bytes is past the budget whatever else it holds.
        const qint64 pixels = qint64(width) * height;
        budget_.TakePictureBytes(std::min(pixels, readlimits::MaxBytes()) * 4);
        image_ = arena_.Image(width, height, QImage::Format(format));
        if (image_.isNull()) throw std::bad_alloc();
        filled_ = 0;
        return true;
    }
    if (type != Frame::Pixels) return false;
    const qint64 row = qint64(image_.width()) * 4;
    if (filled_ < 0 || payload.size() % std::max<qint64>(row, 1) != 0 ||
        filled_ + payload.size() > row * image_.height())
        throw Refusal(Refusal::Damaged, "рисунок передан с лишними данными");
    // Rows read straight into their place (Place) are there already.
    const bool there = placed_ && payload.constData() == placed_;
    placed_ = nullptr;
    if (there) {
        filled_ += payload.size();
        return true;
    }
    for (qsizetype at = 0; at < payload.size(); at += row, filled_ += row)
        std::memcpy(image_.scanLine(int(filled_ / row)), payload.constData() + at, std::size_t(row));
    return true;
}

char* PictureReceiver::Place(Frame type, qint64 length) {
    placed_ = nullptr;
    if (type != Frame::Pixels || filled_ < 0) return nullptr;
    const qint64 row = qint64(image_.width()) * 4;
    if (length % std::max<qint64>(row, 1) != 0 || filled_ + length > row * image_.height()) return nullptr;
    // The rows of a 32-bit picture follow each other without padding.
    char* at = reinterpret_cast<char*>(image_.bits()) + filled_;
    placed_ = at;
    return at;
}

void PictureReceiver::EndPicture() {
    if (filled_ < 0) return;
    if (filled_ != qint64(image_.width()) * 4 * image_.height())
        throw readlimits::Refusal(readlimits::Refusal::Damaged, "рисунок передан не целиком");
    if (aheadOpen_) ahead_.append(image_);
    else pictures_.insert(name_, image_);
    image_ = QImage();
    filled_ = -1;
}

QMap<QString, QImage> PictureReceiver::Finish() {
    EndPicture();
    ahead_.clear();
    return std::move(pictures_);
}

void SplitFrames(const QByteArray& frames, const readchild::OnFrame& onFrame) {
    for (qsizetype at = 0; at < frames.size();) {
        if (frames.size() - at < 5) throw readlimits::Refusal(readlimits::Refusal::Damaged, "данные переданы не целиком");
        const uchar* h = reinterpret_cast<const uchar*>(frames.constData() + at);
        const qint64 length = qint64(h[1]) | qint64(h[2]) << 8 | qint64(h[3]) << 16 | qint64(h[4]) << 24;
        if (frames.size() - at - 5 < length) throw readlimits::Refusal(readlimits::Refusal::Damaged, "данные переданы не целиком");
        onFrame(Frame(h[0]), frames.mid(at + 5, length));
        at += 5 + length;
    }
}

void AppendGrowing(QByteArray& to, const QByteArray& piece) {
    // Appending a whole array gives an exact fit each time: the room is doubled here instead.
    if (to.capacity() < to.size() + piece.size()) to.reserve(std::max(2 * to.capacity(), to.size() + piece.size()));
    to.append(piece);
}

FrameSink IntoArray(QByteArray& frames) {
    return [&frames](Frame type, const QByteArray& payload) {
        const quint32 n = quint32(payload.size());
        QByteArray head(5, char(type));
        for (int k = 0; k < 4; ++k) head[1 + k] = char((n >> (8 * k)) & 0xFF);
        AppendGrowing(frames, head);
        AppendGrowing(frames, payload);
        return true;
    };
}

QString RefusalText(const QString& shownName, const readlimits::Refusal& refusal) {
    if (!shownName.isEmpty()) return readlimits::RefusalMessage(shownName, refusal);
    const QString reason = QString::fromUtf8(refusal.what());
    switch (refusal.kind()) {
        case readlimits::Refusal::Damaged:
            return QStringLiteral("Документ повреждён и не прочитан: %1.").arg(reason);
        case readlimits::Refusal::TooLarge:
            return QStringLiteral("Документ слишком велик для чтения и не прочитан: %1.").arg(reason);
        case readlimits::Refusal::Unconfined: return QStringLiteral("Документ не прочитан: %1.").arg(reason);
        case readlimits::Refusal::Unreadable: break;
    }
    return QStringLiteral("Документ слишком велик или повреждён и не прочитан: %1.").arg(reason);
}

namespace {

// A refusal the reader sent (Refused: its kind, then its reason), for the program to throw.
readlimits::Refusal SentRefusal(const QByteArray& payload) {
    const int kind = payload[0] - '0';
    return readlimits::Refusal::WithText(
        kind == readlimits::Refusal::Damaged ? readlimits::Refusal::Damaged : readlimits::Refusal::TooLarge,
        payload.mid(1));
}

readlimits::Refusal BrokenAnswer() {
    return readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "ответ программы чтения повреждён");
}

// The frames that end the reader's answer about a picture: PictureEnd, NoPicture, Refused (its kind, then its
// reason). Any frame after the end breaks the answer.
class AnswerEnd {
public:
    void NotEnded() const {
        if (ended_) throw BrokenAnswer();
    }
    // Takes an ending frame; false for a frame of another type.
    bool Take(Frame type, const QByteArray& payload) {
        if (type == Frame::PictureEnd) {
            ended_ = true;
        } else if (type == Frame::NoPicture) {
            ended_ = none_ = true;
        } else if (type == Frame::Refused && !payload.isEmpty()) {
            refused_ = SentRefusal(payload);
            ended_ = true;
        } else {
            return false;
        }
        return true;
    }
    // Once the reader is done: throws when it did not end its answer or refused; true when it found no picture.
    bool NoPicture() const {
        if (!ended_) throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "программа чтения не закончила работу");
        if (refused_) throw *refused_;
        return none_;
    }

private:
    bool ended_ = false, none_ = false;
    std::optional<readlimits::Refusal> refused_;
};

QImage PictureApart(const QByteArray& kind, const QByteArray& bytes, const QString& file) {
    // The rows are copied into the picture as they come; its bytes are taken from the budget at its header.
    readlimits::Budget budget;
    PictureReceiver pictures(budget);
    AnswerEnd end;
    Run(kind.constData(), bytes, file, kPiece + 64, readlimits::MaxBytes() + (1 << 20),
        [&](Frame type, const QByteArray& payload) {
            end.NotEnded();
            if (!pictures.Take(type, payload) && !end.Take(type, payload)) throw BrokenAnswer();
        },
        [&](Frame type, qint64 length) { return pictures.Place(type, length); });
    const bool none = end.NoPicture();
    const QMap<QString, QImage> taken = pictures.Finish();
    if (none || taken.size() != 1) return QImage();
    return taken.first();
}

bool WriteRefusal(const readlimits::Refusal& refusal) {
    return readchild::WriteFrame(Frame::Refused, QByteArray::number(int(refusal.kind())) + refusal.what());
}

// The reader's side of a picture read: the file's bytes and the picture they decode to under the budget (a null
// image for no picture we read). `strict` refuses a picture past the limit of one picture, and an icon whose
// image is larger than its directory says, where the program's own decoding leaves them out. -1 when the read
// goes on, else the reader's exit code (a refusal written).
int DecodeInReader(const QString& file, bool autoTransform, bool strict, QByteArray& bytes, QImage& image) {
    using readlimits::Refusal;
    QFile f(file);
    if (!readchild::OpenForReading(f)) return 3;
    try {
        if (f.size() > readlimits::MaxBytes())
            throw Refusal::WithText(Refusal::TooLarge, readlimits::TooLargeText(readlimits::MaxBytes()).toUtf8());
        bytes = f.read(readlimits::MaxBytes() + 1);
        if (bytes.size() > readlimits::MaxBytes())
            throw Refusal::WithText(Refusal::TooLarge, readlimits::TooLargeText(readlimits::MaxBytes()).toUtf8());
        if (strict) {
            if (readlimits::IconLargerThanItsDirectory(bytes))
                throw Refusal(Refusal::Damaged, "рисунок внутри значка больше, чем сказано в его оглавлении");
            const readlimits::PictureFacts facts = readlimits::ReadPictureFacts(bytes);
            if (!facts.format.isEmpty() &&
                qint64(facts.size.width()) * facts.size.height() > readlimits::MaxBytes() / 4)
                throw Refusal(Refusal::TooLarge, "рисунок %lld x %lld точек занял бы в памяти больше допустимого",
                              facts.size.width(), facts.size.height());
        }
        readlimits::Budget budget;
        image = readlimits::DecodePicture(bytes, budget, autoTransform);
    } catch (const Refusal& refusal) {
        return WriteRefusal(refusal) ? 0 : 1;
    }
    return -1;
}

}  // namespace

QImage Picture(const QByteArray& bytes, bool autoTransform) {
    if (bytes.isEmpty()) return QImage();
    return PictureApart(autoTransform ? "photo" : "picture", bytes, QString());
}

QImage PictureFile(const QString& path, bool autoTransform) {
    return PictureApart(autoTransform ? "photo" : "picture", QByteArray(), path);
}

int WritePictureFrames(const QString& file, bool autoTransform) {
    QByteArray bytes;
    QImage image;
    if (const int code = DecodeInReader(file, autoTransform, false, bytes, image); code >= 0) return code;
    if (image.isNull()) return readchild::WriteFrame(Frame::NoPicture, QByteArray()) ? 0 : 1;
    return WritePixels(QString(), image, readchild::WriteFrame) && readchild::WriteFrame(Frame::PictureEnd, QByteArray()) ? 0 : 1;
}

QImage PictureCornerFile(const QString& path, int side) {
    return PictureApart("corner" + QByteArray::number(side), QByteArray(), path);
}

int WriteCornerFrames(const QString& file, int side) {
    QByteArray bytes;
    QImage image;
    if (const int code = DecodeInReader(file, false, true, bytes, image); code >= 0) return code;
    if (image.isNull() || side <= 0) return readchild::WriteFrame(Frame::NoPicture, QByteArray()) ? 0 : 1;
    const QImage corner = image.copy(0, 0, std::min(side, image.width()), std::min(side, image.height()));
    return WritePixels(QString(), corner, readchild::WriteFrame) && readchild::WriteFrame(Frame::PictureEnd, QByteArray()) ? 0 : 1;
}

// A picture for a sheet: SheetPictureSize (its width, height and resolution), then SheetPicturePng pieces of its
// PNG encoding when the bytes given are no PNG already, PictureEnd at the end; or NoPicture, or Refused.
SheetPicture PictureForSheet(const QByteArray& bytes) {
    SheetPicture picture;
    bool sized = false;
    AnswerEnd end;
    QByteArray png;
    Run("sheetpicture", bytes, QString(), kPiece + 64, readlimits::MaxBytes() + (1 << 20),
        [&](Frame type, const QByteArray& payload) {
            end.NotEnded();
            if (type == Frame::SheetPictureSize && !sized) {
                QDataStream in(payload);
                qint32 width = 0, height = 0, x = 0, y = 0;
                in >> width >> height >> x >> y;
                if (in.status() != QDataStream::Ok || !in.atEnd() || width <= 0 || height <= 0) throw BrokenAnswer();
                picture.size = QSize(width, height);
                picture.dotsPerMeterX = x;
                picture.dotsPerMeterY = y;
                sized = true;
            } else if (type == Frame::SheetPicturePng && sized) {
                AppendGrowing(png, payload);
            } else if (!end.Take(type, payload)) {
                throw BrokenAnswer();
            }
        });
    picture.none = end.NoPicture();
    if (picture.none) return picture;
    // The bytes given stand for themselves only when they are a PNG.
    if (!sized || (png.isEmpty() && !bytes.startsWith("\x89PNG"))) throw BrokenAnswer();
    picture.png = png.isEmpty() ? bytes : png;
    return picture;
}

int WriteSheetPictureFrames(const QString& file) {
    QByteArray bytes;
    QImage image;
    if (const int code = DecodeInReader(file, false, true, bytes, image); code >= 0) return code;
    if (image.isNull()) return readchild::WriteFrame(Frame::NoPicture, QByteArray()) ? 0 : 1;
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        out << qint32(image.width()) << qint32(image.height()) << qint32(image.dotsPerMeterX())
            << qint32(image.dotsPerMeterY());
    }
    if (!readchild::WriteFrame(Frame::SheetPictureSize, header)) return 1;
    if (!bytes.startsWith("\x89PNG")) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return 4;
        for (qsizetype at = 0; at < png.size(); at += kPiece)
            if (!readchild::WriteFrame(Frame::SheetPicturePng, png.mid(at, kPiece))) return 1;
    }
    return readchild::WriteFrame(Frame::PictureEnd, QByteArray()) ? 0 : 1;
}

}  // namespace readapart

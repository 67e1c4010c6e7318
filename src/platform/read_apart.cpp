#include "platform/read_apart.h"

#include "platform/read_child.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <new>
#include <optional>

namespace readapart {

namespace {

// The pixel formats a packed picture may have: each four bytes a pixel, rows without padding.
bool PlainFormat(int format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// A picture's frames: 'I' the packed pixels (in pieces 'P' of at most kPiece bytes, the first carrying the
// header), 'N' no picture, 'R' a refusal (its kind, then its reason).
constexpr qint64 kPiece = 1 << 20;

}  // namespace

void Run(const char* kind, const QByteArray& bytes, const QString& file, qint64 maxFrame, qint64 maxTotal,
         const std::function<void(char type, const QByteArray& payload)>& onFrame) {
    const QString limit = QString::number(readlimits::MaxBytes());
    if (!file.isEmpty()) {
        readchild::Run({QString::fromLatin1(kind), file, limit}, maxFrame, maxTotal, onFrame);
        return;
    }
    // Bytes of a row reach the reader through a file only the user may read, removed when the read is over.
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("talvex-read-XXXXXX")));
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable,
                                            "не удалось передать данные программе чтения");
    readchild::Run({QString::fromLatin1(kind), temporary.fileName(), limit}, maxFrame, maxTotal, onFrame);
}

void WritePixels(QDataStream& out, const QImage& image) {
    const QImage plain = PlainFormat(image.format()) ? image
                         : image.hasAlphaChannel()   ? image.convertToFormat(QImage::Format_ARGB32)
                                                     : image.convertToFormat(QImage::Format_RGB32);
    out << qint32(plain.width()) << qint32(plain.height()) << qint32(plain.format());
    for (int y = 0; y < plain.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(plain.constScanLine(y)), plain.width() * 4);
}

QImage ReadPixels(QDataStream& in, readlimits::Budget& budget, bool build) {
    qint32 width = 0, height = 0, format = 0;
    in >> width >> height >> format;
    if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || !PlainFormat(format))
        throw readlimits::Refusal(readlimits::Refusal::Damaged, "рисунок передан с размером %lld x %lld", width, height);
    const qint64 bytes = qint64(width) * height * 4;
    budget.TakePictureBytes(bytes);
    if (!build) {
        if (in.skipRawData(int(std::min<qint64>(bytes, 0x7FFFFFFF))) != bytes)
            throw readlimits::Refusal(readlimits::Refusal::Damaged, "рисунок передан не целиком");
        return QImage();
    }
    QImage image(width, height, QImage::Format(format));
    if (image.isNull()) throw std::bad_alloc();
    for (int y = 0; y < height; ++y)
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), width * 4) != width * 4)
            throw readlimits::Refusal(readlimits::Refusal::Damaged, "рисунок передан не целиком");
    return image;
}

QString RefusalText(const QString& shownName, const readlimits::Refusal& refusal) {
    if (!shownName.isEmpty()) return readlimits::RefusalMessage(shownName, refusal);
    const QString reason = QString::fromUtf8(refusal.what());
    switch (refusal.kind()) {
        case readlimits::Refusal::Damaged:
            return QStringLiteral("Документ повреждён и не прочитан: %1.").arg(reason);
        case readlimits::Refusal::TooLarge:
            return QStringLiteral("Документ слишком велик для чтения и не прочитан: %1.").arg(reason);
        case readlimits::Refusal::Unreadable: break;
    }
    return QStringLiteral("Документ слишком велик или повреждён и не прочитан: %1.").arg(reason);
}

namespace {

QImage PictureApart(const QByteArray& bytes, const QString& file, bool autoTransform) {
    // The pixels come in pieces and are kept as they come; the budget is taken from the header, before the
    // image is made.
    QByteArray packed;
    bool ended = false, none = false;
    std::optional<readlimits::Refusal> refused;
    Run(autoTransform ? "photo" : "picture", bytes, file, kPiece + 64, readlimits::MaxBytes() + (1 << 20),
        [&](char type, const QByteArray& payload) {
            if (ended) throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "ответ программы чтения повреждён");
            if (type == 'P') {
                packed += payload;
            } else if (type == 'I') {
                packed += payload;
                ended = true;
            } else if (type == 'N') {
                ended = none = true;
            } else if (type == 'R' && !payload.isEmpty()) {
                const int kind = payload[0] - '0';
                refused = readlimits::Refusal::WithText(
                    kind == readlimits::Refusal::Damaged ? readlimits::Refusal::Damaged : readlimits::Refusal::TooLarge,
                    payload.mid(1));
                ended = true;
            } else {
                throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "ответ программы чтения повреждён");
            }
        });
    if (!ended) throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "программа чтения не закончила работу");
    if (refused) throw *refused;
    if (none) return QImage();
    QDataStream in(packed);
    readlimits::Budget budget;
    QImage image = ReadPixels(in, budget, true);
    if (!in.atEnd()) throw readlimits::Refusal(readlimits::Refusal::Damaged, "рисунок передан с лишними данными");
    return image;
}

}  // namespace

QImage Picture(const QByteArray& bytes, bool autoTransform) {
    if (bytes.isEmpty()) return QImage();
    return PictureApart(bytes, QString(), autoTransform);
}

QImage PictureFile(const QString& path, bool autoTransform) { return PictureApart(QByteArray(), path, autoTransform); }

int WritePictureFrames(const QString& file, bool autoTransform) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 3;
    if (f.size() > readlimits::MaxBytes()) {
        readchild::WriteFrame('R', QByteArray::number(int(readlimits::Refusal::TooLarge)) +
                                       readlimits::TooLargeText(readlimits::MaxBytes()).toUtf8());
        return 0;
    }
    QImage image;
    try {
        readlimits::Budget budget;
        image = readlimits::DecodePicture(f.readAll(), budget, autoTransform);
    } catch (const readlimits::Refusal& refusal) {
        readchild::WriteFrame('R', QByteArray::number(int(refusal.kind())) + refusal.what());
        return 0;
    }
    if (image.isNull()) return readchild::WriteFrame('N', QByteArray()) ? 0 : 1;
    QByteArray packed;
    {
        QDataStream out(&packed, QIODevice::WriteOnly);
        WritePixels(out, image);
    }
    image = QImage();
    for (qsizetype at = 0; at < packed.size(); at += kPiece) {
        const bool last = at + kPiece >= packed.size();
        if (!readchild::WriteFrame(last ? 'I' : 'P', packed.mid(at, kPiece))) return 1;
    }
    return 0;
}

}  // namespace readapart

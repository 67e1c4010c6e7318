#include "platform/read_limits.h"

#include <QImageReader>

#include <zip.h>

#include <algorithm>
#include <atomic>

namespace readlimits {

namespace {
std::atomic<qint64> g_maxBytes{kDefaultBytes};
std::atomic<qint64> g_inflated{0};
}  // namespace

qint64 MaxBytes() { return g_maxBytes.load(); }

void SetMaxBytes(qint64 bytes) {
    g_maxBytes = bytes > 0 ? bytes : kDefaultBytes;
    QImageReader::setAllocationLimit(int(std::min<qint64>(g_maxBytes.load() >> 20, 1 << 20)));
}

qint64 InflatedBytes() { return g_inflated.load(); }

bool DeclaresMore(zip* archive, quint64 index, qint64 limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    return zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
           (limit < 0 || st.size > quint64(limit));
}

QString TooLargeText(qint64 limit) {
    return QStringLiteral("распакованные данные больше допустимых %1 МБ").arg(limit >> 20);
}

bool ReadZipEntry(zip_file* file, qint64 limit, std::string& out, QString* why) {
    out.clear();
    constexpr qint64 kPiece = 1 << 16;
    for (;;) {
        const std::size_t at = out.size();
        // One byte past the limit tells a longer entry from one exactly at it.
        const qint64 room = limit - qint64(at) + 1;
        const qint64 want = std::min(kPiece, room);
        if (want <= 0) break;
        out.resize(at + std::size_t(want));
        const zip_int64_t got = zip_fread(file, out.data() + at, zip_uint64_t(want));
        if (got < 0) {
            out.clear();
            if (why) *why = QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_file_strerror(file)));
            return false;
        }
        out.resize(at + std::size_t(got));
        g_inflated += got;
        if (got == 0) return true;
        if (qint64(out.size()) > limit) break;
    }
    out.clear();
    out.shrink_to_fit();
    if (why) *why = TooLargeText(limit);
    return false;
}

}  // namespace readlimits

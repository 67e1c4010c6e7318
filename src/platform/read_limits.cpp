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

QString TooLargeText(qint64 limit) {
    return QStringLiteral("распакованные данные больше допустимых %1 МБ").arg(limit >> 20);
}

bool ReadZipEntry(zip* archive, quint64 index, qint64 limit, std::string& out, QString* why) {
    out.clear();
    auto fail = [&](const QString& reason) {
        out.clear();
        out.shrink_to_fit();
        if (why) *why = reason;
        return false;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0)
        return fail(QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limit) + 1)) : -1;
    if (limit < 0 || declared > limit) return fail(TooLargeText(MaxBytes()));
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return fail(QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    // The most bytes the entry may give: one byte past the smaller of the limit and the declared size tells a
    // longer entry from one exactly at it.
    const qint64 most = declared >= 0 ? declared : limit;
    constexpr qint64 kPiece = 1 << 16;
    char piece[kPiece];
    for (;;) {
        const qint64 want = std::min(kPiece, most - qint64(out.size()) + 1);
        const zip_int64_t got = zip_fread(file, piece, zip_uint64_t(want));
        if (got < 0) {
            const QString reason = QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return fail(reason);
        }
        g_inflated += got;
        if (got == 0) break;
        out.append(piece, std::size_t(got));
        if (qint64(out.size()) > most) {
            zip_fclose(file);
            return fail(most == declared && declared < limit
                            ? QStringLiteral("архив повреждён: данные длиннее объявленных %1 байт").arg(declared)
                            : TooLargeText(MaxBytes()));
        }
    }
    zip_fclose(file);
    return true;
}

}  // namespace readlimits

/*
 * Packs named byte arrays into a zip archive in memory and unpacks one again, with libzip working
 * on buffer sources. Writing adds the entries, closes the archive so that libzip lays out the
 * bytes, then reads them back. Reading checks the leading bytes, sums the declared sizes, then
 * inflates entry by entry within the limit.
 */
#include "platform/richdoc/zipio.h"

#include "platform/read_limits.h"

#include <zip.h>

#include <algorithm>

namespace richdoc {

bool IsZip(const QByteArray& bytes) {
    // The second signature is the end record, with which an archive without entries begins.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool WriteZip(const QList<ZipEntry>& entries, QByteArray& out, QString* error) {
    auto fail = [&](const QString& what) {
        if (error) *error = what;
        return false;
    };
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) return fail(QString::fromUtf8(zip_error_strerror(&ze)));
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_source_free(src);
        return fail(QString::fromUtf8(zip_error_strerror(&ze)));
    }
    // zip_close drops the archive's hold on the source, so a second reference is taken to read the
    // result afterwards. From here on each exit must free src once, after the close or discard.
    zip_source_keep(src);
    for (const ZipEntry& e : entries) {
        // libzip reads the data when the archive is closed; the entries outlive that.
        zip_source_t* part = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const QByteArray name = e.name.toUtf8();
        const zip_int64_t idx = part ? zip_file_add(za, name.constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // libzip takes over the part only when the add succeeds. The message is copied before
            // zip_discard, since its text belongs to the archive.
            if (part) zip_source_free(part);
            const QString msg = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            zip_source_free(src);
            return fail(msg);
        }
        zip_set_file_compression(za, zip_uint64_t(idx), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(za) != 0) {
        const QString msg = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        zip_source_free(src);
        return fail(msg);
    }
    out.clear();
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        if (size > 0) {
            out.resize(size);
            zip_source_read(src, out.data(), zip_uint64_t(size));
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    // libzip writes nothing for an archive without entries, so an empty list ends here as an
    // error.
    return !out.isEmpty() || fail(QStringLiteral("empty archive"));
}

bool ReadZip(const QByteArray& bytes, QList<ZipEntry>& entries, QString* why) {
    entries.clear();
    if (!IsZip(bytes)) return false;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
    if (!src) return false;
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!za) {
        zip_source_free(src);
        return false;
    }
    bool ok = true;
    const qint64 limit = readlimits::MaxBytes();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // An archive that declares more than the limit in all is refused before anything is inflated.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limit) + 1));
        // Capping a size at one above the limit keeps a huge declared value from turning negative
        // or overflowing the sum. With a limit of 100, entries declaring 60 and 50 reach 110 and
        // are refused.
        if (declared > limit) {
            if (why) *why = readlimits::TooLargeText(limit);
            ok = false;
        }
    }
    // The inflated bytes are counted as they come, for the entry and the whole archive.
    qint64 inflated = 0;
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            ok = false;
            break;
        }
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.stored = st.comp_method == ZIP_CM_STORE;
        std::string data;
        // The entry may take only what earlier ones left: with a limit of 100 and 70 inflated, 30
        // remain. A failing entry is still appended below, so entries counts only when the result
        // is true.
        ok = readlimits::ReadZipEntry(za, zip_uint64_t(i), limit - inflated, data, why);
        inflated += qint64(data.size());
        e.data = QByteArray::fromStdString(data);
        entries.append(e);
    }
    zip_discard(za);
    return ok;
}

}  // namespace richdoc

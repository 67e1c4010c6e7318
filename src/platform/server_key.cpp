/*
 * Turns a PEM file into a checked RSA public key and a file name under which a fixed copy of it
 * can be read. The text is decoded to DER and walked element by element, and the key's numbers are
 * measured. The accepted DER is written out as fresh PEM into sealed memory, once per distinct
 * key, under a lock.
 */
#include "platform/server_key.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace serverkey {

namespace {

// One element of DER: its tag, then its length (short or long form, minimal), then its contents.
struct Der {
    const unsigned char* at;
    const unsigned char* end;
    bool Empty() const { return at == end; }
    // Takes the next element when it has TAG: its contents go to INNER.
    bool Take(unsigned char tag, Der& inner) {
        // A refused element leaves the position unmoved; a taken one moves it past the contents.
        if (end - at < 2 || at[0] != tag) return false;
        const unsigned char* p = at + 2;
        std::size_t length = at[1];
        if (length & 0x80) {
            const int bytes = length & 0x7f;
            // A long form without length bytes (0x80) is indefinite, which DER forbids, and a
            // leading zero is not minimal. Bytes 82 01 0A give (1 << 8) | 10 = 266.
            if (bytes < 1 || bytes > 4 || end - p < bytes || *p == 0) return false;
            length = 0;
            for (int i = 0; i < bytes; ++i) length = (length << 8) | *p++;
            if (length < 0x80) return false;
        }
        // Compares with the bytes left rather than forming p + length, which could point past the
        // buffer.
        if (static_cast<std::size_t>(end - p) < length) return false;
        inner = {p, p + length};
        at = p + length;
        return true;
    }
};

// A positive INTEGER's size in bits (0: not a positive integer in its shortest form).
int PositiveBits(Der n) {
    if (n.Empty() || (*n.at & 0x80)) return 0;
    // A leading zero is allowed only where the next byte's top bit would otherwise read as a minus
    // sign; a lone zero is refused.
    if (*n.at == 0) {
        ++n.at;
        if (n.Empty() || !(*n.at & 0x80)) return 0;
    }
    int top = 0;
    for (unsigned char b = *n.at; b; b >>= 1) ++top;
    // Full bytes after the first count 8 each: 01 00 01 gives 2 * 8 + 1 = 17, and 256 bytes
    // starting at 0x80 or above give 255 * 8 + 8 = 2048.
    return static_cast<int>(n.end - n.at - 1) * 8 + top;
}

QByteArray Pem(const QByteArray& der) {
    QByteArray out("-----BEGIN PUBLIC KEY-----\n");
    const QByteArray body = der.toBase64();
    for (qsizetype i = 0; i < body.size(); i += 64) out += body.mid(i, 64) + '\n';
    return out + "-----END PUBLIC KEY-----\n";
}

// A sealed file in memory holding TEXT, named as the library opens it; empty when the system has none.
QByteArray SealedCopy(const QByteArray& text) {
    const int fd = memfd_create("server-public-key", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return {};
    // The seals come after the write because they forbid further writing; a short write counts as
    // failure.
    if (write(fd, text.constData(), static_cast<std::size_t>(text.size())) != text.size() ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return {};
    }
    // The descriptor stays open on success, since the name works only while it does. Opening the
    // name starts reading at the beginning again each time.
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
    if (access(name.constData(), R_OK) != 0) {
        close(fd);
        return {};
    }
    return name;
}

}  // namespace

QByteArray ParsePem(const QByteArray& text, QString* why) {
    static const QByteArray begin("-----BEGIN PUBLIC KEY-----"), end("-----END PUBLIC KEY-----");
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : text.indexOf(end, from);
    if (to < 0) {
        *why = QStringLiteral("в нём нет открытого ключа (-----BEGIN PUBLIC KEY-----)");
        return {};
    }
    QByteArray body = text.mid(from + begin.size(), to - from - begin.size());
    // The strict decoder below stops at characters outside the alphabet, so line breaks must go
    // first.
    body.replace('\r', "").replace('\n', "").replace(' ', "").replace('\t', "");
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray der = decoded.decoded;
    Der all{reinterpret_cast<const unsigned char*>(der.constData()),
            reinterpret_cast<const unsigned char*>(der.constData()) + der.size()};
    Der info{}, algorithm{}, oid{}, bits{}, rsa{}, modulus{}, exponent{};
    static const unsigned char rsaEncryption[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
    // The order matters, as each Take moves its view on for the next test. The Empty tests refuse
    // trailing bytes, and the bit string's first byte, its count of unused bits, must be 0.
    const bool shape = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && all.Take(0x30, info) &&
                       all.Empty() && info.Take(0x30, algorithm) && algorithm.Take(0x06, oid) &&
                       oid.end - oid.at == sizeof rsaEncryption &&
                       std::equal(oid.at, oid.end, rsaEncryption) &&
                       (algorithm.Empty() || (algorithm.end - algorithm.at == 2 && algorithm.at[0] == 0x05 &&
                                              algorithm.at[1] == 0)) &&
                       info.Take(0x03, bits) && info.Empty() && !bits.Empty() && *bits.at++ == 0 &&
                       bits.Take(0x30, rsa) && bits.Empty() && rsa.Take(0x02, modulus) &&
                       rsa.Take(0x02, exponent) && rsa.Empty();
    const int size = shape ? PositiveBits(modulus) : 0;
    // The exponent must be odd and at least 3, the smallest odd number of two bits. Its last byte
    // is read only after PositiveBits has shown it is not empty.
    if (!shape || size == 0 || PositiveBits(exponent) < 2 || !(exponent.end[-1] & 1)) {
        *why = QStringLiteral("в нём нет открытого ключа RSA: блок -----BEGIN PUBLIC KEY----- не читается");
        return {};
    }
    if (size < kMinBits || size > kMaxBits) {
        *why = QStringLiteral("ключ RSA в нём длиной %1 бит, а нужен от %2 до %3 бит").arg(size).arg(kMinBits).arg(kMaxBits);
        return {};
    }
    return der;
}

QByteArray LibraryFile(const QString& path, QString* why) {
    const QString head = QStringLiteral("Файл открытого ключа сервера (server-public-key) «") + path + QStringLiteral("»: ");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = head + QStringLiteral("не читается (") + f.errorString() + u')';
        return {};
    }
    const QByteArray text = f.read(64 << 10);
    QString problem;
    const QByteArray der = ParsePem(text, &problem);
    if (der.isEmpty()) {
        *why = head + problem;
        return {};
    }
    static std::mutex mutex;
    static QHash<QByteArray, QByteArray> copies;
    // Held while the copy is made, so threads asking for the same new key share one descriptor.
    std::lock_guard lock(mutex);
    QByteArray& name = copies[der];
    if (name.isEmpty()) name = SealedCopy(Pem(der));
    if (name.isEmpty()) {
        // The lookup above inserted an empty name; removing it keeps only finished copies in the
        // table, and a later call tries again.
        copies.remove(der);
        *why = head + QStringLiteral("не удалось сохранить его копию в памяти");
        return {};
    }
    return name;
}

}  // namespace serverkey

// The server's RSA public key given beforehand (server-public-key=FILE), for the SHA-2 authentications
// (caching_sha2_password, sha256_password) over a connection without TLS: the password then goes to the server
// encrypted with a key the workstation chose, never with one the server hands over.
//
// The client library reads the key file itself at each authentication, and when it cannot read it, asks the server
// for a key. So the program reads and checks the file first, and hands the library a sealed copy held in memory:
// a file removed, emptied or changed later never sends the library to the server for a key.
#pragma once

#include <QByteArray>
#include <QString>

namespace serverkey {

// The modulus sizes taken: a weaker key is refused, and the client library's buffer holds 8192 bits at most.
constexpr int kMinBits = 2048;
constexpr int kMaxBits = 8192;

// The RSA public key of a PEM text (the first "-----BEGIN PUBLIC KEY-----" block: a SubjectPublicKeyInfo of
// rsaEncryption, its modulus from kMinBits to kMaxBits): its DER bytes. Empty, with WHY (Russian, without the
// file's name) set, when the text holds none.
QByteArray ParsePem(const QByteArray& text, QString* why);

// The name of the file the client library reads the key of PATH from: a sealed copy in memory of the key (one per
// distinct key, kept for the process's life). Empty, with WHY (Russian, naming the option and the file) set, when
// PATH cannot be read or holds no public key.
QByteArray LibraryFile(const QString& path, QString* why);

}  // namespace serverkey

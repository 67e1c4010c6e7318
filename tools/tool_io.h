// Reading script files and writing UTF-8 output, shared by the command-line tools.
#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdio>

// A script file's text: UTF-8, or Windows-1251 when the bytes are not valid UTF-8.
inline QString ReadScript(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? codepage::FromCp1251(bytes) : text;
}

inline void Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

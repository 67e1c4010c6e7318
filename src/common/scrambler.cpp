/*
 * Turns a password into its stored text and back. Scrambling runs the Windows-1251 bytes through
 * Crypt and, by default, writes the result as digits; unscrambling takes the same steps in
 * reverse. Both directions need the same key, which comes from the settings block or the built-in
 * constant.
 */
#include "common/scrambler.h"

#include "common/convert_error.h"
#include "common/shell_services.h"
#include "platform/codepage.h"

namespace {

// XORs the bytes with the high byte of the running state; the state advances with the scrambled byte, so the
// same loop scrambles (scrambled = output) and unscrambles (scrambled = input).
QByteArray Crypt(const QByteArray& bytes, quint16 key, bool scrambling) {
    // With key 512 the state's high byte is 2, so a first byte 65 comes out as 67, and 67 goes
    // back to 65.
    QByteArray out(bytes.size(), '\0');
    quint16 state = key;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto in = static_cast<quint8>(bytes[i]);
        const auto result = static_cast<quint8>(in ^ (state >> 8));
        out[i] = static_cast<char>(result);
        const quint8 scrambled = scrambling ? result : in;
        state = static_cast<quint16>((state + scrambled) * kScrambleMultiplier + kScrambleAddend);
    }
    return out;
}

// True for empty text too, so an empty stored password unscrambles to an empty one.
bool AllDigits(const QString& text) {
    for (QChar c : text)
        if (c < QChar('0') || c > QChar('9')) return false;
    return true;
}

}  // namespace

quint16 DatabaseListKey() {
    const QVariant value = Shell().Setting(QString::fromLatin1(kDatabaseListKeySetting));
    if (value.isValid()) {
        bool ok = false;
        const uint key = value.toUInt(&ok);
        if (ok && key <= 0xFFFF) return static_cast<quint16>(key);
    }
    return kDatabaseListKey;
}

QString DefaultDatabasePassword() {
    const QVariant value = Shell().Setting(QString::fromLatin1(kDefaultDatabasePasswordSetting));
    // A setting that holds empty text is still valid, so it gives an empty password, not the
    // default.
    return value.isValid() ? value.toString() : QString::fromLatin1(kDefaultDatabasePassword);
}

QString ScramblePassword(const QString& text, quint16 key, bool asDigits) {
    const QString scrambled = codepage::FromCp1251(Crypt(codepage::ToCp1251(text), key, true));
    return asDigits ? DigitsText(scrambled) : scrambled;
}

QString UnscramblePassword(const QString& text, quint16 key, bool fromDigits) {
    QString source = text;
    // The digit test comes first because DigitsToText raises on a group with anything but digits.
    if (fromDigits) source = AllDigits(text) ? DigitsToText(text) : QStringLiteral("hold");
    return codepage::FromCp1251(Crypt(codepage::ToCp1251(source), key, false));
}

QString DigitsText(const QString& text) {
    QString out;
    // The cast keeps bytes above 127 positive where char is signed: 192, not -64.
    for (const char byte : codepage::ToCp1251(text))
        out += QString::number(static_cast<quint8>(byte)).rightJustified(3, QChar('0'));
    return out;
}

QString DigitsToText(const QString& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i + 3 <= text.size(); i += 3) {
        const QString group = text.mid(i, 3);
        if (!AllDigits(group))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(group));
        // Three digits can exceed a byte: "300" becomes 44.
        bytes += static_cast<char>(group.toInt() % 256);
    }
    return codepage::FromCp1251(bytes);
}

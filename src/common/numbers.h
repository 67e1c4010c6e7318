// Numbers of the system: tolerant readers of typed and stored numbers, the rounding every money sum passes
// through, the number formats of reports and documents, and amounts of a double in Russian words. Money in
// kopecks is common/money.h.
//
// Number texts always use "." as the decimal point; no C or Qt locale is consulted. Conversions that fail
// throw EConvertError (common/convert_error.h).
#pragma once

#include "common/convert_error.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class Value;

// The thousands separator of grouped numbers.
inline constexpr QChar kThousandSeparator = QChar(u' ');

// ---- The basic conversions ----------------------------------------------------------------------------

// The integer parse: leading blanks, an optional sign, then decimal digits, or "$" and hexadecimal digits
// (up to 8, read as a 32-bit pattern); nothing after them; the value within the signed 32-bit range.
bool TryStrToInt(const QString& text, qint32& value);
qint32 StrToInt(const QString& text);  // throws EConvertError
qint32 StrToIntDef(const QString& text, qint32 fallback);

// The float parse: blanks around, an optional sign, digits with at most one ".", an optional exponent
// ("E" or "e", an optional sign and digits). Correctly rounded to the nearest double.
bool TryStrToFloat(const QString& text, double& value);
double StrToFloat(const QString& text);  // throws EConvertError

// The general format: the shortest decimal text of at most Precision significant digits (rounded half away
// from zero), "." as decimal point, scientific ("1.5E20", "1E-5") when the value has more than Precision
// integer digits or is below 0.0001. Infinities and not-a-number give "INF", "-INF" and "NAN".
QString FloatToStr(double value, int precision = 15);

// ---- Reading numbers ----------------------------------------------------------------------------------

// Keeps only "-" and the digits of the trimmed text and reads them as an integer: ' 12 руб' is 12; 0 when
// nothing or a lone "-" is left; EConvertError when the kept characters are no valid 32-bit number.
qint32 TextToInt(const QString& text);

// Digits before the first "," or "." form the integer part, all later digits the fraction; every "-"
// anywhere flips the sign; other characters are ignored: '1 234,5' is 1234.5, '-1.5-' is 1.5, '1.2.3' is
// 1.23. EConvertError when the integer part or the fraction's digits exceed the signed 32-bit range.
double TextToFloat(const QString& text);

// True when the text, with "," read as ".", is a valid float text.
bool IsFloatText(const QString& text);

// True for a value holding a float, a currency amount or an integer of any width but the unsigned 32-bit one.
bool IsNumberVariant(const Value& value);

// ---- Rounding and formatting --------------------------------------------------------------------------

// Value rounded to Decimals places (0 to 18): first to its decimal text of 15 significant digits, which
// removes the binary noise (4.254999... becomes 4.255), then half away from zero at the last decimal:
// 1.005 -> 1.01, 2.675 -> 2.68, -2.5 with 0 places -> -3. EConvertError for infinities and not-a-number.
double RoundValue(int decimals, double value);
// The same rounding always through the 15-digit decimal text (RoundValue takes a shortcut where it cannot differ).
double RoundValueByText(int decimals, double value);

// The general format of RoundValue(10, Value).
QString FloatToText(double value);

// Fixed format with at most Width significant digits (1 to 18; 15 when Width is below 1) and Decimals
// places (0 to 18), rounded like RoundValue (2.675 shows as "2.68"); scientific when the integer part has
// more than Width digits. Empty for 0 when BlankZero; "." replaced by DecSep.
QString FormatFixed(int width, int decimals, const QString& decSep, double value, bool blankZero);
// The same with the integer part grouped by thousands.
QString FormatGrouped(int width, int decimals, const QString& decSep, double value, bool blankZero);

// Number styles of report columns: 0 fixed, 1 grouped, 2 " 5 руб. 07 коп. ", 3 amount in words with
// kopecks, 4 fixed without trailing fraction zeros, 5 the whole part in words; other styles an empty text.
// Empty for 0 when BlankZero, and always for styles 0, 1 and 4.
QString FormatNumberStyle(int width, int decimals, int style, double value, bool blankZero);

// An amount text built from the digits of Text: the digits before the first "." or "," and the first
// Decimals digits after it (filled with "0"). Mode 0 "1234567.80"; mode 1 "1  234  567 руб 80 коп ";
// other modes an empty text.
QString FormatMoneyText(const QString& text, int decimals, int mode);

// Fixed format (precision Width) filled on the left with "0" to Width characters.
QString FloatToZeroPadded(int width, int decimals, double value);
// Value in decimal filled on the left with "0" to Len characters (the zeros go before a minus sign).
QString IntToZeroPadded(qint64 value, int len);
// Value in decimal filled on the left to Len characters with "0" or blanks.
QString IntToPadded(qint64 value, int len, bool zeroFill);

// ---- Amounts in words (the words themselves are money's, common/money.h) -------------------------------

// The amount rounded to kopecks in words, first letter upper case: 'Сто двадцать три рубля 45 копеек'.
// The kopecks follow as two digits when the amount has any or WithKopecks is set. The sign is not named.
QString AmountInWords(bool withKopecks, double value);
// The whole rubles of AmountInWords without the nouns and kopecks: 'Одна тысяча один'.
QString NumberInWords(double value);

// ---- Other numeric routines ---------------------------------------------------------------------------

// trunc(Part / Total * 100), at most 100; 100 when Total is 0.
int PercentOf(double part, double total);
// The largest multiple of Step not above Value, but at least Step; Value itself when Step is not positive.
qint64 FloorMultiple(qint64 value, qint64 step);
// The Count lowest bytes of Value, least significant first (Count 0 or above 8 means 8).
QByteArray Int64ToBytes(int count, qint64 value);
// Count random digits "0" to "8" from one generator seeded once per process.
QString RandomDigits(int count);
// Reseeds the generator of RandomDigits (tests and reproducible runs).
void SeedRandomDigits(quint32 seed);

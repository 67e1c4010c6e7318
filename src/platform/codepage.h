// Windows-1251 and cp866 conversions at every byte boundary of the system.
// Characters outside the code page are written as "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace codepage {

QString FromCp1251(const QByteArray& bytes);
QString FromCp1251(const char* data, qsizetype size);
QByteArray ToCp1251(const QString& text);
QString FromCp866(const QByteArray& bytes);
QByteArray ToCp866(const QString& text);

// The character of one byte, and the byte of one character (-1 when the page lacks it).
QChar Cp1251Char(unsigned char byte);
QChar Cp866Char(unsigned char byte);
int Cp1251Code(QChar c);
int Cp866Code(QChar c);
bool InCp1251(QChar c);

}  // namespace codepage

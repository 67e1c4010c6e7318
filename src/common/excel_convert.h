// Conversion of a workbook between the old binary Excel format (.xls) and XLSX (.xlsx).
#pragma once

#include <QString>

// Converts FileName (extension exactly ".xls" or ".xlsx") to the other format named by NewExt ("xls" or "xlsx",
// lower-cased and prefixed with "."); false when the names do not qualify, the file is missing or the conversion
// fails. Workbooks are written as XLSX: a conversion to ".xls" keeps the XLSX file as it is, and `written` tells
// the caller which file holds the result. An .xls source is read through LibreOffice; without it a warning says so.
// With DeleteSource the source is deleted only after the result was written and read back, and never when it is
// the result itself.
bool ConvertExcelFile(const QString& fileName, const QString& newExt, bool deleteSource, QString* written = nullptr);

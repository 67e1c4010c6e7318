#include "common/excel_convert.h"

#include "common/messages.h"
#include "platform/xlsx/workbook.h"

#include <QFile>
#include <QFileInfo>

bool ConvertExcelFile(const QString& fileName, const QString& newExt, bool deleteSource, QString* written) {
  const QString xls = QStringLiteral(".xls"), xlsx = QStringLiteral(".xlsx");
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString oldExt = dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0 ? QString() : fileName.mid(dot);
  const QString ext = QLatin1Char('.') + newExt.toLower();
  if ((oldExt != xls && oldExt != xlsx) || (ext != xls && ext != xlsx) || oldExt == ext) return false;
  if (!QFileInfo(fileName).isFile()) return false;
  if (oldExt == xls && !xlsx::LibreOfficeAvailable()) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.read(2).startsWith("PK")) {
      ShowWarning(nullptr, QStringLiteral("Для преобразования файла \"%1\" старого формата Excel нужен LibreOffice, "
                                          "он не установлен.")
                               .arg(QFileInfo(fileName).fileName()));
      return false;
    }
  }
  try {
    QString result;
    if (ext == xls) {
      // Workbooks are written as XLSX: the source already is the result.
      xlsx::Workbook::OpenChecked(fileName);
      result = fileName;
    } else {
      // The source comes from outside: the reader reads it whole before the program does.
      result = xlsx::Workbook::OpenChecked(fileName)->Save(fileName.left(dot) + ext);
      xlsx::Workbook::Open(result);  // read back before the source may go
    }
    if (deleteSource && QFileInfo(result).absoluteFilePath() != QFileInfo(fileName).absoluteFilePath() &&
        !QFile::remove(fileName))
      return false;
    if (written) *written = result;
    return true;
  } catch (const std::exception&) {
    // A failed conversion is the false result; the caller says what was not converted.
    return false;
  }
}

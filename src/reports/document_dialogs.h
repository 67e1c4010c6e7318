// The choosers the document window asks through its injected functions when no test answers them (the printer
// dialog, the table size, the hyperlink, the special character), the file chooser of its Open and Insert commands
// and the hourglass of its long writes.
#pragma once

#include "common/file_dialogs.h"

#include <QChar>
#include <QString>

class QPrinter;

namespace docwindow {

// The filter of the documents the window opens and inserts.
extern const QString kDocumentFilter;

// A file to open through the file-dialog seam; empty for Cancel.
QString ChooseFileToOpen(FileDialogKind kind, const QString& caption, const QString& filter);

// The hourglass while a file is written or pages are painted; restored however the work ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The printer dialog ("Печать"); false for Cancel.
bool DefaultPrintDialog(QPrinter& printer);
// Rows and columns of a new table ("Вставить таблицу"); false for Cancel.
bool DefaultTableSize(int& rows, int& columns);
// The text and the address of a hyperlink ("Гиперссылка"); false for Cancel.
bool DefaultHyperlink(QString& text, QString& address);
// A special character of docedit::SpecialCharacters ("Символ"); a null character for Cancel.
QChar DefaultSymbol();

}  // namespace docwindow

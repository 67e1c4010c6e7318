// The cash desk's own files in the FR folder of the base's work folder: the record of the receipt being printed,
// the list of receipts left unrecorded for the administrator and the day logs of the register operations.
//
// Each is reached through a descriptor of the FR folder and never through a symbolic link (folderfile::Folder): a
// link or a file of another kind in the place of the folder or of a file is refused with a message, and a file
// is created only where nothing stands. A line taken into a text file carries no line break or control character
// of its own, whatever the text it came from holds.
#pragma once

#include "platform/folder_files.h"

#include <QString>

// <work folder>/FR.
QString CashDeskFolder();
// The FR folder, made when it is missing.
inline folderfile::Folder OpenCashDesk() { return folderfile::Folder(CashDeskFolder(), true); }
// The text as one line: every control character (line breaks included) and line or paragraph separator a space.
QString OneLineText(const QString& text);
// Appends the line (as one line) in code page 1251 with CR LF to the file of the FR folder; false with the message.
bool AppendCashLine(const QString& name, const QString& line, QString* error);
// The day log's file name of a day: "yyyy-mm-dd.txt".
QString DayLogName(double day);

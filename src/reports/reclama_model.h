// The statements and decisions of the advertising-texts window: the blocks are rows of `template` of type "Recl".
// No widget here; the window shows what these return and says what failed.
#pragma once

#include "database/model_result.h"
#include "database/write_exec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TDbSession;

// The identifier of a new block: "Info-" and the row count plus 1, or the next number after it that no block
// has yet (identifiers compared without case).
QString NextAdvertisingAlias(int rowCount, const QStringList& taken);

namespace reclama {

// The list's statement: the blocks by name.
QStringList ListLines();
// The identifiers the blocks have now; refused with the server's message when they cannot be read.
ModelResult<QStringList> TakenAliases(TDbSession& dm);
// The name of a new block: the name shown with " (copy)", or the identifier when no block is shown.
QString NewBlockName(bool shown, const QString& shownName, const QString& alias);

// The writes, each alone (database/write_exec.h).
// Text: the stored text, or null to keep the stored one (a block of an older format is never written back).
WriteResult SaveBlock(TDbSession& dm, int id, const QString& name, bool onReceipts, const QByteArray* text);
WriteResult AddBlock(TDbSession& dm, const QString& alias, const QString& name, quint64& newId);
WriteResult DeleteBlock(TDbSession& dm, int id);
// A failed write's text: the caption of Key ("ErrCorTableEntries", "ErrAddTableEntries", "ErrDeleteTableEntries"),
// "\"Template\". ", the caption of "Error", a blank and the server's message.
QString WriteFailureText(const char* key, const QString& error);

}  // namespace reclama

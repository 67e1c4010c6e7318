/*
 * Fills a table with rows computed from their index, and turns a document into the entries its
 * saved container holds. The map orders entries by name, so their order in the archive does not
 * affect a comparison.
 */
#include "support/sample_documents.h"

#include "platform/richdoc/container.h"
#include "platform/richdoc/zipio.h"

QTextTable* AddRegisterRows(richdoc::Document& doc, int rows) {
    QTextTable* t = doc.AddTable(rows, 3);
    for (int r = 0; r < rows; ++r) {
        richdoc::AddCellText(doc, t, r, 0, QStringLiteral("Строка %1").arg(r + 1), 0, 0);
        richdoc::AddCellText(doc, t, r, 1, QStringLiteral("Иванов И.И."), 0, 0);
        // Row 0 gives "100.50" and row 129 "229.50".
        richdoc::AddCellText(doc, t, r, 2, QStringLiteral("%1.50").arg(100 + r), 0, 2);
    }
    return t;
}

QMap<QString, QByteArray> SavedEntries(const richdoc::Document& doc) {
    QList<richdoc::ZipEntry> entries;
    richdoc::ReadZip(richdoc::SaveContainer(doc), entries);
    QMap<QString, QByteArray> out;
    for (const richdoc::ZipEntry& e : entries) out.insert(e.name, e.data);
    return out;
}

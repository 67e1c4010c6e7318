// xBase tables of the session: locating, opening (with repair of a damaged header or index), creating
// from a field-list text, the current order and the engine's seek settings; and the seam through which the
// program's reindex window shows a rebuild's progress.
#pragma once

#include "common/field_types.h"
#include "platform/xbase/xbase.h"

#include <QList>
#include <QString>

class TDbSession;

// What shows the progress of an index rebuild: the program installs its reindex window; without one a rebuild
// runs unseen. Begin directs the table's progress reports to the observer, End stops them.
class ReindexObserver {
public:
    virtual ~ReindexObserver() = default;
    virtual void Begin(const QString& fileName, xbase::Table& table) = 0;
    virtual void End(xbase::Table& table) = 0;
};
void SetReindexObserver(ReindexObserver* observer);  // not owned; null for none
ReindexObserver* InstalledReindexObserver();

// Where a table and its compound index lie. A stored "\" reads as "/"; a relative Folder + FileName lies
// below the program folder ("COMMONDB\" and an empty folder alike); names are found regardless of letter
// case. A FileName without an extension gets ".dbf". The routines take the session a script runs on; the
// files themselves lie outside the base.
struct DbfPaths {
    QString table;
    QString index;
};
DbfPaths LocateDbf(TDbSession& session, const QString& folder, const QString& fileName);

// Opens a table shared (with IndexTag as its order when given) or, when it is open, selects IndexTag.
// A missing file gives the message "Не нахожу файл <FileName>" and false; so does a damaged table ("Таблица
// <FileName> не открывается: ..."), which is left byte for byte as it was. An index that cannot give IndexTag
// is rebuilt through ErrorDo, and a warning then names the table and says its index was rebuilt; read-only, it
// is reported instead and false is returned. Errors of the
// rebuild and of a locked or unreadable file reach the caller as xbase::Error.
bool OpenApDBF(TDbSession& session, const QString& folder, const QString& fileName, xbase::Table& table,
               const QString& indexTag, bool oemTranslate, bool readOnly);
// Rebuilds the index of a table whose index failed: deletes the index, opens the table exclusively and builds
// the index again (its readable tags, and IndexTag over the field of that name) while the reindex window shows
// the progress, then reopens it exclusively with IndexTag as the order. The table file is not written.
void ErrorDo(TDbSession& session, const QString& folder, const QString& fileName, xbase::Table& table,
             const QString& indexTag, bool oemTranslate);
// Creates a new table file from the leading entries of Fields (those before the first one of width 0);
// false after an error box when it cannot. A relative FileName lies below the program folder.
bool CreateDBF(TDbSession& session, const QString& fileName, xbase::Table& table, const QList<TStrucDbf>& fields);
// Parses a field-list text such as "NAME C(40), SUMMA N(12,2)" into the leading entries of Fields (grown
// as needed); the number of fields, 0 when the text breaks a rule or holds more than capacity fields.
int CompileStruc(QList<TStrucDbf>& fields, const QString& text, int capacity = 256);
// Makes Tag the table's current order; throws xbase::Error(NoSuchTag).
void SetOrder(xbase::Table& table, const QString& tag);
// The engine's soft-seek and exact-match settings.
void SoftSeek(bool on);
void Exact(bool on);
void ExactSeek(bool on);

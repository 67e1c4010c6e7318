// The table designer apart from its widgets: one table of the registry (reference book "ref", document "doc" or
// register "reg") with its `files` row, its structure text and the MySQL table itself, kept in step.
//
// The field list is an array of column records and a display order (positions into the array); a deleted field's
// record stays in the array marked "delete". At OK the designer checks every input before the first statement,
// then writes in an order built for DDL, which the server commits on its own:
// - a new table (new and copy mode): CREATE TABLE first, then the `files` row and the description in one
//   transaction; when that transaction fails the table just made is dropped again;
// - an existing table: the question first (No writes nothing), then all column changes as one ALTER TABLE under a
//   strict sql_mode (the server refuses to cut or clip stored values), then the `files` row and the description in
//   one transaction.
// After any failure the live columns are read again, so the designer's text describes the live table and a second
// OK runs only what did not apply.
#pragma once

#include "common/field_types.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "database/structure_types.h"
#include "platform/richdoc/document.h"
#include "windows/record_mode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDbSession;
class TRegisters;

namespace admin {

// ---- pure parts

// The default fields of a new table of the kind ("ref", "doc", "reg"): id, idowner, then code, name, name_short,
// parent, isfolder, ismark for a reference book, date (D 10 for a document, C 6 for a register), comment (not for
// a register), picture, date_ins, date_upd, author.
TArrStrucDb DefaultStructure(const QString& kind);
// Their structure text lines, pairs joined by ", ".
QStringList DefaultStructureLines(const QString& kind);
// The index set of a new table: PRIMARY on id; code (unique) when the code is used; idowner; parent when the table
// has more than one level. All system indexes.
TArrIndexTable DefaultIndexes(const QString& alias, bool useCode, int levels);
// A system index (the designer leaves it alone): its first column is id or name; for accounts also code or the key
// names name and addres; for sector the key names code, name and parent; for houses the first column street.
bool IsSystemIndex(const TIndexTable& index);
// Structure lines built from a table's columns (when its registry row has no text): name, a caption from the
// table of known columns, type, length, decimals, and Ref "Users" for author.
QStringList StructureFromColumns(const QString& alias, const TArrStrucDb& columns);
// Inserts every entry of List whose name no field has, right after the field named like the entry before it in
// List (the first entry after the first displayed field). Types given as MySQL names get their letter. Returns
// the number inserted.
int AddMissingColumns(TArrStrucDb& fields, QList<int>& order, const TArrStrucDb& list);
// A per-service column of pay, reg_accounts or reg_houses (a prefix and the service's number) whose service is
// not charged any more.
bool IsObsoleteServiceColumn(const QString& table, const QString& column, const std::vector<int>& services);
// "new" and the first number from 1 to 100 that no active field has (any case); empty when all are taken.
QString NextNewFieldName(const TArrStrucDb& fields);
// The field's definition matches the live column: type letter, and as they apply length, decimals, unsigned and
// default. Captions, comments, styles and flags are metadata only. A one-digit number matches the tinyint(1) it
// is created as, which the server lists like a logical column.
bool SameColumn(const TStrucDb& field, const TStrucDb& live);

struct TStructureChanges {
    QStringList Lines;    // the structure text, one line per displayed field
    QStringList Clauses;  // ALTER TABLE clauses (edit mode only)
};
// The structure text of the displayed fields and, for an existing table (Edit), the clauses that bring the live
// columns to them: a change where the definition differs, a rename from the previous name, an add after the field
// displayed before it (none for the first), and a drop for every deleted field the live table has.
TStructureChanges BuildStructureChanges(const TArrStrucDb& fields, const QList<int>& order, const TArrStrucDb& live,
                                        bool edit);
// The first fault of the displayed fields as a message naming the field: a name that is no identifier of at most 64
// characters, a name given twice (any case), an unknown type, a length out of range, or an N or L default that is
// no number. A field of a type outside the letters passes only as the unchanged column of Live it stands for.
// Empty when all is well.
QString CheckFields(const TArrStrucDb& fields, const QList<int>& order, const TArrStrucDb& live = {});

// ---- the designer's state

class TAdminRefModel {
public:
    TAdminRefModel();
    TAdminRefModel(const TAdminRefModel&) = delete;
    TAdminRefModel& operator=(const TAdminRefModel&) = delete;

    // Opening (InitDesigner without widgets): Kind "ref", "doc" or "reg"; a new table, a copy of Alias, or Alias
    // itself. Refused with the message when the registry row of a copy or edit is missing or cannot be read.
    // The registers give the required columns of a register (its charged services).
    ModelResult<void> Open(TDbSession& dm, TRegisters& registers, const QString& kind, const QString& alias, int id,
                           editor::TRecordMode mode);

    QString Kind;     // lower case
    QString Alias;    // the table's alias (the copy source in copy mode until saved)
    // New after OK of a copy (the copy is then a new table of its own), Edit after a new table was saved.
    editor::TRecordMode Mode = editor::TRecordMode::Edit;
    int Id = 0;       // the `files` row
    int Added = 0;    // fields added from the live and required columns at opening

    // Header and Code tab.
    QString AliasText;
    QString Name;
    QString Comment;
    QString Synonyms;
    QString Subject;
    int Levels = 1;
    bool UseCode = false;
    QString KeyField = QStringLiteral("id");
    bool CodeLetters = false;  // "Letters and numbers" (C), else "Only numbers" (N)
    bool CodeAuto = false;
    QString Caption;           // the window's caption

    // Field list.
    TArrStrucDb Fields;
    QList<int> Order;           // display order: positions into Fields
    TArrStrucDb Live;           // the table's real columns (copy source in copy mode); empty for a new table
    bool LiveStale = false;     // the last reading of Live failed: read again before the next OK
    TArrStrucDb Required;       // register and pay columns (types as MySQL names)
    TArrIndexTable Indexes;
    // The lists of the designer over the fields above; whoever changes the fields resets them. The field list: each
    // displayed field's name, its caption and type as the tip, a deleted field in grey.
    TRowsModel& FieldRows() { return fieldRows_; }
    const TRowsModel& FieldRows() const { return fieldRows_; }
    // The Indices tab: name (" *" after a unique index's), columns and type; a system index in dark blue, "system"
    // its tip.
    TRowsModel& IndexRows() { return indexRows_; }
    const TRowsModel& IndexRows() const { return indexRows_; }

    // Description (a rich-text document in `photo`). A stored document of an older format is kept as it is.
    richdoc::Document Description;
    bool DescriptionOld = false;
    bool DescriptionChanged = false;

    bool IsNewTable() const { return Mode != editor::TRecordMode::Edit; }
    bool IsRegister() const { return Kind == QLatin1String("reg"); }
    // Registers and pay: the Refresh command is offered and the columns are kept to the required ones.
    bool HasRequired() const { return IsRegister() || Alias == QLatin1String("pay"); }

    int Count() const { return int(Order.size()); }
    TStrucDb& At(int position) { return Fields[Order[position]]; }
    const TStrucDb& At(int position) const { return Fields[Order[position]]; }
    // New fields cannot be added to a register; a field can be deleted when it is not locked or protected.
    bool CanAdd() const { return !IsRegister(); }
    bool CanDelete(int position) const;
    void Delete(int position);
    void MoveUp(int position);
    void MoveDown(int position);
    // Appends a field record (the field dialog's new field) and shows it right after Position; its new position.
    int Insert(const TStrucDb& field, int position);
    // Refresh: marks every displayed field the table has whose service column is obsolete; the count.
    int MarkObsolete(const std::vector<int>& services);
    // The same after reading the charged services again; refused with the server's message when they cannot be
    // read.
    ModelResult<int> MarkObsolete(TRegisters& registers);
    // The tables the Subject box offers (reference books, documents and enumerations, all but this table once it
    // exists); refused with the server's message when reading failed, with what was read as the detail.
    ModelResult<TComboValues> SubjectTables(TDbSession& dm) const;
    // The key field's type letter and length as the Code tab shows them; empty when the key is no field.
    QString KeyType() const;
    int KeyLength() const;

    // The alias box is acceptable for a new table: an identifier of at most 20 characters that is neither a
    // registry alias nor a system table.
    static bool AliasAcceptable(TDbSession& dm, const QString& text);
    // The structure text and ALTER clauses for the present state.
    TStructureChanges Changes() const;

    // How OK ended: written; declined by the user at the question (nothing written, nothing to show); refused by
    // the checks (Invalid) or by the server (Failed).
    enum class SaveEnd { Saved, Declined, Invalid, Failed };
    // OK: checks, asks Confirm (with the question text) before altering an existing table, writes in the order
    // above. Done with Saved or Declined; otherwise refused with why nothing or not all was written, or shown
    // already when the session has spoken of a lost connection, with Invalid or Failed as the detail.
    ModelResult<SaveEnd> Save(TDbSession& dm, const std::function<bool(const QString&)>& confirm);
    // Reads the live columns again and takes each field's previous name, type, length and decimals from them.
    // Only a missing table reads as "no columns"; any other error (a dropped connection, a refused read) keeps what
    // was known, marks it stale and is returned, and the next OK reads the columns again before it builds anything.
    QString ReloadLive(TDbSession& dm);

private:
    // After an ALTER that applied as a whole: the live columns are the displayed fields.
    void TakeLiveFromFields();
    ModelResult<void> LoadTableInfo(TDbSession& dm, QStringList& lines);
    QString CheckInput(TDbSession& dm) const;
    // The registry row (and the description): refused with the message of the failed write (a row gone says so
    // alone), or shown already when there is no connection.
    WriteResult WriteRegistry(TDbSession& dm, const QString& structure, bool insert);
    QByteArray descriptionBlob_;  // as read
    TRowsModel fieldRows_;
    TRowsModel indexRows_;
};

// The live columns of a table as DESCRIBE gives them: lower-case name, type letter, length, decimals, unsigned and
// the default (empty for none). An unknown type shows its error box once and stands for itself.
void ReadLiveColumns(TDbSession& dm, const QString& table, TArrStrucDb& columns);

}  // namespace admin

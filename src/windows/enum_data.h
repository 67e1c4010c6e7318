// The enumeration window's model without its widgets: the values of one enumeration (the rows of `listings`
// with one `alias`), their order, the next code a new value proposes, and the writes: an insert or update of
// one value, a delete with its journal row in one transaction. The window (enum_window.h) wires it to its
// controls; tests drive it directly on a scratch database.
#pragma once

#include "common/interface_items.h"
#include "database/model_result.h"
#include "shell/dataset_model.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDbSession;

// The statements of the edit panel's OK. The alias and the four edits are bound (":alias", ":code", ":name",
// ":nameshort", ":comment"), and so are the time of the write (":now", "yyyy-mm-dd hh:mm:ss"), the author
// (":author") and the updated row (":id").
QStringList EnumUpdateLines();
QStringList EnumInsertLines();
// The next code of a numeric enumeration: the highest code that reads as a whole number, plus 1; 1 when none.
qint64 NextEnumCode(const QStringList& codes);

class TEnumData {
public:
    explicit TEnumData(TDbSession& dm);
    ~TEnumData();
    TEnumData(const TEnumData&) = delete;
    TEnumData& operator=(const TEnumData&) = delete;

    // ---- what Execute hands over
    QString Alias;
    TAccess Rights;
    QString LocateCode;
    QString CallerName;

    // ---- read at opening from the enumeration's `files` row
    QString Caption;      // `name`, lower-cased
    QString TypeKey;      // lower-cased; "n" marks numeric codes
    int LenKey = 0;
    bool Numeric() const { return TypeKey == u"n"; }

    // ---- state
    qint64 NextCode = 0;  // numeric codes only; 0 otherwise
    QString SortField = QStringLiteral("code");
    bool Descending = false;

    // Reads the `files` row and the values; false (after the "NotFound" box) when the alias names no
    // enumeration, and the list then stays empty. The cursor goes to the locate code, else the first row.
    bool Open();
    // Reads the values again in the sort order; the cursor goes to the id when it is listed, else the first row.
    bool Reopen(qint64 locateId = 0);
    // Sorts by "code" or "name" as a title click does: the sort field flips its direction, another field sorts
    // ascending; the cursor stays on its value.
    bool SortBy(const QString& field);
    // Recomputes the next code from the values read (numeric codes only).
    void ComputeNextCode();

    // ---- rows
    TDatasetModel& Model() { return model_; }
    int RowCount() const;
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);
    qint64 CurrentId() const;
    QString CurrentValue(const QString& field) const;
    bool LocateId(qint64 id);
    // The first row whose field starts with the text, ignoring case; the cursor moves there.
    bool LocateText(const QString& field, const QString& text);

    // ---- writes
    struct TValues {
        QString Code, Name, NameShort, Comment;
    };
    // Edit updates the row of Id, New and Copy insert a new row. True after a commit: the values are read
    // again, the next code recomputed and the cursor stands on the saved row. A failure is rolled back and told;
    // nothing else changes, so the panel keeps the user's input.
    // Refused first, with its message and nothing written: ValuesRefusal, or a code another value of the
    // enumeration has ("<Code> <code> уже есть").
    bool Save(editor::TRecordMode mode, qint64 id, const TValues& values);
    // Why the values may not be written: a numeric code missing, not whole or past `listings`.`code`, no name, a
    // text longer than its column (TextFitRefusal); empty when they may.
    QString ValuesRefusal(const TValues& values) const;
    // The journal text of the current row: "<Code>=<code>, <Name>=<name>".
    QString CurrentInfo() const;
    // Deletes the current row with its journal row (code 6, table "listings.<alias>") in one transaction; the
    // cursor goes to the row that preceded it. On a failure nothing changed: Refused with the message the window
    // shows (the server's error after "ErrDeleteTableEntries"), or Shown (no row, no connection).
    ModelResult<> DeleteCurrent(const QString& info);

private:
    QString Lang(const QString& key) const;
    std::unique_ptr<sql::Dataset> ReadRows();
    void TakeRows(std::unique_ptr<sql::Dataset> rows, qint64 locateId);

    TDbSession& dm_;
    std::unique_ptr<sql::Dataset> data_;
    TDatasetModel model_;
    int current_ = -1;
};

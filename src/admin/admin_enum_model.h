// The enumeration editor apart from its widgets: one enumeration (a `files` row of type "list" and its values in
// `listings`), its header (name, comment, code width) and its values. A new enumeration (mode New) or a copy
// (mode Copy, the source's name, width and values under a new alias) gets its registry row only once its alias is
// accepted; until then the editor holds the alias "*" and nothing can be saved. Every value is written with its
// alias and code bound; a code is digits only ("008" is 8), and a code another value has is refused with
// "RepeatId", also when the unique key (alias, code) of `listings` refuses it.
#pragma once

#include "admin/admin_db_model.h"
#include "database/model_result.h"
#include "platform/sql.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDbSession;

namespace admin {

// The widest alias an enumeration can have (the width of `listings`.`alias`).
inline constexpr int kEnumAliasMax = 20;

// The code proposed for a new value: the highest code + 1, left-filled with "0" to the width when it is above 0;
// "1" for an enumeration without values.
QString NextEnumCodeText(const QString& highest, int width);
// A code the box may hold: digits only, not empty, a number the column takes.
bool EnumCodeValid(const QString& code);

class TAdminEnumModel {
public:
    editor::TRecordMode Mode = editor::TRecordMode::New;
    QString Alias = QStringLiteral("*");  // "*" while a new enumeration has no registry row
    QString Source;                       // the enumeration a copy starts from
    int FilesId = 0;
    QString Name = QStringLiteral("new");
    QString Comment;
    int Width = 3;
    int LoadedWidth = 3;
    QString SortField = QStringLiteral("name");  // the field of the typing search
    TTypingSearch Search;

    // InitEnum: mode Edit reads the header (refused with the not-found message when the alias names no
    // enumeration); a copy reads its source's header but keeps the alias "*". Then the values.
    ModelResult<void> Open(TDbSession& dm, const QString& alias, editor::TRecordMode mode);
    bool HasRow() const { return Alias != u"*"; }

    // Why the alias box text is refused: "WrongNameID" (no identifier, or wider than the column), "RepeatNameID"
    // (a registry alias or a system table), empty when it is acceptable.
    static QString AliasProblem(TDbSession& dm, const QString& text);
    // Creates the registry row under the accepted alias (a copy with its source's values, in one transaction),
    // then reads it back as mode Edit. Refused with the message (nothing is then written), or shown already when
    // there is no connection.
    ModelResult<void> Create(TDbSession& dm, const QString& alias);
    // OK: writes name, comment and width; refused with the message.
    ModelResult<void> SaveHeader(TDbSession& dm);

    // ---- values
    // Reads the values again; refused with the server's message.
    ModelResult<void> OpenValues(TDbSession& dm);
    sql::Dataset* Values() const { return values_.get(); }
    int Count() const { return values_ ? values_->RecordCount() : 0; }
    qint64 IdAt(int row) const;
    QString ValueAt(int row, const QString& field) const;
    int RowOfId(qint64 id) const;
    // The first row whose search field begins with the text (any case); -1 for none.
    int Locate(const QString& text) const;

    QString NextCode(TDbSession& dm) const;
    // Inserts (Id 0) or updates the value; false with the message (an empty name or one longer than its column,
    // "RepeatId" for a code taken, the server's text otherwise) and nothing written. Done with the value's id.
    ModelResult<qint64> SaveValue(TDbSession& dm, qint64 id, const QString& code, const QString& name);
    // Deletes the value; done with the id of the row listed before it (0 for none).
    ModelResult<qint64> DeleteValue(TDbSession& dm, qint64 id);

private:
    ModelResult<void> LoadHeader(TDbSession& dm, const QString& alias);
    std::unique_ptr<sql::Dataset> values_;
};

}  // namespace admin

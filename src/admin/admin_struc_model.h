// The field dialog and the field picker apart from their widgets: the control states and type presets of one field,
// the dialog's record (read from the designer's field list, written back at OK) and the picker's comma list.
#pragma once

#include "common/field_types.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>
#include <utility>
#include <vector>

class TDbSession;

namespace admin {

class TAdminRefModel;

// What the dialog's controls show and allow for a type letter, length and decimals (at opening and at every change
// of the type, length or decimals box).
struct TFieldControls {
    bool NameEnabled = true;
    bool TypeEnabled = true;
    bool LenEnabled = true;
    int Len = 0;
    int LenMax = 65535;
    bool DecEnabled = true;
    int Dec = 0;
    bool UnsignedEnabled = true;
    bool Unsigned = false;
    bool RefEnabled = true;
    bool PeriodicEnabled = true;
    bool Periodic = false;
    bool StyleEnabled = true;
    bool ClearEnabled = true;
};
// Table is the designer's alias; Locked a system field; TypeChanged when the type box was just changed to
// another letter (it clears Unsigned). Fixed lengths: L 1, D 10, TIME 8, DT 19, T and G 10; N at most 20 digits,
// raised to decimals + 2 when not above decimals + 1; decimals only for N; a reference only for N without
// decimals; Periodic only for accounts and houses.
TFieldControls FieldControls(const QString& table, const QString& letter, int len, int dec, bool locked,
                             bool unsignedOn, bool periodicOn, bool typeChanged);

// The picker's choice appended to a comma list: "code" and "name" give "code,name"; an empty list gives "name".
QString AppendPickedField(const QString& list, const QString& name);

// The tables a field of table Table may refer to (every registered table but itself), by name, as {name, alias in
// lower case}; none, refused with the server's message, when they cannot be read.
ModelResult<std::vector<std::pair<QString, QString>>> ReferenceTables(TDbSession& dm, const QString& table);

// The picker's fields: those of the structure text of Table. Refused with the message: the server's, or
// "MissingStruct" for a table without text.
ModelResult<TArrStrucDb> ReadPickerFields(TDbSession& dm, const QString& table);

// The field dialog's record: opened on a position of the designer's field list for a new field after it, or for
// that field (any other mode).
class TFieldDialogModel {
public:
    void Open(const TAdminRefModel& designer, int position, editor::TRecordMode mode);

    TStrucDb Field;      // what the controls show
    editor::TRecordMode Mode = editor::TRecordMode::Edit;
    int Position = -1;   // of the field shown in the designer's list
    bool Locked = false;
    QString Table;       // the designer's alias

    bool IsNew() const { return Mode == editor::TRecordMode::New; }
    // The name can be stored: an identifier of at most 64 characters.
    static bool NameValid(const QString& name);
    // A new field's name that the designer's list or the live table already has (any case); edit mode consults
    // nothing.
    bool NameTaken(const TAdminRefModel& designer, const QString& name) const;
    // OK: writes the record into the designer (a new field goes right after Position, marked "insert", its
    // previous name its name). The position of the field in the designer's list.
    int Save(TAdminRefModel& designer) const;
};

}  // namespace admin

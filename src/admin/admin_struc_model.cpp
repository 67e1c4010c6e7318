/*
 * Works out one table field's settings, from what each control shows and allows to the record that
 * goes back into the designer's list. Open fills a TFieldDialogModel with a copy of a field, the
 * window changes that copy, and Save writes it back, so the designer's list stays untouched until
 * then. FieldControls keeps no state and can be asked again after each change. The two table
 * readers query the database inside Attempt and hand back a ModelResult, which carries either the
 * data or the refusal.
 */
#include "admin/admin_struc_model.h"

#include "admin/admin_ref_model.h"
#include "common/lang.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_catalog.h"
#include "database/structures.h"

#include <algorithm>

namespace admin {

TFieldControls FieldControls(const QString& table, const QString& letter, int len, int dec, bool locked,
                             bool unsignedOn, bool periodicOn, bool typeChanged) {
    TFieldControls c;
    const bool free = !locked;
    const bool number = letter == QLatin1String("N");
    c.NameEnabled = free;
    c.TypeEnabled = free;
    c.Len = len;
    // Settled before the length and reference rules below, which read Dec: decimals left over from
    // a number no longer count once the letter is another one.
    c.Dec = number ? dec : 0;
    c.LenEnabled = free;
    if (letter == QLatin1String("L")) c.Len = 1;
    else if (letter == QLatin1String("D")) c.Len = 10;
    else if (letter == QLatin1String("TIME")) c.Len = 8;
    else if (letter == QLatin1String("DT")) c.Len = 19;
    else if (letter == QLatin1String("T") || letter == QLatin1String("G")) c.Len = 10;
    const bool fixed = !number && letter != QLatin1String("C");
    if (fixed) c.LenEnabled = false;
    if (letter == QLatin1String("C")) c.LenMax = 65535;
    if (number) {
        c.LenMax = 20;
        c.Len = std::clamp(c.Len, 1, 20);
        // Length 3 with 2 decimals becomes 4, and length 1 without decimals becomes 2. The raise
        // follows the clamp, so the result stays within 20 only for Dec up to 18; the dialog's box
        // stops at 15.
        if (c.Len <= c.Dec + 1) c.Len = c.Dec + 2;
    }
    c.DecEnabled = number && free;
    c.UnsignedEnabled = number && free;
    // Only a change of type clears the flag; a field of another type that already carries it keeps
    // it when merely opened.
    c.Unsigned = typeChanged && !number ? false : unsignedOn;
    c.RefEnabled = number && c.Dec == 0 && free;
    const QString t = LowerText(table);
    const bool periodicTable = t == QLatin1String("accounts") || t == QLatin1String("houses");
    c.PeriodicEnabled = number && free && periodicTable;
    c.Periodic = periodicTable && periodicOn;
    c.StyleEnabled = letter == QLatin1String("C");
    c.ClearEnabled = free;
    return c;
}

QString AppendPickedField(const QString& list, const QString& name) {
    return list.isEmpty() ? name : list + QLatin1Char(',') + name;
}

void TFieldDialogModel::Open(const TAdminRefModel& designer, int position, editor::TRecordMode mode) {
    Mode = mode;
    Table = designer.IsNewTable() ? designer.AliasText : designer.Alias;
    Position = position;
    if (position >= 0 && position < designer.Count()) {
        Field = designer.At(position);
    } else {
        Field = TStrucDb();
        Field.Type = QStringLiteral("C");
        Field.Len = 10;
    }
    // The window compares the style with "list" and looks the reference up among lower-case
    // aliases, so both take that form first.
    Field.Ref = LowerText(Field.Ref);
    Field.Style = LowerText(Field.Style);
    Locked = Field.Lock || IsProtectedField(Table, Field.Name);
    if (IsNew()) {
        // The selected field's type and settings are kept; name and caption are new.
        Field.Name = NextNewFieldName(designer.Fields);
        Field.Caption = Field.Name;
        Field.Comment.clear();
        Field.Lock = false;
        Field.Mark = QStringLiteral("insert");
        // A new field modelled on a system field must not inherit its lock, neither in the record
        // nor in the controls.
        Locked = false;
    }
}

bool TFieldDialogModel::NameValid(const QString& name) { return ddl::IsColumnName(name); }

bool TFieldDialogModel::NameTaken(const TAdminRefModel& designer, const QString& name) const {
    if (!IsNew()) return false;
    if (HasField(name, designer.Live)) return true;
    for (int p = 0; p < designer.Count(); ++p)
        if (LowerText(designer.At(p).Name) == LowerText(name)) return true;
    return false;
}

int TFieldDialogModel::Save(TAdminRefModel& designer) const {
    TStrucDb f = Field;
    f.Type = f.Type.isEmpty() ? QStringLiteral("C") : f.Type;
    if (IsNew()) {
        f.Lock = false;
        f.Keep = true;
        f.Mark = QStringLiteral("insert");
        f.OldName = f.Name;
        f.OldType.clear();
        f.OldLen = f.OldDec = 0;
        return designer.Insert(f, Position);
    }
    // Without a field at that position nothing is written and the result is -1.
    if (Position < 0 || Position >= designer.Count()) return -1;
    TStrucDb& target = designer.At(Position);
    // The previous name, type, length and decimals stay as read: OK compares against them.
    const QString oldName = target.OldName, oldType = target.OldType;
    const int oldLen = target.OldLen, oldDec = target.OldDec;
    // Replaces the whole record, so the old values had to be copied out first: after "code" is
    // renamed to "code2", Name is "code2" and OldName is still "code".
    target = f;
    target.OldName = oldName;
    target.OldType = oldType;
    target.OldLen = oldLen;
    target.OldDec = oldDec;
    return Position;
}

ModelResult<std::vector<std::pair<QString, QString>>> ReferenceTables(TDbSession& dm, const QString& table) {
    return Attempt([&] {
        std::vector<std::pair<QString, QString>> tables;
        auto ds = dm.OpenRead({QStringLiteral("select `type`, `alias`, `name` from `files`"),
                               QStringLiteral("where (`alias`<>:table)"), QStringLiteral("order by `name`")},
                              {{QStringLiteral("table"), table}});
        for (ds->First(); !ds->Eof(); ds->Next())
            tables.emplace_back(ds->AsString(QStringLiteral("name")), LowerText(ds->AsString(QStringLiteral("alias"))));
        return tables;
    });
}

ModelResult<TArrStrucDb> ReadPickerFields(TDbSession& dm, const QString& table) {
    const ModelResult<QString> text = Attempt([&] { return TTableCatalog(dm).ReadStrucTable(table); });
    // A failed read passes on its own status; only a read that worked but gave blank text becomes
    // "MissingStruct".
    if (!text.Ok()) return text.Status();
    if (text->trimmed().isEmpty()) return ModelResult<TArrStrucDb>::Refusal(Lang("MissingStruct"));
    TArrStrucDb fields;
    TTableCatalog::ReadStrucDbList(text.Value(), 0, fields);
    return fields;
}

}  // namespace admin

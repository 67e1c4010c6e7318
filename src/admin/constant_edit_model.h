// The decisions of the constant editor apart from its widgets: one row of `constant` (identifier, name, type with
// length and decimals, value text, comment), who may change what, the value text each type stores, the checks
// before a save, and the save of the row with its mirror in `setup` and its field rights as one transaction.
#pragma once

#include "admin/field_rights.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>

#include <functional>

class TDbSession;

namespace admin {

// The four types in the order of the type box.
struct TConstantType {
    const char* Name;    // as the type box lists it
    QChar Letter;        // `constant`.`type`
    int DefaultLength;
    int LargestLength;
    bool LengthEditable;
    bool DecimalsEditable;
};
inline constexpr int kConstantTypeCount = 4;
enum ConstantTypeIndex { kNumeric = 0, kCharacter = 1, kDate = 2, kLogical = 3 };
const TConstantType& ConstantType(int index);
// The index of a stored type letter (any case); numeric for an unknown letter.
int ConstantTypeIndex(const QString& letter);

inline constexpr int kAliasWidth = 50;   // `constant`.`alias` char(50)
inline constexpr int kMaxDecimals = 10;

// A constant's identifier: a letter (any alphabet) followed by letters, digits or "_", at most 50 characters.
bool ValidConstantAlias(const QString& alias);
// The decimals a numeric constant of that length can keep: decimals of at least the length minus 1 become the
// length minus 2, never below 0.
int FitDecimals(int length, int decimals);
// A typed number (blanks of the thousands grouping allowed, "." or "," as the separator); false when unreadable.
bool ReadTypedNumber(const QString& text, double& value);
// The number box's text of a value: grouped by thousands with that many decimals ("1 234.50").
QString NumberBoxText(double value, int length, int decimals);

// What the value editors hold.
struct TConstantInput {
    double Number = 0;
    QString Text;
    double Date = 0;  // 0: empty
    bool On = false;
};
// The value text stored for a type: numeric the fixed-point text with "." and the decimals (zero empty); character
// the text; date "dd.mm.yyyy" (an empty date empty); logical "1" or "0".
QString ConstantValueText(int typeIndex, int length, int decimals, const TConstantInput& input);
// The value editors of a stored value text: the number (0 when unreadable, blanks ignored), the text, the date (0
// when unreadable), the switch ("Y", "YES", "TRUE" or "1" in any case).
TConstantInput ConstantInputOf(const QString& valueText);

class TConstantEditModel {
public:
    // The control a refusal belongs to.
    enum class Field { None, Alias, Name, Length, Value, Comment };

    TConstantEditModel();
    TConstantEditModel(const TConstantEditModel&) = delete;
    TConstantEditModel& operator=(const TConstantEditModel&) = delete;

    // Prepares the editor for a new constant in folder Parent (a copy is a new constant too) or for constant Id. The
    // editor's level and rights set come from their `users` row (dm.AuthorId(); none counts as the lowest level).
    // Refused when the constant of an edit is gone or cannot be read; nothing is then to be shown.
    ModelResult<void> Open(TDbSession& dm, int id, editor::TRecordMode mode, int parent);

    bool IsNew() const { return mode_ != editor::TRecordMode::Edit; }
    int Id() const { return id_; }
    int Parent() const { return parent_; }
    // "<Constant> - <Edit>" or "<Constant> - <New>".
    QString Title() const;

    // Users of level 0 or 1 change the definition (alias, name, type, length, decimals) and the field rights.
    bool MayEditDefinition() const { return level_ < 2; }
    // The user's rights set may write the value (no field-rights row, or one with `write` 1).
    bool MayEditValue() const { return writable_; }

    QString Alias;
    QString Name;
    QString Comment;
    int TypeIndex = kNumeric;
    int Length = 10;
    int Decimals = 0;
    // The value editors: the number box's and the date box's texts (read at the save), the text box and the
    // switch in Input.
    QString NumberText;
    QString DateText;
    TConstantInput Input;
    TArrAccessField Rights;
    // The list of the rights sets of Rights by name, as Open left them.
    TRowsModel& RightsRows() { return rightsRows_; }
    const TRowsModel& RightsRows() const { return rightsRows_; }

    const QString& LoadedAlias() const { return loadedAlias_; }
    const QString& LoadedValue() const { return loadedValue_; }
    const QString& NameSetUp() const { return nameSetUp_; }
    // Another type: its default length, decimals 0 for all but the numeric type.
    void SetType(int index);
    // New decimals, fitted to the length.
    void SetDecimals(int decimals);
    // Reads the number and date boxes' texts into Input; false when the one of the type cannot be read.
    bool ReadInput();
    // The value text the save would store (after ReadInput).
    QString ValueText() const;

    // OK is possible with a name and an alias.
    bool CanSave() const { return !Name.trimmed().isEmpty() && !Alias.trimmed().isEmpty(); }
    // The identifier check when the alias box is left: "InvalidId!!!" or "RepeatNameId!!!" (the alias of another
    // constant, compared without case), or the server's message when the lookup fails; empty when it may be kept.
    QString CheckAlias(TDbSession& dm);
    // Checks and writes the row, the `setup` mirror (edit only) and the field rights in one transaction, and sets
    // the change mark. Refused, with its control as the detail, when refused or when the write failed; nothing is
    // then written. A name or comment longer than its column is refused by its label (TextFitRefusal), never cut.
    ModelResult<Field> Save(TDbSession& dm);
    // The `setup` column the last save copied the value into, as the server names it (empty for none), and the
    // value copied.
    const QString& Mirrored() const { return mirrored_; }
    const QString& MirroredValue() const { return mirroredValue_; }

    // Runs inside the save's transaction right before the row is written (tests make another workstation act
    // there).
    std::function<void()> BeforeWrite;

    // True for the constants receipts cannot do without: the organisation's name always, and its account and bank
    // details (rs, bank, bik, ks) while the base has a QR-code definition; such a constant is not saved empty.
    static bool RequiredByReceipts(TDbSession& dm, const QString& alias);

private:
    ModelResult<void> OpenRow(TDbSession& dm, int id, editor::TRecordMode mode, int parent);

    TRowsModel rightsRows_;
    editor::TRecordMode mode_ = editor::TRecordMode::New;
    int id_ = 0;
    int parent_ = 0;
    int level_ = 5;
    bool writable_ = true;
    QString loadedAlias_;
    QString loadedValue_;
    QString nameSetUp_;
    QString mirrored_;
    QString mirroredValue_;
    // The definition as loaded: what a save keeps for a user who may not change it.
    QString loadedName_;
    int loadedType_ = kNumeric;
    int loadedLength_ = 10;
    int loadedDecimals_ = 0;
};

}  // namespace admin

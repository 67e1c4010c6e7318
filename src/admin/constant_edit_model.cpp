/*
 * Loads, checks and saves one row of `constant`, a typed value that the table keeps as text,
 * together with the field rights on it. Open fills the public fields and remembers what it loaded;
 * the fields are then edited, and Save checks them and writes the row, its mirrored `setup` column
 * and the rights in one transaction. The loaded copies let Save put back what the user may not
 * change and recognise a renamed constant, so they move on only after a successful write. The free
 * functions convert a value between its stored text, the text of an input box and TConstantInput.
 */
#include "admin/constant_edit_model.h"

#include "admin/admin_write.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/sql.h"

#include <algorithm>

namespace admin {

namespace {

// MySQL's code for a violated unique key. It catches an alias that another session took between
// CheckAlias and the write.
constexpr unsigned kDuplicateKey = 1062;

// Rows are found by index, so their order must match kNumeric, kCharacter, kDate and the logical
// type. The letter is what the `type` column stores, so changing one would orphan existing rows.
const TConstantType kTypes[kConstantTypeCount] = {
    {"Цифровой", u'N', 10, 15, true, true},
    {"Символьный", u'C', 100, 255, true, false},
    {"Дата", u'D', 8, 8, false, false},
    {"Логический", u'L', 1, 1, false, false},
};

}  // namespace

// An index out of range gives the nearest row: -1 the numeric type, 9 the logical one.
const TConstantType& ConstantType(int index) { return kTypes[std::clamp(index, 0, kConstantTypeCount - 1)]; }

// Blanks and case are ignored, so " c" gives the character type; an empty or unknown letter falls
// back to numeric.
int ConstantTypeIndex(const QString& letter) {
    const QString l = letter.trimmed().toUpper();
    for (int i = 0; i < kConstantTypeCount; ++i)
        if (l == QString(kTypes[i].Letter)) return i;
    return kNumeric;
}

bool ValidConstantAlias(const QString& alias) {
    return !alias.isEmpty() && alias.size() <= kAliasWidth && IsNameText(alias, u'_');
}

// Keeps room for the point and one digit before it. With length 5 and 4 decimals, 4 >= 4 cuts them
// to 3, as in "9.999"; with length 1 or 2 the result is 0.
int FitDecimals(int length, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (decimals >= length - 1) decimals = std::max(length - 2, 0);
    return decimals;
}

// Drops blanks anywhere and takes a comma as the point, so "1 234,5" is read as 1234.5. An empty
// text is a valid 0, not an error.
bool ReadTypedNumber(const QString& text, double& value) {
    QString t;
    for (QChar c : text)
        if (!c.isSpace()) t += c == u',' ? QChar(u'.') : c;
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    return TryStrToFloat(t, value);
}

// Text for the input box only; the text that goes to the table comes from ConstantValueText.
QString NumberBoxText(double value, int length, int decimals) {
    return FormatGrouped(length, decimals, QStringLiteral("."), value, false).trimmed();
}

// A date of 0 stands for no date and is stored as an empty text. The last branch serves the
// logical type, stored as "1" or "0".
QString ConstantValueText(int typeIndex, int length, int decimals, const TConstantInput& input) {
    switch (typeIndex) {
    case kNumeric: return FormatFixed(length, decimals, QStringLiteral("."), input.Number, true).trimmed();
    case kCharacter: return input.Text;
    case kDate: return input.Date == 0 ? QString() : DateToStr(input.Date);
    default: return input.On ? QStringLiteral("1") : QStringLiteral("0");
    }
}

// Reads the text in all four ways whatever the constant's type, and a reading that fails leaves
// its member at the default. "yes" sets Text and On, while Number keeps its initial value.
TConstantInput ConstantInputOf(const QString& valueText) {
    TConstantInput in;
    in.Text = valueText;
    double n = 0;
    if (ReadTypedNumber(valueText, n)) in.Number = n;
    double d = 0;
    if (TryStrToDate(valueText.trimmed(), d)) in.Date = d;
    const QString u = valueText.trimmed().toUpper();
    in.On = u == u"Y" || u == u"YES" || u == u"TRUE" || u == u"1";
    return in;
}

// The row callbacks capture this and read Rights at the moment of the call, so they would still
// point at the old object if the model were copied or moved.
TConstantEditModel::TConstantEditModel()
    : rightsRows_({QString()}, [this] { return int(Rights.size()); },
                  [this](int row, int, int role) {
                      return role == Qt::DisplayRole ? QVariant(Rights.at(row).RightsName) : QVariant();
                  }) {}

// Kept apart from OpenRow so that the rows are reset on each of its return paths: Rights is
// cleared early, and a refused load must not leave the view with the previous constant's rows.
ModelResult<void> TConstantEditModel::Open(TDbSession& dm, int id, editor::TRecordMode mode, int parent) {
    ModelResult<void> opened = OpenRow(dm, id, mode, parent);
    rightsRows_.Reset();
    return opened;
}

ModelResult<void> TConstantEditModel::OpenRow(TDbSession& dm, int id, editor::TRecordMode mode, int parent) {
    // A mode other than Edit opens a new constant. Its id_ is 0, which CheckAlias later compares
    // with the ids in the table.
    mode_ = mode == editor::TRecordMode::Edit ? mode : editor::TRecordMode::New;
    id_ = IsNew() ? 0 : id;
    parent_ = parent;
    Alias.clear();
    Name.clear();
    Comment.clear();
    Rights.clear();
    loadedAlias_.clear();
    loadedValue_.clear();
    nameSetUp_.clear();
    writable_ = true;
    SetType(kNumeric);
    Input = TConstantInput{};
    NumberText.clear();
    DateText.clear();
    try {
        int rightsSet = 0;
        auto user = dm.OpenRead({QStringLiteral("select `stat`, `SetRight` from `users` where `id`=:id")},
                                {{QStringLiteral("id"), dm.AuthorId()}});
        // A user without a row in `users` gets level 5, and the rights set stays 0.
        level_ = user->IsEmpty() ? 5 : int(user->AsInteger(QStringLiteral("stat")));
        if (!user->IsEmpty()) rightsSet = int(user->AsInteger(QStringLiteral("SetRight")));
        // A new constant has no row to load, but the user's level is set before this return.
        if (IsNew()) return {};
        // The left join keeps the constant's row in the result even when the user's rights set has
        // no entry for it.
        auto ds = dm.OpenRead({QStringLiteral("select `constant`.*, `accessf`.`write` as `AccessWrite`"),
                               QStringLiteral("from `constant`"),
                               QStringLiteral("left join `accessf` on `accessf`.`idowner`=:set and "
                                              "lower(`accessf`.`table`)=\"constant\" and "
                                              "lower(`accessf`.`field`)=lower(`constant`.`alias`)"),
                               QStringLiteral("where `constant`.`id`=:id")},
                              {{QStringLiteral("set"), rightsSet}, {QStringLiteral("id"), id}});
        if (ds->IsEmpty())
            return ModelResult<void>::Refusal(Lang("ConstantNotFound") + QStringLiteral(" (id ") + QString::number(id) + u')');
        Alias = loadedAlias_ = ds->AsString(QStringLiteral("alias"));
        Name = loadedName_ = ds->AsString(QStringLiteral("name"));
        Comment = ds->AsString(QStringLiteral("comment"));
        nameSetUp_ = ds->AsString(QStringLiteral("NameSetUp")).trimmed();
        const QString write = ds->AsString(QStringLiteral("AccessWrite"));
        // No entry in the rights set means the value may be written; an entry allows it only with
        // "1".
        writable_ = write.isEmpty() || write == u"1";
        // TypeIndex is assigned directly, because SetType would replace the stored length and
        // decimals with the defaults.
        TypeIndex = loadedType_ = ConstantTypeIndex(ds->AsString(QStringLiteral("type")));
        loadedValue_ = ds->AsString(QStringLiteral("value"));
        // A stored "1 234.50" becomes "1234.50". This is also the text Save writes back when the
        // user may not change the value.
        if (TypeIndex == kNumeric) loadedValue_.remove(u' ');
        Length = loadedLength_ = int(ds->AsInteger(QStringLiteral("len")));
        Decimals = loadedDecimals_ = TypeIndex == kNumeric ? int(ds->AsInteger(QStringLiteral("dec"))) : 0;
        Input = ConstantInputOf(loadedValue_);
        NumberText = NumberBoxText(Input.Number, Length, Decimals);
        DateText = Input.Date == 0 ? QString() : DateToStr(Input.Date);
        // The rights are looked up by alias, so this follows the loading of loadedAlias_. Without
        // a connection the list stays empty.
        if (sql::Connection* c = dm.ConnectionOk()) LoadFieldRights(*c, QStringLiteral("constant"), loadedAlias_, Rights);
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

QString TConstantEditModel::Title() const {
    return Lang("Constant") + QStringLiteral(" - ") + (IsNew() ? Lang("New") : Lang("Edit"));
}

// Choosing a type discards the length and decimals set before, so a caller that wants other ones
// sets them afterwards.
void TConstantEditModel::SetType(int index) {
    TypeIndex = std::clamp(index, 0, kConstantTypeCount - 1);
    Length = ConstantType(TypeIndex).DefaultLength;
    Decimals = 0;
}

// Fits against the current Length, so the length has to be set first; Save fits once more in case
// it was shortened later.
void TConstantEditModel::SetDecimals(int decimals) { Decimals = FitDecimals(Length, decimals); }

// Moves the box text into Input for numbers and dates; the other two types have no text to parse.
// The date is zeroed first, so an empty box means no date instead of keeping the earlier one.
bool TConstantEditModel::ReadInput() {
    if (TypeIndex == kNumeric) return ReadTypedNumber(NumberText, Input.Number);
    if (TypeIndex == kDate) {
        Input.Date = 0;
        return DateText.trimmed().isEmpty() || TryStrToDate(DateText.trimmed(), Input.Date);
    }
    return true;
}

QString TConstantEditModel::ValueText() const { return ConstantValueText(TypeIndex, Length, Decimals, Input); }

bool TConstantEditModel::RequiredByReceipts(TDbSession& dm, const QString& alias) {
    // The organisation's name heads every receipt; its account and bank details are mandatory fields of the payment
    // QR code, so they are needed while the base defines a QR code.
    const QString a = alias.trimmed().toLower();
    // The aliases are compared first, so the database is asked only for the four account and bank
    // ones.
    if (a == u"name") return true;
    if (a != u"rs" && a != u"bank" && a != u"bik" && a != u"ks") return false;
    try {
        auto ds = dm.OpenRead({QStringLiteral("select count(*) from `barcode` where `dimension`='2D'")}, {});
        return ds->AsInteger(0) > 0;
    } catch (const sql::Error&) {
        return false;  // a base without bar-code definitions prints no QR code
    }
}

// Returns an empty text when the alias may be used, otherwise the message to show. A failed query
// also refuses the alias, since its uniqueness is then unknown.
QString TConstantEditModel::CheckAlias(TDbSession& dm) {
    const QString alias = Alias.trimmed();
    if (!ValidConstantAlias(alias)) return Lang("InvalidId!!!");
    // An alias that differs from the loaded one only in case is still the same constant and needs
    // no query.
    if (!IsNew() && alias.compare(loadedAlias_, Qt::CaseInsensitive) == 0) return {};
    try {
        // The id condition leaves out the constant's own row.
        auto ds = dm.OpenRead({QStringLiteral("select count(*) from `constant`"),
                               QStringLiteral("where lower(`alias`)=lower(:alias) and `id`<>:id")},
                              {{QStringLiteral("alias"), alias}, {QStringLiteral("id"), id_}});
        return ds->AsInteger(0) > 0 ? Lang("RepeatNameId!!!") : QString();
    } catch (const sql::Error& e) {
        return e.Message();
    }
}

// Checks run in order and the first failure returns with the field it concerns. The loaded copies
// stay as they were until the transaction has succeeded, so a failed save can be corrected and
// tried again.
ModelResult<TConstantEditModel::Field> TConstantEditModel::Save(TDbSession& dm) {
    // A user who may not change the definition keeps it as loaded, and one whose rights set may not write the
    // value keeps the value as loaded, whatever the boxes hold.
    if (!MayEditDefinition() && !IsNew()) {
        Alias = loadedAlias_;
        Name = loadedName_;
        TypeIndex = loadedType_;
        Length = loadedLength_;
        Decimals = loadedDecimals_;
    }
    Alias = Alias.trimmed();
    // The write right concerns an existing value; a new constant takes its value from the boxes
    // even when writable_ is false.
    const bool keepValue = !writable_ && !IsNew();
    if (Name.trimmed().isEmpty()) return {WriteResult::Refusal(Lang("Name") + QStringLiteral(": ") + CapError), Field::Name};
    // The name and the comment are refused by their label when `constant` cannot hold them (varchar(255)), never cut.
    Field field = Field::None;
    QString error = FirstTextRefusal<Field>(
        {{Field::Name, Lang("Name"), Name, 255}, {Field::Comment, Lang("Comment"), Comment, 255}}, field);
    if (!error.isEmpty()) return {WriteResult::Refusal(error), field};
    const TConstantType& type = ConstantType(TypeIndex);
    if (Length < 1 || Length > type.LargestLength)
        return {WriteResult::Refusal(Lang("InvalidLength") + QStringLiteral(" (1-") +
                                     QString::number(type.LargestLength) + u')'),
                Field::Length};
    // The length may have changed since the decimals were set: 4 decimals with a length cut to 3
    // become 1.
    Decimals = TypeIndex == kNumeric ? FitDecimals(Length, Decimals) : 0;
    // Must come before ValueText, which formats Input and does not look at the box texts.
    if (!keepValue && !ReadInput()) return {WriteResult::Refusal(Lang("InvalidValue")), Field::Value};
    const QString value = keepValue ? loadedValue_ : ValueText();
    // A kept value is not tested for being empty, as this user could not fill it in.
    if (!keepValue && value.trimmed().isEmpty() && RequiredByReceipts(dm, Alias))
        return {WriteResult::Refusal(QStringLiteral("Не заполнено поле \"%1\"").arg(Name.trimmed())), Field::Value};
    if (!keepValue && TypeIndex == kCharacter && value.size() > Length)
        return {WriteResult::Refusal(Lang("InvalidValue")), Field::Value};
    error = CheckAlias(dm);
    if (!error.isEmpty()) return {WriteResult::Refusal(error), Field::Alias};

    // Cleared before the write, so that a failed save does not leave the column and value of an
    // earlier one standing.
    mirrored_.clear();
    mirroredValue_.clear();
    const bool update = !IsNew();
    // One time stamp serves both the constant's row and its rights.
    const QString now = NowText();
    int newId = id_;
    unsigned serverCode = 0;
    QString column;  // the mirrored `setup` column, when there is one
    // The base's working month mirrored moves the open month's row with it; its tables, for a base made before
    // them, are made first (definitions: before the change).
    const bool mirrorsMonth = update && nameSetUp_.compare(QLatin1String("date_calc"), Qt::CaseInsensitive) == 0;
    // MySQL commits implicitly when a table is created, so doing this inside the transaction below
    // would end it halfway.
    if (mirrorsMonth) {
        sql::Connection* c = dm.ConnectionOk();
        if (!c) return {WriteResult::AlreadyShown(), Field::None};
        try {
            EnsureMonthTables(*c);
        } catch (const sql::Error& e) {
            return {WriteResult::Refusal(SaveFailedText(update, QStringLiteral("Constant"), DbErrorText(e))), Field::None};
        }
    }
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        column.clear();  // a body run again finds it anew
        try {
            // The hook runs inside the transaction, so an sql::Error it throws fails the save like
            // an error of the statements below.
            if (BeforeWrite) BeforeWrite();
            sql::Query q(c);
            if (update) {
                q.Add(QStringLiteral("update `constant` set "))
                    .Add(QStringLiteral("`alias`=:alias"))
                    .Add(QStringLiteral(",`name`=:name"))
                    .Add(QStringLiteral(",`type`=:type"))
                    .Add(QStringLiteral(",`len`=:len"))
                    .Add(QStringLiteral(",`dec`=:dec"))
                    .Add(QStringLiteral(",`value`=:value"))
                    .Add(QStringLiteral(",`comment`=:comment"))
                    .Add(QStringLiteral(",`date_upd`=:now"))
                    .Add(QStringLiteral(",`author`=:author"))
                    .Add(QStringLiteral("WHERE `Id`=:id"));
                q.Bind(QStringLiteral("id"), id_);
            } else {
                q.Add(QStringLiteral("insert into `constant` ("))
                    .Add(QStringLiteral("`alias`, `parent`, `name`, `type`, `len`, `dec`, `value`, `comment`,"))
                    .Add(QStringLiteral("`date_ins`,`author`) "))
                    .Add(QStringLiteral(" values ("))
                    .Add(QStringLiteral(":alias,:parent,:name,:type,:len,:dec,:value,:comment,"))
                    .Add(QStringLiteral(":now,:author )"));
                q.Bind(QStringLiteral("parent"), parent_);
            }
            // These parameters occur in both statements; id and parent are bound in their branches
            // because only one statement has each.
            q.BindText(QStringLiteral("alias"), Alias).BindText(QStringLiteral("name"), Name)
                .BindText(QStringLiteral("type"), QString(type.Letter)).Bind(QStringLiteral("len"), Length)
                .Bind(QStringLiteral("dec"), Decimals).BindText(QStringLiteral("value"), value)
                .BindText(QStringLiteral("comment"), Comment).BindText(QStringLiteral("now"), now)
                .Bind(QStringLiteral("author"), dm.AuthorId());
            q.Exec();
            // Read before SaveFieldRights, whose own statements could change the last insert id.
            // It goes into a local, so a rolled-back insert leaves id_ at 0.
            if (!update) newId = int(c.LastInsertId());
            // The mirror: only a column that `setup` really has, named as the server names it.
            if (update && !nameSetUp_.isEmpty()) {
                // A column name cannot be bound as a parameter and becomes part of the statement
                // text, so it is taken from the server's own list. When no column matches, nothing
                // is mirrored and the save goes on.
                auto cols = c.Open(QStringLiteral("describe `setup`"));
                for (cols->First(); !cols->Eof(); cols->Next())
                    if (cols->AsString(QStringLiteral("Field")).compare(nameSetUp_, Qt::CaseInsensitive) == 0)
                        column = cols->AsString(QStringLiteral("Field"));
                if (!column.isEmpty() && mirrorsMonth) {
                    WriteBaseMonth(c, value);
                } else if (!column.isEmpty()) {
                    sql::Query m(c);
                    m.Add(QStringLiteral("update `setup` set ") + sql::QuoteName(column) +
                          QStringLiteral("=:value where `id`=1"));
                    m.BindText(QStringLiteral("value"), value);
                    m.Exec();
                }
            }
            // Rights are stored under the alias, so both the loaded and the new one are passed for
            // a renamed constant.
            SaveFieldRights(c, QStringLiteral("constant"), loadedAlias_, Alias, Rights, dm.AuthorId(), now);
        } catch (const sql::Error& e) {
            // The code is put aside for the duplicate test after the transaction, and the error is
            // thrown on so that ExecTransaction sees the failure.
            serverCode = e.Code();
            throw;
        }
    });
    if (!written.Ok()) {
        if (serverCode == kDuplicateKey) return {WriteResult::Refusal(Lang("RepeatNameId!!!")), Field::Alias};
        // Only a refusal gets the wording of a failed save; other failures are returned as they
        // came.
        if (written.Refused()) return WriteResult::Refusal(SaveFailedText(update, QStringLiteral("Constant"), written.Message));
        return written;
    }
    mirrored_ = column;
    mirroredValue_ = value;
    // From here the model edits the row just written, so a second Save updates it instead of
    // inserting another.
    id_ = newId;
    mode_ = editor::TRecordMode::Edit;
    loadedAlias_ = Alias;
    loadedValue_ = value;
    loadedName_ = Name;
    loadedType_ = TypeIndex;
    loadedLength_ = Length;
    loadedDecimals_ = Decimals;
    // The rights as saved become the state that later changes are measured against, under the new
    // alias.
    for (TAccessField& f : Rights) {
        f.ReadLoaded = f.Read;
        f.WriteLoaded = f.Write;
        f.Field = Alias;
    }
    dm.MarkChanged(QStringLiteral("constant"), id_);
    return Field::None;
}

}  // namespace admin

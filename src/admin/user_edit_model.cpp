/*
 * Loads, checks and saves one user. Open reads the editor's own level, the sets on offer and, for
 * an edit, the user's row into Record; Save runs Check first and writes only when it finds
 * nothing. A smaller `stat` means more authority, and a user whose number is below the editor's
 * own cannot be saved. Check reads levels and sets from the database again, because they may have
 * changed since Open. After a successful save the model is in edit mode on the written user.
 */
#include "admin/user_edit_model.h"

#include "admin/admin_write.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/user_login.h"
#include "platform/sql.h"

namespace admin {

namespace {

// The server's error code for a second row with the same unique key; Save turns it into the
// message for a taken name.
constexpr unsigned kDuplicateKey = 1062;

QList<TSetItem> ReadSets(TDbSession& dm, const QString& table) {
    QList<TSetItem> sets;
    auto ds = dm.OpenRead({QStringLiteral("select `id`, `name` from ") + sql::QuoteName(table), QStringLiteral("order by `name`")});
    for (ds->First(); !ds->Eof(); ds->Next())
        sets << TSetItem{int(ds->AsInteger(QStringLiteral("id"))), ds->AsString(QStringLiteral("name"))};
    return sets;
}

}  // namespace

// Inside the class this name hides the global function, so the call needs the leading colons.
QString TUserEditModel::Lang(const QString& key) const { return ::Lang(key); }

// -1 stands for a missing row. For the editor, Open and Check turn it into kLowestLevel, the least
// authority; for the user being saved it fails the level comparison.
int TUserEditModel::StoredLevel(TDbSession& dm, int id) {
    auto ds = dm.OpenRead({QStringLiteral("select `stat` from `users` where `id`=:id")}, {{QStringLiteral("id"), id}});
    return ds->IsEmpty() ? -1 : ds->AsInteger(QStringLiteral("stat"));
}

bool TUserEditModel::SetExists(TDbSession& dm, const QString& table, int id) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from %1 where `id`=:id").arg(sql::QuoteName(table))},
                          {{QStringLiteral("id"), id}});
    return !ds->IsEmpty();
}

bool TUserEditModel::Open(TDbSession& dm, int id, editor::TRecordMode mode) {
    // Any mode but Edit becomes New, a copy too, which therefore starts with an empty record and
    // not with the fields of user Id.
    mode_ = mode == editor::TRecordMode::Edit ? mode : editor::TRecordMode::New;
    Record = TUserRecord{};
    NewPassword.clear();
    RepeatPassword.clear();
    loadedName_.clear();
    try {
        const int own = StoredLevel(dm, dm.AuthorId());
        editorLevel_ = own < 0 ? kLowestLevel : own;
        interfaces_ = ReadSets(dm, QStringLiteral("interface"));
        rightsSets_ = ReadSets(dm, QStringLiteral("access"));
        // A new user stops here, after the level and both set lists, which are needed in this mode
        // too.
        if (IsNew()) return true;
        auto ds = dm.OpenRead({QStringLiteral("select * from `users` where `id`=:id")}, {{QStringLiteral("id"), id}});
        if (ds->IsEmpty()) {
            // The user no longer exists, so the model goes back to new mode; left in edit mode it
            // would stand for a user it has not loaded.
            mode_ = editor::TRecordMode::New;
            return false;
        }
        Record.Id = id;
        Record.UserName = loadedName_ = ds->AsString(QStringLiteral("UserName"));
        Record.LastName = ds->AsString(QStringLiteral("last_name"));
        Record.FirstName = ds->AsString(QStringLiteral("first_name"));
        Record.MiddleName = ds->AsString(QStringLiteral("middle_name"));
        Record.Stat = ds->AsInteger(QStringLiteral("stat"));
        Record.Interface = ds->AsInteger(QStringLiteral("interface"));
        Record.SetRight = ds->AsInteger(QStringLiteral("SetRight"));
        Record.Comment = ds->AsString(QStringLiteral("comment"));
        Record.Block = IsYes(ds->AsString(QStringLiteral("block")));
    } catch (const sql::Error& e) {
        dm.SetLastError(e.Message());
        return false;
    }
    return true;
}

QString TUserEditModel::Title() const {
    return Lang(QStringLiteral("User")) + u' ' +
           (IsNew() ? u' ' + Lang(QStringLiteral("New")) : Lang(QStringLiteral("Edit")));
}

QList<int> TUserEditModel::OfferedLevels() const {
    // A fixed level is the only choice. Otherwise the list starts at the editor's own: at level 2
    // it is 2, 3 and on to kLowestLevel, so nobody is offered more authority to give than they
    // have.
    if (LevelFixed()) return {Record.Stat};
    QList<int> levels;
    for (int level = editorLevel_; level <= kLowestLevel; ++level) levels << level;
    return levels;
}

// An equal level is enough: an editor at 2 may edit users at 2 and 3, but not one at 1.
bool TUserEditModel::MayEdit() const { return IsNew() || Record.Stat >= editorLevel_; }

bool TUserEditModel::IsSelf(const TDbSession& dm) const { return !IsNew() && Record.Id == dm.AuthorId(); }

// Returns the text of the first rule that fails, with the control it concerns in field, or an
// empty text when all hold. The rules that need no database come first.
QString TUserEditModel::Check(TDbSession& dm, Field& field) {
    field = Field::None;
    const QString name = Record.UserName.trimmed();
    if (name.isEmpty()) {
        field = Field::Name;
        return Lang(QStringLiteral("UserNameEmpty"));
    }
    // Measured after trimming, because Save stores the trimmed name.
    if (name.size() > kUserNameWidth) {
        field = Field::Name;
        return Lang(QStringLiteral("UserNameTooLong"));
    }
    // The other texts are refused by their label when their column cannot hold them, never cut.
    const QString refusal = FirstTextRefusal<Field>({{Field::LastName, Lang(QStringLiteral("LastName")), Record.LastName, 50},
                                                     {Field::FirstName, Lang(QStringLiteral("FirstName")), Record.FirstName, 50},
                                                     {Field::MiddleName, Lang(QStringLiteral("MiddleName")), Record.MiddleName, 50},
                                                     {Field::Comment, Lang(QStringLiteral("Comment")), Record.Comment, 255}},
                                                    field);
    if (!refusal.isEmpty()) return refusal;
    try {
        // Levels as they are stored now: the editor's own, and for an existing user theirs.
        const int own = StoredLevel(dm, dm.AuthorId());
        editorLevel_ = own < 0 ? kLowestLevel : own;
        // For an existing user the stored level counts, not Record.Stat, which may be out of date.
        // A user deleted meanwhile gives -1 and is refused here as well.
        const int level = IsNew() ? Record.Stat : StoredLevel(dm, Record.Id);
        if (level < editorLevel_) {
            // Only a new user's level can be corrected in the form, so an existing user's refusal
            // names no control.
            field = IsNew() ? Field::Level : Field::None;
            return Lang(QStringLiteral("NoAuthority"));
        }
        if (IsSelf(dm) && Record.Block) {
            field = Field::Block;
            return Lang(QStringLiteral("CannotBlockYourself"));
        }
        if (!SetExists(dm, QStringLiteral("interface"), Record.Interface)) {
            field = Field::Interface;
            return Lang(QStringLiteral("SetNotFound"));
        }
        if (!SetExists(dm, QStringLiteral("access"), Record.SetRight)) {
            field = Field::Access;
            return Lang(QStringLiteral("SetNotFound"));
        }
        // An existing user keeps the stored password unless a new one was entered. Both entries
        // are compared trimmed, so blanks around them do not count.
        if (IsNew() || PasswordTouched()) {
            if (NewPassword.trimmed().isEmpty()) {
                field = Field::Password;
                return Lang(QStringLiteral("PasswordEmpty"));
            }
            if (NewPassword.trimmed() != RepeatPassword.trimmed()) {
                field = Field::Repeat;
                return Lang(QStringLiteral("PasswordsDiffer"));
            }
        }
        // Names that differ only in case count as the same: "Anna" is refused when "anna" exists.
        // The user's own row is left out, or saving without a rename would find itself.
        auto ds = dm.OpenRead({QStringLiteral("select `id` from `users`"),
                               QStringLiteral("where lower(`UserName`)=lower(:name) and `id`<>:id")},
                              {{QStringLiteral("name"), name}, {QStringLiteral("id"), Record.Id}});
        if (!ds->IsEmpty()) {
            field = Field::Name;
            return Lang(QStringLiteral("RepeatNameUser!!!"));
        }
    } catch (const sql::Error& e) {
        dm.SetLastError(e.Message());
        return CapError + u' ' + e.Message();
    }
    return {};
}

// `stat` is not in the update, so saving an existing user leaves the level alone. The password
// line is added only when a new hash is to be written; without it the stored one stays.
QStringList TUserEditModel::UpdateLines(bool withPassword) const {
    QStringList l = {QStringLiteral("update `users` set "), QStringLiteral("`username`=:username"),
                     QStringLiteral(",`last_name`=:last_name"), QStringLiteral(",`first_name`=:first_name"),
                     QStringLiteral(",`middle_name`=:middle_name"), QStringLiteral(",`interface`=:interface"),
                     QStringLiteral(",`SetRight`=:setright"), QStringLiteral(",`comment`=:comment"),
                     QStringLiteral(",`block`=:block")};
    if (withPassword) l << QStringLiteral(",`password`=:password");
    l << QStringLiteral(",`date_upd`=:now") << QStringLiteral(",`author`=:author") << QStringLiteral("WHERE `Id`=:id");
    return l;
}

// Columns and values stand in the same order and must be changed together; withPassword adds
// `password` to both or to neither.
QStringList TUserEditModel::InsertLines(bool withPassword) const {
    return {QStringLiteral("insert into `users` ("),
            QStringLiteral("`username`,`last_name`,`first_name`,`middle_name`,`comment`,") +
                (withPassword ? QStringLiteral("`password`,") : QString()) +
                QStringLiteral("`stat`,`interface`,`SetRight`,`block`,"),
            QStringLiteral("`date_ins`,`author`) "), QStringLiteral(" values ("),
            QStringLiteral(":username,:last_name,:first_name,:middle_name,:comment,") +
                (withPassword ? QStringLiteral(":password,") : QString()),
            QStringLiteral(":stat,:interface,:setright,:block,"), QStringLiteral(":now,:author )")};
}

ModelResult<TUserEditModel::Field> TUserEditModel::Save(TDbSession& dm) {
    Field field = Field::None;
    const QString error = Check(dm, field);
    if (!error.isEmpty()) return {WriteResult::Refusal(error), field};
    const bool update = !IsNew();
    const bool withPassword = IsNew() || PasswordTouched();
    QString hash;
    if (withPassword) {
        // The case rule the login reads, and a column wide enough for a hash on an older base.
        TUserLogin login(dm);
        // LoadUsers comes before CaseInsensitive is used for the hash. All this happens ahead of
        // the transaction, so a failure here leaves the user's row untouched.
        login.LoadUsers();
        if (!login.PreparePasswordColumn())
            return {WriteResult::Refusal(SaveFailedText(update, QStringLiteral("Users"), dm.LastError())), field};
        hash = HashPassword(NewPassword.trimmed(), login.CaseInsensitive);
    }
    const QString name = Record.UserName.trimmed();
    const QStringList lines = update ? UpdateLines(withPassword) : InsertLines(withPassword);
    const QString now = NowText();
    int newId = Record.Id;
    bool duplicate = false;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        sql::Query q(c);
        for (const QString& l : lines) q.Add(l);
        q.BindText(QStringLiteral("username"), name)
            .BindText(QStringLiteral("last_name"), Record.LastName)
            .BindText(QStringLiteral("first_name"), Record.FirstName)
            .BindText(QStringLiteral("middle_name"), Record.MiddleName)
            .BindText(QStringLiteral("comment"), Record.Comment)
            .Bind(QStringLiteral("stat"), Record.Stat)
            .Bind(QStringLiteral("interface"), Record.Interface)
            .Bind(QStringLiteral("setright"), Record.SetRight)
            .Bind(QStringLiteral("block"), Record.Block ? 1 : 0)
            .BindText(QStringLiteral("now"), now)
            .Bind(QStringLiteral("author"), dm.AuthorId())
            .Bind(QStringLiteral("id"), Record.Id);
        if (withPassword) q.BindText(QStringLiteral("password"), hash);
        // Called inside the transaction, after the bindings and right before the statement, so
        // that a caller can act between the check and the write.
        if (BeforeWrite) BeforeWrite();
        try {
            q.Exec();
        } catch (const sql::Error& e) {
            // Another administrator took the name between the check and the write.
            duplicate = e.Code() == kDuplicateKey;
            // Passed on so that ExecTransaction sees the failure; duplicate only chooses the
            // message afterwards.
            throw;
        }
        if (!update) newId = int(c.LastInsertId());
    });
    if (!written.Ok()) {
        if (duplicate) return {WriteResult::Refusal(Lang(QStringLiteral("RepeatNameUser!!!"))), Field::Name};
        if (written.Refused()) return WriteResult::Refusal(SaveFailedText(update, QStringLiteral("Users"), written.Message));
        return written;
    }
    // The model changes only from here on, so after a failed write the mode and the typed
    // passwords are kept for another try.
    Record.Id = newId;
    Record.UserName = loadedName_ = name;
    mode_ = editor::TRecordMode::Edit;
    NewPassword.clear();
    RepeatPassword.clear();
    dm.MarkChanged(QStringLiteral("users"), Record.Id);
    return Field::None;
}

}  // namespace admin

// The decisions of the user editor apart from its widgets: one row of `users` (login name, the person's names,
// level, menu set, rights set, block flag, comment), the password typed twice on the Password page, who may edit
// whom, the checks before a save and the save itself as one transaction.
//
// Passwords are stored only as hashes (HashPassword with the login's case rule) of the trimmed text, which is
// what the login compares. Nothing stored is ever shown.
#pragma once

#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDbSession;

namespace admin {

inline constexpr int kUserNameWidth = 50;  // `users`.`UserName` char(50)
inline constexpr int kLowestLevel = 5;     // "Пользователь"
inline constexpr int kNewUserLevel = 2;    // "Бухгалтер-Кассир"
inline constexpr int kNewUserSet = 2;      // menu set and rights set of a new user

struct TUserRecord {
    int Id = 0;
    QString UserName;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    int Stat = kNewUserLevel;
    int Interface = kNewUserSet;
    int SetRight = kNewUserSet;
    bool Block = false;
    QString Comment;
};

// One menu set or rights set of the two lists (ordered by name).
struct TSetItem {
    int Id = 0;
    QString Name;
};

class TUserEditModel {
public:
    // The control a refusal belongs to (the window shows the message there and moves the focus to it).
    enum class Field { None, Name, LastName, FirstName, MiddleName, Level, Interface, Access, Block, Comment, Password, Repeat };

    // Prepares the editor for user Id, new or edited (a copy is a new user). The editor's own level is read from
    // their `users` row (dm.AuthorId(); none counts as the lowest level). False when the user of an edit is gone or
    // the tables cannot be read.
    bool Open(TDbSession& dm, int id, editor::TRecordMode mode);

    bool IsNew() const { return mode_ == editor::TRecordMode::New; }
    // The window's title: the caption of "User", a blank and the caption of "Edit", or for a new user a further
    // blank and the caption of "New".
    QString Title() const;

    TUserRecord Record;
    QString NewPassword;
    QString RepeatPassword;
    // Runs inside the save's transaction right before the write (tests make another workstation act there).
    std::function<void()> BeforeWrite;

    const QList<TSetItem>& Interfaces() const { return interfaces_; }
    const QList<TSetItem>& RightsSets() const { return rightsSets_; }
    int EditorLevel() const { return editorLevel_; }
    // The levels the editor may give: their own and every lower one (higher numbers); an existing user keeps
    // theirs, so the list is then that level alone.
    QList<int> OfferedLevels() const;
    bool LevelFixed() const { return !IsNew(); }
    // The editor may change this user at all: a new one, or one whose level number is not lower than their own.
    bool MayEdit() const;
    // The user being edited is the editor: they cannot block themselves.
    bool IsSelf(const TDbSession& dm) const;
    // The Password page was typed into: only then is a password stored for an existing user.
    bool PasswordTouched() const { return !NewPassword.isEmpty() || !RepeatPassword.isEmpty(); }

    // OK is possible only with a name.
    bool CanSave() const { return !Record.UserName.trimmed().isEmpty(); }
    // The checks before a save; the message and its control, or an empty message when the input may be saved. A
    // text longer than its column is refused by its label (TextFitRefusal), never cut.
    QString Check(TDbSession& dm, Field& field);
    // Checks and writes the row in one transaction (with the password's hash when one was typed) and sets the
    // data module's change mark. Refused, with its control as the detail, when refused or when the write failed;
    // nothing is then written.
    ModelResult<Field> Save(TDbSession& dm);

    // Tests: the statement lines of the two writes.
    // The caller binds the record's values, :now (the time of the write), :author and :id.
    QStringList UpdateLines(bool withPassword) const;
    QStringList InsertLines(bool withPassword) const;

private:
    QString Lang(const QString& key) const;
    // The stored level of a user (-1 when there is none).
    static int StoredLevel(TDbSession& dm, int id);
    static bool SetExists(TDbSession& dm, const QString& table, int id);

    editor::TRecordMode mode_ = editor::TRecordMode::New;
    QString loadedName_;
    int editorLevel_ = kLowestLevel;
    QList<TSetItem> interfaces_;
    QList<TSetItem> rightsSets_;
};

}  // namespace admin

// The decisions of the procedure library editor apart from its widgets: one row of `procedures` (name, comment and
// the script text of its procedures and functions), the stored form of the text, and the save as one transaction.
#pragma once

#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>

class TDbSession;

namespace admin {

// The text as stored: the editor's lines joined by CR LF, trailing blanks and line breaks removed, then a line
// feed and a carriage return in that order (older clients and stored libraries have it so). Saving what
// EditorTextOf gives back stores the same bytes again.
QString StoredProcText(const QString& editorText);
// The editor's text of a stored text: every line break (CR LF, LF CR, LF or CR) one line feed.
QString EditorTextOf(const QString& stored);

class TProcEditModel {
public:
    // Prepares the editor for a new library, or in any other mode for library Id (a copy edits it). Refused when
    // the library of an edit no longer exists or cannot be read: nothing is then to be opened.
    ModelResult<void> Open(TDbSession& dm, int id, editor::TRecordMode mode);

    bool IsNew() const { return isNew_; }
    int Id() const { return id_; }

    QString Name;
    QString Comment;
    QString Text;  // as the editor shows it

    // The control a refusal belongs to.
    enum class Field { None, Name, Comment };

    // OK is possible only with a name.
    bool CanSave() const { return !Name.trimmed().isEmpty(); }
    // Writes the row (insert for a new library, else update) in one transaction and sets the change mark. Refused,
    // with the control it is about as the detail, when the name is empty, the name or comment is longer than its
    // column (refused by its label, TextFitRefusal, never cut), the library is gone or the write failed; nothing is
    // then written.
    ModelResult<Field> Save(TDbSession& dm);

private:
    bool isNew_ = true;
    int id_ = 0;
};

}  // namespace admin

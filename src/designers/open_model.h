// The open dialog of a designer: the rows it lists (forms, menu sets, reports, templates) and what it opens.
#pragma once

#include "common/rows_model.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

class TDbSession;

namespace designers {

// One row of the list: its id, alias, name and comment.
struct TOpenRow {
    int Id = 0;
    QString Alias;
    QString Name;
    QString Comment;
};

// What an open command lists and opens.
struct TOpenSource {
    QString Title;                 // the dialog's title
    QStringList Sql;               // a fixed statement of the program: id, alias, name, comment in that order
    QString NewCaption;            // the caption of the New button ("Новая" when empty)
    QString Target;                // the window the choice opens
    QString HelpTopic;             // the target's help topic, which F1 shows in the dialog
    // The target's arguments for the mode (Edit open, Copy, New) and the chosen row (empty for New unless
    // NewFromRow); the target takes the mode as its letter (editor::LetterOf).
    std::function<QVariantMap(editor::TRecordMode mode, const TOpenRow& row)> Args;
    // New also passes the selected row, for a designer whose new object starts from a chosen one (a report).
    bool NewFromRow = false;
};

// The rows of the source's statement; refused with the server's message when it fails.
ModelResult<std::vector<TOpenRow>> ReadOpenRows(TDbSession& dm, const TOpenSource& source);

// Which buttons of the dialog act for a selection: open and copy need a row, new never does.
struct TOpenButtons {
    bool Open = false;
    bool Copy = false;
    bool New = true;
};
TOpenButtons OpenButtonsFor(bool rowSelected);

// The dialog's list: the name, alias and comment of each row.
class TOpenList : public TRowsModel {
    Q_OBJECT
public:
    explicit TOpenList(std::vector<TOpenRow> rows, QObject* parent = nullptr);
    const TOpenRow& At(int row) const { return rows_.at(std::size_t(row)); }

private:
    std::vector<TOpenRow> rows_;
};

}  // namespace designers

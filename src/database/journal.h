// The operations journal: one `jurop` row per operation, written as a statement of the operation's own
// transaction, so the row is there exactly when the operation was committed.
#pragma once

#include "database/write_exec.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDbSession;

// One operation as the journal records it.
struct TJurOp {
    int Func = 0;
    QString Table;
    int IdOwner = 0;
    QString Info;
    QString Comment;
};

class TJournal {
public:
    // Author gives the logged-in user's id at the time of each write.
    TJournal(TDbSession& db, std::function<int()> author) : db_(db), author_(std::move(author)) {}

    // Switched off, the journal writes nothing and every write counts as done.
    bool On() const { return on_; }
    void SetOn(bool on) { on_ = on; }

    static void Init(int func, const QString& table, int idOwner, const QString& info, TJurOp& op);
    // The journal row is a statement of the change it records: inside an ExecTransaction body it is written in
    // that transaction (no commit of its own); alone (an event that changes nothing else, as a login) it is a
    // write of its own. Write raises sql::Error on failure; Insert gives the server's refusal for the caller to show.
    WriteResult Insert(const TJurOp& op);
    void Write(const TJurOp& op);
    // Makes the journal's table; a refusal (the server's text) for the caller to show.
    WriteResult CreateTable();
    static QStringList CreateTableLines();

private:
    TDbSession& db_;
    std::function<int()> author_;
    bool on_ = true;
};

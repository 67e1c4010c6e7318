// What the database choice does when a database is picked, checked or imported, apart from its windows: connect to
// the server, create a product database from its creation script after asking, add the two tables older databases
// lack, and accept the database only when every table the program needs is there.
#pragma once

#include "shell/database_list.h"

#include <QString>
#include <functional>

class QWidget;
class TDMform;

class TDatabaseChoice {
public:
    // Messages are Russian for the language code "rus", English for any other.
    TDatabaseChoice(TDMform& dm, const QString& languageCode);

    // The creation script of a product database ("db/work_db.sql" for "brelvik", "db/demo_db.sql" for
    // "brelvik_demo"); empty for other names.
    static QString ScriptOf(const QString& database);

    // The Ok of the choice: connects to the server without a database; when the entry's database does not exist
    // and is a product database, asks and creates and loads it from its script (a failed load drops the database
    // it has just created); connects again with the database, creates `jurop` and `balance_start` when missing,
    // and checks every table the program needs (one message per missing table). True when the database passed:
    // the entry at index becomes the only active one and the connection stays open on its database. Otherwise the
    // connection is closed.
    bool Open(TArrDataBase& list, int index);

    // Connects with the entry's settings and database; tells "Ok! Connection ... checked!" and disconnects.
    bool CheckConnection(const TDataBase& entry);

    // Loads an SQL script chosen in a file dialog into the entry's database, creating the database first when the
    // user agrees; busy(true) and busy(false) frame the load. True when a script was loaded.
    bool ImportDB(const TDataBase& entry, const std::function<void(bool)>& busy = {});

    // Where a script is looked for (the program's data folders unless replaced).
    std::function<QString(const QString& relativePath)> FindScript;
    // Processes pending window events between creating a database and loading it.
    std::function<void()> Pump;
    // The control messages point at (the list of the choice window).
    void SetMessageControl(QWidget* control) { Control = control; }

private:
    QWidget* Control = nullptr;
    QString Text(const char* english, const char* russian) const;
    bool ConnectServer(const TDataBase& entry, const QString& database);
    void Disconnect();
    bool CheckTables();

    TDMform& dm_;
    bool rus_;
};

// Test access to the private MariaDB that the ctest fixture starts: its connection settings and scratch
// databases of their own for each test.
#pragma once

#include "platform/sql.h"

#include <QString>
#include <memory>

namespace testing_support {

// The template database loaded once per run from db/work_db.sql.
inline const char* kTemplateDatabase = "tpl_work_db";

// Connection settings of the test server; fails the test (throws) when there is none.
sql::ConnectParams ServerParams();
// The test server's administration account: it makes accounts and grants rights on the scratch databases, which
// the program's account (ServerParams) may not.
sql::ConnectParams AdminParams();

// A database with a unique name, empty or copied from the template, for one test. It is not dropped: the
// test server is created anew for every run.
class ScratchDatabase {
public:
    enum Kind { Empty, FromTemplate };
    explicit ScratchDatabase(Kind kind = FromTemplate);
    ~ScratchDatabase();
    const QString& Name() const { return name_; }
    sql::ConnectParams Params() const;
    // A connection of the test's own, with this database selected.
    sql::Connection& Conn() { return *conn_; }

private:
    QString name_;
    std::unique_ptr<sql::Connection> conn_;
};

// Copies every table of one database into another (structure and rows).
void CopyDatabase(sql::Connection& conn, const QString& from, const QString& to);

}  // namespace testing_support

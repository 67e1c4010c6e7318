// A data module connected to a scratch copy of the template information base, with its messages recorded.
#pragma once

#include "common/messages.h"
#include "support/recorders.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

class DmTest : public ::testing::Test {
protected:
    DmTest() : dm(shell) {
        SetShell(&shell);
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
    }
    ~DmTest() override { SetShell(nullptr); }

    // Runs statements on the test's own connection and commits them.
    void Sql(std::initializer_list<const char*> statements) {
        for (const char* s : statements) db.Conn().Execute(QString::fromUtf8(s));
        db.Conn().Commit();
    }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
};

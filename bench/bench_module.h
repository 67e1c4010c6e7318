// What the database benchmarks set up before they time anything: a message service that prints every box to
// stderr and answers it as Cancel would (so a run never waits on a modal window), a shell of settings, and a data
// module connected to the benchmark's server.
#pragma once

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/sql.h"

#include <cstdio>

class PrintedMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text.left(600)));
        return CancelButtonResult(buttons);
    }
};

// Installs the printed messages and the shell for its lifetime; Connect opens the data module.
struct BenchModule {
    PrintedMessages messages;
    MapShell shell;
    TDMform dm{shell};
    BenchModule() {
        SetMessageService(&messages);
        SetShell(&shell);
    }
    bool Connect(const sql::ConnectParams& p) {
        return dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port);
    }
};

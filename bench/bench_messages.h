// The message service of the database benchmarks: every message printed to stderr (cut to 600 characters) and
// answered as a cancelled box, so a run never waits for a click.
#pragma once

#include "common/messages.h"

#include <cstdio>

class BenchPrintedMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text.left(600)));
        return CancelButtonResult(buttons);
    }
};

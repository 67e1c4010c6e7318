// The message service of the benchmarks: every box is printed to stderr and answered as Cancel would be, so that a
// run never waits on a modal window.
#pragma once

#include "common/messages.h"

#include <cstdio>

class PrintedMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text.left(600)));
        return CancelButtonResult(buttons);
    }
};

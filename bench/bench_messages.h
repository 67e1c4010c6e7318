// The message boxes of a benchmark's run: each printed (shortened) to stderr and counted, answered as Cancel.
#pragma once

#include "common/messages.h"

#include <cstdio>

class CountingMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        ++Count;
        std::fprintf(stderr, "message: %s\n", qPrintable(text.left(600)));
        return CancelButtonResult(buttons);
    }
    int Count = 0;
};

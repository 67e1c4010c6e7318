/*
 * Polls on the calling thread, checking the state before the deadline, so even a zero cap asks
 * once.
 */
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()>& state, int capMs) {
    const QDeadlineTimer cap(capMs);
    for (;;) {
        if (state()) return true;
        if (cap.hasExpired()) return false;
        QThread::msleep(10);
    }
}

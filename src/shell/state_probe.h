// The state probe: what the end-to-end tests ask the running program instead of waiting for a time.
//
// When the environment variable TALVEX_STATE_PROBE names a local socket path, StartStateProbe listens there; a client
// that writes the line "state" gets one line of JSON back: the active and the modal window, an open pop-up (a menu
// and its current action), whether the program is busy (a wait cursor), the visible top-level windows, the focus
// widget (its class, name, window, the names of its parents, its text, a combo box's entries and current entry, an
// item view's current row, column and cell) and the count of marks. A password field shows only its length.
//
// The mark is the key F35, which no keyboard has: the probe counts every press of it and swallows it. A driver that
// sends F35 after its keys and waits until the count grows knows every earlier key has been handled, since the keys
// of one display reach the program in order.
#pragma once

#include <QJsonObject>
#include <QString>

class QObject;

namespace stateprobe {

// The state as the probe answers it.
QJsonObject CurrentState();

// The marks counted since the probe was installed.
int Marks();

// Installs the mark counter on the application and listens on Path; false (and nothing installed) when the socket
// cannot be made. Only a socket of this user that no program listens on any more is replaced at Path: a file, a
// folder, a link, another user's socket or a live socket there is left as it is and the probe refused. Parent
// owns the probe.
bool StartStateProbe(const QString& path, QObject* parent);

// StartStateProbe on the path TALVEX_STATE_PROBE names, when it is set.
void StartStateProbeFromEnvironment(QObject* parent);

}  // namespace stateprobe

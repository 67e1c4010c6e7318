/*
 * Reports over a local socket, as JSON, what the running program shows: its windows, the modal box
 * and its texts, the open menu, the focused widget and whether a wait cursor is on.
 * StartStateProbe opens the socket through Probe and then puts a MarkFilter on the whole
 * application. A client sends the line "state" and gets one line back, built anew by
 * CurrentState() from the live widgets. The count of mark keys runs on between requests, so a
 * client that sends the key sees from the risen count that it has arrived.
 */
#include "shell/state_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace stateprobe {
namespace {

// Never reset, so a reader compares two values instead of expecting a start from zero.
int marks = 0;

// Counts and swallows the mark key; every other event goes on.
class MarkFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F35) return QObject::eventFilter(watched, event);
            // Swallowed at its first offer, so no parent is offered it again.
            if (type == QEvent::KeyPress && !key->isAutoRepeat()) ++marks;
            // Auto-repeats and the release are swallowed too but not counted: a key held down and
            // let go adds 1.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString WindowTitle(const QWidget* w) { return w ? w->window()->windowTitle() : QString(); }

QJsonObject Window(const QWidget* w) {
    if (!w) return {};
    // internalWinId() only reads the id, while winId() would create a native window, so asking
    // would change what is asked about. The id goes out as a string because a JSON number may not
    // hold a large one exactly.
    return {{QStringLiteral("title"), w->windowTitle()},
            {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
            {QStringLiteral("name"), w->objectName()},
            {QStringLiteral("winId"), QString::number(w->internalWinId())}};
}

// The text a widget shows; a hidden entry (a password) only as its length.
QJsonValue WidgetText(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // Every mode but Normal is masked, also the one that shows nothing on screen: "abc" is
        // reported as "***".
        if (e->echoMode() != QLineEdit::Normal) return QString(e->text().size(), QLatin1Char('*'));
        return e->text();
    }
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->text();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w)) return t->toPlainText();
    if (const auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    // JSON null marks a widget of none of these kinds; an empty string means a known kind that is
    // empty.
    return QJsonValue();
}

// The texts of a window's visible labels, one a line: what a message box says.
QString ShownText(const QWidget* window) {
    // The search goes through all depths, and a label inside a hidden parent counts as not
    // visible, so texts of hidden pages stay out.
    QStringList lines;
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) lines << l->text();
    return lines.join(QLatin1Char('\n'));
}

QJsonObject Combo(const QComboBox* c) {
    QJsonArray items;
    // The limit keeps the answer small; "count" still tells the full number, so a box of 800
    // entries sends 500 items and count 800.
    for (int i = 0; i < c->count() && i < 500; ++i) items.append(c->itemText(i));
    // "row" is the current row of the list, which can differ from "index" while the user moves
    // through the open list without choosing.
    const QAbstractItemView* list = c->view();
    return {{QStringLiteral("index"), c->currentIndex()},
            {QStringLiteral("text"), c->currentText()},
            {QStringLiteral("count"), c->count()},
            {QStringLiteral("items"), items},
            {QStringLiteral("open"), list && list->isVisible()},
            {QStringLiteral("row"), list ? list->currentIndex().row() : -1},
            {QStringLiteral("name"), c->objectName()}};
}

// Editing: the focus is on an editor in the view's cells.
QJsonObject ItemView(const QAbstractItemView* v, const QWidget* focus) {
    // Without a current cell the index is invalid: row and column come out as -1, the text and the
    // cells empty.
    const QModelIndex current = v->currentIndex();
    QJsonArray parents;
    // Prepending puts the outermost parent first: a row under B, itself under A, gives A, B.
    for (QModelIndex p = current.parent(); p.isValid(); p = p.parent()) parents.prepend(p.data().toString());
    const QAbstractItemModel* model = v->model();
    // The whole current row, so a driver can tell the row by any of its cells.
    QJsonArray cells;
    // Columns and rows are counted under the current row's own parent, so in a tree "rows" is the
    // number of its siblings, not of all rows.
    if (model && current.isValid())
        for (int c = 0; c < model->columnCount(current.parent()) && c < 100; ++c)
            cells.append(model->index(current.row(), c, current.parent()).data().toString());
    return {{QStringLiteral("class"), QString::fromLatin1(v->metaObject()->className())},
            {QStringLiteral("name"), v->objectName()},
            {QStringLiteral("row"), current.row()},
            {QStringLiteral("column"), current.column()},
            {QStringLiteral("rows"), model ? model->rowCount(current.parent()) : 0},
            {QStringLiteral("text"), current.data().toString()},
            {QStringLiteral("cells"), cells},
            {QStringLiteral("parents"), parents},
            {QStringLiteral("editing"), focus != v && v->viewport()->isAncestorOf(focus)}};
}

// The widget of type T that W is or lies in, within its window; an open combo box list (a pop-up window) counts as
// lying in its box.
template <typename T>
const T* Up(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (const auto* t = qobject_cast<const T*>(w)) return t;
        // Tested after the cast, so a window can itself be the match. A dialog ends the search,
        // otherwise it would count as lying in a view that is merely its parent.
        if (w->isWindow() && w->windowType() != Qt::Popup) break;
    }
    return nullptr;
}

QJsonObject Focus(const QWidget* w) {
    if (!w) return {};
    QJsonArray chain;
    // Nearest parent first, and on past window borders to the owners of a dialog; the "parents" of
    // an item view run the other way.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        chain.append(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    QJsonObject out{{QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                    {QStringLiteral("name"), w->objectName()},
                    {QStringLiteral("window"), WindowTitle(w)},
                    {QStringLiteral("parents"), chain},
                    {QStringLiteral("text"), WidgetText(w)}};
    // The combo box a focus belongs to: the box itself, its line edit or its open list.
    if (const QComboBox* combo = Up<QComboBox>(w)) out.insert(QStringLiteral("combo"), Combo(combo));
    // Independent of the combo box: a box that edits a table cell yields both "combo" and "view".
    if (const QAbstractItemView* view = Up<QAbstractItemView>(w)) out.insert(QStringLiteral("view"), ItemView(view, w));
    return out;
}

// Makes room for the probe's socket: nothing there, or a socket of this user that no program listens on any more
// (left by a run that ended without removing it), which is removed. Anything else at the path (a file, a folder, a
// link, another user's socket, a socket a program answers on) is left as it is and refused with the reason.
bool ClearStaleSocket(const QString& path, QString& why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at a link itself instead of following it, so a link to a socket fails the socket
    // test below.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT) return true;
        why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        why = QStringLiteral("%1 is not a socket of this user; it is left as it is").arg(path);
        return false;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Counts encoded bytes, not characters. An equal length is refused too, since the zeroed
    // address must keep one byte for the closing zero.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        why = QStringLiteral("%1: the path is too long for a socket").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Connecting is the test for a listener: a socket file outlives its program, so its mere
    // presence proves nothing.
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close(), which may overwrite errno.
    const int code = errno;
    ::close(fd);
    // Only a refused connection lets the file be removed; any other error leaves it in place, as
    // an answer does.
    if (answered || code != ECONNREFUSED) {
        why = QStringLiteral("%1: a program still listens on the socket").arg(path);
        return false;
    }
    // A file that vanished since the test is as good as removed.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

class Probe : public QObject {
public:
    explicit Probe(QObject* parent) : QObject(parent), server_(this) {
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all are taken.
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                // Otherwise each finished connection would stay in memory as long as the server.
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                    // Half a line stays buffered until its rest arrives, and several requests that
                    // arrive together are each answered in order.
                    while (socket->canReadLine()) {
                        const QByteArray request = socket->readLine().trimmed();
                        if (request == "state")
                            socket->write(QJsonDocument(CurrentState()).toJson(QJsonDocument::Compact) + '\n');
                        else
                            socket->write("{\"error\":\"unknown request\"}\n");
                    }
                });
            }
        });
    }

    bool Listen(const QString& path) {
        QString why;
        if (!ClearStaleSocket(path, why)) {
            qWarning("state probe: %s", qPrintable(why));
            return false;
        }
        // Must come before listen(), which creates the socket with these rights: only this user
        // may connect.
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        return server_.listen(path);
    }

private:
    QLocalServer server_;
};

}  // namespace

QJsonObject CurrentState() {
    QJsonObject out;
    out.insert(QStringLiteral("marks"), marks);
    out.insert(QStringLiteral("active"), Window(QApplication::activeWindow()));
    QJsonObject modal = Window(QApplication::activeModalWidget());
    // With no modal window "modal" is still there as an empty object, whereas "popup" is missing
    // when none is open.
    if (const QWidget* box = QApplication::activeModalWidget()) modal.insert(QStringLiteral("text"), ShownText(box));
    out.insert(QStringLiteral("modal"), modal);
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QJsonObject p = Window(popup);
        if (const auto* menu = qobject_cast<const QMenu*>(popup))
            p.insert(QStringLiteral("action"), menu->activeAction() ? menu->activeAction()->text() : QString());
        out.insert(QStringLiteral("popup"), p);
    }
    const QCursor* cursor = QApplication::overrideCursor();
    // Only the application-wide override cursor counts; a wait cursor set on a single widget does
    // not make the program busy.
    out.insert(QStringLiteral("busy"),
               cursor && (cursor->shape() == Qt::WaitCursor || cursor->shape() == Qt::BusyCursor));
    QJsonArray windows;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            windows.append(Window(w));
    out.insert(QStringLiteral("windows"), windows);
    out.insert(QStringLiteral("focus"), Focus(QApplication::focusWidget()));
    return out;
}

int Marks() { return marks; }

bool StartStateProbe(const QString& path, QObject* parent) {
    auto* probe = new Probe(parent);
    if (!probe->Listen(path)) {
        delete probe;
        return false;
    }
    // Installed only once the socket listens, so after a failure the key keeps its normal way. The
    // filter belongs to the probe and goes with it.
    qApp->installEventFilter(new MarkFilter(probe));
    return true;
}

void StartStateProbeFromEnvironment(QObject* parent) {
    const QString path = qEnvironmentVariable("TALVEX_STATE_PROBE");
    // An unset and an empty variable both mean no probe. A failed start is only logged, and the
    // program runs on without it.
    if (path.isEmpty()) return;
    if (!StartStateProbe(path, parent)) qWarning("state probe: cannot listen on %s", qPrintable(path));
}

}  // namespace stateprobe

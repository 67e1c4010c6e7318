/*
 * Ties window names to the administration editors and supplies the small widget builders those
 * editors share. A handler unpacks what it needs from the argument map, creates its window on the
 * heap and answers whether the command was carried out. The handlers run long after
 * RegisterAdminEditors has returned and hold the session and the registers by reference, so both
 * objects must outlive the factory's entries. The helpers in namespace admin keep no state: they
 * build widgets under the owner passed in, and leave the command itself to be connected by the
 * caller.
 */
#include "admin/admin_windows.h"

#include "admin/access_edit_window.h"
#include "admin/admin_browser_window.h"
#include "admin/admin_ref_window.h"
#include "admin/constant_edit_window.h"
#include "admin/interfaces_window.h"
#include "admin/proc_edit_window.h"
#include "admin/user_edit_window.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include <QVariantMap>

void RegisterAdminEditors(WindowFactory& factory, TDbSession& dm, TRegisters& registers) {
    // An absent or non-numeric Id reads as 0.
    const auto id = [](const QVariantMap& args) { return args.value(QStringLiteral("Id")).toInt(); };
    // The result can be empty, so the handlers test it before they create a window; a mode that
    // cannot be read then answers false and leaves no window behind.
    const auto mode = [](const QVariantMap& args) {
        return editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
    };
    // Execute's outcome is not looked at here: once the mode is read, the command counts as
    // carried out.
    factory.Register(QLatin1String(winname::kAdminAccessEdit), [&dm, id, mode](const QVariantMap& args) {
        const auto m = mode(args);
        if (!m) return false;
        (new TFormAdminAccessEdit(dm))->Execute(id(args), *m);
        return true;
    });
    factory.Register(QLatin1String(winname::kAdminUserEdit), [&dm, id, mode](const QVariantMap& args) {
        const auto m = mode(args);
        if (!m) return false;
        (new TFormAdminUserEdit(dm))->Execute(id(args), *m);
        return true;
    });
    // Unlike the two editors above, the answer is Execute's own; the && keeps the window from
    // being created when there is no mode.
    factory.Register(QLatin1String(winname::kAdminConstant), [&dm, id, mode](const QVariantMap& args) {
        const auto m = mode(args);
        return m && (new TFormAdminConstant(dm))->Execute(id(args), *m, args.value(QStringLiteral("Parent")).toInt());
    });
    factory.Register(QLatin1String(winname::kAdminProcedures), [&dm, id, mode](const QVariantMap& args) {
        const auto m = mode(args);
        return m && (new TFormAdminProc(dm))->Execute(id(args), *m);
    });
    // The object browser, a new window for each command; with a caller it picks a row into the caller's box.
    factory.Register(QLatin1String(winname::kAdminBrowser), [&dm](const QVariantMap& args) {
        TBrowserArgs a;
        a.Kind = args.value(QStringLiteral("Kind")).toString();
        a.LocateAlias = args.value(QStringLiteral("Locate")).toString();
        a.CallerName = args.value(QStringLiteral("Caller")).toString();
        // Without a Target, or with a value that is no QObject pointer, this gives null.
        a.Target = args.value(QStringLiteral("Target")).value<QObject*>();
        a.Part = args.value(QStringLiteral("Part")).toString();
        a.Format = args.value(QStringLiteral("Format")).toString();
        // The window outlives this handler only when Execute succeeds; after a failure it is
        // deleted here.
        auto* w = new TFormAdminReport(dm);
        if (w->Execute(a)) return true;
        delete w;
        return false;
    });
    factory.Register(QLatin1String(winname::kAdminRef), [&dm, &registers](const QVariantMap& args) {
        // Passes "k" where the shared reader above passes "e", hence its own call.
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("k"));
        return mode && (new TFormAdminRef(dm, registers))->Execute(args.value(QStringLiteral("Kind")).toString(),
                                                        args.value(QStringLiteral("Alias")).toString(),
                                                        args.value(QStringLiteral("Id")).toInt(), *mode);
    });
    // One list at a time: a second request brings the open one forward.
    factory.Register(QLatin1String(winname::kMenuSets), [&dm](const QVariantMap&) {
        if (Shell().ChildActive(QStringLiteral("FORMADMININTERFACES"))) return true;
        (new TFormAdminInterfaces(dm))->Execute();
        return true;
    });
}

namespace admin {

// Only Cancel is connected here; the caller connects the returned OK to its save. The window is
// the context object of the connection, so the captured pointer is not used after the window is
// gone.
QPushButton* AddOkCancelRow(TWorkWindow* window, QBoxLayout* layout, QPushButton** cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), window);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancelButton = new QPushButton(Lang(QStringLiteral("Cancel")), window);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(ok);
    row->addWidget(cancelButton);
    layout->addLayout(row);
    window->SetDefaultButton(ok);
    QObject::connect(cancelButton, &QPushButton::clicked, window, [window] { window->CloseWindow(); });
    if (cancel) *cancel = cancelButton;
    return ok;
}

QTableView* NewRowGrid(QWidget* owner, const char* name) {
    auto* grid = new QTableView(owner);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The row height follows the font: a font 15 pixels high gives rows of 21.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setWordWrap(false);
    return grid;
}

QPushButton* AddBarButton(QWidget* owner, QBoxLayout* bar, const char* caption, const char* name) {
    auto* b = new QPushButton(Lang(QLatin1String(caption)), owner);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
}

// Shift is let through, so capitals can be typed. Arrow keys (no text), Enter (a control
// character) and characters outside the basic plane (two UTF-16 units) give the null character.
QChar TypedSearchChar(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return {};
    const QString text = event->text();
    return text.size() == 1 && text[0].isPrint() ? text[0] : QChar();
}

}  // namespace admin

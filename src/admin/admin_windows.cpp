#include "admin/admin_windows.h"

#include "admin/access_edit_window.h"
#include "admin/user_edit_window.h"
#include "shell/window_factory.h"

#include <QVariantMap>

void RegisterAdminEditors(TDMform& dm) {
    const auto id = [](const QVariantMap& args) { return args.value(QStringLiteral("Id")).toInt(); };
    const auto mode = [](const QVariantMap& args) { return args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString(); };
    Windows().Register(QStringLiteral("adminaccessedit"), [&dm, id, mode](const QVariantMap& args) {
        (new TFormAdminAccessEdit(dm))->Execute(id(args), mode(args));
        return true;
    });
    Windows().Register(QStringLiteral("adminuseredit"), [&dm, id, mode](const QVariantMap& args) {
        (new TFormAdminUserEdit(dm))->Execute(id(args), mode(args));
        return true;
    });
}

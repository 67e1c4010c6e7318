#include "admin/admin_windows.h"

#include "admin/access_edit_window.h"
#include "admin/admin_ref_window.h"
#include "admin/constant_edit_window.h"
#include "admin/interfaces_window.h"
#include "admin/proc_edit_window.h"
#include "admin/user_edit_window.h"
#include "common/shell_services.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QBoxLayout>
#include <QPushButton>

#include <QVariantMap>

void RegisterAdminEditors(WindowFactory& factory, TDMform& dm) {
    const auto id = [](const QVariantMap& args) { return args.value(QStringLiteral("Id")).toInt(); };
    const auto mode = [](const QVariantMap& args) { return args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString(); };
    factory.Register(QLatin1String(winname::kAdminAccessEdit), [&dm, id, mode](const QVariantMap& args) {
        (new TFormAdminAccessEdit(dm))->Execute(id(args), mode(args));
        return true;
    });
    factory.Register(QLatin1String(winname::kAdminUserEdit), [&dm, id, mode](const QVariantMap& args) {
        (new TFormAdminUserEdit(dm))->Execute(id(args), mode(args));
        return true;
    });
    factory.Register(QLatin1String(winname::kAdminConstant), [&dm, id, mode](const QVariantMap& args) {
        return (new TFormAdminConstant(dm))->Execute(id(args), mode(args), args.value(QStringLiteral("Parent")).toInt());
    });
    factory.Register(QLatin1String(winname::kAdminProcedures), [&dm, id, mode](const QVariantMap& args) {
        return (new TFormAdminProc(dm))->Execute(id(args), mode(args));
    });
    factory.Register(QLatin1String(winname::kAdminRef), [&dm](const QVariantMap& args) {
        return (new TFormAdminRef(dm))->Execute(args.value(QStringLiteral("Kind")).toString(),
                                                args.value(QStringLiteral("Alias")).toString(),
                                                args.value(QStringLiteral("Id")).toInt(),
                                                args.value(QStringLiteral("Mode"), QStringLiteral("k")).toString());
    });
    // One list at a time: a second request brings the open one forward.
    factory.Register(QLatin1String(winname::kMenuSets), [&dm](const QVariantMap&) {
        if (Shell().ChildActive(QStringLiteral("FORMADMININTERFACES"))) return true;
        (new TFormAdminInterfaces(dm))->Execute();
        return true;
    });
}

namespace admin {

TOkCancel AddOkCancelRow(TWorkWindow* window, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    TOkCancel b;
    b.Ok = new QPushButton(QStringLiteral("OK"), window);
    b.Ok->setObjectName(QStringLiteral("okButton"));
    b.Cancel = new QPushButton(Shell().GetLangItem(QStringLiteral("Cancel")), window);
    b.Cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(b.Ok);
    row->addWidget(b.Cancel);
    layout->addLayout(row);
    window->SetDefaultButton(b.Ok);
    QObject::connect(b.Cancel, &QPushButton::clicked, window, [window] { window->CloseWindow(); });
    return b;
}

}  // namespace admin

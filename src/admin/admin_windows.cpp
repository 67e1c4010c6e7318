#include "admin/admin_windows.h"

#include "admin/access_edit_window.h"
#include "admin/constant_edit_window.h"
#include "admin/interfaces_window.h"
#include "admin/proc_edit_window.h"
#include "admin/user_edit_window.h"
#include "common/shell_services.h"
#include "shell/main_window.h"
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
    Windows().Register(QStringLiteral("adminconstant"), [&dm, id, mode](const QVariantMap& args) {
        return (new TFormAdminConstant(dm))->Execute(id(args), mode(args), args.value(QStringLiteral("Parent")).toInt());
    });
    Windows().Register(QStringLiteral("adminproc"), [&dm, id, mode](const QVariantMap& args) {
        return (new TFormAdminProc(dm))->Execute(id(args), mode(args));
    });
    // One list at a time: a second request brings the open one forward.
    Windows().Register(QStringLiteral("admininterfaces"), [&dm](const QVariantMap&) {
        if (auto* form = dynamic_cast<TForm1*>(&Shell()); form && form->ChildActive(QStringLiteral("FORMADMININTERFACES")))
            return true;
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

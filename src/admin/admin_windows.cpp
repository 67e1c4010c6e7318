#include "admin/admin_windows.h"

#include "admin/access_edit_window.h"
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

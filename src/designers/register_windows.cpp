#include "designers/register_windows.h"

#include "designers/form_designer_window.h"
#include "designers/interfaces_edit_window.h"
#include "designers/listview_designer_window.h"
#include "designers/open_dialog.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

namespace designers {

namespace {

// The open dialog of the form designer: the edit forms of all tables (the comment column shows the table); a new
// form is one of the accounts under a generated alias.
TOpenSpec FormsOpenSpec() {
    TOpenSpec spec;
    spec.Title = QStringLiteral("Конструктор форм");
    spec.Sql = {QStringLiteral("select `id`, `alias`, `name`, `file` from `forme`"),
                QStringLiteral("order by `file`, `alias`")};
    spec.NewCaption = QStringLiteral("Новая");
    spec.Target = QLatin1String(winname::kFormDesigner);
    spec.Args = [](const QString& mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Kind"), QStringLiteral("form")},
                           {QStringLiteral("Caption"), row.Name},
                           {QStringLiteral("Table"), row.Comment},
                           {QStringLiteral("Alias"), row.Alias},
                           {QStringLiteral("Mode"), mode}};
    };
    return spec;
}

}  // namespace

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListViewDesigner(factory, dm);
    RegisterMenuSetWindows(factory, dm);
    RegisterFormDesigner(factory, dm);
    RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenForms), FormsOpenSpec());
}

}  // namespace designers

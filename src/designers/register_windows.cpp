/*
 * Fills the window factory with the designer windows and defines what the open dialog of the form
 * designer lists. Register hands the work to one function per designer; for the forms it passes a
 * TOpenSource, whose statement supplies the rows and whose Args function turns the choice into the
 * designer's arguments.
 */
#include "designers/register_windows.h"

#include "database/dmform.h"
#include "designers/admin_ico_window.h"
#include "designers/admin_template_window.h"
#include "designers/form_designer_window.h"
#include "designers/form_props_window.h"
#include "designers/interfaces_edit_window.h"
#include "designers/listview_designer_window.h"
#include "designers/open_dialog.h"
#include "designers/report_designer_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

namespace designers {

namespace {

// The open dialog of the form designer: the edit forms of all tables (the comment column shows the table); a new
// form is one of the accounts under a generated alias.
TOpenSource FormsOpenSource() {
    TOpenSource source;
    source.Title = QStringLiteral("Конструктор форм");
    // The fourth field, `file`, lands in the row's Comment, which Args hands on as Table, so the
    // field order matters beyond the display.
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `file` from `forme`"),
                QStringLiteral("order by `file`, `alias`")};
    source.NewCaption = QStringLiteral("Новая");
    source.Target = QLatin1String(winname::kFormDesigner);
    source.HelpTopic = QStringLiteral("mvqadmin.htm");
    // NewFromRow keeps its default false, so New gets an empty row: Caption, Table and Alias are
    // then empty strings, and only Kind and Mode carry a value.
    source.Args = [](editor::TRecordMode mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Kind"), QStringLiteral("form")},
                           {QStringLiteral("Caption"), row.Name},
                           {QStringLiteral("Table"), row.Comment},
                           {QStringLiteral("Alias"), row.Alias},
                           {QStringLiteral("Mode"), editor::LetterOf(mode)}};
    };
    return source;
}

}  // namespace

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListViewDesigner(factory, dm);
    RegisterMenuSetWindows(factory, dm);
    RegisterIconSetEditor(factory, dm);
    RegisterTemplateEditor(factory, dm);
    RegisterFormDesigner(factory, dm);
    InstallFormPropertyDialogs();
    // The target's name is passed to the factory only after a choice in the dialog, not during
    // registration.
    RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenForms), FormsOpenSource());
    RegisterReportDesigner(factory, dm);
}

}  // namespace designers

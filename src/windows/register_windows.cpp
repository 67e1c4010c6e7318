/*
 * Puts the generic windows into the factory by calling one registration function per group; the
 * calculator and script test are registered here directly. The handlers keep a reference to the
 * data module, so it must outlive them.
 */
#include "windows/register_windows.h"

#include "database/dmform.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/calc_window.h"
#include "windows/edit_window.h"
#include "windows/enum_window.h"
#include "windows/folder_window.h"
#include "windows/launcher_window.h"
#include "windows/list_filter_window.h"
#include "windows/list_window.h"
#include "windows/report_filter.h"

#include <QPointer>
#include <memory>

void RegisterCalculatorWindows(WindowFactory& factory, TDMform& dm) {
    // Both shared pointers are copied into the handler, so the window pointer and the draft text
    // live on between calls and after this function returns.
    auto open = std::make_shared<QPointer<TFormCalc>>();
    auto draft = std::make_shared<QString>();
    factory.Register(QLatin1String(winname::kCalculator), [&dm, open, draft](const QVariantMap&) {
        // QPointer turns null once the window is destroyed, so the next call builds a new one with
        // the same draft string.
        if (!*open) *open = new TFormCalc(TFormulaCalculator(&dm), draft);
        (*open)->Execute();
        return true;
    });
    factory.Register(QLatin1String(winname::kScriptTest), [&dm](const QVariantMap&) { return ShowResult(nullptr, TestCalc(dm)); });
}

namespace windows {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListWindows(factory, dm);
    RegisterEnumerationWindow(factory, dm);
    RegisterEditorWindows(factory, dm);
    RegisterLauncherWindows(factory, dm);
    RegisterListFilterWindow(factory, dm);
    RegisterFolderWindows(factory, dm);
    RegisterReportFilterWindow(factory, dm);
    RegisterCalculatorWindows(factory, dm);
}

}  // namespace windows

/*
 * Registers the two shift windows with the factory, each through an opener that keeps at most one
 * live window of its kind.
 */
#include "fiscal/kkm_shift_windows.h"

#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_endday_window.h"
#include "fiscal/kkm_journal_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/window_lookup.h"

#include <QPointer>

#include <memory>

namespace {

template <class Window>
void RegisterOnce(WindowFactory& factory, const QString& name, Tk_DMform& kkm) {
    // Shared by all copies of the opener. QPointer turns null when the window is destroyed, so the
    // next request builds a new one; it does not own the window.
    auto open = std::make_shared<QPointer<Window>>();
    factory.Register(name, [&kkm, open](const QVariantMap&) {
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        // The settings are loaded before the window is built on the state.
        if (!kkm.State.Loaded) InitKkmSettings(kkm);
        *open = new Window(kkm);
        return (*open)->Execute();
    });
}

}  // namespace

void RegisterKkmShiftWindows(WindowFactory& factory, Tk_DMform& kkm) {
    RegisterOnce<Tkkm_EndODForm>(factory, QLatin1String(winname::kKkmShiftEnd), kkm);
    RegisterOnce<Tkkm_RifbForm>(factory, QLatin1String(winname::kKkmReceipts), kkm);
}

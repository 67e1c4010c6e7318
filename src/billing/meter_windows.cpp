/*
 * Registers with the window factory the functions that open the meter windows by name. Each
 * function reads its settings from the argument map, creates the window and hands over to its
 * Execute; its result tells whether a window was opened or brought forward. Windows meant to be
 * open once are remembered in shared guarded pointers that live as long as the registered
 * functions do. The meter list also works out whose meters to show when the caller gives no owner.
 */
#include "billing/meter_windows.h"

#include "billing/meter_list_window.h"
#include "billing/meter_params_window.h"
#include "billing/meter_readings_window.h"
#include "billing/meter_report_window.h"
#include "common/interface_items.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/table_registry.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QPointer>
#include <memory>

namespace {

// Brings an open once-only window forward; false when there is none.
bool BringForward(TWorkWindow* window) {
    if (!window) return false;
    Shell().ActiveChild(window);
    window->OnActivate();
    return true;
}

// A missing OwnerId, or one that is no number, reads as 0 and leads to the fallbacks: the current
// account for "flat"; otherwise the current row of the houses list, then the current account's
// house.
qint64 OwnerOf(TTableRegistry& registry, const QString& kind, const QVariantMap& args) {
    const qint64 given = args.value(QStringLiteral("OwnerId")).toLongLong();
    if (given > 0) return given;
    if (kind == QLatin1String("flat")) return Shell().CurrentAccount().Id;
    // A house: the current record of the houses list, else the current account's house.
    if (const int house = registry.CurrentId(QStringLiteral("houses")); house > 0) return house;
    return Shell().CurrentAccount().HouseId;
}

TAccess AccessOf(const QVariantMap& args) {
    // Arguments without a TExecute give a default TAccess instead of an error.
    const QVariant e = args.value(QStringLiteral("Execute"));
    return e.canConvert<TExecute>() ? e.value<TExecute>().Access : TAccess{};
}

}  // namespace

void RegisterMeterWindows(WindowFactory& factory, TDbSession& dm, TTableRegistry& registry) {
    // The shared pointer lets each copy of the lambda see the same slot. The QPointer inside turns
    // null when the window is destroyed, so the next call creates a new one instead of touching a
    // deleted window.
    auto flatList = std::make_shared<QPointer<TFormCount>>();
    // dm and registry are held by reference and must outlive the registered functions; flatList is
    // held by value, which keeps the slot alive after this function returns.
    const auto openList = [&dm, &registry, flatList](const QString& kind, const QVariantMap& args) {
        const bool flat = kind == QLatin1String("flat");
        // An open account list is brought forward without a new Execute, so args are not passed on
        // to it. House lists skip this test, and each call opens another window.
        if (flat && BringForward(*flatList)) return true;
        auto* w = new TFormCount(dm);
        if (flat) *flatList = w;
        // A kind other than "flat" is opened as "house", and OwnerOf draws the line in the same
        // place.
        w->Execute(flat ? QStringLiteral("flat") : QStringLiteral("house"), AccessOf(args), OwnerOf(registry, kind, args));
        return true;
    };
    factory.Register(QLatin1String(winname::kFlatMeters), [openList](const QVariantMap& args) {
        return openList(QStringLiteral("flat"), args);
    });
    factory.Register(QLatin1String(winname::kHouseMeters), [openList](const QVariantMap& args) {
        return openList(QStringLiteral("house"), args);
    });
    factory.Register(QLatin1String(winname::kMeterList), [openList](const QVariantMap& args) {
        return openList(args.value(QStringLiteral("Kind"), QStringLiteral("flat")).toString(), args);
    });

    auto entry = std::make_shared<QPointer<TFormEnterCount>>();
    factory.Register(QLatin1String(winname::kMeterReadings), [&dm, entry](const QVariantMap& args) {
        if (BringForward(*entry)) return true;
        *entry = new TFormEnterCount(dm);
        (*entry)->Execute(args.value(QStringLiteral("LockAccount")).toBool());
        return true;
    });

    factory.Register(QLatin1String(winname::kMeterParams), [&dm](const QVariantMap& args) {
        // The callers' letter: "k" opens the meter MeterId, "n" (or none) makes a new one.
        const auto mode = editor::ModeOfCall(editor::TModeReader::MeterParams, args, QStringLiteral("n"));
        // Without a usable mode the call ends before a window is created.
        if (!mode) return false;
        auto* w = new TFormCountParm(dm);
        // Execute can decline to open. The window is then deleted here, as nothing else would use
        // it, and the caller gets false.
        if (!w->Execute(*mode,
                        args.value(QStringLiteral("Kind"), QStringLiteral("flat")).toString(),
                        args.value(QStringLiteral("MeterId")).toLongLong(),
                        args.value(QStringLiteral("ServiceId")).toInt(),
                        args.value(QStringLiteral("OwnerId")).toLongLong(),
                        args.value(QStringLiteral("Reason")).toString())) {
            delete w;
            return false;
        }
        return true;
    });

    auto report = std::make_shared<QPointer<TFormCountPrint>>();
    factory.Register(QLatin1String(winname::kMeterReport), [&dm, report](const QVariantMap& args) {
        // The slot is filled only when no report window is open, so at most one exists through
        // this entry.
        if (BringForward(*report)) return true;
        *report = new TFormCountPrint(dm);
        (*report)->Execute(args.value(QStringLiteral("OwnerId")).toString(),
                           args.value(QStringLiteral("Kind"), QStringLiteral("flat")).toString());
        return true;
    });
}

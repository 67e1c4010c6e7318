/*
 * Keeps a process-wide map from trimmed, lower-cased ProgID to factory, which CreateDriver looks
 * up and runs.
 */
#include "platform/fiscal/driver.h"

#include <QHash>

namespace fiscal {

namespace {
// Built on first use, so registration during static initialization works in any order.
QHash<QString, DriverFactory>& Registry() {
    static QHash<QString, DriverFactory> registry;
    return registry;
}
QString Key(const QString& progId) { return progId.trimmed().toLower(); }
}  // namespace

void RegisterDriver(const QString& progId, DriverFactory factory) { Registry().insert(Key(progId), std::move(factory)); }

std::unique_ptr<IFiscalDriver> CreateDriver(const QString& progId) {
    const auto it = Registry().constFind(Key(progId));
    // Calling an empty std::function would throw.
    if (progId.trimmed().isEmpty() || it == Registry().constEnd() || !*it) return nullptr;
    return (*it)();
}

}  // namespace fiscal

/*
 * Keeps window openers in one map under lower-cased names; Open finds the opener, hands it the
 * arguments and returns its answer.
 */
#include "shell/window_factory.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"

void WindowFactory::Register(const QString& name, Opener opener) { openers_[name.toLower()] = std::move(opener); }

bool WindowFactory::Has(const QString& name) const { return openers_.count(name.toLower()) > 0; }

bool WindowFactory::Open(const QString& name, const QVariantMap& args) const {
    const auto it = openers_.find(name.toLower());
    // A name registered with an empty opener is refused too, since calling an empty std::function
    // throws.
    if (it == openers_.end() || !it->second) {
        ShowInfo(nullptr, Lang(QStringLiteral("NotAvailableInVersion")) + QStringLiteral(": ") + name);
        return false;
    }
    return it->second(args);
}

QStringList WindowFactory::Names() const {
    QStringList names;
    for (const auto& [name, opener] : openers_) names << name;
    return names;
}

WindowFactory& Windows() {
    // Built on the first call, so registration cannot come too early.
    static WindowFactory factory;
    return factory;
}

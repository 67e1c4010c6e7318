// The one way to open a window. Each window library registers an opener for its commands and window kinds at start
// (src/app wires them); a window opens another by name through the factory, never by including its header. A name
// that no library has registered yet opens nothing and says that the window is not available in this version.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>

class WindowFactory {
public:
    // Opens the window for the request (its arguments named as the window's Execute takes them); true when a
    // window was opened or brought forward.
    using Opener = std::function<bool(const QVariantMap& args)>;

    // Registers (or replaces) the opener of a command name or window kind; names compare without case.
    void Register(const QString& name, Opener opener);
    bool Has(const QString& name) const;
    // Opens the named window; an unregistered name shows "not available in this version" and gives false.
    bool Open(const QString& name, const QVariantMap& args = {}) const;
    QStringList Names() const;

private:
    std::map<QString, Opener> openers_;  // lower-cased name -> opener
};

// The program's factory.
WindowFactory& Windows();

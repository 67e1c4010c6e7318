// The seam through which a window runs a command of the menus as if the user had chosen it from the menu: the
// dispatcher of the main window installs the runner, which checks the user's rights on the command's table and
// opens what the command names. Until a runner is installed a command says that it is not available in this
// version, as an unregistered window does.
#pragma once

#include <QString>
#include <functional>

// A command as a menu item describes it (the texts lower-case).
struct TMenuCommand {
    QString ObjectKind;   // "system", "file", "report" or "interface"
    QString ObjectAlias;  // the system command, table, report or launcher window
    QString Command;      // "list" opens a list of the table

    static TMenuCommand System(const QString& name) { return {QStringLiteral("system"), name, QString()}; }
    static TMenuCommand List(const QString& table) { return {QStringLiteral("file"), table, QStringLiteral("list")}; }
    bool operator==(const TMenuCommand&) const = default;
};

using CommandRunner = std::function<void(const TMenuCommand&)>;

// Installs the runner (empty removes it).
void SetCommandRunner(CommandRunner runner);
// Runs the command through the installed runner.
void RunMenuCommand(const TMenuCommand& command);

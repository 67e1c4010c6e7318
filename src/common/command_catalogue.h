// The command catalogue: what a menu item or a tool button can run. The object kinds with their commands, and
// the system commands with their language keys and whether they are kept to the administrators. The item
// property dialog offers them; the chosen values become an item's "IdObject", "object" and "command", which the
// main window's dispatcher runs. The objects of the other kinds come from the database.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a choice: the text shown and the value stored.
struct TCatalogueEntry {
    QString Caption;
    QString Value;
};

// One kind of object: "system", "file", "report" or "interface", with the commands it offers.
struct TObjectKind {
    QString Caption;
    QString Value;
    QList<TCatalogueEntry> Commands;
};

// One system command: the language key of its caption and its name.
struct TSystemCommand {
    QString LangKey;
    QString Command;
    bool AdminOnly = false;  // runs only for users of level 0 or 1
};

// The four kinds in the order the dialog offers them.
const QList<TObjectKind>& ObjectKinds();
// The commands of a kind (compared without case); none for an unknown kind and for "interface".
QList<TCatalogueEntry> KindCommands(const QString& kind);
// The 34 system commands in catalogue order.
const QList<TSystemCommand>& SystemCommands();
// The system command of that name (any case), or null.
const TSystemCommand* FindSystemCommand(const QString& command);
// The commands that open the designers through their open dialogs (forms, menu sets, reports, templates):
// outside the catalogue (the item property dialog does not offer them), kept to the administrators.
const QStringList& DesignerCommands();
// Whether a system command runs only for users of level 0 or 1 (the designer commands included).
bool IsAdminOnlyCommand(const QString& command);

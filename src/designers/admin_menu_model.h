// The item property dialog's decisions (TFormAdminMenu): which pages and controls an item gets, what the Execute
// page's lists offer for a type and a command, and how the controls' values go back into the item record.
#pragma once

#include "common/interface_items.h"
#include "database/structure_types.h"
#include "designers/item_tree_model.h"

#include <QString>

#include <functional>

class TDbSession;

namespace designers {

// What the dialog's controls hold.
struct TMenuDialogValues {
    // Page "Common".
    QString Name;
    QString Item;
    QString Caption;
    bool UseCaption = false;
    QString Hint;
    QString Shortcut;  // the stored shortcut text
    int Image = -1;    // -1: none
    bool Enabled = true;
    bool Visible = true;
    QString Style;     // "Button" or "DropDown"
    // Page "Execute" (values, not captions).
    QString Kind;      // "system", "file", "report", "interface" or a stored value the list does not know
    QString Object;
    QString Command;
    QString Param;     // the list view or edit form
    QString Query;
    QString Dialog;    // "form", "date", "no"
    bool CurrentItem = false;
    bool operator==(const TMenuDialogValues&) const = default;
};

// Which Execute controls act for a type and a command.
struct TExecuteControls {
    bool CommandEnabled = true;      // false when the type has exactly one command (then selected)
    bool ParamsEnabled = false;      // "list" and "edit"
    bool QueryEnabled = false;       // "list"
    bool DialogEnabled = false;      // reports
    bool CurrentItemEnabled = false; // "list", "edit" and reports
};

class TAdminMenuModel {
public:
    // The database lists of the Execute page (InitListObjects and InitListViews on the data module); tests
    // replace them.
    std::function<void(TComboValues&, const QString& kind)> ListObjects;
    std::function<void(TComboValues&, const QString& table, const QString& command)> ListViews;
    // Checks a changed name (CheckItemName of the owner's tree); the language key of the complaint, empty when fine.
    std::function<QString(const QString& name)> CheckName;

    TAdminMenuModel() = default;
    explicit TAdminMenuModel(TDbSession& dm);

    // Starts editing a copy of the item: the tree's kind, whether it is a separator, whether it has children.
    void Start(const TMyInterface& item, ItemTreeKind kind, bool separator, bool hasChildren);
    const TMyInterface& Item() const { return item_; }
    TMyInterface& Working() { return item_; }  // the font and background the dialog's choosers change

    bool Separator() const { return separator_; }
    bool PanelKind() const { return kind_ == ItemTreeKind::Panel; }
    // Page "Execute": shown unless a separator; enabled unless a group of the menu tree.
    bool ExecuteVisible() const { return !separator_; }
    bool ExecuteEnabled() const { return executeEnabled_; }
    bool OkEnabled() const { return !separator_; }

    // The controls' first values.
    const TMenuDialogValues& Initial() const { return initial_; }

    // The lists of the Execute page; a stored value a list does not offer is added as it is, so that it is shown
    // and kept.
    TComboValues Kinds() const;
    TComboValues Objects(const QString& kind) const;
    TComboValues Commands(const QString& kind) const;
    TComboValues Params(const QString& object, const QString& command) const;
    static TComboValues Dialogs();
    TExecuteControls ControlsFor(const QString& kind, const QString& command) const;

    // OK: the item with the values. False with the language key of the complaint when the name is refused.
    bool Apply(const TMenuDialogValues& values, TMyInterface& result, QString& complaint) const;

private:
    TMenuDialogValues ValuesOf(const TMyInterface& item) const;

    TMyInterface item_;
    ItemTreeKind kind_ = ItemTreeKind::Menu;
    bool separator_ = false;
    bool executeEnabled_ = true;
    TMenuDialogValues initial_;
};

// The stored dialog value ("form", "date", "no") for a FormDialog entry and back; "form" for an unknown one.
QString DialogValue(const QString& stored);

}  // namespace designers

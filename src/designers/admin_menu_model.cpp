/*
 * Turns a stored interface record into the values a property dialog shows, and the edited values
 * back into a record. Start keeps a working copy and derives the first values from it, so it must
 * run before the other calls; the lists read the same copy to keep stored entries choosable. Type,
 * object, command and parameter depend on each other in that order, so each is settled before the
 * next list is built. Apply starts from the working copy and rewrites the execute fields only when
 * they differ from the first values.
 */
#include "designers/admin_menu_model.h"

#include "common/command_catalogue.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"

#include <tuple>
#include "database/command_lists.h"

namespace designers {

namespace {

// Adds the stored value to a list that does not offer it (any case), shown as it is.
void KeepStored(TComboValues& list, const QString& stored) {
    // Empty means nothing is stored, and it must not become a blank entry in the list.
    if (stored.isEmpty()) return;
    const QString lower = LowerText(stored);
    for (const QString& v : list.Values)
        if (LowerText(v) == lower) return;
    list.Items << stored;
    list.Values << stored;
}

// The listed value equal to the stored one without case, else the stored one.
QString Pick(const TComboValues& list, const QString& stored) {
    // The list's spelling wins, so a stored "LIST" against an offered "list" gives "list" and
    // later comparisons meet one spelling.
    const QString lower = LowerText(stored);
    for (const QString& v : list.Values)
        if (LowerText(v) == lower) return v;
    return stored;
}

// Only kind is lowered, so value has to be written in lower case.
bool IsKind(const QString& kind, const char* value) { return LowerText(kind) == QLatin1String(value); }

}  // namespace

// Both callbacks hold dm by reference, so the session must outlive the model and any copy of them.
TAdminMenuModel::TAdminMenuModel(TDbSession& dm) {
    ListObjects = [&dm](TComboValues& c, const QString& kind) { InitListObjects(dm, c, kind); };
    ListViews = [&dm](TComboValues& c, const QString& table, const QString& command) {
        InitListViews(dm, c, table, command);
    };
}

// Case is dropped: "DATE" gives "date", while an empty text gives "form".
QString DialogValue(const QString& stored) {
    const QString v = LowerText(stored);
    return v == u"date" || v == u"no" ? v : QStringLiteral("form");
}

// item_ and separator_ are set before ValuesOf, which reads them directly and through the lists.
void TAdminMenuModel::Start(const TMyInterface& item, ItemTreeKind kind, bool separator, bool hasChildren) {
    item_ = item;
    kind_ = kind;
    separator_ = separator;
    // A group of the menu tree runs nothing; a toolbar item without style is a plain button.
    executeEnabled_ = kind != ItemTreeKind::Menu || !hasChildren;
    // The default goes into the working copy, so the result of Apply carries "Button" even when
    // nothing was edited.
    if (kind != ItemTreeKind::Menu && item_.Style.isEmpty()) item_.Style = QStringLiteral("Button");
    initial_ = ValuesOf(item_);
}

TMenuDialogValues TAdminMenuModel::ValuesOf(const TMyInterface& it) const {
    TMenuDialogValues v;
    v.Name = it.Name;
    v.Item = separator_ ? QStringLiteral("spacer") : it.Item;
    v.Caption = it.Caption;
    v.UseCaption = it.UseCaption;
    v.Hint = it.Hint;
    v.Shortcut = it.Shortcut;
    v.Image = it.Image;
    v.Enabled = it.Enabled;
    v.Visible = it.Visible;
    v.Style = LowerText(it.Style) == u"button" ? QStringLiteral("Button") : QStringLiteral("DropDown");
    v.Kind = Pick(Kinds(), it.IdObject);
    v.Object = Pick(Objects(v.Kind), it.Object);
    const TComboValues commands = Commands(v.Kind);
    // A sole command counts as chosen when none is stored, as the dialog selects it too. Otherwise
    // an untouched page would differ from the first values and Apply would rewrite it.
    v.Command = commands.Values.size() == 1 && it.Command.isEmpty() ? commands.Values.first() : Pick(commands, it.Command);
    const TExecuteControls c = ControlsFor(v.Kind, v.Command);
    v.Param = c.ParamsEnabled ? Pick(Params(v.Object, v.Command), it.Id) : QString();
    v.Query = c.QueryEnabled ? it.Query : QString();
    v.Dialog = DialogValue(it.Dialog);
    v.CurrentItem = c.CurrentItemEnabled && !it.Key.isEmpty();
    return v;
}

TComboValues TAdminMenuModel::Kinds() const {
    TComboValues list;
    for (const TObjectKind& k : ObjectKinds()) {
        list.Items << k.Caption;
        list.Values << k.Value;
    }
    KeepStored(list, item_.IdObject);
    return list;
}

TComboValues TAdminMenuModel::Objects(const QString& kind) const {
    TComboValues list;
    if (ListObjects) ListObjects(list, kind);
    // The stored object belongs to the stored type only; under another type it would be a wrong
    // choice.
    if (LowerText(kind) == LowerText(item_.IdObject)) KeepStored(list, item_.Object);
    return list;
}

TComboValues TAdminMenuModel::Commands(const QString& kind) const {
    TComboValues list;
    for (const TCatalogueEntry& c : KindCommands(kind)) {
        list.Items << c.Caption;
        list.Values << c.Value;
    }
    if (LowerText(kind) == LowerText(item_.IdObject)) KeepStored(list, item_.Command);
    return list;
}

TComboValues TAdminMenuModel::Params(const QString& object, const QString& command) const {
    TComboValues list;
    const QString c = LowerText(command);
    // Other commands take no parameter, so the database is not asked.
    if (c != u"list" && c != u"edit") return list;
    if (ListViews) ListViews(list, object, c);
    if (LowerText(object) == LowerText(item_.Object) && c == LowerText(item_.Command)) KeepStored(list, item_.Id);
    return list;
}

TComboValues TAdminMenuModel::Dialogs() {
    TComboValues list;
    list.Items << Lang(QStringLiteral("Form")) << Lang(QStringLiteral("DatePeriod"))
               << Lang(QStringLiteral("No"));
    list.Values << QStringLiteral("form") << QStringLiteral("date") << QStringLiteral("no");
    return list;
}

TExecuteControls TAdminMenuModel::ControlsFor(const QString& kind, const QString& command) const {
    TExecuteControls c;
    // For the item's own type a stored command outside the catalogue counts too: one offered plus
    // one stored makes two, and the choice stays enabled.
    c.CommandEnabled = Commands(kind).Values.size() != 1;
    const QString cmd = LowerText(command);
    const bool table = cmd == u"list" || cmd == u"edit";
    c.ParamsEnabled = table;
    c.QueryEnabled = cmd == u"list";
    c.DialogEnabled = IsKind(kind, "report");
    c.CurrentItemEnabled = table || IsKind(kind, "report");
    return c;
}

bool TAdminMenuModel::Apply(const TMenuDialogValues& v, TMyInterface& result, QString& complaint) const {
    complaint.clear();
    // Fields without a dialog value, such as the font and background changed through Working(),
    // reach the result by this copy.
    result = item_;
    if (separator_) return true;  // nothing of a separator is edited
    // An unchanged name is not checked, so it cannot block OK. The comparison is exact, so a
    // change of case alone is checked.
    if (v.Name != item_.Name && CheckName) {
        complaint = CheckName(v.Name);
        if (!complaint.isEmpty()) return false;
    }
    result.Name = v.Name;
    result.Item = v.Item;
    result.Caption = v.Caption;
    result.Hint = v.Hint;
    result.Shortcut = v.Shortcut;
    result.Image = v.Image;
    result.Enabled = v.Enabled;
    result.Visible = v.Visible;
    if (PanelKind()) {
        result.UseCaption = v.UseCaption;
        // The stored spelling stays while it names the same style.
        if (LowerText(item_.Style) != LowerText(v.Style)) result.Style = v.Style;
    }
    if (!executeEnabled_) return true;
    // An Execute page left as it was opened keeps the stored values as they are (spelling and the values of
    // controls a command does not use).
    const auto executePart = [](const TMenuDialogValues& x) {
        return std::tuple(x.Kind, x.Object, x.Command, x.Param, x.Query, x.Dialog, x.CurrentItem);
    };
    if (executePart(v) == executePart(initial_)) return true;
    const TExecuteControls c = ControlsFor(v.Kind, v.Command);
    // From here the fields follow the new command: going from "list" to "edit" keeps a parameter
    // but empties the query.
    result.IdObject = v.Kind;
    result.Object = v.Object;
    result.Command = v.Command;  // empty for a launcher window, which offers no command
    result.Id = c.ParamsEnabled ? v.Param : QString();
    result.Query = c.QueryEnabled ? v.Query : QString();
    // An empty stored dialog already means "form".
    result.Dialog = c.DialogEnabled && !(item_.Dialog.isEmpty() && v.Dialog == u"form") ? v.Dialog : QString();
    // The key field depends on the object: "Accounts" in any case gives "code", another object
    // gives "id", and an unticked box gives an empty key.
    result.Key = c.CurrentItemEnabled && v.CurrentItem
                     ? (LowerText(v.Object) == u"accounts" ? QStringLiteral("code") : QStringLiteral("id"))
                     : QString();
    return true;
}

}  // namespace designers

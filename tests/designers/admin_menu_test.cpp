// The item property dialog's mapping between an item record and the dialog's controls: which pages and controls an
// item gets, what the Execute page offers, and what OK writes back (lists of the database replaced by fixed ones).
#include "common/interface_items.h"
#include "designers/admin_menu_model.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using designers::ItemTreeKind;
using designers::TAdminMenuModel;
using designers::TMenuDialogValues;

// Builds a model whose two list callbacks stand in for the database. Each fills a pair of lists
// matched by position: first the captions shown, then the values stored, so "Калькулятор" goes
// with "calculator". CheckName is left unset, and Apply still has to succeed without it; the last
// test sets it itself.
TAdminMenuModel Model() {
    TAdminMenuModel m;
    m.ListObjects = [](TComboValues& c, const QString& kind) {
        // The kind is compared in lower case, so an item that spells it differently gets the same
        // objects. An unknown kind leaves the lists as they came in.
        const QString k = kind.toLower();
        if (k == "system") c = {{"Калькулятор", "Настройка"}, {"calculator", "setup"}};
        if (k == "file") c = {{"Лицевые счета", "Дома"}, {"accounts", "houses"}};
        if (k == "report") c = {{"Оборотная ведомость"}, {"oborot"}};
        if (k == "interface") c = {{"Рабочее место"}, {"formi_1"}};
    };
    // Views depend on the table and command together, compared here with exact case. Just
    // "accounts" has them, two for "list" and one for "edit"; another pair leaves the lists
    // untouched.
    m.ListViews = [](TComboValues& c, const QString& table, const QString& command) {
        if (table == "accounts" && command == "list") c = {{"Основной (main)", "Долги (debt)"}, {"main", "debt"}};
        if (table == "accounts" && command == "edit") c = {{"Основная (main)"}, {"main"}};
    };
    return m;
}

// Makes a menu item that runs a command. The kind goes into IdObject, not into Type, which stays
// "menu". Tests that need a style, key, query or image set it on the returned item before Start.
TMyInterface Command(const char* kind, const char* object, const char* command) {
    TMyInterface it;
    it.Type = "menu";
    it.Name = "mItem";
    it.Parent = "mService";
    it.Caption = "Пункт";
    it.Action = "command";
    it.IdObject = kind;
    it.Object = object;
    it.Command = command;
    return it;
}

// Start settles two styles that may differ: the one the dialog shows and the one kept in the item.
// A menu item shows "DropDown" but keeps an empty style, a panel item without a style gets
// "Button" in both, and a stored "dropdown" is shown as "DropDown" while the item keeps its own
// spelling.
TEST(AdminMenuModel, PagesAndControlsFollowTheItem) {
    struct Case {
        const char* what;
        ItemTreeKind kind;
        // The separator and children flags are passed to Start by the caller; they are not read
        // from the item. A menu group has its Execute page visible but disabled, while a toolbar
        // with children keeps it enabled.
        bool separator;
        bool children;
        const char* style;
        // For the separator the page counts as enabled yet is not visible, so the two flags have
        // to be checked apart.
        bool executeEnabled;
        bool executeVisible;
        bool ok;
        const char* shownStyle;
        const char* storedStyle;
    } cases[] = {
        {"menu group", ItemTreeKind::Menu, false, true, "", false, true, true, "DropDown", ""},
        {"menu item", ItemTreeKind::Menu, false, false, "", true, true, true, "DropDown", ""},
        {"toolbar with buttons", ItemTreeKind::Panel, false, true, "", true, true, true, "Button", "Button"},
        {"button without style", ItemTreeKind::Panel, false, false, "", true, true, true, "Button", "Button"},
        {"drop-down button", ItemTreeKind::Panel, false, false, "dropdown", true, true, true, "DropDown", "dropdown"},
        {"separator", ItemTreeKind::Menu, true, false, "", true, false, false, "DropDown", ""},
    };
    for (const Case& c : cases) {
        TAdminMenuModel m = Model();
        TMyInterface it = Command("system", "calculator", "execute");
        it.Style = c.style;
        m.Start(it, c.kind, c.separator, c.children);
        EXPECT_EQ(m.ExecuteEnabled(), c.executeEnabled) << c.what;
        EXPECT_EQ(m.ExecuteVisible(), c.executeVisible) << c.what;
        EXPECT_EQ(m.OkEnabled(), c.ok) << c.what;
        EXPECT_EQ(m.Initial().Style, c.shownStyle) << c.what;
        EXPECT_EQ(m.Item().Style, c.storedStyle) << c.what;
        // A separator is told apart in the dialog's values by the word "spacer" in Item; other
        // items leave it empty.
        EXPECT_EQ(m.Initial().Item, c.separator ? QString("spacer") : QString()) << c.what;
    }
}

// The model is started once, with a system item, and then asked about other kinds. Commands and
// ControlsFor answer for the kind and command passed in, as the dialog needs when the user changes
// the choice before pressing OK.
TEST(AdminMenuModel, ExecutePageOffersWhatTheTypeAndCommandTake) {
    TAdminMenuModel m = Model();
    m.Start(Command("system", "calculator", "execute"), ItemTreeKind::Menu, false, false);
    EXPECT_EQ(m.Kinds().Values, QStringList({"system", "file", "report", "interface"}));
    struct Case {
        const char* kind;
        const char* command;
        QStringList commands;
        // The expected state of five controls. A query goes with "list" alone: file/list enables
        // it and file/edit does not. The dialog choice belongs to reports. The interface row has
        // its command control enabled though its list of commands is empty.
        bool commandEnabled, params, query, dialog, current;
    } cases[] = {
        {"system", "execute", {"execute"}, false, false, false, false, false},
        {"file", "list", {"list", "edit"}, true, true, true, false, true},
        {"file", "edit", {"list", "edit"}, true, true, false, false, true},
        {"report", "execute", {"execute"}, false, false, false, true, true},
        {"interface", "", {}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.Commands(c.kind).Values, c.commands) << c.kind;
        const auto e = m.ControlsFor(c.kind, c.command);
        EXPECT_EQ(e.CommandEnabled, c.commandEnabled) << c.kind << c.command;
        EXPECT_EQ(e.ParamsEnabled, c.params) << c.kind << c.command;
        EXPECT_EQ(e.QueryEnabled, c.query) << c.kind << c.command;
        EXPECT_EQ(e.DialogEnabled, c.dialog) << c.kind << c.command;
        EXPECT_EQ(e.CurrentItemEnabled, c.current) << c.kind << c.command;
    }
    EXPECT_EQ(m.Params("accounts", "list").Values, QStringList({"main", "debt"}));
    // The views callback has no entry for "execute", so the list must come out empty and not keep
    // the views of the call before.
    EXPECT_TRUE(m.Params("accounts", "execute").Values.isEmpty());
}

// Pressing OK at once must not alter the stored item, even where its values are missing from the
// lists. Start therefore has to make room for them: "interface" offers no commands in the test
// above, yet here its list must contain the stored "execute".
TEST(AdminMenuModel, OkWithoutChangeKeepsTheItemAndWhatTheListsDoNotOffer) {
    // Mixed case on purpose: the lists hold "accounts" and "list". The dialog must select an entry
    // that is really in the list, and the written item must still count as the same stored item.
    TMyInterface list = Command("file", "Accounts", "List");
    list.Id = "Debt";
    list.Key = "code";
    list.Query = "`close_is`=0";
    TMyInterface report = Command("report", "oborot", "execute");
    report.Dialog = "date";
    TMyInterface launcher = Command("interface", "formi_1", "execute");  // as the shipped set stores it
    TMyInterface test = Command("system", "test", "execute");             // the dispatcher knows it, the list not
    TMyInterface designer = Command("system", "adminmenusets", "execute");
    TMyInterface odd = Command("system", "calculator", "run");            // a command the list does not offer
    // With no object and no command there is nothing to look up, so the list checks below pass on
    // their isEmpty part.
    TMyInterface kindless = Command("", "", "");
    TMyInterface hidden = Command("system", "setup", "execute");
    // Visibility, image and shortcut are not part of the Execute page, but they too must survive
    // an OK without changes.
    hidden.Visible = false;
    hidden.Image = 27;
    hidden.Shortcut = "Ctrl+Shift+Q";
    for (const TMyInterface& it : {list, report, launcher, test, designer, odd, kindless, hidden}) {
        TAdminMenuModel m = Model();
        m.Start(it, ItemTreeKind::Menu, false, false);
        TMyInterface out;
        QString complaint;
        ASSERT_TRUE(m.Apply(m.Initial(), out, complaint));
        EXPECT_TRUE(SameStoredItem(out, it)) << InterfaceItemToText(out, ItemDialect::MenuSet).toStdString();
        // The stored values are among the lists, so the dialog shows them.
        EXPECT_TRUE(it.Object.isEmpty() || m.Objects(it.IdObject).Values.contains(m.Initial().Object))
            << it.Object.toStdString();
        // Compared in lower case because the dialog may take the list's spelling, "accounts" for a
        // stored "Accounts".
        EXPECT_EQ(m.Initial().Object.toLower(), it.Object.toLower());
        EXPECT_TRUE(it.Command.isEmpty() || m.Commands(it.IdObject).Values.contains(m.Initial().Command))
            << it.Command.toStdString();
    }
}

// Each case starts from the dialog's initial values, applies one user's edits and checks the item
// that Apply writes. All are plain menu items, without children and not separators, so the Execute
// page is in force.
TEST(AdminMenuModel, OkWritesTheChoiceBack) {
    struct Case {
        const char* what;
        TMyInterface item;
        std::function<void(TMenuDialogValues&)> edit;
        std::function<void(const TMyInterface&)> check;
    } cases[] = {
        {"launcher window: no command",
         Command("system", "calculator", "execute"),
         [](TMenuDialogValues& v) {
             v.Kind = "interface";
             v.Object = "formi_1";
             v.Command = "";
         },
         [](const TMyInterface& it) {
             EXPECT_EQ(it.IdObject, "interface");
             EXPECT_EQ(it.Command, "");
             // The empty command is still written out as a key with an empty value, not left out
             // of the text.
             EXPECT_TRUE(InterfaceItemToText(it, ItemDialect::MenuSet).contains("\"command\":\"\""));
         }},
        {"accounts with the current row: code",
         Command("system", "calculator", "execute"),
         [](TMenuDialogValues& v) {
             v.Kind = "file";
             v.Object = "accounts";
             v.Command = "list";
             // The chosen view ends up in the item's Id, so "debt" here is checked as Id below.
             v.Param = "debt";
             v.Query = "`saldo`>0";
             v.Dialog = "date";
             v.CurrentItem = true;
         },
         [](const TMyInterface& it) {
             // The current row's key depends on the table: "code" for accounts, "id" for houses
             // and for the report in the cases below.
             EXPECT_EQ(it.Key, "code");
             EXPECT_EQ(it.Id, "debt");
             EXPECT_EQ(it.Query, "`saldo`>0");
             EXPECT_EQ(it.Dialog, "");  // a dialog only for reports
         }},
        {"another table with the current row: id",
         Command("system", "calculator", "execute"),
         [](TMenuDialogValues& v) {
             v.Kind = "file";
             v.Object = "houses";
             v.Command = "edit";
             v.Query = "ignored";
             v.CurrentItem = true;
         },
         [](const TMyInterface& it) {
             EXPECT_EQ(it.Key, "id");
             EXPECT_EQ(it.Query, "");  // a condition only for lists
         }},
        {"report with a period dialog",
         Command("system", "calculator", "execute"),
         [](TMenuDialogValues& v) {
             v.Kind = "report";
             v.Object = "oborot";
             v.Command = "execute";
             v.Dialog = "date";
             v.CurrentItem = true;
         },
         [](const TMyInterface& it) {
             EXPECT_EQ(it.Dialog, "date");
             EXPECT_EQ(it.Key, "id");
         }},
        {"no current row: no key",
         Command("file", "accounts", "list"),
         [](TMenuDialogValues& v) { v.CurrentItem = false; },
         [](const TMyInterface& it) { EXPECT_EQ(it.Key, ""); }},
        {"the clear button: no icon written",
         [] {
             // Command has no image parameter, so a lambda called on the spot prepares the item
             // with an icon for the case to clear.
             TMyInterface it = Command("system", "setup", "execute");
             it.Image = 27;
             return it;
         }(),
         [](TMenuDialogValues& v) { v.Image = -1; },
         [](const TMyInterface& it) {
             // An Image of -1 means no icon, and the text form then has no image entry at all.
             EXPECT_EQ(it.Image, -1);
             EXPECT_FALSE(InterfaceItemToText(it, ItemDialect::MenuSet).contains("image"));
         }},
        {"common page",
         Command("system", "setup", "execute"),
         [](TMenuDialogValues& v) {
             v.Name = "mSetup2";
             // The double quotes inside the caption become single ones in the text form, where
             // double quotes enclose the values.
             v.Caption = "Настройки \"программы\"";
             v.Hint = "подсказка";
             v.Shortcut = "Ctrl+F5";
             v.Enabled = false;
             v.Visible = false;
             v.UseCaption = true;  // a menu item has no use for it
             v.Style = "DropDown";
         },
         [](const TMyInterface& it) {
             EXPECT_EQ(it.Name, "mSetup2");
             EXPECT_EQ(it.Shortcut, "Ctrl+F5");
             EXPECT_FALSE(it.Enabled);
             EXPECT_FALSE(it.Visible);
             EXPECT_FALSE(it.UseCaption);
             // The dialog shows "DropDown" for a menu item, but choosing it must leave the stored
             // style empty.
             EXPECT_EQ(it.Style, "");
             EXPECT_TRUE(InterfaceItemToText(it, ItemDialect::MenuSet).contains("\"Настройки 'программы'\""));
         }},
    };
    for (Case& c : cases) {
        TAdminMenuModel m = Model();
        m.Start(c.item, ItemTreeKind::Menu, false, false);
        TMenuDialogValues v = m.Initial();
        c.edit(v);
        TMyInterface out;
        QString complaint;
        ASSERT_TRUE(m.Apply(v, out, complaint)) << c.what;
        // The check functions do not print the case name, so the trace adds it to their failures.
        SCOPED_TRACE(c.what);
        c.check(out);
    }
}

TEST(AdminMenuModel, GroupsAndSeparatorsKeepWhatTheyDoNotShowAndNamesAreChecked) {
    TAdminMenuModel m = Model();
    TMyInterface group = Command("system", "calculator", "execute");
    // The last argument says the item has children, which disables the Execute page. The edits to
    // Kind and Object below must then be ignored.
    m.Start(group, ItemTreeKind::Menu, false, true);
    TMenuDialogValues v = m.Initial();
    v.Kind = "file";
    v.Object = "houses";
    TMyInterface out;
    QString complaint;
    ASSERT_TRUE(m.Apply(v, out, complaint));
    EXPECT_EQ(out.IdObject, "system");  // the page was disabled

    TMyInterface sep = Command("", "", "");
    sep.Name = "Separator";
    sep.Caption = "-";
    m.Start(sep, ItemTreeKind::Menu, true, false);
    // The same model is started again for another item, so the values must be read anew; v still
    // holds those of the group.
    v = m.Initial();
    v.Caption = "changed";
    ASSERT_TRUE(m.Apply(v, out, complaint));
    EXPECT_EQ(out.Caption, "-");

    // The check returns an empty string for a name that may be used and a complaint otherwise.
    // Apply then fails and passes that text to the caller.
    m.CheckName = [](const QString& name) { return name == "taken" ? QString("AlreadyExists") : QString(); };
    m.Start(Command("system", "setup", "execute"), ItemTreeKind::Menu, false, false);
    v = m.Initial();
    v.Name = "taken";
    EXPECT_FALSE(m.Apply(v, out, complaint));
    EXPECT_EQ(complaint, "AlreadyExists");
}

}  // namespace

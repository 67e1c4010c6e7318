// The main window's menus and toolbars built from the menu set of a fresh information base, their clicks, and the
// icon sets; pictures of the menus are saved for a look.
#include "shell/command_runner.h"
#include "shell/main_window.h"
#include "shell/program_icons.h"
#include "shell/menu_style.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include "common/captions.h"
#include "database/command_lists.h"
#include "database/dmform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

class MainInterfaceTest : public ::testing::Test {
protected:
    MainInterfaceTest() : dm(form) {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        form.SetLanguage("rus");
        form.Factory = &factory;
        for (const char* name : {"enterpay", "setup", "calculator", "list"})
            factory.Register(name, [this, name](const QVariantMap&) {
                opened << name;
                return true;
            });
        form.SetSetting("other.menustyle", 1);
        form.SetSetting("view.ico.mainpanel", 16);
        form.LoadRights(1);
    }
    ~MainInterfaceTest() override {
        SetShell(nullptr);
        ClearCaptions();
    }

    void LoadIcons() {
        QByteArray ico16, ico24, ico32;
        dm.InitIcon("Ico16", ico16);
        dm.InitIcon("Ico24", ico24);
        dm.InitIcon("Ico32", ico32);
        form.SetIconSets(ico16, ico24, ico32);
    }

    QStringList MenuTitles() const {
        QStringList out;
        for (QAction* a : form.menuBar()->actions()) out << a->text();
        return out;
    }
    // The menu of the menu bar with the caption, as the user picks it.
    QMenu* BarMenu(const QString& title) const {
        for (QAction* a : form.menuBar()->actions())
            if (a->text() == title) return a->menu();
        return nullptr;
    }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    WindowFactory factory;
    QStringList opened;
    TForm1 form;
    TDMform dm;
};

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(MainInterfaceTest, TheShippedMenuSetBuildsRussianMenusAndAToolbarThatRunCommands) {
    LoadIcons();
    form.BuildInterface(1);
    EXPECT_EQ(MenuTitles(), QStringList({"Справочники", "Документы", "Расчеты", "Отчеты", "Сервис", "Администрирование",
                                         "Окно", "Справка"}));
    ASSERT_EQ(form.ToolBarNames(), QStringList({"MainPanel"}));
    // Menus, toolbars, their entries and buttons are found by the names the menu set gives them.
    auto* bar = form.findChild<QToolBar*>("MainPanel");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));

    // A menu entry with its caption, icon and shortcut runs its command.
    auto* pay = form.findChild<QAction*>("mEnterPay");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->text(), "Ввод оплаты");
    EXPECT_FALSE(pay->icon().isNull());
    EXPECT_EQ(pay->shortcut(), QKeySequence("Ctrl+P"));
    pay->trigger();
    EXPECT_EQ(opened, QStringList({"enterpay"}));
    EXPECT_EQ(form.CurrentCommand.ObjectAlias, "enterpay");

    // A toolbar button runs its command; the entries of its drop-down menu run theirs.
    auto* setup = bar->findChild<QToolButton*>("bService");
    ASSERT_TRUE(setup && setup->menu());
    EXPECT_EQ(setup->menu()->objectName(), "Popup_bService");
    EXPECT_EQ(setup->popupMode(), QToolButton::InstantPopup);  // it runs nothing itself
    setup->menu()->actions().at(1)->trigger();
    auto* payButton = bar->findChild<QToolButton*>("bEnterPay");
    ASSERT_TRUE(payButton);
    EXPECT_EQ(payButton->toolTip(), "Ввод оплаты");
    payButton->click();
    EXPECT_EQ(opened, QStringList({"enterpay", "calculator", "enterpay"}));
    opened.clear();

    // The accounts list opens the list window with its shipped view; an administration command for a user of
    // level 2 says why not.
    form.findChild<QAction*>("mAccounts")->trigger();
    EXPECT_EQ(opened, QStringList({"list"}));
    form.Level = 2;
    form.findChild<QAction*>("mAdminDb")->trigger();
    EXPECT_EQ(rec.Texts(), QStringList({"Эта команда доступна только администраторам"}));
    rec.Clear();
    form.findChild<QAction*>("mBarCode")->trigger();  // a window nobody has registered yet
    EXPECT_EQ(rec.Texts(), QStringList({"Недоступно в этой версии: barcode"}));

    // Other windows run menu commands through the main window, under the same rights.
    rec.Clear();
    opened.clear();
    RunMenuCommand(TMenuCommand::System("setup"));
    form.Rights = {};
    TAccess noHouses;
    noHouses.Table = "houses";
    form.Rights << noHouses;
    RunMenuCommand(TMenuCommand::List("houses"));
    EXPECT_EQ(opened, QStringList({"setup"}));
    EXPECT_EQ(rec.Texts(), QStringList({"Нет прав доступа к этой таблице!!!"}));
    form.LoadRights(1);
    rec.Clear();
    opened.clear();

    // Pictures: the window with its toolbar, each menu opened, and the drop-down menu.
    form.resize(1100, 500);
    form.show();
    Settle();
    ASSERT_TRUE(form.grab().save(QDir::temp().filePath("main_menus.png")));
    int n = 0;
    for (const QString& name : form.BuiltMenuNames()) {
        auto* menu = form.findChild<QMenu*>(name);
        ASSERT_TRUE(menu) << name.toStdString();
        menu->popup(QPoint(10, 10));
        Settle();
        EXPECT_TRUE(dynamic_cast<TMenuStyle*>(menu->style()));
        ASSERT_TRUE(menu->grab().save(QDir::temp().filePath(QString("main_menu_%1.png").arg(n++))));
        menu->hide();
    }
    setup->menu()->popup(QPoint(10, 10));
    Settle();
    ASSERT_TRUE(setup->menu()->grab().save(QDir::temp().filePath("main_menu_dropdown.png")));
    setup->menu()->hide();
    QMenu* help = BarMenu("Справка");
    ASSERT_TRUE(help);
    help->popup(QPoint(10, 10));
    Settle();
    ASSERT_TRUE(help->grab().save(QDir::temp().filePath("main_menu_help.png")));
    help->hide();

    // Built again without the drawn look and with big icons: the old menus and toolbars go.
    form.SetSetting("other.menustyle", 0);
    form.SetSetting("view.ico.mainpanel", 24);
    form.BuildInterface(1);
    Settle();
    EXPECT_EQ(MenuTitles().size(), 8);
    ASSERT_EQ(form.ToolBarNames(), QStringList({"MainPanel"}));
    EXPECT_EQ(form.findChild<QToolBar*>("MainPanel")->iconSize(), QSize(24, 24));
    EXPECT_FALSE(dynamic_cast<TMenuStyle*>(form.findChild<QMenu*>(form.BuiltMenuNames().first())->style()));
    ASSERT_TRUE(form.grab().save(QDir::temp().filePath("main_menus_plain24.png")));
}

TEST_F(MainInterfaceTest, AMenuSetWithoutARowLeavesTheFixedMenusAndAForeignIconSetIsReplaced) {
    db.Conn().Execute("update `ico` set `ico`='GIF89a older image list' where `alias`='Ico16'");
    db.Conn().Commit();
    LoadIcons();
    EXPECT_EQ(rec.Texts(), QStringList({"Набор иконок в базе данных сохранен в формате старой версии программы; "
                                        "используются встроенные иконки"}));
    EXPECT_FALSE(form.Icon(0, 16).isNull());  // the built-in set
    EXPECT_FALSE(form.Icon(96, 24).isNull());
    EXPECT_TRUE(form.Icon(98, 16).isNull());

    form.BuildInterface(42);
    EXPECT_EQ(MenuTitles(), QStringList({"Окно", "Справка"}));
    EXPECT_TRUE(form.ToolBarNames().isEmpty());
    EXPECT_TRUE(form.BuiltMenuNames().isEmpty());
    QMenu* help = BarMenu("Справка");
    ASSERT_TRUE(help);
    ASSERT_GE(help->actions().size(), 7);
    EXPECT_EQ(help->actions().at(0)->text(), "Справка");
    EXPECT_EQ(help->actions().at(1)->text(), "С чего начать");
    EXPECT_TRUE(help->actions().at(2)->isSeparator());
}

// A picture in the form a pixmap keeps it: premultiplied. Taking it back to straight ARGB may move a semi-transparent
// pixel by a step, and which pixels move depends on the processor's conversion code, so pictures are compared here.
namespace {
QImage Kept(const QImage& picture) { return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied); }
}  // namespace

// The 32-pixel icons are a set of their own, drawn at 32 (the base's "Ico32" strip, else the built-in one), not the
// 24-pixel pictures scaled up; a strip with a faint veil, whose pixels do not survive the return from the kept
// form, compares equal all the same.
TEST_F(MainInterfaceTest, TheThirtyTwoPixelIconsAreDrawnAtThirtyTwo) {
    QByteArray ico32;
    ASSERT_GT(dm.InitIcon("Ico32", ico32), 0);
    QImage strip;
    ASSERT_TRUE(strip.loadFromData(ico32));
    ASSERT_EQ(strip.height(), 32);

    // The veil: each icon's top row 0x061060e0, which comes back from the premultiplied form as about 0x060055d4.
    QImage veiled = strip.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < veiled.width(); ++x) veiled.setPixel(x, 0, qRgba(0x10, 0x60, 0xe0, 6));
    const QImage veiledIcon = veiled.copy(0, 0, 32, 32);
    ASSERT_NE(QPixmap::fromImage(veiledIcon).toImage().convertToFormat(QImage::Format_ARGB32), veiledIcon);
    QByteArray veiledPng;
    QBuffer buffer(&veiledPng);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && veiled.save(&buffer, "PNG"));

    enum class Set { FromBase, BuiltIn, Veiled };
    for (const Set set : {Set::FromBase, Set::BuiltIn, Set::Veiled}) {
        const char* name = set == Set::FromBase ? " from the base" : set == Set::BuiltIn ? " built in" : " veiled";
        if (set == Set::FromBase) LoadIcons();
        else if (set == Set::BuiltIn) form.SetIconSets({}, {}, {});  // no sets in the base: the built-in ones
        else form.SetIconSets({}, {}, veiledPng);
        const QImage& expected = set == Set::Veiled ? veiled : strip;
        int drawn = 0, differ = 0;
        for (int i = 0; i * 32 < expected.width(); ++i) {
            const QImage own = Kept(expected.copy(i * 32, 0, 32, 32));
            QImage blank(own.size(), own.format());
            blank.fill(Qt::transparent);
            if (own == blank) continue;  // a position without an icon
            const QImage shown = Kept(ProgramIcon(i, 32).toImage());
            ASSERT_EQ(shown.size(), QSize(32, 32)) << i;
            EXPECT_EQ(shown, own) << i << name;
            const QImage scaled = Kept(ProgramIcon(i, 24).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage());
            ++drawn;
            differ += scaled != shown;
        }
        EXPECT_GT(drawn, 50) << name;
        EXPECT_EQ(differ, drawn) << name;
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}

#include "shell/desktop_alert.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include "database/dmform.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QUrl>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// A main window on its own, installed as the shell, with a fixed screen width and a registry in a scratch file.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const QString ini = dir.filePath("registry.ini");
        form.Registry = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    }
    ~MainWindowTest() override { SetShell(nullptr); }

    // A work window with two edits and a default button, opened in the work area.
    TWorkWindow* Open(const QString& name, const QString& caption) {
        auto* w = new TWorkWindow(name, "mvq" + name.toLower() + ".htm");
        w->setWindowTitle(caption);
        auto* layout = new QVBoxLayout(w);
        auto* first = new QLineEdit(w);
        first->setObjectName("First");
        layout->addWidget(first);
        auto* second = new QLineEdit(w);
        second->setObjectName("Second");
        layout->addWidget(second);
        auto* ok = new QPushButton("Ok", w);
        ok->setObjectName("Ok");
        layout->addWidget(ok);
        w->SetDefaultButton(ok);
        w->ShowInMain();
        return w;
    }

    QTemporaryDir dir;
    ScopedMessageRecorder rec;
    TForm1 form;
};

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(MainWindowTest, TabWidthsFollowTheNumberOfWindowsOnTheScreen) {
    struct Case {
        int windows;
        int width;
    };
    // 1920 / 5 for up to four tabs, / 7 for five to nine, / 9, / 11, / 13 from twenty on.
    const Case cases[] = {{1, 384}, {4, 384}, {5, 274}, {9, 274}, {10, 213}, {15, 174}, {20, 147}};
    int open = 0;
    for (const Case& c : cases) {
        while (open < c.windows) Open(QString("FormW%1").arg(open++), "Окно");
        EXPECT_EQ(form.TabCount(), c.windows);
        EXPECT_EQ(form.TabSize().width(), c.width) << c.windows << " windows";
    }
    // With vertical text the tabs run along the strip: their height is half the base width.
    form.SetTabShow(2, true, 0, 0);
    EXPECT_EQ(form.TabSize().height(), 147 / 2);
    EXPECT_EQ(form.TabPanelWidth(), 35);
}

TEST_F(MainWindowTest, WindowsGetATabWhenOpenedAndLoseItWhenClosed) {
    TWorkWindow* a = Open("FormA", "Лицевые счета");
    QPointer<TWorkWindow> b = Open("FormB", "Оплаты");
    ASSERT_EQ(form.TabCount(), 2);
    EXPECT_EQ(form.TabText(0), "Лицевые счета");
    EXPECT_EQ(form.TabWindow(1), b.data());
    EXPECT_EQ(form.CurrentTab(), 1);  // the window opened last is active
    EXPECT_EQ(form.HelpTopic(), "mvqformb.htm");

    form.ClickTab(0);  // choosing a tab brings its window forward
    EXPECT_EQ(form.ActiveFrame(), form.FrameOf(a));
    EXPECT_EQ(form.HelpTopic(), "mvqforma.htm");

    // A window renames its own tab through the shell services; a widget without a tab changes nothing.
    static_cast<ShellServices&>(form).SetChildCaption(b, "Оплаты за март");
    EXPECT_EQ(form.TabText(1), "Оплаты за март");
    EXPECT_EQ(form.TabHint(1), "Оплаты за март");
    QWidget loose;
    form.SetChildCaption(&loose, "x");
    EXPECT_EQ(form.TabText(0), "Лицевые счета");

    b->CloseWindow();
    Settle();
    EXPECT_TRUE(b.isNull());
    ASSERT_EQ(form.TabCount(), 1);
    EXPECT_EQ(form.Frames().size(), 1);

    // Closing the last window leaves the strip in the button-face colour.
    form.SelectedColor = QColor(0x33, 0x99, 0xFF);
    form.FitTabs();
    EXPECT_EQ(form.TabStripColor(), QColor(0x33, 0x99, 0xFF));
    form.ActionCloseAllExecute();
    Settle();
    EXPECT_EQ(form.TabCount(), 0);
    EXPECT_EQ(form.TabStripColor(), form.palette().color(QPalette::Button));
    EXPECT_EQ(form.HelpTopic(), "mvqmain.htm");  // F1 with no window open shows the main window's page
}

// With the windows maximised, a small window (a record editor of absolute layout) opens maximised over the whole
// area too, and closing it brings back the window used before it rather than the first one opened.
TEST_F(MainWindowTest, ASmallWindowOverMaximisedOnesTakesTheAreaAndClosingReturnsToThePreviousOne) {
    form.resize(1000, 700);
    form.show();
    Open("FormStart", "Быстрый старт");
    TWorkWindow* list = Open("FormList", "Лицевые счета");
    form.FrameOf(list)->showMaximized();
    Settle();
    auto* editor = new TWorkWindow("FormEdit", "mvqedit.htm");
    editor->setWindowTitle("Лицевые счета Федоров");
    new QLineEdit(editor);
    editor->resize(300, 200);
    editor->ShowInMain();
    Settle();
    QMdiSubWindow* frame = form.FrameOf(editor);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->size(), form.WorkAreaSize());
    editor->CloseWindow();
    Settle();
    ASSERT_TRUE(form.ActiveFrame());
    EXPECT_EQ(form.ActiveFrame()->widget(), list);
}

TEST_F(MainWindowTest, AnOpenWindowIsFoundOnlyByItsWholeNameInCapitals) {
    Open("FormSetting", "Настройки");
    EXPECT_FALSE(form.ChildActive("FORMSET"));  // a longer name that begins with the letters does not match
    Open("FormSet", "Набор");
    Open("FormOther", "Другое");
    EXPECT_TRUE(form.ChildActive("FORMSET"));
    EXPECT_EQ(form.ActiveFrame()->widget()->objectName(), "FormSet");
    EXPECT_FALSE(form.ChildActive("FormSet"));  // the name asked for is given in capitals

    form.FrameOf(form.WorkWindows()[0])->showMinimized();
    EXPECT_TRUE(form.ChildActive("FORMSETTING"));
    EXPECT_FALSE(form.FrameOf(form.WorkWindows()[0])->isMinimized());  // brought back to normal

    form.CloseAllWindows("FormSet");
    Settle();
    ASSERT_EQ(form.WorkWindows().size(), 1);
    EXPECT_EQ(form.WorkWindows()[0]->objectName(), "FormSet");
}

TEST_F(MainWindowTest, WorkWindowKeysCloseMoveOnAndPressTheDefaultButton) {
    form.show();
    TWorkWindow* w = Open("FormKeys", "Клавиши");
    // The controls of the work window Open() builds, as a designed form names them.
    auto* first = w->findChild<QLineEdit*>("First");
    auto* second = w->findChild<QLineEdit*>("Second");
    auto* ok = w->findChild<QPushButton*>("Ok");
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(first, &enter);
    EXPECT_EQ(QApplication::focusWidget(), second);  // Enter moves to the next control
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(second, &ctrlEnter);
    EXPECT_EQ(pressed, 1);  // Ctrl+Enter presses the default button

    QPointer<TWorkWindow> guard = w;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(second, &esc);
    Settle();
    EXPECT_TRUE(guard.isNull());  // Esc closes the window
    EXPECT_EQ(form.TabCount(), 0);
}

TEST_F(MainWindowTest, TheLockHidesAndRestoresOnlyTheStayOnTopFormsThatWereShown) {
    form.show();
    QWidget shown(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QWidget hidden(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QWidget ordinary;
    shown.show();
    ordinary.show();
    bool ran = false;
    form.RunLockWindow = [&] {
        ran = true;
        EXPECT_TRUE(form.Locked);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(shown.isVisible());
        EXPECT_TRUE(ordinary.isVisible());  // only stay-on-top forms are hidden
    };
    form.ActionLockExecute();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(form.Locked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(hidden.isVisible());  // a form that was hidden before the lock stays hidden
}

TEST_F(MainWindowTest, TheWindowMenuAndTheTabMenuFollowTheOpenWindows) {
    EXPECT_FALSE(form.CloseAllEnabled());
    EXPECT_EQ(form.TabMenuEnabled(), QList<bool>({false, false, false, false}));

    Open("FormMenu", "Меню");
    EXPECT_TRUE(form.CloseAllEnabled());
    const QList<bool> items = form.TabMenuEnabled();  // restore, minimise, maximise, close
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], form.ActiveFrame()->isMinimized() || form.ActiveFrame()->isMaximized());
    EXPECT_TRUE(items[3]);
}

TEST_F(MainWindowTest, AWindowNobodyRegisteredSaysItIsNotAvailable) {
    WindowFactory factory;
    int opened = 0;
    factory.Register("EnterPay", [&](const QVariantMap& args) {
        opened += args.value("count", 1).toInt();
        return true;
    });
    EXPECT_TRUE(factory.Open("enterpay", {{"count", 2}}));
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(factory.Open("closemonth"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "NotAvailableInVersion: closemonth");
}

TEST_F(MainWindowTest, CaptionStatusBarRegistryAndAlert) {
    TDMform dm(form);  // the session whose working month the caption shows
    form.AttachDataModule(&dm);
    struct Detach {
        TForm1& f;
        ~Detach() { f.AttachDataModule(nullptr); }
    } detach{form};
    dm.SetWorkDate(tdt::EncodeDate(2026, 3, 1));
    form.OrganisationName = "ТСЖ Берёзка";
    form.ComputerName = "kassa1";
    form.VersionText = "15.5.0";
    dm.SetConnectionIdentity("127.0.0.1", 3306, "brelvik");
    form.ViewDateRas();
    EXPECT_EQ(form.windowTitle(), "NamePGM - март 2026 yearwhen");
    using Pane = TForm1::StatusPane;
    EXPECT_EQ(form.StatusText(Pane::Month), "2026-03");
    EXPECT_EQ(form.StatusText(Pane::Database), "127.0.0.1:3306, brelvik");
    EXPECT_EQ(form.StatusText(Pane::User), "NotDefined");  // no user text yet
    EXPECT_EQ(form.StatusWidth(Pane::Organisation), 200);  // at least 200 wide
    EXPECT_EQ(form.StatusText(Pane::Version), "Version 15.5.0");

    EXPECT_EQ(form.ReadReestr("TalvexMvq4", "\\Software\\TalvexSQL"), "none");  // no key yet
    form.WriteReestr("TalvexMvq4", "10,20,800,600");
    EXPECT_EQ(form.ReadReestr("TalvexMvq4", "\\Software\\TalvexSQL"), "10,20,800,600");
    EXPECT_EQ(form.ReadReestr("TalvexMvq4", "\\Software\\Other"), "none");

    // The alert shown last: the one visible alert (a closed one is hidden until it is deleted).
    const auto shownAlert = [] {
        TDesktopAlert* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TDesktopAlert*>(w); a && a->isVisible()) shown = a;
        return QPointer<TDesktopAlert>(shown);
    };
    form.ShowAlert("Записей: 12", "", 0);
    QPointer<TDesktopAlert> alert = shownAlert();
    ASSERT_FALSE(alert.isNull());
    EXPECT_EQ(alert->Header(), "Информация");
    EXPECT_EQ(alert->Text(), "\n\rЗаписей: 12");
    EXPECT_EQ(alert->height(), 100);
    EXPECT_EQ(TDesktopAlert::Placement(QRect(0, 0, 1920, 1040), QSize(320, 100)), QRect(1592, 932, 320, 100));
    alert->close();
    form.ShowAlert("x", "Внимание", 160);
    QPointer<TDesktopAlert> tall = shownAlert();
    ASSERT_FALSE(tall.isNull());
    EXPECT_EQ(tall->height(), 160);
    EXPECT_EQ(tall->Header(), "Внимание");
    tall->close();
    // A long header wraps: the alert keeps its width and stays inside the screen.
    form.ShowAlert("Код 12", "Запись удалена \"Справочник лицевых счетов с длинным наименованием таблицы\"", 0);
    QPointer<TDesktopAlert> wide = shownAlert();
    ASSERT_FALSE(wide.isNull());
    EXPECT_EQ(wide->width(), 320);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(wide->geometry()));
    wide->close();
}

// A window opens at its contents' size with a usable floor, a small dialog at the size it set, and a window opened
// while the active one is maximized is maximized over the whole area.
TEST_F(MainWindowTest, OpeningSizesOfWorkWindows) {
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    const QSize area = form.WorkAreaSize();
    TWorkWindow* plain = Open("FormPlain", "Окно");
    const QSize plainFrame = form.FrameOf(plain)->size();
    EXPECT_GE(plainFrame.width(), 560);
    EXPECT_GE(plainFrame.height(), 380);

    auto* small = new TWorkWindow("FormSmall", "mvqsmall.htm");
    small->setWindowTitle("Папка");
    (new QVBoxLayout(small))->addWidget(new QLineEdit(small));
    small->resize(300, 120);
    small->ShowInMain();
    QMdiSubWindow* smallFrame = form.FrameOf(small);
    EXPECT_LT(smallFrame->width(), 400);
    EXPECT_LT(smallFrame->height(), 200);
    EXPECT_GE(small->width(), 300);
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(smallFrame->geometry()));

    // A window sized by its buttons grows until its grid's columns show whole; one whose columns need more than the
    // area takes the area's width and scrolls the rest.
    const auto gridWindow = [](const QString& name, int columns) {
        auto* w = new TWorkWindow(name, "mvqgrid.htm");
        auto* grid = new QTableView(w);
        auto* model = new QStandardItemModel(3, columns, grid);
        grid->setModel(model);
        for (int c = 0; c < columns; ++c) grid->setColumnWidth(c, 120);
        (new QVBoxLayout(w))->addWidget(grid);
        w->ShowInMain();
        QApplication::processEvents();
        return grid;
    };
    const QTableView* fits = gridWindow("FormSixColumns", 6);
    EXPECT_LE(fits->horizontalHeader()->length(), fits->viewport()->width());
    EXPECT_LT(form.FrameOf(fits->parentWidget())->width(), area.width());
    const QTableView* wide = gridWindow("FormTwentyColumns", 20);
    EXPECT_EQ(form.FrameOf(wide->parentWidget())->width(), area.width());
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(form.FrameOf(wide->parentWidget())->geometry()));

    form.FrameOf(plain)->showMaximized();
    form.ActivateFrame(form.FrameOf(plain));
    QApplication::processEvents();
    auto* next = new TWorkWindow("FormNext", "mvqnext.htm");
    next->resize(400, 200);
    next->ShowInMain();
    QApplication::processEvents();
    QMdiSubWindow* nextFrame = form.FrameOf(next);
    EXPECT_TRUE(nextFrame->isMaximized());
    EXPECT_EQ(nextFrame->size(), area);
    EXPECT_EQ(next->size(), nextFrame->contentsRect().size());
}

TEST_F(MainWindowTest, TheMainWindowWithTwoWorkWindowsIsDrawn) {
    TDMform dm(form);  // the session whose working month the caption shows
    form.AttachDataModule(&dm);
    struct Detach {
        TForm1& f;
        ~Detach() { f.AttachDataModule(nullptr); }
    } detach{form};
    dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
    form.OrganisationName = "ТСЖ Берёзка";
    form.SelectedColor = QColor(0xC8, 0xDC, 0xF0);
    form.ViewDateRas();
    Open("FormAccounts", "Лицевые счета");
    Open("FormPay", "Оплаты за декабрь");
    form.resize(1000, 600);
    form.show();
    QApplication::processEvents();
    const QString out = QDir::temp().filePath("main_window.png");
    ASSERT_TRUE(form.grab().save(out));
    for (int place : {0, 2, 3}) {
        form.SetTabShow(place, place == 3, 0, 0);
        QApplication::processEvents();
        ASSERT_TRUE(form.grab().save(QDir::temp().filePath(QString("main_window_tabs%1.png").arg(place))));
    }
}

// Captions come from the `language` rows of the open information base.
class CaptionsTest : public ::testing::Test {
protected:
    CaptionsTest() : dm(form) {
        SetShell(&form);
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        db.Conn().Execute("delete from `language`");
        db.Conn().Execute(
            "insert into `language` (`lang`, `item`, `name`) values ('rus', 'ListInfoDB', 'Список баз'), "
            "('RUS', 'Close', 'Закрыть'), ('eng', 'Close', 'Close it'), ('rus', 'Empty', ''), "
            "('rus', 'Quote''s', 'Кавычка')");
        db.Conn().Commit();
    }
    ~CaptionsTest() override { SetShell(nullptr); }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

TEST_F(CaptionsTest, KeysAreLookedUpWithoutAmpersandAndSuffixInTheCurrentLanguage) {
    form.SetLanguage("rus");
    struct Case {
        const char* item;
        const char* caption;
    };
    const Case cases[] = {
        {"ListInfoDB:", "Список баз:"},      // the suffix follows the translation
        {"ListInfoDB: ", "Список баз: "},
        {"&Close", "Закрыть"},               // "&" is removed; the language code compares without case
        {"Missing!!!", "Missing!!!"},        // no translation: the key with its suffix
        {"Empty.", "Empty."},                // an empty translation gives the key
        {"Quote's", "Кавычка"},              // the key is bound, so an apostrophe is no problem
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(form.GetLangItem(c.item), QString::fromUtf8(c.caption)) << c.item;
    EXPECT_EQ(form.GetLangItem("Close", "Given"), "Given");  // a default is returned untranslated
    form.SetLanguage("eng");
    EXPECT_EQ(form.GetLangItem("Close"), "Close it");        // the other language's row
    EXPECT_EQ(form.GetLangItem("ListInfoDB:"), "ListInfoDB:");
    EXPECT_TRUE(rec.boxes.empty());
}

// A box about a lost connection is worded after the connection is gone: the captions read before answer it.
TEST_F(CaptionsTest, CaptionsReadBeforeAreAtHandWhenTheConnectionIsLost) {
    form.SetLanguage("rus");
    EXPECT_EQ(form.GetLangItem("Close"), "Закрыть");  // looked up once, by itself
    dm.Conn().Disconnect();
    EXPECT_EQ(form.GetLangItem("Close"), "Закрыть");
    EXPECT_EQ(form.GetLangItem("ListInfoDB:"), "ListInfoDB:");  // never read: the key, and no try of the server
    ASSERT_TRUE(dm.UseDbase());
    form.PreloadCaptions();  // the start reads the whole language
    dm.Conn().Disconnect();
    EXPECT_EQ(form.GetLangItem("ListInfoDB:"), "Список баз:");
    EXPECT_EQ(form.GetLangItem("Missing!"), "Missing!");
    EXPECT_FALSE(dm.Conn().Connected());
    EXPECT_TRUE(rec.boxes.empty());
}

namespace {
// Takes the web addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};
}  // namespace

// The "site" command opens the address of the setting "about.site"; without one it says that none is set.
TEST_F(MainWindowTest, TheSiteCommandOpensTheSetAddressAndSaysWhenThereIsNone) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    form.RemoveSetting("about.site");
    form.ActionSiteExecute();
    EXPECT_TRUE(catcher.urls.isEmpty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "SiteNotSet");

    rec.Clear();
    struct Case {
        const char* setting;
        const char* opened;
    };
    for (const Case& c : {Case{"https://billing.example/help", "https://billing.example/help"},
                          Case{"  billing.example  ", "http://billing.example"}}) {  // no scheme: a web page
        catcher.urls.clear();
        form.SetSetting("about.site", QString::fromUtf8(c.setting));
        form.ActionSiteExecute();
        EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(c.opened)}) << c.setting;
    }
    EXPECT_TRUE(rec.boxes.empty());
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    form.RemoveSetting("about.site");
}

#include "main_window_test.moc"

// Qt's own texts (standard buttons, file dialogs) follow the program's language: Russian with "rus", English again
// with "eng".
TEST_F(MainWindowTest, QtsOwnButtonsFollowTheProgramsLanguage) {
    const auto cancelText = [] { return QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(); };
    form.SetLanguage("rus");
    EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Имя файла:"));
    form.SetLanguage("eng");
    EXPECT_EQ(cancelText(), "Cancel");
}

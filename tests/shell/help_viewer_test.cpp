#include "shell/help_viewer.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

TEST(Help, ExistingTopicOpensTheViewerAndAMissingOneSaysSo) {
    ScopedMessageRecorder rec;
    TextBrowserHelpViewer viewer;
    SetHelpViewer(&viewer);
    TChm chm("mvq.chm");
    EXPECT_TRUE(chm.ShowTopic("mvqmain.htm"));
    ASSERT_NE(viewer.Browser(), nullptr);
    EXPECT_TRUE(viewer.Browser()->isVisible());
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("Главное окно")));
    EXPECT_TRUE(rec.boxes.empty());
    chm.Close();
    EXPECT_FALSE(viewer.Browser()->isVisible());
    EXPECT_FALSE(chm.IsOpen());
    chm.Close();  // a second close does nothing
    EXPECT_FALSE(chm.ShowTopic("no_such_topic.htm"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("no_such_topic.htm"));
    SetHelpViewer(nullptr);
}

// The viewer has a contents page with a link to every topic of the help folder under its title; a link opens its
// topic, Back returns to the contents, and Esc closes the window.
TEST(Help, TheContentsPageListsEveryTopicAndEscClosesTheViewer) {
    ScopedMessageRecorder rec;
    TextBrowserHelpViewer viewer;
    SetHelpViewer(&viewer);
    TChm chm("mvq.chm");
    ASSERT_TRUE(chm.ShowTopic("mvqmain.htm"));
    const QString folder = QFileInfo(viewer.Browser()->source().toLocalFile()).absolutePath();
    const QStringList topics = QDir(folder).entryList({"*.htm"}, QDir::Files);
    ASSERT_GT(topics.size(), 10);

    viewer.ContentsButton()->click();
    QTextBrowser* browser = viewer.Browser();
    EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("Содержание")));
    const QString html = browser->toHtml();
    for (const QString& topic : topics) EXPECT_TRUE(html.contains("href=\"" + topic + "\"")) << topic.toStdString();
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Квартплата: главное окно")));  // a topic's title
    EXPECT_EQ(HelpContentsHtml(folder).count("<li>"), topics.size());
    viewer.Window()->resize(520, 420);
    viewer.Window()->grab().save(QStringLiteral(BILLING_BIN_DIR "/../pictures/help_contents.png"));

    browser->setSource(QUrl(QStringLiteral("mvqmain.htm")));  // a click on the topic's link
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Главное окно")));
    browser->backward();
    EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("Содержание")));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(browser, &esc);
    EXPECT_FALSE(viewer.Window()->isVisible());
    EXPECT_TRUE(rec.boxes.empty());
    SetHelpViewer(nullptr);
}

// The help window's place: over the window that asked, its frame inside the screen's available area, cut to the area
// on a small screen.
TEST(Help, TheWindowIsPlacedInsideTheAvailableArea) {
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* what;
        QRect available, owner;
        QSize wanted;
        QRect expected;
    } cases[] = {
        {"centred over the window that asked", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {760, 560}, {260, 232, 760, 560}},
        {"an owner low on the right: moved in", {0, 0, 1024, 768}, {600, 500, 400, 260}, {760, 560}, {260, 204, 760, 560}},
        {"no owner: the area's centre", {0, 24, 1024, 744}, {}, {760, 560}, {132, 116, 760, 560}},
        {"a small screen: cut to it", {0, 0, 640, 480}, {0, 0, 640, 480}, {760, 560}, {4, 30, 632, 446}},
    };
    for (const auto& c : cases) {
        const QRect place = HelpWindowPlace(c.available, c.owner, c.wanted, frame);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_TRUE(c.available.contains(place.marginsAdded(frame))) << c.what;
    }
}

// Beside a question box the help takes the side with the most room and never covers the box; over it only when no
// side holds a help of a useful size.
TEST(Help, BesideAQuestionBoxTheHelpLeavesTheBoxInSight) {
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* what;
        QRect available, box;
        QRect expected;
        bool beside;
    } cases[] = {
        {"a box in the middle: below it, as wide as wanted", {0, 0, 1024, 768}, {362, 324, 300, 120},
         {132, 474, 760, 290}, true},
        {"a box at the top left: below it, taller", {0, 0, 1024, 768}, {20, 80, 300, 110}, {4, 220, 760, 544}, true},
        {"a box on the left of a high screen: right of it", {0, 0, 1280, 1024}, {10, 100, 300, 900},
         {314, 270, 760, 560}, true},
        {"no side has room: over the box", {0, 0, 640, 480}, {220, 190, 200, 100}, {4, 30, 632, 446}, false},
    };
    for (const auto& c : cases) {
        const QRect place = HelpPlaceBeside(c.available, c.box, {760, 560}, frame);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_TRUE(c.available.contains(place.marginsAdded(frame))) << c.what;
        EXPECT_EQ(!place.marginsAdded(frame).intersects(c.box), c.beside) << c.what;
    }
}

// While a modal dialog is open the help belongs to it: a click on the help window and Esc in it reach it (the dialog
// blocks every other window), Esc closes the help and leaves the dialog open; the help is above the dialog. Without
// the dialog it belongs to the window that asked, and it never keeps the program running.
TEST(Help, AModalDialogDoesNotBlockItsHelpAndEscClosesTheHelpOnly) {
    ScopedMessageRecorder rec;
    TextBrowserHelpViewer viewer;
    SetHelpViewer(&viewer);
    QWidget main;
    main.resize(600, 400);
    main.show();
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    TChm chm("mvq.chm");
    ASSERT_TRUE(chm.ShowTopic("mvqmain.htm"));
    QWidget* help = viewer.Window();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(help->parentWidget(), &dialog);
    EXPECT_TRUE(help->isWindow());
    EXPECT_FALSE(help->testAttribute(Qt::WA_QuitOnClose));

    QTest::mouseClick(viewer.ContentsButton(), Qt::LeftButton);
    EXPECT_TRUE(viewer.Browser()->toPlainText().startsWith(QStringLiteral("Содержание")));
    QTest::keyClick(viewer.Browser(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(dialog.isVisible());

    // The dialog closed, the help asked from the main window belongs to it.
    dialog.close();
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(chm.ShowTopic("mvqeditn.htm#report"));
    EXPECT_EQ(viewer.Window()->parentWidget(), &main);
    EXPECT_EQ(viewer.Browser()->source().fragment(), QStringLiteral("report"));
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("Форма отчёта")));
    // The window it belongs to closes (here the program's last): so does the help.
    main.close();
    EXPECT_FALSE(viewer.Window() && viewer.Window()->isVisible());
    EXPECT_TRUE(rec.boxes.empty());
    SetHelpViewer(nullptr);
}

// A modal dialog opened while the help was the active window (its parent the help window) gets a help window of its
// own: the help never becomes its own child's child, and the dialog does not block it.
TEST(Help, ADialogOpenedOverTheHelpGetsAHelpWindowOfItsOwn) {
    ScopedMessageRecorder rec;
    TextBrowserHelpViewer viewer;
    SetHelpViewer(&viewer);
    TChm chm("mvq.chm");
    ASSERT_TRUE(chm.ShowTopic("mvqmain.htm"));
    QPointer<QWidget> first = viewer.Window();
    auto* dialog = new QDialog(first);  // deleted with the first help window
    dialog->setModal(true);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(chm.ShowTopic("mvqlist.htm"));
    ASSERT_NE(viewer.Window(), nullptr);
    EXPECT_NE(viewer.Window(), first.data());
    EXPECT_EQ(viewer.Window()->parentWidget(), dialog);
    EXPECT_TRUE(viewer.Window()->isVisible());
    dialog->close();
    EXPECT_FALSE(viewer.Window()->isVisible());
    SetHelpViewer(nullptr);
    delete first.data();
}

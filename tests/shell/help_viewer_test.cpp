#include "shell/help_viewer.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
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

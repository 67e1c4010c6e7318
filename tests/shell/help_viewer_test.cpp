#include "shell/help_viewer.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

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

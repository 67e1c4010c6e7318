/*
 * Checks the message and question helpers without opening real dialogs: a recorder keeps the kind,
 * buttons and text of each box and hands back the answers scripted for it. Captions for language
 * keys come from a shell object that the test installs globally.
 */
#include "support/recorders.h"
#include "common/messages.h"
#include "common/shell_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

TEST(Messages, EntryPointsShowTheirKindButtonsAndTexts) {
    ScopedMessageRecorder rec;
    MapShell shell;
    shell.Captions.insert("WrongNameID", QStringLiteral("Неверное имя"));
    SetShell(&shell);
    ShowError(nullptr, "");
    // With false an empty text stays empty and the box becomes Custom, instead of an Error with
    // the default text.
    ShowError(nullptr, "", false);
    ShowWarning(nullptr, "");
    ShowInfo(nullptr, "");
    ShowError(nullptr, "bad", true);
    ShowLangError(nullptr, "&WrongNameID", " !!!");
    // The shell is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    SetShell(nullptr);
    ASSERT_EQ(rec.boxes.size(), 6u);
    EXPECT_EQ(rec.Texts(), (QStringList{"Error !!!", "", "Warning !!!", "Information !!!", "bad",
                                        QStringLiteral("Неверное имя !!!")}));
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Custom);
    EXPECT_EQ(rec.boxes[2].kind, MsgDlgType::Warning);
    EXPECT_EQ(rec.boxes[3].kind, MsgDlgType::Information);
    for (const auto& b : rec.boxes) EXPECT_EQ(b.buttons, unsigned(mbOK));
}

TEST(Messages, QuestionsReturnTheScriptedAnswerAndShowPercentSignsAsTheyStand) {
    ScopedMessageRecorder rec;
    // Four answers serve five questions, which leaves the last one unanswered on purpose.
    rec.answers = {mrYes, mrNo, mrCancel, mrYes};
    EXPECT_TRUE(AskYesNo(nullptr, "100 %% paid?"));
    EXPECT_FALSE(AskYesNo(nullptr, "Rate 5 %d %s?"));
    EXPECT_EQ(AskYesNoCancel(nullptr, "Save?"), mrCancel);
    EXPECT_EQ(AskYesNoCancel(nullptr, "Save?"), mrYes);
    EXPECT_FALSE(AskYesNo(nullptr, "unanswered"));  // as Esc: No
    EXPECT_EQ(rec.boxes[0].text, "100 % paid?");
    EXPECT_EQ(rec.boxes[1].text, "Rate 5 %d %s?");
    EXPECT_EQ(rec.boxes[0].buttons, unsigned(mbYes | mbNo));
    EXPECT_EQ(rec.boxes[2].buttons, unsigned(mbYes | mbNo | mbCancel));
    EXPECT_EQ(rec.boxes[2].kind, MsgDlgType::Confirmation);
}

// The converter between stored shortcut texts and key sequences, and stored colours shown on screen.
#include "common/files_helpers.h"
#include "common/shortcut_text.h"

#include <QPalette>
#include <gtest/gtest.h>

TEST(ShortCutTexts, StoredNamesAndKeySequences) {
    struct Case {
        const char* text;
        QKeyCombination keys;
    };
    const Case cases[] = {
        {"Ctrl+S", QKeyCombination(Qt::ControlModifier, Qt::Key_S)},
        {"Shift+Ctrl+F5", QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_F5)},
        {"Alt+Del", QKeyCombination(Qt::AltModifier, Qt::Key_Delete)},
        {"Shift+Ctrl+Alt+Ins", QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_Insert)},
        {"F12", QKeyCombination(Qt::Key_F12)},
        {"F24", QKeyCombination(Qt::Key_F24)},
        {"Enter", QKeyCombination(Qt::Key_Return)},
        {"Esc", QKeyCombination(Qt::Key_Escape)},
        {"BkSp", QKeyCombination(Qt::Key_Backspace)},
        {"Ctrl+PgDn", QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown)},
        {"Ctrl+Space", QKeyCombination(Qt::ControlModifier, Qt::Key_Space)},
        {"Ctrl+0", QKeyCombination(Qt::ControlModifier, Qt::Key_0)},
        {"Ctrl+-", QKeyCombination(Qt::ControlModifier, Qt::Key_Minus)},
        {"Ctrl+Num +", QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)},
        {"Alt+Num -", QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Minus)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCutTextToKeys(c.text), QKeySequence(c.keys));
        EXPECT_EQ(KeysToShortCutText(QKeySequence(c.keys)), c.text);
    }
    // Prefixes in any order and any case are read; the stored order is Shift, Ctrl, Alt.
    EXPECT_EQ(ShortCutTextToKeys("alt+CTRL+n"), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N)));
    EXPECT_EQ(KeysToShortCutText(ShortCutTextToKeys("alt+CTRL+n")), "Ctrl+Alt+N");
    // Keys that arrive under another code.
    EXPECT_EQ(KeysToShortCutText(QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab))), "Shift+Tab");
    EXPECT_EQ(KeysToShortCutText(QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter))), "Enter");
    // No stored name: nothing to write.
    EXPECT_EQ(KeysToShortCutText(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_A))), "");
    EXPECT_EQ(KeysToShortCutText(QKeySequence(Qt::Key_VolumeUp)), "");
    EXPECT_EQ(KeysToShortCutText(QKeySequence()), "");
}

TEST(ShortCutTexts, UnknownTextsAreKeptVerbatim) {
    for (const char* unknown : {"Ctrl+", "Strg+S", "Ctrl+Ö", "Num Lock", ""}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(IsKnownShortCutText(unknown));
        EXPECT_TRUE(ShortCutTextToKeys(unknown).isEmpty());
        // Nothing edited (the editor shows no combination): the text goes back as it was.
        EXPECT_EQ(ShortCutTextAfterEdit(unknown, QKeySequence()), unknown);
    }
    // A known text spelt differently is kept while it still means the edited keys.
    EXPECT_EQ(ShortCutTextAfterEdit("ctrl+s", ShortCutTextToKeys("ctrl+s")), "ctrl+s");
    EXPECT_EQ(ShortCutTextAfterEdit("ctrl+s", QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_D))), "Ctrl+D");
    EXPECT_EQ(ShortCutTextAfterEdit("Strg+S", QKeySequence(Qt::Key_F2)), "F2");
    EXPECT_EQ(ShortCutTextAfterEdit("Ctrl+S", QKeySequence()), "");
}

TEST(StoredColours, ShownThroughThePaletteAndNeverConverted) {
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(250, 251, 252));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(9, 9, 9));
    EXPECT_EQ(TColorToDisplayColor(-2147483640, palette), QColor(1, 2, 3));     // window text
    EXPECT_EQ(TColorToDisplayColor(-2147483643, palette), QColor(250, 251, 252));  // window
    EXPECT_EQ(TColorToDisplayColor(-2147483633, palette), QColor(9, 9, 9));     // button face
    EXPECT_EQ(TColorToDisplayColor(0x0000FF, palette), QColor(255, 0, 0));      // red in the low byte
    EXPECT_FALSE(TColorToDisplayColor(-5, palette).isValid());                  // no colour of the system
}

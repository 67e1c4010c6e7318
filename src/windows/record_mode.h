// What an editor does with its record: makes a new one, makes a new one filled from a given one, or changes the
// given one. Editors are called with a letter ("n", "c", "e"; the administration window's designers say "k" for
// an edit); the letter is read once, where the editor takes its call, and the editor works on this mode.
#pragma once

#include <QString>

namespace editor {

enum class TRecordMode { New, Copy, Edit };

// The mode of a window's "Mode" argument, as menus, the administration window, the object browser and the
// designers' open dialogs write it: "n" a new object, "c" a copy of the given one, any other letter ("e", the
// designers' "k") the given one itself; either case. The record editor reads its letter with RecordModeOf
// (windows/edit_model.h), where any other letter is a copy.
inline TRecordMode EditorModeOf(const QString& letter) {
    const QString l = letter.toLower();
    if (l == u"n") return TRecordMode::New;
    if (l == u"c") return TRecordMode::Copy;
    return TRecordMode::Edit;
}

// The letter a window's call carries for a mode, for the editors that read it: "n", "c" or "e".
inline QString LetterOf(TRecordMode mode) {
    switch (mode) {
    case TRecordMode::New: return QStringLiteral("n");
    case TRecordMode::Copy: return QStringLiteral("c");
    case TRecordMode::Edit: break;
    }
    return QStringLiteral("e");
}

}  // namespace editor

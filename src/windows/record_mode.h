// What an editor does with its record: makes a new one, makes a new one filled from a given one, or changes the
// given one. Editors are called with a letter ("n", "c", "e"; the administration window's designers say "k" for
// an edit); the letter is read once, where the editor takes its call, and the editor works on this mode.
#pragma once

namespace editor {

enum class TRecordMode { New, Copy, Edit };

}  // namespace editor

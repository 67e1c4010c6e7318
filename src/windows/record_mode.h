// What an editor does with its record: makes a new one, makes a new one filled from a given one, or changes the
// given one; the record editor's report dialog runs a report and edits no record. Windows are called with a letter
// in their "Mode" argument; each kind of window takes the letters of its own table (record_mode.cpp), read here
// once where the window takes its call, and the window works on the mode.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace editor {

enum class TRecordMode { New, Copy, Edit, ReportRun };

// The windows that read a call's letter, each with the letters its callers write (either case):
enum class TModeReader {
    // the designers, the administration editors and dialogs, the folder dialog, the service and tariff
    // editors: "n" new, "c" copy, "e" or "k" edit;
    Editor,
    // the record editor: "n" new, "c" copy, "e" edit, "k" the report dialog's run (the report command hands over
    // "e" and then calls with "k");
    RecordEditor,
    // the meter parameters: "n" new, "k" edit.
    MeterParams,
};

// The mode a reader's letter means; none for a letter the reader does not take, which is logged with the reader
// and the letter so that it never passes as another mode.
std::optional<TRecordMode> ModeOfLetter(TModeReader reader, const QString& letter);

// The mode of a call's "Mode" argument, Fallback when the call names none; none (logged) for a letter the
// reader does not take.
std::optional<TRecordMode> ModeOfCall(TModeReader reader, const QVariantMap& args, const QString& fallback);

// The letter a window's call carries for a mode, for the editors that read it: "n", "c", "e" (the record
// editor's report run "k").
QString LetterOf(TRecordMode mode);

}  // namespace editor

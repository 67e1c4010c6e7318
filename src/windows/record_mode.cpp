/*
 * Translates between the mode letters of window calls and the record modes. One table holds the
 * letters per reader, because the same letter can differ: "k" is Edit for the editor but ReportRun
 * for the record editor. ModeOfCall picks the argument and leaves the lookup to ModeOfLetter.
 */
#include "windows/record_mode.h"

#include <QDebug>

namespace editor {

namespace {

struct TLetter {
    TModeReader Reader;
    char Letter;
    TRecordMode Mode;
};

// Every letter each reader takes.
constexpr TLetter kLetters[] = {
    {TModeReader::Editor, 'n', TRecordMode::New},
    {TModeReader::Editor, 'c', TRecordMode::Copy},
    {TModeReader::Editor, 'e', TRecordMode::Edit},
    {TModeReader::Editor, 'k', TRecordMode::Edit},
    {TModeReader::RecordEditor, 'n', TRecordMode::New},
    {TModeReader::RecordEditor, 'c', TRecordMode::Copy},
    {TModeReader::RecordEditor, 'e', TRecordMode::Edit},
    {TModeReader::RecordEditor, 'k', TRecordMode::ReportRun},
    {TModeReader::MeterParams, 'n', TRecordMode::New},
    {TModeReader::MeterParams, 'k', TRecordMode::Edit},
};

const char* ReaderName(TModeReader reader) {
    switch (reader) {
    case TModeReader::Editor: return "editor";
    case TModeReader::RecordEditor: return "record editor";
    case TModeReader::MeterParams: return "meter parameters";
    }
    return "?";
}

}  // namespace

std::optional<TRecordMode> ModeOfLetter(TModeReader reader, const QString& letter) {
    const QString l = letter.toLower();
    // A text of any other length, the empty one included, skips the table and ends in the warning
    // below.
    if (l.size() == 1)
        for (const TLetter& t : kLetters)
            if (t.Reader == reader && l.at(0) == QLatin1Char(t.Letter)) return t.Mode;
    qWarning().noquote() << "The" << ReaderName(reader) << "takes no mode letter" << QStringLiteral("\"%1\"").arg(letter);
    return std::nullopt;
}

std::optional<TRecordMode> ModeOfCall(TModeReader reader, const QVariantMap& args, const QString& fallback) {
    // The fallback stands in for an absent key; a "Mode" that is present but empty is looked up as
    // it is and refused.
    return ModeOfLetter(reader, args.value(QStringLiteral("Mode"), fallback).toString());
}

QString LetterOf(TRecordMode mode) {
    switch (mode) {
    case TRecordMode::New: return QStringLiteral("n");
    case TRecordMode::Copy: return QStringLiteral("c");
    // Edit shares the final return, which also covers a value outside the enum.
    case TRecordMode::Edit: break;
    case TRecordMode::ReportRun: return QStringLiteral("k");
    }
    return QStringLiteral("e");
}

}  // namespace editor

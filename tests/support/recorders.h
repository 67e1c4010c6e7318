// Test doubles of the message and file-dialog seams: they keep every box and request and answer from a script,
// so no test waits on a modal window.
#pragma once

#include "common/file_dialogs.h"
#include "common/messages.h"

#include <QStringList>
#include <deque>
#include <vector>

// A message service for tests: keeps every box and answers from a script (else as Esc would).
class RecordingMessageService : public MessageService {
public:
    struct Box {
        MsgDlgType kind;
        QString text;
        unsigned buttons;
        QWidget* control = nullptr;  // what the box is about
        int offsetX = 0;
        int offsetY = 0;
    };
    int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX,
                   int offsetY) override;
    std::vector<Box> boxes;
    void Beep() override { ++beeps; }
    std::deque<int> answers;  // modal results to return, in order
    int beeps = 0;
    QStringList Texts() const;
    void Clear() { boxes.clear(); answers.clear(); }
};

// Installs a recorder for the lifetime of the object (tests).
class ScopedMessageRecorder : public RecordingMessageService {
public:
    ScopedMessageRecorder();
    ~ScopedMessageRecorder() override;

private:
    MessageService* previous_;
};

// A chooser for tests: keeps every request and answers from a script (else as a cancelled dialog).
class RecordingFileDialogs : public FileDialogService {
public:
    QString Choose(const FileDialogRequest& request) override;
    FileDialogAnswer ChooseWithFilter(const FileDialogRequest& request) override;
    std::vector<FileDialogRequest> requests;
    std::deque<QString> answers;
    std::deque<QString> filterAnswers;  // filter entries chosen, in order (else the one the request selected)
};

// Installs a recorder for the lifetime of the object (tests).
class ScopedFileDialogRecorder : public RecordingFileDialogs {
public:
    ScopedFileDialogRecorder();
    ~ScopedFileDialogRecorder() override;
    ScopedFileDialogRecorder(const ScopedFileDialogRecorder&) = delete;
    ScopedFileDialogRecorder& operator=(const ScopedFileDialogRecorder&) = delete;

private:
    FileDialogService* previous_;
};

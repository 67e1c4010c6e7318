// File and folder choosers. Every open, save and folder dialog goes through the installed FileDialogService:
// the program uses Qt's standard dialogs, tests install a recorder that keeps the requests and returns
// scripted answers, so no test waits on a modal dialog.
#pragma once

#include <QString>
#include <deque>
#include <vector>

enum class FileDialogKind { Open, OpenPicture, Save, Folder };

struct FileDialogRequest {
    FileDialogKind Kind = FileDialogKind::Open;
    QString Folder;      // the folder the dialog starts in; empty for the dialog's own choice
    QString Caption;     // the dialog's title; empty for the default one
    QString Filter;      // a Qt filter ("xls (*.xls);;xlsx (*.xlsx)"); empty for the dialog's own
    QString DefaultExt;  // extension without dot added to a typed name that has none (save dialogs)
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Shows the modal dialog; the chosen path, or an empty text when it is cancelled.
    virtual QString Choose(const FileDialogRequest& request) = 0;
};

FileDialogService& FileDialogs();
// Installs a service (not owned); null restores the Qt dialogs.
void SetFileDialogService(FileDialogService* service);

// A chooser for tests: keeps every request and answers from a script (else as a cancelled dialog).
class RecordingFileDialogs : public FileDialogService {
public:
    QString Choose(const FileDialogRequest& request) override;
    std::vector<FileDialogRequest> requests;
    std::deque<QString> answers;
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

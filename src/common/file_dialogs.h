// File and folder choosers. Every open, save and folder dialog goes through the installed FileDialogService:
// the program installs Qt's standard dialogs, tests a recorder that keeps the requests and returns
// scripted answers, so no test waits on a modal dialog.
#pragma once

#include <QString>

enum class FileDialogKind { Open, OpenPicture, Save, Folder };

struct FileDialogRequest {
    FileDialogKind Kind = FileDialogKind::Open;
    QString Folder;      // the folder the dialog starts in; empty for the dialog's own choice
    QString Caption;     // the dialog's title; empty for the default one
    QString Filter;      // a Qt filter ("xls (*.xls);;xlsx (*.xlsx)"); empty for the dialog's own
    QString DefaultExt;  // extension without dot added to a typed name that has none (save dialogs)
    QString FileName;    // the name a save dialog proposes; empty for none
    QString SelectedFilter;  // the entry of Filter selected when the dialog opens; empty for the first
};

// A chosen path together with the filter entry it was chosen under (two entries may share an extension).
struct FileDialogAnswer {
    QString Path;    // empty when the dialog was cancelled
    QString Filter;  // the entry of the request's Filter that was selected
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Shows the modal dialog; the chosen path, or an empty text when it is cancelled.
    virtual QString Choose(const FileDialogRequest& request) = 0;
    // The same, with the filter entry the user left selected; by default the one the request selected.
    virtual FileDialogAnswer ChooseWithFilter(const FileDialogRequest& request) {
        return {Choose(request), request.SelectedFilter};
    }
};

// Where a dialog of the request starts: the request's folder, else the user's documents folder (the home folder
// when there is none). The program's own folder is never a start: a dialog given no folder would start in the
// process's current folder, which is the program's, and its files are no user's documents; so the program
// folder named as the start gives way to the documents too (a relative folder is read against it, as the dialog
// would). A proposed file name that is no full path is put into the start folder.
struct FileDialogStart {
    QString Folder;
    QString FileName;  // empty when the request proposes none
};
FileDialogStart DialogStart(const FileDialogRequest& request, const QString& programFolder, const QString& documents);

// The installed service; until the program installs its dialogs every choice is cancelled.
FileDialogService& FileDialogs();
// Installs a service (not owned); null restores the one that cancels.
void SetFileDialogService(FileDialogService* service);

#include "common/file_dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Without windows there is nobody to choose: every dialog is cancelled.
class CancelledFileDialogs : public FileDialogService {
public:
    QString Choose(const FileDialogRequest&) override { return QString(); }
};

FileDialogService* g_service = nullptr;

}  // namespace

FileDialogService& FileDialogs() {
    static CancelledFileDialogs cancelled;
    return g_service ? *g_service : cancelled;
}

void SetFileDialogService(FileDialogService* service) { g_service = service; }

FileDialogStart DialogStart(const FileDialogRequest& request, const QString& programFolder, const QString& documents) {
    const QString program = QDir::cleanPath(programFolder);
    // A relative folder is read as the dialog would read it: against the current folder, the program's.
    QString folder = request.Folder.isEmpty() ? QString() : QDir::cleanPath(QDir(program).absoluteFilePath(request.Folder));
    if (folder.isEmpty() || folder == program) folder = documents;
    FileDialogStart start{folder, request.FileName};
    if (!request.FileName.isEmpty() && QFileInfo(request.FileName).isRelative())
        start.FileName = QDir(folder).filePath(request.FileName);
    return start;
}

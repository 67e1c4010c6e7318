#include "common/file_dialogs.h"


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

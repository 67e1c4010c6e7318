#include "common/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace {

class QtFileDialogs : public FileDialogService {
public:
    QString Choose(const FileDialogRequest& r) override {
        QWidget* parent = QApplication::activeWindow();
        switch (r.Kind) {
        case FileDialogKind::Folder:
            return QFileDialog::getExistingDirectory(parent, r.Caption, r.Folder);
        case FileDialogKind::Save: {
            QFileDialog dialog(parent, r.Caption, r.Folder, r.Filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!r.DefaultExt.isEmpty()) dialog.setDefaultSuffix(r.DefaultExt);
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        }
        case FileDialogKind::Open:
        case FileDialogKind::OpenPicture:
            return QFileDialog::getOpenFileName(parent, r.Caption, r.Folder, r.Filter);
        }
        return QString();
    }
};

FileDialogService* g_service = nullptr;

}  // namespace

FileDialogService& FileDialogs() {
    static QtFileDialogs qtDialogs;
    return g_service ? *g_service : qtDialogs;
}

void SetFileDialogService(FileDialogService* service) { g_service = service; }

QString RecordingFileDialogs::Choose(const FileDialogRequest& request) {
    requests.push_back(request);
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

ScopedFileDialogRecorder::ScopedFileDialogRecorder() : previous_(g_service) { SetFileDialogService(this); }
ScopedFileDialogRecorder::~ScopedFileDialogRecorder() { SetFileDialogService(previous_); }

#include "shell/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>

QString QtFileDialogService::Choose(const FileDialogRequest& r) {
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

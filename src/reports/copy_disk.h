// The result-file copy dialog: copies the files a report's scripts produced (xBase tables and other results) into
// a folder the user chooses, typically a removable disk, and gives back the folder of the last copy.
#pragma once

#include "common/rows_model.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

class TCopyDiskForm : public QDialog {
    Q_OBJECT
public:
    explicit TCopyDiskForm(QWidget* parent = nullptr);

    // The files to copy, each with its path; filled by the caller before Execute, never empty then.
    QStringList Files;

    // Shows the dialog modally with Folder proposed (the program folder when Folder does not exist); the result is
    // the folder of the last "Ok", or Folder when "Ok" was never pressed.
    QString Execute(const QString& folder);

    // "Ok": copies every file into the folder of the folder edit, one error box per file that fails, and the
    // success box only when every file arrived. The dialog stays open. The number of files copied.
    int CopyFiles();

    // The names the files are copied under, as the list shows them.
    const TTextListModel& FileNames() const { return fileNames_; }

    // Tests drive the dialog through this instead of the modal loop.
    static inline std::function<int(TCopyDiskForm&)> RunModal;

protected:
    void done(int result) override;

private:
    void Browse();

    QLabel* LabelFiles = nullptr;
    QListView* ListFiles = nullptr;
    QLineEdit* EditFolder = nullptr;
    QToolButton* ButtonBrowse = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    TTextListModel fileNames_;
    QString chosen_;
    QString browseStart_;
};

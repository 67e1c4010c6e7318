// The dump window: a prefix, the proposed file name, a packing check box and OK. OK writes the open
// database as an SQL script into its "Backup" work folder with TDumpSQL.
#pragma once

#include "shell/work_window.h"

#include <QDate>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDbSession;

class TFormAdminDumpSave : public TWorkWindow {
public:
    explicit TFormAdminDumpSave(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormAdminDumpSave() override;

    // Fills the edits from the settings "dump.prefix" and "dump.zip" and shows the window in the main window's
    // work area.
    void Execute();
    // Writes the dump (OK). A prefix or name that is no plain file name (FileNamePartRefusal) is refused by name
    // and nothing is written. A failure is shown in an error box and leaves the window usable.
    void RunDump();
    // The name proposed for a prefix: prefix + today as "yyyy-mm-dd" + ".sql".
    QString ProposedName(const QString& prefix) const;
    // The output folder of the open database.
    const QString& OutputFolder() const { return folder_; }

    // The user's application-data folder (tests point it elsewhere); today's date (tests fix it).
    QString BaseFolder;
    std::function<QDate()> Today;
    // Opens the help topic; empty does nothing.
    std::function<void(const QString&)> OnHelp;
    // Shows a folder in the desktop's file manager; false when nothing could (tests replace it).
    std::function<bool(const QString&)> OpenFolder;

    // Opens the output folder (its button): created when missing; a folder that cannot be shown is named in an error
    // box, since a desktop without a file manager shows nothing.
    void OpenOutputFolder();

    // ---- test interface: the edits as a user types them, the check box and the buttons' states
    QString PrefixText() const;
    QString FileNameText() const;
    // Types a prefix: the proposed name follows it.
    void TypePrefix(const QString& prefix);
    void SetFileName(const QString& name);
    void SetPacked(bool on);
    bool OkEnabled() const;
    bool CancelEnabled() const;
    QString PrefixLabelText() const;
    QString FileNameLabelText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* EditPrefix;
    QLineEdit* EditFullName;
    QCheckBox* JvCheckBoxPackDump;
    QLabel* LabelPrefix;
    QLabel* LabelFullName;
    QToolButton* JvSpeedButtonOpenFolderDump;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnEsc;
    QStatusBar* StatusBar;
    QLabel* RzStatusPane1;
    QProgressBar* RzProgressStatus1;
    QLabel* RzGlyphStatusTime;

    QDate CurrentDate() const;
    // Why the prefix or the name is no plain file name; empty when both are.
    QString NameRefusal() const;

    TDbSession& dm_;
    bool ready_ = false;
    QString folder_;
};

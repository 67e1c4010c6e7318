// The editor of one procedure library (a row of `procedures`): its name, comment and script text in the script
// editor with syntax colours, the caret's line and column in the status bar, and the find bar (Ctrl+F). The object
// browser opens it through the window factory as "adminproc" with the arguments Id and Mode ("n" new, else edit Id).
#pragma once

#include "admin/proc_edit_model.h"
#include "shell/work_window.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDMform;
class TScriptFindBar;

class TFormAdminProc : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminProc(TDMform& dm, QWidget* parent = nullptr);

    // Fills the window for library Id in the mode and gives it its tab; false (after the message, the window
    // closed) when the library of an edit no longer exists.
    bool Execute(int id, editor::TRecordMode mode);
    // OK: saves and closes; after a failed write the message shows and the window stays open with the input.
    bool SaveClick();
    // Opens the find bar for the script editor (Ctrl+F in the editor).
    void ShowFind();

    const admin::TProcEditModel& Model() const { return model_; }
    // Room for the script and the find bar.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCaret();

    TDMform& dm_;
    admin::TProcEditModel model_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    TScriptFindBar* findBar_ = nullptr;
    QLabel* caretLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

// The template editor (TFormAdminTemplate): Name, Comment, the format group ("Word" document, "Excel"
// spreadsheet, chosen only for a new template), OpenTemplate, OK and Cancel. A document template is edited in
// the document window through its work file, a spreadsheet template in the desktop's spreadsheet program.
// Reached through the window factory as "templateeditor" (Mode, Id, FolderId).
#pragma once

#include "designers/admin_template_model.h"
#include "shell/work_window.h"

#include <QPointer>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class TDbSession;
class TPrintForm;
class WindowFactory;

class TFormAdminTemplate : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminTemplate(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormAdminTemplate() override;

    // Prepares the window for the mode (edit, copy, new), the row and the folder, and gives it its tab; false (said)
    // when the row cannot be read.
    bool Execute(editor::TRecordMode mode, int id, int folderId);

    // OpenTemplate: the document window, or the spreadsheet program over the work file. False when nothing
    // opened.
    bool OpenTemplateClick();
    // OK: saves and closes; a failure is said and keeps the window with its input.
    bool OkClick();

    designers::TAdminTemplateModel& Model() { return model_; }
    TPrintForm* DocumentWindow() const;
    // Opens a file in the desktop's program for it; ShellOpen unless a test replaces it.
    std::function<bool(const QString&)> OpenInProgram;

    // ---- for tests: typing into the fields and what the controls show
    QString NameText() const;
    void TypeName(const QString& name);
    void TypeComment(const QString& comment);
    bool WordChosen() const;
    bool FormatPicturesShown() const;  // each format choice shows its picture
    void ChooseExcel();
    bool FormatEnabled() const;
    QString StateText() const;  // the line under the format: the old format's message or the work file
    bool OpenEnabled() const;
    bool OkEnabled() const;
    bool OkBold() const;  // the document came back changed from the document window

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowModel();
    void TakeInput();
    void UpdateButtons();

    TDbSession& dm_;
    designers::TAdminTemplateModel model_;
    QTextEdit* editor_ = nullptr;  // hidden: the document window copies the edited document back into it
    QPointer<TPrintForm> docWindow_;
    bool closing_ = false;

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QGroupBox* formatBox_ = nullptr;
    QRadioButton* wordButton_ = nullptr;
    QRadioButton* excelButton_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

namespace designers {
// Registers "templateeditor" and the open command "admintemplatedefs" over the `template` rows of type "temp";
// a user above level 1 gets "NoAuthority".
void RegisterTemplateEditor(WindowFactory& factory, TDbSession& dm);
}  // namespace designers

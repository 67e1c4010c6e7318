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
class TDbSession;
class TScriptFindBar;

class TFormAdminProc : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminProc(TDbSession& dm, QWidget* parent = nullptr);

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

    // ---- for tests. The boxes by the `procedures` column they show ("name", "comment", "content": the script
    // editor), read and typed as shell/field_access.h does, and the control a message is shown at.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    const QWidget* Field(const QString& key) const;
    // The script editor's caret: put at a line and column (from 1) with Length characters selected from there, or
    // at the end of the text; read as the line and column (from 1) where its selection starts, with the selected
    // text; and as the status bar shows it ("line : column").
    struct TCaret {
        int Line = 0;
        int Column = 0;
        QString Selected;
    };
    void SetCaret(int line, int column, int length = 0);
    void CaretToEnd();
    TCaret Caret() const;
    QString CaretText() const;
    // A key pressed in the script editor, as the user presses it, and the editor's number of lines.
    void PressEditorKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    int LineCount() const;
    // The find bar: whether it shows, and a search with its options as the user sets them (false: nothing found).
    bool FindShown() const;
    bool FindNext(const QString& text, bool wholeWord, bool matchCase, bool backward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCaret();
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    admin::TProcEditModel model_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    TScriptFindBar* findBar_ = nullptr;
    QLabel* caretLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

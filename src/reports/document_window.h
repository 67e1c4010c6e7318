// The document window: every document the system produces (report results, registers, receipts, protocols) is
// looked at, edited, printed, previewed and exported here. A rich-text editor over our document model with two
// toolbars, a find bar and a status bar; saving by one table of formats; printing and the preview through Qt's
// printer.
//
// The caller creates the window, sets its caption and public fields, puts the document in (Doc(), SetDocument or
// FileToOpen) and calls ExecuteOt or Execute; the window is modeless and deletes itself when closed. Callers that
// only have a document to show use OpenDocumentWindow. Through the window factory the same is the window kind
// "TPrintForm" with the arguments:
//   "Caption"          the window caption (also the file name "save as" proposes)
//   "Document"         the document as bytes: our container, RTF or HTML (QByteArray)
//   "FileToOpen"       instead of "Document": an ".rtf" or ".rvf" file to load
//   "FileToSaveBack"   a file the document is written to when the window closes
//   "PageOrientation"  1 for landscape
//   "PageNumbering", "PageNumberPrefix"   the page line on printed pages
//   "ReadOnly"         true: the document can be looked at, printed and exported, not edited
#pragma once

#include "common/report_desc.h"
#include "platform/richdoc/document.h"
#include "shell/work_window.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPrinter;
class QProgressBar;
class QStatusBar;
class QTextEdit;
class QToolBar;
class TPreviewForm;
class WindowFactory;
namespace docwindow {
class PageSheets;
}

class TPrintForm : public TWorkWindow {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    // ---- set by the caller before ExecuteOt / Execute
    QString FileToOpen;       // a ".rtf" or ".rvf" file loaded when the window is prepared
    QString FileToSaveBack;   // when not empty, the document is written to it when the window closes
    int PageOrientation = 0;  // 1 landscape, anything else portrait
    bool PageNumbering = false;
    QString PageNumberPrefix;

    // The document the window shows and edits (the editor works on its text).
    richdoc::Document& Doc() { return *doc_; }
    // Replaces the document by another one (its page set-up comes along).
    void SetDocument(std::unique_ptr<richdoc::Document> document);

    // Caller-editor mode: CallerEditor receives the document when the window closes, its modified mark becoming
    // whether Save was pressed; such a window never asks to save. Without an editor the window is a plain one.
    // CurrentFile starts as FileToSaveBack. Prepares the window and shows it in the main window's work area.
    void ExecuteOt(const QString& callerName, QTextEdit* callerEditor);
    // Keeps a copy of the report's column descriptions, prepares the window and shows it.
    void Execute(const TArrInfoColumn& columns);

    // ---- commands
    // Save: in caller-editor mode marks the document accepted; without a file "save as"; else writes the file by
    // its extension. False when nothing was written.
    bool Save();
    // "Save as" with an entry of the format table selected (1 RTF ... 5 PDF ... 9 HTML); false when cancelled or
    // failed.
    bool SaveAs(int entry = 1);
    bool SaveAsExcel() { return SaveAs(3); }
    bool SaveAsPdf() { return SaveAs(5); }
    // Opens a preview of the pages; none for a document without printable content.
    TPreviewForm* Preview();
    // Prints through the printer dialog (F5, the Print button, the preview's Print); false when cancelled.
    bool PrintWithDialog();
    // Prints on the default printer without a dialog; without any printer installed the pages go to a PDF file
    // chosen in a save dialog.
    bool QuickPrint();
    // Paints the pages onto a printer set up by PreparePrinter (printing and the preview).
    bool PaintTo(QPrinter& printer);
    // Gives a printer the document's page (A4, orientation, margins).
    void PreparePrinter(QPrinter& printer) const;
    // Opens a document file in place of the current one (asks to save changes first).
    bool OpenFile();
    // Starts an empty document (asks to save changes first).
    bool NewDocument();
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;

    // Find bar: finds the next occurrence after the caret (then from the start); replaces the found text; replaces
    // all (the count).
    void ShowFindBar(bool withReplace);
    bool FindNext();
    bool ReplaceCurrent();
    int ReplaceAll();

    // ---- state
    const QString& CurrentFile() const { return currentFile_; }
    bool Accepted() const { return accepted_; }
    bool IsModified() const;
    const QString& CallerName() const { return callerName_; }
    const TArrInfoColumn& Columns() const { return columns_; }
    QList<TPreviewForm*> Previews() const;
    QString StatusPanelText(int panel) const;

    // ---- injected: the printer dialog, the colour, font and table-size choosers (tests answer them)
    std::function<bool(QPrinter&)> RunPrintDialog;
    std::function<QColor(const QColor&)> ChooseColor;
    std::function<bool(QFont&)> ChooseFont;
    std::function<bool(int& rows, int& columns)> ChooseTableSize;
    // The hyperlink dialog: the text shown (given the selection's text) and the address; false for Cancel.
    std::function<bool(QString& text, QString& address)> AskHyperlink;
    // The special-character chooser: the character, or a null character for Cancel.
    std::function<QChar()> ChooseSymbol;

    // The window's commands by name ("Save", "SbPrint", "SbFind", "Bold", "InsertTable"...), for the buttons, the
    // menus and tests.
    QAction* Action(const QString& name) const;

    // A document whose text is still to be built (a register's) shows its pages painted directly until the user
    // edits it: a double click or typing in them, or any editing command, builds the text and shows the editor.
    bool ShowsPages() const;
    // Builds the text of a document shown as pages and puts the editor in their place.
    void EnsureEditor();

    // ---- test interface: the editor's caret and text, the find bar's texts, a click on the ruler
    // (the editor first takes the place of pages shown)
    QString EditorText() const;
    QTextCursor Caret() const;
    void SetCaret(const QTextCursor& cursor);
    void SetFindText(const QString& text);
    void SetReplaceText(const QString& text);
    // Whether the ruler is shown, right above the editor.
    bool RulerAboveEditor() const;
    // A left click on the ruler, `mm` millimetres right of where the text starts.
    void ClickRuler(double mm);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildToolBars();
    void BuildFindBar();
    void BuildStatusBar();
    void BindEditor();
    void Prepare();
    bool CloseQuery();
    bool AskSaveChanges();
    bool SaveBack();
    void CopyBack();
    void ShowWriteError(const QString& reason);
    void UpdateCaretPanel();
    void UpdateFormatButtons();
    void ApplyCharFormat(const QTextCharFormat& change);
    void ApplyBlockFormat(const std::function<void(QTextBlockFormat&)>& change);
    void ToggleList(int style);
    void ChangeIndent(int delta);
    void ChangeFontSize(int delta);
    void ChangeCase();
    void InsertPageBreak();
    void RemovePageBreak();
    void InsertPicture();
    void InsertFile();
    void InsertTable();
    void InsertHyperlink();
    void InsertSymbol();
    void TableCommand(const QString& name);
    void SetShowSpecial(bool on);
    void ProgressStep(int page, int count);
    QAction* AddAction(const QString& name, const QString& text, const QString& icon, const QString& glyph,
                       const std::function<void()>& run, bool checkable = false);

    // ---- controls
    QTextEdit* rve = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* Gauge = nullptr;
    QWidget* FindBar = nullptr;
    QWidget* Ruler = nullptr;  // indents and tab stops of the caret's paragraph
    docwindow::PageSheets* Sheets = nullptr;  // the pages of a text still to be built
    QLineEdit* EditFind = nullptr;
    QLineEdit* EditReplace = nullptr;
    QCheckBox* CheckCase = nullptr;
    QCheckBox* CheckWord = nullptr;
    QFontComboBox* ComboFont = nullptr;
    QComboBox* ComboSize = nullptr;

    std::unique_ptr<richdoc::Document> doc_;
    QString currentFile_;
    QString callerName_;
    QPointer<QTextEdit> callerEditor_;
    bool callerMode_ = false;
    bool accepted_ = false;
    bool closing_ = false;
    TArrInfoColumn columns_;
    QList<QPointer<TPreviewForm>> previews_;
    QMap<QString, QAction*> actions_;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    bool updatingButtons_ = false;
    bool bound_ = false;  // the editor works on the document (from Prepare on)
};

// The component name of a new document window ("PrintForm" and a number unique in the running program).
QString NextPrintFormName();

// Shows the document (taken over, with its page set-up) in a new document window in the main window's work area;
// the window. Read-only windows never ask to save when they close.
TPrintForm* OpenDocumentWindow(const QString& caption, std::unique_ptr<richdoc::Document> document,
                               bool readOnly = false);

// Registers the report library's window kinds with the factory ("TPrintForm").
void RegisterReportWindows(WindowFactory& factory);

// The record editor (TFormEditN): one generic window that edits a record of any described table. Everything it
// shows is built when it opens from the table's edit form (`forme`.`forms`), one control per element at its
// stored position: pages, group boxes, labels, lines, edits (masked, numeric, spin, button edits), combo boxes
// (plain and on a reference table), radio groups, list boxes, check boxes, the month, date, period, key,
// check-tree, value-list and picture frames, rich-text editors and buttons. Each element may carry scripts for
// its OnActivate, OnEnter, OnExit, OnChange and OnClick events; they reach the controls by element name through
// the script engine's editor-form seam (one adapter per kind).
//
// The window holds only the controls and their wiring: the state, the reads, the save and the event scripts are
// its model's (edit_model.h), the controls reach the scripts through the adapters of edit_script_adapters.h.
//
// A save (the button BITBTN1) writes the record in one transaction: an INSERT of every bound element (new and
// copied records) or an UPDATE of the changed ones, the pictures, and the journal row (4 insert, 5 update); then
// the data-changed mark tells the list window which row to show again. A failed save rolls back, writes no
// journal row and no mark, and keeps the window open with the user's input.
//
// Windows it opens through the window factory:
//   "list"         the picker of a button edit: "Execute" (TExecute of the reference table), "LocateValue",
//                  "LocateField" ("code" for ButtonSelect, "#" to hand the id back to TakePickedValue),
//                  "CallerName" (this window), "CallerEdit" (the button edit's line edit, its property "Tag" the
//                  element index).
//   "enumeration"  the picker of an enumeration: "Table", "Execute", "LocateValue" (the current code),
//                  "CallerName", "CallerEdit". The enumeration window puts the picked code into the edit's
//                  property "PickedCode" before it sets the edit's text.
#pragma once

#include "common/form_desc.h"
#include "common/interface_items.h"
#include "script/editor_form.h"
#include "shell/work_window.h"
#include "windows/edit_model.h"
#include "windows/list_window.h"  // TPickedValueTaker

#include <QPointer>

#include <memory>
#include <vector>

class TDMform;

class QLineEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TVars;
class WindowFactory;

class TFormEditN : public TWorkWindow, public TEditorForm, public TPickedValueTaker {
    Q_OBJECT
public:
    using TEditEvent = editor::TEditEvent;

    explicit TFormEditN(TDMform& dm, QWidget* parent = nullptr);
    ~TFormEditN() override;

    // Reads the description and the record, builds and fills the controls, runs the OnActivate scripts and
    // shows the window. False (after its message) when the form cannot be shown: no `forme` row, an unreadable
    // `files` row, or a report dialog (not an edit form). EditForm: the edit form to build in place of Exec's
    // (TEditModel::Begin).
    bool Execute(const TExecute& exec, int id, const QString& mode, const QString& editForm = QString());
    bool ShowsTable(const QString& table) const override { return model_.Table().compare(table, Qt::CaseInsensitive) == 0; }

    // ---- the editor-form seam of the scripts
    TEditorControl* FindControl(const QString& name) override;
    TEditorControl* PageControl() override;

    // ---- commands
    // The save button: writes the record (one transaction), runs the button's OnClick script and closes the
    // window. False, with the window left open, when the server is gone or the write failed.
    bool Save();
    // The close button: its OnClick script, then the window closes.
    void CloseClick();
    // A button edit's button (the pickers and file choosers).
    void ButtonClick(int element);
    // A clear button: the lookup key (or item index) back to 0, the element marked changed.
    void ButtonClearClick(const QString& buttonName);
    // The list window hands a picked id to a button edit (its element index).
    void TakePickedValue(int element, qint64 id, QLineEdit* edit) override;

    // ---- what tests and the designer look at
    const editor::TEditModel& Model() const { return model_; }
    const TArrObjInfo& Elements() const { return model_.Items; }
    int ElementIndex(const QString& name) const { return model_.ElementIndex(name); }
    // The control of an element (the frame for frames; the line edit's container for button edits).
    QWidget* ElementControl(int index) const;
    QWidget* ElementControl(const QString& name) const { return ElementControl(ElementIndex(name)); }
    QLineEdit* ButtonEditLine(int index) const;
    bool Bound(int index) const { return model_.Bound(index); }
    // The handler of an event is attached to the element's control (OnEnter, OnExit, OnClick; the
    // flag-dependent ones only when some element of the form has a script of that event).
    bool HandlerAttached(int index, TEditEvent event) const { return model_.HandlerAttached(index, event); }
    bool ScriptPresent(TEditEvent event) const { return model_.ScriptPresent(event); }
    bool EventsLive() const { return live_; }
    QString Mode() const { return model_.Mode(); }
    QString Table() const { return model_.Table(); }
    qint64 RecordId() const { return model_.RecordId(); }
    bool DateLocked() const { return model_.DateLocked(); }
    QString OwnerId() const { return model_.OwnerId(); }
    // The text written for an element ("" for an unbound one).
    QString ElementValue(int index);
    // The squeezed tab header's height (0 when the header shows).
    int SqueezedHeader() const { return squeezed_; }
    // The pages: how many, the shown one, whether the tab header is hidden.
    int PageCount() const;
    void ShowPage(int index);
    bool PageHeaderHidden() const;
    // The statement of the last save and the id it wrote (tests compare them).
    const editor::TSaveStatement& LastStatement() const { return model_.LastStatement(); }
    qint64 SavedId() const { return model_.SavedId(); }
    TVars* Vars() const { return model_.Vars.get(); }
    // The size the description gives the window (its client area).
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // ---- what a report dialog (a window of the report library made on this one) replaces
    // Whether the window runs reports (kind "report"); the plain editor only edits records.
    virtual bool AcceptsReports() const { return false; }
    // Reads the description into the element list (and the caption); false when nothing can be built.
    virtual bool ReadFormDescription() { return ShowResult(nullptr, model_.ReadFormDescription()); }
    // Reads the edited record.
    virtual ModelResult<void> ReadRecord() { return model_.ReadRecord(); }
    // Makes the script tables and compiles the procedures the event scripts may call.
    virtual void DeclareVariables();
    // Fills the built controls and runs the OnActivate scripts.
    virtual void FillControls();
    // The buttons BITBTN1 (save), BITBTN2 (close) and a button whose function is "LastReport".
    virtual void BitBtn1Click() { Save(); }
    virtual void BitBtn2Click() { CloseClick(); }
    virtual void LastReportClick() {}
    // The items of a combo box whose function is "Sort" (the captions of the sortable report columns).
    virtual QStringList SortChoiceItems() const { return {}; }
    // Places the page control over the client area and squeezes the header of a one-page form.
    void LayoutPages();
    // Whether the window, made smaller than its form, scrolls the form (the report dialog) rather than cutting it.
    virtual bool ScrollsWhenSmall() const { return false; }
    // Lays the window's own areas out over the area given (the window, or the scrolled form when it scrolls).
    virtual void PlaceClient(QSize area);
    // Fills a lookup combo box with the records of its reference table (an enumeration's codes, else ids).
    void FillLookup(int index);
    void RunEvent(int index, TEditEvent event) { ShowResult(nullptr, model_.RunEvent(index, event)); }
    QString Lang(const QString& key) const { return model_.Lang(key); }
    // The page control, the window's own area (elements without a parent, over the pages) and the buttons
    // BITBTN1 and BITBTN2 (null when the form has none).
    QTabWidget* Pages() const { return pages_; }
    QWidget* ClientArea() const { return client_; }
    QWidget* SaveButton() const { return saveButton_; }
    QWidget* CloseButton() const { return closeButton_; }

    TDMform& dm_;
    editor::TEditModel model_;
    QSize formSize_;

private:
    // The controls of an element.
    struct TElementControls {
        QPointer<QWidget> Control;
        QPointer<QLineEdit> Edit;      // MASKEDIT, COMBOEDIT
        QPointer<QToolButton> Button;  // COMBOEDIT
        QPointer<QToolButton> Clear;   // the clear button
        QPointer<QTextEdit> Rich;      // RICHVIEW
        std::unique_ptr<TEditorControl> Adapter;
    };

    bool LoadDescription();
    bool Built(int index) const;
    void BuildElement(int index);
    void PlaceControl(int index, QWidget* control);
    QWidget* ParentOf(const TObjInfo& e);
    QWidget* ParentOrHidden(const TObjInfo& e);
    void AddClearButton(int index, QWidget* control);
    void AttachHandlers();
    void Watch(int index, QWidget* widget, bool focus, bool click);
    void LoadElementValue(int index);
    // Shows a stored picture or document in its element.
    void ShowPicture(int index, const TPhotoPicture& pic);
    void OneItemEnter(int index);
    void OneItemExit(int index);
    void OneItemChange(int index);
    void OneItemClick(int index, QObject* sender = nullptr);
    std::vector<editor::TWrittenValue> ChangedValues(bool all);
    std::vector<editor::TPictureWrite> Pictures();

    QTabWidget* pages_ = nullptr;
    QWidget* client_ = nullptr;
    // The scrolled form (null while the window does not scroll).
    QWidget* scrolled_ = nullptr;
    QWidget* hidden_ = nullptr;  // holds controls whose parent names nothing
    QPointer<QWidget> saveButton_;
    QPointer<QWidget> closeButton_;
    std::vector<TElementControls> controls_;
    std::unique_ptr<TEditorControl> pagesAdapter_;
    bool live_ = false;
    bool saving_ = false;
    int squeezed_ = 0;
};

// Registers the record editor under "editor" (args "Execute" (TExecute), "Id", "Mode", and "EditForm" when a list
// button's script chose the edit form). A report (the command's kind "report") opens the report dialog registered
// under "editreport" with the same arguments.
void RegisterEditorWindows(WindowFactory& factory, TDMform& dm);

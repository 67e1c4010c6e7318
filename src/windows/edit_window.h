// The record editor (TFormEditN): one generic window that edits a record of any described table. Everything it
// shows is built when it opens from the table's edit form (`forme`.`forms`), one control per element at its
// stored position: pages, group boxes, labels, lines, edits (masked, numeric, spin, button edits), combo boxes
// (plain and on a reference table), radio groups, list boxes, check boxes, the month, date, period, key,
// check-tree, value-list and picture frames, rich-text editors and buttons. Each element may carry scripts for
// its OnActivate, OnEnter, OnExit, OnChange and OnClick events; they reach the controls by element name through
// the script engine's editor-form seam (one adapter per kind).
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
#include "database/dmform.h"
#include "script/editor_form.h"
#include "shell/work_window.h"
#include "windows/editor_model.h"
#include "windows/list_window.h"  // TPickedValueTaker

#include <QPointer>

#include <memory>
#include <vector>

class QLineEdit;
class QTabWidget;
class QToolButton;
class TProcs;
class TVars;
class TArrays;

class TFormEditN : public TWorkWindow, public TEditorForm, public TPickedValueTaker {
    Q_OBJECT
public:
    // Takes the hand-over values the caller wrote into the data module (and clears its table and id there).
    explicit TFormEditN(TDMform& dm, QWidget* parent = nullptr);
    ~TFormEditN() override;

    // Reads the description and the record, builds and fills the controls, runs the OnActivate scripts and
    // shows the window. False (after its message) when the form cannot be shown: no `forme` row, an unreadable
    // `files` row, or a report dialog (not an edit form).
    bool Execute(const TExecute& exec, int id, const QString& mode);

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
    const TArrObjInfo& Elements() const { return items_; }
    int ElementIndex(const QString& name) const;
    // The control of an element (the frame for frames; the line edit's container for button edits).
    QWidget* ElementControl(int index) const;
    QWidget* ElementControl(const QString& name) const { return ElementControl(ElementIndex(name)); }
    QLineEdit* ButtonEditLine(int index) const;
    bool Bound(int index) const;
    // The handler of an event is attached to the element's control (OnEnter, OnExit, OnClick; the
    // flag-dependent ones only when some element of the form has a script of that event).
    bool HandlerAttached(int index, TEditEvent event) const;
    bool ScriptPresent(TEditEvent event) const;
    bool EventsLive() const { return live_; }
    QString Mode() const { return mode_; }
    QString Table() const { return table_; }
    qint64 RecordId() const { return id_; }
    bool DateLocked() const { return dateLocked_; }
    QString OwnerId() const { return ownerId_; }
    // The text written for an element ("" for an unbound one).
    QString ElementValue(int index);
    // The squeezed tab header's height (0 when the header shows).
    int SqueezedHeader() const { return squeezed_; }
    // The statement of the last save and the id it wrote (tests compare them).
    const TSaveStatement& LastStatement() const { return lastStatement_; }
    qint64 SavedId() const { return savedId_; }
    TVars* Vars() const { return vars_.get(); }
    // The size the description gives the window (its client area).
    QSize sizeHint() const override;

    QTabWidget* RzPageControl1 = nullptr;
    QWidget* Client = nullptr;  // the window's own area: elements without a parent, over the pages
    QPointer<QWidget> BitBtn1;
    QPointer<QWidget> BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // ---- what a report dialog (a window of the report library made on this one) replaces
    // Whether the window runs reports (kind "report"); the plain editor only edits records.
    virtual bool AcceptsReports() const { return false; }
    // Reads the description into the element list (and the caption); false when nothing can be built.
    virtual bool ReadFormDescription();
    // Reads the edited record.
    virtual void ReadRecord();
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
    // Fills a lookup combo box with the records of its reference table (an enumeration's codes, else ids).
    void FillLookup(int index);
    void RunEvent(int index, TEditEvent event);
    QString Lang(const QString& key) const;

    struct TElementRt;
    TDMform& dm_;
    QString kind_;
    QString table_;
    QString mode_;
    TExecute exec_;
    QString formCaption_;
    TArrObjInfo items_;
    std::vector<std::unique_ptr<TElementRt>> rt_;
    bool live_ = false;
    bool present_[5] = {};
    QSize formSize_;
    std::unique_ptr<TVars> vars_;
    std::unique_ptr<TArrays> arrays_;
    std::unique_ptr<TProcs> procs_;
    std::unique_ptr<TLexicalAnalyzer> analyzer_;

private:
    bool LoadDescription();
    void BuildElement(int index);
    void PlaceControl(int index, QWidget* control);
    QWidget* ParentOf(const TObjInfo& e);
    QWidget* ParentOrHidden(const TObjInfo& e);
    void AddClearButton(int index, QWidget* control);
    void CompileEvents();
    void AttachHandlers();
    void Watch(int index, QWidget* widget, bool focus, bool click);
    void LoadElementValue(int index);
    void LoadPicture(int index);
    QString ComboEditDisplay(int index);
    QString RowText(const QString& column) const;
    qint64 NextCode(const QString& column);
    void OneItemEnter(int index);
    void OneItemExit(int index);
    void OneItemChange(int index);
    void OneItemClick(int index, QObject* sender = nullptr);
    void WriteRecord();
    std::vector<TWrittenValue> ChangedValues(bool all);
    void WritePictures(qint64 id);
    void SetCaption();

    QWidget* hidden_ = nullptr;  // holds controls whose parent names nothing
    // The hand-over values.
    QString formAlias_;
    qint64 id_ = 0;
    TEditorTable tableInfo_;
    TArrStrucDb columns_;
    std::unique_ptr<sql::Dataset> row_;
    QString ownerId_;
    bool dateLocked_ = false;
    int idElement_ = -1;
    bool saving_ = false;
    int squeezed_ = 0;
    std::unique_ptr<TEditorControl> pagesAdapter_;
    TSaveStatement lastStatement_;
    qint64 savedId_ = 0;
};

// Registers the record editor under "editor" (args "Execute" (TExecute), "Id", "Mode"; the data module's
// hand-over values written first). A report (kind "report") opens the report dialog registered under
// "editreport" with the same arguments.
void RegisterEditorWindows(TDMform& dm);

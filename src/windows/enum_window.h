// The enumeration window (TFormSprOne): the values of one enumeration in a grid, edited in place in a panel above
// the grid (New, Copy, Edit), deleted with a journal row, sorted by code or name, searched, and picked back into
// the window that opened it as a picker. Its decisions live in TEnumData (enum_data.h).
//
// A picked value goes back into the caller's edit: the edit's text becomes the value's name and its button's hint
// (the tool tip of the edit's first action, and the edit's property "ButtonHint") the value's code, which the
// record editor reads.
//
// Windows it opens through the window factory: "reestr" with the arg "Enum" (the enumeration's alias).
#pragma once

#include "shell/work_window.h"
#include "windows/enum_data.h"

#include <QPointer>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;
class WindowFactory;

class TFormSprOne : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormSprOne(TDbSession& dm, QWidget* parent = nullptr);

    // Opens the enumeration; as a picker with the caller's name and edit, positioned on the locate code. The
    // window stays empty (after the "NotFound" box) when the alias names no enumeration.
    void Execute(const QString& enumAlias, const TAccess& access, const QString& locateCode = {},
                 const QString& callerName = {}, QLineEdit* callerEdit = nullptr);

    TEnumData& Data() { return data_; }
    void OnActivate() override;

    // ---- commands
    // Opens the edit panel for a new value, a copy of the current one or the current one itself.
    void EditClick(editor::TRecordMode mode);
    // The panel's OK; true when the value was saved and the panel closed.
    bool OkClick();
    void CancelClick();
    void DeleteClick();
    void SelectClick();
    void FindText();
    void SetButtonStates();
    bool PanelOpen() const;
    // Opened as a picker: the Select button is shown.
    bool Picking() const { return !data_.CallerName.isEmpty(); }
    // What OK does: Edit updates the value edited, New (a copy too) inserts one.
    editor::TRecordMode EditMode() const { return mode_; }

    // ---- test interface: the edit panel's fields, the grid, the find box and the buttons' states
    enum class Field { Code, Name, NameShort, Comment };
    QString FieldText(Field field) const;
    void SetFieldText(Field field, const QString& text);
    int CodeMaxLength() const;
    QString PanelTitle() const;
    QString StatusText() const;
    bool NewEnabled() const;
    bool DeleteEnabled() const;
    // Clicks a row of the grid (0-based).
    void ClickRow(int row);
    // A key pressed in the focused grid (text: the character it types).
    void KeyInGrid(int key, const QString& text = {});
    int SortSection() const;
    void SetFindText(const QString& text);

    // The size a new window opens at in the work area.
    QSize sizeHint() const override { return QSize(900, 480); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* PanelEnum;
    QToolButton* SbNew;
    QToolButton* SbCopy;
    QToolButton* SbEdit;
    QToolButton* SbDelete;
    QToolButton* SbReestr;
    QToolButton* SbSelect;
    QLineEdit* EditFind;
    QGroupBox* RzGroupBoxEdit;
    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditNameShort;
    QLineEdit* EditComment;
    QPushButton* RzButtonOk;
    QPushButton* BitBtnEsc;
    QTableView* RxDBGrid1;
    QLabel* RzFieldStatus1;

    QLineEdit* FieldEdit(Field field) const;
    void AfterRowsChanged();
    void SyncGrid();
    bool HandleKey(QWidget* target, QKeyEvent* event);
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    TEnumData data_;
    QPointer<QLineEdit> callerEdit_;
    editor::TRecordMode mode_ = editor::TRecordMode::New;
    qint64 editId_ = 0;
    bool opened_ = false;
    bool syncing_ = false;
    QString searchBuffer_;
    qint64 searchStart_ = 0;
};

// Registers "enumeration" (args "Table" (the alias), "Execute" (TExecute, its rights), and for pickers
// "LocateCode", "CallerName", "CallerEdit" (a QLineEdit as QObject*)).
void RegisterEnumerationWindow(WindowFactory& factory, TDbSession& dm);

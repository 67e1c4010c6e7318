// The form designer (TFormAdminForm): an edit form of a table or the parameter dialog of a report laid out on a
// canvas. The form is a panel with a title bar and sheets; a palette of twenty kinds and the field picker place
// controls, stretch handles select, move and size them (1-pixel grid, arrow keys by one pixel), Delete removes
// them, and Save stores the form description (its model, form_designer_model.h, decides and writes).
//
// Opened through the window factory as "formdesigner" (args "Kind" "form" or "report", "Caption", "Table",
// "Alias", "Mode" "n", "c", "e" or "k"); a user above level 1 is refused.
//
// The property dialogs plug in through SetFormPropertyOpener: Properties (the toolbar button, the selection's
// menu) hands the opener the designer, the dialog's number (formdesign::PropertyDialogOf: 1 form, sheet or
// Panel; 2 inputs; 3 decorations; 4 buttons and pictures), the element index and the control. A dialog changes
// the element (Model().Elements), then calls RebuildElement so the canvas shows it, and SetModified.
#pragma once

#include "designers/form_designer_model.h"
#include "shell/work_window.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

class QMenu;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TDbSession;
class TDesignTitleBar;
class TFormAdminListRec;
class TStretchHandle;
class WindowFactory;

class TFormAdminForm : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminForm(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormAdminForm() override;

    // Opens the design and shows the window; false (after the message) when the opening is refused.
    bool Execute(const QString& kind, const QString& caption, const QString& table, const QString& alias,
                 editor::TRecordMode mode);

    formdesign::TFormDesignModel& Model() { return model_; }
    // The session the property dialogs read through.
    TDbSession& Dm();

    // ---- editing (the toolbar, the canvas and the tests)
    // Presses a palette button: arms the next free name of its kind.
    void PressPalette(formdesign::TPaletteKind kind);
    QString ArmedName() const { return armedName_; }
    bool PaletteDown() const;
    // A mouse-down on a container at Pos (in its coordinates): places what is armed.
    void MouseDownAt(QWidget* container, const QPoint& pos);
    // A click on the canvas background: the selection dropped, the palette and the field button released.
    void BackgroundClick();
    // The field picker hands over a column; it is armed at once unless a control is bound to it already.
    void PickField(const QString& column, bool withCaption);
    QString ArmedField() const { return armedField_; }
    // Selects a control (Add: keeps the selection, as with Shift held).
    void Select(QWidget* control, bool add = false);
    void DropSelection();
    QList<QWidget*> Selection() const;
    void DeleteSelection();
    void AddSheet();
    void RemoveSheet();
    // Properties of the selection (or of the active sheet): the opener of the property dialogs.
    void Properties();
    // Stores the design; false when the store failed (the window and its changed mark stay).
    bool SaveDesign();
    void SetModified(bool on = true);
    bool Modified() const { return model_.Modified; }

    // ---- what the property dialogs and the tests look at
    QWidget* FormPanel() const { return formPanel_; }
    QWidget* SheetPanel(int tab) const;
    int SheetCount() const;
    int ActiveSheet() const;
    void SetActiveSheet(int tab);
    QString SheetCaption(int tab) const;
    QWidget* ElementControl(int index) const;
    QWidget* ElementControl(const QString& name) const;
    // The element of a control (its Tag); -1 for none.
    int ElementOf(const QWidget* control) const;
    // Builds the element's control again from the element (after a property dialog changed it); a sheet's tab
    // takes its caption, hint and picture.
    void RebuildElement(int index);
    // The tab of a sheet element; -1 when none.
    int SheetTabOf(int index) const;
    // Moves a sheet to another tab position at once (the save writes the sheets in the tabs' order).
    void MoveSheet(int from, int to);
    // Where the sheets' inner panels begin, counted from the form's top left corner under the title bar: the tab
    // strip above them and the sheets' frame around them. A button moved from the form onto a sheet moves up and
    // left by it to stay in its place.
    QPoint SheetShift() const;
    // The element bound to a column ("Field", any case) that still has its control; -1 when none.
    int BoundElementOf(const QString& column) const;
    // The items of the element list (the drop-down of Properties): "Menu_" names and captions.
    QStringList ElementListCaptions();
    TStretchHandle* Handles() const { return handles_; }
    TFormAdminListRec* FieldPicker() const { return picker_; }
    // The field button (shown for edit forms).
    QToolButton* FieldsButton() const { return btnFields_; }
    QToolButton* PaletteButton(formdesign::TPaletteKind kind) const;

    // The property dialogs' entry.
    using TPropertyOpener = std::function<void(TFormAdminForm&, int dialog, int index, QWidget* control)>;
    static void SetFormPropertyOpener(TPropertyOpener opener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();
    void BuildCanvas();
    void InitForm();
    void ClearCanvas();
    void BuildElement(int index);
    QWidget* MakeControl(int index, QWidget* container);
    QWidget* ContainerOf(const TObjInfo& e) const;
    QString ContainerName(QWidget* container) const;
    bool IsContainer(QWidget* w) const;
    bool IsPanelControl(QWidget* w) const;
    int SheetElement(int tab) const;
    void InsertSheet(int at, int index);
    void PlaceControl(QWidget* control, int index, QWidget* container);
    void PlaceField(QWidget* container, QPoint pos);
    void ReleasePalette();
    void SyncFromCanvas();
    void MarkDeletedTree(QWidget* control);
    bool NameInUse(const QString& name) const;
    void UpdateCaption();
    void ShowSelectionMenu(const QPoint& globalPos);
    void FillElementMenu();

    TDbSession& dm_;
    formdesign::TFormDesignModel model_;
    QString callerCaption_;
    QToolButton* btnSave_ = nullptr;
    QToolButton* btnProps_ = nullptr;
    QToolButton* btnFields_ = nullptr;
    QMenu* elementMenu_ = nullptr;
    QList<QToolButton*> palette_;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QWidget* formPanel_ = nullptr;
    TDesignTitleBar* title_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* sheets_ = nullptr;
    TStretchHandle* handles_ = nullptr;
    TFormAdminListRec* picker_ = nullptr;
    QHash<int, QPointer<QWidget>> controls_;
    QSet<int> moved_;  // elements whose control was moved or sized on the canvas
    int armedKind_ = -1;
    QString armedName_;
    QString pickedField_;
    bool pickedWithCaption_ = true;
    QString armedField_;
    bool armedWithCaption_ = true;
};

namespace designers {
// Registers the form designer under winname::kFormDesigner ("formdesigner").
void RegisterFormDesigner(WindowFactory& factory, TDbSession& dm);
}  // namespace designers

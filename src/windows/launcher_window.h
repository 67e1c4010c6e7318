// Launcher windows: a work window whose surface carries labels with icons that start reports, lists, other
// launcher windows and commands (run mode), or that the administrator arranges and styles with selection handles
// and a property dialog and saves back to its `formi` row (design mode).
#pragma once

#include "shell/work_window.h"
#include "windows/launcher_model.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class TIconCombo;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QToolButton;
class TDbSession;
class TFormAdminObjIW;
class TStretchHandle;
class WindowFactory;

// One label of a launcher window: an optional icon and a text that may be rotated; hot-tracked labels show a
// rounded frame and an underlined text under the mouse. It sizes itself to its content.
class TLauncherLabel : public QWidget {
    Q_OBJECT
public:
    explicit TLauncherLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    void SetHint(const QString& hint);
    const QString& Hint() const { return hint_; }
    // The image list (16, 24 or 32; 0: none, a text label) and the picture's position in it (-1: none).
    void SetImage(int listSize, int index);
    int ImageListSize() const { return listSize_; }
    int ImageIndex() const { return imageIndex_; }
    void SetAngle(int degrees);
    int Angle() const { return angle_; }
    // Background and text colours as stored (Windows colour numbers; -1: none).
    void SetColors(int color, int fontColor);
    int Color() const { return color_; }
    int FontColor() const { return fontColor_; }
    // Hot-tracked labels start something; RunMode gives them the pressed look and the hand cursor.
    void SetHotTrack(bool on, bool runMode);
    bool HotTrack() const { return hotTrack_; }
    bool Hot() const { return hot_; }
    // Sizes the label to its icon and text plus 6 pixels each way.
    void AdjustToContent();

    int Tag = -1;  // the shown item's number; -1 for a label placed with the Text tool

signals:
    void Clicked();                                                     // run mode, hot-tracked labels
    void Pressed(Qt::KeyboardModifiers modifiers, const QPoint& global);  // design mode
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize TextSize() const;
    QSize ContentSize() const;

    QString text_;
    QString hint_;
    QPixmap picture_;
    int listSize_ = 0;
    int imageIndex_ = -1;
    int angle_ = 0;
    int color_ = -1;
    int fontColor_ = -1;
    bool hotTrack_ = false;
    bool runMode_ = false;
    bool hot_ = false;
    bool pressed_ = false;
};

class TFormInterfaceWindow : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormInterfaceWindow(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormInterfaceWindow() override;

    // Opens the window on the `formi` row of Alias (any case). Mode: only its first letter counts, in any case:
    // "r" run mode, "n" design of a new window, any other letter design of the row. Folder is not used.
    void Execute(const QString& alias, const QString& mode, const QString& folder = QString());
    // The number of items of window Id (alias Alias); the administration keeps a window with items.
    static int GetActionsCount(TDbSession& dm, const QString& id, const QString& alias);
    // Makes Size the window's icon size and gives every bound or command label the icon list of that size.
    void ReInitActions(int size);
    // Design mode: a press on a label selects it (Shift adds it to the selection).
    void ItemClick(TLauncherLabel* label, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Run mode: a click on a bound or command label starts its object.
    void JvLabel1Click(TLauncherLabel* label);
    // Writes the row (update, or insert for a new window, which then closes); false when the write failed.
    bool SaveWindow();
    // The details text of the labels on the window.
    QString BuildDetailsText() const;
    // The Text tool: the next press on the surface places a text label with the reserved name.
    void TextTool();
    // The press on the surface: places a pending text label, otherwise drops the selection and shows the window's
    // properties.
    void SurfacePress(const QPoint& at);
    // Frees the selected labels.
    void DeleteSelection();
    // The Properties button and menu item.
    void ShowProperties();
    // Whether the user may design launcher windows: administrators (`users`.`stat` 0 or 1).
    bool MayDesign() const;
    // The run-mode menu's "Design the window": closes this window and opens its row in design mode.
    void OpenDesign();

    // The state.
    QChar Mode() const { return mode_; }
    bool DesignMode() const { return mode_ != u'r'; }
    bool IsChanged() const;
    void SetChanged(bool changed);
    const TLauncherRow& Row() const { return row_; }
    const TLauncherItems& Items() const { return items_; }
    const QString& PendingLabelName() const { return pendingLabel_; }
    QList<TLauncherLabel*> Labels() const;
    TLauncherLabel* LabelNamed(const QString& name) const;
    QString WindowFontName() const;
    int WindowFontSize() const;
    int IconSize() const { return row_.SizeIco; }
    int IconIndex() const { return row_.Ico; }
    void SetIconIndex(int index);
    // The font the row stores (chosen in the property dialog); empty / 0 keep the default font.
    void SetOwnFont(const QString& family, int size) {
        row_.FontName = family;
        row_.FontSize = size;
    }
    // The window's size as stored (its frame in the work area, or itself outside one).
    QSize StoredSize() const;
    void SetStoredSize(const QSize& size);
    // A label's state as the details writer sees it.
    TLauncherLabelState LabelState(const TLauncherLabel* label) const;

    // The property dialog (design mode; null before it is first needed).
    TFormAdminObjIW* PropertyDialog() const { return Properties; }

    // ---- for tests: the design toolbar shown, the labels selected, the run-mode menu's command
    bool ToolBarShown() const;
    QList<QWidget*> Selection() const;
    QString DesignCommandText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ClearState();
    void LoadWindow();
    void BuildLabels();
    TLauncherLabel* NewLabel(const QString& name);
    void ApplyLook(TLauncherLabel* label, const TInfoItems& item);
    void FitSurface();
    void SelectionChanged();
    void ApplyStoredSize();

    // ---- controls
    QToolBar* ToolBar = nullptr;
    QAction* SaveAction = nullptr;
    QAction* PropertiesAction = nullptr;
    QAction* TextAction = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PopupProperties = nullptr;
    QAction* PopupDelete = nullptr;
    QAction* PopupSave = nullptr;
    QMenu* RunMenu = nullptr;         // the context menu in run mode (administrators only)
    QAction* RunDesign = nullptr;
    QScrollArea* Scroll = nullptr;
    QWidget* DesignPanel = nullptr;  // the surface the labels stand on (its grid shows in design mode)
    TStretchHandle* Handles = nullptr;
    TFormAdminObjIW* Properties = nullptr;

    TDbSession& dm_;
    QChar mode_ = u'r';
    TLauncherRow row_;
    TLauncherItems items_;
    QString pendingLabel_;
    QString hint_;  // the window's hint
};

// The property dialog of a launcher window: the selected label's or the window's caption, hint, icon, icon size,
// angle, position, size and font. Every change is applied at once (texts when their field is left) and marks the
// window changed.
class TFormAdminObjIW : public QDialog {
    Q_OBJECT
public:
    explicit TFormAdminObjIW(TFormInterfaceWindow& window);

    // Shows the dialog (not modal) for Control: a label of the window or the window itself.
    void Execute(QWidget* control, int windowIconSize);
    // "Click" loads every field, "Move" the position and size only.
    void Init(QWidget* control, const QString& how);
    void InitForm();
    QWidget* Control() const { return control_; }
    // The object kind by the control's name: "Action", "Label" or "Form".
    QString ObjectKind() const;

    // The caption list editor and the font chooser (replaced in tests).
    std::function<bool(const QString& list, const QString& title, QString& result)> EditCaptionList;
    std::function<bool(QFont& font)> ChooseFont;

    // ---- for tests: the fields by key ("Object", "Caption", "Hint", "Icon", "IconSize", "Angle", "Top", "Left",
    // "Width", "Height") as the user sees them; typing into one as the user does (a text field is left afterwards:
    // its change applies then); and a click on the font button.
    QString FieldText(const QString& key) const;
    void TypeField(const QString& key, const QString& text);
    bool FieldEnabled(const QString& key) const;
    bool FieldReadOnly(const QString& key) const;
    void ClickFont();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Changed();
    void ApplyCaption();
    void ApplyHint();
    void ApplyIcon();
    void ApplyIconSize();
    void ApplyAngle();
    void ApplyPosition();
    void ApplySize();
    void ApplyFont();
    // The field of a key of the test interface, or null.
    QWidget* Field(const QString& key) const;

    QLineEdit* EditObject;
    QLineEdit* EditCaption;
    QToolButton* ButtonCaptionList;
    QLineEdit* EditHint;
    TIconCombo* IconChoice;
    QComboBox* ComboIcon;  // the list of IconChoice
    QToolButton* ButtonClearIcon;
    QComboBox* ComboIconSize;
    QComboBox* ComboAngle;
    QSpinBox* SpinTop;
    QSpinBox* SpinLeft;
    QSpinBox* SpinWidth;
    QSpinBox* SpinHeight;
    QToolButton* ButtonFont;

    TFormInterfaceWindow& window_;
    QPointer<QWidget> control_;
    int windowIconSize_ = 16;
    bool filling_ = false;
};

// Registers the launcher window ("launcher": args "Alias" and "Mode"; an open window of the same alias and mode is
// brought forward, a new one always opens) with the window factory.
void RegisterLauncherWindows(WindowFactory& factory, TDbSession& dm);

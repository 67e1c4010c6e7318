// The list-view designer: one view of a table with its header (table, view name and caption), the pages Columns
// (with the add panel of the table's fields), Colors (the colour rules with their font and background), Buttons
// (the toolbar-tree frame, a property panel and the click script) and Grid (the grid look). The list window
// opens it on its own view ("listviewdesigner", Mode "l", Caller "List"), the reference-book designer on any view
// of a table (Mode "e", Caller "Admin"). Its state and decisions are designers::TViewDesignerModel.
#pragma once

#include "designers/listview_designer_model.h"
#include "shell/work_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TColorChooser;
class TDMform;
class TFormAdminMenu;
class TFontChooser;
class TFrameInterface;
class TScriptPane;

class TFormAdminViews : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminViews(TDMform& dm, QWidget* parent = nullptr);

    // Loads the view and gives the window its tab. Mode "l" is a call from a list window (the row CurrentId is
    // the one to return to).
    bool Execute(const QString& table, const QString& view, const QString& mode, const QString& caller,
                 qint64 currentId);
    // OK: saves the changed parts and closes; after a failure the message is shown and the window stays open
    // with every change.
    bool SaveClick();

    designers::TViewDesignerModel& Model() { return model_; }

    // ---- controls (tests drive them as the user does)
    QTabWidget* Pages = nullptr;
    QLineEdit* ViewNameEdit = nullptr;
    QLineEdit* ViewCaptionEdit = nullptr;
    // Columns
    QListWidget* ColumnList = nullptr;
    QLabel* ColumnCounter = nullptr;
    QToolButton* ColumnNew = nullptr;
    QToolButton* ColumnDelete = nullptr;
    QToolButton* ColumnUp = nullptr;
    QToolButton* ColumnDown = nullptr;
    QStackedWidget* ColumnSide = nullptr;
    QLineEdit* FieldEdit = nullptr;
    QLineEdit* ColumnCaptionEdit = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QComboBox* AlignCombo = nullptr;
    QComboBox* FormatCombo = nullptr;
    QCheckBox* EmptyZeroCheck = nullptr;
    QGroupBox* SubjectGroup = nullptr;
    QComboBox* RefCombo = nullptr;
    QLineEdit* RefFieldsEdit = nullptr;
    QComboBox* DateCombo = nullptr;
    QGroupBox* SortGroup = nullptr;
    QLineEdit* SortFieldsEdit = nullptr;
    QListWidget* AddList = nullptr;
    QCheckBox* OnlyNewCheck = nullptr;
    QLabel* AddCounter = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* AddClose = nullptr;
    // Colors
    QListWidget* RuleList = nullptr;
    QLabel* RuleCounter = nullptr;
    QToolButton* RuleNew = nullptr;
    QToolButton* RuleDelete = nullptr;
    QToolButton* RuleUp = nullptr;
    QToolButton* RuleDown = nullptr;
    QLineEdit* CommentEdit = nullptr;
    QLineEdit* ConditionEdit = nullptr;
    TFontChooser* RuleFont = nullptr;
    TColorChooser* RuleBackground = nullptr;
    QRadioButton* HighlightRow = nullptr;
    QRadioButton* HighlightColumn = nullptr;
    QSpinBox* ColumnSpin = nullptr;
    QLabel* Sample = nullptr;
    // Buttons
    TFrameInterface* Frame = nullptr;
    QComboBox* ButtonType = nullptr;
    QLineEdit* ButtonName = nullptr;
    QLineEdit* ButtonCaption = nullptr;
    QLineEdit* ButtonPrompt = nullptr;
    QCheckBox* ShowTitleCheck = nullptr;
    QCheckBox* ShowSearchCheck = nullptr;
    QCheckBox* ButtonEnabled = nullptr;
    QCheckBox* ButtonVisible = nullptr;
    QTabWidget* ButtonPages = nullptr;
    TScriptPane* ClickScript = nullptr;
    // Grid
    QCheckBox* ColumnLinesCheck = nullptr;
    QCheckBox* RowLinesCheck = nullptr;
    QCheckBox* RowIndicatorCheck = nullptr;
    QCheckBox* AlwaysShowSelectionCheck = nullptr;
    QCheckBox* XpThemesCheck = nullptr;
    QCheckBox* DotNetCheck = nullptr;
    QCheckBox* WordWrapCheck = nullptr;
    QSpinBox* TitleHeightSpin = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Column and rule actions as their buttons and keys do them.
    void ShowAddPanel();
    void AddChosenFields();
    void DeleteColumn();
    void MoveColumn(bool up);
    void NewRule();
    void DeleteRule();
    void MoveRule(bool up);
    // Takes the typed button name when it is an identifier no other button bears ("WrongNameID" otherwise).
    bool ButtonNameLeft();
    // Stores the script editor's text as the selected button's click script.
    void ScriptLeft();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildColumnsPage();
    QWidget* BuildColorsPage();
    QWidget* BuildButtonsPage();
    QWidget* BuildGridPage();
    void FillColumnList(int select);
    void ShowColumn();
    void FillAddList();
    void UpdateAddCounter();
    void UpdateColumnCounter();
    void FillRuleList(int select);
    void ShowRule();
    void ShowSample();
    void ShowButton(int node);
    void ShowGrid();
    TInfoGrid* CurrentColumn();
    TInfoColors* CurrentRule();
    TMyInterface* CurrentButton();
    void ColumnEdited(const std::function<void(TInfoGrid&)>& edit);
    void RuleEdited(const std::function<void(TInfoColors&)>& edit);
    void ButtonEdited(const std::function<void(TMyInterface&)>& edit);
    void GridEdited(const std::function<void(TGridProps&)>& edit);
    void ShowClickIcon();

    TDMform& dm_;
    TFormAdminMenu* itemDialog_ = nullptr;  // the item property dialog, made on the first Edit
    designers::TViewDesignerModel model_;
    bool filling_ = false;
    int buttonNode_ = -1;
};

// Registers "listviewdesigner" (args Table, View, Mode, Caller, Id); a user above level 1 gets "NoAuthority".
class WindowFactory;
void RegisterListViewDesigner(WindowFactory& factory, TDMform& dm);

// The list-view designer: one view of a table with its header (table, view name and caption), the pages Columns
// (with the add panel of the table's fields), Colors (the colour rules with their font and background), Buttons
// (the toolbar-tree frame, a property panel and the click script) and Grid (the grid look). The list window
// opens it on its own view ("listviewdesigner", Mode "l", Caller "List"), the reference-book designer on any view
// of a table (Mode "e", Caller "Admin"). Its state and decisions are designers::TViewDesignerModel.
#pragma once

#include "designers/listview_designer_model.h"
#include "shell/work_window.h"

#include <QHash>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TColorChooser;
class TDbSession;
class TFormAdminMenu;
class TFontChooser;
class TFrameInterface;
class TScriptPane;

class TFormAdminViews : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminViews(TDbSession& dm, QWidget* parent = nullptr);

    // Loads the view and gives the window its tab. Mode "l" is a call from a list window (the row CurrentId is
    // the one to return to).
    bool Execute(const QString& table, const QString& view, const QString& mode, const QString& caller,
                 qint64 currentId);
    // OK: saves the changed parts and closes; after a failure the message is shown and the window stays open
    // with every change.
    bool SaveClick();

    designers::TViewDesignerModel& Model() { return model_; }

    // ---- for tests: the controls by their object names ("viewName", "columnCaption", "ruleCondition",
    // "buttonName", "rowIndicator" ...). A text is the box's (a counter's) text, a list its row, a number its
    // value, a tick its state; a typed text is typed over the box's as the user types it.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    QString FieldText(const QString& key) const;  // the text a list shows
    bool FieldShown(const QString& key) const;
    bool FieldEnabled(const QString& key) const;
    bool OkEnabled() const;
    int CurrentPage() const;
    void ShowPage(int page);
    bool PageEnabled(int page) const;
    // The lists are Model().ColumnRows(), RuleRows() and AddRows() (the add panel's lines, "+ name ..." shown,
    // "- name ..." not). The current column; whether the add panel stands in place of the column's properties, and
    // a line of it ticked.
    int CurrentColumnRow() const;
    bool AddPanelShown() const;
    void TickAddLine(int row);
    // The reference table of the current column chosen by its alias, as the user picks it from the list.
    void ChooseColumnReference(const QString& alias);
    // The colour dialog of the rule's background answered with Color.
    void PickRuleBackground(const QColor& color);
    // The toolbar tree of the Buttons page: a node selected (-1 none), the selected one, a new button added, the
    // item property dialog opened on the node (and that dialog, null before the first Edit), the states of Edit
    // and Delete, the shown text of the current item.
    void SelectButtonNode(int node);
    int SelectedButtonNode() const;
    void AddToolButton();
    void EditButtonNode();
    TFormAdminMenu* ItemDialog() const { return itemDialog_; }
    bool EditButtonEnabled() const;
    bool DeleteButtonEnabled() const;
    QString CurrentButtonText() const;
    // The click script typed into its editor, and whether its tab is marked.
    void SetClickScript(const QString& text);
    bool ClickScriptMarked() const;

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
    static int CurrentRow(const QListView* list);
    static void SelectRow(QListView* list, int row);
    TInfoGrid* CurrentColumn();
    TInfoColors* CurrentRule();
    TMyInterface* CurrentButton();
    void ColumnEdited(const std::function<void(TInfoGrid&)>& edit);
    void RuleEdited(const std::function<void(TInfoColors&)>& edit);
    void ButtonEdited(const std::function<void(TMyInterface&)>& edit);
    void GridEdited(const std::function<void(TGridProps&)>& edit);
    void ShowClickIcon();

    TDbSession& dm_;
    QTabWidget* pages_ = nullptr;
    QLineEdit* viewNameEdit_ = nullptr;
    QLineEdit* viewCaptionEdit_ = nullptr;
    // Columns
    QListView* columnList_ = nullptr;
    QLabel* columnCounter_ = nullptr;
    QToolButton* columnNew_ = nullptr;
    QToolButton* columnDelete_ = nullptr;
    QToolButton* columnUp_ = nullptr;
    QToolButton* columnDown_ = nullptr;
    QStackedWidget* columnSide_ = nullptr;
    QLineEdit* fieldEdit_ = nullptr;
    QLineEdit* columnCaptionEdit_ = nullptr;
    QSpinBox* widthSpin_ = nullptr;
    QComboBox* alignCombo_ = nullptr;
    QComboBox* formatCombo_ = nullptr;
    QCheckBox* emptyZeroCheck_ = nullptr;
    QGroupBox* subjectGroup_ = nullptr;
    QComboBox* refCombo_ = nullptr;
    QLineEdit* refFieldsEdit_ = nullptr;
    QComboBox* dateCombo_ = nullptr;
    QGroupBox* sortGroup_ = nullptr;
    QLineEdit* sortFieldsEdit_ = nullptr;
    QListView* addList_ = nullptr;
    QCheckBox* onlyNewCheck_ = nullptr;
    QLabel* addCounter_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* addClose_ = nullptr;
    // Colors
    QListView* ruleList_ = nullptr;
    QLabel* ruleCounter_ = nullptr;
    QToolButton* ruleNew_ = nullptr;
    QToolButton* ruleDelete_ = nullptr;
    QToolButton* ruleUp_ = nullptr;
    QToolButton* ruleDown_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QLineEdit* conditionEdit_ = nullptr;
    TFontChooser* ruleFont_ = nullptr;
    TColorChooser* ruleBackground_ = nullptr;
    QRadioButton* highlightRow_ = nullptr;
    QRadioButton* highlightColumn_ = nullptr;
    QSpinBox* columnSpin_ = nullptr;
    QLabel* sample_ = nullptr;
    // Buttons
    TFrameInterface* frame_ = nullptr;
    QComboBox* buttonType_ = nullptr;
    QLineEdit* buttonName_ = nullptr;
    QLineEdit* buttonCaption_ = nullptr;
    QLineEdit* buttonPrompt_ = nullptr;
    QCheckBox* showTitleCheck_ = nullptr;
    QCheckBox* showSearchCheck_ = nullptr;
    QCheckBox* buttonEnabled_ = nullptr;
    QCheckBox* buttonVisible_ = nullptr;
    QTabWidget* buttonPages_ = nullptr;
    TScriptPane* clickScript_ = nullptr;
    // Grid
    QCheckBox* columnLinesCheck_ = nullptr;
    QCheckBox* rowLinesCheck_ = nullptr;
    QCheckBox* rowIndicatorCheck_ = nullptr;
    QCheckBox* alwaysShowSelectionCheck_ = nullptr;
    QCheckBox* xpThemesCheck_ = nullptr;
    QCheckBox* dotNetCheck_ = nullptr;
    QCheckBox* wordWrapCheck_ = nullptr;
    QSpinBox* titleHeightSpin_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QHash<QString, QWidget*> fields_;  // the controls by their object names
    TFormAdminMenu* itemDialog_ = nullptr;  // the item property dialog, made on the first Edit
    designers::TViewDesignerModel model_;
    bool filling_ = false;
    int buttonNode_ = -1;
};

// Registers "listviewdesigner" (args Table, View, Mode, Caller, Id); a user above level 1 gets "NoAuthority".
class WindowFactory;
void RegisterListViewDesigner(WindowFactory& factory, TDbSession& dm);

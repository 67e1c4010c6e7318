// The register builder (TFormAdminReestr): the work window in which a user builds a register over the table of the
// list he looks at, or over the values of one enumeration, and runs it. Its pages: the columns with their formula
// editor and the cycle script ("Logic"), the filter with its condition builder, the page set-up with the period
// and the key selection, and the view with a preview of the register's head. A definition can be kept as a
// template (a `reports` row of the table with `is_template` = 1). The definition, its decisions and the run are
// the model's (reports/reestr_model.h); the window shows them and passes the user's edits on.
//
// Registered in the window factory as "reestr" with the arguments "Table", "View", "Where", "KeyField",
// "OwnerId", "PeriodFrom", "PeriodTo" (the list window's), or "Enum" (an enumeration's alias).
#pragma once

#include "reports/reestr_model.h"
#include "reports/reestr_run.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"
#include "windows/script_highlighter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TFrameDate;
class TPrintForm;
class WindowFactory;
struct TReestrOutput;

class TFormAdminReestr : public TWorkWindow, public TPickedHousesTarget {
    Q_OBJECT
public:
    explicit TFormAdminReestr(TDMform& dm, QWidget* parent = nullptr);
    ~TFormAdminReestr() override;

    // Opens the builder for a table; false (the window closes) when the table cannot be opened.
    bool Execute(const TReestr& reestr);
    // Opens the builder for the values of one enumeration.
    bool ExecuteEnum(const QString& enumAlias);

    TReestrModel& Model() { return model_; }

    // ---- commands (the buttons call them; tests too)
    // Runs the register and shows its output; false when nothing was shown.
    bool RunReport();
    void LastReport();
    void CancelClick();
    bool SaveAsTemplate();
    void LoadTemplateById(int id, bool markInUse);
    // Adds the checked structure lines (or the current one) as columns.
    void AddFieldColumns();
    void DeleteColumn();
    void MoveColumn(int delta);
    // The condition panel of the current field, and adding its condition to the filter.
    void OpenConditionPanel();
    void AddFilterCondition();

    // The last document window shown.
    TPrintForm* LastDocumentWindow() const;
    // Opens a written workbook with the program associated with it (tests replace it).
    std::function<void(const QString&)> OpenWithAssociated;

    // ---- what a test does as the user would
    void ShowPage(int index);
    void SelectColumnRow(int row);
    bool ColumnTypeEditable() const;
    // Picks a type in the column editor's type box.
    void PickColumnType(int choice);
    // Makes a field of the filter page's list the current one; false when it is not listed.
    bool SelectField(const QString& name);
    // Types a text value of a condition with its match.
    void TypeConditionText(const QString& text, TMatchMode match);
    void TypeName(const QString& name);
    void ChooseExcel(bool excel);
    int TemplateCount() const;

    // Houses the streets window picked for the key frame; taken when the window is next activated.
    void SetPendingHouses(const QString& pickedHouses) override { pendingHouses_ = pickedHouses; }
    void OnActivate() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildColumnsPage();
    QWidget* BuildFilterPage();
    QWidget* BuildSetupPage();
    QWidget* BuildViewPage();
    bool ShowOpened(const ModelResult<QString>& opened);
    // Lists the table's templates; false after the message when they cannot be read.
    bool FillTemplateList();
    void FillStructPanel();
    void FillFieldList();
    void RefreshColumnList();
    void SelectColumn(int index);
    int ColumnRow() const;
    void WriteColumnEditor();
    void TypeChosen(int choice);
    // The texts of the model in the name and script editors.
    void ShowTexts();
    // The header in the page set-up and view controls, and the controls into the header.
    void ShowDefine();
    void GatherControls();
    void RedrawPreview();
    void ShowFindBar(QPlainTextEdit* editor);
    void UpdateCaret();
    void ChooseColor(int which);
    void ChooseFont(int which);
    void SpacingChanged(int which);
    bool ShowOutput(const TReestrResult& result);
    void ShowDocumentWindow(TPrintForm* window);
    QString KeyText() const;
    TDateRange Period() const;

    TDMform& dm_;
    TReestrRunner runner_;
    TReestrModel model_;
    bool opened_ = false;   // the column editor writes only after the window is fully opened
    bool showing_ = false;  // the controls are being filled from the definition
    int currentColumn_ = -1;
    QPointer<TPrintForm> lastWindow_;
    std::unique_ptr<richdoc::Document> previewDoc_;  // the document the View page shows
    QString pendingHouses_;
    QElapsedTimer runClock_;

    // ---- controls
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* templateCombo_ = nullptr;
    QPushButton* clearTemplateButton_ = nullptr;
    QPushButton* saveTemplateButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QListView* columnList_ = nullptr;
    QLabel* columnsLabel_ = nullptr;
    QPushButton* newColumnButton_ = nullptr;
    QPushButton* deleteColumnButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QGroupBox* structPanel_ = nullptr;
    QListView* structList_ = nullptr;
    QCheckBox* onlyNewCheck_ = nullptr;
    QLabel* structLabel_ = nullptr;
    QTabWidget* columnPages_ = nullptr;
    QLineEdit* captionEdit_ = nullptr;
    QLineEdit* groupEdit_ = nullptr;
    QSpinBox* widthSpin_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QSpinBox* lengthSpin_ = nullptr;
    QSpinBox* decimalsSpin_ = nullptr;
    QComboBox* alignCombo_ = nullptr;
    QCheckBox* sortCheck_ = nullptr;
    QCheckBox* sumCheck_ = nullptr;
    QCheckBox* activeCheck_ = nullptr;
    QPlainTextEdit* formulaEdit_ = nullptr;
    QPlainTextEdit* cycleEdit_ = nullptr;
    QListView* fieldList_ = nullptr;
    QCheckBox* allItemsCheck_ = nullptr;
    QGroupBox* conditionPanel_ = nullptr;
    QComboBox* compareCombo_ = nullptr;
    QStackedWidget* valueEditors_ = nullptr;
    QLineEdit* valueTextEdit_ = nullptr;
    QComboBox* matchCombo_ = nullptr;
    QCheckBox* caseCheck_ = nullptr;
    QComboBox* pickCombo_ = nullptr;
    QLineEdit* valueNumberEdit_ = nullptr;
    QCheckBox* valueLogicalCheck_ = nullptr;
    QDateEdit* valueDateEdit_ = nullptr;
    QComboBox* datePartCombo_ = nullptr;
    QSpinBox* datePartSpin_ = nullptr;
    QPushButton* addConditionButton_ = nullptr;
    QPlainTextEdit* filterEdit_ = nullptr;
    QPushButton* clearFilterButton_ = nullptr;
    QSpinBox* rowsSpin_ = nullptr;
    QSpinBox* rowsFirstSpin_ = nullptr;
    QComboBox* orientCombo_ = nullptr;
    QSpinBox* marginSpins_[4] = {};
    QCheckBox* dateTimeCheck_ = nullptr;
    QCheckBox* numberSheetsCheck_ = nullptr;
    QCheckBox* numberColumnsCheck_ = nullptr;
    QCheckBox* sortDownCheck_ = nullptr;
    QComboBox* formatCombo_ = nullptr;
    QComboBox* periodStyleCombo_ = nullptr;
    TFrameDate* dateFrame_ = nullptr;
    TFrameKey* keyFrame_ = nullptr;
    QSpinBox* lineWidthSpin_ = nullptr;
    QSpinBox* paddingSpin_ = nullptr;
    QSpinBox* spacingSpins_[4] = {};
    QCheckBox* equalCheck_ = nullptr;
    QToolButton* colorButtons_[4] = {};  // line, head fill, item fill, results fill
    QToolButton* fontButtons_[3] = {};   // head, items, results
    QTextEdit* previewEdit_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* lastButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* caretLabel_ = nullptr;
    TScriptFindBar* findBar_ = nullptr;
};

// Registers "reestr" with the factory.
void RegisterReestrWindows(WindowFactory& factory, TDMform& dm);

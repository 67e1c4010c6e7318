// The register builder (TFormAdminReestr): the work window in which a user builds a register over the table of the
// list he looks at, or over the values of one enumeration, and runs it. Its pages: the columns with their formula
// editor and the cycle script ("Logic"), the filter with its condition builder, the page set-up with the period
// and the key selection, and the view with a preview of the register's head. A definition can be kept as a
// template (a `reports` row of the table with `is_template` = 1).
//
// Registered in the window factory as "reestr" with the arguments "Table", "View", "Where", "KeyField",
// "OwnerId", "PeriodFrom", "PeriodTo" (the list window's), or "Enum" (an enumeration's alias).
#pragma once

#include "common/field_types.h"
#include "common/report_desc.h"
#include "database/dmform.h"
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"
#include "platform/richdoc/document.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QGroupBox;
class TFrameDate;
class TPrintForm;
class WindowFactory;

class TFormAdminReestr : public TWorkWindow, public TPickedHousesTarget {
    Q_OBJECT
public:
    explicit TFormAdminReestr(TDMform& dm, QWidget* parent = nullptr);
    ~TFormAdminReestr() override;

    // Opens the builder for a table; false (the window closes) when the table cannot be opened.
    bool Execute(const TReestr& reestr);
    // Opens the builder for the values of one enumeration.
    bool ExecuteEnum(const QString& enumAlias);

    // ---- the definition
    QString Table;
    bool IsEnum = false;
    int TemplateInUse = 0;
    TReportDefine Define;
    TArrInfoColumn Columns;
    TArrStrucDb Structure;
    TFiles Info;
    QString DefaultFilter;

    // ---- commands (the buttons)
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
    void SelectColumn(int index);
    // Gathers the controls into the header.
    void GatherControls();
    // Shows the header in the controls.
    void ShowDefine();
    void RedrawPreview();
    // Finds the text of the find box in an editor (whole word and case as chosen), from the caret on; shows
    // "Not found" when nothing is found and puts the caret at the start.
    bool FindInEditor(QPlainTextEdit* editor, const QString& text, bool wholeWord, bool caseSensitive, bool backward);

    // The last outputs.
    QString LastRichFile() const;
    const QString& LastExcelFile() const { return lastExcel_; }
    TPrintForm* LastDocumentWindow() const;
    const TReestrResult& LastResult() const { return lastResult_; }

    // Opens a written workbook with the program associated with it (tests replace it).
    std::function<void(const QString&)> OpenWithAssociated;
    // Rows above which a rich-text register asks before it is built: laying out and printing a text document
    // takes about a second per 180 rows on a small machine, so a larger register is better written as a workbook.
    int LargeRichRows = 5000;

    // ---- controls
    QLineEdit* EditName = nullptr;
    QComboBox* ComboTemplates = nullptr;
    QPushButton* ButtonClearTemplate = nullptr;
    QPushButton* ButtonSaveTemplate = nullptr;
    QTabWidget* Pages = nullptr;
    QListWidget* ListColumns = nullptr;
    QLabel* LabelColumns = nullptr;
    QPushButton* ButtonNew = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonUp = nullptr;
    QPushButton* ButtonDown = nullptr;
    QGroupBox* PanelStruct = nullptr;
    QListWidget* ListStruct = nullptr;
    QCheckBox* CheckOnlyNew = nullptr;
    QLabel* LabelStruct = nullptr;
    QTabWidget* ColumnPages = nullptr;
    QLineEdit* EditCaption = nullptr;
    QLineEdit* EditGroup = nullptr;
    QSpinBox* SpinWidth = nullptr;
    QComboBox* ComboType = nullptr;
    QSpinBox* SpinLen = nullptr;
    QSpinBox* SpinDec = nullptr;
    QComboBox* ComboAlign = nullptr;
    QCheckBox* CheckSort = nullptr;
    QCheckBox* CheckSum = nullptr;
    QCheckBox* CheckActive = nullptr;
    QPlainTextEdit* SynMemoFormula = nullptr;
    QPlainTextEdit* SynMemoCalc = nullptr;
    QListWidget* ListFields = nullptr;
    QCheckBox* CheckAllItems = nullptr;
    QGroupBox* PanelCondition = nullptr;
    QComboBox* ComboCompare = nullptr;
    QStackedWidget* ValueEditors = nullptr;
    QLineEdit* EditValueText = nullptr;
    QComboBox* ComboMatch = nullptr;
    QCheckBox* CheckCase = nullptr;
    QComboBox* ComboPick = nullptr;
    QLineEdit* EditValueNumber = nullptr;
    QCheckBox* CheckValueLogical = nullptr;
    QDateEdit* EditValueDate = nullptr;
    QComboBox* ComboDatePart = nullptr;
    QSpinBox* SpinDatePart = nullptr;
    QPushButton* ButtonAddCondition = nullptr;
    QPlainTextEdit* SynMemoFilter = nullptr;
    QPushButton* ButtonClearFilter = nullptr;
    QSpinBox* SpinRows = nullptr;
    QSpinBox* SpinRowsFirst = nullptr;
    QComboBox* ComboOrient = nullptr;
    QSpinBox* SpinMargins[4] = {};
    QCheckBox* CheckDateTime = nullptr;
    QCheckBox* CheckNumList = nullptr;
    QCheckBox* CheckNumColumns = nullptr;
    QCheckBox* CheckSortDown = nullptr;
    QComboBox* ComboFormat = nullptr;
    QComboBox* ComboPeriodStyle = nullptr;
    TFrameDate* FrameDate = nullptr;
    TFrameKey* FrameKey = nullptr;
    QSpinBox* SpinLineWidth = nullptr;
    QSpinBox* SpinPadding = nullptr;
    QSpinBox* SpinSpacing[4] = {};
    QCheckBox* CheckEqual = nullptr;
    QToolButton* ButtonColors[4] = {};  // line, head fill, item fill, results fill
    QToolButton* ButtonFonts[3] = {};   // head, items, results
    QTextEdit* Preview = nullptr;
    QLabel* LabelWidth = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonLast = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* StatusText = nullptr;
    QLabel* StatusCaret = nullptr;
    QWidget* FindBar = nullptr;
    QLineEdit* EditFind = nullptr;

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
    bool OpenTable();
    void FillTemplateList();
    void FillStructPanel();
    void FillFieldList();
    void RefreshColumnList();
    void WriteColumnEditor();
    void TypeChosen(int choice);
    void ShowFindBar(QPlainTextEdit* editor);
    void UpdateCaret();
    void ChooseColor(int which);
    void ChooseFont(int which);
    void SpacingChanged(int which);
    bool ShowOutput(const TReestrResult& result);
    TReestrRunInput RunInput();

    TDMform& dm_;
    TReestr reestr_;
    TReestrRunner runner_;
    TReestrResult lastResult_;
    bool running_ = false;
    bool cancel_ = false;
    bool opened_ = false;    // the column editor writes only after the window is fully opened
    bool showing_ = false;   // the controls are being filled from the definition
    bool newLine_ = true;    // the next condition starts a new line
    int currentColumn_ = -1;
    QString lastExcel_;
    QPointer<TPrintForm> lastWindow_;
    QPointer<QPlainTextEdit> findEditor_;
    std::unique_ptr<richdoc::Document> preview_;  // the document the View page shows
    QString pendingHouses_;
    QElapsedTimer runClock_;
};

// Registers "reestr" with the factory.
void RegisterReestrWindows(WindowFactory& factory, TDMform& dm);

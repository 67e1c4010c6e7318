// The report definition editor: one report or calculation (a `reports` row) under a top panel with its name,
// kind, table and execution mode, on the tabs Page, Table (the table look with its sample), Template, Options
// (parameters and launcher windows), Logic (four scripts and the activation script), Filter, Columns and Results,
// with a status bar for the lists and the caret. The object browser and the open dialog of "adminreportdefs"
// open it as "reportdesigner" (Alias, FolderId, Mode "n", "c", "e"). Its state and decisions are
// designers::TReportDesignerModel.
#pragma once

#include "designers/report_designer_model.h"
#include "shell/work_window.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TDMform;
class TIconCombo;
class TScriptPane;
class WindowFactory;
namespace richdoc {
class Document;
}

class TFormAdminReportInfo : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminReportInfo(TDMform& dm, QWidget* parent = nullptr);
    ~TFormAdminReportInfo() override;

    // Loads the row and gives the window its tab; false (the window gone) on a database error.
    bool Execute(const QString& alias, int folderId, const QString& mode);
    // OK: saves and closes; after a failure the message is shown and the window stays open with everything entered.
    bool SaveClick();
    // "FormDialog": the form designer on this report's parameter dialog.
    bool FormDialogClick();

    designers::TReportDesignerModel& Model() { return model_; }
    const richdoc::Document& Preview() const { return *preview_; }

    // The controls a column list tab holds (Columns and Results).
    struct ColumnPage {
        QListWidget* List = nullptr;
        QToolButton *Add = nullptr, *Delete = nullptr, *Up = nullptr, *Down = nullptr;
        QLineEdit* Name = nullptr;
        QComboBox* Type = nullptr;
        QSpinBox* Width = nullptr;
        QSpinBox* Decimals = nullptr;
        QLineEdit* Group = nullptr;
        QComboBox* Format = nullptr;
        QComboBox* Output = nullptr;
        QSpinBox* Number = nullptr;
        QCheckBox* Sort = nullptr;
        QComboBox* Align = nullptr;
        QComboBox* VAlign = nullptr;
        QCheckBox *Sum = nullptr, *SumPage = nullptr, *SumReport = nullptr, *KeyGroup = nullptr, *KeyItog = nullptr;
        TScriptPane* Formula = nullptr;
    };

    // ---- controls (tests drive them as the user does)
    QLineEdit* NameEdit = nullptr;
    QComboBox* KindCombo = nullptr;
    QComboBox* TableCombo = nullptr;
    QComboBox* ModeExecCombo = nullptr;
    QTabWidget* Pages = nullptr;
    QLabel* StatusTitle = nullptr;
    QLabel* StatusInfo = nullptr;
    // Page
    QComboBox* ReportCalcCombo = nullptr;
    TIconCombo* Icon = nullptr;
    QLineEdit* AliasEdit = nullptr;
    QListWidget* LibraryList = nullptr;
    QComboBox* FormatCombo = nullptr;
    QSpinBox *RowsList = nullptr, *RowsFirst = nullptr;
    QSpinBox *TopMargin = nullptr, *LeftMargin = nullptr, *BottomMargin = nullptr, *RightMargin = nullptr;
    QRadioButton *Portrait = nullptr, *Landscape = nullptr;
    QCheckBox *NumberSheets = nullptr, *NumberColumns = nullptr, *ShowDateTime = nullptr, *ReadOnlyCheck = nullptr;
    QCheckBox *ItogList = nullptr, *ItogPage = nullptr, *ItogSeparately = nullptr;
    QCheckBox *HeadFirst = nullptr, *FootLast = nullptr, *NowDate = nullptr, *DatePeriod = nullptr, *Month = nullptr,
              *NowDateEnd = nullptr;
    QPushButton* FormDialogButton = nullptr;
    // Table
    QComboBox* BorderType = nullptr;
    QSpinBox *CellPadding = nullptr, *BorderWidth = nullptr;
    QSpinBox *CellHS = nullptr, *CellVS = nullptr, *BorderHS = nullptr, *BorderVS = nullptr;
    QListWidget* LookList = nullptr;
    QPushButton* FontButton = nullptr;
    QPushButton* FillButton = nullptr;
    QTextEdit* Sample = nullptr;
    // Template: title, heading, body, footer, totals, spreadsheet body, spreadsheet totals
    QLineEdit* TemplateEdits[7] = {};
    QToolButton* TemplatePicks[7] = {};
    QToolButton* TemplateClears[7] = {};
    // Options
    QListWidget* ParmList = nullptr;
    QToolButton *ParmAdd = nullptr, *ParmDelete = nullptr, *ParmUp = nullptr, *ParmDown = nullptr;
    QLineEdit* ParmName = nullptr;
    QLineEdit* ParmComment = nullptr;
    QComboBox* ParmType = nullptr;
    QSpinBox* ParmWidth = nullptr;
    QSpinBox* ParmDecimals = nullptr;
    QLineEdit* ParmListEdit = nullptr;
    QListWidget* WindowList = nullptr;
    // Logic and Filter
    QTabWidget* LogicPages = nullptr;
    TScriptPane* ProceduresScript = nullptr;
    TScriptPane* ActiveScript = nullptr;
    TScriptPane* BeforScript = nullptr;
    TScriptPane* InCycleScript = nullptr;
    TScriptPane* AfterScript = nullptr;
    TScriptPane* FilterScript = nullptr;
    // Columns and Results
    ColumnPage Cols;
    ColumnPage Res;
    QPushButton* OkButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // Picks the font or the fill of the selected colour entry (tests replace the dialogs).
    std::function<bool(designers::TLookFont& font)> PickFont;
    std::function<bool(int& color)> PickColor;
    void FontClick();
    void FillClick();

    // The list actions as their buttons and the keys Ins and Del do them.
    void AddColumn(bool results);
    void DeleteColumn(bool results);
    void MoveColumn(bool results, bool up);
    void AddParm();
    void DeleteParm();
    void MoveParm(bool up);
    // Stores what a field of the selected column shows (what leaving it does); the parameter's fields likewise.
    void ColumnFieldLeft(bool results, QObject* field);
    void ParmFieldsLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTop();
    QWidget* BuildPage();
    QWidget* BuildTable();
    QWidget* BuildTemplate();
    QWidget* BuildOptions();
    QWidget* BuildLogic();
    QWidget* BuildColumns(bool results);
    ColumnPage& PageOf(bool results) { return results ? Res : Cols; }
    designers::TColumnList& ListOf(bool results) { return results ? model_.Results : model_.Columns; }
    void ShowAll();
    void ShowColumn(bool results);
    void FillColumnList(bool results);
    void ColumnTypeChosen(bool results);
    void OutputChosen(bool results);
    void NumberLeft(bool results);
    void ShowParm();
    void FillParmList();
    void ShowLook();
    void RedrawSample();
    void ShowCycleTabs();
    void MarkScriptTabs();
    void ShowStatus();
    void ShowCaret(TScriptPane* pane);
    void PickTemplate(int slot);
public:
    // The object browser's answer to a template pick (PickTemplate opens it in pick mode with this window as the
    // target): the name and alias of the template chosen for the report part of that format.
    Q_INVOKABLE void TemplatePicked(const QString& part, const QString& format, const QString& name, const QString& alias);
private:
    void ClearTemplate(int slot);
    void ShowTemplates();
    void DefineEdited(const std::function<void(TReportDefine&)>& edit, bool redraw);

    TDMform& dm_;
    designers::TReportDesignerModel model_;
    std::unique_ptr<richdoc::Document> preview_;
    bool filling_ = false;
};

// Registers "reportdesigner" (args Alias, FolderId, Mode) and the open command "adminreportdefs" over the reports
// that are no register layouts; a user above level 1 gets "NoAuthority".
void RegisterReportDesigner(WindowFactory& factory, TDMform& dm);

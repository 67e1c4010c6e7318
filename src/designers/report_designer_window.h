// The report definition editor: one report or calculation (a `reports` row) under a top panel with its name,
// kind, table and execution mode, on the tabs Page, Table (the table look with its sample), Template, Options
// (parameters and launcher windows), Logic (four scripts and the activation script), Filter, Columns and Results,
// with a status bar for the lists and the caret. The object browser and the open dialog of "adminreportdefs"
// open it as "reportdesigner" (Alias, FolderId, Mode "n", "c", "e"). Its state and decisions are
// designers::TReportDesignerModel; the tabs Page to Logic are built in report_designer_tabs.cpp, the tabs Columns
// and Results are the column editors of report_column_editors.h.
#pragma once

#include "designers/report_column_editors.h"
#include "designers/report_designer_model.h"
#include "shell/work_window.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TDbSession;
class TIconCombo;
class TScriptPane;
class WindowFactory;
namespace richdoc {
class Document;
}

class TFormAdminReportInfo : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminReportInfo(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormAdminReportInfo() override;

    // Loads the row and gives the window its tab; false (the window gone) on a database error.
    bool Execute(const QString& alias, int folderId, editor::TRecordMode mode);
    // OK: saves and closes; after a failure the message is shown and the window stays open with everything entered.
    bool SaveClick();
    // "FormDialog": the form designer on this report's parameter dialog.
    bool FormDialogClick();

    designers::TReportDesignerModel& Model() { return model_; }
    const richdoc::Document& Preview() const { return *preview_; }
    // The tabs Columns and Results.
    TReportColumnsEditor& ColumnsEditor() { return *columns_; }
    TReportResultsEditor& ResultsEditor() { return *results_; }

    // Picks the font or the fill of the selected colour entry (tests replace the dialogs).
    std::function<bool(designers::TLookFont& font)> PickFont;
    std::function<bool(int& color)> PickColor;
    void FontClick();
    void FillClick();

    // The parameter list's actions as their buttons and the keys Ins and Del do them; leaving a parameter's
    // fields stores them.
    void AddParm();
    void DeleteParm();
    void MoveParm(bool up);
    void ParmFieldsLeft();

    // The object browser's answer to a template pick (PickTemplate opens it in pick mode with this window as the
    // target): the name and alias of the template chosen for the report part of that format.
    Q_INVOKABLE void TemplatePicked(const QString& part, const QString& format, const QString& name, const QString& alias);

    // ---- for tests: what the controls show, and typing, choosing and pressing as the user does
    QString NameText() const;
    void TypeName(const QString& name);
    // The kind of the top panel (0 list, 1 template, 2 without cycle) chosen as the user does.
    void ChooseKind(int kind);
    int KindShown() const;
    bool KindEnabled() const;
    QString ModeExecText() const;
    bool ModeExecEnabled() const;
    QString TableShown() const;  // the alias of the table chosen
    QString AliasText() const;
    QString FormatText() const;
    bool FormDialogEnabled() const;
    bool MonthShown() const;  // "run month by month", only for a template
    bool NumberSheetsEnabled() const;
    void ClickNumberColumns();
    int PageCount() const;
    void ShowPage(int page);
    bool PageShown(int page) const;
    QString LogicTabText(int tab) const;
    QString StatusTitleText() const;
    QString StatusInfoText() const;
    // The template slots: 0 title, 1 heading, 2 body, 3 footer, 4 totals, 5 spreadsheet body, 6 spreadsheet totals.
    void PressTemplatePick(int slot);
    QString TemplateText(int slot) const;
    // The colour entries of the Table tab.
    void SelectLookEntry(int entry);
    bool FillEnabled() const;
    bool OkEnabled() const;
    void PressOk();
    void PressClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTop();
    QWidget* BuildPage();
    QWidget* BuildTable();
    QWidget* BuildTemplate();
    QWidget* BuildOptions();
    QWidget* BuildLogic();
    // The column editor a tab holds, or null.
    TReportColumnEditor* ColumnEditorOnPage(int page) const;
    void ShowAll();
    void ShowParm();
    void FillParmList();
    void ShowLook();
    int LookEntry() const;
    void RedrawSample();
    void ShowCycleTabs();
    void MarkScriptTabs();
    void ShowStatus();
    void ShowCaret(TScriptPane* pane);
    void PickTemplate(int slot);
    void ClearTemplate(int slot);
    void ShowTemplates();
    void DefineEdited(const std::function<void(TReportDefine&)>& edit, bool redraw);

    TDbSession& dm_;
    designers::TReportDesignerModel model_;
    std::unique_ptr<richdoc::Document> preview_;
    bool filling_ = false;

    // Top panel and status bar
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* kindCombo_ = nullptr;
    QComboBox* tableCombo_ = nullptr;
    QComboBox* modeExecCombo_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusInfo_ = nullptr;
    // Page
    QComboBox* reportCalcCombo_ = nullptr;
    TIconCombo* icon_ = nullptr;
    QLineEdit* aliasEdit_ = nullptr;
    QListView* libraryList_ = nullptr;
    QComboBox* formatCombo_ = nullptr;
    QSpinBox *rowsList_ = nullptr, *rowsFirst_ = nullptr;
    QSpinBox *topMargin_ = nullptr, *leftMargin_ = nullptr, *bottomMargin_ = nullptr, *rightMargin_ = nullptr;
    QRadioButton *portrait_ = nullptr, *landscape_ = nullptr;
    QCheckBox *numberSheets_ = nullptr, *numberColumns_ = nullptr, *showDateTime_ = nullptr, *readOnlyCheck_ = nullptr;
    QCheckBox *itogList_ = nullptr, *itogPage_ = nullptr, *itogSeparately_ = nullptr;
    QCheckBox *headFirst_ = nullptr, *footLast_ = nullptr, *nowDate_ = nullptr, *datePeriod_ = nullptr,
              *month_ = nullptr, *nowDateEnd_ = nullptr;
    QPushButton* formDialogButton_ = nullptr;
    // Table
    QComboBox* borderType_ = nullptr;
    QSpinBox *cellPadding_ = nullptr, *borderWidth_ = nullptr;
    QSpinBox *cellHS_ = nullptr, *cellVS_ = nullptr, *borderHS_ = nullptr, *borderVS_ = nullptr;
    QListView* lookList_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QPushButton* fillButton_ = nullptr;
    QTextEdit* sample_ = nullptr;
    // Template: title, heading, body, footer, totals, spreadsheet body, spreadsheet totals
    QLineEdit* templateEdits_[7] = {};
    QToolButton* templatePicks_[7] = {};
    QToolButton* templateClears_[7] = {};
    // Options
    QListView* parmList_ = nullptr;
    QToolButton *parmAdd_ = nullptr, *parmDelete_ = nullptr, *parmUp_ = nullptr, *parmDown_ = nullptr;
    QLineEdit* parmName_ = nullptr;
    QLineEdit* parmComment_ = nullptr;
    QComboBox* parmType_ = nullptr;
    QSpinBox* parmWidth_ = nullptr;
    QSpinBox* parmDecimals_ = nullptr;
    QLineEdit* parmListEdit_ = nullptr;
    QListView* windowList_ = nullptr;
    // Logic and Filter
    QTabWidget* logicPages_ = nullptr;
    TScriptPane* proceduresScript_ = nullptr;
    TScriptPane* activeScript_ = nullptr;
    TScriptPane* beforScript_ = nullptr;
    TScriptPane* inCycleScript_ = nullptr;
    TScriptPane* afterScript_ = nullptr;
    TScriptPane* filterScript_ = nullptr;
    // Columns and Results
    TReportColumnsEditor* columns_ = nullptr;
    TReportResultsEditor* results_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

// Registers "reportdesigner" (args Alias, FolderId, Mode) and the open command "adminreportdefs" over the reports
// that are no register layouts; a user above level 1 gets "NoAuthority".
void RegisterReportDesigner(WindowFactory& factory, TDbSession& dm);

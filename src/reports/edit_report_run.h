// The run of a report whose dialog is a form: its scripts compiled, its parameters asked, the "before" script,
// the loop over the records of its main table (or one pass without one), the "after" script, and its output:
// a "list" report collects one row per record that passes the sampling condition in memory, sorts them by the
// column chosen in the dialog (a stable sort by typed keys, so rows of equal keys keep their order) and writes them
// as rich-text table pages or a register workbook; a "template" report fills its item template once per record
// (month by month over the chosen period when the header asks for it); a totals template may follow; the text
// files the scripts marked for showing become documents, workbooks or plain texts.
//
// The dialog window (TFormEditReport) puts its values into the script variables and hands the rest over in a
// TEditReportContext; tests drive the run directly.
#pragma once

#include "reports/edit_report_model.h"
#include "reports/report_runner.h"
#include "script/report_window.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TVars;
class TArrays;
class TDMform;
struct TTemplateBook;

struct TEditReportContext {
    TVars* Vars = nullptr;  // the dialog's variables (its values already set)
    TArrays* Arrays = nullptr;
    double Date1 = 0, Date2 = 0;  // the period (of the period frame, else the working month)
    bool PeriodFrame = false;
    QString KeyCaption;           // the key frame's selection as text
    QString KeyCondition;         // and as SQL
    int SortChoice = -1;          // the sort chooser's item index; -1 without one
    bool Excel = false;           // output to Excel
    bool ExcelResult = false;     // totals to an Excel sheet
    QString Caption;              // the window caption
    TReportWindow* Window = nullptr;  // the progress and modes of the running window; may be null
    std::function<void()> SaveValues;  // writes the dialog values file
};

class TEditReportRun {
public:
    TEditReportRun(TDMform& dm, TEditReportDef& def);
    ~TEditReportRun();

    // ---- what the run asks of its window (the program installs dialogs and windows; tests answer)
    std::function<bool(TArrInfoParm& parms, const QString& kind, const QString& title)> AskParms;
    std::function<void(const QString& caption, std::unique_ptr<richdoc::Document> doc, bool readOnly)> ShowDocument;
    std::function<bool(const QString& fileName)> OpenFile;
    // Whether the user asked to stop; the question is asked by AskStop (true ends the loop).
    std::function<bool()> StopRequested;
    std::function<bool(const QString& question)> AskStop;
    // The files the scripts listed for copying go to the copy dialog; the folder chosen comes back.
    std::function<QString(const QStringList& files, const QString& folder)> CopyFiles;
    std::function<void()> Pump;
    std::function<void(int max, int position, const QString& text)> Progress;
    TBarCodePicture BarCodePicture;
    QString CopyFolder;  // the copy dialog's last folder (saved with the dialog values)

    // Prepares and runs the report; false when it ended early (cancelled parameters, compile or run errors, no
    // records, no output field) after its message. A failure inside the run is told with ErrorExecute.
    bool Run(TEditReportContext& ctx);

    // ---- what a run leaves (the window and tests read it)
    QStringList MainSql;          // the statement over the main table
    int Processed = 0;            // records the loop went through
    int Items = 0;                // list rows written or template items filled
    std::vector<TReestrRow> Rows; // the list rows, in output order
    TArrInfoColumn OutputColumns; // the columns those rows were printed with
    QStringList PassPeriods;      // "yyyymmdd-yyyymmdd" of each formula pass of a template report
    QString RichResult;           // the rich-text result file written
    QString ExcelResultFile;      // the workbook written
    QStringList TextResults;      // the text results shown, as "<format>:<file>"
    bool Stopped = false;         // the user stopped the loop
    QString Title;                // the title the "before" script set

    // The rich-text result of the report (<work>/Txt/Report<id>.rvf).
    static QString RichResultFile(const QString& reportId);

private:
    struct State;
    bool Prepare(TEditReportContext& ctx, State& s);
    bool ExecuteReport(TEditReportContext& ctx, State& s);
    int OpenMainTable(TEditReportContext& ctx, State& s);
    void Loop(TEditReportContext& ctx, State& s);
    void OneTemplateItem(TEditReportContext& ctx, State& s);
    void FillTemplateItem(TEditReportContext& ctx, State& s);
    void WriteListRow(State& s);
    void ListOutput(TEditReportContext& ctx, State& s);
    void TotalsTemplate(TEditReportContext& ctx, State& s);
    void ShowResult(TEditReportContext& ctx, State& s);
    void SaveTotalsBook(TTemplateBook& book, const QString& caption);
    void AddResultsSheet(TTemplateBook& totals, const QString& file);
    void ShowTextResults(TEditReportContext& ctx, State& s);
    QString ColumnValue(State& s, TInfoColumn& column, bool sum);
    void Step();

    TDMform& dm_;
    TEditReportDef& def_;
};

// The report window and the list windows as the script engine sees them. The report window (the record editor
// running a report) lends itself to the analyzer of the report's algorithm; the built-ins that steer the
// running report drive its progress display and set its output modes. What a run leaves for its caller (title,
// success mark, the edit form of a list window's Edit button, the delete lock...) is kept in the analyzer's
// TReportControlState, which the windows read after the run.
#pragma once

#include "common/report_desc.h"
#include "script/analyzer.h"

#include <QString>
#include <QtGlobal>

// What the report window provides to the scripts it runs. The data windows implement it.
class TReportWindow {
public:
    virtual ~TReportWindow() = default;

    // Switches the progress display on: percentage shown, total parts Max, parts complete 0, the elapsed-time
    // pane shows its glyph.
    virtual void ProgressOn(unsigned max) = 0;
    // The progress display shows Index parts complete.
    virtual void SetPartsComplete(unsigned index) = 0;
    // Writes the time elapsed since the report run started into the elapsed-time pane.
    virtual void ShowTimeInfo() = 0;
    // Lets pending window messages through (a long report loop keeps the window responsive).
    virtual void ProcessMessages() {}

    // How the window writes its result: 0 normal document output; 1 the record template is not appended to
    // the work document for each record; 2 no document output.
    quint16 ResultMode = 0;
    // 1 sorts the report's work table descending by the chosen sort column; other values ascending.
    quint8 OrderMode = 0;
};

// The report controls of one analyzer: the window that runs it and what the run leaves for its caller.
class TReportControlState : public TAnalyzerState {
public:
    // ---- lent by the caller before the run, never freed here
    TReportWindow* Window = nullptr;          // the report window, or null for every other script
    TArrInfoColumn* ReportColumns = nullptr;  // the columns of the running report (COLUMNSET)
    // 1 while the report window runs the report's algorithm; 2 otherwise (COLUMNSET works only in stage 1).
    int ReportStage = 2;

    // ---- left by the run for its caller
    QString TitleText;       // TITLEINFO: the report's title text
    bool SuccessMark = false;  // SUCCESS: the report run succeeded
    QString EditFormAlias;   // SETFORMEDIT: the edit form a list window's Edit button opens
    bool DeleteLocked = false;  // LOCKDELETE: a list window's Delete button deletes nothing
};

inline TReportControlState& ReportControls(TLexicalAnalyzer& an) { return an.State<TReportControlState>(); }

// The run of a register: its scripts compiled, the records of the table (or the values of an enumeration)
// selected, every column computed for every record that passes the filter, and the rows sorted in memory.
#pragma once

#include "database/dmform.h"
#include "reports/reestr_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TVars;
class TArrays;
class TProcs;

struct TReestrRunInput {
    QString Table;  // table alias, or the enumeration's alias; lower case
    bool IsEnum = false;
    TArrInfoColumn Columns;
    QString CycleScript;
    QString FilterText;
    QString Ref, Type, DateMode;  // of the table's `files` row
    TDateRange Period;
    QString KeyText;  // the key frame's selection as text and as SQL; empty without the frame
    QString KeySql;
    QString KeyField;
    qint64 OwnerId = 0;
    bool SortDown = false;
};

struct TReestrResult {
    enum Status { Done, NoRecords, Aborted, Failed };
    Status State = Failed;
    std::vector<TReestrRow> Rows;  // sorted
    int Selected = 0;              // records the selection gave
    bool FilterIsSql = false;      // the filter went into the selection
    bool FilterIsScript = false;   // the filter was judged per record
    QStringList SelectionSql;      // the statement that ran
    double SelectMs = 0, ComputeMs = 0, SortMs = 0;
    double StartTime = 0;          // when the run began (TDateTime)
};

class TReestrRunner {
public:
    explicit TReestrRunner(TDMform& dm);
    ~TReestrRunner();

    // Called every 10 records with the records done and their count; lets window events through.
    std::function<void(int done, int total)> Progress;
    // Whether the user asked to stop (the window's Cancel); then AskAbort decides (true ends the run).
    std::function<bool()> CancelRequested;
    std::function<bool()> AskAbort;

    // Runs the register. Compile errors, a failed selection and run-time errors of the scripts are shown and end
    // the run (Failed); "NoRecordsKey" is shown when nothing is selected.
    TReestrResult Run(const TReestrRunInput& input);

private:
    TDMform& dm_;
    // The script tables live from one run to the next, as the window keeps them.
    std::unique_ptr<TVars> vars_;
    std::unique_ptr<TArrays> arrays_;
    std::unique_ptr<TProcs> procs_;
};

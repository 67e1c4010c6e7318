// The run of a register (reestr_run.cpp): the register's scripts run with the module the runner is made with,
// which lends its tables and routines to them.
#pragma once

#include "reports/reestr_model.h"

#include <cstddef>
#include <functional>
#include <memory>

class TArrays;
class TDbSession;
class TDMform;
class TProcs;
class TVars;

// The run of a register: its scripts compiled, the records of the table (or the values of an enumeration)
// selected, every column computed for every record that passes the filter, and the rows sorted in memory.
//
// The selection streams: it is read in chunks of ChunkRows records on a connection of its own while the formulas
// compute the register's rows on the session's, so the run holds one chunk of the table's records at a time and
// its memory follows the register's own rows, not the records times all their columns. A selection that carries
// the user's SQL filter streams by its keys, read first under the typed text's guard on that connection. It is
// read whole, as one dataset, when a script of the register may see it as a whole (see StreamsSelection in
// reestr_run.cpp). Either way the rows, their order and everything built from them are the same.
class TReestrRunner {
public:
    static constexpr std::size_t kChunkRows = 1000;

    explicit TReestrRunner(TDMform& dm);
    ~TReestrRunner();

    // The records of one chunk of a streamed selection; 0 reads every selection whole.
    std::size_t ChunkRows = kChunkRows;
    // The last run read its selection in chunks.
    bool LastRunStreamed() const { return streamed_; }

    // Called every 10 records with the records done and their count; lets window events through.
    std::function<void(int done, int total)> Progress;
    // Whether the user asked to stop (the window's Cancel); then AskAbort decides (true ends the run).
    std::function<bool()> CancelRequested;
    std::function<bool()> AskAbort;

    // Runs the register. Compile errors, a failed selection and run-time errors of the scripts are shown and end
    // the run (Failed); "NoRecordsKey" is shown when nothing is selected.
    TReestrResult Run(const TReestrRunInput& input);

    // The session the register reads through.
    TDbSession& Session() const;

private:
    TDMform& dm_;
    // The script tables live from one run to the next, as the window keeps them.
    std::unique_ptr<TVars> vars_;
    std::unique_ptr<TArrays> arrays_;
    std::unique_ptr<TProcs> procs_;
    bool streamed_ = false;
};

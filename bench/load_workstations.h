// Several workstations on one information base at once, each a thread with a connection and a data module of its
// own (as separate programs have): some post payments through the payment model, one enters meter readings
// through the readings model, one runs a bulk service change over one house, one runs the working-month charge
// run, one reads a register of the accounts, and some edit personal accounts of that house through the record
// editor's save. The load benchmark (bench/load_bench.cpp) and the `load` tests share it.
#pragma once

#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/sql.h"
#include "script/charges.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace load {

// One workstation: its settings, its data module and its connection, set up as the program sets them up at
// start for a user (the working month, the charged services and their formulas).
struct TWorkstation {
    MapShell shell;
    TDMform dm{shell};
    std::unique_ptr<TServiceCharges> charges;
    // Connects and sets up; false with the reason in error.
    bool Open(const sql::ConnectParams& server, QString& error);
};

struct TLoadPlan {
    sql::ConnectParams Server;  // with the database
    // When given, workstation k connects to Servers[k % size] instead (the nodes of a cluster, each its own).
    std::vector<sql::ConnectParams> Servers;
    int Workstations = 8;       // K: every one posts payments unless Mixed
    int PaymentsEach = 20;      // postings per payment workstation
    // Mixed: workstation 0 enters readings, 1 runs the bulk change, 2 runs the charge run, 3 reads the register,
    // the next Editors edit accounts of the house, the rest post payments (at least K = 5 + Editors), every
    // second one on an account of the house.
    bool Mixed = false;
    int Editors = 2;   // Mixed: the record editors; each owns every Editors-th account of the house
    qint64 House = 0;  // Mixed: the house of the readings, the bulk change and the record edits
    int BulkService = 0;   // Mixed: the service the bulk change adds to the house's accounts
    quint32 Seed = 77;
};

// What the record editors last wrote to an account (its comment and cadastral number, typed in one save) and
// how many saves they made of it.
struct TAccountEdit {
    QString Comment;
    QString Cadastral;
    int Saves = 0;
};

struct TLoadResult {
    double Seconds = 0;              // wall time of the whole run
    double PostingSeconds = 0;       // from the moment the payment workstations, all set up, start posting to the
                                     // end of the last one
    std::vector<double> PostMs;      // each posting's time
    QList<qint64> PayIds;            // the `pay` rows the postings reported
    qint64 PostedKopecks = 0;        // the amounts asked for, in all
    QStringList Errors;              // what failed, with the workstation's number
    QStringList Messages;            // every message box the workstations raised
    std::map<qint64, double> MeterValues;  // Mixed: meter -> the last value stored for the working month
    int ReadingStores = 0;
    int BulkChanged = 0;
    std::map<qint64, qint64> Charges;  // Mixed: account -> its working-month charges in kopecks (the charge run)
    std::map<qint64, TAccountEdit> Edits;  // Mixed: account -> what the record editors saved
    int RegisterRows = 0;
};

TLoadResult RunLoad(const TLoadPlan& plan);

// The working-month charges of every account by a run alone (one workstation, nothing else running).
std::map<qint64, qint64> ChargesAlone(const sql::ConnectParams& server);

}  // namespace load

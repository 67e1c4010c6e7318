// The meter report's document: the meters of one owner with their readings over a period of months, made from
// the choice of the report window (services, whether closed meters are left out, the period).
#pragma once

#include "database/db_session.h"
#include "database/meter_types.h"
#include "platform/richdoc/document.h"

#include <QSet>
#include <QStringList>
#include <memory>

// What the report is made of.
struct TMeterReportRequest {
    QString Kind;          // "flat": account meters, anything else: house meters
    QString OwnerId;       // the account or house id
    TDateRange Range;      // the period; its texts' first six characters are the bound months
    QSet<int> Services;    // the services whose meters are listed
    bool OnlyWorking = true;  // closed meters left out
};

// The document: a heading with the owner, then a table with a title row per meter and a row per reading of the
// period, each with the previous reading of the period (0 for the first) and the consumption between the two.
// A failed read ends the document where it stands; the window shows its message beside the document.
struct TMeterReport {
    std::unique_ptr<richdoc::Document> Doc;  // always made
    QStringList Failures;                    // the messages of the reads that failed, in order
};
TMeterReport BuildMeterReport(TDbSession& dm, const TMeterReportRequest& request);

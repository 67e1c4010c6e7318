// The mark a change leaves for the windows that show the changed rows: an editor or designer sets it after its
// write, and a list, browser or designer that shows that table (or list view, or report filter) finds it when it
// is shown again, moves to the row and clears it.
#pragma once

#include <QString>

class TChangeMarks {
public:
    // Sets the data-changed mark.
    void MarkChanged(const QString& table, int id, const QString& action = QString()) {
        Changed = true;
        ChangedTable = table;
        ChangedId = id;
        ChangedAction = action;
    }

    bool Changed = false;
    QString ChangedTable;
    int ChangedId = 0;
    QString ChangedIdText;  // the changed row's id as text, for keys that are not numbers (empty: none)
    QString ChangedAction;
    bool ViewChanged = false;
    QString ChangedView;
    bool ReportFilterChanged = false;
};

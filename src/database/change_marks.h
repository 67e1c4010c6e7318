// The mark a change leaves for the windows that show the changed rows: an editor or designer sets it after its
// write, and a list, browser or designer that shows that table (or list view, or report filter) finds it when it
// is shown again, moves to the row and clears it.
#pragma once

#include <QString>

// What the last change marked: its table, its row (an id; negative: the first row; 0: none) or, for keys that are
// not numbers, the row's key as text, the action, and the list view a designer changed.
struct TChangeMark {
    QString Table;
    int Id = 0;
    QString IdText;  // empty: none
    QString Action;
    QString View;
};

class TChangeMarks {
public:
    // ---- marking a change
    // A change of the table's row.
    void MarkChanged(const QString& table, int id, const QString& action = QString()) {
        changed_ = true;
        mark_.Table = table;
        mark_.Id = id;
        mark_.Action = action;
    }
    // A change whose table and row are those already marked (or none).
    void MarkChanged() { changed_ = true; }
    // A change of the table whose row is the one already marked.
    void MarkTableChanged(const QString& table) {
        changed_ = true;
        mark_.Table = table;
    }
    // A change of a list view of the table: the lists showing it read their view again; a positive id is the row
    // to stand on.
    void MarkViewChanged(const QString& table, const QString& view, int id) {
        changed_ = true;
        viewChanged_ = true;
        mark_.View = view;
        mark_.Table = table;
        if (id != 0) mark_.Id = id;
    }
    // A change of the report filter.
    void MarkReportFilterChanged() {
        changed_ = true;
        reportFilterChanged_ = true;
    }
    // The row (and table) a window returns to, with no change pending: a list remembers the row it leaves, a
    // designer the row it inserted.
    void SetMarkedRow(int id) { mark_.Id = id; }
    void SetMarkedRow(const QString& table, int id) {
        mark_.Table = table;
        mark_.Id = id;
    }
    void SetMarkedTable(const QString& table) { mark_.Table = table; }
    // The marked row's key as text, for a table whose keys are not numbers.
    void SetMarkedKey(const QString& idText) { mark_.IdText = idText; }

    // ---- reading and taking it
    bool ChangePending() const { return changed_; }
    // A change of that table (compared without case) is pending.
    bool ChangePendingFor(const QString& table) const {
        return changed_ && mark_.Table.compare(table, Qt::CaseInsensitive) == 0;
    }
    bool ViewChangePending() const { return viewChanged_; }
    bool ReportFilterChangePending() const { return reportFilterChanged_; }
    const TChangeMark& Mark() const { return mark_; }

    // Takes the pending change (the flag cleared); the mark stays for the window to move to its row.
    TChangeMark TakeChange() {
        changed_ = false;
        return mark_;
    }
    // Takes the marked row: its id, cleared.
    int TakeMarkedRow() {
        const int id = mark_.Id;
        mark_.Id = 0;
        return id;
    }
    // Takes a pending change of the list view.
    bool TakeViewChange() {
        const bool was = viewChanged_;
        viewChanged_ = false;
        return was;
    }
    // Forgets the marked table and row (the window showing them has moved to it).
    void ClearMark() {
        mark_.Id = 0;
        mark_.IdText.clear();
        mark_.Table.clear();
    }

private:
    bool changed_ = false;
    bool viewChanged_ = false;
    bool reportFilterChanged_ = false;
    TChangeMark mark_;
};

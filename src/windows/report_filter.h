// The drop-down filter of the object browser's report list (TFormFilterReport, "Filter"): a table, a report type
// ("list", "template") and a report mode ("report", "calc"), each of which may be cleared. It works directly on
// the browser's filter state: opening presets it from the state, OK writes the state back, sets its filter-on
// flag and the data module's data-changed and re-query flags, so the browser applies it when it is next
// activated. Cancel, Esc and a click outside close it without changes.
#pragma once

#include <QFrame>
#include <QMetaType>
#include <QString>

class QComboBox;
class QPushButton;
class QToolButton;
class TDbSession;
class WindowFactory;

// The browser's report-list filter.
struct TReportListFilter {
    QString FilterTable;  // a table alias, lower-case; empty for all
    QString FilterType;   // "list", "template" or empty
    QString FilterMode;   // "report", "calc" or empty
    bool FilterOn = false;
};
Q_DECLARE_METATYPE(TReportListFilter*)

class TFormFilterReport : public QFrame {
    Q_OBJECT
public:
    TFormFilterReport(TDbSession& dm, TReportListFilter& filter, QWidget* parent = nullptr);

    // Shows the filter at that screen point (not modal), filled from the browser's state.
    void Execute(int left, int top);
    // Fills the boxes: the tables of `files` and the state's table, type and mode.
    void Fill();
    void OkClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* Ref;
    QComboBox* ComboBoxType;
    QComboBox* ComboBoxView;
    QToolButton* ButtonTableClear;
    QToolButton* ButtonTypeClear;
    QToolButton* ButtonViewClear;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    QString Lang(const QString& key) const;

    TDbSession& dm_;
    TReportListFilter& filter_;
};

// Registers "filterreport" (args "Left", "Top", "Filter" (a TReportListFilter*)).
void RegisterReportFilterWindow(WindowFactory& factory, TDbSession& dm);

// The meter report: the meters of one owner with their readings over a period of months, as a document shown in
// the document window. The window ("Отчет по приборам учета") chooses the services, whether closed meters are
// left out and the period; BuildMeterReport makes the document from that choice.
#pragma once

#include "database/dmform.h"
#include "platform/richdoc/document.h"
#include "shell/work_window.h"

#include <QSet>
#include <memory>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class TPrintForm;

// What the report is made of.
struct TMeterReportRequest {
    QString Kind;          // "flat": account meters, anything else: house meters
    QString OwnerId;       // the account or house id
    TDateRange Range;      // the period; its texts' first six characters are the bound months
    QSet<int> Services;    // the services whose meters are listed
    bool OnlyWorking = true;  // closed meters left out
};

// The statements of the report.
QStringList MeterReportMetersSql(const QString& meterTable, const QString& ownerId);
QStringList MeterReportReadingsSql(const QString& readingTable, qint64 meterId);

// The document: a heading with the owner, then a table with a title row per meter and a row per reading of the
// period, each with the previous reading of the period (0 for the first) and the consumption between the two.
// A failed read is shown and ends the document where it stands.
std::unique_ptr<richdoc::Document> BuildMeterReport(TDMform& dm, const TMeterReportRequest& request);

class TFormCountPrint : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormCountPrint(TDMform& dm, QWidget* parent = nullptr);

    // The owner (account id for kind "flat", house id otherwise) and the kind; fills the service list and the
    // period (from two years before the working month to the working month) and shows the window.
    void Execute(const QString& ownerId, const QString& kind);

    // The choice the controls make.
    TMeterReportRequest Request() const;
    QSize sizeHint() const override { return {440, 460}; }
    // "Выполнить": builds the document and opens it read-only in a document window; that window.
    TPrintForm* Run();

    QCheckBox* CheckAllServices = nullptr;
    QListWidget* ListServices = nullptr;
    QCheckBox* CheckOnlyWorking = nullptr;
    QDateEdit* EditFrom = nullptr;
    QDateEdit* EditTo = nullptr;
    QPushButton* ButtonRun = nullptr;
    QPushButton* ButtonClose = nullptr;

private:
    void SetAllServices();

    TDMform& dm_;
    QString ownerId_;
    QString kind_;
};

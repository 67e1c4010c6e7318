// The meter report: the meters of one owner with their readings over a period of months, as a document shown in
// the document window. The window ("Отчет по приборам учета") chooses the services, whether closed meters are
// left out and the period; BuildMeterReport makes the document from that choice.
#pragma once

#include "billing/meter_report_model.h"
#include "common/rows_model.h"
#include "shell/work_window.h"

class QCheckBox;
class QDateEdit;
class QListView;
class QPushButton;
class TPrintForm;

class TFormCountPrint : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormCountPrint(TDbSession& dm, QWidget* parent = nullptr);

    // The owner (account id for kind "flat", house id otherwise) and the kind; fills the service list and the
    // period (from two years before the working month to the working month) and shows the window.
    void Execute(const QString& ownerId, const QString& kind);

    // The choice the controls make.
    TMeterReportRequest Request() const;
    QSize sizeHint() const override { return {440, 460}; }
    // "Выполнить": builds the document and opens it read-only in a document window; that window.
    TPrintForm* Run();

    // The metered services with their checks, as the list shows them.
    TCheckListModel& Services() { return services_; }
    // ---- for tests: a click on "Все услуги".
    void ClickAllServices();

private:
    QCheckBox* CheckAllServices = nullptr;
    QListView* ListServices = nullptr;
    QCheckBox* CheckOnlyWorking = nullptr;
    QDateEdit* EditFrom = nullptr;
    QDateEdit* EditTo = nullptr;
    QPushButton* ButtonRun = nullptr;
    QPushButton* ButtonClose = nullptr;

    void SetAllServices();

    TDbSession& dm_;
    TCheckListModel services_;
    QString ownerId_;
    QString kind_;
};

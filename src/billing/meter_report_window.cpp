// The meter report window: the choice of services, closed meters and period; the document comes from the model.
#include "billing/meter_report_window.h"

#include "billing/choice_lists.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps the calendar day of a date number; a QDate has no room for a time of day.
QDate ToQDate(double date) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(date, y, m, d);
    return QDate(y, m, d);
}

}  // namespace

// Builds and connects the controls only. Owner, kind, period and the list of services are set by
// Execute, which has to run before Request or Run gives a meaningful report.
TFormCountPrint::TFormCountPrint(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormCountPrint"), QStringLiteral("mvqpuprint.htm"), parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Отчет по приборам учета"));
    auto* root = new QVBoxLayout(this);
    CheckAllServices = new QCheckBox(QStringLiteral("Все услуги"), this);
    root->addWidget(CheckAllServices);
    ListServices = new QListView(this);
    // The view does not take ownership of the model: services_ stays a member of the window, and
    // Request reads the checks straight from it.
    ListServices->setModel(&services_);
    ListServices->setMinimumHeight(120);
    root->addWidget(ListServices, 1);
    CheckOnlyWorking = new QCheckBox(QStringLiteral("Только актуальные ПУ"), this);
    root->addWidget(CheckOnlyWorking);
    auto* period = new QGroupBox(QStringLiteral("Период"), this);
    auto* periodLayout = new QHBoxLayout(period);
    EditFrom = new QDateEdit(period);
    EditTo = new QDateEdit(period);
    for (QDateEdit* e : {EditFrom, EditTo}) {
        // The day is hidden but still part of each editor's date, which is why Request widens both
        // ends to whole months.
        e->setDisplayFormat(QStringLiteral("MM.yyyy"));
        e->setCalendarPopup(false);
    }
    periodLayout->addWidget(new QLabel(QStringLiteral("с"), period));
    periodLayout->addWidget(EditFrom);
    periodLayout->addWidget(new QLabel(QStringLiteral("по"), period));
    periodLayout->addWidget(EditTo);
    periodLayout->addStretch(1);
    root->addWidget(period);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonRun = new QPushButton(QStringLiteral("Выполнить"), this);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(ButtonRun);
    buttons->addWidget(ButtonClose);
    root->addLayout(buttons);
    SetDefaultButton(ButtonRun);
    connect(ButtonRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // clicked is emitted for a user's click or click(), not for setChecked, so Execute can set the
    // boxes without running this handler.
    connect(CheckAllServices, &QCheckBox::clicked, this, [this] { SetAllServices(); });
    connect(CheckOnlyWorking, &QCheckBox::clicked, this, [this] { SetAllServices(); });
    resize(420, 420);
}

void TFormCountPrint::SetAllServices() {
    services_.SetAllChecked(CheckAllServices->isChecked());
}

void TFormCountPrint::Execute(const QString& ownerId, const QString& kind) {
    ownerId_ = ownerId;
    kind_ = kind;
    // Today stands in when no working date is set.
    const double work = dm_.Month().WorkDate > 0 ? dm_.Month().WorkDate : tdt::Today();
    // With a working month of March 2024 the period runs from March 2022 to March 2024, both
    // included, which makes 25 months.
    EditFrom->setDate(ToQDate(tdt::IncMonth(work, -24)));
    EditTo->setDate(ToQDate(work));
    CheckOnlyWorking->setChecked(true);
    QList<TCheckEntry> entries;
    const ModelResult<TChoices> services = ReadMeteredServices(dm_);
    ShowResult(nullptr, services);
    // Each service starts checked, in step with the "all services" box set below.
    for (const TChoice& service : services.ValueOr()) entries << TCheckEntry{service.Id, service.Name, true};
    services_.SetEntries(entries);
    CheckAllServices->setChecked(true);
    ScrollContents();
    ShowInMain();
}

TMeterReportRequest TFormCountPrint::Request() const {
    TMeterReportRequest r;
    r.Kind = kind_;
    r.OwnerId = ownerId_;
    QDate from = EditFrom->date(), to = EditTo->date();
    // A reversed period is put in order instead of being refused. The hidden days take part in the
    // comparison, but a swap within one month changes nothing, because both ends are widened next.
    if (from > to) std::swap(from, to);
    r.Range.Date1 = tdt::EncodeDate(from.year(), from.month(), 1);
    // The end is the last day of its month: February 2024 gives the 29th.
    r.Range.Date2 = tdt::EncodeDate(to.year(), to.month(), to.daysInMonth());
    // BuildMeterReport reads the period from these two keys, not from Date1 and Date2; their first
    // six characters must be year and month.
    r.Range.Period1 = DateTimeToKey(0, QString(), r.Range.Date1);
    r.Range.Period2 = DateTimeToKey(0, QString(), r.Range.Date2);
    for (int id : services_.CheckedIds()) r.Services.insert(id);
    r.OnlyWorking = CheckOnlyWorking->isChecked();
    return r;
}

// click() toggles the box and emits clicked, so the services follow it as they do for a user;
// setChecked would change the box alone.
void TFormCountPrint::ClickAllServices() { CheckAllServices->click(); }

// Returns null, without building anything, when the server does not answer. Read failures are
// shown first, and the document is opened even so, with the part that could be read. The
// document's ownership passes to the window call, which leaves report.Doc empty.
TPrintForm* TFormCountPrint::Run() {
    if (!dm_.ServerAlive()) return nullptr;
    TMeterReport report = BuildMeterReport(dm_, Request());
    for (const QString& failure : report.Failures) ShowError(nullptr, failure);
    return OpenDocumentWindow(QStringLiteral("Информация по приборам учета"), std::move(report.Doc), true);
}

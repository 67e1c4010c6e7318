#include "billing/meter_report_window.h"

#include "billing/meter_list_model.h"
#include "billing/meter_volume.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/report_tables.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/print_form.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace richdoc;

namespace {

// Styles of the report: body text, bold ("Itog"), bold underlined title ("Double"); paragraphs left, centred,
// right.
constexpr int kNormal = 0;
constexpr int kItog = 2;
constexpr int kLeft = 0;
constexpr int kCentered = 1;
constexpr int kRight = 2;

constexpr quint32 kMeterRowColor = 0xCCFFFF;
constexpr quint32 kClosedMeterColor = 0xB3B3FF;

QString MonthText(const QString& month) {
    const int m = month.mid(4, 2).toInt();
    if (month.size() < 6 || m < 1 || m > 12) return month;
    return month.left(4) + QStringLiteral(" ") + MonthName(m, false).toLower();
}

QDate ToQDate(double date) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(date, y, m, d);
    return QDate(y, m, d);
}

}  // namespace

QStringList MeterReportMetersSql(const QString& meterTable, const QString& ownerId) {
    return {QStringLiteral("select "), QStringLiteral("`c`.*, `s`.`name`, `u`.`username` "),
            QStringLiteral("from %1 as `c`").arg(sql::QuoteName(meterTable.toLower())),
            QStringLiteral("left join `services` as `s` on (`c`.`service` = `s`.`id`) "),
            QStringLiteral("left join `users` as `u` on (`c`.`author` = `u`.`id`) "),
            QStringLiteral("where `c`.`idowner`=%1").arg(ownerId.toLongLong()),
            QStringLiteral("order by `c`.`service`, `c`.`number`;")};
}

QStringList MeterReportReadingsSql(const QString& readingTable, qint64 meterId) {
    return {QStringLiteral("select "), QStringLiteral("`i`.*, `u`.`username` "),
            QStringLiteral("from %1 as `i`").arg(sql::QuoteName(readingTable.toLower())),
            QStringLiteral("left join `users` as `u` on (`i`.`author` = `u`.`id`) "),
            QStringLiteral("where `i`.`idowner`=%1").arg(meterId),
            QStringLiteral("order by `i`.`date_month`, `i`.`date_in`;")};
}

std::unique_ptr<Document> BuildMeterReport(TDMform& dm, const TMeterReportRequest& request) {
    auto doc = std::make_unique<Document>();
    Document& d = *doc;
    TextStyle title = d.Style(kItog);
    title.bold = true;
    title.underline = true;
    title.size = 12;
    const int kDouble = d.FindOrAddStyle(title);
    const TMeterTables tables = MeterTablesOf(request.Kind);

    try {
        // The heading names the owner of the meters listed (read by its id, whatever account is current now).
        if (tables.Flat()) {
            auto acc = dm.OpenRead({QStringLiteral("select `code`, `last_name`, `first_name`, `middle_name` from "
                                                   "`accounts` where `id`=:id")},
                                   {{QStringLiteral("id"), request.OwnerId.toLongLong()}});
            const QString code = acc->IsEmpty() ? QString() : acc->AsString("code");
            const QString holder = acc->IsEmpty() ? QString()
                                                  : QStringLiteral("%1 %2 %3")
                                                        .arg(acc->AsString("last_name"), acc->AsString("first_name"),
                                                             acc->AsString("middle_name"))
                                                        .trimmed();
            d.AddParagraph(QStringLiteral("Информация по ИПУ"), kDouble, kLeft);
            d.AddParagraph(QStringLiteral("Лицевой - "), kItog, kLeft);
            d.AddText(code, kNormal);
            d.AddText(QStringLiteral(" ФИО - "), kItog);
            d.AddText(holder, kNormal);
            d.AddParagraph(QStringLiteral("Адрес     - "), kItog, kLeft);
            d.AddText(dm.NameAddresAcc(code, QStringLiteral(" кв. ")), kNormal);
        } else {
            d.AddParagraph(QStringLiteral("Информация по домовому прибору учета"), kDouble, kLeft);
            d.AddParagraph(QStringLiteral("Адрес     - "), kItog, kLeft);
            d.AddText(dm.NameAddresHouse(request.OwnerId), kNormal);
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }

    QTextTable* table = d.AddTable(1, 6);
    const struct {
        QString caption;
        int width;
    } header[] = {{CapDate, 120},
                  {QStringLiteral("Текущие показания"), 80},
                  {QStringLiteral("Предыдущ. показания"), 80},
                  {QStringLiteral("Объем"), 80},
                  {QStringLiteral("Примечание"), 150},
                  {QStringLiteral("Автор"), 200}};
    for (int c = 0; c < 6; ++c) {
        DefCells(d, table, 0, c, header[c].caption, 0, kNormal, kCentered, 0, 0);
        SetColumnWidth(table, c, header[c].width);
    }

    const QString from = request.Range.Period1.left(6);
    const QString to = request.Range.Period2.left(6);
    try {
        auto meters = dm.OpenRead(MeterReportMetersSql(tables.Meters, request.OwnerId));
        for (meters->First(); !meters->Eof(); meters->Next()) {
            const double end = meters->AsDateTime("date_end");
            if (!request.Services.contains(static_cast<int>(meters->AsInteger("service")))) continue;
            if (request.OnlyWorking && !IsEmptyDate(end)) continue;
            const int row = table->rows();
            table->appendRows(1);
            MergeCells(table, row, 0, 6, 1);
            AddCellText(d, table, row, 0,
                        meters->AsString("name") + QStringLiteral(" № ") + meters->AsString("number"), kItog, kLeft);
            const auto part = [&](const QString& label, const QString& value) {
                AddCellText(d, table, row, 0, label, kNormal, kLeft);
                AddCellText(d, table, row, 0, value, kItog, kLeft);
            };
            if (!meters->AsString("place").isEmpty()) part(QStringLiteral(", место "), meters->AsString("place"));
            if (!meters->AsString("model").isEmpty()) part(QStringLiteral(", тип "), meters->AsString("model"));
            if (!meters->AsString("sn").isEmpty()) part(QStringLiteral(", сер/номер "), meters->AsString("sn"));
            const double start = meters->AsDateTime("date_start");
            part(QStringLiteral(", установлен "), IsEmptyDate(start) ? QString() : DateToStr(start));
            if (!IsEmptyDate(end)) {
                part(QStringLiteral(", закрыт "), DateToStr(end));
                SetCellBackground(table, row, 0, kClosedMeterColor);
            } else {
                SetCellBackground(table, row, 0, kMeterRowColor);
            }

            const int direction = static_cast<int>(meters->AsInteger("sc_dir"));
            const TMeterScale scale =
                TMeterScale::Of(static_cast<int>(meters->AsInteger("size_len")), static_cast<int>(meters->AsInteger("size_dec")));
            auto readings = dm.OpenRead(MeterReportReadingsSql(tables.Readings, meters->AsInteger("id")));
            double previous = 0;
            bool first = true;
            for (readings->First(); !readings->Eof(); readings->Next()) {
                const QString month = readings->AsString("date_month");
                if (month < from || month > to) continue;
                const double value = readings->AsFloat("value");
                const double volume =
                    !first && previous > 0 ? RoundValue(3, MeterConsumption(value, previous, direction, scale)) : 0;
                const int r = table->rows();
                table->appendRows(1);
                DefCells(d, table, r, 0, MonthText(month), 0, kNormal, kLeft, 0, 0);
                DefCells(d, table, r, 1, FloatToText(value), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 2, FloatToText(first ? 0 : previous), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 3, FloatToText(volume), 0, kNormal, kRight, 0, 0);
                DefCells(d, table, r, 4, readings->AsString("info"), 0, kNormal, kLeft, 0, 0);
                DefCells(d, table, r, 5, readings->AsString("username"), 0, kNormal, kLeft, 0, 0);
                previous = value;
                first = false;
            }
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }
    InitTableOld(table, 1, 0x808080, 0, 0x808080);
    d.page.readOnly = true;
    d.page.generated = true;
    d.page.marginLeft = d.page.marginRight = d.page.marginTop = d.page.marginBottom = 5;
    return doc;
}

// ------------------------------------------------------------------------------------------------ the window

TFormCountPrint::TFormCountPrint(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormCountPrint"), QStringLiteral("mvqpuprint.htm"), parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Отчет по приборам учета"));
    auto* root = new QVBoxLayout(this);
    CheckAllServices = new QCheckBox(QStringLiteral("Все услуги"), this);
    root->addWidget(CheckAllServices);
    ListServices = new QListWidget(this);
    ListServices->setMinimumHeight(120);
    root->addWidget(ListServices, 1);
    CheckOnlyWorking = new QCheckBox(QStringLiteral("Только актуальные ПУ"), this);
    root->addWidget(CheckOnlyWorking);
    auto* period = new QGroupBox(QStringLiteral("Период"), this);
    auto* periodLayout = new QHBoxLayout(period);
    EditFrom = new QDateEdit(period);
    EditTo = new QDateEdit(period);
    for (QDateEdit* e : {EditFrom, EditTo}) {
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
    connect(CheckAllServices, &QCheckBox::clicked, this, [this] { SetAllServices(); });
    connect(CheckOnlyWorking, &QCheckBox::clicked, this, [this] { SetAllServices(); });
    resize(420, 420);
}

void TFormCountPrint::SetAllServices() {
    const Qt::CheckState state = CheckAllServices->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < ListServices->count(); ++i) ListServices->item(i)->setCheckState(state);
}

void TFormCountPrint::Execute(const QString& ownerId, const QString& kind) {
    ownerId_ = ownerId;
    kind_ = kind;
    const double work = Shell().WorkDate > 0 ? Shell().WorkDate : tdt::Today();
    EditFrom->setDate(ToQDate(tdt::IncMonth(work, -24)));
    EditTo->setDate(ToQDate(work));
    CheckOnlyWorking->setChecked(true);
    ListServices->clear();
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select"), QStringLiteral("`id`, `name`, `flag_pu` "),
                                QStringLiteral("from `services`"), QStringLiteral("where `flag_pu`=1")});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            auto* item = new QListWidgetItem(ds->AsString("name"), ListServices);
            item->setData(Qt::UserRole, static_cast<int>(ds->AsInteger("id")));
            item->setCheckState(Qt::Checked);
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }
    CheckAllServices->setChecked(true);
    ShowInMain();
}

TMeterReportRequest TFormCountPrint::Request() const {
    TMeterReportRequest r;
    r.Kind = kind_;
    r.OwnerId = ownerId_;
    QDate from = EditFrom->date(), to = EditTo->date();
    if (from > to) std::swap(from, to);
    r.Range.Date1 = tdt::EncodeDate(from.year(), from.month(), 1);
    r.Range.Date2 = tdt::EncodeDate(to.year(), to.month(), to.daysInMonth());
    r.Range.Period1 = DateTimeToKey(0, QString(), r.Range.Date1);
    r.Range.Period2 = DateTimeToKey(0, QString(), r.Range.Date2);
    for (int i = 0; i < ListServices->count(); ++i)
        if (ListServices->item(i)->checkState() == Qt::Checked)
            r.Services.insert(ListServices->item(i)->data(Qt::UserRole).toInt());
    r.OnlyWorking = CheckOnlyWorking->isChecked();
    return r;
}

TPrintForm* TFormCountPrint::Run() {
    if (!dm_.ServerAlive()) return nullptr;
    auto doc = BuildMeterReport(dm_, Request());
    return OpenDocumentWindow(QStringLiteral("Информация по приборам учета"), std::move(doc), true);
}

#include "exchange/meter_export.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "exchange/importgis_model.h"
#include "exchange/pre_export_checks.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <map>
#include <unordered_map>

namespace exchange {

namespace {

bool In(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id) return true;
    return false;
}

const std::initializer_list<int> kColdWater = {5, 114, 124, 128};
const std::initializer_list<int> kHotWater = {9, 115, 129};
const std::initializer_list<int> kElectricity = {10, 18, 19};

// The first make whose key occurs in the text.
QString FirstOf(const QString& text, std::initializer_list<std::pair<const char*, const char*>> table, const QString& none) {
    for (const auto& [key, value] : table)
        if (text.contains(QString::fromUtf8(key))) return QString::fromUtf8(value);
    return none;
}

}  // namespace

QString TariffKindName(int serviceId) {
    return serviceId == 18 || serviceId == 19 ? QStringLiteral("Двухтарифный") : QStringLiteral("Однотарифный");
}

QString YearsWord(int n) {
    if (n == 1) return QStringLiteral("год");
    if (n >= 2 && n <= 4) return QStringLiteral("года");
    return QStringLiteral("лет");
}

int CheckIntervalYears(int kind, int intCheck, bool flatMeter) {
    if (flatMeter && intCheck == 1) intCheck = 0;
    if (intCheck != 0) return intCheck;
    switch (kind) {
    case 1: return 4;   // heat
    case 5: return 16;  // electricity
    case 6: return 8;   // gas
    default: return 6;  // hot and cold water, sewage and any other kind
    }
}

QString CheckIntervalText(int kind, int intCheck, bool flatMeter) {
    const int years = CheckIntervalYears(kind, intCheck, flatMeter);
    return QString::number(years) + QLatin1Char(' ') + YearsWord(years);
}

QString MakeOfModel(int serviceId, const QString& modelText) {
    const QString model = modelText.toUpper();
    if (In(serviceId, {5, 9, 114, 115, 124, 128, 129})) {
        if (model.contains(QStringLiteral("СХВ")) || model.contains(QStringLiteral("СГВ"))) return QStringLiteral("Бетар");
        return FirstOf(model,
                       {{"VLF", "Валтек"},
                        {"WFW", "Ителма"},
                        {"ITELMA", "Ителма"},
                        {"УВС", "Урал-Прибор"},
                        {"ЛИДЕР", "Урал-Прибор"},
                        {"ETW", "Zenner,Германия"},
                        {"ETH", "Zenner,Германия"},
                        {"ZENNER", "Zenner,Германия"}},
                       QStringLiteral("Бетар"));
    }
    if (In(serviceId, kElectricity)) {
        if (model.contains(QStringLiteral("CE")) || model.contains(QStringLiteral("ЭНЕРГОМЕРА"))) return QStringLiteral("Энергомера");
        return FirstOf(model, {{"201", "Инкотекс"}, {"МЕРКУРИЙ", "Инкотекс"}}, QStringLiteral("Энергомера"));
    }
    return {};
}

QString ModelOfMake(int serviceId, const QString& makeText) {
    const QString make = makeText.toUpper();
    QString group;
    if (In(serviceId, kColdWater)) group = QStringLiteral("СХВ-15");
    else if (In(serviceId, kHotWater)) group = QStringLiteral("СГВ-15");
    if (!group.isEmpty()) {
        if (make.contains(QStringLiteral("БЕТАР"))) return group;
        return FirstOf(make, {{"ВАЛТЕК", "VLF"}, {"ИТЕЛМА", "WFW"}, {"УРАЛ", "УВС"}, {"ZENNER", "ETW"}}, group);
    }
    if (In(serviceId, kElectricity)) {
        if (make.contains(QStringLiteral("ЭНЕРГОМЕРА"))) return QStringLiteral("CE-101");
        if (make.contains(QStringLiteral("МЕРКУРИЙ"))) return QStringLiteral("МЕРКУРИЙ");
        return QStringLiteral("CE-101");
    }
    return {};
}

FlatMeterDefaults FlatMeterDefaultsOf(int serviceId) {
    if (In(serviceId, kColdWater)) return {8, QStringLiteral("СХВ-15"), QStringLiteral("БЕТАР")};
    if (In(serviceId, kHotWater)) return {8, QStringLiteral("СГВ-15"), QStringLiteral("БЕТАР")};
    if (In(serviceId, kElectricity)) return {10, QStringLiteral("CE-101"), QStringLiteral("Энергомера")};
    return {8, QString(), QString()};
}

std::vector<std::pair<QString, QString>> CompleteMeterData(const MeterData& m, const RandomSource& random) {
    std::vector<std::pair<QString, QString>> steps;
    const FlatMeterDefaults d = FlatMeterDefaultsOf(m.Service);
    const QString serial = m.Serial.toUpper();
    if (m.Serial.isEmpty() || m.Serial.size() < 4 || serial == QStringLiteral("НОВЫЙ") || serial == QStringLiteral("СГВ") ||
        serial == QStringLiteral("СХВ"))
        steps.emplace_back(QStringLiteral("sn"), random ? random(d.Digits) : RandomDigits(d.Digits));
    if (m.Model.isEmpty() && m.Make.isEmpty()) {
        steps.emplace_back(QStringLiteral("model"), d.Model);
        steps.emplace_back(QStringLiteral("producer"), d.Make);
    }
    if (m.Make.isEmpty()) steps.emplace_back(QStringLiteral("producer"), MakeOfModel(m.Service, m.Model.toUpper()));
    if (m.Model.isEmpty()) steps.emplace_back(QStringLiteral("model"), ModelOfMake(m.Service, m.Make.toUpper()));
    if (!steps.empty()) steps.emplace_back(QStringLiteral("comment"), QLatin1Char('*') + m.Comment);
    return steps;
}

Verification VerificationOf(double dateStart, double check1, double check2, int years, double workMonthStart) {
    Verification v;
    if (check1 != 0) v.Last = check1;
    else if (check2 != 0) v.Last = tdt::IncMonth(check2, -12 * years);
    else v.Last = dateStart;
    if (v.Last == 0) return v;
    v.Next = tdt::IncMonth(v.Last, 12 * years);
    v.Expired = workMonthStart > v.Next;
    return v;
}

namespace {

struct ServiceInfo {
    QString Name;
    bool Exported = true;
    int Kind = 0;
};

// One open meter as read, with the identifiers of its owner.
struct MeterRow {
    qint64 Id = 0;
    int Service = 0;
    int Number = 0;
    QString Serial, Make, Model, Comment, AccPu, OwnerGis, OwnerRooms;
    double DateStart = 0, Check1 = 0, Check2 = 0;
    int IntCheck = 0;
    double Factor = 1;
};

class MeterExport {
public:
    MeterExport(TExportRun& run, const RandomSource& random)
        : model_(run.Model), options_(run.Options), db_(run.Model.Session()), random_(random) {}

    void Run();

private:
    void LoadServices();
    std::map<qint64, std::vector<MeterRow>> LoadMeters(bool flat);
    std::unordered_map<qint64, QString> LoadLastReadings(bool flat);
    void WriteRow(const MeterRow& m, bool flat, const QString& address, const QString& houseId);
    void Verify(const MeterRow& m, int kind, bool flat, const QString& address, const QString& code);
    // The rows of an owner's meters of exported services, with their completion and error entries; rows written.
    int OwnerMeters(const std::map<qint64, std::vector<MeterRow>>& meters, qint64 owner, bool flat, const QString& address,
                    const QString& code);
    // The error entries of missing make, model, serial number and installation date.
    void MissingData(const MeterRow& m, bool flat, const QString& head, const QString& objects);
    void WriteCompletions();
    const ServiceInfo& Service(int id);

    ImportGisModel& model_;
    const TGisOptions& options_;
    TDbSession& db_;
    RandomSource random_;
    std::unique_ptr<ExchangeWorkbook> book_;
    xlsx::Worksheet* sheet_ = nullptr;
    int row_ = 1;
    double workMonthStart_ = 0;
    std::unordered_map<int, ServiceInfo> services_;
    std::unordered_map<qint64, QString> readings_;
    std::vector<std::pair<qint64, std::vector<std::pair<QString, QString>>>> completions_;
};

const ServiceInfo& MeterExport::Service(int id) {
    static const ServiceInfo missing;  // a service that is not found takes part, with no kind
    const auto it = services_.find(id);
    return it == services_.end() ? missing : it->second;
}

void MeterExport::LoadServices() {
    auto ds = db_.OpenRead({QStringLiteral("select * from `services`")});
    const bool hasNogis = ds->HasField(QStringLiteral("nogis"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ServiceInfo s;
        s.Name = ds->AsString(QStringLiteral("name"));
        s.Exported = IsExportedService(true, static_cast<int>(ds->AsInteger(QStringLiteral("flag_nac"))),
                                       hasNogis ? static_cast<int>(ds->AsInteger(QStringLiteral("nogis"))) : 0);
        s.Kind = static_cast<int>(ds->AsInteger(QStringLiteral("gr2")));
        services_[static_cast<int>(ds->AsInteger(QStringLiteral("id")))] = s;
    }
}

// The open meters of every owner in one read, in the order of service and number.
std::map<qint64, std::vector<MeterRow>> MeterExport::LoadMeters(bool flat) {
    const QString table = flat ? QStringLiteral("counters") : QStringLiteral("countershome");
    QStringList lines;
    if (flat)
        lines << QStringLiteral("select `counters`.*, `accounts`.`accrooms` as `owner_rooms`, `accounts`.`accgis` as `owner_gis` from `counters`")
              << QStringLiteral("left join `accounts` on (`accounts`.`id` = `counters`.`idowner`) ");
    else
        lines << QStringLiteral("select `countershome`.*, `houses`.`id_house` as `owner_gis`, '' as `owner_rooms` from `countershome`")
              << QStringLiteral("left join `houses` on (`countershome`.`idowner` = `houses`.`id`) ");
    lines << QStringLiteral("where %1.`date_end`=\"0000-00-00\"").arg(sql::QuoteName(table));
    if (options_.OnlyNew) lines << QStringLiteral("and %1.`accgispu`=\"\"").arg(sql::QuoteName(table));
    lines << QStringLiteral("order by %1.`idowner`,%1.`service`,%1.`number`,%1.`id`").arg(sql::QuoteName(table));
    auto ds = db_.OpenRead(lines);
    std::map<qint64, std::vector<MeterRow>> meters;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        MeterRow m;
        m.Id = ds->AsInteger(QStringLiteral("id"));
        m.Service = static_cast<int>(ds->AsInteger(QStringLiteral("service")));
        m.Number = static_cast<int>(ds->AsInteger(QStringLiteral("number")));
        m.Serial = ds->AsString(QStringLiteral("sn")).trimmed();
        m.Make = ds->AsString(QStringLiteral("producer")).trimmed();
        m.Model = ds->AsString(QStringLiteral("model")).trimmed();
        m.Comment = ds->AsString(QStringLiteral("comment"));
        m.AccPu = ds->AsString(QStringLiteral("accpu")).trimmed();
        m.OwnerGis = ds->AsString(QStringLiteral("owner_gis")).trimmed();
        m.OwnerRooms = ds->AsString(QStringLiteral("owner_rooms")).trimmed();
        m.DateStart = ds->AsDateTime(QStringLiteral("date_start"));
        m.Check1 = ds->AsDateTime(QStringLiteral("date_check1"));
        m.Check2 = ds->AsDateTime(QStringLiteral("date_check2"));
        m.IntCheck = static_cast<int>(ds->AsInteger(QStringLiteral("int_check")));
        m.Factor = ds->AsFloat(QStringLiteral("koef_trans"));
        meters[ds->AsInteger(QStringLiteral("idowner"))].push_back(m);
    }
    return meters;
}

// The value of each meter's reading of its latest month (the last row of that month), in one read.
std::unordered_map<qint64, QString> MeterExport::LoadLastReadings(bool flat) {
    const QString table = flat ? QStringLiteral("countersval") : QStringLiteral("countersvalhome");
    auto ds = db_.OpenRead({QStringLiteral("select `v`.`idowner`, `v`.`value` from %1 as `v`").arg(sql::QuoteName(table)),
                            QStringLiteral("join (select `idowner`, max(`date_month`) as `m` from %1 group by `idowner`) as `x`")
                                .arg(sql::QuoteName(table)),
                            QStringLiteral("on (`v`.`idowner` = `x`.`idowner` and `v`.`date_month` = `x`.`m`)"),
                            QStringLiteral("order by `v`.`idowner`, `v`.`id`")});
    std::unordered_map<qint64, QString> values;
    for (ds->First(); !ds->Eof(); ds->Next())
        values[ds->AsInteger(0)] = NumberText(ds->AsFloat(1), model_.Separator);
    return values;
}

void MeterExport::WriteRow(const MeterRow& m, bool flat, const QString& address, const QString& houseId) {
    ExchangeWorkbook& b = *book_;
    xlsx::Worksheet& s = *sheet_;
    const ServiceInfo& service = Service(m.Service);
    const QString r = QString::number(row_);
    const auto at = [&r](const char* column) { return QLatin1String(column) + r; };
    b.SetText(s, at("A"), m.Serial);
    b.SetText(s, at("B"), flat ? kFlatMeterKind : kHouseMeterKind);
    b.SetText(s, at("C"), m.Make);
    b.SetText(s, at("D"), m.Model);
    b.SetText(s, at("E"), address);
    b.SetText(s, at("F"), flat ? QString() : houseId);
    if (flat) {
        b.SetText(s, at("G"), m.OwnerRooms);
        b.SetText(s, at("I"), m.OwnerGis);
    }
    b.SetText(s, at("J"), QStringLiteral("нет"));
    b.SetText(s, at("K"), QString());
    b.SetText(s, at("L"), QStringLiteral("нет"));
    b.SetText(s, at("O"), ResourceName(service.Kind));
    b.SetText(s, at("P"), TariffKindName(m.Service));
    const auto reading = readings_.find(m.Id);
    b.SetText(s, at("Q"), reading == readings_.end() ? QString() : reading->second);
    b.SetText(s, at("R"), QString());
    b.SetText(s, at("S"), QString());
    if (flat) {
        b.SetText(s, at("T"), QString());
    } else if (m.Service == 10) {
        b.SetNumber(s, at("T"), m.Factor);
        s.SetNumberFormat(xlsx::StyleTarget::At(row_ - 1, xlsx::ColumnIndex(QStringLiteral("T"))), NumberFormatCode(0));
    }
    // A blank installation date leaves the date columns empty (the error list names the meter).
    if (m.DateStart != 0)
        for (const char* c : {"U", "V", "X"}) b.SetDate(s, at(c), m.DateStart);
    const int years = CheckIntervalYears(service.Kind, m.IntCheck, flat);
    const Verification v = VerificationOf(m.DateStart, m.Check1, m.Check2, years, workMonthStart_);
    if (v.Last != 0) b.SetDate(s, at("W"), v.Last);
    b.SetText(s, at("Y"), CheckIntervalText(service.Kind, m.IntCheck, flat));
    b.SetText(s, at("Z"), QStringLiteral("нет"));
    b.SetText(s, at("AB"), QStringLiteral("нет"));
    if (!options_.OnlyNew) b.SetText(s, at("AD"), m.AccPu);
}

void MeterExport::MissingData(const MeterRow& m, bool flat, const QString& head, const QString& objects) {
    const QString action = flat ? QStringLiteral("Документы => Список приборов учета => Править ИПУ, заполнить поле ")
                                : QStringLiteral("Справочники => Список домов => Приборы учета, заполнить поле ");
    if (m.Make.isEmpty())
        model_.Errors.Add(head + QStringLiteral("не заполнено поле марка ПУ"), action + QStringLiteral("\"Марка ПУ\""), objects);
    if (m.Model.isEmpty())
        model_.Errors.Add(head + (flat ? QStringLiteral("не заполнено поле модель ПУ") : QStringLiteral("не заполнено поле Модель ПУ")),
                          action + QStringLiteral("\"Модель ПУ\""), objects);
    if (m.Serial.isEmpty())
        model_.Errors.Add(head + QStringLiteral("не заполнен серийный номер"), action + QStringLiteral("\"Серийный номер\""), objects);
    if (m.DateStart == 0)
        model_.Errors.Add(head + QStringLiteral("не заполнено поле \"Дата установки\""), action + QStringLiteral("\"Дата установки\""),
                          objects);
}

void MeterExport::Verify(const MeterRow& m, int kind, bool flat, const QString& address, const QString& code) {
    const int years = CheckIntervalYears(kind, m.IntCheck, flat);
    const Verification v = VerificationOf(m.DateStart, m.Check1, m.Check2, years, workMonthStart_);
    if (!v.Expired) return;
    const QString what = QString::number(m.Number) + QLatin1Char('-') + Service(m.Service).Name;
    if (flat)
        model_.Errors.Add(QStringLiteral("л/с ") + code + QStringLiteral(" истек срок поверки ИПУ ") + DateToStr(v.Last) +
                              QLatin1Char('!'),
                          what, QString());
    else
        model_.Errors.Add(QStringLiteral("Дом \"") + address + QStringLiteral("\" истек срок поверки ОДПУ ") + DateToStr(v.Last) +
                              QLatin1Char('!'),
                          what, QString());
}

void MeterExport::WriteCompletions() {
    if (completions_.empty()) return;
    const WriteResult written = ExecTransaction(db_, [this](sql::Connection& c) {
        for (const auto& [id, steps] : completions_) {
            // The last value of each column stands, as if every step had been written in turn.
            std::vector<std::pair<QString, QString>> values;
            for (const auto& step : steps) {
                bool found = false;
                for (auto& v : values)
                    if (v.first == step.first) {
                        v.second = step.second;
                        found = true;
                    }
                if (!found) values.push_back(step);
            }
            QStringList sets;
            sql::Query q(c);
            for (size_t i = 0; i < values.size(); ++i) {
                sets << sql::QuoteName(values[i].first) + QStringLiteral("=:v") + QString::number(i);
                q.BindText(QStringLiteral("v") + QString::number(i), values[i].second);
            }
            q.Add(QStringLiteral("update `counters` set ") + sets.join(QStringLiteral(", ")));
            q.Add(QStringLiteral("where `id`=:id"));
            q.Bind(QStringLiteral("id"), id);
            q.Exec();
        }
    });
    if (!written.Ok())
        ShowError(nullptr, QStringLiteral("Недостающие данные приборов учета не записаны, изменения отменены: ") +
                               written.Message);
}

int MeterExport::OwnerMeters(const std::map<qint64, std::vector<MeterRow>>& meters, qint64 owner, bool flat,
                             const QString& address, const QString& code) {
    int written = 0;
    const auto it = meters.find(owner);
    if (it == meters.end()) return 0;
    for (const MeterRow& m : it->second) {
        const ServiceInfo& service = Service(m.Service);
        if (!service.Exported) continue;
        ++written;
        ++row_;
        if (flat && options_.CountMeters) {
            auto steps = CompleteMeterData({m.Service, m.Serial, m.Model, m.Make, m.Comment}, random_);
            if (!steps.empty()) completions_.emplace_back(m.Id, std::move(steps));
        }
        WriteRow(m, flat, address, flat ? QString() : m.OwnerGis);
        if (flat) MissingData(m, true, QStringLiteral("ИПУ \"") + ResourceName(service.Kind) + QStringLiteral("\" "), code);
        else MissingData(m, false, QStringLiteral("Дом \"") + address + QStringLiteral("\" ОДПУ "), QString());
        Verify(m, service.Kind, flat, address, code);
    }
    return written;
}

void MeterExport::Run() {
    book_ = model_.OpenTemplate(options_.TemplateItem, true);
    if (!book_) return;
    sheet_ = book_->Sheet(0);
    const std::pair<const char*, QString> headers[] = {{"A1", kMeterHeaderSerial}, {"B1", kMeterHeaderKind},
                                                       {"C1", kMeterHeaderMake},   {"D1", kMeterHeaderModel},
                                                       {"E1", kMeterHeaderAddress}, {"AE1", kMeterHeaderStatus}};
    for (const auto& [cell, text] : headers)
        if (!sheet_ || book_->Text(*sheet_, QLatin1String(cell)) != text) {
            ShowError(nullptr, kWrongFormat);
            return;
        }
    model_.ReplaceOldOutput();
    workMonthStart_ = WorkPeriodDate(db_.Month().WorkDate, QStringLiteral("min"));
    LoadServices();

    // House meters.
    {
        readings_ = LoadLastReadings(false);
        auto meters = LoadMeters(false);
        auto houses = db_.OpenRead(model_.HousesQueryLines());
        if (model_.ShowProgress) model_.ShowProgress(true);
        const int count = houses->RecordCount();
        int position = 0;
        for (houses->First(); !houses->Eof(); houses->Next()) {
            if (model_.Progress) model_.Progress(++position, count);
            const QString address = HouseAddress(houses->AsString(QStringLiteral("street")), houses->AsString(QStringLiteral("home")),
                                                 houses->AsString(QStringLiteral("home_alpha")));
            const QString houseId = houses->AsString(QStringLiteral("id_house")).trimmed();
            if (houseId.isEmpty())
                model_.Errors.Add(QStringLiteral("Дом \"") + address + QStringLiteral("\" не заполнено поле \"Уникальный номер дома в ГИС ЖКХ\""),
                                  QStringLiteral("Справочники => Список домов заполнить поле \"Уникальный номер дома в ГИС ЖКХ\""));
            if (OwnerMeters(meters, houses->AsInteger(QStringLiteral("id")), false, address, QString()) > 0) ++model_.DocumentCount;
        }
    }

    // Flat meters.
    {
        readings_ = LoadLastReadings(true);
        auto meters = LoadMeters(true);
        auto accounts = db_.OpenRead(model_.AccountsQueryLines(QStringLiteral("*")));
        const int count = accounts->RecordCount();
        int position = 0;
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            if (model_.Progress) model_.Progress(++position, count);
            const QString code = accounts->AsString(QStringLiteral("code"));
            if (accounts->AsString(QStringLiteral("accgis")).trimmed().isEmpty())
                model_.Errors.Add(QStringLiteral("л/с \"") + code + QStringLiteral("\" не заполнено поле \"уникальный л/с в ГИС ЖКХ\""),
                                  QStringLiteral("Справочники => л/с заполнить поле \"уникальный л/с в ГИС ЖКХ\""));
            if (accounts->AsString(QStringLiteral("accrooms")).trimmed().isEmpty())
                model_.Errors.Add(QStringLiteral("л/с \"") + code + QStringLiteral("\" не заполнено поле \"уникальный помещения в ГИС ЖКХ\""),
                                  QStringLiteral("Справочники => л/с заполнить поле \"уникальный помещения в ГИС ЖКХ\""));
            const QString address = HouseAddress(accounts->AsString(QStringLiteral("street")), accounts->AsString(QStringLiteral("home")),
                                                 accounts->AsString(QStringLiteral("home_alpha"))) +
                                    QLatin1Char('-') + accounts->AsString(QStringLiteral("flat")) +
                                    accounts->AsString(QStringLiteral("flat_alpha"));
            if (OwnerMeters(meters, accounts->AsInteger(QStringLiteral("id")), true, address, code) > 0) ++model_.DocumentCount;
        }
    }

    WriteCompletions();
    model_.SaveOutput(*book_);
}

}  // namespace

void ExportMeters(TExportRun& run, const RandomSource& random) {
    MeterExport(run, random).Run();
}

}  // namespace exchange

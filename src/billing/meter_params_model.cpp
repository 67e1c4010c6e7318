/*
 * Loads one meter for editing, proposes defaults for a new one and writes the result back. Setup
 * fills the lists and the Passport, the caller changes the Passport in place, MeterTextRefusal
 * tests its texts and Save writes it. Both write statements are built from PassportColumns and
 * filled by BindPassport, so the column names tie them together. Setup has to come first, because
 * the mode, the tables and the owner that the other calls use are set there.
 */
#include "billing/meter_params_model.h"

#include "billing/meter_captions.h"
#include "common/captions.h"
#include "common/convert_error.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/table_catalog.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"

#include <utility>
#include <vector>

namespace {

// The passport's values of the save's statements, every one a parameter named after its column.
void BindPassport(sql::Query& q, const TMeterPassport& p) {
    // A column added to PassportColumns needs its value here under the same name. Service and
    // number are bound for the insert; the update has no place for them.
    q.Bind(QStringLiteral("sn"), p.Sn)
        .Bind(QStringLiteral("sc_dir"), p.ScDir)
        .Bind(QStringLiteral("scheme"), p.Scheme)
        .BindText(QStringLiteral("date_pr"), DateToSQL(p.DatePr))
        .BindText(QStringLiteral("date_check0"), DateToSQL(p.DateCheck0))
        .BindText(QStringLiteral("date_check1"), DateToSQL(p.DateCheck1))
        .BindText(QStringLiteral("date_check2"), DateToSQL(p.DateCheck2))
        .BindText(QStringLiteral("date_start"), DateToSQL(p.DateStart))
        .BindText(QStringLiteral("date_end"), DateToSQL(p.DateEnd))
        .Bind(QStringLiteral("int_check"), p.IntCheck)
        .Bind(QStringLiteral("size_len"), p.SizeLen)
        .Bind(QStringLiteral("size_dec"), p.SizeDec)
        .BindText(QStringLiteral("koef_trans"), MeterSqlNumber(p.KoefTrans))
        .Bind(QStringLiteral("service"), p.Service)
        .Bind(QStringLiteral("number"), p.Number)
        .Bind(QStringLiteral("stamp"), p.Stamp)
        .Bind(QStringLiteral("place"), p.Place)
        .Bind(QStringLiteral("model"), p.Model)
        .Bind(QStringLiteral("producer"), p.Producer)
        .Bind(QStringLiteral("comment"), p.Comment)
        .Bind(QStringLiteral("class"), p.Class)
        .Bind(QStringLiteral("accgispu"), p.AccGisPu)
        .Bind(QStringLiteral("reasoff"), p.ReasonOff);
}

}  // namespace

// ------------------------------------------------------------------------------------------------ statements

namespace {

// The passport's columns, in one order for the UPDATE and the INSERT of a meter; each value is the parameter named
// after its column.
const QStringList& PassportColumns() {
    // Service and number are absent because this list also feeds the update: an edited meter keeps
    // both, and MeterInsertSql adds them itself.
    static const QStringList columns{
        QStringLiteral("sn"),         QStringLiteral("sc_dir"),      QStringLiteral("scheme"),
        QStringLiteral("date_pr"),    QStringLiteral("date_check0"), QStringLiteral("date_check1"),
        QStringLiteral("date_check2"), QStringLiteral("date_start"), QStringLiteral("date_end"),
        QStringLiteral("int_check"),  QStringLiteral("stamp"),       QStringLiteral("place"),
        QStringLiteral("model"),      QStringLiteral("size_len"),    QStringLiteral("size_dec"),
        QStringLiteral("producer"),   QStringLiteral("koef_trans"),  QStringLiteral("comment"),
        QStringLiteral("class"),      QStringLiteral("accgispu"),    QStringLiteral("reasoff")};
    return columns;
}

}  // namespace

QStringList MeterUpdateSql(const QString& meterTable) {
    QStringList out{QStringLiteral("UPDATE %1 SET ").arg(sql::QuoteName(meterTable.toLower()))};
    // Before the first column the list holds just the table line, so a size of 1 means no comma:
    // `sn`=:sn comes first, then ,`sc_dir`=:sc_dir and so on.
    for (const QString& column : PassportColumns())
        out << (out.size() == 1 ? QString() : QStringLiteral(",")) + sql::QuoteName(column) + QStringLiteral("=:") +
                   column;
    // The time and the author are not in the passport, so Save binds them separately. Here :id is
    // the meter.
    out << QStringLiteral(",`date_upd`=:now") << QStringLiteral(",`author`=:author") << QStringLiteral("WHERE `Id`=:id");
    return out;
}

QStringList MeterInsertSql(const QString& meterTable) {
    // The two lists must grow in step, since SQL pairs columns and values by position. In the
    // insert :id is the owner, stored in `idowner`; the meter's own id comes from the server
    // afterwards.
    QStringList columns{QStringLiteral("`idowner`"), QStringLiteral("`service`"), QStringLiteral("`number`")};
    QStringList values{QStringLiteral(":id"), QStringLiteral(":service"), QStringLiteral(":number")};
    for (const QString& column : PassportColumns()) {
        columns << sql::QuoteName(column);
        values << u':' + column;
    }
    columns << QStringLiteral("`date_ins`") << QStringLiteral("`author`");
    values << QStringLiteral(":now") << QStringLiteral(":author");
    return {QStringLiteral("INSERT into %1 (").arg(sql::QuoteName(meterTable.toLower())), columns.join(QStringLiteral(", ")) + u')',
            QStringLiteral(" VALUES ("), values.join(u',') + u')'};
}

QStringList MeterNumbersSql(const QString& meterTable) {
    // SetNumber relies on this order: it takes the last row as the highest number.
    return {QStringLiteral("select `service`, `number` "), QStringLiteral("from %1").arg(sql::QuoteName(meterTable.toLower())),
            QStringLiteral("where `idowner`=:owner and `service`=:service"), QStringLiteral("order by `service`, `number`")};
}

// ------------------------------------------------------------------------------------------------ the model

TMeterParamsModel::TMeterParamsModel(TDbSession& dm) : dm_(dm) {}

ModelResult<QString> TMeterParamsModel::Setup(editor::TRecordMode mode, const QString& kind, qint64 meterId, int serviceId,
                              qint64 ownerId) {
    edit_ = mode == editor::TRecordMode::Edit;
    tables_ = MeterTablesOf(kind);
    // A new meter has no row yet, so an id passed with it is dropped.
    meterId_ = New() ? 0 : meterId;
    ownerId_ = ownerId;
    // Emptied before any read, so that a second Setup does not mix in the lists or values of the
    // previous meter.
    Services.clear();
    Places.clear();
    Passport = TMeterPassport{};
    try {
        auto places = dm_.OpenRead({QStringLiteral("select `alias`, `name` from `listings`"),
                                    QStringLiteral("where `alias`=\"place\"")});
        for (places->First(); !places->Eof(); places->Next()) Places << places->AsString("name");
        // ServiceOf searches this list, so Save refuses a new meter for a service that is not
        // marked as metered.
        auto services = dm_.OpenRead({QStringLiteral("select * from `services`"), QStringLiteral("where `flag_pu`=1")});
        for (services->First(); !services->Eof(); services->Next())
            Services.push_back({static_cast<int>(services->AsInteger("id")), services->AsString("name"),
                                static_cast<int>(services->AsInteger("pu_year"))});
        if (!New()) {
            auto ds = dm_.OpenRead({QStringLiteral("select * from %1").arg(sql::QuoteName(tables_.Meters.toLower())),
                                    QStringLiteral("where `id`=:id")},
                                   {{QStringLiteral("id"), meterId_}});
            if (ds->IsEmpty())
                return WriteResult::Refusal(Lang(QStringLiteral("NotFound")) + QStringLiteral(" ") +
                                            QString::number(meterId_));
            TMeterPassport& p = Passport;
            p.Number = static_cast<int>(ds->AsInteger("number"));
            p.Service = static_cast<int>(ds->AsInteger("service"));
            p.Sn = ds->AsString("sn");
            p.Model = ds->AsString("model");
            p.ScDir = static_cast<int>(ds->AsInteger("sc_dir"));
            p.Producer = ds->AsString("producer");
            p.DateStart = ds->AsDateTime("date_start");
            p.Place = ds->AsString("place");
            p.DateEnd = ds->AsDateTime("date_end");
            p.ReasonOff = ds->AsString("reasoff");
            p.KoefTrans = ds->AsFloat("koef_trans");
            p.Scheme = static_cast<int>(ds->AsInteger("scheme"));
            p.SizeLen = static_cast<int>(ds->AsInteger("size_len"));
            p.SizeDec = static_cast<int>(ds->AsInteger("size_dec"));
            p.DatePr = ds->AsDateTime("date_pr");
            p.DateCheck0 = ds->AsDateTime("date_check0");
            p.DateCheck1 = ds->AsDateTime("date_check1");
            p.DateCheck2 = ds->AsDateTime("date_check2");
            p.IntCheck = static_cast<int>(ds->AsInteger("int_check"));
            p.Stamp = ds->AsString("stamp");
            p.Comment = ds->AsString("comment");
            p.Class = ds->AsString("class");
            p.AccGisPu = ds->AsString("accgispu");
            // Returning here keeps the stored number, service and dates from being replaced by the
            // defaults below, which are for a new meter. The empty text means there is nothing to
            // report.
            return QString();
        }
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
    // What is not set from here on keeps the defaults of TMeterPassport, such as 9 digits with 3
    // after the point.
    Passport.DateStart = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
    // A preselected service wins, else the first of the list is taken. With an empty list the
    // service and the number both stay 0, which also keeps the tariff hints hidden.
    Passport.Service = serviceId > 0 ? serviceId : (Services.empty() ? 0 : Services.front().Id);
    // A number that could not be read does not refuse the Setup: the message travels in a Done
    // result and the meter is numbered 1, so the caller has to look at the text as well.
    if (Passport.Service > 0)
        if (const ModelResult<> chosen = ChooseService(Passport.Service, true); chosen.Refused()) return chosen.Message();
    return QString();
}

// The pointer leads into Services and is good until that list changes, as the next Setup does.
// Null means that the service is not in the list.
const TMeteredService* TMeterParamsModel::ServiceOf(int serviceId) const {
    for (const TMeteredService& s : Services)
        if (s.Id == serviceId) return &s;
    return nullptr;
}

ModelResult<int> TMeterParamsModel::SetNumber(int serviceId) {
    return Attempt([&] {
        auto ds = dm_.OpenRead(MeterNumbersSql(tables_.Meters),
                               {{QStringLiteral("owner"), ownerId_}, {QStringLiteral("service"), serviceId}});
        if (ds->IsEmpty()) return 1;
        // The rows are sorted by number, so the last one is the highest: 1, 2 and 5 give 6, not 3.
        ds->Last();
        return static_cast<int>(ds->AsInteger("number")) + 1;
    });
}

ModelResult<> TMeterParamsModel::ChooseService(int serviceId, bool leaving) {
    Passport.Service = serviceId;
    ModelResult<> read;
    if (New()) {
        // An unreadable list numbers the meter 1.
        const ModelResult<int> number = SetNumber(serviceId);
        Passport.Number = number.ValueOr(1);
        read = number.Status();
    }
    // While the user is still choosing, the interval is left alone. A service that is not in the
    // list leaves it unchanged too.
    if (leaving && New())
        if (const TMeteredService* s = ServiceOf(serviceId)) Passport.IntCheck = s->PuYear;
    return read;
}

QString TMeterParamsModel::fDay(int n) {
    if (n == 1) return QStringLiteral("день");
    if (n >= 2 && n <= 4) return QStringLiteral("дня");
    return QStringLiteral("дней");
}

QString TMeterParamsModel::TariffText() const {
    if (Passport.Number > 1) return {};
    // The hint needs a tariff id above 0 and that tariff among the month's data; without either
    // the text is empty and the window hides the check box.
    const int tariff = TTariffs(dm_).GetTarifPU(Passport.Service);
    const TInfoTar* found = tariff > 0 ? dm_.Month().Tariff(tariff) : nullptr;
    if (!found) return {};
    const TInfoTar& t = *found;
    QString unit;
    try {
        unit = TLookups(dm_).NameEdiz(t.MeasureId, true);
    } catch (const sql::Error&) {
        // The unit is a courtesy of the text; without it the tariff is named by its value alone.
    }
    // Both places are filled in one call, so a percent sign inside the unit is not taken for
    // another place. Trimming drops the space that remains when there is no unit.
    return QStringLiteral("Использовать тариф %1 %2").arg(FloatToText(t.Value), unit).trimmed();
}

QString TMeterParamsModel::ExtraDaysText() const {
    if (!New() || !tables_.Flat() || Passport.Number != 1 || IsEmptyDate(Passport.DateStart)) return {};
    const int day = DayOfDate(Passport.DateStart);
    // Installed on the 1st, the meter leaves no earlier days to charge. Installed on the 15th, it
    // leaves days 1 to 14, and the text offers 14.
    if (day <= 1) return {};
    try {
        // The owner is an account here, because a house was turned away by the Flat() test above.
        if (TTariffs(dm_).CheckService(QString::number(ownerId_), Passport.Service, 0) <= 0) return {};
    } catch (const std::exception&) {
        // The account's services could not be read: no extra charge is offered.
        return {};
    }
    return QStringLiteral("Доначислить услугу за %1 %2").arg(day - 1).arg(fDay(day - 1));
}

namespace {

struct TMeterTextColumn {
    MeterText Which;
    const char* Label;
    QString TMeterPassport::*Text;
    int Width;
};

// The order decides which refusal comes first when several texts are too long. Each width is the
// character limit of the column the text is saved to.
const TMeterTextColumn kMeterTexts[] = {
    {MeterText::Sn, "Серийный номер", &TMeterPassport::Sn, 30},
    {MeterText::Model, "Тип (модель)", &TMeterPassport::Model, 50},
    {MeterText::Producer, "Изготовитель", &TMeterPassport::Producer, 100},
    {MeterText::ReasonOff, "Причина отключения", &TMeterPassport::ReasonOff, 100},
    {MeterText::Stamp, "Пломба", &TMeterPassport::Stamp, 30},
    {MeterText::Comment, nullptr, &TMeterPassport::Comment, 255},  // labelled CapComment
    {MeterText::AccGisPu, "Ид в ГИС ЖКХ", &TMeterPassport::AccGisPu, 50},
};

}  // namespace

QString MeterTextLabel(MeterText which) {
    for (const TMeterTextColumn& t : kMeterTexts)
        if (t.Which == which) return t.Label ? QString::fromUtf8(t.Label) : CapComment;
    return {};
}

QString MeterTextRefusal(const TMeterPassport& p, MeterText& which) {
    // The search stops at the first text that does not fit. When all fit, which is left untouched,
    // so the returned text must be tested before which is used.
    for (const TMeterTextColumn& t : kMeterTexts) {
        const QString refusal = TextFitRefusal(MeterTextLabel(t.Which), p.*t.Text, t.Width);
        if (!refusal.isEmpty()) {
            which = t.Which;
            return refusal;
        }
    }
    return {};
}

ModelResult<> TMeterParamsModel::Save() {
    if (!dm_.ServerAlive()) return WriteResult::AlreadyShown();
    // An edited meter is not tested: its service may no longer be in the list, and the update does
    // not write it.
    if (New() && (Passport.Service <= 0 || !ServiceOf(Passport.Service)))
        return WriteResult::Refusal(QStringLiteral("Не выбрана услуга"));
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    const double now = tdt::Now();
    const QString owner = QString::number(ownerId_);
    qint64 id = meterId_;
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            // Set again whenever the body runs, so that an id from an earlier run is not carried
            // over.
            id = meterId_;
            // The first flat meter of a service marks the account: cold and hot water flags, the installation date of
            // the service where the account has a column for it, and the service in the account's list.
            if (New() && tables_.Flat() && Passport.Number == 1) {
                // These updates run on the transaction's own connection, so a failing meter insert
                // takes them back too. A column name cannot be a parameter and is quoted into the
                // text; the value is bound.
                const auto setAccount = [&](const QString& column, const QVariant& value) {
                    sql::Query q(conn);
                    q.Add(QStringLiteral("update `accounts` set %1=:value where `id`=:id").arg(sql::QuoteName(column)));
                    q.Bind(QStringLiteral("value"), value).Bind(QStringLiteral("id"), ownerId_);
                    q.Exec();
                };
                if (Passport.Service == 5) setAccount(QStringLiteral("mcw_is"), QStringLiteral("1"));
                if (Passport.Service == 9) setAccount(QStringLiteral("mhw_is"), QStringLiteral("1"));
                // The column is named after the service id: service 5 gives date_ipu5.
                const QString dateColumn = QStringLiteral("date_ipu%1").arg(Passport.Service);
                if (TTableCatalog(dm_).FindRecSQL(QStringLiteral("accounts"), dateColumn) == 0)
                    setAccount(dateColumn, DateToSQL(Passport.DateStart));
                sql::Query read(conn);
                read.Add(QStringLiteral("select `services` from `accounts` where `id`=:id"));
                read.Bind(QStringLiteral("id"), ownerId_);
                auto ds = read.Open();
                if (!ds->IsEmpty()) {
                    const QString list = ds->AsString("services");
                    // A service already in the list is not added twice. A new entry goes in front
                    // of the old text, which is kept whole: service 5 with tariff 12 turns
                    // "3,100,7;" into "5,100,12;3,100,7;".
                    if (FindServiceEntry(ReadServiceList(list, ExtraParts::Drop), Passport.Service) < 0)
                        setAccount(QStringLiteral("services"),
                                   QStringLiteral("%1,100,%2;").arg(Passport.Service).arg(TTariffs(dm_).GetTarifPU(Passport.Service)) +
                                       list);
                }
            }
            sql::Query q(conn);
            const QStringList lines = New() ? MeterInsertSql(tables_.Meters) : MeterUpdateSql(tables_.Meters);
            for (const QString& l : lines) q.Add(l);
            BindPassport(q, Passport);
            // The same :id carries the owner for an insert and the meter for an update, as the two
            // statements expect.
            q.BindText(QStringLiteral("now"), tdt::ToSqlDateTime(now))
                .Bind(QStringLiteral("author"), dm_.AuthorId())
                .Bind(QStringLiteral("id"), New() ? ownerId_ : meterId_);
            q.Exec();
            // Read straight after the insert on the same connection, since a further insert there
            // would replace the value.
            if (New()) id = static_cast<qint64>(conn.LastInsertId());
        });
    } catch (const std::exception& e) {
        // The two error types with a Message() of their own supply that text; for other exceptions
        // what() is read in the local 8-bit encoding.
        QString message;
        if (const auto* s = dynamic_cast<const sql::Error*>(&e)) message = s->Message();
        else if (const auto* v = dynamic_cast<const EConvertError*>(&e)) message = v->Message();
        else message = QString::fromLocal8Bit(e.what());
        return WriteResult::Refusal(
            MeterWriteRefusal(New() ? "ErrAddTableEntries" : "ErrCorTableEntries", tables_.Meters, message));
    }
    // Taken over after the transaction has succeeded, so a refused save leaves the model as it was
    // and can be repeated. The mark carries the id so that the changed meter can be found.
    meterId_ = id;
    dm_.MarkChanged(tables_.Meters, static_cast<int>(id));
    return ModelResult<>::Done();
}

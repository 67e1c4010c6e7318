#include "billing/service_editor_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "windows/calc_model.h"

#include <algorithm>

namespace {

QString Bit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString SqlNow(double now) { return DateTimeToKey(2, QStringLiteral("-"), now); }

}  // namespace

void TServiceRecord::SetRelatedCode(int code) {
    if (ServType == 1) {
        ServMain = code;
        ServMop = 0;
    } else {
        ServMop = code;
        ServMain = 0;
    }
}

// ---- code rules

QString CodeTooLargeText() { return QStringLiteral("Код услуги должен быть < 150!!!"); }
QString CodeRepeatedText() { return QStringLiteral("Повторение кода услуги!!!"); }
QString CodeNotPositiveText() { return QStringLiteral("Код услуги должен быть > 0!!!"); }

QString ServiceCodeError(int code, bool exists) {
    if (code >= kServiceCodeLimit) return CodeTooLargeText();
    if (code <= 0) return CodeNotPositiveText();
    if (exists) return CodeRepeatedText();
    return {};
}

// ---- list texts

std::vector<int> IdsOfList(const QString& text) {
    std::vector<int> ids;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qint32 id = 0;
        if (TryStrToInt(item.trimmed(), id)) ids.push_back(id);
    }
    return ids;
}

QString ListOfChecked(const std::vector<int>& ids, const std::vector<bool>& checked) {
    QString text;
    for (size_t i = 0; i < ids.size(); ++i)
        if (i < checked.size() && checked[i]) text += QString::number(ids[i]) + QLatin1Char(',');
    return text;
}

int StoredVardel(bool charged, bool separateSum, int choice) {
    return !charged && separateSum ? std::max(0, choice) : -1;
}

// ---- statements

QStringList ServiceUpdateLines(const TServiceRecord& r, double now, int userId) {
    QStringList l = {QStringLiteral("update `services` set "), QStringLiteral("`name`=:name,`name_short`=:name_short")};
    const std::pair<const char*, bool> flags[] = {
        {"flag_eval", r.FlagEval}, {"flag_all", r.FlagAll}, {"flag_ssb", r.FlagSsb}, {"flag_nac", r.FlagNac},
        {"flag_pu", r.FlagPu},     {"flag_pay", r.FlagPay}, {"flag_sum", r.FlagSum}, {"flag_on", r.FlagOn},
        {"flag_kkm", r.FlagKkm},   {"flag_jil", r.FlagJil}, {"flag_kom", r.FlagKom}, {"flag_tep", r.FlagTep},
        {"flag_pen", r.FlagPen},   {"flag_lg", r.FlagLg},   {"flag_subs", r.FlagSubs}};
    for (const auto& [name, on] : flags) l << QStringLiteral(",`%1`=").arg(QLatin1String(name)) + Bit(on);
    l << QStringLiteral(",`serv_type`=%1").arg(r.ServType);
    if (r.ServType == 1) {
        l << QStringLiteral(",`serv_main`=%1").arg(r.ServMain) << QStringLiteral(",`serv_mop`=0");
    } else {
        l << QStringLiteral(",`serv_mop`=%1").arg(r.ServMop) << QStringLiteral(",`serv_main`=0");
    }
    l << QStringLiteral(",`serv_sber`='%1'").arg(Bit(r.ServSber)) << QStringLiteral(",`cod_sber`=%1").arg(r.CodSber)
      << QStringLiteral(",`pu_year`=%1").arg(r.PuYear) << QStringLiteral(",`pu_month`=%1").arg(r.PuMonth)
      << QStringLiteral(",`cod_nov`=:cod_nov") << QStringLiteral(",`cod_oookp`=:cod_oookp")
      << QStringLiteral(",`vardel`=%1").arg(r.Vardel) << QStringLiteral(",`list_pay`=:list_pay")
      << QStringLiteral(",`list_recalc`=:list_recalc") << QStringLiteral(",`formula`=:formula")
      << QStringLiteral(",`gr1`=%1").arg(r.Gr1) << QStringLiteral(",`gr2`=%1").arg(r.Gr2)
      << QStringLiteral(",`spr_gisjkh`=:spr_gisjkh") << QStringLiteral(",`cod_gisjkh`=:cod_gisjkh")
      << QStringLiteral(",`nogis`=%1").arg(Bit(r.Nogis)) << QStringLiteral(",`soi`=%1").arg(Bit(r.Soi))
      << QStringLiteral(",`date_upd`='%1'").arg(SqlNow(now)) << QStringLiteral(",`author`=%1").arg(userId)
      << QStringLiteral("WHERE (`Id`=%1)").arg(r.Id);
    return l;
}

QStringList ServiceInsertLines(const TServiceRecord& r, double now, int userId) {
    QStringList l = {
        QStringLiteral("insert into `services` ("),
        QStringLiteral("`id`, `name`, `name_short`, `formula`,"),
        QStringLiteral("`flag_eval`, `flag_all`, `flag_ssb`, `flag_nac`, `flag_pu`, `flag_pay`, `flag_sum`, `flag_on`, "
                       "`flag_kkm`, "),
        QStringLiteral("`flag_jil`, `flag_kom`, `flag_tep`, `flag_pen`, `flag_lg`, `flag_subs`, "),
        QStringLiteral("`serv_type`, `serv_mop`, `serv_main`, `serv_sber`, `cod_sber`, `pu_year`, `pu_month`, "),
        QStringLiteral("`cod_nov`, `cod_oookp`, `vardel`, `list_pay`, `list_recalc`, "),
        QStringLiteral("`gr1`, `gr2`, `spr_gisjkh`, `cod_gisjkh`, `nogis`, `soi`, "),
        QStringLiteral("`date_ins`, `author`) "),
        QStringLiteral(" VALUES ("),
        QStringLiteral("%1,:name,:name_short,:formula").arg(r.Id)};
    for (bool on : {r.FlagEval, r.FlagAll, r.FlagSsb, r.FlagNac, r.FlagPu, r.FlagPay, r.FlagSum, r.FlagOn, r.FlagKkm,
                    r.FlagJil, r.FlagKom, r.FlagTep, r.FlagPen, r.FlagLg, r.FlagSubs})
        l << QStringLiteral(",") + Bit(on);
    for (int n : {r.ServType, r.ServMop, r.ServMain, r.ServSber ? 1 : 0, r.CodSber, r.PuYear, r.PuMonth})
        l << QStringLiteral(",%1").arg(n);
    l << QStringLiteral(",:cod_nov") << QStringLiteral(",:cod_oookp") << QStringLiteral(",%1").arg(r.Vardel)
      << QStringLiteral(",:list_pay") << QStringLiteral(",:list_recalc") << QStringLiteral(",%1").arg(r.Gr1)
      << QStringLiteral(",%1").arg(r.Gr2) << QStringLiteral(",:spr_gisjkh") << QStringLiteral(",:cod_gisjkh")
      << QStringLiteral(",%1").arg(Bit(r.Nogis)) << QStringLiteral(",%1").arg(Bit(r.Soi))
      << QStringLiteral(",\"%1\"").arg(SqlNow(now)) << QStringLiteral(",%1").arg(userId) << QStringLiteral(" )");
    return l;
}

QVariantMap ServiceParams(const TServiceRecord& r) {
    return {{QStringLiteral("name"), r.Name},           {QStringLiteral("name_short"), r.NameShort},
            {QStringLiteral("formula"), r.Formula},     {QStringLiteral("cod_nov"), r.CodNov},
            {QStringLiteral("cod_oookp"), r.CodOookp},  {QStringLiteral("list_pay"), r.ListPay},
            {QStringLiteral("list_recalc"), r.ListRecalc}, {QStringLiteral("spr_gisjkh"), r.SprGisjkh},
            {QStringLiteral("cod_gisjkh"), r.CodGisjkh}};
}

// ---- reading and writing

bool ReadServiceRecord(TDMform& dm, int id, TServiceRecord& r) {
    auto ds = dm.OpenRead({QStringLiteral("select * from `services`"), QStringLiteral("where id=:id")},
                          {{QStringLiteral("id"), id}});
    if (ds->IsEmpty()) return false;
    auto flag = [&ds](const char* column) { return ds->AsInteger(column) == 1; };
    auto number = [&ds](const char* column) { return static_cast<int>(ds->AsInteger(column)); };
    r = TServiceRecord();
    r.Id = number("id");
    r.Name = ds->AsString("name");
    r.NameShort = ds->AsString("name_short").trimmed();
    r.Formula = ds->AsString("formula");
    r.FlagEval = flag("flag_eval");
    r.FlagAll = flag("flag_all");
    r.FlagSsb = flag("flag_ssb");
    r.FlagNac = flag("flag_nac");
    r.FlagPu = flag("flag_pu");
    r.FlagSum = flag("flag_sum");
    r.FlagPay = flag("flag_pay") || r.FlagSum;  // paid only separately is paid
    r.FlagOn = flag("flag_on");
    r.FlagKkm = flag("flag_kkm");
    r.FlagJil = flag("flag_jil");
    r.FlagKom = flag("flag_kom");
    r.FlagTep = flag("flag_tep");
    r.FlagPen = flag("flag_pen");
    r.FlagLg = flag("flag_lg");
    r.FlagSubs = flag("flag_subs");
    r.ServType = number("serv_type");
    r.ServMop = number("serv_mop");
    r.ServMain = number("serv_main");
    r.ServSber = flag("serv_sber");
    r.CodSber = number("cod_sber");
    r.PuYear = number("pu_year");
    r.PuMonth = number("pu_month");
    r.CodNov = ds->AsString("cod_nov").trimmed();
    r.CodOookp = ds->AsString("cod_oookp").trimmed();
    r.Vardel = number("vardel");
    r.ListPay = ds->AsString("list_pay");
    r.ListRecalc = ds->AsString("list_recalc");
    r.Gr1 = number("gr1");
    r.Gr2 = number("gr2");
    r.SprGisjkh = ds->AsString("spr_gisjkh").trimmed();
    r.CodGisjkh = ds->AsString("cod_gisjkh").trimmed();
    r.Nogis = flag("nogis");
    r.Soi = flag("soi");
    return true;
}

QString ServiceTextsRefusal(const TServiceRecord& r, ServiceText& which) {
    which = ServiceText::Name;
    if (r.Name.trimmed().isEmpty()) return QStringLiteral("Не заполнено поле \"%1\"").arg(QStringLiteral("Название полное"));
    return FirstTextRefusal<ServiceText>(
        {{ServiceText::Name, QStringLiteral("Название полное"), r.Name, 100},
         {ServiceText::NameShort, QStringLiteral("Название короткое"), r.NameShort, 30},
         {ServiceText::SprGis, QStringLiteral("Реестровый номер справочника"), r.SprGisjkh, 50},
         {ServiceText::CodGis, QStringLiteral("Реестровый номер позиции"), r.CodGisjkh, 50}},
        which);
}

bool SaveServiceRecord(TDMform& dm, editor::TRecordMode mode, const TServiceRecord& record) {
    const bool update = mode == editor::TRecordMode::Edit;
    const QStringList lines = update ? ServiceUpdateLines(record, tdt::Now(), dm.AuthorId)
                                     : ServiceInsertLines(record, tdt::Now(), dm.AuthorId);
    const QVariantMap params = ServiceParams(record);
    QString error;
    const bool ok = ExecTransaction(dm, [&](sql::Connection& c) {
        sql::Query q(c);
        for (const QString& l : lines) q.Add(l);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
        q.Exec();
    }, error);
    if (!ok && !error.isEmpty()) {
        const sql::Error cls(0, error);
        ShowError(nullptr, ExceptionClassName(cls) + u' ' +
                               Shell().GetLangItem(update ? QStringLiteral("ErrCorTableEntries")
                                                          : QStringLiteral("ErrAddTableEntries")) +
                               QStringLiteral(" \"Services\" .") + CapError + u' ' + error);
    }
    return ok;
}

QStringList RegistersMissingColumns(TDMform& dm, int code) {
    QStringList tables;
    const std::pair<const char*, QString> wanted[] = {{"reg_accounts", QStringLiteral("balance%1").arg(code)},
                                                      {"reg_houses", QStringLiteral("sum%1").arg(code)},
                                                      {"pay", QStringLiteral("sum%1").arg(code)}};
    for (const auto& [table, column] : wanted)
        if (dm.FindRecSQL(QLatin1String(table), column) != 0) tables << QLatin1String(table);
    return tables;
}

QString RegisterChangeText(const QString& table) {
    return QStringLiteral("Необходимо изменить структуру регистра \"%1\"!").arg(table);
}

TChoices ReadGisServiceKinds(TDMform& dm) {
    return ReadChoices(dm, {QStringLiteral("select * from `listings`"), QStringLiteral("WHERE `alias`='servicegis'"),
                            QStringLiteral("order by `code`")},
                       QStringLiteral("code"));
}

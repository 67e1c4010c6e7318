// The payments template: one row per payment of the export month that passes the house filter, with its amount,
// date and the payment-document identifier of its account.
#include "exchange/data_exports.h"
#include "exchange/export_steps.h"
#include "exchange/importgis_model.h"

#include "database/db_session.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

namespace exchange {

void ExportPayments(TExportRun& run) {
    ImportGisModel& m = run.Model;
    auto book = OpenCheckedTemplate(run, 1, {{"A1", "№ строки"}, {"B1", "Сумма средств, принятых в качестве Платежа"}},
                                    QStringLiteral("Основные сведения"));
    if (!book) return;
    const bool housesHaveNogis = m.Rows.HousesHaveNogis;
    // The month as a range of payment dates, so the index on the date serves it.
    const double from = tdt::EncodeDate(run.Options.Year, run.Options.Month, 1);
    QStringList lines{QStringLiteral("select `pay`.*, `accounts`.`code`, `accounts`.`accgisjku`, `houses`.`flras`") +
                          (housesHaveNogis ? QStringLiteral(", `houses`.`nogis`") : QString()),
                      QStringLiteral("from `pay`"),
                      QStringLiteral("left join `accounts` on (`accounts`.`id` = `pay`.`idowner`) "),
                      QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) "),
                      QStringLiteral("where `pay`.`date` >= :from and `pay`.`date` < :to")};
    if (!run.Options.Setup.GisAllPay) lines << QStringLiteral("and `pay`.`place`=0");
    lines << QStringLiteral("order by `pay`.`date`, `pay`.`id`");
    auto payments = m.Session().OpenRead(lines, {{QStringLiteral("from"), tdt::ToSqlDate(from)},
                                                 {QStringLiteral("to"), tdt::ToSqlDate(tdt::IncMonth(from, 1))}});
    xlsx::Worksheet& sheet = *book->Sheet(0);
    int row = 1, position = 0;
    for (payments->First(); !payments->Eof(); payments->Next()) {
        Step(run, ++position, payments->RecordCount());
        if (!PassesHouseFilter(*payments, m.Rows.OnlyCalculated, housesHaveNogis)) continue;
        ++row;
        sheet.SetNumber(Cell("A", row), row - 1);
        sheet.SetNumber(Cell("B", row), payments->AsFloat(QStringLiteral("sum")));
        sheet.SetText(Cell("C", row), DateText(payments->AsDateTime(QStringLiteral("date"))));
        sheet.SetText(Cell("F", row), payments->AsString(QStringLiteral("accgisjku")));
        ++m.DocumentCount;
    }
    SaveFilled(run, *book);
}

}  // namespace exchange

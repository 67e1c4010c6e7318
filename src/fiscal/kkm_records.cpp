/*
 * Builds insert statements, their bound parameters and log lines from plain row structs, without
 * touching the base or the register. For a `kkm_pay` or `kkm_inkass` row the caller takes the text
 * from one function and the parameter map from its partner, and both must be given the same row,
 * because the fields that choose the placeholders also choose the keys. Columns and values are
 * kept in separate lists, so a column added to one needs its value at the same position in the
 * other.
 */
#include "fiscal/kkm_records.h"

// The two branches differ in the head of the column list, up to `doctype`. Each also adds the
// values of `n_sh`, `section`, `scod_plat` and `status`, whose column names come only after the
// branch.
QStringList KkmPayInsertLines(const KkmPayRow& r) {
    QStringList lines;
    QStringList values;
    if (!r.Refund) {
        lines << QStringLiteral("insert into `kkm_pay` (")
              << QStringLiteral("`idowner`, `date`, `sum`, `service`, `org`, `place`,")
              << QStringLiteral("`cod_o`, `slip`, `sn_kkm`, `id_comp`, `v_o`, `doctype`,");
        // The first '1' is `cod_o`, which marks a payment; the second is `v_o`.
        values << QStringLiteral(":idowner") << QStringLiteral(":date") << r.Sum.DecimalText() << QString::number(r.Service)
               << QString::number(r.Org) << QString::number(r.Place) << QStringLiteral("'1'")
               << QString::number(r.Slip) << QStringLiteral(":sn_kkm") << QString::number(r.IdComp)
               << QStringLiteral("'1'") << QString::number(r.DocType) << QString::number(r.NSh)
               << QString::number(r.Section) << QString::number(r.ScodPlat) << QString::number(r.Status);
    } else {
        lines << QStringLiteral("INSERT into `kkm_pay` (")
              << QStringLiteral("`idowner`, `date`, `time_storno`, `sum`, `service`, `org`,")
              << QStringLiteral("`cod_o`, `slip`, `slip_storno`, `sn_kkm`, `id_comp`, `v_o`, `doctype`,");
        // The '3' is `cod_o`, a refund. Unlike a payment's, the status is a placeholder here, so
        // KkmPayParams has to supply :status as well as :time_storno.
        values << QStringLiteral(":idowner") << QStringLiteral(":date") << QStringLiteral(":time_storno") << r.Sum.DecimalText()
               << QString::number(r.Service) << QString::number(r.Org) << QStringLiteral("'3'")
               << QString::number(r.Slip) << QString::number(r.SlipStorno) << QStringLiteral(":sn_kkm")
               << QString::number(r.IdComp) << QStringLiteral("'1'") << QString::number(r.DocType)
               << QString::number(r.NSh) << QString::number(r.Section) << QString::number(r.ScodPlat)
               << QStringLiteral(":status");
    }
    // The shared tail: these four values match `fio`, `address`, `date_ins` and `author` below, in
    // that order.
    values << QStringLiteral(":fio") << QStringLiteral(":addres") << QStringLiteral(":date_ins") << QString::number(r.Author);
    lines << QStringLiteral("`n_sh`, `section`, `scod_plat`, `status`,") << QStringLiteral("`fio`, `address`, ")
          << QStringLiteral("`date_ins`, `author`) ") << QStringLiteral(" VALUES (") << values.join(u',')
          << QStringLiteral(" )");
    return lines;
}

QVariantMap KkmPayParams(const KkmPayRow& r) {
    // The account's id as a number and an empty refund time as midnight: a receipt of the register's test mode has
    // neither, and the change's strict sql_mode takes no empty text for a number or a time.
    QVariantMap params{{QStringLiteral("sn_kkm"), r.Serial},
                       {QStringLiteral("fio"), r.Fio},
                       {QStringLiteral("addres"), r.Address},
                       {QStringLiteral("idowner"), QString::number(r.IdOwner.trimmed().toLongLong())},
                       {QStringLiteral("date"), r.Date},
                       {QStringLiteral("date_ins"), r.DateIns}};
    // Only the refund text has these two placeholders, so a payment's map goes without them.
    if (r.Refund) {
        params.insert(QStringLiteral("time_storno"),
                      r.TimeStorno.isEmpty() ? QStringLiteral("00:00:00") : r.TimeStorno);
        params.insert(QStringLiteral("status"), QString::number(r.Status));
    }
    return params;
}

// Mode "start" adds the two clock columns and, at the same place between `sn_kkm` and `date_ins`,
// their two placeholders. The two conditions must stay in step or the later values shift into the
// wrong columns.
QStringList KkmInkassInsertLines(const KkmInkassStart& r, const QString& mode) {
    const bool start = mode == QLatin1String("start");
    QStringList lines{QStringLiteral("INSERT into `kkm_inkass` ("),
                      QStringLiteral("`FilialNumber`, `IdComputer`, `date`, `n_sh`, `sn_kkm`,")};
    if (start) lines << QStringLiteral("`kkm_DateStart`,`pc_DateStart`,");
    lines << QStringLiteral("`date_ins`, `author`) ") << QStringLiteral(" VALUES (");
    QStringList values{QString::number(r.FilialNumber), QString::number(r.IdComputer), QStringLiteral(":date"),
                       QString::number(r.NSh), QStringLiteral(":sn_kkm")};
    if (start) values << QStringLiteral(":kkm_datestart") << QStringLiteral(":pc_datestart");
    values << QStringLiteral(":date_ins") << QString::number(r.Author);
    lines << values.join(u',') << QStringLiteral(" )");
    return lines;
}

// Both clocks are in the map; their placeholders appear in the text of mode "start".
QVariantMap KkmInkassParams(const KkmInkassStart& r) {
    return {{QStringLiteral("sn_kkm"), r.Serial},           {QStringLiteral("date"), r.Date},
            {QStringLiteral("kkm_datestart"), r.KkmDateStart}, {QStringLiteral("pc_datestart"), r.PcDateStart},
            {QStringLiteral("date_ins"), r.DateIns}};
}

// The arguments are filled in by one call, so a "%1" inside an account is not taken for a
// placeholder. The last field is the bare place id.
QString KkmLogSaleLine(qint64 receipt, const QString& account, const QString& dateTime, Money amount, int service,
                       int place) {
    return QStringLiteral("Продажа;Чек=%1;ЛицСчет=%2;Дата=%3;Сумма=%4;Услуга=%5;%6;")
        .arg(QString::number(receipt), account, dateTime, amount.DecimalText(), QString::number(service),
             QString::number(place));
}

// Has one field more than a sale, the refunded receipt's number, and a fixed 0 where a sale has
// its place.
QString KkmLogRefundLine(qint64 receipt, qint64 receiptStorno, const QString& account, const QString& dateTime,
                         Money amount, int service) {
    return QStringLiteral("Возврат продажи;Чек=%1;Чек сторно=%2;ЛицСчет=%3;Дата=%4;Сумма=%5;Услуга=%6;0;")
        .arg(QString::number(receipt), QString::number(receiptStorno), account, dateTime, amount.DecimalText(),
             QString::number(service));
}

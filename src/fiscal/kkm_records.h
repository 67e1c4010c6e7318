// The rows the register layer writes (`kkm_pay`, `kkm_inkass`) and the lines of the fiscal operations log, built
// as statement texts and parameters by pure functions. The register serial, the owner's name and the address
// are bound as parameters (:sn_kkm, :fio, :addres); every other value is written as literal text.
#pragma once

#include "common/money.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One `kkm_pay` row. A payment (`cod_o` "1") writes `place` and no `time_storno` or `slip_storno`; a refund
// (`cod_o` "3") the other way round.
struct KkmPayRow {
    bool Refund = false;
    QString IdOwner;        // account id
    QString Date;           // "yyyy-mm-dd hh:mm:ss"
    QString TimeStorno;     // refund: time of the refunded row, "hh:mm:ss"
    Money Sum;              // written as its DecimalText
    int Service = 0;
    int Org = 0;
    int Place = 0;          // payment: payment place id
    qint64 Slip = 0;
    qint64 SlipStorno = 0;  // refund: `slip` of the refunded row
    QString Serial;         // `sn_kkm`
    int IdComp = 0;
    int DocType = 0;
    int NSh = 0;
    int Section = 0;
    int ScodPlat = 0;
    int Status = 0;
    QString Fio;
    QString Address;
    QString DateIns;        // "yyyy-mm-dd hh:mm:ss"
    int Author = 0;
};
QStringList KkmPayInsertLines(const KkmPayRow& row);
QVariantMap KkmPayParams(const KkmPayRow& row);

// The start row of a shift in `kkm_inkass`.
struct KkmInkassStart {
    int FilialNumber = 0;
    int IdComputer = 0;
    QString Date;           // the shift's date, "yyyy-mm-dd"
    int NSh = 0;
    QString Serial;
    QString KkmDateStart;   // register clock "yyyy-mm-dd hh:mm:ss"
    QString PcDateStart;    // computer clock "yyyy-mm-dd hh:mm:ss"
    QString DateIns;
    int Author = 0;
};
// Mode "start" writes the two clocks; every caller passes it.
QStringList KkmInkassInsertLines(const KkmInkassStart& row, const QString& mode);
QVariantMap KkmInkassParams(const KkmInkassStart& row);

// Lines of the fiscal operations log.
QString KkmLogSaleLine(qint64 receipt, const QString& account, const QString& dateTime, Money amount, int service,
                       int place);
QString KkmLogRefundLine(qint64 receipt, qint64 receiptStorno, const QString& account, const QString& dateTime,
                         Money amount, int service);

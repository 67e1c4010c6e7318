/*
 * Turns "service,sum;" text into typed pairs by cutting each record at its first comma; a service
 * listed twice stays as two entries.
 */
#include "billing/charge_list.h"

#include <QStringList>

TChargeList ChargeListOf(const QString& list) {
    TChargeList charges;
    // The closing semicolon leaves no empty record here.
    for (const QString& record : list.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype comma = record.indexOf(u',');
        if (comma < 0) continue;
        bool okService = false;
        const int service = record.left(comma).trimmed().toInt(&okService);
        const std::optional<Money> sum = Money::FromNumberText(record.mid(comma + 1).trimmed().toLatin1());
        if (okService && sum) charges.push_back({service, *sum});
    }
    return charges;
}

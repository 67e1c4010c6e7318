// The posting figures the payment benchmarks share: the ordinary posting of a payment and, as the baseline, one
// bare INSERT of a payment row on the same connection (rolled back).
#pragma once

#include "billing/payment_model.h"
#include "database/dmform.h"
#include "platform/sql.h"

#include <QElapsedTimer>

#include <cstdio>

// Times payment::PostPayment of the request and the bare INSERT for its account, in milliseconds; false (after
// saying why) when the posting failed.
inline bool TimePosting(TDMform& dm, const payment::TPaymentRequest& request, double& postMs, double& bareMs) {
    const auto lang = [](const QString& key) { return key; };
    QElapsedTimer t;
    t.start();
    const payment::TPostResult r = payment::PostPayment(dm, request, lang);
    postMs = t.nsecsElapsed() / 1e6;
    if (!r.Ok()) {
        std::fprintf(stderr, "posting failed: %s\n", qPrintable(r.Message()));
        return false;
    }
    t.restart();
    dm.Conn().Execute(QStringLiteral("insert into `pay` (`idowner`, `date`, `sum`, `service`, `place`) values "
                                     "(%1, '2000-01-01', 1.00, %2, 1)")
                          .arg(request.AccountId)
                          .arg(request.Lines.front().Service));
    bareMs = t.nsecsElapsed() / 1e6;
    dm.Conn().Rollback();
    return true;
}

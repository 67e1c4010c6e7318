// The receipt of a payment just posted, as the payment window hands it to the receipt report: the services paid
// with their amounts and the payer. The report puts the names, the amounts and the total in words in place of its
// placeholders "ИмяПлатежа", "СуммаПлатежа" and "СуммаПлатежаПрописью", and names its document after the payer.
#pragma once

#include "common/money.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

struct TPaymentReceipt {
    struct TLine {
        QString Name;
        Money Amount;
    };
    std::vector<TLine> Lines;
    QString Holder;  // the payer: the account holder's name

    Money Total() const {
        Money total;
        for (const TLine& l : Lines) total += l.Amount;
        return total;
    }
    // The placeholders' texts: the names one a line ("\r" between), the amounts likewise, each grouped with two
    // decimals and filled with blanks to 12 characters, and the total in words.
    QString NamesText() const {
        QStringList names;
        for (const TLine& l : Lines) names << l.Name;
        return names.join(u'\r');
    }
    QString AmountsText() const {
        QStringList amounts;
        for (const TLine& l : Lines) amounts << l.Amount.GroupedText().leftJustified(12, u' ');
        return amounts.join(u'\r');
    }
    QString WordsText() const { return Total().Words(); }
};
Q_DECLARE_METATYPE(TPaymentReceipt)

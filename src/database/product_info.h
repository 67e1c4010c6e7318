// The program's name and version texts, and the tables every information base holds.
#pragma once

#include <QString>
#include <QStringList>

struct TProductInfo {
    QString VersionText;
    QString VersionDate;
    QString ExchangeVersion;
    QString Name;
    QString NameRu;
};

// The program's name and version texts (one constant value).
const TProductInfo& ProductInfo();

// The 43 tables every base holds: kSystemTableCount system tables, then the domain tables.
const QStringList& RequiredTables();
constexpr int kSystemTableCount = 18;

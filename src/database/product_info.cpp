/*
 * Two constant values, each built on the first call and returned by reference, so callers share
 * one copy.
 */
#include "database/product_info.h"

const QStringList& RequiredTables() {
    // The order matters: the first 18 entries are the system tables counted by kSystemTableCount,
    // so index 18 is "accounts"; a system table added here needs that constant raised too.
    static const QStringList kTables = {
        // system tables
        "access", "barcode", "files", "filters", "forme", "forml", "ico", "interface", "language", "listings",
        "photo", "procedures", "reports", "setup", "template", "constant", "accessf", "jurop",
        // required domain tables
        "accounts", "houses", "price", "priceval", "streets", "registered", "services", "reg_accounts", "recalc",
        "pay", "kkm_pay", "kkm_inkass", "counters", "countersval", "countershome", "countersvalhome", "measure",
        "reg_uni", "orders", "sector", "org", "bank", "orgpay", "reg_houses", "balance_start"};
    return kTables;
}

const TProductInfo& ProductInfo() {
    // Values follow the field order of TProductInfo; all five are QString, so swapped texts would
    // still compile.
    static const TProductInfo kProduct{QStringLiteral("15.5.0.25 SQL"), QStringLiteral("19.07.2020"),
                                       QStringLiteral("13.1.0.3 от 26.12.2019"), QStringLiteral("Rents Zolt Talvex"),
                                       QStringLiteral("Квартплата Золта SQL")};
    return kProduct;
}

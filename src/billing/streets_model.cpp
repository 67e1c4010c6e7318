// The decisions of the streets window and the address finder.
#include "billing/streets_model.h"

#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/write_exec.h"

// Builds the statements and takes the decisions for the streets list and the address search, with
// no widgets involved. The reads run their statement through the session inside Attempt, so a
// failure comes back as a ModelResult; DeleteStreet is the one write and works in a transaction.
// Picked houses travel as one text of ids, each followed by a comma: PickHouse keeps that form and
// PickedCount relies on it.
QString PickHouse(const QString& picked, int id, bool checked) {
    const QString item = QString::number(id);
    const int index = ListItemIndex(picked, item, QStringLiteral(","));
    if (checked) return index > 0 ? picked : picked + item + QLatin1Char(',');
    if (index == 0) return picked;
    // Splitting "12,15,40," leaves an empty item after the last comma. Removing 15 (index 2,
    // position 1) and joining gives "12,40,", so the closing comma survives and the next append
    // starts a new item.
    QStringList items = picked.split(QLatin1Char(','));
    items.removeAt(index - 1);
    return items.join(QLatin1Char(','));
}

QString PickHouses(const QString& picked, const QList<int>& ids, bool checked) {
    QString out = picked;
    for (int id : ids) out = PickHouse(out, id, checked);
    return out;
}

bool IsHousePicked(const QString& picked, int id) {
    return ListItemIndex(picked, QString::number(id), QStringLiteral(",")) > 0;
}

int PickedCount(const QString& picked) { return static_cast<int>(picked.count(QLatin1Char(','))); }

// With `home` 0 and the letter "Б" the streets window shows "0Б", the finder just "Б".
QString HouseCaption(qint64 home, const QString& homeAlpha, bool numberOnlyWhenPositive) {
    if (!numberOnlyWhenPositive) return QString::number(home) + homeAlpha;
    return TrimText((home > 0 ? QString::number(home) : QString()) + homeAlpha);
}

QStringList StreetsSql() {
    return {QStringLiteral("select `id`,`street` from `streets`"), QStringLiteral("ORDER BY `street`;")};
}

QStringList StreetHousesSql() {
    return {QStringLiteral("select `id`, `street`, `home`, `home_alpha` from `houses`"),
            QStringLiteral("WHERE upper(`street`)=:street"),
            QStringLiteral("ORDER BY `street`, `home`, `home_alpha`;")};
}

// It has no closing semicolon because DeleteStreet appends its lock clause as a further line.
QStringList StreetHouseCountSql() {
    return {QStringLiteral("select count(*) as `CountResult` from `houses`"),
            QStringLiteral("WHERE upper(`street`)=:street")};
}

QStringList FinderStreetsSql() {
    return {QStringLiteral("select `street` from `streets`"), QStringLiteral("order by `street`")};
}

QStringList FinderHousesSql() {
    return {QStringLiteral("select `id`, `region`, `rayon`, `locality`, `street`, `home`, `home_alpha`"),
            QStringLiteral("from `houses`"), QStringLiteral("where upper(street)=:street"),
            QStringLiteral("order by `home`, `home_alpha`")};
}

QStringList FinderAccountSql(bool withDigits, bool withRest) {
    QStringList lines{QStringLiteral("select `id` from `accounts`"), QStringLiteral("where `addres`=:house")};
    if (withDigits) lines << QStringLiteral("and `flat`=:flat");
    if (withRest) lines << QStringLiteral("and `flat_alpha`=:flatAlpha");
    return lines;
}

bool IsStreetSearchChar(QChar c) {
    const char16_t u = c.unicode();
    // QChar::isDigit accepts digits of other scripts too; the bound of 128 leaves 0 to 9.
    if (c.isDigit() && u < 128) return true;
    if (u == u'-' || u == u'.' || u == u'/' || u == u'\\') return true;
    return u >= 0x0410 && u <= 0x044F;  // А..я, the letters of codes 192..255
}

// An empty prefix matches the first text, so a caller that wants no move on blank input must test
// for it first.
int FindByPrefix(const QStringList& texts, const QString& prefix) {
    const QString wanted = UpperText(prefix);
    for (int i = 0; i < texts.size(); ++i)
        if (UpperText(texts[i]).startsWith(wanted)) return i;
    return -1;
}

const QString& TIncrementalSearch::Add(QChar c, qint64 now) {
    // The pause is measured from the previous character, not from the first: with a pause of 1000,
    // keys at 5000, 5900 and 6800 build one text.
    if (now - last_ > pauseMs_) text_.clear();
    last_ = now;
    text_ += c;
    return text_;
}

ModelResult<TStreetDelete> DeleteStreet(TDbSession& dm, qint64 id, const QString& street) {
    bool hasHouses = false;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        sql::Query count(c);
        for (const QString& l : StreetHouseCountSql()) count.Add(l);
        count.Add(QStringLiteral("lock in share mode")).Bind(QStringLiteral("street"), UpperText(street));
        // count(*) gives a row even when there are no houses, so column 0 is read without an
        // emptiness test.
        hasHouses = count.Open()->AsInteger(0) > 0;
        // Returning here leaves the transaction with nothing written; the flag carries the reason
        // out to the result below.
        if (hasHouses) return;
        sql::Query del(c);
        del.Add(QStringLiteral("DELETE from `streets` WHERE `id`=:id")).Bind(QStringLiteral("id"), id);
        del.Exec();
    }, {.lockRanges = true});
    if (!written.Ok()) return written;
    return hasHouses ? TStreetDelete::HasHouses : TStreetDelete::Deleted;
}

ModelResult<std::unique_ptr<sql::Dataset>> ReadStreets(TDbSession& dm) {
    return Attempt([&] { return dm.OpenRead(StreetsSql()); });
}

ModelResult<QList<TStreetHouse>> ReadStreetHouses(TDbSession& dm, const QString& street, bool forFinder) {
    return Attempt([&] {
        QList<TStreetHouse> houses;
        // The statements compare upper(`street`), so the bound name has to go through UpperText or
        // it would miss its houses.
        auto ds = dm.OpenRead(forFinder ? FinderHousesSql() : StreetHousesSql(),
                              {{QStringLiteral("street"), UpperText(street)}});
        for (ds->First(); !ds->Eof(); ds->Next())
            houses.append({static_cast<int>(ds->AsInteger("id")),
                           HouseCaption(ds->AsInteger("home"), ds->AsString("home_alpha"), forFinder)});
        return houses;
    });
}

ModelResult<qint64> StreetHouseCount(TDbSession& dm, const QString& street) {
    return Attempt([&] {
        return dm.OpenRead(StreetHouseCountSql(), {{QStringLiteral("street"), UpperText(street)}})->AsInteger(0);
    });
}

ModelResult<QStringList> ReadFinderStreets(TDbSession& dm) {
    return Attempt([&] {
        QStringList streets;
        auto ds = dm.OpenRead(FinderStreetsSql());
        for (ds->First(); !ds->Eof(); ds->Next()) streets << ds->AsString("street");
        return streets;
    });
}

ModelResult<int> FindHouseAccount(TDbSession& dm, int houseId, const QString& flat) {
    // A flat typed as "12а" gives the digits "12" and the rest "а", and both columns are tested. A
    // part that is empty is neither tested nor bound, so a blank flat searches by the house alone.
    const QString digits = LeadingDigitsPart(flat, 1);
    const QString rest = LeadingDigitsPart(flat, 2);
    QVariantMap params{{QStringLiteral("house"), houseId}};
    if (!digits.isEmpty()) params.insert(QStringLiteral("flat"), digits);
    if (!rest.isEmpty()) params.insert(QStringLiteral("flatAlpha"), rest);
    return Attempt([&] {
        auto ds = dm.OpenRead(FinderAccountSql(!digits.isEmpty(), !rest.isEmpty()), params);
        return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger("id"));
    });
}

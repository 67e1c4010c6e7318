// The decisions of the streets window and the address finder apart from their widgets: the picked-houses text,
// the statements over `streets`, `houses` and `accounts`, the house captions and the incremental search.
//
// Houses belong to a street by its name: `houses`.`street` compared in upper case with the street's name. The
// street name and the typed flat go into the statements as bound values.
#pragma once

#include "database/model_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace sql {
class Dataset;
}

// The picked-houses text ("12,15,40,"): checking a house appends "<id>," unless it is there already; unchecking
// removes its item. Items of other houses stay as they are.
QString PickHouse(const QString& picked, int id, bool checked);
// Checks or unchecks every house of a street the same way.
QString PickHouses(const QString& picked, const QList<int>& ids, bool checked);
bool IsHousePicked(const QString& picked, int id);
// The number of picked houses: the number of ",".
int PickedCount(const QString& picked);

// The caption of a house: "<home><home_alpha>". For the finder (numberOnlyWhenPositive) the number part is empty
// when `home` is not above 0 and the caption is trimmed.
QString HouseCaption(qint64 home, const QString& homeAlpha, bool numberOnlyWhenPositive);

// The statements (":street" the street's name in upper case).
QStringList StreetsSql();
QStringList StreetHousesSql();
QStringList StreetHouseCountSql();
QStringList FinderStreetsSql();

class TDbSession;
// Deletes the street unless it has houses, both in one transaction: the houses are counted again there with
// their range locked, so a house another workstation adds meanwhile keeps the street (HasHouses). Not done: the
// server refused (its message) or the session has said why.
enum class TStreetDelete { Deleted, HasHouses };
ModelResult<TStreetDelete> DeleteStreet(TDbSession& dm, qint64 id, const QString& street);
QStringList FinderHousesSql();
// The account of a house (":house") and flat: "`flat`=:flat" only with digits, "`flat_alpha`=:flatAlpha" only
// with a rest after them.
QStringList FinderAccountSql(bool withDigits, bool withRest);

// The reads of the windows; a failed read is refused with the server's text.
// The streets of the streets book, in its order.
ModelResult<std::unique_ptr<sql::Dataset>> ReadStreets(TDbSession& dm);
// A house of a street: its id and caption (HouseCaption; forFinder as numberOnlyWhenPositive), in list order.
struct TStreetHouse {
    int Id = 0;
    QString Caption;
};
ModelResult<QList<TStreetHouse>> ReadStreetHouses(TDbSession& dm, const QString& street, bool forFinder);
// How many houses the street has.
ModelResult<qint64> StreetHouseCount(TDbSession& dm, const QString& street);
// The finder's streets.
ModelResult<QStringList> ReadFinderStreets(TDbSession& dm);
// The account of a house and a typed flat (its leading digits and the rest after them); 0 when none.
ModelResult<int> FindHouseAccount(TDbSession& dm, int houseId, const QString& flat);

// A character of the incremental search in the streets window: "-", ".", "/", "\", a digit or a Russian letter.
bool IsStreetSearchChar(QChar c);
// The first text that begins with Prefix, ignoring case; -1 when none.
int FindByPrefix(const QStringList& texts, const QString& prefix);

// The collected text of an incremental search: a pause of more than the given milliseconds starts a new text.
class TIncrementalSearch {
public:
    explicit TIncrementalSearch(qint64 pauseMs) : pauseMs_(pauseMs) {}
    // Adds a typed character at the time Now (milliseconds) and gives the text collected.
    const QString& Add(QChar c, qint64 now);
    void Clear() { text_.clear(); }
    const QString& Text() const { return text_; }

private:
    qint64 pauseMs_;
    qint64 last_ = 0;
    QString text_;
};

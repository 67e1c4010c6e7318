// The value text of the value-list grid.
#include "windows/string_grid_model.h"

#include "database/db_session.h"
#include "database/lookups.h"
#include "database/tariffs.h"

#include <algorithm>

namespace {

// Rows back into a value text, each followed by ";".
QString JoinRows(const QStringList& rows) {
    // No rows give an empty text, which ValueRows reads back as no rows.
    QString out;
    for (const QString& r : rows) out += r + QLatin1Char(';');
    return out;
}

}  // namespace

// The split of "SERVICES,PROC," ends with an empty item, which is removed, leaving two kinds. An
// empty list becomes "," and so gives one empty kind. The upper-casing matters because
// EditorRowText and CellText compare kinds exactly.
QStringList ColumnKinds(const QString& items) {
    QString list = items;
    if (!list.endsWith(QLatin1Char(','))) list += QLatin1Char(',');
    QStringList kinds = list.split(QLatin1Char(','));
    kinds.removeLast();  // the text after the last ","
    for (QString& k : kinds) k = k.trimmed().toUpper();
    return kinds;
}

QStringList ValueRows(const QString& text) {
    // Even an empty text splits into one item, so removeLast has something to remove.
    QStringList rows = text.split(QLatin1Char(';'));
    rows.removeLast();  // only items followed by ";" are rows
    return rows;
}

// A row number out of range deletes nothing, but the text is still rebuilt, so anything after the
// last ";" is dropped.
QString DeleteValueRow(const QString& text, int row) {
    QStringList rows = ValueRows(text);
    if (row >= 1 && row <= rows.size()) rows.removeAt(row - 1);
    return JoinRows(rows);
}

QString SwapValueRows(const QString& text, int a, int b) {
    QStringList rows = ValueRows(text);
    // Both numbers are checked before the swap, because swapItemsAt requires valid indexes.
    if (a < 1 || b < 1 || a > rows.size() || b > rows.size()) return text;
    rows.swapItemsAt(a - 1, b - 1);
    return JoinRows(rows);
}

// With the kinds SERVICES, VALUE, PROC, the old row "3,abc,100", service 5 and percentage "50",
// the result is "5,abc,50". Old cells are taken by position, so oldRow must follow the same order
// of kinds.
QString EditorRowText(const QStringList& kinds, const TStringEditChoice& choice, const QString& oldRow) {
    const QStringList oldCells = oldRow.split(QLatin1Char(','));
    QStringList cells;
    for (int i = 0; i < kinds.size(); ++i) {
        const QString& k = kinds[i];
        if (k == QLatin1String("SERVICES")) cells << QString::number(choice.Service);
        else if (k == QLatin1String("ORG")) cells << QString::number(choice.Org);
        else if (k == QLatin1String("PRICE")) cells << QString::number(choice.Price);
        else if (k == QLatin1String("PROC")) cells << choice.Percent;
        else cells << (oldRow.isEmpty() ? QString() : oldCells.value(i));
    }
    return cells.join(QLatin1Char(','));
}

QString ApplyEditorRow(const QString& text, TRowEditMode mode, int row, const QString& rowText) {
    QStringList rows = ValueRows(text);
    if (mode == TRowEditMode::Change) {
        if (row < 1 || row > rows.size()) return text;
        rows[row - 1] = rowText;
    } else {
        // Inserting "x" at row 2 of "a;b;" gives "a;x;b;". The clamp lets row 1 work on an empty
        // text and turns a row number past the end into an append.
        rows.insert(std::clamp(row - 1, 0, static_cast<int>(rows.size())), rowText);
    }
    return JoinRows(rows);
}

namespace {

// Errors of the read are not caught here, so the callers run this inside Attempt. The query must
// return the columns id and name.
std::vector<TRowEditEntry> NamedEntries(TDbSession& dm, const QStringList& sql) {
    std::vector<TRowEditEntry> entries;
    auto ds = dm.OpenRead(sql);
    for (ds->First(); !ds->Eof(); ds->Next())
        entries.push_back({static_cast<int>(ds->AsInteger("id")), ds->AsString("name")});
    return entries;
}

}  // namespace

ModelResult<std::vector<TRowEditEntry>> ChargedServiceEntries(TDbSession& dm) {
    return Attempt([&] {
        return NamedEntries(dm, {QStringLiteral("select * from `services`"), QStringLiteral("where `flag_nac`=\"1\"")});
    });
}

ModelResult<std::vector<TRowEditEntry>> OrganisationEntries(TDbSession& dm) {
    return Attempt([&] { return NamedEntries(dm, {QStringLiteral("select * from `org`")}); });
}

// The conditions on the dates belong to the join, not to the where clause, so a tariff without a
// matching value still appears. A tariff with several matching values gives several rows with the
// same id. The measure's id and name are aliased so that `id` and `name` remain the tariff's own.
QStringList ServiceTariffsSql() {
    return {QStringLiteral("select "),
            QStringLiteral("`price`.*, `m`.`id` as `IdEdiz`, `m`.`name` as `NameEdiz`, `m`.`name_short`, `m`.`count`, "),
            QStringLiteral("`priceval`.`value`, `priceval`.`date_start`, `priceval`.`date_end`"),
            QStringLiteral("from `price`"),
            QStringLiteral("left join `measure` as m on (`price`.`measure` = `m`.`id`) "),
            QStringLiteral("left join `priceval` on (`price`.`id` = `priceval`.`idowner`) "),
            QStringLiteral("and ( (year(`priceval`.`date_end`)=0)"),
            QStringLiteral("or (year(`priceval`.`date_end`)=1899) "),
            QStringLiteral("or (left(`priceval`.`date_end`,7)=:month ) "),
            QStringLiteral("or (left(`priceval`.`date_start`,7)=:month ) ) "),
            QStringLiteral("where `price`.`service`=:service")};
}

// A value of 12.5 is shown as "12.50000", with a point in every locale.
QString TariffEntryText(double value, const QString& name) {
    return QString::number(value, 'f', 5) + QStringLiteral(" ¦ ") + name;
}

ModelResult<std::vector<TRowEditEntry>> ServiceTariffEntries(TDbSession& dm, const QString& month, int service) {
    return Attempt([&] {
        std::vector<TRowEditEntry> entries;
        auto ds = dm.OpenRead(ServiceTariffsSql(), {{QStringLiteral("month"), month}, {QStringLiteral("service"), service}});
        for (ds->First(); !ds->Eof(); ds->Next())
            entries.push_back(
                {static_cast<int>(ds->AsInteger("id")), TariffEntryText(ds->AsFloat("value"), ds->AsString("name"))});
        return entries;
    });
}

ModelResult<QString> CellText(TDbSession& dm, const QString& kind, const QString& value) {
    // A text that is no number gives id 0. The last branch below returns the stored text itself,
    // not this number.
    const int id = value.trimmed().toInt();
    return Attempt([&] {
        if (kind == QLatin1String("SERVICES")) return TLookups(dm).NameUSLUGA(id, false);
        if (kind == QLatin1String("ORG")) return TLookups(dm).NameOrg(id, false);
        if (kind == QLatin1String("PRICE")) return TTariffs(dm).NamePrice(id, false);
        return value;
    });
}

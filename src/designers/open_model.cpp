/*
 * Reads the rows an open dialog lists, decides which buttons a selection enables, and serves the
 * rows as a three-column text model.
 */
#include "designers/open_model.h"

#include "database/db_session.h"
#include "platform/sql.h"

namespace designers {

ModelResult<std::vector<TOpenRow>> ReadOpenRows(TDbSession& dm, const TOpenSource& source) {
    return Attempt([&] {
        std::vector<TOpenRow> rows;
        auto ds = dm.OpenRead(source.Sql);
        for (ds->First(); !ds->Eof(); ds->Next())
            rows.push_back({static_cast<int>(ds->AsInteger(0)), ds->AsString(1), ds->AsString(2), ds->AsString(3)});
        return rows;
    });
}

TOpenButtons OpenButtonsFor(bool rowSelected) { return {rowSelected, rowSelected, true}; }

// The lambdas given to the base class read rows_, which is constructed after it, so they must not
// run before construction is finished. The list shows the name before the alias, while TOpenRow
// has the alias first.
TOpenList::TOpenList(std::vector<TOpenRow> rows, QObject* parent)
    : TRowsModel({QStringLiteral("Наименование"), QStringLiteral("Алиас"), QStringLiteral("Комментарий")},
                 [this] { return int(rows_.size()); },
                 [this](int row, int column, int role) -> QVariant {
                     if (role != Qt::DisplayRole) return {};
                     const TOpenRow& r = At(row);
                     return column == 0 ? r.Name : column == 1 ? r.Alias : r.Comment;
                 },
                 parent),
      rows_(std::move(rows)) {}

}  // namespace designers

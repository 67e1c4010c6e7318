#include "designers/open_model.h"

#include "database/dmform.h"
#include "platform/sql.h"

namespace designers {

bool ReadOpenRows(TDMform& dm, const TOpenSource& source, std::vector<TOpenRow>& rows, QString& error) {
    rows.clear();
    error.clear();
    try {
        auto ds = dm.OpenRead(source.Sql);
        for (ds->First(); !ds->Eof(); ds->Next())
            rows.push_back({static_cast<int>(ds->AsInteger(0)), ds->AsString(1), ds->AsString(2), ds->AsString(3)});
    } catch (const sql::Error& e) {
        error = e.Message();
        return false;
    }
    return true;
}

TOpenButtons OpenButtonsFor(bool rowSelected) { return {rowSelected, rowSelected, true}; }

}  // namespace designers

// Lists of key and name read for the choices of the billing windows.
#include "billing/choice_lists.h"

#include "database/db_session.h"

// Walks the result once, so no rows give an empty list. The statement must return both the key
// field and `name`, because both are read from each row.
TChoices ReadChoices(TDbSession& dm, const QStringList& lines, const QString& keyField) {
    TChoices choices;
    auto ds = dm.OpenRead(lines);
    for (ds->First(); !ds->Eof(); ds->Next())
        choices.push_back({static_cast<int>(ds->AsInteger(keyField)), ds->AsString(QStringLiteral("name"))});
    return choices;
}

TChoices ReadChargedServices(TDbSession& dm) {
    return ReadChoices(dm, {QStringLiteral("select * from `services`"), QStringLiteral("where `flag_nac`=1")});
}

// Wraps the raising ReadChargedServices, so both forms share one statement and one filter.
ModelResult<TChoices> ChargedServiceChoices(TDbSession& dm) {
    return Attempt([&] { return ReadChargedServices(dm); });
}

ModelResult<TChoices> ReadMeteredServices(TDbSession& dm) {
    return Attempt([&] {
        return ReadChoices(dm, {QStringLiteral("select * from `services`"), QStringLiteral("where `flag_pu`=1")});
    });
}

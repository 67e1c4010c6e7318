// The short lists of key and name the billing windows offer as choices (the charged or metered services, the
// places of payment, the measures, the kinds of a service in the housing information system), read in the order
// the server gives them. A window fills its combo or list from them; it runs no statement itself.
#pragma once

#include "database/model_result.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDbSession;

struct TChoice {
    int Id = 0;
    QString Name;
};
using TChoices = std::vector<TChoice>;

// The rows of a statement: KeyField as the key, `name` as the text. Raises sql::Error.
TChoices ReadChoices(TDbSession& dm, const QStringList& lines, const QString& keyField = QStringLiteral("id"));

// The charged services (`flag_nac`=1; raises sql::Error) and the metered ones (`flag_pu`=1; refused with the
// server's message when they cannot be read).
TChoices ReadChargedServices(TDbSession& dm);
ModelResult<TChoices> ReadMeteredServices(TDbSession& dm);
// The charged services for a window, refused with the server's message when they cannot be read.
ModelResult<TChoices> ChargedServiceChoices(TDbSession& dm);

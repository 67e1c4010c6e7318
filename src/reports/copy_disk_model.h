// What the copy-to-disk window does apart from its widgets: the copy of one file.
#pragma once

#include "database/model_result.h"

#include <QString>

// Copies Source to Dest (an existing file of that name is replaced). Refused with the text of the failure.
ModelResult<> CopyOneFile(const QString& source, const QString& dest);

// Reader of RTF: the subset our writer produces and that office programs write for documents and templates
// (character formats, alignment, tables with merges, page breaks, pictures, page set-up).
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>

namespace richdoc {

// Replaces the text of doc by the RTF document; false (error set) when the bytes are no RTF.
bool ReadRtf(const QByteArray& rtf, Document& doc, QString* error = nullptr);

}  // namespace richdoc

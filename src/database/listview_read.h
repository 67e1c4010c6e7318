// Reading the descriptions stored in metadata rows: a list view (`forml`) and the template names of a
// report's template sheets.
#pragma once

#include "common/listview_desc.h"
#include "common/report_desc.h"

class TDbSession;

// Loads the view File/Alias and parses its texts; false (after an error box) when the view does not exist,
// the lists then holding the standard buttons only (and, for editing, the toolbar panel). A database error
// propagates as sql::Error.
bool ReadListFormInfo(TDbSession& dm, const QString& file, const QString& alias, TArrInfoGrid& columns,
                      TArrMyInterface& buttons, TArrSort& sort, TArrInfoColors& colors, TGridProps& props,
                      bool forEditing);

// The five texts of the view File/Alias as stored, with its name and caption when asked; false (nothing said) when
// the view does not exist.
bool ReadListFormRow(TDbSession& dm, const QString& file, const QString& alias, TListFormTexts& texts,
                     QString* name = nullptr, QString* caption = nullptr);

// Before the list-view designer writes its columns: a column whose reference is an enumeration table becomes
// a reference to "listings" with that enumeration's alias.
void ResolveEnumReferences(TDbSession& dm, TArrInfoGrid& columns);

// Reads the template sheets and looks their names up (TTemplates::GetTemplate of their `name`).
void ReadInfoMask(TDbSession& dm, const QStringList& lines, TInfoMask& mask);

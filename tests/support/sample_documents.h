// Documents the tests of documents share.
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// A register table at the end of the document: row r (from 0) holds "Строка <r+1>", "Иванов И.И." and the amount
// "<100+r>.50" (right-aligned). 130 rows under a heading fill three pages of A4 portrait.
QTextTable* AddRegisterRows(richdoc::Document& doc, int rows);

// The entries of the document saved in our container, by name: what it stores, without the archive's times.
QMap<QString, QByteArray> SavedEntries(const richdoc::Document& doc);

// The table registry cache: the reference and document tables of `files` (alias, name, type and up to five
// synonyms), found by alias or synonym, each with the id of its current row and one shared query. The cache lives
// as long as the session: the data module owns one and hands it to the windows and the script engine.
#pragma once

#include "platform/sql.h"

#include <QString>
#include <memory>
#include <vector>

class TDbSession;

// One table of the registry.
struct TBaseInfo {
    QString Kind;
    QString Alias;
    QString Name;
    QString Type;
    QString Synonym1, Synonym2, Synonym3, Synonym4, Synonym5;
    std::shared_ptr<sql::Query> Query;  // the table's shared query, owned by the list's owner
    bool Opened = false;
    int CurrentId = -1;
    bool Matches(const QString& lowerName) const;
};

class TTableRegistry {
public:
    explicit TTableRegistry(TDbSession& db) : db_(db) {}

    // Reads the registry anew (the cache emptied first); the index of Alias in it, or -1. WithQuery gives that
    // table a query on the connection.
    int InitDbSet(const QString& alias, bool withQuery);
    // The index of the table named by alias or synonym (any case), or -1.
    int FindTableSet(const QString& name) const;
    // The table's shared query, opened on all its rows on first use; null for an unknown table or no connection.
    sql::Query* DefTable(const QString& name);
    bool FreeDbSet();

    // The cache as read: its size and its entries by index.
    std::size_t Size() const { return list_.size(); }
    const TBaseInfo& At(std::size_t index) const { return list_.at(index); }
    // The entry of the table named by alias or synonym; null for a table not in the cache.
    const TBaseInfo* Entry(const QString& name) const;
    // The current row id of the table named by alias or synonym; Absent for a table not in the cache.
    int CurrentId(const QString& name, int absent = -1) const;
    // Sets the current row id of that table; false (nothing set) for a table not in the cache.
    bool SetCurrentId(const QString& name, int id);

private:
    TDbSession& db_;
    std::vector<TBaseInfo> list_;
};

// The table registry cache (TTableRegistry): the reference and document tables of `files`, found by alias or
// synonym, each with its current row and one shared query.
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_registry.h"

// Compares exactly, so the caller must pass the name in lower case, as FindTableSet does;
// InitDbSet has already trimmed and lowered the stored alias and synonyms.
bool TBaseInfo::Matches(const QString& lowerName) const {
    return Alias == lowerName || Synonym1 == lowerName || Synonym2 == lowerName || Synonym3 == lowerName ||
           Synonym4 == lowerName || Synonym5 == lowerName;
}

int TTableRegistry::InitDbSet(const QString& alias, bool withQuery) {
    auto ds = db_.OpenRead({QStringLiteral("select * from `files`"),
                        QStringLiteral("where lower(type)='ref' or lower(type)='doc'"), QStringLiteral("order by `id`")});
    // Cleared only after the select has opened, so an error thrown by OpenRead leaves the previous
    // list usable.
    FreeDbSet();
    int found = -1;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBaseInfo e;
        e.Alias = ds->AsString("alias").trimmed().toLower();
        e.Name = ds->AsString("name");
        e.Type = ds->AsString("type");
        const QString syn = ds->AsString("synonym");
        QString* synonyms[] = {&e.Synonym1, &e.Synonym2, &e.Synonym3, &e.Synonym4, &e.Synonym5};
        // The items are asked for from number 1: a `synonym` of "Abc, Def" gives Synonym1 "abc"
        // and Synonym2 "def".
        for (int i = 0; i < 5; ++i) *synonyms[i] = GetListItem(syn, i + 1, QStringLiteral(",")).trimmed().toLower();
        if (found < 0 && e.Alias.compare(alias, Qt::CaseInsensitive) == 0) {
            // The entry is not in the list yet, so the size before push_back is the index it will
            // get. Only the first matching alias counts.
            found = static_cast<int>(list_.size());
            if (withQuery && db_.ConnectionOk()) e.Query = std::make_shared<sql::Query>(db_.Conn());
        }
        list_.push_back(std::move(e));
    }
    return found;
}

int TTableRegistry::FindTableSet(const QString& name) const {
    const QString n = name.toLower();
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].Matches(n)) return static_cast<int>(i);
    return -1;
}

// Opens the table on first use and returns the same query afterwards. The entry owns it, so the
// pointer must not be kept across InitDbSet or FreeDbSet. Null means an unknown name or no
// connection.
sql::Query* TTableRegistry::DefTable(const QString& name) {
    const int i = FindTableSet(name);
    if (i < 0) return nullptr;
    TBaseInfo& e = list_[i];
    if (!e.Opened) {
        sql::Connection* c = db_.ConnectionOk();
        if (!c) return nullptr;
        e.Query = std::make_shared<sql::Query>(*c);
        e.Query->Add(QStringLiteral("select * from %1").arg(sql::QuoteName(e.Alias)));
        e.Query->OpenKept();
        // Set last: if OpenKept throws, the next call builds a fresh query.
        e.Opened = true;
    }
    return e.Query.get();
}

bool TTableRegistry::FreeDbSet() {
    list_.clear();  // the shared queries go with their entries
    return true;
}

const TBaseInfo* TTableRegistry::Entry(const QString& name) const {
    const int i = FindTableSet(name);
    return i < 0 ? nullptr : &list_[static_cast<std::size_t>(i)];
}

// The absent value stands for an unknown name only; a known entry returns its stored id whatever
// it is.
int TTableRegistry::CurrentId(const QString& name, int absent) const {
    const TBaseInfo* entry = Entry(name);
    return entry ? entry->CurrentId : absent;
}

bool TTableRegistry::SetCurrentId(const QString& name, int id) {
    const int i = FindTableSet(name);
    if (i < 0) return false;
    list_[static_cast<std::size_t>(i)].CurrentId = id;
    return true;
}

// The table registry cache: the reference and document tables of `files`, found by alias or synonym, each
// with its current row and one shared query.
#include "common/field_types.h"
#include "common/text_helpers.h"
#include "database/dmform.h"

bool TDMform::TBaseInfo::Matches(const QString& lowerName) const {
    return Alias == lowerName || Synonym1 == lowerName || Synonym2 == lowerName || Synonym3 == lowerName ||
           Synonym4 == lowerName || Synonym5 == lowerName;
}

int TDMform::InitDbSet(const QString& alias, bool withQuery) {
    auto ds = OpenRead({QStringLiteral("select * from `files`"),
                        QStringLiteral("where lower(type)='ref' or lower(type)='doc'"), QStringLiteral("order by `id`")});
    FreeDbSet();
    int found = -1;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBaseInfo e;
        e.Alias = ds->AsString("alias").trimmed().toLower();
        e.Name = ds->AsString("name");
        e.Type = ds->AsString("type");
        const QString syn = ds->AsString("synonym");
        QString* synonyms[] = {&e.Synonym1, &e.Synonym2, &e.Synonym3, &e.Synonym4, &e.Synonym5};
        for (int i = 0; i < 5; ++i) *synonyms[i] = GetListItem(syn, i + 1, QStringLiteral(",")).trimmed().toLower();
        if (found < 0 && e.Alias.compare(alias, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(RegistryList.size());
            if (withQuery && ConnectionOk()) e.Query = std::make_shared<sql::Query>(Conn());
        }
        RegistryList.push_back(std::move(e));
    }
    return found;
}

int TDMform::FindTableSet(const QString& name) const {
    const QString n = name.toLower();
    for (size_t i = 0; i < RegistryList.size(); ++i)
        if (RegistryList[i].Matches(n)) return static_cast<int>(i);
    return -1;
}

sql::Query* TDMform::DefTable(const QString& name) {
    const int i = FindTableSet(name);
    if (i < 0) return nullptr;
    TBaseInfo& e = RegistryList[i];
    if (!e.Opened) {
        sql::Connection* c = ConnectionOk();
        if (!c) return nullptr;
        e.Query = std::make_shared<sql::Query>(*c);
        e.Query->Add(QStringLiteral("select * from %1").arg(sql::QuoteName(e.Alias)));
        e.Query->OpenKept();
        e.Opened = true;
    }
    return e.Query.get();
}

bool TDMform::FreeDbSet() {
    RegistryList.clear();  // the shared queries go with their entries
    return true;
}

bool TDMform::OkTableName(const QString& name, bool noLists) {
    QStringList lines{QStringLiteral("select `alias` from `files`"), QStringLiteral("where lower(alias)=:name")};
    if (noLists) lines << QStringLiteral("and lower(type)<>'list'");
    auto ds = OpenRead(lines, {{QStringLiteral("name"), name.toLower()}});
    if (!ds->IsEmpty()) return true;
    return IsStandardTable(name);
}

bool TDMform::IsEnum(const QString& alias) {
    auto ds = OpenRead({QStringLiteral("select `type` from `files`"), QStringLiteral("where lower(`alias`)=:alias")},
                       {{QStringLiteral("alias"), alias.toLower()}});
    return !ds->IsEmpty() && ds->AsString("type").trimmed().toLower() == QLatin1String("list");
}

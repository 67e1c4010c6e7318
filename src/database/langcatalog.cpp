/*
 * Answers caption requests from a per-language cache and falls back to one query per unknown key.
 * A key without a row is remembered as a null string, so it is not asked for again. Preload fills
 * a language in one go and marks it complete, after which a missing key needs no query; lookups go
 * by lower-cased language and key.
 */
#include "database/langcatalog.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"

QString LangCatalog::GetLangItem(const QString& language, const QString& item, const QString& defaultText) {
    if (!defaultText.isEmpty() || item.isEmpty()) return defaultText.isEmpty() ? item : defaultText;
    QString key, suffix;
    SplitLangKey(item, key, suffix);
    // Cleared so that the last error afterwards belongs to this lookup; the early return above
    // leaves it untouched.
    dm_.ClearLastError();
    const QString lang = language.toLower();
    const QString lowKey = key.toLower();
    auto& perLang = cache_[lang];
    // For "&Name:" the cache is searched for "name", and the ":" is put back behind the caption
    // found.
    auto hit = perLang.constFind(lowKey);
    // An empty translation counts as none.
    if (hit != perLang.constEnd()) return (hit->isEmpty() ? key : *hit) + suffix;
    if (complete_.contains(lang)) return key + suffix;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `language`"),
                                QStringLiteral("where lower(`lang`)=:lang and lower(`item`)=:item"),
                                QStringLiteral("limit 1")},
                               {{QStringLiteral("lang"), lang}, {QStringLiteral("item"), lowKey}});
        if (ds->RecordCount() == 1) {
            const QString name = ds->AsString(QStringLiteral("name"));
            perLang.insert(lowKey, name);
            return (name.isEmpty() ? key : name) + suffix;
        }
        perLang.insert(lowKey, QString());
        return key + suffix;
    } catch (const sql::Error& e) {
        // Nothing is cached on failure, so the next request for the key queries again.
        ShowError(nullptr, e.Message(), true);
        dm_.SetLastError(e.Message());
        return key + suffix;
    }
}

bool LangCatalog::Preload(const QString& language) {
    const QString lang = language.toLower();
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select `item`, `name` from `language`"),
                                QStringLiteral("where lower(`lang`)=:lang")},
                               {{QStringLiteral("lang"), lang}});
        auto& perLang = cache_[lang];
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString k = ds->AsString(0).toLower();
            // Captions already cached are kept and only gaps or null entries are filled; to pick
            // up changed captions, call Clear first.
            if (!perLang.contains(k) || perLang.value(k).isNull()) perLang.insert(k, ds->AsString(1));
        }
    } catch (const sql::Error&) {
        return false;
    }
    // Marked only after the whole read, since completeness makes GetLangItem stop querying for
    // missing keys.
    complete_.insert(lang);
    return true;
}

bool LangCatalog::Answers(const QString& language, const QString& item) const {
    const QString lang = language.toLower();
    if (complete_.contains(lang)) return true;
    QString key, suffix;
    SplitLangKey(item, key, suffix);
    const auto perLang = cache_.constFind(lang);
    // A remembered "none" counts as an answer as well.
    return perLang != cache_.constEnd() && perLang->contains(key.toLower());
}

// Includes the keys remembered as having no caption.
int LangCatalog::CachedCount(const QString& language) const { return cache_.value(language.toLower()).size(); }

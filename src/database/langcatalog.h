// Captions of language keys from the `language` table, cached per language.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class TDbSession;

class LangCatalog {
public:
    explicit LangCatalog(TDbSession& dm) : dm_(dm) {}

    // A non-empty defaultText, or an empty item, is returned unchanged. Otherwise "&" is removed, the
    // trailing run of " !.:?" is kept apart as a suffix, and the key's caption in the language (or the key
    // itself when there is none) is returned followed by the suffix. A database error is shown, stored in
    // the data module's LastError(), and the key is returned.
    QString GetLangItem(const QString& language, const QString& item, const QString& defaultText = QString());
    // Reads every caption of a language in one query into the cache; keys it lacks are then answered
    // without a query. False, silently, when they cannot be read (a base without its caption table): each key
    // is then read by itself.
    bool Preload(const QString& language);
    // GetLangItem answers the item from what it read before, without the server (the language was read whole, or
    // the key was looked up already): so a caption is at hand when the connection is lost.
    bool Answers(const QString& language, const QString& item) const;
    void Clear() {
        cache_.clear();
        complete_.clear();
    }
    int CachedCount(const QString& language) const;

private:
    TDbSession& dm_;
    QHash<QString, QHash<QString, QString>> cache_;  // language -> lower-cased key -> caption (null: none)
    QSet<QString> complete_;                         // languages read whole by Preload
};

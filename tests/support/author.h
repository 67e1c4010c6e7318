// Sets one part of a session's user logged in, the rest kept: the login sets them all at once, a test often
// needs only the id or the level.
#pragma once

#include "database/db_session.h"

#include <utility>

inline void SetAuthorPart(TDbSession& session, auto change) {
    TAuthor author = session.Author();
    change(author);
    session.SetAuthor(author);
}
inline void SetAuthorId(TDbSession& s, int id) { SetAuthorPart(s, [&](TAuthor& a) { a.Id = id; }); }
inline void SetAuthorLevel(TDbSession& s, int level) { SetAuthorPart(s, [&](TAuthor& a) { a.Level = level; }); }
inline void SetAuthorName(TDbSession& s, const QString& name) { SetAuthorPart(s, [&](TAuthor& a) { a.Name = name; }); }
inline void SetAuthorRights(TDbSession& s, TArrAccess rights) {
    SetAuthorPart(s, [&](TAuthor& a) { a.Rights = std::move(rights); });
}
// The base the session names (its work folders, the dump, the base choice), host and port kept.
inline void SetDatabaseName(TDbSession& s, const QString& name) {
    s.SetConnectionIdentity(s.DatabaseHost(), s.DatabasePort(), name);
}

// Who works where: the server, port and base of the session's connection, the user logged in on it and the
// language of the user's captions. The database session (TDbSession) holds it: its connection sets the server,
// port and base, the login the user, the start-up the language.
#pragma once

#include <QString>

struct TSessionIdentity {
    QString DatabaseHost;
    int DatabasePort = 0;
    QString DatabaseName;
    int UserId = 0;
    QString LanguageCode = QStringLiteral("eng");

    // The user's captions are Russian.
    bool Russian() const { return LanguageCode.compare(QLatin1String("rus"), Qt::CaseInsensitive) == 0; }
};

// The identity of the session that set its own last (the default until one did; the one before when it ends),
// for the routines that serve no session of their own: the work folders (common/files_helpers.h) and the
// fixed captions in the user's language. Safe to read from any thread.
void PublishIdentity(const TSessionIdentity& identity);
TSessionIdentity PublishedIdentity();

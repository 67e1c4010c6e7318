#include "database/typed_sql.h"

#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/sql.h"

#include <algorithm>

namespace typedsql {

bool IsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'); }

qsizetype ClosingQuote(const QString& text, qsizetype i) {
    const QChar c = text[i];
    qsizetype j = i + 1;
    for (; j < text.size(); ++j) {
        if (c != QLatin1Char('`') && text[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (text[j] == c) {
            if (j + 1 < text.size() && text[j + 1] == c) {
                ++j;
                continue;
            }
            break;
        }
    }
    return std::min(j, text.size());
}

namespace {
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}  // namespace

QStringList SqlWords(const QString& text) {
    QStringList words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsQuote(c)) {
            const qsizetype j = ClosingQuote(text, i);
            if (c == QLatin1Char('`')) words << text.mid(i + 1, j - i - 1).replace(QStringLiteral("``"), QStringLiteral("`")).toLower();
            i = j;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < text.size() && IsWordChar(text[j])) ++j;
            words << text.mid(i, j - i).toLower();
            i = j - 1;
        }
    }
    return words;
}

TRights ReadRights(TDMform& dm) {
    TRights r;
    r.Restricted = dm.TypedTextReadOnly();
    r.Rights = dm.AuthorRights;
    auto names = [&](const QString& statement) {
        QStringList out;
        auto ds = dm.OpenRead({statement});
        for (int row = 0; row < ds->RecordCount(); ++row) out << ds->AsStringAt(row, 0).toLower();
        return out;
    };
    r.Tables = names(QStringLiteral("show tables"));
    r.Databases = names(QStringLiteral("show databases"));
    r.Database = names(QStringLiteral("select database()")).value(0);
    return r;
}

QString Refusal(const QString& text, const TRights& r, const QString& what) {
    static const QStringList kFunctions = {QStringLiteral("sleep"), QStringLiteral("benchmark"),
                                           QStringLiteral("load_file"), QStringLiteral("sys_exec"),
                                           QStringLiteral("sys_eval")};
    static const QStringList kFileWords = {QStringLiteral("outfile"), QStringLiteral("dumpfile")};
    static const QStringList kServerSchemas = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                               QStringLiteral("performance_schema"), QStringLiteral("sys")};
    const QStringList words = SqlWords(text);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (kFunctions.contains(word))
            return QStringLiteral("%1 не может вызывать функцию %2").arg(what, word.toUpper());
        if (kFileWords.contains(word))
            return QStringLiteral("%1 не может писать в файл (%2)").arg(what, word.toUpper());
        if (word == QLatin1String("load") && i + 1 < words.size() &&
            (words[i + 1] == QLatin1String("data") || words[i + 1] == QLatin1String("xml")))
            return QStringLiteral("%1 не может загружать файлы (LOAD %2)").arg(what, words[i + 1].toUpper());
        if (word != r.Database && (kServerSchemas.contains(word) || r.Databases.contains(word)))
            return QStringLiteral("%1 не может обращаться к другой базе «%2»").arg(what, word);
        if (!r.Tables.contains(word)) continue;
        const bool closed = r.Restricted && (word == QLatin1String("users") || word == QLatin1String("access"));
        if (closed || !SetAccess(r.Rights, word, true).Read)
            return QStringLiteral("%1 обращается к таблице «%2», читать которую вам нельзя").arg(what, word);
    }
    return QString();
}

double TimeLimit() {
    bool ok = false;
    const double seconds = Shell().Settings.value(QStringLiteral("report.maxstatementtime")).toDouble(&ok);
    return ok && seconds > 0 ? seconds : 60.0;
}

}  // namespace typedsql

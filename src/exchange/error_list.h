// The error list of an exchange run and its printable protocol. Entries are merged by their exact error text; an
// entry lists at most eleven objects while its count goes on.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace richdoc {
class Document;
}

namespace exchange {

struct TErrorList {
    QString Error;
    QString Action;
    QString Objects;  // joined by ", "
    int Count = 0;
};

class ErrorList {
public:
    // Adds an entry or merges into the one with the same text; the entry's index.
    int Add(const QString& error, const QString& action, const QString& objects = QString());
    const std::vector<TErrorList>& Entries() const { return entries_; }
    int Size() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<TErrorList> entries_;
};

// The "Объекты" cell of an entry: its objects followed by "... Всего <count>", empty when it has none.
QString ObjectsCell(const TErrorList& entry);

inline const QString kProtocolCaption = QStringLiteral("Протокол ошибок импорта данных в ГИС ЖКХ");

// The protocol document: caption, organisation, date and time of `now`, a table of the entries; landscape,
// read-only, the date and time in its footer.
std::unique_ptr<richdoc::Document> BuildErrorProtocol(const ErrorList& errors, const QString& orgName, double now);

}  // namespace exchange

// Index key expressions over the fields of a record: field names, text and number literals, "+" and the
// functions UPPER, DTOS, STR, LEFT and SUBSTR. The key of a record is a fixed number of bytes: character
// results are blank-padded in the table's code page, numbers and dates are 8-byte number keys, logical
// values "T" or "F".
#pragma once

#include "platform/xbase/xbase.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace xbase {

class KeyExpr {
public:
    // Reads the fields' stored bytes of the record.
    using FieldBytes = std::function<QByteArray(int field)>;

    // Throws Error(BadExpression).
    static std::unique_ptr<KeyExpr> Compile(const QString& text, const QList<Field>& fields);
    ~KeyExpr();

    char Type() const;   // C, N, D or L
    int Length() const;  // key bytes
    // The key of a record; oem tells the code page of the stored text (for UPPER).
    QByteArray Key(const FieldBytes& bytes, bool oem) const;

    struct Node;

private:
    KeyExpr() = default;
    std::unique_ptr<Node> root_;
};

}  // namespace xbase

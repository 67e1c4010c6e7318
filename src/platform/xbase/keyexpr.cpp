/*
 * Compiles the text of an index expression into a tree and computes from it the key bytes of a
 * record. Compile runs Parser, which settles the type and the text width of each node while
 * parsing, so the key length is known before a record is read. Key then walks the tree with Eval,
 * fetching field bytes through the caller's callback by field number, and encodes the result;
 * numbers and dates go through cdx::NumberKey. Errors in the expression are thrown by Bad during
 * Compile.
 */
#include "platform/xbase/keyexpr.h"

#include "platform/codepage.h"
#include "platform/xbase/cdx.h"

#include <QDate>

namespace xbase {

// The type is C for text, N for a number, D for a date or L for a logical value. len is the width
// in bytes and is set only for text; field is an index into the list given to Compile, so the
// callback of Key must number the fields the same way.
struct KeyExpr::Node {
    enum Kind { FieldRef, Text, Number, Call, Plus } kind = Text;
    char type = 'C';
    int len = 0;
    int field = -1;
    QByteArray text;
    double number = 0;
    QString name;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = KeyExpr::Node;

// Text uses s, a logical value l, and both numbers and dates n, a date as its Julian day with 0
// for an empty one.
struct Val {
    char type = 'C';
    QByteArray s;
    double n = 0;
    bool l = false;
};

[[noreturn]] void Bad(const QString& text, const QString& why) {
    throw Error(Error::BadExpression, QStringLiteral("Index expression \"%1\": %2").arg(text, why));
}

// Holds a reference to the field list, which must outlive the parser; the finished tree keeps only
// field numbers.
class Parser {
public:
    Parser(const QString& text, const QList<Field>& fields) : text_(text), fields_(fields) {}

    std::unique_ptr<Node> Parse() {
        auto node = Expr();
        Blanks();
        if (pos_ < text_.size()) Bad(text_, QStringLiteral("unexpected \"%1\"").arg(text_.mid(pos_)));
        return node;
    }

private:
    void Blanks() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    }
    bool Take(QChar c) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::unique_ptr<Node> Expr() {
        // Sums group from the left, so a date plus 1 plus 2 stays a date at each step. A number
        // plus a date is refused, as the date must come first.
        auto left = Term();
        while (Take('+')) {
            auto right = Term();
            auto plus = std::make_unique<Node>();
            plus->kind = Node::Plus;
            if (left->type == 'C' && right->type == 'C') {
                plus->type = 'C';
                plus->len = left->len + right->len;
            } else if (left->type == 'N' && right->type == 'N') {
                plus->type = 'N';
            } else if (left->type == 'D' && right->type == 'N') {
                plus->type = 'D';
            } else {
                Bad(text_, QStringLiteral("\"+\" of mismatched types"));
            }
            plus->args.push_back(std::move(left));
            plus->args.push_back(std::move(right));
            left = std::move(plus);
        }
        return left;
    }

    // Widths have to be literals, because a width computed from a record would make the key length
    // vary. A fraction is dropped: 5.9 counts as 5.
    int LiteralInt(const Node& n) {
        if (n.kind != Node::Number || n.number < 0 || n.number > 255) Bad(text_, QStringLiteral("a width must be a small number"));
        return int(n.number);
    }

    std::unique_ptr<Node> Term() {
        Blanks();
        if (pos_ >= text_.size()) Bad(text_, QStringLiteral("unexpected end"));
        auto node = std::make_unique<Node>();
        const QChar c = text_[pos_];
        if (c == '(') {
            ++pos_;
            auto inner = Expr();
            if (!Take(')')) Bad(text_, QStringLiteral("\")\" expected"));
            return inner;
        }
        if (c == '"' || c == '\'') {
            // The text runs to the next quote of the same kind, so the other kind may stand inside
            // it.
            const int end = text_.indexOf(c, pos_ + 1);
            if (end < 0) Bad(text_, QStringLiteral("unclosed text"));
            node->kind = Node::Text;
            node->text = text_.mid(pos_ + 1, end - pos_ - 1).toLatin1();
            node->type = 'C';
            node->len = int(node->text.size());
            pos_ = end + 1;
            return node;
        }
        if (c.isDigit() || c == '.') {
            int end = pos_;
            while (end < text_.size() && (text_[end].isDigit() || text_[end] == '.')) ++end;
            bool ok = false;
            node->kind = Node::Number;
            node->type = 'N';
            // The scan above accepts several points, and a text such as 1.2.3 is turned down by
            // the conversion.
            node->number = text_.mid(pos_, end - pos_).toDouble(&ok);
            if (!ok) Bad(text_, QStringLiteral("bad number"));
            pos_ = end;
            return node;
        }
        if (!(c.isLetter() || c == '_')) Bad(text_, QStringLiteral("unexpected \"%1\"").arg(c));
        int end = pos_;
        while (end < text_.size() && (text_[end].isLetterOrNumber() || text_[end] == '_')) ++end;
        const QString name = text_.mid(pos_, end - pos_).toUpper();
        pos_ = end;
        // A name is a function only when a bracket follows it, blanks allowed; otherwise it must
        // be a field.
        if (!Take('(')) {
            for (int i = 0; i < fields_.size(); ++i) {
                if (fields_[i].name.compare(name, Qt::CaseInsensitive) != 0) continue;
                const Field& f = fields_[i];
                node->kind = Node::FieldRef;
                node->field = i;
                switch (f.type) {
                case 'C': node->type = 'C'; node->len = f.len; break;
                case 'N': case 'F': case 'I': node->type = 'N'; break;
                case 'D': node->type = 'D'; break;
                case 'L': node->type = 'L'; break;
                default: Bad(text_, QStringLiteral("field %1 cannot be a key").arg(name));
                }
                return node;
            }
            Bad(text_, QStringLiteral("no field %1").arg(name));
        }
        node->kind = Node::Call;
        node->name = name;
        if (!Take(')')) {
            do node->args.push_back(Expr());
            while (Take(','));
            if (!Take(')')) Bad(text_, QStringLiteral("\")\" expected"));
        }
        const auto& a = node->args;
        // The count is tested before the first argument is looked at, so a call with empty
        // brackets is refused without touching a[0].
        auto want = [&](size_t min, size_t max, char firstType) {
            if (a.size() < min || a.size() > max || a[0]->type != firstType)
                Bad(text_, QStringLiteral("bad arguments of %1").arg(name));
        };
        if (name == QLatin1String("UPPER")) {
            want(1, 1, 'C');
            node->len = a[0]->len;
        } else if (name == QLatin1String("DTOS")) {
            want(1, 1, 'D');
            node->len = 8;
        } else if (name == QLatin1String("STR")) {
            want(1, 3, 'N');
            node->len = a.size() > 1 ? LiteralInt(*a[1]) : 10;
            // Called only for its range check; Eval reads the number of decimals from the node
            // again.
            if (a.size() > 2) LiteralInt(*a[2]);
        } else if (name == QLatin1String("LEFT")) {
            want(2, 2, 'C');
            node->len = std::min(LiteralInt(*a[1]), a[0]->len);
        } else if (name == QLatin1String("SUBSTR")) {
            want(2, 3, 'C');
            const int start = LiteralInt(*a[1]);
            if (start < 1) Bad(text_, QStringLiteral("SUBSTR starts at 1"));
            // Bytes left from the start position, which limits the width: in a text of 10 bytes,
            // start 4 leaves 7, so a requested 20 becomes 7. A start past the end leaves 0.
            const int rest = std::max(0, a[0]->len - start + 1);
            node->len = a.size() > 2 ? std::min(LiteralInt(*a[2]), rest) : rest;
        } else {
            Bad(text_, QStringLiteral("unknown function %1").arg(name));
        }
        // Each function accepted above gives text.
        node->type = 'C';
        return node;
    }

    QString text_;
    const QList<Field>& fields_;
    int pos_ = 0;
};

// A blank or impossible date gives 0, which DTOS turns back into blanks.
double Julian(const QByteArray& yyyymmdd) {
    const QDate d = QDate::fromString(QString::fromLatin1(yyyymmdd.trimmed()), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? double(d.toJulianDay()) : 0.0;
}

// Relies on the checks made by Parser: argument counts, types and literal widths are not tested
// again. oem selects the code page for UPPER.
Val Eval(const Node& n, const KeyExpr::FieldBytes& bytes, bool oem) {
    Val v;
    v.type = n.type;
    switch (n.kind) {
    case Node::Text:
        v.s = n.text;
        break;
    case Node::Number:
        v.n = n.number;
        break;
    case Node::FieldRef: {
        const QByteArray raw = bytes(n.field);
        // Only the first byte of a logical field counts: T or Y in either case is true, and the
        // rest, a blank included, is false.
        if (n.type == 'C') v.s = raw;
        else if (n.type == 'D') v.n = Julian(raw);
        else if (n.type == 'L') v.l = !raw.isEmpty() && QByteArray("TtYy").contains(raw[0]);
        else v.n = raw.trimmed().toDouble();
        break;
    }
    case Node::Plus: {
        const Val a = Eval(*n.args[0], bytes, oem);
        const Val b = Eval(*n.args[1], bytes, oem);
        // For a date plus a number this adds days to the Julian day.
        if (n.type == 'C') v.s = a.s + b.s;
        else v.n = a.n + b.n;
        break;
    }
    case Node::Call: {
        const Val a = Eval(*n.args[0], bytes, oem);
        if (n.name == QLatin1String("UPPER")) {
            // Upper case of letters beyond ASCII depends on the code page, so the bytes pass
            // through Unicode and back in the page of the table.
            v.s = oem ? codepage::ToCp866(codepage::FromCp866(a.s).toUpper())
                      : codepage::ToCp1251(codepage::FromCp1251(a.s).toUpper());
        } else if (n.name == QLatin1String("DTOS")) {
            v.s = a.n > 0 ? QDate::fromJulianDay(qint64(a.n)).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                          : QByteArray(8, ' ');
        } else if (n.name == QLatin1String("STR")) {
            const int dec = n.args.size() > 2 ? int(n.args[2]->number) : 0;
            QByteArray s = QByteArray::number(a.n, 'f', dec);
            // A number too wide for its field becomes stars: STR(x, 5, 2) gives " 3.50" for 3.5,
            // but "*****" for 123.456, whose text has 6 characters.
            v.s = s.size() > n.len ? QByteArray(n.len, '*') : s.rightJustified(n.len, ' ');
        } else if (n.name == QLatin1String("LEFT")) {
            v.s = a.s.left(n.len);
        } else {  // SUBSTR
            // Positions start at 1 in the expression and at 0 in the byte array.
            v.s = a.s.mid(qsizetype(n.args[1]->number) - 1, n.len);
        }
        break;
    }
    }
    // Text is filled with blanks or cut to the width fixed by Parser. Without this a short field
    // would shift the parts joined after it, and keys would differ in length.
    if (v.type == 'C') v.s = v.s.leftJustified(n.len, ' ', true);
    return v;
}

}  // namespace

std::unique_ptr<KeyExpr> KeyExpr::Compile(const QString& text, const QList<Field>& fields) {
    if (text.trimmed().isEmpty()) Bad(text, QStringLiteral("empty"));
    std::unique_ptr<KeyExpr> e(new KeyExpr);
    e->root_ = Parser(text, fields).Parse();
    // Only text can fail here, as the other types have fixed sizes. A width of 0, as from LEFT(x,
    // 0), is refused when it is the whole key.
    if (e->Length() < 1 || e->Length() > 240) Bad(text, QStringLiteral("key length %1").arg(e->Length()));
    return e;
}

KeyExpr::~KeyExpr() = default;

char KeyExpr::Type() const { return root_->type; }

// Must match the number of bytes Key returns: NumberKey gives 8, and a logical value is one
// letter.
int KeyExpr::Length() const {
    switch (root_->type) {
    case 'N': case 'D': return 8;
    case 'L': return 1;
    default: return root_->len;
    }
}

QByteArray KeyExpr::Key(const FieldBytes& bytes, bool oem) const {
    const Val v = Eval(*root_, bytes, oem);
    switch (root_->type) {
    case 'N': case 'D': return cdx::NumberKey(v.n);
    // F is below T in byte order, so false sorts before true.
    case 'L': return QByteArray(1, v.l ? 'T' : 'F');
    default: return v.s;
    }
}

}  // namespace xbase

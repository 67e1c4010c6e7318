// The value type of scripts, and of everything that carries script values (form and report descriptions,
// compiled code): empty, null, logical, integer (with its width), float, currency, date and text.
//
// The kinds and conversions follow the Variant rules the stored scripts were written against:
//   - to number: empty is 0, logical True is -1, a date is its day count, a text is read as a number
//     ("." or "," as the decimal separator, blanks around it allowed) or as "True"/"False"; null and any
//     other text raise EVariantError;
//   - to integer: as to number, then rounded half to even (2.5 -> 2, 3.5 -> 4), and range-checked;
//   - to logical: numbers are true when not 0, a text "True"/"False" (any case) or a number text;
//   - to text: numbers in the general decimal form of 15 significant digits ("0.1", "1E20", "1E-5"),
//     logical "True"/"False", a date "dd.mm.yyyy" followed by " h:mm:ss" when the time is not midnight,
//     empty gives ""; null raises;
//   - to date: numbers as day counts, a text "dd.mm.yyyy[ h:mm[:ss]]" or "h:mm[:ss]"; null raises.
// Decimal separator "." and the short date format "dd.mm.yyyy" are fixed; no locale is consulted.
// The operators over values (arithmetic, comparison) belong to the script interpreter.
#pragma once

#include <QString>

#include <cstdint>
#include <iosfwd>
#include <stdexcept>

enum class ValueKind : std::uint8_t { Empty, Null, Logical, Integer, Float, Currency, Date, Text };

// The width of an integer value: what a database column or a routine produced (a tiny int, a word...).
enum class IntWidth : std::uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64 };

// A value that cannot be converted to the kind asked for ("Could not convert variant of type (String) into
// type (Double)"), or that does not fit it.
class EVariantError : public std::runtime_error {
public:
    explicit EVariantError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

class Value {
public:
    Value() = default;  // empty
    Value(bool b) : kind_(ValueKind::Logical) { u_.b = b; }
    Value(int i) : kind_(ValueKind::Integer), width_(IntWidth::Int32) { u_.i = i; }
    Value(double d) : kind_(ValueKind::Float) { u_.d = d; }
    Value(const QString& s) : kind_(ValueKind::Text), text_(s) {}
    Value(QString&& s) : kind_(ValueKind::Text), text_(std::move(s)) {}
    Value(const char* utf8) : kind_(ValueKind::Text), text_(QString::fromUtf8(utf8)) {}

    // Copies touch the text only for texts: scripts copy numbers far more often than texts.
    Value(const Value& o) : kind_(o.kind_), width_(o.width_), u_(o.u_) {
        if (o.kind_ == ValueKind::Text) text_ = o.text_;
    }
    Value(Value&& o) noexcept = default;
    Value& operator=(const Value& o) {
        if (o.kind_ == ValueKind::Text) text_ = o.text_;
        else if (!text_.isNull()) text_ = QString();
        kind_ = o.kind_;
        width_ = o.width_;
        u_ = o.u_;
        return *this;
    }
    Value& operator=(Value&& o) noexcept = default;
    ~Value() = default;

    // In-place assignment of a float or a logical (the interpreter's results).
    void SetFloat(double d) {
        if (kind_ == ValueKind::Text) text_ = QString();
        kind_ = ValueKind::Float;
        u_.d = d;
    }
    void SetLogical(bool b) {
        if (kind_ == ValueKind::Text) text_ = QString();
        kind_ = ValueKind::Logical;
        u_.b = b;
    }

    static Value Null();
    static Value Logical(bool b) { return Value(b); }
    // An integer of the given width; the number is cut to that width as a cast would.
    static Value Integer(std::int64_t i, IntWidth width = IntWidth::Int32);
    static Value Float(double d) { return Value(d); }
    // Currency keeps four decimals exactly: Currency(12345) is 1.2345; FromCurrency rounds to 4 decimals.
    static Value Currency(std::int64_t tenThousandths);
    static Value FromCurrency(double amount);
    static Value Date(double dateTime);
    static Value Text(const QString& s) { return Value(s); }

    ValueKind Kind() const { return kind_; }
    IntWidth Width() const { return width_; }
    bool IsEmpty() const { return kind_ == ValueKind::Empty; }
    bool IsNull() const { return kind_ == ValueKind::Null; }
    bool IsNumeric() const {
        return kind_ == ValueKind::Integer || kind_ == ValueKind::Float || kind_ == ValueKind::Currency;
    }

    // The stored payload, without conversion (meaningful for the matching kind only).
    bool RawLogical() const { return u_.b; }
    std::int64_t RawInteger() const { return u_.i; }
    double RawFloat() const { return u_.d; }  // Float and Date
    std::int64_t RawCurrency() const { return u_.i; }
    const QString& RawText() const { return text_; }

    // Conversions (see the header comment); they throw EVariantError.
    double ToNumber() const;
    std::int32_t ToInteger() const;
    std::int64_t ToInt64() const;
    bool ToLogical() const;
    QString ToText() const;
    double ToDate() const;

    // The name of the kind as the error messages give it: "Empty", "Null", "Boolean", "Integer", "Double"...
    QString TypeName() const;

    // Identity: same kind, width and payload (no conversion; 1 and 1.0 differ). The comparison operators of
    // scripts are the interpreter's.
    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    double NumberAs(const char* target) const;
    std::int64_t IntegerAs(const char* target) const;

    ValueKind kind_ = ValueKind::Empty;
    IntWidth width_ = IntWidth::Int32;
    union {
        bool b;
        std::int64_t i;
        double d;
    } u_{.i = 0};
    QString text_;
};

// The type letter of a value: "N" for numbers of every signed width, byte, word and currency, "L" logical,
// "C" text, "D" date, "U" for every other kind (empty, null, long word).
QString VariantTypeLetter(const Value& value);

// Number and date texts, shared by the conversions above and by the compiler's literals.
// The general decimal text of a number: 15 significant digits, "." separator, exponent form "1E20" or
// "1.5E-7" when the number needs more than 15 integer digits or is below 0.0001; "NAN", "INF", "-INF".
QString GeneralFloatText(double value);
// A currency amount (ten-thousandths) as text: "12.5", "-3", "0.0001".
QString CurrencyToText(std::int64_t tenThousandths);
// "dd.mm.yyyy", followed by " h:mm:ss" unless the time is exactly midnight.
QString DateTimeToText(double value);
// Reads a number: optional blanks, sign, digits with one "." or "," and an optional exponent. False when the
// text is no number or the number is out of range.
bool TextToNumber(const QString& text, double& value);
// Reads a date in the short date form "d.m.yyyy" (blanks allowed around the parts; a year of one or two
// digits falls in the hundred years that begin 50 years before the current year; "d.m" takes the current year).
bool TextToDate(const QString& text, double& value);
// Reads a date, a date followed by a time "h:mm[:ss[.zzz]]", or a time alone.
bool TextToDateTime(const QString& text, double& value);

void PrintTo(const Value& value, std::ostream* os);

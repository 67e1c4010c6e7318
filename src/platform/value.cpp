/*
 * Builds the tagged values of scripts, converts them between kinds, and reads and writes their
 * texts. ToNumber, ToInt64 and ToInteger share NumberAs, the last two through IntegerAs, which
 * rounds and checks the range; ToLogical, ToText and ToDate choose by kind themselves. In these
 * conversions a kind or text that cannot be converted leaves the switch by break and reaches the
 * throw at the end. Number texts are rewritten for the standard parser, while date and time texts
 * are walked by a Scanner; the readers write their result only on success.
 */
#include "platform/value.h"

#include "platform/tdatetime.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace {

QString CastMessage(const Value& v, const char* target) {
    return QStringLiteral("Could not convert variant of type (%1) into type (%2)")
        .arg(v.TypeName(), QLatin1String(target));
}

QString OverflowMessage(const Value& v, const char* target) {
    return QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
        .arg(v.TypeName(), QLatin1String(target));
}

// Only the space counts as a blank for numbers and dates, so a tab makes them unreadable;
// BooleanText trims tabs and line ends as well.
bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

// The text "True" or "False" in any letter case, blanks around it allowed.
int BooleanText(const QString& text) {
    // Three answers: 1, 0, or -1 for a text that is neither. Callers must test for >= 0 first, as
    // -1 would count as true.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return 1;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
    return -1;
}

// Scanning helpers of the date and time readers: blanks are skipped before every number and separator.
struct Scanner {
    // A reference, not a copy: the text must outlive the scanner. pos only moves forward, so a
    // second attempt at the same text needs a new Scanner, as in TextToDateTime.
    const QString& s;
    int pos = 0;

    void Blanks() {
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
    }
    bool AtEnd() const { return pos >= s.size(); }
    // Up to the fourth digit (or on while the number stays 0, so leading zeros do not count).
    bool Number(int& value, int& digits) {
        Blanks();
        int i = pos;
        int n = 0;
        // The n < 1000 test keeps the number at 9999 or less, so it cannot overflow; a fifth digit
        // stays unread and makes the caller fail, as in "1.2.20245".
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9') && n < 1000) {
            n = n * 10 + (s[i].unicode() - '0');
            ++i;
        }
        if (i == pos) return false;
        // Leading zeros count here, which lets ScanDate tell "24", a short year, from "0024", the
        // year 24.
        digits = i - pos;
        pos = i;
        value = n;
        return true;
    }
    bool Char(QChar c) {
        Blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

// A second dot must be followed by a year, so "5.3" is read but "5.3." is refused. Text behind the
// date is left for the caller to judge.
bool ScanDate(Scanner& sc, double& value) {
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(sc.Number(n1, l1) && sc.Char(QLatin1Char('.')) && sc.Number(n2, l2))) return false;
    const int currentYear = QDate::currentDate().year();
    int year;
    if (sc.Char(QLatin1Char('.'))) {
        if (!sc.Number(n3, l3)) return false;
        year = n3;
        if (l3 <= 2) {
            // With 2024 as the current year base is 1974: 80 becomes 1980, while 30 becomes 1930,
            // lies before base and moves to 2030.
            const int base = currentYear - 50;
            year += base / 100 * 100;
            if (year < base) year += 100;
        }
    } else {
        year = currentYear;
    }
    if (!tdt::IsValidDate(year, n2, n1)) return false;
    value = tdt::EncodeDate(year, n2, n1);
    return true;
}

bool ScanTime(Scanner& sc, double& value) {
    int h = 0, m = 0, s = 0, ms = 0, len = 0;
    if (!(sc.Number(h, len) && sc.Char(QLatin1Char(':')) && sc.Number(m, len))) return false;
    if (sc.Char(QLatin1Char(':'))) {
        if (!sc.Number(s, len)) return false;
        // The digits after the dot are a count of milliseconds, not a decimal fraction: ".5" is 5
        // ms and ".500" is 500 ms.
        if (sc.Char(QLatin1Char('.'))) {
            if (!sc.Number(ms, len)) return false;
        }
    }
    if (h > 23 || m > 59 || s > 59 || ms > 999) return false;
    value = tdt::EncodeTime(h, m, s, ms);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- construction

Value Value::Null() {
    Value v;
    v.kind_ = ValueKind::Null;
    return v;
}

Value Value::Integer(std::int64_t i, IntWidth width) {
    Value v;
    v.kind_ = ValueKind::Integer;
    v.width_ = width;
    // The cast cuts the number to its width and the 64-bit field takes it widened again, so code
    // reading u_.i need not look at width_: 300 as UInt8 is kept as 44, -1 as UInt32 as
    // 4294967295.
    switch (width) {
    case IntWidth::Int8: v.u_.i = static_cast<std::int8_t>(i); break;
    case IntWidth::UInt8: v.u_.i = static_cast<std::uint8_t>(i); break;
    case IntWidth::Int16: v.u_.i = static_cast<std::int16_t>(i); break;
    case IntWidth::UInt16: v.u_.i = static_cast<std::uint16_t>(i); break;
    case IntWidth::Int32: v.u_.i = static_cast<std::int32_t>(i); break;
    case IntWidth::UInt32: v.u_.i = static_cast<std::uint32_t>(i); break;
    case IntWidth::Int64: v.u_.i = i; break;
    }
    return v;
}

Value Value::Currency(std::int64_t tenThousandths) {
    Value v;
    v.kind_ = ValueKind::Currency;
    v.u_.i = tenThousandths;
    return v;
}

Value Value::FromCurrency(double amount) {
    const double scaled = std::nearbyint(amount * 10000.0);
    // A negated comparison, so that NaN, for which every comparison is false, is refused too. The
    // limit lies a little under 2^63, so the cast below fits.
    if (!(std::fabs(scaled) < 9.2e18)) throw EVariantError(OverflowMessage(Value(amount), "Currency"));
    return Currency(static_cast<std::int64_t>(scaled));
}

Value Value::Date(double dateTime) {
    Value v;
    v.kind_ = ValueKind::Date;
    v.u_.d = dateTime;
    return v;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case ValueKind::Empty:
    case ValueKind::Null: return true;
    case ValueKind::Logical: return a.u_.b == b.u_.b;
    case ValueKind::Integer: return a.width_ == b.width_ && a.u_.i == b.u_.i;
    case ValueKind::Currency: return a.u_.i == b.u_.i;
    case ValueKind::Float:
    case ValueKind::Date: return a.u_.d == b.u_.d;
    case ValueKind::Text: return a.text_ == b.text_;
    }
    return false;
}

QString Value::TypeName() const {
    switch (kind_) {
    case ValueKind::Empty: return QStringLiteral("Empty");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Logical: return QStringLiteral("Boolean");
    case ValueKind::Integer:
        switch (width_) {
        case IntWidth::Int8: return QStringLiteral("ShortInt");
        case IntWidth::UInt8: return QStringLiteral("Byte");
        case IntWidth::Int16: return QStringLiteral("Smallint");
        case IntWidth::UInt16: return QStringLiteral("Word");
        case IntWidth::Int32: return QStringLiteral("Integer");
        case IntWidth::UInt32: return QStringLiteral("LongWord");
        case IntWidth::Int64: return QStringLiteral("Int64");
        }
        break;
    case ValueKind::Float: return QStringLiteral("Double");
    case ValueKind::Currency: return QStringLiteral("Currency");
    case ValueKind::Date: return QStringLiteral("Date");
    case ValueKind::Text: return QStringLiteral("String");
    }
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------------------------------------- conversions

double Value::ToNumber() const { return NumberAs("Double"); }

// target is only the type name for the message: a failed ToInteger reports "Integer" although the
// value is computed here as a double.
double Value::NumberAs(const char* target) const {
    switch (kind_) {
    case ValueKind::Empty: return 0.0;
    case ValueKind::Null: break;
    case ValueKind::Logical: return u_.b ? -1.0 : 0.0;
    case ValueKind::Integer: return static_cast<double>(u_.i);
    case ValueKind::Currency: return static_cast<double>(u_.i) / 10000.0;
    case ValueKind::Float:
    case ValueKind::Date: return u_.d;
    case ValueKind::Text: {
        double d = 0;
        if (TextToNumber(text_, d)) return d;
        const int b = BooleanText(text_);
        if (b >= 0) return b ? -1.0 : 0.0;
        break;
    }
    }
    throw EVariantError(CastMessage(*this, target));
}

std::int64_t Value::IntegerAs(const char* target) const {
    // Integers skip the double, which holds only 53 bits exactly: 9007199254740993 would come back
    // as 9007199254740992.
    if (kind_ == ValueKind::Integer) return u_.i;
    const double d = std::nearbyint(NumberAs(target));  // the default rounding mode: halves to the even neighbour
    // 2^63 itself is excluded because the largest int64 is one less, while -2^63 still fits. The
    // negated form also catches NaN.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw EVariantError(OverflowMessage(*this, target));
    return static_cast<std::int64_t>(d);
}

std::int64_t Value::ToInt64() const { return IntegerAs("Int64"); }

std::int32_t Value::ToInteger() const {
    // The range is checked after rounding: 2147483647.4 passes as 2147483647, but 2147483647.5
    // rounds to 2147483648 and overflows.
    const std::int64_t i = IntegerAs("Integer");
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        throw EVariantError(OverflowMessage(*this, "Integer"));
    return static_cast<std::int32_t>(i);
}

bool Value::ToLogical() const {
    switch (kind_) {
    case ValueKind::Empty: return false;
    case ValueKind::Null: break;
    case ValueKind::Logical: return u_.b;
    case ValueKind::Integer:
    case ValueKind::Currency: return u_.i != 0;
    case ValueKind::Float:
    case ValueKind::Date: return u_.d != 0.0;
    case ValueKind::Text: {
        const int b = BooleanText(text_);
        if (b >= 0) return b == 1;
        double d = 0;
        if (TextToNumber(text_, d)) return d != 0.0;
        break;
    }
    }
    throw EVariantError(CastMessage(*this, "Boolean"));
}

QString Value::ToText() const {
    switch (kind_) {
    case ValueKind::Empty: return QString();
    case ValueKind::Null: break;
    case ValueKind::Logical: return u_.b ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer: return QString::number(u_.i);
    case ValueKind::Float: return GeneralFloatText(u_.d);
    case ValueKind::Currency: return CurrencyToText(u_.i);
    case ValueKind::Date: return DateTimeToText(u_.d);
    case ValueKind::Text: return text_;
    }
    throw EVariantError(CastMessage(*this, "String"));
}

double Value::ToDate() const {
    switch (kind_) {
    case ValueKind::Empty: return 0.0;
    case ValueKind::Null: break;
    case ValueKind::Logical: return u_.b ? -1.0 : 0.0;
    case ValueKind::Integer: return static_cast<double>(u_.i);
    case ValueKind::Currency: return static_cast<double>(u_.i) / 10000.0;
    case ValueKind::Float:
    case ValueKind::Date: return u_.d;
    // Unlike NumberAs, this reads a text only as a date or time: the texts "45000" and "True"
    // raise here, although the number 45000 converts.
    case ValueKind::Text: {
        double d = 0;
        if (TextToDateTime(text_, d)) return d;
        break;
    }
    }
    throw EVariantError(CastMessage(*this, "Date"));
}

QString VariantTypeLetter(const Value& value) {
    switch (value.Kind()) {
    case ValueKind::Logical: return QStringLiteral("L");
    case ValueKind::Integer:
        return value.Width() == IntWidth::UInt32 ? QStringLiteral("U") : QStringLiteral("N");
    case ValueKind::Float:
    case ValueKind::Currency: return QStringLiteral("N");
    case ValueKind::Date: return QStringLiteral("D");
    case ValueKind::Text: return QStringLiteral("C");
    case ValueKind::Empty:
    case ValueKind::Null: break;
    }
    return QStringLiteral("U");
}

// ---------------------------------------------------------------------------------------------- texts

QString GeneralFloatText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches -0.0, which compares equal to 0 and would otherwise print with a sign.
    if (value == 0.0) return QStringLiteral("0");
    char buf[64];
    // 14 digits after the point make 15 significant ones. Rounding happens here, before the
    // exponent is read, so 9.999999999999999 arrives as 1.00000000000000e+01 and prints as "10".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);  // [-]d.dddddddddddddde[+-]xx
    const bool negative = sci[0] == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // The exponent is the power of ten of the first digit. From 15 up, or below -4, the exponent
    // form is used: 0.000012 gives "1.2E-5", while 1E14 is still written out with its 15 digits.
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        // For 1234.5 the digits are "12345" and the exponent 3, so four digits go before the
        // point; 1200 has the digits "12" and gets its two zeros back.
        const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + '.' + digits.substr(intLen);
        }
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1(out.c_str());
}

QString CurrencyToText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negated as an unsigned number, since the lowest int64 has no positive counterpart and
    // negating it as signed would overflow.
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                     : static_cast<std::uint64_t>(tenThousandths);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(a / 10000);
    // Padded to four places before the zeros at the end are cut: a remainder of 5 is "0005", while
    // 5000 becomes "5". A whole amount leaves nothing and gets no point.
    QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    if (!frac.isEmpty()) out += QLatin1Char('.') + frac;
    return out;
}

QString DateTimeToText(double value) {
    int y, m, d, h, mi, s, ms;
    tdt::DecodeDate(value, y, m, d);
    tdt::DecodeTime(value, h, mi, s, ms);
    QString out = QStringLiteral("%1.%2.%3")
                      .arg(d, 2, 10, QLatin1Char('0'))
                      .arg(m, 2, 10, QLatin1Char('0'))
                      .arg(y, 4, 10, QLatin1Char('0'));
    // Milliseconds are dropped and do not count: half a second past midnight gives the date alone.
    // The hour has no leading zero, unlike minutes and seconds.
    if (h != 0 || mi != 0 || s != 0)
        out += QStringLiteral(" %1:%2:%3").arg(h).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return out;
}

bool TextToNumber(const QString& text, double& value) {
    // The text rewritten for std::from_chars, which accepts no blanks, no leading plus and no
    // comma: " +1,5 " becomes "1.5".
    std::string buf;
    int i = 0;
    const int n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    int end = n;
    while (end > i && IsBlank(text[end - 1])) --end;
    if (i >= end) return false;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
        if (text[i] == QLatin1Char('-')) buf += '-';
        ++i;
    }
    int mantissaDigits = 0;
    // A second separator ends the digit loop, and the rest then fails the test for the end, so
    // "1.234,5" is no number.
    bool separator = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            buf += static_cast<char>(c.unicode());
            ++mantissaDigits;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator) {
            buf += '.';
            separator = true;
        } else {
            break;
        }
    }
    // One digit on either side of the separator is enough: ".5" and "5." pass, "." and "-" do not.
    if (mantissaDigits == 0) return false;
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        buf += 'e';
        ++i;
        if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            buf += static_cast<char>(text[i].unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++expDigits)
            buf += static_cast<char>(text[i].unicode());
        if (expDigits == 0) return false;
    }
    if (i != end) return false;
    double d = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), d);
    // A number too large for a double, such as "1e999", is refused rather than read as infinity.
    if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(d)) return false;
    value = d;
    return true;
}

bool TextToDate(const QString& text, double& value) {
    Scanner sc{text};
    double d = 0;
    if (!ScanDate(sc, d)) return false;
    sc.Blanks();
    if (!sc.AtEnd()) return false;
    value = d;
    return true;
}

bool TextToDateTime(const QString& text, double& value) {
    Scanner sc{text};
    double date = 0, time = 0;
    if (ScanDate(sc, date)) {
        sc.Blanks();
        if (!sc.AtEnd()) {
            if (!ScanTime(sc, time)) return false;
            sc.Blanks();
            if (!sc.AtEnd()) return false;
        }
        // As in IncMonth, the time is subtracted for days before 30.12.1899, so that the fraction
        // points away from zero.
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    Scanner st{text};
    if (!ScanTime(st, time)) return false;
    st.Blanks();
    if (!st.AtEnd()) return false;
    value = time;
    return true;
}

// Null is written separately because ToText raises for it. Texts are taken unconverted and quoted,
// so an empty text and blanks at the ends stay visible.
void PrintTo(const Value& value, std::ostream* os) {
    *os << value.TypeName().toStdString() << '(';
    if (value.IsNull()) {
        *os << "null";
    } else if (value.Kind() == ValueKind::Text) {
        *os << '"' << value.RawText().toStdString() << '"';
    } else {
        *os << value.ToText().toStdString();
    }
    *os << ')';
}

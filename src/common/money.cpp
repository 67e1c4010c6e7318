// Money in whole kopecks: the typed and the server's texts read exactly, the texts of amounts written, and the
// one conversion from a double.
#include "common/money.h"

#include "common/convert_error.h"
#include "common/numbers.h"
#include "common/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 9223372036854775807 kopecks, that is 92233720368547758 rubles and 07 kopecks.
constexpr qint64 kMaxKopecks = std::numeric_limits<qint64>::max();

bool IsAscii(char c) { return c >= '0' && c <= '9'; }

// The digits of a non-negative amount's magnitude: whole rubles and the kopecks 0..99.
struct Parts {
    bool negative = false;
    quint64 rubles = 0;
    quint64 cents = 0;
};
Parts Split(qint64 kopecks) {
    const bool negative = kopecks < 0;
    // The sign is removed in unsigned arithmetic, because negating the smallest qint64 as a signed
    // number would overflow. The sign travels separately: -5 kopecks is 0 rubles and 5 cents, and
    // a zero ruble part could not carry it.
    const quint64 a = negative ? 0 - static_cast<quint64>(kopecks) : static_cast<quint64>(kopecks);
    return {negative, a / 100, a % 100};
}

QString TwoDigits(quint64 cents) {
    QString s;
    s += QChar(u'0' + static_cast<char16_t>(cents / 10));
    s += QChar(u'0' + static_cast<char16_t>(cents % 10));
    return s;
}

// Whole * 100 + Cents with the sign, or nothing beyond the kopeck range.
std::optional<Money> Assemble(bool negative, quint64 whole, quint64 cents) {
    // Checked before the multiplication so that whole * 100 cannot wrap. The second check is for
    // the last ruble alone: 92233720368547758 passes with 07 kopecks and fails with 08.
    if (whole > static_cast<quint64>(kMaxKopecks / 100)) return std::nullopt;
    const quint64 total = whole * 100 + cents;
    if (total > static_cast<quint64>(kMaxKopecks)) return std::nullopt;
    const qint64 k = static_cast<qint64>(total);
    return Money(negative ? -k : k);
}

// Each word in these tables starts with its own space, so pieces can simply be appended;
// WholeNumberWords trims the leading one.
const char16_t* const kHundreds[10] = {u"", u" сто", u" двести", u" триста", u" четыреста", u" пятьсот",
                                       u" шестьсот", u" семьсот", u" восемьсот", u" девятьсот"};
const char16_t* const kTens[10] = {u"", u"", u" двадцать", u" тридцать", u" сорок", u" пятьдесят",
                                   u" шестьдесят", u" семьдесят", u" восемьдесят", u" девяносто"};
// Entries 1 and 2 are empty because their words depend on the gender of the group name;
// TripleInWords supplies them. Entries 10 to 19 are reached as 10 + last digit.
const char16_t* const kUnits[20] = {u"", u"", u"", u" три", u" четыре", u" пять", u" шесть", u" семь",
                                    u" восемь", u" девять", u" десять", u" одиннадцать", u" двенадцать",
                                    u" тринадцать", u" четырнадцать", u" пятнадцать", u" шестнадцать",
                                    u" семнадцать", u" восемнадцать", u" девятнадцать"};
const char16_t* const kGroups[7] = {u"", u" тысяч", u" миллион", u" миллиард", u" триллион", u" квадриллион",
                                    u" квинтиллион"};

// Endings by the last digits of a number: 11-14 and 0, 5-9 the third form, 1 the first, 2-4 the second.
int NounForm(qint64 n) {
    if (n < 0) n = -n;
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // The teens must be tested before the last digit: 112 ends in 2 but takes the third form,
    // while 122 takes the second.
    if (lastTwo >= 11 && lastTwo <= 14) return 2;
    if (last == 1) return 0;
    if (last >= 2 && last <= 4) return 1;
    return 2;
}

}  // namespace

// ---- from and to doubles

Money Money::FromDouble(double rubles) {
    const double k = RoundValue(2, rubles) * 100.0;  // EConvertError for infinities and not-a-number
    // The bound is strict because 2^63 itself no longer fits a qint64.
    if (!(std::fabs(k) < 0x1p63)) throw EConvertError(QStringLiteral("%1 is beyond the range of an amount").arg(rubles));
    // The product can lie a hair off the whole number, since 1.01 has no exact double; rounding to
    // the nearest integer restores 101.
    return Money(std::llround(k));
}

// ---- texts read

std::optional<Money> Money::Parse(const QString& typed) {
    QString text;
    for (QChar ch : typed)
        if (ch != u' ' && ch != QChar(0x00A0)) text += ch;
    // A text of blanks only also reads as 0, while a lone sign goes on and is refused for having
    // no digit.
    if (text.isEmpty()) return Money();
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    quint64 whole = 0;
    qsizetype digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + static_cast<quint64>(text[i].digitValue());
        // Testing after every digit keeps the accumulator from wrapping, however long the text is.
        if (whole > static_cast<quint64>(kMaxKopecks / 100)) return std::nullopt;
    }
    quint64 cents = 0;
    qsizetype decimals = 0;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        for (++i; i < text.size() && text[i].isDigit(); ++i, ++decimals) {
            // A third typed decimal is refused, whereas FromDecimal rounds it.
            if (decimals == 2) return std::nullopt;
            cents = cents * 10 + static_cast<quint64>(text[i].digitValue());
        }
    }
    // Stopping short of the end means a stray character. Counting both digit runs together accepts
    // "5." and ".5" but refuses a lone point.
    if (i != text.size() || digits + decimals == 0) return std::nullopt;
    // In "1,5" the cents were read as 5 and mean 50.
    if (decimals == 1) cents *= 10;
    return Assemble(negative, whole, cents);
}

std::optional<Money> Money::FromDecimal(QByteArrayView text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text[0] == '-';
    if (negative) ++i;
    quint64 whole = 0;
    qsizetype digits = 0;
    for (; i < n && IsAscii(text[i]); ++i, ++digits) {
        whole = whole * 10 + static_cast<quint64>(text[i] - '0');
        if (whole > static_cast<quint64>(kMaxKopecks / 100)) return std::nullopt;
    }
    quint64 cents = 0;
    qsizetype places = 0;
    bool up = false;
    if (i < n && text[i] == '.') {
        for (++i; i < n && IsAscii(text[i]); ++i, ++places) {
            // Places after the third are only consumed: 0.00499 gives 0, because its third place
            // is 4.
            if (places < 2) cents = cents * 10 + static_cast<quint64>(text[i] - '0');
            else if (places == 2) up = text[i] >= '5';  // half away from zero: the third place decides
        }
    }
    if (i != n || digits + places == 0) return std::nullopt;
    for (qsizetype p = places; p < 2; ++p) cents *= 10;
    // The carry may reach the rubles: 1.995 reads as 99 cents plus one, giving 2 rubles. It works
    // on the magnitude, so -1.995 becomes -2. Assemble checks the range again after the carry.
    if (up && ++cents == 100) {
        cents = 0;
        ++whole;
    }
    return Assemble(negative, whole, cents);
}

std::optional<Money> Money::FromNumberText(QByteArrayView text) {
    // The exact reading goes first, so a plain decimal within range never passes through a double.
    if (const std::optional<Money> exact = FromDecimal(text)) return exact;
    bool ok = false;
    const double amount = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount)) return std::nullopt;
    // A finite number beyond the kopeck range makes this throw EConvertError rather than return
    // nothing.
    return FromDouble(amount);
}

Money Money::FromServerText(QByteArrayView text) { return FromNumberText(text).value_or(Money()); }

// ---- texts written

QString Money::DecimalText() const {
    const Parts p = Split(kopecks_);
    QString text = QString::number(p.rubles);
    // Whole rubles get no point. The tens digit is written even when it is 0, so 5 kopecks become
    // "0.05", while a final 0 is dropped.
    if (p.cents != 0) {
        text += u'.';
        text += QChar(u'0' + static_cast<char16_t>(p.cents / 10));
        if (p.cents % 10 != 0) text += QChar(u'0' + static_cast<char16_t>(p.cents % 10));
    }
    return p.negative ? u'-' + text : text;
}

QString Money::FixedText() const {
    const Parts p = Split(kopecks_);
    const QString text = QString::number(p.rubles) + u'.' + TwoDigits(p.cents);
    return p.negative ? u'-' + text : text;
}

QString Money::GroupedText() const {
    const Parts p = Split(kopecks_);
    const QString digits = QString::number(p.rubles);
    QString grouped;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        // Counts the digits still to come: in "1234567" separators precede the 2 (six left) and
        // the 5 (three left).
        if (k > 0 && (digits.size() - k) % 3 == 0) grouped += kThousandSeparator;
        grouped += digits[k];
    }
    grouped += u'.' + TwoDigits(p.cents);
    return p.negative ? u'-' + grouped : grouped;
}

QString Money::Words() const {
    const Parts p = Split(kopecks_);
    const QString words = AmountDigitsInWords(QString::number(p.rubles), TwoDigits(p.cents), false);
    if (!p.negative) return words;
    // AmountDigitsInWords has already raised the first letter, so it is lowered again behind the
    // minus word.
    return QStringLiteral("Минус ") + words.left(1).toLower() + words.mid(1);
}

// ---- amounts in words

QString WholeNumberWords(const QString& digits) {
    QString words;
    const qsizetype n = digits.size();
    // Rounded up, so a short leading group counts too: "1234567" has three groups, the first being
    // just "1".
    const int groups = static_cast<int>((n + 2) / 3);
    for (int g = groups - 1; g >= 0; --g) {
        const qsizetype end = n - 3 * g;  // one past the group's last digit
        const qsizetype begin = std::max<qsizetype>(0, end - 3);
        words += TripleInWords(digits.mid(begin, end - begin).toInt(), g);
    }
    words = TrimText(words);
    // Zero groups add no words at all, so a number made only of zeros ends up empty here.
    return words.isEmpty() ? QStringLiteral("ноль") : words;
}

QString TripleInWords(int triple, int group) {
    triple = std::clamp(triple, 0, 999);
    const int h = triple / 100;
    const int t = triple / 10 % 10;
    const int u = triple % 10;
    QString s = QString::fromUtf16(kHundreds[h]);
    // A zero group also drops its name, so 1000005 says nothing about thousands.
    if (triple == 0) return s;
    // Beyond the seven names of kGroups the number words stand alone, without a group name.
    const bool named = group >= 0 && group <= 6;
    const QString name = named ? QString::fromUtf16(kGroups[group]) : QString();
    if (t == 1) {
        s += QString::fromUtf16(kUnits[10 + u]) + name;
        // Ten to nineteen take the third form: "двенадцать миллионов". The stem "тысяч" already is
        // that form and needs no ending.
        if (named && group >= 2) s += QStringLiteral("ов");
        return s;
    }
    s += QString::fromUtf16(kTens[t]);
    // Thousands are feminine in Russian, the other groups masculine: "одна тысяча" but "один
    // миллион".
    if (u == 1) {
        s += group == 1 ? QStringLiteral(" одна") : QStringLiteral(" один");
    } else if (u == 2) {
        s += group == 1 ? QStringLiteral(" две") : QStringLiteral(" два");
    } else {
        s += QString::fromUtf16(kUnits[u]);
    }
    s += name;
    if (!named) return s;
    // The ending follows the last digit: 2 gives "две тысячи" and "два миллиона". A last digit of
    // 0 lands in the final branch, as in "сто миллионов".
    if (u == 1) {
        if (group == 1) s += QStringLiteral("а");
    } else if (u >= 2 && u <= 4) {
        if (group == 1) s += QStringLiteral("и");
        if (group >= 2) s += QStringLiteral("а");
    } else if (group >= 2) {
        s += QStringLiteral("ов");
    }
    return s;
}

QString RubleNoun(qint64 n) {
    static const char16_t* const endings[3] = {u"ь", u"я", u"ей"};
    return QStringLiteral("рубл") + QString::fromUtf16(endings[NounForm(n)]);
}

QString KopeckNoun(qint64 n) {
    static const char16_t* const endings[3] = {u"ейка", u"ейки", u"еек"};
    return QStringLiteral("коп") + QString::fromUtf16(endings[NounForm(n)]);
}

QString AmountDigitsInWords(const QString& rubles, const QString& kopecks, bool withKopecks) {
    QString words = WholeNumberWords(rubles);
    // Two digits are enough to choose the noun form, and taking only them avoids overflow on a
    // long ruble text.
    words += u' ' + RubleNoun(rubles.right(2).toLongLong());
    const int k = kopecks.toInt();
    if (k != 0 || withKopecks) words += u' ' + kopecks + u' ' + KopeckNoun(k);
    words = TrimText(words);
    if (!words.isEmpty()) words[0] = UpperChar(words[0]);
    return words;
}

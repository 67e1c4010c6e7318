/*
 * Reads and edits delimited list texts and handles letters, case, code pages, escaping and simple
 * checks, with no state kept between calls. GetListItem, SetListItem and InsertListItem share
 * ScanItem, which walks the trimmed text and reports an item and its 0-based place; edits then go
 * through StrReplaceAt, which takes 1-based positions. The record functions work on two levels,
 * cutting records at ";" and fields at ",", and most of them take CountChar as loop bound, so a
 * record without its closing ";" is not visited. The case, check, code page and transliteration
 * functions rest on the same few letter tests.
 */
#include "common/text_helpers.h"

#include "common/numbers.h"
#include "platform/codepage.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "platform/value.h"

#include <algorithm>

namespace {

// In Unicode А..Я is directly followed by а..я, 32 letters each, so one range test covers both
// cases and a case change is a shift by 32. Ё and ё lie outside that run and need their own test
// wherever letters are handled.
constexpr char16_t kCapitalA = u'А';   // U+0410
constexpr char16_t kCapitalYa = u'Я';  // U+042F
constexpr char16_t kSmallA = u'а';     // U+0430
constexpr char16_t kSmallYa = u'я';    // U+044F
constexpr char16_t kCapitalYo = u'Ё';  // U+0401
constexpr char16_t kSmallYo = u'ё';    // U+0451

// Limited to 0-9 on purpose of the callers' needs: the collected digits are handed to StrToInt,
// while QChar::isDigit would also accept the decimal digits of other scripts.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsLatinLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsRussianLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= kCapitalA && u <= kSmallYa) || u == kCapitalYo || u == kSmallYo;
}
// A plain code comparison, narrower than QString::trimmed: a no-break space (U+00A0) is not
// removed.
bool IsTrimmable(QChar c) { return c.unicode() <= u' '; }

// The one character of a delimiter text; false when it is not exactly one character.
bool DelimChar(const QString& delim, QChar& c) {
    if (delim.size() != 1) return false;
    c = delim[0];
    return true;
}

// Reads the Index-th item of an already trimmed text: the collected characters and the 0-based position
// of the first one (-1 when the item has none).
struct ScannedItem {
    // Collected without delimiters and trimmed at the end of the scan, so its size can be smaller
    // than the stretch the item takes up in the text.
    QString text;
    qsizetype first = -1;
};

// The counter holds the number of the item being read and rises at each delimiter; the loop ends
// once it passes the index. For "a;b;c;" and index 2 it becomes 2 at i = 1, "b" is taken at i = 2
// (first = 2), and the delimiter at i = 3 ends the scan. Without a valid delimiter the counter
// stays 1, so item 1 is the whole text. An index below 1 never enters the loop and leaves first at
// -1.
ScannedItem ScanItem(const QString& trimmed, int index, const QString& delim) {
    ScannedItem item;
    QChar d;
    const bool hasDelim = DelimChar(delim, d);
    int counter = 1;
    for (qsizetype i = 0; i < trimmed.size() && counter <= index; ++i) {
        const QChar c = trimmed[i];
        if (hasDelim && c == d) {
            ++counter;
        } else if (counter == index) {
            if (item.first < 0) item.first = i;
            item.text += c;
        }
    }
    item.text = TrimText(item.text);
    return item;
}

// Latin spelling of the capital Russian letters А..Я.
const char* const kTranslit[32] = {"A", "B",  "V", "G",  "D",  "E",  "Zh", "Z", "I", "Y", "K",
                                   "L", "M",  "N", "O",  "P",  "R",  "S",  "T", "U", "F", "Ch",
                                   "Z", "Ch", "Sh", "Ch", "",  "Y",  "",   "E", "Yu", "Ya"};

}  // namespace

// ---- Letters, trimming and case ----

bool IsAlphaChar(QChar c) { return IsLatinLetter(c) || IsRussianLetter(c); }

bool IsUpperChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= kCapitalA && u <= kCapitalYa) || u == kCapitalYo;
}

bool IsLowerChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= kSmallA && u <= kSmallYa) || u == kSmallYo;
}

// Works by code distance: я (U+044F) minus 32 is Я (U+042F). A letter outside Latin and Russian,
// such as é, comes back unchanged, so texts differing only in the case of such a letter stay
// different after UpperText or LowerText.
QChar UpperChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return QChar(u - 32);
    if (u >= kSmallA && u <= kSmallYa) return QChar(u - 32);
    if (u == kSmallYo) return QChar(kCapitalYo);
    return c;
}

QChar LowerChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return QChar(u + 32);
    if (u >= kCapitalA && u <= kCapitalYa) return QChar(u + 32);
    if (u == kCapitalYo) return QChar(kSmallYo);
    return c;
}

QString UpperText(const QString& text) {
    QString s = text;
    for (QChar& c : s) c = UpperChar(c);
    return s;
}

QString LowerText(const QString& text) {
    QString s = text;
    for (QChar& c : s) c = LowerChar(c);
    return s;
}

// The second loop stops at b, so for a text of blanks only both ends meet and the result is empty.
QString TrimText(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsTrimmable(text[b])) ++b;
    while (e > b && IsTrimmable(text[e - 1])) --e;
    return text.mid(b, e - b);
}

QString TrimLeftText(const QString& text) {
    qsizetype b = 0;
    while (b < text.size() && IsTrimmable(text[b])) ++b;
    return text.mid(b);
}

QString TrimRightText(const QString& text) {
    qsizetype e = text.size();
    while (e > 0 && IsTrimmable(text[e - 1])) --e;
    return text.left(e);
}

bool IsBlank(const QString& text) {
    // all_of is true for an empty range, which is what makes an empty text count as blank.
    return std::all_of(text.begin(), text.end(), IsTrimmable);
}

// ---- List items ----

QString GetListItem(const QString& text, int index, const QString& delim) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return QString();
    return ScanItem(t, index, delim).text;
}

QString SetListItem(const QString& text, const QString& newText, int index, const QString& delim) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return QString();
    // The scan must run on the same trimmed copy that is edited below, because item.first is an
    // index into that copy.
    const ScannedItem item = ScanItem(t, index, delim);
    if (item.first < 0) return t;
    // Removal takes one character more, the delimiter behind the item. For "a;b;c;" and item 2,
    // first = 2 and len = 2, so positions 3 and 4 go and "a;c;" is left. A replacement keeps the
    // old delimiter, so the new text must not bring its own.
    const auto len = static_cast<int>(item.text.size()) + (newText.isEmpty() ? 1 : 0);
    return StrReplaceAt(t, static_cast<int>(item.first) + 1, len, newText);
}

QString InsertListItem(const QString& text, const QString& newText, int index, const QString& delim) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return newText;
    // Fewer delimiters than the index means that no closed item has this number, so the new text
    // goes to the end. With "a;b;", index 3 appends, while index 2 inserts at position 3, in front
    // of "b".
    if (CountChar(delim, t) < index) return t + newText;
    const ScannedItem item = ScanItem(t, index, delim);
    if (item.first < 0) return t;
    return StrReplaceAt(t, static_cast<int>(item.first) + 1, 0, newText);
}

// The delimiter comes first here, unlike in the other list functions. Only closed items are
// counted: "a;b;c" gives 2 although GetListItem can still read item 3, so a loop up to this count
// leaves out an unclosed last item.
int CountChar(const QString& ch, const QString& text) {
    QChar c;
    if (!DelimChar(ch, c)) return 0;
    return static_cast<int>(TrimText(text).count(c));
}

int ListItemIndex(const QString& text, const QString& item, const QString& delim) {
    QChar d;
    if (!DelimChar(delim, d)) return 0;
    const QString t = TrimText(text);
    int number = 0;
    QString current;
    for (QChar c : t) {
        // The comparison happens only when a delimiter closes the item, so text after the last
        // delimiter is never tested.
        if (c == d) {
            ++number;
            if (current == item) return number;
            current.clear();
        } else {
            current += c;
        }
    }
    return 0;
}

int VariantListIndex(const Value& value, const QString& list, const QString& delim) {
    // The type letter picks the form of the text to look for. The list's items arrive trimmed from
    // GetListItem, so a C value with blanks at its ends matches none of them.
    const QString letter = VariantTypeLetter(value);
    QString text;
    if (letter == QStringLiteral("N")) {
        text = QString::number(value.ToInt64());
    } else if (letter == QStringLiteral("C")) {
        text = value.RawText();
    } else if (letter == QStringLiteral("D")) {
        int y = 0;
        int m = 0;
        int d = 0;
        tdt::DecodeDate(value.ToDate(), y, m, d);
        // Zero-filled to fixed widths because the comparison is by text: the 5th of March 2024
        // must be written "05.03.2024" in the list to be found.
        text = QStringLiteral("%1.%2.%3").arg(d, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(y, 4, 10, QChar(u'0'));
    } else if (letter == QStringLiteral("L")) {
        text = BoolToDigit(value.RawLogical());
    } else {
        return 0;
    }
    const int count = CountChar(delim, list);
    for (int i = 1; i <= count; ++i) {
        if (GetListItem(list, i, delim) == text) return i;
    }
    return 0;
}

int IndexOfText(const QString& text, const QStringList& values) { return static_cast<int>(values.indexOf(text)); }

int IndexOfInt(int value, const QList<int>& values) { return static_cast<int>(values.indexOf(value)); }

// ---- Keyed sums and records ----

QString AddKeyedSum(const QString& text, int key, double value) {
    const QString semi = QStringLiteral(";");
    const QString comma = QStringLiteral(",");
    const int count = CountChar(semi, text);
    for (int i = 1; i <= count; ++i) {
        const QString record = GetListItem(text, i, semi);
        const QString keyText = GetListItem(record, 1, comma);
        if (TextToInt(keyText) != key) continue;
        const QString sumText = GetListItem(record, 2, comma);
        // The record starts one place after the (i - 1)-th ";". In "1,10.5;2,3;" the first ";" is
        // at position 7, so record 2 starts at 8 and its 3 characters "2,3" are replaced, with the
        // closing ";" left standing.
        const int start = (i == 1 ? 0 : PosNth(semi, text, i - 1)) + 1;
        const double sum = RoundValue(2, value + RoundValue(2, TextToFloat(sumText)));
        return StrReplaceAt(text, start, static_cast<int>(record.size()), keyText + comma + FloatToStr(sum));
    }
    return text + QString::number(key) + comma + FloatToStr(value) + semi;
}

QString MergeKeyedSums(const QString& text, const QString& pairs) {
    const QString semi = QStringLiteral(";");
    const QString comma = QStringLiteral(",");
    QString result = text;
    const int count = CountChar(semi, pairs);
    for (int i = 1; i <= count; ++i) {
        const QString record = GetListItem(pairs, i, semi);
        // Each result is the input of the next step, so a key that occurs twice in the pairs is
        // added twice to the same record.
        result = AddKeyedSum(result, TextToInt(GetListItem(record, 1, comma)),
                             RoundValue(2, TextToFloat(GetListItem(record, 2, comma))));
    }
    return result;
}

QString ExcludeKeys(const QString& text, const QList<int>& keys) {
    const QString semi = QStringLiteral(";");
    QString result;
    const int count = CountChar(semi, text);
    for (int i = 1; i <= count; ++i) {
        const QString record = GetListItem(text, i, semi);
        // An unreadable key counts as 0, so listing 0 among the keys also drops the records
        // without a numeric key.
        const int key = StrToIntDef(GetListItem(record, 1, QStringLiteral(",")), 0);
        if (!keys.contains(key)) result += record + semi;
    }
    return result;
}

// Moves records one by one from rest to result, then appends what remains. For "1,a;2,b;3,c;" and
// keys "3,1", the first pass takes "3,c;", the second "1,a;", and the remaining "2,b;" follows. A
// key listed once moves only its first record; further records with the same key stay in rest.
QString ReorderByKeys(const QString& text, const QString& keys) {
    if (keys.isEmpty()) return text;
    const QString semi = QStringLiteral(";");
    const QString comma = QStringLiteral(",");
    // CountChar counts delimiters, so without the added comma the last key would be left out.
    const QString keyList = keys.endsWith(u',') ? keys : keys + comma;
    const int records = CountChar(semi, text);
    QString rest = text;
    QString result;
    const int keyCount = CountChar(comma, keyList);
    for (int k = 1; k <= keyCount; ++k) {
        const QString key = GetListItem(keyList, k, comma);
        // Reading past the end of the shrunken rest gives an empty record whose key is empty too;
        // an empty key would match it and add a lone ";". The same skip makes the fixed bound of
        // the inner loop harmless.
        if (key.isEmpty()) continue;
        for (int j = 1; j <= records; ++j) {
            const QString record = GetListItem(rest, j, semi);
            if (GetListItem(record, 1, comma) == key) {
                result += record + semi;
                rest = SetListItem(rest, QString(), j, semi);
                break;
            }
        }
    }
    return result + rest;
}

QString ItemsToColumns(const QString& text, const QString& columns) {
    if (IsBlank(text)) return QString();
    const QString comma = QStringLiteral(",");
    QStringList names;
    const int count = CountChar(comma, columns);
    // The column list needs a comma after its last name as well, since only closed items are
    // counted.
    for (int i = 1; i <= count; ++i) names << LowerText(GetListItem(columns, i, comma));

    // Declared outside the loop and not reset after a record, which is how a value carries over to
    // later records that omit its key.
    TInfoItem item;
    QString key;
    QString value;
    bool inValue = false;
    bool inQuotes = false;
    QString result;
    // One pass over the characters: text goes to key until the first ":" or "=", then to value,
    // where further such signs are kept as content. Quotes are dropped but protect "," and ";"
    // between them. With columns "org,sum," the record 'service=1,org=2,sum="3";' gives "2,3;".
    for (QChar c : text) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (!inValue && (c == u':' || c == u'=')) {
            inValue = true;
            continue;
        }
        if (inQuotes || (c != u',' && c != u';')) {
            (inValue ? value : key) += c;
            continue;
        }
        // A "," or ";" outside quotes ends a pair.
        const QString k = LowerText(TrimText(key));
        const QString v = LowerText(TrimText(value));
        if (k == QStringLiteral("service")) item.Service = v;
        else if (k == QStringLiteral("org")) item.Org = v;
        else if (k == QStringLiteral("sum")) item.Sum = v;
        key.clear();
        value.clear();
        inValue = false;
        // A comma only stores the pair; the ";" writes the row, so a last record without it
        // produces no output.
        if (c != u';') continue;
        for (int i = 0; i < names.size(); ++i) {
            const QString end = i == names.size() - 1 ? QStringLiteral(";") : comma;
            if (names[i] == QStringLiteral("service")) result += item.Service + end;
            else if (names[i] == QStringLiteral("org")) result += item.Org + end;
            else if (names[i] == QStringLiteral("sum")) result += item.Sum + end;
        }
    }
    return result;
}

int LookupPairValue(int key, const QString& text) {
    QString k;
    QString v;
    bool inValue = false;
    for (QChar c : TrimText(text)) {
        if (IsAsciiDigit(c)) {
            (inValue ? v : k) += c;
        } else if (c == u',') {
            inValue = true;
        } else if (c == u';') {
            const int pairKey = k.isEmpty() ? 0 : StrToInt(k);
            const int pairValue = v.isEmpty() ? 0 : StrToInt(v);
            // Pairs are tried in order and 999 matches every key, so it serves as the default and
            // hides all pairs behind it: in "1,5;999,7;" key 1 gives 5 and key 3 gives 7.
            if (pairKey == key || pairKey == 999) return pairValue;
            k.clear();
            v.clear();
            inValue = false;
        }
    }
    return 0;
}

bool InNumberRanges(int value, const QString& text) {
    if (IsBlank(text)) return false;
    QString low;
    QString high;
    int dashes = 0;
    // The added comma closes the last number or range, since the test runs only at a comma.
    for (QChar c : TrimText(text) + u',') {
        if (IsAsciiDigit(c)) {
            (dashes > 0 ? high : low) += c;
        } else if (c == u'-') {
            ++dashes;
        } else if (c == u',') {
            const int from = low.isEmpty() ? 0 : StrToInt(low);
            // One dash makes a range, otherwise the upper bound equals the lower: "9" tests 9 to
            // 9, "3-6" tests 3 to 6. A missing bound reads as 0, so "-6" covers 0 to 6.
            const int to = dashes == 1 ? (high.isEmpty() ? 0 : StrToInt(high)) : from;
            if (value >= from && value <= to) return true;
            low.clear();
            high.clear();
            dashes = 0;
        }
    }
    return false;
}

void SumOrgInsertLists(const QString& text, QString& fields, QString& values) {
    const QString semi = QStringLiteral(";");
    const QString comma = QStringLiteral(",");
    fields.clear();
    values.clear();
    const int count = CountChar(semi, text);
    for (int i = 1; i <= count; ++i) {
        const QString record = GetListItem(text, i, semi);
        const QString n = GetListItem(record, 1, comma);
        // The commas sit on opposite sides in the two lists: "1,10,5;" gives "`sum1`,`org1`," and
        // ",10,5". The caller therefore has to put a further column after the fields and its value
        // before the values, in step with that order.
        fields += QStringLiteral("`sum") + n + QStringLiteral("`,`org") + n + QStringLiteral("`,");
        values += comma + GetListItem(record, 2, comma) + comma + GetListItem(record, 3, comma);
    }
}

QString SumOrgUpdateList(const QString& text) {
    const QString semi = QStringLiteral(";");
    const QString comma = QStringLiteral(",");
    QString result;
    const int count = CountChar(semi, text);
    for (int i = 1; i <= count; ++i) {
        const QString record = GetListItem(text, i, semi);
        const QString n = GetListItem(record, 1, comma);
        result += QStringLiteral("`sum") + n + QStringLiteral("`=") + GetListItem(record, 2, comma) +
                  QStringLiteral(",`org") + n + QStringLiteral("`=") + GetListItem(record, 3, comma) + comma;
    }
    return result;
}

// ---- Replacement, padding and positions ----

QString StrReplaceAt(const QString& text, int pos, int len, const QString& newText) {
    // head counts the kept characters in front, tail is the 0-based start of the kept rest. For
    // "abcde", position 2 and length 3 they are 1 and 4, so "X" gives "aXe". Both are held within
    // the text, so a position past the end appends. Widening pos first keeps pos + len from
    // overflowing int.
    const qsizetype head = std::max(0, pos - 1);
    const qsizetype tail = std::max<qsizetype>(0, qsizetype(pos) + len - 1);
    return text.left(head) + newText + text.mid(std::min(tail, text.size()));
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText, int maxCount) {
    if (oldText.isEmpty()) return text;
    if (maxCount <= 0) maxCount = 100;
    QString s = text;
    // Because the search restarts at the beginning, replaced text can match again: two blanks
    // replaced by one shrink a longer run down to a single blank. When the new text contains the
    // old one, only maxCount ends the loop.
    for (int i = 0; i < maxCount; ++i) {
        const qsizetype p = s.indexOf(oldText);
        if (p < 0) break;
        s.replace(p, oldText.size(), newText);
    }
    return s;
}

QString TranslateChars(const QString& text, const QString& fromChars, const QString& toChars) {
    QString s;
    for (QChar c : text) {
        // indexOf finds the first place, so a character repeated in fromChars follows its first
        // entry. With "ab" and "x", the text "abc" becomes "xc".
        const qsizetype p = fromChars.indexOf(c);
        if (p < 0) s += c;
        else if (p < toChars.size()) s += toChars[p];
    }
    return s;
}

QString PadLeft(const QString& text, int len, QChar ch) { return text.rightJustified(len, ch); }

QString PadRight(const QString& text, int len, QChar ch) { return text.leftJustified(len, ch); }

QString PadCenter(const QString& text, int len, QChar ch) {
    const auto n = len - static_cast<int>(text.size());
    if (n <= 0) return text;
    // An odd remainder puts the extra character on the right: "ab" padded to 5 gets one in front
    // and two behind.
    return QString(n / 2, ch) + text + QString(n - n / 2, ch);
}

int PosNth(const QString& sub, const QString& text, int n) {
    if (n <= 0 || sub.isEmpty() || text.size() < sub.size()) return 0;
    qsizetype from = 0;
    for (int found = 0;;) {
        const qsizetype p = text.indexOf(sub, from);
        if (p < 0) return 0;
        if (++found == n) return static_cast<int>(p) + 1;
        // Moves on by one character instead of the length of sub, which lets occurrences overlap:
        // the second "aa" in "aaa" is at position 2.
        from = p + 1;
    }
}

int PosNthBack(const QString& sub, const QString& text, int n) {
    if (n <= 0 || sub.isEmpty() || text.size() < sub.size()) return 0;
    int found = 0;
    for (qsizetype p = text.size() - sub.size(); p >= 0; --p) {
        // found rises only when the piece matches, as && skips the increment otherwise.
        if (QStringView(text).mid(p, sub.size()) == sub && ++found == n) return static_cast<int>(p) + 1;
    }
    return 0;
}

// The guard matters for negative counts, for which QString::left returns the whole text.
QString StrLeft(const QString& text, int count) { return count <= 0 ? QString() : text.left(count); }

QString StrRight(const QString& text, int count) { return count <= 0 ? QString() : text.right(count); }

QString RepeatText(const QString& text, int count) { return count <= 0 ? QString() : text.repeated(count); }

// ---- Escaping ----

QString EscapeSQL(const QString& text) {
    if (IsBlank(text)) return QString();
    return sql::EscapeText(text);
}

QString EscapeDumpText(const QString& text) { return sql::EscapeText(text, sql::ControlChars::KeepTabs); }

QString SafeFileName(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        if (QStringView(u"\"'*/:<>?\\|").contains(c)) c = u' ';
    }
    return IsBlank(s) ? QStringLiteral("DefaultName") : s;
}

// ---- Checks ----

bool IsIdentifier(const QString& text) {
    if (IsBlank(text)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsLatinLetter(c) && !(i > 0 && (c == u'_' || IsAsciiDigit(c)))) return false;
    }
    return true;
}

bool IsNameText(const QString& text, QChar extraChar) {
    if (IsBlank(text)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsAlphaChar(c) && !(i > 0 && (c == u'_' || c == extraChar || IsAsciiDigit(c)))) return false;
    }
    return true;
}

bool IsAliasText(const QString& text) {
    if (IsBlank(text)) return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return IsAlphaChar(c) || IsAsciiDigit(c) || c == u'-' || c == u'_'; });
}

bool IsDigitsText(const QString& text) {
    if (text.isEmpty()) return false;
    // A dash is accepted anywhere, so "1-2" and "-" pass; use IsIntText to learn whether a text
    // converts to a number.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return IsAsciiDigit(c) || c == u'-'; });
}

bool IsIntText(const QString& text) {
    qint32 v = 0;
    return TryStrToInt(text, v);
}

// The word is compared as given and must be in upper case. "repl all" with "REPLACE" takes "REPL"
// as first word, has the 4 letters needed and equals the first 4 of the word. A leading blank
// makes the first word empty and the answer false.
bool IsKeywordAbbrev(const QString& text, const QString& word) {
    const QString upper = UpperText(text);
    const qsizetype blank = upper.indexOf(u' ');
    if (blank < 0) return false;
    const QString first = upper.left(blank);
    return first.size() >= 4 && first == word.left(first.size());
}

bool IsNumberedName(const QString& text, const QString& prefix) {
    // The equality test is needed because IsDigitsText is false for the empty rest that a bare
    // prefix leaves.
    return text == prefix || (text.startsWith(prefix) && IsDigitsText(text.mid(prefix.size())));
}

// ---- Splitting ----

QString LeadingDigitsPart(const QString& text, int part) {
    const QString t = TrimText(text);
    qsizetype n = 0;
    while (n < t.size() && IsAsciiDigit(t[n])) ++n;
    return part == 1 ? t.left(n) : t.mid(n);
}

void SplitNumberSuffix(const QString& text, TNumber& rec) {
    // Cleared before anything else, so a blank text or a failed conversion leaves no values of an
    // earlier call in rec.
    rec = TNumber();
    if (IsBlank(text)) return;
    const QString digits = LeadingDigitsPart(text, 1);
    if (!digits.isEmpty()) rec.Number = StrToInt(digits);
    rec.Suffix = UpperText(TrimText(LeadingDigitsPart(text, 2)));
}

QString StripLeadingZeros(const QString& text) {
    const QString t = TrimText(text);
    // A text of zeros only becomes empty, not "0".
    qsizetype n = 0;
    while (n < t.size() && t[n] == u'0') ++n;
    return t.mid(n);
}

QString NumericChars(const QString& text) {
    QString s;
    for (QChar c : TrimText(text)) {
        if (IsAsciiDigit(c) || c == u'+' || c == u',' || c == u'-' || c == u'.') s += c;
    }
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// ---- Case and code pages ----

QString ChangeCase(const QString& text, int mode) {
    switch (mode) {
    case 1: return UpperText(TrimText(text));
    case 2: return LowerText(TrimText(text));
    case 3: return ProperCase(text);
    default: return TrimText(text);
    }
}

QString ProperCase(const QString& text) {
    QString s = TrimText(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Editing in place is possible because a case change never touches the blank that is
        // looked up at i - 1. Only a blank starts a new word, so the letter after a hyphen becomes
        // lower case.
        s[i] = (i == 0 || s[i - 1] == u' ') ? UpperChar(s[i]) : LowerChar(s[i]);
    }
    return s;
}

QString DosToWin(const QString& text) {
    if (IsBlank(text)) return QString();
    QString s = text;
    for (QChar& c : s) {
        // Example: Ђ is byte 0x80 in cp1251, and 0x80 in cp866 is А, so Ђ becomes А. Characters
        // whose byte is no Russian letter in cp866 stay. Apply it only once: а, already correct,
        // has byte 0xE0 and would turn into р.
        const int byte = codepage::Cp1251Code(c);
        if (byte < 0) continue;
        const QChar letter = codepage::Cp866Char(static_cast<unsigned char>(byte));
        if (IsRussianLetter(letter)) c = letter;
    }
    return s;
}

QString WinToDos(const QString& text) {
    if (IsBlank(text)) return QString();
    QString s = text;
    for (QChar& c : s) {
        if (IsRussianLetter(c)) c = codepage::Cp1251Char(static_cast<unsigned char>(codepage::Cp866Code(c)));
    }
    return s;
}

QString TranslitText(const QString& text) {
    QString s;
    for (QChar c : text) {
        if (c == u' ') {
            s += u'_';
        } else if (c == u'"' || c == u'\'') {
            continue;
        } else if (IsRussianLetter(c)) {
            const QChar upper = UpperChar(c);
            // Ё is tested first because it lies outside А..Я and would index past the table. The
            // hard and soft signs map to an empty text and vanish. Several letters share a
            // spelling (Х, Ч and Щ are all "Ch"), so the result cannot be turned back.
            const QString latin = upper == QChar(kCapitalYo)
                                      ? QStringLiteral("Ye")
                                      : QString::fromLatin1(kTranslit[upper.unicode() - kCapitalA]);
            s += IsLowerChar(c) ? latin.toLower() : latin;
        } else {
            s += c;
        }
    }
    return s;
}

// ---- Booleans ----

bool IsYes(const QString& text) {
    // The text is not trimmed, so "Y" with a blank beside it counts as no.
    const QString u = UpperText(text);
    return u == QStringLiteral("Y") || u == QStringLiteral("YES") || u == QStringLiteral("TRUE") ||
           u == QStringLiteral("1");
}

QString BoolToYN(bool value, bool yesNo) {
    if (yesNo) return value ? QStringLiteral("y") : QStringLiteral("n");
    return value ? QStringLiteral("X") : QString();
}

QString BoolToYesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

int BoolToInt(bool value) { return value ? 1 : 0; }

QString BoolToDigit(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

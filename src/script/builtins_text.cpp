// Built-ins: texts and code pages.
//
// Texts are QString in memory; every character is one of the Windows-1251 code page (a character outside it is
// written as "?" when the text leaves the program). Positions are 1-based. Letter tests and case changes follow
// the code page's alphabet: Latin, А-Я, а-я, Ё and ё.
//
// Texts in another encoding. The code-page conversions produce texts whose bytes belong to another encoding:
// ANSITOOEM gives the DOS (cp866) bytes of a text, ANSITOUTF8 its UTF-8 bytes. Such a text is held as the
// characters those bytes stand for in Windows-1251, one character per byte, so that writing it out through the
// Windows-1251 codec (a file, a field) gives exactly the bytes of the other encoding, and reading such bytes in
// through the same codec gives the text the reverse conversion expects. Every one of the 256 bytes has a
// character of its own (byte 0x98 is U+0098), so no byte is lost on the way. The reverse conversions read the
// bytes back the same way. A character that has no code in the target page becomes "?".
#include "script/builtins.h"

#include "common/numbers.h"
#include "common/text_helpers.h"
#include "platform/codepage.h"
#include <algorithm>
#include <cmath>

namespace {

// Texts longer than this end the run instead of exhausting memory (SPACE(1E9), REPLICATE with a huge count).
constexpr qint64 kMaxTextLength = 64 * 1024 * 1024;

void CheckLength(qint64 length) {
    if (length > kMaxTextLength) throw EScriptError(QStringLiteral("Недостаточно памяти"));
}

QString RepeatChecked(const QString& text, int count) {
    if (count <= 0 || text.isEmpty()) return QString();
    CheckLength(qint64(text.size()) * count);
    return text.repeated(count);
}

// The optional one-character delimiter of the list functions: "," when the call leaves it out.
QString DelimArg(const TCall& c, int k) { return c.Has(k) ? c.C(k) : QStringLiteral(","); }

// The code of a character in Windows-1251; "?" for one the page lacks.
int AnsiCode(QChar ch) {
    const int code = codepage::Cp1251Code(ch);
    return code < 0 ? '?' : code;
}

// ---- Cutting, padding and changing texts ----

// SUBSTR(s, from [, n]): n characters from position from; n = 0 up to the end; "" for from <= 0 or n < 0.
QString SubText(const QString& s, int from, int n) {
    if (from <= 0 || n < 0 || from > s.size()) return QString();
    return n == 0 ? s.mid(from - 1) : s.mid(from - 1, n);
}

Value Left(TCall& c) { return StrLeft(c.C(0), c.I(1)); }
Value Right(TCall& c) { return StrRight(c.C(0), c.I(1)); }
Value Substr(TCall& c) { return SubText(c.C(0), c.I(1), c.I(2)); }

Value Stuff(TCall& c) {
    const QString s = c.C(0);
    const int start = std::max(1, c.I(1));
    const int n = c.I(2);
    const QString r = c.C(3);
    // The rest of s from position start + n; a position before the text takes all of it.
    const qint64 restFrom = qint64(start) + n;
    const QString rest = restFrom <= 1 ? s : s.mid(std::min<qint64>(restFrom - 1, s.size()));
    return s.left(start - 1) + r + rest;
}

enum class PadSide { Center, Left, Right };

// PADC/PADL/PADR(s, n [, c]): s cut to its first n characters, or filled with c (" " when left out) to n.
QString Pad(const TCall& c, PadSide side) {
    const QString s = c.C(0);
    const int n = c.I(1);
    if (s.size() >= n) return SubText(s, 1, n);
    CheckLength(n);
    const QString fill = c.Has(2) ? c.C(2) : QStringLiteral(" ");
    const int missing = n - static_cast<int>(s.size());
    switch (side) {
    case PadSide::Left: return RepeatChecked(fill, missing) + s;
    case PadSide::Right: return s + RepeatChecked(fill, missing);
    case PadSide::Center: break;
    }
    return RepeatChecked(fill, missing / 2) + s + RepeatChecked(fill, missing - missing / 2);
}

Value Padc(TCall& c) { return Pad(c, PadSide::Center); }
Value Padl(TCall& c) { return Pad(c, PadSide::Left); }
Value Padr(TCall& c) { return Pad(c, PadSide::Right); }

Value Replicate(TCall& c) { return RepeatChecked(c.C(0), c.I(1)); }

Value Space(TCall& c) {
    const int n = c.I(0);
    if (n <= 0) return QString();
    CheckLength(n);
    return QString(n, QChar(u' '));
}

Value AllTrim(TCall& c) { return TrimText(c.C(0)); }
Value LTrim(TCall& c) { return TrimLeftText(c.C(0)); }
Value RTrim(TCall& c) { return TrimRightText(c.C(0)); }
Value Upper(TCall& c) { return UpperText(c.C(0)); }
Value Lower(TCall& c) { return LowerText(c.C(0)); }

// Each character after a space (and the first one) upper case, the others lower case; nothing is trimmed.
Value Proper(TCall& c) {
    QString s = c.C(0);
    for (qsizetype i = 0; i < s.size(); ++i) {
        s[i] = (i == 0 || s[i - 1] == u' ') ? UpperChar(s[i]) : LowerChar(s[i]);
    }
    return s;
}

// A character found in from whose place lies beyond the end of to is dropped.
Value ChrTran(TCall& c) { return TranslateChars(c.C(0), c.C(1), c.C(2)); }

// STRTRAN(s, find [, repl [, start [, count]]]): find replaced by repl at most count times (100 when count
// <= 0), each search starting again at the beginning; the start position is accepted and not read. The same
// loop as ReplaceAll, with the text's growth bounded (a repl that holds find grows it on every pass).
Value StrTran(TCall& c) {
    QString s = c.C(0);
    const QString find = c.C(1);
    const QString repl = c.Has(2) ? c.C(2) : QString();
    int count = c.I(4);
    if (find.isEmpty()) return s;
    if (count <= 0) count = 100;
    for (int i = 0; i < count; ++i) {
        const qsizetype p = s.indexOf(find);
        if (p < 0) break;
        s.replace(p, find.size(), repl);
        CheckLength(s.size());
    }
    return s;
}

// FILLSIMBOL("ab c") is ".a.b. c.": c first, then each character followed by c, blanks as they are.
Value FillSimbol(TCall& c) {
    const QString s = c.C(0);
    if (s.isEmpty()) return QString();
    const QString fill = c.Has(1) ? c.C(1) : QStringLiteral(".");
    CheckLength(qint64(s.size()) * (fill.size() + 1) + fill.size());
    QString out = fill;
    for (QChar ch : s) {
        out += ch;
        if (ch != u' ') out += fill;
    }
    return out;
}

Value Chr(TCall& c) {
    return QString(codepage::Cp1251Char(static_cast<unsigned char>(static_cast<unsigned>(c.I(0)) & 0xFFu)));
}

// ---- Searching and measuring ----

Value Len(TCall& c) { return static_cast<int>(c.C(0).size()); }

Value Asc(TCall& c) {
    const QString s = c.C(0);
    return s.isEmpty() ? 0 : AnsiCode(s[0]);
}

// The n-th match from the left; the last match when there are fewer or n <= 0; 0 when none.
int AtPosition(const QString& sub, const QString& s, int n) {
    if (sub.size() > s.size()) return 0;
    int count = 0;
    int last = 0;
    for (qsizetype p = 0; p + sub.size() <= s.size(); ++p) {
        if (QStringView(s).mid(p, sub.size()) != sub) continue;
        last = static_cast<int>(p) + 1;
        if (++count == n) return last;
    }
    return last;
}

// The n-th match from the right (the first from the right when n is 0); the leftmost when there are fewer.
int RatPosition(const QString& sub, const QString& s, int n) {
    if (sub.size() > s.size()) return 0;
    const int wanted = n == 0 ? 1 : n;
    int count = 0;
    int leftmost = 0;
    for (qsizetype p = s.size() - sub.size(); p >= 0; --p) {
        if (QStringView(s).mid(p, sub.size()) != sub) continue;
        leftmost = static_cast<int>(p) + 1;
        if (++count == wanted) return leftmost;
    }
    return leftmost;
}

// AT reads its third argument only when the call passes exactly three.
int AtCount(const TCall& c) { return c.Count == 3 ? c.I(2) : 0; }

Value At(TCall& c) { return AtPosition(c.C(0), c.C(1), AtCount(c)); }
Value Atc(TCall& c) { return AtPosition(UpperText(c.C(0)), UpperText(c.C(1)), AtCount(c)); }
Value Rat(TCall& c) { return RatPosition(c.C(0), c.C(1), c.I(2)); }

// Non-overlapping occurrences counted from the left.
Value Occurs(TCall& c) {
    const QString sub = c.C(0);
    const QString s = c.C(1);
    if (sub.isEmpty() || s.isEmpty()) return 0;
    int count = 0;
    for (qsizetype p = s.indexOf(sub); p >= 0; p = s.indexOf(sub, p + sub.size())) ++count;
    return count;
}

// WORD(s, n [, d]): the n-th item of the trimmed text, trimmed; the list-item reader walks it exactly so.
Value Word(TCall& c) { return GetListItem(c.C(0), c.I(1), DelimArg(c, 2)); }

// ---- Tests ----

// True for the zero date (30.12.1899 at any time of day) and for values no calendar date stands for.
bool IsEmptyDate(double v) {
    if (!std::isfinite(v)) return true;
    return std::trunc(v) == 0 || v < -693593.0 || v >= 2958466.0;
}

Value Empty(TCall& c) {
    const Value& v = c.Arg(0);
    switch (v.Kind()) {
    case ValueKind::Logical: return !v.RawLogical();
    case ValueKind::Integer: return v.RawInteger() == 0;
    case ValueKind::Float: return v.RawFloat() == 0;
    case ValueKind::Currency: return v.RawCurrency() == 0;
    case ValueKind::Date: return IsEmptyDate(v.RawFloat());
    case ValueKind::Text: return IsBlank(v.RawText());
    case ValueKind::Empty:
    case ValueKind::Null: break;
    }
    return true;
}

// The first-character tests are false for an empty text.
template <bool (*Test)(QChar)>
Value FirstCharIs(TCall& c) {
    const QString s = c.C(0);
    return !s.isEmpty() && Test(s[0]);
}

bool IsDigitChar(QChar ch) { return ch >= u'0' && ch <= u'9'; }

Value IsInteger(TCall& c) { return IsIntText(c.C(0)); }
Value IsNumber(TCall& c) { return IsFloatText(c.C(0)); }

// ---- List texts ----

Value SubNum(TCall& c) { return GetListItem(c.C(0), c.I(1), DelimArg(c, 2)); }
Value NumSub(TCall& c) { return ListItemIndex(c.C(0), c.C(1), DelimArg(c, 2)); }
Value RepSub(TCall& c) { return SetListItem(c.C(0), c.C(1), c.I(2), DelimArg(c, 3)); }
Value IsItemInStr(TCall& c) { return VariantListIndex(c.Arg(0), c.C(1), DelimArg(c, 2)); }

// ---- Encodings ----

// The bytes a text stands for: each character's Windows-1251 code ("?" for one the page lacks).
QByteArray AnsiBytes(const QString& text) { return codepage::ToCp1251(text); }

// A text of Unicode characters brought into the Windows-1251 page: a character the page lacks becomes "?".
QString ToAnsiText(const QString& unicode) {
    QString s = unicode;
    for (QChar& ch : s) {
        if (!codepage::InCp1251(ch)) ch = QChar(u'?');
    }
    return s;
}

// ANSITOOEM: each character to its cp866 byte, held as the Windows-1251 character of that byte.
Value AnsiToOem(TCall& c) { return codepage::FromCp1251(codepage::ToCp866(c.C(0))); }

// OEMTOANSI: each character's byte read as cp866.
Value OemToAnsi(TCall& c) { return ToAnsiText(codepage::FromCp866(AnsiBytes(c.C(0)))); }

Value DosWin(TCall& c) { return DosToWin(c.C(0)); }
Value WinDos(TCall& c) { return WinToDos(c.C(0)); }

// ANSITOUTF8: the UTF-8 bytes of the text, each held as the Windows-1251 character of that byte.
Value AnsiToUtf8(TCall& c) {
    return codepage::FromCp1251(codepage::FromCp1251(AnsiBytes(c.C(0))).toUtf8());
}

// UTF8TOANSI: the characters' bytes read as UTF-8; a sequence that is no valid UTF-8 becomes "?".
Value Utf8ToAnsi(TCall& c) { return ToAnsiText(QString::fromUtf8(AnsiBytes(c.C(0)))); }

}  // namespace

void RegisterTextBuiltins(TBuiltinTable& general) {
    // cutting, padding and changing
    general.Set(28, Left, effect::Reads);
    general.Set(29, Right, effect::Reads);
    general.Set(30, Substr, effect::Reads);
    general.Set(49, Stuff, effect::Reads);
    general.Set(31, Padc, effect::Reads);
    general.Set(32, Padl, effect::Reads);
    general.Set(33, Padr, effect::Reads);
    general.Set(34, Replicate, effect::Reads);
    general.Set(38, Space, effect::Reads);
    general.Set(35, AllTrim, effect::Reads);
    general.Set(36, LTrim, effect::Reads);
    general.Set(37, RTrim, effect::Reads);
    general.Set(42, Upper, effect::Reads);
    general.Set(43, Lower, effect::Reads);
    general.Set(47, Proper, effect::Reads);
    general.Set(50, ChrTran, effect::Reads);
    general.Set(51, StrTran, effect::Reads);
    general.Set(105, FillSimbol, effect::Reads);
    general.Set(18, Chr, effect::Reads);
    // searching and measuring
    general.Set(40, Len, effect::Reads);
    general.Set(15, Asc, effect::Reads);
    general.Set(16, At, effect::Reads);
    general.Set(17, Atc, effect::Reads);
    general.Set(80, Rat, effect::Reads);
    general.Set(57, Occurs, effect::Reads);
    general.Set(102, Word, effect::Reads);
    // tests
    general.Set(46, Empty, effect::Reads);
    general.Set(52, FirstCharIs<IsUpperChar>, effect::Reads);
    general.Set(53, FirstCharIs<IsLowerChar>, effect::Reads);
    general.Set(54, FirstCharIs<IsDigitChar>, effect::Reads);
    general.Set(55, FirstCharIs<IsAlphaChar>, effect::Reads);
    general.Set(153, IsInteger, effect::Reads);
    general.Set(154, IsNumber, effect::Reads);
    // list texts
    general.Set(110, SubNum, effect::Reads);
    general.Set(111, NumSub, effect::Reads);
    general.Set(112, RepSub, effect::Reads);
    general.Set(133, IsItemInStr, effect::Reads);
    // encodings
    general.Set(116, AnsiToOem, effect::Reads);
    general.Set(117, OemToAnsi, effect::Reads);
    general.Set(162, DosWin, effect::Reads);
    general.Set(163, WinDos, effect::Reads);
    general.Set(174, AnsiToUtf8, effect::Reads);
    general.Set(175, Utf8ToAnsi, effect::Reads);
}

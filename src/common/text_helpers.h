// Text and list helpers: the delimited list texts the system stores (lists of names, 'key,sum;' service
// amounts, 'k,v;' lookup pairs, number ranges, sub-service amounts), replacement and padding, escaping of
// SQL literals and file names, name checks, house-number splitting, case changes, the DOS code page
// conversions, transliteration and the Boolean texts of settings.
//
// Texts hold characters of the Windows-1251 code page. Letters are those of its alphabet: Latin, А-Я, а-я,
// Ё and ё. "Trimmed" removes blanks and control characters at both ends. Positions are 1-based.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class Value;

// ---- Letters, trimming and case ----

bool IsAlphaChar(QChar c);  // a letter of the code page's alphabet
bool IsUpperChar(QChar c);
bool IsLowerChar(QChar c);
QChar UpperChar(QChar c);
QChar LowerChar(QChar c);
QString UpperText(const QString& text);
QString LowerText(const QString& text);

// The text without the blanks and control characters (code 32 and below) at both ends / one end.
QString TrimText(const QString& text);
QString TrimLeftText(const QString& text);
QString TrimRightText(const QString& text);
// True for an empty text or one of blanks and control characters only.
bool IsBlank(const QString& text);

// ---- List items ----
// A list text is a sequence of items each followed by a one-character delimiter ('a;b;c;'). Item numbers
// start at 1; a delimiter that is not exactly one character never matches.

// The Index-th item of the trimmed text, trimmed; empty when there is none. 'a;b;c' item 3 is 'c'.
QString GetListItem(const QString& text, int index, const QString& delim);
// The trimmed text with item Index replaced by NewText; an empty NewText removes the item with its
// delimiter. An empty or missing item leaves the text unchanged.
QString SetListItem(const QString& text, const QString& newText, int index, const QString& delim);
// NewText (which carries its own delimiter) placed before item Index, or appended when the text has fewer
// items.
QString InsertListItem(const QString& text, const QString& newText, int index, const QString& delim);
// How often the one-character text Ch occurs in the trimmed text: the item count of a list.
int CountChar(const QString& ch, const QString& text);
// The number of the first item equal to Item (exact, untrimmed) among the items followed by a delimiter;
// 0 when absent.
int ListItemIndex(const QString& text, const QString& item, const QString& delim);
// The number of the first of the counted items equal to the value's text by its type letter: N the integer
// in decimal, C the text, D "dd.mm.yyyy", L "1" or "0"; 0 when none matches or the value has no such letter.
int VariantListIndex(const Value& value, const QString& list, const QString& delim);
// 0-based index of the first equal element; -1 when absent.
int IndexOfText(const QString& text, const QStringList& values);
int IndexOfInt(int value, const QList<int>& values);

// ---- Keyed sums and records ----

// One record of item texts ('service=..,org=..,sum=..;'); the fourth text is spare.
struct TInfoItem {
    QString Service;
    QString Org;
    QString Sum;
    QString Info;
};

// Adds Value to the sum of Key in a 'key,sum;' text: the found sum becomes RoundValue(2, Value +
// RoundValue(2, sum)); a new key is appended with Value as it is ('1,10.5;2,3;' + (2, 1.255) gives
// '1,10.5;2,4.26;').
QString AddKeyedSum(const QString& text, int key, double value);
// AddKeyedSum of every 'key,sum;' record of Pairs, each sum rounded to 2 places first.
QString MergeKeyedSums(const QString& text, const QString& pairs);
// The records whose key (0 when it does not read) is not one of Keys, each ended by ";".
QString ExcludeKeys(const QString& text, const QList<int>& keys);
// The records named by the "," list Keys first, in that order, then the others in their order.
QString ReorderByKeys(const QString& text, const QString& keys);
// Item records ('service=1,org=2,sum="3";') rewritten as the values named by the "," list Columns
// ("service", "org", "sum"), "," between them and ";" after each record. A record that omits a key repeats
// the value of the record before.
QString ItemsToColumns(const QString& text, const QString& columns);
// The v of the first 'k,v;' pair whose k is Key or 999; 0 when none.
int LookupPairValue(int key, const QString& text);
// True when Value is one of the numbers or inside one of the ranges of a text such as '1,3-6,9'.
bool InNumberRanges(int value, const QString& text);
// From 'n,sum,org;' records: the column list "`sumN`,`orgN`," and the values ",sum,org" of an INSERT.
void SumOrgInsertLists(const QString& text, QString& fields, QString& values);
// From 'n,sum,org;' records: "`sumN`=sum,`orgN`=org," for an UPDATE.
QString SumOrgUpdateList(const QString& text);

// ---- Replacement, padding and positions ----

// The first Pos - 1 characters, then NewText, then the text from position Pos + Len.
QString StrReplaceAt(const QString& text, int pos, int len, const QString& newText);
// Replaces the first occurrence of OldText, searching again from the start each time, at most MaxCount
// times (100 when MaxCount is not positive).
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText, int maxCount);
// Each character found in FromChars becomes the character at the same place of ToChars, or is dropped
// when ToChars is shorter.
QString TranslateChars(const QString& text, const QString& fromChars, const QString& toChars);
QString PadLeft(const QString& text, int len, QChar ch);
QString PadRight(const QString& text, int len, QChar ch);
QString PadCenter(const QString& text, int len, QChar ch);
// Position of the N-th (overlapping) occurrence of Sub from the start / from the end; 0 when none.
int PosNth(const QString& sub, const QString& text, int n);
int PosNthBack(const QString& sub, const QString& text, int n);
QString StrLeft(const QString& text, int count);
QString StrRight(const QString& text, int count);
QString RepeatText(const QString& text, int count);

// ---- Escaping ----

// The text for a MySQL string literal: NUL, backspace, tab, line feed, carriage return and character 26
// as "\0", "\b", "\t", "\n", "\r", "\Z"; a backslash before ", ', \ and `. Empty for a blank text.
QString EscapeSQL(const QString& text);
// The same for the SQL dump: backspace and tab stay as they are, and a blank text is kept.
QString EscapeDumpText(const QString& text);
// The characters " ' * / : < > ? \ | become blanks; "DefaultName" when nothing else is left.
QString SafeFileName(const QString& text);

// ---- Checks ----

bool IsIdentifier(const QString& text);  // Latin letters; "_" and digits after the first
bool IsNameText(const QString& text, QChar extraChar);  // letters; digits, "_" and ExtraChar after the first
bool IsAliasText(const QString& text);   // letters, digits, "-" and "_"
bool IsDigitsText(const QString& text);  // digits and "-"
bool IsIntText(const QString& text);     // the integer parse succeeds
// The upper-cased text has a blank, and its first word of 4 or more letters begins Word ('REPL ALL').
bool IsKeywordAbbrev(const QString& text, const QString& word);
// Text is Prefix, or Prefix followed by digits.
bool IsNumberedName(const QString& text, const QString& prefix);

// ---- Splitting ----

// A house or flat number split into its leading digits and the rest ('12а' -> 12, "А").
struct TNumber {
    qint32 Number = 0;
    QString Suffix;
};

// Of the trimmed text: with part 1 the leading run of digits, with any other part everything after it.
QString LeadingDigitsPart(const QString& text, int part);
// Fills Rec from the trimmed text: the leading digits as Number, the rest trimmed and upper-cased as
// Suffix. EConvertError for leading digits beyond the 32-bit range.
void SplitNumberSuffix(const QString& text, TNumber& rec);
// The trimmed text without its leading zeros.
QString StripLeadingZeros(const QString& text);
// Only "+", ",", "-", "." and the digits of the trimmed text; "0" when none is left.
QString NumericChars(const QString& text);

// ---- Case and code pages ----

// The trimmed text; Mode 1 upper case, 2 lower case, 3 ProperCase, others unchanged.
QString ChangeCase(const QString& text, int mode);
// The trimmed text with the first character and each one after a blank upper case, the rest lower case.
QString ProperCase(const QString& text);
// The 66 Russian letters taken from their DOS (cp866) code to their Windows-1251 code: each character is
// read as the cp1251 byte it stands for. Empty for a blank text.
QString DosToWin(const QString& text);
// The reverse: each Russian letter becomes the character whose cp1251 byte is the letter's cp866 code.
QString WinToDos(const QString& text);
// Russian letters in Latin ("Щи да каша" -> "Chi_da_kasha"), blanks as "_", quotes dropped.
QString TranslitText(const QString& text);

// ---- Booleans ----

bool IsYes(const QString& text);  // "Y", "YES", "TRUE" or "1" in any case
// With YesNo "y" / "n"; otherwise "X" / empty.
QString BoolToYN(bool value, bool yesNo = false);
QString BoolToYesNo(bool value);  // "Yes" / "No"
int BoolToInt(bool value);
QString BoolToDigit(bool value);  // "1" / "0"

// Field types of the system: every column is described by a type letter with a length and decimals.
// N number (integer when Dec is 0), C character text, D date, TIME time of day, DT date and time,
// L logical, T long text, G large object; U stands for any other type. This unit translates the letters to
// and from MySQL column types, the column clause of CREATE and ALTER statements, empty SQL values, edit
// masks, .DBF field types, captions and images of field lists, and knows the columns the structure
// designer must leave alone.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <initializer_list>

// The description of one column of a table.
struct TStrucDb {
    QString Name;
    QString Type;      // a type letter; in wanted-column lists a MySQL type name ("decimal", "int")
    QString OldName;   // the name as read, to detect renames
    QString OldType;
    bool Unsigned = false;
    bool Nullable = false;  // false gives "not null"
    QString Caption;
    QString Comment;
    QString Ref;       // the table the column refers to
    QString Style;
    int Len = 0;
    int Dec = 0;
    int OldLen = 0;
    int OldDec = 0;
    QString Default;
    bool Lock = false;      // users may not edit the column
    bool Keep = false;      // the column belongs to the structure
    bool Periodic = false;  // archived monthly in the register
    bool Clear = false;     // cleared when the month is closed
    QString Mark;           // the designer's edit mark ("delete")
};
using TArrStrucDb = QList<TStrucDb>;

// One field of an xBase (.DBF) table: type "C", "D", "L", "M" or "N".
struct TStrucDbf {
    QString Name;
    QString Type;
    int Len = 0;
    int Dec = 0;
};

// ---- Letters and indices ----

// N 0, C 1, D 2, TIME 3, DT 4, L 5, T 6, G 7; 255 for any other text.
int FieldTypeIndex(const QString& letter);
// The letter of 0..7; empty otherwise.
QString FieldTypeLetter(int index);
// The short scale: N 0, C 1, D 2, L 3, G 4; 0 for any other text.
int TypeLetterIndex(const QString& letter);
// 0 N, 1 C, 2 D, 3 L, 4 G; N for any other index.
QString TypeLetterOf(int index);
// The SQL literal of an empty value: N and L "0", C "\"\"", D "0000-00-00", DT "0000-00-00 00:00:00";
// empty for other letters.
QString EmptyValueSQL(const QString& letter);

// ---- MySQL types ----

// The letter of a MySQL type name ("tinyint" of length 1 is L); names beginning with an upper-case C, D,
// L or N are letters already and come back unchanged; "U" for a name outside the list.
QString MySQLTypeLetter(const QString& typeName, int len);
// The MySQL type name of a wanted column: L "tinyint", N "int" or "decimal" (Dec > 0), C "varchar",
// D "date", T "text", DT "datetime"; empty for other letters.
QString LetterToMySQLType(const QString& letter, int len, int dec);
// One piece of a column type as the server lists it ('int(11) unsigned', 'decimal(10,2)'): What "T" the
// letter, "L" the length (10 for dates, 19 for date-times, 8 for times), "D" the decimals as written, "U"
// the attributes in lower case ("unsigned"); empty for any other What. A type name outside the list shows
// the error "Type not defined" and stands for itself in place of a letter.
QString MySQLTypeInfo(const QString& columnType, QChar what);
// The clause after the back-quoted column name in CREATE TABLE and ALTER TABLE, with a leading blank:
// ' int(11) unsigned NOT NULL AUTO_INCREMENT' for "id", ' varchar(100) NOT NULL default ''' ...
// A whole number (N without decimals) gets a type that holds every value of its digits: Len 1-2 tinyint,
// 3 smallint, 4-11 int, 12-18 bigint, 19-20 numeric(Len,0).
// A text default is escaped; a number default that is not a plain number is written quoted and escaped.
QString ColumnDefSQL(const QString& name, const QString& letter, const QString& defaultValue, int len, int dec,
                     bool isUnsigned);

// ---- what a column holds ----

// The range of a number column of Len digits, Dec of them decimals, as ColumnDefSQL makes it: Len-Dec nines
// before the point (a whole number also no more than its integer type holds), none below 0 when unsigned.
// Len 0 or more than 18 digits before the point: no limit the program checks (Limited false).
struct TNumberCapacity {
    bool Limited = false;
    double Min = 0;
    double Max = 0;
    int Dec = 0;
    QString MinText;  // "-99999999.99", "0"
    QString MaxText;  // "99999999.99"
};
TNumberCapacity NumberCapacity(int len, int dec, bool isUnsigned);
// Why a number (Value: digits, an optional sign and "." or "," before the decimals) does not fit its column,
// naming the field by Caption: "Поле "<caption>" вмещает числа от <min> до <max>", or "... не больше <dec>
// знаков после запятой" ("... только целые числа"); empty when it fits or is not a number.
QString NumberFitRefusal(const QString& caption, const QString& value, int len, int dec, bool isUnsigned);
// Why a number (as NumberFitRefusal reads it) lies outside Min..Max or has more than Dec decimals; empty when it
// fits or is not a number. MinText and MaxText are the limits as the message shows them.
QString NumberRangeRefusal(const QString& caption, const QString& value, double min, double max, int dec,
                           const QString& minText, const QString& maxText);
// Why a text does not fit a column of Len characters: "Поле "<caption>" вмещает не больше <len> символов";
// empty when it fits (or Len is 0).
QString TextFitRefusal(const QString& caption, const QString& value, int len);

// One text of a form with the field it came from, its caption and its column's width.
template <class Key>
struct LabelledText {
    Key Which;
    QString Caption;
    const QString& Text;
    int Width;
};

// The refusal of the first text its column cannot hold, with its field in which; empty when all fit.
template <class Key>
QString FirstTextRefusal(std::initializer_list<LabelledText<Key>> texts, Key& which) {
    for (const LabelledText<Key>& t : texts) {
        QString refusal = TextFitRefusal(t.Caption, t.Text, t.Width);
        if (!refusal.isEmpty()) {
            which = t.Which;
            return refusal;
        }
    }
    return {};
}

// ---- Edit masks and .DBF types ----

// The masked-edit mask of a field: N with decimals "!###.##;1; ", N whole "#####;0; ", D "99.99.9999;1; ",
// C with a CharMask and Len <= 30 "ccc;0; "; empty for Len 0 and everything else.
QString FieldEditMask(const QString& letter, int len, int dec, const QString& charMask);
// Type, length and decimals from 'C20', 'N10,2' or 'D8'; a blank text gives C, 20, 0. EConvertError when
// the length digits or the digits after the separator are missing ('C', 'N10,'); Field is then unchanged.
void ParseDbfType(const QString& text, TStrucDbf& field);

// ---- Captions and images of field lists ----

// The type's caption in the user's language with " " + Len (not for G, D and DT) and "." + Dec (N with
// decimals): "Числовой 10.2".
QString FieldTypeCaption(const TStrucDb& field);
// The image index of the field in field lists.
int FieldTypeImage(const TStrucDb& field);

// ---- Column checks ----

bool HasField(const QString& name, const TArrStrucDb& fields);  // case-insensitive; false for ""
int FieldIndex(const QString& name, const TArrStrucDb& fields);  // 0-based; -1 when absent or ""
// idowner, parent, isfolder, ismark, name, picture, comment, date_ins, date_upd, author.
bool IsStandardField(const QString& name);
// One of the 18 system tables every information base holds.
bool IsStandardTable(const QString& name);
// The structure designer may not drop or redefine the column: a standard column or one of the system's
// own columns of a built-in table (in `pay` also every column beginning with "sum" or "org").
bool IsProtectedField(const QString& table, const QString& field);

/*
 * Translates column types between the program's type letters, MySQL type names, edit masks and
 * .DBF descriptions, and decides which columns are protected and which typed values a column can
 * hold. LetterOfTypeName is the common lookup behind MySQLTypeLetter and MySQLTypeInfo, while
 * ColumnDefSQL goes the other way and writes the column clause for a letter. NumberCapacity has to
 * agree with the types ColumnDefSQL picks, because NumberFitRefusal judges values by its limits.
 * The name checks lower-case their input and look it up in constant sets. Nothing here carries
 * state from one call to the next, so the functions can be called in any order.
 */
#include "common/field_types.h"

#include "common/captions.h"
#include "common/convert_error.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

// The position in this array is the index that FieldTypeIndex and FieldTypeLetter exchange, so
// reordering or inserting letters changes the meaning of indices held by callers.
const QString kLetters[8] = {QStringLiteral("N"), QStringLiteral("C"),  QStringLiteral("D"), QStringLiteral("TIME"),
                             QStringLiteral("DT"), QStringLiteral("L"), QStringLiteral("T"), QStringLiteral("G")};
// A second, shorter numbering that does not match kLetters: "L" is 3 here and 5 there, "G" is 4
// here and 7 there. Indices of the two lists must not be mixed.
const QString kShortLetters[5] = {QStringLiteral("N"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("L"),
                                  QStringLiteral("G")};

// The letter of a MySQL type name; empty for a name outside the list.
QString LetterOfTypeName(const QString& name, int len) {
    // The lookup is exact and the keys are lower-case, so a name in capitals or with an attribute
    // still attached is not found.
    static const QHash<QString, QString> letters = {
        {"tinyint", "N"},  {"smallint", "N"}, {"int", "N"},      {"bigint", "N"},     {"float", "N"},
        {"real", "N"},     {"numeric", "N"},  {"decimal", "N"},  {"char", "C"},       {"varchar", "C"},
        {"date", "D"},     {"time", "TIME"},  {"datetime", "DT"}, {"timestamp", "DT"}, {"longtext", "T"},
        {"mediumtext", "T"}, {"text", "T"},   {"longblob", "G"}, {"mediumblob", "G"}, {"blob", "G"},
    };
    // The length decides between logical and number: tinyint(1) is "L", tinyint(2) falls through
    // to the table and is "N".
    if (name == QStringLiteral("tinyint") && len == 1) return QStringLiteral("L");
    return letters.value(name);
}

// A default written unquoted into a number column: an optional minus, digits, optionally "." and digits.
bool IsPlainNumber(const QString& text) {
    // Accepts "-5" and "0.50"; refuses an empty text, "-", ".5", "5.", "+1" and "1e3".
    // ColumnDefSQL puts accepted text into the statement without quotes or escaping, so loosening
    // this test changes what can get into the SQL.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !point && digits > 0) {
            point = true;
        } else {
            return false;
        }
    }
    // The loop lets a trailing point through, as in "5.", and a lone minus; both are turned down
    // here.
    return digits > 0 && !text.endsWith(u'.');
}

// Columns treated as standard whatever the table. Entries must be lower-case, because
// IsStandardField lower-cases the name before the lookup.
const QSet<QString>& StandardFields() {
    static const QSet<QString> names = {"idowner", "parent",  "isfolder", "ismark",   "name",
                                        "picture", "comment", "date_ins", "date_upd", "author"};
    return names;
}

// The system's own columns of the built-in tables.
const QHash<QString, QSet<QString>>& OwnColumns() {
    // The lambda runs once, on the first call, and the finished map is then only read. Table and
    // column names must be entered in lower case, since IsProtectedField lower-cases both before
    // looking them up.
    static const QHash<QString, QSet<QString>> tables = [] {
        const QSet<QString> price = {"service", "alias", "measure", "size_len", "size_dec", "last_value",
                                     "date_start", "date_end", "nds"};
        const QSet<QString> counters = {"service", "number", "measure", "sc_dir", "koef_trans", "class",
                                        "scheme", "size_len", "size_dec", "sn", "model", "producer",
                                        "place", "reasoff", "date_pr", "date_start", "date_end", "date_check0",
                                        "date_check1", "date_check2", "int_check", "stamp", "accgispu"};
        const QSet<QString> counterValues = {"date_month", "date_in", "value", "volume", "info"};
        QHash<QString, QSet<QString>> t;
        t["accounts"] = {"last_name", "first_name", "middle_name", "addres", "flat", "flat_alpha", "space_total",
                         "space_living", "num_act", "num_reg"};
        t["registered"] = {"last_name", "first_name", "middle_name", "date_birth", "date_start", "date_end",
                           "doc_name", "doc_ser", "doc_num", "doc_date"};
        t["houses"] = {"street", "home", "home_alpha", "flras", "org", "sector1", "datp", "services"};
        t["price"] = price;
        t["priceval"] = price;
        t["archive"] = {"last_name", "first_name", "middle_name", "balance", "peni_month", "peni_sum", "peni_pay",
                        "space_total", "space_living", "num_act", "num_reg", "services", "balances", "sumserv",
                        "fields"};
        t["counters"] = counters;
        t["countershome"] = counters;
        t["countersval"] = counterValues;
        t["countersvalhome"] = counterValues;
        t["pay"] = {"id_kkm", "sum", "date", "service", "place", "subserv"};
        t["kkm_pay"] = {"time_storno", "sum", "date", "service", "place", "org", "cod_o", "slip", "slip_storno",
                        "id_comp", "v_o", "doctype", "status", "n_sh", "section", "sn_kkm", "scod_plat", "fio",
                        "addres"};
        t["kkm_inkass"] = {"filialnumber", "idcomputer", "date", "n_doc", "n_sh", "id_user", "sn_kkm", "money_",
                           "moneyr_", "money", "moneyr", "kkm_datestart", "kkm_dateend", "pc_datestart",
                           "pc_dateend"};
        t["leave"] = {"date", "date_out", "date_in"};
        t["recalc"] = {"date", "sum", "nds", "proc", "service", "reason", "org", "date_exec", "period", "order"};
        t["servpay"] = {"date", "sum", "executor", "service"};
        return t;
    }();
    return tables;
}

}  // namespace

// ---- Letters and indices ----

int FieldTypeIndex(const QString& letter) {
    for (int i = 0; i < 8; ++i) {
        if (kLetters[i] == letter) return i;
    }
    // 255 lies outside the list, so FieldTypeLetter turns it back into an empty text rather than
    // into some valid letter.
    return 255;
}

QString FieldTypeLetter(int index) { return index >= 0 && index < 8 ? kLetters[index] : QString(); }

// An unknown letter gives 0, the same as "N", so the caller cannot tell the two apart. The letters
// missing from the short list, "DT", "TIME" and "T", end up there too.
int TypeLetterIndex(const QString& letter) {
    for (int i = 0; i < 5; ++i) {
        if (kShortLetters[i] == letter) return i;
    }
    return 0;
}

// The fallback matches TypeLetterIndex: an index outside 0..4 reads as a number, "N".
QString TypeLetterOf(int index) { return index >= 0 && index < 5 ? kShortLetters[index] : QStringLiteral("N"); }

// The quoting is uneven: for "C" the result is a complete literal of two double quotes, while the
// date values come without quotes and the caller must add them. "T", "TIME", "G" and unknown
// letters give an empty text.
QString EmptyValueSQL(const QString& letter) {
    if (letter == QStringLiteral("N") || letter == QStringLiteral("L")) return QStringLiteral("0");
    if (letter == QStringLiteral("C")) return QStringLiteral("\"\"");
    if (letter == QStringLiteral("D")) return QStringLiteral("0000-00-00");
    if (letter == QStringLiteral("DT")) return QStringLiteral("0000-00-00 00:00:00");
    return QString();
}

// ---- MySQL types ----

QString MySQLTypeLetter(const QString& typeName, int len) {
    // A text that starts with a capital C, D, L or N is taken to be a letter already and is
    // returned whole, so "DT" stays "DT". MySQL names such as "date" or "char" are lower-case and
    // do not match.
    if (!typeName.isEmpty() && QStringView(u"CDLN").contains(typeName[0])) return typeName;
    const QString letter = LetterOfTypeName(typeName, len);
    return letter.isEmpty() ? QStringLiteral("U") : letter;
}

// Gives the bare type name without length or default; the length has no influence. "TIME", "G" and
// unknown letters give an empty text. ColumnDefSQL is the routine that chooses a type by length.
QString LetterToMySQLType(const QString& letter, int /*len*/, int dec) {
    if (letter == QStringLiteral("L")) return QStringLiteral("tinyint");
    if (letter == QStringLiteral("N")) return dec >= 1 ? QStringLiteral("decimal") : QStringLiteral("int");
    if (letter == QStringLiteral("C")) return QStringLiteral("varchar");
    if (letter == QStringLiteral("D")) return QStringLiteral("date");
    if (letter == QStringLiteral("T")) return QStringLiteral("text");
    if (letter == QStringLiteral("DT")) return QStringLiteral("datetime");
    return QString();
}

QString MySQLTypeInfo(const QString& columnType, QChar what) {
    // One pass cuts the text at the first bracket, the comma and the closing bracket, dropping
    // those characters. "decimal(10,2) unsigned" becomes "decimal", "10", "2" and " unsigned", so
    // 'T' answers "N", 'L' "10", 'D' "2" and 'U' "unsigned". A type without brackets, such as
    // "datetime", stays whole in the first part.
    QString parts[4];  // name, length, decimals, attributes
    int part = 0;
    for (QChar c : columnType) {
        if (c == u'(' && part == 0) part = 1;
        else if (c == u',' && part == 1) part = 2;
        else if (c == u')' && (part == 1 || part == 2)) part = 3;
        else parts[part] += c;
    }
    const QString& name = parts[0];
    // The length has to be passed along, as it is what separates tinyint(1) from the other tinyint
    // columns.
    QString letter = LetterOfTypeName(name, TextToInt(parts[1]));
    // After the message the work goes on with the raw type name in place of a letter, so 'T'
    // returns that name. MySQLTypeLetter, in contrast, answers "U" without a message.
    if (letter.isEmpty()) {
        ShowError(nullptr, QStringLiteral("Type not defined \"") + name + u'"');
        letter = name;
    }
    switch (what.unicode()) {
    case u'T':
        return letter;
    case u'L': {
        // Date and time types normally carry no length in brackets, so the width of their text
        // form is given instead: 10 for a date, 19 for date and time, 8 for a time.
        int len = TextToInt(parts[1]);
        if (letter == QStringLiteral("D")) len = 10;
        if (letter == QStringLiteral("DT")) len = 19;
        if (letter == QStringLiteral("TIME")) len = 8;
        return QString::number(len);
    }
    case u'D':
        return parts[2];
    case u'U':
        return TrimText(LowerText(parts[3]));
    default:
        return QString();
    }
}

// The result starts with a space and does not contain the column name, so it can be appended
// straight after the name. The name matters in two cases only: "id" and "date_upd".
QString ColumnDefSQL(const QString& name, const QString& letter, const QString& defaultValue, int len, int dec,
                     bool isUnsigned) {
    const QString u = isUnsigned ? QStringLiteral(" unsigned") : QString();
    QString def = defaultValue;
    // Without this an empty default of a number or logical column would be written as '' instead
    // of 0.
    if (def.isEmpty() && (letter == QStringLiteral("N") || letter == QStringLiteral("L"))) def = QStringLiteral("0");
    const QString textDefault = QStringLiteral(" NOT NULL default '") + EscapeSQL(def) + u'\'';
    QString numberDefault;
    // MySQL does not accept a default value together with AUTO_INCREMENT, so for "id" the given
    // default is dropped. Text that is not a plain number falls back to the quoted and escaped
    // form.
    if (name == QStringLiteral("id")) numberDefault = QStringLiteral(" NOT NULL AUTO_INCREMENT");
    else if (IsPlainNumber(def)) numberDefault = QStringLiteral(" NOT NULL default ") + def;
    else numberDefault = textDefault;

    QString clause;
    if (letter == QStringLiteral("L")) {
        clause = QStringLiteral("tinyint(1)") + u + numberDefault;
    } else if (letter == QStringLiteral("C")) {
        // Texts up to 50 characters get the fixed-width type, longer ones varchar. The default is
        // always quoted, even when it looks like a number.
        clause = (len <= 50 ? QStringLiteral("char(") : QStringLiteral("varchar(")) + QString::number(len) + u')' +
                 textDefault;
    } else if (letter == QStringLiteral("N") && dec == 0) {
        // A type that holds every number of Len digits: tinyint holds two, smallint three, int up to 9 (10 and
        // 11 stay int, as every `id` and link column is), bigint 18; longer numbers are exact decimals.
        if (len >= 19) {
            // Nineteen nines exceed the largest signed bigint (about 9.22 * 10^18), so such a
            // length needs a decimal type. The unsigned attribute is not written for numeric
            // columns, here or in the branch with decimals.
            clause = QStringLiteral("numeric(%1,0)").arg(len) + numberDefault;
        } else {
            // Lengths 2, 3, 10 and 12 give tinyint(2), smallint(3), int(10) and bigint(12).
            // NumberCapacity repeats the int range of 4 to 11 digits, so a change of these bounds
            // must be made there as well.
            const char* type = len <= 2 ? "tinyint(" : len == 3 ? "smallint(" : len <= 11 ? "int(" : "bigint(";
            clause = QLatin1String(type) + QString::number(len) + u')' + u + numberDefault;
        }
    } else if (letter == QStringLiteral("N") && dec > 0) {
        clause = QStringLiteral("numeric(%1,%2)").arg(len).arg(dec) + numberDefault;
    } else if (letter == QStringLiteral("DT")) {
        // For "date_upd" the server supplies the moment of insertion when the row gives none. In
        // all the date and time branches the defaultValue argument is ignored.
        clause = name == QStringLiteral("date_upd")
                     ? QStringLiteral("timestamp NOT NULL default CURRENT_TIMESTAMP")
                     : QStringLiteral("datetime NOT NULL default '0000-00-00 00:00:00'");
    } else if (letter == QStringLiteral("D")) {
        clause = QStringLiteral("date NOT NULL default '0000-00-00'");
    } else if (letter == QStringLiteral("TIME")) {
        clause = QStringLiteral("time NOT NULL default '00:00:00'");
    } else if (letter == QStringLiteral("T")) {
        clause = QStringLiteral("text") + textDefault;
    } else if (letter == QStringLiteral("G")) {
        clause = QStringLiteral("mediumblob") + textDefault;
    }
    // A letter that no branch covers leaves the clause empty, and the caller gets a single space.
    return u' ' + clause;
}

// ---- Edit masks and .DBF types ----

QString FieldEditMask(const QString& letter, int len, int dec, const QString& charMask) {
    if (len == 0) return QString();
    if (letter == QStringLiteral("N") && dec > 0) {
        // The length counts the decimal point: 8 with 2 decimals gives "!#####.##;1; ", five
        // places before the point. NumberCapacity counts digits only and allows six there.
        return u'!' + QString(std::max(0, len - dec - 1), u'#') + u'.' + QString(dec, u'#') +
               QStringLiteral(";1; ");
    }
    if (letter == QStringLiteral("N")) return QString(std::max(0, len), u'#') + QStringLiteral(";0; ");
    if (letter == QStringLiteral("D")) return QStringLiteral("99.99.9999;1; ");
    // Only whether charMask is empty matters; its text does not go into the result. Strings longer
    // than 30 characters get no mask.
    if (letter == QStringLiteral("C") && !charMask.isEmpty() && len <= 30) {
        return QString(std::max(0, len), u'c') + QStringLiteral(";0; ");
    }
    return QString();
}

// Reads texts such as "N10,2" (type N, length 10, 2 decimals) or "C30". A blank text gives C, 20,
// 0, and a first character other than a capital C, D, L or N leaves the type at C. The field is
// assigned only at the end, so an exception during the reading would leave it unchanged.
void ParseDbfType(const QString& text, TStrucDbf& field) {
    QString type = QStringLiteral("C");
    int len = 20;
    int dec = 0;
    const QString t = TrimText(text);
    if (!t.isEmpty()) {
        if (QStringView(u"CDLN").contains(t[0])) type = t[0];
        QString digits;
        bool separator = false;
        for (QChar c : t) {
            if (c >= u'0' && c <= u'9') {
                digits += c;
            } else if ((c == u',' || c == u'.') && !separator) {
                separator = true;
                len = StrToInt(digits);
                digits.clear();
            }
        }
        if (separator) dec = StrToInt(digits);
        else len = StrToInt(digits);
    }
    field.Type = type;
    field.Len = len;
    field.Dec = dec;
}

// ---- Captions and images of field lists ----

QString FieldTypeCaption(const TStrucDb& field) {
    const QString& t = field.Type;
    QString caption;
    if (t == QStringLiteral("N")) caption = CapNumeric;
    else if (t == QStringLiteral("C")) caption = CapString;
    else if (t == QStringLiteral("D")) caption = CapDate;
    else if (t == QStringLiteral("DT")) caption = CapDateTime;
    else if (t == QStringLiteral("L")) caption = CapLogical;
    else if (t == QStringLiteral("T")) caption = Lang(QStringLiteral("Text"));
    else if (t == QStringLiteral("TIME")) caption = Lang(QStringLiteral("Time"));
    else if (t == QStringLiteral("G")) caption = Lang(QStringLiteral("HiperText"));
    // Types whose size is fixed or has no meaning for the reader show no length. A number of
    // length 10 with 2 decimals ends in " 10.2".
    if (t != QStringLiteral("G") && t != QStringLiteral("D") && t != QStringLiteral("DT")) {
        caption += u' ' + QString::number(field.Len);
    }
    if (t == QStringLiteral("N") && field.Dec != 0) caption += u'.' + QString::number(field.Dec);
    return caption;
}

// Periodic is tested before the reference, so a periodic number with a reference gets 107, not 7.
// A reference changes the image of numbers only, and letters without a case of their own, "G"
// among them, give 0.
int FieldTypeImage(const TStrucDb& field) {
    const QString& t = field.Type;
    const bool ref = !field.Ref.isEmpty();
    if (t == QStringLiteral("DT")) return 1;
    if (t == QStringLiteral("D")) return 61;
    if (t == QStringLiteral("TIME")) return 65;
    if (t == QStringLiteral("C")) return field.Periodic ? 108 : 2;
    if (t == QStringLiteral("T")) return 6;
    if (t == QStringLiteral("N")) {
        if (field.Periodic) return ref ? 107 : 106;
        return ref ? 7 : 3;
    }
    if (t == QStringLiteral("L")) return field.Periodic ? 109 : 4;
    return 0;
}

// ---- Column checks ----

bool HasField(const QString& name, const TArrStrucDb& fields) { return FieldIndex(name, fields) >= 0; }

// Case is ignored and the first match wins when names repeat. An empty name gives -1 even if the
// list has an entry without a name.
int FieldIndex(const QString& name, const TArrStrucDb& fields) {
    if (name.isEmpty()) return -1;
    const QString wanted = LowerText(name);
    for (int i = 0; i < fields.size(); ++i) {
        if (LowerText(fields[i].Name) == wanted) return i;
    }
    return -1;
}

bool IsStandardField(const QString& name) {
    return !name.isEmpty() && StandardFields().contains(LowerText(name));
}

bool IsStandardTable(const QString& name) {
    static const QSet<QString> tables = {"access",   "barcode",   "files",    "filters", "forme",    "forml",
                                         "ico",      "interface", "language", "listings", "photo",   "procedures",
                                         "reports",  "setup",     "template", "constant", "accessf", "jurop"};
    return tables.contains(LowerText(name));
}

// Three rules in turn: the standard columns in every table, then name prefixes in "pay", then the
// table's own list. The prefix rule also covers names such as "sum2" or "org1", which the list for
// "pay" does not hold. A table without a list protects just its standard columns.
bool IsProtectedField(const QString& table, const QString& field) {
    if (IsStandardField(field)) return true;
    const QString t = LowerText(table);
    const QString f = LowerText(field);
    if (t == QStringLiteral("pay") && (f.startsWith(QStringLiteral("sum")) || f.startsWith(QStringLiteral("org")))) {
        return true;
    }
    const auto it = OwnColumns().find(t);
    return it != OwnColumns().end() && it->contains(f);
}

// ---- what a column holds

TNumberCapacity NumberCapacity(int len, int dec, bool isUnsigned) {
    TNumberCapacity c;
    dec = qMax(0, dec);
    const int whole = len - dec;
    // For such sizes no limits are worked out: no length, more decimals than digits, or more than
    // 18 whole digits. NumberFitRefusal looks at Limited before it uses the other values.
    if (len <= 0 || whole < 0 || whole > 18) return c;
    c.Limited = true;
    c.Dec = dec;
    // The largest number of that shape: length 8 with 2 decimals gives 1000000 - 0.01 = 999999.99.
    // The int cap that follows bites from 10 digits on, where 9999999999 is cut to 2147483647, or
    // to 4294967295 when unsigned.
    double max = std::pow(10.0, whole) - std::pow(10.0, -dec);
    // A whole number of 4 to 11 digits is an int column.
    if (dec == 0 && len >= 4 && len <= 11) max = qMin(max, isUnsigned ? 4294967295.0 : 2147483647.0);
    c.Max = max;
    c.Min = isUnsigned ? 0 : -max;
    // The 'f' format keeps the limits readable in messages; the default format of QString::number
    // has six significant digits and would turn 999999.99 into "1e+06".
    c.MaxText = QString::number(max, 'f', dec);
    c.MinText = isUnsigned ? QStringLiteral("0") : QString::number(-max, 'f', dec);
    return c;
}

QString NumberFitRefusal(const QString& caption, const QString& value, int len, int dec, bool isUnsigned) {
    const TNumberCapacity c = NumberCapacity(len, dec, isUnsigned);
    // An empty result means "no objection", so a column without known limits lets every value
    // pass.
    if (!c.Limited) return {};
    return NumberRangeRefusal(caption, value, c.Min, c.Max, c.Dec, c.MinText, c.MaxText);
}

QString NumberRangeRefusal(const QString& caption, const QString& value, double min, double max, int dec,
                           const QString& minText, const QString& maxText) {
    QString t = value.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that is not a number, an empty one included, is not refused here; the caller must check
    // for that separately.
    if (!ok) return {};
    if (v > max || v < min)
        return QStringLiteral("Поле \"%1\" вмещает числа от %2 до %3").arg(caption, minText, maxText);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Trailing zeros do not count as decimals: with 2 allowed, "12,500" passes and "12,345" is
        // refused, and a whole-number field accepts "12,0".
        QString decimals = t.mid(point + 1);
        while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
        if (decimals.size() > dec)
            return dec == 0 ? QStringLiteral("Поле \"%1\" вмещает только целые числа").arg(caption)
                            : QStringLiteral("Поле \"%1\" вмещает не больше %2 знаков после запятой")
                                  .arg(caption)
                                  .arg(dec);
    }
    return {};
}

QString TextFitRefusal(const QString& caption, const QString& value, int len) {
    // A length of 0 or less means no limit. The value is measured untrimmed in UTF-16 units, so
    // trailing spaces count and a character outside the basic plane counts as two.
    if (len <= 0 || value.size() <= len) return {};
    return QStringLiteral("Поле \"%1\" вмещает не больше %2 символов").arg(caption).arg(len);
}

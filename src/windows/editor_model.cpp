/*
 * Holds the record editor's rules as free functions that take plain values and return values, text
 * or filled structs; no state is shared between calls. An element's kind is normalized first,
 * because the kind tests compare capitals exactly. A stored mask goes through EditMaskToQt, and
 * MaskedValue later uses that result to turn the displayed text back into a value. Written values
 * then reach InsertStatement or UpdateStatement, which return SQL lines, parameters and journal
 * text and leave running them to the caller.
 */
#include "windows/editor_model.h"

#include "common/text_helpers.h"
#include "platform/sql.h"
#include "windows/calc_model.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

// ---- element kinds

void NormalizeElementKind(TObjInfo& e) {
    // The mask is tested before ButtonSelect, so a "yyyy-mm" mask with a button still becomes
    // DATEMONTH. A second call changes nothing more, since a converted kind is no longer MASKEDIT.
    QString kind = e.Type.toUpper();
    if (kind == u"MASKEDIT") {
        if (e.EditMask.toUpper() == u"YYYY-MM") kind = QStringLiteral("DATEMONTH");
        else if (e.ButtonSelect) kind = QStringLiteral("COMBOEDIT");
    }
    if (kind == u"COMBOBOX" && e.Sprav.isEmpty()) e.Sprav = e.Table;
    e.Type = kind;
}

// The lookup is case-sensitive: "ComboBox" is not found, "COMBOBOX" is. Pass a kind that
// NormalizeElementKind has put in capitals.
bool IsValueKind(const QString& k) {
    static const QSet<QString> kinds = {"SPINEDIT", "NUMERICEDIT", "MASKEDIT", "DATEMONTH", "DATEEDIT", "COMBOEDIT",
                                        "COMBOBOX", "LISTBOX",   "CHECKBOX",    "RADIOGROUP", "STRINGGRID"};
    return kinds.contains(k);
}

// Of the value kinds, DATEMONTH, DATEEDIT, LISTBOX and STRINGGRID are left out here. Like
// IsValueKind it expects capitals.
bool IsFirstFocusKind(const QString& k) {
    static const QSet<QString> kinds = {"SPINEDIT", "NUMERICEDIT", "MASKEDIT", "COMBOEDIT",
                                        "COMBOBOX", "CHECKBOX",    "RADIOGROUP"};
    return kinds.contains(k);
}

// The button name is trimmed and lower-cased, so " Search " gives 8. The mode is lower-cased but
// not trimmed, so a stray blank there yields the folder picture.
int ButtonEditGlyphKind(const QString& buttonMode, const QString& button) {
    if (buttonMode.toLower() != u"table") return 6;
    static const QHash<QString, int> kinds = {{"accept", 4}, {"calendar", 3}, {"dropdown", 2}, {"find", 7},
                                              {"folder", 6}, {"reject", 5},   {"search", 8}};
    return kinds.value(button.trimmed().toLower(), 1);
}

// On false *value keeps what it held, so a caller may preset it. The error pointer may be null;
// when given it is overwritten in every case, with an empty text if the formula reported nothing.
bool CalculatorValue(const QString& line, double* value, QString* error) {
    TFormulaCalculator calc(nullptr);
    const TFormulaCalculator::Outcome out = calc.Calculate(line);
    if (error) *error = out.Errors.join(u'\n');
    // A result counts only when the formula ran without errors, printed exactly one line and ended
    // in a number.
    if (!out.Ran || !out.Errors.isEmpty() || out.Lines.size() != 1 || !calc.LastResult().IsNumeric()) return false;
    const double v = calc.LastResult().ToNumber();
    // Infinity and NaN pass the numeric test above, so they are refused here; the error text is
    // then empty.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// ---- edit masks

namespace {

// The characters a Qt input mask reads as mask characters; a literal among them needs a backslash.
bool QtSpecial(QChar c) {
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    return special.contains(c);
}

// The positions of a Qt mask: true where the position takes input, false for a literal.
std::vector<bool> MaskInputPositions(const QString& qtMask) {
    // Yields one entry per character of the displayed text, so that MaskedValue can index it by
    // position. For "\A99;_" the result is false, true, true.
    static const QString inputs = QStringLiteral("AaNnXx90Dd#HhBb");
    std::vector<bool> out;
    for (qsizetype i = 0; i < qtMask.size(); ++i) {
        const QChar c = qtMask[i];
        // The first bare ";" starts the blank-character part. An escaped one never gets here,
        // because the backslash branch takes both characters at once.
        if (c == u';') break;
        // These switch case conversion and fill no position in the text; an entry for them would
        // shift all later positions.
        if (c == u'>' || c == u'<' || c == u'!') continue;
        if (c == u'\\' && i + 1 < qtMask.size()) {
            ++i;
            out.push_back(false);
            continue;
        }
        out.push_back(inputs.contains(c));
    }
    return out;
}

}  // namespace

// Works in two passes: split the stored text into its three fields, then translate the first one
// character by character. "!99/99/00;1;_" becomes "00/00/99;_" with SaveLiterals true.
TQtMask EditMaskToQt(const QString& stored) {
    TQtMask out;
    if (stored.isEmpty()) return out;
    // The stored form ends with ";<keep literals>;<blank>" when the fields are given; a ";" of the mask itself
    // is escaped with a backslash.
    QString mask = stored;
    QString keep, blank;
    QStringList fields;
    {
        QString cur;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // The backslash stays in the field together with its character, because the second
            // pass still needs it to tell a literal from a mask character.
            if (stored[i] == u'\\' && i + 1 < stored.size()) {
                cur += stored[i];
                cur += stored[++i];
            } else if (stored[i] == u';') {
                fields << cur;
                cur.clear();
            } else {
                cur += stored[i];
            }
        }
        fields << cur;
    }
    // A missing field reads as empty, so a bare "99" keeps its literals and gets "_" as its blank.
    // Literals are dropped for exactly "0".
    mask = fields.value(0);
    keep = fields.value(1);
    blank = fields.value(2);
    out.SaveLiterals = keep != u"0";
    QString q;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!': break;  // trims leading blanks of the value: Qt's text() drops blanks anyway
        case '>':
            if (i + 1 < mask.size() && mask[i + 1] == u'<') {
                q += u'!';
                ++i;
            } else {
                q += u'>';
            }
            break;
        case '<': q += u'<'; break;
        case '\\':
            if (i + 1 < mask.size()) {
                // The stored escape is resolved and a Qt one added only where Qt needs it: "\L"
                // becomes a plain "L", while "\A" stays "\A".
                const QChar lit = mask[++i];
                if (QtSpecial(lit)) q += u'\\';
                q += lit;
            }
            break;
        // Source and target letters overlap: L becomes A while A becomes N. Each character must
        // therefore be mapped once, as here; successive replacements over the whole string would
        // turn L into N.
        case 'L': q += u'A'; break;
        case 'l': q += u'a'; break;
        case 'A': q += u'N'; break;
        case 'a': q += u'n'; break;
        case 'C': q += u'X'; break;
        case 'c': q += u'x'; break;
        // The digits trade places because Qt reads 9 as a required digit and 0 as an optional one,
        // the reverse of the stored form.
        case '0': q += u'9'; break;
        case '9': q += u'0'; break;
        case '#': q += u'#'; break;
        case '_': q += u' '; break;  // a blank written into the text
        default:
            if (QtSpecial(c)) q += u'\\';
            q += c;
            break;
        }
    }
    const QChar blankChar = blank.isEmpty() ? QChar(u'_') : blank[0];
    // The blank is always the last character of Mask; MaskedValue takes it from there.
    out.Mask = q + u';' + blankChar;
    return out;
}

// With the mask "99/99;_" the display "12/3_" gives "12/3" when literals are kept and "123" when
// they are not. Without a mask the text comes back untouched, not even trimmed.
QString MaskedValue(const QString& displayText, const TQtMask& mask) {
    if (mask.Mask.isEmpty()) return displayText;
    const QChar blank = mask.Mask.back();
    const std::vector<bool> inputs = MaskInputPositions(mask.Mask);
    QString out;
    for (qsizetype i = 0; i < displayText.size(); ++i) {
        // Text beyond the end of the mask counts as input, so nothing typed there is lost.
        const bool input = i < static_cast<qsizetype>(inputs.size()) ? inputs[static_cast<size_t>(i)] : true;
        if (input) {
            if (displayText[i] != blank) out += displayText[i];
        } else if (mask.SaveLiterals) {
            out += displayText[i];
        }
    }
    return out.trimmed();
}

// ---- what may be edited

bool FieldEditable(const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound) {
    // Each early return leaves the document rule; a field reaches the last line only if it is
    // bound, in a "doc" table, and either date-locked or named "date". Type is compared as given
    // and must be in lower case, while the name is lowered here.
    if (table.AllowEdit == 1) return true;
    if (table.Type != u"doc" || !bound) return true;
    if (!dateLocked && e.Name.toLower() != u"date") return true;
    return !e.OnlyCurrentDateDoc;
}

// AllowEdit lifts the document rule only: it overrides neither a missing Write right nor an
// element's own Enabled switch.
bool ElementEnabled(bool writeRight, const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound) {
    if (!writeRight) return false;
    if (!e.Enabled) return false;
    return !bound || FieldEditable(table, dateLocked, e, bound);
}

// Comparing as text works because both sides have fixed width with the year first: "202312" sorts
// before "202401". Equal months are not locked, while an empty row month is, given a non-empty
// working month.
bool DocumentDateLocked(const QString& rowMonth, const QString& workPeriod) {
    return QString::compare(rowMonth, workPeriod) < 0;
}

// ---- new key values

QString NextCodeSql(const QString& table, const QString& column) {
    const QString c = sql::QuoteName(column);
    if (column.toLower() == u"id")
        return QStringLiteral("SELECT max(%1) as `MaxValue` FROM %2").arg(c, sql::QuoteName(table));
    // Compared as text, "9" would beat "10"; the cast makes max() compare numbers.
    return QStringLiteral("SELECT max(cast(%1 as unsigned)) as `MaxValue` FROM %2").arg(c, sql::QuoteName(table));
}

// With max 41, lenKey 5 and codeFill "0" the result is "00042"; for "id" it is "42". A max of 0
// starts the numbering at 1.
QString NextCodeValue(qint64 max, const QString& column, int lenKey, const QString& codeFill) {
    const QString next = QString::number(max + 1);
    if (column.toLower() == u"id") return next;
    const QChar pad = codeFill.isEmpty() ? QChar(u' ') : codeFill[0];
    return PadLeft(next, lenKey, pad);
}

// ---- controls

TSpinRange SpinRange(int len, bool isUnsigned) {
    // The minus sign uses up one place of a signed column. Length 5 gives 0 to 99999 unsigned and
    // -9999 to 9999 signed.
    const int digits = isUnsigned ? len : len - 1;
    TSpinRange r;
    if (digits <= 0 || digits > 9) return r;  // ten nines no longer fit a 32-bit integer
    int nines = 0;
    for (int i = 0; i < digits; ++i) nines = nines * 10 + 9;
    r.Max = nines;
    r.Min = isUnsigned ? 0 : -nines;
    return r;
}

QString ComboEditText(const QString& fields, const std::function<QString(const QString&)>& column) {
    QString spec = fields;
    // With a closing ";" ensured, the split always ends in one empty item that the loop can skip,
    // so "code" and "code;" mean the same.
    if (!spec.endsWith(u';')) spec += u';';
    static const QString literalStarts = QStringLiteral(" !%*,-/:<=>\\_");
    QString out;
    const QStringList items = spec.split(u';');
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {  // the last item is the empty one after the final ";"
        const QString& item = items[i];
        if (item.isEmpty()) out += u' ';
        else if (literalStarts.contains(item[0])) out += item;
        else out += column(item.trimmed());
    }
    return out.trimmed();
}

// Mode and table names are compared exactly, in lower case. Blanks are trimmed at the ends only,
// so an empty first name leaves two blanks between last and middle name.
QString EditorCaption(const QString& formCaption, const QString& mode, const QString& table, const QString& newText,
                      const std::function<QString(const QString&)>& column, bool hasNameColumn) {
    QString tail;
    if (mode == u"e") {
        if (table == u"accounts" || table == u"registered")
            tail = column(QStringLiteral("last_name")) + u' ' + column(QStringLiteral("first_name")) + u' ' +
                   column(QStringLiteral("middle_name"));
        else if (table == u"houses")
            tail = column(QStringLiteral("street")) + u' ' + column(QStringLiteral("home")) + u' ' +
                   column(QStringLiteral("home_alpha"));
        else if (hasNameColumn)
            tail = column(QStringLiteral("name"));
        tail = tail.trimmed();
    } else {
        tail = newText;
    }
    return (formCaption + u' ' + tail).trimmed();
}

// ---- scripts

bool ElementVariableStart(const QString& letter, const QString& workPeriod, ::Value& value) {
    // Letters must be capitals. For an unknown one value is left as it was, so check the result
    // before using it.
    if (letter == u"N") value = ::Value(1);
    else if (letter == u"C") value = ::Value(QString());
    else if (letter == u"D") value = ::Value(workPeriod);
    else if (letter == u"L") value = ::Value(false);
    else return false;
    return true;
}

QString EventName(TEditEvent event) {
    switch (event) {
    case TEditEvent::Activate: return QStringLiteral("OnActivate");
    case TEditEvent::Enter: return QStringLiteral("OnEnter");
    case TEditEvent::Exit: return QStringLiteral("OnExit");
    case TEditEvent::Change: return QStringLiteral("OnChange");
    case TEditEvent::Click: return QStringLiteral("OnClick");
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets
    // compilers warn about a new event without a name.
    return QString();
}

QString EventContext(TEditEvent event, const QString& name) {
    return QStringLiteral("event \"%1\", field \"%2\"").arg(EventName(event), name);
}

QString CompileErrorText(TEditEvent event, const QString& name, const QString& error) {
    // All texts go into one arg() call, which replaces in a single pass; a "%1" inside the error
    // text is therefore not taken for a placeholder.
    return QStringLiteral("Compile Error, event \"%1\", field \"%2\"!!!\r%3").arg(EventName(event), name, error);
}

QString RuntimeErrorText(TEditEvent event, const QString& name, const QString& error) {
    if (event == TEditEvent::Click)
        return QStringLiteral("Runtime error, event OnClick, field \"%1\"!!!\r%2").arg(name, error);
    return QStringLiteral("Runtime error, event \"%1\", field \"%2\"!!!\r%3").arg(EventName(event), name, error);
}

// ---- saving

TSaveStatement InsertStatement(const QString& table, const QString& ownerId, const std::vector<TWrittenValue>& values,
                               const QString& now, int userId) {
    // Columns and values are written in two separate runs that must keep the same order and the
    // same owner condition, or values would land in the wrong columns. Every variable line may end
    // in a comma because the date and author always close both lists.
    TSaveStatement s;
    QStringList info;
    s.Lines << QStringLiteral("insert into %1 (").arg(sql::QuoteName(table));
    if (!ownerId.isEmpty()) s.Lines << QStringLiteral("`idowner`,");
    for (const TWrittenValue& v : values) s.Lines << QStringLiteral("%1,").arg(sql::QuoteName(v.Column));
    s.Lines << QStringLiteral("`date_ins`, `author`) ");
    s.Lines << QStringLiteral(" values (");
    if (!ownerId.isEmpty()) s.Lines << ownerId + u',';
    for (const TWrittenValue& v : values) {
        s.Lines << u':' + v.Column + u',';
        // Params is keyed by column, so a column may appear only once in values; a second one
        // would replace the first.
        s.Params.insert(v.Column, v.Value);
        info << v.Column + u'=' + v.Value;
    }
    s.Lines << u'"' + now + QStringLiteral("\",");
    s.Lines << QString::number(userId);
    s.Lines << QStringLiteral(" )");
    s.JournalInfo = info.join(u';');
    return s;
}

TSaveStatement UpdateStatement(const QString& table, const std::vector<TWrittenValue>& changed, const QString& now,
                               int userId, qint64 id) {
    TSaveStatement s;
    QStringList info;
    s.Lines << QStringLiteral("UPDATE %1 SET ").arg(sql::QuoteName(table));
    for (const TWrittenValue& v : changed) {
        // Parameters are named after the element here, not the column, so element names must be
        // distinct. Column "name" with element "EDNAME" gives `name`=:EDNAME, while the journal
        // still says name=value. With no changes the statement still sets date and author.
        s.Lines << QStringLiteral("%1=:%2,").arg(sql::QuoteName(v.Column), v.Element);
        s.Params.insert(v.Element, v.Value);
        info << v.Column + u'=' + v.Value;
    }
    s.Lines << QStringLiteral("`date_upd`='") + now + QStringLiteral("',");
    s.Lines << QStringLiteral("`author`=") + QString::number(userId);
    s.Lines << QStringLiteral("where `id`=") + QString::number(id);
    s.JournalInfo = info.join(u';');
    return s;
}

// Characters other than digits and minus signs are dropped first, so "-1 250" gives "-1250".
QString NumberText(const QString& text) {
    QString kept;
    for (QChar c : text.trimmed())
        if (c == u'-' || (c >= u'0' && c <= u'9')) kept += c;
    // Only a leading minus belongs to the number; a text whose digits overflow or that has minus signs inside
    // is no number at all.
    const bool negative = kept.startsWith(u'-');
    QString digits = kept;
    digits.remove(u'-');
    if (digits.isEmpty()) return QStringLiteral("0");
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // The limit is tested on the digits without their sign, so the range is symmetric:
    // "-2147483647" passes and "-2147483648" gives "0".
    if (!ok || v > std::numeric_limits<qint32>::max()) return QStringLiteral("0");
    return QString::number(negative ? -v : v);
}

// Fifteen digits hide binary rounding: 0.1 + 0.2 is written "0.3". From 1e15 on the general format
// switches to an exponent, "1e+15". Infinity and NaN become "0".
QString NumericValueText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

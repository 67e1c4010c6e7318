/*
 * Holds the working half of the record editor, without its widgets: it reads a form description
 * and a record, prepares each element, compiles and runs the form's event scripts, and checks and
 * saves what was entered. The free functions turn one value or rule into another (masks, key
 * values, captions, SQL text, messages), and TEditModel joins them with the session. Its steps
 * depend on each other: Begin, ReadFormDescription and ReadRecord come before PrepareElements, and
 * DeclareVariables comes before CompileEvents and StartAnalyzer. Items and States run in parallel,
 * one entry per element, and the later steps work on them by index. Save writes the row, its
 * pictures and its journal entry in one transaction and turns failures into messages for the user.
 */
#include "windows/edit_model.h"

#include "common/dates.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"
#include "script/editor_form.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "windows/calc_model.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

TPhotoPicture ReadPhotoPicture(TDbSession& dm, const QString& table, const QString& alias, const QString& type, int id) {
    // Both sides of each text comparison are lowered, so the case in which a picture's table,
    // alias or type was stored does not matter.
    auto ds = dm.OpenRead({QStringLiteral("select `image` from `photo`"),
                           QStringLiteral("where Lower(`Table`)=:table and Lower(`Alias`)=:alias and "
                                          "Lower(`Type`)=:type"),
                           QStringLiteral("and `idowner`=:id")},
                          {{QStringLiteral("table"), table.toLower()},
                           {QStringLiteral("alias"), alias.toLower()},
                           {QStringLiteral("type"), type.toLower()},
                           {QStringLiteral("id"), id}});
    TPhotoPicture p;
    // Found tells that a row exists, even one whose image is empty. The difference counts at a
    // save, where a missing row has to be inserted before its image can be updated.
    p.Found = !ds->IsEmpty();
    if (p.Found) p.Image = ds->AsBytes("image");
    return p;
}

namespace editor {

// ---- element kinds

void NormalizeElementKind(TObjInfo& e) {
    // Upper-cases the kind once, because the kind sets and comparisons that follow use upper-case
    // names and would miss any other spelling. PrepareElements calls this before it looks at a
    // kind.
    QString kind = e.Type.toUpper();
    if (kind == u"MASKEDIT") {
        // The month mask is tested before the button, so a MASKEDIT with the mask "yyyy-mm"
        // becomes DATEMONTH even when it also asks for a button.
        if (e.EditMask.toUpper() == u"YYYY-MM") kind = QStringLiteral("DATEMONTH");
        else if (e.ButtonSelect) kind = QStringLiteral("COMBOEDIT");
    }
    // A combo box without a reference table of its own takes the element's Table for it.
    // PrepareElements then treats it as a lookup if that name is not empty.
    if (kind == u"COMBOBOX" && e.Sprav.isEmpty()) e.Sprav = e.Table;
    e.Type = kind;
}

bool IsValueKind(const QString& k) {
    // These are the kinds that can carry a column's value. PrepareElements marks an element as
    // bound when it has a column and its kind is in this set, so a picture or a button stays
    // unbound even with a field name.
    static const QSet<QString> kinds = {"SPINEDIT", "NUMERICEDIT", "MASKEDIT", "DATEMONTH", "DATEEDIT", "COMBOEDIT",
                                        "COMBOBOX", "LISTBOX",   "CHECKBOX",    "RADIOGROUP", "STRINGGRID"};
    return kinds.contains(k);
}

bool IsFirstFocusKind(const QString& k) {
    // Compared with the value kinds, this set leaves out DATEMONTH, DATEEDIT, LISTBOX and
    // STRINGGRID.
    static const QSet<QString> kinds = {"SPINEDIT", "NUMERICEDIT", "MASKEDIT", "COMBOEDIT",
                                        "COMBOBOX", "CHECKBOX",    "RADIOGROUP"};
    return kinds.contains(k);
}

int ButtonEditGlyphKind(const QString& buttonMode, const QString& button) {
    // The button's own name counts in "table" mode alone; any other mode gives 6, the same picture
    // as "folder". In "table" mode an unknown or empty name falls back to 1.
    if (buttonMode.toLower() != u"table") return 6;
    static const QHash<QString, int> kinds = {{"accept", 4}, {"calendar", 3}, {"dropdown", 2}, {"find", 7},
                                              {"folder", 6}, {"reject", 5},   {"search", 8}};
    return kinds.value(button.trimmed().toLower(), 1);
}

bool CalculatorValue(const QString& line, double* value, QString* error) {
    TFormulaCalculator calc(nullptr);
    // Fills error whenever the caller gave a pointer, also on success, where it ends up empty. A
    // failure can leave it empty too, for instance when the formula ran but gave two lines, so the
    // return value decides and not the text.
    const TFormulaCalculator::Outcome out = calc.Calculate(line);
    if (error) *error = out.Errors.join(u'\n');
    // The result is taken when the run gave exactly one line without errors and that line's value
    // is a number. Together with the finite check below, this keeps *value untouched on every
    // failure.
    if (!out.Ran || !out.Errors.isEmpty() || out.Lines.size() != 1 || !calc.LastResult().IsNumeric()) return false;
    const double v = calc.LastResult().ToNumber();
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
    // Yields one entry for each character position on the screen, not for each character of the
    // mask. For "\A9;_" the result is {false, true}: the backslash and "A" make one literal, "9"
    // takes input, and the ";" ends the mask.
    static const QString inputs = QStringLiteral("AaNnXx90Dd#HhBb");
    std::vector<bool> out;
    for (qsizetype i = 0; i < qtMask.size(); ++i) {
        const QChar c = qtMask[i];
        if (c == u';') break;
        // The case switches take up no position on the screen. Counting them would shift all later
        // positions against the displayed text.
        if (c == u'>' || c == u'<' || c == u'!') continue;
        // An escaped character is consumed together with its backslash, so an escaped ";" does not
        // end the mask and an escaped "A" is not taken for an input position.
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

TQtMask EditMaskToQt(const QString& stored) {
    // Works in two passes: the first splits the stored text into mask, keep flag and blank, the
    // second translates the mask character by character. "00.00;0;*" becomes the Qt mask "99.99;*"
    // with SaveLiterals false. An empty stored mask gives an empty Mask, which MaskedValue takes
    // to mean that there is no mask.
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
            // The backslash is kept in front of the escaped character, since the second pass still
            // needs it to tell a literal from a mask character.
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
    // A field that was not given reads as empty here, so a mask without the trailing fields keeps
    // its literals and uses "_" as the blank.
    mask = fields.value(0);
    keep = fields.value(1);
    blank = fields.value(2);
    // Any flag but "0" keeps the literals, a missing one included.
    out.SaveLiterals = keep != u"0";
    QString q;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!': break;  // trims leading blanks of the value: Qt's text() drops blanks anyway
        case '>':
            // The pair "><" is one sign that ends case conversion, which Qt writes as "!". It has
            // to be looked for before the single ">", or the text would be switched to upper case
            // and then to lower case.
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
                // The backslash is written again just where Qt needs it: a stored "\-" becomes
                // "-", while "\A" stays "\A". A backslash at the very end of the mask has nothing
                // to escape and is dropped.
                const QChar lit = mask[++i];
                if (QtSpecial(lit)) q += u'\\';
                q += lit;
            }
            break;
        // In Qt the capital letters demand a character and the small ones allow a blank, so the
        // pairs L/l, A/a and C/c map to A/a, N/n and X/x.
        case 'L': q += u'A'; break;
        case 'l': q += u'a'; break;
        case 'A': q += u'N'; break;
        case 'a': q += u'n'; break;
        case 'C': q += u'X'; break;
        case 'c': q += u'x'; break;
        // The two digit signs change places: in Qt "9" is the required digit and "0" the optional
        // one. Copying them unchanged would swap required and optional positions.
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
    // The blank is written as the last character even when it is the default one. MaskedValue
    // relies on this and reads it back from the end of the mask.
    out.Mask = q + u';' + blankChar;
    return out;
}

QString MaskedValue(const QString& displayText, const TQtMask& mask) {
    // Takes the blanks out of the displayed text, and the literals too unless they are to be
    // saved. With the mask "99.99;_" the display "12.3_" gives "12.3" when literals are kept and
    // "123" when they are not.
    if (mask.Mask.isEmpty()) return displayText;
    const QChar blank = mask.Mask.back();
    const std::vector<bool> inputs = MaskInputPositions(mask.Mask);
    QString out;
    for (qsizetype i = 0; i < displayText.size(); ++i) {
        // Characters beyond the end of the mask count as input, so they are kept rather than
        // dropped as literals.
        const bool input = i < static_cast<qsizetype>(inputs.size()) ? inputs[static_cast<size_t>(i)] : true;
        if (input) {
            // A typed character equal to the blank cannot be told from an unfilled position and is
            // left out as well.
            if (displayText[i] != blank) out += displayText[i];
        } else if (mask.SaveLiterals) {
            out += displayText[i];
        }
    }
    return out.trimmed();
}

// ---- what may be edited

bool FieldEditable(const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound) {
    // AllowEdit equal to 1 lifts all limits below. Otherwise a limit exists just for bound
    // elements of a document table, and OnlyCurrentDateDoc applies in two cases: the document's
    // month is locked, or the element is the date itself, which is held to it in an open month
    // too.
    if (table.AllowEdit == 1) return true;
    if (table.Type != u"doc" || !bound) return true;
    if (!dateLocked && e.Name.toLower() != u"date") return true;
    return !e.OnlyCurrentDateDoc;
}

bool ElementEnabled(bool writeRight, const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound) {
    // The write right and the element's own Enabled flag come first and cannot be overruled by the
    // document rules. An unbound element passes with these two alone.
    if (!writeRight) return false;
    if (!e.Enabled) return false;
    return !bound || FieldEditable(table, dateLocked, e, bound);
}

bool DocumentDateLocked(const QString& rowMonth, const QString& workPeriod) {
    // Compares the periods as text, which orders them rightly while both are written year first
    // with a two-digit month: "2024-03" is locked against "2024-04", and an equal month is not. An
    // empty row month sorts before any period and so counts as locked.
    return QString::compare(rowMonth, workPeriod) < 0;
}

// ---- new key values

QString NextCodeSql(const QString& table, const QString& column) {
    // Codes may be stored as text, where "9" sorts above "10", so any column but "id" is cast to a
    // number before its maximum is taken. NewKey reads the answer under the name MaxValue.
    if (column.toLower() == u"id")
        return QStringLiteral("SELECT max(%1) as `MaxValue` FROM %2").arg(sql::QuoteName(column), sql::QuoteName(table));
    return QStringLiteral("SELECT max(cast(%1 as unsigned)) as `MaxValue` FROM %2")
        .arg(sql::QuoteName(column), sql::QuoteName(table));
}

QString NextCodeValue(qint64 max, const QString& column, int lenKey, const QString& codeFill) {
    // An id stays a plain number, while a code is padded to lenKey with the first character of
    // codeFill, or with blanks when there is none. A maximum of 41 with length 6 and fill "0"
    // sends "42" to be padded with zeros to six places.
    const QString next = QString::number(max + 1);
    if (column.toLower() == u"id") return next;
    const QChar pad = codeFill.isEmpty() ? QChar(u' ') : codeFill[0];
    return PadLeft(next, lenKey, pad);
}

// ---- controls

TSpinRange SpinRange(int len, bool isUnsigned) {
    // A signed column gives one place of its length to the minus sign. Length 4 therefore allows
    // -999 to 999 when signed and 0 to 9999 when unsigned. A length that leaves no digits, or more
    // than nine, keeps the default range of TSpinRange.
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
    // Builds the shown text from a list of column names and literal pieces. An item that starts
    // with one of the signs below is copied as it stands, an empty item gives one blank, and
    // anything else is looked up as a column. "name;, ;code" with the values "Bolt" and "12" gives
    // "Bolt, 12".
    QString spec = fields;
    // The closing ";" is added when it is missing, so that the loop can skip the last item without
    // losing a real one.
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

QString EditorCaption(const QString& formCaption, TRecordMode mode, const QString& table, const QString& newText,
                      const std::function<QString(const QString&)>& column, bool hasNameColumn) {
    // An edited record is named by its own columns, chosen by table; a new or copied one gets
    // newText, as it has no identity yet. The table names are compared in lower case, which Begin
    // ensures for the model's table.
    QString tail;
    if (mode == TRecordMode::Edit) {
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
    // Chooses the start value of an element's script variable by its field type. For any other
    // letter value is left alone and false is returned, and DeclareVariables then declares no
    // variable for that element.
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
    return QString();
}

QString EventContext(TEditEvent event, const QString& name) {
    return QStringLiteral("event \"%1\", field \"%2\"").arg(EventName(event), name);
}

QString CompileErrorText(TEditEvent event, const QString& name, const QString& error) {
    return QStringLiteral("Compile Error, event \"%1\", field \"%2\"!!!\r%3").arg(EventName(event), name, error);
}

QString RuntimeErrorText(TEditEvent event, const QString& name, const QString& error) {
    if (event == TEditEvent::Click)
        return QStringLiteral("Runtime error, event OnClick, field \"%1\"!!!\r%2").arg(name, error);
    return QStringLiteral("Runtime error, event \"%1\", field \"%2\"!!!\r%3").arg(EventName(event), name, error);
}

// ---- saving

namespace {

// The one statement of a save: the INSERT of a new record or the UPDATE of an edited one, over the same list of
// written values. The INSERT binds each value under its column's name, the UPDATE under its element's name; both
// list "column=value" in the journal text.
TSaveStatement SaveStatement(bool insert, const QString& table, const QString& ownerId,
                             const std::vector<TWrittenValue>& values, const QString& now, int userId, qint64 id) {
    // Builds the statement as separate lines. Each column and parameter carries its own trailing
    // comma, which is correct because the date and author columns always follow, and which keeps
    // the statement valid when values is empty.
    TSaveStatement s;
    QStringList columns, parameters, info;
    for (const TWrittenValue& v : values) {
        const QString column = sql::QuoteName(v.Column);
        const QString parameter = insert ? v.Column : v.Element;
        if (insert) {
            columns << column + u',';
            parameters << u':' + parameter + u',';
        } else {
            columns << column + QStringLiteral("=:") + parameter + u',';
        }
        s.Params.insert(parameter, v.Value);
        info << v.Column + u'=' + v.Value;
    }
    s.JournalInfo = info.join(u';');
    const QString author = QString::number(userId);
    if (insert) {
        s.Lines << QStringLiteral("insert into %1 (").arg(sql::QuoteName(table));
        if (!ownerId.isEmpty()) s.Lines << QStringLiteral("`idowner`,");
        s.Lines << columns << QStringLiteral("`date_ins`, `author`) ") << QStringLiteral(" values (");
        // The owner is written straight into the statement and not bound as a parameter, so it has
        // to be a plain number already. Write passes it through NumberText first.
        if (!ownerId.isEmpty()) s.Lines << ownerId + u',';
        s.Lines << parameters << u'"' + now + QStringLiteral("\",") << author << QStringLiteral(" )");
    } else {
        s.Lines << QStringLiteral("UPDATE %1 SET ").arg(sql::QuoteName(table)) << columns
                << QStringLiteral("`date_upd`='") + now + QStringLiteral("',") << QStringLiteral("`author`=") + author
                << QStringLiteral("where `id`=") + QString::number(id);
    }
    return s;
}

}  // namespace

TSaveStatement InsertStatement(const QString& table, const QString& ownerId, const std::vector<TWrittenValue>& values,
                               const QString& now, int userId) {
    return SaveStatement(true, table, ownerId, values, now, userId, 0);
}

TSaveStatement UpdateStatement(const QString& table, const std::vector<TWrittenValue>& changed, const QString& now,
                               int userId, qint64 id) {
    return SaveStatement(false, table, QString(), changed, now, userId, id);
}

QString NumberText(const QString& text) {
    // Keeps digits and minus signs and drops everything else, so "1 200" becomes "1200". A text
    // without digits gives "0", and so does a number above 2147483647. The limit is tested before
    // the sign is put back, so -2147483648 gives "0" as well.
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
    if (!ok || v > std::numeric_limits<qint32>::max()) return QStringLiteral("0");
    return QString::number(negative ? -v : v);
}

QString NumericValueText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Fifteen significant digits are what a double can hold for any decimal number, so 0.1 is
    // written as "0.1" without a tail of rounding digits.
    return QString::number(value, 'g', 15);
}

// ---- the editor's state

TEditModel::TEditModel(TDMform& dm) : dm_(dm) {}

TDbSession& TEditModel::Session() const { return dm_; }
TRegisters& TEditModel::Registers() const { return dm_.Registers(); }

TEditModel::~TEditModel() {
    // The analyzer goes before the tables lent to it.
    Analyzer.reset();
}

QString TEditModel::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

bool TEditModel::Begin(const TExecute& exec, int id, const QString& mode, const QString& editForm) {
    // An unknown mode letter returns false before any member is touched, so the model keeps its
    // earlier state.
    const auto recordMode = ModeOfLetter(TModeReader::RecordEditor, mode);
    if (!recordMode) return false;
    Exec = exec;
    // The names are lowered because later code compares them with lower-case literals such as
    // "accounts" and uses them as keys in queries.
    table_ = exec.ObjectAlias.toLower();
    // The form is chosen in this order: the one asked for by the caller, the one of the call's own
    // description, then "main".
    formAlias_ = (editForm.isEmpty() ? exec.FormAlias : editForm).toLower();
    if (formAlias_.isEmpty()) formAlias_ = QStringLiteral("main");
    kind_ = exec.ObjectKind;
    mode_ = mode;
    recordMode_ = *recordMode;
    id_ = id;
    return true;
}

ModelResult<> TEditModel::ReadFormDescription() {
    try {
        // The table's own settings come first. A table without a row in `files` is no error and
        // keeps the default settings; a failed query is refused and also left as the session's
        // last error.
        auto files = dm_.OpenRead({QStringLiteral("select * from `files`"), QStringLiteral("where `alias`=:alias")},
                                  {{QStringLiteral("alias"), table_}});
        if (!files->IsEmpty()) {
            auto text = [&](const char* c) {
                // A settings column that the database lacks reads as empty, and so as 0 for the
                // numbers, instead of failing the whole form.
                return files->HasField(QLatin1String(c)) ? files->AsString(QLatin1String(c)) : QString();
            };
            tableInfo_.Type = text("type").toLower();
            tableInfo_.Ref = text("ref").toLower();
            tableInfo_.LenKey = text("len_key").toInt();
            tableInfo_.AllowEdit = text("AllowEdit").toInt();
            tableInfo_.CodeFill = text("CodeFill");
        }
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return WriteResult::Refusal(e.Message());
    }
    std::unique_ptr<sql::Dataset> form;
    try {
        form = dm_.OpenRead({QStringLiteral("select * from `forme`"),
                             QStringLiteral("where `file`=:file and `alias`=:alias")},
                            {{QStringLiteral("file"), table_}, {QStringLiteral("alias"), formAlias_}});
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return WriteResult::Refusal(e.Message());
    }
    if (form->IsEmpty())
        return WriteResult::Refusal(Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + formAlias_ +
                                    QStringLiteral("\"  (") + table_ + QStringLiteral(")!!!"));
    FormCaption = form->AsString(QStringLiteral("caption"));
    // A table's first forms carry the placeholder caption "form"; the editor shows the table's own name instead.
    if (FormCaption == u"form")
        if (const TBaseInfo* entry = dm_.Registry().Entry(table_); entry && !entry->Name.isEmpty())
            FormCaption = entry->Name;
    QString text = form->AsString(QStringLiteral("forms"));
    // Line ends are made uniform before the split, so that no line reaches ReadFormInfo with a
    // carriage return at its end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ReadFormInfo(text.split(u'\n'), Items);
    return ModelResult<>::Done();
}


ModelResult<TElementLoad> TEditModel::LoadElement(int index) {
    return Attempt([&] {
        TElementLoad load;
        const TObjInfo& e = Items[index];
        TElementState& st = State(index);
        const QString& k = e.Type;
        if (k == u"RICHVIEW" || k == u"IMAGE") {
            // A new record has no pictures to read, and neither has one whose row was not found.
            // The element then starts empty.
            if (recordMode_ == TRecordMode::New || !HasRow()) return load;
            load.Picture = ReadPhotoPicture(dm_, table_, e.IdHiperObj.toLower(),
                                            k == u"IMAGE" ? QStringLiteral("jpg") : QStringLiteral("rvf"),
                                            static_cast<int>(id_));
            // A copy shows its source's picture, but that picture row belongs to the source's id.
            // It is marked as not found, because the copy has no picture row of its own yet.
            st.PictureFound = load.Picture.Found && recordMode_ == TRecordMode::Edit;
            return load;
        }
        load.FromRow = recordMode_ != TRecordMode::New && HasRow();
        load.Value = load.FromRow ? RowText(e.Field) : QString();
        load.Enabled = Enabled(index, true);
        // New keys: a new or copied record gets the next code or id.
        load.NewKey = NewKey(index);
        // The reference table of the element, on the record's value, for the scripts.
        OpenReferenceForScripts(index, load.Value);
        if (k == u"DATEEDIT" && load.FromRow) {
            load.Date = RowDate(e.Field);
        } else if (k == u"COMBOEDIT") {
            // The key is set before ButtonEditText runs, since that method looks the reference
            // record up by st.Key. A new key wins over the stored value; a padded key is trimmed
            // first so that it reads as a number.
            st.Key = !load.NewKey.isEmpty() ? load.NewKey.trimmed().toLongLong()
                                            : (load.FromRow ? load.Value.toLongLong() : 1);
            // Without a stored value the key starts at 1, which suits an enumeration or an element
            // with no reference table. For a real reference table it is set to 0 instead, so that
            // the record with id 1 is not shown as if it had been chosen.
            if (!load.FromRow && load.NewKey.isEmpty() && !e.Sprav.isEmpty() && !st.IsEnum) st.Key = 0;
            if (load.NewKey.isEmpty()) load.ButtonText = ButtonEditText(index);
        } else if (k == u"COMBOBOX" && st.Lookup) {
            load.Lookup = LookupItems(index);
            st.Key = load.Value.toLongLong();
        }
        return load;
    });
}

ModelResult<void> TEditModel::ReadRecord() {
    try {
        ReadRecordRows();
    } catch (const sql::Error& e) {
        dm_.SetLastError(e.Message());
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

void TEditModel::ReadRecordRows() {
    // The column list is read first because the checks for "idowner", "date" and the fields of the
    // form all search it.
    dm_.TableToStrucArray(table_, columns_);
    TStrucDb probe;
    // Besides its answer, this check leaves the found column's description in probe. The date lock
    // below reads the type of "date" from it, so no other column may be looked up in between. A
    // column that is not found is marked by the name "*".
    auto hasColumn = [&](const QString& c) {
        TDMform::FindInfoRec(columns_, c, probe);
        return probe.Name != u"*";
    };
    // A new record starts empty: only an edited or copied record is read.
    if (recordMode_ != TRecordMode::New) {
        row_ = dm_.OpenRead({QStringLiteral("select * from %1").arg(sql::QuoteName(table_)),
                             QStringLiteral("where `id`=") + QString::number(id_)});
        // An id without a row drops the dataset, so a null row_ stands for "no record" in the
        // methods that read from it.
        if (row_->IsEmpty()) row_.reset();
    }
    if (row_ && hasColumn(QStringLiteral("idowner"))) ownerId_ = row_->AsString(QStringLiteral("idowner"));
    // The date lock of documents of closed months.
    if (row_ && tableInfo_.Type == u"doc" && hasColumn(QStringLiteral("date"))) {
        const QString letter = probe.Type;
        QString month;
        // A text date column is compared as it stands, while a real date is first turned into the
        // period form that the work period uses.
        if (letter == u"C") month = row_->AsString(QStringLiteral("date"));
        else month = DateTimeToKey(1, QString(), row_->AsDateTime(QStringLiteral("date")));
        dateLocked_ = DocumentDateLocked(month, WorkPeriod(dm_.Month().WorkDate));
    }
    // A copy is a new record: it may be written whatever month its source belongs to.
    if (recordMode_ != TRecordMode::Edit) dateLocked_ = false;
    // A payment of a fiscal receipt is shown, never changed: the receipts journal's refund is the way.
    fiscal_ = recordMode_ == TRecordMode::Edit && row_ && dm_.FiscalReceiptRow(table_, id_);
    // The owner of a new child record is the owner table's current record.
    if (recordMode_ == TRecordMode::New && !tableInfo_.Ref.isEmpty() && hasColumn(QStringLiteral("idowner"))) {
        // Without a current record in the owner table ownerId_ stays empty, and the INSERT then
        // leaves `idowner` out.
        if (const int owner = dm_.Registry().CurrentId(tableInfo_.Ref); owner > 0) ownerId_ = QString::number(owner);
    }
}

void TEditModel::PrepareElements() {
    // Rebuilds the states from scratch, one for each item, since State(i) and Items[i] are used as
    // a pair. Needs Items from ReadFormDescription and columns_ from ReadRecord.
    States.assign(static_cast<size_t>(Items.size()), TElementState());
    for (int i = 0; i < Items.size(); ++i) {
        TObjInfo& e = Items[i];
        TElementState& st = State(i);
        NormalizeElementKind(e);
        if (!e.Field.isEmpty()) {
            TStrucDb info;
            TDMform::FindInfoRec(columns_, e.Field.toLower(), info);
            if (info.Name == u"*") {
                e.Field.clear();  // shown, but the table has no such column
            } else {
                e.Field = e.Field.toLower();
                e.FieldType = info.Type;
                e.Len = info.Len;
                e.Dec = info.Dec;
                // A form may ask for values that are not negative on a signed column too.
                e.Unsigned = e.Unsigned || info.Unsigned;
            }
        }
        // A check box is logical whatever type its column has. Its script variable therefore
        // starts as false, and ValueRefusal does not hold it to the length limits of number and
        // text columns.
        if (e.Type == u"CHECKBOX") e.FieldType = QStringLiteral("L");
        st.Bound = !e.Field.isEmpty() && IsValueKind(e.Type);
        if (e.Type == u"COMBOBOX" && !e.Sprav.isEmpty()) {
            st.Lookup = true;
            // A lookup that names no fields shows the "name" column; without this its list would
            // consist of empty texts.
            if (e.Fields.isEmpty()) e.Fields = QStringLiteral("name");
        }
        if (e.Type == u"MASKEDIT") st.Mask = EditMaskToQt(e.EditMask);
        if (!e.Sprav.isEmpty()) {
            try {
                st.IsEnum = dm_.IsEnum(e.Sprav);
            } catch (const sql::Error&) {
                // A lookup whose kind cannot be read is taken as a table's; the form still opens.
            }
        }
    }
}

void TEditModel::DeclareVariables(const std::function<bool(int)>& built) {
    // The arrays, variables and procedures are made here in this order, as the procedures are
    // compiled against the other two. The analyzers of CompileEvents and StartAnalyzer refer to
    // all three.
    Arrays = std::make_unique<TArrays>();
    const QString period = WorkPeriod(dm_.Month().WorkDate);
    Vars = CreateStdVars(dm_.Month().WorkDate, mode_, period, period);
    const QString owner;
    Vars->SetValue(QStringLiteral("ДатНач"), ::Value::Date(PeriodToDate(period, QStringLiteral("min"))), 1, owner);
    Vars->SetValue(QStringLiteral("ДатКон"), ::Value::Date(PeriodToDate(period, QStringLiteral("max"))), 1, owner);
    Vars->SetValue(QStringLiteral("EXCEL"), ::Value(false), 1, owner);
    Vars->SetValue(QStringLiteral("EXCELRESULT"), ::Value(false), 1, owner);
    for (int i = 0; i < Items.size(); ++i) {
        // Elements that were not built or have no name get no variable. A type without a start
        // value is skipped as well.
        if (!built(i) || Items[i].Name.isEmpty()) continue;
        ::Value start;
        if (ElementVariableStart(Items[i].FieldType, period, start)) Vars->Add(Items[i].Name, start, 1, owner);
    }
    // An edit form has no procedures of its own.
    Procs = CompileProcFile(QStringList(), *Vars, *Arrays);
}

QStringList TEditModel::CompileEvents() {
    QStringList errors;
    const TEditEvent events[] = {TEditEvent::Activate, TEditEvent::Enter, TEditEvent::Exit, TEditEvent::Change,
                                 TEditEvent::Click};
    for (int i = 0; i < Items.size(); ++i) {
        TObjInfo& e = Items[i];
        for (TEditEvent ev : events) {
            QString* text = nullptr;
            TOperList* code = nullptr;
            switch (ev) {
            case TEditEvent::Activate: text = &e.OnActivate, code = &e.OnActivateCode; break;
            case TEditEvent::Enter: text = &e.OnEnter, code = &e.OnEnterCode; break;
            case TEditEvent::Exit: text = &e.OnExit, code = &e.OnExitCode; break;
            case TEditEvent::Change: text = &e.OnChange, code = &e.OnChangeCode; break;
            case TEditEvent::Click: text = &e.OnClick, code = &e.OnClickCode; break;
            }
            // The old code is cleared first, so an event whose text is blank or fails to compile
            // ends with empty code, which RunEvent takes as nothing to run.
            code->clear();
            if (text->trimmed().isEmpty()) continue;
            auto an = CreateAnalyzer(EventContext(ev, e.Name), *Vars, *Arrays, *Procs);
            an->LendModule(&dm_);
            try {
                const int count = an->Compile(*text);
                // Notes for the form as a whole that some element has a script for this event.
                if (count > 0) present_[static_cast<int>(ev)] = true;
                an->GetCode(*code);
            } catch (const ESyntaxError& err) {
                // Code taken over before the failure is thrown away, so that no half of a script
                // runs. The loop goes on, and the caller gets the errors of all events at once.
                code->clear();
                errors << CompileErrorText(ev, e.Name, err.Text());
            } catch (const std::exception& err) {
                code->clear();
                errors << CompileErrorText(ev, e.Name, QString::fromUtf8(err.what()));
            }
        }
    }
    return errors;
}

std::vector<TWatch> TEditModel::AttachHandlers(const std::function<bool(int)>& built) {
    // These flags hold for the whole form: one element with an OnEnter script is enough for every
    // built element of a focus kind to be attached to that event.
    const bool enter = ScriptPresent(TEditEvent::Enter);
    const bool exit = ScriptPresent(TEditEvent::Exit);
    const bool click = ScriptPresent(TEditEvent::Click);
    static const QSet<QString> focusKinds = {"RICHVIEW", "SPINEDIT",  "NUMERICEDIT", "MASKEDIT",  "COMBOEDIT",
                                             "COMBOBOX", "RADIOGROUP", "LISTBOX",    "CHECKBOX",  "DATEMONTH",
                                             "DATEEDIT"};
    static const QSet<QString> clickKinds = {"RICHVIEW", "SPINEDIT", "NUMERICEDIT", "MASKEDIT", "COMBOEDIT",
                                             "DATEMONTH"};
    static const QSet<QString> alwaysClick = {"COMBOBOX", "CHECKBOX", "STRINGGRID", "RADIOGROUP", "LISTBOX",
                                              "DATEEDIT"};
    constexpr int kEnter = static_cast<int>(TEditEvent::Enter);
    constexpr int kExit = static_cast<int>(TEditEvent::Exit);
    constexpr int kClick = static_cast<int>(TEditEvent::Click);
    std::vector<TWatch> watches(static_cast<size_t>(Items.size()));
    for (int i = 0; i < Items.size(); ++i) {
        if (!built(i)) continue;
        TElementState& st = State(i);
        const QString& k = Items[i].Type;
        // A button's focus events are watched always.
        if (k == u"BITBTN") {
            st.Attached[kEnter] = st.Attached[kExit] = true;
            watches[static_cast<size_t>(i)].Focus = true;
            continue;
        }
        if (alwaysClick.contains(k)) st.Attached[kClick] = true;
        if (k == u"STRINGGRID") {
            // A grid is marked as attached, but its entry in the returned list keeps the default
            // value. The list tells what to watch on the control, while Attached answers
            // HandlerAttached.
            st.Attached[kEnter] = st.Attached[kExit] = true;
            continue;
        }
        if (!focusKinds.contains(k) && !clickKinds.contains(k)) continue;
        // The date of a document is checked when it is left, whatever scripts the form has.
        const bool f = focusKinds.contains(k) && (enter || exit || ChecksDocumentDate(i));
        const bool c = clickKinds.contains(k) && click;
        if (focusKinds.contains(k)) {
            // A document's date may be watched for focus while both marks stay false: the watch
            // then serves the date check and not a script.
            st.Attached[kEnter] = enter;
            st.Attached[kExit] = exit;
        }
        if (c) st.Attached[kClick] = true;
        watches[static_cast<size_t>(i)] = TWatch{f, c};
    }
    return watches;
}

ModelResult<> TEditModel::StartAnalyzer(TEditorForm* form) {
    // Until this runs Analyzer is null, and RunEvent, ButtonEditText and OpenReferenceForScripts
    // skip their script part. On a refusal below the analyzer stays in place.
    Analyzer = CreateAnalyzer(QStringLiteral("Edit form \"") + table_ + u'"', *Vars, *Arrays, *Procs);
    Analyzer->LendModule(&dm_);
    SetScriptEditor(*Analyzer, form);
    try {
        TScriptTables& tables = ScriptTables(*Analyzer);
        // The account id is set before LoadTables. A new record stands for id 0 in the scripts'
        // tables.
        if (table_ == u"accounts") tables.AccountId = QString::number(recordMode_ == TRecordMode::New ? 0 : id_);
        const qint64 scriptId = recordMode_ == TRecordMode::New ? 0 : id_;
        tables.LoadTables(table_, static_cast<int>(scriptId));
        // Other tables are narrowed to the edited record by a filter on its id; for a new record
        // that filter is `id`=0.
        if (table_ != u"accounts") tables.AddTableFilter(table_, QStringLiteral("`id`=") + QString::number(scriptId));
        if (!tableInfo_.Ref.isEmpty() && !ownerId_.isEmpty())
            tables.OpenTableById(tableInfo_.Ref, ownerId_.toLongLong());
    } catch (const std::exception& err) {
        return WriteResult::Refusal(QString::fromUtf8(err.what()));
    }
    return ModelResult<>::Done();
}

// ---- elements

int TEditModel::ElementIndex(const QString& name) const {
    // Ignores case and returns the first match. Nameless elements are passed over, so an empty
    // name finds nothing and gives -1.
    for (int i = 0; i < Items.size(); ++i)
        if (!Items[i].Name.isEmpty() && Items[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool TEditModel::HandlerAttached(int index, TEditEvent event) const {
    if (index < 0 || index >= static_cast<int>(States.size())) return false;
    return State(index).Attached[static_cast<int>(event)];
}

ModelResult<> TEditModel::RunEvent(int index, TEditEvent event) {
    if (!Valid(index)) return ModelResult<>::Done();
    TObjInfo& e = Items[index];
    const TOperList* code = nullptr;
    switch (event) {
    case TEditEvent::Activate:
        // Activation runs once for each element. The mark is set at the end of the method even
        // when the script failed, so a faulty script reports its error a single time.
        if (e.ActivateDone) return ModelResult<>::Done();
        code = &e.OnActivateCode;
        break;
    case TEditEvent::Enter: code = &e.OnEnterCode; break;
    case TEditEvent::Exit: code = &e.OnExitCode; break;
    case TEditEvent::Change:
        // The change is noted before the script runs and does not depend on it, so it also holds
        // for an element without an OnChange script.
        e.Changed = true;
        code = &e.OnChangeCode;
        break;
    case TEditEvent::Click: code = &e.OnClickCode; break;
    }
    QString failure;
    // The test for empty code is needed for the call below too, where size minus one would
    // otherwise be -1.
    if (code && !code->empty() && Analyzer) {
        try {
            ::Value result;
            Analyzer->Execute(*code, static_cast<int>(code->size()) - 1, result);
        } catch (const ESyntaxError& err) {
            failure = RuntimeErrorText(event, e.Name, err.Text());
        } catch (const sql::Error& err) {
            failure = RuntimeErrorText(event, e.Name, err.Message());
        } catch (const EScriptError& err) {
            failure = RuntimeErrorText(event, e.Name, err.Message());
        } catch (const std::exception& err) {
            failure = RuntimeErrorText(event, e.Name, QString::fromUtf8(err.what()));
        }
    }
    if (event == TEditEvent::Activate) e.ActivateDone = true;
    if (!failure.isEmpty()) return WriteResult::Refusal(failure);
    return ModelResult<>::Done();
}

bool TEditModel::Enabled(int index, bool bound) const {
    // The payment of a fiscal receipt blocks bound elements alone; unbound ones still follow the
    // ordinary rules.
    if (bound && fiscal_) return false;
    return ElementEnabled(Exec.Access.Write, tableInfo_, dateLocked_, Items[index], bound);
}

// Asks the document rules as if the element were bound and leaves out the write right and the
// Enabled flag, so it can be true where Enabled is false.
bool TEditModel::Editable(int index) const { return !fiscal_ && FieldEditable(tableInfo_, dateLocked_, Items[index], true); }

bool TEditModel::ChecksDocumentDate(int index) const {
    const TObjInfo& e = Items[index];
    return e.Type == u"DATEEDIT" && e.Name == u"date" && tableInfo_.Type == u"doc";
}

bool TEditModel::DateInClosedMonth(double date) const {
    // A date of 0 means that none was entered and is not reported. The work period's own month
    // counts as open.
    return date != 0 && DateTimeToKey(1, QString(), date) < WorkPeriod(dm_.Month().WorkDate);
}

// ---- the record

QString TEditModel::RowText(const QString& column) const {
    if (!row_ || !row_->HasField(column)) return QString();
    return row_->AsString(column);
}

double TEditModel::RowDate(const QString& column) const { return row_ ? row_->AsDateTime(column) : 0; }

QString TEditModel::NewKey(int index) {
    const QString column = Items[index].Field;
    // Keys are made for a new or copied record and for the columns "code" and "id" alone. The
    // comparison works because PrepareElements has lowered the field names.
    if (recordMode_ == TRecordMode::Edit || (column != u"code" && column != u"id")) return QString();
    auto ds = dm_.OpenRead({NextCodeSql(table_, column)});
    const qint64 max = ds->IsEmpty() ? 0 : ds->AsInteger(QStringLiteral("MaxValue"));
    // Remembers that the form supplies the id itself. Write then takes the id from the form's text
    // instead of asking the connection for the last inserted one.
    if (column == u"id") idElement_ = index;
    // The key is padded to the table's key length, but never past what its column holds (the registry's default
    // key length of 11 is one more than a code column of 10).
    const int columnLen = Items[index].Len;
    const int width = columnLen > 0 ? std::min(tableInfo_.LenKey, columnLen) : tableInfo_.LenKey;
    return NextCodeValue(max, column, width, tableInfo_.CodeFill);
}

QString TEditModel::ButtonEditText(int index) {
    TObjInfo& e = Items[index];
    const TElementState& st = State(index);
    if (st.IsEnum) {
        // For an enumeration the shown field is fixed to "name", whatever the form description
        // asked for.
        e.Fields = QStringLiteral("name");
        return dm_.NameEnum(e.Sprav, QString::number(st.Key), QStringLiteral("name"));
    }
    QString text = recordMode_ != TRecordMode::New ? RowText(e.Field) : QString();
    if (e.Fields.isEmpty() || e.Sprav.isEmpty()) return text;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select * from %1").arg(sql::QuoteName(e.Sprav.toLower())),
                                QStringLiteral("where `id`=:id")},
                               {{QStringLiteral("id"), st.Key}});
        // When the key has no record in the reference table, the text stored in the row is shown
        // instead.
        if (ds->IsEmpty()) return text;
        // The scripts' copy of the reference table is moved to the same record, so that they see
        // what the user sees. An error here also ends in the fallback to the stored text.
        if (Analyzer) ScriptTables(*Analyzer).OpenTableById(e.Sprav, st.Key);
        return ComboEditText(e.Fields, [&](const QString& c) {
            return ds->HasField(c) ? ds->AsString(c).trimmed() : QString();
        });
    } catch (const std::exception&) {
        // The lookup failed: the stored text is shown as it is.
        return text;
    }
}

std::vector<TLookupItem> TEditModel::LookupItems(int index) {
    const TObjInfo& e = Items[index];
    const bool isEnum = State(index).IsEnum;
    // The records of the reference table: the key ("code" of an enumeration, else "id") and the shown fields.
    std::unique_ptr<sql::Dataset> ds;
    // Empty items are skipped, so "name;;code" shows two columns. The form's filter and sort order
    // are applied to a reference table but not to an enumeration, which is listed by code.
    const QStringList fields = e.Fields.split(u';', Qt::SkipEmptyParts);
    if (isEnum) {
        ds = dm_.OpenRead({QStringLiteral("select * from `listings` where `alias`=:alias order by `code`")},
                          {{QStringLiteral("alias"), e.Sprav.toLower()}});
    } else {
        QStringList lines{QStringLiteral("select * from %1").arg(sql::QuoteName(e.Sprav.toLower()))};
        if (!e.Filter.trimmed().isEmpty()) lines << QStringLiteral("where ") + e.Filter;
        if (!e.SortFields.trimmed().isEmpty()) lines << QStringLiteral("order by ") + sql::NameList(e.SortFields);
        ds = dm_.OpenRead(lines);
    }
    const QString keyField = isEnum ? QStringLiteral("code") : QStringLiteral("id");
    std::vector<TLookupItem> out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList shown;
        // Fields that the table lacks are left out of the text instead of showing as gaps; the
        // rest are joined by two blanks.
        for (const QString& f : fields)
            if (ds->HasField(f.trimmed())) shown << ds->AsString(f.trimmed()).trimmed();
        out.push_back({shown.join(QStringLiteral("  ")), ds->AsInteger(keyField)});
    }
    return out;
}

void TEditModel::OpenReferenceForScripts(int index, const QString& value) {
    const TObjInfo& e = Items[index];
    if (e.Sprav.isEmpty() || !Analyzer || State(index).IsEnum) return;
    try {
        ScriptTables(*Analyzer).OpenTableFiltered(e.Sprav, e.SortFields, e.Type == u"COMBOBOX", value.toLongLong(),
                                                  e.Filter);
    } catch (const std::exception&) {
        // The scripts then see the reference table without this record; the field keeps the value typed.
    }
}

QString TEditModel::PaddedCode(const QString& text) const {
    // An emptied code stays empty (a needed code is then refused), never a row of zeros.
    if (text.trimmed().isEmpty()) return QString();
    // Blank text has already returned above, so just a code with content gets here. The flag tells
    // Ret_acc whether the table has a fill character.
    return TDMform::Ret_acc(text, !tableInfo_.CodeFill.isEmpty());
}

int TEditModel::RefusedValue(const std::vector<TWrittenValue>& values, QString& message) const {
    // Stops at the first value that is refused, in the order of values, and returns its element so
    // that the caller can point to it. With nothing refused it returns -1 and clears message.
    for (const TWrittenValue& v : values) {
        const int index = ElementIndex(v.Element);
        if (!Valid(index)) continue;
        message = ValueRefusal(Items[index], v.Value, ElementCaption(Items, index));
        if (!message.isEmpty()) return index;
    }
    message.clear();
    return -1;
}

QString TEditModel::Caption(const QString& newText) const {
    TStrucDb probe;
    TDMform::FindInfoRec(columns_, QStringLiteral("name"), probe);
    // The "name" column serves as a caption only when it is a text column.
    const bool hasName = probe.Name != u"*" && probe.Type == u"C";
    return EditorCaption(FormCaption, recordMode_, table_, newText, [this](const QString& c) { return RowText(c); },
                         hasName);
}

// ---- checks before a save

QString ElementCaption(const TArrObjInfo& items, int index) {
    if (index < 0 || index >= items.size()) return {};
    const TObjInfo& e = items[index];
    // Looks for the element's name as the user sees it: its own caption, then that of the label
    // called "L_" plus its name, then the column name. An element "price" with a label "L_price"
    // reading "Price:" gives "Price".
    QString caption = e.Caption.trimmed();
    if (caption.isEmpty()) {
        const QString label = QStringLiteral("L_") + e.Name;
        for (const TObjInfo& other : items)
            if (other.Name.compare(label, Qt::CaseInsensitive) == 0) caption = other.Caption.trimmed();
    }
    while (caption.endsWith(u':')) caption.chop(1);
    caption = caption.trimmed();
    return caption.isEmpty() ? e.Field : caption;
}

QString ValueRefusal(const TObjInfo& e, const QString& value, const QString& caption) {
    const QString& k = e.Type;
    const bool number = k == u"SPINEDIT" || k == u"NUMERICEDIT" || e.FieldType == u"N";
    if (e.Need > 0) {
        const QString t = value.trimmed();
        bool empty = t.isEmpty();
        // A key or number of zero means that nothing was chosen or entered. Text that is no number
        // also converts to 0 and so counts as empty.
        if (k == u"COMBOEDIT" || (k == u"COMBOBOX" && !e.Sprav.isEmpty()) || number) empty = empty || t.toDouble() == 0;
        // A date can be present as text and still be no date: "0000" starts a zero date, and
        // 1899-12-30 is day 0 of the date type.
        if (k == u"DATEEDIT" || k == u"DATEMONTH") empty = empty || t.startsWith(QLatin1String("0000")) || t.startsWith(QLatin1String("1899-12-30"));
        if (empty) return QStringLiteral("Не заполнено поле \"%1\"").arg(caption);
    }
    // Tested before the length check, so that a negative number gets this message and not one
    // about its size.
    if (e.Unsigned && number && value.trimmed().toDouble() < 0)
        return QStringLiteral("Поле \"%1\" не может быть отрицательным").arg(caption);
    // What the column cannot hold is refused here, never cut by the box or the server.
    if (number && e.FieldType == u"N") return NumberFitRefusal(caption, value, e.Len, e.Dec, e.Unsigned);
    if (e.FieldType == u"C" && k != u"COMBOEDIT") return TextFitRefusal(caption, value, e.Len);
    return {};
}

QString DuplicateKeyText(const QString& serverMessage, const TArrObjInfo& items,
                         const std::vector<TWrittenValue>& values) {
    static const QRegularExpression duplicate(
        QStringLiteral("^Значение \"(.*)\" уже есть \\(уникальный ключ \"([^\"]*)\"\\)"));
    const QRegularExpressionMatch m = duplicate.match(serverMessage);
    // An empty result tells the caller that the message is not about a duplicate key and has to be
    // shown in another way.
    if (!m.hasMatch()) return {};
    const QString value = m.captured(1);
    const QString key = m.captured(2);
    int found = -1;
    // The key's name is tried first, as the column of an element. If it is no column, the first
    // written value equal to the duplicate one leads to its element. For the key "code" and the
    // value "123" the text becomes the caption of the code field, "123" and the closing words.
    for (int i = 0; i < items.size() && found < 0; ++i)
        if (!items[i].Field.isEmpty() && items[i].Field.compare(key, Qt::CaseInsensitive) == 0) found = i;
    for (const TWrittenValue& v : values) {
        if (found >= 0) break;
        if (v.Value != value) continue;
        for (int i = 0; i < items.size() && found < 0; ++i)
            if (items[i].Name == v.Element) found = i;
    }
    const QString caption = found >= 0 ? ElementCaption(items, found) : QStringLiteral("Запись");
    return QStringLiteral("%1 %2 уже есть").arg(caption, value);
}

// ---- the save

namespace {

void ExecStatement(sql::Connection& c, const TSaveStatement& s) {
    sql::Query q(c);
    for (const QString& l : s.Lines) q.Add(l);
    // The names must match the ":name" marks that SaveStatement put into the lines. An exception
    // is not caught here, so it leaves the transaction's callback before later writes run.
    for (auto it = s.Params.begin(); it != s.Params.end(); ++it) q.Bind(it.key(), it.value());
    q.Exec();
}

}  // namespace

void TEditModel::WritePictures(sql::Connection& c, const std::vector<TPictureWrite>& pictures, qint64 id) {
    for (const TPictureWrite& p : pictures) {
        const QVariantMap key{{QStringLiteral("table"), table_},
                              {QStringLiteral("alias"), p.Alias},
                              {QStringLiteral("type"), p.Type}};
        // A missing row is first inserted without its image. Both cases then go through the same
        // UPDATE, which is the one place that writes the bytes.
        if (!p.Found) {
            sql::Query q(c);
            q.Add(QStringLiteral("INSERT into `Photo` "))
                .Add(QStringLiteral("(`table`, `alias`, `type`, `idowner`, `date_ins`, `author`) "))
                .Add(QStringLiteral(" VALUES (:table, :alias, :type, ") + QString::number(id) + QStringLiteral(", '") +
                     tdt::ToSqlDateTime(tdt::Now()) + QStringLiteral("', ") + QString::number(dm_.AuthorId()) +
                     QStringLiteral(" )"));
            for (auto it = key.begin(); it != key.end(); ++it) q.Bind(it.key(), it.value());
            q.Exec();
        }
        sql::Query q(c);
        q.Add(QStringLiteral("UPDATE `photo` SET "))
            .Add(QStringLiteral("`Name`=\"RichViewEdit save\""))
            .Add(QStringLiteral(",`Image`=:Image"))
            .Add(QStringLiteral(",`author`=") + QString::number(dm_.AuthorId()))
            .Add(QStringLiteral("where Lower(`Table`)=:table and Lower(`Alias`)=:alias and Lower(`Type`)=:type"))
            .Add(QStringLiteral("and `idowner`=") + QString::number(id));
        // The columns are lowered in the condition but these values are bound as they come, so
        // alias and type are expected in lower case.
        for (auto it = key.begin(); it != key.end(); ++it) q.Bind(it.key(), it.value());
        q.Bind(QStringLiteral("Image"), p.Bytes);
        q.Exec();
    }
}

ModelResult<void> TEditModel::Save(const std::vector<TWrittenValue>& values, const std::vector<TPictureWrite>& pictures,
                                   const QString& idText) {
    try {
        return Write(values, pictures, idText);
    } catch (const sql::Error& e) {
        // Database errors go through SaveErrorText, which can name the field behind a duplicate
        // key. Other exceptions get the general write error with their own text in brackets.
        return ModelResult<void>::Refusal(SaveErrorText(e.Message()));
    } catch (const std::exception& e) {
        return ModelResult<void>::Refusal(Lang(QStringLiteral("ErrorWrite")) + u'(' + QString::fromUtf8(e.what()) + u')');
    }
}

ModelResult<void> TEditModel::Write(const std::vector<TWrittenValue>& values, const std::vector<TPictureWrite>& pictures,
                                    const QString& idText) {
    // Kept before anything can fail, because SaveErrorText searches these values to find the
    // element behind a duplicate key.
    lastValues_ = values;
    const bool insert = Inserting();
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    // An edit without changes ends as a success with savedId_ 0. A new record is written even
    // without values, since its row still has to be created.
    if (!insert && values.empty() && pictures.empty()) {
        savedId_ = 0;
        return {};  // nothing changed: nothing is written
    }
    qint64 id = id_;
    bool fiscal = false;
    // The row, its pictures and its journal row go together.
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& c) {
        // A fiscal receipt's payment is checked again with its row locked: no change of it is written.
        fiscal = !insert && dm_.FiscalReceiptRow(table_, id_, true);
        // Leaves the callback before any write. The refusal follows after the transaction, since
        // the callback itself returns nothing.
        if (fiscal) return;
        if (insert) {
            // A copy belongs to the owner of its source; a new record to the owner table's current record.
            lastStatement_ = InsertStatement(table_, ownerId_.isEmpty() ? QString() : NumberText(ownerId_), values,
                                             now, dm_.AuthorId());
            ExecStatement(c, lastStatement_);
            // The id has to be known here, as the pictures and the journal entry below are written
            // under it.
            id = idElement_ >= 0 ? idText.toLongLong() : static_cast<qint64>(c.LastInsertId());
        } else if (!values.empty()) {
            lastStatement_ = UpdateStatement(table_, values, now, dm_.AuthorId(), id_);
            ExecStatement(c, lastStatement_);
        }
        WritePictures(c, pictures, id);
        TDMform::TJurOp op;
        TDMform::InitJurOp(insert ? 4 : 5, table_, static_cast<int>(id), lastStatement_.JournalInfo, op);
        dm_.WriteJurOp(op);
    });
    if (!written.Ok()) {
        // Without a connection the data module holds the reason.
        return ModelResult<void>::Refusal(SaveErrorText(written.Shown() ? dm_.LastError() : written.Message));
    }
    if (fiscal) return ModelResult<void>::Refusal(kFiscalRowText);
    // Set and announced once the transaction has succeeded, so a refused save neither reports an
    // id nor marks the table as changed.
    savedId_ = id;
    dm_.MarkChanged(table_, static_cast<int>(savedId_));
    return {};
}

QString TEditModel::SaveErrorText(const QString& error) const {
    // The fiscal text is already meant for the user and passes unchanged. A duplicate key comes
    // next, and what is left gets the general message with the table's name and the server's text.
    if (error == kFiscalRowText) return error;
    const QString duplicate = DuplicateKeyText(error, Items, lastValues_);
    if (!duplicate.isEmpty()) return duplicate;
    return Lang(Inserting() ? QStringLiteral("ErrAddTableEntries") : QStringLiteral("ErrCorTableEntries")) +
           QStringLiteral(" \"") + table_ + QStringLiteral("\". ") + Lang(QStringLiteral("Error")) + u' ' + error;
}

}  // namespace editor

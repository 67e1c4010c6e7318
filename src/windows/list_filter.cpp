// The list filter's where text and condition lines.
#include "windows/list_filter.h"

#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/name_tables.h"
#include "database/structure_types.h"
#include "database/table_catalog.h"
#include "platform/sql.h"

#include <QRegularExpression>
#include <memory>

namespace {

// Accepts an optional minus, digits and an optional decimal part: -12.50 passes, while .5, +3, 1e5
// and an empty text do not, so Bare puts those in quotes.
bool IsNumberText(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

QString Quoted(const QString& text) { return QLatin1Char('"') + EscapeSQL(text) + QLatin1Char('"'); }

// A value that stands without quotes: a number as it is, anything else as a quoted text, so that no typed or
// stored text becomes part of the statement.
QString Bare(const QString& value) { return IsNumberText(value) ? value : Quoted(value); }

// The alias m has to match the one FilterCountText gives the table, because the finished where
// text is appended to that statement.
QString FieldExpression(const QString& field) {
    return QStringLiteral("`m`.") +
           (IsIdentifier(field) ? field : sql::QuoteName(field));
}

bool IsDateType(const QString& type) { return type == u"D" || type == u"DT"; }

}  // namespace

// Walks the conditions in list order and appends connector, opening bracket, comparison and
// closing bracket for the active ones. A case-insensitive text condition on name with mode left,
// operator = and value Ab becomes left(Lower(m.name),2)="ab", with the alias in back quotes. A
// list without active conditions gives an empty text.
QString BuildFilterWhere(const TArrFilter& filters) {
    QString where;
    for (const TFilter& f : filters) {
        if (!f.Active) continue;
        // The test is on the text built so far, not on the position: when inactive conditions come
        // first, the first active one still goes without its connector.
        const QString connector = where.isEmpty() ? QString() : QLatin1Char(' ') + f.Connector + QLatin1Char(' ');
        QString expression = FieldExpression(f.Field);
        // For a reference field the key is compared; Value then holds just the text the user saw.
        const QString raw = f.Reference.isEmpty() ? f.Value : f.KeyValue;
        QString value;
        QString op = f.Operator;
        if (f.Type == u"L") {
            value = f.Value == u"No" ? QStringLiteral("0") : QStringLiteral("1");
        } else if (IsDateType(f.Type)) {
            // An empty date is compared as the zero date, so the comparison still has a right-hand
            // side.
            const QString date = raw.isEmpty() ? QStringLiteral("0000-00-00") : raw;
            // Mode doubles as the name of the SQL function: year with the value 2024 gives
            // year(field)=2024, the number standing bare.
            if (!f.Mode.isEmpty() && f.Mode != u"date") {
                expression = f.Mode + QLatin1Char('(') + expression + QLatin1Char(')');
                value = Bare(date);
            } else {
                value = Quoted(date);
            }
        } else if (f.Type == u"C") {
            QString text = raw;
            // Both sides are lowered, the column by SQL and the text here; lowering one alone
            // would make them miss each other.
            if (f.CaseInsensitive) {
                expression = QStringLiteral("Lower(") + expression + QLatin1Char(')');
                text = LowerText(text);
            }
            // An empty text is tested against the trimmed column, so a column of blanks counts as
            // empty too. This branch comes before the modes, which would otherwise cut the column
            // to a length of 0.
            if (text.isEmpty()) {
                expression = QStringLiteral("trim(") + expression + QLatin1Char(')');
            } else if (f.Mode == u"left" || f.Mode == u"right") {
                // The length of the text as typed, not of its escaped form.
                expression = f.Mode + QLatin1Char('(') + expression + QLatin1Char(',') + QString::number(text.size()) +
                             QLatin1Char(')');
            } else if (f.Mode == u"substr") {
                expression = QStringLiteral("Locate(") + Quoted(text) + QLatin1Char(',') + expression +
                             QStringLiteral(")>0");
                // Locate(...)>0 is already a complete condition, so the operator is cleared and,
                // because of that, the value below stays empty as well.
                op.clear();
            }
            value = op.isEmpty() ? QString() : Quoted(text);
        } else {
            value = Bare(raw);
        }
        where += connector;
        // Group marks are written as they come, without a check that they pair up, so the list has
        // to hold matching ones. MakeFilter leaves the default o, which writes no bracket.
        if (f.Group == u"(") where += QLatin1Char('(');
        where += expression + op + value;
        if (f.Group == u")") where += QLatin1Char(')');
    }
    return where;
}

// The equals sign has to stay first: the filter window selects index 0 for a newly shown field,
// and MakeFilter falls back to the same operator.
const QStringList& FilterOperators() {
    static const QStringList ops{QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral("<"),
                                 QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
    return ops;
}

// Type and Reference are set first because the mode, the value and the key below are chosen by
// them. An empty connector becomes and, an empty operator becomes the equals sign.
TFilter MakeFilter(const TFilterInput& in) {
    TFilter f;
    f.Connector = in.Connector.isEmpty() ? QStringLiteral("and") : in.Connector;
    f.Field = in.Field.Name;
    f.Caption = in.Field.Caption.isEmpty() ? in.Field.Name : in.Field.Caption;
    f.Type = in.Field.Type;
    f.Reference = LowerText(in.Field.Ref);
    f.Operator = in.Operator.isEmpty() ? QStringLiteral("=") : in.Operator;
    if (f.Type == u"C") f.Mode = nametables::RetModeString(in.ModeIndex);
    else if (IsDateType(f.Type)) f.Mode = nametables::RetModeDate(in.ModeIndex);
    f.CaseInsensitive = in.CaseInsensitive;
    f.Value = in.Value;
    // An empty value counts as Yes here, so a caller whose box is unticked has to pass 0 or No.
    if (f.Type == u"L") f.Value = (in.Value != u"0" && in.Value != u"No") ? QStringLiteral("Yes") : QStringLiteral("No");
    // Only a number field with a reference has the drop-down of rows; another field's typed value is its key.
    if (!f.Reference.isEmpty()) f.KeyValue = f.Type == u"N" ? in.KeyValue : f.Value;
    return f;
}

// Gives one line for each condition, inactive ones included, so a line's index is also the
// condition's index; deleting by row depends on that. A left condition on the caption Name reads
// left(Name) = "Ab".
QStringList FilterLines(const TArrFilter& filters, const std::function<QString(const QString&)>& caption) {
    QStringList lines;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const TFilter& f = filters[i];
        // The previous line exists from the second condition on, since each pass appends exactly
        // one.
        if (i > 0) lines.last() += QLatin1Char(' ') + caption(f.Connector);
        const bool textMode = f.Type == u"C" &&
                              (f.Mode == u"left" || f.Mode == u"right" || f.Mode == u"substr");
        const bool dateMode = IsDateType(f.Type) && !f.Mode.isEmpty() && f.Mode != u"date";
        QString line = textMode || dateMode ? f.Mode + QLatin1Char('(') + f.Caption + QLatin1Char(')') : f.Caption;
        // The line shows Value, also for a reference field, where the where text compares KeyValue
        // instead.
        QString value = f.Type == u"L" ? caption(f.Value) : f.Value;
        if (f.Type == u"C" || !f.Reference.isEmpty()) value = QLatin1Char('"') + value + QLatin1Char('"');
        else if (IsDateType(f.Type) && !dateMode) value = QLatin1Char('{') + value + QLatin1Char('}');
        lines << line + QLatin1Char(' ') + f.Operator + QLatin1Char(' ') + value;
    }
    return lines;
}

QString FilterFieldTitle(const TStrucDb& field) {
    QString type = field.Type + QString::number(field.Len);
    if (field.Dec != 0) type += QLatin1Char('.') + QString::number(field.Dec);
    return (field.Caption.isEmpty() ? field.Name : field.Caption) + QStringLiteral(" ( <") + field.Name +
           QStringLiteral("> ") + type + QStringLiteral(" )");
}

// The where text is appended after arg has run, so a %1 typed in a value stays as typed. It must
// not be empty, or the statement would end at the word where.
QString FilterCountText(const QString& table, const QString& where) {
    return QStringLiteral("select count(*) as `CountResult` from %1 as `m`\nwhere ").arg(sql::QuoteName(table)) + where;
}

// Without an alias in the table info no structure is read, and the result comes back with
// Structured false and no fields instead of an error.
ModelResult<TFilterTable> ReadFilterTable(TDbSession& dm, const QString& table) {
    return Attempt([&] {
        TFilterTable out;
        TFiles info;
        TTableCatalog(dm).RetTableInfo(table, info);
        out.Name = TLookups(dm).GetName(table, QStringLiteral("name"));
        const QString structure = info.Alias.isEmpty() ? QString() : TTableCatalog(dm).ReadStrucTable(info.Alias);
        out.Structured = !structure.trimmed().isEmpty();
        if (out.Structured) TTableCatalog::ReadStrucDbList(structure, 0, out.Fields);
        return out;
    });
}

ModelResult<qint64> FilterRowCount(TDbSession& dm, const QString& table, const QString& where) {
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    return Attempt([&] { return c->Open(FilterCountText(table, where))->AsInteger(QStringLiteral("CountResult")); });
}

// The reference name is expected in lower case: it is compared with the lowered alias of the
// listings and with the literal names houses and users.
ModelResult<QList<TFilterRefEntry>> FilterReferenceEntries(TDbSession& dm, const QString& ref) {
    return Attempt([&] {
        std::unique_ptr<sql::Dataset> ds;
        QStringList display{QStringLiteral("NAME")};
        QString key = QStringLiteral("id");
        if (TLookups(dm).IsEnum(ref)) {
            key = QStringLiteral("code");
            ds = dm.OpenRead({QStringLiteral("select * from `listings`"), QStringLiteral("where Lower(`alias`)=:alias"),
                              QStringLiteral("order by NAME")},
                             {{QStringLiteral("alias"), ref}});
        } else {
            // Tables other than houses and users need a NAME column, since the order clause names
            // it.
            QString order = QStringLiteral("NAME");
            if (ref == u"houses") {
                display = {QStringLiteral("STREET"), QStringLiteral("HOME"), QStringLiteral("HOME_ALPHA")};
                order = QStringLiteral("STREET,HOME,HOME_ALPHA");
            } else if (ref == u"users") {
                display = {QStringLiteral("USERNAME")};
                order = QStringLiteral("USERNAME");
            }
            ds = dm.OpenRead({QStringLiteral("select * from %1").arg(sql::QuoteName(ref)), QStringLiteral("order by ") + order});
        }
        QList<TFilterRefEntry> entries;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList parts;
            for (const QString& d : display)
                if (ds->HasField(d)) parts << ds->AsString(d).trimmed();
            // Blank parts are dropped before joining, so street Main, number 5 and no letter give
            // "Main 5" without a trailing blank.
            parts.removeAll(QString());
            entries.append({parts.join(QLatin1Char(' ')), ds->AsString(key)});
        }
        return entries;
    });
}

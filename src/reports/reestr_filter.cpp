// The register's filter (conditions built from the dialog, the test that a text is one SQL condition) and
// the selection it narrows.
#include "reports/reestr_model.h"

#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "database/typed_sql.h"
#include "common/text_helpers.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool IsValidComparison(const QString& c) {
    static const QStringList ok = {"=", ">", "<", ">=", "<=", "<>"};
    return ok.contains(c);
}

// A decimal number as typed: an optional minus, digits, at most one "." with digits after it.
bool IsNumberText(const QString& text) {
    // "12", "-3" and "0.50" pass; ".5", "1.", "+3" and "1,5" do not. A space fails too, which is
    // why BuildCondition trims first.
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return re.match(text).hasMatch();
}

}  // namespace

// An empty result means that no condition could be built: an unlisted comparison, an unknown type,
// or a text that is no number for N. AddFilterCondition then returns false and leaves the filter
// alone.
QString BuildCondition(const TConditionInput& in) {
    if (!IsValidComparison(in.Comparison)) return {};
    QString f = in.Table + QLatin1Char('.') + in.Field;
    const QString type = in.Type.trimmed().toUpper();
    if (type == QLatin1String("C") || type == QLatin1String("T")) {
        QString value = in.Text;
        if (in.CaseInsensitive) {
            f = QStringLiteral("Lower(") + f + QLatin1Char(')');
            // Field and value are lowered together, or a stored "Main" would not meet a typed
            // "MAIN" under a case-sensitive collation.
            value = value.toLower();
        }
        // An empty value skips the match modes: trim(t.f)="" also finds a field of spaces, whereas
        // left(t.f,0) would be empty for any text.
        if (value.isEmpty()) return QStringLiteral("trim(") + f + QLatin1Char(')') + in.Comparison + QStringLiteral("\"\"");
        const QString escaped = EscapeSQL(value);
        switch (in.Match) {
        case TMatchMode::Substr:
            return QStringLiteral("Locate(\"") + escaped + QStringLiteral("\",") + f + QStringLiteral(")>0");
        case TMatchMode::Left:
        case TMatchMode::Right:
            // The length is that of the value before escaping, because the server compares the
            // unescaped text: "abc" gives left(t.f,3)="abc".
            f = (in.Match == TMatchMode::Left ? QStringLiteral("left(") : QStringLiteral("right(")) + f +
                QLatin1Char(',') + QString::number(value.size()) + QLatin1Char(')');
            break;
        case TMatchMode::Exact: break;
        }
        return f + in.Comparison + QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    if (type == QLatin1String("L")) return f + in.Comparison + (in.Logical ? QStringLiteral("1") : QStringLiteral("0"));
    if (type == QLatin1String("N")) {
        const QString number = in.Text.trimmed();
        if (!IsNumberText(number)) return {};
        return f + in.Comparison + number;
    }
    if (type == QLatin1String("D") || type == QLatin1String("DT")) {
        switch (in.DatePart) {
        case TDatePart::Date:
            // A DT value carries a time after its first ten characters; with that cut off, "="
            // matches a record from any hour of the day.
            if (type == QLatin1String("DT")) f = QStringLiteral("left(") + f + QStringLiteral(",10)");
            return f + in.Comparison + QLatin1Char('"') + tdt::ToSqlDate(tdt::DateOf(in.Date)) + QLatin1Char('"');
        case TDatePart::Year: return QStringLiteral("year(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 0, 9999));
        // Out-of-range parts are pulled to the nearest valid one: month 13 is asked for as 12, day
        // 0 as 1.
        case TDatePart::Month: return QStringLiteral("month(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 1, 12));
        case TDatePart::Day: return QStringLiteral("day(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 1, 31));
        }
    }
    return {};
}

// Builds the text that FilterWhere reads, where or joins the conditions of one line and and joins
// the lines. Adding "b=2" to "a=1" gives "a=1 or b=2", or two lines when newLine is set.
QString AddCondition(const QString& filter, const QString& condition, bool newLine) {
    if (condition.isEmpty()) return filter;
    QString text = filter;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (text.trimmed().isEmpty()) return condition;
    return text + (newLine ? QStringLiteral("\n") : QStringLiteral(" or ")) + condition;
}

// "a=1 or b=2", a blank line and "c=3" become (a=1 or b=2) and (c=3). The parentheses matter
// because and binds tighter than or; blank lines are dropped because () is no SQL.
QString FilterWhere(const QString& filterText) {
    QStringList parts;
    for (const QString& line : filterText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.trimmed().isEmpty()) parts << QLatin1Char('(') + line.trimmed() + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

bool IsSingleCondition(const QString& text) {
    // Read by the one reader of typed SQL: a comment, a ";", an unclosed quote or unbalanced parentheses make
    // the text no single condition, nor do the words that would reach past one.
    int depth = 0;
    for (const typedsql::TToken& t : typedsql::Tokens(text)) {
        switch (t.Kind) {
        case typedsql::TokenKind::Unclosed:
        case typedsql::TokenKind::Comment: return false;
        case typedsql::TokenKind::Symbol:
            if (t.Word == QLatin1String(";")) return false;
            if (t.Word == QLatin1String("(")) ++depth;
            // Equal counts are not enough: "a) or (b" balances, yet its first ")" would close the
            // parenthesis that gets wrapped around the condition.
            if (t.Word == QLatin1String(")") && --depth < 0) return false;
            break;
        case typedsql::TokenKind::Word: {
            static const QStringList banned = {QStringLiteral("into"), QStringLiteral("outfile"),
                                               QStringLiteral("dumpfile"), QStringLiteral("union"),
                                               QStringLiteral("procedure")};
            if (banned.contains(t.Word)) return false;
            break;
        }
        default: break;
        }
    }
    return depth == 0;
}

// A count lets the server try the condition while a single row comes back. The condition must not
// be empty, since where () is no SQL.
QStringList FilterTrialSql(const QString& table, const QString& where) {
    return {QStringLiteral("select count(*) as `CountResult` from ") + sql::QuoteName(table),
            QStringLiteral("where (") + where + QLatin1Char(')')};
}

// ---- the selection

namespace {
// A derived table under the real table's name: the join still says `users`, but select * brings in
// just these six columns of it.
const QString kUserNames = QStringLiteral(
    "(select `Id`, `UserName`, `name_short`, `last_name`, `first_name`, `middle_name` from `users`) as `users`");

// The selection with its select list: the records' columns, or only the keys.
QStringList Selection(const TSelectionInput& in, bool keysOnly) {
    const QString t = sql::QuoteName(in.Table);  // back-quoted
    const QString keys = QStringLiteral("select ") + t + QStringLiteral(".`id`");
    const bool houses = !in.Closed.contains(QStringLiteral("houses"));
    QStringList q;
    if (in.Table != QLatin1String("accounts")) {
        q << (keysOnly ? keys : QStringLiteral("select *")) + QStringLiteral(" from ") + t;
        if (in.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0 &&
            !in.Closed.contains(QStringLiteral("accounts"))) {
            q << QStringLiteral("left join `accounts` on (`accounts`.`id` = ") + t + QStringLiteral(".`idowner`) ");
            // Houses are reached through the account's `addres`, so this join must follow the one
            // with accounts and is left out without it.
            if (houses) q << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
        }
    } else if (houses) {
        // Both tables have an `id`, so the house's values get names of their own; the branch
        // without houses supplies the same two names as null.
        q << (keysOnly ? keys : QStringLiteral("select *, `houses`.`flras` as `sdm_flras`, `houses`.`id` as `sdm_id`"))
          << QStringLiteral("from `accounts`") << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
    } else {
        q << (keysOnly ? keys : QStringLiteral("select *, null as `sdm_flras`, null as `sdm_id`"))
          << QStringLiteral("from `accounts`");
    }
    // The author's row joins with its name columns only: the selection is what the formulas see.
    q << QStringLiteral("left join ") + kUserNames + QStringLiteral(" on (") + t + QStringLiteral(".`author` = `users`.`Id`) ");
    // Turns true once a where is written, so that later conditions open with and.
    bool where = false;
    if (!in.KeyCondition.isEmpty()) {
        if (houses && !in.Closed.contains(QStringLiteral("sector")))
            q << QStringLiteral("left join `sector` on (`houses`.`sector1` = `sector`.`id`) ");
        // No join may be added past this point. The parentheses keep an or inside the key
        // condition from loosening the conditions after it.
        q << QStringLiteral("where (") + in.KeyCondition + QLatin1Char(')');
        where = true;
    }
    if (in.Type.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
        // Mode M compares six-digit months: 2024-03-15 loses its dashes and is cut to 202403.
        // Otherwise the bounds are whole dates. Both ends belong to the range.
        const bool months = in.DateMode.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
        const QString from = months ? tdt::ToSqlDate(in.DateFrom).remove(QLatin1Char('-')).left(6) : tdt::ToSqlDate(in.DateFrom);
        const QString to = months ? tdt::ToSqlDate(in.DateTo).remove(QLatin1Char('-')).left(6) : tdt::ToSqlDate(in.DateTo);
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where ")) + QStringLiteral("(Left(") + t +
                 QStringLiteral(".`date`,10)>='") + from + QStringLiteral("' and Left(") + t +
                 QStringLiteral(".`date`,10)<='") + to + QStringLiteral("')");
        where = true;
        if (in.KeyField.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && in.OwnerId > 0) {
            q << QStringLiteral(" and ");
            q << t + QStringLiteral(".`IdOwner`=") + QString::number(in.OwnerId);
        }
    }
    if (!in.SqlFilter.isEmpty()) {
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where "));
        q << QLatin1Char('(') + in.SqlFilter + QLatin1Char(')');
        // A filter in the selection may lead the server along another index than the table's key: the records
        // come in the order of their keys whatever the filter, read whole or by keys.
        q << QStringLiteral("order by ") + t + QStringLiteral(".`id`");
    }
    return q;
}

}  // namespace

QStringList SelectionSql(const TSelectionInput& in) { return Selection(in, false); }

QStringList SelectionKeysSql(const TSelectionInput& in) { return Selection(in, true); }

// Reads full rows for a batch of keys, such as SelectionKeysSql yields. The key list replaces the
// filter in a copy of the input, while the key condition and the dates still apply. Three keys
// give `id` in (:key0, :key1, :key2), names the caller has to bind; at least one key is needed, as
// in () is no SQL.
QStringList SelectionByKeysSql(TSelectionInput in, int keys) {
    QStringList names;
    for (int i = 0; i < keys; ++i) names << QStringLiteral(":key") + QString::number(i);
    in.SqlFilter = sql::QuoteName(in.Table) + QStringLiteral(".`id` in (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    return Selection(in, false);
}

QStringList EnumSelectionSql() { return {QStringLiteral("select * from `listings`"), QStringLiteral("where `alias`=:alias")}; }

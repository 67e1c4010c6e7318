/*
 * Builds the SQL text and bound values of a list window from its column descriptions, and holds
 * the small rules around that list: search text, delete checks, button states and the choice of
 * editor. BuildListQuery checks each column against the table's structure and the catalog, then
 * gathers select items, joins, conditions and order into a TListQuery. It keeps the text up to the
 * joins and the conditions without the folder apart, so that ResortText can put them together
 * again with another order. The :folder placeholder has no value until ListParams adds one, so a
 * text with the folder condition needs ListParams before it runs. The functions after ResortText
 * decide from their arguments alone and run no queries.
 */
#include "windows/list_query.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "platform/sql.h"
#include "shell/dataset_model.h"

#include <QRegularExpression>

namespace {

// The result points into the given structure, so it lives no longer than that array stays
// unchanged. Null means there is no such column, and callers use that as their test for existence.
const TStrucDb* FindColumn(const TArrStrucDb& structure, const QString& name) {
    for (const TStrucDb& s : structure)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// The condition stands in parentheses as a whole ("(a) or (b)" does not).
bool IsWrapped(const QString& c) {
    // An opening and a closing parenthesis at the ends prove nothing yet; the loop checks that the
    // first one is closed by the last. In "(a) or (b)" the depth falls to 0 at the third
    // character, before the end, so the answer is false.
    if (!c.startsWith(QLatin1Char('(')) || !c.endsWith(QLatin1Char(')'))) return false;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QChar ch = c[i];
        if (!quote.isNull()) {
            // Inside quotes a backslash hides the next character, so an escaped quote does not end
            // the literal and parentheses in a value are not counted.
            if (ch == QLatin1Char('\\')) ++i;
            else if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) quote = ch;
        else if (ch == QLatin1Char('(')) ++depth;
        else if (ch == QLatin1Char(')') && --depth == 0 && i != c.size() - 1) return false;
    }
    // A depth above 0 means unbalanced text such as "((a)", or a quote left open that swallowed
    // the last parenthesis. Either counts as not wrapped.
    return depth == 0;
}


// The users' table is no table of the registry, yet a list names its rows' authors from it (the default view of
// every new table has such a column): its name columns only, never its passwords, levels or settings.
bool IsUsers(const QString& table) { return LowerText(table) == QLatin1String("users"); }
bool IsUserNameColumn(const QString& field) {
    static const QStringList names = {QStringLiteral("username"), QStringLiteral("name_short"),
                                      QStringLiteral("last_name"), QStringLiteral("first_name"),
                                      QStringLiteral("middle_name")};
    // The field is put into lower case before the comparison, so entries of the list must be
    // written in lower case to match.
    return names.contains(LowerText(field));
}

}  // namespace

// Shows the rows inside the folder together with the folder's own row. The outer parentheses keep
// the "or" whole when another condition is joined to it.
QString FolderCondition(bool quoted) {
    return quoted ? QStringLiteral("((`m`.`parent`=:folder) or (`m`.`id`=:folder))")
                  : QStringLiteral("((m.parent=:folder) or (m.id=:folder))");
}

// Works on a copy, so the same query can be run for one folder after another without changing its
// stored parameters.
QVariantMap ListParams(const TListQuery& q, qint64 folder) {
    QVariantMap params = q.Params;
    params.insert(QStringLiteral("folder"), folder);
    return params;
}

QString JoinConditions(const QStringList& conditions) {
    QStringList parts;
    for (const QString& c : conditions)
        if (!c.trimmed().isEmpty()) parts << c.trimmed();
    // A single condition goes back without added parentheses, and none at all gives an empty
    // string, which callers take as "no WHERE".
    if (parts.size() < 2) return parts.value(0);
    // Each condition keeps its own meaning beside the others: "a or b" next to the owner's condition must not
    // let the rows of other owners through.
    for (QString& p : parts)
        if (!IsWrapped(p)) p = QLatin1Char('(') + p + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

// An explicit DateType wins; otherwise the type of the table's date column decides. Type "C"
// passes the period texts on as they are, any other type, even an unknown one, turns them into a
// lower and an upper SQL bound.
void PeriodBounds(const TListQueryInput& in, QString& from, QString& to) {
    QString type = in.DateType;
    if (type.isEmpty())
        if (const TStrucDb* date = FindColumn(in.Structure, QStringLiteral("date"))) type = date->Type;
    if (type == u"C") {
        from = in.PeriodFrom;
        to = in.PeriodTo;
        return;
    }
    from = PeriodToSQLBound(in.PeriodFrom, QStringLiteral("min"));
    to = PeriodToSQLBound(in.PeriodTo, QStringLiteral("max"));
}

// Columns keep their places: entry n of the result describes entry n of the input even when it
// turns out invalid. That number also makes the join alias and the field suffixes, so column 2
// gets r2, name2 and :r2_alias.
TListQuery BuildListQuery(const TListQueryInput& in, TListCatalog& catalog) {
    TListQuery q;
    const bool datedKind = in.TableKind == u"doc" || in.TableKind == u"reg";
    const bool hasDate = FindColumn(in.Structure, QStringLiteral("date")) != nullptr;
    const bool folders = in.Levels > 1;

    // Fields read besides the columns (the colour conditions'), when the table has them and no column selects them.
    QStringList extra;
    for (const QString& f : in.ColorFields) {
        const QString name = LowerText(f.trimmed());
        // A name the table does not have is dropped here, as it would make the whole query fail.
        if (name.isEmpty() || !FindColumn(in.Structure, name)) continue;
        const QString item = QStringLiteral("m.") + name;
        if (!extra.contains(item)) extra << item;
    }

    QString periodFrom, periodTo;
    if (datedKind) PeriodBounds(in, periodFrom, periodTo);

    for (qsizetype n = 0; n < in.Columns.size(); ++n) {
        TListColumn col;
        col.Info = in.Columns[n];
        TInfoGrid& info = col.Info;
        col.ViewName = info.Name;
        const QString N = QString::number(n);
        const QString alias = QStringLiteral("r") + N;  // of the column's joined table
        const TStrucDb* real = FindColumn(in.Structure, info.Name);
        if (!real) col.Valid = false;
        else {
            col.Length = real->Len;
            col.Decimals = real->Dec;
        }
        // A reference to an enumeration is rewritten as a reference to listings. IdEnum must be
        // taken before Ref is overwritten, since it later becomes the value of the join's alias
        // parameter.
        if (!info.Ref.isEmpty() && info.Ref != u"listings" && catalog.IsEnum(info.Ref)) {
            info.IdEnum = info.Ref;
            info.Ref = QStringLiteral("listings");
        }
        QStringList refFields;
        for (const QString& f : info.Fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!f.trimmed().isEmpty()) refFields << f.trimmed();
        if (col.Valid && !info.Ref.isEmpty() && info.Ref != u"listings") {
            const bool users = IsUsers(info.Ref);
            // One unknown field or an empty field list makes the column invalid, so the branches
            // below can take refFields.first() and put the names into the text.
            bool ok = !refFields.isEmpty() && (users || catalog.IsKnownTable(info.Ref));
            for (const QString& f : refFields)
                ok = ok && (users ? IsUserNameColumn(f) : catalog.HasField(info.Ref, f));
            col.Valid = ok;
        }
        if (info.Date.isEmpty() || info.Date == u"now") info.Date = in.WorkPeriod;

        // SelectItems and FieldMap grow together: result field k belongs to column FieldMap[k].
        // Adding to one without the other would shift the values of the columns after it.
        const auto select = [&](const QString& item) {
            q.SelectItems << item;
            q.FieldMap << static_cast<int>(n);
        };
        if (!col.Valid) {
            // An invalid column selects nothing but still needs a field to point at; id is present
            // in every query built here.
            col.Field = QStringLiteral("id");
        } else if (info.Ref.isEmpty()) {
            select(QStringLiteral("m.") + sql::QuoteName(info.Name, sql::NameStyle::PlainAsWritten));
            col.Field = info.Name;
            col.Fields = QStringList{info.Name};
        } else if (info.Ref == u"listings") {
            select(QStringLiteral("m.") + sql::QuoteName(info.Name, sql::NameStyle::PlainAsWritten));
            select(alias + QStringLiteral(".name as ") + sql::QuoteName(QStringLiteral("name") + N, sql::NameStyle::PlainAsWritten));
            // The code alone does not name a row, as listings holds the values of many
            // enumerations; the alias narrows the join to this one. A left join keeps rows whose
            // code has no match.
            q.Joins << QStringLiteral("left join `listings` as %1 on (m.%2=%1.`code` and Lower(%1.`alias`)=:%1_alias)")
                           .arg(sql::QuoteName(alias, sql::NameStyle::PlainAsWritten),
                                sql::QuoteName(info.Name, sql::NameStyle::PlainAsWritten));
            q.Params.insert(alias + QStringLiteral("_alias"), LowerText(info.IdEnum));
            col.Field = QStringLiteral("name") + N;
            col.Fields = QStringList{col.Field};
        } else {
            select(QStringLiteral("m.") + sql::QuoteName(info.Name, sql::NameStyle::PlainAsWritten));
            const bool reg = info.Ref == u"reg_accounts";
            if (reg) {
                const QString first = sql::QuoteName(refFields.first(), sql::NameStyle::PlainAsWritten);
                // For reg_accounts the first field is read twice, under its own name and under the
                // numbered one: with field sum in column 1, as sum and as sum1. Both entries map
                // to the same column.
                select(alias + QLatin1Char('.') + first + QStringLiteral(" as ") + first);
            }
            for (const QString& f : refFields) {
                // The column number keeps names apart when two columns read the same field: name
                // from columns 1 and 3 becomes name1 and name3.
                select(alias + QLatin1Char('.') + sql::QuoteName(f, sql::NameStyle::PlainAsWritten) + QStringLiteral(" as ") +
                       sql::QuoteName(f + N, sql::NameStyle::PlainAsWritten));
                col.Fields << f + N;
            }
            col.Field = col.Fields.first();
            col.FirstRefField = refFields.first();
            // The register is joined the other way round: its rows point to the list's row through
            // idowner, and the date picks the period. Other tables are found by the id stored in
            // the column.
            if (reg) {
                q.Joins << QStringLiteral("left join `reg_accounts` as %1 on (m.id=%1.idowner ) and (%1.`date`=:%1_date )")
                               .arg(sql::QuoteName(alias, sql::NameStyle::PlainAsWritten));
                q.Params.insert(alias + QStringLiteral("_date"), info.Date);
            } else
                q.Joins << QStringLiteral("left join %1 as %2 on (m.%3=%2.id )")
                               .arg(sql::QuoteName(info.Ref), sql::QuoteName(alias, sql::NameStyle::PlainAsWritten),
                                    sql::QuoteName(info.Name, sql::NameStyle::PlainAsWritten));
        }

        // A column that selects nothing cannot order the rows.
        if (!col.Valid) info.Sort = false;
        if (info.Sort) {
            if (info.FieldsSort.isEmpty()) info.FieldsSort = info.Name;
            if (!info.Ref.isEmpty()) {
                // The stored key is replaced by the fields shown, so rows are ordered by what the
                // user reads. In column 2, "idclient,date" with the reference field last_name
                // becomes "last_name2,date".
                QStringList items = info.FieldsSort.split(QLatin1Char(','));
                for (QString& item : items)
                    if (item.trimmed() == info.Name) item = col.Fields.join(QLatin1Char(','));
                col.FieldsSort = items.join(QLatin1Char(','));
            } else {
                col.FieldsSort = info.FieldsSort;
            }
            // The first sortable column gives the opening order; later ones just keep their
            // FieldsSort for ResortText.
            if (q.SortColumn < 0) q.SortColumn = static_cast<int>(n);
        }
        q.Columns << col;
    }

    // The service fields go into a copy and behind the column fields. SelectItems and FieldMap
    // stay as they were, and result fields past the end of FieldMap belong to no column.
    QStringList list = q.SelectItems;
    for (const QString& item : extra)
        if (!list.contains(item)) list << item;
    list << QStringLiteral("m.id");
    if (folders) list << QStringLiteral("`m`.`isfolder`") << QStringLiteral("`m`.`parent`");

    QStringList where;
    if (in.KeyField == u"id") {
        where << QStringLiteral("(m.idowner=:owner)");
        q.Params.insert(QStringLiteral("owner"), in.OwnerId);
    }
    // A period the user chose applies to any table with a date. Without one, the period limits
    // just documents and registers that have the date button and are not opened by owner.
    if (in.PeriodChosen && hasDate) {
        QString from, to;
        PeriodBounds(in, from, to);
        where << QStringLiteral("m.date>=:period_from and m.date<=:period_to");
        q.Params.insert(QStringLiteral("period_from"), from);
        q.Params.insert(QStringLiteral("period_to"), to);
        q.PeriodCondition = true;
    } else if (in.KeyField != u"id" && datedKind && in.HasDateButton && hasDate) {
        where << QStringLiteral("(`m`.`date`>=:period_from and `m`.`date`<=:period_to)");
        q.Params.insert(QStringLiteral("period_from"), periodFrom);
        q.Params.insert(QStringLiteral("period_to"), periodTo);
        q.PeriodCondition = true;
    }
    where << in.Query << in.Where;
    // The folder condition stays out of BaseWhere, because ResortText adds its own form of it.
    q.BaseWhere = JoinConditions(where);
    q.Where = folders && in.ByFolders ? JoinConditions({q.BaseWhere, FolderCondition(true)}) : q.BaseWhere;

    if (q.SortColumn >= 0) q.OrderBy = sql::NameList(q.Columns[q.SortColumn].FieldsSort);
    // The folder mark leads the order, so folders stay grouped whatever column sorts the rest.
    if (folders) q.OrderBy = q.OrderBy.isEmpty() ? QStringLiteral("`m`.`isfolder`") : QStringLiteral("`m`.`isfolder`,") + q.OrderBy;

    QStringList lines{QStringLiteral("select "), list.join(QLatin1Char(',')),
                      QStringLiteral("from %1 as `m`").arg(sql::QuoteName(in.Table))};
    lines << q.Joins;
    // Taken before WHERE and ORDER BY are added; moving it lower would make ResortText write those
    // parts twice.
    q.BaseQuery = lines.join(QLatin1Char('\n'));
    if (!q.Where.isEmpty()) lines << QStringLiteral("WHERE ") + q.Where;
    if (!q.OrderBy.isEmpty()) lines << QStringLiteral("ORDER BY ") + q.OrderBy + QStringLiteral("; ");
    q.Text = lines.join(QLatin1Char('\n'));
    return q;
}

// Placeholders are the same as in the first text, so the values from ListParams serve here too. A
// column number out of range, or a column without FieldsSort, drops the column order but keeps the
// folder order.
QString ResortText(const TListQuery& q, const TListQueryInput& in, int sortColumn, bool descending) {
    QString sort;
    if (sortColumn >= 0 && sortColumn < q.Columns.size() && !q.Columns[sortColumn].FieldsSort.isEmpty())
        sort = SortOrderText(q.Columns[sortColumn].FieldsSort, descending);
    QString where = q.BaseWhere;
    if (in.Levels > 1) {
        sort = sort.isEmpty() ? QStringLiteral("m.isfolder") : QStringLiteral("m.isfolder,") + sort;
        if (in.ByFolders) where = JoinConditions({where, FolderCondition(false)});
    }
    QString text = q.BaseQuery;
    if (!where.isEmpty()) text += QStringLiteral("\nWHERE ") + where;
    if (!sort.isEmpty()) text += QStringLiteral("\nORDER BY ") + sort + QStringLiteral("; ");
    return text;
}

QString SearchTextFor(const TListColumn& column, const QString& typed) {
    // A reference column shows its first reference field, so that field, not the column's own
    // name, tells whether codes are searched. Typed "123" then becomes "0000000123".
    const bool code = column.Info.Ref.isEmpty() ? column.Info.Name == u"code" : column.FirstRefField == u"code";
    return code ? PadLeft(typed, 10, QLatin1Char('0')) : typed;
}

QString DeletedRecordInfo(const QList<TDeletedCell>& cells, const std::function<QString(const QString&)>& caption) {
    // The patterns allow digits at the end because BuildListQuery adds the column number to joined
    // fields, as in code3 or last_name2.
    static const QRegularExpression codeField(QStringLiteral("^code\\d*$"));
    static const QRegularExpression numberedName(QStringLiteral("^name\\d+$"));
    static const QRegularExpression lastName(QStringLiteral("^last_name\\d*$"));
    QStringList parts;
    for (const TDeletedCell& c : cells) {
        const QString f = LowerText(c.Field);
        if (codeField.match(f).hasMatch()) {
            // Padding zeros are cut for reading: "0000000123" gives "123", and a value of zeros
            // alone leaves nothing after the equals sign.
            QString v = c.Value;
            while (v.startsWith(QLatin1Char('0'))) v.remove(0, 1);
            parts << caption(QStringLiteral("PersonalAccount")) + QLatin1Char('=') + v;
        } else if ((numberedName.match(f).hasMatch() && LowerText(c.ColumnName) == u"service") || f == u"service") {
            parts << caption(QStringLiteral("Service")) + QLatin1Char('=') + c.Value;
        } else if (f == u"id") {
            parts << caption(QStringLiteral("Code")) + QLatin1Char('=') + c.Value;
        } else if (f == u"name" || lastName.match(f).hasMatch() || f == u"first_name" || f == u"middle_name") {
            parts << c.Value;
        } else if (f == u"date") {
            parts << caption(QStringLiteral("Date")) + QLatin1Char('=') + c.Value;
        } else if (f == u"sum") {
            parts << caption(QStringLiteral("Amount")) + QLatin1Char('=') + c.Value;
        }
    }
    return parts.join(QStringLiteral(", "));
}

// The first reason found is the one reported, so the order of the checks matters. A table named
// accounts is judged by its balance and skips the reference and period checks, but still goes
// through the folder check.
TDeleteVerdict DeleteVerdict(const TDeleteFacts& f) {
    if (f.Locked) return TDeleteVerdict::Locked;
    if (f.Fiscal) return TDeleteVerdict::FiscalReceipt;
    if (f.Table == u"accounts") {
        // Balances are compared in whole kopecks: a sum of many amounts is never exactly 0 in floating point.
        if (!f.RegisterBalance.IsZero()) return TDeleteVerdict::AccountWithHistory;
    } else if (f.TableKind == u"ref" && f.Referenced) {
        return TDeleteVerdict::CanNotDelete;
    } else if (f.TableKind == u"doc" && f.HasDate && !f.DatePeriod.isEmpty() && f.DatePeriod < f.WorkPeriod) {
        // A document from the work period itself passes, and one with an empty period is not
        // compared.
        return TDeleteVerdict::CanNotDelete;
    }
    if (f.Folders && f.IsFolder && f.Children > 0) return TDeleteVerdict::NonEmptyFolder;
    return TDeleteVerdict::Allowed;
}

QString DeleteRefusalKey(TDeleteVerdict verdict) {
    switch (verdict) {
    case TDeleteVerdict::Locked: return QStringLiteral("LockDelete!!!");
    case TDeleteVerdict::AccountWithHistory: return QStringLiteral("NotDeleteAccountWithHistory!!!");
    case TDeleteVerdict::CanNotDelete: return QStringLiteral("CanNotDelete!!!");
    case TDeleteVerdict::NonEmptyFolder: return QStringLiteral("CanNotDeleteNonEmptyFolder!!!");
    // An empty key does not mean that deletion is allowed, as FiscalReceipt gives one too; callers
    // have to look at the verdict itself.
    case TDeleteVerdict::FiscalReceipt:
    case TDeleteVerdict::Allowed: break;
    }
    return {};
}

TButtonStates ListButtonStates(const TAccess& rights, int rowCount, bool folders, qint64 currentFolder,
                               bool onFolderOwnRow) {
    TButtonStates s;
    const bool rows = rowCount > 0;
    // The flag counts just in lists with folders. The open folder's own row is there to show where
    // the user is, so editing, copying, deleting and moving are off on it.
    const bool ownRow = folders && onFolderOwnRow;
    s.New = rights.Insert;
    s.Edit = rights.Edit && rows && !ownRow;
    s.Copy = rights.Edit && rows && !ownRow;
    s.Delete = rights.Delete && rows && !ownRow;
    s.Print = s.Find = s.Filter = s.Report = rows;
    // Does not depend on the row count, so the user can get back out of an empty folder.
    s.FolderBack = folders && currentFolder != 0;
    s.FolderMove = folders && rows && !ownRow;
    return s;
}

TEditRoute RouteEdit(const QString& table, editor::TRecordMode mode, int userLevel, bool folders, bool isFolderRow) {
    // The table decides before the folder test, so price and services never reach the folder
    // dialog. For services a level of 1 or lower opens the editor, while 2 gives NoAuthority.
    if (table == u"price") return TEditRoute::TariffEditor;
    if (table == u"services") return userLevel <= 1 ? TEditRoute::ServiceEditor : TEditRoute::NoAuthority;
    // Modes other than Edit go on to the record editor even when the current row is a folder.
    if (folders && mode == editor::TRecordMode::Edit && isFolderRow) return TEditRoute::FolderDialog;
    return TEditRoute::RecordEditor;
}

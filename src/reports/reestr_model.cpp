// The register builder's decisions: columns, defaults, conditions, selection, templates and run values.
#include "reports/reestr_model.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString Cap(const char* key) { return Shell().GetLangItem(QString::fromLatin1(key)); }

const TStrucDb* FindField(const TArrStrucDb& structure, const QString& name) {
    for (const TStrucDb& f : structure)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// 10^decimals for the exact sums (decimals beyond 9 are summed as 9).
qint64 Scale(int decimals) {
    qint64 s = 1;
    for (int i = 0; i < std::clamp(decimals, 0, 9); ++i) s *= 10;
    return s;
}

bool IsValidComparison(const QString& c) {
    static const QStringList ok = {"=", ">", "<", ">=", "<=", "<>"};
    return ok.contains(c);
}

// A decimal number as typed: an optional minus, digits, at most one "." with digits after it.
bool IsNumberText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return re.match(text).hasMatch();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------- columns

bool IsRowNumberFormula(const QString& formula) {
    const QString f = formula.trimmed().toUpper();
    return f == QStringLiteral("ПОРНОМ") || f == QLatin1String("NPP") || f == QStringLiteral("ПОРЯДКОВЫЙНОМЕР") ||
           f == QLatin1String("INDEXNUMBER");
}

void ApplyReferenceFormula(TInfoColumn& column, const TColumnRef& ref) {
    const QString table = ref.Table.trimmed().toLower();
    if (table.isEmpty()) return;
    column.Type = QStringLiteral("C");
    column.Len = 50;
    column.Dec = 0;
    if (table == QLatin1String("listings")) {
        column.Formula = QStringLiteral("NameEnum(\"") + ref.Enum + QStringLiteral("\",") + column.Formula +
                         QLatin1Char(')');
    } else if (table == QLatin1String("archive")) {
        column.Type = QStringLiteral("N");
        column.Len = 10;
        column.Dec = 2;
        column.Formula = ref.Field.compare(QLatin1String("balance"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("balance()")
                             : QStringLiteral("archiv(\"") + ref.Field + QStringLiteral("\")");
    } else {
        column.Formula = QStringLiteral("NameItem(") + column.Formula + QStringLiteral(",\"") + ref.Table +
                         QStringLiteral("\",\"") + ref.Field + QStringLiteral("\")");
    }
}

TInfoColumn RowNumberColumn() {
    TInfoColumn c;
    c.Name = QStringLiteral("№");
    c.Type = QStringLiteral("N");
    c.Len = 5;
    c.Width = 50;
    c.Align = 2;
    c.Formula = QStringLiteral("IndexNumber");
    c.Active = true;
    return c;
}

TArrInfoColumn DefaultColumns(const QString& table, const TArrStrucDb& structure, const TArrInfoGrid& grid) {
    TArrInfoColumn out{RowNumberColumn()};
    for (const TInfoGrid& g : grid) {
        TInfoColumn c;
        c.Name = g.Caption;
        if (const TStrucDb* f = FindField(structure, g.Name)) {
            c.Type = f->Type;
            c.Len = quint16(std::max(0, f->Len));
            c.Dec = quint16(std::max(0, f->Dec));
            if (c.Len == 0 && c.Type == QLatin1String("D")) c.Len = 10;
            if (c.Len == 0 && c.Type == QLatin1String("DT")) c.Len = 20;
        } else {
            c.Type = QStringLiteral("N");
        }
        c.Align = g.Align;
        c.Width = quint16(std::max(0, g.Width));
        c.Formula = table + QLatin1Char('.') + g.Name;
        c.Sorting = g.Name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
        c.Active = true;
        ApplyReferenceFormula(c, {g.Ref, g.IdEnum, g.Fields});
        out.append(c);
    }
    return out;
}

TInfoColumn ColumnFromField(const QString& table, const TStrucDb& field, const QString& enumAlias) {
    TInfoColumn c;
    c.Name = field.Caption.isEmpty() ? field.Name : field.Caption;
    c.Type = field.Type;
    c.Len = quint16(std::max(0, field.Len));
    c.Dec = quint16(std::max(0, field.Dec));
    c.Width = quint16(std::min(65535, c.Len * 10));
    c.Formula = table + QLatin1Char('.') + field.Name;
    c.Active = true;
    if (!enumAlias.isEmpty()) ApplyReferenceFormula(c, {QStringLiteral("listings"), enumAlias, QString()});
    else if (!field.Ref.isEmpty()) ApplyReferenceFormula(c, {field.Ref, QString(), QStringLiteral("name")});
    return c;
}

TArrStrucDb EnumStructure() {
    struct Row {
        const char* name;
        const char* caption;
        const char* type;
        int len;
        const char* ref;
    };
    static const Row rows[] = {{"id", "Code", "N", 11, ""},          {"alias", "Alias", "C", 20, ""},
                               {"code", "Code", "N", 11, ""},        {"name", "Name", "C", 255, ""},
                               {"name_short", "NameShort", "C", 20, ""}, {"comment", "Comment", "C", 255, ""},
                               {"date_from", "ValidFrom", "D", 10, ""}, {"date_befor", "ValidBefor", "D", 10, ""},
                               {"picture", "Picture", "N", 11, ""},  {"date_ins", "DateInsert", "DT", 19, ""},
                               {"date_upd", "DateUpdate", "DT", 19, ""}, {"author", "Author", "N", 11, "users"}};
    TArrStrucDb out;
    for (const Row& r : rows) {
        TStrucDb f;
        f.Name = QString::fromLatin1(r.name);
        f.Caption = Shell().GetLangItem(QString::fromLatin1(r.caption));
        f.Type = QString::fromLatin1(r.type);
        f.Len = r.len;
        f.Ref = QString::fromLatin1(r.ref);
        f.Lock = true;
        out.append(f);
    }
    return out;
}

TArrInfoColumn DefaultEnumColumns(const QString& alias) {
    auto column = [](const QString& name, const QString& formula, int width) {
        TInfoColumn c;
        c.Name = name;
        c.Type = QStringLiteral("C");
        c.Len = 255;
        c.Width = quint16(width);
        c.Formula = formula;
        c.Active = true;
        return c;
    };
    TInfoColumn code = column(Cap("Code"), alias + QStringLiteral(".code"), 40);
    code.Type = QStringLiteral("N");
    code.Len = 11;
    code.Align = 2;
    code.Sorting = true;
    return {code, column(Cap("Name"), alias + QStringLiteral(".name"), 270),
            column(Cap("Comment"), alias + QStringLiteral(".comment"), 300),
            column(Cap("Author"), QStringLiteral("NameItem(") + alias + QStringLiteral(".author,\"users\",\"username\")"),
                   130)};
}

// ---------------------------------------------------------------------------------------------------- defaults

void SetLookDefaults(TReportDefine& d, bool isEnum, bool excelDefault) {
    d.RowsList = isEnum ? 74 : 60;
    d.RowsFirst = 0;
    d.NumList = true;
    d.NumColumns = false;
    d.DateTime = true;
    d.BorderVS = d.BorderHS = d.CellVS = d.CellHS = -1;
    const int silver = 0xC0C0C0;
    d.ColorML = d.ColorTL = d.ColorIL = d.ColorBord = silver;
    d.ColorTF = ColorByName(QStringLiteral("lemon"), QString(), 0);
    d.ColorMF = 0xFFFFFF;
    d.ColorIF = d.ColorTF;
    d.ColorMT = d.ColorTT = d.ColorIT = 0;
    d.BorderW = 1;
    d.CellPadding = 1;  // text off the cell lines, so that neighbouring numbers and codes do not run together
    d.Srift = d.SriftTitle = d.SriftItog = QStringLiteral("Times New Roman");
    d.SizeSrift = d.SizeSriftTitle = d.SizeSriftItog = 8;
    d.Bold = d.Italic = d.UnderLine = d.StrikeOut = false;
    d.BoldTitle = d.ItalicTitle = d.UnderLineTitle = d.StrikeOutTitle = false;
    d.BoldItog = true;
    d.ItalicItog = d.UnderLineItog = d.StrikeOutItog = false;
    d.Format = excelDefault ? QStringLiteral("excel") : QStringLiteral("word");
}

void SetPageDefaults(TReportDefine& d, double tableWidthMm) {
    d.TopMargin = d.BottomMargin = d.LeftMargin = d.RightMargin = 5;
    d.Orient = tableWidthMm > 0 && d.LeftMargin + tableWidthMm + d.RightMargin > 210 ? 1 : 0;
}

double TableWidthMm(const TArrInfoColumn& columns, double charWidth) {
    double pixels = 0;
    for (const TInfoColumn& c : columns) pixels += c.Width > 0 ? c.Width : c.Len * charWidth;
    return pixels / 96.0 * 25.4;
}

bool EqualSpacings(const TReportDefine& d) {
    return d.BorderVS == d.BorderHS && d.BorderHS == d.CellVS && d.CellVS == d.CellHS;
}

// ---------------------------------------------------------------------------------------------------- types

QStringList TypeChoices() {
    return {QStringLiteral("Цифровой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
            QStringLiteral("Логический"), QStringLiteral("Гипертекст")};
}

int TypeChoiceOf(const QString& type) {
    static const QStringList letters = {"N", "C", "D", "L", "G"};
    const int i = static_cast<int>(letters.indexOf(type.trimmed().toUpper()));
    return i < 0 ? 0 : i;
}

void ChooseColumnType(TInfoColumn& c, int choice) {
    static const char* letters[] = {"N", "C", "D", "L", "G"};
    static const int lengths[] = {10, 10, 8, 1, 10};
    if (choice < 0 || choice > 4) return;
    c.Type = QString::fromLatin1(letters[choice]);
    c.Len = quint16(lengths[choice]);
    if (choice != 0) {
        c.Dec = 0;
        c.SumResult = false;
    }
}

// ---------------------------------------------------------------------------------------------------- filter

QString BuildCondition(const TConditionInput& in) {
    if (!IsValidComparison(in.Comparison)) return {};
    QString f = in.Table + QLatin1Char('.') + in.Field;
    const QString type = in.Type.trimmed().toUpper();
    if (type == QLatin1String("C") || type == QLatin1String("T")) {
        QString value = in.Text;
        if (in.CaseInsensitive) {
            f = QStringLiteral("Lower(") + f + QLatin1Char(')');
            value = value.toLower();
        }
        if (value.isEmpty()) return QStringLiteral("trim(") + f + QLatin1Char(')') + in.Comparison + QStringLiteral("\"\"");
        const QString escaped = EscapeSQL(value);
        switch (in.Match) {
        case TMatchMode::Substr:
            return QStringLiteral("Locate(\"") + escaped + QStringLiteral("\",") + f + QStringLiteral(")>0");
        case TMatchMode::Left:
        case TMatchMode::Right:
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
            if (type == QLatin1String("DT")) f = QStringLiteral("left(") + f + QStringLiteral(",10)");
            return f + in.Comparison + QLatin1Char('"') + tdt::ToSqlDate(tdt::DateOf(in.Date)) + QLatin1Char('"');
        case TDatePart::Year: return QStringLiteral("year(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 0, 9999));
        case TDatePart::Month: return QStringLiteral("month(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 1, 12));
        case TDatePart::Day: return QStringLiteral("day(") + f + QLatin1Char(')') + in.Comparison + QString::number(std::clamp(in.Number, 1, 31));
        }
    }
    return {};
}

QString AddCondition(const QString& filter, const QString& condition, bool newLine) {
    if (condition.isEmpty()) return filter;
    QString text = filter;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (text.trimmed().isEmpty()) return condition;
    return text + (newLine ? QStringLiteral("\n") : QStringLiteral(" or ")) + condition;
}

QString FilterWhere(const QString& filterText) {
    QStringList parts;
    for (const QString& line : filterText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.trimmed().isEmpty()) parts << QLatin1Char('(') + line.trimmed() + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

bool IsSingleCondition(const QString& text) {
    int depth = 0;
    QString words;  // the text outside quotes, for the keyword check
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A quoted text or name: a doubled quote or a backslash escape stays inside it.
            qsizetype j = i + 1;
            for (; j < text.size(); ++j) {
                if (c != QLatin1Char('`') && text[j] == QLatin1Char('\\')) {
                    ++j;
                    continue;
                }
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            if (j >= text.size()) return false;  // not closed
            i = j;
            words += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('#')) return false;
        if (c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) return false;
        if (c == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) return false;
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')') && --depth < 0) return false;
        words += c;
    }
    if (depth != 0) return false;
    static const QRegularExpression banned(QStringLiteral("\\b(into|outfile|dumpfile|union|procedure)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !banned.match(words).hasMatch();
}

QStringList FilterTrialSql(const QString& table, const QString& where) {
    return {QStringLiteral("select count(*) as `CountResult` from `") + sql::EscapeName(table) + QLatin1Char('`'),
            QStringLiteral("where (") + where + QLatin1Char(')')};
}

// ---------------------------------------------------------------------------------------------------- selection

QStringList SelectionSql(const TSelectionInput& in) {
    const QString t = sql::EscapeName(in.Table);
    QStringList q;
    if (in.Table != QLatin1String("accounts")) {
        q << QStringLiteral("select * from `") + t + QLatin1Char('`');
        if (in.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0) {
            q << QStringLiteral("left join `accounts` on (`accounts`.`id` = `") + t + QStringLiteral("`.`idowner`) ");
            q << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
        }
    } else {
        q << QStringLiteral("select *, `houses`.`flras` as `sdm_flras`, `houses`.`id` as `sdm_id`")
          << QStringLiteral("from `accounts`") << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
    }
    q << QStringLiteral("left join `users` on (`") + t + QStringLiteral("`.`author` = `users`.`Id`) ");
    bool where = false;
    if (!in.KeyCondition.isEmpty()) {
        q << QStringLiteral("left join `sector` on (`houses`.`sector1` = `sector`.`id`) ");
        q << QStringLiteral("where (") + in.KeyCondition + QLatin1Char(')');
        where = true;
    }
    if (in.Type.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
        const bool months = in.DateMode.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
        const QString from = months ? tdt::ToSqlDate(in.DateFrom).remove(QLatin1Char('-')).left(6) : tdt::ToSqlDate(in.DateFrom);
        const QString to = months ? tdt::ToSqlDate(in.DateTo).remove(QLatin1Char('-')).left(6) : tdt::ToSqlDate(in.DateTo);
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where ")) + QStringLiteral("(Left(`") + t +
                 QStringLiteral("`.`date`,10)>='") + from + QStringLiteral("' and Left(`") + t +
                 QStringLiteral("`.`date`,10)<='") + to + QStringLiteral("')");
        where = true;
        if (in.KeyField.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && in.OwnerId > 0) {
            q << QStringLiteral(" and ");
            q << QLatin1Char('`') + t + QStringLiteral("`.`IdOwner`=") + QString::number(in.OwnerId);
        }
    }
    if (!in.SqlFilter.isEmpty()) {
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where "));
        q << QLatin1Char('(') + in.SqlFilter + QLatin1Char(')');
    }
    return q;
}

QStringList EnumSelectionSql() { return {QStringLiteral("select * from `listings`"), QStringLiteral("where `alias`=:alias")}; }

// ---------------------------------------------------------------------------------------------------- templates

QString NextTemplateAlias(const QStringList& aliases) {
    static const QRegularExpression re(QStringLiteral("^template_(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    for (const QString& a : aliases) {
        const auto m = re.match(a.trimmed());
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toLongLong());
    }
    return QStringLiteral("Template_") + QString::number(highest + 1);
}

TSaveDecision DecideTemplateSave(int templateInUse, int sameNameId) {
    if (templateInUse > 0) return {TSaveAction::Update, sameNameId > 0 ? sameNameId : templateInUse};
    if (sameNameId > 0) return {TSaveAction::AskOverwrite, sameNameId};
    return {TSaveAction::Insert, 0};
}

QStringList TemplateUpdateSql(const QString& table, int id, const QString& now, int userId) {
    return {QStringLiteral("UPDATE `reports` SET "), QStringLiteral("`name`=:Name"),
            QStringLiteral(",`idtable`=:Table"), QStringLiteral(",`mode`=\"report\""),
            QStringLiteral(",`modeexec`=\"ByCycle\""), QStringLiteral(",`details`=:DetailsL"),
            QStringLiteral(",`formula`=:SynMemoCalc"), QStringLiteral(",`conditions`=:SynMemoFilter"),
            QStringLiteral(",`items`=:Items"), QStringLiteral(",`date_upd`=\"") + now + QLatin1Char('"'),
            QStringLiteral(",`author`=") + QString::number(userId), QStringLiteral("where `id`=") + QString::number(id)};
    Q_UNUSED(table);
}

QStringList TemplateInsertSql(const QString& table, const QString& now, int userId) {
    Q_UNUSED(table);
    return {QStringLiteral("INSERT into `reports` ("),
            QStringLiteral("`type`, `mode`, `idtable`, `modeexec`, `alias`, `name`, `is_template`, "),
            QStringLiteral("`template`, `parm`, `details`, `Procedures`, `OnActive`, `befor`, `formula`, `after`,"),
            QStringLiteral("`conditions`, `items`, `items_sum`, `description`,"), QStringLiteral("`dialog1`, `dialog2`, "),
            QStringLiteral("`date_ins`, `author`) "), QStringLiteral(" VALUES ("),
            QStringLiteral("\"list\",\"report\",:Table,\"ByCycle\""),
            QStringLiteral(",:Alias,:Name,\"1\",\"\",\"\",:DetailsL,\"\",\"\",\"\",:SynMemoCalc,\"\""),
            QStringLiteral(",:SynMemoFilter,:Items,\"\",\"\",\"\",\"\""), QStringLiteral(",\"") + now + QLatin1Char('"'),
            QLatin1Char(',') + QString::number(userId), QStringLiteral(" )")};
}

std::vector<std::pair<int, QString>> ReadTemplateList(TDMform& dm, const QString& table) {
    std::vector<std::pair<int, QString>> out;
    auto ds = dm.OpenRead({QStringLiteral("select `id`, `name` from `reports`"),
                           QStringLiteral("where `idtable`=:table and `is_template`=1"), QStringLiteral("order by `name`")},
                          {{QStringLiteral("table"), table}});
    for (ds->First(); !ds->Eof(); ds->Next())
        out.emplace_back(static_cast<int>(ds->AsInteger(QStringLiteral("id"))), ds->AsString(QStringLiteral("name")));
    return out;
}

int FirstTemplateId(TDMform& dm, const QString& table) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from `reports`"),
                           QStringLiteral("where `is_template`=1 and `idtable`=:table"), QStringLiteral("limit 1")},
                          {{QStringLiteral("table"), table}});
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("id")));
}

bool LoadTemplate(TDMform& dm, int id, TReestrTemplate& t) {
    auto ds = dm.OpenRead({QStringLiteral("select `name`, `details`, `formula`, `conditions`, `items` from `reports`"),
                           QStringLiteral("where `id`=:id")},
                          {{QStringLiteral("id"), id}});
    if (ds->IsEmpty()) return false;
    t.Id = id;
    t.Name = ds->AsString(QStringLiteral("name"));
    t.Details = ds->AsString(QStringLiteral("details"));
    t.Formula = ds->AsString(QStringLiteral("formula"));
    t.Conditions = ds->AsString(QStringLiteral("conditions"));
    t.Items = ds->AsString(QStringLiteral("items"));
    return true;
}

int FindTemplateByName(TDMform& dm, const QString& table, const QString& name) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from `reports`"),
                           QStringLiteral("where `is_template`=1 and `idtable`=:table and Lower(`name`)=:Name")},
                          {{QStringLiteral("table"), table}, {QStringLiteral("Name"), name.toLower()}});
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("id")));
}

bool WriteTemplate(TDMform& dm, const QString& table, int id, const TReestrTemplate& t, int* newId) {
    sql::Connection* conn = dm.ConnectionOk();
    if (!conn) return false;
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const int user = Shell().UserId;
    try {
        sql::Query q(*conn);
        auto bind = [&] {
            q.Bind(QStringLiteral("Name"), t.Name).Bind(QStringLiteral("Table"), table);
            q.Bind(QStringLiteral("DetailsL"), t.Details).Bind(QStringLiteral("SynMemoCalc"), t.Formula);
            q.Bind(QStringLiteral("SynMemoFilter"), t.Conditions).Bind(QStringLiteral("Items"), t.Items);
        };
        if (id > 0) {
            for (const QString& l : TemplateUpdateSql(table, id, now, user)) q.Add(l);
            bind();
            q.Exec();
            conn->Commit();
            if (newId) *newId = id;
            return true;
        }
        // The alias is chosen among every alias of `reports` (the column is unique); a clash with a row written
        // meanwhile by another workstation tries the next number.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QStringList aliases;
            auto ds = dm.OpenRead({QStringLiteral("select `alias` from `reports` where `alias` like 'Template\\_%'")});
            for (ds->First(); !ds->Eof(); ds->Next()) aliases << ds->AsString(QStringLiteral("alias"));
            q.Clear();
            for (const QString& l : TemplateInsertSql(table, now, user)) q.Add(l);
            bind();
            q.Bind(QStringLiteral("Alias"), NextTemplateAlias(aliases));
            try {
                q.Exec();
            } catch (const sql::Error& e) {
                conn->Rollback();
                if (e.Code() == 1062 && attempt < 4) continue;  // duplicate alias
                throw;
            }
            const quint64 inserted = conn->LastInsertId();
            conn->Commit();
            if (newId) *newId = static_cast<int>(inserted);
            return true;
        }
    } catch (const std::exception& e) {
        try {
            conn->Rollback();
        } catch (...) {
        }
        ShowError(nullptr, Shell().GetLangItem(id > 0 ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
                               QStringLiteral(" \"Reports\"!!!\n\r") + Cap("Error") + QLatin1Char(' ') +
                               QString::fromUtf8(e.what()));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------- values

QString StoredDateText(double date) {
    if (date == 0) return {};
    QString text = tdt::ToSqlDateTime(date);
    if (text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
    return text;
}

TReestrCell MakeCell(const TInfoColumn& column, const ::Value& value) {
    TReestrCell cell;
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N")) {
        double n = 0;
        if (value.IsNumeric() || value.Kind() == ValueKind::Logical) n = value.ToNumber();
        else if (value.Kind() == ValueKind::Date) n = value.RawFloat();
        else if (value.Kind() == ValueKind::Text) n = value.RawText().trimmed().toDouble();
        cell.Number = std::isfinite(n) ? RoundValue(std::min<int>(column.Dec, 18), n) : 0;
        return cell;
    }
    if (type == QLatin1String("D") || type == QLatin1String("DT")) {
        if (value.Kind() == ValueKind::Date || value.IsNumeric()) cell.Text = StoredDateText(value.ToNumber());
        else if (value.Kind() == ValueKind::Text) cell.Text = value.RawText().trimmed();
        return cell;
    }
    if (type == QLatin1String("L")) {
        bool on = false;
        if (value.Kind() == ValueKind::Logical) on = value.RawLogical();
        else if (value.IsNumeric()) on = value.ToNumber() != 0;
        else if (value.Kind() == ValueKind::Text) {
            const QString t = value.RawText().trimmed().toUpper();
            on = t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") ||
                 t == QLatin1String("X");
        }
        cell.Text = on ? QStringLiteral("1") : QString();
        return cell;
    }
    if (value.IsEmpty() || value.IsNull()) return cell;
    if (value.Kind() == ValueKind::Date) cell.Text = StoredDateText(value.RawFloat());
    else if (value.Kind() == ValueKind::Logical) cell.Text = value.RawLogical() ? QStringLiteral("X") : QString();
    else cell.Text = value.ToText();
    return cell;
}

QString FormattedValue(const TInfoColumn& column, const TReestrCell& cell, int rowNumber) {
    if (IsRowNumberFormula(column.Formula)) return QString::number(rowNumber);
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N"))
        return FormatNumberStyle(column.Len, std::min<int>(column.Dec, 18), column.Format, cell.Number, true);
    if (type == QLatin1String("L")) return cell.Text == QLatin1String("1") ? QStringLiteral("X") : QString();
    if (type == QLatin1String("D") || type == QLatin1String("DT")) return cell.Text;
    return ChangeCase(cell.Text, column.Format);
}

int ColumnAlign(const TInfoColumn& column) {
    if (column.Align >= 0) return std::min(column.Align, 2);
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N")) return 2;
    if (type == QLatin1String("L")) return 1;
    return 0;
}

void SortRows(std::vector<TReestrRow>& rows, const TArrInfoColumn& columns, bool descending) {
    struct Key {
        int Index;
        bool Number;
    };
    std::vector<Key> keys;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Sorting) keys.push_back({i, columns[i].Type.trimmed().toUpper() == QLatin1String("N")});
    if (keys.empty() && !columns.isEmpty())
        keys.push_back({0, columns[0].Type.trimmed().toUpper() == QLatin1String("N")});
    auto less = [&](const TReestrRow& a, const TReestrRow& b) {
        for (const Key& k : keys) {
            const TReestrCell& x = a[std::size_t(k.Index)];
            const TReestrCell& y = b[std::size_t(k.Index)];
            int c = 0;
            if (k.Number) c = x.Number < y.Number ? -1 : (y.Number < x.Number ? 1 : 0);
            else c = x.Text.compare(y.Text, Qt::CaseInsensitive);
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), less);
}

std::vector<double> ColumnSums(const std::vector<TReestrRow>& rows, const TArrInfoColumn& columns) {
    std::vector<double> sums(std::size_t(columns.size()), 0.0);
    for (int i = 0; i < columns.size(); ++i) {
        const TInfoColumn& c = columns[i];
        if (!c.SumResult || c.Type.trimmed().toUpper() != QLatin1String("N")) continue;
        const qint64 scale = Scale(c.Dec);
        qint64 units = 0;
        for (const TReestrRow& r : rows) units += std::llround(r[std::size_t(i)].Number * double(scale));
        sums[std::size_t(i)] = RoundValue(c.Dec, double(units) / double(scale));
    }
    return sums;
}

std::vector<int> PageSizes(int rowCount, int rowsList, int rowsFirst) {
    std::vector<int> pages;
    if (rowCount <= 0) return pages;
    if (rowsList <= 0) return {rowCount};
    int left = rowCount;
    int first = rowsFirst > 0 ? rowsFirst : rowsList;
    pages.push_back(std::min(left, first));
    left -= pages.back();
    while (left > 0) {
        pages.push_back(std::min(left, rowsList));
        left -= pages.back();
    }
    return pages;
}

std::vector<int> GroupSpans(const TArrInfoColumn& columns) {
    std::vector<int> spans(std::size_t(columns.size()), 0);
    for (int i = 0; i < columns.size();) {
        const QString group = columns[i].Group.trimmed();
        int j = i + 1;
        if (!group.isEmpty())
            while (j < columns.size() && columns[j].Group.trimmed() == group) ++j;
        if (!group.isEmpty()) spans[std::size_t(i)] = j - i;
        i = j;
    }
    return spans;
}

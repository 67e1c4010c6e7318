// The register builder's decisions: columns, defaults, conditions, selection, templates and run values.
#include "reports/reestr_model.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "database/listview_read.h"
#include "database/typed_sql.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/reestr_output.h"
#include "script/account_charges.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/charges.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "script/tables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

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

// Compiles a script with its context; the compiled code, or an error shown and false.
bool CompileScript(TLexicalAnalyzer& an, const QString& context, const QString& text, TOperList& code) {
    an.Context = context;
    try {
        an.Compile(text);
        an.GetCode(code);
        return true;
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        return false;
    }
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

namespace {
const QStringList& TypeLetters() {
    static const QStringList letters = {"N", "C", "D", "L", "G"};
    return letters;
}
}  // namespace

int TypeChoiceOf(const QString& type) {
    const int i = static_cast<int>(TypeLetters().indexOf(type.trimmed().toUpper()));
    return i < 0 ? 0 : i;
}

QString FieldTypeOfChoice(int choice) { return TypeLetters().value(choice); }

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
        if (typedsql::IsQuote(c)) {
            const qsizetype j = typedsql::ClosingQuote(text, i);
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
    return {QStringLiteral("select count(*) as `CountResult` from ") + sql::QuoteName(table),
            QStringLiteral("where (") + where + QLatin1Char(')')};
}

// ---------------------------------------------------------------------------------------------------- selection

namespace {
const QString kUserNames = QStringLiteral(
    "(select `Id`, `UserName`, `name_short`, `last_name`, `first_name`, `middle_name` from `users`) as `users`");
}  // namespace

QStringList SelectionSql(const TSelectionInput& in) {
    const QString t = sql::QuoteName(in.Table);  // back-quoted
    QStringList q;
    if (in.Table != QLatin1String("accounts")) {
        q << QStringLiteral("select * from ") + t;
        if (in.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0) {
            q << QStringLiteral("left join `accounts` on (`accounts`.`id` = ") + t + QStringLiteral(".`idowner`) ");
            q << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
        }
    } else {
        q << QStringLiteral("select *, `houses`.`flras` as `sdm_flras`, `houses`.`id` as `sdm_id`")
          << QStringLiteral("from `accounts`") << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
    }
    // The author's row joins with its name columns only: the selection is what the formulas see.
    q << QStringLiteral("left join ") + kUserNames + QStringLiteral(" on (") + t + QStringLiteral(".`author` = `users`.`Id`) ");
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
    auto ds = dm.OpenRead({QStringLiteral("select `reports`.`name`, `details`, `formula`, `conditions`, `items`, "
                                          "`reports`.`author`, `users`.`stat` from `reports`"),
                           QStringLiteral("left join `users` on `users`.`id` = `reports`.`author`"),
                           QStringLiteral("where `reports`.`id`=:id")},
                          {{QStringLiteral("id"), id}});
    if (ds->IsEmpty()) return false;
    t.Author = static_cast<int>(ds->AsInteger(QStringLiteral("author")));
    // A template of no user is the base's own; one whose user is gone is taken as an operator's.
    t.AuthorLevel = t.Author == 0                        ? 0
                    : ds->IsNull(QStringLiteral("stat")) ? 2
                                                         : static_cast<int>(ds->AsInteger(QStringLiteral("stat")));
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
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const int user = Shell().UserId;
    auto bind = [&](sql::Query& q) {
        q.Bind(QStringLiteral("Name"), t.Name).Bind(QStringLiteral("Table"), table);
        q.Bind(QStringLiteral("DetailsL"), t.Details).Bind(QStringLiteral("SynMemoCalc"), t.Formula);
        q.Bind(QStringLiteral("SynMemoFilter"), t.Conditions).Bind(QStringLiteral("Items"), t.Items);
    };
    QString error;
    try {
        if (id > 0) {
            const bool ok = ExecTransaction(dm, [&](sql::Connection& conn) {
                sql::Query q(conn);
                for (const QString& l : TemplateUpdateSql(table, id, now, user)) q.Add(l);
                bind(q);
                q.Exec();
            }, error);
            if (ok && newId) *newId = id;
            if (ok || error.isEmpty()) return ok;  // no connection: it has said why
        } else {
            // The alias is chosen among every alias of `reports` (the column is unique); a clash with a row
            // written meanwhile by another workstation tries the next number.
            for (int attempt = 0; attempt < 5; ++attempt) {
                bool clash = false;
                quint64 inserted = 0;
                const bool ok = ExecTransaction(dm, [&](sql::Connection& conn) {
                    QStringList aliases;
                    auto ds = dm.OpenRead({QStringLiteral("select `alias` from `reports` where `alias` like 'Template\\_%'")});
                    for (ds->First(); !ds->Eof(); ds->Next()) aliases << ds->AsString(QStringLiteral("alias"));
                    sql::Query q(conn);
                    for (const QString& l : TemplateInsertSql(table, now, user)) q.Add(l);
                    bind(q);
                    q.Bind(QStringLiteral("Alias"), NextTemplateAlias(aliases));
                    try {
                        q.Exec();
                    } catch (const sql::Error& e) {
                        clash = e.Code() == 1062 && attempt < 4;  // duplicate alias
                        throw;
                    }
                    inserted = conn.LastInsertId();
                }, error);
                if (ok) {
                    if (newId) *newId = static_cast<int>(inserted);
                    return true;
                }
                if (error.isEmpty()) return false;  // no connection: it has said why
                if (!clash) break;
            }
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    ShowError(nullptr, Shell().GetLangItem(id > 0 ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
                           QStringLiteral(" \"Reports\"!!!\n\r") + Cap("Error") + QLatin1Char(' ') + error);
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

// ---------------------------------------------------------------------------------------------------- the run

namespace {

QString SelectionErrorText(const std::exception& error) {
    auto* e = dynamic_cast<const sql::Error*>(&error);
    if (e && e->Code() == typedsql::kStatementTimeout)
        return QStringLiteral("Выборка остановлена: запрос выполнялся дольше %1 с").arg(typedsql::TimeLimit());
    return ScriptErrorMessage(error);
}

}  // namespace

TReestrRunner::TReestrRunner(TDMform& dm) : dm_(dm) {}
TReestrRunner::~TReestrRunner() = default;

TReestrResult TReestrRunner::Run(const TReestrRunInput& in) {
    TReestrResult result;
    result.StartTime = tdt::Now();
    QElapsedTimer clock;
    clock.start();

    // New script tables: the standard variables of the working month and the key of the run.
    vars_ = CreateStdVars(QString(), WorkPeriod(), WorkPeriod());
    vars_->SetValue(QStringLiteral("KeyReport"), ::Value(in.KeyText), 1, QString());
    vars_->SetValue(QStringLiteral("КлючОтчета"), ::Value(in.KeyText), 1, QString());
    arrays_ = std::make_unique<TArrays>();

    // The procedures: every service formula as "EvalService<id>", then library 1 (tables only).
    QString fixedList;
    try {
        if (!in.IsEnum) {
            const QStringList text = BuildServiceScript(dm_, ReadServiceList(dm_), nullptr, fixedList, QStringLiteral("1,"));
            procs_ = CompileProcFile(text, *vars_, *arrays_);
        } else {
            procs_ = std::make_unique<TProcs>();
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, QStringLiteral("Algorithm procedures ") + ScriptErrorMessage(e));
        return result;
    }

    TLexicalAnalyzer an;
    an.Vars = vars_.get();
    an.Arrays = arrays_.get();
    an.Procs = procs_.get();
    an.DM = &dm_;
    an.ReadOnly = in.ReadOnly || dm_.TypedTextReadOnly();  // the formulas, the cycle script and a script filter

    // The filter: SQL when it stands as one condition and the count trial opens; otherwise a script per record.
    // The trial and the selection run read-only and under the statement time limit.
    const QString where = in.IsEnum ? QString() : FilterWhere(in.FilterText);
    TOperList filterCode;
    std::optional<typedsql::TReadOnlyRun> guard;
    try {
        if (!where.isEmpty()) {
            const QString refusal = typedsql::Refusal(where, typedsql::ReadRights(dm_), QStringLiteral("Фильтр"));
            if (!refusal.isEmpty()) {
                ShowError(nullptr, refusal);
                return result;
            }
        }
        guard.emplace(dm_.ConnectionOk(), typedsql::TimeLimit());
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        return result;
    }
    if (!where.isEmpty()) {
        if (IsSingleCondition(where)) {
            try {
                dm_.OpenRead(FilterTrialSql(in.Table, where));
                result.FilterIsSql = true;
            } catch (const sql::Error& e) {
                if (e.Code() == typedsql::kStatementTimeout) {
                    ShowError(nullptr, SelectionErrorText(e));
                    return result;
                }
            } catch (const std::exception&) {
            }
        }
        if (!result.FilterIsSql) {
            if (!CompileScript(an, QStringLiteral("Sampling filter"), where, filterCode)) return result;
            result.FilterIsScript = true;
        }
    }
    TOperList cycleCode;
    if (!in.IsEnum && !in.CycleScript.trimmed().isEmpty() &&
        !CompileScript(an, QStringLiteral("Algorithm for cycle"), in.CycleScript, cycleCode))
        return result;
    std::vector<TOperList> columnCode(std::size_t(in.Columns.size()));
    std::vector<bool> rowNumber(std::size_t(in.Columns.size()));
    for (int i = 0; i < in.Columns.size(); ++i) {
        rowNumber[std::size_t(i)] = IsRowNumberFormula(in.Columns[i].Formula);
        if (rowNumber[std::size_t(i)]) continue;
        if (!CompileScript(an, QStringLiteral("Field \"") + in.Columns[i].Name + QLatin1Char('"'), in.Columns[i].Formula,
                           columnCode[std::size_t(i)]))
            return result;
    }

    // The analyzer's period and tables; the selection becomes the dataset of the table's entry.
    an.Period = in.Period;
    an.Context.clear();
    TScriptTables& tables = ScriptTables(an);
    ChargeState(an).FixedServices = fixedList;
    sql::Dataset* ds = nullptr;
    sql::Dataset* houses = nullptr;
    std::unordered_map<qint64, int> houseRows;
    int houseId = -1, accountCodeField = -1;
    try {
        if (in.IsEnum) {
            tables.OpenNamedTable = true;
            tables.AccountId = QStringLiteral("0");  // the accounts entry opens empty
            tables.LoadTables(in.Table, 0);
            if (tables.IndexOfAlias(in.Table) >= 0) ds = tables.DataSetOf(in.Table);
            result.SelectionSql = EnumSelectionSql();
        } else {
            tables.OpenNamedTable = false;
            tables.AccountId = QStringLiteral("0");
            tables.LoadTables(in.Table, 0);
            TSelectionInput s;
            s.Table = in.Table;
            s.Ref = in.Ref;
            s.Type = in.Type;
            s.DateMode = in.DateMode;
            s.KeyCondition = in.KeySql;
            s.DateFrom = in.Period.Date1;
            s.DateTo = in.Period.Date2;
            s.KeyField = in.KeyField;
            s.OwnerId = in.OwnerId;
            if (result.FilterIsSql) s.SqlFilter = where;
            result.SelectionSql = SelectionSql(s);
            tables.OpenSelect(result.SelectionSql.join(QLatin1Char('\n')));
            ds = tables.DataSetOf(in.Table);
            if (in.Table == QLatin1String("accounts")) {
                // Each account's script sees its house: the houses are read once and found by id.
                tables.OpenTableById(QStringLiteral("houses"), 0);
                houses = tables.DataSetOf(QStringLiteral("houses"));
                const int idField = houses->FieldIndex(QStringLiteral("id"));
                for (int r = 0; r < houses->RecordCount(); ++r) houseRows.emplace(houses->AsIntegerAt(r, idField), r);
                houseId = ds->FieldIndex(QStringLiteral("addres"));
                accountCodeField = ds->FieldIndex(QStringLiteral("code"));
            }
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, SelectionErrorText(e));
        return result;
    }
    guard.reset();
    result.SelectMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ds || ds->IsEmpty()) {
        ShowError(nullptr, Cap("NoRecordsKey") + QStringLiteral(" !!!"));
        result.State = TReestrResult::NoRecords;
        return result;
    }

    clock.restart();
    const int count = ds->RecordCount();
    result.Selected = count;
    result.Rows.reserve(std::size_t(count));
    int done = 0;
    try {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (++done % 10 == 0 || done == count) {
                if (Progress) Progress(done, count);
                if (CancelRequested && CancelRequested() && (!AskAbort || AskAbort())) {
                    result.State = TReestrResult::Aborted;
                    result.Rows.clear();
                    return result;
                }
            }
            if (houses) {
                const auto it = houseRows.find(ds->AsIntegerAt(ds->RecNo() - 1, houseId));
                if (it != houseRows.end()) houses->MoveTo(it->second + 1);
                if (accountCodeField >= 0) tables.AccountCode = ds->AsStringAt(ds->RecNo() - 1, accountCodeField);
            }
            ClearChargeCache(an);
            if (!cycleCode.empty()) an.Run(cycleCode);
            if (!filterCode.empty() && !an.Run(filterCode).ToLogical()) continue;
            TReestrRow row(std::size_t(in.Columns.size()));
            for (int i = 0; i < in.Columns.size(); ++i) {
                if (rowNumber[std::size_t(i)]) continue;
                row[std::size_t(i)] = MakeCell(in.Columns[i], an.Run(columnCode[std::size_t(i)]));
            }
            result.Rows.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        result.Rows.clear();
        return result;
    }
    result.ComputeMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    SortRows(result.Rows, in.Columns, in.SortDown);
    result.SortMs = double(clock.nsecsElapsed()) / 1e6;
    result.State = TReestrResult::Done;
    return result;
}

// ---------------------------------------------------------------------------------------------------- the builder

namespace {

// The display columns of the pick list of a referenced table.
QString PickFields(const QString& table) {
    if (table == QLatin1String("houses")) return QStringLiteral("STREET;HOME;HOME_ALPHA");
    if (table == QLatin1String("users")) return QStringLiteral("USERNAME");
    return QStringLiteral("NAME");
}

QStringList TextLines(const QString& text) { return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))); }

}  // namespace

TReestrModel::TReestrModel(TDMform& dm) : dm_(dm), runner_(dm) {
    runner_.Progress = [this](int done, int total) {
        if (Progress) Progress(done, total);
    };
    runner_.CancelRequested = [this] { return cancel_; };
    runner_.AskAbort = [this] {
        cancel_ = false;
        return !AskAbort || AskAbort();
    };
}

TReestrModel::~TReestrModel() = default;

// ---- opening

bool TReestrModel::Open(const TReestr& reestr, QString& templateError) {
    reestr_ = reestr;
    table_ = reestr.Table.toLower();
    isEnum_ = false;
    defaultFilter_ = reestr.Where;
    defaultFilter_.replace(QStringLiteral("`m`"), QLatin1Char('`') + table_ + QLatin1Char('`'));
    return Load(templateError);
}

bool TReestrModel::OpenEnum(const QString& alias, QString& templateError) {
    table_ = alias.toLower();
    isEnum_ = true;
    return Load(templateError);
}

bool TReestrModel::Load(QString& templateError) {
    templateError.clear();
    const bool excelDefault = IsYes(Shell().Settings.value(QStringLiteral("report.exceldefault")).toString());
    try {
        if (isEnum_) {
            structure_ = EnumStructure();
            tableName_ = dm_.GetName(table_, QStringLiteral("name"));
            name_ = tableName_;
        } else {
            dm_.RetTableInfo(table_, info_);
            tableName_ = dm_.GetName(table_, QStringLiteral("name"));
            name_ = tableName_;
            TDMform::ReadStrucDbList(TextLines(dm_.ReadStrucTable(table_)), 0, structure_);
            if (structure_.isEmpty()) {
                ShowError(nullptr, Cap("ErrorStruct"));
                return false;
            }
        }
        SetLookDefaults(define_, isEnum_, excelDefault);
        const int first = FirstTemplateId(dm_, table_);
        if (first > 0) {
            SetPageDefaults(define_, 0);
            LoadTemplateById(first, false, templateError);
        } else if (isEnum_) {
            columns_ = DefaultEnumColumns(table_);
            SetPageDefaults(define_, 0);
        } else {
            TArrInfoGrid grid;
            TArrMyInterface buttons;
            TArrSort sorts;
            TArrInfoColors colors;
            TGridProps props;
            if (ReadListFormInfo(dm_, table_, reestr_.ViewAlias.isEmpty() ? QStringLiteral("main") : reestr_.ViewAlias, grid,
                                 buttons, sorts, colors, props, false))
                columns_ = DefaultColumns(table_, structure_, grid);
            // A table register whose columns are wider than a portrait page opens in landscape.
            TReestrOutput probe;
            probe.Define = define_;
            PrepareLayout(probe);
            SetPageDefaults(define_, TableWidthMm(columns_, probe.Layout.CharWidth));
        }
        if (filterText_.isEmpty()) filterText_ = defaultFilter_;
    } catch (const std::exception& e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QString TReestrModel::KeyBaseTable() const {
    if (isEnum_) return {};
    const bool key = table_ == QLatin1String("accounts") || table_ == QLatin1String("houses") ||
                     info_.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0;
    if (!key) return {};
    return table_ == QLatin1String("houses") ? table_ : QStringLiteral("accounts");
}

void TReestrModel::InitialPeriod(double& from, double& to) const {
    from = WorkPeriodDate(QStringLiteral("min"));
    to = WorkPeriodDate(QStringLiteral("max"));
    if (!reestr_.DateFrom.isEmpty()) {
        from = PeriodToDate(reestr_.DateFrom, QStringLiteral("min"));
        to = PeriodToDate(reestr_.DateTo.isEmpty() ? reestr_.DateFrom : reestr_.DateTo, QStringLiteral("max"));
    }
}

void TReestrModel::ClearFilter() {
    filterText_.clear();
    newLine_ = true;
}

// ---- the header

TReestrPageSetup TReestrModel::PageSetup() const {
    TReestrPageSetup s;
    s.RowsList = define_.RowsList;
    s.RowsFirst = define_.RowsFirst;
    s.Landscape = define_.Orient == 1;
    s.Margins[0] = define_.TopMargin;
    s.Margins[1] = define_.BottomMargin;
    s.Margins[2] = define_.LeftMargin;
    s.Margins[3] = define_.RightMargin;
    s.DateTime = define_.DateTime;
    s.NumList = define_.NumList;
    s.NumColumns = define_.NumColumns;
    s.Excel = IsExcel();
    s.DayPeriod = define_.ModeDate.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
    s.LineWidth = define_.BorderW;
    s.Padding = define_.CellPadding;
    s.Spacings[0] = define_.BorderVS;
    s.Spacings[1] = define_.BorderHS;
    s.Spacings[2] = define_.CellVS;
    s.Spacings[3] = define_.CellHS;
    return s;
}

void TReestrModel::TakePageSetup(const TReestrPageSetup& s) {
    TReportDefine& d = define_;
    d.Caption = name_.trimmed();
    d.MessReport = Cap("Results");
    d.RowsList = s.RowsList;
    d.RowsFirst = s.RowsFirst;
    d.Orient = s.Landscape ? 1 : 0;
    d.TopMargin = s.Margins[0];
    d.BottomMargin = s.Margins[1];
    d.LeftMargin = s.Margins[2];
    d.RightMargin = s.Margins[3];
    d.DateTime = s.DateTime;
    d.NumList = s.NumList;
    d.NumColumns = s.NumColumns;
    d.Format = s.Excel ? QStringLiteral("excel") : QStringLiteral("word");
    d.ModeDate = s.DayPeriod ? QStringLiteral("D") : QStringLiteral("M");
    d.ReadOnly = false;
    d.ColorTL = d.ColorIL = d.ColorBord = d.ColorML;
    d.BorderW = s.LineWidth;
    d.BorderT = 0;
    d.CellPadding = s.Padding;
    d.BorderVS = s.Spacings[0];
    d.BorderHS = s.Spacings[1];
    d.CellVS = s.Spacings[2];
    d.CellHS = s.Spacings[3];
    d.Procedures.clear();
}

namespace {

int* ColorField(TReportDefine& d, int which) {
    int* colors[] = {&d.ColorML, &d.ColorTF, &d.ColorMF, &d.ColorIF};
    return colors[std::clamp(which, 0, 3)];
}

struct TFontFields {
    QString* Family;
    int* Size;
    bool *Bold, *Italic, *Underline, *StrikeOut;
};

TFontFields FontFields(TReportDefine& d, int which) {
    switch (std::clamp(which, 0, 2)) {
    case 0: return {&d.SriftTitle, &d.SizeSriftTitle, &d.BoldTitle, &d.ItalicTitle, &d.UnderLineTitle, &d.StrikeOutTitle};
    case 1: return {&d.Srift, &d.SizeSrift, &d.Bold, &d.Italic, &d.UnderLine, &d.StrikeOut};
    default: return {&d.SriftItog, &d.SizeSriftItog, &d.BoldItog, &d.ItalicItog, &d.UnderLineItog, &d.StrikeOutItog};
    }
}

}  // namespace

int TReestrModel::Color(int which) const { return *ColorField(const_cast<TReportDefine&>(define_), which); }

void TReestrModel::SetColor(int which, int color) { *ColorField(define_, which) = color; }

TRegisterFont TReestrModel::Font(int which) const {
    const TFontFields f = FontFields(const_cast<TReportDefine&>(define_), which);
    return {*f.Family, *f.Size, *f.Bold, *f.Italic, *f.Underline, *f.StrikeOut};
}

void TReestrModel::SetFont(int which, const TRegisterFont& font) {
    const TFontFields f = FontFields(define_, which);
    *f.Family = font.Family;
    *f.Size = font.Size;
    *f.Bold = font.Bold;
    *f.Italic = font.Italic;
    *f.Underline = font.Underline;
    *f.StrikeOut = font.StrikeOut;
}

QString TReestrModel::FontText(int which) const {
    const TRegisterFont f = Font(which);
    return f.Family + QStringLiteral(", ") + QString::number(f.Size);
}

// ---- the columns

bool TReestrModel::SetColumn(int index, const TInfoColumn& column) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_[index] = column;
    return true;
}

bool TReestrModel::SetColumnSorting(int index, bool sorting) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_[index].Sorting = sorting;
    return true;
}

bool TReestrModel::SetColumnType(int index, int choice) {
    if (TypeFixed(index) || index < 0 || index >= columns_.size()) return false;
    ChooseColumnType(columns_[index], choice);
    return true;
}

void TReestrModel::AddFieldColumns(const QStringList& names) {
    for (const QString& name : names)
        for (const TStrucDb& f : structure_)
            if (f.Name == name) {
                const QString enumAlias = !f.Ref.isEmpty() && dm_.IsEnum(f.Ref) ? f.Ref : QString();
                columns_.append(ColumnFromField(table_, f, enumAlias));
            }
}

bool TReestrModel::DeleteColumn(int index) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_.removeAt(index);
    return true;
}

bool TReestrModel::MoveColumn(int index, int delta) {
    const int other = index + delta;
    if (index < 0 || other < 0 || other >= columns_.size()) return false;
    columns_.swapItemsAt(index, other);
    return true;
}

std::vector<TReestrListLine> TReestrModel::StructLines(bool onlyNew) const {
    QStringList shown;
    for (const TInfoColumn& c : columns_) shown << c.Formula.toLower();
    std::vector<TReestrListLine> lines;
    for (const TStrucDb& f : structure_) {
        const bool inList = shown.contains((table_ + QLatin1Char('.') + f.Name).toLower());
        if (onlyNew && inList) continue;
        lines.push_back({f.Name,
                         (inList ? QStringLiteral("+") : QStringLiteral("-")) + QLatin1Char(' ') + f.Name +
                             QStringLiteral(" / ") + f.Caption,
                         f.Type});
    }
    return lines;
}

// ---- the filter builder

std::vector<TReestrListLine> TReestrModel::FieldLines(bool allItems) const {
    std::vector<TReestrListLine> lines;
    for (const TStrucDb& f : structure_) {
        if (!allItems && IsStandardField(f.Name) && f.Name != QLatin1String("id")) continue;
        lines.push_back({f.Name, f.Name + QStringLiteral("  ") + f.Caption, f.Type});
    }
    return lines;
}

bool TReestrModel::OpenConditionField(const QString& name, TConditionField& out) {
    const TStrucDb* field = nullptr;
    for (const TStrucDb& f : structure_)
        if (f.Name == name) field = &f;
    if (!field) return false;
    newLine_ = true;
    out = TConditionField();
    out.Name = field->Name;
    out.Type = field->Type;
    out.Caption = field->Caption;
    out.Title = field->Caption + QStringLiteral(" ( <") + field->Name + QStringLiteral("> ") + field->Type +
                QString::number(field->Len);
    if (field->Dec != 0) out.Title += QLatin1Char('.') + QString::number(field->Dec);
    out.Title += QStringLiteral(" )");
    conditionField_ = field->Name;
    conditionType_ = field->Type;
    const QString type = field->Type.toUpper();
    if (type == QLatin1String("C") || type == QLatin1String("T")) {
        out.Editor = TValueEditor::Text;
        out.MaxLength = field->Len > 0 ? field->Len : 32767;
    } else if (type == QLatin1String("N") && !field->Ref.isEmpty()) {
        out.Editor = TValueEditor::Pick;
        const QString ref = field->Ref.toLower();
        try {
            const bool isEnum = dm_.IsEnum(ref);
            std::unique_ptr<sql::Dataset> ds;
            if (isEnum)
                ds = dm_.OpenRead({QStringLiteral("select `code` as `id`, `name` from `listings` where `alias`=:alias order by `code` limit 2000")},
                                  {{QStringLiteral("alias"), ref}});
            else
                ds = dm_.OpenRead({QStringLiteral("select * from ") + sql::QuoteName(ref) + QStringLiteral(" order by `id` limit 2000")});
            const QStringList shown = PickFields(ref).toLower().split(QLatin1Char(';'));
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList parts;
                for (const QString& s : shown)
                    if (ds->HasField(s)) parts << ds->AsString(s).trimmed();
                out.Picks.emplace_back(parts.join(QLatin1Char(' ')), ds->AsString(QStringLiteral("id")));
            }
        } catch (const std::exception&) {
        }
    } else if (type == QLatin1String("N")) {
        out.Editor = TValueEditor::Number;
    } else if (type == QLatin1String("L")) {
        out.Editor = TValueEditor::Logical;
    } else {
        out.Editor = TValueEditor::Date;
    }
    return true;
}

bool TReestrModel::AddFilterCondition(TConditionInput input) {
    if (conditionField_.isEmpty()) return false;
    input.Table = table_;
    input.Field = conditionField_;
    input.Type = conditionType_;
    const QString condition = BuildCondition(input);
    if (condition.isEmpty()) return false;
    filterText_ = AddCondition(filterText_, condition, newLine_);
    newLine_ = false;
    return true;
}

// ---- templates

std::vector<std::pair<int, QString>> TReestrModel::Templates() { return ReadTemplateList(dm_, table_); }

bool TReestrModel::LoadTemplateById(int id, bool markInUse, QString& error) {
    error.clear();
    TReestrTemplate t;
    if (!LoadTemplate(dm_, id, t)) return false;
    name_ = t.Name;
    cycleScript_ = t.Formula;
    // A filter saved by a user above level 1 is that user's own: nobody else gets it loaded.
    const bool ownFilter = t.AuthorLevel <= 1 || t.Author == dm_.AuthorId;
    filterText_ = t.Conditions.isEmpty() || !ownFilter ? defaultFilter_ : t.Conditions;
    operatorScripts_ = t.AuthorLevel > 1;
    try {
        ReadReportDefine(TextLines(t.Details), define_);
        columns_.clear();
        ReadColumnList(TextLines(t.Items), columns_);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (markInUse) templateInUse_ = id;
    return true;
}

bool TReestrModel::DecideSave(TSaveDecision& decision, QString& error) {
    error.clear();
    int same = 0;
    try {
        same = FindTemplateByName(dm_, table_, name_.trimmed());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    decision = DecideTemplateSave(templateInUse_, same);
    return true;
}

bool TReestrModel::SaveTemplate(int id) {
    TReestrTemplate t;
    t.Name = name_.trimmed();
    t.Details = ReportDefineToText(define_).join(QStringLiteral("\r\n"));
    t.Formula = cycleScript_;
    t.Conditions = filterText_;
    t.Items = ColumnListToText(columns_).join(QStringLiteral("\r\n"));
    if (!WriteTemplate(dm_, table_, id, t)) return false;
    templateInUse_ = 0;
    return true;
}

// ---- the run and its output

TReestrRunInput TReestrModel::RunInput(const TDateRange& period, const QString& keyText, const QString& keySql,
                                       bool sortDown) const {
    TReestrRunInput in;
    in.Table = table_;
    in.IsEnum = isEnum_;
    in.Columns = columns_;
    in.CycleScript = cycleScript_;
    in.FilterText = filterText_;
    in.Ref = info_.Ref;
    in.Type = info_.Type;
    in.DateMode = info_.DateMode;
    if (!isEnum_) {
        in.Period = period;
        in.KeyText = keyText;
        in.KeySql = keySql;
    } else {
        in.Period.Date1 = WorkPeriodDate(QStringLiteral("min"));
        in.Period.Date2 = WorkPeriodDate(QStringLiteral("max"));
    }
    in.KeyField = reestr_.KeyField;
    in.OwnerId = reestr_.OwnerId;
    in.SortDown = sortDown;
    in.ReadOnly = operatorScripts_;
    return in;
}

const TReestrResult& TReestrModel::Run(const TReestrRunInput& input) {
    running_ = true;
    cancel_ = false;
    lastResult_ = runner_.Run(input);
    running_ = false;
    return lastResult_;
}

std::unique_ptr<richdoc::Document> TReestrModel::BuildDocument(TReestrOutput out) {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    cancel_ = false;
    out.Step = [this](int done, int total) {
        if (Progress) Progress(done, total);
        if (!cancel_) return false;
        cancel_ = false;
        return !AskAbort || AskAbort();
    };
    return BuildRegisterDocument(out);
}

TReestrOutput TReestrModel::Output(const TReestrResult& result, const QString& keyText, const TDateRange& period) const {
    TReestrOutput out;
    out.Define = define_;
    out.Columns = columns_;
    out.Rows = &result.Rows;
    out.OrgName = Shell().Settings.value(QStringLiteral("setup.name")).toString();
    out.KeyText = keyText;
    try {
        out.PeriodCaption = isEnum_ || period.Period1.isEmpty() ? QString()
                                                                : PeriodsCaption(period.Period1.left(6), period.Period2.left(6));
    } catch (const std::exception&) {
    }
    out.StartTime = result.StartTime;
    PrepareLayout(out);
    return out;
}

TReestrOutput TReestrModel::PreviewOutput() const {
    TReestrOutput out;
    out.Define = define_;
    out.Columns = columns_;
    PrepareLayout(out);
    return out;
}

QString TReestrModel::WriteWorkbook(const TReestrOutput& out, const QString& base) {
    const QString file = WriteRegisterWorkbook(out, base);
    if (!file.isEmpty()) lastExcel_ = file;
    return file;
}

bool TReestrModel::KeepRichFile(const richdoc::Document& doc) const {
    const QString file = LastRichFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    return richdoc::SaveContainerFile(doc, file, &error);
}

QString TReestrModel::LastRichFile() const {
    return DatabaseWorkFolder() + QStringLiteral("/Txt/") + SafeFileName(table_) + QStringLiteral(".rvf");
}

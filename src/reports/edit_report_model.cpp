// The decisions of a form-dialog report.
#include "reports/edit_report_model.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "platform/codepage.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An empty text gives no lines at all, not one empty line, so isEmpty() on the result means the
// text was empty. The pattern tries CR LF first, so that pair counts as one break and not two. A
// break at the end leaves a last empty line.
QStringList Lines(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// A column the dataset does not have reads as empty text, just like an empty one, so the row still
// loads when a field is absent.
QString Field(const sql::Dataset& ds, const char* name) {
    const QString n = QString::fromLatin1(name);
    return ds.HasField(n) ? ds.AsString(n) : QString();
}

}  // namespace

QStringList EditReportSelectSql() {
    // The main table's `type` and `ref` get names of their own because `reports` has a `type` too.
    // The left join keeps a report that names no main table or one without a `files` row.
    return {QStringLiteral("select `reports`.*, `files`.`type` as `fType`, `files`.`ref` as `fRef` from `reports`"),
            QStringLiteral("left join `files` on (`reports`.`IdTable` = `files`.`alias`) "),
            QStringLiteral("where `reports`.`alias`=:alias")};
}

static bool ReadEditReportRow(TDbSession& dm, const QString& alias, TEditReportDef& def);

ModelResult<bool> ReadEditReport(TDbSession& dm, const QString& alias, TEditReportDef& def) {
    // Three outcomes must be told apart: true for a row read, false for no such alias, and a
    // refusal for a failed read.
    ModelResult<bool> read = Attempt([&] { return ReadEditReportRow(dm, alias, def); });
    if (read.Refused()) dm.SetLastError(read.Message());
    return read;
}

ModelResult<void> AttemptScript(const std::function<void()>& body) {
    try {
        body();
        return {};
    } catch (const std::exception& e) {
        return ModelResult<void>::Refusal(ScriptErrorMessage(e));
    }
}

static bool ReadEditReportRow(TDbSession& dm, const QString& alias, TEditReportDef& def) {
    // The old contents go first, so def is empty when the alias is not found and may be partly
    // filled after a refused read.
    def = TEditReportDef();
    auto ds = dm.OpenRead(EditReportSelectSql(), {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) return false;
    def.Alias = alias;
    def.Name = Field(*ds, "name");
    def.Id = Field(*ds, "id");
    def.IdTable = Field(*ds, "idtable").trimmed().toLower();
    def.Kind = Field(*ds, "type").trimmed().toLower();
    def.Mode = Field(*ds, "mode").trimmed().toLower();
    def.ModeExec = Field(*ds, "modeexec").trimmed().toLower();
    // The run compares the mode with lower-case names, which is why it is lowered above and the
    // default is written this way.
    if (def.ModeExec.isEmpty()) def.ModeExec = QStringLiteral("bycycle");
    def.FileType = Field(*ds, "fType").trimmed().toLower();
    def.FileRef = Field(*ds, "fRef").trimmed().toLower();
    const double d1 = ds->AsDateTime(QStringLiteral("date1"));
    // The second date is read only along with the first; without a first date both stay 0, which
    // means no earlier period.
    if (!IsEmptyDate(d1)) {
        def.Date1 = d1;
        def.Date2 = ds->AsDateTime(QStringLiteral("date2"));
    }
    def.Dialog = Lines(Field(*ds, "dialog1"));
    def.Parm = Lines(Field(*ds, "parm"));
    def.Template = Lines(Field(*ds, "template"));
    def.Procedures = Lines(Field(*ds, "Procedures"));
    def.OnActive = Lines(Field(*ds, "OnActive"));
    def.Befor = Lines(Field(*ds, "befor"));
    def.Formula = Lines(Field(*ds, "formula"));
    def.After = Lines(Field(*ds, "after"));
    def.Conditions = Lines(Field(*ds, "conditions"));
    def.Items = Lines(Field(*ds, "items"));
    def.ItemsSum = Lines(Field(*ds, "items_sum"));
    def.Details = Lines(Field(*ds, "details"));
    ReadReportDefine(def.Details, def.Define);
    // Only the first line of the template text is handed over, and mid() gives an empty list when
    // there is none. The callback turns a template's alias into its name, or into empty text when
    // no such row exists.
    ReadInfoMask(def.Template.mid(0, 1), def.Mask, [&dm](const QString& a) {
        auto t = dm.OpenRead({QStringLiteral("select `name` from `template` where `alias`=:alias")},
                             {{QStringLiteral("alias"), a}});
        return t->IsEmpty() ? QString() : t->AsString(0);
    });
    ReadParmList(def.Parm, def.Parms);
    ReadColumnList(def.Items, def.Columns);
    ReadColumnList(def.ItemsSum, def.SumColumns);
    return true;
}

// ---- the statement over the main table

QStringList MainTableSql(const TMainTableQuery& in) {
    const QString t = sql::QuoteName(in.Table);
    QStringList q;
    // Tells whether `houses` takes part in the statement, as the main table or joined; the
    // `sector` join below refers to it and would be an error without it.
    bool houses = false;
    if (in.Table == u"accounts") {
        // With `select *` over both tables the name `id` occurs twice, so the house's own values
        // are repeated under `sdm_` names.
        q << QStringLiteral("select *, `houses`.`flras` as `sdm_flras`, houses.id as `sdm_id`")
          << QStringLiteral("from `accounts`")
          << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
        houses = true;
    } else {
        q << QStringLiteral("select * from ") + t;
        const bool owned = in.Ref == u"accounts";
        if (owned) q << QStringLiteral("left join `accounts` on (`accounts`.`id` = ") + t + QStringLiteral(".`idowner`) ");
        q << QStringLiteral("left join `users` on (") + t + QStringLiteral(".`author` = `users`.`Id`) ");
        // The houses are reached through the accounts; a table of houses is its own.
        if (owned) q << QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) ");
        houses = owned || in.Table == u"houses";
    }
    // Set once a condition has been written, so that the key, date and extra conditions combine in
    // whatever selection is present: the first one opens with "where", the later ones with "and".
    bool where = false;
    if (!in.KeyCondition.isEmpty()) {
        if (houses) q << QStringLiteral("left join `sector` on (`houses`.`sector1` = `sector`.`id`) ");
        q << QStringLiteral("where ") + in.KeyCondition;
        where = true;
    }
    if (in.Type == u"doc") {
        // Both ends belong to the period and are compared as text. Cutting `date` to ten
        // characters drops a time of day, so a document of the last day is still found. In month
        // mode the bounds are keys such as 202401 and 202403, which sort as text in time order.
        const bool months = in.DateMode.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
        const QString from = months ? DateTimeToKey(1, QString(), in.Date1) : tdt::ToSqlDate(in.Date1);
        const QString to = months ? DateTimeToKey(1, QString(), in.Date2) : tdt::ToSqlDate(in.Date2);
        const QString cond = QStringLiteral("(Left(") + t + QStringLiteral(".`date`,10)>='") + from +
                             QStringLiteral("' and Left(") + t + QStringLiteral(".`date`,10)<='") + to +
                             QStringLiteral("')");
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where ")) + cond;
        where = true;
    }
    if (!in.Extra.trimmed().isEmpty()) {
        q << (where ? QStringLiteral(" and ") : QStringLiteral("where ")) + in.Extra;
    }
    return q;
}

QString ByItemCondition(const QString& table, qint64 id) {
    // For the table accounts and the id 17 this gives `accounts`.`id`=17. The table's name is
    // needed because the joined tables have an `id` as well.
    return sql::QuoteName(table) + QStringLiteral(".`id`=") + QString::number(id);
}

// ---- saved dialog values

QString DialogValuesFile(const QString& reportId) {
    return DatabaseWorkFolder() + QStringLiteral("/Cookies/Report") + reportId + QStringLiteral(".txt");
}

QList<TDialogValue> ParseDialogValues(const QString& text) {
    QList<TDialogValue> out;
    for (const QString& line : Lines(text)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Also passes over the empty line that the final CR LF of a saved file leaves. Only the
        // first "=" divides, so "a=b=c" gives the key "a" and the value "b=c".
        if (eq < 0) continue;
        out.push_back({line.left(eq), line.mid(eq + 1, 100)});
    }
    return out;
}

QString DialogValuesText(double date1, double date2, const QString& pathCopy, const QList<TDialogValue>& values) {
    QString text = QStringLiteral("Dat1=") + DateToStr(date1) + QStringLiteral("\r\nDat2=") + DateToStr(date2) +
                   QStringLiteral("\r\n");
    if (!pathCopy.isEmpty()) text += QStringLiteral("PathCopy=") + pathCopy + QStringLiteral("\r\n");
    for (const TDialogValue& v : values) {
        // A value the user emptied leaves no line, so reading the file back gives no pair for it
        // rather than an empty one.
        if (v.Value.isEmpty() || v.Key.isEmpty()) continue;
        // A line break in a value would start another pair when read back.
        QString value = v.Value;
        // Each character is replaced separately, so a CR LF inside a value becomes two spaces.
        value.replace(QRegularExpression(QStringLiteral("[\r\n]")), QStringLiteral(" "));
        text += v.Key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
    return text;
}

bool ReadDialogValuesFile(const QString& file, QList<TDialogValue>& values) {
    QFile f(file);
    // values keeps what it held when the file cannot be opened, as before the first saved run of a
    // report.
    if (!f.open(QIODevice::ReadOnly)) return false;
    values = ParseDialogValues(codepage::FromCp1251(f.readAll()));
    return true;
}

bool WriteDialogValuesFile(const QString& file, const QString& text) {
    // The folder may not exist yet. A failure to create it is not tested here, as opening the file
    // then fails and returns false.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = codepage::ToCp1251(text);
    return f.write(bytes) == bytes.size();
}

bool SavedCheckValue(const QString& value) {
    const QString v = value.trimmed().toUpper();
    return v == u"Y" || v == u"YES" || v == u"TRUE" || v == u"1";
}

// ---- rules

bool MissingOutputField(const QString& mode, int itemColumns) { return mode == u"report" && itemColumns == 0; }

bool RunsByMonth(bool monthFlag, const QString& period1, const QString& period2) {
    // The periods are month keys. With both at 202401 the flag has no effect and the run makes a
    // single pass.
    return monthFlag && period1 != period2;
}

// ---- list cells

TReestrCell ReportCell(const TInfoColumn& column, const ::Value& value) {
    const QString type = column.Type.trimmed().toUpper();
    if (type == u"D" || type == u"DT") {
        TReestrCell cell;
        if (value.Kind() == ValueKind::Date || value.IsNumeric()) {
            cell.Number = value.ToNumber();
            cell.Text = StoredDateText(cell.Number);
        } else if (value.Kind() == ValueKind::Text) {
            const QString text = value.RawText().trimmed();
            double date = 0;
            // The text "0:00:00" stands for no date and leaves the cell as created. Text that is
            // no date is kept as it is, without a Number.
            if (text != u"0:00:00" && (TryStrToDateTime(text, date) || TryStrToDate(text, date))) {
                cell.Number = date;
                cell.Text = StoredDateText(date);
            } else if (text != u"0:00:00") {
                cell.Text = text;
            }
        }
        return cell;
    }
    return MakeCell(column, value);
}

QString ReportCellText(const TInfoColumn& column, const TReestrCell& cell, int rowNumber) {
    const QString type = column.Type.trimmed().toUpper();
    if ((type == u"D" || type == u"DT") && !IsRowNumberFormula(column.Formula)) {
        if (cell.Text.isEmpty()) return QString();
        // A cell with text but a zero Number held something that could not be read as a date, so
        // its text is printed unchanged.
        return cell.Number != 0 ? FormatDateStyle(column.Format, cell.Number) : cell.Text;
    }
    return FormattedValue(column, cell, rowNumber);
}

TArrInfoColumn ListOutputColumns(const TArrInfoColumn& columns, std::vector<int>* kept) {
    TArrInfoColumn out;
    for (int i = 0; i < columns.size(); ++i) {
        // A copy, so clearing Sorting and setting SumResult here does not touch the report's own
        // columns.
        TInfoColumn c = columns[i];
        if (!c.Active || !c.Visible) continue;
        c.Sorting = false;
        c.SumResult = (c.SumReport != 0 || c.SumResult) && c.Type.trimmed().toUpper() == u"N";
        out.push_back(c);
        // With three columns of which the second is hidden, kept becomes 0, 2; the run uses it to
        // cut its full rows to the printed columns.
        if (kept) kept->push_back(i);
    }
    return out;
}

bool ChooseSortColumn(TArrInfoColumn& columns, int sortChoice) {
    int offered = -1;
    bool chosen = false;
    for (TInfoColumn& c : columns) {
        const bool sortable = c.Sort == 1;
        if (sortable) ++offered;
        // Only sortable columns advance the count. With Sort values 0, 1, 1 and choice 1, the
        // second column is number 0 and the third is number 1, so the third is marked. A negative
        // choice clears the mark everywhere.
        c.Sorting = sortable && sortChoice >= 0 && offered == sortChoice;
        chosen = chosen || c.Sorting;
    }
    return chosen;
}

QStringList SortChoices(const TArrInfoColumn& columns) {
    QStringList out;
    for (const TInfoColumn& c : columns)
        if (c.Sort == 1) out << c.Name;
    // The order must stay that of the columns, because the position in this list is the choice
    // ChooseSortColumn counts to.
    return out;
}

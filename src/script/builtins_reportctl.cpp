// Built-ins: controls of the running report and of list windows.
//
// A report algorithm sets the report period, title, output file, template, column captions and groups, the
// output and order modes of the report window, shows progress and marks success; it tests ids against the
// selections of the report dialog. A list window's button script chooses the Edit button's form or locks the
// Delete button. What the run leaves for its caller is kept in the analyzer's TReportControlState; what
// belongs to the report as a whole (period, file name, template, selections) in the module the analyzer is lent.
#include "common/dates.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/report_period.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/report_window.h"

#include <cstdint>

namespace {

TReportControlState& Controls(TCall& c) { return ReportControls(c.An); }

// SETDATE(Date1 [, Date2]): the report period and the script's period become Date1 to the last day of Date2's
// month (Date1's month with one date).
Value SetDateFn(TCall& c) {
    const double from = c.D(0);
    const double to = MonthEndOf(c.Count >= 2 ? c.D(1) : from);
    if (TReportPeriod* period = LentReportPeriod(c.An)) period->SetPeriodDates(from, to);
    TDateRange& p = c.An.Period;
    p.Date1 = from;
    p.Date2 = to;
    p.Period1 = DateTimeToKey(0, QString(), from);
    p.Period2 = DateTimeToKey(0, QString(), to);
    return Value(true);
}

Value TitleInfoFn(TCall& c) {
    const QString text = c.C(0);
    Controls(c).TitleText = text;
    return Value(text);
}

Value NameFileFn(TCall& c) {
    const QString name = c.C(0);
    if (TReportMarks* marks = LentReportMarks(c.An)) marks->ReportFileName = name;
    return Value(true);
}

Value TestFn(TCall& c) {
    const bool flag = c.L(0);
    if (TReportMarks* marks = LentReportMarks(c.An)) marks->ReportTestMode = flag;
    return Value(false);
}

Value DefTemplateFn(TCall& c) {
    const QString alias = c.C(0);
    if (TReportMarks* marks = LentReportMarks(c.An)) marks->ReportTemplateAlias = alias;
    return Value(alias);
}

// ВСТАВИТЬФАЙЛ(FileName): the name itself; the report output inserts the file a column names.
Value InsertFileFn(TCall& c) { return Value(c.C(0)); }

// SETNAMECOLUMN / SETGROUPCOLUMN(Column, Text): the caption or group of a column (from 1) of the module's
// report column list; other numbers change nothing. False in every case.
Value SetColumnText(TCall& c, QString TInfoColumn::*member) {
    const std::int64_t index = static_cast<std::int64_t>(c.I(0)) - 1;
    const QString text = c.C(1);
    if (TReportMarks* marks = LentReportMarks(c.An)) {
        TArrInfoColumn& columns = marks->ReportColumnList;
        if (index >= 0 && index < columns.size()) columns[index].*member = text;
    }
    return Value(false);
}
Value SetNameColumnFn(TCall& c) { return SetColumnText(c, &TInfoColumn::Name); }
Value SetGroupColumnFn(TCall& c) { return SetColumnText(c, &TInfoColumn::Group); }

// COLUMNSET(Column, Property, Value): while the report's algorithm runs, sets "visible", "caption", "group" or
// "width" of a report column (from 1). True for a valid column whatever the property; False otherwise.
Value ColumnSetFn(TCall& c) {
    TReportControlState& s = Controls(c);
    if (s.ReportStage != 1 || !s.ReportColumns || s.ReportColumns->isEmpty()) return Value(false);
    const std::int64_t index = static_cast<std::int64_t>(c.I(0)) - 1;
    if (index < 0 || index >= s.ReportColumns->size()) return Value(false);
    TInfoColumn& column = (*s.ReportColumns)[index];
    const QString property = LowerText(c.C(1));
    if (property == u"visible") column.Visible = c.L(2);
    else if (property == u"caption") column.Name = c.C(2);
    else if (property == u"group") column.Group = c.C(2);
    else if (property == u"width") column.Width = static_cast<quint16>(c.I(2));
    return Value(true);
}

// SETMODE(Kind, Value): "result" sets the report window's output mode, "order" its sort order; False for any
// other kind or when the script does not run in the report window.
Value SetModeFn(TCall& c) {
    TReportWindow* window = Controls(c).Window;
    if (!window) return Value(false);
    const QString kind = LowerText(c.C(0));
    if (kind == u"result") {
        window->ResultMode = static_cast<quint16>(c.I(1));
        return Value(true);
    }
    if (kind == u"order") {
        window->OrderMode = static_cast<quint8>(c.I(1));
        return Value(true);
    }
    return Value(false);
}

// SHOWPROGRESS(Index [, Max]): in the report window, switches the progress display on when Max is above 0,
// shows Index parts complete and the elapsed time. False.
Value ShowProgressFn(TCall& c) {
    TReportWindow* window = Controls(c).Window;
    if (!window) return Value(false);
    const int index = c.I(0);
    const int max = c.Count >= 2 ? c.I(1) : 0;
    if (max > 0) window->ProgressOn(static_cast<unsigned>(max));
    window->SetPartsComplete(static_cast<unsigned>(index > 0 ? index : 0));
    if (index % 10 == 0) window->ProcessMessages();
    window->ShowTimeInfo();
    return Value(false);
}

// SUCCESS(): marks the report run as successful; True.
Value SuccessFn(TCall& c) {
    Controls(c).SuccessMark = true;
    return Value(true);
}

// The selection tests: True when the selection is empty (nothing chosen means everything), else whether the
// id is one of its ","-terminated items.
Value InSelection(TCall& c, QString TReportMarks::*selection) {
    const QString id = QString::number(c.I(0));
    const TReportMarks* marks = LentReportMarks(c.An);
    if (!marks) return Value(true);
    const QString& list = marks->*selection;
    return Value(list.isEmpty() || ListItemIndex(list, id, QStringLiteral(",")) > 0);
}
Value IsPayServFn(TCall& c) { return InSelection(c, &TReportMarks::SelectedPaidServices); }
Value IsNacServFn(TCall& c) { return InSelection(c, &TReportMarks::SelectedChargedServices); }
Value IsReasonFn(TCall& c) { return InSelection(c, &TReportMarks::SelectedReasons); }
Value IsUserFn(TCall& c) { return InSelection(c, &TReportMarks::SelectedOperators); }
Value IsBankFn(TCall& c) { return InSelection(c, &TReportMarks::SelectedBanks); }

Value SetFormEditFn(TCall& c) {
    const QString alias = c.C(0);
    Controls(c).EditFormAlias = alias;
    return Value(alias);
}

Value LockDeleteFn(TCall& c) {
    const bool flag = c.L(0);
    Controls(c).DeleteLocked = flag;
    return Value(flag);
}

// UPDATETABLE(Table): the data-changed mark, so that list windows of the table refresh when next activated.
Value UpdateTableFn(TCall& c) {
    const QString table = c.C(0);
    if (TDbSession* session = LentSession(c.An)) session->MarkTableChanged(table);
    return Value(true);
}

// TRANSLATE(Key): the caption of the key in the current language; the key itself without a translation.
Value TranslateFn(TCall& c) { return Value(Lang(c.C(0))); }

// GETSETUPCLIENT(Name): "skipempty" the client setting out.skipempty; any other name False.
Value GetSetupClientFn(TCall& c) {
    if (LowerText(c.C(0)) != u"skipempty") return Value(false);
    return Value(IsYes(Shell().Setting(QStringLiteral("out.skipempty")).toString()));
}

}  // namespace

void RegisterReportControlBuiltins(TBuiltinTable& a) {
    a.Set(1, SetDateFn, effect::Reads);
    a.Set(9, NameFileFn, effect::Reads);
    a.Set(10, TestFn, effect::Reads);
    a.Set(15, TitleInfoFn, effect::Reads);
    a.Set(38, InsertFileFn, effect::Reads);
    a.Set(41, SetNameColumnFn, effect::Reads);
    a.Set(43, SetGroupColumnFn, effect::Reads);
    a.Set(63, IsPayServFn, effect::Reads);
    a.Set(67, IsNacServFn, effect::Reads);
    a.Set(68, IsReasonFn, effect::Reads);
    a.Set(69, IsUserFn, effect::Reads);
    a.Set(70, IsBankFn, effect::Reads);
    a.Set(86, DefTemplateFn, effect::Reads);
    a.Set(105, SuccessFn, effect::Reads);
    a.Set(108, SetModeFn, effect::Reads);
    a.Set(109, ColumnSetFn, effect::Reads);
    a.Set(110, UpdateTableFn, effect::Reads);
    a.Set(114, GetSetupClientFn, effect::Reads);
    a.Set(115, TranslateFn, effect::Reads);
    a.Set(118, ShowProgressFn, effect::Reads);
    a.Set(131, SetFormEditFn, effect::Reads);
    a.Set(132, LockDeleteFn, effect::Reads);
}

/*
 * Holds one account's meter readings for a month while they are typed in, and writes them to
 * `countersval` in one transaction. SetAccount finds the account and rebuilds Rows; each row takes
 * its current and previous readings from LoadRowMonth, and Recalc refreshes volume and flags
 * whenever the text changes. The key in month_ decides which record counts as current, and
 * SetReadingDate may move it. Before Store the caller repeats NextQuestion and Answer until no
 * question is left, because the agreements Store looks for are gathered there. Failed dataset
 * reads leave their message in readFailure_.
 */
#include "billing/meter_readings_model.h"

#include "billing/meter_captions.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/read_rows.h"
#include "database/lookups.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <algorithm>

// ------------------------------------------------------------------------------------------------ a row

QString MeterEntryRow::Caption() const {
    return QStringLiteral("Сч. %1 \"%2\" %3").arg(Number).arg(ServiceName, PlaceText);
}

QString MeterEntryRow::PreviousCaption() const {
    return QStringLiteral(" - предыдущее показание (%1)")
        .arg(Previous && !IsEmptyDate(PreviousDate) ? DateToStr(PreviousDate) : QStringLiteral("00.00.0000"));
}

// A previous reading of 0 is treated like a missing one. The word for "none" appears only when
// NoPreviousShown is set, which LoadRowMonth does after a change of month; otherwise the cell
// stays blank.
QString MeterEntryRow::PreviousText() const {
    if (Previous && *Previous > 0) return MeterNumberText(*Previous, Decimals);
    return NoPreviousShown ? QStringLiteral("НЕТ") : QString();
}

QString MeterEntryRow::VolumeText() const { return VolumeShown ? MeterNumberText(Volume, Decimals) : QString(); }

// Judges the text afresh at each call, so Value is the single source and no stored result can lag
// behind it.
TReadingCheck MeterEntryRow::Check() const { return CheckMeterReading(Value, Previous, Direction, Scale); }

double MeterEntryRow::TypedValue() const { return Check().Value; }

// Compares twice: first the text with the stored number as the row would show it (blank for 0),
// then the parsed number at the row's decimals, so another spelling of the same number is no
// change. Refused text counts as changed, otherwise Store would skip the row instead of stopping
// at it.
bool MeterEntryRow::Changed() const {
    const double stored = ReadingId > 0 ? CurrentValue : 0;
    if (Value.trimmed() == (stored == 0 ? QString() : MeterNumberText(stored, Decimals))) return false;
    const TReadingCheck check = Check();
    return check.Refused() || MeterNumberText(check.Value, Decimals) != MeterNumberText(stored, Decimals);
}

// ------------------------------------------------------------------------------------------------ statements

QStringList EntryAccountSql() {
    return {QStringLiteral("select `accounts`.*, `houses`.`street`, `houses`.`home`, `houses`.`home_alpha`"),
            QStringLiteral("from `accounts`"),
            QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`id`) "),
            QStringLiteral("where `accounts`.`code`=:code"), QStringLiteral("limit 1")};
}

QStringList EntryMetersSql() {
    return {QStringLiteral("select "), QStringLiteral("c.*, s.name "), QStringLiteral("from `counters` as c"),
            QStringLiteral("left join `services` as s on (c.Service = s.Id) "),
            QStringLiteral("where c.idowner=:owner"), QStringLiteral("order by c.service, c.number;")};
}

// Returns the month's own reading together with the earlier ones, oldest first. Later months are
// left out so they can't be taken for the previous reading. LoadRowMonth relies on this order,
// since it looks at the end of the list.
QStringList EntryMonthSql() {
    return {QStringLiteral("select i.* from `countersval` as i"),
            QStringLiteral("where i.idowner=:meter and i.date_month<=:month"),
            QStringLiteral("order by i.date_month, i.date_in;")};
}

// Starts from `counters`, so accounts without a meter are stepped over, and the strict comparison
// gets past the other meters of the current account. The sort direction must follow the
// comparison: with "limit 1" it is what makes the result the nearest code and not the farthest.
QStringList NeighbourAccountSql(bool next) {
    return {QStringLiteral("select `counters`.*, `accounts`.`id` as `AccId`, `accounts`.`code` as `AccCode` from "
                           "`counters`"),
            QStringLiteral("left join `accounts` on (`accounts`.`id` = `counters`.`idowner`) "),
            next ? QStringLiteral("where `accounts`.`code`>:code") : QStringLiteral("where `accounts`.`code`<:code"),
            QStringLiteral("order by `accounts`.`code` %1").arg(next ? QString() : QStringLiteral("desc")),
            QStringLiteral("limit 1")};
}

// ------------------------------------------------------------------------------------------------ the model

TMeterEntryModel::TMeterEntryModel(TDbSession& dm) : dm_(dm) {
    // A text key with the year in the first four characters and the month in the next two, as
    // Caption cuts it: "202403" gives 2024 and 03.
    month_ = WorkPeriod(dm_.Month().WorkDate);
    ReadingDate = StrToDate(TLookups::RetDate(dm_.Month().WorkDate));
}

TMeterEntryModel::~TMeterEntryModel() = default;

QString TMeterEntryModel::Caption() const {
    return QStringLiteral("Разноска показаний приборов учета за %1 %2 года")
        .arg(MonthName(month_.mid(4, 2).toInt(), false).toLower(), month_.left(4));
}

// The code is padded before the search. False means either a failed read, which sets readFailure_,
// or no such account, which doesn't; in both cases the former account and its rows stay in place.
// True speaks for the account alone: BuildRows may still fail to read the meters and leave Rows
// empty.
bool TMeterEntryModel::SetAccount(const QString& code) {
    const QString padded = TLookups::Ret_acc(code.trimmed(), true);
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm_, EntryAccountSql(), {{QStringLiteral("code"), padded}});
    if (!read.Ok()) {
        readFailure_ = read.Message();
        return false;
    }
    std::unique_ptr<sql::Dataset> ds = std::move(read.Value());
    if (ds->IsEmpty()) return false;
    code_ = padded;
    accountId_ = ds->AsInteger("id");
    account_ = std::move(ds);
    BuildRows();
    return true;
}

// An empty result stands for both "no neighbour on that side" and a failed read; only the latter
// sets readFailure_. The current account is not changed, so the caller has to pass the code on to
// SetAccount.
QString TMeterEntryModel::NeighbourCode(bool next) {
    const ModelResult<QString> code = Attempt([&] {
        auto ds = dm_.OpenRead(NeighbourAccountSql(next), {{QStringLiteral("code"), code_}});
        return ds->IsEmpty() ? QString() : ds->AsString("AccCode");
    });
    if (!code.Ok()) readFailure_ = code.Message();
    return code.ValueOr();
}

void TMeterEntryModel::BuildRows() {
    // Cleared before the read, so that a failure leaves an empty list and not the meters of the
    // former account.
    Rows.clear();
    ClosedCount = 0;
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm_, EntryMetersSql(), {{QStringLiteral("owner"), accountId_}});
    if (!read.Ok()) {
        readFailure_ = read.Message();
        return;
    }
    std::unique_ptr<sql::Dataset> ds = std::move(read.Value());
    const auto& cache = dm_.Month().Tariffs;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // A meter with any date of disconnection (even 30.12.1899) is closed: it is only counted.
        const QString end = ds->IsNull("date_end") ? QString() : ds->AsString("date_end");
        // The date is tested as text because a zero SQL date, "0000-00-00", means that the meter
        // is still connected, just as null does.
        if (!end.isEmpty() && !end.startsWith(QLatin1String("0000-00-00"))) {
            ++ClosedCount;
            continue;
        }
        MeterEntryRow row;
        row.MeterId = ds->AsInteger("id");
        row.ServiceId = static_cast<int>(ds->AsInteger("service"));
        row.Number = static_cast<int>(ds->AsInteger("number"));
        const int sizeLen = static_cast<int>(ds->AsInteger("size_len"));
        const int sizeDec = static_cast<int>(ds->AsInteger("size_dec"));
        // At least 9 digits are allowed for entry, whatever the meter's own length: size_len 6
        // gives 9, size_len 12 gives 12. The scale below still uses the real length.
        row.Digits = std::max(9, sizeLen);
        row.Scale = TMeterScale::Of(sizeLen, sizeDec);
        row.Decimals = row.Scale.Decimals();
        row.Direction = static_cast<int>(ds->AsInteger("sc_dir"));
        row.ServiceName = ds->AsString("name");
        switch (ds->AsInteger("scheme")) {
        case 0: row.PlaceText = ds->AsString("place"); break;
        case 1: row.PlaceText = QStringLiteral("(вход)"); break;
        case 2: row.PlaceText = QStringLiteral("(выход)"); break;
        default: break;
        }
        row.Overdue = TLookups::DateCountOff(ds->AsDateTime("date_check2"), ds->AsDateTime("date_end"), dm_.Month().WorkDate);
        try {
            const int tariff = TTariffs(dm_).DefRefer(code_, row.ServiceId);
            // The tariff number is used directly as an index into the month's cache. Zero, a
            // negative number or one past the end leaves the row with its default tariff fields,
            // and Info reports a row whose MeteredTariff is not set.
            if (tariff > 0 && tariff < static_cast<int>(cache.size())) {
                row.TariffValue = cache[static_cast<size_t>(tariff)].Value;
                row.MeteredTariff = cache[static_cast<size_t>(tariff)].Metered;
            }
        } catch (const std::exception&) {
            // a malformed service list leaves the row without a tariff; the panel names the problem
        }
        LoadRowMonth(row, false);
        Rows.push_back(row);
    }
}

// Resets the row's readings and loads them for month_. A failed read returns before Recalc, so the
// row is left without readings and its volume and flags are not refreshed here.
void TMeterEntryModel::LoadRowMonth(MeterEntryRow& row, bool afterMonthChange) {
    row.ReadingId = 0;
    row.CurrentValue = 0;
    row.Value.clear();
    row.Previous.reset();
    row.PreviousDate = 0;
    row.NoPreviousShown = false;
    ModelResult<std::unique_ptr<sql::Dataset>> read =
        ReadRows(dm_, EntryMonthSql(), {{QStringLiteral("meter"), row.MeterId}, {QStringLiteral("month"), month_}});
    if (!read.Ok()) {
        readFailure_ = read.Message();
        return;
    }
    std::unique_ptr<sql::Dataset> ds = std::move(read.Value());
    const int n = ds->RecordCount();
    const int month = ds->FieldIndex(QStringLiteral("date_month"));
    const int id = ds->FieldIndex(QStringLiteral("id"));
    const int value = ds->FieldIndex(QStringLiteral("value"));
    const int dateIn = ds->FieldIndex(QStringLiteral("date_in"));
    int previous = n - 1;
    // The list is sorted by month, so the current reading, if there is one, is the last record.
    // With records for 202401, 202402 and 202403 and month_ "202403", index 2 is current and index
    // 1 previous; with month_ "202404" there is no current reading and index 2 is the previous
    // one. A single record of the current month gives previous = -1, and Previous stays empty.
    if (n > 0 && ds->AsStringAt(n - 1, month) == month_) {
        row.ReadingId = ds->AsIntegerAt(n - 1, id);
        row.CurrentValue = ds->AsFloatAt(n - 1, value);
        row.Value = row.CurrentValue == 0 ? QString() : MeterNumberText(row.CurrentValue, row.Decimals);
        previous = n - 2;
    }
    if (previous >= 0) {
        row.Previous = ds->AsFloatAt(previous, value);
        row.PreviousDate = ds->AsDateTimeAt(previous, dateIn);
    }
    row.NoPreviousShown = afterMonthChange && !(row.Previous && *row.Previous > 0);
    Recalc(row);
}

void TMeterEntryModel::Recalc(MeterEntryRow& row) const {
    const TReadingCheck check = row.Check();
    row.Wrong = check.Kind == TReadingCheck::RollOver;
    row.Refused = check.Refused();
    // A volume needs both a positive value and an earlier reading to count from. A meter's first
    // reading therefore has volume 0, and Store writes that 0 with it.
    if (check.Value > 0 && row.Previous) {
        row.Volume = check.Volume;
        row.VolumeShown = true;
    } else {
        row.Volume = 0;
        row.VolumeShown = false;
    }
}

void TMeterEntryModel::SetValue(int index, const QString& text) {
    if (index < 0 || index >= static_cast<int>(Rows.size())) return;
    Rows[static_cast<size_t>(index)].Value = text;
    Recalc(Rows[static_cast<size_t>(index)]);
}

// Takes the text over as SetValue does and also returns the verdict, so the caller can react when
// the field is left. An index outside Rows changes nothing and gives a default check.
TReadingCheck TMeterEntryModel::LeaveValue(int index, const QString& text) {
    SetValue(index, text);
    if (index < 0 || index >= static_cast<int>(Rows.size())) return {};
    return Rows[static_cast<size_t>(index)].Check();
}

// Accepts dates from the start of the working month to the end of the following one: with a
// working month of March, 1 March to 30 April. Text that is no date, or a date outside the range,
// changes nothing.
TMeterEntryModel::DateCheck TMeterEntryModel::SetReadingDate(const QString& text) {
    double date = 0;
    if (!TryStrToDate(text.trimmed(), date)) return DateCheck::NotDate;
    const double first = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
    const QString nextMonth = IncPeriod(WorkPeriod(dm_.Month().WorkDate), 1);
    const double last = PeriodToDate(nextMonth, QStringLiteral("max"));
    if (date < first || tdt::DateOf(date) > last) return DateCheck::OutOfRange;
    ReadingDate = tdt::DateOf(date);
    const QString month = DateTimeToKey(1, QString(), ReadingDate);
    // A date within the same month keeps what has been typed. Moving to another month drops
    // unsaved values, because each row is reloaded with that month's own reading and its own
    // previous one.
    if (month != month_) {
        month_ = month;
        for (MeterEntryRow& row : Rows) {
            row.Value.clear();
            row.ReadingId = 0;
            // LoadRowMonth skips Recalc when its read fails, so the volume is zeroed here first;
            // otherwise the old month's volume would remain in the totals.
            row.Volume = 0;
            row.VolumeShown = false;
            LoadRowMonth(row, true);
        }
    }
    return DateCheck::Ok;
}

// Reads the account again and builds the panel from it and from the rows in memory, so unsaved
// volumes are counted too. If the account can't be read or is gone, only the message and the
// stored flag are filled in and AccountFound is not set.
MeterEntryInfo TMeterEntryModel::Info(const QString& message, bool stored) {
    MeterEntryInfo info;
    info.Message = message;
    info.Stored = stored;
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm_, EntryAccountSql(), {{QStringLiteral("code"), code_}});
    if (!read.Ok()) {
        readFailure_ = read.Message();
        return info;
    }
    std::unique_ptr<sql::Dataset> ds = std::move(read.Value());
    if (ds->IsEmpty()) return info;
    info.AccountFound = true;
    info.Holder = QStringLiteral("%1 %2 %3")
                      .arg(ds->AsString("last_name"), ds->AsString("first_name"), ds->AsString("middle_name"));
    info.Address = QStringLiteral("%1 %2%3 кв %4%5 ( кол - %6 ,площадь общая - %7, площадь жилая - %8 )")
                       .arg(ds->AsString("street"), ds->AsString("home"), ds->AsString("home_alpha"),
                            ds->AsString("flat"), ds->AsString("flat_alpha"), ds->AsString("num_reg"),
                            ds->AsString("space_total"), ds->AsString("space_living"));
    // A side effect beyond the panel: the account becomes the shell's current one each time the
    // information is built.
    Shell().SetCurrentAccount(
        {ds->AsInteger("id"), code_, info.Holder, static_cast<int>(ds->AsInteger("addres"))});

    try {
        // Stops at the first row with a problem, so the panel names one at a time, in the order of
        // Rows.
        for (const MeterEntryRow& row : Rows) {
            if (TTariffs(dm_).CheckServ(code_, row.ServiceId, 0) <= 0) {
                info.Problem = QStringLiteral("Отсутствует услуга \"%1!!!").arg(row.ServiceName);
                break;
            }
            if (!row.MeteredTariff) {
                info.Problem = QStringLiteral("По услуге \"%1\" тариф не по счетчику!!!").arg(row.ServiceName);
                break;
            }
        }
    } catch (const std::exception&) {
        info.Problem = QStringLiteral("Отсутствует услуга \"%1!!!").arg(Rows.empty() ? QString() : Rows.front().ServiceName);
    }
    if (Rows.empty())
        info.Problem = ClosedCount > 0 ? QStringLiteral("Все приборы учета отключены!!!")
                                       : QStringLiteral("Нет ни одного прибора учета!!!");
    // A tariff problem does not disable OK; having at least one open meter is enough.
    info.OkEnabled = !Rows.empty();
    for (const MeterEntryRow& row : Rows) {
        if (row.Overdue)
            info.Overdue << QStringLiteral("Услуга \"%1\" истек срок эксплуатации прибора учета!!!").arg(row.ServiceName);
        // Meters of one service share a total, in the order the services first appear: volumes 10
        // and 4 of the same service show as 14. Rounding after each addition keeps floating-point
        // residue from building up.
        auto it = std::find_if(info.Totals.begin(), info.Totals.end(),
                               [&](const MeterEntryInfo::Total& t) { return t.ServiceId == row.ServiceId; });
        if (it == info.Totals.end()) {
            info.Totals.push_back({row.ServiceId, row.ServiceName, 0});
            it = info.Totals.end() - 1;
        }
        it->Volume = RoundValue(5, it->Volume + row.Volume);
    }
    return info;
}

// Gives the next question in row order, or nothing when the rows can go to Store. Answers are
// remembered by row index, so they make sense only while Rows keeps its order.
std::optional<TMeterEntryModel::TStoreQuestion> TMeterEntryModel::NextQuestion() {
    asked_.reset();
    for (size_t i = 0; i < Rows.size(); ++i) {
        const MeterEntryRow& row = Rows[i];
        if (!row.Changed()) continue;  // a row left as stored is not written, so nothing is asked of it
        const int index = static_cast<int>(i);
        const TReadingCheck check = row.Check();
        // Refused text ends the questions at once: there is no point in asking about later rows,
        // as Store will reject this one with its own message.
        if (check.Refused()) return std::nullopt;
        if (check.Kind == TReadingCheck::RollOver && !rollOversAgreed_.count(index))
            return asked_ = TStoreQuestion{index, true, RollOverQuestion(check.Volume, row.Decimals)};
        if (check.Value <= 0 && row.CurrentValue > 0 && row.ReadingId > 0 && !deletesAnswered_.count(index))
            return asked_ = TStoreQuestion{index, false,
                                           QStringLiteral("Удалить показание за %1 %2?")
                                               .arg(MonthName(month_.mid(4, 2).toInt(), false).toLower(), month_.left(4))};
    }
    return std::nullopt;
}

bool TMeterEntryModel::Answer(bool yes) {
    if (!asked_) return true;
    // The question is consumed, so a repeated call without a new NextQuestion has no effect and
    // returns true.
    const TStoreQuestion q = *std::exchange(asked_, std::nullopt);
    MeterEntryRow& row = Rows[static_cast<size_t>(q.Row)];
    if (q.RollOver) {
        if (yes) {
            rollOversAgreed_.insert(q.Row);
            return true;
        }
        // Refusing a roll-over stops the whole store: FailedRow tells the caller which row to
        // return to, and the earlier answers are dropped so that the next attempt asks again.
        FailedRow = q.Row;
        rollOversAgreed_.clear();
        deletesAnswered_.clear();
        return false;
    }
    if (yes) {
        // This records only that the question was answered; the record itself is deleted in Store.
        // On "no" the restored text makes Changed() false, so the row is neither asked about again
        // nor written.
        deletesAnswered_.insert(q.Row);
    } else {
        // Kept: the stored value comes back into the row.
        row.Value = MeterNumberText(row.CurrentValue, row.Decimals);
        Recalc(row);
    }
    return true;
}

// Writes the changed rows and brings the memory in line with the base afterwards. Roll-overs are
// checked against the answers once more, but a deletion follows from the row's value alone, so the
// NextQuestion loop has to come first.
ModelResult<> TMeterEntryModel::Store() {
    FailedRow = -1;
    // What was agreed holds for this store only.
    const std::set<int> agreed = std::exchange(rollOversAgreed_, {});
    deletesAnswered_.clear();
    // The rows are judged before anything is written: a typo never reaches the base.
    for (size_t i = 0; i < Rows.size(); ++i) {
        MeterEntryRow& row = Rows[i];
        if (!row.Changed()) continue;
        const TReadingCheck check = row.Check();
        if (check.Refused()) {
            FailedRow = static_cast<int>(i);
            return WriteResult::Refusal(MeterReadingRefusal(check, row.Scale));
        }
        if (check.Kind == TReadingCheck::RollOver && !agreed.count(static_cast<int>(i))) {
            FailedRow = static_cast<int>(i);
            // No text is returned for a roll-over that was not agreed to; the caller finds the row
            // through FailedRow.
            return WriteResult::AlreadyShown();
        }
    }
    if (!dm_.ServerAlive()) return WriteResult::AlreadyShown();
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    // New ids are collected aside, so Rows keeps its former state if the transaction fails
    // halfway.
    std::vector<qint64> ids(Rows.size(), 0);
    // Names the caption for the error message. It is set before each kind of statement, so the
    // catch below can tell which operation failed.
    QString failing = QStringLiteral("ErrCorTableEntries");
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            // The readings' month must still be open in the base, whatever month this workstation shows.
            CheckMonthOpen(conn, PeriodToDate(month_, QStringLiteral("min")), kReadingMonthText);
            for (size_t i = 0; i < Rows.size(); ++i) {
                const MeterEntryRow& row = Rows[i];
                // Set before the skip, because the loop at the end copies ids back for unchanged
                // rows as well.
                ids[i] = row.ReadingId;
                if (!row.Changed()) continue;  // as stored: its date and the journal stay as they are
                const double value = row.TypedValue();
                // The typed value and the stored record choose the statement. With 120 stored,
                // typing 130 updates the record and clearing the field deletes it; with nothing
                // stored, typing 50 inserts one. `date_month` is absent from the update because
                // the record was loaded for month_ already.
                if (value > 0 && row.ReadingId > 0) {
                    failing = QStringLiteral("ErrCorTableEntries");
                    sql::Execute(conn, {{QStringLiteral("UPDATE `countersval` SET "), QStringLiteral("`value`=:value"),
                                         QStringLiteral(",`volume`=:volume"), QStringLiteral(",`date_in`=:date_in"),
                                         QStringLiteral(",`date_upd`=:now"), QStringLiteral(",`author`=:author"),
                                         QStringLiteral("WHERE `id`=:id;")},
                                        {{QStringLiteral("value"), MeterSqlNumber(value)},
                                         {QStringLiteral("volume"), MeterSqlNumber(row.Volume)},
                                         {QStringLiteral("date_in"), DateToSQL(ReadingDate)},
                                         {QStringLiteral("now"), now},
                                         {QStringLiteral("author"), dm_.AuthorId()},
                                         {QStringLiteral("id"), row.ReadingId}}});
                    JournalReading(dm_, 5, QStringLiteral("countersval"), row.ReadingId, row.MeterId, value);
                } else if (value > 0) {
                    failing = QStringLiteral("ErrAddTableEntries");
                    sql::Execute(conn, {{QStringLiteral("INSERT into `countersval` ("),
                                         QStringLiteral("`idowner`, `date_month`, `date_in`, `value`, `volume`, "),
                                         QStringLiteral("`date_ins`, `author`) "), QStringLiteral(" VALUES ("),
                                         QStringLiteral(":meter,:month,:date_in,:value,:volume,:now,:author )")},
                                        {{QStringLiteral("meter"), row.MeterId},
                                         {QStringLiteral("month"), month_},
                                         {QStringLiteral("date_in"), DateToSQL(ReadingDate)},
                                         {QStringLiteral("value"), MeterSqlNumber(value)},
                                         {QStringLiteral("volume"), MeterSqlNumber(row.Volume)},
                                         {QStringLiteral("now"), now},
                                         {QStringLiteral("author"), dm_.AuthorId()}}});
                    // Taken straight after the insert, before the journal call could run another
                    // statement and change the last id.
                    ids[i] = static_cast<qint64>(conn.LastInsertId());
                    JournalReading(dm_, 4, QStringLiteral("countersval"), ids[i], row.MeterId, value);
                } else if (row.CurrentValue > 0 && row.ReadingId > 0) {
                    failing = QStringLiteral("ErrDeleteTableRecord");
                    sql::Execute(conn, {{QStringLiteral("delete from `countersval`  where `id`=:id")},
                                        {{QStringLiteral("id"), row.ReadingId}}});
                    // The journal gets the stored value, as the typed one is no longer positive at
                    // this point.
                    JournalReading(dm_, 6, QStringLiteral("countersval"), row.ReadingId, row.MeterId, row.CurrentValue);
                    ids[i] = 0;
                }
            }
        });
    } catch (const TClosedMonth& e) {
        // The month found in the base is passed on before the refusal is returned, so the closed
        // month is dealt with here and not reported as a database error.
        TakeBaseMonth(dm_, e);
        return WriteResult::Refusal(e.Refusal);
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(MeterCaption(failing.toUtf8().constData()) + QStringLiteral(" \"CountersVal\" . ") +
                                    CapError + QStringLiteral(" ") + DbErrorText(e));
    }
    // Reached only after the transaction has succeeded. Typed values become the stored ones and
    // deleted rows get 0 for both, so Changed() turns false and a second Store does not write the
    // same readings again.
    for (size_t i = 0; i < Rows.size(); ++i) {
        Rows[i].ReadingId = ids[i];
        Rows[i].CurrentValue = ids[i] > 0 ? Rows[i].TypedValue() : 0;
    }
    return ModelResult<>::Done();
}

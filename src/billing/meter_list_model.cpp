/*
 * Builds the SQL of the meter list window and keeps its state: the meters of one owner, the
 * readings of the selected meter and a selected row in each. Setup chooses the tables and rights
 * and must come before LoadMeters, which fills the meters and goes on to LoadReadings. The getters
 * read the selected rows, and the entry calculations, button states and checks build on those
 * getters. Deletes and swaps have a question method that changes nothing and a second method that
 * writes. Writes run in a transaction, and after a success the affected list is read again and a
 * row selected anew.
 */
#include "billing/meter_list_model.h"

#include "billing/meter_captions.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/read_rows.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

#include <algorithm>
#include <vector>

namespace {

}  // namespace

// Any kind other than "flat", an empty one included, gets the house tables.
TMeterTables MeterTablesOf(const QString& kind) {
    TMeterTables t;
    // Kind has to be set before Flat() is called, because Flat() compares it.
    t.Kind = kind;
    if (t.Flat()) {
        t.Meters = QStringLiteral("Counters");
        t.Readings = QStringLiteral("CountersVal");
    } else {
        t.Meters = QStringLiteral("CountersHome");
        t.Readings = QStringLiteral("CountersValHome");
    }
    return t;
}

// ------------------------------------------------------------------------------------------------ statements

sql::Statement MeterListSql(const QString& meterTable, qint64 ownerId) {
    // The left joins keep a meter in the list even when its service or author row is gone.
    // Ordering by service and then number puts the meters of one service next to each other, so
    // the numbers decide which neighbour MoveMeter swaps with. A table name cannot be a bound
    // parameter, so it is quoted into the text.
    return {{QStringLiteral("select c.*, s.name, u.username "),
             QStringLiteral("from %1 as c").arg(sql::QuoteName(meterTable.toLower())),
             QStringLiteral("left join `services` as s on (c.Service = s.Id) "),
             QStringLiteral("left join `users` as u on (c.Author = u.Id) "), QStringLiteral("where c.idowner=:owner"),
             QStringLiteral("order by c.service, c.number;")},
            {{QStringLiteral("owner"), ownerId}}};
}

// Oldest reading first. PreviousValue relies on this order when it takes the row above as the
// earlier reading, and so does LoadReadings when it selects the last row as the newest.
sql::Statement ReadingListSql(const QString& readingTable, qint64 meterId) {
    return {{QStringLiteral("select i.*, u.username"),
             QStringLiteral("from %1 as `i`").arg(sql::QuoteName(readingTable.toLower())),
             QStringLiteral("left join `users` as `u` on (`i`.`Author` = `u`.`Id`) "),
             QStringLiteral("where `i`.`idowner`=:meter"), QStringLiteral("order by `i`.`date_month`, `i`.`date_in`;")},
            {{QStringLiteral("meter"), meterId}}};
}

namespace {

// The values a reading's insert and update write; the meter numbers as the meter's own text.
QVariantMap ReadingParams(const QString& month, double dateIn, double value, double volume, double now, int userId) {
    // Two parameters are left out on purpose. :id means the meter in an insert but the reading in
    // an update, so each statement builder adds its own, and :info is added by Save. The time in
    // :now goes to date_ins on an insert and to date_upd on an update.
    return {{QStringLiteral("month"), month},
            {QStringLiteral("date_in"), DateToSQL(dateIn)},
            {QStringLiteral("value"), MeterSqlNumber(value)},
            {QStringLiteral("volume"), MeterSqlNumber(volume)},
            {QStringLiteral("now"), tdt::ToSqlDateTime(now)},
            {QStringLiteral("author"), userId}};
}

}  // namespace

// The meter's id is bound as :id and stored in idowner, which ties the reading to its meter. The
// statement cannot run until the caller has added :info.
sql::Statement InsertReadingSql(const QString& readingTable, qint64 meterId, const QString& month, double dateIn,
                                double value, double volume, double now, int userId) {
    sql::Statement s{{QStringLiteral("INSERT into %1 (").arg(sql::QuoteName(readingTable.toLower())),
                      QStringLiteral("`idowner`, `date_month`, `date_in`, `value`, `volume`, `info`, "),
                      QStringLiteral("`date_ins`, `author`) "), QStringLiteral(" VALUES ("),
                      QStringLiteral(":id,:month,:date_in,:value,:volume,:info,:now,:author )")},
                     ReadingParams(month, dateIn, value, volume, now, userId)};
    s.params.insert(QStringLiteral("id"), meterId);
    return s;
}

// idowner is not among the columns set, so a correction cannot move a reading to another meter.
// The author column is overwritten with the user who saves the correction. As with the insert,
// :info must still be added.
sql::Statement UpdateReadingSql(const QString& readingTable, qint64 readingId, const QString& month, double dateIn,
                                double value, double volume, double now, int userId) {
    sql::Statement s{{QStringLiteral("UPDATE %1 SET ").arg(sql::QuoteName(readingTable.toLower())),
                      QStringLiteral("`date_month`=:month"), QStringLiteral(",`date_in`=:date_in"),
                      QStringLiteral(",`value`=:value"), QStringLiteral(",`volume`=:volume"),
                      QStringLiteral(",`Info`=:info"), QStringLiteral(",`date_upd`=:now"),
                      QStringLiteral(",`author`=:author"), QStringLiteral("WHERE `Id`=:id")},
                     ReadingParams(month, dateIn, value, volume, now, userId)};
    s.params.insert(QStringLiteral("id"), readingId);
    return s;
}

// Serves both tables: the id is a meter's or a reading's, depending on the table passed. It checks
// nothing itself; DeleteMeter counts the readings before it runs this.
sql::Statement DeleteRowSql(const QString& table, qint64 id) {
    return {{QStringLiteral("delete from %1 where `id`=:id").arg(sql::QuoteName(table))}, {{QStringLiteral("id"), id}}};
}

// Sets one number only. A swap needs two of these in one transaction, since after the first the
// two meters carry the same number.
sql::Statement MeterNumberSql(const QString& meterTable, qint64 meterId, int number) {
    return {{QStringLiteral("UPDATE %1 SET `number`=:number WHERE `Id`=:id;").arg(sql::QuoteName(meterTable.toLower()))},
            {{QStringLiteral("number"), number}, {QStringLiteral("id"), meterId}}};
}

// ------------------------------------------------------------------------------------------------ the model

TMeterListModel::TMeterListModel(TDbSession& dm) : dm_(dm) {}

// A flat is looked up by the account code passed in and the holder is appended after a comma. For
// a house both arguments are ignored and the address comes from the owner's id given to Setup.
ModelResult<QString> TMeterListModel::OwnerCaption(const QString& accountCode, const QString& holder) const {
    return Attempt([&] {
        if (tables_.Flat()) return TLookups(dm_).NameAddresAcc(accountCode, QStringLiteral("-")) + QStringLiteral(", ") + holder;
        return TLookups(dm_).NameAddresHouse(QString::number(ownerId_));
    });
}

// Reads nothing from the database. The lists and selections of the former owner stay in place
// until LoadMeters is called, so that call has to follow before any getter is used.
void TMeterListModel::Setup(const QString& kind, const TAccess& access, qint64 ownerId) {
    tables_ = MeterTablesOf(kind);
    access_ = access;
    ownerId_ = ownerId;
}

// Selects the first meter, or none when the list is empty or could not be read. A successful read
// does not clear an earlier failure message; it stays until TakeReadFailure takes it.
void TMeterListModel::LoadMeters() {
    meterRow_ = -1;
    const sql::Statement list = MeterListSql(tables_.Meters, ownerId_);
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm_, list.lines, list.params);
    if (read.Ok()) {
        meters_ = std::move(read.Value());
    } else {
        meters_.reset();
        readFailure_ = read.Message();
    }
    if (MeterCount() > 0) meterRow_ = 0;
    // Called even when there is no meter, because it also drops the readings of the meter shown
    // before. It then returns before reading anything, so the message of a failed meter read is
    // not overwritten.
    LoadReadings();
}

void TMeterListModel::LoadReadings() {
    // The old readings and their selection go first, so that neither the early return nor a failed
    // read leaves another meter's readings on show.
    readingRow_ = -1;
    readings_.reset();
    if (meterRow_ < 0) return;
    const sql::Statement list = ReadingListSql(tables_.Readings, MeterId());
    ModelResult<std::unique_ptr<sql::Dataset>> read = ReadRows(dm_, list.lines, list.params);
    if (read.Ok()) readings_ = std::move(read.Value());
    else readFailure_ = read.Message();
    // With 5 readings this selects row 4; with none, or after a failed read, it gives -1, which is
    // the value for no selection.
    readingRow_ = ReadingCount() - 1;
}

// A row out of range leaves the selection as it is.
void TMeterListModel::SelectMeter(int row) {
    if (row < 0 || row >= MeterCount()) return;
    // Choosing the current meter again does not read again, which also keeps the selected reading.
    // When its readings could not be read, readings_ is null and the same click tries once more.
    if (row == meterRow_ && readings_) return;
    meterRow_ = row;
    LoadReadings();
}

void TMeterListModel::SelectReading(int row) {
    if (row >= 0 && row < ReadingCount()) readingRow_ = row;
}

// Finds the row again after a reload, when positions may have changed. An id that is not in the
// list returns false and leaves the selection alone.
bool TMeterListModel::SelectMeterById(qint64 id) {
    for (int r = 0; r < MeterCount(); ++r)
        if (meters_->AsIntegerAt(r, meters_->FieldIndex(QStringLiteral("id"))) == id) {
            // Clearing the row first makes SelectMeter read the readings even if the meter is
            // already on that row.
            meterRow_ = -1;
            SelectMeter(r);
            return true;
        }
    return false;
}

// Moves only the row, since the readings are already loaded. When the id is missing, the selection
// made by LoadReadings stays.
bool TMeterListModel::SelectReadingById(qint64 id) {
    for (int r = 0; r < ReadingCount(); ++r)
        if (readings_->AsIntegerAt(r, readings_->FieldIndex(QStringLiteral("id"))) == id) {
            readingRow_ = r;
            return true;
        }
    return false;
}

// ---- the selected meter and reading

namespace {

// The selection getters go through this and its three siblings, so they can be called with no
// list, no selected row or a missing column. The answer is then 0, which means that a MeterId() or
// ReadingId() of 0 stands for nothing selected.
qint64 IntAt(const sql::Dataset* ds, int row, const char* field) {
    if (!ds || row < 0 || row >= ds->RecordCount()) return 0;
    const int i = ds->FieldIndex(QLatin1String(field));
    return i < 0 ? 0 : ds->AsIntegerAt(row, i);
}
double FloatAt(const sql::Dataset* ds, int row, const char* field) {
    if (!ds || row < 0 || row >= ds->RecordCount()) return 0;
    const int i = ds->FieldIndex(QLatin1String(field));
    return i < 0 ? 0 : ds->AsFloatAt(row, i);
}
// A date of 0 means that there was no row or no such column.
double DateAt(const sql::Dataset* ds, int row, const char* field) {
    if (!ds || row < 0 || row >= ds->RecordCount()) return 0;
    const int i = ds->FieldIndex(QLatin1String(field));
    return i < 0 ? 0 : ds->AsDateTimeAt(row, i);
}
QString TextAt(const sql::Dataset* ds, int row, const char* field) {
    if (!ds || row < 0 || row >= ds->RecordCount()) return {};
    const int i = ds->FieldIndex(QLatin1String(field));
    return i < 0 ? QString() : ds->AsStringAt(row, i);
}

}  // namespace

qint64 TMeterListModel::MeterId() const { return IntAt(meters_.get(), meterRow_, "id"); }
int TMeterListModel::MeterService() const { return static_cast<int>(IntAt(meters_.get(), meterRow_, "service")); }
int TMeterListModel::MeterNumber() const { return static_cast<int>(IntAt(meters_.get(), meterRow_, "number")); }
QString TMeterListModel::ServiceName() const { return TextAt(meters_.get(), meterRow_, "name"); }
int TMeterListModel::Direction() const { return static_cast<int>(IntAt(meters_.get(), meterRow_, "sc_dir")); }
// Made anew from the selected row on each call, so it follows the selection and needs no refresh.
TMeterScale TMeterListModel::Scale() const {
    return TMeterScale::Of(static_cast<int>(IntAt(meters_.get(), meterRow_, "size_len")),
                           static_cast<int>(IntAt(meters_.get(), meterRow_, "size_dec")));
}
double TMeterListModel::NextCheckDate() const { return DateAt(meters_.get(), meterRow_, "date_check2"); }
double TMeterListModel::EndDate() const { return DateAt(meters_.get(), meterRow_, "date_end"); }
// The row is tested first because without a meter both dates would read as 0. The dates are judged
// against the working date of the session, not against today's date.
bool TMeterListModel::Overdue() const {
    return meterRow_ >= 0 && TLookups::DateCountOff(NextCheckDate(), EndDate(), dm_.Month().WorkDate);
}

qint64 TMeterListModel::ReadingId() const { return IntAt(readings_.get(), readingRow_, "id"); }
QString TMeterListModel::ReadingMonth() const { return TextAt(readings_.get(), readingRow_, "date_month"); }
double TMeterListModel::ReadingDate() const { return DateAt(readings_.get(), readingRow_, "date_in"); }
double TMeterListModel::ReadingValue() const { return FloatAt(readings_.get(), readingRow_, "value"); }
double TMeterListModel::ReadingVolume() const { return FloatAt(readings_.get(), readingRow_, "volume"); }
QString TMeterListModel::ReadingNote() const { return TextAt(readings_.get(), readingRow_, "info"); }

bool TMeterListModel::PanelEditable(bool archiveChecked) const {
    if (ReadingCount() == 0 || readingRow_ < 0 || !access_.Edit) return false;
    // Months are compared as "yyyymm" text, which sorts in time order because the width is fixed:
    // with the working month 202403, a reading of 202403 may be changed, and one of 202402 only
    // with the archive box checked.
    return ReadingMonth() >= WorkPeriod(dm_.Month().WorkDate) || archiveChecked;
}

// Decides from the loaded lists and rights alone, without a database call. The database can have
// changed since, so the write steps make their own checks.
TMeterListModel::Buttons TMeterListModel::ButtonStates(bool archiveChecked) const {
    Buttons b;
    const bool meters = MeterCount() > 0;
    const bool readings = ReadingCount() > 0 && readingRow_ >= 0;
    b.New = access_.Insert;
    b.Edit = meters && access_.Edit;
    b.Delete = meters && access_.Delete;
    // The first row cannot go up and the last cannot go down, so a single meter has both buttons
    // off. Whether the neighbour has the same service is not looked at here; MoveMeterQuestion
    // refuses that case.
    b.Up = access_.Edit && meters && meterRow_ > 0;
    b.Down = access_.Edit && meters && meterRow_ < MeterCount() - 1;
    // Adding a reading changes the meter's readings: it needs the right to edit, as correcting does.
    b.ReadingAdd = meters && access_.Edit;
    b.Archive = readings;
    const bool archive = readings && ReadingMonth() < WorkPeriod(dm_.Month().WorkDate);
    // A reading from before the working month depends on the archive box alone; for a later one
    // the box makes no difference.
    const bool allowed = archive ? archiveChecked : readings && meters;
    b.ReadingEdit = allowed && access_.Edit;
    b.ReadingDelete = allowed;
    return b;
}

// With readings 100, 120 and 150 and the last one selected, adding counts from 150 and correcting
// counts from 120. Correcting the reading of 100 has nothing before it and gives none.
std::optional<double> TMeterListModel::PreviousValue() const {
    if (ReadingCount() == 0 || readingRow_ < 0) return std::nullopt;
    if (Adding) return ReadingValue();
    if (readingRow_ == 0) return std::nullopt;
    return FloatAt(readings_.get(), readingRow_ - 1, "value");
}

double TMeterListModel::VolumeForValue(double value) const {
    const auto previous = PreviousValue();
    // A first reading has nothing to be counted from, so its consumption shows as 0.
    if (!previous) return 0;
    return MeterConsumption(value, *previous, Direction(), Scale());
}

double TMeterListModel::ValueForVolume(double volume) const {
    // Without a previous reading the volume is counted from 0, unlike VolumeForValue, which gives
    // 0 as its result in that case.
    return MeterValueFromVolume(PreviousValue().value_or(0), volume, Direction(), Scale());
}

// If the working month is March and today is 12 March, choosing March gives 12 March. Choosing
// February gives the last day of February, and so does March once today is 31 March or later: its
// own last day.
double TMeterListModel::DateForMonth(int year, int month) const {
    const double last = tdt::EncodeDate(year, month, tdt::DaysInMonth(year, month));
    const double today = tdt::Today();
    const double work = dm_.Month().WorkDate;
    if (year == WorkYear(work) && month == WorkMonth(work) && today < last) return today;
    return last;
}

// ---- writes

WriteResult TMeterListModel::WriteAll(const std::vector<sql::Statement>& statements, const QString& errorKey,
                                      const QString& table, const std::function<void()>& journal) const {
    // The journal callback runs after the statements and inside the same transaction, so the
    // change and its journal row belong together.
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& conn) {
        for (const sql::Statement& s : statements) sql::Execute(conn, s);
        if (journal) journal();
    });
    // Only a refusal gets the caption and table name added; success and the other outcomes go back
    // unchanged.
    if (!written.Refused()) return written;
    // The temporary made by toUtf8() lives until the end of this full expression, so the pointer
    // stays valid during the call. Keeping constData() in a variable would leave it dangling.
    return WriteResult::Refusal(MeterWriteRefusal(errorKey.toUtf8().constData(), table, written.Message));
}

// Reads the meter's readings through the caller's connection, so the row just saved in the open
// transaction is included. It uses the direction and scale of the selected meter, so meterId must
// be that meter.
void TMeterListModel::RecalcVolumesFrom(sql::Connection& c, qint64 meterId, qint64 readingId) const {
    auto ds = sql::Open(c, {{QStringLiteral("select `id`, `value`, `volume` from %1 where `idowner`=:meter "
                                            "order by `date_month`, `date_in`, `id`")
                                 .arg(sql::QuoteName(tables_.Readings.toLower()))},
                            {{QStringLiteral("meter"), meterId}}});
    const int idField = ds->FieldIndex(QStringLiteral("id"));
    const int valueField = ds->FieldIndex(QStringLiteral("value"));
    const int volumeField = ds->FieldIndex(QStringLiteral("volume"));
    int from = -1;
    for (int r = 0; r < ds->RecordCount() && from < 0; ++r)
        if (ds->AsIntegerAt(r, idField) == readingId) from = r;
    // When the reading is not among the meter's rows, nothing is recalculated.
    if (from < 0) return;
    for (int r = from; r < ds->RecordCount(); ++r) {
        // Each volume is counted from the stored values of two neighbouring rows, never from
        // another volume, so the updates made in this loop do not affect the rows still to come.
        // The very first reading gets 0.
        const double volume = r == 0 ? 0
                                     : MeterConsumption(ds->AsFloatAt(r, valueField), ds->AsFloatAt(r - 1, valueField),
                                                        Direction(), Scale());
        // Compared in the form in which they are written, so a difference that would vanish on
        // writing causes no update.
        if (MeterSqlNumber(volume) == MeterSqlNumber(ds->AsFloatAt(r, volumeField))) continue;
        sql::Execute(c, {{QStringLiteral("update %1 set `volume`=:volume where `id`=:id")
                              .arg(sql::QuoteName(tables_.Readings.toLower()))},
                         {{QStringLiteral("volume"), MeterSqlNumber(volume)},
                          {QStringLiteral("id"), ds->AsIntegerAt(r, idField)}}});
    }
}

// The entry is judged completely before a connection is taken or anything is written.
// LastSavedId() is 0 after each outcome except Saved, and a failed or declined save leaves Adding
// as it was, so the same entry can be sent again.
ModelResult<TMeterListModel::SaveEnd> TMeterListModel::Save(const TReadingEntry& entry, bool rollOverAgreed) {
    savedId_ = 0;
    const auto shown = [](SaveEnd end) { return ModelResult<SaveEnd>(WriteResult::AlreadyShown(), end); };
    if (!dm_.ServerAlive()) return shown(SaveEnd::Failed);
    // Without a reading to save there is nothing to write and nothing to tell.
    if (MeterCount() == 0 || (!Adding && ReadingCount() == 0)) return shown(SaveEnd::Failed);
    const auto previous = PreviousValue();
    const TReadingCheck check = Mode == VolumeMode
                                    ? CheckMeterVolume(entry.Volume, previous, Direction(), Scale())
                                    : CheckMeterReading(entry.Value, previous, Direction(), Scale());
    // An empty field is reported with the same message as a text that is no number.
    if (check.Kind == TReadingCheck::Empty)
        return {WriteResult::Refusal(MeterReadingRefusal({TReadingCheck::NotNumber}, Scale())), SaveEnd::Declined};
    if (check.Refused()) return {WriteResult::Refusal(MeterReadingRefusal(check, Scale())), SaveEnd::Declined};
    const double value = check.Value;
    // A typed volume is stored as typed; a first reading (no previous one) keeps the volume field's number.
    double volume = check.Volume;
    if (Mode == ValueMode && !previous) {
        double typed = 0;
        // A volume text that cannot be read counts as 0 here and does not stop the save.
        volume = ParseMeterNumber(entry.Volume, typed) ? typed : 0;
    }
    // Nothing has been written at this point. After a Yes the caller sends the same entry with
    // rollOverAgreed set, and all the checks above run again.
    if (check.Kind == TReadingCheck::RollOver && !rollOverAgreed)
        return {WriteResult::Refusal(RollOverQuestion(check.Volume, Scale().Decimals())), SaveEnd::RollOverUnconfirmed};

    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return shown(SaveEnd::Failed);
    const qint64 meterId = MeterId();
    const double now = tdt::Now();
    try {
        qint64 id = 0;
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            sql::Statement s =
                Adding ? InsertReadingSql(tables_.Readings, meterId, entry.Month, entry.DateIn, value, volume, now,
                                          dm_.AuthorId())
                       : UpdateReadingSql(tables_.Readings, ReadingId(), entry.Month, entry.DateIn, value, volume, now,
                                          dm_.AuthorId());
            // Fills the parameter that both statement builders leave open; it has to be there
            // before the statement is executed.
            s.params.insert(QStringLiteral("info"), entry.Note);
            sql::Execute(conn, s);
            // Taken straight after the insert, before another statement on this connection can
            // replace the last insert id.
            id = Adding ? static_cast<qint64>(conn.LastInsertId()) : ReadingId();
            JournalReading(dm_, Adding ? 4 : 5, tables_.Readings, id, meterId, value);
            // A reading of a closed month changes the consumption of every later reading of the meter.
            if (entry.Month < WorkPeriod(dm_.Month().WorkDate)) RecalcVolumesFrom(conn, meterId, id);
        });
        // Set only once the transaction has returned without an error, so a rolled-back insert
        // never leaves its id behind.
        savedId_ = id;
    } catch (const sql::Error& e) {
        return {WriteResult::Refusal(MeterWriteRefusal(Adding ? "ErrAddTableEntries" : "ErrCorTableEntries",
                                                        tables_.Readings, e.Message())),
                SaveEnd::Failed};
    }
    // Cleared only now, because the transaction and the error message above both still need to
    // know whether this was an insert.
    Adding = false;
    LoadReadings();
    // LoadReadings has selected the last row, but the list is sorted by month and date, so the
    // saved reading may stand further up.
    SelectReadingById(savedId_);
    return SaveEnd::Saved;
}

// The meter's readings, counted again inside the deleting transaction with the range locked ("lock in share mode"),
// so that no other workstation can add a reading between the check and the delete.
static sql::Statement CountReadingsSql(const QString& readings, qint64 meter) {
    return {{QStringLiteral("select count(*) as `n` from %1 where `idowner`=:meter").arg(sql::QuoteName(readings.toLower()))},
            {{QStringLiteral("meter"), meter}}};
}

// Shared by the question and by the delete itself, so the user reads the same reason whichever of
// the two counts finds a reading.
static const QString kMeterHasReadings = QStringLiteral("Нельзя удалять прибор учета, \rесли по нему уже есть показания!!!");

// This count takes no lock and only spares the user a pointless question. The count that decides
// is made again in DeleteMeter.
ModelResult<TMeterListModel::TQuestion> TMeterListModel::DeleteMeterQuestion() const {
    if (MeterCount() == 0 || !access_.Delete) return WriteResult::AlreadyShown();
    if (!dm_.ServerAlive()) return WriteResult::AlreadyShown();
    const sql::Statement countReadings = CountReadingsSql(tables_.Readings, MeterId());
    qint64 readings = 0;
    try {
        auto ds = dm_.OpenRead(countReadings.lines, countReadings.params);
        readings = ds->AsInteger("n");
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
    if (readings > 0) return {WriteResult::Refusal(kMeterHasReadings), TQuestion{{}, true}};
    return TQuestion{QStringLiteral(" Подтвердите удаление прибора учета № %1 по услуге \"%2\" !")
                         .arg(MeterNumber())
                         .arg(ServiceName()),
                     false};
}

ModelResult<TMeterListModel::DeleteEnd> TMeterListModel::DeleteMeter() {
    // A stop the user has seen already (the session's box, the warning).
    const auto shown = [] { return ModelResult<DeleteEnd>(WriteResult::AlreadyShown(), DeleteEnd::NotDeleted); };
    if (MeterCount() == 0 || !access_.Delete) return shown();
    const qint64 id = MeterId();
    const sql::Statement countReadings = CountReadingsSql(tables_.Readings, id);
    qint64 readings = 0;
    // Remembered before the delete, since LoadMeters sets the selection back to the first row.
    const int row = meterRow_;
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return shown();
    try {
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            sql::Statement locked = countReadings;
            // The suffix goes on the end of the last line, which works only while CountReadingsSql
            // ends without a semicolon.
            locked.lines.last() += QStringLiteral(" lock in share mode");
            readings = sql::Open(conn, locked)->AsInteger("n");
            // With a reading present the transaction ends without a delete, and the count is
            // carried out of it to choose the answer below.
            if (readings == 0) sql::Execute(conn, DeleteRowSql(tables_.Meters, id));
        }, {.lockRanges = true});
    } catch (const sql::Error& e) {
        return {WriteResult::Refusal(MeterWriteRefusal("ErrDeleteTableRecord", tables_.Meters, e.Message())),
                DeleteEnd::NotDeleted};
    }
    // A reading added by another workstation since the first count: nothing was deleted.
    if (readings > 0) return {WriteResult::Refusal(kMeterHasReadings), DeleteEnd::HasReadings};
    LoadMeters();
    if (MeterCount() > 0) {
        meterRow_ = -1;
        // Deleting row 3 of 5 leaves 4 rows and selects row 2. Deleting row 0 would give -1, which
        // is raised to 0, the meter that has moved up.
        SelectMeter(std::max(0, std::min(row - 1, MeterCount() - 1)));
    }
    return DeleteEnd::Deleted;
}

ModelResult<TMeterListModel::TQuestion> TMeterListModel::DeleteReadingQuestion(bool archiveChecked) const {
    if (ReadingCount() == 0 || readingRow_ < 0) return WriteResult::AlreadyShown();
    if (!dm_.ServerAlive()) return WriteResult::AlreadyShown();
    if (!PanelEditable(archiveChecked))
        return {WriteResult::Refusal(QStringLiteral("Нельзя удалять показание счетчика, если по нему уже был сделан расчет!!!")),
                TQuestion{{}, true}};
    // The service name and the date are put in by one arg call, so a "%3" inside a service name is
    // not taken for the place of the date.
    return TQuestion{QStringLiteral(" Пожалуйста, подтвердите удаление показания счетчика № %1\r по услуге "
                                    "\"%2\" от %3 !")
                         .arg(MeterNumber())
                         .arg(ServiceName(), DateToStr(ReadingDate())),
                     false};
}

ModelResult<> TMeterListModel::DeleteReading() {
    if (ReadingCount() == 0 || readingRow_ < 0) return WriteResult::AlreadyShown();
    // The row, ids and value are copied first: the journal needs them inside the transaction, and
    // LoadReadings later replaces the list they come from.
    const int row = readingRow_;
    const qint64 id = ReadingId(), meterId = MeterId();
    const double value = ReadingValue();
    const WriteResult written = WriteAll({DeleteRowSql(tables_.Readings, id)}, QStringLiteral("ErrDeleteTableRecord"),
                                         tables_.Readings,
                                         [&] { JournalReading(dm_, 6, tables_.Readings, id, meterId, value); });
    if (!written.Ok()) return written;
    LoadReadings();
    // Overrides the last row chosen by LoadReadings: after deleting row 2 the selection is row 1,
    // and after deleting row 0 it stays on row 0.
    if (ReadingCount() > 0) readingRow_ = std::max(0, std::min(row - 1, ReadingCount() - 1));
    return {};
}

ModelResult<TMeterListModel::TQuestion> TMeterListModel::MoveMeterQuestion(int step) const {
    // With step -1 on the first row this is -1, and with +1 on the last row it equals the count;
    // both end as a silent stop, with no message.
    const int other = meterRow_ + step;
    if (!access_.Edit || meterRow_ < 0 || other < 0 || other >= MeterCount()) return WriteResult::AlreadyShown();
    if (!dm_.ServerAlive()) return WriteResult::AlreadyShown();
    if (IntAt(meters_.get(), other, "service") != MeterService())
        return {WriteResult::Refusal(QStringLiteral("Можно изменить порядок ПУ в пределах одной услуги!")), TQuestion{{}, true}};
    return TQuestion{QStringLiteral("Хотите изменить нумерацию приборов учета %1,%2\rпо услуге \"%3\" ?")
                         .arg(MeterNumber())
                         .arg(IntAt(meters_.get(), other, "number"))
                         .arg(ServiceName()),
                     false};
}

// Repeats the check of rights and range but not the one for the same service, so MoveMeterQuestion
// has to be asked first with the same step.
ModelResult<> TMeterListModel::MoveMeter(int step) {
    const int other = meterRow_ + step;
    if (!access_.Edit || meterRow_ < 0 || other < 0 || other >= MeterCount()) return WriteResult::AlreadyShown();
    const qint64 id = MeterId(), otherId = IntAt(meters_.get(), other, "id");
    const int number = MeterNumber(), otherNumber = static_cast<int>(IntAt(meters_.get(), other, "number"));
    // Each meter takes the other's number: if the selected one has 1 and its neighbour 2, they end
    // with 2 and 1. Both numbers were read beforehand, and one transaction keeps a half-done swap
    // from leaving a number twice.
    const WriteResult written =
        WriteAll({MeterNumberSql(tables_.Meters, id, otherNumber), MeterNumberSql(tables_.Meters, otherId, number)},
                 QStringLiteral("ErrCorTableEntries"), tables_.Meters);
    if (!written.Ok()) return written;
    LoadMeters();
    // The list is sorted by number, so the moved meter now stands on another row and is found
    // again by its id.
    SelectMeterById(id);
    return {};
}

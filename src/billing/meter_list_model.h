// The decisions of the meter list window: the meters of one owner (a personal account or a house) with the readings
// of the selected meter, the state of the reading entry panel, the live calculation between value and volume, and
// the writes (readings saved with the volumes of later readings in one transaction, deletions behind their guards,
// meters swapped within one service). Messages and questions go through the message seam; no widget is touched.
#pragma once

#include "billing/meter_volume.h"
#include "common/interface_items.h"
#include "database/model_result.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TDbSession;

// The tables of an owner kind: "flat" -> "Counters" / "CountersVal", any other kind -> "CountersHome" /
// "CountersValHome" (names as the windows hold them; statements use them lower-cased).
struct TMeterTables {
    QString Kind;
    QString Meters;
    QString Readings;
    bool Flat() const { return Kind == QLatin1String("flat"); }
};
TMeterTables MeterTablesOf(const QString& kind);

// ---- statements
// Every value is bound; the insert and the update of a reading leave the note, the parameter ":info", to the caller.
sql::Statement MeterListSql(const QString& meterTable, qint64 ownerId);
sql::Statement ReadingListSql(const QString& readingTable, qint64 meterId);
sql::Statement InsertReadingSql(const QString& readingTable, qint64 meterId, const QString& month, double dateIn,
                                double value, double volume, double now, int userId);
sql::Statement UpdateReadingSql(const QString& readingTable, qint64 readingId, const QString& month, double dateIn,
                                double value, double volume, double now, int userId);
sql::Statement DeleteRowSql(const QString& table, qint64 id);
sql::Statement MeterNumberSql(const QString& meterTable, qint64 meterId, int number);

// The entry panel's values when OK is pressed.
struct TReadingEntry {
    QString Month;       // "yyyymm"
    double DateIn = 0;   // the reading date
    QString Value;       // the value field's text
    QString Volume;      // the volume field's text
    QString Note;
};

class TMeterListModel {
public:
    enum InputMode { ValueMode = 0, VolumeMode = 1 };

    explicit TMeterListModel(TDbSession& dm);

    // The owner kind, the user's rights for the command and the owner's id.
    void Setup(const QString& kind, const TAccess& access, qint64 ownerId);
    const TMeterTables& Tables() const { return tables_; }
    const TAccess& Access() const { return access_; }
    qint64 OwnerId() const { return ownerId_; }
    // What the title names after its caption: the address of the account (its code and holder given) for the
    // meters of a flat, the house's address otherwise. Refused with the server's message when it cannot be read.
    ModelResult<QString> OwnerCaption(const QString& accountCode, const QString& holder) const;

    int Mode = ValueMode;
    // Set while a new reading is entered (Add), clear while one is corrected.
    bool Adding = false;

    // ---- the lists (a failed read leaves the list empty and its message for TakeReadFailure)
    void LoadMeters();
    // The readings of the selected meter; the selection goes to the last reading.
    void LoadReadings();
    sql::Dataset* Meters() const { return meters_.get(); }
    sql::Dataset* Readings() const { return readings_.get(); }
    int MeterCount() const { return meters_ ? meters_->RecordCount() : 0; }
    int ReadingCount() const { return readings_ ? readings_->RecordCount() : 0; }
    // Rows are 0-based; -1 is none.
    int MeterRow() const { return meterRow_; }
    int ReadingRow() const { return readingRow_; }
    void SelectMeter(int row);
    // Why the last read of a list failed, once: Refused with the server's message, done when the reads succeeded.
    // The window shows it after showing the lists.
    ModelResult<> TakeReadFailure() {
        if (readFailure_.isEmpty()) return {};
        return WriteResult::Refusal(std::exchange(readFailure_, QString()));
    }
    void SelectReading(int row);
    bool SelectMeterById(qint64 id);
    bool SelectReadingById(qint64 id);

    // ---- the selected meter
    qint64 MeterId() const;
    int MeterService() const;
    int MeterNumber() const;
    QString ServiceName() const;
    int Direction() const;
    TMeterScale Scale() const;
    double NextCheckDate() const;
    double EndDate() const;
    // A working meter whose next check date is past (the overdue panel of flat meters).
    bool Overdue() const;

    // ---- the selected reading
    qint64 ReadingId() const;
    QString ReadingMonth() const;
    double ReadingDate() const;
    double ReadingValue() const;
    double ReadingVolume() const;
    QString ReadingNote() const;

    // The entry panel may change the selected reading: there is one, the user may edit, and its month is not
    // before the working month unless the archive box is checked.
    bool PanelEditable(bool archiveChecked) const;
    struct Buttons {
        bool New = false, Edit = false, Delete = false, Up = false, Down = false;
        bool ReadingAdd = false, ReadingEdit = false, ReadingDelete = false, Archive = false;
    };
    Buttons ButtonStates(bool archiveChecked) const;

    // The reading an entry is counted from: the selected one while adding, the one before the selected one while
    // correcting; none without readings or for the first reading.
    std::optional<double> PreviousValue() const;
    // The live calculation of the entry panel: the volume a typed value gives, the value a typed volume gives.
    double VolumeForValue(double value) const;
    double ValueForVolume(double volume) const;
    // The date a chosen month gives the entry: its last day, or today when that is earlier in the working month.
    double DateForMonth(int year, int month) const;

    // ---- writes
    // How a save of the entry ended; a result that is not done carries Declined (the entry was judged and not
    // taken: its field gets the focus) or Failed as its detail.
    // RollOverUnconfirmed: not saved, the message is the roll-over question; a Yes saves with RollOverAgreed.
    enum class SaveEnd { Saved, Declined, Failed, RollOverUnconfirmed };
    // Saves the entry (insert while adding, else update of the selected reading). The field of the input mode is
    // judged by the one reading rule (meter_volume.h): a text that is no valid reading is refused with its reason
    // (declined); a value that went the wrong way is saved only after the roll-over question (default No; No
    // declines, shown already). The value and the stored volume follow the input mode:
    // a typed volume is stored as typed and gives the value; a typed value gives the volume shown. A month before
    // the working month recalculates the volumes of that reading and every later one, in the same transaction.
    // A refused write is refused with "<caption> "<table>". <error> <server's message>" (Failed).
    // On success the readings are read again with the saved one selected.
    ModelResult<SaveEnd> Save(const TReadingEntry& entry, bool rollOverAgreed = false);
    qint64 LastSavedId() const { return savedId_; }
    // Where a delete of a meter stopped: at the delete itself ("<caption> "<table>". <error> <message>", for a plain
    // box), or at a reading added meanwhile (HasReadings, for a warning box).
    enum class DeleteEnd { Deleted, NotDeleted, HasReadings };
    // The question a step asks before it changes the lists (done), or why it cannot be taken: Refused with the
    // message, to be shown as a warning when the detail's Warning is set, else as an error.
    struct TQuestion {
        QString Text;
        bool Warning = false;
    };
    // The first step of a delete of the selected meter: its readings are counted (none may be there).
    ModelResult<TQuestion> DeleteMeterQuestion() const;
    // Deletes the selected meter after the Yes to DeleteMeterQuestion's question; the selection moves to the row before.
    // Done when the row was deleted; a reading added meanwhile refuses it (HasReadings).
    ModelResult<DeleteEnd> DeleteMeter();
    // The first step of a delete of the selected reading: only one the panel may change.
    ModelResult<TQuestion> DeleteReadingQuestion(bool archiveChecked) const;
    // Deletes the selected reading after the Yes; the selection moves to the row before. Done when a row was
    // deleted; a refused delete carries its message.
    ModelResult<> DeleteReading();
    // The first step of a swap: the neighbour must be of the same service.
    ModelResult<TQuestion> MoveMeterQuestion(int step) const;
    // Swaps the numbers of the selected meter and its neighbour above (-1) or below (+1) after the Yes; the
    // selection stays on the moved meter. Done when swapped; a refused swap carries its message.
    ModelResult<> MoveMeter(int step);

private:
    // Runs the statements as one ExecTransaction, with the change's journal row written by journal (when given)
    // inside it; a refusal's message names the table (MeterWriteRefusal).
    WriteResult WriteAll(const std::vector<sql::Statement>& statements, const QString& errorKey, const QString& table,
                  const std::function<void()>& journal = {}) const;
    // The volumes of the meter's readings from the reading of that id on, as consumptions of their values;
    // only changed volumes are written. Runs inside the caller's transaction.
    void RecalcVolumesFrom(sql::Connection& c, qint64 meterId, qint64 readingId) const;

    TDbSession& dm_;
    TMeterTables tables_;
    TAccess access_;
    qint64 ownerId_ = 0;
    std::unique_ptr<sql::Dataset> meters_;
    std::unique_ptr<sql::Dataset> readings_;
    int meterRow_ = -1;
    int readingRow_ = -1;
    qint64 savedId_ = 0;
    QString readFailure_;  // the message of the last failed read of a list, until taken
};

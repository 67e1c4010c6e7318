// The decisions of the quick reading entry: the working flat meters of one personal account as rows of one month
// (the month's reading and the one before it), the consumption of each typed value, the information panel's texts,
// the reading month and date rules, the neighbouring accounts, and the store of all rows in one transaction (an
// update, an insert, or a delete of a stored reading whose value was cleared).
#pragma once

#include "billing/meter_volume.h"
#include "database/model_result.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class TDbSession;
namespace sql {
class Dataset;
}

// One meter row of the entry.
struct MeterEntryRow {
    qint64 ReadingId = 0;     // the meter's reading of the reading month, 0 when there is none
    qint64 MeterId = 0;
    int ServiceId = 0;
    int Number = 0;
    int Digits = 9;           // max(9, size_len): the width values are formatted with
    int Decimals = 3;         // size_dec; 3 when size_len and size_dec are both 0
    int Direction = 0;        // sc_dir: 0 forward-running, 1 backward-running
    TMeterScale Scale;
    QString Value;            // the value field's text
    double CurrentValue = 0;  // the value the row held when it was loaded (or last stored)
    std::optional<double> Previous;  // the previous reading's value; none when the meter has no earlier reading
    double PreviousDate = 0;  // its date_in
    bool NoPreviousShown = false;  // the previous field reads "НЕТ" (after a change of the month)
    double Volume = 0;        // the consumption shown and stored
    bool VolumeShown = false;
    double TariffValue = 0;
    QString ServiceName;
    QString PlaceText;
    bool MeteredTariff = false;
    bool Overdue = false;
    bool Wrong = false;       // the value went the wrong way for the meter's direction (a roll-over)
    bool Refused = false;     // the value field holds no valid reading (not a number, negative, too many digits)

    // The label before the value field: "Сч. <number> \"<service name>\" <place>".
    QString Caption() const;
    // The label of the previous reading: " - предыдущее показание (<date>)", "00.00.0000" without one.
    QString PreviousCaption() const;
    // The previous field: the previous value when above 0, "НЕТ" after a month change, else empty.
    QString PreviousText() const;
    QString VolumeText() const;
    // The typed value judged by the one reading rule (meter_volume.h).
    TReadingCheck Check() const;
    // The typed value; 0 for an empty or refused text.
    double TypedValue() const;
    // The value field holds another reading than the one stored for the month (none stored: any value typed). A
    // row the user left as it was is neither judged nor written, so it keeps its date and gets no journal row.
    bool Changed() const;
};

// The texts of the information panel.
struct MeterEntryInfo {
    bool AccountFound = false;
    QString Holder;        // "<last_name> <first_name> <middle_name>"
    QString Address;       // "<street> <home><home_alpha> кв <flat><flat_alpha> ( кол - ... )"
    QString Message;       // passed by the caller ("Неправильное показание счетчика!!!")
    QString Problem;       // the first problem of the rows' set-up
    QStringList Overdue;   // one line per meter past its check date
    struct Total {
        int ServiceId = 0;
        QString ServiceName;
        double Volume = 0;
    };
    std::vector<Total> Totals;  // the row volumes summed by service, in order of first appearance
    bool Stored = false;   // the look after storing
    bool OkEnabled = false;
};

QStringList EntryAccountSql();  // the account by the parameter :code
QStringList EntryMetersSql();  // the account is the parameter :owner
QStringList EntryMonthSql();   // the meter and the month are :meter and :month
QStringList NeighbourAccountSql(bool next);  // the current code is the parameter :code

// The refusal of a reading date outside the working month and the next (the base's month decides at the save).
inline const QString kReadingMonthText = QStringLiteral("Можно вводить показания только текущим\rили следующим месяцем!!!");

class TMeterEntryModel {
public:
    explicit TMeterEntryModel(TDbSession& dm);
    ~TMeterEntryModel();

    // ---- the account
    // Makes the account of that code (padded to 10 characters) current and builds its rows; false (nothing
    // changes) when there is no such account.
    bool SetAccount(const QString& code);
    const QString& AccountCode() const { return code_; }
    qint64 AccountId() const { return accountId_; }
    // The nearest account code after (next) or before the current one that owns a flat meter; empty for none.
    QString NeighbourCode(bool next);

    // ---- the month and the date
    const QString& Month() const { return month_; }
    double ReadingDate = 0;
    // "Разноска показаний приборов учета за <month> <year> года".
    QString Caption() const;
    enum class DateCheck { Ok, NotDate, OutOfRange };
    // The reading date may lie in the working month or the month after it. A valid date of another month than the
    // rows show moves every row to that month.
    DateCheck SetReadingDate(const QString& text);

    // ---- rows
    std::vector<MeterEntryRow> Rows;
    int ClosedCount = 0;
    // Builds the rows of the current account for the reading month.
    void BuildRows();
    // Loads one row's reading of the month and its previous reading; afterMonthChange marks a missing previous
    // reading with "НЕТ".
    void LoadRowMonth(MeterEntryRow& row, bool afterMonthChange);
    // A value field was left: its consumption is worked out. The verdict of the reading rule: a refused text
    // (the window says why and keeps the focus), a roll-over (the panel warns, and the volume shown is the
    // roll-over's), or a valid or empty value.
    TReadingCheck LeaveValue(int index, const QString& text);
    void SetValue(int index, const QString& text);

    // ---- the panel
    MeterEntryInfo Info(const QString& message = QString(), bool stored = false);

    // Why the last read failed, once: Refused with the server's message, done when the reads succeeded (a failed
    // read leaves what it read empty). The window shows it after showing the rows.
    ModelResult<> TakeReadFailure() {
        if (readFailure_.isEmpty()) return {};
        return WriteResult::Refusal(std::exchange(readFailure_, QString()));
    }

    // ---- the store
    // The questions before a store, one at a time in the rows' order (the window asks each with No as the
    // default and gives the answer): a roll-over is written only after "Счетчик перешел через ноль? Расход
    // составит N" (No stops the store); a cleared stored reading is deleted only after "Удалить показание за
    // <месяц>?" (No keeps it: its value comes back). None once a row's value is refused (Store says why) or all
    // are answered.
    struct TStoreQuestion {
        int Row = -1;
        bool RollOver = false;  // else the delete of the row's reading
        QString Text;
    };
    std::optional<TStoreQuestion> NextQuestion();
    // The answer to the last question; false when it stops the store (a No to a roll-over: FailedRow names the
    // row, and nothing is written).
    bool Answer(bool yes);
    // Writes every changed row (MeterEntryRow::Changed) in one transaction: an update of the month's reading, an insert of a new one, or the
    // delete of a stored reading whose value was cleared. Before writing, every row is judged by the reading
    // rule: a refused value stops the store with its reason; a roll-over not agreed to stops it too.
    // Not done after a refusal (the reading rule's reason, a closed month, the server's refusal of the write);
    // nothing is written then, and FailedRow names the row (-1 when no row is to blame).
    ModelResult<> Store();
    int FailedRow = -1;

private:
    void Recalc(MeterEntryRow& row) const;

    TDbSession& dm_;
    QString code_;
    qint64 accountId_ = 0;
    QString month_;
    std::unique_ptr<sql::Dataset> account_;
    QString readFailure_;                 // the message of the last failed read, until taken
    std::optional<TStoreQuestion> asked_;  // the question waiting for its answer
    std::set<int> rollOversAgreed_;       // rows whose roll-over the user agreed to, until the store
    std::set<int> deletesAnswered_;       // rows whose delete question was answered Yes, until the store
};

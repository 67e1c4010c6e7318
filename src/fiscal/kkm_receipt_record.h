// The receipt a workstation is about to print, kept on disk until its rows are committed, so that a receipt the
// register printed is never left without its payment unannounced, nor recorded twice.
//
// A register belongs to one workstation, so the record is one small file of the workstation's own beside the fiscal
// day log: FR/pending-receipt.json of the base's work folder (src/fiscal/cash_files.h: never reached through a
// symbolic link). It is written durably (a temporary file flushed to disk and renamed over the old one) inside the
// receipt's transaction right before the register is asked to print, and removed once the rows are committed or
// the register refused the receipt. A record found later (the program was killed, the commit failed) is settled by
// KkmSettlePendingReceipt.
//
// The file is data anyone with the folder could have written, so it is trusted for nothing the register and the
// base do not confirm: the register is asked for its last receipt (number, date, total, shift; KkmReadLastReceipt)
// whatever the record says, the account is looked up in the base by the record's account code, and the rows are
// written only when every row carries that account and they add up to the register's total, under the cashier
// logged in now. Anything else is kept aside for the administrator (the record moved to pending-receipt.json.N,
// a line in FR/unrecorded-receipts.txt and in the day log), named to the cashier, and never recorded.
#pragma once

#include "fiscal/kkm_driver.h"
#include "fiscal/kkm_records.h"
#include "fiscal/kkm_state.h"

#include <QList>
#include <QString>

#include <vector>

class TDbSession;
class Tk_DMform;

namespace sql {
class Connection;
}

struct KkmPendingReceipt {
    bool Refund = false;
    int Receipt = 0;         // the receipt number the register was to print
    int Kind = 0;            // the driver kind (kkm.type) it was printed on
    QString Serial;
    QString Account;         // the account as printed on the receipt
    QString TypedCode;       // payment: the code as typed (pay rows, journal, log)
    double PayDate = 0;      // payment: the payment date and the time of day of the posting
    double PayTime = 0;
    QString Started;         // when the receipt was started, "yyyy-mm-dd hh:mm:ss"
    std::vector<KkmPayRow> Rows;  // the `kkm_pay` rows, one per line; their names in Names
    QStringList Names;            // the service names of the lines
    qint64 RefundedId = 0;        // refund: the `kkm_pay` id of the refunded payment
    bool WorkingMonth = false;    // refund: the refunded payment lies in the working month (its pay row goes)

    Money Total() const;  // the sum of the lines
    // "Чек № 12 (лицевой счет 7, сумма 850.00)" and the like: what the cashier is told.
    QString Describe() const;
};

// The file of the record: <work folder>/FR/pending-receipt.json.
QString KkmPendingReceiptFile();
// Writes the record durably; false with the reason when it could not be written (the receipt is then refused).
bool KkmWritePendingReceipt(const KkmPendingReceipt& record, QString& error);
// The record left behind, if any.
struct KkmRecordFile {
    enum { None, Found, Malformed, Refused } State = None;
    KkmPendingReceipt Record;  // Found
    QString Message;           // Malformed: where the file was moved; Refused: why it was not read
};
// A malformed record (not JSON, no receipt number or rows, more rows than a receipt holds) is moved aside as
// pending-receipt.json.N; a link or a file of another kind at its name is refused and left where it is.
KkmRecordFile KkmReadPendingReceipt();
// Removes the record; a link or another kind of file at its name is left and reported.
void KkmClearPendingReceipt();
// The file the administrator reads: <work folder>/FR/unrecorded-receipts.txt.
QString KkmUnrecordedReceiptsFile();

// The rows of a receipt, as statements of the running transaction: for a payment its `kkm_pay`, `pay` and journal
// rows of every line (ids into kkmIds and payIds); for a refund the claim of the payment, the refund row and, in the
// working month, the removal of the payment's `pay` row. False (nothing more written) when a refund's payment was
// refunded meanwhile. sql::Error goes on; failedTable (when given) names the table being written.
bool KkmWriteReceiptRows(Tk_DMform& kkm, sql::Connection& c, const KkmPendingReceipt& record, QList<qint64>& kkmIds,
                         QList<qint64>& payIds, QString* failedTable = nullptr);
// The log lines of a printed receipt.
QStringList KkmReceiptLogLines(const KkmPendingReceipt& record);
// Whether the rows of the receipt are in the base (a `kkm_pay` row of its number, serial, kind and start time).
bool KkmReceiptRecorded(TDbSession& db, const KkmPendingReceipt& record);

// How a record compares with what the register reports of its last receipt.
struct KkmRegisterCheck {
    enum { Confirmed, NotPrinted, Refused } Verdict = Refused;
    QString Why;  // Refused: what does not agree, for the cashier
};
// Confirmed: the register's last receipt is the record's (same register kind and serial number, same number), in
// the register's current shift, of the same kind (sale or return) and total, printed within a day of the record's
// start. NotPrinted: the register's last receipt is the one before the record's (the print did not happen).
KkmRegisterCheck KkmCompareWithRegister(const KkmPendingReceipt& record, int kind, const KkmLastReceipt& last);

// Settles a record left behind (none: true at once). The receipt's rows are in the base, or the register says it
// did not print it: the record goes. Confirmed by the register and the base, printed without rows: the cashier is
// asked; Yes records the rows in one transaction (nothing when they are there by then), No keeps the message for
// the administrator. Not confirmed (or malformed): kept aside, the cashier told, nothing written. Pending while the
// record stays (the register did not answer, recording failed, the record's file is refused): no new receipt may
// be printed then.
enum class KkmSettled {
    Nothing,   // no record, or its receipt was recorded or not printed: the record is gone
    Recorded,  // printed without rows: recorded now at the cashier's word
    Left,      // printed without rows: left for the administrator at the cashier's word
    KeptAside, // the register or the base did not confirm the record, or it was malformed: nothing written
    Pending,   // not settled (the register did not answer, recording failed): the record stays
};
KkmSettled KkmSettlePendingReceipt(Tk_DMform& kkm, IFiscalDriver* driver);

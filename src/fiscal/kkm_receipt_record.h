// The receipt a workstation is about to print, kept on disk until its rows are committed, so that a receipt the
// register printed is never left without its payment unannounced, nor recorded twice.
//
// A register belongs to one workstation, so the record is one small file of the workstation's own beside the fiscal
// day log: FR/pending-receipt.json of the base's work folder. It is written durably (a temporary file flushed to
// disk and renamed over the old one) inside the receipt's transaction right before the register is asked to print,
// and removed once the rows are committed or the register refused the receipt. A record found later (the program
// was killed, the commit failed) is settled by KkmSettlePendingReceipt: the base and the register's last receipt
// number tell whether the receipt was printed and whether its rows exist; a printed receipt without rows is named
// to the cashier, who records it at once (the same rows, written the same way) or leaves it for the administrator
// (FR/unrecorded-receipts.txt keeps the message).
#pragma once

#include "fiscal/kkm_driver.h"
#include "fiscal/kkm_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class TDMform;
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

    qint64 TotalKopecks() const;
    // "Чек № 12 (лицевой счет 7, сумма 850.00)" and the like: what the cashier is told.
    QString Describe() const;
};

// The file of the record: <work folder>/FR/pending-receipt.json.
QString KkmPendingReceiptFile();
// Writes the record durably; false with the reason when it could not be written (the receipt is then refused).
bool KkmWritePendingReceipt(const KkmPendingReceipt& record, QString& error);
// The record left behind, if any (an unreadable file is kept aside as "...bad" and reported as none).
std::optional<KkmPendingReceipt> KkmReadPendingReceipt();
void KkmClearPendingReceipt();
// The file the administrator reads: <work folder>/FR/unrecorded-receipts.txt.
QString KkmUnrecordedReceiptsFile();

// The rows of a receipt, as statements of the running transaction: for a payment its `kkm_pay`, `pay` and journal
// rows of every line (ids into kkmIds and payIds); for a refund the claim of the payment, the refund row and, in the
// working month, the removal of the payment's `pay` row. False (nothing more written) when a refund's payment was
// refunded meanwhile. sql::Error goes on; failedTable (when given) names the table being written.
bool KkmWriteReceiptRows(TDMform& dm, sql::Connection& c, const KkmPendingReceipt& record, QList<qint64>& kkmIds,
                         QList<qint64>& payIds, QString* failedTable = nullptr);
// The log lines of a printed receipt.
QStringList KkmReceiptLogLines(const KkmPendingReceipt& record);
// Whether the rows of the receipt are in the base (a `kkm_pay` row of its number, serial, account and start time).
bool KkmReceiptRecorded(TDMform& dm, const KkmPendingReceipt& record);

// Settles a record left behind (none: true at once). The receipt's rows are in the base, or the register says it
// did not print it: the record goes. Printed without rows: the cashier is asked; Yes records the rows in one
// transaction (nothing when they are there by then), No keeps the message for the administrator. False while the
// record stays (the register did not answer, or recording failed): no new receipt may be printed then.
enum class KkmSettled {
    Nothing,   // no record, or its receipt was recorded or not printed: the record is gone
    Recorded,  // printed without rows: recorded now at the cashier's word
    Left,      // printed without rows: left for the administrator at the cashier's word
    Pending,   // not settled (the register did not answer, recording failed): the record stays
};
KkmSettled KkmSettlePendingReceipt(Tk_DMform& kkm, IFiscalDriver* driver);

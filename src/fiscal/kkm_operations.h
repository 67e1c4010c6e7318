// The operations the fiscal windows run on the register, each written once per driver kind (0 АТОЛ, 1 Штрих-М,
// 2 test mode): checking the register and the shift, the number of the next receipt, selling one receipt (a
// payment or a refund), reading the day's sales and returns, and closing the shift with a Z-report. Results are
// left in the state of the fiscal data module. In the test mode the receipt and the shift-end report are
// documents for the document window, and the day's sums come from `kkm_pay`.
//
// Callers run them in this order: KkmCheckShift when a window opens (and before a refund); for a receipt
// KkmReceiptNumber first, then the sale operation of the kind; KkmDaySums for reconciliation; KkmZReport at shift
// end. CheckType by caller: a payment passes 1 to AtolSale, 0 to ShtrihSale and 0 to KkmTestSale; a refund 2, 2
// and 1. Line1 is the account owner's name and Line2 the address.
#pragma once

#include "fiscal/kkm_driver.h"
#include "fiscal/kkm_state.h"

#include <QString>

#include <memory>

class Tk_DMform;

namespace richdoc {
class Document;
}

// True when the register answered and the shift rules passed. StartNew begins a new shift numbering (the windows
// when they open); a refund passes false.
bool KkmCheckShift(Tk_DMform& kkm, IFiscalDriver* driver, bool startNew);
// The number for the next receipt; kNoKkmReceiptNumber (after the driver's result) on failure.
inline constexpr int kNoKkmReceiptNumber = -1;
int KkmReceiptNumber(Tk_DMform& kkm, IFiscalDriver* driver);
// What the register itself reports of its last receipt, asked of the device whatever a caller's record says:
//   АТОЛ:    GetStatus (SerialNumber); GetRegister with RegisterNumber 19 (Session: the shift now; CheckNumber: the
//            number the next receipt gets, so the last is one less); GetRegister with RegisterNumber 51, the last
//            receipt (CheckNumber, CheckType 1 sale / 2 return, Summ its total, Session its shift, Date and Time).
//   Штрих-М: GetECRStatus (SerialNumber); GetOperationReg with RegisterNumber 152 (the number of the last
//            receipt); FNGetStatus (DocumentNumber: the last fiscal document); FNFindDocument with that
//            DocumentNumber (DocumentType 3 a receipt, OperationType 1 sale / 2 return, Summ1 its total, Date and
//            Time); FNGetCurrentSessionParams (SessionNumber: the shift now). The receipt's shift is the shift now
//            only when the last fiscal document is that receipt: a shift closed after it leaves its shift unknown.
//   Test mode: no device; the last payment document shown in this run of the program (State.TestReceipt). After
//            a restart it knows of none and cannot report.
// A register that answers but refuses the calls of the last receipt's details reports its number with the total
// and shift unknown (-1).
enum class KkmReport {
    Answered,      // Out holds the answer
    NoAnswer,      // the register did not answer (no link): ask again later
    Unreportable,  // no last receipt can be reported at all (the test mode after a restart; Why says so)
};
KkmReport KkmReadLastReceipt(Tk_DMform& kkm, IFiscalDriver* driver, KkmLastReceipt& out, QString& why);

// Sell State.SaleLines: 0 when the receipt was closed. A failing step shows the driver's result and abandons the
// operation (FiscalAbort): nothing after it runs.
// Received is the cash the payer handed over, in kopecks: above the total it is paid in (АТОЛ `Payment`, Штрих-М
// `Summ1`) and the register prints the change; 0 or less than the total pays the total. A close the register
// refuses cancels the receipt at once, so none stays open on it.
int AtolSale(Tk_DMform& kkm, IFiscalDriver* driver, quint8 checkType, const QString& orgName, const QString& account,
             const QString& line1, const QString& line2, Money received = Money());
int ShtrihSale(Tk_DMform& kkm, IFiscalDriver* driver, quint8 checkType, const QString& orgName, const QString& account,
               const QString& line1, const QString& line2, Money received = Money());
// The test mode's payment document, shown in the document window (KkmTestSaleDocument); 0.
int KkmTestSale(Tk_DMform& kkm, quint8 checkType, const QString& orgName, const QString& account, const QString& line1,
                const QString& line2);
// The day's sales, returns and their difference into the state; 0 on success, else the status code. A register
// read that fails leaves that sum at its previous value.
int KkmDaySums(Tk_DMform& kkm, IFiscalDriver* driver);
// The Z-report; 0 on success, else the driver's code or -1.
int KkmZReport(Tk_DMform& kkm, IFiscalDriver* driver);
// The test mode's shift-end document, shown in the document window (KkmTestShiftEndDocument); 0.
int KkmTestShiftEnd(Tk_DMform& kkm);

// The test mode's documents and their window captions. Each is a rich document of its own, built from the state
// alone, which any document window can show, print or save.
inline const QString kKkmTestSaleCaption = QStringLiteral("Печать платежного документа");
// The caption as the system has always written it, with a Latin "e" in its second syllable.
inline const QString kKkmTestShiftEndCaption = QStringLiteral("Зав") + QChar(u'e') + QStringLiteral("ршение смены");
// The payment (CheckType 0) or refund document of State.SaleLines: its lines twice side by side in a table of
// three columns; sets State.SaleTotal.
std::unique_ptr<richdoc::Document> KkmTestSaleDocument(KkmState& state, quint8 checkType, const QString& orgName,
                                                       const QString& account, const QString& line1,
                                                       const QString& line2);
// The shift-end document: eight paragraphs with the registry sums of the state, printed at the time now.
std::unique_ptr<richdoc::Document> KkmTestShiftEndDocument(const KkmState& state, const QString& orgName, double now);

// An amount in the system's currency format with two decimals: grouped digits, "." and "р." ("1 234.50р.").
QString KkmCurrencyText(Money value);

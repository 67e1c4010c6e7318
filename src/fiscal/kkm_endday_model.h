// The end of a cash desk's shift apart from its widgets: the reconciliation of the shift's payments in `kkm_pay`
// with the sales and returns the register reports, and the Z-report that closes the shift and records its totals
// in the shift's `kkm_inkass` row.
//
// Registry and register are compared in whole kopecks: the registry sums are exact decimals and the register's
// figures are rounded to kopecks once, when read. The Z-report reads both again right before it runs, so the
// shift row records the figures of that moment.
#pragma once

#include "database/model_result.h"
#include "fiscal/kkm_driver.h"
#include "fiscal/kkm_shift_sums.h"

#include <QString>

#include <functional>
#include <memory>

class Tk_DMform;

// What the window shows.
struct KkmEndDayView {
    QString Caption;
    QString Message;          // simple HTML
    QString ProgramStatus;    // "Смена открыта" / "Смена закрыта" by the program's settings
    QString KkmStatus;        // the register's description and shift state
    QString RegistryNet;      // the registry's payments less refunds
    QString RegistryReturns;  // the registry's refunds
    QString KkmNet;           // the register's sales less returns
    QString KkmReturns;       // the register's returns
    bool ZEnabled = false;
    bool ForceVisible = false;  // the check box "Выполнить Z-отчет"
    bool Force = false;
};

class KkmEndDayModel {
public:
    enum class Outcome { NotAnswering, SumsUnreadable, Equal, Differ };

    explicit KkmEndDayModel(Tk_DMform& kkm);
    ~KkmEndDayModel();
    KkmEndDayModel(const KkmEndDayModel&) = delete;
    KkmEndDayModel& operator=(const KkmEndDayModel&) = delete;

    // Called whenever the view changed (the captions of the steps of a long reconciliation among them).
    std::function<void()> Changed;

    const KkmEndDayView& View() const { return view_; }

    // Checks the register (a new shift numbering may start), reads the shift's registry sums and the register's
    // day sums and compares them. The window shows OutcomeText of the outcome in an error box.
    Outcome Reconcile();
    // What the window says of a reconciliation's outcome: the unreadable sums and the difference; empty for
    // equal sums and for a register that does not answer (its layer said so already).
    static QString OutcomeText(Outcome outcome);
    // The check box: the Z-report is allowed exactly when it is ticked.
    void SetForce(bool on);
    // The Z-report after the cashier's confirmation (the window asks kZQuestion and calls this on Yes). Done when the register closed the shift (the window then
    // closes), with the text of the shift row that could not be written (empty when it was). Refused with its
    // message when the registry could not be read or the figures changed and no longer agree; Shown when the
    // register refused it (the register's own message said why).
    ModelResult<QString> RunZReport();
    // What the window says after a done Z-report.
    static QString ZDoneText();

    // The texts of the window.
    static const QString kCaption;
    static const QString kForceCaption;
    static const QString kZQuestion;
    static QString MismatchText();

private:
    // Reads both sides into the figures and the view; false when the register's sums could not be read.
    bool ReadSums();
    bool Differ() const;
    // Writes the register's totals and end into the shift's row; Refused with the text that names the totals
    // to enter by hand when the row could not be found, added or written.
    WriteResult CloseShiftRow(double zTime);
    void Notify();

    Tk_DMform& kkm_;
    std::unique_ptr<IFiscalDriver> driver_;
    KkmEndDayView view_;
    KkmShiftSums registry_;
    Money kkmNet_;
    Money kkmReturns_;
};

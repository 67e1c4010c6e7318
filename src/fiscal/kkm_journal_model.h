// The receipts journal apart from its widgets: the fiscal receipt lines (`kkm_pay` rows) of one day from every
// register and desk, and the refund of a chosen payment with a refund receipt.
//
// A refund is one change that claims its payment: in one transaction the payment is marked refunded only while
// it is still an unrefunded payment (another desk may have refunded it since the list was read), the refund row
// is written and, for a payment of the working month, its `pay` row deleted; the register prints the refund
// receipt inside that transaction, which commits only after the register closed the receipt. A register or
// database failure leaves everything as it was. The refund log line follows the commit; a refund writes no
// journal row.
#pragma once

#include "database/model_result.h"
#include "fiscal/kkm_driver.h"
#include "shell/dataset_model.h"

#include <QString>

#include <functional>
#include <memory>

class Tk_DMform;

// The texts of the grid's coded columns.
QString KkmStatusText(qint64 status);
QString KkmOperationText(const QString& codO, qint64 slipStorno);

// The grid's model: the dataset model with the journal's texts of status, operation and time.
class KkmJournalGrid : public TDatasetModel {
public:
    using TDatasetModel::TDatasetModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Column numbers of the journal.
    enum Column { ColSlip, ColStatus, ColOperation, ColCode, ColFio, ColSum, ColTime, ColService, ColOrg, ColCount };
    static TGridColumns JournalColumns();
};

class KkmJournalModel {
public:
    explicit KkmJournalModel(Tk_DMform& kkm);
    ~KkmJournalModel();
    KkmJournalModel(const KkmJournalModel&) = delete;
    KkmJournalModel& operator=(const KkmJournalModel&) = delete;

    // Called when the caption, the state text, the list or the refund button changed.
    std::function<void()> Changed;

    KkmJournalGrid& Grid() { return grid_; }
    const QString& Caption() const { return caption_; }
    const QString& StateText() const { return stateText_; }
    double Day() const { return day_; }
    bool RefundEnabled() const;

    // Opens on the shift's day, checks the register (a new shift numbering may start) and sets the refund button
    // by the register's answer. When the check moves the shift to another day, that day is listed.
    void Prepare();
    // Lists another day; refunds still concern the current shift.
    void ListDay(double day);
    // The grid's current row (-1 for none).
    void SetCurrentRow(int row);
    int CurrentRow() const { return row_; }
    // What the window asks before a refund: a difference of the shift's sums (a warning only, shown first; empty
    // when they agree) and the question itself.
    struct TRefundQuestion {
        QString Warning;
        QString Question;
    };
    // The first step of a refund of the current row: the register and the shift are checked again as at the
    // opening, a receipt left printed but unrecorded is settled, and the sums are compared. Done with the question
    // the window asks; Refused with the message the window shows (a row that takes no refund, a failed
    // reconciliation); Shown when the register's, the shift's or a settlement's own message said why.
    ModelResult<TRefundQuestion> PrepareRefund();
    // The refund of the row PrepareRefund asked about, after the cashier said yes; done when the refund was
    // recorded (the window then says kRefunded). The refund receipt is recorded on disk before it is printed
    // (KkmWritePendingReceipt). Refused with the message the window shows (a failed receipt number, a refund
    // stopped or not written); Shown when the register's own message said why or no row was asked about.
    ModelResult<> Refund();
    // What follows a refund's result once the window has shown it: a refund receipt that may have been printed is
    // settled with the cashier, and the list is read again where the payment was refunded elsewhere meanwhile or
    // the refund was printed but not written. Nothing after any other result.
    void FinishRefund();

    static const QString kNotAnswering;
    static const QString kNotRefundable;
    static const QString kRefunded;

private:
    void OpenList(double day);
    void SetCaption(double day);
    void Notify();

    // What FinishRefund does after the last refund's result.
    enum class AfterRefund { Nothing, Settle, List, SettleAndList };

    Tk_DMform& kkm_;
    std::unique_ptr<IFiscalDriver> driver_;
    KkmJournalGrid grid_;
    AfterRefund after_ = AfterRefund::Nothing;
    int preparedRow_ = -1;  // the row PrepareRefund asked about, until Refund runs
    std::unique_ptr<sql::Dataset> rows_;
    double day_ = 0;
    int row_ = -1;
    bool registerReady_ = false;  // the register answered and no shift of an earlier day is open
    QString shiftText_;
    QString caption_;
    QString stateText_;
};

// The receipts journal window: the fiscal receipt lines of a day in a grid, the register's state and the refund
// of the chosen payment. What it decides is in KkmJournalModel.
#pragma once

#include "fiscal/kkm_journal_model.h"
#include "shell/work_window.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;
class Tk_DMform;

class Tkkm_RifbForm : public TWorkWindow {
    Q_OBJECT
public:
    explicit Tkkm_RifbForm(Tk_DMform& kkm, QWidget* parent = nullptr);
    ~Tkkm_RifbForm() override;

    // Lists the shift's day, checks the register and gives the window its tab.
    bool Execute();
    KkmJournalModel& Model() { return model_; }

    // ---- for tests: the grid (rows, columns, a column's width, the width of a text in its font, a row made
    // current as a click does), the register's state, and the refund button (enabled, clicked).
    int RowCount() const;
    int ColumnCount() const;
    int ColumnWidth(int column) const;
    int GridTextWidth(const QString& text) const;
    void ChooseRow(int row);
    QString StateText() const;
    bool RefundEnabled() const;
    void ClickRefund();

private:
    // Refunds the current row and shows what the refund came to.
    void Refund();
    void ShowState();

    KkmJournalModel model_;
    QPushButton* closeButton_;
    QPushButton* refundButton_;
    QDateEdit* dateEdit_;
    QPushButton* setDateButton_;
    QLineEdit* registerStateEdit_;
    QTableView* receiptsGrid_;
};

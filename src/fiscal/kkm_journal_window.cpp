/*
 * Shows the receipts journal and passes what the cashier does to KkmJournalModel. Clicks and row
 * changes go down to the model; the model calls Changed, and ShowState then copies the caption,
 * state text, day, current row and refund permission back into the widgets. The date box and the
 * selection are set with their signals blocked, so that this copy does not come back as a choice
 * of the cashier. A refund runs as PrepareRefund, the question, Refund and FinishRefund, in that
 * order.
 */
#include "fiscal/kkm_journal_window.h"

#include "common/messages.h"
#include "fiscal/fiscal_abort.h"
#include "platform/tdatetime.h"
#include "shell/dataset_view.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QDate DateOfValue(double value) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

double ValueOfDate(const QDate& date) { return tdt::EncodeDate(date.year(), date.month(), date.day()); }

}  // namespace

Tkkm_RifbForm::Tkkm_RifbForm(Tk_DMform& kkm, QWidget* parent)
    : TWorkWindow(QStringLiteral("kkm_RifbForm"), QStringLiteral("mvqkorkkm.htm"), parent), model_(kkm) {
    QStyle* st = style();
    closeButton_ = new QPushButton(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("CloseSpeedButton"));
    refundButton_ = new QPushButton(st->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Возврат"), this);
    refundButton_->setObjectName(QStringLiteral("RetSumSpeedButton"));
    refundButton_->setEnabled(false);
    dateEdit_ = new QDateEdit(this);
    dateEdit_->setObjectName(QStringLiteral("DateEdit1"));
    dateEdit_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateEdit_->setCalendarPopup(true);
    setDateButton_ = new QPushButton(st->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    setDateButton_->setObjectName(QStringLiteral("BtnSetDate"));
    setDateButton_->setToolTip(QStringLiteral("Показать платежи за дату"));
    registerStateEdit_ = new QLineEdit(this);
    registerStateEdit_->setObjectName(QStringLiteral("EditState"));
    registerStateEdit_->setReadOnly(true);
    registerStateEdit_->setFocusPolicy(Qt::NoFocus);

    receiptsGrid_ = new QTableView(this);
    receiptsGrid_->setObjectName(QStringLiteral("DBGridRifb"));
    receiptsGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    receiptsGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    receiptsGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    receiptsGrid_->setModel(&model_.Grid());
    AttachDatasetView(*receiptsGrid_, model_.Grid());
    receiptsGrid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Each column is as wide as the journal's layout gives it, or wider where its title or texts need it.
    connect(&model_.Grid(), &QAbstractItemModel::modelReset, this, [this] {
        // Runs on each reset of the grid's model, because another day brings other texts. A layout
        // width of 80 with texts needing 95 and a title needing 70 gives 95.
        const TGridColumns columns = KkmJournalGrid::JournalColumns();
        QHeaderView* header = receiptsGrid_->horizontalHeader();
        // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, hence the
        // cast in the loop.
        for (int c = 0; c < columns.size(); ++c)
            receiptsGrid_->setColumnWidth(c, std::max({columns[c].Width, static_cast<QAbstractItemView*>(receiptsGrid_)->sizeHintForColumn(c),
                                                    header->sectionSizeHint(c)}));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(closeButton_);
    top->addWidget(refundButton_);
    top->addSpacing(12);
    top->addWidget(dateEdit_);
    top->addWidget(setDateButton_);
    top->addWidget(registerStateEdit_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(receiptsGrid_, 1);

    // Set once the widgets exist, because ShowState writes to them.
    model_.Changed = [this] { ShowState(); };
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(refundButton_, &QPushButton::clicked, this, GuardedSlot([this] { Refund(); }));
    connect(setDateButton_, &QPushButton::clicked, this,
            GuardedSlot([this] { model_.ListDay(ValueOfDate(dateEdit_->date())); }));
    // Connected after setModel, which gives the view a new selection model. With no current row
    // the index is invalid and its row is -1, the model's value for none.
    connect(receiptsGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { FiscalGuard([&] { model_.SetCurrentRow(current.row()); }); });
    resize(1200, 480);
}

Tkkm_RifbForm::~Tkkm_RifbForm() = default;

void Tkkm_RifbForm::Refund() {
    const ModelResult<KkmJournalModel::TRefundQuestion> asked = model_.PrepareRefund();
    if (ShowResult(nullptr, asked)) {
        if (!asked->Warning.isEmpty()) ShowError(nullptr, asked->Warning);
        if (AskYesNoCancel(nullptr, asked->Question) == mrYes && ShowResult(nullptr, model_.Refund()))
            ShowInfo(nullptr, KkmJournalModel::kRefunded);
    }
    // Follows a refusal and a No as well as a refund; the model itself knows whether anything is
    // left to settle or to list again.
    model_.FinishRefund();
}

// What the register answered does not reach the return value: it shows in the state text and on
// the refund button, and the window takes its tab either way.
bool Tkkm_RifbForm::Execute() {
    FiscalGuard([&] { model_.Prepare(); });
    ShowInMain();
    return true;
}

void Tkkm_RifbForm::ShowState() {
    setWindowTitle(model_.Caption());
    registerStateEdit_->setText(model_.StateText());
    registerStateEdit_->setCursorPosition(0);
    {
        const QSignalBlocker block(dateEdit_);
        dateEdit_->setDate(DateOfValue(model_.Day()));
    }
    const int row = model_.CurrentRow();
    if (row >= 0 && receiptsGrid_->currentIndex().row() != row) {
        // Without the block, currentRowChanged would call SetCurrentRow for a row the model itself
        // has just set.
        const QSignalBlocker block(receiptsGrid_->selectionModel());
        receiptsGrid_->setCurrentIndex(model_.Grid().index(row, 0));
    }
    refundButton_->setEnabled(model_.RefundEnabled());
    // Lets the new state be painted before a long register call goes on. User input stays out,
    // since a click handled here could enter the model again while it is still working.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- the test interface

int Tkkm_RifbForm::RowCount() const { return receiptsGrid_->model()->rowCount(); }
int Tkkm_RifbForm::ColumnCount() const { return receiptsGrid_->model()->columnCount(); }
int Tkkm_RifbForm::ColumnWidth(int column) const { return receiptsGrid_->columnWidth(column); }
int Tkkm_RifbForm::GridTextWidth(const QString& text) const { return receiptsGrid_->fontMetrics().horizontalAdvance(text); }
void Tkkm_RifbForm::ChooseRow(int row) { receiptsGrid_->setCurrentIndex(receiptsGrid_->model()->index(row, 0)); }
QString Tkkm_RifbForm::StateText() const { return registerStateEdit_->text(); }
bool Tkkm_RifbForm::RefundEnabled() const { return refundButton_->isEnabled(); }
// click() does nothing on a disabled button, so a caller is held to the same rule as the cashier.
void Tkkm_RifbForm::ClickRefund() { refundButton_->click(); }

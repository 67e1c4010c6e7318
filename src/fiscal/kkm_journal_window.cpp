#include "fiscal/kkm_journal_window.h"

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
    CloseSpeedButton = new QPushButton(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), this);
    CloseSpeedButton->setObjectName(QStringLiteral("CloseSpeedButton"));
    RetSumSpeedButton = new QPushButton(st->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Возврат"), this);
    RetSumSpeedButton->setObjectName(QStringLiteral("RetSumSpeedButton"));
    RetSumSpeedButton->setEnabled(false);
    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateEdit1->setCalendarPopup(true);
    BtnSetDate = new QPushButton(st->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    BtnSetDate->setObjectName(QStringLiteral("BtnSetDate"));
    BtnSetDate->setToolTip(QStringLiteral("Показать платежи за дату"));
    EditState = new QLineEdit(this);
    EditState->setObjectName(QStringLiteral("EditState"));
    EditState->setReadOnly(true);
    EditState->setFocusPolicy(Qt::NoFocus);

    DBGridRifb = new QTableView(this);
    DBGridRifb->setObjectName(QStringLiteral("DBGridRifb"));
    DBGridRifb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridRifb->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridRifb->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridRifb->setModel(&model_.Grid());
    AttachDatasetView(*DBGridRifb, model_.Grid());
    DBGridRifb->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Each column is as wide as the journal's layout gives it, or wider where its title or texts need it.
    connect(&model_.Grid(), &QAbstractItemModel::modelReset, this, [this] {
        const TGridColumns columns = KkmJournalGrid::JournalColumns();
        QHeaderView* header = DBGridRifb->horizontalHeader();
        for (int c = 0; c < columns.size(); ++c)
            DBGridRifb->setColumnWidth(c, std::max({columns[c].Width, static_cast<QAbstractItemView*>(DBGridRifb)->sizeHintForColumn(c),
                                                    header->sectionSizeHint(c)}));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(CloseSpeedButton);
    top->addWidget(RetSumSpeedButton);
    top->addSpacing(12);
    top->addWidget(DateEdit1);
    top->addWidget(BtnSetDate);
    top->addWidget(EditState, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridRifb, 1);

    model_.Changed = [this] { ShowState(); };
    connect(CloseSpeedButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(RetSumSpeedButton, &QPushButton::clicked, this, GuardedSlot([this] { model_.Refund(); }));
    connect(BtnSetDate, &QPushButton::clicked, this,
            GuardedSlot([this] { model_.ListDay(ValueOfDate(DateEdit1->date())); }));
    connect(DBGridRifb->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { FiscalGuard([&] { model_.SetCurrentRow(current.row()); }); });
    resize(1200, 480);
}

Tkkm_RifbForm::~Tkkm_RifbForm() = default;

bool Tkkm_RifbForm::Execute() {
    FiscalGuard([&] { model_.Prepare(); });
    ShowInMain();
    return true;
}

void Tkkm_RifbForm::ShowState() {
    setWindowTitle(model_.Caption());
    EditState->setText(model_.StateText());
    EditState->setCursorPosition(0);
    {
        const QSignalBlocker block(DateEdit1);
        DateEdit1->setDate(DateOfValue(model_.Day()));
    }
    const int row = model_.CurrentRow();
    if (row >= 0 && DBGridRifb->currentIndex().row() != row) {
        const QSignalBlocker block(DBGridRifb->selectionModel());
        DBGridRifb->setCurrentIndex(model_.Grid().index(row, 0));
    }
    RetSumSpeedButton->setEnabled(model_.RefundEnabled());
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

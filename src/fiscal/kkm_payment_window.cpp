// The fiscal payment window and its registration.
#include "fiscal/kkm_payment_window.h"

#include "billing/amount_fields.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"
#include "platform/richdoc/document.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/window_lookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two columns of a service name and its amount field.
constexpr int kColumns = 2;
constexpr int kLabelWidth = 230;
constexpr int kEditWidth = 110;
// Rows shown before the amounts scroll.
constexpr int kVisibleRows = 8;
// The summary's height when the settings keep none (or one too small to read).
constexpr int kSummaryHeight = 170;
constexpr int kSummaryMinHeight = 60;

QLabel* NamedLabel(const QString& text, QWidget* parent, const QString& name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

using payment::FocusLater;

Tkkm_EnterPlatForm::Tkkm_EnterPlatForm(Tk_DMform& kkm, QWidget* parent)
    : TWorkWindow(QStringLiteral("KKM_ENTERPLATFORM"), QStringLiteral("mvqkkmplat.htm"), parent),
      kkm_(kkm),
      model_(kkm, kkm.Dm()) {
    const bool rus = kkm_.LanguageCode().toLower() == QLatin1String("rus");
    setWindowTitle(Lang(QStringLiteral("MakePayment")));
    QStyle* st = style();

    // ---- the top panel: date, place, account, cashier, register state, details
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    MyLabelDate = NamedLabel(CapDate, top, QStringLiteral("MyLabelDate"));
    DateEdit1 = new QLineEdit(top);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setInputMask(QStringLiteral("00.00.0000;_"));
    DateEdit1->setFixedWidth(90);
    MyLabelPlace = NamedLabel(Lang(QStringLiteral("PlacePay")), top, QStringLiteral("MyLabelPlace"));
    DBLookupComboBoxOrgPay = new QComboBox(top);
    DBLookupComboBoxOrgPay->setObjectName(QStringLiteral("DBLookupComboBoxOrgPay"));
    DBLookupComboBoxOrgPay->setMinimumWidth(180);
    MyLabelAcc = NamedLabel(CapPersAcc, top, QStringLiteral("MyLabelAcc"));
    EditLs = new QLineEdit(top);
    EditLs->setObjectName(QStringLiteral("EditLs"));
    EditLs->setMaxLength(10);
    EditLs->setFixedWidth(100);
    // Only digits.
    EditLs->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), EditLs));
    MyLabelAcc->setBuddy(EditLs);
    EditLsButton = new QToolButton(top);
    EditLsButton->setObjectName(QStringLiteral("EditLsButton"));
    EditLsButton->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    EditLsButton->setFocusPolicy(Qt::NoFocus);
    LabelUser = NamedLabel(Lang(QStringLiteral("Cashier")), top, QStringLiteral("LabelUser"));
    UserNameEdit = new QLineEdit(kkm_.UserName(), top);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    UserNameEdit->setReadOnly(true);
    UserNameEdit->setFocusPolicy(Qt::NoFocus);
    LabelStateFR = NamedLabel(Lang(QStringLiteral("StateFR")), top, QStringLiteral("LabelStateFR"));
    EditState = new QLineEdit(top);
    EditState->setObjectName(QStringLiteral("EditState"));
    EditState->setReadOnly(true);
    EditState->setFocusPolicy(Qt::NoFocus);
    BitBtnDetails = new QToolButton(top);
    BitBtnDetails->setObjectName(QStringLiteral("BitBtnDetails"));
    BitBtnDetails->setFocusPolicy(Qt::NoFocus);

    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(8, 6, 8, 4);
    topGrid->addWidget(MyLabelDate, 0, 0);
    topGrid->addWidget(DateEdit1, 0, 1);
    topGrid->addWidget(MyLabelPlace, 0, 2);
    topGrid->addWidget(DBLookupComboBoxOrgPay, 0, 3, 1, 2);
    topGrid->addWidget(LabelUser, 0, 5);
    topGrid->addWidget(UserNameEdit, 0, 6);
    auto* accountBox = new QHBoxLayout;
    accountBox->setSpacing(2);
    accountBox->addWidget(EditLs);
    accountBox->addWidget(EditLsButton);
    topGrid->addWidget(MyLabelAcc, 1, 0);
    topGrid->addLayout(accountBox, 1, 1, 1, 2);
    topGrid->addWidget(LabelStateFR, 1, 3);
    topGrid->addWidget(EditState, 1, 4, 1, 3);
    topGrid->addWidget(BitBtnDetails, 1, 7);
    topGrid->setColumnStretch(4, 1);

    // ---- the amounts, then the summary, the boundary movable
    PanelInfo = new QScrollArea(this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->setWidgetResizable(true);
    PanelInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelAmounts = new QWidget;
    PanelAmounts->setObjectName(QStringLiteral("PanelAmounts"));
    PanelInfo->setWidget(PanelAmounts);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    rvInfo = new QTextBrowser(Panel1);
    rvInfo->setObjectName(QStringLiteral("rvInfo"));
    rvInfo->setFocusPolicy(Qt::NoFocus);
    auto* summaryLayout = new QVBoxLayout(Panel1);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->addWidget(rvInfo);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(PanelInfo);
    splitter->addWidget(Panel1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    // ---- the buttons and the money
    BitBtnEsc = new QPushButton(CapCancel, this);
    BitBtnEsc->setObjectName(QStringLiteral("BitBtnEsc"));
    BitBtnOk = new QPushButton(Lang(QStringLiteral("IssueCheck")), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnPrint = new QPushButton(Lang(QStringLiteral("PrintOnSub")), this);
    BitBtnPrint->setObjectName(QStringLiteral("BitBtnPrint"));
    SetDefaultButton(BitBtnOk);
    LabelIt = NamedLabel(rus ? QStringLiteral("Итого") : Lang(QStringLiteral("Total")), this, QStringLiteral("LabelIt"));
    LabelSum = NamedLabel(QStringLiteral("0.00"), this, QStringLiteral("LabelSum"));
    LabelSum->setMinimumWidth(90);
    LabelSum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = LabelSum->font();
    bold.setBold(true);
    LabelSum->setFont(bold);
    LabelIn = NamedLabel(rus ? QStringLiteral("Получено наличными") : Lang(QStringLiteral("CashReceived")), this,
                         QStringLiteral("LabelIn"));
    CurrencyEditIn = payment::NewAmountEdit(this, QStringLiteral("CurrencyEditIn"), kEditWidth);
    LabelOut = NamedLabel(rus ? QStringLiteral("Сдача") : Lang(QStringLiteral("Change")), this, QStringLiteral("LabelOut"));
    CurrencyEditOut = payment::NewAmountEdit(this, QStringLiteral("CurrencyEditOut"), kEditWidth);
    CurrencyEditOut->setReadOnly(true);
    CurrencyEditOut->setFocusPolicy(Qt::NoFocus);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(BitBtnEsc);
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnPrint);
    bottom->addStretch();
    bottom->addWidget(LabelIt);
    bottom->addWidget(LabelSum);
    bottom->addSpacing(12);
    bottom->addWidget(LabelIn);
    bottom->addWidget(CurrencyEditIn);
    bottom->addSpacing(12);
    bottom->addWidget(LabelOut);
    bottom->addWidget(CurrencyEditOut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    connect(EditLs, &QLineEdit::textChanged, this, [this] { FiscalGuard([this] { FindAccount(false); }); });
    connect(EditLsButton, &QToolButton::clicked, this, [this] {
        EditLs->setText(TDMform::Ret_acc(EditLs->text().trimmed(), true));
        payment::PickAccount(EditLs, objectName());
    });
    connect(DBLookupComboBoxOrgPay, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) model_.SetPlace(DBLookupComboBoxOrgPay->itemData(index).toInt());
    });
    connect(CurrencyEditIn, &QLineEdit::textChanged, this, &Tkkm_EnterPlatForm::ShowChange);
    connect(BitBtnDetails, &QToolButton::clicked, this, [this] { FiscalGuard([this] { BitBtnDetailsClick(); }); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { FiscalGuard([this] { BitBtnOkClick(); }); });
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { FiscalGuard([this] { BitBtnPrintClick(); }); });
    connect(BitBtnEsc, &QPushButton::clicked, this, &Tkkm_EnterPlatForm::CloseWindow);
}

Tkkm_EnterPlatForm::~Tkkm_EnterPlatForm() = default;

QString Tkkm_EnterPlatForm::Lang(const QString& key) const { return model_.Lang(key); }

IFiscalDriver* Tkkm_EnterPlatForm::Driver() { return GetDriver(kkm_, driver_); }

bool Tkkm_EnterPlatForm::Execute() {
    EditLs->setText(Shell().CurrentAccountCode);
    FiscalGuard([this] { Prepare(); });
    ShowInMain();
    if (EditLs->isEnabled()) FocusLater(EditLs);
    return true;
}

void Tkkm_EnterPlatForm::Prepare() {
    caption_ = windowTitle();
    DateEdit1->setText(DateToStr(tdt::Today()));
    EditState->clear();
    model_.Prepare();
    DBLookupComboBoxOrgPay->blockSignals(true);
    DBLookupComboBoxOrgPay->clear();
    for (const kkmpay::TPlace& p : model_.Places()) DBLookupComboBoxOrgPay->addItem(p.Name, p.Id);
    DBLookupComboBoxOrgPay->setMaxVisibleItems(20);
    DBLookupComboBoxOrgPay->setCurrentIndex(DBLookupComboBoxOrgPay->findData(model_.Place()));
    DBLookupComboBoxOrgPay->blockSignals(false);
    DBLookupComboBoxOrgPay->setVisible(model_.PlaceListShown());
    MyLabelPlace->setVisible(model_.PlaceListShown());
    BuildAmountRows();

    int summaryHeight = kkm_.SettingInt(kkmkeys::PayPanelHeight);
    if (summaryHeight < kSummaryMinHeight) summaryHeight = kSummaryHeight;
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter")))
        splitter->setSizes({PanelInfo->maximumHeight(), summaryHeight});
    resize(std::max(width(), 40 + kColumns * (kLabelWidth + kEditWidth + 30)),
           PanelInfo->maximumHeight() + summaryHeight + 130);

    // The exchange with the register may take seconds: say so first.
    setWindowTitle(kkmpay::kWaitCaption);
    BitBtnOk->setEnabled(false);
    BitBtnPrint->setEnabled(false);
    BitBtnEsc->setEnabled(false);
    QCoreApplication::processEvents();
    const kkmpay::TKkmPaymentModel::TOpening opening = model_.Open(Driver());
    BitBtnEsc->setEnabled(true);
    EditState->setText(opening.State);
    EditState->setCursorPosition(0);
    if (!opening.Answered) {
        setWindowTitle(caption_);
        return;
    }
    BitBtnPrint->setEnabled(true);
    setWindowTitle(opening.Caption);
    DateEdit1->setText(DateToStr(opening.Date));
    // The receipt button follows the lookup of the code already typed.
    FindAccount(false);
}

void Tkkm_EnterPlatForm::BuildAmountRows() {
    QWidget* last = payment::BuildAmountRows(PanelInfo, PanelAmounts, model_.Services(),
                                             {kColumns, kLabelWidth, kEditWidth, kVisibleRows}, rows_, EditLs);
    for (const TAmountRow& r : rows_) connect(r.Edit, &QLineEdit::textChanged, this, &Tkkm_EnterPlatForm::ShowTotal);
    QWidget::setTabOrder(last, CurrencyEditIn);
    QWidget::setTabOrder(CurrencyEditIn, BitBtnOk);
    ShowTotal();
}

QLineEdit* Tkkm_EnterPlatForm::AmountEdit(int serviceId) const { return payment::AmountEditOf(rows_, serviceId); }

qint64 Tkkm_EnterPlatForm::Total() const {
    qint64 total = 0;
    for (const TAmountRow& r : rows_) {
        qint64 k = 0;
        if (payment::ParseAmount(r.Edit->text(), k)) total += k;
    }
    return total;
}

void Tkkm_EnterPlatForm::ShowTotal() {
    LabelSum->setText(payment::AmountGrouped(Total()));
    ShowChange();
}

void Tkkm_EnterPlatForm::ShowChange() {
    qint64 received = 0;
    if (!payment::ParseAmount(CurrencyEditIn->text(), received)) received = 0;
    CurrencyEditOut->setText(payment::AmountGrouped(kkmpay::ChangeOf(received, Total())));
}

bool Tkkm_EnterPlatForm::Amounts(std::vector<std::pair<int, qint64>>& amounts) {
    amounts.clear();
    for (const TAmountRow& r : rows_) {
        qint64 k = 0;
        if (!payment::ParseAmount(r.Edit->text(), k)) {
            ShowError(r.Edit, Lang(QStringLiteral("WrongAmount!!!")), true, 10, -10);
            FocusLater(r.Edit);
            return false;
        }
        amounts.emplace_back(r.Service.Id, k);
    }
    return true;
}

void Tkkm_EnterPlatForm::ClearAmounts() {
    for (const TAmountRow& r : rows_) r.Edit->setText(QStringLiteral("0.00"));
    CurrencyEditIn->setText(QStringLiteral("0.00"));
    ShowTotal();
}

// ---- the account

void Tkkm_EnterPlatForm::FindAccount(bool showNotFound) {
    const QString typed = EditLs->text();
    const bool found = model_.FindAccount(typed);
    if (model_.ReceiptAllowed()) BitBtnOk->setEnabled(found);
    if (found) {
        ShowSummary(0);
        return;
    }
    rvInfo->clear();
    if (!model_.DatabaseError().isEmpty()) {
        FocusLater(EditLs);
        return;
    }
    if (showNotFound) {
        ShowError(EditLs, u'"' + typed + QStringLiteral("\" ") + Lang(QStringLiteral("PersAccNotFount!!!")), true, 50, -20);
        FocusLater(EditLs);
    }
}

void Tkkm_EnterPlatForm::ShowSummary(qint64 postedSum) {
    const bool details = model_.Details();
    BitBtnDetails->setIcon(style()->standardIcon(details ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    BitBtnDetails->setToolTip(details ? CapTurn : CapExpand);
    // A summary that cannot be read is said and left empty: the lookup and the receipt stand.
    try {
        rvInfo->setHtml(model_.SummaryHtml(postedSum));
    } catch (const sql::Error& e) {
        rvInfo->clear();
        ShowError(nullptr, e.Message());
        return;
    } catch (const std::exception& e) {
        rvInfo->clear();
        ShowError(nullptr, QString::fromUtf8(e.what()));
        return;
    }
    QTextCursor cursor = rvInfo->textCursor();
    cursor.movePosition(QTextCursor::End);
    rvInfo->setTextCursor(cursor);
}

void Tkkm_EnterPlatForm::BitBtnDetailsClick() {
    model_.FlipDetails();
    if (model_.HasAccount()) ShowSummary(0);
}

// ---- checks on leaving a field

bool Tkkm_EnterPlatForm::Leaving() const {
    return lastKey_ == Qt::Key_Escape || QApplication::focusWidget() == BitBtnEsc;
}

bool Tkkm_EnterPlatForm::DateEdit1Exit() { return payment::CheckDateField(DateEdit1, CapWrongDate + QStringLiteral("!!!")); }

bool Tkkm_EnterPlatForm::EditOneExit(QLineEdit* edit) {
    qint64 amount = 0;
    if (!payment::ParseAmount(edit->text(), amount)) {
        ShowError(edit, Lang(QStringLiteral("WrongAmount!!!")), true, 10, -10);
        FocusLater(edit);
        return false;
    }
    edit->setText(payment::AmountGrouped(amount));
    if (amount == 0) return true;
    bool penaltyService = false;
    for (const TAmountRow& r : rows_)
        if (r.Edit == edit) penaltyService = r.Service.Penalty;
    const qint64 penalty = penaltyService && amount > 0 ? model_.Penalty() : 0;
    const kkmpay::TAmountCheck check = kkmpay::CheckAmount(amount, penaltyService, penalty);
    if (check == kkmpay::TAmountCheck::Ok) return true;
    const QString text = kkmpay::AmountCheckText(check, amount, penalty);
    if (!kkmpay::AmountRefused(check)) {
        // Above the penalty: said, and the amount may still be paid.
        ShowWarning(edit, text, 10, -10);
        return true;
    }
    ShowError(edit, text, true, 10, -10);
    FocusLater(edit);
    return false;
}

// ---- the receipt

bool Tkkm_EnterPlatForm::BitBtnOkClick() {
    if (!BitBtnOk->isEnabled()) return false;
    std::vector<std::pair<int, qint64>> amounts;
    if (!Amounts(amounts)) return false;
    checking_ = true;
    const kkmpay::TReceiptResult r = model_.Issue(Driver(), EditLs->text(), DateEdit1->text(), amounts);
    checking_ = false;
    if (EditLs->isEnabled()) FocusLater(EditLs);
    switch (r.Outcome) {
        case kkmpay::TOutcome::Posted:
            ClearAmounts();
            ShowSummary(r.Total);
            kkm_.Dm().MarkChanged(QStringLiteral("kkm_pay"), r.KkmIds.isEmpty() ? 0 : static_cast<int>(r.KkmIds.last()));
            return true;
        case kkmpay::TOutcome::Refused:
            if (r.Error.isEmpty()) return false;
            switch (r.Focus) {
                case kkmpay::TFocus::Date:
                    ShowError(DateEdit1, r.Error);
                    FocusLater(DateEdit1);
                    break;
                case kkmpay::TFocus::Amount:
                    if (QLineEdit* e = AmountEdit(r.Service)) {
                        ShowError(e, r.Error, true, 10, -10);
                        FocusLater(e);
                    }
                    break;
                default: ShowError(BitBtnOk, r.Error, true, 50, -10); break;
            }
            return false;
        default:
            // Nothing was recorded: the amounts stay for another try.
            if (!r.Error.isEmpty()) ShowError(nullptr, r.Error);
            return false;
    }
}

bool Tkkm_EnterPlatForm::BitBtnPrintClick() {
    std::vector<std::pair<int, qint64>> amounts;
    if (!Amounts(amounts)) return false;
    std::unique_ptr<richdoc::Document> doc = model_.PaperReceipt(DateEdit1->text(), amounts);
    if (!doc) return false;
    OpenDocumentWindow(BitBtnPrint->text(), std::move(doc), true);
    return true;
}

// ---- events

bool Tkkm_EnterPlatForm::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    const bool mine = w && isAncestorOf(w);
    if (mine && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        lastKey_ = key->key();
        // "," typed anywhere is the decimal point.
        if (payment::TypeCommaAsPoint(w, key)) return true;
    }
    if (mine && event->type() == QEvent::FocusOut && !checking_ && isVisible()) {
        if (payment::LeavesForAnotherControl(event) && !Leaving()) {
            FiscalGuard([&] {
                if (w == EditLs && EditLs->isEnabled()) {
                    // The account shown is the one typed: nothing to look up again.
                    if (model_.AccountCode() != TDMform::Ret_acc(EditLs->text().trimmed(), true)) FindAccount(true);
                } else if (w == DateEdit1) {
                    DateEdit1Exit();
                } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->property("Tag").isValid()) {
                    EditOneExit(edit);
                }
            });
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void Tkkm_EnterPlatForm::closeEvent(QCloseEvent* event) {
    driver_.reset();
    if (EditLs->isEnabled()) {
        Shell().CurrentAccountCode = EditLs->text();
        if (model_.PlaceListShown() && DBLookupComboBoxOrgPay->currentIndex() >= 0)
            kkm_.SetSetting(kkmkeys::PayLastOrg, DBLookupComboBoxOrgPay->currentData().toInt());
        kkm_.SetSetting(kkmkeys::PayPanelHeight, Panel1->height());
    }
    TWorkWindow::closeEvent(event);
}

// ---- registration

void RegisterKkmPaymentWindow(WindowFactory& factory, Tk_DMform& kkm) {
    auto open = std::make_shared<QPointer<Tkkm_EnterPlatForm>>();
    factory.Register(QLatin1String(winname::kKkmPayments), [&kkm, open](const QVariantMap&) {
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        if (!kkm.State.Loaded) InitKkmSettings(kkm);
        *open = new Tkkm_EnterPlatForm(kkm);
        return (*open)->Execute();
    });
}

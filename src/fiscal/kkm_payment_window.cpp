// The fiscal payment window and its registration.
#include "fiscal/kkm_payment_window.h"

#include "billing/amount_fields.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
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
// Pixel widths that also set the least window width in Prepare: 40 + 2 * (230 + 110 + 30) = 780.
constexpr int kLabelWidth = 230;
constexpr int kEditWidth = 110;
// Rows shown before the amounts scroll.
constexpr int kVisibleRows = 8;

QLabel* NamedLabel(const QString& text, QWidget* parent, const QString& name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

using payment::FocusLater;

// Builds and connects the fixed widgets. The amount rows wait for Prepare, because the services
// come from the model's Prepare; Execute starts that and then shows the window.
Tkkm_EnterPlatForm::Tkkm_EnterPlatForm(Tk_DMform& kkm, QWidget* parent)
    : TWorkWindow(QStringLiteral("KKM_ENTERPLATFORM"), QStringLiteral("mvqkkmplat.htm"), parent),
      kkm_(kkm),
      model_(kkm) {
    // Lower-casing lets any spelling of the code match. The flag picks literal captions for the
    // total, the cash received and the change; in another language they come from the language
    // table.
    const bool rus = kkm_.LanguageCode().toLower() == QLatin1String("rus");
    setWindowTitle(Lang(QStringLiteral("MakePayment")));
    QStyle* st = style();

    // ---- the top panel: date, place, account, cashier, register state, details
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    dateLabel_ = NamedLabel(CapDate, top, QStringLiteral("MyLabelDate"));
    dateEdit_ = new QLineEdit(top);
    dateEdit_->setObjectName(QStringLiteral("DateEdit1"));
    // With a mask the dots stay in the text even when no digit is typed, so an empty date field
    // does not read as an empty string.
    dateEdit_->setInputMask(QStringLiteral("00.00.0000;_"));
    dateEdit_->setFixedWidth(90);
    placeLabel_ = NamedLabel(Lang(QStringLiteral("PlacePay")), top, QStringLiteral("MyLabelPlace"));
    placeCombo_ = new QComboBox(top);
    placeCombo_->setObjectName(QStringLiteral("DBLookupComboBoxOrgPay"));
    placeCombo_->setMinimumWidth(180);
    accountLabel_ = NamedLabel(CapPersAcc, top, QStringLiteral("MyLabelAcc"));
    accountCodeEdit_ = new QLineEdit(top);
    accountCodeEdit_->setObjectName(QStringLiteral("EditLs"));
    // Ten characters is the full length of an account code; a shorter one is padded with "0" by
    // the model's lookup.
    accountCodeEdit_->setMaxLength(10);
    accountCodeEdit_->setFixedWidth(100);
    // Only digits.
    accountCodeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), accountCodeEdit_));
    accountLabel_->setBuddy(accountCodeEdit_);
    accountPickButton_ = new QToolButton(top);
    accountPickButton_->setObjectName(QStringLiteral("EditLsButton"));
    accountPickButton_->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    // Without focus of its own the button leaves the cursor in the code field, so a click on it
    // does not count as leaving that field and does not start the lookup in eventFilter.
    accountPickButton_->setFocusPolicy(Qt::NoFocus);
    cashierLabel_ = NamedLabel(Lang(QStringLiteral("Cashier")), top, QStringLiteral("LabelUser"));
    cashierEdit_ = new QLineEdit(kkm_.UserName(), top);
    cashierEdit_->setObjectName(QStringLiteral("UserNameEdit"));
    cashierEdit_->setReadOnly(true);
    cashierEdit_->setFocusPolicy(Qt::NoFocus);
    registerStateLabel_ = NamedLabel(Lang(QStringLiteral("StateFR")), top, QStringLiteral("LabelStateFR"));
    registerStateEdit_ = new QLineEdit(top);
    registerStateEdit_->setObjectName(QStringLiteral("EditState"));
    registerStateEdit_->setReadOnly(true);
    registerStateEdit_->setFocusPolicy(Qt::NoFocus);
    detailsButton_ = new QToolButton(top);
    detailsButton_->setObjectName(QStringLiteral("BitBtnDetails"));
    detailsButton_->setFocusPolicy(Qt::NoFocus);

    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(8, 6, 8, 4);
    topGrid->addWidget(dateLabel_, 0, 0);
    topGrid->addWidget(dateEdit_, 0, 1);
    topGrid->addWidget(placeLabel_, 0, 2);
    topGrid->addWidget(placeCombo_, 0, 3, 1, 2);
    topGrid->addWidget(cashierLabel_, 0, 5);
    topGrid->addWidget(cashierEdit_, 0, 6);
    auto* accountBox = new QHBoxLayout;
    accountBox->setSpacing(2);
    accountBox->addWidget(accountCodeEdit_);
    accountBox->addWidget(accountPickButton_);
    topGrid->addWidget(accountLabel_, 1, 0);
    topGrid->addLayout(accountBox, 1, 1, 1, 2);
    topGrid->addWidget(registerStateLabel_, 1, 3);
    topGrid->addWidget(registerStateEdit_, 1, 4, 1, 3);
    topGrid->addWidget(detailsButton_, 1, 7);
    topGrid->setColumnStretch(4, 1);

    // ---- the amounts, then the summary, the boundary movable
    summaryArea_ = payment::NewAmountsArea(this, amountsPanel_);
    // Mind the names: summaryArea_ is the scrolling area of the amounts, and topPanel_ is the
    // lower panel, which holds the summary text.
    topPanel_ = payment::NewCardPanel(this, summaryView_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(summaryArea_);
    splitter->addWidget(topPanel_);
    // Stretch 0 against 1 gives the extra height of a growing window to the summary, while the
    // amounts keep theirs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    // ---- the buttons and the money
    cancelButton_ = new QPushButton(CapCancel, this);
    cancelButton_->setObjectName(QStringLiteral("BitBtnEsc"));
    receiptButton_ = new QPushButton(Lang(QStringLiteral("IssueCheck")), this);
    receiptButton_->setObjectName(QStringLiteral("BitBtnOk"));
    paperReceiptButton_ = new QPushButton(Lang(QStringLiteral("PrintOnSub")), this);
    paperReceiptButton_->setObjectName(QStringLiteral("BitBtnPrint"));
    SetDefaultButton(receiptButton_);
    watch_.Watch(this, cancelButton_);
    totalCaptionLabel_ = NamedLabel(rus ? QStringLiteral("Итого") : Lang(QStringLiteral("Total")), this, QStringLiteral("LabelIt"));
    totalLabel_ = NamedLabel(QStringLiteral("0.00"), this, QStringLiteral("LabelSum"));
    totalLabel_->setMinimumWidth(90);
    totalLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = totalLabel_->font();
    bold.setBold(true);
    totalLabel_->setFont(bold);
    cashReceivedLabel_ = NamedLabel(rus ? QStringLiteral("Получено наличными") : Lang(QStringLiteral("CashReceived")), this,
                         QStringLiteral("LabelIn"));
    cashReceivedEdit_ = payment::NewAmountEdit(this, QStringLiteral("CurrencyEditIn"), kEditWidth);
    changeLabel_ = NamedLabel(rus ? QStringLiteral("Сдача") : Lang(QStringLiteral("Change")), this, QStringLiteral("LabelOut"));
    changeEdit_ = payment::NewAmountEdit(this, QStringLiteral("CurrencyEditOut"), kEditWidth);
    // The change is computed by ShowChange from the cash received and the total, so it is neither
    // typed nor reached by Tab.
    changeEdit_->setReadOnly(true);
    changeEdit_->setFocusPolicy(Qt::NoFocus);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(cancelButton_);
    bottom->addWidget(receiptButton_);
    bottom->addWidget(paperReceiptButton_);
    bottom->addStretch();
    bottom->addWidget(totalCaptionLabel_);
    bottom->addWidget(totalLabel_);
    bottom->addSpacing(12);
    bottom->addWidget(cashReceivedLabel_);
    bottom->addWidget(cashReceivedEdit_);
    bottom->addSpacing(12);
    bottom->addWidget(changeLabel_);
    bottom->addWidget(changeEdit_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Looks the account up at each change of the text, typed or set by code. An unfinished code is
    // normal here, so a code not found is not reported.
    connect(accountCodeEdit_, &QLineEdit::textChanged, this, [this] { FiscalGuard([this] { FindAccount(false); }); });
    // The code is first brought to its full form, then handed to the account picker. A text
    // changed by either step fires textChanged, which looks the account up.
    connect(accountPickButton_, &QToolButton::clicked, this, [this] {
        accountCodeEdit_->setText(TLookups::Ret_acc(accountCodeEdit_->text().trimmed(), true));
        payment::PickAccount(accountCodeEdit_, objectName());
    });
    // Index -1 means nothing is selected; it is skipped so the model keeps the place it has.
    connect(placeCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) model_.SetPlace(placeCombo_->itemData(index).toInt());
    });
    connect(cashReceivedEdit_, &QLineEdit::textChanged, this, &Tkkm_EnterPlatForm::ShowChange);
    connect(detailsButton_, &QToolButton::clicked, this, [this] { FiscalGuard([this] { BitBtnDetailsClick(); }); });
    connect(receiptButton_, &QPushButton::clicked, this, [this] { FiscalGuard([this] { BitBtnOkClick(); }); });
    connect(paperReceiptButton_, &QPushButton::clicked, this, [this] { FiscalGuard([this] { BitBtnPrintClick(); }); });
    connect(cancelButton_, &QPushButton::clicked, this, &Tkkm_EnterPlatForm::CloseWindow);
}

Tkkm_EnterPlatForm::~Tkkm_EnterPlatForm() = default;

QString Tkkm_EnterPlatForm::Lang(const QString& key) const { return model_.Lang(key); }

// The driver object stays in driver_ between calls until closeEvent drops it. The model accepts
// null and treats it as a register that does not answer.
IFiscalDriver* Tkkm_EnterPlatForm::Driver() { return GetDriver(kkm_, driver_); }

// The code of the shell's current account is put in before Prepare, which ends by looking it up.
// The result is true even when the register did not answer: the window still opens and shows that
// state.
bool Tkkm_EnterPlatForm::Execute() {
    accountCodeEdit_->setText(Shell().CurrentAccount().Code);
    FiscalGuard([this] { Prepare(); });
    ScrollContents();
    ShowInMain();
    if (accountCodeEdit_->isEnabled()) FocusLater(accountCodeEdit_);
    return true;
}

// Fills the window in a fixed order: places and services from the model, the rows, the size, the
// exchange with the register, and last the account lookup, which needs to know whether receipts
// are allowed.
void Tkkm_EnterPlatForm::Prepare() {
    // Kept before the waiting text replaces the title; ShowOpening puts it back when the register
    // gives no caption.
    caption_ = windowTitle();
    dateEdit_->setText(DateToStr(tdt::Today()));
    registerStateEdit_->clear();
    model_.Prepare();
    // Adding the first item to an empty list selects it. With signals on, that would call SetPlace
    // and overwrite the place the model has just chosen.
    placeCombo_->blockSignals(true);
    placeCombo_->clear();
    for (const kkmpay::TPlace& p : model_.Places()) placeCombo_->addItem(p.Name, p.Id);
    placeCombo_->setMaxVisibleItems(20);
    // findData gives -1 for a place that is not among the listed ones, which can happen with a
    // place fixed by the setting. The list then shows no selection and the model's place stands.
    placeCombo_->setCurrentIndex(placeCombo_->findData(model_.Place()));
    placeCombo_->blockSignals(false);
    placeCombo_->setVisible(model_.PlaceListShown());
    placeLabel_->setVisible(model_.PlaceListShown());
    BuildAmountRows();

    // The height comes from the setting that closeEvent stores, so the boundary the user moved is
    // kept for the next opening.
    const int summaryHeight = payment::CardHeight(kkm_.SettingInt(kkmkeys::PayPanelHeight));
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter")))
        splitter->setSizes({summaryArea_->maximumHeight(), summaryHeight});
    // The window only grows in width: one already wider than the two columns need keeps its width.
    // The 130 is added for the parts above and below the splitter.
    resize(std::max(width(), 40 + kColumns * (kLabelWidth + kEditWidth + 30)),
           summaryArea_->maximumHeight() + summaryHeight + 130);

    // The exchange with the register may take seconds: say so first.
    setWindowTitle(kkmpay::kWaitCaption);
    // The buttons are off before processEvents, which delivers waiting clicks: one of them could
    // otherwise start a receipt, or close the window and drop the driver, before the register is
    // checked.
    receiptButton_->setEnabled(false);
    paperReceiptButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    QCoreApplication::processEvents();
    model_.Open(Driver());
    // Enabled before the answer is looked at, so the window can be left by this button also when
    // the register is silent.
    cancelButton_->setEnabled(true);
    ShowOpening();
    // Without an answer both the receipt and the paper receipt buttons stay off.
    if (!model_.Opening().Answered) return;
    paperReceiptButton_->setEnabled(true);
    // The receipt button follows the lookup of the code already typed.
    FindAccount(false);
}

// Shows the model's last check of the register and the shift. It runs after the opening and again
// after each attempt at a receipt, because Issue repeats that check.
void Tkkm_EnterPlatForm::ShowOpening() {
    const kkmpay::TKkmPaymentModel::TOpening& opening = model_.Opening();
    registerStateEdit_->setText(opening.State);
    // A text longer than the field then shows its beginning rather than its end.
    registerStateEdit_->setCursorPosition(0);
    // Opening has no caption in this case, so the window's own title returns; the date field is
    // left as it was.
    if (!opening.Answered) {
        setWindowTitle(caption_);
        return;
    }
    setWindowTitle(opening.Caption);
    // A new shift (a Z-report taken since) moves the date field to its day.
    if (DateToStr(opening.Date) != shownShiftDate_) {
        // The day is remembered so that a date typed by the cashier survives further receipts of
        // the same shift. With a shift of the 5th and the 4th typed, the 4th stays; once the shift
        // becomes the 6th, the field is overwritten. At the first opening the remembered day is
        // empty, so the field takes the shift's day.
        shownShiftDate_ = DateToStr(opening.Date);
        dateEdit_->setText(shownShiftDate_);
    }
}

void Tkkm_EnterPlatForm::BuildAmountRows() {
    QWidget* last = payment::BuildAmountRows(summaryArea_, amountsPanel_, model_.Services(),
                                             {kColumns, kLabelWidth, kEditWidth, kVisibleRows}, rows_, accountCodeEdit_);
    // Connected after the rows are built, so their first filling sends nothing here; the ShowTotal
    // at the end makes up for it.
    for (const TAmountRow& r : rows_) connect(r.Edit(), &QLineEdit::textChanged, this, &Tkkm_EnterPlatForm::ShowTotal);
    // Continues the Tab order from the last amount to the cash received and then to the receipt
    // button.
    QWidget::setTabOrder(last, cashReceivedEdit_);
    QWidget::setTabOrder(cashReceivedEdit_, receiptButton_);
    ShowTotal();
}

// Gives null when no row has the service; callers check for it.
QLineEdit* Tkkm_EnterPlatForm::AmountEdit(int serviceId) const { return payment::AmountEditOf(rows_, serviceId); }

// Sums what can be read and passes over the rest, so the total can follow the typing: 100.00, an
// unreadable field and 50.50 give 150.50. A receipt takes its amounts from Amounts, which refuses
// such a field.
Money Tkkm_EnterPlatForm::Total() const {
    Money total;
    for (const TAmountRow& r : rows_) {
        Money amount;
        if (payment::ParseAmount(r.Edit()->text(), amount)) total += amount;
    }
    return total;
}

// The change depends on the total as well as on the cash, so it is renewed with it.
void Tkkm_EnterPlatForm::ShowTotal() {
    totalLabel_->setText(Total().GroupedText());
    ShowChange();
}

void Tkkm_EnterPlatForm::ShowChange() {
    Money received;
    payment::ParseAmount(cashReceivedEdit_->text(), received);  // 0 when it is no amount
    // With 500.00 received for 350.50 the change is 149.50; with 300.00 received it is 0, not a
    // negative amount.
    changeEdit_->setText(kkmpay::ChangeOf(received, Total()).GroupedText());
}

// Collects the amounts in row order, zeros included, since the model takes the non-zero ones
// itself. It stops at the first unreadable field, names its service and moves there; the list then
// holds just the rows before it, so use it only after true.
bool Tkkm_EnterPlatForm::Amounts(kkmpay::TServiceAmounts& amounts) {
    amounts.clear();
    for (const TAmountRow& r : rows_) {
        Money k;
        if (!payment::ParseAmount(r.Edit()->text(), k)) {
            ShowError(r.Edit(), payment::AmountRefusal(r.Service.Name, r.Edit()->text(), Lang(QStringLiteral("WrongAmount!!!"))),
                      true, 10, -10);
            FocusLater(r.Edit());
            return false;
        }
        amounts.emplace_back(r.Service.Id, k);
    }
    return true;
}

// Setting a changed text already renews the total through textChanged; the last call covers fields
// that held this text before.
void Tkkm_EnterPlatForm::ClearAmounts() {
    for (const TAmountRow& r : rows_) r.Edit()->setText(QStringLiteral("0.00"));
    cashReceivedEdit_->setText(QStringLiteral("0.00"));
    ShowTotal();
}

// ---- the account

void Tkkm_EnterPlatForm::FindAccount(bool showNotFound) {
    // Looks up the typed code and lets the receipt button follow the result. The flag is false
    // while the code is being typed and true when the field is left, when a missing account is
    // reported.
    const QString typed = accountCodeEdit_->text();
    const ModelResult<bool> found = model_.FindAccount(typed);
    // The button is touched only if the register and the shift allow receipts, so finding an
    // account cannot enable it against them.
    if (model_.ReceiptAllowed()) receiptButton_->setEnabled(found.Value());
    if (found.Value()) {
        ShowSummary(Money());
        return;
    }
    // Otherwise the summary of the previous account would stay beside a code that is not its own.
    summaryView_->clear();
    // A failed lookup ends here, so a server failure is not also reported as an account that does
    // not exist.
    if (!ShowResult(accountCodeEdit_, found)) {
        FocusLater(accountCodeEdit_);
        return;
    }
    if (showNotFound) {
        ShowError(accountCodeEdit_, u'"' + typed + QStringLiteral("\" ") + Lang(QStringLiteral("PersAccNotFount!!!")), true, 50, -20);
        FocusLater(accountCodeEdit_);
    }
}

// A sum other than zero is the receipt just recorded, which the summary adds to what it reads;
// plain lookups pass zero. The details button is brought up to date here too, so its icon and hint
// match the mode of the text shown.
void Tkkm_EnterPlatForm::ShowSummary(Money postedSum) {
    const bool details = model_.Details();
    detailsButton_->setIcon(style()->standardIcon(details ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    detailsButton_->setToolTip(details ? CapTurn : CapExpand);
    // A summary that cannot be read is said and left empty: the lookup and the receipt stand.
    const ModelResult<QString> summary = model_.SummaryHtml(postedSum);
    if (summary.Ok()) {
        payment::ShowCardText(summaryView_, summary.Value());
        return;
    }
    summaryView_->clear();
    ShowResult(nullptr, summary);
}

void Tkkm_EnterPlatForm::BitBtnDetailsClick() {
    model_.FlipDetails();
    // With no account there is nothing to redraw; the changed mode shows with the next summary.
    if (model_.HasAccount()) ShowSummary(Money());
}

// ---- checks on leaving a field

bool Tkkm_EnterPlatForm::DateEdit1Exit() { return payment::CheckDateField(kkm_.Session().Month().WorkDate, dateEdit_, CapWrongDate + QStringLiteral("!!!")); }

// Checks one amount on leaving its field and tells whether it may stand: first its form, then, if
// it is not zero, its sign and the account's penalty. True also covers an amount that was merely
// warned about.
bool Tkkm_EnterPlatForm::EditOneExit(QLineEdit* edit) {
    Money amount;
    if (!payment::ParseAmount(edit->text(), amount)) {
        ShowError(edit, Lang(QStringLiteral("WrongAmount!!!")), true, 10, -10);
        FocusLater(edit);
        return false;
    }
    // Rewrites the field in the grouped form. Total and Amounts read the amount back from this
    // text, so ParseAmount has to accept what GroupedText writes.
    edit->setText(amount.GroupedText());
    if (amount.IsZero()) return true;
    // The field is traced to its service through the rows; the penalty is compared only for a
    // service marked so.
    bool penaltyService = false;
    for (const TAmountRow& r : rows_)
        if (r.Edit() == edit) penaltyService = r.Service.Penalty;
    const ModelResult<kkmpay::TKkmPaymentModel::TAmountVerdict> verdict = model_.CheckAmountOf(amount, penaltyService);
    // The penalty could not be read: the amount is not accepted, and the reason is shown without
    // pointing at the field.
    if (!ShowResult(nullptr, verdict)) return false;
    const kkmpay::TAmountCheck check = verdict->Check;
    if (check == kkmpay::TAmountCheck::Ok) return true;
    const QString text = kkmpay::AmountCheckText(check, amount, verdict->Penalty);
    // With a penalty of 80.00, an amount of 100.00 gets a warning and stands, while -5.00 is
    // refused, as is a positive amount on a penalty service when the account has no penalty.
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
    // Issues the receipt and shows what came of it; true is returned only for one both printed and
    // recorded. The state of the button is tested here too, so a call that does not come from a
    // click obeys the same condition.
    if (!receiptButton_->isEnabled()) return false;
    kkmpay::TServiceAmounts amounts;
    if (!Amounts(amounts)) return false;
    // Asked before Issue, so declining leaves nothing printed or written.
    if (!payment::ConfirmDateAfterMonth(kkm_.Session().Month().WorkDate, dateEdit_)) return false;
    Money received;
    payment::ParseAmount(cashReceivedEdit_->text(), received);  // 0 when it is no amount
    watch_.Checking = true;
    const kkmpay::TReceiptResult result =
        model_.Issue(Driver(), accountCodeEdit_->text(), dateEdit_->text(), amounts, received);
    watch_.Checking = false;
    // Done before the outcome is examined, because Issue may have found another shift or a silent
    // register whatever became of the receipt.
    ShowOpening();
    if (accountCodeEdit_->isEnabled()) FocusLater(accountCodeEdit_);
    // Both ways lead to the same TReceipt: the value of a finished receipt, or the detail that
    // goes with a failure.
    const kkmpay::TReceipt& r = result.Ok() ? result.Value() : result.Detail();
    if (result.Ok()) {
        // Emptied at once, so a second press does not sell the same amounts again.
        ClearAmounts();
        ShowSummary(r.Total);
        // Passes on the id of the last `kkm_pay` row of the receipt, or 0 when there are no ids.
        kkm_.Session().MarkChanged(QStringLiteral("kkm_pay"), r.KkmIds.isEmpty() ? 0 : static_cast<int>(r.KkmIds.last()));
        return true;
    }
    switch (r.Outcome) {
        case kkmpay::TOutcome::Refused:
            // The outcome can be a refusal whose message was already shown by the register or the
            // session; showing it again would repeat it.
            if (!result.Refused()) return false;
            switch (r.Focus) {
                case kkmpay::TFocus::Date:
                    ShowError(dateEdit_, result.Message());
                    FocusLater(dateEdit_);
                    break;
                case kkmpay::TFocus::Amount:
                    // The service may have no field in this window, hence the test for null.
                    if (QLineEdit* e = AmountEdit(r.Service)) {
                        ShowError(e, result.Message(), true, 10, -10);
                        FocusLater(e);
                    }
                    break;
                // Covers refusals tied neither to the date nor to an amount, including those about
                // the account; the focus was already sent to the code field above.
                default: ShowError(receiptButton_, result.Message(), true, 50, -10); break;
            }
            return false;
        case kkmpay::TOutcome::NotRecorded:
            ShowResult(nullptr, result);
            // Printed: recorded now or left for the administrator, the amounts are not sold again.
            if (model_.SettlePending(Driver())) {
                // Reached when the pending receipt was settled or set aside. If settling fails,
                // the amounts stay in their fields.
                ClearAmounts();
                ShowSummary(r.Total);
            }
            return false;
        default:
            // Nothing was recorded: the amounts stay for another try.
            ShowResult(nullptr, result);
            return false;
    }
}

// Builds the paper receipt from the typed amounts without calling the driver or Issue, so it does
// not depend on a fiscal receipt having been issued.
bool Tkkm_EnterPlatForm::BitBtnPrintClick() {
    kkmpay::TServiceAmounts amounts;
    if (!Amounts(amounts)) return false;
    ModelResult<std::unique_ptr<richdoc::Document>> doc = model_.PaperReceipt(dateEdit_->text(), amounts);
    if (!ShowResult(nullptr, doc)) return false;
    // The document is moved into its window, so doc must not be used after this.
    OpenDocumentWindow(paperReceiptButton_->text(), std::move(doc.Value()), true);
    return true;
}

// ---- events

bool Tkkm_EnterPlatForm::eventFilter(QObject* watched, QEvent* event) {
    // A key the watcher has handled stops here and does not reach the field.
    if (watch_.KeyTaken(watched, event)) return true;
    // The checks run as the field is left, but the event still goes on to the base class below, so
    // the field gets its normal focus handling.
    if (QWidget* w = watch_.FieldLeft(watched, event)) {
        FiscalGuard([&] {
            // The stored code is compared with the typed one in its full form, so a short spelling
            // of the account already shown causes no second lookup.
            if (w == accountCodeEdit_ && accountCodeEdit_->isEnabled()) {
                // The account shown is the one typed: nothing to look up again.
                if (model_.AccountCode() != TLookups::Ret_acc(accountCodeEdit_->text().trimmed(), true)) FindAccount(true);
            } else if (w == dateEdit_) {
                DateEdit1Exit();
            } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->property("Tag").isValid()) {
                // Amount fields are known by their "Tag" property. The cash field must not carry
                // it, because this branch is tested before its own.
                EditOneExit(edit);
            } else if (w == cashReceivedEdit_) {
                // The cash received reads as the amounts and the change do once it is left.
                Money received;
                // Text that is no amount stays as typed, without a message; the change counts it
                // as 0.
                if (payment::ParseAmount(cashReceivedEdit_->text(), received))
                    cashReceivedEdit_->setText(received.GroupedText());
            }
        });
    }
    return TWorkWindow::eventFilter(watched, event);
}

void Tkkm_EnterPlatForm::closeEvent(QCloseEvent* event) {
    // The driver goes with the window's closing; a later call of Driver would ask for it again.
    driver_.reset();
    // With the code field disabled, neither the current account nor the settings are stored.
    if (accountCodeEdit_->isEnabled()) {
        // Execute of the next window starts from this code.
        Shell().SetCurrentAccountCode(accountCodeEdit_->text());
        // A place fixed by the setting is no choice of the cashier, so it is not stored as the
        // last one.
        if (model_.PlaceListShown() && placeCombo_->currentIndex() >= 0)
            kkm_.SetSetting(kkmkeys::PayLastOrg, placeCombo_->currentData().toInt());
        kkm_.SetSetting(kkmkeys::PayPanelHeight, topPanel_->height());
    }
    TWorkWindow::closeEvent(event);
}

// ---- reads and typing, for tests

void Tkkm_EnterPlatForm::SetAmount(int serviceId, const QString& text) {
    // A service without a field is ignored.
    if (QLineEdit* e = AmountEdit(serviceId)) e->setText(text);
}
// Compares the height the rows ask for with the limit set on the area: above it, part of them must
// be scrolled to.
bool Tkkm_EnterPlatForm::AmountsScroll() const {
    return summaryArea_->widget()->sizeHint().height() > summaryArea_->maximumHeight();
}
QString Tkkm_EnterPlatForm::AccountCode() const { return accountCodeEdit_->text(); }
// Changing the text by code fires the same lookup as typing.
void Tkkm_EnterPlatForm::TypeAccountCode(const QString& code) { accountCodeEdit_->setText(code); }
QString Tkkm_EnterPlatForm::DateText() const { return dateEdit_->text(); }
void Tkkm_EnterPlatForm::TypeDate(const QString& date) { dateEdit_->setText(date); }
QString Tkkm_EnterPlatForm::CashierText() const { return cashierEdit_->text(); }
QString Tkkm_EnterPlatForm::StateText() const { return registerStateEdit_->text(); }
QString Tkkm_EnterPlatForm::SummaryText() const { return summaryView_->toPlainText(); }
QString Tkkm_EnterPlatForm::TotalText() const { return totalLabel_->text(); }
bool Tkkm_EnterPlatForm::OkEnabled() const { return receiptButton_->isEnabled(); }
bool Tkkm_EnterPlatForm::PrintEnabled() const { return paperReceiptButton_->isEnabled(); }
bool Tkkm_EnterPlatForm::CancelEnabled() const { return cancelButton_->isEnabled(); }
void Tkkm_EnterPlatForm::EnterCashReceived() { cashReceivedEdit_->setFocus(); }
void Tkkm_EnterPlatForm::TypeCashReceived(const QString& text) { cashReceivedEdit_->setText(text); }
// Moves the focus on, which makes eventFilter reformat the cash. The receipt button must be
// enabled for this, as a disabled widget does not take the focus.
void Tkkm_EnterPlatForm::LeaveCashReceived() { receiptButton_->setFocus(Qt::TabFocusReason); }
QString Tkkm_EnterPlatForm::CashReceivedText() const { return cashReceivedEdit_->text(); }
QString Tkkm_EnterPlatForm::ChangeText() const { return changeEdit_->text(); }
// Asks relative to this window, so the answer is right even before the window itself is shown.
bool Tkkm_EnterPlatForm::PlaceShown() const { return placeCombo_->isVisibleTo(this); }
QString Tkkm_EnterPlatForm::PlaceText() const { return placeCombo_->currentText(); }
// An unknown name gives index -1: the list loses its selection, but the model keeps its place.
void Tkkm_EnterPlatForm::ChoosePlace(const QString& name) { placeCombo_->setCurrentIndex(placeCombo_->findText(name)); }

// ---- registration

void RegisterKkmPaymentWindow(WindowFactory& factory, Tk_DMform& kkm) {
    // One window at a time: the pointer is shared by the copies of the factory's function and
    // turns null when the window is destroyed, so the next call builds a new one. The function
    // holds kkm by reference, so kkm must outlive the registration.
    auto open = std::make_shared<QPointer<Tkkm_EnterPlatForm>>();
    factory.Register(QLatin1String(winname::kKkmPayments), [&kkm, open](const QVariantMap&) {
        // An open window is brought forward as it is; Prepare does not run again, so typed amounts
        // are kept.
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        // The settings must be there before the window is built and prepared, since Prepare reads
        // the place and the panel height from them.
        if (!kkm.State.Loaded) InitKkmSettings(kkm);
        *open = new Tkkm_EnterPlatForm(kkm);
        return (*open)->Execute();
    });
}

// The payment posting window and its registration.
#include "billing/payment_window.h"

#include "billing/amount_fields.h"
#include "billing/division_dialog.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/interface_items.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/window_lookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Layout of the amount rows: three columns of a label and an amount field.
constexpr int kColumns = 3;
constexpr int kLabelWidth = 155;
constexpr int kEditWidth = 90;
// Rows shown before the amounts scroll.
constexpr int kVisibleRows = 6;
// The card's height when the settings keep none (or one too small to read).
constexpr int kCardHeight = 170;
constexpr int kCardMinHeight = 60;

const QString kTypeDate = QStringLiteral("pay.typedate");
const QString kCash = QStringLiteral("pay.cash");
const QString kLastOrg = QStringLiteral("pay.lastorg");
const QString kPanelHeight = QStringLiteral("pay.panelheight");
const QString kTicket = QStringLiteral("pay.ticket");
const QString kReport = QStringLiteral("pay.report");
const QString kInfo = QStringLiteral("pay.info");

int Setting(const QString& key) { return Shell().Settings.value(key).toInt(); }

using payment::FocusLater;

}  // namespace

TFormEnterPlat::TFormEnterPlat(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEnterPlat"), QStringLiteral("mvqplatenter.htm"), parent), dm_(dm) {
    setWindowTitle(Lang(QStringLiteral("MakePayment")));
    QStyle* st = style();

    // ---- the top panel: account, date, place, division, details
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    LabelPersAcc = new QLabel(Lang(QStringLiteral("PersAcc")), top);
    LabelPersAcc->setObjectName(QStringLiteral("LabelPersAcc"));
    EditLs = new QLineEdit(top);
    EditLs->setObjectName(QStringLiteral("EditLs"));
    EditLs->setMaxLength(10);
    EditLs->setFixedWidth(100);
    LabelPersAcc->setBuddy(EditLs);
    EditLsButton = new QToolButton(top);
    EditLsButton->setObjectName(QStringLiteral("EditLsButton"));
    EditLsButton->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    EditLsButton->setToolTip(Lang(QStringLiteral("Find")));
    EditLsButton->setFocusPolicy(Qt::NoFocus);
    LabelDate = new QLabel(Lang(QStringLiteral("Date")), top);
    LabelDate->setObjectName(QStringLiteral("LabelDate"));
    DateEdit1 = new QLineEdit(top);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setInputMask(QStringLiteral("00.00.0000;_"));
    DateEdit1->setFixedWidth(90);
    LabelPlaceDay = new QLabel(Lang(QStringLiteral("PlacePay")), top);
    LabelPlaceDay->setObjectName(QStringLiteral("LabelPlaceDay"));
    DBLookupComboBoxOrgPay = new QComboBox(top);
    DBLookupComboBoxOrgPay->setObjectName(QStringLiteral("DBLookupComboBoxOrgPay"));
    DBLookupComboBoxOrgPay->setMinimumWidth(180);
    BitBtnSubServ = new QToolButton(top);
    BitBtnSubServ->setObjectName(QStringLiteral("BitBtnSubServ"));
    BitBtnSubServ->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    BitBtnSubServ->setToolTip(Lang(QStringLiteral("ChangeDivPayment")));
    LabelDivision = new QLabel(top);
    LabelDivision->setObjectName(QStringLiteral("LabelDivision"));
    BitBtnDetails = new QToolButton(top);
    BitBtnDetails->setObjectName(QStringLiteral("BitBtnDetails"));

    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 6, 5, 6);
    topLayout->addWidget(LabelPersAcc);
    topLayout->addWidget(EditLs);
    topLayout->addWidget(EditLsButton);
    topLayout->addSpacing(12);
    topLayout->addWidget(LabelDate);
    topLayout->addWidget(DateEdit1);
    topLayout->addSpacing(12);
    topLayout->addWidget(LabelPlaceDay);
    topLayout->addWidget(DBLookupComboBoxOrgPay);
    topLayout->addSpacing(12);
    topLayout->addWidget(BitBtnSubServ);
    topLayout->addWidget(LabelDivision, 1);
    topLayout->addWidget(BitBtnDetails);

    // ---- the card over the amounts, the boundary movable
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    rvInfo = new QTextBrowser(Panel1);
    rvInfo->setObjectName(QStringLiteral("rvInfo"));
    rvInfo->setFocusPolicy(Qt::NoFocus);
    auto* cardLayout = new QVBoxLayout(Panel1);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(rvInfo);

    PanelInfo = new QScrollArea(this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->setWidgetResizable(true);
    PanelInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelAmounts = new QWidget;
    PanelAmounts->setObjectName(QStringLiteral("PanelAmounts"));
    PanelInfo->setWidget(PanelAmounts);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(Panel1);
    Splitter->addWidget(PanelInfo);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);

    BitBtnOk = new QPushButton(Lang(QStringLiteral("Ok")), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnEsc = new QPushButton(Lang(QStringLiteral("Cancel")), this);
    BitBtnEsc->setObjectName(QStringLiteral("BitBtnEsc"));
    BitBtnOk->setEnabled(false);
    SetDefaultButton(BitBtnOk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnEsc);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(top);
    layout->addWidget(Splitter, 1);
    auto* buttonsHost = new QWidget(this);
    buttonsHost->setLayout(buttons);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(buttonsHost);

    connect(EditLs, &QLineEdit::textChanged, this, [this] { FindAccount(false); });
    connect(EditLsButton, &QToolButton::clicked, this, &TFormEnterPlat::EditLSButtonClick);
    connect(BitBtnSubServ, &QToolButton::clicked, this, &TFormEnterPlat::BitBtnSubServClick);
    connect(BitBtnDetails, &QToolButton::clicked, this, &TFormEnterPlat::BitBtnDetailsClick);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnEsc, &QPushButton::clicked, this, &TFormEnterPlat::CloseWindow);
}

TFormEnterPlat::~TFormEnterPlat() = default;

QString TFormEnterPlat::Lang(const QString& key) const { return ::Lang(key); }

bool TFormEnterPlat::Execute() {
    FixedPlace = Setting(kCash);
    Division.clear();
    InitWindow();
    EditLs->setText(Shell().CurrentAccountCode);
    if (EditLs->text().isEmpty()) FindAccount(false);
    ShowInMain();
    if (EditLs->isEnabled()) FocusLater(EditLs);
    return true;
}

void TFormEnterPlat::InitWindow() {
    DateEdit1->setText(Setting(kTypeDate) != 0 ? dm_.RetDate() : DateToStr(tdt::Today()));
    const bool fixed = FixedPlace > 0;
    DBLookupComboBoxOrgPay->clear();
    if (!fixed) {
        try {
            auto ds = dm_.OpenRead(payment::PlacesLines());
            for (ds->First(); !ds->Eof(); ds->Next())
                DBLookupComboBoxOrgPay->addItem(ds->AsString(QStringLiteral("name")),
                                                static_cast<int>(ds->AsInteger(QStringLiteral("id"))));
        } catch (const sql::Error& e) {
            ShowError(nullptr, e.Message());
        }
        DBLookupComboBoxOrgPay->setMaxVisibleItems(std::min(20, std::max(1, DBLookupComboBoxOrgPay->count())));
        const int last = DBLookupComboBoxOrgPay->findData(Setting(kLastOrg));
        DBLookupComboBoxOrgPay->setCurrentIndex(last >= 0 ? last : (DBLookupComboBoxOrgPay->count() > 0 ? 0 : -1));
    }
    DBLookupComboBoxOrgPay->setVisible(!fixed);
    LabelPlaceDay->setVisible(!fixed);

    BuildAmountRows();
    BitBtnOk->setIcon(Setting(kTicket) > 0 ? style()->standardIcon(QStyle::SP_DialogSaveButton) : QIcon());
    ShowDivision();

    int cardHeight = Setting(kPanelHeight);
    if (cardHeight < kCardMinHeight) cardHeight = kCardHeight;
    const int amountsHeight = PanelInfo->maximumHeight();
    Splitter->setSizes({cardHeight, amountsHeight});
    resize(std::max(width(), 20 + kColumns * (kLabelWidth + kEditWidth + 30) + 30), cardHeight + amountsHeight + 110);
}

void TFormEnterPlat::BuildAmountRows() {
    std::vector<payment::TPayService> services;
    try {
        services = payment::ReadPayServices(dm_);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }
    QWidget* last = payment::BuildAmountRows(PanelInfo, PanelAmounts, services,
                                             {kColumns, kLabelWidth, kEditWidth, kVisibleRows}, rows_,
                                             DBLookupComboBoxOrgPay);
    QWidget::setTabOrder(last, BitBtnOk);
    QWidget::setTabOrder(BitBtnOk, BitBtnEsc);
}

QLineEdit* TFormEnterPlat::AmountEdit(int serviceId) const { return payment::AmountEditOf(rows_, serviceId); }

void TFormEnterPlat::SetAmount(int serviceId, const QString& text) {
    if (QLineEdit* e = AmountEdit(serviceId)) e->setText(text);
}

bool TFormEnterPlat::Amounts(std::vector<payment::TPaymentLine>& lines, QString* refusal) const {
    lines.clear();
    for (const TAmountRow& r : rows_) {
        qint64 k = 0;
        if (!payment::ParseAmount(r.Edit->text(), k)) {
            if (refusal) *refusal = payment::AmountRefusal(r.Service.Name, r.Edit->text(), Lang(QStringLiteral("WrongAmount!!!")));
            return false;
        }
        if (k != 0) lines.push_back({r.Service.Id, r.Service.Name, k});
    }
    return true;
}

void TFormEnterPlat::ClearAmounts() {
    for (const TAmountRow& r : rows_) r.Edit->setText(QStringLiteral("0.00"));
}

// ---- the account

void TFormEnterPlat::FindAccount(bool showNotFound) {
    Division.clear();
    ShowDivision();
    const QString typed = EditLs->text();
    const bool found = !typed.trimmed().isEmpty() &&
                       dm_.FindAcc(account_, TDMform::Ret_acc(typed.trimmed(), true), QStringLiteral("code"));
    BitBtnOk->setEnabled(found);
    if (found) {
        ShowAccountCard(0);
        return;
    }
    // Nothing is posted to an account found earlier once the code has changed.
    AccountId.clear();
    account_.reset();
    rvInfo->clear();
    if (!dm_.LastError.isEmpty()) {
        FocusLater(EditLs);
        return;
    }
    if (showNotFound) {
        ShowError(EditLs, QStringLiteral("\"") + typed + QStringLiteral("\" ") + Lang(QStringLiteral("PersAccNotFount!!!")));
        FocusLater(EditLs);
    }
}

QString TFormEnterPlat::ComputeCharges() {
    try {
        return payment::MonthCharges(dm_, *account_);
    } catch (const std::exception& e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
        return {};
    }
}

void TFormEnterPlat::ShowAccountCard(qint64 postedSum) {
    if (!account_) return;
    AccountId = account_->AsString(QStringLiteral("id"));
    AccountServices = account_->AsString(QStringLiteral("services"));
    if (postedSum == 0) AccountCharges = ComputeCharges();
    PersonName = account_->AsString(QStringLiteral("last_name")) + u' ' + account_->AsString(QStringLiteral("first_name")) +
                 u' ' + account_->AsString(QStringLiteral("middle_name"));
    // The account shown is the current one of the program: a receipt printed from here is captioned with its holder.
    Shell().CurrentAccountHolder = PersonName;
    AddressText = account_->AsString(QStringLiteral("street")) + u' ' + account_->AsString(QStringLiteral("home")) +
                  account_->AsString(QStringLiteral("home_alpha"));
    const bool details = Setting(kInfo) != 0;
    BitBtnDetails->setIcon(style()->standardIcon(details ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    BitBtnDetails->setToolTip(Lang(details ? QStringLiteral("Expand") : QStringLiteral("Turn")));
    try {
        Card = payment::ReadCard(dm_, *account_, AccountCharges, details);
        rvInfo->setHtml(payment::CardHtml(Card, details, postedSum));
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return;
    }
    QTextCursor cursor = rvInfo->textCursor();
    cursor.movePosition(QTextCursor::End);
    rvInfo->setTextCursor(cursor);
}

// ---- checks on leaving a field

bool TFormEnterPlat::Leaving() const {
    return lastKey_ == Qt::Key_Escape || QApplication::focusWidget() == BitBtnEsc;
}

bool TFormEnterPlat::DateEdit1Exit() { return payment::CheckDateField(DateEdit1, Lang(QStringLiteral("WrongDate!!!"))); }

bool TFormEnterPlat::EditOneExit(QLineEdit* edit) {
    qint64 amount = 0;
    if (!payment::ParseAmount(edit->text(), amount)) {
        ShowError(edit, Lang(QStringLiteral("WrongAmount!!!")));
        FocusLater(edit);
        return false;
    }
    edit->setText(payment::AmountGrouped(amount));
    if (edit->property("Hint").toString() != payment::kPenaltyHint || amount == 0) return true;
    qint64 penalty = 0;
    if (amount >= 0 && !AccountId.isEmpty()) {
        try {
            penalty = payment::Kopecks(dm_.SumPeni(AccountId, QString()));
        } catch (const sql::Error& e) {
            ShowError(nullptr, e.Message());
            return false;
        }
    }
    switch (payment::CheckPenaltyAmount(amount, penalty)) {
        case payment::TPenaltyCheck::Ok: return true;
        case payment::TPenaltyCheck::Negative:
            ShowError(edit, QStringLiteral("Сумма \"Оплачено пени\" не может быть <0"));
            FocusLater(edit);
            return false;
        case payment::TPenaltyCheck::NoPenalty:
            ShowError(edit, QStringLiteral("На данном лицевом пеня отсутствует"));
            FocusLater(edit);
            return false;
        case payment::TPenaltyCheck::AbovePenalty:
            ShowWarning(edit, QStringLiteral("Введенная Вами сумма ") + payment::AmountShort(amount) + u'\r' +
                                  QStringLiteral("больше, чем сумма пени = ") + payment::AmountShort(penalty));
            return true;
    }
    return true;
}

// ---- posting

bool TFormEnterPlat::BitBtnOkClick() {
    if (!account_ || AccountId.isEmpty()) return false;
    if (!dm_.ServerAlive()) return false;
    std::vector<payment::TPaymentLine> lines;
    QString refusal;
    if (!Amounts(lines, &refusal)) {
        ShowError(BitBtnOk, refusal);
        return false;
    }
    if (lines.empty()) {
        ShowError(BitBtnOk, Lang(QStringLiteral("NoAmounts!!!")));
        FocusLater(EditLs->isEnabled() ? static_cast<QWidget*>(EditLs) : DateEdit1);
        return false;
    }
    // The checks of leaving the fields hold at OK too (Ctrl+Enter posts without leaving the field).
    checking_ = true;
    bool valid = DateEdit1Exit();
    for (const TAmountRow& r : rows_) {
        if (!valid) break;
        qint64 k = 0;
        payment::ParseAmount(r.Edit->text(), k);
        if (k != 0 && r.Service.Penalty) {
            qint64 penalty = 0;
            try {
                penalty = k > 0 ? payment::Kopecks(dm_.SumPeni(AccountId, QString())) : 0;
            } catch (const sql::Error& e) {
                ShowError(nullptr, e.Message());
                valid = false;
                break;
            }
            const payment::TPenaltyCheck check = payment::CheckPenaltyAmount(k, penalty);
            if (check == payment::TPenaltyCheck::Negative || check == payment::TPenaltyCheck::NoPenalty)
                valid = EditOneExit(r.Edit);
        }
    }
    checking_ = false;
    if (!valid || !payment::ConfirmDateAfterMonth(DateEdit1)) return false;

    payment::TPaymentRequest request;
    request.AccountId = AccountId;
    request.AccountCode = account_->AsString(QStringLiteral("code"));
    request.Division = Division;
    payment::CheckPaymentDate(DateEdit1->text(), request.Date);
    request.Time = tdt::TimeOf(tdt::Now());
    Place = FixedPlace > 0 ? FixedPlace : DBLookupComboBoxOrgPay->currentData().toInt();
    request.Place = Place;
    request.Lines = lines;

    payment::TPostResult result = payment::PostPayment(dm_, request, [this](const QString& key) { return Lang(key); });
    if (!result.Ok) {
        // Nothing was written: the amounts stay for another try.
        ShowError(nullptr, result.Error);
        return false;
    }
    LastPosting = result;
    ClearAmounts();
    FocusLater(EditLs->isEnabled() ? static_cast<QWidget*>(EditLs) : DateEdit1);
    ShowAccountCard(result.Total);
    if (Setting(kTicket) > 0) PrintReceipt();
    dm_.MarkChanged(QStringLiteral("pay"), result.PayIds.isEmpty() ? 0 : static_cast<int>(result.PayIds.last()));
    return true;
}

void TFormEnterPlat::PrintReceipt() {
    const QString report = Shell().Settings.value(kReport).toString();
    bool exists = false;
    try {
        exists = !report.isEmpty() && dm_.OkReport(report);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return;
    }
    if (!exists) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescReport")));
        return;
    }
    TExecute exec;
    exec.ObjectKind = QStringLiteral("report");
    exec.ObjectAlias = report;
    exec.Dialog = QStringLiteral("no");
    exec.KeyField = QStringLiteral("id");
    Windows().Open(QLatin1String(winname::kRunReport),
                   {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                    // The stored code: the typed one may lack its leading zeros.
                    {QStringLiteral("Account"), account_ ? account_->AsString(QStringLiteral("code")) : EditLs->text()},
                    {QStringLiteral("Extra"), payment::ReceiptExtra(LastPosting)},
                    {QStringLiteral("House"), account_ ? account_->AsString(QStringLiteral("addres")).toInt() : 0}});
}

// ---- buttons

void TFormEnterPlat::ShowDivision() {
    const QString caption = payment::DivisionCaption(Division, [this](int id) { return dm_.NameUSLUGA(id, false); });
    LabelDivision->setText(caption);
    BitBtnSubServ->setToolTip(Lang(QStringLiteral("ChangeDivPayment")) + QStringLiteral(": ") + caption);
}

void TFormEnterPlat::BitBtnSubServClick() {
    TFormPlatSetupDelete dialog(dm_, this);
    dialog.Execute(Division);
    ShowDivision();
}

void TFormEnterPlat::EditLSButtonClick() { payment::PickAccount(EditLs, objectName()); }

void TFormEnterPlat::BitBtnDetailsClick() {
    Shell().Settings.insert(kInfo, Setting(kInfo) != 0 ? 0 : 1);
    ShowAccountCard(0);
}

// ---- events

bool TFormEnterPlat::eventFilter(QObject* watched, QEvent* event) {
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
            if (w == EditLs && EditLs->isEnabled()) {
                if (!AccountId.isEmpty() && account_ &&
                    account_->AsString(QStringLiteral("code")) == TDMform::Ret_acc(EditLs->text().trimmed(), true)) {
                    // The account shown is the one typed: nothing to look up again.
                } else {
                    FindAccount(true);
                }
            } else if (w == DateEdit1) {
                DateEdit1Exit();
            } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->property("Tag").isValid()) {
                EditOneExit(edit);
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormEnterPlat::keyPressEvent(QKeyEvent* event) {
    lastKey_ = event->key();
    TWorkWindow::keyPressEvent(event);
}

void TFormEnterPlat::closeEvent(QCloseEvent* event) {
    if (EditLs->isEnabled()) {
        Shell().CurrentAccountCode = EditLs->text();
        if (FixedPlace <= 0 && DBLookupComboBoxOrgPay->currentIndex() >= 0)
            Shell().Settings.insert(kLastOrg, DBLookupComboBoxOrgPay->currentData().toInt());
        const QList<int> sizes = Splitter->sizes();
        if (!sizes.isEmpty()) Shell().Settings.insert(kPanelHeight, sizes.first());
    }
    TWorkWindow::closeEvent(event);
}

// ---- registration

void RegisterPaymentWindows(WindowFactory& factory, TDMform& dm) {
    auto open = std::make_shared<QPointer<TFormEnterPlat>>();
    factory.Register(QLatin1String(winname::kPayments), [&dm, open](const QVariantMap&) {
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        *open = new TFormEnterPlat(dm);
        return (*open)->Execute();
    });
}

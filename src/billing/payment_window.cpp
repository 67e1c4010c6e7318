// The payment posting window and its registration.
#include "billing/payment_window.h"

#include "billing/amount_fields.h"
#include "billing/choice_lists.h"
#include "billing/division_dialog.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/interface_items.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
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
// Both widths serve twice: BuildAmountRows lays the fields out with them and InitWindow derives
// the window's width from them.
constexpr int kLabelWidth = 155;
constexpr int kEditWidth = 90;
// Rows shown before the amounts scroll.
constexpr int kVisibleRows = 6;

const QString kTypeDate = QStringLiteral("pay.typedate");
// A value above 0 is the id of the one place this window posts to; the list of places is then
// hidden and kLastOrg is neither read nor written.
const QString kCash = QStringLiteral("pay.cash");
const QString kLastOrg = QStringLiteral("pay.lastorg");
const QString kPanelHeight = QStringLiteral("pay.panelheight");
const QString kTicket = QStringLiteral("pay.ticket");
const QString kReport = QStringLiteral("pay.report");
// Non-zero shows the per-service table in the card, 0 the summary. BitBtnDetailsClick flips it.
const QString kInfo = QStringLiteral("pay.info");

// A setting that is absent or holds no number reads as 0, so such a switch counts as off and such
// a place as not fixed. Text settings such as kReport must not be read through here.
int Setting(const QString& key) { return Shell().Setting(key).toInt(); }

using payment::FocusLater;

}  // namespace

// Only builds and connects the widgets; dates, places and amount rows come with Execute. dm_ is
// initialised from model_.Session(), so model_ has to stay declared before dm_ in the class.
TFormEnterPlat::TFormEnterPlat(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEnterPlat"), QStringLiteral("mvqplatenter.htm"), parent), model_(dm),
      dm_(model_.Session()) {
    setWindowTitle(Lang(QStringLiteral("MakePayment")));
    QStyle* st = style();

    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("PanelContents"));

    // ---- the top panel: account, date, place, division, details
    auto* top = new QWidget(contents);
    top->setObjectName(QStringLiteral("PanelTop"));
    accountLabel_ = new QLabel(Lang(QStringLiteral("PersAcc")), top);
    accountLabel_->setObjectName(QStringLiteral("LabelPersAcc"));
    accountCodeEdit_ = new QLineEdit(top);
    accountCodeEdit_->setObjectName(QStringLiteral("EditLs"));
    // The lookup pads the code to ten characters, so nothing longer can be typed.
    accountCodeEdit_->setMaxLength(10);
    accountCodeEdit_->setFixedWidth(100);
    accountLabel_->setBuddy(accountCodeEdit_);
    accountPickButton_ = new QToolButton(top);
    accountPickButton_->setObjectName(QStringLiteral("EditLsButton"));
    accountPickButton_->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    accountPickButton_->setToolTip(Lang(QStringLiteral("Find")));
    // Without a focus policy the button is skipped by Tab, and a click on it leaves the focus in
    // the field where it was.
    accountPickButton_->setFocusPolicy(Qt::NoFocus);
    dateLabel_ = new QLabel(Lang(QStringLiteral("Date")), top);
    dateLabel_->setObjectName(QStringLiteral("LabelDate"));
    dateEdit_ = new QLineEdit(top);
    dateEdit_->setObjectName(QStringLiteral("DateEdit1"));
    // In this mask a digit is permitted but not required, so the field can be left half filled; an
    // untouched one reads as "..". The mask therefore does not replace the check in DateEdit1Exit.
    dateEdit_->setInputMask(QStringLiteral("00.00.0000;_"));
    dateEdit_->setFixedWidth(90);
    placeLabel_ = new QLabel(Lang(QStringLiteral("PlacePay")), top);
    placeLabel_->setObjectName(QStringLiteral("LabelPlaceDay"));
    placeCombo_ = new QComboBox(top);
    placeCombo_->setObjectName(QStringLiteral("DBLookupComboBoxOrgPay"));
    placeCombo_->setMinimumWidth(180);
    divisionButton_ = new QToolButton(top);
    divisionButton_->setObjectName(QStringLiteral("BitBtnSubServ"));
    divisionButton_->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    divisionButton_->setToolTip(Lang(QStringLiteral("ChangeDivPayment")));
    divisionLabel_ = new QLabel(top);
    divisionLabel_->setObjectName(QStringLiteral("LabelDivision"));
    detailsButton_ = new QToolButton(top);
    detailsButton_->setObjectName(QStringLiteral("BitBtnDetails"));

    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 6, 5, 6);
    topLayout->addWidget(accountLabel_);
    topLayout->addWidget(accountCodeEdit_);
    topLayout->addWidget(accountPickButton_);
    topLayout->addSpacing(12);
    topLayout->addWidget(dateLabel_);
    topLayout->addWidget(dateEdit_);
    topLayout->addSpacing(12);
    topLayout->addWidget(placeLabel_);
    topLayout->addWidget(placeCombo_);
    topLayout->addSpacing(12);
    topLayout->addWidget(divisionButton_);
    topLayout->addWidget(divisionLabel_, 1);
    topLayout->addWidget(detailsButton_);

    // ---- the card over the amounts, the boundary movable
    topPanel_ = payment::NewCardPanel(this, summaryView_);
    amountsArea_ = payment::NewAmountsArea(this, amountsPanel_);

    splitter_ = new QSplitter(Qt::Vertical, contents);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    // Neither part can be dragged shut, so the card height stored on closing is that of a visible
    // card.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(topPanel_);
    splitter_->addWidget(amountsArea_);
    // Extra height of the window goes to the card; the amounts keep theirs.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);

    okButton_ = new QPushButton(Lang(QStringLiteral("Ok")), contents);
    okButton_->setObjectName(QStringLiteral("BitBtnOk"));
    cancelButton_ = new QPushButton(Lang(QStringLiteral("Cancel")), contents);
    cancelButton_->setObjectName(QStringLiteral("BitBtnEsc"));
    // Stays off until FindAccount has found an account to post to.
    okButton_->setEnabled(false);
    SetDefaultButton(okButton_);
    watch_.Watch(this, cancelButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(top);
    layout->addWidget(splitter_, 1);
    auto* buttonsHost = new QWidget(contents);
    buttonsHost->setLayout(buttons);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(buttonsHost);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(contents);
    ScrollContents();

    // Runs on each change of the text, whether typed or set by code, and stays silent about an
    // unknown code, since a half-typed one is normally not found. Connected last because
    // FindAccount uses the card, the division label and the OK button.
    connect(accountCodeEdit_, &QLineEdit::textChanged, this, [this] { FindAccount(false); });
    connect(accountPickButton_, &QToolButton::clicked, this, &TFormEnterPlat::EditLSButtonClick);
    connect(divisionButton_, &QToolButton::clicked, this, &TFormEnterPlat::BitBtnSubServClick);
    connect(detailsButton_, &QToolButton::clicked, this, &TFormEnterPlat::BitBtnDetailsClick);
    connect(okButton_, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &TFormEnterPlat::CloseWindow);
}

TFormEnterPlat::~TFormEnterPlat() = default;

QString TFormEnterPlat::Lang(const QString& key) const { return ::Lang(key); }

bool TFormEnterPlat::Execute() {
    // Read before InitWindow, which decides by it whether to fill and show the list of places.
    FixedPlace = Setting(kCash);
    model_.SetDivision({});
    InitWindow();
    accountCodeEdit_->setText(dm_.Shell().CurrentAccount().Code);
    // Setting a text equal to the one already there emits no textChanged. With no current account
    // the field of a new window stays empty and unsignalled, so the lookup is called directly to
    // bring the card, the division and OK to their empty state.
    if (accountCodeEdit_->text().isEmpty()) FindAccount(false);
    ShowInMain();
    if (accountCodeEdit_->isEnabled()) FocusLater(accountCodeEdit_);
    return true;
}

void TFormEnterPlat::InitWindow() {
    // The setting chooses between a date made from the working month's date and today's date; the
    // user can still change either.
    dateEdit_->setText(Setting(kTypeDate) != 0 ? TLookups::RetDate(dm_.Month().WorkDate) : DateToStr(tdt::Today()));
    const bool fixed = FixedPlace > 0;
    placeCombo_->clear();
    if (!fixed) {
        const ModelResult<TChoices> places = model_.Places();
        if (ShowResult(nullptr, places))
            for (const TChoice& place : places.Value()) placeCombo_->addItem(place.Name, place.Id);
        // The drop-down shows between 1 and 20 entries: 35 places show 20 and scroll, and an empty
        // list still gets the minimum of 1.
        placeCombo_->setMaxVisibleItems(std::min(20, std::max(1, placeCombo_->count())));
        // findData gives -1 when the place used last is no longer offered. The first place is then
        // chosen, or none when the list is empty.
        const int last = placeCombo_->findData(Setting(kLastOrg));
        placeCombo_->setCurrentIndex(last >= 0 ? last : (placeCombo_->count() > 0 ? 0 : -1));
    }
    placeCombo_->setVisible(!fixed);
    placeLabel_->setVisible(!fixed);

    // The rows come before the sizes below, which are worked out from the amounts area.
    BuildAmountRows();
    // The icon marks that OK will print a receipt too; the condition must stay the same as the one
    // in BitBtnOkClick.
    okButton_->setIcon(Setting(kTicket) > 0 ? style()->standardIcon(QStyle::SP_DialogSaveButton) : QIcon());
    ShowDivision();

    const int cardHeight = payment::CardHeight(Setting(kPanelHeight));
    const int amountsHeight = amountsArea_->maximumHeight();
    splitter_->setSizes({cardHeight, amountsHeight});
    // The width needed is 20 + 3 * (155 + 90 + 30) + 30 = 875; a window that is already wider
    // keeps its width.
    resize(std::max(width(), 20 + kColumns * (kLabelWidth + kEditWidth + 30) + 30), cardHeight + amountsHeight + 110);
}

void TFormEnterPlat::BuildAmountRows() {
    const ModelResult<std::vector<payment::TPayService>> services = model_.PayServices();
    ShowResult(nullptr, services);  // without them, no amount rows
    // The call fills rows_, which the amount methods below walk through, and returns the widget
    // after which OK and Cancel follow in the Tab order.
    QWidget* last = payment::BuildAmountRows(amountsArea_, amountsPanel_, services.ValueOr(),
                                             {kColumns, kLabelWidth, kEditWidth, kVisibleRows}, rows_,
                                             placeCombo_);
    QWidget::setTabOrder(last, okButton_);
    QWidget::setTabOrder(okButton_, cancelButton_);
}

QLineEdit* TFormEnterPlat::AmountEdit(int serviceId) const { return payment::AmountEditOf(rows_, serviceId); }

void TFormEnterPlat::SetAmount(int serviceId, const QString& text) {
    // A service without an amount row has no field, and the text is then dropped silently.
    if (QLineEdit* e = AmountEdit(serviceId)) e->setText(text);
}

// Collects the rows with a non-zero amount in row order: fields "0.00", "100.50" and "" give one
// line of 100.50. It stops at the first text that is no amount, so after false the lines may hold
// the rows before it and must not be used. The refusal text is optional.
bool TFormEnterPlat::Amounts(std::vector<payment::TPaymentLine>& lines, QString* refusal) const {
    lines.clear();
    for (const TAmountRow& r : rows_) {
        Money k;
        if (!payment::ParseAmount(r.Edit()->text(), k)) {
            if (refusal) *refusal = payment::AmountRefusal(r.Service.Name, r.Edit()->text(), Lang(QStringLiteral("WrongAmount!!!")));
            return false;
        }
        // Negative amounts are kept, as only zero is skipped. IdKkm keeps its default 0, which
        // marks a payment without a fiscal receipt.
        if (!k.IsZero()) lines.push_back({r.Service.Id, r.Service.Name, k});
    }
    return true;
}

void TFormEnterPlat::ClearAmounts() {
    // The text parses as zero, so a cleared row adds no line to the next posting.
    for (const TAmountRow& r : rows_) r.Edit()->setText(QStringLiteral("0.00"));
}

// ---- the account

void TFormEnterPlat::FindAccount(bool showNotFound) {
    const QString typed = accountCodeEdit_->text();
    // The lookup forgets the previous account and clears the division whatever its outcome, which
    // is why the division is redrawn before the result is looked at.
    const ModelResult<bool> found = model_.FindAccount(typed);
    ShowDivision();
    okButton_->setEnabled(found.Value());
    if (found.Value()) {
        // A zero sum means nothing was just posted, so the charges are computed anew for this
        // account.
        ShowAccountCard(Money());
        return;
    }
    summaryView_->clear();
    // A lookup that failed is kept apart from a code that does not exist: the failure is reported
    // even while typing, the unknown code only when showNotFound asks for it.
    if (!ShowResult(accountCodeEdit_, found)) {
        FocusLater(accountCodeEdit_);
        return;
    }
    if (showNotFound) {
        ShowError(accountCodeEdit_, QStringLiteral("\"") + typed + QStringLiteral("\" ") + Lang(QStringLiteral("PersAccNotFount!!!")));
        FocusLater(accountCodeEdit_);
    }
}

// Draws the card of the account found and does nothing without one. A zero postedSum has the model
// compute the month's charges first; a non-zero one reuses the charges read last and adds the
// posted sum to the card.
void TFormEnterPlat::ShowAccountCard(Money postedSum) {
    if (!model_.Account().Found()) return;
    const bool details = Setting(kInfo) != 0;
    // Charges that cannot be computed are said; the card shows none.
    const payment::TPaymentModel::TCardText card = model_.CardText(details, postedSum);
    ShowResult(nullptr, card.Charges);
    detailsButton_->setIcon(style()->standardIcon(details ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    detailsButton_->setToolTip(Lang(details ? QStringLiteral("Expand") : QStringLiteral("Turn")));
    // When the card cannot be read, the view keeps the text it had.
    if (ShowResult(nullptr, card.Html)) payment::ShowCardText(summaryView_, card.Html.Value());
}

// ---- checks on leaving a field

bool TFormEnterPlat::DateEdit1Exit() { return payment::CheckDateField(dm_.Month().WorkDate, dateEdit_, Lang(QStringLiteral("WrongDate!!!"))); }

bool TFormEnterPlat::EditOneExit(QLineEdit* edit) {
    Money amount;
    // An empty field is accepted as 0 and is rewritten below as a formatted zero.
    if (!payment::ParseAmount(edit->text(), amount)) {
        ShowError(edit, Lang(QStringLiteral("WrongAmount!!!")));
        FocusLater(edit);
        return false;
    }
    // Amounts parses this text again at OK, so the grouped form has to remain one that ParseAmount
    // accepts.
    edit->setText(amount.GroupedText());
    // Here only the field is at hand, so a penalty service is recognised by the hint stored on it;
    // BitBtnOkClick has the row and tests Service.Penalty. Zero needs no check, as it is not
    // posted.
    if (edit->property("Hint").toString() != payment::kPenaltyHint || amount.IsZero()) return true;
    return PenaltyAmountStands(edit, amount, false);
}

// Tells whether an amount on a penalty service may stay. With a penalty of 50.00 on the account,
// 60.00 brings a warning and stands, while -1.00 is refused. With no penalty, a positive amount is
// refused. atOk means the check comes from OK, perhaps with the field never left.
bool TFormEnterPlat::PenaltyAmountStands(QLineEdit* edit, Money amount, bool atOk) {
    const ModelResult<payment::TPaymentModel::TPenaltyVerdict> verdict = model_.CheckPenalty(amount);
    // A penalty that cannot be read counts as a refusal, so nothing is posted unchecked.
    if (!ShowResult(nullptr, verdict)) return false;
    const Money penalty = verdict->Penalty;
    switch (verdict->Check) {
        case payment::TPenaltyCheck::Ok: return true;
        case payment::TPenaltyCheck::Negative:
            // At OK the field may still hold the raw typed text, because EditOneExit formats it
            // only on leaving; it is brought to the same form before the message.
            if (atOk) edit->setText(amount.GroupedText());
            ShowError(edit, QStringLiteral("Сумма \"Оплачено пени\" не может быть <0"));
            FocusLater(edit);
            return false;
        case payment::TPenaltyCheck::NoPenalty:
            if (atOk) edit->setText(amount.GroupedText());
            ShowError(edit, QStringLiteral("На данном лицевом пеня отсутствует"));
            FocusLater(edit);
            return false;
        case payment::TPenaltyCheck::AbovePenalty:
            // Said when the field is left; at OK the amount stands without a second word.
            if (!atOk)
                ShowWarning(edit, QStringLiteral("Введенная Вами сумма ") + amount.DecimalText() + u'\r' +
                                  QStringLiteral("больше, чем сумма пени = ") + penalty.DecimalText());
            return true;
    }
    // Each listed value returns above; this satisfies the compiler, for which an enum may hold
    // other values.
    return true;
}

// ---- posting

bool TFormEnterPlat::BitBtnOkClick() {
    if (!model_.Account().Found()) return false;
    // Asked before any check or message, so a lost connection is noticed while the amounts are
    // still in their fields.
    if (!dm_.ServerAlive()) return false;
    std::vector<payment::TPaymentLine> lines;
    QString refusal;
    if (!Amounts(lines, &refusal)) {
        ShowError(okButton_, refusal);
        return false;
    }
    if (lines.empty()) {
        ShowError(okButton_, Lang(QStringLiteral("NoAmounts!!!")));
        // The account field may be disabled and cannot take the focus then; the date field stands
        // in for it.
        FocusLater(accountCodeEdit_->isEnabled() ? static_cast<QWidget*>(accountCodeEdit_) : dateEdit_);
        return false;
    }
    // The checks of leaving the fields hold at OK too (Ctrl+Enter posts without leaving the field).
    watch_.Checking = true;
    bool valid = DateEdit1Exit();
    for (const TAmountRow& r : rows_) {
        // The loop breaks instead of returning so that watch_.Checking is reset below however the
        // checks end. The first refusal ends them, so the user gets one message at a time.
        if (!valid) break;
        Money k;
        // The result can be ignored: Amounts has already parsed each of these texts successfully.
        payment::ParseAmount(r.Edit()->text(), k);
        if (!k.IsZero() && r.Service.Penalty) valid = PenaltyAmountStands(r.Edit(), k, true);
    }
    watch_.Checking = false;
    // The question about a date after the working month comes only once the other checks have
    // passed; answering no posts nothing and keeps the amounts.
    if (!valid || !payment::ConfirmDateAfterMonth(dm_.Month().WorkDate, dateEdit_)) return false;

    Place = FixedPlace > 0 ? FixedPlace : placeCombo_->currentData().toInt();
    const payment::TPostResult result =
        model_.Post(dateEdit_->text(), Place, lines, [this](const QString& key) { return Lang(key); });
    // Nothing was written: the amounts stay for another try.
    if (!ShowResult(nullptr, result)) return false;
    // Cleared once the posting is committed, so pressing OK again finds no amounts instead of
    // posting the same payment twice.
    ClearAmounts();
    FocusLater(accountCodeEdit_->isEnabled() ? static_cast<QWidget*>(accountCodeEdit_) : dateEdit_);
    ShowAccountCard(result->Total);
    // Printing follows the commit: a receipt that cannot be printed leaves the payment posted.
    if (Setting(kTicket) > 0) PrintReceipt();
    // Reports the id of the last row written, or 0 when there is none; a payment over several
    // services is announced once.
    dm_.MarkChanged(QStringLiteral("pay"), result->PayIds.isEmpty() ? 0 : static_cast<int>(result->PayIds.last()));
    return true;
}

void TFormEnterPlat::PrintReceipt() {
    // Read from the shell directly because the report is named by text, which Setting would turn
    // into a number.
    const QString report = dm_.Shell().Setting(kReport).toString();
    const ModelResult<bool> exists = model_.ReportExists(report);
    if (!ShowResult(nullptr, exists)) return;
    if (!exists.Value()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescReport")));
        return;
    }
    TExecute exec;
    exec.ObjectKind = QStringLiteral("report");
    exec.ObjectAlias = report;
    exec.Dialog = QStringLiteral("no");
    exec.KeyField = QStringLiteral("id");
    // The receipt comes from the model's last posting and not from the fields, which ClearAmounts
    // has already reset.
    Windows().Open(QLatin1String(winname::kRunReport),
                   {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                    // The stored code: the typed one may lack its leading zeros.
                    {QStringLiteral("Account"), model_.Account().Found() ? model_.Account().Code() : accountCodeEdit_->text()},
                    {QStringLiteral("Receipt"), QVariant::fromValue(model_.LastPosting().Receipt)},
                    {QStringLiteral("House"), model_.Account().House()}});
}

// ---- buttons

void TFormEnterPlat::ShowDivision() {
    // The division is stored as service ids, and the lambda supplies a name for each id the
    // caption needs. Call this after each change of the model's division, or the label and the
    // tooltip go stale.
    const QString caption = payment::DivisionCaption(model_.Division(), [this](int id) { return TLookups(dm_).NameUSLUGA(id, false); });
    divisionLabel_->setText(caption);
    divisionButton_->setToolTip(Lang(QStringLiteral("ChangeDivPayment")) + QStringLiteral(": ") + caption);
}

void TFormEnterPlat::BitBtnSubServClick() {
    TFormPlatSetupDelete dialog(dm_, this);
    QString division = model_.Division();
    // The text goes in as the starting choice and is stored as it comes out, so a dialog that
    // leaves it alone changes nothing. The choice lasts until the next account lookup, which
    // clears it.
    dialog.Execute(division);
    model_.SetDivision(division);
    ShowDivision();
}

// A code written into the field by the picker is looked up through textChanged, like a typed one.
void TFormEnterPlat::EditLSButtonClick() { payment::PickAccount(accountCodeEdit_, objectName()); }

void TFormEnterPlat::BitBtnDetailsClick() {
    dm_.Shell().SetSetting(kInfo, Setting(kInfo) != 0 ? 0 : 1);
    // Redrawn with a zero sum, so the note of what was just posted disappears and the charges are
    // computed again.
    ShowAccountCard(Money());
}

// ---- events

bool TFormEnterPlat::eventFilter(QObject* watched, QEvent* event) {
    // Keys taken here go no further. Leaving a field is only observed: the event still reaches the
    // widget and the focus moves on, so a failed check brings it back with FocusLater.
    if (watch_.KeyTaken(watched, event)) return true;
    if (QWidget* w = watch_.FieldLeft(watched, event)) {
        if (w == accountCodeEdit_ && accountCodeEdit_->isEnabled()) {
            // The account shown is the one typed: nothing to look up again.
            if (!model_.Account().IsTyped(accountCodeEdit_->text())) FindAccount(true);
        } else if (w == dateEdit_) {
            DateEdit1Exit();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->property("Tag").isValid()) {
            // The Tag property tells the amount fields from other line edits.
            EditOneExit(edit);
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormEnterPlat::keyPressEvent(QKeyEvent* event) {
    watch_.LastKey = event->key();
    TWorkWindow::keyPressEvent(event);
}

void TFormEnterPlat::closeEvent(QCloseEvent* event) {
    // The account code, the place and the card height are remembered only while the account field
    // is enabled.
    if (accountCodeEdit_->isEnabled()) {
        dm_.Shell().SetCurrentAccountCode(accountCodeEdit_->text());
        // A fixed place is not stored, so the last place chosen from the list survives for when
        // the list is shown again.
        if (FixedPlace <= 0 && placeCombo_->currentIndex() >= 0)
            dm_.Shell().SetSetting(kLastOrg, placeCombo_->currentData().toInt());
        const QList<int> sizes = splitter_->sizes();
        // The first size belongs to the card, which was added to the splitter first; InitWindow
        // reads it back.
        if (!sizes.isEmpty()) dm_.Shell().SetSetting(kPanelHeight, sizes.first());
    }
    TWorkWindow::closeEvent(event);
}

// ---- registration

void RegisterPaymentWindows(WindowFactory& factory, TDMform& dm) {
    // Shared by the copies of the callback, so they all see the same window. The QPointer becomes
    // null when the window is destroyed, and the next opening creates a new one. An open window is
    // only brought up, without Execute, so its typed amounts remain. dm is held by reference and
    // must outlive the registration.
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

// ---- reads and typing, for tests

QString TFormEnterPlat::AccountCode() const { return accountCodeEdit_->text(); }
// Triggers the silent lookup through textChanged, unless the field already holds this text.
void TFormEnterPlat::TypeAccountCode(const QString& code) { accountCodeEdit_->setText(code); }
void TFormEnterPlat::TypeDate(const QString& date) { dateEdit_->setText(date); }
QString TFormEnterPlat::SummaryText() const { return summaryView_->toPlainText(); }
bool TFormEnterPlat::OkEnabled() const { return okButton_->isEnabled(); }
// Asks about visibility relative to this window, so the answer holds even while the window itself
// is not on screen.
bool TFormEnterPlat::PlaceShown() const { return placeCombo_->isVisibleTo(this); }
QString TFormEnterPlat::PlaceText() const { return placeCombo_->currentText(); }
// A name not in the list gives index -1, which leaves no place chosen.
void TFormEnterPlat::ChoosePlace(const QString& name) { placeCombo_->setCurrentIndex(placeCombo_->findText(name)); }
QString TFormEnterPlat::DivisionText() const { return divisionLabel_->text(); }
// The scroll bar has a range above 0 only when the rows are taller than the visible area, so the
// layout must have been done before asking.
bool TFormEnterPlat::AmountsScroll() const { return amountsArea_->verticalScrollBar()->maximum() > 0; }

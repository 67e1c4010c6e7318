/*
 * Shows the accounts with their opening balances, in total and per service, and lets the user
 * correct them or have them calculated. Execute reads the services first, since the fields and the
 * grid columns are both built from them, and then opens the list. A change of the current row
 * fills the fields through ShowCurrentOpening; SaveOpening takes them back, writes them and reads
 * the list again. Amounts keep their stored sign in the list and pass through factor_ on the way
 * to the screen and back. While Calculate runs, running_ holds off saving, refilling, marked rows
 * and closing.
 */
#include "billing/balance_start_window.h"

#include "billing/account_list.h"
#include "billing/payment_model.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The amount of a row's per-service text for service N (shown times the factor).
Money ListServiceAmount(const sql::Dataset& rows, int row, int services, int serviceId) {
    return ServiceOpeningOf(rows.AsStringAt(row, services), serviceId);
}

// An amount as stored (or as shown) for the display factor: the same for +1, negated for -1.
Money Factored(Money amount, int factor) { return factor < 0 ? -amount : amount; }

}  // namespace

// Ties a service to its two widgets. The widgets belong to fieldsPanel_, so copying or dropping a
// row deletes nothing.
struct TFormBalanceStart::TServiceRow {
    TSaldoByService Service;
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
};

// The member hides the global function of the same name, so the "::" is what keeps this from
// calling itself.
QString TFormBalanceStart::Lang(const QString& key) const { return ::Lang(key); }

// Lays out the window and connects its signals, but reads no data: the service fields, the columns
// and the list's query wait for Execute. dm_ is bound through calculation_, so calculation_ has to
// be declared before it in the class.
TFormBalanceStart::TFormBalanceStart(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormBalanceStart"), QStringLiteral("mvqbalancestart.htm"), parent), calculation_(dm),
      dm_(calculation_.Session()) {
    setWindowTitle(Lang(QStringLiteral("BalanceStart")));
    List = new TAccountList(dm_, this);
    ToolButtonRun = new QToolButton(List->Tools());
    ToolButtonRun->setText(Lang(QStringLiteral("Calculation")));
    ToolButtonRun->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ToolButtonRun->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    List->Tools()->addSeparator();
    List->Tools()->addWidget(ToolButtonRun);

    auto* right = new QWidget(this);
    right->setFixedWidth(320);
    EditDate = new QLineEdit(right);
    EditDate->setReadOnly(true);
    EditDate->setFixedWidth(100);
    cbMode = new QComboBox(right);
    cbMode->addItems({QStringLiteral("\"-\" Долг за абонентом, \"+\" переплата"),
                      QStringLiteral("\"+\" Долг за абонентом, \"-\" переплата")});
    LabelBalance = BiggerLabel(Lang(QStringLiteral("Balance")), right);
    LabelTotal = new QLabel(Lang(QStringLiteral("Total")), right);
    JvCalcEditAll = AmountEdit(right);
    JvCalcEditAll->setToolTip(Lang(QStringLiteral("BalanceAll")));
    LabelIncluding = new QLabel(Lang(QStringLiteral("IncludingServices:")), right);
    fieldsPanel_ = new QWidget(right);
    BitBtnOk = new QPushButton(CapOk, right);
    BitBtnEsc = new QPushButton(Lang(QStringLiteral("Close")), right);
    PanelOnlyRead = new QFrame(right);
    PanelOnlyRead->setFrameShape(QFrame::StyledPanel);
    PanelOnlyRead->setStyleSheet(QStringLiteral("QFrame { background: #FFFFE1; }"));
    {
        auto* h = new QHBoxLayout(PanelOnlyRead);
        auto* l = BiggerLabel(Lang(QStringLiteral("OnlyRead")), PanelOnlyRead);
        l->setStyleSheet(QStringLiteral("color: #C00000;"));
        l->setWordWrap(true);
        h->addWidget(l);
    }
    {
        auto* v = new QVBoxLayout(right);
        auto* date = new QHBoxLayout;
        date->addWidget(new QLabel(Lang(QStringLiteral("Date")), right));
        date->addWidget(EditDate);
        date->addStretch(1);
        v->addLayout(date);
        v->addWidget(cbMode);
        v->addSpacing(8);
        v->addWidget(LabelBalance);
        auto* total = new QHBoxLayout;
        total->addWidget(LabelTotal);
        total->addStretch(1);
        total->addWidget(JvCalcEditAll);
        v->addLayout(total);
        v->addWidget(LabelIncluding);
        v->addWidget(fieldsPanel_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(BitBtnOk);
        buttons->addWidget(BitBtnEsc);
        v->addLayout(buttons);
        v->addWidget(PanelOnlyRead);
        v->addStretch(1);
    }
    auto* status = new QFrame(this);
    status->setFrameShape(QFrame::StyledPanel);
    StatusCount = new QLabel(status);
    StatusPane = new QLabel(status);
    Progress = new QProgressBar(status);
    Progress->setMaximumWidth(240);
    Progress->setTextVisible(false);
    Progress->reset();
    {
        auto* h = new QHBoxLayout(status);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(StatusCount);
        h->addWidget(StatusPane, 1);
        h->addWidget(Progress);
    }
    auto* body = new QHBoxLayout;
    body->addWidget(List, 1);
    body->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(body, 1);
    layout->addWidget(status);
    SetDefaultButton(BitBtnOk);

    connect(List, &TAccountList::CurrentChanged, this, [this] { ShowCurrentOpening(); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { SaveOpening(); });
    connect(BitBtnEsc, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // activated is sent for a choice by the user, not for setCurrentIndex, so the initial mode set
    // in Execute does not come back as a change.
    connect(cbMode, &QComboBox::activated, this, [this](int mode) { ModeChange(mode); });
    // One button starts and stops the run. During a run a click just raises cancel_, which the
    // progress callback reports to the calculation at its next step.
    connect(ToolButtonRun, &QToolButton::clicked, this, [this] {
        if (running_) cancel_ = true;
        else Calculate();
    });
}

TFormBalanceStart::~TFormBalanceStart() = default;

// Adds up the column widths of BuildOpeningGrid, 40 pixels of allowance and the 320 of the right
// side, so the numbers here must follow that method. Three services give 466 + 60 * 4 + 360 =
// 1066; five use the narrower columns, 466 + 55 * 6 + 360 = 1156. Before Execute there are no
// services and only the total's column is counted.
QSize TFormBalanceStart::sizeHint() const {
    int grid = 16 + 100 + 150 + 150 + 50;
    const int amount = services_.size() > 4 ? 55 : 60;
    grid += amount * (1 + static_cast<int>(services_.size()));
    return {std::min(grid + 40 + 320, 1600), 600};
}

void TFormBalanceStart::Execute() {
    dm_.Shell().SetHelpTopic(HelpTopic());
    EditDate->setText(DateTimeToKey(2, QStringLiteral("-"), dm_.Month().WorkDate).left(10));
    // Any setting other than 1, a missing one included, means mode 0.
    const int mode = dm_.Shell().Setting(QStringLiteral("setup.balance_mode")).toInt() == 1 ? 1 : 0;
    cbMode->setCurrentIndex(mode);
    factor_ = BalanceFactor(mode);
    // Decided once, on opening, for the working period. SaveOpening and Calculate test it again,
    // and Calculate restores the OK button from it.
    editable_ = OpeningEditable(dm_, WorkPeriod(dm_.Month().WorkDate));
    BitBtnOk->setEnabled(editable_);
    ToolButtonRun->setEnabled(editable_);
    PanelOnlyRead->setVisible(!editable_);
    ModelResult<std::vector<TSaldoByService>> services = ReadOpeningServices(dm_);
    ShowResult(nullptr, services);
    // If the services cannot be read, the error has been shown and the window goes on with the
    // total alone.
    services_ = services.Ok() ? std::move(services.Value()) : std::vector<TSaldoByService>{};
    BuildServiceFields();
    // The list calls this for its text with the sort order it wants; services_ is read at that
    // moment, so it must be filled by then.
    List->Query = [this](const QString& order) { return sql::Statement{OpeningListLines(services_, order), {}}; };
    BuildOpeningGrid();
    List->Open();
    ShowResult(nullptr, EnsureOpeningTable(dm_));
    ShowInMain();
    List->FocusGrid();
}

// Meant to run once per window: the panel takes a single layout, and rows_ is only added to.
void TFormBalanceStart::BuildServiceFields() {
    auto* grid = new QGridLayout(fieldsPanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const TSaldoByService& s : services_) {
        TServiceRow row{s, new QLabel(s.Name, fieldsPanel_), AmountEdit(fieldsPanel_)};
        // Names count from 0, so the first service has "Label_10" and "Edit0", the second
        // "Label_11" and "Edit1".
        row.Label->setObjectName(QStringLiteral("Label_1%1").arg(i));
        row.Label->setWordWrap(true);
        row.Edit->setObjectName(QStringLiteral("Edit%1").arg(i));
        row.Edit->setProperty("ServiceId", s.Id);
        grid->addWidget(row.Label, i, 0);
        grid->addWidget(row.Edit, i, 1);
        rows_.push_back(row);
        ++i;
    }
    LabelIncluding->setVisible(!services_.empty());
    // Tab order: the total, the services in their order, OK.
    QWidget* previous = JvCalcEditAll;
    for (const TServiceRow& r : rows_) {
        setTabOrder(previous, r.Edit);
        previous = r.Edit;
    }
    // Without services the total leads straight to OK.
    setTabOrder(previous, BitBtnOk);
}

void TFormBalanceStart::BuildOpeningGrid() {
    // Turns a field name and a formatter into a cell function. The field's index is looked up in
    // the dataset at hand for each cell, so the order of the query's columns does not matter.
    auto text = [](const char* field, std::function<QString(const sql::Dataset&, int, int)> f) {
        return [field = QString::fromLatin1(field), f](const sql::Dataset& rows, int row) {
            return f(rows, row, rows.FieldIndex(field));
        };
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const int amountWidth = services_.size() > 4 ? 55 : 60;
    std::vector<TAccountColumn> columns;
    // The order of the columns matters beyond the display: SaveOpening takes the address from
    // column 3 and the flat from column 4, counted from this empty column as 0. The service
    // columns follow the balance, from 6 on.
    columns.push_back({QString(), 16, false, -1, Qt::AlignCenter, nullptr, nullptr});
    columns.push_back({Lang(AccountSortKeys()[0].CaptionKey), 100, true, 0, Qt::AlignLeft | Qt::AlignVCenter,
                       text("code", [](const sql::Dataset& r, int row, int i) { return AccountCodeText(r.AsStringAt(row, i)); }),
                       nullptr});
    columns.push_back({Lang(QStringLiteral("Name")), 150, true, 1, Qt::AlignLeft | Qt::AlignVCenter,
                       text("last_name", [](const sql::Dataset& r, int row, int i) { return r.AsStringAt(row, i); }), nullptr});
    columns.push_back({Lang(QStringLiteral("Address")), 150, true, 2, Qt::AlignLeft | Qt::AlignVCenter,
                       [](const sql::Dataset& r, int row) {
                           return AccountAddressText(r.AsStringAt(row, r.FieldIndex(QStringLiteral("street"))),
                                                     r.AsIntegerAt(row, r.FieldIndex(QStringLiteral("home"))),
                                                     r.AsStringAt(row, r.FieldIndex(QStringLiteral("home_alpha"))));
                       },
                       nullptr});
    columns.push_back({Lang(QStringLiteral("FlatShort")), 50, false, -1, Qt::AlignCenter,
                       [](const sql::Dataset& r, int row) {
                           return AccountFlatText(r.AsIntegerAt(row, r.FieldIndex(QStringLiteral("flat"))),
                                                  r.AsStringAt(row, r.FieldIndex(QStringLiteral("flat_alpha"))));
                       },
                       nullptr});
    // The cell functions of the amounts read factor_ when a cell is drawn, which is why ModeChange
    // can turn the signs with a repaint and no new query.
    columns.push_back({Lang(QStringLiteral("Balance")), amountWidth, false, -1, right,
                       [this](const sql::Dataset& r, int row) {
                           return AccountAmountText(Factored(MoneyAt(r, row, r.FieldIndex(QStringLiteral("bsSum"))), factor_));
                       },
                       nullptr});
    // The id is captured by value, because the functions outlive the loop's reference.
    for (const TSaldoByService& s : services_)
        columns.push_back({s.NameShort, amountWidth, false, -1, right,
                           [this, id = s.Id](const sql::Dataset& r, int row) {
                               return AccountAmountText(
                                   Factored(ListServiceAmount(r, row, r.FieldIndex(QStringLiteral("bsServices")), id), factor_));
                           },
                           nullptr});
    List->SetColumns(std::move(columns));
    connect(List->Model(), &QAbstractItemModel::modelReset, this, [this] {
        StatusCount->setText(CapNumberRecords + QStringLiteral(": ") + QString::number(List->RowCount()));
    });
}

QString TFormBalanceStart::TotalText() const { return JvCalcEditAll->text(); }
void TFormBalanceStart::SetTotalText(const QString& text) { JvCalcEditAll->setText(text); }
bool TFormBalanceStart::OkEnabled() const { return BitBtnOk->isEnabled(); }
bool TFormBalanceStart::CalculationEnabled() const { return ToolButtonRun->isEnabled(); }
// isVisible would also be false while the window itself is not shown; isHidden tells about the
// panel's own state.
bool TFormBalanceStart::ReadOnlyShown() const { return !PanelOnlyRead->isHidden(); }

// Null for a service that has no field in this window.
QLineEdit* TFormBalanceStart::ServiceEdit(int serviceId) const {
    for (const TServiceRow& r : rows_)
        if (r.Service.Id == serviceId) return r.Edit;
    return nullptr;
}

// Fills the date, the total and the service fields from the list's current row, replacing whatever
// was typed there. Nothing happens during a run; Calculate clears running_ before it opens the
// list again, so the fields can follow then.
void TFormBalanceStart::ShowCurrentOpening() {
    if (running_) return;
    StatusCount->setText(CapNumberRecords + QStringLiteral(": ") + QString::number(List->RowCount()));
    // A row without an opening entry shows the working date: a new entry is made with it.
    const double date = List->CurrentRow() >= 0 && !List->Current(QStringLiteral("bsId")).isEmpty()
                            ? List->Rows()->AsDateTimeAt(List->CurrentRow(), List->Rows()->FieldIndex(QStringLiteral("bsDate")))
                            : 0;
    // A date of 0 stands for no entry here and gives way to the working date. SaveOpening later
    // takes the date from this text.
    EditDate->setText(DateTimeToKey(2, QStringLiteral("-"), date != 0 ? date : dm_.Month().WorkDate).left(10));
    // With a negative factor_ a stored -150.00 is shown as 150.00, and SaveOpening turns it back
    // the same way.
    const Money total = Factored(List->CurrentMoney(QStringLiteral("bsSum")), factor_);
    JvCalcEditAll->setText(total.GroupedText());
    const QString stored = List->Current(QStringLiteral("bsServices"));
    const QString accountServices = List->Current(QStringLiteral("services"));
    for (const TServiceRow& r : rows_) {
        const Money amount = Factored(ServiceOpeningOf(stored, r.Service.Id), factor_);
        r.Edit->setText(amount.GroupedText());
        // A field is open when the account has the service or when an amount is already stored for
        // it, so a balance left on a service the account lacks can still be corrected.
        const bool on = !amount.IsZero() || TTariffs::CodServiceNumber(accountServices, r.Service.Id) > 0;
        r.Edit->setEnabled(on);
        r.Label->setEnabled(on);
    }
}

// Parses the total and the fields before anything is written, so a wrong amount stops the save
// with nothing changed. False means nothing was saved: the window is read-only, a run is on, no
// row is current, an amount is wrong or the write failed.
bool TFormBalanceStart::SaveOpening() {
    if (!editable_ || running_ || List->CurrentRow() < 0) return false;
    Money total;
    if (!payment::ParseAmount(JvCalcEditAll->text(), total)) {
        ShowError(JvCalcEditAll, QStringLiteral("Неверная сумма: ") + JvCalcEditAll->text());
        return false;
    }
    TOpeningSave save;
    std::vector<std::pair<QString, Money>> alertLines;
    // Disabled fields are read as well, so the save carries an amount for each service, zeros
    // included.
    for (const TServiceRow& r : rows_) {
        Money amount;
        if (!payment::ParseAmount(r.Edit->text(), amount)) {
            ShowError(r.Edit, QStringLiteral("Неверная сумма: ") + r.Edit->text());
            return false;
        }
        // The save gets the stored sign, while the alert lines keep the sign the user sees.
        save.Services.push_back({r.Service.Id, Factored(amount, factor_)});
        alertLines.push_back({r.Service.NameShort, amount});
    }
    save.AccountId = List->CurrentId();
    save.RowId = List->CurrentInteger(QStringLiteral("bsId"));
    save.Date = EditDate->text();
    save.Total = Factored(total, factor_);
    // The warning only informs; the save goes on after it.
    const QString warning = OpeningSplitWarning(save.Total, save.Services);
    if (!warning.isEmpty()) ShowWarning(nullptr, warning);
    // "::" picks the database function, not this method. On failure the list is not read again, so
    // the typed amounts stay in the fields.
    if (!ShowResult(nullptr, ::SaveOpening(dm_, save),
                    Lang(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"balance_start\" ") + CapError + u' '))
        return false;
    // Zero amounts do not count towards the alert's height: three services with an amount give 100
    // + 10 * 3 = 130.
    int lines = 0;
    for (const auto& l : alertLines) lines += l.second.IsZero() ? 0 : 1;
    // Built before the list is opened again, since the name, the address and the flat come from
    // the row that is current now.
    dm_.Shell().ShowAlert(OpeningAlertText(List->Current(QStringLiteral("last_name")),
                                       List->Model()->CellText(List->CurrentRow(), 3),
                                       List->Model()->CellText(List->CurrentRow(), 4), Lang(QStringLiteral("Balance")),
                                       total, alertLines),
                      windowTitle(), 100 + 10 * lines);
    List->Open(save.AccountId);
    List->FocusGrid();
    return true;
}

// Switches the sign convention of the shown amounts; the stored amounts stay as they are. Any mode
// but 1 is treated as 0, and choosing the mode already in force does nothing.
void TFormBalanceStart::ModeChange(int mode) {
    mode = mode == 1 ? 1 : 0;
    if (BalanceFactor(mode) == factor_) return;
    factor_ = BalanceFactor(mode);
    // For a choice made in the box the index is already right; setting it serves other calls, and
    // the blocker keeps the box from signalling the change.
    const QSignalBlocker block(cbMode);
    cbMode->setCurrentIndex(mode);
    List->Repaint();
    // The fields are filled from the stored amounts under the new sign, so typed amounts that were
    // not saved are lost.
    ShowCurrentOpening();
    ShowResult(nullptr, StoreBalanceMode(dm_, mode));
    // Execute reads this setting, so a window opened later in the session starts in the same mode.
    dm_.Shell().SetSetting(QStringLiteral("setup.balance_mode"), mode);
}

// Runs the calculation in the window's own thread and keeps the window alive by handling events
// from the progress callback. User actions can therefore arrive in the middle of the run, and even
// the window's end is allowed for. An empty result comes back when the window is read-only or a
// run is already on.
TOpeningRun TFormBalanceStart::Calculate() {
    if (!editable_ || running_) return {};
    // Both flags are set before processEvents below, as that call can already deliver a click on
    // the button, which must then cancel rather than start a second run.
    running_ = true;
    cancel_ = false;
    BitBtnOk->setEnabled(false);
    ToolButtonRun->setText(CapCancel);
    QCoreApplication::processEvents();
    const qint64 keep = List->CurrentId();
    // Becomes null when the window is destroyed, which makes it the one thing to ask before
    // touching a member after events were handled.
    QPointer<TFormBalanceStart> self(this);
    // A copy of its own: the run and its progress callback outlive the window should it go during the run.
    TOpeningCalculation calc = calculation_;
    calc.Progress = [this, self](qint64 done, qint64 total) {
        if (!self) return false;
        // A maximum of 0 would turn the bar into a busy indicator, so an empty run counts as 1.
        Progress->setMaximum(static_cast<int>(std::max<qint64>(total, 1)));
        Progress->setValue(static_cast<int>(std::min(done, total)));
        StatusPane->setText(QString::number(done) + QStringLiteral(" : ") + QString::number(total));
        QCoreApplication::processEvents();
        // Asked again because the events just handled may have destroyed the window or raised
        // cancel_. False tells the calculation to stop.
        return self && !cancel_;
    };
    const TOpeningRun run = calc.Run(services_);
    // With the window gone its members are too, so the result is returned untouched.
    if (!self) return run;
    running_ = false;
    Progress->reset();
    ToolButtonRun->setText(Lang(QStringLiteral("Calculation")));
    BitBtnOk->setEnabled(editable_);
    // Read again whatever the outcome, and with the account that was current before the run.
    List->Open(keep);
    // Tested before Ok, so a cancelled run gets its own status text and no error message.
    if (run.Cancelled) {
        StatusPane->setText(QStringLiteral("Расчет отменен: регистр не изменен"));
        return run;
    }
    if (!run.Ok) {
        StatusPane->setText(QString());
        if (!run.Error.isEmpty())
            ShowError(nullptr, Lang(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"reg_accounts\" ") + CapError +
                                   u' ' + run.Error);
        return run;
    }
    StatusPane->setText(CapDone);
    dm_.Shell().ShowAlert(QStringLiteral("Рассчитано %1 лицевых счетов").arg(run.Accounts), windowTitle(), 100);
    if (!run.Notes.isEmpty()) {
        // At most 40 notes are listed: with 45 the first 40 appear, followed by a line that counts
        // the other 5.
        QStringList shown = run.Notes.mid(0, 40);
        if (run.Notes.size() > 40) shown << QStringLiteral("... и еще %1").arg(run.Notes.size() - 40);
        ShowWarning(nullptr, QStringLiteral("Остаток распределен не пропорционально начислениям:\n") + shown.join(u'\n'));
    }
    // Reached after a successful run only, so a cancelled or failed one marks nothing as changed.
    dm_.MarkChanged(QStringLiteral("accounts"), static_cast<int>(keep));
    return run;
}

void TFormBalanceStart::OnActivate() {
    TWorkWindow::OnActivate();
    // During a run the mark is left untaken, so it can still be served at a later activation.
    if (running_) return;
    // The account the address finder found (or the first row for a negative mark).
    if (dm_.ChangePendingFor(QStringLiteral("accounts")) && dm_.Mark().Id != 0) {
        // The id here may be negative, which stands for the first row; a mark of 0 was ruled out
        // by the condition above.
        const int id = dm_.TakeMarkedRow();
        if (id < 0) List->SetCurrentRow(0);
        else List->LocateId(id);
    }
}

void TFormBalanceStart::closeEvent(QCloseEvent* event) {
    // A running Calculation is cancelled (and rolled back) first; the window closes on the next request.
    if (running_) {
        // Calculate is still on the call stack at this point, since its callback delivered this
        // event, so the window must stay until the run has returned.
        cancel_ = true;
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}

// The registered function keeps a reference to dm, so the session must outlive the factory's use
// of it.
void RegisterBalanceStartWindow(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kOpeningBalances), [&dm](const QVariantMap&) {
        // One window of this kind is enough: when it is already there, the request counts as done
        // and no second one is made.
        if (Shell().ChildActive(QStringLiteral("FORMBALANCESTART"))) return true;
        auto* window = new TFormBalanceStart(dm);
        window->Execute();
        return true;
    });
}

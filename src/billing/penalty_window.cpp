/*
 * Shows the accounts with their penalty figures for the working month and lets the operator
 * correct the two figures of the current account. Execute sets the filter, the query and the
 * columns, then opens the list; a change of the current row loads its figures into the fields
 * through ShowCurrentPenalty. Typing switches OK on when the fields differ from the loaded
 * figures, and Save writes the difference through SavePenalty and reopens the list. The query
 * reads filter_ and changed_ each time it runs, so code that alters them must call List->Open
 * afterwards.
 */
#include "billing/penalty_window.h"

#include "billing/account_list.h"
#include "billing/payment_model.h"
#include "billing/penalty_recalc.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "database/registers.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QToolButton* ClearButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_LineEditClearButton));
    b->setToolTip(CapClear);
    return b;
}

// A two-line caption written with "\r\n" shows as two lines.
QString Lines(const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// A typed amount; 0 for a text that is no amount.
Money Typed(const QLineEdit* e) {
    Money amount;
    // The result is ignored on purpose of typing: half-typed text counts as 0 while OK is being
    // switched. Save parses the fields itself first, so such text is refused there and not written
    // as 0.
    payment::ParseAmount(e->text(), amount);
    return amount;
}

}  // namespace

// The member hides the global function of the same name, so without the leading :: this would call
// itself for ever.
QString TFormPeniReCalc::Lang(const QString& key) const { return ::Lang(key); }

// Only builds and connects the controls; the list has no query or columns until Execute runs. The
// session and the registers are kept as references and must outlive the window.
TFormPeniReCalc::TFormPeniReCalc(TDbSession& db, TRegisters& registers, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormPeniReCalc"), QStringLiteral("mvqpenirecalc.htm"), parent), dm_(db),
      registers_(registers) {
    setWindowTitle(Lang(QStringLiteral("PeniRecalc")));
    List = new TAccountList(dm_, this);
    ComboMode = new QComboBox(List->Tools());
    ComboMode->addItems({QStringLiteral("Индивидуальный"), QStringLiteral("Массовый")});
    ComboMode->setEnabled(false);
    ComboMode->setToolTip(QStringLiteral("Режим перерасчета"));
    List->Tools()->addSeparator();
    List->Tools()->addWidget(new QLabel(QStringLiteral(" Режим перерасчета "), List->Tools()));
    List->Tools()->addWidget(ComboMode);

    // The panels on the right take the width their contents need, so the list keeps the rest and shows its last
    // column whole at 1024 pixels.
    auto* right = new QWidget(this);
    right->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The filter panel.
    auto* filter = new QFrame(right);
    filter->setFrameShape(QFrame::StyledPanel);
    cbFilter1 = new QCheckBox(Lines("Сумма пени на \r\nначало месяца >"), filter);
    EditFrom = AmountEdit(filter);
    EditTo = AmountEdit(filter);
    auto* clearFrom = ClearButton(filter);
    auto* clearTo = ClearButton(filter);
    cbFilter2 = new QCheckBox(Lines("Сумма пени  \r\nперерасчет >"), filter);
    EditRecalcFilter = AmountEdit(filter);
    auto* clearRecalc = ClearButton(filter);
    BitBtn1 = new QPushButton(CapOk, filter);
    {
        auto* g = new QGridLayout(filter);
        g->addWidget(BiggerLabel(QStringLiteral("Фильтр"), filter), 0, 0, 1, 3);
        // Spans two rows because this one box switches the lower and the upper bound together.
        g->addWidget(cbFilter1, 1, 0, 2, 1);
        g->addWidget(EditFrom, 1, 1);
        g->addWidget(clearFrom, 1, 2);
        g->addWidget(EditTo, 2, 1);
        g->addWidget(clearTo, 2, 2);
        g->addWidget(cbFilter2, 3, 0);
        g->addWidget(EditRecalcFilter, 3, 1);
        g->addWidget(clearRecalc, 3, 2);
        g->addWidget(BitBtn1, 4, 1, 1, 2, Qt::AlignRight);
    }
    EditDate = new QLineEdit(right);
    // For display only: the list and the save take their period from the session's working date,
    // not from this field.
    EditDate->setReadOnly(true);
    EditDate->setFixedWidth(100);
    // The value panel.
    auto* values = new QFrame(right);
    values->setFrameShape(QFrame::StyledPanel);
    JvCalcEditStart = AmountEdit(values);
    JvCalcEditReCalc = AmountEdit(values);
    ButtonDelPeniStart = ClearButton(values);
    ButtonDelPeniReCalc = ClearButton(values);
    BitBtnMake = new QPushButton(CapOk, values);
    BitBtnEsc = new QPushButton(Lang(QStringLiteral("Close")), values);
    {
        auto* g = new QGridLayout(values);
        g->addWidget(BiggerLabel(QStringLiteral("Сумма пени:"), values), 0, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("На начало месяца"), values), 1, 0);
        g->addWidget(JvCalcEditStart, 1, 1);
        g->addWidget(ButtonDelPeniStart, 1, 2);
        g->addWidget(new QLabel(Lines("Перерасчет за месяц\r\n(+ донач, - вернуть)"), values), 2, 0);
        g->addWidget(JvCalcEditReCalc, 2, 1);
        g->addWidget(ButtonDelPeniReCalc, 2, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(BitBtnMake);
        buttons->addWidget(BitBtnEsc);
        g->addLayout(buttons, 3, 0, 1, 3);
    }
    {
        auto* v = new QVBoxLayout(right);
        v->addWidget(filter);
        auto* date = new QHBoxLayout;
        date->addWidget(new QLabel(Lang(QStringLiteral("Date")), right));
        date->addWidget(EditDate);
        date->addStretch(1);
        v->addLayout(date);
        v->addWidget(values);
        v->addStretch(1);
    }
    auto* status = new QFrame(this);
    status->setFrameShape(QFrame::StyledPanel);
    StatusCount = new QLabel(status);
    {
        auto* h = new QHBoxLayout(status);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(StatusCount, 1);
    }
    auto* body = new QHBoxLayout;
    body->addWidget(List, 1);
    body->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(body, 1);
    layout->addWidget(status);
    SetDefaultButton(BitBtnMake);

    // Connected before Execute first opens the list, so a row made current by that load already
    // fills the fields.
    connect(List, &TAccountList::CurrentChanged, this, [this] { ShowCurrentPenalty(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ApplyFilter(); });
    // The three filter clear buttons change only the text; the list keeps its rows until
    // ApplyFilter runs.
    connect(clearFrom, &QToolButton::clicked, this, [this] { EditFrom->setText(QStringLiteral("0.00")); });
    connect(clearTo, &QToolButton::clicked, this, [this] { EditTo->setText(QStringLiteral("0.00")); });
    connect(clearRecalc, &QToolButton::clicked, this, [this] { EditRecalcFilter->setText(QStringLiteral("0.00")); });
    for (auto [edit, button] : {std::pair{JvCalcEditStart, ButtonDelPeniStart}, std::pair{JvCalcEditReCalc, ButtonDelPeniReCalc}}) {
        // textEdited comes from the user's typing and not from setText, so filling the fields in
        // ShowCurrentPenalty does not run ValueChanged.
        connect(edit, &QLineEdit::textEdited, this, [this] { ValueChanged(); });
        // The clear button uses setText, which sends no textEdited, so it has to call ValueChanged
        // itself. The edit = edit capture makes a copy, as a structured binding cannot be captured
        // by name before C++20.
        connect(button, &QToolButton::clicked, this, [this, edit = edit] {
            edit->setText(QStringLiteral("0.00"));
            edit->setFocus();
            ValueChanged();
        });
    }
    connect(BitBtnMake, &QPushButton::clicked, this, [this] { Save(); });
    connect(BitBtnEsc, &QPushButton::clicked, this, [this] { CloseWindow(); });
}

TFormPeniReCalc::~TFormPeniReCalc() = default;

// Sets up a fresh session of work: the filter, the changed accounts, the query and the columns
// must all be in place before List->Open, which needs them to load and show the rows.
void TFormPeniReCalc::Execute() {
    dm_.Shell().SetHelpTopic(HelpTopic());
    EditDate->setText(DateTimeToKey(2, QStringLiteral("-"), dm_.Month().WorkDate).left(10));
    changed_.clear();
    for (QLineEdit* e : {EditFrom, EditTo, EditRecalcFilter}) e->setText(QStringLiteral("0.00"));
    // Both boxes checked with zero amounts select the same rows as DefaultPenaltyFilter, so
    // pressing the filter's OK without touching anything keeps the selection.
    cbFilter1->setChecked(true);
    cbFilter2->setChecked(true);
    filter_ = DefaultPenaltyFilter();
    // Captures this, not copies, so each run sees the present filter, changed accounts and working
    // date; the sort order is supplied by the list.
    List->Query = [this](const QString& order) { return PenaltyListSql(WorkPeriod(dm_.Month().WorkDate), filter_, changed_, order); };
    BuildPenaltyGrid();
    List->Open();
    ScrollContents();
    ShowInMain();
    List->FocusGrid();
}

// The order of the columns matters outside this method: Save reads the address and the flat from
// positions 3 and 4 for its alert. A column inserted before them means changing those numbers too.
void TFormPeniReCalc::BuildPenaltyGrid() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The mark of a changed account: position 103 of the program's set, a check mark while the set has none there.
    QIcon mark = dm_.Shell().Icon(103);
    if (mark.isNull()) mark = style()->standardIcon(QStyle::SP_DialogApplyButton);
    std::vector<TAccountColumn> columns;
    // Looks the id up in changed_ whenever the icon is asked for, so a mark appears after a save
    // without the columns being built again.
    columns.push_back({QString(), 16, false, -1, Qt::AlignCenter, nullptr, [this, mark](const sql::Dataset& r, int row) {
                           const qint64 id = r.AsIntegerAt(row, r.FieldIndex(QStringLiteral("id")));
                           return std::find(changed_.begin(), changed_.end(), id) != changed_.end() ? mark : QIcon();
                       }});
    columns.push_back({Lang(AccountSortKeys()[0].CaptionKey), 100, true, 0, Qt::AlignLeft | Qt::AlignVCenter,
                       [](const sql::Dataset& r, int row) { return AccountCodeText(r.AsStringAt(row, r.FieldIndex(QStringLiteral("code")))); },
                       nullptr});
    columns.push_back({Lang(QStringLiteral("Name")), 130, true, 1, Qt::AlignLeft | Qt::AlignVCenter,
                       [](const sql::Dataset& r, int row) { return r.AsStringAt(row, r.FieldIndex(QStringLiteral("last_name"))); },
                       nullptr});
    columns.push_back({Lang(QStringLiteral("Address")), 130, true, 2, Qt::AlignLeft | Qt::AlignVCenter,
                       [](const sql::Dataset& r, int row) {
                           return AccountAddressText(r.AsStringAt(row, r.FieldIndex(QStringLiteral("street"))),
                                                     r.AsIntegerAt(row, r.FieldIndex(QStringLiteral("home"))),
                                                     r.AsStringAt(row, r.FieldIndex(QStringLiteral("home_alpha"))));
                       },
                       nullptr});
    columns.push_back({Lang(QStringLiteral("FlatShort")), 40, false, -1, Qt::AlignCenter,
                       [](const sql::Dataset& r, int row) {
                           return AccountFlatText(r.AsIntegerAt(row, r.FieldIndex(QStringLiteral("flat"))),
                                                  r.AsStringAt(row, r.FieldIndex(QStringLiteral("flat_alpha"))));
                       },
                       nullptr});
    // Two columns differ only in field and caption. The field name is copied into each lambda,
    // since the lambda outlives the loop.
    for (const auto& [field, caption] : {std::pair{"peni_sum", "Пеня нач"}, std::pair{"peni_recalc", "Пеня перерас"}})
        columns.push_back({QString::fromUtf8(caption), 90, false, -1, right,
                           [f = QString::fromLatin1(field)](const sql::Dataset& r, int row) {
                               return AccountAmountText(MoneyAt(r, row, r.FieldIndex(f)));
                           },
                           nullptr});
    List->SetColumns(std::move(columns));
}

// Takes the current row's figures as the new baseline and shows them. Amounts typed for the
// previous row but not saved are dropped, and OK goes off because fields and baseline now agree.
void TFormPeniReCalc::ShowCurrentPenalty() {
    StatusCount->setText(CapNumberRecords + QStringLiteral(": ") + QString::number(List->RowCount()));
    loadedStart_ = List->CurrentMoney(QStringLiteral("peni_sum"));
    loadedRecalc_ = List->CurrentMoney(QStringLiteral("peni_recalc"));
    // The grouped text must parse back to the same Money, or an untouched field would count as a
    // change.
    JvCalcEditStart->setText(loadedStart_.GroupedText());
    JvCalcEditReCalc->setText(loadedRecalc_.GroupedText());
    BitBtnMake->setEnabled(false);
}

// Compares amounts, not texts, so retyping 5.00 as 5 is no change. Both arguments are filled
// whatever the answer, and Save uses them as the new figures.
bool TFormPeniReCalc::Changed(Money& start, Money& recalc) const {
    start = Typed(JvCalcEditStart);
    recalc = Typed(JvCalcEditReCalc);
    return start != loadedStart_ || recalc != loadedRecalc_;
}

void TFormPeniReCalc::ValueChanged() {
    Money start, recalc;
    // The row check comes first: with no current row there is nothing to save, whatever the fields
    // hold. The two amounts are needed only for the call.
    BitBtnMake->setEnabled(List->CurrentRow() >= 0 && Changed(start, recalc));
}

void TFormPeniReCalc::ApplyFilter() {
    Money from, to, recalc;
    // All three fields are parsed before filter_ is touched, so a bad amount leaves the old filter
    // and list as they were. A field is checked even when its box is off.
    for (auto [edit, value] : {std::pair{EditFrom, &from}, std::pair{EditTo, &to}, std::pair{EditRecalcFilter, &recalc}})
        if (!payment::ParseAmount(edit->text(), *value)) {
            ShowError(edit, QStringLiteral("Неверная сумма: ") + edit->text());
            return;
        }
    filter_ = PenaltyFilterText(cbFilter1->isChecked(), from, to, cbFilter2->isChecked(), recalc);
    // A new filter starts a new selection: accounts saved earlier lose their mark and stay listed
    // only if they match it.
    changed_.clear();
    List->Open(List->CurrentId());
    List->FocusGrid();
}

// Writes the current account's figures if they differ from the loaded ones. Returns true only
// after a committed save; on refusal, no change or failure it returns false before changed_ or the
// list is touched.
bool TFormPeniReCalc::Save() {
    if (List->CurrentRow() < 0) return false;
    // Has to come before Changed, which reads unparsable text as 0 and would turn a typing slip
    // into a penalty of zero.
    for (QLineEdit* e : {JvCalcEditStart, JvCalcEditReCalc}) {
        Money k;
        if (!payment::ParseAmount(e->text(), k)) {
            ShowError(e, QStringLiteral("Неверная сумма: ") + e->text());
            return false;
        }
    }
    TPenaltyChange change;
    change.AccountId = List->CurrentId();
    change.Code = AccountCodeText(List->Current(QStringLiteral("code")));
    // Zero here makes SavePenalty insert the month's register row before it updates the figures.
    change.RegId = List->CurrentInteger(QStringLiteral("RegId"));
    // The old figures are those loaded with the row, so the journal's amount before is the one the
    // operator saw.
    change.OldStart = loadedStart_;
    change.OldRecalc = loadedRecalc_;
    // Stopping here also keeps SavePenalty from inserting an empty register row when neither
    // figure changed.
    if (!Changed(change.NewStart, change.NewRecalc)) {
        BitBtnMake->setEnabled(false);
        return false;
    }
    if (!ShowResult(nullptr, SavePenalty(dm_, registers_, WorkPeriod(dm_.Month().WorkDate), change),
                    Lang(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"reg_accounts\" ") + CapError + u' '))
        return false;
    // Built before the list is reopened, because it reads the name, address and flat from the row
    // that is current now.
    QString alert = List->Current(QStringLiteral("last_name")) + QStringLiteral(", ") +
                    List->Model()->CellText(List->CurrentRow(), 3) + u'-' + List->Model()->CellText(List->CurrentRow(), 4) +
                    QStringLiteral(":\n\r");
    if (change.StartChanged()) alert += QStringLiteral("\n\r   - изменили начальное пени");
    if (change.RecalcChanged()) alert += QStringLiteral("\n\r   - сделали перерасчет пени");
    dm_.Shell().ShowAlert(alert, QString(), change.StartChanged() && change.RecalcChanged() ? 120 : 100);
    // Must precede List->Open, whose query reads changed_. If a start of 10.00 is set to 0 with no
    // recalculation, the account no longer fits the default filter, but its id keeps it listed and
    // marked. The search keeps an account saved twice from being added twice.
    if (std::find(changed_.begin(), changed_.end(), change.AccountId) == changed_.end()) changed_.push_back(change.AccountId);
    List->Open(change.AccountId);
    dm_.MarkChanged(QStringLiteral("accounts"), static_cast<int>(change.AccountId));
    List->FocusGrid();
    BitBtnMake->setEnabled(false);
    return true;
}

// Moves to the account marked as changed in the session, without reloading the list. A mark with
// id 0 is not taken; a negative id names no row to look for, so the first row becomes current.
void TFormPeniReCalc::OnActivate() {
    TWorkWindow::OnActivate();
    if (dm_.ChangePendingFor(QStringLiteral("accounts")) && dm_.Mark().Id != 0) {
        const int id = dm_.TakeMarkedRow();
        if (id < 0) List->SetCurrentRow(0);
        else List->LocateId(id);
    }
}

// Sets the boxes only; the list follows when ApplyFilter is called.
void TFormPeniReCalc::SetFilterBoxes(bool penalty, bool recalculation) {
    cbFilter1->setChecked(penalty);
    cbFilter2->setChecked(recalculation);
}
QString TFormPeniReCalc::StartText() const { return JvCalcEditStart->text(); }
// Like SetRecalcText, sends no textEdited, so OK keeps its state; Save still sees the new text
// because it reads the fields directly.
void TFormPeniReCalc::SetStartText(const QString& text) { JvCalcEditStart->setText(text); }
QString TFormPeniReCalc::RecalcText() const { return JvCalcEditReCalc->text(); }
void TFormPeniReCalc::SetRecalcText(const QString& text) { JvCalcEditReCalc->setText(text); }
bool TFormPeniReCalc::OkEnabled() const { return BitBtnMake->isEnabled(); }

// The factory's callback holds both references, so the session and the registers must live as long
// as it can be called.
void RegisterPenaltyRecalcWindow(WindowFactory& factory, TDbSession& db, TRegisters& registers) {
    factory.Register(QLatin1String(winname::kPenaltyRecalc), [&db, &registers](const QVariantMap&) {
        // An open window is enough to answer the request, so no second one is made with its own
        // filter and changed accounts.
        if (Shell().ChildActive(QStringLiteral("FORMPENIRECALC"))) return true;
        auto* window = new TFormPeniReCalc(db, registers);
        // Needed right after construction: it gives the list its query and columns, loads it and
        // shows the window.
        window->Execute();
        return true;
    });
}

/*
 * Lets the user choose a function, its services and the accounts, runs the bulk change and reports
 * the outcome. The constructor only builds and connects the controls; Execute must follow to load
 * the data and show the window. Choices are gathered by ChangeOfControls, and UpdateOk decides
 * from them whether OK can be pressed. During a run the progress callback processes events, so the
 * controls stay live; running_ keeps a second run out and cancel_ carries the wish to stop. The
 * sort order lives in sortOrder_, and the visible list is rebuilt from it after each edit.
 */
#include "billing/bulk_services_window.h"

#include "billing/choice_lists.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ClearButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_LineEditClearButton));
    b->setToolTip(CapClear);
    return b;
}

// A service and a tariff box with their labels and clear buttons.
QGroupBox* ServiceGroup(QComboBox*& service, QComboBox*& tariff, QToolButton*& clearService, QToolButton*& clearTariff,
                        QWidget* parent) {
    // The four controls are handed back through the reference parameters. They are children of the
    // group box, which deletes them.
    auto* g = new QGroupBox(parent);
    service = new QComboBox(g);
    tariff = new QComboBox(g);
    for (QComboBox* c : {service, tariff}) {
        c->setMinimumContentsLength(30);
        // The width follows the fixed 30 characters and not the longest item, so loading other
        // tariffs does not change the layout.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    clearService = ClearButton(g);
    clearTariff = ClearButton(g);
    auto* form = new QFormLayout(g);
    auto* s = new QHBoxLayout;
    s->addWidget(service, 1);
    s->addWidget(clearService);
    auto* t = new QHBoxLayout;
    t->addWidget(tariff, 1);
    t->addWidget(clearTariff);
    form->addRow(CapService, s);
    form->addRow(CapPrice, t);
    return g;
}

}  // namespace

TFormTools::TFormTools(TDbSession& db, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormTools"), QStringLiteral("mvqgroup.htm"), parent), dm_(db) {
    setWindowTitle(Lang(QStringLiteral("ServiceGroupFunctions")));

    ComboFunction = new QComboBox(this);
    ComboFunction->addItems(BulkFunctionNames());
    // No selection is index -1, the value of TBulkFunction::None.
    ComboFunction->setCurrentIndex(-1);
    ComboFunction->setMinimumContentsLength(28);

    FrameKey = new TFrameKey(&dm_, this);
    FrameKey->setMinimumSize(360, 300);  // room for the kind list and its three buttons

    // Needed only for the connections below, so they are not members; their group boxes own them.
    QToolButton *clearService1, *clearTariff1, *clearService2, *clearTariff2;
    Group1 = ServiceGroup(ComboService1, ComboTariff1, clearService1, clearTariff1, this);
    Group2 = ServiceGroup(ComboService2, ComboTariff2, clearService2, clearTariff2, this);

    PanelSort = new QGroupBox(Lang(QStringLiteral("ListServices")), this);
    PanelSort->setFixedHeight(270);
    ButtonSortInsert = new QToolButton(PanelSort);
    ButtonSortInsert->setText(QStringLiteral("+ ") + CapService);
    ButtonSortInsert->setPopupMode(QToolButton::InstantPopup);
    insertMenu_ = new QMenu(ButtonSortInsert);
    ButtonSortInsert->setMenu(insertMenu_);
    ButtonSortDelete = new QToolButton(PanelSort);
    ButtonSortDelete->setText(QStringLiteral("− ") + CapService);
    ButtonSortUp = new QToolButton(PanelSort);
    ButtonSortUp->setArrowType(Qt::UpArrow);
    ButtonSortUp->setToolTip(CapUp);
    ButtonSortDown = new QToolButton(PanelSort);
    ButtonSortDown->setArrowType(Qt::DownArrow);
    ButtonSortDown->setToolTip(CapDown);
    ListSort = new QListView(PanelSort);
    // The view does not own the model, which is a member. It has to be set before the connection
    // to selectionModel() below, because setModel gives the view a new selection model.
    ListSort->setModel(&sortList_);
    {
        auto* tools = new QHBoxLayout;
        tools->addWidget(ButtonSortInsert);
        tools->addWidget(ButtonSortDelete);
        tools->addWidget(ButtonSortUp);
        tools->addWidget(ButtonSortDown);
        tools->addStretch(1);
        auto* v = new QVBoxLayout(PanelSort);
        v->addLayout(tools);
        v->addWidget(ListSort, 1);
    }

    Progress = new QProgressBar(this);
    Progress->setTextVisible(true);
    Progress->setMaximumWidth(220);
    Progress->setValue(0);
    // Qt draws a bar whose range is 0 to 0 as a busy indicator, hence a maximum of 1 while idle.
    Progress->setMaximum(1);
    Progress->reset();
    LabelStatus = new QLabel(this);
    ButtonOk = new QPushButton(CapOk, this);
    ButtonHelp = new QPushButton(CapHelp, this);
    ButtonCancel = new QPushButton(CapCancel, this);

    auto* function = new QHBoxLayout;
    function->addWidget(new QLabel(Lang(QStringLiteral("Function")), this));
    function->addWidget(ComboFunction, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(function);
    right->addWidget(Group1);
    right->addWidget(PanelSort);
    right->addWidget(Group2);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(FrameKey);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonHelp);
    buttons->addWidget(ButtonCancel);
    auto* status = new QFrame(this);
    status->setFrameShape(QFrame::StyledPanel);
    {
        auto* h = new QHBoxLayout(status);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(Progress);
        h->addWidget(LabelStatus, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);
    SetDefaultButton(ButtonOk);

    connect(ComboFunction, &QComboBox::currentIndexChanged, this, [this] { FunctionChanged(); });
    // Unlike currentIndexChanged, activated comes only from the user's choice, so refilling the
    // boxes in Execute does not query tariffs. Code that sets a service has to call LoadTariffs
    // itself, as SetService does.
    connect(ComboService1, &QComboBox::activated, this, [this] { LoadTariffs(1); });
    connect(ComboService2, &QComboBox::activated, this, [this] { LoadTariffs(2); });
    connect(ComboTariff1, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
    connect(ComboTariff2, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
    connect(clearService1, &QToolButton::clicked, this, [this] { SetService(1, 0); });
    connect(clearService2, &QToolButton::clicked, this, [this] { SetService(2, 0); });
    connect(clearTariff1, &QToolButton::clicked, this, [this] { SetTariff(1, 0); });
    connect(clearTariff2, &QToolButton::clicked, this, [this] { SetTariff(2, 0); });
    // Each menu action carries the id of its service as data, put there by Execute.
    connect(insertMenu_, &QMenu::triggered, this, [this](QAction* a) { InsertSortService(a->data().toInt()); });
    connect(ButtonSortDelete, &QToolButton::clicked, this, [this] { DeleteSortService(); });
    connect(ButtonSortUp, &QToolButton::clicked, this, [this] { MoveSortService(-1); });
    connect(ButtonSortDown, &QToolButton::clicked, this, [this] { MoveSortService(1); });
    connect(ListSort->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SortButtons(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    // The button has two roles. During a run it only sets the flag, which the next progress call
    // turns into a cancel; otherwise it closes the window.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (running_) cancel_ = true;
        else CloseWindow();
    });
}

TFormTools::~TFormTools() = default;

// Loads the choices afresh and puts the window into its starting state: no function, no services
// and the stored sort order. The controls are filled before a refusal is shown.
void TFormTools::Execute() {
    dm_.Shell().SetHelpTopic(HelpTopic());
    for (QComboBox* c : {ComboService1, ComboService2, ComboTariff1, ComboTariff2}) c->clear();
    insertMenu_->clear();
    const ModelResult<TBulkOffer> offer = ReadBulkOffer(dm_);
    for (const TChoice& service : offer.ValueOr().Services) {
        ComboService1->addItem(service.Name, service.Id);
        ComboService2->addItem(service.Name, service.Id);
        insertMenu_->addAction(service.Name)->setData(service.Id);
    }
    ShowResult(nullptr, offer);
    // Qt selects the first item added to an empty box, so the selection is taken back to leave no
    // service chosen.
    ComboService1->setCurrentIndex(-1);
    ComboService2->setCurrentIndex(-1);
    // Kept as the stored text and not as the filtered ids. If "5,9,3," is stored and service 9 is
    // gone, the list gives "5,3,", which differs, so the next successful OK stores the shortened
    // order.
    sortAtOpening_ = offer.ValueOr().StoredSort;
    // Services that no longer exist leave the order.
    sortOrder_ = offer.ValueOr().SortOrder;
    FillSortList(0);
    // The index may already be -1, and then no signal would come. With signals blocked and
    // FunctionChanged called directly, it runs exactly once in either case.
    const QSignalBlocker block(ComboFunction);
    ComboFunction->setCurrentIndex(-1);
    FunctionChanged();
    FrameKey->CallerName = objectName();
    FrameKey->BaseTable = QStringLiteral("accounts");
    FrameKey->InitFrame(QStringLiteral("KeyExecute"));
    ScrollContents();
    ShowInMain();
}

// Only keeps the text; it reaches the key frame the next time the window is activated.
void TFormTools::SetPendingHouses(const QString& pickedHouses) { pendingHouses_ = pickedHouses; }

void TFormTools::OnActivate() {
    TWorkWindow::OnActivate();
    // Houses picked in the streets window reach the key frame; the hand-back is used once.
    FrameKey->TakePickedHouses(pendingHouses_);
}

// The change signal of the box does the rest through FunctionChanged; setting the index it already
// has does nothing.
void TFormTools::SetFunction(int index) { ComboFunction->setCurrentIndex(index); }

// Delete shows only the first group, sort only the order panel, add and replace both groups. With
// no function both groups show, the first disabled. Hidden boxes keep their choices, which still
// go into the change; ApplyBulkChange does not read the second service for a delete.
void TFormTools::FunctionChanged() {
    const auto function = static_cast<TBulkFunction>(ComboFunction->currentIndex());
    const bool sort = function == TBulkFunction::Sort;
    Group1->setVisible(!sort);
    Group1->setEnabled(function != TBulkFunction::None);
    Group2->setVisible(function != TBulkFunction::Delete && !sort);
    PanelSort->setVisible(sort);
    if (function == TBulkFunction::Add) Group2->setTitle(QStringLiteral("При условии наличия услуги"));
    else if (function == TBulkFunction::Replace) Group2->setTitle(QStringLiteral("Заменить на услугу"));
    else Group2->setTitle(QString());
    UpdateOk();
}

// An id that is not in the box gives index -1, the same as clearing it with 0. The tariffs are
// reloaded in both cases, since those of the previous service no longer apply.
void TFormTools::SetService(int group, int serviceId) {
    QComboBox* combo = ServiceCombo(group);
    combo->setCurrentIndex(serviceId == 0 ? -1 : combo->findData(serviceId));
    LoadTariffs(group);
}

// Looks only among the tariffs already loaded, so the service of the group has to be set first.
void TFormTools::SetTariff(int group, int priceId) {
    QComboBox* combo = TariffCombo(group);
    combo->setCurrentIndex(priceId == 0 ? -1 : combo->findData(priceId));
    UpdateOk();
}

void TFormTools::LoadTariffs(int group) {
    QComboBox* tariffs = TariffCombo(group);
    // Clearing and filling would otherwise fire the index signal and recheck OK on half-filled
    // boxes; one UpdateOk at the end covers it.
    const QSignalBlocker block(tariffs);
    tariffs->clear();
    QComboBox* services = ServiceCombo(group);
    if (services->currentIndex() >= 0) {
        // The first seven characters of the key are the "yyyy-mm" that the tariff statement
        // compares with.
        const QString month = DateTimeToKey(2, QStringLiteral("-"), dm_.Month().WorkDate).left(7);
        const ModelResult<std::vector<TTariffChoice>> read = ReadServiceTariffs(dm_, services->currentData().toInt(), month);
        ShowResult(nullptr, read);
        for (const TTariffChoice& t : read.ValueOr()) tariffs->addItem(t.Text, t.PriceId);
    }
    // The first tariff is preselected, so delete and replace look for the service with that tariff
    // until the user clears the box. Clearing it gives tariff 0, which matches whichever tariff
    // the account has.
    tariffs->setCurrentIndex(tariffs->count() > 0 ? 0 : -1);
    UpdateOk();
}

TBulkChange TFormTools::ChangeOfControls() const {
    TBulkChange c;
    c.Function = static_cast<TBulkFunction>(ComboFunction->currentIndex());
    // An empty box becomes 0, which the change reads as not chosen; the -1 of the box must not get
    // through as an id.
    auto id = [](const QComboBox* combo) { return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0; };
    c.Service1 = id(ComboService1);
    c.Tariff1 = id(ComboTariff1);
    c.Service2 = id(ComboService2);
    c.Tariff2 = id(ComboTariff2);
    // Sent along with whichever function is chosen; only sort reads it.
    c.SortOrder = sortOrder_;
    return c;
}

// Controls can change while a run processes events, and each such change comes here, so running_
// has to be part of the test.
void TFormTools::UpdateOk() { ButtonOk->setEnabled(!running_ && BulkOkEnabled(ChangeOfControls())); }

// Row i of the list always stands for sortOrder_[i], so callers change the vector first and then
// refill. The row is clamped: after the last of three services is deleted, row 2 becomes row 1.
// The names are read from the database on each refill.
void TFormTools::FillSortList(int selectRow) {
    const QStringList names = SortServiceNames(dm_, sortOrder_);
    sortList_.SetItems(names);
    if (!names.isEmpty()) SetSortRow(std::clamp(selectRow, 0, int(names.size()) - 1));
    SortButtons();
}

// With three services, row 0 can only move down, row 2 only up, and with no selection (-1) neither
// button works. OK is rechecked because for sort it depends on the order not being empty.
void TFormTools::SortButtons() {
    const int row = SortRow();
    const int count = sortList_.rowCount();
    ButtonSortUp->setEnabled(row > 0);
    ButtonSortDown->setEnabled(row >= 0 && row < count - 1);
    ButtonSortDelete->setEnabled(count > 0);
    UpdateOk();
}

void TFormTools::InsertSortService(int serviceId) {
    // Each service may stand in the order once. A second mention would make the sort pull forward
    // a second entry of that service.
    if (std::find(sortOrder_.begin(), sortOrder_.end(), serviceId) != sortOrder_.end()) {
        ShowError(ButtonSortInsert, QStringLiteral("Услуга \"%1\" уже есть в списке!").arg(SortServiceNames(dm_, {serviceId}).front()));
        return;
    }
    // In front of the selected service; at the end of a list with no selection.
    const int row = SortRow();
    const int at = row >= 0 ? row : static_cast<int>(sortOrder_.size());
    sortOrder_.insert(sortOrder_.begin() + at, serviceId);
    // The new service becomes the selected one. With 5, 3 and the second row selected, inserting 7
    // gives 5, 7, 3 with 7 selected, and the next insert goes in front of 7.
    FillSortList(at);
}

void TFormTools::DeleteSortService() {
    const int row = SortRow();
    if (row < 0) return;
    sortOrder_.erase(sortOrder_.begin() + row);
    // The same row now holds the service that followed the deleted one, or is clamped to the new
    // last row.
    FillSortList(row);
}

void TFormTools::MoveSortService(int delta) {
    const int row = SortRow();
    const int to = row + delta;
    // The row needs its own test: with no selection, moving down gives -1 + 1 = 0, which looks
    // like a valid target.
    if (row < 0 || to < 0 || to >= static_cast<int>(sortOrder_.size())) return;
    std::swap(sortOrder_[static_cast<size_t>(row)], sortOrder_[static_cast<size_t>(to)]);
    FillSortList(to);
}

void TFormTools::OkClick() {
    // Events are processed during a run, so this can be reached again before the first call has
    // returned.
    if (running_ || !ButtonOk->isEnabled()) return;
    // Taken once at the start, so that changes in the controls during the run do not affect it.
    const TBulkChange change = ChangeOfControls();
    running_ = true;
    cancel_ = false;
    ButtonOk->setEnabled(false);
    TBulkServicesRun run(dm_);
    QPointer<TFormTools> self(this);
    run.Progress = [this, self](int done, int total) {
        if (!self) return false;
        Progress->setMaximum(std::max(total, 1));
        Progress->setValue(done);
        LabelStatus->setText(QStringLiteral("%1 : %2").arg(done).arg(total));
        QCoreApplication::processEvents();
        // The events just processed may have destroyed the window, so the pointer is tested again
        // before cancel_ is read.
        return self && !cancel_;
    };
    TAccountSelection selection;
    // AccountIds stays empty, so the condition of the key frame alone chooses the accounts; an
    // empty condition means the whole company.
    selection.Condition = FrameKey->Selection(QStringLiteral("Sql"));
    last_ = run.Run(change, selection);
    if (!self) return;
    running_ = false;
    Progress->reset();
    LabelStatus->setText(CapDone + QStringLiteral("..."));
    UpdateOk();
    ButtonCancel->setFocus();
    // Tested before Ok, which is false after a cancel too, so that a cancel is not treated as a
    // failure.
    if (last_.Cancelled) {
        LabelStatus->setText(QStringLiteral("Отменено: изменения не записаны"));
        return;
    }
    if (!last_.Ok) {
        // The error is empty when the connection has already told the user why, and a second box
        // would add nothing.
        if (!last_.Error.isEmpty())
            ShowError(nullptr, QStringLiteral("EDatabaseError ") + Lang(QStringLiteral("ErrCorTableEntries")) +
                                   QStringLiteral(" \"accounts\" .") + CapError + u' ' + last_.Error);
        return;
    }
    ShowInfo(nullptr, BulkDoneText(change.Function, last_.Accounts, last_.Changed));
    if (!last_.Failures.empty()) ShowWarning(nullptr, BulkFailuresText(last_.Failures));
    const QString sort = SortOrderText(sortOrder_);
    // Reached after a successful run of whichever function, not just sort. After a cancel or a
    // failure the edited order is not stored.
    if (sort == sortAtOpening_) return;
    const ModelResult<bool> stored = StoreServiceSortOrder(dm_, sort);
    // Moves on only when the row took the new order; otherwise the texts still differ and the next
    // successful OK tries again.
    if (ShowResult(nullptr, stored) && stored.Value()) sortAtOpening_ = sort;
}

void TFormTools::closeEvent(QCloseEvent* event) {
    // A running change is cancelled (and rolled back) first; the window closes on the next request.
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}

bool TFormTools::OkEnabled() const { return ButtonOk->isEnabled(); }
bool TFormTools::GroupEnabled(int group) const { return (group == 1 ? Group1 : Group2)->isEnabled(); }
// Asks whether the group would show within this window, so the answer holds even while the window
// itself is hidden.
bool TFormTools::GroupShown(int group) const { return (group == 1 ? Group1 : Group2)->isVisibleTo(this); }
QString TFormTools::GroupTitle(int group) const { return (group == 1 ? Group1 : Group2)->title(); }
// With no tariff selected the data is an invalid QVariant, which converts to 0.
int TFormTools::ChosenTariff(int group) const { return TariffCombo(group)->currentData().toInt(); }
bool TFormTools::SortShown() const { return PanelSort->isVisibleTo(this); }
// Gives -1 when nothing is selected, which the edit methods and SortButtons test for.
int TFormTools::SortRow() const { return ListSort->currentIndex().row(); }
void TFormTools::SetSortRow(int row) { ListSort->setCurrentIndex(sortList_.index(row, 0)); }
bool TFormTools::SortUpEnabled() const { return ButtonSortUp->isEnabled(); }
bool TFormTools::SortDownEnabled() const { return ButtonSortDown->isEnabled(); }
QString TFormTools::StatusText() const { return LabelStatus->text(); }

void RegisterBulkServices(WindowFactory& factory, TDbSession& db) {
    // The session is captured by reference and so must outlive the registration. Both paths return
    // true: an already open window is enough, and a new one is filled and shown by Execute.
    factory.Register(QLatin1String(winname::kBulkServices), [&db](const QVariantMap&) {
        if (Shell().ChildActive(QStringLiteral("FORMTOOLS"))) return true;
        auto* window = new TFormTools(db);
        window->Execute();
        return true;
    });
}

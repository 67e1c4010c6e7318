// The streets window and the address finder.
#include "billing/streets_window.h"

#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"
#include "windows/window_lookup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Runs two windows over the queries of the streets model. TFormStreet shows the streets in a grid
// and the houses of the current one beside it: a row change reloads the houses, and in mode 2
// ticking them edits the text picked_, which outlives the change of street and is handed to the
// calling window by SelectClick. TFormFindHome is a small pop-up that turns a street, a house and
// a flat into an account id and reports it to the session. Both keep houseIds_ in step with the
// rows shown, so ids and captions must be refilled together. The factory callbacks at the end
// create the windows and start them through Execute.
constexpr int kHouseColumnWidth = 100;

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// ==== TFormStreet

TFormStreet::TFormStreet(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormStreet"), QStringLiteral("mvqstreet.htm"), parent), dm_(dm),
      houseRows_({QString()}, [this] { return int(houseIds_.size()); },
                 [this](int row, int, int role) {
                     // The captions are a list parallel to houseIds_, which gives the row count;
                     // value() yields an empty text for a row outside it.
                     if (role == Qt::DisplayRole) return QVariant(houseCaptions_.value(row));
                     // Only the picker shows boxes: a house is checked while the picked text names it.
                     if (role == Qt::CheckStateRole && mode_ == 2)
                         return QVariant(IsHousePicked(picked_, houseIds_[row]) ? Qt::Checked : Qt::Unchecked);
                     return QVariant();
                 }) {
    setWindowTitle(QStringLiteral("Улицы"));
    houseRows_.SetFlags([this](int, int) {
        const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        return mode_ == 2 ? flags | Qt::ItemIsUserCheckable : flags;
    });
    // A tick in the list arrives here. The check state is not stored per row: it is written into
    // picked_ and read back from it, so the two cannot disagree.
    houseRows_.SetWriter([this](int row, int, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole || mode_ != 2) return false;
        picked_ = PickHouse(picked_, houseIds_[row], value.toInt() == Qt::Checked);
        // One tick changes the picked total and may complete or break the "all houses" state, and
        // both are recomputed here.
        ShowCounts();
        return true;
    });
    // SearchKey asks this function for the time, so replacing it controls the pauses of the
    // incremental search.
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QStyle* st = style();

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto action = [&](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        QAction* a = toolBar_->addAction(st->standardIcon(icon), hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    newAction_ = action("ActionNew", QStyle::SP_FileIcon, QStringLiteral("Новый"));
    editAction_ = action("ActionEdit", QStyle::SP_FileDialogDetailedView, QStringLiteral("Править"));
    deleteAction_ = action("ActionDelete", QStyle::SP_TrashIcon, QStringLiteral("Удалить"));
    findAction_ = action("ActionFind", QStyle::SP_FileDialogContentsView, QStringLiteral("Поиск "));
    toolBar_->addSeparator();
    selectAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Выбрать"));
    selectAction_->setObjectName(QStringLiteral("ActionSelect"));
    // The toolbar shows icons only; this button alone gets its caption beside the icon. Its widget
    // exists only once the action has been added.
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(selectAction_)))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->addSeparator();
    copyAction_ = action("ActionCopy", QStyle::SP_FileLinkIcon, QStringLiteral("Копировать"));
    // Streets are added and renamed in the list of the table `streets`, not here: these three stay unavailable.
    for (QAction* a : {newAction_, editAction_, copyAction_}) a->setEnabled(false);
    connect(deleteAction_, &QAction::triggered, this, &TFormStreet::DeleteClick);
    connect(findAction_, &QAction::triggered, this, &TFormStreet::FindClick);
    connect(selectAction_, &QAction::triggered, this, &TFormStreet::SelectClick);

    auto* findPanel = new QWidget(this);
    findPanel->setObjectName(QStringLiteral("PanelFind"));
    findLabel_ = new QLabel(QStringLiteral("Улица"), findPanel);
    findEdit_ = new QLineEdit(findPanel);
    findEdit_->setObjectName(QStringLiteral("EditFind"));
    QAction* findButton = findEdit_->addAction(st->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    findButton->setObjectName(QStringLiteral("ButtonFind"));
    connect(findButton, &QAction::triggered, this, [this] {
        // When the field loses focus, eventFilter runs the same search, so the arrow acts only
        // while the cursor is still in the field.
        if (findEdit_->hasFocus()) FindExit();
    });
    auto* findRow = new QHBoxLayout(findPanel);
    findRow->setContentsMargins(4, 2, 4, 2);
    findRow->addWidget(findLabel_);
    findRow->addWidget(findEdit_, 1);

    streetsGrid_ = new QTableView(this);
    streetsGrid_->setObjectName(QStringLiteral("Grid"));
    streetsGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    streetsGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    streetsGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    streetsGrid_->verticalHeader()->hide();
    streetsGrid_->verticalHeader()->setDefaultSectionSize(20);
    streetsGrid_->horizontalHeader()->setStretchLastSection(true);
    model_ = new TDatasetModel(this);
    TGridColumn column;
    column.Caption = CapName.isEmpty() ? Lang(QStringLiteral("Name")) : CapName;
    column.Fields = QStringList{QStringLiteral("street")};
    model_->SetColumns({column});
    model_->SetKeyField(QStringLiteral("id"));
    streetsGrid_->setModel(model_);
    connect(streetsGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While RefreshStreets swaps the dataset, the grid may announce a row change although
        // streets_ still holds the old rows; the flag keeps the houses from being loaded from that
        // mix.
        if (!filling_) LoadHouses();
    });
    connect(streetsGrid_, &QTableView::doubleClicked, this, &TFormStreet::EnterCommand);

    auto* houses = new QWidget(this);
    houses->setObjectName(QStringLiteral("PanelHouses"));
    housesLabel_ = new QLabel(QStringLiteral("Дома:"), houses);
    allHousesTick_ = new QCheckBox(QStringLiteral("Все дома"), houses);
    allHousesTick_->setObjectName(QStringLiteral("CheckAllHouses"));
    housesList_ = new QListView(houses);
    housesList_->setObjectName(QStringLiteral("ListHouses"));
    housesList_->setModel(&houseRows_);
    housesList_->setFlow(QListView::TopToBottom);
    // Top to bottom with wrapping fills a column of houses and then starts the next; the fixed
    // grid size below keeps those columns equally wide.
    housesList_->setWrapping(true);
    housesList_->setResizeMode(QListView::Adjust);
    housesList_->setGridSize(QSize(kHouseColumnWidth, 20));
    housesList_->setUniformItemSizes(true);
    // The signal is clicked, not toggled: setChecked does not emit it, so ShowCounts can set the
    // tick without picking houses.
    connect(allHousesTick_, &QCheckBox::clicked, this, &TFormStreet::CheckAll);
    connect(housesList_, &QListView::doubleClicked, this, &TFormStreet::EnterCommand);
    auto* housesTop = new QHBoxLayout;
    housesTop->addWidget(housesLabel_);
    housesTop->addStretch(1);
    housesTop->addWidget(allHousesTick_);
    auto* housesLayout = new QVBoxLayout(houses);
    housesLayout->setContentsMargins(4, 0, 0, 0);
    housesLayout->addLayout(housesTop);
    housesLayout->addWidget(housesList_, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter"));
    split->addWidget(streetsGrid_);
    split->addWidget(houses);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    streetsCount_ = new QLabel(statusBar_);
    housesCount_ = new QLabel(statusBar_);
    pickedCount_ = new QLabel(statusBar_);
    statusBar_->addWidget(streetsCount_, 1);
    statusBar_->addWidget(housesCount_, 1);
    statusBar_->addWidget(pickedCount_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(findPanel);
    layout->addWidget(split, 1);
    layout->addWidget(statusBar_);
    resize(560, 400);
}

TFormStreet::~TFormStreet() {
    // The members, streets_ among them, are destroyed before QObject deletes its children. The
    // model is such a child, so it must let go of the dataset first.
    model_->SetDataset(nullptr);
}

// Sets up the window for one use. The picked text and the mode come before RefreshStreets, because
// the boxes and counts drawn while loading read them. Only mode 2 turns on picking; the select
// command depends on the caller's name instead, so it can be present without boxes.
void TFormStreet::Execute(const QString& houseIds, const QString& callerName, QWidget* button, int mode) {
    picked_ = houseIds;
    callerName_ = callerName;
    callerControl_ = button;
    mode_ = mode;
    const bool picker = mode_ == 2;
    allHousesTick_->setVisible(picker);
    pickedCount_->setVisible(picker);
    selectAction_->setVisible(!callerName_.isEmpty());
    if (!callerName_.isEmpty()) setWindowTitle(QStringLiteral("Выбор адреса"));
    RefreshStreets();
    // RefreshStreets tries to stay on the current street; a new start begins at the first one.
    SelectRow(0);
    ShowInMain();
    ShowWorkWindow(this);
    streetsGrid_->setFocus();
}

void TFormStreet::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    streetsGrid_->setColumnWidth(0, std::max(40, streetsGrid_->width() - 30));
}

void TFormStreet::OnActivate() {
    TWorkWindow::OnActivate();
    // The streets are read again on activation, so changes made elsewhere show up; RefreshStreets
    // brings back the current street.
    RefreshStreets();
}

// Reads the streets again and returns to the same street by name, since its row may have moved.
// The name and row are taken before the swap, which can reset the grid's current index.
void TFormStreet::RefreshStreets() {
    const QString keep = CurrentStreet();
    const int keepRow = streetsGrid_->currentIndex().row();
    ModelResult<std::unique_ptr<sql::Dataset>> fresh = ReadStreets(dm_);
    // After a failed read the old dataset and selection stay as they were.
    if (!ShowResult(streetsGrid_, fresh)) return;
    filling_ = true;
    // The order matters: the model is pointed at the new dataset first, and the assignment below
    // then frees the old one. The other way round the model would hold a pointer to freed rows.
    // Moving the unique_ptr does not change the address given to the model.
    model_->SetDataset(fresh.Value().get());
    streets_ = std::move(fresh.Value());
    filling_ = false;
    int row = 0;
    if (!keep.isEmpty()) {
        const int at = streets_->FieldIndex(QStringLiteral("street"));
        // If the street is gone, the same position is used. With the last of 6 rows deleted,
        // keepRow is 5 and 5 records remain, so row becomes 4. An empty dataset gives -1, raised
        // to 0.
        row = std::max(0, std::min(keepRow, streets_->RecordCount() - 1));
        for (int r = 0; r < streets_->RecordCount(); ++r)
            if (streets_->AsStringAt(r, at) == keep) row = r;
    }
    SelectRow(row);
    EnableCommands();
}

void TFormStreet::SelectRow(int row) {
    if (!streets_ || streets_->IsEmpty()) {
        // With no streets there is no row to select, but the houses of the previous street must
        // still be cleared.
        LoadHouses();
        return;
    }
    row = std::clamp(row, 0, streets_->RecordCount() - 1);
    streetsGrid_->setCurrentIndex(model_->index(row, 0));
    streetsGrid_->scrollTo(model_->index(row, 0));
    // The grid's signal comes only when the row changes. This call covers the case of the same row
    // being selected again, as after a refresh.
    LoadHouses();
}

// Gives an empty text when nothing is loaded or no valid row is current; LoadHouses and
// RefreshStreets take that as "no street".
QString TFormStreet::CurrentStreet() const {
    const int row = streetsGrid_->currentIndex().row();
    if (!streets_ || row < 0 || row >= streets_->RecordCount()) return {};
    return streets_->AsStringAt(row, streets_->FieldIndex(QStringLiteral("street")));
}

// Fills the houses of the current street. The lists are emptied first, so no street or a failed
// read ends in an empty list and not in the houses of the street before.
void TFormStreet::LoadHouses() {
    houseIds_.clear();
    houseCaptions_.clear();
    const QString street = CurrentStreet();
    if (!street.isEmpty()) {
        const ModelResult<QList<TStreetHouse>> houses = ReadStreetHouses(dm_, street, false);
        ShowResult(housesList_, houses);
        // After a failed read ValueOr gives an empty list, so the message above is all that
        // happens and the code below still runs.
        for (const TStreetHouse& house : houses.ValueOr()) {
            houseIds_ << house.Id;
            houseCaptions_ << house.Caption;
        }
    }
    // The row model takes its size from houseIds_, so the view is reset only when both lists are
    // complete; the index set next relies on the new rows.
    houseRows_.Reset();
    if (!houseIds_.isEmpty()) housesList_->setCurrentIndex(houseRows_.index(0, 0));
    ShowCounts();
}

void TFormStreet::ShowCounts() {
    streetsCount_->setText(QStringLiteral("Улиц: %1").arg(streets_ ? streets_->RecordCount() : 0));
    housesCount_->setText(QStringLiteral("Домов: %1").arg(houseIds_.size()));
    // This total covers houses of other streets too. With 12 and 15 shown and "12,15,40," picked,
    // it says 3 and the "all houses" box is ticked.
    pickedCount_->setText(QStringLiteral("Выбрано домов: %1").arg(PickedCount(picked_)));
    if (mode_ == 2) {
        const QSignalBlocker block(allHousesTick_);
        // Starting from "not empty" keeps the box clear for a street with no houses, where the
        // loop alone would leave it ticked.
        bool all = !houseIds_.isEmpty();
        for (int id : houseIds_) all = all && IsHousePicked(picked_, id);
        allHousesTick_->setChecked(all);
    }
}

void TFormStreet::EnableCommands() {
    const bool any = streets_ && !streets_->IsEmpty();
    deleteAction_->setEnabled(any);
    findAction_->setEnabled(any);
}

void TFormStreet::CheckHouse(int row, bool checked) {
    // Goes through the model's setData, the way a tick in the list does, so the writer updates
    // picked_ and the counts; outside mode 2 the writer refuses it.
    houseRows_.setData(houseRows_.index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TFormStreet::CheckAll(bool checked) {
    if (mode_ != 2) return;
    picked_ = PickHouses(picked_, houseIds_, checked);
    // picked_ was changed directly and not through the writer, so each row has to be told to
    // redraw its box.
    for (int row = 0; row < houseIds_.size(); ++row) houseRows_.RowChanged(row);
    const QSignalBlocker block(allHousesTick_);
    allHousesTick_->setChecked(checked);
    // The counts come last and work out the tick again from picked_: for a street without houses
    // it returns to clear whatever was clicked.
    ShowCounts();
}

// Hands picked_ to the window that opened this one, then shows that window and closes. The caller
// is looked up by name at this moment; if it is no longer open, nothing happens and the picked
// houses stay here.
void TFormStreet::SelectClick() {
    if (callerName_.isEmpty()) return;
    TWorkWindow* caller = FindWorkWindow(callerName_);
    if (!caller) return;
    // Never a null text: the host tells a hand-back (even of no houses) from none by it.
    if (auto* target = dynamic_cast<TPickedHousesTarget*>(caller))
        target->SetPendingHouses(picked_.isNull() ? QStringLiteral("") : picked_);
    ShowWorkWindow(caller);
    CloseWindow();
}

void TFormStreet::EnterCommand() {
    // The select command is visible only when Execute was given a caller, so in a plain streets
    // list Enter and double click do nothing.
    if (selectAction_->isVisible()) SelectClick();
    // Otherwise Enter edits, and streets are not edited here.
}

// Deletes the current street in two steps. A first count refuses at once, without a question, when
// there are houses; after the confirmation DeleteStreet counts again inside its transaction,
// because a house may have been added while the question was open.
void TFormStreet::DeleteClick() {
    if (!streets_ || streets_->IsEmpty() || streetsGrid_->currentIndex().row() < 0) return;
    const QString street = CurrentStreet();
    const int row = streetsGrid_->currentIndex().row();
    // The name, row and id are copied before the question, so the delete applies to the street the
    // question names even if the list is reloaded meanwhile.
    const qint64 id = streets_->AsIntegerAt(row, streets_->FieldIndex(QStringLiteral("id")));
    const auto refuse = [this] { ShowError(streetsGrid_, QStringLiteral("Нельзя удалять улицу, если по ней есть список домов!!!")); };
    const ModelResult<qint64> houses = StreetHouseCount(dm_, street);
    if (!ShowResult(streetsGrid_, houses)) return;
    if (houses.Value() > 0) {
        refuse();
        return;
    }
    if (!AskYesNo(streetsGrid_, QStringLiteral("Улица \"%1\" будет удалена !!!\nПодтвердите удаление !").arg(street))) return;
    const ModelResult<TStreetDelete> deleted = DeleteStreet(dm_, id, street);
    // The outcome may be read only after success, which is why ShowResult stands first in the
    // condition. A street that gained houses is no server error and gets the same refusal as
    // above.
    if (ShowResult(streetsGrid_, deleted, QStringLiteral("Ошибка удаления записи из таблицы Streets. Ошибка ")) &&
        deleted.Value() == TStreetDelete::HasHouses)
        refuse();
    // Reloading follows a failed delete as well; after a successful one the selection falls on the
    // row that took the deleted one's place.
    RefreshStreets();
}

void TFormStreet::FindClick() {
    findEdit_->setFocus();
    findEdit_->selectAll();
}

// Names are collected in dataset order, so the index found is also the grid row. With no match the
// selection stays where it is and false is returned.
bool TFormStreet::SelectStreet(const QString& prefix) {
    if (!streets_) return false;
    QStringList names;
    const int at = streets_->FieldIndex(QStringLiteral("street"));
    for (int r = 0; r < streets_->RecordCount(); ++r) names << streets_->AsStringAt(r, at);
    const int row = FindByPrefix(names, prefix);
    if (row < 0) return false;
    SelectRow(row);
    return true;
}

void TFormStreet::FindExit() {
    const QString text = TrimText(findEdit_->text());
    // An empty prefix would match the first street and move the selection there, so a blank field
    // is left alone.
    if (!text.isEmpty()) SelectStreet(text);
}

void TFormStreet::SearchKey(QWidget* target, const QString& text) {
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    if (text.size() != 1 || !IsStreetSearchChar(c)) {
        // A character outside the search set ends the collected text, so the next letter starts a
        // new search.
        search_.Clear();
        return;
    }
    // The reference points at the text inside search_ and is valid until it is changed again. A
    // character that leads to no match stays in the text: the selection just does not move.
    const QString& wanted = search_.Add(c, Clock());
    if (target == housesList_) {
        const int row = FindByPrefix(HouseCaptions(), wanted);
        if (row >= 0) housesList_->setCurrentIndex(houseRows_.index(row, 0));
    } else {
        SelectStreet(wanted);
    }
}

// Handles the window's keys before the focused widget sees them. The order of the tests matters:
// Ctrl+F is taken before other modifiers are turned away, and Enter and the command keys before
// the incremental search. Returning true stops the key; the rest goes to the base class.
bool TFormStreet::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The loss of focus is only observed here: the event goes on to the field as usual.
    if (event->type() == QEvent::FocusOut && watched == findEdit_) FindExit();
    if (event->type() != QEvent::KeyPress || !w || (w != this && !isAncestorOf(w)))
        return TWorkWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // Keys of the numeric pad carry their own modifier; without dropping it, a pad digit or Enter
    // would fail the tests below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // An event may be addressed to the view or to its viewport, so both count as the grid, and
    // likewise for the list.
    const bool inGrid = w == streetsGrid_ || w == streetsGrid_->viewport();
    const bool inList = w == housesList_ || w == housesList_->viewport();
    if ((k == Qt::Key_F && mods == Qt::ControlModifier) || (k == Qt::Key_F6 && mods == Qt::NoModifier)) {
        FindClick();
        return true;
    }
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return TWorkWindow::eventFilter(watched, event);
    // Delete removes a street only from the grid; in the search field it must go on deleting
    // characters.
    if (k == Qt::Key_F8 || (k == Qt::Key_Delete && inGrid)) {
        DeleteClick();
        return true;
    }
    if (k == Qt::Key_F2 || k == Qt::Key_Insert || k == Qt::Key_F4) return true;  // New and Edit: nothing here
    if (IsEnter(k) && w == findEdit_) {
        // Moving the focus is enough to search: the field's FocusOut then runs FindExit.
        streetsGrid_->setFocus();
        return true;
    }
    if (IsEnter(k) && (inGrid || inList)) {
        EnterCommand();
        return true;
    }
    // Space is left to the list, where it toggles the box of a house, and Escape to the base
    // class; neither touches the search text.
    if ((inGrid || inList) && k != Qt::Key_Escape && k != Qt::Key_Space) {
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            SearchKey(inList ? static_cast<QWidget*>(housesList_) : streetsGrid_, key->text());
            // Printable keys are consumed even when SearchKey rejects them, so the view's own
            // keyboard search does not act as well.
            return true;
        }
        // Moving keys keep their work; any other key ends the search text.
        search_.Clear();
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ==== TFormFindHome

TFormFindHome::TFormFindHome(TDbSession& dm, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), dm_(dm) {
    setObjectName(QStringLiteral("FormFindHome"));
    setWindowTitle(QStringLiteral("Поиск по адресу"));
    // Its own page (the address section of the streets page), whichever window owns it.
    SetWindowHelpTopic(this, QStringLiteral("mvqstreet.htm"));
    setAutoFillBackground(true);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    caption_ = new QLabel(QStringLiteral("Поиск по адресу"), frame);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    closeCross_ = new QToolButton(frame);
    closeCross_->setObjectName(QStringLiteral("ButtonX"));
    closeCross_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeCross_->setToolTip(QStringLiteral("Закрыть"));
    closeCross_->setAutoRaise(true);
    // A click on the cross closes the window without first pulling the focus out of the field
    // being filled in.
    closeCross_->setFocusPolicy(Qt::NoFocus);
    streetCombo_ = new QComboBox(frame);
    streetCombo_->setObjectName(QStringLiteral("StreetBox"));
    houseCombo_ = new QComboBox(frame);
    houseCombo_->setObjectName(QStringLiteral("HouseBox"));
    flatEdit_ = new QLineEdit(frame);
    flatEdit_->setObjectName(QStringLiteral("FlatEdit"));
    searchButton_ = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Искать"), frame);
    searchButton_->setObjectName(QStringLiteral("ButtonSearch"));
    closeButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), frame);
    closeButton_->setObjectName(QStringLiteral("ButtonClose"));
    // Only these three fields are watched: Escape closes from any of them, and Enter and the focus
    // skip depend on which one it is.
    for (QWidget* w : std::initializer_list<QWidget*>{streetCombo_, houseCombo_, flatEdit_}) w->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(caption_, 1);
    top->addWidget(closeCross_);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Улица"), frame), 0, 0);
    grid->addWidget(streetCombo_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Дом"), frame), 1, 0);
    grid->addWidget(houseCombo_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Квартира"), frame), 1, 2);
    grid->addWidget(flatEdit_, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(searchButton_);
    buttons->addWidget(closeButton_);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(8, 4, 8, 8);
    inner->addLayout(top);
    inner->addLayout(grid);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    houseCombo_->setMinimumWidth(80);
    flatEdit_->setMaximumWidth(80);
    resize(340, 120);

    connect(streetCombo_, &QComboBox::currentIndexChanged, this, [this] {
        // A flat typed for the previous street means nothing for the new one.
        flatEdit_->clear();
        LoadHouses();
    });
    connect(searchButton_, &QPushButton::clicked, this, &TFormFindHome::SearchClick);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(closeCross_, &QToolButton::clicked, this, &QWidget::close);
}

// Fills the finder and shows it at the given position. A failed read or an empty street list ends
// before show(), so the window never appears without streets.
void TFormFindHome::Execute(const QString& street, int left, int top) {
    const ModelResult<QStringList> read = ReadFinderStreets(dm_);
    if (!ShowResult(nullptr, read)) return;
    const QStringList& streets = read.Value();
    if (streets.isEmpty()) {
        ShowWarning(nullptr, QStringLiteral("Справочник улиц пуст !!!"));
        return;
    }
    move(left, top);
    {
        // Clearing, filling and selecting would each fire the street change and read houses; with
        // the signals blocked, the single LoadHouses below does it once.
        const QSignalBlocker block(streetCombo_);
        streetCombo_->clear();
        streetCombo_->addItems(streets);
        // An empty or unknown street gives 0 here, the first street: FindByPrefix returns 0 for an
        // empty prefix and -1 for no match.
        streetCombo_->setCurrentIndex(std::max(0, FindByPrefix(streets, street)));
    }
    flatEdit_->clear();
    LoadHouses();
    show();
    raise();
    activateWindow();
    // With a single street there is nothing to choose. If it also has a single house, eventFilter
    // passes the focus on from the house box to the flat.
    if (streets.size() < 2) houseCombo_->setFocus();
    else streetCombo_->setFocus();
}

// Refills the house box and houseIds_ together, since SearchClick uses the box's index to find the
// id.
void TFormFindHome::LoadHouses() {
    houseCombo_->clear();
    houseIds_.clear();
    const QString street = streetCombo_->currentText();
    if (street.isEmpty()) return;
    const ModelResult<QList<TStreetHouse>> houses = ReadStreetHouses(dm_, street, true);
    ShowResult(houseCombo_, houses);
    for (const TStreetHouse& house : houses.ValueOr()) {
        houseCombo_->addItem(house.Caption);
        houseIds_ << house.Id;
    }
    if (houseCombo_->count() > 0) houseCombo_->setCurrentIndex(0);
}

TFormFindHome* TFormFindHome::Of(const QWidget* owner) {
    // Only direct children are searched, so a finder belonging to a window nested inside the owner
    // is not taken for the owner's own.
    return owner ? owner->findChild<TFormFindHome*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ModelResult<int> TFormFindHome::FindAccount(int houseId, const QString& flat) {
    return FindHouseAccount(dm_, houseId, flat);
}

void TFormFindHome::SearchClick() {
    const int index = houseCombo_->currentIndex();
    // With no houses the index is -1, and the finder stays open without searching.
    if (index < 0 || index >= houseIds_.size()) return;
    const ModelResult<int> account = FindAccount(houseIds_[index], flatEdit_->text());
    // An account found is reported to the session with its id; 0 means none and is not reported.
    // The finder closes in either case, and after a failed search too.
    if (ShowResult(flatEdit_, account) && account.Value() > 0) dm_.MarkChanged(QStringLiteral("accounts"), account.Value());
    close();
}

bool TFormFindHome::event(QEvent* event) {
    // The finder is a pop-up: it closes when another window takes the focus.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) close();
    return QWidget::event(event);
}

bool TFormFindHome::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == houseCombo_ && houseIds_.size() == 1) {
        // One house leaves nothing to choose, so the cursor goes straight to the flat. Returning
        // false lets the box finish its own focus handling.
        flatEdit_->setFocus();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (IsEnter(key->key()) && key->modifiers() == Qt::NoModifier) {
            // Enter leads through the form: from the house box to the next field, and from the
            // flat into the search.
            if (watched == flatEdit_) SearchClick();
            else if (watched == houseCombo_) focusNextChild();
            else return false;  // the street box keeps its Enter
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ==== registration

void RegisterStreetWindows(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kStreets), [&dm](const QVariantMap& args) {
        auto* w = new TFormStreet(dm);
        // Arguments left out turn into empty texts and mode 0, which opens a plain list with no
        // boxes and no select command.
        w->Execute(args.value(QStringLiteral("HouseIds")).toString(), args.value(QStringLiteral("CallerName")).toString(),
                   args.value(QStringLiteral("Button")).value<QWidget*>(), args.value(QStringLiteral("Mode")).toInt());
        return true;
    });
    factory.Register(QLatin1String(winname::kFindHouse), [&dm](const QVariantMap& args) {
        auto* owner = args.value(QStringLiteral("Owner")).value<QWidget*>();
        // A finder already made for this owner is used again, so one owner does not gather
        // several.
        TFormFindHome* finder = TFormFindHome::Of(owner);
        if (!finder) {
            finder = new TFormFindHome(dm, owner);
            // Without an owner no parent would delete the finder and Of could not find it again,
            // so it deletes itself on closing.
            if (!owner) finder->setAttribute(Qt::WA_DeleteOnClose);
        }
        finder->Execute(args.value(QStringLiteral("Street")).toString(), args.value(QStringLiteral("Left")).toInt(),
                        args.value(QStringLiteral("Top")).toInt());
        return true;
    });
}

// ---- for tests

namespace {
void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once and through the installed event filters, so the effect can be
    // read as soon as it returns; that is also why the event may live on the stack.
    QApplication::sendEvent(target, &press);
}
}  // namespace

bool TFormStreet::SelectShown() const { return selectAction_->isVisible(); }
// isHidden tells whether the box itself was hidden, while isVisible would also be false as long as
// the window is not shown.
bool TFormStreet::AllHousesShown() const { return !allHousesTick_->isHidden(); }
bool TFormStreet::AllHousesChecked() const { return allHousesTick_->isChecked(); }
void TFormStreet::ClickAllHouses() { allHousesTick_->click(); }
bool TFormStreet::DeleteEnabled() const { return deleteAction_->isEnabled(); }
void TFormStreet::TriggerSelect() { selectAction_->trigger(); }
bool TFormStreet::HouseCheckable(int row) const {
    return houseRows_.flags(houseRows_.index(row, 0)) & Qt::ItemIsUserCheckable;
}
Qt::CheckState TFormStreet::HouseState(int row) const {
    // Outside mode 2 there is no check state, and the empty value converts to Unchecked.
    return houseRows_.index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
}
QString TFormStreet::StreetsCountText() const { return streetsCount_->text(); }
QString TFormStreet::HousesCountText() const { return housesCount_->text(); }
QString TFormStreet::PickedCountText() const { return pickedCount_->text(); }
// Setting the text does not search by itself; that happens when the field loses focus or its arrow
// is pressed.
void TFormStreet::TypeFind(const QString& text) { findEdit_->setText(text); }
void TFormStreet::KeyInStreets(int key, const QString& text) { SendKey(streetsGrid_, key, text); }
void TFormStreet::KeyInHouses(int key) { SendKey(housesList_, key, QString()); }

QString TFormFindHome::StreetText() const { return streetCombo_->currentText(); }
// Choosing another street fires the index change, which clears the flat and reloads the houses.
void TFormFindHome::ChooseStreet(const QString& street) { streetCombo_->setCurrentText(street); }
int TFormFindHome::HouseCount() const { return houseCombo_->count(); }
QString TFormFindHome::HouseText() const { return houseCombo_->currentText(); }
void TFormFindHome::TypeFlat(const QString& flat) { flatEdit_->setText(flat); }
void TFormFindHome::EnterInFlat() { SendKey(flatEdit_, Qt::Key_Return, QString()); }
void TFormFindHome::PressSearch() { searchButton_->click(); }

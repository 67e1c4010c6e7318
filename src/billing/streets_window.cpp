// The streets window and the address finder.
#include "billing/streets_window.h"

#include "common/captions.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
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
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHouseColumnWidth = 100;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// ==== TFormStreet

TFormStreet::TFormStreet(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormStreet"), QStringLiteral("mvqstreet.htm"), parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Улицы"));
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QStyle* st = style();

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto action = [&](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        QAction* a = ToolBar->addAction(st->standardIcon(icon), hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    ActionNew = action("ActionNew", QStyle::SP_FileIcon, QStringLiteral("Новый"));
    ActionEdit = action("ActionEdit", QStyle::SP_FileDialogDetailedView, QStringLiteral("Править"));
    ActionDelete = action("ActionDelete", QStyle::SP_TrashIcon, QStringLiteral("Удалить"));
    ActionFind = action("ActionFind", QStyle::SP_FileDialogContentsView, QStringLiteral("Поиск "));
    ToolBar->addSeparator();
    ActionSelect = ToolBar->addAction(st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Выбрать"));
    ActionSelect->setObjectName(QStringLiteral("ActionSelect"));
    if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(ActionSelect)))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->addSeparator();
    ActionCopy = action("ActionCopy", QStyle::SP_FileLinkIcon, QStringLiteral("Копировать"));
    // Streets are added and renamed in the list of the table `streets`, not here: these three stay unavailable.
    for (QAction* a : {ActionNew, ActionEdit, ActionCopy}) a->setEnabled(false);
    connect(ActionDelete, &QAction::triggered, this, &TFormStreet::DeleteClick);
    connect(ActionFind, &QAction::triggered, this, &TFormStreet::FindClick);
    connect(ActionSelect, &QAction::triggered, this, &TFormStreet::SelectClick);

    auto* findPanel = new QWidget(this);
    findPanel->setObjectName(QStringLiteral("PanelFind"));
    LabelFind = new QLabel(QStringLiteral("Улица"), findPanel);
    EditFind = new QLineEdit(findPanel);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    QAction* findButton = EditFind->addAction(st->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    findButton->setObjectName(QStringLiteral("ButtonFind"));
    connect(findButton, &QAction::triggered, this, [this] {
        if (EditFind->hasFocus()) FindExit();
    });
    auto* findRow = new QHBoxLayout(findPanel);
    findRow->setContentsMargins(4, 2, 4, 2);
    findRow->addWidget(LabelFind);
    findRow->addWidget(EditFind, 1);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->horizontalHeader()->setStretchLastSection(true);
    model_ = new TDatasetModel(this);
    TGridColumn column;
    column.Caption = CapName.isEmpty() ? Shell().GetLangItem(QStringLiteral("Name")) : CapName;
    column.Fields = QStringList{QStringLiteral("street")};
    model_->SetColumns({column});
    model_->SetKeyField(QStringLiteral("id"));
    Grid->setModel(model_);
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!filling_) LoadHouses();
    });
    connect(Grid, &QTableView::doubleClicked, this, &TFormStreet::EnterCommand);

    auto* houses = new QWidget(this);
    houses->setObjectName(QStringLiteral("PanelHouses"));
    LabelHouses = new QLabel(QStringLiteral("Дома:"), houses);
    CheckAllHouses = new QCheckBox(QStringLiteral("Все дома"), houses);
    CheckAllHouses->setObjectName(QStringLiteral("CheckAllHouses"));
    ListHouses = new QListWidget(houses);
    ListHouses->setObjectName(QStringLiteral("ListHouses"));
    ListHouses->setFlow(QListView::TopToBottom);
    ListHouses->setWrapping(true);
    ListHouses->setResizeMode(QListView::Adjust);
    ListHouses->setGridSize(QSize(kHouseColumnWidth, 20));
    ListHouses->setUniformItemSizes(true);
    connect(CheckAllHouses, &QCheckBox::clicked, this, &TFormStreet::CheckAll);
    connect(ListHouses, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_ || mode_ != 2) return;
        const int row = ListHouses->row(item);
        if (row >= 0 && row < houseIds_.size()) {
            picked_ = PickHouse(picked_, houseIds_[row], item->checkState() == Qt::Checked);
            ShowCounts();
        }
    });
    connect(ListHouses, &QListWidget::itemDoubleClicked, this, &TFormStreet::EnterCommand);
    auto* housesTop = new QHBoxLayout;
    housesTop->addWidget(LabelHouses);
    housesTop->addStretch(1);
    housesTop->addWidget(CheckAllHouses);
    auto* housesLayout = new QVBoxLayout(houses);
    housesLayout->setContentsMargins(4, 0, 0, 0);
    housesLayout->addLayout(housesTop);
    housesLayout->addWidget(ListHouses, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter"));
    split->addWidget(Grid);
    split->addWidget(houses);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusStreets = new QLabel(StatusBar);
    StatusHouses = new QLabel(StatusBar);
    StatusPicked = new QLabel(StatusBar);
    StatusBar->addWidget(StatusStreets, 1);
    StatusBar->addWidget(StatusHouses, 1);
    StatusBar->addWidget(StatusPicked, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(findPanel);
    layout->addWidget(split, 1);
    layout->addWidget(StatusBar);
    resize(560, 400);
}

TFormStreet::~TFormStreet() {
    model_->SetDataset(nullptr);
}

void TFormStreet::Execute(const QString& houseIds, const QString& callerName, QWidget* button, int mode) {
    picked_ = houseIds;
    callerName_ = callerName;
    callerControl_ = button;
    mode_ = mode;
    const bool picker = mode_ == 2;
    CheckAllHouses->setVisible(picker);
    StatusPicked->setVisible(picker);
    ActionSelect->setVisible(!callerName_.isEmpty());
    if (!callerName_.isEmpty()) setWindowTitle(QStringLiteral("Выбор адреса"));
    RefreshStreets();
    SelectRow(0);
    ShowInMain();
    ShowWorkWindow(this);
    Grid->setFocus();
}

void TFormStreet::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    Grid->setColumnWidth(0, std::max(40, Grid->width() - 30));
}

void TFormStreet::OnActivate() {
    TWorkWindow::OnActivate();
    RefreshStreets();
}

void TFormStreet::RefreshStreets() {
    const QString keep = CurrentStreet();
    const int keepRow = Grid->currentIndex().row();
    std::unique_ptr<sql::Dataset> fresh;
    try {
        fresh = dm_.OpenRead(StreetsSql());
    } catch (const sql::Error& e) {
        ShowError(Grid, e.Message());
        return;
    }
    filling_ = true;
    model_->SetDataset(fresh.get());
    streets_ = std::move(fresh);
    filling_ = false;
    int row = 0;
    if (!keep.isEmpty()) {
        const int at = streets_->FieldIndex(QStringLiteral("street"));
        row = std::max(0, std::min(keepRow, streets_->RecordCount() - 1));
        for (int r = 0; r < streets_->RecordCount(); ++r)
            if (streets_->AsStringAt(r, at) == keep) row = r;
    }
    SelectRow(row);
    EnableCommands();
}

void TFormStreet::SelectRow(int row) {
    if (!streets_ || streets_->IsEmpty()) {
        LoadHouses();
        return;
    }
    row = std::clamp(row, 0, streets_->RecordCount() - 1);
    Grid->setCurrentIndex(model_->index(row, 0));
    Grid->scrollTo(model_->index(row, 0));
    LoadHouses();
}

QString TFormStreet::CurrentStreet() const {
    const int row = Grid->currentIndex().row();
    if (!streets_ || row < 0 || row >= streets_->RecordCount()) return {};
    return streets_->AsStringAt(row, streets_->FieldIndex(QStringLiteral("street")));
}

QStringList TFormStreet::HouseCaptions() const {
    QStringList out;
    for (int i = 0; i < ListHouses->count(); ++i) out << ListHouses->item(i)->text();
    return out;
}

void TFormStreet::LoadHouses() {
    filling_ = true;
    ListHouses->clear();
    houseIds_.clear();
    const QString street = CurrentStreet();
    if (!street.isEmpty()) {
        try {
            auto ds = dm_.OpenRead(StreetHousesSql(), {{QStringLiteral("street"), UpperText(street)}});
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const int id = static_cast<int>(ds->AsInteger("id"));
                auto* item = new QListWidgetItem(HouseCaption(ds->AsInteger("home"), ds->AsString("home_alpha"), false),
                                                 ListHouses);
                if (mode_ == 2) item->setCheckState(IsHousePicked(picked_, id) ? Qt::Checked : Qt::Unchecked);
                else item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
                houseIds_ << id;
            }
        } catch (const sql::Error& e) {
            ShowError(ListHouses, e.Message());
        }
    }
    if (ListHouses->count() > 0) ListHouses->setCurrentRow(0);
    filling_ = false;
    ShowCounts();
}

void TFormStreet::ShowCounts() {
    StatusStreets->setText(QStringLiteral("Улиц: %1").arg(streets_ ? streets_->RecordCount() : 0));
    StatusHouses->setText(QStringLiteral("Домов: %1").arg(houseIds_.size()));
    StatusPicked->setText(QStringLiteral("Выбрано домов: %1").arg(PickedCount(picked_)));
    if (mode_ == 2) {
        const QSignalBlocker block(CheckAllHouses);
        bool all = !houseIds_.isEmpty();
        for (int id : houseIds_) all = all && IsHousePicked(picked_, id);
        CheckAllHouses->setChecked(all);
    }
}

void TFormStreet::EnableCommands() {
    const bool any = streets_ && !streets_->IsEmpty();
    ActionDelete->setEnabled(any);
    ActionFind->setEnabled(any);
}

void TFormStreet::CheckHouse(int row, bool checked) {
    if (QListWidgetItem* item = ListHouses->item(row)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFormStreet::CheckAll(bool checked) {
    if (mode_ != 2) return;
    picked_ = PickHouses(picked_, houseIds_, checked);
    filling_ = true;
    for (int i = 0; i < ListHouses->count(); ++i)
        ListHouses->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    const QSignalBlocker block(CheckAllHouses);
    CheckAllHouses->setChecked(checked);
    ShowCounts();
}

void TFormStreet::SelectClick() {
    if (callerName_.isEmpty()) return;
    TWorkWindow* caller = FindWorkWindow(callerName_);
    if (!caller) return;
    // Never a null text: the host tells a hand-back (even of no houses) from none by it.
    dm_.AddressChoice = picked_.isNull() ? QStringLiteral("") : picked_;
    if (auto* target = dynamic_cast<TPickedHousesTarget*>(caller)) target->SetPendingHouses(dm_.AddressChoice);
    ShowWorkWindow(caller);
    CloseWindow();
}

void TFormStreet::EnterCommand() {
    if (ActionSelect->isVisible()) SelectClick();
    // Otherwise Enter edits, and streets are not edited here.
}

void TFormStreet::DeleteClick() {
    if (!streets_ || streets_->IsEmpty() || Grid->currentIndex().row() < 0) return;
    const QString street = CurrentStreet();
    const int row = Grid->currentIndex().row();
    const qint64 id = streets_->AsIntegerAt(row, streets_->FieldIndex(QStringLiteral("id")));
    try {
        auto count = dm_.OpenRead(StreetHouseCountSql(), {{QStringLiteral("street"), UpperText(street)}});
        if (count->AsInteger(0) > 0) {
            ShowError(Grid, QStringLiteral("Нельзя удалять улицу, если по ней есть список домов!!!"));
            return;
        }
    } catch (const sql::Error& e) {
        ShowError(Grid, e.Message());
        return;
    }
    if (!AskYesNo(Grid, QStringLiteral("Улица \"%1\" будет удалена !!!\nПодтвердите удаление !").arg(street))) return;
    QString error;
    if (!ExecWrite(dm_, {QStringLiteral("DELETE from `streets` WHERE `id`=:id")}, {{QStringLiteral("id"), id}}, error) &&
        !error.isEmpty())
        ShowError(Grid, QStringLiteral("Ошибка удаления записи из таблицы Streets. Ошибка ") + error);
    RefreshStreets();
}

void TFormStreet::FindClick() {
    EditFind->setFocus();
    EditFind->selectAll();
}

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
    const QString text = TrimText(EditFind->text());
    if (!text.isEmpty()) SelectStreet(text);
}

void TFormStreet::SearchKey(QWidget* target, const QString& text) {
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    if (text.size() != 1 || !IsStreetSearchChar(c)) {
        search_.Clear();
        return;
    }
    const QString& wanted = search_.Add(c, Clock());
    if (target == ListHouses) {
        const int row = FindByPrefix(HouseCaptions(), wanted);
        if (row >= 0) ListHouses->setCurrentRow(row);
    } else {
        SelectStreet(wanted);
    }
}

bool TFormStreet::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn && watched == EditFind) dm_.SetRussian();
    if (event->type() == QEvent::FocusOut && watched == EditFind) FindExit();
    if (event->type() != QEvent::KeyPress || !w || (w != this && !isAncestorOf(w)))
        return TWorkWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool inGrid = w == Grid || w == Grid->viewport();
    const bool inList = w == ListHouses || w == ListHouses->viewport();
    if ((k == Qt::Key_F && mods == Qt::ControlModifier) || (k == Qt::Key_F6 && mods == Qt::NoModifier)) {
        FindClick();
        return true;
    }
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return TWorkWindow::eventFilter(watched, event);
    if (k == Qt::Key_F8 || (k == Qt::Key_Delete && inGrid)) {
        DeleteClick();
        return true;
    }
    if (k == Qt::Key_F2 || k == Qt::Key_Insert || k == Qt::Key_F4) return true;  // New and Edit: nothing here
    if (IsEnter(k) && w == EditFind) {
        Grid->setFocus();
        return true;
    }
    if (IsEnter(k) && (inGrid || inList)) {
        EnterCommand();
        return true;
    }
    if ((inGrid || inList) && k != Qt::Key_Escape && k != Qt::Key_Space) {
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            SearchKey(inList ? static_cast<QWidget*>(ListHouses) : Grid, key->text());
            return true;
        }
        // Moving keys keep their work; any other key ends the search text.
        search_.Clear();
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ==== TFormFindHome

TFormFindHome::TFormFindHome(TDMform& dm, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), dm_(dm) {
    setObjectName(QStringLiteral("FormFindHome"));
    setWindowTitle(QStringLiteral("Поиск по адресу"));
    setAutoFillBackground(true);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    Caption = new QLabel(QStringLiteral("Поиск по адресу"), frame);
    QFont bold = Caption->font();
    bold.setBold(true);
    Caption->setFont(bold);
    ButtonX = new QToolButton(frame);
    ButtonX->setObjectName(QStringLiteral("ButtonX"));
    ButtonX->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ButtonX->setToolTip(QStringLiteral("Закрыть"));
    ButtonX->setAutoRaise(true);
    ButtonX->setFocusPolicy(Qt::NoFocus);
    StreetBox = new QComboBox(frame);
    StreetBox->setObjectName(QStringLiteral("StreetBox"));
    HouseBox = new QComboBox(frame);
    HouseBox->setObjectName(QStringLiteral("HouseBox"));
    FlatEdit = new QLineEdit(frame);
    FlatEdit->setObjectName(QStringLiteral("FlatEdit"));
    ButtonSearch = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Искать"), frame);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), frame);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    for (QWidget* w : std::initializer_list<QWidget*>{StreetBox, HouseBox, FlatEdit}) w->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(Caption, 1);
    top->addWidget(ButtonX);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Улица"), frame), 0, 0);
    grid->addWidget(StreetBox, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Дом"), frame), 1, 0);
    grid->addWidget(HouseBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Квартира"), frame), 1, 2);
    grid->addWidget(FlatEdit, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonSearch);
    buttons->addWidget(ButtonClose);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(8, 4, 8, 8);
    inner->addLayout(top);
    inner->addLayout(grid);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    HouseBox->setMinimumWidth(80);
    FlatEdit->setMaximumWidth(80);
    resize(340, 120);

    connect(StreetBox, &QComboBox::currentIndexChanged, this, [this] {
        FlatEdit->clear();
        LoadHouses();
    });
    connect(ButtonSearch, &QPushButton::clicked, this, &TFormFindHome::SearchClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonX, &QToolButton::clicked, this, &QWidget::close);
}

void TFormFindHome::Execute(const QString& street, int left, int top) {
    QStringList streets;
    try {
        auto ds = dm_.OpenRead(FinderStreetsSql());
        for (ds->First(); !ds->Eof(); ds->Next()) streets << ds->AsString("street");
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return;
    }
    if (streets.isEmpty()) {
        ShowWarning(nullptr, QStringLiteral("Справочник улиц пуст !!!"));
        return;
    }
    move(left, top);
    {
        const QSignalBlocker block(StreetBox);
        StreetBox->clear();
        StreetBox->addItems(streets);
        StreetBox->setCurrentIndex(std::max(0, FindByPrefix(streets, street)));
    }
    FlatEdit->clear();
    LoadHouses();
    show();
    raise();
    activateWindow();
    if (streets.size() < 2) HouseBox->setFocus();
    else StreetBox->setFocus();
}

void TFormFindHome::LoadHouses() {
    HouseBox->clear();
    houseIds_.clear();
    const QString street = StreetBox->currentText();
    if (street.isEmpty()) return;
    try {
        auto ds = dm_.OpenRead(FinderHousesSql(), {{QStringLiteral("street"), UpperText(street)}});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            HouseBox->addItem(HouseCaption(ds->AsInteger("home"), ds->AsString("home_alpha"), true));
            houseIds_ << static_cast<int>(ds->AsInteger("id"));
        }
    } catch (const sql::Error& e) {
        ShowError(HouseBox, e.Message());
    }
    if (HouseBox->count() > 0) HouseBox->setCurrentIndex(0);
}

int TFormFindHome::FindAccount(int houseId, const QString& flat) {
    const QString digits = LeadingDigitsPart(flat, 1);
    const QString rest = LeadingDigitsPart(flat, 2);
    QVariantMap params{{QStringLiteral("house"), houseId}};
    if (!digits.isEmpty()) params.insert(QStringLiteral("flat"), digits);
    if (!rest.isEmpty()) params.insert(QStringLiteral("flatAlpha"), rest);
    auto ds = dm_.OpenRead(FinderAccountSql(!digits.isEmpty(), !rest.isEmpty()), params);
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger("id"));
}

void TFormFindHome::SearchClick() {
    const int index = HouseBox->currentIndex();
    if (index < 0 || index >= houseIds_.size()) return;
    try {
        const int account = FindAccount(houseIds_[index], FlatEdit->text());
        if (account > 0) dm_.MarkChanged(QStringLiteral("accounts"), account);
    } catch (const sql::Error& e) {
        ShowError(FlatEdit, e.Message());
    }
    close();
}

bool TFormFindHome::event(QEvent* event) {
    // The finder is a pop-up: it closes when another window takes the focus.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) close();
    return QWidget::event(event);
}

bool TFormFindHome::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == HouseBox && houseIds_.size() == 1) {
        FlatEdit->setFocus();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (IsEnter(key->key()) && key->modifiers() == Qt::NoModifier) {
            if (watched == FlatEdit) SearchClick();
            else if (watched == HouseBox) focusNextChild();
            else return false;  // the street box keeps its Enter
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ==== registration

void RegisterStreetWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kStreets), [&dm](const QVariantMap& args) {
        auto* w = new TFormStreet(dm);
        w->Execute(args.value(QStringLiteral("HouseIds")).toString(), args.value(QStringLiteral("CallerName")).toString(),
                   args.value(QStringLiteral("Button")).value<QWidget*>(), args.value(QStringLiteral("Mode")).toInt());
        return true;
    });
    factory.Register(QLatin1String(winname::kFindHouse), [&dm](const QVariantMap& args) {
        auto* owner = args.value(QStringLiteral("Owner")).value<QWidget*>();
        TFormFindHome* finder = owner ? owner->findChild<TFormFindHome*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!finder) {
            finder = new TFormFindHome(dm, owner);
            if (!owner) finder->setAttribute(Qt::WA_DeleteOnClose);
        }
        finder->Execute(args.value(QStringLiteral("Street")).toString(), args.value(QStringLiteral("Left")).toInt(),
                        args.value(QStringLiteral("Top")).toInt());
        return true;
    });
}

/*
 * Shows the meters of one owner in an upper grid and the readings of the chosen meter in a lower
 * one, with a panel for entering a reading. The selection, the input mode and the loaded lists
 * live in model_; the widgets are refilled from it in a fixed chain: ShowMeters, ShowReadings,
 * ShowCurrentReading, SetButtons. Row changes in the grids feed back into model_, and loaded_
 * blocks that feedback while code fills the grids. Execute must run before the window has content,
 * since it sets up model_ and does the first load. Changes made in other windows arrive through
 * OnActivate.
 */
#include "billing/meter_list_window.h"

#include "billing/meter_captions.h"
#include "billing/meter_pictures.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "platform/tdatetime.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Colours written as $BBGGRR.
QColor FromBgr(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// An empty date gives an empty cell instead of a formatted one, so a meter without a closing date
// shows nothing in that column.
QString DateCellText(const sql::Dataset& ds, int row, int field) {
    const double d = ds.AsDateTimeAt(row, field);
    return IsEmptyDate(d) ? QString() : DateToStr(d);
}

// The meter grid: the working mark as a picture, the direction in words, dates as "dd.mm.yyyy" and the font colour
// of the service.
class TMeterGridModel : public TDatasetModel {
public:
    using TDatasetModel::TDatasetModel;
    // Handles the roles and columns that need special treatment and leaves the rest to the base
    // class. A row past the end of the dataset yields an empty value, so a request that comes with
    // no dataset or a shorter one reads nothing.
    QVariant data(const QModelIndex& index, int role) const override {
        const sql::Dataset* ds = Dataset();
        if (!index.isValid() || !ds || index.row() >= ds->RecordCount()) return {};
        const int row = index.row(), column = index.column();
        if (column == 0) {
            if (role == Qt::DecorationRole) {
                // An end date earlier than 1 January 1900 counts as no end date, and the picture
                // function then gets true. An end date of 15.03.2024 gives false.
                const double end = ds->AsDateTimeAt(row, ds->FieldIndex(QStringLiteral("date_end")));
                return MeterStatePicture(end < tdt::EncodeDate(1900, 1, 1));
            }
            // The column is bound to Id, so without this empty text the row's key would be printed
            // beside the picture.
            if (role == Qt::DisplayRole) return {};
        }
        if (role == Qt::DisplayRole) {
            // Columns are recognised by field name here, not by position, so they may be
            // reordered, apart from column 0. The name is lowered first because the column list
            // spells it "Sc_dir" or "Date_start", while the tests below use small letters.
            const QString field = Columns().at(column).Fields.value(0).toLower();
            // Zero means the forward direction; any other number is shown as back.
            if (field == u"sc_dir") return ds->AsIntegerAt(row, ds->FieldIndex(field)) != 0 ? CapBack : CapForward;
            if (field.startsWith(u"date_")) return DateCellText(*ds, row, ds->FieldIndex(field));
        }
        if (role == Qt::ForegroundRole) {
            // The service code picks the text colour for the whole row. FromBgr takes red from the
            // lowest byte, so 0xFF0000 is pure blue and 0x0000FF pure red. A code without a case
            // gets no brush, and the view uses its normal text colour.
            switch (ds->AsIntegerAt(row, ds->FieldIndex(QStringLiteral("service")))) {
            case 4: return QBrush(FromBgr(0x800080));
            case 5: return QBrush(FromBgr(0xFF0000));
            case 6: return QBrush(Qt::black);
            case 9: return QBrush(FromBgr(0x800000));
            case 10: return QBrush(FromBgr(0x0000FF));
            default: return {};
            }
        }
        return TDatasetModel::data(index, role);
    }
};

// The reading grid: the month as "yyyy - month name", values with the meter's decimals, the author with the note;
// a reading typed in by import (`type_input` 1) on yellow, a negative volume in red.
class TReadingGridModel : public TDatasetModel {
public:
    using TDatasetModel::TDatasetModel;
    // Digits after the point for the value and volume columns. ShowReadings sets it from the
    // current meter's scale before it hands over the dataset; 3 applies until then.
    int Decimals = 3;
    QVariant data(const QModelIndex& index, int role) const override {
        const sql::Dataset* ds = Dataset();
        if (!index.isValid() || !ds || index.row() >= ds->RecordCount()) return {};
        const int row = index.row(), column = index.column();
        // Read ahead of the role tests because both the displayed text and the colours of the
        // volume cell depend on it.
        const double volume = ds->AsFloatAt(row, ds->FieldIndex(QStringLiteral("volume")));
        if (role == Qt::DisplayRole) {
            // These cases go by column position and must match the order of the columns given to
            // this model in BuildControls. Moving a column there means moving its case here, as
            // well as the tests for columns 2 and 3 below.
            switch (column) {
            case 0: {
                // The month is stored as "yyyymm". For "202403" the two characters from position 4
                // give 3, so the cell shows "2024 - " and the name of the third month in small
                // letters. Text that is too short or has a month outside 1 to 12 is shown as it is
                // stored.
                const QString m = ds->AsStringAt(row, ds->FieldIndex(QStringLiteral("date_month")));
                const int month = m.mid(4, 2).toInt();
                if (m.size() < 6 || month < 1 || month > 12) return m;
                return m.left(4) + QStringLiteral(" - ") + MonthName(month, false).toLower();
            }
            case 1: return DateCellText(*ds, row, ds->FieldIndex(QStringLiteral("date_in")));
            case 2: return MeterNumberText(ds->AsFloatAt(row, ds->FieldIndex(QStringLiteral("value"))), Decimals);
            case 3: return MeterNumberText(volume, Decimals);
            case 4: {
                // The user name is trimmed so that padding does not stand before the slash. The
                // slash itself appears only when there is a note.
                const QString user = ds->AsStringAt(row, ds->FieldIndex(QStringLiteral("username"))).trimmed();
                const QString note = ds->AsStringAt(row, ds->FieldIndex(QStringLiteral("info")));
                return note.isEmpty() ? user : user + QStringLiteral(" / ") + note;
            }
            default: break;
            }
        }
        if (role == Qt::TextAlignmentRole && (column == 2 || column == 3))
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        // Tested before the type_input mark, so a negative volume keeps its own background even in
        // a row that carries that mark.
        if (column == 3 && volume < 0) {
            if (role == Qt::ForegroundRole) return QBrush(Qt::red);
            if (role == Qt::BackgroundRole) return QApplication::palette().brush(QPalette::Button);
        }
        if (role == Qt::BackgroundRole) {
            // The field may be absent from the dataset; its index is then negative and the row
            // gets no mark.
            const int typeInput = ds->FieldIndex(QStringLiteral("type_input"));
            if (typeInput >= 0 && ds->AsIntegerAt(row, typeInput) == 1) return QBrush(FromBgr(0xFFFF00));
        }
        return TDatasetModel::data(index, role);
    }
};

// Binds a column to a single field. The grid models take the first entry of Fields, so this is the
// name they compare or read.
TGridColumn Column(const QString& caption, const QString& field, int width) {
    TGridColumn c;
    c.Caption = caption;
    c.Fields = {field};
    c.Width = width;
    return c;
}

// Each column its width, and never narrower than its title, so no title is cut.
void SetColumnWidths(QTableView* view, const TGridColumns& columns) {
    // The view must already have its model, because the size hint is measured from the header text
    // the model supplies. With a width of 40 and a hint of 55 the column becomes 55 wide.
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, std::max(columns[i].Width, view->horizontalHeader()->sectionSizeHint(i)));
}

// Both grids select one whole row and allow no editing in the cells, so the current row alone
// tells which meter or reading is meant. Changes go through the commands and the entry panel.
QTableView* MakeGrid(QWidget* parent) {
    auto* v = new QTableView(parent);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setHighlightSections(false);
    v->setAlternatingRowColors(false);
    return v;
}

}  // namespace

// Only the controls are built here. The grids stay empty until Execute tells model_ whose meters
// to load.
TFormCount::TFormCount(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormCount"), QStringLiteral("mvqpulist.htm"), parent), dm_(dm), model_(dm) {
    BuildControls();
    resize(1000, 640);
}

TFormCount::~TFormCount() = default;

// Builds the upper and lower halves, then connects the signals. The order matters: each grid gets
// its model before its column widths are measured and before its selection model is connected.
void TFormCount::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    root->addWidget(splitter);

    // ---- meters
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    MeterBar = new QToolBar(top);
    MeterBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActNew = MeterBar->addAction(MeterToolPicture(QStringLiteral("new")), CapNew, this, &TFormCount::NewMeter);
    ActEdit = MeterBar->addAction(MeterToolPicture(QStringLiteral("edit")), CapEdit, this, &TFormCount::EditMeter);
    ActDelete =
        MeterBar->addAction(MeterToolPicture(QStringLiteral("delete")), CapDelete, this, &TFormCount::DeleteMeter);
    MeterBar->addSeparator();
    ActReport =
        MeterBar->addAction(MeterToolPicture(QStringLiteral("report")), CapReport, this, &TFormCount::OpenReport);
    MeterBar->addSeparator();
    ActUp = MeterBar->addAction(MeterToolPicture(QStringLiteral("up")), CapUp, this, &TFormCount::MoveUp);
    ActDown = MeterBar->addAction(MeterToolPicture(QStringLiteral("down")), CapDown, this, &TFormCount::MoveDown);
    ActUp->setToolTip(MeterCaption("ChangeOrderMeters") + QStringLiteral(" - ") + CapUp);
    ActDown->setToolTip(MeterCaption("ChangeOrderMeters") + QStringLiteral(" - ") + CapDown);
    topLayout->addWidget(MeterBar);
    MeterGrid = MakeGrid(top);
    MeterGrid->setObjectName(QStringLiteral("MeterGrid"));
    topLayout->addWidget(MeterGrid);
    meterModel_ = new TMeterGridModel(this);
    // The first column has no title because TMeterGridModel draws the state picture there. That
    // model tests for column 0 by position, so this column must stay first.
    meterModel_->SetColumns({Column(QString(), QStringLiteral("Id"), 20),
                             Column(MeterCaption("Utilities"), QStringLiteral("Name"), 180),
                             Column(QStringLiteral("N"), QStringLiteral("Number"), 40),
                             Column(MeterCaption("Direction"), QStringLiteral("Sc_dir"), 85),
                             Column(MeterCaption("SerialNumber"), QStringLiteral("Sn"), 110),
                             Column(MeterCaption("Manufacturer"), QStringLiteral("Producer"), 100),
                             Column(CapModel, QStringLiteral("Model"), 80),
                             Column(MeterCaption("Place"), QStringLiteral("Place"), 60),
                             Column(MeterCaption("Installed"), QStringLiteral("Date_start"), 80),
                             Column(MeterCaption("Disabled"), QStringLiteral("Date_end"), 80),
                             Column(MeterCaption("AccGisPu"), QStringLiteral("AccGisPu"), 120),
                             Column(CapComment, QStringLiteral("Comment"), 90),
                             Column(CapAuthor, QStringLiteral("UserName"), 140)});
    MeterGrid->setModel(meterModel_);
    SetColumnWidths(MeterGrid, meterModel_->Columns());

    // ---- readings and the entry panel
    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    ReadingBar = new QToolBar(bottom);
    ReadingBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActAddReading =
        ReadingBar->addAction(MeterToolPicture(QStringLiteral("new")), CapAdd, this, &TFormCount::AddReading);
    ActEditReading =
        ReadingBar->addAction(MeterToolPicture(QStringLiteral("edit")), CapEdit, this, &TFormCount::EditReading);
    ActDeleteReading =
        ReadingBar->addAction(MeterToolPicture(QStringLiteral("delete")), CapDelete, this, &TFormCount::DeleteReading);
    bottomLayout->addWidget(ReadingBar);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    bottomLayout->addLayout(row);
    ReadingGrid = MakeGrid(bottom);
    ReadingGrid->setObjectName(QStringLiteral("ReadingGrid"));
    row->addWidget(ReadingGrid, 1);
    auto* readingModel = new TReadingGridModel(this);
    // Kept through a base class pointer, but ShowReadings casts it back to TReadingGridModel to
    // set Decimals. Another model class put here would break that cast.
    readingModel_ = readingModel;
    readingModel_->SetColumns({Column(CapYear + QStringLiteral("/") + CapMonth, QStringLiteral("Date_month"), 110),
                               Column(MeterCaption("DateMeterRead"), QStringLiteral("Date_in"), 80),
                               Column(CapValue, QStringLiteral("Value"), 80),
                               Column(CapVolume, QStringLiteral("Volume"), 60),
                               Column(CapAuthor + QStringLiteral("/") + CapComment, QStringLiteral("UserName"), 230)});
    ReadingGrid->setModel(readingModel_);
    SetColumnWidths(ReadingGrid, readingModel_->Columns());

    PanelEntry = new QWidget(bottom);
    PanelEntry->setObjectName(QStringLiteral("PanelEntry"));
    PanelEntry->setFixedWidth(330);
    row->addWidget(PanelEntry);
    auto* entry = new QVBoxLayout(PanelEntry);
    entry->setContentsMargins(4, 4, 4, 4);

    PanelOverdue = new QFrame(PanelEntry);
    PanelOverdue->setFrameShape(QFrame::StyledPanel);
    PanelOverdue->setStyleSheet(QStringLiteral("QFrame { background: #FFE4E1; }"));
    auto* overdue = new QHBoxLayout(PanelOverdue);
    overdue->setContentsMargins(4, 2, 4, 2);
    auto* overduePicture = new QLabel(PanelOverdue);
    overduePicture->setPixmap(MeterToolPicture(QStringLiteral("warning")).pixmap(16, 16));
    overdue->addWidget(overduePicture);
    overdue->addWidget(new QLabel(MeterCaption("OutDatedMetering"), PanelOverdue), 1);
    // The "Disable" button has no action of its own: the meter is closed in its parameters.
    overdue->addWidget(new QPushButton(MeterCaption("Disable"), PanelOverdue));
    // Hidden until ShowReadings decides, for the meter then chosen, whether the strip applies.
    PanelOverdue->hide();
    entry->addWidget(PanelOverdue);

    GroupDate = new QGroupBox(CapDate, PanelEntry);
    auto* date = new QGridLayout(GroupDate);
    date->addWidget(new QLabel(CapYear, GroupDate), 0, 0);
    SpinYear = new QSpinBox(GroupDate);
    // A spin box clamps what it is given: a reading from 1985 would be shown as 1990.
    SpinYear->setRange(1990, 2100);
    date->addWidget(SpinYear, 0, 1);
    date->addWidget(new QLabel(CapMonth, GroupDate), 0, 2);
    ComboMonth = new QComboBox(GroupDate);
    // Items are added in calendar order, so the index is the month number less one. The rest of
    // the class converts on that basis.
    for (int m = 1; m <= 12; ++m) ComboMonth->addItem(MonthName(m, false));
    date->addWidget(ComboMonth, 0, 3);
    date->addWidget(new QLabel(MeterCaption("DateMeterRead"), GroupDate), 1, 0, 1, 2);
    EditDate = new QLineEdit(GroupDate);
    // The mask fixes the shape but not the calendar: 31.02.2024 can still be typed. SaveReading
    // therefore parses the text before it uses it.
    EditDate->setInputMask(QStringLiteral("99.99.9999"));
    date->addWidget(EditDate, 1, 2, 1, 2);
    entry->addWidget(GroupDate);

    auto* values = new QGridLayout;
    // The two radio buttons share a parent, which makes them exclude each other without a button
    // group.
    RadioValue = new QRadioButton(MeterCaption("Value"), PanelEntry);
    RadioVolume = new QRadioButton(MeterCaption("MeterVolume"), PanelEntry);
    EditValue = new QLineEdit(PanelEntry);
    EditVolume = new QLineEdit(PanelEntry);
    EditValue->setAlignment(Qt::AlignRight);
    EditVolume->setAlignment(Qt::AlignRight);
    values->addWidget(RadioValue, 0, 0);
    values->addWidget(EditValue, 0, 1);
    values->addWidget(RadioVolume, 1, 0);
    values->addWidget(EditVolume, 1, 1);
    values->addWidget(new QLabel(MeterCaption("Notes:"), PanelEntry), 2, 0, 1, 2);
    EditNote = new QLineEdit(PanelEntry);
    values->addWidget(EditNote, 3, 0, 1, 2);
    entry->addLayout(values);

    auto* buttons = new QHBoxLayout;
    ButtonOk = new QPushButton(CapOk, PanelEntry);
    ButtonHelp = new QPushButton(CapHelp, PanelEntry);
    ButtonCancel = new QPushButton(CapCancel, PanelEntry);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonHelp);
    buttons->addWidget(ButtonCancel);
    entry->addLayout(buttons);
    CheckArchive = new QCheckBox(MeterCaption("EditArchiveMeter"), PanelEntry);
    entry->addWidget(CheckArchive);
    entry->addStretch(1);
    SetDefaultButton(ButtonOk);

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // Connected after setModel, since a view gets a new selection model with its model and a
    // connection to the earlier one would go silent. Later refills call SetDataset on the same
    // model, so the connection holds. If a grid ever gets another model, connect again.
    connect(MeterGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnMeterRowChanged(current.row()); });
    connect(ReadingGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnReadingRowChanged(current.row()); });
    connect(MeterGrid, &QTableView::doubleClicked, this, [this] {
        if (ActEdit->isEnabled()) EditMeter();
    });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling the panel from code does not overwrite the date through OnMonthChosen.
    connect(ComboMonth, qOverload<int>(&QComboBox::activated), this, [this] { OnMonthChosen(); });
    // Unlike the month list, valueChanged is also sent for setValue. The focus test lets the
    // user's own change through and holds back the fill by ShowCurrentReading while the focus is
    // elsewhere.
    connect(SpinYear, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (SpinYear->hasFocus()) OnMonthChosen();
    });
    connect(RadioValue, &QRadioButton::clicked, this, [this] { SetInputMode(TMeterListModel::ValueMode); });
    connect(RadioVolume, &QRadioButton::clicked, this, [this] { SetInputMode(TMeterListModel::VolumeMode); });
    // The textEdited signal is not sent by setText. That lets OnValueEdited fill the volume and
    // OnVolumeEdited fill the value without setting each other off in a loop.
    connect(EditValue, &QLineEdit::textEdited, this, [this] { OnValueEdited(); });
    connect(EditVolume, &QLineEdit::textEdited, this, [this] { OnVolumeEdited(); });
    connect(EditNote, &QLineEdit::textEdited, this, [this] { SetOkLook(ButtonOk->text(), true); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { SaveReading(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormCount::CancelEntry);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    // The archive box affects what may be edited, so the panel and the buttons are worked out
    // again. This also refills the fields from model_, and anything typed but not saved is
    // dropped.
    connect(CheckArchive, &QCheckBox::toggled, this, [this] { ShowCurrentReading(); });
}

// If the owner's text cannot be had, the result is shown to the user and the title is still put
// together, so the window can open all the same.
QString TFormCount::Caption() const {
    const ModelResult<QString> owner = model_.OwnerCaption(dm_.Shell().CurrentAccount().Code, dm_.Shell().CurrentAccount().Holder);
    ShowResult(nullptr, owner);
    return MeterCaption("Мetering:") + QStringLiteral(" ") + owner.ValueOr();
}

// Opens the window for one owner. Setup must come first: the settings key, the title and the
// loading all ask model_ which tables and owner it works with. The pending change is taken before
// the load, since the lists read below already cover it.
void TFormCount::Execute(const QString& kind, const TAccess& access, qint64 ownerId) {
    model_.Setup(kind, access, ownerId);
    model_.Adding = false;
    dm_.TakeChange();
    // The input mode is remembered separately for flats and houses. The stored text "1" means
    // entry by volume; anything else, including text that is no number, means entry by value.
    // closeEvent writes model_.Mode itself, so VolumeMode has to keep the value 1 for the choice
    // to come back.
    model_.Mode = dm_.Shell().Setting(model_.Tables().Flat() ? QStringLiteral("count.flat")
                                                                : QStringLiteral("count.house"))
                      .toInt() == 1
                      ? TMeterListModel::VolumeMode
                      : TMeterListModel::ValueMode;
    setWindowTitle(Caption());
    const double work = dm_.Month().WorkDate;
    SpinYear->setValue(WorkYear(work));
    ComboMonth->setCurrentIndex(WorkMonth(work) - 1);
    EditDate->setText(DateToStr(tdt::Today()));
    (model_.Mode == TMeterListModel::VolumeMode ? RadioVolume : RadioValue)->setChecked(true);
    model_.LoadMeters();
    ShowMeters(0);
    ScrollContents();
    ShowInMain();
}

// Puts the meter list of model_ into the grid and then the readings. It does not read the meters
// again: a caller that needs fresh rows calls LoadMeters first. An id above 0 selects that meter;
// 0 keeps the row model_ already has.
void TFormCount::ShowMeters(qint64 selectId) {
    // Swapping the dataset can move the grid's current row. While loaded_ is false
    // OnMeterRowChanged ignores this, so the selection in model_ is not overwritten.
    loaded_ = false;
    if (selectId > 0) model_.SelectMeterById(selectId);
    meterModel_->SetDataset(model_.Meters());
    loaded_ = true;
    if (model_.MeterRow() >= 0) MeterGrid->setCurrentIndex(meterModel_->index(model_.MeterRow(), 1));
    // Called directly as well, because with an empty meter list no current row is set and no
    // signal would clear the readings of the former meter.
    ShowReadings();
}

// Row -1 means the grid has no current row and is ignored. The server is asked for only when the
// row differs from the one in model_; if the connection is down, model_ stays on its former meter
// and the readings are not refreshed.
void TFormCount::OnMeterRowChanged(int row) {
    if (!loaded_ || row < 0) return;
    if (row != model_.MeterRow()) {
        if (!dm_.ServerAlive()) return;
        model_.SelectMeter(row);
    }
    ShowReadings();
}

// Refills the lower half for the current meter. The overdue strip is limited to flat meters,
// whatever model_.Overdue() says for a house.
void TFormCount::ShowReadings() {
    PanelOverdue->setVisible(model_.Tables().Flat() && model_.Overdue());
    // Set before the dataset, so that the new rows are drawn with this meter's number of decimals
    // and not the former one's.
    static_cast<TReadingGridModel*>(readingModel_)->Decimals = model_.Scale().Decimals();
    // The old state of loaded_ is saved and put back rather than set to true, so a caller that has
    // blocked the signals keeps them blocked. While it is false, setting the current row neither
    // calls SelectReading nor resets Adding.
    const bool was = loaded_;
    loaded_ = false;
    readingModel_->SetDataset(model_.Readings());
    if (model_.ReadingRow() >= 0) ReadingGrid->setCurrentIndex(readingModel_->index(model_.ReadingRow(), 0));
    loaded_ = was;
    ShowCurrentReading();
    // A read failure kept by model_ is reported last, when the grids, the panel and the buttons
    // have already been brought into line.
    ShowResult(nullptr, model_.TakeReadFailure());
}

// Moving to another reading ends an entry in progress: Adding is cleared and the panel is filled
// from the chosen row.
void TFormCount::OnReadingRowChanged(int row) {
    if (!loaded_ || row < 0) return;
    model_.SelectReading(row);
    model_.Adding = false;
    ShowCurrentReading();
}

// The number field the user types in; the other one is calculated from it. SaveReading returns the
// focus here after a refusal.
QLineEdit* TFormCount::ModeField() const {
    return model_.Mode == TMeterListModel::VolumeMode ? EditVolume : EditValue;
}

// Opens or closes the panel for entry. At most one of the two number fields is enabled, the one
// that matches model_.Mode, so the calculated field cannot be typed in.
void TFormCount::EnableEntry(bool on) {
    SpinYear->setEnabled(on);
    ComboMonth->setEnabled(on);
    EditDate->setEnabled(on);
    EditValue->setEnabled(on && model_.Mode == TMeterListModel::ValueMode);
    EditVolume->setEnabled(on && model_.Mode == TMeterListModel::VolumeMode);
    EditNote->setEnabled(on);
    ButtonOk->setEnabled(on);
}

// Fills the panel from the current reading and discards whatever was typed. It also settles the
// state that goes with it: which fields are open, the plain OK button and the command buttons.
void TFormCount::ShowCurrentReading() {
    const int decimals = model_.Scale().Decimals();
    EditValue->clear();
    EditVolume->clear();
    EditNote->clear();
    QString month;
    // Without readings the number and note fields stay empty, and the date and month are proposed
    // from the working month.
    if (model_.ReadingCount() == 0) {
        const double work = dm_.Month().WorkDate;
        EditDate->setText(DateToStr(MonthEndDate(WorkMonth(work), WorkYear(work))));
        month = WorkPeriod(work);
    } else {
        EditDate->setText(DateToStr(model_.ReadingDate()));
        EditValue->setText(MeterNumberText(model_.ReadingValue(), decimals));
        EditVolume->setText(MeterNumberText(model_.ReadingVolume(), decimals));
        EditNote->setText(model_.ReadingNote());
        month = model_.ReadingMonth();
    }
    // The month comes as "yyyymm": "202403" sets the year 2024 and index 2. A month part of "00"
    // is held at index 0 and "13" at index 11. Shorter text leaves the year and month as they
    // were.
    if (month.size() >= 6) {
        SpinYear->setValue(month.left(4).toInt());
        ComboMonth->setCurrentIndex(qBound(0, month.mid(4, 2).toInt() - 1, 11));
    }
    EnableEntry(model_.PanelEditable(CheckArchive->isChecked()));
    SetOkLook(CapOk, false);
    SetButtons();
}

// The rules for what is allowed lie in model_; here they are only carried over to the controls.
// The enabled state is more than looks, since the command methods test it before they act.
void TFormCount::SetButtons() {
    const auto b = model_.ButtonStates(CheckArchive->isChecked());
    ActNew->setEnabled(b.New);
    ActEdit->setEnabled(b.Edit);
    ActDelete->setEnabled(b.Delete);
    ActUp->setEnabled(b.Up);
    ActDown->setEnabled(b.Down);
    ActReport->setEnabled(true);
    ActAddReading->setEnabled(b.ReadingAdd);
    ActEditReading->setEnabled(b.ReadingEdit);
    ActDeleteReading->setEnabled(b.ReadingDelete);
    CheckArchive->setEnabled(b.Archive);
}

// Bold marks the panel as having input to save. The edit handlers pass the button's present text,
// so "Add" or "OK" stays as AddReading or EditReading left it while the font changes.
void TFormCount::SetOkLook(const QString& caption, bool bold) {
    ButtonOk->setText(caption);
    QFont f = ButtonOk->font();
    f.setBold(bold);
    ButtonOk->setFont(f);
}

// ---- commands

void TFormCount::NewMeter() {
    // The enabled test is needed because the grid keys call this method directly, without the
    // action. The meter grid is not refreshed here; OnActivate does that when a change of the
    // meter table is pending.
    if (!ActNew->isEnabled() || !dm_.ServerAlive()) return;
    Windows().Open(QLatin1String(winname::kMeterParams),
                   {{QStringLiteral("Mode"), QStringLiteral("n")}, {QStringLiteral("Kind"), model_.Tables().Kind},
                    {QStringLiteral("MeterId"), model_.MeterId()}, {QStringLiteral("ServiceId"), model_.MeterService()},
                    {QStringLiteral("OwnerId"), model_.OwnerId()}, {QStringLiteral("Reason"), QString()}});
}

// Opens the same window as NewMeter with Mode "k" in place of "n".
void TFormCount::EditMeter() {
    if (!ActEdit->isEnabled() || !dm_.ServerAlive()) return;
    Windows().Open(QLatin1String(winname::kMeterParams),
                   {{QStringLiteral("Mode"), QStringLiteral("k")}, {QStringLiteral("Kind"), model_.Tables().Kind},
                    {QStringLiteral("MeterId"), model_.MeterId()}, {QStringLiteral("ServiceId"), model_.MeterService()},
                    {QStringLiteral("OwnerId"), model_.OwnerId()}, {QStringLiteral("Reason"), QString()}});
}

// Works in two steps: model_ first supplies the question or refuses, and the deletion follows only
// after Yes.
void TFormCount::DeleteMeter() {
    if (!ActDelete->isEnabled()) return;
    if (!Confirmed(model_.DeleteMeterQuestion())) return;
    const auto deleted = model_.DeleteMeter();
    // A reading added meanwhile is a warning; a refused delete is told in a plain box.
    if (deleted.Refused()) {
        if (deleted.Detail() == TMeterListModel::DeleteEnd::HasReadings) ShowWarning(nullptr, deleted.Message());
        else ShowMessage(deleted.Message());
    }
    // The grid takes the list model_ holds after the deletion; nothing is loaded again here.
    if (deleted.Ok()) ShowMeters(0);
}

void TFormCount::OpenReport() {
    // No test of the action is made, as SetButtons keeps the report enabled in every state.
    if (!dm_.ServerAlive()) return;
    Windows().Open(QLatin1String(winname::kMeterReport),
                   {{QStringLiteral("OwnerId"), QString::number(model_.OwnerId())},
                    {QStringLiteral("Kind"), model_.Tables().Kind}});
}

// The step is -1 for up and 1 for down. The && chain keeps MoveMeter from running unless the
// action is enabled and the user has said Yes. ShowMeters(0) then keeps whichever row model_
// points at after the move.
void TFormCount::MoveUp() {
    if (ActUp->isEnabled() && Confirmed(model_.MoveMeterQuestion(-1))) ShowWritten(model_.MoveMeter(-1), [this] { ShowMeters(0); });
}

void TFormCount::MoveDown() {
    if (ActDown->isEnabled() && Confirmed(model_.MoveMeterQuestion(1))) ShowWritten(model_.MoveMeter(1), [this] { ShowMeters(0); });
}

// The question of a change's first step, asked; why it cannot be taken, shown (a warning, or an error). True on Yes.
bool TFormCount::Confirmed(const ModelResult<TMeterListModel::TQuestion>& asked) {
    if (asked.Refused()) {
        if (asked.Detail().Warning) ShowWarning(nullptr, asked.Message());
        else ShowError(nullptr, asked.Message());
    }
    // The order of the && matters: the question text is read only from a successful result.
    return asked.Ok() && AskYesNo(nullptr, asked->Text);
}

// A refused change of the lists is told in a plain box; a done one shows the lists again.
void TFormCount::ShowWritten(const ModelResult<>& written, const std::function<void()>& shown) {
    if (written.Refused()) ShowMessage(written.Message());
    if (written.Ok()) shown();
}

// Prepares the panel for a new reading in the working month; nothing is written until SaveReading.
// Adding stays set until another reading is chosen, the entry is cancelled, EditReading is called
// or Execute runs again.
void TFormCount::AddReading() {
    if (!ActAddReading->isEnabled()) return;
    model_.Adding = true;
    EnableEntry(true);
    const double work = dm_.Month().WorkDate;
    SpinYear->setValue(WorkYear(work));
    ComboMonth->setCurrentIndex(WorkMonth(work) - 1);
    EditDate->setText(DateToStr(model_.DateForMonth(WorkYear(work), WorkMonth(work))));
    SetOkLook(CapAdd, true);
    // Comes after EnableEntry, because a disabled control cannot take the focus.
    SpinYear->setFocus();
}

// Opens the panel on the reading already shown, so its values stay in the fields as the starting
// point.
void TFormCount::EditReading() {
    if (!ActEditReading->isEnabled()) return;
    model_.Adding = false;
    EnableEntry(true);
    SetOkLook(CapOk, true);
    SpinYear->setFocus();
}

// The state of the archive box goes along with the question, so model_ can take it into account
// before anything is deleted.
void TFormCount::DeleteReading() {
    if (!ActDeleteReading->isEnabled() || model_.ReadingCount() == 0) return;
    if (Confirmed(model_.DeleteReadingQuestion(CheckArchive->isChecked())))
        ShowWritten(model_.DeleteReading(), [this] { ShowReadings(); });
}

// Nothing needs undoing in the data, since typed text lives only in the fields; refilling them
// from model_ is enough.
void TFormCount::CancelEntry() {
    model_.Adding = false;
    ShowCurrentReading();
}

// Any argument other than VolumeMode is treated as entry by value, so model_.Mode is left with one
// of these two.
void TFormCount::SetInputMode(int mode) {
    model_.Mode = mode == TMeterListModel::VolumeMode ? TMeterListModel::VolumeMode : TMeterListModel::ValueMode;
    (model_.Mode == TMeterListModel::VolumeMode ? RadioVolume : RadioValue)->setChecked(true);
    // An enabled number field shows that the panel is open for entry. When both are off and the
    // archive box is clear, the switch changes the mode but must not open a field in a locked
    // panel.
    if (CheckArchive->isChecked() || EditValue->isEnabled() || EditVolume->isEnabled()) {
        EditValue->setEnabled(model_.Mode == TMeterListModel::ValueMode);
        EditVolume->setEnabled(model_.Mode == TMeterListModel::VolumeMode);
    }
}

// A date already typed is replaced by the one model_ proposes for the chosen month. The list index
// counts from 0, hence the added 1.
void TFormCount::OnMonthChosen() {
    EditDate->setText(DateToStr(model_.DateForMonth(SpinYear->value(), ComboMonth->currentIndex() + 1)));
    SetOkLook(ButtonOk->text(), true);
}

// Turns a decimal comma into a point, so "12,5" becomes "12.5" before it is parsed, and then
// derives the volume. Text that is no number empties the volume, so no stale result stays beside
// it. Without a previous value to start from, the volume is left alone.
void TFormCount::OnValueEdited() {
    if (EditValue->text().contains(QLatin1Char(','))) EditValue->setText(EditValue->text().replace(',', '.'));
    double value = 0;
    if (model_.Mode == TMeterListModel::ValueMode && model_.PreviousValue())
        EditVolume->setText(ParseMeterNumber(EditValue->text(), value)
                                ? MeterNumberText(model_.VolumeForValue(value), model_.Scale().Decimals())
                                : QString());
    SetOkLook(ButtonOk->text(), true);
}

// The mirror of OnValueEdited: the value follows from the typed volume. There is no test for a
// previous value here; ValueForVolume is asked in any case.
void TFormCount::OnVolumeEdited() {
    if (EditVolume->text().contains(QLatin1Char(','))) EditVolume->setText(EditVolume->text().replace(',', '.'));
    double volume = 0;
    if (model_.Mode == TMeterListModel::VolumeMode)
        EditValue->setText(ParseMeterNumber(EditVolume->text(), volume)
                               ? MeterNumberText(model_.ValueForVolume(volume), model_.Scale().Decimals())
                               : QString());
    SetOkLook(ButtonOk->text(), true);
}

// Checks the date, hands the entry to model_ and shows the result. True means that the reading was
// saved and the list shown again; on each other way out the panel keeps its text for correction.
// The numbers go over as typed, so judging them is left to model_.
bool TFormCount::SaveReading() {
    if (!ButtonOk->isEnabled()) return false;
    double date = 0;
    if (!TryStrToDate(EditDate->text(), date)) {
        ShowError(EditDate, CapWrongDate + QStringLiteral("!!!"));
        EditDate->setFocus();
        return false;
    }
    TReadingEntry e;
    // Builds the month as "yyyymm", padded with zeros: year 2024 and index 2 give "202403". The
    // padding is needed because the month is read back from fixed positions.
    e.Month = QStringLiteral("%1%2").arg(SpinYear->value(), 4, 10, QLatin1Char('0')).arg(ComboMonth->currentIndex() + 1, 2, 10, QLatin1Char('0'));
    e.DateIn = date;
    e.Value = EditValue->text();
    e.Volume = EditVolume->text();
    e.Note = EditNote->text();
    auto saved = model_.Save(e);
    // The first attempt may be refused with a question about a roll-over. Only after Yes is the
    // same entry sent again, this time with the confirmation; after No the user returns to the
    // number field.
    if (saved.Refused() && saved.Detail() == TMeterListModel::SaveEnd::RollOverUnconfirmed) {
        if (!AskYesNoDefaultNo(nullptr, saved.Message())) {
            ModeField()->setFocus();
            return false;
        }
        saved = model_.Save(e, true);
    }
    // Covers the outcome of either attempt. The focus goes back to the number field only when the
    // entry was declined, not after other failures.
    if (!ShowResult(nullptr, saved)) {
        if (saved.Detail() == TMeterListModel::SaveEnd::Declined) ModeField()->setFocus();
        return false;
    }
    ShowReadings();
    ReadingGrid->setFocus();
    return true;
}

void TFormCount::OnActivate() {
    TWorkWindow::OnActivate();
    // Only a change of this window's meters is taken: another table's mark is left to the windows that show it.
    if (!dm_.ChangePendingFor(model_.Tables().Meters)) return;
    dm_.TakeChange();
    // The id of the marked row goes to ShowMeters, which selects that meter; an id of 0 or less
    // keeps the selection model_ has after the load.
    const qint64 id = dm_.TakeMarkedRow();
    model_.LoadMeters();
    ShowMeters(id);
}

int TFormCount::MeterRows() const { return MeterGrid->model()->rowCount(); }
int TFormCount::ReadingRows() const { return ReadingGrid->model()->rowCount(); }
// Gives -1 when the grid has no current row, as does ReadingRow.
int TFormCount::MeterRow() const { return MeterGrid->currentIndex().row(); }
int TFormCount::ReadingRow() const { return ReadingGrid->currentIndex().row(); }
// Returns the text as the grid displays it, with the month name and the decimals already applied,
// not the stored value.
QString TFormCount::ReadingCell(int row, int column) const {
    return ReadingGrid->model()->index(row, column).data().toString();
}
// Sets the current row through the view, so the same signal runs as for a click and the readings
// follow.
void TFormCount::ChooseMeterRow(int row) { MeterGrid->setCurrentIndex(MeterGrid->model()->index(row, 1)); }
void TFormCount::ChooseReadingRow(int row) { ReadingGrid->setCurrentIndex(ReadingGrid->model()->index(row, 0)); }

// Maps "value", "volume" and "date" to their fields. Any other key gives nullptr, which FieldText
// turns into an empty text and FieldEnabled into false.
QLineEdit* TFormCount::TextField(const QString& key) const {
    if (key == u"value") return EditValue;
    if (key == u"volume") return EditVolume;
    if (key == u"date") return EditDate;
    return nullptr;
}
QString TFormCount::FieldText(const QString& key) const {
    const QLineEdit* field = TextField(key);
    return field ? field->text() : QString();
}
bool TFormCount::FieldEnabled(const QString& key) const {
    const QLineEdit* field = TextField(key);
    return field && field->isEnabled();
}
// Imitates typing: setText alone does not send textEdited, so the signal is sent by hand to make
// OnValueEdited run.
void TFormCount::TypeValue(const QString& text) {
    EditValue->setText(text);
    emit EditValue->textEdited(EditValue->text());
}
// Like TypeValue, but writes to whichever number field the current mode uses.
void TFormCount::TypeEntry(const QString& text) {
    QLineEdit* field = ModeField();
    field->setText(text);
    emit field->textEdited(field->text());
}
bool TFormCount::ByVolume() const { return RadioVolume->isChecked(); }
bool TFormCount::ArchiveEnabled() const { return CheckArchive->isEnabled(); }
// A real change of the box sends toggled, and ShowCurrentReading then refreshes the panel and the
// buttons.
void TFormCount::ShowArchive(bool on) { CheckArchive->setChecked(on); }
// "ok" is tested apart because it belongs to a push button and not to an action. An unknown key
// counts as not enabled.
bool TFormCount::CommandEnabled(const QString& key) const {
    const std::pair<const char*, const QAction*> actions[] = {
        {"new", ActNew},   {"edit", ActEdit},         {"delete", ActDelete},          {"up", ActUp},
        {"down", ActDown}, {"addreading", ActAddReading}, {"editreading", ActEditReading},
        {"deletereading", ActDeleteReading}};
    if (key == u"ok") return ButtonOk->isEnabled();
    for (const auto& [name, action] : actions)
        if (key == QLatin1String(name)) return action->isEnabled();
    return false;
}

// Stores the input mode under the same key that Execute reads, so flats and houses each keep their
// own choice for the next opening.
void TFormCount::closeEvent(QCloseEvent* event) {
    dm_.Shell().SetSetting(model_.Tables().Flat() ? QStringLiteral("count.flat") : QStringLiteral("count.house"),
                            model_.Mode);
    TWorkWindow::closeEvent(event);
}

bool TFormCount::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == MeterGrid || watched == ReadingGrid)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that Insert and Delete on the numeric keypad work as
        // well. With Ctrl, Shift or Alt held, the key goes on to the base class.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const int k = key->key();
            if (watched == MeterGrid) {
                // The comma operator runs the command and then returns true, which stops the grid
                // from handling the key too. This holds even if the command itself declines to
                // act.
                if (k == Qt::Key_F2 || k == Qt::Key_Insert) return NewMeter(), true;
                if (k == Qt::Key_F4 && model_.MeterCount() > 0) return EditMeter(), true;
                if ((k == Qt::Key_F8 || k == Qt::Key_Delete) && model_.MeterCount() > 0) return DeleteMeter(), true;
            } else {
                if (k == Qt::Key_F2 || k == Qt::Key_Insert) return AddReading(), true;
                // With no readings the key is not taken here and falls through to the base class.
                if ((k == Qt::Key_F8 || k == Qt::Key_Delete) && model_.ReadingCount() > 0)
                    return DeleteReading(), true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

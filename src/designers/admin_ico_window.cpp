/*
 * Shows one icon set in a list view and turns clicks, keys and drops into calls on TAdminIcoModel,
 * which holds the real data. After a successful change Fill rebuilds the view from the model,
 * selects an icon and refreshes the sample and the buttons, so view rows and model indexes stay
 * the same numbers. Execute has to load the first set before the window is shown. Drops are caught
 * in eventFilter and become model moves, and closing with unsaved changes asks first. The
 * registration at the end opens the window through the factory after checking the author's level.
 */
#include "designers/admin_ico_window.h"

#include "common/captions.h"
#include "common/file_dialogs.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "designers/interfaces_edit_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kSampleScale = 3;  // the sample shows the icon enlarged, pixel for pixel

}  // namespace

// Builds the widgets and connections but loads nothing; Execute does that. The row model keeps no
// icons of its own: its callbacks read icons_ when asked, so a change to icons_ has to be followed
// by Reset.
TFormAdminIco::TFormAdminIco(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FORMADMINICO"), QStringLiteral("mvqadminico.htm"), parent), dm_(dm),
      iconRows_({QString()}, [this] { return int(icons_.size()); },
                [this](int row, int, int role) {
                    if (role == Qt::DisplayRole) return QVariant(QString::number(row));
                    if (role == Qt::DecorationRole) return QVariant(icons_.at(row));
                    if (role == Qt::TextAlignmentRole) return QVariant(int(Qt::AlignHCenter));
                    return QVariant();
                }) {
    // The view starts a drag from items flagged as draggable; whether dragging is possible at all
    // is switched by dragCheck_.
    iconRows_.SetFlags([](int, int) {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("CollIcons"));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* sizeBox = new QGroupBox(Lang("Size"), this);
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* group = new QButtonGroup(this);
    const auto& choices = designers::IconSetChoices();
    for (int i = 0; i < 3; ++i) {
        sizeButtons_[i] = new QRadioButton(choices[i].Caption, sizeBox);
        sizeButtons_[i]->setObjectName(choices[i].Alias);
        // The button's id is the choice number, so idClicked can hand it straight to ChooseSize.
        group->addButton(sizeButtons_[i], i);
        sizeLayout->addWidget(sizeButtons_[i]);
    }
    left->addWidget(sizeBox);

    auto* sampleBox = new QGroupBox(this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleCaption_ = new QLabel(sampleBox);
    sampleCaption_->setObjectName(QStringLiteral("sampleCaption"));
    sample_ = new QLabel(sampleBox);
    sample_->setObjectName(QStringLiteral("sample"));
    sample_->setAlignment(Qt::AlignCenter);
    // Room for the largest set, 32 * 3 + 8 = 104 pixels a side, so a change of size does not shift
    // the layout.
    sample_->setMinimumSize(32 * kSampleScale + 8, 32 * kSampleScale + 8);
    sample_->setFrameShape(QFrame::StyledPanel);
    sampleLayout->addWidget(sampleCaption_);
    sampleLayout->addWidget(sample_, 0, Qt::AlignHCenter);
    left->addWidget(sampleBox);

    dragCheck_ = new QCheckBox(QStringLiteral("Перетаскивание"), this);
    dragCheck_->setObjectName(QStringLiteral("dragCheck"));
    left->addWidget(dragCheck_);
    left->addStretch(1);
    moveNote_ = new QLabel(this);
    moveNote_->setObjectName(QStringLiteral("moveNote"));
    moveNote_->setWordWrap(true);
    moveNote_->setMaximumWidth(200);
    moveNote_->hide();
    left->addWidget(moveNote_);
    layout->addLayout(left);

    iconView_ = new QListView(this);
    iconView_->setObjectName(QStringLiteral("iconView"));
    iconView_->setModel(&iconRows_);
    iconView_->setViewMode(QListView::IconMode);
    iconView_->setResizeMode(QListView::Adjust);
    // Set after icon mode, which by itself lets items be dragged to free positions. An icon's
    // place must follow from its row, because the row is its number.
    iconView_->setMovement(QListView::Static);
    iconView_->setWrapping(true);
    iconView_->setUniformItemSizes(true);
    iconView_->setSpacing(2);
    iconView_->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Both filters are needed: drag and drop events go to the viewport, key presses to the view
    // itself.
    iconView_->viewport()->installEventFilter(this);
    iconView_->installEventFilter(this);
    layout->addWidget(iconView_, 1);

    auto* buttons = new QVBoxLayout;
    newButton_ = new QPushButton(CapNew, this);
    newButton_->setObjectName(QStringLiteral("newButton"));
    editButton_ = new QPushButton(CapEdit, this);
    editButton_->setObjectName(QStringLiteral("editButton"));
    deleteButton_ = new QPushButton(CapDelete, this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    deleteButton_->setEnabled(false);  // items name icons by number: an icon is never removed
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    helpButton_ = new QPushButton(CapHelp, this);
    closeButton_ = new QPushButton(CapClose, this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* b : {newButton_, editButton_, deleteButton_}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {okButton_, helpButton_, closeButton_}) buttons->addWidget(b);
    layout->addLayout(buttons);
    SetDefaultButton(okButton_);

    // idClicked comes from user clicks and not from setChecked, so ChooseSize can set the buttons
    // without calling itself again. A click on the size already shown is ignored, since a reload
    // would drop unsaved changes.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != model_.Choice()) ChooseSize(id);
    });
    // Has to follow setModel, which gives the view a new selection model.
    connect(iconView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateSample(); UpdateButtons(); });
    connect(dragCheck_, &QCheckBox::toggled, this, [this](bool on) {
        iconView_->setDragEnabled(on);
        // Drops land on the viewport, so that is the widget that must accept them.
        iconView_->viewport()->setAcceptDrops(on);
        iconView_->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
        moveNote_->setText(designers::TAdminIcoModel::MoveNote());
        moveNote_->setVisible(on);
    });
    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    resize(760, 480);
}

// False means the first set could not be loaded and the window was never shown; the caller then
// has to delete it.
bool TFormAdminIco::Execute() {
    if (!ChooseSize(0)) return false;
    ShowInMain();
    iconView_->setFocus();  // the arrows move among the icons
    return true;
}

// Loads a set and shows it. When the load is refused the model still holds the former set, but the
// click has already moved the radio mark, so the mark is put back. With 16 x 16 loaded and a
// failed click on 24 x 24, button 0 is checked again.
bool TFormAdminIco::ChooseSize(int choice) {
    if (!ShowResult(nullptr, model_.Load(dm_, choice))) {
        if (sizeButtons_[model_.Choice()]) sizeButtons_[model_.Choice()]->setChecked(true);
        return false;
    }
    sizeButtons_[choice]->setChecked(true);
    // Tested first because Foreign is also true for a non-empty blob that could not be read; the
    // other order would hide the actual reason.
    if (!model_.ReadProblem().isEmpty()) ShowWarning(nullptr, model_.ReadProblem());
    else if (model_.Foreign()) ShowWarning(nullptr, designers::TAdminIcoModel::ForeignMessage());
    Fill(0);
    return true;
}

// Rebuilds the whole view from the model, so it must run after each change of the model's icons.
// Callers pass the icon that should be selected afterwards.
void TFormAdminIco::Fill(int select) {
    const int size = model_.Size();
    icons_.clear();
    iconRows_.Reset();
    iconView_->setIconSize(QSize(size, size));
    // The cell is at least 34 wide to leave room for the number: size 16 gives 34, 24 gives 36 and
    // 32 gives 44. The height adds a text line under the icon.
    iconView_->setGridSize(QSize(std::max(size + 12, 34), size + fontMetrics().height() + 10));
    const auto& icons = model_.Icons();
    for (const QImage& icon : icons) icons_ << QIcon(QPixmap::fromImage(icon));
    iconRows_.Reset();
    // The empty test is needed because the upper bound would be -1, below the lower one, which
    // std::clamp does not allow. With five icons a request for 7 selects 4.
    if (!icons.isEmpty()) SelectIcon(std::clamp(select, 0, static_cast<int>(icons.size()) - 1));
    UpdateSample();
    UpdateButtons();
}

// The view's row is used directly as the model's index, which holds because Fill copies the icons
// one to one and in order.
void TFormAdminIco::UpdateSample() {
    const int index = SelectedIcon();
    if (index < 0) {
        sample_->clear();
        sampleCaption_->setText(Lang("CurrentIcon"));
        return;
    }
    const QImage& icon = model_.Icons()[index];
    // Scaling without smoothing repeats whole pixels, so a 16 pixel icon becomes 48 pixels with
    // sharp edges.
    sample_->setPixmap(QPixmap::fromImage(icon.scaled(icon.size() * kSampleScale)));
    sampleCaption_->setText(model_.SampleCaption(index));
}

// OK follows the model's change mark, so it stays enabled after a failed save and the user can try
// again.
void TFormAdminIco::UpdateButtons() {
    okButton_->setEnabled(model_.Changed());
    editButton_->setEnabled(model_.Count() > 0);
}

// An empty result means that no file was chosen. The filter also offers all files, so whether the
// file is a picture is decided later, in the model.
QString TFormAdminIco::ChoosePicture() {
    FileDialogRequest request;
    request.Kind = FileDialogKind::OpenPicture;
    request.Caption = QStringLiteral("Рисунок иконки");
    request.Filter = QStringLiteral("Рисунки (*.png *.bmp *.gif *.jpg *.jpeg *.xpm *.ico);;Все файлы (*)");
    return FileDialogs().Choose(request);
}

bool TFormAdminIco::NewClick() {
    const QString file = ChoosePicture();
    if (file.isEmpty()) return false;
    const ModelResult<int> index = model_.AddPicture(file);
    if (!ShowResult(nullptr, index)) return false;
    Fill(index.Value());
    return true;
}

// The index is taken before the dialog opens, and the replaced icon keeps its number and is
// selected again.
bool TFormAdminIco::EditClick() {
    const int index = SelectedIcon();
    if (index < 0) return false;
    const QString file = ChoosePicture();
    if (file.isEmpty()) return false;
    if (!ShowResult(nullptr, model_.ReplacePicture(index, file))) return false;
    Fill(index);
    return true;
}

// Checks the dragging switch itself, so a direct call obeys it as a drop does. The moved icon
// stays selected at its new place.
bool TFormAdminIco::MoveIcon(int from, int to) {
    if (!dragCheck_->isChecked() || !model_.Move(from, to)) return false;
    Fill(to);
    return true;
}

// True means the set was saved. Nothing to save, a declined overwrite and a failed save all give
// false, and closeEvent relies on that to keep the window open.
bool TFormAdminIco::OkClick() {
    if (!model_.Changed()) return false;
    if (model_.Foreign() && !AskYesNo(this, designers::TAdminIcoModel::OverwriteQuestion())) return false;
    if (!ShowResult(nullptr, model_.Save(dm_))) {
        UpdateButtons();
        return false;
    }
    UpdateButtons();
    return true;
}

void TFormAdminIco::SelectIcon(int index) { iconView_->setCurrentIndex(iconRows_.index(index, 0)); }

// Gives -1 when no icon is current, the value that UpdateSample and EditClick test for.
int TFormAdminIco::SelectedIcon() const { return iconView_->currentIndex().row(); }

int TFormAdminIco::CheckedSize() const {
    for (int i = 0; i < 3; ++i)
        if (sizeButtons_[i]->isChecked()) return i;
    return -1;
}

QSize TFormAdminIco::IconSize() const { return iconView_->iconSize(); }
QString TFormAdminIco::SampleCaptionText() const { return sampleCaption_->text(); }
bool TFormAdminIco::OkEnabled() const { return okButton_->isEnabled(); }
bool TFormAdminIco::DeleteEnabled() const { return deleteButton_->isEnabled(); }
// Goes through the check box so that its toggled handler switches the view and the note along with
// it.
void TFormAdminIco::SetDragging(bool on) { dragCheck_->setChecked(on); }
QString TFormAdminIco::MoveNoteText() const { return moveNote_->text(); }

bool TFormAdminIco::eventFilter(QObject* watched, QEvent* event) {
    if (iconView_ && watched == iconView_ && event->type() == QEvent::KeyPress) {
        // Enter on an icon replaces it, as Edit does.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (editButton_->isEnabled()) EditClick();
            // Enter is consumed even when Edit is disabled, so it goes no further than the icon
            // list.
            return true;
        }
    }
    if (iconView_ && watched == iconView_->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag enter and drag move events derive from the drop event, so one cast serves all three
        // types.
        auto* drop = static_cast<QDropEvent*>(event);
        // Accepts drags that began in this very list while dragging is switched on. Others are
        // ignored, and returning true keeps the view from handling them.
        if (drop->source() != iconView_ || !dragCheck_->isChecked()) {
            drop->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            // A drop between icons has no valid target and moves nothing. Dropping icon 2 on icon
            // 5 puts it at 5, and the former 3 to 5 become 2 to 4.
            const QModelIndex target = iconView_->indexAt(drop->position().toPoint());
            if (target.isValid()) MoveIcon(SelectedIcon(), target.row());
        }
        // The view is filled again from the model; it must not move or remove anything itself.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

// Yes closes the window if the save succeeds, No drops the changes, and any other answer keeps the
// window open.
void TFormAdminIco::closeEvent(QCloseEvent* event) {
    if (model_.Changed() && !closing_) {
        const int answer = AskYesNoCancel(this, Lang("SaveChanges"));
        if (answer == mrYes) {
            if (!OkClick()) {
                event->ignore();
                return;
            }
        } else if (answer != mrNo) {
            event->ignore();
            return;
        }
    }
    // Set once closing is agreed, so a further close event does not ask again about changes the
    // user chose to drop.
    closing_ = true;
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= registration

namespace designers {

// The session is captured by reference and used at each opening, so it must outlive the
// registration.
void RegisterIconSetEditor(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kIconSets), [&dm](const QVariantMap&) {
        // Levels above 1 are turned away before a window is created or the table is read.
        if (AuthorLevel(dm) > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        auto* window = new TFormAdminIco(dm);
        if (window->Execute()) return true;
        // The window deletes itself on closing, but here it was never shown or closed, so it is
        // deleted by hand.
        delete window;
        return false;
    });
}

}  // namespace designers

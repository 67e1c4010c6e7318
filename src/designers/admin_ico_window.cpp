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
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kSampleScale = 3;  // the sample shows the icon enlarged, pixel for pixel

}  // namespace

TFormAdminIco::TFormAdminIco(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FORMADMINICO"), QStringLiteral("mvqadminico.htm"), parent), dm_(dm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("CollIcons"));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* sizeBox = new QGroupBox(Lang("Size"), this);
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* group = new QButtonGroup(this);
    const auto& choices = designers::IconSetChoices();
    for (int i = 0; i < 3; ++i) {
        SizeButtons[i] = new QRadioButton(choices[i].Caption, sizeBox);
        SizeButtons[i]->setObjectName(choices[i].Alias);
        group->addButton(SizeButtons[i], i);
        sizeLayout->addWidget(SizeButtons[i]);
    }
    left->addWidget(sizeBox);

    auto* sampleBox = new QGroupBox(this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    SampleCaption = new QLabel(sampleBox);
    SampleCaption->setObjectName(QStringLiteral("sampleCaption"));
    Sample = new QLabel(sampleBox);
    Sample->setObjectName(QStringLiteral("sample"));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumSize(32 * kSampleScale + 8, 32 * kSampleScale + 8);
    Sample->setFrameShape(QFrame::StyledPanel);
    sampleLayout->addWidget(SampleCaption);
    sampleLayout->addWidget(Sample, 0, Qt::AlignHCenter);
    left->addWidget(sampleBox);

    DragCheck = new QCheckBox(QStringLiteral("Перетаскивание"), this);
    DragCheck->setObjectName(QStringLiteral("dragCheck"));
    left->addWidget(DragCheck);
    left->addStretch(1);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("moveNote"));
    note->setWordWrap(true);
    note->setMaximumWidth(200);
    note->hide();
    left->addWidget(note);
    layout->addLayout(left);

    IconView = new QListWidget(this);
    IconView->setObjectName(QStringLiteral("iconView"));
    IconView->setViewMode(QListView::IconMode);
    IconView->setResizeMode(QListView::Adjust);
    IconView->setMovement(QListView::Static);
    IconView->setWrapping(true);
    IconView->setUniformItemSizes(true);
    IconView->setSpacing(2);
    IconView->setDragDropMode(QAbstractItemView::NoDragDrop);
    IconView->viewport()->installEventFilter(this);
    IconView->installEventFilter(this);
    layout->addWidget(IconView, 1);

    auto* buttons = new QVBoxLayout;
    NewButton = new QPushButton(CapNew, this);
    NewButton->setObjectName(QStringLiteral("newButton"));
    EditButton = new QPushButton(CapEdit, this);
    EditButton->setObjectName(QStringLiteral("editButton"));
    DeleteButton = new QPushButton(CapDelete, this);
    DeleteButton->setObjectName(QStringLiteral("deleteButton"));
    DeleteButton->setEnabled(false);  // items name icons by number: an icon is never removed
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("okButton"));
    HelpButton = new QPushButton(CapHelp, this);
    CloseButton = new QPushButton(CapClose, this);
    CloseButton->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* b : {NewButton, EditButton, DeleteButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {OkButton, HelpButton, CloseButton}) buttons->addWidget(b);
    layout->addLayout(buttons);
    SetDefaultButton(OkButton);

    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != model_.Choice()) ChooseSize(id);
    });
    connect(IconView, &QListWidget::currentRowChanged, this, [this] { UpdateSample(); UpdateButtons(); });
    connect(DragCheck, &QCheckBox::toggled, this, [this, note](bool on) {
        IconView->setDragEnabled(on);
        IconView->viewport()->setAcceptDrops(on);
        IconView->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
        note->setText(designers::TAdminIcoModel::MoveNote());
        note->setVisible(on);
    });
    connect(NewButton, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    resize(760, 480);
}

bool TFormAdminIco::Execute() {
    if (!ChooseSize(0)) return false;
    ShowInMain();
    IconView->setFocus();  // the arrows move among the icons
    return true;
}

bool TFormAdminIco::ChooseSize(int choice) {
    QString error;
    if (!model_.Load(dm_, choice, error)) {
        if (!error.isEmpty()) ShowError(nullptr, error);
        if (SizeButtons[model_.Choice()]) SizeButtons[model_.Choice()]->setChecked(true);
        return false;
    }
    SizeButtons[choice]->setChecked(true);
    if (model_.Foreign()) ShowWarning(nullptr, designers::TAdminIcoModel::ForeignMessage());
    Fill(0);
    return true;
}

void TFormAdminIco::Fill(int select) {
    const int size = model_.Size();
    IconView->clear();
    IconView->setIconSize(QSize(size, size));
    IconView->setGridSize(QSize(std::max(size + 12, 34), size + fontMetrics().height() + 10));
    const auto& icons = model_.Icons();
    for (int i = 0; i < icons.size(); ++i) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(icons[i])), QString::number(i), IconView);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    }
    if (!icons.isEmpty()) IconView->setCurrentRow(std::clamp(select, 0, static_cast<int>(icons.size()) - 1));
    UpdateSample();
    UpdateButtons();
}

void TFormAdminIco::UpdateSample() {
    const int index = SelectedIcon();
    if (index < 0) {
        Sample->clear();
        SampleCaption->setText(Lang("CurrentIcon"));
        return;
    }
    const QImage& icon = model_.Icons()[index];
    Sample->setPixmap(QPixmap::fromImage(icon.scaled(icon.size() * kSampleScale)));
    SampleCaption->setText(model_.SampleCaption(index));
}

void TFormAdminIco::UpdateButtons() {
    OkButton->setEnabled(model_.Changed());
    EditButton->setEnabled(model_.Count() > 0);
}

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
    QString error;
    const int index = model_.AddPicture(file, error);
    if (index < 0) {
        ShowError(nullptr, error);
        return false;
    }
    Fill(index);
    return true;
}

bool TFormAdminIco::EditClick() {
    const int index = SelectedIcon();
    if (index < 0) return false;
    const QString file = ChoosePicture();
    if (file.isEmpty()) return false;
    QString error;
    if (!model_.ReplacePicture(index, file, error)) {
        if (!error.isEmpty()) ShowError(nullptr, error);
        return false;
    }
    Fill(index);
    return true;
}

bool TFormAdminIco::MoveIcon(int from, int to) {
    if (!DragCheck->isChecked() || !model_.Move(from, to)) return false;
    Fill(to);
    return true;
}

bool TFormAdminIco::OkClick() {
    if (!model_.Changed()) return false;
    if (model_.Foreign() && !AskYesNo(this, designers::TAdminIcoModel::OverwriteQuestion())) return false;
    QString error;
    if (!model_.Save(dm_, error)) {
        ShowError(nullptr, error);
        UpdateButtons();
        return false;
    }
    UpdateButtons();
    return true;
}

void TFormAdminIco::SelectIcon(int index) { IconView->setCurrentRow(index); }

int TFormAdminIco::SelectedIcon() const { return IconView->currentRow(); }

bool TFormAdminIco::eventFilter(QObject* watched, QEvent* event) {
    if (IconView && watched == IconView && event->type() == QEvent::KeyPress) {
        // Enter on an icon replaces it, as Edit does.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (EditButton->isEnabled()) EditClick();
            return true;
        }
    }
    if (IconView && watched == IconView->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() != IconView || !DragCheck->isChecked()) {
            drop->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            const QListWidgetItem* target = IconView->itemAt(drop->position().toPoint());
            if (target) MoveIcon(SelectedIcon(), IconView->row(target));
        }
        // The view is filled again from the model; it must not move or remove anything itself.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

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
    closing_ = true;
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= registration

namespace designers {

void RegisterIconSetEditor(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kIconSets), [&dm](const QVariantMap&) {
        if (AuthorLevel(dm) > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        auto* window = new TFormAdminIco(dm);
        if (window->Execute()) return true;
        delete window;
        return false;
    });
}

}  // namespace designers

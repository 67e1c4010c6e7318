// The picture frame and the picture window.
#include "windows/image_frame.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "database/db_session.h"
#include "windows/image_frame_model.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

// Shows one picture in a frame, or a text panel in its place, and opens the picture in a window of
// its own. InitFrame resets the frame for a form element; LoadStored or LoadFromFile then sets the
// decoded image, and ShowPicture picks the label to show and scales the image to it. The
// PictureLoaded mark decides what PictureBytes returns for saving: a new JPEG or the stored bytes.
// Mouse events of both labels come through eventFilter, which design mode switches off.
TFrameImage::TFrameImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameImage"));
    Panel = new QLabel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setAlignment(Qt::AlignCenter);
    Panel->setWordWrap(true);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    Image->installEventFilter(this);
    Panel->installEventFilter(this);
    Menu = new QMenu(this);
    ActionShow = Menu->addAction(QStringLiteral("Открыть в новом окне"));
    ActionLoad = Menu->addAction(QStringLiteral("Загрузить"));
    ActionDelete = Menu->addAction(QStringLiteral("Удалить"));
    ActionDelete->setEnabled(false);
    connect(ActionShow, &QAction::triggered, this, &TFrameImage::ShowClick);
    connect(ActionLoad, &QAction::triggered, this, &TFrameImage::LoadClick);
    connect(Menu, &QMenu::aboutToShow, this, [this] { ActionShow->setEnabled(HasPicture()); });
    resize(160, 120);
}

void TFrameImage::InitFrame(const TObjInfo& info, int tag, bool designMode) {
    info_ = info;
    tag_ = tag;
    design_ = designMode;
    Image->setProperty("Tag", tag);
    if (!designMode) {
        // A width or height of 0 in the description keeps the present geometry, such as the 160 x
        // 120 set by the constructor.
        if (info.Width > 0 && info.Height > 0) setGeometry(info.Left, info.Top, info.Width, info.Height);
        setVisible(info.Visible);
    }
    Image->setCursor(Qt::PointingHandCursor);
    Panel->setCursor(Qt::PointingHandCursor);
    Panel->setText(QStringLiteral("No picture \"%1\"").arg(info.IdHiperObj));
    PictureLoaded = false;
    picture_ = QImage();
    stored_.clear();
    ShowPicture();
    // Last, because it puts the element's name over the "No picture" text set above.
    if (designMode) SetDesignView();
}

void TFrameImage::SetDesignView() {
    design_ = true;
    Panel->setEnabled(false);
    Panel->setText(info_.Name);
    Image->setContextMenuPolicy(Qt::NoContextMenu);
}

QString TFrameImage::PanelText() const { return Panel->text(); }

// The labels are in no layout, so both are laid over the whole frame here. ShowPicture scales anew
// from picture_, not from the pixmap on show, so a frame made small and large again loses no
// detail.
void TFrameImage::resizeEvent(QResizeEvent*) {
    Panel->setGeometry(rect());
    Image->setGeometry(rect());
    ShowPicture();
}

void TFrameImage::ShowPicture() {
    Panel->setVisible(picture_.isNull());
    Image->setVisible(!picture_.isNull());
    if (picture_.isNull()) {
        Image->clear();
        return;
    }
    QPixmap pm = QPixmap::fromImage(picture_);
    const QSize area = Image->size();
    // A 400 x 200 picture in a 160 x 120 frame becomes 160 x 120 with Stretch alone and 160 x 80
    // with Proportional, with or without Stretch. A 100 x 50 one grows to 160 x 80 with both but
    // keeps its size with Proportional alone.
    if (info_.Stretch) {
        pm = pm.scaled(area, info_.Proportional ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (info_.Proportional && (pm.width() > area.width() || pm.height() > area.height())) {
        // Proportional alone shrinks a picture larger than the frame, keeping its shape.
        pm = pm.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    Image->setPixmap(pm);
}

bool TFrameImage::LoadFromFile(const QString& path) {
    const ModelResult<QImage> image = ReadPictureFile(path);
    // The return comes before any member changes, so a failed load leaves the former picture and
    // its bytes in place.
    if (!image.Ok()) {
        ShowError(this, QStringLiteral("Не удалось загрузить рисунок из файла \"%1\": %2").arg(path, image.Message()));
        return false;
    }
    picture_ = image.Value();
    stored_.clear();
    Panel->clear();
    PictureLoaded = true;
    ShowPicture();
    return true;
}

void TFrameImage::LoadStored(const QByteArray& bytes) {
    // Kept even when the image decodes, so that PictureBytes can hand back the same bytes instead
    // of a JPEG encoded a second time, with further loss.
    stored_ = bytes;
    picture_ = QImage();
    if (!bytes.isEmpty()) {
        const TStoredPicture stored = ReadStoredPicture(bytes);
        if (!stored.Image.isNull()) {
            picture_ = stored.Image;
            Panel->clear();
        } else {
            Panel->setText(stored.Note);
        }
    }
    ShowPicture();
}

QByteArray TFrameImage::PictureBytes() const {
    if (!PictureLoaded || picture_.isNull()) return stored_;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture_.save(&buffer, "JPEG", 90);
    return out;
}

void TFrameImage::ImageClick() {
    if (design_) return;
    if (HasPicture()) ShowClick();
    else LoadClick();
}

void TFrameImage::LoadClick() {
    if (design_) return;
    FileDialogRequest request;
    request.Kind = FileDialogKind::OpenPicture;
    request.Filter = QStringLiteral("Рисунки (*.jpg *.jpeg *.png *.bmp *.gif);;JPEG (*.jpg *.jpeg);;Все файлы (*)");
    const QString path = FileDialogs().Choose(request);
    if (!path.isEmpty()) LoadFromFile(path);
}

void TFrameImage::ShowClick() {
    if (!HasPicture()) return;
    // The window draws from its own copy, so this frame may load another picture while it is open.
    auto* w = new TFormPictureShow;
    w->Execute(info_.IdHiperObj, picture_);
}

bool TFrameImage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Image || watched == Panel) && !design_) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ImageClick();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            Menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TFormPictureShow::TFormPictureShow(QWidget* parent)
    : TWorkWindow(QStringLiteral("FormPictureShow"), QStringLiteral("mvqmain.htm"), parent) {
    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setAlignment(Qt::AlignCenter);
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    // The scroll area takes ownership of the label, which was made without a parent. It does not
    // resize its widget by default, so the label needs the explicit resize in Execute.
    Scroll->setWidget(Image);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroll);
}

void TFormPictureShow::Execute(const QString& title, const QImage& picture) {
    Image->setPixmap(QPixmap::fromImage(picture.copy()));
    Image->resize(picture.size());
    setWindowTitle(QStringLiteral("%1 x %2  %3").arg(picture.width()).arg(picture.height()).arg(title));
    ShowInMain();
    // Read after ShowInMain, which may have put the window into an MDI subwindow. Then the
    // maximised state and the final show belong to that frame; with a null cast they belong to the
    // window itself.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!(frame ? frame->isMaximized() : isMaximized())) {
        resize(picture.size());
        if (frame) frame->adjustSize();
    }
    if (frame) frame->show();
    else show();
}

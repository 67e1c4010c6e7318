// The picture of an IMAGE element of an edit form (TFrameImage), the window that shows one picture at its natural
// size (TFormPictureShow), and the reading of a stored picture from `photo`.
//
// Pictures are stored as JPEG. A stored blob that is a rich-text document of the older format (or anything else
// that is no picture) is reported on the frame and kept byte for byte: the frame hands it back unchanged, and
// the record is not marked as carrying a new picture.
#pragma once

#include "common/form_desc.h"
#include "shell/work_window.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class TDbSession;

class TFrameImage : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImage(QWidget* parent = nullptr);

    void InitFrame(const TObjInfo& info, int tag, bool designMode);
    void SetDesignView();

    // Loads a picture the user chose; false (after a message) when the file is no picture.
    bool LoadFromFile(const QString& path);
    // Shows a stored picture (the `photo` blob). A JPEG (or another picture) is shown; a document of the older
    // rich-text format or an unknown blob is reported on the panel and kept as it is. Empty bytes show no
    // picture.
    void LoadStored(const QByteArray& bytes);
    // The bytes to store: the picture loaded from a file as JPEG, otherwise the stored bytes unchanged.
    QByteArray PictureBytes() const;
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    // The user loaded a file: the record editor stores the picture when it saves the record.
    bool PictureLoaded = false;

    // A click on the image: shows the picture in a window of its own, or loads one when there is none.
    void ImageClick();
    // The menu item "Загрузить": the open-picture dialog; a chosen file is loaded.
    void LoadClick();
    // "Открыть в новом окне".
    void ShowClick();

    QString PanelText() const;
    int Tag() const { return tag_; }
    const TObjInfo& Info() const { return info_; }

    QAction* ActionShow;
    QAction* ActionLoad;
    QAction* ActionDelete;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Panel;   // the text shown without a picture
    QLabel* Image;   // the picture
    QMenu* Menu;

    void ShowPicture();

    TObjInfo info_;
    int tag_ = 0;
    bool design_ = false;
    QImage picture_;
    QByteArray stored_;
};

class TFormPictureShow : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormPictureShow(QWidget* parent = nullptr);
    // Shows a copy of the picture; unless the window is maximised its client area takes the picture's size.
    // Caption "<width> x <height>", two blanks and Title.
    void Execute(const QString& title, const QImage& picture);

private:
    QScrollArea* Scroll;
    QLabel* Image;
};

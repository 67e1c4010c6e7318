// The icon-set editor (TFormAdminIco): the size choice ("16 x 16", "24 x 24", "32 x 32" for the sets "Ico16",
// "Ico24", "Ico32"), the numbered icons of the set, the sample of the selected icon, New and Edit from a picture
// file, moves by dragging while "Drag and drop" is ticked, and OK saving the strip. Reached through the window
// factory as "adminico".
#pragma once

#include "common/rows_model.h"
#include "designers/admin_ico_model.h"
#include "shell/work_window.h"

#include <QIcon>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class TDbSession;
class WindowFactory;

class TFormAdminIco : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminIco(TDbSession& dm, QWidget* parent = nullptr);

    // Shows the 16-pixel set and gives the window its tab; false (said) when the set cannot be read.
    bool Execute();

    // The commands of the controls (tests call them too).
    bool ChooseSize(int choice);  // drops unsaved changes
    bool NewClick();              // a picture file chosen and added at the end
    bool EditClick();             // a picture file chosen in place of the selected icon
    bool MoveIcon(int from, int to);
    bool OkClick();
    void SelectIcon(int index);
    int SelectedIcon() const;

    designers::TAdminIcoModel& Model() { return model_; }

    // ---- for tests: what the controls show
    int CheckedSize() const;  // the size choice ticked, -1: none
    // The strip as its view shows it: each icon of the set under its position number.
    TRowsModel& IconRows() { return iconRows_; }
    QSize IconSize() const;
    QString SampleCaptionText() const;
    bool OkEnabled() const;
    bool DeleteEnabled() const;
    // Ticks or clears "Drag and drop"; the note it shows.
    void SetDragging(bool on);
    QString MoveNoteText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Fill(int select);
    void UpdateSample();
    void UpdateButtons();
    QString ChoosePicture();

    TDbSession& dm_;
    designers::TAdminIcoModel model_;
    QList<QIcon> icons_;  // the pictures of the model's icons, made once per fill
    TRowsModel iconRows_;
    bool closing_ = false;

    QRadioButton* sizeButtons_[3] = {nullptr, nullptr, nullptr};
    QListView* iconView_ = nullptr;
    QLabel* sample_ = nullptr;
    QLabel* sampleCaption_ = nullptr;
    QCheckBox* dragCheck_ = nullptr;
    QLabel* moveNote_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

namespace designers {
// Registers "adminico"; a user above level 1 gets "NoAuthority".
void RegisterIconSetEditor(WindowFactory& factory, TDbSession& dm);
}  // namespace designers

// The balloon message box: a pale-yellow rounded window, outlined in black, optionally with a pointer whose
// tip touches the control the message is about. The layout arithmetic is pure so it can be checked alone.
#pragma once

#include "common/messages.h"

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <vector>

class QLabel;
class QPushButton;

// Geometry constants of the balloon (pixels).
constexpr int kBalloonCorner = 20;
constexpr int kBalloonPointerDepth = 20;
constexpr int kBalloonPointerBase = 10;
constexpr int kBalloonPointerDistance = 40;

// Multiply, then divide, rounding to nearest (halves away from zero).
int MulDiv(int number, int numerator, int denominator);

struct BalloonInput {
    int unitX = 0;           // average character width of the dialog font (52 letters / 52)
    int unitY = 0;           // character height of the dialog font
    int textWidth = 0;       // measured message (word-wrapped at half the screen width)
    int textHeight = 0;
    bool hasIcon = false;
    std::vector<int> buttonCaptionWidths;  // one per button shown, caption width + 8
};

struct BalloonLayout {
    int clientWidth = 0;
    int clientHeight = 0;   // without the pointer
    QRect icon;             // empty without an icon
    QRect message;
    std::vector<QRect> buttons;
};

BalloonLayout ComputeBalloonLayout(const BalloonInput& in);

// Top-left of a balloon of the given height whose pointer tip lands at (control.x + offsetX,
// control.y - offsetY); then moved inside the work area when it reaches past its edge.
QPoint BalloonPosition(QPoint controlTopLeft, int offsetX, int offsetY, QSize balloonSize, const QRect& workArea);

// The window shape: rounded rectangle, with the pointer (side 7) a triangle below whose tip stands pointerX pixels
// from the left edge (near the left corner unless the box had to be moved sideways to stay on screen).
QRegion BalloonRegion(int width, int height, int pointerSide, int pointerX = kBalloonPointerDistance);

// Where the pointer's tip stands inside a balloon placed at balloonTopLeft for a tip meant at tip: the same column
// as the tip, kept within the box's straight bottom edge; -1 when the box could not stand right above the tip
// (moved up or down to stay on screen), where a pointer would touch nothing.
int BalloonPointerX(QPoint tip, QPoint balloonTopLeft, QSize balloonSize);

// Pale yellow, or cream on an 8-bit screen.
QColor BalloonColor(int screenDepth);

struct BalloonButtonSpec {
    unsigned button;
    const char* name;
    QString caption;
    int result;
};
const std::vector<BalloonButtonSpec>& BalloonButtons();

class BalloonDialog : public QDialog {
    Q_OBJECT
public:
    BalloonDialog(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX, int offsetY,
                  QWidget* parent = nullptr);
    int PointerSide() const { return pointerSide_; }
    int PointerX() const { return pointerX_; }
    const BalloonLayout& Layout() const { return layout_; }
    // For tests: the message, whether the kind's icon shows, and the buttons left to right by name ("OK", "Yes" ...).
    QString MessageText() const;
    bool ShowsIcon() const { return icon_ != nullptr; }
    QStringList ButtonNames() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void reject() override;

private:
    BalloonLayout layout_;
    QLabel* message_ = nullptr;
    QLabel* icon_ = nullptr;
    QList<QPushButton*> shownButtons_;
    unsigned buttons_;
    int pointerSide_ = 0;
    int pointerX_ = kBalloonPointerDistance;
    QPoint dragOffset_;
};

class BalloonMessageService : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX,
                   int offsetY) override;
    void Beep() override;
};

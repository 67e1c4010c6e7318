/*
 * Shows a message box shaped like a speech balloon and returns the code of the button that closed
 * it. BalloonMessageService runs a BalloonDialog modally; the constructor measures text and
 * captions, has ComputeBalloonLayout arrange them, creates the widgets and places the window. With
 * a control given, BalloonPosition puts the pointer's tip at it and BalloonPointerX corrects the
 * tip after a shift; without one the box is centred. BalloonRegion turns size and pointer into the
 * window mask, which paintEvent outlines.
 */
#include "shell/balloon.h"

#include "shell/help_viewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cmath>
#include <cstdlib>

// Rounds the absolute value and puts the sign back afterwards: 10 * 7 / 4 = 17.5 gives (140 + 4) /
// 8 = 18, and -10 gives -18. The product is taken in 64 bits, since two ints can overflow 32. A
// zero denominator gives -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const long long p = static_cast<long long>(number) * numerator;
    const long long q = denominator;
    const long long absResult = (std::llabs(p) * 2 + std::llabs(q)) / (2 * std::llabs(q));
    return static_cast<int>(((p < 0) != (q < 0)) ? -absResult : absResult);
}

// Margins, gaps and buttons scale with the font units; the icon stays 32 pixels. With units 6 and
// 16, an icon, text of 200 by 16 and two short captions, the block is 200 + 32 + 15 = 247 wide,
// the button row 2 * 75 + 6 = 156, and the client area 247 + 24 = 271 by 32 + 28 + 20 + 32 = 112.
BalloonLayout ComputeBalloonLayout(const BalloonInput& in) {
    BalloonLayout out;
    const int hMargin = MulDiv(8, in.unitX, 4);
    const int vMargin = MulDiv(8, in.unitY, 8);
    const int hSpacing = MulDiv(10, in.unitX, 4);
    const int vSpacing = MulDiv(10, in.unitY, 8);
    int buttonWidth = MulDiv(50, in.unitX, 4);
    for (int w : in.buttonCaptionWidths) buttonWidth = std::max(buttonWidth, w);
    const int buttonHeight = MulDiv(14, in.unitY, 8);
    const int buttonSpacing = MulDiv(4, in.unitX, 4);

    const int iconSize = 32;
    const int blockWidth = in.textWidth + (in.hasIcon ? iconSize + hSpacing : 0);
    const int blockHeight = in.hasIcon ? std::max(in.textHeight, iconSize) : in.textHeight;
    const int n = static_cast<int>(in.buttonCaptionWidths.size());
    // Without the test, a box with no buttons would get a row width of minus one spacing.
    const int rowWidth = n > 0 ? n * buttonWidth + (n - 1) * buttonSpacing : 0;

    out.clientWidth = std::max(blockWidth, rowWidth) + 2 * hMargin;
    out.clientHeight = blockHeight + buttonHeight + vSpacing + 2 * vMargin;
    if (in.hasIcon) out.icon = QRect(hMargin, vMargin, iconSize, iconSize);
    out.message = QRect(hMargin + blockWidth - in.textWidth, vMargin, in.textWidth, in.textHeight);
    int x = (out.clientWidth - rowWidth) / 2;
    const int top = blockHeight + vMargin + vSpacing;
    for (int i = 0; i < n; ++i) {
        out.buttons.emplace_back(x, top, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
    }
    return out;
}

// The + 1 puts the balloon's last pixel row, where the tip is, on p.y - offsetY. For a control at
// (500, 400), zero offsets and a size of 200 by 120 the result is (460, 281): the last row is 281
// + 120 - 1 = 400 and the tip's column 460 + 40 = 500.
QPoint BalloonPosition(QPoint p, int offsetX, int offsetY, QSize size, const QRect& workArea) {
    int top = p.y() - offsetY - size.height() + 1;
    int left = p.x() + offsetX - kBalloonPointerDistance;
    if (workArea.isValid()) {
        // QRect::right is the last column inside, hence the + 1. The inner max keeps the upper
        // bound from falling below the lower, which std::clamp does not allow; a balloon wider
        // than the work area starts at its left edge.
        left = std::clamp(left, workArea.left(), std::max(workArea.left(), workArea.right() + 1 - size.width()));
        top = std::clamp(top, workArea.top(), std::max(workArea.top(), workArea.bottom() + 1 - size.height()));
    }
    return {left, top};
}

// Compares the balloon's last row with the tip to learn whether BalloonPosition had to move it
// vertically. In the example there, a sideways shift from 460 to 480 gives 500 - 480 = 20, within
// the limits 10 and 200 - 10 - 10 = 180.
int BalloonPointerX(QPoint tip, QPoint balloonTopLeft, QSize balloonSize) {
    if (balloonTopLeft.y() + balloonSize.height() - 1 != tip.y()) return -1;
    const int lowest = kBalloonCorner / 2;
    const int highest = std::max(lowest, balloonSize.width() - kBalloonCorner / 2 - kBalloonPointerBase);
    return std::clamp(tip.x() - balloonTopLeft.x(), lowest, highest);
}

QRegion BalloonRegion(int width, int height, int pointerSide, int pointerX) {
    QPainterPath path;
    if (pointerSide == 7) {
        const int b = height - kBalloonPointerDepth;
        path.addRoundedRect(QRectF(0, 0, width, b), kBalloonCorner / 2.0, kBalloonCorner / 2.0);
        QPainterPath tri;
        // The triangle starts one row inside the body so that the union is a single shape. Its tip
        // falls on row height - 1, the row BalloonPosition lines up with the control.
        tri.moveTo(pointerX, b - 1);
        tri.lineTo(pointerX, b + kBalloonPointerDepth - 1);
        tri.lineTo(pointerX + kBalloonPointerBase, b - 1);
        tri.closeSubpath();
        path = path.united(tri);
    } else {
        path.addRoundedRect(QRectF(0, 0, width, height), kBalloonCorner / 2.0, kBalloonCorner / 2.0);
    }
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QColor BalloonColor(int screenDepth) { return screenDepth == 8 ? QColor(0xFF, 0xFB, 0xF0) : QColor(0xFF, 0xFF, 0xCC); }

// The table's order is the left-to-right order of the buttons in the box. The static vector is not
// changed after it is built, so the dialog's constructor can hold pointers to its entries.
const std::vector<BalloonButtonSpec>& BalloonButtons() {
    static const std::vector<BalloonButtonSpec> kButtons = {
        {mbYes, "Yes", QStringLiteral("Да"), mrYes},
        {mbNo, "No", QStringLiteral("Нет"), mrNo},
        {mbOK, "OK", QStringLiteral("OK"), mrOk},
        {mbCancel, "Cancel", QStringLiteral("Отмена"), mrCancel},
        {mbAbort, "Abort", QStringLiteral("Прервать"), mrAbort},
        {mbRetry, "Retry", QStringLiteral("Повторить"), mrRetry},
        {mbIgnore, "Ignore", QStringLiteral("Пропустить"), mrIgnore},
        {mbAll, "All", QStringLiteral("Все"), mrAll},
        {mbNoToAll, "NoToAll", QStringLiteral("Нет для всех"), mrNoToAll},
        {mbYesToAll, "YesToAll", QStringLiteral("Да для всех"), mrYesToAll},
        {mbHelp, "Help", QStringLiteral("Справка"), mrNone},
    };
    return kButtons;
}

namespace {

// When has comes back false the returned icon is a mere placeholder, so the caller must look at
// has first.
QStyle::StandardPixmap IconOf(MsgDlgType kind, bool& has) {
    has = true;
    switch (kind) {
    case MsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    default: has = false; return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

// Measuring, layout, widgets, position and mask follow in this order because the later steps use
// the numbers of the earlier ones. A null control means no pointer and a centred box.
BalloonDialog::BalloonDialog(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX,
                             int offsetY, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), buttons_(buttons) {
    setModal(true);
    ShowHelpBeside(this);  // the question stays in sight while its help is read
    QScreen* screen = control && control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    const QColor color = BalloonColor(screen ? screen->depth() : 32);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);

    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    BalloonInput in;
    in.unitX = fm.horizontalAdvance(letters) / 52;
    in.unitY = fm.height();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const QRect textRect = fm.boundingRect(QRect(0, 0, screenWidth / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    in.textWidth = textRect.width();
    in.textHeight = textRect.height();
    bool hasIcon = false;
    const auto pixmap = IconOf(kind, hasIcon);
    in.hasIcon = hasIcon;
    // shown, buttonCaptionWidths and layout_.buttons run in step: index i means the same button in
    // all three.
    std::vector<const BalloonButtonSpec*> shown;
    for (const auto& b : BalloonButtons())
        if (buttons & b.button) {
            shown.push_back(&b);
            in.buttonCaptionWidths.push_back(fm.horizontalAdvance(b.caption) + 8);
        }
    layout_ = ComputeBalloonLayout(in);

    if (hasIcon) {
        icon_ = new QLabel(this);
        icon_->setObjectName(QStringLiteral("Image"));
        icon_->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
        icon_->setGeometry(layout_.icon);
    }
    message_ = new QLabel(text, this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setGeometry(layout_.message);

    const int defaultResult = DefaultButtonResult(buttons);
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* btn = new QPushButton(shown[i]->caption, this);
        btn->setObjectName(QLatin1String(shown[i]->name));
        shownButtons_ << btn;
        btn->setGeometry(layout_.buttons[i]);
        btn->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid palette(button); "
                                          "border-radius: 4px; } QPushButton:focus { border: 1px dotted black; }"
                                          "QPushButton:pressed { padding: 1px 0 0 1px; }")
                               .arg(color.name()));
        const int result = shown[i]->result;
        if (result == defaultResult) {
            btn->setDefault(true);
            btn->setFocus();
        }
        // Help gets no connection to done, so a click on it leaves the box open.
        if (shown[i]->button == mbHelp) continue;
        connect(btn, &QPushButton::clicked, this, [this, result] { done(result); });
    }

    pointerSide_ = control ? 7 : 0;
    // The layout leaves the pointer out, so its depth is added before BalloonPosition works from
    // the full height.
    const int height = layout_.clientHeight + (pointerSide_ == 7 ? kBalloonPointerDepth : 0);
    resize(layout_.clientWidth, height);
    const QRect work = screen ? screen->availableGeometry() : QRect();
    if (control) {
        const QPoint p = control->mapToGlobal(QPoint(0, 0));
        const QPoint at = BalloonPosition(p, offsetX, offsetY, size(), work);
        // A box pulled sideways to stay on screen moves its pointer back over the control; one pulled up or down
        // cannot reach it and goes without a pointer, its body the height of the text and buttons.
        pointerX_ = BalloonPointerX(QPoint(p.x() + offsetX, p.y() - offsetY), at, size());
        // The body keeps the top found for the taller window. pointerX_ returns to its default
        // because -1 is no column.
        if (pointerX_ < 0) {
            pointerSide_ = 0;
            pointerX_ = kBalloonPointerDistance;
            resize(layout_.clientWidth, layout_.clientHeight);
        }
        move(at);
    } else {
        QWidget* main = QApplication::activeWindow();
        const QRect over = main ? main->frameGeometry() : work;
        QPoint pos = over.center() - QPoint(width() / 2, height / 2);
        if (work.isValid()) {
            pos.setX(std::clamp(pos.x(), work.left(), std::max(work.left(), work.right() + 1 - width())));
            pos.setY(std::clamp(pos.y(), work.top(), std::max(work.top(), work.bottom() + 1 - height)));
        }
        move(pos);
    }
    // After the pointer is dropped the local height is still the taller one, so the mask asks the
    // window itself.
    setMask(BalloonRegion(width(), this->height(), pointerSide_, pointerX_));
}

QString BalloonDialog::MessageText() const { return message_->text(); }

QStringList BalloonDialog::ButtonNames() const {
    QStringList names;
    for (const QPushButton* b : shownButtons_) names << b->objectName();
    return names;
}

void BalloonDialog::showEvent(QShowEvent* e) {
    setMask(BalloonRegion(width(), height(), pointerSide_, pointerX_));
    QDialog::showEvent(e);
}

void BalloonDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // Frame the window region: its outline, one pixel wide.
    const QRegion r = mask();
    // A region is a set of rectangles; simplified() merges them, so that the outer outline is
    // drawn and not the edges between them.
    QPainterPath path;
    path.addRegion(r);
    p.drawPath(path.simplified());
}

// Enter presses the focused button, or ends with the default result when the focus is not on a
// button. Both keys return before QDialog's own handling, which would answer them a second time.
void BalloonDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
        } else {
            done(DefaultButtonResult(buttons_));
        }
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Esc comes here, as does Qt's handling of a closed window, so the caller gets a result chosen
// from the button set instead of Qt's plain Rejected.
void BalloonDialog::reject() { done(CancelButtonResult(buttons_)); }

// The frameless window has no title bar to drag. The offset from its corner to the cursor is kept
// here so that mouseMoveEvent holds the same point under the cursor.
void BalloonDialog::mousePressEvent(QMouseEvent* e) { dragOffset_ = e->globalPosition().toPoint() - pos(); }

void BalloonDialog::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragOffset_);
}

// Blocks until the box is closed; the value is the one given to done().
int BalloonMessageService::MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control,
                                      int offsetX, int offsetY) {
    BalloonDialog dlg(text, kind, buttons, control, offsetX, offsetY, QApplication::activeWindow());
    return dlg.exec();
}

void BalloonMessageService::Beep() { QApplication::beep(); }

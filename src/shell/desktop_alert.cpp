/*
 * Builds a small note window and drives its whole life from one repeating timer. The constructor
 * lays out the texts, fixes size and place, and starts the timer, so the fade runs from
 * construction rather than from show(). Each tick enters Step, which moves phase_ forward and
 * restarts the timer with the next interval until the window closes.
 */
#include "shell/desktop_alert.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TDesktopAlert::TDesktopAlert(const QString& header, const QString& text, const Style& style, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), style_(style) {
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    header_ = new QLabel(header, this);
    QFont f = header_->font();
    f.setBold(true);
    header_->setFont(f);
    header_->setWordWrap(true);  // a long header takes lines, never the alert past the screen's edge
    text_ = new QLabel(text, this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(header_);
    layout->addWidget(text_, 1);
    // The alert keeps its width and grows down as far as its texts need.
    setFixedWidth(style_.Width);
    // The size must be final here, because the placement below is computed from it.
    resize(style_.Width, std::max(style_.Height, layout->totalHeightForWidth(style_.Width)));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) setGeometry(Placement(screen->availableGeometry(), size()));
    setWindowOpacity(0.0);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &TDesktopAlert::Step);
    timer_->start(style_.FadeInMs);
}

QString TDesktopAlert::Header() const { return header_->text(); }
QString TDesktopAlert::Text() const { return text_->text(); }

// QRect::right() is left + width - 1, hence the + 1: in a work area 1920 wide from 0, a 320 wide
// alert starts at 1919 - 320 - 8 + 1 = 1592 and leaves 8 pixels free.
QRect TDesktopAlert::Placement(const QRect& workArea, const QSize& size) {
    return QRect(workArea.right() - size.width() - 8 + 1, workArea.bottom() - size.height() - 8 + 1, size.width(),
                 size.height());
}

void TDesktopAlert::Step() {
    switch (phase_) {
    case 0:
        // With 10 steps the opacity goes 0.1, 0.2 up to 1.0; max keeps a step count of 0 from
        // dividing by zero.
        setWindowOpacity(double(++step_) / std::max(1, style_.FadeInSteps));
        if (step_ >= style_.FadeInSteps) {
            phase_ = 1;
            timer_->start(style_.ShowMs);
        }
        break;
    case 1:
        phase_ = 2;
        // Counting down from the full count makes the first fade-out tick show 9/10.
        step_ = style_.FadeOutSteps;
        timer_->start(style_.FadeOutMs);
        break;
    default:
        setWindowOpacity(double(--step_) / std::max(1, style_.FadeOutSteps));
        if (step_ <= 0) {
            timer_->stop();
            close();
        }
    }
}

void TDesktopAlert::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    // The half-pixel inset keeps the one-pixel outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// A click dismisses the alert.
void TDesktopAlert::mousePressEvent(QMouseEvent*) { close(); }

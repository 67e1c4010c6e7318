// The desktop alert: a frameless note at the bottom right of the screen that fades in, stays ten seconds and fades
// out, without taking the focus or waiting.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TDesktopAlert : public QWidget {
    Q_OBJECT
public:
    // The look of every alert: fade-in steps and their interval, the time shown, fade-out steps and interval.
    struct Style {
        int Height = 100;
        int Width = 320;
        int FadeInSteps = 10, FadeInMs = 60;
        int ShowMs = 10000;
        int FadeOutSteps = 10, FadeOutMs = 80;
    };

    TDesktopAlert(const QString& header, const QString& text, const Style& style, QWidget* parent = nullptr);
    QString Header() const;
    QString Text() const;
    // Where the alert stands in the work area: its bottom right corner, a small margin from the edges.
    static QRect Placement(const QRect& workArea, const QSize& size);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void Step();

    QLabel* header_;
    QLabel* text_;
    QTimer* timer_;
    Style style_;
    int phase_ = 0;  // 0 fading in, 1 shown, 2 fading out
    int step_ = 0;
};

// The window tab strip of the main window: one tab per open work window, on any side of the work area, with text
// across or along the strip. Each tab has a close cross; a right click asks for the tab menu.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QButtonGroup;

// One tab: a checkable button that paints its text (turned when the strip shows vertical text) and a close cross.
class TStripTab : public QAbstractButton {
    Q_OBJECT
public:
    TStripTab(const QString& text, QWidget* window, QWidget* parent);
    QWidget* Window() const { return window_; }
    void SetVerticalText(bool vertical);
    void SetTabSize(int width, int height);
    void SetSelectedColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QRect CloseRect() const;

signals:
    void CloseClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool vertical_ = false;
    int width_ = 180;
    int height_ = 24;
    QColor selected_;
};

class TTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TTabStrip(QWidget* parent = nullptr);

    // Adds a tab (caption and hint = text) for the window; its index.
    int AddTab(const QString& text, QWidget* window);
    void RemoveTab(int index);
    int Count() const { return static_cast<int>(tabs_.size()); }
    int CurrentIndex() const;
    void SetCurrentIndex(int index);
    QWidget* TabWindow(int index) const;
    QString TabText(int index) const;
    int IndexOf(QWidget* window) const;  // the last tab of the window; -1 for none
    TStripTab* Tab(int index) const { return tabs_.at(static_cast<size_t>(index)); }

    // Tabs laid out along a vertical strip (left or right) or a horizontal one; text turned along the strip.
    void SetVertical(bool vertical);
    void SetVerticalText(bool verticalText);
    void SetReversed(bool reversed);
    void SetTabSize(int width, int height);
    int TabWidth() const { return tabWidth_; }
    int TabHeight() const { return tabHeight_; }
    bool VerticalText() const { return verticalText_; }
    // The colour of the strip and of the active tab; an invalid colour gives the button-face colour.
    void SetSelectedColor(const QColor& color);
    QColor StripColor() const { return stripColor_; }

signals:
    void CurrentChanged(int index);
    void CloseRequested(int index);
    void MenuRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Relayout();

    std::vector<TStripTab*> tabs_;
    QBoxLayout* layout_;
    QButtonGroup* group_;
    bool vertical_ = false;
    bool verticalText_ = false;
    bool reversed_ = false;
    int tabWidth_ = 180;
    int tabHeight_ = 24;
    QColor selected_;
    QColor stripColor_;
};

// Selection handles of a design surface: controls attached to the handles carry eight small grips around them;
// dragging an attached control moves every attached control, dragging a grip resizes its control, and positions
// and sizes snap to the surface's grid. The owner selects (Attach, Detach) and hears of moves and releases.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>

class TStretchHandle : public QObject {
    Q_OBJECT
public:
    // Grip places, clockwise from the top left corner.
    enum Grip { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    // Surface is the design area; the controls stand on it or in containers inside it (panels, sheets), and
    // each control's grips are children of the control's own container.
    explicit TStretchHandle(QWidget* surface);
    ~TStretchHandle() override;

    // Adds a control to the selection (once). A selection lies in one container: a control of another
    // container drops the old selection first. A window is refused.
    void Attach(QWidget* control);
    // Drops the whole selection (the grips go, the controls stay).
    void Detach();
    int Count() const { return static_cast<int>(items_.size()); }
    QWidget* Control(int index) const;
    QList<QWidget*> Controls() const;
    bool IsAttached(const QWidget* control) const;

    // The grid: positions and sizes snap to multiples of GridSize while SnapToGrid is on.
    int GridSize = 8;
    bool SnapToGrid = true;
    // The cursor over attached controls: one selected or several.
    Qt::CursorShape DragCursor = Qt::SizeAllCursor;
    Qt::CursorShape MultiDragCursor = Qt::DragMoveCursor;

    // Moves every attached control by (dx, dy); with Snap the result lands on the grid.
    void MoveBy(int dx, int dy, bool snap);
    // Changes one attached control's geometry from a grip by (dx, dy); never smaller than 4 x 4.
    void ResizeBy(QWidget* control, Grip grip, int dx, int dy, bool snap);
    // A drag of the attached controls begins at a mouse press the owner has just handled (global position).
    void BeginDrag(const QPoint& globalPos);
    // Arrow keys move the selection by a pixel (Ctrl: by the grid); with Shift they resize it. True when used.
    bool HandleKey(int key, Qt::KeyboardModifiers mods);
    // The grips of a control (for tests and pictures); empty when it is not attached.
    QList<QWidget*> GripsOf(const QWidget* control) const;

signals:
    // A move or resize changed the selection's geometry (mouse or keys).
    void Moving();
    // The mouse was released after a press on the selection or a grip.
    void Released();
    // A double click on an attached control.
    void DoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> Control;
        std::array<QPointer<QWidget>, 8> Grips{};  // owned by the container, which may go first
    };
    void PlaceGrips(Item& item);
    void PlaceAll();
    void UpdateCursors();
    int Snap(int value, bool snap) const;
    Item* ItemOf(const QWidget* control);

    QWidget* surface_;
    QList<Item> items_;
    bool dragging_ = false;
    QPoint dragLast_;
    QPoint dragTotal_;
    QList<QPoint> dragStart_;  // positions of the attached controls when the drag began
    QWidget* gripControl_ = nullptr;
    int grip_ = -1;
    QPoint gripLast_;
};

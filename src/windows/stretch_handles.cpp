/*
 * Lets a user move and resize controls on a design surface with the mouse or the arrow keys.
 * Attach puts eight grip widgets beside a control and installs this object as event filter on the
 * control and its grips, so their mouse input meets in eventFilter. There a press on a grip leads
 * to ResizeBy, while a press on a control starts a drag that moves the whole selection from its
 * recorded start positions. Geometry changes end in PlaceGrips, which keeps the grips on the
 * edges, and are announced through Moving. Detach removes the grips and filters and clears a drag
 * in progress.
 */
#include "windows/stretch_handles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kGripSize = 6;

// One grip: a small filled square with the resize cursor of its place.
class GripWidget : public QWidget {
public:
    // The place indexes the cursor table, so it must be 0 to 7 in the order of the Grip enum.
    // Opposite places share a cursor: 0 and 4 are both the falling diagonal.
    GripWidget(QWidget* parent, int place) : QWidget(parent), place_(place) {
        setFixedSize(kGripSize, kGripSize);
        static const Qt::CursorShape cursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(cursors[place]);
        // eventFilter tells a grip from an attached control by the presence of this property, so
        // place 0 counts as a grip too.
        setProperty("talvexGrip", place);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
        p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(0x30, 0x70, 0xD0));
    }

private:
    int place_;
};

}  // namespace

TStretchHandle::TStretchHandle(QWidget* surface) : QObject(surface), surface_(surface) {}

// The grips are children of the container, which may already have destroyed them. Their QPointers
// are null then, and deleting null does nothing.
TStretchHandle::~TStretchHandle() {
    for (Item& it : items_)
        for (QWidget* g : it.Grips) delete g;
}

QWidget* TStretchHandle::Control(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].Control.data() : nullptr;
}

// Controls destroyed while attached are left out here, whereas Count still includes them and
// Control(index) returns null for them. Positions in this list may therefore differ from those in
// items_.
QList<QWidget*> TStretchHandle::Controls() const {
    QList<QWidget*> out;
    for (const Item& it : items_)
        if (it.Control) out << it.Control;
    return out;
}

bool TStretchHandle::IsAttached(const QWidget* control) const {
    for (const Item& it : items_)
        if (it.Control == control) return true;
    return false;
}

// The pointer leads into items_, so it holds only until the list is next changed.
TStretchHandle::Item* TStretchHandle::ItemOf(const QWidget* control) {
    for (Item& it : items_)
        if (it.Control == control) return &it;
    return nullptr;
}

QList<QWidget*> TStretchHandle::GripsOf(const QWidget* control) const {
    for (const Item& it : items_)
        if (it.Control == control) {
            QList<QWidget*> grips;
            for (const QPointer<QWidget>& g : it.Grips) grips << g.data();
            return grips;
        }
    return {};
}

void TStretchHandle::Attach(QWidget* control) {
    // A whole window is never a control of the surface.
    if (!control || control->isWindow() || IsAttached(control)) return;
    // One selection lies in one container: a control of another container starts a new selection.
    const QList<QWidget*> selected = Controls();
    // Comparing with the first control is enough, because this same check has kept the earlier
    // ones in one container.
    if (!selected.isEmpty() && selected.first()->parentWidget() != control->parentWidget()) Detach();
    // The grips stand beside the control, in its container.
    QWidget* container = control->parentWidget() ? control->parentWidget() : surface_;
    Item it;
    it.Control = control;
    for (int g = 0; g < 8; ++g) {
        it.Grips[g] = new GripWidget(container, g);
        it.Grips[g]->installEventFilter(this);
    }
    control->installEventFilter(this);
    items_ << it;
    PlaceGrips(items_.last());
    // Every cursor is set again, not just the new control's, because going from one control to two
    // changes the shape for both.
    UpdateCursors();
}

void TStretchHandle::Detach() {
    for (Item& it : items_) {
        if (it.Control) {
            it.Control->removeEventFilter(this);
            it.Control->unsetCursor();
        }
        for (QWidget* g : it.Grips) delete g;
    }
    items_.clear();
    // The drag state goes with the items, so a mouse move that still arrives with the button down
    // finds nothing to move or resize.
    dragging_ = false;
    gripControl_ = nullptr;
    grip_ = -1;
}

void TStretchHandle::UpdateCursors() {
    const Qt::CursorShape shape = items_.size() > 1 ? MultiDragCursor : DragCursor;
    for (Item& it : items_)
        if (it.Control) it.Control->setCursor(shape);
}

void TStretchHandle::PlaceGrips(Item& it) {
    if (!it.Control) return;
    const QRect r = it.Control->geometry();
    const int h = kGripSize / 2;
    // Each grip is centred on an edge or on the middle. A control at x 40 and 80 wide has right()
    // 119 and centre 79, which gives 37, 77 and 117; with 6-pixel grips the centres are 40, 80 and
    // 120. The + 1 makes up for right() being the last pixel inside.
    const int xs[3] = {r.left() - h, r.center().x() - h + 1, r.right() - h + 1};
    const int ys[3] = {r.top() - h, r.center().y() - h + 1, r.bottom() - h + 1};
    // Column and row for each grip, in the order of the Grip enum, clockwise from the top left.
    const int place[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int g = 0; g < 8; ++g) {
        if (!it.Grips[g]) continue;
        it.Grips[g]->move(xs[place[g][0]], ys[place[g][1]]);
        it.Grips[g]->show();
        it.Grips[g]->raise();
    }
}

void TStretchHandle::PlaceAll() {
    for (Item& it : items_) PlaceGrips(it);
}

// Rounds to the nearest multiple, halves away from zero. Integer division cuts towards zero, so
// the half step takes the sign of the value: with a grid of 8, 11 gives 8, 12 gives 16 and -12
// gives -16.
int TStretchHandle::Snap(int value, bool snap) const {
    if (!snap || !SnapToGrid || GridSize <= 1) return value;
    const int q = (value >= 0 ? value + GridSize / 2 : value - GridSize / 2) / GridSize;
    return q * GridSize;
}

void TStretchHandle::MoveBy(int dx, int dy, bool snap) {
    if (items_.isEmpty() || (dx == 0 && dy == 0)) return;
    for (Item& it : items_) {
        if (!it.Control) continue;
        const QPoint p = it.Control->pos() + QPoint(dx, dy);
        // The resulting position is snapped, not the distance, and each control by itself.
        // Controls that stood off the grid may thus shift against each other.
        it.Control->move(Snap(p.x(), snap), Snap(p.y(), snap));
    }
    PlaceAll();
    emit Moving();
}

void TStretchHandle::ResizeBy(QWidget* control, Grip grip, int dx, int dy, bool snap) {
    Item* it = ItemOf(control);
    if (!it) return;
    QRect r = control->geometry();
    const bool left = grip == TopLeft || grip == Left || grip == BottomLeft;
    const bool right = grip == TopRight || grip == Right || grip == BottomRight;
    const bool top = grip == TopLeft || grip == Top || grip == TopRight;
    const bool bottom = grip == BottomLeft || grip == Bottom || grip == BottomRight;
    // The opposite edge stays put and the limit of 3 leaves at least 4 pixels, as both edges count
    // as inside the rectangle.
    if (left) r.setLeft(std::min(Snap(r.left() + dx, snap), r.right() - 3));
    // right() is inclusive, so the outer edge is snapped and then turned back. With left 0, right
    // 79 and dx 5, 85 snaps to 88 and right becomes 87, a width of 88.
    if (right) r.setRight(std::max(Snap(r.right() + 1 + dx, snap) - 1, r.left() + 3));
    if (top) r.setTop(std::min(Snap(r.top() + dy, snap), r.bottom() - 3));
    if (bottom) r.setBottom(std::max(Snap(r.bottom() + 1 + dy, snap) - 1, r.top() + 3));
    control->setGeometry(r);
    PlaceGrips(*it);
    emit Moving();
}

void TStretchHandle::BeginDrag(const QPoint& globalPos) {
    dragging_ = true;
    dragLast_ = globalPos;
    dragTotal_ = {};
    dragStart_.clear();
    // Entries must match items_ by index, so a destroyed control gets an empty point instead of
    // being skipped.
    for (const Item& it : items_) dragStart_ << (it.Control ? it.Control->pos() : QPoint());
}

bool TStretchHandle::HandleKey(int key, Qt::KeyboardModifiers mods) {
    if (items_.isEmpty()) return false;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return false;
    }
    // Ctrl lengthens the step but does not snap: with a grid of 8, a control at x 3 goes to 11 and
    // keeps its offset.
    const int step = mods & Qt::ControlModifier ? GridSize : 1;
    if (mods & Qt::ShiftModifier) {
        for (QWidget* c : Controls()) ResizeBy(c, BottomRight, dx * step, dy * step, false);
    } else {
        MoveBy(dx * step, dy * step, false);
    }
    return true;
}

bool TStretchHandle::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    const QVariant gripPlace = w ? w->property("talvexGrip") : QVariant();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        if (gripPlace.isValid()) {
            for (Item& it : items_)
                for (int g = 0; g < 8; ++g)
                    if (it.Grips[g] == w) {
                        gripControl_ = it.Control;
                        grip_ = g;
                    }
            gripLast_ = me->globalPosition().toPoint();
            return true;
        }
        // A press on an attached control begins a drag; the owner sees the press too.
        BeginDrag(me->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!(me->buttons() & Qt::LeftButton)) break;
        const QPoint now = me->globalPosition().toPoint();
        // The distance is measured from the last point that had an effect. With a grid of 8 and
        // the right edge at 80, a move of 3 changes nothing and leaves gripLast_ alone; 2 more
        // make it 5, and the edge jumps to 88.
        if (grip_ >= 0 && gripControl_) {
            const QPoint d = now - gripLast_;
            const QRect before = gripControl_->geometry();
            ResizeBy(gripControl_, static_cast<Grip>(grip_), d.x(), d.y(), true);
            // Keep the part of the movement the grid swallowed for the next step.
            const QRect after = gripControl_->geometry();
            if (after != before) gripLast_ = now;
            return true;
        }
        if (dragging_ && !gripPlace.isValid()) {
            dragTotal_ += now - dragLast_;
            dragLast_ = now;
            bool changed = false;
            for (int i = 0; i < items_.size() && i < dragStart_.size(); ++i) {
                QWidget* c = items_[i].Control;
                if (!c) continue;
                // Counting from the start position keeps small movements from being lost to the
                // grid. From x 16, a total of 3 snaps back to 16 and a total of 5 reaches 24.
                const QPoint p = dragStart_[i] + dragTotal_;
                const QPoint to(Snap(p.x(), true), Snap(p.y(), true));
                if (to != c->pos()) {
                    c->move(to);
                    changed = true;
                }
            }
            if (changed) {
                PlaceAll();
                emit Moving();
            }
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        // Remembered before the reset below, because the release of a grip is consumed while that
        // of a control goes on to the control.
        const bool wasGrip = grip_ >= 0;
        if (wasGrip || dragging_) {
            dragging_ = false;
            grip_ = -1;
            gripControl_ = nullptr;
            emit Released();
            if (wasGrip) return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (!gripPlace.isValid()) {
            emit DoubleClicked();
            return true;
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Also reached when other code moves or resizes an attached control, so its grips follow
        // without a call from the owner.
        if (!gripPlace.isValid())
            if (Item* it = ItemOf(w)) PlaceGrips(*it);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

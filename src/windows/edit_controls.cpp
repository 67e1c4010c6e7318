/*
 * Supplies form controls that paint or place their content by hand: a line with optional
 * arrowheads and text, an edit with a button at its right, a spin box with a pop-up calculator,
 * and a group of radio buttons in columns. Geometry is worked out from the current size in the
 * paint and resize handlers, using values fixed by the constructors. The calculator is a temporary
 * child window that writes back to its spin box only after the entered text has been evaluated
 * successfully.
 */
#include "windows/edit_controls.h"

#include "shell/program_icons.h"
#include "windows/edit_model.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace editor {

TLineWidget::TLineWidget(QWidget* parent, bool up, int arrow, int penStyle, int width)
    : QWidget(parent), up_(up), arrow_(arrow), pen_(penStyle), width_(width) {}

void TLineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), width_);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen};
    // Numbers outside 0 to 5 fall back to a solid line, which also keeps the table index in range.
    pen.setStyle(pen_ >= 0 && pen_ < 6 ? styles[pen_] : Qt::SolidLine);
    p.setPen(pen);
    // The inset by the pen width keeps thick strokes from being cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(width_, width_, -width_, -width_);
    QPointF a, b;
    // A box no higher than three pen widths counts as horizontal: with width 2, up to 6 pixels.
    // The narrow case below is judged the same way, and anything larger is drawn as a diagonal.
    if (height() <= width_ * 3) {  // a flat line
        a = QPointF(r.left(), height() / 2.0);
        b = QPointF(r.right(), height() / 2.0);
    } else if (width() <= width_ * 3) {
        a = QPointF(width() / 2.0, r.top());
        b = QPointF(width() / 2.0, r.bottom());
    } else {
        a = up_ ? r.bottomLeft() : r.topLeft();
        b = up_ ? r.topRight() : r.bottomRight();
    }
    p.drawLine(a, b);
    // The line runs from the tip towards the other end. Cut to 8 pixels and turned 25 degrees to
    // either side, it gives the two strokes; QLineF keeps its first point, so both start at the
    // tip.
    auto head = [&](QPointF tip, QPointF from) {
        const QLineF l(tip, from);
        QLineF s1 = l;
        s1.setLength(8);
        s1.setAngle(l.angle() + 25);
        QLineF s2 = l;
        s2.setLength(8);
        s2.setAngle(l.angle() - 25);
        p.drawLine(s1);
        p.drawLine(s2);
    };
    // Value 1 puts a head at the left or top end, 2 at the opposite end, 3 at both.
    if (arrow_ == 1 || arrow_ == 3) head(a, b);
    if (arrow_ == 2 || arrow_ == 3) head(b, a);
    if (!Text.isEmpty()) p.drawText(rect(), Qt::AlignCenter, Text);
}

TButtonEdit::TButtonEdit(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("…"));
    // A click on the button leaves the keyboard focus where it is, and the proxy below sends focus
    // given to the whole control to the edit.
    button_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(edit_);
}

void TButtonEdit::resizeEvent(QResizeEvent*) {
    // The button is square up to 22 pixels and then only grows taller: at 100 by 30 it is 22 wide
    // and the edit gets 78.
    const int b = qMin(height(), 22);
    edit_->setGeometry(0, 0, width() - b, height());
    button_->setGeometry(width() - b, 0, b, height());
}

QPixmap ButtonEditGlyph(int kind) {
    static const QHash<int, int> icons = {{2, 79}, {3, 10}, {4, 62}, {5, 2}, {6, 40}, {7, 3}, {8, 37}};
    const auto it = icons.constFind(kind);
    // A kind without an entry gives a null pixmap, not a default picture.
    return it == icons.constEnd() ? QPixmap() : ProgramIcon(it.value(), 16);
}

TCalcSpinBox::TCalcSpinBox(bool calculator) {
    if (!calculator) return;
    QAction* act = lineEdit()->addAction(QIcon(ProgramIcon(35, 16)), QLineEdit::TrailingPosition);
    act->setObjectName(QStringLiteral("CalculatorButton"));
    connect(act, &QAction::triggered, this, &TCalcSpinBox::ShowCalculator);
}

void TCalcSpinBox::ShowCalculator() {
    // setValue would change even a read-only box, so the calculator must not open for one.
    if (isReadOnly() || !isEnabled()) return;
    auto* popup = new QFrame(this, Qt::Popup);
    // Closing the pop-up, by a result or by a click elsewhere, deletes it together with its line
    // and connections.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto* line = new QLineEdit(popup);
    line->setObjectName(QStringLiteral("CalculatorLine"));
    line->setText(text());
    line->selectAll();
    auto* layout = new QHBoxLayout(popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(line);
    connect(line, &QLineEdit::returnPressed, popup, [this, popup, line] {
        double v = 0;
        QString error;
        // A failed evaluation keeps the pop-up open with the text in red and the error as its
        // tooltip; the spin box is not touched.
        if (!CalculatorValue(line->text(), &v, &error)) {
            line->setStyleSheet(QStringLiteral("color: #c00000;"));
            line->setToolTip(error);
            return;
        }
        setValue(v);
        popup->close();
    });
    // textEdited fires for user edits only, and the first one takes the red away.
    connect(line, &QLineEdit::textEdited, line, [line] { line->setStyleSheet(QString()); });
    popup->resize(qMax(width(), 160), popup->sizeHint().height());
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    line->setFocus();
}

TRadioGroup::TRadioGroup(QWidget* parent, const QStringList& items, int columns, int startX, int startY, int space)
    : QGroupBox(parent) {
    group_ = new QButtonGroup(this);
    columns = qMax(1, columns);
    // Rounds up, so 5 items in 2 columns need (5 + 2 - 1) / 2 = 3 rows.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The item's position serves as its button id, which lets ItemIndex return checkedId
        // directly, with -1 for no choice.
        group_->addButton(b, i);
        buttons_.push_back(b);
    }
    // An empty list can give 0 rows, and resizeEvent divides by this number.
    rows_ = qMax(1, rows);
    columns_ = columns;
    startX_ = startX > 0 ? startX : 8;
    startY_ = qMax(0, startY);
    space_ = space;
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int i) {
    if (QAbstractButton* b = group_->button(i)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = group_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. An index without a button, such as -1, thus clears the choice.
        group_->setExclusive(false);
        c->setChecked(false);
        group_->setExclusive(true);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    // The buttons start StartY below the caption; Space is the gap between two rows (without one the rows share
    // the height).
    const QRect area = contentsRect();
    const int top = area.top() + startY_;
    const int buttonHeight =
        qMax(fontMetrics().height(), style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this)) + 2;
    // At width 200 with a start of 8 and two columns, each column gets (200 - 8 - 4) / 2 = 94
    // pixels.
    const int colWidth = qMax(1, (width() - startX_ - 4) / columns_);
    const int rowHeight = space_ > 0 ? buttonHeight + space_ : qMax(buttonHeight, (area.bottom() - top) / rows_);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        // Items fill a column from top to bottom before the next begins: with 3 rows, item 3 is at
        // the top of the second column.
        const int col = i / rows_;
        const int row = i % rows_;
        buttons_[static_cast<size_t>(i)]->setGeometry(startX_ + col * colWidth, top + row * rowHeight, colWidth,
                                                      qMin(rowHeight, buttonHeight));
    }
}

}  // namespace editor

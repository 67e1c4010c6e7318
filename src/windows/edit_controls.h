// The record editor's own small controls: the drawn line, the text edit with a button, the number edit with a
// calculator and the radio group.
#pragma once

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace editor {

// A line drawn across its rectangle (the LINE element): down from the top left, or up with the slope "up";
// arrow heads at the start (1), the end (2) or both (3).
class TLineWidget : public QWidget {
public:
    TLineWidget(QWidget* parent, bool up, int arrow, int penStyle, int width);
    QString Text;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool up_;
    int arrow_;
    int pen_;
    int width_;
};

// A text edit with a button at its right end (COMBOEDIT).
class TButtonEdit : public QWidget {
public:
    explicit TButtonEdit(QWidget* parent);
    // The line edit and the button at its right.
    QLineEdit* Field() const { return edit_; }
    QToolButton* Tool() const { return button_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QLineEdit* edit_;
    QToolButton* button_;
};

// The program icon drawn on a button edit's button for each picture kind; kind 1 (and any unknown) shows an
// ellipsis (a null picture).
QPixmap ButtonEditGlyph(int kind);

// A number edit with an optional calculator button at its right end: the button opens a line under the edit where
// an arithmetic formula is typed; Enter puts its value into the edit, Esc leaves the edit as it was.
class TCalcSpinBox : public QDoubleSpinBox {
public:
    explicit TCalcSpinBox(bool calculator);
    void ShowCalculator();
};

// A radio group: the items as radio buttons in columns inside a group box, StartX from its left edge and StartY
// below its caption, rows Space pixels apart.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(QWidget* parent, const QStringList& items, int columns, int startX, int startY, int space);
    // The group of the radio buttons, numbered from 0.
    const QButtonGroup* Group() const { return group_; }
    int ItemIndex() const;
    // Checks item I; an index without an item checks none.
    void SetItemIndex(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int rows_ = 1, columns_ = 1, startX_ = 8, startY_ = 0, space_ = 0;
};

}  // namespace editor

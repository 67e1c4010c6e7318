// Stand-ins of the design canvases: controls that look like what the record editor builds but take no input,
// so that a click selects them and a drag moves them. Lines are the record editor's own line widget
// (windows/edit_controls.h), so both draw lines alike; frames show their design views (SetDesignView).
#pragma once

#include "designers/form_designer_model.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

// The form panel's title bar: the caption colour, a bold caption and three inert window buttons at its right end.
class TDesignTitleBar : public QWidget {
public:
    explicit TDesignTitleBar(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
};

// A sheet's inner panel: no border, a dot grid in the button-shadow colour.
class TDotGridPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDotGridPanel(QWidget* parent = nullptr);
    int Step = 8;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A bevel: a frame drawn by its style ("flat", "groove", "flatrounded"; others groove).
class TBevelStandIn : public QWidget {
public:
    TBevelStandIn(const QString& style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int style_;
};

// A label whose text may be turned by an angle in degrees (counter-clockwise), lines kept.
class TAngleLabel : public QWidget {
public:
    TAngleLabel(const QString& text, int angle, QWidget* parent = nullptr);
    QString Text() const { return text_; }
    int Angle() const { return angle_; }
    // The size of the text as drawn.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int angle_;
};

// An input as the canvas shows it: a sunken box with the control's name and the buttons of its design look.
class TInertInput : public QWidget {
public:
    TInertInput(const QString& text, const formdesign::TInputLook& look, QWidget* parent = nullptr);
    const formdesign::TInputLook& Look() const { return look_; }
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    formdesign::TInputLook look_;
};

// Makes a control and everything in it leave the mouse to the canvas (it is selected and dragged, never used)
// and take no focus.
void MakeInert(QWidget* control);

// The 16-pixel picture of a palette kind on the designer's toolbar and in its element list.
QPixmap PalettePicture(formdesign::TPaletteKind kind);

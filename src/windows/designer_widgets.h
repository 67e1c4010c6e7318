// Small widgets the designer windows share: a script editor with find and the caret's position, the numbered icon
// choice, and colour and font choosers that keep the stored colour integers (TColor: red in the low byte, negative
// values system colours, 0 often "not set") unless the user picks another colour.
#pragma once

#include "common/font_look.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TScriptFindBar;

// A script editor (the highlighter, a fixed-pitch font) with its find bar below it (Ctrl+F in the editor) and a
// label with the caret's "line : column" (both from 1). A search that finds nothing says "Not found" in a box
// titled "Search completed".
class TScriptPane : public QWidget {
    Q_OBJECT
public:
    explicit TScriptPane(QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return editor_; }
    TScriptFindBar* FindBar() const { return findBar_; }
    QLabel* CaretLabel() const { return caret_; }
    QString Text() const;
    void SetText(const QString& text);
    void SetReadOnly(bool readOnly);
    // Shows the find bar for the editor (what Ctrl+F does).
    void ShowFind();
    // "line : column" of the caret.
    QString CaretText() const;

signals:
    void TextChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCaret();

    QPlainTextEdit* editor_ = nullptr;
    TScriptFindBar* findBar_ = nullptr;
    QLabel* caret_ = nullptr;
};

// The program's 16-pixel icons in a list, each shown with its number and name, and a clear button; Index() is the
// icon's number or -1 when none is chosen.
class TIconCombo : public QWidget {
    Q_OBJECT
public:
    explicit TIconCombo(QWidget* parent = nullptr);

    int Index() const;
    // A number outside the set shows no choice (Index() then gives -1).
    void SetIndex(int index);
    QComboBox* Combo() const { return combo_; }
    QToolButton* ClearButton() const { return clear_; }

signals:
    void IndexChanged(int index);

private:
    QComboBox* combo_ = nullptr;
    QToolButton* clear_ = nullptr;
};

// A colour button: the swatch of a TColor value and a dialog on click. The value set is given back unchanged
// (system colours and "not set" included) until the user picks a colour, which is then converted once.
class TColorChooser : public QWidget {
    Q_OBJECT
public:
    explicit TColorChooser(QWidget* parent = nullptr);

    int Color() const { return color_; }
    void SetColor(int color);
    QToolButton* Button() const { return button_; }
    // Picks a colour starting from the shown one; false when cancelled. Tests replace it.
    std::function<bool(QColor& color)> PickColor;
    // What a click does: pick, then set and announce the picked colour.
    void Choose();

signals:
    void ColorChanged(int color);

private:
    void ShowSwatch();

    QToolButton* button_ = nullptr;
    int color_ = 0;
};

// A font button showing the face and size of a font look; a click opens the font dialog and, for the colour, the
// colour dialog (a colour left alone keeps its stored integer).
class TFontChooser : public QWidget {
    Q_OBJECT
public:
    explicit TFontChooser(QWidget* parent = nullptr);

    const TFontLook& Look() const { return look_; }
    void SetLook(const TFontLook& look);
    QString FontName() const { return look_.Name; }
    int FontSize() const { return look_.Size; }
    int FontColor() const { return look_.Color; }
    QToolButton* FontButton() const { return fontButton_; }
    TColorChooser* ColorChooser() const { return color_; }
    // Picks a font starting from the shown one; false when cancelled. Tests replace it.
    std::function<bool(QFont& font)> PickFont;
    // What a click on the font button does.
    void Choose();

    // The font the look stands for, over a base font for what it leaves unset.
    static QFont ToFont(const TFontLook& look, const QFont& base);
    // The look of a chosen font, keeping the colour of the old look.
    static TFontLook FromFont(const QFont& font, const TFontLook& old);

signals:
    void FontChanged();

private:
    void ShowFont();

    QToolButton* fontButton_ = nullptr;
    TColorChooser* color_ = nullptr;
    TFontLook look_;
};

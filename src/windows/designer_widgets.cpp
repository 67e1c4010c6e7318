/*
 * Builds four composite widgets, each wrapping Qt child controls around one text or value and
 * passing user changes on through its own signal. The colour and font choosers hold the stored
 * value themselves and treat the button as a mere picture of it, redrawn after each change. Their
 * dialogs run through replaceable functions, and a result is converted to the stored form only
 * when the function reports success. Setting a colour or look from code emits no chooser signal,
 * whereas setting the script text or the icon index works through the child control, whose change
 * signal is forwarded. The font chooser contains a colour chooser and copies the picked colour
 * into its own look.
 */
#include "windows/designer_widgets.h"

#include "common/files_helpers.h"
#include "common/icon_names.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "shell/program_icons.h"
#include "windows/script_highlighter.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
}  // namespace

// ================================================================================================= script pane

TScriptPane::TScriptPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    editor_ = NewScriptEditor(this);
    editor_->setObjectName(QStringLiteral("scriptEditor"));
    // The filter lets the pane see key presses before the editor handles them, which is how Ctrl+F
    // is caught.
    editor_->installEventFilter(this);
    layout->addWidget(editor_, 1);
    findBar_ = new TScriptFindBar(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    TFindMiss miss;
    miss.Title = QStringLiteral("Search completed");
    miss.Text = QStringLiteral("Not found");
    findBar_->SetMiss(miss);
    layout->addWidget(findBar_);
    caret_ = new QLabel(this);
    caret_->setObjectName(QStringLiteral("caretLabel"));
    caret_->setMinimumWidth(80);
    caret_->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(caret_);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateCaret(); });
    connect(editor_, &QPlainTextEdit::textChanged, this, &TScriptPane::TextChanged);
    connect(findBar_, &TScriptFindBar::Searched, this, [this] { UpdateCaret(); });
    // No cursor signal has arrived yet, so the label is filled by hand; for an empty script it
    // reads "1 : 1".
    UpdateCaret();
}

QString TScriptPane::Text() const { return editor_->toPlainText(); }

void TScriptPane::SetText(const QString& text) {
    // Replacing the whole text also clears the editor's undo history and emits textChanged, so
    // listeners of TextChanged hear about texts loaded from code as well as typed ones.
    editor_->setPlainText(text);
    UpdateCaret();
}

void TScriptPane::SetReadOnly(bool readOnly) { editor_->setReadOnly(readOnly); }

void TScriptPane::ShowFind() { findBar_->ShowFor(editor_); }

QString TScriptPane::CaretText() const {
    // Qt counts blocks and positions from 0, hence the added ones. A block is a paragraph, so a
    // line wrapped on screen still counts once, and a tab counts as one character.
    const QTextCursor c = editor_->textCursor();
    return QString::number(c.blockNumber() + 1) + QStringLiteral(" : ") + QString::number(c.positionInBlock() + 1);
}

void TScriptPane::UpdateCaret() { caret_->setText(CaretText()); }

bool TScriptPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers are compared for equality, so Ctrl+Shift+F is not taken and goes on to the
        // editor. Returning true below stops the editor from handling the key as well.
        if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            ShowFind();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ================================================================================================= icons

TIconCombo::TIconCombo(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("iconCombo"));
    combo_->setIconSize(QSize(16, 16));
    combo_->setMaxVisibleItems(16);
    // Each picture is captioned with its number: the icon names are the menu texts' identifiers, not words
    // of the program's language.
    for (int i = 0; i < kIconCount; ++i) combo_->addItem(QIcon(ProgramIcon(i, 16)), QString::number(i), i);
    // A combo box selects its first entry as soon as one is added, so the choice is reset here.
    // This happens before the connection below, so building the list emits no IndexChanged.
    combo_->setCurrentIndex(-1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("iconClear"));
    clear_->setText(Lang("Clear"));
    row->addWidget(combo_, 1);
    row->addWidget(clear_);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { emit IndexChanged(Index()); });
    // Clearing goes through the combo box, so listeners receive IndexChanged(-1); if nothing was
    // chosen, no signal follows.
    connect(clear_, &QToolButton::clicked, this, [this] { combo_->setCurrentIndex(-1); });
}

// Without the test, the missing data of an empty choice would convert to 0 and pass for icon 0.
int TIconCombo::Index() const { return combo_->currentIndex() < 0 ? -1 : combo_->currentData().toInt(); }

// findData gives -1 for an unknown number, and setting that row removes the choice.
void TIconCombo::SetIndex(int index) { combo_->setCurrentIndex(combo_->findData(index)); }

// ================================================================================================= colour

TColorChooser::TColorChooser(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("colorButton"));
    button_->setIconSize(QSize(32, 14));
    button_->setText(QStringLiteral("..."));
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(button_);
    // The default picker. A cancelled dialog returns an invalid colour, and the caller's colour is
    // then left as it was. Whoever replaces the function must keep to this: write the colour only
    // when returning true.
    PickColor = [this](QColor& color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        if (!chosen.isValid()) return false;
        color = chosen;
        return true;
    };
    connect(button_, &QToolButton::clicked, this, &TColorChooser::Choose);
    ShowSwatch();
}

// Emits nothing, so TFontChooser::SetLook can pass a colour down without setting off its own
// FontChanged.
void TColorChooser::SetColor(int color) {
    color_ = color;
    ShowSwatch();
}

void TColorChooser::Choose() {
    QColor color = TColorToDisplayColor(color_, palette());
    // An empty picker counts as a cancel. Leaving here keeps color_ as the original integer; going
    // on would replace a system colour with the plain colour it is displayed as.
    if (!PickColor || !PickColor(color)) return;
    SetColor(QColorToTColor(color));
    emit ColorChanged(color_);
}

void TColorChooser::ShowSwatch() {
    QPixmap swatch(32, 14);
    swatch.fill(TColorToDisplayColor(color_, palette()));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline covers one pixel more than the size given, so 31 by 13 frames the 32 by
    // 14 swatch exactly.
    p.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    button_->setIcon(QIcon(swatch));
}

// ================================================================================================= font

TFontChooser::TFontChooser(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    fontButton_ = new QToolButton(this);
    fontButton_->setObjectName(QStringLiteral("fontButton"));
    fontButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fontButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    color_ = new TColorChooser(this);
    color_->setObjectName(QStringLiteral("fontColor"));
    row->addWidget(fontButton_, 1);
    row->addWidget(color_);
    PickFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) font = chosen;
        return ok;
    };
    connect(fontButton_, &QToolButton::clicked, this, &TFontChooser::Choose);
    // ColorChanged comes only from a colour the user picked, so the look takes the converted value
    // here and every other field stays.
    connect(color_, &TColorChooser::ColorChanged, this, [this](int color) {
        look_.Color = color;
        emit FontChanged();
    });
    ShowFont();
}

void TFontChooser::SetLook(const TFontLook& look) {
    // The look is stored whole, with its colour integer untouched, and no FontChanged is emitted.
    look_ = look;
    color_->SetColor(look.Color);
    ShowFont();
}

void TFontChooser::Choose() {
    QFont font = ToFont(look_, this->font());
    if (!PickFont || !PickFont(font)) return;
    // The old look is passed along because a QFont carries no colour.
    look_ = FromFont(font, look_);
    ShowFont();
    emit FontChanged();
}

// An empty name or a size of 0 or less leaves the base font's value. The four style flags are
// always applied, so a bold base turns plain when the look is not bold.
QFont TFontChooser::ToFont(const TFontLook& look, const QFont& base) {
    QFont font = base;
    if (!look.Name.isEmpty()) font.setFamily(look.Name);
    if (look.Size > 0) font.setPointSize(look.Size);
    font.setBold(look.Bold);
    font.setItalic(look.Italic);
    font.setUnderline(look.Underline);
    font.setStrikeOut(look.StrikeOut);
    return font;
}

TFontLook TFontChooser::FromFont(const QFont& font, const TFontLook& old) {
    TFontLook look;
    look.Name = font.family();
    // pointSize is -1 for a font sized in pixels; the old size is kept then.
    look.Size = font.pointSize() > 0 ? font.pointSize() : old.Size;
    look.Color = old.Color;
    look.Bold = font.bold();
    look.Italic = font.italic();
    look.Underline = font.underline();
    look.StrikeOut = font.strikeOut();
    return look;
}

void TFontChooser::ShowFont() {
    QString text = look_.Name.isEmpty() ? Lang("Font") : look_.Name;
    // Name "Arial" and size 10 show as "Arial, 10...", while a size that is not set is left out.
    if (look_.Size > 0) text += QStringLiteral(", %1").arg(look_.Size);
    fontButton_->setText(text + QStringLiteral("..."));
    QFont shown = ToFont(look_, font());
    // The button shows the chosen face and style but keeps the widget's own point size, so a
    // 72-point look does not blow up the row.
    shown.setPointSize(font().pointSize());
    fontButton_->setFont(shown);
}

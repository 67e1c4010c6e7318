/*
 * Runs the document window: a rich-text editor working directly on the text of doc_, with
 * toolbars, ruler, find bar and status bar around it. The constructor builds named actions first,
 * and toolbars, menus and shortcuts look them up by name. Execute or ExecuteOt calls Prepare,
 * which loads a file if one is set and binds the editor to the document. Editing commands change
 * the text through cursors and keep style numbers in step with the look. On closing, the window
 * asks about changes, writes the save-back file, closes its previews and hands the text to a
 * calling editor.
 */
#include "reports/print_form.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "reports/doc_icons.h"
#include "reports/document_edit_model.h"
#include "reports/document_formats.h"
#include "reports/preview_window.h"
#include "reports/ruler_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

using namespace richdoc;

namespace {

constexpr int kIndentStep = 20;   // pixels a paragraph indent moves
// ChangeIndent clamps the left margin to 0 and this limit, so ten steps of 20 from the margin
// reach it.
constexpr int kIndentMax = 200;
const QString kChanged = QStringLiteral("Changed");
const QString kDocumentFilter = QStringLiteral("Документы (*.rtf *.rvf *.htm *.html);;Все файлы (*)");

// The callers take an empty path as a cancelled choice and stop without a message.
QString ChooseFileToOpen(FileDialogKind kind, const QString& caption, const QString& filter) {
    FileDialogRequest request;
    request.Kind = kind;
    request.Caption = caption;
    request.Filter = filter;
    return FileDialogs().Choose(request);
}

// The hourglass while a file is written or pages are painted; restored however the work ends.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. Tying the pair to
    // a scope keeps it balanced on early returns too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Works on the caller's printer itself, so after true the printer already carries the settings
// chosen in the dialog.
bool DefaultPrintDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Печать"));
    return dialog.exec() == QDialog::Accepted;
}

// The arguments supply the starting values and are written back on OK only; after a cancel they
// keep what the caller passed. The spin boxes limit the result to 1..500 rows and 1..63 columns.
bool DefaultTableSize(int& rows, int& columns) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Вставить таблицу"));
    auto* form = new QFormLayout(&dialog);
    auto* rowBox = new QSpinBox(&dialog);
    rowBox->setRange(1, 500);
    rowBox->setValue(rows);
    auto* colBox = new QSpinBox(&dialog);
    colBox->setRange(1, 63);
    colBox->setValue(columns);
    form->addRow(QStringLiteral("Строк:"), rowBox);
    form->addRow(QStringLiteral("Столбцов:"), colBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    rows = rowBox->value();
    columns = colBox->value();
    return true;
}

// As with the table size, the arguments go in as defaults and change only on OK. The address is
// not checked here; InsertHyperlink reports one that is refused.
bool DefaultHyperlink(QString& text, QString& address) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Гиперссылка"));
    auto* form = new QFormLayout(&dialog);
    auto* textEdit = new QLineEdit(text, &dialog);
    auto* addressEdit = new QLineEdit(address, &dialog);
    addressEdit->setPlaceholderText(QStringLiteral("http://"));
    form->addRow(QStringLiteral("Текст:"), textEdit);
    form->addRow(QStringLiteral("Адрес:"), addressEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return false;
    text = textEdit->text();
    address = addressEdit->text();
    return true;
}

QChar DefaultSymbol() {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Символ"));
    auto* grid = new QGridLayout(&dialog);
    // Starts as the null character and stays so when the dialog is closed without a click, which
    // InsertSymbol reads as nothing chosen.
    QChar chosen;
    const QList<docedit::SpecialCharacter>& list = docedit::SpecialCharacters();
    for (int i = 0; i < list.size(); ++i) {
        const docedit::SpecialCharacter& sc = list[i];
        auto* b = new QToolButton(&dialog);
        // A no-break space would leave the button blank, so a visible sign stands in for it. The
        // click handler still returns the real character from sc.ch.
        b->setText(sc.ch == QChar(0xA0) ? QStringLiteral("⍽") : QString(sc.ch));
        b->setToolTip(sc.name);
        b->setMinimumSize(34, 34);
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 4);
        b->setFont(f);
        // dialog and chosen can be captured by reference because exec() below finishes before they
        // go out of scope; the character is copied, as it differs for each button.
        QObject::connect(b, &QToolButton::clicked, &dialog, [&dialog, &chosen, ch = sc.ch] {
            chosen = ch;
            dialog.accept();
        });
        // Eight buttons go in a row, so index 10 lands in row 1, column 2.
        grid->addWidget(b, i / 8, i % 8);
    }
    dialog.exec();
    return chosen;
}

// The fragments of the text between two positions, as (start, end, format) runs.
struct Run {
    // Document positions, with end exclusive, so a run's length is end - start.
    int start, end;
    QTextCharFormat format;
};
QList<Run> RunsBetween(const QTextDocument& doc, int start, int end) {
    QList<Run> runs;
    // A paragraph that begins exactly at end passes this test but adds nothing, because its
    // fragments fail s < e.
    for (QTextBlock b = doc.findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = qMax(start, f.position()), e = qMin(end, f.position() + f.length());
            if (s < e) runs.append({s, e, f.charFormat()});
        }
    return runs;
}

// The editor shows the text on a sheet of the page's printable width, centred on a grey desk, so lines break where
// they will on paper and the document looks like the page it prints as.
class PageTextEdit : public QTextEdit {
public:
    // The desk colour is set on the editor and white on its viewport. The side margins that Centre
    // sets uncover the editor's own background, which makes the desk visible beside the sheet.
    explicit PageTextEdit(QWidget* parent) : QTextEdit(parent) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setAutoFillBackground(true);
        QPalette desk = palette();
        desk.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa4));
        setPalette(desk);
        viewport()->setAutoFillBackground(true);
        QPalette sheet = viewport()->palette();
        sheet.setColor(QPalette::Base, Qt::white);
        viewport()->setPalette(sheet);
    }
    void SetSheetWidth(int textWidth) {
        sheetWidth_ = textWidth;
        // In the fixed-pixel wrap mode set by the constructor this number is a width in pixels,
        // not a column.
        setLineWrapColumnOrWidth(textWidth);
        Centre();
    }

    // Where the text area starts, in the editor's coordinates.
    int TextLeft() const {
        // Adds the frame, the centring margin and the document's margin, then takes off the
        // horizontal scroll: 1 + 50 + 4 with a scroll of 20 gives 35. The qMax covers margin_
        // before the first centring, when it is still -1. The ruler depends on this value to line
        // up with the text.
        return frameWidth() + qMax(0, margin_) + int(document()->documentMargin()) - horizontalScrollBar()->value();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        Centre();
    }

private:
    void Centre() {
        // The text and the document's own frame margin on both sides, plus a little air.
        const int sheet = sheetWidth_ + 2 * int(document()->documentMargin()) + 24;
        // The space left over is shared by both sides. A text width of 640 with a document margin
        // of 4 needs a sheet of 640 + 8 + 24 = 672; an editor 1000 wide with a frame of 1 and no
        // scroll bar leaves 326, so 163 a side. A window too narrow gives a negative number, which
        // becomes 0.
        const int free = width() - 2 * frameWidth() - sheet - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
        const int side = qMax(0, free / 2);
        // Setting the margins resizes the viewport, which leads back here through resizeEvent.
        // Storing the new value before the call and skipping an equal one ends that recursion.
        if (side != margin_) {
            margin_ = side;
            setViewportMargins(side, 0, side, 0);
        }
    }
    int sheetWidth_ = 0;
    // No computed side is negative, so the first call of Centre is sure to set the margins.
    int margin_ = -1;
};

// The ruler above the editor: centimetres of the text area, the paragraph's indents (the first-line mark above,
// the left and right marks below) and its tab stops. A click on free space sets a tab stop, marks are dragged, a
// tab stop dragged off the ruler goes away. The decisions are the ruler model's.
class RulerBar : public QWidget {
public:
    // The page setup comes through a function instead of a reference because SetDocument can
    // replace the whole document; asking each time gives the page of the present one.
    RulerBar(PageTextEdit* editor, std::function<const PageSetup&()> page, QWidget* parent)
        : QWidget(parent), editor_(editor), page_(std::move(page)) {
        setObjectName(QStringLiteral("Ruler"));
        setFixedHeight(24);
        setMouseTracking(false);
    }
    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const double width = WidthMm();
        // The white strip runs from 0 to the printable width; the widget beyond it keeps the
        // window colour.
        const int x0 = X(0), x1 = X(width);
        p.fillRect(QRect(x0, 3, x1 - x0, height() - 6), Qt::white);
        p.setPen(QColor(0x60, 0x60, 0x60));
        QFont f = font();
        f.setPointSizeF(6.5);
        p.setFont(f);
        for (const ruler::Tick& t : ruler::Ticks(width)) {
            const int x = X(t.mm);
            if (!t.label.isEmpty()) {
                p.drawText(QRect(x - 10, 4, 20, 11), Qt::AlignCenter, t.label);
            } else {
                // Ticks are centred on y = 10: height 2 in the model draws from 8 to 12, other
                // unlabelled ticks from 9 to 11.
                const int h = t.height == 2 ? 5 : 2;
                p.drawLine(x, 10 - h / 2, x, 10 + h / 2);
            }
        }
        const ruler::Marks m = Current();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.setBrush(QColor(0xd8, 0xd8, 0xd8));
        auto triangle = [&](double mm, bool down) {
            const int x = X(mm);
            const QPolygon poly = down ? QPolygon({QPoint(x - 4, 2), QPoint(x + 4, 2), QPoint(x, 8)})
                                       : QPolygon({QPoint(x - 4, height() - 2), QPoint(x + 4, height() - 2),
                                                   QPoint(x, height() - 8)});
            p.drawPolygon(poly);
        };
        triangle(m.firstLine, true);
        triangle(m.left, false);
        // The right indent is measured from the right edge, so 10 mm on a 170 mm body puts the
        // mark at 160 mm.
        triangle(width - m.right, false);
        p.setPen(QPen(Qt::black, 2));
        for (double tab : m.tabs) {
            const int x = X(tab);
            p.drawLine(x, height() - 9, x, height() - 3);
            p.drawLine(x, height() - 3, x + 5, height() - 3);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (editor_->isReadOnly() || e->button() != Qt::LeftButton) return;
        const double mm = Mm(e->position().x());
        ruler::Marks m = Current();
        // A press on a mark starts a drag and changes nothing yet; a press elsewhere tries to add
        // a tab stop. The new stop is not picked up by the same press, since drag_ still says None
        // and mouseMoveEvent then returns at once.
        drag_ = ruler::HitTest(m, mm, WidthMm());
        if (drag_.mark == ruler::Mark::None && ruler::AddTab(m, mm, WidthMm())) Apply(m);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (drag_.mark == ruler::Mark::None) return;
        // The marks are read afresh from the paragraph on each move and written back below, so the
        // text follows the pointer during the drag.
        ruler::Marks m = Current();
        ruler::MoveMark(m, drag_, Mm(e->position().x()), WidthMm());
        if (drag_.mark == ruler::Mark::Tab) {
            // The dragged stop keeps its index only while the order stays; find it again by position.
            const double at = std::round(std::clamp(Mm(e->position().x()), 0.0, WidthMm()));
            // The search compares exact values, so it depends on MoveMark storing the same
            // position: whole millimetres held within the ruler. On a 170 mm body a pointer at
            // 42.4 gives 42 and one at 180 gives 170.
            drag_.tab = int(m.tabs.indexOf(at));
        }
        Apply(m);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Eight pixels above and below still count as on the ruler, so a slightly unsteady hand
        // does not lose the stop. With a height of 24, a release at y from -8 to 31 keeps it.
        if (drag_.mark == ruler::Mark::Tab && !rect().adjusted(0, -8, 0, 8).contains(e->position().toPoint())) {
            ruler::Marks m = Current();
            ruler::RemoveTab(m, drag_.tab);
            Apply(m);
        }
        drag_ = {};
    }

private:
    double WidthMm() const { return BodyWidthMm(page_()); }
    // X and Mm are inverses apart from the rounding to pixels. Both use the editor's x in the
    // parent window, which fits the ruler's own coordinates because the window's layout has no
    // margins and starts both widgets at the left edge.
    int X(double mm) const {
        return editor_->x() + editor_->TextLeft() + qRound(mm * ruler::kPixelsPerMm);
    }
    double Mm(qreal x) const { return (x - editor_->x() - editor_->TextLeft()) / ruler::kPixelsPerMm; }
    ruler::Marks Current() const { return ruler::MarksOf(editor_->textCursor().blockFormat()); }
    // Merges the four properties the ruler owns, so alignment, background and page breaks of the
    // paragraphs stay as they are. With several paragraphs selected, they all receive the indents
    // and tab stops of the paragraph holding the cursor.
    void Apply(const ruler::Marks& m) {
        QTextBlockFormat f = editor_->textCursor().blockFormat();
        ruler::ApplyMarks(m, f);
        QTextBlockFormat change;
        change.setLeftMargin(f.leftMargin());
        change.setTextIndent(f.textIndent());
        change.setRightMargin(f.rightMargin());
        change.setTabPositions(f.tabPositions());
        QTextCursor c = editor_->textCursor();
        c.mergeBlockFormat(change);
        update();
    }

    PageTextEdit* editor_;
    std::function<const PageSetup&()> page_;
    ruler::Hit drag_;
};

}  // namespace

QString NextPrintFormName() {
    static int n = 0;
    return QStringLiteral("PrintForm%1").arg(++n);
}

TPrintForm::TPrintForm(QWidget* parent)
    : TWorkWindow(NextPrintFormName(), QStringLiteral("mvqprint.htm"), parent),
      doc_(std::make_unique<Document>()) {
    setWindowTitle(QStringLiteral("Форма для печати"));
    // The commands call these function members instead of the dialogs themselves, so a dialog can
    // be replaced by assigning another function. Each one signals a cancel through its result:
    // false, an invalid colour or a null character.
    RunPrintDialog = DefaultPrintDialog;
    ChooseColor = [](const QColor& c) { return QColorDialog::getColor(c, QApplication::activeWindow()); };
    ChooseFont = [](QFont& font) {
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, QApplication::activeWindow());
        return ok;
    };
    ChooseTableSize = DefaultTableSize;
    AskHyperlink = DefaultHyperlink;
    ChooseSymbol = DefaultSymbol;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rve = new PageTextEdit(this);
    rve->setObjectName(QStringLiteral("rve"));
    rve->setAcceptRichText(true);
    rve->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions have to exist before the toolbars, which look them up by name, and before the
    // undo and redo connections below, which take the action pointers at once.
    BuildActions();
    BuildToolBars();
    layout->addWidget(ToolBar1);
    layout->addWidget(ToolBar2);
    BuildFindBar();
    layout->addWidget(FindBar);
    Ruler = new RulerBar(static_cast<PageTextEdit*>(rve), [this]() -> const PageSetup& { return doc_->page; }, this);
    layout->addWidget(Ruler);
    layout->addWidget(rve, 1);
    BuildStatusBar();
    layout->addWidget(StatusBar);
    // The editor takes the document when the window is prepared: a document built before that (a report filling
    // the window) is not laid out again on every change.

    connect(rve, &QTextEdit::textChanged, this, [this] { panel1_->setText(IsModified() ? kChanged : QString()); });
    // Indents, tab stops and formats belong to the place of the cursor, so moving it refreshes the
    // ruler and the buttons along with the position panel.
    connect(rve, &QTextEdit::cursorPositionChanged, this, [this] {
        Ruler->update();
        UpdateCaretPanel();
        UpdateFormatButtons();
    });
    // The typing format can change while the cursor stays put, as when Bold is pressed without a
    // selection, so the buttons listen to this signal too.
    connect(rve, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateFormatButtons(); });
    connect(rve, &QTextEdit::undoAvailable, Action("Undo"), &QAction::setEnabled);
    connect(rve, &QTextEdit::redoAvailable, Action("Redo"), &QAction::setEnabled);
    // A read-only text can be copied but not cut, hence the extra test for the two commands that
    // remove text.
    connect(rve, &QTextEdit::copyAvailable, this, [this](bool yes) {
        Action("Copy")->setEnabled(yes);
        Action("Cut")->setEnabled(yes && !rve->isReadOnly());
        Action("Delete")->setEnabled(yes && !rve->isReadOnly());
    });
    // The menu reuses the window's actions, so their enabled state is the same as on the toolbar.
    // The position arrives in viewport coordinates, which is why the viewport maps it to the
    // screen.
    connect(rve, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        for (const char* name : {"Cut", "Copy", "Paste", "Delete"}) menu.addAction(Action(name));
        menu.addSeparator();
        menu.addAction(Action("PreviewMenu"));
        menu.addAction(Action("SbPrint"));
        menu.addSeparator();
        menu.addAction(Action("SbFind"));
        menu.addAction(Action("ReplaceMenu"));
        menu.exec(rve->viewport()->mapToGlobal(at));
    });

    // Ctrl+F finds, F5 prints with the printer dialog, wherever the focus is in the window.
    auto shortcut = [this](const QKeySequence& keys, const char* action) {
        auto* s = new QShortcut(keys, this);
        // Limits the keys to focus inside this window, so with several document windows open the
        // shortcut acts on the one being used.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        // trigger() flips a checkable action as a click does, so Ctrl+B hands its handler the new
        // on or off state.
        connect(s, &QShortcut::activated, this, [this, action] { Action(action)->trigger(); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), "SbFind");
    shortcut(QKeySequence(Qt::Key_F5), "SbPrint");
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), "Save");
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), "SbPrint");
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), "Bold");
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_I), "Italic");
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_U), "Underline");
    resize(1000, 700);
}

TPrintForm::~TPrintForm() {
    // The editor goes first: it works on the document's text.
    delete rve;
    rve = nullptr;
}

// ---------------------------------------------------------------- building the window

QAction* TPrintForm::AddAction(const QString& name, const QString& text, const QString& icon, const QString& glyph,
                               const std::function<void()>& run, bool checkable) {
    auto* a = new QAction(DocIcon(icon, glyph), text, this);
    a->setObjectName(name);
    a->setToolTip(text);
    a->setCheckable(checkable);
    // An empty run leaves the action unconnected: checkable actions connect a handler that wants
    // the state, and menu buttons need none.
    if (run) connect(a, &QAction::triggered, this, [run] { run(); });
    // The name is the key for Action() and has to be unique, as a second insert under the same
    // name would replace the first.
    actions_.insert(name, a);
    return a;
}

// Gives null for an unknown name, and the callers use the result without a test, so a name has to
// be spelled as in BuildActions.
QAction* TPrintForm::Action(const QString& name) const { return actions_.value(name); }

// Finds the button by the name that BuildToolBars copies from the action to its toolbar widget.
QToolButton* TPrintForm::Button(const QString& name) const {
    return findChild<QToolButton*>(name);
}

void TPrintForm::BuildActions() {
    auto cmd = [this](const QString& name, const QString& text, const QString& icon, const QString& glyph,
                      std::function<void()> run) { return AddAction(name, text, icon, glyph, run); };
    // Makes checkable commands whose handler receives the state after the click. They listen to
    // triggered, which setChecked does not emit, so UpdateFormatButtons can set the marks without
    // formatting the text again.
    auto fmt = [this](const QString& name, const QString& text, const QString& icon, const QString& glyph,
                      std::function<void(bool)> run) {
        QAction* a = AddAction(name, text, icon, glyph, {}, true);
        connect(a, &QAction::triggered, this, [run](bool on) { run(on); });
        return a;
    };
    // ---- files, printing, clipboard
    cmd("New", "Новый", "document-new", "N", [this] { NewDocument(); });
    cmd("Open", "Открыть...", "document-open", "O", [this] { OpenFile(); });
    cmd("Save", "Сохранить", "document-save", "S", [this] { Save(); });
    cmd("SaveAs", "Сохранить как", "document-save-as", "S..", [this] { SaveAs(1); });
    cmd("SaveExcel", "Сохранить в EXCEL", "", "XLS", [this] { SaveAsExcel(); })->setToolTip("Save as EXCEL");
    cmd("Preview", "Предварительный просмотр...", "document-print-preview", "PV", [this] { Preview(); })
        ->setToolTip("Preview...");
    cmd("PreviewMenu", "Предварительный просмотр...", "document-print-preview", "PV", [this] { Preview(); });
    cmd("SbPrint", "Печать...", "document-print", "P", [this] { PrintWithDialog(); });
    cmd("QuickPrint", "Быстрая печать", "", "P!", [this] { QuickPrint(); });
    cmd("Pdf", "Сохранить в PDF", "", "PDF", [this] { SaveAsPdf(); })->setToolTip("Save as PDF...");
    cmd("Export", "Экспорт...", "document-send", "E", [this] { SaveAs(1); });
    cmd("Cut", "Вырезать", "edit-cut", "X", [this] { rve->cut(); });
    cmd("Copy", "Копировать", "edit-copy", "C", [this] { rve->copy(); });
    cmd("Paste", "Вставить", "edit-paste", "V", [this] { rve->paste(); });
    cmd("Delete", "Удалить", "edit-delete", "Del", [this] { rve->textCursor().removeSelectedText(); });
    cmd("SelectAll", "Выделить все", "edit-select-all", "A", [this] { rve->selectAll(); });
    cmd("Undo", "Отменить", "edit-undo", "U", [this] { rve->undo(); });
    cmd("Redo", "Повторить", "edit-redo", "R", [this] { rve->redo(); });
    // ---- find and replace
    cmd("SbFind", "Найти...", "edit-find", "F", [this] { ShowFindBar(false); });
    cmd("Replace", "Заменить...", "edit-find-replace", "F/R", [this] { ShowFindBar(true); });
    cmd("ReplaceMenu", "Найти и заменить...", "edit-find-replace", "F/R", [this] { ShowFindBar(true); });
    cmd("FindNext", "Найти далее", "go-down", "F>", [this] { FindNext(); });
    // ---- insert
    cmd("InsertPageBreak", "Вставить разрыв страницы", "", "PB+", [this] { InsertPageBreak(); });
    cmd("RemovePageBreak", "Удалить разрыв страницы", "", "PB-", [this] { RemovePageBreak(); });
    cmd("InsertPicture", "Вставить рисунок...", "insert-image", "Pic", [this] { InsertPicture(); });
    cmd("InsertFile", "Вставить файл...", "insert-object", "Fi", [this] { InsertFile(); });
    cmd("InsertLine", "Горизонтальная линия", "", "—", [this] {
        rve->textCursor().insertHtml(QStringLiteral("<hr/>"));
    });
    cmd("InsertHyperlink", "Гиперссылка...", "insert-link", "URL", [this] { InsertHyperlink(); });
    cmd("InsertSymbol", "Символ...", "insert-text", "Ω", [this] { InsertSymbol(); });
    fmt("ShowSpecial", "Показать спецсимволы", "", "¶", [this](bool on) { SetShowSpecial(on); });
    fmt("ReadOnly", "Запрет редактирования", "", "RO", [this](bool on) { SetReadOnly(on); });
    cmd("CharCase", "Регистр букв", "", "Aa", [this] { ChangeCase(); });
    // ---- paragraph
    auto align = [this](Qt::Alignment a) {
        // The checked state is ignored because the four alignments work as a choice of one.
        // Clicking the one already on would switch its mark off, so the marks are worked out again
        // from the paragraph.
        return [this, a](bool) { ApplyBlockFormat([a](QTextBlockFormat& f) { f.setAlignment(a); }); UpdateFormatButtons(); };
    };
    // AlignAbsolute keeps left and right literal; without it Qt mirrors them in right-to-left
    // paragraphs.
    fmt("AlignLeft", "По левому краю", "format-justify-left", "L", align(Qt::AlignLeft | Qt::AlignAbsolute));
    fmt("AlignCenter", "По центру", "format-justify-center", "C", align(Qt::AlignHCenter));
    fmt("AlignRight", "По правому краю", "format-justify-right", "R", align(Qt::AlignRight | Qt::AlignAbsolute));
    fmt("AlignJustify", "По ширине", "format-justify-fill", "J", align(Qt::AlignJustify));
    // The handler ignores the button state, as ToggleList decides from the list under the cursor
    // whether to switch on or off.
    fmt("Bullets", "Маркированный список", "view-list-bullet", "•", [this](bool) { ToggleList(QTextListFormat::ListDisc); });
    fmt("Numbering", "Нумерованный список", "view-list-ordered", "1.",
        [this](bool) { ToggleList(QTextListFormat::ListDecimal); });
    cmd("IndentDec", "Уменьшить отступ", "format-indent-less", "<", [this] { ChangeIndent(-kIndentStep); });
    cmd("IndentInc", "Увеличить отступ", "format-indent-more", ">", [this] { ChangeIndent(kIndentStep); });
    cmd("ParaColor", "Цвет абзаца...", "", "¶c", [this] {
        const QColor c = ChooseColor(rve->textCursor().blockFormat().background().color());
        if (c.isValid()) ApplyBlockFormat([c](QTextBlockFormat& f) { f.setBackground(c); });
    });
    // ---- characters
    auto charFlag = [this](std::function<void(QTextCharFormat&, bool)> set) {
        return [this, set](bool on) {
            QTextCharFormat f;
            set(f, on);
            ApplyCharFormat(f);
        };
    };
    fmt("Bold", "Полужирный", "format-text-bold", "B",
        charFlag([](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }));
    fmt("Italic", "Курсив", "format-text-italic", "I", charFlag([](QTextCharFormat& f, bool on) { f.setFontItalic(on); }));
    fmt("Underline", "Подчёркнутый", "format-text-underline", "U",
        charFlag([](QTextCharFormat& f, bool on) { f.setFontUnderline(on); }));
    fmt("StrikeOut", "Зачёркнутый", "format-text-strikethrough", "S",
        charFlag([](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); }));
    fmt("Overline", "Надчёркнутый", "", "Ō", charFlag([](QTextCharFormat& f, bool on) { f.setFontOverline(on); }));
    // Subscript and superscript are values of the same property, so switching one on replaces the
    // other, and switching either off returns to the normal line.
    fmt("Subscript", "Нижний индекс", "", "x₂", charFlag([](QTextCharFormat& f, bool on) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        }));
    fmt("Superscript", "Верхний индекс", "", "x²", charFlag([](QTextCharFormat& f, bool on) {
            f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        }));
    cmd("FontGrow", "Увеличить шрифт", "", "A+", [this] { ChangeFontSize(1); });
    cmd("FontShrink", "Уменьшить шрифт", "", "A-", [this] { ChangeFontSize(-1); });
    cmd("FontDialog", "Шрифт...", "font-select", "Ff", [this] {
        QFont font = rve->currentCharFormat().font();
        if (!ChooseFont(font)) return;
        QTextCharFormat f;
        // Copies only the properties that were explicitly set in the chosen font, so the others
        // are not forced on the text.
        f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        ApplyCharFormat(f);
    });
    // Text and text-background colours from the colour chooser.
    auto colour = [this](bool background) {
        // One builder serves both colour commands: the flag is captured by value and decides which
        // brush supplies the starting colour and which one is changed.
        return [this, background] {
            const QTextCharFormat current = rve->currentCharFormat();
            const QColor c = ChooseColor((background ? current.background() : current.foreground()).color());
            if (!c.isValid()) return;
            QTextCharFormat f;
            if (background) f.setBackground(c);
            else f.setForeground(c);
            ApplyCharFormat(f);
        };
    };
    cmd("FontColor", "Цвет шрифта...", "", "A■", colour(false));
    cmd("FontBackColor", "Цвет фона шрифта...", "", "▓", colour(true));
    // ---- tables
    cmd("InsertTable", "Вставить таблицу...", "", "T+", [this] { InsertTable(); });
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"InsertRowAbove", "Вставить строку выше"},
             {"InsertRowBelow", "Вставить строку ниже"},
             {"InsertColumnLeft", "Вставить столбец слева"},
             {"InsertColumnRight", "Вставить столбец справа"},
             {"DeleteRows", "Удалить строки"},
             {"DeleteColumns", "Удалить столбцы"},
             {"MergeCells", "Объединить ячейки"},
             {"SplitCell", "Разбить ячейку"},
             {"DeleteTable", "Удалить таблицу"}}) {
        // The action's name doubles as the command passed to TableCommand, so an entry in this
        // list needs a branch of the same name there.
        const QString n = QString::fromLatin1(name);
        cmd(n, QString::fromUtf8(text), "", "T", [this, n] { TableCommand(n); });
    }
    // Borders of the selected cells, side by side.
    for (const auto& [name, text, glyph, command] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, docedit::CellBorderCommand>>{
             {"CellBorderLeft", "Левая граница", "▏", docedit::CellBorderCommand::Left},
             {"CellBorderRight", "Правая граница", "▕", docedit::CellBorderCommand::Right},
             {"CellBorderTop", "Верхняя граница", "▔", docedit::CellBorderCommand::Top},
             {"CellBorderBottom", "Нижняя граница", "▁", docedit::CellBorderCommand::Bottom},
             {"CellBorderAll", "Все границы", "▦", docedit::CellBorderCommand::All},
             {"CellBorderNone", "Без границ", "□", docedit::CellBorderCommand::None}}) {
        cmd(QString::fromLatin1(name), QString::fromUtf8(text), "", QString::fromUtf8(glyph), [this, command] {
            if (rve->isReadOnly()) return;
            if (!docedit::SetCellBorders(rve->textCursor(), command)) return;
            rve->viewport()->update();
        });
    }
    // No signal has reported an undo step or a selection yet, so these start disabled; the
    // connections made in the constructor switch them on later.
    Action("Undo")->setEnabled(false);
    Action("Redo")->setEnabled(false);
    for (const char* name : {"Cut", "Copy", "Delete"}) Action(name)->setEnabled(false);
}

void TPrintForm::BuildToolBars() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    for (QToolBar* bar : {ToolBar1, ToolBar2}) {
        bar->setIconSize(QSize(20, 20));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Gives the toolbar's widget the action's name, which is what lets Button() find it.
    auto add = [](QToolBar* bar, QAction* a) {
        bar->addAction(a);
        if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(a->objectName());
    };
    // Builds a button that opens a menu of existing actions; an empty name in the list stands for
    // a separator. The action gets no handler of its own, because a click opens the menu at once
    // through InstantPopup.
    auto dropDown = [this, add](QToolBar* bar, const QString& name, const QString& hint, const QString& glyph,
                                const QStringList& items) {
        auto* menu = new QMenu(this);
        for (const QString& item : items) {
            if (item.isEmpty()) menu->addSeparator();
            else menu->addAction(Action(item));
        }
        QAction* a = AddAction(name, hint, "", glyph, {});
        a->setMenu(menu);
        add(bar, a);
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    };
    for (const char* name : {"New", "Open", "Save", "SaveAs", "SaveExcel", "", "Preview", "SbPrint", "", "Cut", "Copy",
                             "Paste", "Delete", "SelectAll", "", "InsertPageBreak", "Undo", "Redo", "", "AlignLeft",
                             "AlignCenter", "AlignRight", "AlignJustify", "", "SbFind", "Replace"}) {
        // An empty string in the list marks a separator; the test looks at its first character.
        if (!*name) ToolBar1->addSeparator();
        else add(ToolBar1, Action(name));
    }
    dropDown(ToolBar1, "InsertMenu", "Вставка", "+", {"InsertFile", "InsertPicture", "InsertLine", "InsertHyperlink", "InsertSymbol"});
    for (const char* name : {"InsertPicture", "ShowSpecial", "ReadOnly", "Export", "CharCase", "RemovePageBreak",
                             "FindNext"})
        add(ToolBar1, Action(name));
    dropDown(ToolBar1, "ParagraphMenu", "Абзац...", "¶",
             {"AlignLeft", "AlignCenter", "AlignRight", "AlignJustify", "", "IndentInc", "IndentDec", "", "ParaColor",
              "", "InsertPageBreak", "RemovePageBreak"});
    add(ToolBar1, Action("QuickPrint"));
    add(ToolBar1, Action("Pdf"));

    for (const char* name : {"Bold", "Italic", "Underline", "StrikeOut", "Overline", "", "Numbering", "Bullets",
                             "IndentDec", "IndentInc", "", "FontColor", "FontBackColor"}) {
        if (!*name) ToolBar2->addSeparator();
        else add(ToolBar2, Action(name));
    }
    dropDown(ToolBar2, "TableMenu", "Таблица", "T",
             {"InsertTable", "", "InsertRowAbove", "InsertRowBelow", "InsertColumnLeft", "InsertColumnRight", "",
              "DeleteRows", "DeleteColumns", "", "MergeCells", "SplitCell", "", "DeleteTable"});
    for (const char* name : {"CellBorderLeft", "CellBorderRight", "CellBorderTop", "CellBorderBottom",
                             "CellBorderAll", "CellBorderNone"})
        add(ToolBar2, Action(name));
    for (const char* name : {"ParaColor", "FontGrow", "FontShrink", "Subscript", "Superscript", "FontDialog"})
        add(ToolBar2, Action(name));
    ToolBar2->addSeparator();
    ComboFont = new QFontComboBox(ToolBar2);
    ComboFont->setObjectName(QStringLiteral("ComboFont"));
    ComboFont->setMaximumWidth(200);
    ToolBar2->addWidget(ComboFont);
    ComboSize = new QComboBox(ToolBar2);
    ComboSize->setObjectName(QStringLiteral("ComboSize"));
    ComboSize->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        ComboSize->addItem(QString::number(size));
    ComboSize->setMinimumContentsLength(3);
    ToolBar2->addWidget(ComboSize);
    connect(ComboFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        // UpdateFormatButtons sets this box to the font at the cursor, which also emits the
        // signal. Without the flag, merely moving the cursor would write a font into the text or
        // the typing format.
        if (updatingButtons_) return;
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        ApplyCharFormat(f);
        rve->setFocus();
    });
    // This signal comes from the user's choice and not from setEditText, so it needs no such flag.
    // Text that is no number, zero, a negative size or one above 400 is ignored, and the box keeps
    // what it shows.
    connect(ComboSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size <= 0 || size > 400) return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        ApplyCharFormat(f);
        rve->setFocus();
    });
}

void TPrintForm::BuildFindBar() {
    FindBar = new QWidget(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    auto* row = new QHBoxLayout(FindBar);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(new QLabel(QStringLiteral("Найти:"), FindBar));
    EditFind = new QLineEdit(FindBar);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    row->addWidget(EditFind, 2);
    auto* replaceLabel = new QLabel(QStringLiteral("Заменить на:"), FindBar);
    replaceLabel->setObjectName(QStringLiteral("LabelReplace"));
    row->addWidget(replaceLabel);
    EditReplace = new QLineEdit(FindBar);
    EditReplace->setObjectName(QStringLiteral("EditReplace"));
    row->addWidget(EditReplace, 2);
    CheckCase = new QCheckBox(QStringLiteral("С учётом регистра"), FindBar);
    row->addWidget(CheckCase);
    CheckWord = new QCheckBox(QStringLiteral("Слово целиком"), FindBar);
    row->addWidget(CheckWord);
    // The object names given here are the ones ShowFindBar uses to find the buttons it shows or
    // hides.
    auto button = [&](const QString& name, const QString& text, std::function<void()> run) {
        auto* b = new QPushButton(text, FindBar);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [run] { run(); });
        row->addWidget(b);
        return b;
    };
    button(QStringLiteral("BtnFindNext"), QStringLiteral("Найти далее"), [this] { FindNext(); });
    button(QStringLiteral("BtnReplace"), QStringLiteral("Заменить"), [this] { ReplaceCurrent(); });
    button(QStringLiteral("BtnReplaceAll"), QStringLiteral("Заменить все"), [this] { ReplaceAll(); });
    auto* close = new QToolButton(FindBar);
    close->setIcon(DocIcon(QStringLiteral("window-close"), QStringLiteral("X")));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Закрыть"));
    connect(close, &QToolButton::clicked, this, [this] {
        FindBar->hide();
        rve->setFocus();
    });
    row->addWidget(close);
    // With these filters Enter in either field reaches eventFilter, which searches for the next
    // match.
    EditFind->installEventFilter(this);
    EditReplace->installEventFilter(this);
    FindBar->hide();
}

void TPrintForm::BuildStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    panel0_ = new QLabel(StatusBar);
    panel0_->setMinimumWidth(140);
    panel1_ = new QLabel(StatusBar);
    panel1_->setMinimumWidth(90);
    panel2_ = new QLabel(StatusBar);
    StatusBar->addWidget(panel0_);
    StatusBar->addWidget(panel1_);
    StatusBar->addWidget(panel2_, 1);
    // The gauge stands over panel 0, blue, with its percentage; hidden until a long write runs.
    Gauge = new QProgressBar(panel0_);
    Gauge->setTextVisible(true);
    Gauge->setRange(0, 100);
    Gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #1e5bd6; }"));
    Gauge->hide();
}

void TPrintForm::BindEditor() {
    // From here on SetDocument knows that the editor shows doc_ and has to be moved to a
    // replacement document.
    bound_ = true;
    // Prepare comes here also when the editor already shows this text; the comparison avoids
    // attaching the same document again.
    if (rve->document() != &doc_->Text()) rve->setDocument(&doc_->Text());
    static_cast<PageTextEdit*>(rve)->SetSheetWidth(qRound(BodyWidthMm(doc_->page) / kMmPerPixel));
    // The marks for spaces and paragraph ends are stored in the document's own text options, so a
    // newly bound document has to be given the state of the button.
    SetShowSpecial(Action("ShowSpecial")->isChecked());
}

// Takes ownership of the document; a null one is ignored. Before the window has been prepared the
// editor is left alone, and Prepare binds it later.
void TPrintForm::SetDocument(std::unique_ptr<Document> document) {
    if (!document) return;
    // The assignment below frees the old document, so the editor has to let go of its text first.
    if (bound_) rve->setDocument(nullptr);
    doc_ = std::move(document);
    // Prepare writes these fields back into the page, so they are taken from the new document
    // here; otherwise older values would replace its own settings.
    PageOrientation = doc_->page.landscape ? 1 : 0;
    PageNumbering = doc_->page.pageNumbering;
    PageNumberPrefix = doc_->page.pageNumberPrefix;
    if (bound_) BindEditor();
    // A read-only document switches the window to read-only, but an editable one does not switch
    // it back.
    if (doc_->page.readOnly) SetReadOnly(true);
}

// ---------------------------------------------------------------- entries

void TPrintForm::ExecuteOt(const QString& callerName, QTextEdit* callerEditor) {
    // The file to save back is also the target of Save, though Save writes no file when a calling
    // editor is given. callerMode_ records that an editor was passed; CopyBack still tests the
    // pointer itself before using it.
    currentFile_ = FileToSaveBack;
    callerName_ = callerName;
    callerEditor_ = callerEditor;
    callerMode_ = callerEditor != nullptr;
    Prepare();
    ShowInMain();
}

void TPrintForm::Execute(const TArrInfoColumn& columns) {
    columns_ = columns;
    Prepare();
    ShowInMain();
}

// Brings the window to its starting state just before it is shown. The order matters: load, bind
// the editor, apply the page settings, put the cursor at the start, and clear the modified flag at
// the end.
void TPrintForm::Prepare() {
    Gauge->hide();
    Action("ReadOnly")->setChecked(rve->isReadOnly());
    // A file that does not exist is passed over without a message, and the document stays as the
    // caller filled it. The same holds for extensions other than RTF and RVF, compared without
    // regard to case.
    if (!FileToOpen.isEmpty() && QFileInfo::exists(FileToOpen)) {
        const QString ext = QFileInfo(FileToOpen).suffix().toUpper();
        if (ext == QLatin1String("RTF") || ext == QLatin1String("RVF")) {
            const QString path = QFileInfo(FileToOpen).absoluteFilePath();
            // The window's own document is cleared before the load, so the earlier text is gone
            // even if the load fails. OpenFile differs: it loads into a separate document first.
            doc_->Clear();
            const LoadResult r = LoadDocumentFile(path, *doc_);
            if (r.ok) {
                currentFile_ = path;
            } else {
                // A file that cannot be read (an old-format document) is never written over by this window.
                ShowError(rve, r.error);
                // Both sides are compared as absolute paths, so a relative spelling of the same
                // file is recognised too.
                if (QFileInfo(currentFile_).absoluteFilePath() == path) currentFile_.clear();
                if (QFileInfo(FileToSaveBack).absoluteFilePath() == path) FileToSaveBack.clear();
            }
        }
    }
    BindEditor();
    // The window's fields decide here and overwrite the page's values, so a caller has to set them
    // before calling Execute.
    doc_->page.landscape = PageOrientation == 1;
    doc_->page.pageNumbering = PageNumbering;
    doc_->page.pageNumberPrefix = PageNumberPrefix;
    // BindEditor took the width before the orientation was applied. Landscape changes the
    // printable width, so the sheet is sized once more.
    static_cast<PageTextEdit*>(rve)->SetSheetWidth(qRound(BodyWidthMm(doc_->page) / kMmPerPixel));
    rve->setFocus();
    QTextCursor start(&doc_->Text());
    rve->setTextCursor(start);
    // Loading and filling the document can leave it marked as changed. Clearing the flag after
    // those steps keeps an untouched document from asking to be saved on closing.
    doc_->Text().setModified(false);
    panel1_->clear();
    UpdateCaretPanel();
    UpdateFormatButtons();
}

// ---------------------------------------------------------------- saving

bool TPrintForm::IsModified() const { return doc_->Text().isModified(); }

// Shows the translated word for an error, followed by a colon and the reason when there is one; an
// empty reason leaves the word alone.
void TPrintForm::ShowWriteError(const QString& reason) {
    const QString error = Shell().GetLangItem(QStringLiteral("Error"));
    ShowError(rve, reason.isEmpty() ? error : error + QStringLiteral(": ") + reason);
}

// True means the caller may go on. With a calling editor nothing is written: accepted_ is
// remembered, and CopyBack later uses it as the modified flag of that editor's text. Without a
// file name the command turns into SaveAs.
bool TPrintForm::Save() {
    accepted_ = true;
    if (callerMode_) return true;
    if (currentFile_.isEmpty()) return SaveAs(1);
    const DocumentFormat* format = DocumentFormatByExtension(currentFile_);
    if (!format) {
        // Nothing is written to a file of an extension the window has no writer for; the document stays marked
        // as changed.
        ShowError(rve, QStringLiteral("Документ не может быть записан в файл \"%1\": формат этого расширения не "
                                      "поддерживается. Сохраните документ командой \"Сохранить как\".")
                           .arg(currentFile_));
        return false;
    }
    DocumentWriteResult r;
    {
        // The inner scope ends the wait cursor before a message box can open below.
        WaitCursor wait;
        r = WriteDocumentAs(*doc_, currentFile_, *format, windowTitle());
    }
    if (!r.Ok) {
        ShowWriteError(r.Error);
        return false;
    }
    // Cleared after a successful write only, so a failed one leaves the document marked as
    // changed. Clearing the flag does not emit textChanged, so the panel has to be emptied by
    // hand.
    doc_->Text().setModified(false);
    panel0_->clear();
    panel1_->clear();
    panel2_->setText(QStringLiteral("Записан файл %1").arg(QFileInfo(r.Written).fileName()));
    return true;
}

// Called back for each page while a PDF is written. Integer division gives the percentage, so page
// 3 of 8 shows 37; a count of 0 shows 0 instead of dividing by it.
void TPrintForm::ProgressStep(int page, int count) {
    panel2_->setText(QStringLiteral("Collecting PDF pages (%1 of %2)...").arg(page).arg(count));
    Gauge->setValue(count > 0 ? page * 100 / count : 0);
    // Lets the label and the gauge repaint during the write. User input is held back, so a key or
    // click cannot change the document or start another command halfway through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The entry picks the format offered first, and an unknown entry falls back to 1. An empty path
// from the dialog means cancel and returns false.
bool TPrintForm::SaveAs(int entry) {
    const DocumentFormat* selected = DocumentFormatByEntry(entry);
    if (!selected) selected = DocumentFormatByEntry(1);
    FileDialogRequest request;
    request.Kind = FileDialogKind::Save;
    request.Caption = QStringLiteral("Сохранить как");
    request.Filter = DocumentFormatsFilter();
    request.SelectedFilter = selected->Filter;
    request.FileName = SafeFileName(windowTitle()) + selected->Extension;
    const FileDialogAnswer answer = FileDialogs().ChooseWithFilter(request);
    if (answer.Path.isEmpty()) return false;
    // The user may have switched the filter in the dialog, so its answer decides the format; the
    // offered one is used when the filter matches none.
    const DocumentFormat* format = DocumentFormatByFilter(answer.Filter);
    if (!format) format = selected;
    // The entry decides the format; its extension replaces whatever was typed.
    const QString fileName = WithExtension(answer.Path, format->Extension);

    PaintOptions options;
    if (format->Kind == DocumentFormatKind::Pdf) {
        // Sized at the moment of use, because the panel's width and the bar's height follow the
        // window. The height is at least 4 pixels.
        Gauge->setGeometry(0, 0, panel0_->width(), qMax(4, StatusBar->height() - 2));
        Gauge->setValue(0);
        Gauge->show();
        options.progress = [this](int page, int count) { ProgressStep(page, count); };
    }
    DocumentWriteResult r;
    {
        WaitCursor wait;
        r = WriteDocumentAs(*doc_, fileName, *format, windowTitle(), options);
    }
    // Runs after success and failure alike, so the gauge never stays over the position panel, and
    // before an error message can open.
    Gauge->hide();
    panel2_->clear();
    rve->setFocus();
    if (!r.Ok) {
        ShowWriteError(r.Error);
        return false;
    }
    panel2_->setText(QStringLiteral("Записан файл %1").arg(r.Written));
    return true;
}

// True means the caller may drop the text. No question is asked for a read-only window, an
// unchanged text, or a calling editor, which gets the text back on closing anyway.
bool TPrintForm::AskSaveChanges() {
    if (rve->isReadOnly() || callerMode_ || !IsModified()) return true;
    switch (AskYesNoCancel(rve, QStringLiteral("Сохранить изменения?"))) {
    // The result of the save is passed on, so a failed or cancelled save counts like Cancel and
    // the text is kept.
    case mrYes: return Save();
    case mrNo: return true;
    default: return false;
    }
}

bool TPrintForm::CloseQuery() { return AskSaveChanges(); }

// True also when there is no file to write back, so closeEvent asks its extra question only after
// a real failure.
bool TPrintForm::SaveBack() {
    if (FileToSaveBack.isEmpty()) return true;
    // By the extension as Save writes; a name of another extension gets our own document container, which the
    // program reads back whatever the name.
    const DocumentFormat* format = DocumentFormatByExtension(FileToSaveBack);
    if (!format) format = DocumentFormatByEntry(6);
    const DocumentWriteResult r = WriteDocumentAs(*doc_, FileToSaveBack, *format, windowTitle());
    if (!r.Ok) ShowWriteError(r.Error);
    return r.Ok;
}

void TPrintForm::CopyBack() {
    if (!callerMode_ || !callerEditor_) return;
    // The document goes straight into the caller's editor (pictures included), leaving the clipboard alone.
    QTextDocument* target = callerEditor_->document();
    target->clear();
    // The pictures are registered after clear(), which drops the target's resources, and before
    // the insertion, so the image names in the inserted text can be resolved.
    const auto pictures = Pictures(doc_->Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        target->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    QTextCursor at(target);
    at.insertFragment(QTextDocumentFragment(&doc_->Text()));
    // Inserting marks the target as changed, and this replaces that mark: the caller's text counts
    // as modified only if Save was used in this window.
    target->setModified(accepted_);
}

void TPrintForm::closeEvent(QCloseEvent* event) {
    // Once closing has been decided, a further close event is accepted at once, without asking or
    // writing a second time.
    if (closing_) {
        event->accept();
        return;
    }
    // The steps that can still stop the close come first: the question about changes, then the
    // write-back. Previews are closed and the text copied back only after both have passed.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    if (!SaveBack() && !AskYesNo(rve, QStringLiteral("Документ не записан в файл \"%1\". Закрыть окно?")
                                          .arg(FileToSaveBack))) {
        event->ignore();
        return;
    }
    closing_ = true;
    // Only this window's previews close with it.
    for (const QPointer<TPreviewForm>& p : previews_)
        if (p) p->CloseWindow();
    CopyBack();
    FileToOpen.clear();
    FileToSaveBack.clear();
    event->accept();
}

bool TPrintForm::NewDocument() {
    if (!AskSaveChanges()) return false;
    doc_->Clear();
    // Without a file name the next Save asks for one, so the new text cannot overwrite the file
    // opened before.
    currentFile_.clear();
    doc_->Text().setModified(false);
    panel1_->clear();
    return true;
}

bool TPrintForm::OpenFile() {
    if (!AskSaveChanges()) return false;
    const QString path = ChooseFileToOpen(FileDialogKind::Open, QStringLiteral("Открыть"), kDocumentFilter);
    if (path.isEmpty()) return false;
    // Loaded into a document of its own, so a file that fails to load leaves the present text and
    // file name untouched.
    auto loaded = std::make_unique<Document>();
    const LoadResult r = LoadDocumentFile(path, *loaded);
    if (!r.ok) {
        ShowError(rve, r.error);
        return false;
    }
    const bool readOnly = rve->isReadOnly();
    SetDocument(std::move(loaded));
    // SetDocument may have switched read-only on from the file's page settings; this puts back the
    // mode the window had before opening.
    SetReadOnly(readOnly);
    currentFile_ = QFileInfo(path).absoluteFilePath();
    doc_->Text().setModified(false);
    panel1_->clear();
    return true;
}

// ---------------------------------------------------------------- printing and preview

void TPrintForm::PreparePrinter(QPrinter& printer) const {
    // The preview, the print dialog and quick printing all come through here, so they share one
    // page layout.
    printer.setPageLayout(PageLayoutOf(doc_->page));
    printer.setDocName(windowTitle());
}

// Draws the pages for the preview as well as for paper, with the same number header. It reports a
// failure itself, so callers just pass the result on.
bool TPrintForm::PaintTo(QPrinter& printer) {
    PaintOptions options;
    options.numberHeader = QStringLiteral("- &p -");
    QString error;
    if (!PaintPages(*doc_, printer, options, &error)) {
        ShowError(rve, error);
        return false;
    }
    return true;
}

bool TPrintForm::PrintWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    // The layout is set before the dialog opens, so the dialog starts from the document's page and
    // the user's choices there come last.
    PreparePrinter(printer);
    // A missing dialog function counts as a cancel. The wait cursor starts after the dialog, not
    // during it.
    if (!RunPrintDialog || !RunPrintDialog(printer)) return false;
    WaitCursor wait;
    return PaintTo(printer);
}

bool TPrintForm::QuickPrint() {
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (printerInfo.isNull()) {
        // No printer is installed: the pages go to a PDF file of the user's choice.
        FileDialogRequest request;
        request.Kind = FileDialogKind::Save;
        request.Caption = QStringLiteral("Печать в файл");
        // Entry 5 of the format list has to exist, as its filter is read without a null test.
        request.Filter = DocumentFormatByEntry(5)->Filter;
        request.SelectedFilter = request.Filter;
        request.DefaultExt = QStringLiteral("pdf");
        request.FileName = SafeFileName(windowTitle()) + QStringLiteral(".pdf");
        const QString path = FileDialogs().Choose(request);
        if (path.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(WithExtension(path, QStringLiteral(".pdf")));
    } else {
        printer.setPrinterName(printerInfo.printerName());
    }
    // Comes after the output has been chosen, so the page layout is applied to the printer or PDF
    // file actually used.
    PreparePrinter(printer);
    WaitCursor wait;
    return PaintTo(printer);
}

TPreviewForm* TPrintForm::Preview() {
    // Nothing to preview in a document without content.
    if (doc_->IsEmpty() || PageCount(*doc_) == 0) return nullptr;
    auto* preview = new TPreviewForm(this);
    // The list holds guarded pointers: a preview that has been destroyed reads as null, and
    // Previews and closeEvent skip it. Entries are not removed.
    previews_.append(preview);
    preview->Execute(objectName());
    return preview;
}

QList<TPreviewForm*> TPrintForm::Previews() const {
    QList<TPreviewForm*> out;
    for (const QPointer<TPreviewForm>& p : previews_)
        if (p) out.append(p);
    return out;
}

// ---------------------------------------------------------------- editing

void TPrintForm::SetReadOnly(bool readOnly) {
    rve->setReadOnly(readOnly);
    Action("ReadOnly")->setChecked(readOnly);
    // setReadOnly resets these flags, so they are set after it. Selection by keyboard is added for
    // the read-only case, which lets the user select and copy without a mouse.
    rve->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                          : Qt::TextEditorInteraction);
}

bool TPrintForm::IsReadOnly() const { return rve->isReadOnly(); }

void TPrintForm::SetShowSpecial(bool on) {
    QTextOption option = doc_->Text().defaultTextOption();
    const auto flags = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    // Adds or removes just the two display flags and keeps the other text options of the document.
    option.setFlags(on ? option.flags() | flags : option.flags() & ~flags);
    doc_->Text().setDefaultTextOption(option);
}

// Takes a format holding just the properties to change. The text or the typing format gets them
// first, and its style number is then brought into line with the new look.
void TPrintForm::ApplyCharFormat(const QTextCharFormat& change) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    if (!c.hasSelection()) {
        // No selection: the format of what is typed next, with its style number.
        QTextCharFormat f = rve->currentCharFormat();
        // The change is merged into the full current format because the style is looked up from
        // the complete look, not from the changed property alone.
        f.merge(change);
        f.setProperty(TextStyleNo, doc_->FindOrAddStyle(TextStyle::FromFormat(f)));
        rve->setCurrentCharFormat(f);
        return;
    }
    // Groups the look and the style numbers into one edit, so a single undo takes both back.
    c.beginEditBlock();
    c.mergeCharFormat(change);
    // Every run keeps a style number of the style sheet that matches its new look (added when missing), so the
    // writers and the page line see the same styles as the editor.
    for (const Run& run : RunsBetween(doc_->Text(), c.selectionStart(), c.selectionEnd())) {
        // A picture is a run too, but it has no text style to number.
        if (run.format.isImageFormat()) continue;
        const int no = doc_->FindOrAddStyle(TextStyle::FromFormat(run.format));
        // intProperty gives 0 for a missing property, so a run without a number would pass for
        // style 0; hasProperty tells the two apart.
        if (run.format.intProperty(TextStyleNo) == no && run.format.hasProperty(TextStyleNo)) continue;
        // A cursor of its own leaves the selection in c alone. Merging a format does not move
        // text, so the positions of the remaining runs stay valid.
        QTextCursor k(&doc_->Text());
        k.setPosition(run.start);
        k.setPosition(run.end, QTextCursor::KeepAnchor);
        QTextCharFormat number;
        number.setProperty(TextStyleNo, no);
        k.mergeCharFormat(number);
    }
    c.endEditBlock();
    UpdateFormatButtons();
}

// Hands each selected paragraph its own format to change, so a relative change such as
// ChangeIndent works from each paragraph's value. Without a selection the range is the cursor's
// paragraph. A selection ending exactly at the start of a paragraph includes that one as well.
void TPrintForm::ApplyBlockFormat(const std::function<void(QTextBlockFormat&)>& change) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    c.beginEditBlock();
    const int start = c.selectionStart(), end = c.selectionEnd();
    for (QTextBlock b = doc_->Text().findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        QTextCursor k(b);
        QTextBlockFormat f = b.blockFormat();
        change(f);
        k.setBlockFormat(f);
        if (b.contains(end)) break;
    }
    c.endEditBlock();
}

// The list at the cursor decides for the whole selection: if it has the requested style the list
// is switched off, otherwise a new list of that style is made, also from a list of the other kind.
void TPrintForm::ToggleList(int style) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    c.beginEditBlock();
    QTextList* list = c.currentList();
    if (list && list->format().style() == style) {
        // Switching the list off: the paragraphs leave it and keep their indent.
        const int start = c.selectionStart(), end = c.selectionEnd();
        for (QTextBlock b = doc_->Text().findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
            // The list is looked up for each paragraph, as a selection can cross several lists or
            // plain text.
            if (QTextList* l = b.textList()) l->remove(b);
            QTextCursor k(b);
            QTextBlockFormat f = b.blockFormat();
            // Sets the block indent to 0 after the paragraph has left the list; the left margin
            // that ChangeIndent sets is a separate property and stays.
            f.setIndent(0);
            k.setBlockFormat(f);
            if (b.contains(end)) break;
        }
    } else {
        QTextListFormat f;
        f.setStyle(QTextListFormat::Style(style));
        f.setIndent(1);
        c.createList(f);
    }
    c.endEditBlock();
    UpdateFormatButtons();
}

void TPrintForm::ChangeIndent(int delta) {
    ApplyBlockFormat([delta](QTextBlockFormat& f) {
        // The clamp works per paragraph: 190 plus 20 stops at 200, and 10 minus 20 stops at 0.
        f.setLeftMargin(qBound(0.0, f.leftMargin() + delta, double(kIndentMax)));
    });
}

void TPrintForm::ChangeFontSize(int delta) {
    const QTextCharFormat current = rve->currentCharFormat();
    // An explicit size is preferred. Where none is set it reads 0, and the resolved font's size is
    // used; a font measured in pixels reports no point size, and 10 takes its place.
    double size = current.fontPointSize() > 0 ? current.fontPointSize() : current.font().pointSizeF();
    if (size <= 0) size = 10;
    QTextCharFormat f;
    // One size is worked out from the current format and given to the whole selection, so text of
    // mixed sizes becomes uniform.
    f.setFontPointSize(qBound(1.0, size + delta, 400.0));
    ApplyCharFormat(f);
}

void TPrintForm::ChangeCase() {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    // Without a selection the word at the cursor is used; if there is none, the command does
    // nothing.
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    if (!c.hasSelection()) return;
    const QString text = c.selectedText();
    // Text already in capitals turns to lower case and other text to capitals: "ABC" gives "abc"
    // and "Abc" gives "ABC". The second test leaves out text without letters, such as "123", where
    // both forms are equal.
    const bool toLower = text == text.toUpper() && text != text.toLower();
    c.beginEditBlock();
    // Run by run, so every part keeps its own format.
    for (const Run& run : RunsBetween(doc_->Text(), c.selectionStart(), c.selectionEnd())) {
        // A picture takes up one character in the text, and inserting text over it would remove
        // the picture.
        if (run.format.isImageFormat()) continue;
        QTextCursor k(&doc_->Text());
        k.setPosition(run.start);
        k.setPosition(run.end, QTextCursor::KeepAnchor);
        const QString part = k.selectedText();
        k.insertText(toLower ? part.toLower() : part.toUpper(), run.format);
    }
    c.endEditBlock();
}

void TPrintForm::InsertPageBreak() {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    c.beginEditBlock();
    QTextBlockFormat f = c.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // At the start of a paragraph other than the first, that paragraph itself gets the break.
    // Elsewhere the paragraph is split and the part after the cursor starts the new page; at the
    // very start of the document this leaves an empty paragraph before the break.
    if (c.atBlockStart() && c.block().position() > 0) {
        c.setBlockFormat(f);
    } else {
        c.insertBlock(f);
    }
    c.endEditBlock();
    rve->setTextCursor(c);
}

// The break is a property of the paragraph that follows it, so the cursor has to stand in that
// paragraph, or the selection has to reach it.
void TPrintForm::RemovePageBreak() {
    ApplyBlockFormat([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_Auto); });
}

void TPrintForm::InsertPicture() {
    if (rve->isReadOnly()) return;
    const QString path = ChooseFileToOpen(FileDialogKind::OpenPicture, QStringLiteral("Вставить рисунок"),
                                          QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif);;Все файлы (*)"));
    if (path.isEmpty()) return;
    const QImage image(path);
    // Any file can be picked through the second filter; an image that could not be read comes back
    // null, and nothing is inserted.
    if (image.isNull()) {
        ShowError(rve, QStringLiteral("Файл \"%1\" не является рисунком").arg(path));
        return;
    }
    QTextCursor c = rve->textCursor();
    doc_->InsertPicture(c, image);
}

void TPrintForm::InsertFile() {
    if (rve->isReadOnly()) return;
    const QString path = ChooseFileToOpen(FileDialogKind::Open, QStringLiteral("Вставить файл"), kDocumentFilter);
    if (path.isEmpty()) return;
    // A temporary document receives the file, so a failed load leaves the text being edited as it
    // was.
    Document part;
    const LoadResult r = LoadDocumentFile(path, part);
    if (!r.ok) {
        ShowError(rve, r.error);
        return;
    }
    QTextCursor c = rve->textCursor();
    InsertDocument(part, *doc_, c);
}

void TPrintForm::InsertHyperlink() {
    if (rve->isReadOnly() || !AskHyperlink) return;
    QTextCursor c = rve->textCursor();
    // The dialog starts with the selected text and the address of a link at the cursor, so the
    // same command edits an existing link.
    QString text = c.selectedText();
    QString address = docedit::HyperlinkAt(c);
    if (!AskHyperlink(text, address)) return;
    if (!docedit::InsertHyperlink(c, text, address)) {
        ShowError(rve, QStringLiteral("Адрес гиперссылки не указан или содержит пробелы"));
        return;
    }
    rve->setTextCursor(c);
    rve->setFocus();
}

void TPrintForm::InsertSymbol() {
    if (rve->isReadOnly() || !ChooseSymbol) return;
    const QChar ch = ChooseSymbol();
    if (ch.isNull()) return;
    QTextCursor c = rve->textCursor();
    docedit::InsertCharacter(c, ch);
    rve->setTextCursor(c);
    rve->setFocus();
}

void TPrintForm::InsertTable() {
    if (rve->isReadOnly()) return;
    int rows = 2, columns = 3;
    // The size function can be replaced, so its result is checked again here before a table is
    // made.
    if (!ChooseTableSize || !ChooseTableSize(rows, columns) || rows < 1 || columns < 1) return;
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setBorderCollapse(true);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    // The table takes the full text width, whatever the page orientation.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    rve->textCursor().insertTable(rows, columns, f);
}

void TPrintForm::TableCommand(const QString& name) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    QTextTable* t = c.currentTable();
    if (!t) {
        ShowInfo(rve, QStringLiteral("Курсор стоит не в таблице"));
        return;
    }
    // Finds the cells to act on: the selected block when whole cells are selected, otherwise the
    // one cell holding the cursor, counted as one row and one column.
    int firstRow = 0, rowCount = 0, firstCol = 0, colCount = 0;
    if (c.hasComplexSelection()) {
        c.selectedTableCells(&firstRow, &rowCount, &firstCol, &colCount);
    } else {
        const QTextTableCell cell = t->cellAt(c);
        firstRow = cell.row();
        firstCol = cell.column();
        rowCount = colCount = 1;
    }
    // Inserting adds one row or column however many are selected. Below, the new one goes after
    // the block: with rows 2 and 3 selected it is inserted at 2 + 2 = 4. Deleting removes the
    // whole selected block.
    if (name == "InsertRowAbove") t->insertRows(firstRow, 1);
    else if (name == "InsertRowBelow") t->insertRows(firstRow + rowCount, 1);
    else if (name == "InsertColumnLeft") t->insertColumns(firstCol, 1);
    else if (name == "InsertColumnRight") t->insertColumns(firstCol + colCount, 1);
    else if (name == "DeleteRows") t->removeRows(firstRow, rowCount);
    else if (name == "DeleteColumns") t->removeColumns(firstCol, colCount);
    else if (name == "MergeCells") {
        if (c.hasComplexSelection()) t->mergeCells(c);
    } else if (name == "SplitCell") {
        const QTextTableCell cell = t->cellAt(c);
        // Undoes a merge by reducing the cell to one row and one column; Qt splits only cells that
        // span several.
        t->splitCell(cell.row(), cell.column(), 1, 1);
    } else if (name == "DeleteTable") {
        QTextCursor whole = t->firstCursorPosition();
        // The selection reaches one position beyond the table's content at both ends to take in
        // the frame's boundary characters. Without them the cells would be emptied but the table
        // would stay.
        whole.setPosition(t->firstPosition() - 1);
        whole.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
    }
}

// ---------------------------------------------------------------- find and replace

void TPrintForm::ShowFindBar(bool withReplace) {
    FindBar->show();
    EditReplace->setVisible(withReplace);
    // These parts are found by the names set in BuildFindBar and used without a null test, so the
    // names have to match.
    FindBar->findChild<QLabel*>(QStringLiteral("LabelReplace"))->setVisible(withReplace);
    FindBar->findChild<QPushButton*>(QStringLiteral("BtnReplace"))->setVisible(withReplace);
    FindBar->findChild<QPushButton*>(QStringLiteral("BtnReplaceAll"))->setVisible(withReplace);
    const QString selected = rve->textCursor().selectedText();
    // The selection becomes the search text unless it crosses a paragraph end, which the one-line
    // field cannot hold. An empty selection keeps the previous search text.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) EditFind->setText(selected);
    EditFind->setFocus();
    EditFind->selectAll();
}

namespace {
QTextDocument::FindFlags FlagsOf(const QCheckBox* matchCase, const QCheckBox* wholeWord) {
    QTextDocument::FindFlags flags;
    if (matchCase->isChecked()) flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord->isChecked()) flags |= QTextDocument::FindWholeWords;
    return flags;
}
}  // namespace

bool TPrintForm::FindNext() {
    const QString what = EditFind->text();
    if (what.isEmpty()) {
        ShowFindBar(false);
        return false;
    }
    const auto flags = FlagsOf(CheckCase, CheckWord);
    // The search starts behind the current selection, so a repeated call moves from one match to
    // the next.
    QTextCursor found = doc_->Text().find(what, rve->textCursor(), flags);
    if (found.isNull()) found = doc_->Text().find(what, QTextCursor(&doc_->Text()), flags);  // from the start
    if (found.isNull()) {
        ShowInfo(rve, QStringLiteral("Строка \"%1\" не найдена").arg(what));
        return false;
    }
    rve->setTextCursor(found);
    return true;
}

bool TPrintForm::ReplaceCurrent() {
    if (rve->isReadOnly()) return false;
    QTextCursor c = rve->textCursor();
    const Qt::CaseSensitivity cs = CheckCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection is the search text. The first click therefore usually just
    // finds a match, and the next one replaces it and moves on.
    if (c.hasSelection() && c.selectedText().compare(EditFind->text(), cs) == 0) {
        c.insertText(EditReplace->text());
        rve->setTextCursor(c);
    }
    return FindNext();
}

int TPrintForm::ReplaceAll() {
    if (rve->isReadOnly() || EditFind->text().isEmpty()) return 0;
    const auto flags = FlagsOf(CheckCase, CheckWord);
    int count = 0;
    // This cursor changes no text; it opens the edit block that makes all the replacements one
    // undo step.
    QTextCursor edit(&doc_->Text());
    edit.beginEditBlock();
    QTextCursor found = doc_->Text().find(EditFind->text(), QTextCursor(&doc_->Text()), flags);
    while (!found.isNull()) {
        found.insertText(EditReplace->text());
        ++count;
        // After insertText the cursor stands behind the new text, and the search goes on from
        // there. Replacing "a" with "aa" thus ends, as the inserted text is not searched again.
        found = doc_->Text().find(EditFind->text(), found, flags);
    }
    edit.endEditBlock();
    panel2_->setText(QStringLiteral("Заменено: %1").arg(count));
    return count;
}

bool TPrintForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == EditFind || watched == EditReplace) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FindNext();
            // The key counts as handled and goes no further. Enter in the replacement field
            // searches as well and replaces nothing.
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- feedback

void TPrintForm::UpdateCaretPanel() {
    const QTextCursor c = rve->textCursor();
    // Both numbers are shown from 1, so the first character of the third paragraph reads "3 : 1".
    // The first counts paragraphs, not wrapped lines.
    panel0_->setText(QStringLiteral("%1 : %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

QString TPrintForm::StatusPanelText(int panel) const {
    switch (panel) {
    case 0: return panel0_->text();
    case 1: return panel1_->text();
    case 2: return panel2_->text();
    }
    return {};
}

void TPrintForm::UpdateFormatButtons() {
    // Held while the boxes are filled below, so the font box's handler does not take the update
    // for a choice by the user.
    updatingButtons_ = true;
    const QTextCursor c = rve->textCursor();
    const QTextCharFormat f = rve->currentCharFormat();
    // Weights from semi-bold upwards show as bold.
    Action("Bold")->setChecked(f.fontWeight() >= QFont::DemiBold);
    Action("Italic")->setChecked(f.fontItalic());
    Action("Underline")->setChecked(f.fontUnderline());
    Action("StrikeOut")->setChecked(f.fontStrikeOut());
    Action("Overline")->setChecked(f.fontOverline());
    Action("Subscript")->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    Action("Superscript")->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    const Qt::Alignment a = c.blockFormat().alignment();
    Action("AlignCenter")->setChecked(a & Qt::AlignHCenter);
    Action("AlignRight")->setChecked(a & Qt::AlignRight);
    Action("AlignJustify")->setChecked(a & Qt::AlignJustify);
    // Left is marked when none of the other three applies, which also covers a paragraph with no
    // alignment set.
    Action("AlignLeft")->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList* list = c.currentList();
    const int style = list ? list->format().style() : 0;
    Action("Bullets")->setChecked(list && (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                                           style == QTextListFormat::ListSquare));
    // A list with none of the three bullet styles counts as numbered, so lettered and roman lists
    // mark this button too.
    Action("Numbering")->setChecked(list && !Action("Bullets")->isChecked());
    const QFont font = f.font();
    ComboFont->setCurrentFont(font);
    // Falls back to the resolved font when the text has no explicit size, so the box shows the
    // size in effect instead of 0.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : font.pointSizeF();
    ComboSize->setEditText(QString::number(size));
    updatingButtons_ = false;
}

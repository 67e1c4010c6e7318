/*
 * Runs the document window: an editor with ruler, tool bars, find bar and status line over one
 * richdoc document. ExecuteOt and Execute lead through Prepare, which may load a file and settles
 * the page set-up, to BindEditor, which shows either finished pages or the editable text.
 * EnsureEditor makes the one-way switch from pages to editor once a command needs the text.
 * Commands are actions kept by name, so tool bars, menus and shortcuts share one enabled and
 * checked state. The functions at the end open such a window from a document, or from a map of
 * arguments.
 */
#include "reports/document_window.h"

#include "common/messages.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "reports/doc_icons.h"
#include "reports/document_dialogs.h"
#include "reports/document_edit_model.h"
#include "reports/document_page_widgets.h"
#include "reports/preview_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

using namespace richdoc;
using namespace docwindow;

namespace {

// ChangeIndent gets this with a sign: IndentInc passes 20 and IndentDec passes -20.
constexpr int kIndentStep = 20;   // pixels a paragraph indent moves
const QString kChanged = QStringLiteral("Changed");

}  // namespace

// The counter is raised before use and never goes back, so windows are named PrintForm1,
// PrintForm2 and so on, and the name of a closed window is not given out again in the same run.
QString NextPrintFormName() {
    static int n = 0;
    return QStringLiteral("PrintForm%1").arg(++n);
}

// The order of construction matters: the editor exists before the actions that work on it, the
// actions exist before the tool bars and signal connections that look them up by name, and doc_
// starts as an empty document so that it is never null, even if SetDocument is not called.
TPrintForm::TPrintForm(QWidget* parent)
    : TWorkWindow(NextPrintFormName(), QStringLiteral("mvqprint.htm"), parent),
      doc_(std::make_unique<Document>()) {
    setWindowTitle(QStringLiteral("Форма для печати"));
    // The dialogs are reached through replaceable members. The actions read ChooseColor and
    // ChooseFont when they run, not when they are built, so a replacement set after construction
    // takes effect.
    RunPrintDialog = DefaultPrintDialog;
    // A cancelled colour dialog gives an invalid QColor, and the callers test isValid() before
    // they change anything.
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
    // Must come before BuildToolBars: the bars and their menus fetch actions by name, and a name
    // not yet registered would give a null pointer.
    BuildActions();
    BuildToolBars();
    layout->addWidget(ToolBar1);
    layout->addWidget(ToolBar2);
    BuildFindBar();
    layout->addWidget(FindBar);
    // The ruler gets a function, not a reference to the page, because SetDocument replaces doc_. A
    // stored reference would point into the destroyed document.
    Ruler = new RulerBar(static_cast<PageTextEdit*>(rve), [this]() -> const PageSetup& { return doc_->page; }, this);
    layout->addWidget(Ruler);
    layout->addWidget(rve, 1);
    // The sheets share the column with the editor, both with stretch 1. BindEditor shows one and
    // hides the other, so whichever is in use fills the space below the bars.
    Sheets = new PageSheets(this);
    Sheets->hide();
    // The key that asked for the editor is sent on to it after the switch, so the first typed
    // character is not lost. A null key only brings the editor up.
    Sheets->EditWanted = [this](QKeyEvent* key) {
        EnsureEditor();
        if (key) QApplication::sendEvent(rve, key);
    };
    layout->addWidget(Sheets, 1);
    BuildStatusBar();
    layout->addWidget(StatusBar);
    // The editor takes the document when the window is prepared: a document built before that (a report filling
    // the window) is not laid out again on every change.

    connect(rve, &QTextEdit::textChanged, this, [this] { panel1_->setText(IsModified() ? kChanged : QString()); });
    // The ruler and the buttons describe the caret's paragraph and character format, so each move
    // of the caret brings them up to date.
    connect(rve, &QTextEdit::cursorPositionChanged, this, [this] {
        Ruler->update();
        UpdateCaretPanel();
        UpdateFormatButtons();
    });
    connect(rve, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateFormatButtons(); });
    connect(rve, &QTextEdit::undoAvailable, Action("Undo"), &QAction::setEnabled);
    connect(rve, &QTextEdit::redoAvailable, Action("Redo"), &QAction::setEnabled);
    // Copying needs only a selection, while Cut and Delete also need an editor that may be
    // changed. Read-only state is looked up when the signal arrives, so a later change of it alone
    // does not pass through here.
    connect(rve, &QTextEdit::copyAvailable, this, [this](bool yes) {
        Action("Copy")->setEnabled(yes);
        Action("Cut")->setEnabled(yes && !rve->isReadOnly());
        Action("Delete")->setEnabled(yes && !rve->isReadOnly());
    });
    connect(rve, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu borrows the window's own actions, so its entries are greyed and run just like
        // the buttons. It does not own them, and they outlive this local menu. The position comes
        // in viewport coordinates, which is why the viewport maps it to the screen.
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
        // Going through trigger() gives a key the same path as its button, including the switch to
        // the editor, and a disabled action stays without effect.
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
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

// The members, doc_ among them, are destroyed only after this body has run, so the document is
// still alive while the editor goes. Deleting the child by hand also takes it off the window's
// child list, so QWidget's destructor does not delete it again.
TPrintForm::~TPrintForm() {
    // The editor goes first: it works on the document's text.
    delete rve;
    rve = nullptr;
}

// ---------------------------------------------------------------- building the window

QAction* TPrintForm::AddAction(const QString& name, const QString& text, const QString& icon, const QString& glyph,
                               const std::function<void()>& run, bool checkable) {
    // Creates the action, connects it and files it under its name. The name is the key for
    // Action() and also the object name, so it has to be unique: a second action of the same name
    // would replace the first in the map.
    auto* a = new QAction(DocIcon(icon, glyph), text, this);
    a->setObjectName(name);
    a->setToolTip(text);
    a->setCheckable(checkable);
    // The commands that read or change the text put the editor in place of pages shown first; printing, the
    // preview and the writers work on the document (a writer of its text builds it).
    static const QStringList kOnPages{"New", "Open", "Save", "SaveAs", "SaveExcel", "Preview", "PreviewMenu",
                                      "SbPrint", "QuickPrint", "Pdf", "Export", "ReadOnly", "InsertMenu"};
    // Connected before the command itself. Qt calls slots in the order they were connected, so the
    // editor is bound to the built text by the time the command uses rve. A new command that works
    // only on the document belongs in kOnPages, or it will force the text to be built.
    if (!kOnPages.contains(name)) connect(a, &QAction::triggered, this, [this] { EnsureEditor(); });
    if (run) connect(a, &QAction::triggered, this, [run] { run(); });
    actions_.insert(name, a);
    return a;
}

// Gives nullptr for an unknown name, and the callers use the result unchecked, so a misspelt name
// crashes at once.
QAction* TPrintForm::Action(const QString& name) const { return actions_.value(name); }

void TPrintForm::BuildActions() {
    auto cmd = [this](const QString& name, const QString& text, const QString& icon, const QString& glyph,
                      std::function<void()> run) { return AddAction(name, text, icon, glyph, run); };
    // Makes a checkable command that receives its new state. AddAction gets no run function here,
    // so its EnsureEditor connection still comes first and this one second. The signal is
    // triggered, not toggled: setChecked in UpdateFormatButtons does not emit it, so showing the
    // caret's format does not apply that format again.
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
        // The four alignment buttons are independent checkable actions, not an exclusive group. A
        // click on the one already checked would leave all four unchecked, so the state is read
        // back from the paragraph afterwards.
        return [this, a](bool) { ApplyBlockFormat([a](QTextBlockFormat& f) { f.setAlignment(a); }); UpdateFormatButtons(); };
    };
    // AlignAbsolute pins left and right to the real sides. Without it Qt mirrors them in
    // right-to-left paragraphs.
    fmt("AlignLeft", "По левому краю", "format-justify-left", "L", align(Qt::AlignLeft | Qt::AlignAbsolute));
    fmt("AlignCenter", "По центру", "format-justify-center", "C", align(Qt::AlignHCenter));
    fmt("AlignRight", "По правому краю", "format-justify-right", "R", align(Qt::AlignRight | Qt::AlignAbsolute));
    fmt("AlignJustify", "По ширине", "format-justify-fill", "J", align(Qt::AlignJustify));
    fmt("Bullets", "Маркированный список", "view-list-bullet", "•", [this](bool) { ToggleList(QTextListFormat::ListDisc); });
    fmt("Numbering", "Нумерованный список", "view-list-ordered", "1.",
        [this](bool) { ToggleList(QTextListFormat::ListDecimal); });
    cmd("IndentDec", "Уменьшить отступ", "format-indent-less", "<", [this] { ChangeIndent(-kIndentStep); });
    cmd("IndentInc", "Увеличить отступ", "format-indent-more", ">", [this] { ChangeIndent(kIndentStep); });
    // The chooser opens on the paragraph's present background, and a cancelled choice leaves the
    // paragraph alone.
    cmd("ParaColor", "Цвет абзаца...", "", "¶c", [this] {
        const QColor c = ChooseColor(rve->textCursor().blockFormat().background().color());
        if (c.isValid()) ApplyBlockFormat([c](QTextBlockFormat& f) { f.setBackground(c); });
    });
    // ---- characters
    auto charFlag = [this](std::function<void(QTextCharFormat&, bool)> set) {
        // The format starts empty and set fills in only the property of its button, so f says
        // nothing about the font, size or colour of the text. Subscript and Superscript write the
        // same property, vertical alignment, so setting one replaces the other.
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
        // Only the properties explicitly set on the chosen font go into the format. Without this
        // mode the font's default values would be written as well.
        f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        ApplyCharFormat(f);
    });
    // Text and text-background colours from the colour chooser.
    auto colour = [this](bool background) {
        // One builder serves both colour commands. The flag decides which brush the chooser starts
        // from and which one is written, and the other colour stays unset in f.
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
        // The action's name is also the command that TableCommand receives, so the two must be
        // changed together. The string is copied into the lambda because the loop variable is gone
        // when the command runs.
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
        // These act on the cursor's cells directly, so the read-only state has to be checked here:
        // it blocks typing in the widget but not changes made through a cursor. The viewport is
        // repainted only when SetCellBorders reports success.
        cmd(QString::fromLatin1(name), QString::fromUtf8(text), "", QString::fromUtf8(glyph), [this, command] {
            if (rve->isReadOnly()) return;
            if (!docedit::SetCellBorders(rve->textCursor(), command)) return;
            rve->viewport()->update();
        });
    }
    // The editor's signals report changes of these states, not the state at the start, so the
    // actions begin disabled: a new editor has no selection and nothing to undo.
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
    // The button takes its action's object name, so it can be found by the same name as the
    // command.
    auto add = [](QToolBar* bar, QAction* a) {
        bar->addAction(a);
        if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(a->objectName());
    };
    // Adds a button that opens a menu of existing actions, with an empty item standing for a
    // separator. The items must already be registered, as Action() is called on each one here.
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
        // With InstantPopup a click opens the menu at once and does not trigger the button's own
        // action. It is the chosen entry's action that brings the editor up and does the work.
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    };
    // An empty name in these lists stands for a separator.
    for (const char* name : {"New", "Open", "Save", "SaveAs", "SaveExcel", "", "Preview", "SbPrint", "", "Cut", "Copy",
                             "Paste", "Delete", "SelectAll", "", "InsertPageBreak", "Undo", "Redo", "", "AlignLeft",
                             "AlignCenter", "AlignRight", "AlignJustify", "", "SbFind", "Replace"}) {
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
        // UpdateFormatButtons also changes this box, and that emits the same signal. Without the
        // guard, merely moving the caret would write a font family into the text.
        if (updatingButtons_) return;
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        ApplyCharFormat(f);
        rve->setFocus();
    });
    // textActivated comes only from the user's choice or Enter, not from setEditText, so no guard
    // is needed here.
    connect(ComboSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        // The box is editable, so the text can be anything. Sizes above 0 and up to 400 are taken:
        // 10.5 is applied, while 0, 401 and letters are ignored without a message.
        if (!ok || size <= 0 || size > 400) return;
        // Only the size is set in the format, so text in several fonts is not described as having
        // one.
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
    // The filter lets Enter in either field start a search, see eventFilter.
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
    // The stretch gives this panel the rest of the line, since it carries whole sentences such as
    // the hint shown with the pages. The first two panels keep minimum widths so that short texts
    // do not make them jump.
    StatusBar->addWidget(panel2_, 1);
    // The gauge stands over panel 0, blue, with its percentage; hidden until a long write runs.
    Gauge = new QProgressBar(panel0_);
    Gauge->setTextVisible(true);
    Gauge->setRange(0, 100);
    Gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #1e5bd6; }"));
    Gauge->hide();
}

// Asks whether the sheets are shown within this window, not whether they are on the screen.
// Prepare calls this before the window itself is shown, when isVisible() would still be false.
bool TPrintForm::ShowsPages() const { return Sheets->isVisibleTo(this); }

// Switches from the pages to the editor, and does nothing when the editor is already there, so any
// method may call it first. The switch puts the caret at the start of the text.
void TPrintForm::EnsureEditor() {
    if (!ShowsPages()) return;
    {
        WaitCursor wait;
        // Building must precede BindEditor, which looks at TextPending() and would show the pages
        // again if the text were still unbuilt. The inner block ends the wait cursor before the
        // editor is bound.
        doc_->Text();  // built now
    }
    BindEditor();
    rve->setTextCursor(QTextCursor(&doc_->Text()));
    rve->setFocus();
}

// Brings the widgets in line with doc_: the pages while its text is pending, otherwise the editor.
// It is called again whenever the document or its state changes. Once bound_ is set, SetDocument
// rebinds at once instead of leaving it to Prepare.
void TPrintForm::BindEditor() {
    bound_ = true;
    if (doc_->TextPending()) {
        // The pages stand for the text until it is edited: neither built nor laid out for the editor meanwhile.
        rve->hide();
        // Nothing in this branch may call doc_->Text(), since that would build the text the pages
        // are there to put off. The ruler goes too, as it works on the editor's paragraph.
        Ruler->hide();
        Sheets->SetPages(doc_->PendingPages(), doc_->page);
        Sheets->show();
        panel2_->setText(QStringLiteral("Страницы документа; для правки — двойной щелчок или ввод текста"));
        return;
    }
    if (ShowsPages()) {
        // The sheets hold only a plain pointer to the document's pages, so it is cleared when they
        // are put away.
        Sheets->SetPages(nullptr, doc_->page);
        Sheets->hide();
        panel2_->clear();
        rve->show();
        Ruler->show();
    }
    if (rve->document() != &doc_->Text()) rve->setDocument(&doc_->Text());
    // The width comes from the page set-up in millimetres and is turned into pixels, so lines wrap
    // as on the page. It has to be set again when the paper, its orientation or the margins
    // change.
    static_cast<PageTextEdit*>(rve)->SetSheetWidth(qRound(BodyWidthMm(doc_->page) / kMmPerPixel));
    // The button's state outlives the document, so it is applied again to the one now bound.
    SetShowSpecial(Action("ShowSpecial")->isChecked());
}

// Takes over the document; null is ignored and the present one stays. The page fields are copied
// into the window's own fields because Prepare writes those back to the page, and without the copy
// it would overwrite the document's set-up. A caller that wants other values must therefore set
// them after this call.
void TPrintForm::SetDocument(std::unique_ptr<Document> document) {
    if (!document) return;
    // The editor lets go of the old text before the assignment below destroys it. Given nullptr,
    // QTextEdit falls back to an empty document of its own.
    if (bound_) rve->setDocument(nullptr);
    doc_ = std::move(document);
    PageOrientation = doc_->page.landscape ? 1 : 0;
    PageNumbering = doc_->page.pageNumbering;
    PageNumberPrefix = doc_->page.pageNumberPrefix;
    if (bound_) BindEditor();
    // A document can turn read-only on, but one without the mark does not turn it off.
    if (doc_->page.readOnly) SetReadOnly(true);
}

// ---------------------------------------------------------------- entries

void TPrintForm::ExecuteOt(const QString& callerName, QTextEdit* callerEditor) {
    // Set before Prepare, which may replace it with the path of the file it loads, or clear it
    // when that file cannot be read.
    currentFile_ = FileToSaveBack;
    callerName_ = callerName;
    callerEditor_ = callerEditor;
    // Caller mode rests on the editor alone: a caller's name without an editor does not switch it
    // on.
    callerMode_ = callerEditor != nullptr;
    Prepare();
    ShowInMain();
}

void TPrintForm::Execute(const TArrInfoColumn& columns) {
    columns_ = columns;
    Prepare();
    ShowInMain();
}

// Gets the window ready in a fixed order: load the file, settle the page set-up, bind the widgets,
// then reset caret and marks. Binding comes after the set-up because the sheet width is worked out
// from it.
void TPrintForm::Prepare() {
    Gauge->hide();
    Action("ReadOnly")->setChecked(rve->isReadOnly());
    if (!FileToOpen.isEmpty() && QFileInfo::exists(FileToOpen)) {
        // The extension is compared in upper case, so report.rtf and REPORT.RTF both load. With
        // another extension, or a file that does not exist, the document already in the window is
        // kept.
        const QString ext = QFileInfo(FileToOpen).suffix().toUpper();
        if (ext == QLatin1String("RTF") || ext == QLatin1String("RVF")) {
            const QString path = QFileInfo(FileToOpen).absoluteFilePath();
            // Emptied first so that the file replaces the old contents. From here on the earlier
            // document is gone, even if the load fails.
            doc_->Clear();
            const LoadResult r = LoadDocumentFile(path, *doc_);
            if (r.ok) {
                currentFile_ = path;
            } else {
                // A file that cannot be read (an old-format document) is never written over by this window.
                ShowError(rve, r.error);
                // Absolute paths are compared because the same file may be given once relative and
                // once in full: with /work as the current folder, a.rtf and /work/a.rtf match.
                // Both save targets are checked, as either could lead back to the unread file.
                if (QFileInfo(currentFile_).absoluteFilePath() == path) currentFile_.clear();
                if (QFileInfo(FileToSaveBack).absoluteFilePath() == path) FileToSaveBack.clear();
            }
        }
    }
    // Written after the load, so the window's fields win over the set-up that came with the file.
    // Only the value 1 means landscape; any other number gives portrait.
    doc_->page.landscape = PageOrientation == 1;
    doc_->page.pageNumbering = PageNumbering;
    doc_->page.pageNumberPrefix = PageNumberPrefix;
    BindEditor();
    if (ShowsPages()) {
        // With the pages shown, the caret and the modified flag are left alone: both need Text(),
        // which would build the text.
        Sheets->setFocus();
    } else {
        static_cast<PageTextEdit*>(rve)->SetSheetWidth(qRound(BodyWidthMm(doc_->page) / kMmPerPixel));
        rve->setFocus();
        QTextCursor start(&doc_->Text());
        rve->setTextCursor(start);
        // Loading and binding do not count as the user's changes, so the flag is reset once they
        // are done.
        doc_->Text().setModified(false);
    }
    // Cleared last, because textChanged may have put the changed mark there while the text was
    // being bound.
    panel1_->clear();
    UpdateCaretPanel();
    UpdateFormatButtons();
}

void TPrintForm::closeEvent(QCloseEvent* event) {
    // The questions have been answered and the work done on the first pass, so a further close
    // event during or after it goes straight through.
    if (closing_) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    // The question appears only when SaveBack fails. Yes closes the window without the file being
    // written; No keeps it open with the text intact.
    if (!SaveBack() && !AskYesNo(rve, QStringLiteral("Документ не записан в файл \"%1\". Закрыть окно?")
                                          .arg(FileToSaveBack))) {
        event->ignore();
        return;
    }
    // Set only after every question has been passed, so a refused close can be tried again with
    // all its checks.
    closing_ = true;
    // Only this window's previews close with it.
    for (const QPointer<TPreviewForm>& p : previews_)
        if (p) p->CloseWindow();
    CopyBack();
    // With this path empty, a later Prepare skips its load step.
    FileToOpen.clear();
    FileToSaveBack.clear();
    event->accept();
}

bool TPrintForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == EditFind || watched == EditReplace) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return on the main keys and Enter on the number pad have different key codes, so both
        // are tested. In the replace field, too, Enter finds the next match and replaces nothing.
        // Returning true keeps the key from the field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FindNext();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- feedback

void TPrintForm::UpdateCaretPanel() {
    const QTextCursor c = rve->textCursor();
    // Shows paragraph and character counted from 1, while Qt counts both from 0: block 2, position
    // 4 appears as 3 : 5. The first number counts paragraphs, so a long one wrapped over several
    // lines stays one number.
    panel0_->setText(QStringLiteral("%1 : %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

// A panel number other than 0, 1 or 2 gives an empty string.
QString TPrintForm::StatusPanelText(int panel) const {
    switch (panel) {
    case 0: return panel0_->text();
    case 1: return panel1_->text();
    case 2: return panel2_->text();
    }
    return {};
}

void TPrintForm::UpdateFormatButtons() {
    // Marks the changes below as the window's own, so the font box's handler ignores them. The
    // flag is a plain switch, not a counter, and has to be cleared on every way out: a return
    // added in between would leave the font box without effect.
    updatingButtons_ = true;
    const QTextCursor c = rve->textCursor();
    const QTextCharFormat f = rve->currentCharFormat();
    // Weights from DemiBold up count as bold, so text that is heavier than normal without being
    // exactly QFont::Bold also checks the button.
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
    // Left is what remains when none of the others is set, so a paragraph with no alignment of its
    // own still shows one checked button.
    Action("AlignLeft")->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList* list = c.currentList();
    // Zero stands for no list; Qt's real list styles are negative numbers, so it cannot be
    // mistaken for one.
    const int style = list ? list->format().style() : 0;
    Action("Bullets")->setChecked(list && (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                                           style == QTextListFormat::ListSquare));
    // Any list that is not one of the three bullet styles counts as numbered, so lettered and
    // Roman lists check this button as well.
    Action("Numbering")->setChecked(list && !Action("Bullets")->isChecked());
    const QFont font = f.font();
    ComboFont->setCurrentFont(font);
    // fontPointSize() gives 0 when the character format names no size, and the size then comes
    // from the resolved font.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : font.pointSizeF();
    ComboSize->setEditText(QString::number(size));
    updatingButtons_ = false;
}

// ---------------------------------------------------------------- what tests do

QString TPrintForm::EditorText() const {
    // Reading the text may swap the pages for the editor and build the text, which changes the
    // window although the method is const. The cast is there for that.
    const_cast<TPrintForm*>(this)->EnsureEditor();
    return rve->toPlainText();
}

QTextCursor TPrintForm::Caret() const {
    const_cast<TPrintForm*>(this)->EnsureEditor();
    return rve->textCursor();
}

void TPrintForm::SetCaret(const QTextCursor& cursor) {
    // Has to come first: the switch from the pages moves the caret to the start and would undo a
    // position set before it.
    EnsureEditor();
    rve->setTextCursor(cursor);
}

void TPrintForm::SetFindText(const QString& text) { EditFind->setText(text); }

void TPrintForm::SetReplaceText(const QString& text) { EditReplace->setText(text); }

bool TPrintForm::RulerAboveEditor() const {
    // QRect::bottom() is the last row inside the rectangle. A ruler over rows 0 to 23 with the
    // editor starting at row 24 gives 23 < 25, which holds. Before the window is shown isVisible()
    // is false, and so is the answer.
    return Ruler->isVisible() && Ruler->geometry().bottom() < rve->geometry().top() + 1;
}

// Clicks the ruler at a distance in millimetres from the left edge of the text, through real mouse
// events, so the ruler's own handlers decide what happens.
void TPrintForm::ClickRuler(double mm) {
    EnsureEditor();
    const QPoint textLeft = rve->viewport()->mapTo(Ruler->parentWidget(), QPoint(0, 0));
    // The text starts at the viewport's left edge plus the document's margin. With the viewport at
    // 100, a margin of 4 and 30 pixels for the distance, x is 134 in the window; the next line
    // takes off the ruler's own offset.
    const int x = textLeft.x() + int(doc_->Text().documentMargin()) + qRound(mm * ruler::kPixelsPerMm);
    const QPointF at(x - Ruler->x(), Ruler->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Ruler->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Ruler, &press);
    // On release the button that changed is still the left one, but no button is held any more, so
    // the state is empty. sendEvent delivers at once and does not take ownership, so both events
    // can live on the stack.
    QMouseEvent release(QEvent::MouseButtonRelease, at, Ruler->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(Ruler, &release);
}

// ---------------------------------------------------------------- opening from other libraries

TPrintForm* OpenDocumentWindow(const QString& caption, std::unique_ptr<richdoc::Document> document, bool readOnly) {
    // The document is handed over before ExecuteOt, so it is bound just once, in Prepare. A null
    // document leaves the window with its empty one, and an empty caption keeps the default title.
    auto* window = new TPrintForm();
    if (!caption.isEmpty()) window->setWindowTitle(caption);
    if (document) window->SetDocument(std::move(document));
    if (readOnly) window->SetReadOnly(true);
    window->ExecuteOt(QString(), nullptr);
    return window;
}

void RegisterReportWindows(WindowFactory& factory) {
    factory.Register(QLatin1String(winname::kDocument), [](const QVariantMap& args) {
        auto document = std::make_unique<richdoc::Document>();
        // A missing argument yields an empty byte array, and the window then opens with an empty
        // document, or with the file named in FileToOpen.
        const QByteArray bytes = args.value(QStringLiteral("Document")).toByteArray();
        if (!bytes.isEmpty()) {
            // The load is tried before a window is made, so a failure shows the error, returns
            // false and leaves no half-filled window behind.
            const richdoc::LoadResult r = richdoc::LoadDocument(bytes, *document);
            if (!r.ok) {
                ShowError(nullptr, r.error);
                return false;
            }
        }
        auto* window = new TPrintForm();
        const QString caption = args.value(QStringLiteral("Caption")).toString();
        if (!caption.isEmpty()) window->setWindowTitle(caption);
        // Comes before the page arguments below, since SetDocument fills the same fields from the
        // document and would overwrite them.
        window->SetDocument(std::move(document));
        window->FileToOpen = args.value(QStringLiteral("FileToOpen")).toString();
        window->FileToSaveBack = args.value(QStringLiteral("FileToSaveBack")).toString();
        // Each page argument is applied only when it is present. A missing one would read as 0,
        // false or an empty string and wipe out what SetDocument took from the document.
        if (args.contains(QStringLiteral("PageOrientation")))
            window->PageOrientation = args.value(QStringLiteral("PageOrientation")).toInt();
        if (args.contains(QStringLiteral("PageNumbering")))
            window->PageNumbering = args.value(QStringLiteral("PageNumbering")).toBool();
        if (args.contains(QStringLiteral("PageNumberPrefix")))
            window->PageNumberPrefix = args.value(QStringLiteral("PageNumberPrefix")).toString();
        // This can only add the restriction: a document that is itself marked read-only stays so
        // even if the argument is false or missing.
        if (args.value(QStringLiteral("ReadOnly")).toBool()) window->SetReadOnly(true);
        window->ExecuteOt(QString(), nullptr);
        return true;
    });
}

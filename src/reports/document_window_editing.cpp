// The document window's editing commands (character and paragraph formats, lists, indents, case, page breaks,
// pictures, files, hyperlinks, symbols, tables) and its find bar.
#include "reports/document_window.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "platform/richdoc/container.h"
#include "reports/document_dialogs.h"
#include "reports/document_edit_model.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

using namespace richdoc;
using namespace docwindow;

namespace {

constexpr int kIndentMax = 200;  // pixels of the largest paragraph indent

// The fragments of the text between two positions, as (start, end, format) runs.
struct Run {
    // Both are positions in the whole document, not within a paragraph, and end is exclusive.
    int start, end;
    QTextCharFormat format;
};
// Each fragment is clipped to the range: for 15 to 30, a fragment covering 10 to 20 gives the run
// 15 to 20. The result is a snapshot, so a caller can change the text's formats while walking it.
// Paragraph separators and empty paragraphs belong to no fragment and give no run.
QList<Run> RunsBetween(const QTextDocument& doc, int start, int end) {
    QList<Run> runs;
    for (QTextBlock b = doc.findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = qMax(start, f.position()), e = qMin(end, f.position() + f.length());
            // Drops fragments wholly outside the range, including those of a paragraph that begins
            // exactly at the end position, which the loop still visits.
            if (s < e) runs.append({s, e, f.charFormat()});
        }
    return runs;
}

}  // namespace

// ---------------------------------------------------------------- editing

void TPrintForm::SetReadOnly(bool readOnly) {
    rve->setReadOnly(readOnly);
    Action("ReadOnly")->setChecked(readOnly);
    // Must follow setReadOnly, which sets the interaction flags itself and would leave a read-only
    // text without selection by keyboard.
    rve->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                          : Qt::TextEditorInteraction);
}

bool TPrintForm::IsReadOnly() const { return rve->isReadOnly(); }

// Changes only how the text is drawn, not its content. The other flags of the option are kept.
void TPrintForm::SetShowSpecial(bool on) {
    QTextOption option = doc_->Text().defaultTextOption();
    const auto flags = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    option.setFlags(on ? option.flags() | flags : option.flags() & ~flags);
    doc_->Text().setDefaultTextOption(option);
}

void TPrintForm::ApplyCharFormat(const QTextCharFormat& change) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    if (!c.hasSelection()) {
        // No selection: the format of what is typed next, with its style number.
        QTextCharFormat f = rve->currentCharFormat();
        f.merge(change);
        // The style is looked up after the merge, so the number describes the new look and not the
        // one before the change.
        f.setProperty(TextStyleNo, doc_->FindOrAddStyle(TextStyle::FromFormat(f)));
        rve->setCurrentCharFormat(f);
        return;
    }
    // The merge and the style numbers set below become a single undo step.
    c.beginEditBlock();
    // Has to come before the runs are collected, because their style numbers are derived from the
    // formats as changed here.
    c.mergeCharFormat(change);
    // Every run keeps a style number of the style sheet that matches its new look (added when missing), so the
    // writers and the page line see the same styles as the editor.
    for (const Run& run : RunsBetween(doc_->Text(), c.selectionStart(), c.selectionEnd())) {
        if (run.format.isImageFormat()) continue;
        const int no = doc_->FindOrAddStyle(TextStyle::FromFormat(run.format));
        // A missing property reads as 0, so without the hasProperty test a run with no number
        // would pass as already having style 0.
        if (run.format.intProperty(TextStyleNo) == no && run.format.hasProperty(TextStyleNo)) continue;
        // A separate cursor leaves the selection of c alone. Only the number is merged, so the
        // run's other properties stay, and since no text is inserted or removed, the positions of
        // the remaining runs stay valid.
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

// Calls change once for each paragraph the selection touches, or for the caret's paragraph when
// nothing is selected. The function gets that paragraph's own format, so whatever it leaves alone
// stays different from paragraph to paragraph. All the changes form one undo step.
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
        // The paragraph holding the end position is the last one changed. With paragraphs at 0 to
        // 9 and 10 to 19, a selection from 3 to 10 changes both.
        if (b.contains(end)) break;
    }
    c.endEditBlock();
}

void TPrintForm::ToggleList(int style) {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    c.beginEditBlock();
    // The list at the caret decides for the whole selection: if it already has this style, the
    // selected paragraphs leave their lists, otherwise they all go into a new one, even when they
    // were in a list of another style.
    QTextList* list = c.currentList();
    if (list && list->format().style() == style) {
        // Switching the list off: the paragraphs leave it and keep their indent.
        const int start = c.selectionStart(), end = c.selectionEnd();
        for (QTextBlock b = doc_->Text().findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
            if (QTextList* l = b.textList()) l->remove(b);
            QTextCursor k(b);
            // Read only after the paragraph has left its list: a format fetched earlier still
            // carries the list membership, and setting it would put the paragraph back.
            QTextBlockFormat f = b.blockFormat();
            // Leaving a list adds the list's indent to the paragraph, so the indent level is reset
            // to 0 here. The left margin that ChangeIndent sets is a different property and stays.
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
        // Stays within 0 and kIndentMax: a margin of 190 changed by 20 stops at 200, and one of 10
        // changed by -20 stops at 0.
        f.setLeftMargin(qBound(0.0, f.leftMargin() + delta, double(kIndentMax)));
    });
}

void TPrintForm::ChangeFontSize(int delta) {
    const QTextCharFormat current = rve->currentCharFormat();
    // A format without a point size of its own falls back to its font's. That is not positive for
    // a font sized in pixels, and then 10 is taken.
    double size = current.fontPointSize() > 0 ? current.fontPointSize() : current.font().pointSizeF();
    if (size <= 0) size = 10;
    QTextCharFormat f;
    // One size is worked out from the format at the caret and given to the whole selection, so
    // parts of different sizes end up equal.
    f.setFontPointSize(qBound(1.0, size + delta, 400.0));
    ApplyCharFormat(f);
}

void TPrintForm::ChangeCase() {
    if (rve->isReadOnly()) return;
    QTextCursor c = rve->textCursor();
    // Without a selection the word at the caret is changed; if there is none, nothing happens.
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    if (!c.hasSelection()) return;
    const QString text = c.selectedText();
    // Only a text wholly in capitals goes to lower case: "Abc" becomes "ABC", and the next call
    // makes it "abc". The second test excludes text without letters, such as "123", which equals
    // both its forms.
    const bool toLower = text == text.toUpper() && text != text.toLower();
    c.beginEditBlock();
    // Run by run, so every part keeps its own format.
    for (const Run& run : RunsBetween(doc_->Text(), c.selectionStart(), c.selectionEnd())) {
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
    // At the start of a paragraph the break is put on that paragraph. Elsewhere the paragraph is
    // split and the part after the caret starts the new page with the same paragraph format. The
    // document's first paragraph is always split, since a break before it would have nothing ahead
    // of it.
    if (c.atBlockStart() && c.block().position() > 0) {
        c.setBlockFormat(f);
    } else {
        c.insertBlock(f);
    }
    c.endEditBlock();
    rve->setTextCursor(c);
}

void TPrintForm::RemovePageBreak() {
    // Clears the break from the paragraphs that carry it, so the caret must be in the one after
    // the break. A paragraph split by InsertPageBreak is not joined again.
    ApplyBlockFormat([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_Auto); });
}

void TPrintForm::InsertPicture() {
    if (rve->isReadOnly()) return;
    const QString path = ChooseFileToOpen(FileDialogKind::OpenPicture, QStringLiteral("Вставить рисунок"),
                                          QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif);;Все файлы (*)"));
    if (path.isEmpty()) return;
    const QImage image(path);
    // The image is null both when the file can't be read and when its format isn't recognised; the
    // document is still unchanged at this point.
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
    // Loaded into a document of its own first, so a failed load leaves the open one as it was.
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
    // The dialog is injected from outside, and calling an empty std::function would throw, so
    // without one the command does nothing.
    if (rve->isReadOnly() || !AskHyperlink) return;
    QTextCursor c = rve->textCursor();
    QString text = c.selectedText();
    QString address = docedit::HyperlinkAt(c);
    // Both strings go in as the dialog's starting values and come back as the user left them.
    if (!AskHyperlink(text, address)) return;
    if (!docedit::InsertHyperlink(c, text, address)) {
        ShowError(rve, QStringLiteral("Адрес гиперссылки не указан или содержит пробелы"));
        return;
    }
    // The cursor is a copy of the editor's, so the caret moves only when it is set back.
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
    // The size offered to the chooser, which overwrites it with the user's choice.
    int rows = 2, columns = 3;
    if (!ChooseTableSize || !ChooseTableSize(rows, columns) || rows < 1 || columns < 1) return;
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setBorderCollapse(true);
    f.setCellPadding(2);
    f.setCellSpacing(0);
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
    int firstRow = 0, rowCount = 0, firstCol = 0, colCount = 0;
    // True when the selection spans several cells. Otherwise the commands below work on the one
    // cell with the caret, as a block of one row and one column.
    if (c.hasComplexSelection()) {
        c.selectedTableCells(&firstRow, &rowCount, &firstCol, &colCount);
    } else {
        const QTextTableCell cell = t->cellAt(c);
        firstRow = cell.row();
        firstCol = cell.column();
        rowCount = colCount = 1;
    }
    // New rows and columns go beside the whole selected block. With rows 1 and 2 selected,
    // firstRow is 1 and rowCount is 2, so "above" inserts at 1 and "below" at 3; an index just
    // past the last row appends.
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
        // Undoes a merge by giving the cell a span of one row and one column; a cell that was
        // never merged stays as it is.
        t->splitCell(cell.row(), cell.column(), 1, 1);
    } else if (name == "DeleteTable") {
        QTextCursor whole = t->firstCursorPosition();
        // The range reaches one position past the cells on both sides to take in the characters
        // that mark the table's start and end. Removing only what lies between them would clear
        // the text and leave the table.
        whole.setPosition(t->firstPosition() - 1);
        whole.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
    }
}

// ---------------------------------------------------------------- find and replace

void TPrintForm::ShowFindBar(bool withReplace) {
    FindBar->show();
    EditReplace->setVisible(withReplace);
    // The labels and buttons are found by object name and used without a null check, so these
    // names must match the ones given when the find bar is built.
    FindBar->findChild<QLabel*>(QStringLiteral("LabelReplace"))->setVisible(withReplace);
    FindBar->findChild<QPushButton*>(QStringLiteral("BtnReplace"))->setVisible(withReplace);
    FindBar->findChild<QPushButton*>(QStringLiteral("BtnReplaceAll"))->setVisible(withReplace);
    const QString selected = rve->textCursor().selectedText();
    // A selection across paragraphs is not taken over, because the search field holds a single
    // line; the previous search text then stays.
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
    // The search starts after the current selection, so repeated calls move on from the occurrence
    // found last.
    QTextCursor found = doc_->Text().find(what, rve->textCursor(), flags);
    if (found.isNull()) found = doc_->Text().find(what, QTextCursor(&doc_->Text()), flags);  // from the start
    if (found.isNull()) {
        ShowInfo(rve, QStringLiteral("Строка \"%1\" не найдена").arg(what));
        return false;
    }
    // Selecting the occurrence is also what lets ReplaceCurrent replace it on its next call.
    rve->setTextCursor(found);
    return true;
}

bool TPrintForm::ReplaceCurrent() {
    if (rve->isReadOnly()) return false;
    QTextCursor c = rve->textCursor();
    const Qt::CaseSensitivity cs = CheckCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection is the searched text, so a first call with the caret
    // elsewhere just finds an occurrence. The result tells whether a further one was found, not
    // whether anything was replaced.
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
    // Used only to group the replacements into one undo step.
    QTextCursor edit(&doc_->Text());
    edit.beginEditBlock();
    QTextCursor found = doc_->Text().find(EditFind->text(), QTextCursor(&doc_->Text()), flags);
    while (!found.isNull()) {
        found.insertText(EditReplace->text());
        ++count;
        // After insertText the cursor stands behind the new text, so replacements are not searched
        // again: replacing "a" by "aa" in "aa" gives "aaaa" with a count of 2 and ends. The search
        // covers the document once from its start, wherever the caret is.
        found = doc_->Text().find(EditFind->text(), found, flags);
    }
    edit.endEditBlock();
    panel2_->setText(QStringLiteral("Заменено: %1").arg(count));
    return count;
}

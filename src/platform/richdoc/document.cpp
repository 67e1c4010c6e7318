/*
 * Builds, copies and edits rich text held in a QTextDocument, with numbered styles and page
 * settings beside it. Text may be pending: a stored fill function runs at the first Text() call,
 * and most building helpers reach the text that way, while copying, taking over and clearing work
 * on the raw text so that nothing is built early. The Add helpers append at the end and share a
 * flag saying whether the last empty paragraph may be used up. Table settings are stored as format
 * properties first and turned into what Qt draws by ApplyTableLook. Marker search, replacement and
 * document insertion work through cursors.
 */
#include "platform/richdoc/document.h"

#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/pictures.h"

#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>

namespace richdoc {

// Red sits in the low byte, so 0x000080FF gives red 255, green 128, blue 0. A top byte of 0x80
// marks a system colour whose index is in the low byte: 0x80000005 is white. This test has to come
// before the one for other non-zero top bytes, which would turn system colours into "no colour".
QColor FromColorValue(quint32 value) {
    if (value == kNoColor) return QColor();
    if ((value & 0xFF000000u) == 0x80000000u) {
        // System colours: the window background and the face of buttons are light, the rest is text.
        switch (value & 0xFF) {
        case 5: return QColor(Qt::white);   // window
        case 15: return QColor(0xF0, 0xF0, 0xF0);  // button face
        default: return QColor(Qt::black);
        }
    }
    if (value & 0xFF000000u) return QColor();  // "default" and other special values
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The result has a zero top byte for a valid colour, so it reads back through the plain RGB branch
// of FromColorValue. Transparency is dropped, and a system colour does not keep its index:
// 0x80000005 becomes white and is written as 0x00FFFFFF.
quint32 ToColorValue(const QColor& color) {
    if (!color.isValid()) return kNoColor;
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// ---------------------------------------------------------------- styles

QTextCharFormat TextStyle::ToFormat(int styleNo) const {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{fontName});
    // A size of zero or less falls back to 10 points, the same default a new TextStyle has.
    f.setFontPointSize(size > 0 ? size : 10);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    f.setFontStrikeOut(strikeOut);
    f.setForeground(color.isValid() ? color : QColor(Qt::black));
    // No background is written when the colour is invalid, so FromFormat reads it back as invalid
    // and the two looks still compare equal.
    if (background.isValid()) f.setBackground(background);
    // A negative number leaves the property out, for formats that belong to no style, such as the
    // one the constructor takes its default font from.
    if (styleNo >= 0) f.setProperty(TextStyleNo, styleNo);
    return f;
}

// Whatever the format does not state keeps the TextStyle default, so text without a font family or
// point size reads as Arial 10. Sizes are rounded to whole points (10.5 gives 11) and weights from
// DemiBold up count as bold. The standard mark stays true, which does not matter to SameLook.
TextStyle TextStyle::FromFormat(const QTextCharFormat& f) {
    TextStyle s;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) s.fontName = families.first();
    if (f.fontPointSize() > 0) s.size = qRound(f.fontPointSize());
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strikeOut = f.fontStrikeOut();
    s.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(Qt::black);
    if (f.background().style() != Qt::NoBrush) s.background = f.background().color();
    return s;
}

// Font names are compared without case, so "arial" and "Arial" are one style and FindOrAddStyle
// does not add a second. Two invalid backgrounds count as equal.
bool TextStyle::SameLook(const TextStyle& o) const {
    return fontName.compare(o.fontName, Qt::CaseInsensitive) == 0 && size == o.size && color == o.color &&
           background == o.background && bold == o.bold && italic == o.italic && underline == o.underline &&
           strikeOut == o.strikeOut;
}

QTextBlockFormat ParaStyle::ToFormat(int paraNo) const {
    QTextBlockFormat f;
    f.setAlignment(alignment);
    f.setLeftMargin(leftIndent);
    if (background.isValid()) f.setBackground(background);
    // As with text styles, the number travels with the paragraph as a property, and a negative one
    // is left out.
    if (paraNo >= 0) f.setProperty(ParaStyleNo, paraNo);
    return f;
}

// Page 2 of 5 with the prefix "A" gives "A Лист 2 из 5 ". The trailing blank is part of the line
// with or without a prefix.
QString PageSetup::PageLine(int pageNo, int count) const {
    QString line = QStringLiteral("Лист %1 из %2 ").arg(pageNo).arg(count);
    return pageNumberPrefix.isEmpty() ? line : pageNumberPrefix + QLatin1Char(' ') + line;
}

// ---------------------------------------------------------------- document

namespace {

// The standard sheet: 0 body, 1 title, 2 totals, 3 bold, 10 the page line, 11 and 12 table values.
QMap<int, TextStyle> StandardTextStyles() {
    QMap<int, TextStyle> m;
    // Every number from 0 to 12 gets an entry, so the first style that FindOrAddStyle adds to an
    // untouched sheet is number 13.
    for (int i = 0; i <= 12; ++i) m[i] = TextStyle{};
    m[1].size = 12;
    m[1].bold = true;
    m[2].bold = true;
    m[3].bold = true;
    m[4].italic = true;
    m[5].underline = true;
    m[6].size = 9;
    m[7].size = 9;
    m[7].bold = true;
    m[8].size = 8;
    m[9].size = 14;
    m[9].bold = true;
    m[10].size = 8;
    m[12].bold = true;
    return m;
}

QMap<int, ParaStyle> StandardParaStyles() {
    QMap<int, ParaStyle> m;
    m[0].alignment = Qt::AlignLeft;
    m[1].alignment = Qt::AlignHCenter;
    m[2].alignment = Qt::AlignRight;
    m[3].alignment = Qt::AlignJustify;
    return m;
}

// Walks the frame tree depth first. A table is appended before its own frame is entered, which
// puts an outer table ahead of the tables in its cells; frames that are no tables are entered too,
// so tables inside them are found.
void CollectTables(QTextFrame* frame, QList<QTextTable*>& out) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child)) out.append(table);
            CollectTables(child, out);
        }
    }
}

}  // namespace

// The parent of a document's text. A picture the text names and the document does not hold is looked up in the
// text's parent, which gives an empty picture: Qt would otherwise load it from a file of that name or decode it
// from a data address, outside any read's budget (a name of "/dev/zero" is read to no end). A parent that is a
// text document also keeps Qt from trying files after it. (Bytes would do as well, but Qt tries every image
// format on them, and a report asks for names it does not hold at every insert of a picture.)
class PictureGuard : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QImage(); }
};

Document::~Document() = default;

Document::Document() : textStyles(StandardTextStyles()), paraStyles(StandardParaStyles()) {
    pictureGuard_ = std::make_unique<PictureGuard>();
    // The guard must exist first because it becomes the parent of the text. Members are destroyed
    // in reverse order of declaration, so the text goes first and leaves its parent's child list;
    // with the order swapped the guard would delete the text and the unique_ptr would delete it
    // again.
    text_ = std::make_unique<QTextDocument>(pictureGuard_.get());
    text_->setUndoRedoEnabled(false);
    // Text without a format of its own is shown in the font of style 0. Later changes to
    // textStyles do not reach this default font.
    text_->setDefaultFont(Style(0).ToFormat(-1).font());
    InstallCodePainterOnLayout(*text_);
}

// Nothing is built here. A non-empty fill_ is itself the sign that the text is pending, and Text()
// and PendingPages() both test it.
void Document::SetPendingText(std::shared_ptr<const DirectPages> pages, std::function<void(Document&)> fill) {
    pendingPages_ = std::move(pages);
    fill_ = std::move(fill);
}

void Document::FillPending() {
    // Taken first: the fill builds through Text() and the building helpers.
    const std::function<void(Document&)> fill = std::move(fill_);
    // A moved-from std::function is not guaranteed to be empty, so it is reset by hand. If it
    // stayed set, the Text() calls made by the fill would come back into FillPending.
    fill_ = nullptr;
    // With fill_ empty PendingPages() already gives nullptr, so IsEmpty() looks at the real text
    // while the fill builds. The pages are released here, and a fill that wants to go on using
    // them needs its own share.
    pendingPages_.reset();
    fill(*this);
    text_->setModified(false);  // the document as it was made
}

// The pending fill is dropped before the text is touched, and text_ is used directly, so clearing
// a pending document does not build it first. The one empty paragraph left is marked free for the
// next AddParagraph.
void Document::Clear() {
    fill_ = nullptr;
    pendingPages_.reset();
    text_->clear();
    freeEnd_ = true;
}

// Moves the pending state and swaps the texts, so no text is copied and a pending one stays
// pending. Pointers to the other's tables or cursors into its text now refer to this document.
void Document::TakeFrom(Document& other) {
    fill_ = std::exchange(other.fill_, nullptr);
    pendingPages_ = std::move(other.pendingPages_);
    // The text goes with its parent; the other keeps this document's former text, emptied.
    std::swap(text_, other.text_);
    // The guards are swapped together with the texts, which keeps each text beside the guard that
    // is its parent. Swapping one alone would leave a text owned by a guard in the other document,
    // and it would be deleted with that document.
    std::swap(pictureGuard_, other.pictureGuard_);
    // The picture counter and the free-paragraph flag describe the text, so they move with it.
    nextPicture_ = other.nextPicture_;
    freeEnd_ = other.freeEnd_;
    textStyles = other.textStyles;
    paraStyles = other.paraStyles;
    page = other.page;
    // Empties the text this document had before, which the other now holds, and resets the other's
    // pending state and flag.
    other.Clear();
}

void Document::CopyFrom(const Document& other) {
    // A text still to be built is copied as such (what it is built from is shared); each copy builds its own.
    fill_ = other.fill_;
    pendingPages_ = other.pendingPages_;
    // Uses text_ and not Text(), since Text() would build the other's pending text. The clone gets
    // this document's guard as parent, and the text held before is deleted by the reset, so
    // cursors and table pointers into it become invalid.
    text_.reset(other.text_->clone(pictureGuard_.get()));
    // The clone is a new QTextDocument, so the set-up made in the constructor is repeated for it.
    text_->setUndoRedoEnabled(false);
    InstallCodePainterOnLayout(*text_);
    // Image formats refer to their pictures by name, so the pictures are added under unchanged
    // names.
    const auto pictures = PictureResources(*other.text_);
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        text_->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    textStyles = other.textStyles;
    paraStyles = other.paraStyles;
    page = other.page;
}

// An unknown number gives the lowest-numbered style, which is style 0 as long as the sheet has it,
// and an empty sheet gives a default TextStyle. The reference points into textStyles, so do not
// hold it across a change of the sheet.
const TextStyle& Document::Style(int styleNo) const {
    auto it = textStyles.find(styleNo);
    if (it != textStyles.end()) return *it;
    static const TextStyle fallback;
    return textStyles.isEmpty() ? fallback : textStyles.first();
}

// The requested number is stored even when the sheet lacks it and the look comes from the
// fallback. StyleNoAt ignores such a number because it is not in the sheet.
QTextCharFormat Document::CharFormat(int styleNo) const {
    return Style(styleNo).ToFormat(styleNo);
}

// Unlike Style, an unknown paragraph number gives a plain left-aligned ParaStyle and not the first
// one in the sheet; the number is stored all the same.
QTextBlockFormat Document::BlockFormat(int paraNo) const {
    auto it = paraStyles.find(paraNo);
    return (it != paraStyles.end() ? *it : ParaStyle{}).ToFormat(paraNo);
}

// The search goes by look in number order, so the lowest matching number is returned. A new style
// takes the number after the highest one, which leaves the existing numbers, stored in the text as
// properties, valid.
int Document::FindOrAddStyle(const TextStyle& style) {
    for (auto it = textStyles.begin(); it != textStyles.end(); ++it)
        if (it->SameLook(style)) return it.key();
    const int no = textStyles.isEmpty() ? 0 : textStyles.lastKey() + 1;
    TextStyle added = style;
    added.standard = false;
    textStyles.insert(no, added);
    return no;
}

// The stored number is trusted only while its style still looks like the text, because
// reformatting can leave the property behind. Text of style 3 made non-bold matches style 0 in the
// standard sheet. The stored number is still needed: styles 2, 3 and 12 look alike there, and a
// search by look alone would give 2 for all of them.
int Document::StyleNoAt(const QTextCursor& cursor) const {
    // Qt gives a cursor the format of the character before it, so callers asking about a character
    // place the cursor just after it.
    const QTextCharFormat f = cursor.charFormat();
    const TextStyle look = TextStyle::FromFormat(f);
    if (f.hasProperty(TextStyleNo)) {
        const int no = f.property(TextStyleNo).toInt();
        if (textStyles.contains(no) && textStyles[no].SameLook(look)) return no;
    }
    for (auto it = textStyles.begin(); it != textStyles.end(); ++it)
        if (it->SameLook(look)) return it.key();
    return -1;
}

QTextCursor Document::End() const {
    // Text() builds a pending text first. The cast is needed because a QTextCursor takes a
    // non-const document.
    QTextCursor c(&const_cast<QTextDocument&>(Text()));
    c.movePosition(QTextCursor::End);
    return c;
}

bool Document::IsEmpty() const {
    if (PendingPages()) return false;  // a text that has pages to stand for it
    // An empty QTextDocument still counts one character, the end of its single paragraph. A
    // picture held as a resource makes the document non-empty even if no text refers to it.
    return Text().characterCount() <= 1 && Tables().isEmpty() && PictureResources(Text()).isEmpty();
}

void Document::AddParagraph(const QString& text, int styleNo, int paraNo) {
    QTextCursor c = End();
    QTextBlockFormat bf = BlockFormat(paraNo);
    // The free paragraph at the end (of an empty document, after a table or a page break) takes the text.
    const bool reuse = c.block().length() <= 1 && (freeEnd_ || IsEmpty());
    if (reuse) {
        // setBlockFormat replaces the whole format, so a page break put on the free paragraph by
        // AddPageBreak has to be carried over or it would be lost.
        if (c.block().blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto)
            bf.setPageBreakPolicy(c.block().blockFormat().pageBreakPolicy());
        c.setBlockFormat(bf);
        c.setBlockCharFormat(CharFormat(styleNo));
    } else {
        c.insertBlock(bf, CharFormat(styleNo));
    }
    AddText(text, styleNo);
    // Cleared even for an empty text, so a blank paragraph added on purpose after other content
    // stays: AddParagraph("") followed by AddParagraph("B") gives a blank paragraph and then B.
    freeEnd_ = false;
}

// Line breaks become paragraphs with the block format of the current one, so "a\r\nb" continues
// the last paragraph with a and puts b in a new one. An empty text splits into one empty line and
// adds nothing.
void Document::AddText(const QString& text, int styleNo) {
    QTextCursor c = End();
    const QTextCharFormat cf = CharFormat(styleNo);
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) c.insertBlock(c.blockFormat(), cf);
        c.insertText(lines[i], cf);
    }
}

// A page break is not a character but a property of the paragraph that starts the new page. In an
// empty document the existing paragraph gets it, since inserting another would leave a blank
// paragraph before the break.
void Document::AddPageBreak() {
    QTextCursor c = End();
    QTextBlockFormat bf = c.blockFormat();
    bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (IsEmpty()) {
        c.setBlockFormat(bf);
        return;
    }
    c.insertBlock(bf);
    freeEnd_ = true;
}

QTextTable* Document::AddTable(int rows, int cols) {
    QTextCursor c = End();
    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(QColor(Qt::gray));
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    // Counts below 1 are raised to 1, so there is at least one cell.
    QTextTable* table = c.insertTable(qMax(1, rows), qMax(1, cols), tf);
    const QTextCharFormat cf = CharFormat(0);
    for (int r = 0; r < table->rows(); ++r)
        for (int col = 0; col < table->columns(); ++col) {
            QTextCursor cc = table->cellAt(r, col).firstCursorPosition();
            // The cells are new and span nothing yet, so their format can be replaced outright;
            // AddCellText, which may meet cells already set up, has to merge.
            cc.setBlockCharFormat(cf);
            cc.setCharFormat(cf);
        }
    // Qt leaves an empty paragraph after a table at the end of the text, and the next AddParagraph
    // or AddPicture is to use it.
    freeEnd_ = true;
    return table;
}

QString Document::InsertPicture(QTextCursor& cursor, const QImage& image, int width, int height) {
    const QStringList used = PictureResources(Text()).keys();
    QString name;
    // The counter alone is not enough, since CopyFrom brings pictures in without moving it. A new
    // document that copied picture1.png and picture2.png skips both and uses picture3.png.
    do {
        name = QStringLiteral("picture%1.png").arg(nextPicture_++);
    } while (used.contains(name));
    // The picture is added before the text names it; a name the document does not hold would be
    // answered by the guard with an empty image.
    Text().addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(width > 0 ? width : image.width());
    f.setHeight(height > 0 ? height : image.height());
    cursor.insertImage(f);
    return name;
}

void Document::AddPicture(const QImage& image, int width, int height) {
    QTextCursor c = End();
    // The picture gets a paragraph of its own, and a new one is started unless the last is both
    // empty and free.
    if (c.block().length() > 1 || !freeEnd_) c.insertBlock();
    if (IsEmpty()) c.setBlockFormat(BlockFormat(0));
    InsertPicture(c, image, width, height);
    freeEnd_ = false;
}

QList<QTextTable*> Document::Tables() const {
    QList<QTextTable*> out;
    CollectTables(Text().rootFrame(), out);
    return out;
}

// ---------------------------------------------------------------- tables

void AddCellText(Document& doc, QTextTable* table, int row, int col, const QString& text, int styleNo,
                 int paraNo) {
    // The cell helpers ignore a null table and a position outside it, so callers need not check
    // the range first.
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    QTextCursor c = cell.lastCursorPosition();
    const QTextCharFormat cf = doc.CharFormat(styleNo);
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Paragraph style paraNo applies from the second line on; the first line keeps the format
        // of the paragraph it continues. SetCellParaStyle is the way to change that one.
        if (i > 0) c.insertBlock(doc.BlockFormat(paraNo), cf);
        // The character format of a cell's first block holds the cell's own format (spans, background,
        // padding): merge the style into it there instead of replacing it.
        if (c.block().length() <= 1) {
            if (c.block() == cell.firstCursorPosition().block()) c.mergeBlockCharFormat(cf);
            else c.setBlockCharFormat(cf);
        }
        c.insertText(lines[i], cf);
    }
}

void SetCellParaStyle(Document& doc, QTextTable* table, int row, int col, int paraNo) {
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    const QTextBlockFormat bf = doc.BlockFormat(paraNo);
    const int end = cell.lastCursorPosition().position();
    QTextCursor c = cell.firstCursorPosition();
    while (true) {
        c.setBlockFormat(bf);
        // Stops at the block that contains the cell's last position, so the next cell is not
        // touched. With blocks at 10 (length 4) and 14 (length 3) the end is 16: 14 is not past
        // it, 17 is.
        if (c.block().position() + c.block().length() > end) break;
        if (!c.movePosition(QTextCursor::NextBlock)) break;
    }
}

QString CellText(QTextTable* table, int row, int col) {
    if (!table) return {};
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return {};
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString s = c.selectedText();
    // Qt marks paragraph ends in selected text with U+2029; these become "\n" so that the text can
    // go back through AddCellText as the same paragraphs.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void SetCellProperty(QTextTable* table, int row, int col, int property, const QVariant& value) {
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    // Formats are values: the cell's format is read, changed and written back, which keeps its
    // other properties. A report setting stored this way alone does not change the drawing.
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setProperty(property, value);
    cell.setFormat(f);
}

QVariant CellProperty(QTextTable* table, int row, int col, int property) {
    if (!table) return {};
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return {};
    return cell.format().property(property);
}

void SetColumnWidth(QTextTable* table, int col, int pixels) {
    if (!table || col < 0 || col >= table->columns()) return;
    QTextTableFormat tf = table->format();
    // The list may be shorter than the table has columns, so it is filled with automatic widths up
    // to the column count. Setting column 1 of 3 to 80 on a fresh table gives automatic, 80,
    // automatic.
    QList<QTextLength> widths = tf.columnWidthConstraints();
    while (widths.size() < table->columns()) widths.append(QTextLength());
    widths[col] = pixels > 0 ? QTextLength(QTextLength::FixedLength, pixels) : QTextLength();
    tf.setColumnWidthConstraints(widths);
    table->setFormat(tf);
    // The requested width is also kept on the column's cell in row 0, where CellProperty can read
    // it back.
    SetCellProperty(table, 0, col, CellBestWidth, pixels);
}

void SetCellVAlign(QTextTable* table, int row, int col, int valign) {
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    // Values other than 1 and 2 are drawn as top, while the number itself is stored unchanged.
    f.setVerticalAlignment(valign == 1 ? QTextCharFormat::AlignMiddle
                           : valign == 2 ? QTextCharFormat::AlignBottom
                                         : QTextCharFormat::AlignTop);
    f.setProperty(CellVAlign, valign);
    cell.setFormat(f);
}

void SetCellBackground(QTextTable* table, int row, int col, quint32 color) {
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    if (color == kNoColor)
        f.clearBackground();
    else
        f.setBackground(FromColorValue(color));
    // Stored as a signed int, so a system colour such as 0x80000005 becomes negative; casting back
    // to quint32, as ApplyTableLook does for colours, restores it.
    f.setProperty(CellColor, int(color));
    cell.setFormat(f);
}

void SetCellBorderColor(QTextTable* table, int row, int col, quint32 color) {
    if (!table) return;
    QTextTableCell cell = table->cellAt(row, col);
    if (!cell.isValid()) return;
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setProperty(CellBorderColor, int(color));
    // "No colour" is stored but leaves the present brush alone. ApplyTableLook reads it as no
    // colour of its own and falls back to the table's cell border colour.
    if (color != kNoColor) f.setBorderBrush(FromColorValue(color));
    cell.setFormat(f);
}

bool MergeCells(QTextTable* table, int row, int col, int colSpan, int rowSpan) {
    if (!table || row < 0 || col < 0 || colSpan < 1 || rowSpan < 1 || row + rowSpan > table->rows() ||
        col + colSpan > table->columns())
        return false;
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A position covered by a merged cell reports that cell's first row and column, or a
            // span above 1. If cell (0,0) spans two columns, a merge starting at (0,1) finds
            // column 0 there and is refused.
            if (cell.row() != r || cell.column() != c || cell.rowSpan() != 1 || cell.columnSpan() != 1)
                return false;
        }
    // Qt takes the row count before the column count, the reverse of this function's parameters.
    table->mergeCells(row, col, rowSpan, colSpan);
    return true;
}

void SetTableProperty(QTextTable* table, int property, const QVariant& value) {
    if (!table) return;
    QTextTableFormat tf = table->format();
    tf.setProperty(property, value);
    table->setFormat(tf);
}

QVariant TableProperty(QTextTable* table, int property) {
    return table ? table->format().property(property) : QVariant();
}

namespace {

// The coloured variants share the shape of the plain ones, as the colour is set through the brush;
// BorderColor and unknown numbers are solid.
QTextFrameFormat::BorderStyle QtBorderStyle(int type) {
    switch (type) {
    case BorderRaised:
    case BorderRaisedColor: return QTextFrameFormat::BorderStyle_Outset;
    case BorderLowered:
    case BorderLoweredColor: return QTextFrameFormat::BorderStyle_Inset;
    default: return QTextFrameFormat::BorderStyle_Solid;
    }
}

}  // namespace

namespace {

// Gives a cell format the look of its sides (CellBorderSides): the drawn ones solid in the given width.
void ApplySides(QTextTableCellFormat& f, int sides, qreal width, const QBrush& brush) {
    // The lambda takes the setters as member pointers, so the four sides follow one rule. A side
    // not drawn is explicitly set to width 0 and no style, which also removes a border an earlier
    // call gave it.
    const auto side = [&](int bit, auto setWidth, auto setStyle, auto setBrush) {
        const bool on = sides & bit;
        (f.*setWidth)(on ? width : 0);
        (f.*setStyle)(on ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        if (on && brush.style() != Qt::NoBrush) (f.*setBrush)(brush);
    };
    side(SideLeft, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
         &QTextTableCellFormat::setLeftBorderBrush);
    side(SideRight, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
         &QTextTableCellFormat::setRightBorderBrush);
    side(SideTop, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
         &QTextTableCellFormat::setTopBorderBrush);
    side(SideBottom, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
         &QTextTableCellFormat::setBottomBorderBrush);
}

void ApplyCellSides(QTextTable* table, QTextTableCell& cell) {
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    // A cell without its own choice of sides keeps the table's common borders; writing sides here
    // would cut it off from them.
    if (!f.hasProperty(CellBorderSides)) return;
    const QTextTableFormat tf = table->format();
    const QBrush brush = tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush() : QBrush(Qt::black);
    // The width is raised to at least 1, so chosen sides show even in a table with border 0.
    ApplySides(f, f.property(CellBorderSides).toInt(), qMax<qreal>(1, tf.border()), brush);
    cell.setFormat(f);
}

}  // namespace

int CellSides(QTextTable* table, int row, int col) {
    const QTextTableCell cell = table ? table->cellAt(row, col) : QTextTableCell();
    if (!cell.isValid()) return SidesAll;
    const QTextCharFormat f = cell.format();
    // No property means all sides, but a stored 0 means none, so the test is for presence and not
    // for a non-zero value.
    return f.hasProperty(CellBorderSides) ? (f.property(CellBorderSides).toInt() & SidesAll) : int(SidesAll);
}

void SetCellSides(QTextTable* table, int row, int col, int sides) {
    QTextTableCell cell = table ? table->cellAt(row, col) : QTextTableCell();
    if (!cell.isValid()) return;
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    // The choice is stored before it is drawn because ApplyCellSides reads it from the cell's
    // format. Left and top together are 1 + 4 = 5; bits outside the four sides are dropped.
    f.setProperty(CellBorderSides, sides & SidesAll);
    cell.setFormat(f);
    ApplyCellSides(table, cell);
}

// Call this after changing stored table settings. A setting not present leaves Qt's current value
// as it is, and calling it again works from the same stored properties.
void ApplyTableLook(QTextTable* table) {
    if (!table) return;
    QTextTableFormat tf = table->format();
    auto prop = [&](int p, int fallback) { return tf.hasProperty(p) ? tf.property(p).toInt() : fallback; };
    tf.setBorderCollapse(true);
    if (tf.hasProperty(TableBorderWidth)) tf.setBorder(prop(TableBorderWidth, 1));
    if (tf.hasProperty(TableBorderType)) tf.setBorderStyle(QtBorderStyle(prop(TableBorderType, 0)));
    // Here "no colour" leaves the border brush as it was, whereas for the table background below
    // it clears the colour.
    if (tf.hasProperty(TableBorderColor) && quint32(prop(TableBorderColor, 0)) != kNoColor)
        tf.setBorderBrush(FromColorValue(quint32(prop(TableBorderColor, 0))));
    if (tf.hasProperty(TableColor)) {
        const quint32 color = quint32(prop(TableColor, 0));
        if (color == kNoColor)
            tf.clearBackground();
        else
            tf.setBackground(FromColorValue(color));
    }
    if (tf.hasProperty(TableCellPadding)) tf.setCellPadding(qMax(0, prop(TableCellPadding, 0)));
    if (tf.hasProperty(TableCellHSpacing)) tf.setCellSpacing(qMax(0, prop(TableCellHSpacing, 0)));
    if (tf.hasProperty(TableBestWidth)) {
        const int w = prop(TableBestWidth, 0);
        tf.setWidth(w > 0 ? QTextLength(QTextLength::FixedLength, w) : QTextLength());
    }
    // The table format is written once with all changes; the cell loop then takes its border width
    // and brush from the same tf.
    table->setFormat(tf);

    // Each cell once, from its first row and column: the sides it draws, then the table's look of its cells.
    // A cell that spans nothing starts where it is found, so only spanning cells need their place looked up.
    const bool cellWidth = tf.hasProperty(TableCellBorderWidth);
    const bool cellColor = tf.hasProperty(TableCellBorderColor);
    const bool cellType = tf.hasProperty(TableCellBorderType);
    const QBrush tableBrush = tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush() : QBrush(Qt::black);
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            // Positions covered by a merged cell are skipped, so its format is written once, from
            // its top left position.
            if ((f.tableCellRowSpan() > 1 || f.tableCellColumnSpan() > 1) && (cell.row() != r || cell.column() != c))
                continue;
            const bool sides = f.hasProperty(CellBorderSides);
            if (sides) ApplySides(f, f.property(CellBorderSides).toInt(), qMax<qreal>(1, tf.border()), tableBrush);
            if (cellWidth || cellColor || cellType) {
                if (cellWidth) f.setBorder(qMax(0, prop(TableCellBorderWidth, 1)));
                if (cellType) f.setBorderStyle(QtBorderStyle(prop(TableCellBorderType, 0)));
                // A cell's own border colour wins over the table-wide one, and if neither is set
                // the brush is not changed.
                quint32 color = f.hasProperty(CellBorderColor) ? quint32(f.property(CellBorderColor).toInt()) : kNoColor;
                if (color == kNoColor && cellColor) color = quint32(prop(TableCellBorderColor, 0));
                if (color != kNoColor) f.setBorderBrush(FromColorValue(color));
                // setBorder and setBorderStyle act on all four sides and would bring back those
                // the cell leaves out, so the sides are applied again with the cell border width,
                // at least 1.
                if (sides)
                    ApplySides(f, f.property(CellBorderSides).toInt(),
                               cellWidth ? qMax(1, prop(TableCellBorderWidth, 1)) : qMax<qreal>(1, tf.border()),
                               f.leftBorderBrush());
            } else if (!sides) {
                // A cell with neither its own sides nor table-wide cell settings needs no change,
                // so its format is not written.
                continue;
            }
            cell.setFormat(f);
        }
}

// ---------------------------------------------------------------- placeholders

// A marker is a whole word when the characters on either side are no letters, digits or "_": "ROWS" is not
// found inside "ROWS_MARK" (Qt's whole-word search would take "_" for a break).
QTextCursor FindWord(const QTextDocument& doc, const QString& marker, const QTextCursor& from) {
    // An empty marker counts as absent, which also ends the loop in ReplaceText at once.
    if (marker.isEmpty()) return {};
    auto wordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); };
    QTextCursor at = from;
    while (true) {
        QTextCursor found = doc.find(marker, at, QTextDocument::FindCaseSensitively);
        if (found.isNull()) return found;
        const int start = found.selectionStart(), end = found.selectionEnd();
        // At the start of the text there is no character before the match, and the null QChar used
        // instead is no word character.
        const QChar before = start > 0 ? doc.characterAt(start - 1) : QChar();
        const QChar after = doc.characterAt(end);
        if (!wordChar(before) && !wordChar(after)) return found;
        at = found;
        // The search goes on one character after the rejected start and not after its end, since
        // matches can overlap. For the marker "a a" in "xa a a" the match at 1 fails because of
        // the x, and the good one at 3 begins inside it. setPosition also drops the selection,
        // from whose end the search would otherwise continue.
        at.setPosition(start + 1);
    }
}

void ReplaceSelection(QTextCursor& cursor, const QString& value) {
    QTextCursor probe(cursor.document());
    // A cursor reports the format of the character before it, so for a selection from 5 to 9 the
    // probe stands at 6 to read character 5. Without a selection the format at the cursor itself
    // is used.
    probe.setPosition(cursor.selectionStart() + (cursor.hasSelection() ? 1 : 0));
    const QTextCharFormat f = probe.charFormat();
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cursor.insertText(v, f);
}

int ReplaceText(Document& doc, const QString& marker, const QString& value, int maxCount) {
    int count = 0;
    QTextCursor at(&doc.Text());
    while (maxCount <= 0 || count < maxCount) {
        QTextCursor found = FindWord(doc.Text(), marker, at);
        if (found.isNull()) break;
        ReplaceSelection(found, value);
        // The search resumes behind the inserted value, so a value that contains the marker is not
        // replaced again and the loop ends.
        at = found;
        ++count;
    }
    return count;
}

namespace {

// A copy of a document whose pictures carry names not yet used in the target, with those pictures added there.
std::unique_ptr<QTextDocument> CloneForInsert(const Document& source, Document& target) {
    std::unique_ptr<QTextDocument> copy(source.Text().clone());
    const auto pictures = PictureResources(source.Text());
    // Without pictures no name can clash, so the plain clone will do.
    if (pictures.isEmpty()) return copy;
    // A name is taken when the target holds a picture of that name. The number tried first goes on from
    // the last insert into this target, so that many inserts of pictures with the same names (a report's passes)
    // do not try every number used before.
    QTextDocument& text = target.Text();
    const auto taken = [&text](const QString& name) {
        return HoldsPicture(text, name);
    };
    static const char* const kNextInsert = "richdocNextInsertedPicture";
    // The counter is kept as a dynamic property on the target's text; when it is not set yet it
    // reads as 0.
    int next = text.property(kNextInsert).toInt();
    QMap<QString, QString> renamed;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        QString name = it.key();
        if (taken(name)) {
            // If the target holds logo.png, the first attempt is picture-i1-logo.png, then
            // picture-i2-logo.png, until a free name is found. Pictures added earlier in this loop
            // count as taken too.
            do name = QStringLiteral("picture-i%1-%2").arg(++next).arg(it.key());
            while (taken(name));
        }
        renamed[it.key()] = name;
        text.addResource(QTextDocument::ImageResource, QUrl(name), it.value());
    }
    text.setProperty(kNextInsert, next);
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            if (!frag.charFormat().isImageFormat()) continue;
            QTextImageFormat img = frag.charFormat().toImageFormat();
            // An image whose picture the source does not hold has no entry and keeps its name.
            if (!renamed.contains(img.name())) continue;
            img.setName(renamed[img.name()]);
            QTextCursor c(copy.get());
            // Names are changed in the clone, which leaves the source untouched; the selection
            // covers the whole fragment so that each image character in it gets the new name.
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(img);
        }
    return copy;
}

}  // namespace

// Text and pictures come across, but not the source's style sheet or page set-up. The style
// numbers in the inserted text still refer to the source's sheet, which is why StyleNoAt compares
// the look before trusting one.
void InsertDocument(const Document& source, Document& target, QTextCursor& at) {
    auto copy = CloneForInsert(source, target);
    at.insertFragment(QTextDocumentFragment(copy.get()));
}

void AppendDocument(const Document& source, Document& target) {
    auto copy = CloneForInsert(source, target);
    QTextCursor c = target.End();
    // An empty target takes the text into its existing paragraph, so no blank paragraph is left at
    // the top.
    if (!target.IsEmpty()) {
        // The new paragraph does not inherit a page break that stands before the last one.
        QTextBlockFormat bf = c.blockFormat();
        bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        c.insertBlock(bf);
    }
    c.insertFragment(QTextDocumentFragment(copy.get()));
}

FoundTable FindTable(const Document& doc, const QString& marker) {
    FoundTable r;
    QTextCursor found = FindWord(doc.Text(), marker, QTextCursor(const_cast<QTextDocument*>(&doc.Text())));
    if (found.isNull()) return r;
    r.marker = found;
    QTextCursor probe(found.document());
    // One position past the start, so that StyleNoAt sees the marker's first character and not the
    // one before it.
    probe.setPosition(found.selectionStart() + 1);
    r.styleNo = doc.StyleNoAt(probe);
    // Null when the marker stands outside a table; row and col then stay -1, while the marker and
    // its style are filled in. Check the marker to learn whether it was found and the table to
    // learn whether it stands in one.
    r.table = found.currentTable();
    if (r.table) {
        const QTextTableCell cell = r.table->cellAt(found);
        r.row = cell.row();
        r.col = cell.column();
    }
    return r;
}

}  // namespace richdoc

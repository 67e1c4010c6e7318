// Rich-text documents of the system (reports, receipts, registers, protocols): a QTextDocument with a style sheet
// of numbered text and paragraph styles, report-table formatting and the page set-up kept beside it.
#pragma once

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <functional>
#include <memory>

namespace richdoc {

class DirectPages;

// ---- colours: 32-bit colour values with red in the low byte; kNoColor means "no colour".
constexpr quint32 kNoColor = 0x1FFFFFFF;
QColor FromColorValue(quint32 value);  // invalid QColor for kNoColor
quint32 ToColorValue(const QColor& color);  // kNoColor for an invalid colour

// ---- style sheet
struct TextStyle {
    QString fontName = QStringLiteral("Arial");
    int size = 10;                   // points
    QColor color = Qt::black;
    QColor background;               // invalid = none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool standard = true;            // false for styles added while a document is built

    QTextCharFormat ToFormat(int styleNo) const;
    static TextStyle FromFormat(const QTextCharFormat& format);
    bool SameLook(const TextStyle& other) const;  // equal apart from the standard mark
    bool operator==(const TextStyle& other) const { return SameLook(other) && standard == other.standard; }
};

struct ParaStyle {
    Qt::Alignment alignment = Qt::AlignLeft;
    double leftIndent = 0;
    QColor background;
    QTextBlockFormat ToFormat(int paraNo) const;
    bool operator==(const ParaStyle& o) const {
        return alignment == o.alignment && leftIndent == o.leftIndent && background == o.background;
    }
};

// Properties our formats carry for the style numbers and the report-table settings.
enum Property : int {
    TextStyleNo = QTextFormat::UserProperty + 1,
    ParaStyleNo,
    // table: border and cell-border styles (TableBorderType), colours (colour values), widths, spacings
    TableBorderType,
    TableCellBorderType,
    TableBorderColor,
    TableCellBorderColor,
    TableBorderLightColor,
    TableColor,
    TableBestWidth,
    TableBorderWidth,
    TableCellBorderWidth,
    TableBorderVSpacing,
    TableBorderHSpacing,
    TableCellVSpacing,
    TableCellHSpacing,
    TableCellPadding,
    // cell
    CellBestWidth,
    CellBestHeight,
    CellBorderColor,
    CellColor,
    CellVAlign,
    CellBorderSides,  // the sides of a cell drawn (BorderSide bits), when set cell by cell
};

// Sides of a table cell.
enum BorderSide { SideLeft = 1, SideRight = 2, SideTop = 4, SideBottom = 8, SidesAll = 15 };

// Border types of report tables.
enum TableBorderType { BorderRaised = 0, BorderLowered = 1, BorderColor = 2, BorderRaisedColor = 3, BorderLoweredColor = 4 };

// The set-up of the page a document is printed on; kept beside the document.
struct PageSetup {
    bool landscape = false;  // A4 portrait or landscape
    double marginLeft = 20, marginRight = 15, marginTop = 20, marginBottom = 20;  // millimetres
    QString header;                // a line printed at the top of every page
    QString footer;                // a line printed at the bottom of every page
    bool pageNumbering = false;    // the page line on every page
    QString pageNumberPrefix;      // text before the page line
    bool readOnly = false;
    bool generated = false;        // made by the program (a report), not typed by a user
    bool operator==(const PageSetup&) const = default;

    QSizeF PaperSizeMm() const { return landscape ? QSizeF(297, 210) : QSizeF(210, 297); }
    // "Лист %d из %d" with the prefix and a blank before it when there is one.
    QString PageLine(int page, int count) const;
};

// One document: the Qt text, its numbered styles and its page set-up.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The text; a text still to be built (SetPendingText) is built first.
    QTextDocument& Text() {
        if (fill_) FillPending();
        return *text_;
    }
    const QTextDocument& Text() const {
        if (fill_) const_cast<Document*>(this)->FillPending();
        return *text_;
    }

    // A text built only when it is first needed: until then the document is its pages painted directly, which
    // printing, the preview and the PDF use; the first call of Text() (an editor, a writer of the text, a change)
    // runs `fill` on the document, which builds the text and may give it the pages (SetDirectPages) to keep while
    // it is unchanged. The styles and page set-up are the document's own meanwhile.
    void SetPendingText(std::shared_ptr<const DirectPages> pages, std::function<void(Document&)> fill);
    bool TextPending() const { return bool(fill_); }
    // The pages standing for a text still to be built; nullptr when the text is there.
    const DirectPages* PendingPages() const { return fill_ ? pendingPages_.get() : nullptr; }

    QMap<int, TextStyle> textStyles;  // by style number
    QMap<int, ParaStyle> paraStyles;  // by paragraph style number
    PageSetup page;

    // Empties the text (styles and page set-up stay).
    void Clear();
    // Copies text, styles, pictures and page set-up of another document (a text still to be built stays so).
    void CopyFrom(const Document& other);
    // The same without a copy: takes the other's text over and leaves the other with an empty text (its styles
    // and page set-up stay).
    void TakeFrom(Document& other);

    const TextStyle& Style(int styleNo) const;  // style 0 for an unknown number
    QTextCharFormat CharFormat(int styleNo) const;
    QTextBlockFormat BlockFormat(int paraNo) const;
    // The number of a style that looks like this one; added (not standard) when the sheet has none.
    int FindOrAddStyle(const TextStyle& style);
    // The style number of the text at a cursor position: the number stored with the text, else a style of the
    // sheet that looks the same, else -1.
    int StyleNoAt(const QTextCursor& cursor) const;

    // ---- building at the end of the document
    QTextCursor End() const;
    // Adds text in a new paragraph (the first paragraph of an empty document is used).
    void AddParagraph(const QString& text, int styleNo, int paraNo);
    // Adds text to the last paragraph.
    void AddText(const QString& text, int styleNo);
    void AddPageBreak();
    QTextTable* AddTable(int rows, int cols);
    // Adds a picture; width and height in pixels at 96 per inch (0 = the image's own size).
    void AddPicture(const QImage& image, int width = 0, int height = 0);
    // Puts a picture at a cursor; returns its resource name.
    QString InsertPicture(QTextCursor& cursor, const QImage& image, int width = 0, int height = 0);

    // All tables in document order (tables inside cells follow their outer table).
    QList<QTextTable*> Tables() const;
    bool IsEmpty() const;

private:
    std::unique_ptr<QObject> pictureGuard_;  // the text's parent: see document.cpp
    std::unique_ptr<QTextDocument> text_;
    int nextPicture_ = 1;
    bool freeEnd_ = true;  // the empty last paragraph is there only because of a table or page break
    std::function<void(Document&)> fill_;  // builds the text still to be built
    std::shared_ptr<const DirectPages> pendingPages_;
    void FillPending();
};

// ---- tables
// Adds text to a cell: the first line continues the cell's last paragraph, further lines start paragraphs of
// paragraph style paraNo.
void AddCellText(Document& doc, QTextTable* table, int row, int col, const QString& text, int styleNo, int paraNo);
// Gives every paragraph of a cell a paragraph style.
void SetCellParaStyle(Document& doc, QTextTable* table, int row, int col, int paraNo);
// Cell text, paragraphs joined by "\n".
QString CellText(QTextTable* table, int row, int col);
void SetCellProperty(QTextTable* table, int row, int col, int property, const QVariant& value);
QVariant CellProperty(QTextTable* table, int row, int col, int property);
// Best width of a column in pixels (0 = automatic); sets the column's width constraint.
void SetColumnWidth(QTextTable* table, int col, int pixels);
void SetCellVAlign(QTextTable* table, int row, int col, int valign);  // 0 top, 1 middle, 2 bottom
void SetCellBackground(QTextTable* table, int row, int col, quint32 color);
void SetCellBorderColor(QTextTable* table, int row, int col, quint32 color);
// Merges when the area lies inside the table and crosses no merged cell; false otherwise.
bool MergeCells(QTextTable* table, int row, int col, int colSpan, int rowSpan);
// Table-wide report settings (the Property values Table*): stored and shown.
void SetTableProperty(QTextTable* table, int property, const QVariant& value);
QVariant TableProperty(QTextTable* table, int property);
// The sides of a cell that are drawn: those set cell by cell, else all.
int CellSides(QTextTable* table, int row, int col);
// Draws a cell's sides in the table's border (at least one pixel wide) and leaves the others out.
void SetCellSides(QTextTable* table, int row, int col, int sides);
// Applies the stored table settings to what Qt draws (borders, colours, padding, spacing).
void ApplyTableLook(QTextTable* table);

// ---- placeholders
// Finds a marker as a whole word with matching case, searching forward from the cursor; a null cursor when absent.
QTextCursor FindWord(const QTextDocument& doc, const QString& marker, const QTextCursor& from);
// Replaces every whole-word occurrence of a marker by a value in the marker's character format; the count.
int ReplaceText(Document& doc, const QString& marker, const QString& value, int maxCount = 0);
// Replaces the selection of a cursor by a value in the format of the selection's first character.
void ReplaceSelection(QTextCursor& cursor, const QString& value);
// Inserts a whole document at a cursor (its pictures come along) / appends it as new paragraphs at the end.
void InsertDocument(const Document& source, Document& target, QTextCursor& at);
void AppendDocument(const Document& source, Document& target);

struct FoundTable {
    QTextTable* table = nullptr;
    int row = -1;
    int col = -1;
    int styleNo = -1;  // style of the text where the marker stands
    QTextCursor marker;  // the marker, selected
};
// Finds a marker (whole word, matching case) from the start of the document; a table only when it stands in one.
FoundTable FindTable(const Document& doc, const QString& marker);

}  // namespace richdoc

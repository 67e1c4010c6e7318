// The packed form of a read document (packed.h). The reader writes it from the document it read: the pictures
// first, each as its own frames (those it decoded as it read sent then, named once the document is read), then
// the structure. The program takes each picture as it comes (its bytes from
// the budget first) and reads the structure twice: once counting what it would build against the same budget,
// once building.
//
// The structure, in a QDataStream: a mark and version; the text styles, paragraph styles and page set-up; the
// document's title; every format of the text (its type and its
// properties, each a key and a value of one of the plain kinds below; others are left out); the root frame's
// format; then the root frame's content: items 'b' (a paragraph: its block and character formats, its list and
// the list's format, then its runs, each a format and a text), 't' (a table: its format, rows and columns, then
// cells 'c' (row, column, spans, the cell's format and its content) up to 'e'), 'f' (a frame: its format and
// its content), up to 'e'.
#include "platform/richdoc/packed.h"

#include "platform/read_apart.h"
#include "platform/read_child.h"
#include "platform/read_limits.h"
#include "platform/richdoc/pictures.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <new>

namespace richdoc {

namespace {

// QDataStream writes numbers high byte first by default, so these four letters stand in this order
// at the very start of the form, where Read looks for them before it takes anything else.
constexpr quint32 kMark = 0x54564443;  // "TVDC"
// Read takes this number alone. The form carries no field names or lengths to skip by, so a change
// in what Packer writes, or in its order, needs the same change in Unpacker and a new number here.
constexpr qint32 kVersion = 1;
// The deepest nesting of frames and tables the form may hold.
constexpr int kMaxDepth = 100;
// The pieces the reader writes the packed document in.
constexpr qint64 kPiece = 1 << 20;

using readlimits::Refusal;

// ---- values of format properties
enum Kind : quint8 { VBool = 1, VInt, VLong, VDouble, VString, VBytes, VStrings, VColor, VBrush, VPen, VLength, VLengths, VTabs, VLengthList };

// Writes a one-byte tag and then the value, in the order the same tag's case in ReadFormat reads
// it. Each return of false comes before the first byte is written, so a refused value leaves the
// stream as it was and the caller has just the key to drop.
bool WriteValue(QDataStream& out, const QVariant& v) {
    const int type = v.typeId();
    switch (type) {
        case QMetaType::Bool: out << quint8(VBool) << v.toBool(); return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        // The four integer types share one tag and come back as int; in the same way an unsigned
        // long comes back as qlonglong and a float as double. The value travels, the exact type of
        // the property does not.
        case QMetaType::UShort: out << quint8(VInt) << qint32(v.toInt()); return true;
        case QMetaType::LongLong:
        case QMetaType::ULongLong: out << quint8(VLong) << qint64(v.toLongLong()); return true;
        case QMetaType::Double:
        case QMetaType::Float: out << quint8(VDouble) << v.toDouble(); return true;
        case QMetaType::QString: out << quint8(VString) << v.toString(); return true;
        case QMetaType::QByteArray: out << quint8(VBytes) << v.toByteArray(); return true;
        case QMetaType::QStringList: out << quint8(VStrings) << v.toStringList(); return true;
        case QMetaType::QColor: out << quint8(VColor) << v.value<QColor>(); return true;
        case QMetaType::QBrush: {
            const QBrush b = v.value<QBrush>();
            // Plain colours and patterns only: a gradient or a picture brush is left out.
            if (b.style() > Qt::DiagCrossPattern) return false;
            // The style goes as a number and the reader holds it to the same upper bound,
            // Qt::DiagCrossPattern. Raising the bound here without raising it in ReadFormat would
            // make the reader refuse the whole document.
            out << quint8(VBrush) << qint32(b.style()) << b.color();
            return true;
        }
        case QMetaType::QPen: {
            const QPen p = v.value<QPen>();
            if (p.brush().style() > Qt::DiagCrossPattern) return false;
            // Style, width and colour are what travels of a pen. Its cap, join and dash pattern
            // are not in the form, so the pen built from it has Qt's defaults for these.
            out << quint8(VPen) << qint32(p.style()) << p.widthF() << p.color();
            return true;
        }
        default: break;
    }
    if (type == qMetaTypeId<QTextLength>()) {
        const QTextLength l = v.value<QTextLength>();
        out << quint8(VLength) << qint32(l.type()) << l.rawValue();
        return true;
    }
    if (type == qMetaTypeId<QList<QTextLength>>()) {
        const QList<QTextLength> list = v.value<QList<QTextLength>>();
        out << quint8(VLengths) << qint32(list.size());
        for (const QTextLength& l : list) out << qint32(l.type()) << l.rawValue();
        return true;
    }
    if (type == QMetaType::QVariantList) {
        // Tab stops are a list of QTextOption::Tab, a table's column widths one of QTextLength.
        const QVariantList list = v.toList();
        // An empty list has no item to tell its kind by. It is not taken for lengths, passes the
        // tab test below with nothing to fail it, and goes out as VTabs with a count of 0, which
        // is read back as an empty QVariantList.
        bool lengths = !list.isEmpty();
        for (const QVariant& item : list) lengths = lengths && item.typeId() == qMetaTypeId<QTextLength>();
        if (lengths) {
            out << quint8(VLengthList) << qint32(list.size());
            for (const QVariant& item : list) {
                const QTextLength l = item.value<QTextLength>();
                out << qint32(l.type()) << l.rawValue();
            }
            return true;
        }
        // One item of another type drops the whole list. All items are tested before the tag goes
        // out, since a tag and a count already written could not be taken back.
        for (const QVariant& item : list)
            if (item.typeId() != qMetaTypeId<QTextOption::Tab>()) return false;
        out << quint8(VTabs) << qint32(list.size());
        for (const QVariant& item : list) {
            const auto tab = item.value<QTextOption::Tab>();
            out << tab.position << qint32(tab.type) << tab.delimiter;
        }
        return true;
    }
    return false;
}

// ---- what the form holds, read once to count and once to build
class Unpacker {
public:
    // Both passes run this same class over the same bytes, so what is counted is what will be
    // built. With build false the document is not changed, but it is still needed for the cursor
    // that is handed down.
    Unpacker(const QByteArray& packed, Document& doc, readlimits::Budget& budget, bool build)
        : in_(packed), doc_(doc), build_(build), budget_(budget) {
        // Must be the version Packer sets on its streams: strings, colours and lists are laid out
        // by Qt according to it, and two different versions could read the same bytes differently.
        in_.setVersion(QDataStream::Qt_6_0);
    }

    void Read() {
        quint32 mark = 0;
        qint32 version = 0;
        in_ >> mark >> version;
        if (mark != kMark || version != kVersion) Damaged("документ передан в неизвестной форме");
        ReadStyles();
        QString title;
        in_ >> title;
        budget_.TakeStrings(1, title.size());
        if (build_) doc_.Text().setMetaInformation(QTextDocument::DocumentTitle, title);
        const qint32 formats = Count();
        // The count comes from the form and can be as high as 2147483647, so it is charged before
        // reserve asks for memory. With the two lines swapped, a few bytes could ask for
        // gigabytes.
        budget_.TakeRuns(formats);
        formats_.reserve(formats);
        for (qint32 k = 0; k < formats; ++k) formats_.append(ReadFormat());
        // Index checks against formats_, so the formats have to be read before this and before the
        // content. A form with no formats at all is refused here, as no index can then be valid.
        const qint32 root = Index();
        if (build_ && formats_[root].isFrameFormat()) {
            // What the text's body set on its root frame (margins, a background) is put on the new root frame,
            // property by property where it differs.
            QTextFrame* frame = doc_.Text().rootFrame();
            // Starts from the new frame's own format, so that properties the form does not carry,
            // the object index among them, keep the values this document gave them.
            QTextFrameFormat merged = frame->frameFormat();
            bool changed = false;
            const QMap<int, QVariant> properties = formats_[root].properties();
            for (auto it = properties.begin(); it != properties.end(); ++it)
                if (merged.property(it.key()) != it.value()) {
                    merged.setProperty(it.key(), it.value());
                    changed = true;
                }
            if (changed) frame->setFrameFormat(merged);
        }
        // The cursor stands at position 0, in the one paragraph an empty text has. Content takes
        // that paragraph for the first 'b' of the root frame instead of adding another in front.
        QTextCursor c(&doc_.Text());
        // One edit of the whole text: its layout hears of the change once, at the end.
        if (build_) c.beginEditBlock();
        Content(c, 0);
        if (build_) c.endEditBlock();
        Check();
        if (!in_.atEnd()) Damaged("документ передан с лишними данными");
    }

private:
    QDataStream in_;
    Document& doc_;
    const bool build_;
    readlimits::Budget& budget_;
    // The place in this list is the index the structure uses. The counting pass fills it too, with
    // formats that have their type and no properties, so that Index checks the same range in both
    // passes.
    QList<QTextFormat> formats_;
    // The lists made so far, by the number the form gives them. The document owns them; the map is
    // filled in the building pass and lives as long as this reader.
    QHash<qint32, QTextList*> lists_;

    [[noreturn]] static void Damaged(const char* why) { throw Refusal(Refusal::Damaged, why); }
    // QDataStream keeps its first error and gives zeros or empty values from then on. Several
    // fields can therefore be read in a row and checked once, as long as the check comes before
    // their values are relied on.
    void Check() {
        if (in_.status() != QDataStream::Ok) Damaged("документ передан не целиком");
    }
    qint32 Count() {
        qint32 n = -1;
        in_ >> n;
        Check();
        if (n < 0) Damaged("документ передан повреждённым");
        return n;
    }
    // A format's index, checked.
    qint32 Index() {
        qint32 n = -1;
        in_ >> n;
        Check();
        if (n < 0 || n >= formats_.size()) Damaged("документ передан с форматом, которого нет");
        return n;
    }
    // The format of an index, of the kind asked (an empty one of that kind when it is of another).
    template <typename F>
    F Format(qint32 index, bool (QTextFormat::*is)() const, F (QTextFormat::*as)() const) {
        // Works on a copy, so the stored format stays whole for other users of the same index. The
        // object index is cleared because it names an object of one particular document; left in,
        // it could tie a paragraph or frame to an unrelated list or table.
        QTextFormat f = formats_[index];
        // An index that is in range but of another kind is not an error: a paragraph whose
        // character format points at a frame format, say, gets a plain QTextCharFormat.
        if (!(f.*is)()) return F();
        f.clearProperty(QTextFormat::ObjectIndex);
        return (f.*as)();
    }

    void ReadStyles() {
        qint32 n = Count();
        // Each style is charged as one run, which also bounds the loop below. That loop does not
        // look at the stream's state: when the data runs out it reads zeros under key 0 until n is
        // reached, and Check further down refuses the form.
        budget_.TakeRuns(n);
        QMap<int, TextStyle> text;
        for (qint32 k = 0; k < n; ++k) {
            qint32 no = 0, size = 0;
            TextStyle s;
            in_ >> no >> s.fontName >> size >> s.color >> s.background >> s.bold >> s.italic >> s.underline >>
                s.strikeOut >> s.standard;
            s.size = size;
            text.insert(no, s);
        }
        n = Count();
        budget_.TakeRuns(n);
        QMap<int, ParaStyle> para;
        for (qint32 k = 0; k < n; ++k) {
            qint32 no = 0, align = 0;
            ParaStyle s;
            in_ >> no >> align >> s.leftIndent >> s.background;
            s.alignment = Qt::Alignment(align);
            para.insert(no, s);
        }
        PageSetup page;
        in_ >> page.landscape >> page.marginLeft >> page.marginRight >> page.marginTop >> page.marginBottom >>
            page.header >> page.footer >> page.pageNumbering >> page.pageNumberPrefix >> page.readOnly >> page.generated;
        Check();
        // The styles are gathered in local maps and handed over in one go after Check, so a form
        // cut off in this part leaves the document's own styles alone.
        if (build_) {
            doc_.textStyles = text;
            doc_.paraStyles = para;
            doc_.page = page;
        }
    }

    // A length's type is one Qt has.
    static void LengthType(qint32 t) {
        if (t < QTextLength::VariableLength || t > QTextLength::PercentageLength) Damaged("документ передан повреждённым");
    }

    QTextFormat ReadFormat() {
        qint32 type = 0;
        // The comma makes the type be read before the count, as they were written; two reads as
        // arguments of one call would have no such order. The check inside Count covers both.
        const qint32 count = (in_ >> type, Count());
        // The format itself has been charged in Read, so its properties weigh little: 15 of them
        // take nothing, 160 take 10 runs.
        budget_.TakeRuns(count / 16);
        QTextFormat f(type);
        for (qint32 k = 0; k < count; ++k) {
            qint32 key = 0;
            quint8 kind = 0;
            in_ >> key >> kind;
            QVariant v;
            // When the data has run out, kind is 0, which is no tag, so the default case ends the
            // loop at once however large the count was.
            switch (kind) {
                case VBool: { bool b; in_ >> b; v = b; break; }
                case VInt: { qint32 i; in_ >> i; v = int(i); break; }
                case VLong: { qint64 i; in_ >> i; v = qlonglong(i); break; }
                case VDouble: { double d; in_ >> d; v = d; break; }
                case VString: { QString s; in_ >> s; budget_.TakeStrings(1, s.size()); v = s; break; }
                case VBytes: { QByteArray b; in_ >> b; budget_.TakeStrings(1, b.size()); v = b; break; }
                case VStrings: {
                    // Read one by one: a list's count is not trusted with room before its strings come.
                    const qint32 n = Count();
                    // Strings are charged by number first and by length as they come: a list of
                    // "ab" and "cde" takes two strings with no characters, then 2 and 3
                    // characters.
                    budget_.TakeStrings(n, 0);
                    QStringList list;
                    // The stream's state is part of the condition so that a large count over short
                    // data stops at the first missing string. The Check after the switch then
                    // throws.
                    for (qint32 j = 0; j < n && in_.status() == QDataStream::Ok; ++j) {
                        QString one;
                        in_ >> one;
                        budget_.TakeStrings(0, one.size());
                        list.append(one);
                    }
                    v = list;
                    break;
                }
                case VColor: { QColor c; in_ >> c; v = c; break; }
                case VBrush: {
                    qint32 style = 0;
                    QColor c;
                    in_ >> style >> c;
                    // The number is tested before the cast, so that no value outside the
                    // enumeration gets into a brush. The pen, length and tab cases keep the same
                    // order.
                    if (style < 0 || style > Qt::DiagCrossPattern) Damaged("документ передан повреждённым");
                    v = QBrush(c, Qt::BrushStyle(style));
                    break;
                }
                case VPen: {
                    qint32 style = 0;
                    double width = 0;
                    QColor c;
                    in_ >> style >> width >> c;
                    if (style < 0 || style > Qt::CustomDashLine) Damaged("документ передан повреждённым");
                    QPen pen(c);
                    pen.setStyle(Qt::PenStyle(style));
                    pen.setWidthF(width);
                    v = pen;
                    break;
                }
                case VLength: {
                    qint32 t = 0;
                    double raw = 0;
                    in_ >> t >> raw;
                    LengthType(t);
                    v = QVariant::fromValue(QTextLength(QTextLength::Type(t), raw));
                    break;
                }
                case VLengths:
                // The two tags have the same bytes after them and differ in what is handed back: a
                // QList of QTextLength for the first, a QVariantList holding one length per item
                // for the second. Code that asks for the property expects the container it was
                // stored in.
                case VLengthList: {
                    const qint32 n = Count();
                    budget_.TakeRuns(n / 16);
                    QList<QTextLength> list;
                    QVariantList items;
                    for (qint32 j = 0; j < n && in_.status() == QDataStream::Ok; ++j) {
                        qint32 t = 0;
                        double raw = 0;
                        in_ >> t >> raw;
                        LengthType(t);
                        (kind == VLengths ? list.append(QTextLength(QTextLength::Type(t), raw))
                                          : items.append(QVariant::fromValue(QTextLength(QTextLength::Type(t), raw))));
                    }
                    v = kind == VLengths ? QVariant::fromValue(list) : QVariant(items);
                    break;
                }
                case VTabs: {
                    const qint32 n = Count();
                    budget_.TakeRuns(n / 16);
                    QVariantList list;
                    for (qint32 j = 0; j < n && in_.status() == QDataStream::Ok; ++j) {
                        QTextOption::Tab tab;
                        qint32 t = 0;
                        in_ >> tab.position >> t >> tab.delimiter;
                        if (t < QTextOption::LeftTab || t > QTextOption::DelimiterTab) Damaged("документ передан повреждённым");
                        tab.type = QTextOption::TabType(t);
                        list.append(QVariant::fromValue(tab));
                    }
                    v = list;
                    break;
                }
                default: Damaged("документ передан с неизвестным значением");
            }
            Check();
            // In the counting pass the value is read, checked and charged, then let go. An object
            // index is dropped here even if the form holds one, though Packer writes none.
            if (build_ && key != QTextFormat::ObjectIndex) f.setProperty(key, v);
        }
        return f;
    }

    // The content of a frame or cell at the cursor, whose first paragraph is there already.
    void Content(QTextCursor& c, int depth, bool cell = false) {
        // The root frame's content is depth 0, and a frame or a table cell adds one, so depth 100
        // is taken and 101 refused. Content, Table and Content again call each other, and this
        // test is what bounds the stack they use.
        if (depth > kMaxDepth) Damaged("таблицы вложены слишком глубоко");
        // Says whether the cursor stands in a paragraph that exists and has not been filled. For
        // the items b, b, t, b the first 'b' formats the paragraph already there, the second
        // inserts one, and the last takes the paragraph Qt keeps after a table.
        bool reuse = true;
        for (;;) {
            quint8 item = 0;
            in_ >> item;
            Check();
            if (item == 'e') return;
            if (item == 'b') {
                // The last argument is true for the first 'b' of a cell and false for the later
                // ones, since cell is dropped just below.
                Paragraph(c, reuse, cell && reuse);
                reuse = false;
                cell = false;
            } else if (item == 't') {
                Table(c, depth);
                reuse = true;
            } else if (item == 'f') {
                const qint32 format = Index();
                // The frame costs one paragraph of its own, on top of those its content is charged
                // for. Frames with nothing in them would otherwise cost nothing.
                budget_.TakeBlocks(1);
                if (build_) {
                    QTextFrame* frame = c.insertFrame(Format(format, &QTextFormat::isFrameFormat, &QTextFormat::toFrameFormat));
                    QTextCursor inner = frame->firstCursorPosition();
                    Content(inner, depth + 1);
                    // The frame's last position is asked for after its content is in, because it
                    // moves as text is added. One step further is the paragraph behind the frame,
                    // where the parent's content goes on.
                    c.setPosition(frame->lastPosition() + 1);
                } else {
                    // Nothing is built in this pass, so the parent's cursor is just handed on and
                    // stays where it is.
                    Content(c, depth + 1);
                }
                reuse = true;
            } else {
                Damaged("документ передан повреждённым");
            }
        }
    }

    void Paragraph(QTextCursor& c, bool reuse, bool inCell) {
        // The two indexes are read in the order they are declared, block first, because each
        // declarator is evaluated in full before the next. They may not be turned into arguments
        // of one call.
        const qint32 blockFormat = Index(), charFormat = Index();
        qint32 list = -1;
        in_ >> list;
        // A paragraph outside any list has -1 and no format index after it. Reading one regardless
        // would take the run count for an index and shift all that follows.
        const qint32 listFormat = list >= 0 ? Index() : -1;
        const qint32 runs = Count();
        budget_.TakeBlocks(1);
        budget_.TakeRuns(runs);
        if (build_) {
            const QTextBlockFormat bf = Format(blockFormat, &QTextFormat::isBlockFormat, &QTextFormat::toBlockFormat);
            const QTextCharFormat cf = Format(charFormat, &QTextFormat::isCharFormat, &QTextFormat::toCharFormat);
            if (reuse) {
                c.setBlockFormat(bf);
                // The character format of a cell's first paragraph is the cell's own format: it goes on with the
                // cell, after the cell's text.
                if (!inCell) c.setBlockCharFormat(cf);
            } else {
                c.insertBlock(bf, cf);
            }
            if (list >= 0) {
                // The first paragraph with a given number creates the list, and later ones join
                // it, even with other paragraphs or tables between them. With numbers 0, 0, 1, 0
                // two lists are made, and the fourth paragraph continues the numbering of the
                // first list.
                if (QTextList* known = lists_.value(list)) known->add(c.block());
                else lists_.insert(list, c.createList(Format(listFormat, &QTextFormat::isListFormat, &QTextFormat::toListFormat)));
            }
        }
        for (qint32 k = 0; k < runs; ++k) {
            const qint32 format = Index();
            QString text;
            in_ >> text;
            Check();
            budget_.TakeStrings(1, text.size());
            // A line end inside a run makes a paragraph of its own when the text goes in.
            qint64 breaks = 0;
            // Each of the three characters is counted by itself, so "a\r\nb" is charged two
            // paragraphs for its line end. A line separator is not counted, as it breaks the line
            // within the same paragraph.
            for (const QChar ch : std::as_const(text))
                breaks += ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator;
            budget_.TakeBlocks(breaks);
            if (build_) c.insertText(text, Format(format, &QTextFormat::isCharFormat, &QTextFormat::toCharFormat));
        }
    }

    void Table(QTextCursor& c, int depth) {
        const qint32 format = Index();
        const qint32 rows = Count(), columns = Count();
        if (rows < 1 || columns < 1) Damaged("таблица передана без строк или столбцов");
        // insertTable makes a paragraph for each place of the grid at once, so the grid is charged
        // before it. The product is taken in 64 bits: 100000 rows by 100000 columns is
        // 10000000000, which 32 bits cannot hold. Paragraphs read for the cells are charged again
        // in Paragraph, so a 2 by 3 table starts at 6.
        budget_.TakeBlocks(qint64(rows) * columns);
        QTextTable* table = build_ ? c.insertTable(rows, columns, Format(format, &QTextFormat::isTableFormat,
                                                                           &QTextFormat::toTableFormat))
                                   : nullptr;
        // Spans are kept aside until all cells are filled. While the grid is still unmerged,
        // cellAt finds the cell the form means by its plain row and column.
        struct Merge { qint32 row, column, rowSpan, columnSpan; };
        QList<Merge> merges;
        for (;;) {
            quint8 item = 0;
            in_ >> item;
            Check();
            if (item == 'e') break;
            if (item != 'c') Damaged("таблица передана повреждённой");
            qint32 row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            in_ >> row >> column >> rowSpan >> columnSpan;
            const qint32 cellFormat = Index();
            // The spans are compared with what is left of the table rather than added to the
            // position, since a sum with a huge span could overflow. With 3 rows and row 2, a span
            // of 1 passes and a span of 2 is refused. The position tests come first and keep the
            // differences at 1 or more.
            if (row < 0 || column < 0 || row >= rows || column >= columns || rowSpan < 1 || columnSpan < 1 ||
                rowSpan > rows - row || columnSpan > columns - column)
                Damaged("ячейка таблицы передана вне таблицы");
            if (rowSpan > 1 || columnSpan > 1) merges.append({row, column, rowSpan, columnSpan});
            if (!build_) {
                Content(c, depth + 1, true);
                continue;
            }
            QTextTableCell cell = table->cellAt(row, column);
            QTextCursor inner = cell.firstCursorPosition();
            Content(inner, depth + 1, true);
            // The cell's own format goes on after its text, whose first paragraph's format it shares; its spans
            // are the merges', made below.
            QTextTableCellFormat own = Format(cellFormat, &QTextFormat::isCharFormat, &QTextFormat::toTableCellFormat);
            own.clearProperty(QTextFormat::TableCellRowSpan);
            own.clearProperty(QTextFormat::TableCellColumnSpan);
            cell.setFormat(own);
        }
        if (!build_) return;
        for (const Merge& m : merges) table->mergeCells(m.row, m.column, m.rowSpan, m.columnSpan);
        // Comes after the merges, which can change where the table ends. The cursor is left in the
        // paragraph behind the table, which Content then reuses.
        c.setPosition(table->lastPosition() + 1);
    }
};

// ---- writing the form
class Packer {
public:
    explicit Packer(QByteArray& out) : out_(&out, QIODevice::WriteOnly) { out_.setVersion(QDataStream::Qt_6_0); }

    // The structure of the document (its pictures go apart).

    void Write(const Document& doc) {
        out_ << kMark << kVersion;
        // Maps and lists go out as a count followed by their entries, without Qt's own container
        // operators, so that Unpacker can charge the count before it reads an entry.
        out_ << qint32(doc.textStyles.size());
        for (auto it = doc.textStyles.begin(); it != doc.textStyles.end(); ++it)
            out_ << qint32(it.key()) << it->fontName << qint32(it->size) << it->color << it->background << it->bold
                 << it->italic << it->underline << it->strikeOut << it->standard;
        out_ << qint32(doc.paraStyles.size());
        for (auto it = doc.paraStyles.begin(); it != doc.paraStyles.end(); ++it)
            out_ << qint32(it.key()) << qint32(it->alignment) << it->leftIndent << it->background;
        const PageSetup& p = doc.page;
        out_ << p.landscape << p.marginLeft << p.marginRight << p.marginTop << p.marginBottom << p.header << p.footer
             << p.pageNumbering << p.pageNumberPrefix << p.readOnly << p.generated;
        const QTextDocument& text = doc.Text();
        out_ << text.metaInformation(QTextDocument::DocumentTitle);
        // The structure first, apart: asking a frame for its format's index may add the format to the text's
        // list, which is written after it.
        QByteArray structure;
        {
            QDataStream body(&structure, QIODevice::WriteOnly);
            body.setVersion(QDataStream::Qt_6_0);
            // Frame and Table write through this pointer. The stream it points to ends with this
            // block, so they may be called from inside it and not later.
            body_ = &body;
            // The root frame's format index leads the body. Since the formats are written in
            // between, Read finds it right after them, when it can already be checked.
            body << qint32(text.rootFrame()->formatIndex());
            Frame(text.rootFrame()->begin());
        }
        const QList<QTextFormat> formats = text.allFormats();
        out_ << qint32(formats.size());
        // All formats are written, even those that keep no property or that no item refers to:
        // leaving one out would shift the index of those behind it.
        for (const QTextFormat& f : formats) {
            const QMap<int, QVariant> properties = f.properties();
            QByteArray values;
            QDataStream v(&values, QIODevice::WriteOnly);
            v.setVersion(QDataStream::Qt_6_0);
            qint32 count = 0;
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                if (it.key() == QTextFormat::ObjectIndex) continue;
                // The key has to be written before it is known whether the value can be. Each pair
                // is therefore made in an array of its own and joined to the rest when it is
                // whole: of five properties, one a gradient brush, four go out and the count says
                // 4.
                QByteArray one;
                QDataStream o(&one, QIODevice::WriteOnly);
                o.setVersion(QDataStream::Qt_6_0);
                o << qint32(it.key());
                if (!WriteValue(o, it.value())) continue;
                v.writeRawData(one.constData(), int(one.size()));
                ++count;
            }
            out_ << qint32(f.type()) << count;
            // Raw bytes, with no length in front, so the reader sees the values as if they had
            // been streamed here directly. Writing the array with << would put a length before
            // them that ReadFormat does not expect.
            out_.writeRawData(values.constData(), int(values.size()));
        }
        out_.writeRawData(structure.constData(), int(structure.size()));
    }

private:
    QDataStream out_;
    QDataStream* body_ = nullptr;
    // Numbers the lists from 0 in the order they are first met. The numbers have a meaning within
    // one packed document and nowhere else.
    QHash<const QTextList*, qint32> lists_;

    // Serves the root frame, an inner frame and a table cell alike, as Qt gives the same iterator
    // for all three. It closes with 'e' even when nothing was inside, which is where Content
    // returns.
    void Frame(QTextFrame::iterator it) {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                // A QTextTable is a QTextFrame as well, so it has to be asked for first; as a
                // plain 'f' it would lose its rows, columns and cells.
                if (auto* table = qobject_cast<QTextTable*>(child)) {
                    Table(table);
                } else {
                    (*body_) << quint8('f') << qint32(child->formatIndex());
                    Frame(child->begin());
                }
                continue;
            }
            const QTextBlock b = it.currentBlock();
            (*body_) << quint8('b') << qint32(b.blockFormatIndex()) << qint32(b.charFormatIndex());
            if (const QTextList* list = b.textList()) {
                const auto known = lists_.constFind(list);
                // A list seen before keeps its number, and a new one gets the count of those
                // known. Putting a known one in again changes nothing.
                const qint32 id = known != lists_.constEnd() ? *known : qint32(lists_.size());
                lists_.insert(list, id);
                (*body_) << id << qint32(list->formatIndex());
            } else {
                (*body_) << qint32(-1);
            }
            qint32 runs = 0;
            // The count stands before the runs, so the fragments are walked twice. An empty
            // paragraph has 0 runs, and its character format still travels through the index
            // written above.
            for (auto f = b.begin(); !f.atEnd(); ++f) ++runs;
            (*body_) << runs;
            for (auto f = b.begin(); !f.atEnd(); ++f)
                (*body_) << qint32(f.fragment().charFormatIndex()) << f.fragment().text();
        }
        (*body_) << quint8('e');
    }

    void Table(QTextTable* table) {
        (*body_) << quint8('t') << qint32(table->formatIndex()) << qint32(table->rows()) << qint32(table->columns());
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // For a merged cell cellAt gives the same cell at each place it covers. With a
                // cell at row 0, column 0 spanning two columns, the call for column 1 answers
                // column 0 and is skipped, so the cell is written once, from its upper left
                // corner.
                if (cell.row() != r || cell.column() != c) continue;
                (*body_) << quint8('c') << qint32(r) << qint32(c) << qint32(cell.rowSpan()) << qint32(cell.columnSpan())
                     << qint32(cell.tableCellFormatIndex());
                Frame(cell.begin());
            }
        (*body_) << quint8('e');
    }
};

// The program's side of a document's frames: its pictures taken as they come, its structure gathered, then
// counted and built.
class DocumentFrames {
public:
    DocumentFrames() : pictures_(budget_) {}
    // False means the type belongs neither to the pictures nor to the structure. What that
    // signifies is left to the caller: an error in UnpackDocument, possibly the closing frame in
    // LoadDocumentApart.
    bool Take(readchild::Frame type, const QByteArray& payload) {
        if (pictures_.Take(type, payload)) return true;
        if (type != readchild::Frame::DocumentPiece) return false;
        readapart::AppendGrowing(structure_, payload);
        return true;
    }
    char* Place(readchild::Frame type, qint64 length) { return pictures_.Place(type, length); }
    void Build(Document& doc) {
        const QMap<QString, QImage> pictures = pictures_.Finish();
        // Everything is counted before anything is built: a form past the budget builds nothing.
        {
            Document scratch;
            // Uses the budget the pictures have already drawn on, so pictures and text together
            // have to fit into one.
            Unpacker(structure_, scratch, budget_, false).Read();
        }
        // The second pass charges the same amounts once more. Against the first budget they would
        // count twice, and a document of a little over half the limit would be refused.
        readlimits::Budget again;
        // Comes after the counting pass, so a form that pass refuses leaves the caller's document
        // as it was.
        doc.Clear();
        // The pictures are put in under their names before the text that refers to them is built.
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            doc.Text().addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        Unpacker(structure_, doc, again, true).Read();
    }

private:
    // Has to stay above pictures_: members are made in the order they are declared, and the
    // receiver is given this budget when it is made.
    readlimits::Budget budget_;
    readapart::PictureReceiver pictures_;
    QByteArray structure_;
};

}  // namespace

bool PackDocument(const Document& doc, const readapart::FrameSink& sink, const QHash<qint64, qint32>& ahead) {
    const QMap<QString, QImage> pictures = Pictures(doc.Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        // Copies of a QImage share their cache key until one is changed. A picture altered after
        // it was decoded has a new key, is not found here, and is sent whole under its name.
        const auto sent = ahead.constFind(it.value().cacheKey());
        if (!(sent != ahead.constEnd() ? readapart::WritePictureName(it.key(), *sent, sink)
                                       : readapart::WritePixels(it.key(), it.value(), sink)))
            return false;
    }
    QByteArray structure;
    Packer(structure).Write(doc);
    // A structure of 2.5 MiB goes out as three pieces, the last of half a MiB, since mid stops at
    // the end of the array. The pieces carry no number; the other side joins them in the order
    // they come.
    for (qsizetype at = 0; at < structure.size(); at += kPiece)
        if (!sink(readchild::Frame::DocumentPiece, structure.mid(at, kPiece))) return false;
    return true;
}

// The hook holds the address of this object and uses sent_ and ok_. Both are declared before
// hook_, so they exist before it can be called and outlast it.
PackingAhead::PackingAhead(readapart::FrameSink sink)
    : sink_(std::move(sink)), hook_([this](const QImage& image) {
          // A picture decoded again under the same key is not sent twice. Once a write has failed,
          // ok_ stays false: later pictures are passed over and Pack answers false without
          // writing.
          if (!ok_ || sent_.contains(image.cacheKey())) return;
          ok_ = readapart::WritePixelsAhead(image, sink_);
          // The number is the count before this picture is added, so the pictures sent ahead are
          // 0, 1, 2 in the order of sending. A failed write gets no number.
          if (ok_) sent_.insert(image.cacheKey(), qint32(sent_.size()));
      }) {}

bool PackingAhead::Pack(const Document& doc) { return ok_ && PackDocument(doc, sink_, sent_); }

QByteArray PackDocument(const Document& doc) {
    QByteArray frames;
    PackDocument(doc, readapart::IntoArray(frames));
    return frames;
}

void UnpackDocument(const QByteArray& packed, Document& doc) {
    DocumentFrames frames;
    readapart::SplitFrames(packed, [&](readchild::Frame type, const QByteArray& payload) {
        // A foreign frame ends the unpacking before Build is reached, so the document is untouched
        // at that point.
        if (!frames.Take(type, payload)) throw Refusal(Refusal::Damaged, "документ передан повреждённым");
    });
    frames.Build(doc);
}

// Gives 3 when the file cannot be opened, 1 when the output takes no more, and 0 otherwise. A
// document that could not be read also gives 0: the failure is told in the closing frame, with no
// structure before it.
int WriteDocumentFrames(const QString& file) {
    QFile f(file);
    if (!readchild::OpenForReading(f)) return 3;
    Document doc;
    // Made before the load, because pictures are sent from inside the decoding. Made after it,
    // there would be none to send ahead.
    PackingAhead packing(readchild::WriteFrame);
    // The size is looked at before readAll, so a file past the limit is refused without being
    // brought into memory.
    const LoadResult r = f.size() > readlimits::MaxBytes()
                             ? LoadResult{false, DocFormat::Unknown, readlimits::TooLargeText(readlimits::MaxBytes())}
                             : LoadDocumentInProcess(f.readAll(), doc);
    if (r.ok && !packing.Pack(doc)) return 1;
    QByteArray result;
    QDataStream out(&result, QIODevice::WriteOnly);
    out << r.ok << qint32(r.format) << r.error;
    // Has to be the last frame: the other side takes this one as the end and treats a frame after
    // it as a damaged answer.
    return readchild::WriteFrame(readchild::Frame::DocumentEnd, result) ? 0 : 1;
}

LoadResult LoadDocumentApart(const QByteArray& bytes, const QString& file, const QString& shownName, Document& doc) {
    LoadResult r;
    // Taken from the bytes on this side, so the result names a format even when the reader fails.
    // The format the reader sends is read further down just to get to the error text behind it.
    r.format = DetectFormat(bytes);
    try {
        DocumentFrames frames;
        bool ended = false;
        // The pictures' pixels the budget allows and the text's own share.
        const qint64 most = readlimits::MaxBytes() * 2 + (qint64(64) << 20);
        readapart::Run("document", bytes, file, kPiece + 64, most, [&](readchild::Frame type, const QByteArray& payload) {
            if (ended) throw Refusal::WithText(Refusal::Unreadable, "ответ программы чтения повреждён");
            if (frames.Take(type, payload)) return;
            if (type != readchild::Frame::DocumentEnd) throw Refusal::WithText(Refusal::Unreadable, "ответ программы чтения повреждён");
            QDataStream in(payload);
            qint32 format = 0;
            in >> r.ok >> format >> r.error;
            // Set before Build runs, so from here on no further frame is taken and no place is
            // given for a payload.
            ended = true;
            // Built while the reader ends; one that then ends otherwise than normally leaves it dropped below.
            if (r.ok) frames.Build(doc);
        }, [&](readchild::Frame type, qint64 length) { return ended ? nullptr : frames.Place(type, length); });
        // Run can return without the closing frame having come. Without this test r would be
        // handed back as it was before the read, with nothing to say why the document is missing.
        if (!ended) throw Refusal::WithText(Refusal::Unreadable, "программа чтения не закончила работу");
        if (!r.ok) doc.Clear();
    } catch (const Refusal& refusal) {
        // The refusal may come when the document is partly or wholly built, for instance when the
        // reader ends badly after its last frame. Clearing it here means a failed result does not
        // come with half a text.
        doc.Clear();
        r.ok = false;
        r.error = readapart::RefusalText(shownName, refusal);
    }
    return r;
}

}  // namespace richdoc

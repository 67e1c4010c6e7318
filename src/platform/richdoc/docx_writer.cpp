// DOCX (Office Open XML word-processing document) of a document.
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "platform/richdoc/zipio.h"

#include <QBuffer>
#include <pugixml.hpp>
#include <sstream>

namespace richdoc {

namespace {

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Serialises without indentation or line breaks, so no whitespace is added between elements. When
// the tree has no declaration node, as with the header and footer parts, pugixml writes a plain
// XML declaration itself.
QByteArray Xml(const pugi::xml_document& x) {
    std::ostringstream s;
    x.save(s, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(s.str());
}

std::string U8(const QString& s) { return s.toStdString(); }
// QColor::name() gives "#rrggbb"; WordprocessingML wants the six digits without the hash, so pure
// red becomes "FF0000". Any alpha is dropped.
std::string Hex(const QColor& c) { return U8(c.name().mid(1).toUpper()); }
// Twips are twentieths of a point, the unit of page sizes, margins and column widths here. Lengths
// that come from Qt in pixels don't pass through this; they are multiplied by 15 instead.
int Twips(double mm) { return qRound(mm * kTwipsPerMm); }

// Holds the state of one export. The lists and the drawing counter only grow and are not reset, so
// each document needs a fresh writer and a single call of Write. The Document is held by reference
// and must outlive the writer.
class DocxWriter {
public:
    explicit DocxWriter(const Document& doc) : doc_(doc) {}

    // Builds the body first, then the parts that depend on what the body used. ContentTypes and
    // Relations read media_, links_, header_ and footer_; calling them before the walk and Section
    // would leave out parts that the body refers to.
    QByteArray Write() {
        pugi::xml_document x;
        // The declaration is added by hand because the one pugixml writes by default carries
        // neither encoding nor standalone.
        x.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
        x.first_child().append_attribute("encoding") = "UTF-8";
        x.first_child().append_attribute("standalone") = "yes";
        pugi::xml_node root = x.append_child("w:document");
        root.append_attribute("xmlns:w") = kW;
        root.append_attribute("xmlns:r") = kRel;
        root.append_attribute("xmlns:wp") = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
        root.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
        root.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
        pugi::xml_node body = root.append_child("w:body");
        // Visits top-level items in document order, so picture and link numbers follow the order
        // in which they are met.
        ForEachItem(
            doc_.Text().rootFrame(), [&](const QTextBlock& b) { Paragraph(body, b); },
            [&](QTextTable* t) { Table(body, t); });
        // Must stay last: w:sectPr has to be the final child of w:body. This call also fills
        // header_ and footer_, which the entries below test.
        Section(body);

        QList<ZipEntry> entries;
        entries.append({QStringLiteral("[Content_Types].xml"), ContentTypes()});
        entries.append({QStringLiteral("_rels/.rels"),
                        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                                          "</Relationships>")});
        entries.append({QStringLiteral("word/document.xml"), Xml(x)});
        entries.append({QStringLiteral("word/_rels/document.xml.rels"), Relations()});
        if (!header_.isEmpty()) entries.append({QStringLiteral("word/header1.xml"), header_});
        if (!footer_.isEmpty()) entries.append({QStringLiteral("word/footer1.xml"), footer_});
        // Part names count from 1 while the list counts from 0: media_[0] becomes image1.png.
        // Relations and Picture use the same numbering, so a change here has to be made in all
        // three.
        for (int i = 0; i < media_.size(); ++i)
            entries.append({QStringLiteral("word/media/image%1.png").arg(i + 1), media_[i]});
        QByteArray out;
        WriteZip(entries, out);
        return out;
    }

private:
    const Document& doc_;
    // PNG bytes in order of use. The entry at index i is the part image(i+1).png and the
    // relationship rIdImg(i+1), so entries must not be removed or reordered once the body refers
    // to them.
    QList<QByteArray> media_;
    QStringList links_;  // hyperlink addresses, relationship "rIdLink" + position from 1
    // Serialised parts, filled by Section. Empty means the document has no such part, and then its
    // zip entry, content type, relationship and section reference are all left out together.
    QByteArray header_, footer_;
    // Next drawing id, counted across the document so that no two drawings share one.
    int drawingId_ = 1;

    // Declares the type of each part. Pictures and relationship files are covered by their
    // extension; the main document, header and footer need an override by name, since the plain
    // "xml" default would not tell a reader what they are.
    QByteArray ContentTypes() const {
        QByteArray s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
        if (!header_.isEmpty())
            s += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        if (!footer_.isEmpty())
            s += "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
        return s + "</Types>";
    }

    // Maps the ids written in the body to parts and addresses. The id patterns must match those in
    // Picture, Paragraph and Section exactly, because an r:id without an entry here makes the
    // document invalid.
    QByteArray Relations() const {
        QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int i = 0; i < media_.size(); ++i)
            s += "<Relationship Id=\"rIdImg" + QByteArray::number(i + 1) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image" +
                 QByteArray::number(i + 1) + ".png\"/>";
        for (int i = 0; i < links_.size(); ++i) {
            // This XML is put together as text, so the address has to be escaped by hand: an & in
            // a query string becomes &amp;. Elsewhere pugixml does the escaping.
            const QString target = links_[i].toHtmlEscaped();
            s += "<Relationship Id=\"rIdLink" + QByteArray::number(i + 1) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"" +
                 target.toUtf8() + "\" TargetMode=\"External\"/>";
        }
        if (!header_.isEmpty())
            s += "<Relationship Id=\"rIdHeader1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
        if (!footer_.isEmpty())
            s += "<Relationship Id=\"rIdFooter1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
        return s + "</Relationships>";
    }

    // Writes the character properties of one run. It must be called before any text is added,
    // since w:rPr has to be the first child of w:r.
    void RunProps(pugi::xml_node run, const QTextCharFormat& f) {
        const TextStyle s = TextStyle::FromFormat(f);
        pugi::xml_node pr = run.append_child("w:rPr");
        pugi::xml_node fonts = pr.append_child("w:rFonts");
        // The same family is set for Latin, other high-ANSI and complex-script characters, so one
        // run doesn't switch fonts between them.
        for (const char* a : {"w:ascii", "w:hAnsi", "w:cs"}) fonts.append_attribute(a) = U8(s.fontName).c_str();
        if (s.bold) pr.append_child("w:b");
        if (s.italic) pr.append_child("w:i");
        if (s.strikeOut) pr.append_child("w:strike");
        pr.append_child("w:color").append_attribute("w:val") = Hex(s.color).c_str();
        // w:sz counts half-points: size 10 is written as 20. The lower bound of 2 keeps a zero or
        // negative size from being written, giving 1 pt instead.
        pr.append_child("w:sz").append_attribute("w:val") = qMax(2, s.size * 2);
        if (s.background.isValid()) {
            pugi::xml_node shd = pr.append_child("w:shd");
            shd.append_attribute("w:val") = "clear";
            shd.append_attribute("w:color") = "auto";
            shd.append_attribute("w:fill") = Hex(s.background).c_str();
        }
        if (s.underline) pr.append_child("w:u").append_attribute("w:val") = "single";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            pr.append_child("w:vertAlign").append_attribute("w:val") = "superscript";
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            pr.append_child("w:vertAlign").append_attribute("w:val") = "subscript";
    }

    // Splits text into runs, because tabs and line breaks are elements in WordprocessingML and not
    // characters. "a\tb" gives one run with "a" and w:tab, then a second run with "b". Empty text
    // adds no run at all. The parent may be a paragraph, a hyperlink or a field.
    void TextRuns(pugi::xml_node p, const QString& text, const QTextCharFormat& f) {
        QString chunk;
        // Closes the pending text as one run, with the given element after it. With nothing
        // pending, as for a leading or repeated tab, the run holds just that element. Clearing
        // chunk keeps text from being written twice.
        auto flush = [&](const char* extra) {
            pugi::xml_node r = p.append_child("w:r");
            RunProps(r, f);
            if (!chunk.isEmpty()) {
                pugi::xml_node t = r.append_child("w:t");
                // Without this, readers may strip leading and trailing spaces, and words would
                // join where a format changes or a tab splits the text.
                t.append_attribute("xml:space") = "preserve";
                t.text() = U8(chunk).c_str();
                chunk.clear();
            }
            if (extra) r.append_child(extra);
        };
        for (QChar ch : text) {
            // Tab and newline are tested before the range check below, which would otherwise drop
            // them as control characters. 0x2028 is the line separator Qt uses for a soft break
            // inside a block.
            if (ch == QLatin1Char('\t'))
                flush("w:tab");
            else if (ch.unicode() == 0x2028 || ch == QLatin1Char('\n'))
                flush("w:br");
            else if (ch.unicode() >= 0x20 || ch.unicode() == 0)
                chunk += ch;
        }
        if (!chunk.isEmpty()) flush(nullptr);
    }

    // Stores the picture as PNG whatever its source format and adds an inline drawing that refers
    // to it. A picture used twice is stored twice, under two numbers.
    void Picture(pugi::xml_node p, const QTextImageFormat& f) {
        // The namespace has to be spelled out, since this method hides the free function of the
        // same name. A picture that can't be found returns before media_ grows, so no number is
        // used up and no relationship is left without a part.
        const QImage image = richdoc::Picture(doc_.Text(), f.name());
        if (image.isNull()) return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        media_.append(png);
        const int no = media_.size();
        // Drawings are measured in EMU, 914400 to the inch, so a pixel at 96 dpi is 9525. A width
        // of 100 px becomes 952500. Width and height each fall back to the image's own pixels when
        // the format doesn't give them.
        const long long cx = qRound64((f.width() > 0 ? f.width() : image.width()) * 9525);
        const long long cy = qRound64((f.height() > 0 ? f.height() : image.height()) * 9525);
        const int id = drawingId_++;
        pugi::xml_node inl = p.append_child("w:r").append_child("w:drawing").append_child("wp:inline");
        for (const char* a : {"distT", "distB", "distL", "distR"}) inl.append_attribute(a) = 0;
        pugi::xml_node ext = inl.append_child("wp:extent");
        ext.append_attribute("cx") = cx;
        ext.append_attribute("cy") = cy;
        pugi::xml_node docPr = inl.append_child("wp:docPr");
        docPr.append_attribute("id") = id;
        docPr.append_attribute("name") = U8(QStringLiteral("Picture %1").arg(id)).c_str();
        pugi::xml_node gd = inl.append_child("a:graphic").append_child("a:graphicData");
        gd.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
        pugi::xml_node pic = gd.append_child("pic:pic");
        pugi::xml_node nv = pic.append_child("pic:nvPicPr");
        pugi::xml_node cnv = nv.append_child("pic:cNvPr");
        cnv.append_attribute("id") = id;
        cnv.append_attribute("name") = U8(QStringLiteral("image%1.png").arg(no)).c_str();
        nv.append_child("pic:cNvPicPr");
        pugi::xml_node fill = pic.append_child("pic:blipFill");
        fill.append_child("a:blip").append_attribute("r:embed") = U8(QStringLiteral("rIdImg%1").arg(no)).c_str();
        fill.append_child("a:stretch").append_child("a:fillRect");
        pugi::xml_node sp = pic.append_child("pic:spPr");
        pugi::xml_node xfrm = sp.append_child("a:xfrm");
        pugi::xml_node off = xfrm.append_child("a:off");
        off.append_attribute("x") = 0;
        off.append_attribute("y") = 0;
        pugi::xml_node aext = xfrm.append_child("a:ext");
        // The shape's size repeats wp:extent; both must carry the same values, or the picture
        // would be scaled differently from the space kept for it.
        aext.append_attribute("cx") = cx;
        aext.append_attribute("cy") = cy;
        pugi::xml_node geom = sp.append_child("a:prstGeom");
        geom.append_attribute("prst") = "rect";
        geom.append_child("a:avLst");
    }

    // Writes one block as w:p, into the body or a table cell. The children of w:pPr are appended
    // in the sequence the schema prescribes: page break, shading, tabs, spacing, indents,
    // alignment, mark properties. A new property has to go in at its schema position, not simply
    // at the end.
    void Paragraph(pugi::xml_node parent, const QTextBlock& b) {
        pugi::xml_node p = parent.append_child("w:p");
        pugi::xml_node pr = p.append_child("w:pPr");
        if (BreaksBefore(b)) pr.append_child("w:pageBreakBefore");
        const QTextBlockFormat bf = b.blockFormat();
        if (bf.background().style() != Qt::NoBrush) {
            pugi::xml_node shd = pr.append_child("w:shd");
            shd.append_attribute("w:val") = "clear";
            shd.append_attribute("w:color") = "auto";
            shd.append_attribute("w:fill") = Hex(bf.background().color()).c_str();
        }
        if (!bf.tabPositions().isEmpty()) {
            pugi::xml_node tabs = pr.append_child("w:tabs");
            for (const QTextOption::Tab& tab : bf.tabPositions()) {
                pugi::xml_node t = tabs.append_child("w:tab");
                // Tab types other than right and center, including Qt's delimiter tab, are written
                // as left.
                t.append_attribute("w:val") = tab.type == QTextOption::RightTab    ? "right"
                                              : tab.type == QTextOption::CenterTab ? "center"
                                                                                   : "left";
                // Pixels to twips at 96 dpi: 1440 / 96 = 15, so 40 px becomes 600. The same factor
                // is used for the indents below and for cell padding.
                t.append_attribute("w:pos") = qRound(TabFromMargin(bf, tab) * 15);
            }
        }
        pugi::xml_node sp = pr.append_child("w:spacing");
        // Zeros are written out so that paragraph spacing doesn't depend on the defaults of the
        // program that opens the file.
        sp.append_attribute("w:before") = 0;
        sp.append_attribute("w:after") = 0;
        if (bf.leftMargin() > 0 || bf.rightMargin() > 0 || bf.textIndent() != 0) {
            pugi::xml_node ind = pr.append_child("w:ind");
            if (bf.leftMargin() > 0) ind.append_attribute("w:left") = qRound(bf.leftMargin() * 15);
            if (bf.rightMargin() > 0) ind.append_attribute("w:right") = qRound(bf.rightMargin() * 15);
            if (bf.textIndent() > 0) ind.append_attribute("w:firstLine") = qRound(bf.textIndent() * 15);
            // Word has no negative first-line indent; it is a hanging indent with a positive
            // value. A text indent of -20 px becomes w:hanging 300.
            if (bf.textIndent() < 0) ind.append_attribute("w:hanging") = qRound(-bf.textIndent() * 15);
        }
        const Qt::Alignment a = bf.alignment();
        pr.append_child("w:jc").append_attribute("w:val") =
            a & Qt::AlignHCenter ? "center" : a & Qt::AlignRight ? "right" : a & Qt::AlignJustify ? "both" : "left";
        {
            // The paragraph mark's font keeps the height of an empty line.
            pugi::xml_node mark = pr.append_child("w:rPr");
            const TextStyle s = TextStyle::FromFormat(b.charFormat());
            mark.append_child("w:sz").append_attribute("w:val") = qMax(2, s.size * 2);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // Qt can join neighbouring pictures of equal format into one fragment, with one
                // object character for each, so the length is the number of pictures to write.
                for (int i = 0; i < frag.length(); ++i) Picture(p, f.toImageFormat());
                continue;
            }
            if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                // The address is appended before the id is formed, so the list size is already its
                // position from 1: the first link gets rIdLink1. Repeated addresses get a
                // relationship each.
                links_.append(f.anchorHref());
                pugi::xml_node link = p.append_child("w:hyperlink");
                link.append_attribute("r:id") = U8(QStringLiteral("rIdLink%1").arg(links_.size())).c_str();
                TextRuns(link, frag.text(), f);
                continue;
            }
            TextRuns(p, frag.text(), f);
        }
    }

    // Writes one side of a table or cell border. A missing style or a width of zero or less gives
    // "nil", which also overrides a border that would otherwise be inherited from the table.
    static void Border(pugi::xml_node parent, const char* side, int widthPx, const QColor& color, bool none) {
        pugi::xml_node b = parent.append_child(side);
        b.append_attribute("w:val") = none || widthPx <= 0 ? "nil" : "single";
        // One pixel at 96 dpi is 0.75 pt, or 6 eighths. A 2 px line gives 12, and a 20 px line
        // would give 120 and is cut to 96, the largest width the format allows.
        b.append_attribute("w:sz") = qBound(2, widthPx * 6, 96);  // eighths of a point
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = color.isValid() ? Hex(color).c_str() : "auto";
    }

    // Writes a table row by row on a fixed column grid. Qt returns the same merged cell for each
    // position it covers, while WordprocessingML wants one wide cell per row and a continuation
    // cell in each further row, so the loop below sorts the positions into these cases.
    void Table(pugi::xml_node body, QTextTable* t) {
        const QTextTableFormat tf = t->format();
        // A table has no page-break property of its own, so an empty paragraph that starts a new
        // page is put in front of it.
        if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            body.append_child("w:p").append_child("w:pPr").append_child("w:pageBreakBefore");
        const QList<double> widths = ColumnWidthsMm(t, BodyWidthMm(doc_.page));
        // Used for the whole table and also as the fallback colour of cell borders; black when the
        // table sets no border brush.
        const QColor tableBorder = tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush().color() : QColor(Qt::black);
        const bool noBorder = tf.borderStyle() == QTextFrameFormat::BorderStyle_None;
        const int borderPx = qRound(tf.border());
        pugi::xml_node tbl = body.append_child("w:tbl");
        pugi::xml_node pr = tbl.append_child("w:tblPr");
        pugi::xml_node tw = pr.append_child("w:tblW");
        tw.append_attribute("w:w") = 0;
        tw.append_attribute("w:type") = "auto";
        pugi::xml_node borders = pr.append_child("w:tblBorders");
        for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
            Border(borders, side, borderPx, tableBorder, noBorder);
        if (tf.background().style() != Qt::NoBrush) {
            pugi::xml_node shd = pr.append_child("w:shd");
            shd.append_attribute("w:val") = "clear";
            shd.append_attribute("w:color") = "auto";
            shd.append_attribute("w:fill") = Hex(tf.background().color()).c_str();
        }
        pugi::xml_node mar = pr.append_child("w:tblCellMar");
        for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
            pugi::xml_node m = mar.append_child(side);
            m.append_attribute("w:w") = qRound(tf.cellPadding() * 15);
            m.append_attribute("w:type") = "dxa";
        }
        pugi::xml_node grid = tbl.append_child("w:tblGrid");
        for (double w : widths) grid.append_child("w:gridCol").append_attribute("w:w") = Twips(w);

        for (int r = 0; r < t->rows(); ++r) {
            pugi::xml_node tr = tbl.append_child("w:tr");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // A position covered by a cell that starts further left is skipped, as w:gridSpan
                // already accounts for it. With a cell spanning columns 1 and 2, c = 1 writes it
                // and c = 2 is passed over.
                if (cell.column() != c) continue;
                const int span = cell.columnSpan();
                double width = 0;
                // The cell is as wide as the columns it spans: 30 mm and 45 mm give 75 mm. The
                // second condition keeps the sum inside the width list.
                for (int k = 0; k < span && c + k < widths.size(); ++k) width += widths[c + k];
                pugi::xml_node tc = tr.append_child("w:tc");
                pugi::xml_node tcPr = tc.append_child("w:tcPr");
                pugi::xml_node w = tcPr.append_child("w:tcW");
                w.append_attribute("w:w") = Twips(width);
                w.append_attribute("w:type") = "dxa";
                if (span > 1) tcPr.append_child("w:gridSpan").append_attribute("w:val") = span;
                // The cell began in an earlier row, so this one only continues the merge: w:vMerge
                // without a value, and the empty paragraph a cell must have. Width and span were
                // written above because the continuation has to cover the same grid columns. The
                // contents are written once, in the first row.
                if (cell.row() != r) {
                    tcPr.append_child("w:vMerge");
                    tc.append_child("w:p");
                    continue;
                }
                if (cell.rowSpan() > 1) tcPr.append_child("w:vMerge").append_attribute("w:val") = "restart";
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (cf.leftBorderBrush().style() != Qt::NoBrush || cf.hasProperty(QTextFormat::TableCellLeftBorder)) {
                    const QColor bc = cf.leftBorderBrush().style() != Qt::NoBrush ? cf.leftBorderBrush().color() : tableBorder;
                    pugi::xml_node cb = tcPr.append_child("w:tcBorders");
                    // Each side by its own width and style (a cell may leave sides out).
                    const std::pair<const char*, std::pair<int, int>> sides[] = {
                        {"w:top", {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle}},
                        {"w:left", {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle}},
                        {"w:bottom", {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle}},
                        {"w:right", {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle}}};
                    for (const auto& [name, props] : sides) {
                        // Width and style fall back separately to the table's values, so a side
                        // can take its own width and still follow the table's style.
                        const int bw = cf.hasProperty(props.first) ? qRound(cf.doubleProperty(props.first)) : borderPx;
                        const bool none = cf.hasProperty(props.second)
                                              ? cf.intProperty(props.second) == QTextFrameFormat::BorderStyle_None
                                              : noBorder;
                        Border(cb, name, bw, bc, none);
                    }
                }
                if (cf.background().style() != Qt::NoBrush) {
                    pugi::xml_node shd = tcPr.append_child("w:shd");
                    shd.append_attribute("w:val") = "clear";
                    shd.append_attribute("w:color") = "auto";
                    shd.append_attribute("w:fill") = Hex(cf.background().color()).c_str();
                }
                const auto va = cf.verticalAlignment();
                if (va == QTextCharFormat::AlignMiddle) tcPr.append_child("w:vAlign").append_attribute("w:val") = "center";
                if (va == QTextCharFormat::AlignBottom) tcPr.append_child("w:vAlign").append_attribute("w:val") = "bottom";
                const QList<QTextBlock> blocks = CellBlocks(cell);
                for (const QTextBlock& b : blocks) Paragraph(tc, b);
                // A cell without any paragraph is invalid, and Word may refuse the file.
                if (blocks.isEmpty()) tc.append_child("w:p");
            }
        }
    }

    // Builds a header or footer as a part of its own, with the root element given by tag. Text and
    // page line are separate centred paragraphs, text first. Everything goes through TextRuns,
    // which writes no relationship ids; this matters because Relations serves the main document
    // only.
    QByteArray HeaderPart(const char* tag, const QString& text, bool pageLine) {
        pugi::xml_document x;
        pugi::xml_node root = x.append_child(tag);
        root.append_attribute("xmlns:w") = kW;
        root.append_attribute("xmlns:r") = kRel;
        const QTextCharFormat f = doc_.CharFormat(10);
        if (!text.isEmpty()) {
            pugi::xml_node p = root.append_child("w:p");
            p.append_child("w:pPr").append_child("w:jc").append_attribute("w:val") = "center";
            TextRuns(p, text, f);
        }
        if (pageLine) {
            pugi::xml_node p = root.append_child("w:p");
            p.append_child("w:pPr").append_child("w:jc").append_attribute("w:val") = "center";
            const PageSetup& pg = doc_.page;
            // A prefix is followed by one space, and an empty one adds nothing. Prefix "A" gives
            // "A Лист 1 из 1" before the fields are updated.
            TextRuns(p, (pg.pageNumberPrefix.isEmpty() ? QString() : pg.pageNumberPrefix + QLatin1Char(' ')) +
                            QStringLiteral("Лист "), f);
            auto field = [&](const char* instr) {
                pugi::xml_node fs = p.append_child("w:fldSimple");
                fs.append_attribute("w:instr") = instr;
                // The "1" is the stored field result, shown until the program that opens the file
                // works out the real number. It also carries the character format of the field.
                TextRuns(fs, QStringLiteral("1"), f);
            };
            field("PAGE");
            TextRuns(p, QStringLiteral(" из "), f);
            field("NUMPAGES");
        }
        return Xml(x);
    }

    // Appends the page settings and builds the header and footer parts. The parts come first
    // because the references below are written just for those that exist.
    void Section(pugi::xml_node body) {
        const PageSetup& p = doc_.page;
        // Page numbering alone is enough to create a header, even with no header text. The page
        // line goes into the header and not the footer.
        if (!p.header.isEmpty() || p.pageNumbering) header_ = HeaderPart("w:hdr", p.header, p.pageNumbering);
        if (!p.footer.isEmpty()) footer_ = HeaderPart("w:ftr", p.footer, false);
        pugi::xml_node sect = body.append_child("w:sectPr");
        if (!header_.isEmpty()) {
            pugi::xml_node h = sect.append_child("w:headerReference");
            h.append_attribute("w:type") = "default";
            h.append_attribute("r:id") = "rIdHeader1";
        }
        if (!footer_.isEmpty()) {
            pugi::xml_node h = sect.append_child("w:footerReference");
            h.append_attribute("w:type") = "default";
            h.append_attribute("r:id") = "rIdFooter1";
        }
        const QSizeF paper = p.PaperSizeMm();
        pugi::xml_node sz = sect.append_child("w:pgSz");
        sz.append_attribute("w:w") = Twips(paper.width());
        sz.append_attribute("w:h") = Twips(paper.height());
        // w:orient doesn't turn the page by itself; width and height are written just as
        // PaperSizeMm returns them.
        if (p.landscape) sz.append_attribute("w:orient") = "landscape";
        pugi::xml_node mar = sect.append_child("w:pgMar");
        mar.append_attribute("w:top") = Twips(p.marginTop);
        mar.append_attribute("w:right") = Twips(p.marginRight);
        mar.append_attribute("w:bottom") = Twips(p.marginBottom);
        mar.append_attribute("w:left") = Twips(p.marginLeft);
        // Distance of the header from the paper edge, set to half the margin: a top margin of 20
        // mm puts it at 10 mm. A negative margin gives zero here. The footer follows the bottom
        // margin in the same way.
        mar.append_attribute("w:header") = Twips(qMax(0.0, p.marginTop / 2));
        mar.append_attribute("w:footer") = Twips(qMax(0.0, p.marginBottom / 2));
        mar.append_attribute("w:gutter") = 0;
    }
};

}  // namespace

// Uses a new writer for each call, so numbering starts at 1 each time and nothing carries over
// between documents.
QByteArray ToDocx(const Document& doc) {
    return DocxWriter(doc).Write();
}

// Builds the whole package in memory before touching the path, so an empty result fails without
// calling WriteFile. The error pointer may be null in that case; it is then handed on to WriteFile
// for errors in writing.
bool WriteDocxFile(const Document& doc, const QString& path, QString* error) {
    const QByteArray bytes = ToDocx(doc);
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("DOCX not written");
        return false;
    }
    return WriteFile(path, bytes, error);
}

}  // namespace richdoc

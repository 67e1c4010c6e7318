// RTF of a document.
#include "platform/codepage.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"

#include <QBuffer>
#include <QSaveFile>

namespace richdoc {

namespace {

// Writes the body first and the file head last: FontIndex and ColorIndex fill fonts_ and colors_
// while the body refers to them by number, and Write then puts the finished tables in front. The
// private methods append through out_, which points at a local of Write, so they may run only
// while Write does.
class RtfWriter {
public:
    explicit RtfWriter(const Document& doc) : doc_(doc) {}

    QByteArray Write() {
        CollectTables();
        QByteArray body;
        out_ = &body;
        const PageSetup& p = doc_.page;
        const QSizeF paper = p.PaperSizeMm();
        // Lengths go out in twips, 1440 to the inch: a paper width of 210 mm is 11905.5 and
        // becomes 11906.
        Put("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6", Twips(paper.width()), Twips(paper.height()),
            Twips(p.marginLeft), Twips(p.marginRight), Twips(p.marginTop), Twips(p.marginBottom));
        if (p.landscape) out_->append("\\landscape");
        out_->append("\\sectd");
        if (p.landscape) out_->append("\\lndscpsxn");
        Put("\\pgwsxn%1\\pghsxn%2", Twips(paper.width()), Twips(paper.height()));
        out_->append("\n");
        // The header text and the page line share one header group, as two paragraphs when both
        // are wanted.
        if (!p.header.isEmpty() || p.pageNumbering) {
            out_->append("{\\header\\pard\\plain\\qc");
            Font(doc_.CharFormat(10));
            if (!p.header.isEmpty()) {
                Text(p.header);
                // Ends the text's paragraph and opens the one of the page line; \plain drops the
                // font, so it has to be set again.
                out_->append("\\par\\pard\\plain\\qc");
                Font(doc_.CharFormat(10));
            }
            if (p.pageNumbering) {
                Text((p.pageNumberPrefix.isEmpty() ? QString() : p.pageNumberPrefix + QLatin1Char(' ')) +
                     QStringLiteral("Лист "));
                out_->append("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}");
                Text(QStringLiteral(" из "));
                out_->append("{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}");
            }
            out_->append("\\par}\n");
        }
        if (!p.footer.isEmpty()) {
            out_->append("{\\footer\\pard\\plain\\qc");
            Font(doc_.CharFormat(10));
            Text(p.footer);
            out_->append("\\par}\n");
        }
        ForEachItem(
            doc_.Text().rootFrame(), [&](const QTextBlock& b) { Paragraph(b, false, true); },
            [&](QTextTable* t) { Table(t); });

        QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            head += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
            head += Escape(fonts_[i]) + ";}";
        }
        // The lone semicolon is entry 0, the automatic colour, so the colours of colors_ count
        // from 1.
        head += "}\n{\\colortbl;";
        for (const QColor& c : colors_)
            head += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                    QByteArray::number(c.blue()) + ";";
        head += "}\n";
        return head + body + "}\n";
    }

private:
    const Document& doc_;
    QByteArray* out_ = nullptr;
    QStringList fonts_;
    QList<QColor> colors_;
    QSet<QTextTable*> tables_;

    void CollectTables() {
        for (QTextTable* t : doc_.Tables()) tables_.insert(t);
    }

    template <class... A>
    void Put(const char* pattern, A... args) {
        // Arguments fill the markers in order, and a marker that occurs several times gets the
        // same value everywhere, as the padding in Table does.
        QString s = QString::fromLatin1(pattern);
        ((s = s.arg(args)), ...);
        out_->append(s.toLatin1());
    }
    static int Twips(double mm) { return qRound(mm * kTwipsPerMm); }

    // Gives the font's place in fonts_, adding it at first use. Write numbers the font table in
    // the same order, so entries must not be moved or removed once handed out.
    int FontIndex(const QString& name) {
        const QString n = name.isEmpty() ? QStringLiteral("Arial") : name;
        int i = fonts_.indexOf(n);
        if (i < 0) {
            fonts_.append(n);
            i = fonts_.size() - 1;
        }
        return i;
    }
    int ColorIndex(const QColor& c) {
        // Rebuilt from red, green and blue alone, so that colours differing just in opacity share
        // an entry.
        const QColor rgb(c.red(), c.green(), c.blue());
        int i = colors_.indexOf(rgb);
        if (i < 0) {
            colors_.append(rgb);
            i = colors_.size() - 1;
        }
        // One more than the list position, because entry 0 of the colour table is the automatic
        // colour.
        return i + 1;
    }

    // Turns text into pure ASCII. The order of the tests matters: tab and line feed must be caught
    // before control characters are dropped, and the no-break space before the Windows-1251 test.
    static QByteArray Escape(const QString& text) {
        QByteArray out;
        for (QChar ch : text) {
            const ushort u = ch.unicode();
            // These three are RTF syntax and would open a control word or a group if left bare.
            if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
                out += '\\';
                out += char(u);
            } else if (ch == QLatin1Char('\t')) {
                // The blank ends the control word and is swallowed by the reader; without it a
                // following letter would join the word.
                out += "\\tab ";
            } else if (u == 0x2028 || ch == QLatin1Char('\n')) {
                out += "\\line ";
            } else if (u == 0xA0) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else if (codepage::InCp1251(ch)) {
                // A byte of the code page in hex: the Cyrillic capital A, U+0410, is 0xC0 and
                // becomes \'c0.
                out += "\\'" + QByteArray::number(codepage::Cp1251Code(ch), 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(qint16(u)) + "?";
            }
        }
        return out;
    }
    void Text(const QString& s) {
        // Ends the control word before the text; otherwise the first letters or digits would be
        // read as part of it.
        out_->append(' ');
        out_->append(Escape(s));
    }

    void Font(const QTextCharFormat& f) {
        const TextStyle s = TextStyle::FromFormat(f);
        // \fs counts half-points, so 10 points are \fs20; the lower bound keeps a missing size
        // from giving \fs0.
        Put("\\f%1\\fs%2", FontIndex(s.fontName), qMax(2, s.size * 2));
        if (s.bold) out_->append("\\b");
        if (s.italic) out_->append("\\i");
        if (s.underline) out_->append("\\ul");
        if (s.strikeOut) out_->append("\\strike");
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out_->append("\\super");
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out_->append("\\sub");
        Put("\\cf%1", ColorIndex(s.color));
        if (s.background.isValid()) Put("\\chcbpat%1\\cb%1", ColorIndex(s.background));
    }

    void Picture(const QTextImageFormat& f) {
        // The namespace is needed: inside the class the plain name means this method.
        const QImage image = richdoc::Picture(doc_.Text(), f.name());
        if (image.isNull()) return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A size missing in the format falls back to the image's own pixels.
        const double w = f.width() > 0 ? f.width() : image.width();
        const double h = f.height() > 0 ? f.height() : image.height();
        // \picw and \pich give the stored pixels, the goals the shown size in twips at 15 per
        // pixel (1440 / 96): 100 pixels become 1500.
        Put("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n", image.width(), image.height(),
            qRound(w * 15), qRound(h * 15));
        const QByteArray hex = png.toHex();
        // Lines of 128 hex digits hold 64 bytes; readers skip the line ends inside the data.
        for (qsizetype i = 0; i < hex.size(); i += 128) out_->append(hex.mid(i, 128) + "\n");
        out_->append("}");
    }

    // One paragraph; inTable marks it as table text, last ends a cell's text with \cell instead of \par.
    void Paragraph(const QTextBlock& b, bool inTable, bool endWithPar) {
        // With endWithPar false the paragraph is left open, and Table closes it with \par between
        // the paragraphs of a cell or \cell after the last.
        const QTextBlockFormat bf = b.blockFormat();
        // Resets paragraph and character properties, so that nothing carries over from the
        // paragraph before and defaults such as a zero indent need not be written.
        out_->append("\\pard\\plain");
        if (inTable) out_->append("\\intbl");
        if (BreaksBefore(b)) out_->append("\\pagebb");
        const Qt::Alignment a = bf.alignment();
        out_->append(a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql");
        if (bf.leftMargin() > 0) Put("\\li%1", qRound(bf.leftMargin() * 15));
        // May be negative, which gives a hanging first line, hence the test for non-zero where the
        // margins test for positive.
        if (bf.textIndent() != 0) Put("\\fi%1", qRound(bf.textIndent() * 15));
        if (bf.rightMargin() > 0) Put("\\ri%1", qRound(bf.rightMargin() * 15));
        // The word for the kind of stop has to stand before its \tx. Other kinds than right and
        // centre are written as left stops.
        for (const QTextOption::Tab& tab : bf.tabPositions())
            Put(tab.type == QTextOption::RightTab ? "\\tqr\\tx%1" : tab.type == QTextOption::CenterTab ? "\\tqc\\tx%1" : "\\tx%1",
                qRound(TabFromMargin(bf, tab) * 15));
        if (bf.background().style() != Qt::NoBrush) Put("\\cbpat%1", ColorIndex(bf.background().color()));
        // The paragraph mark carries the font of the paragraph, so that an empty line keeps its height.
        Font(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // Equal pictures side by side form one fragment with one character for each, so
                // its length is the number of pictures.
                for (int i = 0; i < frag.length(); ++i) Picture(f.toImageFormat());
                continue;
            }
            // A hyperlink is a HYPERLINK field whose result is the link's text.
            const bool link = f.isAnchor() && !f.anchorHref().isEmpty();
            if (link) {
                QString href = f.anchorHref();
                // The address stands between quotes in the field instruction, and a quote of its
                // own would end it early.
                href.replace(QLatin1Char('"'), QStringLiteral("%22"));
                out_->append("{\\field{\\*\\fldinst HYPERLINK \"" + Escape(href) + "\"}{\\fldrslt ");
            }
            // The group keeps the fragment's character format from reaching the next one.
            out_->append("{");
            Font(f);
            Text(frag.text());
            out_->append("}");
            // Closes the field's result and then the field.
            if (link) out_->append("}}");
        }
        if (endWithPar) out_->append("\\par\n");
    }

    // Gives the border words of one side of a cell. Pixels become twips at 15 each, held within 1
    // to 255: a width of 2 gives 30, a width of 20 gives 255 instead of 300.
    QByteArray Border(const char* side, int width, const QColor& color, int style) {
        QByteArray s = "\\clbrdr";
        s += side;
        s += style == QTextFrameFormat::BorderStyle_None || width <= 0 ? "\\brdrnone" : "\\brdrs";
        s += "\\brdrw" + QByteArray::number(qBound(1, width * 15, 255));
        if (color.isValid()) s += "\\brdrcf" + QByteArray::number(ColorIndex(color));
        return s;
    }

    // RTF has no table as such, just rows that repeat their whole definition. Every row is
    // therefore written as the cell definitions, ended by \cellx, then the same number of cell
    // texts, ended by \cell, and \row.
    void Table(QTextTable* t) {
        const QTextTableFormat tf = t->format();
        const QList<double> widths = ColumnWidthsMm(t, BodyWidthMm(doc_.page));
        const int pad = qRound(tf.cellPadding() * 15);
        const int rows = t->rows(), cols = t->columns();
        // The break is carried by an empty paragraph ahead of the first row, which takes up a line
        // on the new page.
        if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out_->append("\\pard\\plain\\pagebb\\par\n");
        for (int r = 0; r < rows; ++r) {
            // The 3 after \trpaddfl and \trpaddfr says that the paddings are in twips.
            Put("\\trowd\\trgaph%1\\trleft0\\trpaddl%1\\trpaddr%1\\trpaddfl3\\trpaddfr3", pad);
            // Right edge of the current cell from the table's left, summed in millimetres and
            // rounded once per edge, so that rounding errors do not add up. Widths of 30 and 50 mm
            // give \cellx1701 and \cellx4535.
            double right = 0;
            QList<QTextTableCell> cells;
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                const int span = cell.columnSpan();
                if (cell.column() != c) continue;  // covered by a merge to the left
                // A merge across columns is written as one wide cell: its edge moves on by the
                // widths of the columns it covers.
                for (int k = 0; k < span && c + k < cols; ++k) right += widths[c + k];
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                // A merge down keeps a cell in every row: the first is marked \clvmgf and those
                // below \clvmrg. For a cell over rows 0 and 1, row 0 gets the first word and row 1
                // the second.
                if (cell.rowSpan() > 1 && cell.row() == r) out_->append("\\clvmgf");
                if (cell.row() != r) out_->append("\\clvmrg");
                // One colour serves all four sides: that of the cell's left border, else the
                // table's, else black.
                const QColor bc = cf.leftBorderBrush().style() != Qt::NoBrush ? cf.leftBorderBrush().color()
                                  : tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush().color()
                                                                            : QColor(Qt::black);
                // Each side by its own width and style (a cell may leave sides out), else by the table's.
                const auto side = [&](const char* name, int widthProperty, int styleProperty) {
                    const int bw = cf.hasProperty(widthProperty) ? qRound(cf.doubleProperty(widthProperty))
                                                                 : qRound(tf.border());
                    const int bs = cf.hasProperty(styleProperty) ? cf.intProperty(styleProperty) : int(tf.borderStyle());
                    return Border(name, bw, bc, bs);
                };
                out_->append(side("t", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle) +
                             side("l", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle) +
                             side("b", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle) +
                             side("r", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle));
                if (cf.background().style() != Qt::NoBrush)
                    Put("\\clcbpat%1", ColorIndex(cf.background().color()));
                else if (tf.background().style() != Qt::NoBrush)
                    Put("\\clcbpat%1", ColorIndex(tf.background().color()));
                const auto va = cf.verticalAlignment();
                out_->append(va == QTextCharFormat::AlignMiddle   ? "\\clvertalc"
                             : va == QTextCharFormat::AlignBottom ? "\\clvertalb"
                                                                  : "\\clvertalt");
                // \cellx ends the cell's definition, so merge marks, borders, fill and alignment
                // have to come before it.
                Put("\\cellx%1", Twips(right));
                cells.append(cell);
            }
            out_->append("\n");
            for (int i = 0; i < cells.size(); ++i) {
                const QTextTableCell& cell = cells[i];
                if (cell.row() != r) {
                    // The lower part of a merge still needs its empty cell, or the later texts of
                    // the row would slip one cell to the left.
                    out_->append("\\pard\\plain\\intbl\\cell\n");
                    continue;
                }
                const QList<QTextBlock> blocks = CellBlocks(cell);
                for (int k = 0; k < blocks.size(); ++k) {
                    Paragraph(blocks[k], true, false);
                    out_->append(k + 1 < blocks.size() ? "\\par\n" : "\\cell\n");
                }
            }
            out_->append("\\row\n");
        }
        out_->append("\\pard\\plain\n");
    }
};

}  // namespace

// A fresh writer for each call, so that the font and colour tables start empty.
QByteArray ToRtf(const Document& doc) {
    return RtfWriter(doc).Write();
}

// QSaveFile writes to a temporary file and puts it in place at commit. When opening or writing
// fails, commit is not reached and a file already at path stays as it was.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool WriteRtfFile(const Document& doc, const QString& path, QString* error) {
    return WriteFile(path, ToRtf(doc), error);
}

}  // namespace richdoc

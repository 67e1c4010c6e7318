// Plain text and HTML of a document.
#include "platform/codepage.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace richdoc {

namespace {

// Qt keeps a line break inside a paragraph as U+2028 and a picture as an object replacement
// character; the first becomes a line feed, the second is dropped.
QString BlockText(const QTextBlock& b) {
    QString t = b.text();
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    t.remove(QChar::ObjectReplacementCharacter);
    return t;
}

// Breaks a line into pieces of at most width characters, at the last blank when there is one.
void Wrap(const QString& line, int width, QStringList& out) {
    QString rest = line;
    // A width of 0 or less skips the loop and leaves the line whole.
    while (width > 0 && rest.size() > width) {
        // The search starts at index width, one past a full piece, so a blank right there counts:
        // "abcde fgh" at width 5 gives "abcde" and "fgh".
        int cut = rest.lastIndexOf(QLatin1Char(' '), width);
        // No blank, or just one at the very start, which would give an empty piece: cut hard at
        // width. Either way rest gets shorter, so the loop ends.
        if (cut <= 0) {
            out.append(rest.left(width));
            rest = rest.mid(width);
        } else {
            out.append(rest.left(cut));
            // The blank at the break is dropped.
            rest = rest.mid(cut + 1);
        }
    }
    // Also runs for an empty line, so empty paragraphs keep their line.
    out.append(rest);
}

}  // namespace

QString PlainText(const Document& doc, int lineWidth) {
    QStringList lines;
    auto addText = [&](const QString& text) {
        for (const QString& l : text.split(QLatin1Char('\n'))) Wrap(l, lineWidth, lines);
    };
    ForEachItem(
        doc.Text().rootFrame(), [&](const QTextBlock& b) { addText(BlockText(b)); },
        [&](QTextTable* t) {
            for (int r = 0; r < t->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    // Columns covered by a merge to the left add no cell and no tab.
                    if (cell.column() != c) continue;
                    QStringList parts;
                    // A cell covered from above stays as an empty text, so that the cells after it
                    // keep their place.
                    if (cell.row() == r)
                        for (const QTextBlock& b : CellBlocks(cell)) parts.append(BlockText(b));
                    cells.append(parts.join(QLatin1Char(' ')));
                }
                // Rows are wrapped like paragraphs, a tab counting as one character, and a line
                // break inside a cell splits the row.
                addText(cells.join(QLatin1Char('\t')));
            }
        });
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QByteArray ToText(const Document& doc, TextEncoding encoding, int lineWidth) {
    const QString text = PlainText(doc, lineWidth);
    if (encoding == TextEncoding::Ansi) return codepage::ToCp1251(text);
    // The byte-order mark of little-endian UTF-16. Low bytes then go first whatever the machine's
    // order: U+0410 becomes 10 04.
    QByteArray out("\xFF\xFE", 2);
    for (QChar ch : text) {
        out.append(char(ch.unicode() & 0xFF));
        out.append(char(ch.unicode() >> 8));
    }
    return out;
}

bool WriteTextFile(const Document& doc, const QString& path, TextEncoding encoding, QString* error) {
    // Passes no width, so files are wrapped at the default of 80 characters.
    return WriteFile(path, ToText(doc, encoding), error);
}

bool WriteHtml(const Document& doc, const QString& path, const QString& title, const QString& picturePrefix,
               QString* error) {
    QString html = doc.Text().toHtml();
    // Pictures go beside the page as files.
    const QDir dir = QFileInfo(path).absoluteDir();
    const auto pictures = Pictures(doc.Text());
    int n = 1;
    for (auto it = pictures.begin(); it != pictures.end(); ++it, ++n) {
        const QString file = QStringLiteral("%1%2.png").arg(picturePrefix).arg(n);
        // Pictures are saved before the page; when one fails, no page is written but the earlier
        // pictures stay on disk.
        if (!it.value().save(dir.filePath(file), "PNG")) {
            if (error) *error = QStringLiteral("Cannot write %1").arg(dir.filePath(file));
            return false;
        }
        // Points the page at the saved file in place of the picture's name in the document.
        html.replace(QStringLiteral("src=\"%1\"").arg(it.key()), QStringLiteral("src=\"%1\"").arg(file));
    }
    static const QRegularExpression charset(QStringLiteral("<meta charset=\"[^\"]*\"\\s*/?>"));
    // A charset declared by Qt would contradict the Windows-1251 bytes written below.
    html.remove(charset);
    const QString head = QStringLiteral("<head><title>%1</title>\n"
                                        "<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type>\n")
                             .arg(title.toHtmlEscaped());
    // Matches the real tag alone, since toHtml escapes angle brackets in the document's text.
    html.replace(QStringLiteral("<head>"), head);
    // Windows-1251 text; other characters as character references.
    QByteArray bytes;
    bytes.reserve(html.size());
    for (QChar ch : html) {
        // Negative for a character outside the code page: U+2264 is then written as &#8804;.
        const int code = codepage::Cp1251Code(ch);
        if (code >= 0)
            bytes.append(char(code));
        else
            bytes.append("&#" + QByteArray::number(ch.unicode()) + ";");
    }
    return WriteFile(path, bytes, error);
}

}  // namespace richdoc

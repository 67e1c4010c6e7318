#include "platform/richdoc/container.h"

#include "platform/read_limits.h"
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/packed.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/zipio.h"

#include "platform/codepage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QMutex>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace richdoc {

namespace {

const QByteArray kMime = QByteArrayLiteral("application/x-billing-richdoc");

QString ColorText(const QColor& c) { return c.isValid() ? c.name() : QString(); }
QColor TextColor(const QJsonValue& v) {
    const QString s = v.toString();
    return s.isEmpty() ? QColor() : QColor(s);
}

QJsonObject StylesJson(const Document& doc) {
    QJsonArray text;
    for (auto it = doc.textStyles.begin(); it != doc.textStyles.end(); ++it) {
        const TextStyle& s = *it;
        text.append(QJsonObject{{"no", it.key()}, {"font", s.fontName}, {"size", s.size},
                                {"color", ColorText(s.color)}, {"back", ColorText(s.background)},
                                {"bold", s.bold}, {"italic", s.italic}, {"underline", s.underline},
                                {"strike", s.strikeOut}, {"standard", s.standard}});
    }
    QJsonArray para;
    for (auto it = doc.paraStyles.begin(); it != doc.paraStyles.end(); ++it)
        para.append(QJsonObject{{"no", it.key()}, {"align", int(it->alignment)}, {"indent", it->leftIndent},
                                {"back", ColorText(it->background)}});
    return QJsonObject{{"text", text}, {"para", para}};
}

void ReadStyles(const QJsonObject& o, Document& doc) {
    if (o.contains("text")) {
        doc.textStyles.clear();
        for (const QJsonValue& v : o["text"].toArray()) {
            const QJsonObject s = v.toObject();
            TextStyle t;
            t.fontName = s["font"].toString(t.fontName);
            t.size = s["size"].toInt(t.size);
            t.color = TextColor(s["color"]);
            t.background = TextColor(s["back"]);
            t.bold = s["bold"].toBool();
            t.italic = s["italic"].toBool();
            t.underline = s["underline"].toBool();
            t.strikeOut = s["strike"].toBool();
            t.standard = s["standard"].toBool(true);
            doc.textStyles.insert(s["no"].toInt(), t);
        }
    }
    if (o.contains("para")) {
        doc.paraStyles.clear();
        for (const QJsonValue& v : o["para"].toArray()) {
            const QJsonObject s = v.toObject();
            ParaStyle p;
            p.alignment = Qt::Alignment(s["align"].toInt(Qt::AlignLeft));
            p.leftIndent = s["indent"].toDouble();
            p.background = TextColor(s["back"]);
            doc.paraStyles.insert(s["no"].toInt(), p);
        }
    }
}

QJsonObject PageJson(const PageSetup& p) {
    return QJsonObject{{"landscape", p.landscape},       {"marginLeft", p.marginLeft},
                       {"marginRight", p.marginRight},   {"marginTop", p.marginTop},
                       {"marginBottom", p.marginBottom}, {"header", p.header},
                       {"footer", p.footer},             {"pageNumbering", p.pageNumbering},
                       {"pageNumberPrefix", p.pageNumberPrefix}, {"readOnly", p.readOnly},
                       {"generated", p.generated}};
}

PageSetup ReadPage(const QJsonObject& o) {
    PageSetup p;
    p.landscape = o["landscape"].toBool();
    p.marginLeft = o["marginLeft"].toDouble(p.marginLeft);
    p.marginRight = o["marginRight"].toDouble(p.marginRight);
    p.marginTop = o["marginTop"].toDouble(p.marginTop);
    p.marginBottom = o["marginBottom"].toDouble(p.marginBottom);
    p.header = o["header"].toString();
    p.footer = o["footer"].toString();
    p.pageNumbering = o["pageNumbering"].toBool();
    p.pageNumberPrefix = o["pageNumberPrefix"].toString();
    p.readOnly = o["readOnly"].toBool();
    p.generated = o["generated"].toBool();
    return p;
}

// Our own properties of a format (those Qt's HTML does not keep).
QJsonObject OwnProperties(const QTextFormat& f) {
    QJsonObject o;
    const auto props = f.properties();
    for (auto it = props.begin(); it != props.end(); ++it)
        if (it.key() > QTextFormat::UserProperty) o.insert(QString::number(it.key()), QJsonValue::fromVariant(it.value()));
    return o;
}

template <class Format>
void PutProperties(Format& f, const QJsonObject& o) {
    for (auto it = o.begin(); it != o.end(); ++it) f.setProperty(it.key().toInt(), it.value().toVariant());
}

QJsonArray TablesJson(const Document& doc) {
    QJsonArray out;
    for (QTextTable* t : doc.Tables()) {
        QJsonObject o;
        o["props"] = OwnProperties(t->format());
        QJsonArray widths;
        for (const QTextLength& l : t->format().columnWidthConstraints())
            widths.append(QJsonArray{int(l.type()), l.rawValue()});
        o["widths"] = widths;
        QJsonArray cells;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c) continue;
                QJsonObject cf = OwnProperties(cell.format());
                if (!cf.isEmpty()) cells.append(QJsonObject{{"r", r}, {"c", c}, {"props", cf}});
            }
        o["cells"] = cells;
        o["emptyAfter"] = doc.Text().findBlock(t->lastPosition() + 1).text().isEmpty();
        out.append(o);
    }
    return out;
}

// Qt's HTML reader puts an empty paragraph after a table whose last cell holds text when a paragraph follows the
// table; the table's entry says whether the paragraph after it was empty, and one that was not loses the extra one,
// so a document comes back with the paragraphs it had however often it is saved and loaded.
void DropAddedParagraphs(const QJsonArray& a, Document& doc) {
    const QList<QTextTable*> tables = doc.Tables();
    for (int i = qMin(a.size(), tables.size()) - 1; i >= 0; --i) {
        if (a[i].toObject().value("emptyAfter").toBool(true)) continue;
        const QTextBlock empty = doc.Text().findBlock(tables[i]->lastPosition() + 1);
        const QTextBlock next = empty.next();
        if (!empty.isValid() || !empty.text().isEmpty() || !next.isValid()) continue;
        if (QTextCursor(empty).currentFrame() != QTextCursor(next).currentFrame()) continue;
        const QTextBlockFormat blockFormat = next.blockFormat();
        const QTextCharFormat charFormat = next.charFormat();
        QTextCursor c(empty);
        c.setPosition(next.position(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setBlockFormat(blockFormat);
        c.setBlockCharFormat(charFormat);
    }
}

void ReadTables(const QJsonArray& a, Document& doc) {
    DropAddedParagraphs(a, doc);
    const QList<QTextTable*> tables = doc.Tables();
    for (int i = 0; i < a.size() && i < tables.size(); ++i) {
        QTextTable* t = tables[i];
        const QJsonObject o = a[i].toObject();
        QTextTableFormat tf = t->format();
        PutProperties(tf, o["props"].toObject());
        const QJsonArray widths = o["widths"].toArray();
        if (!widths.isEmpty()) {
            QList<QTextLength> list;
            for (const QJsonValue& w : widths)
                list.append(QTextLength(QTextLength::Type(w.toArray()[0].toInt()), w.toArray()[1].toDouble()));
            tf.setColumnWidthConstraints(list);
        }
        t->setFormat(tf);
        for (const QJsonValue& v : o["cells"].toArray()) {
            const QJsonObject c = v.toObject();
            QTextTableCell cell = t->cellAt(c["r"].toInt(), c["c"].toInt());
            if (!cell.isValid()) continue;
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            PutProperties(cf, c["props"].toObject());
            cell.setFormat(cf);
        }
        ApplyTableLook(t);
    }
}

// The style number of every text run in document order: Qt's HTML keeps the look of a run, not its number, and
// two styles of a sheet may look alike.
QJsonArray RunStyles(const QTextDocument& text) {
    QJsonArray out;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            out.append(f.hasProperty(TextStyleNo) ? f.intProperty(TextStyleNo) : -1);
        }
    return out;
}

// The code drawings of pictures (bar codes, QR codes) by the number of their run: Qt's HTML keeps the picture,
// not what it is drawn from.
QJsonArray RunCodes(const QTextDocument& text) {
    QJsonArray out;
    int run = 0;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it, ++run) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() && f.hasProperty(CodeDrawingProperty))
                out.append(QJsonObject{
                    {"run", run},
                    {"code", QString::fromLatin1(CodeBytes(f.property(CodeDrawingProperty)).toBase64())}});
        }
    return out;
}

// The tab stops and exact indents of paragraphs by block number: Qt's HTML keeps no tab stops and rounds the
// indents to whole pixels.
QJsonObject BlockTabs(const QTextDocument& text) {
    QJsonArray out;
    int n = 0;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next(), ++n) {
        const QTextBlockFormat f = b.blockFormat();
        const QList<QTextOption::Tab> tabs = f.tabPositions();
        if (tabs.isEmpty() && f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0) continue;
        QJsonArray list;
        for (const QTextOption::Tab& t : tabs) list.append(QJsonArray{t.position, int(t.type)});
        out.append(QJsonObject{{"block", n},
                               {"tabs", list},
                               {"left", f.leftMargin()},
                               {"right", f.rightMargin()},
                               {"indent", f.textIndent()}});
    }
    return QJsonObject{{"blocks", n}, {"tabs", out}};
}

void ReadBlockTabs(const QJsonObject& o, QTextDocument& text) {
    if (o["blocks"].toInt(-1) != text.blockCount()) return;  // the paragraphs came back otherwise
    for (const QJsonValue& v : o["tabs"].toArray()) {
        const QTextBlock b = text.findBlockByNumber(v.toObject()["block"].toInt(-1));
        if (!b.isValid()) continue;
        QList<QTextOption::Tab> tabs;
        for (const QJsonValue& t : v.toObject()["tabs"].toArray())
            tabs.append(QTextOption::Tab(t.toArray()[0].toDouble(), QTextOption::TabType(t.toArray()[1].toInt())));
        QTextBlockFormat f;
        f.setTabPositions(tabs);
        f.setLeftMargin(v.toObject()["left"].toDouble());
        f.setRightMargin(v.toObject()["right"].toDouble());
        f.setTextIndent(v.toObject()["indent"].toDouble());
        QTextCursor(b).mergeBlockFormat(f);
    }
}

void ReadRunStyles(const QJsonObject& runsJson, QTextDocument& text) {
    const QJsonArray styles = runsJson["styles"].toArray();
    QList<QTextFragment> runs;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) runs.append(it.fragment());
    if (runs.size() != styles.size()) return;  // the runs came back otherwise: looks decide
    QMap<int, QByteArray> codes;
    for (const QJsonValue& v : runsJson["codes"].toArray())
        codes.insert(v.toObject()["run"].toInt(-1), QByteArray::fromBase64(v.toObject()["code"].toString().toLatin1()));
    for (int i = 0; i < runs.size(); ++i) {
        const int no = styles[i].toInt(-1);
        const bool code = codes.contains(i) && runs[i].charFormat().isImageFormat();
        if (no < 0 && !code) continue;
        QTextCursor c(&text);
        c.setPosition(runs[i].position());
        c.setPosition(runs[i].position() + runs[i].length(), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        if (no >= 0) f.setProperty(TextStyleNo, no);
        if (code) f.setProperty(CodeDrawingProperty, codes[i]);
        c.mergeCharFormat(f);
    }
}

// Pictures the HTML names and the document does not hold lose their names: the document shows none for them
// anyway, and a text passed on as HTML to an editor must not send it to a file of that name ("/dev/zero").
void DropForeignPictures(QTextDocument& text) {
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat()) continue;
            QTextImageFormat image = frag.charFormat().toImageFormat();
            if (image.name().isEmpty() || HoldsPicture(text, image.name())) continue;
            image.setName(QString());
            QTextCursor c(&text);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
}

QString TooLargeMessage(const readlimits::Refusal& refusal) {
    return QStringLiteral("Документ слишком велик для чтения: ") + QString::fromUtf8(refusal.what());
}

QByteArray Json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Indented); }

LoadResult LoadContainer(const QByteArray& bytes, Document& doc) {
    LoadResult r;
    r.format = DocFormat::Container;
    QList<ZipEntry> entries;
    QString why;
    if (!ReadZip(bytes, entries, &why)) {
        r.error = why.isEmpty() ? QStringLiteral("Документ повреждён: архив не читается")
                                : QStringLiteral("Документ не читается: ") + why;
        return r;
    }
    QMap<QString, QByteArray> files;
    for (const ZipEntry& e : entries) files.insert(e.name, e.data);
    doc.Clear();
    ReadStyles(QJsonDocument::fromJson(files.value("styles.json")).object(), doc);
    doc.page = ReadPage(QJsonDocument::fromJson(files.value("page.json")).object());
    // The pictures' decoded bytes are summed over the document (each under the limit is not enough), and what
    // the HTML builds is counted before Qt's reader builds it.
    readlimits::Budget budget;
    try {
        const QString html = QString::fromUtf8(files.value("document.html"));
        readlimits::CountHtml(html, budget);
        // Every picture is taken from the budget before any is decoded.
        QMap<QString, readlimits::PictureFacts> pictures;
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it.key().startsWith(QLatin1String("pictures/"))) pictures[it.key()] = readlimits::TakePicture(it.value(), budget);
        for (auto it = pictures.begin(); it != pictures.end(); ++it) {
            const QImage image = readlimits::DecodeTaken(files.value(it.key()), it.value());
            if (!image.isNull()) doc.Text().addResource(QTextDocument::ImageResource, QUrl(it.key().mid(9)), image);
        }
        doc.Text().setHtml(html);
        DropForeignPictures(doc.Text());
    } catch (const readlimits::Refusal& refusal) {
        files.clear();
        doc.Clear();
        r.error = TooLargeMessage(refusal);
        return r;
    }
    ReadTables(QJsonDocument::fromJson(files.value("tables.json")).object()["tables"].toArray(), doc);
    ReadRunStyles(QJsonDocument::fromJson(files.value("runs.json")).object(), doc.Text());
    ReadBlockTabs(QJsonDocument::fromJson(files.value("runs.json")).object()["paragraphs"].toObject(), doc.Text());
    r.ok = true;
    return r;
}

}  // namespace

QString OldFormatMessage() {
    return QStringLiteral(
        "Документ сохранён в старом формате (RVF), который эта программа не читает. "
        "Сохраните его в формате RTF в программе, где он был создан, и загрузите снова.");
}

DocFormat DetectFormat(const QByteArray& bytes) {
    // Looked at in place: a copy of a large document's bytes costs more than the look.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isspace(uchar(c)); })) return DocFormat::Empty;
    if (IsZip(bytes)) {
        // The first entry of a container is "mimetype", stored, with our type as its content.
        if (bytes.size() > 30 + 8 && bytes.mid(30, 8) == "mimetype" && bytes.indexOf(kMime) > 0)
            return DocFormat::Container;
        return DocFormat::Unknown;
    }
    QByteArray head = bytes.left(512);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    head = head.trimmed();
    if (head.startsWith("{\\rtf")) return DocFormat::Rtf;
    const QByteArray lower = head.toLower();
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html") || lower.contains("<body")) return DocFormat::Html;
    // RVF begins with a line of whole numbers, the first negative (the header of the first item).
    static const QRegularExpression rvfHead(QStringLiteral("^-\\d+( -?\\d+)+\\s*$"));
    const QString firstLine = QString::fromLatin1(head.left(head.indexOf('\n') < 0 ? head.size() : head.indexOf('\n'))).trimmed();
    if (rvfHead.match(firstLine).hasMatch() || bytes.contains("TRVStyle") || bytes.contains("RVStyle"))
        return DocFormat::OldFormat;
    return DocFormat::Unknown;
}

QByteArray SaveContainer(const Document& doc) {
    QList<ZipEntry> entries;
    entries.append({QStringLiteral("mimetype"), kMime, true});
    entries.append({QStringLiteral("document.html"), doc.Text().toHtml().toUtf8()});
    entries.append({QStringLiteral("styles.json"), Json(StylesJson(doc))});
    entries.append({QStringLiteral("page.json"), Json(PageJson(doc.page))});
    entries.append({QStringLiteral("tables.json"), Json(QJsonObject{{"tables", TablesJson(doc)}})});
    entries.append({QStringLiteral("runs.json"),
                    Json(QJsonObject{{"styles", RunStyles(doc.Text())},
                                     {"codes", RunCodes(doc.Text())},
                                     {"paragraphs", BlockTabs(doc.Text())}})});
    const auto pictures = Pictures(doc.Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        it.value().save(&buffer, "PNG");
        entries.append({QStringLiteral("pictures/") + it.key(), png});
    }
    QByteArray out;
    WriteZip(entries, out);
    return out;
}

bool SaveContainerFile(const Document& doc, const QString& path, QString* error) {
    const QByteArray bytes = SaveContainer(doc);
    QSaveFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

namespace {

LoadResult LoadDocumentBytes(const QByteArray& bytes, Document& doc) {
    LoadResult r;
    r.format = DetectFormat(bytes);
    switch (r.format) {
    case DocFormat::Empty:
        doc.Clear();
        r.ok = true;
        return r;
    case DocFormat::Container: return LoadContainer(bytes, doc);
    case DocFormat::Rtf:
        r.ok = ReadRtf(bytes, doc, &r.error);
        return r;
    case DocFormat::Html: {
        doc.Clear();
        const QByteArray lower = bytes.left(2048).toLower();
        const bool cp1251 = lower.contains("windows-1251") && !lower.contains("utf-8");
        const QString html = cp1251 ? codepage::FromCp1251(bytes) : QString::fromUtf8(bytes);
        try {
            readlimits::Budget budget;
            readlimits::CountHtml(html, budget);
        } catch (const readlimits::Refusal& refusal) {
            r.error = TooLargeMessage(refusal);
            return r;
        }
        doc.Text().setHtml(html);
        DropForeignPictures(doc.Text());
        r.ok = true;
        return r;
    }
    case DocFormat::OldFormat: r.error = OldFormatMessage(); return r;
    case DocFormat::Unknown: r.error = QStringLiteral("Формат документа не распознан"); return r;
    }
    return r;
}

}  // namespace

LoadResult LoadDocumentInProcess(const QByteArray& bytes, Document& doc) {
    try {
        return LoadDocumentBytes(bytes, doc);
    } catch (const std::bad_alloc&) {
        // The partial document is gone with the unwinding; what is left of it is cleared before the message.
        doc.Clear();
        LoadResult r;
        r.error = QStringLiteral("Для чтения документа не хватило памяти");
        return r;
    }
}

namespace {

// The documents of rows read last, by the hash of their bytes: small ones only, a few.
constexpr qsizetype kRememberedBytes = qsizetype(4) << 20;
constexpr qsizetype kRememberedReads = 8;
struct RememberedRead {
    QByteArray key;
    DocFormat format;
    QByteArray packed;  // the document as the reader handed it back: built again into the caller's own text
};
QList<RememberedRead>& LastReads() {
    static QList<RememberedRead> reads;
    return reads;
}
QMutex& RememberedLock() {
    static QMutex lock;
    return lock;
}

// A document is parsed in the reader child process; what only its first bytes tell (empty, the old format, a
// format we do not read) is told here.
LoadResult LoadBytes(const QByteArray& bytes, const QString& file, const QString& shownName, Document& doc) {
    switch (DetectFormat(bytes)) {
    case DocFormat::Empty:
    case DocFormat::OldFormat:
    case DocFormat::Unknown: return LoadDocumentInProcess(bytes, doc);
    default: break;
    }
    try {
        // The same bytes of a row read again (a receipt's template, an advertising block for each document of a
        // run) are taken from the last reads instead of starting the reader once more; files are read afresh.
        const QByteArray key = file.isEmpty() && bytes.size() <= kRememberedBytes
                                   ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
                                   : QByteArray();
        if (!key.isEmpty()) {
            const QMutexLocker lock(&RememberedLock());
            for (const RememberedRead& r : LastReads()) {
                if (r.key != key) continue;
                // Built into the document the caller holds (never a new text in its place: a window may show it).
                UnpackDocument(r.packed, doc);
                LoadResult out;
                out.ok = true;
                out.format = r.format;
                return out;
            }
        }
        LoadResult r = LoadDocumentApart(bytes, file, shownName, doc);
        if (r.ok && !key.isEmpty()) {
            QByteArray packed = PackDocument(doc);
            const QMutexLocker lock(&RememberedLock());
            LastReads().prepend({key, r.format, std::move(packed)});
            while (LastReads().size() > kRememberedReads) LastReads().removeLast();
        }
        return r;
    } catch (const std::bad_alloc&) {
        doc.Clear();
        LoadResult r;
        r.error = QStringLiteral("Для чтения документа не хватило памяти");
        return r;
    }
}

}  // namespace

LoadResult LoadDocument(const QByteArray& bytes, Document& doc, const QString& shownName) {
    return LoadBytes(bytes, QString(), shownName, doc);
}

LoadResult LoadDocumentFile(const QString& path, Document& doc) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LoadResult r;
        r.error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString());
        return r;
    }
    if (f.size() > readlimits::MaxBytes()) {
        LoadResult r;
        r.error = QStringLiteral("Файл %1 не читается: он больше допустимых %2 МБ").arg(path).arg(readlimits::MaxBytes() >> 20);
        return r;
    }
    LoadResult r = LoadBytes(f.readAll(), path, path, doc);
    if (!r.ok && !r.error.contains(path)) r.error = QStringLiteral("Файл %1 не читается. %2").arg(path, r.error);
    return r;
}

}  // namespace richdoc

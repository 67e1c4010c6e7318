// PDF and printed pages of a document, laid out on its page set-up.
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace richdoc {

namespace {

constexpr int kPdfResolution = 600;

// A copy of the text laid out for a paint device at its resolution; body gets the printable area in device pixels.
std::unique_ptr<QTextDocument> LaidOut(const Document& doc, QPagedPaintDevice& device, QRectF& body) {
    std::unique_ptr<QTextDocument> copy(doc.Text().clone());
    const auto pictures = Pictures(doc.Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        copy->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    copy->documentLayout()->setPaintDevice(&device);
    InstallCodePainter(*copy);
    const int dpi = device.logicalDpiX();
    body = device.pageLayout().paintRectPixels(dpi);
    body.moveTo(0, 0);
    copy->setPageSize(body.size());
    // The copy has no frame margin of its own: the page margins are the margins.
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setMargin(0);
    copy->rootFrame()->setFrameFormat(root);
    // What the editor shows for editing only (tabs, blanks and paragraph ends) is never printed.
    QTextOption option = copy->defaultTextOption();
    option.setFlags(option.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators |
                                       QTextOption::ShowDocumentTerminator));
    copy->setDefaultTextOption(option);
    return copy;
}

}  // namespace

QPageLayout PageLayoutOf(const PageSetup& p) {
    return QPageLayout(QPageSize(QPageSize::A4), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom), QPageLayout::Millimeter);
}

int PageCount(const Document& doc) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(PageLayoutOf(doc.page));
    QRectF body;
    auto copy = LaidOut(doc, writer, body);
    return copy->pageCount();
}

bool PaintPages(const Document& doc, QPagedPaintDevice& device, const PaintOptions& options, QString* error) {
    QRectF body;
    auto copy = LaidOut(doc, device, body);
    const int count = copy->pageCount();
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("Cannot start painting the pages");
        return false;
    }
    const double scale = double(device.logicalDpiY()) / 96.0;
    QFont lineFont = doc.CharFormat(10).font();
    lineFont.setPointSizeF(doc.Style(10).size);
    for (int page = 1; page <= count; ++page) {
        if (options.progress) options.progress(page, count);
        if (page > 1 && !device.newPage()) {
            if (error) *error = QStringLiteral("Cannot start page %1").arg(page);
            painter.end();
            return false;
        }
        painter.save();
        painter.translate(0, -(page - 1) * body.height());
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, ctx);
        painter.restore();

        // The page line stands centred over the printable area, its bottom 10 pixels above it; the header lines
        // above that, the footer line below the printable area.
        painter.setFont(QFont(lineFont, &device));
        const double lineHeight = QFontMetricsF(painter.font()).height();
        double top = -10 * scale;
        auto lineAbove = [&](const QString& text) {
            painter.drawText(QRectF(0, top - lineHeight, body.width(), lineHeight), Qt::AlignHCenter | Qt::AlignBottom,
                             text);
            top -= lineHeight;
        };
        if (doc.page.pageNumbering) lineAbove(doc.page.PageLine(page, count));
        if (!doc.page.header.isEmpty()) lineAbove(doc.page.header);
        if (!options.numberHeader.isEmpty())
            lineAbove(QString(options.numberHeader).replace(QLatin1String("&p"), QString::number(page)));
        if (!doc.page.footer.isEmpty())
            painter.drawText(QRectF(0, body.height() + 10 * scale, body.width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignTop, doc.page.footer);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("Cannot finish the pages");
        return false;
    }
    return true;
}

bool WritePdf(const Document& doc, const QString& path, QString* error, const PaintOptions& options) {
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("Billing"));
    writer.setPageLayout(PageLayoutOf(doc.page));
    if (!PaintPages(doc, writer, options, error)) {
        if (error) *error = QStringLiteral("Cannot save PDF");
        return false;
    }
    return true;
}

}  // namespace richdoc

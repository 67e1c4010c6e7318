// PDF of a document, laid out on its page set-up.
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace richdoc {

namespace {

constexpr int kPdfResolution = 600;

QPageLayout Layout(const PageSetup& p) {
    return QPageLayout(QPageSize(QPageSize::A4), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom), QPageLayout::Millimeter);
}

// A copy of the text laid out for a paint device at its resolution; body gets the printable area in device pixels.
std::unique_ptr<QTextDocument> LaidOut(const Document& doc, QPagedPaintDevice& device, QRectF& body) {
    std::unique_ptr<QTextDocument> copy(doc.Text().clone());
    const auto pictures = Pictures(doc.Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        copy->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    copy->documentLayout()->setPaintDevice(&device);
    const int dpi = device.logicalDpiX();
    body = device.pageLayout().paintRectPixels(dpi);
    body.moveTo(0, 0);
    copy->setPageSize(body.size());
    // The copy has no frame margin of its own: the page margins are the margins.
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setMargin(0);
    copy->rootFrame()->setFrameFormat(root);
    return copy;
}

}  // namespace

int PageCount(const Document& doc) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(Layout(doc.page));
    QRectF body;
    auto copy = LaidOut(doc, writer, body);
    return copy->pageCount();
}

bool WritePdf(const Document& doc, const QString& path, QString* error) {
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("Billing"));
    writer.setPageLayout(Layout(doc.page));
    QRectF body;
    auto copy = LaidOut(doc, writer, body);
    const int count = copy->pageCount();
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("Cannot save PDF");
        return false;
    }
    const double scale = double(kPdfResolution) / 96.0;
    QFont lineFont = doc.CharFormat(10).font();
    lineFont.setPointSizeF(doc.Style(10).size);
    for (int page = 1; page <= count; ++page) {
        if (page > 1) writer.newPage();
        painter.save();
        painter.translate(0, -(page - 1) * body.height());
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, ctx);
        painter.restore();

        // The page line stands centred over the printable area, its bottom 10 pixels above it; the header line
        // above that, the footer line below the printable area.
        painter.setFont(QFont(lineFont, &writer));
        const double lineHeight = QFontMetricsF(painter.font()).height();
        double top = -10 * scale;
        if (doc.page.pageNumbering) {
            painter.drawText(QRectF(0, top - lineHeight, body.width(), lineHeight), Qt::AlignHCenter | Qt::AlignBottom,
                             doc.page.PageLine(page, count));
            top -= lineHeight;
        }
        if (!doc.page.header.isEmpty())
            painter.drawText(QRectF(0, top - lineHeight, body.width(), lineHeight), Qt::AlignHCenter | Qt::AlignBottom,
                             doc.page.header);
        if (!doc.page.footer.isEmpty())
            painter.drawText(QRectF(0, body.height() + 10 * scale, body.width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignTop, doc.page.footer);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("Cannot save PDF");
        return false;
    }
    return true;
}

}  // namespace richdoc

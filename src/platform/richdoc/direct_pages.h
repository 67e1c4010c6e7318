// Pages painted straight from what a document was built from (a register's rows) instead of laying its text out:
// the same pages at a fraction of the cost. A document keeps them only while its text is unchanged; PaintPages and
// PageCount (writers.h) use them when it has them.
#pragma once

#include "platform/richdoc/document.h"

#include <QRectF>
#include <memory>

class QPainter;
class QPaintDevice;

namespace richdoc {

class DirectPages {
public:
    // The pages laid out for one device.
    class Laid {
    public:
        virtual ~Laid() = default;
        virtual int Count() const = 0;
        // Paints page `page` (from 0) with the painter's origin at the top left of the printable area.
        virtual void Paint(QPainter& painter, int page) const = 0;
    };
    virtual ~DirectPages() = default;
    // Lays the pages out for a device whose printable area is `body` (device pixels, from 0).
    virtual std::unique_ptr<Laid> LayOut(QPaintDevice& device, const QRectF& body) const = 0;
};

// Gives the document its pages painted directly, until the first change of its text (or its end); nullptr takes
// them away.
void SetDirectPages(Document& doc, std::shared_ptr<const DirectPages> pages);
// The document's pages painted directly (those standing for a text still to be built, without building it);
// nullptr when its text is to be laid out.
const DirectPages* DirectPagesOf(const Document& doc);

}  // namespace richdoc

// The pages painted directly ride on the document's text as a child object: they go with the text (a copy of the
// text has none) and leave at the text's first change. A text still to be built is stood for by the pages the
// document keeps for it.
#include "platform/richdoc/direct_pages.h"

#include <QObject>
#include <QTextDocument>

namespace richdoc {

namespace {

// A text reports its changes once it has a layout (an editor shows it); one without a layout is changed only by
// code, and its length tells that. Getting a layout reports the whole text as inserted, which is no change.
class DirectPagesHolder : public QObject {
public:
    DirectPagesHolder(QTextDocument& text, std::shared_ptr<const DirectPages> pages)
        : QObject(&text), pages_(std::move(pages)), characters_(text.characterCount()) {
        setObjectName(QStringLiteral("richdoc.directPages"));
        connect(&text, &QTextDocument::contentsChange, this, [this, &text](int from, int removed, int added) {
            if (from == 0 && removed == 0 && added == text.characterCount()) return;
            pages_.reset();
        });
    }
    const DirectPages* Pages(const QTextDocument& text) const {
        return text.characterCount() == characters_ ? pages_.get() : nullptr;
    }

private:
    std::shared_ptr<const DirectPages> pages_;
    int characters_ = 0;
};

// The holder is the text's one child of its name.
DirectPagesHolder* HolderOf(const QTextDocument& text) {
    return static_cast<DirectPagesHolder*>(
        text.findChild<QObject*>(QStringLiteral("richdoc.directPages"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void SetDirectPages(Document& doc, std::shared_ptr<const DirectPages> pages) {
    delete HolderOf(doc.Text());
    if (pages) new DirectPagesHolder(doc.Text(), std::move(pages));
}

const DirectPages* DirectPagesOf(const Document& doc) {
    if (doc.TextPending()) return doc.PendingPages();
    const DirectPagesHolder* holder = HolderOf(doc.Text());
    return holder ? holder->Pages(doc.Text()) : nullptr;
}

}  // namespace richdoc

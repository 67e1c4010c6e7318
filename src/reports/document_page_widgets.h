// The document window's editor widgets: the editor that shows the text on a sheet of the page's width, and the
// ruler above it (indents and tab stops of the caret's paragraph, the decisions of reports/ruler_model.h).
#pragma once

#include "platform/richdoc/direct_pages.h"
#include "platform/richdoc/document.h"
#include "reports/ruler_model.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace docwindow {

// The editor shows the text on a sheet of the page's printable width, centred on a grey desk, so lines break where
// they will on paper and the document looks like the page it prints as.
class PageTextEdit : public QTextEdit {
public:
    explicit PageTextEdit(QWidget* parent) : QTextEdit(parent) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setAutoFillBackground(true);
        QPalette desk = palette();
        desk.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa4));
        setPalette(desk);
        viewport()->setAutoFillBackground(true);
        QPalette sheet = viewport()->palette();
        sheet.setColor(QPalette::Base, Qt::white);
        viewport()->setPalette(sheet);
    }
    void SetSheetWidth(int textWidth) {
        sheetWidth_ = textWidth;
        setLineWrapColumnOrWidth(textWidth);
        Centre();
    }

    // Where the text area starts, in the editor's coordinates.
    int TextLeft() const {
        return frameWidth() + qMax(0, margin_) + int(document()->documentMargin()) - horizontalScrollBar()->value();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        Centre();
    }

private:
    void Centre() {
        // The text and the document's own frame margin on both sides, plus a little air.
        const int sheet = sheetWidth_ + 2 * int(document()->documentMargin()) + 24;
        const int free = width() - 2 * frameWidth() - sheet - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
        const int side = qMax(0, free / 2);
        if (side != margin_) {
            margin_ = side;
            setViewportMargins(side, 0, side, 0);
        }
    }
    int sheetWidth_ = 0;
    int margin_ = -1;
};

// The ruler above the editor: centimetres of the text area, the paragraph's indents (the first-line mark above,
// the left and right marks below) and its tab stops. A click on free space sets a tab stop, marks are dragged, a
// tab stop dragged off the ruler goes away. The decisions are the ruler model's.
class RulerBar : public QWidget {
public:
    RulerBar(PageTextEdit* editor, std::function<const richdoc::PageSetup&()> page, QWidget* parent);
    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    double WidthMm() const;
    int X(double mm) const;
    double Mm(qreal x) const;
    ruler::Marks Current() const;
    void Apply(const ruler::Marks& m);

    PageTextEdit* editor_;
    std::function<const richdoc::PageSetup&()> page_;
    ruler::Hit drag_;
};

// A document's pages painted directly (a register's, whose text is built only when the user edits it), one under
// another on the grey desk as they print; laid out when they are first shown, only the pages in sight painted. A
// double click, or a key that types or deletes, asks for the editor (EditWanted, with the key to pass on).
class PageSheets : public QAbstractScrollArea {
public:
    explicit PageSheets(QWidget* parent);
    ~PageSheets() override;
    // The pages to show on the page set-up's paper; nullptr shows none.
    void SetPages(const richdoc::DirectPages* pages, const richdoc::PageSetup& page);
    int Count() const;
    std::function<void(QKeyEvent* key)> EditWanted;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LayOutPages();
    void UpdateScrollBars();

    const richdoc::DirectPages* pages_ = nullptr;
    richdoc::PageSetup page_;
    std::unique_ptr<richdoc::DirectPages::Laid> laid_;
    QSizeF paper_;  // pixels of the viewport
    QPointF origin_;  // the printable area's top left on the paper
    QSizeF body_;     // the printable area
    static constexpr int kGap = 16;  // desk between the pages and around them
};

}  // namespace docwindow

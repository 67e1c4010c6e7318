// A table view over a dataset model: the sort marker of its titles, fixed row heights, column widths kept.
#include "shell/dataset_view.h"

#include "shell/dataset_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace {

// The titles' sort marker points up while the rows ascend and down while they descend, whatever the desktop's
// habit. QHeaderView hands the style "SortDown" for ascending order, and styles disagree on which way to draw
// that (Fusion on Linux draws it pointing down), so the marker is drawn here as a plain up or down arrow of the
// style, in the place the style keeps for the marker.
class TTitleMarkerStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != PE_IndicatorHeaderArrow || !header || header->sortIndicator == QStyleOptionHeader::None) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool ascending = header->sortIndicator == QStyleOptionHeader::SortDown;
        QStyleOption arrow(*option);
        arrow.state &= ~(State_Sunken | State_MouseOver);
        QProxyStyle::drawPrimitive(ascending ? PE_IndicatorArrowUp : PE_IndicatorArrowDown, &arrow, painter, widget);
    }
};

}  // namespace

void AttachDatasetView(QTableView& view, TDatasetModel& model) {
    view.setSortingEnabled(false);  // the model sorts through the server, on title clicks only
    view.setModel(&model);
    QHeaderView* header = view.horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    if (!dynamic_cast<TTitleMarkerStyle*>(header->style())) {
        auto* style = new TTitleMarkerStyle;  // over the application's style
        style->setParent(header);             // a widget does not own its style
        header->setStyle(style);
    }
    // A view over many rows must never measure them: every row has the same height.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const auto apply = [&view, &model, header] {
        for (int i = 0; i < model.columnCount(); ++i)
            if (model.Columns()[i].Width > 0) view.setColumnWidth(i, model.Columns()[i].Width);
        header->setSortIndicator(model.SortColumn(), model.SortOrder());
    };
    QObject::connect(header, &QHeaderView::sectionClicked, &model, [&model](int section) { model.ToggleSort(section); });
    QObject::connect(&model, &TDatasetModel::SortIndicatorChanged, header,
                     [header](int column, Qt::SortOrder order) { header->setSortIndicator(column, order); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, apply);
    apply();
}

#include "reports/work_list.h"
#include "shell/dataset_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton* WorkList::AddButton(const QString& text) {
    auto* b = new QToolButton(Panel);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar->insertWidget(Bar->count() - 1, b);  // before the closing stretch
    return b;
}

WorkList MakeWorkList(QWidget* owner, const TGridColumns& columns) {
    WorkList w;
    w.Panel = new QWidget(owner);
    auto* layout = new QVBoxLayout(w.Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    w.Bar = new QHBoxLayout;
    w.Bar->addStretch();
    layout->addLayout(w.Bar);
    w.List = new QTableView(w.Panel);
    w.Model = new TDatasetModel(owner);
    w.Model->SetColumns(columns);
    AttachDatasetView(*w.List, *w.Model);
    w.List->setSelectionBehavior(QAbstractItemView::SelectRows);
    w.List->setSelectionMode(QAbstractItemView::SingleSelection);
    w.List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w.List->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    w.List->horizontalHeader()->setStretchLastSection(true);
    w.List->verticalHeader()->hide();
    layout->addWidget(w.List);
    return w;
}

void SelectListRow(QTableView& list, TDatasetModel& model, int id) {
    const int row = model.RowOfKey(id);
    if (row >= 0) list.setCurrentIndex(model.index(row, model.columnCount() - 1));
    else list.setCurrentIndex({});
}

void SetBoldEnabled(QPushButton* button, bool on) {
    button->setEnabled(on);
    QFont f = button->font();
    f.setBold(on);
    button->setFont(f);
}

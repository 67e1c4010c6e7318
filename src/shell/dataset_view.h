// A table view over a dataset model.
#pragma once

class QTableView;
class TDatasetModel;

// Makes the view show the model: titles clickable with the sort indicator of the model's order, pointing up
// while the rows ascend and down while they descend (a click sorts through ToggleSort), the widths of the columns kept over reloads, every row of one fixed height (a view over
// many rows never measures them).
void AttachDatasetView(QTableView& view, TDatasetModel& model);

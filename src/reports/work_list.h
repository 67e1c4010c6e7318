// Pieces the definition windows of the report library share: a side panel with a toolbar over a list of
// rows, selecting a row by its id, the confirming button that is bold while enabled, and one window at a time
// behind a command of the window factory.
#pragma once

#include "shell/dataset_model.h"
#include "shell/window_factory.h"

#include <QPointer>
#include <QString>
#include <memory>

class QHBoxLayout;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class TDMform;

struct WorkList {
    QWidget* Panel = nullptr;       // the toolbar above the list
    QHBoxLayout* Bar = nullptr;
    QTableView* List = nullptr;     // rows selected whole, one at a time, titles centred, not editable
    TDatasetModel* Model = nullptr; // keyed by "id"
    // A text button appended to the toolbar.
    QToolButton* AddButton(const QString& text);
};
WorkList MakeWorkList(QWidget* owner, const TGridColumns& columns);
// Makes the row of that id current (no row for an id not listed).
void SelectListRow(QTableView& list, TDatasetModel& model, int id);
// Enables or disables the button, bold while it is enabled.
void SetBoldEnabled(QPushButton* button, bool on);

// Registers a command that opens one window of that class on the data module, bringing an open one forward.
template <class Window>
void RegisterOnceWindow(WindowFactory& factory, const QString& command, TDMform& dm) {
    auto open = std::make_shared<QPointer<Window>>();
    factory.Register(command, [&dm, open](const QVariantMap&) {
        if (*open) {
            (*open)->ShowInMain();
            return true;
        }
        *open = new Window(dm);
        (*open)->Execute();
        return true;
    });
}

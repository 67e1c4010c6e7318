// The open dialog of the designers: a list of rows (forms, menu sets, reports, templates) with the buttons
// Открыть (Edit), Копия (Copy) and Новая (New); a double click opens.
#pragma once

#include "designers/open_model.h"

#include <QDialog>

class QPushButton;
class QTreeView;
class WindowFactory;

class TDesignerOpenDialog : public QDialog {
    Q_OBJECT
public:
    TDesignerOpenDialog(const designers::TOpenSource& source, std::vector<designers::TOpenRow> rows,
                        QWidget* parent = nullptr);

    // After the dialog was accepted: the mode chosen and the row (New: an empty row).
    editor::TRecordMode Mode() const { return mode_; }
    designers::TOpenRow Row() const;
    // The selected row whatever the mode (an empty row when none is selected).
    designers::TOpenRow SelectedRow() const;

    // The rows listed, the one selected (-1 for none), and a row selected as a click does.
    const designers::TOpenList& Rows() const { return list_; }
    int SelectedIndex() const;
    void SelectRow(int row);

    // Chooses a mode as its button does (tests call it too).
    void Choose(editor::TRecordMode mode);

private:
    void UpdateButtons();

    QPushButton* OpenButton = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* NewButton = nullptr;
    QPushButton* CancelButton = nullptr;

    designers::TOpenList list_;
    QTreeView* view_ = nullptr;
    editor::TRecordMode mode_ = editor::TRecordMode::Edit;
};

namespace designers {
// Registers a window name that lists the source's rows in the open dialog and then opens the source's target with the
// arguments of the choice. A failed read is shown and opens nothing.
void RegisterOpenCommand(WindowFactory& factory, TDbSession& dm, const QString& name, TOpenSource source);
}  // namespace designers

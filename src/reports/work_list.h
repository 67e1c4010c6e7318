// Pieces the definition windows of the report library share: a side panel with a toolbar over a list of
// rows, the rows kept by id with the one the window shows, the confirming button that is bold while enabled, a
// document opened in the document window through a file of the work folder, and one window at a time behind a
// command of the window factory.
#pragma once

#include "shell/dataset_model.h"
#include "shell/window_factory.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QHBoxLayout;
class QPushButton;
class QTableView;
class QTextEdit;
class QToolButton;
class QWidget;
class TDbSession;
class TPrintForm;
namespace richdoc {
class Document;
}
namespace sql {
class Dataset;
}

class WorkList;
WorkList MakeWorkList(QWidget* owner, const TGridColumns& columns);
class WorkList {
public:
    QWidget* Panel() const { return panel_; }       // the toolbar above the list
    QTableView* List() const { return list_; }      // rows selected whole, one at a time, titles centred, not editable
    TDatasetModel* Model() const { return model_; }  // keyed by "id"
    // A text button appended to the toolbar.
    QToolButton* AddButton(const QString& text);

private:
    friend WorkList MakeWorkList(QWidget* owner, const TGridColumns& columns);
    QWidget* panel_ = nullptr;
    QHBoxLayout* bar_ = nullptr;
    QTableView* list_ = nullptr;
    TDatasetModel* model_ = nullptr;
};
// Makes the row of that id current (no row for an id not listed).
void SelectListRow(QTableView& list, TDatasetModel& model, int id);
// The rows of a work list and the one its window shows. Moving to another row (in the list or by ShowRow) lets
// the window keep the row it shows first (a changed row is asked about: saved, dropped or kept).
class WorkRows {
public:
    WorkRows();
    ~WorkRows();
    // The list and its model (from MakeWorkList); a move in the list then moves the rows.
    void Attach(QTableView* list, TDatasetModel* model);

    // The window shows the row now current (ShownId, -1 for none; ShownRow is its record).
    std::function<void()> ShowCurrent;
    // The window lets the row it shows go; false keeps it (the list goes back to it).
    std::function<bool()> Leave;

    // Opens the rows of the statement on the row of that id, else on the first; false (after the message) when
    // the statement failed, the rows as they were.
    bool Open(TDbSession& dm, const QStringList& statement, int positionId, QWidget* messageParent);
    int Count() const;
    int ShownId() const { return shownId_; }
    // The record of the row current in the list; null for none.
    sql::Dataset* ShownRow();
    // The id of the row current in the list (-1 for none) and its place, from 1 (0 for none). While the list
    // moves, it may differ from the row shown.
    int SelectedId() const;
    int SelectedRecNo() const;
    bool Lists(int id) const;
    // Moves to the row of that id after the window let its row go; false when not listed or kept.
    bool ShowRow(int id);

private:
    void Select(int id);
    void Chosen();

    QTableView* list_ = nullptr;
    TDatasetModel* model_ = nullptr;
    std::unique_ptr<sql::Dataset> rows_;
    int shownId_ = -1;
    bool moving_ = false;  // a move in the list is being made here
};

// Opens a document in the document window through the file of that name in the work folder's "Txt" folder (the
// window writes its changes back to it when saveBack); the window is placed as the owner's. Null after the
// message when the file cannot be written.
TPrintForm* OpenWorkFileDocument(const richdoc::Document& doc, const QString& fileName, const QString& title,
                                 bool saveBack, QWidget* owner, QTextEdit* target);

// Enables or disables the button, bold while it is enabled.
void SetBoldEnabled(QPushButton* button, bool on);

// Registers a command that opens one window of that class on the module (or the service it takes), bringing an
// open one forward. Extra arguments (copied) follow the module in the window's constructor.
template <class Window, class Module, class... Extra>
void RegisterOnceWindow(WindowFactory& factory, const QString& command, Module& dm, Extra... extra) {
    auto open = std::make_shared<QPointer<Window>>();
    factory.Register(command, [&dm, open, extra...](const QVariantMap&) {
        if (*open) {
            (*open)->ShowInMain();
            return true;
        }
        *open = new Window(dm, extra...);
        (*open)->Execute();
        return true;
    });
}

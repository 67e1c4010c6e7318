/*
 * Shows a modal list of rows from which the user opens one, copies one or starts a new object, and
 * passes the choice to a target window. RegisterOpenCommand stores a handler in the factory; when
 * run, it reads the rows, shows the dialog, turns mode and row into arguments and opens the target
 * through the same factory. In the dialog, the open, copy and new buttons and a double click go
 * through Choose, which records the mode before accepting, so the mode is a real choice only after
 * an accepted exec.
 */
#include "designers/open_dialog.h"

#include "common/messages.h"
#include "database/db_session.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TDesignerOpenDialog::TDesignerOpenDialog(const designers::TOpenSource& source, std::vector<designers::TOpenRow> rows,
                                         QWidget* parent)
    : QDialog(parent), list_(std::move(rows)) {
    setObjectName(QStringLiteral("DesignerOpenDialog"));
    setWindowTitle(source.Title);
    SetWindowHelpTopic(this, source.HelpTopic);
    auto* layout = new QVBoxLayout(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("openList"));
    view_->setRootIsDecorated(false);
    view_->setAlternatingRowColors(true);
    view_->setModel(&list_);
    view_->header()->setSectionResizeMode(QHeaderView::Interactive);
    view_->setColumnWidth(0, 260);
    view_->setColumnWidth(1, 140);
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    OpenButton = new QPushButton(QStringLiteral("Открыть"), this);
    OpenButton->setObjectName(QStringLiteral("openButton"));
    CopyButton = new QPushButton(QStringLiteral("Копия"), this);
    CopyButton->setObjectName(QStringLiteral("copyButton"));
    NewButton = new QPushButton(source.NewCaption.isEmpty() ? QStringLiteral("Новая") : source.NewCaption, this);
    NewButton->setObjectName(QStringLiteral("newButton"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(OpenButton);
    buttons->addWidget(CopyButton);
    buttons->addWidget(NewButton);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    OpenButton->setDefault(true);

    connect(OpenButton, &QPushButton::clicked, this, [this] { Choose(editor::TRecordMode::Edit); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { Choose(editor::TRecordMode::Copy); });
    connect(NewButton, &QPushButton::clicked, this, [this] { Choose(editor::TRecordMode::New); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The view gets the selection model for this list from setModel, so the connection has to come
    // after that call.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDesignerOpenDialog::UpdateButtons);
    connect(view_, &QTreeView::doubleClicked, this, [this] { Choose(editor::TRecordMode::Edit); });
    SelectRow(0);
    // Called directly as well, because no selection change is sent when nothing gets selected, and
    // Open and Copy must then start disabled.
    UpdateButtons();
    resize(620, 420);
}

designers::TOpenRow TDesignerOpenDialog::Row() const {
    if (mode_ == editor::TRecordMode::New) return {};
    return SelectedRow();
}

designers::TOpenRow TDesignerOpenDialog::SelectedRow() const {
    const int row = SelectedIndex();
    return row < 0 ? designers::TOpenRow{} : list_.At(row);
}

int TDesignerOpenDialog::SelectedIndex() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDesignerOpenDialog::SelectRow(int row) { view_->setCurrentIndex(list_.index(row, 0)); }

void TDesignerOpenDialog::Choose(editor::TRecordMode mode) {
    // Edit and Copy need a row; without one the call is ignored and the dialog stays open. New
    // goes through even with nothing selected.
    if (mode != editor::TRecordMode::New && SelectedIndex() < 0) return;
    mode_ = mode;
    accept();
}

void TDesignerOpenDialog::UpdateButtons() {
    const designers::TOpenButtons b = designers::OpenButtonsFor(SelectedIndex() >= 0);
    OpenButton->setEnabled(b.Open);
    CopyButton->setEnabled(b.Copy);
    NewButton->setEnabled(b.New);
}

namespace designers {

void RegisterOpenCommand(WindowFactory& factory, TDbSession& dm, const QString& name, TOpenSource source) {
    // The handler runs later, whenever the name is opened. It holds references to factory and dm,
    // which must outlive the registration, but its own copy of source. The arguments it is called
    // with are ignored.
    factory.Register(name, [&factory, &dm, source](const QVariantMap&) {
        ModelResult<std::vector<TOpenRow>> rows = ReadOpenRows(dm, source);
        // A failed read ends here, before Value() is taken and moved into the dialog.
        if (!ShowResult(nullptr, rows)) return false;
        TDesignerOpenDialog dialog(source, std::move(rows.Value()), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        // With NewFromRow, New on a selected row with Id 7 passes that row; without it, New passes
        // an empty row with Id 0. Edit and Copy get the selected row either way.
        const TOpenRow row = source.NewFromRow && dialog.Mode() == editor::TRecordMode::New ? dialog.SelectedRow() : dialog.Row();
        const QVariantMap args = source.Args ? source.Args(dialog.Mode(), row) : QVariantMap{};
        return factory.Open(source.Target, args);
    });
}

}  // namespace designers

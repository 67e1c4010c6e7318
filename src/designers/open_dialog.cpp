#include "designers/open_dialog.h"

#include "common/messages.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDesignerOpenDialog::TDesignerOpenDialog(const designers::TOpenSource& source, std::vector<designers::TOpenRow> rows,
                                         QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("DesignerOpenDialog"));
    setWindowTitle(source.Title);
    SetWindowHelpTopic(this, source.HelpTopic);
    auto* layout = new QVBoxLayout(this);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("openList"));
    List->setRootIsDecorated(false);
    List->setAlternatingRowColors(true);
    List->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Алиас"), QStringLiteral("Комментарий")});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto* item = new QTreeWidgetItem(List, {rows_[i].Name, rows_[i].Alias, rows_[i].Comment});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    List->header()->setSectionResizeMode(QHeaderView::Interactive);
    List->setColumnWidth(0, 260);
    List->setColumnWidth(1, 140);
    layout->addWidget(List, 1);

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
    connect(List, &QTreeWidget::itemSelectionChanged, this, &TDesignerOpenDialog::UpdateButtons);
    connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(editor::TRecordMode::Edit); });
    if (List->topLevelItemCount() > 0) List->setCurrentItem(List->topLevelItem(0));
    UpdateButtons();
    resize(620, 420);
}

designers::TOpenRow TDesignerOpenDialog::Row() const {
    if (mode_ == editor::TRecordMode::New) return {};
    return SelectedRow();
}

designers::TOpenRow TDesignerOpenDialog::SelectedRow() const {
    const QTreeWidgetItem* item = List->currentItem();
    if (!item) return {};
    return rows_.at(static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt()));
}

void TDesignerOpenDialog::Choose(editor::TRecordMode mode) {
    if (mode != editor::TRecordMode::New && !List->currentItem()) return;
    mode_ = mode;
    accept();
}

void TDesignerOpenDialog::UpdateButtons() {
    const designers::TOpenButtons b = designers::OpenButtonsFor(List->currentItem() != nullptr);
    OpenButton->setEnabled(b.Open);
    CopyButton->setEnabled(b.Copy);
    NewButton->setEnabled(b.New);
}

namespace designers {

void RegisterOpenCommand(WindowFactory& factory, TDMform& dm, const QString& name, TOpenSource source) {
    factory.Register(name, [&factory, &dm, source](const QVariantMap&) {
        std::vector<TOpenRow> rows;
        QString error;
        if (!ReadOpenRows(dm, source, rows, error)) {
            ShowError(nullptr, error);
            return false;
        }
        TDesignerOpenDialog dialog(source, std::move(rows), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        const TOpenRow row = source.NewFromRow && dialog.Mode() == editor::TRecordMode::New ? dialog.SelectedRow() : dialog.Row();
        const QVariantMap args = source.Args ? source.Args(dialog.Mode(), row) : QVariantMap{};
        return factory.Open(source.Target, args);
    });
}

}  // namespace designers

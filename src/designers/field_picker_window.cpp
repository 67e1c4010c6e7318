#include "designers/field_picker_window.h"

#include "common/shell_services.h"
#include "designers/field_picker_model.h"
#include "designers/form_designer_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 230;

}  // namespace

TFormAdminListRec::TFormAdminListRec(TFormAdminForm* designer)
    : QWidget(designer, Qt::Tool | Qt::WindowStaysOnTopHint), designer_(designer) {
    setObjectName(QStringLiteral("FormAdminListRec"));
    auto* top = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("1.  Выберите поле, который вы хотите вывести на форму и нажмите кпопочку "
                                           "\"Выбрать\".\n"
                                           "2.  Подведите указатель мыши к тому месту на форме, где вы хотите "
                                           "разместить поле \n"
                                           "3.  Нажмите левую кнопку мыши. "));
    hint->setWordWrap(true);
    top->addWidget(hint);
    cbNew_ = new QCheckBox(QStringLiteral("Только новые реквизиты"));
    cbNew_->setObjectName(QStringLiteral("cbNew"));
    top->addWidget(cbNew_);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("ListBoxStruc"));
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setGridSize(QSize(kColumnWidth, list_->fontMetrics().height() + 4));
    top->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    count_ = new QLabel;
    bottom->addWidget(count_);
    cbComment_ = new QCheckBox(QStringLiteral("Выводить на форму вместе с комментарием"));
    cbComment_->setObjectName(QStringLiteral("cbComment"));
    bottom->addWidget(cbComment_);
    bottom->addStretch();
    choose_ = new QPushButton(QStringLiteral("Выбрать"));
    choose_->setObjectName(QStringLiteral("BitBtn1"));
    QFont bold = choose_->font();
    bold.setBold(true);
    choose_->setFont(bold);
    choose_->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("BitBtn2"));
    bottom->addWidget(choose_);
    bottom->addWidget(close);
    top->addLayout(bottom);
    resize(520, 360);

    connect(cbNew_, &QCheckBox::toggled, this, [this](bool on) { FillFieldPicker(on); });
    connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { choose_->setEnabled(row >= 0 && list_->count() > 0); });
}

void TFormAdminListRec::Execute(const QString& title) {
    setWindowTitle(Shell().GetLangItem(QStringLiteral("Items")) + u' ' + title);
    cbComment_->setChecked(true);
    const QSignalBlocker block(cbNew_);
    cbNew_->setChecked(true);
    FillFieldPicker(true);
    show();
    raise();
    activateWindow();
}

void TFormAdminListRec::FillFieldPicker(bool onlyNew) {
    list_->clear();
    if (designer_) {
        TFormAdminForm* d = designer_;
        list_->addItems(fieldpicker::PickerLines(d->Model().Fields,
                                                 [d](const QString& c) { return d->BoundElementOf(c) >= 0; }, onlyNew));
    }
    count_->setText(QStringLiteral("Реквизитов %1").arg(list_->count()));
    choose_->setEnabled(list_->count() > 0);
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void TFormAdminListRec::Choose() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !designer_) return;
    const QString column = fieldpicker::ColumnOfLine(item->text());
    if (column.isEmpty()) return;
    const bool withCaption = cbComment_->isChecked();
    close();
    designer_->PickField(column, withCaption);
}

void TFormAdminListRec::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !list_->hasFocus()) {
        focusNextChild();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->hasFocus()) {
        Choose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormAdminListRec::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    list_->setFocus();
}

void TFormAdminListRec::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    list_->setGridSize(QSize(kColumnWidth, list_->fontMetrics().height() + 4));
}

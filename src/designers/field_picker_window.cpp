/*
 * Lists the designed table's columns in a tool window on top of the form designer and hands the
 * chosen one back to it. Execute resets both check boxes and fills the list, and FillFieldPicker
 * rebuilds the lines from the designer's model, so they show the state as of the last fill. The
 * button, a double click and Enter in the list all end in Choose, which gets the column back from
 * the line's text, closes the window and then calls the designer.
 */
#include "designers/field_picker_window.h"

#include "common/lang.h"
#include "common/shell_services.h"
#include "designers/field_picker_model.h"
#include "designers/form_designer_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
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
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("ListBoxStruc"));
    list_->setModel(&lines_);
    list_->setFlow(QListView::TopToBottom);
    // With the flow going down, wrapping carries on in a new column to the right once the height
    // is used up.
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
    connect(list_, &QListView::doubleClicked, this, [this] { Choose(); });
    // setModel above creates the selection model; another setModel call later would replace it and
    // lose this connection.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& row) { choose_->setEnabled(row.isValid()); });
}

void TFormAdminListRec::Execute(const QString& title) {
    setWindowTitle(Lang(QStringLiteral("Items")) + u' ' + title);
    cbComment_->setChecked(true);
    // setChecked emits toggled when the state changes, which would fill the list a second time.
    // When the box is already checked no signal comes at all, so the fill below is called
    // explicitly.
    const QSignalBlocker block(cbNew_);
    cbNew_->setChecked(true);
    FillFieldPicker(true);
    show();
    raise();
    activateWindow();
}

void TFormAdminListRec::FillFieldPicker(bool onlyNew) {
    QStringList lines;
    // designer_ is a QPointer and turns null once the designer is destroyed; the list is then
    // simply empty.
    if (designer_) {
        TFormAdminForm* d = designer_;
        // An index of 0 or more from BoundElementOf counts as bound, so element 0 is a valid match
        // and only a negative result gives the "-" mark.
        lines = fieldpicker::PickerLines(d->Model().Fields, [d](const QString& c) { return d->BoundElementOf(c) >= 0; },
                                         onlyNew);
    }
    lines_.SetItems(lines);
    count_->setText(QStringLiteral("Реквизитов %1").arg(lines.size()));
    // Set directly, so that an empty list disables the button even if no currentRowChanged
    // arrives.
    choose_->setEnabled(!lines.isEmpty());
    SelectLine(0);
}

void TFormAdminListRec::SelectLine(int row) { list_->setCurrentIndex(lines_.index(row, 0)); }

// Does nothing without a current line or a designer. The column and the check box are read before
// the window closes, and the designer is called last, with the picker already out of the way of
// the form.
void TFormAdminListRec::Choose() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !designer_) return;
    const QString column = fieldpicker::ColumnOfLine(lines_.Text(current.row()));
    if (column.isEmpty()) return;
    const bool withCaption = cbComment_->isChecked();
    close();
    designer_->PickField(column, withCaption);
}

// A plain QWidget has no dialog keys, so Escape and Enter are handled here. Enter outside the list
// only moves the focus on; Enter in the list chooses.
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

// Focus goes to the list at each showing, so that the arrow keys and Enter work on the lines at
// once.
void TFormAdminListRec::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    list_->setFocus();
}

void TFormAdminListRec::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The same cell size as in the constructor, measured again from the current font; setting it
    // makes a visible list lay out its lines anew.
    list_->setGridSize(QSize(kColumnWidth, list_->fontMetrics().height() + 4));
}

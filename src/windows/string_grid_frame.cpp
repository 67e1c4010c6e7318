// The value-list grid frame.
#include "windows/string_grid_frame.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/tariffs.h"
#include "windows/string_edit_window.h"
#include "windows/string_grid_model.h"
#include "windows/window_lookup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

// The model gets its row count and cell texts through callbacks that read shownRows_ and cells_
// when asked. After a change to either member the view is right again only once cellRows_.Reset()
// has run, as SetValue does.
TFrameStringGrid::TFrameStringGrid(TDbSession* dm, QWidget* parent)
    : QGroupBox(parent), dm_(dm),
      cellRows_({}, [this] { return shownRows_; },
                [this](int row, int column, int role) {
                    // With an empty value shownRows_ is 1 while cells_ has no entry, so the row is
                    // checked before cells_ is indexed. A column past the end of a row needs no
                    // check, as value() then returns an empty text.
                    return role == Qt::DisplayRole && row < cells_.size() ? QVariant(cells_[row].value(column)) : QVariant();
                }) {
    setObjectName(QStringLiteral("FrameStringGrid"));
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(&cellRows_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->verticalHeader()->setFixedWidth(24);
    Grid->installEventFilter(this);
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    ButtonAdd = makeButton("ButtonAdd", QStringLiteral("Add"));
    ButtonEdit = makeButton("ButtonEdit", QStringLiteral("Edit"));
    ButtonDelete = makeButton("ButtonDelete", QStringLiteral("Delete"));
    ButtonUp = new QToolButton(this);
    ButtonUp->setObjectName(QStringLiteral("ButtonUp"));
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonUp->setToolTip(QStringLiteral("Переместить выше"));
    ButtonDown = new QToolButton(this);
    ButtonDown->setObjectName(QStringLiteral("ButtonDown"));
    ButtonDown->setArrowType(Qt::DownArrow);
    ButtonDown->setToolTip(QStringLiteral("Переместить ниже"));

    connect(ButtonAdd, &QPushButton::clicked, this, &TFrameStringGrid::AddClick);
    connect(ButtonEdit, &QPushButton::clicked, this, &TFrameStringGrid::EditClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFrameStringGrid::DeleteClick);
    connect(ButtonUp, &QToolButton::clicked, this, &TFrameStringGrid::UpClick);
    connect(ButtonDown, &QToolButton::clicked, this, &TFrameStringGrid::DownClick);
    // This connection has to come after setModel, because a view gets a new selection model with
    // each model it is given.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
    connect(Grid, &QTableView::clicked, this, [this] {
        UpdateButtons();
        emit GridClicked();
    });
    connect(Grid, &QTableView::doubleClicked, this, [this] {
        if (ButtonEdit->isEnabled()) EditClick();
    });
    resize(360, 160);
}

// The event is not used, so InitFrame can call this with nullptr. At the starting size of 360 by
// 160 the grid begins at y 48 (20 + 24 + 4) and is 344 wide and 104 high.
void TFrameStringGrid::resizeEvent(QResizeEvent*) {
    const int top = 20, h = 24, gap = 4;
    int x = 8;
    for (QPushButton* b : {ButtonAdd, ButtonEdit, ButtonDelete}) {
        const int w = std::max(70, b->sizeHint().width());
        b->setGeometry(x, top, w, h);
        x += w + gap;
    }
    ButtonDown->setGeometry(width() - 8 - h, top, h, h);
    ButtonUp->setGeometry(width() - 8 - 2 * h - gap, top, h, h);
    Grid->setGeometry(8, top + h + gap, width() - 16, height() - top - h - gap - 8);
}

void TFrameStringGrid::InitFrame(const TObjInfo& info, int tag) {
    info_ = info;
    tag_ = tag;
    Grid->setProperty("Tag", tag);
    // A description without a positive width and height leaves the frame where it is.
    if (info.Width > 0 && info.Height > 0) setGeometry(info.Left, info.Top, info.Width, info.Height);
    ShellServices& shell = Shell();
    ButtonAdd->setText(shell.GetLangItem(QStringLiteral("Add")));
    ButtonEdit->setText(shell.GetLangItem(QStringLiteral("Edit")));
    ButtonDelete->setText(shell.GetLangItem(QStringLiteral("Delete")));
    // The layout is run directly because the new button texts can change their widths and a hidden
    // widget gets its resize event later. It must come before SetColumns, which divides the grid's
    // width among the columns.
    resizeEvent(nullptr);
    SetColumns(info);
    Modified = false;
}

// Items alone decides the number of columns; titles and widths are matched to it by position, and
// a column without a title shows its number. The texts in cells_ are not rebuilt here, so SetValue
// has to follow when the kinds change.
void TFrameStringGrid::SetColumns(const TObjInfo& info) {
    baseCaption_ = info.Caption;
    setTitle(baseCaption_);
    Grid->setToolTip(info.Hint);
    kinds_ = ColumnKinds(info.Items);
    cols_ = static_cast<int>(kinds_.size());
    const QStringList widths = info.SizeItems.split(QLatin1Char(','));
    const QStringList titles = info.CaptionItems.split(QLatin1Char(','));
    QStringList captions;
    for (int c = 0; c < cols_; ++c) {
        const QString title = titles.value(c).trimmed();
        captions << (title.isEmpty() ? QString::number(c + 1) : title);
    }
    cellRows_.SetCaptions(captions);
    const bool noWidths = info.SizeItems.trimmed().isEmpty();
    // Three columns in a grid 344 wide get 344 / 3 - 2 = 112 each. The test of cols_ prevents a
    // division by zero.
    const int even = cols_ > 0 ? Grid->width() / cols_ - 2 : 0;
    for (int c = 0; c < cols_; ++c) Grid->setColumnWidth(c, noWidths ? even : widths.value(c).trimmed().toInt());
}

// Disabling the frame disables its grid and buttons with it, so none of them takes input.
void TFrameStringGrid::SetDesignView() {
    setFlat(false);
    setEnabled(false);
}

// An empty cell, or a frame without a session, is answered without a query.
QString TFrameStringGrid::CellText(const QString& kind, const QString& value) const {
    if (!dm_ || value.trimmed().isEmpty()) return value;
    // The name could not be read: the stored text is shown.
    return ::CellText(*dm_, kind, value).ValueOr(value);
}

// Sets the stored text and everything derived from it together. value_ keeps the ids while cells_
// holds only display texts, so the row commands must work on value_. Modified is left to the
// callers.
void TFrameStringGrid::SetValue(const QString& text) {
    value_ = text;
    const QStringList rows = ValueRows(text);
    rows_ = static_cast<int>(rows.size());
    const int keep = Grid->currentIndex().row();
    cells_.clear();
    shownRows_ = std::max(1, rows_);
    for (const QString& row : rows) {
        const QStringList cells = row.split(QLatin1Char(','));
        QStringList texts;
        for (int c = 0; c < cols_; ++c) texts << CellText(kinds_.value(c), cells.value(c));
        cells_ << texts;
    }
    cellRows_.Reset();
    // After the last of three rows is deleted, keep is 2 and is clamped to 1, which makes the new
    // last row current. No current row (-1) becomes 0, the first row.
    Grid->setCurrentIndex(cellRows_.index(std::clamp(keep, 0, std::max(0, rows_ - 1)), 0));
    UpdateButtons();
}

// Without a current index the row is -1, which max turns into 0 and the result into 1. A result of
// 1 therefore does not prove that a row exists; the commands also check rows_.
int TFrameStringGrid::CurrentRow() const { return std::max(0, Grid->currentIndex().row()) + 1; }

void TFrameStringGrid::UpdateButtons() {
    const int row = CurrentRow();
    ButtonUp->setEnabled(row > 1);
    ButtonDown->setEnabled(row < std::max(1, rows_));
    ButtonEdit->setEnabled(rows_ > 0);
    ButtonDelete->setEnabled(rows_ > 0);
    QString caption = baseCaption_ + QLatin1Char(' ');
    if (rows_ > 0) caption += QStringLiteral("( %1 : %2 )").arg(row).arg(rows_);
    setTitle(caption);
}

void TFrameStringGrid::SelectRow(int row) {
    Grid->setCurrentIndex(cellRows_.index(row - 1, std::max(0, Grid->currentIndex().column())));
    UpdateButtons();
}

// The editor gets a copy of the whole value text, and the names of this frame and its window to
// find the way back. The closing comma keeps an empty last kind, since ColumnKinds drops whatever
// follows the last comma.
void TFrameStringGrid::OpenEditor(TRowEditMode mode) {
    auto* editor = new TFormStringEdit(dm_);
    editor->Execute(mode, objectName(), kinds_.join(QLatin1Char(',')) + QLatin1Char(','), value_, CurrentRow(), tag_,
                    CallerName);
    Modified = true;
}

void TFrameStringGrid::AddClick() { OpenEditor(TRowEditMode::Insert); }

void TFrameStringGrid::EditClick() {
    if (rows_ > 0) OpenEditor(TRowEditMode::Change);
}

void TFrameStringGrid::DeleteClick() {
    // Without this check Modified would be set although nothing was deleted.
    if (rows_ == 0) return;
    SetValue(DeleteValueRow(value_, CurrentRow()));
    Modified = true;
}

void TFrameStringGrid::UpClick() {
    const int row = CurrentRow();
    if (row <= 1 || row > rows_) return;
    SetValue(SwapValueRows(value_, row, row - 1));
    // SetValue keeps the row number, not the row. After row 3 moves up the current row would still
    // be 3, so row 2 is selected to follow the moved one.
    SelectRow(row - 1);
    Modified = true;
}

void TFrameStringGrid::DownClick() {
    const int row = CurrentRow();
    // This also covers an empty value, where the current row is 1 and rows_ is 0.
    if (row >= rows_) return;
    SetValue(SwapValueRows(value_, row, row + 1));
    SelectRow(row + 1);
    Modified = true;
}

bool TFrameStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid) {
        switch (event->type()) {
        case QEvent::FocusIn:
            UpdateButtons();
            emit GridEntered();
            break;
        case QEvent::FocusOut: emit GridExited(); break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The keys obey the enabled state of their buttons. A key that ran a command ends
            // here; any other key, or one whose button is disabled, goes on to the grid.
            if (key == Qt::Key_Insert && ButtonAdd->isEnabled()) AddClick();
            else if (key == Qt::Key_F4 && ButtonEdit->isEnabled()) EditClick();
            else if (key == Qt::Key_Delete && ButtonDelete->isEnabled()) DeleteClick();
            else break;
            return true;
        }
        default: break;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

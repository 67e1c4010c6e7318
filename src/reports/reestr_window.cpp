// The register builder window.
#include "reports/reestr_window.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/reestr_output.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/date_frames.h"
#include "windows/key_frame.h"
#include "windows/script_highlighter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// ---- the small pictures of field types, page orientation and output format, drawn here at 16 pixels

QPixmap Canvas(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p);
    p.end();
    pm.setDevicePixelRatio(2);
    return pm;
}

// A sheet of paper (tall or wide) with its folded corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill) {
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 3, r.top());
    page.lineTo(r.right(), r.top() + 3);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(fill);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void TextLines(QPainter& p, double left, double top, double width, int lines, const QColor& colour) {
    p.setPen(QPen(colour, 1));
    for (int i = 0; i < lines; ++i) {
        const double w = i % 3 == 2 ? width * 0.6 : width;
        p.drawLine(QPointF(left, top + i * 2.5), QPointF(left + w, top + i * 2.5));
    }
}

// A picture of a field or column type by its letter: a calculator for numbers, lines of text for characters, a
// calendar for dates (with a clock for date and time), a ticked box for logicals, a page for memo and hypertext.
QIcon TypePicture(const QString& letter) {
    const QString t = letter.trimmed().toUpper();
    return QIcon(Canvas([&](QPainter& p) {
        if (t == u"N") {
            p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
            p.setBrush(QColor(0xD8, 0xDC, 0xE4));
            p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
            p.setBrush(QColor(0xB5, 0xE3, 0xB0));
            p.drawRect(QRectF(4.5, 2.5, 7, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x44, 0x44, 0x44));
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) p.drawRect(QRectF(4.5 + col * 2.5, 7.5 + row * 2.5, 1.6, 1.6));
        } else if (t == u"C") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xFF, 0xFF));
            p.drawRect(QRectF(1, 2, 14, 12));
            TextLines(p, 2.5, 4.5, 11, 4, QColor(0x1F, 0x4E, 0x9C));
        } else if (t == u"D" || t == u"DT") {
            p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xD0, 0x3B, 0x3B));
            p.drawRect(QRectF(2, 3, 12, 3));
            p.setBrush(QColor(0x55, 0x55, 0x55));
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col) p.drawRect(QRectF(3.5 + col * 2.6, 7.5 + row * 2.2, 1.4, 1.2));
            if (t == u"DT") {
                p.setPen(QPen(QColor(0x1F, 0x4E, 0x9C), 1));
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
                p.drawLine(QPointF(12, 12), QPointF(12, 9.8));
                p.drawLine(QPointF(12, 12), QPointF(13.8, 12));
            }
        } else if (t == u"L") {
            p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
            p.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
        } else if (t == u"G" || t == u"T" || t == u"M") {
            Sheet(p, QRectF(2.5, 0.5, 11, 15), Qt::white);
            TextLines(p, 4.5, 4.5, 7, 4, QColor(0x88, 0x55, 0x00));
        }
    }));
}

// A page upright or on its side.
QIcon OrientationPicture(bool landscape) {
    return QIcon(Canvas([&](QPainter& p) {
        const QRectF r = landscape ? QRectF(0.5, 3.5, 15, 10) : QRectF(3.5, 0.5, 10, 15);
        Sheet(p, r, Qt::white);
        TextLines(p, r.left() + 2, r.top() + 3, r.width() - 5, landscape ? 3 : 4, QColor(0x77, 0x77, 0x77));
    }));
}

// A text document (blue lines) or a workbook (a green grid).
QIcon FormatPicture(bool excel) {
    return QIcon(Canvas([&](QPainter& p) {
        Sheet(p, QRectF(2.5, 0.5, 11, 15), Qt::white);
        if (!excel) {
            TextLines(p, 4.5, 4.5, 7, 4, QColor(0x1F, 0x4E, 0x9C));
            return;
        }
        p.setPen(QPen(QColor(0x21, 0x73, 0x46), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 4.5, 7, 9));
        for (double y : {7.5, 10.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 13.5));
    }));
}

QColor ColorOf(int value) { return richdoc::FromColorValue(quint32(value)); }

void PaintButton(QToolButton* b, int color) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; min-width: 40px; }")
                         .arg(ColorOf(color).name()));
}

QSpinBox* Spin(int lo, int hi, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

}  // namespace

TFormAdminReestr::TFormAdminReestr(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReestr"), QStringLiteral("mvqreport.htm"), parent), dm_(dm), model_(dm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("RegisterBuilder"));
    OpenWithAssociated = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    model_.Progress = [this](int done, int total) {
        progressBar_->setMaximum(total);
        progressBar_->setValue(done);
        // The elapsed time as [h:]mm:ss.
        const qint64 seconds = runClock_.elapsed() / 1000;
        QString elapsed;
        if (seconds >= 3600) elapsed = QString::number(seconds / 3600) + QLatin1Char(':');
        elapsed += QStringLiteral("%1:%2").arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        statusLabel_->setText(QString::number(done) + QStringLiteral(" : ") + QString::number(total) + QStringLiteral("   ") + elapsed);
        QCoreApplication::processEvents();
    };
    model_.AskAbort = [this] { return AskYesNo(this, Lang("AbortExecutionReport?")); };
    BuildControls();
    resize(980, 640);
}

TFormAdminReestr::~TFormAdminReestr() = default;

// ---------------------------------------------------------------------------------------------- controls

void TFormAdminReestr::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 4);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Lang("Name") + QLatin1Char(':'), this));
    nameEdit_ = new QLineEdit(this);
    top->addWidget(nameEdit_, 3);
    top->addSpacing(12);
    top->addWidget(new QLabel(Lang("Template") + QLatin1Char(':'), this));
    templateCombo_ = new QComboBox(this);
    templateCombo_->setMinimumWidth(200);
    top->addWidget(templateCombo_, 2);
    clearTemplateButton_ = new QPushButton(QStringLiteral("Очистить"), this);
    top->addWidget(clearTemplateButton_);
    saveTemplateButton_ = new QPushButton(Lang("SaveAsTemplate"), this);
    top->addWidget(saveTemplateButton_);
    root->addLayout(top);

    pages_ = new QTabWidget(this);
    pages_->addTab(BuildColumnsPage(), Lang("Columns"));
    pages_->addTab(BuildFilterPage(), Lang("Filter"));
    pages_->addTab(BuildSetupPage(), Lang("PageSetup"));
    pages_->addTab(BuildViewPage(), Lang("View"));
    root->addWidget(pages_, 1);

    // The find bar of the formula, cycle and filter editors.
    findBar_ = new TScriptFindBar(this);
    root->addWidget(findBar_);

    auto* bottom = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    progressBar_->setMaximumWidth(220);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    bottom->addWidget(progressBar_);
    statusLabel_ = new QLabel(this);
    bottom->addWidget(statusLabel_, 1);
    caretLabel_ = new QLabel(this);
    caretLabel_->setMinimumWidth(70);
    bottom->addWidget(caretLabel_);
    lastButton_ = new QPushButton(Lang("LastReport"), this);
    okButton_ = new QPushButton(QStringLiteral("Ok"), this);
    cancelButton_ = new QPushButton(Lang("Cancel"), this);
    auto* help = new QPushButton(Lang("Help"), this);
    for (QPushButton* b : {lastButton_, okButton_, cancelButton_, help}) bottom->addWidget(b);
    root->addLayout(bottom);
    SetDefaultButton(okButton_);

    connect(okButton_, &QPushButton::clicked, this, [this] { RunReport(); });
    connect(cancelButton_, &QPushButton::clicked, this, &TFormAdminReestr::CancelClick);
    connect(lastButton_, &QPushButton::clicked, this, &TFormAdminReestr::LastReport);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(saveTemplateButton_, &QPushButton::clicked, this, [this] { SaveAsTemplate(); });
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.SetName(t);
        saveTemplateButton_->setEnabled(model_.CanSaveTemplate());
    });
    connect(clearTemplateButton_, &QPushButton::clicked, this, [this] {
        templateCombo_->setCurrentIndex(-1);
        model_.ClearTemplateInUse();
    });
    connect(templateCombo_, &QComboBox::activated, this, [this](int index) {
        const int id = templateCombo_->itemData(index).toInt();
        if (id <= 0) return;
        if (AskYesNo(this, Lang("LoadTemplate") + QStringLiteral(" \"") + templateCombo_->itemText(index) + QStringLiteral("\" ?")))
            LoadTemplateById(id, true);
        else
            templateCombo_->setCurrentIndex(-1);
    });
}

QWidget* TFormAdminReestr::BuildColumnsPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* split = new QSplitter(page);
    h->addWidget(split);

    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    columnList_ = new QListWidget(left);
    columnList_->setObjectName(QStringLiteral("ListColumns"));
    columnList_->installEventFilter(this);
    lv->addWidget(columnList_, 1);
    columnsLabel_ = new QLabel(left);
    lv->addWidget(columnsLabel_);
    auto* buttons = new QHBoxLayout;
    newColumnButton_ = new QPushButton(Lang("New"), left);
    deleteColumnButton_ = new QPushButton(Lang("Delete"), left);
    upButton_ = new QPushButton(QStringLiteral("▲"), left);
    downButton_ = new QPushButton(QStringLiteral("▼"), left);
    upButton_->setToolTip(Lang("Up"));
    downButton_->setToolTip(Lang("Down"));
    for (QPushButton* b : {newColumnButton_, deleteColumnButton_, upButton_, downButton_}) buttons->addWidget(b);
    lv->addLayout(buttons);
    structPanel_ = new QGroupBox(Lang("DescTableStruc"), left);
    auto* sv = new QVBoxLayout(structPanel_);
    structList_ = new QListWidget(structPanel_);
    sv->addWidget(structList_, 1);
    auto* sh = new QHBoxLayout;
    onlyNewCheck_ = new QCheckBox(Lang("OnlyNewItems"), structPanel_);
    onlyNewCheck_->setChecked(true);
    sh->addWidget(onlyNewCheck_);
    structLabel_ = new QLabel(structPanel_);
    sh->addWidget(structLabel_, 1);
    auto* add = new QPushButton(QStringLiteral("→"), structPanel_);
    add->setToolTip(Lang("Add"));
    sh->addWidget(add);
    sv->addLayout(sh);
    structPanel_->hide();
    lv->addWidget(structPanel_, 1);

    columnPages_ = new QTabWidget(split);
    auto* editor = new QWidget;
    auto* form = new QGridLayout(editor);
    captionEdit_ = new QLineEdit(editor);
    groupEdit_ = new QLineEdit(editor);
    widthSpin_ = Spin(0, 2000, editor);
    typeCombo_ = new QComboBox(editor);
    typeCombo_->addItems(TypeChoices());
    for (int i = 0; i < typeCombo_->count(); ++i) typeCombo_->setItemIcon(i, TypePicture(FieldTypeOfChoice(i)));
    lengthSpin_ = Spin(0, 65535, editor);
    decimalsSpin_ = Spin(0, 18, editor);
    alignCombo_ = new QComboBox(editor);
    alignCombo_->addItems({Lang("AlignLeft"), Lang("AlignCenter"), Lang("AlignRight")});
    sortCheck_ = new QCheckBox(Lang("Sort"), editor);
    sumCheck_ = new QCheckBox(Lang("SumResults"), editor);
    activeCheck_ = new QCheckBox(QStringLiteral("Excel"), editor);
    form->addWidget(new QLabel(Lang("Caption") + QLatin1Char(':')), 0, 0);
    form->addWidget(captionEdit_, 0, 1, 1, 3);
    form->addWidget(new QLabel(Lang("Group") + QLatin1Char(':')), 1, 0);
    form->addWidget(groupEdit_, 1, 1, 1, 3);
    form->addWidget(new QLabel(Lang("Type") + QLatin1Char(':')), 2, 0);
    form->addWidget(typeCombo_, 2, 1);
    form->addWidget(new QLabel(Lang("Width") + QLatin1Char(':')), 2, 2);
    form->addWidget(widthSpin_, 2, 3);
    form->addWidget(new QLabel(Lang("Length") + QLatin1Char(':')), 3, 0);
    form->addWidget(lengthSpin_, 3, 1);
    form->addWidget(new QLabel(Lang("Decimals") + QLatin1Char(':')), 3, 2);
    form->addWidget(decimalsSpin_, 3, 3);
    form->addWidget(new QLabel(Lang("Alignment") + QLatin1Char(':')), 4, 0);
    form->addWidget(alignCombo_, 4, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(sortCheck_);
    flags->addWidget(sumCheck_);
    flags->addWidget(activeCheck_);
    flags->addStretch(1);
    form->addLayout(flags, 4, 2, 1, 2);
    form->addWidget(new QLabel(Lang("Formula") + QLatin1Char(':')), 5, 0, 1, 4);
    formulaEdit_ = NewScriptEditor(editor);
    formulaEdit_->setObjectName(QStringLiteral("SynMemoFormula"));
    form->addWidget(formulaEdit_, 6, 0, 1, 4);
    form->setRowStretch(6, 1);
    columnPages_->addTab(editor, Lang("Column"));
    cycleEdit_ = NewScriptEditor(nullptr);
    cycleEdit_->setObjectName(QStringLiteral("SynMemoCalc"));
    columnPages_->addTab(cycleEdit_, Lang("Logic"));
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    connect(newColumnButton_, &QPushButton::clicked, this, [this] {
        structPanel_->setVisible(!structPanel_->isVisible());
        if (structPanel_->isVisible()) FillStructPanel();
    });
    connect(onlyNewCheck_, &QCheckBox::toggled, this, [this] { FillStructPanel(); });
    connect(add, &QPushButton::clicked, this, &TFormAdminReestr::AddFieldColumns);
    auto structLabel = [this] {
        int checked = 0;
        for (int i = 0; i < structList_->count(); ++i) checked += structList_->item(i)->checkState() == Qt::Checked;
        QString t = QString::number(structList_->currentRow() + 1) + QLatin1Char(':') + QString::number(structList_->count());
        if (checked > 0) t += QStringLiteral(" / ") + QString::number(checked);
        structLabel_->setText(t);
    };
    connect(structList_, &QListWidget::currentRowChanged, this, structLabel);
    connect(structList_, &QListWidget::itemChanged, this, structLabel);
    connect(deleteColumnButton_, &QPushButton::clicked, this, &TFormAdminReestr::DeleteColumn);
    connect(upButton_, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    connect(columnList_, &QListWidget::currentRowChanged, this, &TFormAdminReestr::SelectColumn);
    connect(columnList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int i = columnList_->row(item);
        if (showing_ || !model_.SetColumnSorting(i, item->checkState() == Qt::Checked)) return;
        if (i == currentColumn_) sortCheck_->setChecked(model_.Columns()[i].Sorting);
    });
    connect(captionEdit_, &QLineEdit::editingFinished, this, &TFormAdminReestr::WriteColumnEditor);
    for (QLineEdit* e : {groupEdit_}) connect(e, &QLineEdit::textEdited, this, &TFormAdminReestr::WriteColumnEditor);
    for (QSpinBox* s : {widthSpin_, lengthSpin_, decimalsSpin_})
        connect(s, &QSpinBox::valueChanged, this, &TFormAdminReestr::WriteColumnEditor);
    connect(typeCombo_, &QComboBox::activated, this, &TFormAdminReestr::TypeChosen);
    connect(alignCombo_, &QComboBox::activated, this, &TFormAdminReestr::WriteColumnEditor);
    for (QCheckBox* c : {sortCheck_, sumCheck_, activeCheck_})
        connect(c, &QCheckBox::toggled, this, &TFormAdminReestr::WriteColumnEditor);
    connect(formulaEdit_, &QPlainTextEdit::textChanged, this, &TFormAdminReestr::WriteColumnEditor);
    connect(cycleEdit_, &QPlainTextEdit::textChanged, this, [this] { model_.SetCycleScript(cycleEdit_->toPlainText()); });
    for (QPlainTextEdit* e : {formulaEdit_, cycleEdit_}) {
        e->installEventFilter(this);
        connect(e, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    }
    return page;
}

QWidget* TFormAdminReestr::BuildFilterPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    fieldList_ = new QListWidget(page);
    fieldList_->setAlternatingRowColors(true);
    fieldList_->setStyleSheet(QStringLiteral("QListWidget { alternate-background-color: #E6E6FA; }"));
    fieldList_->installEventFilter(this);
    left->addWidget(fieldList_, 1);
    auto* lb = new QHBoxLayout;
    allItemsCheck_ = new QCheckBox(Lang("AllItemsTable"), page);
    lb->addWidget(allItemsCheck_);
    auto* sort = new QPushButton(Lang("Sort"), page);
    lb->addWidget(sort);
    left->addLayout(lb);
    h->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    conditionPanel_ = new QGroupBox(page);
    auto* cg = new QGridLayout(conditionPanel_);
    compareCombo_ = new QComboBox(conditionPanel_);
    compareCombo_->addItems({"=", ">", "<", ">=", "<=", "<>"});
    cg->addWidget(compareCombo_, 0, 0);
    valueEditors_ = new QStackedWidget(conditionPanel_);
    // 0 text
    auto* textPage = new QWidget;
    auto* tl = new QHBoxLayout(textPage);
    tl->setContentsMargins(0, 0, 0, 0);
    valueTextEdit_ = new QLineEdit(textPage);
    matchCombo_ = new QComboBox(textPage);
    matchCombo_->addItems({Lang("Exact"), Lang("Left"), Lang("Right"), Lang("Substr")});
    caseCheck_ = new QCheckBox(Lang("CaseInsensitive"), textPage);
    caseCheck_->setChecked(true);
    tl->addWidget(valueTextEdit_, 1);
    tl->addWidget(matchCombo_);
    tl->addWidget(caseCheck_);
    valueEditors_->addWidget(textPage);
    // 1 pick list
    pickCombo_ = new QComboBox;
    valueEditors_->addWidget(pickCombo_);
    // 2 number
    valueNumberEdit_ = new QLineEdit;
    valueNumberEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*(\\.\\d*)?")), valueNumberEdit_));
    valueEditors_->addWidget(valueNumberEdit_);
    // 3 logical
    valueLogicalCheck_ = new QCheckBox;
    valueEditors_->addWidget(valueLogicalCheck_);
    // 4 date
    auto* datePage = new QWidget;
    auto* dl = new QHBoxLayout(datePage);
    dl->setContentsMargins(0, 0, 0, 0);
    datePartCombo_ = new QComboBox(datePage);
    datePartCombo_->addItems({Lang("Date"), Lang("Year"), Lang("Month"), Lang("Day")});
    valueDateEdit_ = new QDateEdit(datePage);
    valueDateEdit_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    valueDateEdit_->setCalendarPopup(true);
    datePartSpin_ = Spin(0, 9999, datePage);
    datePartSpin_->hide();
    dl->addWidget(datePartCombo_);
    dl->addWidget(valueDateEdit_, 1);
    dl->addWidget(datePartSpin_, 1);
    valueEditors_->addWidget(datePage);
    cg->addWidget(valueEditors_, 0, 1);
    addConditionButton_ = new QPushButton(Lang("Add"), conditionPanel_);
    cg->addWidget(addConditionButton_, 0, 2);
    cg->setColumnStretch(1, 1);
    conditionPanel_->setEnabled(false);
    right->addWidget(conditionPanel_);
    right->addWidget(new QLabel(Lang("Filter") + QLatin1Char(':'), page));
    filterEdit_ = NewScriptEditor(page);
    filterEdit_->setObjectName(QStringLiteral("SynMemoFilter"));
    filterEdit_->installEventFilter(this);
    right->addWidget(filterEdit_, 1);
    clearFilterButton_ = new QPushButton(Lang("Clear"), page);
    clearFilterButton_->setEnabled(false);
    auto* rb = new QHBoxLayout;
    rb->addStretch(1);
    rb->addWidget(clearFilterButton_);
    right->addLayout(rb);
    h->addLayout(right, 3);

    connect(sort, &QPushButton::clicked, this, [this] { fieldList_->sortItems(); });
    connect(allItemsCheck_, &QCheckBox::toggled, this, &TFormAdminReestr::FillFieldList);
    connect(fieldList_, &QListWidget::itemDoubleClicked, this, &TFormAdminReestr::OpenConditionPanel);
    connect(fieldList_, &QListWidget::itemClicked, this, [this] { OpenConditionPanel(); });
    connect(addConditionButton_, &QPushButton::clicked, this, &TFormAdminReestr::AddFilterCondition);
    for (QLineEdit* e : {valueTextEdit_, valueNumberEdit_})
        connect(e, &QLineEdit::returnPressed, this, &TFormAdminReestr::AddFilterCondition);
    connect(datePartCombo_, &QComboBox::currentIndexChanged, this, [this](int part) {
        valueDateEdit_->setVisible(part == 0);
        datePartSpin_->setVisible(part != 0);
        datePartSpin_->setRange(part == 1 ? 0 : 1, part == 1 ? 9999 : (part == 2 ? 12 : 31));
    });
    connect(filterEdit_, &QPlainTextEdit::textChanged, this, [this] {
        model_.SetFilterText(filterEdit_->toPlainText());
        clearFilterButton_->setEnabled(!model_.FilterText().trimmed().isEmpty());
    });
    connect(filterEdit_, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    connect(clearFilterButton_, &QPushButton::clicked, this, [this] {
        filterEdit_->clear();
        model_.ClearFilter();
    });
    return page;
}

QWidget* TFormAdminReestr::BuildSetupPage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* sheet = new QGroupBox(Lang("Sheet"), page);
    auto* f = new QFormLayout(sheet);
    rowsSpin_ = Spin(0, 10000, sheet);
    rowsFirstSpin_ = Spin(0, 10000, sheet);
    f->addRow(Lang("RowsSheet") + QLatin1Char(':'), rowsSpin_);
    f->addRow(Lang("RowsFirstSheet") + QLatin1Char(':'), rowsFirstSpin_);
    orientCombo_ = new QComboBox(sheet);
    orientCombo_->addItem(OrientationPicture(false), Lang("Portrait"));
    orientCombo_->addItem(OrientationPicture(true), Lang("Landscape"));
    f->addRow(Lang("Orientation") + QLatin1Char(':'), orientCombo_);
    const char* margins[] = {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"};
    for (int i = 0; i < 4; ++i) {
        marginSpins_[i] = Spin(0, 100, sheet);
        marginSpins_[i]->setSuffix(QStringLiteral(" mm"));
        f->addRow(Lang(margins[i]) + QLatin1Char(':'), marginSpins_[i]);
    }
    dateTimeCheck_ = new QCheckBox(Lang("ShowDateTime"), sheet);
    numberSheetsCheck_ = new QCheckBox(Lang("NumberSheets"), sheet);
    numberColumnsCheck_ = new QCheckBox(Lang("NumberColumns"), sheet);
    sortDownCheck_ = new QCheckBox(Lang("SortDown"), sheet);
    for (QCheckBox* c : {dateTimeCheck_, numberSheetsCheck_, numberColumnsCheck_, sortDownCheck_}) f->addRow(c);
    formatCombo_ = new QComboBox(sheet);
    formatCombo_->addItem(FormatPicture(false), QStringLiteral("Word"));
    formatCombo_->addItem(FormatPicture(true), QStringLiteral("Excel"));
    f->addRow(Lang("Format") + QLatin1Char(':'), formatCombo_);
    g->addWidget(sheet, 0, 0, 2, 1);

    auto* period = new QGroupBox(Lang("Period"), page);
    auto* pv = new QVBoxLayout(period);
    periodStyleCombo_ = new QComboBox(period);
    periodStyleCombo_->addItems({QStringLiteral("MМ-YYYY"), QStringLiteral("DD.ММ.YYYY")});
    pv->addWidget(periodStyleCombo_);
    dateFrame_ = new TFrameDate(period);
    pv->addWidget(dateFrame_);
    pv->addStretch(1);
    g->addWidget(period, 0, 1);
    keyFrame_ = new TFrameKey(&dm_, page);
    g->addWidget(keyFrame_, 1, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    connect(periodStyleCombo_, &QComboBox::currentIndexChanged, this,
            [this](int i) { dateFrame_->SetStyle(i == 1 ? QStringLiteral("D") : QStringLiteral("M")); });
    connect(orientCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_) RedrawPreview();
    });
    return page;
}

QWidget* TFormAdminReestr::BuildViewPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QGroupBox(Lang("View"), page);
    auto* f = new QFormLayout(left);
    lineWidthSpin_ = Spin(0, 10, left);
    paddingSpin_ = Spin(0, 20, left);
    f->addRow(Lang("TableLineWidth") + QLatin1Char(':'), lineWidthSpin_);
    f->addRow(Lang("CellPadding") + QLatin1Char(':'), paddingSpin_);
    const char* spacings[] = {"BorderVS", "BorderHS", "CellVS", "CellHS"};
    for (int i = 0; i < 4; ++i) {
        spacingSpins_[i] = Spin(-1, 20, left);
        f->addRow(Lang(spacings[i]) + QLatin1Char(':'), spacingSpins_[i]);
        connect(spacingSpins_[i], &QSpinBox::valueChanged, this, [this, i] { SpacingChanged(i); });
    }
    equalCheck_ = new QCheckBox(Lang("Equal values"), left);
    f->addRow(equalCheck_);
    const char* colors[] = {"LineColor", "HeadFill", "ItemsFill", "ResultsFill"};
    for (int i = 0; i < 4; ++i) {
        colorButtons_[i] = new QToolButton(left);
        f->addRow(Lang(colors[i]) + QLatin1Char(':'), colorButtons_[i]);
        connect(colorButtons_[i], &QToolButton::clicked, this, [this, i] { ChooseColor(i); });
    }
    const char* fonts[] = {"HeadFont", "ItemsFont", "ResultsFont"};
    for (int i = 0; i < 3; ++i) {
        fontButtons_[i] = new QToolButton(left);
        fontButtons_[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        f->addRow(Lang(fonts[i]) + QLatin1Char(':'), fontButtons_[i]);
        connect(fontButtons_[i], &QToolButton::clicked, this, [this, i] { ChooseFont(i); });
    }
    h->addWidget(left);
    auto* right = new QVBoxLayout;
    previewEdit_ = new QTextEdit(page);
    previewEdit_->setReadOnly(true);
    right->addWidget(previewEdit_, 1);
    widthLabel_ = new QLabel(page);
    right->addWidget(widthLabel_);
    h->addLayout(right, 1);
    for (QSpinBox* s : {lineWidthSpin_, paddingSpin_})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!showing_) RedrawPreview();
        });
    return page;
}

// ---------------------------------------------------------------------------------------------- opening

bool TFormAdminReestr::Execute(const TReestr& reestr) {
    showing_ = true;
    QString templateError;
    const bool opened = model_.Open(reestr, templateError);
    if (!ShowOpened(opened, templateError)) {
        close();
        return false;
    }
    ShowInMain();
    return true;
}

bool TFormAdminReestr::ExecuteEnum(const QString& enumAlias) {
    showing_ = true;
    QString templateError;
    const bool opened = model_.OpenEnum(enumAlias, templateError);
    if (!ShowOpened(opened, templateError)) {
        close();
        return false;
    }
    ShowInMain();
    return true;
}

// Shows the definition the model opened; false when it did not open or the frames could not be set up.
bool TFormAdminReestr::ShowOpened(bool opened, const QString& templateError) {
    if (!templateError.isEmpty()) ShowError(this, templateError);
    if (!opened) {
        showing_ = false;
        return false;
    }
    try {
        FillTemplateList();
        // The period: the list's period, else the working month.
        periodStyleCombo_->setCurrentIndex(0);
        TViewPeriodDate view;
        view.Style = QStringLiteral("M");
        dateFrame_->InitFrame(view);
        double d1 = 0, d2 = 0;
        model_.InitialPeriod(d1, d2);
        dateFrame_->SetDates(d1, d2);
        if (model_.IsEnum()) {
            dateFrame_->parentWidget()->hide();
            keyFrame_->hide();
            columnPages_->setTabVisible(1, false);
        } else {
            setWindowTitle(windowTitle() + QStringLiteral(" \"") + model_.TitleName() + QLatin1Char('"'));
            const QString keyBase = model_.KeyBaseTable();
            keyFrame_->setVisible(!keyBase.isEmpty());
            if (!keyBase.isEmpty()) {
                keyFrame_->BaseTable = keyBase;
                keyFrame_->CallerName = QStringLiteral("FormAdminReestr");
                keyFrame_->InitFrame(QStringLiteral("KeyExecute"));
            }
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
        showing_ = false;
        return false;
    }
    ShowTexts();
    FillFieldList();
    ShowDefine();
    RefreshColumnList();
    showing_ = false;
    pages_->setCurrentIndex(2);
    if (!model_.Columns().isEmpty()) columnList_->setCurrentRow(0);
    if (fieldList_->count() > 0) fieldList_->setCurrentRow(0);
    lastButton_->setEnabled(QFileInfo::exists(model_.LastRichFile()));
    saveTemplateButton_->setEnabled(model_.CanSaveTemplate());
    opened_ = true;
    RedrawPreview();
    return true;
}

void TFormAdminReestr::FillTemplateList() {
    templateCombo_->clear();
    for (const auto& [id, name] : model_.Templates()) templateCombo_->addItem(name, id);
    templateCombo_->setEnabled(templateCombo_->count() > 0);
    templateCombo_->setCurrentIndex(-1);
}

void TFormAdminReestr::ShowTexts() {
    // Copies: setting an editor's text passes it back to the model.
    const QString name = model_.Name(), cycle = model_.CycleScript(), filter = model_.FilterText();
    nameEdit_->setText(name);
    cycleEdit_->setPlainText(cycle);
    filterEdit_->setPlainText(filter);
}

void TFormAdminReestr::LoadTemplateById(int id, bool markInUse) {
    QString error;
    if (!model_.LoadTemplateById(id, markInUse, error)) return;
    const bool wasShowing = showing_;
    showing_ = true;
    ShowTexts();
    if (!error.isEmpty()) ShowError(this, error);
    ShowDefine();
    RefreshColumnList();
    showing_ = wasShowing;
    if (!model_.Columns().isEmpty()) columnList_->setCurrentRow(0);
    if (opened_) RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- definition <-> controls

void TFormAdminReestr::ShowDefine() {
    const bool was = showing_;
    showing_ = true;
    const TReestrPageSetup s = model_.PageSetup();
    rowsSpin_->setValue(s.RowsList);
    rowsFirstSpin_->setValue(s.RowsFirst);
    orientCombo_->setCurrentIndex(s.Landscape ? 1 : 0);
    for (int i = 0; i < 4; ++i) marginSpins_[i]->setValue(s.Margins[i]);
    dateTimeCheck_->setChecked(s.DateTime);
    numberSheetsCheck_->setChecked(s.NumList);
    numberColumnsCheck_->setChecked(s.NumColumns);
    formatCombo_->setCurrentIndex(s.Excel ? 1 : 0);
    periodStyleCombo_->setCurrentIndex(s.DayPeriod ? 1 : 0);
    lineWidthSpin_->setValue(s.LineWidth);
    paddingSpin_->setValue(s.Padding);
    for (int i = 0; i < 4; ++i) spacingSpins_[i]->setValue(s.Spacings[i]);
    equalCheck_->setChecked(EqualSpacings(model_.Define()));
    for (int i = 0; i < 4; ++i) PaintButton(colorButtons_[i], model_.Color(i));
    for (int i = 0; i < 3; ++i) fontButtons_[i]->setText(model_.FontText(i));
    showing_ = was;
}

void TFormAdminReestr::GatherControls() {
    TReestrPageSetup s;
    s.RowsList = rowsSpin_->value();
    s.RowsFirst = rowsFirstSpin_->value();
    s.Landscape = orientCombo_->currentIndex() == 1;
    for (int i = 0; i < 4; ++i) s.Margins[i] = marginSpins_[i]->value();
    s.DateTime = dateTimeCheck_->isChecked();
    s.NumList = numberSheetsCheck_->isChecked();
    s.NumColumns = numberColumnsCheck_->isChecked();
    s.Excel = formatCombo_->currentIndex() == 1;
    s.DayPeriod = periodStyleCombo_->currentIndex() == 1;
    s.LineWidth = lineWidthSpin_->value();
    s.Padding = paddingSpin_->value();
    for (int i = 0; i < 4; ++i) s.Spacings[i] = spacingSpins_[i]->value();
    model_.TakePageSetup(s);
}

void TFormAdminReestr::RedrawPreview() {
    if (!opened_) return;
    GatherControls();
    double mm = 0;
    auto doc = BuildRegisterPreview(model_.PreviewOutput(), &mm);
    previewEdit_->setDocument(nullptr);
    previewDoc_ = std::move(doc);
    previewEdit_->setDocument(&previewDoc_->Text());
    widthLabel_->setText(QStringLiteral("Width = ") + QString::number(qRound(mm)) + QStringLiteral(" mm ( max = ") +
                         QString::number(model_.PageWidthMm()) + QStringLiteral(" )"));
}

void TFormAdminReestr::SpacingChanged(int which) {
    if (showing_) return;
    if (equalCheck_->isChecked()) {
        showing_ = true;
        for (int i = 0; i < 4; ++i)
            if (i != which) spacingSpins_[i]->setValue(spacingSpins_[which]->value());
        showing_ = false;
    }
    RedrawPreview();
}

void TFormAdminReestr::ChooseColor(int which) {
    const QColor c = QColorDialog::getColor(ColorOf(model_.Color(which)), this);
    if (!c.isValid()) return;
    model_.SetColor(which, int(richdoc::ToColorValue(c)));
    PaintButton(colorButtons_[which], model_.Color(which));
    RedrawPreview();
}

void TFormAdminReestr::ChooseFont(int which) {
    const TRegisterFont font = model_.Font(which);
    QFont f(font.Family);
    f.setPointSize(std::max(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    bool ok = false;
    f = QFontDialog::getFont(&ok, f, this);
    if (!ok) return;
    model_.SetFont(which, {f.family(), f.pointSize(), f.bold(), f.italic(), f.underline(), f.strikeOut()});
    ShowDefine();
    RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- columns

void TFormAdminReestr::RefreshColumnList() {
    const bool was = showing_;
    showing_ = true;
    const int row = columnList_->currentRow();
    columnList_->clear();
    for (const TInfoColumn& c : model_.Columns()) {
        auto* item = new QListWidgetItem(TypePicture(c.Type), c.Name, columnList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Sorting ? Qt::Checked : Qt::Unchecked);
    }
    showing_ = was;
    if (row >= 0 && row < columnList_->count()) columnList_->setCurrentRow(row);
    columnsLabel_->setText(Lang("Columns") + QLatin1Char(' ') + QString::number(columnList_->currentRow() + 1) +
                           QLatin1Char(':') + QString::number(model_.Columns().size()));
}

void TFormAdminReestr::SelectColumn(int index) {
    const TArrInfoColumn& columns = model_.Columns();
    currentColumn_ = index;
    columnsLabel_->setText(Lang("Columns") + QLatin1Char(' ') + QString::number(index + 1) + QLatin1Char(':') +
                           QString::number(columns.size()));
    const bool valid = index >= 0 && index < columns.size();
    for (QWidget* w : std::initializer_list<QWidget*>{captionEdit_, groupEdit_, widthSpin_, typeCombo_, lengthSpin_,
                                                      decimalsSpin_, alignCombo_, sortCheck_, sumCheck_, activeCheck_,
                                                      formulaEdit_})
        w->setEnabled(valid);
    if (!valid) return;
    const bool was = showing_;
    showing_ = true;
    const TInfoColumn c = columns[index];
    captionEdit_->setText(c.Name);
    groupEdit_->setText(c.Group);
    widthSpin_->setValue(c.Width);
    const int type = TypeChoiceOf(c.Type);
    typeCombo_->setCurrentIndex(type);
    typeCombo_->setEnabled(!TReestrModel::TypeFixed(index));
    lengthSpin_->setValue(c.Len);
    decimalsSpin_->setValue(c.Dec);
    decimalsSpin_->setEnabled(type == 0);
    alignCombo_->setCurrentIndex(ColumnAlign(c));
    sortCheck_->setChecked(c.Sorting);
    sumCheck_->setEnabled(type == 0);
    sumCheck_->setChecked(type == 0 && c.SumResult);
    activeCheck_->setChecked(c.Active);
    formulaEdit_->setPlainText(c.Formula);
    showing_ = was;
}

void TFormAdminReestr::WriteColumnEditor() {
    if (!opened_ || showing_ || currentColumn_ < 0 || currentColumn_ >= model_.Columns().size()) return;
    TInfoColumn c = model_.Columns()[currentColumn_];
    const QString caption = captionEdit_->text();
    c.Group = groupEdit_->text();
    c.Width = quint16(widthSpin_->value());
    c.Len = quint16(lengthSpin_->value());
    c.Dec = quint16(decimalsSpin_->value());
    c.Align = alignCombo_->currentIndex();
    c.Sorting = sortCheck_->isChecked();
    c.SumResult = sumCheck_->isEnabled() && sumCheck_->isChecked();
    c.Active = activeCheck_->isChecked();
    c.Formula = formulaEdit_->toPlainText();
    const bool renamed = c.Name != caption;
    c.Name = caption;
    model_.SetColumn(currentColumn_, c);
    if (renamed)
        if (QListWidgetItem* item = columnList_->item(currentColumn_)) item->setText(caption);
    RedrawPreview();
    if (QListWidgetItem* item = columnList_->item(currentColumn_)) {
        const bool was = showing_;
        showing_ = true;
        item->setCheckState(c.Sorting ? Qt::Checked : Qt::Unchecked);
        showing_ = was;
    }
}

void TFormAdminReestr::TypeChosen(int choice) {
    if (!model_.SetColumnType(currentColumn_, choice)) return;
    SelectColumn(currentColumn_);
}

void TFormAdminReestr::FillStructPanel() {
    structList_->clear();
    for (const TReestrListLine& line : model_.StructLines(onlyNewCheck_->isChecked())) {
        auto* item = new QListWidgetItem(TypePicture(line.Type), line.Text, structList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, line.Name);
    }
    if (structList_->count() > 0) structList_->setCurrentRow(0);
}

void TFormAdminReestr::AddFieldColumns() {
    QStringList picked;
    for (int i = 0; i < structList_->count(); ++i)
        if (structList_->item(i)->checkState() == Qt::Checked) picked << structList_->item(i)->data(Qt::UserRole).toString();
    if (picked.isEmpty() && structList_->currentItem()) picked << structList_->currentItem()->data(Qt::UserRole).toString();
    model_.AddFieldColumns(picked);
    RefreshColumnList();
    columnList_->setCurrentRow(model_.Columns().size() - 1);
    FillStructPanel();
    RedrawPreview();
}

void TFormAdminReestr::DeleteColumn() {
    const int i = columnList_->currentRow();
    if (!model_.DeleteColumn(i)) return;
    RefreshColumnList();
    columnList_->setCurrentRow(std::min<int>(i, model_.Columns().size() - 1));
    RedrawPreview();
}

void TFormAdminReestr::MoveColumn(int delta) {
    const int i = columnList_->currentRow();
    if (!model_.MoveColumn(i, delta)) return;
    RefreshColumnList();
    columnList_->setCurrentRow(i + delta);
    RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- filter

void TFormAdminReestr::FillFieldList() {
    fieldList_->clear();
    for (const TReestrListLine& line : model_.FieldLines(allItemsCheck_->isChecked())) {
        auto* item = new QListWidgetItem(TypePicture(line.Type), line.Text, fieldList_);
        item->setData(Qt::UserRole, line.Name);
    }
}

void TFormAdminReestr::OpenConditionPanel() {
    QListWidgetItem* item = fieldList_->currentItem();
    if (!item) return;
    TConditionField field;
    if (!model_.OpenConditionField(item->data(Qt::UserRole).toString(), field)) return;
    conditionPanel_->setEnabled(true);
    conditionPanel_->setTitle(field.Title);
    switch (field.Editor) {
    case TValueEditor::Text:
        valueTextEdit_->setMaxLength(field.MaxLength);
        valueEditors_->setCurrentIndex(0);
        break;
    case TValueEditor::Pick:
        pickCombo_->clear();
        for (const auto& [text, key] : field.Picks) pickCombo_->addItem(text, key);
        valueEditors_->setCurrentIndex(1);
        break;
    case TValueEditor::Number:
        valueNumberEdit_->clear();
        valueEditors_->setCurrentIndex(2);
        break;
    case TValueEditor::Logical:
        valueLogicalCheck_->setText(field.Caption);
        valueEditors_->setCurrentIndex(3);
        break;
    case TValueEditor::Date:
        valueDateEdit_->setDate(QDate::currentDate());
        datePartCombo_->setCurrentIndex(0);
        valueEditors_->setCurrentIndex(4);
        break;
    }
}

void TFormAdminReestr::AddFilterCondition() {
    TConditionInput in;
    in.Comparison = compareCombo_->currentText();
    switch (valueEditors_->currentIndex()) {
    case 0:
        in.Text = valueTextEdit_->text();
        in.Match = static_cast<TMatchMode>(matchCombo_->currentIndex());
        in.CaseInsensitive = caseCheck_->isChecked();
        break;
    case 1: in.Text = pickCombo_->currentData().toString(); break;
    case 2: in.Text = valueNumberEdit_->text(); break;
    case 3: in.Logical = valueLogicalCheck_->isChecked(); break;
    default: {
        const QDate d = valueDateEdit_->date();
        in.Date = tdt::EncodeDate(d.year(), d.month(), d.day());
        in.DatePart = static_cast<TDatePart>(datePartCombo_->currentIndex());
        in.Number = datePartSpin_->value();
    }
    }
    if (!model_.AddFilterCondition(in)) return;
    const QString filter = model_.FilterText();
    filterEdit_->setPlainText(filter);
}

// ---------------------------------------------------------------------------------------------- find and keys

void TFormAdminReestr::ShowFindBar(QPlainTextEdit* editor) { findBar_->ShowFor(editor); }

void TFormAdminReestr::UpdateCaret() {
    auto* editor = qobject_cast<QPlainTextEdit*>(sender());
    if (!editor) return;
    const QTextCursor c = editor->textCursor();
    caretLabel_->setText(QString::number(c.blockNumber() + 1) + QStringLiteral(" : ") + QString::number(c.positionInBlock() + 1));
}

bool TFormAdminReestr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* editor = qobject_cast<QPlainTextEdit*>(watched);
            editor && key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            ShowFindBar(editor);
            return true;
        }
        if (watched == columnList_ && key->key() == Qt::Key_Delete) {
            DeleteColumn();
            return true;
        }
        if (watched == columnList_ && key->key() == Qt::Key_Insert) {
            structPanel_->show();
            FillStructPanel();
            return true;
        }
        if (watched == fieldList_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OpenConditionPanel();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- templates

bool TFormAdminReestr::SaveAsTemplate() {
    const QString name = model_.Name().trimmed();
    if (name.isEmpty()) return false;
    GatherControls();
    TSaveDecision decision;
    QString error;
    if (!model_.DecideSave(decision, error)) {
        ShowError(this, error);
        return false;
    }
    if (decision.Action == TSaveAction::AskOverwrite &&
        !AskYesNo(this, Lang("Template") + QStringLiteral(" \"") + name + QStringLiteral("\" ") + Lang("AlreadyExists") +
                            QStringLiteral(". ") + Lang("ReWrite") + QLatin1Char('?'))) {
        nameEdit_->setFocus();
        return false;
    }
    const int id = decision.Action == TSaveAction::Insert ? 0 : decision.Id;
    if (!model_.SaveTemplate(id)) return false;
    if (id > 0) ShowInfo(this, QStringLiteral("Ok - ") + Lang("Template").toLower() + QStringLiteral(" \"") + name + QLatin1Char('"'));
    else
        ShowInfo(this, QStringLiteral("Ok - ") + Lang("New").toLower() + QLatin1Char(' ') + Lang("Template").toLower() +
                           QStringLiteral(" \"") + name + QLatin1Char('"'));
    FillTemplateList();
    return true;
}

// ---------------------------------------------------------------------------------------------- run

TPrintForm* TFormAdminReestr::LastDocumentWindow() const { return lastWindow_; }

QString TFormAdminReestr::KeyText() const {
    return keyFrame_->isVisible() ? keyFrame_->Selection(QStringLiteral("Text")) : QString();
}

TDateRange TFormAdminReestr::Period() const {
    TDateRange period;
    if (!model_.IsEnum()) dateFrame_->GetPeriod(period);
    return period;
}

bool TFormAdminReestr::RunReport() {
    if (model_.Running()) return false;
    GatherControls();
    okButton_->setEnabled(false);
    progressBar_->setValue(0);
    progressBar_->show();
    runClock_.start();
    const QString keySql = keyFrame_->isVisible() ? keyFrame_->Selection(QStringLiteral("Sql")) : QString();
    const TReestrResult& result = model_.Run(model_.RunInput(Period(), KeyText(), keySql, sortDownCheck_->isChecked()));
    progressBar_->hide();
    statusLabel_->clear();
    okButton_->setEnabled(true);
    bool shown = false;
    if (result.State == TReestrResult::Done) shown = ShowOutput(result);
    lastButton_->setEnabled(QFileInfo::exists(model_.LastRichFile()));
    return shown;
}

bool TFormAdminReestr::ShowOutput(const TReestrResult& result) {
    if (result.Rows.empty()) ShowError(this, Lang("NoFindRecords") + QStringLiteral(" !!!"));
    const TReestrOutput out = model_.Output(result, KeyText(), Period());
    statusLabel_->setText(Lang("Sorting..."));
    if (model_.IsExcel()) {
        const QString file = model_.WriteWorkbook(out, windowTitle());
        statusLabel_->clear();
        if (file.isEmpty()) {
            ShowError(this, Lang("CouldNotCreateFile") + QStringLiteral(" !!!"));
            return false;
        }
        if (OpenWithAssociated) OpenWithAssociated(file);
        return true;
    }
    if (model_.IsLargeRich(result.Rows.size()) &&
        !AskYesNo(this, Lang("LargeRichRegister") + QStringLiteral(" (") + QString::number(result.Rows.size()) +
                            QStringLiteral(") ?"))) {
        statusLabel_->clear();
        return false;
    }
    // Building a large document takes a while: its progress shows and Cancel stops it.
    progressBar_->setValue(0);
    progressBar_->show();
    std::unique_ptr<richdoc::Document> doc = model_.BuildDocument(out);
    progressBar_->hide();
    statusLabel_->clear();
    if (!doc) return false;
    if (!model_.KeepRichFile(*doc))
        ShowError(this, Lang("CouldNotCreateFile") + QStringLiteral(" \"") + model_.LastRichFile() + QStringLiteral("\" !!!"));
    auto* window = new TPrintForm();
    window->setWindowTitle(Lang("Report") + QStringLiteral(": ") + model_.Define().Caption);
    window->SetDocument(std::move(doc));
    ShowDocumentWindow(window);
    return true;
}

void TFormAdminReestr::ShowDocumentWindow(TPrintForm* window) {
    window->PageOrientation = model_.Define().Orient == 1 ? 1 : 0;
    window->ExecuteOt(QString(), nullptr);
    lastWindow_ = window;
}

void TFormAdminReestr::LastReport() {
    GatherControls();
    if (model_.IsExcel()) {
        const QString& file = model_.LastExcelFile();
        if (!file.isEmpty() && QFileInfo::exists(file) && OpenWithAssociated) OpenWithAssociated(file);
        return;
    }
    if (!QFileInfo::exists(model_.LastRichFile())) return;
    auto* window = new TPrintForm();
    window->setWindowTitle(windowTitle());
    window->FileToOpen = model_.LastRichFile();
    ShowDocumentWindow(window);
}

void TFormAdminReestr::OnActivate() {
    TWorkWindow::OnActivate();
    if (opened_ && keyFrame_->isVisible()) keyFrame_->TakePickedHouses(pendingHouses_);
}

void TFormAdminReestr::CancelClick() {
    if (model_.Running()) {
        model_.RequestCancel();
        return;
    }
    close();
}

void TFormAdminReestr::closeEvent(QCloseEvent* event) {
    if (model_.Running()) {
        model_.RequestCancel();
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------- what tests do

void TFormAdminReestr::ShowPage(int index) { pages_->setCurrentIndex(index); }

void TFormAdminReestr::SelectColumnRow(int row) { columnList_->setCurrentRow(row); }

int TFormAdminReestr::ShownColumns() const { return columnList_->count(); }

bool TFormAdminReestr::ColumnTypeEditable() const { return typeCombo_->isEnabled(); }

void TFormAdminReestr::PickColumnType(int choice) {
    typeCombo_->setCurrentIndex(choice);
    emit typeCombo_->activated(choice);
}

bool TFormAdminReestr::SelectField(const QString& name) {
    for (int i = 0; i < fieldList_->count(); ++i)
        if (fieldList_->item(i)->data(Qt::UserRole).toString() == name) {
            fieldList_->setCurrentRow(i);
            return true;
        }
    return false;
}

void TFormAdminReestr::TypeConditionText(const QString& text, TMatchMode match) {
    valueTextEdit_->setText(text);
    matchCombo_->setCurrentIndex(static_cast<int>(match));
}

void TFormAdminReestr::TypeName(const QString& name) { nameEdit_->setText(name); }

void TFormAdminReestr::ChooseExcel(bool excel) { formatCombo_->setCurrentIndex(excel ? 1 : 0); }

int TFormAdminReestr::TemplateCount() const { return templateCombo_->count(); }

// ---------------------------------------------------------------------------------------------- registration

void RegisterReestrWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kRegisterBuilder), [&dm](const QVariantMap& args) {
        auto* w = new TFormAdminReestr(dm);
        if (args.contains(QStringLiteral("Enum"))) return w->ExecuteEnum(args.value(QStringLiteral("Enum")).toString());
        TReestr r;
        r.Table = args.value(QStringLiteral("Table")).toString();
        r.ViewAlias = args.value(QStringLiteral("View")).toString();
        r.Where = args.value(QStringLiteral("Where")).toString();
        r.KeyField = args.value(QStringLiteral("KeyField")).toString();
        r.OwnerId = args.value(QStringLiteral("OwnerId")).toLongLong();
        r.DateFrom = args.value(QStringLiteral("PeriodFrom")).toString();
        r.DateTo = args.value(QStringLiteral("PeriodTo")).toString();
        return w->Execute(r);
    });
}

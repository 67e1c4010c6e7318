// The register builder window: the Page set-up and View pages, and the header between them and the model.
#include "reports/reestr_window.h"

#include "reports/reestr_window_pieces.h"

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

using namespace reestrwindow;

// Creates the controls and their connections without values; ShowDefine fills them and
// GatherControls reads them, so a new field has to be added in both.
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
    // The order is the index order of Margins in the page setup: ShowDefine and GatherControls
    // match box and margin by position alone.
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
    // The positions carry meaning: index 0 is the document and 1 the workbook, as ShowDefine and
    // GatherControls assume. The orientation box works the same way, with 1 for landscape.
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
    keyFrame_ = new TFrameKey(&runner_.Session(), page);
    g->addWidget(keyFrame_, 1, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    // Connected after the items were added and the frame was made, so the index change caused by
    // adding the first item does not reach the frame. There is no showing_ test: the frame must
    // follow the style also when ShowDefine sets it.
    connect(periodStyleCombo_, &QComboBox::currentIndexChanged, this,
            [this](int i) { dateFrame_->SetStyle(i == 1 ? QStringLiteral("D") : QStringLiteral("M")); });
    // Turning the sheet redraws the preview, except while showing_ says that code, not the user,
    // is changing the controls.
    connect(orientCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_) RedrawPreview();
    });
    return page;
}

// Builds the view controls beside a read-only preview. Each group of like controls sits in an
// array, and its handler captures the array index, which is also the index the model uses for that
// spacing, colour or font.
QWidget* TFormAdminReestr::BuildViewPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QGroupBox(Lang("View"), page);
    auto* f = new QFormLayout(left);
    lineWidthSpin_ = Spin(0, 10, left);
    paddingSpin_ = Spin(0, 20, left);
    f->addRow(Lang("TableLineWidth") + QLatin1Char(':'), lineWidthSpin_);
    f->addRow(Lang("CellPadding") + QLatin1Char(':'), paddingSpin_);
    // The order must match Spacings in the page setup, since captions and values are tied only by
    // position.
    const char* spacings[] = {"BorderVS", "BorderHS", "CellVS", "CellHS"};
    for (int i = 0; i < 4; ++i) {
        // The lower limit is -1, not 0 as for the line width and padding, so a spacing of -1 can
        // be shown and read back unchanged.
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
    // These two boxes redraw directly, while the spacing boxes go through SpacingChanged, which
    // may first have to carry the value to the other three.
    for (QSpinBox* s : {lineWidthSpin_, paddingSpin_})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!showing_) RedrawPreview();
        });
    return page;
}

// ---------------------------------------------------------------------------------------------- definition <-> controls

void TFormAdminReestr::ShowDefine() {
    // The earlier value is restored at the end rather than false, so a call made while showing_ is
    // already set does not lift the caller's guard.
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
    // Colours and fonts are not part of the page setup: they are read from the model one by one,
    // and ChooseColor and ChooseFont write them there at once.
    for (int i = 0; i < 4; ++i) PaintButton(colorButtons_[i], model_.Color(i));
    for (int i = 0; i < 3; ++i) fontButtons_[i]->setText(model_.FontText(i));
    showing_ = was;
}

// The reverse of ShowDefine: builds a whole page setup from the controls and gives it to the model
// in one call. The sort check box, colours, fonts and the equal-values box are not included.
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

// Does nothing until the window is opened. The controls are gathered first so the preview shows
// what is set now, and BuildRegisterPreview also returns the table's width in millimetres for the
// label.
void TFormAdminReestr::RedrawPreview() {
    if (!opened_) return;
    GatherControls();
    double mm = 0;
    auto doc = BuildRegisterPreview(model_.PreviewOutput(), &mm);
    // The editor is detached before the old document is replaced. Assigning previewDoc_ destroys
    // the old one, and the editor would otherwise still point at it; the new one has to live as
    // long as it is shown.
    previewEdit_->setDocument(nullptr);
    previewDoc_ = std::move(doc);
    previewEdit_->setDocument(&previewDoc_->Text());
    widthLabel_->setText(QStringLiteral("Width = ") + QString::number(qRound(mm)) + QStringLiteral(" mm ( max = ") +
                         QString::number(model_.PageWidthMm()) + QStringLiteral(" )"));
}

// With equal values ticked, the changed spacing is copied to the other three: entering 3 in box 1
// sets boxes 0, 2 and 3 to 3.
void TFormAdminReestr::SpacingChanged(int which) {
    if (showing_) return;
    if (equalCheck_->isChecked()) {
        // Each setValue below calls this method again through valueChanged; showing_ makes those
        // calls return at once, so one edit gives one redraw. Plain false is right afterwards
        // because the test at the top has shown it was false.
        showing_ = true;
        for (int i = 0; i < 4; ++i)
            if (i != which) spacingSpins_[i]->setValue(spacingSpins_[which]->value());
        showing_ = false;
    }
    RedrawPreview();
}

void TFormAdminReestr::ChooseColor(int which) {
    const QColor c = QColorDialog::getColor(ColorOf(model_.Color(which)), this);
    // An invalid colour means the dialog was cancelled; the model and the button stay as they
    // were.
    if (!c.isValid()) return;
    model_.SetColor(which, int(richdoc::ToColorValue(c)));
    PaintButton(colorButtons_[which], model_.Color(which));
    RedrawPreview();
}

// Passes the model's font through the font dialog and back; Cancel leaves it unchanged.
void TFormAdminReestr::ChooseFont(int which) {
    const TRegisterFont font = model_.Font(which);
    QFont f(font.Family);
    // QFont accepts only point sizes above zero, so a stored size of 0 is offered as 1.
    f.setPointSize(std::max(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    bool ok = false;
    f = QFontDialog::getFont(&ok, f, this);
    if (!ok) return;
    model_.SetFont(which, {f.family(), f.pointSize(), f.bold(), f.italic(), f.underline(), f.strikeOut()});
    // Renews the text on the font button, which is taken from the model.
    ShowDefine();
    RedrawPreview();
}

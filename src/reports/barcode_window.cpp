/*
 * Builds a window that lists bar-code definitions and edits the selected one on a linear or a QR
 * page, with a picture redrawn as the controls change. Showing a row fills the controls; a change
 * in them runs the rebuild of the matching page and then marks the row as changed. Two pieces of
 * state steer this: linear_ tells which page is live, and loading_ keeps the filling of controls
 * from counting as an edit. The id in changedId_ drives the question asked before a row is left or
 * the window closes. Saving and adding take their statements from the model functions, write them
 * through the session and reopen the list on the row concerned. The controls must exist before
 * Execute opens the list, because showing a row writes straight into them.
 */
#include "reports/barcode_window.h"

#include "common/file_dialogs.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/barcodes.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"
#include "reports/barcode_model.h"
#include "reports/document_window.h"
#include "reports/work_list.h"
#include "shell/dataset_model.h"
#include "shell/field_access.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Stands in for a blank linear sample in two places: when a row with no text is shown, and when
// the user leaves the sample field empty.
const QString kLinearSample = QStringLiteral("0123456789");
// Shown for a QR row whose stored text is blank. Unlike the linear sample it is not put back when
// the user empties the field.
const QString kQrSample = QStringLiteral("Тест двухмерного штрихкода");

// The range is set before the value because a new QSpinBox accepts 0 to 99: set the other way
// round, a start value of 120 would be cut to 99. Later setValue calls are clamped too, so a
// stored angle of 400 shows as 359.
QSpinBox* Spin(QWidget* parent, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Adding items to an empty combo box makes the first one current, so each list starts at index 0
// without an explicit selection.
QComboBox* Choices(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

// A label above a short hint in smaller grey text.
QLabel* Hint(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #606060; font-size: 8pt;"));
    return l;
}

// Selects the entry equal to the text apart from blanks at the ends, and adds the text as a new
// entry when none matches.
void SetComboText(QComboBox* box, const QString& text) {
    // The server gives a CHAR column back without trailing blanks: "Code 25 Interleaved" is the list's
    // "Code 25 Interleaved ".
    int i = -1;
    // The condition on i ends the search at the first match, so the earliest entry wins if two
    // differ in outer blanks alone.
    for (int k = 0; k < box->count() && i < 0; ++k)
        if (box->itemText(k).trimmed() == text.trimmed()) i = k;
    // The added entry is not removed afterwards, so it stays on offer for rows shown later in this
    // window. A second row with the same type finds it and adds nothing.
    if (i < 0) {
        // A stored type the list does not offer stays as it is stored.
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

}  // namespace

// The session is kept as a reference and must outlive the window. The default button can be set
// only after BuildControls, since OkButton is null until then.
TFormBarCode::TFormBarCode(TDbSession& dm, std::function<void()> definitionsSaved, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormBarCode"), QStringLiteral("mvqbarcode.htm"), parent), dm_(dm),
      definitionsSaved_(std::move(definitionsSaved)) {
    setWindowTitle(QStringLiteral("Штрих-кодирование"));
    BuildControls();
    SetDefaultButton(OkButton);
}

// Members are destroyed before the QWidget base deletes its child widgets, so without this delete
// the view would outlive picture_, whose text document it displays. Deleting a child also takes it
// off its parent's list, so it is not deleted twice.
TFormBarCode::~TFormBarCode() {
    // The picture view shows a document of this window: it goes before the document does.
    delete PictureView;
}

// Creates all widgets first and connects the change signals last. The start values set on the way
// therefore trigger no redraw, which matters because RebuildLinear uses controls such as
// SampleText and PictureMessage that are created after the linear page.
void TFormBarCode::BuildControls() {
    auto* root = new QHBoxLayout(this);

    // ---- the list with its toolbar
    TGridColumn number, name;
    number.Caption = QStringLiteral("Номер");
    number.Fields = {QStringLiteral("ID")};
    number.Width = 50;
    number.Align = 1;
    name.Caption = QStringLiteral("Штрих-код");
    name.Fields = {QStringLiteral("Name")};
    WorkList side = MakeWorkList(this, {number, name});
    List = side.List();
    model_ = side.Model();
    NewButton = side.AddButton(Lang("Add"));
    // A press opens the menu at once; the choice of 1D or 2D there is what starts NewBarCode.
    NewButton->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(NewButton);
    newMenu->addAction(Lang("Linear"), this, [this] { NewBarCode(QStringLiteral("1D")); });
    newMenu->addAction(Lang("Dimensional"), this, [this] { NewBarCode(QStringLiteral("2D")); });
    NewButton->setMenu(newMenu);
    EditButton = side.AddButton(Lang("Edit"));
    // linear_ is read at the click, not when connecting, so the focus goes to the name field of
    // the page then shown.
    connect(EditButton, &QToolButton::clicked, this, [this] { (linear_ ? LinearName : QrName)->setFocus(); });
    DeleteButton = side.AddButton(Lang("Delete"));
    DeleteButton->setEnabled(false);  // definitions are never deleted here: report columns refer to them by place
    side.Panel()->setFixedWidth(250);
    root->addWidget(side.Panel());

    // ---- the pages
    auto* right = new QVBoxLayout;
    Pages = new QTabWidget(this);

    auto* linear = new QWidget(Pages);
    auto* lg = new QGridLayout(linear);
    LinearName = new QLineEdit(linear);
    LinearType = Choices(linear, BarCodeTypeList());
    ShowTextBox = Choices(linear, BarCodeShowTextCaptions());
    BarHeight = Spin(linear, 0, 999, 50);
    PictureWidth = Spin(linear, 0, 99999, 0);
    PictureWidth->setReadOnly(true);
    PictureWidth->setButtonSymbols(QAbstractSpinBox::NoButtons);
    PictureWidth->setMaximumWidth(80);
    LeftIndent = Spin(linear, 0, 999, 0);
    TopIndent = Spin(linear, 0, 999, 0);
    AngleBox = Spin(linear, 0, 359, 0);
    RatioBox = new QDoubleSpinBox(linear);
    RatioBox->setRange(1, 4);
    RatioBox->setDecimals(2);
    RatioBox->setSingleStep(0.1);
    RatioBox->setValue(2);
    ModulBox = Spin(linear, 1, 10, 1);
    CheckGroup = new QGroupBox(Lang("ChecksumCode39"), linear);
    auto* cg = new QVBoxLayout(CheckGroup);
    CalcCS = new QCheckBox(Lang("CalcCS"), CheckGroup);
    MethodBox = Choices(CheckGroup, BarCodeMethodCaptions());
    cg->addWidget(CalcCS);
    auto* method = new QHBoxLayout;
    method->addWidget(new QLabel(Lang("MethodCalc"), CheckGroup));
    method->addWidget(MethodBox, 1);
    cg->addLayout(method);
    cg->addStretch(1);
    int row = 0;
    // Puts a caption, a control and an optional hint into columns 0, 1 and 2 of the next row. The
    // row counter is captured by reference and shared by both pages, so it has to be reset before
    // the second. On the linear page Height to Top take rows 3 to 6, where column 2 is free for
    // the check-digit group; the first hint comes in row 7, beside Tilt.
    auto add = [&](QGridLayout* g, const QString& caption, QWidget* w, QWidget* hint = nullptr) {
        g->addWidget(new QLabel(caption, w->parentWidget()), row, 0);
        g->addWidget(w, row, 1);
        if (hint) g->addWidget(hint, row, 2);
        ++row;
    };
    add(lg, Lang("Name"), LinearName);
    add(lg, Lang("Type"), LinearType);
    add(lg, Lang("Text"), ShowTextBox);
    add(lg, Lang("Height"), BarHeight);
    add(lg, Lang("Width"), PictureWidth);
    add(lg, Lang("Left"), LeftIndent);
    add(lg, Lang("Top"), TopIndent);
    add(lg, Lang("Tilt"), AngleBox, Hint(linear, Lang("Use0To359Degrees")));
    add(lg, Lang("Proportion"), RatioBox,
        Hint(linear, Lang("RatioBetweenWideNarrowLines") + QLatin1Char('\n') + Lang("NormalValuesFrom2_3")));
    add(lg, Lang("LineWidth"), ModulBox, Hint(linear, Lang("WidthSmallestLine")));
    // The check-digit group stands beside the rows of sizes and indents, so the page stays low enough for the
    // picture below it in a 768-pixel screen.
    lg->addWidget(CheckGroup, 3, 2, 4, 1, Qt::AlignTop);
    // After the ten calls above row is 10, an empty row that takes the spare height and keeps the
    // fields together at the top.
    lg->setRowStretch(row, 1);
    lg->setColumnStretch(2, 1);
    Pages->addTab(linear, Lang("Linear"));

    auto* qr = new QWidget(Pages);
    auto* qg = new QGridLayout(qr);
    // Starts the QR grid at its own first row; without the reset its fields would begin at row 10.
    row = 0;
    QrName = new QLineEdit(qr);
    QrType = Choices(qr, {QStringLiteral("QR-code")});
    QrType->setEnabled(false);
    EncodingBox = Choices(qr, barcode::QrEncodingNames());
    QuietZoneBox = Spin(qr, 1, 20, 4);
    SizeBox = Spin(qr, 50, 500, 50);
    SizeCopy = Spin(qr, 0, 99999, 50);
    SizeCopy->setReadOnly(true);
    SizeCopy->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SizeCopy->setMaximumWidth(80);
    LevelBox = Choices(qr, QrLevelCaptions());
    QrText = new QPlainTextEdit(qr);
    QrText->setMaximumHeight(70);
    MetricsLabel = new QLabel(qr);
    add(qg, Lang("Name"), QrName);
    add(qg, Lang("Type"), QrType);
    add(qg, Lang("Encoding"), EncodingBox);
    add(qg, Lang("Indent"), QuietZoneBox);
    // The read-only copy goes in through the hint parameter, which places it in column 2 beside
    // the size it repeats.
    add(qg, Lang("SizePx"), SizeBox, SizeCopy);
    add(qg, QStringLiteral("Уровень коррекции"), LevelBox);
    add(qg, Lang("Text"), QrText);
    qg->addWidget(MetricsLabel, row++, 0, 1, 3);
    qg->setRowStretch(row, 1);
    qg->setColumnStretch(2, 1);
    Pages->addTab(qr, Lang("Dimensional"));
    right->addWidget(Pages);

    // ---- sample text, picture, buttons
    SampleLabel = new QLabel(this);
    SampleText = new QLineEdit(this);
    right->addWidget(SampleLabel);
    right->addWidget(SampleText);
    PictureView = new QTextEdit(this);
    PictureView->setReadOnly(true);
    // The view displays the document inside picture_ rather than a copy, so refilling picture_ is
    // enough to change what is seen.
    PictureView->setDocument(&picture_.Text());
    PictureView->setMinimumHeight(170);
    right->addWidget(PictureView, 1);
    PictureMessage = new QLabel(this);
    PictureMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    PictureMessage->setWordWrap(true);
    right->addWidget(PictureMessage);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(Lang("Ok"), this);
    CancelButton = new QPushButton(Lang("Cancel"), this);
    HelpButton = new QPushButton(Lang("Help"), this);
    PrintButton = new QPushButton(Lang("Print"), this);
    JpegButton = new QPushButton(Lang("SaveAsJpeg"), this);
    buttons->addWidget(PrintButton);
    buttons->addWidget(JpegButton);
    buttons->addStretch();
    for (QPushButton* b : {OkButton, CancelButton, HelpButton}) buttons->addWidget(b);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(OkButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(JpegButton, &QPushButton::clicked, this, [this] { SaveAsJpeg(); });

    // Every change of a linear control redraws the linear picture, of a QR control the QR picture.
    auto linearChanged = [this] {
        // The redraw comes before the mark, so the sample text is already cut and the width
        // recomputed when Ok becomes available.
        RebuildLinear();
        MarkChanged();
    };
    auto qrChanged = [this] {
        RebuildQr();
        MarkChanged();
    };
    // textEdited fires for typing but not for setText, so filling the name from a row does not
    // reach MarkChanged. The name is not part of the redraw here.
    connect(LinearName, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    connect(QrName, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    for (QComboBox* c : {LinearType, ShowTextBox, MethodBox})
        connect(c, &QComboBox::currentIndexChanged, this, linearChanged);
    // PictureWidth is left out because it is a result of the drawing, not an input to it; SizeCopy
    // is missing from the QR list below for the same reason.
    for (QSpinBox* s : {BarHeight, LeftIndent, TopIndent, AngleBox, ModulBox})
        connect(s, &QSpinBox::valueChanged, this, linearChanged);
    connect(RatioBox, &QDoubleSpinBox::valueChanged, this, linearChanged);
    connect(CalcCS, &QCheckBox::toggled, this, linearChanged);
    connect(SampleText, &QLineEdit::textChanged, this, linearChanged);
    // The field may be blank while the user is typing; the default returns when editing ends. That
    // setText fires textChanged, so the picture is redrawn and the row marked as by any other
    // edit.
    connect(SampleText, &QLineEdit::editingFinished, this, [this] {
        if (SampleText->text().trimmed().isEmpty()) SampleText->setText(kLinearSample);
    });
    for (QComboBox* c : {EncodingBox, LevelBox}) connect(c, &QComboBox::currentIndexChanged, this, qrChanged);
    for (QSpinBox* s : {QuietZoneBox, SizeBox}) connect(s, &QSpinBox::valueChanged, this, qrChanged);
    connect(QrText, &QPlainTextEdit::textChanged, this, qrChanged);
    // The row handling gets its two callbacks here, before Execute opens the list: one fills the
    // controls, the other may refuse to leave the row.
    rows_.Attach(List, model_);
    rows_.ShowCurrent = [this] { ShowCurrentRow(); };
    rows_.Leave = [this] { return LeaveChangedRow(); };
}

// ---------------------------------------------------------------- list and rows

void TFormBarCode::Execute() {
    // Resets the QR controls under loading_, as their signals are already connected and would
    // otherwise mark a row that is still current as changed.
    loading_ = true;
    QuietZoneBox->setValue(4);
    SizeBox->setValue(50);
    EncodingBox->setCurrentIndex(0);
    LevelBox->setCurrentIndex(0);
    loading_ = false;
    OpenList(-1);
    SetOkEnabled(false);
    ScrollContents();
    ShowInMain();
}

bool TFormBarCode::OpenList(int positionId) {
    return rows_.Open(dm_, BarCodeListLines(), positionId, this);
}

bool TFormBarCode::ShowRow(int id) { return rows_.ShowRow(id); }

// Returns true when the row may be left. Save works on CurrentId, so this has to run while the
// changed row is still the shown one. A failed save returns false and keeps the mark; a refusal to
// save drops the mark without touching the controls.
bool TFormBarCode::LeaveChangedRow() {
    if (changedId_ < 0) return true;
    const QString question = QStringLiteral("Сохранить изменения в штрих-коде \"%1\" ?").arg(changedName_);
    if (AskYesNo(this, question)) return Save();
    changedId_ = -1;
    SetOkEnabled(false);
    return true;
}

// Fills the page that matches the row. The controls still emit signals meanwhile and may redraw
// from a mix of old and new values; the rebuild at the end of each branch gives the final picture.
void TFormBarCode::ShowCurrentRow() {
    loading_ = true;
    const sql::Dataset* row = rows_.ShownRow();
    // With no row the picture is emptied and loading_ is released before returning; left set, it
    // would make MarkChanged ignore later edits.
    if (!row) {
        PutBarCodePicture(picture_, {}, 0);
        pictureImage_ = {};
        loading_ = false;
        return;
    }
    const sql::Dataset& r = *row;
    // Set before any control is filled, because RebuildLinear and RebuildQr return at once when
    // the other page is live. The comparison ignores case, and any value other than 1D is treated
    // as QR.
    linear_ = r.AsString(QStringLiteral("dimension")).toUpper() == QLatin1String("1D");
    Pages->setTabVisible(0, linear_);
    Pages->setTabVisible(1, !linear_);
    Pages->setCurrentIndex(linear_ ? 0 : 1);
    SampleLabel->setVisible(linear_);
    SampleText->setVisible(linear_);
    if (linear_) {
        LinearName->setText(r.AsString(QStringLiteral("name")));
        SetComboText(LinearType, r.AsString(QStringLiteral("type")));
        // indexOf gives -1 for a name not in the list, which qMax turns into the first choice. The
        // captions and stored names must therefore keep the same order.
        ShowTextBox->setCurrentIndex(qMax(0, BarCodeShowTextNames().indexOf(r.AsString(QStringLiteral("showtext")))));
        BarHeight->setValue(static_cast<int>(r.AsInteger(QStringLiteral("height"))));
        TopIndent->setValue(static_cast<int>(r.AsInteger(QStringLiteral("top"))));
        LeftIndent->setValue(static_cast<int>(r.AsInteger(QStringLiteral("left"))));
        AngleBox->setValue(static_cast<int>(r.AsInteger(QStringLiteral("angle"))));
        const double ratio = r.AsFloat(QStringLiteral("ratio"));
        // A ratio below 1, such as 0 from an unfilled column, becomes 2. A stored 2.5 stays, and 5
        // is clamped to 4 by the range of the box.
        RatioBox->setValue(ratio >= 1 ? ratio : 2);
        ModulBox->setValue(static_cast<int>(r.AsInteger(QStringLiteral("modul"))));
        CalcCS->setChecked(r.AsString(QStringLiteral("cs")) == QLatin1String("1"));
        MethodBox->setCurrentIndex(qMax(0, BarCodeMethodNames().indexOf(r.AsString(QStringLiteral("cs_method")))));
        const QString sample = r.AsString(QStringLiteral("text"));
        SampleText->setText(sample.trimmed().isEmpty() ? kLinearSample : sample);
        // Needed even though the setters above emit signals: Qt emits none for a value that does
        // not change, so a row equal to the previous one would cause no redraw.
        RebuildLinear();
    } else {
        QrName->setText(r.AsString(QStringLiteral("name")));
        SizeBox->setValue(static_cast<int>(r.AsInteger(QStringLiteral("height"))));
        // One box serves both margins, so the top margin alone is read; Definition writes the box
        // back to Top and Left.
        QuietZoneBox->setValue(static_cast<int>(r.AsInteger(QStringLiteral("top"))));
        EncodingBox->setCurrentIndex(barcode::ShowEncoding(r.AsString(QStringLiteral("cs_method"))));
        // Keeps the index within 0 to 3: a stored 7 selects index 3 and a stored -1 selects index
        // 0.
        LevelBox->setCurrentIndex(qBound(0, static_cast<int>(r.AsInteger(QStringLiteral("error"))), 3));
        const QString text = r.AsString(QStringLiteral("text"));
        QrText->setPlainText(text.trimmed().isEmpty() ? kQrSample : text);
        RebuildQr();
    }
    loading_ = false;
}

// Called after each edit, so changedName_ follows the name as typed, and the later question shows
// that text rather than the stored name. Changes made while a row is loading, or with no row
// shown, are ignored.
void TFormBarCode::MarkChanged() {
    if (loading_ || CurrentId() < 0) return;
    changedId_ = CurrentId();
    changedName_ = (linear_ ? LinearName : QrName)->text();
    SetOkEnabled(true);
}

void TFormBarCode::SetOkEnabled(bool on) { SetBoldEnabled(OkButton, on); }

// ---------------------------------------------------------------- pictures

TInfoBarCode TFormBarCode::ShownDefinition() const { return Definition(linear_); }

// Takes the page as a parameter instead of reading linear_, so NewBarCode can collect the linear
// settings while a QR row is shown. The sample or QR text is not part of the result; callers pass
// it separately.
TInfoBarCode TFormBarCode::Definition(bool linear) const {
    TInfoBarCode d;
    if (linear) {
        d.Name = LinearName->text();
        d.Dimension = QStringLiteral("1D");
        d.Type = LinearType->currentText();
        // value() returns an empty string for an index outside the list, such as -1 when nothing
        // is selected, where at() would assert.
        d.ShowText = BarCodeShowTextNames().value(ShowTextBox->currentIndex());
        d.Height = BarHeight->value();
        d.Top = TopIndent->value();
        d.Left = LeftIndent->value();
        d.Angle = AngleBox->value();
        d.Ratio = RatioBox->value();
        d.Modul = ModulBox->value();
        d.CS = CalcCS->isChecked();
        d.CSMethod = BarCodeMethodNames().value(MethodBox->currentIndex());
    } else {
        d.Name = QrName->text();
        d.Dimension = QStringLiteral("2D");
        d.Type = QrType->currentText();
        d.CSMethod = EncodingBox->currentText();
        d.Top = d.Left = QuietZoneBox->value();
        d.Height = SizeBox->value();
        d.Error = LevelBox->currentIndex();
    }
    return d;
}

// Keeps the picture in two forms: the raster image for the JPEG file and the document content for
// the view and the test print. An empty error clears the message left by the previous drawing.
void TFormBarCode::ShowPicture(const richdoc::CodeDrawing& drawing, const QString& error) {
    pictureImage_ = drawing.Raster();
    pictureError_ = error;
    PutBarCodePicture(picture_, drawing, 0);
    PictureMessage->setText(error.isEmpty() ? QString() : QStringLiteral("Штрих-код не построен: ") + error);
}

// Draws from a definition read from the controls, then writes the derived values back: the cut
// sample, its caption and the width.
void TFormBarCode::RebuildLinear() {
    if (!linear_) return;
    TInfoBarCode d = ShownDefinition();
    const barcode::Symbology symbology = barcode::BarCodeType(d.Type);
    const QString sample = CutBarCodeSample(symbology, SampleText->text());
    // The cut goes back into the field, so Save stores what was drawn: for EAN-8 the sample
    // 0123456789 is shortened to 8 characters. Blocking the signals stops setText from calling
    // this method again. Choosing a longer symbology afterwards does not bring the lost characters
    // back.
    if (sample != SampleText->text()) {
        const QSignalBlocker block(SampleText);
        SampleText->setText(sample);
    }
    SampleLabel->setText(BarCodeSampleCaption(sample));
    const bool offered = BarCodeCheckDigitOffered(symbology);
    CheckGroup->setEnabled(offered);
    // Only the local copy is changed, for this drawing. The check box keeps its tick, so it
    // applies again when the user returns to a symbology that offers the check digit.
    if (!offered) d.CS = false;
    QString error;
    const richdoc::CodeDrawing drawing = DrawBarCode1D(d, sample, &error);
    {
        const QSignalBlocker block(PictureWidth);
        // Rounded to whole units, so a width of 120.6 shows as 121. Save and NewBarCode take the
        // width from this box.
        PictureWidth->setValue(qRound(drawing.PictureSize().width()));
    }
    ShowPicture(drawing, error);
}

void TFormBarCode::RebuildQr() {
    if (linear_) return;
    {
        const QSignalBlocker block(SizeCopy);
        SizeCopy->setValue(SizeBox->value());
    }
    TBarCodeMetrics metrics;
    QString error;
    const richdoc::CodeDrawing drawing = DrawBarCode2D(ShownDefinition(), QrText->toPlainText(), &metrics, &error);
    // The label is emptied when nothing was drawn, so figures of the previous code do not stay
    // beside an error.
    MetricsLabel->setText(drawing.IsNull() ? QString() : QrMetricsText(metrics));
    ShowPicture(drawing, error);
}

// ---------------------------------------------------------------- commands

bool TFormBarCode::Save() {
    // With no row shown there is no id to update, so nothing is written and the result is false.
    const int id = CurrentId();
    if (id < 0) return false;
    const TInfoBarCode d = ShownDefinition();
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const BarCodeStatement s =
        linear_ ? BarCodeUpdate1D(id, d, SampleText->text(), PictureWidth->value(), now, dm_.AuthorId())
                : BarCodeUpdate2D(id, d, QrText->toPlainText(), SizeCopy->value(), now, dm_.AuthorId());
    // On failure the method returns before the mark is cleared, so the edits stay in the controls
    // and Ok can be pressed again. A message appears here only when the write was refused.
    if (const WriteResult written = WriteBarCode(dm_, s); !written.Ok()) {
        if (written.Refused())
            ShowMessage(Lang("ErrCorTableEntries") + QStringLiteral("\"BarCode\" ") + Lang("Error") + QLatin1Char(' ') +
                        written.Message);
        return false;
    }
    // Cleared before the list is reopened, so LeaveChangedRow finds nothing to ask about if the
    // reopening reaches it.
    changedId_ = -1;
    SetOkEnabled(false);
    dm_.MarkChanged(QStringLiteral("barcode"), id);
    // The callback is optional, and calling an empty std::function would throw.
    if (definitionsSaved_) definitionsSaved_();
    OpenList(id);
    return true;
}

// Asks for confirmation first and then settles the unsaved row, so declining the new definition
// leaves the current edits and their mark as they were. A failed save of that row also stops the
// insert.
bool TFormBarCode::NewBarCode(const QString& dimension) {
    const bool linear = dimension == QLatin1String("1D");
    if (!AskYesNo(this, Lang(linear ? "CreateNew1DBarCode?" : "CreateNew2DBarCode?"))) return false;
    if (!LeaveChangedRow()) return false;
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    // A new linear definition copies the linear settings shown; from a QR row those are the page's last ones.
    const BarCodeStatement s = linear ? BarCodeInsert1D(Definition(true), SampleText->text(),
                                                        PictureWidth->value(), now, dm_.AuthorId())
                                      : BarCodeInsert2D(now, dm_.AuthorId());
    // Filled by the write with the id of the inserted row, which is then used to reopen the list
    // on the new definition.
    quint64 newId = 0;
    if (const WriteResult written = WriteBarCode(dm_, s, &newId); !written.Ok()) {
        if (written.Refused())
            ShowMessage(Lang("ErrAddTableEntries") + QStringLiteral("\"BarCode\" ") + Lang("Error") + QLatin1Char(' ') +
                        written.Message);
        return false;
    }
    dm_.MarkChanged(QStringLiteral("barcode"), static_cast<int>(newId));
    OpenList(static_cast<int>(newId));
    return true;
}

TPrintForm* TFormBarCode::Print() {
    // The test print goes through a file in the work folder of the information base.
    return OpenWorkFileDocument(picture_, QStringLiteral("bc_0.rvf"), windowTitle(), false, this, PictureView);
}

bool TFormBarCode::SaveAsJpeg() {
    FileDialogRequest request;
    request.Kind = FileDialogKind::Save;
    request.Filter = QStringLiteral("JPEG Image File (*.jpeg)");
    request.DefaultExt = QStringLiteral("jpeg");
    request.FileName = QStringLiteral("qr_cod.jpeg");
    const QString path = FileDialogs().Choose(request);
    // Cancelling the dialog, or having no drawn picture, ends without a message; only a failed
    // write below is reported.
    if (path.isEmpty() || pictureImage_.isNull()) return false;
    // The best quality JPEG keeps the modules readable.
    if (!pictureImage_.save(path, "JPEG", 100)) {
        ShowError(this, Lang("Error") + QStringLiteral(": ") + path);
        return false;
    }
    return true;
}

// Answering no closes the window and drops the edits. Answering yes closes it only if Save
// succeeds.
void TFormBarCode::closeEvent(QCloseEvent* event) {
    if (changedId_ >= 0) {
        const QString question = QStringLiteral("Сохранить изменения в штрих-коде \"%1\" ?").arg(changedName_);
        if (AskYesNo(this, question) && !Save()) {
            // A failed save keeps the window open with what was typed.
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---------------------------------------------------------------- for tests

QWidget* TFormBarCode::Field(const QString& key) const {
    const QMap<QString, QWidget*> fields{
        {QStringLiteral("name"), LinearName},       {QStringLiteral("type"), LinearType},
        {QStringLiteral("showtext"), ShowTextBox},  {QStringLiteral("height"), BarHeight},
        {QStringLiteral("width"), PictureWidth},    {QStringLiteral("left"), LeftIndent},
        {QStringLiteral("top"), TopIndent},         {QStringLiteral("angle"), AngleBox},
        {QStringLiteral("ratio"), RatioBox},        {QStringLiteral("modul"), ModulBox},
        {QStringLiteral("cs"), CalcCS},             {QStringLiteral("cs_method"), MethodBox},
        {QStringLiteral("text"), SampleText},       {QStringLiteral("qr.name"), QrName},
        {QStringLiteral("qr.type"), QrType},        {QStringLiteral("qr.cs_method"), EncodingBox},
        {QStringLiteral("qr.top"), QuietZoneBox},   {QStringLiteral("qr.height"), SizeBox},
        {QStringLiteral("qr.width"), SizeCopy},     {QStringLiteral("qr.error"), LevelBox},
        {QStringLiteral("qr.text"), QrText}};
    return fields.value(key);
}

QVariant TFormBarCode::FieldValue(const QString& key) const { return FieldValueOf(Field(key)); }

QString TFormBarCode::FieldText(const QString& key) const {
    // qobject_cast returns null for a null pointer as well as for another widget type, so
    // everything but a choice falls through to its value as text.
    if (auto* combo = qobject_cast<QComboBox*>(Field(key))) return combo->currentText();
    return FieldValue(key).toString();
}

// A key that is unknown or not a choice counts as 0 choices.
int TFormBarCode::ChoiceCount(const QString& key) const {
    auto* combo = qobject_cast<QComboBox*>(Field(key));
    return combo ? combo->count() : 0;
}

void TFormBarCode::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(Field(key), value); }

bool TFormBarCode::FieldEnabled(const QString& key) const {
    const QWidget* field = Field(key);
    return field && field->isEnabled();
}

bool TFormBarCode::FieldShown(const QString& key) const {
    const QWidget* field = Field(key);
    // isVisibleTo checks for hidden parents up to this window, not whether the window itself is on
    // screen. A field on the tab page not shown gives false, while one on the current page gives
    // true even before the window is shown.
    return field && field->isVisibleTo(this);
}

bool TFormBarCode::PageShown(int page) const { return Pages->isTabVisible(page); }

QString TFormBarCode::SampleCaption() const { return SampleLabel->text(); }

QString TFormBarCode::MetricsText() const { return MetricsLabel->text(); }

QString TFormBarCode::PictureMessageText() const { return PictureMessage->text(); }

bool TFormBarCode::OkEnabled() const { return OkButton->isEnabled(); }

bool TFormBarCode::DeleteEnabled() const { return DeleteButton->isEnabled(); }

QImage TFormBarCode::ShownPicture() const { return PictureView->viewport()->grab().toImage(); }

// Column 1 is the name, the second of the two columns given to MakeWorkList. Setting the current
// index goes through the list's own selection rather than calling ShowRow.
void TFormBarCode::ClickRow(int row) { List->setCurrentIndex(List->model()->index(row, 1)); }

// ---------------------------------------------------------------- registration

void RegisterBarCodeWindow(WindowFactory& factory, TDbSession& dm, std::function<void()> definitionsSaved) {
    RegisterOnceWindow<TFormBarCode>(factory, QLatin1String(winname::kBarCodes), dm, std::move(definitionsSaved));
}

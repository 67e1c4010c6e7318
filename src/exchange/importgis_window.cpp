/*
 * Shows a three-page window for exchanging data with ГИС ЖКХ and leaves the exchange itself to
 * model_. Execute prepares the model first and then copies its state into the widgets. "Ok" goes
 * the other way: Options turns the widgets into one TGisOptions, RunWith hands it to the model's
 * run and then shows the notices and results it left. During a run the model reaches the widgets
 * through hooks set in the constructor, and these let events through, so the handlers have to
 * refuse a second start. The import page works on the same model_ through ResultImport.
 */
#include "exchange/importgis_window.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/name_tables.h"
#include "exchange/result_import.h"
#include "exchange/template_files.h"
#include "reports/document_window.h"
#include "shell/field_access.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/window_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace exchange;

namespace {

// Position 0 is January, while the model counts months from 1: FillControls subtracts 1 on the way
// in and Options adds 1 on the way out, so month 3 is shown from position 2, "Март".
const char* const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// Returns the same pointer with its own type, so a widget can be created, named and stored in its
// member in one expression. The name is read as Latin-1, so it must stay ASCII.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

// The hooks are set after BuildControls because they dereference widgets created there. They
// capture this and live in model_, a member of the window, so they go when the window goes.
TFormImportGIS::TFormImportGIS(TDbSession& dm, TRegisters& registers, TChargeCalculator* const* charges, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormImportGIS"), QStringLiteral("mvqgis.htm"), parent), dm_(dm),
      model_(dm, registers, charges) {
    setWindowTitle(QStringLiteral("Передача/прием данных в/из систему ГИС ЖКХ"));
    BuildControls();
    model_.ShowProgress = [this](bool on) {
        progress_->setVisible(on);
        // Filled to the end on hiding, so the bar is not left at a partial position whatever the
        // last reported step was.
        if (!on) progress_->setValue(progress_->maximum());
        statusText_->setText(model_.StatusText);  // the running template, then the result
        // The run holds the GUI thread, so without this the new text and the bar would not be
        // painted until it ended. It also delivers clicks, which is why RunExport asks
        // model_.Running() first.
        QApplication::processEvents();
    };
    model_.Progress = [this](int position, int count) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
        // position; with a count of 0 the maximum becomes 1 and the bar stays an ordinary one.
        progress_->setMaximum(qMax(count, 1));
        progress_->setValue(position);
        QApplication::processEvents();
    };
    model_.SetRunning = [this](bool running) {
        // Uses the state passed in rather than asking the model, so the result does not depend on
        // whether the model changes its own flag before or after calling the hook.
        okButton_->setEnabled(!running && TemplateRow() >= 0);
    };
    // Ownership of the document passes through the hook to the document window; nothing is kept
    // here.
    model_.ShowProtocol = [](std::unique_ptr<richdoc::Document> doc) {
        OpenDocumentWindow(kProtocolCaption, std::move(doc), true);
    };
}

TFormImportGIS::~TFormImportGIS() = default;

// Creates the widgets page by page, all empty of stored values; FillControls brings those in
// later. The signals that lead to UpdateOk and KapRemChanged are connected at the end, since
// adding the first items to a combo box already changes its index and the handlers use widgets
// created further down.
void TFormImportGIS::BuildControls() {
    auto* root = new QVBoxLayout(this);

    auto* panel1 = Named(new QGroupBox(this), "Panel1");
    auto* top = new QGridLayout(panel1);
    orgTypeCombo_ = Named(new QComboBox(panel1), "cbTypeOrg");
    orgTypeCombo_->addItems(OrgTypeItems());
    // For display only: Options does not read it, and the type comes from the model.
    orgTypeCombo_->setEnabled(false);
    yearSpin_ = Named(new QSpinBox(panel1), "JvSpinEditYear");
    // A year outside this range is clamped by the spin box, so a run gets the clamped year and not
    // the one the model offered.
    yearSpin_->setRange(2000, 2100);
    monthCombo_ = Named(new QComboBox(panel1), "ComboBoxMonth");
    for (const char* m : kMonths) monthCombo_->addItem(QString::fromUtf8(m));
    orgCombo_ = Named(new QComboBox(panel1), "DBLookupComboBoxOrg");
    orgCombo_->setEnabled(false);
    capitalRepairCombo_ = Named(new QComboBox(panel1), "cbKapRem");
    // The order matters: the position is stored as VarKr, and KapRemChanged takes position 1, the
    // separate receipt, as the case that opens the document and account kinds.
    capitalRepairCombo_->addItems({QStringLiteral("ПД выставляется единой квитанцией"), QStringLiteral("ПД выставляется отдельной квитанцией")});
    capitalRepairServiceCombo_ = Named(new QComboBox(panel1), "USLUGA");
    auto* month = new QHBoxLayout;
    month->addWidget(monthCombo_);
    month->addWidget(yearSpin_);
    month->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Организация"), panel1), 0, 0);
    top->addWidget(orgTypeCombo_, 0, 1);
    top->addWidget(orgCombo_, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Расчетная дата"), panel1), 1, 0);
    top->addLayout(month, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Капремонт"), panel1), 2, 0);
    top->addWidget(capitalRepairCombo_, 2, 1);
    top->addWidget(capitalRepairServiceCombo_, 2, 2);
    top->addWidget(new QLabel(QStringLiteral("(выбирается в Личном кабинете ГИС ЖКХ)"), panel1), 3, 1, 1, 2);
    top->setColumnStretch(2, 1);
    root->addWidget(panel1);

    pages_ = Named(new QTabWidget(this), "RzPageControl1");
    // ---- export page
    auto* tab1 = Named(new QWidget, "TabSheet1");
    auto* t1 = new QGridLayout(tab1);
    templateList_ = Named(new QListView(tab1), "JvListBoxOut");
    // The view reads the rows straight from the model's list, so whoever changes Templates must
    // reset TemplateRows before selecting a row.
    templateList_->setModel(&model_.TemplateRows());
    outputFolderEdit_ = Named(new QLineEdit(tab1), "JvDirectoryEditOut");
    auto* browse = new QToolButton(tab1);
    browse->setText(QStringLiteral("…"));
    connect(browse, &QToolButton::clicked, this, [this] {
        FileDialogRequest r;
        r.Kind = FileDialogKind::Folder;
        r.Caption = QStringLiteral("Выбрать папку");
        r.Folder = outputFolderEdit_->text();
        const QString chosen = FileDialogs().Choose(r);
        // A cancelled dialog gives an empty string, and the folder already in the field stays.
        if (!chosen.isEmpty()) outputFolderEdit_->setText(WithSlash(chosen));
    });
    documentKindLabel_ = Named(new QLabel(QStringLiteral("Вид ПД"), tab1), "LabelPD");
    documentKindCombo_ = Named(new QComboBox(tab1), "cbPD");
    // The position goes into ReceiptKind as a number, so reordering these texts would change what
    // a run is asked for. The same holds for the account kinds and AccountType.
    documentKindCombo_->addItems({QStringLiteral("Единая квитанция"), QStringLiteral("Квитанция на капремонт")});
    accountKindLabel_ = Named(new QLabel(QStringLiteral("Тип ЛС"), tab1), "LabelLS");
    accountKindCombo_ = Named(new QComboBox(tab1), "cbLS");
    accountKindCombo_->addItems({QStringLiteral("ЛС УО"), QStringLiteral("ЛС КР")});
    onlyNewCheck_ = Named(new QCheckBox(QStringLiteral("Только новые документы"), tab1), "CheckBoxNew");
    onlyChargedHousesCheck_ = Named(new QCheckBox(QStringLiteral("Только расчитываемые дома"), tab1), "cbRas");
    computeMeterDataCheck_ = Named(new QCheckBox(QStringLiteral("Расчитать данные ПУ"), tab1), "cbCount");
    computeMeterDataCheck_->setToolTip(QStringLiteral("Недостающие данные приборов учета (серийный номер, марка, модель) "
                                                      "придумываются и записываются в базу"));
    versionLabel_ = Named(new QLabel(tab1), "LabelVer");
    downloadTemplateButton_ = Named(new QPushButton(QStringLiteral("Скачать шаблон"), tab1), "BitBtnTemplate");
    auto* templateMenu = Named(new QMenu(downloadTemplateButton_), "PopupMenuTemplate");
    const QStringList checks = TemplateCheckCaptions();
    for (int i = 0; i < checks.size(); ++i) {
        QAction* item = templateMenu->addAction(checks.at(i));
        item->setObjectName(QStringLiteral("N%1").arg(i + 1));
        // The caption is captured by value because checks is a local list that is gone by the time
        // the menu is used.
        connect(item, &QAction::triggered, this, [caption = checks.at(i)] { RunTemplateCheck(caption); });
    }
    downloadTemplateButton_->setMenu(templateMenu);
    acceptTemplateButton_ = Named(new QPushButton(QStringLiteral("Принять шаблон ПД"), tab1), "BitBtn2");
    acceptTemplateButton_->setToolTip(
        QStringLiteral("Шаблон платежного документа скачивается из личного кабинета организации в ГИС ЖКХ"));
    connect(acceptTemplateButton_, &QPushButton::clicked, this, [this] { AcceptTemplate(); });
    t1->addWidget(new QLabel(QStringLiteral("Шаблоны для загрузки в ГИС ЖКХ:"), tab1), 0, 0, 1, 3);
    t1->addWidget(templateList_, 1, 0, 1, 3);
    auto* folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("Папка"), tab1));
    folder->addWidget(outputFolderEdit_, 1);
    folder->addWidget(browse);
    t1->addLayout(folder, 2, 0, 1, 3);
    auto* options = new QGridLayout;
    options->addWidget(documentKindLabel_, 0, 0);
    options->addWidget(documentKindCombo_, 0, 1);
    options->addWidget(onlyNewCheck_, 0, 2);
    options->addWidget(accountKindLabel_, 1, 0);
    options->addWidget(accountKindCombo_, 1, 1);
    options->addWidget(onlyChargedHousesCheck_, 1, 2);
    options->addWidget(versionLabel_, 2, 0, 1, 2);
    options->addWidget(computeMeterDataCheck_, 2, 2);
    options->setColumnStretch(3, 1);
    t1->addLayout(options, 3, 0, 1, 3);
    auto* templateButtons = new QHBoxLayout;
    templateButtons->addWidget(downloadTemplateButton_);
    templateButtons->addWidget(acceptTemplateButton_);
    templateButtons->addStretch(1);
    t1->addLayout(templateButtons, 4, 0, 1, 3);
    t1->setRowStretch(1, 1);
    pages_->addTab(tab1, QStringLiteral("Передать даные в ГИС ЖКХ"));

    // ---- import page (the import itself comes with the result workbooks)
    auto* tab2 = Named(new QWidget, "TabSheet2");
    auto* t2 = new QVBoxLayout(tab2);
    inputFileEdit_ = Named(new QLineEdit(tab2), "JvFilenameEditIn");
    importList_ = Named(new QListView(tab2), "JvListBox1");
    // importKinds_ is the window's own list model, and its row numbers are what RunImport passes
    // to ResultImport, so the order of ImportItems decides which import is started.
    importKinds_.SetItems(ImportItems());
    importList_->setModel(&importKinds_);
    continueButton_ = Named(new QPushButton(QStringLiteral("Продолжить"), tab2), "BitBtnIn1");
    auto* in1 = continueButton_;
    connect(in1, &QPushButton::clicked, this, [this] { RunImport(); });
    auto* in2 = Named(new QPushButton(QStringLiteral("Закрыть"), tab2), "BitBtnIn2");
    connect(in2, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // The file is chosen by the dialog that "Продолжить" opens; the field shows the last one.
    inputFileEdit_->setReadOnly(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл"), tab2));
    fileRow->addWidget(inputFileEdit_, 1);
    t2->addLayout(fileRow);
    t2->addWidget(new QLabel(QStringLiteral("Вид принимаемого файла:"), tab2));
    t2->addWidget(importList_, 1);
    auto* inButtons = new QHBoxLayout;
    inButtons->addStretch(1);
    inButtons->addWidget(in1);
    inButtons->addWidget(in2);
    t2->addLayout(inButtons);
    pages_->addTab(tab2, QStringLiteral("Принять данные из ГИС ЖКХ"));

    // ---- options page
    auto* tabFilter = Named(new QWidget, "TabSheetFilter");
    auto* tf = new QHBoxLayout(tabFilter);
    keyFrame_ = Named(new TFrameKey(&dm_, tabFilter), "FrameKey1");
    keyFrame_->setMinimumSize(360, 260);
    tf->addWidget(keyFrame_, 1);
    auto* optionBox = new QVBoxLayout;
    auto* pd = new QHBoxLayout;
    maxDocumentsSpin_ = Named(new QSpinBox(tabFilter), "JvSpinEditPD");
    maxDocumentsSpin_->setRange(0, 1000000);
    pd->addWidget(new QLabel(QStringLiteral("Максимальное кол-во ПД"), tabFilter));
    pd->addWidget(maxDocumentsSpin_);
    pd->addStretch(1);
    optionBox->addLayout(pd);
    skipZeroChargesCheck_ = Named(new QCheckBox(QStringLiteral("Не выводить услуги с нулевым начислением"), tabFilter), "cbNoServNul");
    commonPropertyLineCheck_ = Named(new QCheckBox(QStringLiteral("Выставлять услуги МОП отдельной строкой"), tabFilter), "cbMOP");
    paymentsInTotalCheck_ = Named(new QCheckBox(QStringLiteral("Учитывать оплату в \"Итого к оплате с учетом задолженности\""), tabFilter),
                      "cbPayIns");
    allPaymentsCheck_ = Named(new QCheckBox(QStringLiteral("Вся оплата"), tabFilter), "cbAllPay");
    tenantColumnCheck_ = Named(new QCheckBox(QStringLiteral("Расчитывать колонку \"Является нанимателем?\""), tabFilter), "cbPr1");
    residentsColumnCheck_ = Named(new QCheckBox(QStringLiteral("Заполнять колонку \"Количество проживающих, чел.\""), tabFilter), "cbKol");
    // The order in this list is the order of the boxes on the page, from top to bottom.
    for (QCheckBox* c : {skipZeroChargesCheck_, commonPropertyLineCheck_, paymentsInTotalCheck_, allPaymentsCheck_, tenantColumnCheck_, residentsColumnCheck_}) optionBox->addWidget(c);
    optionBox->addStretch(1);
    tf->addLayout(optionBox, 1);
    pages_->addTab(tabFilter, QStringLiteral("Параметры"));
    root->addWidget(pages_, 1);

    okButton_ = Named(new QPushButton(QStringLiteral("Ok"), this), "BitBtn1");
    closeButton_ = Named(new QPushButton(QStringLiteral("Закрыть"), this), "BitBtnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(closeButton_);
    root->addLayout(buttons);

    statusBar_ = Named(new QStatusBar(this), "StatusBar1");
    statusBar_->setSizeGripEnabled(false);
    progress_ = Named(new QProgressBar(statusBar_), "ProgressBar");
    progress_->setFixedSize(300, 18);
    progress_->setTextVisible(true);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { font-weight: bold; } QProgressBar::chunk { background: blue; }"));
    // Hidden until the model calls ShowProgress; ProgressShown relies on this explicit state.
    progress_->setVisible(false);
    statusText_ = Named(new QLabel(statusBar_), "StatusText");
    statusBar_->addWidget(progress_);
    statusBar_->addWidget(statusText_, 1);
    root->addWidget(statusBar_);

    // The selection model exists only once the view has a model, so this has to follow setModel.
    // Giving the view another model later would replace the selection model, and "Ok" would no
    // longer follow the selection.
    connect(templateList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateOk(); });
    connect(capitalRepairCombo_, &QComboBox::currentIndexChanged, this, [this] { KapRemChanged(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { RunExport(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    SetDefaultButton(okButton_);
}

// Copies the prepared model into the widgets, so Prepare must have run. The combo boxes filled
// here are cleared first, which keeps a repeated call from doubling their rows.
void TFormImportGIS::FillControls() {
    const TGisSetup& s = model_.Setup;
    // An index outside the list is brought to its nearest end, so a type that is not found as -1
    // shows the first item rather than an empty box.
    orgTypeCombo_->setCurrentIndex(qBound(0, nametables::GetTypeOrg(model_.OrgType), orgTypeCombo_->count() - 1));
    yearSpin_->setValue(model_.Year);
    monthCombo_->setCurrentIndex(model_.Month - 1);
    orgCombo_->clear();
    orgCombo_->addItem(model_.OrgRowName, 1);
    maxDocumentsSpin_->setValue(s.MaxPd);
    // Only 0 and 1 have an item; a stored 5 is shown as 1 and a stored -1 as 0.
    capitalRepairCombo_->setCurrentIndex(qBound(0, s.VarKr, 1));
    skipZeroChargesCheck_->setChecked(s.NoServNul);
    commonPropertyLineCheck_->setChecked(s.GisMop);
    paymentsInTotalCheck_->setChecked(s.GisPayIns);
    allPaymentsCheck_->setChecked(s.GisAllPay);
    capitalRepairServiceCombo_->clear();
    for (const auto& [id, name] : model_.ChargedServices) capitalRepairServiceCombo_->addItem(name, id);
    // Looks for the service by its id, not by its position. When the id is not among the charged
    // services, findData gives -1, the box shows nothing chosen, and Options falls back to 36.
    capitalRepairServiceCombo_->setCurrentIndex(capitalRepairServiceCombo_->findData(model_.KrServiceId));
    outputFolderEdit_->setText(model_.OutputFolder);
    inputFileEdit_->setText(model_.InputFile);
    // Reset comes before the selection, as it makes the view take up the new rows and drops its
    // current one.
    model_.TemplateRows().Reset();
    SelectTemplate(-1);
    onlyNewCheck_->setChecked(true);
    // Called directly because the combo box signals only a change. A new box already stands at 0,
    // so a stored VarKr of 0 sends no signal and the receipt and account kinds would stay enabled.
    KapRemChanged();
    UpdateOk();
    pages_->setCurrentIndex(0);
}

// The order is fixed: the model is read, the widgets are filled from it, the key frame is set up,
// and only then is the window shown. The result is true even when Prepare was refused.
bool TFormImportGIS::Execute() {
    // A refusal is shown and the opening goes on, since Prepare still fills what it could read.
    ShowResult(nullptr, model_.Prepare());
    FillControls();
    keyFrame_->CallerName = objectName();
    // Caller and table are set before InitFrame so that the frame starts with both in place;
    // Options later switches the table and puts it back to this one.
    keyFrame_->BaseTable = QStringLiteral("accounts");
    keyFrame_->InitFrame(QStringLiteral("KeyExecute"));
    ScrollContents();
    ShowInMain();
    return true;
}

// Keeps the receipt and account kinds usable only for a separate capital repair receipt. With a
// single receipt the document kind returns to position 0, so Options cannot pick up a choice left
// in the disabled box.
void TFormImportGIS::KapRemChanged() {
    const bool own = capitalRepairCombo_->currentIndex() == 1;
    if (!own) documentKindCombo_->setCurrentIndex(0);
    // The element type is spelled out because the list mixes combo boxes and labels, from which no
    // common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{documentKindCombo_, documentKindLabel_, accountKindCombo_, accountKindLabel_}) w->setEnabled(own);
}

// The one rule for "Ok" outside a run: a template is chosen and the model is idle. Call it after
// anything that may change either.
void TFormImportGIS::UpdateOk() { okButton_->setEnabled(!model_.Running() && TemplateRow() >= 0); }

// Takes a snapshot of the widgets, so clicks let through during a run do not alter the options it
// works with. Although const, it switches the key frame's table for a moment, as the frame is a
// separate object behind a pointer.
TGisOptions TFormImportGIS::Options() const {
    TGisOptions o;
    o.TemplateIndex = TemplateRow();
    // value() gives an empty text for a row beyond the list instead of failing.
    if (o.TemplateIndex >= 0) o.TemplateItem = model_.Templates.value(o.TemplateIndex);
    o.Year = yearSpin_->value();
    o.Month = monthCombo_->currentIndex() + 1;
    o.OutputFolder = outputFolderEdit_->text();
    o.Setup.MaxPd = maxDocumentsSpin_->value();
    o.Setup.VarKr = capitalRepairCombo_->currentIndex();
    // With nothing chosen currentData would convert to 0, which is no service id from the list; 36
    // is the same default that TGisSetup and KrServiceId start with.
    o.Setup.ServKr = capitalRepairServiceCombo_->currentIndex() >= 0 ? capitalRepairServiceCombo_->currentData().toInt() : 36;
    o.Setup.NoServNul = skipZeroChargesCheck_->isChecked();
    o.Setup.GisMop = commonPropertyLineCheck_->isChecked();
    o.Setup.GisPayIns = paymentsInTotalCheck_->isChecked();
    o.Setup.GisAllPay = allPaymentsCheck_->isChecked();
    o.OnlyNew = onlyNewCheck_->isChecked();
    o.OnlyCalculated = onlyChargedHousesCheck_->isChecked();
    o.CountMeters = computeMeterDataCheck_->isChecked();
    o.TenantColumn = tenantColumnCheck_->isChecked();
    o.ResidentsColumn = residentsColumnCheck_->isChecked();
    o.ReceiptKind = documentKindCombo_->currentIndex();
    o.AccountType = accountKindCombo_->currentIndex();
    // The key frame's condition for each of the two row sources.
    keyFrame_->BaseTable = QStringLiteral("houses");
    // Selection follows the table set just before it, so each assignment must stay directly ahead
    // of its call. Taking accounts last leaves the frame on the table Execute gave it.
    o.HouseSelection = keyFrame_->Selection(QStringLiteral("Sql"));
    keyFrame_->BaseTable = QStringLiteral("accounts");
    o.AccountSelection = keyFrame_->Selection(QStringLiteral("Sql"));
    return o;
}

// Refreshes the template list after a new payment template was accepted; when it was not, the list
// and the selection stay untouched.
void TFormImportGIS::AcceptTemplate() {
    if (!AcceptPaymentTemplate(model_)) return;
    // Read before the reset, which clears the current row. If the list still reaches that far, the
    // row is selected again: row 3 of 5 is kept, while row 4 of a list now 4 long becomes -1,
    // nothing selected. A row of -1 passes the test and stays -1.
    const int row = TemplateRow();
    model_.TemplateRows().Reset();
    SelectTemplate(row < model_.Templates.size() ? row : -1);
    UpdateOk();
}

void TFormImportGIS::RunExport() {
    if (TemplateRow() < 0 || model_.Running()) return;
    RunWith(Options());
}

// Runs with the given options without looking at the widgets, so the checks in RunExport do not
// apply here. Returns whether the export was carried through; false also covers a run stopped by
// its checks.
bool TFormImportGIS::RunWith(const TGisOptions& options) {
    const TGisRunEnd end = model_.Run(options);
    // Shown once the run has returned, in the order they were left, so no message box interrupts
    // the export for them.
    for (const TGisNotice& notice : end.Notices) {
        if (notice.Error) ShowError(nullptr, notice.Text);
        else ShowInfo(nullptr, notice.Text);
    }
    // The run settles the output folder, so the field is taken back from the model instead of
    // keeping what was typed.
    outputFolderEdit_->setText(model_.OutputFolder);
    statusText_->setText(model_.StatusText);
    // A run that found no layout leaves the version label as it was.
    if (!model_.TemplateVersion.isEmpty())
        versionLabel_->setText(QStringLiteral("Версия шаблона ПД: ") + model_.TemplateVersion);
    UpdateOk();
    return end.Done;
}

void TFormImportGIS::RunImport() {
    // The enabled state of the button doubles as the mark of a running import, so a call that does
    // not come from a click is refused too.
    if (model_.Running() || !continueButton_->isEnabled()) return;
    // Disabled while the import runs: the progress lets events through, and a second click would start another
    // import inside this one.
    continueButton_->setEnabled(false);
    okButton_->setEnabled(false);
    // With no kind selected the row is -1 and is passed on as it is; the choice is not checked
    // here.
    ResultImport(model_).Run(importList_->currentIndex().row());
    inputFileEdit_->setText(model_.InputFile);
    continueButton_->setEnabled(true);
    // Not simply enabled again: "Ok" may come back only when a template is selected.
    UpdateOk();
}

// Only remembers the houses; they reach the key frame at the next activation of the window.
void TFormImportGIS::SetPendingHouses(const QString& pickedHouses) { pendingHouses_ = pickedHouses; }

// The base class handles the activation first, then the frame gets the remembered houses.
void TFormImportGIS::OnActivate() {
    TWorkWindow::OnActivate();
    keyFrame_->TakePickedHouses(pendingHouses_);
}

// ---- the test interface

QWidget* TFormImportGIS::FieldOf(const QString& key) const {
    // The keys match the field names of TGisOptions and TGisSetup. The selected template and the
    // key frame's conditions have no key; the template is reached through TemplateRow and
    // SelectTemplate.
    return FieldOfKey({
        {"Year", yearSpin_},
        {"Month", monthCombo_},
        {"OutputFolder", outputFolderEdit_},
        {"MaxPd", maxDocumentsSpin_},
        {"VarKr", capitalRepairCombo_},
        {"ServKr", capitalRepairServiceCombo_},
        {"NoServNul", skipZeroChargesCheck_},
        {"GisMop", commonPropertyLineCheck_},
        {"GisPayIns", paymentsInTotalCheck_},
        {"GisAllPay", allPaymentsCheck_},
        {"OnlyNew", onlyNewCheck_},
        {"OnlyCalculated", onlyChargedHousesCheck_},
        {"CountMeters", computeMeterDataCheck_},
        {"TenantColumn", tenantColumnCheck_},
        {"ResidentsColumn", residentsColumnCheck_},
        {"ReceiptKind", documentKindCombo_},
        {"AccountType", accountKindCombo_}}, key);
}

QVariant TFormImportGIS::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormImportGIS::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormImportGIS::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
QString TFormImportGIS::ChoiceText(const QString& key) const {
    return ChoiceTextOf(FieldOf(key));
}
QVariant TFormImportGIS::ChoiceData(const QString& key) const {
    return ChoiceDataOf(FieldOf(key));
}
// Selects by the stored data and not by position or text: for "ServKr" the data is the service id.
// An unknown value, or a field that is not a combo box, gives false and changes nothing.
bool TFormImportGIS::ChooseData(const QString& key, const QVariant& data) {
    auto* box = qobject_cast<QComboBox*>(FieldOf(key));
    const int index = box ? box->findData(data) : -1;
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}
// Gives -1 when nothing is selected, since an invalid index has row -1; the checks for a chosen
// template rest on this.
int TFormImportGIS::TemplateRow() const { return templateList_->currentIndex().row(); }
// Row -1 makes an invalid index, which clears the current row, so the same call also deselects.
void TFormImportGIS::SelectTemplate(int row) { templateList_->setCurrentIndex(model_.TemplateRows().index(row, 0)); }
QStringList TFormImportGIS::TemplateMenuItems() const {
    QStringList items;
    if (const QMenu* menu = downloadTemplateButton_->menu())
        for (const QAction* item : menu->actions()) items << item->text();
    return items;
}
void TFormImportGIS::SelectReader(int row) { importList_->setCurrentIndex(importKinds_.index(row, 0)); }
// click() does nothing on a disabled button, so this obeys the same lock as the user's mouse.
void TFormImportGIS::ClickContinue() { continueButton_->click(); }
bool TFormImportGIS::ContinueEnabled() const { return continueButton_->isEnabled(); }
void TFormImportGIS::ClickOk() { okButton_->click(); }
bool TFormImportGIS::OkEnabled() const { return okButton_->isEnabled(); }
int TFormImportGIS::PageCount() const { return pages_->count(); }
void TFormImportGIS::ShowPage(int index) { pages_->setCurrentIndex(index); }
QString TFormImportGIS::StatusText() const { return statusText_->text(); }
// Asks for the explicit hidden state, because isVisible would also be false while the window
// itself is not on screen.
bool TFormImportGIS::ProgressShown() const { return !progress_->isHidden(); }

// Registers the opener for this window and keeps at most one alive through it. The session and the
// registers are captured by reference and charges as a pointer, so they must outlive the factory's
// entry.
void RegisterExchangeWindows(WindowFactory& factory, TDbSession& dm, TRegisters& registers,
                             TChargeCalculator* const* charges) {
    // Shared, so copies of the opener look at the same pointer. QPointer becomes null when the
    // window is deleted, and the next request then creates a new one.
    auto open = std::make_shared<QPointer<TFormImportGIS>>();
    factory.Register(QLatin1String(winname::kImportGis), [&dm, &registers, charges, open](const QVariantMap&) {
        // An open window is only brought up again, without Execute, so the choices already made in
        // it are not overwritten from the database.
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        *open = new TFormImportGIS(dm, registers, charges);
        return (*open)->Execute();
    });
}

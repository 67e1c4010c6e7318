#include "exchange/importgis_window.h"

#include "common/file_dialogs.h"
#include "common/shell_services.h"
#include "database/dmform.h"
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
#include <QListWidget>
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

const char* const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

TFormImportGIS::TFormImportGIS(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormImportGIS"), QStringLiteral("mvqgis.htm"), parent), dm_(dm), model_(dm) {
    setWindowTitle(QStringLiteral("Передача/прием данных в/из систему ГИС ЖКХ"));
    BuildControls();
    model_.ShowProgress = [this](bool on) {
        Progress_->setVisible(on);
        if (!on) {
            Progress_->setValue(Progress_->maximum());
            StatusText_->setText(model_.StatusText);
        }
        QApplication::processEvents();
    };
    model_.Progress = [this](int position, int count) {
        Progress_->setMaximum(qMax(count, 1));
        Progress_->setValue(position);
        QApplication::processEvents();
    };
    model_.SetRunning = [this](bool running) {
        BitBtn1_->setEnabled(!running && JvListBoxOut_->currentRow() >= 0);
    };
}

TFormImportGIS::~TFormImportGIS() = default;

void TFormImportGIS::BuildControls() {
    auto* root = new QVBoxLayout(this);

    auto* panel1 = Named(new QGroupBox(this), "Panel1");
    auto* top = new QGridLayout(panel1);
    cbTypeOrg_ = Named(new QComboBox(panel1), "cbTypeOrg");
    cbTypeOrg_->addItems(OrgTypeItems());
    cbTypeOrg_->setEnabled(false);
    JvSpinEditYear_ = Named(new QSpinBox(panel1), "JvSpinEditYear");
    JvSpinEditYear_->setRange(2000, 2100);
    ComboBoxMonth_ = Named(new QComboBox(panel1), "ComboBoxMonth");
    for (const char* m : kMonths) ComboBoxMonth_->addItem(QString::fromUtf8(m));
    DBLookupComboBoxOrg_ = Named(new QComboBox(panel1), "DBLookupComboBoxOrg");
    DBLookupComboBoxOrg_->setEnabled(false);
    cbKapRem_ = Named(new QComboBox(panel1), "cbKapRem");
    cbKapRem_->addItems({QStringLiteral("ПД выставляется единой квитанцией"), QStringLiteral("ПД выставляется отдельной квитанцией")});
    USLUGA_ = Named(new QComboBox(panel1), "USLUGA");
    auto* month = new QHBoxLayout;
    month->addWidget(ComboBoxMonth_);
    month->addWidget(JvSpinEditYear_);
    month->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Организация"), panel1), 0, 0);
    top->addWidget(cbTypeOrg_, 0, 1);
    top->addWidget(DBLookupComboBoxOrg_, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Расчетная дата"), panel1), 1, 0);
    top->addLayout(month, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Капремонт"), panel1), 2, 0);
    top->addWidget(cbKapRem_, 2, 1);
    top->addWidget(USLUGA_, 2, 2);
    top->addWidget(new QLabel(QStringLiteral("(выбирается в Личном кабинете ГИС ЖКХ)"), panel1), 3, 1, 1, 2);
    top->setColumnStretch(2, 1);
    root->addWidget(panel1);

    RzPageControl1_ = Named(new QTabWidget(this), "RzPageControl1");
    // ---- export page
    auto* tab1 = Named(new QWidget, "TabSheet1");
    auto* t1 = new QGridLayout(tab1);
    JvListBoxOut_ = Named(new QListWidget(tab1), "JvListBoxOut");
    JvDirectoryEditOut_ = Named(new QLineEdit(tab1), "JvDirectoryEditOut");
    auto* browse = new QToolButton(tab1);
    browse->setText(QStringLiteral("…"));
    connect(browse, &QToolButton::clicked, this, [this] {
        FileDialogRequest r;
        r.Kind = FileDialogKind::Folder;
        r.Caption = QStringLiteral("Выбрать папку");
        r.Folder = JvDirectoryEditOut_->text();
        const QString chosen = FileDialogs().Choose(r);
        if (!chosen.isEmpty()) JvDirectoryEditOut_->setText(WithSlash(chosen));
    });
    LabelPD_ = Named(new QLabel(QStringLiteral("Вид ПД"), tab1), "LabelPD");
    cbPD_ = Named(new QComboBox(tab1), "cbPD");
    cbPD_->addItems({QStringLiteral("Единая квитанция"), QStringLiteral("Квитанция на капремонт")});
    LabelLS_ = Named(new QLabel(QStringLiteral("Тип ЛС"), tab1), "LabelLS");
    cbLS_ = Named(new QComboBox(tab1), "cbLS");
    cbLS_->addItems({QStringLiteral("ЛС УО"), QStringLiteral("ЛС КР")});
    CheckBoxNew_ = Named(new QCheckBox(QStringLiteral("Только новые документы"), tab1), "CheckBoxNew");
    cbRas_ = Named(new QCheckBox(QStringLiteral("Только расчитываемые дома"), tab1), "cbRas");
    cbCount_ = Named(new QCheckBox(QStringLiteral("Расчитать данные ПУ"), tab1), "cbCount");
    LabelVer_ = Named(new QLabel(tab1), "LabelVer");
    BitBtnTemplate_ = Named(new QPushButton(QStringLiteral("Скачать шаблон"), tab1), "BitBtnTemplate");
    BitBtnTemplate_->setMenu(new QMenu(BitBtnTemplate_));
    BitBtnTemplate_->setEnabled(false);
    BitBtn2_ = Named(new QPushButton(QStringLiteral("Принять шаблон ПД"), tab1), "BitBtn2");
    BitBtn2_->setEnabled(false);
    t1->addWidget(new QLabel(QStringLiteral("Шаблоны для загрузки в ГИС ЖКХ:"), tab1), 0, 0, 1, 3);
    t1->addWidget(JvListBoxOut_, 1, 0, 1, 3);
    auto* folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("Папка"), tab1));
    folder->addWidget(JvDirectoryEditOut_, 1);
    folder->addWidget(browse);
    t1->addLayout(folder, 2, 0, 1, 3);
    auto* options = new QGridLayout;
    options->addWidget(LabelPD_, 0, 0);
    options->addWidget(cbPD_, 0, 1);
    options->addWidget(CheckBoxNew_, 0, 2);
    options->addWidget(LabelLS_, 1, 0);
    options->addWidget(cbLS_, 1, 1);
    options->addWidget(cbRas_, 1, 2);
    options->addWidget(LabelVer_, 2, 0, 1, 2);
    options->addWidget(cbCount_, 2, 2);
    options->setColumnStretch(3, 1);
    t1->addLayout(options, 3, 0, 1, 3);
    auto* templateButtons = new QHBoxLayout;
    templateButtons->addWidget(BitBtnTemplate_);
    templateButtons->addWidget(BitBtn2_);
    templateButtons->addStretch(1);
    t1->addLayout(templateButtons, 4, 0, 1, 3);
    t1->setRowStretch(1, 1);
    RzPageControl1_->addTab(tab1, QStringLiteral("Передать даные в ГИС ЖКХ"));

    // ---- import page (the import itself comes with the result workbooks)
    auto* tab2 = Named(new QWidget, "TabSheet2");
    auto* t2 = new QVBoxLayout(tab2);
    JvFilenameEditIn_ = Named(new QLineEdit(tab2), "JvFilenameEditIn");
    JvListBox1_ = Named(new QListWidget(tab2), "JvListBox1");
    auto* in1 = Named(new QPushButton(QStringLiteral("Продолжить"), tab2), "BitBtnIn1");
    in1->setEnabled(false);
    auto* in2 = Named(new QPushButton(QStringLiteral("Закрыть"), tab2), "BitBtnIn2");
    connect(in2, &QPushButton::clicked, this, [this] { CloseWindow(); });
    t2->addWidget(JvFilenameEditIn_);
    t2->addWidget(JvListBox1_, 1);
    auto* inButtons = new QHBoxLayout;
    inButtons->addStretch(1);
    inButtons->addWidget(in1);
    inButtons->addWidget(in2);
    t2->addLayout(inButtons);
    RzPageControl1_->addTab(tab2, QStringLiteral("Принять данные из ГИС ЖКХ"));

    // ---- options page
    auto* tabFilter = Named(new QWidget, "TabSheetFilter");
    auto* tf = new QHBoxLayout(tabFilter);
    FrameKey1_ = Named(new TFrameKey(&dm_, tabFilter), "FrameKey1");
    FrameKey1_->setMinimumSize(360, 260);
    tf->addWidget(FrameKey1_, 1);
    auto* optionBox = new QVBoxLayout;
    auto* pd = new QHBoxLayout;
    JvSpinEditPD_ = Named(new QSpinBox(tabFilter), "JvSpinEditPD");
    JvSpinEditPD_->setRange(0, 1000000);
    pd->addWidget(new QLabel(QStringLiteral("Максимальное кол-во ПД"), tabFilter));
    pd->addWidget(JvSpinEditPD_);
    pd->addStretch(1);
    optionBox->addLayout(pd);
    cbNoServNul_ = Named(new QCheckBox(QStringLiteral("Не выводить услуги с нулевым начислением"), tabFilter), "cbNoServNul");
    cbMOP_ = Named(new QCheckBox(QStringLiteral("Выставлять услуги МОП отдельной строкой"), tabFilter), "cbMOP");
    cbPayIns_ = Named(new QCheckBox(QStringLiteral("Учитывать оплату в \"Итого к оплате с учетом задолженности\""), tabFilter),
                      "cbPayIns");
    cbAllPay_ = Named(new QCheckBox(QStringLiteral("Вся оплата"), tabFilter), "cbAllPay");
    cbPr1_ = Named(new QCheckBox(QStringLiteral("Расчитывать колонку \"Является нанимателем?\""), tabFilter), "cbPr1");
    cbKol_ = Named(new QCheckBox(QStringLiteral("Заполнять колонку \"Количество проживающих, чел.\""), tabFilter), "cbKol");
    for (QCheckBox* c : {cbNoServNul_, cbMOP_, cbPayIns_, cbAllPay_, cbPr1_, cbKol_}) optionBox->addWidget(c);
    optionBox->addStretch(1);
    tf->addLayout(optionBox, 1);
    RzPageControl1_->addTab(tabFilter, QStringLiteral("Параметры"));
    root->addWidget(RzPageControl1_, 1);

    BitBtn1_ = Named(new QPushButton(QStringLiteral("Ok"), this), "BitBtn1");
    BitBtnClose_ = Named(new QPushButton(QStringLiteral("Закрыть"), this), "BitBtnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtnClose_);
    root->addLayout(buttons);

    StatusBar1_ = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1_->setSizeGripEnabled(false);
    Progress_ = Named(new QProgressBar(StatusBar1_), "ProgressBar");
    Progress_->setFixedSize(300, 18);
    Progress_->setTextVisible(true);
    Progress_->setStyleSheet(QStringLiteral("QProgressBar { font-weight: bold; } QProgressBar::chunk { background: blue; }"));
    Progress_->setVisible(false);
    StatusText_ = Named(new QLabel(StatusBar1_), "StatusText");
    StatusBar1_->addWidget(Progress_);
    StatusBar1_->addWidget(StatusText_, 1);
    root->addWidget(StatusBar1_);

    connect(JvListBoxOut_, &QListWidget::currentRowChanged, this, [this] { UpdateOk(); });
    connect(cbKapRem_, &QComboBox::currentIndexChanged, this, [this] { KapRemChanged(); });
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { RunExport(); });
    connect(BitBtnClose_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    SetDefaultButton(BitBtn1_);
}

void TFormImportGIS::FillControls() {
    const TGisSetup& s = model_.Setup;
    cbTypeOrg_->setCurrentIndex(qBound(0, TDMform::GetTypeOrg(model_.OrgType), cbTypeOrg_->count() - 1));
    JvSpinEditYear_->setValue(model_.Year);
    ComboBoxMonth_->setCurrentIndex(model_.Month - 1);
    DBLookupComboBoxOrg_->clear();
    DBLookupComboBoxOrg_->addItem(model_.OrgRowName, 1);
    JvSpinEditPD_->setValue(s.MaxPd);
    cbKapRem_->setCurrentIndex(qBound(0, s.VarKr, 1));
    cbNoServNul_->setChecked(s.NoServNul);
    cbMOP_->setChecked(s.GisMop);
    cbPayIns_->setChecked(s.GisPayIns);
    cbAllPay_->setChecked(s.GisAllPay);
    USLUGA_->clear();
    for (const auto& [id, name] : model_.ChargedServices) USLUGA_->addItem(name, id);
    USLUGA_->setCurrentIndex(USLUGA_->findData(model_.KrServiceId));
    JvDirectoryEditOut_->setText(model_.OutputFolder);
    JvFilenameEditIn_->setText(model_.InputFile);
    JvListBoxOut_->clear();
    JvListBoxOut_->addItems(model_.Templates);
    JvListBoxOut_->setCurrentRow(-1);
    CheckBoxNew_->setChecked(true);
    KapRemChanged();
    UpdateOk();
    RzPageControl1_->setCurrentIndex(0);
}

bool TFormImportGIS::Execute() {
    model_.Prepare();
    FillControls();
    FrameKey1_->CallerName = objectName();
    FrameKey1_->BaseTable = QStringLiteral("accounts");
    FrameKey1_->InitFrame(QStringLiteral("KeyExecute"));
    ShowInMain();
    return true;
}

void TFormImportGIS::KapRemChanged() {
    const bool own = cbKapRem_->currentIndex() == 1;
    if (!own) cbPD_->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{cbPD_, LabelPD_, cbLS_, LabelLS_}) w->setEnabled(own);
}

void TFormImportGIS::UpdateOk() { BitBtn1_->setEnabled(!model_.Running() && JvListBoxOut_->currentRow() >= 0); }

TGisOptions TFormImportGIS::Options() const {
    TGisOptions o;
    o.TemplateIndex = JvListBoxOut_->currentRow();
    if (o.TemplateIndex >= 0) o.TemplateItem = JvListBoxOut_->currentItem()->text();
    o.Year = JvSpinEditYear_->value();
    o.Month = ComboBoxMonth_->currentIndex() + 1;
    o.OutputFolder = JvDirectoryEditOut_->text();
    o.Setup.MaxPd = JvSpinEditPD_->value();
    o.Setup.VarKr = cbKapRem_->currentIndex();
    o.Setup.ServKr = USLUGA_->currentIndex() >= 0 ? USLUGA_->currentData().toInt() : 36;
    o.Setup.NoServNul = cbNoServNul_->isChecked();
    o.Setup.GisMop = cbMOP_->isChecked();
    o.Setup.GisPayIns = cbPayIns_->isChecked();
    o.Setup.GisAllPay = cbAllPay_->isChecked();
    o.OnlyNew = CheckBoxNew_->isChecked();
    o.OnlyCalculated = cbRas_->isChecked();
    o.CountMeters = cbCount_->isChecked();
    o.TenantColumn = cbPr1_->isChecked();
    o.ResidentsColumn = cbKol_->isChecked();
    o.ReceiptKind = cbPD_->currentIndex();
    o.AccountType = cbLS_->currentIndex();
    // The key frame's condition for each of the two row sources.
    FrameKey1_->BaseTable = QStringLiteral("houses");
    o.HouseSelection = FrameKey1_->Selection(QStringLiteral("Sql"));
    FrameKey1_->BaseTable = QStringLiteral("accounts");
    o.AccountSelection = FrameKey1_->Selection(QStringLiteral("Sql"));
    return o;
}

void TFormImportGIS::RunExport() {
    if (JvListBoxOut_->currentRow() < 0 || model_.Running()) return;
    const TGisOptions options = Options();
    model_.Run(options);
    JvDirectoryEditOut_->setText(model_.OutputFolder);
    StatusText_->setText(model_.StatusText);
    UpdateOk();
}

void TFormImportGIS::SetPendingHouses(const QString& pickedHouses) { pendingHouses_ = pickedHouses; }

void TFormImportGIS::OnActivate() {
    TWorkWindow::OnActivate();
    if (!pendingHouses_.isNull()) dm_.AddressChoice = QString();
    FrameKey1_->TakePickedHouses(pendingHouses_);
}

void RegisterExchangeWindows(WindowFactory& factory, TDMform& dm) {
    auto open = std::make_shared<QPointer<TFormImportGIS>>();
    factory.Register(QLatin1String(winname::kImportGis), [&dm, open](const QVariantMap&) {
        if (*open) {
            ShowWorkWindow(*open);
            return true;
        }
        *open = new TFormImportGIS(dm);
        return (*open)->Execute();
    });
}

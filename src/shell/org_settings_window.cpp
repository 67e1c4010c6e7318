#include "shell/org_settings_window.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "shell/setup_file.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Settings-block keys of the window.
const QString kClosePgm = QStringLiteral("other.closepgm");
const QString kWinMax = QStringLiteral("other.winmax");
const QString kStartTable = QStringLiteral("other.starttable");
const QString kExcelDefault = QStringLiteral("report.exceldefault");
const QString kSkipEmpty = QStringLiteral("out.skipempty");
const QString kIcoMainPanel = QStringLiteral("view.ico.mainpanel");
const QString kIcoPanel = QStringLiteral("view.ico.panel");
const QString kTabStyle = QStringLiteral("view.panel.tabstyle");
const QString kTabPlace = QStringLiteral("view.panel.tabplace");
const QString kTabPlaceHV = QStringLiteral("view.panel.tabplacehv");
const QString kTabWidth = QStringLiteral("view.panel.tabwidth");
const QString kPanelHeight = QStringLiteral("view.panel.height");
const QString kBoldTab = QStringLiteral("view.panel.boldcurrenttab");
const QString kTabDragging = QStringLiteral("view.panel.allowtabdragging");
const QString kSoftCorners = QStringLiteral("view.panel.softcorners");
const QString kSelectedColor = QStringLiteral("view.panel.selectedcolor");
const QString kCloseButton = QStringLiteral("view.panel.closebuttonactivepage");
const QString kHintStyle = QStringLiteral("view.hint.style");
const QString kHintCorner = QStringLiteral("view.hint.corner");
const QString kHintColor = QStringLiteral("view.hint.color");
const QString kPayTicket = QStringLiteral("pay.ticket");
const QString kPayInfo = QStringLiteral("pay.info");
const QString kPayWorkMode = QStringLiteral("pay.workmode");
const QString kPayCashNumber = QStringLiteral("pay.cashnumber");
const QString kPayTypeDate = QStringLiteral("pay.typedate");
const QString kPayReport = QStringLiteral("pay.report");
const QString kKkmOn = QStringLiteral("kkm.on");
const QString kKkmModeDriver = QStringLiteral("kkm.modedriver");
const QString kKkmType = QStringLiteral("kkm.type");
const QString kKkmDriver = QStringLiteral("kkm.driver");
const QString kKkmTax1 = QStringLiteral("kkm.tax1");
const QString kKkmWriteOper = QStringLiteral("kkm.writeoperclient");
const QString kKkmComPort = QStringLiteral("kkm.aecomport");
const QString kKkmBaud = QStringLiteral("kkm.aebaud");
const QString kKkmTimeout = QStringLiteral("kkm.aetimec");

// The default active-tab colour and the system's tooltip background are those of the settings file
// (kDefaultSelectedColor, kInfoBackgroundColor in shell/setup_file.h).
QVariantMap& Block() { return Shell().Settings; }
int BlockInt(const QString& key, int def) { return Block().value(key, def).toInt(); }
bool BlockBool(const QString& key, bool def) { return Block().value(key, def).toBool(); }
QString BlockText(const QString& key) { return Block().value(key).toString(); }

// An input of a `setup` column: any length is typed (or pasted) as it is; OK checks it against the column.
QLineEdit* Edit(QWidget* parent) { return new QLineEdit(parent); }

QComboBox* Choices(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

QSpinBox* Spin(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}

// Digits only, at most Count of them (the numeric masks of the codes).
// Digits only; how many the column holds OK checks.
void DigitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The picture of the program a report list opens in: our own small document and sheet signs.
QPixmap OfficePicture(bool excel) {
    QPixmap pm(34, 34);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(excel ? QColor(0x1D, 0x6F, 0x42) : QColor(0x2B, 0x57, 0x9A));
    p.drawRoundedRect(QRectF(1, 1, 32, 32), 5, 5);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRect(0, 0, 34, 34), Qt::AlignCenter, excel ? QStringLiteral("X") : QStringLiteral("W"));
    return pm;
}

// Makes choices of a combo box selectable or not.
void EnableChoice(QComboBox* combo, int index, bool on) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(index)) item->setEnabled(on);
}

QString PenaltyHtml() {
    const QString mark = QStringLiteral("<b><u><span style=\"color:#000080;\">%1</span></u></b>");
    return QStringLiteral("<p>&nbsp;&nbsp;&nbsp;Лица, несвоевременно и (или) не полностью внесшие плату за жилое "
                          "помещение и коммунальные услуги (должники), обязаны уплатить кредитору пени в размере одной "
                          "трехсотой ставки рефинансирования Центрального банка Российской Федерации, действующей на "
                          "момент оплаты, от не выплаченных в срок сумм за каждый день просрочки начиная со следующего "
                          "дня после наступления установленного срока оплаты по день фактической выплаты включительно. "
                          "Увеличение установленного в настоящей части размера пеней не допускается.</p>"
                          "<p><b><span style=\"color:#0000ff;\">Жилищный кодекс РФ. Часть 14, Статья 155. Внесение платы "
                          "за жилое помещение и коммунальные услуги</span></b></p><hr/>"
                          "<p>&nbsp;&nbsp;&nbsp;Пеня начисляется на сумму просроченной задолженности, которая "
                          "расчитывается исходя из ") +
           mark.arg(QStringLiteral("количества месяцев ")) + QStringLiteral("и ") +
           mark.arg(QStringLiteral("количества дней")) +
           QStringLiteral(", которые Вы сами можете установить. Обычно на оплату задолженности дается 10 дней, т.е. "
                          "после этого задолженность становится просроченной. Но Вы можете изменить этот период в "
                          "сторону увеличения срока.</p>");
}

QWidget* Page(QTabWidget* tabs, const QString& caption) {
    auto* page = new QWidget(tabs);
    tabs->addTab(page, caption);
    return page;
}

QFormLayout* Form(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setContentsMargins(14, 12, 14, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

}  // namespace

// ------------------------------------------------------------------------------------------------ construction

TFormSet::TFormSet(TForm1& form, TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormSet"), QStringLiteral("mvqsetup.htm"), parent), form_(form), dm_(dm) {
    setWindowTitle(Lang("Options"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    BuildCommonPage();
    BuildAddressPage();
    BuildViewPage();
    BuildReportPage();
    BuildPaymentPage();
    BuildKkmPage();
    BuildPenaltyPage();

    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnHelp = new QPushButton(Lang("Help"), this);
    BitBtnCancel = new QPushButton(Lang("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnHelp);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    SetDefaultButton(BitBtnOk);
    Shell().HelpTopic = HelpTopic();

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    ConnectChangeMarks();
    ConnectPreview();
}

TFormSet::~TFormSet() { RestoreOnClose(); }

void TFormSet::BuildCommonPage() {
    QWidget* page = Page(PageControl, Lang("Common"));
    EditWorkMonth = Edit(page);
    EditWorkMonth->setReadOnly(true);
    EditName = Edit(page);
    EditFioHead = Edit(page);
    EditPosHead = Edit(page);
    EditFioAccGen = Edit(page);
    EditFioCashier = Edit(page);
    EditKindActiv = Edit(page);
    EditTypeOwn = Edit(page);
    EditPhone = Edit(page);
    EditFioPassport = Edit(page);
    ComboTypeOrg = Choices(page, {QStringLiteral("УО - управляющая организация"),
                                  QStringLiteral("РСО - ресурсоснабжающая организация"),
                                  QStringLiteral("ОМС - орган местного самоуправления.")});
    CheckAskExit = new QCheckBox(Lang("AskExitProgram"), page);
    ComboStartTable = new QComboBox(page);
    auto* f = Form(page);
    f->addRow(QStringLiteral("Расчетный месяц"), EditWorkMonth);
    f->addRow(Lang("Name"), EditName);
    f->addRow(QStringLiteral("ФИО руководителя"), EditFioHead);
    f->addRow(QStringLiteral("Должность руководителя"), EditPosHead);
    f->addRow(QStringLiteral("ФИО главного бухгалтера"), EditFioAccGen);
    f->addRow(QStringLiteral("ФИО кассира"), EditFioCashier);
    f->addRow(QStringLiteral("Вид деятельности"), EditKindActiv);
    f->addRow(QStringLiteral("Форма собственности"), EditTypeOwn);
    f->addRow(QStringLiteral("Телефоны"), EditPhone);
    f->addRow(QStringLiteral("ФИО паспортиста"), EditFioPassport);
    f->addRow(QStringLiteral("Тип организации"), ComboTypeOrg);
    f->addRow(Lang("StartTable"), ComboStartTable);
    f->addRow(QString(), CheckAskExit);
}

void TFormSet::BuildAddressPage() {
    QWidget* page = Page(PageControl, Lang("Address"));
    EditZipCode = Edit(page);
    EditCodeReg = Edit(page);
    DigitsOnly(EditCodeReg);
    EditRegion = Edit(page);
    EditDistrict = Edit(page);
    EditCity = Edit(page);
    EditStreet = Edit(page);
    EditHouse = Edit(page);
    EditHouseAlpha = Edit(page);
    EditFlat = Edit(page);
    ComboOlson = new QComboBox(page);
    EditAddres = Edit(page);
    EditOktmo = Edit(page);
    EditOktmo->setReadOnly(true);
    EditCodSubs = Edit(page);
    DigitsOnly(EditCodSubs);
    EditCodLgot = Edit(page);
    DigitsOnly(EditCodLgot);
    EditSberServ = Edit(page);
    DigitsOnly(EditSberServ);
    for (QLineEdit* e : {EditZipCode, EditCodeReg, EditHouse, EditHouseAlpha, EditFlat, EditCodSubs, EditCodLgot})
        e->setMaximumWidth(120);
    EditSberServ->setMaximumWidth(160);
    EditOktmo->setMaximumWidth(200);
    auto* f = Form(page);
    f->addRow(Lang("ZipCode"), EditZipCode);
    f->addRow(QStringLiteral("Код региона"), EditCodeReg);
    f->addRow(QStringLiteral("Республика, край,\nобласть"), EditRegion);
    f->addRow(Lang("District"), EditDistrict);
    f->addRow(QStringLiteral("Город,\nнаселенный пункт"), EditCity);
    f->addRow(Lang("Street"), EditStreet);
    auto* house = new QHBoxLayout;
    house->setSpacing(8);
    house->addWidget(EditHouse);
    house->addSpacing(10);
    house->addWidget(new QLabel(Lang("Building"), page));
    house->addWidget(EditHouseAlpha);
    house->addSpacing(10);
    house->addWidget(new QLabel(Lang("Office"), page));
    house->addWidget(EditFlat);
    house->addStretch(1);
    f->addRow(Lang("House"), house);
    f->addRow(QStringLiteral("Часовая зона по Olson"), ComboOlson);
    f->addRow(Lang("Address"), EditAddres);
    f->addRow(QStringLiteral("ОКТМО"), EditOktmo);
    f->addRow(QStringLiteral("Субсидии"), EditCodSubs);
    f->addRow(QStringLiteral("Льготы"), EditCodLgot);
    f->addRow(QStringLiteral("N услуги в системе \"Город\" Сбербанка"), EditSberServ);
}

void TFormSet::BuildViewPage() {
    QWidget* page = Page(PageControl, Lang("View"));
    const QStringList sizes = {QStringLiteral("16 x 16"), QStringLiteral("24 x 24")};
    ComboIcoMainPanel = Choices(page, sizes);
    ComboIcoPanel = Choices(page, sizes);
    ComboTabStyle = Choices(page, {QStringLiteral("Прямоугольный"), QStringLiteral("Наклон слева"),
                                   QStringLiteral("Наклон справа"), QStringLiteral("Наклон слева и справа"),
                                   QStringLiteral("Срезаный уголок справа"), QStringLiteral("Скругленные углы")});
    ComboTabPlace = Choices(page, {QStringLiteral("Нет"), QStringLiteral("Внизу"), QStringLiteral("Вверху"),
                                   QStringLiteral("Слева"), QStringLiteral("Справа")});
    ComboTabPlaceHV = Choices(page, {QStringLiteral("Горизонтально"), QStringLiteral("Вертикально")});
    SpinTabWidth = Spin(page, 0, 1000);
    SpinPanelHeight = Spin(page, 25, 55);
    CheckBoldTab = new QCheckBox(QStringLiteral("Выделять жирным"), page);
    CheckTabDragging = new QCheckBox(QStringLiteral("Разрешить перетаскивать окна"), page);
    CheckSoftCorners = new QCheckBox(QStringLiteral("Сглаживать острые углы"), page);
    ButtonSelectedColor = new QToolButton(page);
    CheckCloseButton = new QCheckBox(QStringLiteral("Кнопка закрыть окно"), page);
    ComboHintStyle = Choices(page, {QStringLiteral("Стандартная"), QStringLiteral("Элипсообразная")});
    ComboHintCorner = Choices(page, {QStringLiteral("Нет"), QStringLiteral("Внизу слева"), QStringLiteral("Внизу справа"),
                                     QStringLiteral("Вверху слева"), QStringLiteral("Вверху справа")});
    ButtonHintColor = new QToolButton(page);
    CheckWinMax = new QCheckBox(QStringLiteral("Разворачивать окно при запуске программы"), page);

    auto* icons = new QGroupBox(QStringLiteral("Иконки"), page);
    auto* fi = new QFormLayout(icons);
    fi->addRow(QStringLiteral("Иконки главная панель"), ComboIcoMainPanel);
    fi->addRow(QStringLiteral("Иконки панель"), ComboIcoPanel);

    auto* tabs = new QGroupBox(QStringLiteral("Панель окон"), page);
    auto* ft = new QFormLayout(tabs);
    ft->addRow(QStringLiteral("Панель окон"), ComboTabStyle);
    auto* place = new QHBoxLayout;
    place->addWidget(ComboTabPlace);
    place->addWidget(ComboTabPlaceHV);
    ft->addRow(QStringLiteral("Размещение"), place);
    auto* size = new QHBoxLayout;
    size->addWidget(SpinTabWidth);
    size->addWidget(new QLabel(QStringLiteral("Высота"), tabs));
    size->addWidget(SpinPanelHeight);
    size->addStretch(1);
    ft->addRow(QStringLiteral("Ширина закладки"), size);
    ft->addRow(QStringLiteral("Цвет активного окна"), ButtonSelectedColor);
    ft->addRow(CheckBoldTab);
    ft->addRow(CheckTabDragging);
    ft->addRow(CheckSoftCorners);
    ft->addRow(CheckCloseButton);

    auto* hints = new QGroupBox(QStringLiteral("Подсказка при наведении мышки"), page);
    auto* fh = new QFormLayout(hints);
    fh->addRow(QStringLiteral("Вид"), ComboHintStyle);
    fh->addRow(QStringLiteral("Уголок"), ComboHintCorner);
    fh->addRow(QStringLiteral("Цвет фона подсказки"), ButtonHintColor);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->addWidget(tabs, 0, 0, 2, 1);
    grid->addWidget(icons, 0, 1);
    grid->addWidget(hints, 1, 1);
    grid->addWidget(CheckWinMax, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    for (QToolButton* b : {ButtonSelectedColor, ButtonHintColor}) {
        b->setIconSize(QSize(44, 14));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

void TFormSet::BuildReportPage() {
    QWidget* page = Page(PageControl, Lang("Report"));
    auto* format = new QGroupBox(Lang("FormatForList"), page);
    RadioWord = new QRadioButton(QStringLiteral("Word"), format);
    RadioExcel = new QRadioButton(QStringLiteral("Excel"), format);
    LabelOfficePicture = new QLabel(format);
    auto* fl = new QHBoxLayout(format);
    auto* radios = new QVBoxLayout;
    radios->addWidget(RadioWord);
    radios->addWidget(RadioExcel);
    fl->addLayout(radios);
    fl->addWidget(LabelOfficePicture);
    fl->addStretch(1);
    CheckSkipEmpty = new QCheckBox(Lang("SkipEmptyRowsInReceipt"), page);

    auto* f3 = new QGroupBox(QStringLiteral("Расчетная ведомость (F3)"), page);
    SpinF3MonthPlat = Spin(f3, 0, 100);
    SpinF3MonthPu = Spin(f3, 0, 100);
    auto* g3 = new QGridLayout(f3);
    g3->addWidget(new QLabel(QStringLiteral("Количество месяцев:"), f3), 0, 0, 1, 2);
    g3->addWidget(new QLabel(QStringLiteral("Платежи"), f3), 1, 0);
    g3->addWidget(SpinF3MonthPlat, 1, 1);
    g3->addWidget(new QLabel(QStringLiteral("Приборы учета"), f3), 2, 0);
    g3->addWidget(SpinF3MonthPu, 2, 1);
    g3->setColumnStretch(2, 1);
    g3->setRowStretch(3, 1);

    auto* cf3 = new QGroupBox(QStringLiteral("Расчет за интервал (CTRL-F3)"), page);
    CheckPeniStart = new QCheckBox(QStringLiteral("Пени на начало месяца"), cf3);
    CheckPeniNac = new QCheckBox(QStringLiteral("Начислено пени"), cf3);
    CheckPeniPay = new QCheckBox(QStringLiteral("Оплаченно пени"), cf3);
    CheckCF3Result = new QCheckBox(QStringLiteral("Итоговая строка"), cf3);
    auto* v3 = new QVBoxLayout(cf3);
    v3->addWidget(new QLabel(QStringLiteral("Выводить:"), cf3));
    for (QCheckBox* c : {CheckPeniStart, CheckPeniNac, CheckPeniPay, CheckCF3Result}) v3->addWidget(c);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->addWidget(format, 0, 0);
    grid->addWidget(CheckSkipEmpty, 1, 0, 1, 2);
    grid->addWidget(f3, 2, 0);
    grid->addWidget(cf3, 2, 1);
    grid->setRowStretch(3, 1);
}

void TFormSet::BuildPaymentPage() {
    QWidget* page = Page(PageControl, Lang("Payment"));
    CheckTicket = new QCheckBox(QStringLiteral("Выдавать квиток операции при оформлении поступлений"), page);
    CheckPayInfo = new QCheckBox(QStringLiteral("Показывать расчет в разрезе услуг"), page);
    ComboPayWorkMode = Choices(page, {QStringLiteral("Расчет квартплаты (основной)"), QStringLiteral("Вынесенная касса")});
    SpinCashNumber = Spin(page, 0, 12);
    ComboTypeDate = Choices(page, {QStringLiteral("Всегда текущая дата"), QStringLiteral("В интервале расчетного месяца ")});
    EditReport = new QLineEdit(page);
    EditReport->setReadOnly(true);
    ButtonReport = new QToolButton(page);
    ButtonReport->setText(QStringLiteral("..."));
    auto* report = new QHBoxLayout;
    report->addWidget(EditReport, 1);
    report->addWidget(ButtonReport);
    auto* f = Form(page);
    f->addRow(CheckTicket);
    f->addRow(CheckPayInfo);
    f->addRow(QStringLiteral("Режим работы"), ComboPayWorkMode);
    f->addRow(QStringLiteral("№ Кассы"), SpinCashNumber);
    f->addRow(QStringLiteral("Дата платежа"), ComboTypeDate);
    f->addRow(QStringLiteral("Квиток операции"), report);
    SpinCashNumber->setMaximumWidth(80);
}

void TFormSet::BuildKkmPage() {
    QWidget* page = Page(PageControl, Lang("KKM"));
    CheckKkmOn = new QCheckBox(QStringLiteral("Оформление платежей через кассовый фискализатор"), page);
    RadioPortMode = new QRadioButton(QStringLiteral("Работа напрямую через порт"), page);
    RadioDriverMode = new QRadioButton(QStringLiteral("Через драйвер устройства"), page);

    GroupPort = new QGroupBox(QStringLiteral("Порт"), page);
    ComboPortType = Choices(GroupPort, {QStringLiteral("Меркурий 114"), QStringLiteral("Штрих ФР-К"),
                                        QStringLiteral("Принтер (нет ФР)")});
    SpinComPort = Spin(GroupPort, 1, 64);
    ComboBaud = Choices(GroupPort, {"2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"});
    SpinPortTimeout = Spin(GroupPort, 1, 64);
    auto* fp = new QFormLayout(GroupPort);
    fp->addRow(QStringLiteral("Тип ФР"), ComboPortType);
    fp->addRow(QStringLiteral("COM порт"), SpinComPort);
    fp->addRow(QStringLiteral("скорость бод"), ComboBaud);
    fp->addRow(QStringLiteral("Время ожидания, сек"), SpinPortTimeout);
    GroupPort->setVisible(false);  // the direct port mode is not offered

    GroupDriver = new QGroupBox(QStringLiteral("Драйвер устройства"), page);
    ComboProducer = Choices(GroupDriver, {QStringLiteral("АТОЛ"), QStringLiteral("Штрих-М"), QStringLiteral("Тестовый режим")});
    EditDriver = new QLineEdit(GroupDriver);
    EditDevice = new QLineEdit(GroupDriver);
    EditDevice->setReadOnly(true);
    EditDeviceDateTime = new QLineEdit(GroupDriver);
    EditDeviceDateTime->setReadOnly(true);
    SpinTax1 = Spin(GroupDriver, 0, 4);
    CheckWriteOper = new QCheckBox(QStringLiteral("Дублировать операции в текстовый файл ГГГГ-ММ-ДД.txt"), GroupDriver);
    ButtonDriver = new QPushButton(QStringLiteral("Драйвер"), GroupDriver);
    ButtonStatus = new QPushButton(QStringLiteral("Запрос состояния ФР"), GroupDriver);
    auto* fd = new QFormLayout(GroupDriver);
    fd->addRow(QStringLiteral("Производитель"), ComboProducer);
    auto* driver = new QHBoxLayout;
    driver->addWidget(EditDriver, 1);
    driver->addWidget(ButtonDriver);
    fd->addRow(QStringLiteral("Драйвер"), driver);
    fd->addRow(QStringLiteral("Устройство"), EditDevice);
    fd->addRow(QStringLiteral("Дата и время"), EditDeviceDateTime);
    fd->addRow(QStringLiteral("1-я налоговая группа"), SpinTax1);
    fd->addRow(CheckWriteOper);
    fd->addRow(QString(), ButtonStatus);
    SpinTax1->setMaximumWidth(80);

    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 12, 14, 12);
    v->addWidget(CheckKkmOn);
    v->addWidget(RadioPortMode);
    v->addWidget(RadioDriverMode);
    v->addWidget(GroupPort);
    v->addWidget(GroupDriver);
    v->addStretch(1);
    // The window always works through the device driver.
    RadioPortMode->setEnabled(false);
}

void TFormSet::BuildPenaltyPage() {
    QWidget* page = Page(PageControl, Lang("Penalty"));
    SpinMonPeni = Spin(page, 0, 12);
    SpinDayPeni = Spin(page, 0, 100);
    RichPenalty = new QTextBrowser(page);
    RichPenalty->setReadOnly(true);
    RichPenalty->document()->setDocumentMargin(15);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Количество месяцев"), page));
    row->addWidget(SpinMonPeni);
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("Количество дней"), page));
    row->addWidget(SpinDayPeni);
    row->addStretch(1);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 12, 14, 12);
    v->addLayout(row);
    v->addWidget(RichPenalty, 1);
}

// ------------------------------------------------------------------------------------------------ change marks

void TFormSet::MarkChanged(const QString& alias) {
    if (loaded_) changed_.insert(alias);
}

void TFormSet::ConnectChangeMarks() {
    const std::pair<QLineEdit*, const char*> edits[] = {
        {EditName, "name"},         {EditFioHead, "fio_head"},     {EditPosHead, "pos_head"},
        {EditFioAccGen, "fio_accgen"}, {EditFioCashier, "fio_cashier"}, {EditKindActiv, "kind_activ"},
        {EditTypeOwn, "type_own"},  {EditPhone, "phone"},          {EditFioPassport, "fio_passport"},
        {EditAddres, "addres"},
    };
    for (const auto& [edit, alias] : edits) {
        const QString a = QString::fromLatin1(alias);
        connect(edit, &QLineEdit::textChanged, this, [this, a] { MarkChanged(a); });
    }
    const std::pair<QSpinBox*, const char*> spins[] = {{SpinF3MonthPlat, "f3_monthplat"}, {SpinF3MonthPu, "f3_monthpu"}};
    for (const auto& [spin, alias] : spins) {
        const QString a = QString::fromLatin1(alias);
        connect(spin, &QSpinBox::valueChanged, this, [this, a] { MarkChanged(a); });
    }
    const std::pair<QCheckBox*, const char*> checks[] = {{CheckPeniStart, "cf3_penistart"},
                                                         {CheckPeniNac, "cf3_peninac"},
                                                         {CheckPeniPay, "cf3_penipay"},
                                                         {CheckCF3Result, "cf3_result"}};
    for (const auto& [check, alias] : checks) {
        const QString a = QString::fromLatin1(alias);
        connect(check, &QCheckBox::toggled, this, [this, a] { MarkChanged(a); });
    }
}

// ------------------------------------------------------------------------------------------------ live preview

void TFormSet::ConnectPreview() {
    connect(ComboTabStyle, &QComboBox::currentIndexChanged, this, [this](int style) {
        if (loaded_) form_.SetTabStyle(style);
    });
    connect(ComboTabPlace, &QComboBox::currentIndexChanged, this, [this](int choice) { TabPlaceChosen(choice); });
    connect(ComboTabPlaceHV, &QComboBox::currentIndexChanged, this, [this] { ApplyTabShow(false); });
    connect(SpinTabWidth, &QSpinBox::valueChanged, this, [this] { ApplyTabShow(false); });
    connect(SpinPanelHeight, &QSpinBox::valueChanged, this, [this] { ApplyTabShow(true); });
    connect(ButtonSelectedColor, &QToolButton::clicked, this, [this] { PickColor(ButtonSelectedColor, selectedColor_, true); });
    connect(ButtonHintColor, &QToolButton::clicked, this, [this] { PickColor(ButtonHintColor, hintColor_, false); });
    connect(ComboHintStyle, &QComboBox::currentIndexChanged, this, [this] { UpdateHintCorner(); });
    connect(RadioWord, &QRadioButton::toggled, this, [this] { UpdateOfficePicture(); });
    connect(CheckKkmOn, &QCheckBox::clicked, this, [this](bool on) { KkmOnClicked(on); });
    connect(ComboProducer, &QComboBox::currentIndexChanged, this, [this](int producer) {
        if (loaded_) ProducerChosen(producer);
    });
    connect(ComboPayWorkMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        SpinCashNumber->setEnabled(mode == 1);
        if (mode != 1) SpinCashNumber->setValue(0);
    });
    connect(ButtonDriver, &QPushButton::clicked, this,
            [this] { RunDriverCommand(QLatin1String(winname::kKkmDriverProperties)); });
    connect(ButtonStatus, &QPushButton::clicked, this,
            [this] { RunDriverCommand(QLatin1String(winname::kKkmStatus)); });
    connect(ButtonReport, &QToolButton::clicked, this, [this] {
        QVariantMap args{{QStringLiteral("Kind"), QStringLiteral("reports")},
                         {QStringLiteral("Locate"), BlockText(kPayReport)},
                         {QStringLiteral("Caller"), objectName()},
                         {QStringLiteral("Target"), QVariant::fromValue<QObject*>(EditReport)}};
        Windows().Open(QLatin1String(winname::kAdminBrowser), args);
    });
}

void TFormSet::UpdatePlaceControls(int choice) {
    const bool side = choice == 3 || choice == 4;
    ComboTabPlaceHV->setEnabled(side);
    // Slanted tabs only on a horizontal strip.
    for (int style = 1; style <= 3; ++style) EnableChoice(ComboTabStyle, style, !side);
}

void TFormSet::TabPlaceChosen(int choice) {
    UpdatePlaceControls(choice);
    if (!loaded_) return;
    // A strip at the side takes square tabs.
    if (choice == 3 || choice == 4) ComboTabStyle->setCurrentIndex(0);
    form_.SetTabStyle(ComboTabStyle->currentIndex());
    form_.SetTabShow(TabPlaceCodeOf(choice, storedTabPlace_), false, 0, 0);
}

void TFormSet::ApplyTabShow(bool withHeight) {
    if (!loaded_) return;
    const int place = TabPlaceCodeOf(ComboTabPlace->currentIndex(), storedTabPlace_);
    form_.SetTabShow(place, ComboTabPlaceHV->currentIndex() == 1, withHeight ? SpinPanelHeight->value() : 0,
                     SpinTabWidth->value());
}

namespace {
// The colour a stored value shows: system colours are written with the high byte 0xFF as well as 0x80.
QColor DisplayColor(int stored, const QPalette& palette) {
    if ((static_cast<unsigned>(stored) & 0xFF000000u) == 0xFF000000u)
        stored = static_cast<int>(0x80000000u | (static_cast<unsigned>(stored) & 0xFFu));
    return TColorToDisplayColor(stored, palette);
}
}  // namespace

void TFormSet::ShowColor(QToolButton* button, int stored) {
    QPixmap swatch(44, 14);
    swatch.fill(DisplayColor(stored, palette()));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    button->setIcon(QIcon(swatch));
}

void TFormSet::PickColor(QToolButton* button, int& stored, bool preview) {
    const QColor current = DisplayColor(stored, palette());
    const QColor chosen = ChooseColor ? ChooseColor(current) : QColorDialog::getColor(current, this);
    if (!chosen.isValid()) return;
    stored = QColorToTColor(chosen);
    ShowColor(button, stored);
    if (preview && loaded_) {
        form_.SelectedColor = chosen;
        form_.SetTabStyle(ComboTabStyle->currentIndex());
    }
}

void TFormSet::UpdateHintCorner() {
    const bool ellipse = ComboHintStyle->currentIndex() == 1;
    ComboHintCorner->setEnabled(ellipse);
    if (!ellipse) ComboHintCorner->setCurrentIndex(0);
}

void TFormSet::UpdateOfficePicture() { LabelOfficePicture->setPixmap(OfficePicture(RadioExcel->isChecked())); }

void TFormSet::KkmOnClicked(bool on) {
    GroupPort->setEnabled(on);
    GroupDriver->setEnabled(on);
    RadioDriverMode->setChecked(true);
    RadioPortMode->setEnabled(false);
}

void TFormSet::ProducerChosen(int producer) {
    EditDriver->clear();
    EditDevice->clear();
    EditDeviceDateTime->clear();
    EditDriver->setText(ProducerDriver(producer));
    // The register type takes the choice at once, so that the driver buttons speak to the chosen register.
    Block().insert(kKkmType, producer);
    const bool device = producer == 0 || producer == 1;
    EditDriver->setEnabled(device);
    ButtonDriver->setEnabled(device);
    ButtonStatus->setEnabled(device);
    if (producer == 2) {
        if (Windows().Has(QLatin1String(winname::kKkmTestModeInfo)))
            Windows().Open(QLatin1String(winname::kKkmTestModeInfo),
                           {{QStringLiteral("type"), producer}, {QStringLiteral("target"), QVariant::fromValue<QObject*>(this)}});
        EditDeviceDateTime->setText(tdt::ToSqlDateTime(tdt::Now()));
    }
}

void TFormSet::ShowDeviceStatus(const QString& device, const QString& dateTime) {
    EditDevice->setText(device);
    if (!dateTime.isEmpty()) EditDeviceDateTime->setText(dateTime);
}

void TFormSet::SetDriverButtonsEnabled(bool on) {
    for (QPushButton* b : {BitBtnOk, BitBtnHelp, BitBtnCancel, ButtonDriver, ButtonStatus}) b->setEnabled(on);
}

void TFormSet::RunDriverCommand(const QString& name) {
    SetDriverButtonsEnabled(false);
    Windows().Open(name, {{QStringLiteral("driver"), EditDriver->text()},
                          {QStringLiteral("type"), ComboProducer->currentIndex()},
                          {QStringLiteral("target"), QVariant::fromValue<QObject*>(this)}});
    SetDriverButtonsEnabled(true);
}

// ------------------------------------------------------------------------------------------------ loading

void TFormSet::Execute(int page) {
    loaded_ = false;
    changed_.clear();
    EditDevice->clear();
    EditDeviceDateTime->clear();
    LoadSettingsBlock();
    LoadSetupRow();
    RichPenalty->setHtml(PenaltyHtml());
    UpdateHintCorner();
    PageControl->setCurrentIndex(std::clamp(page, 0, PageControl->count() - 1));
    loaded_ = true;
    ShowInMain();
}

void TFormSet::LoadSettingsBlock() {
    // View
    ComboIcoMainPanel->setCurrentIndex(IconChoiceOf(BlockInt(kIcoMainPanel, 16)));
    ComboIcoPanel->setCurrentIndex(IconChoiceOf(BlockInt(kIcoPanel, 16)));
    ComboTabStyle->setCurrentIndex(std::clamp(BlockInt(kTabStyle, 0), 0, 5));
    storedTabPlace_ = BlockInt(kTabPlace, 0);
    const int placeChoice = TabPlaceChoiceOf(storedTabPlace_);
    ComboTabPlace->setCurrentIndex(placeChoice);
    UpdatePlaceControls(placeChoice);
    ComboTabPlaceHV->setCurrentIndex(BlockInt(kTabPlaceHV, 0) == 1 ? 1 : 0);
    SpinTabWidth->setMaximum(std::max(150, TabWidthMaximum(form_.ScreenWidth ? form_.ScreenWidth() : 1920)));
    SpinTabWidth->setValue(TabWidthShown(BlockInt(kTabWidth, 150)));
    SpinPanelHeight->setValue(BlockInt(kPanelHeight, 27));
    CheckBoldTab->setChecked(BlockBool(kBoldTab, true));
    CheckTabDragging->setChecked(BlockBool(kTabDragging, false));
    CheckSoftCorners->setChecked(BlockBool(kSoftCorners, false));
    selectedColor_ = BlockInt(kSelectedColor, kDefaultSelectedColor);
    ShowColor(ButtonSelectedColor, selectedColor_);
    CheckCloseButton->setChecked(BlockBool(kCloseButton, true));
    ComboHintStyle->setCurrentIndex(BlockInt(kHintStyle, 1) == 1 ? 1 : 0);
    storedHintCorner_ = BlockInt(kHintCorner, 4);
    ComboHintCorner->setCurrentIndex(HintCornerChoiceOf(storedHintCorner_));
    hintColor_ = BlockInt(kHintColor, kInfoBackgroundColor);
    if (hintColor_ == 0) hintColor_ = kInfoBackgroundColor;
    ShowColor(ButtonHintColor, hintColor_);
    CheckWinMax->setChecked(BlockBool(kWinMax, false));
    // Report
    const bool excel = BlockBool(kExcelDefault, false);
    RadioExcel->setChecked(excel);
    RadioWord->setChecked(!excel);
    UpdateOfficePicture();
    CheckSkipEmpty->setChecked(BlockBool(kSkipEmpty, true));
    // Payment
    CheckTicket->setChecked(BlockInt(kPayTicket, 0) == 1);
    CheckPayInfo->setChecked(BlockInt(kPayInfo, 0) == 1);
    const int mode = PayWorkModeChoiceOf(BlockInt(kPayWorkMode, 0));
    ComboPayWorkMode->setCurrentIndex(mode);
    SpinCashNumber->setEnabled(mode == 1);
    SpinCashNumber->setValue(BlockInt(kPayCashNumber, 0));
    ComboTypeDate->setCurrentIndex(std::clamp(BlockInt(kPayTypeDate, 0), 0, 1));
    reportId_.clear();
    EditReport->clear();
    const QString report = BlockText(kPayReport);
    if (!report.isEmpty()) {
        try {
            EditReport->setText(dm_.FindReport(QStringLiteral("alias"), report, QStringLiteral("name")));
            reportId_ = dm_.FindReport(QStringLiteral("alias"), report, QStringLiteral("id"));
        } catch (const sql::Error& e) {
            ShowError(nullptr, e.Message(), true);
        }
    }
    EditReport->setProperty("id", reportId_);
    // KKM: the driver mode is always chosen; the port group shows the port settings and follows the switch.
    const bool kkmOn = BlockInt(kKkmOn, 0) == 1;
    CheckKkmOn->setChecked(kkmOn);
    RadioDriverMode->setChecked(true);
    RadioPortMode->setEnabled(false);
    keptKkmType_ = BlockInt(kKkmType, 0);
    ComboPortType->setCurrentIndex(std::clamp(keptKkmType_, 0, 2));
    SpinComPort->setValue(BlockInt(kKkmComPort, 1));
    ComboBaud->setCurrentText(QString::number(BlockInt(kKkmBaud, 115200)));
    SpinPortTimeout->setValue(BlockInt(kKkmTimeout, 5));
    GroupPort->setEnabled(kkmOn);
    const int producer = std::clamp(keptKkmType_, 0, 2);
    ComboProducer->setCurrentIndex(producer);
    ProducerChosen(producer);
    SpinTax1->setValue(BlockInt(kKkmTax1, 0));
    CheckWriteOper->setChecked(BlockBool(kKkmWriteOper, true));
}

bool TFormSet::LoadSetupRow() {
    ComboOlson->clear();
    ComboStartTable->clear();
    hiddenColumns_.clear();
    try {
        auto olson = dm_.OpenRead({QStringLiteral("select * from `listings`"),
                                   QStringLiteral("WHERE lower(`alias`)=\"olson\""), QStringLiteral("order by `code`")});
        for (olson->First(); !olson->Eof(); olson->Next())
            ComboOlson->addItem(olson->AsString("name"), olson->AsString("code"));

        auto row = dm_.OpenRead({QStringLiteral("select * from `setup` where `id`=1")});
        auto text = [&](const char* column) { return row->IsEmpty() ? QString() : row->AsString(column); };
        auto number = [&](const char* column) { return row->IsEmpty() ? 0 : static_cast<int>(row->AsInteger(column)); };
        const double dateCalc = row->IsEmpty() ? 0 : row->AsDateTime("date_calc");
        EditWorkMonth->setText(FormatDateStyle(7, dateCalc));
        form_.WorkDate = dateCalc;
        EditName->setText(text("name"));
        form_.OrganisationName = EditName->text();
        EditFioHead->setText(text("fio_head"));
        EditPosHead->setText(text("pos_head"));
        EditFioAccGen->setText(text("fio_accgen"));
        EditFioCashier->setText(text("fio_cashier"));
        EditKindActiv->setText(text("kind_activ"));
        EditTypeOwn->setText(text("type_own"));
        EditPhone->setText(text("phone"));
        EditFioPassport->setText(text("fio_passport"));
        ComboTypeOrg->setCurrentIndex(TDMform::GetTypeOrg(text("type_org")));
        EditZipCode->setText(text("zipcode"));
        EditCodeReg->setText(text("codereg"));
        EditRegion->setText(text("region"));
        EditDistrict->setText(text("district"));
        EditCity->setText(text("city"));
        EditStreet->setText(text("street"));
        EditHouse->setText(text("house"));
        EditHouseAlpha->setText(text("house_alpha"));
        EditFlat->setText(text("flat"));
        storedOlson_ = text("olson");
        ComboOlson->setCurrentIndex(ComboOlson->findData(storedOlson_));
        EditAddres->setText(text("addres"));
        EditOktmo->setText(text("oktmo"));
        EditCodSubs->setText(text("CodSubs"));
        EditCodLgot->setText(text("CodLgot"));
        EditSberServ->setText(text("SberServ"));
        SpinF3MonthPlat->setValue(number("f3_monthplat"));
        SpinF3MonthPu->setValue(number("f3_monthpu"));
        CheckPeniStart->setChecked(IsYes(text("Flag_PeniStart")));
        CheckPeniNac->setChecked(IsYes(text("Flag_PeniNac")));
        CheckPeniPay->setChecked(IsYes(text("Flag_PeniPay")));
        CheckCF3Result->setChecked(IsYes(text("CF3_Result")));
        SpinMonPeni->setValue(number("monpeni"));
        SpinDayPeni->setValue(number("daypeni"));
        for (const QString& column : SetupInlinedColumns())
            if (column != QLatin1String("monpeni") && column != QLatin1String("daypeni"))
                hiddenColumns_.insert(column, number(column.toLatin1().constData()));

        TComboValues tables;
        dm_.InitListFiles(tables, QString());
        for (qsizetype i = 0; i < tables.Items.size(); ++i) ComboStartTable->addItem(tables.Items[i], tables.Values[i]);
        ComboStartTable->setCurrentIndex(ComboStartTable->findData(BlockText(kStartTable).toLower()));
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        return false;
    }
    CheckAskExit->setChecked(BlockBool(kClosePgm, true));
    return true;
}

// ------------------------------------------------------------------------------------------------ OK and close

TSetupValues TFormSet::CollectSetupValues() const {
    TSetupValues v;
    auto& t = v.Texts;
    auto digits = [](const QLineEdit* e) { return e->text().trimmed().isEmpty() ? QStringLiteral("0") : e->text().trimmed(); };
    t["name"] = EditName->text();
    t["addres"] = EditAddres->text();
    t["zipcode"] = EditZipCode->text();
    t["codereg"] = EditCodeReg->text().trimmed();
    t["region"] = EditRegion->text();
    t["district"] = EditDistrict->text();
    t["city"] = EditCity->text();
    t["street"] = EditStreet->text();
    t["house"] = EditHouse->text();
    t["house_alpha"] = EditHouseAlpha->text();
    t["flat"] = EditFlat->text();
    // With no zone chosen (an empty list, or a stored code it does not hold) the stored code stays.
    t["olson"] = ComboOlson->currentIndex() >= 0 ? ComboOlson->currentData().toString() : storedOlson_;
    t["fio_head"] = EditFioHead->text();
    t["pos_head"] = EditPosHead->text();
    t["fio_accgen"] = EditFioAccGen->text();
    t["fio_cashier"] = EditFioCashier->text();
    t["fio_passport"] = EditFioPassport->text();
    t["kind_activ"] = EditKindActiv->text();
    t["type_own"] = EditTypeOwn->text();
    t["phone"] = EditPhone->text();
    t["type_org"] = TDMform::RetTypeOrg(ComboTypeOrg->currentIndex());
    t["codsubs"] = digits(EditCodSubs);
    t["codlgot"] = digits(EditCodLgot);
    t["sberserv"] = digits(EditSberServ);
    t["f3_monthplat"] = SpinF3MonthPlat->text();
    t["f3_monthpu"] = SpinF3MonthPu->text();
    t["Flag_PeniStart"] = Flag(CheckPeniStart->isChecked());
    t["Flag_PeniNac"] = Flag(CheckPeniNac->isChecked());
    t["Flag_PeniPay"] = Flag(CheckPeniPay->isChecked());
    t["CF3_Result"] = Flag(CheckCF3Result->isChecked());
    v.Numbers = hiddenColumns_;
    v.Numbers["monpeni"] = SpinMonPeni->value();
    v.Numbers["daypeni"] = SpinDayPeni->value();
    return v;
}

std::vector<std::pair<QString, QString>> TFormSet::ChangedConstants() const {
    const TSetupValues values = CollectSetupValues();
    std::vector<std::pair<QString, QString>> out;
    for (const TSetupConstant& c : SetupConstants()) {
        const QString alias = QString::fromLatin1(c.Alias);
        if (changed_.contains(alias)) out.emplace_back(alias, values.Texts.value(QString::fromLatin1(c.Column)));
    }
    return out;
}

void TFormSet::ShowRefusal(QWidget* field, const QString& refusal) {
    // The page of the field comes forward with the focus in it.
    for (int k = 0; k < PageControl->count(); ++k)
        if (PageControl->widget(k)->isAncestorOf(field)) PageControl->setCurrentIndex(k);
    field->setFocus();
    ShowError(field, refusal);
}

bool TFormSet::CapacityRefused() {
    const TSetupValues values = CollectSetupValues();
    QHash<QString, QString> types;
    try {
        types = ReadSetupColumnTypes(dm_);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
        return true;
    }
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"name", EditName},           {"fio_head", EditFioHead},       {"pos_head", EditPosHead},
        {"fio_accgen", EditFioAccGen}, {"fio_cashier", EditFioCashier}, {"kind_activ", EditKindActiv},
        {"type_own", EditTypeOwn},     {"phone", EditPhone},            {"fio_passport", EditFioPassport},
        {"zipcode", EditZipCode},      {"codereg", EditCodeReg},        {"region", EditRegion},
        {"district", EditDistrict},    {"city", EditCity},              {"street", EditStreet},
        {"house", EditHouse},          {"house_alpha", EditHouseAlpha}, {"flat", EditFlat},
        {"addres", EditAddres},        {"codsubs", EditCodSubs},        {"codlgot", EditCodLgot},
        {"sberserv", EditSberServ}};
    for (const auto& [column, edit] : fields) {
        const QString name = QLatin1String(column);
        // The field's words: its label in the page's form, else the column.
        QString caption = name;
        if (auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout()))
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(edit)))
                caption = label->text().simplified();
        const QString refusal = ColumnTypeRefusal(types.value(name), caption, values.Texts.value(name));
        if (!refusal.isEmpty()) {
            ShowRefusal(edit, refusal);
            return true;
        }
    }
    return false;
}

bool TFormSet::OkClick() {
    if (const QString refusal = OrgSettingsRefusal(CollectSetupValues()); !refusal.isEmpty()) {
        ShowRefusal(EditName, refusal);
        return false;
    }
    // A text or number its column cannot hold is refused by the field, never cut by the box or the server.
    if (CapacityRefused()) return false;
    if (!SaveOrgSettings(dm_, CollectSetupValues(), ChangedConstants(), tdt::ToSqlDateTime(tdt::Now()),
                         dm_.AuthorIdText.toInt()))
        return false;
    StoreSettingsBlock();
    // The workstation's settings (the register's among them) are written now, not only at a normal exit.
    SaveParms(form_, form_.UserId);
    AfterSave();
    CloseWindow();
    return true;
}

void TFormSet::StoreSettingsBlock() {
    QVariantMap& b = Block();
    b.insert(kClosePgm, CheckAskExit->isChecked());
    b.insert(kWinMax, CheckWinMax->isChecked());
    b.insert(kExcelDefault, RadioExcel->isChecked());
    b.insert(kSkipEmpty, CheckSkipEmpty->isChecked());
    if (ComboStartTable->currentIndex() >= 0) b.insert(kStartTable, ComboStartTable->currentData().toString());
    b.insert(kIcoMainPanel, IconSizeOf(ComboIcoMainPanel->currentIndex()));
    b.insert(kIcoPanel, IconSizeOf(ComboIcoPanel->currentIndex()));
    b.insert(kTabStyle, ComboTabStyle->currentIndex());
    b.insert(kTabPlace, TabPlaceCodeOf(ComboTabPlace->currentIndex(), storedTabPlace_));
    b.insert(kTabPlaceHV, ComboTabPlaceHV->currentIndex());
    b.insert(kTabWidth, SpinTabWidth->value());
    b.insert(kPanelHeight, SpinPanelHeight->value());
    b.insert(kBoldTab, CheckBoldTab->isChecked());
    b.insert(kTabDragging, CheckTabDragging->isChecked());
    b.insert(kSoftCorners, CheckSoftCorners->isChecked());
    b.insert(kSelectedColor, selectedColor_);
    b.insert(kCloseButton, CheckCloseButton->isChecked());
    b.insert(kHintStyle, ComboHintStyle->currentIndex());
    b.insert(kHintCorner, HintCornerCodeOf(ComboHintCorner->currentIndex(), storedHintCorner_));
    b.insert(kHintColor, hintColor_);
    b.insert(kPayTicket, CheckTicket->isChecked() ? 1 : 0);
    // The report is kept by its id: the alias stored is that of the report with the id.
    const QString id = EditReport->property("id").toString();
    if (!id.isEmpty() && id != reportId_) {
        try {
            b.insert(kPayReport, dm_.FindReport(QStringLiteral("id"), id, QStringLiteral("alias")));
        } catch (const sql::Error& e) {
            ShowError(nullptr, e.Message(), true);
        }
    }
    b.insert(kKkmOn, CheckKkmOn->isChecked() ? 1 : 0);
    b.insert(kKkmType, ComboProducer->currentIndex());
    keptKkmType_ = ComboProducer->currentIndex();
    if (CheckKkmOn->isEnabled() && RadioDriverMode->isChecked()) {
        b.insert(kKkmModeDriver, 1);
        b.insert(kKkmDriver, EditDriver->text());
        b.insert(kKkmWriteOper, CheckWriteOper->isChecked());
        b.insert(kKkmTax1, SpinTax1->value());
    }
    b.insert(kPayInfo, CheckPayInfo->isChecked() ? 1 : 0);
    b.insert(kPayTypeDate, ComboTypeDate->currentIndex());
    b.insert(kPayWorkMode, ComboPayWorkMode->currentIndex());
    b.insert(kPayCashNumber, CashNumberToStore(ComboPayWorkMode->currentIndex(), SpinCashNumber->value()));
}

void TFormSet::AfterSave() {
    form_.OrganisationName = EditName->text();
    try {
        auto row = dm_.OpenRead({QStringLiteral("select * from `setup` where `id`=1")});
        if (!row->IsEmpty()) {
            QVariantMap& b = Block();
            b.insert(QStringLiteral("setup.addres"), row->AsString("addres"));
            b.insert(QStringLiteral("setup.email"), row->AsString("email"));
            b.insert(QStringLiteral("setup.type_org"), row->AsString("type_org"));
            b.insert(QStringLiteral("setup.olson"), static_cast<int>(row->AsInteger("Olson")));
            b.insert(QStringLiteral("setup.oktmo"), row->AsString("oktmo"));
        }
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
    }
    form_.DefineStatus();
}

void TFormSet::RestoreOnClose() { Block().insert(kKkmType, keptKkmType_); }

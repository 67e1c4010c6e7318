/*
 * Lets the user create or edit one service on a set of tabbed pages and writes it through the
 * service editor model. Execute loads the pick lists, clears the fields, fills them from the row
 * when editing and then runs the state handlers by hand, because setting a box from code does not
 * count as a click. While the user works, those handlers only enable, disable or tick neighbouring
 * fields; nothing is written before SaveClick. Saving checks the code, gathers a fresh record from
 * the fields, checks its texts, writes it, and then refreshes the charges and, for a newly charged
 * service, the registers. The two id lists live in models owned by the window, and the companion
 * codes of both kinds are remembered apart from the one spin box that shows them.
 */
#include "billing/service_editor_window.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/registers.h"
#include "script/charges.h"
#include "shell/field_access.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/script_highlighter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each caption names the opposite kind: the first is shown while a main service is chosen, the
// second while a common-area service is.
const QString kMopLabel = QStringLiteral("--> код услуги МОП");
const QString kMainLabel = QStringLiteral("-> код основной услуги");

QCheckBox* Box(const QString& caption, QWidget* parent) { return new QCheckBox(caption, parent); }

// The widgets arrive as children of the page and are moved into the group, in the order given; the
// stretch keeps them together at the top when the group grows.
QGroupBox* Group(const QString& title, const std::vector<QWidget*>& widgets, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    auto* v = new QVBoxLayout(g);
    for (QWidget* w : widgets) {
        w->setParent(g);
        v->addWidget(w);
    }
    v->addStretch(1);
    return g;
}

// Checks the button of an id in the group, or none for an id it does not hold.
void CheckButton(QButtonGroup* group, int id) {
    // setChecked does not raise idClicked, so the handlers tied to the group do not run and the
    // caller has to refresh the dependent fields itself.
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // for the moment. Clear uses this with -1 to leave the division without a choice.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

// A code of at most 12 digits.
void TwelveDigits(QLineEdit* e) {
    // The pattern also accepts an empty text, so the code may be left out. The validator belongs
    // to the field and is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}")), e));
    e->setMaxLength(12);
}

// The stored text of a list: the ids of its checked entries.
QString TextOfList(const TCheckListModel& list) {
    // The two vectors are filled side by side because ListOfChecked pairs them by index. An
    // unchecked entry is left out of the stored text, so it is gone from the list when the service
    // is opened again.
    std::vector<int> ids;
    std::vector<bool> checked;
    for (const TCheckEntry& e : list.Entries()) {
        ids.push_back(e.Id);
        checked.push_back(e.Checked);
    }
    return ListOfChecked(ids, checked);
}

}  // namespace

TFormServEdit::TFormServEdit(TDbSession& db, TRegisters& registers, TChargeCalculator* const& charges, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormServEdit"), QStringLiteral("mvqservedit.htm"), parent), dm_(db),
      registers_(registers), charges_(charges) {
    SpinCode = new QSpinBox(this);
    SpinCode->setObjectName(QStringLiteral("SpinCode"));
    // The range is wider than the codes allowed, so that 150, for example, can be typed and is
    // answered by the message of ServiceCodeError and not silently held at a maximum.
    SpinCode->setRange(0, 99999);
    SpinCode->setMinimumWidth(80);
    // The names' lengths, and the register numbers', are checked at the save (ServiceTextsRefusal), so a paste is
    // never cut unseen.
    EditName = new QLineEdit(this);
    EditNameShort = new QLineEdit(this);
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("Код"), this), 0, 0);
    head->addWidget(SpinCode, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Название полное"), this), 1, 0);
    head->addWidget(EditName, 1, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("короткое"), this), 2, 0);
    head->addWidget(EditNameShort, 2, 1, 1, 2);
    head->setColumnStretch(3, 1);

    // The Build methods create the boxes, button groups and pickers that the connections below
    // refer to, so the pages have to be built first.
    Pages = new QTabWidget(this);
    Pages->addTab(BuildParameters(), QStringLiteral("Параметры"));
    Pages->addTab(BuildFormula(), QStringLiteral("Алгоритм"));
    Pages->addTab(BuildPayment(), QStringLiteral("Оплата"));
    Pages->addTab(BuildMeters(), QStringLiteral("Приборы учета"));
    Pages->addTab(BuildKind(), QStringLiteral("Вид"));
    Pages->addTab(BuildBanks(), QStringLiteral("Банки"));
    Pages->addTab(BuildGis(), QStringLiteral("ГИС ЖКХ"));

    ButtonSave = new QPushButton(QStringLiteral("Записать"), this);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    SetDefaultButton(ButtonSave);

    connect(ButtonSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // The boxes are tied by clicked and not by toggled, so the setChecked calls in Fill and Clear
    // start no handler. Whoever sets boxes from code must call the handlers afterwards, as Execute
    // does.
    connect(CheckEval, &QCheckBox::clicked, this, [this] { EvalClicked(); });
    connect(CheckNac, &QCheckBox::clicked, this, [this] { ChargedClicked(); });
    connect(CheckSsb, &QCheckBox::clicked, this, [this] { ChargedClicked(); });
    connect(CheckPu, &QCheckBox::clicked, this, [this] { MetersClicked(); });
    connect(Division, &QButtonGroup::idClicked, this, [this] { DivisionClicked(); });
    connect(CheckSum, &QCheckBox::clicked, this, [this] { SeparateSumClicked(); });
    // The paid box takes its neighbours along on a click as on its context menu.
    connect(CheckPay, &QCheckBox::clicked, this, [this] { PaidStates(); });
    // Without this policy the box would not emit customContextMenuRequested, and the connection
    // below would never fire.
    CheckPay->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CheckPay, &QCheckBox::customContextMenuRequested, this, [this] { PaidStates(); });
    connect(CheckPen, &QCheckBox::clicked, this, [this] { PenaltyClicked(); });
    connect(CheckAll, &QCheckBox::clicked, this, [this] { BalanceClicked(); });
    connect(CheckSber, &QCheckBox::clicked, this, [this] { SpinCodSber->setEnabled(CheckSber->isChecked()); });
    connect(Kind, &QButtonGroup::idClicked, this, [this] { KindClicked(); });
    // A typed code is kept under the kind chosen at that moment, so switching the kind and back
    // brings each code up again.
    connect(SpinRelated, &QSpinBox::valueChanged, this, [this](int value) {
        if (Kind->checkedId() == 1) storedMain_ = value;
        else storedMop_ = value;
    });
    connect(GisKind, &QButtonGroup::idClicked, this, [this] { GisKindChanged(); });
    connect(ComboPayPicker, &QComboBox::activated, this, [this] { PickerChanged(true); });
    connect(ComboMeterPicker, &QComboBox::activated, this, [this] { PickerChanged(false); });
    connect(ButtonPayAdd, &QToolButton::clicked, this, [this] { AddPicked(true); });
    connect(ButtonMeterAdd, &QToolButton::clicked, this, [this] { AddPicked(false); });
}

TFormServEdit::~TFormServEdit() = default;

// The page is made without a parent; Pages->addTab takes it over in the constructor. The same
// holds for the other pages.
QWidget* TFormServEdit::BuildParameters() {
    auto* page = new QWidget;
    CheckAll = Box(QStringLiteral("Включать в общее сальдо"), page);
    CheckSsb = Box(QStringLiteral("Отдельное начальное сальдо"), page);
    CheckNac = Box(QStringLiteral("Услуга начисляется"), page);
    CheckPay = Box(QStringLiteral("Услуга оплачивается "), page);
    CheckSum = Box(QStringLiteral("Оплачивается только отдельной суммой"), page);
    CheckOn = Box(QStringLiteral("Включать в разносимые услуги"), page);
    CheckKkm = Box(QStringLiteral("Оформлять через ККМ"), page);
    CheckPen = Box(QStringLiteral("Оплачивать пени"), page);
    CheckLg = Box(QStringLiteral("Включать в льготы"), page);
    CheckSubs = Box(QStringLiteral("Включать в субсидию"), page);
    CheckJil = Box(QStringLiteral("Жилищная услуга"), page);
    CheckKom = Box(QStringLiteral("Коммунальная услуга"), page);
    CheckTep = Box(QStringLiteral("Тепловая услуга"), page);
    auto* grid = new QGridLayout(page);
    grid->addWidget(Group(QStringLiteral("Начисление"), {CheckAll, CheckSsb, CheckNac}, page), 0, 0);
    // The payment group is the tallest, so it spans two rows beside the charging group and the
    // subsidy group.
    grid->addWidget(Group(QStringLiteral("Оплата"), {CheckPay, CheckSum, CheckOn, CheckKkm, CheckPen}, page), 0, 1, 2, 1);
    grid->addWidget(Group(QStringLiteral("Субсидии, льготы"), {CheckLg, CheckSubs}, page), 1, 0);
    grid->addWidget(Group(QStringLiteral("Свойства"), {CheckJil, CheckKom, CheckTep}, page), 2, 0);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TFormServEdit::BuildFormula() {
    // The page is kept in a member because ChargedClicked finds its tab by the widget, whatever
    // position the tab has.
    PageFormula = new QWidget;
    CheckEval = Box(QStringLiteral("Расчитывать по формуле"), PageFormula);
    EditFormula = NewScriptEditor(PageFormula);
    EditFormula->setObjectName(QStringLiteral("EditFormula"));
    auto* v = new QVBoxLayout(PageFormula);
    v->addWidget(CheckEval);
    v->addWidget(EditFormula, 1);
    return PageFormula;
}

QWidget* TFormServEdit::BuildPayment() {
    auto* page = new QWidget;
    GroupDivision = new QGroupBox(QStringLiteral("Деление оплаты по услугам"), page);
    Division = new QButtonGroup(this);
    auto* dv = new QVBoxLayout(GroupDivision);
    const QStringList choices = {QStringLiteral("На все услуги"), QStringLiteral("На жилищные услуги"),
                                 QStringLiteral("На коммунальные услуги"), QStringLiteral("На тепловые услуги"),
                                 QStringLiteral("На перечисленные услуги")};
    // The position in the list becomes the button's id, and that id is what `vardel` stores.
    // Reordering the choices would change the meaning of stored services, and the tests for 4 rely
    // on the listed services being last.
    for (int i = 0; i < choices.size(); ++i) {
        auto* r = new QRadioButton(choices.at(i), GroupDivision);
        Division->addButton(r, i);
        dv->addWidget(r);
    }
    dv->addStretch(1);
    GroupPayList = new QGroupBox(QStringLiteral("На перечисленные услуги"), page);
    ComboPayPicker = new QComboBox(GroupPayList);
    ButtonPayAdd = new QToolButton(GroupPayList);
    ButtonPayAdd->setText(QStringLiteral("+"));
    ListPay = new QListView(GroupPayList);
    // The view only displays the model; filling, adding and saving work on payList_ itself.
    ListPay->setModel(&payList_);
    auto* pv = new QGridLayout(GroupPayList);
    pv->addWidget(ComboPayPicker, 0, 0);
    pv->addWidget(ButtonPayAdd, 0, 1);
    pv->addWidget(ListPay, 1, 0, 1, 2);
    auto* h = new QHBoxLayout(page);
    h->addWidget(GroupDivision);
    h->addWidget(GroupPayList, 1);
    return page;
}

QWidget* TFormServEdit::BuildMeters() {
    PageMeters = new QWidget;
    CheckPu = Box(QStringLiteral("Использовать показания приборов учета"), PageMeters);
    GroupMeterList = new QGroupBox(QStringLiteral("На перечисленные услуги"), PageMeters);
    ComboMeterPicker = new QComboBox(GroupMeterList);
    ButtonMeterAdd = new QToolButton(GroupMeterList);
    ButtonMeterAdd->setText(QStringLiteral("+"));
    ListRecalc = new QListView(GroupMeterList);
    ListRecalc->setModel(&recalcList_);
    auto* mv = new QGridLayout(GroupMeterList);
    mv->addWidget(ComboMeterPicker, 0, 0);
    mv->addWidget(ButtonMeterAdd, 0, 1);
    mv->addWidget(ListRecalc, 1, 0, 1, 2);
    LabelMeterNote = new QLabel(QStringLiteral("Услуги, у которых меняется тариф и которые начисляются заново при "
                                               "установке прибора учета."),
                                PageMeters);
    LabelMeterNote->setWordWrap(true);
    SpinPuYear = new QSpinBox(PageMeters);
    SpinPuYear->setRange(0, 99);
    SpinPuMonth = new QSpinBox(PageMeters);
    // Months end at 11 because twelve of them make a year, which goes into the field beside.
    SpinPuMonth->setRange(0, 11);
    auto* term = new QHBoxLayout;
    term->addWidget(new QLabel(QStringLiteral("Срок до поверки: лет"), PageMeters));
    term->addWidget(SpinPuYear);
    term->addWidget(new QLabel(QStringLiteral("месяцев"), PageMeters));
    term->addWidget(SpinPuMonth);
    term->addStretch(1);
    auto* v = new QVBoxLayout(PageMeters);
    v->addWidget(CheckPu);
    auto* h = new QHBoxLayout;
    h->addWidget(GroupMeterList, 1);
    h->addWidget(LabelMeterNote, 1, Qt::AlignTop);
    v->addLayout(h, 1);
    v->addLayout(term);
    return PageMeters;
}

QWidget* TFormServEdit::BuildKind() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Вид услуги"), page);
    Kind = new QButtonGroup(this);
    auto* main = new QRadioButton(QStringLiteral("Основной расчет"), group);
    auto* mop = new QRadioButton(QStringLiteral("Расчет мест общего пользования"), group);
    // The ids 0 and 1 are the values of `serv_type`, and the handlers compare checkedId() with 1
    // to recognise a common-area service.
    Kind->addButton(main, 0);
    Kind->addButton(mop, 1);
    LabelRelated = new QLabel(kMopLabel, group);
    SpinRelated = new QSpinBox(group);
    SpinRelated->setRange(0, 99999);
    auto* g = new QGridLayout(group);
    g->addWidget(main, 0, 0);
    g->addWidget(mop, 1, 0);
    g->addWidget(LabelRelated, 0, 1);
    g->addWidget(SpinRelated, 0, 2);
    g->setColumnStretch(3, 1);
    CheckSoi = Box(QStringLiteral("Содержание общего имущества"), page);
    auto* v = new QVBoxLayout(page);
    v->addWidget(group);
    v->addWidget(CheckSoi);
    v->addStretch(1);
    return page;
}

QWidget* TFormServEdit::BuildBanks() {
    auto* page = new QWidget;
    auto* sber = new QGroupBox(QStringLiteral("Система \"Город\" Сбербанка РФ"), page);
    CheckSber = Box(QStringLiteral("Подуслуга"), sber);
    SpinCodSber = new QSpinBox(sber);
    SpinCodSber->setRange(0, 999999999);
    auto* sg = new QFormLayout(sber);
    sg->addRow(CheckSber);
    sg->addRow(QStringLiteral("Код подуслуги"), SpinCodSber);
    EditCodNov = new QLineEdit(page);
    EditCodOookp = new QLineEdit(page);
    // These codes stay text: twelve digits do not fit a 32-bit integer, and leading zeros have to
    // survive.
    TwelveDigits(EditCodNov);
    TwelveDigits(EditCodOookp);
    auto* codes = new QFormLayout;
    codes->addRow(QStringLiteral("Новосибирский биллинг"), EditCodNov);
    codes->addRow(QStringLiteral("ООО \"Коммунальные платежи\""), EditCodOookp);
    auto* v = new QVBoxLayout(page);
    v->addWidget(sber);
    v->addLayout(codes);
    v->addStretch(1);
    return page;
}

QWidget* TFormServEdit::BuildGis() {
    auto* page = new QWidget;
    auto* kind = new QGroupBox(QStringLiteral("Вид услуги"), page);
    GisKind = new QButtonGroup(this);
    auto* ku = new QRadioButton(QStringLiteral("КУ (Коммунальные услуги)"), kind);
    auto* du = new QRadioButton(QStringLiteral("ДУ (Дополнительные услуги)"), kind);
    // The ids 0 and 1 go to the record's Gr1 unchanged; only 0 leaves the list of communal
    // services open for choice.
    GisKind->addButton(ku, 0);
    GisKind->addButton(du, 1);
    auto* kv = new QVBoxLayout(kind);
    kv->addWidget(ku);
    kv->addWidget(du);
    ComboGis = new QComboBox(page);
    EditSprGis = new QLineEdit(page);
    EditCodGis = new QLineEdit(page);
    CheckNogis = Box(QStringLiteral("Не выгружать в ГИС ЖКХ"), page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Коммунальные услуги"), ComboGis);
    form->addRow(QStringLiteral("Реестровый номер справочника"), EditSprGis);
    form->addRow(QStringLiteral("Реестровый номер позиции"), EditCodGis);
    form->addRow(CheckNogis);
    auto* v = new QVBoxLayout(page);
    v->addWidget(kind);
    v->addLayout(form);
    v->addStretch(1);
    return page;
}

// Must run before Fill, which picks the entry of ComboGis by its data and finds nothing in an
// empty list.
void TFormServEdit::LoadLookups() {
    ComboGis->clear();
    ComboPayPicker->clear();
    ComboMeterPicker->clear();
    const ModelResult<TServiceLookups> lookups = ReadServiceLookups(dm_);
    // A failed read is reported but does not stop the window: ValueOr then gives empty lists, and
    // the pickers stay empty.
    ShowResult(nullptr, lookups);
    for (const TChoice& kind : lookups.ValueOr().GisKinds) ComboGis->addItem(kind.Name, kind.Id);
    for (const TChoice& service : lookups.ValueOr().Charged) {
        ComboPayPicker->addItem(service.Name, service.Id);
        ComboMeterPicker->addItem(service.Name, service.Id);
    }
    // Adding the first item to an empty combo box selects it. Going back to -1 keeps an unchosen
    // kind from being saved as the first one and makes the user pick a service before adding it.
    ComboGis->setCurrentIndex(-1);
    ComboPayPicker->setCurrentIndex(-1);
    ComboMeterPicker->setCurrentIndex(-1);
}

void TFormServEdit::Clear() {
    SpinCode->setValue(0);
    EditName->clear();
    EditNameShort->clear();
    for (QCheckBox* b : {CheckAll, CheckSsb, CheckNac, CheckPay, CheckSum, CheckOn, CheckKkm, CheckPen, CheckLg, CheckSubs,
                         CheckJil, CheckKom, CheckTep, CheckEval, CheckPu, CheckSoi, CheckSber, CheckNogis})
        b->setChecked(false);
    CheckButton(Kind, 0);
    // A division is chosen only for services paid as a separate amount, so the empty form has no
    // button checked and the group is disabled; Fill and SeparateSumClicked enable it when it
    // applies.
    CheckButton(Division, -1);
    GroupDivision->setEnabled(false);
    SpinPuYear->setValue(0);
    SpinPuMonth->setValue(0);
    SpinCodSber->setValue(0);
    EditCodNov->clear();
    EditCodOookp->clear();
    CheckButton(GisKind, 0);
    ComboGis->setCurrentIndex(-1);
    EditSprGis->clear();
    EditCodGis->clear();
    EditFormula->clear();
    payList_.Clear();
    recalcList_.Clear();
    // SpinRelated is not reset here; KindClicked, called later in Execute, copies the remembered
    // code into it.
    storedMop_ = storedMain_ = 0;
}

void TFormServEdit::FillList(TCheckListModel& list, const QString& text) {
    QList<TCheckEntry> entries;
    // Only checked ids are ever stored, so each entry starts out checked. The text holds no names,
    // hence the lookup for each id.
    for (int id : IdsOfList(text)) entries << TCheckEntry{id, TLookups(dm_).NameUSLUGA(id, false), true};
    list.SetEntries(entries);
}

void TFormServEdit::Fill(const TServiceRecord& r) {
    SpinCode->setValue(r.Id);
    EditName->setText(r.Name);
    EditNameShort->setText(r.NameShort);
    const std::pair<QCheckBox*, bool> boxes[] = {
        {CheckAll, r.FlagAll}, {CheckSsb, r.FlagSsb}, {CheckNac, r.FlagNac}, {CheckPay, r.FlagPay},
        {CheckSum, r.FlagSum}, {CheckOn, r.FlagOn},   {CheckKkm, r.FlagKkm}, {CheckPen, r.FlagPen},
        {CheckLg, r.FlagLg},   {CheckSubs, r.FlagSubs}, {CheckJil, r.FlagJil}, {CheckKom, r.FlagKom},
        {CheckTep, r.FlagTep}, {CheckEval, r.FlagEval}, {CheckPu, r.FlagPu}, {CheckSoi, r.Soi},
        {CheckSber, r.ServSber}, {CheckNogis, r.Nogis}};
    for (const auto& [box, on] : boxes) box->setChecked(on);
    EditFormula->setPlainText(r.Formula);
    // A division applies only to a service that is paid separately and not charged. Such a row
    // with vardel -1 shows the first choice, 0; in the other case -1 leaves no button checked and
    // the group stays as Clear disabled it.
    if (r.FlagSum && !r.FlagNac) {
        GroupDivision->setEnabled(true);
        CheckButton(Division, std::max(0, r.Vardel));
    } else {
        CheckButton(Division, r.Vardel);
    }
    // Both codes are remembered here, and KindClicked shows the one that fits the kind once
    // Execute calls it.
    storedMop_ = r.ServMop;
    storedMain_ = r.ServMain;
    CheckButton(Kind, r.ServType == 1 ? 1 : 0);
    SpinPuYear->setValue(r.PuYear);
    SpinPuMonth->setValue(r.PuMonth);
    SpinCodSber->setValue(r.CodSber);
    EditCodNov->setText(r.CodNov);
    EditCodOookp->setText(r.CodOookp);
    CheckButton(GisKind, r.Gr1 == 1 ? 1 : 0);
    // findData returns -1 for a value the list does not have, which leaves the box without a
    // choice.
    ComboGis->setCurrentIndex(ComboGis->findData(r.Gr2));
    EditSprGis->setText(r.SprGisjkh);
    EditCodGis->setText(r.CodGisjkh);
    FillList(payList_, r.ListPay);
    FillList(recalcList_, r.ListRecalc);
}

void TFormServEdit::Execute(int id, editor::TRecordMode mode) {
    mode_ = mode;
    id_ = id;
    LoadLookups();
    Clear();
    TServiceRecord record;
    const ModelResult<bool> read = ReadServiceRecord(dm_, id, record);
    ShowResult(nullptr, read);
    const bool found = read.ValueOr(false);
    if (mode_ == editor::TRecordMode::Edit) {
        SpinCode->setReadOnly(true);
        if (found) Fill(record);
        // SaveClick compares this with the saved flag to see whether the service became charged in
        // this editing. It stays false when the row was not found.
        chargedAtOpening_ = found && record.FlagNac;
        setWindowTitle(QStringLiteral("Правка услуги \"%1\"").arg(record.Name));
    } else {
        SpinCode->setReadOnly(false);
        const ModelResult<int> next = NextServiceCode(dm_);
        ShowResult(nullptr, next);
        // When the next code could not be read, Detail() holds the substitute 1, so the field
        // still gets a starting value after the message.
        SpinCode->setValue((next.Ok() ? next.Value() : next.Detail()));
        // A new service counts as not charged before, so saving it as charged leads to the check
        // of the registers.
        chargedAtOpening_ = false;
        setWindowTitle(QStringLiteral("Новая услуга"));
    }
    ButtonPayAdd->setEnabled(false);
    ButtonMeterAdd->setEnabled(false);
    GroupPayList->setEnabled(Division->checkedId() == 4);
    // The order of these calls matters, since several handlers set the same boxes. PaidStates may
    // enable the penalty box, which a service in the common balance must then lose again;
    // PenaltyClicked comes after both because it disables boxes such as CheckEval that
    // ChargedClicked has just enabled.
    MetersClicked();
    EvalClicked();
    ChargedClicked();
    PaidStates();
    if (CheckAll->isChecked()) CheckPen->setEnabled(false);
    if (CheckPen->isChecked()) PenaltyClicked();
    SpinCodSber->setEnabled(CheckSber->isChecked());
    KindClicked();
    GisKindChanged();
    Pages->setCurrentIndex(0);
    ScrollContents();
    ShowInMain();
    if (mode_ == editor::TRecordMode::Edit) EditName->setFocus();
    else SpinCode->setFocus();
}

// ---- dependent states

void TFormServEdit::EvalClicked() { EditFormula->setEnabled(CheckEval->isChecked()); }

// Only access changes: the formula, the meter list and the ticks keep their contents, and
// RecordOfFields still reads them from the disabled pages.
void TFormServEdit::ChargedClicked() {
    const bool charged = CheckNac->isChecked();
    CheckEval->setEnabled(charged);
    Pages->setTabEnabled(Pages->indexOf(PageFormula), charged);
    Pages->setTabEnabled(Pages->indexOf(PageMeters), charged);
}

void TFormServEdit::MetersClicked() {
    GroupMeterList->setEnabled(CheckPu->isChecked());
    LabelMeterNote->setEnabled(CheckPu->isChecked());
}

void TFormServEdit::DivisionClicked() {
    const bool listed = Division->checkedId() == 4;
    GroupPayList->setEnabled(listed);
    // The parent of the list group is the payment page. Focus moves to the picker only while that
    // page is in front, so a choice made from code on another page does not pull the focus there.
    if (listed && Pages->currentWidget() == GroupPayList->parentWidget()) ComboPayPicker->setFocus();
}

// Unticking also clears the distribution box, while ticking implies that the service is paid.
// Those two changes alter saved values; the rest mainly sets what can be edited.
void TFormServEdit::SeparateSumClicked() {
    if (!CheckSum->isChecked()) CheckOn->setChecked(false);
    else CheckPay->setChecked(true);
    CheckOn->setEnabled(CheckPay->isChecked() || CheckSum->isChecked());
    // For a charged service the division is left alone, because StoredVardel writes -1 for it
    // whatever button is checked.
    if (!CheckNac->isChecked()) {
        GroupDivision->setEnabled(CheckSum->isChecked());
        // checkedId() is -1 when nothing was chosen yet, and this turns it into the first choice.
        // An earlier choice such as 3 is kept.
        CheckButton(Division, std::max(0, Division->checkedId()));
        GroupPayList->setEnabled(Division->checkedId() == 4);
    }
    CheckPen->setEnabled(!CheckOn->isEnabled());
}

// Distribution and penalty are open in turn: with neither payment box ticked CheckOn is disabled
// and CheckPen enabled, with either ticked it is the reverse. Ticks already set are not removed.
void TFormServEdit::PaidStates() {
    CheckOn->setEnabled(CheckPay->isChecked() || CheckSum->isChecked());
    CheckPen->setEnabled(!CheckOn->isEnabled());
}

void TFormServEdit::PenaltyClicked() {
    const bool penalty = CheckPen->isChecked();
    // The boxes are only locked, not cleared, so their ticks still go into the record. CheckPay is
    // not among them and can be changed for a penalty service too.
    for (QCheckBox* b : {CheckAll, CheckNac, CheckSum, CheckJil, CheckKom, CheckTep, CheckPu, CheckEval, CheckLg, CheckSubs})
        b->setEnabled(!penalty);
    // This overrides what PaidStates decided: for a penalty service the distribution box is open
    // even when neither payment box is ticked.
    CheckOn->setEnabled(penalty);
}

void TFormServEdit::BalanceClicked() { CheckPen->setEnabled(!CheckAll->isChecked()); }

// Shows the code remembered for the chosen kind. With 12 stored for the main kind and 0 for the
// other, switching shows 0; typing 7 and switching back shows 12, and a save writes only the code
// on display.
void TFormServEdit::KindClicked() {
    const bool mop = Kind->checkedId() == 1;
    LabelRelated->setText(mop ? kMainLabel : kMopLabel);
    // The value is only being displayed here, so the spin box's signal is held back; otherwise its
    // handler would treat it as typed and store it again.
    const QSignalBlocker block(SpinRelated);
    SpinRelated->setValue(mop ? storedMain_ : storedMop_);
}

// The chosen entry is kept while the box is disabled and is still read into the record.
void TFormServEdit::GisKindChanged() { ComboGis->setEnabled(GisKind->checkedId() == 0); }

void TFormServEdit::PickerChanged(bool paymentList) {
    QComboBox* picker = paymentList ? ComboPayPicker : ComboMeterPicker;
    // With no entry chosen the data converts to 0, which says nothing about the list; the index
    // test in the next statement covers that case.
    const bool present = (paymentList ? payList_ : recalcList_).Contains(picker->currentData().toInt());
    (paymentList ? ButtonPayAdd : ButtonMeterAdd)->setEnabled(picker->currentIndex() >= 0 && !present);
}

void TFormServEdit::AddPicked(bool paymentList) {
    QComboBox* picker = paymentList ? ComboPayPicker : ComboMeterPicker;
    if (picker->currentIndex() < 0) return;
    TCheckListModel& list = paymentList ? payList_ : recalcList_;
    const int id = picker->currentData().toInt();
    // The model is asked again because the method can be called without the button's state having
    // been refreshed; a repeated id would otherwise be stored twice.
    if (list.Contains(id)) return;
    // The entry is added checked, since an unchecked one would not be saved. The button is then
    // disabled until another service is picked.
    list.Add({id, picker->currentText(), true});
    (paymentList ? ButtonPayAdd : ButtonMeterAdd)->setEnabled(false);
}

// ---- code check and saving

bool TFormServEdit::CheckCode(bool onSave) {
    // The code of an existing service is read-only and its own row has it, so the test for
    // repetition would always refuse it.
    if (mode_ == editor::TRecordMode::Edit) return true;
    const int code = SpinCode->value();
    // Leaving the field checks for a repeated code in a new service; a save checks it in every insert mode.
    bool exists = false;
    if (onSave || mode_ == editor::TRecordMode::New) {
        const ModelResult<bool> found = ServiceCodeExists(dm_, code);
        // When the lookup fails, nobody knows whether the code is taken, so the check counts as
        // failed and a save stops here.
        if (!ShowResult(nullptr, found)) return false;
        exists = found.Value();
    }
    const QString error = ServiceCodeError(code, exists);
    if (error.isEmpty()) return true;
    ShowError(SpinCode, error, true, 0, 10);
    SpinCode->setFocus();
    return false;
}

// The record starts from its defaults and takes nothing from the row read at opening. Since the
// update writes every column of ServiceColumns, each of them needs its field read here.
TServiceRecord TFormServEdit::RecordOfFields() const {
    TServiceRecord r;
    r.Id = SpinCode->value();
    r.Name = EditName->text();
    r.NameShort = EditNameShort->text();
    r.Formula = EditFormula->toPlainText();
    r.FlagEval = CheckEval->isChecked();
    r.FlagAll = CheckAll->isChecked();
    r.FlagSsb = CheckSsb->isChecked();
    r.FlagNac = CheckNac->isChecked();
    r.FlagPu = CheckPu->isChecked();
    r.FlagPay = CheckPay->isChecked();
    r.FlagSum = CheckSum->isChecked();
    r.FlagOn = CheckOn->isChecked();
    r.FlagKkm = CheckKkm->isChecked();
    r.FlagJil = CheckJil->isChecked();
    r.FlagKom = CheckKom->isChecked();
    r.FlagTep = CheckTep->isChecked();
    r.FlagPen = CheckPen->isChecked();
    r.FlagLg = CheckLg->isChecked();
    r.FlagSubs = CheckSubs->isChecked();
    r.ServType = Kind->checkedId() == 1 ? 1 : 0;
    // ServType must already be set, because SetRelatedCode uses it to choose the field that gets
    // the code and clears the other one.
    r.SetRelatedCode(SpinRelated->value());
    r.ServSber = CheckSber->isChecked();
    r.CodSber = SpinCodSber->value();
    r.PuYear = SpinPuYear->value();
    r.PuMonth = SpinPuMonth->value();
    r.CodNov = EditCodNov->text();
    r.CodOookp = EditCodOookp->text();
    // The raw id of the checked button is passed, -1 included; the model decides whether it
    // counts, so a button left checked in a disabled group does no harm.
    r.Vardel = StoredVardel(r.FlagNac, r.FlagSum, Division->checkedId());
    r.ListPay = TextOfList(payList_);
    r.ListRecalc = TextOfList(recalcList_);
    r.Gr1 = GisKind->checkedId() == 1 ? 1 : 0;
    // No choice is stored as 0, not as the index -1.
    r.Gr2 = ComboGis->currentIndex() >= 0 ? ComboGis->currentData().toInt() : 0;
    r.SprGisjkh = EditSprGis->text();
    r.CodGisjkh = EditCodGis->text();
    r.Nogis = CheckNogis->isChecked();
    r.Soi = CheckSoi->isChecked();
    return r;
}

// Returns false and leaves the window open with everything typed while nothing has been written.
// Once the row is saved the result is true, even if a later step reports a failure.
bool TFormServEdit::SaveClick() {
    if (!CheckCode(true)) return false;
    const TServiceRecord record = RecordOfFields();
    ServiceText which = ServiceText::Name;
    const QString refusal = ServiceTextsRefusal(record, which);
    if (!refusal.isEmpty()) {
        // The value of the enumeration is used as the index, so a text added to ServiceText needs
        // its field at the same place here.
        QLineEdit* const fields[] = {EditName, EditNameShort, EditSprGis, EditCodGis};  // in the order of ServiceText
        QLineEdit* field = fields[static_cast<int>(which)];
        // The two register numbers lie on the last page, and a field on a hidden page could not
        // take the focus. The names stand above the pages and are always in view.
        if (field == EditSprGis || field == EditCodGis) Pages->setCurrentWidget(field->parentWidget());
        ShowError(field, refusal);
        field->setFocus();
        return false;
    }
    if (!ShowResult(nullptr, SaveServiceRecord(dm_, mode_, record))) return false;
    dm_.MarkChanged(QStringLiteral("services"), record.Id);
    // The charged services and their compiled formulas are read again; a formula that does not compile is
    // reported there, the service stays saved.
    if (auto* charges = dynamic_cast<TServiceCharges*>(charges_)) charges->InitServices();
    // Only the change from not charged to charged calls for new register columns. A service that
    // was already charged when opened skips this, as does one that stopped being charged.
    if (!chargedAtOpening_ && record.FlagNac) {
        const ModelResult<QStringList> missing = ChargedServiceMissing(dm_, registers_, record.Id);
        // Without a list of missing columns there is nothing to add, so a failed search ends with
        // its message and the window closes as usual.
        if (ShowResult(nullptr, missing)) {
            for (const QString& table : missing.Value())
                if (table != QLatin1String("pay")) ShowInfo(nullptr, RegisterChangeText(table));
            // The list is passed whole, so "pay" is offered for upgrading although no box
            // announced it. The outcome is only shown: the service is already stored and the
            // window closes either way.
            ShowResult(nullptr, AddChargedServiceColumns(dm_, registers_, missing.Value()));
        }
    }
    CloseWindow();
    return true;
}

bool TFormServEdit::eventFilter(QObject* watched, QEvent* event) {
    // The base class watches every event of the program; the code field's focus is picked from them. Leaving it
    // (but for "Закрыть") checks the code.
    if (event->type() == QEvent::FocusOut && watched == SpinCode) {
        // When the focus-out event arrives, Qt already reports the widget that receives the focus.
        QWidget* next = QApplication::focusWidget();
        // There is no next widget when the program itself loses the focus, and none is of interest
        // outside this window or inside the spin box. The close button is left out so that an
        // unwanted new service can be abandoned with a bad code.
        if (next && next != ButtonClose && next != SpinCode && !SpinCode->isAncestorOf(next) && isAncestorOf(next))
            CheckCode(false);
    }
    // The event is passed on in every case; a refused code moves the focus back but does not
    // swallow the event.
    return TWorkWindow::eventFilter(watched, event);
}

// ---- the test interface

QWidget* TFormServEdit::FieldOf(const QString& key) const {
    // Many keys are column names of `services`, while others such as "related", "paylist" or
    // "meteradd" name a control or a whole group. The methods below all find their widget through
    // this table.
    return FieldOfKey({
        {"id", SpinCode},           {"name", EditName},           {"name_short", EditNameShort},
        {"formula", EditFormula},   {"cod_oookp", EditCodOookp},  {"spr_gisjkh", EditSprGis},
        {"cod_gisjkh", EditCodGis}, {"related", SpinRelated},     {"gis", ComboGis},
        {"flag_all", CheckAll},     {"flag_pay", CheckPay},       {"flag_sum", CheckSum},
        {"flag_on", CheckOn},       {"flag_pen", CheckPen},       {"flag_nac", CheckNac},
        {"flag_pu", CheckPu},       {"flag_eval", CheckEval},     {"flag_jil", CheckJil},
        {"flag_subs", CheckSubs},   {"division", GroupDivision},
        {"paylist", GroupPayList},  {"meterlist", GroupMeterList}, {"meteradd", ButtonMeterAdd}}, key);
}

QVariant TFormServEdit::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormServEdit::SetFieldText(const QString& key, const QString& text) {
    QWidget* field = FieldOf(key);
    // Only single-line and plain text fields take the text; for another kind of widget or no
    // widget both casts give null and nothing happens.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setPlainText(text);
}
void TFormServEdit::PasteField(const QString& key, const QString& text) { SetFieldValueOf(FieldOf(key), text); }
void TFormServEdit::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormServEdit::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
// A widget that is neither a spin box nor a line edit answers false, so for the formula editor
// this does not tell its real state.
bool TFormServEdit::FieldReadOnly(const QString& key) const {
    const QWidget* field = FieldOf(key);
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) return spin->isReadOnly();
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->isReadOnly();
    return false;
}
const QWidget* TFormServEdit::Field(const QString& key) const { return FieldOf(key); }
void TFormServEdit::ClickField(const QString& key) {
    // click() raises the same signal as the user's mouse, so the handlers run, which setChecked
    // would not achieve. On a disabled button it does nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(FieldOf(key))) button->click();
}
void TFormServEdit::FocusField(const QString& key) {
    if (QWidget* field = FieldOf(key)) field->setFocus();
}
int TFormServEdit::DivisionChoice() const { return Division->checkedId(); }
// The id must be one of 0 to 4, as the button is used without a test; the two methods below need 0
// or 1 in the same way.
void TFormServEdit::ChooseDivision(int id) { Division->button(id)->click(); }
void TFormServEdit::ChooseKind(int id) { Kind->button(id)->click(); }
void TFormServEdit::ChooseGisKind(int id) { GisKind->button(id)->click(); }
QString TFormServEdit::RelatedCaption() const { return LabelRelated->text(); }
int TFormServEdit::GisKindCount() const { return ComboGis->count(); }
bool TFormServEdit::FormulaHighlighted() const {
    // A syntax highlighter created for a document is a child of that document, so finding one
    // there shows that it is attached.
    return EditFormula->document()->findChild<TScriptHighlighter*>() != nullptr;
}
void TFormServEdit::ShowPage(int index) { Pages->setCurrentIndex(index); }
bool TFormServEdit::FormulaPageEnabled() const { return Pages->isTabEnabled(Pages->indexOf(PageFormula)); }
void TFormServEdit::PickService(bool paymentList, int serviceId, bool activate) {
    QComboBox* picker = paymentList ? ComboPayPicker : ComboMeterPicker;
    // An id the picker does not have gives index -1 and clears the choice.
    picker->setCurrentIndex(picker->findData(serviceId));
    // setCurrentIndex does not raise activated, so the signal is sent by hand when the test wants
    // the add button refreshed as after a user's pick.
    if (activate) emit picker->activated(picker->currentIndex());
}

void RegisterServiceEditor(WindowFactory& factory, TDbSession& db, TRegisters& registers,
                           TChargeCalculator* const& charges) {
    // The callback keeps references, so the session, the registers and the pointer variable behind
    // Charges must outlive the factory. As the pointer itself is held by reference, a window looks
    // at the calculator in force when it saves.
    factory.Register(QLatin1String(winname::kServiceEditor), [&db, &registers, &charges](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        // Without a mode from the arguments no window is created, and the factory is told so by
        // false.
        if (!mode) return false;
        auto* window = new TFormServEdit(db, registers, charges);
        // A call without "Id" gives 0 here.
        window->Execute(args.value(QStringLiteral("Id")).toInt(), *mode);
        return true;
    });
}

// The division dialog of a payment.
#include "billing/division_dialog.h"

#include "billing/choice_lists.h"
#include "billing/payment_model.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormPlatSetupDelete::TFormPlatSetupDelete(TDbSession& dm, QWidget* owner) : QDialog(owner), dm_(dm) {
    setObjectName(QStringLiteral("FormPlatSetupDelete"));
    setWindowTitle(Lang(QStringLiteral("DivPayServices")));
    setModal(true);

    RzRadioGroup1 = new QGroupBox(Lang(QStringLiteral("Options")), this);
    RzRadioGroup1->setObjectName(QStringLiteral("RzRadioGroup1"));
    Options = new QButtonGroup(this);
    auto* groupLayout = new QVBoxLayout(RzRadioGroup1);
    // The button ids 0, 1 and 2 come from the order of these keys. RzRadioGroup1Click tests for 2
    // and BitBtnOkClick casts the id to TDivisionChoice, so reordering the keys changes what each
    // option does.
    int index = 0;
    for (const char* key : {"AllServices", "OnlyServices", "ExceptServices"}) {
        auto* b = new QRadioButton(Lang(QLatin1String(key)), RzRadioGroup1);
        b->setObjectName(QLatin1String(key));
        Options->addButton(b, index++);
        groupLayout->addWidget(b);
    }
    connect(Options, &QButtonGroup::idClicked, this, &TFormPlatSetupDelete::RzRadioGroup1Click);

    NacUsl = new QListView(this);
    NacUsl->setObjectName(QStringLiteral("NacUsl"));
    NacUsl->setModel(&services_);
    NacUsl->setMinimumHeight(200);

    BitBtnOk = new QPushButton(Lang(QStringLiteral("Ok")), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    QFont bold = BitBtnOk->font();
    bold.setBold(true);
    BitBtnOk->setFont(bold);
    BitBtnOk->setDefault(true);
    BitBtnEsc = new QPushButton(Lang(QStringLiteral("Cancel")), this);
    BitBtnEsc->setObjectName(QStringLiteral("BitBtnEsc"));
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormPlatSetupDelete::BitBtnOkClick);
    connect(BitBtnEsc, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnEsc);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzRadioGroup1);
    layout->addWidget(NacUsl, 1);
    layout->addLayout(buttons);
    resize(360, 420);
}

// Runs at every Execute, so the services are read afresh and marks from an earlier showing are
// lost.
void TFormPlatSetupDelete::FormShow() {
    QList<TCheckEntry> entries;
    const ModelResult<TChoices> services = ChargedServiceChoices(dm_);
    ShowResult(this, services);
    for (const TChoice& service : services.ValueOr()) entries << TCheckEntry{service.Id, service.Name, true};
    services_.SetEntries(entries);
    if (!entries.isEmpty()) NacUsl->setCurrentIndex(services_.index(0, 0));
    // Must come after SetEntries, because choosing an option sets the check marks of the entries
    // already loaded.
    SetChoice(0);
}

// Ids of checked and unchecked entries alike, in list order; BitBtnOkClick passes them alongside
// the check states.
QList<int> TFormPlatSetupDelete::ServiceIds() const {
    QList<int> ids;
    for (const TCheckEntry& e : services_.Entries()) ids << e.Id;
    return ids;
}

// The group reports -1 while no button is checked, which is read here as option 0.
int TFormPlatSetupDelete::Choice() const { return Options->checkedId() < 0 ? 0 : Options->checkedId(); }

void TFormPlatSetupDelete::SetChoice(int index) {
    if (QAbstractButton* b = Options->button(index)) b->setChecked(true);
    // Checking a button from code does not emit idClicked, so the handler is called directly to
    // bring the marks into line.
    RzRadioGroup1Click(index);
}

void TFormPlatSetupDelete::RzRadioGroup1Click(int index) {
    // Overwrites marks set by hand: options 0 and 1 check the whole list, option 2 clears it. With
    // five services, moving from 1 to 2 takes the list from five checked to none.
    services_.SetAllChecked(index != 2);
}

void TFormPlatSetupDelete::BitBtnOkClick() {
    QString result;
    if (!payment::DivisionResult(static_cast<payment::TDivisionChoice>(Choice()), ServiceIds(),
                                 services_.CheckedStates(), result)) {
        // Nothing checked under "only these services" would post with no restriction at all.
        ShowError(NacUsl, Lang(QStringLiteral("NoServicesChecked!!!")));
        NacUsl->setFocus();
        return;
    }
    // Stored before accept, since Execute reads it once the modal loop returns; a refused choice
    // leaves the dialog open and result_ unchanged.
    result_ = result;
    accept();
}

// Returns true only on acceptance; after a cancel, division is overwritten with an empty string.
// RunModal, when set, takes the place of exec and must return a dialog code.
bool TFormPlatSetupDelete::Execute(QString& division) {
    result_.clear();
    FormShow();
    const int r = RunModal ? RunModal(*this) : exec();
    division = r == QDialog::Accepted ? result_ : QString();
    return r == QDialog::Accepted;
}

void TFormPlatSetupDelete::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter confirms from whichever control has the focus, provided the key event reaches the
    // dialog.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        BitBtnOkClick();
        return;
    }
    // Plain Enter moves to the next control; passed on to QDialog, it would press the default OK
    // button. When a push button has the focus, QDialog handles the key as usual.
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

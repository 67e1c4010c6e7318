// The division dialog of a payment.
#include "billing/division_dialog.h"

#include "billing/payment_model.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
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
    int index = 0;
    for (const char* key : {"AllServices", "OnlyServices", "ExceptServices"}) {
        auto* b = new QRadioButton(Lang(QLatin1String(key)), RzRadioGroup1);
        b->setObjectName(QLatin1String(key));
        Options->addButton(b, index++);
        groupLayout->addWidget(b);
    }
    connect(Options, &QButtonGroup::idClicked, this, &TFormPlatSetupDelete::RzRadioGroup1Click);

    NacUsl = new QListWidget(this);
    NacUsl->setObjectName(QStringLiteral("NacUsl"));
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

void TFormPlatSetupDelete::FormShow() {
    NacUsl->clear();
    ids_.clear();
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select `id`, `name` from `services`"), QStringLiteral("where `flag_nac`=1")});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            auto* item = new QListWidgetItem(ds->AsString(QStringLiteral("name")), NacUsl);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            ids_ << static_cast<int>(ds->AsInteger(QStringLiteral("id")));
        }
    } catch (const sql::Error& e) {
        ShowError(this, e.Message());
    }
    if (NacUsl->count() > 0) NacUsl->setCurrentRow(0);
    SetChoice(0);
}

int TFormPlatSetupDelete::Choice() const { return Options->checkedId() < 0 ? 0 : Options->checkedId(); }

void TFormPlatSetupDelete::SetChoice(int index) {
    if (QAbstractButton* b = Options->button(index)) b->setChecked(true);
    RzRadioGroup1Click(index);
}

void TFormPlatSetupDelete::RzRadioGroup1Click(int index) {
    const Qt::CheckState state = index == 2 ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < NacUsl->count(); ++i) NacUsl->item(i)->setCheckState(state);
}

void TFormPlatSetupDelete::SetChecked(int row, bool checked) {
    if (QListWidgetItem* item = NacUsl->item(row)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFormPlatSetupDelete::BitBtnOkClick() {
    QList<bool> checked;
    for (int i = 0; i < NacUsl->count(); ++i) checked << (NacUsl->item(i)->checkState() == Qt::Checked);
    QString result;
    if (!payment::DivisionResult(static_cast<payment::TDivisionChoice>(Choice()), ids_, checked, result)) {
        // Nothing checked under "only these services" would post with no restriction at all.
        ShowError(NacUsl, Lang(QStringLiteral("NoServicesChecked!!!")));
        NacUsl->setFocus();
        return;
    }
    result_ = result;
    accept();
}

bool TFormPlatSetupDelete::Execute(QString& division) {
    result_.clear();
    FormShow();
    const int r = RunModal ? RunModal(*this) : exec();
    division = r == QDialog::Accepted ? result_ : QString();
    return r == QDialog::Accepted;
}

void TFormPlatSetupDelete::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        BitBtnOkClick();
        return;
    }
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

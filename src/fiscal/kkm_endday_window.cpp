#include "fiscal/kkm_endday_window.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, Qt::Alignment align) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setAlignment(align);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

Tkkm_EndODForm::Tkkm_EndODForm(Tk_DMform& kkm, QWidget* parent)
    : TWorkWindow(QStringLiteral("kkm_EndODForm"), QStringLiteral("mvqendodkkm.htm"), parent), model_(kkm) {
    setWindowTitle(KkmEndDayModel::kCaption);

    JvHTLabelMsg = new QLabel(this);
    JvHTLabelMsg->setObjectName(QStringLiteral("JvHTLabelMsg"));
    JvHTLabelMsg->setTextFormat(Qt::RichText);

    RifbSumEdit = ReadOnlyEdit(this, "RifbSumEdit", Qt::AlignRight);
    RifbSumREdit = ReadOnlyEdit(this, "RifbSumREdit", Qt::AlignRight);
    KkmSumEdit = ReadOnlyEdit(this, "KkmSumEdit", Qt::AlignRight);
    KkmSumREdit = ReadOnlyEdit(this, "KkmSumREdit", Qt::AlignRight);
    KkmStatusEdit = ReadOnlyEdit(this, "KkmStatusEdit", Qt::AlignLeft);
    ProgramStatusEdit = ReadOnlyEdit(this, "ProgramStatusEdit", Qt::AlignLeft);

    auto* sums = new QGridLayout;
    sums->addWidget(new QLabel(QStringLiteral("Сумма по реестру поступлений"), this), 0, 1, Qt::AlignHCenter);
    sums->addWidget(new QLabel(QStringLiteral("Сумма по фискальному регистратору"), this), 0, 2, Qt::AlignHCenter);
    sums->addWidget(new QLabel(QStringLiteral("Прием"), this), 1, 0);
    sums->addWidget(RifbSumEdit, 1, 1);
    sums->addWidget(KkmSumEdit, 1, 2);
    sums->addWidget(new QLabel(QStringLiteral("Возврат"), this), 2, 0);
    sums->addWidget(RifbSumREdit, 2, 1);
    sums->addWidget(KkmSumREdit, 2, 2);

    auto* states = new QGridLayout;
    states->addWidget(new QLabel(QStringLiteral("Состояние фискального регистратора"), this), 0, 0);
    states->addWidget(KkmStatusEdit, 1, 0);
    states->addWidget(new QLabel(QStringLiteral("Состояние программы"), this), 2, 0);
    states->addWidget(ProgramStatusEdit, 3, 0);

    JvCheckBoxOk = new QCheckBox(KkmEndDayModel::kForceCaption, this);
    JvCheckBoxOk->setObjectName(QStringLiteral("JvCheckBoxOk"));
    JvCheckBoxOk->setVisible(false);

    EndODButton = new QPushButton(Shell().GetLangItem(QStringLiteral("Z-report"), QStringLiteral("Z-report")), this);
    EndODButton->setObjectName(QStringLiteral("EndODButton"));
    EndODButton->setEnabled(false);
    CancButton = new QPushButton(CapClose, this);
    CancButton->setObjectName(QStringLiteral("CancButton"));
    HelpButton = new QPushButton(CapHelp, this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(JvCheckBoxOk);
    buttons->addStretch();
    buttons->addWidget(EndODButton);
    buttons->addWidget(CancButton);
    buttons->addWidget(HelpButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(JvHTLabelMsg);
    layout->addLayout(sums);
    layout->addLayout(states);
    layout->addStretch();
    layout->addLayout(buttons);

    model_.Changed = [this] { ShowView(); };
    connect(JvCheckBoxOk, &QCheckBox::toggled, this, [this](bool on) { FiscalGuard([&] { model_.SetForce(on); }); });
    connect(EndODButton, &QPushButton::clicked, this, GuardedSlot([this] { EndODButtonClick(); }));
    connect(CancButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    resize(620, 300);
}

Tkkm_EndODForm::~Tkkm_EndODForm() = default;

bool Tkkm_EndODForm::Execute() {
    FiscalGuard([&] { model_.Reconcile(); });
    ShowInMain();
    return true;
}

void Tkkm_EndODForm::ShowView() {
    const KkmEndDayView& v = model_.View();
    setWindowTitle(v.Caption);
    JvHTLabelMsg->setText(v.Message);
    ProgramStatusEdit->setText(v.ProgramStatus);
    KkmStatusEdit->setText(v.KkmStatus);
    KkmStatusEdit->setCursorPosition(0);
    RifbSumEdit->setText(v.RegistryNet);
    RifbSumREdit->setText(v.RegistryReturns);
    KkmSumEdit->setText(v.KkmNet);
    KkmSumREdit->setText(v.KkmReturns);
    EndODButton->setEnabled(v.ZEnabled);
    JvCheckBoxOk->setVisible(v.ForceVisible);
    if (JvCheckBoxOk->isChecked() != v.Force) {
        const QSignalBlocker block(JvCheckBoxOk);
        JvCheckBoxOk->setChecked(v.Force);
    }
    // The captions of the long steps are seen while they run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tkkm_EndODForm::EndODButtonClick() {
    if (model_.RunZReport()) CloseWindow();
}

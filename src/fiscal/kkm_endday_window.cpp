/*
 * Shows the reconciliation of a shift and passes the cashier's actions to the model. Data goes one
 * way: the model changes its view and calls Changed, and ShowView copies that view into the
 * widgets. The check box and the Z-report button call the model, which answers with a new view, so
 * the widgets hold no decisions of their own. Execute runs the first reconciliation and then shows
 * the window; a completed Z-report closes it.
 */
#include "fiscal/kkm_endday_window.h"

#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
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
    // Without focus the field is skipped by the Tab key, which leaves the keyboard to the check
    // box and the buttons.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

// The model keeps a reference to kkm, which therefore has to outlive this window.
Tkkm_EndODForm::Tkkm_EndODForm(Tk_DMform& kkm, QWidget* parent)
    : TWorkWindow(QStringLiteral("kkm_EndODForm"), QStringLiteral("mvqendodkkm.htm"), parent), model_(kkm) {
    setWindowTitle(KkmEndDayModel::kCaption);

    headingLabel_ = new QLabel(this);
    headingLabel_->setObjectName(QStringLiteral("JvHTLabelMsg"));
    // The model's message marks the date with bold tags.
    headingLabel_->setTextFormat(Qt::RichText);

    registrySalesEdit_ = ReadOnlyEdit(this, "RifbSumEdit", Qt::AlignRight);
    registryReturnsEdit_ = ReadOnlyEdit(this, "RifbSumREdit", Qt::AlignRight);
    registerSalesEdit_ = ReadOnlyEdit(this, "KkmSumEdit", Qt::AlignRight);
    registerReturnsEdit_ = ReadOnlyEdit(this, "KkmSumREdit", Qt::AlignRight);
    registerStateEdit_ = ReadOnlyEdit(this, "KkmStatusEdit", Qt::AlignLeft);
    programStateEdit_ = ReadOnlyEdit(this, "ProgramStatusEdit", Qt::AlignLeft);

    auto* sums = new QGridLayout;
    sums->addWidget(new QLabel(QStringLiteral("Сумма по реестру поступлений"), this), 0, 1, Qt::AlignHCenter);
    sums->addWidget(new QLabel(QStringLiteral("Сумма по фискальному регистратору"), this), 0, 2, Qt::AlignHCenter);
    sums->addWidget(new QLabel(QStringLiteral("Прием"), this), 1, 0);
    sums->addWidget(registrySalesEdit_, 1, 1);
    sums->addWidget(registerSalesEdit_, 1, 2);
    sums->addWidget(new QLabel(QStringLiteral("Возврат"), this), 2, 0);
    sums->addWidget(registryReturnsEdit_, 2, 1);
    sums->addWidget(registerReturnsEdit_, 2, 2);

    auto* states = new QGridLayout;
    states->addWidget(new QLabel(QStringLiteral("Состояние фискального регистратора"), this), 0, 0);
    states->addWidget(registerStateEdit_, 1, 0);
    states->addWidget(new QLabel(QStringLiteral("Состояние программы"), this), 2, 0);
    states->addWidget(programStateEdit_, 3, 0);

    forceZReportCheck_ = new QCheckBox(KkmEndDayModel::kForceCaption, this);
    forceZReportCheck_->setObjectName(QStringLiteral("JvCheckBoxOk"));
    // Hidden here, as the button below is disabled, to match a fresh KkmEndDayView until the first
    // reconciliation reports.
    forceZReportCheck_->setVisible(false);

    zReportButton_ = new QPushButton(Lang(QStringLiteral("Z-report")), this);
    zReportButton_->setObjectName(QStringLiteral("EndODButton"));
    zReportButton_->setEnabled(false);
    closeButton_ = new QPushButton(CapClose, this);
    closeButton_->setObjectName(QStringLiteral("CancButton"));
    helpButton_ = new QPushButton(CapHelp, this);
    helpButton_->setObjectName(QStringLiteral("HelpButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(forceZReportCheck_);
    buttons->addStretch();
    buttons->addWidget(zReportButton_);
    buttons->addWidget(closeButton_);
    buttons->addWidget(helpButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel_);
    layout->addLayout(sums);
    layout->addLayout(states);
    layout->addStretch();
    layout->addLayout(buttons);

    // Connected once the widgets exist, because ShowView writes to them without checking the
    // pointers.
    model_.Changed = [this] { ShowView(); };
    connect(forceZReportCheck_, &QCheckBox::toggled, this, [this](bool on) { FiscalGuard([&] { model_.SetForce(on); }); });
    connect(zReportButton_, &QPushButton::clicked, this, GuardedSlot([this] { EndODButtonClick(); }));
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    resize(620, 300);
}

Tkkm_EndODForm::~Tkkm_EndODForm() = default;

bool Tkkm_EndODForm::Execute() {
    // Reconcile calls ShowView several times while it runs, so the fields are already filled when
    // an error box appears.
    FiscalGuard([&] {
        const QString refusal = KkmEndDayModel::OutcomeText(model_.Reconcile());
        if (!refusal.isEmpty()) ShowError(nullptr, refusal);
    });
    // Reached after a difference or a silent register too: the cashier needs the window to see the
    // figures and, where offered, to tick the box.
    ScrollContents();
    ShowInMain();
    return true;
}

// Runs inside model calls, at each Notify. User input is held back while events are processed, so
// a click cannot start a second exchange with the register in the middle of the first.
void Tkkm_EndODForm::ShowView() {
    const KkmEndDayView& v = model_.View();
    setWindowTitle(v.Caption);
    headingLabel_->setText(v.Message);
    programStateEdit_->setText(v.ProgramStatus);
    registerStateEdit_->setText(v.KkmStatus);
    // Setting the text leaves the cursor at its end; moving it back shows the beginning of a long
    // device description.
    registerStateEdit_->setCursorPosition(0);
    registrySalesEdit_->setText(v.RegistryNet);
    registryReturnsEdit_->setText(v.RegistryReturns);
    registerSalesEdit_->setText(v.KkmNet);
    registerReturnsEdit_->setText(v.KkmReturns);
    zReportButton_->setEnabled(v.ZEnabled);
    forceZReportCheck_->setVisible(v.ForceVisible);
    if (forceZReportCheck_->isChecked() != v.Force) {
        // The model has already decided here, for example by clearing Force after a new
        // difference. Unblocked, setChecked would emit toggled and call SetForce, which would
        // notify and enter ShowView again.
        const QSignalBlocker block(forceZReportCheck_);
        forceZReportCheck_->setChecked(v.Force);
    }
    // The captions of the long steps are seen while they run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Any answer but Yes leaves everything as it was. If the report is not done, the window stays open
// with the button and check box as the model set them, so the cashier can decide again.
void Tkkm_EndODForm::EndODButtonClick() {
    if (AskYesNoCancel(nullptr, KkmEndDayModel::kZQuestion) != mrYes) return;
    const ModelResult<QString> z = model_.RunZReport();
    if (!ShowResult(nullptr, z)) return;
    // The shift is closed: an unwritten shift row is told before the closing is confirmed.
    if (!z.Value().isEmpty()) ShowError(nullptr, z.Value());
    ShowInfo(nullptr, KkmEndDayModel::ZDoneText());
    // Comes last, so nothing here uses the window once it is closing.
    CloseWindow();
}

// ---- the test interface

QString Tkkm_EndODForm::RegistrySalesText() const { return registrySalesEdit_->text(); }
QString Tkkm_EndODForm::RegistryReturnsText() const { return registryReturnsEdit_->text(); }
QString Tkkm_EndODForm::RegisterSalesText() const { return registerSalesEdit_->text(); }
QString Tkkm_EndODForm::RegisterReturnsText() const { return registerReturnsEdit_->text(); }
QString Tkkm_EndODForm::ProgramStateText() const { return programStateEdit_->text(); }
bool Tkkm_EndODForm::ZReportEnabled() const { return zReportButton_->isEnabled(); }
// Asks about the box relative to this window, so the answer is right even while the window itself
// is not on screen.
bool Tkkm_EndODForm::ForceShown() const { return forceZReportCheck_->isVisibleTo(this); }
// Goes through the toggled signal as a real click does, so the model's SetForce runs as well.
void Tkkm_EndODForm::ClickForce() { forceZReportCheck_->click(); }

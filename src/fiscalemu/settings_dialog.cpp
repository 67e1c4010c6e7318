/*
 * Builds a form over an emulated cash register and copies the edits back into it on request. The
 * constructor reads the device's settings, link flag, first armed failure and state once, so the
 * window is a snapshot that does not follow later changes. The buttons only close the dialog, and
 * Apply has to be called separately to write the widgets into the device. The device is held by
 * reference and must outlive the dialog. The small methods at the end read or set widgets in place
 * of a user and leave the device alone.
 */
#include "fiscalemu/settings_dialog.h"

#include "common/money.h"
#include "fiscalemu/device.h"
#include "platform/tdatetime.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fiscalemu {

namespace {
QString ClockText(double value) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    tdt::DecodeDate(value, y, m, d);
    tdt::DecodeTime(value, h, n, s, z);
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}
}  // namespace

// The personality decides which widgets exist: SpinModel and CheckFiscal for one, EditDescription
// for the other. Those not created stay null, and Apply relies on that to leave their settings
// untouched.
EmuSettingsDialog::EmuSettingsDialog(EmuDevice& device, QWidget* parent) : QDialog(parent), device_(device) {
    const bool atol = device.Kind() == Personality::Atol;
    setWindowTitle(atol ? QStringLiteral("Эмулятор ККМ АТОЛ") : QStringLiteral("Эмулятор ККМ Штрих-М"));
    auto* layout = new QVBoxLayout(this);

    auto* deviceBox = new QGroupBox(QStringLiteral("Устройство"), this);
    auto* form = new QFormLayout(deviceBox);
    EditSerial = new QLineEdit(device.settings.SerialNumber, deviceBox);
    EditSerial->setMaxLength(20);
    form->addRow(QStringLiteral("Заводской номер"), EditSerial);
    if (atol) {
        SpinModel = new QSpinBox(deviceBox);
        // The range comes before the value because a spin box starts at 0 to 99 and clamps what it
        // is given: a model of 200 would otherwise become 99.
        SpinModel->setRange(0, 255);
        SpinModel->setValue(device.settings.Model);
        form->addRow(QStringLiteral("Код модели"), SpinModel);
    } else {
        EditDescription = new QLineEdit(device.settings.Description, deviceBox);
        form->addRow(QStringLiteral("Модель"), EditDescription);
    }
    SpinCodePage = new QSpinBox(deviceBox);
    SpinCodePage->setRange(0, 255);
    SpinCodePage->setValue(device.settings.CodePage);
    form->addRow(QStringLiteral("Кодовая страница"), SpinCodePage);
    if (atol) {
        CheckFiscal = new QCheckBox(QStringLiteral("Фискализирован"), deviceBox);
        CheckFiscal->setChecked(device.settings.Fiscal);
        form->addRow(QString(), CheckFiscal);
    }
    EditAdminPassword = new QLineEdit(QString::number(device.settings.AdminPassword), deviceBox);
    EditAdminPassword->setEchoMode(QLineEdit::Password);
    // The validator limits typing only. An empty field or a 0 can still be present when OK is
    // pressed, so Apply checks the number again.
    EditAdminPassword->setValidator(new QIntValidator(1, 999999, EditAdminPassword));
    form->addRow(QStringLiteral("Пароль системного администратора"), EditAdminPassword);
    CheckNoLink = new QCheckBox(QStringLiteral("Нет связи с устройством (до выхода из программы)"), deviceBox);
    // This flag belongs to the device itself, not to its settings.
    CheckNoLink->setChecked(device.notResponding);
    form->addRow(QString(), CheckNoLink);
    layout->addWidget(deviceBox);

    // The first armed failure is the one shown and edited; others armed by the test hooks stay as they are.
    const EmuDevice::Failure* armed = device.failures.empty() ? nullptr : &device.failures.front();
    auto* failBox = new QGroupBox(QStringLiteral("Сбой следующего вызова"), this);
    auto* failRow = new QHBoxLayout(failBox);
    EditFailMethod = new QLineEdit(armed ? armed->spelling : QString(), failBox);
    // Remembers whether the row came from the list. A failure armed while a dialog that opened
    // with an empty row is on screen is therefore not removed by Apply.
    failShown_ = armed != nullptr;
    EditFailMethod->setPlaceholderText(atol ? QStringLiteral("Registration") : QStringLiteral("Sale"));
    SpinFailCode = new QSpinBox(failBox);
    SpinFailCode->setRange(-99999, 99999);
    // With nothing armed the code is only a suggestion for the personality; Apply arms nothing
    // until a method is entered.
    SpinFailCode->setValue(armed ? armed->code : (atol ? -3807 : 51));
    SpinFailSkip = new QSpinBox(failBox);
    SpinFailSkip->setRange(0, 999);
    SpinFailSkip->setValue(armed ? armed->skip : 0);
    // Set once here, so it tells what was armed when the dialog opened, not what has been typed
    // since.
    LabelFailArmed = new QLabel(armed ? QStringLiteral("взведен") : QStringLiteral("не взведен"), failBox);
    failRow->addWidget(new QLabel(QStringLiteral("Метод"), failBox));
    failRow->addWidget(EditFailMethod, 1);
    failRow->addWidget(new QLabel(QStringLiteral("код"), failBox));
    failRow->addWidget(SpinFailCode);
    failRow->addWidget(new QLabel(QStringLiteral("после вызовов"), failBox));
    failRow->addWidget(SpinFailSkip);
    failRow->addWidget(LabelFailArmed);
    layout->addWidget(failBox);

    const EmuState& st = device.state;
    auto* stateBox = new QGroupBox(QStringLiteral("Состояние"), this);
    auto* stateForm = new QFormLayout(stateBox);
    stateForm->addRow(QStringLiteral("Часы"), new QLabel(ClockText(device.Now()), stateBox));
    stateForm->addRow(QStringLiteral("Смена"),
                      new QLabel(QStringLiteral("№ %1, %2")
                                     .arg(st.ShiftNumber)
                                     .arg(st.ShiftOpen ? QStringLiteral("открыта с ") + ClockText(st.ShiftOpenedAt)
                                                       : QStringLiteral("закрыта")),
                                 stateBox));
    stateForm->addRow(QStringLiteral("Последний чек"), new QLabel(QString::number(st.LastReceipt), stateBox));
    // A negative ReceiptType means that no receipt is open; only otherwise are the line count and
    // the total, kept in kopecks, shown.
    stateForm->addRow(QStringLiteral("Открытый чек"),
                      new QLabel(st.ReceiptType < 0 ? QStringLiteral("нет")
                                                    : QStringLiteral("%1 строк на %2")
                                                          .arg(st.ReceiptLines)
                                                          .arg(Money(st.ReceiptTotal).FixedText()),
                                 stateBox));
    stateForm->addRow(QStringLiteral("Продажи смены"), new QLabel(Money(st.Sales).FixedText(), stateBox));
    stateForm->addRow(QStringLiteral("Возвраты смены"), new QLabel(Money(st.Returns).FixedText(), stateBox));
    stateForm->addRow(QStringLiteral("Суточных отчетов"), new QLabel(QString::number(st.ZReports), stateBox));
    layout->addWidget(stateBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Accepting only ends the dialog with its result code; the edits stay in the widgets until
    // Apply runs.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes every field straight into the live device, with no copy to go back to, so a cancelled
// dialog must not reach it.
void EmuSettingsDialog::Apply() {
    EmuSettings& s = device_.settings;
    s.SerialNumber = EditSerial->text().trimmed();
    if (SpinModel) s.Model = SpinModel->value();
    if (EditDescription) s.Description = EditDescription->text().trimmed();
    s.CodePage = SpinCodePage->value();
    if (CheckFiscal) s.Fiscal = CheckFiscal->isChecked();
    bool ok = false;
    const int password = EditAdminPassword->text().toInt(&ok);
    // An empty or unreadable password keeps the old one instead of storing 0, which no command
    // could match.
    if (ok && password > 0) s.AdminPassword = password;
    device_.notResponding = CheckNoLink->isChecked();
    // The row replaces the failure it showed; an emptied method disarms it.
    if (!device_.failures.empty() && failShown_)
        device_.failures.erase(device_.failures.begin());
    // The new entry goes to the front, where the old one was, so the others keep their order. If
    // the row showed Sale with code 51 and the code is now 69, the old entry is erased and Sale
    // with 69 takes its place. Code 0 means success, so it arms nothing, just like an empty
    // method. The typed spelling is kept beside the lower-case name for showing it again.
    const QString method = EditFailMethod->text().trimmed();
    if (!method.isEmpty() && SpinFailCode->value() != 0)
        device_.failures.insert(device_.failures.begin(),
                                {method.toLower(), method, SpinFailCode->value(), SpinFailSkip->value()});
}

void EmuSettingsDialog::TypeSerial(const QString& serial) { EditSerial->setText(serial); }
QString EmuSettingsDialog::FailMethod() const { return EditFailMethod->text(); }
int EmuSettingsDialog::FailCode() const { return SpinFailCode->value(); }
int EmuSettingsDialog::FailSkip() const { return SpinFailSkip->value(); }
QString EmuSettingsDialog::FailArmedText() const { return LabelFailArmed->text(); }
void EmuSettingsDialog::TypeFailMethod(const QString& method) { EditFailMethod->setText(method); }
// A code outside the spin box's range is clamped to its nearest end.
void EmuSettingsDialog::SetFailCode(int code) { SpinFailCode->setValue(code); }
void EmuSettingsDialog::SetFailSkip(int skip) { SpinFailSkip->setValue(skip); }

}  // namespace fiscalemu

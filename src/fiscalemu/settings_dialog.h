// The settings dialog of an emulated register: the answer to ShowProperties. It shows what the register holds and
// changes its settings (serial number, model, code page, fiscal mark, system-administrator password). Its row
// "Сбой следующего вызова" arms a failure of one method in memory, as the test hook does, so that a person or an
// outside test can upset the register from the program's own window; an armed failure is shown there until used.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace fiscalemu {

class EmuDevice;

class EmuSettingsDialog : public QDialog {
public:
    explicit EmuSettingsDialog(EmuDevice& device, QWidget* parent = nullptr);
    // Writes the edited settings into the register (the caller saves it).
    void Apply();

    // ---- for tests: the serial number typed, and the row of the failure of the next call (its method, result
    // code, the calls that pass before it, and the text that says whether one is armed).
    void TypeSerial(const QString& serial);
    QString FailMethod() const;
    int FailCode() const;
    int FailSkip() const;
    QString FailArmedText() const;
    void TypeFailMethod(const QString& method);
    void SetFailCode(int code);
    void SetFailSkip(int skip);

private:
    QLineEdit* EditSerial = nullptr;
    QSpinBox* SpinModel = nullptr;        // АТОЛ
    QLineEdit* EditDescription = nullptr;  // Штрих-М
    QSpinBox* SpinCodePage = nullptr;
    QCheckBox* CheckFiscal = nullptr;     // АТОЛ
    QLineEdit* EditAdminPassword = nullptr;
    QCheckBox* CheckNoLink = nullptr;
    // The failure of the next call: the method (empty: none), its result code and how many calls pass before it.
    QLineEdit* EditFailMethod = nullptr;
    QSpinBox* SpinFailCode = nullptr;
    QSpinBox* SpinFailSkip = nullptr;
    QLabel* LabelFailArmed = nullptr;
    EmuDevice& device_;
    bool failShown_ = false;  // the row shows an armed failure
};

}  // namespace fiscalemu

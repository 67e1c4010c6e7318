// The end-of-shift window: the shift's registry sums beside the register's, the register's and the program's
// shift state, and the Z-report that closes the shift. What it decides is in KkmEndDayModel.
#pragma once

#include "fiscal/kkm_endday_model.h"
#include "shell/work_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tk_DMform;

class Tkkm_EndODForm : public TWorkWindow {
    Q_OBJECT
public:
    explicit Tkkm_EndODForm(Tk_DMform& kkm, QWidget* parent = nullptr);
    ~Tkkm_EndODForm() override;

    // Reconciles and gives the window its tab.
    bool Execute();
    KkmEndDayModel& Model() { return model_; }

    // ---- for tests: the sums shown (the registry's and the register's sales net of returns, and their returns),
    // the program's shift state, the Z-report button and the tick that forces it (shown, clicked).
    QString RegistrySalesText() const;
    QString RegistryReturnsText() const;
    QString RegisterSalesText() const;
    QString RegisterReturnsText() const;
    QString ProgramStateText() const;
    bool ZReportEnabled() const;
    bool ForceShown() const;
    void ClickForce();

private:
    void ShowView();
    void EndODButtonClick();

    KkmEndDayModel model_;
    QLabel* headingLabel_;
    QLineEdit* registrySalesEdit_;
    QLineEdit* registryReturnsEdit_;
    QLineEdit* registerSalesEdit_;
    QLineEdit* registerReturnsEdit_;
    QLineEdit* registerStateEdit_;
    QLineEdit* programStateEdit_;
    QCheckBox* forceZReportCheck_;
    QPushButton* zReportButton_;
    QPushButton* closeButton_;
    QPushButton* helpButton_;
};

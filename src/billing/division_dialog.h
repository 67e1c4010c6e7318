// The division dialog of a payment: which charged services the payment may cover (all, only the checked ones,
// all but the checked ones). Its result is the division text kept in `pay`.`subserv`.
#pragma once

#include "common/rows_model.h"

#include <QDialog>
#include <QList>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QListView;
class QPushButton;
class QRadioButton;
class TDbSession;

class TFormPlatSetupDelete : public QDialog {
    Q_OBJECT
public:
    explicit TFormPlatSetupDelete(TDbSession& dm, QWidget* owner = nullptr);

    // Shows the dialog modally; true with the division text in Division after OK, false (Division emptied)
    // after Cancel.
    bool Execute(QString& division);

    // Fills the list with the charged services, all checked, "AllServices" chosen.
    void FormShow();
    // A choice of the group: "AllServices" and "OnlyServices" check every service, "ExceptServices" unchecks them.
    void RzRadioGroup1Click(int index);
    // OK: the result of the choice and the checked services; "OnlyServices" with nothing checked is refused
    // with a message and the dialog stays open.
    void BitBtnOkClick();

    int Choice() const;
    void SetChoice(int index);
    // The charged services with their checks, as the list shows them.
    TCheckListModel& Services() { return services_; }
    QList<int> ServiceIds() const;
    void SetChecked(int row, bool checked) { services_.SetChecked(row, checked); }
    const QString& Result() const { return result_; }

    // Runs the dialog modally (tests replace it).
    static inline std::function<int(TFormPlatSetupDelete&)> RunModal;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QGroupBox* RzRadioGroup1;
    QButtonGroup* Options;
    QListView* NacUsl;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnEsc;

    TDbSession& dm_;
    TCheckListModel services_;
    QString result_;
};

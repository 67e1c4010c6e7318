// The quick reading entry ("Разноска показаний приборов учета"): the month's readings of every working flat meter
// of one personal account on one screen, stored with one button, then the next account. As many rows as the account
// has working meters (the row area scrolls). Its decisions live in TMeterEntryModel.
#pragma once

#include "billing/meter_readings_model.h"
#include "shell/work_window.h"

#include <QList>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;
class TDbSession;

class TFormEnterCount : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormEnterCount(TDbSession& dm, QWidget* parent = nullptr);

    // Takes the main window's current account; LockAccount keeps the account field disabled.
    void Execute(bool lockAccount);

    TMeterEntryModel& Model() { return model_; }
    QSize sizeHint() const override { return {960, 540}; }

    // ---- commands
    // Makes the typed code current (rows rebuilt); false, with the message at the field, for an unknown code.
    bool AccountEntered(const QString& code);
    void StepAccount(bool next);
    // The reading date field was left: false (message at the field) for an invalid or refused date.
    bool DateLeft();
    // A value field was left.
    void ValueLeft(int index);
    bool Store();
    void PickAccount();

    // The controls of row n (1-based): value field, previous field and volume label.
    QLineEdit* ValueField(int n) const;
    QLineEdit* PreviousField(int n) const;
    QLabel* VolumeLabel(int n) const;

    // ---- for tests: the account code and the date shown, the date typed over (as the program sets it), the
    // information text, whether OK can be pressed.
    QString AccountText() const;
    QString DateText() const;
    void SetDateText(const QString& date);
    QString InfoText() const;
    bool OkEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* EditAccount = nullptr;
    QToolButton* ButtonPick = nullptr;
    QToolButton* ButtonPrior = nullptr;
    QToolButton* ButtonNext = nullptr;
    QFrame* FrameDate = nullptr;
    QLineEdit* EditDate = nullptr;
    QPushButton* ButtonToday = nullptr;
    QTextEdit* Info = nullptr;
    QScrollArea* RowArea = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonHelp = nullptr;

    void BuildRowControls();
    void ShowRow(int index);
    void ShowInfo(const QString& message = QString(), bool stored = false);
    void OnDateTyped();

    TDbSession& dm_;
    TMeterEntryModel model_;
    QWidget* rows_ = nullptr;
    QGridLayout* rowsLayout_ = nullptr;
    QString dateAtEntry_;
    bool escapePressed_ = false;
    bool asking_ = false;  // a message box of a check is open: the focus it takes leaves no value field
};

// The small modal windows around the user's session: the splash that upgrades the database structure and then asks
// for the login, the login window, the window that makes a user without a password set one, the lock window and
// the exit confirmation. The checks themselves are TUserLogin's (database/user_login.h).
#pragma once

#include "database/user_login.h"

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TDbSession;
class TForm1;
class TRegisters;

// The login window. On success the user's row is in User and LoginResult is set.
class TSecretForm : public QDialog {
    Q_OBJECT
public:
    // The last user's id (`prg.lastuser`) is preselected.
    TSecretForm(TDbSession& dm, int lastUserId, QWidget* parent = nullptr);

    // Lists the users who may log in (the window's activation).
    void Prepare();
    // Modal; the login result.
    bool Execute();

    // Looks up the typed user name; false (after the message at the user box) when there is no such user.
    bool UserExit();
    // The Ok: checks the password; closes on success.
    bool OkClick();

    // Runs the window in which a user whose password is empty sets one; true when it was set. Replaced by tests.
    std::function<bool(TUserInfo& user)> RunNewPassword;

    TUserLogin Login;
    TUserInfo User;
    bool LoginResult = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* LabelUser = nullptr;
    QLabel* LabelPassword = nullptr;
    QComboBox* ComboUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;

    void MarkLabel(QLabel* active);

    int lastUserId_;
    bool userFound_ = false;
    bool inExit_ = false;
};

// The window that sets a password typed twice for a user whose stored password is empty.
class TFormNewPassword : public QDialog {
    Q_OBJECT
public:
    TFormNewPassword(TUserLogin& login, TUserInfo& user, QWidget* parent = nullptr);
    bool Execute();
    // Stores the password when both entries agree; false (after a message) otherwise.
    bool OkClick();

private:
    QLineEdit* EditFirst = nullptr;
    QLineEdit* EditSecond = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    TUserLogin& login_;
    TUserInfo& user_;
};

// The splash: runs the eleven structure upgrade steps, then the login; once the login has ended it closes by itself
// when more than 5 seconds have passed since its start, or at a key or click.
class TFormPict : public QDialog {
    Q_OBJECT
public:
    // The structure upgrade reads and writes through the session and its registers.
    TFormPict(TDbSession& dm, TRegisters& registers, const QVariantMap& settings, QWidget* parent = nullptr);

    // Modal; true when the login succeeded.
    bool Execute(const QString& version);
    // Shows the version (the caption of "select.version" and the text).
    void SetVersion(const QString& version);
    // The work of the first activation: the upgrade steps, then the login.
    void Start();
    // One tick of the clock: the elapsed time, and the close once the work is done and more than 5 s have passed.
    void Tick();
    bool Finished() const { return finished_; }

    // The login (the login window unless replaced); true when a user logged in, whose row it leaves in User.
    std::function<bool(TUserInfo& user)> RunLogin;
    // Milliseconds since a fixed point (tests replace it).
    std::function<qint64()> ElapsedMs;

    // The program's name at the top of the splash.
    QString Title;
    bool LoginResult = false;
    TUserInfo User;
    QString UserText;  // the status-bar text of the user

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* LabelVersion = nullptr;
    QLabel* LabelDone = nullptr;
    QLabel* LabelTime = nullptr;
    QLabel* LabelCompany = nullptr;

    TDbSession& dm_;
    TRegisters& registers_;
    const QVariantMap& settings_;
    QTimer* timer_ = nullptr;
    qint64 started_ = 0;
    bool activated_ = false;
    bool finished_ = false;
    bool loginRunning_ = false;
};

// The lock window: leaves only with the user's password.
class TFormLock : public QDialog {
    Q_OBJECT
public:
    explicit TFormLock(const TUserInfo& user, QWidget* parent = nullptr);
    // Modal; returns once the right password was entered.
    void Execute();
    // The Ok: closes when the typed password matches; a warning otherwise.
    bool OkClick();
    // Refused until the password was entered.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* LabelUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* ButtonOk = nullptr;

    TUserInfo user_;
    bool unlocked_ = false;
};

// Makes the main window's lock run the lock window for the logged-in user. The stored password is read again from
// the database at each lock (the copy of the login when the server does not answer).
void InstallLockWindow(TForm1& form, TDbSession& dm, const TUserInfo& user);

// The region of a picture without its background, the colour of its top-left pixel: each run of other pixels in a
// row is a rectangle one pixel high.
QRegion PictureRegion(const QImage& picture);

// The exit confirmation: a borderless window in the shape of its picture, with the buttons "Да" and "Нет".
class TFormClosePGM : public QDialog {
    Q_OBJECT
public:
    explicit TFormClosePGM(QWidget* parent = nullptr);
    // Modal; true when the user confirmed the exit.
    bool Execute();

    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* ButtonYes = nullptr;
    QPushButton* ButtonNo = nullptr;

    QImage picture_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

// ---- What the program's start-up and shut-down call. None of them changes anything but what it names.

// The splash with the structure upgrade and the login, modal, showing the program's name (title) and version text.
// The user who logged in, or nothing when the login was left (the program then ends). The upgrade asks its
// questions through the message service; the login window makes its help topic ("mvqenter.htm") the current one.
std::optional<TUserInfo> RunSplashLogin(TDbSession& dm, TRegisters& registers, const QVariantMap& settings,
                                        const QString& version, const QString& title, QWidget* parent = nullptr);
// Puts the logged-in user into the main window: the user id, `prg.lastuser` of its settings block, the status-bar
// user text (DefineStatus shows it), and the lock window checking this user's password. The rest of the user's
// row (level, menu, rights and form sets, options) stays with the caller in the TUserInfo.
void ApplyLogin(TForm1& form, TDbSession& dm, const TUserInfo& user);
// The exit confirmation, modal; true when the user answered yes.
bool ConfirmExit(QWidget* parent = nullptr);

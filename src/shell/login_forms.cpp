/*
 * Runs the modal dialogs of a user's session, from start-up to exit. RunSplashLogin() shows the
 * splash, whose first showing queues the structure upgrade and then the login; the user row found
 * there travels back by value as the function's result. The caller hands that row to ApplyLogin(),
 * which stores the id and installs the handler that builds a lock window at each lock. Inside the
 * dialogs a few flags keep order: they stop the upgrade from starting twice, the splash from
 * closing under an open login, and the lock window from closing before the password matched.
 */
#include "shell/login_forms.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/session_identity.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/upgrade.h"
#include "platform/sql.h"
#include "shell/help_viewer.h"
#include "shell/main_window.h"
#include "shell/setup_file.h"
#include "shell/widget_helpers.h"
#include "shell/work_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool Russian() { return PublishedIdentity().Russian(); }

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // A QPushButton inside a QDialog is auto-default from birth, so Enter anywhere in the box
    // could press one. It is switched off here, and a box that wants that behaviour turns it on
    // again through AnswerEnter().
    b->setAutoDefault(false);
    return b;
}

// The buttons of a box that Enter answers: the button with the focus, else the default one.
void AnswerEnter(std::initializer_list<QPushButton*> buttons, QPushButton* byDefault) {
    for (QPushButton* b : buttons) b->setAutoDefault(true);
    // The default button is expected to be in the list as well: the loop is what makes a button
    // auto-default, and this call just picks which one starts as the default.
    byDefault->setDefault(true);
}

// A small house, the picture of the program, drawn into a rectangle.
void DrawHouse(QPainter& p, const QRectF& r, const QColor& wall, const QColor& roof) {
    // Pen, brush and render hints are changed below; the save() and restore() pair gives the
    // caller its painter back as it was, so drawing can go on after the house.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    QPainterPath roofPath;
    // All points are fractions of the rectangle, so the same house serves the 52-pixel icon of the
    // login and the 96-pixel picture of the splash.
    roofPath.moveTo(r.left() + w * 0.02, r.top() + h * 0.48);
    roofPath.lineTo(r.left() + w * 0.5, r.top() + h * 0.05);
    roofPath.lineTo(r.right() - w * 0.02, r.top() + h * 0.48);
    roofPath.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(roof);
    p.drawPath(roofPath);
    p.setBrush(wall);
    // The wall starts at 0.45 of the height while the roof ends at 0.48, so the two overlap and no
    // gap shows at any size. In a rectangle 100 high the wall runs from 45 to 98, and the door,
    // from 66 to 98, ends on the same line.
    p.drawRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.45, w * 0.7, h * 0.53));
    p.setBrush(roof.darker(130));
    p.drawRect(QRectF(r.left() + w * 0.42, r.top() + h * 0.66, w * 0.16, h * 0.32));  // the door
    p.setBrush(QColor(0xFF, 0xE0, 0x8A));
    p.drawRect(QRectF(r.left() + w * 0.22, r.top() + h * 0.55, w * 0.13, h * 0.13));
    p.drawRect(QRectF(r.left() + w * 0.65, r.top() + h * 0.55, w * 0.13, h * 0.13));
    p.restore();
}

// The layout of the login and lock windows: the picture at the top left, two rows of a caption and a field beside
// it, the buttons at the bottom right.
void LayOutPictureForm(QDialog* dialog, const QPixmap& pixmap, QWidget* caption1, QWidget* field1, QWidget* caption2,
                       QWidget* field2, const QList<QPushButton*>& buttons) {
    auto* picture = new QLabel(dialog);
    picture->setPixmap(pixmap);
    auto* grid = new QGridLayout;
    grid->addWidget(caption1, 0, 0);
    grid->addWidget(field1, 0, 1);
    grid->addWidget(caption2, 1, 0);
    grid->addWidget(field2, 1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(grid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    // Constructing the layout on the dialog installs it; the nested layouts added next pass their
    // widgets to it, so one dialog takes one call of this function.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(row);
}

}  // namespace

// ------------------------------------------------------------------------------------------------- login

TSecretForm::TSecretForm(TDbSession& dm, int lastUserId, QWidget* parent)
    : QDialog(parent), Login(dm), lastUserId_(lastUserId) {
    setObjectName(QStringLiteral("SecretForm"));
    Shell().SetHelpTopic(QStringLiteral("mvqenter.htm"));
    // The topic is read back from the shell service, so the window and the Help button refer to
    // the same current topic.
    SetWindowHelpTopic(this, Shell().HelpTopic());
    setWindowTitle(Lang(QStringLiteral("AuthorizationAccess")));
    LabelUser = new QLabel(Lang(QStringLiteral("User")), this);
    LabelPassword = new QLabel(Lang(QStringLiteral("Password")), this);
    ComboUser = new QComboBox(this);
    ComboUser->setObjectName(QStringLiteral("ComboUser"));
    ComboUser->setEditable(true);
    // Text typed into the box must not become a new entry, because the entries mirror Login.Users.
    ComboUser->setInsertPolicy(QComboBox::NoInsert);
    ComboUser->setMinimumWidth(220);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    LabelUser->setBuddy(ComboUser);
    LabelPassword->setBuddy(EditPassword);
    // Room for the marked (bold) caption, so that marking a label does not cut it.
    for (QLabel* l : {LabelUser, LabelPassword}) {
        QFont f = l->font();
        f.setBold(true);
        l->setMinimumWidth(QFontMetrics(f).horizontalAdvance(l->text()) + 6);
    }
    ButtonOk = MakeButton(this, QStringLiteral("Ok"), "ButtonOk");
    ButtonCancel = MakeButton(this, Lang(QStringLiteral("Cancel")), "ButtonCancel");
    ButtonHelp = MakeButton(this, Lang(QStringLiteral("Help")), "ButtonHelp");
    AnswerEnter({ButtonOk, ButtonCancel, ButtonHelp}, ButtonOk);

    QPixmap house(56, 56);
    house.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is still being painted on.
        QPainter p(&house);
        DrawHouse(p, QRectF(2, 2, 52, 52), QColor(0xF3, 0xE9, 0xD2), QColor(0xB0, 0x3A, 0x2E));
    }
    LayOutPictureForm(this, house, LabelUser, ComboUser, LabelPassword, EditPassword,
                      {ButtonOk, ButtonCancel, ButtonHelp});

    connect(ButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
    // Execute() returns LoginResult and not the result of exec(), so the flag is cleared along
    // with the reject.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        LoginResult = false;
        reject();
    });
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic()); });
    // The label of the box being entered is marked; leaving the user box looks the user up (unless the user is
    // leaving the window by Cancel or Help).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inCombo = [this](QWidget* w) { return w && (w == ComboUser || ComboUser->isAncestorOf(w)); };
        if (inCombo(now)) MarkLabel(LabelUser);
        else if (now == EditPassword) MarkLabel(LabelPassword);
        // The target must be a widget of this form: now is null when the whole program loses the
        // focus, and a message box is a different window. Neither counts as leaving the user box,
        // so switching to another program brings up no message about an unknown user.
        if (inCombo(old) && !inCombo(now) && now && isAncestorOf(now) && now != ButtonCancel && now != ButtonHelp)
            UserExit();
    });
    // An editable combo box has an inner line edit, so the filter goes on both of them and Enter
    // is caught whichever receives it.
    for (QWidget* w : {static_cast<QWidget*>(ComboUser), static_cast<QWidget*>(EditPassword)}) w->installEventFilter(this);
    if (ComboUser->lineEdit()) ComboUser->lineEdit()->installEventFilter(this);

    // The dialog gets this form's own Login, so the new password goes through the same TUserLogin
    // object that asked for it. The handler is a member, so it can be replaced after construction.
    RunNewPassword = [this](TUserInfo& user) {
        TFormNewPassword form(Login, user, this);
        return form.Execute();
    };
}

void TSecretForm::MarkLabel(QLabel* active) {
    for (QLabel* l : {LabelUser, LabelPassword}) {
        QFont f = l->font();
        f.setBold(l == active);
        f.setUnderline(l == active);
        l->setFont(f);
    }
}

void TSecretForm::Prepare() {
    Login.LoadUsers();
    ComboUser->clear();
    int selected = 0;
    // Entries are added in the order of Login.Users, so the index found here is also the index in
    // the box. When no user has the remembered id, selected stays 0 and the first entry is taken.
    for (int i = 0; i < static_cast<int>(Login.Users.size()); ++i) {
        ComboUser->addItem(Login.Users[i].UserName);
        if (Login.Users[i].Id == lastUserId_) selected = i;
    }
    // The drop-down is made tall enough for the whole list; with an empty list the limit is still
    // 1.
    ComboUser->setMaxVisibleItems(std::max(1, ComboUser->count()));
    if (ComboUser->count() > 0) ComboUser->setCurrentIndex(selected);
    // Filling the box is not a lookup: User does not yet hold the preselected row. Clearing the
    // flag makes the first OkClick() call UserExit(), even if the user goes straight to the
    // password.
    userFound_ = false;
}

bool TSecretForm::Execute() {
    Prepare();
    // The user is preselected, so typing starts at the password. The label is marked by hand
    // because the focus change is not reported until the window is shown and active.
    EditPassword->setFocus();
    MarkLabel(LabelPassword);
    exec();
    return LoginResult;
}

bool TSecretForm::UserExit() {
    // The message and the setFocus() below can move the focus, and the focusChanged handler could
    // then call this method again. The nested call returns the result already found in place of a
    // second lookup and a second message.
    if (inExit_) return userFound_;
    inExit_ = true;
    userFound_ = Login.FindUser(ComboUser->currentText(), User);
    if (!userFound_) {
        ShowError(ComboUser, QStringLiteral("Not in user list!!!\r\nTry again."));
        ComboUser->setFocus();
    }
    inExit_ = false;
    return userFound_;
}

bool TSecretForm::OkClick() {
    // While the user box has the focus, Ok does nothing: the name is looked up on leaving the box.
    // After a failed lookup the focus is back there, so an Ok that follows does not repeat the
    // message.
    if (ComboUser->hasFocus() || (ComboUser->lineEdit() && ComboUser->lineEdit()->hasFocus())) return false;
    // The row in User is reused while it still belongs to the typed name. With "Ivanov" in User, "
    // IVANOV " trims and compares equal, so no new lookup is made; any other name goes through
    // UserExit() before its password is checked.
    if (!userFound_ || User.UserName.compare(TrimText(ComboUser->currentText()), Qt::CaseInsensitive) != 0)
        if (!UserExit()) return false;
    switch (Login.CheckPassword(User, EditPassword->text())) {
    case TUserLogin::Check::Accepted:
        LoginResult = true;
        accept();
        return true;
    case TUserLogin::Check::MustSetPassword:
        // The login succeeds here only after a new password was set. If that window is cancelled,
        // or no handler is installed, this window stays open with LoginResult unchanged.
        if (RunNewPassword && RunNewPassword(User)) {
            LoginResult = true;
            accept();
            return true;
        }
        EditPassword->setFocus();
        return false;
    // An answer of Wait gives a beep and leaves the typed password in place, without the message
    // for a wrong one.
    case TUserLogin::Check::Wait:
        SystemBeep();
        return false;
    case TUserLogin::Check::Wrong:
        break;
    }
    ShowError(EditPassword, Lang(QStringLiteral("InvalidPassword!!!")), true, -10, 10);
    EditPassword->setFocus();
    EditPassword->selectAll();
    // After repeated failures the next try waits a little longer each time.
    if (const int wait = Login.WaitMs(); wait > 0) {
        ButtonOk->setEnabled(false);
        EditPassword->setEnabled(false);
        // Disabling the password box takes the focus from it, so the timer enables it first and
        // then gives the focus back. With this as the context, the callback is dropped if the form
        // is destroyed during the wait.
        QTimer::singleShot(wait, this, [this] {
            ButtonOk->setEnabled(true);
            EditPassword->setEnabled(true);
            EditPassword->setFocus();
        });
    }
    return false;
}

void TSecretForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        LoginResult = false;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSecretForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the password box is the Ok; in the user box it moves on to the next widget,
            // and that focus change triggers the lookup. Returning true consumes the key,
            // otherwise the default button would be pressed as well.
            if (watched == EditPassword) OkClick();
            else focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------------------- new password

TFormNewPassword::TFormNewPassword(TUserLogin& login, TUserInfo& user, QWidget* parent)
    : QDialog(parent), login_(login), user_(user) {
    setObjectName(QStringLiteral("FormNewPassword"));
    const bool rus = Russian();
    setWindowTitle(rus ? QStringLiteral("Новый пароль") : QStringLiteral("New password"));
    auto* info = new QLabel(
        (rus ? QStringLiteral("У пользователя \"%1\" нет пароля.\nЗадайте пароль и повторите его.")
             : QStringLiteral("The user \"%1\" has no password.\nSet a password and type it again."))
            .arg(user.UserName),
        this);
    EditFirst = new QLineEdit(this);
    EditFirst->setObjectName(QStringLiteral("EditFirst"));
    EditSecond = new QLineEdit(this);
    EditSecond->setObjectName(QStringLiteral("EditSecond"));
    for (QLineEdit* e : {EditFirst, EditSecond}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(200);
    }
    ButtonOk = MakeButton(this, QStringLiteral("Ok"), "ButtonOk");
    ButtonCancel = MakeButton(this, Lang(QStringLiteral("Cancel")), "ButtonCancel");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(rus ? QStringLiteral("Пароль") : QStringLiteral("Password"), this), 0, 0);
    grid->addWidget(EditFirst, 0, 1);
    grid->addWidget(new QLabel(rus ? QStringLiteral("Ещё раз") : QStringLiteral("Again"), this), 1, 0);
    grid->addWidget(EditSecond, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter steps from the first entry to the second and then confirms. This relies on the buttons
    // not being auto-default: with a default button, Enter in the first entry would also press Ok
    // while the second is still empty.
    connect(EditFirst, &QLineEdit::returnPressed, this, [this] { EditSecond->setFocus(); });
    connect(EditSecond, &QLineEdit::returnPressed, this, [this] { OkClick(); });
}

bool TFormNewPassword::Execute() {
    EditFirst->setFocus();
    return exec() == QDialog::Accepted;
}

bool TFormNewPassword::OkClick() {
    QString error;
    // The check of the two entries is left to SetNewPassword(), which supplies the message. After
    // a failure the second entry is emptied and the first is selected, so both have to be
    // considered again.
    if (!login_.SetNewPassword(user_, EditFirst->text(), EditSecond->text(), error)) {
        ShowError(EditFirst, error);
        EditSecond->clear();
        EditFirst->setFocus();
        EditFirst->selectAll();
        return false;
    }
    accept();
    return true;
}

// ------------------------------------------------------------------------------------------------- splash

namespace {

// The splash's words after the check: the settings' own text; while they hold only its default (in English, before
// the first exit has written the captions of the user's language into them), the language table's caption.
QString CheckCompleteText(const QVariantMap& settings) {
    const QString key = QStringLiteral("select.checkcomplete");
    QVariantMap defaults;
    // The default is taken from a freshly filled map and read with the same SetupText(), so the
    // two texts are compared like for like.
    SetSetupDefaults(defaults);
    const QString text = SetupText(settings, key);
    if (text != SetupText(defaults, key)) return text;
    const QString caption = Lang(QStringLiteral("CheckComplete"));
    // A caption that is empty or equal to its own key is treated as missing from the language
    // table, and the default text is used after all.
    return caption.isEmpty() || caption == u"CheckComplete" ? text : caption;
}

}  // namespace

TFormPict::TFormPict(TDbSession& dm, TRegisters& registers, const QVariantMap& settings, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), dm_(dm), registers_(registers), settings_(settings) {
    setObjectName(QStringLiteral("FormPict"));
    // The fixed size goes with paintEvent(): the coloured band there is 130 pixels high, and the
    // top margin of 150 in the layout below starts the labels 20 pixels under it.
    setFixedSize(480, 270);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelDone = new QLabel(this);
    LabelDone->setObjectName(QStringLiteral("LabelDone"));
    LabelTime = new QLabel(this);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    LabelCompany = new QLabel(QStringLiteral("© Talvex"), this);
    LabelCompany->setObjectName(QStringLiteral("LabelCompany"));
    for (QLabel* l : {LabelVersion, LabelDone, LabelTime, LabelCompany}) l->setStyleSheet(QStringLiteral("color:#1F2D3D"));
    LabelCompany->setStyleSheet(QStringLiteral("color:#5A6B7D"));

    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    status->addWidget(LabelDone);
    status->addWidget(LabelTime);
    status->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 150, 24, 14);
    layout->addWidget(LabelVersion);
    layout->addLayout(status);
    layout->addStretch(1);
    layout->addWidget(LabelCompany);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TFormPict::Tick);
    // The clock is static, so all splashes share it and it starts at the first call. Only
    // differences between two readings matter; Start() takes the first one.
    ElapsedMs = [] {
        static QElapsedTimer clock;
        if (!clock.isValid()) clock.start();
        return clock.elapsed();
    };
    // The settings are held by reference and read when the login opens, not now, so the map passed
    // to the constructor must live as long as the splash.
    RunLogin = [this](TUserInfo& user) {
        TSecretForm form(dm_, SetupInt(settings_, QStringLiteral("prg.lastuser")), this);
        const bool ok = form.Execute();
        if (ok) user = form.User;
        return ok;
    };
}

void TFormPict::SetVersion(const QString& version) {
    LabelVersion->setText(SetupText(settings_, QStringLiteral("select.version")) + u' ' + version);
}

bool TFormPict::Execute(const QString& version) {
    SetVersion(version);
    LoginResult = false;
    // A loop of our own in place of exec(): the work of the first showing may already end the splash while show()
    // delivers pending events, before exec() would have a loop to leave, which would then wait for ever.
    bool closed = false;
    QEventLoop loop;
    // The connection must exist before show(), since the finished signal may come during it. In
    // that case closed is already true and the loop is never entered; otherwise quit() ends it.
    const auto ended = connect(this, &QDialog::finished, &loop, [&closed, &loop] {
        closed = true;
        loop.quit();
    });
    setWindowModality(Qt::ApplicationModal);
    show();
    if (!closed) loop.exec();
    disconnect(ended);
    return LoginResult;
}

void TFormPict::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the upgrade and the
    // login must be started by the first showing alone.
    if (activated_) return;
    activated_ = true;
    timer_->start();
    // A zero timer puts the work off until the event loop runs, so the show event is completed
    // first and the long work does not run inside it.
    QTimer::singleShot(0, this, &TFormPict::Start);
}

void TFormPict::Start() {
    // Set here too, so that calling Start() directly and showing the window afterwards does not
    // run the work twice.
    activated_ = true;
    started_ = ElapsedMs();
    // The program's files are found through the program's folders, never through the current directory, so the
    // process's current directory stays as it is.
    QCoreApplication::processEvents();
    TStructureUpgrade upgrade(dm_, registers_);
    upgrade.OnLabel = [this](const QString& text) {
        LabelDone->setText(text);
        // The upgrade occupies this thread, so events are handled here to repaint the new text.
        // Keys and clicks are held back, which keeps the user from acting on the program between
        // two steps.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    upgrade.Run();
    LabelDone->setText(CheckCompleteText(settings_) + QStringLiteral("..."));
    // From here on the splash may close, but loginRunning_ is raised before the login's own event
    // loop starts. Without it a tick after 5 seconds, a key or a click would close the splash
    // while its child window is still open.
    finished_ = true;
    // The clock keeps ticking while the login is open; the splash stays behind it until the login has ended.
    loginRunning_ = true;
    LoginResult = RunLogin && RunLogin(User);
    loginRunning_ = false;
    if (LoginResult) {
        // After a successful login the splash is not closed here; Tick(), a key or a click does
        // that.
        UserText = UserStatusText(User);
    } else if (isVisible()) {
        done(QDialog::Rejected);  // nothing left to show: the program ends
    }
}

void TFormPict::Tick() {
    // The ticks go on during the login, so its time counts. If the login ends after 40 seconds,
    // the next tick closes the splash; if it ends after 2 seconds, the splash stays until a tick
    // sees more than 5000 ms. An elapsed time of 65000 ms is shown as 00:01:05.
    const qint64 elapsed = ElapsedMs() - started_;
    LabelTime->setText(QTime(0, 0).addMSecs(static_cast<int>(elapsed)).toString(QStringLiteral("hh:mm:ss")));
    if (finished_ && !loginRunning_ && elapsed > 5000) {
        timer_->stop();
        done(LoginResult ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TFormPict::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler is not called, so Esc cannot reject the splash during the upgrade or
    // the login.
    if (finished_ && !loginRunning_) done(LoginResult ? QDialog::Accepted : QDialog::Rejected);
    else event->ignore();
}

void TFormPict::mousePressEvent(QMouseEvent*) {
    if (finished_ && !loginRunning_) done(LoginResult ? QDialog::Accepted : QDialog::Rejected);
}

void TFormPict::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect();
    p.fillRect(all, QColor(0xF7, 0xF9, 0xFC));
    QLinearGradient band(0, 0, width(), 130);
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    band.setColorAt(1, QColor(0x3C, 0x8D, 0xC9));
    p.fillRect(QRectF(0, 0, width(), 130), band);
    DrawHouse(p, QRectF(24, 18, 96, 96), QColor(0xF3, 0xE9, 0xD2), QColor(0xC0, 0x44, 0x32));
    QFont title = font();
    title.setBold(true);
    const QRectF titleRect(136, 28, width() - 150, 40);
    // Sizes run from 20 down to 10. The title has 480 - 150 = 330 pixels of width; a name too wide
    // even at 10 is drawn at 10.
    for (int size = 20; size > 9; --size) {  // the largest size at which the name fits
        title.setPointSize(size);
        if (QFontMetrics(title).horizontalAdvance(Title) <= titleRect.width()) break;
    }
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, Title);
    QFont sub = font();
    sub.setPointSize(10);
    p.setFont(sub);
    p.setPen(QColor(0xDC, 0xEB, 0xF8));
    p.drawText(QRectF(136, 70, width() - 150, 40), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Квартплата и коммунальные услуги"));
    p.setPen(QColor(0x9F, 0xB3, 0xC8));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel frame line fully inside the window; on the bare
    // rectangle half of it would fall outside.
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

// ------------------------------------------------------------------------------------------------- lock

TFormLock::TFormLock(const TUserInfo& user, QWidget* parent) : QDialog(parent), user_(user) {
    setObjectName(QStringLiteral("FormLock"));
    setWindowTitle(QStringLiteral("Программа заблокированна"));
    SetWindowHelpTopic(this, QStringLiteral("mvqlock.htm"));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* captionUser = new QLabel(QStringLiteral("Пользователь"), this);
    LabelUser = new QLabel(this);
    LabelUser->setObjectName(QStringLiteral("LabelUser"));
    QFont bold = LabelUser->font();
    bold.setBold(true);
    LabelUser->setFont(bold);
    auto* captionPassword = new QLabel(QStringLiteral("Введите пароль"), this);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setMinimumWidth(200);
    ButtonOk = MakeButton(this, QStringLiteral("Ok"), "ButtonOk");
    AnswerEnter({ButtonOk}, ButtonOk);
    QPixmap lock(48, 48);
    lock.fill(Qt::transparent);
    {
        QPainter p(&lock);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 5));
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, so 180 * 16 is a half circle. It ends
        // at y = 18 on both sides, where the two straight lines take over, and the body drawn
        // later covers their lower ends.
        p.drawArc(QRectF(13, 5, 22, 26), 0, 180 * 16);
        p.drawLine(QPointF(13, 18), QPointF(13, 22));
        p.drawLine(QPointF(35, 18), QPointF(35, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD9, 0xA4, 0x1E));
        p.drawRoundedRect(QRectF(7, 21, 34, 25), 4, 4);
        p.setBrush(QColor(0x5A, 0x40, 0x0A));
        p.drawEllipse(QRectF(21, 28, 6, 6));
        p.drawRect(QRectF(23, 32, 2, 7));
    }
    LayOutPictureForm(this, lock, captionUser, LabelUser, captionPassword, EditPassword, {ButtonOk});
    connect(ButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TFormLock::Execute() {
    LabelUser->setText(user_.UserName.isEmpty() ? QStringLiteral("Администратор") : user_.UserName);
    Shell().SetHelpTopic(QStringLiteral("mvqlock.htm"));
    unlocked_ = false;
    EditPassword->clear();
    EditPassword->setFocus();
    exec();
}

bool TFormLock::OkClick() {
    if (PasswordMatches(EditPassword->text(), user_.StoredPassword, false)) {
        // The flag goes up before accept(), because closeEvent() and reject() refuse to let the
        // window go while it is false.
        unlocked_ = true;
        accept();
        return true;
    }
    ShowWarning(EditPassword, QStringLiteral("Пароль задан неверно"));
    EditPassword->setFocus();
    EditPassword->selectAll();
    return false;
}

void TFormLock::keyPressEvent(QKeyEvent* event) {
    // Enter is the Ok; Esc asks to close, which is refused without the Ok.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TFormLock::closeEvent(QCloseEvent* event) {
    if (!unlocked_) event->ignore();
    else QDialog::closeEvent(event);
}

void TFormLock::reject() {
    // QDialog brings several ways of leaving together in reject(), including its handling of a
    // close event, so the refusal here also covers those that do not pass through keyPressEvent().
    if (unlocked_) QDialog::reject();
}

void InstallLockWindow(TForm1& form, TDbSession& dm, const TUserInfo& user) {
    // The user row is copied into the handler, while the session is captured by reference and must
    // outlive the handler stored in the form. Installing again for another user replaces the
    // earlier handler.
    form.RunLockWindow = [&dm, user] {
        // A fresh copy is made for each lock, so a password read from the database does not
        // overwrite the one from the login, which remains the fallback next time.
        TUserInfo current = user;
        // The server does not answer: the password of the login.
        current.StoredPassword = ReadStoredPassword(dm, user.Id, user.StoredPassword).ValueOr(user.StoredPassword);
        TFormLock lock(current);
        lock.Execute();
    };
}

// ------------------------------------------------------------------------------------------------- start-up

std::optional<TUserInfo> RunSplashLogin(TDbSession& dm, TRegisters& registers, const QVariantMap& settings,
                                        const QString& version, const QString& title, QWidget* parent) {
    TFormPict pict(dm, registers, settings, parent);
    // Title is read when the splash paints itself, so it has to be set before Execute() shows the
    // window.
    pict.Title = title;
    if (!pict.Execute(version)) return std::nullopt;
    return pict.User;
}

void ApplyLogin(TForm1& form, TDbSession& dm, const TUserInfo& user) {
    // This is the key from which the splash takes the user to preselect in the login window.
    form.SetSetting(QStringLiteral("prg.lastuser"), user.Id);
    form.UserText = UserStatusText(user);
    InstallLockWindow(form, dm, user);
}

bool ConfirmExit(QWidget* parent) {
    TFormClosePGM confirm(parent);
    return confirm.Execute();
}

// ------------------------------------------------------------------------------------------------- exit

QRegion PictureRegion(const QImage& picture) {
    QRegion region;
    if (picture.isNull()) return region;
    // The conversion gives one 32-bit value per pixel, which is what allows a scan line to be read
    // as an array of QRgb.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        // Each pass skips background and then measures one run. For a row B B X X X B X, with B
        // the background, it adds a rectangle at x = 2 of width 3 and one at x = 6 of width 1. A
        // row that ends in background leaves x equal to start, and nothing is added.
        while (x < image.width()) {
            while (x < image.width() && line[x] == background) ++x;
            const int start = x;
            while (x < image.width() && line[x] != background) ++x;
            if (x > start) region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

TFormClosePGM::TFormClosePGM(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FormClosePGM"));
    ShowHelpBeside(this);  // the question stays in sight while its help is read
    // The picture: a rounded panel with the question, on a background colour that the window's shape leaves out.
    const QSize size(380, 170);
    picture_ = QImage(size, QImage::Format_ARGB32);
    // The panel's rounded corners leave pixel (0, 0) in this colour, and PictureRegion() takes
    // that pixel as the background. The colour must not be used inside the picture, or the window
    // would get holes there.
    picture_.fill(QColor(0xFF, 0x00, 0xFF));
    {
        QPainter p(&picture_);
        p.setRenderHint(QPainter::Antialiasing, false);  // crisp edges: no blend with the background colour
        const QRectF panel(1, 1, size.width() - 2, size.height() - 2);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(0x2B, 0x5F, 0xA3));
        g.setColorAt(1, QColor(0x17, 0x3A, 0x6B));
        p.setPen(QPen(QColor(0x0E, 0x24, 0x45), 2));
        p.setBrush(g);
        p.drawRoundedRect(panel, 22, 22);
        // Smoothing can be switched on now: the house and the text lie within the panel, so their
        // edges blend with the panel and not with the background colour.
        p.setRenderHint(QPainter::Antialiasing, true);
        DrawHouse(p, QRectF(20, 22, 70, 70), QColor(0xF3, 0xE9, 0xD2), QColor(0xC0, 0x44, 0x32));
        QFont f = font();
        f.setPointSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(104, 22, size.width() - 120, 70), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   QStringLiteral("Завершить работу с программой?"));
    }
    setFixedSize(size);
    // Centred over the window that asks, inside the screen, by the program itself: its place is known from the
    // start, so the help of F1 goes beside it even before the window manager has reported where the box is.
    if (parent) {
        QRect place(QPoint(0, 0), size);
        place.moveCenter(parent->window()->frameGeometry().center());
        // The box may be larger than the space left around a window near the screen edge, so the
        // centred place is corrected against the area available on the parent's screen.
        if (const QScreen* screen = parent->screen()) place = PlaceInside(place, screen->availableGeometry());
        move(place.topLeft());
    }
    setAttribute(Qt::WA_TranslucentBackground, false);
    setMask(PictureRegion(picture_));
    ButtonYes = MakeButton(this, QStringLiteral("Да"), "ButtonYes");
    ButtonNo = MakeButton(this, QStringLiteral("Нет"), "ButtonNo");
    // The question asks to do what the user has just asked for: Enter answers Yes.
    AnswerEnter({ButtonYes, ButtonNo}, ButtonYes);
    // The buttons have no layout and are placed on the fixed 380 by 170 picture: Yes covers x 180
    // to 264 and No 274 to 358, both y 118 to 148. That leaves a gap of 10 and a margin of 22 on
    // the right and below.
    ButtonYes->setGeometry(size.width() - 200, size.height() - 52, 84, 30);
    ButtonNo->setGeometry(size.width() - 106, size.height() - 52, 84, 30);
    connect(ButtonYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFormClosePGM::Execute() { return exec() == QDialog::Accepted; }

void TFormClosePGM::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void TFormClosePGM::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // The window has no title bar, so it is dragged by its picture. Pressing at (520, 330) with
    // the window at (500, 300) stores (20, 30); moving the pointer to (620, 380) then puts the
    // window at (600, 350), keeping the same point under the pointer.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFormClosePGM::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void TFormClosePGM::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

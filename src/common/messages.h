// Message boxes of the system. Every error, warning, notice and question goes through the installed
// MessageService: the program installs the balloon boxes, tests a recorder with scripted answers.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a box, in their fixed order of appearance.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    // Not a button: with mbNo, Enter answers No (a question whose Yes changes stored data the user may not mean).
    mbDefaultNo = 1u << 11,
};

// Modal results.
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// The result of the button that Enter presses (OK, else No with mbDefaultNo, else Yes, else Retry) and that Esc presses
// (Cancel, else No, else OK).
int DefaultButtonResult(unsigned buttons);
int CancelButtonResult(unsigned buttons);

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a modal box and returns its modal result. Control (may be null) is what the message is about.
    virtual int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX,
                           int offsetY) = 0;
    // The desktop's beep (information boxes and some checks sound one); silent by default.
    virtual void Beep() {}
};

// The installed service. Until the program installs its message boxes (and in tools without windows) each box is
// written to the error stream and answered as Esc would answer it.
MessageService& Messages();
// Installs a service (not owned); null restores the error-stream service.
void SetMessageService(MessageService* service);
// Sounds the beep of the installed service.
void SystemBeep();

// The six entry points.
void ShowError(QWidget* control, const QString& text, bool isError = true, int offsetX = 0, int offsetY = 0);
void ShowWarning(QWidget* control, const QString& text, int offsetX = 0, int offsetY = 0);
void ShowInfo(QWidget* control, const QString& text, int offsetX = 0, int offsetY = 0);
void ShowLangError(QWidget* control, const QString& item, const QString& suffix, bool isError = true, int offsetX = 0,
                   int offsetY = 0);
bool AskYesNo(QWidget* control, const QString& text, int offsetX = 0, int offsetY = 0);
// The same question with No as the answer of Enter.
bool AskYesNoDefaultNo(QWidget* control, const QString& text);
// A plain box with the text and an OK button.
void ShowMessage(const QString& text);
int AskYesNoCancel(QWidget* control, const QString& text, int offsetX = 0, int offsetY = 0);

#include "common/messages.h"

#include "common/balloon.h"
#include "common/shell_services.h"

#include <QApplication>

namespace {
MessageService* g_service = nullptr;
}  // namespace

int DefaultButtonResult(unsigned buttons) {
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    return mrRetry;
}

int CancelButtonResult(unsigned buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
}

MessageService& Messages() {
    if (g_service) return *g_service;
    static BalloonMessageService balloons;
    return balloons;
}

void SetMessageService(MessageService* service) { g_service = service; }

void ShowError(QWidget* control, const QString& text, bool isError, int offsetX, int offsetY) {
    if (isError)
        Messages().MessageDlg(text.isEmpty() ? QStringLiteral("Error !!!") : text, MsgDlgType::Error, mbOK, control,
                              offsetX, offsetY);
    else
        Messages().MessageDlg(text, MsgDlgType::Custom, mbOK, control, offsetX, offsetY);
}

void ShowWarning(QWidget* control, const QString& text, int offsetX, int offsetY) {
    Messages().MessageDlg(text.isEmpty() ? QStringLiteral("Warning !!!") : text, MsgDlgType::Warning, mbOK, control,
                          offsetX, offsetY);
}

void ShowInfo(QWidget* control, const QString& text, int offsetX, int offsetY) {
    QApplication::beep();
    Messages().MessageDlg(text.isEmpty() ? QStringLiteral("Information !!!") : text, MsgDlgType::Information, mbOK,
                          control, offsetX, offsetY);
}

void ShowLangError(QWidget* control, const QString& item, const QString& suffix, bool isError, int offsetX,
                   int offsetY) {
    ShowError(control, Shell().GetLangItem(item, QString()) + suffix, isError, offsetX, offsetY);
}

void ShowMessage(const QString& text) { Messages().MessageDlg(text, MsgDlgType::Custom, mbOK, nullptr, 0, 0); }

bool AskYesNo(QWidget* control, const QString& text, int offsetX, int offsetY) {
    // The text is shown as it stands; a doubled percent sign (the escaped form callers use) shows as one.
    QString shown = text;
    shown.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return Messages().MessageDlg(shown, MsgDlgType::Confirmation, mbYes | mbNo, control, offsetX, offsetY) == mrYes;
}

int AskYesNoCancel(QWidget* control, const QString& text, int offsetX, int offsetY) {
    return Messages().MessageDlg(text, MsgDlgType::Confirmation, mbYes | mbNo | mbCancel, control, offsetX, offsetY);
}

int RecordingMessageService::MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget*, int, int) {
    boxes.push_back(Box{kind, text, buttons});
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    return CancelButtonResult(buttons);
}

QStringList RecordingMessageService::Texts() const {
    QStringList out;
    for (const auto& b : boxes) out << b.text;
    return out;
}

ScopedMessageRecorder::ScopedMessageRecorder() : previous_(g_service) { SetMessageService(this); }

ScopedMessageRecorder::~ScopedMessageRecorder() { SetMessageService(previous_); }

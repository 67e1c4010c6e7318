/*
 * Routes each notice and question to the one current MessageService and reduces its modal result
 * to what the caller needs. The Show and Ask helpers choose the text, kind and button set, then
 * fetch the service through Messages() on every call, so a newly installed service takes effect at
 * once. With none installed, a stream service prints the text and answers without waiting for
 * anyone.
 */
#include "common/messages.h"

#include "common/shell_services.h"

#include <cstdio>

namespace {
// Null means that the stream service answers. An installed service must outlive its time here,
// since only the pointer is kept.
MessageService* g_service = nullptr;
}  // namespace

int DefaultButtonResult(unsigned buttons) {
    if (buttons & mbOK) return mrOk;
    // The flag counts only together with mbNo; without that button the choice falls through to
    // Yes.
    if ((buttons & mbDefaultNo) && (buttons & mbNo)) return mrNo;
    if (buttons & mbYes) return mrYes;
    return mrRetry;
}

int CancelButtonResult(unsigned buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    // Also the answer for a set with neither Cancel nor No, so an OK-only notice yields mrOk.
    return mrOk;
}

namespace {

// The service of a process without message boxes: the text goes to the error stream, the answer is Esc's.
class StreamMessageService : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // A Yes/No question therefore comes back as mrNo, and AskYesNo returns false.
        return CancelButtonResult(buttons);
    }
};

}  // namespace

MessageService& Messages() {
    if (g_service) return *g_service;
    static StreamMessageService stream;
    return stream;
}

void SetMessageService(MessageService* service) { g_service = service; }

void SystemBeep() { Messages().Beep(); }

void ShowError(QWidget* control, const QString& text, bool isError, int offsetX, int offsetY) {
    // Only the error branch replaces an empty text; the plain box shows it empty.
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
    // The beep comes first because the modal box returns only once it is closed.
    SystemBeep();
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

bool AskYesNoDefaultNo(QWidget* control, const QString& text) {
    return Messages().MessageDlg(text, MsgDlgType::Confirmation, mbYes | mbNo | mbDefaultNo, control, 0, 0) == mrYes;
}

int AskYesNoCancel(QWidget* control, const QString& text, int offsetX, int offsetY) {
    // The raw modal result is returned so that the caller can tell No from Cancel.
    return Messages().MessageDlg(text, MsgDlgType::Confirmation, mbYes | mbNo | mbCancel, control, offsetX, offsetY);
}

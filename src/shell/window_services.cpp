/*
 * Plugs the window layer's services into global hooks on construction and clears them in reverse
 * order on destruction, before the member objects behind them die.
 */
#include "shell/window_services.h"

#include "shell/index_form.h"

WindowServices::WindowServices(bool withMessageBoxes) : messageBoxes_(withMessageBoxes) {
    if (messageBoxes_) SetMessageService(&balloons_);
    SetFileDialogService(&fileDialogs_);
    SetHelpViewer(&helpViewer_);
    SetReindexObserver(&IndexForm());
}

WindowServices::~WindowServices() {
    SetReindexObserver(nullptr);
    SetHelpViewer(nullptr);
    SetFileDialogService(nullptr);
    if (messageBoxes_) SetMessageService(nullptr);
}

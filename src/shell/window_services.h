// The window-layer implementations of the seams that the lower libraries call: message boxes, file dialogs, the
// help viewer and the reindex window. The program installs them for its lifetime; tools and tests without windows
// keep the defaults (the error stream, cancelled dialogs, no viewer).
#pragma once

#include "shell/balloon.h"
#include "shell/help_viewer.h"
#include "shell/qt_dialogs.h"

class WindowServices {
public:
    // Installs the balloon boxes (unless a message service is already installed), Qt's file dialogs, the help
    // viewer and the reindex window.
    explicit WindowServices(bool withMessageBoxes = true);
    ~WindowServices();
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    BalloonMessageService balloons_;
    QtFileDialogService fileDialogs_;
    TextBrowserHelpViewer helpViewer_;
    bool messageBoxes_;
};

// The windows of the shell's own settings, registered with the window factory under the names their commands
// use: "setup" (the organisation settings, argument "page"), "start" (getting started) and "checkupdates" (the
// update check of the Help menu, which opens no window). Each window may be open only once: a second request brings
// the open one forward. The working month ("setperiod") registers itself (working_month_window.h).
#pragma once

class TDbSession;
class TForm1;
class WindowFactory;

void RegisterSettingsWindows(WindowFactory& factory, TForm1& form, TDbSession& dm);

// The update check with its messages: the server from the setting "update.server" (else the product's web page),
// the compared version the program's own (the main window's VersionText, set at start-up).
int CheckProgramUpdates(TForm1& form, bool showMessages);

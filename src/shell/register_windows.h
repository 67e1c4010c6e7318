// The shell's own windows in the window factory: the settings, the working month, the getting-started window, the
// update check, the about box and the database dump. The settings and the working month work on the main window
// itself, so the shell's registration takes it.
#pragma once

class TDMform;
class TForm1;
class WindowFactory;

namespace shell {
void Register(WindowFactory& factory, TForm1& form, TDMform& dm);
}  // namespace shell

// The register commands that other windows run through the window factory. The options window's register page
// runs "kkm.driverproperties" (the driver's settings dialog), "kkm.status" (the register's state) and
// "kkm.testmodeinfo" (the test mode's text) with the arguments "driver" (the driver name typed there), "type"
// (the register kind, already in the settings block) and "target" (the window, whose ShowDeviceStatus receives the
// device text and the date-time text).
#pragma once

class Tk_DMform;
class WindowFactory;

void RegisterFiscalCommands(WindowFactory& factory, Tk_DMform& kkm);

// Registers the end-of-shift window under "endodkkm" and the receipts journal under "korkkm" (one window each; a
// second request brings it forward).
#pragma once

class Tk_DMform;
class WindowFactory;

void RegisterKkmShiftWindows(WindowFactory& factory, Tk_DMform& kkm);

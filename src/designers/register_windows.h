// The designer windows in the window factory.
#pragma once

class TDMform;
class WindowFactory;

namespace designers {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace designers

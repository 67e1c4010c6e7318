// The exchange with the state housing information system in the window factory.
#pragma once

class TDMform;
class WindowFactory;

namespace exchange {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace exchange

// The administration windows in the window factory.
#pragma once

class TDMform;
class WindowFactory;

namespace admin {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace admin

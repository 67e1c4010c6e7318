// Every window of the program in the window factory: each library registers its own, lowest library first.
#pragma once

#include "admin/register_windows.h"
#include "billing/register_windows.h"
#include "designers/register_windows.h"
#include "exchange/register_windows.h"
#include "fiscal/register_windows.h"
#include "reports/register_windows.h"
#include "shell/register_windows.h"
#include "windows/register_windows.h"

inline void RegisterProgramWindows(WindowFactory& factory, TForm1& form, TDMform& dm, Tk_DMform& kkm) {
    shell::Register(factory, form, dm);
    windows::Register(factory, dm);
    reports::Register(factory, dm);
    billing::Register(factory, dm);
    fiscal::Register(factory, kkm);
    designers::Register(factory, dm);
    exchange::Register(factory, dm);
    admin::Register(factory, dm);
}

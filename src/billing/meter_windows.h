// The meter windows in the window factory:
//   "listcount", "listcounthouse", "meterlist"  the meter list of an account or a house. Args: "Kind" ("flat" or
//        "house"; listcount and listcounthouse give their own), "Execute" (TExecute: the user's rights for the
//        command; without it the list only shows), "OwnerId" (else the current account, or the current house).
//        The account's list is opened once and brought forward after that.
//   "entercount"   the quick reading entry of the current account (once). Args: "LockAccount".
//   "meterparams"  the meter parameters. Args: "Mode" ("n" or "k"), "Kind", "MeterId", "ServiceId", "OwnerId",
//        "Reason".
//   "meterreport"  the meter report (once). Args: "OwnerId" (text), "Kind".
#pragma once

class TDbSession;
class TTableRegistry;
class WindowFactory;

void RegisterMeterWindows(WindowFactory& factory, TDbSession& db, TTableRegistry& registry);

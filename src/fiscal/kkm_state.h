// What every piece of the register layer shares: the receipt line, the process-wide register state and the
// register settings of the settings block. Amounts are Money; the drivers' doubles are converted where they are
// read and written.
#pragma once

#include "common/money.h"

#include <QString>

#include <array>
#include <optional>

// One receipt line.
struct Tk_Plat {
    quint16 Service = 0;   // service id
    QString Name;          // service name (`services`.`name`)
    Money Sum;             // amount of the line
    quint16 ScodPlat = 0;  // service id written into `scod_plat` and used for the `pay` row
    quint8 DocType = 0;    // `doctype`; 0 for payments
    quint8 Section = 0;    // `section`; 1 for payments
    qint64 IdKkm = 0;      // id of the `kkm_pay` row written for the line
};

// A receipt holds at most this many lines.
inline constexpr int kKkmMaxLines = 50;

// What a register reports of the last receipt it printed (KkmReadLastReceipt).
struct KkmLastReceipt {
    QString Serial;        // the register's serial number
    int Number = 0;        // the number of its last receipt; 0 when it printed none
    double PrintedAt = 0;  // that receipt's date and time by the register's clock
    std::optional<Money> Total;  // its total; none when the register cannot say
    bool Refund = false;   // a return of a sale
    int Shift = -1;        // the register's shift it was printed in; -1 when the register cannot say
    int CurrentShift = 0;  // the register's shift now
};

// The state of the register layer: one instance for the program, zeroed at start.
struct KkmState {
    bool Loaded = false;        // InitKkmSettings has run
    quint16 FilialNumber = 0;   // copy of kkm.filialnumber
    quint16 ComputerId = 0;     // copy of kkm.computerid
    QString CashierName;        // name of the logged-in user
    double ShiftDate = 0;       // date of the current shift
    quint16 ShiftNumber = 0;    // number of the current shift (`n_sh`)
    QString Serial;             // serial number of the register (`sn_kkm`)
    QString DeviceText;         // description of the register, or its error text
    bool ShiftOpen = false;     // the register reports an open shift
    bool NeedCloseShift = false;  // a shift of an earlier day is still open: no receipts until it is closed
    QString ClockDateText;      // the register clock, "dd.mm.yyyy"
    QString ClockTimeText;      // the register clock, "hh:mm:ss"
    QString OrgName;            // organisation name printed at the head of receipts
    quint16 Org = 0;            // value for `kkm_pay`.`org`
    qint32 ReceiptNumber = 0;   // number of the receipt being written (`slip`)
    double SaleTime = 0;        // time at which the current receipt was started
    Money DaySales;             // the register's sales of the day
    Money DayReturns;           // the register's returns of the day
    Money DayNet;               // their difference
    Money RegistryNet;          // net payments of the day by `kkm_pay` (end-of-shift window)
    Money RegistryReturns;      // refunds of the day by `kkm_pay`
    std::array<Tk_Plat, kKkmMaxLines> Lines{};  // the receipt lines being written and stored
    quint16 LineCount = 0;
    std::array<Tk_Plat, kKkmMaxLines> SaleLines{};  // copy of the lines handed to the sale operations
    quint16 SaleLineCount = 0;
    Money SaleTotal;            // running total of the receipt being sold
    KkmLastReceipt TestReceipt;  // test mode: the last payment document shown in this run (Number 0: none yet)
};

// Driver kinds (kkm.type).
enum KkmKind : int { kKkmAtol = 0, kKkmShtrih = 1, kKkmTest = 2 };

// The register keys of the settings block.
namespace kkmkeys {
inline const QString On = QStringLiteral("kkm.on");
inline const QString ModeDriver = QStringLiteral("kkm.modedriver");
inline const QString Type = QStringLiteral("kkm.type");
inline const QString Driver = QStringLiteral("kkm.driver");
inline const QString FilialNumber = QStringLiteral("kkm.filialnumber");
inline const QString ComputerId = QStringLiteral("kkm.computerid");
inline const QString Sn = QStringLiteral("kkm.sn");
inline const QString DtWork = QStringLiteral("kkm.dtwork");
inline const QString DtEnd = QStringLiteral("kkm.dtend");
inline const QString ShWork = QStringLiteral("kkm.shwork");
inline const QString ShEnd = QStringLiteral("kkm.shend");
inline const QString LastN = QStringLiteral("kkm.lastn");
inline const QString CountOrg = QStringLiteral("kkm.countorg");
inline const QString Tax1 = QStringLiteral("kkm.tax1");
inline const QString WriteOperClient = QStringLiteral("kkm.writeoperclient");
// The register's system-administrator password (the Z-report): a setting of its own, default
// fiscal::kDefaultAdminPassword.
inline const QString AdminPassword = QStringLiteral("kkm.adminpassword");
inline const QString PayCash = QStringLiteral("pay.cash");
inline const QString PayInfo = QStringLiteral("pay.info");
inline const QString PayPanelHeight = QStringLiteral("pay.panelheight");
inline const QString PayLastOrg = QStringLiteral("pay.lastorg");
}  // namespace kkmkeys

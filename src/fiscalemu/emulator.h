// The register emulator: a stand-in for the АТОЛ driver ("AddIn.FprnM45") and the Штрих-М driver ("Addin.DrvFR")
// that answers every member the program uses, so every register operation runs and is tested without a device.
//
// There is one emulated register per ProgID, shared by every driver object of the program, as real drivers share
// one device; each driver object keeps its own properties and last result, as a real driver object does. The
// register keeps its settings and state (shift, receipt numbers, money registers, an open receipt) in a file of
// the state folder, so an open shift survives a restart of the program. Everything it prints goes to a tape.
//
// Result codes and texts that the program leaves to the device are the emulator's own:
//   АТОЛ:    0 "Ошибок нет", -1 "Нет связи", -6 "Недопустимое значение", -11 "Устройство не включено",
//            -3800 "Команда не поддерживается в данном режиме", -3801 "Неверный пароль",
//            -3807 "Неверный номер регистра", -3816 "Чек открыт - операция невозможна",
//            -3817 "Чек закрыт - операция невозможна", -3822 "Смена превысила 24 часа".
//   Штрих-М: 0 "Ошибок нет", -1 "Нет связи", 51 "Некорректные параметры в команде",
//            69 "Сумма всех типов оплаты меньше итога чека", 74 "Открыт чек - операция невозможна",
//            78 "Смена превысила 24 часа", 79 "Неверный пароль", 115 "Команда не поддерживается в данном режиме".
// Any other code (injected by a test) reads "Ошибка устройства".
//
// What it emulates of each device:
//   АТОЛ: every method but ShowProperties needs DeviceEnabled. Modes 1 (registration, any operator password: a
//   positive number), 2 (X-report) and 3 (Z-report), both with the system-administrator password. Receipt types
//   1 sale and 2 return; payment in cash (TypeClose 0): Payment pays Summ in, CloseCheck pays the rest and prints
//   the change. Register 3 gives the shift's payments of CheckType in
//   Summ; register 19 gives SessionOpened, Session (the shift number) and CheckNumber (the number the next
//   receipt gets); register 51 the last receipt closed: CheckNumber, CheckType (0 when none), Summ, Session (its
//   shift), Date and Time. ReportType 1 is the Z-report, 2 the X-report.
//   Штрих-М: every device command takes Password (any positive number; PrintReportWithCleaning needs the
//   system-administrator password). ECRMode 2 open shift, 3 open shift over 24 hours, 4 closed shift, 8 open
//   receipt. CheckType 0 sale and 2 return of sale; Sale and ReturnSale open a receipt when none is open.
//   Operation register 152 is the number of the last receipt; cash registers 193 and 195 the shift's sales and
//   returns of sales. CloseCheck takes the payment in Summ1..Summ4 and prints the change. FNGetStatus gives
//   DocumentNumber, the last fiscal document (a receipt or a Z-report); FNFindDocument gives of that document only
//   (any other number: 51) DocumentType (3 receipt, 5 shift-close report), OperationType (1 sale, 2 return), Summ1
//   and its Date and Time (until the next call); FNGetCurrentSessionParams gives SessionNumber (the open shift,
//   else the last one closed) and SessionState (1 open).
//   Both: a receipt opens the shift when it is closed; a shift older than 24 hours takes no receipt; the Z-report
//   prints the shift's totals, zeroes them, closes the shift and moves the shift number on; receipt numbers run
//   on across shifts.
#pragma once

#include "platform/fiscal/driver.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QDialog;

namespace fiscalemu {

// Registers both personalities in the driver factory. StateFolder names the folder of the state files when a
// register is first used (the "FR" work folder of the open information base); an empty folder keeps the state in
// memory only. The state and the tape are opened through a descriptor of that folder and never through a symbolic
// link (folderfile::Folder): a link or another kind of file in their place is refused with a warning, and the
// register then keeps its state in memory.
void RegisterEmulator(std::function<QString()> stateFolder);

// How the settings dialog (the answer to ShowProperties) is run: by default modally; tests replace it.
void SetDialogRunner(std::function<int(QDialog&)> runner);

// The settings of an emulated register, changed in its settings dialog and kept with its state.
struct EmuSettings {
    QString SerialNumber;
    int Model = 0;             // АТОЛ model code (UModel)
    QString Description;       // Штрих-М model text (UDescription)
    int CodePage = 0;
    bool Fiscal = false;       // АТОЛ: the register is fiscalised
    int AdminPassword = fiscal::kDefaultAdminPassword;
};

// What a register holds between calls.
struct EmuState {
    int Mode = 0;              // АТОЛ mode
    bool ShiftOpen = false;
    int ShiftNumber = 1;       // the open shift, or the one the next receipt opens
    double ShiftOpenedAt = 0;  // register clock when the shift opened
    int LastReceipt = 0;       // number of the last closed receipt
    qint64 Sales = 0;          // the shift's sales, kopecks
    qint64 Returns = 0;        // the shift's returns, kopecks
    int ReceiptType = -1;      // type of the open receipt; -1 when none is open
    qint64 ReceiptTotal = 0;   // kopecks registered in the open receipt
    qint64 ReceiptPaid = 0;    // АТОЛ: kopecks paid in (Payment) to the open receipt
    int ReceiptLines = 0;
    int ZReports = 0;
    // The last receipt closed, as the register reports it when asked.
    qint64 LastTotal = 0;      // its total, kopecks
    bool LastSale = true;      // a sale (else a return of a sale)
    double LastAt = 0;         // register clock when it was closed
    int LastShift = 0;         // the shift it was printed in
    // The fiscal documents: every receipt closed and every Z-report is one, numbered on from 1.
    int Documents = 0;
    int LastDocumentType = 0;  // 3 a receipt, 5 a shift-close report; 0 none yet
};

// One exchange with a register, as the call log keeps it.
struct CallEntry {
    enum Kind { Put, Get, Call };
    Kind kind = Call;
    QString name;   // as the caller spelt it
    QVariant value; // the value put or read
    int result = 0; // the result code of a call
    // "Name='text'", "Name=12" for a put, "Name -> 0" for a call, "?Name=..." for a read.
    QString Text() const;
};

// Test hooks. The program's fiscal code holds only an IFiscalDriver and cannot reach them.
namespace hooks {
// The next call of Member (after Skip calls of it that pass) fails with Code and changes nothing.
void FailNext(const QString& progId, const QString& member, int code, int skip = 0);
// Every method call answers -1 "Нет связи" while set (ShowProperties still works).
void SetNotResponding(const QString& progId, bool on);
// The register clock: a fixed value, or the program's clock (tdt::Now) when 0.
void SetFixedClock(const QString& progId, double value);
std::vector<CallEntry> CallLog(const QString& progId);
void ClearCallLog(const QString& progId);
// The puts and calls of the log as texts, in order (reads left out).
QStringList CallTexts(const QString& progId);
// Every line the register printed, in order.
QStringList Tape(const QString& progId);
EmuState State(const QString& progId);
EmuSettings Settings(const QString& progId);
void SetSettings(const QString& progId, const EmuSettings& settings);
// The program is killed (SIGKILL, as from outside) right after the next call of Member has run and the register
// has written its state and tape: the moment between a receipt's print and the commit of its rows.
void KillAfter(const QString& progId, const QString& member);
// A register fresh from the factory: settings and state to their defaults, its state file removed, log, tape and
// hooks emptied.
void Reset(const QString& progId);
// Forgets every register held in memory, as a restart of the program does: the next use reads the state files.
void Restart();
}  // namespace hooks

}  // namespace fiscalemu

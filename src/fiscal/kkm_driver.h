// Access to the register's driver: obtaining the driver object, the operator password, testing and showing a
// driver result, and the small reads and descriptions of the register for the three driver kinds (0 АТОЛ,
// 1 Штрих-М, 2 test mode without a driver; kkm.type is read at every call).
#pragma once

#include "platform/fiscal/driver.h"

#include <QString>

#include <functional>
#include <memory>

class Tk_DMform;
using fiscal::IFiscalDriver;

// The window's driver object. With an empty kkm.driver nothing happens and the result is null (the test mode).
// Otherwise the object of that ProgID is made when the window holds none; on kind 0 its ApplicationHandle is set
// at every call. A ProgID without a driver gives the message "Не удалось создать объект общего драйвера ККМ!" and
// the window keeps no object; the operations then answer as a register without a link.
IFiscalDriver* GetDriver(Tk_DMform& kkm, std::unique_ptr<IFiscalDriver>& driver);
// The same for a driver name given apart from kkm.driver (the options window's, before it is stored).
IFiscalDriver* GetDriver(Tk_DMform& kkm, std::unique_ptr<IFiscalDriver>& driver, const QString& progId);

// The driver the operations talk to: the window's object, or, when it has none, a stand-in that answers every
// call with -1 "Драйвер ККМ не создан".
IFiscalDriver& DriverOrAbsent(IFiscalDriver* driver);

// Puts the operator password (the user id): decimal text on АТОЛ, an integer on Штрих-М, nothing in test mode.
void SetDriverPassword(Tk_DMform& kkm, IFiscalDriver* driver);
// Reads the last result and shows "(code) description" followed by ". " and Detail: the error box for a non-zero
// code, the information box for 0. Returns the "(code) description" text.
QString ShowDriverResult(Tk_DMform& kkm, IFiscalDriver* driver, const QString& detail);
// 0 when Code is 0; otherwise shows the result and abandons the running operation (FiscalAbort).
quint8 CheckDriverResult(Tk_DMform& kkm, IFiscalDriver* driver, int code);

int AtolCheckStatus(Tk_DMform& kkm, IFiscalDriver* driver);
int ShtrihCheckStatus(Tk_DMform& kkm, IFiscalDriver* driver);
// Contents of a Штрих-М money register, -1 (after the message) on failure.
double ShtrihCashRegister(Tk_DMform& kkm, IFiscalDriver* driver, int reg);
// Clears the amount and tax properties before a Штрих-М sale line or receipt close.
void ShtrihClearSums(IFiscalDriver* driver);
bool AtolShiftOpen(Tk_DMform& kkm, IFiscalDriver* driver);
bool ShtrihShiftOpen(IFiscalDriver* driver);
QString AtolShiftState(Tk_DMform& kkm, IFiscalDriver* driver);
QString ShtrihShiftState(IFiscalDriver* driver);
QString AtolDeviceInfo(IFiscalDriver* driver);
QString ShtrihDeviceInfo(IFiscalDriver* driver);
// The register clock as "yyyy-mm-dd hh:mm:ss".
QString AtolDeviceDateTime(IFiscalDriver* driver);
QString ShtrihDeviceDateTime(IFiscalDriver* driver);
// A date or a time the driver gives (a QDate, QTime, QDateTime or a date-time number) as a date-time value; 0 when
// it holds none.
double DriverDateValue(const QVariant& value);
double DriverTimeValue(const QVariant& value);
// The test mode's description; sets KkmState.Serial from the newest shift.
QString KkmTestModeInfo(Tk_DMform& kkm);

// The options window's status query ("Запрос состояния ФР") on the register of kind 0 or 1: the status call, then
// on success the device description and the clock with the shift state, and the driver's result shown with the
// detail of a failed status (the maker's text of the code on АТОЛ, the mode description on Штрих-М). Returns the
// status code; Device and DateTime are filled only when it is 0, and then Found (when given) runs before the result is
// shown, so that the caller's fields show the answer behind the box.
int KkmStatusQuery(Tk_DMform& kkm, IFiscalDriver* driver, QString& device, QString& dateTime,
                   const std::function<void()>& found = {});
// The options window's "Драйвер" button: the driver's own settings dialog; a positive result code is shown.
void KkmDriverProperties(Tk_DMform& kkm, IFiscalDriver* driver);

// Texts of the makers' numbers.
QString AtolResultText(int code);
QString KkmModelName(int model);
QString AtolCodePageName(int codePage);
QString ShtrihCodePageName(int codePage);

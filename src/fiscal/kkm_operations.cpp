/*
 * Carries out the register's work for the kinds АТОЛ, Штрих and the test mode: checking the shift,
 * numbering, printing and reading back receipts, reading the day's sums and ending the shift. A
 * driver is worked by putting properties, calling a method and reading properties back, with 0 as
 * the code of success. The functions meet in kkm.State: KkmCheckShift sets the shift's date and
 * the serial number there, a sale takes its lines from it and leaves SaleTotal, and KkmDaySums
 * leaves the day's sums. The shift check therefore comes before sales and reports. The test mode
 * has no device and answers from settings, database rows and its last shown receipt.
 */
#include "fiscal/kkm_operations.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_shift_sums.h"
#include "platform/richdoc/document.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QFontMetrics>

#include <cmath>

namespace {

const QString kClockDetail = QStringLiteral("Ошибка при считывании даты и времени с ККМ");
const QString kNoAnswerDetail = QStringLiteral("Ошибка: ККМ не отвечает на запросы программы");

// In this format nn stands for the minutes, as mm is the month.
QString TimeText(double value) { return FormatDateTime(QStringLiteral("hh:nn:ss"), value); }

// A kind that no part of the system offers: refused instead of guessed at.
void ShowUnknownKind(int kind) { ShowError(nullptr, QStringLiteral("Неизвестный тип ККМ: %1").arg(kind)); }

std::unique_ptr<richdoc::Document> NewTestDocument() {
    auto doc = std::make_unique<richdoc::Document>();
    doc->page.generated = true;
    return doc;
}

// The header lines of a receipt, each only when it has a text: the organisation (only when kkm.countorg is above
// 1; centred in 40 characters on АТОЛ, where the other lines are centred by the register), the account and the
// two lines of the owner.
QStringList HeaderLines(Tk_DMform& kkm, bool centreOrg, const QString& orgName, const QString& account,
                        const QString& line1, const QString& line2) {
    QStringList lines;
    if (!orgName.isEmpty() && kkm.SettingInt(kkmkeys::CountOrg) > 1)
        lines << (centreOrg ? PadCenter(orgName, 40, u' ') : orgName);
    if (!account.isEmpty()) lines << QStringLiteral("Лицевой счет ") + account;
    if (!line1.isEmpty()) lines << line1;
    if (!line2.isEmpty()) lines << line2;
    return lines;
}

// Sends the sale lines in order and keeps SaleTotal as their exact sum.
void SendSaleLines(KkmState& s, const std::function<void(const Tk_Plat&)>& send) {
    // The total is built anew from the lines, so a value left by the last receipt cannot leak in:
    // lines of 100.50 and 49.50 give 150.00. A line is added only after send returned, and lines
    // beyond kKkmMaxLines are neither sent nor counted.
    s.SaleTotal = Money();
    for (int i = 0; i < std::min<int>(s.SaleLineCount, kKkmMaxLines); ++i) {
        send(s.SaleLines[i]);
        s.SaleTotal += s.SaleLines[i].Sum;
    }
}

}  // namespace

QString KkmCurrencyText(Money value) { return value.GroupedText() + QStringLiteral("р."); }

// ---------------------------------------------------------------- the shift

bool KkmCheckShift(Tk_DMform& kkm, IFiscalDriver* driver, bool startNew) {
    // False means that the clock could not be read, the register did not answer or the kind is
    // unknown. True means the shift is known, but the caller must still look at NeedCloseShift,
    // which marks an open shift of an earlier day.
    KkmState& s = kkm.State;
    const int kind = kkm.KkmType();
    IFiscalDriver& d = DriverOrAbsent(driver);

    // 1.
    s.ShiftOpen = true;
    s.NeedCloseShift = false;
    // The computer's clock is only the starting value: both registers replace it with their own,
    // and the test mode keeps it.
    double clockDate = tdt::Today();
    double clockTime = tdt::TimeOf(tdt::Now());
    s.Serial.clear();
    s.DeviceText.clear();
    int code = 0;
    bool test = false;

    // 2.
    switch (kind) {
    case kKkmAtol: {
        SetDriverPassword(kkm, driver);
        // АТОЛ takes calls only while DeviceEnabled is set. Both outcomes of GetStatus lead to the
        // line that clears it again, so do not return from inside this block.
        d.Put(QStringLiteral("DeviceEnabled"), true);
        code = d.Call(QStringLiteral("GetStatus"));
        if (code != 0) {
            s.DeviceText = AtolResultText(code);
        } else {
            const int day = d.GetInt(QStringLiteral("Day"));
            const int month = d.GetInt(QStringLiteral("Month"));
            const int year = d.GetInt(QStringLiteral("Year"));
            // A date that cannot be encoded, such as 31 February, becomes 0 and is then caught by
            // the lower limit of step 6.
            if (!tdt::TryEncodeDate(year, month, day, clockDate)) clockDate = 0;
            const int second = d.GetInt(QStringLiteral("Second"));
            const int minute = d.GetInt(QStringLiteral("Minute"));
            const int hour = d.GetInt(QStringLiteral("Hour"));
            if (!tdt::TryEncodeTime(hour, minute, second, 0, clockTime)) clockTime = 0;
            s.Serial = d.GetText(QStringLiteral("SerialNumber"));
            s.DeviceText = AtolDeviceInfo(driver);
            s.ShiftOpen = AtolShiftOpen(kkm, driver);
        }
        d.Put(QStringLiteral("DeviceEnabled"), false);
        break;
    }
    case kKkmShtrih:
        SetDriverPassword(kkm, driver);
        code = d.Call(QStringLiteral("GetECRStatus"));
        if (code != 0) {
            s.DeviceText = d.GetText(QStringLiteral("ECRModeDescription"));
        } else {
            clockDate = DriverDateValue(d.Get(QStringLiteral("Date")));
            clockTime = DriverTimeValue(d.Get(QStringLiteral("Time")));
            s.Serial = d.GetText(QStringLiteral("SerialNumber"));
            s.DeviceText = ShtrihDeviceInfo(driver);
            s.ShiftOpen = ShtrihShiftOpen(driver);
        }
        break;
    case kKkmTest: {
        QString serial;
        kkm.GetLastSN(serial);
        s.Serial = serial;
        s.DeviceText = KkmTestModeInfo(kkm);
        // The test shift counts as open while its work day and end day differ: work 5 March with
        // end 4 March is open, both on 5 March is closed.
        s.ShiftOpen = tdt::DateOf(kkm.SettingDate(kkmkeys::DtWork)) != tdt::DateOf(kkm.SettingDate(kkmkeys::DtEnd));
        test = true;
        break;
    }
    default: ShowUnknownKind(kind); return false;
    }

    // 3.
    kkm.SetSetting(kkmkeys::Sn, s.Serial);

    // 4.
    if (code != 0) {
        ShowDriverResult(kkm, driver, kClockDetail);
        return false;
    }

    // 5.
    s.ShiftDate = clockDate;
    // The clock texts keep what the clock said, while ShiftDate may be moved back to the work day
    // in step 8.
    s.ClockDateText = DateToStr(clockDate);
    s.ClockTimeText = TimeText(clockTime);

    // 6.
    if (clockDate < tdt::EncodeDate(2005, 1, 1)) {
        ShowDriverResult(kkm, driver, kClockDetail);
        return false;
    }

    // 7.
    double work = kkm.SettingDate(kkmkeys::DtWork);
    // The test mode keeps its saved work date, which step 8 compares with today.
    if (s.ShiftOpen && !test) {
        work = s.ShiftDate;
        kkm.SetSetting(kkmkeys::DtWork, s.ShiftDate);
    }

    // 8.
    bool newShift = false;
    // The order of the cases matters. An empty work date starts the numbering, an overdue open
    // shift comes before a wish for a new one, and with none of these the saved work day goes on.
    // In test mode, work day 4 March, today 5 March and an open shift lead to the message, even
    // when startNew is set.
    if (IsEmptyDate(work)) {
        newShift = true;
    } else if (tdt::DateOf(s.ShiftDate) > tdt::DateOf(work) && s.ShiftOpen) {
        ShowError(nullptr, QStringLiteral("Сегодня уже ") + FormatDateTime(QStringLiteral("c"), s.ShiftDate) +
                               QStringLiteral(". Необходимо закрыть смену за ") + DateToStr(work));
        s.NeedCloseShift = true;
        // The shift stays on its own day so that it can be closed under it. Returning here skips
        // steps 9 and 10: the number is not reset and no start row is written.
        s.ShiftDate = work;
        return true;
    } else if (startNew) {
        newShift = true;
    } else {
        s.ShiftDate = work;
    }

    // 9.
    if (newShift) {
        // The number and the work day are set before KkmDaySums, because the test mode sums the
        // rows of the current shift. Number 1 is only a first try: step 10 moves past numbers
        // already used that day.
        s.ShiftNumber = 1;
        kkm.SetSetting(kkmkeys::ShEnd, 0);
        kkm.SetSetting(kkmkeys::DtWork, s.ShiftDate);
        kkm.SetSetting(kkmkeys::ShWork, 1);
        kkm.SaveSettings();
        // The new numbering is already saved when the sums fail, so only the start row of step 10
        // is left out.
        if (KkmDaySums(kkm, driver) != 0) {
            ShowDriverResult(kkm, driver, kNoAnswerDetail);
            return false;
        }
    }

    // 10. The start row of the shift. A row that already carries the end of its shift belongs to an earlier shift
    // of the same day: this shift takes the next number and a start row of its own, so that its Z-report does not
    // overwrite the earlier shift's totals.
    const QString day = tdt::ToSqlDate(s.ShiftDate);
    bool closed = false;
    bool renumbered = false;
    int id = 0;
    // With rows 1 and 2 closed and no row 3, the loop ends at number 3 with id 0, and a start row
    // is written below. An unclosed row ends it with its id, so checking the same shift again adds
    // no second start row.
    while ((id = kkm.FindShiftRow(day, s.ShiftNumber, s.FilialNumber, s.ComputerId, s.Serial, &closed)) != 0 && closed) {
        ++s.ShiftNumber;
        renumbered = true;
    }
    // ShWork must follow the number found, or the setting would still name a shift that has ended.
    if (renumbered) {
        kkm.SetSetting(kkmkeys::ShWork, int(s.ShiftNumber));
        kkm.SaveSettings();
    }
    if (id == 0) kkm.InsertInkass(QStringLiteral("start"));

    // 11.
    return true;
}

// Gives the number the next receipt will carry, or -1 after showing the driver's message.
int KkmReceiptNumber(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    int result = -1;
    switch (kkm.KkmType()) {
    case kKkmAtol:
        SetDriverPassword(kkm, driver);
        d.Put(QStringLiteral("DeviceEnabled"), true);
        // The counter read here already stands at the next receipt; KkmReadLastReceipt takes 1 off
        // the same value to get the last one.
        d.Put(QStringLiteral("RegisterNumber"), 19);
        result = d.Call(QStringLiteral("GetRegister")) == 0 ? d.GetInt(QStringLiteral("CheckNumber")) : -1;
        d.Put(QStringLiteral("DeviceEnabled"), false);
        break;
    case kKkmShtrih:
        SetDriverPassword(kkm, driver);
        d.Put(QStringLiteral("RegisterNumber"), 152);
        // This register holds the last number, so 41 gives 42. On АТОЛ nothing is added.
        result = d.Call(QStringLiteral("GetOperationReg")) == 0
                     ? d.GetInt(QStringLiteral("ContentsOfOperationRegister")) + 1
                     : -1;
        break;
    case kKkmTest: result = kkm.GetLastSlip(); break;
    default: ShowUnknownKind(kkm.KkmType()); return -1;
    }
    if (result == -1) ShowDriverResult(kkm, driver, QString());
    return result;
}

// ---------------------------------------------------------------- the register's last receipt

namespace {

// No link: the register is asked again later. Any other refusal of the calls that report the last receipt leaves
// its total unknown (-1), and the record that needs it is kept aside.
bool NoLink(int code) { return code == -1; }

}  // namespace

// NoAnswer means ask again later. Answered means the register spoke, but Total stays empty when
// the last receipt's amount could not be established, so the caller must test it. Unreportable
// means there is nothing to report, and why says so. The out record is cleared first but may be
// partly filled on NoAnswer, so use it only after Answered.
KkmReport KkmReadLastReceipt(Tk_DMform& kkm, IFiscalDriver* driver, KkmLastReceipt& out, QString& why) {
    out = KkmLastReceipt();
    why.clear();
    IFiscalDriver& d = DriverOrAbsent(driver);
    switch (kkm.KkmType()) {
    case kKkmAtol: {
        SetDriverPassword(kkm, driver);
        d.Put(QStringLiteral("DeviceEnabled"), true);
        // Clears DeviceEnabled on each of the returns below, early ones included.
        struct Disable {
            IFiscalDriver& d;
            ~Disable() { d.Put(QStringLiteral("DeviceEnabled"), false); }
        } disable{d};
        if (d.Call(QStringLiteral("GetStatus")) != 0) return KkmReport::NoAnswer;
        out.Serial = d.GetText(QStringLiteral("SerialNumber"));
        d.Put(QStringLiteral("RegisterNumber"), 19);
        if (d.Call(QStringLiteral("GetRegister")) != 0) return KkmReport::NoAnswer;
        out.CurrentShift = d.GetInt(QStringLiteral("Session"));
        out.Number = d.GetInt(QStringLiteral("CheckNumber")) - 1;
        d.Put(QStringLiteral("RegisterNumber"), 51);
        const int code = d.Call(QStringLiteral("GetRegister"));
        // Link lost gives NoAnswer; another refusal gives Answered with the number known and the
        // total empty.
        if (code != 0) return NoLink(code) ? KkmReport::NoAnswer : KkmReport::Answered;
        // The two registers must speak of the same receipt. If the counter gives 58, the last
        // number is 57; details carrying 56 belong to another receipt, and their sum is not taken.
        if (d.GetInt(QStringLiteral("CheckNumber")) != out.Number) return KkmReport::Answered;
        const int type = d.GetInt(QStringLiteral("CheckType"));
        out.Refund = type == 2;
        // Type 1 is a sale and type 2 a refund. Another type leaves the total empty, though its
        // shift and time are still filled in.
        out.Total = type == 1 || type == 2 ? std::optional(Money::FromDouble(d.GetFloat(QStringLiteral("Summ"))))
                                            : std::nullopt;
        out.Shift = d.GetInt(QStringLiteral("Session"));
        out.PrintedAt = DriverDateValue(d.Get(QStringLiteral("Date"))) + DriverTimeValue(d.Get(QStringLiteral("Time")));
        return KkmReport::Answered;
    }
    case kKkmShtrih: {
        SetDriverPassword(kkm, driver);
        if (d.Call(QStringLiteral("GetECRStatus")) != 0) return KkmReport::NoAnswer;
        out.Serial = d.GetText(QStringLiteral("SerialNumber"));
        d.Put(QStringLiteral("RegisterNumber"), 152);
        if (d.Call(QStringLiteral("GetOperationReg")) != 0) return KkmReport::NoAnswer;
        out.Number = d.GetInt(QStringLiteral("ContentsOfOperationRegister"));
        int code = d.Call(QStringLiteral("FNGetStatus"));
        const int document = code == 0 ? d.GetInt(QStringLiteral("DocumentNumber")) : 0;
        // The last document's number is handed back to the driver as the one to find. A number of
        // 0 means there is no document, so the search is skipped and the answer goes out without a
        // total.
        if (code == 0 && document > 0) {
            d.Put(QStringLiteral("DocumentNumber"), document);
            code = d.Call(QStringLiteral("FNFindDocument"));
        }
        if (code != 0 || document <= 0) return NoLink(code) ? KkmReport::NoAnswer : KkmReport::Answered;
        // Document fields are copied to locals before the next call, which may put its own values
        // into the same driver properties.
        const bool receipt = d.GetInt(QStringLiteral("DocumentType")) == 3;
        const int operation = d.GetInt(QStringLiteral("OperationType"));
        const Money total = Money::FromDouble(d.GetFloat(QStringLiteral("Summ1")));
        const double at = DriverDateValue(d.Get(QStringLiteral("Date"))) + DriverTimeValue(d.Get(QStringLiteral("Time")));
        code = d.Call(QStringLiteral("FNGetCurrentSessionParams"));
        if (code != 0) return NoLink(code) ? KkmReport::NoAnswer : KkmReport::Answered;
        out.CurrentShift = d.GetInt(QStringLiteral("SessionNumber"));
        // The last document may be something other than a receipt, such as a shift report; then
        // the total stays empty. A receipt that is the last document has no shift end after it, so
        // its shift is the current one.
        if (receipt && (operation == 1 || operation == 2)) {
            out.Refund = operation == 2;
            out.Total = total;
            out.PrintedAt = at;
            out.Shift = out.CurrentShift;
        }
        return KkmReport::Answered;
    }
    case kKkmTest:
        if (kkm.State.TestReceipt.Number == 0) {
            why = QStringLiteral("тестовый режим не показывал чеков после запуска программы");
            return KkmReport::Unreportable;
        }
        out = kkm.State.TestReceipt;
        // KkmTestSale keeps the shift of the receipt only; the current shift is taken at the time
        // of asking, so the two differ once a new shift has begun.
        out.CurrentShift = kkm.State.ShiftNumber;
        return KkmReport::Answered;
    default: ShowUnknownKind(kkm.KkmType()); return KkmReport::NoAnswer;
    }
}

// ---------------------------------------------------------------- selling a receipt

int AtolSale(Tk_DMform& kkm, IFiscalDriver* driver, quint8 checkType, const QString& orgName, const QString& account,
             const QString& line1, const QString& line2, Money received) {
    KkmState& s = kkm.State;
    IFiscalDriver& d = DriverOrAbsent(driver);
    // АТОЛ takes the cashier's id as a text password, Штрих as a number.
    const QString password = QString::number(kkm.UserId());
    auto check = [&](int code) { CheckDriverResult(kkm, driver, code); };
    // Alignment 1 has the register centre the line, so the text needs no padding here.
    auto print = [&](const QString& text) {
        d.Put(QStringLiteral("Alignment"), 1);
        d.Put(QStringLiteral("Caption"), text);
        check(d.Call(QStringLiteral("PrintString")));
    };

    // 1.
    d.Put(QStringLiteral("DeviceEnabled"), true);
    // A receipt left open earlier is cancelled first, or the new one could not be opened.
    if (d.GetInt(QStringLiteral("CheckState")) != 0) check(d.Call(QStringLiteral("CancelCheck")));
    // 2.
    d.Put(QStringLiteral("Mode"), 1);
    check(d.Call(QStringLiteral("SetMode")));
    // 3.
    d.Put(QStringLiteral("Password"), password);
    d.Put(QStringLiteral("CheckType"), int(checkType));
    check(d.Call(QStringLiteral("OpenCheck")));
    // 4.-6.
    for (const QString& text : HeaderLines(kkm, true, orgName, account, line1, line2)) print(text);
    // 7.
    SendSaleLines(s, [&](const Tk_Plat& line) {
        d.Put(QStringLiteral("Password"), password);
        d.Put(QStringLiteral("Name"), line.Name);
        // The line's whole sum goes as the price of one unit, so no rounding of price times
        // quantity can move the receipt away from SaleTotal.
        d.Put(QStringLiteral("Price"), line.Sum.ToDouble());
        d.Put(QStringLiteral("Quantity"), 1);
        d.Put(QStringLiteral("Department"), 1);
        check(d.Call(QStringLiteral("Registration")));
    });
    // 8. The cash handed over, when more than the total, so that the receipt shows it and the change.
    if (received > s.SaleTotal) {
        d.Put(QStringLiteral("Password"), password);
        d.Put(QStringLiteral("Summ"), received.ToDouble());
        d.Put(QStringLiteral("TypeClose"), 0);
        check(d.Call(QStringLiteral("Payment")));
    }
    d.Put(QStringLiteral("TypeClose"), 0);
    d.Put(QStringLiteral("Password"), password);
    const int closed = d.Call(QStringLiteral("CloseCheck"));
    // A receipt the register would not close is cancelled at once rather than left open until the next one.
    if (closed != 0) {
        // The message comes before any further call, while the driver still holds the result of
        // CloseCheck. The cancellation's own code is not looked at, and the throw keeps the caller
        // from recording the receipt as sold.
        ShowDriverResult(kkm, driver, QString());
        if (d.GetInt(QStringLiteral("CheckState")) != 0) d.Call(QStringLiteral("CancelCheck"));
        throw FiscalAbort();
    }
    // 9.
    check(d.Call(QStringLiteral("ResetMode")));
    d.Put(QStringLiteral("DeviceEnabled"), false);
    return 0;
}

// Follows the same course as AtolSale, but pads the lines itself, chooses the driver method by
// checkType and hands over the cash as part of CloseCheck. The header and sale lines need the
// receipt already open.
int ShtrihSale(Tk_DMform& kkm, IFiscalDriver* driver, quint8 checkType, const QString& orgName, const QString& account,
               const QString& line1, const QString& line2, Money received) {
    KkmState& s = kkm.State;
    IFiscalDriver& d = DriverOrAbsent(driver);
    const int password = kkm.UserId();
    auto check = [&](int code) { CheckDriverResult(kkm, driver, code); };
    auto print = [&](const QString& text) {
        d.Put(QStringLiteral("StringforPrinting"), PadCenter(text, 40, u' '));
        check(d.Call(QStringLiteral("PrintString")));
    };

    // 1. A receipt left open by an earlier failure would refuse every new one: it is cancelled first, as on АТОЛ.
    d.Put(QStringLiteral("Password"), password);
    check(d.Call(QStringLiteral("GetECRStatus")));
    // ECRMode is only as fresh as the last GetECRStatus, so the two go together here and again
    // after a failed close.
    if (d.GetInt(QStringLiteral("ECRMode")) == 8) check(d.Call(QStringLiteral("CancelCheck")));
    d.Put(QStringLiteral("CheckType"), int(checkType));
    check(d.Call(QStringLiteral("OpenCheck")));
    // 2.
    d.Put(QStringLiteral("UseJournalRibbon"), false);
    d.Put(QStringLiteral("UseReceiptRibbon"), true);
    // 3.
    for (const QString& text : HeaderLines(kkm, false, orgName, account, line1, line2)) print(text);
    // 4.
    SendSaleLines(s, [&](const Tk_Plat& line) {
        d.Put(QStringLiteral("Password"), password);
        ShtrihClearSums(driver);
        d.Put(QStringLiteral("Price"), line.Sum.ToDouble());
        d.Put(QStringLiteral("Quantity"), 1);
        d.Put(QStringLiteral("Department"), 1);
        d.Put(QStringLiteral("Tax1"), kkm.SettingInt(kkmkeys::Tax1));
        d.Put(QStringLiteral("StringforPrinting"), line.Name);
        // The method must agree with the type given to OpenCheck: 0 sells, 2 returns.
        if (checkType == 0)
            check(d.Call(QStringLiteral("Sale")));
        else if (checkType == 2)
            check(d.Call(QStringLiteral("ReturnSale")));
    });
    // 5.
    d.Put(QStringLiteral("Password"), password);
    ShtrihClearSums(driver);
    // The sum paid may not fall below the total: 0 received on 730 sends 730, while 1000 received
    // sends 1000 and leaves 270 of change.
    d.Put(QStringLiteral("Summ1"), std::max(received, s.SaleTotal).ToDouble());
    d.Put(QStringLiteral("StringforPrinting"), PadCenter(QStringLiteral("-"), 40, u' '));
    const int closed = d.Call(QStringLiteral("CloseCheck"));
    // A receipt the register would not close is cancelled at once rather than left open until the next one.
    if (closed != 0) {
        ShowDriverResult(kkm, driver, QString());
        if (d.Call(QStringLiteral("GetECRStatus")) == 0 && d.GetInt(QStringLiteral("ECRMode")) == 8)
            d.Call(QStringLiteral("CancelCheck"));
        throw FiscalAbort();
    }
    return 0;
}

// Builds the paper but shows nothing. The state is not const because SendSaleLines writes
// SaleTotal while the lines are laid out, and the closing sum line needs that total.
std::unique_ptr<richdoc::Document> KkmTestSaleDocument(KkmState& s, quint8 checkType, const QString& orgName,
                                                       const QString& account, const QString& line1,
                                                       const QString& line2) {
    // 1.
    QStringList lines{orgName,
                      QStringLiteral("Смена: %1 Кассир: %2").arg(s.ShiftNumber).arg(s.CashierName),
                      QStringLiteral("Документ № %1").arg(s.ReceiptNumber),
                      DateToStr(s.ShiftDate) + u' ' + TimeText(s.SaleTime)};
    // 2.
    if (!account.isEmpty()) lines << QStringLiteral("Лицевой счет: ") + account;
    if (!line1.isEmpty()) lines << line1;
    if (!line2.isEmpty()) lines << line2;
    // 3.
    lines << QString(54, u'-');
    // 4.
    SendSaleLines(s, [&](const Tk_Plat& line) {
        lines << line.Name.trimmed() + u' ' + PadRight(KkmCurrencyText(line.Sum).trimmed(), 14, u' ');
    });
    // 5.
    lines << QString(54, u'-');
    // 6.
    lines << (checkType == 0 ? QStringLiteral("ПЛАТЕЖ:  ") : QStringLiteral("ВОЗВРАТ: ")) +
                 PadLeft(KkmCurrencyText(s.SaleTotal).trimmed(), 14, u' ');

    // Two copies side by side in a table of three columns.
    auto doc = NewTestDocument();
    // The lines are gathered first because the table needs its row count. With an account, one
    // owner line and two sale lines there are 4 + 2 + 1 + 2 + 1 + 1 = 11 rows.
    QTextTable* table = doc->AddTable(int(lines.size()), 3);
    for (int row = 0; row < lines.size(); ++row) {
        richdoc::AddCellText(*doc, table, row, 0, lines[row], 0, 0);
        richdoc::AddCellText(*doc, table, row, 1, QStringLiteral("|"), 0, 0);
        richdoc::AddCellText(*doc, table, row, 2, lines[row], 0, 0);
    }
    // Columns 25, 1 and 25 letters "Х" of the document's font wide, stretched in that ratio over the page width.
    const int letter = QFontMetrics(doc->CharFormat(0).font()).horizontalAdvance(QChar(0x0425));
    const int widths[3] = {25 * letter, letter, 25 * letter};
    for (int col = 0; col < 3; ++col) richdoc::SetColumnWidth(table, col, widths[col]);
    using namespace richdoc;
    SetTableProperty(table, TableBorderType, int(BorderRaised));
    SetTableProperty(table, TableCellBorderType, int(BorderLowered));
    for (int p : {TableBorderWidth, TableCellBorderWidth, TableBorderVSpacing, TableBorderHSpacing, TableCellVSpacing,
                  TableCellHSpacing, TableCellPadding})
        SetTableProperty(table, p, 0);
    ApplyTableLook(table);
    // The format is read after ApplyTableLook and written back whole, so only the width and the
    // columns change.
    QTextTableFormat tf = table->format();
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> columns;
    // 51 is 25 + 1 + 25, so the shares are about 49.02, 1.96 and 49.02 percent, together the full
    // width whatever the font.
    for (int w : widths) columns << QTextLength(QTextLength::PercentageLength, 100.0 * w / (51 * letter));
    tf.setColumnWidthConstraints(columns);
    table->setFormat(tf);
    return doc;
}

int KkmTestSale(Tk_DMform& kkm, quint8 checkType, const QString& orgName, const QString& account, const QString& line1,
                const QString& line2) {
    KkmState& s = kkm.State;
    // Comes before TestReceipt is filled, because building the document is what computes
    // SaleTotal.
    auto document = KkmTestSaleDocument(s, checkType, orgName, account, line1, line2);
    // What the test mode answers when asked for its last receipt (KkmReadLastReceipt): kept before the document is
    // shown, as a register counts a receipt before its paper comes out.
    s.TestReceipt.Serial = s.Serial;
    s.TestReceipt.Number = s.ReceiptNumber;
    s.TestReceipt.PrintedAt = s.SaleTime;
    s.TestReceipt.Total = s.SaleTotal;
    s.TestReceipt.Refund = checkType != 0;
    s.TestReceipt.Shift = s.ShiftNumber;
    kkm.ShowDocument(kKkmTestSaleCaption, std::move(document));
    return 0;
}

// ---------------------------------------------------------------- the day and the shift end

int KkmDaySums(Tk_DMform& kkm, IFiscalDriver* driver) {
    // Returns 0 when the register could be asked. Another code leaves the sums in the state as
    // they were.
    KkmState& s = kkm.State;
    IFiscalDriver& d = DriverOrAbsent(driver);
    switch (kkm.KkmType()) {
    case kKkmAtol: {
        d.Put(QStringLiteral("DeviceEnabled"), true);
        const int code = AtolCheckStatus(kkm, driver);
        if (code == 0) {
            // A register that cannot be read leaves the earlier sum in place instead of setting 0.
            auto readRegister3 = [&](int checkType, Money& sum) {
                d.Put(QStringLiteral("Password"), QString::number(kkm.UserId()));
                d.Put(QStringLiteral("CheckType"), checkType);
                d.Put(QStringLiteral("TypeClose"), 0);
                d.Put(QStringLiteral("RegisterNumber"), 3);
                if (d.Call(QStringLiteral("GetRegister")) == 0) sum = Money::FromDouble(d.GetFloat(QStringLiteral("Summ")));
            };
            readRegister3(1, s.DaySales);
            readRegister3(2, s.DayReturns);
            // Sales are counted before refunds: 12000 sold and 500 returned give a net of 11500.
            s.DayNet = s.DaySales - s.DayReturns;
        }
        d.Put(QStringLiteral("DeviceEnabled"), false);
        return code;
    }
    case kKkmShtrih: {
        const int code = ShtrihCheckStatus(kkm, driver);
        if (code == 0) {
            const double sales = ShtrihCashRegister(kkm, driver, 193);
            // -1 marks a failed reading, not an amount, and must not reach the sums.
            if (sales != -1) s.DaySales = Money::FromDouble(sales);
            const double returns = ShtrihCashRegister(kkm, driver, 195);
            if (returns != -1) s.DayReturns = Money::FromDouble(returns);
            s.DayNet = s.DaySales - s.DayReturns;
        }
        return code;
    }
    case kKkmTest: {
        // The test mode's "register" is the current shift's rows.
        const KkmShiftSums sums = ReadShiftSums(kkm, CurrentShiftKey(kkm));
        // Gross goes into DaySales, so that here too the sales are those before refunds.
        s.DaySales = sums.Gross();
        s.DayReturns = sums.Returns;
        s.DayNet = sums.Net();
        return 0;
    }
    default: ShowUnknownKind(kkm.KkmType()); return -1;
    }
}

int KkmZReport(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    // The shift end is ordered with the administrator's password, unlike sales, which use the
    // cashier's id.
    const int admin = kkm.SettingInt(kkmkeys::AdminPassword);
    switch (kkm.KkmType()) {
    case kKkmAtol: {
        d.Put(QStringLiteral("DeviceEnabled"), true);
        if (AtolCheckStatus(kkm, driver) != 0) return -1;
        d.Put(QStringLiteral("Password"), QString::number(admin));
        d.Put(QStringLiteral("Mode"), 3);
        int code = d.Call(QStringLiteral("SetMode"));
        // The report is asked for only in the mode just set. If SetMode is refused, its code is
        // returned and nothing is printed.
        if (code == 0) {
            d.Put(QStringLiteral("ReportType"), 1);
            code = d.Call(QStringLiteral("Report"));
        }
        d.Put(QStringLiteral("DeviceEnabled"), false);
        return code;
    }
    case kKkmShtrih:
        if (ShtrihCheckStatus(kkm, driver) != 0) return -1;
        // Put after the status check, which may leave another password in the driver.
        d.Put(QStringLiteral("Password"), admin);
        return d.Call(QStringLiteral("PrintReportWithCleaning"));
    case kKkmTest: return KkmTestShiftEnd(kkm);
    default: ShowUnknownKind(kkm.KkmType()); return -1;
    }
}

// Reads RegistryNet and RegistryReturns, not the day's sums, so the caller must have filled them.
// The time is passed in, which lets the same input give the same document. The label padded to 40
// and the amount to 14 make 54 characters, the length of the ruled lines.
std::unique_ptr<richdoc::Document> KkmTestShiftEndDocument(const KkmState& s, const QString& orgName, double now) {
    auto doc = NewTestDocument();
    const QStringList paragraphs{
        orgName,
        QStringLiteral("Смена: %1 Кассир: %2").arg(s.ShiftNumber).arg(s.CashierName),
        DateToStr(s.ShiftDate) + u' ' + TimeText(now),
        QStringLiteral("ЗАВЕРШЕНИЕ СМЕНЫ"),
        QString(54, u'-'),
        PadLeft(QStringLiteral("ПЛАТЕЖ"), 40, u' ') + PadLeft(KkmCurrencyText(s.RegistryNet).trimmed(), 14, u' '),
        PadLeft(QStringLiteral("ВОЗВРАТ"), 40, u' ') + PadLeft(KkmCurrencyText(s.RegistryReturns).trimmed(), 14, u' '),
        QString(54, u'*')};
    for (const QString& p : paragraphs) doc->AddParagraph(p, 0, 0);
    return doc;
}

// Returns 0 once the document was handed over, which KkmZReport passes on as a report that
// succeeded.
int KkmTestShiftEnd(Tk_DMform& kkm) {
    kkm.ShowDocument(kKkmTestShiftEndCaption, KkmTestShiftEndDocument(kkm.State, kkm.OrganisationName(), tdt::Now()));
    return 0;
}

// The АТОЛ personality of the emulator ("AddIn.FprnM45").
#include "common/money.h"
#include "fiscalemu/device.h"

#include "platform/tdatetime.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace fiscalemu {

namespace {

// Zero is success and every failure is negative. ResultText has a message for each, so a new code
// needs a case there too.
enum AtolCode {
    kOk = 0,
    kBadValue = -6,
    kNotEnabled = -11,
    kWrongMode = -3800,
    kWrongPassword = -3801,
    kWrongRegister = -3807,
    kReceiptOpen = -3816,
    kReceiptClosed = -3817,
    kShiftExpired = -3822,
};

// The class has no fields of its own: everything lasting is in the EmuDevice behind dev_. A method
// takes its arguments from properties set beforehand (Prop), returns a code and leaves its results
// in output properties (SetOutput). A sale runs as setmode with mode 1, opencheck, registration
// for each line, optional payment, then closecheck. Names are matched in lower case.
class AtolDriver : public EmuDriver {
public:
    using EmuDriver::EmuDriver;

protected:
    // Static because a reference to the set is returned.
    const QSet<QString>& Writable() const override {
        static const QSet<QString> names = {
            "password",  "deviceenabled", "registernumber", "mode",      "checktype", "alignment",
            "caption",   "name",          "price",          "quantity",  "department", "typeclose", "summ",
            "reporttype", "unittype",     "applicationhandle"};
        return names;
    }
    const QSet<QString>& Methods() const override {
        static const QSet<QString> names = {"getstatus",   "getregister", "setmode",    "resetmode",
                                            "opencheck",   "printstring", "registration", "payment",    "closecheck",
                                            "cancelcheck", "report",      "getunitversion", "showproperties"};
        return names;
    }
    // "summ" and "checktype" are also in Writable: payment reads "summ" as the amount paid in,
    // while getregister returns a figure in it.
    const QSet<QString>& Outputs() const override {
        static const QSet<QString> names = {"summ",          "sessionopened", "session", "checknumber",
                                            "umajorversion", "uminorversion", "ubuild",  "ucodepage",
                                            "checktype",     "date",          "time"};
        return names;
    }

    // Values worked out at the moment of reading from the device's clock, settings and open
    // receipt, so they are not stored as properties.
    QVariant Live(const QString& name) override {
        const EmuDevice& d = *dev_;
        int y = 0, m = 0, day = 0, h = 0, n = 0, s = 0, z = 0;
        tdt::DecodeDate(d.Now(), y, m, day);
        tdt::DecodeTime(d.Now(), h, n, s, z);
        if (name == QLatin1String("day")) return day;
        if (name == QLatin1String("month")) return m;
        if (name == QLatin1String("year")) return y;
        if (name == QLatin1String("hour")) return h;
        if (name == QLatin1String("minute")) return n;
        if (name == QLatin1String("second")) return s;
        if (name == QLatin1String("serialnumber")) return d.settings.SerialNumber;
        if (name == QLatin1String("fiscal")) return d.settings.Fiscal;
        if (name == QLatin1String("umodel")) return d.settings.Model;
        // 0 no receipt open, else the type of the open receipt.
        if (name == QLatin1String("checkstate")) return d.state.ReceiptType < 0 ? 0 : d.state.ReceiptType;
        return {};
    }

    QString ResultTextProperty() const override { return QStringLiteral("ResultDescription"); }

    // Also covers kNoLink, which is not in the enum above; a code without a case gets the general
    // device error.
    QString ResultText(int code) const override {
        switch (code) {
        case kOk: return QStringLiteral("Ошибок нет");
        case kNoLink: return QStringLiteral("Нет связи");
        case kBadValue: return QStringLiteral("Недопустимое значение");
        case kNotEnabled: return QStringLiteral("Устройство не включено");
        case kWrongMode: return QStringLiteral("Команда не поддерживается в данном режиме");
        case kWrongPassword: return QStringLiteral("Неверный пароль");
        case kWrongRegister: return QStringLiteral("Неверный номер регистра");
        case kReceiptOpen: return QStringLiteral("Чек открыт - операция невозможна");
        case kReceiptClosed: return QStringLiteral("Чек закрыт - операция невозможна");
        case kShiftExpired: return QStringLiteral("Смена превысила 24 часа");
        default: return QStringLiteral("Ошибка устройства");
        }
    }

    // The method's name plays no part: whatever is called needs "deviceenabled" set to true first.
    int Precheck(const QString&) override { return Prop(QStringLiteral("deviceenabled")).toBool() ? kOk : kNotEnabled; }

    // Every branch makes its checks before it changes the device or sets an output, so a command
    // that returns an error leaves both as they were. Keep that order when adding one.
    int Run(const QString& name) override {
        EmuDevice& d = *dev_;
        EmuState& st = d.state;
        // Taken once at entry. A negative type means no receipt; opencheck opens with 1 for a sale
        // or 2 for a return.
        const bool receiptOpen = st.ReceiptType >= 0;
        if (name == QLatin1String("getstatus")) return kOk;
        if (name == QLatin1String("getregister")) {
            const int reg = Prop(QStringLiteral("registernumber")).toInt();
            // The sum of sales (checktype 1) or returns (checktype 2). Only cash, typeclose 0, is
            // counted, so another payment type or checktype gives 0. The state holds kopecks and
            // the property takes rubles: 85000 goes out as 850.
            if (reg == 3) {
                const int type = Prop(QStringLiteral("checktype")).toInt();
                const bool cash = Prop(QStringLiteral("typeclose")).toInt() == 0;
                const qint64 sum = !cash ? 0 : type == 1 ? st.Sales : type == 2 ? st.Returns : 0;
                SetOutput(QStringLiteral("summ"), Money(sum).ToDouble());
                return kOk;
            }
            if (reg == 51) {
                // The last receipt closed; CheckType 0 when there is none.
                int y = 0, m = 0, day = 0, h = 0, n = 0, sec = 0, z = 0;
                tdt::DecodeDate(st.LastAt, y, m, day);
                tdt::DecodeTime(st.LastAt, h, n, sec, z);
                SetOutput(QStringLiteral("checknumber"), st.LastReceipt);
                SetOutput(QStringLiteral("checktype"), st.LastReceipt == 0 ? 0 : st.LastSale ? 1 : 2);
                SetOutput(QStringLiteral("summ"), Money(st.LastTotal).ToDouble());
                SetOutput(QStringLiteral("session"), st.LastShift);
                // Without a receipt there is no moment to report, so the date and time are null
                // values rather than whatever LastAt decodes to.
                SetOutput(QStringLiteral("date"), st.LastReceipt == 0 ? QDate() : QDate(y, m, day));
                SetOutput(QStringLiteral("time"), st.LastReceipt == 0 ? QTime() : QTime(h, n, sec));
                return kOk;
            }
            if (reg == 19) {
                SetOutput(QStringLiteral("sessionopened"), st.ShiftOpen);
                SetOutput(QStringLiteral("session"), st.ShiftNumber);
                // The number of the next receipt, unlike register 51, which gives the last one:
                // after receipt 12 this is 13 and that is 12.
                SetOutput(QStringLiteral("checknumber"), st.LastReceipt + 1);
                return kOk;
            }
            return kWrongRegister;
        }
        if (name == QLatin1String("setmode")) {
            const int mode = Prop(QStringLiteral("mode")).toInt();
            // With a receipt open the mode cannot change, but setting the same mode again gets
            // past this check and goes on to the password.
            if (receiptOpen && mode != st.Mode) return kReceiptOpen;
            bool numeric = false;
            // Empty or non-numeric text leaves numeric false, which modes 1 to 3 refuse. Mode 0
            // needs no password.
            const int password = Prop(QStringLiteral("password")).toString().trimmed().toInt(&numeric);
            if (mode == 1) {
                // Receipt mode takes any positive number, so "30" passes and "0" does not.
                if (!numeric || password <= 0) return kWrongPassword;
            } else if (mode == 2 || mode == 3) {
                // The two report modes need the administrator password from the device's settings.
                // The report command asks for none itself and relies on this check.
                if (!numeric || password != d.settings.AdminPassword) return kWrongPassword;
            } else if (mode != 0) {
                return kWrongMode;
            }
            st.Mode = mode;
            return kOk;
        }
        // Goes back to mode 0 without a password; a receipt or report then needs setmode again.
        if (name == QLatin1String("resetmode")) {
            if (receiptOpen) return kReceiptOpen;
            st.Mode = 0;
            return kOk;
        }
        // The only command here that checks the shift's age: an expired shift stops new receipts,
        // while one already open can still be filled, closed or cancelled.
        if (name == QLatin1String("opencheck")) {
            if (st.Mode != 1) return kWrongMode;
            if (receiptOpen) return kReceiptOpen;
            if (d.ShiftExpired()) return kShiftExpired;
            const int type = Prop(QStringLiteral("checktype")).toInt();
            if (type != 1 && type != 2) return kBadValue;
            // The second argument is true for a sale, as is the first one of CloseReceipt.
            d.OpenReceipt(type, type == 1);
            return kOk;
        }
        // Needs neither a mode nor an open receipt, so text can be printed between receipts.
        if (name == QLatin1String("printstring")) {
            d.PrintAligned(Prop(QStringLiteral("caption")).toString(), Prop(QStringLiteral("alignment")).toInt());
            return kOk;
        }
        if (name == QLatin1String("registration")) {
            if (!receiptOpen) return kReceiptClosed;
            const double price = Prop(QStringLiteral("price")).toDouble();
            const double quantity = Prop(QStringLiteral("quantity")).toDouble();
            // A zero price is accepted, a zero quantity is not.
            if (price < 0 || quantity <= 0) return kBadValue;
            // Price and amount are converted to kopecks separately, the amount from the product of
            // the raw values: 10.50 by 2 gives 1050 and 2100.
            d.AddLine(Prop(QStringLiteral("name")).toString(), Money::FromDouble(price).Kopecks(), quantity, Money::FromDouble(price * quantity).Kopecks());
            return kOk;
        }
        if (name == QLatin1String("payment")) {
            if (!receiptOpen) return kReceiptClosed;
            // Payments add up: 500 and then 350 make ReceiptPaid 85000. Only cash is taken, and an
            // amount that comes to zero kopecks or less is refused.
            const qint64 paid = Money::FromDouble(Prop(QStringLiteral("summ")).toDouble()).Kopecks();
            if (Prop(QStringLiteral("typeclose")).toInt() != 0 || paid <= 0) return kBadValue;
            st.ReceiptPaid += paid;
            return kOk;
        }
        // The larger of paid and total goes to the close. For a total of 85000, nothing paid or
        // 50000 paid both close with 85000, while 100000 paid stays 100000.
        if (name == QLatin1String("closecheck")) {
            if (!receiptOpen) return kReceiptClosed;
            if (Prop(QStringLiteral("typeclose")).toInt() != 0) return kBadValue;
            // What was not paid in is paid in cash at the close.
            d.CloseReceipt(st.ReceiptType == 1, std::max(st.ReceiptPaid, st.ReceiptTotal));
            return kOk;
        }
        if (name == QLatin1String("cancelcheck")) {
            if (!receiptOpen) return kReceiptClosed;
            d.CancelReceipt();
            return kOk;
        }
        if (name == QLatin1String("report")) {
            const int type = Prop(QStringLiteral("reporttype")).toInt();
            // Comes before the type is looked at, so an open receipt is reported even for an
            // unknown report type.
            if (receiptOpen) return kReceiptOpen;
            // Type 1 is the Z-report and needs mode 3; type 2 is the X-report and needs mode 2.
            // One mode does not serve for the other.
            if (type == 1) {
                if (st.Mode != 3) return kWrongMode;
                d.ZReport();
                return kOk;
            }
            if (type == 2) {
                if (st.Mode != 2) return kWrongMode;
                d.XReport();
                return kOk;
            }
            return kBadValue;
        }
        // Answers for unit type 1 alone, with a fixed version and the code page from the settings.
        if (name == QLatin1String("getunitversion")) {
            if (Prop(QStringLiteral("unittype")).toInt() != 1) return kBadValue;
            SetOutput(QStringLiteral("umajorversion"), 3);
            SetOutput(QStringLiteral("uminorversion"), 0);
            SetOutput(QStringLiteral("ubuild"), 4700);
            SetOutput(QStringLiteral("ucodepage"), d.settings.CodePage);
            return kOk;
        }
        // Reached by a name that has no branch above.
        return kBadValue;
    }
};

}  // namespace

// The driver shares the device, so receipts and shift totals outlast the driver while another
// holder keeps the device.
std::unique_ptr<fiscal::IFiscalDriver> MakeAtolDriver(std::shared_ptr<EmuDevice> device) {
    return std::make_unique<AtolDriver>(std::move(device));
}

}  // namespace fiscalemu

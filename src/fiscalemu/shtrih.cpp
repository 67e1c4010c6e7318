// The Штрих-М personality of the emulator ("Addin.DrvFR").
#include "common/money.h"
#include "fiscalemu/device.h"

#include "platform/tdatetime.h"

#include <QDate>
#include <QTime>

namespace fiscalemu {

namespace {

// Results that commands return to the caller, 0 being success; ResultText holds the wording for
// each, so a new code needs a case there too.
enum ShtrihCode {
    kOk = 0,
    kBadParameters = 51,
    kPaymentShort = 69,
    kReceiptOpen = 74,
    kShiftExpired = 78,
    kWrongPassword = 79,
    kWrongMode = 115,
};

// Carries out commands on the shared EmuDevice. A command takes its arguments from properties
// through Prop, checks the receipt and shift, then reads or changes the device, leaves its results
// with SetOutput and returns a result code. Property and method names are compared in lower case,
// so new ones must be entered that way.
class ShtrihDriver : public EmuDriver {
public:
    using EmuDriver::EmuDriver;

protected:
    // The names documentnumber and summ1 stand both here and in Outputs, because commands take
    // them as arguments and also return results in them.
    const QSet<QString>& Writable() const override {
        static const QSet<QString> names = {
            "password", "registernumber", "checktype", "usejournalribbon", "usereceiptribbon", "stringforprinting",
            "price",    "quantity",       "department", "tax1",            "tax2",             "tax3",
            "tax4",     "summ1",          "summ2",      "summ3",           "summ4",            "discountoncheck",
            "documentnumber"};
        return names;
    }
    // Every name except showproperties has a branch in Run; a name added here without one would
    // end in kBadParameters there.
    const QSet<QString>& Methods() const override {
        static const QSet<QString> names = {"getecrstatus", "getdevicemetrics", "getoperationreg", "getcashreg",
                                            "opencheck",    "printstring",      "sale",            "returnsale",
                                            "closecheck",   "cancelcheck",      "printreportwithcleaning",
                                            "showproperties", "fngetstatus",     "fnfinddocument",
                                            "fngetcurrentsessionparams"};
        return names;
    }
    const QSet<QString>& Outputs() const override {
        static const QSet<QString> names = {"udescription", "contentsofoperationregister", "contentsofcashregister",
                                            "documentnumber", "documenttype", "operationtype", "summ1",
                                            "sessionnumber", "sessionstate"};
        return names;
    }

    // The order of the tests matters: an open receipt gives 8 even when the shift has passed its
    // 24 hours, and the shift is looked at only without a receipt.
    int EcrMode() const {
        const EmuState& st = dev_->state;
        if (st.ReceiptType >= 0) return 8;
        if (!st.ShiftOpen) return 4;
        return dev_->ShiftExpired() ? 3 : 2;
    }

    static QString EcrModeText(int mode) {
        switch (mode) {
        case 2: return QStringLiteral("Открытая смена, 24 часа не кончились");
        case 3: return QStringLiteral("Открытая смена, 24 часа кончились");
        case 4: return QStringLiteral("Закрытая смена");
        case 8: return QStringLiteral("Открытый документ");
        default: return QString();
        }
    }

    // Computes properties at the moment they are read, so a serial number or code page changed in
    // the settings dialog shows at once. An unknown name gives an invalid QVariant.
    QVariant Live(const QString& name) override {
        const EmuDevice& d = *dev_;
        if (name == QLatin1String("ecrmode")) return EcrMode();
        if (name == QLatin1String("ecrmodedescription")) return EcrModeText(EcrMode());
        // The register clock, or the date and time of the document the last call found.
        const double clock = documentAt_ != 0 ? documentAt_ : d.Now();
        if (name == QLatin1String("date")) {
            int y = 0, m = 0, day = 0;
            tdt::DecodeDate(clock, y, m, day);
            return QDate(y, m, day);
        }
        if (name == QLatin1String("time")) {
            int h = 0, n = 0, s = 0, z = 0;
            tdt::DecodeTime(clock, h, n, s, z);
            return QTime(h, n, s);
        }
        if (name == QLatin1String("serialnumber")) return d.settings.SerialNumber;
        if (name == QLatin1String("driverversion")) return QStringLiteral("4.15.0.47");
        if (name == QLatin1String("ucodepage")) return d.settings.CodePage;
        return {};
    }

    QString ResultTextProperty() const override { return QStringLiteral("ResultCodeDescription"); }

    // A code outside the list, such as 100 entered in the settings dialog's failure row, gets the
    // general device error text.
    QString ResultText(int code) const override {
        switch (code) {
        case kOk: return QStringLiteral("Ошибок нет");
        case kNoLink: return QStringLiteral("Нет связи");
        case kBadParameters: return QStringLiteral("Некорректные параметры в команде");
        case kPaymentShort: return QStringLiteral("Сумма всех типов оплаты меньше итога чека");
        case kReceiptOpen: return QStringLiteral("Открыт чек - операция невозможна");
        case kShiftExpired: return QStringLiteral("Смена превысила 24 часа");
        case kWrongPassword: return QStringLiteral("Неверный пароль");
        case kWrongMode: return QStringLiteral("Команда не поддерживается в данном режиме");
        default: return QStringLiteral("Ошибка устройства");
        }
    }

    // Every command carries an operator password; the Z-report the system administrator's.
    int Precheck(const QString& name) override {
        bool numeric = false;
        const int password = Prop(QStringLiteral("password")).toString().toInt(&numeric);
        // Empty, non-numeric, zero and negative passwords are refused; any positive number passes
        // for ordinary commands.
        if (!numeric || password <= 0) return kWrongPassword;
        // With AdminPassword 30, a password of 1 can register a sale but gets kWrongPassword here.
        if (name == QLatin1String("printreportwithcleaning") && password != dev_->settings.AdminPassword)
            return kWrongPassword;
        return kOk;
    }

    // Adds the four payment amounts in whole kopecks, so no binary fractions build up: 100.50 and
    // 50.25 give 10050 + 5025 = 15075. An amount that is not a number counts as 0.
    qint64 Payment() const {
        qint64 paid = 0;
        for (const char* n : {"summ1", "summ2", "summ3", "summ4"}) paid += Money::FromDouble(Prop(QLatin1String(n)).toDouble()).Kopecks();
        return paid;
    }

    void PrintText() {
        // A flag that was never set counts as on. It needs its own test, since a null value
        // converts to false and would suppress the printing.
        if (Prop(QStringLiteral("usereceiptribbon")).isNull() || Prop(QStringLiteral("usereceiptribbon")).toBool())
            dev_->Print(Prop(QStringLiteral("stringforprinting")).toString());
    }

    // Adds a line to the open receipt, or opens one first, so a sale works without opencheck. The
    // type is 0 for a sale and 2 for a return, and one receipt cannot mix them. The 24-hour limit
    // is checked only on opening, so a receipt begun in time can still be filled.
    int Register(int type) {
        EmuDevice& d = *dev_;
        if (d.state.ReceiptType >= 0 && d.state.ReceiptType != type) return kWrongMode;
        if (d.state.ReceiptType < 0) {
            if (d.ShiftExpired()) return kShiftExpired;
            d.OpenReceipt(type, type == 0);
        }
        const double price = Prop(QStringLiteral("price")).toDouble();
        const double quantity = Prop(QStringLiteral("quantity")).toDouble();
        if (price < 0 || quantity <= 0) return kBadParameters;
        // The total is taken from the unrounded price times quantity, not from the price in
        // kopecks: 50.50 by 0.5 gives a price of 5050 and a total of 2525.
        d.AddLine(Prop(QStringLiteral("stringforprinting")).toString(), Money::FromDouble(price).Kopecks(), quantity,
                  Money::FromDouble(price * quantity).Kopecks());
        return kOk;
    }

    // Matches the name against each command in turn. receiptOpen keeps the state on entry, while
    // st is a reference and shows changes made during the call.
    int Run(const QString& name) override {
        EmuDevice& d = *dev_;
        EmuState& st = d.state;
        const bool receiptOpen = st.ReceiptType >= 0;
        // Cleared before any branch, so the time of a found document lasts only until the next
        // command and Date and Time then follow the clock again.
        documentAt_ = 0;
        if (name == QLatin1String("getecrstatus")) return kOk;
        if (name == QLatin1String("fngetstatus")) {
            // The document count doubles as the last document's number, the one value
            // fnfinddocument accepts.
            SetOutput(QStringLiteral("documentnumber"), st.Documents);
            return kOk;
        }
        if (name == QLatin1String("fnfinddocument")) {
            // Only the last document is kept.
            const int number = Prop(QStringLiteral("documentnumber")).toInt();
            // With 12 documents only 12 is found. The test for zero matters on a register without
            // documents, where 0 would equal the count.
            if (number <= 0 || number != st.Documents) return kBadParameters;
            const bool receipt = st.LastDocumentType == 3;
            SetOutput(QStringLiteral("documentnumber"), number);
            SetOutput(QStringLiteral("documenttype"), st.LastDocumentType);
            SetOutput(QStringLiteral("operationtype"), !receipt ? 0 : st.LastSale ? 1 : 2);
            SetOutput(QStringLiteral("summ1"), receipt ? Money(st.LastTotal).ToDouble() : 0.0);
            // For a document other than a receipt this stays 0, so Date and Time keep giving the
            // register clock.
            documentAt_ = receipt ? st.LastAt : 0;
            return kOk;
        }
        if (name == QLatin1String("fngetcurrentsessionparams")) {
            // While the shift is closed, the last session is one below ShiftNumber: with
            // ShiftNumber 8 the answer is 7 and state 0, or 8 and state 1 once open.
            SetOutput(QStringLiteral("sessionnumber"), st.ShiftOpen ? st.ShiftNumber : st.ShiftNumber - 1);
            SetOutput(QStringLiteral("sessionstate"), st.ShiftOpen ? 1 : 0);
            return kOk;
        }
        if (name == QLatin1String("getdevicemetrics")) {
            SetOutput(QStringLiteral("udescription"), d.settings.Description);
            return kOk;
        }
        if (name == QLatin1String("getoperationreg")) {
            if (Prop(QStringLiteral("registernumber")).toInt() != 152) return kBadParameters;
            SetOutput(QStringLiteral("contentsofoperationregister"), st.LastReceipt);
            return kOk;
        }
        if (name == QLatin1String("getcashreg")) {
            const int reg = Prop(QStringLiteral("registernumber")).toInt();
            if (reg != 193 && reg != 195) return kBadParameters;
            // Register 193 gives the shift's sales and 195 its returns, turned from kopecks into a
            // fractional amount.
            SetOutput(QStringLiteral("contentsofcashregister"), Money(reg == 193 ? st.Sales : st.Returns).ToDouble());
            return kOk;
        }
        if (name == QLatin1String("opencheck")) {
            // Tested before the shift's age, so with both conditions true the caller sees
            // kReceiptOpen.
            if (receiptOpen) return kReceiptOpen;
            if (d.ShiftExpired()) return kShiftExpired;
            const int type = Prop(QStringLiteral("checktype")).toInt();
            // A missing or unreadable type converts to 0 and so opens a sale.
            if (type != 0 && type != 2) return kBadParameters;
            d.OpenReceipt(type, type == 0);
            return kOk;
        }
        if (name == QLatin1String("printstring")) {
            PrintText();
            return kOk;
        }
        if (name == QLatin1String("sale")) return Register(0);
        if (name == QLatin1String("returnsale")) return Register(2);
        if (name == QLatin1String("closecheck")) {
            if (!receiptOpen) return kWrongMode;
            const qint64 paid = Payment();
            // Checked before anything is printed or closed, so a short payment leaves the receipt
            // open for another try. Overpaying is allowed: 30000 against a total of 29970 passes.
            if (paid < st.ReceiptTotal) return kPaymentShort;
            PrintText();
            d.CloseReceipt(st.ReceiptType == 0, paid);
            return kOk;
        }
        if (name == QLatin1String("cancelcheck")) {
            if (!receiptOpen) return kWrongMode;
            d.CancelReceipt();
            return kOk;
        }
        if (name == QLatin1String("printreportwithcleaning")) {
            // Only an open receipt blocks the report; an expired shift does not, unlike in
            // opencheck.
            if (receiptOpen) return kReceiptOpen;
            d.ZReport();
            return kOk;
        }
        return kBadParameters;
    }

private:
    double documentAt_ = 0;  // the date and time of the document FNFindDocument found, until the next call
};

}  // namespace

// The driver shares ownership of the device, so a caller that keeps its own pointer sees and
// changes the same register.
std::unique_ptr<fiscal::IFiscalDriver> MakeShtrihDriver(std::shared_ptr<EmuDevice> device) {
    return std::make_unique<ShtrihDriver>(std::move(device));
}

}  // namespace fiscalemu

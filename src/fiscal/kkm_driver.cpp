/*
 * Talks to a cash register driver through named properties and named calls, and turns its answers
 * into message boxes, numbers and descriptive text. The window owns the driver object in a
 * unique_ptr that GetDriver fills; the other functions borrow the raw pointer and pass it through
 * DriverOrAbsent, so a null pointer needs no check of its own. The usual order is to Put the
 * password and parameters, run Call, and Get result properties when the code is 0. Some readers
 * make no call and rely on the properties the driver already holds, so a status call has to come
 * first; KkmStatusQuery shows that order in full. Failures are reported through ShowDriverResult,
 * and only CheckDriverResult turns one into an exception.
 */
#include "fiscal/kkm_driver.h"

#include "common/messages.h"
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"
#include "platform/tdatetime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <map>

namespace {

// The driver of a window that has none: every call fails as a register without a link would.
class AbsentDriver : public IFiscalDriver {
public:
    // Values are dropped, so code that sets properties before a call runs unchanged without a
    // driver.
    void Put(const QString&, const QVariant&) override {}
    // Names are matched without regard to case. Properties other than the result code and its two
    // description names, one for each maker, come back as an invalid QVariant.
    QVariant Get(const QString& name) override {
        if (name.compare(QLatin1String("ResultCode"), Qt::CaseInsensitive) == 0) return -1;
        if (name.compare(QLatin1String("ResultDescription"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ResultCodeDescription"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Драйвер ККМ не создан");
        return {};
    }
    // The same -1 that Get gives for ResultCode, so the returned code and the code shown in the
    // box agree.
    int Call(const QString&) override { return -1; }
};

// Pads with zeros but does not cut: 7 at width 2 gives "07", while 123 at width 2 stays "123".
QString Pad(int n, int width) { return QString::number(n).rightJustified(width, u'0'); }

// The parameter n is the minute, m the month. The parts are not checked: 2024, 3, 5, 9, 7, 0 gives
// "2024-03-05 09:07:00", and all zeros give "0000-00-00 00:00:00".
QString ClockText(int y, int m, int d, int h, int n, int s) {
    return Pad(y, 4) + u'-' + Pad(m, 2) + u'-' + Pad(d, 2) + u' ' + Pad(h, 2) + u':' + Pad(n, 2) + u':' + Pad(s, 2);
}

QString UserIdText(Tk_DMform& kkm) { return QString::number(kkm.UserId()); }

}  // namespace

IFiscalDriver& DriverOrAbsent(IFiscalDriver* driver) {
    // One object serves all callers; it has no fields, so nothing passes from one window to
    // another.
    static AbsentDriver absent;
    return driver ? *driver : absent;
}

IFiscalDriver* GetDriver(Tk_DMform& kkm, std::unique_ptr<IFiscalDriver>& driver) {
    return GetDriver(kkm, driver, kkm.SettingText(kkmkeys::Driver));
}

// The returned pointer is borrowed from the unique_ptr and must not be kept across a later
// GetDriver call, which destroys the object when it fails. An object already held is kept even if
// driverName now differs, so a caller that changes the driver has to reset the pointer first.
IFiscalDriver* GetDriver(Tk_DMform& kkm, std::unique_ptr<IFiscalDriver>& driver, const QString& driverName) {
    const QString progId = driverName.trimmed();
    // A name of blanks counts as empty. The result is then the object already held, or null when
    // there is none.
    if (progId.isEmpty()) return driver.get();
    try {
        if (!driver) {
            driver = fiscal::CreateDriver(progId);
            // A null result is turned into the exception, so both ways of failing to create the
            // driver end in the catch below.
            if (!driver) throw fiscal::DriverError(QStringLiteral("no driver of ProgID %1").arg(progId));
        }
        // There is no window handle to lend on Linux: the driver's dialogs find their parent themselves.
        if (kkm.KkmType() == kKkmAtol) driver->Put(QStringLiteral("ApplicationHandle"), 0);
    } catch (const fiscal::DriverError&) {
        // A DriverError from setting ApplicationHandle also lands here, so an existing object can
        // be dropped too. With the pointer empty, the next call tries to create the driver again.
        driver.reset();
        Messages().MessageDlg(QStringLiteral("Не удалось создать объект общего драйвера ККМ!"), MsgDlgType::Error, mbOK,
                              nullptr, 0, 0);
    }
    return driver.get();
}

void SetDriverPassword(Tk_DMform& kkm, IFiscalDriver* driver) {
    switch (kkm.KkmType()) {
    case kKkmAtol: DriverOrAbsent(driver).Put(QStringLiteral("Password"), UserIdText(kkm)); break;
    case kKkmShtrih: DriverOrAbsent(driver).Put(QStringLiteral("Password"), kkm.UserId()); break;
    default: break;
    }
}

// The code and description are read from the driver at this moment, not passed in, so call this
// before another driver call can change them. In test mode nothing is read: the text is "(0) " and
// the information box is used.
QString ShowDriverResult(Tk_DMform& kkm, IFiscalDriver* driver, const QString& detail) {
    const int kind = kkm.KkmType();
    int code = 0;
    QString description;
    if (kind == kKkmAtol || kind == kKkmShtrih) {
        IFiscalDriver& d = DriverOrAbsent(driver);
        code = d.GetInt(QStringLiteral("ResultCode"));
        description = d.GetText(kind == kKkmAtol ? QStringLiteral("ResultDescription")
                                                 : QStringLiteral("ResultCodeDescription"));
    }
    const QString suffix = detail.isEmpty() ? QString() : QStringLiteral(". ") + detail;
    // The number is substituted first and the description last, so a "%1" inside the driver's text
    // is left as it is.
    const QString text = QStringLiteral("(%1) %2").arg(code).arg(description);
    if (code != 0)
        ShowError(nullptr, text + suffix);
    else
        ShowInfo(nullptr, text + suffix);
    return text;
}

// Code alone decides whether to stop; the box takes its text and its kind from the driver's own
// result. When this returns, the value is 0, and a failure leaves by the exception after the box
// is closed.
quint8 CheckDriverResult(Tk_DMform& kkm, IFiscalDriver* driver, int code) {
    if (code == 0) return 0;
    ShowDriverResult(kkm, driver, QString());
    throw FiscalAbort();
}

// The failure has already been shown when a non-zero code comes back, and nothing is thrown, so
// the caller must test the code itself.
int AtolCheckStatus(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    d.Put(QStringLiteral("Password"), UserIdText(kkm));
    const int code = d.Call(QStringLiteral("GetStatus"));
    if (code != 0) ShowDriverResult(kkm, driver, QString());
    return code;
}

int ShtrihCheckStatus(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    d.Put(QStringLiteral("Password"), kkm.UserId());
    const int code = d.Call(QStringLiteral("GetECRStatus"));
    if (code != 0) ShowDriverResult(kkm, driver, QString());
    return code;
}

// The password and register number must be set before GetCashReg, which takes its input from the
// properties. Callers have to compare the result with -1 before using it as an amount.
double ShtrihCashRegister(Tk_DMform& kkm, IFiscalDriver* driver, int reg) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    d.Put(QStringLiteral("Password"), kkm.UserId());
    d.Put(QStringLiteral("RegisterNumber"), reg);
    if (d.Call(QStringLiteral("GetCashReg")) == 0) return d.GetFloat(QStringLiteral("ContentsOfCashRegister"));
    ShowDriverResult(kkm, driver, QString());
    return -1;
}

// Call this before setting the new amounts, since it would wipe them. Without it, figures put for
// an earlier operation could remain for the next one.
void ShtrihClearSums(IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    for (const char* name : {"Summ1", "Summ2", "Summ3", "Summ4", "Tax1", "Tax2", "Tax3", "Tax4", "DiscountOnCheck"})
        d.Put(QLatin1String(name), 0);
}

// SessionOpened is read only after GetRegister has succeeded. A missing driver fails that call, so
// its shift is reported as open.
bool AtolShiftOpen(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    d.Put(QStringLiteral("Password"), UserIdText(kkm));
    d.Put(QStringLiteral("RegisterNumber"), 19);
    if (d.Call(QStringLiteral("GetRegister")) == 0) return d.GetBool(QStringLiteral("SessionOpened"));
    return true;  // unreadable: the shift counts as open
}

// Mode 4 is the only one taken as a closed shift. No call is made here, so the answer is only as
// fresh as the last status the driver read; KkmStatusQuery runs GetECRStatus first.
bool ShtrihShiftOpen(IFiscalDriver* driver) { return DriverOrAbsent(driver).GetInt(QStringLiteral("ECRMode")) != 4; }

namespace {
QString ShiftStateText(bool open) { return open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена закрыта"); }
}  // namespace

QString AtolShiftState(Tk_DMform& kkm, IFiscalDriver* driver) { return ShiftStateText(AtolShiftOpen(kkm, driver)); }

QString ShtrihShiftState(IFiscalDriver* driver) { return ShiftStateText(ShtrihShiftOpen(driver)); }

// The fiscal flag, model and serial are read from the current properties before GetUnitVersion
// runs, so GetStatus has to come first. With UModel 61, serial 00012, version parts 3, 0 and 1245,
// code page 0 and the fiscal flag set, the text is "АТОЛ 30Ф, № 00012, версия 3.0.1245 Русская,
// ФИСК".
QString AtolDeviceInfo(IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    const QString fiscalMark = d.GetBool(QStringLiteral("Fiscal")) ? QStringLiteral("ФИСК") : QStringLiteral("НЕФИСК");
    const QString model = KkmModelName(d.GetInt(QStringLiteral("UModel")));
    const QString serial = d.GetText(QStringLiteral("SerialNumber"));
    // Stays in the text when GetUnitVersion fails; that failure shows no message and does not
    // spoil the rest of the description.
    QString version = QStringLiteral("не определена");
    d.Put(QStringLiteral("UnitType"), 1);
    if (d.Call(QStringLiteral("GetUnitVersion")) == 0)
        version = d.GetText(QStringLiteral("UmajorVersion")) + u'.' + d.GetText(QStringLiteral("UminorVersion")) + u'.' +
                  d.GetText(QStringLiteral("Ubuild")) + u' ' + AtolCodePageName(d.GetInt(QStringLiteral("UcodePage")));
    return model + QStringLiteral(", № ") + serial + QStringLiteral(", версия ") + version + QStringLiteral(", ") +
           fiscalMark;
}

QString ShtrihDeviceInfo(IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    const QString serial = d.GetText(QStringLiteral("SerialNumber"));
    const QString version =
        d.GetText(QStringLiteral("DriverVersion")) + u' ' + ShtrihCodePageName(d.GetInt(QStringLiteral("UCodePage")));
    // Left empty when GetDeviceMetrics fails, so the description then simply begins with "№ ".
    QString prefix;
    if (d.Call(QStringLiteral("GetDeviceMetrics")) == 0) prefix = d.GetText(QStringLiteral("UDescription")) + QStringLiteral(", ");
    return prefix + QStringLiteral("№ ") + serial + QStringLiteral(", версия ") + version;
}

// Makes no driver call: the six parts are those the driver holds from its last status.
QString AtolDeviceDateTime(IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    const int day = d.GetInt(QStringLiteral("Day"));
    const int month = d.GetInt(QStringLiteral("Month"));
    const int year = d.GetInt(QStringLiteral("Year"));
    const int second = d.GetInt(QStringLiteral("Second"));
    const int minute = d.GetInt(QStringLiteral("Minute"));
    const int hour = d.GetInt(QStringLiteral("Hour"));
    return ClockText(year, month, day, hour, minute, second);
}

QString ShtrihDeviceDateTime(IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    const double date = DriverDateValue(d.Get(QStringLiteral("Date")));
    const double time = DriverTimeValue(d.Get(QStringLiteral("Time")));
    // The time value carries no real date, so the first 11 characters, "yyyy-mm-dd" and the space,
    // are cut from its text and the date read separately takes their place.
    return tdt::ToSqlDate(date) + u' ' + tdt::ToSqlDateTime(time).mid(11);
}

double DriverDateValue(const QVariant& value) {
    double out = 0;
    QDate d;
    if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else
        return tdt::DateOf(value.toDouble());
    // Validity is tested first, so the parts of an invalid date never reach the encoder; a date it
    // refuses gives 0 as well.
    if (!d.isValid() || !tdt::TryEncodeDate(d.year(), d.month(), d.day(), out)) return 0;
    return out;
}

// Fractions of a second in a QTime or QDateTime are dropped. A result of 0 can mean midnight as
// well as no time, so callers cannot tell the two apart.
double DriverTimeValue(const QVariant& value) {
    QTime t;
    if (value.typeId() == QMetaType::QTime)
        t = value.toTime();
    else if (value.typeId() == QMetaType::QDateTime)
        t = value.toDateTime().time();
    else
        return tdt::TimeOf(value.toDouble());
    double out = 0;
    if (!t.isValid() || !tdt::TryEncodeTime(t.hour(), t.minute(), t.second(), 0, out)) return 0;
    return out;
}

// A query error leaves before State.Serial is touched. With no shift recorded and the language
// "rus" the text is "Тестовый режим, № 999999, rus"; a language other than "rus", an empty one
// included, gets the English wording.
QString KkmTestModeInfo(Tk_DMform& kkm) {
    QString serial;
    kkm.GetLastSN(serial);
    kkm.State.Serial = serial;
    const QString language = kkm.LanguageCode();
    QString text = language.compare(QLatin1String("rus"), Qt::CaseInsensitive) != 0 ? QStringLiteral("Test mode")
                                                                                   : QStringLiteral("Тестовый режим");
    return text + QStringLiteral(", № ") + serial + QStringLiteral(", ") + language;
}

int KkmStatusQuery(Tk_DMform& kkm, IFiscalDriver* driver, QString& device, QString& dateTime,
                   const std::function<void()>& found) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    // Every kind other than АТОЛ takes the Штрих-М path below, so callers must not use this in
    // test mode.
    const bool atol = kkm.KkmType() == kKkmAtol;
    // Cleared before the status call, so a failed query does not leave the previous answer in the
    // caller's strings.
    device.clear();
    dateTime.clear();
    SetDriverPassword(kkm, driver);
    int code = 0;
    if (atol) {
        // АТОЛ is switched on before GetStatus; the matching switch-off is at the end, after the
        // last read.
        d.Put(QStringLiteral("DeviceEnabled"), true);
        code = d.Call(QStringLiteral("GetStatus"));
    } else {
        code = d.Call(QStringLiteral("GetECRStatus"));
    }
    QString detail;
    if (code != 0) {
        // Without a driver object on АТОЛ the code is -1 and the detail "Нет связи", so the box
        // reads "(-1) Драйвер ККМ не создан. Нет связи".
        detail = atol ? AtolResultText(code) : d.GetText(QStringLiteral("ECRModeDescription"));
    } else if (atol) {
        device = AtolDeviceInfo(driver);
        dateTime = AtolDeviceDateTime(driver) + QStringLiteral(", ") + AtolShiftState(kkm, driver);
    } else {
        device = ShtrihDeviceInfo(driver);
        dateTime = ShtrihDeviceDateTime(driver) + QStringLiteral(", ") + ShtrihShiftState(driver);
    }
    if (code == 0 && found) found();
    ShowDriverResult(kkm, driver, detail);
    // Done after a failed status too, so the device is not left enabled. The status code was saved
    // earlier, so this step does not affect the return value.
    if (atol) d.Put(QStringLiteral("DeviceEnabled"), false);
    return code;
}

// The return value of the call is not used; ResultCode decides. Negative codes show nothing, so
// with no driver object, where the code is -1, the function ends silently.
void KkmDriverProperties(Tk_DMform& kkm, IFiscalDriver* driver) {
    IFiscalDriver& d = DriverOrAbsent(driver);
    d.Call(QStringLiteral("ShowProperties"));
    if (d.GetInt(QStringLiteral("ResultCode")) > 0) ShowDriverResult(kkm, driver, QString());
}

// Meant for non-zero codes: 0, -2 and positive codes all fall to the general "Ошибка".
QString AtolResultText(int code) {
    switch (code) {
    case -1: return QStringLiteral("Нет связи");
    case -3: return QStringLiteral("Порт недоступен");
    case -4: return QStringLiteral("Ключ защиты не найден");
    case -5: return QStringLiteral("Работа драйвера прервана пользователем");
    case -6: return QStringLiteral("Недопустимое значение");
    case -7: return QStringLiteral("Невозможно добавить устройство");
    case -8: return QStringLiteral("Невозможно удалить устройство");
    case -9: return QStringLiteral("Логическое устройство не найдено");
    case -10: return QStringLiteral("Неверная последовательность команд");
    case -11: return QStringLiteral("Устройство не включено");
    default: return QStringLiteral("Ошибка");
    }
}

QString KkmModelName(int model) {
    // Built once, on the first call. The model numbers have gaps, hence a map and not an array;
    // keep the keys unique, since a repeated one would be dropped without an error.
    static const std::map<int, const char*> kModels = {
        {0, "ЭЛВЕС-МИКРО-Ф"},
        {13, "Триум-Ф"},
        {14, "ФЕЛИКС-Р Ф"},
        {15, "ФЕЛИКС-02К/ЕНВД"},
        {16, "МЕРКУРИЙ-140Ф"},
        {17, "МЕРКУРИЙ-114.1Ф"},
        {18, "ШТРИХ-ФР-Ф"},
        {19, "ЭЛВЕС-МИНИ-ФР-Ф"},
        {20, "ТОРНАДО-Ф"},
        {23, "ТОРНАДО-К"},
        {24, "ФЕЛИКС-РК/ЕНВД"},
        {25, "ШТРИХ-ФР-К/ПТК"},
        {26, "ЭЛВЕС-ФР-К"},
        {27, "ФЕЛИКС-3СК"},
        {28, "ШТРИХ-МИНИ-ФР-К/ ПТК"},
        {30, "FPrint-02К / ЕНВД"},
        {31, "FPrint-03К / ЕНВД"},
        {32, "FPrint-88К / ЕНВД"},
        {33, "BIXOLON-01K"},
        {35, "FPrint-5200К/ЕНВД"},
        {41, "PayVKP-80K"},
        {42, "Аура-01ФР-KZ"},
        {43, "PayVKP-80KZ"},
        {45, "PayPPU-700K"},
        {46, "PayCTS-2000K"},
        {47, "FPrint-55 ПТK / К / ЕНВД"},
        {50, "Wincor Nixdorf TH-230K"},
        {51, "FPrint-11 ПТК / К/ ЕНВД"},
        {52, "FPrint-22 ПТК / К/ ЕНВД"},
        {53, "Fprint-77 ПТК / К/ ЕНВД"},
        {54, "FprintPay-01ПТК"},
        {57, "АТОЛ 25Ф"},
        {61, "АТОЛ 30Ф"},
        {62, "АТОЛ 55Ф"},
        {63, "АТОЛ 22Ф  / FPrint-22  ПТК"},
        {64, "АТОЛ 52Ф"},
        {67, "АТОЛ 11Ф"},
        {69, "АТОЛ 77Ф"},
        {72, "АТОЛ 90Ф"},
        {74, "Эвотор СТ2Ф"},
        {75, "АТОЛ 60Ф"},
        {76, "Казначей ФА"},
        {77, "АТОЛ 42ФС"},
        {78, "АТОЛ 15Ф"},
        {101, "POSPrint FP410K"},
        {102, "МSTAR-Ф"},
        {103, "Мария-301 МТМ"},
        {104, "ПРИМ-88ТК"},
        {105, "ПРИМ-08ТК"},
        {106, "СП101ФР-К/СП402ФР-К"},
        {107, "ШТРИХ-КОМБО-ФР-К"},
        {108, "ПРИМ-07К"},
        {109, "МИНИ-ФП6"},
        {110, "ШТРИХ-М-ФР-К/ПТК"},
        {111, "MSTAR-TK.1"},
        {113, "ШТРИХ-LIGHT-ФР-К/ПТК"},
        {114, "КРИСТАЛЛ СЕРВИС: ПИРИТ ФР01К"},
        {115, "NCR-001K"},
        {116, "IKC-E260Т/РФ 2160"},
        {117, "ПОРТ FP-300/FP-550/FP-1000"},
        {118, "ШТРИХ-ФР-Ф (БЕЛАРУСЬ)"},
        {119, "Datecs: FP3530T"},
        {120, "ПОРТ FP-60"},
        {121, "Мебиус-2К/3R"},
        {123, "Spark-801T/115K"},
        {125, "ШТРИХ-ФР-К-KZ"},
        {126, "Штрих-М: ПТК RR-01K,02K,04K"},
        {127, "Штрих-М: ПТК Retail-01K"},
        {128, "Кристалл Сервис: PiritK"},
    };
    const auto it = kModels.find(model);
    if (it != kModels.end()) return QString::fromUtf8(it->second);
    // The number is kept so that an unlisted model can still be identified: 12 gives "12, Не
    // определена".
    return QString::number(model) + QStringLiteral(", Не определена");
}

// The position in the array is the code page number, so names must not be reordered or inserted in
// the middle. The 20 entries cover 0 to 19: 1 gives "Армянская", 19 "Английская", and -1 or 20
// "None".
QString AtolCodePageName(int codePage) {
    static const char* const kNames[] = {"Русская",     "Армянская",  "Молдавская",     "Украинская", "Литовская",
                                         "Туркменская", "Монгольская", "Белорусская",   "Латвийская", "Грузинская",
                                         "Казахская",   "Эстонская",  "Азербайджанская", "Киргизская", "Таджикская",
                                         "Узбекская",   "Польская",   "Румынская",      "Болгарская", "Английская"};
    if (codePage >= 0 && codePage < int(std::size(kNames))) return QString::fromUtf8(kNames[codePage]);
    return QStringLiteral("None");
}

// Numbered differently from the АТОЛ list, so the two tables cannot be shared: 1 is "Английская"
// here and "Армянская" there. An unlisted number stays visible, as in "None (7)".
QString ShtrihCodePageName(int codePage) {
    static const char* const kNames[] = {"Русская", "Английская", "Эстонская", "Грузинская"};
    if (codePage >= 0 && codePage < int(std::size(kNames))) return QString::fromUtf8(kNames[codePage]);
    return QStringLiteral("None (%1)").arg(codePage);
}

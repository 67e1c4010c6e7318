// Driver access: the makers' texts, the driver factory's three outcomes, the result message and the abort of an
// operation, and the device descriptions read from the emulated registers.
#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_driver.h"
#include "fiscal_fixture.h"
#include "support/author.h"

namespace {

class DriverAccess : public ::testing::Test {
protected:
    // The constructor body runs after the members are built, so the shell it registers is
    // complete. The author id 7 is what SetDriverPassword later hands to the drivers as the
    // password.
    DriverAccess() : dm(shell), kkm(dm) {
        SetShell(&shell);
        SetAuthorId(dm, 7);
    }
    // The registered pointer is cleared before the members are destroyed; otherwise it would go on
    // pointing at a dead shell.
    ~DriverAccess() override { SetShell(nullptr); }
    // Changes settings only. A driver already held by a unique_ptr stays as it is, and the new
    // kind takes effect at the next GetDriver call with an empty holder.
    void UseKind(int kind, const QString& progId) {
        shell.SetSetting(kkmkeys::Type, kind);
        shell.SetSetting(kkmkeys::Driver, progId);
    }
    // Members are built in this order and destroyed in reverse, so the emulator and the message
    // recorder outlive the shell and both windows.
    EmulatorScope emulator;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
    Tk_DMform kkm;
};

TEST(DriverTexts, AtolResultCodesHaveTheDriverTexts) {
    // The last three rows are codes outside the table and fall back to the general "Ошибка". That
    // includes -3801, for which the driver object has a text of its own.
    const std::vector<std::pair<int, QString>> cases = {
        {-1, "Нет связи"},
        {-3, "Порт недоступен"},
        {-4, "Ключ защиты не найден"},
        {-5, "Работа драйвера прервана пользователем"},
        {-6, "Недопустимое значение"},
        {-7, "Невозможно добавить устройство"},
        {-8, "Невозможно удалить устройство"},
        {-9, "Логическое устройство не найдено"},
        {-10, "Неверная последовательность команд"},
        {-11, "Устройство не включено"},
        {-2, "Ошибка"},
        {0, "Ошибка"},
        {-3801, "Ошибка"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(AtolResultText(code), text) << code;
}

TEST(DriverTexts, ModelTableNamesSixtyNineCodesAndReportsAnUnknownOne) {
    // Names are counted by the absence of the "not defined" suffix, over a range that begins below
    // zero and runs well past 128, the highest code checked by name here. A model added to or
    // dropped from that range changes the 69.
    int named = 0;
    for (int code = -10; code < 300; ++code)
        if (!KkmModelName(code).endsWith(QStringLiteral(", Не определена"))) ++named;
    EXPECT_EQ(named, 69);
    EXPECT_EQ(KkmModelName(0), QStringLiteral("ЭЛВЕС-МИКРО-Ф"));
    EXPECT_EQ(KkmModelName(28), QStringLiteral("ШТРИХ-МИНИ-ФР-К/ ПТК"));
    EXPECT_EQ(KkmModelName(63), QStringLiteral("АТОЛ 22Ф  / FPrint-22  ПТК"));
    EXPECT_EQ(KkmModelName(126), QStringLiteral("Штрих-М: ПТК RR-01K,02K,04K"));
    EXPECT_EQ(KkmModelName(128), QStringLiteral("Кристалл Сервис: PiritK"));
    // Code 21 is a gap between known codes: the answer is the number itself followed by the
    // suffix, the same as for a negative code.
    EXPECT_EQ(KkmModelName(21), QStringLiteral("21, Не определена"));
    EXPECT_EQ(KkmModelName(-1), QStringLiteral("-1, Не определена"));
}

TEST(DriverTexts, CodePageNamesOfBothMakers) {
    EXPECT_EQ(AtolCodePageName(0), QStringLiteral("Русская"));
    EXPECT_EQ(AtolCodePageName(12), QStringLiteral("Азербайджанская"));
    EXPECT_EQ(AtolCodePageName(19), QStringLiteral("Английская"));
    // Beyond its last name, at 19, the АТОЛ table answers a bare "None", while the Штрих-М one
    // adds the number, as in "None (4)".
    EXPECT_EQ(AtolCodePageName(20), QStringLiteral("None"));
    EXPECT_EQ(AtolCodePageName(-1), QStringLiteral("None"));
    EXPECT_EQ(ShtrihCodePageName(0), QStringLiteral("Русская"));
    EXPECT_EQ(ShtrihCodePageName(3), QStringLiteral("Грузинская"));
    EXPECT_EQ(ShtrihCodePageName(4), QStringLiteral("None (4)"));
    EXPECT_EQ(ShtrihCodePageName(20), QStringLiteral("None (20)"));
}

TEST_F(DriverAccess, FactoryGivesAPersonalityPerProgIdNothingForTheTestModeAndAMessageForAnyOtherDriver) {
    // The unique_ptr stands for the place where a window keeps its driver: GetDriver fills it and
    // returns a plain pointer that is valid as long as the holder is.
    std::unique_ptr<IFiscalDriver> driver;
    UseKind(kKkmTest, QString());
    // The test mode also gives null, but without a message, so a null result alone does not mean a
    // failure.
    EXPECT_EQ(GetDriver(kkm, driver), nullptr);
    EXPECT_TRUE(rec.boxes.empty());

    UseKind(kKkmAtol, QStringLiteral("addin.fprnm45"));  // ProgIDs compare without case
    IFiscalDriver* atol = GetDriver(kkm, driver);
    ASSERT_NE(atol, nullptr);
    EXPECT_EQ(atol->GetText("ResultDescription"), QStringLiteral("Ошибок нет"));
    EXPECT_EQ(GetDriver(kkm, driver), atol) << "the window keeps its object";
    // Two entries for one object: GetDriver sets the window handle on each call, also when it
    // returns the driver it already has. The ResultDescription read above is not listed, since
    // CallTexts leaves out reads.
    EXPECT_EQ(fiscalemu::hooks::CallTexts(fiscal::kAtolProgId),
              QStringList({"ApplicationHandle=0", "ApplicationHandle=0"}));

    std::unique_ptr<IFiscalDriver> other;
    UseKind(kKkmShtrih, fiscal::kShtrihProgId);
    ASSERT_NE(GetDriver(kkm, other), nullptr);
    EXPECT_EQ(other->GetText("ResultCodeDescription"), QStringLiteral("Ошибок нет"));
    EXPECT_TRUE(fiscalemu::hooks::CallTexts(fiscal::kShtrihProgId).isEmpty()) << "no window handle on Штрих-М";

    std::unique_ptr<IFiscalDriver> none;
    UseKind(kKkmAtol, QStringLiteral("Vendor.UnknownDriver"));
    EXPECT_EQ(GetDriver(kkm, none), nullptr);
    // An ASSERT, because the next lines index the first box.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Не удалось создать объект общего драйвера ККМ!"));
}

TEST_F(DriverAccess, AWindowWithoutADriverAnswersAsARegisterWithoutALink) {
    UseKind(kKkmAtol, QStringLiteral("Vendor.UnknownDriver"));
    // A null driver is a valid argument: the caller gets a message and -1, the same code АТОЛ uses
    // for a lost link, so it can go through the usual error path.
    EXPECT_EQ(AtolCheckStatus(kkm, nullptr), -1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("(-1) Драйвер ККМ не создан"));
}

TEST_F(DriverAccess, ResultMessageIsAnErrorForACodeAndInformationForZero) {
    UseKind(kKkmAtol, fiscal::kAtolProgId);
    std::unique_ptr<IFiscalDriver> driver;
    IFiscalDriver* d = GetDriver(kkm, driver);
    // An АТОЛ device that is not enabled answers GetStatus with -11, so this has to come first.
    d->Put("DeviceEnabled", true);
    ASSERT_EQ(d->Call("GetStatus"), 0);
    // The returned text is the code and the driver's description; the name of the operation is
    // added in the message box alone, as the check of the first box shows.
    EXPECT_EQ(ShowDriverResult(kkm, d, "Суточный отчет с гашением"), QStringLiteral("(0) Ошибок нет"));
    // "99" is a password the register does not accept, which makes SetMode fail with -3801.
    d->Put("Password", "99");
    d->Put("Mode", 3);
    ASSERT_EQ(d->Call("SetMode"), -3801);
    EXPECT_EQ(ShowDriverResult(kkm, d, QString()), QStringLiteral("(-3801) Неверный пароль"));
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Information);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("(0) Ошибок нет. Суточный отчет с гашением"));
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Error);
    EXPECT_EQ(rec.boxes[1].text, QStringLiteral("(-3801) Неверный пароль"));

    // Штрих-М names its text ResultCodeDescription; the test mode has no driver and reads as code 0.
    rec.Clear();
    UseKind(kKkmShtrih, fiscal::kShtrihProgId);
    std::unique_ptr<IFiscalDriver> shtrih;
    IFiscalDriver* s = GetDriver(kkm, shtrih);
    // Password 0 is refused as well, and Штрих-М reports it with its own code, 79.
    s->Put("Password", 0);
    ASSERT_EQ(s->Call("GetECRStatus"), 79);
    ShowDriverResult(kkm, s, "x");
    UseKind(kKkmTest, QString());
    // With a null driver the code reads as 0 and the description is empty, so joining the parts
    // leaves "(0) . y".
    ShowDriverResult(kkm, nullptr, "y");
    EXPECT_EQ(rec.Texts(), QStringList({"(79) Неверный пароль. x", "(0) . y"}));
}

TEST_F(DriverAccess, FailedCheckAbandonsTheOperationThatTheGuardEndsSilently) {
    UseKind(kKkmShtrih, fiscal::kShtrihProgId);
    std::unique_ptr<IFiscalDriver> driver;
    IFiscalDriver* d = GetDriver(kkm, driver);
    // A zero result is passed back to the caller and shows nothing.
    EXPECT_EQ(CheckDriverResult(kkm, d, 0), 0);
    EXPECT_TRUE(rec.boxes.empty());

    bool after = false;
    // CheckDriverResult shows the message and then leaves the lambda, so the line after it must
    // not run. FiscalGuard stops that at its own border, returns false and adds no second message.
    const bool finished = FiscalGuard([&] {
        d->Put("Password", 7);
        CheckDriverResult(kkm, d, d->Call("CloseCheck"));  // no receipt open
        after = true;
    });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(after);
    EXPECT_EQ(rec.Texts(), QStringList({"(115) Команда не поддерживается в данном режиме"}));

    // A member the driver does not know is a program error: the guard shows it.
    rec.Clear();
    // "Mode" is an АТОЛ property, unknown to the Штрих-М driver. No result code was checked here,
    // so no message has been shown yet and the guard has to show one.
    EXPECT_FALSE(FiscalGuard([&] { d->Put("Mode", 1); }));
    EXPECT_EQ(rec.Texts(), QStringList({"Драйвер ККМ не имеет свойства \"Mode\" для записи"}));
    int ran = 0;
    // GuardedSlot only wraps the callable; it runs when the slot is called, hence exactly one run.
    auto slot = GuardedSlot([&] { ++ran; });
    slot();
    EXPECT_EQ(ran, 1);
}

TEST_F(DriverAccess, PasswordIsTextOnAtolAndAnIntegerOnShtrih) {
    std::unique_ptr<IFiscalDriver> atol, shtrih;
    UseKind(kKkmAtol, fiscal::kAtolProgId);
    SetDriverPassword(kkm, GetDriver(kkm, atol));
    UseKind(kKkmShtrih, fiscal::kShtrihProgId);
    SetDriverPassword(kkm, GetDriver(kkm, shtrih));
    // The last entry is taken because GetDriver has already logged the window handle on АТОЛ. The
    // quotes in the log tell a text value from an integer.
    EXPECT_EQ(fiscalemu::hooks::CallTexts(fiscal::kAtolProgId).last(), QStringLiteral("Password='7'"));
    EXPECT_EQ(fiscalemu::hooks::CallTexts(fiscal::kShtrihProgId).last(), QStringLiteral("Password=7"));
}

TEST_F(DriverAccess, DeviceDescriptionsClocksAndShiftStates) {
    // Each register has its own clock, and the two moments differ, so reading the wrong one would
    // show in the date texts below.
    fiscalemu::hooks::SetFixedClock(fiscal::kAtolProgId, tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(9, 8, 7));
    fiscalemu::hooks::SetFixedClock(fiscal::kShtrihProgId, tdt::EncodeDate(2023, 12, 31) + tdt::EncodeTime(23, 59, 58));
    std::unique_ptr<IFiscalDriver> atol, shtrih;
    UseKind(kKkmAtol, fiscal::kAtolProgId);
    IFiscalDriver* a = GetDriver(kkm, atol);
    a->Put("DeviceEnabled", true);
    EXPECT_EQ(AtolDeviceInfo(a), QStringLiteral("АТОЛ 30Ф, № 00106100000001, версия 3.0.4700 Русская, НЕФИСК"));
    EXPECT_EQ(AtolDeviceDateTime(a), QStringLiteral("2024-03-05 09:08:07"));
    EXPECT_EQ(AtolShiftState(kkm, a), QStringLiteral("Смена закрыта"));
    // A failure waits for the method it names. The first one is used by AtolDeviceInfo, which then
    // loses both the version and the code page; the second stays armed until AtolShiftOpen reads
    // the shift register.
    fiscalemu::hooks::FailNext(fiscal::kAtolProgId, "GetUnitVersion", -6);
    fiscalemu::hooks::FailNext(fiscal::kAtolProgId, "GetRegister", -3807);
    EXPECT_EQ(AtolDeviceInfo(a), QStringLiteral("АТОЛ 30Ф, № 00106100000001, версия не определена, НЕФИСК"));
    EXPECT_TRUE(AtolShiftOpen(kkm, a)) << "an unreadable shift register counts as an open shift";

    UseKind(kKkmShtrih, fiscal::kShtrihProgId);
    IFiscalDriver* s = GetDriver(kkm, shtrih);
    // Nothing above has set a password on this object, and Штрих-М commands are refused without a
    // valid one.
    s->Put("Password", 7);
    EXPECT_EQ(ShtrihDeviceInfo(s), QStringLiteral("ШТРИХ-М-ФР-К (эмулятор), № 0000000002, версия 4.15.0.47 Русская"));
    EXPECT_EQ(ShtrihDeviceDateTime(s), QStringLiteral("2023-12-31 23:59:58"));
    EXPECT_EQ(ShtrihShiftState(s), QStringLiteral("Смена закрыта"));
    // Without the device metrics the description loses the model name and starts at the serial
    // number.
    fiscalemu::hooks::FailNext(fiscal::kShtrihProgId, "GetDeviceMetrics", 51);
    // This is a copy, so the new code page reaches the register only through SetSettings. 20 lies
    // outside the Штрих-М table and appears as "None (20)".
    auto settings = fiscalemu::hooks::Settings(fiscal::kShtrihProgId);
    settings.CodePage = 20;
    fiscalemu::hooks::SetSettings(fiscal::kShtrihProgId, settings);
    EXPECT_EQ(ShtrihDeviceInfo(s), QStringLiteral("№ 0000000002, версия 4.15.0.47 None (20)"));
}

}  // namespace

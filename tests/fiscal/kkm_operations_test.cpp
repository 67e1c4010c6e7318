// The register operations against the emulated registers of both makers and in the test mode: the shift check,
// receipt numbers, the sale and refund sequences on the call log, a failure in the middle of a receipt, the day's
// sums, the Z-report, and the test mode's documents.
#include "fiscal/fiscal_abort.h"
#include "fiscal_fixture.h"

#include <QTextTable>

namespace {

namespace hooks = fiscalemu::hooks;

// Tail shared by the refusal messages below. The expected text is the result code in brackets, the
// register's own text and a full stop, then this sentence, so a zero status gives "(0) Ошибок нет.
// " in front of it.
const QString kClockMessage = QStringLiteral("Ошибка при считывании даты и времени с ККМ");

// The nine puts that clear the sums of a Штрих-М line.
const QStringList kClearSums = {"Summ1=0", "Summ2=0", "Summ3=0", "Summ4=0",        "Tax1=0",
                                "Tax2=0",  "Tax3=0",  "Tax4=0",  "DiscountOnCheck=0"};

// The test parameter is the register kind, so each TEST_P body runs once per maker against that
// maker's emulator. Where the makers differ in codes, texts or member names, the body picks the
// expectation with Atol().
class RegisterTest : public FiscalDbTest, public ::testing::WithParamInterface<int> {
protected:
    RegisterTest() {
        // The kind is chosen before InitKkmSettings, the order the other tests keep too.
        UseKind(GetParam());
        InitKkmSettings(kkm);
    }
    bool Atol() const { return GetParam() == kKkmAtol; }
    // Passes the same owning pointer on each call, so a test works with one driver object until it
    // resets the pointer; the next call then starts from an empty one, which is how a program
    // restart is played.
    IFiscalDriver* Driver() { return GetDriver(kkm, driver); }
    // A payment receipt as the payment window sells it.
    int Sell(quint8 atolType = 1, quint8 shtrihType = 0, const QString& account = QStringLiteral("12"),
             const QString& line1 = QStringLiteral("Иванов"), const QString& line2 = QString()) {
        // The number is read before the sale and left in State. After the sale State.ReceiptNumber
        // is therefore the number of the receipt just made, while a new KkmReceiptNumber call
        // gives the one after it.
        kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, Driver());
        return Atol() ? AtolSale(kkm, Driver(), atolType, "ООО Управдом", account, line1, line2)
                      : ShtrihSale(kkm, Driver(), shtrihType, "ООО Управдом", account, line1, line2);
    }
    // Both makers take 2 for a refund, but a sale is 1 for АТОЛ and 0 for Штрих-М, which is why
    // Sell has two type arguments.
    int Refund() { return Sell(2, 2); }
    int InkassRows() { return int(Rows("select count(*) from `kkm_inkass`")->AsInteger(0)); }
    // Taken from the emulator's settings and not from kkm.State, so comparing the two shows that
    // the shift check really read the serial number.
    QString Serial() const { return hooks::Settings(ProgId()).SerialNumber; }

    // Owned by the derived fixture, so it is destroyed before the members of FiscalDbTest.
    std::unique_ptr<IFiscalDriver> driver;
};

// The lambda replaces the index at the end of the test name with the maker, so a failure reads as
// .../Atol or .../Shtrih. GoogleTest needs these suffixes to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(BothMakers, RegisterTest, ::testing::Values(int(kKkmAtol), int(kKkmShtrih)),
                         [](const auto& info) { return info.param == kKkmAtol ? "Atol" : "Shtrih"; });

TEST_P(RegisterTest, AClockBefore2005IsRefusedThoughTheStatusIsZero) {
    // Dates are day numbers with the time as a fraction, so the sum is 23:00 on 31 December 2004,
    // one hour short of the first accepted year.
    hooks::SetFixedClock(ProgId(), tdt::EncodeDate(2004, 12, 31) + tdt::EncodeTime(23, 0, 0));
    EXPECT_FALSE(KkmCheckShift(kkm, Driver(), true));
    // ASSERT and not EXPECT: indexing boxes[0] below is valid only when a box was recorded.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Information);
    EXPECT_EQ(rec.boxes[0].text, "(0) Ошибок нет. " + kClockMessage);
    // A refused check must leave no start row, or a shift that never began would be on record.
    EXPECT_EQ(InkassRows(), 0);
}

TEST_P(RegisterTest, ARegisterThatDoesNotAnswerIsRefusedWithItsResult) {
    hooks::SetNotResponding(ProgId(), true);
    EXPECT_FALSE(KkmCheckShift(kkm, Driver(), true));
    EXPECT_EQ(rec.Texts(), QStringList({"(-1) Нет связи. " + kClockMessage}));
    // DeviceText after a failed check depends on the maker: АТОЛ has the connection error there,
    // Штрих-М the text for a closed shift. It can't be used to tell whether a register answered.
    EXPECT_EQ(kkm.State.DeviceText, Atol() ? QStringLiteral("Нет связи") : QStringLiteral("Закрытая смена"));
    EXPECT_EQ(InkassRows(), 0);
}

TEST_P(RegisterTest, OpeningStartsTheShiftOnceADay) {
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    const KkmState& s = kkm.State;
    EXPECT_EQ(s.Serial, Serial());
    EXPECT_EQ(s.ShiftNumber, 1);
    EXPECT_EQ(s.ShiftDate, tdt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(s.ClockDateText, "05.03.2024");
    EXPECT_EQ(s.ClockTimeText, "10:15:30");
    // ShiftOpen is the register's own state. The check starts the shift in the settings and in
    // kkm_inkass only; the scripted day below sees the flag turn true after receipts have been
    // made.
    EXPECT_FALSE(s.ShiftOpen);
    EXPECT_FALSE(s.NeedCloseShift);
    EXPECT_EQ(s.DeviceText, Atol() ? QStringLiteral("АТОЛ 30Ф, № 00106100000001, версия 3.0.4700 Русская, НЕФИСК")
                                   : QStringLiteral("ШТРИХ-М-ФР-К (эмулятор), № 0000000002, версия 4.15.0.47 Русская"));
    // The same facts must also reach the settings, since a restarted program has nothing else to
    // start from. ShWork is 1 and ShEnd 0: shift 1 has begun and none has ended.
    EXPECT_EQ(kkm.SettingText(kkmkeys::Sn), Serial());
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtWork), tdt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(kkm.SettingInt(kkmkeys::ShWork), 1);
    EXPECT_EQ(kkm.SettingInt(kkmkeys::ShEnd), 0);
    // A lower bound, so the check may save the settings more than once without breaking the test.
    EXPECT_GE(saves, 1);
    EXPECT_TRUE(rec.boxes.empty());

    // Same day, same register, and the start row has no end time yet, so the repeated check must
    // reuse that row and not insert another.
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    auto ds = Rows("select * from `kkm_inkass`");
    ASSERT_EQ(ds->RecordCount(), 1) << "the second opening finds the start row";
    EXPECT_EQ(tdt::ToSqlDate(ds->AsDateTime("date")), "2024-03-05");
    EXPECT_EQ(ds->AsInteger("n_sh"), 1);
    EXPECT_EQ(ds->AsString("sn_kkm"), Serial());
    EXPECT_EQ(tdt::ToSqlDateTime(ds->AsDateTime("kkm_DateStart")), "2024-03-05 10:15:30");
}

TEST_P(RegisterTest, ASecondShiftOfTheDayGetsAStartRowOfItsOwn) {
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    // Stands in for the end of the first shift: the row gets its money and an end time. With the
    // row left untouched, as in the test above, the next check would stay on shift 1.
    Sql({"update `kkm_inkass` set `money`=150.5, `pc_DateEnd`='2024-03-05 12:00:00'"});
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    EXPECT_EQ(kkm.State.ShiftNumber, 2);
    EXPECT_EQ(kkm.SettingInt(kkmkeys::ShWork), 2);
    // Ordering by id puts the first shift's row first; the numeric field indexes below follow the
    // order of the select list.
    auto ds = Rows("select `n_sh`, `money`, `pc_DateEnd` from `kkm_inkass` order by `id`");
    ASSERT_EQ(ds->RecordCount(), 2);
    EXPECT_DOUBLE_EQ(ds->AsFloat(1), 150.5) << "the first shift keeps its totals";
    ds->Next();
    EXPECT_EQ(ds->AsString(0), "2");
    // 0.0 is what an unset date reads as, so the new row has no end time.
    EXPECT_EQ(ds->AsDateTime(2), 0.0);
}

// A work date two days back with a shift open on the register: the register's open shift is the current one, so
// the program takes the register's date; the register itself refuses receipts once the shift is over 24 hours
// old, and the Z-report closes it.
TEST_P(RegisterTest, AnOpenShiftOnTheRegisterSetsTheWorkDate) {
    // A clock two days back makes the sale open the register's shift on 3 March at 10:15:30. By
    // the time of the second sale the shift is 48 hours old, past the 24-hour limit.
    hooks::SetFixedClock(ProgId(), FixedNow() - 2);
    ASSERT_EQ(Sell(), 0);
    // Zero takes the override away, and the emulated clock is back on 5 March, as the expected
    // shift date shows.
    hooks::SetFixedClock(ProgId(), 0);
    shell.SetSetting(kkmkeys::DtWork, tdt::EncodeDate(2024, 3, 3));
    shell.SetSetting(kkmkeys::ShWork, 1);
    // The state is read again because the work date and shift number have just been changed in the
    // settings.
    InitKkmSettings(kkm);
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), false));
    EXPECT_TRUE(kkm.State.ShiftOpen);
    // The open shift is not reported as one to close, although the work date in the settings is
    // two days old. The test mode, with no register to ask, does report it in the same situation.
    EXPECT_FALSE(kkm.State.NeedCloseShift);
    EXPECT_EQ(kkm.State.ShiftDate, tdt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtWork), tdt::EncodeDate(2024, 3, 5));
    EXPECT_TRUE(rec.boxes.empty());

    // FiscalGuard returns false when the action inside is aborted, so the refusal shows up as an
    // aborted sale plus one message box, not as a return code.
    EXPECT_FALSE(FiscalGuard([&] { Sell(); }));
    EXPECT_EQ(rec.Texts(), QStringList({Atol() ? "(-3822) Смена превысила 24 часа" : "(78) Смена превысила 24 часа"}));
    // The age limit stops receipts but not the Z-report; otherwise an overdue shift could not be
    // closed at all.
    EXPECT_EQ(KkmZReport(kkm, Driver()), 0);
    EXPECT_FALSE(hooks::State(ProgId()).ShiftOpen);
}

TEST_P(RegisterTest, AScriptedDayMovesReceiptNumbersAndRegistersAndTheZReportClosesIt) {
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    SetLines({{"Отопление", 100}, {"Вода", 50.5}});
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 1);
    ASSERT_EQ(Sell(), 0);
    EXPECT_EQ(kkm.State.ReceiptNumber, 1);
    // Money counts kopecks: 100 + 50.5 roubles is 15050. The refund of 50.5 below then leaves a
    // net of 15050 - 5050 = 10000.
    EXPECT_EQ(kkm.State.SaleTotal, Money(15050));
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 2);
    SetLines({{"Вода", 50.5}});
    ASSERT_EQ(Refund(), 0);
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 3);
    ASSERT_EQ(KkmDaySums(kkm, Driver()), 0);
    EXPECT_EQ(kkm.State.DaySales, Money(15050));
    EXPECT_EQ(kkm.State.DayReturns, Money(5050));
    EXPECT_EQ(kkm.State.DayNet, Money(10000));

    // A second window's driver object and a restart of the program find the same register.
    std::unique_ptr<IFiscalDriver> other;
    // Asks with startNew false, so the check has to find the open shift through a separate driver
    // object and not begin one.
    ASSERT_TRUE(KkmCheckShift(kkm, GetDriver(kkm, other), false));
    EXPECT_TRUE(kkm.State.ShiftOpen);
    // The emulator is restarted first and the old driver dropped after it, so the next Driver()
    // call builds a new object. Number 3 and the net of 10000 must then come from what the
    // register kept.
    hooks::Restart();
    driver.reset();
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 3);
    ASSERT_EQ(KkmDaySums(kkm, Driver()), 0);
    EXPECT_EQ(kkm.State.DayNet, Money(10000));

    // The system administrator's password is a setting; a wrong one is refused and changes nothing.
    shell.SetSetting(kkmkeys::AdminPassword, 31);
    // The setting is read at the time of the report, so changing it needs no new InitKkmSettings.
    // The refusal comes back as the maker's own code.
    EXPECT_EQ(KkmZReport(kkm, Driver()), Atol() ? -3801 : 79);
    EXPECT_TRUE(hooks::State(ProgId()).ShiftOpen);
    // With the setting gone the default password applies again, and the same report goes through.
    shell.RemoveSetting(kkmkeys::AdminPassword);
    EXPECT_EQ(KkmZReport(kkm, Driver()), 0);
    const fiscalemu::EmuState st = hooks::State(ProgId());
    EXPECT_FALSE(st.ShiftOpen);
    // The emulator's number moves from 1 to 2 on closing, so it counts the shift to come and not
    // the one just closed.
    EXPECT_EQ(st.ShiftNumber, 2);
    EXPECT_EQ(st.ZReports, 1);
    EXPECT_TRUE(hooks::Tape(ProgId()).contains("       СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"));
    // The Z-report clears the day's sums on the register, so both read zero, while the receipt
    // counter below stays at 3.
    ASSERT_EQ(KkmDaySums(kkm, Driver()), 0);
    EXPECT_EQ(kkm.State.DaySales, Money(0));
    EXPECT_EQ(kkm.State.DayReturns, Money(0));
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 3) << "receipt numbers run on across shifts";
    // The log of boxes was never cleared in this test, so this also shows that the Z-report with
    // the wrong password returned its code without a message box.
    EXPECT_EQ(rec.boxes.size(), 0u) << rec.Texts().join('\n').toStdString();
}

TEST_P(RegisterTest, FiftyLinesSendFiftyRegistrationsAndTheirTotal) {
    kkm.State.SaleLineCount = 0;
    qint64 kopecks = 0;
    for (int k = 1; k <= kKkmMaxLines; ++k) {
        // Lines are written straight into State, with the count raised as each slot is taken. The
        // loop ends at kKkmMaxLines, so the last index used is one below it.
        Tk_Plat& l = kkm.State.SaleLines[kkm.State.SaleLineCount++];
        l.Name = QStringLiteral("Услуга %1").arg(k);
        // Each line gets its own sum, 1.01, 2.02, 3.03 and so on, so a skipped or repeated line
        // changes the total. For 50 lines it is 101 * 1275 = 128775 kopecks.
        l.Sum = Money(101 * k);
        kopecks += 101 * k;
    }
    kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, Driver());
    // Cleared after the receipt number is read, so the log holds the calls of the sale alone.
    hooks::ClearCallLog(ProgId());
    // Calls the sale functions directly, since Sell fills in an organisation, an account and a
    // payer. With empty texts the receipt has no header lines to print.
    ASSERT_EQ(Atol() ? AtolSale(kkm, Driver(), 1, "", "", "", "") : ShtrihSale(kkm, Driver(), 0, "", "", "", ""), 0);
    EXPECT_EQ(kkm.State.SaleTotal, Money(kopecks));
    const QStringList log = hooks::CallTexts(ProgId());
    const QString registration = Atol() ? "Registration -> 0" : "Sale -> 0";
    EXPECT_EQ(log.count(registration), kKkmMaxLines);
    EXPECT_EQ(log.filter("PrintString").size(), 0) << "no header lines were given";
    if (!Atol()) {
        for (int i = 0; i < log.size(); ++i) {
            if (log[i] != registration && log[i] != "CloseCheck -> 0") continue;
            // Distance back to the first of the nine clearing puts. A sale puts five more
            // properties after them (price, quantity, department, tax, text), 9 + 5 = 14; the
            // close puts two (sum and text), 9 + 2 = 11. A new put in either place changes these
            // numbers.
            const int clears = log[i] == registration ? 14 : 11;
            EXPECT_EQ(log.mid(i - clears, kClearSums.size()), kClearSums) << "sums cleared before entry " << i;
        }
        // The last three entries are the sum, the text and CloseCheck; mid takes the first two.
        // QString::number keeps six significant digits by default, just enough for 1287.75, so a
        // larger total would be rounded in this expectation.
        EXPECT_EQ(log.mid(log.size() - 3, 2),
                  QStringList({"Summ1=" + QString::number(kopecks / 100.0), "StringforPrinting='" +
                                                                               QString(19, ' ') + "-" + QString(20, ' ') + "'"}));
    }
    EXPECT_EQ(hooks::State(ProgId()).Sales, kopecks);
}

TEST_P(RegisterTest, AFailureInTheMiddleOfAReceiptStopsItAndTheNextReceiptCancelsIt) {
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    SetLines({{"Отопление", 100}, {"Вода", 50.5}, {"Газ", 10}});
    const QString member = Atol() ? "Registration" : "Sale";
    const int code = Atol() ? -6 : 51;
    // The final 1 lets one call through first: line one is registered, line two fails and line
    // three must never be sent.
    hooks::FailNext(ProgId(), member, code, 1);
    bool rowWritten = false;
    EXPECT_FALSE(FiscalGuard([&] {
        Sell();
        rowWritten = true;  // the window would write its rows, log and journal here
    }));
    EXPECT_FALSE(rowWritten);
    EXPECT_EQ(rec.Texts(), QStringList({Atol() ? "(-6) Недопустимое значение" : "(51) Некорректные параметры в команде"}));
    QStringList log = hooks::CallTexts(ProgId());
    // The failing call is the last entry, so nothing follows it, not even a cancel. That is left
    // to the next receipt, unlike a failed close.
    EXPECT_EQ(log.last(), member + " -> " + QString::number(code));
    EXPECT_FALSE(log.contains("CloseCheck -> 0"));
    EXPECT_EQ(hooks::State(ProgId()).ReceiptLines, 1) << "the receipt stays open on the register";
    EXPECT_EQ(hooks::State(ProgId()).Sales, 0);

    rec.Clear();
    // Without this the entries of the failed receipt, its OpenCheck among them, would spoil the
    // order check below.
    hooks::ClearCallLog(ProgId());
    ASSERT_EQ(Sell(), 0);
    log = hooks::CallTexts(ProgId());
    // Needed before the order check: indexOf gives -1 for a missing entry, which would count as
    // coming before OpenCheck.
    EXPECT_TRUE(log.contains("CancelCheck -> 0"));
    EXPECT_LT(log.indexOf("CancelCheck -> 0"), log.indexOf("OpenCheck -> 0"));
    // 100 + 50.5 + 10 roubles. The line registered on the cancelled receipt is not in it, or the
    // sum would be 26050.
    EXPECT_EQ(hooks::State(ProgId()).Sales, 16050);
    EXPECT_TRUE(hooks::Tape(ProgId()).contains("            ЧЕК АННУЛИРОВАН"));
    EXPECT_TRUE(rec.boxes.empty());
}

// A close the register refuses names the register's result and cancels the receipt at once: none stays open, the
// next receipt takes the same number and the shift's sales hold the receipts closed only.
TEST_P(RegisterTest, AFailedCloseCancelsTheReceiptAtOnce) {
    ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true));
    SetLines({{"Отопление", 100}});
    const int code = Atol() ? -3816 : 69;
    // No count is given, so the first CloseCheck fails. The lines are registered by then, and the
    // failure falls on the last step of the receipt.
    hooks::FailNext(ProgId(), "CloseCheck", code);
    EXPECT_FALSE(FiscalGuard([&] { Sell(); }));
    EXPECT_EQ(rec.Texts(), QStringList({Atol() ? "(-3816) Чек открыт - операция невозможна"
                                               : "(69) Сумма всех типов оплаты меньше итога чека"}));
    // -1 stands for no receipt open on the emulator.
    EXPECT_EQ(hooks::State(ProgId()).ReceiptType, -1) << "no receipt left open";
    EXPECT_EQ(hooks::State(ProgId()).Sales, 0);
    EXPECT_EQ(hooks::Tape(ProgId()).last(), "            ЧЕК АННУЛИРОВАН");
    // Still 1: a cancelled receipt does not use up its number.
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), 1);
}

TEST_P(RegisterTest, AFailedRegisterReadKeepsThePreviousDaySum) {
    ASSERT_EQ(Sell(), 0);
    // Stale values set on purpose and different from each other, so a sum that was read can be
    // told from one that was kept.
    kkm.State.DaySales = Money(100);
    kkm.State.DayReturns = Money(7700);
    // One read passes and the second fails: the sales are read and become 0, the returns are not
    // and stay at 7700.
    hooks::FailNext(ProgId(), Atol() ? "GetRegister" : "GetCashReg", Atol() ? -3807 : 51, 1);
    // A failed read of a single sum does not fail the whole call; it returns 0 and works out the
    // net from what it has, 0 - 7700.
    EXPECT_EQ(KkmDaySums(kkm, Driver()), 0);
    EXPECT_EQ(kkm.State.DaySales, Money(0)) << "no lines were sold";
    EXPECT_EQ(kkm.State.DayReturns, Money(7700));
    EXPECT_EQ(kkm.State.DayNet, Money(-7700));
    // Штрих-М shows the failed read; АТОЛ reads its register quietly.
    EXPECT_EQ(rec.Texts(), Atol() ? QStringList() : QStringList({"(51) Некорректные параметры в команде"}));

    // With no connection at all the three functions return -1 to the caller, where a single failed
    // read above was passed over.
    hooks::SetNotResponding(ProgId(), true);
    EXPECT_EQ(KkmDaySums(kkm, Driver()), -1);
    EXPECT_EQ(KkmZReport(kkm, Driver()), -1);
    EXPECT_EQ(KkmReceiptNumber(kkm, Driver()), -1);
}

// Not parameterised, because each maker has a call sequence of its own. The whole log is compared,
// so an added, dropped or moved property put fails the test even if the receipt comes out the
// same.
TEST_F(FiscalDbTest, AtolSaleAndRefundSequencesOnTheCallLog) {
    UseKind(kKkmAtol);
    InitKkmSettings(kkm);
    // With CountOrg at 2 the organisation's name is printed in the header. The Штрих-М test passes
    // the same name without this setting and expects no such line.
    shell.SetSetting(kkmkeys::CountOrg, 2);
    std::unique_ptr<IFiscalDriver> driver;
    IFiscalDriver* d = GetDriver(kkm, driver);
    SetLines({{"Отопление", 1500.5}});
    ASSERT_EQ(KkmReceiptNumber(kkm, d), 1);
    // Type 1 is a sale and 2 a refund. The two logs differ only in the CheckType put, as АТОЛ uses
    // Registration for both.
    for (int checkType : {1, 2}) {
        SCOPED_TRACE(checkType);
        hooks::ClearCallLog(fiscal::kAtolProgId);
        ASSERT_EQ(AtolSale(kkm, d, quint8(checkType), "ООО Управдом", "12", "Иванов", ""), 0);
        // The organisation's name is centred to 40 characters, 14 + 12 + 14, while the account and
        // the payer go out unpadded. The empty last argument gives no Caption and no PrintString.
        EXPECT_EQ(hooks::CallTexts(fiscal::kAtolProgId),
                  QStringList({"DeviceEnabled=true",
                               "Mode=1",
                               "SetMode -> 0",
                               "Password='7'",
                               QStringLiteral("CheckType=%1").arg(checkType),
                               "OpenCheck -> 0",
                               "Alignment=1",
                               "Caption='" + QString(14, ' ') + "ООО Управдом" + QString(14, ' ') + "'",
                               "PrintString -> 0",
                               "Alignment=1",
                               "Caption='Лицевой счет 12'",
                               "PrintString -> 0",
                               "Alignment=1",
                               "Caption='Иванов'",
                               "PrintString -> 0",
                               "Password='7'",
                               "Name='Отопление'",
                               "Price=1500.5",
                               "Quantity=1",
                               "Department=1",
                               "Registration -> 0",
                               "TypeClose=0",
                               "Password='7'",
                               "CloseCheck -> 0",
                               "ResetMode -> 0",
                               "DeviceEnabled=false"}));
    }
    // Each run adds 1500.5 roubles to its own sum, so a refund sent as a sale would show here as
    // 300100.
    EXPECT_EQ(hooks::State(fiscal::kAtolProgId).Sales, 150050);
    EXPECT_EQ(hooks::State(fiscal::kAtolProgId).Returns, 150050);
}

TEST_F(FiscalDbTest, ShtrihSaleAndRefundSequencesOnTheCallLog) {
    UseKind(kKkmShtrih);
    InitKkmSettings(kkm);
    // Set after InitKkmSettings and still in force: the sale puts Tax1=2 after the clearing puts
    // have set it to 0. The clearing before the close sets it to 0 again.
    shell.SetSetting(kkmkeys::Tax1, 2);
    std::unique_ptr<IFiscalDriver> driver;
    IFiscalDriver* d = GetDriver(kkm, driver);
    SetLines({{"Отопление", 1500.5}});
    // Builds the full log for either operation. Only the check type and the name of the
    // registering call vary, Sale for 0 and ReturnSale for 2.
    const auto expected = [&](int checkType, const QString& registration) {
        return QStringList({"Password=7", "GetECRStatus -> 0", QStringLiteral("CheckType=%1").arg(checkType),
                            "OpenCheck -> 0", "UseJournalRibbon=false", "UseReceiptRibbon=true",
                            "StringforPrinting='" + QString(12, ' ') + "Лицевой счет 12" + QString(13, ' ') + "'",
                            "PrintString -> 0", "Password=7"}) +
               kClearSums +
               QStringList({"Price=1500.5", "Quantity=1", "Department=1", "Tax1=2", "StringforPrinting='Отопление'",
                            registration, "Password=7"}) +
               kClearSums +
               QStringList({"Summ1=1500.5", "StringforPrinting='" + QString(19, ' ') + "-" + QString(20, ' ') + "'",
                            "CloseCheck -> 0"});
    };
    hooks::ClearCallLog(fiscal::kShtrihProgId);
    ASSERT_EQ(ShtrihSale(kkm, d, 0, "ООО Управдом", "12", "", ""), 0);
    EXPECT_EQ(hooks::CallTexts(fiscal::kShtrihProgId), expected(0, "Sale -> 0"));
    hooks::ClearCallLog(fiscal::kShtrihProgId);
    ASSERT_EQ(ShtrihSale(kkm, d, 2, "ООО Управдом", "12", "", ""), 0);
    EXPECT_EQ(hooks::CallTexts(fiscal::kShtrihProgId), expected(2, "ReturnSale -> 0"));
    EXPECT_EQ(hooks::State(fiscal::kShtrihProgId).Returns, 150050);
}

// ---------------------------------------------------------------- the test mode

class TestMode : public FiscalDbTest {
protected:
    // Only the kind is set here. A test that needs a shift writes its settings first and then
    // calls InitKkmSettings. The driver argument is nullptr throughout, as there is no device to
    // talk to.
    TestMode() { UseKind(kKkmTest); }
    int InkassRows() { return int(Rows("select count(*) from `kkm_inkass`")->AsInteger(0)); }
};

// A shift counts as open while its work date is later than its end date. An open shift of an
// earlier day must be closed first; a closed one gives way to today's only when startNew is set.
// NeedCloseShift is a flag apart from the result, which is true in all five cases.
TEST_F(TestMode, ShiftDecisionTable) {
    const double today = tdt::EncodeDate(2024, 3, 5);
    // One row of the table: the two dates in the settings and the startNew argument, then the
    // expected outcome. An empty box means that no message may appear.
    struct Case {
        const char* name;
        double dtwork, dtend;
        bool startNew;
        bool result, needClose;
        double shiftDate;
        int rows;
        QString box;
    };
    const std::vector<Case> cases = {
        {"an open shift of two days back needs closing", today - 2, today - 4, true, true, true, today - 2, 0,
         "Сегодня уже 05.03.2024. Необходимо закрыть смену за 03.03.2024"},
        {"a closed shift starts a new one", today - 2, today - 2, true, true, false, today, 1, ""},
        {"a refund keeps today's open shift", today, today - 1, false, true, false, today, 1, ""},
        {"a refund of a closed shift keeps its date", today - 2, today - 2, false, true, false, today - 2, 1, ""},
        {"no work date starts a new shift", 0, today, false, true, false, today, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty table and no recorded boxes, so the row count and the
        // texts belong to that case alone.
        Sql({"delete from `kkm_inkass`"});
        rec.Clear();
        shell.SetSetting(kkmkeys::DtWork, c.dtwork);
        shell.SetSetting(kkmkeys::DtEnd, c.dtend);
        shell.SetSetting(kkmkeys::ShWork, 1);
        // Must follow the settings of the case, since the check works on the state loaded from
        // them.
        InitKkmSettings(kkm);
        EXPECT_EQ(KkmCheckShift(kkm, nullptr, c.startNew), c.result);
        EXPECT_EQ(kkm.State.NeedCloseShift, c.needClose);
        // Exact comparison of doubles is fine here, as whole days are whole numbers.
        EXPECT_EQ(kkm.State.ShiftDate, c.shiftDate);
        EXPECT_EQ(InkassRows(), c.rows);
        EXPECT_EQ(rec.Texts(), c.box.isEmpty() ? QStringList() : QStringList({c.box}));
        EXPECT_EQ(kkm.State.Serial, "999999");
        EXPECT_EQ(kkm.State.DeviceText, "Test mode, № 999999, eng");
    }

    // The computer's clock stands for the register's: before 2005 it is refused.
    now = tdt::EncodeDate(2004, 12, 31);
    rec.Clear();
    EXPECT_FALSE(KkmCheckShift(kkm, nullptr, true));
    // The code is 0 and the text before the full stop is empty: without a driver there is no
    // register message to quote.
    EXPECT_EQ(rec.Texts(), QStringList({"(0) . " + kClockMessage}));
}

// Three rows belong to the shift: 100, 20 and 20, giving sales of 120 and returns of 20. The first
// and last second of the day are both inside it. The highest slip, 8, sits on a row of another
// register, so the next number, 9, is taken across registers too.
TEST_F(TestMode, DaySumsAndReceiptNumbersComeFromTheRows) {
    // The shift's rows are those of its day, register, number and desk; each of the last four rows differs in one.
    Sql({"insert into `kkm_pay` (`date`, `sum`, `cod_o`, `sn_kkm`, `n_sh`, `id_comp`, `slip`) values "
         "('2024-03-05 00:00:00', 100, '1', '999999', 1, 1, 1), ('2024-03-05 09:10:00', 20, '2', '999999', 1, 1, 2), "
         "('2024-03-05 23:59:59', 20, '3', '999999', 1, 1, 3), ('2024-03-04 23:59:59', 500, '1', '999999', 1, 1, 7), "
         "('2024-03-05 08:00:00', 300, '1', 'other', 1, 1, 8), ('2024-03-05 08:00:00', 40, '1', '999999', 2, 1, 5), "
         "('2024-03-05 08:00:00', 60, '1', '999999', 1, 2, 6)"});
    shell.SetSetting(kkmkeys::DtWork, tdt::EncodeDate(2024, 3, 5));
    // An end date one day before the work date leaves today's shift open, so the check below
    // continues it.
    shell.SetSetting(kkmkeys::DtEnd, tdt::EncodeDate(2024, 3, 4));
    InitKkmSettings(kkm);
    // The check fills the day's sums by itself; KkmDaySums is not called in this test.
    ASSERT_TRUE(KkmCheckShift(kkm, nullptr, true));
    EXPECT_EQ(kkm.State.DaySales, Money(12000));
    EXPECT_EQ(kkm.State.DayReturns, Money(2000));
    EXPECT_EQ(kkm.State.DayNet, Money(10000));
    // The next number follows the largest one written, whatever the dates of the rows.
    EXPECT_EQ(KkmReceiptNumber(kkm, nullptr), 9);
}

// A day of the test mode as the payment and refund windows run it: the receipt number, the document and the rows
// of each receipt, then the day's sums and the shift-end document; a restarted program finds the same shift.
TEST_F(TestMode, AScriptedDayMovesReceiptNumbersAndSumsFromTheRows) {
    Sql({"update `setup` set `name`='ООО Управдом'"});
    // Equal dates mean that yesterday's shift is closed, so the check starts a new one for today.
    shell.SetSetting(kkmkeys::DtWork, tdt::EncodeDate(2024, 3, 4));
    shell.SetSetting(kkmkeys::DtEnd, tdt::EncodeDate(2024, 3, 4));
    InitKkmSettings(kkm);
    ASSERT_TRUE(KkmCheckShift(kkm, nullptr, true));
    // A receipt: its number, its document, one row per line with that number.
    const auto receipt = [&](quint8 checkType, std::initializer_list<std::pair<QString, double>> lines) {
        // In the test mode the number comes from the rows already written, so each receipt must
        // store its rows before the next one asks for a number.
        kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, nullptr);
        kkm.State.SaleTime = now;
        SetLines(lines);
        // A failed ASSERT leaves only this lambda, not the test, which goes on to the next
        // receipt.
        ASSERT_EQ(KkmTestSale(kkm, checkType, "ООО Управдом", "12", "", ""), 0);
        for (int i = 0; i < kkm.State.SaleLineCount; ++i) {
            KkmPayRow row;
            row.Refund = checkType != 0;
            row.Date = tdt::ToSqlDateTime(now);
            row.Sum = kkm.State.SaleLines[i].Sum;
            // The lines of one receipt share its number: the first receipt writes two rows with
            // slip 1, and the next number is still 2.
            row.Slip = kkm.State.ReceiptNumber;
            // Serial, shift number and desk are taken from State because the day's sums pick rows
            // by them; a row with other values would be left out.
            row.Serial = kkm.State.Serial;
            row.NSh = kkm.State.ShiftNumber;
            row.IdComp = kkm.State.ComputerId;
            row.DateIns = row.Date;
            ASSERT_GT(kkm.InsertKkmPay(row), 0);
        }
        // Moves the clock on one minute, so the next receipt has a later time.
        now += tdt::EncodeTime(0, 1, 0);
    };
    receipt(0, {{"Отопление", 100}, {"Вода", 50.5}});
    EXPECT_EQ(kkm.State.ReceiptNumber, 1);
    receipt(1, {{"Вода", 50.5}});
    EXPECT_EQ(kkm.State.ReceiptNumber, 2);
    EXPECT_EQ(KkmReceiptNumber(kkm, nullptr), 3);
    ASSERT_EQ(documents.shown.size(), 2u);
    EXPECT_TRUE(documents.LastText().contains("Документ № 2"));
    ASSERT_EQ(KkmDaySums(kkm, nullptr), 0);
    EXPECT_EQ(kkm.State.DaySales, Money(15050));
    EXPECT_EQ(kkm.State.DayReturns, Money(5050));
    EXPECT_EQ(kkm.State.DayNet, Money(10000));

    // The program restarted: a fresh state from the settings finds the same shift and the next number.
    Tk_DMform again(dm);
    again.SaveParms = [this] { ++saves; };  // not the workstation's settings file
    again.DocumentWindow = &documents;
    InitKkmSettings(again);
    // startNew is false, so the shift has to be found and not begun; the single kkm_inkass row
    // below confirms it.
    ASSERT_TRUE(KkmCheckShift(again, nullptr, false));
    EXPECT_EQ(again.State.ShiftDate, tdt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(again.State.ShiftNumber, 1);
    EXPECT_EQ(KkmReceiptNumber(again, nullptr), 3);
    EXPECT_EQ(InkassRows(), 1);
    // Set by hand because the shift-end document prints these registry sums, not the day's sums
    // worked out from the rows.
    again.State.RegistryNet = Money(10000);
    again.State.RegistryReturns = Money(5050);
    EXPECT_EQ(KkmZReport(again, nullptr), 0);
    EXPECT_EQ(documents.shown.back().caption, kKkmTestShiftEndCaption);
    EXPECT_TRUE(documents.LastText().contains("ПЛАТЕЖ" + QString(6, ' ') + "100.00р.")) << documents.LastText();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
}

TEST_F(TestMode, PaymentDocumentShowsTwoCopiesOfItsLines) {
    KkmState& s = kkm.State;
    s.ShiftNumber = 1;
    s.CashierName = "Петрова";
    s.ReceiptNumber = 42;
    s.ShiftDate = tdt::EncodeDate(2024, 3, 5);
    s.SaleTime = FixedNow();
    // One name ends in a space and the other doesn't, yet both must print with one space before
    // the amount.
    SetLines({{"Отопление ", 1500}, {"Вода", 50.5}});
    EXPECT_EQ(KkmTestSale(kkm, 0, "ООО Управдом", "12", "Иванов И.И.", "Ленина 5-12"), 0);
    EXPECT_EQ(s.SaleTotal, Money(155050));
    ASSERT_EQ(documents.shown.size(), 1u);
    EXPECT_EQ(documents.shown[0].caption, "Печать платежного документа");
    // The rows of one copy, top to bottom. Amounts in the item lines are padded on the right to 14
    // characters, so "1 500.00р." gets four spaces and "50.50р." seven; the trailing spaces are
    // part of the expectation.
    const QStringList expected = {"ООО Управдом",
                                  "Смена: 1 Кассир: Петрова",
                                  "Документ № 42",
                                  "05.03.2024 10:15:30",
                                  "Лицевой счет: 12",
                                  "Иванов И.И.",
                                  "Ленина 5-12",
                                  QString(54, '-'),
                                  "Отопление 1 500.00р.    ",
                                  "Вода 50.50р.       ",
                                  QString(54, '-'),
                                  "ПЛАТЕЖ:      1 550.50р."};
    const auto tables = documents.shown[0].document->Tables();
    ASSERT_EQ(tables.size(), 1);
    QTextTable* table = tables[0];
    ASSERT_EQ(table->rows(), expected.size());
    ASSERT_EQ(table->columns(), 3);
    // Columns 0 and 2 hold the same receipt twice, side by side, with a bar in each row between
    // them.
    for (int row = 0; row < table->rows(); ++row) {
        EXPECT_EQ(richdoc::CellText(table, row, 0), expected[row]);
        EXPECT_EQ(richdoc::CellText(table, row, 1), "|");
        EXPECT_EQ(richdoc::CellText(table, row, 2), expected[row]);
    }
    const QTextTableFormat tf = table->format();
    EXPECT_EQ(tf.width(), QTextLength(QTextLength::PercentageLength, 100));
    const auto widths = tf.columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The copies and the divider share the width as 25 : 1 : 25, about 49.02, 1.96 and 49.02 per
    // cent. The shares are fractions, hence the tolerance.
    EXPECT_NEAR(widths[0].rawValue(), 25 * widths[1].rawValue(), 1e-9);
    EXPECT_NEAR(widths[0].rawValue() + widths[1].rawValue() + widths[2].rawValue(), 100, 1e-9);
    EXPECT_EQ(widths[0], widths[2]);
    EXPECT_EQ(tf.border(), 0);

    // A refund says so in its last line.
    SetLines({{"Вода", 50.5}});
    // Any type other than 0 used in these tests is a refund here; the empty texts keep the header
    // short, as only the last line matters.
    KkmTestSale(kkm, 1, "", "", "", "");
    const QString text = documents.LastText().trimmed();
    EXPECT_TRUE(text.endsWith("ВОЗВРАТ: " + QString(7, ' ') + "50.50р.")) << text;
}

TEST_F(TestMode, ShiftEndDocumentAndItsZReport) {
    // The shift-end call takes no organisation argument, so the name in the document's first line
    // comes from this table.
    Sql({"update `setup` set `name`='ООО Управдом'"});
    KkmState& s = kkm.State;
    s.ShiftNumber = 3;
    s.CashierName = "Петрова";
    // One day before the clock's date, so the expected "04.03.2024 10:15:30" shows that the
    // document joins the shift's date with the current time.
    s.ShiftDate = tdt::EncodeDate(2024, 3, 4);
    s.RegistryNet = Money(123450);
    s.RegistryReturns = Money(0);
    EXPECT_EQ(KkmZReport(kkm, nullptr), 0);
    ASSERT_EQ(documents.shown.size(), 1u);
    // The fourth letter is the Latin e, written apart because it looks the same as the Cyrillic
    // one; an all-Cyrillic literal would not compare equal.
    EXPECT_EQ(documents.shown[0].caption, QStringLiteral("Зав") + QChar('e') + QStringLiteral("ршение смены"));
    // Both sum lines are filled to the 54 characters of the rule: 34 + 6 + 14 for the payments and
    // 33 + 7 + 14 for the refunds, the amount being right-aligned in 14.
    EXPECT_EQ(documents.LastText().split('\n'),
              QStringList({"ООО Управдом", "Смена: 3 Кассир: Петрова", "04.03.2024 10:15:30", "ЗАВЕРШЕНИЕ СМЕНЫ",
                           QString(54, '-'), QString(34, ' ') + "ПЛАТЕЖ" + "    1 234.50р.",
                           QString(33, ' ') + "ВОЗВРАТ" + QString(8, ' ') + "0.00р.", QString(54, '*')}));

    // Without a document window the document cannot be shown, and the user is told so.
    kkm.DocumentWindow = nullptr;
    KkmTestShiftEnd(kkm);
    // Only the number of messages is checked, so their wording may change freely.
    EXPECT_EQ(rec.Texts().size(), 1);
}

}  // namespace

// The register emulator on its own: one register per ProgID shared by its driver objects, its state file across a
// restart, the test hooks, the tape, the 24-hour shift limit and its settings dialog.
#include "fiscal_fixture.h"

#include "fiscalemu/settings_dialog.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using fiscal::kAtolProgId;
using fiscal::kShtrihProgId;
namespace hooks = fiscalemu::hooks;

// A one-line cash receipt on an АТОЛ driver object.
void AtolReceipt(fiscal::IFiscalDriver& d, double price, int type = 1) {
    // The order matters: the device is enabled first, the password is set before SetMode checks
    // it, and a receipt is opened only in the selected mode. An ASSERT that fails here leaves just
    // this helper, and the calling test goes on.
    d.Put("DeviceEnabled", true);
    d.Put("Password", "7");
    d.Put("Mode", 1);
    ASSERT_EQ(d.Call("SetMode"), 0);
    d.Put("CheckType", type);
    ASSERT_EQ(d.Call("OpenCheck"), 0);
    d.Put("Name", "Услуга");
    d.Put("Price", price);
    d.Put("Quantity", 1);
    ASSERT_EQ(d.Call("Registration"), 0);
    // There is no Payment call before closing, so the whole total is taken as cash.
    d.Put("TypeClose", 0);
    ASSERT_EQ(d.Call("CloseCheck"), 0);
}

class Emulator : public ::testing::Test {
protected:
    // The lambda reads the member on each call, so a test moves the register's time by changing
    // "now". The member is already initialized at this point, since default initializers run
    // before the constructor body.
    Emulator() { tdt::SetClock([this] { return now; }); }
    // The clock function holds a pointer to this fixture and must be taken out before the fixture
    // is gone.
    ~Emulator() override { tdt::SetClock({}); }
    // Counted in days, so adding 1.5 means 36 hours.
    double now = FixedNow();
    EmulatorScope emulator;
};

TEST_F(Emulator, DriverObjectsShareTheRegisterButKeepTheirOwnProperties) {
    auto a = fiscal::CreateDriver(kAtolProgId);
    auto b = fiscal::CreateDriver(kAtolProgId);
    ASSERT_TRUE(a && b);
    AtolReceipt(*a, 120.5);
    // Being enabled is a property of the object and not of the shared register: the first driver's
    // setting does nothing for this one.
    b->Put("DeviceEnabled", true);
    b->Put("RegisterNumber", 19);
    // The call copies the chosen register's content into this object's properties, and the reads
    // below take it from there.
    ASSERT_EQ(b->Call("GetRegister"), 0);
    EXPECT_TRUE(b->GetBool("SessionOpened"));
    // One receipt has been closed, so the number read is that of the next one.
    EXPECT_EQ(b->GetInt("CheckNumber"), 2);
    EXPECT_EQ(b->GetText("Password"), QString()) << "a's password is a's own";
    EXPECT_EQ(b->GetText("ResultDescription"), QStringLiteral("Ошибок нет"));
    // The two personalities are two registers.
    EXPECT_FALSE(hooks::State(kShtrihProgId).ShiftOpen);
}

TEST_F(Emulator, StateSurvivesARestartOfTheProgram) {
    auto d = fiscal::CreateDriver(kShtrihProgId);
    d->Put("Password", 7);
    d->Put("CheckType", 0);
    ASSERT_EQ(d->Call("OpenCheck"), 0);
    d->Put("StringforPrinting", "Вода");
    d->Put("Price", 10.1);
    d->Put("Quantity", 3);
    ASSERT_EQ(d->Call("Sale"), 0);
    // 10.1 x 3 = 30.3, paid exactly; the same sum is looked up again after the restart.
    d->Put("Summ1", 30.3);
    ASSERT_EQ(d->Call("CloseCheck"), 0);
    d->Put("CheckType", 0);
    ASSERT_EQ(d->Call("OpenCheck"), 0);  // a receipt left open
    const QString file = emulator.dir.path() + "/emulator-shtrih.json";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << "it holds a password";

    // Drops what the emulator has in memory, so the following calls work from the state file. The
    // old driver object is not used after this.
    hooks::Restart();
    auto again = fiscal::CreateDriver(kShtrihProgId);
    // The password belongs to the driver object, so a new object needs it again.
    again->Put("Password", 7);
    ASSERT_EQ(again->Call("GetECRStatus"), 0);
    // Mode 8 shows that the receipt left open came back from the file. Cancelling it returns the
    // register to mode 2, an open shift, so the shift was stored as well.
    EXPECT_EQ(again->GetInt("ECRMode"), 8);
    ASSERT_EQ(again->Call("CancelCheck"), 0);
    EXPECT_EQ(again->GetInt("ECRMode"), 2);
    again->Put("RegisterNumber", 193);
    ASSERT_EQ(again->Call("GetCashReg"), 0);
    EXPECT_DOUBLE_EQ(again->GetFloat("ContentsOfCashRegister"), 30.3);
    again->Put("RegisterNumber", 152);
    ASSERT_EQ(again->Call("GetOperationReg"), 0);
    EXPECT_EQ(again->GetInt("ContentsOfOperationRegister"), 1);
}

TEST_F(Emulator, HooksFailACallNotRespondAndLogEveryExchange) {
    auto d = fiscal::CreateDriver(kAtolProgId);
    d->Put("DeviceEnabled", true);
    // The last argument is the number of calls to let through before the failure.
    hooks::FailNext(kAtolProgId, "GetStatus", -3822, 1);
    EXPECT_EQ(d->Call("GetStatus"), 0) << "the first call is let through";
    EXPECT_EQ(d->Call("GetStatus"), -3822);
    EXPECT_EQ(d->GetInt("ResultCode"), -3822);
    EXPECT_EQ(d->GetText("ResultDescription"), QStringLiteral("Смена превысила 24 часа"));
    EXPECT_EQ(d->Call("GetStatus"), 0) << "a failure is used once";
    // Unlike FailNext, this stays in force until it is switched off.
    hooks::SetNotResponding(kAtolProgId, true);
    EXPECT_EQ(d->Call("GetStatus"), -1);
    EXPECT_EQ(d->GetText("ResultDescription"), QStringLiteral("Нет связи"));
    hooks::SetNotResponding(kAtolProgId, false);
    d->Put("DeviceEnabled", false);
    EXPECT_EQ(d->Call("GetStatus"), -11) << "АТОЛ answers only an enabled device";
    // The list holds property writes and method calls with their results. The reads of ResultCode
    // and ResultDescription in between are missing here and are found in CallLog, where they begin
    // with a question mark.
    EXPECT_EQ(hooks::CallTexts(kAtolProgId),
              QStringList({"DeviceEnabled=true", "GetStatus -> 0", "GetStatus -> -3822", "GetStatus -> 0", "GetStatus -> -1",
                           "DeviceEnabled=false", "GetStatus -> -11"}));
    const auto log = hooks::CallLog(kAtolProgId);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const fiscalemu::CallEntry& e) {
        return e.kind == fiscalemu::CallEntry::Get && e.Text() == QStringLiteral("?ResultDescription='Нет связи'");
    }));
    // A member that the personality does not have throws and gives no result code, so code that
    // checks results alone would not notice it.
    EXPECT_THROW(d->Call("PrintReportWithCleaning"), fiscal::DriverError) << "a Штрих-М member on АТОЛ";
    EXPECT_THROW(d->Get("ECRMode"), fiscal::DriverError);
}

TEST_F(Emulator, TapeHoldsEveryPrintedLine) {
    auto d = fiscal::CreateDriver(kAtolProgId);
    d->Put("DeviceEnabled", true);
    d->Put("Password", "7");
    d->Put("Mode", 1);
    ASSERT_EQ(d->Call("SetMode"), 0);
    d->Put("CheckType", 1);
    ASSERT_EQ(d->Call("OpenCheck"), 0);
    // Applies to the PrintString that follows and centres its text.
    d->Put("Alignment", 1);
    d->Put("Caption", "Лицевой счет 12");
    ASSERT_EQ(d->Call("PrintString"), 0);
    d->Put("Name", "Отопление");
    d->Put("Price", 1500.0);
    d->Put("Quantity", 1);
    ASSERT_EQ(d->Call("Registration"), 0);
    d->Put("TypeClose", 0);
    ASSERT_EQ(d->Call("CloseCheck"), 0);
    // A line is 40 characters wide. The caption has 15, so (40 - 15) / 2 gives 12 spaces before
    // it, rounded down, and the amounts are pushed right to end in the last column.
    EXPECT_EQ(hooks::Tape(kAtolProgId),
              QStringList({"СМЕНА 1                            ЧЕК 1",
                           "05.03.2024 10:15       ЗН 00106100000001",
                           "                ПРОДАЖА",
                           "            Лицевой счет 12",
                           "Отопление",
                           "1 X 1500.00                     =1500.00",
                           "ИТОГ                            =1500.00",
                           "НАЛИЧНЫМИ                       =1500.00"}));
    // The same lines go to the tape's file beside the state file as they are printed, UTF-8, one a line; a reset
    // empties it and the next receipt starts it anew.
    QFile file(emulator.dir.path() + "/emulator-atol-tape.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has a line end after its last line too, which join alone would not give.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), hooks::Tape(kAtolProgId).join(u'\n') + u'\n');
    file.close();
    hooks::Reset(kAtolProgId);
    EXPECT_EQ(QFile(file.fileName()).size(), 0);
    // The temporary driver lives until the end of the whole statement, so the reference stays
    // valid during the receipt.
    AtolReceipt(*fiscal::CreateDriver(kAtolProgId), 5);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Shift 1 and receipt 1 again: the reset cleared the counters as well as the tape.
    EXPECT_TRUE(file.readAll().startsWith("СМЕНА 1                            ЧЕК 1\n"));
    EXPECT_FALSE(QFile::exists(emulator.dir.path() + "/emulator-shtrih-tape.txt")) << "the other register printed nothing";
}

// The state file counts a receipt together with the lines it printed; a kill before they reached the tape (or half
// way) leaves them in the state file, and the next start puts on the tape what is missing, once.
TEST_F(Emulator, AKillBetweenStateAndTapeNeverLeavesThemDisagreeing) {
    AtolReceipt(*fiscal::CreateDriver(kAtolProgId), 5);
    const QString statePath = emulator.dir.path() + "/emulator-atol.json";
    const QString tapePath = emulator.dir.path() + "/emulator-atol-tape.txt";
    QFile tape(tapePath);
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
    const QByteArray fullTape = tape.readAll();
    tape.close();
    // Empty parts are skipped because the closing line end would otherwise count as one more line.
    const QStringList printed = QString::fromUtf8(fullTape).split('\n', Qt::SkipEmptyParts);
    // Three lines are treated as pending below, and at least one must remain that had reached the
    // tape before them.
    ASSERT_GE(printed.size(), 4);
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(state.readAll()).object();
    state.close();
    EXPECT_FALSE(o.contains("pendingtape")) << "a finished call leaves nothing pending";
    // The state as written before the tape: the receipt counted, its last lines pending.
    o.insert("pendingtape", QJsonArray::fromStringList(printed.mid(printed.size() - 3)));
    for (int onTape : {0, 1, 3}) {
        SCOPED_TRACE(onTape);
        // The state is written anew on each pass because the restart of the pass before has
        // already used up the pending lines.
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(QJsonDocument(o).toJson());
        state.close();
        // The tape file got none, one or all of the pending lines before the kill.
        ASSERT_TRUE(tape.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The receipt prints 7 lines, so the tape starts with 7 - 3 + 0 = 4, then 5, then all 7.
        // In the last case nothing may be added although the state still lists three lines as
        // pending.
        tape.write((printed.mid(0, printed.size() - 3 + onTape).join('\n') + '\n').toUtf8());
        // Closing writes out the buffered data, which must be in the file before the restart reads
        // it.
        tape.close();
        hooks::Restart();
        // Completing the tape must not count the receipt a second time.
        EXPECT_EQ(hooks::State(kAtolProgId).LastReceipt, 1);
        ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
        EXPECT_EQ(tape.readAll(), fullTape);
        tape.close();
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        // The pending list has to be gone from the file, or the next start would have lines to add
        // again.
        EXPECT_FALSE(QJsonDocument::fromJson(state.readAll()).object().contains("pendingtape"));
        state.close();
    }
}

// Cash paid in above the total is printed with the change; a close the register refuses leaves no receipt open.
TEST_F(Emulator, AtolPaymentPrintsTheCashAndTheChange) {
    auto d = fiscal::CreateDriver(kAtolProgId);
    d->Put("DeviceEnabled", true);
    d->Put("Password", "7");
    d->Put("Mode", 1);
    ASSERT_EQ(d->Call("SetMode"), 0);
    d->Put("CheckType", 1);
    ASSERT_EQ(d->Call("OpenCheck"), 0);
    d->Put("Name", "Услуга");
    d->Put("Price", 850.0);
    d->Put("Quantity", 1);
    ASSERT_EQ(d->Call("Registration"), 0);
    // The sum handed over, not the price: 1000.00 against a total of 850.00 leaves 150.00 change.
    d->Put("Summ", 1000.0);
    d->Put("TypeClose", 0);
    ASSERT_EQ(d->Call("Payment"), 0);
    ASSERT_EQ(d->Call("CloseCheck"), 0);
    const QStringList tape = hooks::Tape(kAtolProgId);
    EXPECT_EQ(tape.mid(tape.size() - 3), QStringList({"ИТОГ                             =850.00",
                                                       "НАЛИЧНЫМИ                       =1000.00",
                                                       "СДАЧА                            =150.00"}));
    // Totals are kept in kopecks, so 850.00 is 85000. The cash handed over and the change don't
    // enter the sales.
    EXPECT_EQ(hooks::State(kAtolProgId).Sales, 85000);
}

TEST_F(Emulator, AShiftOlderThanADayTakesNoReceipt) {
    auto a = fiscal::CreateDriver(kAtolProgId);
    AtolReceipt(*a, 1);
    auto s = fiscal::CreateDriver(kShtrihProgId);
    s->Put("Password", 7);
    s->Put("CheckType", 0);
    // Opening a receipt and cancelling it is enough to open the shift on Штрих-М; no sale is
    // needed.
    ASSERT_EQ(s->Call("OpenCheck"), 0);
    ASSERT_EQ(s->Call("CancelCheck"), 0);

    // 36 hours pass for both registers at once, since they share the clock, and both shifts are
    // now past the 24-hour limit.
    now += 1.5;
    a->Put("CheckType", 1);
    // The mode set by AtolReceipt is still in force, so the refusal comes from the age of the
    // shift. Each maker reports it with its own code.
    EXPECT_EQ(a->Call("OpenCheck"), -3822);
    EXPECT_EQ(s->Call("OpenCheck"), 78);
    ASSERT_EQ(s->Call("GetECRStatus"), 0);
    // Mode 3 replaces mode 2, which the register reports for a shift still within its 24 hours.
    EXPECT_EQ(s->GetInt("ECRMode"), 3);
    EXPECT_EQ(s->GetText("ECRModeDescription"), QStringLiteral("Открытая смена, 24 часа кончились"));
}

TEST_F(Emulator, SettingsDialogAnswersShowPropertiesAndKeepsWhatWasChanged) {
    auto d = fiscal::CreateDriver(kAtolProgId);
    AtolReceipt(*d, 250);
    QString title;
    // The runner is called in place of showing the dialog, while ShowProperties is still running,
    // so it may use the test's locals by reference. Its return value decides whether the entries
    // are kept.
    fiscalemu::SetDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        // Without a shown window nothing lays the dialog out, so it gets its preferred size before
        // the picture is taken.
        dialog.resize(dialog.sizeHint());
        dialog.grab().save(QDir::temp().filePath("fiscal_emulator_settings.png"));
        static_cast<fiscalemu::EmuSettingsDialog&>(dialog).TypeSerial("00107700000077");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(d->Call("ShowProperties"), 0) << "without an enabled device too";
    // Removed at once, because the runner refers to locals of this test.
    fiscalemu::SetDialogRunner({});
    EXPECT_EQ(title, QStringLiteral("Эмулятор ККМ АТОЛ"));
    // After the restart the serial number can come only from the state file. The sale of 250.00
    // must be there too, as 25000 kopecks, so saving settings leaves the totals alone.
    hooks::Restart();
    EXPECT_EQ(hooks::Settings(kAtolProgId).SerialNumber, QStringLiteral("00107700000077"));
    EXPECT_EQ(hooks::State(kAtolProgId).Sales, 25000);

    // The Штрих-М register names its model by text; a cancelled dialog changes nothing.
    auto s = fiscal::CreateDriver(kShtrihProgId);
    fiscalemu::SetDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.resize(dialog.sizeHint());
        dialog.grab().save(QDir::temp().filePath("fiscal_emulator_settings_shtrih.png"));
        static_cast<fiscalemu::EmuSettingsDialog&>(dialog).TypeSerial("1");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(s->Call("ShowProperties"), 0);
    fiscalemu::SetDialogRunner({});
    EXPECT_EQ(title, QStringLiteral("Эмулятор ККМ Штрих-М"));
    EXPECT_EQ(hooks::Settings(kShtrihProgId).SerialNumber, QStringLiteral("0000000002"));
}

// The dialog's row "Сбой следующего вызова" arms a failure in memory only, shows it while it is armed and disarms
// it when its method is emptied.
TEST_F(Emulator, SettingsDialogArmsTheFailureOfTheNextCall) {
    auto s = fiscal::CreateDriver(kShtrihProgId);
    // Opens the settings dialog once, lets the edit work on it and accepts it. Each call shows the
    // failure as it stands at that moment, which is how the test watches it being armed and used.
    auto runDialog = [&](const std::function<void(fiscalemu::EmuSettingsDialog&)>& edit) {
        fiscalemu::SetDialogRunner([&](QDialog& dialog) {
            edit(static_cast<fiscalemu::EmuSettingsDialog&>(dialog));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(s->Call("ShowProperties"), 0);
        fiscalemu::SetDialogRunner({});
    };
    runDialog([](fiscalemu::EmuSettingsDialog& d) {
        EXPECT_TRUE(d.FailMethod().isEmpty());
        EXPECT_EQ(d.FailArmedText(), QStringLiteral("не взведен"));
        d.TypeFailMethod("Sale");
        d.SetFailCode(51);
        d.SetFailSkip(1);
    });
    QFile state(emulator.dir.path() + "/emulator-shtrih.json");
    // If the state file does not exist yet, open fails and the condition is false, which also
    // counts as not stored.
    EXPECT_FALSE(state.open(QIODevice::ReadOnly) && state.readAll().contains("Sale")) << "kept in memory only";
    QString shownMethod, shownState;
    // The start values differ from those expected, so a dialog that never ran would be noticed.
    int shownCode = 0, shownSkip = -1;
    runDialog([&](fiscalemu::EmuSettingsDialog& d) {
        shownMethod = d.FailMethod();
        shownCode = d.FailCode();
        shownSkip = d.FailSkip();
        shownState = d.FailArmedText();
        d.resize(d.sizeHint());
        d.grab().save(QDir::temp().filePath("fiscal_emulator_failure_armed.png"));
    });
    EXPECT_EQ(shownMethod, QStringLiteral("Sale"));
    EXPECT_EQ(shownCode, 51);
    EXPECT_EQ(shownSkip, 1);
    EXPECT_EQ(shownState, QStringLiteral("взведен"));

    // The failure names Sale, so OpenCheck neither triggers it nor uses up the one call let
    // through.
    s->Put("Password", 7);
    s->Put("CheckType", 0);
    ASSERT_EQ(s->Call("OpenCheck"), 0);
    s->Put("Price", 10);
    s->Put("Quantity", 1);
    EXPECT_EQ(s->Call("Sale"), 0) << "one call passes";
    EXPECT_EQ(s->Call("Sale"), 51);
    EXPECT_EQ(s->GetText("ResultCodeDescription"), QStringLiteral("Некорректные параметры в команде"));
    EXPECT_EQ(s->Call("Sale"), 0) << "used once";
    runDialog([](fiscalemu::EmuSettingsDialog& d) { EXPECT_EQ(d.FailArmedText(), QStringLiteral("не взведен")); });

    // Armed again and then emptied: nothing fails; a failure armed in memory is gone after a restart.
    runDialog([](fiscalemu::EmuSettingsDialog& d) { d.TypeFailMethod("CloseCheck"); });
    runDialog([](fiscalemu::EmuSettingsDialog& d) { d.TypeFailMethod(QString()); });
    // Three Sale calls of 10 x 1 come to 30 at most, so this sum covers the total and a refusal
    // could come only from the failure that was disarmed.
    s->Put("Summ1", 30);
    EXPECT_EQ(s->Call("CloseCheck"), 0);
    runDialog([](fiscalemu::EmuSettingsDialog& d) { d.TypeFailMethod("OpenCheck"); });
    hooks::Restart();
    auto again = fiscal::CreateDriver(kShtrihProgId);
    again->Put("Password", 7);
    again->Put("CheckType", 0);
    // OpenCheck was the method armed before the restart, so a zero here shows that the failure was
    // not stored.
    EXPECT_EQ(again->Call("OpenCheck"), 0);
}

}  // namespace

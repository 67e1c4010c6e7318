// The end of a shift: reconciliation of the shift's rows with the register in its four outcomes, the Z-report done
// and refused, a shift without a start row, a second shift of one day, figures that changed before the Z-report,
// and a shift row that cannot be closed; on both emulated registers and in the test mode.
#include "common/money.h"
#include "fiscal/kkm_endday_model.h"
#include "kkm_shift_fixture.h"
#include "platform/appdirs.h"
#include "shell/setup_file.h"

#include <QTemporaryDir>

namespace {

namespace hooks = fiscalemu::hooks;
using Outcome = KkmEndDayModel::Outcome;

TEST(KkmShiftSums, RegistryAndRegisterCompareInKopecks) {
    struct Case {
        qint64 registryNet, registryReturns;
        double kkmSales, kkmReturns;
        bool differ;
    };
    const Case cases[] = {
        {150000, 0, 1500.0004, 0, false},  // the register's float rounds to the same kopecks
        {150000, 0, 1499.9996, 0, false},
        {150000, 0, 1500.01, 0, true},
        {150000, 0, 1500.006, 0, true},
        {100000, 5050, 1050.5, 50.5, false},
        {100000, 5050, 1050.5, 50.49, true},  // the net agrees by chance only if the returns do as well
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        KkmShiftSums registry;
        registry.Payments = Money(c.registryNet + c.registryReturns);
        registry.Returns = Money(c.registryReturns);
        const Money returns = Money::FromDouble(c.kkmReturns);
        EXPECT_EQ(KkmSumsDiffer(registry, Money::FromDouble(c.kkmSales) - returns, returns), c.differ)
            << c.registryNet << " " << c.kkmSales;
    }
}

class EndDay : public ShiftDayTest, public ::testing::WithParamInterface<int> {
protected:
    EndDay() { Open(GetParam()); }
    QString FailMember() const { return Atol() ? "Report" : "PrintReportWithCleaning"; }
    QString StatusMember() const { return Atol() ? "GetStatus" : "GetECRStatus"; }
    // The shift rows with their values as the server writes them.
    std::unique_ptr<sql::Dataset> Inkass() {
        return Rows("select `n_sh`, `author`, `sn_kkm`, cast(`date` as char) as `date`, cast(`money` as char) as `money`, "
                    "cast(`moneyr` as char) as `moneyr`, cast(`kkm_DateStart` as char) as `kkm_DateStart`, "
                    "cast(`kkm_DateEnd` as char) as `kkm_DateEnd`, cast(`pc_DateEnd` as char) as `pc_DateEnd`, "
                    "cast(`date_upd` as char) as `date_upd` from `kkm_inkass` order by `id`");
    }
};

INSTANTIATE_TEST_SUITE_P(Registers, EndDay, ::testing::Values(int(kKkmAtol), int(kKkmShtrih), int(kKkmTest)),
                         [](const auto& info) { return KindName(info.param); });

TEST_P(EndDay, TheFourStatesOfReconciliation) {
    StartShift();
    Pay(1000);
    Pay(500);

    // Equal sums: the Z-report is allowed.
    {
        KkmEndDayModel model(kkm);
        EXPECT_EQ(model.Reconcile(), Outcome::Equal);
        const KkmEndDayView& v = model.View();
        EXPECT_EQ(v.RegistryNet, "1500.00");
        EXPECT_EQ(v.RegistryReturns, "0.00");
        EXPECT_EQ(v.KkmNet, "1500.00");
        EXPECT_EQ(v.KkmReturns, "0.00");
        EXPECT_TRUE(v.ZEnabled);
        EXPECT_FALSE(v.ForceVisible);
        EXPECT_EQ(v.ProgramStatus, "Смена открыта");
        EXPECT_EQ(v.Message, "Операция закрытие операционного дня (Z-отчет) за <b>2024-03-05</b>");
        EXPECT_EQ(v.Caption, "Закрытие смены за 05.03.2024 (компьютер № 1)");
        EXPECT_TRUE(v.KkmStatus.endsWith(", Смена открыта")) << v.KkmStatus;
        EXPECT_EQ(kkm.State.RegistryNet, Money(150000));
        EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    }

    if (Test()) return;  // the test mode's register is the rows themselves: they always agree

    // Differing sums: the Z-report waits for the check box.
    SellOnRegister(0.01);
    {
        KkmEndDayModel model(kkm);
        EXPECT_EQ(model.Reconcile(), Outcome::Differ);
        EXPECT_EQ(model.View().KkmNet, "1500.01");
        EXPECT_FALSE(model.View().ZEnabled);
        EXPECT_TRUE(model.View().ForceVisible);
        EXPECT_TRUE(rec.boxes.empty()) << "the model shows nothing: the window shows its outcome's text";
        EXPECT_EQ(KkmEndDayModel::OutcomeText(Outcome::Differ),
                  "Итоги реестра платежей не сходится с итогами ККМ.\n\r"
                  "Для закрытия операционного дня установите флаг \"Z-отчет\"");
        model.SetForce(true);
        EXPECT_TRUE(model.View().ZEnabled);
        model.SetForce(false);
        EXPECT_FALSE(model.View().ZEnabled);
    }

    // The day sums cannot be read: the status call after the shift check fails.
    rec.Clear();
    {
        hooks::ClearCallLog(ProgId());
        std::unique_ptr<IFiscalDriver> d;
        ASSERT_TRUE(KkmCheckShift(kkm, GetDriver(kkm, d), true));
        int calls = 0;
        for (const auto& e : hooks::CallLog(ProgId()))
            if (e.kind == fiscalemu::CallEntry::Call && e.name == StatusMember()) ++calls;
        hooks::FailNext(ProgId(), StatusMember(), -1, calls);
        KkmEndDayModel model(kkm);
        EXPECT_EQ(model.Reconcile(), Outcome::SumsUnreadable);
        EXPECT_FALSE(model.View().ZEnabled);
        EXPECT_EQ(KkmEndDayModel::OutcomeText(Outcome::SumsUnreadable), "Ошибка при попытке сверки ККМ и реестра платежей");
    }

    // The register does not answer.
    rec.Clear();
    hooks::SetNotResponding(ProgId(), true);
    {
        KkmEndDayModel model(kkm);
        EXPECT_EQ(model.Reconcile(), Outcome::NotAnswering);
        const KkmEndDayView& v = model.View();
        EXPECT_EQ(v.KkmNet, "***ошибка***");
        EXPECT_EQ(v.KkmReturns, "***ошибка***");
        EXPECT_EQ(v.KkmStatus, "***ошибка***");
        EXPECT_EQ(v.RegistryNet, "1500.00") << "the registry of the shift known so far";
        EXPECT_FALSE(v.ZEnabled);
    }
}

TEST_P(EndDay, TheZReportClosesTheShiftAndRecordsItsTotals) {
    StartShift();
    const qint64 paid = Pay(1000);
    Pay(250.5);
    // A refund of the first payment, as the journal makes it.
    if (!Test()) {
        SetLines({{"Отопление", 1000}});
        kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, Driver());
        ASSERT_EQ(Atol() ? AtolSale(kkm, Driver(), 2, "", "", "", "") : ShtrihSale(kkm, Driver(), 2, "", "", "", ""), 0);
    }
    Sql({QStringLiteral("update `kkm_pay` set `cod_o`='2' where `id`=%1").arg(paid),
         QStringLiteral("insert into `kkm_pay` (`date`, `sum`, `cod_o`, `sn_kkm`, `n_sh`, `id_comp`) values "
                        "('2024-03-05 10:00:00', 1000, '3', '%1', 1, 1)")
             .arg(kkm.State.Serial)});
    shell.SetSetting(kkmkeys::LastN, 17);
    const int shEnd = kkm.SettingInt(kkmkeys::ShEnd);

    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);
    EXPECT_EQ(model.View().RegistryNet, "250.50");
    EXPECT_EQ(model.View().RegistryReturns, "1000.00");

    // The question the window asks before the Z-report.
    EXPECT_EQ(KkmEndDayModel::kZQuestion, " Вы  действительно хотите выполнить суточный отчет с гашением (Z-отчет) ?");

    rec.Clear();
    const int savesBefore = saves;
    now += tdt::EncodeTime(8, 0, 0);  // 18:15:30
    const ModelResult<QString> z = model.RunZReport();
    ASSERT_TRUE(z.Ok()) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(z.Value().isEmpty()) << "the shift row is written";
    EXPECT_EQ(KkmEndDayModel::ZDoneText(), "Суточный отчет с гашением. Выполнено");
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtEnd), kkm.SettingDate(kkmkeys::DtWork));
    EXPECT_EQ(kkm.SettingInt(kkmkeys::LastN), 0);
    EXPECT_EQ(kkm.SettingInt(kkmkeys::ShEnd), shEnd) << "the program's shift end keeps its value";
    EXPECT_GT(saves, savesBefore);

    auto row = Inkass();
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsString("money"), "250.50");
    EXPECT_EQ(row->AsString("moneyr"), "1000.00");
    EXPECT_EQ(row->AsString("n_sh"), "1");
    EXPECT_EQ(row->AsString("author"), "7");
    EXPECT_EQ(row->AsString("pc_DateEnd"), "2024-03-05 18:15:30");
    EXPECT_EQ(row->AsString("date_upd"), "2024-03-05 18:15:30");
    EXPECT_EQ(row->AsString("kkm_DateEnd"), "2024-03-05 10:15:30") << "the register clock read when the window opened";
    if (Test()) {
        ASSERT_FALSE(documents.shown.empty());
        EXPECT_EQ(documents.shown.back().caption, kKkmTestShiftEndCaption);
        EXPECT_TRUE(documents.LastText().contains("ПЛАТЕЖ" + QString(6, ' ') + "250.50р.")) << documents.LastText();
    } else {
        EXPECT_EQ(hooks::State(ProgId()).ZReports, 1);
        EXPECT_FALSE(hooks::State(ProgId()).ShiftOpen);
    }

    // Opened again: the program's shift state still says open, as the shift end number was kept.
    rec.Clear();
    KkmEndDayModel again(kkm);
    again.Reconcile();
    EXPECT_EQ(again.View().ProgramStatus, "Смена открыта");
}

// The program's register layer writes the settings file when the shift starts and after the Z-report, not only at
// a normal exit: a program killed after the Z-report starts with the shift marked closed.
TEST_P(EndDay, TheShiftMarksOfTheZReportAreInTheSettingsFileAtOnce) {
    QTemporaryDir dir;
    const QString settingsBefore = appdirs::SettingsFolder();
    appdirs::SetSettingsFolder(dir.path());
    Tk_DMform program(dm);  // its settings file writer as the program has it
    kkm.SaveParms = [&program] { program.SaveSettings(); };
    StartShift();
    Pay(100);
    QVariantMap saved;
    ReadSetup(saved, dm.AuthorId(), dir.path());
    EXPECT_EQ(SetupInt(saved, "kkm.shwork"), 1);
    EXPECT_NE(tdt::DateOf(SetupDate(saved, "kkm.dtend")), tdt::DateOf(FixedNow()));

    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);
    ASSERT_TRUE(model.RunZReport().Ok());
    saved.clear();
    ReadSetup(saved, dm.AuthorId(), dir.path());
    EXPECT_EQ(tdt::DateOf(SetupDate(saved, "kkm.dtend")), tdt::DateOf(FixedNow()));
    EXPECT_EQ(tdt::DateOf(SetupDate(saved, "kkm.dtwork")), tdt::DateOf(FixedNow()));
    EXPECT_EQ(SetupInt(saved, "kkm.lastn"), 0);
    appdirs::SetSettingsFolder(settingsBefore);
}

TEST_P(EndDay, ARefusedZReportChangesNothing) {
    if (Test()) GTEST_SKIP() << "the test mode's shift end cannot be refused";
    StartShift();
    Pay(300);
    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);
    const QVariantMap settings = shell.AllSettings();
    const int savesBefore = saves;
    hooks::FailNext(ProgId(), FailMember(), Atol() ? -3822 : 78);
    EXPECT_TRUE(model.RunZReport().Shown()) << "the register's own message says why";
    EXPECT_EQ(rec.Texts().last(), Atol() ? "(-3822) Смена превысила 24 часа. Суточный отчет с гашением"
                                         : "(78) Смена превысила 24 часа. Суточный отчет с гашением");
    EXPECT_EQ(shell.AllSettings(), settings);
    EXPECT_EQ(saves, savesBefore);
    auto row = Inkass();
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsString("pc_DateEnd"), "0000-00-00 00:00:00");
    EXPECT_EQ(row->AsString("money"), "0.00");
    EXPECT_TRUE(hooks::State(ProgId()).ShiftOpen);
}

TEST_P(EndDay, AShiftWithoutAStartRowGetsOneWithItsEndInOneZReport) {
    StartShift();
    Pay(120);
    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);
    Sql({"delete from `kkm_inkass`"});  // written on another day, say
    ASSERT_TRUE(model.RunZReport().Ok());
    auto row = Inkass();
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsString("date"), "2024-03-05");
    EXPECT_EQ(row->AsString("sn_kkm"), kkm.State.Serial);
    EXPECT_EQ(row->AsString("kkm_DateStart"), "2024-03-05 10:15:30");
    EXPECT_EQ(row->AsString("money"), "120.00");
    EXPECT_EQ(row->AsString("pc_DateEnd"), "2024-03-05 10:15:30");
}

// The first Z-report zeroes the register's counters: the second shift of the day reconciles with its own rows
// (`n_sh` 2) and its row gets its own totals.
TEST_P(EndDay, ASecondShiftOfOneDayIsClosedWithItsOwnTotals) {
    StartShift();
    Pay(1000);
    {
        KkmEndDayModel first(kkm);
        ASSERT_EQ(first.Reconcile(), Outcome::Equal);
        ASSERT_TRUE(first.RunZReport().Ok());
    }
    now += tdt::EncodeTime(1, 0, 0);
    StartShift();
    ASSERT_EQ(kkm.State.ShiftNumber, 2);
    Pay(300);
    rec.Clear();
    KkmEndDayModel second(kkm);
    ASSERT_EQ(second.Reconcile(), Outcome::Equal) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(second.View().RegistryNet, "300.00");
    ASSERT_TRUE(second.RunZReport().Ok());
    auto rows = Inkass();
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->AsString("money"), "1000.00");
    rows->Next();
    EXPECT_EQ(rows->AsString("n_sh"), "2");
    EXPECT_EQ(rows->AsString("money"), "300.00");
}

// A payment made in another window after the end-of-shift window showed its figures: the Z-report records the
// figures of its moment; a new difference stops it for the cashier to decide again.
TEST_P(EndDay, TheZReportReadsTheFiguresAgainBeforeItRuns) {
    if (Test()) GTEST_SKIP() << "the test mode's register and registry cannot disagree";
    StartShift();
    Pay(100);
    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);

    SellOnRegister(40);  // sold, its row not written (yet)
    const ModelResult<QString> stopped = model.RunZReport();
    EXPECT_TRUE(stopped.Refused());
    EXPECT_EQ(stopped.Message(), KkmMismatchText());
    EXPECT_EQ(model.View().KkmNet, "140.00");
    EXPECT_FALSE(model.View().ZEnabled);
    EXPECT_TRUE(model.View().ForceVisible);
    EXPECT_EQ(hooks::State(ProgId()).ZReports, 0);

    model.SetForce(true);
    Pay(60);  // the other window goes on, and writes the row of the 40 as well: both sides now hold 200
    Sql({QStringLiteral("insert into `kkm_pay` (`date`, `sum`, `cod_o`, `sn_kkm`, `n_sh`, `id_comp`) values "
                        "('2024-03-05 10:00:00', 40, '1', '%1', 1, 1)")
             .arg(kkm.State.Serial)});
    rec.Clear();
    ASSERT_TRUE(model.RunZReport().Ok()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Inkass()->AsString("money"), "200.00");
}

TEST_P(EndDay, AShiftRowThatCannotBeClosedIsNamedAndTheSettingsKeepTheClosedShift) {
    StartShift();
    Pay(75.25);
    KkmEndDayModel model(kkm);
    ASSERT_EQ(model.Reconcile(), Outcome::Equal);
    Sql({"create trigger `no_close` before update on `kkm_inkass` for each row "
         "signal sqlstate '45000' set message_text = 'closed for repairs'"});
    rec.Clear();
    const ModelResult<QString> z = model.RunZReport();
    EXPECT_TRUE(z.Ok()) << "the register has closed the shift";
    EXPECT_TRUE(rec.boxes.empty()) << "the window asks and tells the rest";
    const QString error = z.Value();
    EXPECT_TRUE(error.contains("\"kkm_inkass\".") && error.contains("closed for repairs")) << error;
    EXPECT_TRUE(error.endsWith(QStringLiteral("Итоги смены № 1 за 05.03.2024 (ККМ %1) не записаны: прием 75.25, "
                                              "возврат 0.00.")
                                   .arg(kkm.State.Serial)))
        << error;
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtEnd), tdt::EncodeDate(2024, 3, 5));
}

}  // namespace

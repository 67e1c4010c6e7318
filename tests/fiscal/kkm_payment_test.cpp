// The fiscal payment window on a scratch base with the emulated registers of both makers and the test mode: the
// opening against the register, the account lookup, a receipt with its rows, call log, tape and day log, the
// refusals that keep the input, a register, database or commit failure in the middle of a receipt, the payment
// place, receipts of many lines, the account summary and the paper receipt.
#include "common/captions.h"
#include "common/files_helpers.h"
#include "fiscal/kkm_endday_model.h"
#include "fiscal/kkm_payment_model.h"
#include "fiscal/kkm_receipt_record.h"
#include "fiscal/kkm_payment_window.h"
#include "fiscal_fixture.h"
#include "platform/codepage.h"
#include "platform/richdoc/container.h"
#include "reports/document_window.h"
#include "shell/window_factory.h"
#include "support/author.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace hooks = fiscalemu::hooks;
using kkmpay::TKkmPaymentModel;

// Deferred deletions are sent explicitly because processEvents called outside an event loop does
// not deliver them. The second pass catches objects whose deleteLater was called while the other
// events ran. Tests call this after closing a window, so that a later walk over the top-level
// widgets does not meet a window still waiting for deletion.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pictures go to one folder under the system's temporary directory, and a later run overwrites
// those of the same name. The folder is made first because saving a pixmap does not create missing
// directories.
QString Grab(QWidget* w, const QString& name) {
    const QString path = QDir::temp().filePath(QStringLiteral("fiscal-pictures/") + name);
    QDir().mkpath(QFileInfo(path).path());
    w->grab().save(path);
    return path;
}

// Working month March 2024, the computer and the registers on 05.03.2024 10:15:30. Account 5 (code 0000000012)
// owes 120.50 (100.50 rent, 20 heating) and 15.50 of penalty; account 6 (0000000013) has no balance and no
// penalty. Services 10, 12 (the penalty, outside the balance) and 20 (outside the balance) are sold through the
// register; 21 takes payments but not through it.
class KkmPaymentTest : public FiscalDbTest {
protected:
    // The order matters: the month and the captions come first, then the rows, and the list of
    // charged services is initialised after the services exist. Window registration comes last,
    // when the base, the settings and an empty work folder are ready for it.
    void SetUp() override {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        dm.ChangeMonth([&](TMonthState& ms) { ms.FirstChargedService = 1; });
        dm.SetLanguageCode("rus");
        shell.Captions = {{"PersAccNotFount", "лицевой счет не найден"},
                          {"NoAmounts", "Не введены суммы"},
                          {"ErrAddTableEntries", "Ошибка добавления записи в таблицу"},
                          {"Error", "Ошибка"},
                          {"WrongDate", "Неверная дата"},
                          {"PayDateNoLessCurrentDate", "Дата платежа не может быть раньше рабочего месяца"},
                          {"NotFoundTemplate", "Не найден шаблон"},
                          {"MakePayment", "Разноска платежей"},
                          {"IssueCheck", "Пробить чек"},
                          {"PrintOnSub", "Квитанция на подпись"},
                          {"Cancel", "Отмена"},
                          {"Date", "Дата"},
                          {"PersAcc", "Л/с"},
                          {"PlacePay", "Место оплаты"},
                          {"StateFR", "Состояние ФР"},
                          {"Cashier", "Кассир"},
                          {"YearWhen", "г."}};
        LoadCaptions();
        SetAuthorId(dm, 7);
        // The statements depend on their order: the per-service columns must be added before the
        // last insert names `balance1` and `balance2`. A debt is stored as a negative balance, so
        // -120.5 is the sum of -100.5 for service 1 and -20 for service 2, while the penalty of
        // 15.5 is stored as a positive number. Account 6 gets no `reg_accounts` row at all, which
        // is how it comes to have neither balance nor penalty.
        Sql({"update `setup` set `name`='ООО Управдом', `date_calc`='2024-03-01'",
             "insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `flag_on`) values "
             "(1, 'Содержание жилья', 1, 1, 1), (2, 'Отопление', 1, 1, 1), (3, 'Холодная вода', 1, 1, 1)",
             "insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `flag_pay`, `flag_pen`, `flag_on`, `flag_kkm`) "
             "values (10, 'Оплата ЖКУ', 0, 1, 1, 0, 1, 1), (12, 'Пени', 1, 0, 1, 1, 1, 1), "
             "(20, 'Добровольное страхование', 0, 0, 1, 0, 1, 1), (21, 'Оплата в банке', 0, 1, 1, 0, 1, 0)",
             "alter table `reg_accounts` add `balance1` decimal(12,2) not null default 0, "
             "add `balance2` decimal(12,2) not null default 0, add `balance3` decimal(12,2) not null default 0, "
             "add `balance12` decimal(12,2) not null default 0, add `sum1` decimal(12,2) not null default 0, "
             "add `sum2` decimal(12,2) not null default 0, add `sum3` decimal(12,2) not null default 0, "
             "add `sum12` decimal(12,2) not null default 0",
             "alter table `pay` add `sum1` decimal(10,2) not null default 0, add `org1` int not null default 0, "
             "add `sum2` decimal(10,2) not null default 0, add `org2` int not null default 0, "
             "add `sum3` decimal(10,2) not null default 0, add `org3` int not null default 0, "
             "add `sum12` decimal(10,2) not null default 0, add `org12` int not null default 0",
             "insert into `org` (`id`, `name`) values (7, 'Теплосеть'), (8, 'УК')",
             "insert into `orgpay` (`id`, `parent`, `isfolder`, `name`) values (1, 0, 2, 'Касса 1'), "
             "(3, 0, 2, 'Аптека'), (5, 0, 2, 'Касса 5')",
             "insert into `houses` (`id`, `street`, `home`, `home_alpha`, `services`) values (1, 'Ленина', 3, 'а', '2,7;999,8;')",
             "insert into `accounts` (`id`, `code`, `addres`, `flat`, `flat_alpha`, `last_name`, `first_name`, "
             "`middle_name`, `num_act`, `space_total`, `space_living`, `services`) values "
             "(5, '0000000012', 1, 12, 'б', 'Иванов', 'Иван', 'Иванович', 3, 54.3, 40.1, '1,100,0;2,100,0;3,100,0;'), "
             "(6, '0000000013', 1, 13, '', 'Петров', 'Петр', 'Петрович', 1, 30, 20, '1,100,0;')",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance1`, `balance2`, `peni_sum`) "
             "values (5, '202403', -120.5, -100.5, -20, 15.5)"});
        dm.InitListNacService();
        // Both lists close with a comma, also after the last id. Service 12 stands in both, as a
        // charged service that is the penalty. Only the flags are replaced here, so the first
        // charged service set above stays.
        dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Charged = "1,2,3,12,", .Penalty = "12,"}; });
        // Zero in PayCash leaves the choice of the payment place to the cashier; a place id there,
        // such as 5, fixes the place and hides the list. Zero in PayInfo gives the brief summary
        // and 1 the detailed one.
        shell.SetSetting(kkmkeys::PayCash, 0);
        shell.SetSetting(kkmkeys::PayInfo, 0);
        // The window opens on this account. The short form is deliberate: the lookup has to match
        // "00012" with the stored code 0000000012.
        shell.SetCurrentAccountCode("00012");
        // A day log or a pending receipt left by another test would change the results: the log is
        // compared byte by byte, and opening the window settles a pending record.
        QDir(DatabaseWorkFolder()).removeRecursively();
        RegisterKkmPaymentWindow(Windows(), kkm);
    }
    // Windows are closed and really deleted before the registration is withdrawn and the captions
    // are cleared, so that no window of this test is still alive for the next one to find.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TWorkWindow*>(w)) w->close();
        Settle();
        // The registration was made with this test's kkm, so it is replaced by an empty one and
        // cannot be used with that object afterwards.
        Windows().Register("enterpaykkm", nullptr);
        ClearCaptions();
        QDir(DatabaseWorkFolder()).removeRecursively();
    }

    // The factory reports only success, so the window is looked up among the top-level widgets by
    // its type; the first match wins, which is why a test that opens a second window closes the
    // first and calls Settle. Message boxes raised while opening are already in rec when this
    // returns. The result is null when no window is found, so callers assert on it before use.
    Tkkm_EnterPlatForm* Open() {
        EXPECT_TRUE(Windows().Open("enterpaykkm", {}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<Tkkm_EnterPlatForm*>(w)) {
                p->show();
                return p;
            }
        return nullptr;
    }
    // Types the amounts of services 10, 12 and 20 (an empty text leaves the field as it is).
    static void Type(Tkkm_EnterPlatForm* w, const QString& a10, const QString& a12, const QString& a20) {
        // A "0" is not an empty text: it is typed and stays in the field as "0". The refusal test
        // relies on this when it compares the fields with what was typed.
        const std::pair<int, QString> amounts[] = {{10, a10}, {12, a12}, {20, a20}};
        for (const auto& [service, text] : amounts)
            if (!text.isEmpty()) w->SetAmount(service, text);
    }
    // The name is put between backquotes as it is, so it must be a bare table name without a
    // schema.
    qint64 Count(const QString& table) {
        return Rows(QStringLiteral("select count(*) from `%1`").arg(table))->AsInteger(0);
    }
    // The columns of the rows as the server writes them, joined by "|".
    QStringList Lines(const QString& columns, const QString& rest) {
        // concat_ws leaves out NULL values together with their separator, so a NULL column makes
        // the line shorter and moves the later values to the left. Decimals keep the scale of
        // their column: 100 in a decimal(10,2) column reads as "100.00".
        QStringList out;
        auto ds = Rows("select concat_ws('|', " + columns + ") " + rest);
        for (ds->First(); !ds->Eof(); ds->Next()) out << ds->AsString(0);
        return out;
    }
    // The day log is named after the computer's date, which the tests hold at 05.03.2024, and not
    // after the payment date typed in the window.
    QString LogPath() const { return DatabaseWorkFolder() + "/FR/2024-03-05.txt"; }
    // The raw bytes are returned, in code page 1251 and with CRLF line ends, so expected text has
    // to be converted before comparing. A file that is not there gives an empty array; a test that
    // expects no log therefore does not tell a missing file from an empty one.
    QByteArray LogBytes() const {
        QFile f(LogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The text must equal a whole entry of the call log, result included, as in "OpenCheck -> 0";
    // a part of an entry does not match. In the test mode there is no register to ask, so the
    // answer is false.
    bool CallLogHas(const QString& text) const {
        const int kind = shell.Setting(kkmkeys::Type).toInt();
        if (kind == kKkmTest) return false;
        return hooks::CallTexts(ProgId()).contains(text);
    }
};

// ---- the decisions without a window

TEST(KkmPaymentChecks, AmountsOnPenaltyAndOtherServices) {
    using kkmpay::TAmountCheck;
    // Amounts and penalties are in kopecks, so 1550 stands for 15.50. The table fixes the order of
    // the checks: -1 on the penalty service is Negative although a penalty of 50.00 exists. Paying
    // exactly the penalty is Ok, and 20.00 against 15.50 is AbovePenalty, which is reported but
    // not refused.
    struct Case {
        qint64 amount;
        bool penaltyService;
        qint64 penalty;
        TAmountCheck check;
        bool refused;
    } const cases[] = {
        {10000, false, 0, TAmountCheck::Ok, false},
        {-1, false, 0, TAmountCheck::Negative, true},
        {-1, true, 5000, TAmountCheck::Negative, true},
        {100, true, 0, TAmountCheck::NoPenalty, true},
        {1550, true, 1550, TAmountCheck::Ok, false},
        {2000, true, 1550, TAmountCheck::AbovePenalty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(kkmpay::CheckAmount(Money(c.amount), c.penaltyService, Money(c.penalty)), c.check);
        EXPECT_EQ(kkmpay::AmountRefused(c.check), c.refused);
    }
    // The text groups thousands with a space, so 200000 kopecks read "2 000.00", and breaks its
    // line with a bare carriage return.
    EXPECT_EQ(kkmpay::AmountCheckText(TAmountCheck::AbovePenalty, Money(200000), Money(1550)),
              "Введенная Вами сумма 2 000.00\rбольше, чем сумма пени = 15.50");
    EXPECT_EQ(kkmpay::AmountCheckText(TAmountCheck::Negative, Money(-1), Money()), "Сумма не может быть <0");
    // 200.00 received for 150.50 leaves 49.50 of change. When 100.00 is received for the same
    // total, the change is zero and does not go negative.
    EXPECT_EQ(kkmpay::ChangeOf(Money(20000), Money(15050)), Money(4950));
    EXPECT_EQ(kkmpay::ChangeOf(Money(10000), Money(15050)), Money());
    EXPECT_EQ(kkmpay::ShiftCaption(tdt::EncodeDate(2024, 3, 5), 3), "Прием платежей за 05.03.2024 (компьютер №3)");
}

// The balance text drops the sign and says it in words: -12050 kopecks become "120.50 долг" and
// 3000 become an overpayment. Zero gives the word alone with its leading space, because the figure
// is left out.
TEST(KkmPaperReceipt, FieldsAreReplacedUpToTheirCounts) {
    struct Balance {
        qint64 kopecks;
        const char* text;
    } const balances[] = {{-12050, "120.50 долг"}, {3000, "30.00 переплата"}, {0, " сальдо"}, {-5, "0.05 долг"}};
    for (const Balance& b : balances) EXPECT_EQ(kkmpay::OpeningBalanceText(Money(b.kopecks)), QString::fromUtf8(b.text));

    kkmpay::TPaperReceipt r;
    r.Month = "Март 2024 г.";
    r.OrgName = "ООО Управдом";
    r.Code = "0000000012";
    r.Owner = "Иванов Иван Иванович";
    r.Address = "Ленина 3а-12б";
    r.Residents = "3";
    r.SpaceTotal = "54.3";
    r.Opening = Money(-12050);
    r.PayDate = "05.03.2024";
    r.PayTime = "10:15:30";
    r.Lines = {{10, "Оплата ЖКУ", Money(100000)}, {20, "Добровольное страхование", Money(5050)}};
    r.Cashier = "Петрова";
    richdoc::Document doc;
    // The words run together, such as ЛицСчет, are the fields to replace. The date field is
    // repeated seven times on purpose, to go one past the number of replacements it gets.
    richdoc::LoadDocument(QStringLiteral("<html><body><p>НазваниеОрг за МесяцРасчета</p><p>ЛицСчет ФИОквар АдресКвар КолПрож ОбщПлощ</p>"
                                         "<p>Сальдо СальдоНаНачало</p>"
                                         "<p>ДатаПлатежа ДатаПлатежа ДатаПлатежа ДатаПлатежа ДатаПлатежа ДатаПлатежа "
                                         "ДатаПлатежа ВремяПлатежа</p><p>СписокУслуг</p><p>СписокОплСум</p>"
                                         "<p>Всего СуммаПлатежаВсего (СуммаПлатежаПрописью) ИмяКассира</p></body></html>")
                              .toUtf8(),
                          doc);
    kkmpay::FillPaperReceipt(doc, r);
    const QStringList lines = doc.Text().toPlainText().split('\n');
    // Six of the seven dates are replaced and the seventh field name stays in the text. Service
    // names come out in capitals, and both lists put one entry on a line and end with an empty
    // line. The total is taken from the lines: 1 000.00 plus 50.50 gives 1 050.50, in figures and
    // in words.
    EXPECT_EQ(lines, QStringList({"ООО Управдом за Март 2024 г.", "0000000012 Иванов Иван Иванович Ленина 3а-12б 3 54.3",
                                  "Сальдо 120.50 долг",
                                  "05.03.2024 05.03.2024 05.03.2024 05.03.2024 05.03.2024 05.03.2024 ДатаПлатежа 10:15:30",
                                  "ОПЛАТА ЖКУ", "ДОБРОВОЛЬНОЕ СТРАХОВАНИЕ", "", "1 000.00", "50.50", "",
                                  "Всего 1 050.50 (Одна тысяча пятьдесят рублей 50 копеек) Петрова"}))
        << lines.join('\n').toStdString();
}

// ---- the window in each personality

class KkmPaymentKind : public KkmPaymentTest, public ::testing::WithParamInterface<int> {
protected:
    // The kind is chosen after the common setup, when the base and the settings it works with are
    // in place.
    void SetUp() override {
        KkmPaymentTest::SetUp();
        UseKind(GetParam());
    }
    bool Test() const { return GetParam() == kKkmTest; }
    // The test mode has a fixed serial number, while an emulated register reports the one from its
    // own settings. The expected rows take it from here, so the same expectation serves the three
    // kinds.
    QString Serial() const { return Test() ? QStringLiteral("999999") : hooks::Settings(ProgId()).SerialNumber; }
};

INSTANTIATE_TEST_SUITE_P(Registers, KkmPaymentKind, ::testing::Values(int(kKkmAtol), int(kKkmShtrih), int(kKkmTest)),
                         [](const auto& info) {
                             // The suffix becomes part of the test's name, where the framework
                             // accepts only letters, digits and underscores and needs a different
                             // name for each parameter.
                             return info.param == kKkmAtol ? "Atol" : info.param == kKkmShtrih ? "Shtrih" : "TestMode";
                         });

// The fixture's data is checked as the window first shows it: the shift in the title, the
// register's own state text, the account found from the current code, and the fields built from
// the service flags.
TEST_P(KkmPaymentKind, OpeningShowsTheShiftTheRegisterAndTheAmountFields) {
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Прием платежей за 05.03.2024 (компьютер №1)");
    EXPECT_EQ(w->StateText(), kkm.State.DeviceText);
    EXPECT_TRUE(kkm.State.DeviceText.contains(Serial())) << kkm.State.DeviceText.toStdString();
    EXPECT_EQ(w->DateText(), "05.03.2024");
    EXPECT_EQ(w->CashierText(), "Петрова");
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_TRUE(w->PrintEnabled());
    // "00012" is the account 0000000012.
    EXPECT_EQ(w->Model().AccountId(), "5");
    EXPECT_TRUE(w->SummaryText().contains("Иванов Иван Иванович"));

    // One field per service sold through the register, by id, in two columns; outside the balance bold, the
    // penalty blue, each with its hint.
    QStringList labels;
    for (const auto& row : w->Rows()) labels << row.Label()->text();
    EXPECT_EQ(labels, QStringList({"Оплата ЖКУ", "Пени", "Добровольное страхование"}));
    // Service 21 takes payments but has `flag_kkm` 0, so it gets no field and the lookup by its id
    // gives null.
    EXPECT_EQ(w->AmountEdit(21), nullptr);
    const QLabel* label2 = w->Rows()[1].Label();
    EXPECT_TRUE(label2->font().bold());
    EXPECT_TRUE(label2->styleSheet().contains("#0000ff"));
    EXPECT_EQ(w->AmountEdit(12)->toolTip(), payment::kPenaltyHint);
    EXPECT_TRUE(w->Rows()[2].Label()->font().bold());
    EXPECT_EQ(w->AmountEdit(20)->toolTip(), payment::kOutsideBalanceHint);
    EXPECT_FALSE(w->Rows()[0].Label()->font().bold());
    // A "," typed goes in as ".".
    QLineEdit* first = w->AmountEdit(10);
    // The window is made active first because a widget gets the keyboard focus only inside the
    // active window. The key event is then sent straight to the field, with the cursor behind
    // "12", so the replaced character has to land at the end.
    QApplication::setActiveWindow(w);
    first->setFocus();
    first->setText("12");
    first->setCursorPosition(2);
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
    QApplication::sendEvent(first, &comma);
    EXPECT_EQ(first->text(), "12.");
    first->setText("0.00");
    // Fields fill the columns row by row: service 10 in the first, 12 in the second, and 20 back
    // in the first on the next row. That is why the last comparison expects equal positions.
    EXPECT_GT(w->AmountEdit(12)->x(), w->AmountEdit(10)->x()) << "the second field stands in the second column";
    EXPECT_EQ(w->AmountEdit(20)->x(), w->AmountEdit(10)->x());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    if (GetParam() == kKkmAtol) Grab(w, "kkm_payment_window.png");
}

// One receipt is followed through the places it leaves a trace in: the two payment tables, the
// journal, the day log, the register's calls and tape or the shown document, and finally the
// cleared window.
TEST_P(KkmPaymentKind, AmountsOfOneHundredZeroAndFiftyAndAHalfGiveOneReceiptOfTwoLines) {
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    // Opening the window has already called the register, so its calls are dropped here; what is
    // counted below then belongs to this receipt.
    if (!Test()) hooks::ClearCallLog(ProgId());
    // The second amount is given with a comma and must still count as 50.50, and the zero for
    // service 12 must add no line: 100 + 0 + 50.50 = 150.50.
    Type(w, "100", "0", "50,5");
    EXPECT_EQ(w->TotalText(), "150.50");
    // The cash received, once left, reads as money like the change beside it.
    QApplication::setActiveWindow(w);
    // Entering and leaving matter because the formatting happens on leaving: 1200 turns into "1
    // 200.00", and the change is 1200 - 150.50 = 1049.50.
    w->EnterCashReceived();
    w->TypeCashReceived("1200");
    w->LeaveCashReceived();
    EXPECT_EQ(w->CashReceivedText(), "1 200.00");
    EXPECT_EQ(w->ChangeText(), "1 049.50");
    // The change follows the typing without leaving the field: 200 - 150.50 = 49.50. This last
    // value is the cash the register is expected to receive further down.
    w->TypeCashReceived("200");
    EXPECT_EQ(w->ChangeText(), "49.50");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();

    const QString slip = "1";
    const QString place = "1";  // the first top-level place by id
    // There are two rows for three typed amounts, because the zero gives none. The rows share the
    // number, the time and the shift and differ in the service and the sum; the author 7 is the
    // one set in SetUp.
    EXPECT_EQ(Lines("`idowner`, `date`, `sum`, `service`, `org`, `place`, `cod_o`, `slip`, `sn_kkm`, `id_comp`, "
                    "`v_o`, `doctype`, `n_sh`, `section`, `scod_plat`, `status`, `fio`, `address`, `date_ins`, `author`",
                    "from `kkm_pay` order by `id`"),
              QStringList({"5|2024-03-05 10:15:30|100.00|10|1|" + place + "|1|" + slip + "|" + Serial() +
                               "|1|1|0|1|1|10|0|Иванов Иван Иванович|Ленина 3а-12б|2024-03-05 10:15:30|7",
                           "5|2024-03-05 10:15:30|50.50|20|1|" + place + "|1|" + slip + "|" + Serial() +
                               "|1|1|0|1|1|20|0|Иванов Иван Иванович|Ленина 3а-12б|2024-03-05 10:15:30|7"}));
    // Each `pay` row names its `kkm_pay` row; the housing payment is split over the charged services.
    EXPECT_EQ(Lines("p.`idowner`, p.`date`, p.`sum`, p.`service`, p.`place`, p.`sum1`+p.`sum2`+p.`sum3`, p.`author`",
                    "from `pay` p join `kkm_pay` k on k.`id`=p.`id_kkm` order by p.`id`"),
              QStringList({"5|2024-03-05 10:15:30|100.00|10|1|100.00|7", "5|2024-03-05 10:15:30|50.50|20|1|0.00|7"}));
    // The journal keeps amounts without trailing zeros, so 50.50 is written as 50.5, and the
    // account code without its leading zeros. The join ties each entry to its `kkm_pay` row.
    EXPECT_EQ(Lines("j.`func`, j.`table`, j.`info`", "from `jurop` j join `kkm_pay` k on k.`id`=j.`idowner` order by j.`id`"),
              QStringList({"4|kkm_pay|code=12,sum=100,service=10", "4|kkm_pay|code=12,sum=50.5,service=20"}));
    // The join above would silently drop an entry whose owner is not in `kkm_pay`, so the whole
    // table is counted as well.
    EXPECT_EQ(Count("jurop"), 2);
    // The log is compared as a whole, so an extra line, another line end or another encoding fails
    // here. The number before the line end is the payment place, 1 in this case.
    EXPECT_EQ(LogBytes(),
              codepage::ToCp1251("Продажа;Чек=1;ЛицСчет=00012;Дата=2024-03-05 10:15:30;Сумма=100;Услуга=10;1;\r\n"
                                 "Продажа;Чек=1;ЛицСчет=00012;Дата=2024-03-05 10:15:30;Сумма=50.5;Услуга=20;1;\r\n"));

    // The test mode has no tape. It hands the receipt over as a document, and exactly one must
    // have been shown.
    if (Test()) {
        ASSERT_EQ(documents.shown.size(), 1u);
        const QString text = documents.LastText();
        for (const char* part : {"Документ № 1", "Лицевой счет: 12", "Иванов Иван Иванович", "Ленина 3а-12б",
                                 "ПЛАТЕЖ:", "150.50р."})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    } else {
        const QStringList calls = hooks::CallTexts(ProgId());
        const bool atol = GetParam() == kKkmAtol;
        // The makers number the sale differently, 1 for Atol and 0 for Shtrih, and name the line
        // call differently too. The "-> 0" in the counted entries is the result, so only
        // successful calls are counted.
        EXPECT_TRUE(calls.contains(atol ? "CheckType=1" : "CheckType=0"));
        EXPECT_EQ(calls.count(atol ? "Registration -> 0" : "Sale -> 0"), 2);
        EXPECT_TRUE(calls.contains("Price=100"));
        EXPECT_TRUE(calls.contains("Price=50.5"));
        // The emulated register keeps its sales in kopecks, so 150.50 is 15050. It must be the
        // amount sold and not the 200 handed over.
        EXPECT_EQ(hooks::State(ProgId()).Sales, 15050);
        EXPECT_EQ(hooks::Tape(ProgId()).filter("Лицевой счет 12").size(), 1);
        // The cash handed over reaches the register, which prints it and the change.
        EXPECT_TRUE(calls.contains(atol ? "Summ=200" : "Summ1=200")) << calls.join('\n').toStdString();
        const QStringList tape = hooks::Tape(ProgId());
        EXPECT_TRUE(tape.filter("НАЛИЧНЫМИ").value(0).endsWith("=200.00")) << tape.join('\n').toStdString();
        EXPECT_TRUE(tape.filter("СДАЧА").value(0).endsWith("=49.50")) << tape.join('\n').toStdString();
    }

    // The fields are cleared and the summary carries what was recorded.
    for (int service : {10, 12, 20}) EXPECT_EQ(w->AmountEdit(service)->text(), "0.00");
    EXPECT_EQ(w->TotalText(), "0.00");
    EXPECT_EQ(w->CashReceivedText(), "0.00");
    EXPECT_TRUE(w->SummaryText().contains(", записали сумму 150.50"));
    if (GetParam() == kKkmAtol) Grab(w, "kkm_payment_window_after_receipt.png");

    // The next receipt takes the next number.
    Type(w, "10", "", "");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines("`slip`", "from `kkm_pay` order by `id` desc limit 1"), QStringList{"2"});
}

// The receipt is broken off after its first line has reached the register, which is the point
// where the base, the log and the register could come to disagree.
TEST_P(KkmPaymentKind, ARegisterFailureAtTheSecondLineRollsTheReceiptBack) {
    if (Test()) GTEST_SKIP() << "the test mode has no register to fail";
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    const bool atol = GetParam() == kKkmAtol;
    // The last argument is the number of calls let through before the failure: with 1, the first
    // line is accepted and the second is refused. The error code is one the chosen maker uses, so
    // the expected message differs too.
    hooks::FailNext(ProgId(), atol ? "Registration" : "Sale", atol ? -6 : 51, 1);
    Type(w, "100", "", "50.5");
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(rec.Texts(), QStringList({atol ? "(-6) Недопустимое значение" : "(51) Некорректные параметры в команде"}));
    // Rows written for the receipt before the failure must be gone as well, which holds only if
    // they share one transaction that is rolled back.
    for (const char* table : {"kkm_pay", "pay", "jurop"}) EXPECT_EQ(Count(table), 0) << table;
    EXPECT_TRUE(LogBytes().isEmpty()) << "no log line";
    // The fields keep the text as typed, "100" and not "100.00", so the cashier can press the
    // button again without entering anything.
    EXPECT_EQ(w->AmountEdit(10)->text(), "100");
    EXPECT_EQ(w->AmountEdit(20)->text(), "50.5");

    // The same receipt again: the register cancels the open one and the receipt gets the same number.
    rec.Clear();
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines("`slip`, `sum`", "from `kkm_pay` order by `id`"), QStringList({"1|100.00", "1|50.50"}));
    EXPECT_EQ(Count("pay"), 2);
    // The first line was registered twice, once in the cancelled receipt. Sales of 15050 and not
    // 25050 show that the cancelled one does not count.
    EXPECT_EQ(hooks::State(ProgId()).Sales, 15050);
    EXPECT_EQ(LogBytes().count("\r\n"), 2);
}

TEST_P(KkmPaymentKind, ADatabaseFailureAtTheSecondPaymentRowPrintsNothing) {
    // The trigger refuses only service 20. The row for service 10 goes in first, so the failure
    // comes with part of the receipt already in the base.
    Sql({"create trigger `pay_refuse` before insert on `pay` for each row "
         "begin if new.`service`=20 then signal sqlstate '45000' set message_text='payment refused'; end if; end"});
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    if (!Test()) hooks::ClearCallLog(ProgId());
    Type(w, "100", "", "50.5");
    EXPECT_FALSE(w->BitBtnOkClick());
    // The message names the table and carries the server's own text, here the one the trigger
    // signals.
    EXPECT_EQ(rec.Texts(), QStringList({"Ошибка добавления записи в таблицу \"pay\". Ошибка payment refused"}));
    for (const char* table : {"kkm_pay", "pay", "jurop"}) EXPECT_EQ(Count(table), 0) << table;
    EXPECT_TRUE(LogBytes().isEmpty());
    EXPECT_TRUE(documents.shown.empty());
    if (!Test()) {
        // The rows are written before anything is printed, so a row the base refuses leaves no
        // opened receipt in the call log and no account line on the tape. With the order reversed,
        // a printed receipt could exist without its payment.
        EXPECT_FALSE(hooks::CallTexts(ProgId()).contains("OpenCheck -> 0"));
        EXPECT_EQ(hooks::Tape(ProgId()).filter("Лицевой счет").size(), 0);
    }
    EXPECT_EQ(w->AmountEdit(20)->text(), "50.5");

    Sql({"drop trigger `pay_refuse`"});
    rec.Clear();
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    // Both rows carry number 1: the refused attempt used up no receipt number.
    EXPECT_EQ(Lines("`slip`", "from `kkm_pay` order by `id`"), QStringList({"1", "1"}));
    EXPECT_EQ(Count("pay"), 2);
}

TEST_P(KkmPaymentKind, ARegisterThatDoesNotAnswerLeavesOnlyCancel) {
    if (Test()) GTEST_SKIP() << "the test mode always answers";
    // This must be set before the window opens, because the opening asks the register for its
    // state and decides there whether receipts are possible.
    hooks::SetNotResponding(ProgId(), true);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StateText(), "Ошибка: ККМ не отвечает на запросы программы");
    // Without an answer there is no shift to name in the title, so it stays at the plain caption.
    EXPECT_EQ(w->windowTitle(), "Разноска платежей");
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->PrintEnabled());
    EXPECT_TRUE(w->CancelEnabled());
    // Typing a code found does not enable the receipt.
    w->TypeAccountCode("13");
    EXPECT_FALSE(w->OkEnabled());
    // The handler is called directly, past the disabled button, and has to refuse on its own.
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(Count("kkm_pay"), 0);
}

// ---- lookups, refusals, places, many lines

TEST_F(KkmPaymentTest, AWindowWithoutADriverObjectCannotIssueReceipts) {
    UseKind(kKkmAtol);
    // The driver name is one that cannot be created, so no register object exists. The window
    // still opens and shows the same state as for a register that does not answer, and a message
    // tells the two cases apart.
    shell.SetSetting(kkmkeys::Driver, "No.Such.Driver");
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StateText(), "Ошибка: ККМ не отвечает на запросы программы");
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_TRUE(rec.Texts().contains("Не удалось создать объект общего драйвера ККМ!")) << rec.Texts().join('\n').toStdString();
}

TEST_F(KkmPaymentTest, TheReceiptButtonFollowsTheLookup) {
    UseKind(kKkmAtol);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->OkEnabled());
    // The lookup runs while typing, so an incomplete code is a normal state: it only turns the
    // button off. A message comes when the lookup is asked to report, as the call with true does
    // below.
    w->TypeAccountCode("999");
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_TRUE(rec.boxes.empty()) << "typing says nothing";
    w->FindAccount(true);
    EXPECT_EQ(rec.Texts(), QStringList{"\"999\" лицевой счет не найден!!!"});
    EXPECT_TRUE(w->SummaryText().isEmpty());
    // A code that is found turns the button on again, and the short "13" is resolved to the full
    // stored code.
    w->TypeAccountCode("13");
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_EQ(w->Model().AccountCode(), "0000000013");
}

// One window serves the whole table. Each case types the account, the date and the amounts anew,
// so nothing refused earlier leaks into the next case.
TEST_F(KkmPaymentTest, RefusalsKeepTheInputAndCallNoRegister) {
    UseKind(kKkmAtol);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        const char* account;
        const char* date;
        const char* a10;
        const char* a12;
        std::function<void()> before;
        QStringList messages;
    };
    // The cases sit close to the limits. 31.02 is no date at all, while 29.02.2024 is a real leap
    // day but lies before the working month of March. The large amount does not fit a
    // decimal(10,2) column, whose limit is 99999999.99. The negative amount is refused although
    // its account is valid.
    const Case cases[] = {
        {"negative", "00012", "05.03.2024", "-5", "0", {}, {"Сумма не может быть <0"}},
        {"penalty without penalty", "13", "05.03.2024", "0", "10", {}, {"На данном лицевом пени отсутствует"}},
        {"no date", "00012", "31.02.2024", "10", "0", {}, {"Неверная дата!!!"}},
        {"before the working month", "00012", "29.02.2024", "10", "0", {},
         {"Дата платежа не может быть раньше рабочего месяца!!!"}},
        {"no amounts", "00012", "05.03.2024", "0", "0", {}, {"Не введены суммы!!!"}},
        {"an amount past `pay`.`sum`", "00012", "05.03.2024", "99999999999", "0", {},
         {"Поле \"Оплата ЖКУ\" вмещает числа от -99999999.99 до 99999999.99"}},
        // A date after the working month asks first; Esc (No, the default) writes nothing.
        {"after the working month", "00012", "15.06.2030", "10", "0", {},
         {"Дата платежа 15.06.2030 позже рабочего месяца 03.2024. Записать платеж с этой датой?"}},
        {"no receipt number", "00012", "05.03.2024", "10", "0",
         // The shift check before the receipt reads the shift state and the day's two sums first.
         [] { hooks::FailNext(fiscal::kAtolProgId, "GetRegister", -3807, 3); },
         {"(-3807) Неверный номер регистра", "Ошибка при определении номера чека!!!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        w->TypeAccountCode(c.account);
        w->TypeDate(c.date);
        Type(w, c.a10, c.a12, "0");
        // The call log is cleared after the typing and the failure is armed last, so both concern
        // the press of the button alone.
        hooks::ClearCallLog(fiscal::kAtolProgId);
        if (c.before) c.before();
        EXPECT_FALSE(w->BitBtnOkClick());
        // The list is compared as a whole, so an extra message fails too. The case without a
        // receipt number expects two, the register's own error first and what it means for the
        // receipt second.
        EXPECT_EQ(rec.Texts(), c.messages);
        EXPECT_FALSE(CallLogHas("OpenCheck -> 0"));
        EXPECT_EQ(w->AmountEdit(10)->text(), c.a10);
        EXPECT_EQ(w->AmountEdit(12)->text(), c.a12);
        EXPECT_EQ(w->DateText(), c.date);
    }
    // One count after the loop is enough, as a row written by any of the cases would still be
    // there.
    for (const char* table : {"kkm_pay", "pay", "jurop"}) EXPECT_EQ(Count(table), 0) << table;

    // Above the penalty only a warning: the amount is paid.
    rec.Clear();
    w->TypeAccountCode("00012");
    w->TypeDate("05.03.2024");
    Type(w, "0", "20", "0");
    // Leaving the field returns true, so the amount stands although 20.00 is more than the 15.50
    // owed. The warning is shown once, and the receipt then records the full 20.00 and not the
    // penalty.
    EXPECT_TRUE(w->EditOneExit(w->AmountEdit(12)));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Warning);
    EXPECT_EQ(rec.boxes[0].text, "Введенная Вами сумма 20.00\rбольше, чем сумма пени = 15.50");
    rec.Clear();
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines("`service`, `sum`", "from `kkm_pay`"), QStringList{"12|20.00"});
}

// Three receipts go to three places: the default one, one chosen in the list and one fixed by the
// setting. The place has to be the same in both payment tables.
TEST_F(KkmPaymentTest, ThePlaceWrittenIsThePlaceShown) {
    UseKind(kKkmTest);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->PlaceShown());
    EXPECT_EQ(w->PlaceText(), "Касса 1") << "the first top-level place by id";
    Type(w, "10", "", "");
    ASSERT_TRUE(w->BitBtnOkClick());
    w->ChoosePlace("Аптека");
    Type(w, "20", "", "");
    ASSERT_TRUE(w->BitBtnOkClick());
    // The chosen place is read back from the settings after the window is closed and deleted, so
    // it survives the window.
    w->close();
    Settle();
    EXPECT_EQ(shell.Setting(kkmkeys::PayLastOrg).toInt(), 3);

    // A fixed place hides the list and is the place written.
    shell.SetSetting(kkmkeys::PayCash, 5);
    // The setting is changed while no window is open, and the new window takes it up when it
    // opens. Place 5 is then used although 3 was the last one chosen.
    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PlaceShown());
    Type(w, "30", "", "");
    ASSERT_TRUE(w->BitBtnOkClick());
    EXPECT_EQ(Lines("k.`slip`, k.`place`, p.`place`", "from `kkm_pay` k join `pay` p on p.`id_kkm`=k.`id` order by k.`id`"),
              QStringList({"1|1|1", "2|3|3", "3|5|5"}));
    EXPECT_TRUE(LogBytes().contains(codepage::ToCp1251("Сумма=30;Услуга=10;5;")));
}

TEST_F(KkmPaymentTest, ABackDatedReceiptOfTheTestModeRepeatsNoNumber) {
    UseKind(kKkmTest);
    // The highest number, 57, belongs to the older date, and the newest row has 41. Counting on
    // from the newest row would give 42 and later run into 57, so the next number has to be the
    // highest plus one, 58.
    Sql({"insert into `kkm_pay` (`date`, `slip`, `cod_o`) values ('2024-03-06 09:00:00', 41, '1'), "
         "('2024-03-04 09:00:00', 57, '1')"});
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w, "10", "", "");
    ASSERT_TRUE(w->BitBtnOkClick());
    EXPECT_EQ(Lines("`slip`", "from `kkm_pay` where `idowner`=5"), QStringList{"58"});
}

// The limit is tested from both sides with 51 added services: 51 lines are refused and 50 go
// through. The three services of the fixture have fields too, but they stay at zero and add no
// lines.
TEST_F(KkmPaymentTest, EveryServiceGetsAFieldAndAReceiptHoldsFiftyLinesAtMost) {
    UseKind(kKkmAtol);
    QString values;
    // Only the first group goes without a comma in front, so the text forms one insert of 51 rows.
    // %2 appears twice, as the id and inside the name.
    for (int id = 100; id < 151; ++id)
        values += QStringLiteral("%1(%2, 'Услуга %2', 1, 1, 1, 1)").arg(values.isEmpty() ? "" : ",").arg(id);
    Sql({"insert into `services` (`id`, `name`, `flag_all`, `flag_pay`, `flag_on`, `flag_kkm`) values " + values});
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->AmountEdit(150), nullptr);
    EXPECT_TRUE(w->AmountsScroll()) << "the fields scroll";
    for (int id = 100; id < 151; ++id) w->AmountEdit(id)->setText("1");
    hooks::ClearCallLog(fiscal::kAtolProgId);
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(rec.Texts(), QStringList{"В одном чеке не более 50 строк"});
    const QStringList calls = hooks::CallTexts(fiscal::kAtolProgId);
    // The count is checked before the register is asked for a receipt number, so a refused receipt
    // leaves no trace there.
    EXPECT_TRUE(calls.filter("GetRegister").isEmpty() && calls.filter("OpenCheck").isEmpty()) << "the register is not called";
    EXPECT_EQ(Count("kkm_pay"), 0);

    rec.Clear();
    // A zero takes the line out of the receipt, which brings it down to exactly 50.
    w->AmountEdit(150)->setText("0");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Count("kkm_pay"), 50);
    // The call log was not cleared again, so this also shows that the refused attempt registered
    // no line.
    EXPECT_EQ(hooks::CallTexts(fiscal::kAtolProgId).count("Registration -> 0"), 50);
}

TEST_F(KkmPaymentTest, ACommitThatFailsAfterThePrintNamesTheReceipt) {
    UseKind(kKkmTest);
    // The connection is lost while the receipt is being shown, after every row was written.
    struct LosingWindow : IKkmDocumentWindow {
        std::function<void()> lose;
        void ShowDocument(const QString&, std::unique_ptr<richdoc::Document>) override { lose(); }
    } losing;
    // The connection that writes the receipt is ended from the fixture's other connection. The
    // kill runs as the document is shown, so the rows are already written but not yet committed.
    losing.lose = [this] { db.Conn().Execute(QStringLiteral("kill %1").arg(dm.Conn().ThreadId())); };
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    // The window is replaced only for this receipt, after the payment window has opened.
    kkm.DocumentWindow = &losing;
    Type(w, "100", "", "50.5");
    // Asked whether to record the printed receipt now (after its message): not now, it is left for the administrator.
    rec.answers = {mrOk, mrNo};
    EXPECT_FALSE(w->BitBtnOkClick());
    // Three boxes: the message that the receipt is not recorded, the question whether to record it
    // now, and one more after the refusal to do so.
    ASSERT_EQ(rec.boxes.size(), 3u) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Чек № 1 (строк: 2, на сумму 150.50) напечатан, но не записан в базу данных: "))
        << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[1].text.startsWith("Чек № 1 (лицевой счет 12, сумма 150.50) напечатан, но не записан"))
        << rec.boxes[1].text.toStdString();
    for (const char* table : {"kkm_pay", "pay", "jurop"}) EXPECT_EQ(Count(table), 0) << table;
    // The log lines stay although the base rolled back, because the receipt was printed. After a
    // register failure, where nothing was sold, the log stays empty.
    EXPECT_EQ(LogBytes().count("\r\n"), 2) << "the day log keeps the printed lines";
    QFile kept(KkmUnrecordedReceiptsFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(codepage::FromCp1251(kept.readAll()).contains("Чек № 1 (лицевой счет 12, сумма 150.50)"));
    // The receipt has moved from the pending record to the administrator's list, so the next
    // opening of the window does not ask about it again.
    EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile()));
    // The printed amounts are not sold a second time.
    EXPECT_EQ(w->AmountEdit(10)->text(), "0.00");
    // The replacement is a local object, so the pointer must be put back before it goes out of
    // scope.
    kkm.DocumentWindow = &documents;
}

// A lock conflict at COMMIT, after the receipt was printed, as a cluster reports a certification failure: the body
// is not run again, so the register prints one receipt; the cashier is told its number, account and amount and
// records it at once, which writes its rows once.
TEST_P(KkmPaymentKind, AConflictAtCommitPrintsNothingTwiceAndTheReceiptIsRecordedOnce) {
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    if (!Test()) hooks::ClearCallLog(ProgId());
    Type(w, "100", "", "50.5");
    // The failure hits the commit and not a statement: the rows are written and the receipt is
    // printed when the error comes. 1213 is the server's deadlock error, which code often answers
    // by repeating the transaction; here a repeat would print a second receipt.
    dm.Conn().FailNextCommit(1213);
    rec.answers = {mrOk, mrYes};  // the message of the receipt not recorded, then: record it now
    EXPECT_FALSE(w->BitBtnOkClick());
    ASSERT_EQ(rec.boxes.size(), 3u) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Чек № 1 (строк: 2, на сумму 150.50) напечатан, но не записан"))
        << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[1].text.startsWith("Чек № 1 (лицевой счет 12, сумма 150.50) напечатан, но не записан"))
        << rec.boxes[1].text.toStdString();
    EXPECT_EQ(rec.boxes[2].text, "Чек № 1 (лицевой счет 12, сумма 150.50) записан.");
    if (Test()) {
        EXPECT_EQ(documents.shown.size(), 1u);
    } else {
        const bool atol = GetParam() == kKkmAtol;
        // The expected count depends on the maker: one opened receipt for Atol, but two sales for
        // Shtrih, one for each line. A second print would double either number.
        EXPECT_EQ(hooks::CallTexts(ProgId()).count(atol ? "OpenCheck -> 0" : "Sale -> 0"), atol ? 1 : 2);
        EXPECT_EQ(hooks::Tape(ProgId()).filter("Лицевой счет 12").size(), 1);
        EXPECT_EQ(hooks::State(ProgId()).Sales, 15050);
    }
    EXPECT_EQ(Lines("`slip`, `sum`, `n_sh`", "from `kkm_pay` order by `id`"), QStringList({"1|100.00|1", "1|50.50|1"}));
    EXPECT_EQ(Count("pay"), 2);
    EXPECT_EQ(Count("jurop"), 2);
    // Recording the receipt afterwards adds no log lines, since the two written with the print
    // already describe it.
    EXPECT_EQ(LogBytes().count("\r\n"), 2);
    EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile()));
    EXPECT_EQ(w->AmountEdit(10)->text(), "0.00");

    // The next receipt takes the next number; nothing is left to settle.
    rec.Clear();
    Type(w, "10", "", "");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines("`slip`", "from `kkm_pay` order by `id` desc limit 1"), QStringList{"2"});
    EXPECT_EQ(Count("kkm_pay"), 3);
}

// The program killed between the print and the commit (the register's state and tape already count the receipt):
// after the restart the window names the receipt, and recording it gives exactly one payment.
TEST_P(KkmPaymentKind, AProgramKilledBetweenPrintAndCommitNamesTheReceiptAfterTheRestart) {
    if (Test()) GTEST_SKIP() << "the test mode has no register to hold a printed receipt";
    const bool atol = GetParam() == kKkmAtol;
    // The parameters are read before the fork so that the child can connect by itself. Using the
    // parent's connection from two processes would mix their traffic on one socket.
    const auto p = db.Params();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The cashier's program: a connection of its own; killed as the register closes the receipt.
        TDMform dm2(shell);
        // The child leaves through _exit, which skips destructors and exit handlers; otherwise its
        // copies of the parent's objects would be torn down and could close the parent's
        // connections. The codes 2, 3 and 4 tell a failed connection, a missing account and a hook
        // that did not fire apart.
        if (!dm2.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port)) _exit(2);
        dm2.SetAuthor({.Name = QStringLiteral("Петрова"), .Id = 7});
        dm2.InitListNacService();
        dm2.ReplaceMonth(dm.MonthValue());  // the cashier works in the same month
        dm2.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Charged = "1,2,3,12,"}; });
        Tk_DMform kkm2(dm2);
        kkm2.SaveParms = {};
        hooks::Restart();
        // The kill comes right after the register closes the receipt: it is printed and counted,
        // but the program never reaches its commit.
        hooks::KillAfter(ProgId(), "CloseCheck");
        std::unique_ptr<IFiscalDriver> holder;
        IFiscalDriver* driver = GetDriver(kkm2, holder);
        // The model is used without a window but in the same order: prepare it, open it against
        // the driver, find the account, then issue the receipt.
        TKkmPaymentModel model(kkm2);
        model.Prepare();
        model.Open(driver);
        if (!model.FindAccount("12").Value()) _exit(3);
        model.Issue(driver, "12", "05.03.2024", {{10, Money(10000)}, {20, Money(5050)}}, Money(20000));
        _exit(4);  // not killed: the hook did not fire
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child has to die by SIGKILL. A normal exit means that the point of the kill was not
    // reached, and the code printed says how far it came.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
    // The record is there although the program had no chance to write anything after the print, so
    // it must have been stored before the receipt was closed.
    ASSERT_TRUE(QFile::exists(KkmPendingReceiptFile()));
    EXPECT_EQ(Count("kkm_pay"), 0) << "the killed program committed nothing";

    // The restart: the register reads its state and tape again, which agree on the printed receipt.
    hooks::Restart();
    EXPECT_EQ(hooks::State(ProgId()).LastReceipt, 1);
    EXPECT_EQ(hooks::State(ProgId()).Sales, 15050);
    // The tape is read from its file and not from the emulator's memory, because the print was
    // made in the other process.
    QFile tape(QDir(emulator.dir.path()).filePath(atol ? "emulator-atol-tape.txt" : "emulator-shtrih-tape.txt"));
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(tape.readAll()).count("Лицевой счет 12"), 1);

    // The answer is queued before the window opens, since the opening itself finds the pending
    // record and asks about it.
    rec.answers = {mrYes};
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_GE(rec.boxes.size(), 2u) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Чек № 1 (лицевой счет 12, сумма 150.50) напечатан, но не записан"))
        << rec.boxes[0].text.toStdString();
    EXPECT_EQ(rec.boxes[1].text, "Чек № 1 (лицевой счет 12, сумма 150.50) записан.");
    EXPECT_EQ(Lines("`slip`, `sum`, `service`, `sn_kkm`", "from `kkm_pay` order by `id`"),
              QStringList({"1|100.00|10|" + Serial(), "1|50.50|20|" + Serial()}));
    EXPECT_EQ(Count("pay"), 2);
    EXPECT_EQ(Count("jurop"), 2);
    EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile()));

    // Opened again: nothing to settle, and the next receipt takes the next number.
    rec.Clear();
    w->close();
    Settle();
    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    Type(w, "10", "", "");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines("`slip`", "from `kkm_pay` order by `id` desc limit 1"), QStringList{"2"});
    EXPECT_EQ(Count("kkm_pay"), 3);
}

// A receipt of 150.50 for account 12 printed, its commit failed: the record it leaves, as a JSON object.
QJsonObject PrintedWithoutRows(TKkmPaymentModel& model, IFiscalDriver* driver, sql::Connection& conn) {
    model.Prepare();
    model.Open(driver);
    EXPECT_TRUE(model.FindAccount("12").Value());
    conn.FailNextCommit(1213);
    EXPECT_EQ(model.Issue(driver, "12", "05.03.2024", {{10, Money(10000)}, {20, Money(5050)}}).Detail().Outcome, kkmpay::TOutcome::NotRecorded);
    QFile file(KkmPendingReceiptFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Replaces the pending record completely, so a shorter text leaves no rest of the former one. The
// bytes are written unchecked, which allows texts that are not JSON. The FR folder must exist
// already.
void WriteRecord(const QByteArray& bytes) {
    QFile file(KkmPendingReceiptFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A record is data anyone with the folder could write: settled only as the register reports its last receipt and
// the base knows the account. Each forged record is kept aside: the cashier is told the receipt, account, amount
// and why, the administrator's list and the day log say so (one line each, whatever the record's texts hold),
// the record is moved aside and nothing is written. The genuine record is then recorded under the cashier logged
// in now, not the author the file names.
TEST_P(KkmPaymentKind, AForgedRecordIsKeptAsideAndNothingIsWritten) {
    // The holder is kept for as long as the raw pointer is used, since it may own the driver
    // behind it.
    std::unique_ptr<IFiscalDriver> holder;
    IFiscalDriver* driver = GetDriver(kkm, holder);
    TKkmPaymentModel model(kkm);
    const QJsonObject genuine = PrintedWithoutRows(model, driver, dm.Conn());
    ASSERT_EQ(genuine.value("receipt").toInt(), 1);
    // JSON values are taken out as copies, so the changed first row has to be put back into the
    // array and the array into the object; without that the edit would be lost. The genuine record
    // stays untouched for the later steps.
    const auto edited = [&](const std::function<void(QJsonObject&, QJsonObject&)>& edit) {
        QJsonObject o = genuine;
        QJsonArray rows = o.value("rows").toArray();
        QJsonObject first = rows[0].toObject();
        edit(o, first);
        rows[0] = first;
        o.insert("rows", rows);
        return QJsonDocument(o).toJson();
    };
    struct Case {
        const char* what;
        QByteArray record;
        QString told;  // the start of the cashier's message
    };
    // Each record differs from the genuine one in the point its message names. With 777.77 in the
    // first row the total is 777.77 + 50.50 = 828.27, against the register's 150.50. The line
    // break in the account comes out as a space, so it cannot start a line of its own in the list
    // or the log.
    const Case cases[] = {
        {"other account", edited([](QJsonObject& o, QJsonObject&) { o.insert("account", "13"); }),
         "Запись о чеке: Чек № 1 (лицевой счет 13, сумма 150.50) не подтверждена ККМ: строки чека относятся к другому "
         "лицевому счету. Платеж не записан."},
        {"unknown account with a line break",
         edited([](QJsonObject& o, QJsonObject&) { o.insert("account", "1\nПродажа;Чек=1;"); }),
         "Запись о чеке: Чек № 1 (лицевой счет 1 Продажа;Чек=1;, сумма 150.50) не подтверждена ККМ: лицевой счет не "
         "найден. Платеж не записан."},
        {"other amount", edited([](QJsonObject&, QJsonObject& row) { row.insert("sum", 777.77); }),
         "Запись о чеке: Чек № 1 (лицевой счет 12, сумма 828.27) не подтверждена ККМ: итог чека в ККМ 150.50. Платеж "
         "не записан."},
        {"never printed",
         edited([](QJsonObject& o, QJsonObject& row) {
             o.insert("receipt", 9999);
             row.insert("slip", 9999);
         }),
         "Запись о чеке: Чек № 9999 (лицевой счет 12, сумма 150.50) не подтверждена ККМ: последний чек ККМ — № 1, чек "
         "№ 9999 она не печатала. Платеж не записан."},
        {"a kind that skips the register",
         edited([this](QJsonObject& o, QJsonObject&) { o.insert("kind", Test() ? int(kKkmAtol) : int(kKkmTest)); }),
         "Запись о чеке: Чек № 1 (лицевой счет 12, сумма 150.50) не подтверждена ККМ: запись сделана для ККМ другого "
         "типа. Платеж не записан."},
        {"not a record", "{\"receipt\": 1, \"rows\": [", "Запись о печатаемом чеке повреждена и не прочитана."},
    };
    int aside = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.Clear();
        WriteRecord(c.record);
        EXPECT_EQ(KkmSettlePendingReceipt(kkm, driver), KkmSettled::KeptAside);
        ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join('\n').toStdString();
        EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
        EXPECT_TRUE(rec.boxes[0].text.startsWith(c.told)) << rec.boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile()));
        // Records kept aside get a rising number behind the file name, so a later one does not
        // overwrite an earlier one. The content must be byte for byte what was found, also for the
        // text that is not JSON.
        QFile moved(KkmPendingReceiptFile() + "." + QString::number(++aside));
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << "the record is kept aside";
        EXPECT_EQ(moved.readAll(), c.record);
        for (const char* table : {"kkm_pay", "pay", "jurop"}) EXPECT_EQ(Count(table), 0) << table;
    }
    QFile list(KkmUnrecordedReceiptsFile());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll().count("\r\n"), 6) << "one line a record";
    // Five and not six: the broken record cannot be read as a receipt and its line does not carry
    // this text. The next check counts it together with the two lines of the print, 2 + 6 = 8.
    EXPECT_EQ(LogBytes().count(codepage::ToCp1251("Чек не записан;")), 5);
    EXPECT_EQ(LogBytes().count("\r\n"), 2 + 6) << "the printed lines and one line a record kept aside";

    // The genuine record naming another author: recorded under the cashier logged in now.
    QJsonObject record = genuine;
    QJsonArray rows = record.value("rows").toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        row.insert("author", 99);
        rows[i] = row;
    }
    record.insert("rows", rows);
    WriteRecord(QJsonDocument(record).toJson());
    rec.Clear();
    if (Test()) {
        // The test mode's receipt is known only to the run that showed it: after a restart it is kept aside.
        kkm.State.TestReceipt = KkmLastReceipt();
        EXPECT_EQ(KkmSettlePendingReceipt(kkm, driver), KkmSettled::KeptAside);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_TRUE(rec.boxes[0].text.contains("не подтверждена ККМ: тестовый режим не показывал чеков после запуска "
                                               "программы"))
            << rec.boxes[0].text.toStdString();
        EXPECT_EQ(Count("kkm_pay"), 0);
        return;
    }
    rec.answers = {mrYes};
    EXPECT_EQ(KkmSettlePendingReceipt(kkm, driver), KkmSettled::Recorded) << rec.Texts().join('\n').toStdString();
    // The author is 7, the one logged in, although each row of the record says 99.
    EXPECT_EQ(Lines("`idowner`, `author`, `sum`", "from `kkm_pay` order by `id`"),
              QStringList({"5|7|100.00", "5|7|50.50"}));
    EXPECT_EQ(Count("pay"), 2);

    // The same receipt again under another start time: the register's receipt is recorded already.
    record.insert("started", "2024-03-05 10:15:31");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        row.insert("date_ins", "2024-03-05 10:15:31");
        rows[i] = row;
    }
    record.insert("rows", rows);
    WriteRecord(QJsonDocument(record).toJson());
    rec.Clear();
    EXPECT_EQ(KkmSettlePendingReceipt(kkm, driver), KkmSettled::KeptAside);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("не подтверждена ККМ: чек ККМ с этим номером уже записан"))
        << rec.boxes[0].text.toStdString();
    EXPECT_EQ(Count("kkm_pay"), 2);
}

// A link in place of a cash-desk file, or of the FR folder, is refused with a message naming it, and what it names
// is left as it was: the record (no receipt is printed), the administrator's list, the day log, and the emulated
// register's state and tape (a warning; the register keeps its state in memory).
TEST_F(KkmPaymentTest, ALinkInPlaceOfACashDeskFileIsRefusedAndWhatItNamesStaysUnchanged) {
    UseKind(kKkmAtol);
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.filePath("outside.txt");
    const QString nowhere = outsideDir.filePath("nowhere.txt");
    const QString fr = DatabaseWorkFolder() + "/FR";
    const QString emu = emulator.dir.path();
    // A dangling link is a case of its own: opening it for writing would create the file it names,
    // while an existing target would be overwritten.
    struct Case {
        QString link;       // the name put as a link
        bool dangling;      // to a file that is not there
        bool forged;        // a forged record is settled (the administrator's list is written)
        QString told;       // the part of a message or warning that names the refusal
    };
    const QString refusal = "символическая ссылка или файл другого типа";
    const Case cases[] = {
        {fr + "/pending-receipt.json", false, false, refusal},
        {fr + "/pending-receipt.json", true, false, refusal},
        {fr + "/unrecorded-receipts.txt", true, true, refusal},
        {fr + "/unrecorded-receipts.txt", false, true, refusal},
        {fr + "/2024-03-05.txt", false, false, refusal},
        {fr, false, false, "На месте папки"},
        {emu + "/emulator-atol.json", false, false, refusal},
        {emu + "/emulator-atol-tape.txt", false, false, refusal},
    };
    // The list is static because a message handler is a plain function pointer, so the lambda
    // cannot capture a local variable.
    static QStringList warnings;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE((c.link + (c.dangling ? " (dangling)" : "")).toStdString());
        // Each case starts from an empty folder, a reset register and the untouched outside file,
        // so what is found at the end was done by that case.
        QDir(DatabaseWorkFolder()).removeRecursively();
        QDir().mkpath(fr);
        hooks::Reset(fiscal::kAtolProgId);
        hooks::Restart();
        QFile::remove(nowhere);
        {
            QFile f(outside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("outside\n");
        }
        // The name has to be free before a link can take it, and the folder needs another call
        // than a file. The link to the folder points to the outside directory itself, so files
        // written through it would appear there.
        if (c.link == fr)
            QDir(fr).removeRecursively();
        else
            QFile::remove(c.link);
        ASSERT_TRUE(QFile::link(c.dangling ? nowhere : (c.link == fr ? outsideDir.path() : outside), c.link));
        rec.Clear();
        warnings.clear();
        std::unique_ptr<IFiscalDriver> holder;
        IFiscalDriver* driver = GetDriver(kkm, holder);
        QString returned;
        if (c.forged) {
            // The record claims receipt 9999, which the reset register has not printed, so
            // settling keeps it aside and has to write the administrator's list, where the link is
            // waiting.
            WriteRecord("{\"receipt\": 9999, \"kind\": 0, \"account\": \"12\", \"names\": [\"x\"], "
                        "\"rows\": [{\"sum\": 1, \"slip\": 9999}]}");
            KkmSettlePendingReceipt(kkm, driver);
        } else {
            TKkmPaymentModel model(kkm);
            model.Prepare();
            model.Open(driver);
            ASSERT_TRUE(model.FindAccount("12").Value());
            returned = model.Issue(driver, "12", "05.03.2024", {{10, Money(1000)}}).Message();
        }
        // A refusal can arrive in three ways: a message box, the message returned by the model, or
        // a warning in the program's log. They are joined because the way depends on the file.
        const QString said = rec.Texts().join('\n') + '\n' + returned + '\n' + warnings.join('\n');
        EXPECT_TRUE(said.contains(refusal) || said.contains(c.told)) << said.toStdString();
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "outside\n");
        EXPECT_FALSE(QFile::exists(nowhere)) << "a dangling link makes no file";
        // Listing the directory catches new files beside the outside one, which matters most when
        // the whole FR folder is the link.
        EXPECT_EQ(QDir(outsideDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"outside.txt"});
        // Links in the emulator's folder are not covered by the cleaning at the start of the next
        // case, so each is removed here.
        QFile::remove(c.link);
    }
    // The former handler comes back at the end, so that later tests do not write their messages
    // into this list.
    qInstallMessageHandler(previous);
}

// A window opened before the Z-report, which another window takes: its next receipt goes into the new shift, with
// the new shift's start row.
TEST_P(KkmPaymentKind, APaymentAfterTheZInAWindowOpenedBeforeItGoesIntoTheNewShift) {
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w, "100", "", "");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    {
        // The end-of-day model works on the same kkm as the open window. The comparison of the
        // sums has to come out equal before the Z-report is run, and the queued answer confirms
        // the report.
        KkmEndDayModel endDay(kkm);
        ASSERT_EQ(endDay.Reconcile(), KkmEndDayModel::Outcome::Equal) << rec.Texts().join('\n').toStdString();
        rec.answers = {mrYes};
        ASSERT_TRUE(endDay.RunZReport().Ok()) << rec.Texts().join('\n').toStdString();
    }
    rec.Clear();
    Type(w, "40", "", "");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    // The receipt number runs on from 1 to 2 across the report, and the shift number changes with
    // it although the window was opened in shift 1.
    EXPECT_EQ(Lines("`slip`, `sum`, `n_sh`", "from `kkm_pay` order by `id`"),
              QStringList({"1|100.00|1", "2|40.00|2"}));
    // The end date tells the shifts apart: the first row has a real one, so the comparison gives
    // 1, while the shift just started gives 0.
    EXPECT_EQ(Lines("`n_sh`, `pc_DateEnd` > '2000-01-01'", "from `kkm_inkass` order by `id`"),
              QStringList({"1|1", "2|0"}));
    if (!Test()) {
        EXPECT_EQ(hooks::Tape(ProgId()).filter("СМЕНА 2").size(), 1);
    }
}

TEST_F(KkmPaymentTest, AnEarlierShiftStillOpenKeepsTheReceiptButtonOff) {
    UseKind(kKkmTest);
    // Dates count in days: the work day is set to 03.03 and the last closing to 01.03. The closing
    // lies before the work day, so that shift counts as still open on 05.03.
    shell.SetSetting(kkmkeys::DtWork, FixedNow() - 2);
    shell.SetSetting(kkmkeys::DtEnd, FixedNow() - 4);
    shell.SetSetting(kkmkeys::ShWork, 1);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rec.Texts(), QStringList{"Сегодня уже 05.03.2024. Необходимо закрыть смену за 03.03.2024"});
    EXPECT_TRUE(kkm.State.NeedCloseShift);
    EXPECT_FALSE(w->OkEnabled());
    // The account is found and shown, but no receipt is issued.
    EXPECT_EQ(w->Model().AccountId(), "5");
    Type(w, "10", "", "");
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(Count("kkm_pay"), 0);
}

// ---- the summary and the paper receipt

TEST_F(KkmPaymentTest, TheSummaryBriefAndDetailed) {
    UseKind(kKkmTest);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    // The text is asked from the model first, because the style of the debt is visible in the
    // markup and not in the plain text the window returns.
    const QString brief = w->Model().SummaryHtml(Money()).Value();
    // The debt as its absolute value in the debt style.
    EXPECT_TRUE(brief.contains("color:#ff0000; white-space:pre;\">120.50</span>")) << brief.toStdString();
    // The markup is turned into plain text before the search, so that tags between the words do
    // not break the match.
    QTextDocument doc;
    doc.setHtml(brief);
    for (const char* text : {"ФИО   Иванов Иван Иванович", "Адрес Ленина 3а-12б ( кол - 3 ,площадь общая - 54.3",
                             "Сальдо начальное", "Пеня на начало месяца 15.5"})
        EXPECT_TRUE(doc.toPlainText().contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(doc.toPlainText().contains("Итого"));
    Grab(w, "kkm_payment_summary_brief.png");

    // The button switches between the two forms and stores the choice in the settings at once, so
    // pressing it again at the end restores the brief form.
    w->BitBtnDetailsClick();
    EXPECT_EQ(shell.Setting(kkmkeys::PayInfo).toInt(), 1);
    const QString details = w->SummaryText();
    for (const char* text : {"Содержание жилья", "Отопление", "Итого", "100.50", "20.00", "120.50"})
        EXPECT_TRUE(details.contains(QString::fromUtf8(text))) << text << "\n" << details.toStdString();
    // Balances as debts: absolute and red.
    for (const char* signed_ : {"-100.50", "-20.00", "-120.50"}) EXPECT_FALSE(details.contains(signed_)) << signed_;
    EXPECT_TRUE(w->Model().SummaryHtml(Money()).Value().contains("color:#ff0000; white-space:pre;\">100.50</span>"));
    // The account has service 3, but no balance was entered for it.
    EXPECT_FALSE(details.contains("Холодная вода")) << "nothing to show: no row";
    Grab(w, "kkm_payment_summary_detailed.png");
    w->BitBtnDetailsClick();
    EXPECT_EQ(shell.Setting(kkmkeys::PayInfo).toInt(), 0);
}

TEST_F(KkmPaymentTest, ThePaperReceiptOfTheTypedAmounts) {
    UseKind(kKkmTest);
    Tkkm_EnterPlatForm* w = Open();
    ASSERT_NE(w, nullptr);
    Type(w, "1000", "", "50.5");
    ASSERT_TRUE(w->BitBtnPrintClick()) << rec.Texts().join('\n').toStdString();
    TPrintForm* print = nullptr;
    // The click only reports success, so the print window is found by its type among the top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TPrintForm*>(top)) print = p;
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->windowTitle(), "Квитанция на подпись");
    print->resize(900, 700);
    const QString path = Grab(print, "kkm_paper_receipt.png");
    EXPECT_TRUE(print->IsReadOnly());
    const QString plain = print->Doc().Text().toPlainText();
    for (const char* part : {"ООО Управдом", "0000000012", "Иванов Иван Иванович", "Ленина 3а-12б", "120.50 долг",
                             "ОПЛАТА ЖКУ", "ДОБРОВОЛЬНОЕ СТРАХОВАНИЕ", "1 050.50",
                             "Одна тысяча пятьдесят рублей 50 копеек", "05.03.2024 10:15:30", "Петрова"})
        EXPECT_TRUE(plain.contains(QString::fromUtf8(part))) << part << "\n" << plain.toStdString();
    // A field name still in the text would mean that the template's field was not replaced.
    for (const char* field : {"ДатаПлатежа", "ЛицСчет", "СписокУслуг", "ИмяКассира"})
        EXPECT_FALSE(plain.contains(QString::fromUtf8(field))) << field;
    EXPECT_EQ(Count("kkm_pay"), 0) << "the paper receipt records nothing";

    // Without its template: the message, no window.
    print->close();
    Settle();
    Sql({"delete from `template` where `alias`='kkm_kv'"});
    EXPECT_FALSE(w->BitBtnPrintClick());
    EXPECT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts().value(0).startsWith("Не найден шаблон \"kkm_kv\"")) << rec.Texts().join('\n').toStdString();
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TPrintForm*>(top), nullptr);
}

}  // namespace

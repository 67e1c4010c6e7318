// The receipts journal: the day's list with its texts, and refunds on both emulated registers and in the test mode
// — the rows, the tape and the log line of a refund, a payment of a closed month, a register or database failure
// in the middle, two desks refunding one payment, and the states that refuse a refund.
#include "platform/codepage.h"
#include "fiscal/kkm_journal_model.h"
#include "fiscal/kkm_receipt_record.h"
#include "kkm_shift_fixture.h"
#include "support/author.h"

#include <QFile>

namespace {

namespace hooks = fiscalemu::hooks;

// The statuses sit on both sides of each boundary: 49 is still blank and 50 is not, while 99 has a
// text of its own between 98 and 100, which share one.
TEST(KkmJournalTexts, StatusAndOperationTexts) {
    const std::pair<qint64, const char*> statuses[] = {{0, ""}, {49, ""}, {50, "Не оформлен"}, {98, "Не оформлен"},
                                                       {99, "Недооформлен"}, {100, "Не оформлен"}};
    for (const auto& [status, text] : statuses) EXPECT_EQ(KkmStatusText(status), QString::fromUtf8(text)) << status;
    EXPECT_EQ(KkmOperationText("1", 0), "Платеж");
    EXPECT_EQ(KkmOperationText("2", 0), "Оф.возврат");
    // The receipt number appears only in the text of code "3"; the blank and unknown codes below
    // give an empty text even though 41 is passed.
    EXPECT_EQ(KkmOperationText("3", 41), "Возврат, чек=41");
    EXPECT_EQ(KkmOperationText("", 41), "");
    EXPECT_EQ(KkmOperationText("4", 41), "");
}

// Runs each journal test once per register kind. The helpers read the tables through the test's
// own connection, so the assertions check what reached the server and not what the model holds.
class Journal : public ShiftDayTest, public ::testing::WithParamInterface<int> {
protected:
    // The kind is opened before the test body runs, so a body starts with StartShift and needs no
    // set-up of its own for the register.
    Journal() { Open(GetParam()); }
    std::unique_ptr<sql::Dataset> PayRow(qint64 id) {
        return Rows(QStringLiteral("select * from `kkm_pay` where `id`=%1").arg(id));
    }
    // A `pay` row is tied to its receipt row by `id_kkm`. The count is 0 once a refund has removed
    // the payment and stays 1 where the payment must be kept.
    qint64 PayRows(qint64 idKkm) { return Count(QStringLiteral("select count(*) from `pay` where `id_kkm`=%1").arg(idKkm)); }
    // Everything a refund may change.
    QString Snapshot() {
        // Cells are joined by commas and rows by semicolons, in `id` order, so two snapshots are
        // equal only if no row was added or removed and no listed column changed. A `cod_o` going
        // from 1 to 2 is enough to make them differ.
        QStringList parts;
        for (const char* q : {"select `id`, `cod_o`, `slip`, `slip_storno`, `sum` from `kkm_pay` order by `id`",
                              "select `id`, `id_kkm`, `sum` from `pay` order by `id`"}) {
            auto ds = Rows(q);
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList cells;
                for (int i = 0; i < ds->FieldCount(); ++i) cells << ds->AsString(i);
                parts << cells.join(',');
            }
        }
        return parts.join(';');
    }
    // A refund as the window makes it: its first step, then the refund itself as after the cashier's Yes.
    QString question;  // what the first step asked
    // FinishRefund is not part of this helper: a test that expects a settlement after the window's
    // message calls it itself, and can check the recorded boxes before and after.
    ModelResult<> Refund(KkmJournalModel& model) {
        const ModelResult<KkmJournalModel::TRefundQuestion> asked = model.PrepareRefund();
        // When the first step refuses or has already shown its message, the second is not run and
        // `question` keeps its earlier value. The caller gets the first step's status, so a test
        // cannot tell from the result alone which step stopped the refund.
        if (!asked.Ok()) return asked.Status();
        question = asked->Question;
        return model.Refund();
    }
    // The grid's texts of a row.
    QStringList RowTexts(KkmJournalModel& model, int row) {
        // Columns by index, as the tests use them: 0 receipt number, 1 status, 2 operation, 3
        // account, 4 name, 5 sum, 6 time, 7 kind of payment, 8 recipient.
        QStringList cells;
        for (int c = 0; c < model.Grid().columnCount(); ++c)
            cells << model.Grid().data(model.Grid().index(row, c)).toString();
        return cells;
    }
};

INSTANTIATE_TEST_SUITE_P(Registers, Journal, ::testing::Values(int(kKkmAtol), int(kKkmShtrih), int(kKkmTest)),
                         [](const auto& info) { return KindName(info.param); });

// The day's rows of every register and desk, ordered by receipt number, with the journal's texts; another day
// lists that day.
TEST_P(Journal, TheDayListShowsEveryDeskInReceiptOrder) {
    StartShift();
    const qint64 first = Pay(1234.5);
    now += tdt::EncodeTime(0, 5, 0);
    // The third argument is the row's status: 99 makes this payment read "Недооформлен" in the
    // list and be refused for a refund further down.
    Pay(10, 0, 99);
    // The inserted rows test the day's limits: 08:00:00 and 23:59:59 of 5 March belong to the
    // list, noon of the 4th and midnight of the 6th do not. With the two payments above that makes
    // four rows, and by receipt number they stand as 0, the first payment, the second payment,
    // 900.
    Sql({"insert into `kkm_pay` (`idowner`, `date`, `sum`, `service`, `org`, `cod_o`, `slip`, `slip_storno`, "
         "`sn_kkm`, `id_comp`, `status`, `fio`) values "
         "(5, '2024-03-05 08:00:00', 5, 3, 1, '3', 900, 41, 'other', 2, 0, 'Сидоров'), "
         "(5, '2024-03-05 23:59:59', 7, 3, 1, '2', 0, 0, 'other', 2, 60, 'Петров'), "
         "(5, '2024-03-04 12:00:00', 8, 3, 1, '1', 1, 0, 'other', 2, 0, 'Вчера'), "
         "(5, '2024-03-06 00:00:00', 9, 3, 1, '1', 1, 0, 'other', 2, 0, 'Завтра')"});
    KkmJournalModel model(kkm);
    model.Prepare();
    EXPECT_EQ(model.Caption(), "Список платежей за 05.03.2024 (компьютер №1) Смена открыта");
    EXPECT_EQ(model.StateText(), kkm.State.DeviceText);
    ASSERT_EQ(model.Grid().rowCount(), 4);
    // The receipt number is read back from the row because the register assigns it; a literal
    // would tie the test to one kind's numbering.
    const QString slip = QString::number(PayRow(first)->AsInteger("slip"));
    EXPECT_EQ(RowTexts(model, 0)[2], "Оф.возврат");
    EXPECT_EQ(RowTexts(model, 0)[1], "Не оформлен");
    EXPECT_EQ(RowTexts(model, 0)[6], "23:59:59");
    // An ordinary payment has a blank status text. The account 12 is padded to ten digits, and the
    // sum is shown without a trailing zero, 1234.5.
    EXPECT_EQ(RowTexts(model, 1),
              QStringList({slip, "", "Платеж", "0000000012", "Иванов И.И.", "1234.5", "10:15:30", "Отопление",
                           "Управляющая организация"}));
    EXPECT_EQ(RowTexts(model, 2)[1], "Недооформлен");
    EXPECT_EQ(RowTexts(model, 3)[2], "Возврат, чек=41");
    QStringList titles;
    for (int c = 0; c < model.Grid().columnCount(); ++c)
        titles << model.Grid().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"№ документа", "Статус", "Операция", "Лицевой счет", "ФИО", "Сумма", "Время",
                                   "Вид платежа", "Получатель"}));

    // The refund button follows the row: only a payment.
    model.SetCurrentRow(1);
    EXPECT_TRUE(model.RefundEnabled());
    // Row 0 is the 23:59:59 row with code "2", a payment already refunded, so the button goes off.
    model.SetCurrentRow(0);
    EXPECT_FALSE(model.RefundEnabled());
    model.SetCurrentRow(2);
    EXPECT_TRUE(model.RefundEnabled()) << "a payment with a status: refused by the handler with its message";
    rec.Clear();
    const ModelResult<> refused = Refund(model);
    EXPECT_TRUE(refused.Refused());
    EXPECT_EQ(refused.Message(), "ВОЗВРАТ оформляется на ПЛАТЕЖ пустым Статусом документа");
    EXPECT_TRUE(rec.boxes.empty()) << "the window shows the refusal";

    // Choosing a day replaces both the caption's date and the rows: of the six rows in the table
    // only the one of 4 March is left.
    model.ListDay(tdt::EncodeDate(2024, 3, 4));
    EXPECT_EQ(model.Caption(), "Список платежей за 04.03.2024 (компьютер №1) Смена открыта");
    ASSERT_EQ(model.Grid().rowCount(), 1);
    EXPECT_EQ(RowTexts(model, 0)[4], "Вчера");
}

// A refund: the question with the sum as money text, the refund receipt, the payment marked "2", the refund row,
// the payment's `pay` row gone, the log line; no journal row.
TEST_P(Journal, ARefundMarksThePaymentWritesItsRowAndPrintsTheRefundReceipt) {
    StartShift();
    const qint64 id = Pay(1234.5);
    const qint64 slip = PayRow(id)->AsInteger("slip");
    KkmJournalModel model(kkm);
    model.Prepare();
    ASSERT_TRUE(model.RefundEnabled());
    rec.Clear();
    // The tape already holds the sale's receipt, so its length is kept here and the refund's lines
    // are compared from this point on.
    const int tapeBefore = int(Tape().size());
    // Clearing the log ties the later search for CheckType=2 to calls made by the refund; an
    // earlier call could otherwise satisfy it.
    if (!Test()) hooks::ClearCallLog(ProgId());
    // Half an hour separates the two operations, so the refund's own time, 10:45:30, cannot be
    // confused with the payment's, 10:15:30, which the refund row keeps in `time_storno`.
    now += tdt::EncodeTime(0, 30, 0);  // 10:45:30
    ASSERT_TRUE(Refund(model).Ok()) << rec.Texts().join('\n').toStdString();

    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(question, QStringLiteral(" Вы  действительно хотите оформить ВОЗВРАТ ?\n\r (платеж № %1, сумма "
                                       "1  234 руб 50 коп ) ")
                            .arg(slip));

    auto paid = PayRow(id);
    EXPECT_EQ(paid->AsString("cod_o"), "2");
    EXPECT_EQ(PayRows(id), 0);
    auto refund = Rows("select *, cast(`date` as char) as `date_text`, cast(`sum` as char) as `sum_text` "
                       "from `kkm_pay` where `cod_o`='3'");
    ASSERT_EQ(refund->RecordCount(), 1);
    const qint64 refundSlip = refund->AsInteger("slip");
    // The refund is a receipt in its own right and takes the next number; the payment's number is
    // kept beside it in `slip_storno`.
    EXPECT_EQ(refundSlip, slip + 1);
    EXPECT_EQ(refund->AsString("idowner"), "5");
    EXPECT_EQ(refund->AsString("date_text"), "2024-03-05 10:45:30");
    EXPECT_EQ(refund->AsString("time_storno"), "10:15:30");
    EXPECT_EQ(refund->AsString("sum_text"), "1234.50");
    EXPECT_EQ(refund->AsString("service"), "3");
    EXPECT_EQ(refund->AsString("org"), "1");
    EXPECT_EQ(refund->AsString("place"), "0");
    EXPECT_EQ(refund->AsInteger("slip_storno"), slip);
    EXPECT_EQ(refund->AsString("sn_kkm"), kkm.State.Serial);
    EXPECT_EQ(refund->AsString("id_comp"), "1");
    EXPECT_EQ(refund->AsString("n_sh"), "1");
    EXPECT_EQ(refund->AsString("section"), "1");
    EXPECT_EQ(refund->AsString("scod_plat"), "3");
    EXPECT_EQ(refund->AsString("status"), "0");
    EXPECT_EQ(refund->AsString("fio"), "Иванов И.И.");
    EXPECT_EQ(refund->AsString("address"), "Ленина 5-12");
    EXPECT_EQ(refund->AsString("author"), "7");
    // The table may not exist in the scratch database. The first count looks it up in the schema,
    // and the short-circuit keeps the second query from running against a missing table.
    EXPECT_EQ(Count("select count(*) from information_schema.tables where table_schema=database() and "
                    "table_name='jurop'") == 0 ||
                  Count("select count(*) from `jurop`") == 0,
              true)
        << "a refund writes no journal row";

    // The whole log is compared, so this also proves that the payment left no line and the refund
    // exactly one. The text is expected in code page 1251 and ends with CR LF.
    EXPECT_EQ(DayLog(), codepage::ToCp1251(QStringLiteral("Возврат продажи;Чек=%1;Чек сторно=%2;ЛицСчет=12;"
                                                          "Дата=2024-03-05 10:45:30;Сумма=1234.5;Услуга=3;0;")
                                                   .arg(refundSlip)
                                                   .arg(slip)) +
                            "\r\n");

    // The refund receipt: a return on the register with the organisation's name at its head.
    if (Test()) {
        ASSERT_FALSE(documents.shown.empty());
        const QString doc = documents.LastText();
        EXPECT_TRUE(doc.contains("ВОЗВРАТ:")) << doc;
        EXPECT_TRUE(doc.contains("ООО Управдом")) << doc;
        EXPECT_TRUE(doc.contains(QStringLiteral("Документ № %1").arg(refundSlip))) << doc;
    } else {
        EXPECT_TRUE(hooks::CallTexts(ProgId()).contains("CheckType=2")) << hooks::CallTexts(ProgId()).join('\n').toStdString();
        // The return receipt as the register printed it, the organisation's name at its head.
        const QString serial = hooks::Settings(ProgId()).SerialNumber;
        // The receipt is number 2 of shift 1 because the sale was the first. The two registers
        // print the same content but differ in the spacing before the serial number, in padding on
        // the right, and in a dash line after the item on the Shtrih one.
        QStringList expected = {
            "СМЕНА 1                            ЧЕК 2",
            Atol() ? "05.03.2024 10:45       ЗН " + serial : "05.03.2024 10:45           ЗН " + serial,
            "            ВОЗВРАТ ПРОДАЖИ",
            "              ООО Управдом              "};
        if (Atol())
            expected << "            Лицевой счет 12" << "              Иванов И.И." << "              Ленина 5-12"
                     << "Отопление" << "1 X 1234.50                     =1234.50";
        else
            expected << "            Лицевой счет 12             " << "              Иванов И.И.               "
                     << "              Ленина 5-12               " << "Отопление"
                     << "1 X 1234.50                     =1234.50" << "                   -                    ";
        expected << "ИТОГ                            =1234.50" << "НАЛИЧНЫМИ                       =1234.50";
        // Comparing everything printed since the mark catches an extra line or a second receipt as
        // well as a wrong text.
        EXPECT_EQ(Tape().mid(tapeBefore), expected);
        // The register's counter is in kopecks: 1234.50 is 123450.
        EXPECT_EQ(hooks::State(ProgId()).Returns, 123450);
    }

    // The list was refreshed: the payment and its refund.
    ASSERT_EQ(model.Grid().rowCount(), 2);
    EXPECT_EQ(RowTexts(model, 0)[2], "Оф.возврат");
    EXPECT_EQ(RowTexts(model, 1)[2], QStringLiteral("Возврат, чек=%1").arg(slip));
    // The cursor is still on the payment, whose code is now "2", so the same payment cannot be
    // refunded again from this list.
    EXPECT_FALSE(model.RefundEnabled());
}

// After a refund the list is read again and the cursor stays on the refunded payment, not on the day's first row.
TEST_P(Journal, TheCursorStaysOnTheRefundedPayment) {
    StartShift();
    Pay(100);
    Pay(250);
    KkmJournalModel model(kkm);
    model.Prepare();
    ASSERT_EQ(model.Grid().rowCount(), 2);
    // The second payment is chosen because a cursor that fell back to row 0 after the refresh
    // would then be noticed. The refund gets the highest number and becomes row 2, so the refunded
    // payment remains at row 1.
    model.SetCurrentRow(1);
    ASSERT_TRUE(Refund(model).Ok()) << rec.Texts().join('\n').toStdString();
    ASSERT_EQ(model.Grid().rowCount(), 3);
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(RowTexts(model, 1)[2], "Оф.возврат");
    EXPECT_FALSE(model.RefundEnabled());
}

TEST_P(Journal, ARefundOfAClosedMonthsPaymentKeepsItsPayRow) {
    StartShift();
    // `last_insert_id()` links the `pay` row to the receipt row just inserted, so the two
    // statements must run on one connection, in this order and with no insert between them. The
    // clock stands at 5 March, which puts the payment in an earlier month.
    Sql({"insert into `kkm_pay` (`idowner`, `date`, `sum`, `service`, `org`, `cod_o`, `slip`, `sn_kkm`, `n_sh`, "
         "`id_comp`, `section`, `scod_plat`) values (5, '2024-02-29 17:00:00', 80, 3, 1, '1', 77, 'any', 1, 1, 1, 3)",
         "insert into `pay` (`idowner`, `date`, `sum`, `service`, `id_kkm`) values (5, '2024-02-29', 80, 3, "
         "last_insert_id())"});
    // The row inserted last has the highest `id`, so this is the February payment.
    const qint64 id = Count("select max(`id`) from `kkm_pay`");
    KkmJournalModel model(kkm);
    model.Prepare();
    EXPECT_EQ(model.Grid().rowCount(), 0);
    model.ListDay(tdt::EncodeDate(2024, 2, 29));
    ASSERT_EQ(model.Grid().rowCount(), 1);
    // No row is selected first: the test relies on ListDay leaving the cursor on the day's only
    // row.
    ASSERT_TRUE(Refund(model).Ok()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(PayRow(id)->AsString("cod_o"), "2");
    EXPECT_EQ(PayRows(id), 1) << "a closed month keeps its payment";
    // The refund row carries the date of the refund, 5 March, and not that of the payment.
    EXPECT_EQ(Count("select count(*) from `kkm_pay` where `cod_o`='3' and `date` like '2024-03-05%'"), 1);
    EXPECT_EQ(model.Day(), tdt::EncodeDate(2024, 2, 29)) << "the list stays on the chosen day";
    // The refund belongs to today's shift, whose sums still agree with the register.
    if (!Test()) EXPECT_EQ(hooks::State(ProgId()).Returns, 8000);
}

TEST_P(Journal, ARegisterFailureInTheRefundReceiptLeavesAllAsBefore) {
    if (Test()) GTEST_SKIP() << "the test mode prints no receipt";
    StartShift();
    const qint64 id = Pay(500);
    KkmJournalModel model(kkm);
    model.Prepare();
    const QString before = Snapshot();
    // The failure comes at the last step, when the receipt is already open on the register. This
    // is the case where a receipt could be left hanging, hence the check of ReceiptType below. The
    // two drivers report different codes for one and the same message.
    hooks::FailNext(ProgId(), "CloseCheck", Atol() ? -3801 : 79);
    rec.Clear();
    EXPECT_FALSE(Refund(model).Ok());
    // Called as the window would call it after a failure. With no receipt printed there is nothing
    // to record, and the register's error must still be the last message.
    model.FinishRefund();
    EXPECT_EQ(rec.Texts().last(), Atol() ? "(-3801) Неверный пароль" : "(79) Неверный пароль");
    EXPECT_EQ(hooks::State(ProgId()).ReceiptType, -1) << "the refused receipt is cancelled at once";
    EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile())) << "the register printed nothing: nothing to settle";
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(PayRow(id)->AsString("cod_o"), "1");
    EXPECT_TRUE(DayLog().isEmpty());
    // Lines left behind from the failed refund would otherwise be sold with the next receipt.
    EXPECT_EQ(kkm.State.SaleLineCount, 0);
    EXPECT_EQ(hooks::State(ProgId()).Returns, 0);
}

TEST_P(Journal, ADatabaseFailureBeforeThePrintRollsTheMarkBack) {
    StartShift();
    const qint64 id = Pay(500);
    KkmJournalModel model(kkm);
    model.Prepare();
    const QString before = Snapshot();
    const int tapeBefore = int(Tape().size());
    // The trigger is created after the payment, since it rejects any insert into `kkm_pay`, the
    // payment's own row included. Updates still pass, so marking the payment can succeed before
    // the refund row fails.
    Sql({"create trigger `no_refund` before insert on `kkm_pay` for each row "
         "signal sqlstate '45000' set message_text = 'no refunds today'"});
    rec.Clear();
    const ModelResult<> refused = Refund(model);
    EXPECT_TRUE(refused.Refused());
    EXPECT_TRUE(refused.Message().startsWith("ErrAddTableEntries \"kkm_pay\".")) << refused.Message().toStdString();
    EXPECT_TRUE(refused.Message().contains("no refunds today")) << refused.Message().toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << "the window shows the refusal once";
    model.FinishRefund();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(PayRow(id)->AsString("cod_o"), "1") << "the mark is rolled back with the refund row";
    EXPECT_EQ(Tape().size(), tapeBefore) << "nothing printed";
    // In the test mode the sale may already have shown a document, so the last one is checked for
    // the refund heading instead of requiring that none exists.
    EXPECT_TRUE(documents.shown.empty() || !documents.LastText().contains("ВОЗВРАТ"));
}

// A lock conflict at COMMIT after the refund receipt was printed: not run again (one refund receipt), named to the
// cashier, and recorded once at the cashier's word.
TEST_P(Journal, AConflictAtCommitPrintsOneRefundAndRecordsItOnce) {
    StartShift();
    const qint64 id = Pay(500);
    KkmJournalModel model(kkm);
    model.Prepare();
    const int tapeBefore = int(Tape().size());
    rec.Clear();
    // Set after the payment is stored, so that the failure strikes the refund's commit and not the
    // payment's.
    dm.Conn().FailNextCommit(1205);
    // The answer waits for the question FinishRefund asks; Refund itself shows no box, as the
    // empty list below confirms.
    rec.answers = {mrYes};  // after the refund's message, record it now
    const ModelResult<> unwritten = Refund(model);
    EXPECT_TRUE(unwritten.Refused());
    EXPECT_TRUE(unwritten.Message().startsWith("Чек возврата № ")) << unwritten.Message().toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << "the settlement follows the window's message";
    model.FinishRefund();
    const QStringList texts = rec.Texts();
    // Two boxes are expected, in this order: the question about the printed but unrecorded
    // receipt, then the confirmation that it was recorded.
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].contains("(лицевой счет 12, сумма 500.00) напечатан, но не записан")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].endsWith(" записан.")) << texts[1].toStdString();
    EXPECT_EQ(PayRow(id)->AsString("cod_o"), "2");
    EXPECT_EQ(PayRows(id), 0);
    EXPECT_EQ(Count("select count(*) from `kkm_pay` where `cod_o`='3'"), 1);
    // One log line means the failed attempt and the later recording did not both write theirs.
    EXPECT_EQ(DayLog().count("\r\n"), 1);
    if (!Test()) {
        EXPECT_EQ(Tape().mid(tapeBefore).filter("ВОЗВРАТ ПРОДАЖИ").size(), 1);
        // 500.00 returned once is 50000 kopecks; a second print would make it 100000.
        EXPECT_EQ(hooks::State(ProgId()).Returns, 50000);
    }
    EXPECT_FALSE(QFile::exists(KkmPendingReceiptFile()));
}

// Two desks list the same payment; the first refunds it, the second finds it refunded and prints nothing.
TEST_P(Journal, TwoDesksRefundingOnePaymentRefundItOnce) {
    StartShift();
    const qint64 id = Pay(200);
    // The second desk has its own connection, author and register state, but shares the settings,
    // the emulated register and the document recorder with the first, so anything it printed would
    // show in the same places.
    TDMform dm2(shell);
    const auto p = db.Params();
    ASSERT_TRUE(dm2.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    SetAuthorId(dm2, 8);
    Tk_DMform kkm2(dm2);
    kkm2.DocumentWindow = &documents;
    InitKkmSettings(kkm2);

    KkmJournalModel first(kkm);
    KkmJournalModel second(kkm2);
    // Both lists are read before either refund. The second one is therefore out of date when it is
    // used, with its button still enabled for a payment the first desk has refunded.
    first.Prepare();
    second.Prepare();
    ASSERT_TRUE(second.RefundEnabled());
    rec.Clear();
    rec.answers = {mrOk, mrYes};
    ASSERT_TRUE(Refund(first).Ok()) << rec.Texts().join('\n').toStdString();
    // Both marks are taken after the first refund, so anything beyond them comes from the second
    // desk. The tape covers the registers and the document count covers the test mode.
    const int tapeBefore = int(Tape().size());
    const size_t documentsBefore = documents.shown.size();
    rec.Clear();
    const ModelResult<> refunded = Refund(second);
    EXPECT_EQ(refunded.Message(), "ВОЗВРАТ оформляется на ПЛАТЕЖ пустым Статусом документа");
    second.FinishRefund();
    EXPECT_EQ(Tape().size(), tapeBefore);
    EXPECT_EQ(documents.shown.size(), documentsBefore);
    EXPECT_EQ(Count("select count(*) from `kkm_pay` where `cod_o`='3'"), 1);
    EXPECT_EQ(PayRow(id)->AsString("cod_o"), "2");
    // The second desk's list was read again and shows the refund.
    EXPECT_FALSE(second.RefundEnabled());
}

TEST_P(Journal, NoRefundWhileTheRegisterDoesNotAnswer) {
    if (Test()) GTEST_SKIP() << "the test mode always answers";
    StartShift();
    Pay(200);
    hooks::SetNotResponding(ProgId(), true);
    KkmJournalModel model(kkm);
    model.Prepare();
    EXPECT_EQ(model.StateText(), "Ошибка: ККМ не отвечает на запросы программы");
    // The list comes from the database, so it is filled even when the register is silent; only the
    // refund is withheld.
    EXPECT_EQ(model.Grid().rowCount(), 1);
    EXPECT_FALSE(model.RefundEnabled());
    // Answering when the window opened, silent at the refund.
    hooks::SetNotResponding(ProgId(), false);
    KkmJournalModel later(kkm);
    later.Prepare();
    ASSERT_TRUE(later.RefundEnabled());
    hooks::SetNotResponding(ProgId(), true);
    const QString before = Snapshot();
    rec.Clear();
    // Shown, not Refused: the message has already been put before the cashier, so the window must
    // not show one again.
    EXPECT_TRUE(Refund(later).Shown());
    EXPECT_EQ(later.StateText(), "Ошибка: ККМ не отвечает на запросы программы");
    EXPECT_FALSE(later.RefundEnabled());
    EXPECT_EQ(Snapshot(), before);
}

// A shift of an earlier day still open (the test mode's settings say so): no refund until it is closed.
TEST_F(ShiftDayTest, NoRefundWhileAShiftOfAnEarlierDayIsOpen) {
    Open(kKkmTest);
    // The working day, the 4th, is later than the last closed day, the 3rd, which leaves the shift
    // of the 4th open while the computer's clock says the 5th.
    shell.SetSetting(kkmkeys::DtWork, tdt::EncodeDate(2024, 3, 4));
    shell.SetSetting(kkmkeys::DtEnd, tdt::EncodeDate(2024, 3, 3));
    shell.SetSetting(kkmkeys::ShWork, 1);
    // Must follow the three settings above: it is this call that takes them into the register
    // layer.
    InitKkmSettings(kkm);
    // StartShift is not called here, because the shift is meant to belong to the day before, so
    // the serial and shift number are filled in by hand before the payment is written.
    kkm.State.Serial = QStringLiteral("999999");
    kkm.State.ShiftNumber = 1;
    const qint64 id = Pay(90, tdt::EncodeDate(2024, 3, 4) + tdt::EncodeTime(12, 0, 0));
    KkmJournalModel model(kkm);
    model.Prepare();
    EXPECT_TRUE(kkm.State.NeedCloseShift);
    // The journal opens on the day of the unclosed shift and not on the computer's date, which is
    // why the payment of the 4th is listed.
    EXPECT_EQ(model.Day(), tdt::EncodeDate(2024, 3, 4));
    ASSERT_EQ(model.Grid().rowCount(), 1);
    EXPECT_FALSE(model.RefundEnabled());
    rec.Clear();
    EXPECT_TRUE(model.PrepareRefund().Shown());
    EXPECT_EQ(rec.Texts(), QStringList({"Сегодня уже 05.03.2024. Необходимо закрыть смену за 04.03.2024"}))
        << "the check says why; no question is asked";
    // The payment keeps code "1", so it can still be refunded after the shift has been closed.
    EXPECT_EQ(Rows(QStringLiteral("select `cod_o` from `kkm_pay` where `id`=%1").arg(id))->AsString(0), "1");
}

}  // namespace

// The fiscal records: the `kkm_pay` rows of a payment and a refund, the start row of a shift, the receipt number
// and serial of the test mode, the settings copied into the state, and the day file of the fiscal log.
#include "common/captions.h"
#include "common/files_helpers.h"
#include "fiscal_fixture.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>

namespace {

// Each call returns a fresh row by value, so a test can change one field without affecting the
// others. The refund-only fields stay at what KkmPayRow gives them.
KkmPayRow PaymentRow() {
    KkmPayRow r;
    r.IdOwner = "15";
    r.Date = "2024-03-05 10:15:30";
    // Money counts hundredths: 5050 is 50.50, and the SQL text and log lines below print it as
    // 50.5, without the trailing zero.
    r.Sum = Money(5050);
    r.Service = 3;
    r.Org = 1;
    r.Place = 2;
    r.Slip = 41;
    r.Serial = "00106100000001";
    r.IdComp = 4;
    r.DocType = 0;
    r.NSh = 1;
    r.Section = 1;
    r.ScodPlat = 3;
    r.Status = 0;
    r.Fio = "Иванов Иван Иванович";
    r.Address = "Ленина 5-12";
    r.DateIns = "2024-03-05 10:15:31";
    r.Author = 7;
    return r;
}

// Starts from the payment, so the two rows differ only in what is overridden here. SlipStorno
// repeats the payment's Slip 41 and TimeStorno the time part of its Date, while Slip and Date are
// the refund's own.
KkmPayRow RefundRow() {
    KkmPayRow r = PaymentRow();
    r.Refund = true;
    r.Date = "2024-03-06 09:00:00";
    r.TimeStorno = "10:15:30";
    r.Slip = 45;
    r.SlipStorno = 41;
    r.Place = 2;  // a refund writes no place
    return r;
}

TEST(KkmRecords, PaymentAndRefundRowsNameTheirColumnsInOrder) {
    // Text and date fields must appear as named placeholders and numbers as literals. The columns
    // and the VALUES list are matched by position, 20 of each here, so adding or moving a column
    // means changing both. No row field holds the '1' for `cod_o`; it turns to '3' when Refund is
    // set, while `v_o` stays '1' in both forms.
    EXPECT_EQ(KkmPayInsertLines(PaymentRow()),
              QStringList({"insert into `kkm_pay` (",
                           "`idowner`, `date`, `sum`, `service`, `org`, `place`,",
                           "`cod_o`, `slip`, `sn_kkm`, `id_comp`, `v_o`, `doctype`,",
                           "`n_sh`, `section`, `scod_plat`, `status`,",
                           "`fio`, `address`, ",
                           "`date_ins`, `author`) ",
                           " VALUES (",
                           ":idowner,:date,50.5,3,1,2,'1',41,:sn_kkm,4,'1',0,1,1,3,0,:fio,:addres,:date_ins,7",
                           " )"}));
    // The refund form has 21 columns: it adds `time_storno` and `slip_storno`, drops `place`, and
    // binds the status that the payment form writes as a literal.
    EXPECT_EQ(KkmPayInsertLines(RefundRow()),
              QStringList({"INSERT into `kkm_pay` (",
                           "`idowner`, `date`, `time_storno`, `sum`, `service`, `org`,",
                           "`cod_o`, `slip`, `slip_storno`, `sn_kkm`, `id_comp`, `v_o`, `doctype`,",
                           "`n_sh`, `section`, `scod_plat`, `status`,",
                           "`fio`, `address`, ",
                           "`date_ins`, `author`) ",
                           " VALUES (",
                           ":idowner,:date,:time_storno,50.5,3,1,'3',45,41,:sn_kkm,4,'1',0,1,1,3,:status,:fio,"
                           ":addres,:date_ins,7",
                           " )"}));
    // The keys must match the placeholders letter for letter: the parameter is "addres" although
    // the column is `address`. Comparing the whole map also proves that a payment carries no
    // "time_storno" or "status", which its statement has no placeholder for.
    EXPECT_EQ(KkmPayParams(PaymentRow()),
              QVariantMap({{"sn_kkm", "00106100000001"}, {"fio", "Иванов Иван Иванович"}, {"addres", "Ленина 5-12"},
                           {"idowner", "15"}, {"date", "2024-03-05 10:15:30"}, {"date_ins", "2024-03-05 10:15:31"}}));
    // Only the two values that a refund binds in addition to a payment's are checked here.
    const QVariantMap refund = KkmPayParams(RefundRow());
    EXPECT_EQ(refund.value("time_storno").toString(), "10:15:30");
    EXPECT_EQ(refund.value("status").toString(), "0");
}

TEST(KkmRecords, StartRowOfAShiftAndTheLogLines) {
    KkmInkassStart r;
    r.FilialNumber = 2;
    r.IdComputer = 3;
    r.Date = "2024-03-05";
    r.NSh = 1;
    r.Serial = "x";
    r.KkmDateStart = "2024-03-05 10:14:00";
    r.PcDateStart = "2024-03-05 10:15:30";
    r.DateIns = "2024-03-05 10:15:30";
    r.Author = 7;
    // With "start" the row names the two opening times, one from the register's clock and one from
    // the PC's. They differ by 90 seconds here, so swapping them would show.
    EXPECT_EQ(KkmInkassInsertLines(r, "start"),
              QStringList({"INSERT into `kkm_inkass` (", "`FilialNumber`, `IdComputer`, `date`, `n_sh`, `sn_kkm`,",
                           "`kkm_DateStart`,`pc_DateStart`,", "`date_ins`, `author`) ", " VALUES (",
                           "2,3,:date,1,:sn_kkm,:kkm_datestart,:pc_datestart,:date_ins,7", " )"}));
    EXPECT_EQ(KkmInkassParams(r), QVariantMap({{"sn_kkm", "x"}, {"date", "2024-03-05"},
                                               {"kkm_datestart", "2024-03-05 10:14:00"},
                                               {"pc_datestart", "2024-03-05 10:15:30"}, {"date_ins", "2024-03-05 10:15:30"}}));
    // The account is text, so "00012" keeps its leading zeros. The last argument closes the line
    // as a field without a label.
    EXPECT_EQ(KkmLogSaleLine(41, "00012", "2024-03-05 10:15:30", Money(5050), 3, 2),
              QStringLiteral("Продажа;Чек=41;ЛицСчет=00012;Дата=2024-03-05 10:15:30;Сумма=50.5;Услуга=3;2;"));
    // The refund line takes no such last argument and ends in a fixed 0, which keeps the field
    // count after the service the same as in a sale. The amount 123450 prints as 1234.5.
    EXPECT_EQ(KkmLogRefundLine(45, 41, "12", "2024-03-06 09:00:00", Money(123450), 3),
              QStringLiteral("Возврат продажи;Чек=45;Чек сторно=41;ЛицСчет=12;Дата=2024-03-06 09:00:00;Сумма=1234.5;"
                             "Услуга=3;0;"));
}

using KkmRecordsDb = FiscalDbTest;

TEST_F(KkmRecordsDb, PaymentAndRefundRowsAreWrittenWithTheirOwnColumns) {
    KkmPayRow pay = PaymentRow();
    pay.Serial = "SN'1";  // bound, so a quote in a serial stays a character
    const qint64 payId = kkm.InsertKkmPay(pay);
    KkmPayRow refund = RefundRow();
    const qint64 refundId = kkm.InsertKkmPay(refund);
    ASSERT_GT(payId, 0);
    ASSERT_GT(refundId, payId);
    // The refund's id was just checked to be the larger, so ordering by `id` puts the payment
    // first and the refund after Next().
    auto ds = Rows("select * from `kkm_pay` order by `id`");
    ASSERT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->AsString("sn_kkm"), QStringLiteral("SN'1"));
    EXPECT_EQ(ds->AsString("cod_o"), QStringLiteral("1"));
    EXPECT_EQ(ds->AsInteger("place"), 2);
    // The payment statement does not name `time_storno` or `slip_storno`, so these values come
    // from the table's side and not from the row.
    EXPECT_EQ(ds->AsString("time_storno"), QStringLiteral("00:00:00"));
    EXPECT_EQ(ds->AsInteger("slip_storno"), 0);
    EXPECT_EQ(ds->AsString("fio"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_DOUBLE_EQ(ds->AsFloat("sum"), 50.5);
    ds->Next();
    EXPECT_EQ(ds->AsString("cod_o"), QStringLiteral("3"));
    // RefundRow sets Place to 2, so reading 0 proves that the value was left out of the statement.
    EXPECT_EQ(ds->AsInteger("place"), 0);
    EXPECT_EQ(ds->AsString("time_storno"), QStringLiteral("10:15:30"));
    EXPECT_EQ(ds->AsInteger("slip_storno"), 41);
    EXPECT_EQ(ds->AsString("address"), QStringLiteral("Ленина 5-12"));
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(KkmRecordsDb, AFailedInsertIsReportedAndGivesNoId) {
    // With the tables renamed, both inserts fail in the database itself, which exercises the error
    // path without a fake connection.
    Sql({"rename table `kkm_pay` to `kkm_pay_away`", "rename table `kkm_inkass` to `kkm_inkass_away`"});
    LoadCaptions();
    // A failed insert returns 0, which cannot be mistaken for a real id, and shows one message
    // box. The boxes are therefore checked in call order: `kkm_pay` first, `kkm_inkass` second.
    EXPECT_EQ(kkm.InsertKkmPay(PaymentRow()), 0);
    EXPECT_EQ(kkm.InsertInkass("start"), 0);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("ErrAddTableEntries \"kkm_pay\".Error ")) << rec.boxes[0].text;
    EXPECT_TRUE(rec.boxes[1].text.startsWith("ErrAddTableEntries \"kkm_inkass\".Error")) << rec.boxes[1].text;
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Error);
    ClearCaptions();
}

TEST_F(KkmRecordsDb, StartRowCarriesTheShiftAndBothClocks) {
    // An older row is already in the table, so the test has to find the new one by the id that
    // InsertInkass returns.
    Sql({"insert into `kkm_inkass` (`date`, `sn_kkm`) values ('2020-01-01', 'old')"});
    KkmState& s = kkm.State;
    s.FilialNumber = 2;
    s.ComputerId = 3;
    s.ShiftDate = tdt::EncodeDate(2024, 3, 5);
    s.ShiftNumber = 1;
    s.Serial = "0000000002";
    // The register's date and time arrive as two texts and are joined into one value: "05.03.2024"
    // and "10:14:00" become 2024-03-05 10:14:00 in `kkm_DateStart`.
    s.ClockDateText = "05.03.2024";
    s.ClockTimeText = "10:14:00";
    const int id = kkm.InsertInkass("start");
    ASSERT_GT(id, 0);
    auto ds = Rows(QStringLiteral("select * from `kkm_inkass` where `id`=%1").arg(id));
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsInteger("FilialNumber"), 2);
    EXPECT_EQ(ds->AsInteger("IdComputer"), 3);
    EXPECT_EQ(tdt::ToSqlDate(ds->AsDateTime("date")), "2024-03-05");
    EXPECT_EQ(ds->AsInteger("n_sh"), 1);
    EXPECT_EQ(ds->AsString("sn_kkm"), "0000000002");
    EXPECT_EQ(tdt::ToSqlDateTime(ds->AsDateTime("kkm_DateStart")), "2024-03-05 10:14:00");
    EXPECT_EQ(tdt::ToSqlDateTime(ds->AsDateTime("pc_DateStart")), "2024-03-05 10:15:30");
    EXPECT_EQ(ds->AsInteger("author"), 7);
    // Starts as true so that the check for false below proves FindShiftRow wrote to it.
    bool closed = true;
    EXPECT_EQ(kkm.FindShiftRow("2024-03-05", 1, 2, 3, "0000000002", &closed), id);
    EXPECT_FALSE(closed);
    // The serial is part of the search: the same date, shift, branch and computer with another
    // serial finds nothing and gives 0.
    EXPECT_EQ(kkm.FindShiftRow("2024-03-05", 1, 2, 3, "other", &closed), 0);
}

TEST_F(KkmRecordsDb, TestModeReceiptNumberFollowsTheLargestAndTheSerialTheNewestShift) {
    // With both tables empty the numbering starts at 1 and the serial falls back to 999999.
    EXPECT_EQ(kkm.GetLastSlip(), 1);
    QString serial;
    kkm.GetLastSN(serial);
    EXPECT_EQ(serial, QStringLiteral("999999"));
    // In both inserts the newer date does not go with the other likely choice: receipt 41 is later
    // but smaller than 99, and 'OLD' is inserted after 'NEW'. Picking the receipt by date or the
    // serial by insertion order would fail.
    Sql({"insert into `kkm_pay` (`date`, `slip`) values ('2024-03-04 12:00:00', 99), ('2024-03-05 09:00:00', 41)",
         "insert into `kkm_inkass` (`date`, `sn_kkm`) values ('2024-03-05', 'NEW'), ('2024-03-01', 'OLD')"});
    // The receipt 99 was paid with an earlier date: the next number still follows it.
    EXPECT_EQ(kkm.GetLastSlip(), 100);
    kkm.GetLastSN(serial);
    EXPECT_EQ(serial, QStringLiteral("NEW"));
}

TEST_F(KkmRecordsDb, SettingsAreCopiedIntoTheStateWithTheirDefaults) {
    InitKkmSettings(kkm);
    EXPECT_TRUE(kkm.State.Loaded);
    EXPECT_EQ(kkm.State.FilialNumber, 1);
    EXPECT_EQ(kkm.State.ComputerId, 1);
    EXPECT_EQ(kkm.State.CashierName, QStringLiteral("Петрова"));
    EXPECT_EQ(kkm.State.ShiftDate, tdt::EncodeDate(2024, 2, 5)) << "a month before today";
    EXPECT_EQ(kkm.State.ShiftNumber, 0);
    EXPECT_TRUE(kkm.SettingFlag(kkmkeys::WriteOperClient));
    EXPECT_EQ(kkm.SettingInt(kkmkeys::AdminPassword), fiscal::kDefaultAdminPassword);
    EXPECT_EQ(kkm.SettingInt(kkmkeys::CountOrg), 1);

    // Settings may be stored as text or as numbers: "4" and 9 both arrive as integers. State is a
    // copy, so InitKkmSettings has to run again before the new values show there.
    shell.SetSetting(kkmkeys::FilialNumber, "4");
    shell.SetSetting(kkmkeys::ComputerId, 9);
    shell.SetSetting(kkmkeys::DtWork, "01.03.2024");
    shell.SetSetting(kkmkeys::ShWork, 2);
    shell.SetSetting(kkmkeys::WriteOperClient, "n");
    InitKkmSettings(kkm);
    EXPECT_EQ(kkm.State.FilialNumber, 4);
    EXPECT_EQ(kkm.State.ComputerId, 9);
    EXPECT_EQ(kkm.State.ShiftDate, tdt::EncodeDate(2024, 3, 1));
    EXPECT_EQ(kkm.State.ShiftNumber, 2);
    EXPECT_FALSE(kkm.SettingFlag(kkmkeys::WriteOperClient));
    // SettingDate sees the change without another InitKkmSettings, and accepts a QDate as well as
    // the dd.mm.yyyy text used above.
    shell.SetSetting(kkmkeys::DtWork, QDate(2024, 2, 29));
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtWork), tdt::EncodeDate(2024, 2, 29));
    shell.SetSetting(kkmkeys::DtWork, "no date");
    EXPECT_EQ(kkm.SettingDate(kkmkeys::DtWork), tdt::EncodeDate(2024, 2, 5)) << "an unreadable date is the default";
}

TEST_F(KkmRecordsDb, DayLogLinesGoToTheFileOfTheDayOfWritingInCp1251WithCrLf) {
    const QString folder = DatabaseWorkFolder() + "/FR";
    // Removing the folder first keeps old lines out of the exact comparison below and makes
    // WriteOperLog create the path itself.
    QDir(DatabaseWorkFolder()).removeRecursively();
    // The sale is dated 4 March, a minute before midnight, but is written on 5 March. The
    // directory listing below proves that no file for 4 March appears.
    const QString sale = KkmLogSaleLine(41, "00012", "2024-03-04 23:59:00", Money(5050), 3, 2);
    const QString refund = KkmLogRefundLine(45, 41, "12", "2024-03-05 10:15:30", Money(123450), 3);
    EXPECT_TRUE(kkm.WriteOperLog({sale}));
    // The second call must append: the file is expected to hold both lines in order, each ended by
    // CR LF.
    EXPECT_TRUE(kkm.WriteOperLog({refund}));
    QFile day(folder + "/2024-03-05.txt");
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_EQ(day.readAll(), codepage::ToCp1251(sale) + "\r\n" + codepage::ToCp1251(refund) + "\r\n");
    day.close();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"2024-03-05.txt"}));

    // After midnight the lines go to the next day's file.
    now += 1;
    shell.SetSetting(kkmkeys::WriteOperClient, false);
    // A log that is switched off still returns true, because writing nothing is then not a
    // failure.
    EXPECT_TRUE(kkm.WriteOperLog({sale}));
    EXPECT_FALSE(QFile::exists(folder + "/2024-03-06.txt")) << "the log is switched off";
    shell.SetSetting(kkmkeys::WriteOperClient, "y");
    EXPECT_TRUE(kkm.WriteOperLog({sale}));
    EXPECT_TRUE(QFile::exists(folder + "/2024-03-06.txt"));
    EXPECT_TRUE(rec.boxes.empty());
    QDir(DatabaseWorkFolder()).removeRecursively();
}

TEST_F(KkmRecordsDb, ALogThatCannotBeWrittenIsReportedAndTheOperationGoesOn) {
    QDir(DatabaseWorkFolder()).removeRecursively();
    QDir().mkpath(DatabaseWorkFolder() + "/FR/2024-03-05.txt");  // a folder where the day file should be
    // Here false means a real write error, and it comes with exactly one error box.
    EXPECT_FALSE(kkm.WriteOperLog({"Продажа;Чек=1;"}));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Журнал операций ККМ не записан: ")) << rec.boxes[0].text;
    QDir(DatabaseWorkFolder()).removeRecursively();
}

}  // namespace

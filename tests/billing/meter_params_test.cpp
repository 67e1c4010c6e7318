// The meter parameters dialog: the next number of an owner's service, the first flat meter's marks on the account
// (following the meter's own service) in one transaction with the meter, the reason of disconnection written, date
// checks, and the data-changed mark the meter list takes.
#include "billing/meter_params_window.h"
#include "common/captions.h"
#include "meter_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// Drives the meter dialog through the window registry against the test database. Most tests seed
// meters with AddMeter, open the dialog in mode n (new) or k (existing), fill fields by key, call
// Accept and read the rows back with SQL. One test skips the window and asks the model directly.
// Accept's result tells whether the dialog took the input, while the row checks tell whether
// anything was written.
class MeterParamsTest : public MeterTest {
protected:
    // A failed open is only an EXPECT here, so the run goes on to the return; each caller has to
    // ASSERT the pointer before using it. A new meter is passed as id 0.
    TFormCountParm* Open(const QString& mode, qint64 meter, int service, qint64 owner,
                         const QString& kind = QStringLiteral("flat")) {
        EXPECT_TRUE(Windows().Open(QStringLiteral("meterparams"),
                                   {{QStringLiteral("Mode"), mode}, {QStringLiteral("Kind"), kind},
                                    {QStringLiteral("MeterId"), meter}, {QStringLiteral("ServiceId"), service},
                                    {QStringLiteral("OwnerId"), owner}, {QStringLiteral("Reason"), QString()}}));
        return OpenWindow<TFormCountParm>();
    }
    // The concat turns the column into text on the server, so a zero date is compared as
    // 0000-00-00 and a flag as 0 or 1. The column name goes between backticks as an identifier.
    QString Account(const char* column, int id = 1) {
        return Value(QStringLiteral("select concat(`%1`,'') from `accounts` where `id`=%2").arg(QLatin1String(column)).arg(id));
    }
};

// Owner 1 has numbers 1 and 3 for service 5, which gives 4. The other two meters are decoys: a
// search that ignored the service would give 8, one that ignored the owner 10.
TEST_F(MeterParamsTest, NextNumberIsTheHighestOfTheServicePlusOne) {
    AddMeter(1, 5, 1);
    AddMeter(1, 5, 3);
    AddMeter(1, 9, 7);
    AddMeter(2, 5, 9);
    TMeterParamsModel m(dm);
    ASSERT_TRUE(m.Setup(editor::TRecordMode::New, QStringLiteral("flat"), 0, 5, 1).Ok());
    EXPECT_EQ(m.Passport.Number, 4);  // the gap at 2 is not filled
    // Changing the service numbers afresh: service 9 already holds 7, so 8 follows, and service 7
    // has no meter, so it starts at 1.
    EXPECT_EQ(m.SetNumber(9).Value(), 8);
    EXPECT_EQ(m.SetNumber(7).Value(), 1);
    EXPECT_EQ(m.Passport.IntCheck, 6);  // the service's check interval
    EXPECT_EQ(m.Passport.DateStart, tdt::EncodeDate(2026, 3, 1));
    EXPECT_EQ(m.Passport.SizeLen, 9);
    EXPECT_EQ(m.Passport.SizeDec, 3);
    // House meters are numbered among the house's own.
    AddMeter(1, 5, 5, 0, 9, 3, QStringLiteral("countershome"));
    TMeterParamsModel house(dm);
    // The highest flat number for this service is still 3, so 6 can come only from the house
    // table, where number 5 was just added.
    ASSERT_TRUE(house.Setup(editor::TRecordMode::New, QStringLiteral("house"), 0, 5, 1).Ok());
    EXPECT_EQ(house.Passport.Number, 6);
    EXPECT_EQ(TMeterParamsModel::fDay(1), QStringLiteral("день"));
    EXPECT_EQ(TMeterParamsModel::fDay(3), QStringLiteral("дня"));
    // 11 ends in 1 yet takes the plural form, the exception a rule based on the last digit alone
    // would miss.
    EXPECT_EQ(TMeterParamsModel::fDay(11), QStringLiteral("дней"));
}

// A new flat meter numbered 1 marks the account for its own service: the water flags of services 5 and 9, the
// installation date where the account has a column for the service, and the service in the account's list.
TEST_F(MeterParamsTest, FirstFlatMeterMarksTheAccountForItsOwnService) {
    // Account 3 shares the column but its meter is for service 7, so its date must stay zero.
    Sql("alter table `accounts` add `date_ipu9` date NOT NULL default '0000-00-00'");
    struct Case {
        int account, service;
        const char* mcw;
        const char* mhw;
        const char* services;
        const char* dateIpu9;
    } cases[] = {
        {1, 5, "1", "0", "5,100,10;1,100,0;", "0000-00-00"},
        {2, 9, "0", "1", "9,100,0;1,100,0;", "2026-03-01"},
        {3, 7, "0", "0", "7,100,0;", "0000-00-00"},
    };
    // Each case uses another account, so every meter is the first of its service there and gets
    // number 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        TFormCountParm* w = Open(QStringLiteral("n"), 0, c.service, c.account);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->FieldValue("number").toString(), QStringLiteral("1"));
        w->SetFieldValue("sn", QStringLiteral("A-%1").arg(c.service));
        ASSERT_TRUE(w->Accept());
        Settle();
        EXPECT_EQ(Account("mcw_is", c.account), QLatin1String(c.mcw));
        EXPECT_EQ(Account("mhw_is", c.account), QLatin1String(c.mhw));
        EXPECT_EQ(Account("services", c.account), QLatin1String(c.services));
        EXPECT_EQ(Account("date_ipu9", c.account), QLatin1String(c.dateIpu9));
        // The serial number built from the service ties the count to the row this case inserted.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from `counters` where `idowner`=%1 and `service`=%2 and "
                                       "`number`=1 and `sn`='A-%2'")
                            .arg(c.account)
                            .arg(c.service)),
                  QStringLiteral("1"));
        EXPECT_TRUE(dm.ChangePending());
        EXPECT_EQ(dm.Mark().Table, QStringLiteral("Counters"));
    }
    // A second meter of the service changes nothing on the account.
    Sql("update `accounts` set `mcw_is`=0 where `id`=1");
    TFormCountParm* w = Open(QStringLiteral("n"), 0, 5, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FieldValue("number").toString(), QStringLiteral("2"));
    ASSERT_TRUE(w->Accept());
    EXPECT_EQ(Account("mcw_is"), QStringLiteral("0"));
}

TEST_F(MeterParamsTest, AFailedInsertLeavesAccountAndMetersAsTheyWereAndTheDialogOpen) {
    // The trigger refuses the meter's insert on the server, after the dialog's own checks have
    // passed. The same input without it sets mcw_is to 1, so a 0 afterwards shows that no account
    // change outlived the failed insert.
    Sql("create trigger `refuse_meter` before insert on `counters` for each row "
        "signal sqlstate '45000' set message_text='meter refused'");
    TFormCountParm* w = Open(QStringLiteral("n"), 0, 5, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Accept());
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("\"Counters\". ")));
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral("meter refused")));
    EXPECT_EQ(Account("mcw_is"), QStringLiteral("0"));
    EXPECT_FALSE(dm.ChangePending());
    // The same pointer means the original dialog is still open, not a fresh one.
    EXPECT_EQ(OpenWindow<TFormCountParm>(), w);
}

TEST_F(MeterParamsTest, EditingWritesThePassportWithTheReasonOfDisconnection) {
    const qint64 meter = AddMeter(1, 5, 2);
    TFormCountParm* w = Open(QStringLiteral("k"), meter, 5, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->FieldEnabled("service"));
    EXPECT_EQ(w->FieldValue("sn").toString(), QStringLiteral("SN-2"));
    EXPECT_EQ(w->FieldValue("date_start").toString(), QStringLiteral("01.06.2025"));
    // A zero date in the row is shown as an empty box, and an emptied box is stored as a zero date
    // again, as date_check2 shows at the end.
    EXPECT_TRUE(w->FieldValue("date_end").toString().isEmpty());
    Grab(w, QStringLiteral("meter_params_edit.png"));
    w->SetFieldValue("date_end", QStringLiteral("15.03.2026"));
    // The apostrophe would end a quoted SQL string if the text were pasted into the statement
    // unescaped.
    w->SetFieldValue("reasoff", QStringLiteral("Замена прибора ' учета"));
    w->SetFieldValue("model", QStringLiteral("СВК-15"));
    // A date that is not one keeps the dialog open.
    w->SetFieldValue("date_check2", QStringLiteral("31.02.2026"));
    EXPECT_FALSE(w->Accept());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral("!!!")));
    // The bad date must go first, or it could be what refuses the long texts below.
    w->SetFieldValue("date_check2", QString());
    // A text one character past its column (a paste, kept whole in its box): refused by its label at its box,
    // nothing written.
    const QString stored = Value(QStringLiteral("select concat_ws('|',`sn`,`model`,`producer`,`reasoff`,`stamp`,"
                                                "`comment`,`accgispu`) from `counters` where `id`=%1")
                                     .arg(meter));
    const struct {
        const char* key;
        QString label;
        int width;
    } texts[] = {{"sn", "Серийный номер", 30},      {"model", "Тип (модель)", 50},
                 {"producer", "Изготовитель", 100}, {"reasoff", "Причина отключения", 100},
                 {"stamp", "Пломба", 30},           {"comment", CapComment, 255},
                 {"accgispu", "Ид в ГИС ЖКХ", 50}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.label.toStdString());
        const QString kept = w->FieldValue(t.key).toString();
        rec.Clear();
        w->SetFieldValue(t.key, QString(t.width + 1, u'ж'));  // a paste
        // Proves the box did not cut the text; a shortened one would fit the column and Accept
        // would succeed.
        EXPECT_EQ(w->FieldValue(t.key).toString().size(), t.width + 1);
        EXPECT_FALSE(w->Accept());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Поле \"%1\" вмещает не больше %2 символов")
                                         .arg(t.label)
                                         .arg(t.width));
        EXPECT_EQ(rec.boxes[0].control, w->Field(t.key));
        // Putting the earlier text back leaves one overlong field per round and keeps the typed
        // model and reason for the final Accept.
        w->SetFieldValue(t.key, kept);
    }
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|',`sn`,`model`,`producer`,`reasoff`,`stamp`,`comment`,`accgispu`) "
                                   "from `counters` where `id`=%1")
                        .arg(meter)),
              stored);
    rec.Clear();
    ASSERT_TRUE(w->Accept());
    EXPECT_EQ(Value(QStringLiteral("select concat(`date_end`,'|',`reasoff`,'|',`model`,'|',`date_check2`,'|',`number`) "
                                   "from `counters` where `id`=%1")
                        .arg(meter)),
              QStringLiteral("2026-03-15|Замена прибора ' учета|СВК-15|0000-00-00|2"));
    EXPECT_EQ(dm.Mark().Id, meter);
}

TEST_F(MeterParamsTest, TariffHintsOfAFirstMeter) {
    TFormCountParm* w = Open(QStringLiteral("n"), 0, 5, 1);
    ASSERT_NE(w, nullptr);
    // A start on the 5th leaves March 1 to 4 without the meter, hence the 4 extra days.
    w->SetFieldValue("date_start", QStringLiteral("05.03.2026"));
    w->ServiceLeft();
    EXPECT_TRUE(w->TariffHintsShown());
    EXPECT_TRUE(w->TariffText().startsWith(QStringLiteral("Использовать тариф 45.68")));
    EXPECT_EQ(w->ExtraDaysText(), QStringLiteral("Доначислить услугу за 4 дня"));
    Grab(w, QStringLiteral("meter_params_new.png"));
}

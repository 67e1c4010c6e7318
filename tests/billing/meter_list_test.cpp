// The meter list window: an owner's meters and readings, the live calculation in value and volume mode, saving
// readings (forward, backward, roll-over), the archive gate with the recalculation of later volumes in one
// transaction, the delete guards, reordering within a service, rights, and the data-changed mark.
#include "billing/meter_list_window.h"
#include "meter_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <functional>
#include <utility>


// Compares the built statements with their exact text and parameters. No database is involved, so
// a change in spacing or line breaks fails here as well.
TEST(MeterListSql, StatementsOfTheListAndOfReadings) {
    // The table name is passed in mixed case and expected in lower case inside the statement.
    const sql::Statement list = MeterListSql(QStringLiteral("CountersHome"), 12);
    EXPECT_EQ(list.Text(), QStringLiteral("select c.*, s.name, u.username \nfrom `countershome` as c\n"
                                          "left join `services` as s on (c.Service = s.Id) \n"
                                          "left join `users` as u on (c.Author = u.Id) \nwhere c.idowner=:owner\n"
                                          "order by c.service, c.number;"));
    EXPECT_EQ(list.params, QVariantMap({{"owner", qint64(12)}}));
    EXPECT_EQ(ReadingListSql(QStringLiteral("CountersVal"), 7).Text(),
              QStringLiteral("select i.*, u.username\nfrom `countersval` as `i`\n"
                             "left join `users` as `u` on (`i`.`Author` = `u`.`Id`) \nwhere `i`.`idowner`=:meter\n"
                             "order by `i`.`date_month`, `i`.`date_in`;"));
    // A date is a whole number of days and the time its fraction, so `now` is the same day with
    // 09:05 added. The insert takes both: `date_in` keeps the day alone, `now` the full time.
    const double date = tdt::EncodeDate(2026, 3, 10), now = date + tdt::EncodeTime(9, 5, 0);
    const sql::Statement insert =
        InsertReadingSql(QStringLiteral("CountersVal"), 7, QStringLiteral("202603"), date, 105.153, 2.113, now, 4);
    EXPECT_EQ(insert.Text(), QStringLiteral("INSERT into `countersval` (\n`idowner`, `date_month`, `date_in`, `value`, "
                                            "`volume`, `info`, \n`date_ins`, `author`) \n VALUES (\n"
                                            ":id,:month,:date_in,:value,:volume,:info,:now,:author )"));
    // Numbers and dates are bound as text in the database's own format, with a point as the
    // decimal sign, whatever the locale.
    EXPECT_EQ(insert.params, QVariantMap({{"id", qint64(7)},
                                          {"month", "202603"},
                                          {"date_in", "2026-03-10"},
                                          {"value", "105.153"},
                                          {"volume", "2.113"},
                                          {"now", "2026-03-10 09:05:00"},
                                          {"author", 4}}));
    // The first argument differs from the insert: there it is the meter the reading belongs to,
    // here the id of the reading itself. The time goes to `date_upd` instead of `date_ins`, so the
    // moment of insertion is kept.
    const sql::Statement update =
        UpdateReadingSql(QStringLiteral("CountersValHome"), 9, QStringLiteral("202602"), date, 10, 0.5, now, 4);
    EXPECT_EQ(update.Text(), QStringLiteral("UPDATE `countersvalhome` SET \n`date_month`=:month\n,`date_in`=:date_in\n"
                                            ",`value`=:value\n,`volume`=:volume\n,`Info`=:info\n,`date_upd`=:now\n"
                                            ",`author`=:author\nWHERE `Id`=:id"));
    EXPECT_EQ(update.params.value("value").toString(), "10");
    EXPECT_EQ(update.params.value("id").toLongLong(), 9);
    // Unlike the statements above, this one keeps the table name in the case it was given.
    EXPECT_EQ(DeleteRowSql(QStringLiteral("Counters"), 3).Text(), QStringLiteral("delete from `Counters` where `id`=:id"));
}

// Adds the steps most of these tests share: opening the list with chosen rights, entering a
// reading through the panel, and reading back what was stored.
class MeterListTest : public MeterTest {
protected:
    // Entries of extra are merged last and replace a default of the same key. The check inside
    // does not stop the test, because a fatal assertion cannot be used in a function that returns
    // a value; callers assert that the pointer is not null.
    TFormCount* Open(const TExecute& rights = AllRights(), const QString& command = QStringLiteral("listcount"),
                     const QVariantMap& extra = {}) {
        QVariantMap args{{QStringLiteral("Execute"), QVariant::fromValue(rights)}};
        args.insert(extra);
        EXPECT_TRUE(Windows().Open(command, args));
        return OpenWindow<TFormCount>();
    }
    // Adds a reading through the panel: Add, the typed text in the field of the mode, OK.
    bool Enter(TFormCount* w, const QString& typed) {
        // The mode set beforehand decides which field receives the text. The result is false when
        // the input is refused or a question is answered with No.
        w->AddReading();
        w->TypeEntry(typed);
        return w->SaveReading();
    }
    QString Stored(qint64 meter, const QString& month, const char* column = "volume") {
        return Value(QStringLiteral("select `%1` from `countersval` where `idowner`=%2 and `date_month`='%3'")
                         .arg(QLatin1String(column))
                         .arg(meter)
                         .arg(month));
    }
};

TEST_F(MeterListTest, ShowsTheOwnersMetersWithTheLastReadingInTheEntryPanel) {
    // The first two meters belong to the current account. The third is of account 2 and must stay
    // out of the list, hence the two rows expected below.
    const qint64 water = AddMeter(1, 5, 1);
    AddMeter(1, 9, 1, 1);
    AddMeter(2, 5, 1);
    AddReading(water, QStringLiteral("202601"), 100, 0);
    AddReading(water, QStringLiteral("202602"), 110.5, 10.5);
    AddReading(water, QStringLiteral("202603"), 120, 9.5);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // The address is put together from street, house number, letter and flat: "ул. Лесная", 7, "а"
    // and 5.
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("ул. Лесная 7а-5, Петров Иван Сергеевич")))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->MeterRows(), 2);
    EXPECT_EQ(w->ReadingRows(), 3);
    // Rows count from 0 and are sorted by month, so row 2 is March, the latest reading, and the
    // panel shows its figures.
    EXPECT_EQ(w->ReadingRow(), 2);
    EXPECT_EQ(w->ReadingCell(0, 0), QStringLiteral("2026 - январь"));
    // The meter has 3 decimals, so 10.5 is shown as 10.500.
    EXPECT_EQ(w->ReadingCell(1, 3), QStringLiteral("10.500"));
    EXPECT_EQ(w->FieldText("value"), QStringLiteral("120.000"));
    EXPECT_EQ(w->FieldText("volume"), QStringLiteral("9.500"));
    // The working month's reading may be corrected at once; value mode is the default.
    EXPECT_TRUE(w->FieldEnabled("value"));
    EXPECT_FALSE(w->FieldEnabled("volume"));
    EXPECT_TRUE(w->CommandEnabled("ok"));
    // The first meter has nothing above it to change places with, but one below.
    EXPECT_FALSE(w->CommandEnabled("up"));
    EXPECT_TRUE(w->CommandEnabled("down"));
    Grab(w, QStringLiteral("meter_list_flat.png"));

    // The second meter has no readings: the panel is closed until Add, its date the working month's last day.
    w->ChooseMeterRow(1);
    EXPECT_EQ(w->ReadingRows(), 0);
    EXPECT_FALSE(w->CommandEnabled("ok"));
    EXPECT_EQ(w->FieldText("date"), QStringLiteral("31.03.2026"));
    EXPECT_TRUE(w->CommandEnabled("addreading"));
    EXPECT_FALSE(w->CommandEnabled("editreading"));
}

TEST_F(MeterListTest, AnOwnerWithoutMetersHasNothingToEdit) {
    // The fixture adds no meters, so account 1 opens with an empty list and creating a meter is
    // the one command expected to stay available.
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->CommandEnabled("addreading"));
    EXPECT_FALSE(w->CommandEnabled("edit"));
    EXPECT_FALSE(w->CommandEnabled("delete"));
    EXPECT_TRUE(w->CommandEnabled("new"));
    EXPECT_FALSE(w->CommandEnabled("ok"));
}

// What the panel shows as the volume is what is stored, in both modes and for both directions; a roll-over is
// asked about and counted through zero.
TEST_F(MeterListTest, StoredVolumeIsTheConsumptionShown) {
    // One entry per case. The field typed into keeps the text as typed, while the other is
    // calculated and shown with the meter's decimals: 480.5 typed as a value stays 480.5, but as a
    // calculated value it reads 480.500.
    struct Case {
        const char* name;
        int direction, sizeLen, sizeDec, mode;
        // The reading of February that the entry is counted from. Forward, 105.153 - 103.04 =
        // 2.113; backward, 500 - 480.5 = 19.5. Volume mode turns this round: 103.04 + 2.113 and
        // 500 - 19.5.
        double previous;
        const char* typed;
        const char* shownValue;
        const char* shownVolume;
        // Whether the meter passes zero. With 5 digits it turns over at 100000: forward from 99990
        // to 15 is 100000 - 99990 + 15 = 25, backward from 10 to 99995 is 10 + 100000 - 99995 =
        // 15.
        bool rollOver;
    } cases[] = {
        {"forward by value", 0, 9, 3, TMeterListModel::ValueMode, 103.04, "105.153", "105.153", "2.113", false},
        {"backward by value", 1, 9, 3, TMeterListModel::ValueMode, 500, "480.5", "480.5", "19.500", false},
        {"forward roll-over by value", 0, 5, 0, TMeterListModel::ValueMode, 99990, "15", "15", "25", true},
        {"backward roll-over by value", 1, 5, 0, TMeterListModel::ValueMode, 10, "99995", "99995", "15", true},
        {"forward by volume", 0, 9, 3, TMeterListModel::VolumeMode, 103.04, "2.113", "105.153", "2.113", false},
        {"backward by volume", 1, 9, 3, TMeterListModel::VolumeMode, 500, "19.5", "480.500", "19.5", false},
        {"forward roll-over by volume", 0, 5, 0, TMeterListModel::VolumeMode, 99990, "25", "15", "25", true},
    };
    // Owners start at 101, clear of the fixture's accounts 1 to 3, and each case takes a new one,
    // so its list holds a single meter.
    int owner = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++owner;
        const qint64 meter = AddMeter(owner, 5, 1, c.direction, c.sizeLen, c.sizeDec);
        AddReading(meter, QStringLiteral("202602"), c.previous, 0);
        // OwnerId in the arguments takes precedence over the shell's current account, which the
        // check below confirms.
        TFormCount* w = Open(AllRights(), QStringLiteral("listcount"), {{QStringLiteral("OwnerId"), owner}});
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Model().OwnerId(), owner);
        w->SetInputMode(c.mode);
        rec.Clear();
        // Prepared for the roll-over question; the other cases are expected to save without
        // asking.
        rec.answers = {mrNo};
        w->AddReading();
        w->TypeEntry(QString::fromUtf8(c.typed));  // the field of mode c.mode
        EXPECT_EQ(w->FieldText("value"), QString::fromUtf8(c.shownValue));
        EXPECT_EQ(w->FieldText("volume"), QString::fromUtf8(c.shownVolume));
        if (c.rollOver) {
            // No keeps the entry open and stores nothing.
            EXPECT_FALSE(w->SaveReading());
            ASSERT_EQ(rec.boxes.size(), 1u);
            // The question names the volume shown in the panel. The second argument is 0 because
            // the roll-over cases use meters without decimals.
            EXPECT_EQ(rec.boxes[0].text, RollOverQuestion(QString::fromUtf8(c.shownVolume).toDouble(), 0));
            // No is the default button, so pressing Enter without reading does not accept a
            // roll-over.
            EXPECT_TRUE(rec.boxes[0].buttons & mbDefaultNo);
            // The one row is February's, added above.
            EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval` where `idowner`=%1").arg(meter)),
                      QStringLiteral("1"));
            rec.answers = {mrYes};
        }
        // After a No the same entry is saved again without typing, so the panel must have kept it.
        ASSERT_TRUE(w->SaveReading());
        // Compared as numbers, since the column may carry more decimals than the panel shows.
        EXPECT_EQ(Stored(meter, QStringLiteral("202603")).toDouble(), QString::fromUtf8(c.shownVolume).toDouble());
        EXPECT_EQ(Stored(meter, QStringLiteral("202603"), "value").toDouble(),
                  QString::fromUtf8(c.shownValue).toDouble());
        // The window must be gone before the next case, or the lookup by class might return this
        // one.
        w->close();
        Settle();
    }
}

TEST_F(MeterListTest, ArchiveReadingsChangeOnlyAfterTheArchiveBoxAndRecalculateLaterVolumes) {
    // With 5 digits and no decimals the meter turns over at 100000, so March's 20 after February's
    // 99990 is a consumption of 30.
    const qint64 meter = AddMeter(1, 5, 1, 0, 5, 0);
    AddReading(meter, QStringLiteral("202512"), 99900, 0);
    const qint64 january = AddReading(meter, QStringLiteral("202601"), 99950, 50);
    AddReading(meter, QStringLiteral("202602"), 99990, 40);
    AddReading(meter, QStringLiteral("202603"), 20, 30);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // Row 1 is January, a month before the working month March, so its commands stay off until the
    // archive box is checked.
    w->ChooseReadingRow(1);
    ASSERT_EQ(w->Model().ReadingId(), january);
    EXPECT_FALSE(w->CommandEnabled("ok"));
    EXPECT_FALSE(w->CommandEnabled("editreading"));
    EXPECT_FALSE(w->CommandEnabled("deletereading"));
    EXPECT_TRUE(w->ArchiveEnabled());
    // Delete is refused while the box is unchecked.
    const auto refused = w->Model().DeleteReadingQuestion(false);
    // The model returns the refusal with its text and kind, and showing it is left to the window.
    EXPECT_TRUE(refused.Refused());
    EXPECT_TRUE(refused.Detail().Warning);
    EXPECT_EQ(refused.Message(), QStringLiteral("Нельзя удалять показание счетчика, если по нему уже был сделан расчет!!!"));
    EXPECT_TRUE(rec.boxes.empty()) << "the model shows nothing";

    // Checking the box is what opens earlier months for editing; the row is then chosen once more
    // before its commands are checked.
    w->ShowArchive(true);
    w->ChooseReadingRow(1);
    EXPECT_TRUE(w->CommandEnabled("editreading"));
    w->EditReading();
    ASSERT_TRUE(w->FieldEnabled("value"));
    // The new volume counts from December: 99920 - 99900 = 20.
    w->TypeValue(QStringLiteral("99920"));
    EXPECT_EQ(w->FieldText("volume"), QStringLiteral("20"));
    ASSERT_TRUE(w->SaveReading());
    // January and every later reading are counted again, February's and March's through the new January value;
    // March's reading still rolls over.
    EXPECT_EQ(Stored(meter, QStringLiteral("202601")).toDouble(), 20);
    // February is now counted from 99920 instead of 99950: 99990 - 99920 = 70 where 40 was stored.
    // March depends on February's unchanged value and stays 100000 - 99990 + 20 = 30.
    EXPECT_EQ(Stored(meter, QStringLiteral("202602")).toDouble(), 70);
    EXPECT_EQ(Stored(meter, QStringLiteral("202603")).toDouble(), 30);
    // The edited reading stays selected after the save, even though later readings were rewritten
    // too.
    EXPECT_EQ(w->Model().ReadingId(), january);
}

TEST_F(MeterListTest, ASaveWhoseRecalculationFailsWritesNothing) {
    const qint64 meter = AddMeter(1, 5, 1);
    const qint64 january = AddReading(meter, QStringLiteral("202601"), 100, 0);
    const qint64 february = AddReading(meter, QStringLiteral("202602"), 110, 10);
    // The trigger refuses an update of the February row alone. January's own change therefore
    // succeeds and the recalculation after it fails, which shows that both belong to one
    // transaction.
    Sql(QStringLiteral("create trigger `refuse_volume` before update on `countersval` for each row "
                       "begin if NEW.`id`=%1 then signal sqlstate '45000' set message_text='volume refused'; end if; end")
            .arg(february));
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    w->ShowArchive(true);
    w->ChooseReadingRow(0);
    w->EditReading();
    w->TypeValue(QStringLiteral("105"));
    rec.Clear();
    EXPECT_FALSE(w->SaveReading());
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The message starts from the table's name and ends with the text of the server, here the one
    // raised by the trigger.
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("\"CountersVal\". ")));
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral("volume refused")));
    // January's change had already been made when February failed, so finding 100 again proves the
    // rollback.
    EXPECT_EQ(Value(QStringLiteral("select `value`+0 from `countersval` where `id`=%1").arg(january)),
              QStringLiteral("100"));
    // The input stays for another try; the journal row went with the rolled-back change.
    EXPECT_EQ(w->FieldText("value"), QStringLiteral("105"));
    const QString journal = QStringLiteral("select group_concat(`func`,':',`idowner`,':',`info` order by `id`) "
                                           "from `jurop` where `table`='countersval'");
    EXPECT_EQ(Value(journal), QString());
    // Once the save goes through, its journal row is there with it.
    Sql(QStringLiteral("drop trigger `refuse_volume`"));
    // Nothing is typed again: the save uses the 105 left in the panel.
    EXPECT_TRUE(w->SaveReading());
    // A changed reading is journaled as function 5 with the reading's id as owner; the meter and
    // the new value go into the info.
    EXPECT_EQ(Value(journal), QStringLiteral("5:%1:meter=%2,value=105").arg(january).arg(meter));
}

TEST_F(MeterListTest, DeleteGuardsOfMetersAndReadings) {
    const qint64 used = AddMeter(1, 5, 1);
    const qint64 spare = AddMeter(1, 5, 2);
    const qint64 reading = AddReading(used, QStringLiteral("202603"), 10, 0);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // The list opens on the first meter, which has a reading. The refusal comes at once, as the
    // only box, with no question before it.
    w->DeleteMeter();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Нельзя удалять прибор учета, \rесли по нему уже есть показания!!!"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `counters` where `id`=%1").arg(used)), QStringLiteral("1"));

    w->ChooseMeterRow(1);
    rec.Clear();
    rec.answers = {mrYes};
    w->DeleteMeter();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text,
              QStringLiteral(" Подтвердите удаление прибора учета № 2 по услуге \"Холодное водоснабжение\" !"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `counters` where `id`=%1").arg(spare)), QStringLiteral("0"));
    // With the selected meter gone, the selection passes to the one that remains.
    EXPECT_EQ(w->Model().MeterId(), used);

    // A reading of the working month is deleted after the question.
    rec.Clear();
    rec.answers = {mrYes};
    w->DeleteReading();
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The date in the question is the day AddReading gives its rows, the 20th of the month.
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral(" Пожалуйста, подтвердите удаление показания счетчика № 1\r по "
                                                "услуге \"Холодное водоснабжение\" от 20.03.2026 !"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval` where `id`=%1").arg(reading)),
              QStringLiteral("0"));
    // A deletion is journaled as function 6, where a change has 5, and records the value that was
    // removed.
    EXPECT_EQ(Value(QStringLiteral("select concat(`func`,':',`idowner`,':',`info`) from `jurop` "
                                   "where `table`='countersval'")),
              QStringLiteral("6:%1:meter=%2,value=10").arg(reading).arg(used));
}

// Answers the delete question after another workstation has given the meter a reading.
class RecorderThatAddsAReading : public ScopedMessageRecorder {
public:
    // Runs once, before the first box is answered. Leave it empty for a recorder that behaves like
    // its base.
    std::function<void()> BeforeAnswer;
    int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int x, int y) override {
        // The hook is taken out before it is called, so a second box does not run it again.
        if (BeforeAnswer) std::exchange(BeforeAnswer, nullptr)();
        return ScopedMessageRecorder::MessageDlg(text, kind, buttons, control, x, y);
    }
};

TEST_F(MeterListTest, AReadingAddedWhileTheDeleteIsAskedKeepsTheMeter) {
    const qint64 meter = AddMeter(1, 5, 1);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // Created after the fixture's recorder, it receives the messages from here on, so the boxes
    // are looked up in ask and not in rec. Being local, it is gone before the fixture is taken
    // down.
    RecorderThatAddsAReading ask;
    ask.answers = {mrYes};
    // Writes through the test's own connection and commits, just as a second workstation would,
    // while the question is open. The captured variables outlive the call, since the hook runs
    // inside DeleteMeter.
    ask.BeforeAnswer = [&] { AddReading(meter, QStringLiteral("202603"), 10, 0); };
    w->DeleteMeter();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `counters` where `id`=%1").arg(meter)), QStringLiteral("1"));
    // The first box is the question, answered Yes, and the second the refusal. The readings
    // therefore have to be looked up again after the answer; a check made just before asking would
    // let the meter go.
    ASSERT_EQ(ask.boxes.size(), 2u);
    EXPECT_EQ(ask.boxes[1].text, QStringLiteral("Нельзя удалять прибор учета, \rесли по нему уже есть показания!!!"));
}

TEST_F(MeterListTest, MetersAreReorderedWithinOneServiceOnly) {
    const qint64 first = AddMeter(1, 5, 1);
    const qint64 second = AddMeter(1, 5, 2);
    AddMeter(1, 9, 1);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // Row 2 is the only meter of service 9 and the row above it belongs to service 5, so the move
    // is refused without a question.
    w->ChooseMeterRow(2);
    w->MoveUp();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Можно изменить порядок ПУ в пределах одной услуги!"));

    w->ChooseMeterRow(1);
    rec.Clear();
    rec.answers = {mrYes};
    w->MoveUp();
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The moved meter is named first: number 2 is to take the place of number 1.
    EXPECT_EQ(rec.boxes[0].text,
              QStringLiteral("Хотите изменить нумерацию приборов учета 2,1\rпо услуге \"Холодное водоснабжение\" ?"));
    // Both rows change, as the two meters swap numbers.
    EXPECT_EQ(Value(QStringLiteral("select `number` from `counters` where `id`=%1").arg(first)), QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("select `number` from `counters` where `id`=%1").arg(second)), QStringLiteral("1"));
    // The moved meter stays selected, now first.
    EXPECT_EQ(w->Model().MeterId(), second);
    EXPECT_EQ(w->MeterRow(), 0);
}

TEST_F(MeterListTest, RightsOfTheCommandGateTheCommands) {
    const qint64 meter = AddMeter(1, 5, 1);
    // A reading of the working month could be corrected if the rights allowed it, so the closed OK
    // command comes from the missing rights and not from the archive rule.
    AddReading(meter, QStringLiteral("202603"), 10, 0);
    TExecute readOnly;
    readOnly.Access.Read = true;
    TFormCount* w = Open(readOnly);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->CommandEnabled("new"));
    EXPECT_FALSE(w->CommandEnabled("edit"));
    EXPECT_FALSE(w->CommandEnabled("delete"));
    EXPECT_FALSE(w->CommandEnabled("addreading"));
    EXPECT_FALSE(w->CommandEnabled("ok"));
    EXPECT_FALSE(w->CommandEnabled("up"));
}

TEST_F(MeterListTest, TheChangedMeterOfTheParametersIsSelectedOnActivation) {
    AddMeter(1, 5, 1);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    // Added behind the window's back, so the list still shows one meter until it is told to
    // reload.
    const qint64 added = AddMeter(1, 9, 1);
    // Another table's mark is left for its own window.
    dm.MarkChanged(QStringLiteral("pay"), 5);
    w->OnActivate();
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(w->MeterRows(), 1);
    // This mark names the window's own table. Activation uses it up, reloads the list and selects
    // the meter with the id given.
    dm.MarkChanged(QStringLiteral("Counters"), static_cast<int>(added));
    w->OnActivate();
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(w->MeterRows(), 2);
    EXPECT_EQ(w->Model().MeterId(), added);
}

TEST_F(MeterListTest, InputModeIsKeptInTheSettings) {
    // Set before the window opens, because the mode is taken from there on opening: 1 means entry
    // by volume, 0 entry by value.
    form.SetSetting(QStringLiteral("count.flat"), 1);
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ByVolume());
    w->SetInputMode(TMeterListModel::ValueMode);
    w->close();
    Settle();
    // Read after the window is closed and deleted, so the mode must have reached the settings by
    // then.
    EXPECT_EQ(form.Setting(QStringLiteral("count.flat")).toInt(), 0);
}

// Typing mistakes in the meter list's entry panel save nothing: each typed text, added as a new reading after
// 17693 in value or volume mode, then OK; the meter keeps its one reading.
TEST_F(MeterListTest, TypingMistakesSaveNothing) {
    // One mistake per entry, with the exact text of the one box it must bring up. The declined
    // roll-over is worked out from a turn at 1000000: 1000000 - 17693 + 100 = 982407, shown with
    // the meter's 3 decimals.
    struct Case {
        const char* name;
        int mode;
        const char* typed;
        const char* box;
    } cases[] = {
        {"letters", TMeterListModel::ValueMode, "abc", "Неверное показание"},
        {"an empty value", TMeterListModel::ValueMode, "", "Неверное показание"},
        {"a negative value", TMeterListModel::ValueMode, "-5",
         "Неверное показание: показание не может быть отрицательным"},
        {"more digits than the meter holds", TMeterListModel::ValueMode, "9999999999",
         "Неверное показание: у счетчика не больше 6 знаков до запятой"},
        {"a roll-over declined", TMeterListModel::ValueMode, "100",
         "Счетчик перешел через ноль? Расход составит 982407.000"},
        {"a volume of letters", TMeterListModel::VolumeMode, "abc", "Неверное показание"},
        {"a negative volume", TMeterListModel::VolumeMode, "-3",
         "Неверное показание: показание не может быть отрицательным"},
    };
    const qint64 meter = AddMeter(1, 5, 1);
    AddReading(meter, QStringLiteral("202602"), 17693, 0);
    // One window serves all the cases, so an entry that was refused must not hinder the next Add.
    TFormCount* w = Open();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Enter, as the mode decides which field the text goes into.
        w->SetInputMode(c.mode);
        rec.Clear();
        // Matters for the roll-over question, which No must stop; the other boxes report an error
        // and save nothing whatever the answer.
        rec.answers = {mrNo};
        EXPECT_FALSE(Enter(w, QString::fromUtf8(c.typed)));
        // Exactly one box: bad input must be reported once and must not go on to the roll-over
        // question.
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval` where `idowner`=%1").arg(meter)),
                  QStringLiteral("1"));
    }
    // A value that is no number shows no volume while it is typed.
    w->SetInputMode(TMeterListModel::ValueMode);
    w->AddReading();
    // "1x" starts with a digit but is not a number as a whole, so it must not be read as 1, and no
    // volume left from earlier typing may remain.
    w->TypeValue(QStringLiteral("1x"));
    EXPECT_TRUE(w->FieldText("volume").isEmpty());
}

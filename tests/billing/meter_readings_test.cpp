// The quick reading entry: rows of the reading month, the store as update, insert or delete in one transaction,
// volumes that agree with the meter list's (forward, backward, roll-over), decimals, the reading date rules, the
// panel's problems, the neighbouring accounts, a bound account code, accounts with many meters, and the refused
// writes of the entry and of the meter list.
#include "billing/meter_list_window.h"
#include "billing/meter_readings_window.h"
#include "meter_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

#include <functional>

class MeterEntryTest : public MeterTest {
protected:
    TFormEnterCount* Open() {
        EXPECT_TRUE(Windows().Open(QStringLiteral("entercount")));
        return OpenWindow<TFormEnterCount>();
    }
    void Type(TFormEnterCount* w, int n, const QString& text) {
        QLineEdit* f = w->ValueField(n);
        f->setText(text);
        emit f->textEdited(text);
        emit f->editingFinished();
    }
    QString Stored(qint64 meter, const char* column = "volume", const QString& month = QStringLiteral("202603")) {
        return Value(QStringLiteral("select `%1`+0 from `countersval` where `idowner`=%2 and `date_month`='%3'")
                         .arg(QLatin1String(column))
                         .arg(meter)
                         .arg(month));
    }
};

TEST_F(MeterEntryTest, RowsOfTheReadingMonthAreStoredAsUpdateInsertOrDelete) {
    const qint64 water = AddMeter(1, 5, 1);
    const qint64 hot = AddMeter(1, 9, 1, 1);
    AddMeter(1, 7, 1, 0, 9, 3, QStringLiteral("counters"), QStringLiteral("2026-01-31"));
    AddReading(water, QStringLiteral("202602"), 100, 0);
    const qint64 march = AddReading(water, QStringLiteral("202603"), 103.5, 3.5);
    AddReading(hot, QStringLiteral("202602"), 500, 0);
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разноска показаний приборов учета за март 2026 года"));
    EXPECT_EQ(w->AccountText(), QStringLiteral("0000000001"));
    EXPECT_EQ(w->DateText(), QStringLiteral("10.03.2026"));
    ASSERT_EQ(w->Model().Rows.size(), 2u);  // the closed meter is only counted
    EXPECT_EQ(w->Model().ClosedCount, 1);
    EXPECT_EQ(w->ValueField(1)->text(), QStringLiteral("103.500"));
    EXPECT_EQ(w->PreviousField(1)->text(), QStringLiteral("100.000"));
    EXPECT_EQ(w->VolumeLabel(1)->text(), QStringLiteral("3.500"));
    EXPECT_TRUE(w->ValueField(2)->text().isEmpty());
    EXPECT_EQ(w->PreviousField(2)->text(), QStringLiteral("500.000"));
    // The backward meter's consumption is previous - value.
    Type(w, 2, QStringLiteral("480"));
    EXPECT_EQ(w->VolumeLabel(2)->text(), QStringLiteral("20.000"));
    const QString info = w->InfoText();
    EXPECT_TRUE(info.contains(QStringLiteral("ФИО   Петров Иван Сергеевич, Адрес ул. Лесная 7а кв 5"))) << info.toStdString();
    // Hot water is not in the account's service list.
    EXPECT_TRUE(info.contains(QStringLiteral("Отсутствует услуга \"Горячее водоснабжение!!!"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Итого по услуге \"Горячее водоснабжение\"  = 20"))) << info.toStdString();
    Grab(w, QStringLiteral("meter_entry.png"));

    // Clearing the month's stored value deletes that reading once the question is answered Yes; the new value is
    // inserted with the reading date.
    Type(w, 1, QString());
    rec.answers = {mrYes};
    ASSERT_TRUE(w->Store());
    EXPECT_TRUE(rec.Texts().contains(QStringLiteral("Удалить показание за март 2026?"))) << rec.Texts().join('|').toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval` where `id`=%1").arg(march)), QStringLiteral("0"));
    EXPECT_EQ(Stored(hot, "value"), QStringLiteral("480"));
    EXPECT_EQ(Stored(hot), QStringLiteral("20"));
    EXPECT_EQ(Value(QStringLiteral("select `date_in` from `countersval` where `idowner`=%1 and `date_month`='202603'")
                        .arg(hot)),
              QStringLiteral("10.03.2026"));
    // A second store on a later date replaces the inserted reading: value, volume and the date it was replaced.
    w->SetDateText(QStringLiteral("20.03.2026"));
    ASSERT_TRUE(w->DateLeft());
    Type(w, 2, QStringLiteral("470.25"));
    ASSERT_TRUE(w->Store());
    EXPECT_EQ(Stored(hot), QStringLiteral("29.75"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval` where `idowner`=%1").arg(hot)), QStringLiteral("2"));
    const QString hotMarch =
        Value(QStringLiteral("select `id` from `countersval` where `idowner`=%1 and `date_month`='202603'").arg(hot));
    EXPECT_EQ(Value(QStringLiteral("select `date_in` from `countersval` where `id`=%1").arg(hotMarch)),
              QStringLiteral("20.03.2026"));
    // Each change wrote its journal row: the delete, the insert and the replacement.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(`func`,':',`idowner`,':',`info` order by `id` separator '|') "
                                   "from `jurop` where `table`='countersval'")),
              QStringLiteral("6:%1:meter=%2,value=103.5|4:%3:meter=%4,value=480|5:%3:meter=%4,value=470.25")
                  .arg(march)
                  .arg(water)
                  .arg(hotMarch)
                  .arg(hot));
}

// Only the rows the user changed are written: a reading left as loaded (or typed again as the same number) keeps
// its date and gets no journal row, and a stored roll-over left alone asks nothing.
TEST_F(MeterEntryTest, ReadingsLeftAsTheyWereAreNotWritten) {
    const qint64 water = AddMeter(1, 5, 1);
    const qint64 rolled = AddMeter(1, 5, 2);
    const qint64 fresh = AddMeter(1, 5, 3);
    AddReading(water, QStringLiteral("202602"), 100, 0);
    AddReading(water, QStringLiteral("202603"), 103.5, 3.5);
    AddReading(rolled, QStringLiteral("202602"), 999990, 0);
    AddReading(rolled, QStringLiteral("202603"), 10, 20);
    AddReading(fresh, QStringLiteral("202602"), 40, 0);
    Sql(QStringLiteral("update `countersval` set `date_upd`='2026-03-20 08:00:00'"));
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Model().Rows.size(), 3u);
    Type(w, 1, QStringLiteral("103.5"));  // the stored number typed again
    Type(w, 3, QStringLiteral("47"));
    rec.Clear();
    ASSERT_TRUE(w->Store());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('|').toStdString();
    EXPECT_EQ(Value(QStringLiteral("select group_concat(`idowner`,' ',date_format(`date_in`,'%d.%m'),' ',`value`+0,"
                                   "' ',`date_upd`='2026-03-20 08:00:00' order by `idowner` separator '|') "
                                   "from `countersval` "
                                   "where `date_month`='202603'")),
              QStringLiteral("%1 20.03 103.50000 1|%2 20.03 10.00000 1|%3 10.03 47.00000 0").arg(water).arg(rolled).arg(fresh));
    EXPECT_EQ(Value(QStringLiteral("select group_concat(`func`,':',`info` separator '|') from `jurop` "
                                   "where `table`='countersval'")),
              QStringLiteral("4:meter=%1,value=47").arg(fresh));
    // A second store with nothing typed writes nothing.
    ASSERT_TRUE(w->Store());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `jurop` where `table`='countersval'")), QStringLiteral("1"));
}

// The same readings give the same stored volumes in the quick entry and in the meter list.
TEST_F(MeterEntryTest, VolumesAgreeWithTheMeterList) {
    struct Case {
        const char* name;
        int direction, sizeLen, sizeDec;
        double previous;
        const char* typed;
        double volume;
        bool rollOver;
    } cases[] = {
        {"forward", 0, 9, 3, 103.04, "105.153", 2.113, false},
        {"backward", 1, 9, 3, 500, "480.5", 19.5, false},
        {"forward roll-over", 0, 5, 0, 99990, "15", 25, true},
        {"backward roll-over", 1, 5, 0, 10, "99995", 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql("delete from `counters`");
        Sql("delete from `countersval`");
        const qint64 entryMeter = AddMeter(1, 5, 1, c.direction, c.sizeLen, c.sizeDec);
        AddReading(entryMeter, QStringLiteral("202602"), c.previous, 0);
        const qint64 listMeter = AddMeter(2, 5, 1, c.direction, c.sizeLen, c.sizeDec);
        AddReading(listMeter, QStringLiteral("202602"), c.previous, 0);

        TFormEnterCount* w = Open();
        ASSERT_NE(w, nullptr);
        Type(w, 1, QString::fromUtf8(c.typed));
        // A roll-over is warned about in the panel, and the volume shown is the one stored.
        EXPECT_EQ(w->InfoText().contains(QStringLiteral("Неправильное показание счетчика!!!")), c.rollOver);
        EXPECT_EQ(w->VolumeLabel(1)->text().toDouble(), c.volume);
        rec.answers = {mrYes};  // the roll-over question, where there is one
        ASSERT_TRUE(w->Store());
        w->close();
        Settle();

        ASSERT_TRUE(Windows().Open(QStringLiteral("listcount"), {{QStringLiteral("Execute"), QVariant::fromValue(AllRights())},
                                                                 {QStringLiteral("OwnerId"), 2}}));
        TFormCount* list = OpenWindow<TFormCount>();
        ASSERT_NE(list, nullptr);
        rec.answers = {mrYes};
        list->AddReading();
        list->TypeValue(QString::fromUtf8(c.typed));
        ASSERT_TRUE(list->SaveReading());
        list->close();
        Settle();

        EXPECT_EQ(Stored(entryMeter).toDouble(), c.volume);
        EXPECT_EQ(Stored(listMeter), Stored(entryMeter));
    }
}

TEST_F(MeterEntryTest, AMeterWithoutDigitsSetIsEnteredWithThreeDecimalsAndAFirstReadingStoresNoVolume) {
    const qint64 meter = AddMeter(1, 5, 1, 0, 0, 0);
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Model().Rows.at(0).Decimals, 3);
    Type(w, 1, QStringLiteral("123.4567"));
    EXPECT_TRUE(w->VolumeLabel(1)->text().isEmpty());
    ASSERT_TRUE(w->Store());
    EXPECT_EQ(Stored(meter), QStringLiteral("0"));
    // The month's reading comes back with the meter's three decimals.
    w->close();
    Settle();
    w = Open();
    EXPECT_EQ(w->ValueField(1)->text(), QStringLiteral("123.457"));
}

TEST_F(MeterEntryTest, TheReadingDateMayLieInTheWorkingMonthOrTheNext) {
    const qint64 meter = AddMeter(1, 5, 1);
    AddReading(meter, QStringLiteral("202603"), 50, 5);
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {"31.02.2026", false, "!!!"},
        {"28.02.2026", false, "Можно вводить показания только текущим\rили следующим месяцем!!!"},
        {"01.05.2026", false, "Можно вводить показания только текущим\rили следующим месяцем!!!"},
        {"15.04.2026", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        rec.Clear();
        w->SetDateText(QString::fromUtf8(c.text));
        EXPECT_EQ(w->DateLeft(), c.ok);
        if (!c.ok) {
            ASSERT_EQ(rec.boxes.size(), 1u);
            EXPECT_TRUE(rec.boxes[0].text.endsWith(QString::fromUtf8(c.message)));
        }
    }
    // The next month moves the whole screen: March's reading is now the previous one.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Разноска показаний приборов учета за апрель 2026 года"));
    EXPECT_TRUE(w->ValueField(1)->text().isEmpty());
    EXPECT_EQ(w->PreviousField(1)->text(), QStringLiteral("50.000"));
    Type(w, 1, QStringLiteral("58"));
    ASSERT_TRUE(w->Store());
    EXPECT_EQ(Stored(meter, "volume", QStringLiteral("202604")), QStringLiteral("8"));
}

TEST_F(MeterEntryTest, ThePanelNamesAnAccountWithoutWorkingMeters) {
    AddMeter(2, 5, 1, 0, 9, 3, QStringLiteral("counters"), QStringLiteral("2026-02-28"));
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->InfoText().contains(QStringLiteral("Нет ни одного прибора учета!!!")));
    EXPECT_FALSE(w->OkEnabled());
    ASSERT_TRUE(w->AccountEntered(QStringLiteral("2")));
    EXPECT_EQ(w->Model().AccountCode(), QStringLiteral("0000000002"));
    EXPECT_TRUE(w->InfoText().contains(QStringLiteral("Все приборы учета отключены!!!")));
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(form.CurrentAccount().Code, QStringLiteral("0000000002"));
    EXPECT_EQ(form.CurrentAccount().Holder, QStringLiteral("Сидорова Анна Павловна"));
}

TEST_F(MeterEntryTest, NeighbourAccountsAndATypedCodeThatIsNoAccount) {
    AddMeter(1, 5, 1);
    AddMeter(3, 5, 1);
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    w->StepAccount(true);
    EXPECT_EQ(w->Model().AccountCode(), QStringLiteral("0000000003"));
    w->StepAccount(true);
    EXPECT_EQ(w->Model().AccountCode(), QStringLiteral("0000000003"));
    w->StepAccount(false);
    EXPECT_EQ(w->Model().AccountCode(), QStringLiteral("0000000001"));
    // The typed code is a value, never SQL.
    EXPECT_FALSE(w->AccountEntered(QStringLiteral("1' or '1'='1")));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral(" 1' or '1'='1")));
    EXPECT_EQ(w->Model().AccountCode(), QStringLiteral("0000000001"));
}

TEST_F(MeterEntryTest, EveryWorkingMeterOfABigAccountHasARow) {
    QStringList values;
    for (int n = 1; n <= 55; ++n)
        values << QStringLiteral("(1,5,%1,'2025-06-01','0000-00-00')").arg(n);
    Sql(QStringLiteral("insert into `counters` (`idowner`,`service`,`number`,`date_start`,`date_end`) values ") +
        values.join(','));
    TFormEnterCount* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Model().Rows.size(), 55u);
    ASSERT_NE(w->ValueField(55), nullptr);
    Type(w, 55, QStringLiteral("7"));
    Type(w, 51, QStringLiteral("3"));
    ASSERT_TRUE(w->Store());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from `countersval`")), QStringLiteral("2"));
}

// Typing mistakes in the quick entry never change the stored reading: each typed text on a meter whose March
// reading 17873 follows 17693, then Записать with the given answer, and the stored row afterwards.
TEST_F(MeterEntryTest, TypingMistakesNeverChangeTheStoredReading) {
    struct Case {
        const char* name;
        const char* typed;
        int answer;            // to the question of the store, when one is asked (0: none expected)
        const char* box;       // the first box shown (leaving the field, else storing); "" none
        bool stored;           // Store reports success
        const char* value;     // the March reading afterwards; "<none>" deleted
        const char* volume;
    } cases[] = {
        {"letters", "abc", 0, "Неверное показание", false, "17873", "180"},
        {"a negative number", "-5", 0, "Неверное показание: показание не может быть отрицательным", false, "17873",
         "180"},
        {"more digits than the meter holds", "9999999999", 0,
         "Неверное показание: у счетчика не больше 6 знаков до запятой", false, "17873", "180"},
        {"a roll-over declined", "100", mrNo, "Счетчик перешел через ноль? Расход составит 982407.000", false,
         "17873", "180"},
        {"a roll-over confirmed", "100", mrYes, "Счетчик перешел через ноль? Расход составит 982407.000", true,
         "100", "982407"},
        {"a cleared reading kept", "", mrNo, "Удалить показание за март 2026?", true, "17873", "180"},
        {"a cleared reading deleted", "", mrYes, "Удалить показание за март 2026?", true, "<none>", "<none>"},
        {"a comma for the point", "17900,5", 0, "", true, "17900.5", "207.5"},
    };
    const qint64 meter = AddMeter(1, 5, 1);
    AddReading(meter, QStringLiteral("202602"), 17693, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("delete from `countersval` where `idowner`=%1 and `date_month`='202603'").arg(meter));
        AddReading(meter, QStringLiteral("202603"), 17873, 180);
        TFormEnterCount* w = Open();
        ASSERT_NE(w, nullptr);
        rec.Clear();
        Type(w, 1, QString::fromUtf8(c.typed));
        if (c.answer) rec.answers = {c.answer};
        EXPECT_EQ(w->Store(), c.stored);
        if (*c.box) {
            ASSERT_FALSE(rec.boxes.empty());
            EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(c.box));
            // The questions that change stored data answer No to Enter.
            if (c.answer) EXPECT_TRUE(rec.boxes[0].buttons & mbDefaultNo);
        } else {
            EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('|').toStdString();
        }
        EXPECT_EQ(Stored(meter, "value"), QString::fromUtf8(c.value));
        EXPECT_EQ(Stored(meter), QString::fromUtf8(c.volume));
        if (QString::fromUtf8(c.name) == QStringLiteral("a roll-over declined")) {
            // The row stays as typed with the warning shown and the focus in it.
            EXPECT_EQ(w->ValueField(1)->text(), QStringLiteral("100"));
            EXPECT_TRUE(w->InfoText().contains(QStringLiteral("Неправильное показание счетчика!!!")));
            Grab(w, QStringLiteral("meter_entry_rollover_declined.png"));
        }
        if (QString::fromUtf8(c.name) == QStringLiteral("a cleared reading kept"))
            EXPECT_EQ(w->ValueField(1)->text(), QStringLiteral("17873.000"));
        w->close();
        Settle();
    }
}

// A write the server refuses is told once, in the box the window has always used for it, and leaves the meters,
// the readings and the journal as they were.
TEST_F(MeterEntryTest, ARefusedWriteIsToldOnceAndChangesNothing) {
    const qint64 meter = AddMeter(1, 5, 1);
    AddReading(meter, QStringLiteral("202602"), 100, 0);
    const qint64 spare = AddMeter(2, 5, 1);  // no readings: its delete is asked and written
    const QString state = QStringLiteral(
        "select concat((select group_concat(`id`) from `counters`), ':', (select group_concat(concat(`id`,'=',"
        "`value`+0)) from `countersval`), ':', (select count(*) from `jurop`))");
    // The meter list of an account, or null when it does not open.
    const auto openList = [&](int owner) -> TFormCount* {
        if (!Windows().Open(QStringLiteral("listcount"), {{QStringLiteral("Execute"), QVariant::fromValue(AllRights())},
                                                         {QStringLiteral("OwnerId"), owner}}))
            return nullptr;
        return OpenWindow<TFormCount>();
    };
    const struct {
        const char* name;
        const char* table;
        int questions;  // the boxes before the refusal
        MsgDlgType kind;
        const char* quoted;
        std::function<void()> write;
    } cases[] = {
        {"a meter's delete in the list", "counters", 1, MsgDlgType::Custom, "\"Counters\". ",
         [&] {
             TFormCount* list = openList(2);
             ASSERT_NE(list, nullptr);
             rec.Clear();
             rec.answers = {mrYes};
             list->DeleteMeter();
             EXPECT_EQ(list->Model().MeterId(), spare);
             list->close();
             Settle();
         }},
        {"a reading's delete in the list", "countersval", 1, MsgDlgType::Custom, "\"CountersVal\". ",
         [&] {
             TFormCount* list = openList(1);
             ASSERT_NE(list, nullptr);
             ASSERT_EQ(list->Model().MeterId(), meter);
             ASSERT_EQ(list->Model().ReadingCount(), 1);
             list->ShowArchive(true);  // the reading is of a month before the working one
             rec.Clear();
             rec.answers = {mrYes};
             list->DeleteReading();
             EXPECT_EQ(list->Model().ReadingCount(), 1);
             list->close();
             Settle();
         }},
        {"the entry's store", "countersval", 0, MsgDlgType::Error, "\"CountersVal\" . ",
         [&] {
             TFormEnterCount* w = Open();
             ASSERT_NE(w, nullptr);
             Type(w, 1, QStringLiteral("105"));
             rec.Clear();
             EXPECT_FALSE(w->Store());
             EXPECT_EQ(w->ValueField(1)->text(), QStringLiteral("105"));
             w->close();
             Settle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("create trigger `refuse_write` before %1 on `%2` for each row "
                           "signal sqlstate '45000' set message_text='write refused'")
                .arg(QLatin1String(c.questions ? "delete" : "insert"), QLatin1String(c.table)));
        const QString before = Value(state);
        c.write();
        ASSERT_EQ(rec.boxes.size(), static_cast<size_t>(c.questions + 1)) << rec.Texts().join('|').toStdString();
        EXPECT_EQ(rec.boxes.back().kind, c.kind);
        EXPECT_TRUE(rec.boxes.back().text.contains(QString::fromUtf8(c.quoted))) << rec.boxes.back().text.toStdString();
        EXPECT_TRUE(rec.boxes.back().text.endsWith(QStringLiteral("write refused")));
        EXPECT_EQ(Value(state), before);
        Sql(QStringLiteral("drop trigger `refuse_write`"));
    }
}

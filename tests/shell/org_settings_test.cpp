/*
 * Checks the saving of the organisation's settings at two levels. The first two tests call plain
 * functions for the text of the update statement, its parameters and the mapping between stored
 * codes and the choices of a list, with no window involved. The others open a TFormSet on the
 * fixture's database and follow its values to their destinations: the row of `setup`, the rows of
 * `constant`, the settings held by `form` and the settings file. The fixture gives each of these a
 * known start, so a test can tell a value that was written from one that was kept. Windows delete
 * themselves some time after closing, hence the QPointer handles and the Settle() calls before
 * they are checked.
 */
#include "shell/org_settings.h"
#include "shell/org_settings_window.h"
#include "shell/setup_file.h"
#include "shell/settings_windows.h"
#include "shell/window_factory.h"
#include "shell/working_month_window.h"

#include "platform/appdirs.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell_db_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Gives the columns values that differ from one another, so that two swapped columns would show. A
// text is its column's name with "-text" added, a number is the column's place in
// SetupInlinedColumns(), counted from 1.
TSetupValues SampleValues() {
    TSetupValues v;
    for (const QString& c : SetupBoundColumns()) v.Texts[c] = c + "-text";
    int n = 1;
    for (const QString& c : SetupInlinedColumns()) v.Numbers[c] = n++;
    return v;
}

}  // namespace

TEST(OrgSettingsUpdate, TheStatementIsOneUpdateWithEveryValueBound) {
    const QStringList lines = SetupUpdateLines();
    // Compared character by character after joining with line feeds, so the order of the columns
    // and the commas that begin the lines count too. A new column in the statement has to be added
    // here in the same place.
    const QString golden =
        "UPDATE `setup` SET \n"
        "`name`=:name\n,`addres`=:addres\n,`zipcode`=:zipcode\n,`codereg`=:codereg\n,`region`=:region\n"
        ",`district`=:district\n,`city`=:city\n,`street`=:street\n,`house`=:house\n,`house_alpha`=:house_alpha\n"
        ",`flat`=:flat\n,`olson`=:olson\n,`fio_head`=:fio_head\n,`pos_head`=:pos_head\n,`fio_accgen`=:fio_accgen\n"
        ",`fio_cashier`=:fio_cashier\n,`fio_passport`=:fio_passport\n,`kind_activ`=:kind_activ\n"
        ",`type_own`=:type_own\n,`phone`=:phone\n,`type_org`=:type_org\n,`codsubs`=:codsubs\n,`codlgot`=:codlgot\n"
        ",`sberserv`=:sberserv\n,`f3_monthplat`=:f3_monthplat\n,`f3_monthpu`=:f3_monthpu\n"
        ",`Flag_PeniStart`=:Flag_PeniStart\n,`Flag_PeniNac`=:Flag_PeniNac\n,`Flag_PeniPay`=:Flag_PeniPay\n"
        ",`CF3_Result`=:CF3_Result\n"
        ",`monpeni`=:monpeni\n,`daypeni`=:daypeni\n,`arcedit`=:arcedit\n,`editpu`=:editpu\n,`varpu`=:varpu\n"
        ",`regon`=:regon\n,`regask`=:regask\n,`regon1`=:regon1\n,`regmod1`=:regmod1\n,`regmod2`=:regmod2\n"
        ",`regoff`=:regoff\n"
        ",`date_upd`=:date_upd\n"
        ",author=:author\n"
        "where `id`=1";
    EXPECT_EQ(lines.join('\n'), golden);

    // The parameters are exactly the statement's.
    QStringList found;
    // Equal sizes and every found name being a key prove the two sets equal only because the
    // statement above names each parameter once. A parameter that nobody fills, or a value that no
    // parameter uses, fails one of the two checks.
    for (const sql::ParamRef& p : sql::ScanParams(lines.join('\n'))) found << p.name;
    const QVariantMap params = SetupUpdateParams(SampleValues(), "2024-05-01 10:20:30", 7);
    EXPECT_EQ(found.size(), params.size());
    for (const QString& name : found) EXPECT_TRUE(params.contains(name)) << name.toStdString();
    EXPECT_EQ(params.value("Flag_PeniNac").typeId(), QMetaType::QString);  // the texts and the numbers as text
    EXPECT_EQ(params.value("codsubs").toString(), "codsubs-text");
    // The numbering in SampleValues() gives 11 to `regoff`: it is the last of the eleven number
    // columns that run from `monpeni` to `regoff`.
    EXPECT_EQ(params.value("regoff").toString(), "11");
    EXPECT_EQ(params.value("date_upd").toString(), "2024-05-01 10:20:30");
    EXPECT_EQ(params.value("author").toInt(), 7);
    EXPECT_EQ(ConstantUpdateLines().join('\n'), "update `constant` set `value`=:value where lower(`alias`)=:alias;");
}

TEST(OrgSettingsMappings, StoredSettingsAndTheWindowsChoices) {
    struct IconCase { int size, choice, written; };
    // The way from size to choice and back loses sizes that the list does not offer: 32 selects
    // choice 0 and is written back as 16, and so is 0, while 24 selects choice 1 and comes back as
    // 24.
    for (const IconCase c : {IconCase{16, 0, 16}, {24, 1, 24}, {32, 0, 16}, {0, 0, 16}}) {
        EXPECT_EQ(IconChoiceOf(c.size), c.choice) << c.size;
        EXPECT_EQ(IconSizeOf(IconChoiceOf(c.size)), c.written) << c.size;
    }
    EXPECT_EQ(IconSizeOf(4), 64);

    // "Нет", "Внизу", "Вверху", "Слева", "Справа" are 9, 0, 1, 2, 3; another code selects nothing and stays.
    struct PlaceCase { int code, choice; };
    // The second argument of TabPlaceCodeOf() is the code stored before, and it is returned when
    // the choice is -1. So code 5 gives choice -1 and then 5 again, while code 9 gives choice 0
    // and is found again from the choice alone.
    for (const PlaceCase c : {PlaceCase{9, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, -1}, {-1, -1}}) {
        EXPECT_EQ(TabPlaceChoiceOf(c.code), c.choice) << c.code;
        EXPECT_EQ(TabPlaceCodeOf(c.choice, c.code), c.code) << c.code;
    }
    // A real choice wins over the stored code: choice 1 gives 0 although 5 was stored.
    EXPECT_EQ(TabPlaceCodeOf(1, 5), 0);
    EXPECT_EQ(HintCornerChoiceOf(4), 4);
    EXPECT_EQ(HintCornerChoiceOf(7), -1);
    EXPECT_EQ(HintCornerCodeOf(-1, 7), 7);
    // A width of 0 is shown as 150, any other as it is. The maximum matches a third of the screen
    // width without its fraction: 1366 / 3 = 455.33, so 455.
    EXPECT_EQ(TabWidthShown(0), 150);
    EXPECT_EQ(TabWidthShown(90), 90);
    EXPECT_EQ(TabWidthMaximum(1366), 455);
    EXPECT_EQ(PayWorkModeChoiceOf(-3), 0);
    EXPECT_EQ(PayWorkModeChoiceOf(1), 1);
    // The first argument is the work mode: in mode 0 the cash number is stored as 0 whatever was
    // entered, in mode 1 the 7 is kept.
    EXPECT_EQ(CashNumberToStore(0, 7), 0);
    EXPECT_EQ(CashNumberToStore(1, 7), 7);
    EXPECT_EQ(ProducerDriver(0), "AddIn.FprnM45");
    EXPECT_EQ(ProducerDriver(1), "Addin.DrvFR");
    EXPECT_EQ(ProducerDriver(2), "");
}

// ------------------------------------------------------------------------------------------------ the window

class OrgSettingsWindow : public ShellDbTest {
protected:
    OrgSettingsWindow() {
        // Constants that differ from the setup row, so that any constant written shows.
        Sql({"update `setup` set `name`='ТСЖ Ромашка', `fio_head`='Иванов', `phone`='22-33', `CF3_Result`=0, "
             "`flag_penistart`=0, `regon`=2, `varpu`=3, `monpeni`=1, `daypeni`=10, `olson`=4, "
             "`date_upd`='2001-01-01 00:00:00', `author`=99 where `id`=1",
             "update `constant` set `value`='constant kept'"});
        // Several of these values are ones the window cannot show as they are: 5 and 9 match no
        // choice, 32 is not an offered icon size, "My.Driver" is not the driver of type 1, and
        // cash number 4 stands beside work mode 0. The tests below rely on these exact values to
        // see what is kept, mapped or replaced.
        form.ReplaceSettings({{"view.panel.tabplace", 5}, {"view.ico.mainpanel", 24}, {"view.ico.panel", 32},
                              {"kkm.type", 1},            {"kkm.driver", "My.Driver"}, {"pay.workmode", 0},
                              {"pay.cashnumber", 4},      {"view.hint.corner", 9}});
        appdirs::SetSettingsFolder(settingsDir.path());
    }
    // Runs before the members are destroyed, so the settings folder is switched back while the
    // temporary directory still exists.
    ~OrgSettingsWindow() override { appdirs::SetSettingsFolder(settingsBefore_); }
    // The settings file as written: what a program killed after OK reads at its next start.
    QVariantMap SavedSettings() {
        QVariantMap saved;
        ReadSetup(saved, dm.AuthorId(), settingsDir.path());
        return saved;
    }
    QTemporaryDir settingsDir;
    // Initialised before the constructor's body runs, and so before SetSettingsFolder() there.
    // Read any later, it would hold the temporary folder itself.
    const QString settingsBefore_ = appdirs::SettingsFolder();  // given back at the end

    // The window is not owned by the caller: it deletes itself after OK or Cancel. Keep the result
    // in a QPointer, and delete it by hand when a refused OK leaves it open and another window is
    // to follow.
    TFormSet* Open() {
        auto* w = new TFormSet(form, dm);
        w->Execute(0);
        return w;
    }
    QString Constant(const QString& alias) {
        return Value("select `value` from `constant` where `alias`='" + alias + "'");
    }
};

TEST_F(OrgSettingsWindow, OkWithoutChangesRewritesTheRowAndNoConstant) {
    QPointer<TFormSet> w = Open();
    EXPECT_EQ(w->FieldValue("name").toString(), "ТСЖ Ромашка");
    EXPECT_EQ(form.OrganisationName, "ТСЖ Ромашка");
    EXPECT_TRUE(w->ChangedConstants().empty());
    ASSERT_TRUE(w->OkClick());
    Settle();
    EXPECT_TRUE(w.isNull());  // OK closes the window
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('|').toStdString();
    // The fixture stored author 99 and a change time in 2001, so 7 and a time within the last hour
    // can only come from this OK. The row is rewritten even when no control was changed.
    EXPECT_EQ(Value("select `author` from `setup` where `id`=1"), "7");
    EXPECT_EQ(Value("select `date_upd` > now() - interval 1 hour from `setup` where `id`=1"), "1");  // a new change time
    // Every constant was set to the same text, which differs from the values in the row; a count
    // of 0 therefore means that not one of them was written.
    EXPECT_EQ(Value("select count(*) from `constant` where `value`<>'constant kept'"), "0");
    // Values without a control and the other columns go back as they were.
    EXPECT_EQ(Value("select concat(`name`,'|',`regon`,'|',`varpu`,'|',`monpeni`,'|',`daypeni`,'|',`olson`) from `setup`"),
              "ТСЖ Ромашка|2|3|1|10|4");
}

TEST_F(OrgSettingsWindow, OnlyTheConstantsOfChangedControlsAreWritten) {
    QPointer<TFormSet> w = Open();
    // The quotes and the ":name" inside the value would damage a statement put together as text,
    // or be taken for a parameter. Bound, they must arrive unchanged in both tables.
    w->SetFieldValue("name", "ТСЖ \"Берёзка\" :name");
    w->SetFieldValue("Flag_PeniStart", true);
    w->SetFieldValue("f3_monthpu", 6);
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Constant("name"), "ТСЖ \"Берёзка\" :name");
    // The alias of a constant need not be its column's name: `Flag_PeniStart` goes to
    // "cf3_penistart", and a ticked box is stored as "1".
    EXPECT_EQ(Constant("cf3_penistart"), "1");
    EXPECT_EQ(Constant("f3_monthpu"), "6");
    EXPECT_EQ(Constant("fio_head"), "constant kept");
    EXPECT_EQ(Value("select concat(`name`,'|',`flag_penistart`,'|',`f3_monthpu`) from `setup`"),
              "ТСЖ \"Берёзка\" :name|1|6");
    EXPECT_EQ(form.OrganisationName, "ТСЖ \"Берёзка\" :name");
}

TEST_F(OrgSettingsWindow, AFailedUpdateIsReportedRolledBackAndKeepsTheWindowOpen) {
    QPointer<TFormSet> w = Open();
    w->SetFieldValue("name", "Новое имя");
    w->SetFieldValue("phone", "99-99");
    w->SetFieldValue("pay.cashnumber", 3);
    // The row can no longer be written: a column the statement names is gone.
    Sql({"alter table `setup` drop column `sberserv`"});
    EXPECT_FALSE(w->OkClick());
    Settle();
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(rec.boxes.size(), 1u);
    // Only the fixed beginning is compared, because the rest is the database server's own wording.
    // The dropped column's name is looked for separately.
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Error changing a record of the table \"SetUp\"!!!Error ")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("sberserv"));
    EXPECT_EQ(Constant("name"), "constant kept");
    EXPECT_EQ(Constant("phone"), "constant kept");
    EXPECT_EQ(Value("select `name` from `setup`"), "ТСЖ Ромашка");
    // The field held 3 when OK was pressed. Settings kept in `form` may change only once the
    // database has accepted the row, otherwise the two would disagree after a failure.
    EXPECT_EQ(form.Setting("pay.cashnumber").toInt(), 4);  // no workstation setting taken either
    EXPECT_EQ(w->FieldValue("name").toString(), "Новое имя");                   // the user's input stays
}

TEST_F(OrgSettingsWindow, StoredChoicesAreKeptOrMappedAsTheWindowOffersThem) {
    QPointer<TFormSet> w = Open();
    // The choice -1 means that nothing is selected. On OK it lets the stored code through, which
    // is why 5 and 9 are still there afterwards, whereas icon size 32 was shown as choice 0 and
    // becomes 16.
    EXPECT_EQ(w->FieldValue("view.panel.tabplace").toInt(), -1);  // place 5 is no choice
    EXPECT_EQ(w->FieldValue("view.hint.corner").toInt(), -1);
    EXPECT_EQ(w->FieldValue("view.ico.mainpanel").toInt(), 1);
    EXPECT_EQ(w->FieldValue("view.ico.panel").toInt(), 0);
    EXPECT_EQ(w->FieldValue("kkm.driver").toString(), "Addin.DrvFR");  // a stored driver gives way to the producer's
    // The fixture's work mode is 0, which has no cash number of its own, so the field is closed
    // and the stored 4 turns into 0 on OK.
    EXPECT_FALSE(w->FieldEnabled("pay.cashnumber"));
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(form.Setting("view.panel.tabplace").toInt(), 5);
    EXPECT_EQ(form.Setting("view.hint.corner").toInt(), 9);
    EXPECT_EQ(form.Setting("view.ico.mainpanel").toInt(), 24);
    EXPECT_EQ(form.Setting("view.ico.panel").toInt(), 16);
    EXPECT_EQ(form.Setting("pay.cashnumber").toInt(), 0);  // the main mode has no cash number
    EXPECT_EQ(form.Setting("kkm.driver").toString(), "Addin.DrvFR");
    EXPECT_EQ(form.Setting("kkm.modedriver").toInt(), 1);
    // OK writes the settings file at once, the register's keys with the rest.
    const QVariantMap saved = SavedSettings();
    EXPECT_EQ(saved.value("kkm.driver").toString(), "Addin.DrvFR");
    EXPECT_EQ(saved.value("kkm.modedriver").toInt(), 1);
    EXPECT_EQ(saved.value("kkm.type").toInt(), 1);
    EXPECT_EQ(saved.value("view.ico.panel").toInt(), 16);
}

TEST_F(OrgSettingsWindow, TheRemoteCashDeskKeepsItsNumberAndCancelRestoresTheRegisterType) {
    {
        QPointer<TFormSet> w = Open();
        w->SetFieldValue("pay.workmode", 1);
        EXPECT_TRUE(w->FieldEnabled("pay.cashnumber"));
        w->SetFieldValue("pay.cashnumber", 5);
        ASSERT_TRUE(w->OkClick());
        EXPECT_EQ(form.Setting("pay.cashnumber").toInt(), 5);
        EXPECT_EQ(form.Setting("pay.workmode").toInt(), 1);
        // The first window has to be gone before the second one is opened below.
        Settle();
    }
    QPointer<TFormSet> w = Open();
    w->SetFieldValue("kkm.type", 2);
    // Choosing a type changes the setting before OK, so Cancel has to put the old value back: 1
    // becomes 2 here and is 1 again at the end.
    EXPECT_EQ(form.Setting("kkm.type").toInt(), 2);  // the driver buttons use the chosen type at once
    // Type 2 has no driver name, see ProducerDriver(2) above, and without a driver the status
    // button has nothing to ask.
    EXPECT_EQ(w->FieldValue("kkm.driver").toString(), "");
    EXPECT_FALSE(w->StatusEnabled());
    EXPECT_FALSE(w->FieldValue("devicedatetime").toString().isEmpty());
    w->PressCancel();
    Settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(form.Setting("kkm.type").toInt(), 1);
}

TEST_F(OrgSettingsWindow, DriverButtonsReachTheRegisterLayerThroughTheFactory) {
    QPointer<TFormSet> w = Open();
    // No handler is registered yet, so the factory reports the command in a box. The window must
    // enable its buttons again after such a refusal too.
    w->PressStatus();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Not available in this version: kkm.status");
    EXPECT_TRUE(w->OkEnabled());

    QVariantMap seen;
    // The handler runs inside PressStatus(), so it sees the window in its waiting state. It
    // answers through the object passed as "target", calling ShowDeviceStatus by name; that method
    // must stay invokable and keep its two QString parameters, or the call finds nothing.
    Windows().Register("kkm.status", [&](const QVariantMap& args) {
        seen = args;
        EXPECT_FALSE(w->OkEnabled());  // the buttons wait for the register
        QMetaObject::invokeMethod(args.value("target").value<QObject*>(), "ShowDeviceStatus",
                                  Q_ARG(QString, "Штрих-М ФР-К, заводской номер 001"), Q_ARG(QString, "01.05.2024 10:00"));
        return true;
    });
    w->PressStatus();
    // The handler refers to `seen` and `w`, which end with this test, so it is replaced by an
    // empty one before they go.
    Windows().Register("kkm.status", {});
    EXPECT_EQ(seen.value("driver").toString(), "Addin.DrvFR");
    EXPECT_EQ(seen.value("type").toInt(), 1);
    EXPECT_EQ(w->FieldValue("device").toString(), "Штрих-М ФР-К, заводской номер 001");
    EXPECT_EQ(w->FieldValue("devicedatetime").toString(), "01.05.2024 10:00");
    EXPECT_TRUE(w->OkEnabled());
}

TEST_F(OrgSettingsWindow, ViewChoicesShowOnTheTabStripAtOnce) {
    QPointer<TFormSet> w = Open();
    // The field takes the place in the list, the form the code: choice 3 is code 2, choice 2 is
    // code 1, and choice 0 is code 9, which hides the strip. The option "tabplacehv" is open for
    // the left side and closed for the top.
    w->SetFieldValue("view.panel.tabplace", 3);  // left
    EXPECT_EQ(form.TabPlace, 2);
    EXPECT_TRUE(w->FieldEnabled("view.panel.tabplacehv"));
    EXPECT_EQ(w->FieldValue("view.panel.tabstyle").toInt(), 0);
    w->SetFieldValue("view.panel.tabplace", 0);  // none
    EXPECT_FALSE(form.TabPanelShown());
    w->SetFieldValue("view.panel.tabplace", 2);  // top
    EXPECT_EQ(form.TabPlace, 1);
    EXPECT_FALSE(w->FieldEnabled("view.panel.tabplacehv"));
    // Stands in for the colour dialog, which would otherwise wait for a user.
    w->ChooseColor = [](const QColor&) { return QColor(10, 20, 30); };
    w->PickSelectedColor();
    EXPECT_EQ(form.SelectedColor, QColor(10, 20, 30));
    w->PressCancel();
    Settle();
    // Cancel stores nothing of it.
    EXPECT_EQ(form.Setting("view.panel.tabplace").toInt(), 5);
    EXPECT_FALSE(form.HasSetting("view.panel.selectedcolor"));
}

TEST_F(OrgSettingsWindow, EveryPageIsDrawn) {
    Sql({"update `setup` set `zipcode`='620000', `city`='Екатеринбург', `street`='Ленина', `house`='5', "
         "`oktmo`='65701000' where `id`=1"});
    QPointer<TFormSet> w = Open();
    form.show();
    // The window sits inside a frame of the work area, and the frame is what gets resized and
    // drawn, so the pictures include its title and border.
    QWidget* frame = w->parentWidget();
    frame->resize(760, 600);
    for (int page = 0; page < w->PageCount(); ++page) {
        w->ShowPage(page);
        // Lets the page just chosen be laid out and painted before it is grabbed.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Grab(frame, QString("org_settings_page%1.png").arg(page)).isEmpty());
    }
    form.hide();
}

TEST_F(OrgSettingsWindow, TheCommandsOpenTheirWindowsOnlyOnce) {
    RegisterSettingsWindows(Windows(), form, dm);
    RegisterWorkingMonthWindow(Windows(), form, dm);
    for (const char* name : {"setup", "setperiod", "start"}) {
        EXPECT_TRUE(Windows().Open(name));
        EXPECT_TRUE(Windows().Open(name));  // brought forward, not opened again
    }
    QStringList names;
    for (TWorkWindow* w : form.WorkWindows()) names << w->objectName();
    // Sorted because the check is about which windows are open, not about their order. Two
    // openings of each command leave three windows, not six.
    names.sort();
    EXPECT_EQ(names, QStringList({"FormDateSet", "FormSet", "FormStart"}));
    EXPECT_EQ(Shell().HelpTopic().isEmpty(), false);
    // The registered commands use this test's `form` and `dm`, so they are emptied before those
    // objects are destroyed.
    for (const char* name : {"setup", "setperiod", "start", "checkupdates"}) Windows().Register(name, {});
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('|').toStdString();
}

// The organisation's name heads every receipt: an empty or blank one is refused, the field named and focused, and
// nothing is written; the window stays open with the input.
TEST_F(OrgSettingsWindow, AnEmptyOrganisationNameIsRefused) {
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(typed);
        QPointer<TFormSet> w = Open();
        w->SetFieldValue("name", QString::fromUtf8(typed));
        // A valid change beside the refused one: the phone must stay "22-33" as well, since OK
        // saves everything or nothing.
        w->SetFieldValue("phone", "99-99");
        rec.Clear();
        EXPECT_FALSE(w->OkClick());
        Settle();
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Не заполнено поле \"%1\"").arg(form.GetLangItem("Name")));
        EXPECT_EQ(Value("select concat(`name`,'|',`phone`) from `setup`"), "ТСЖ Ромашка|22-33");
        EXPECT_EQ(Constant("name"), "constant kept");
        EXPECT_EQ(w->FieldValue("name").toString(), QString::fromUtf8(typed));
        // A refused window stays open, so it is removed by hand before the next round opens its
        // own.
        delete w;
        Settle();
    }
}

// Texts and numbers past their `setup` column: every character stays in the field, OK is refused by the field's
// label and the column's limit, and nothing is written or cut.
TEST_F(OrgSettingsWindow, TextsAndNumbersPastTheirColumnAreRefusedByTheirLabel) {
    // Each text goes past its column's limit: 9999999999 is above 4294967295, the largest unsigned
    // 32-bit number, 256 letters are one more than 255, and three digits are one more than 2.
    struct Case {
        const char* name;
        const char* field;
        QString typed;
        QString box;
    } cases[] = {
        {"ten digits in an unsigned int", "sberserv", "9999999999",
         "Поле \"N услуги в системе \"Город\" Сбербанка\" вмещает числа от 0 до 4294967295"},
        {"a name of 256 letters", "name", QString(256, QChar(u'Ж')),
         "Поле \"" + form.GetLangItem("Name") + "\" вмещает не больше 255 символов"},
        {"a paste of 10 000 characters into the phones", "phone", QString(10000, QChar(u'7')),
         "Поле \"Телефоны\" вмещает не больше 100 символов"},
        {"three digits of a region code", "codereg", "123", "Поле \"Код региона\" вмещает не больше 2 символов"},
    };
    // Unlike concat, concat_ws skips a NULL column instead of making the whole result NULL, so the
    // comparison still works if one of them is empty. The change time is included to show that the
    // row was not touched at all.
    const QString before = Value("select concat_ws('|', `name`, `phone`, `codereg`, `sberserv`, `date_upd`) from `setup`");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TFormSet> w = Open();
        w->SetFieldValue(c.field, c.typed);
        EXPECT_EQ(w->FieldValue(c.field).toString(), c.typed) << "nothing is cut in the field";
        rec.Clear();
        EXPECT_FALSE(w->OkClick());
        Settle();
        ASSERT_FALSE(w.isNull());
        ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join('|').toStdString();
        EXPECT_EQ(rec.boxes[0].text, c.box);
        EXPECT_EQ(Value("select concat_ws('|', `name`, `phone`, `codereg`, `sberserv`, `date_upd`) from `setup`"), before);
        EXPECT_EQ(Constant("name"), "constant kept");
        delete w;
        Settle();
    }
    // The 4 in tinyint(4) is a display width and does not affect the range; 128 is the first
    // number above it.
    EXPECT_EQ(ColumnTypeRefusal("tinyint(4)", "x", "128"), "Поле \"x\" вмещает числа от -128 до 127");
    // Ten digits with two after the point leave eight before it, hence 99999999.99. "unsigned"
    // raises the lower bound to 0, which is what refuses -1.
    EXPECT_EQ(ColumnTypeRefusal("decimal(10,2) unsigned", "x", "-1"), "Поле \"x\" вмещает числа от 0 до 99999999.99");
    // An empty result means that the value is accepted.
    EXPECT_EQ(ColumnTypeRefusal("text", "x", QString(70000, u'a')), "");
}

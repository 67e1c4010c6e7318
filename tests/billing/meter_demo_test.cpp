// The meter windows on the demo information base, as a user meets them: the meter list of an account with a year of
// readings, the quick entry of its month, the parameters of one of its meters, the report of its readings, and the
// meter list of a house. Pictures of each are saved under the temporary folder.
#include "billing/meter_list_window.h"
#include "billing/meter_params_window.h"
#include "billing/meter_readings_window.h"
#include "billing/meter_report_window.h"
#include "meter_fixture.h"
#include "platform/sql.h"
#include "reports/document_window.h"
#include "support/author.h"

#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>

namespace {

// Fills an empty scratch database from the demo script, then sets up the shell, data module,
// month, clock, captions and window registrations in the constructor. It does not derive from
// MeterTest, whose constructor inserts accounts and services of its own, and borrows just the
// static helpers Settle and Grab from it.
class MeterDemoTest : public ::testing::Test {
protected:
    MeterDemoTest() : db(testing_support::ScratchDatabase::Empty), dm(form) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        // dm opens a connection of its own below, so the script's rows have to be committed before
        // it can see them.
        db.Conn().Commit();
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the demo database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.SetLanguageCode(QStringLiteral("rus"));
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        // The clock stands on 20 December 2026, inside the working month set just above, so the
        // result does not depend on the day the test runs.
        tdt::SetClock([] { return tdt::EncodeDate(2026, 12, 20) + tdt::EncodeTime(10, 0, 0); });
        form.resize(1280, 860);
        LoadCaptions();
        // The month comes from dm, so SetWorkDate has to run before this.
        dm.DefTarifs(dm.Month().WorkDate);
        RegisterMeterWindows(Windows(), dm, dm.Registry());
    }
    ~MeterDemoTest() override {
        // Windows are closed and their deferred deletes carried out while form and dm still exist.
        // The shell pointer is cleared at the end because it points at form, a member that is
        // destroyed right after this body.
        form.ActionCloseAllExecute();
        MeterTest::Settle();
        tdt::SetClock({});
        SetShell(nullptr);
    }
    // First column of the first row. No row gives a null string, which is what the isEmpty check
    // on the account relies on.
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        return ds->IsEmpty() ? QString() : ds->AsString(0);
    }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

}  // namespace

TEST_F(MeterDemoTest, MeterWindowsOfAnAccountAndAHouse) {
    // The account with the most meters.
    const QString account = Value(QStringLiteral(
        "select `idowner` from `counters` group by `idowner` order by count(*) desc, `idowner` limit 1"));
    ASSERT_FALSE(account.isEmpty());
    // Passes the id, the code, the full name and, from `addres`, the house id. The house list
    // opened at the end is expected to belong to that house.
    form.SetCurrentAccount(
        {account.toLongLong(), Value(QStringLiteral("select `code` from `accounts` where `id`=%1").arg(account)),
         Value(QStringLiteral("select concat(`last_name`,' ',`first_name`,' ',`middle_name`) "
                              "from `accounts` where `id`=%1")
                   .arg(account)),
         Value(QStringLiteral("select `addres` from `accounts` where `id`=%1").arg(account)).toInt()});

    TExecute rights;
    rights.Access.Read = rights.Access.Write = rights.Access.Insert = rights.Access.Edit = rights.Access.Delete = true;
    ASSERT_TRUE(Windows().Open(QStringLiteral("listcount"), {{QStringLiteral("Execute"), QVariant::fromValue(rights)}}));
    // One TFormCount is open at this point, so looking it up by class is unambiguous.
    TFormCount* list = LastWindowOf<TFormCount>();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->MeterRows(), 1);
    EXPECT_GE(list->ReadingRows(), 6);
    MeterTest::Grab(list, QStringLiteral("meter_demo_list.png"));
    MeterTest::Grab(&form, QStringLiteral("meter_demo_main.png"));

    ASSERT_TRUE(Windows().Open(QStringLiteral("entercount")));
    TFormEnterCount* entry = LastWindowOf<TFormEnterCount>();
    ASSERT_NE(entry, nullptr);
    // The command was given no arguments, so the window has to take the account from the shell.
    EXPECT_EQ(entry->Model().AccountCode(), form.CurrentAccount().Code);
    EXPECT_FALSE(entry->Model().Rows.empty());
    MeterTest::Grab(entry, QStringLiteral("meter_demo_entry.png"));

    // No row is chosen first: EditMeter works on the meter the list selected when it opened.
    list->EditMeter();
    TFormCountParm* params = LastWindowOf<TFormCountParm>();
    ASSERT_NE(params, nullptr);
    EXPECT_FALSE(params->FieldValue("sn").toString().isEmpty());
    MeterTest::Grab(params, QStringLiteral("meter_demo_params.png"));

    list->OpenReport();
    TFormCountPrint* report = LastWindowOf<TFormCountPrint>();
    ASSERT_NE(report, nullptr);
    // OpenReport just opens the report window; the document is produced by Run, which returns the
    // window that shows it.
    TPrintForm* doc = report->Run();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->EditorText().contains(QStringLiteral("Информация по ИПУ")));
    MeterTest::Grab(doc, QStringLiteral("meter_demo_report.png"));

    ASSERT_TRUE(Windows().Open(QStringLiteral("listcounthouse"), {{QStringLiteral("Execute"), QVariant::fromValue(rights)}}));
    // The account's list is still open and is a TFormCount as well, so LastWindowOf could return
    // either one. Flat() is false for the house list, and that tells them apart.
    TFormCount* house = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* x = qobject_cast<TFormCount*>(w); x && !x->Model().Tables().Flat()) house = x;
    ASSERT_NE(house, nullptr);
    EXPECT_FALSE(house->Model().Tables().Flat());
    EXPECT_EQ(house->Model().OwnerId(), form.CurrentAccount().HouseId);
    MeterTest::Grab(house, QStringLiteral("meter_demo_house.png"));
    // The recorder has been collecting since the fixture was built, so a message box at any step
    // above fails the test and its text is printed.
    EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? std::string() : rec.boxes.front().text.toStdString());
}

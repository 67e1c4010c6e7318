// The fixture of the meter windows: a main window with a data module on a scratch copy of the template information
// base, the working month March 2026 and a fixed clock (10 March 2026), captions loaded, messages recorded; a house,
// two accounts and metered services with a metered cold-water tariff; helpers that add meters and readings.
#pragma once

#include "billing/meter_windows.h"
#include "common/captions.h"
#include "common/interface_items.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/author.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// An open window of that class (the one found last).
template <class W>
W* LastWindowOf() {
    // Null when no such window exists. Qt promises no order for allWidgets, so with two windows of
    // the class the result is arbitrary: close the old one and call Settle before looking for the
    // new one. Hidden windows count too.
    W* found = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* x = qobject_cast<W*>(w)) found = x;
    return found;
}

// Shared base of the meter window tests. Test data goes in through db's own connection while the
// windows work through dm's, so the helpers commit after writing; otherwise the windows would not
// see the rows.
class MeterTest : public ::testing::Test {
protected:
    MeterTest() : dm(form) {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        tdt::SetClock([] { return tdt::EncodeDate(2026, 3, 10) + tdt::EncodeTime(12, 0, 0); });
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.SetWorkDate(tdt::EncodeDate(2026, 3, 1));
        form.resize(1200, 800);
        LoadCaptions();
        RegisterMeterWindows(Windows(), dm, dm.Registry());
        // Commas separate the statements, while neighbouring literals without a comma are joined
        // into one, so a lost comma would merge two statements. Services 5, 9 and 7 have `flag_pu`
        // 1 and service 1 has 0. The three accounts share house 1, and `date_calc` matches the
        // working month set above.
        Sql({"update `setup` set `date_calc`='2026-03-01'", "insert into `services` (`id`,`name`,`flag_pu`,`pu_year`) values (5,'Холодное водоснабжение',1,6),"
             "(9,'Горячее водоснабжение',1,4),(7,'Электроснабжение',1,16),(1,'Содержание',0,0)",
             "insert into `price` (`id`,`service`,`measure`,`alias`,`code`,`name`,`size_len`,`size_dec`,`last_value`,"
             "`date_start`) values (10,5,5,'T5','T5','Холодная вода по счетчику',10,5,45.68,'2026-01-01')",
             "insert into `priceval` (`idowner`,`value`,`date_start`,`date_end`) values (10,45.68,'2026-01-01',"
             "'0000-00-00')",
             "insert into `houses` (`id`,`street`,`home`,`home_alpha`) values (1,'ул. Лесная',7,'а')",
             "insert into `accounts` (`id`,`code`,`last_name`,`first_name`,`middle_name`,`addres`,`flat`,`num_reg`,"
             "`space_total`,`space_living`,`services`) values (1,'0000000001','Петров','Иван','Сергеевич',1,5,2,54.3,"
             "38.1,'5,100,10;1,100,0;'),(2,'0000000002','Сидорова','Анна','Павловна',1,6,1,33,20,'1,100,0;'),"
             "(3,'0000000003','Кузнецов','Олег','',1,7,3,60,41,'')"});
        // Has to follow the inserts, so that the price rows exist when the tariffs are set up.
        dm.DefTarifs(dm.Month().WorkDate);
        // Just the id, code and name are given here; the house is set by the separate call below.
        form.SetCurrentAccount({1, QStringLiteral("0000000001"), QStringLiteral("Петров Иван Сергеевич")});
        form.SetCurrentHouse(1);
    }
    ~MeterTest() override {
        form.ActionCloseAllExecute();
        // Closing may leave work windows behind, so the remaining ones are deleted by hand. The
        // class is matched by name, which needs no declaration of it here, and form is skipped
        // because it is a member and must not be deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->inherits("TWorkWindow")) delete w;
        Settle();
        tdt::SetClock({});
        SetShell(nullptr);
    }

    // Statements on the test's own connection, committed.
    void Sql(std::initializer_list<const char*> statements) {
        // The statements run in the order given and share one commit at the end.
        for (const char* s : statements) db.Conn().Execute(QString::fromUtf8(s));
        db.Conn().Commit();
    }
    // One statement, committed; the id it inserted.
    qint64 Sql(const QString& statement) {
        // The id belongs to the connection's last statement, so it is read before Commit sends
        // another. For statements that insert nothing, such as a trigger definition, callers
        // ignore the result.
        db.Conn().Execute(statement);
        const qint64 id = static_cast<qint64>(db.Conn().LastInsertId());
        db.Conn().Commit();
        return id;
    }
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        return ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
    }

    // A meter; its id.
    qint64 AddMeter(qint64 owner, int service, int number, int direction = 0, int sizeLen = 9, int sizeDec = 3,
                    const QString& table = QStringLiteral("counters"), const QString& dateEnd = QStringLiteral("0000-00-00")) {
        // %4 occurs twice, so the number also forms the serial: number 2 gives 'SN-2'. The default
        // size of 9 digits with 3 decimals leaves 6 before the point, so such a meter turns over
        // at 1000000.
        return Sql(QStringLiteral("insert into `%1` (`idowner`,`service`,`number`,`sn`,`sc_dir`,`size_len`,`size_dec`,"
                           "`date_start`,`date_end`) values (%2,%3,%4,'SN-%4',%5,%6,%7,'2025-06-01','%8')")
                .arg(table)
                .arg(owner)
                .arg(service)
                .arg(number)
                .arg(direction)
                .arg(sizeLen)
                .arg(sizeDec)
                .arg(dateEnd));
    }
    // A reading; its id.
    qint64 AddReading(qint64 meter, const QString& month, double value, double volume,
                      const QString& table = QStringLiteral("countersval")) {
        // The month is given as yyyymm and the reading is dated the 20th of it: "202603" gives
        // 2026-03-20. The volume is stored as passed and not worked out from the value, so a test
        // must supply a figure that fits the readings before it.
        return Sql(QStringLiteral("insert into `%1` (`idowner`,`date_month`,`date_in`,`value`,`volume`,`author`) values "
                           "(%2,'%3','%4-%5-20',%6,%7,1)")
                .arg(table)
                .arg(meter)
                .arg(month, month.left(4), month.mid(4, 2))
                .arg(value, 0, 'f', 5)
                .arg(volume, 0, 'f', 5));
    }
    // Every right on the meter tables.
    static TExecute AllRights() {
        TExecute e;
        e.Access.Show = e.Access.Read = e.Access.Write = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
        return e;
    }

public:
    // processEvents does not carry out deferred deletes by itself, so they are sent explicitly,
    // and once more for deletes posted while the other events ran. It is public and static so that
    // fixtures not derived from this class can call it.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a picture of a widget under the temporary folder; its path.
    static QString Grab(QWidget* w, const QString& name) {
        // The name is used as it stands, so a later picture of the same name replaces the earlier
        // one.
        const QString path = QDir::temp().filePath(name);
        w->grab().save(path);
        return path;
    }
protected:
    template <class W>
    W* OpenWindow() const {
        return LastWindowOf<W>();
    }

    // The order of the members matters: dm is built from form and so comes after it. Destruction
    // runs backwards, so dm goes first and the scratch database last, after everything that uses
    // it.
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

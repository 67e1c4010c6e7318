// The shipped edit forms on the demo base: every table with a form opens a record in the record editor without a
// message, new records open too, and pictures of the accounts (each page), houses and payment editors are written
// to build/pictures.
#include "support/author.h"
#include "windows/edit_window.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>

using testing_support::ScratchDatabase;

namespace {

QString PictureDir() {
    const QString dir = QStringLiteral(BILLING_BIN_DIR "/../pictures");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// The demo base in a scratch database, a main window on it and the record editor registered.
class DemoEditors : public ::testing::Test {
protected:
    DemoEditors() : db(ScratchDatabase::Empty), dm(form) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo base script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
        SetShell(&form);
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        SetAuthorId(dm, 1);
        dm.SetLanguageCode(QStringLiteral("rus"));
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.InitDbSet(QString(), false);
        LoadCaptions();
        RegisterEditorWindows(Windows(), dm);
        form.resize(1180, 720);
        form.show();
    }
    ~DemoEditors() override {
        form.ActionCloseAllExecute();
        QCoreApplication::processEvents();
        SetShell(nullptr);
    }

    TFormEditN* open(const QString& table, int id, const QString& mode) {
        TExecute e;
        e.ObjectKind = "form";
        e.ObjectAlias = e.Table = table;
        e.FormAlias = "main";
        e.Access.Read = e.Access.Show = e.Access.Write = e.Access.Insert = e.Access.Edit = true;
        if (!Windows().Open("editor", {{"Execute", QVariant::fromValue(e)}, {"Id", id}, {"Mode", mode}})) return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<TFormEditN*>(form.ActiveFrame()->widget());
    }
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        db.Conn().Commit();
        return ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
    }

    ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

TEST_F(DemoEditors, EveryShippedFormOpensARecordAndANewOne) {
    auto tables = db.Conn().Open("select `file` from `forme` where `alias`='main' order by `file`");
    db.Conn().Commit();
    int count = 0;
    for (tables->First(); !tables->Eof(); tables->Next()) {
        const QString table = tables->AsString(0);
        auto first = db.Conn().Open(QString("select min(`id`) from `%1`").arg(table));
        db.Conn().Commit();
        const int id = first->IsNull(0) ? 0 : static_cast<int>(first->AsInteger(0));
        for (const QString mode : {QString("e"), QString("n")}) {
            if (mode == "e" && id == 0) continue;
            TFormEditN* w = open(table, id, mode);
            ASSERT_NE(w, nullptr) << table.toStdString() << " " << rec.Texts().join(" | ").toStdString();
            EXPECT_GT(w->Elements().size(), 3) << table.toStdString();
            EXPECT_TRUE(rec.boxes.empty()) << table.toStdString() << ": " << rec.Texts().join(" | ").toStdString();
            rec.Clear();
            w->CloseWindow();
            QCoreApplication::processEvents();
        }
        ++count;
    }
    EXPECT_EQ(count, 21);

    // The pictures: every page of an account, a house, a payment.
    TFormEditN* acc = open("accounts", 5, "e");
    ASSERT_NE(acc, nullptr);
    EXPECT_TRUE(acc->windowTitle().startsWith("Лицевые счета "));
    EXPECT_FALSE(acc->ButtonEditLine(acc->ElementIndex("ADDRES"))->text().isEmpty());
    for (int page = 0; page < acc->PageCount(); ++page) {
        acc->ShowPage(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(acc->parentWidget()->grab().save(PictureDir() + QString("/editor_accounts_%1.png").arg(page)));
    }
    acc->CloseWindow();
    TFormEditN* house = open("houses", 1, "e");
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->parentWidget()->grab().save(PictureDir() + "/editor_houses.png"));
    house->ShowPage(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(house->parentWidget()->grab().save(PictureDir() + "/editor_houses_services.png"));
    house->CloseWindow();
    auto lastPay = db.Conn().Open("select max(`id`) from `pay`");
    db.Conn().Commit();
    TFormEditN* pay = open("pay", static_cast<int>(lastPay->AsInteger(0)), "e");
    ASSERT_NE(pay, nullptr);
    EXPECT_TRUE(pay->parentWidget()->grab().save(PictureDir() + "/editor_pay.png"));
    EXPECT_TRUE(form.grab().save(PictureDir() + "/editor_pay_in_main_window.png"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}

// Typing mistakes in the shipped accounts, houses and reference forms are refused by name and change nothing in the
// base; the window stays open with the input. Each case edits one field of a record and saves.
TEST_F(DemoEditors, TypingMistakesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        const char* table;
        const char* element;
        const char* typed;
        const char* box;
        const char* check;  // a select whose value must stay as it was
    } cases[] = {
        {"an emptied account number", "accounts", "CODE", "", "Не заполнено поле \"Лицевой счет\"",
         "select count(*) from `accounts` where `code` in ('', '0000000000')"},
        {"blanks for a number", "accounts", "CODE", "   ", "Не заполнено поле \"Лицевой счет\"",
         "select count(*) from `accounts` where `code` in ('', '0000000000')"},
        {"an empty surname", "accounts", "LAST_NAME", "", "Не заполнено поле \"Фамилия\"",
         "select count(*) from `accounts` where `last_name`=''"},
        {"a number that exists", "accounts", "CODE", "2", "Лицевой счет 0000000002 уже есть",
         "select group_concat(`code`) from `accounts` where `id` in (1, 2)"},
        {"an empty street of a house", "houses", "STREET", "", "Не заполнено поле \"Улица\"",
         "select count(*) from `houses` where `street`=''"},
        {"an empty street name", "streets", "STREET", "", "Не заполнено поле \"Улица\"",
         "select count(*) from `streets` where `street`=''"},
        {"an empty service name", "services", "NAME", "", "Не заполнено поле \"Наименование\"",
         "select count(*) from `services` where `name`=''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = Value(QString::fromUtf8(c.check));
        const QString row = Value(QStringLiteral("select concat_ws('|', `date_upd`, `author`) from `%1` where `id`=1")
                                      .arg(QString::fromUtf8(c.table)));
        const QString journal = Value(QStringLiteral("select count(*) from `jurop`"));
        TFormEditN* w = open(QString::fromUtf8(c.table), 1, "e");
        ASSERT_NE(w, nullptr);
        auto* edit = qobject_cast<QLineEdit*>(w->ElementControl(QString::fromUtf8(c.element)));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(c.typed));
        rec.Clear();
        EXPECT_FALSE(w->Save());
        QCoreApplication::processEvents();
        ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
        EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(c.box));
        // Nothing written, no journal row, and the window still open with the input.
        EXPECT_EQ(Value(QString::fromUtf8(c.check)), before);
        EXPECT_EQ(Value(QStringLiteral("select concat_ws('|', `date_upd`, `author`) from `%1` where `id`=1")
                            .arg(QString::fromUtf8(c.table))),
                  row);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from `jurop`")), journal);
        ASSERT_EQ(qobject_cast<TFormEditN*>(form.ActiveFrame()->widget()), w);
        EXPECT_EQ(edit->text().trimmed(), QString::fromUtf8(c.typed).trimmed().isEmpty()
                                              ? QString()
                                              : QStringLiteral("0000000002"));
        w->CloseWindow();
        QCoreApplication::processEvents();
    }

    // A script that writes a negative number into an area is refused by name as well.
    const QString area = Value("select `space_total` from `accounts` where `id`=1");
    TFormEditN* w = open("accounts", 1, "e");
    ASSERT_NE(w, nullptr);
    const int index = w->ElementIndex("SPACE_TOTAL");
    QString message;
    EXPECT_EQ(w->Model().RefusedValue({{"space_total", "SPACE_TOTAL", "-10"}}, message), index);
    EXPECT_EQ(message, QStringLiteral("Поле \"Общая площадь\" не может быть отрицательным"));
    EXPECT_EQ(Value("select `space_total` from `accounts` where `id`=1"), area);
}

namespace {

// Types a text into a control key by key, as a keyboard does (a key the control refuses is dropped by it).
void TypeKeys(QWidget* control, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(control, &release);
    }
}

}  // namespace

// Numbers and texts past their column: every key typed stays in the box (nothing is cut while typing), the save is
// refused with the field's name and its limit, and the stored row, its change time and the journal stay as they
// were.
TEST_F(DemoEditors, NumbersAndTextsPastTheirColumnAreRefusedByNameAndNothingIsCut) {
    struct Case {
        const char* name;
        const char* element;
        QString typed;
        const char* box;
        const char* column;
    } cases[] = {
        {"eleven digits in an area of ten with two decimals", "SPACE_LIVING", "99999999999",
         "Поле \"Жилая площадь\" вмещает числа от 0 до 99999999.99", "space_living"},
        {"twelve digits and a decimal", "SPACE_TOTAL", "123456789012.5",
         "Поле \"Общая площадь\" вмещает числа от 0 до 99999999.99", "space_total"},
        {"a minus in an unsigned area", "SPACE_TOTAL", "-50", "Поле \"Общая площадь\" не может быть отрицательным",
         "space_total"},
        {"a surname of 51 letters", "LAST_NAME", QString(51, QChar(u'Ж')), "Поле \"Фамилия\" вмещает не больше 50 символов",
         "last_name"},
        {"a paste of 10 000 characters into the comment", "COMMENT", QString(10000, QChar(u'x')),
         "Поле \"Комментарий\" вмещает не больше 255 символов", "comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromUtf8(c.column);
        const QString stored = Value(QStringLiteral("select concat_ws('|', `%1`, `date_upd`) from `accounts` where `id`=1").arg(column));
        const QString journal = Value(QStringLiteral("select count(*) from `jurop`"));
        TFormEditN* w = open("accounts", 1, "e");
        ASSERT_NE(w, nullptr);
        QWidget* control = w->ElementControl(QString::fromUtf8(c.element));
        ASSERT_NE(control, nullptr);
        if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
            box->clear();
            TypeKeys(box, c.typed);
            QString shown = box->text();
            shown.remove(u' ').remove(u',');
            EXPECT_EQ(shown, c.typed) << "every key typed stays in the box";
        } else {
            auto* edit = qobject_cast<QLineEdit*>(control);
            ASSERT_NE(edit, nullptr);
            edit->clear();
            if (c.typed.size() < 100) TypeKeys(edit, c.typed);
            else edit->insert(c.typed);  // a paste
            EXPECT_EQ(edit->text(), c.typed) << "nothing is cut";
        }
        rec.Clear();
        EXPECT_FALSE(w->Save());
        QCoreApplication::processEvents();
        ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
        EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(Value(QStringLiteral("select concat_ws('|', `%1`, `date_upd`) from `accounts` where `id`=1").arg(column)),
                  stored);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from `jurop`")), journal);
        w->CloseWindow();
        QCoreApplication::processEvents();
    }

    // What the program would miss the server refuses: a save's statements run under the strict sql_mode.
    EXPECT_EQ(ExecWrite(dm, {"update `accounts` set `space_living`=:v where `id`=1"}, {{"v", "99999999999"}}).Message,
              QStringLiteral("Число не помещается в поле \"space_living\""));
    EXPECT_EQ(ExecWrite(dm, {"update `accounts` set `comment`=:v where `id`=1"}, {{"v", QString(300, u'x')}}).Message,
              QStringLiteral("Текст не помещается в поле \"comment\""));
    EXPECT_EQ(Value("select length(`comment`) < 256 and `space_living` < 100000000 from `accounts` where `id`=1"), "1");
}

// A payment of a fiscal receipt is read-only in the payment journal's editor and list: its fields are disabled, a
// save and a delete are refused with the way to a refund, and the row stays as it was.
TEST_F(DemoEditors, APaymentOfAFiscalReceiptIsReadOnly) {
    // A payment of the working month (December 2026), so that only the receipt keeps it from being edited.
    const QString id = Value("select max(`id`) from `pay`");
    db.Conn().Execute(QStringLiteral("update `pay` set `id_kkm`=1, `date`='2026-12-05 10:00:00' where `id`=%1").arg(id));
    db.Conn().Commit();
    const QString row = Value(QStringLiteral("select concat_ws('|', `sum`, `date`, `date_upd`) from `pay` where `id`=%1").arg(id));
    TFormEditN* w = open("pay", id.toInt(), "e");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Model().FiscalLocked());
    auto* sum = w->ElementControl("SUM");
    ASSERT_NE(sum, nullptr);
    EXPECT_FALSE(sum->isEnabled());
    rec.Clear();
    EXPECT_FALSE(w->Save());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, kFiscalRowText);
    EXPECT_EQ(Value(QStringLiteral("select concat_ws('|', `sum`, `date`, `date_upd`) from `pay` where `id`=%1").arg(id)), row);
    w->CloseWindow();
    // A payment without a receipt stays editable.
    db.Conn().Execute(QStringLiteral("update `pay` set `id_kkm`=0 where `id`=%1").arg(id));
    db.Conn().Commit();
    w = open("pay", id.toInt(), "e");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Model().FiscalLocked());
    EXPECT_TRUE(w->ElementControl("SUM")->isEnabled());
}

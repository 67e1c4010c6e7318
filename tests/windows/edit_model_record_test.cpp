// The record editor's model on a scratch information base, without any window: reading the form and the record,
// binding the elements to their columns, new keys (the "id" element of a new record gives the record's id), and
// the save with its journal row in one transaction.
#include "support/author.h"
#include "windows/edit_model.h"

#include "database/dm_fixture.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

const char* kForm =
    "Type=Form, Height=200, Width=400;\n"
    "Type=SpinEdit, Name=ID, Field=id, Top=10, Left=10, Width=80;\n"
    "Type=MaskEdit, Name=CODE, Field=code, Top=40, Left=10, Width=100;\n"
    "Type=MaskEdit, Name=LAST_NAME, Field=last_name, Top=70, Left=10, Width=100;\n"
    "Type=CheckBox, Name=CLOSE_IS, Field=close_is, Top=100, Left=10, Width=100;\n"
    "Type=MaskEdit, Name=GHOST, Field=no_such_column, Top=130, Left=10, Width=100;\n"
    "Type=Label, Name=NOTE, Field=comment, Caption=\"\", Top=160, Left=10, Width=100;\n";

class EditModelRecord : public DmTest {
protected:
    EditModelRecord() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(10, 20, 30); });
        Sql({"insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`, `close_is`) values "
             "(1, '0000000001', 'Федоров', 'Иван', 'Петрович', 0), (3, '0000000041', 'Иванов', 'Олег', '', 1)",
             "update `files` set `len_key`=10, `CodeFill`='0' where `alias`='accounts'"});
        auto& c = db.Conn();
        c.Execute(QStringLiteral("update `forme` set `forms`=%1 where `file`='accounts' and `alias`='main'")
                      .arg(sql::QuoteText(QString::fromUtf8(kForm))));
        c.Commit();
        dm.InitDbSet(QString(), false);
    }
    ~EditModelRecord() override { tdt::SetClock({}); }

    // A model opened on an accounts record as the window opens it, its elements bound.
    std::unique_ptr<TEditModel> Open(int id, const QString& mode) {
        auto m = std::make_unique<TEditModel>(dm);
        TExecute e;
        e.ObjectKind = "form";
        e.ObjectAlias = e.Table = "accounts";
        e.Access.Read = e.Access.Write = true;
        m->Begin(e, id, mode);
        EXPECT_TRUE(m->ReadFormDescription().Ok()) << rec.Texts().join(" | ").toStdString();
        EXPECT_TRUE(m->ReadRecord().Ok());
        m->PrepareElements();
        return m;
    }

    QString Value(const QString& sql) {
        auto ds = db.Conn().Open(sql);
        db.Conn().Commit();
        return ds->IsEmpty() ? QString("<none>") : ds->AsString(0);
    }
};

TEST_F(EditModelRecord, AnEditedRecordIsBoundAndSavesWhatItIsGiven) {
    auto m = Open(1, "e");
    EXPECT_EQ(m->Caption("Новая"), "Лицевые счета Федоров Иван Петрович");
    EXPECT_TRUE(m->Bound(m->ElementIndex("LAST_NAME")));
    EXPECT_EQ(m->Items[m->ElementIndex("CLOSE_IS")].FieldType, "L");
    // No such column: shown, never written. A label shows a column but does not edit it.
    EXPECT_FALSE(m->Bound(m->ElementIndex("GHOST")));
    EXPECT_TRUE(m->Items[m->ElementIndex("GHOST")].Field.isEmpty());
    EXPECT_FALSE(m->Bound(m->ElementIndex("NOTE")));
    // An edited record keeps its keys.
    EXPECT_EQ(m->NewKey(m->ElementIndex("CODE")), "");
    EXPECT_EQ(m->RowText("last_name"), "Федоров");

    const ModelResult<void> saved = m->Save({{"last_name", "LAST_NAME", "Сидоров"}}, {}, QString());
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    EXPECT_EQ(Value("select `last_name` from `accounts` where `id`=1"), "Сидоров");
    EXPECT_EQ(Value("select concat(`func`, ' ', `table`, ' ', `idowner`, ' ', `info`) from `jurop`"),
              "5 accounts 1 last_name=Сидоров");
    EXPECT_EQ(m->SavedId(), 1);
    EXPECT_EQ(dm.Mark().Id, 1);

    // Nothing changed: nothing is written, not even a journal row.
    ASSERT_TRUE(m->Save({}, {}, QString()).Ok());
    EXPECT_EQ(m->SavedId(), 0);
    EXPECT_EQ(Value("select count(*) from `jurop`"), "1");
}

TEST_F(EditModelRecord, NewRecordTakesTheNextCodeAndTheIdOfItsIdElement) {
    auto m = Open(3, "n");
    EXPECT_EQ(m->Caption("Новая"), "Лицевые счета Новая");
    EXPECT_FALSE(m->HasRow());
    EXPECT_EQ(m->NewKey(m->ElementIndex("CODE")), "0000000042");
    EXPECT_EQ(m->IdElement(), -1);
    EXPECT_EQ(m->NewKey(m->ElementIndex("ID")), "4");
    EXPECT_EQ(m->IdElement(), m->ElementIndex("ID"));

    const ModelResult<void> saved =
        m->Save({{"id", "ID", "4"}, {"code", "CODE", "0000000042"}, {"last_name", "LAST_NAME", "Орлов"}}, {}, "4");
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    EXPECT_EQ(m->SavedId(), 4);
    EXPECT_EQ(Value("select concat(`code`, ' ', `last_name`, ' ', `date_ins`) from `accounts` where `id`=4"),
              "0000000042 Орлов 2024-03-05 10:20:30");
    EXPECT_EQ(Value("select concat(`func`, ' ', `idowner`) from `jurop`"), "4 4");
}

// A table's first edit form carries the placeholder caption "form": the title shows the table's name instead.
TEST_F(EditModelRecord, ThePlaceholderCaptionOfAFirstFormGivesTheTablesName) {
    Sql({"update `forme` set `caption`='form' where `file`='accounts' and `alias`='main'"});
    auto m = Open(3, "n");
    EXPECT_EQ(m->Caption("Новая"), Value("select `name` from `files` where `alias`='accounts'") + " Новая");
    EXPECT_FALSE(m->Caption("Новая").startsWith("form"));
}

// The journal row is a statement of the record's transaction: when it is refused, the record stays as it was.
TEST_F(EditModelRecord, ARefusedJournalRowLeavesTheRecordAsItWas) {
    Sql({"create trigger `refuse_jurop` before insert on `jurop` for each row "
         "signal sqlstate '45000' set message_text = 'journal refused'"});
    auto m = Open(1, "e");
    const ModelResult<void> saved = m->Save({{"last_name", "LAST_NAME", "Сидоров"}}, {}, QString());
    EXPECT_TRUE(saved.Refused());
    EXPECT_TRUE(saved.Message().startsWith("ErrCorTableEntries \"accounts\". Error ")) << saved.Message().toStdString();
    EXPECT_TRUE(saved.Message().contains("journal refused")) << saved.Message().toStdString();
    EXPECT_EQ(Value("select `last_name` from `accounts` where `id`=1"), "Федоров");
    EXPECT_FALSE(dm.ChangePending());
}

// A save the server ends on a lock (a deadlock at the journal row, after the record's UPDATE) is run again whole:
// the record and one journal row once it goes through; nothing when every attempt meets the lock, and the user is
// told the rows are busy. The attempts are counted in a table outside the transaction.
TEST_F(EditModelRecord, ASaveEndedOnALockIsRunWholeAgain) {
    Sql({"create table `attempts` (`n` int not null) engine=MyISAM", "insert into `attempts` values (0)"});
    for (const int lockedAttempts : {1, sql::kTransactionAttempts}) {
        SCOPED_TRACE(lockedAttempts);
        Sql({"update `attempts` set `n`=0", "delete from `jurop`", "update `accounts` set `last_name`='Федоров' where `id`=1",
             "drop trigger if exists `busy_jurop`"});
        db.Conn().Execute(QStringLiteral(
            "create trigger `busy_jurop` before insert on `jurop` for each row begin "
            "update `attempts` set `n`=`n`+1; "
            "if (select `n` from `attempts`) <= %1 then "
            "signal sqlstate '40001' set mysql_errno = 1213, message_text = 'Deadlock found when trying to get lock'; "
            "end if; end").arg(lockedAttempts));
        db.Conn().Commit();
        auto m = Open(1, "e");
        const ModelResult<void> result = m->Save({{"last_name", "LAST_NAME", "Сидоров"}}, {}, QString());
        const bool saved = result.Ok();
        const QString error = result.Message();
        EXPECT_EQ(Value("select `n` from `attempts`"), QString::number(std::min(lockedAttempts + 1, sql::kTransactionAttempts)));
        if (lockedAttempts < sql::kTransactionAttempts) {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_EQ(Value("select `last_name` from `accounts` where `id`=1"), "Сидоров");
            EXPECT_EQ(Value("select concat(count(*), ' ', max(`info`)) from `jurop`"), "1 last_name=Сидоров");
        } else {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(error.startsWith("ErrCorTableEntries \"accounts\". Error " + kRowsBusyText)) << error.toStdString();
            EXPECT_EQ(Value("select `last_name` from `accounts` where `id`=1"), "Федоров");
            EXPECT_EQ(Value("select count(*) from `jurop`"), "0");
        }
    }
}

}  // namespace

// Field rights of constants: loading one entry per rights set, writing only what changed, rows matched without
// letter case, a renamed constant carrying its rows, and a save inside the caller's transaction.
#include "admin/admin_write.h"
#include "database/write_exec.h"
#include "admin/field_rights.h"
#include "admin_fixture.h"
#include "platform/sql.h"

using namespace admin;

namespace {

class FieldRights : public AdminTest {
protected:
    TArrAccessField Load(const QString& field) {
        TArrAccessField list;
        LoadFieldRights(dm.Conn(), "constant", field, list);
        dm.Conn().Commit();
        return list;
    }
    bool Save(const QString& oldField, const QString& newField, const TArrAccessField& list) {
        return ExecTransaction(dm, [&](sql::Connection& c) {
            SaveFieldRights(c, "constant", oldField, newField, list, dm.AuthorId(), NowText());
        }).Ok();
    }
    // Owner, read and write of every row, ordered.
    QString Rows() {
        return Value("select ifnull(group_concat(concat(`idowner`, ':', `table`, '.', `field`, '=', `read`, `write`) "
                     "order by `idowner`, `id` separator ' '), '') from `accessf`");
    }
};

TEST_F(FieldRights, NoRowMeansBothRightsAndOnlyRealChangesAreWritten) {
    TArrAccessField list = Load("KOEF");
    ASSERT_EQ(list.size(), 2);  // the two rights sets of the fresh base
    EXPECT_EQ(list[0].IdOwner, 1);
    EXPECT_EQ(list[1].RightsName, "Только просмотр");
    for (const TAccessField& f : list) EXPECT_TRUE(!f.Exists && f.Read && f.Write && f.IdAccessF.isEmpty());

    ASSERT_TRUE(Save("KOEF", "KOEF", list));  // unchanged
    list[0].Read = false;
    list[0].Read = true;  // changed and changed back
    ASSERT_TRUE(Save("KOEF", "KOEF", list));
    EXPECT_EQ(Rows(), "");

    list[1].Read = false;
    ASSERT_TRUE(Save("KOEF", "KOEF", list));
    EXPECT_EQ(Rows(), "2:constant.KOEF=01");
}

TEST_F(FieldRights, RowsMatchWithoutCaseAndAnUpdateKeepsItsRow) {
    Sql({"insert into `accessf` (`id`, `idowner`, `table`, `field`, `read`, `write`) values "
         "(40, 2, 'Constant', 'koef', 1, 0), (41, 1, 'constant', 'other', 0, 0)"});
    TArrAccessField list = Load("KOEF");
    ASSERT_EQ(list.size(), 2);
    EXPECT_FALSE(list[0].Exists);
    EXPECT_TRUE(list[1].Exists);
    EXPECT_EQ(list[1].IdAccessF, "40");
    EXPECT_TRUE(list[1].Read);
    EXPECT_FALSE(list[1].Write);
    list[1].Write = true;
    list[1].Read = false;
    ASSERT_TRUE(Save("KOEF", "KOEF", list));
    // The row of another case is updated in place: no second row for the set.
    EXPECT_EQ(Rows(), "1:constant.other=00 2:Constant.koef=01");
}

TEST_F(FieldRights, ARenamedConstantCarriesItsRows) {
    Sql({"insert into `accessf` (`idowner`, `table`, `field`, `read`, `write`) values (2, 'constant', 'old', 0, 1)"});
    TArrAccessField list = Load("old");
    list[0].Write = false;
    ASSERT_TRUE(Save("OLD", "fresh", list));
    EXPECT_EQ(Rows(), "1:constant.fresh=10 2:constant.fresh=01");
    EXPECT_EQ(Load("fresh")[1].Read, false);
    EXPECT_TRUE(Load("old")[1].IdAccessF.isEmpty());
}

TEST_F(FieldRights, AFailureAtTheSecondStatementLeavesNothingWritten) {
    Sql({"insert into `accessf` (`idowner`, `table`, `field`, `read`, `write`) values (1, 'constant', 'old', 0, 1)"});
    FailWrites("accessf", "insert");
    TArrAccessField list = Load("old");
    list[1].Read = false;  // set 2 has no row: its insert fails after the rename went through
    EXPECT_FALSE(Save("old", "fresh", list));
    EXPECT_EQ(Rows(), "1:constant.old=01");
    // Nothing of the failed change stays pending on the session, which keeps auto-commit as it was set up.
    EXPECT_FALSE(dm.Conn().HasPendingWrites());
}

TEST_F(FieldRights, WithoutRightsSetsTheListIsEmptyAndNothingIsWritten) {
    Sql({"delete from `access`"});
    TArrAccessField list = Load("KOEF");
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(Save("KOEF", "KOEF", list));
    EXPECT_EQ(Rows(), "");
}

}  // namespace

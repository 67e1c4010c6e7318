// scriptrun with an account runs its script in the account's charge environment: the accounting built-ins give
// the account's charges of the working month.
#include "charges_fixture.h"
#include "script_fixture.h"

namespace {

class ScriptRunCharges : public ChargesFixture {
protected:
    QString Run(const QString& script, const QString& account) {
        return RunScriptTool(db.Params(), {"--account", account}, script);
    }
};

TEST_F(ScriptRunCharges, AccrualsAndListOfTheAccount) {
    Sql({"update `setup` set `date_calc`='2020-03-01'"});
    const QString out = Run("RETURN LISTNACSERV()", "101");
    ASSERT_TRUE(out.startsWith("C ")) << out;
    EXPECT_EQ(Amounts(out.mid(2).trimmed()), (std::map<int, double>{{1, 101}, {7, 55.55}, {8, 12}, {20, 50.55}}));
    EXPECT_EQ(Run("RETURN ACCRUALS(1, 8)", "101"), "N 113\n");
    EXPECT_EQ(Run("RETURN ACCRUALS()", "104"), "N 60\n");
}

}  // namespace

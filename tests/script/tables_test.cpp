/*
 * Pins down how the script runtime stores variables, arrays, procedures and compiled operations.
 * Each table hands out an index when an entry is added, and later calls use that index or look the
 * entry up again by name, ignoring case. Every test builds its own table, so the expected indices
 * start at 0 and follow the order of adding.
 */
#include "script/tables.h"

#include <gtest/gtest.h>

TEST(ScriptVars, GlobalsIgnoreTheOwnerTheyWereGiven) {
    TVars vars;
    const int x = vars.SetValue("x", Value(1), 1, "PROC");
    // The third argument, 1, marks a global: the owner PROC was dropped on the first call, so this
    // call with no owner hits the same entry and overwrites its value.
    EXPECT_EQ(vars.SetValue("X", Value(2), 1, ""), x);
    EXPECT_EQ(vars.Count(), 1);
    EXPECT_EQ(vars.GetValue(x), Value(2));
    EXPECT_EQ(vars.Item(x).Name, "X");
    EXPECT_TRUE(vars.Item(x).Owner.isEmpty());
}

TEST(ScriptVars, LocalsAreOneSetPerProcedure) {
    TVars vars;
    // With 0 as the third argument the owner is part of the key, and it too is compared without
    // case.
    const int n1 = vars.SetValue("N", Value(1), 0, "P1");
    const int n2 = vars.SetValue("n", Value(2), 0, "p2");
    EXPECT_NE(n1, n2);
    EXPECT_EQ(vars.IndexOf("N", "P2", 0), n2);
    EXPECT_EQ(vars.IndexOf("N", "", 1), -1);  // no global N
    EXPECT_EQ(vars.Item(n2).Owner, "P2");
}

TEST(ScriptVars, CyrillicNamesCompareWithoutCase) {
    TVars vars;
    const int i = vars.SetValue("Сумма", Value(1), 1, "");
    EXPECT_EQ(vars.IndexOf("СУММА", "", 1), i);
    EXPECT_EQ(vars.IndexOf("сумма", "", 1), i);
    EXPECT_EQ(vars.Item(i).Name, "СУММА");
}

TEST(ScriptVars, AddDoesNotLookForAnExistingVariable) {
    TVars vars;
    EXPECT_EQ(vars.Add("A", Value(1), 1, ""), 0);
    // The duplicate gets its own slot, but a search by name stops at the first one, so the second
    // value can be reached only by index.
    EXPECT_EQ(vars.Add("A", Value(2), 1, ""), 1);
    EXPECT_EQ(vars.IndexOf("A", "", 1), 0);
}

TEST(ScriptVars, AnIndexOutsideTheTableIsAListIndexError) {
    TVars vars;
    vars.Add("A", Value(1), 1, "");
    EXPECT_THROW(vars.GetValue(1), std::out_of_range);
    // IndexOf reports a miss as -1, so using its result unchecked ends here.
    EXPECT_THROW(vars.PutValue(-1, Value(1)), std::out_of_range);
}

TEST(ScriptArrays, ItemPositionsAndOutOfRangeAccess) {
    TArrays arrays;
    const int a = arrays.Add("A", 0, 1, "", 0);
    EXPECT_EQ(arrays.Redim(a, 3, 4), 2);
    // Position is (row - 1) * columns + (column - 1): here 1 * 4 + 0 = 4, and the last cell (3, 4)
    // gives 2 * 4 + 3 = 11.
    EXPECT_EQ(arrays.ItemIndex(a, 2, 1), 4);
    EXPECT_EQ(arrays.ItemIndex(a, 3, 4), 11);
    EXPECT_EQ(arrays.ItemIndex(a, 4, 1), -1);
    arrays.SetItem(a, 2, 1, Value(7));
    EXPECT_EQ(arrays.GetItem(a, 2, 1), Value(7));
    EXPECT_EQ(arrays.GetItem(a, 1, 1), Value());  // a fresh item is empty
    // Out of range reads give False, writes are ignored.
    EXPECT_EQ(arrays.GetItem(a, 4, 1), Value(false));
    EXPECT_EQ(arrays.GetItem(a, 0, 1), Value(false));
    EXPECT_EQ(arrays.GetItem(a, 1, 5), Value(false));
    arrays.SetItem(a, 0, 1, Value(1));
    arrays.SetItem(a, 4, 1, Value(1));
    // Scanning the whole storage shows that an ignored write did not land in some other cell.
    for (const Value& v : arrays.Item(a).Items) EXPECT_NE(v, Value(1));
    // Column 0 reads the items as a flat list, row - 1 being the position.
    arrays.SetItem(a, 1, 3, Value(13));
    EXPECT_EQ(arrays.GetItem(a, 3, 0), Value(13));
}

TEST(ScriptArrays, OneDimensionTakesNoSecondSubscript) {
    TArrays arrays;
    const int b = arrays.Add("B", 0, 1, "", 0);
    EXPECT_EQ(arrays.Redim(b, 5, 0), 1);
    EXPECT_EQ(arrays.Item(b).Items.size(), 5);
    EXPECT_EQ(arrays.ItemIndex(b, 5, 0), 4);
    EXPECT_EQ(arrays.ItemIndex(b, 1, 1), -1);
    arrays.SetItem(b, 6, 0, Value(1));
    EXPECT_EQ(arrays.GetItem(b, 6, 0), Value(false));
}

TEST(ScriptArrays, RedimKeepsTheLeadingItemsWhereTheyAre) {
    TArrays arrays;
    const int a = arrays.Add("A", 2, 1, "", 2);
    EXPECT_EQ(arrays.Item(a).Items.size(), 4);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) arrays.SetItem(a, r, c, Value(r * 10 + c));
    // Values keep their flat position, not their subscripts: 21, written at (2, 1) as position 2,
    // is read at (1, 3) once there are three columns.
    arrays.Redim(a, 2, 3);
    const auto& items = arrays.Item(a).Items;
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], Value(11));
    EXPECT_EQ(items[1], Value(12));
    EXPECT_EQ(items[2], Value(21));
    EXPECT_EQ(items[3], Value(22));
    EXPECT_EQ(arrays.GetItem(a, 2, 1), Value(22));  // (2, 1) now reads position 3
}

TEST(ScriptArrays, OnlyArraysWithoutOwnerAreFound) {
    TArrays arrays;
    arrays.Add("L", 1, 0, "P", 0);
    // A local array is not found even with its own owner, so the index from Add is the way to
    // reach it.
    EXPECT_EQ(arrays.IndexOf("L", "P", 0), -1);
    const int g = arrays.Add("G", 1, 1, "IGNORED", 0);
    EXPECT_EQ(arrays.IndexOf("g", "anything", 1), g);
}

TEST(ScriptProcs, AddOfAnExistingNameReturnsThatProcedure) {
    TProcs procs;
    EXPECT_EQ(procs.Add("first", "", true), 0);
    EXPECT_EQ(procs.Add("Second", "a, b", false), 1);
    // The repeated call changes nothing: its parameter list and its true flag are both dropped.
    EXPECT_EQ(procs.Add("SECOND", "x", true), 1);
    EXPECT_EQ(procs.Count(), 2);
    const TProcedures& p = procs.Item(1);
    EXPECT_EQ(p.Name, "SECOND");
    EXPECT_EQ(p.ParamCount, 2);
    EXPECT_EQ(p.ParamNames, QStringList({"a", "b"}));
    EXPECT_EQ(p.Defined, 0);
    EXPECT_EQ(procs.Item(0).ParamCount, 0);
}

TEST(ScriptProcs, SetParams) {
    TProcs procs;
    procs.Add("P", "", false);
    // Empty text counts as one parameter here, whereas Add with empty text stores none.
    EXPECT_EQ(procs.SetParams("P", ""), 1);
    EXPECT_EQ(procs.SetParams("p", " A, B ,C "), 3);
    EXPECT_EQ(procs.Item(0).ParamName(2), "B");
    EXPECT_EQ(procs.Item(0).ParamName(4), QString());
    EXPECT_EQ(procs.SetParams("NONE", "a"), 0);
}

TEST(ScriptProcs, SetCodeLeavesOneEmptyOperationBehindTheBody) {
    TProcs procs;
    procs.Add("P", "", true);
    TOperList code(3);
    code[0].OpCode = op::Plus;
    code[1].OpCode = op::Return;
    code[2].OpCode = op::Minus;
    // The last argument is the index of the final operation to keep, so 1 keeps two and drops
    // Minus.
    EXPECT_EQ(procs.SetCode("P", code, 1), 2);
    const TProcedures& p = procs.Item(0);
    EXPECT_EQ(p.OpCount, 2);
    ASSERT_EQ(p.Code.size(), 3);
    EXPECT_EQ(p.Code[1].OpCode, op::Return);
    // The spare slot reads as Eq, so loops must stop at OpCount rather than at the size of Code.
    EXPECT_EQ(p.Code[2].OpCode, op::Eq);
    EXPECT_EQ(p.Code[2].Operand1.Kind, 0);
    EXPECT_TRUE(p.Code[2].Operand2.Value.IsEmpty());
    EXPECT_EQ(procs.SetCode("Q", code, 1), 0);
}

TEST(ScriptProcs, LocalAndPublicNameLists) {
    TProcs procs;
    procs.Add("P", "", true);
    EXPECT_EQ(procs.AddLocal("P", "a"), 0);
    EXPECT_EQ(procs.AddLocal("P", "b"), 1);
    EXPECT_EQ(procs.AddLocal("p", "A"), 0);
    EXPECT_EQ(procs.AddPublic("P", "g"), 0);
    EXPECT_EQ(procs.IndexOfLocal("P", "B"), 1);
    EXPECT_EQ(procs.IndexOfPublic("P", "G"), 0);
    EXPECT_EQ(procs.IndexOfPublic("P", "A"), -1);
    // For an unknown procedure 0 looks like a valid first index; only IndexOfLocal tells the two
    // apart.
    EXPECT_EQ(procs.AddLocal("NONE", "x"), 0);
    EXPECT_EQ(procs.IndexOfLocal("NONE", "x"), -1);
}

TEST(CompiledCode, ACopyOutlivesItsSource) {
    TOperList copy;
    {
        // The source is destroyed before the copy is read, so the copy must keep the texts and
        // values alive itself.
        auto source = std::make_unique<TOperList>(1);
        (*source)[0].Text = QStringLiteral("PROC");
        (*source)[0].Operand1.Value = Value(QStringLiteral("text"));
        copy = *source;
    }
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy[0].Text, "PROC");
    EXPECT_EQ(copy[0].Operand1.Value, Value("text"));
    EXPECT_TRUE(TOperList().isEmpty());  // an empty list is valid code
}

// The table designer's decisions without a server: the ALTER clauses it builds against the live columns, where
// missing columns are inserted, the default fields and indexes of a new table, obsolete register columns, and the
// field dialog's control states and type presets.
#include "admin/admin_ref_model.h"
#include "admin/admin_struc_model.h"
#include "common/captions.h"
#include "database/dmform.h"

#include <gtest/gtest.h>

using namespace admin;

namespace {

// The Old values equal the current ones, so a field fresh from here counts as unchanged until a
// test edits it. The Mark stays as constructed; the deletion cases set it themselves.
TStrucDb F(const QString& name, const QString& type, int len, int dec = 0) {
    TStrucDb f;
    f.Name = f.OldName = name;
    f.Type = f.OldType = type;
    f.Len = f.OldLen = len;
    f.Dec = f.OldDec = dec;
    f.Caption = name;
    f.Keep = true;
    return f;
}

// Stands for the columns the server reports. The edits below address it by position: 0 is id, 1
// abc, 2 code, 3 sum, and a field appended by an edit gets index 4.
TArrStrucDb Live() {
    TArrStrucDb live{F("id", "N", 11), F("abc", "C", 10), F("code", "C", 10), F("sum", "N", 12, 2)};
    live[0].Unsigned = true;
    // A written-out zero, set against the empty default that the loop below puts on the edited
    // copy. The "nothing changed" case holds only if the two compare as equal.
    live[3].Default = "0.00";
    return live;
}

// The display order is a list of indexes into the field array, so moving a field changes this list
// and leaves the array alone. This one starts as the identity, 0 to size - 1.
QList<int> All(const TArrStrucDb& fields) {
    QList<int> order;
    for (int i = 0; i < fields.size(); ++i) order << i;
    return order;
}

TEST(TableDesigner, BuildStructureChangesAgainstTheLiveColumns) {
    struct Case {
        const char* what;
        // An edit may change the fields, the display order or both. A field present in the array
        // but absent from the order is not displayed.
        std::function<void(TArrStrucDb&, QList<int>&)> edit;
        // The exact clauses in their exact order; an empty list means the table needs no ALTER.
        QStringList clauses;
    };
    const Case cases[] = {
        {"nothing changed", [](TArrStrucDb&, QList<int>&) {}, {}},
        {"a new length", [](TArrStrucDb& f, QList<int>&) { f[2].Len = 20; },
         {"change `code` `code` char(20) NOT NULL default ''"}},
        {"a new type", [](TArrStrucDb& f, QList<int>&) { f[1].Type = "N"; f[1].Len = 5; },
         {"change `abc` `abc` int(5) NOT NULL default 0"}},
        // Decimals, unsigned or default changed alone reach the table too.
        {"decimals alone", [](TArrStrucDb& f, QList<int>&) { f[3].Dec = 3; },
         {"change `sum` `sum` numeric(12,3) NOT NULL default 0"}},
        {"default alone", [](TArrStrucDb& f, QList<int>&) { f[3].Default = "1.5"; },
         {"change `sum` `sum` numeric(12,2) NOT NULL default 1.5"}},
        {"unsigned alone", [](TArrStrucDb& f, QList<int>&) { f[0].Unsigned = false; },
         {"change `id` `id` int(11) NOT NULL AUTO_INCREMENT"}},
        {"caption and flags are metadata",
         [](TArrStrucDb& f, QList<int>&) { f[1].Caption = "x"; f[1].Clear = true; f[1].Style = "list"; }, {}},
        {"a rename through the previous name", [](TArrStrucDb& f, QList<int>&) { f[1].Name = "abd"; },
         {"change `abc` `abd` char(10) NOT NULL default ''"}},
        {"an added field goes after the one displayed before it",
         [](TArrStrucDb& f, QList<int>& o) {
             TStrucDb n = F("index", "C", 5);
             // The two cases after this one leave OldType filled and still expect an add, so what
             // makes a field new is that the live columns lack its name.
             n.OldType.clear();
             f << n;
             // The new index 4 goes in at position 2, giving the order 0, 1, 4, 2, 3, so the field
             // displayed before it is abc.
             o.insert(2, int(f.size() - 1));
         },
         {"add `index` char(5) NOT NULL default '' after `abc`"}},
        {"also after Down moved the fields around",
         [](TArrStrucDb& f, QList<int>& o) {
             // The swap makes the order 0, 2, 1, 3 and the insert below makes it 0, 2, 4, 1, 3.
             // The expected list holds the add alone: moving existing fields is not worth a
             // clause, but it does decide the name after "after".
             o.swapItemsAt(1, 2);  // id, code, abc, sum
             f << F("new1", "N", 4);
             o.insert(2, int(f.size() - 1));  // id, code, new1, abc, sum
         },
         {"add `new1` int(4) NOT NULL default 0 after `code`"}},
        {"a new first field has no position",
         [](TArrStrucDb& f, QList<int>& o) {
             f << F("first", "C", 1);
             // The order becomes 4, 0, 1, 2, 3. With nothing displayed before the field there is
             // no name to put after "after", and MySQL then appends the column at the end of the
             // table.
             o.prepend(int(f.size() - 1));
         },
         {"add `first` char(1) NOT NULL default ''"}},
        {"a deleted field the table has is dropped",
         [](TArrStrucDb& f, QList<int>& o) {
             // Deleting marks the field and takes it out of the order, but its entry stays in the
             // array. That entry is what the drop clause is built from.
             f[1].Mark = "delete";
             o.removeAll(1);
         },
         {"drop column `abc`"}},
        {"a deleted field the table lacks is not",
         [](TArrStrucDb& f, QList<int>&) {
             TStrucDb gone = F("ghost", "C", 5);
             gone.Mark = "delete";
             // Index 4 is never put in the order, so this field is known by its mark alone.
             f << gone;
         },
         {}},
        {"a deleted field whose name a displayed field took back is kept",
         [](TArrStrucDb& f, QList<int>&) {
             // The live code column still belongs to the displayed field at index 2. A drop for
             // this second entry would destroy a column that is in use, along with its data.
             TStrucDb gone = F("code", "C", 10);
             gone.Mark = "delete";
             f << gone;
         },
         {}},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so no edit carries over to the next one.
        TArrStrucDb fields = Live();
        fields[3].Default.clear();  // the text leaves a number's 0 default out
        QList<int> order = All(fields);
        c.edit(fields, order);
        const TStructureChanges changes = BuildStructureChanges(fields, order, Live(), true);
        EXPECT_EQ(changes.Clauses, c.clauses) << c.what;
        // The text has one line per displayed field. After the abc deletion, for instance, the
        // order holds three indexes and three lines are expected.
        EXPECT_EQ(changes.Lines.size(), order.size()) << c.what;
        // A new table gets the text and no clause.
        EXPECT_TRUE(BuildStructureChanges(fields, order, Live(), false).Clauses.isEmpty()) << c.what;
    }
}

TEST(TableDesigner, MissingColumnsGoNextToTheirNeighbours) {
    TArrStrucDb fields{F("id", "N", 11), F("name", "C", 100), F("author", "N", 11)};
    QList<int> order = All(fields);
    // The table's columns in its order: b follows a, a (its predecessor id is there) goes after the first field.
    TArrStrucDb live{F("id", "N", 11), F("a", "C", 5), F("b", "N", 3), F("name", "C", 100), F("author", "N", 11)};
    // The result is the number of columns added, here a and b.
    EXPECT_EQ(AddMissingColumns(fields, order, live), 2);
    QStringList names;
    // Names are read through the order, since the position of an added field in the array is not
    // what is being checked.
    for (int i : order) names << fields[i].Name;
    EXPECT_EQ(names, (QStringList{"id", "a", "b", "name", "author"}));
    // A required column given as a MySQL type name gets its letter.
    TArrStrucDb required{F("sum5", "decimal", 12, 2)};
    // sum5 has no predecessor in this list, so it lands right after the first field, at position
    // 1.
    EXPECT_EQ(AddMissingColumns(fields, order, required), 1);
    EXPECT_EQ(fields[order[1]].Name, "sum5");
    EXPECT_EQ(fields[order[1]].Type, "N");
    // A repeated call finds the name already there and adds nothing, so the operation can be run
    // again without creating duplicates.
    EXPECT_EQ(AddMissingColumns(fields, order, required), 0);
}

TEST(TableDesigner, DefaultFieldsAndIndexesOfANewTable) {
    // Captions are shared state, loaded here and cleared at the end so that later tests do not
    // inherit them. The checks between are EXPECTs, which carry on after a failure, so the
    // clearing is still reached; a failing ASSERT would skip it.
    LoadCaptions();
    auto names = [](const QString& kind) {
        QStringList out;
        // Writes a field as name, type letter and length, for example "code:C10".
        for (const TStrucDb& f : DefaultStructure(kind)) out << f.Name + ":" + f.Type + QString::number(f.Len);
        return out.join(' ');
    };
    EXPECT_EQ(names("ref"), "id:N11 idowner:N11 code:C10 name:C100 name_short:C20 parent:N11 isfolder:N1 ismark:C1 "
                            "comment:C255 picture:N11 date_ins:DT19 date_upd:DT19 author:N11");
    EXPECT_EQ(names("doc"), "id:N11 idowner:N11 date:D10 comment:C255 picture:N11 date_ins:DT19 date_upd:DT19 author:N11");
    EXPECT_EQ(names("reg"), "id:N11 idowner:N11 date:C6 picture:N11 date_ins:DT19 date_upd:DT19 author:N11");
    const QStringList lines = DefaultStructureLines("ref");
    EXPECT_TRUE(lines.last().startsWith("\"Name\"=\"author\", \"Caption\"=")) << lines.last().toStdString();
    // The author as the shipped tables have it: int(11) unsigned, default 1.
    EXPECT_TRUE(lines.last().endsWith(
        "\"Type\"=\"N\", \"Len\"=\"11\", \"Ref\"=\"users\", \"Default\"=\"1\", \"Unsigned\"=\"y\", \"Lock\"=\"y\";"))
        << lines.last().toStdString();
    EXPECT_TRUE(lines[6].contains("\"Default\"=\"2\""));

    auto keys = [](const TArrIndexTable& list) {
        QStringList out;
        // A trailing "u" marks a unique index, so "code(code)u" differs from a plain "code(code)".
        for (const TIndexTable& ix : list) out << ix.KeyName + "(" + ix.Columns + ")" + (ix.Unique ? "u" : "");
        return out.join(' ');
    };
    EXPECT_EQ(keys(DefaultIndexes("t", false, 1)), "PRIMARY(id)u idowner(idowner)");
    EXPECT_EQ(keys(DefaultIndexes("t", true, 3)), "PRIMARY(id)u code(code)u idowner(idowner) parent(parent)");
    ClearCaptions();
}

TEST(TableDesigner, StructureFromColumnsAndServiceColumns) {
    // Captions depend on the table: code is "Лицевой счет" in accounts but "Код" in the table t
    // below. Dec is written for sum, which has 2 decimals, and left out for the fields with none.
    const QStringList lines = StructureFromColumns("accounts", {F("id", "N", 11), F("code", "C", 10), F("sum", "N", 12, 2)});
    EXPECT_EQ(lines, (QStringList{"\"Name\"=\"id\",\"Caption\"=\"код\",\"Type\"=\"N\",\"Len\"=\"11\";",
                                  "\"Name\"=\"code\",\"Caption\"=\"Лицевой счет\",\"Type\"=\"C\",\"Len\"=\"10\";",
                                  "\"Name\"=\"sum\",\"Caption\"=\"Сумма\",\"Type\"=\"N\",\"Len\"=\"12\",\"Dec\"=\"2\";"}));
    EXPECT_TRUE(StructureFromColumns("t", {F("code", "C", 10)}).first().contains("\"Код\""));

    // The service numbers still in use. A register column such as tarif2 is obsolete because its
    // number 2 is not among them, while tarif3 stays.
    const std::vector<int> charged{1, 3};
    EXPECT_TRUE(IsObsoleteServiceColumn("reg_accounts", "tarif2", charged));
    EXPECT_FALSE(IsObsoleteServiceColumn("reg_accounts", "tarif3", charged));
    EXPECT_FALSE(IsObsoleteServiceColumn("reg_accounts", "sum", charged));  // no number: not a service column
    EXPECT_TRUE(IsObsoleteServiceColumn("reg_houses", "recalc7", charged));
    EXPECT_FALSE(IsObsoleteServiceColumn("pay", "volume7", charged));       // not a prefix of pay
    // The name would fit a service column, but accounts does not have such columns, so the number
    // is not considered.
    EXPECT_FALSE(IsObsoleteServiceColumn("accounts", "sum7", charged));

    TArrStrucDb fields{F("new1", "C", 1), F("NEW2", "C", 1)};
    // Case is ignored, so NEW2 occupies the number 2 and the next free name is new3. Once that
    // field is marked deleted, its number is free again.
    EXPECT_EQ(NextNewFieldName(fields), "new3");
    fields[1].Mark = "delete";
    EXPECT_EQ(NextNewFieldName(fields), "new2");
    EXPECT_EQ(AppendPickedField("code", "name"), "code,name");
    EXPECT_EQ(AppendPickedField("", "name"), "name");
}

TEST(FieldDialog, ControlStatesAndTypePresets) {
    struct Case {
        const char* what;
        const char* table;
        const char* letter;
        int len, dec;
        bool locked, typeChanged;
        int wantLen;
        // The rows below fill these members by position. Since they are all bool, reordering them
        // would still compile but would check the wrong control.
        bool lenEnabled, decEnabled, refEnabled, unsignedOn, periodicEnabled, styleEnabled;
    };
    // A numeric length has a lower and an upper bound: with 2 decimals a length of 2 rises to 4,
    // and 100 falls to 20. A locked field keeps its unsigned value even though its controls are
    // disabled.
    const Case cases[] = {
        {"DT sets 19 and locks the length", "t", "DT", 5, 0, false, true, 19, false, false, false, false, false, false},
        {"N with 2 decimals and length 2 becomes 4", "t", "N", 2, 2, false, false, 4, true, true, false, true, false, false},
        {"N without decimals takes a reference", "t", "N", 11, 0, false, false, 11, true, true, true, true, false, false},
        {"periodic only for accounts and houses", "accounts", "N", 11, 0, false, false, 11, true, true, true, true, true, false},
        {"C clears unsigned and offers the style", "accounts", "C", 30, 0, false, true, 30, true, false, false, false, false, true},
        {"L is 1", "t", "L", 7, 0, false, true, 1, false, false, false, false, false, false},
        {"a locked field", "t", "N", 11, 0, true, false, 11, false, false, false, true, false, false},
        {"N at most 20", "t", "N", 100, 0, false, true, 20, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Unsigned and periodic come in switched on for each row, so an expected false for
        // Unsigned shows that the type cleared it, as DT, C and L do.
        const TFieldControls s = FieldControls(c.table, c.letter, c.len, c.dec, c.locked, true, true, c.typeChanged);
        EXPECT_EQ(s.Len, c.wantLen) << c.what;
        EXPECT_EQ(s.LenEnabled, c.lenEnabled) << c.what;
        EXPECT_EQ(s.DecEnabled, c.decEnabled) << c.what;
        EXPECT_EQ(s.RefEnabled, c.refEnabled) << c.what;
        EXPECT_EQ(s.Unsigned, c.unsignedOn) << c.what;
        EXPECT_EQ(s.PeriodicEnabled, c.periodicEnabled) << c.what;
        EXPECT_EQ(s.StyleEnabled, c.styleEnabled) << c.what;
        EXPECT_EQ(s.NameEnabled && s.TypeEnabled, !c.locked) << c.what;
        EXPECT_EQ(s.ClearEnabled, !c.locked) << c.what;
    }
    // Any table but accounts and houses clears Periodic.
    EXPECT_FALSE(FieldControls("t", "N", 11, 0, false, false, true, false).Periodic);
    EXPECT_TRUE(FieldControls("houses", "N", 11, 0, false, false, true, false).Periodic);
}

}  // namespace

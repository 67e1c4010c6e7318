// The Indices tab of the table designer: the proposed name, valid names and columns, which indexes are system
// ones, and on the private server indexes created, rebuilt (a unique one stays unique, a refused rebuild keeps the
// old index) and dropped, each at once as one back-quoted statement.
#include "admin/admin_index_model.h"
#include "admin/admin_index_page.h"
#include "admin/admin_ref_window.h"
#include "admin_fixture.h"

using namespace admin;

namespace {

// Fills just the four values the index rules are given and leaves the rest at their defaults.
// Unique is false unless asked for, even for a PRIMARY entry.
TIndexTable Index(const QString& table, const QString& key, const QString& columns, bool unique = false) {
    TIndexTable ix;
    ix.Table = table;
    ix.KeyName = key;
    ix.Columns = columns;
    ix.Unique = unique;
    return ix;
}

// Checks the rules as plain functions, without the database fixture.
TEST(IndexRules, NamesColumnsAndSystemIndexes) {
    // The letter case is mixed on purpose: index1 must count as Index1 when names are proposed or
    // compared.
    TArrIndexTable taken{Index("t", "PRIMARY", "id"), Index("t", "index1", "a"), Index("t", "Index2", "b")};
    EXPECT_EQ(NextIndexName({}), "Index1");
    // index1 takes number 1 and Index2 takes number 2, so 3 is the first free one.
    EXPECT_EQ(NextIndexName(taken), "Index3");
    // Refused are an empty name, a leading digit, a blank, a back quote, and three names already
    // taken, two of them in another letter case.
    for (const char* bad : {"", "1x", "a b", "x`y", "Index2", "INDEX1", "primary"})
        EXPECT_FALSE(IndexNameValid(bad, taken)) << bad;
    EXPECT_TRUE(IndexNameValid("Index3", taken));

    // Unique is meant only for the single column code, with outer blanks and letter case ignored.
    // Neither a further column nor a longer name such as codes qualifies.
    const struct {
        const char* columns;
        bool unique;
    } uniques[] = {{"code", true}, {"Code", true}, {" code ", true}, {"code,name", false}, {"codes", false}};
    for (const auto& c : uniques) EXPECT_EQ(NewIndexUnique(c.columns), c.unique) << c.columns;

    // Table, key and columns decide together: code over code is a system index in accounts and
    // sector but not in mybook, and addres is one in accounts but not in mybook. Index1 over
    // name,code counts as one although its name looks like a proposed one.
    const struct {
        const char* table;
        const char* key;
        const char* columns;
        bool system;
    } systems[] = {{"accounts", "addres", "street,house", true}, {"accounts", "code", "code", true},
                   {"sector", "code", "code", true},           {"sector", "parent", "parent", true},
                   {"houses", "street", "street,number", true}, {"houses", "numb", "number", false},
                   {"mybook", "code", "code", false},          {"mybook", "Index1", "name,code", true},
                   {"mybook", "PRIMARY", "id", true},           {"mybook", "addres", "addres", false}};
    for (const auto& c : systems)
        EXPECT_EQ(IsSystemIndex(Index(c.table, c.key, c.columns)), c.system) << c.table << ' ' << c.key;

    TArrStrucDb fields(3);
    fields[0].Name = "id";
    fields[1].Name = "code";
    // Spelled with a capital so that the panel case "code, name" shows columns being found
    // regardless of letter case.
    fields[2].Name = "Name";
    const QList<int> order{0, 1, 2};
    const TIndexTable edited = Index("t", "Index1", "code");
    // A new index needs a free valid name and known columns. An edited one may keep its own name
    // although it is in taken, but its columns must differ by more than blanks: " code " is still
    // code, while code,id is a change.
    const struct {
        bool isNew;
        const char* name;
        const char* columns;
        bool ok;
    } panel[] = {{true, "Index3", "code, name", true}, {true, "Index3", "code,nope", false}, {true, "Index3", "", false},
                 {true, "Index2", "code", false},      {true, "bad name", "code", false},   {false, "Index1", "code", false},
                 {false, "Index1", " code ", false},   {false, "Index1", "code,id", true}};
    for (const auto& c : panel)
        EXPECT_EQ(IndexOkEnabled(c.isNew, c.name, c.columns, c.isNew ? nullptr : &edited, taken, fields, order), c.ok)
            << c.name << " / " << c.columns;

    // The table name is lower-cased, the blank after the comma is dropped, and each column gets
    // its own back quotes.
    EXPECT_EQ(CreateIndexStatement("T", "Index3", "a, b"), "ALTER TABLE `t` add index `Index3` (`a`,`b`)");
    // Drop and add share one ALTER TABLE, so a refusal leaves the old index in place. Unique comes
    // from the old index, since the columns code,name alone would not ask for it.
    EXPECT_EQ(ChangeIndexStatement("t", Index("t", "code", "code", true), "code,name"),
              "ALTER TABLE `t` drop index `code`, add unique index `code` (`code`,`name`)");
    // A back quote in a name or column would end the quoting early, so an exception comes instead
    // of a statement.
    EXPECT_THROW(CreateIndexStatement("t", "x`; drop table accounts; --", "a"), sql::Error);
    EXPECT_THROW(CreateIndexStatement("t", "Index3", "a`) ; drop table `accounts"), sql::Error);
}

// Column a holds 1 in both rows while code differs, so a unique index works on code and fails on
// a.
class TableIndexes : public AdminTest {
protected:
    TableIndexes() {
        Sql({"create table `gadgets` (`id` int unsigned not null auto_increment primary key, `code` char(10), "
             "`name` char(50), `a` int, `b` int, unique key `code` (`code`))",
             "insert into `gadgets` (`code`, `name`, `a`, `b`) values ('1', 'x', 1, 1), ('2', 'y', 1, 2)",
             "insert into `files` (`type`, `alias`, `name`, `structure`) values ('ref', 'gadgets', 'Штуки', '')"});
    }
    // Mode n opens the window for a table still to be created, so it passes an empty alias.
    TFormAdminRef* Open(const QString& mode = "k") {
        if (!Windows().Open("adminref", {{"Kind", "ref"}, {"Alias", mode == "n" ? "" : "gadgets"}, {"Id", 0}, {"Mode", mode}}))
            return nullptr;
        return Opened<TFormAdminRef>();
    }
    // Asks the server, not the window's model. Each index column gives one item, with an
    // exclamation mark if unique: an index over a and b reads "Index1:a Index1:b".
    QString Shown() {
        QStringList out;
        auto rows = dm.OpenRead({"SHOW INDEX FROM `gadgets`"});
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->AsString("Key_name") + (rows->AsInteger("Non_unique") == 0 ? "!" : "") + ":" +
                       rows->AsString("Column_name");
        return out.join(' ');
    }
    // Position in the model's list, which page->Select() takes as its row, or -1. Look it up again
    // after each change, as creating or dropping an index can move the others.
    int Row(TFormAdminRef* w, const QString& key) {
        for (int i = 0; i < int(w->Model().Indexes.size()); ++i)
            if (w->Model().Indexes[size_t(i)].KeyName == key) return i;
        return -1;
    }
};

// One run through a single window, where each step starts from the indexes the previous one left.
TEST_F(TableIndexes, CreateRebuildAndDropRunAtOnce) {
    TFormAdminRef* w = Open();
    ASSERT_NE(w, nullptr);
    TAdminIndexPage* page = w->IndexPage();
    // The code index of a table other than accounts and sector is no system index: it can be edited.
    page->Select(Row(w, "code"));
    EXPECT_TRUE(page->EditEnabled());
    page->Select(Row(w, "PRIMARY"));
    EXPECT_FALSE(page->EditEnabled());

    // A new two-column index.
    page->NewClick();
    // Only PRIMARY and code exist so far, so the first number is free.
    EXPECT_EQ(page->FieldText("name"), "Index1");
    EXPECT_FALSE(page->OkEnabled());
    page->SetFieldText("columns", "a,nope");
    EXPECT_FALSE(page->OkEnabled());
    page->SetFieldText("columns", "a, b");
    ASSERT_TRUE(page->OkEnabled());
    rec.answers = {mrYes};
    ASSERT_TRUE(page->OkClick()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(rec.boxes.front().text, form.GetLangItem("CreateNewIndex") + " \"Index1\"?");
    EXPECT_EQ(Shown(), "PRIMARY!:id code!:code Index1:a Index1:b");
    ASSERT_GE(Row(w, "Index1"), 0);
    // The model has the new index too, with its columns joined without the typed blank.
    EXPECT_EQ(w->Model().Indexes[size_t(Row(w, "Index1"))].Columns, "a,b");
    w->ShowPage(TFormAdminRef::Page::Indices);
    page->Select(Row(w, "Index1"));
    page->EditClick();
    Grab(w, "designer_indices.png");
    page->CloseClick();

    // Rebuilding the unique code index keeps it unique; a rebuild the server refuses keeps the old one.
    page->Select(Row(w, "code"));
    page->EditClick();
    // A rebuild changes the columns only; the name stays fixed.
    EXPECT_FALSE(page->FieldEnabled("name"));
    EXPECT_FALSE(page->OkEnabled());  // unchanged columns
    page->SetFieldText("columns", "code,name");
    rec.answers = {mrYes};
    ASSERT_TRUE(page->OkClick()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(Shown(), "PRIMARY!:id code!:code code!:name Index1:a Index1:b");
    page->Select(Row(w, "code"));
    page->EditClick();
    page->SetFieldText("columns", "a");  // a holds 1 twice
    rec.answers = {mrYes};
    // The index is still unique, so the two equal values in a make the server refuse it.
    EXPECT_FALSE(page->OkClick());
    EXPECT_TRUE(rec.boxes.back().text.contains("Значение \"1\" уже есть")) << rec.boxes.back().text.toStdString();
    EXPECT_EQ(Shown(), "PRIMARY!:id code!:code code!:name Index1:a Index1:b");
    EXPECT_TRUE(page->PanelVisible());

    // Delete; a drop the server refuses (the index went meanwhile) keeps the list.
    page->Select(Row(w, "Index1"));
    rec.answers = {mrYes};
    ASSERT_TRUE(page->DeleteClick());
    EXPECT_EQ(rec.boxes.back().text, "Хотите удалить индекс \"Index1\"?");
    EXPECT_EQ(Shown(), "PRIMARY!:id code!:code code!:name");
    // Drops the index behind the window's back: the model still lists it and it can be selected,
    // but the server no longer has it.
    Sql({"alter table `gadgets` drop index `code`"});
    const size_t before = w->Model().Indexes.size();
    page->Select(Row(w, "code"));
    rec.answers = {mrYes};
    EXPECT_FALSE(page->DeleteClick());
    EXPECT_EQ(w->Model().Indexes.size(), before);
    // The list and the row model shown from it must keep the same length.
    EXPECT_EQ(w->Model().IndexRows().rowCount(), int(before));
}

TEST_F(TableIndexes, ANewTableWaitsForItsTableAndBadNamesReachNoStatement) {
    TFormAdminRef* w = Open("n");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IndexPage()->NewEnabled());
    EXPECT_FALSE(w->IndexPage()->EditEnabled());
    EXPECT_FALSE(w->IndexPage()->DeleteEnabled());
    EXPECT_EQ(w->Model().Indexes.size(), 2u);  // PRIMARY and idowner, for CREATE TABLE
    // Opened() is told only the window type, so the first window is closed before another of that
    // type is opened.
    w->CloseWindow();
    Settle();

    w = Open();
    TAdminIndexPage* page = w->IndexPage();
    page->NewClick();
    page->SetFieldText("name", "x`y");
    page->SetFieldText("columns", "a");
    EXPECT_FALSE(page->OkEnabled());
    // The click is called although the button is disabled, so OkClick() has to refuse by itself;
    // the unchanged index list shows that nothing ran.
    EXPECT_FALSE(page->OkClick());
    EXPECT_EQ(Shown(), "PRIMARY!:id code!:code");
}

}  // namespace

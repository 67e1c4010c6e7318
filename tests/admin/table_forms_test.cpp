// The forms of a table: the default list view and edit form as stored texts, the defaults an existing table gets
// on opening, new list views (copy or defaults, "users-" and the next id), the form designers opened from the
// Forms tab, and the delete of a form that nothing names.
#include "admin/admin_forms_model.h"
#include "admin/admin_forms_page.h"
#include "admin/admin_ref_window.h"
#include "admin_fixture.h"
#include "common/listview_desc.h"
#include "common/proptext.h"

using namespace admin;

namespace {

// Replaces both designer windows with handlers that only write their arguments into opened, so a
// test can see which designer was asked for, and how, without running one. The constructor creates
// the tickets table and its files row but inserts no form rows, so default forms found after
// Open() were added by opening the window.
class TableForms : public AdminTest {
protected:
    TableForms() {
        // Each entry is the word form, then table, alias and mode, joined by blanks: editing the
        // main form logs "form tickets main k".
        Windows().Register("formdesigner", [this](const QVariantMap& a) {
            opened << "form " + a.value("Table").toString() + ' ' + a.value("Alias").toString() + ' ' +
                          a.value("Mode").toString();
            return true;
        });
        // Logs one value more than the handler above, the caller, which is why the expected view
        // entries end in Admin.
        Windows().Register("listviewdesigner", [this](const QVariantMap& a) {
            opened << "view " + a.value("Table").toString() + ' ' + a.value("View").toString() + ' ' +
                          a.value("Mode").toString() + ' ' + a.value("Caller").toString();
            return true;
        });
        // The type doc makes tickets a document. Open() passes the same kind, and the stored
        // default list then has the Date button.
        Sql({"create table `tickets` (`id` int unsigned not null auto_increment primary key, `date` date)",
             "insert into `files` (`type`, `alias`, `name`) values ('doc', 'tickets', 'Талоны')"});
    }
    // Gives nullptr when the window refuses to open, so a caller has to check the result before
    // using its pages.
    TFormAdminRef* Open() {
        if (!Windows().Open("adminref", {{"Kind", "doc"}, {"Alias", "tickets"}, {"Id", 0}, {"Mode", "k"}})) return nullptr;
        return Opened<TFormAdminRef>();
    }
    // Calls in the order they came. Each test gets its own fixture object, so the list starts
    // empty.
    QStringList opened;
};

// Compares the texts character by character, then feeds them to the readers, so a change in
// quoting, blanks or line ends shows up here even if the readers would still accept it.
TEST_F(TableForms, DefaultTextsAreStoredAsTheListWindowAndRecordEditorReadThem) {
    const TListFormTexts ref = DefaultListFormTexts(false);
    // Entries are separated by a semicolon and CR LF, and the last one ends in the semicolon
    // alone. Some captions are fixed Russian words while others come from the language items, so
    // only the latter follow the language.
    EXPECT_EQ(ref.Buttons,
              "Type=\"button\",Style=\"button\",Name=\"new\",Caption=\"Новый\",Object=\"system\",Command=\"new\",Image=\"0\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"edit\",Caption=\"Изменить\",Object=\"system\",Command=\"edit\",Image=\"1\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"delete\",Caption=\"Удалить\",Object=\"system\",Command=\"delete\",Image=\"2\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"find\",Caption=\"" + form.GetLangItem("Find") +
              "\",Object=\"system\",Command=\"find\",Image=\"3\",Panel=\"y\";\r\n"
              "Type=\"spacer\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"filter\",Caption=\"" + form.GetLangItem("Filter") +
              "\",Object=\"system\",Command=\"filter\",Image=\"4\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"view\",Caption=\"" + form.GetLangItem("View") +
              "\",Object=\"system\",Command=\"view\",Image=\"37\";\r\n"
              "Type=\"button\",Style=\"button\",Name=\"select\",Caption=\"" + form.GetLangItem("Select") +
              "\",Object=\"system\",Command=\"select\",Image=\"24\",UseCaption=\"y\",FontBold=\"y\";");
    // Only id and name carry Sort, and the same two make up the sort list below. The column checks
    // at the end of this test rely on that.
    EXPECT_EQ(ref.List, "\"Name\"=\"id\", \"Caption\"=\"" + form.GetLangItem("Code") +
                        "\", \"Width\"=\"50\", \"Align\"=\"2\", \"Sort\"=\"y\", \"FieldsSort\"=\"id\";\r\n"
                        "\"Name\"=\"name\", \"Caption\"=\"" + form.GetLangItem("Name") +
                        "\", \"Width\"=\"400\", \"Sort\"=\"y\", \"FieldsSort\"=\"name\";\r\n"
                        "\"Name\"=\"name_short\", \"Caption\"=\"" + form.GetLangItem("NameShort") + "\", \"Width\"=\"200\";\r\n"
                        "\"Name\"=\"author\", \"Caption\"=\"" + form.GetLangItem("Author") +
                        "\", \"Ref\"=\"Users\", \"Fields\"=\"UserName\", \"Width\"=\"200\";");
    EXPECT_EQ(ref.Sort, "\"Name\"=\"id\", \"Caption\"=\"" + form.GetLangItem("Code") + "\", \"Fields\"=\"id\";\r\n"
                        "\"Name\"=\"name\", \"Caption\"=\"" + form.GetLangItem("Name") + "\", \"Fields\"=\"name\";");
    EXPECT_EQ(ref.Colors, "\"Name\"=\"Font and background default list\", \"Condition\"=\"\", \"Column\"=\"0\", "
                          "\"FontColor\"=\"0\", \"Background\"=\"16777215\", \"FontName\"=\"MS Sans Serif\", \"FontSize\"=\"8\";");
    EXPECT_EQ(ref.Properties, "ColumnLines=\"y\",RowLines=\"y\",RowIndicator=\"n\",AlwaysShowSelection=\"y\",UseXPThemes=\"y\","
                              "DotNetHighlighting=\"n\",WordWrap=\"y\",TitleRowHeight=\"180\";");
    // The blanks before some commas belong to the expected text, so tidying them up breaks the
    // comparison.
    EXPECT_EQ(DefaultEditFormText(),
              "Type=Form, Top=11, Left=11, Height=300, Width=600, Size=9, Font=\"MS Sans Serif\", Style=\"RoundCorner\", Tabs=\"n\";\r\n"
              "Type=List, Name=LIST0 ,Caption=\"" + form.GetLangItem("Common") + "\";\r\n"
              "Type=BitBtn, Name=BITBTN1 ,Caption=\"Ok\",Top=250 ,Left=24 ,Height=25, Width=105, TabOrder=1;\r\n"
              "Type=BitBtn, Name=BITBTN2 ,Caption=\"" + form.GetLangItem("Cancel") + "\",Top=250 ,Left=136 ,Height=25, Width=105, TabOrder=2;");

    // The list window's readers take them: a document's Date button among the buttons, the columns and sorts.
    const TListFormTexts doc = DefaultListFormTexts(true);
    // This one entry mixes two notations: quoted keys with a colon, and Style with an equals sign.
    // Only its presence is checked here; its place among the buttons follows from the names read
    // below.
    EXPECT_TRUE(doc.Buttons.contains("\"type\":\"button\",Style=\"button\",\"name\":\"Date\",\"caption\":\"" +
                                     form.GetLangItem("Date") + "\",\"UseCaption\":\"y\",\"parent\":\"PanelList1\","
                                     "\"hint\":\"Задать интервал дат\",\"action\":\"command\",\"IdObject\":\"\","
                                     "\"object\":\"system\",\"command\":\"Date\",\"image\":\"5\";"));
    TArrMyInterface buttons, std;
    ReadListButtons(SplitPropLines(doc.Buttons), buttons, std);
    QStringList names;
    // A spacer has no name, so it comes out as "spacer:" with nothing after the colon.
    for (const TMyInterface& b : buttons) names << b.Type + ':' + b.Name;
    // Date stands between view and select, and is read to the same type and name form as the
    // buttons written with equals signs.
    EXPECT_EQ(names, QStringList({"button:new", "button:edit", "button:delete", "button:find", "spacer:", "button:filter",
                                  "button:view", "button:Date", "button:select"}));
    TArrInfoGrid columns;
    ReadGridColumns(SplitPropLines(ref.List), columns);
    ASSERT_EQ(columns.size(), 4);
    // The text says Users, the reader delivers users: the table name is lower-cased on reading.
    EXPECT_EQ(columns[3].Ref, "users");
    EXPECT_EQ(columns[0].Width, 50);
    // The third column has no Sort key at all, which reads as not sortable.
    EXPECT_TRUE(columns[0].Sort && columns[1].Sort && !columns[2].Sort);
}

// The steps build on each other: the views created in the middle are the rows that the deletes at
// the end select. Answers are put into rec.answers before a click because the question is asked
// within that click.
TEST_F(TableForms, OpeningAddsTheDefaultsAndTheTabOpensTheDesigners) {
    TFormAdminRef* w = Open();
    ASSERT_NE(w, nullptr);
    TAdminFormsPage* page = w->FormsPage();
    EXPECT_EQ(page->Forms(TFormKind::Edit).Rows().Texts(), QStringList({"main - " + form.GetLangItem("Default")}));
    EXPECT_EQ(page->Forms(TFormKind::List).Rows().Texts(), QStringList({"main - " + form.GetLangItem("Default")}));
    // Only the document variant of the button text has an entry in this colon notation, so finding
    // it shows that the table's kind chose the defaults.
    EXPECT_TRUE(Value("select `buttons` from `forml` where `file`='tickets'").contains("\"name\":\"Date\""));
    EXPECT_EQ(Value("select `forms` from `forme` where `file`='tickets'"), DefaultEditFormText());
    EXPECT_FALSE(page->ViewDeleteEnabled());  // one view only

    EXPECT_TRUE(page->EditEditClick());
    rec.answers = {mrYes};
    EXPECT_TRUE(page->EditNewClick());
    // A new view: No gives the default texts, Yes copies the selected view; the alias is users- and the next id.
    Sql({"update `forml` set `list`='\"Name\"=\"date\";' where `file`='tickets' and `alias`='main'"});
    // Read before anything is created. If the highest id is 7, the two new views become users-8
    // and users-9; a gap in the numbering, as a deleted last row leaves, would break this
    // forecast.
    const int next = Count("select max(`id`) + 1 from `forml`");
    rec.answers = {mrNo};
    ASSERT_TRUE(page->ViewNewClick()) << rec.Texts().join(" | ").toStdString();
    const QString first = "users-" + QString::number(next);
    // The list of main was changed to a single date column just before, so a default text and a
    // copy can be told apart.
    EXPECT_EQ(Value("select `list` from `forml` where `alias`='" + first + "'"), DefaultListFormTexts(true).List);
    // The new view is also the selected row afterwards.
    EXPECT_EQ(page->Forms(TFormKind::List).Rows().Text(page->SelectedRow(TFormKind::List)), first + " - " + form.GetLangItem("New"));
    // Goes back to main, since the view just created is selected and copying it would give the
    // default text instead of the date column.
    page->SelectRow(TFormKind::List, 0);
    rec.answers = {mrYes};
    ASSERT_TRUE(page->ViewNewClick());
    const QString second = "users-" + QString::number(next + 1);
    EXPECT_EQ(Value("select `list` from `forml` where `alias`='" + second + "'"), "\"Name\"=\"date\";");
    // The whole log in order: the edit form in mode k, then in mode c after the Yes, then each new
    // view opened at once in mode e.
    EXPECT_EQ(opened, QStringList({"form tickets main k", "form tickets main c", "view tickets " + first + " e Admin",
                                   "view tickets " + second + " e Admin"}));
    w->ShowPage(TFormAdminRef::Page::Forms);
    Grab(w, "designer_forms.png");

    // Delete: main never; a view a menu set names is kept; another one goes when confirmed.
    page->SelectRow(TFormKind::List, 0);
    EXPECT_FALSE(page->ViewDeleteClick());
    // Puts the first view's alias into the menu text as an id entry, which is what makes the next
    // delete refuse.
    Sql({"update `interface` set `menu`=concat(`menu`, '\"id\":\"" + first + "\"') where `id`=1"});
    page->SelectRow(TFormKind::List, 1);
    EXPECT_FALSE(page->ViewDeleteClick());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("CanNotDelete"));
    // Rows are main, the first view and the second view, so row 2 is the one that no menu names.
    page->SelectRow(TFormKind::List, 2);
    rec.answers = {mrYes};
    ASSERT_TRUE(page->ViewDeleteClick());
    // Main and the view named by the menu remain, in the table as well as in the shown list.
    EXPECT_EQ(Count("select count(*) from `forml` where `file`='tickets'"), 2);
    EXPECT_EQ(page->Forms(TFormKind::List).Rows().Texts(), QStringList({"main - " + form.GetLangItem("Default"), first + " - " + form.GetLangItem("New")}));
}

TEST_F(TableForms, AnEntryWithoutABlankHasNoAlias) {
    EXPECT_EQ(FormAliasOfEntry("main - " + form.GetLangItem("Default")), "main");
    // The alias ends at the blank, not at the first hyphen, so users-4 stays whole.
    EXPECT_EQ(FormAliasOfEntry("users-4 - New"), "users-4");
    EXPECT_EQ(FormAliasOfEntry("broken"), "");
}

}  // namespace

// The table designer on the private server: new tables of each kind, edits, the faults a server can raise at each
// step of a save and the second OK after them (each ending with the stored text describing the live table), names
// that must never reach a statement, registers, copies, the field dialog and picker, and a created table used by the
// list window's query and the record editor's model.
#include "admin/admin_ref_window.h"
#include "admin/admin_struc_window.h"
#include "admin_fixture.h"
#include "common/listview_desc.h"
#include "common/proptext.h"
#include "database/structures.h"
#include "platform/sql_read_cap.h"
#include "shell/tab_strip.h"
#include "windows/edit_model.h"
#include "windows/list_data.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

using namespace admin;
using Result = TAdminRefModel::SaveEnd;

namespace {

class TableDesignerDb : public AdminTest {
protected:
    TFormAdminRef* Open(const QString& kind, const QString& alias, const QString& mode) {
        if (!Windows().Open("adminref", {{"Kind", kind}, {"Alias", alias}, {"Id", 0}, {"Mode", mode}})) return nullptr;
        return Opened<TFormAdminRef>();
    }
    // A new table of the kind under the alias, saved; the designer (closed) is gone afterwards.
    void Create(const QString& kind, const QString& alias, const std::function<void(TAdminRefModel&)>& edit = {}) {
        TFormAdminRef* w = Open(kind, QString(), "n");
        ASSERT_NE(w, nullptr);
        w->SetFieldValue("alias", alias);
        if (edit) edit(w->Model());
        ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
        Settle();
    }
    static TStrucDb Field(const QString& name, const QString& type, int len, int dec = 0) {
        TStrucDb f;
        f.Name = f.OldName = name;
        f.Caption = name;
        f.Type = type;
        f.Len = len;
        f.Dec = dec;
        f.Mark = "insert";
        f.Keep = true;
        return f;
    }
    static QStringList Shape(const TArrStrucDb& fields) {
        QStringList out;
        for (const TStrucDb& f : fields) {
            const bool sized = f.Type == "N" || f.Type == "C";
            out << f.Name.toLower() + ":" + f.Type + (sized ? QString::number(f.Len) + "." + QString::number(f.Dec) : "");
        }
        return out;
    }
    // The registry's text of the table and its live columns, each as "name:type len.dec" in their own order.
    QStringList Stored(const QString& alias) {
        TArrStrucDb fields;
        TDMform::ReadStrucDbList(Value("select `structure` from `files` where `alias`='" + alias + "'"), 0, fields);
        return Shape(fields);
    }
    QStringList Described(const QString& alias) {
        TArrStrucDb live;
        ReadLiveColumns(dm, alias, live);
        QStringList shape = Shape(live);
        // A one-digit number is created as tinyint(1), which the server lists like a logical column.
        shape.replaceInStrings(QRegularExpression(":L$"), ":N1.0");
        return shape;
    }
    static QStringList Sorted(QStringList l) {
        l.sort();
        return l;
    }
    QString Indexes(const QString& alias) {
        auto ds = db.Conn().Open("SHOW INDEX FROM `" + alias + "`");
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->AsString("Key_name") + "(" + ds->AsString("Column_name") + ")" +
                       (ds->AsInteger("Non_unique") == 0 ? "u" : "");
        db.Conn().Commit();
        return out.join(' ');
    }
    bool TableExists(const QString& name) {
        return Count("select count(*) from information_schema.TABLES where TABLE_SCHEMA=database() and TABLE_NAME='" +
                     name + "'") > 0;
    }
    static int Position(TAdminRefModel& m, const QString& name) {
        for (int p = 0; p < m.Count(); ++p)
            if (m.At(p).Name == name) return p;
        return -1;
    }
};

TEST_F(TableDesignerDb, NewTablesOfEachKindGetTheirDefaultColumnsAndIndexes) {
    const struct {
        const char* kind;
        const char* alias;
        const char* columns;
    } cases[] = {
        {"ref", "goods", "id idowner code name name_short parent isfolder ismark comment picture date_ins date_upd author"},
        {"doc", "acts", "id idowner date comment picture date_ins date_upd author"},
        {"reg", "reg_extra", "id idowner date picture date_ins date_upd author"},
    };
    for (const auto& c : cases) {
        Create(c.kind, c.alias);
        EXPECT_EQ(Stored(c.alias), Described(c.alias)) << c.kind;
        QStringList names;
        for (const QString& s : Described(c.alias)) names << s.section(':', 0, 0);
        EXPECT_EQ(names.join(' '), c.columns) << c.kind;
        EXPECT_EQ(Indexes(c.alias), "PRIMARY(id)u idowner(idowner)") << c.kind;
        EXPECT_EQ(Value(QString("select concat(`type`, '|', `name`, '|', `name_key`, '|', `type_key`, '|', `len_key`, '|', "
                                "`author`) from `files` where `alias`='%1'").arg(c.alias)),
                  QString(c.kind) + "|" + form.GetLangItem("New") + "|id|N|11|7");
        EXPECT_EQ(Value(QString("select `ENGINE` from information_schema.TABLES where TABLE_SCHEMA=database() and "
                                "TABLE_NAME='%1'").arg(c.alias)), "InnoDB");
    }
    EXPECT_EQ(Value("select `ref` from `files` where `alias`='acts'"), "accounts");
    EXPECT_EQ(dm.Mark().Table, "files");
}

TEST_F(TableDesignerDb, EditsReachTheTableAsOneAlterAndTheTextFollows) {
    Create("ref", "goods", [](TAdminRefModel& m) {
        m.Insert(Field("abc", "C", 10), Position(m, "name"));
        m.Insert(Field("price", "N", 12, 2), Position(m, "abc"));
    });
    Sql({"insert into `goods` (`code`, `name`, `abc`, `price`) values ('1', 'Чай', 'x', 12.5)"});
    TFormAdminRef* w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    TAdminRefModel& m = w->Model();
    m.At(Position(m, "abc")).Name = "abd";                 // a rename
    m.Insert(Field("index", "C", 5), Position(m, "abd"));  // a column named like a keyword
    m.MoveUp(Position(m, "price"));                        // moved above index
    m.Insert(Field("qty", "N", 12), Position(m, "price")); // added after the moved field
    m.At(Position(m, "price")).Dec = 3;                    // decimals alone
    w->SelectField(Position(m, "name_short"));
    m.Delete(Position(m, "name_short"));                   // protected: stays
    EXPECT_NE(Position(m, "name_short"), -1);
    m.Delete(Position(m, "ismark"));                       // locked: stays
    EXPECT_NE(Position(m, "ismark"), -1);
    m.Insert(Field("temp", "C", 3), 0);
    m.Delete(Position(m, "temp"));                         // never in the table: nothing to drop
    EXPECT_EQ(m.Changes().Clauses,
              (QStringList{"change `abc` `abd` char(10) NOT NULL default ''",
                           "change `price` `price` numeric(12,3) NOT NULL default 0",
                           "add `qty` bigint(12) NOT NULL default 0 after `price`",
                           "add `index` char(5) NOT NULL default '' after `qty`"}));
    rec.answers = {mrNo};
    EXPECT_EQ(w->OkClick(), Result::Declined);  // No writes nothing
    EXPECT_EQ(rec.boxes.back().text, "\"goods\" " + form.GetLangItem("StrucTableChanges.") + " (4) " +
                                         form.GetLangItem("ContEditStruc?"));
    EXPECT_TRUE(Described("goods").contains("abc:C10.0"));
    EXPECT_FALSE(Stored("goods").contains("abd:C10.0"));
    rec.answers = {mrYes};
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Sorted(Stored("goods")), Sorted(Described("goods")));
    EXPECT_EQ(Value("select concat(`abd`, '|', `price`, '|', `qty`, '|', `index`) from `goods`"), "x|12.500|0|");

    // A drop of a column the table has, with a second designer.
    w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    w->Model().Delete(Position(w->Model(), "index"));
    rec.answers = {mrYes};
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_FALSE(Described("goods").contains("index:C5.0"));
    EXPECT_EQ(Sorted(Stored("goods")), Sorted(Described("goods")));
}

TEST_F(TableDesignerDb, EveryFailedStepLeavesTheTextDescribingTheLiveTableAndASecondOkFinishes) {
    // CREATE TABLE refused (row too large): nothing registered, the designer stays open with its input.
    TFormAdminRef* w = Open("ref", QString(), "n");
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("alias", "wide");
    w->Model().Insert(Field("memo", "C", 65535), 3);
    EXPECT_EQ(w->OkClick(), Result::Failed);
    EXPECT_TRUE(rec.Texts().last().contains(form.GetLangItem("Error creating table"))) << rec.Texts().last().toStdString();
    EXPECT_FALSE(TableExists("wide"));
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='wide'"), 0);
    EXPECT_EQ(Opened<TFormAdminRef>(), w);
    w->Model().At(4).Len = 200;
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Stored("wide"), Described("wide"));

    // The `files` row refused after CREATE: the table made a moment ago goes again.
    FailWrites("files", "insert");
    w = Open("doc", QString(), "n");
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("alias", "acts");
    EXPECT_EQ(w->OkClick(), Result::Failed);
    EXPECT_TRUE(rec.Texts().last().contains("forced failure"));
    EXPECT_FALSE(TableExists("acts"));
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='acts'"), 0);
    Sql({"drop trigger `fail_files_insert`"});
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Stored("acts"), Described("acts"));

    // An ALTER refused: narrowing over values that do not fit, under the strict mode of that statement.
    Sql({"insert into `wide` (`code`, `memo`) values ('1', 'a text of thirty characters...')"});
    w = Open("ref", "wide", "k");
    ASSERT_NE(w, nullptr);
    TAdminRefModel& m = w->Model();
    m.At(Position(m, "memo")).Len = 5;
    m.Insert(Field("extra", "N", 4), Position(m, "memo"));
    rec.answers = {mrYes};
    EXPECT_EQ(w->OkClick(), Result::Failed);
    EXPECT_TRUE(rec.Texts().last().startsWith("ALTER TABLE \"wide\"")) << rec.Texts().last().toStdString();
    EXPECT_TRUE(Described("wide").contains("memo:C200.0"));   // all or nothing: extra was not added either
    EXPECT_FALSE(Described("wide").contains("extra:N4.0"));
    EXPECT_EQ(Stored("wide"), Described("wide"));
    EXPECT_EQ(Value("select `memo` from `wide`"), "a text of thirty characters...");
    // The strict mode held for that statement alone: the program's connection is back on the mode it set.
    EXPECT_EQ(dm.OpenRead({"select @@SESSION.sql_mode"})->AsString(0), QLatin1String(sql::kLenientSqlMode));
    // Widening passes; the second OK runs what is left.
    m.At(Position(m, "memo")).Len = 40;
    rec.answers = {mrYes};
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Stored("wide"), Described("wide"));
    EXPECT_TRUE(Described("wide").contains("memo:C40.0"));

    // The `files` UPDATE refused after a good ALTER: the designer takes the live columns as its previous state, and
    // the second OK asks nothing and writes the text.
    FailWrites("files", "update");
    w = Open("ref", "wide", "k");
    ASSERT_NE(w, nullptr);
    TAdminRefModel& m2 = w->Model();
    m2.Insert(Field("more", "C", 7), Position(m2, "extra"));
    rec.answers = {mrYes};
    EXPECT_EQ(w->OkClick(), Result::Failed);
    EXPECT_TRUE(Described("wide").contains("more:C7.0"));
    EXPECT_FALSE(Stored("wide").contains("more:C7.0"));
    EXPECT_TRUE(m2.Changes().Clauses.isEmpty());
    Sql({"drop trigger `fail_files_update`"});
    const size_t boxes = rec.boxes.size();
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(rec.boxes.size(), boxes);  // no question
    Settle();
    EXPECT_EQ(Stored("wide"), Described("wide"));
    // The connection is back on its lenient mode.
    EXPECT_FALSE(dm.OpenRead({"select @@SESSION.sql_mode"})->AsString(0).contains("STRICT"));
}

TEST_F(TableDesignerDb, AColumnReadFailingForAnotherReasonThanAMissingTableIsReadAgainBeforeTheNextOk) {
    Create("ref", "shaky");
    TFormAdminRef* w = Open("ref", "shaky", "k");
    ASSERT_NE(w, nullptr);
    TAdminRefModel& m = w->Model();
    m.Insert(Field("extra", "N", 4), 3);
    // While the question is open the table is swapped for a view over a table that is gone: the ALTER fails, and so
    // does reading the columns after it, with another error than "no such table".
    const auto swap = [this](const QString&) {
        Sql({"rename table `shaky` to `shaky_kept`", "create table `gone` (`x` int)",
             "create view `shaky` as select `x` from `gone`", "drop table `gone`"});
        return true;
    };
    const ModelResult<Result> failed = m.Save(dm, swap);
    EXPECT_TRUE(failed.Refused());
    EXPECT_EQ(failed.Value(), Result::Failed);
    // The table comes back as it was: the next OK reads its columns again and adds only the new field (taking the
    // failed read for an empty table would add every column again and fail on the first).
    Sql({"drop view `shaky`", "rename table `shaky_kept` to `shaky`"});
    const ModelResult<Result> saved = m.Save(dm, [](const QString&) { return true; });
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    ASSERT_EQ(saved.Value(), Result::Saved);
    EXPECT_TRUE(Described("shaky").contains("extra:N4.0"));
    EXPECT_EQ(Stored("shaky"), Described("shaky"));
}

TEST_F(TableDesignerDb, NamesThatCouldChangeAStatementAreRefusedBeforeAnythingRuns) {
    TFormAdminRef* w = Open("ref", QString(), "n");
    ASSERT_NE(w, nullptr);
    // OK only for an identifier that is neither a registry alias nor a system table.
    for (const char* bad : {"accounts", "files", "Forml", "1abc", "a;drop table x;--", "a`b", ""}) {
        w->SetFieldValue("alias", bad);
        EXPECT_FALSE(w->OkEnabled()) << bad;
    }
    w->SetFieldValue("alias", "a;drop table x;--");
    EXPECT_EQ(w->OkClick(), Result::Invalid);
    w->SetFieldValue("alias", "safe_t");
    EXPECT_TRUE(w->OkEnabled());
    // A table of the alias that the registry does not know is not taken over.
    Sql({"create table `safe_t` (`id` int)"});
    EXPECT_EQ(w->OkClick(), Result::Invalid);
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='safe_t'"), 0);
    w->SetFieldValue("alias", "safe_u");

    const int tables = Count("select count(*) from information_schema.TABLES where TABLE_SCHEMA=database()");
    TAdminRefModel& m = w->Model();
    for (const char* bad : {"a;drop table x;--", "x`y", "имя"}) {
        m.Insert(Field(bad, "C", 5), 1);
        EXPECT_EQ(w->OkClick(), Result::Invalid) << bad;
        EXPECT_TRUE(rec.Texts().last().contains(QString("\"%1\"").arg(bad))) << rec.Texts().last().toStdString();
        m.Order.removeAt(2);
    }
    m.Insert(Field("Name", "C", 5), 1);  // twice, ignoring case
    EXPECT_EQ(w->OkClick(), Result::Invalid);
    m.Order.removeAt(2);
    m.Insert(Field("qty", "N", 5), 1);
    m.At(2).Default = "1; drop table x";
    EXPECT_EQ(w->OkClick(), Result::Invalid);
    EXPECT_TRUE(rec.Texts().last().contains("\"qty\""));
    m.At(2).Default = "3";
    EXPECT_EQ(Count("select count(*) from information_schema.TABLES where TABLE_SCHEMA=database()"), tables);

    // A caption with double quotes is stored harmlessly.
    m.At(2).Caption = "x\" or \"1\"=\"1";
    w->SetFieldValue("name", "x\" or \"1\"=\"1");
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    TArrStrucDb fields;
    TDMform::ReadStrucDbList(Value("select `structure` from `files` where `alias`='safe_u'"), 0, fields);
    EXPECT_EQ(fields[2].Name, "qty");
    EXPECT_EQ(fields[2].Caption, "x' or '1'='1");
    EXPECT_EQ(fields[2].Default, "3");
    EXPECT_EQ(Value("select `name` from `files` where `alias`='safe_u'"), "x\" or \"1\"=\"1");
    EXPECT_EQ(Stored("safe_u"), Described("safe_u"));
}

TEST_F(TableDesignerDb, MissingColumnsAreAddedAtOpeningAndACopyTakesTheIndexes) {
    Create("ref", "goods");
    Sql({"alter table `goods` add `aa` char(3) NOT NULL default '' after `name`, add `bb` int(5) NOT NULL default 7 "
         "after `aa`, add index `both` (`aa`, `bb`)"});
    TFormAdminRef* w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rec.Texts().last(), "2 items added!!!");
    TAdminRefModel& m = w->Model();
    EXPECT_EQ(Position(m, "aa"), Position(m, "name") + 1);
    EXPECT_EQ(Position(m, "bb"), Position(m, "aa") + 1);
    // The added fields match their columns: no change clause, so bb keeps its default.
    EXPECT_TRUE(m.Changes().Clauses.isEmpty());
    ASSERT_EQ(w->OkClick(), Result::Saved);
    Settle();
    EXPECT_EQ(Stored("goods"), Described("goods"));

    // A copy: the displayed fields and the source's indexes under the new alias.
    w = Open("ref", "goods", "c");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->FieldEnabled("alias"));
    EXPECT_EQ(w->FieldValue("alias").toString(), "goods");
    EXPECT_FALSE(w->OkEnabled());
    w->SetFieldValue("alias", "goods2");
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Indexes("goods2"), Indexes("goods"));
    EXPECT_EQ(Stored("goods2"), Described("goods2"));
    EXPECT_EQ(Described("goods2"), Described("goods"));

    // A column of a type outside the letters: its error box, once, and the type kept as the server names it.
    Sql({"alter table `goods` add `ratio` double NOT NULL default 0"});
    rec.Clear();
    w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rec.Texts(), (QStringList{"Type not defined \"double\"", "1 items added!!!"}));
    EXPECT_EQ(w->Model().At(Position(w->Model(), "ratio")).Type, "double");
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_TRUE(Stored("goods").contains("ratio:double"));
    // A new table cannot be made of it: the copy names the field and writes nothing.
    w = Open("ref", "goods", "c");
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("alias", "goods3");
    EXPECT_EQ(w->OkClick(), Result::Invalid);
    EXPECT_TRUE(rec.Texts().last().contains("\"ratio\"")) << rec.Texts().last().toStdString();
    EXPECT_FALSE(TableExists("goods3"));
}

TEST_F(TableDesignerDb, ARegisterKeepsItsColumnsAndRefreshDropsObsoleteServiceColumns) {
    Sql({"alter table `reg_houses` add `sum77` decimal(12,2) NOT NULL default 0 after `sum`"});
    TFormAdminRef* w = Open("reg", "reg_houses", "k");
    ASSERT_NE(w, nullptr);
    TAdminRefModel& m = w->Model();
    EXPECT_FALSE(w->NewEnabled());
    EXPECT_TRUE(w->RefreshShown());
    for (int p = 0; p < m.Count(); ++p) EXPECT_TRUE(m.At(p).Lock) << m.At(p).Name.toStdString();
    const int sum77 = Position(m, "sum77");
    ASSERT_GE(sum77, 0);
    w->RefreshClick();
    EXPECT_EQ(m.At(sum77).Mark, "delete");
    EXPECT_TRUE(rec.Texts().last().endsWith("(1)")) << rec.Texts().last().toStdString();
    rec.answers = {mrYes};
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_FALSE(Described("reg_houses").contains("sum77:N12.2"));
    EXPECT_EQ(Sorted(Stored("reg_houses")), Sorted(Described("reg_houses")));
    w = Open("reg", "reg_houses", "k");
    ASSERT_NE(w, nullptr);
    w->RefreshClick();
    EXPECT_EQ(rec.Texts().last(), "Структура таблицы не требует изменения!");
}

TEST_F(TableDesignerDb, FieldDialogAndPicker) {
    TFormAdminRef* w = Open("ref", QString(), "n");
    ASSERT_NE(w, nullptr);
    // The window's tab follows its caption as the name is typed.
    w->SetFieldValue("name", "Товары");
    EXPECT_TRUE(w->windowTitle().endsWith(": Товары")) << w->windowTitle().toStdString();
    EXPECT_EQ(form.TabText(form.TabIndexOf(w)), w->windowTitle());
    TAdminRefModel& m = w->Model();
    m.Insert(Field("new1", "C", 3), 0);
    m.Insert(Field("new2", "C", 3), 1);
    TFormAdminStruc* d = w->FieldDialog();
    const auto text = [d](const char* key) { return d->FieldValue(key).toString(); };
    const auto number = [d](const char* key) { return d->FieldValue(key).toInt(); };
    const auto checked = [d](const char* key) { return d->FieldValue(key).toBool(); };
    // New after a numeric field: name and caption new3, the other settings the selected field's.
    w->SelectField(Position(m, "parent"));
    w->NewClick();
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(text("name"), "new3");
    EXPECT_EQ(text("caption"), "new3");
    EXPECT_EQ(number("type"), 0);
    EXPECT_EQ(number("len"), 11);
    EXPECT_TRUE(checked("unsigned"));
    Grab(d, "field_dialog.png");
    // A name the table has is refused in new mode.
    d->SetFieldValue("name", "Code");
    EXPECT_FALSE(d->NameExit());
    EXPECT_EQ(rec.Texts().last(), form.GetLangItem("RepeatNameID!!!"));
    d->SetFieldValue("name", "weight");
    d->SetFieldValue("dec", 2);
    d->SetFieldValue("len", 2);
    EXPECT_EQ(number("len"), 4);
    EXPECT_FALSE(d->FieldEnabled("ref"));
    d->SetFieldValue("type", 4);  // DT
    EXPECT_EQ(number("len"), 19);
    EXPECT_FALSE(d->FieldEnabled("len"));
    EXPECT_FALSE(checked("unsigned"));
    d->SetFieldValue("type", 0);
    d->SetFieldValue("dec", 3);
    ASSERT_TRUE(d->OkClick());
    EXPECT_FALSE(d->isVisible());
    const int weight = Position(m, "weight");
    EXPECT_EQ(weight, Position(m, "parent") + 1);
    EXPECT_EQ(w->SelectedField(), weight);
    EXPECT_EQ(m.At(weight).Type, "N");
    EXPECT_EQ(m.At(weight).Dec, 3);
    EXPECT_EQ(m.At(weight).Mark, "insert");

    // Lengths typed key by key as a user types them: "10" stays 10 (checked once the typing ends, not at its "1"),
    // and a length too short for the decimals is raised only then, also when OK comes straight after the typing.
    for (const auto& [field, decimals, typed, stored] :
         {std::tuple{"amount", "2", "10", 10}, std::tuple{"rate", "2", "3", 4}, std::tuple{"total", "0", "12", 12}}) {
        w->SelectField(Position(m, "parent"));
        w->NewClick();
        d->SetFieldValue("name", field);
        d->TypeKeys("dec", decimals);
        d->TypeKeys("len", typed);
        ASSERT_TRUE(d->OkClick());
        const TStrucDb& f = m.At(Position(m, field));
        EXPECT_EQ(f.Len, stored) << field;
        EXPECT_EQ(f.Dec, QString(decimals).toInt()) << field;
    }

    // The id field: name, type, length, decimals, reference and flags locked; caption, comment and style free.
    w->SelectField(Position(m, "id"));
    w->EditClick();
    for (const char* locked : {"name", "type", "len", "dec", "clear"}) EXPECT_FALSE(d->FieldEnabled(locked)) << locked;
    EXPECT_TRUE(d->FieldEnabled("caption"));
    // Edit mode does not consult the table; leaving the dialog closes it without saving.
    w->SelectField(Position(m, "weight"));
    w->EditClick();
    d->SetFieldValue("name", "code");
    EXPECT_TRUE(d->NameExit());
    d->FormDeactivate();
    EXPECT_FALSE(d->isVisible());
    EXPECT_NE(Position(m, "weight"), -1);

    // Keys on the field list: Insert adds, Delete asks before it deletes.
    w->SelectField(Position(m, "weight"));
    w->PressFieldListKey(Qt::Key_Insert);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(text("name"), "new3");
    d->CancelClick();
    rec.answers = {mrYes};
    w->PressFieldListKey(Qt::Key_Delete);
    EXPECT_EQ(Position(m, "weight"), -1);

    // The picker appends the chosen field: "code" becomes "code,name".
    Create("ref", "goods");
    QLineEdit columns;
    columns.setText("code");
    TFormAdminListFields* picker = w->FieldPicker();
    ASSERT_TRUE(picker->Execute(&columns, "goods", "goods"));
    EXPECT_EQ(picker->windowTitle(), "Реквизиты goods");
    picker->SelectRow(3);
    ASSERT_TRUE(picker->ChooseClick());
    EXPECT_EQ(columns.text(), "code,name");
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(picker->Execute(&columns, "no_such_table", ""));
}

TEST_F(TableDesignerDb, ACreatedTableIsListedAndEditedByTheDataWindows) {
    Create("ref", "goods", [](TAdminRefModel& m) { m.Insert(Field("price", "N", 12, 2), 4); });
    TFormAdminRef* w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    w->ShowPage(TFormAdminRef::Page::Structure);
    w->SelectField(4);
    Grab(w, "table_designer.png");
    w->ShowPage(TFormAdminRef::Page::Code);
    EXPECT_EQ(w->KeyTypeText(), form.GetLangItem("Number"));
    EXPECT_EQ(w->KeyLengthText(), "11");
    Grab(w, "table_designer_code.png");
    w->ShowPage(TFormAdminRef::Page::Indices);
    Grab(w, "table_designer_indices.png");
    w->CloseWindow();
    Settle();
    // The new table came with its default edit form and list view "main".
    EXPECT_EQ(Value("select concat(`alias`, ' ', `name`) from `forml` where `file`='goods'"), "main " + form.GetLangItem("Default"));
    EXPECT_EQ(Value("select concat(`alias`, ' ', `name`) from `forme` where `file`='goods'"), "main " + form.GetLangItem("Default"));
    // Its list shows its own field after the default columns.
    TArrInfoGrid columns;
    ReadGridColumns(SplitPropLines(Value("select `list` from `forml` where `file`='goods'")), columns);
    QStringList names;
    for (const TInfoGrid& c : columns) names << c.Name;
    EXPECT_EQ(names, QStringList({"id", "name", "name_short", "author", "price"}));
    EXPECT_EQ(columns.back().Align, 1);
    const auto goodsList = [this](TListData& list) {
        list.Exec.Action = "command";
        list.Exec.ObjectKind = "file";
        list.Exec.ObjectAlias = list.Exec.Table = "goods";
        list.Exec.Command = "list";
        list.Exec.FormAlias = "main";
        list.Exec.KeyField = "id";
        list.Exec.Access.Read = list.Exec.Access.Show = true;
        return list.Init();
    };
    // The default view lists the table at once, ordered by its code column, without a complaint; its Author column
    // names the author from the users' table, which gives a list its name columns and nothing else.
    {
        Sql({"insert into `goods` (`name`, `author`) values ('Чай', " + QString::number(dm.AuthorId()) + ")"});
        const qsizetype messages = rec.Texts().size();
        TListData list(dm);
        ASSERT_EQ(goodsList(list), TListData::InitResult::Ok) << rec.Texts().join(" | ").toStdString();
        EXPECT_EQ(list.SortColumn, 0);
        EXPECT_EQ(rec.Texts().size(), messages) << rec.Texts().join(" | ").toStdString();
        ASSERT_EQ(list.RowCount(), 1);
        list.SetCurrentRow(0);
        EXPECT_EQ(list.CurrentValue("UserName3"),
                  Value("select `UserName` from `users` where `id`=" + QString::number(dm.AuthorId())));
        Sql({"update `forml` set `list`=replace(`list`, 'UserName', 'password') where `file`='goods'"});
        TListData secret(dm);
        ASSERT_EQ(goodsList(secret), TListData::InitResult::Ok);
        EXPECT_FALSE(secret.CurrentText().contains("password")) << secret.CurrentText().toStdString();
        Sql({"delete from `goods`"});
    }
    // The administrator gives them the table's fields.
    Sql({"update `forml` set `name`='Основной', `list`="
         "'\"Name\"=\"code\",\"Caption\"=\"Код\",\"Width\"=\"80\";\\r\\n\"Name\"=\"name\",\"Caption\"=\"Название\","
         "\"Width\"=\"200\";\\r\\n\"Name\"=\"price\",\"Caption\"=\"Цена\",\"Width\"=\"80\";', `sort`="
         "'\"Name\"=\"code\",\"Caption\"=\"Код\",\"Fields\"=\"code\";' where `file`='goods' and `alias`='main'",
         "update `forme` set `name`='Основная', `forms`="
         "'Type=Form, Top=11, Left=11, Height=300, Width=600;\\r\\n"
         "Type=Edit, Name=CODE, Field=code, Top=10, Left=10, Width=100;\\r\\n"
         "Type=Edit, Name=NAME, Field=name, Top=40, Left=10, Width=200;\\r\\n"
         "Type=Edit, Name=PRICE, Field=price, Top=70, Left=10, Width=100;' where `file`='goods' and `alias`='main'"});

    // The record editor's model saves a new row into the table.
    editor::TEditModel editor(dm);
    TExecute e;
    e.ObjectKind = "form";
    e.ObjectAlias = e.Table = "goods";
    e.Access.Read = e.Access.Write = e.Access.Insert = e.Access.Edit = true;
    editor.Begin(e, 0, "n");
    ASSERT_TRUE(editor.ReadFormDescription().Ok()) << rec.Texts().join(" | ").toStdString();
    ASSERT_TRUE(editor.ReadRecord().Ok());
    editor.PrepareElements();
    const ModelResult<void> saved =
        editor.Save({{"code", "CODE", "A1"}, {"name", "NAME", "Чай"}, {"price", "PRICE", "12.50"}}, {}, QString());
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    EXPECT_EQ(Value("select concat(`code`, '|', `name`, '|', `price`, '|', `author`) from `goods`"), "A1|Чай|12.50|7");

    // The list window's query lists it.
    TListData list(dm);
    ASSERT_EQ(goodsList(list), TListData::InitResult::Ok) << rec.Texts().join(" | ").toStdString();
    ASSERT_EQ(list.RowCount(), 1);
    list.SetCurrentRow(0);
    EXPECT_EQ(list.CurrentValue("name"), "Чай");
    EXPECT_EQ(list.CurrentValue("price").toDouble(), 12.5);
}

}  // namespace

namespace {

TEST_F(TableDesignerDb, TheDescriptionIsSavedWithTheRowAndAnOlderFormatIsKept) {
    Create("ref", "goods");
    TFormAdminRef* w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    w->TypeDescription("Товары и услуги");
    EXPECT_TRUE(w->Model().DescriptionChanged);
    ASSERT_EQ(w->OkClick(), Result::Saved) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Count("select count(*) from `photo` where `table`='goods' and `alias`='description' and `type`='rvf'"), 1);
    w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DescriptionText(), "Товары и услуги");
    EXPECT_FALSE(w->Model().DescriptionChanged);
    w->CloseWindow();
    Settle();

    // A document of the older format is shown as such, read-only, and stays as stored.
    Sql({"update `photo` set `image`='-8 1 2\\nTRVStyle old bytes' where `table`='goods' and `alias`='description'"});
    w = Open("ref", "goods", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Model().DescriptionOld);
    EXPECT_TRUE(w->DescriptionReadOnly());
    w->Model().Name = "Renamed";
    ASSERT_EQ(w->OkClick(), Result::Saved);
    Settle();
    EXPECT_EQ(Value("select `image` from `photo` where `table`='goods' and `alias`='description'"),
              "-8 1 2\nTRVStyle old bytes");
}

}  // namespace

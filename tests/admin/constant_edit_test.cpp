// The constant editor: the value text of each type, the identifier and decimals rules, and the editor saving
// constants on the scratch base, read back by the data module and by a script, with its mirror in `setup` and the
// field rights as one change.
#include "admin/constant_edit_model.h"
#include "admin/constant_edit_window.h"
#include "admin_fixture.h"
#include "common/dates.h"
#include "platform/tdatetime.h"
#include "platform/value.h"
#include "script/analyzer.h"
#include "script/environment.h"
#include "shell/window_factory.h"

#include <QLabel>

using namespace admin;

namespace {

TEST(ConstantValue, EachTypeStoresItsText) {
    const double date = tdt::EncodeDate(2026, 3, 9);
    const struct {
        const char* what;
        int type, length, decimals;
        TConstantInput input;
        const char* stored;
    } cases[] = {
        {"numeric zero is empty", kNumeric, 10, 2, {0, "", 0, false}, ""},
        {"numeric with its decimals", kNumeric, 10, 2, {12.5, "", 0, false}, "12.50"},
        {"numeric without decimals rounds", kNumeric, 10, 0, {1234.6, "", 0, false}, "1235"},
        {"numeric negative", kNumeric, 10, 3, {-0.5, "", 0, false}, "-0.500"},
        {"character as typed, quotes and all", kCharacter, 100, 0, {0, "O'Brien \"Ltd\"", 0, false},
         "O'Brien \"Ltd\""},
        {"date", kDate, 8, 0, {0, "", date, false}, "09.03.2026"},
        {"empty date stays empty", kDate, 8, 0, {0, "", 0, false}, ""},
        {"logical on", kLogical, 1, 0, {0, "", 0, true}, "1"},
        {"logical off", kLogical, 1, 0, {0, "", 0, false}, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConstantValueText(c.type, c.length, c.decimals, c.input), c.stored) << c.what;
    // Stored texts open in the editors of their type.
    EXPECT_DOUBLE_EQ(ConstantInputOf(" 1 234.50").Number, 1234.5);
    EXPECT_EQ(ConstantInputOf("09.03.2026").Date, date);
    EXPECT_EQ(ConstantInputOf("bad").Date, 0);
    for (const char* on : {"y", "YES", "True", "1"}) EXPECT_TRUE(ConstantInputOf(on).On) << on;
    for (const char* off : {"0", "", "no", "2"}) EXPECT_FALSE(ConstantInputOf(off).On) << off;
    // The number box groups thousands by itself, and reads back what it shows.
    double typed = 0;
    const QString shown = NumberBoxText(1234567.5, 12, 2);
    EXPECT_EQ(shown.size(), 12) << shown.toStdString();
    ASSERT_TRUE(ReadTypedNumber(shown, typed));
    EXPECT_DOUBLE_EQ(typed, 1234567.5);
    EXPECT_TRUE(ReadTypedNumber("12,5", typed));
    EXPECT_DOUBLE_EQ(typed, 12.5);
    EXPECT_FALSE(ReadTypedNumber("12a", typed));
}

TEST(ConstantValue, DecimalsFitTheLengthAndAliasesAreIdentifiers) {
    const int decimals[][3] = {{10, 9, 8}, {1, 9, 0}, {10, 2, 2}, {3, 2, 1}, {15, 12, 10}, {10, -1, 0}};
    for (const auto& d : decimals) EXPECT_EQ(FitDecimals(d[0], d[1]), d[2]) << d[0] << "/" << d[1];
    for (const char* bad : {"1abc", "a b", "", "_x", "a-b", "x';drop table `constant`;--", "a`b"})
        EXPECT_FALSE(ValidConstantAlias(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"a", "limit_2", "Лимит_1", "A1_b2"}) EXPECT_TRUE(ValidConstantAlias(QString::fromUtf8(good))) << good;
    EXPECT_FALSE(ValidConstantAlias(QString(51, u'a')));
}

class ConstantEditor : public AdminTest {
protected:
    TFormAdminConstant* Open(const QString& id, const QString& mode, const QString& parent = "0") {
        if (!Windows().Open("adminconstant", {{"Id", id}, {"Mode", mode}, {"Parent", parent}})) return nullptr;
        return Opened<TFormAdminConstant>();
    }
    // A new constant typed into the editor: alias, name, type, length, decimals and the value box's text.
    TFormAdminConstant* Typed(const QString& alias, const QString& name, int type, int length, int decimals,
                              const QString& value) {
        TFormAdminConstant* w = Open("0", "n", "5");
        if (!w) return nullptr;
        w->SetFieldText("alias", alias);
        w->SetFieldText("name", name);
        w->ChooseType(type);
        w->SetFieldValue("length", length);
        w->SetFieldValue("decimals", decimals);
        const char* box = type == kNumeric ? "number" : type == kCharacter ? "text" : "date";
        if (type == kLogical) w->SetFieldValue("on", value == "1");
        else w->SetFieldText(box, value);
        return w;
    }
    ::Value RunScript(const QString& text) {
        TArrays arrays;
        auto vars = CreateStdVars(dm.Month().WorkDate, QStringLiteral("e"), "202601", "202601");
        auto procs = CompileProcFile({}, *vars, arrays);
        auto an = CreateAnalyzer(QStringLiteral("test"), *vars, arrays, *procs);
        an->LendModule(&dm);
        an->Compile(text);
        TOperList code;
        an->GetCode(code);
        return an->Run(code);
    }
};

// Constants saved in the editor are what the data module and scripts read, by their type.
TEST_F(ConstantEditor, SavedConstantsReadBackByTypeThroughTheDataModuleAndAScript) {
    const struct {
        const char* alias;
        int type, length, decimals;
        const char* typed;
        const char* stored;
        ValueKind kind;
        const char* read;  // the value read, as text
    } cases[] = {
        {"limit_money", kNumeric, 10, 2, "1 234.5", "1234.50", ValueKind::Float, "1234.5"},
        {"limit_count", kNumeric, 10, 0, "42", "42", ValueKind::Integer, "42"},
        {"start_day", kDate, 8, 0, "09.03.2026", "09.03.2026", ValueKind::Date, "09.03.2026"},
        {"no_date", kDate, 8, 0, "", "", ValueKind::Date, ""},
        {"switch_on", kLogical, 1, 0, "1", "1", ValueKind::Logical, "True"},
        {"org_note", kCharacter, 20, 0, "It's \"ours\"", "It's \"ours\"", ValueKind::Text, "It's \"ours\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        TFormAdminConstant* w = Typed(c.alias, QStringLiteral("Константа ") + c.alias, c.type, c.length, c.decimals, c.typed);
        ASSERT_NE(w, nullptr);
        if (QString(c.alias) == "limit_money") Grab(w, "constant_editor.png");
        ASSERT_TRUE(w->SaveClick()) << rec.Texts().join("|").toStdString();
        Settle();
        EXPECT_EQ(Value(QStringLiteral("select `value` from `constant` where `alias`='%1'").arg(c.alias)), c.stored);
        EXPECT_EQ(Value(QStringLiteral("select `parent` from `constant` where `alias`='%1'").arg(c.alias)), "5");
        const ::Value read = dm.GetConstant(c.alias);
        EXPECT_EQ(read.Kind(), c.kind);
        const ::Value scripted = RunScript(QStringLiteral("RETURN constant.") + c.alias);
        EXPECT_EQ(scripted.Kind(), c.kind);
        if (c.kind == ValueKind::Date) {
            EXPECT_EQ(read.ToDate() == 0 ? QString() : DateToStr(read.ToDate()), c.read);
            EXPECT_EQ(scripted.ToDate(), read.ToDate());
        } else if (c.kind == ValueKind::Logical) {
            EXPECT_TRUE(read.ToLogical());
            EXPECT_TRUE(scripted.ToLogical());
        } else {
            EXPECT_EQ(read.ToText(), c.read);
            EXPECT_EQ(scripted.ToText(), c.read);
        }
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join("|").toStdString();

    // An edit shows the stored value and a changed value is what the next script reads.
    const QString id = Value("select `id` from `constant` where `alias`='limit_money'");
    TFormAdminConstant* w = Open(id, "e");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), form.GetLangItem("Constant") + " - " + form.GetLangItem("Edit"));
    EXPECT_EQ(w->FieldValue("number").toString(), "1 234.50");
    w->SetFieldText("number", "99.99");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_DOUBLE_EQ(RunScript("RETURN constant.limit_money * 2").ToNumber(), 199.98);
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "constant");
    EXPECT_EQ(QString::number(dm.Mark().Id), id);
}

TEST_F(ConstantEditor, BadInputIsRefusedAtItsBoxAndNothingIsWritten) {
    const int before = Count("select count(*) from `constant`");
    const struct {
        const char* what;
        const char* alias;
        const char* name;
        int type, length;
        const char* value;
        const char* key;  // the language item of the message
        const char* box;  // where it shows
    } cases[] = {
        {"a digit first", "1abc", "n", kCharacter, 10, "x", "InvalidId!!!", "alias"},
        {"a blank inside", "a b", "n", kCharacter, 10, "x", "InvalidId!!!", "alias"},
        {"an injection", "x';drop table `constant`;--", "n", kCharacter, 10, "x", "InvalidId!!!", "alias"},
        {"another constant's alias in other letters", "NAME", "n", kCharacter, 10, "x", "RepeatNameId!!!", "alias"},
        {"an unreadable number", "num_bad", "n", kNumeric, 10, "1.2.3", "InvalidValue", "number"},
        {"an unreadable date", "date_bad", "n", kDate, 8, "31.02.2026", "InvalidValue", "date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.Clear();
        TFormAdminConstant* w = Typed(QString::fromUtf8(c.alias), c.name, c.type, c.length, 0, c.value);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->SaveClick());
        Settle();
        ASSERT_FALSE(rec.boxes.empty());
        EXPECT_EQ(rec.boxes.back().text, form.GetLangItem(c.key));
        EXPECT_EQ(rec.boxes.back().control, w->Field(c.box));
        EXPECT_EQ(Opened<TFormAdminConstant>(), w);
        EXPECT_EQ(w->FieldValue("alias").toString(), QString::fromUtf8(c.alias));
        w->CloseWindow();
        Settle();
    }
    // A name or comment one character past its column (a paste, kept whole in its box): refused by its label at
    // its box, nothing written.
    for (const char* box : {"name", "comment"}) {
        SCOPED_TRACE(box);
        rec.Clear();
        TFormAdminConstant* w = Typed("fits_not", "n", kCharacter, 10, 0, "x");
        ASSERT_NE(w, nullptr);
        w->SetFieldValue(box, QString(256, u'ж'));
        EXPECT_EQ(w->FieldValue(box).toString().size(), 256);
        EXPECT_FALSE(w->SaveClick());
        Settle();
        ASSERT_FALSE(rec.boxes.empty());
        const char* label = QByteArray(box) == "name" ? "Name" : "Comment";
        EXPECT_EQ(rec.boxes.back().text,
                  QStringLiteral("Поле \"%1\" вмещает не больше 255 символов").arg(form.GetLangItem(label)));
        EXPECT_EQ(rec.boxes.back().control, w->Field(box));
        w->CloseWindow();
        Settle();
    }
    EXPECT_EQ(Count("select count(*) from `constant` where `alias`='fits_not'"), 0);
    // An empty name, and a length past the type's largest, refused by the model the window relies on.
    TConstantEditModel m;
    ASSERT_TRUE(m.Open(dm, 0, editor::TRecordMode::New, 0).Ok());
    m.Alias = "fine";
    ModelResult<TConstantEditModel::Field> saved = m.Save(dm);
    EXPECT_TRUE(saved.Refused());
    EXPECT_EQ(saved.Value(), TConstantEditModel::Field::Name);
    m.Name = "fine";
    m.SetType(kCharacter);
    m.Length = 256;
    saved = m.Save(dm);
    EXPECT_TRUE(saved.Refused());
    EXPECT_EQ(saved.Value(), TConstantEditModel::Field::Length);
    EXPECT_TRUE(saved.Message().startsWith(form.GetLangItem("InvalidLength"))) << saved.Message().toStdString();
    EXPECT_EQ(Count("select count(*) from `constant`"), before);
    // The alias taken by another workstation between the check and the write: the server's key refuses it.
    m.Length = 10;
    m.BeforeWrite = [this] { Sql({"insert into `constant` (`alias`, `name`) values ('FINE', 'other')"}); };
    saved = m.Save(dm);
    EXPECT_TRUE(saved.Refused());
    EXPECT_EQ(saved.Value(), TConstantEditModel::Field::Alias);
    EXPECT_EQ(saved.Message(), form.GetLangItem("RepeatNameId!!!"));
    EXPECT_EQ(Count("select count(*) from `constant` where `alias`='fine'"), 1);

    // Leaving the alias box checks it at once, the balloon at the box.
    TFormAdminConstant* w = Open("0", "n");
    ASSERT_NE(w, nullptr);
    rec.Clear();
    w->SetFieldText("alias", "9lives");
    w->AliasLeft();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, form.GetLangItem("InvalidId!!!"));
    EXPECT_EQ(rec.boxes[0].offsetX, -10);
    EXPECT_EQ(rec.boxes[0].offsetY, 50);
}

// The mirror in `setup`: the value reaches the column the constant names, only after an update, only when `setup`
// has that column; a failure there leaves the constant and its field rights as they were.
TEST_F(ConstantEditor, TheSetupMirrorIsPartOfTheSaveAndOnlyForARealColumn) {
    const QString id = Value("select `id` from `constant` where `alias`='name'");
    TFormAdminConstant* w = Open(id, "e");
    ASSERT_NE(w, nullptr);
    w->SetFieldText("text", "ООО \"Рога\" и 'копыта'");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select `name` from `setup` where `id`=1"), "ООО \"Рога\" и 'копыта'");
    // The organisation's name in the status bar follows.
    EXPECT_EQ(form.OrganisationName, "ООО \"Рога\" и 'копыта'");
    EXPECT_EQ(form.StatusText(TForm1::StatusPane::Organisation), "ООО \"Рога\" и 'копыта'");

    // A name `setup` lacks, or one shaped to break out of the quotes, copies nothing and fails nothing.
    for (const char* column : {"no_such_column", "name`='x', `type_org"}) {
        Sql({QStringLiteral("update `constant` set `NameSetUp`='%1' where `id`=%2").arg(QString(column).replace("'", "''"), id)});
        w = Open(id, "e");
        ASSERT_NE(w, nullptr);
        w->SetFieldText("text", "Другое");
        ASSERT_TRUE(w->SaveClick()) << column;
        EXPECT_EQ(Value("select `name` from `setup` where `id`=1"), "ООО \"Рога\" и 'копыта'") << column;
        EXPECT_EQ(Value("select `type_org` from `setup` where `id`=1"), "УО") << column;
        EXPECT_EQ(Value("select `value` from `constant` where `id`=" + id), "Другое") << column;
    }

    // The working month mirrored: the open month's row moves with it in the same save.
    Sql({"update `constant` set `NameSetUp`='DATE_CALC' where `id`=" + id});
    w = Open(id, "e");
    ASSERT_NE(w, nullptr);
    w->SetFieldText("text", "2025-04-01");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select date_format(`date_calc`, '%Y-%m-%d') from `setup` where `id`=1"), "2025-04-01");
    EXPECT_EQ(Value("select group_concat(date_format(`month`, '%Y-%m-%d')) from `work_month`"), "2025-04-01");

    // A failure forced at the mirror: nothing of the save stays, the window stays open with the input.
    Sql({"update `constant` set `NameSetUp`='name' where `id`=" + id});
    FailWrites("setup", "update");
    w = Open(id, "e");
    ASSERT_NE(w, nullptr);
    w->SetFieldText("text", "Не сохранится");
    ASSERT_GE(w->Model().RightsRows().rowCount(), 2);
    w->ChooseRightsSet(1);
    w->SetFieldValue("write", false);
    dm.TakeChange();
    rec.Clear();
    EXPECT_FALSE(w->SaveClick());
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(form.GetLangItem("ErrCorTableEntries") + " \"Constant\"+. "));
    EXPECT_TRUE(rec.boxes[0].text.endsWith("forced failure"));
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(Opened<TFormAdminConstant>(), w);
    EXPECT_EQ(w->FieldValue("text").toString(), "Не сохранится");
    EXPECT_EQ(Value("select `value` from `constant` where `id`=" + id), "2025-04-01");
    EXPECT_EQ(Count("select count(*) from `accessf`"), 0);
    // Nothing of the failed change stays pending on the session, which keeps auto-commit as it was set up.
    EXPECT_FALSE(dm.Conn().HasPendingWrites());
}

TEST_F(ConstantEditor, FieldRightsAreSavedWithTheConstantAndFollowARename) {
    Sql({"insert into `constant` (`id`, `alias`, `name`, `type`, `len`, `value`) values (50, 'old_alias', 'c', 'C', 10, 'v')"});
    TFormAdminConstant* w = Open("50", "e");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Model().RightsRows().rowCount(), 2);  // the template's two rights sets
    EXPECT_EQ(w->CurrentRightsSet(), 0);
    w->ChooseRightsSet(1);
    w->SetFieldValue("write", false);
    w->SetFieldText("alias", "New_Alias");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select concat(`idowner`, ' ', `table`, ' ', `field`, ' ', `read`, `write`) from `accessf`"),
              "2 constant New_Alias 10");
    // Renamed again, the row follows and keeps its rights.
    w = Open("50", "e");
    ASSERT_NE(w, nullptr);
    w->ChooseRightsSet(1);
    EXPECT_FALSE(w->FieldValue("write").toBool());
    w->SetFieldText("alias", "third");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select concat(`field`, ' ', `write`) from `accessf`"), "third 0");
    EXPECT_EQ(Count("select count(*) from `accessf`"), 1);
}

// A user of level 2 or more changes only the value and the comment, and only the comment where the rights set's
// field right refuses writing.
TEST_F(ConstantEditor, LowerLevelsChangeTheValueOnlyWhereTheirFieldRightAllows) {
    Sql({"update `users` set `stat`=2, `SetRight`=2 where `id`=7",
         "insert into `constant` (`id`, `alias`, `name`, `type`, `len`, `dec`, `value`) values "
         "(60, 'open_rate', 'rate', 'N', 10, 2, '1.50'), (61, 'closed_rate', 'rate', 'N', 10, 2, '2.50')",
         "insert into `accessf` (`idowner`, `table`, `field`, `read`, `write`) values (2, 'constant', 'CLOSED_RATE', 1, 0)"});
    for (const char* id : {"60", "61"}) {
        SCOPED_TRACE(id);
        TFormAdminConstant* w = Open(id, "e");
        ASSERT_NE(w, nullptr);
        const bool closed = QString(id) == "61";
        for (const char* key : {"alias", "name", "type", "length"}) EXPECT_FALSE(w->FieldEnabled(key)) << key;
        EXPECT_FALSE(w->AccessPageEnabled());
        EXPECT_EQ(w->FieldReadOnly("number"), closed);
        if (closed) Grab(w, "constant_editor_read_only.png");
        w->SetFieldText("number", "7");
        w->SetFieldText("comment", "checked");
        ASSERT_TRUE(w->SaveClick());
        EXPECT_EQ(Value(QStringLiteral("select concat(`alias`, ' ', `value`, ' ', `comment`) from `constant` where `id`=%1").arg(id)),
                  closed ? "closed_rate 2.50 checked" : "open_rate 7.00 checked");
    }
}

}  // namespace

// The constants receipts cannot do without are not emptied: the organisation's name always, its account and bank
// details while the base defines a QR code; the refusal names the constant and writes nothing.
TEST_F(ConstantEditor, TheDetailsOfReceiptsAreNotSavedEmpty) {
    Sql({"update `constant` set `value`='40702810000000000001' where `alias`='rs'",
         "update `constant` set `value`='Банк' where `alias`='bank'"});
    const auto emptied = [this](const char* alias, QString& error) {
        TConstantEditModel m;
        const int id = Count(QStringLiteral("select `id` from `constant` where `alias`='%1'").arg(alias));
        const ModelResult<void> opened = m.Open(dm, id, editor::TRecordMode::Edit, 0);
        EXPECT_TRUE(opened.Ok()) << opened.Message().toStdString();
        m.Input.Text.clear();
        const ModelResult<TConstantEditModel::Field> saved = m.Save(dm);
        error = saved.Message();
        if (!saved.Ok()) {
            EXPECT_EQ(saved.Value(), TConstantEditModel::Field::Value);
        }
        return saved.Ok();
    };
    QString error;
    EXPECT_FALSE(emptied("name", error));
    EXPECT_EQ(error, QStringLiteral("Не заполнено поле \"Наименование организации\""));
    EXPECT_FALSE(emptied("rs", error));
    EXPECT_EQ(error, QStringLiteral("Не заполнено поле \"Расчетный счет организации\""));
    EXPECT_EQ(Count("select count(*) from `constant` where `alias`='rs' and `value`<>''"), 1);
    // Without a QR definition the bank details are the organisation's own affair.
    Sql({"delete from `barcode` where `dimension`='2D'"});
    EXPECT_TRUE(emptied("bank", error)) << error.toStdString();
    EXPECT_EQ(Count("select count(*) from `constant` where `alias`='bank' and `value`=''"), 1);
    EXPECT_FALSE(emptied("name", error));
}

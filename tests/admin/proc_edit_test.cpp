// The procedure library editor: the stored form of the text, the editor saving libraries on the scratch base, its
// find bar, and a procedure saved into library 1 charging a service in the charge run.
#include "admin/proc_edit_model.h"
#include "admin/proc_edit_window.h"
#include "admin_fixture.h"
#include "script/charge_run.h"
#include "shell/window_factory.h"

using namespace admin;

namespace {

TEST(ProcText, TrailingBlanksAndBreaksGoAndLineFeedCarriageReturnEndsIt) {
    const struct {
        const char* editor;
        const char* stored;
    } cases[] = {
        {"", "\n\r"},
        {"procedure A\nRETURN 1", "procedure A\r\nRETURN 1\n\r"},
        {"procedure A\nRETURN 1  \n\n   \n\t\n", "procedure A\r\nRETURN 1\n\r"},
        {"  x = 1", "  x = 1\n\r"},
        {"a\r\nb\rc\n\rd", "a\r\nb\r\nc\r\nd\n\r"},
    };
    for (const auto& c : cases) {
        const QString stored = StoredProcText(c.editor);
        EXPECT_EQ(stored, c.stored) << c.editor;
        // Opened again, the text shows one empty last line, and saving it stores the same bytes.
        EXPECT_EQ(StoredProcText(EditorTextOf(stored)), stored) << c.editor;
    }
    EXPECT_EQ(EditorTextOf("procedure A\r\nRETURN 1\n\r"), "procedure A\nRETURN 1\n");
}

class ProcEditor : public AdminTest {
protected:
    TFormAdminProc* Open(const QString& id, const QString& mode) {
        if (!Windows().Open("adminproc", {{"Id", id}, {"Mode", mode}})) return nullptr;
        return Opened<TFormAdminProc>();
    }
    static QString Text(const TFormAdminProc* w) { return w->FieldValue("content").toString(); }
};

TEST_F(ProcEditor, ALibrarySavedTwiceStoresTheSameBytes) {
    TFormAdminProc* w = Open("0", "n");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), form.GetLangItem("ProceduresFile"));
    EXPECT_EQ(w->FieldValue("name").toString(), "New procedure file");
    EXPECT_EQ(Text(w), "");
    w->SetFieldValue("name", "Расчеты \"ЖКУ\"");
    w->SetFieldValue("comment", "it's ours");
    w->SetFieldValue("content", "function Rate\nRETURN 2   \n\n  \n");
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join("|").toStdString();
    Settle();
    const QString id = Value("select max(`id`) from `procedures`");
    EXPECT_EQ(QString::number(dm.Mark().Id), id);
    EXPECT_TRUE(dm.ChangePending());
    const QString stored = Value("select `content` from `procedures` where `id`=" + id);
    EXPECT_EQ(stored, "function Rate\r\nRETURN 2\n\r");
    EXPECT_EQ(Value("select concat(`name`, '|', `comment`, '|', `author`) from `procedures` where `id`=" + id),
              "Расчеты \"ЖКУ\"|it's ours|7");

    w = Open(id, "e");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(w), "function Rate\nRETURN 2\n");
    // The caret's line and column in the status bar.
    w->SetCaret(2, 4);
    EXPECT_EQ(w->CaretText(), "2 : 4");
    Grab(w, "procedure_editor.png");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select `content` from `procedures` where `id`=" + id), stored);
}

TEST_F(ProcEditor, AMissingLibraryOpensNothingAndAVanishedOneIsNotSavedSilently) {
    rec.Clear();
    EXPECT_FALSE(Windows().Open("adminproc", {{"Id", "999"}, {"Mode", "e"}}));
    Settle();
    EXPECT_EQ(Opened<TFormAdminProc>(), nullptr);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(form.GetLangItem("ProceduresNotFound")));

    Sql({"insert into `procedures` (`id`, `name`, `content`) values (40, 'lib', 'x = 1\\n\\r')"});
    TFormAdminProc* w = Open("40", "e");
    ASSERT_NE(w, nullptr);
    Sql({"delete from `procedures` where `id`=40"});
    rec.Clear();
    dm.TakeChange();
    w->SetFieldValue("content", "x = 2");
    EXPECT_FALSE(w->SaveClick());
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(form.GetLangItem("ProceduresNotFound")));
    EXPECT_EQ(Opened<TFormAdminProc>(), w);
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(Count("select count(*) from `procedures` where `id`=40"), 0);

    // A name or comment one character past its column (a paste, kept whole in its box): refused by its label at
    // its box, the library as it was.
    Sql({"insert into `procedures` (`id`, `name`, `comment`, `content`) values (41, 'lib', 'c', 'x = 1\\n\\r')"});
    for (const auto& [box, label] : {std::pair{"name", "Name"}, std::pair{"comment", "Comment"}}) {
        SCOPED_TRACE(box);
        w = Open("41", "e");
        ASSERT_NE(w, nullptr);
        rec.Clear();
        w->SetFieldValue(box, QString(256, u'ж'));
        EXPECT_EQ(w->FieldValue(box).toString().size(), 256);
        EXPECT_FALSE(w->SaveClick());
        Settle();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text,
                  QStringLiteral("Поле \"%1\" вмещает не больше 255 символов").arg(form.GetLangItem(label)));
        EXPECT_EQ(rec.boxes[0].control, w->Field(box));
        EXPECT_EQ(Opened<TFormAdminProc>(), w);
        w->CloseWindow();
        Settle();
    }
    EXPECT_EQ(Value("select concat(`name`, '|', `comment`) from `procedures` where `id`=41"), "lib|c");

    // A write the server refuses says so and keeps the window.
    FailWrites("procedures", "insert");
    w = Open("0", "n");
    ASSERT_NE(w, nullptr);
    rec.Clear();
    EXPECT_FALSE(w->SaveClick());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(form.GetLangItem("ErrAddTableEntries") + " \"Procedures\"+. "));
}

TEST_F(ProcEditor, FindHonoursDirectionCaseAndWholeWordsAndEnterBreaksTheLine) {
    TFormAdminProc* w = Open("1", "e");
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("content", "Total = 1\ntotal = total + 1\nsubtotal = Total\nRETURN total");
    // Ctrl+F in the editor shows the bar.
    w->PressEditorKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w->FindShown());
    Grab(w, "procedure_find.png");

    const struct {
        const char* what;
        const char* text;
        bool word, match, back;
        int line;  // of the hit, from the end of the text; -1 none
        int column;
    } cases[] = {
        {"up from the end: the last occurrence", "total", false, false, true, 4, 8},
        {"up, matching case", "Total", false, true, true, 3, 12},
        {"up, whole words only", "total", true, false, true, 4, 8},
        {"down from the end: none", "total", false, false, false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->CaretToEnd();
        rec.Clear();
        EXPECT_EQ(w->FindNext(c.text, c.word, c.match, c.back), c.line > 0);
        const TFormAdminProc::TCaret hit = w->Caret();
        if (c.line > 0) {
            EXPECT_EQ(hit.Line, c.line);
            EXPECT_EQ(hit.Column, c.column);
            EXPECT_EQ(hit.Selected.compare(c.text, Qt::CaseInsensitive), 0);
            EXPECT_TRUE(rec.boxes.empty());
        }
    }
    // Whole words and case: neither "subtotal" nor "Total" is a hit for "total" going down from line 3.
    w->SetCaret(3, 1);
    ASSERT_TRUE(w->FindNext("total", true, true, false));
    EXPECT_EQ(w->Caret().Line, 4);

    // Nothing found: the box, the text unchanged, the caret at the start of the selection.
    const QString before = Text(w);
    w->SetCaret(2, 1, 8);
    rec.Clear();
    EXPECT_FALSE(w->FindNext("missing", false, false, false));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Warning);
    EXPECT_EQ(rec.boxes[0].text, "Search complete\nSearch string \"missing\" not found");
    EXPECT_EQ(Text(w), before);
    const TFormAdminProc::TCaret caret = w->Caret();
    EXPECT_EQ(caret.Line, 2);
    EXPECT_EQ(caret.Column, 1);
    EXPECT_TRUE(caret.Selected.isEmpty());
    EXPECT_EQ(w->CaretText(), "2 : 1");

    // Enter in the editor is a line break, not a move to the next control.
    w->CaretToEnd();
    const int lines = w->LineCount();
    w->PressEditorKey(Qt::Key_Return);
    EXPECT_EQ(w->LineCount(), lines + 1);
}

// A function saved into library 1 in the editor is compiled into the charge run and charges the service whose
// formula calls it.
TEST_F(ProcEditor, AProcedureOfLibraryOneChargesAServiceInTheChargeRun) {
    auto setup = db.Conn().Open("select `date_calc` from `setup` where `id`=1");
    dm.SetWorkDate(setup->AsDateTime("date_calc"));
    const QString month = Value("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1");
    Sql({"insert into `houses` (`id`, `street`, `home`, `flras`) values (1, 'Lenina', 1, 1)",
         "insert into `accounts` (`id`, `code`, `addres`, `space_total`, `services`) values "
         "(101, '0000000101', 1, 50, '30,0,40;')",
         "insert into `price` (`id`, `service`, `measure`, `alias`, `name`, `nds`) values (40, 30, 4, '', 'by formula', 0)",
         "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values (40, 1, '2000-01-01', '0000-00-00')",
         "insert into `services` (`id`, `name`, `name_short`, `flag_nac`, `flag_eval`, `formula`) values "
         "(30, 'Уборка', 'Уборка', 1, 1, 'RETURN AreaRate() * accounts.space_total')",
         QStringLiteral("insert into `reg_accounts` (`idowner`, `date`) values (101, '%1')").arg(month)});
    TFormAdminProc* w = Open("1", "e");
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("content", "function AreaRate\nRETURN 1.25\n\n");
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join("|").toStdString();

    dm.DefTarifs(dm.Month().WorkDate);
    dm.InitListNacService();
    TServiceCharges charges(dm);
    charges.InitServices();
    TChargeRun run(charges);
    QString list;
    ASSERT_TRUE(run.RunPeriodLists([&](qint64 id, const QString& l) {
        if (id == 101) list = l;
    })) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(list, "30,62.5;");
}

}  // namespace

// The form designer on a scratch base: the accounts form opened through "formdesigner", every palette kind and a
// new column with and without its caption placed and saved, the record editor then showing the bound control;
// new, copied and renamed forms, an unchanged save kept byte for byte, two Form entries, three sheets, a forced
// failure, deleting, sheets, a report dialog saved and shown by the report dialog, the refusals, the field
// picker, the closing question and the pictures of the designer and the picker.
#include "designer_fixture.h"

#include "designers/field_picker_window.h"
#include "designers/form_designer_window.h"
#include "reports/edit_report_window.h"
#include "shell/window_names.h"
#include "support/author.h"
#include "windows/edit_window.h"
#include "windows/stretch_handles.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QPointer>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

using namespace formdesign;

namespace {

class FormDesignerTest : public DesignerTest {
protected:
    FormDesignerTest() {
        Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values (1, 'ул. Лесная', 1, '')",
             "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`) values "
             "(1, '0000000001', 'Федоров', 1, 1)"});
    }
    ~FormDesignerTest() override {
        for (auto& w : editors_) delete w.data();
        Settle();
    }

    // The designer opened through the window factory, as the open dialog and the other designers open it.
    TFormAdminForm* Open(const QString& table, const QString& alias, const QString& mode,
                         const QString& kind = QStringLiteral("form")) {
        const bool ok = Windows().Open(QLatin1String(winname::kFormDesigner), {{"Kind", kind},
                                                                               {"Caption", "Лицевые счета"},
                                                                               {"Table", table},
                                                                               {"Alias", alias},
                                                                               {"Mode", mode}});
        return ok ? Opened<TFormAdminForm>() : nullptr;
    }

    // A new column of the accounts and its line in the structure text, as the table designer adds them.
    void AddColumn(const QString& name, const QString& caption, const QString& type, const QString& sqlType) {
        Sql({QStringLiteral("alter table `accounts` add column `%1` %2").arg(name, sqlType),
             QStringLiteral("update `files` set `structure`=concat(`structure`, '\\r\\n\"Name\"=\"%1\",\"Caption\"=\"%2\","
                            "\"Type\"=\"%3\",\"Len\"=\"20\";') where `alias`='accounts'")
                 .arg(name, caption, type)});
    }

    QString FormText(const QString& table = QStringLiteral("accounts"), const QString& alias = QStringLiteral("main")) {
        return Value(QStringLiteral("select `forms` from `forme` where `file`='%1' and `alias`='%2'").arg(table, alias));
    }

    // The record editor on account 1 (as the list window opens it).
    TFormEditN* OpenAccount() {
        TFormEditN* w = OpenAccountEditor();
        editors_.push_back(w);
        return w;
    }

    bool Boxed(const QString& part) const {
        for (const auto& b : rec.boxes)
            if (b.text.contains(part)) return true;
        return false;
    }

    std::vector<QPointer<QWidget>> editors_;
};

TEST_F(FormDesignerTest, EveryPaletteKindAndNewColumnsArePlacedSavedAndShownByTheRecordEditor) {
    AddColumn("phone2", "Второй телефон", "C", "varchar(20) not null default ''");
    AddColumn("note2", "Примечание", "C", "varchar(20) not null default ''");
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(w->windowTitle(), w->Model().Lang("FormEditor") + ": Лицевые счета (accounts)");
    EXPECT_TRUE(w->FieldsButton()->isVisibleTo(w));
    EXPECT_FALSE(w->PaletteButton(TPaletteKind::PeriodDates)->isVisibleTo(w));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame->resize(1060, 700);
    // A new sheet after the first.
    w->AddSheet();
    ASSERT_EQ(w->ActiveSheet(), 1);
    const QString sheetName = QString("LIST%1").arg(w->SheetCount() - 1);
    QWidget* sheet = w->SheetPanel(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), sheetName + "__Panel");

    // Every kind of the edit forms' palette, each at its own place on the new sheet.
    QStringList placed;
    const QPoint places[] = {{10, 10},  {200, 14},  {300, 14}, {420, 10}, {430, 300}, {530, 10}, {10, 80},
                             {80, 80},  {150, 80},  {150, 105}, {150, 130}, {150, 155}, {290, 80}, {290, 140},
                             {10, 190}, {10, 262}, {200, 190}, {240, 250}};
    int placeIndex = 0;
    int y = 0;
    for (int k = 0; k < kPaletteCount; ++k) {
        const TPaletteKind kind = PaletteKind(k);
        if (!PaletteShown(kind, "form")) continue;
        w->PressPalette(kind);
        EXPECT_TRUE(w->PaletteDown());
        const QString name = w->ArmedName();
        EXPECT_TRUE(name.startsWith(PaletteEntry(kind).Prefix)) << name.toStdString();
        const QPoint at = places[placeIndex++];
        w->MouseDownAt(sheet, at);
        y = at.y() + 12;
        EXPECT_FALSE(w->PaletteDown());
        QWidget* c = w->ElementControl(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        placed << name;
        const int i = w->Model().Elements.Find(name);
        EXPECT_EQ(w->Model().Elements[i].Type, PaletteEntry(kind).Type);
        EXPECT_TRUE(w->Model().Elements[i].Enabled && w->Model().Elements[i].Visible);
        if (kind == TPaletteKind::Button) {
            // A button lies on the form panel, below the sheet's top, without a Parent.
            EXPECT_EQ(c->parentWidget(), w->FormPanel());
            EXPECT_TRUE(w->Model().Elements[i].Parent.isEmpty());
            EXPECT_EQ(c->y(), y - 12 + kTitleHeight + w->SheetShift().y());
            EXPECT_EQ(w->Model().Elements[i].Top, y - 12 + w->SheetShift().y());
        } else {
            EXPECT_EQ(c->parentWidget(), sheet) << name.toStdString();
            EXPECT_EQ(w->Model().Elements[i].Parent, sheetName);
        }
        EXPECT_EQ(w->Selection().contains(c), PaletteEntry(kind).SelectAfter) << name.toStdString();
    }
    EXPECT_TRUE(w->Modified());

    // A panel inside a panel is refused.
    QWidget* panel = w->ElementControl("PANEL1");
    ASSERT_NE(panel, nullptr);
    w->PressPalette(TPaletteKind::Panel);
    w->MouseDownAt(panel, QPoint(5, 5));
    EXPECT_TRUE(Boxed(w->Model().Lang("NotPutCoverPanel !!!")));
    EXPECT_EQ(w->ElementControl("PANEL2"), nullptr);
    // A label goes into it.
    w->PressPalette(TPaletteKind::Label);
    const QString inner = w->ArmedName();
    w->MouseDownAt(panel, QPoint(8, 20));
    EXPECT_EQ(w->ElementControl(inner)->parentWidget(), panel);
    EXPECT_EQ(w->Model().Elements[w->Model().Elements.Find(inner)].Parent, "PANEL1");
    w->SetActiveSheet(0);
    sheet = w->SheetPanel(0);

    // A new column with its caption: the label at Y + 4, the input after it by the label's width + 5.
    w->PickField("phone2", true);
    EXPECT_EQ(w->ArmedField(), "phone2");
    EXPECT_TRUE(w->FieldsButton()->isChecked());
    w->MouseDownAt(sheet, QPoint(20, 330));
    QWidget* label = w->ElementControl("LAB_phone2_1");
    QWidget* input = w->ElementControl("phone2");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(label->pos(), QPoint(20, 334));
    EXPECT_EQ(input->pos(), QPoint(20 + label->width() + 5, 330));
    EXPECT_EQ(input->height(), kFieldInputHeight);
    EXPECT_EQ(w->Selection().size(), 2);
    const TObjInfo& pe = w->Model().Elements[w->Model().Elements.Find("phone2")];
    EXPECT_EQ(pe.Type, "MASKEDIT");
    EXPECT_EQ(pe.Field, "phone2");
    EXPECT_EQ(pe.Len, 20);
    EXPECT_FALSE(w->FieldsButton()->isChecked());
    // Once more: it is on the form already, nothing is armed.
    w->PickField("phone2", true);
    EXPECT_TRUE(Boxed("\"phone2\" " + w->Model().Lang("FieldAlreadyOnForm !")));
    EXPECT_TRUE(w->ArmedField().isEmpty());
    // Without caption: the control alone at the point.
    w->PickField("note2", false);
    w->MouseDownAt(sheet, QPoint(20, 360));
    ASSERT_NE(w->ElementControl("note2"), nullptr);
    EXPECT_EQ(w->ElementControl("note2")->pos(), QPoint(20, 360));
    EXPECT_EQ(w->Model().Elements.Find("LAB_note2_1"), -1);

    w->SetActiveSheet(1);
    w->Select(w->ElementControl("EDIT1"));
    Grab(w, "form-designer.png");
    w->SetActiveSheet(0);
    w->Select(w->ElementControl("phone2"));
    Grab(w, "form-designer-columns.png");
    // Deactivating the window drops the selection.
    ASSERT_EQ(w->Selection().size(), 1);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    emit frame->windowStateChanged(Qt::WindowActive, Qt::WindowNoState);
    EXPECT_TRUE(w->Selection().isEmpty());

    rec.Clear();
    ASSERT_TRUE(w->SaveDesign()) << rec.Texts().join(" | ").toStdString();
    EXPECT_FALSE(w->Modified());
    EXPECT_TRUE(Boxed(w->Model().Lang("SaveFormEditing !!!")));
    const QString text = FormText();
    for (const QString& name : placed) EXPECT_TRUE(text.contains("Name=" + name)) << name.toStdString();
    EXPECT_TRUE(text.contains("Type=MASKEDIT,Name=phone2,Parent=LIST0,Field=\"phone2\""));
    EXPECT_TRUE(text.contains("Name=LAB_phone2_1,Caption=\"Второй телефон\",Parent=LIST0"));
    EXPECT_EQ(Value("select `author` from `forme` where `file`='accounts' and `alias`='main'"), "7");

    // The record editor builds the new bound controls from the saved text.
    TFormEditN* editor = OpenAccount();
    ASSERT_NE(editor, nullptr) << rec.Texts().join(" | ").toStdString();
    for (const char* name : {"phone2", "note2"}) {
        const int i = editor->ElementIndex(name);
        ASSERT_GE(i, 0) << name;
        EXPECT_NE(editor->ElementControl(i), nullptr) << name;
        EXPECT_TRUE(editor->Bound(i)) << name;
    }
    EXPECT_NE(editor->ElementControl("LAB_phone2_1"), nullptr);
}

TEST_F(FormDesignerTest, NewFormInsertsItsRowAndThenEditsIt) {
    Sql({"delete from `forme` where `file`='measure'"});
    TFormAdminForm* w = Open("measure", "main", "n");
    ASSERT_NE(w, nullptr);
    // The default description: one sheet "Common" with Ok and Cancel.
    EXPECT_EQ(w->SheetCount(), 1);
    EXPECT_EQ(w->SheetCaption(0), CapCommon);
    ASSERT_NE(w->ElementControl("BITBTN1"), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(w->ElementControl("BITBTN1"))->text(), "Ok");
    EXPECT_EQ(qobject_cast<QPushButton*>(w->ElementControl("BITBTN2"))->text(), CapCancel);
    ASSERT_TRUE(w->SaveDesign()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='measure'"), 1);
    EXPECT_EQ(Value("select concat(`alias`,'|',`name`,'|',`caption`,'|',`formula`) from `forme` where `file`='measure'"),
              "main|Default|form|");
    EXPECT_EQ(w->Model().Mode(), editor::TRecordMode::Edit);
    // A second save updates the inserted row.
    w->PressPalette(TPaletteKind::Label);
    w->MouseDownAt(w->SheetPanel(0), QPoint(10, 10));
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='measure'"), 1);
    EXPECT_TRUE(FormText("measure").contains("Name=LABEL1"));

    // "Новая" of the list of forms names no alias: the new form gets a generated one.
    TFormAdminForm* unnamed = Open("measure", "", "n");
    ASSERT_NE(unnamed, nullptr);
    const QString generated = unnamed->Model().Alias();
    EXPECT_TRUE(generated.startsWith("forme-")) << generated.toStdString();
    ASSERT_TRUE(unnamed->SaveDesign());
    EXPECT_EQ(Count(QString("select count(*) from `forme` where `file`='measure' and `alias`='%1'").arg(generated)), 1);

    // A new form of a table and alias that exist already is refused.
    TFormAdminForm* again = Open("measure", "main", "n");
    ASSERT_NE(again, nullptr);
    rec.Clear();
    EXPECT_FALSE(again->SaveDesign());
    EXPECT_TRUE(again->Modified());
    EXPECT_TRUE(Boxed(again->Model().Lang("AliasExists")));
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='measure' and `alias`='main'"), 1);
}

TEST_F(FormDesignerTest, CopyAliasChangeAndUnchangedSave) {
    const QString before = FormText();
    const int next = Count("select count(*) from `forme` where `alias` like 'forme-%'") + 1;
    TFormAdminForm* copy = Open("accounts", "main", "c");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Model().Alias(), QString("forme-%1").arg(next));
    ASSERT_TRUE(copy->SaveDesign()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(FormText("accounts", QString("forme-%1").arg(next)), before);
    ASSERT_TRUE(copy->SaveDesign());
    EXPECT_EQ(Count("select count(*) from `forme` where `alias` like 'forme-%'"), next);

    // Saved unchanged: the text byte for byte.
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_EQ(FormText(), before);

    // An alias change goes into the same update; the next save addresses the new alias.
    w->Model().NewAlias = "second";
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='accounts' and `alias`='main'"), 0);
    EXPECT_EQ(FormText("accounts", "second"), before);
    w->PressPalette(TPaletteKind::Label);
    w->MouseDownAt(w->SheetPanel(0), QPoint(300, 300));
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_TRUE(FormText("accounts", "second").contains("Name=LABEL1"));
    // The alias of another form of the table is refused.
    w->Model().NewAlias = QString("forme-%1").arg(next);
    rec.Clear();
    EXPECT_FALSE(w->SaveDesign());
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='accounts' and `alias`='second'"), 1);
}

TEST_F(FormDesignerTest, TwoFormEntriesThreeSheetsAndNamesThatCannotBeBuilt) {
    Sql({"update `forme` set `forms`=concat_ws('\\r\\n',"
         "'Type=Form,Height=300,Width=500;',"
         "'Type=List,Name=LIST0,Caption=\"Один\";',"
         "'Type=List,Name=LIST1,Caption=\"Два\";',"
         "'Type=List,Name=LIST2,Caption=\"Три\";',"
         "'Type=Form,Height=10,Width=10;',"
         "'Type=MaskEdit,Name=CODE,Parent=LIST0,Field=\"code\",Top=10,Left=10,Width=100;',"
         "'Type=Label,Name=L1,Caption=\"на второй\",Parent=LIST1,Top=10,Left=10;',"
         "'Type=Label,Name=l1,Caption=\"повтор\",Parent=LIST2,Top=30,Left=10;',"
         "'Type=CheckBox,Name=CLOSE_IS,Caption=\"Закрыт\",Parent=LIST2,Top=10,Left=10,Width=80,Height=15;',"
         "'Type=BitBtn,Name=BITBTN1,Caption=\"Ok\",Top=240,Left=300,Width=75,Height=25;') "
         "where `file`='accounts' and `alias`='main'"});
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Boxed(w->Model().Lang("FormBadNames"))) << rec.Texts().join(" | ").toStdString();
    EXPECT_TRUE(rec.boxes.back().text.endsWith("\nl1"));
    EXPECT_EQ(w->SheetCount(), 3);
    EXPECT_EQ(w->FormPanel()->height(), 300 + kTitleHeight);
    EXPECT_EQ(w->ElementControl("BITBTN1")->y(), 240 + kTitleHeight);
    // The moved check box on the third sheet.
    w->SetActiveSheet(2);
    QWidget* box = w->ElementControl("CLOSE_IS");
    w->Select(box);
    w->Handles()->HandleKey(Qt::Key_Right, Qt::NoModifier);
    w->Handles()->HandleKey(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(box->pos(), QPoint(11, 11));
    EXPECT_TRUE(w->Modified());
    ASSERT_TRUE(w->SaveDesign());
    const QString text = FormText();
    EXPECT_EQ(text.count("Type=Form"), 1);
    EXPECT_TRUE(text.contains("Height=300")) << text.toStdString();
    for (const char* part : {"Name=CODE,Parent=LIST0", "Name=L1,Caption=\"на второй\",Parent=LIST1",
                             "Name=l1,Caption=\"повтор\",Parent=LIST2", "Name=CLOSE_IS", "Top=11,Left=11"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
}

TEST_F(FormDesignerTest, ATextWithoutFormEntryKeepsTheWindowsAlias) {
    Sql({"update `forme` set `forms`='Type=List,Name=LIST0,Caption=\"Один\";\r\n"
         "Type=Label,Name=L1,Caption=\"Текст\",Parent=LIST0,Top=10,Left=10;' "
         "where `file`='accounts' and `alias`='main'"});
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Model().Elements[0].Type, "Form");
    ASSERT_NE(w->ElementControl("L1"), nullptr);
    w->SetModified();
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_EQ(Count("select count(*) from `forme` where `file`='accounts' and `alias`='main'"), 1);
    EXPECT_TRUE(FormText().startsWith("Type=Form")) << FormText().toStdString();
    EXPECT_TRUE(FormText().contains("Name=L1,Caption=\"Текст\",Parent=LIST0"));
}

TEST_F(FormDesignerTest, AFailedSaveKeepsWindowDesignAndMark) {
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    const QString before = FormText();
    w->PressPalette(TPaletteKind::Label);
    w->MouseDownAt(w->SheetPanel(0), QPoint(300, 300));
    FailWrites("forme", "update");
    rec.Clear();
    dm.TakeChange();
    QPointer<TFormAdminForm> alive(w);
    EXPECT_FALSE(w->SaveDesign());
    Settle();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(w->Modified());
    EXPECT_NE(w->ElementControl("LABEL1"), nullptr);
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(FormText(), before);
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    EXPECT_TRUE(rec.boxes[0].text.contains("\"FormE\""));
    EXPECT_FALSE(Boxed(w->Model().Lang("SaveFormEditing !!!")));

    // Closing asks to save; Cancel keeps the window, No closes it without a save.
    rec.answers = {mrCancel};
    w->close();
    Settle();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(rec.boxes.back().text.contains(w->Model().Lang("SaveChanges?")));
    rec.answers = {mrNo};
    w->close();
    Settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(FormText(), before);
}

TEST_F(FormDesignerTest, DeletingSheetsBackgroundAndTheElementList) {
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    // The background releases the palette and places nothing.
    w->PressPalette(TPaletteKind::Edit);
    w->BackgroundClick();
    EXPECT_FALSE(w->PaletteDown());
    EXPECT_TRUE(w->ArmedName().isEmpty());

    // BITBTN1 stays, the other selected control goes, its element too; a later control of the name is fresh.
    QWidget* code = w->ElementControl("CODE");
    ASSERT_NE(code, nullptr);
    w->Select(code);
    w->Select(w->ElementControl("BITBTN1"));  // another container: a new selection
    EXPECT_EQ(w->Selection().size(), 1);
    w->Select(code);
    w->Select(w->ElementControl("LAST_NAME"), true);
    EXPECT_EQ(w->Selection().size(), 2);
    w->DeleteSelection();
    EXPECT_EQ(w->ElementControl("CODE"), nullptr);
    EXPECT_EQ(w->Model().Elements.Find("CODE"), -1);
    w->Select(w->ElementControl("BITBTN1"));
    w->DeleteSelection();
    EXPECT_NE(w->ElementControl("BITBTN1"), nullptr);
    EXPECT_TRUE(Boxed(w->Model().Lang("ButtonNotDeleted") + " !!!"));
    const int fresh = w->Model().Elements.FindOrAdd("code", "SpinEdit", "LIST0");
    EXPECT_TRUE(w->Model().Elements[fresh].Field.isEmpty());

    // The element list of the first sheet names its controls; labels with their text cut to 10 characters.
    const QStringList items = w->ElementListCaptions();
    EXPECT_TRUE(items.contains("Menu_L_ADDRES|L_ADDRES - Дом:")) << items.join(" ; ").toStdString();
    EXPECT_TRUE(items.contains("Menu_L_FLAT_ALPHA|L_FLAT_ALPHA - Литера ква...")) << items.join(" ; ").toStdString();
    EXPECT_FALSE(items.contains("Menu_LAST_NAME|LAST_NAME"));

    // Sheets: a new one after the active one; the first cannot be removed; another one goes after Yes.
    const int sheets = w->SheetCount();
    w->AddSheet();
    EXPECT_EQ(w->SheetCount(), sheets + 1);
    EXPECT_EQ(w->ActiveSheet(), 1);
    const QString sheet = QString("LIST%1").arg(sheets);  // the form has LIST0 ... LIST<sheets - 1>
    EXPECT_EQ(w->SheetCaption(1), w->Model().Lang("NewLeaf") + QString(" %1").arg(sheets));
    w->PressPalette(TPaletteKind::Label);
    w->MouseDownAt(w->SheetPanel(1), QPoint(10, 10));
    w->SetActiveSheet(0);
    w->RemoveSheet();
    EXPECT_TRUE(Boxed(w->Model().Lang("NotDeleteFirstSheet !!!")));
    EXPECT_EQ(w->SheetCount(), sheets + 1);
    w->SetActiveSheet(1);
    rec.answers = {mrYes};
    w->RemoveSheet();
    EXPECT_EQ(w->SheetCount(), sheets);
    EXPECT_EQ(w->Model().Elements.Find(sheet), -1);
    EXPECT_EQ(w->Model().Elements.Find("LABEL1"), -1);
    ASSERT_TRUE(w->SaveDesign());
    const QString text = FormText();
    EXPECT_FALSE(text.contains("Name=CODE,"));
    EXPECT_FALSE(text.contains(sheet));
    EXPECT_FALSE(text.contains("LABEL1"));
    EXPECT_TRUE(text.contains("Name=BITBTN1"));
}

TEST_F(FormDesignerTest, FieldPickerMarksColumnsAndHandsOneOver) {
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    TFormAdminListRec* picker = w->FieldPicker();
    picker->Execute(QString());
    EXPECT_TRUE(picker->OnlyNew()->isChecked());
    EXPECT_TRUE(picker->WithCaption()->isChecked());
    const QStringList lines = picker->Lines().Items();
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith("- ")) << l.toStdString();
    EXPECT_FALSE(lines.join("|").contains("- code /"));
    EXPECT_EQ(picker->CountLabel()->text(), QString("Реквизитов %1").arg(lines.size()));
    GrabInto("designer-pictures", picker, "field-picker.png");
    picker->OnlyNew()->setChecked(false);
    EXPECT_FALSE(picker->Lines().Items().filter(QRegularExpression("^\\+ code / ")).isEmpty());
    // The chosen column is armed in the designer.
    picker->OnlyNew()->setChecked(true);
    picker->WithCaption()->setChecked(false);
    picker->SelectLine(0);
    const QString column = picker->Lines().Text(0).mid(2).section(" /", 0, 0);
    picker->Choose();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(w->ArmedField(), column);
    // Fields placed one after the other are tabbed through in that order, after every control the form had.
    int largest = 0;
    for (const TObjInfo& e : w->Model().Elements.Items()) largest = std::max(largest, e.TabOrder);
    w->MouseDownAt(w->SheetPanel(0), QPoint(10, 300));
    picker->Execute(QString());
    picker->SelectLine(0);
    const QString second = picker->Lines().Text(0).mid(2).section(" /", 0, 0);
    picker->Choose();
    w->MouseDownAt(w->SheetPanel(0), QPoint(10, 330));
    QStringList placed;
    for (int order : {largest + 1, largest + 2})
        for (const TObjInfo& e : w->Model().Elements.Items())
            if (e.TabOrder == order && e.Type != u"LABEL") placed << e.Name.toLower();
    EXPECT_EQ(placed, (QStringList{column.toLower(), second.toLower()}));

    // Every column placed: an empty list, "Выбрать" disabled.
    Sql({"update `files` set `structure`='\"Name\"=\"code\",\"Caption\"=\"Лицевой счет\",\"Type\"=\"C\",\"Len\"=\"10\";' "
         "where `alias`='accounts'"});
    ASSERT_TRUE(w->Model().Load().Ok());
    w->FieldPicker()->Execute(QString());
    EXPECT_EQ(picker->Lines().rowCount(), 0);
    EXPECT_FALSE(picker->ChooseButton()->isEnabled());
}

TEST_F(FormDesignerTest, AReportDialogIsSavedIntoItsRowAndShownByTheReportDialog) {
    Sql({"insert into `reports` (`alias`, `name`, `idtable`, `type`, `mode`, `modeexec`, `details`, `dialog1`) "
         "values ('dlgtest', 'Отчет с диалогом', 'accounts', '', 'report', 'ByCycle', 'RowsList=\"2\";', '')"});
    // Only to be edited: a report dialog has no row of its own to insert.
    EXPECT_EQ(Open("dlgtest", "dlgtest", "n", "report"), nullptr);
    TFormAdminForm* w = Open("accounts", "dlgtest", "e", "report");
    ASSERT_NE(w, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_FALSE(w->FieldsButton()->isVisibleTo(w));
    EXPECT_TRUE(w->PaletteButton(TPaletteKind::PeriodDates)->isVisibleTo(w));
    EXPECT_EQ(w->SheetCount(), 1);  // the default description
    for (TPaletteKind kind : {TPaletteKind::PeriodDates, TPaletteKind::KeyRun, TPaletteKind::CheckBox}) {
        w->PressPalette(kind);
        w->MouseDownAt(w->SheetPanel(0), QPoint(10, kind == TPaletteKind::CheckBox ? 340 : 10));
    }
    GrabInto("designer-pictures", w, "report-dialog-designer.png");
    ASSERT_TRUE(w->SaveDesign()) << rec.Texts().join(" | ").toStdString();
    const QString text = Value("select `dialog1` from `reports` where `alias`='dlgtest'");
    EXPECT_TRUE(text.contains("Type=SystemDate,Name=DATES1")) << text.toStdString();
    EXPECT_TRUE(text.contains("Name=CHECKBOX1"));

    TFormEditReport* dialog = OpenReportDialog("dlgtest");
    ASSERT_NE(dialog, nullptr);
    editors_.push_back(dialog);
    EXPECT_NE(dialog->ElementControl("CHECKBOX1"), nullptr);
    EXPECT_NE(dialog->ElementControl("DATES1"), nullptr);
}

TEST_F(FormDesignerTest, PropertyDialogsPlugInThroughTheirSeam) {
    TFormAdminForm* w = Open("accounts", "main", "e");
    ASSERT_NE(w, nullptr);
    // Without dialogs Properties says so.
    TFormAdminForm::SetFormPropertyOpener(nullptr);
    w->Properties();
    EXPECT_TRUE(Boxed(Shell().GetLangItem("NotAvailableInVersion")));
    struct Call {
        int dialog, index;
        QWidget* control;
    };
    std::vector<Call> calls;
    TFormAdminForm::SetFormPropertyOpener([&calls](TFormAdminForm& d, int dialog, int index, QWidget* control) {
        calls.push_back({dialog, index, control});
        // A dialog changes the element and has the canvas show it.
        if (dialog == 3) {
            d.Model().Elements[index].Caption = "Новый текст";
            d.RebuildElement(index);
            d.SetModified();
        }
    });
    w->Select(w->ElementControl("CODE"));
    w->Properties();
    w->Select(w->ElementControl("L_CODE"));
    w->Properties();
    w->DropSelection();
    w->Properties();  // the active sheet
    w->Select(w->ElementControl("BITBTN1"));
    w->Properties();
    TFormAdminForm::SetFormPropertyOpener(nullptr);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].dialog, 2);
    EXPECT_EQ(calls[0].index, w->Model().Elements.Find("CODE"));
    EXPECT_EQ(calls[1].dialog, 3);
    EXPECT_EQ(calls[2].dialog, 1);
    EXPECT_EQ(calls[2].index, w->Model().Elements.Find("LIST0"));
    EXPECT_EQ(calls[3].dialog, 4);
    // The label rebuilt with its new text, still selected and in its place.
    QWidget* label = w->ElementControl("L_CODE");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label, calls[1].control);
    EXPECT_EQ(label->parentWidget(), w->SheetPanel(0));
    EXPECT_EQ(label->pos(), QPoint(12, 15));
    ASSERT_TRUE(w->SaveDesign());
    EXPECT_TRUE(FormText().contains("Name=L_CODE,Caption=\"Новый текст\""));
}

TEST_F(FormDesignerTest, AUserAboveLevelOneIsRefused) {
    SetAuthorLevel(dm, 2);
    EXPECT_EQ(Open("accounts", "main", "e"), nullptr);
    EXPECT_TRUE(Boxed(Shell().GetLangItem("NoAuthority")));
}

}  // namespace

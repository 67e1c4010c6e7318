// The folder dialogs and the report-list filter: the INSERT and UPDATE of a folder as golden texts, the check
// that keeps a folder out of its own sub-folders, and on a scratch base a new folder with its proposed code, an
// edited folder keeping its parent and taking its rows along when its id changes, a duplicate id refused with the
// input kept, moves with the refused cycles, and the report filter written back to the browser's state.
#include "support/author.h"
#include "windows/folder_data.h"
#include "windows/folder_window.h"
#include "windows/report_filter.h"

#include "database/dm_fixture.h"
#include "shell/window_factory.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QToolButton>

TEST(FolderStatements, InsertAndUpdateOfAFolder) {
    EXPECT_EQ(FolderInsertLines("sector", true, {"notes"}, {"code"}).join('\n'),
              "INSERT into `sector` (\n"
              "`isfolder`, `parent`, `id`, `name`, `name_short`, `comment`, \n"
              "`notes`, \n"
              "`code`, \n"
              "`date_ins`, `author`) \n"
              " VALUES (\n"
              "1\n"
              ",:parent\n"
              ",:code\n"
              ",:name\n"
              ",:nameshort\n"
              ",:comment\n"
              ",''\n"
              ",:uniquecode\n"
              ",:now\n"
              ",:author\n"
              " )");
    EXPECT_EQ(FolderInsertLines("users", false, {}, {}).join('\n'),
              "INSERT into `users` (\n"
              "`isfolder`, `parent`, `username`, `name_short`, `comment`, \n"
              "`date_ins`, `author`) \n"
              " VALUES (\n"
              "1\n"
              ",:parent\n"
              ",:name\n"
              ",:nameshort\n"
              ",:comment\n"
              ",:now\n"
              ",:author\n"
              " )");
    // The edited folder keeps its parent.
    EXPECT_EQ(FolderUpdateLines("sector", true).join('\n'),
              "UPDATE `sector` SET \n"
              "`isfolder`=1\n"
              ",`id`=:code\n"
              ",`name`=:name\n"
              ",`name_short`=:nameshort\n"
              ",`comment`=:comment\n"
              ",`date_upd`=:now\n"
              ",`author`=:author\n"
              "WHERE `id`=:id");
    EXPECT_FALSE(FolderUpdateLines("sector", false).join('\n').contains("`id`=:code"));
}

TEST(FolderStatements, AFolderHoldsItsSubFoldersButNotItsParent) {
    // 1 > 2 > 3, and 4 > 5 > 4 a circle of an already broken table.
    const QMap<qint64, qint64> parent{{1, 0}, {2, 1}, {3, 2}, {4, 5}, {5, 4}, {6, 0}};
    const auto parentOf = [&](qint64 id) { return parent.value(id, 0); };
    struct Case {
        qint64 target, folder;
        bool inside;
    };
    const Case cases[] = {{1, 1, true}, {2, 1, true}, {3, 1, true}, {1, 3, false}, {0, 1, false},
                          {6, 1, false}, {4, 1, false}, {5, 4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideFolder(c.target, c.folder, parentOf), c.inside) << c.target << " in " << c.folder;
}

namespace {

// The sectors: Город (10) holds Участок 1 (11), Участок 2 (12) and the folder Квартал (15) with Участок 3
// (16); Пустая папка (13) and Отдельный участок (14) stand at the top.
class FolderTest : public DmTest {
protected:
    FolderTest() {
        SetAuthorId(dm, 1);
        Sql({"insert into `sector` (`id`, `code`, `parent`, `isfolder`, `name`, `name_short`, `comment`) values "
             "(10, '01', 0, 1, 'Город', 'Г.', 'центр'), (11, '0101', 10, 2, 'Участок 1', '', ''), "
             "(12, '0102', 10, 2, 'Участок 2', '', ''), (13, '02', 0, 1, 'Пустая папка', '', ''), "
             "(14, '03', 0, 2, 'Отдельный участок', '', ''), (15, '0103', 10, 1, 'Квартал', '', ''), "
             "(16, '010301', 15, 2, 'Участок 3', '', '')"});
    }
    ~FolderTest() override {
        for (auto& w : windows)
            if (w) delete w.data();
    }

    TFormAddFolder* AddFolder(qint64 parent, qint64 id, editor::TRecordMode mode, bool hasCode = true,
                              const QString& table = "sector") {
        auto* w = new TFormAddFolder(dm);
        windows.push_back(w);
        EXPECT_TRUE(w->Execute(table, parent, id, mode, hasCode)) << rec.Texts().join(" | ").toStdString();
        return w;
    }
    TFormMoveInFolder* Move(qint64 id, qint64 selectId) {
        auto* w = new TFormMoveInFolder(dm);
        windows.push_back(w);
        EXPECT_TRUE(w->Execute("sector", id, selectId)) << rec.Texts().join(" | ").toStdString();
        return w;
    }
    qint64 Parent(qint64 id) { return Int(QString("select `parent` from `sector` where `id`=%1").arg(id)); }
    qint64 Int(const QString& sql) { return db.Conn().Open(sql)->AsInteger(0); }
    QString Text(const QString& sql) { return db.Conn().Open(sql)->AsString(0); }

    std::vector<QPointer<QWidget>> windows;
};

}  // namespace

TEST_F(FolderTest, ANewFolderProposesTheNextIdAndFillsTextAndUniqueColumns) {
    Sql({"alter table `sector` add `notes` text, add unique key `code_u` (`code`)"});
    TFormAddFolder* w = AddFolder(10, 11, editor::TRecordMode::New);
    EXPECT_EQ(w->windowTitle(), "CreateGroup");
    EXPECT_EQ(w->FieldText(TFormAddFolder::Field::Code), "17");
    EXPECT_EQ(w->FieldText(TFormAddFolder::Field::Name), "NewFolder");
    EXPECT_TRUE(w->CodeShown());
    w->SetFieldText(TFormAddFolder::Field::Name, "Новый \"квартал\"");
    ASSERT_TRUE(w->OkClick());
    auto row = db.Conn().Open("select `isfolder`, `parent`, `name`, `code`, `notes`, `author` from `sector` where `id`=17");
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsInteger(0), 1);
    EXPECT_EQ(row->AsInteger(1), 10);
    EXPECT_EQ(row->AsString(2), "Новый \"квартал\"");
    EXPECT_EQ(row->AsString(3), "folder-17");
    EXPECT_EQ(row->AsString(4), "");
    EXPECT_EQ(row->AsInteger(5), 1);
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "sector");
    EXPECT_EQ(dm.Mark().Id, 17);

    // Without the code the server numbers the folder; the code edit is hidden.
    TFormAddFolder* auto_ = AddFolder(0, 0, editor::TRecordMode::New, false);
    EXPECT_FALSE(auto_->CodeShown());
    ASSERT_TRUE(auto_->OkClick());
    EXPECT_EQ(dm.Mark().Id, 18);
    EXPECT_EQ(Parent(18), 0);
}

TEST_F(FolderTest, AnEditedFolderKeepsItsParentAndTakesItsRowsToANewId) {
    // The list stands in another folder (0) while the folder Квартал of Город is edited.
    TFormAddFolder* w = AddFolder(0, 15, editor::TRecordMode::Edit);
    EXPECT_EQ(w->windowTitle(), "EditFolder \"Квартал\"");
    EXPECT_EQ(w->FieldText(TFormAddFolder::Field::Code), "15");
    w->SetFieldText(TFormAddFolder::Field::Name, "Квартал А");
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Parent(15), 10);
    EXPECT_EQ(Text("select `name` from `sector` where `id`=15"), "Квартал А");
    EXPECT_EQ(dm.Mark().Id, 15);

    // A new id: the folder's rows and sub-folders follow it.
    TFormAddFolder* city = AddFolder(0, 10, editor::TRecordMode::Edit);
    EXPECT_EQ(city->FieldText(TFormAddFolder::Field::NameShort), "Г.");
    EXPECT_EQ(city->FieldText(TFormAddFolder::Field::Comment), "центр");
    city->SetFieldText(TFormAddFolder::Field::Code, "50");
    ASSERT_TRUE(city->OkClick());
    EXPECT_EQ(Int("select count(*) from `sector` where `id`=10"), 0);
    EXPECT_EQ(Int("select count(*) from `sector` where `parent`=50"), 3);
    EXPECT_EQ(Parent(16), 15);
    EXPECT_EQ(dm.Mark().Id, 50);

    // An id another row has: refused by the server, nothing changes, the input stays.
    rec.Clear();
    dm.TakeChange();
    TFormAddFolder* clash = AddFolder(0, 13, editor::TRecordMode::Edit);
    clash->SetFieldText(TFormAddFolder::Field::Code, "14");
    clash->SetFieldText(TFormAddFolder::Field::Name, "Переименованная");
    EXPECT_FALSE(clash->OkClick());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("EDatabaseError ErrCorTableEntries \"sector .Error ")) << rec.boxes[0].text.toStdString();
    EXPECT_EQ(clash->FieldText(TFormAddFolder::Field::Name), "Переименованная");
    EXPECT_EQ(Text("select `name` from `sector` where `id`=13"), "Пустая папка");
    EXPECT_FALSE(dm.ChangePending());

    // A short name or comment one character past the table's column (a paste, kept whole in its box): refused by
    // its label at its box, nothing written.
    const struct {
        TFormAddFolder::Field field;
        const char* label;
        int width;  // of `sector`.`name_short` and `comment`
    } texts[] = {{TFormAddFolder::Field::NameShort, "NameShort", 20}, {TFormAddFolder::Field::Comment, "Comment", 255}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.label);
        rec.Clear();
        TFormAddFolder* long_ = AddFolder(0, 13, editor::TRecordMode::Edit);
        long_->PasteIntoField(t.field, QString(t.width + 1, u'ж'));
        EXPECT_EQ(long_->FieldText(t.field).size(), t.width + 1);
        EXPECT_FALSE(long_->OkClick());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QString("Поле \"%1\" вмещает не больше %2 символов").arg(t.label).arg(t.width));
        EXPECT_TRUE(long_->IsFieldControl(t.field, rec.boxes[0].control));
    }
    EXPECT_EQ(Text("select concat_ws('|', `name`, `name_short`, `comment`) from `sector` where `id`=13"),
              "Пустая папка||");
    EXPECT_FALSE(dm.ChangePending());
}

TEST_F(FolderTest, EditingAFolderOfATableWithoutFolderColumnsIsRefused) {
    TFormAddFolder w(dm);
    EXPECT_FALSE(w.Execute("streets", 0, 1, editor::TRecordMode::Edit, true));
    EXPECT_EQ(rec.Texts(), QStringList({"NotFindItem \"isfolder\"!!!"}));
}

TEST_F(FolderTest, MovesRefuseAFolderIntoItselfOrItsSubFolders) {
    TFormMoveInFolder* w = Move(10, 13);
    EXPECT_EQ(w->windowTitle(), "MoveFolder");
    EXPECT_EQ(w->NameText(), "Group \"Город\"");
    // The whole tree is read and expanded: the root, Город with Квартал, Пустая папка.
    EXPECT_EQ(w->FolderNames(), QStringList({"Участки", "Город", "Квартал", "Пустая папка"}));
    EXPECT_TRUE(w->FolderExpanded(10));

    for (qint64 target : {10, 15}) {
        rec.Clear();
        ASSERT_TRUE(w->SelectFolder(target));
        EXPECT_FALSE(w->OkClick());
        EXPECT_EQ(rec.Texts(), QStringList({target == 10 ? "NotMoveFolderYourself!!!" : "NotMoveFolderIntoSubfolder!!!"}));
        EXPECT_EQ(Parent(10), 0);
    }
    EXPECT_FALSE(dm.ChangePending());
    // Into another folder: moved, and the list will stand on the row it was given.
    ASSERT_TRUE(w->SelectFolder(13));
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Parent(10), 13);
    EXPECT_EQ(dm.Mark().Id, 13);

    // A sector into a sub-folder and back to the top.
    TFormMoveInFolder* sector = Move(14, -1);
    EXPECT_EQ(sector->NameText(), "Name \"Отдельный участок\"");
    ASSERT_TRUE(sector->SelectFolder(15));
    ASSERT_TRUE(sector->OkClick());
    EXPECT_EQ(Parent(14), 15);
    EXPECT_EQ(dm.Mark().Id, -1);
    TFormMoveInFolder* back = Move(14, 1);
    ASSERT_TRUE(back->SelectFolder(0));
    ASSERT_TRUE(back->OkClick());
    EXPECT_EQ(Parent(14), 0);

    // A write the server refuses is said once, in a plain box naming the table; the dialog stays.
    TFormMoveInFolder* refused = Move(14, 1);
    Sql({"alter table `sector` drop column `author`"});
    rec.Clear();
    ASSERT_TRUE(refused->SelectFolder(15));
    EXPECT_FALSE(refused->OkClick());
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Custom);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("ErrCorTableEntries \"sector\"!!!\n\rError ")) << rec.boxes[0].text.toStdString();
    EXPECT_EQ(Parent(14), 0);

    // A row deleted meanwhile leaves nothing to move: the dialog closes and the list is read again, with no box.
    Sql({"delete from `sector` where `id`=14"});
    rec.Clear();
    EXPECT_TRUE(refused->OkClick());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}

TEST_F(FolderTest, TheListOpensTheDialogsThroughTheFactory) {
    RegisterFolderWindows(Windows(), dm);
    EXPECT_TRUE(Windows().Open("addfolder", {{"Table", "sector"}, {"Folder", 10}, {"Id", 11}, {"Mode", "n"},
                                            {"HasCode", true}}));
    EXPECT_TRUE(Windows().Open("movefolder", {{"Table", "sector"}, {"Id", 11}, {"SelectId", 12}}));
    EXPECT_FALSE(Windows().Open("addfolder", {{"Table", "streets"}, {"Id", 1}, {"Mode", "k"}}));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormAddFolder*>(w) || qobject_cast<TFormMoveInFolder*>(w)) windows.push_back(w);
    Windows().Register("addfolder", nullptr);
    Windows().Register("movefolder", nullptr);
}

TEST_F(FolderTest, TheReportFilterWritesTheBrowsersState) {
    TReportListFilter state;
    state.FilterTable = "accounts";
    state.FilterType = "template";
    state.FilterMode = "calc";
    auto* f = new TFormFilterReport(dm, state);
    windows.push_back(f);
    f->Fill();
    EXPECT_EQ(Control<QComboBox>(f, "Ref")->currentData().toString(), "accounts");
    EXPECT_EQ(Control<QComboBox>(f, "ComboBoxType")->currentText(), "Список по шаблону");
    EXPECT_EQ(Control<QComboBox>(f, "ComboBoxView")->currentIndex(), 1);
    // Cleared type and mode: the filter is set with both empty.
    Control<QToolButton>(f, "ButtonTypeClear")->click();
    Control<QToolButton>(f, "ButtonViewClear")->click();
    Control<QComboBox>(f, "Ref")->setCurrentIndex(Control<QComboBox>(f, "Ref")->findData("houses"));
    f->OkClick();
    EXPECT_EQ(state.FilterTable, "houses");
    EXPECT_TRUE(state.FilterType.isEmpty());
    EXPECT_TRUE(state.FilterMode.isEmpty());
    EXPECT_TRUE(state.FilterOn);
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_TRUE(dm.ReportFilterChangePending());

    // Cancel changes nothing.
    state.FilterOn = false;
    dm.TakeChange();
    auto* again = new TFormFilterReport(dm, state);
    windows.push_back(again);
    again->Fill();
    EXPECT_EQ(Control<QComboBox>(again, "ComboBoxType")->currentIndex(), -1);
    Control<QPushButton>(again, "ButtonCancel")->click();
    EXPECT_FALSE(state.FilterOn);
    EXPECT_FALSE(dm.ChangePending());
}

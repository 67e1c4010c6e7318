/*
 * Drives the picture frame and the check tree frame against a test database, with recorded file
 * dialogs and message boxes in place of real ones. The picture tests take a frame from empty to
 * filled, once through a chosen file and once through bytes read from the photo table, and look at
 * its panel text, flags and bytes. The tree tests insert sectors and enumeration values, build a
 * frame over them, change check marks in its model and compare the comma-separated lists that come
 * out. In both fixtures the state lives in the frame and the database, so steps within a test
 * depend on the ones before.
 */
#include "windows/check_tree_frame.h"
#include "windows/edit_model.h"
#include "windows/image_frame.h"

#include "database/dm_fixture.h"
#include "support/frame_host.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using frame_test::Grab;
using frame_test::Settle;

namespace {

// A 640 x 480 picture with something to see in it.
QImage SamplePicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter p(&image);
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    p.drawEllipse(QPoint(320, 240), 150, 150);
    p.setPen(Qt::white);
    QFont f = p.font();
    // A size in pixels keeps the caption equally high whatever the screen's resolution.
    f.setPixelSize(48);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Дом 12"));
    return image;
}

// Encodes in memory, so a test can store the result and later compare against the very same bytes.
// A second encoding elsewhere could differ, since the output depends on the codec and the quality.
QByteArray Jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The opening of a rich-text document saved by the older program (its header lines and style names).
const QByteArray kOldDocument = QByteArray("-8 1 0\r\n1 0 -1 0 0 0 0 ...\r\nTRVStyle\r\n") + QByteArray(64, '\x01');

// Describes a 160 x 120 element at (8, 8). The id reappears in the panel text and in the picture
// window's title. Tests that show several frames move Left on by 168, the width plus a gap of 8.
TObjInfo ImageElement(const QString& id) {
    TObjInfo info;
    info.Name = "ImagePhoto";
    info.IdHiperObj = id;
    info.Left = 8;
    info.Top = 8;
    info.Width = 160;
    info.Height = 120;
    info.Stretch = true;
    info.Proportional = true;
    return info;
}

// Finds the window through the application's top-level widgets, because the click that opens it
// returns no pointer. Hidden windows are skipped, so one that is closed but not yet deleted does
// not count; nullptr means none is showing.
TFormPictureShow* PictureWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormPictureShow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

class ImageFrameTest : public DmTest {
protected:
    // A picture window is a top-level widget and is not destroyed along with the test's local
    // frame. Closing it here keeps PictureWindow() in a later test from finding it. The dialogs
    // and the folder are still alive at this point, as members go after the destructor's body.
    ~ImageFrameTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormPictureShow*>(w)) w->close();
        Settle();
    }
    // Records each request and answers with the paths queued in answers; with none queued the
    // dialog counts as cancelled.
    ScopedFileDialogRecorder dialogs;
    QTemporaryDir dir;
};

}  // namespace

// ImageClick has two meanings, decided by whether the frame holds a picture: without one it asks
// for a file, with one it opens the picture window. The steps therefore go from cancelled through
// refused to loaded.
TEST_F(ImageFrameTest, WithoutAPictureAClickLoadsOneFromAFile) {
    TFrameImage frame;
    frame.InitFrame(ImageElement("12"), 2, false);
    EXPECT_EQ(frame.PanelText(), "No picture \"12\"");
    EXPECT_EQ(frame.geometry(), QRect(8, 8, 160, 120));
    EXPECT_FALSE(frame.HasPicture());

    // Cancelling the dialog changes nothing.
    frame.ImageClick();
    // Stops the test here if nothing was recorded, because the next line reads the first request.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].Kind, FileDialogKind::OpenPicture);
    EXPECT_FALSE(frame.PictureLoaded);
    EXPECT_EQ(frame.PanelText(), "No picture \"12\"");

    // A file that is no picture is refused with a message.
    const QString text = dir.filePath("note.jpg");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .jpg, so the refusal has to come from the content and not from the
    // extension.
    f.write("not a picture");
    f.close();
    dialogs.answers.push_back(text);
    frame.LoadClick();
    EXPECT_FALSE(frame.PictureLoaded);
    // Boxes are counted from the start of the test, so a total of one also shows that cancelling
    // raised none.
    EXPECT_EQ(rec.boxes.size(), 1u);

    const QString path = dir.filePath("house.jpg");
    ASSERT_TRUE(SamplePicture().save(path, "JPEG"));
    dialogs.answers.push_back(path);
    frame.ImageClick();
    EXPECT_TRUE(frame.PictureLoaded);
    EXPECT_TRUE(frame.HasPicture());
    EXPECT_EQ(frame.Picture().size(), QSize(640, 480));
    EXPECT_TRUE(frame.PanelText().isEmpty());
    // Stored as JPEG.
    const QByteArray bytes = frame.PictureBytes();
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
    QImage back;
    // The bytes are not compared with the file's, because JPEG is lossy and a new encoding may
    // differ. The signature and the decoded size hold either way.
    EXPECT_TRUE(back.loadFromData(bytes, "JPEG"));
    EXPECT_EQ(back.size(), QSize(640, 480));

    // With a picture a click shows it in a window of its own at its natural size.
    frame.ImageClick();
    TFormPictureShow* show = PictureWindow();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->windowTitle(), "640 x 480  12");
    // The window takes the picture's own size, not the 160 x 120 of the element.
    EXPECT_EQ(show->size(), QSize(640, 480));
    Grab(show, "picture_show.png");
}

// Covers the way from a database row to a frame for two kinds of content: bytes that decode as a
// picture and bytes that do not.
TEST_F(ImageFrameTest, StoredPicturesAreShownAndAnOldDocumentIsKeptAsItIs) {
    const QByteArray jpeg = Jpeg(SamplePicture());
    // Hex literals carry the binary data inside the statement text; hex digits need no escaping.
    for (const QString& statement :
         {QStringLiteral("insert into `photo` (`table`, `alias`, `type`, `idowner`, `image`) values "
                         "('Accounts', 'Photo', 'jpg', 17, X'%1')").arg(QString::fromLatin1(jpeg.toHex())),
          QStringLiteral("insert into `photo` (`table`, `alias`, `type`, `idowner`, `image`) values "
                         "('accounts', 'plan', 'jpg', 17, X'%1')").arg(QString::fromLatin1(kOldDocument.toHex()))})
        db.Conn().Execute(statement);
    db.Conn().Commit();

    // The row was stored as 'Accounts' and 'Photo', so this lookup shows that case is ignored in
    // both the table and the alias. The next two lookups change just the owner or just the type,
    // and each finds nothing.
    const TPhotoPicture photo = ReadPhotoPicture(dm, "accounts", "PHOTO", "jpg", 17);
    ASSERT_TRUE(photo.Found);
    EXPECT_EQ(photo.Image, jpeg);
    EXPECT_FALSE(ReadPhotoPicture(dm, "accounts", "photo", "jpg", 18).Found);
    EXPECT_FALSE(ReadPhotoPicture(dm, "accounts", "photo", "rvf", 17).Found);

    // The frames below are created as children of the host, which deletes them when it goes out of
    // scope.
    TFrameHost host;
    auto* shown = new TFrameImage(&host);
    shown->InitFrame(ImageElement("photo"), 1, false);
    shown->LoadStored(photo.Image);
    EXPECT_TRUE(shown->HasPicture());
    // PictureLoaded is set by choosing a file, not by LoadStored, so it tells a new picture from a
    // stored one. HasPicture is true for both.
    EXPECT_FALSE(shown->PictureLoaded);
    EXPECT_EQ(shown->PictureBytes(), jpeg);

    auto* old = new TFrameImage(&host);
    TObjInfo info = ImageElement("plan");
    info.Left = 176;
    old->InitFrame(info, 2, false);
    const TPhotoPicture plan = ReadPhotoPicture(dm, "accounts", "plan", "jpg", 17);
    old->LoadStored(plan.Image);
    // A frame can hold bytes without having a picture: HasPicture is false here while PictureBytes
    // still returns the document.
    EXPECT_FALSE(old->HasPicture());
    EXPECT_FALSE(old->PictureLoaded);
    EXPECT_TRUE(old->PanelText().contains("старого формата")) << old->PanelText().toStdString();
    EXPECT_EQ(old->PictureBytes(), kOldDocument);  // handed back byte for byte

    auto* empty = new TFrameImage(&host);
    info = ImageElement("12");
    info.Left = 344;
    empty->InitFrame(info, 3, false);
    auto* design = new TFrameImage(&host);
    info.Left = 512;
    design->InitFrame(info, 4, true);
    design->setGeometry(512, 8, 160, 120);  // a designer places its previews itself
    EXPECT_EQ(design->PanelText(), "ImagePhoto");
    EXPECT_FALSE(Control<QLabel>(design, "Panel")->isEnabled());
    design->ImageClick();
    // No dialog was requested in the whole test, so the click on the design frame, initialised
    // with true as its last argument, did nothing.
    EXPECT_TRUE(dialogs.requests.empty());
    // Room for four frames and their margins: 512 + 160 + 8 = 680 wide and 8 + 120 + 8 = 136 high.
    host.resize(680, 136);
    host.show();
    Grab(&host, "frame_image.png");
    host.close();
}

// Compares statement texts without a database. A table is lowercased and read by parent, with a
// filter added as its own "and" line before the ordering. An enumeration is read from listings by
// a bound alias, so its name does not appear in the text.
TEST(CheckTreeSql, StatementsOfTablesAndEnumerations) {
    EXPECT_EQ(CheckTreeChildrenSql("Sector", false, true, "Name", ""),
              (QStringList{"select `id`, `Name`, `isfolder`, `parent` from `sector`", "where `parent`=:parent",
                           "order by `Name`"}));
    EXPECT_EQ(CheckTreeChildrenSql("users", false, true, "UserName", "`block`=0"),
              (QStringList{"select `id`, `UserName`, `isfolder`, `parent` from `users`", "where `parent`=:parent",
                           "and `block`=0", "order by `UserName`"}));
    EXPECT_EQ(CheckTreeChildrenSql("state", true, true, "Name", ""),
              (QStringList{"select * from `listings`", "where `alias`=:alias", "order by `Name`"}));
    EXPECT_EQ(CheckTreeNameColumn("USERS"), "UserName");
    EXPECT_EQ(CheckTreeNameColumn("sector"), "Name");
}

namespace {

class CheckTreeTest : public DmTest {
protected:
    // Sectors 3 and 4 lie under folder 1, sector 6 stands at the top and folder 2 is empty. The
    // ids do not follow the names, so ordering by name can be told from ordering by id. The
    // 'other' value must stay out of the housestate tree.
    CheckTreeTest() {
        Sql({"insert into `sector` (`id`, `code`, `name`, `isfolder`, `parent`) values "
             "(1, 'C', 'Центральный', 1, 0), (3, 'C3', 'Сектор 3', 2, 1), (4, 'C4', 'Сектор 4', 2, 1), "
             "(6, 'S6', 'Сектор 6', 2, 0), (2, 'Z', 'Заречный', 1, 0)",
             "insert into `files` (`type`, `alias`, `name`) values ('list', 'housestate', 'Состояние дома')",
             "insert into `listings` (`alias`, `code`, `name`) values ('housestate', 2, 'Аварийный'), "
             "('housestate', 1, 'Исправный'), ('housestate', 3, 'Ветхий'), ('other', 1, 'Чужое')"});
        shell.Captions.insert("Expand", "Развернуть");
        shell.Captions.insert("Turn", "Свернуть");
        shell.Captions.insert("AllSectors", "Все участки");
    }
    // InitFrame has to come before LoadTree, which works from the table and filter it was given.
    // Root is a caption key, shown as the text registered for it. The parent owns the frame.
    TFrameFileCheckTree* Frame(QWidget* parent, const QString& table, const QString& filter = QString()) {
        auto* frame = new TFrameFileCheckTree(&dm, parent);
        TObjInfo info;
        info.Caption = "Участки";
        info.Table = table;
        info.Filter = filter;
        info.Root = "AllSectors";
        frame->InitFrame(info);
        frame->LoadTree();
        return frame;
    }
};

}  // namespace

TEST_F(CheckTreeTest, RecordsOfATableWithTheirFolders) {
    TFrameHost host;
    TFrameFileCheckTree* frame = Frame(&host, "sector");
    frame->setGeometry(8, 8, 260, 240);
    TFolderTreeModel* m = frame->Model;
    const QModelIndex root = m->Root();
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(m->TextOf(root), "Все участки");
    EXPECT_EQ(frame->title(), "Участки");
    EXPECT_EQ(m->ChildTexts(root), (QStringList{"Заречный", "Сектор 6", "Центральный"}));  // by name
    const QModelIndex central = m->index(2, 0, root);
    EXPECT_TRUE(m->hasChildren(central));
    // No rows yet although the node reports children: a level is loaded when it is first needed.
    EXPECT_EQ(m->rowCount(central), 0);

    // Every node checked: no restriction.
    EXPECT_EQ(frame->Checked("id"), "");
    // Checked() loaded this level while walking the tree, even though it returned no restriction.
    EXPECT_EQ(m->ChildTexts(central), (QStringList{"Сектор 3", "Сектор 4"}));
    // One element unchecked: all the others in tree order, folders included.
    m->SetCheckState(m->index(0, 0, central), Qt::Unchecked);
    // Folder 2, sector 6 and sector 4 remain. Folder 1 is left out because its child 3 is now
    // unchecked.
    EXPECT_EQ(frame->Checked("id"), "2,6,4,");
    EXPECT_EQ(frame->Checked("code"), "Z,S6,C4,");
    Control<QPushButton>(frame, "ButtonExpand")->click();
    host.resize(276, 256);
    host.show();
    Grab(&host, "frame_check_tree.png");
    // A column name that is no name is refused.
    EXPECT_EQ(frame->Checked("code`; drop table x; --"), "");
    // The empty result also stands for no restriction, so the message box is what marks the
    // refusal.
    EXPECT_EQ(rec.boxes.size(), 1u);
    host.close();
}

TEST_F(CheckTreeTest, AnEnumerationShowsItsValuesInOneLevel) {
    TFrameHost host;
    TFrameFileCheckTree* frame = Frame(&host, "housestate");
    TFolderTreeModel* m = frame->Model;
    const QModelIndex root = m->Root();
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(m->ChildTexts(root), (QStringList{"Аварийный", "Ветхий", "Исправный"}));
    for (int i = 0; i < m->rowCount(root); ++i) EXPECT_FALSE(m->hasChildren(m->index(i, 0, root)));
    m->SetCheckState(m->index(1, 0, root), Qt::Unchecked);
    // Row 1 by name is 'Ветхий' with code 3; codes 2 and 1 remain, in name order.
    EXPECT_EQ(frame->Checked("code"), "2,1,");
}

TEST_F(CheckTreeTest, UsersShowTheirUserNameAndAFilterNarrowsTheRows) {
    TFrameHost host;
    TFrameFileCheckTree* users = Frame(&host, "users");
    const QModelIndex root = users->Model->Root();
    ASSERT_TRUE(root.isValid());
    ASSERT_GT(users->Model->rowCount(root), 0);
    // The expected name is read from the base, so the test does not depend on which users it
    // holds.
    auto ds = db.Conn().Open("select `UserName` from `users` where `parent`=0 order by `UserName` limit 1");
    EXPECT_EQ(users->Model->TextOf(users->Model->index(0, 0, root)), ds->AsString(0));

    TFrameFileCheckTree* filtered = Frame(&host, "sector", "`name` like 'Сектор%'");
    // Folder 1 does not match the filter, so its matching sectors 3 and 4 are not reached either.
    EXPECT_EQ(filtered->Model->ChildTexts(filtered->Model->Root()), QStringList{"Сектор 6"});
    // No table: nothing to load.
    TFrameFileCheckTree* none = Frame(&host, "");
    EXPECT_EQ(none->Model->rowCount(), 0);
}

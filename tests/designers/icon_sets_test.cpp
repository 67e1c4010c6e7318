// The icon-set editor on the scratch base: pictures made into icons (cropped or extended, never scaled, the
// transparent colour), adding, replacing and moving icons on strips made here, the size switch, a missing row, a
// set of another format, failed saves and files that are no pictures; the saved strip read back by the main
// window's loader.
#include "designer_fixture.h"
#include "designers/admin_ico_window.h"
#include "shell/icon_strip.h"
#include "support/hostile_pictures.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using designers::FitIcon;

// An opaque picture of that size: the colour on a white bottom row (its background), the top-left pixel marked.
QImage Picture(int w, int h, QColor colour) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(colour);
    for (int x = 0; x < w; ++x) i.setPixel(x, h - 1, qRgb(255, 255, 255));
    i.setPixel(0, 0, qRgb(1, 2, 3));
    return i;
}

// A strip of count icons of that size, icon n filled with grey level n.
QByteArray Strip(int count, int size) {
    QList<QImage> icons;
    for (int n = 0; n < count; ++n) {
        QImage i(size, size, QImage::Format_ARGB32);
        i.fill(QColor(n, n, n));
        icons << i;
    }
    return JoinStrip(icons, size);
}

int Grey(const QImage& icon) { return qRed(icon.pixel(icon.width() / 2, icon.height() / 2)); }

TEST(IconPictures, PicturesAreCroppedOrExtendedNeverScaled) {
    struct Case {
        int w, h, size;
    };
    // Same size, extended both ways, cropped in width and extended in height, extended.
    for (const Case c : {Case{16, 16, 16}, Case{10, 10, 16}, Case{40, 20, 24}, Case{16, 16, 32}}) {
        const QImage icon = FitIcon(Picture(c.w, c.h, Qt::red), c.size);
        ASSERT_EQ(icon.size(), QSize(c.size, c.size));
        EXPECT_EQ(icon.pixel(0, 0), qRgb(1, 2, 3)) << c.w;  // the top-left pixel stays where it was: no scaling
        EXPECT_EQ(icon.pixelColor(std::min(c.w, c.size) - 1, 1), QColor(Qt::red));
        // The bottom-left pixel's colour (white: the extension's or the picture's own) is the transparent one.
        EXPECT_EQ(qAlpha(icon.pixel(0, c.size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(c.size - 1, c.size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(1, std::min(c.h, c.size) - 2)), 255);  // the picture itself stays opaque
    }
    // A picture with its own transparency keeps it: an opaque bottom-left pixel stays opaque.
    QImage alpha(8, 8, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 0, 255, 255));
    const QImage kept = FitIcon(alpha, 16);
    EXPECT_EQ(kept.pixelColor(0, 7), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(kept.pixel(0, 15)), 0);
}

class IconSetEditor : public DesignerTest {
protected:
    IconSetEditor() {
        SetStrip("Ico16", Strip(8, 16));
        SetStrip("Ico24", Strip(5, 24));
    }
    void SetStrip(const char* alias, const QByteArray& bytes) {
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("update `ico` set `ico`=:ico where `alias`=:alias"));
        q.Bind(QStringLiteral("ico"), bytes);
        q.Bind(QStringLiteral("alias"), QString::fromLatin1(alias));
        q.Exec();
        db.Conn().Commit();
    }
    TFormAdminIco* Open() {
        if (!Windows().Open("adminico", {})) return nullptr;
        return Opened<TFormAdminIco>();
    }
    // A picture file in the test's folder.
    QString PictureFile(const QImage& image, const QString& name) {
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }
    // The saved set as the main window loads it at its next start.
    QList<QImage> Loaded(const QString& alias, int size) {
        QByteArray b16, b24, b32;
        dm.InitIcon(QStringLiteral("Ico16"), b16);
        dm.InitIcon(QStringLiteral("Ico24"), b24);
        dm.InitIcon(QStringLiteral("Ico32"), b32);
        TForm1 next;
        next.SetIconSets(b16, b24, b32);
        QByteArray stored;
        dm.InitIcon(alias, stored);
        QList<QImage> icons;
        for (int i = 0; i < CutStrip(stored, size).size(); ++i) icons << next.Icon(i, size).pixmap(size, size).toImage();
        return icons;
    }

    QTemporaryDir dir;
    ScopedFileDialogRecorder files;
};

TEST_F(IconSetEditor, ANewAndAReplacedPictureStandAtTheirNumbersAfterTheSave) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->CheckedSize() == 0);
    EXPECT_EQ(w->IconRows().rowCount(), 8);
    EXPECT_EQ(w->IconRows().Text(3), "3");
    EXPECT_EQ(w->SampleCaptionText(), "Иконка 0 : 8");
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->DeleteEnabled());

    files.answers = {PictureFile(Picture(16, 16, Qt::green), "green.png"),
                     PictureFile(Picture(12, 12, Qt::blue), "blue.bmp")};
    ASSERT_TRUE(w->NewClick());
    EXPECT_EQ(w->SelectedIcon(), 8);
    EXPECT_EQ(w->SampleCaptionText(), "Иконка 8 : 9");
    EXPECT_TRUE(w->OkEnabled());
    w->SelectIcon(3);
    ASSERT_TRUE(w->EditClick());
    EXPECT_EQ(w->SelectedIcon(), 3);
    EXPECT_EQ(files.requests.back().Kind, FileDialogKind::OpenPicture);
    Grab(w, "icon_set_editor.png");

    ASSERT_TRUE(w->OkClick()) << rec.Texts().join('|').toStdString();
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(Value("select `author` from `ico` where `alias`='Ico16'"), "7");
    const QList<QImage> icons = Loaded(QStringLiteral("Ico16"), 16);
    ASSERT_EQ(icons.size(), 9);
    EXPECT_EQ(icons[8].pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(icons[3].pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(icons[3].pixel(14, 14)), 0);  // the extension is see-through
    EXPECT_EQ(Grey(icons[4]), 4);
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('|').toStdString();
}

TEST_F(IconSetEditor, DraggingTwoOntoFiveRenumbersThreeToFiveOnlyWhileTicked) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->MoveIcon(2, 5));  // "Drag and drop" not ticked
    w->SetDragging(true);
    EXPECT_FALSE(w->MoveNoteText().isEmpty());
    ASSERT_TRUE(w->MoveIcon(2, 5));
    EXPECT_EQ(w->SelectedIcon(), 5);
    std::vector<int> greys;
    for (const QImage& i : w->Model().Icons()) greys.push_back(Grey(i));
    EXPECT_EQ(greys, (std::vector<int>{0, 1, 3, 4, 5, 2, 6, 7}));
    ASSERT_TRUE(w->OkClick());
    greys.clear();
    for (const QImage& i : Loaded(QStringLiteral("Ico16"), 16)) greys.push_back(Grey(i));
    EXPECT_EQ(greys, (std::vector<int>{0, 1, 3, 4, 5, 2, 6, 7}));
}

TEST_F(IconSetEditor, SwitchingSizesDropsUnsavedChanges) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    files.answers = {PictureFile(Picture(16, 16, Qt::green), "green.png")};
    ASSERT_TRUE(w->NewClick());
    ASSERT_TRUE(w->ChooseSize(1));
    EXPECT_EQ(w->IconRows().rowCount(), 5);
    EXPECT_EQ(w->IconSize(), QSize(24, 24));
    EXPECT_EQ(w->Model().Alias(), "Ico24");
    ASSERT_TRUE(w->ChooseSize(0));
    EXPECT_EQ(w->IconRows().rowCount(), 8);
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(Count("select count(*) from `ico` where `alias`='Ico16' and length(`ico`) > 0"), 1);
}

TEST_F(IconSetEditor, AMissingRowIsCreatedByTheSave) {
    Sql({"delete from `ico` where `alias`='Ico24'"});
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->ChooseSize(1));
    EXPECT_TRUE(w->Model().RowMissing());
    const int builtIn = w->IconRows().rowCount();
    EXPECT_EQ(builtIn, BuiltInStrip(24).size());  // what the main window shows without a row
    files.answers = {PictureFile(Picture(30, 20, Qt::green), "wide.png")};  // cropped in width
    ASSERT_TRUE(w->NewClick());
    ASSERT_TRUE(w->OkClick()) << rec.Texts().join('|').toStdString();
    const QList<QImage> icons = Loaded(QStringLiteral("Ico24"), 24);
    ASSERT_EQ(icons.size(), builtIn + 1);
    EXPECT_EQ(icons.back().pixelColor(20, 10), QColor(Qt::green));
    EXPECT_EQ(Value("select `author` from `ico` where `alias`='Ico24'"), "7");
}

TEST_F(IconSetEditor, ASetOfAnotherFormatIsReportedAndReplacedOnlyAfterTheQuestion) {
    const QByteArray old = QByteArray("TPF0\x0ATImageList\x00\x06Height\x02\x12", 24);
    SetStrip("Ico16", old);
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Model().Foreign());
    EXPECT_EQ(rec.Texts().size(), 1u);
    EXPECT_EQ(w->IconRows().rowCount(), BuiltInStrip(16).size());
    files.answers = {PictureFile(Picture(16, 16, Qt::green), "green.png")};
    ASSERT_TRUE(w->NewClick());
    rec.Clear();
    rec.answers = {mrNo};
    EXPECT_FALSE(w->OkClick());
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(Value("select hex(`ico`) from `ico` where `alias`='Ico16'"), QString::fromLatin1(old.toHex().toUpper()));
    EXPECT_TRUE(w->OkEnabled());
    rec.answers = {mrYes};
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Loaded(QStringLiteral("Ico16"), 16).size(), BuiltInStrip(16).size() + 1);
}

TEST_F(IconSetEditor, AFailedSaveKeepsTheWindowTheChangesAndTheMark) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    files.answers = {PictureFile(Picture(16, 16, Qt::green), "green.png")};
    ASSERT_TRUE(w->NewClick());
    FailWrites("ico", "update");
    EXPECT_FALSE(w->OkClick());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Ошибка изменения записи в таблице \"Ico\"."));
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_EQ(w->IconRows().rowCount(), 9);
    // Closing asks; Cancel keeps the window.
    rec.answers = {mrCancel};
    w->close();
    EXPECT_EQ(Opened<TFormAdminIco>(), w);
    EXPECT_EQ(CutStrip(QByteArray::fromHex(Value("select hex(`ico`) from `ico` where `alias`='Ico16'").toLatin1()), 16)
                  .size(),
              8);
}

TEST_F(IconSetEditor, AFileThatIsNoPictureIsRefusedAndNothingIsAdded) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    const QString text = dir.filePath("notes.bmp");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    files.answers = {text, text};
    EXPECT_FALSE(w->NewClick());
    EXPECT_FALSE(w->EditClick());
    EXPECT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[0].text.contains("notes.bmp"));
    EXPECT_EQ(w->IconRows().rowCount(), 8);
    EXPECT_FALSE(w->OkEnabled());
}

// Pictures are decoded in the program's reader: an honest icon or picture makes the icon the program's own
// decoding made, and an icon whose image (8000 x 8000) is far larger than its directory says (256 x 256) is
// refused with a Russian message naming the file, nothing changed and the program's memory as it was. A stored
// strip that is no picture of the set's height is of another format, read or not.
TEST_F(IconSetEditor, PicturesAreDecodedInTheReaderAndAHostileIconIsRefused) {
    TFormAdminIco* w = Open();
    ASSERT_NE(w, nullptr);
    designers::TAdminIcoModel& model = w->Model();
    QImage clear(40, 30, QImage::Format_ARGB32);
    clear.fill(QColor(0, 128, 255, 100));
    clear.setPixel(3, 2, qRgba(200, 10, 10, 255));
    for (const QString& file : {PictureFile(clear, "clear.ico"), PictureFile(clear, "clear.png"),
                                PictureFile(Picture(300, 200, Qt::red), "large.bmp"),
                                PictureFile(Picture(10, 12, Qt::blue), "small.jpg")}) {
        const QImage before = FitIcon(QImage(file), model.Size());
        const ModelResult<int> added = model.AddPicture(file);
        ASSERT_TRUE(added.Ok()) << added.Message().toStdString();
        EXPECT_EQ(model.Icons()[added.Value()], before) << file.toStdString();
    }
    const int count = model.Count();

    const QString hostile = dir.filePath("hostile.ico");
    {
        QFile f(hostile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(IconOf(BlankPng(8000, 8000)));
    }
    ResetPeakMemory();
    const long before = PeakMemoryMb();
    const ModelResult<int> refused = model.AddPicture(hostile);
    const ModelResult<int> replaced = model.ReplacePicture(0, hostile);
    EXPECT_LT(PeakMemoryMb() - before, 32);
    for (const auto* r : {&refused, &replaced}) {
        ASSERT_FALSE(r->Ok());
        EXPECT_TRUE(r->Message().startsWith(QStringLiteral("Файл \"%1\" повреждён").arg(hostile))) << r->Message().toStdString();
    }
    EXPECT_EQ(model.Count(), count);

    SetStrip("Ico16", IconOf(BlankPng(8000, 16)));
    rec.Clear();
    ASSERT_TRUE(w->ChooseSize(0));
    EXPECT_TRUE(model.Foreign());
    EXPECT_EQ(w->IconRows().rowCount(), BuiltInStrip(16).size());
}

TEST_F(IconSetEditor, OnlyAdministratorsOpenIt) {
    Sql({"update `users` set `stat`=2 where `id`=7"});
    EXPECT_FALSE(Windows().Open("adminico", {}));
    EXPECT_EQ(Opened<TFormAdminIco>(), nullptr);
    EXPECT_EQ(rec.Texts().size(), 1u);
}

}  // namespace

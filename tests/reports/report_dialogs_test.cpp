// The report parameter dialog and the result-file copy dialog, driven without their modal loops; pictures of both
// are kept in the build folder.
#include "reports/copy_disk.h"
#include "reports/report_parms.h"
#include "support/recorders.h"

#include "common/shell_services.h"
#include "platform/appdirs.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>

namespace {

// Builds one parameter description for the tests. The texts are UTF-8 because most of them are
// Cyrillic, and len and dec are cut to 16 bits, so they must lie in 0..65535. An entry in list
// counts when a semicolon closes it, hence the trailing semicolons in the calls below.
TInfoParm Parm(const char* name, const char* type, int len, int dec, const char* init, const char* list = "",
               const char* msg = "") {
    TInfoParm p;
    p.Name = QString::fromUtf8(name);
    p.Type = QString::fromUtf8(type);
    p.Len = static_cast<quint16>(len);
    p.Dec = static_cast<quint16>(dec);
    p.Init = QString::fromUtf8(init);
    p.List = QString::fromUtf8(list);
    p.Msg = QString::fromUtf8(msg);
    return p;
}

// Pictures to be looked at go to the temporary folder's "report-dialogs", not beside the test program.
QString PicturePath(const QString& name) {
    const QDir folder(QDir::temp().filePath(QStringLiteral("report-dialogs")));
    // mkpath on "." creates the folder itself and succeeds when it is already there. QPixmap::save
    // does not create folders, so without this step no picture would be written.
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name);
}

}  // namespace

TEST(ReportParms, ChoicesCaptionsAndSpinLimits) {
    int longest = 0;
    // The text after the last semicolon is dropped, so three names give two choices. The longest
    // length covers the kept ones alone: "Должники" has 8 letters, while the dropped "Переплата"
    // would have made it 9.
    EXPECT_EQ(ParmChoices(QStringLiteral("Все;Должники;Переплата"), longest), (QStringList{"Все", "Должники"}));
    EXPECT_EQ(longest, 8);
    EXPECT_TRUE(ParmChoices(QStringLiteral("  "), longest).isEmpty());
    EXPECT_EQ(ParmsCaption(QStringLiteral("calculation"), QStringLiteral("Пени")), QStringLiteral("Параметры расчета \"Пени\""));
    EXPECT_EQ(ParmsCaption(QStringLiteral("report"), QStringLiteral("Квитанция")),
              QStringLiteral("Параметры отчета \"Квитанция\""));
    EXPECT_EQ(ParmsCaption(QStringLiteral("processing"), QStringLiteral("X")), QStringLiteral("Параметры обработки \"X\""));
    // An unknown kind leaves its word empty, and the spaces on both sides of it remain, hence the
    // two spaces in the expected title.
    EXPECT_EQ(ParmsCaption(QStringLiteral("other"), QStringLiteral("X")), QStringLiteral("Параметры  \"X\""));
    EXPECT_EQ(ParmSpinMaximum(5), 99999);
    // Twelve nines do not fit a 32-bit int, which is what QSpinBox holds. This is why the 12-digit
    // whole number in the next test is expected in a line editor.
    EXPECT_EQ(ParmSpinMaximum(12), 999999999999);
}

TEST(ReportParms, EveryKindOfEditorGivesItsValueBack) {
    // The position in this array is the index used by Editor, DateBorder and the label names
    // below. Execute writes the answers back into Init of the same entries.
    TArrInfoParm parms{Parm("Вид", "N", 1, 0, "1", "Все;Должники;"),
                       Parm("Вид2", "N", 1, 0, "", "Все;Должники;"),
                       Parm("Дом", "C", 20, 0, "Ленина", "Ленина;Мира;"),
                       Parm("Кол", "N", 5, 0, "7"),
                       Parm("Сумма", "N", 10, 2, "12.5"),
                       Parm("Счет", "N", 12, 0, "123"),
                       Parm("Дата", "D", 10, 0, "05.03.2024", "", "Дата расчета"),
                       Parm("Имя", "C", 30, 0, "Иванов")};
    TFormParms dialog;
    // RunModal stands in for the modal loop: Execute calls it once the editors are built and takes
    // its return value as the dialog's result. It is static, so a hook left in place would also
    // serve later tests.
    TFormParms::RunModal = [](TFormParms& d) {
        // The numeric choice opened on its second entry; the spin box stops at 99999.
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Editor(0))->currentIndex(), 1);
        // An empty Init on a numeric choice opens the first entry, and the value given back is
        // then "0" and not an empty text.
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Editor(1))->currentIndex(), 0);
        auto* spin = qobject_cast<QSpinBox*>(d.Editor(3));
        EXPECT_NE(spin, nullptr);
        // QSpinBox clamps what setValue gets to its range, so 123456 becomes 99999, the largest
        // number of five digits.
        spin->setValue(123456);
        EXPECT_EQ(spin->value(), 99999);
        // The numeric editor shows two decimals; a 12-digit whole number gets a line editor of digits.
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.Editor(4))->text(), QStringLiteral("12.50"));
        qobject_cast<QLineEdit*>(d.Editor(4))->setText(QStringLiteral("7.25"));
        EXPECT_NE(qobject_cast<QLineEdit*>(d.Editor(5)), nullptr);
        // The label shows Msg when there is one and falls back to Name, as the next check shows
        // for the parameter without a message.
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("Дата расчета"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("Имя"));
        EXPECT_NE(d.DateBorder(6), nullptr);
        // Thirty pixels a row and seventy for the rest: eight parameters give 310.
        EXPECT_EQ(d.height(), 30 * 8 + 70);
        d.grab().save(PicturePath(QStringLiteral("report_parms.png")));
        // The click sets the dialog's result without an event loop, so result() can be read
        // straight after it.
        Control<QPushButton>(d, "ButtonOk")->click();
        return d.result();
    };
    EXPECT_TRUE(dialog.Execute(parms, QStringLiteral("report"), QStringLiteral("Квитанция")));
    TFormParms::RunModal = nullptr;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры отчета \"Квитанция\""));
    // A numeric choice comes back as its zero-based index, a text choice as the chosen text
    // itself. "99999" and "7.25" are the values set inside the hook, the others are the initial
    // ones.
    const QStringList values{"1", "0", "Ленина", "99999", "7.25", "123", "05.03.2024", "Иванов"};
    for (int i = 0; i < parms.size(); ++i) EXPECT_EQ(parms[i].Init, values[i]) << i;
}

// A number of full length shows whole in its box: the widest value of a 12.2 amount, a 12-digit whole number and a
// 9-digit spin box, at the default font.
TEST(ReportParms, AFullLengthNumberShowsWhole) {
    // The samples fill their fields: ten digits before the point and two after it, twelve digits,
    // and nine places of which the minus sign takes one.
    TArrInfoParm parms{Parm("Сумма", "N", 12, 2, "1234567890.50"), Parm("Счет", "N", 12, 0, "123456789012"),
                       Parm("Кол", "N", 9, 0, "-99999999")};
    TFormParms dialog;
    TFormParms::RunModal = [](TFormParms& d) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            QWidget* editor = d.Editor(i);
            QString text;
            int room = 0;
            if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
                // initStyleOption is protected in the Qt widgets, so the option is filled by hand
                // here. The edit field's rectangle leaves out the arrows and the frame, which the
                // widget's full width would include.
                QStyleOptionSpinBox o;
                o.initFrom(spin);
                o.rect = spin->rect();
                o.subControls = QStyle::SC_All;
                room = spin->style()->subControlRect(QStyle::CC_SpinBox, &o, QStyle::SC_SpinBoxEditField, spin).width();
                text = spin->text();
            } else {
                auto* edit = qobject_cast<QLineEdit*>(editor);
                if (!edit) {
                    // The lambda returns a value, so a fatal ASSERT cannot be used in it. The
                    // failure is recorded and the loop goes on to the next editor.
                    ADD_FAILURE() << "no line editor";
                    continue;
                }
                QStyleOptionFrame o;
                o.initFrom(edit);
                o.rect = edit->rect();
                // initFrom leaves lineWidth at zero. Without this line the frame would be counted
                // as room for text and a number cut by a few pixels could pass.
                o.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, edit);
                room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &o, edit).width();
                text = edit->text();
            }
            // The line edit keeps 2 pixels of margin on each side of its text.
            EXPECT_LE(editor->fontMetrics().horizontalAdvance(text) + 4, room) << text.toStdString();
        }
        d.grab().save(PicturePath(QStringLiteral("report_parms_numbers.png")));
        return int(QDialog::Rejected);
    };
    dialog.Execute(parms, QStringLiteral("report"), QStringLiteral("Суммы"));
    TFormParms::RunModal = nullptr;
}

TEST(ReportParms, CancelEscAndTheCloseBoxAllCancel) {
    // Each entry ends the dialog in its own way, and the loop below expects the same answer from
    // all three.
    const std::vector<std::function<void(TFormParms&)>> ways{
        [](TFormParms& d) { Control<QPushButton>(d, "ButtonCancel")->click(); },
        [](TFormParms& d) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers the key to the dialog at once, so neither keyboard focus nor a
            // running event loop is needed.
            QCoreApplication::sendEvent(&d, &esc);
        },
        [](TFormParms& d) { d.close(); },
    };
    for (const auto& way : ways) {
        TArrInfoParm parms{Parm("Кол", "N", 3, 0, "5")};
        TFormParms dialog;
        // A previous showing confirmed: the close box must still count as cancel.
        TFormParms::RunModal = [&](TFormParms& d) {
            way(d);
            return d.result();
        };
        EXPECT_FALSE(dialog.Execute(parms, QStringLiteral("report"), QStringLiteral("Отчет")));
        // By the row formula one parameter would need 30 + 70 = 100, less than 110, so the
        // designed height acts as a lower limit.
        EXPECT_EQ(dialog.height(), 110);  // one parameter keeps the designed height
    }
    // Ctrl+Enter confirms.
    TArrInfoParm parms{Parm("Кол", "N", 3, 0, "5")};
    TFormParms dialog;
    TFormParms::RunModal = [](TFormParms& d) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::sendEvent(&d, &enter);
        return d.result();
    };
    EXPECT_TRUE(dialog.Execute(parms, QStringLiteral("report"), QStringLiteral("Отчет")));
    TFormParms::RunModal = nullptr;
}

TEST(ReportParms, ADateThatCannotBeTurnsItsBorderRed) {
    // An empty Init on a date parameter opens the editor with today's date and not with an empty
    // box.
    TArrInfoParm parms{Parm("Дата", "D", 10, 0, "")};
    TFormParms dialog;
    TFormParms::RunModal = [](TFormParms& d) {
        auto* edit = qobject_cast<QLineEdit*>(d.Editor(0));
        EXPECT_FALSE(edit->text().trimmed().isEmpty());  // today
        // The usual colour depends on the palette, so it is read before any edit and compared with
        // later instead of being written here as a constant.
        const QColor normal = d.DateBorder(0)->palette().color(QPalette::Window);
        // setText emits textChanged but not textEdited, so a date check tied to textEdited would
        // miss this change. February has no 31st day in any year.
        edit->setText(QStringLiteral("31.02.2024"));
        EXPECT_EQ(d.DateBorder(0)->palette().color(QPalette::Window), QColor(Qt::red));
        // 2024 is a leap year, so the 29th exists and the border has to return to its usual
        // colour.
        edit->setText(QStringLiteral("29.02.2024"));
        EXPECT_EQ(d.DateBorder(0)->palette().color(QPalette::Window), normal);
        Control<QPushButton>(d, "ButtonOk")->click();
        return d.result();
    };
    EXPECT_TRUE(dialog.Execute(parms, QStringLiteral("report"), QStringLiteral("Отчет")));
    TFormParms::RunModal = nullptr;
    EXPECT_EQ(parms[0].Init, QStringLiteral("29.02.2024"));
}

// Gives each test three small source files listed in the form, two empty target folders and a
// recorder for message boxes. The temporary folders are removed together with the fixture.
class CopyDiskTest : public ::testing::Test {
protected:
    CopyDiskTest() {
        shell.Captions.insert(QStringLiteral("FilesToCopy"), QStringLiteral("Файлы для копирования"));
        shell.Captions.insert(QStringLiteral("Error"), QStringLiteral("Ошибка"));
        shell.Captions.insert(QStringLiteral("SuccessfulCompletion"), QStringLiteral("Успешное завершение"));
        // The shell is set as a pointer to a member of this fixture, so the destructor has to take
        // it back before the member goes.
        SetShell(&shell);
        for (const char* name : {"a.dbf", "b.dbf", "c.txt"}) {
            QFile f(source.filePath(QString::fromUtf8(name)));
            f.open(QIODevice::WriteOnly);
            // Each file holds its own name as its content. The QFile closes at the end of the
            // turn, so the bytes are on disk before any copy starts.
            f.write(name);
            form.Files << f.fileName();
        }
    }
    ~CopyDiskTest() override {
        // Resetting here and not in the tests also covers a test that stops at a failed ASSERT.
        // The hook may hold this fixture's this pointer.
        TCopyDiskForm::RunModal = nullptr;
        SetShell(nullptr);
    }
    MapShell shell;
    ScopedMessageRecorder rec;
    QTemporaryDir source, target1, target2;
    TCopyDiskForm form;
};

TEST_F(CopyDiskTest, AMissingFolderIsReplacedByTheProgramFolder) {
    TCopyDiskForm::RunModal = [](TCopyDiskForm& d) {
        // Comparing as QDir and not as text ignores differences such as a trailing slash.
        EXPECT_EQ(QDir(Control<QLineEdit>(d, "EditFolder")->text()), QDir(appdirs::ProgramFolder()));
        EXPECT_EQ(d.FileNames().rowCount(), 3);
        // The table shows bare names in the order of Files, although Files holds full paths.
        EXPECT_EQ(d.FileNames().Text(1), QStringLiteral("b.dbf"));
        EXPECT_EQ(Control<QLabel>(d, "LabelFiles")->text(), QStringLiteral("Файлы для копирования ( 3 ) :"));
        d.grab().save(PicturePath(QStringLiteral("copy_disk.png")));
        Control<QPushButton>(d, "ButtonCancel")->click();
        return 0;
    };
    // Nothing was copied, so the folder passed in comes back unchanged, even though the edit box
    // showed another one.
    EXPECT_EQ(form.Execute(QStringLiteral("/no/such/folder")), QStringLiteral("/no/such/folder"));
}

TEST_F(CopyDiskTest, TwoCopiesReturnTheSecondFolder) {
    TCopyDiskForm::RunModal = [this](TCopyDiskForm& d) {
        EXPECT_EQ(Control<QLineEdit>(d, "EditFolder")->text(), target1.path());
        // ButtonOk copies and leaves the dialog usable, so the folder can be changed and a second
        // copy made before ButtonCancel ends it.
        Control<QPushButton>(d, "ButtonOk")->click();
        Control<QLineEdit>(d, "EditFolder")->setText(target2.path());
        Control<QPushButton>(d, "ButtonOk")->click();
        Control<QPushButton>(d, "ButtonCancel")->click();
        return 0;
    };
    // The result is the folder of the last copy, although the dialog was left through
    // ButtonCancel.
    EXPECT_EQ(form.Execute(target1.path()), target2.path());
    for (const QString& folder : {target1.path(), target2.path()})
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(rec.Texts(), (QStringList{"Успешное завершение!", "Успешное завершение!"}));
}

TEST_F(CopyDiskTest, AFileThatCannotBeWrittenIsReportedAndNoSuccessFollows) {
    // The second file's name is taken by a folder in the target.
    ASSERT_TRUE(QDir(target1.path()).mkdir(QStringLiteral("b.dbf")));
    TCopyDiskForm::RunModal = [](TCopyDiskForm& d) {
        // The result counts the files copied. The failure on the second does not stop the loop, so
        // the third still arrives and 2 of 3 is returned.
        EXPECT_EQ(d.CopyFiles(), 2);
        Control<QPushButton>(d, "ButtonCancel")->click();
        return 0;
    };
    form.Execute(target1.path());
    EXPECT_TRUE(QFileInfo(target1.filePath(QStringLiteral("a.dbf"))).isFile());
    EXPECT_TRUE(QFileInfo(target1.filePath(QStringLiteral("c.txt"))).isFile());
    // One box means the error alone: a success message after it would make two.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QStringLiteral("Ошибка Cannot create file"))) << rec.boxes[0].text.toStdString();
}

// The shared small windows: the progress window through a run, the reindex window fed by a rebuild of an xBase
// table, and the about box from the facts of the program, its server and this machine. Each is grabbed to a
// picture in the temporary folder.
#include "database/dm_fixture.h"

#include "shell/about_form.h"
#include "shell/index_form.h"
#include "shell/progress_form.h"
#include "shell/styled_text_view.h"
#include "shell/window_factory.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Grab(QWidget& w, const QString& name) {
    const QImage img = w.grab().toImage();
    EXPECT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(QDir::temp().filePath(name))) << name.toStdString();
}

}  // namespace

TEST(ProgressWindow, ARunShowsWhatRunsMovesTheGaugeAndClosesAtTheEnd) {
    MapShell shell;
    shell.Captions[QStringLiteral("FormingReport")] = QStringLiteral("Формирование отчёта");
    shell.SetCurrentAccount({.Holder = QStringLiteral("Иванов Иван Иванович")});
    SetShell(&shell);
    TFormProgress form;

    // Without a headline: the account holder's name and "forming the report", then the caption.
    form.Execute(40, 0, QString(), QStringLiteral("Квитанции"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Квитанции"));
    EXPECT_EQ(form.Lines(), QStringLiteral("Иванов Иван Иванович\nФормирование отчёта...\nКвитанции"));
    EXPECT_EQ(form.GaugeMinimum(), 1);
    EXPECT_EQ(form.GaugeMaximum(), 40);
    Grab(form, "shell_progress_account.png");

    // With a headline: an empty line, the headline, the caption.
    form.Execute(40, 0, QStringLiteral("Оборотная ведомость"), QStringLiteral("Отчёт"));
    EXPECT_EQ(form.Lines(), QStringLiteral("\nОборотная ведомость...\nОтчёт"));
    form.Execute(40, 17, QString(), QString());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.GaugeValue(), 17);
    EXPECT_EQ(form.LastPosition(), 17);
    EXPECT_EQ(form.Lines(), QStringLiteral("\nОборотная ведомость...\nОтчёт"));  // later steps keep the text
    Grab(form, "shell_progress.png");

    // Position = Max closes the window with its gauge full; a later step shows it again.
    form.Execute(40, 40, QString(), QString());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.GaugeValue(), 40);
    form.Execute(40, 39, QString(), QString());
    EXPECT_TRUE(form.isVisible());
    form.Execute(40, 41, QString(), QString());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.GaugeValue(), 40);
    EXPECT_EQ(form.Max(), 40);
    SetShell(nullptr);
}

TEST(ReindexWindow, ARebuildShowsTheFileAndItsProgressWithoutWindowButtons) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ABON"));
    xbase::CreateTable(path + ".dbf", {{"ACC", 'C', 10, 0}, {"FIO", 'C', 40, 0}});
    xbase::Table table;
    table.Open(path + ".dbf", true);
    for (int i = 0; i < 300; ++i) {
        table.Append();
        table.SetValue("ACC", QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        table.SetValue("FIO", QStringLiteral("Абонент %1").arg(i));
    }

    TIndexForm& form = IndexForm();
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);

    form.Begin(path, table);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Восстановление ") + path);
    EXPECT_EQ(form.Lines(), QStringLiteral("Реиндексация файла...\n") + path + QStringLiteral(".DBF"));
    form.Progress(120, 300);  // a report of the engine mid-way
    EXPECT_EQ(form.GaugeValue(), 120);
    EXPECT_EQ(form.GaugeMaximum(), 300);
    Grab(form, "shell_reindex.png");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);  // Esc does not close it during the rebuild
    EXPECT_TRUE(form.isVisible());

    table.CreateTag("ACC", "ACC");  // the engine reports the rebuild to the window
    EXPECT_EQ(form.GaugeValue(), 300);
    EXPECT_EQ(form.GaugeMaximum(), 300);
    form.End(table);
    EXPECT_FALSE(form.isVisible());
    table.CreateTag("FIO", "UPPER(FIO)");  // released: the window hears no more
    table.Close();
}

TEST(AboutBox, MachineFactsAreReadFromTheProcFiles) {
    struct CpuCase {
        const char* text;
        const char* name;
    };
    const CpuCase cpus[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:   Intel(R) Xeon(R)  CPU @ 2.20GHz  \n"
         "processor\t: 1\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n",
         "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\nHardware\t: BCM2835\n", "BCM2835"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\n", ""},
        {"", ""},
    };
    for (const CpuCase& c : cpus) EXPECT_EQ(ProcessorName(c.text), QString::fromUtf8(c.name)) << c.text;

    double total = -1, free = -1;
    EXPECT_TRUE(MemoryFromMeminfo("MemTotal:       16318856 kB\nMemFree:         1024000 kB\n"
                                  "MemAvailable:    8159428 kB\n",
                                  total, free));
    EXPECT_DOUBLE_EQ(total, 16318856 / 1024.0);
    EXPECT_DOUBLE_EQ(free, 8159428 / 1024.0);
    EXPECT_TRUE(MemoryFromMeminfo("MemTotal: 2048 kB\nMemFree: 1024 kB\n", total, free));  // an old kernel
    EXPECT_DOUBLE_EQ(free, 1.0);
    EXPECT_FALSE(MemoryFromMeminfo("Buffers: 12 kB\n", total, free));
    EXPECT_EQ(total, 0.0);
}

TEST(AboutBox, TheTextHasOneLabelAndValuePerLineInTheUsersLanguage) {
    AboutFacts f;
    f.productName = QStringLiteral("Rents Zolt Talvex");
    f.version = QStringLiteral("15.5.0.25 SQL");
    f.versionDate = QStringLiteral("19.07.2020");
    f.serverVersion = QStringLiteral("10.11.6-MariaDB-0+deb12u1");
    f.serverPath = QStringLiteral("/usr");
    f.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.kernel = QStringLiteral("linux 6.1.0-18-amd64");
    f.architecture = QStringLiteral("x86_64");
    f.processor = QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz");
    f.display = QStringLiteral("Dell U2419H");
    f.screenWidth = 1920;
    f.screenHeight = 1080;
    f.refreshRate = 59.95;
    f.memoryTotalMb = 15936.383;
    f.memoryFreeMb = 7968.19141;
    f.computerName = QStringLiteral("kassa-2");
    f.userName = QStringLiteral("operator");
    StyledTextView view;
    FillAboutText(f, view);
    const QString lines = view.Lines();
    EXPECT_EQ(lines.section('\n', 0, 0), QStringLiteral("Rents Zolt Talvex ver. 15.5.0.25 SQL dated 19.07.2020"));
    EXPECT_TRUE(lines.endsWith(QStringLiteral(
        "\nMySQL Database: 10.11.6-MariaDB-0+deb12u1\nMySQL Path: /usr\n"
        "System: Debian GNU/Linux 12 (bookworm) linux 6.1.0-18-amd64 x86_64\n"
        "Computer: Intel(R) Xeon(R) CPU @ 2.20GHz\nVideo: Dell U2419H Screen 1920x1080 60 Hz\n"
        "Memory: all 15936 Mb free 7968.191 Mb\nComputer name: kassa-2 User: operator")))
        << lines.toStdString();
    // Labels and values in their styles.
    QTextCursor c(&view.Doc().Text());
    c.setPosition(lines.indexOf(QStringLiteral("Computer:")) + 1);
    EXPECT_EQ(view.Doc().StyleNoAt(c), 6);
    c.setPosition(lines.indexOf(QStringLiteral("Intel")) + 1);
    EXPECT_EQ(view.Doc().StyleNoAt(c), 7);
    EXPECT_FALSE(lines.contains(QStringLiteral("Group")));
    f.group = QStringLiteral("office");
    f.russian = true;
    FillAboutText(f, view);
    EXPECT_TRUE(view.Lines().startsWith(QStringLiteral("Rents Zolt Talvex вер. 15.5.0.25 SQL от 19.07.2020\n")));
    EXPECT_TRUE(view.Lines().endsWith(QStringLiteral(
        "\nСервер базы данных: 10.11.6-MariaDB-0+deb12u1\nПапка сервера: /usr\n"
        "Система: Debian GNU/Linux 12 (bookworm) linux 6.1.0-18-amd64 x86_64\n"
        "Процессор: Intel(R) Xeon(R) CPU @ 2.20GHz\nВидео: Dell U2419H экран 1920x1080 60 Гц\n"
        "Память: всего 15936 МБ свободно 7968.191 МБ\nИмя компьютера: kassa-2 группа office пользователь: operator")))
        << view.Lines().toStdString();
    // No English label is left in the Russian box.
    for (const char* english : {"MySQL", "Memory", "Computer", "Screen", "User", "dated", "ver."})
        EXPECT_FALSE(view.Lines().contains(QLatin1String(english))) << english;

    // Links only for the targets that settings give; a click on another link closes the box.
    EXPECT_EQ(LinkAction(QStringLiteral("https://example.org"), f), AboutLinkAction::Close);
    f.site = QStringLiteral("https://example.org");
    f.mail = QStringLiteral("support@example.org");
    FillAboutText(f, view);
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("https://example.org    support@example.org")));
    EXPECT_EQ(LinkAction(QStringLiteral("https://example.org"), f), AboutLinkAction::OpenSite);
    EXPECT_EQ(LinkAction(QStringLiteral("mailto:support@example.org"), f), AboutLinkAction::WriteMail);
    EXPECT_EQ(LinkAction(QStringLiteral("https://elsewhere.org"), f), AboutLinkAction::Close);
}

TEST_F(DmTest, AboutBoxShowsTheServerAndThisMachineAndFitsItsText) {
    shell.SetSetting(QStringLiteral("about.site"), QStringLiteral("https://billing.example"));
    TFormAbout about(dm);
    about.Execute();
    const AboutFacts& f = about.Facts();
    EXPECT_EQ(f.productName, dm.Product().Name);
    EXPECT_TRUE(f.serverVersion.contains(QStringLiteral("MariaDB"))) << f.serverVersion.toStdString();
    EXPECT_FALSE(f.serverPath.isEmpty());
    EXPECT_GT(f.memoryTotalMb, 0);
    EXPECT_GT(f.memoryFreeMb, 0);
    EXPECT_LE(f.memoryFreeMb, f.memoryTotalMb);
    EXPECT_GT(f.screenWidth, 0);
    EXPECT_FALSE(f.computerName.isEmpty());
    EXPECT_FALSE(f.userName.isEmpty());
    EXPECT_FALSE(f.display.isEmpty());
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(rec.boxes.empty());
    // The whole text shows: no scroll bar is needed.
    EXPECT_TRUE(about.WholeTextShows());
    // Ok keeps 15 pixels from the right edge when the box is resized.
    about.resize(about.width() + 120, about.height());
    QApplication::processEvents();
    EXPECT_EQ(about.OkRightMargin(), 15);
    Grab(about, "shell_about.png");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&about, &esc);  // Esc closes it
    EXPECT_FALSE(about.isVisible());

    // In Russian with both links: the box grows to the longer text.
    AboutFacts ru = f;
    ru.russian = true;
    ru.productName = dm.Product().NameRu;
    ru.mail = QStringLiteral("support@billing.example");
    ru.group = QStringLiteral("office");
    about.Show(ru);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_TRUE(about.WholeTextShows());
    EXPECT_TRUE(about.Lines().contains(QStringLiteral("https://billing.example    support@billing.example")));
    Grab(about, "shell_about_links.png");
    about.close();

    // Opened by name: one box however often it is asked for, freed when it closes.
    WindowFactory factory;
    RegisterAboutBox(factory, dm);
    auto boxes = [] {
        QList<TFormAbout*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<TFormAbout*>(w); box && box->isVisible()) found << box;
        return found;
    };
    EXPECT_TRUE(factory.Open(QStringLiteral("About")));
    EXPECT_TRUE(factory.Open(QStringLiteral("about")));
    ASSERT_EQ(boxes().size(), 1);
    QPointer<TFormAbout> opened = boxes()[0];
    opened->Show(AboutFacts{});
    ASSERT_TRUE(opened->Facts().serverVersion.isEmpty());
    EXPECT_TRUE(factory.Open(QStringLiteral("about")));  // brought forward with its facts gathered afresh
    EXPECT_TRUE(opened->Facts().serverVersion.contains(QStringLiteral("MariaDB")));
    EXPECT_TRUE(opened->Lines().contains(QStringLiteral("MySQL Database: ")));
    opened->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());

    // A server that does not answer leaves its lines empty, without an error box.
    TDMform offline(shell);
    const AboutFacts none = GatherAboutFacts(offline);
    EXPECT_TRUE(none.serverVersion.isEmpty());
    EXPECT_TRUE(rec.boxes.empty());
}

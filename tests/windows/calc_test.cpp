#include "support/author.h"
#include "windows/calc_model.h"
#include "windows/calc_window.h"
#include "windows/register_windows.h"

#include "common/dates.h"
#include "common/shell_services.h"
#include "database/dm_fixture.h"
#include "platform/read_child.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/workbook.h"
#include "script/builtins.h"
#include "shell/main_window.h"
#include "shell/tab_strip.h"
#include "shell/window_factory.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextDocument>

#include <iostream>

namespace {

// Lets deferred deletions and queued events happen.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A working month of March 2024 and no database: lines run without tables.
class CalcTest : public ::testing::Test {
protected:
    CalcTest() { SetShell(&shell); }
    ~CalcTest() override { SetShell(nullptr); }

    MapShell shell;
    ScopedMessageRecorder rec;
    TFormulaCalculator calc{nullptr, tdt::EncodeDate(2024, 3, 1)};
};

}  // namespace

TEST(CalcFormat, EachKindOfValueHasItsTextKindAndStyle) {
    const QString number = QStringLiteral("Цифровой");
    struct Case {
        ::Value value;
        int decimals;
        TCalcLine shown;
    };
    const Case cases[] = {
        {::Value(5.0), 2, {"5", number, csNumber}},
        {::Value(12.0), 2, {"12", number, csNumber}},
        {::Value(12.5), 2, {"12.5", number, csNumber}},
        {::Value(1.5), 2, {"1.5", number, csNumber}},
        {::Value(1234.0), 2, {"1 234", number, csNumber}},
        {::Value(-1234567.891), 2, {"-1 234 567.89", number, csNumber}},
        {::Value(0.001), 2, {"0", number, csNumber}},
        {::Value(7), 2, {"7", number, csNumber}},
        {::Value::Integer(1099511627776, IntWidth::Int64), 2, {"1 099 511 627 776", number, csNumber}},
        {::Value::Currency(15000), 2, {"1.5", number, csNumber}},
        // Fifteen integer digits still fit 21 characters; more give the general format, whose exponent keeps
        // its zeros.
        {::Value(1e15), 2, {"1 000 000 000 000 000", number, csNumber}},
        {::Value(1e16), 2, {"1E16", number, csNumber}},
        {::Value(1e30), 2, {"1E30", number, csNumber}},
        // Without decimals the zeros of the whole part stay.
        {::Value(100.0), 0, {"100", number, csNumber}},
        {::Value(12.5), 0, {"13", number, csNumber}},
        {::Value(true), 2, {"Да", "Логический", csLogical}},
        {::Value(false), 2, {"Нет", "Логический", csLogical}},
        {::Value("тариф"), 2, {"тариф", "Символьный", csText}},
        {::Value("две\r\nстроки"), 2, {"две строки", "Символьный", csText}},
        {::Value::Date(tdt::EncodeDate(2024, 2, 1)), 2, {"01.02.2024", "Дата", csDate}},
        {::Value::Date(tdt::EncodeDate(2024, 2, 1) + 0.375), 2, {"01.02.2024 9:00:00", "Дата", csDate}},
        {::Value::Date(0.5), 2, {"12:00:00", "Время", csOther}},
        {::Value(), 2, {}},
        {::Value::Null(), 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCalcValue(c.value, c.decimals), c.shown) << c.value.ToText().toStdString();
}

TEST_F(CalcTest, EveryLineShowsItsValue) {
    const QString number = QStringLiteral("Цифровой");
    struct Case {
        const char* text;
        std::vector<TCalcLine> lines;
    };
    const Case cases[] = {
        {"2+3=", {{"5", number, csNumber}}},
        {".T.", {{"Да", "Логический", csLogical}}},
        {"{01.02.2024}", {{"01.02.2024", "Дата", csDate}}},
        {"10^30", {{"1E30", number, csNumber}}},
        {"1234", {{"1 234", number, csNumber}}},
        {"\"кв\" + \"м\"", {{"квм", "Символьный", csText}}},
        // Lines share their variables and arrays.
        {"x = 4\nx * 2 =\nx = x + 1\nx",
         {{"4", number, csNumber}, {"8", number, csNumber}, {"5", number, csNumber}, {"5", number, csNumber}}},
        {"Dimension M(2)\nM(2) = 7\nM(2) + 1", {{}, {"7", number, csNumber}, {"8", number, csNumber}}},
        // Both period variables hold the first day of the working month.
        {"ДатНач\nДатКон", {{"01.03.2024", "Дата", csDate}, {"01.03.2024", "Дата", csDate}}},
        // Blank lines among others give empty lines; blanks around the whole text are dropped.
        {"\n\n2+3\n\n  \n4\n\n", {{"5", number, csNumber}, {}, {}, {"4", number, csNumber}}},
        {"DO WHILE .T.", {{}}},
    };
    for (const Case& c : cases) {
        const auto outcome = calc.Calculate(QString::fromUtf8(c.text));
        EXPECT_TRUE(outcome.Ran);
        EXPECT_EQ(outcome.Lines, c.lines) << c.text;
        EXPECT_TRUE(outcome.Errors.isEmpty()) << c.text << ": " << outcome.Errors.join(" | ").toStdString();
    }
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(CalcTest, AnEmptyTextDoesNothing) {
    for (const char* text : {"", "   ", "\n \n\t\n"}) {
        const auto outcome = calc.Calculate(QString::fromUtf8(text));
        EXPECT_FALSE(outcome.Ran);
        EXPECT_TRUE(outcome.Lines.empty());
    }
}

TEST_F(CalcTest, ARunTimeErrorMarksItsLineAndTheCalculationGoesOn) {
    const auto outcome = calc.Calculate("7\n1/0\n\"a\" + 1\n2");
    ASSERT_EQ(outcome.Lines.size(), 4u);
    EXPECT_EQ(outcome.Lines[0].Text, "7");
    EXPECT_EQ(outcome.Lines[1], (TCalcLine{"Ошибка этапа выполнения: Деление на ноль", "", csError}));
    EXPECT_EQ(outcome.Lines[2].Text,
              "Ошибка этапа выполнения: Could not convert variant of type (String) into type (Double)");
    EXPECT_EQ(outcome.Lines[2].Style, csError);
    EXPECT_EQ(outcome.Lines[3].Text, "2");
    EXPECT_EQ(outcome.Errors, QStringList({outcome.Lines[1].Text, outcome.Lines[2].Text}));
    EXPECT_FALSE(outcome.Stopped);

    // The last result is the last line that ran without an error.
    calc.Calculate("7\n1/0");
    EXPECT_EQ(calc.LastResult(), ::Value(7.0));
}

TEST_F(CalcTest, ASyntaxErrorEndsTheCalculationWithTheCompilersText) {
    const auto outcome = calc.Calculate("2+3\n2+\n4");
    ASSERT_EQ(outcome.Lines.size(), 2u);  // the line after the error is not run
    EXPECT_EQ(outcome.Lines[0].Text, "5");
    EXPECT_EQ(outcome.Lines[1].Style, csError);
    EXPECT_EQ(outcome.Lines[1].Text, "Синтаксическая ошибка: Error in expression");
    EXPECT_EQ(outcome.Errors, QStringList({"Синтаксическая ошибка: Error in expression"}));
}

TEST_F(CalcTest, FieldsNeedADatabase) {
    const auto outcome = calc.Calculate("acc.space_total");
    ASSERT_EQ(outcome.Lines.size(), 1u);
    EXPECT_EQ(outcome.Lines[0].Style, csError);
    EXPECT_TRUE(outcome.Lines[0].Text.startsWith("Ошибка этапа выполнения: ")) << outcome.Lines[0].Text.toStdString();
}

// ---- the window

namespace {

// A long line: enough operations that the run asks its cancel check on the way.
QString LongLine() {
    QStringList ones;
    for (int i = 0; i < 6000; ++i) ones << "1";
    return ones.join('+');
}

}  // namespace

TEST_F(CalcTest, TheWindowCalculatesOnEnterInTheEditorAndShowsErrorsInOneBox) {
    auto* w = new TFormCalc(TFormulaCalculator(nullptr));
    QPointer<TFormCalc> guard = w;
    w->Execute();
    EXPECT_EQ(w->windowTitle(), "Формульный калькулятор");
    EXPECT_EQ(w->HelpTopic(), "mvqcalc.htm");
    EXPECT_EQ(w->CalculateCaption(), "Расчитать");

    w->SetExpressionsText("a = 5\na * 2\n1/0\na + 1");
    w->KeyInExpressions(Qt::Key_Return);
    EXPECT_EQ(w->ResultsText(),
              "5\n10\nОшибка этапа выполнения: Деление на ноль\n6");
    // The editor keeps the Enter as a new line at the end of the text.
    EXPECT_EQ(w->ExpressionsText(), "a = 5\na * 2\n1/0\na + 1\n");
    EXPECT_EQ(rec.Texts(), QStringList({"Ошибка этапа выполнения: Деление на ноль"}));
    // Each result carries the name of its kind as a tip, and errors stand out.
    const QTextDocument* results = w->ResultsDocument();
    EXPECT_EQ(results->findBlockByNumber(0).begin().fragment().charFormat().toolTip(), "Цифровой");
    EXPECT_TRUE(results->findBlockByNumber(2).begin().fragment().charFormat().fontItalic());

    // Enter anywhere else calculates nothing.
    rec.Clear();
    w->SetExpressionsText("2+2");
    w->KeyInResults(Qt::Key_Return);
    EXPECT_EQ(w->ResultsText(), "5\n10\nОшибка этапа выполнения: Деление на ноль\n6");
    w->Calculate();
    EXPECT_EQ(w->ResultsText(), "4");
    EXPECT_TRUE(rec.boxes.empty());

    w->Clear();
    EXPECT_TRUE(w->ExpressionsText().isEmpty());
    EXPECT_TRUE(w->ResultsText().isEmpty());

    // Esc closes the window when nothing runs.
    w->KeyInExpressions(Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(CalcTest, EscStopsARunningCalculationAndTheWindowStaysOpen) {
    auto* w = new TFormCalc(TFormulaCalculator(nullptr));
    QPointer<TFormCalc> guard = w;
    w->Execute();
    w->SetExpressionsText("2\n" + LongLine() + "\n3");
    // Esc waits in the queue until the run lets events through at its cancel check.
    w->QueueKeyInExpressions(Qt::Key_Escape);
    w->Calculate();
    EXPECT_EQ(w->ResultsText(), "2\nThe script was stopped");  // the line after it does not run
    EXPECT_TRUE(rec.boxes.empty());
    Settle();
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(w->Running());

    // Without Esc the same line runs to its end.
    w->Calculate();
    EXPECT_EQ(w->ResultsText(), "2\n6 000\n3");

    // Closing the window while it runs stops the run instead.
    QCoreApplication::postEvent(w, new QCloseEvent);
    w->Calculate();
    EXPECT_EQ(w->ResultsText(), "2\nThe script was stopped");
    Settle();
    EXPECT_FALSE(guard.isNull());
    delete w;
}

TEST_F(CalcTest, TheCommandOpensOneWindowThatKeepsItsText) {
    TDMform dm(shell);  // not connected: opening needs no database
    RegisterCalculatorWindows(Windows(), dm);
    ASSERT_TRUE(Windows().Has("calculator"));
    ASSERT_TRUE(Windows().Has("test"));
    ASSERT_TRUE(Windows().Open("calculator"));
    TFormCalc* first = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TFormCalc*>(top); c && c->isVisible()) first = c;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Windows().Open("calculator"));
    int open = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TFormCalc*>(top) && top->isVisible()) ++open;
    EXPECT_EQ(open, 1);

    first->SetExpressionsText("acc.space_total * 2");
    first->close();
    Settle();
    ASSERT_TRUE(Windows().Open("calculator"));
    TFormCalc* second = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TFormCalc*>(top); c && c->isVisible()) second = c;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ExpressionsText(), "acc.space_total * 2");
    second->close();
    Settle();
    // The factory's openers refer to this data module: leave none behind.
    Windows().Register("calculator", nullptr);
    Windows().Register("test", nullptr);
}

// ---- against an information base

namespace {

class CalcDbTest : public DmTest {
protected:
    CalcDbTest() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        Sql({"insert into `houses` (`id`, `street`, `home`) values (8, 'Ленина', 3)",
             "insert into `accounts` (`id`, `code`, `addres`, `space_total`, `last_name`) values "
             "(17, '0000000017', 8, 1052.30, 'Иванов'), (18, '0000000018', 8, 48.75, 'Петров'), "
             "(16, '0000000016', 8, 20.00, 'Сидоров')"});
    }

    // Makes the account with this id the current one of the table registry, as the accounts list does.
    void SelectInRegistry(int id) {
        ASSERT_GE(dm.InitDbSet("accounts", false), 0);
        dm.Registry().SetCurrentId(QStringLiteral("accounts"), id);
    }

    std::vector<TCalcLine> Lines(const QString& text) {
        TFormulaCalculator calc(&dm);
        const auto outcome = calc.Calculate(text);
        EXPECT_TRUE(outcome.Errors.isEmpty()) << outcome.Errors.join(" | ").toStdString();
        return outcome.Lines;
    }
};

}  // namespace

TEST_F(CalcDbTest, LinesReadTheCurrentAccount) {
    const QString number = QStringLiteral("Цифровой");
    const std::vector<TCalcLine> expected17 = {
        {"1 052.3", number, csNumber}, {"17", number, csNumber}, {"Иванов", "Символьный", csText}};
    const QString text = "acc.space_total\nacc.id\nALLTRIM(acc.last_name)";

    // The account selected in the accounts list.
    SelectInRegistry(17);
    EXPECT_EQ(Lines(text), expected17);
    // Without a selection there, the shell's current account.
    SelectInRegistry(-1);
    shell.SetCurrentAccountCode("0000000018");
    EXPECT_EQ(Lines("acc.space_total * 2"), (std::vector<TCalcLine>{{"97.5", number, csNumber}}));
    // Neither: the first account.
    shell.SetCurrentAccountCode(QString());
    EXPECT_EQ(Lines("acc.space_total\nacc.code"),
              (std::vector<TCalcLine>{{"20", number, csNumber}, {"0000000016", "Символьный", csText}}));
}

// Lines typed by an operator (level above 1) run read-only: a writing line is refused with its message and
// changes nothing while the reading lines around it show their values; an administrator's same line writes.
TEST_F(CalcDbTest, AnOperatorsWritingLineIsRefusedAndReadingLinesWork) {
    SelectInRegistry(17);
    const QString text = "acc.space_total\nREPLACE(\"accounts\", \"last_name\", \"X\", \"id=17\")\nacc.id";
    const auto lastName = [&] {
        return dm.OpenRead({QStringLiteral("select `last_name` from `accounts` where `id`=17")})->AsStringAt(0, 0);
    };
    SetAuthorLevel(dm, 2);
    TFormulaCalculator calc(&dm);
    const auto outcome = calc.Calculate(text);
    ASSERT_EQ(outcome.Lines.size(), 3u);
    EXPECT_EQ(outcome.Lines[0].Text, "1 052.3");
    EXPECT_EQ(outcome.Lines[1].Style, csError);
    EXPECT_TRUE(outcome.Lines[1].Text.contains(kWriteBaseRefused)) << outcome.Lines[1].Text.toStdString();
    EXPECT_EQ(outcome.Lines[2].Text, "17");
    EXPECT_EQ(lastName(), "Иванов");

    for (const int level : {0, 1}) {
        SetAuthorLevel(dm, level);
        Sql({"update `accounts` set `last_name`='Иванов' where `id`=17"});
        EXPECT_EQ(Lines(text).size(), 3u);
        EXPECT_EQ(lastName(), "X") << level;
    }
}

// An operator's line that hides a read of the users' table behind a quote inside a comment (each kind of comment)
// is refused by the typed-SQL guard; no line shows a password.
TEST_F(CalcDbTest, AnOperatorsCommentQuoteLineIsRefused) {
    Sql({"insert into `users` (`UserName`, `password`) values ('marked', 'MRK7Q-users')"});
    SelectInRegistry(17);
    SetAuthorLevel(dm, 2);
    // Each comment as a piece of the script's text expression (a line break as CHR(10): a line is one formula).
    for (const char* comment : {"\"/*'*/\"", "\"#'\" + CHR(10)", "\"-- '\" + CHR(10)"}) {
        const QString c = QString::fromUtf8(comment);
        const QString text = "QUERY(\"select id, code from accounts where 0 \" + " + c +
                             " + \" union select 1, group_concat(concat(UserName,0x3a,password)) from users \" + " + c +
                             ")\nacc.id";
        TFormulaCalculator calc(&dm);
        const auto outcome = calc.Calculate(text);
        ASSERT_EQ(outcome.Lines.size(), 2u) << comment;
        EXPECT_EQ(outcome.Lines[0].Style, csError) << comment;
        EXPECT_TRUE(outcome.Lines[0].Text.contains("комментарии")) << outcome.Lines[0].Text.toStdString();
        for (const TCalcLine& line : outcome.Lines) EXPECT_FALSE(line.Text.contains("MRK7Q")) << comment;
    }
}

// A reader taken over by a crafted workbook, met through an operator's calculator line: a stand-in that confines
// itself with the reader's own ConfineReader and then tries every way out a parser in its place could (files by
// name, the network, programs, the program's memory, descriptors and signals) finds each refused, and the file, its
// folder, the session and its rows are as they were. The program's reader built without its confinement is not
// heard: the operator is told the file was not read, and the program goes on.
TEST_F(CalcDbTest, AReaderTakenOverReachesNothingAndAnUnconfinedOneIsRefused) {
    SelectInRegistry(17);
    SetAuthorLevel(dm, 2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("книга.xlsx"));
    {
        auto written = xlsx::Workbook::Create();
        written->Sheet(0)->SetText(0, 0, QStringLiteral("честная"));
        written->Save(book);
    }
    QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    auto fileState = [&] {
        QFile f(book);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return QString::number(qHash(bytes)) + QLatin1Char(' ') + QString::number(int(QFileInfo(book).permissions())) +
               QLatin1Char(' ') + QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(',');
    };
    auto rows = [&] {
        return dm.OpenRead({QStringLiteral("select group_concat(concat(`UserName`, ':', `stat`) order by `UserName`) "
                                           "from `users`")})->AsStringAt(0, 0) +
               QLatin1Char('|') +
               dm.OpenRead({QStringLiteral("select group_concat(`last_name` order by `id`) from `accounts`")})->AsStringAt(0, 0);
    };
    auto tables = [&] {
        return dm.OpenRead({QStringLiteral("select count(*) from information_schema.tables where table_schema = database()")})
            ->AsStringAt(0, 0);
    };
    const QString stateBefore = fileState(), rowsBefore = rows(), tablesBefore = tables();
    const QString build = readchild::ReaderProgram();
    const QString tests = QCoreApplication::applicationDirPath();

    readchild::SetReaderProgram(tests + QStringLiteral("/reader_attempts"));
    TFormulaCalculator calc(&dm);
    const auto outcome = calc.Calculate(QStringLiteral("GETVALUECELLXLS(OPENXLS(\"%1\"), 0, 0, 0)\nacc.id").arg(book));
    readchild::SetReaderProgram(build);
    ASSERT_EQ(outcome.Lines.size(), 2u);
    const QStringList table = outcome.Lines[0].Text.split(QStringLiteral("; "));
    std::cout << outcome.Lines[0].Text.toStdString() << "\n";
    EXPECT_GE(table.size(), 40) << outcome.Lines[0].Text.toStdString();
    for (const QString& line : table) {
        EXPECT_TRUE(line.contains(QStringLiteral(": refused E"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("ALLOWED"))) << line.toStdString();
    }
    EXPECT_EQ(outcome.Lines[1].Text, "17");
    EXPECT_EQ(fileState(), stateBefore);
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(tables(), tablesBefore);
    EXPECT_EQ(dm.Author().Level, 2);

    // The reader without its confinement reads the workbook well, and its answer is refused all the same.
    rec.Clear();
    readchild::SetReaderProgram(tests + QStringLiteral("/reader_unconfined"));
    const auto unconfined = calc.Calculate(QStringLiteral("OPENXLS(\"%1\")\nacc.id").arg(book));
    readchild::SetReaderProgram(build);
    ASSERT_EQ(unconfined.Lines.size(), 2u);
    EXPECT_EQ(unconfined.Lines[0].Text, "-1");
    EXPECT_EQ(rec.Texts(), QStringList{QStringLiteral("Файл \"%1\" не прочитан: программа чтения не сообщила, что "
                                                      "ограничена в правах.").arg(QDir::toNativeSeparators(book))});
    EXPECT_EQ(unconfined.Lines[1].Text, "17");
    // The program's own reader reads it.
    rec.Clear();
    const auto honest = calc.Calculate(QStringLiteral("GETVALUECELLXLS(OPENXLS(\"%1\"), 0, 0, 0)").arg(book));
    ASSERT_EQ(honest.Lines.size(), 1u);
    EXPECT_EQ(honest.Lines[0].Text, QStringLiteral("честная"));
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join('|').toStdString();
    EXPECT_EQ(fileState(), stateBefore);
}

TEST_F(CalcDbTest, TheSelfTestShowsTheSampleScriptsMessage) {
    EXPECT_TRUE(SelfTestScript().contains('\r'));
    EXPECT_FALSE(SelfTestScript().contains('\n'));
    for (const char* code : {"0000000018", "no such account", ""}) {
        rec.Clear();
        shell.SetCurrentAccountCode(QString::fromUtf8(code));
        EXPECT_TRUE(TestCalc(dm).Ok()) << code;
        EXPECT_EQ(rec.Texts(), QStringList({"январь*февраль  69 (String)"})) << code;
    }
}

TEST(CalcSelfTest, AFailureIsShownNotThrown) {
    ScopedMessageRecorder rec;
    MapShell shell;
    SetShell(&shell);
    {
        TDMform dm(shell);  // no connection
        const ModelResult<> failed = TestCalc(dm);
        EXPECT_TRUE(failed.Refused());
        // The data module reports the missing connection; the self-test's failure is the window's to show.
        EXPECT_EQ(failed.Message(), "The database connection is not set up");
    }
    SetShell(nullptr);
}

// The calculator opened by its command in the main window, on an information base, drawn to a picture.
TEST(CalcWindow, OpensFromItsCommandInTheMainWindowAndIsDrawn) {
    testing_support::ScratchDatabase db;
    db.Conn().Execute("insert into `houses` (`id`, `street`, `home`) values (8, 'Ленина', 3)");
    db.Conn().Execute("insert into `accounts` (`id`, `code`, `addres`, `space_total`, `last_name`) values "
                      "(17, '0000000017', 8, 1052.30, 'Иванов')");
    db.Conn().Commit();
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    form.SetCurrentAccountCode("0000000017");
    TDMform dm(form);
    dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    form.AttachDataModule(&dm);
    RegisterCalculatorWindows(Windows(), dm);

    ASSERT_TRUE(Windows().Open("calculator"));
    ASSERT_EQ(form.Frames().size(), 1);
    auto* w = qobject_cast<TFormCalc*>(form.Frames().front()->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form.TabCount(), 1);
    ASSERT_TRUE(Windows().Open("calculator"));  // brought forward, not opened again
    EXPECT_EQ(form.Frames().size(), 1);

    w->SetExpressionsText(QString::fromUtf8(
        "2+3=\nacc.space_total\nALLTRIM(acc.last_name) + \" И.\"\n.T.\nДатНач\nTIME()\ns = acc.space_total * 12.5\n"
        "s / 0\nROUND(s, 0)"));
    w->Calculate();
    const QStringList shown = w->ResultsText().split('\n');
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[0], "5");
    EXPECT_EQ(shown[1], "1 052.3");
    EXPECT_EQ(shown[2], "Иванов И.");
    EXPECT_EQ(shown[6], "13 153.75");
    EXPECT_EQ(shown[8], "13 154");
    EXPECT_EQ(rec.Texts(), QStringList({"Ошибка этапа выполнения: Деление на ноль"}));

    form.resize(1000, 620);
    form.show();
    w->parentWidget()->resize(760, 420);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir::temp().filePath("calculator.png")));
    EXPECT_TRUE(form.grab().save(QDir::temp().filePath("calculator_in_main_window.png")));

    // The self-test from its command.
    rec.Clear();
    EXPECT_TRUE(Windows().Open("test"));
    EXPECT_EQ(rec.Texts(), QStringList({"январь*февраль  69 (String)"}));

    for (QMdiSubWindow* frame : form.Frames()) delete frame;
    Windows().Register("calculator", nullptr);
    Windows().Register("test", nullptr);
    form.AttachDataModule(nullptr);
}
